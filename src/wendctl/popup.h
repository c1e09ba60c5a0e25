// Popup menus: a small modal window around one docked list filled from menu data, opened at the
// pointer or under an anchor control; it answers the chosen item's code, value and second value,
// and up to 20 named popups get back the view they had when last accepted. The modal run itself
// (placement, the loop until the window hides) is the window system's; a test may put its own in
// its place.
#pragma once
#include <cstdint>
#include <string>

class tbasicsystem;
class tbasiccontrol;
class tobjectex;
class tstr8;

// Runs the window modally (under the anchor when one is given, else at the pointer) with the focus
// on the control, until the window is hidden; answers the window's modal result. Nil puts the
// window system's run back.
using ctl__modalproc = int32_t (*)(tbasicsystem* system, tbasiccontrol* window, tbasiccontrol* focus,
                                   tbasiccontrol* anchor);
void ctl__setmodalproc(ctl__modalproc p);

struct ctl__popupview {
  int32_t top = 0, hot = -1, current = 0, count = 0;
};

struct ctl__popupchoice {
  int32_t value = 0;
  std::string code;
  int32_t value2 = 0x1FFFFFFF;
};

// The full form: true when an item with a value other than 0 or a code was chosen.
bool ctl__showpopup(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data, tbasiccontrol* anchor,
                    bool hints, int32_t style, int32_t rowlimit, const ctl__popupview& in, ctl__popupview& out,
                    ctl__popupchoice& choice, const std::string& keytext);
bool ctl__popupmenu(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data, ctl__popupchoice& choice);
bool ctl__popupmenuex(tbasicsystem* s, int32_t widthmode, int32_t imageplacement, tstr8* data,
                      const std::string& name, int32_t style, ctl__popupchoice& choice);
bool ctl__popupready(tbasicsystem* s);
using ctl__popuphandler = bool (*)(void* owner, tobjectex* sender, const std::string& extra, int32_t value,
                                   const std::string& code, int32_t value2);
void ctl__popupwithhandler(tbasicsystem* s, tobjectex* sender, tstr8* data, const std::string& extra,
                           const std::string& name, int32_t imageplacement, ctl__popuphandler handler, void* owner,
                           ctl__popupchoice& choice);
bool ctl__showlistfor(tbasicsystem* s, tstr8* data, tbasiccontrol* editbox, int32_t& row, ctl__popupchoice& choice,
                      const std::string& keytext, int32_t rowlimit = 0);

// The remembered view of a named popup (false when the name has no slot); tests and diagnostics.
bool ctl__popupmemory(const std::string& name, ctl__popupview& view);
void ctl__popupforget();

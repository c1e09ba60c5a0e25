// The accessibility answers and keyboard focus moves the controls use: reading a control's answer
// record, flattening help texts to one line, moving the focus to the next or previous control that
// can take it, and the bridge's entries (accessibridge.h) as the control base, the window procedure
// and the Options window reach them. The bridge is built with its switch off in this program: no
// control gets an object, WM_GETOBJECT gets the default handling and the status reads "Disabled".
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"

struct tautoval;
class tbasiccontrol;
class tbasicsystem;

// The build switch of the accessibility bridge; off in this program.
constexpr bool gui__accessibilitysupport = false;

// A record's answer read as a bool: a bool as given, an integer other than 0, a text that reads as
// a number other than 0, a rectangle with room in it; no answer is false.
bool gui__autovalbool(const tautoval& v);
// A record's answer read as an integer: a bool as 1 or 0, an integer as given, a text as a number;
// a rectangle or no answer is 0.
int32_t gui__autovalint(const tautoval& v);

// A help text on one line: every "|*|" and then every other "|" becomes a space.
void gui__flattenhint(const std::string& text, std::string& out);
std::string gui__flattenhint(const std::string& text);
// A control's help text (its `gethint`) on one line.
std::string gui__flathint(tbasiccontrol* c);

// Moves the keyboard focus of the main window system from its focused control (else its main
// window) to the next or previous control that answers it can take the focus and is visible,
// wrapping round; inside a modal window only that window's controls count. The control reached is
// told how the focus came (Tab forward 14 or back 15, pane forward 16 or back 17). Nothing changes
// when no control qualifies.
void gui__focusnext();
void gui__focusprevious();
void gui__focusnextpane();
void gui__focusprevpane();

// True while a screen reader has asked within the last five seconds (never without the bridge).
bool gui__accessactive();
// The status text for the Options window and the diagnostics.
void gui__accessstatus(bool withindicators, std::string& out);
// A control's accessible-object slot at the end of its construction (-1: none), and giving it back
// when it is destroyed (the index becomes -1).
int32_t gui__takeaccessslot(tbasiccontrol* control);
void gui__freeaccessslot(tbasiccontrol* control, int32_t& slot);
// True when the bridge answered WM_GETOBJECT, with the message's result.
bool gui__answergetobject(tbasicsystem* system, WPARAM wp, LPARAM lp, LRESULT& result);
// GUI start: the bridge as the build switch has it.
void gui__installaccess();

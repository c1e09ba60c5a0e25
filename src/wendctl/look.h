// What the controls draw with: their colours named as the controls use them and read from the
// appearance set of the paint record, the standard fonts, drawing of text and built-in icons at
// control-relative points, the app-wide blink phase, and the framework services the controls call
// but do not own (Options window, help panel, app menu, mixer, closing the app), reached through a
// hook table whose empty entries answer with the GUI system's own services.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tbasicsystem;

// The colours of one paint, each taken from the record's appearance set or its derived shades:
// textcolor the set's text colour, backcolor the record's background; shade3, shade5 and
// edgecolor the background shades of +35/-15/+20, +40/-20/+18 and +20/-10/+10 (the set's
// fourth, tenth and third shades); hover the hover shade (the set's sixth, toward its hover
// colour) and hoverdark the next darker shade that still shows on the background (the seventh,
// else the ninth); line the line shade (the fifth: +60/-25/+30, clear of the background in every
// scheme, where a scheme's border colour may equal it); panel the panel shade (the twelfth);
// selection and selectiontext the set's highlight and text-highlight colours; outline the focus
// outline.
struct ctl__colors {
  int32_t textcolor = 0, backcolor = 0, shade3 = 0, shade5 = 0, edgecolor = 0, hover = 0, hoverdark = 0, line = 0,
          panel = 0, selection = 0, selectiontext = 0, outline = 0;
};
void ctl__colorsof(const tpaintinfo& pi, ctl__colors& out);
// Perceived lightness of a colour (red in the low byte), 0 to 255.
int32_t ctl__luma(int32_t colour);
// The text colour kept when its lightness is at least this far from the background's.
inline constexpr int32_t ctl__readablestep = 100;
// The text colour to draw on `back`: `text` when it stands apart from it, else black on a light
// background and white on a dark one. (The paint records of controls with a background of their
// own take their text colour through this.)
int32_t ctl__readabletext(int32_t text, int32_t back);
// A colour tinted by the control's tint record (mixed a tenth of the way toward the record's pick
// when the record is on), as the bars and lists tint their background.
int32_t ctl__tintcolor(const ttint& tint, int32_t index, int32_t colour);

// The font handles: 0 normal, 1 bold, 2 title, 3 heading (large title), 4 small.
int32_t ctl__font(int32_t which);
// The GUI's standard row height (20 before the settings are first applied).
int32_t ctl__rowheight();
// The "Realtime Help" switch: the applied value goes by the key "help" (the stored key
// "realtimehelp" answers only before the first apply).
bool ctl__realtimehelp();
// The app-wide blink phase: it turns every 700 ms.
bool ctl__blinkphase();
// The time the blink phase next turns over.
int64_t ctl__nextblink(int64_t now);

// Text and icons at control-relative points, clipped to the control's visible area, in the normal
// or the disabled look.
void ctl__drawtext(tbasiccontrol* c, int32_t x, int32_t y, int32_t colour, int32_t font, const std::string& text,
                   const std::string& columns = std::string(), bool normal = true);
void ctl__drawicon(tbasiccontrol* c, int32_t slot, int32_t x, int32_t y, int32_t colour, bool enabled);

struct ctl__hooktable {
  void (*options)(tbasicsystem*) = nullptr;
  void (*togglehelp)(tbasicsystem*) = nullptr;
  void (*about)(tbasicsystem*) = nullptr;
  void (*splash)(tbasicsystem*) = nullptr;
  void (*runmixer)() = nullptr;
  bool (*hasmixer)() = nullptr;
  // Asks the app to close; true when the quit request is now set.
  bool (*closeapp)(tbasicsystem*) = nullptr;
  void (*appmenu)(tbasicsystem*, bool maximise) = nullptr;
  bool (*accessactive)() = nullptr;
  // Sets the window system's pending find request ("find.pop" or "find").
  void (*findrequest)(tbasicsystem*, const std::string& request) = nullptr;
  // Flips the "ontop" system setting and commits the settings.
  void (*toggleontop)() = nullptr;
};
// Empty entries of the table answer with the GUI system's own services (help panel, mixer,
// closing the app, the "ontop" switch) where it has them.
void ctl__sethooks(const ctl__hooktable& t);
const ctl__hooktable& ctl__hooks();

// What the controls draw with: the colours derived from a paint snapshot, the standard fonts and
// sizes, drawing of text and built-in icons at control-relative points, the app-wide blink phase,
// and the framework services the controls call but do not own (Options window, help panel, app
// menu, mixer, closing the app), reached through a hook table that the owners fill.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/system/control.h"

class tbasicsystem;

struct ctl__look {
  int32_t back = 0, font = 0, disabledfont = 0, hover = 0, line = 0, selection = 0, selectionfont = 0;
};
void ctl__lookof(const tpaintinfo& pi, ctl__look& out);

// The font handles: 0 normal, 1 bold, 2 title, 3 heading (large title), 4 small.
int32_t ctl__font(int32_t which);
// The GUI's standard bar height at the current scale.
int32_t ctl__barheight();
// The app-wide blink phase: it turns every 700 ms.
bool ctl__blinkphase();

// Text and icons at control-relative points, clipped to the control's visible area.
void ctl__drawtext(tbasiccontrol* c, int32_t x, int32_t y, int32_t colour, int32_t font, const std::string& text,
                   const std::string& columns = std::string());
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
void ctl__sethooks(const ctl__hooktable& t);
const ctl__hooktable& ctl__hooks();

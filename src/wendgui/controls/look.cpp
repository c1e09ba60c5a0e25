// Colours, fonts, icon and text drawing for the controls, and their hook table.
#include "wendgui/controls/look.h"

#include <algorithm>

#include "wendfast/wendfast.h"
#include "wendgui/system/draw.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/seams.h"
#include "wendgui/system/system.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendteps/teps.h"

namespace {
// Until ctl__sethooks is called each entry is null, so callers must test an entry before calling
// it.
ctl__hooktable hooks;
}

void ctl__sethooks(const ctl__hooktable& t) { hooks = t; }
const ctl__hooktable& ctl__hooks() { return hooks; }

void ctl__lookof(const tpaintinfo& pi, ctl__look& out) {
  out.back = pi.back;
  int32_t r = pi.back & 0xFF, g = (pi.back >> 8) & 0xFF, b = (pi.back >> 16) & 0xFF;
  // Weighted brightness, with red in the lowest byte. Pure green gives 255 * 59 / 100 = 150, which
  // is light and gets a black font; pure red gives 76, which is dark and gets a white one.
  bool light = (r * 30 + g * 59 + b * 11) / 100 >= 128;
  out.font = light ? 0x000000 : 0xFFFFFF;
  out.disabledfont = rgb__mix(pi.back, out.font, 0.45);
  out.hover = rgb__shade(pi.back, light ? -30 : 40);
  out.line = rgb__mix(pi.back, out.font, 0.3);
  out.selection = light ? 0xD08030 : 0xF0B060;  // a blue that reads on both kinds of background
  out.selectionfont = light ? 0xFFFFFF : 0x000000;
}

int32_t ctl__font(int32_t which) {
  switch (which) {
    case 1: return fd__defaultfonts.bold;
    case 2: return fd__defaultfonts.title;
    case 3: return fd__defaultfonts.heading;
    case 4: return fd__defaultfonts.small;
    // Takes 0 and also any number outside 1 to 4, so an unknown font number still draws.
    default: return fd__defaultfonts.normal;
  }
}

int32_t ctl__barheight() { return gui__scaledmin(20 * gui__intscale(), 30); }

// Derived from the clock alone, so all callers blink in step without shared state: false for 0 to
// 699 ms, true for 700 to 1399, then false again.
bool ctl__blinkphase() { return (time__ms64cached() / 700) % 2 == 1; }

void ctl__drawtext(tbasiccontrol* c, int32_t x, int32_t y, int32_t colour, int32_t font, const std::string& text,
                   const std::string& columns) {
  if (!c || text.empty()) return;
  tarea l;
  // The control's own rectangle is passed to drawtext, so the text is clipped to the control and
  // x,y stay relative to it.
  c->localrect(l);
  c->drawtext(gui__nocolor, l, x, y, colour, columns, text, font, 1);
}

void ctl__drawicon(tbasiccontrol* c, int32_t slot, int32_t x, int32_t y, int32_t colour, bool enabled) {
  // Slots of 0 or below mean no icon. A disabled icon goes to drawicon with full 0, which draws it
  // at opacity 128.
  if (!c || slot <= 0) return;
  c->drawicon(slot, x, y, colour, enabled ? 1 : 0);
}

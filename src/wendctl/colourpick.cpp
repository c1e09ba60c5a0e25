// Helpers of the colour controls.
#include "wendctl/colourpick.h"

#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"

// Converts the pointer position of a control's system into a screen point and reads the colour
// there, and gives colour controls a shared border and inner area. The area shrinks by the border
// width on all four sides.
bool ctl__colourunderpointer(tbasiccontrol* c, int32_t& colour) {
  try {
    if (!c || !c->system) return gui__trypickcolorat(0, 0, true, colour);
    tpoint screen{};
    gui__clienttoscreen(c->system, tpoint{c->system->pointerx, c->system->pointery}, screen);
    return gui__trypickcolorat(screen.x, screen.y, false, colour);
  } catch (...) {
    return false;
  }
}

void ctl__paintborder(tbasiccontrol* c, const tpaintinfo& pi) {
  if (c && pi.border >= 1) c->drawthickframe(pi.local, pi.border, pi.bordercolor, 255, false, pi.rounded ? 1 : 0);
}

tarea ctl__localclient(tbasiccontrol* c) {
  // Right and bottom are inclusive, so -1 here means an empty area.
  if (!c) return tarea{0, 0, -1, -1};
  const int32_t b = c->borderwidth();
  return tarea{b, b, c->width() - 1 - b, c->height() - 1 - b};
}

// The shade grid and the spectrum field of the colour editing page.
#include "wendctl/colourgrid.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "wendctl/colourpick.h"
#include "wendctl/look.h"
#include "wendfast/wendfast.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/track.h"

namespace {

// The height of the appearance set's alternative (small) font at the current scale.
int32_t altfontheight(const tpaintinfo& pi) { return gui__scale() >= 1.0 ? pi.smallheight : pi.tinyheight; }

}  // namespace

// ---- tbasiccolormixer -----------------------------------------------------------------------------------

tbasiccontrol* tbasiccolormixer::createex(tobjectex* p, bool finish) {
  // The base is created with finish false so that finishcreate runs only after the fields below
  // are set, and only when the caller asks for it.
  tbasiccontrol::createex(p, false);
  // Only an object of exactly this class is counted here; destroy makes the same test, so the +1
  // and -1 pair up.
  if (typeid(*this) == typeid(tbasiccolormixer)) track__add(129, 1);
  for (tmixercell& c : cells) c = tmixercell{};
  firstcolor = rgb__make(30, 255, 255);
  secondcolor = rgb__make(255, 127, 30);
  picked = gui__nocolor;
  if (finish) finishcreate();
  return this;
}

void tbasiccolormixer::destroy() {
  // The type is read before the base's destroy, and nothing of the object is touched after that
  // call.
  const bool exact = typeid(*this) == typeid(tbasiccolormixer);
  tbasiccontrol::destroy();
  if (exact) track__add(129, -1);
}

int32_t tbasiccolormixer::wantedheight(int32_t) {
  tpaintinfo pi;
  getpaintinfo(pi);
  return ctl__mixerrows * (2 * altfontheight(pi));
}

void tbasiccolormixer::setcolors(int32_t first, int32_t second) {
  // An unchanged pair costs neither a rebuild nor a repaint.
  if (first == firstcolor && second == secondcolor) return;
  firstcolor = first;
  secondcolor = second;
  rebuild();
  repaint();
}

// Row 0 blends the two colours across the columns. Each lower row mixes its base (white, mid grey,
// black) with the row 0 colour of the same column, at the same percentage: column 4 uses 20 for
// both mixes. The first entry of bases is never read.
void tbasiccolormixer::rebuild() {
  const int32_t bases[ctl__mixerrows] = {0, 0xFFFFFF, rgb__make(127, 127, 127), 0};
  for (int32_t i = 0; i < ctl__mixercolumns; ++i) {
    const double p = 5.0 * i;
    const int32_t top = rgb__mixpercent(p, firstcolor, secondcolor);
    cells[i].color = top;
    for (int32_t r = 1; r < ctl__mixerrows; ++r)
      cells[r * ctl__mixercolumns + i].color = rgb__mixpercent(p, bases[r], top);
  }
}

void tbasiccolormixer::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const int32_t w = pi.width, h = pi.height;
  // At least one pixel each, however small the control is.
  const int32_t a = std::max(w / ctl__mixercolumns, 1), b = std::max(h / ctl__mixerrows, 1);
  const int32_t font = pi.fonthandle;
  const int32_t th = fd__fontheight(font);
  for (int32_t r = 0; r < ctl__mixerrows; ++r)
    for (int32_t i = 0; i < ctl__mixercolumns; ++i) {
      tmixercell& c = cells[r * ctl__mixercolumns + i];
      // Edges are inclusive: with a = 10, column 2 spans x 20 to 29. mouse() tests clicks against
      // these areas, so they date from the last paint.
      c.area = tarea{a * i, b * r, a * i + a - 1, b * r + b - 1};
      tarea d = c.area;
      // The integer division can leave pixels over at the right and bottom; the fill of the last
      // column and row is stretched to cover them.
      if (i == ctl__mixercolumns - 1) d.right = std::max(d.right, w - 1);
      if (r == ctl__mixerrows - 1) d.bottom = std::max(d.bottom, h - 1);
      const int32_t col = c.color & 0xFFFFFF;
      drawfill(d, col, false);
      const std::string text = std::to_string(rgb__maxchannel(col));
      // The +1 turns inclusive edges into a width: for 20 to 29 and a text 6 wide, x is 20 + (10 -
      // 6) / 2 = 22.
      const int32_t x = d.left + (d.right - d.left + 1 - fd__textwidth(font, text)) / 2;
      const int32_t y = d.top + (d.bottom - d.top + 1 - th) / 2;
      drawtext(gui__nocolor, d, x, y, rgb__halfcontrast(col), "", text, font, 1);
    }
  // The grid lines lie on the first pixels of the cells, so they must follow the fills, which
  // would cover them.
  for (int32_t i = 1; i < ctl__mixercolumns; ++i) drawfill(tarea{a * i, 0, a * i, h - 1}, lk.shade3, false);
  for (int32_t r = 1; r < ctl__mixerrows; ++r) drawfill(tarea{0, b * r, w - 1, b * r}, lk.shade3, false);
}

bool tbasiccolormixer::mouse() {
  try {
    tbasicsystem* s = system;
    if (!s || !s->clicked()) return true;
    const int32_t x = s->pointerx - area.left, y = s->pointery - area.top;
    if (!area__haspoint(ctl__localclient(this), x, y)) return true;
    for (const tmixercell& c : cells)
      if (area__haspoint(c.area, x, y)) {
        // Stored before the event, so a handler reading picked sees the new colour.
        picked = c.color;
        onpick(this, picked);
        break;
      }
  } catch (...) {
  }
  return true;
}

// ---- tbasiccolormatrix ----------------------------------------------------------------------------------

tbasiccontrol* tbasiccolormatrix::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasiccolormatrix)) track__add(108, 1);
  // Assigned directly, not through setcolor, so creation raises no onchange.
  color = 8355711;
  setheight(32);
  hint =
      "Click on color matrix to acquire color | Hold down and drag to continuously acquire color | Alternatively "
      "drag outside matrix to acquire screen color";
  if (finish) finishcreate();
  return this;
}

void tbasiccolormatrix::destroy() {
  const bool exact = typeid(*this) == typeid(tbasiccolormatrix);
  tbasiccontrol::destroy();
  if (exact) track__add(108, -1);
}

void tbasiccolormatrix::setcolor(int32_t c) {
  // A drag over pixels of one colour raises onchange once, not on every move.
  if (c == color) return;
  color = c;
  onchange(this, color);
}

int32_t tbasiccolormatrix::spectrumat(int32_t x, int32_t y) const {
  // The colour is computed from the position and size, not read back from the screen; the size is
  // kept at 1 or more.
  tcolor24 px;
  rgb__spectrum24(x, y, std::max(width(), 1), std::max(height(), 1), px);
  return rgb__frompixel24(px);
}

void tbasiccolormatrix::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  drawspectrum(pi.clientarea, pi.rounded ? 1 : 0);
  ctl__paintborder(this, pi);
}

bool tbasiccolormatrix::mouse() {
  try {
    tbasicsystem* s = system;
    // A press or a drag with the button held picks a colour; plain hovering does not.
    if (s && (s->isdown() || (s->inmove && s->buttondown))) {
      const int32_t x = s->pointerx - area.left, y = s->pointery - area.top;
      int32_t c = 0;
      // Outside the client area the colour under the pointer is taken instead, and if none is
      // obtained the current one stays.
      if (area__haspoint(ctl__localclient(this), x, y))
        setcolor(spectrumat(x, y));
      else if (ctl__colourunderpointer(this, c))
        setcolor(c);
    }
    // Reached whether or not a colour was picked, unless something above throws.
    callonmouse();
  } catch (...) {
  }
  return true;
}

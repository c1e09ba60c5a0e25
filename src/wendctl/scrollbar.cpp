// The scroll bar: range, input, auto-repeat, kinetic scrolling and painting.
#include "wendctl/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "wendctl/look.h"
#include "wendctl/momentum.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"

namespace {
// The bar's thickness, raised to 20 in touch mode, and the thumb's least length, raised to the
// touch minimum.
int32_t barsize() { return gui__touchsize(gui__scrollbarsize(), 20); }
int32_t thumbminimum() { return gui__touchsize(24, gui__touchmin()); }

// A position worked out in wider numbers, held to what 32 bits take: a move past either end of a
// range that reaches them stops there rather than wrapping round to the other end.
int32_t clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
// NaN has to be caught first, because std::clamp passes it through and converting it to an integer
// is undefined; the clamp then keeps the conversion in range.
int32_t round32(double v) {
  if (std::isnan(v)) return 0;
  return (int32_t)std::nearbyint(std::clamp(v, (double)INT32_MIN, (double)INT32_MAX));
}
}  // namespace

tbasiccontrol* tbasicscrollbar::createex(tobjectex* p, bool finish) {
  // The base is created with finish off, so finishcreate runs once, after the fields below are
  // set.
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicscrollbar)) track__add(114, 1);
  vertical = true;
  position = minimum = maximum = 0;
  wheelstep = 1;
  pagestep = momentumpage = 10;
  handleskeys = true;
  dragpart = -1;
  int64_t now = time__ms64cached();
  nextcheck = nextrepeat = now;
  borderstyle = 1;
  setheight(5);
  if (finish) finishcreate();
  return this;
}

void tbasicscrollbar::destroy() {
  // Worked out before the base destroy runs, so nothing reads the object after it. Only exact
  // instances are counted, matching createex.
  bool exact = typeid(*this) == typeid(tbasicscrollbar);
  tbasiccontrol::destroy();
  if (exact) track__add(114, -1);
}

int32_t tbasicscrollbar::wantedwidth() {
  // Only the thickness is worked out, as both borders plus the bar size; along its length the bar
  // keeps the size it has. wantedheight does the same with the axes swapped.
  int32_t w = vertical ? std::max(2 * borderwidth() + barsize(), 0) : width();
  return std::max(w, minwidth);
}

int32_t tbasicscrollbar::wantedheight(int32_t) {
  int32_t h = vertical ? height() : std::max(2 * borderwidth() + barsize(), 0);
  return std::max(h, minheight);
}

// Every position change ends here. A maximum below the minimum is raised to it, the position is
// clamped into the range, and an unchanged result returns before onchange. The fields are stored
// before the handler runs, so it reads the new values, and setting the same values again from
// inside it goes no deeper.
void tbasicscrollbar::setrangeex(int32_t pos, int32_t min, int32_t max, bool notify) {
  try {
    max = std::max(max, min);
    pos = std::clamp(pos, min, max);
    if (pos == position && min == minimum && max == maximum) return;
    position = pos;
    minimum = min;
    maximum = max;
    changeduntil = time__ms64cached() + 2000;
    keepbusy();
    if (notify && onchange) onchange(this);
  } catch (...) {
  }
}

void tbasicscrollbar::step(bool forward) { setposition(clamp32((int64_t)position + stepsize(forward ? 1 : -1))); }

// Lets onstep replace the signed step, negative being towards the minimum. If the handler throws,
// whatever it had written is dropped and the default is used.
int32_t tbasicscrollbar::stepsize(int32_t defaultstep) {
  int32_t s = defaultstep;
  if (onstep) {
    try {
      onstep(this, s);
    } catch (...) {
      s = defaultstep;
    }
  }
  return s;
}

void tbasicscrollbar::measure() {
  int32_t w = width(), h = height();
  track = vertical ? tarea{0, 1, w - 1, h - 1} : tarea{1, 0, w - 1, h - 1};
  double range = std::max((double)maximum - minimum + 1, 1.0);
  int32_t tracklen = std::max(vertical ? track.bottom - track.top + 1 : track.right - track.left + 1, 0);
  // The thumb gives up one pixel per unit of range until it reaches its least length. With a 100
  // pixel track and a least length of 24, a range of 50 leaves a thumb of 50, while a range of 400
  // gives 24. The inner limit of -1 keeps huge ranges from overflowing the conversion.
  int32_t thumblen = std::max((int32_t)std::max(tracklen - range, -1.0), thumbminimum());
  int32_t freelen = std::max(tracklen - thumblen, 0);
  // Free length never exceeds the range, so this is at least 1, or 0 when the thumb has no room to
  // move. In the 400 unit example it is 400 / 76, about 5.26.
  unitsperpixel = freelen > 0 ? range / freelen : 0;
  if (freelen < 1) {
    thumb = tarea{0, 0, -1, -1};
    return;
  }
  int32_t offset = (int32_t)std::nearbyint(((double)position - minimum) / range * freelen);
  if (vertical)
    thumb = tarea{track.left, track.top + offset, track.right, track.top + offset + thumblen - 1};
  else
    thumb = tarea{track.left + offset, track.top, track.left + offset + thumblen - 1, track.bottom};
}

bool tbasicscrollbar::mouse() {
  bool handled = false;
  tcontrolhold hold(this);  // the change and step handlers may free the bar
  try {
    if (!system) return false;
    tbasicsystem* s = system;
    if (handleskeys && s->wheeldelta != 0) {
      handled = true;
      if (enabled) {
        // A positive wheel delta moves towards the minimum, and the same delta then feeds the
        // kinetic motion. The bar must be known to exist before that second call.
        setposition(clamp32(position - (int64_t)s->wheeldelta * wheelstep));
        if (hold.gone()) return true;
        ctl__addmomentum(this, s->wheeldelta * 70);
      }
    }
    if (handleskeys && s->keycode != 100000) {
      int32_t k = s->keycode;
      bool known = true;
      // Held in 64 bits so that a step from near either end of the 32-bit range cannot wrap before
      // clamp32.
      int64_t to = position;
      switch (k) {
        case 100020: case 100022: to = (int64_t)position + stepsize(-1); break;
        case 100021: case 100023: to = (int64_t)position + stepsize(1); break;
        case 100030: to = minimum; break;
        case 100031: to = maximum; break;
        case 100032: to = (int64_t)position + stepsize(-pagestep); break;
        case 100033: to = (int64_t)position + stepsize(pagestep); break;
        default: known = false;
      }
      if (known) {
        handled = true;
        if (enabled && !hold.gone()) setposition(clamp32(to));
        if (hold.gone()) return true;
      }
    }
    int32_t px = s->pointerx - area.left, py = s->pointery - area.top;
    if (s->isdown()) {
      // Auto-repeat waits half a second after the press. The position is saved and the geometry
      // measured now, because a drag works from both.
      repeatstart = time__ms64cached() + 500;
      nextrepeat = repeatstart;
      pressposition = position;
      measure();
      pressedonthumb = area__haspoint(thumb, px, py);
      dragpart = area__haspoint(track, px, py) ? 2 : -1;
    }
    if (s->buttondown) {
      handled = true;
      repaint();
    }
    if (s->inmove && s->buttondown && s->pressdone) {
      handled = true;
      // unitsperpixel is below 1 only when it is 0, so this test refuses drags where the thumb has
      // no free track.
      if (enabled && unitsperpixel >= 1 && dragpart == 2 && s->isleftbutton()) {
        int32_t travel = vertical ? s->pointery - s->pressy : s->pointerx - s->pressx;
        // Uses the whole travel since the press, not the last move, so rounding does not build up.
        // At 5.26 units per pixel, a 10 pixel drag from 100 gives 152.6, rounded to 153.
        setposition(round32(travel * unitsperpixel + pressposition));
        if (hold.gone()) return true;
      }
    }
    if (s->clicked()) {
      if (s->dragging && s->isleftbutton()) ctl__startmomentumaxis(this, 3000, true, true, vertical);
      handled = true;
      // A zero repeatstart keeps the timer from stepping until the next press.
      repeatstart = 0;
      dragpart = -1;
    }
    callonmouse();
  } catch (...) {
  }
  return handled || handleskeys;
}

int64_t tbasicscrollbar::timerdue(int64_t now) {
  // A momentumpage of 0 turns kinetic scrolling off, so it then adds no wake-up of its own.
  return std::min(tbasiccontrol::timerdue(now), momentumpage != 0 ? momentumdue() : INT64_MAX);
}

void tbasicscrollbar::timer() {
  try {
    int64_t now = time__ms64cached();
    if (now >= nextcheck) {
      bool hovered = system && system->hoverslot == index;
      // Everything that affects the look goes into one string, and a difference from the last one
      // triggers the repaint. This is how a new position reaches the screen, as setrangeex does
      // not repaint by itself.
      std::string st = std::string(hovered ? "h" : "-") + (vertical ? "v" : "-") + std::to_string(borderwidth()) +
                       ";" + std::to_string(position) + ";" + std::to_string(minimum) + ";" +
                       std::to_string(maximum) + ";" + std::to_string(barsize()) + ";" +
                       std::to_string(width()) + "x" + std::to_string(height());
      if (st != statetext) {
        statetext = st;
        repaint();
      }
      // Checks come every 10 ms for two seconds after a range or position change, otherwise every
      // 100 ms.
      nextcheck = now + (changeduntil > now ? 10 : 100);
    }
    if (now >= nextrepeat) {
      tbasicsystem* s = system;
      int32_t g = gui__intscale();
      bool still = s && std::abs(s->pointerx - s->pressx) <= g && std::abs(s->pointery - s->pressy) <= g;
      if (s && hasfocus() && enabled && s->buttondown && still && !s->clicked() && repeatstart > 0 &&
          now >= repeatstart) {
        int32_t p = vertical ? s->pressy - area.top : s->pressx - area.left;
        int32_t half = vertical ? height() / 2 : width() / 2;
        // The direction depends on which half of the bar was pressed, not on which side of the
        // thumb.
        step(p >= half);
        double held = (double)std::min<int64_t>(now - repeatstart, 20000);
        // The pause shrinks with the time held: 170 ms at first, 90 ms after ten seconds and 10 ms
        // from twenty seconds on.
        nextrepeat = now + (int64_t)std::nearbyint((1.0 - held / 20000.0) * 160.0) + 10;
      } else {
        nextrepeat = now + 250;
      }
    }
    int32_t np = 0, dir = 0;
    if (momentumpage != 0 && ctl__momentumstep(this, position, momentumpage, np, dir)) {
      if (np != position) setposition(np);
      // Given the position after clamping, so motion that has run into an end of the range can be
      // stopped.
      ctl__stopmomentumatlimit(this, position, dir, minimum, maximum);
    }
  } catch (...) {
  }
}

void tbasicscrollbar::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  bool active = enabled && minimum < maximum;
  bool hovered = active && system && system->hoverslot == index;
  drawfill(pi.local, pi.back, false);
  measure();
  if (thumb.right < thumb.left || minimum == maximum) return;
  int32_t thick = vertical ? thumb.right - thumb.left + 1 : thumb.bottom - thumb.top + 1;
  // A smaller inset makes the hovered thumb wider: at a thickness of 16 it is inset by 4 and drawn
  // 8 wide, against 5 and 6 otherwise.
  int32_t inset = hovered ? std::max(thick / 4, 2) : std::max((int32_t)std::nearbyint(0.3 * thick), 2);
  tarea v = thumb;
  if (vertical) {
    v.left += inset;
    v.right = std::max(v.right - inset, v.left);
  } else {
    v.top += inset;
    v.bottom = std::max(v.bottom - inset, v.top);
  }
  drawfill(v, hovered ? lk.hoverdark : lk.hover, pi.rounded != 0);
}

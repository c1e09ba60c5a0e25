// Kinetic scrolling steps.
#include "wendctl/momentum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "wendgui/gui.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"

namespace {

// The window system's smoothed pointer speed, signed by the direction of the last move.
int32_t guispeed(tbasicsystem* s, bool vertical) {
  if (!s) return 0;
  const int32_t v = vertical ? s->speedy : s->speedx;
  return (vertical ? s->speeddiry : s->speeddirx) < 0 ? -v : v;
}

// Never null, since ctl__setspeedproc swaps a null for guispeed. One pointer serves all controls.
ctl__speedproc speedproc = &guispeed;

}  // namespace

void ctl__setspeedproc(ctl__speedproc p) { speedproc = p ? p : &guispeed; }

void ctl__addmomentum(tbasiccontrol* c, int32_t amount) {
  if (!c || amount == 0 || !gui__kineticscrolling()) return;
  // A push against the current direction replaces the momentum instead of braking it: 90 plus -40
  // gives -40, not 50.
  if ((amount < 0) != (c->momentum < 0)) c->momentum = 0;
  c->momentum += amount;
}

void ctl__startmomentumaxis(tbasiccontrol* c, int32_t amount, bool follow, bool invert, bool vertical) {
  if (!c || !c->system || amount == 0 || !speedproc || !gui__kineticscrolling()) return;
  tbasicsystem* s = c->system;
  int32_t speed = speedproc(s, vertical);
  // A flick needs a speed of at least 12 percent of the ceiling of 5000.
  if (std::nearbyint(std::abs(speed) / 5000.0 * 100) < 12) return;
  if (!follow && !(s->clicked() && s->dragging && s->isleftbutton())) return;
  // Scales by the share of the ceiling: amount 400 at speed 2500 gives 200. Only the speed's size
  // counts here; its sign matters just with follow, on the next line.
  int32_t value = (int32_t)std::nearbyint((double)amount * std::abs(speed) / 5000.0);
  if (follow && speed < 0) value = -value;
  c->momentum = invert ? -value : value;
}

void ctl__startmomentumdir(tbasiccontrol* c, int32_t amount, bool follow, bool invert) {
  ctl__startmomentumaxis(c, amount, follow, invert, true);
}

void ctl__startmomentum(tbasiccontrol* c, int32_t amount, bool follow) {
  ctl__startmomentumdir(c, amount, follow, false);
}

int32_t ctl__directionof(int32_t value) { return value < 0 ? -1 : 1; }
// Zero counts as positive, so 0 and 5 match but 0 and -5 don't.
bool ctl__samedirection(int32_t a, int32_t b) { return ctl__directionof(a) == ctl__directionof(b); }

// Both outputs are set before the early return, so they hold usable values even when the result is
// false.
bool ctl__momentumstep(tbasiccontrol* c, int32_t position, int32_t page, int32_t& newposition, int32_t& direction) {
  newposition = position;
  direction = c->momentum >= 0 ? 1 : -1;
  int64_t now = time__ms64cached();
  if (!gui__kineticscrolling() || now < c->nextmomentumstep) return false;
  bool moved = false;
  if (c->momentum != 0) {
    // While a button is held the position stays put, but the momentum below still decays.
    if (!c->system || !c->system->buttondown) {
      // Negated, so positive momentum lowers the position: 200 with a page of 400 gives an offset
      // of -160. The clamp limits one step to a page.
      double m = std::clamp(-c->momentum, -500, 500);
      int32_t offset = (int32_t)std::nearbyint(m * 0.002 * std::max(page, 1));
      newposition = (int32_t)std::clamp<int64_t>((int64_t)position + offset, INT32_MIN, INT32_MAX);
      moved = newposition != position;
    }
    // Stops at zero, so a remainder under 30 can't flip the direction.
    int32_t mag = std::max(std::abs(c->momentum) - 30, 0);
    c->momentum = c->momentum < 0 ? -mag : mag;
  }
  // Counted from now, not from the missed due time, so a late timer doesn't cause a burst of
  // steps.
  c->nextmomentumstep = now + 30;
  return moved;
}

bool ctl__stopmomentum(tbasiccontrol* c) {
  bool had = c->momentum != 0;
  c->momentum = 0;
  return had;
}

void ctl__stopmomentumatlimit(tbasiccontrol* c, int32_t position, int32_t direction, int32_t minimum, int32_t maximum) {
  if ((direction > 0 && position >= maximum) || (direction < 0 && position <= minimum)) c->momentum = 0;
}

// The window stack: z-order of the windows inside a window system, grouped by kind, the window
// at a point, the drop target and the topmost modal window.
#include <algorithm>

#include "wendgui/system.h"
#include "wendroot/clock.h"

// Keeps the stack as control indices from bottom to top, grouped by window kind 1 to 4, so kind 4,
// the modal windows, lies above the rest. restack rebuilds that order, moving a window to the top
// or bottom of its own group only; with another code it keeps its place, or joins the top of its
// group if absent. The lookups walk the stack from the top down and depend on this grouping.
void tbasicsystem::restack(tbasiccontrol* window, char code) {
  if (code != 't' && code != 'b') code = 'n';
  uint16_t out[gui__stackmax];
  int32_t n = 0;
  bool placed = false;
  for (int32_t k = 1; k <= 4; ++k) {
    uint16_t group[gui__stackmax];
    int32_t gn = 0;
    bool mine = window && window->windowkind == k && window->index >= 0 && control(window->index) == window;
    if (code == 'b' && mine && !placed) {
      group[gn++] = (uint16_t)window->index;
      placed = true;
    }
    for (int32_t i = 0; i < stackcount && n + gn < gui__stackmax; ++i) {
      tbasiccontrol* c = control(stack[i]);
      // Entries whose control is gone are not copied, which shortens the stack and so counts as a
      // change below.
      if (!c || c->windowkind != k) continue;
      if (c == window) {
        if (code == 'b' || code == 't' || placed) continue;
        placed = true;
      }
      group[gn++] = stack[i];
    }
    if (mine && (!placed || code == 't') && n + gn < gui__stackmax) {
      group[gn++] = (uint16_t)window->index;
      placed = true;
    }
    for (int32_t i = 0; i < gn && n < gui__stackmax; ++i) out[n++] = group[i];
  }
  bool same = n == stackcount;
  for (int32_t i = 0; same && i < n; ++i) same = out[i] == stack[i];
  // An unchanged order skips the layout and repaint of everything.
  if (same) return;
  std::copy(out, out + n, stack);
  stackcount = n;
  relayoutall();
  repaintall();
}

bool tbasicsystem::topmodal(tbasiccontrol*& window) {
  window = nullptr;
  for (int32_t i = stackcount - 1; i >= 0; --i) {
    tbasiccontrol* c = control(stack[i]);
    if (c && c->windowkind == 4 && c->visible) {
      window = c;
      return true;
    }
  }
  return false;
}

bool tbasicsystem::windowat(int32_t x, int32_t y, int32_t& index, int32_t& position) {
  // 0 is also a possible position, so callers must go by the return value.
  index = 0;
  position = 0;
  for (int32_t i = stackcount - 1; i >= 0; --i) {
    tbasiccontrol* c = control(stack[i]);
    if (!c || !c->visible || c->windowkind < 1) continue;
    if (area__haspoint(c->cliparea, x, y)) {
      index = stack[i];
      position = i;
      return true;
    }
    if (c->windowkind == 4) return false;  // a modal window hides every window below it
  }
  return false;
}

bool tbasicsystem::controlat(int32_t x, int32_t y, tbasiccontrol*& found) {
  found = nullptr;
  for (int32_t i = stackcount - 1; i >= 0; --i) {
    tbasiccontrol* w = control(stack[i]);
    // A hidden window keeps the clip area of its last paint: it takes no drop and hides nothing.
    if (!w || w->windowkind < 1 || !w->visible) continue;
    if (area__haspoint(w->cliparea, x, y)) {
      // Later controls win over earlier ones, and the window itself is tried only after its
      // controls.
      for (int32_t j = controlcount - 1; j >= 0; --j) {
        tbasiccontrol* c = controls[j];
        if (!c || c == w || c->windowkind != 0) continue;
        if (area__haspoint(c->cliparea, x, y) && c->topancestor() == w && c->acceptsdrop()) {
          found = c;
          return true;
        }
      }
      if (w->acceptsdrop()) {
        found = w;
        return true;
      }
    }
    if (w->windowkind == 4) return false;
  }
  return false;
}

int64_t tbasicsystem::holdtime() const {
  if (!buttondown) return 0;
  // The cached clock may lag behind the press time, so a negative difference becomes 0.
  return std::max<int64_t>(0, time__ms64cached() - presstime);
}

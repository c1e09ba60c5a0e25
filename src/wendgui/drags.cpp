// Windows moved and resized with the pointer inside a window system, a maximised or full-screen
// native window kept on its monitor, and the pointer's speed for kinetic scrolling.
#include <algorithm>
#include <cstdlib>

#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"

namespace {
// Usage counters of the two drags.
constexpr int32_t countmoves = 27, countresizes = 30;
}  // namespace

void tbasicsystem::startwindowmove(int32_t index) {
  tbasiccontrol* c = control(index);
  if (movingwindow >= 0 || !c || !c->visible || c->windowkind <= 1) return;
  stopwindowresize();
  track__add(countmoves, 1);
  movingwindow = movefirst = index;
  repaintall();
}

void tbasicsystem::stopwindowdrag() {
  if (movingwindow < 0) return;
  movingwindow = movefirst = -1;
  repaintall();
}

void tbasicsystem::startwindowresize(int32_t index) {
  tbasiccontrol* c = control(index);
  if (resizingwindow >= 0 || !c || !c->visible || c->windowkind <= 1) return;
  track__add(countresizes, 1);
  stopwindowdrag();
  resizingwindow = resizefirst = index;
  resizelevel = 2;
  repaintall();
}

void tbasicsystem::stopwindowresize() {
  if (resizingwindow >= 0) {
    resizingwindow = resizefirst = -1;
    repaintall();
  }
  resizelevel = 0;
}

// A drag on a window's edge moves that edge with the pointer. The main window's edges belong to the
// native window, which its own resize follows; other windows get the new rectangle here.
void tbasiccontrol::dragwindow() {
  try {
    tbasicsystem* s = system;
    if (!s || !dragswindow || (s->edgex == 0 && s->edgey == 0) || !enabled || !visible) return;
    tarea r;
    if (windowkind == 1) {
      if (gui__syssettingint("lockposition") != 0) return;
      r = s->windowrectatpress;
    } else {
      r = s->pressrect;
    }
    app__keepbusy();
    const int32_t dx = s->pointerscreen.x - s->pressscreen.x, dy = s->pointerscreen.y - s->pressscreen.y;
    if (s->edgex == 1) r.left += dx;
    if (s->edgex == 2) r.right += dx;
    if (s->edgey == 3) r.top += dy;
    if (s->edgey == 4) r.bottom += dy;
    if (s->buttondown && s->moved) s->startwindowresize(index);
    if (r.right > r.left && r.bottom > r.top && windowkind != 1)
      setarea(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  } catch (...) {
  }
}

// The window manager (or the user through it) may move a maximised window away; it is put back,
// and after three put-backs within the heartbeat's five seconds the window steps down instead of
// fighting on.
void tbasicsystem::fitmaximized() {
  if (lifestate != 0 || apphalting) return;
  char c = showstate();
  if (c != '+' && c != 'f') return;
  const bool full = c == 'f' && !gui__wineflag();
  tarea t;
  if (full)
    mon__areaat(monitorindex(), t);
  else
    mon__workareaat(monitorindex(), t);
  const int32_t w = t.right - t.left + 1, h = t.bottom - t.top + 1;
  tarea r;
  windowrect(r);
  if (r.left == t.left && r.top == t.top && clientwidth == w && clientheight == h) return;
  setbounds(t.left, t.top, w, h);
  if (++replacecount >= 3) {
    replacecount = 0;
    setshowstate(full ? '+' : 'n');
  }
}

void tbasicsystem::pointerclient(tpoint& p) {
  tpoint last, origin;
  gui__pointerlastseen(last);
  gui__clienttoscreen(this, tpoint{0, 0}, origin);
  p = tpoint{last.x - origin.x, last.y - origin.y};
}

int32_t tbasicsystem::speedsample(int64_t delta, int64_t lasttime) {
  try {
    const int64_t t = std::clamp<int64_t>(time__ms64cached() - lasttime, 1, 3000);
    const int64_t d = std::clamp<int64_t>(delta < 0 ? -delta : delta, 0, 1000);
    return (int32_t)std::clamp<int64_t>(num__round64(1000.0L / t * d), 0, 1000);
  } catch (...) {
    return 0;
  }
}

// Each axis keeps an average of pixels per second that weighs a new sample by a quarter.
void tbasicsystem::trackspeed(int32_t x, int32_t y) {
  try {
    // The quarter-second samples a resting heartbeat skipped would have seen the pointer still:
    // a new one spans at most a quarter second, as it would after them.
    const int64_t now = time__ms64cached();
    if (rested && now - speedtime > 330) speedtime = now - 250;
    const int32_t sy = speedsample((int64_t)y - speedlast.y, speedtime);
    speedy = std::clamp((sy + 3 * speedy) / 4, 0, speedceiling);
    speeddiry = y >= speedlast.y ? 1 : -1;
    const int32_t sx = speedsample((int64_t)x - speedlast.x, speedtime);
    speedx = std::clamp((sx + 3 * speedx) / 4, 0, speedceiling);
    speeddirx = x >= speedlast.x ? 1 : -1;
    speedtime = time__ms64cached();
    speedlast = tpoint{x, y};
  } catch (...) {
  }
}

namespace {
int32_t percentof(double fraction) { return (int32_t)std::clamp<int64_t>(num__round64(fraction * 100), 0, 100); }
int32_t valueof(double fraction, int32_t value, bool follow, int32_t direction) {
  int32_t v = (int32_t)num__round64((long double)fraction * value);
  return follow && direction == -1 ? -v : v;
}
}  // namespace

int32_t tbasicsystem::speedpercentx() const { return percentof(speedfractionx()); }
int32_t tbasicsystem::speedpercenty() const { return percentof(speedfractiony()); }
int32_t tbasicsystem::speedvaluex(int32_t value, bool follow) const {
  return valueof(speedfractionx(), value, follow, speeddirx);
}
int32_t tbasicsystem::speedvaluey(int32_t value, bool follow) const {
  return valueof(speedfractiony(), value, follow, speeddiry);
}

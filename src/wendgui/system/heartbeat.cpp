// The heartbeat: one timer callback per window system that runs everything time-driven in the
// window in a fixed order - the blink phase, hints, the quarter-second housekeeping, dispatch of
// queued input, the controls' timers, invalidation for pending repaints and relayouts, the
// per-second statistics and the application's tick. Painting itself waits for WM_PAINT.
#include <algorithm>

#include "wendgui/system/gui.h"
#include "wendgui/system/seams.h"
#include "wendgui/system/system.h"
#include "wendgui/system/timers.h"
#include "wendroot/clock.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"

namespace {

struct beatstate {
  bool blink = false;
  int64_t blinkdue = 0;
} g;

gui__timerproc heartbeatof(tbasicsystem* s) { return gui__timerproc::bind<&tbasicsystem::ontick>(s); }

}  // namespace

bool gui__blinkphase() { return g.blink; }

int64_t tbasicsystem::heartbeatinterval() { return app__isbusy() ? 1 : 50; }

void tbasicsystem::ontickguarded(tobjectex*) {
  if (inheartbeat) return;  // a beat that opened a modal loop is not re-entered by the timer
  inheartbeat = true;
  try {
    heartbeat();
  } catch (...) {
  }
  inheartbeat = false;
}

void tbasicsystem::heartbeatbody() {
  try {
    heartbeat();
  } catch (...) {
  }
}

void tbasicsystem::heartbeat() {
  if (stopped || lifestate != 0) return;
  if (apphalting && busycount <= 0) {
    stopped = true;
    return;
  }
  try {
    int64_t now = time__ms64cached();
    int32_t w0 = clientwidth, h0 = clientheight;
    // Blink: one phase shared by every window system.
    if (now >= g.blinkdue) {
      g.blink = !g.blink;
      g.blinkdue = now + 700;
    }
    // Hints: shown once the pointer has rested 500 ms, for `hintseconds`.
    if (now >= duehint) {
      duehint = now + 100;
      bool enabled = gui__syssettingint("hint") != 0 && hinttext.size() > 4;
      if (hintdue >= 1) {
        if (!enabled || now > hintdue) {
          hintdue = -1;
          repaintall();
        }
      } else if (hintdue == 0) {
        if (!enabled) {
          hintdue = -1;
        } else if (gui__pointeridletime() >= 500) {
          if (lastmouse.x != (int32_t)0x80000000) hintpos = lastmouse;
          hintdue = std::max<int64_t>(1, now + (int64_t)hintseconds * 1000);
          repaintall();
        }
      } else if (hintdue == -2 && gui__syssettingint("hint") == 0) {
        hintdue = -1;
      }
    }
    // Quarter-second housekeeping.
    if (now >= duequarter) {
      tpoint p;
      pointerclient(p);
      trackspeed(p.x, p.y);
      if (buttondown) idle__stampother();
      fitmaximized();
      if (pointermoving && now >= pointermovinguntil) pointermoving = false;
      duequarter = now + 250;
    }
    if (clientwidth != w0 || clientheight != h0) refreshall();
    if (queuecount >= 1) dispatchevents();
    for (int32_t i = 0; i < controlcount; ++i)
      if (tbasiccontrol* c = controls[i]) c->runtimer();
    gui__timerset(this, heartbeatinterval(), heartbeatof(this));
    // The background's animation step, held while a window is moved or resized.
    if (backgroundmanager && backgroundmanager->due() && !windowmoving() && !inwindowdrag())
      backgroundmanager->step();
    if (repaintlevel >= 1 || relayoutlevel >= 1 || (backgroundmanager && backgroundmanager->changed(false)))
      invalidate();
    // Statistics, once a second.
    if (now >= duesecond) {
      framespersecond = framecount;
      framecount = 0;
      duesecond = now + 1000;
    }
    if (now >= duefive) {
      replacecount = 0;
      duefive = now + 5000;
    }
    // The application's tick, never re-entered and not while the system is being made.
    if (!intick && lifestate != 1 && tickhook) {
      intick = true;
      try {
        tickhook(this);
      } catch (...) {
      }
      intick = false;
    }
  } catch (...) {
  }
}

// The heartbeat seam's body: the timer's beat with its re-entry guard.
void gui__heartbeattick(tbasicsystem* s) {
  if (s) s->ontickguarded(s);
}

void gui__resetbeatstate() { g = beatstate{}; }

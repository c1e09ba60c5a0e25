// The heartbeat: one timer callback per window system that runs everything time-driven in the
// window in a fixed order - the blink phase, the reaction to scale and settings changes, hints,
// the quarter-second housekeeping, dispatch of queued input, the controls' timers, the background
// animation, invalidation for pending repaints and relayouts, the per-second statistics, the
// application's tick, the Options refresh, the snapshot and the opacity fade. Painting itself
// waits for WM_PAINT.
//
// An idle window need not wake for every beat: once the program has been quiet for a while, the
// beat names the earliest time one of its steps (or a control's timer, or the tick) has timed
// work and rests until then; any activity ends the rest and the beats come as before.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "wendfast/frame.h"
#include "wendgui/tickrest.h"
#include "wendgui/classes.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/timers.h"
#include "wendgui/utils.h"
#include "wendroot/clock.h"
#include "wendshell/rootservices.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"

namespace {

struct beatstate {
  bool blink = false;
  int64_t blinkdue = 0;
  bool scalechange = false;  // the next beat follows the scale and lays out and paints again
  // A request came after the last apply with the main window system began: that beat applies the
  // system settings again too. Such an apply made since the request (the start's second, after the
  // main window is made) has taken in what it asked for.
  bool applydue = false;
  // The find relay: the pending request ("find.pop" or "find.finished"), the control or document it
  // is for (which clears itself here when it goes away), the text to find, and whether the Find
  // dialog is open.
  std::string findrequest;
  tobjectex* findtarget = nullptr;
  std::string findtext;
  bool findbusy = false;
} g;

gui__timerproc heartbeatof(tbasicsystem* s) { return gui__timerproc::bind<&tbasicsystem::ontick>(s); }

int32_t rounde(double v) { return (int32_t)std::nearbyint(v); }

bool applying() { return gui__settings().applying(); }

// How long the program must have been quiet before a beat may rest. Every check that only looks
// for changes (the quarter-second block, the opacity step, the controls' signature checks, the
// toolbar's half-second look at its standard buttons) runs at least every 500 ms, so after this
// long without activity each of them has looked since the last change.
constexpr int64_t quietms = 600;

// Times this close after the earliest one are served by the same wake.
constexpr int64_t gatherms = 30;

// How late the once-a-second checks may run to share another wake.
constexpr int64_t ridems = 250;

// While busy and recently active, how often every control's timer runs between activities: the
// pace of a beat that is not busy, so the checks that only look for changes (each on its own
// quarter- or half-second) run as often as they would then. Timed work still runs within 1 ms.
constexpr int64_t busywalkms = 50;

// While busy: the activity count and the time of each window system's last beat that ran every
// control's timer (a few systems live at once; a freed system's entry is taken over).
struct walkmark {
  const tbasicsystem* system = nullptr;
  uint64_t activity = 0;
  int64_t at = 0;
  bool tickmayride = false;  // the last tick said its timed work only looks (gui__tickmayride)
};
walkmark g_walks[8];
walkmark& walkof(const tbasicsystem* s) {
  walkmark* spare = &g_walks[0];
  for (walkmark& w : g_walks) {
    if (w.system == s) return w;
    if (w.at < spare->at) spare = &w;
  }
  *spare = walkmark{s, 0, 0};
  return *spare;
}

// Steps of a fade from the opacity speed setting (1 slowest, 10 at once).
int32_t fadesteps(int32_t speed) {
  static const int32_t table[] = {45, 45, 30, 25, 20, 15, 10, 8, 5, 3, 1};
  return speed >= 2 && speed <= 10 ? table[speed] : 45;
}

}  // namespace

bool gui__blinkphase() { return g.blink; }
// A request is activity: a resting beat takes it at once.
void gui__requestscalechange() {
  g.scalechange = g.applydue = true;
  gui__noteactivity();
}
bool gui__scalechangerequested() { return g.scalechange; }
void gui__settingsapplybegins() { g.applydue = false; }

void gui__setfindrequest(const std::string& request) {
  g.findrequest = request;
  if (!request.empty()) gui__noteactivity();
}
const std::string& gui__findrequest() { return g.findrequest; }
void gui__setfindtarget(tobjectex* target) { g.findtarget = target; }
tobjectex* gui__findtarget() { return g.findtarget; }
std::string& gui__findtext() { return g.findtext; }

int64_t tbasicsystem::heartbeatinterval() { return app__isbusy() ? 1 : 50; }

int64_t tbasicsystem::idleuntil(int64_t now, int64_t controlsdue) {
  // Input being handled, a button held, something moving or asked for: that is activity itself,
  // and every timer looks again.
  if (queuecount >= 1 || relayoutlevel >= 1 || g.scalechange || !g.findrequest.empty() || buttondown ||
      windowmoving() || inwindowdrag() || helprequest || defaultsrequest || optionsrefresh ||
      applycount != generationseen || apphalting) {
    gui__noteactivity();
    return now;
  }
  // A repaint to make: every beat, unless the window already waits for its paint, which the next
  // look at the queue takes without a wait.
  if ((repaintlevel >= 1 && !paintasked) || (backgroundmanager && backgroundmanager->changed(false))) return now;
  // Busy: the beat comes when work is due, each time within a millisecond of it, and after any
  // activity at once, when every control's timer looks at what changed. Not busy and not yet quiet
  // long enough: every beat.
  const bool busy = app__isbusy(), recent = now - gui__lastactivity() < quietms;
  const walkmark& walk = walkof(this);
  if (busy ? gui__activity() != walk.activity : recent) return now;
  // The timed steps; the once-a-second block always has its checks to make. `loose` marks the
  // steps that only look for changes and may share a later wake (see below).
  int64_t due[12];
  bool loose[12] = {};
  int32_t n = 0;
  loose[n] = true;  // the once-a-second checks
  due[n++] = duesecond;
  due[n++] = controlsdue;
  if (busy && recent) {
    due[n++] = walk.at + busywalkms;
    due[n++] = duequarter;
    due[n++] = dueopacity;
  }
  if (replacecount != 0) due[n++] = duefive;
  if (hintdue >= 0) due[n++] = duehint;
  if (duesnapshot != 0) due[n++] = duesnapshot;
  // The quarter-second block while a pointer speed decays, a splash may come or go or the
  // accessibility bookkeeping runs. (Keeping a maximised window fitted needs no wake: the monitor
  // list and the window's place change only with messages.)
  const bool splashmaycome = splashdeadline > 0 && now < splashdeadline && syssettingsloaded && prgsettingsloaded;
  if (speedx != 0 || speedy != 0 || speeddirx != 1 || speeddiry != 1 || splash || splashmaycome ||
      !gui__accessupkeepidle())
    due[n++] = duequarter;
  else if (pointermoving)
    due[n++] = std::max(duequarter, pointermovinguntil);
  // A background at rest that has stepped since the last activity has nothing to show.
  if (backgroundmanager && (!backgroundmanager->resting() || bgstepat <= gui__lastactivity()))
    due[n++] = backgroundmanager->nextstep;
  if (tickhook && lifestate != 1) {
    loose[n] = walk.tickmayride;
    due[n++] = tickduehook ? tickduehook(now) : now;
  }
  int64_t first = INT64_MAX;
  for (int32_t i = 0; i < n; ++i) first = std::min(first, due[i]);
  if (first <= now) return now;
  // Busy: each piece of work at its own time.
  if (busy) return first;
  // The once-a-second checks, and the program's tick when it says its work only looks, need no
  // wake of their own when other work comes up to a quarter second after them: they run on the latest such wake before any other
  // step is due. The once-a-second checks' next time counts from that wake, so they fall on the
  // same wakes from then on (a control's quarter-second look, say), not just ahead of them.
  int64_t strict = INT64_MAX;
  for (int32_t i = 0; i < n; ++i)
    if (!loose[i]) strict = std::min(strict, due[i]);
  const int64_t anchor = first;
  for (int32_t i = 0; i < n; ++i)
    if (due[i] > first && due[i] <= anchor + ridems && due[i] <= strict) first = due[i];
  // Wake once for work due close together, at the last of it.
  int64_t until = first;
  for (int32_t i = 0; i < n; ++i)
    if (due[i] > until && due[i] <= first + gatherms) until = due[i];
  return until;
}

int64_t tbasicsystem::ongrid(int64_t due) const {
  if (gridms <= 0 || due <= gridat) return due;
  const int64_t back = gridat + (due - gridat) / gridms * gridms;
  return back > time__ms64cached() ? back : due;
}

void tbasicsystem::wakebeat() {
  beatrests = false;
  gui__timerrest(this, heartbeatof(this), 0);
  app__turnby(time__ms64cached() + heartbeatinterval());
}

void tbasicsystem::ontickguarded(tobjectex*) {
  if (inheartbeat) return;  // a beat that opened a modal loop is not re-entered by the timer
  tsystemhold hold(this);   // any step may free the system
  inheartbeat = true;
  try {
    heartbeat();
  } catch (...) {
  }
  inheartbeat = false;
}

void tbasicsystem::heartbeatbody() {
  tsystemhold hold(this);
  try {
    heartbeat();
  } catch (...) {
  }
}

void tbasicsystem::rescale(double newscale, double oldscale) {
  if (newscale <= 0 || oldscale <= 0 || newscale == oldscale) return;
  const double f = newscale / oldscale;
  // The main window's least size is one at the GUI's scale: it follows the scale now, before the
  // window is sized by it (its owner may set it again later, at its leisure).
  if (mainwindow_) {
    if (mainwindow_->minwidth > 0) mainwindow_->minwidth = rounde(f * mainwindow_->minwidth);
    if (mainwindow_->minheight > 0) mainwindow_->minheight = rounde(f * mainwindow_->minheight);
  }
  if (showstate() != 'n') return;
  int32_t w = 0, h = 0;
  wantedsize(w, h);
  setboundsex(left(), top(), rounde(f * w), rounde(f * h), false);
}

void tbasicsystem::showsplash() {
  const gui__controlclasses& k = gui__classes();
  if (!splash && k.newsplash) splash = k.newsplash(this);
  if (splash && k.showsplash) k.showsplash(splash);
}

void tbasicsystem::showabout() {
  const gui__controlclasses& k = gui__classes();
  if (!splash && k.newsplash) splash = k.newsplash(this);
  if (splash && k.showabout) k.showabout(splash);
}

void tbasicsystem::requestsnapshot() {
  duesnapshot = time__ms64cached() + 500;
  if (beatrests) wakebeat();  // the beat names the snapshot's time in its next rest
}

void tbasicsystem::opacitystep() {
  try {
    if (!handle || !mon__canopacity() || !visible()) return;
    const int32_t focusedset = gui__syssettingint("focusedopacity");
    const int32_t unfocusedset = gui__syssettingint("unfocusedopacity");
    const int32_t speed = gui__syssettingint("opacityspeed");
    const int32_t plainlevel = gui__appearance().plainlevel();
    const int32_t f = std::clamp(focusedset, 50, 255) * 100, u = std::clamp(unfocusedset, 30, 255) * 100;
    int32_t target = active ? f : u, other = active ? u : f;
    if (plainlevel > 0) target = other = 25500;
    // The step size follows the settings, not the focus: a fade in and a fade out take as long.
    // The key is the four numbers' bytes, made in place: the step runs five times a second on
    // an idle window.
    const int32_t parts[4] = {plainlevel, speed, unfocusedset, focusedset};
    char key[sizeof parts];
    std::memcpy(key, parts, sizeof parts);
    bool changed = false;
    if (opacitykey.size() != sizeof key || std::memcmp(opacitykey.data(), key, sizeof key) != 0) {
      opacitykey.assign(key, sizeof key);
      const int32_t lo = std::min(target, other), hi = std::max(target, other);
      opacitystep_ = std::max((hi - lo) / std::max(fadesteps(speed), 1), 1);
      opacity = std::clamp(opacity, lo, hi);
      changed = true;
    }
    if (opacity != target || changed) {
      if (opacity < target)
        opacity = std::min(opacity + opacitystep_, target);
      else
        opacity = std::max(opacity - opacitystep_, target);
      opacity = std::clamp(opacity, 3000, 25500);
      mon__setopacity(handle, opacity / 100);
      dueopacity = time__ms64cached() + 20;
      app__keepbusy();  // a fade runs at heartbeat speed
    }
  } catch (...) {
  }
}

void tbasicsystem::heartbeat() {
  if (stopped || lifestate != 0) return;
  beatrests = false;  // what the beat asks for, it takes itself; its end names the next rest
  if (apphalting && busycount <= 0) {
    stopped = true;
    return;
  }
  try {
    int64_t now = time__ms64cached();
    int32_t w0 = clientwidth, h0 = clientheight;
    // Blink: one phase shared by every window system.
    // Each due time is kept within its period of the clock, so a clock that stepped back holds
    // none of this work back by more than that period.
    if (now >= time__keepnear(g.blinkdue, now, 700)) {
      g.blink = !g.blink;
      g.blinkdue = now + 700;
    }
    // Scale and settings changes: the settings are applied again and the window follows the scale.
    if (g.scalechange && !applying()) {
      g.scalechange = false;
      if (gui__mainsystem()) {
        if (g.applydue || gui__systemscale() != gui__scale()) gui__applysettings();
        if (scale != gui__scale()) {
          rescale(gui__scale(), scale);
          scale = gui__scale();
        }
      }
      relayoutall();
      repaintall();
    }
    // Hints: shown once the pointer has rested 500 ms, for `hintseconds`.
    if (now >= time__keepnear(duehint, now, 100)) {
      duehint = ongrid(now + 100);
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
    if (now >= time__keepnear(duequarter, now, 250)) {
      gui__accessupkeep();
      tpoint p;
      pointerclient(p);
      trackspeed(p.x, p.y);
      if (buttondown) idle__stampother();
      // The splash page, once both settings files are in and a first frame is on screen.
      if (syssettingsloaded && prgsettingsloaded && painted) {
        if (splashdeadline > 0 && now < splashdeadline && visible()) {
          splashdeadline = 0;
          if (gui__syssettingint("splash") != 0 && appusestorage && gui__mainsystem() == this) showsplash();
        }
        const gui__controlclasses& k = gui__classes();
        if (splash && k.splashdone && k.splashdone(splash)) {
          tbasiccontrol* s = splash;
          splash = nullptr;
          obj__freeandnil(s);
        }
      }
      fitmaximized();
      if (pointermoving && now >= pointermovinguntil) pointermoving = false;
      if (helprequest) {
        helprequest = false;
        gui__showhelppanel(true);
      }
      if (defaultsrequest) {
        defaultsrequest = false;
        dueopacity = now;
        if (gui__appearance().plainlevel() < 5) gui__options().restoredefaults(this);
      }
      duequarter = ongrid(now + 250);
    }
    if (lifestate != 0) return;  // a step freed the system: it is closed, nothing more runs on it
    // The find relay: the Find dialog for a request to find, the closing message for a search that
    // came to the end.
    if (g.findrequest == "find.pop") {
      g.findrequest.clear();
      if (!g.findbusy) {
        g.findbusy = true;
        try {
          int32_t request = 0;
          if (g.findtarget) gui__findrelay(g.findtarget, g.findtext, request);
        } catch (...) {
        }
        if (g.findrequest == "find.pop") g.findrequest.clear();
        g.findbusy = false;
      }
    } else if (g.findrequest == "find.finished") {
      g.findrequest.clear();
      if (g.findtarget) gui__showmessage("Find", "Find complete");
      if (g.findrequest == "find.finished") g.findrequest.clear();
    }
    if (lifestate != 0) return;
    if (clientwidth != w0 || clientheight != h0 || applycount != generationseen) {
      generationseen = applycount;
      refreshall();
    }
    if (queuecount >= 1) dispatchevents();
    if (lifestate != 0) return;
    // Once the program has been quiet a while, only the controls with timed work due run their
    // timers: the others' checks would find what they found before. While busy, every control's
    // timer runs after each activity and, while the activity is recent, at the pace of a beat that
    // is not busy; the beats between run only the timers with work due.
    const bool busy = app__isbusy();
    const bool recent = now - gui__lastactivity() < quietms;
    bool all = recent && !busy;
    walkmark& walk = walkof(this);
    if (busy) all = gui__activity() != walk.activity || (recent && now >= walk.at + busywalkms);
    if (busy && all) {
      walk.activity = gui__activity();
      walk.at = now;
    }
    int64_t controlsdue = all && !busy ? now : INT64_MAX;
    for (int32_t i = 0; i < controlcount && lifestate == 0; ++i) {
      tbasiccontrol* c = controls[i];
      if (!c) continue;
      if (all) {
        c->runtimer();
        if (busy && controls[i] == c && c->state == 0 && c->created) controlsdue = std::min(controlsdue, c->timerdue(now));
      } else if (c->state == 0 && c->created) {
        int64_t t = c->timerdue(now);
        if (t <= now) {
          c->runtimer();
          if (controls[i] != c) continue;  // the timer freed its control
          t = c->timerdue(now);
        }
        controlsdue = std::min(controlsdue, t);
      }
    }
    if (lifestate != 0) return;
    gui__timerset(this, heartbeatinterval(), heartbeatof(this));
    // The background's animation step, held while a window is moved or resized.
    if (backgroundmanager && backgroundmanager->due() && !windowmoving() && !inwindowdrag()) {
      backgroundmanager->step();
      bgstepat = now;
    }
    if (repaintlevel >= 1 || relayoutlevel >= 1 || (backgroundmanager && backgroundmanager->changed(false)))
      invalidate();
    // Statistics, once a second.
    if (now >= time__keepnear(duesecond, now, 1000)) {
      gui__placement().keeponscreen(this);
      framespersecond = framecount;
      framecount = 0;
      fd__framerate();
      fd__pixelrate();
      if (!applying() && scalecheck()) g.scalechange = true;
      duesecond = ongrid(now + 1000);
    }
    if (now >= time__keepnear(duefive, now, 5000)) {
      replacecount = 0;
      duefive = now + 5000;
    }
    // The application's tick, never re-entered and not while the system is being made. A tick
    // with work due may change anything, unless it says it changed nothing.
    if (!intick && lifestate != 1 && tickhook) {
      intick = true;
      const bool working = !tickduehook || tickduehook(now) <= now;
      gui__tickonlylooked = gui__tickmayride = false;
      try {
        tickhook(this);
      } catch (...) {
      }
      intick = false;
      walkof(this).tickmayride = gui__tickmayride;
      gui__tickmayride = false;
      if (working && !gui__tickonlylooked) gui__noteactivity();
      gui__tickonlylooked = false;
      if (lifestate != 0) return;
    }
    if (optionsrefresh && !applying() && !g.scalechange) {
      optionsrefresh = false;
      gui__options().syncoptions(this);
      if (lifestate != 0) return;
    }
    if (duesnapshot != 0 && now >= time__keepnear(duesnapshot, now, 500)) {
      duesnapshot = 0;
      gui__placement().capturesnapshot(this);
    }
    if (now >= time__keepnear(dueopacity, now, 200) && painted) {
      dueopacity = ongrid(now + 200);
      opacitystep();
    }
    // Repaints asked during the beat (the tick's above all) are painted at the next look at the
    // queue, rather than after a beat of their own.
    paintasked = false;
    if (repaintlevel >= 1 && handle && visible()) {
      invalidate();
      paintasked = true;
    }
    const int64_t until = idleuntil(now, controlsdue);
    rested = beatrests = until > now + heartbeatinterval();
    gui__timerrest(this, heartbeatof(this), rested ? until : 0);
    // A modal loop beats from its own turns: the main loop's wait ends in time for the next beat.
    app__turnby(rested ? until : now + heartbeatinterval());
  } catch (...) {
  }
}

// The heartbeat seam's body: the timer's beat with its re-entry guard.
void gui__heartbeattick(tbasicsystem* s) {
  if (s) s->ontickguarded(s);
}

void gui__resetbeatstate() { g = beatstate{}; }

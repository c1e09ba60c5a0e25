// The timer table and its poll.
#include "wendgui/timers.h"

#include <algorithm>

#include "wendgui/seams.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

struct slot {
  const void* owner = nullptr;
  gui__timerproc callback;
  int64_t interval = 0;
  int64_t nextdue = 0;
  bool running = false;
  int64_t restuntil = 0;      // see gui__timerrest
  int64_t restspan = 0;       // how long the rest was when taken
  uint64_t restactivity = 0;  // the activity count the rest was taken at
  bool rested = false;        // the callback running now took a rest
};

slot g_slots[gui__timerslots];
// Slots are taken lowest first: none at or above this one was ever taken since the last clear, so
// the walks (several on every turn) stop here.
int32_t g_used = 0;
bool g_enabled = true;
bool g_shutdown = false;
int64_t g_nextpoll = 0;
int64_t g_nextcursorcheck = 0;
int64_t g_boostend = -1;
int64_t g_nextprioritycheck = 0;
bool g_inprioritycheck = false;
uint64_t g_activity = 0;
int64_t g_lastactivity = 0;
uint64_t g_wakesseen = 0;
int64_t g_turn = INT64_MAX;  // see gui__timerturn

// The slot's next turn: its next due time, or later while it rests and nothing has happened since.
int64_t turnof(const slot& s) {
  return s.restuntil > s.nextdue && s.restactivity == g_activity ? s.restuntil : s.nextdue;
}

// Names the main loop's next turn: the next poll that finds a slot due. The priority and cursor
// checks ride on the turns the slots bring, at most a short while late, and name a turn of their
// own only when no slot runs. Slots whose callback is running wait for it to return.
constexpr int64_t checkslack = 100;
void wantturn() {
  if (!g_enabled || !appguirunning) return;
  int64_t due = INT64_MAX;
  for (int32_t i = 0; i < g_used; ++i) {
    const slot& s = g_slots[i];
    if ((uintptr_t)s.callback.code >= 0x10000 && s.interval >= 1 && !s.running) due = std::min(due, turnof(s));
  }
  const int64_t checks = std::min(g_nextprioritycheck, g_nextcursorcheck);
  due = due == INT64_MAX ? checks : std::min(due, checks + checkslack);
  g_turn = std::max(due, g_nextpoll);
  app__turnby(g_turn);
}

void turnby(int64_t due) {
  g_turn = std::min(g_turn, due);
  app__turnby(due);
}

// A code address below 0x10000 counts as none.
bool inuse(const gui__timerproc& p) { return (uintptr_t)p.code >= 0x10000; }

int32_t find(const void* owner, const gui__timerproc& cb) {
  for (int32_t i = 0; i < g_used; ++i)
    if (inuse(g_slots[i].callback) && g_slots[i].owner == owner && g_slots[i].callback.code == cb.code) return i;
  return -1;
}

}  // namespace

void gui__cleartimers() {
  int64_t now = time__ms64cached();
  for (auto& s : g_slots) s = slot{nullptr, {}, 0, now, false, 0, 0, 0, false};
  g_used = 0;
  g_enabled = true;
  g_shutdown = false;
  g_nextpoll = 0;
  g_turn = INT64_MAX;
  // No boost carried over, and the priority and cursor checks due at the first poll.
  g_boostend = -1;
  g_nextprioritycheck = 0;
  g_nextcursorcheck = 0;
}

void gui__settimersenabled(bool on) { g_enabled = on; }
bool gui__timersenabled() { return g_enabled; }

int32_t gui__timercount() {
  int32_t n = 0;
  for (auto& s : g_slots) n += inuse(s.callback);
  return n;
}

bool gui__timerset(const void* owner, int64_t interval, const gui__timerproc& cb) {
  try {
    if (!inuse(cb)) return false;
    int32_t i = find(owner, cb);
    if (i < 0) return false;
    slot& s = g_slots[i];
    s.interval = interval;
    int64_t now = time__ms64cached();
    if (s.nextdue - now > interval) s.nextdue = now;  // a shorter interval is due at once
    if (interval >= 1 && !s.running) turnby(std::max(s.nextdue, g_nextpoll));
    return true;
  } catch (...) {
    return false;
  }
}

bool gui__timeradd(const void* owner, int64_t interval, const gui__timerproc& cb) {
  try {
    if (!inuse(cb)) return false;
    if (find(owner, cb) >= 0) return gui__timerset(owner, interval, cb);
    for (int32_t i = 0; i < gui__timerslots; ++i) {
      slot& s = g_slots[i];
      if (inuse(s.callback) || s.running) continue;  // a removed slot whose callback runs is not free
      g_used = std::max(g_used, i + 1);
      s.owner = owner;
      s.callback = cb;
      s.interval = interval;
      s.nextdue = time__ms64cached();
      if (interval >= 1) turnby(std::max(s.nextdue, g_nextpoll));
      track__add(54, 1);
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

void gui__timerrest(const void* owner, const gui__timerproc& cb, int64_t until) {
  if (!inuse(cb)) return;
  const int32_t i = find(owner, cb);
  if (i < 0) return;
  g_slots[i].restuntil = until;
  g_slots[i].restspan = until - time__ms64cached();
  g_slots[i].restactivity = g_activity;
  g_slots[i].rested = true;
}

void gui__noteactivity() {
  ++g_activity;
  g_lastactivity = time__ms64cached();
}

uint64_t gui__activity() { return g_activity; }
int64_t gui__timerturn() { return g_turn; }
int64_t gui__lastactivity() { return g_lastactivity; }

bool gui__timerremove(const void* owner, const gui__timerproc& cb) {
  if (!inuse(cb)) return false;
  int32_t i = find(owner, cb);
  if (i < 0) return false;
  g_slots[i].owner = nullptr;
  g_slots[i].callback.clear();
  g_slots[i].interval = 0;
  track__add(54, -1);
  return true;
}

void gui__runtimers() {
  if (apphalting && !g_shutdown && gui__busycount() <= 0) {
    g_shutdown = true;
    g_enabled = false;
    appguirunning = false;
    return;
  }
  if (!g_enabled || !appguirunning) return;
  try {
    int64_t now = time__ms64alt();
    if (app__wakecount() != g_wakesseen) {
      g_wakesseen = app__wakecount();
      gui__noteactivity();
    }
    // Every stored due time is kept within its period of the clock (time__keepnear): one stored
    // before the clock stepped back would otherwise hold its work back by the step.
    if (now >= time__keepnear(g_nextpoll, now, 50)) {
      gui__checkpriority();
      int64_t shortest = 100;
      for (int32_t i = 0; i < g_used; ++i) {
        slot& s = g_slots[i];
        if (!inuse(s.callback)) continue;
        if (s.interval >= 1 && s.interval < shortest) shortest = s.interval;
        if (s.interval < 1 || s.running || time__keepnear(s.nextdue, now, s.interval) > now) continue;
        // At rest with nothing happened since: the turns other work brings (a paint, another
        // slot's time) pass it by until the rest ends.
        // A rest stored before the clock stepped back holds the slot no longer than it was.
        if (s.restactivity == g_activity && time__keepnear(s.restuntil, now, s.restspan) > now) continue;
        s.running = true;
        // The period counts from the poll, so a late poll causes no burst; a period too long to
        // add stays at the end of time rather than wrapping round to the past.
        if (__builtin_add_overflow(now, s.interval, &s.nextdue)) s.nextdue = INT64_MAX;
        s.rested = false;
        gui__timerproc cb = s.callback;
        try {
          cb(nullptr);
        } catch (...) {
        }
        g_slots[i].running = false;
        // A callback that took no rest may have changed anything.
        if (!g_slots[i].rested) {
          g_slots[i].restuntil = 0;
          gui__noteactivity();
        }
      }
      g_nextpoll = now + (app__isbusy() ? 1 : std::max<int64_t>(shortest / 2, 30));
    }
    if (time__ms64cached() >= time__keepnear(g_nextcursorcheck, time__ms64cached(), 10000)) {
      gui__checkcursorsize();
      g_nextcursorcheck = time__ms64cached() + 10000;
    }
    wantturn();
  } catch (...) {
  }
}

bool gui__isboosted() { return time__ms64cached() <= g_boostend; }

// Asks the layer for the wanted classes; the layer remembers and reports a real-time request but
// never applies a real-time scheduling class.
void gui__checkpriority() {
  if (g_inprioritycheck) return;
  g_inprioritycheck = true;
  try {
    int64_t now = time__ms64cached();
    if (now >= time__keepnear(g_nextprioritycheck, now, 5000)) {
      g_nextprioritycheck = now + 5000;
      bool boosted = gui__isboosted();
      DWORD wantclass = boosted ? 0x100 : 0x20;
      INT wantthread = boosted ? 15 : 0;
      HANDLE process = win____GetCurrentProcess();
      HANDLE thread = (HANDLE)(intptr_t)-2;  // the current thread's pseudo handle
      if (win____GetPriorityClass(process) != wantclass || win____GetThreadPriority(thread) != wantthread) {
        win____SetPriorityClass(process, wantclass);
        win____SetThreadPriority(thread, wantthread);
      }
    }
  } catch (...) {
  }
  g_inprioritycheck = false;
}

void gui__boostpriority() {
  bool running = gui__isboosted();
  g_boostend = time__ms64cached() + 5000;
  if (!running) {
    g_nextprioritycheck = 0;
    gui__checkpriority();
  }
}

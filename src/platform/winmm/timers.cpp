// Multimedia timers of the layer.
#include "platform/winmm/winmm_timers.h"

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/handles.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_sync.h"

namespace {

using monoclock = std::chrono::steady_clock;

constexpr UINT periodmin = 1;
constexpr UINT periodmax = 1000000;

struct timerrec {
  UINT period = 0;
  bool periodic = false;
  UINT kind = TIME_CALLBACK_FUNCTION;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  monoclock::time_point due;
  // A periodic timer that only sets an event is kept by the event itself (plat__eventtickstart):
  // the timer thread never wakes for it.
  bool onevent = false;
  std::weak_ptr<plat__waitable> ticker;
};

struct timerstate {
  std::mutex lock;
  std::condition_variable wake;   // the timer thread: timers changed
  std::condition_variable ended;  // killers: a callback returned
  std::map<UINT, timerrec> timers;
  UINT nextid = 1;
  UINT running = 0;  // id whose callback runs now, 0 for none
  bool started = false;
  bool stopping = false;  // the process is ending: no callback may start any more
  std::thread::id thread;
  std::map<UINT, UINT> periods;  // timeBeginPeriod counts by period
};

// Never destroyed: the detached timer thread may still be waiting on it while the process ends.
timerstate& state() {
  static timerstate* s = new timerstate;
  return *s;
}

void fire(const timerrec& t, UINT id) {
  try {
    switch (t.kind) {
      case TIME_CALLBACK_EVENT_SET: kernel32::SetEvent(reinterpret_cast<HANDLE>(t.user)); break;
      case TIME_CALLBACK_EVENT_PULSE: kernel32::PulseEvent(reinterpret_cast<HANDLE>(t.user)); break;
      default: t.callback(id, 0, t.user, 0, 0); break;
    }
  } catch (...) {
  }
}

// The deadline waits are absolute (pthread_cond_clockwait on CLOCK_MONOTONIC underneath), so a
// wake-up that comes late never shifts later ticks.
void timerthread() {
  auto& s = state();
  std::unique_lock<std::mutex> l(s.lock);
  for (;;) {
    if (s.stopping) return;
    auto next = s.timers.end();
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
      if (!it->second.onevent && (next == s.timers.end() || it->second.due < next->second.due)) next = it;
    if (next == s.timers.end()) {
      s.wake.wait(l);
      continue;
    }
    auto now = monoclock::now();
    if (now < next->second.due) {
      const monoclock::time_point due = next->second.due;  // a copy: the timer may go while we wait
      s.wake.wait_until(l, due);
      continue;  // look again: timers may have come or gone meanwhile
    }
    UINT id = next->first;
    timerrec t = next->second;
    if (t.periodic) {
      auto period = std::chrono::duration_cast<monoclock::duration>(std::chrono::milliseconds(t.period));
      auto due = t.due + period;
      if (due <= now) due += ((now - due) / period + 1) * period;  // skip missed ticks, keep the phase
      next->second.due = due;
    } else {
      s.timers.erase(next);
    }
    s.running = id;
    l.unlock();
    fire(t, id);
    l.lock();
    s.running = 0;
    s.ended.notify_all();
  }
}

// At exit, before the layer's tables are destroyed: drop every timer and wait for a callback in
// progress, so that no callback runs against objects already gone.
void stoptimers() {
  auto& s = state();
  std::unique_lock<std::mutex> l(s.lock);
  s.stopping = true;
  for (auto& [id, t] : s.timers)
    if (t.onevent) plat__eventtickstop(t.ticker);
  s.timers.clear();
  s.wake.notify_all();
  if (std::this_thread::get_id() != s.thread) s.ended.wait(l, [&] { return s.running == 0; });
}

}  // namespace

namespace winmm {

MMRESULT timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent) {
  UINT kind = fuEvent & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE);
  if (uDelay < periodmin || uDelay > periodmax) return 0;
  if (kind == (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) return 0;
  if (kind == TIME_CALLBACK_FUNCTION && !fptc) return 0;
  try {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.stopping) return 0;
    if (!s.started) {
      // The handle table must exist before the exit handler is registered, so that the handler
      // runs before the table is destroyed.
      plat__handlecount();
      std::atexit(stoptimers);
      std::thread t(timerthread);
      s.thread = t.get_id();
      t.detach();
      s.started = true;
    }
    UINT id = s.nextid++;
    if (id == 0) id = s.nextid++;  // ids never 0, even after wrapping
    timerrec& t = s.timers[id];
    t.period = uDelay;
    t.periodic = (fuEvent & TIME_PERIODIC) != 0;
    t.kind = kind;
    t.callback = fptc;
    t.user = dwUser;
    t.due = monoclock::now() + std::chrono::milliseconds(uDelay);
    if (t.periodic && kind == TIME_CALLBACK_EVENT_SET) {
      t.ticker = plat__eventtickstart(reinterpret_cast<HANDLE>(dwUser), t.due, std::chrono::milliseconds(uDelay));
      t.onevent = !t.ticker.expired();
    }
    if (!t.onevent) s.wake.notify_one();
    return id;
  } catch (...) {
    return 0;
  }
}

MMRESULT timeKillEvent(UINT uTimerID) {
  auto& s = state();
  std::unique_lock<std::mutex> l(s.lock);
  auto it = s.timers.find(uTimerID);
  bool running = uTimerID != 0 && s.running == uTimerID;
  if (it == s.timers.end() && !running) return MMSYSERR_INVALPARAM;
  if (it != s.timers.end()) {
    if (it->second.onevent) plat__eventtickstop(it->second.ticker);
    s.timers.erase(it);
  }
  s.wake.notify_one();
  // From inside the timer's own callback the kill takes effect at once; from anywhere else it
  // returns only when the callback has ended, so nothing of the timer runs after the return.
  if (running && std::this_thread::get_id() != s.thread)
    s.ended.wait(l, [&] { return s.running != uTimerID; });
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod) {
  if (uPeriod < periodmin || uPeriod > periodmax) return TIMERR_NOCANDO;
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.periods[uPeriod];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.periods.find(uPeriod);
  if (it == s.periods.end()) return TIMERR_NOCANDO;
  if (--it->second == 0) s.periods.erase(it);
  return TIMERR_NOERROR;
}

DWORD timeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return DWORD(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
  if (!ptc || cbtc < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  ptc->wPeriodMin = periodmin;
  ptc->wPeriodMax = periodmax;
  return TIMERR_NOERROR;
}

}  // namespace winmm

UINT plat__timerperiodsactive() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  UINT n = 0;
  for (auto& [p, c] : s.periods) n += c;
  return n;
}

size_t plat__timercount() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.timers.size();
}

static const int reg = (plat__registerexports("winmm", {
  PLAT_EXPORT(winmm, timeSetEvent),
  PLAT_EXPORT(winmm, timeKillEvent),
  PLAT_EXPORT(winmm, timeBeginPeriod),
  PLAT_EXPORT(winmm, timeEndPeriod),
  PLAT_EXPORT(winmm, timeGetTime),
  PLAT_EXPORT(winmm, timeGetDevCaps),
}), 0);

// Multimedia timers on the real clock. Bounds are loose: these run under the sanitizers on
// loaded machines.
// Runs alone: deadlines on the real clock slip when every core is busy with other tests.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel32/kernel32_sync.h"
#include "platform/kernel32/kernel32_system.h"
#include "platform/winmm/winmm_timers.h"

using namespace kernel32;
using namespace winmm;
using steady = std::chrono::steady_clock;

namespace {
double msbetween(steady::time_point a, steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
double cpums() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// What a function callback saw, shared with the test.
struct record {
  std::mutex lock;
  std::vector<steady::time_point> starts, ends;
  std::atomic<int> calls{0};
  std::atomic<UINT> lastid{0};
  int stallon = 0;       // this call sleeps `stallms`
  int stallms = 0;
  int killon = 0;        // this call kills its own timer
  std::atomic<MMRESULT> killresult{0xFFFF};
  HANDLE entered = nullptr;  // set when a call starts
  // Returns once every call that started is done with the record (a sleep alone orders nothing).
  void settle() {
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock);
        if (int(ends.size()) >= calls.load()) return;
      }
      Sleep(1);
    }
  }
};

void CALLBACK recorder(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* r = reinterpret_cast<record*>(user);
  auto start = steady::now();
  int n = ++r->calls;
  r->lastid = id;
  if (r->entered) SetEvent(r->entered);
  if (n == r->stallon) Sleep(r->stallms);
  if (n == r->killon) r->killresult = timeKillEvent(id);
  std::lock_guard<std::mutex> g(r->lock);
  r->starts.push_back(start);
  r->ends.push_back(steady::now());
}
}  // namespace

TEST(Timers, PeriodicEventKeepsPaceWithoutDriftOrSpinning) {
  HANDLE ev = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  double cpu0 = cpums();
  auto t0 = steady::now();
  UINT id = timeSetEvent(15, 15, nullptr, reinterpret_cast<DWORD_PTR>(ev),
                         TIME_PERIODIC | TIME_CALLBACK_EVENT_SET | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(id, 0u);
  // The pacer's pattern: reset right before each wait, so every wait ends at the next tick.
  for (int i = 0; i < 40; ++i) {
    ResetEvent(ev);
    ASSERT_EQ(WaitForSingleObjectEx(ev, 2000, FALSE), WAIT_OBJECT_0);
  }
  double took = msbetween(t0, steady::now());
  double cpu = cpums() - cpu0;
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  // 40 ticks of 15 ms: never early, and a late wake-up does not push later ticks back.
  EXPECT_GE(took, 590.0);
  EXPECT_LE(took, 1000.0);
  EXPECT_LT(cpu, 300.0) << "waiting must sleep, not spin";
  CloseHandle(ev);
}

// A periodic timer that only sets an event is kept by the event: what waiters see is what a timer
// thread setting it on time would give.
TEST(Timers, EventTimerWakesEveryWaiterDropsResetTicksAndStopsWhenKilled) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Waiters asleep before the timer starts are woken by its first tick.
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] { woken += WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0; });
  Sleep(20);
  UINT id = timeSetEvent(100, 100, nullptr, reinterpret_cast<DWORD_PTR>(ev), TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 2);
  // Ticks that passed before a reset are dropped: only the next one ends a wait. (Right after a
  // tick, the next is 100 ms away.)
  ResetEvent(ev);
  ASSERT_EQ(WaitForSingleObject(ev, 2000), (DWORD)WAIT_OBJECT_0);
  Sleep(130);
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(ev, 2000), (DWORD)WAIT_OBJECT_0);
  // A second event timer on the same event runs as any other timer and sets it too.
  UINT second = timeSetEvent(7, 7, nullptr, reinterpret_cast<DWORD_PTR>(ev), TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 2000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(timeKillEvent(second), (MMRESULT)TIMERR_NOERROR);
  // Killed: nothing sets it any more, and the event works as a plain one.
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 60), (DWORD)WAIT_TIMEOUT);
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_OBJECT_0);

  // An auto-reset event: each tick releases one wait, and a killed timer leaves it alone.
  HANDLE one = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  id = timeSetEvent(40, 40, nullptr, reinterpret_cast<DWORD_PTR>(one), TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(one, 2000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(one, 0), (DWORD)WAIT_TIMEOUT);  // the wait took the tick
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  WaitForSingleObject(one, 0);  // a tick that passed during the kill
  EXPECT_EQ(WaitForSingleObject(one, 50), (DWORD)WAIT_TIMEOUT);
  CloseHandle(one);
  CloseHandle(ev);
}

TEST(Timers, MissedTicksAreSkippedNotBurst) {
  record r;
  r.stallon = 3;
  r.stallms = 67;  // spans four deadlines and ends half a period off the grid
  auto t0 = steady::now();
  UINT id = timeSetEvent(15, 1, recorder, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  Sleep(400);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  std::lock_guard<std::mutex> g(r.lock);
  ASSERT_GE(r.starts.size(), 8u);
  int backtoback = 0;
  for (size_t i = 1; i < r.starts.size(); ++i) {
    EXPECT_GE(msbetween(t0, r.starts[i]), 15.0 * (i + 1) - 1.0) << "tick " << i << " came early";
    if (msbetween(r.ends[i - 1], r.starts[i]) < 1.0) ++backtoback;
  }
  // Making up the four missed deadlines would give a run of back-to-back ticks; one or two close
  // pairs can come from scheduling on a busy machine.
  EXPECT_LE(backtoback, 2) << "missed ticks were made up in a burst";
  // The overdue tick fires once when the stall ends; later ticks are back on the original grid
  // (start + k * 15 ms). The stall is half a period off the grid, so a timer that restarted its
  // period after the late tick would be about 7 ms off it on every later tick.
  double best = 15.0;
  for (size_t i = 4; i < r.starts.size(); ++i) {
    double at = msbetween(t0, r.starts[i]);
    best = std::min(best, at - 15.0 * int(at / 15.0));
  }
  EXPECT_LT(best, 4.0);
}

TEST(Timers, OneShotFiresOnce) {
  record r;
  size_t before = plat__timercount();
  auto t0 = steady::now();
  UINT id = timeSetEvent(20, 1, recorder, reinterpret_cast<DWORD_PTR>(&r), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  Sleep(150);
  EXPECT_EQ(r.calls.load(), 1);
  EXPECT_EQ(r.lastid.load(), id);
  {
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_GE(msbetween(t0, r.starts[0]), 19.0);
  }
  EXPECT_EQ(plat__timercount(), before);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)MMSYSERR_INVALPARAM);  // already gone
}

TEST(Timers, KillWaitsForARunningCallback) {
  record r;
  r.entered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  r.stallon = 1;
  r.stallms = 150;
  UINT id = timeSetEvent(5, 1, recorder, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
  ASSERT_EQ(WaitForSingleObject(r.entered, 5000), WAIT_OBJECT_0);
  auto t0 = steady::now();
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  {
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.ends.size(), 1u) << "kill returned before the callback ended";
  }
  EXPECT_GE(msbetween(t0, steady::now()), 50.0);
  int calls = r.calls;
  Sleep(60);
  EXPECT_EQ(r.calls.load(), calls);  // nothing after the kill
  CloseHandle(r.entered);
}

TEST(Timers, KillFromInsideTheCallback) {
  record r;
  r.killon = 3;
  UINT id = timeSetEvent(5, 1, recorder, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 400 && r.calls < 3; ++i) Sleep(5);
  Sleep(60);
  r.settle();
  EXPECT_EQ(r.calls.load(), 3);
  EXPECT_EQ(r.killresult.load(), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)MMSYSERR_INVALPARAM);
  // The timer thread goes on serving other timers.
  record s;
  UINT again = timeSetEvent(5, 1, recorder, reinterpret_cast<DWORD_PTR>(&s), TIME_ONESHOT);
  for (int i = 0; i < 400 && s.calls == 0; ++i) Sleep(5);
  s.settle();
  EXPECT_EQ(s.calls.load(), 1);
  EXPECT_NE(again, id);  // ids are not reused
}

TEST(Timers, ArgumentsPeriodsAndCaps) {
  record r;
  EXPECT_EQ(timeSetEvent(0, 1, recorder, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);  // a function timer needs a function
  EXPECT_EQ(timeSetEvent(10, 1, recorder, 0, TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE), 0u);
  EXPECT_EQ(timeKillEvent(0), (MMRESULT)MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0x7FFFFFF), (MMRESULT)MMSYSERR_INVALPARAM);

  UINT active = plat__timerperiodsactive();
  EXPECT_EQ(timeBeginPeriod(0), (MMRESULT)TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(plat__timerperiodsactive(), active + 2);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOCANDO);  // not begun
  EXPECT_EQ(timeEndPeriod(0), (MMRESULT)TIMERR_NOCANDO);
  EXPECT_EQ(plat__timerperiodsactive(), active);

  TIMECAPS caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_GE(caps.wPeriodMax, 1000u);
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), (MMRESULT)TIMERR_NOCANDO);

  DWORD a = timeGetTime();
  Sleep(20);
  DWORD b = timeGetTime();
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 2000u);

  // An event timer whose event was closed signals nothing and harms nothing.
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(ev);
  UINT id = timeSetEvent(2, 1, nullptr, reinterpret_cast<DWORD_PTR>(ev), TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
  EXPECT_NE(id, 0u);
  Sleep(20);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
}

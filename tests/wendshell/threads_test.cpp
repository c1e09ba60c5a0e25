// Worker threads on the real clock (loose bounds): start and stop run once, paced ticks at about
// the asked rate, pause and resume, commands in each mode never overlapping a tick, a thread that
// cannot be created, and the method-pointer timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/core/testing.h"
#include "wendroot/clock.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/pacer.h"
#include "wendshell/threads.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

namespace {

std::atomic<int> g_starts{0}, g_stops{0}, g_ticks{0};

class probe : public tbasicthread {
 public:
  std::atomic<int> starts{0}, stops{0}, ticks{0}, afterticks{0}, inits{0}, dones{0};
  std::atomic<int> intick{0}, overlaps{0}, commands{0};
  std::atomic<bool> commandonthread{false};
  std::atomic<std::thread::id> tickthread{};
  int32_t ticksleepms = 0;
  bool allocates = false;  // each tick makes and frees a byte string

  const char* classname() const override { return "probe"; }
  void init() override { ++inits; }
  void onstart() override { ++starts; }
  void onstop() override { ++stops; }
  void done() override { ++dones; }
  void aftertick() override { ++afterticks; }
  void ontick() override {
    intick = 1;
    tickthread = std::this_thread::get_id();
    if (ticksleepms) std::this_thread::sleep_for(std::chrono::milliseconds(ticksleepms));
    if (allocates) {
      tstr8* s = str__newtext("made on the worker");
      str__free(s);
    }
    ++ticks;
    intick = 0;
  }
  void oncommand(int32_t value, int32_t& result, bool onthread) override {
    if (intick) ++overlaps;
    ++commands;
    commandonthread = onthread;
    result = value * 2;
  }
  void destroy() override {
    stopthread();
    g_starts += starts;
    g_stops += stops;
    g_ticks += ticks;
    tbasicthread::destroy();
  }
};

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls until `done` holds or ten seconds passed: a loaded machine may start a thread late.
template <class F>
bool eventually(F done) {
  for (int64_t until = time__ms64() + 10000; !done(); sleepms(1))
    if (time__ms64() > until) return false;
  return true;
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    win__testreset();
    win__apistart();
  }
};

TEST_F(Threads, CreateAndDestroyAtOnceRunsStartAndStopOnce) {
  const int32_t threads = track__count(track__thread), other = track__count(129);
  g_starts = g_stops = g_ticks = 0;
  for (int i = 0; i < 20; ++i) {
    probe* p = obj__make<probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->running());
    EXPECT_EQ(p->starts.load(), 1);  // the constructor waited for the thread to run
    EXPECT_EQ(p->inits.load(), 1);
    obj__freeandnil(p);
    EXPECT_EQ(g_starts.load(), i + 1);
    EXPECT_EQ(g_stops.load(), i + 1);
  }
  EXPECT_EQ(g_ticks.load(), 0);  // never resumed
  probe* p = obj__make<probe>();
  p->resume();
  obj__freeandnil(p);
  EXPECT_EQ(g_stops.load(), 21);
  EXPECT_EQ(track__count(track__thread), threads);  // subclasses are not counted as "thread"
  EXPECT_EQ(track__count(129), other);              // control blocks and pacers all given back
  // Exact-class counting of the plain class.
  tbasicthread* t = obj__make<tbasicthread>();
  EXPECT_EQ(track__count(track__thread), threads + 1);
  obj__freeandnil(t);
  EXPECT_EQ(track__count(track__thread), threads);
}

TEST_F(Threads, NewThreadDoesNotTickUntilResumed) {
  probe* p = obj__make<probe>();
  sleepms(50);
  EXPECT_EQ(p->ticks.load(), 0);
  p->resume();
  EXPECT_TRUE(eventually([&] { return p->ticks.load() > 0; }));
  EXPECT_NE(p->tickthread.load(), std::this_thread::get_id());
  p->pause();
  sleepms(5);
  const int paused = p->ticks.load();
  sleepms(50);
  EXPECT_EQ(p->ticks.load(), paused);
  EXPECT_EQ(p->pausedat.load() % 2, 0);  // not inside a tick
  p->stop();
  p->resume();  // after stop ticking stays off
  EXPECT_FALSE(p->control->isticking());
  obj__freeandnil(p);
}

TEST_F(Threads, PacedTicksComeAtAboutTheAskedRate) {
  probe* p = obj__make<probe>();
  p->setintervals(10, 1);
  // Two plain threads sleeping 10 ms and 1 ms at a time over the same span show what a loaded
  // machine lets a sleeping thread do: the pacer's lower bounds are set against them.
  std::atomic<bool> measuring{true};
  std::atomic<int> plainticks{0}, plainturns{0};
  auto plain = [&](int ms, std::atomic<int>& count) {
    while (measuring) {
      sleepms(ms);
      ++count;
    }
  };
  std::thread tens(plain, 10, std::ref(plainticks)), ones(plain, 1, std::ref(plainturns));
  p->resume();
  sleepms(1600);
  const int ticks = p->ticks.load();
  const int32_t rate = p->rate.load();
  const double load = p->load.load(), turntime = p->turntime.load();
  measuring = false;
  tens.join();
  ones.join();
  obj__freeandnil(p);
  // 10 ms ticks over 1.6 s: about 160, and never many fewer than a plain 10 ms sleeper managed.
  EXPECT_GT(ticks, std::min(80, plainticks.load() / 2)) << "a plain thread woke " << plainticks.load() << " times";
  EXPECT_LT(ticks, 200);
  // Turns every millisecond, a rate per second: at least half what a plain 1 ms sleeper managed.
  EXPECT_GT(rate, std::min(200, plainturns.load() * 1000 / 1600 / 2)) << "a plain thread turned " << plainturns.load() << " times";
  EXPECT_LE(rate, 1300);
  EXPECT_GE(load, 0.0);
  EXPECT_LE(load, 100.0);
  EXPECT_GT(turntime, 0.0);
  EXPECT_LE(turntime, 1000.0);

  // Equal intervals tick every turn.
  p = obj__make<probe>();
  p->setintervals(20, 20);
  p->resume();
  sleepms(500);
  const int even = p->ticks.load();
  obj__freeandnil(p);
  EXPECT_GT(even, 10);
  EXPECT_LT(even, 40);
}

// A pace above the pacer's one-second guard: ticks come once per pace, no turn counts as a
// correction, and the main thread making byte strings meanwhile shares the usage and memory counters
// safely (the ThreadSanitizer build runs this test).
TEST_F(Threads, PaceAboveOneSecondIsHonoured) {
  const int32_t corrections = track__count(track__threadcorrections);
  probe* p = obj__make<probe>();
  p->allocates = true;
  p->setintervals(1500, 1500);
  p->resume();
  const int64_t until = time__ms64() + 3200;
  while (time__ms64() < until) {
    tstr8* s = str__newtext("made on the main thread");
    str__free(s);
    sleepms(1);
  }
  const int ticks = p->ticks.load();
  obj__freeandnil(p);
  // Ticks near 0, 1.5 and 3.0 s; a slow machine may lose one, never add one.
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 3);
  EXPECT_EQ(track__count(track__threadcorrections), corrections);
}

TEST_F(Threads, CommandsInEveryModeNeverOverlapATick) {
  probe* p = obj__make<probe>();
  p->ticksleepms = 2;
  p->setintervals(1, 1);
  p->resume();
  sleepms(20);
  int32_t result = 0;
  for (int i = 0; i < 30; ++i) {
    for (int mode : {0, 1, 2}) {
      for (bool wait : {false, true}) {
        EXPECT_TRUE(p->commandex(mode, i, wait, result));
        EXPECT_EQ(result, i * 2) << mode;
        EXPECT_EQ(p->commandonthread.load(), mode == 0);
      }
    }
  }
  EXPECT_EQ(p->overlaps.load(), 0);
  EXPECT_GT(p->ticks.load(), 10);
  // Ticks go on after commands that held them off.
  const int before = p->ticks.load();
  EXPECT_TRUE(eventually([&] { return p->ticks.load() > before; }));
  // Modes outside 0..2 clamp.
  EXPECT_TRUE(p->commandex(9, 4, false, result));
  EXPECT_EQ(result, 8);
  EXPECT_FALSE(p->commandonthread.load());
  // A thread that stopped answers a posted command with -1.
  p->stop();
  sleepms(20);
  EXPECT_TRUE(p->commandex(0, 5, false, result));
  EXPECT_EQ(result, -1);
  obj__freeandnil(p);
}

TEST_F(Threads, ThreadThatCannotBeCreatedReportsItAndNeverWaits) {
  plat__testhideexport("kernel32", "CreateThread", true);
  win__testreset();
  win__apistart();
  const int64_t t0 = time__ms64();
  probe* p = obj__make<probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->running());
  EXPECT_EQ(p->starts.load(), 0);
  int32_t result = 0;
  EXPECT_TRUE(p->commandex(0, 3, false, result));
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(p->commandex(1, 3, true, result));  // on the caller's thread, no wait
  EXPECT_EQ(result, 6);
  obj__freeandnil(p);
  EXPECT_LT(time__ms64() - t0, 2000);
  plat__testhideexport("kernel32", "CreateThread", false);
}

struct owner {
  std::atomic<int> starts{0}, ticks{0}, stops{0};
  std::atomic<tobjectex*> sender{nullptr};
  void onstart(tobjectex* s) {
    sender = s;
    ++starts;
  }
  void ontick(tobjectex*) { ++ticks; }
  void onstop(tobjectex*) { ++stops; }
  void oncommand(tobjectex*, int32_t value, int32_t& result, bool) { result = value + 1; }
};

TEST_F(Threads, TimerCallsTheOwnersMethods) {
  owner o;
  const int32_t timers = track__count(track__timer);
  using d1 = tdelegate<void(tobjectex*)>;
  using d4 = tdelegate<void(tobjectex*, int32_t, int32_t&, bool)>;
  tbasictimer2* t = obj__make<tbasictimer2>(d1::bind<&owner::onstart>(&o), d1::bind<&owner::ontick>(&o),
                                            d1::bind<&owner::onstop>(&o), d4::bind<&owner::oncommand>(&o));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(track__count(track__timer), timers + 1);
  EXPECT_EQ(o.sender.load(), t);
  t->resume();
  EXPECT_TRUE(eventually([&] { return o.ticks.load() > 0; }));
  int32_t result = 0;
  t->commandex(1, 41, false, result);
  EXPECT_EQ(result, 42);
  obj__freeandnil(t);
  EXPECT_EQ(o.starts.load(), 1);
  EXPECT_EQ(o.stops.load(), 1);
  EXPECT_GT(o.ticks.load(), 0);
  EXPECT_EQ(track__count(track__timer), timers);
  // Unset pointers are skipped.
  t = obj__make<tbasictimer2>(d1(), d1(), d1(), d4());
  t->resume();
  t->commandex(0, 1, false, result);
  EXPECT_EQ(result, 0);
  obj__freeandnil(t);
}

}  // namespace

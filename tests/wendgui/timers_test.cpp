// The timer table under the fake clock: firing spacing, re-entry, removal while running, capacity,
// interval changes and the shut-down after a halt.
#include <sched.h>

#include "wendgui/guitest.h"

namespace {

struct owner : tobjectex {
  std::vector<int64_t> fired;
  int32_t throws = 0;
  bool removeself = false;
  bool nested = false;
  GuiTest* t = nullptr;
  void tick(tobjectex*) {
    fired.push_back(time__ms64alt());
    if (throws > 0) {
      --throws;
      throw 1;
    }
    if (removeself) gui__timerremove(this, gui__timerproc::bind<&owner::tick>(this));
    if (nested) gui__runtimers();
  }
  void other(tobjectex*) { fired.push_back(-time__ms64alt()); }
};

class Timers : public GuiTest {
 protected:
  void run(int64_t ms, int64_t step = 5) {
    for (int64_t t = 0; t < ms; t += step) {
      advance(step);
      gui__runtimers();
    }
  }
};

TEST_F(Timers, SpacingIdleAndBusyNeverBurstsAfterALatePoll) {
  owner o;
  ASSERT_TRUE(gui__timeradd(&o, 50, gui__timerproc::bind<&owner::tick>(&o)));
  run(1000);
  ASSERT_GE(o.fired.size(), 12u);
  for (size_t i = 1; i < o.fired.size(); ++i) {
    EXPECT_GE(o.fired[i] - o.fired[i - 1], 50);
    EXPECT_LE(o.fired[i] - o.fired[i - 1], 80);
  }
  // A late poll (500 ms without a poll) fires once, then the period counts from that poll.
  size_t before = o.fired.size();
  advance(500);
  gui__runtimers();
  gui__runtimers();
  EXPECT_EQ(o.fired.size(), before + 1);
  // Busy: the poll runs every turn, so the slot fires every 50 ms.
  app__keepbusy();
  o.fired.clear();
  for (int i = 0; i < 100; ++i) {
    advance(1);
    app__keepbusy();
    gui__runtimers();
  }
  ASSERT_GE(o.fired.size(), 2u);
  for (size_t i = 1; i < o.fired.size(); ++i) EXPECT_EQ(o.fired[i] - o.fired[i - 1], 50);
  gui__timerremove(&o, gui__timerproc::bind<&owner::tick>(&o));
}

TEST_F(Timers, ThrowingRemovingAndNestedCallbacks) {
  owner a, b;
  a.throws = 1;
  gui__timeradd(&a, 50, gui__timerproc::bind<&owner::tick>(&a));
  run(200);
  EXPECT_GE(a.fired.size(), 3u);  // the throw did not stop the slot
  gui__timerremove(&a, gui__timerproc::bind<&owner::tick>(&a));

  owner r;
  r.removeself = true;
  gui__timeradd(&r, 50, gui__timerproc::bind<&owner::tick>(&r));
  run(300);
  EXPECT_EQ(r.fired.size(), 1u);

  // A callback running a nested poll is not re-entered; other due slots fire inside it.
  owner n;
  n.nested = true;
  gui__timeradd(&n, 50, gui__timerproc::bind<&owner::tick>(&n));
  gui__timeradd(&b, 50, gui__timerproc::bind<&owner::other>(&b));
  advance(100);
  gui__runtimers();
  EXPECT_EQ(n.fired.size(), 1u);
  EXPECT_EQ(b.fired.size(), 1u);
  gui__timerremove(&n, gui__timerproc::bind<&owner::tick>(&n));
  gui__timerremove(&b, gui__timerproc::bind<&owner::other>(&b));
  EXPECT_EQ(gui__timercount(), 0);
}

TEST_F(Timers, CapacityKeyAndIntervalChanges) {
  std::vector<owner> owners(201);
  int32_t before = track__count(54);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(gui__timeradd(&owners[i], 100, gui__timerproc::bind<&owner::tick>(&owners[i])));
  EXPECT_FALSE(gui__timeradd(&owners[200], 100, gui__timerproc::bind<&owner::tick>(&owners[200])));
  // Same owner and method again: one slot, the interval updated.
  EXPECT_TRUE(gui__timeradd(&owners[0], 100, gui__timerproc::bind<&owner::tick>(&owners[0])));
  EXPECT_EQ(track__count(54) - before, 200);
  // The same method of another owner is another key; another method of the same owner too.
  EXPECT_FALSE(gui__timeradd(&owners[0], 100, gui__timerproc::bind<&owner::other>(&owners[0])));
  for (int i = 0; i < 200; ++i) gui__timerremove(&owners[i], gui__timerproc::bind<&owner::tick>(&owners[i]));
  EXPECT_EQ(track__count(54), before);
  EXPECT_FALSE(gui__timeradd(&owners[0], 10, {}));  // no callback

  owner o;
  auto cb = gui__timerproc::bind<&owner::tick>(&o);
  gui__timeradd(&o, 1000, cb);
  run(50);  // fired once at registration time
  o.fired.clear();
  gui__timerset(&o, 10, cb);  // shorter than the time left: due at the next poll
  advance(40);
  gui__runtimers();
  EXPECT_EQ(o.fired.size(), 1u);
  gui__timerset(&o, 0, cb);  // interval 0 never fires
  o.fired.clear();
  run(300);
  EXPECT_TRUE(o.fired.empty());
  // A slot already due stays due when its interval grows: the next poll fires it.
  gui__timerset(&o, 10, cb);
  advance(50);
  gui__timerset(&o, 5000, cb);
  gui__runtimers();
  EXPECT_EQ(o.fired.size(), 1u);
  gui__timerremove(&o, cb);
}

// A period too long to add to the clock fires at registration and then never again: its next due
// time must not wrap round into the past.
TEST_F(Timers, APeriodNearTheEndOfTimeFiresOnce) {
  const int64_t periods[] = {INT64_MAX, INT64_MAX - 1, INT64_MAX - clockms, INT64_MAX / 2 + 1, int64_t(1) << 62};
  for (int64_t period : periods) {
    owner o;
    auto cb = gui__timerproc::bind<&owner::tick>(&o);
    ASSERT_TRUE(gui__timeradd(&o, period, cb));
    run(500);
    EXPECT_EQ(o.fired.size(), 1u) << period;
    gui__timerremove(&o, cb);
  }
}

// A slot at rest (a callback that took one) is passed by on the turns the loop takes for other
// work, busy or not, and runs again when the rest ends, when anything happens, or when its rest is
// ended from outside.
struct rester : tobjectex {
  std::vector<int64_t> fired;
  int64_t rest = 0;
  void tick(tobjectex*) {
    fired.push_back(time__ms64alt());
    gui__timerrest(this, gui__timerproc::bind<&rester::tick>(this), time__ms64cached() + rest);
  }
};

TEST_F(Timers, ARestingSlotWaitsForItsRestsEndOrForSomethingToHappen) {
  const struct {
    const char* what;
    bool busy;
    int32_t endat;     // ms into the rest when something ends it
    int32_t how;       // 0 nothing (the rest runs out), 1 activity, 2 the rest ended from outside
  } cases[] = {{"idle, runs out", false, 0, 0}, {"busy, runs out", true, 0, 0},
               {"busy, activity", true, 12, 1}, {"busy, ended", true, 7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rester o;
    o.rest = 40;
    const gui__timerproc cb = gui__timerproc::bind<&rester::tick>(&o);
    ASSERT_TRUE(gui__timeradd(&o, 1, cb));
    if (c.busy) app__keepbusy();
    advance(50);
    gui__runtimers();
    ASSERT_EQ(o.fired.size(), 1u);
    const int64_t start = o.fired[0];
    // A turn every millisecond: the loop turns for other work.
    for (int32_t ms = 1; ms <= 60 && o.fired.size() < 2; ++ms) {
      advance(1);
      if (c.busy) app__keepbusy();
      if (ms == c.endat && c.how == 1) gui__noteactivity();
      if (ms == c.endat && c.how == 2) gui__timerrest(&o, cb, 0);
      gui__runtimers();
    }
    ASSERT_EQ(o.fired.size(), 2u);
    // Idle, the poll itself comes every 30 ms at most.
    if (c.how == 0) {
      EXPECT_GE(o.fired[1] - start, 40);
      EXPECT_LE(o.fired[1] - start, c.busy ? 40 : 70);
    } else {
      EXPECT_EQ(o.fired[1] - start, c.endat);
    }
    gui__timerremove(&o, cb);
  }
}

// A clock that steps back (ten minutes here) holds no slot back for longer than its own period,
// counted from the first poll after the step (itself at most 50 ms late), and one idle poll
// interval (30 ms) more.
TEST_F(Timers, AClockThatStepsBackHoldsNoSlotLongerThanItsPeriod) {
  owner fast, slow;
  gui__timeradd(&fast, 50, gui__timerproc::bind<&owner::tick>(&fast));
  gui__timeradd(&slow, 1000, gui__timerproc::bind<&owner::tick>(&slow));
  run(200);
  ASSERT_FALSE(fast.fired.empty());
  ASSERT_EQ(slow.fired.size(), 1u);
  fast.fired.clear();
  clockms -= 600000;
  run(150);
  EXPECT_FALSE(fast.fired.empty()) << "the 50 ms slot fires within its period";
  run(1000);
  EXPECT_EQ(slow.fired.size(), 2u) << "the 1 s slot fires within its period";
  gui__timerremove(&fast, gui__timerproc::bind<&owner::tick>(&fast));
  gui__timerremove(&slow, gui__timerproc::bind<&owner::tick>(&slow));
}

TEST_F(Timers, NothingFiresAfterTheHaltOnceNothingIsBusy) {
  owner o;
  gui__timeradd(&o, 50, gui__timerproc::bind<&owner::tick>(&o));
  run(100);
  size_t n = o.fired.size();
  apphalting = true;
  run(300);
  apphalting = false;
  run(300);
  EXPECT_EQ(o.fired.size(), n);
  EXPECT_FALSE(appguirunning);
  gui__timerremove(&o, gui__timerproc::bind<&owner::tick>(&o));
}

// A boost asks for the real-time class; it is remembered and reported, never applied.
TEST_F(Timers, BoostIsReportedButNeverSchedulesInRealTime) {
  gui__boostpriority();
  EXPECT_TRUE(gui__isboosted());
  EXPECT_EQ(win____GetPriorityClass(win____GetCurrentProcess()), 0x100u);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  advance(5001);
  gui__checkpriority();
  advance(5001);
  gui__checkpriority();
  EXPECT_FALSE(gui__isboosted());
  EXPECT_EQ(win____GetPriorityClass(win____GetCurrentProcess()), 0x20u);
}

}  // namespace

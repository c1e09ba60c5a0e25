// The idle wait under the fake clock: how far ahead the GUI's timer table asks the main loop for
// its next turn. A window left alone sleeps until its once-a-second checks; any activity, a timer,
// a repaint request, busy mode, a pending hint or a control's or the background's timed work makes
// the wait short again, and every step still runs when it would have.
#include <functional>
#include <map>

#include "platform/core/testing_user.h"
#include "platform/user32/user32_input.h"
#include "wendgui/guitest.h"
#include "wendgui/app.h"
#include "wendgui/backmanager.h"
#include "wendgui/tickrest.h"

namespace {

std::map<std::string, std::string>& settings() {
  static std::map<std::string, std::string> m;
  return m;
}

int32_t g_keeps = 0;

// A control whose timer has work at a time the test names, noting when it did it.
struct timed : tbasiccontrol {
  int64_t due = INT64_MAX, fired = 0;
  const char* classname() const override { return "timed"; }
  void timer() override {
    const int64_t now = time__ms64cached();
    if (now < due) return;
    fired = now;
    due = INT64_MAX;
  }
  int64_t timerdue(int64_t) override { return due; }
};

// A plain control counting the timer runs it gets.
struct plain : tbasiccontrol {
  int32_t runs = 0;
  const char* classname() const override { return "plain"; }
  void timer() override { ++runs; }
};

// Two seconds of rest take two beats and at most two turns of the priority and cursor checks.
class Idle : public GuiTest {
 public:
  tbasicsystem* sys = nullptr;
  tbasiccontrol* main = nullptr;
  timed* clock = nullptr;
  plain* still = nullptr;
  int32_t wakes = 0;

  void SetUp() override {
    GuiTest::SetUp();
    plat__testresetinput();
    appbusy = false;
    appbusyuntil = 0;
    settings() = {{"round", "0"}, {"32bit", "1"}, {"brightness", "100"}, {"hint", "1"}, {"scalemode", "3"}};
    gui__settingsseam s;
    s.syssetting = [](const std::string& k) {
      auto it = settings().find(k);
      return it == settings().end() ? std::string() : it->second;
    };
    gui__setsettingsseam(s);
    g_keeps = 0;
    gui__placementseam p;
    p.keeponscreen = [](tbasicsystem*) { ++g_keeps; };
    gui__setplacementseam(p);
    sys = obj__make<tbasicsystem>(300, 200);
    sys->setshowstate('n');
    main = new tbasiccontrol();
    main->create(sys);
    main->setwindowkind(1);
    clock = new timed();
    clock->create(main);
    still = new plain();
    still->create(main);
    for (int32_t i = 0; i < 20; ++i) gui__newprobe(main, "p" + std::to_string(i));
    run(8000);  // the start's requests, first frame and busy spell are over
  }
  void TearDown() override {
    obj__freeandnil(sys);
    plat__testresetinput();
    appbusy = false;
    appbusyuntil = 0;
    GuiTest::TearDown();
  }
  int64_t wait() const { return gui__timerturn() - clockms; }
  void run(int64_t ms) { wakes = runidle(ms); }
};

TEST_F(Idle, AWindowLeftAloneWakesOnlyForItsOnceASecondChecks) {
  const int32_t keeps = g_keeps, stillruns = still->runs;
  run(10000);
  // Ten beats for the checks, and a few turns for the 5-second priority and 10-second cursor checks.
  EXPECT_GE(wakes, 10);
  EXPECT_LE(wakes, 14);
  EXPECT_GE(g_keeps - keeps, 9);
  EXPECT_LE(g_keeps - keeps, 11);
  EXPECT_EQ(still->runs, stillruns) << "a timer with nothing timed ran while the window rested";
}

// A control that looks at something every quarter second (a slider following a value kept
// elsewhere) wakes the window four times a second. The once-a-second checks, and a tick that only
// looks for changes on times of its own, run on those wakes when one comes up to a quarter second
// after they are due, instead of waking the window on their own; the looks still come every
// quarter second.
TEST_F(Idle, LooksForChangesShareAQuarterSecondLooksWake) {
  struct quarter : tbasiccontrol {
    int64_t due = INT64_MAX;
    std::vector<int64_t> looks;
    const char* classname() const override { return "quarter"; }
    void timer() override {
      const int64_t now = time__ms64cached();
      if (now < due) return;
      looks.push_back(now);
      due = now + 250;
    }
    int64_t timerdue(int64_t) override { return due; }
  };
  // A tick with a look every 700 ms, which changes nothing.
  struct app : tbasicapp {
    int64_t next = INT64_MAX;
    std::vector<std::pair<int64_t, int64_t>> worked;  // (due, done)
    void tick(tobjectex*) override {
      const int64_t now = time__ms64cached();
      if (now >= next) {
        worked.push_back({next, now});
        next = now + 700;
      }
      gui__tickonlylooked = gui__tickmayride = true;
    }
    int64_t tickdue(int64_t) override { return next; }
  };
  struct kase {
    int64_t behind;     // the looks' phase after the once-a-second checks
    int64_t tickahead;  // the tick's first look ahead of a look (-1: no tick)
  };
  for (const kase& k : {kase{1, -1}, kase{55, -1}, kase{140, -1}, kase{249, -1}, kase{55, 60}, kase{140, 200}}) {
    SCOPED_TRACE(testing::Message() << k.behind << " " << k.tickahead);
    quarter* q = new quarter();
    q->create(main);
    app a;
    run(12000);  // a new control's busy spell is over
    q->due = sys->duesecond + k.behind;
    if (k.tickahead >= 0) {
      a.system = sys;
      a.hooktick();
      a.next = q->due + 250 - k.tickahead;
    }
    const int32_t keeps = g_keeps;
    run(10000);
    // Forty looks, the others' work on their wakes, and a few turns for the priority and cursor
    // checks (one of which may hold a look back by the timer poll's idle pace).
    EXPECT_LE(wakes, 44);
    EXPECT_GE(g_keeps - keeps, 9);
    ASSERT_GE(q->looks.size(), 39u);
    for (size_t i = 1; i < q->looks.size(); ++i) EXPECT_LE(q->looks[i] - q->looks[i - 1], 250 + 50);
    if (k.tickahead >= 0) {
      EXPECT_GE(a.worked.size(), 10u);
      for (const auto& w : a.worked) EXPECT_LE(w.second - w.first, 250);
      a.system = nullptr;
      sys->tickhook = {};
      sys->tickduehook = {};
    }
    obj__freeandnil(q);
  }
}

TEST_F(Idle, ActivityEndsTheRestAtOnceAndTheBeatsComeAsBeforeUntilItIsQuietAgain) {
  run(500);
  EXPECT_GT(wait(), 50) << "the window does not rest";
  // Exposure asks for a full repaint through the window procedure; the loop turns for it.
  const int32_t paints = sys->paints, stillruns = still->runs;
  win____SendMessageA(sys->handle, WM_ERASEBKGND, 0, 0);
  gui__runtimers();
  EXPECT_LE(wait(), 50);
  run(100);
  EXPECT_EQ(sys->paints, paints + 1);
  // Every timer looks again after activity, on the 50 ms beat, for a while.
  run(400);
  EXPECT_GE(wakes, 7);
  EXPECT_GE(still->runs, stillruns + 9);
  EXPECT_LE(wait(), 80);
  run(400);
  run(2000);
  EXPECT_LE(wakes, 4);
}

TEST_F(Idle, TimedWorkKeepsTheWaitShort) {
  struct kase {
    const char* name;
    std::function<void(Idle&)> start, stop;
    int64_t most;  // the longest wait allowed while it runs
  };
  struct owner : tobjectex {
    void fire(tobjectex*) {}
  };
  static owner o;
  const gui__timerproc cb = gui__timerproc::bind<&owner::fire>(&o);
  const std::vector<kase> cases = {
      {"another owner's 20 ms timer", [&](Idle&) { gui__timeradd(&o, 20, cb); },
       [&](Idle&) { gui__timerremove(&o, cb); }, 30},
      {"a control with a timer event on every beat",
       [](Idle& t) { t.still->ontimer = tnotifyevent::bind<&owner::fire>(&o); },
       [](Idle& t) { t.still->ontimer = {}; }, 80},
      {"a hint waiting for the pointer to rest",
       [](Idle& t) {
         t.sys->hinttext = std::string("\x01\0\0\0tip", 7);
         t.sys->hintseconds = 3600;
         t.sys->hintdue = 0;
       },
       [](Idle& t) { t.sys->hintdue = -1; }, 100},
  };
  for (const kase& k : cases) {
    SCOPED_TRACE(k.name);
    run(2000);
    ASSERT_LE(wakes, 4);
    k.start(*this);
    gui__noteactivity();  // what starts them is itself activity
    run(1000);
    run(1000);
    EXPECT_GE(wakes, 1000 / k.most - 1);
    for (int32_t i = 0; i < 10; ++i) {
      EXPECT_LE(wait(), k.most);
      run(std::max<int64_t>(wait(), 1));
    }
    k.stop(*this);
    gui__noteactivity();
    run(1000);
    run(2000);
    EXPECT_LE(wakes, 5);  // two beats, a third where the window ends on one, and the two checks
  }
}

// Busy mode (playing, a fade, a drag) meets timed work within a millisecond without a turn every
// millisecond: after activity every control's timer looks again at once and then on the 50 ms
// beat for a while; between, the window rests until the next timed work, which runs on time.
TEST_F(Idle, BusyModeRunsTimedWorkOnTimeAndRestsBetween) {
  run(2000);
  app__keepbusy();
  int32_t stillruns = still->runs;
  gui__noteactivity();
  gui__runtimers();  // as the loop's turn for the activity does
  run(2);
  EXPECT_GT(still->runs, stillruns) << "no look right after the activity";
  stillruns = still->runs;
  run(598);
  EXPECT_GE(still->runs, stillruns + 10) << "the looks did not come on the 50 ms beat";
  EXPECT_LE(wakes, 60) << "a turn every millisecond";
  for (int64_t ahead : {1, 7, 33, 250, 1301}) {
    SCOPED_TRACE(ahead);
    run(700);
    ASSERT_TRUE(app__isbusy());
    const int64_t at = clockms + ahead;
    clock->due = at;
    clock->fired = 0;
    gui__noteactivity();  // the control named its time on some activity
    gui__runtimers();
    run(ahead + 50);
    EXPECT_GE(clock->fired, at);
    EXPECT_LE(clock->fired, at + 1);
    app__keepbusy();
  }
  run(700);
  stillruns = still->runs;
  run(1000);
  EXPECT_LE(wakes, 6) << "a busy window with nothing due still turned";
  EXPECT_EQ(still->runs, stillruns);
  appbusy = false;
  appbusyuntil = 0;
}

TEST_F(Idle, AControlsTimedWorkAndABackgroundStepRunOnTime) {
  // The control's timer runs at the time it named, not sooner and without waiting for the next
  // once-a-second beat.
  for (int64_t ahead : {1200, 1450, 1700}) {
    run(1000);
    const int64_t at = clockms + ahead;
    clock->due = at;
    clock->fired = 0;
    gui__noteactivity();  // the control named its time on some activity
    run(ahead + 500);
    EXPECT_GE(clock->fired, at);
    EXPECT_LE(clock->fired, at + 30);
  }
  // A background that animates names its next step.
  tbackgroundmanager* bg = sys->backgroundmanager;
  ASSERT_NE(bg, nullptr);
  run(2000);
  const int64_t stepat = clockms + 1300;
  bg->resting_ = false;
  bg->nextstep = stepat;
  gui__noteactivity();
  run(1250);
  EXPECT_EQ(bg->nextstep, stepat);
  run(80);
  EXPECT_NE(bg->nextstep, stepat) << "the background's step was slept through";
}

// The application's tick wakes the window for the work it names; without a time it runs on every
// beat as before.
TEST_F(Idle, TheTickNamesItsOwnWork) {
  struct app : tbasicapp {
    int64_t next = INT64_MAX;
    std::vector<int64_t> worked;
    void tick(tobjectex*) override {
      const int64_t now = time__ms64cached();
      if (now < next) return;
      worked.push_back(now);
      next += 2500;
    }
    int64_t tickdue(int64_t) override { return next; }
  };
  app a;
  a.system = sys;
  a.hooktick();
  a.next = clockms + 2500;
  const int64_t first = a.next;
  gui__noteactivity();
  run(10200);
  ASSERT_EQ(a.worked.size(), 4u);
  for (size_t i = 0; i < a.worked.size(); ++i) {
    EXPECT_GE(a.worked[i], first + 2500 * (int64_t)i);
    EXPECT_LE(a.worked[i], first + 2500 * (int64_t)i + 30);
  }
  // Without a due time the tick is every beat's work.
  sys->tickduehook = {};
  run(1000);
  EXPECT_GE(wakes, 12);
  EXPECT_LE(wait(), 80);
  a.system = nullptr;
  sys->tickhook = {};
}

// A repaint the tick asks (the level columns' frames while playing) is painted in the same turn,
// right after the beat, and the beat then rests until the next work: one turn a frame, not a second
// one a millisecond later to find the repaint.
TEST_F(Idle, ARepaintTheTickAsksIsPaintedInTheBeatsOwnTurn) {
  struct app : tbasicapp {
    int64_t next = INT64_MAX;
    tbasiccontrol* column = nullptr;
    int32_t frames = 0;
    void tick(tobjectex*) override {
      const int64_t now = time__ms64cached();
      if (now < next) return;
      next = now + 33;
      app__keepbusy();
      column->repaint();
      ++frames;
      gui__tickonlylooked = true;  // a new frame is no news for the other controls
    }
    int64_t tickdue(int64_t) override { return next; }
  };
  app a;
  a.system = sys;
  a.column = main;
  a.hooktick();
  a.next = clockms + 33;
  app__keepbusy();
  gui__noteactivity();
  run(1000);  // the activity's looks are over
  const int32_t paints = sys->paints, frames = a.frames;
  run(1000);
  const int32_t made = a.frames - frames;
  EXPECT_GE(made, 29);
  EXPECT_EQ(sys->paints - paints, made) << "a frame asked was not painted, or painted twice";
  EXPECT_LE(wakes, made + 4) << "a frame took more than one turn";
  a.system = nullptr;
  sys->tickhook = {};
  sys->tickduehook = {};
  appbusy = false;
  appbusyuntil = 0;
}

// The pointer speed after a rest counts the first move over one quarter second, as the samples the
// rest skipped would have seen the pointer still, not over the whole rest.
TEST_F(Idle, PointerSpeedAfterARestIsTakenOverAQuarterSecond) {
  tpoint p;
  gui__trackpointer(nullptr, "m", p);  // the pointer as last seen is where it rests
  run(5000);
  ASSERT_EQ(sys->speedx, 0);
  tpoint c;
  sys->pointerclient(c);
  plat__testsetpointer(960 + 100, 540);
  const LPARAM at = (LPARAM)(((uint32_t)(c.y & 0xFFFF) << 16) | (uint32_t)((c.x + 100) & 0xFFFF));
  win____SendMessageA(sys->handle, WM_MOUSEMOVE, 0, at);
  gui__runtimers();  // the turn that took the message
  run(60);
  // 100 pixels in 250 ms is 400 per second, a quarter of which enters the average.
  EXPECT_GE(sys->speedx, 75);
  EXPECT_LE(sys->speedx, 100);
}

}  // namespace


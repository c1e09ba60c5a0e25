// Pacing of the main loop on the real clock (loose bounds): idle and busy turn rates, the busy
// window after the last request, the pump's time budget under a flood, and the pacer itself.
// Runs alone: turn rates on the real clock mean nothing on a machine busy with other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendshell/wendshell.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"
#include "wendwin2/wendwin2.h"

namespace {

using clk = std::chrono::steady_clock;
double msince(clk::time_point t0) { return std::chrono::duration<double, std::milli>(clk::now() - t0).count(); }

std::function<void()> onturn;  // called from the player's per-turn hook while running
std::function<void()> oncreate;

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    app__testreset();
    plat__testsetexepath(tw__testdir("pacing") + "/tunewick.exe");
    plat__testmsgboxsink([](const plat__msgbox&) { return IDOK; });
    static char a0[] = "tunewick";
    static char* argv[] = {a0};
    plat__setargs(1, argv);
    app__hooktable t;
    t.infoapp = [](const std::string& key, std::string& v) { v = (key == "ver" || key == "date" || key == "name") ? "x" : ""; };
    t.hooktimer = [] {
      if (app__isrunning() && !app__isstarting() && onturn) onturn();
    };
    t.hookcreate = [] {
      if (oncreate) oncreate();
    };
    static int sys = 0;
    t.guimainsystem = [] { return static_cast<void*>(&sys); };
    t.writefile = [](const std::string&, const std::string&) { return true; };
    app__sethooks(t);
  }
  void TearDown() override {
    onturn = nullptr;
    oncreate = nullptr;
    plat__testmsgboxsink({});
    plat__testsetexepath("");
    app__sethooks(app__hooktable{});
    app__testreset();
  }
};

std::vector<double> gaps(const std::vector<double>& stamps) {
  std::vector<double> g;
  for (size_t i = 1; i < stamps.size(); i++) g.push_back(stamps[i] - stamps[i - 1]);
  return g;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// An idle loop turns when housekeeping's work is due, not on a fixed pace: a hook that names its
// next due time 40 ms ahead gets a turn about every 40 ms, and the pacer's periodic timer is off.
TEST_F(Pacing, IdleTurnsComeWhenWorkIsDue) {
  std::vector<double> stamps;
  bool timerran = false;
  clk::time_point t0 = clk::now();
  bool first = true;
  onturn = [&] {
    if (first) {  // start-up takes its own while on a slow machine: count from the first turn
      first = false;
      t0 = clk::now();
    }
    stamps.push_back(msince(t0));
    if (stamps.size() > 5 && apppacer && apppacer->timer) timerran = true;
    app__turnby(time__ms64() + 40);
    if (msince(t0) > 1500) app__setquit();
  };
  app__boot(true, false, true);
  ASSERT_GT(stamps.size(), 10u);
  const std::vector<double> g = gaps(stamps);
  EXPECT_NEAR(median(g), 40.0, 8.0);
  // A loop that still turned on the 15 ms tick would make about 100 turns here.
  EXPECT_GT(stamps.size(), 20u);
  EXPECT_LT(stamps.size(), 45u);
  EXPECT_FALSE(timerran) << "the pacer's timer ticks while the loop is idle";
}

// A turn's work reads the clock as the turn's wait left it: a clock read once before the wait
// would hold every time the turn's work compares by as long as the wait lasted (40 ms here).
TEST_F(Pacing, ATurnsWorkReadsTheClockItsWaitEndedOn) {
  std::vector<int64_t> lag;
  bool first = true;
  onturn = [&] {
    if (first) {
      first = false;
    } else {
      const int64_t cached = time__ms64cached();
      lag.push_back(time__ms64() - cached);
    }
    app__turnby(time__ms64() + 40);
    if (lag.size() >= 20) app__setquit();
  };
  app__boot(true, false, true);
  ASSERT_GE(lag.size(), 20u);
  std::sort(lag.begin(), lag.end());
  EXPECT_LE(lag[lag.size() / 2], 1) << "median lag of the turn's clock in milliseconds";
  EXPECT_LT(lag[lag.size() * 3 / 4], 20);
}

// With nothing due for a while, a message posted from another thread still gets its turn at once.
LRESULT CALLBACK stampproc(HWND w, UINT m, WPARAM wp, LPARAM lp);
std::vector<double> lags;
clk::time_point posted;
LRESULT CALLBACK stampproc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 7) {
    lags.push_back(msince(posted));
    return 0;
  }
  return win____DefWindowProcA(w, m, wp, lp);
}

// A small window of a class of its own whose messages `proc` handles.
HWND smallwindow(WNDPROC proc, const char* classname) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = classname;
  win____RegisterClassA(&wc);
  return win____CreateWindowExA(0, classname, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Pacing, APostEndsAnIdleWaitAtOnce) {
  lags.clear();
  static HWND w = nullptr;
  oncreate = [] {
    w = smallwindow(&stampproc, "pacingstamp");
  };
  int turns = 0;
  std::thread poster;
  onturn = [&] {
    if (++turns == 1) {
      poster = std::thread([] {
        for (int i = 0; i < 8; i++) {
          std::this_thread::sleep_for(std::chrono::milliseconds(130));
          posted = clk::now();
          win____PostMessageA(w, WM_USER + 7, 0, 0);
        }
      });
    }
    if (lags.size() >= 8) app__setquit();
  };
  app__boot(true, false, true);
  poster.join();
  win____DestroyWindow(w);
  ASSERT_EQ(lags.size(), 8u);
  // Waiting out the 500 ms housekeeping period instead would make the typical lag about 250 ms.
  EXPECT_LT(median(lags), 40.0);
  EXPECT_LT(turns, 40) << "the loop turned without cause";
}

// Busy mode is no fixed 1 ms pace but due times met within a millisecond: work that names its
// next time 3 ms ahead gets a turn about every 3 ms (not every millisecond, not 15 ms late), each
// turn at most about a millisecond after its time; the 1 ms timer period and the real-time class
// hold while busy, and busy mode ends 5 s after the last request.
TEST_F(Pacing, BusyModeMeetsDueTimesWithinAMillisecondAndEndsAfterFiveSeconds) {
  std::vector<double> stamps, late;
  clk::time_point t0 = clk::now();
  double lastrequest = -1, busyend = -1;
  int64_t dueat = -1;  // on the millisecond clock
  int32_t periodwhilebusy = -1;
  bool realtimewhilebusy = false;
  int requests = 0;
  bool first = true;
  onturn = [&] {
    if (first) {  // an idle loop's first turn comes when housekeeping is due: count from there
      first = false;
      t0 = clk::now();
    }
    const double now = msince(t0);
    stamps.push_back(now);
    if (dueat >= 0 && now >= 400 && now < 1400) late.push_back((double)(time__ms64() - dueat));
    // Requests for the first 300 ms, then watch busy mode run out.
    if (now < 300) {
      app__keepbusy();
      lastrequest = now;
      requests++;
    } else if (now > 1000 && now < 1100) {
      periodwhilebusy = win__timerperiodms();
      realtimewhilebusy = win__isrealtime();
    }
    if (app__isbusy()) {
      dueat = time__ms64() + 3;
      app__turnby(dueat);
    } else {
      dueat = -1;
    }
    if (busyend < 0 && lastrequest >= 0 && !app__isbusy() && !appbusy) busyend = now;
    if (busyend >= 0 && now > busyend + 200) app__setquit();
    if (now > 9000) app__setquit();
  };
  app__boot(true, false, true);
  ASSERT_GT(requests, 0);
  // Busy turns between 400 and 1400 ms: one per named time.
  std::vector<double> busy;
  for (double s : stamps)
    if (s > 400 && s < 1400) busy.push_back(s);
  const double gap = median(gaps(busy));
  EXPECT_GE(gap, 2.5) << busy.size() << " busy turns in one second";
  EXPECT_LE(gap, 4.2) << busy.size() << " busy turns in one second";
  EXPECT_LE(busy.size(), 400u);
  ASSERT_FALSE(late.empty());
  std::sort(late.begin(), late.end());
  EXPECT_GE(late[late.size() / 20], 0.0) << "turns came before their time";  // (housekeeping has its own)
  EXPECT_LE(late[late.size() / 2], 1.0) << "median lateness in milliseconds";
  EXPECT_EQ(periodwhilebusy, 1);
  EXPECT_TRUE(realtimewhilebusy);
  ASSERT_GE(busyend, 0) << "busy mode never ended";
  const double after = busyend - lastrequest;
  EXPECT_GE(after, 5000.0);
  EXPECT_LE(after, 5700.0);
  EXPECT_FALSE(win__isrealtime());
  EXPECT_EQ(win__timerperiodms(), 0);
}

// A window whose handler takes a millisecond per message, flooded from the start.
std::vector<int> arrived;
LRESULT CALLBACK slowproc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 100) {
    arrived.push_back(static_cast<int>(wp));
    const clk::time_point t0 = clk::now();
    while (msince(t0) < 1.0) {
    }
    return 0;
  }
  return win____DefWindowProcA(w, m, wp, lp);
}

TEST_F(Pacing, PumpBudgetHoldsUnderAFloodInOrder) {
  constexpr int flood = 1500;
  arrived.clear();
  static HWND w = nullptr;
  oncreate = [] {
    w = smallwindow(&slowproc, "pacingflood");
    for (int i = 0; i < flood; i++) win____PostMessageA(w, WM_USER + 100, static_cast<WPARAM>(i), 0);
  };
  std::vector<size_t> handled;  // messages handled by the start of each turn
  const clk::time_point t0 = clk::now();
  onturn = [&] {
    handled.push_back(arrived.size());
    if (static_cast<int>(arrived.size()) == flood || msince(t0) > 20000) app__setquit();
  };
  app__boot(true, false, true);
  win____DestroyWindow(w);
  ASSERT_EQ(static_cast<int>(arrived.size()), flood);
  for (int i = 0; i < flood; i++) ASSERT_EQ(arrived[i], i) << "messages out of order";
  ASSERT_GT(handled.size(), 50u);
  // Each message takes at least 1 ms, so the 5 ms budget ends a pump after at most six of them
  // (the one that crosses the line included); a pump without the budget would take the whole flood
  // in one turn. Counted rather than timed: a loaded machine that stretches every message still
  // cannot put more of them into one pump.
  size_t most = 0;
  for (size_t i = 1; i < handled.size(); ++i) most = std::max(most, handled[i] - handled[i - 1]);
  EXPECT_GE(most, 4u);
  EXPECT_LE(most, 6u);
}

TEST(Pacer, ArmsOnceKeepsThenRearmsAndCloses) {
  tstophere* p = obj__make<tstophere>();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->event, nullptr);
  p->wait(15);
  const UINT first = p->timer;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(p->lastwaitkind, 0);
  p->wait(15);
  EXPECT_EQ(p->timer, first);  // same period: the timer stays
  p->wait(1);
  EXPECT_NE(p->timer, first);
  EXPECT_EQ(p->interval, 1);
  p->close();
  EXPECT_EQ(p->timer, 0u);
  const clk::time_point t0 = clk::now();
  for (int i = 0; i < 100; i++) p->wait(15);
  EXPECT_LT(msince(t0), 500.0);  // every wait after close returns at once: sleeping would take 1.5 s
  obj__freeandnil(p);
}

TEST(Pacer, CountsUnderOtherAndRepairsAfterTenMinutes) {
  const int32_t before = track__count(129);
  tstophere* p = obj__make<tstophere>();
  EXPECT_EQ(track__count(129), before + 1);
  const int32_t corrections = track__count(21);
  p->wait(2);
  EXPECT_EQ(track__count(21), corrections);  // the first wait never repairs
  p->repairdeadline = 1;                     // long past
  HANDLE old = p->event;
  p->wait(2);
  EXPECT_EQ(track__count(21), corrections + 1);
  EXPECT_NE(p->event, old);
  obj__freeandnil(p);
  EXPECT_EQ(track__count(129), before);
}

TEST(Pacer, ATimerThatStopsSignallingCannotHangTheLoop) {
  tstophere* p = obj__make<tstophere>();
  p->wait(15);
  ASSERT_NE(p->timer, 0u);
  win____timeKillEvent(p->timer);  // the timer dies behind the pacer's back
  const int32_t corrections = track__count(21);
  clk::time_point t0 = clk::now();
  p->wait(15);
  const double stalled = msince(t0);
  EXPECT_GE(stalled, 900.0);
  EXPECT_LT(stalled, 2000.0);
  EXPECT_EQ(track__count(21), corrections + 1);
  // The next wait arms a new timer and paces normally again.
  t0 = clk::now();
  for (int i = 0; i < 5; i++) p->wait(15);
  EXPECT_LT(msince(t0), 600.0);  // well under one more stall of 900 ms, with room for a loaded machine
  EXPECT_NE(p->timer, 0u);
  obj__freeandnil(p);
}

TEST(Pacer, WithoutTheTimerFunctionEachWaitSleeps) {
  plat__testhideexport("winmm", "timeSetEvent", true);
  win__testreset();
  win__apistart();
  tstophere* p = obj__make<tstophere>();
  const clk::time_point t0 = clk::now();
  for (int i = 0; i < 5; i++) p->wait(15);
  const double took = msince(t0);
  EXPECT_EQ(p->timer, 0u);
  EXPECT_EQ(p->lastwaitkind, 1);
  EXPECT_GE(took, 70.0);
  EXPECT_LT(took, 600.0);  // five sleeps of 15 ms, not the stall guard's 900 ms even once
  obj__freeandnil(p);
  plat__testhideexport("winmm", "timeSetEvent", false);
  win__testreset();
  win__apistart();
}

TEST(FlagWait, ReturnsOnceAnotherThreadSetsTheFlag) {
  std::atomic<uint8_t> a{0}, b{0};
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    b = 1;
  });
  const clk::time_point t0 = clk::now();
  thread__waitflags(a, b, true);
  EXPECT_GE(msince(t0), 20.0);
  t.join();
  std::thread t2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    a = 1;
  });
  thread__waitflag(a, false);
  t2.join();
  EXPECT_EQ(a.load(), 1);
}

}  // namespace

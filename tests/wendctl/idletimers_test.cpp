// The controls' timed work while their window rests: the main window's own controls (scroll area,
// header bar, help line) have none once they have looked, and a flashing button, a timed button, a
// kinetic scroll, a marked menu row or a ticker on screen name the time of their next step, so an
// idle window wakes for exactly those and their steps keep their pace.
#include "ctltest.h"

namespace {

class IdleTimers : public CtlTest {
 protected:
  tbasictoolbar* bar = nullptr;
  int32_t wakes = 0;
  void SetUp() override {
    CtlTest::SetUp();
    appbusy = false;
    appbusyuntil = 0;
    bar = new tbasictoolbar();
    bar->create(main);
    bar->setbounds(tarea{20, 20, 619, 59});
    run(8000);  // start-up requests, first frame and busy spell over
  }
  void TearDown() override {
    appbusy = false;
    appbusyuntil = 0;
    CtlTest::TearDown();
  }
  void run(int64_t ms) { wakes = runidle(ms); }
};

TEST_F(IdleTimers, TheMainWindowsControlsRest) {
  run(10000);
  EXPECT_LE(wakes, 14) << "about one wake a second and the priority and cursor checks";
  for (int32_t i = 0; i < sys->controlcount; ++i)
    if (tbasiccontrol* c = sys->controls[i]) {
      SCOPED_TRACE(c->classname());
      EXPECT_EQ(c->timerdue(clockms), INT64_MAX);
    }
}

TEST_F(IdleTimers, AFlashingButtonWakesTheWindowForEachBlink) {
  const int32_t f = bar->addbutton("", 18, 0, "f", "");
  bar->setflashat(f, true);
  bar->wantedheight(bar->width());  // lays the items out
  ASSERT_EQ(bar->flashcount(), 1);
  gui__noteactivity();
  run(1000);
  // Each turn of the blink phase shows: the bar's phase follows it within a beat (80 ms).
  int32_t flips = 0;
  bool phase = bar->blinkphase;
  for (int32_t i = 0; i < 70; ++i) {
    run(100);
    if (bar->blinkphase != phase) ++flips;
    phase = bar->blinkphase;
    if (clockms % 700 >= 80) {
      EXPECT_EQ(bar->blinkphase, ctl__blinkphase()) << "at " << clockms % 700 << " ms into the phase";
    }
  }
  EXPECT_GE(flips, 9);
  bar->setflashat(f, false);
  gui__noteactivity();
  run(2000);
  run(3000);
  EXPECT_LE(wakes, 6);
}

TEST_F(IdleTimers, TimedWorkNamesItsNextStep) {
  const int64_t now = clockms;
  // A timed button counts down once a second.
  const int32_t t = bar->addtimedbutton("Cancel", 0, 0, "cancel", "", 30);
  bar->runtimer();
  EXPECT_EQ(bar->timerdue(now), std::max(bar->nextcount, bar->nextcheck));
  bar->setenabledat(t, false);
  EXPECT_EQ(bar->timerdue(now), INT64_MAX);
  // A kinetic scroll steps every 30 ms while its momentum lasts.
  main->momentum = 400;
  main->nextmomentumstep = now + 30;
  EXPECT_EQ(main->timerdue(now), now + 30);
  main->momentum = 0;
  EXPECT_EQ(main->timerdue(now), INT64_MAX);
  // The hover-help line's ticker steps only while it is on screen.
  tbasichelp* h = main->hoverhelp();
  ASSERT_NE(h, nullptr);
  h->settext("a long help text|that scrolls");
  h->setvisible(false);
  EXPECT_EQ(h->timerdue(now), INT64_MAX);
  h->setvisible(true);
  if (h->isshown()) {
    EXPECT_EQ(h->timerdue(now), h->nextscroll);
  }
}

TEST_F(IdleTimers, ACountdownKeepsItsPaceInAnIdleWindow) {
  const int32_t t = bar->addtimedbutton("Cancel", 0, 0, "cancel", "", 5);
  gui__noteactivity();
  run(1100);
  const std::string first = bar->captiontext(t);
  run(2000);
  EXPECT_NE(bar->captiontext(t), first);
  run(4000);
  EXPECT_EQ(bar->captiontext(t), "Cancel");
}

}  // namespace


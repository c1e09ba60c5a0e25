// The scroll bar: range rules and change events, thumb geometry and relative dragging, the
// hold-still auto-repeat curve, wheel and keys, and kinetic scrolling after a flick; ranges as wide
// as 32 bits allow, and the bar's thickness in touch mode.
#include <climits>

#include "ctltest.h"

namespace {

class Scrollbar : public CtlTest {
 protected:
  tbasicscrollbar* bar = nullptr;
  std::vector<int64_t> changes;  // clock time of each change event
  void SetUp() override {
    CtlTest::SetUp();
    bar = new tbasicscrollbar();
    bar->create(main);
    bar->setbounds(tarea{100, 50, 115, 250});  // 201 high: a track of 200
    bar->onchange = tnotifyevent::bindfn<&Scrollbar::onchangefn>(this);
  }
  static void onchangefn(void* d, tobjectex*) { static_cast<Scrollbar*>(d)->changes.push_back(time__ms64cached()); }
  void TearDown() override {
    ctl__setspeedproc(nullptr);
    CtlTest::TearDown();
  }
};

TEST_F(Scrollbar, RangeIsRepairedAndOnlyChangesFire) {
  bar->setrange(5, 0, -3);  // from the default 0, 0, 0: nothing changes
  EXPECT_TRUE(changes.empty());
  bar->setrange(3, 0, 10);
  ASSERT_EQ(changes.size(), 1u);
  bar->setrange(5, 0, -3);
  EXPECT_EQ(bar->minimum, 0);
  EXPECT_EQ(bar->maximum, 0);
  EXPECT_EQ(bar->position, 0);
  EXPECT_EQ(changes.size(), 2u);
  bar->setrange(5, 0, -3);
  EXPECT_EQ(changes.size(), 2u);
  bar->setrangeex(20, 0, 10, false);
  EXPECT_EQ(bar->position, 10);
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(Scrollbar, ThumbLengthAndRelativeDrag) {
  bar->setrange(0, 0, 9);
  bar->measure();
  EXPECT_EQ(bar->thumb.bottom - bar->thumb.top + 1, 190);
  EXPECT_DOUBLE_EQ(bar->unitsperpixel, 1.0);
  // A press low in the track, away from the thumb: no jump, and the travel moves the position.
  press(bar, 108, 240);
  EXPECT_EQ(bar->dragpart, 2);
  EXPECT_EQ(bar->position, 0);
  move(bar, 108, 245);
  EXPECT_EQ(bar->position, 5);
  release(bar, 108, 245);
  bar->setrange(0, 0, 9999);
  bar->measure();
  EXPECT_EQ(bar->thumb.bottom - bar->thumb.top + 1, 24);
  EXPECT_DOUBLE_EQ(bar->unitsperpixel, 10000.0 / 176);
  bar->setposition(9999);
  bar->measure();
  EXPECT_LE(bar->thumb.bottom, bar->track.bottom);
}

TEST_F(Scrollbar, HoldingStillRepeatsFasterOverTwentySeconds) {
  bar->setrange(5000, 0, 100000);
  sys->setfocus(bar);
  changes.clear();
  press(bar, 108, 240);  // lower half: forward
  run({bar}, 21000, 1);
  ASSERT_GT(changes.size(), 100u);
  EXPECT_GT(bar->position, 5000);
  EXPECT_EQ(changes.front() - (clockms - 21000), 500);
  EXPECT_EQ(changes[1] - changes[0], 170);
  size_t n = changes.size();
  EXPECT_EQ(changes[n - 1] - changes[n - 2], 10);
  release(bar, 108, 240);
  int32_t p = bar->position;
  changes.clear();
  press(bar, 108, 60);  // upper half: backward
  run({bar}, 1000, 1);
  release(bar, 108, 60);
  EXPECT_LT(bar->position, p);
  // Holding after a move does not repeat.
  changes.clear();
  press(bar, 108, 60);
  move(bar, 108, 58);
  size_t before = changes.size();
  run({bar}, 1000, 1);
  EXPECT_EQ(changes.size(), before);
  release(bar, 108, 58);
}

TEST_F(Scrollbar, WheelAndKeysOnlyWhenHandled) {
  bar->setrange(50, 0, 100);
  EXPECT_TRUE(wheel(bar, 2));
  EXPECT_EQ(bar->position, 48);
  struct row {
    int32_t key, want;
  } rows[] = {{100023, 49}, {100022, 48}, {100033, 58}, {100032, 48}, {100031, 100}, {100030, 0}};
  for (auto& r : rows) {
    EXPECT_TRUE(key(bar, r.key));
    EXPECT_EQ(bar->position, r.want) << r.key;
  }
  bar->setenabled(false);
  EXPECT_TRUE(key(bar, 100031));  // handled, not acted on
  EXPECT_EQ(bar->position, 0);
  bar->setenabled(true);
  bar->handleskeys = false;
  EXPECT_FALSE(key(bar, 100031));
  EXPECT_FALSE(wheel(bar, -3));
  EXPECT_EQ(bar->position, 0);
}

TEST_F(Scrollbar, FlickKeepsMovingAfterRelease) {
  ctl__setspeedproc([](tbasicsystem*, bool) { return 1000; });
  bar->setrange(0, 0, 150);
  press(bar, 108, 100);
  move(bar, 108, 130);
  release(bar, 108, 130);
  int32_t atrelease = bar->position;
  EXPECT_NE(bar->momentum, 0);
  run({bar}, 3000);
  EXPECT_GT(bar->position, atrelease);  // on in the flick's direction
  EXPECT_EQ(bar->momentum, 0);  // died out or stopped at a limit
}

// Ranges reaching the ends of 32 bits, and one wider than INT_MAX: the thumb stays in the track of
// 1..200 (a free length of 176 for a thumb of 24) where its position puts it.
TEST_F(Scrollbar, ThumbStaysInTheTrackOnTheWidestRanges) {
  struct row {
    int32_t min, max, pos, top;
  } rows[] = {
      {INT_MIN, INT_MAX, INT_MIN, 1},  {INT_MIN, INT_MAX, 0, 89},     {INT_MIN, INT_MAX, INT_MAX, 177},
      {-1, INT_MAX, INT_MAX, 177},     {-1, INT_MAX, -1, 1},          {INT_MIN, 1, 1, 177},
      {0, INT_MAX, INT_MAX, 177},      {0, INT_MAX, INT_MAX / 2, 89}, {INT_MIN, -1, -1, 177},
  };
  for (const row& r : rows) {
    bar->setrange(r.pos, r.min, r.max);
    bar->measure();
    EXPECT_EQ(bar->thumb.top, r.top) << r.min << ".." << r.max << " at " << r.pos;
    EXPECT_EQ(bar->thumb.bottom, r.top + 23) << r.min << ".." << r.max << " at " << r.pos;
  }
}

// A step handler that answers the step it points at, whatever the default.
void fixedstep(void* d, tobjectex*, int32_t& s) { s = *static_cast<int32_t*>(d); }

// Every way of moving the bar stops at the end it moves towards, however close to the ends of 32
// bits the range lies and however large the step: nothing wraps round to the opposite end. The
// timer runs after each move, so the kinetic steps a wheel starts are taken too.
TEST_F(Scrollbar, MovesStopAtTheEndsOfThirtyTwoBitRanges) {
  enum kind { keyed, wheeled, dragged, stepped };
  struct row {
    int32_t min, max, from;
    kind how;
    int32_t arg;  // the key, the wheel's notches, the drag's travel in pixels, or the step's sign
    int32_t wheelstep, onstep;  // onstep 0: no step handler
    int32_t want;
  } rows[] = {
      {0, INT_MAX, INT_MAX, keyed, 100023, 1, 0, INT_MAX},            // down arrow
      {0, INT_MAX, INT_MAX, keyed, 100021, 1, 0, INT_MAX},            // right arrow
      {0, INT_MAX, INT_MAX - 4, keyed, 100033, 1, 0, INT_MAX},        // page down
      {INT_MIN, 0, INT_MIN, keyed, 100022, 1, 0, INT_MIN},            // up arrow
      {INT_MIN, 0, INT_MIN + 4, keyed, 100032, 1, 0, INT_MIN},        // page up
      {0, INT_MAX, 10, keyed, 100033, 1, INT_MAX, INT_MAX},           // a step handler's huge page
      {INT_MIN, INT_MAX, -10, keyed, 100033, 1, INT_MIN, INT_MIN},    // ... and its huge negative one
      {0, INT_MAX, INT_MAX, wheeled, -1, 1, 0, INT_MAX},              // wheel down
      {INT_MIN, 0, INT_MIN, wheeled, 3, 1, 0, INT_MIN},               // wheel up
      {0, INT_MAX, 100, wheeled, -2, INT_MAX, 0, INT_MAX},            // notches times a huge step
      {INT_MIN, INT_MAX, 0, wheeled, 2, INT_MAX, 0, INT_MIN},
      {0, INT_MAX, 0, dragged, 190, 1, 0, INT_MAX},                   // dragged past the end
      {0, INT_MAX, INT_MAX, dragged, -190, 1, 0, 0},
      {INT_MIN, INT_MAX, 0, dragged, 120, 1, 0, INT_MAX},
      {INT_MIN, INT_MAX, 0, dragged, -120, 1, 0, INT_MIN},
      {0, INT_MAX, INT_MAX, stepped, 1, 1, 0, INT_MAX},               // a held button's repeat step
      {INT_MIN, 0, INT_MIN, stepped, -1, 1, 0, INT_MIN},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.min << ".." << r.max << " from " << r.from << ", kind " << r.how
                                      << " " << r.arg);
    bar->setrange(r.from, r.min, r.max);
    bar->wheelstep = r.wheelstep;
    int32_t handlerstep = r.onstep;
    bar->onstep = r.onstep != 0 ? tstepevent::bindfn<&fixedstep>(&handlerstep) : tstepevent{};
    switch (r.how) {
      case keyed: key(bar, r.arg); break;
      case wheeled: wheel(bar, r.arg); break;
      case dragged: {
        const int32_t y = r.arg > 0 ? 55 : 245;
        press(bar, 108, y);
        move(bar, 108, y + r.arg);
        EXPECT_EQ(bar->position, r.want) << "while dragging";
        release(bar, 108, y + r.arg);
        break;
      }
      case stepped: bar->step(r.arg > 0); break;
    }
    EXPECT_EQ(bar->position, r.want);
    run({bar}, 300);
    EXPECT_EQ(bar->position, r.want) << "after the timer";
    ctl__stopmomentum(bar);
  }
}

// The bar's thickness is the GUI's scroll-bar size, raised to 20 in touch mode; the thumb's least
// length is raised to the GUI's touch minimum (30 at scale 1).
TEST_F(Scrollbar, TouchModeRaisesTheBarToTwentyAndTheThumbToTheTouchMinimum) {
  struct row {
    bool touch;
    int32_t scrollsize, bar, thumb;
  } rows[] = {{false, 12, 12, 24}, {true, 12, 20, 30}, {false, 20, 20, 24}, {true, 20, 20, 30}, {true, 26, 26, 30}};
  const std::string scrollsize = gui__sysstore()->gettext("scrollsize");
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "touch " << r.touch << ", scroll size " << r.scrollsize);
    gui__sysstore()->setbool("touch", r.touch);
    gui__sysstore()->setint("scrollsize", r.scrollsize);
    gui__applysettings();
    ASSERT_EQ(gui__scrollbarsize(), r.scrollsize);
    const int32_t b = bar->borderwidth();
    EXPECT_EQ(bar->wantedwidth(), 2 * b + r.bar);
    bar->vertical = false;
    EXPECT_EQ(bar->wantedheight(500), 2 * b + r.bar);
    bar->vertical = true;
    bar->setrange(0, 0, 9999);
    bar->measure();
    EXPECT_EQ(bar->thumb.bottom - bar->thumb.top + 1, r.thumb);
  }
  gui__sysstore()->setbool("touch", false);
  gui__sysstore()->settext("scrollsize", scrollsize);
  gui__applysettings();
}

}  // namespace

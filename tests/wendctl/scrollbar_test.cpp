// The scroll bar: range rules and change events, thumb geometry and relative dragging, the
// hold-still auto-repeat curve, wheel and keys, and kinetic scrolling after a flick.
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

}  // namespace

// Kinetic scrolling: the step's offset and decay, the 30 ms spacing, a held button spending the
// momentum without moving, a turn of direction starting afresh, and the flick threshold in percent
// of the speed ceiling.
#include "ctltest.h"
#include "wendctl/momentum.h"

namespace {

int32_t g_speed = 0;
int32_t fixedspeed(tbasicsystem*, bool) { return g_speed; }

class Momentum : public CtlTest {
 protected:
  tbasiccontrol* c = nullptr;
  void SetUp() override {
    CtlTest::SetUp();
    c = new tbasiccontrol();
    c->create(main);
    ctl__setspeedproc(&fixedspeed);
  }
  void TearDown() override {
    ctl__setspeedproc(nullptr);
    sys->buttondown = false;
    CtlTest::TearDown();
  }
  // One step at position 1000 of a page of 100: the offset it moved by (0 when it did not move).
  int32_t step() {
    int32_t to = 0, dir = 0;
    return ctl__momentumstep(c, 1000, 100, to, dir) ? to - 1000 : 0;
  }
};

TEST_F(Momentum, StepsMoveAgainstTheMomentumAndSpendThirtyEach) {
  c->momentum = 20;
  EXPECT_EQ(step(), -4);  // round(-20 x 0.002 x 100)
  EXPECT_EQ(c->momentum, 0);
  advance(30);
  EXPECT_EQ(step(), 0);

  c->momentum = -900;  // the offset is capped at 500's
  advance(30);
  EXPECT_EQ(step(), 100);
  EXPECT_EQ(c->momentum, -870);
  EXPECT_EQ(step(), 0);  // a second step within 30 ms does nothing
  EXPECT_EQ(c->momentum, -870);
  advance(29);
  EXPECT_EQ(step(), 0);
  advance(1);
  EXPECT_EQ(step(), 100);
  EXPECT_EQ(c->momentum, -840);

  // A held button spends the momentum without moving.
  sys->buttondown = true;
  advance(30);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c->momentum, -810);
  sys->buttondown = false;
}

TEST_F(Momentum, AddingTheOtherWayStartsAfresh) {
  c->momentum = -300;
  ctl__addmomentum(c, 70);
  EXPECT_EQ(c->momentum, 70);
  ctl__addmomentum(c, 70);
  EXPECT_EQ(c->momentum, 140);
  ctl__addmomentum(c, 0);
  EXPECT_EQ(c->momentum, 140);
  ctl__stopmomentumatlimit(c, 50, 1, 0, 100);
  EXPECT_EQ(c->momentum, 140);
  ctl__stopmomentumatlimit(c, 100, 1, 0, 100);
  EXPECT_EQ(c->momentum, 0);
}

TEST_F(Momentum, FlickNeedsTwelvePercentOfTheSpeedCeiling) {
  struct row {
    int32_t speed;
    int32_t want;  // momentum from an amount of 1000, following the pointer
  } rows[] = {
      {574, 0},      // 11.48 % rounds to 11
      {575, 115},    // 11.5 % rounds to 12 (ties to even)
      {600, 120},
      {-600, -120},  // the sign follows the pointer
      {5000, 1000},
  };
  for (const auto& r : rows) {
    c->momentum = 0;
    g_speed = r.speed;
    ctl__startmomentumaxis(c, 1000, true, false, true);
    EXPECT_EQ(c->momentum, r.want) << r.speed;
  }
  g_speed = 600;
  ctl__startmomentumaxis(c, 1000, true, true, true);
  EXPECT_EQ(c->momentum, -120);  // inverted
  // Without follow a flick needs a left drag in progress.
  c->momentum = 0;
  ctl__startmomentumaxis(c, 1000, false, false, true);
  EXPECT_EQ(c->momentum, 0);
}

// Without follow the flick starts only from a completed left-button drag, and keeps the amount's
// sign whichever way the pointer moved.
TEST_F(Momentum, WithoutFollowOnlyACompletedLeftDragFlicks) {
  struct row {
    bool done, dragging;
    int32_t button, want;
  } rows[] = {
      {true, true, 1, 200},   // round(1000 x 1000 / 5000), not negated for an upward move
      {true, true, 3, 0},     // the right button
      {true, false, 1, 0},    // a click that never left the drag box
      {false, true, 1, 0},    // the button is still down
  };
  g_speed = -1000;
  for (const auto& r : rows) {
    c->momentum = 0;
    sys->pressdone = r.done;
    sys->buttondown = !r.done;
    sys->dragging = r.dragging;
    sys->button = r.button;
    ctl__startmomentumaxis(c, 1000, false, false, true);
    EXPECT_EQ(c->momentum, r.want) << r.done << r.dragging << r.button;
  }
  sys->pressdone = sys->dragging = false;
  sys->button = 0;
}

TEST_F(Momentum, TheLimitStopsOnlyAMovementTowardsIt) {
  struct row {
    int32_t position, direction;
    bool stops;
  } rows[] = {
      {100, 1, true}, {120, 1, true}, {99, 1, false},  {0, -1, true},
      {-5, -1, true}, {1, -1, false}, {100, 0, false}, {0, 0, false},  // direction 0 never stops
  };
  for (const auto& r : rows) {
    c->momentum = 90;
    ctl__stopmomentumatlimit(c, r.position, r.direction, 0, 100);
    EXPECT_EQ(c->momentum == 0, r.stops) << r.position << " " << r.direction;
  }
}

// Before the settings are first applied there is no kinetic scrolling at all.
class MomentumBeforeApply : public Momentum {
 protected:
  MomentumBeforeApply() { applysettings = false; }
};

TEST_F(MomentumBeforeApply, NothingMovesUntilTheSettingsAreApplied) {
  ctl__addmomentum(c, 70);
  EXPECT_EQ(c->momentum, 0);
  g_speed = 5000;
  ctl__startmomentum(c, 1000, true);
  EXPECT_EQ(c->momentum, 0);
  c->momentum = 300;
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(c->momentum, 300);
  gui__applysettings();
  EXPECT_EQ(step(), -60);  // round(-300 x 0.002 x 100)
  ctl__startmomentumdir(c, 1000, true, true);
  EXPECT_EQ(c->momentum, -1000);
  EXPECT_EQ(ctl__directionof(-1), -1);
  EXPECT_EQ(ctl__directionof(0), 1);
  EXPECT_TRUE(ctl__samedirection(0, 5));
  EXPECT_FALSE(ctl__samedirection(-2, 5));
}

}  // namespace

// The column set: the worked example of percent, fixed and weighted columns, the arrangement
// styles, value clamps, weights of hidden columns, a column set docked in a panel, and sizes,
// maximum widths and weights as large as 32 bits hold.
#include <climits>

#include "ctltest.h"

namespace {

class Cols : public CtlTest {
 protected:
  tbasiccols* cols = nullptr;
  void SetUp() override {
    applysettings = false;  // the worked example is at font scale 1
    CtlTest::SetUp();
    cols = new tbasiccols();
    cols->create(main);
    cols->bordersize = 0;
    cols->setbounds(tarea{100, 50, 1099, 449});  // a 1,000-pixel client width
  }
  void layout() {
    cols->layoutpending = true;
    cols->layouttree();
  }
  int32_t x(int32_t n) { return cols->columns[n]->area.left - cols->area.left; }
};

TEST_F(Cols, PercentFixedAndWeightedColumns) {
  cols->colbysize(0, 25, false);
  cols->colbysize(1, -100, false);
  cols->col(2, 1, false);
  layout();
  struct row {
    int32_t n, left, width;
  } rows[] = {{0, 0, 250}, {1, 255, 100}, {2, 360, 640}};
  for (auto& r : rows) {
    EXPECT_EQ(x(r.n), r.left) << r.n;
    EXPECT_EQ(cols->columns[r.n]->width(), r.width) << r.n;
    EXPECT_EQ(cols->columns[r.n]->height(), 400);
  }
  // A single visible non-weighted column fills the width.
  cols->setcolvisible(1, false);
  cols->setcolvisible(2, false);
  layout();
  EXPECT_EQ(cols->columns[0]->width(), 1000);
}

TEST_F(Cols, StylesOrderAndStack) {
  cols->colbysize(0, 30, false);
  cols->colbysize(9, 30, false);
  cols->setstyle(1);
  layout();
  EXPECT_EQ(x(9), 0);
  EXPECT_GT(x(0), 0);
  cols->setstyle(3);
  layout();
  EXPECT_EQ(cols->columns[9]->area.top, cols->area.top);
  EXPECT_EQ(cols->columns[9]->height(), 120);  // 30 % of 400
  EXPECT_EQ(cols->columns[0]->area.top, cols->area.top + 125);
}

TEST_F(Cols, ValueClampsAndHiddenWeights) {
  cols->setcolsize(0, 250);
  EXPECT_EQ(cols->sizes[0], 100);
  cols->setcolweight(0, -3);
  EXPECT_EQ(cols->colweight(0), 0);
  EXPECT_EQ(cols->col(12, 1, false), cols->columns[9]);
  cols->col(8, 1, false);
  cols->setcolvisible(8, false);
  EXPECT_EQ(cols->colwidth(9, 1000), 500);  // the hidden column's weight still counts
  layout();
  EXPECT_EQ(cols->columns[9]->width(), 1000);
  cols->setcolmaxwidth(0, 120);
  cols->setcolsize(0, 50);
  EXPECT_EQ(cols->colwidth(0, 1000), 120);
}

TEST_F(Cols, StyleChangeAppliedByTheTimer) {
  cols->colbysize(0, 30, false);
  cols->colbysize(1, 30, false);
  run({cols}, 300);
  layout();
  cols->setstyle(2);
  cols->layoutpending = false;
  run({cols}, 250);
  EXPECT_TRUE(cols->layoutpending || cols->parent->layoutpending);
}

TEST_F(Cols, DockedColumnsTakeTheRoomLeft) {
  auto* p = new tbasicscroll();
  p->create(main);
  p->bordersize = 0;
  p->setbounds(tarea{10, 10, 609, 409});
  p->toolbar();
  tbasiccols* c = p->cols();
  c->col(0, 1, false);
  p->layoutpending = true;
  p->layouttree();
  EXPECT_EQ(c->area.top, p->toolbar()->area.bottom + 1);
  EXPECT_EQ(c->area.bottom, p->area.bottom);
  tbasiccols* a = p->autoheightcols();
  EXPECT_EQ(a, c);
  auto* child = new tbasiccontrol();
  child->create(c->columns[0]);
  child->setbounds(tarea{0, 0, 9, 69});
  p->layoutpending = true;
  p->layouttree();
  EXPECT_EQ(c->height(), 70);
}

// Column lengths out of 1,000 pixels with values at the ends of 32 bits, at scales 1 and 2: a fixed
// size beyond the room takes the room, a maximum width beyond it caps nothing, and equal weights
// share equally however large they are.
TEST_F(Cols, LengthsHoldForValuesAtTheEndsOfThirtyTwoBits) {
  struct row {
    int32_t size, maxwidth, weight, otherweight;  // column 0's values; column 1's weight
    double scale;
    int32_t want;
  } rows[] = {
      {50, INT_MAX, 0, 0, 2.0, 500},        {50, INT_MAX, 0, 0, 1.0, 500},
      {50, INT_MAX / 2 + 1, 0, 0, 2.0, 500}, {50, 300, 0, 0, 2.0, 500},
      {50, 200, 0, 0, 2.0, 400},            {-INT_MAX, 0, 0, 0, 1.0, 1000},
      {-INT_MAX, 0, 0, 0, 2.0, 1000},       {INT_MIN, 0, 0, 0, 1.0, 1000},
      {INT_MIN, 0, 0, 0, 2.0, 1000},        {-INT_MAX, INT_MAX, 0, 0, 2.0, 1000},
      {-600, 0, 0, 0, 2.0, 1000},           {-300, 0, 0, 0, 2.0, 600},
      {1, 0, INT_MAX, INT_MAX, 1.0, 500},   {1, 0, INT_MAX, INT_MAX, 2.0, 500},
      {1, 0, INT_MAX, 1, 1.0, 1000},        {1, 0, 1, INT_MAX, 1.0, 0},
  };
  for (const row& r : rows) {
    gui__setscale(r.scale);
    cols->setcolsize(0, r.size);
    cols->setcolmaxwidth(0, r.maxwidth);
    cols->setcolweight(0, r.weight);
    cols->setcolweight(1, r.otherweight);
    EXPECT_EQ(cols->colwidth(0, 1000), r.want)
        << "size " << r.size << ", max " << r.maxwidth << ", weights " << r.weight << "/" << r.otherweight << ", scale "
        << r.scale;
  }
  gui__setscale(1.0);
}

// Weighted columns share the room by their weights' proportions: weights as large as 32 bits hold
// lay out as the same proportions in small numbers do.
TEST_F(Cols, LargeWeightsLayOutAsTheirProportions) {
  struct row {
    std::vector<int32_t> large, small;
  } rows[] = {
      {{INT_MAX, INT_MAX}, {1, 1}},
      {{INT_MAX, INT_MAX, INT_MAX}, {1, 1, 1}},
      {{INT_MAX - 1, INT_MAX / 2}, {2, 1}},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  auto widths = [&](const std::vector<int32_t>& weights) {
    for (int32_t i = 0; i < ctl__maxcols; ++i) cols->setcolweight(i, 0);
    for (size_t i = 0; i < weights.size(); ++i) cols->col((int32_t)i, weights[i], false);
    layout();
    std::vector<int32_t> w;
    for (size_t i = 0; i < weights.size(); ++i) w.push_back(cols->columns[i]->width());
    return w;
  };
  for (const row& r : rows) {
    const std::vector<int32_t> want = widths(r.small);
    int32_t sum = 0;
    for (int32_t w : want) sum += w;
    ASSERT_GT(sum, 900);
    EXPECT_EQ(widths(r.large), want) << r.large.size() << " columns";
  }
}

}  // namespace

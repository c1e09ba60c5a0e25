// Corner shapes and the corner stack (ops 100 to 104).
#include "wendfast/fastutil.h"
#include "wendfast/rle.h"

namespace {

struct corner : tfastengine {};

std::vector<int> maskcounts(const trovovizacorner& r) {
  std::vector<int> v;
  for (int32_t y = 0; y < r.height; ++y) {
    int n = 0;
    for (int32_t x = 0; x < r.width; ++x) n += r.cells[y][x][3] ? 1 : 0;
    v.push_back(n);
  }
  return v;
}

TEST_F(corner, the_built_in_shapes) {
  const tfastcorners& k = fd__corners();
  EXPECT_EQ(k.smalloutline.width, 4);
  EXPECT_EQ(k.smalloutline.height, 6);
  EXPECT_EQ(maskcounts(k.smallmask), (std::vector<int>{3, 2, 1, 1, 1, 0}));
  EXPECT_EQ(k.largeoutline.width, 7);
  EXPECT_EQ(k.largeoutline.height, 11);
  EXPECT_EQ(maskcounts(k.largemask), (std::vector<int>{6, 6, 4, 4, 2, 2, 2, 2, 2, 2, 0}));
  EXPECT_EQ(maskcounts(k.largeoutline), (std::vector<int>{1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 3}));
  EXPECT_EQ(k.onepixel.width, 1);
  EXPECT_EQ(k.smallmask.outline, &k.smalloutline);
  const uint8_t* cell = k.smalloutline.cells[0][3];
  EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2], cell[3]}), (std::vector<int>{0, 0, 255, 255}));
  trovovizacorner r;
  fd__cornerfromtext(r, 1, 2, 3, "+ x+/\n +/");
  EXPECT_EQ(r.width, 3);  // 'x' is ignored
  EXPECT_EQ(r.height, 3);  // "/" then a line feed: two row breaks
}

// A 20 x 10 fill with the small round shape keeps 3, 2, 1, 1, 1 and 0 old pixels per corner row.
TEST_F(corner, a_rounded_fill_keeps_the_pixels_outside_the_outline) {
  for (const int32_t which : {63, 64}) {
    tguarded d(32, 24, 14);
    d.fill(9);
    fd__setsurface(90, d.img);
    fd__mode(61);
    fd__mode(which);
    fd__setrect(40, area__make(2, 2, 21, 11));
    fd__setcolorparts(25, 200, 200, 200, 0);
    fd__op(100);
    fd__op(105);
    fd__op(103);
    EXPECT_EQ(c().cornerlevel, -1);
    const int keep[6] = {3, 2, 1, 1, 1, 0};
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        bool old = x < 2 || x > 21 || y < 2 || y > 11;
        const int32_t r = y - 2, rb = 11 - y, cl = x - 2, cr = 21 - x;
        if (!old && r < 6 && (cl < keep[r] || cr < keep[r])) old = true;
        if (!old && which == 63 && rb < 6 && (cl < keep[rb] || cr < keep[rb])) old = true;
        EXPECT_EQ(d.px(x, y)[0], old ? 9 : 200) << x << "," << y << " which " << which;
      }
    EXPECT_TRUE(d.guardsok());
    fd__reset();
  }
}

TEST_F(corner, red_marking_and_alpha) {
  for (const int32_t pair : {0, 1}) {
    tguarded d(32, 10, 8);
    fd__setsurface(90, d.img);
    fd__mode(61);
    fd__op(pair == 0 ? 101 : 100);
    fd__op(pair == 0 ? 103 : 104);
    EXPECT_EQ((std::vector<int>{d.px(0, 0)[0], d.px(0, 0)[1], d.px(0, 0)[2], d.px(0, 0)[3]}),
              (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(d.px(9, 7)[2], 255);  // mirrored bottom right
    EXPECT_EQ(d.px(3, 0)[3], 0);    // on the outline: untouched
    fd__reset();
  }
}

TEST_F(corner, a_small_area_with_the_large_shape_stays_inside_the_clip) {
  tguarded d(24, 5, 5, 4);
  const auto before = d.bytes();
  fd__setsurface(90, d.img);
  fd__setint(9, 0);
  fd__setrect(41, area__make(1, 1, 3, 3));
  fd__setrect(40, area__make(1, 1, 3, 3));
  fd__setuiscale(2.0);
  fd__mode(61);
  fd__setuiscale(1.0);
  EXPECT_EQ(c().cornershape, &fd__corners().largemask);
  fd__op(100);
  EXPECT_LT(c().cornerstack[0].x2, c().cornerstack[0].x1);
  fd__op(103);
  EXPECT_EQ(d.bytes(), before);  // saved and painted back unchanged
  EXPECT_TRUE(d.guardsok());
}

TEST_F(corner, the_stack_stays_balanced) {
  tguarded d(32, 30, 30);
  d.fill(1);
  fd__setsurface(90, d.img);
  fd__mode(62);
  for (int32_t i = 0; i < 41; ++i) fd__op(101);
  EXPECT_EQ(c().cornerlevel, 40);
  for (int32_t i = 0; i < 41; ++i) fd__op(103);
  EXPECT_EQ(c().cornerlevel, -1);
  EXPECT_EQ(d.px(0, 0)[2], 255);
  fd__op(103);
  EXPECT_EQ(c().cornerlevel, -2);
  fd__op(100);  // level -1: saves nothing
  fd__op(103);
  EXPECT_EQ(c().cornerlevel, -2);
}

TEST_F(corner, a_pop_after_the_destination_shrank_stays_inside_it) {
  tguarded big(32, 40, 40), small(32, 4, 4);
  fd__setsurface(90, big.img);
  fd__mode(61);
  fd__setrect(40, area__make(10, 10, 39, 39));
  fd__op(100);
  fd__setsurface(90, small.img);  // rebound between push and pop
  fd__op(103);
  EXPECT_TRUE(small.guardsok());
}

TEST_F(corner, a_push_without_a_shape_or_area_is_inactive) {
  tguarded d(32, 10, 10);
  fd__setsurface(90, d.img);
  fd__op(100);  // no shape
  EXPECT_FALSE(c().cornerstack[0].active);
  fd__op(103);
  fd__mode(61);
  fd__setrect(40, area__make(20, 20, 30, 30));
  fd__op(100);  // area outside
  EXPECT_FALSE(c().cornerstack[0].active);
  fd__op(104);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(400, 0));
}

// A level that was active before is cleared by the next push: a push that saves nothing (no
// shape, or a destination that is not an image) must not restore the corners saved earlier.
TEST_F(corner, a_push_that_saves_nothing_forgets_what_the_level_held) {
  tguarded d(32, 10, 10);
  fd__setsurface(90, d.img);
  fd__mode(61);
  fd__setrect(40, area__make(0, 0, 9, 9));
  fd__op(100);  // saves the corners of the blank surface
  EXPECT_TRUE(c().cornerstack[0].active);
  fd__op(104);
  d.fill(7);
  fd__mode(60);  // no shape
  fd__op(100);
  EXPECT_FALSE(c().cornerstack[0].active);
  fd__op(104);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(400, 7));
  // The same after a push onto a run-length destination.
  d.fill(0);
  fd__mode(61);
  fd__op(100);
  fd__op(104);
  d.fill(7);
  tbasicrle8 rle;
  fd__setsurface(90, &rle);
  fd__op(100);
  EXPECT_FALSE(c().cornerstack[0].active);
  fd__setsurface(90, d.img);
  fd__op(104);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(400, 7));
}

TEST_F(corner, the_edge_band) {
  tguarded d(24, 30, 30);
  fd__setsurface(90, d.img);
  fd__setcolorparts(25, 0, 0, 9, 0);
  fd__setint(7, 0);
  fd__op(107);  // no shape: nothing
  EXPECT_EQ(d.px(0, 0)[0], 0);
  fd__mode(62);
  fd__op(107);  // drawn even at opacity 0
  EXPECT_EQ(fd__get(20), 351);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const bool centre = x >= 12 && x <= 17 && y >= 12 && y <= 17;
      ASSERT_EQ(d.px(x, y)[0], centre ? 0 : 9) << x << "," << y;
    }
  // Partly clipped: the bands follow the visible part.
  tguarded e(24, 40, 40);
  fd__setsurface(90, e.img);
  fd__setrect(41, area__make(0, 0, 29, 29));
  fd__setrect(40, area__make(0, 0, 39, 39));
  fd__op(107);
  EXPECT_EQ(e.px(25, 15)[0], 9);
  EXPECT_EQ(e.px(15, 15)[0], 0);
  EXPECT_EQ(e.px(35, 35)[0], 0);
  EXPECT_EQ(c().dest.right, 39);
}

}  // namespace

namespace {

struct clipcorners : tfastengine {};

TEST_F(clipcorners, op_102_rounds_the_clip_rectangle) {
  tguarded d(24, 20, 20);
  d.fill(5);
  fd__setsurface(90, d.img);
  fd__setrect(41, area__make(4, 4, 15, 15));
  fd__mode(61);
  fd__op(102);
  fd__setrect(40, area__make(0, 0, 19, 19));
  fd__setcolorparts(25, 0, 0, 200, 0);
  fd__op(105);
  fd__op(103);
  EXPECT_EQ(d.px(4, 4)[0], 5);    // the clip's own corners keep their old content
  EXPECT_EQ(d.px(15, 15)[0], 5);
  EXPECT_EQ(d.px(7, 4)[0], 200);  // on the outline
  EXPECT_EQ(d.px(10, 10)[0], 200);
  EXPECT_EQ(d.px(0, 0)[0], 5);    // outside the clip: never filled
}

}  // namespace

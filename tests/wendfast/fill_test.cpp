// Fills (ops 105, 106, 107) and the span splitter.
#include "wendfast/fastutil.h"

namespace {

struct fill : tfastengine {};

TEST_F(fill, opaque_fill_writes_the_colour_with_alpha_255_in_every_path) {
  for (const bool block : {true, false})
    for (const bool masked : {false, true}) {
      tguarded d(32, 40, 3, 7);
      tguarded m(8, 40, 3);
      m.fill(9);
      fd__setsurface(90, d.img);
      if (masked) {
        fd__setmask(m.img);
        fd__setint(29, 9);
      }
      fd__setint(5, block ? 1 : 0);
      fd__setcolorparts(25, 200, 100, 50, 0);
      fd__op(105);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const uint8_t* p = d.px(x, y);
          ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{50, 100, 200, 255}))
              << x << "," << y << " block " << block << " masked " << masked;
        }
      EXPECT_EQ(fd__get(20), block ? (masked ? 398 : 396) : (masked ? 333 : 332));
      EXPECT_TRUE(d.guardsok());
      fd__reset();
    }
}

TEST_F(fill, partial_opacity_shifts_each_term_and_keeps_alpha) {
  tguarded d(32, 4, 1);
  for (int32_t x = 0; x < 4; ++x) d.px(x, 0)[2] = 100, d.px(x, 0)[3] = 77;
  fd__setsurface(90, d.img);
  fd__setcolorparts(25, 200, 0, 0, 0);
  fd__setint(7, 128);
  fd__op(105);
  EXPECT_EQ(d.px(2, 0)[2], 149);
  EXPECT_EQ(d.px(2, 0)[3], 77);
  EXPECT_EQ(fd__get(20), 532);
}

TEST(blockspan, splits_as_specified) {
  fdblockmode = true;
  struct {
    int32_t bits, x1, x2;
    bool result;
    int32_t hs, he, ts, te, fb, lb;
  } cases[] = {
      {32, 0, 30, true, 0, -1, 30, 30, 0, 9},
      {24, 5, 40, true, 5, 7, 40, 40, 2, 9},
      {24, 0, 29, false, 0, 29, 0, -1, 0, -1},
  };
  for (const auto& k : cases) {
    int32_t hs, he, ts, te, fb, lb;
    EXPECT_EQ(fd__blockspanbits(k.bits, k.x1, k.x2, hs, he, ts, te, fb, lb), k.result);
    EXPECT_EQ((std::vector<int32_t>{hs, he, ts, te, fb, lb}), (std::vector<int32_t>{k.hs, k.he, k.ts, k.te, k.fb, k.lb}))
        << k.bits << " " << k.x1 << ".." << k.x2;
  }
  fdblockmode = false;
  int32_t hs, he, ts, te, fb, lb;
  EXPECT_FALSE(fd__blockspanbits(32, 0, 300, hs, he, ts, te, fb, lb));
  fdblockmode = true;
}

}  // namespace

// Op 108 (two-part gradient), op 120 (spectrum) and the gradient table: the pinned ramps and split
// rows (80-bit arithmetic), flips, compressed ramps under a partial clip, alpha rules, block mode on
// and off, spectrum clip invariance, and the table's bands, tail ramp and cache.
#include "wendfast/fastutil.h"
#include "wendroot/str.h"

namespace {

struct gradient : tfastengine {};

// Red byte of every row of a one-column gradient over `rows` rows.
std::vector<int> ramp(int32_t rows, int32_t percent, bool flip, const int reds[4], int32_t cliptop = 0) {
  tguarded d(24, 1, rows);
  fd__reset();
  fd__setsurface(90, d.img);
  for (int i = 0; i < 4; ++i) fd__setcolorparts(25 + i, reds[i], 0, 0, 0);
  fd__setint(8, percent);
  fd__setint(1, flip);
  fd__setrect(41, tarea{0, cliptop, 0, rows - 1});
  fd__setrect(40, tarea{0, 0, 0, rows - 1});
  fd__op(108);
  std::vector<int> out;
  for (int y = 0; y < rows; ++y) out.push_back(d.px(0, y)[2]);
  return out;
}

TEST_F(gradient, split_rows_and_mixes) {
  const int bw[4] = {0, 255, 0, 255};
  EXPECT_EQ(ramp(3, 100, false, bw), (std::vector<int>{0, 85, 170}));
  EXPECT_EQ(ramp(3, 0, false, bw), (std::vector<int>{85, 170, 255}));
  // Four distinct colours show which part a row belongs to.
  const int four[4] = {10, 40, 100, 250};
  // Flip at 30 % of 10 rows: 7 rows from colour 28 toward 27, then 26 to 25, ending exactly on 25.
  const std::vector<int> flipped = ramp(10, 30, true, four);
  EXPECT_EQ(flipped[0], 250);
  EXPECT_EQ(flipped[7], 30);  // mix(40, 10, 1/3)
  EXPECT_EQ(flipped[9], 10);
  // Unflipped 30 % gives 2 upper rows (0.3 is a little less in 80 bits), 70 % gives 7.
  EXPECT_EQ(ramp(10, 30, false, four)[2], 119);  // mix(100, 250, 1/8) = 118.75
  EXPECT_EQ(ramp(10, 70, false, four)[6], 36);   // mix(10, 40, 6/7) = 35.7
  EXPECT_EQ(ramp(10, 70, false, four)[7], 150);  // mix(100, 250, 1/3)
  // 5 % of 20 rows: the split row is above the top, every row is in the lower part.
  const int lower[4] = {10, 40, 100, 240};
  EXPECT_EQ(ramp(20, 5, false, lower)[0], 107);  // mix(100, 240, 1/20), not colour 25
  // A partly clipped gradient lays its whole ramp over the visible rows.
  EXPECT_EQ(ramp(6, 100, false, bw, 3), (std::vector<int>{0, 0, 0, 0, 85, 170}));
}

TEST_F(gradient, alpha_and_partial_opacity) {
  tguarded d(32, 40, 2, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 40; ++x) d.px(x, y)[3] = 7, d.px(x, y)[2] = 100;
  fd__setsurface(90, d.img);
  fd__setcolorparts(25, 200, 0, 0, 0);
  fd__setcolorparts(26, 200, 0, 0, 0);
  fd__setint(7, 128);
  fd__op(108);
  EXPECT_EQ(fd__get(20), 1596);
  EXPECT_EQ(d.px(5, 1)[2], 149);  // (128 x 200) >> 8 plus (127 x 100) >> 8
  EXPECT_EQ(d.px(5, 1)[3], 7);
  fd__setint(7, 255);
  fd__setint(6, 1);
  fd__op(108);
  EXPECT_EQ(fd__get(20), 1332);
  EXPECT_EQ((std::vector<int>{d.px(39, 1)[2], d.px(39, 1)[3]}), (std::vector<int>{200, 255}));
}

TEST_F(gradient, block_mode_and_mask_give_the_same_pixels) {
  for (int bits : {24, 32})
    for (int o : {255, 90}) {
      std::vector<uint8_t> results[2];
      for (int block = 0; block < 2; ++block) {
        tguarded d(bits, 50, 9, 21), m(8, 50, 9);
        m.fill(4);
        fd__reset();
        fd__setint(5, block);
        fd__setsurface(90, d.img);
        fd__setmask(m.img);
        fd__setint(29, block ? 4 : -1);  // an all-match mask is the same as none
        fd__setcolorparts(25, 1, 2, 3, 0);
        fd__setcolorparts(26, 250, 200, 100, 0);
        fd__setcolorparts(27, 9, 99, 199, 0);
        fd__setcolorparts(28, 255, 0, 255, 0);
        fd__setint(8, 40);
        fd__setint(7, o);
        fd__setrect(40, tarea{3, 1, 47, 8});
        fd__op(108);
        results[block] = d.bytes();
        EXPECT_TRUE(d.guardsok());
      }
      EXPECT_EQ(results[0], results[1]) << bits << " o " << o;
    }
}

TEST_F(gradient, spectrum_rows_columns_and_clip_invariance) {
  tguarded one(24, 6, 1), two(24, 100, 2);
  fd__setsurface(90, one.img);
  fd__op(120);
  EXPECT_EQ(fd__get(20), 11024);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(one.px(x, 0)[1], 255);
  fd__setsurface(90, two.img);
  fd__op(120);
  EXPECT_EQ((std::vector<int>{two.px(49, 0)[2], two.px(49, 0)[1], two.px(49, 0)[0]}), (std::vector<int>{255, 255, 255}));
  // v = 0.5 falls in the third band: red 0, green 255, blue rounds to 255.
  EXPECT_EQ((std::vector<int>{two.px(49, 1)[2], two.px(49, 1)[1], two.px(49, 1)[0]}), (std::vector<int>{0, 255, 255}));
  EXPECT_EQ((std::vector<int>{two.px(0, 1)[2], two.px(0, 1)[1], two.px(0, 1)[0]}), (std::vector<int>{255, 16, 0}));
  // The same colours at the same places whatever the clip; alpha untouched.
  tguarded full(32, 37, 23, 1), part(32, 37, 23, 1);
  fd__setsurface(90, full.img);
  fd__setrect(40, tarea{-3, -2, 33, 20});
  fd__op(120);
  fd__setsurface(90, part.img);
  fd__setrect(41, tarea{5, 4, 20, 30});
  fd__setrect(40, tarea{-3, -2, 33, 20});
  fd__op(120);
  for (int y = 4; y < 23; ++y)
    for (int x = 5; x <= 20; ++x)
      ASSERT_EQ(std::vector<uint8_t>(part.px(x, y), part.px(x, y) + 4), std::vector<uint8_t>(full.px(x, y), full.px(x, y) + 4))
          << x << "," << y;
  EXPECT_EQ(part.px(4, 4)[0], tguarded(32, 37, 23, 1).px(4, 4)[0]);
  EXPECT_TRUE(part.guardsok());
}

TEST_F(gradient, table_bands_tail_and_cache) {
  tstr8* recipe = str__newtext("0,s,d");  // no band of any length
  fd__gradienttable("", recipe, 4, 0x1FFFFFFF, 0x1FFFFFFF);
  ASSERT_EQ(c().gradientcount, 4);
  // White to grey at 25, 50, 75 and 100 percent.
  EXPECT_EQ((std::vector<uint32_t>(c().gradient, c().gradient + 4)),
            (std::vector<uint32_t>{0xDFDFDF, 0xC0C0C0, 0xA0A0A0, 0x808080}));
  // The same inputs do not rebuild; another colour B does.
  c().gradient[0] = 1;
  fd__gradienttable("", recipe, 4, 0x1FFFFFFF, 0x1FFFFFFF);
  EXPECT_EQ(c().gradient[0], 1u);
  fd__gradienttable("", recipe, 4, 0x1FFFFFFF, 0x000000);
  EXPECT_EQ(c().gradient[3], 0u);
  // Two bands of half the count each: s to d, then d back to s (colour values in, pixel form out).
  recipe->settext("50,s,d|50,d,s");
  fd__gradienttable("", recipe, 4, 0x0000FF, 0xFF0000);
  EXPECT_EQ((std::vector<uint32_t>(c().gradient, c().gradient + 4)),
            (std::vector<uint32_t>{0x800080, 0x0000FF, 0x800080, 0xFF0000}));
  fd__gradienttable("", recipe, 2000, 0, 0);
  EXPECT_EQ(c().gradientcount, 1152);
  recipe->settext("");
  fd__gradienttable("", recipe, 4, 0, 0);
  EXPECT_EQ(c().gradientcount, 0);
  obj__freeandnil(recipe);
}

}  // namespace

// Op 108 (two-part gradient), op 120 (spectrum) and the gradient table: the pinned ramps and split
// rows (80-bit arithmetic), flips, compressed ramps under a partial clip, alpha rules, block mode on
// and off, every pixel against a plain per-pixel 80-bit mix, spectrum clip invariance, and the
// table's bands, tail ramp and cache.
#include <algorithm>
#include <cmath>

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

// Op 108 worked out pixel by pixel in 80-bit arithmetic: over the area cut to the clip, each row's
// colour mixes the two colours of its part at (row - part top) / part height, every byte rounded
// halves to even, then each pixel the mask lets through is set or blended.
struct tgradientcase {
  int32_t bits, width, height;
  tarea area, clip;
  int32_t percent, opacity;
  bool flip, masked;
  uint32_t seed;
};

uint32_t plainmix(uint32_t a, uint32_t b, long double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const long double x = (a >> (8 * i)) & 255, y = (b >> (8 * i)) & 255;
    out |= (uint32_t(std::nearbyintl(t * y + (1 - t) * x)) & 255) << (8 * i);
  }
  return out;
}

void plaingradient(tguarded& d, const tguarded& m, const tgradientcase& g, const uint32_t words[4]) {
  const int32_t l = std::max(g.area.left, g.clip.left), r = std::min(g.area.right, g.clip.right);
  const int32_t t = std::max(g.area.top, g.clip.top), b = std::min(g.area.bottom, g.clip.bottom);
  const uint32_t o = uint32_t(g.opacity);
  uint32_t cols[4];
  for (int i = 0; i < 4; ++i) {
    cols[i] = words[g.flip ? 3 - i : i];
    if (o < 255) {
      uint32_t v = cols[i] & 0xFF000000u;
      for (int k = 0; k < 3; ++k) v |= (((cols[i] >> (8 * k)) & 255) * o >> 8) << (8 * k);
      cols[i] = v;
    }
  }
  const int64_t rows = std::max(b - t + 1, 1);
  long double f = g.percent * 0.01L;
  if (g.flip) f = 1 - f;
  const int64_t upperrows = int64_t(rows * f);
  const int64_t split = t + upperrows - 1;
  for (int32_t y = t; y <= b; ++y) {
    const uint32_t rc = y <= split ? plainmix(cols[0], cols[1], (long double)(y - t) / std::max<int64_t>(upperrows, 1))
                                   : plainmix(cols[2], cols[3], (long double)(y - split) / std::max<int64_t>(rows - upperrows, 1));
    for (int32_t x = l; x <= r; ++x) {
      if (g.masked && m.img->rows8[y][x] != 4) continue;
      uint8_t* p = d.px(x, y);
      for (int k = 0; k < 3; ++k) {
        const uint32_t c = (rc >> (8 * k)) & 255;
        p[k] = uint8_t(o >= 255 ? c : ((255 - o) * p[k] >> 8) + c);
      }
      if (o >= 255 && g.bits == 32) p[3] = 255;
    }
  }
}

TEST_F(gradient, every_pixel_matches_the_plain_per_pixel_mix) {
  const tarea all{0, 0, 9999, 9999};
  const std::vector<tgradientcase> cases = {
      {32, 1, 1, {0, 0, 0, 0}, all, 50, 255, false, false, 1},
      {24, 1, 1, {0, 0, 0, 0}, all, 0, 90, true, false, 2},
      {32, 1, 300, {0, 0, 0, 299}, all, 37, 255, false, false, 3},
      {24, 1, 301, {0, 0, 0, 300}, all, 63, 255, true, false, 4},
      {32, 300, 1, {0, 0, 299, 0}, all, 50, 255, false, false, 5},
      {32, 300, 2, {0, 0, 299, 1}, all, 50, 200, false, false, 6},
      {32, 50, 784, {0, 0, 49, 783}, all, 60, 255, false, false, 7},
      {32, 52, 784, {1, 100, 50, 783}, all, 60, 255, true, false, 8},
      {24, 52, 784, {1, 0, 50, 783}, all, 45, 255, false, false, 9},
      {32, 700, 1100, {3, 2, 690, 1099}, all, 30, 255, false, false, 10},
      {24, 640, 900, {0, 0, 639, 899}, all, 100, 128, false, false, 11},
      {32, 60, 500, {0, 0, 59, 499}, {10, 0, 40, 499}, 70, 255, false, false, 12},
      {32, 60, 500, {0, 0, 59, 499}, {0, 120, 59, 377}, 70, 255, true, false, 13},
      {24, 60, 500, {5, 5, 54, 494}, {-4, 300, 30, 999}, 10, 77, false, false, 14},
      {32, 60, 480, {0, 0, 59, 479}, all, 55, 255, false, true, 15},
      {24, 60, 480, {0, 0, 59, 479}, {0, 50, 59, 400}, 55, 160, true, true, 16},
      {32, 3, 2048, {0, 0, 2, 2047}, all, 50, 255, false, false, 17},
      {32, 30, 40, {1, 0, 13, 39}, all, 50, 255, false, false, 18},
      {32, 30, 40, {2, 0, 17, 39}, all, 40, 255, true, false, 19},
      {32, 70, 20, {0, 0, 65, 19}, {3, 0, 69, 19}, 50, 255, false, false, 20},
  };
  std::mt19937 rnd(54);
  for (const tgradientcase& g : cases)
    for (int32_t percent : {g.percent, int32_t(rnd() % 101)}) {
      tguarded d(g.bits, g.width, g.height, g.seed), want(g.bits, g.width, g.height, g.seed), m(8, g.width, g.height, g.seed);
      for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) m.px(x, y)[0] = m.px(x, y)[0] % 3 ? 4 : 9;
      fd__reset();
      fd__setsurface(90, d.img);
      if (g.masked) fd__setmask(m.img);
      fd__setint(29, g.masked ? 4 : -1);
      uint32_t words[4];
      for (int i = 0; i < 4; ++i) {
        fd__setcolorparts(25 + i, int32_t(rnd() & 255), int32_t(rnd() & 255), int32_t(rnd() & 255), int32_t(rnd() & 255));
        words[i] = c().colour[i];
      }
      fd__setint(8, percent);
      fd__setint(1, g.flip);
      fd__setint(7, g.opacity);
      fd__setrect(41, g.clip);
      fd__setrect(40, g.area);
      fd__op(108);
      tgradientcase h = g;
      h.percent = percent;
      h.clip = tarea{std::max(g.clip.left, 0), std::max(g.clip.top, 0), std::min(g.clip.right, g.width - 1),
                     std::min(g.clip.bottom, g.height - 1)};
      plaingradient(want, m, h, words);
      EXPECT_TRUE(d.bytes() == want.bytes()) << "case " << g.seed << " percent " << percent;
      EXPECT_TRUE(d.guardsok());
    }
}

// The rows of recent ramps are kept between ops: ramps that differ in any one input (a colour, the
// split, the flip, the opacity, the area's top or foot, the clip), laid in turn and again, each
// give the plain mix's pixels.
TEST_F(gradient, kept_ramps_are_told_apart_by_every_input) {
  struct variant {
    int32_t colour, percent, opacity;  // colour: the one of 25..28 nudged by a step, or -1
    bool flip;
    tarea area, clip;
  };
  const tarea area{0, 10, 3, 209}, all{0, 0, 9999, 9999};
  const std::vector<variant> variants = {
      {-1, 50, 255, false, area, all},          {0, 50, 255, false, area, all},
      {1, 50, 255, false, area, all},           {2, 50, 255, false, area, all},
      {3, 50, 255, false, area, all},           {-1, 51, 255, false, area, all},
      {-1, 50, 255, true, area, all},           {-1, 50, 200, false, area, all},
      {-1, 50, 255, false, {0, 11, 3, 209}, all}, {-1, 50, 255, false, {0, 10, 3, 208}, all},
      {-1, 50, 255, false, area, {0, 30, 3, 209}}, {-1, 50, 255, false, {1, 10, 2, 209}, all},
  };
  const uint32_t base[4] = {0x00305080, 0x00406090, 0x00102030, 0x00C0D0E0};
  for (int pass = 0; pass < 3; ++pass)
    for (size_t v = 0; v < variants.size(); ++v) {
      const variant& g = variants[pass == 1 ? variants.size() - 1 - v : v];
      tguarded d(32, 4, 220, 5), want(32, 4, 220, 5), m(8, 4, 220);
      fd__reset();
      fd__setsurface(90, d.img);
      uint32_t words[4];
      for (int i = 0; i < 4; ++i) {
        const uint32_t w = base[i] + (g.colour == i ? 0x010101u : 0u);
        fd__setcolorparts(25 + i, int32_t((w >> 16) & 255), int32_t((w >> 8) & 255), int32_t(w & 255), 0);
        words[i] = c().colour[i];
      }
      fd__setint(8, g.percent);
      fd__setint(1, g.flip);
      fd__setint(7, g.opacity);
      fd__setrect(41, g.clip);
      fd__setrect(40, g.area);
      fd__op(108);
      const tarea clip{std::max(g.clip.left, 0), std::max(g.clip.top, 0), std::min(g.clip.right, 3),
                       std::min(g.clip.bottom, 219)};
      plaingradient(want, m, {32, 4, 220, g.area, clip, g.percent, g.opacity, g.flip, false, 0}, words);
      EXPECT_TRUE(d.bytes() == want.bytes()) << "pass " << pass << " variant " << v;
    }
}

// Ramps whose exact row values fall on halves (even part heights, colour steps that are odd
// multiples of half a row): the rounding there must follow the 80-bit mix.
TEST_F(gradient, rows_on_a_half_round_as_the_plain_mix) {
  for (int32_t rows : {2, 4, 6, 10, 12, 18, 30, 254, 510, 766})
    for (int32_t percent : {0, 50, 100}) {
      tguarded d(32, 2, rows), want(32, 2, rows), m(8, 2, rows);
      fd__reset();
      fd__setsurface(90, d.img);
      uint32_t words[4];
      const int32_t reds[4] = {0, 3, 255, 0}, greens[4] = {1, 254, 7, 250};
      for (int i = 0; i < 4; ++i) {
        fd__setcolorparts(25 + i, reds[i], greens[i], 128 + i, 255 - i);
        words[i] = c().colour[i];
      }
      fd__setint(8, percent);
      fd__op(108);
      plaingradient(want, m, {32, 2, rows, {0, 0, 1, rows - 1}, {0, 0, 1, rows - 1}, percent, 255, false, false, 0}, words);
      EXPECT_TRUE(d.bytes() == want.bytes()) << rows << " rows at " << percent;
    }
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

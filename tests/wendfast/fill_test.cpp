// Fills (ops 105, 106, 107) and the span splitter.
#include "wendfast/fastutil.h"

namespace {

// Draws with ops 105, 106 and 107 onto small images and compares the pixels, register 20 and the
// pixel total with values worked out in the test. A drawing test binds a surface, sets the
// registers it needs, such as area, colour, opacity or mask, runs an op and then reads back the
// bytes. The blockspan tests call the splitter directly without starting the engine, so they set
// the global fdblockmode themselves. That flag outlives a test, and so each of them ends with it
// set to true.
struct fill : tfastengine {};

// Runs the same fill with block mode on and off, with and without a mask. The surface starts with
// random bytes (seed 7), so a pixel the fill skipped would show up. No rectangle is set, which
// means the full coverage also depends on the area and clip spanning the whole surface by default.
TEST_F(fill, opaque_fill_writes_the_colour_with_alpha_255_in_every_path) {
  for (const bool block : {true, false})
    for (const bool masked : {false, true}) {
      tguarded d(32, 40, 3, 7);
      tguarded m(8, 40, 3);
      m.fill(9);
      fd__setsurface(90, d.img);
      if (masked) {
        fd__setmask(m.img);
        // Each mask byte is 9 as well, so the mask lets the whole fill through and the masked
        // passes must give the same pixels as the unmasked ones.
        fd__setint(29, 9);
      }
      fd__setint(5, block ? 1 : 0);
      fd__setcolorparts(25, 200, 100, 50, 0);
      fd__op(105);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const uint8_t* p = d.px(x, y);
          // The colour is given as red, green, blue but lies in memory as blue, green, red, alpha:
          // 200, 100, 50 is read back as 50, 100, 200, 255.
          ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{50, 100, 200, 255}))
              << x << "," << y << " block " << block << " masked " << masked;
        }
      EXPECT_EQ(fd__get(20), block ? (masked ? 398 : 396) : (masked ? 333 : 332));
      EXPECT_TRUE(d.guardsok());
      // Done while d and m still exist, as both are destroyed at the end of this pass. The
      // unmasked pass that follows a masked one expects code 332, so the mask must be gone by
      // then.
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
  // The new red 200 gives 200 * 128 >> 8 = 100 and the old red 100 gives 100 * 127 >> 8 = 49,
  // together 149. Weights of 128 on both sides would give 150.
  EXPECT_EQ(d.px(2, 0)[2], 149);
  EXPECT_EQ(d.px(2, 0)[3], 77);
  EXPECT_EQ(fd__get(20), 532);
}

// Rows laid one after another in one block, as an unpadded image has them, in order, in reverse
// order or with a gap: an opaque fill across the whole width (one run over several rows) or part of
// it writes the colour on the area's pixels and nothing else, and never past the block.
TEST_F(fill, opaque_fill_over_rows_that_follow_one_another) {
  enum order { forward, reverse, gap };
  struct {
    int32_t bits, w, h;
    order rows;
    int32_t l, t, r, b;
  } cases[] = {
      {24, 40, 5, forward, 0, 0, 39, 4},  {32, 40, 5, forward, 0, 0, 39, 4},  {24, 33, 7, forward, 0, 1, 32, 5},
      {32, 31, 6, forward, 0, 2, 30, 5},  {24, 7, 40, forward, 0, 0, 6, 39},  {32, 9, 30, forward, 0, 0, 8, 29},
      {24, 40, 5, forward, 1, 0, 39, 4},  {32, 40, 5, forward, 0, 0, 38, 4},  {24, 40, 5, reverse, 0, 0, 39, 4},
      {32, 40, 5, reverse, 0, 1, 39, 3},  {24, 40, 6, gap, 0, 0, 39, 5},      {32, 40, 6, gap, 0, 0, 39, 5},
  };
  for (const auto& k : cases) {
    const int32_t bpp = k.bits / 8, rowbytes = k.w * bpp, guard = 64;
    tbasicimage* im = img__new(k.bits, k.w, k.h);
    // One row more than the image needs, because the gap layout leaves a row unused, plus 64 guard
    // bytes at each end.
    std::vector<uint8_t> block(size_t(rowbytes) * (k.h + 1) + 2 * guard);
    std::mt19937 g(uint32_t(k.w * 131 + k.h));
    for (auto& v : block) v = uint8_t(g());
    const std::vector<uint8_t> before = block;
    // Row y's place in the block: in order, bottom up, or in order with one unused row after row 1.
    auto at = [&](int32_t y) -> int64_t {
      // With 6 rows, gap puts them in slots 0, 1, 3, 4, 5 and 6, so rows 1 and 2 are not adjacent
      // and one run across them would overwrite slot 2. In reverse, row 0 has the last slot and
      // each next row lies before the one above it.
      const int32_t slot = k.rows == reverse ? k.h - 1 - y : k.rows == gap && y >= 2 ? y + 1 : y;
      return guard + int64_t(slot) * rowbytes;
    };
    for (int32_t y = 0; y < k.h; ++y) im->rows8[y] = block.data() + at(y);
    fd__reset();
    fd__setsurface(90, im);
    fd__setrect(40, tarea{k.l, k.t, k.r, k.b});
    fd__setcolorparts(25, 200, 100, 50, 0);
    fd__op(105);
    std::vector<uint8_t> want = before;
    for (int32_t y = k.t; y <= k.b; ++y)
      for (int32_t x = k.l; x <= k.r; ++x) {
        const uint8_t pix[4] = {50, 100, 200, 255};
        // Copies only bpp bytes, so the alpha 255 is expected at 32 bits and left out at 24.
        std::copy(pix, pix + bpp, want.begin() + at(y) + int64_t(x) * bpp);
      }
    // Compares the whole block, which also covers the guards, the unused gap row and the pixels
    // beside the area.
    EXPECT_EQ(block, want) << k.bits << " bits " << k.w << " x " << k.h << " rows " << k.rows << " area " << k.l << ","
                           << k.t << ".." << k.r << "," << k.b;
    obj__freeandnil(im);
  }
}

// A block is 12 bytes: 3 pixels at 32 bits, 4 at 24. For 24 bits and 5..40 the first whole block
// is 2 (pixels 8..11) and the last is 9 (36..39), which leaves 5..7 as head and 40 as tail. The 30
// pixels of 0..29 are too few to split: the result is false and the head holds the whole span.
TEST(blockspan, splits_into_head_whole_blocks_and_tail) {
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
  // With block mode off even 301 pixels are not split.
  EXPECT_FALSE(fd__blockspanbits(32, 0, 300, hs, he, ts, te, fb, lb));
  fdblockmode = true;
}

// Over the whole 32-bit range the pieces are the head, the blocks and the tail in that order, and
// together exactly the span: no block reaches past either end, no pixel is left out or drawn twice.
// An empty head or tail whose bounds lie outside 32 bits is given as 0..-1.
TEST(blockspan, pieces_cover_the_span_exactly_over_the_whole_range) {
  fdblockmode = true;
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  struct {
    int32_t bits, x1, x2;
  } spans[] = {
      {32, 0, 30},           {24, 5, 40},           {32, 7, 1000},         {24, 3, 65},
      {32, hi - 30, hi},     {32, hi - 31, hi},     {32, hi - 32, hi},     {24, hi - 30, hi},
      {24, hi - 39, hi},     {24, hi - 40, hi},     {24, 0, hi},           {32, 1, hi},
      {32, lo, hi},          {24, lo, hi},          {32, lo + 1, hi - 1},  {24, -5, hi},
      {24, lo, lo + 31},     {24, lo + 1, lo + 40}, {32, lo, lo + 30},     {32, lo + 2, lo + 35},
      {32, -60, -10},        {24, -64, -33},        {24, -7, 100},         {32, -1, 1000000},
      {32, -300, 5},         {24, lo, 0},
  };
  for (const auto& k : spans) {
    int32_t hs, he, ts, te, fb, lb;
    const bool split = fd__blockspanbits(k.bits, k.x1, k.x2, hs, he, ts, te, fb, lb);
    const std::string what = std::to_string(k.bits) + " " + std::to_string(k.x1) + ".." + std::to_string(k.x2);
    EXPECT_TRUE(split) << what;
    // Pixels per 12-byte block. It is 64 bits wide so that the products with fb and lb below are
    // too.
    const int64_t n = k.bits == 32 ? 3 : 4;
    // The pieces in order, empty ones left out, each as first..last pixel.
    std::vector<std::pair<int64_t, int64_t>> pieces;
    if (hs <= he) pieces.push_back({hs, he});
    if (fb <= lb) pieces.push_back({fb * n, lb * n + n - 1});
    if (ts <= te) pieces.push_back({ts, te});
    int64_t next = k.x1;
    // Each piece must begin right after the one before it, which rules out gaps and overlaps in
    // one check.
    for (const auto& [first, last] : pieces) {
      EXPECT_EQ(first, next) << what;
      next = last + 1;
    }
    // Widened before adding 1, since x2 can be INT32_MAX.
    EXPECT_EQ(next, int64_t(k.x2) + 1) << what;
    EXPECT_LT(fb, lb) << what;
    // Empty pieces are x..x-1 next to where they would lie, or 0..-1.
    if (hs > he) {
      EXPECT_TRUE((hs == k.x1 && he == int64_t(k.x1) - 1) || (hs == 0 && he == -1)) << what;
    }
    if (ts > te) {
      EXPECT_TRUE((te == k.x2 && ts == int64_t(k.x2) + 1) || (ts == 0 && te == -1)) << what;
    }
  }
  // In the first row hi - 1 = 3 * 715827882, so the last whole block is 715827881 and ends at hi -
  // 2, leaving hi - 1..hi as tail. In the second the blocks end exactly at hi; an empty tail would
  // have to start at hi + 1, which does not fit, hence 0..-1. The last row shows negative blocks:
  // -20 starts at pixel -60 and -4 ends at -10.
  struct {
    int32_t bits, x1, x2;
    int32_t hs, he, ts, te, fb, lb;
  } exact[] = {
      {32, hi - 30, hi, hi - 30, hi - 29, hi - 1, hi, 715827873, 715827881},
      {24, hi - 39, hi, hi - 39, hi - 40, 0, -1, 536870902, 536870911},
      {24, lo, lo + 31, 0, -1, lo + 32, lo + 31, -536870912, -536870905},
      {32, lo, hi, lo, lo + 1, hi - 1, hi, -715827882, 715827881},
      {32, -60, -10, -60, -61, -9, -10, -20, -4},
  };
  for (const auto& k : exact) {
    int32_t hs, he, ts, te, fb, lb;
    EXPECT_TRUE(fd__blockspanbits(k.bits, k.x1, k.x2, hs, he, ts, te, fb, lb));
    EXPECT_EQ((std::vector<int32_t>{hs, he, ts, te, fb, lb}), (std::vector<int32_t>{k.hs, k.he, k.ts, k.te, k.fb, k.lb}))
        << k.bits << " " << k.x1 << ".." << k.x2;
  }
}

}  // namespace

namespace {

struct fillcodes : tfastengine {};

// Register 20 after ops 105, 106 and 107 for each path, and equal pixels with block mode on and off.
TEST_F(fillcodes, routine_codes_and_block_mode) {
  // The block column names the pass whose code is checked. Width 10 is too short to split, so it
  // gives 324 even with block mode on, the same code that width 40 gives with it off.
  struct {
    int32_t op, bits, opacity, width;
    bool masked, block;
    int32_t code;
  } cases[] = {
      {105, 24, 255, 10, false, true, 324},  {105, 24, 255, 10, true, true, 325},
      {105, 32, 255, 10, false, true, 332},  {105, 32, 255, 10, true, true, 333},
      {105, 24, 255, 40, false, true, 396},  {105, 32, 255, 40, false, true, 396},
      {105, 24, 255, 40, true, true, 397},   {105, 32, 255, 40, true, true, 398},
      {105, 24, 255, 40, false, false, 324}, {105, 24, 100, 10, false, true, 424},
      {105, 24, 100, 10, true, true, 425},   {105, 24, 100, 40, false, true, 497},
      {105, 24, 100, 40, true, true, 498},   {105, 32, 100, 10, false, true, 532},
      {105, 32, 100, 10, true, true, 533},   {105, 32, 100, 40, false, true, 596},
      {105, 32, 100, 40, true, true, 597},   {106, 24, 255, 40, false, true, 1624},
      {106, 24, 100, 40, true, true, 1625},  {106, 32, 255, 40, false, true, 1632},
      {106, 32, 7, 40, true, true, 1633},
  };
  for (const auto& k : cases) {
    std::vector<uint8_t> result[2];
    for (const bool block : {true, false}) {
      tguarded d(k.bits, 50, 3, 5), m(8, 50, 3);
      // Only the middle row holds the value put in register 29, so a masked fill meets both
      // matching and differing rows.
      for (int32_t x = 0; x < 50; ++x) *m.px(x, 1) = 1;
      fd__reset();
      fd__setsurface(90, d.img);
      fd__setrectxywh(40, 3, 0, k.width, 3);
      fd__setint(7, k.opacity);
      fd__setint(5, block);
      fd__setcolorparts(25, 10, 20, 30, 0);
      if (k.masked) {
        fd__setmask(m.img);
        fd__setint(29, 1);
      }
      fd__op(k.op);
      if (block == k.block) {
        EXPECT_EQ(fd__get(20), k.code) << k.op << " bits " << k.bits << " o " << k.opacity;
      }
      result[block] = d.bytes();
      EXPECT_TRUE(d.guardsok());
    }
    // The codes differ between the two passes, but the pixels may not.
    EXPECT_EQ(result[0], result[1]);
  }
  // The last pass of the loop left register 5 at 0.
  fd__setint(5, 1);
}

TEST_F(fillcodes, opacity_zero_draws_nothing_and_leaves_register_20) {
  tguarded d(32, 8, 8);
  fd__setsurface(90, d.img);
  fd__setint(7, 0);
  // Register 20 reads this variable, so 77 is a marker that survives only if neither op records a
  // routine.
  fdroutine = 77;
  fd__op(105);
  fd__op(106);
  EXPECT_EQ(fd__get(20), 77);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(256, 0));
}

// The clip spans columns 2..5 and rows 2..4, the area columns 0..7 and rows 3..7. They share
// columns 2..5 and rows 3..4, so 4 * 2 = 8 pixels are drawn and counted.
TEST_F(fillcodes, solid_fill_takes_area_and_clip_and_counts_only_their_overlap) {
  tguarded d(24, 8, 8);
  fd__setsurface(90, d.img);
  fd__setrect(41, area__make(2, 2, 5, 4));
  fd__setrect(40, area__make(0, 3, 7, 7));
  fd__setcolorparts(25, 0, 0, 9, 0);
  fd__pixelcommit();
  const int64_t before = fd__pixeltotal();
  fd__op(106);
  EXPECT_EQ(fd__pixeltotal() - before, 4 * 2);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(d.px(x, y)[0], x >= 2 && x <= 5 && y >= 3 && y <= 4 ? 9 : 0);
  // Clipping must not be written back: the area register keeps its own left edge 0, not the clip's
  // 2.
  EXPECT_EQ(c().dest.left, 0);
  // Op 105 counts the visible width once per visible row.
  fd__pixelcommit();
  const int64_t mid = fd__pixeltotal();
  fd__op(105);
  EXPECT_EQ(fd__pixeltotal() - mid, 4 * 2);
}

}  // namespace

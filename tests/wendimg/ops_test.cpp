// Image operations on small hand-made images, checked against plain per-pixel models.
#include "wendimg/ops.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "wendimg/access.h"

namespace {

// Raw pixel bytes of one pixel.
std::vector<uint8_t> pixelbytes(tobjectex* im, int32_t x, int32_t y) {
  // The byte pointer is set for each depth tested here, so x * n finds the pixel at 8, 16, 24 or
  // 32 bits. Bytes come back in memory order: blue, green, red, then alpha where there is one.
  const int32_t n = img__bits(im) / 8;
  uint8_t *r8 = nullptr;
  uint16_t* r16 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  img__rowptrsall(im, y, r8, r16, r24, r32);
  return std::vector<uint8_t>(r8 + x * n, r8 + x * n + n);
}

// Whole image as rows of pixel-byte vectors.
using tgrid = std::vector<std::vector<std::vector<uint8_t>>>;
// A deep copy indexed [y][x], so a grid taken before an operation stays valid while the image is
// changed in place, resized or turned.
tgrid grid(tobjectex* im) {
  tgrid g(img__height(im));
  for (int32_t y = 0; y < img__height(im); ++y)
    for (int32_t x = 0; x < img__width(im); ++x) g[y].push_back(pixelbytes(im, x, y));
  return g;
}

// Repeatable pixels from a seed. The shift by 5 drops the low bits of the generator, which repeat
// after a few steps. It leaves 27 bits, so the alpha byte of a 32-bit pixel lies in 0 to 7.
void fillpattern(tobjectex* im, uint32_t seed) {
  for (int32_t y = 0; y < img__height(im); ++y)
    for (int32_t x = 0; x < img__width(im); ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t v = seed >> 5;
      const int32_t n = img__bits(im) / 8;
      uint8_t *r8 = nullptr;
      uint16_t* r16 = nullptr;
      tcolor24* r24 = nullptr;
      tcolor32* r32 = nullptr;
      img__rowptrsall(im, y, r8, r16, r24, r32);
      for (int32_t i = 0; i < n; ++i) r8[x * n + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Owns its image and frees it at scope end, which also covers the early return of a failed ASSERT.
// Give each image one holder, since a copy of the struct would free it twice.
struct freeimg {
  tbasicimage* im;
  ~freeimg() { obj__freeandnil(im); }
};

// Row y takes the share (y + 1) / 4 of the way to the second colour: 63.75, 127.5, 191.25 and 255
// become 64, 128, 191 and 255. The first row is thus already one step in, and the last row reaches
// the end colour exactly.
TEST(ImageOpsFill, GradientRowsRoundHalfToEven) {
  freeimg f{img__new24(3, 4)};
  ASSERT_TRUE(img__fillgradientrect(f.im, area__max(), 0x000000, 0xFFFFFF));
  const uint8_t want[4] = {64, 128, 191, 255};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(pixelbytes(f.im, x, y), std::vector<uint8_t>(3, want[y])) << y;

  // Only alphas on a 24-bit image: nothing drawn, still true.
  const tgrid before = grid(f.im);
  EXPECT_TRUE(img__fillgradient(f.im, area__max(), rgb__none, rgb__none, 0, 255));
  EXPECT_EQ(grid(f.im), before);
  // An area wholly outside: true, no change.
  EXPECT_TRUE(img__fillgradientrect(f.im, area__make(5, 5, 9, 9), 0, 0));
  EXPECT_EQ(grid(f.im), before);
}

TEST(ImageOpsFill, GradientByDepthAndChannelChoice) {
  // 32 bits, alpha only: colour bytes stay, alpha ramps 0 -> 255 over 2 rows (128, 255).
  freeimg a{img__new32(2, 2)};
  // Stored as 30, 20, 10, 40. The starting alpha of 40 differs from both ramp values, so a row the
  // ramp skipped would show.
  img__fillrgba(a.im, 10, 20, 30, 40);
  ASSERT_TRUE(img__fillgradient(a.im, area__max(), rgb__none, rgb__none, 0, 255));
  EXPECT_EQ(pixelbytes(a.im, 1, 0), (std::vector<uint8_t>{30, 20, 10, 128}));
  EXPECT_EQ(pixelbytes(a.im, 0, 1), (std::vector<uint8_t>{30, 20, 10, 255}));
  // Colour only: alpha 255; one colour missing takes the other's value.
  ASSERT_TRUE(img__fillgradient(a.im, area__max(), 0x0000FF, rgb__none, rgb__none, rgb__none));
  EXPECT_EQ(pixelbytes(a.im, 0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
  // Both: the row alpha; an out-of-range alpha is clamped.
  ASSERT_TRUE(img__fillgradient(a.im, area__make(1, 1, 1, 1), 0x00FF00, 0x00FF00, 300, 300));
  // Area edges are inclusive, so 1, 1, 1, 1 is a single pixel. Its left neighbour must keep the
  // red of the previous call.
  EXPECT_EQ(pixelbytes(a.im, 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));
  EXPECT_EQ(pixelbytes(a.im, 0, 1), (std::vector<uint8_t>{0, 0, 255, 255}));

  freeimg e{img__new8(1, 1)};
  img__fillcolor(e.im, rgb__make(10, 200, 30));
  // An 8-bit image keeps the largest of the three channels, here 200. The area fill of 1, 2, 3 in
  // the next test gives 3 by the same rule.
  EXPECT_EQ(pixelbytes(e.im, 0, 0)[0], 200);

  freeimg s{img__new(16, 2, 1)};
  ASSERT_EQ(img__bits(s.im), 16);
  img__fillcolor(s.im, rgb__make(255, 8, 16));  // red 31, green 1, blue 2
  // Each channel keeps its top five bits, 255 >> 3 = 31, 8 >> 3 = 1 and 16 >> 3 = 2, with red
  // lowest. That makes 31 + 32 + 2048 = 2111, stored low byte first as 63, 8.
  const uint16_t packed = static_cast<uint16_t>(31 | (1 << 5) | (2 << 10));
  EXPECT_EQ(pixelbytes(s.im, 1, 0), (std::vector<uint8_t>{packed & 0xFF, packed >> 8}));
  // The area fill writes 0 into 16-bit pixels.
  EXPECT_TRUE(img__fillarea(s.im, area__make(0, 0, 0, 0), 255, 255, 255, 255));
  EXPECT_EQ(pixelbytes(s.im, 0, 0), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(pixelbytes(s.im, 1, 0), (std::vector<uint8_t>{packed & 0xFF, packed >> 8}));
}

TEST(ImageOpsFill, AreaAlphaAndCheckerboardAgainstModel) {
  for (int32_t bits : {8, 24, 32}) {
    freeimg f{img__new(bits, 17, 16)};
    fillpattern(f.im, 7);
    ASSERT_TRUE(img__checkerboard(f.im, 200, 100, 50, 60));
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        // Squares are 7 pixels wide, and 17 x 16 reaches into a third column and row of them, so
        // the alternation is tested in both directions.
        const int32_t grey = ((x / 7 + y / 7) & 1) ? 190 : 140;
        // The colour weighs 60 and the grey 195, which add up to 255, but the sum is divided by
        // 256 and cut. Red at the top left is (60 * 200 + 195 * 140) >> 8 = 39300 >> 8 = 153.
        auto t = [&](int32_t c) { return static_cast<uint8_t>((60 * c + 195 * grey) >> 8); };
        std::vector<uint8_t> want;
        if (bits == 8) want = {t(200)};
        else want = {t(50), t(100), t(200)};
        if (bits == 32) want.push_back(255);
        ASSERT_EQ(pixelbytes(f.im, x, y), want) << bits << " " << x << "," << y;
      }
    // Area fill and alpha fill touch exactly the clipped area.
    const tgrid before = grid(f.im);
    // Clipping leaves x 15 to 16 and y 0 to 1 of the first area, and pixel (0, 15) of the second.
    // The two don't overlap, so one snapshot serves both checks.
    ASSERT_TRUE(img__fillarea(f.im, area__make(15, -3, 40, 1), 1, 2, 3, 4));
    ASSERT_TRUE(img__alphafillarea(f.im, area__make(0, 15, 0, 99), 9));
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        std::vector<uint8_t> want = before[y][x];
        if (x >= 15 && y <= 1) {
          if (bits == 8) want = {3};
          else want = {3, 2, 1};
          if (bits == 32) want.push_back(4);
        }
        // An 8-bit pixel is itself the value the alpha fill writes. A 24-bit pixel has no alpha
        // byte and must come through unchanged.
        if (x == 0 && y == 15) {
          if (bits == 8) want[0] = 9;
          if (bits == 32) want[3] = 9;
        }
        ASSERT_EQ(pixelbytes(f.im, x, y), want) << bits << " " << x << "," << y;
      }
  }
}

TEST(ImageOpsTurn, RotationsAgainstModel) {
  struct turncase {
    int32_t angle;
    int32_t turn;  // 0 none, 1 clockwise, 2 half, 3 counter-clockwise
  };
  // Angles go outward to the next quarter: 1 to 90 is one turn, 91 to 180 two, 181 to 270 three,
  // and negative angles mirror this. 0 shares the band of 90 and turns clockwise. Beyond 270
  // either way the image stays as it is, and the call still returns true.
  const turncase cases[] = {{0, 1},    {45, 1},    {90, 1},   {91, 2},  {180, 2},  {181, 3},  {270, 3},
                            {-90, 3},  {-1, 3},    {-91, 2},  {-180, 2}, {-181, 1}, {-270, 1}, {360, 0},
                            {271, 0},  {-271, 0}};
  for (int32_t bits : {8, 24, 32})
    for (const turncase& c : cases) {
      freeimg f{img__new(bits, 3, 2)};
      fillpattern(f.im, 11);
      const tgrid src = grid(f.im);
      ASSERT_TRUE(img__rotate(f.im, c.angle));
      const int32_t W = 3, H = 2;
      const bool quarter = c.turn == 1 || c.turn == 3;
      ASSERT_EQ(img__width(f.im), quarter ? H : W) << c.angle;
      ASSERT_EQ(img__height(f.im), quarter ? W : H) << c.angle;
      ASSERT_EQ(img__bits(f.im), bits);
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
          // Maps a source pixel to its destination. In the 3 x 2 image the top-left pixel moves to
          // (1, 0) clockwise, (2, 1) for a half turn and (0, 2) counter-clockwise. Unequal sides
          // make a missed swap of width and height visible.
          int32_t dx = x, dy = y;
          if (c.turn == 1) dx = H - 1 - y, dy = x;
          if (c.turn == 2) dx = W - 1 - x, dy = H - 1 - y;
          if (c.turn == 3) dx = y, dy = W - 1 - x;
          ASSERT_EQ(pixelbytes(f.im, dx, dy), src[y][x]) << bits << " angle " << c.angle;
        }
    }
  // Four quarter turns give the image back.
  freeimg f{img__new32(5, 3)};
  fillpattern(f.im, 3);
  const tgrid src = grid(f.im);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(img__rotate(f.im, 90));
  EXPECT_EQ(grid(f.im), src);
  freeimg s{img__new(16, 2, 2)};
  // Rotation refuses 16-bit images, whereas the flips below accept them.
  EXPECT_FALSE(img__rotate(s.im, 90));
}

TEST(ImageOpsTurn, FlipsAgainstModel) {
  struct flipcase {
    tarea area;
    int32_t l, t, r, b;  // the clamped area
  };
  // The area is clamped before it is mirrored, so the one starting at -5 swaps columns 0 and 2,
  // not columns about its unclamped centre. A right or bottom edge below its opposite is raised to
  // it, which leaves one pixel and no visible change.
  const flipcase cases[] = {{area__max(), 0, 0, 5, 4},
                            {area__make(1, 1, 3, 3), 1, 1, 3, 3},
                            {area__make(2, 0, 2, 4), 2, 0, 2, 4},  // one pixel wide
                            {area__make(-5, -5, 2, 1), 0, 0, 2, 1},
                            {area__make(4, 3, 1, 0), 4, 3, 4, 3}};  // right below left: one pixel
  for (int32_t bits : {8, 16, 24, 32})
    for (const flipcase& c : cases)
      for (int vert = 0; vert < 2; ++vert) {
        freeimg f{img__new(bits, 6, 5)};
        fillpattern(f.im, 5);
        const tgrid src = grid(f.im);
        ASSERT_TRUE(vert ? img__flipvertarea(f.im, c.area) : img__fliphorzarea(f.im, c.area));
        for (int32_t y = 0; y < 5; ++y)
          for (int32_t x = 0; x < 6; ++x) {
            int32_t sx = x, sy = y;
            if (x >= c.l && x <= c.r && y >= c.t && y <= c.b) {
              // Inside the area the offset from one edge is counted back from the other: with
              // edges 1 and 3, position 1 reads from 3 and 2 stays put. Pixels outside must not
              // move.
              if (vert) sy = c.b - (y - c.t);
              else sx = c.r - (x - c.l);
            }
            ASSERT_EQ(pixelbytes(f.im, x, y), src[sy][sx]) << bits << " vert " << vert << " " << x << "," << y;
          }
      }
}

TEST(ImageOpsDepth, TgaAutoBitsAndKeys) {
  freeimg gr{img__new32(2, 2)};
  img__fillrgba(gr.im, 90, 90, 90, 255);
  EXPECT_EQ(img__tgaautobits(gr.im), 8);  // opaque grey
  // The edits build up, so their order matters: one unequal channel rules out grey, then one alpha
  // of 254 rules out 24 bits. The setter takes the row before the column.
  img__setpixel(gr.im, 1, 1, rgb__makepixel32(90, 91, 90, 255));
  EXPECT_EQ(img__tgaautobits(gr.im), 24);
  img__setpixel(gr.im, 0, 0, rgb__makepixel32(90, 90, 90, 254));
  EXPECT_EQ(img__tgaautobits(gr.im), 32);
  freeimg e{img__new8(2, 2)};
  EXPECT_EQ(img__tgaautobits(e.im), 8);
  EXPECT_EQ(img__tgaautobits(nullptr), 32);

  freeimg k{img__new24(3, 10)};
  img__fillrgba(k.im, 1, 2, 3, 0);
  img__setpixel(k.im, 0, 0, rgb__makepixel32(10, 20, 30, 0));
  img__setpixel(k.im, 9, 0, rgb__makepixel32(40, 50, 60, 0));
  struct keycase {
    int32_t key;
    uint8_t r, g, b;
  };
  // Key -1 reads the top-left pixel and -2 the bottom-left one, which is why those two differ from
  // the rest of the image. Other keys are colour values with red in the low byte, so 0x123456
  // gives red 0x56.
  const keycase keys[] = {{0, 0, 0, 0},          {255, 255, 0, 0},     {65280, 0, 255, 0},
                          {16711680, 0, 0, 255}, {16777215, 255, 255, 255}, {-1, 10, 20, 30},
                          {-2, 40, 50, 60},      {0x123456, 0x56, 0x34, 0x12}};
  for (const keycase& c : keys) {
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_TRUE(img__keycolorbytes(k.im, c.key, r, g, b)) << c.key;
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.key;
  }
  uint8_t r = 0, g = 0, b = 0;
  EXPECT_FALSE(img__keycolorbytes(nullptr, -1, r, g, b));
  // A null image returns false but still sets the outputs, to white, replacing the zeros they
  // held.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(img__keycolor(k.im, -2), rgb__make(40, 50, 60));
  EXPECT_EQ(img__keycolorif(k.im, -2, false), rgb__none);
}

TEST(ImageOpsPalette, SmallImageIsKeptAndLargeOneReduced) {
  freeimg f{img__new32(4, 2)};
  img__fillrgba(f.im, 0, 0, 0, 200);  // key: the top-left colour, black
  img__setpixel(f.im, 0, 1, rgb__makepixel32(255, 0, 0, 200));
  img__setpixel(f.im, 1, 2, rgb__makepixel32(0, 255, 0, 200));
  img__setpixel(f.im, 1, 3, rgb__makepixel32(0, 0, 255, 200));
  const tgrid before = grid(f.im);
  tcolor24 pal[16];
  int32_t count = 0;
  std::string error;
  // Four colours fit into 16 entries, so no pixel may change. The 15 after the palette is the last
  // index of the array, and must follow its size.
  ASSERT_TRUE(img__makepalette(f.im, -1, 16, 0, pal, 15, count, error));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(grid(f.im), before);
  EXPECT_EQ((std::vector<int>{pal[1].r, pal[1].g, pal[1].b}), (std::vector<int>{255, 0, 0}));

  // 1,000 colours into 16 entries: at most 16 used, every pixel rewritten to a palette colour, alpha kept.
  freeimg big{img__new32(40, 25)};
  for (int32_t i = 0; i < 1000; ++i)
    img__setpixel(big.im, i / 40, i % 40, rgb__makepixel32(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i), 77));
  ASSERT_TRUE(img__makepalette(big.im, rgb__none, 16, 0, pal, 15, count, error));
  EXPECT_LE(count, 16);
  EXPECT_GE(count, 2);
  for (int32_t y = 0; y < 25; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const std::vector<uint8_t> p = pixelbytes(big.im, x, y);
      EXPECT_EQ(p[3], 77);
      bool found = false;
      // The search stops at count, so a pixel matching a leftover entry of the earlier palette
      // doesn't pass.
      for (int32_t i = 0; i < count; ++i) found |= pal[i].b == p[0] && pal[i].g == p[1] && pal[i].r == p[2];
      ASSERT_TRUE(found) << x << "," << y;
    }
  EXPECT_FALSE(img__makepalette(nullptr, 0, 16, 0, pal, 15, count, error));
  EXPECT_EQ(error, "Unexpected error");
}

TEST(ImageOpsRamp, EasedRampShapeAndOrder) {
  int32_t t[8] = {};
  // The second argument is the array's last index and the third the number of steps. The bounds
  // may come in either order: 255, 0 here and 0, 255 in the last call below both start at 255.
  ASSERT_TRUE(img__featherramp(t, 7, 8, 255, 0, true, false));
  // Far end first, easing toward the near end, monotone, within the bounds.
  EXPECT_EQ(t[0], 255);
  for (int i = 1; i < 8; ++i) EXPECT_LE(t[i], t[i - 1]);
  EXPECT_GE(t[7], 0);
  int32_t d[8] = {}, inv[8] = {};
  ASSERT_TRUE(img__featherramp(d, 7, 8, 0, 255, false, false));
  ASSERT_TRUE(img__featherramp(inv, 7, 8, 0, 255, true, true));
  for (int i = 0; i < 8; ++i) {
    // Clearing the first flag reverses the order of the ramp, and setting the second replaces each
    // value v by 255 - v.
    EXPECT_EQ(d[i], t[7 - i]);
    EXPECT_EQ(inv[i], 255 - t[i]);
  }
  int32_t small[2] = {-1, -1};
  EXPECT_FALSE(img__featherramp(small, 1, 1, 0, 255, true, false));
  // The count is limited to the last index plus one, so 5 becomes 1 here and 99 becomes 2 below. A
  // ramp needs two entries, and a single one is refused.
  EXPECT_FALSE(img__featherramp(small, 0, 5, 0, 255, true, false));  // count clamped to 1
  EXPECT_TRUE(img__featherramp(small, 1, 99, 0, 255, true, false));  // count clamped to 2
  EXPECT_EQ(small[0], 255);
}

TEST(ImageOpsCount, LimitedAndExactCountsAgainstModel) {
  freeimg f{img__new24(300, 1)};
  for (int32_t x = 0; x < 300; ++x) img__setpixel(f.im, 0, x, rgb__makepixel32(uint8_t(x), uint8_t(x >> 8), 0, 0));
  // The row has 300 different colours, since x >> 8 separates 256 to 299 from 0 to 43. This count
  // stops at 257, enough to tell that 256 entries won't do, while the other is exact.
  EXPECT_EQ(img__countcolors(f.im), 257);
  EXPECT_EQ(img__uniquecolors(f.im), 300);

  freeimg big{img__new32(350, 200)};
  fillpattern(big.im, 99);
  std::set<uint32_t> model;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 350; ++x) {
      const auto p = pixelbytes(big.im, x, y);
      // Alpha is left out of the model because pixels differing in alpha alone count as one
      // colour.
      model.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  EXPECT_EQ(img__uniquecolors(big.im), static_cast<int32_t>(model.size()));

  // Area (edges out of order and beyond the image) and mask.
  freeimg m{img__new8(350, 200)};
  img__fillrgba(m.im, 0, 0, 0, 0);
  // The mask is nonzero in the first ten pixels of the top row, and only those pixels are to be
  // counted.
  img__fillarea(m.im, area__make(0, 0, 9, 0), 1, 1, 1, 0);
  std::set<uint32_t> masked, area;
  for (int32_t x = 0; x < 10; ++x) {
    const auto p = pixelbytes(big.im, x, 0);
    masked.insert(p[0] | p[1] << 8 | p[2] << 16);
  }
  for (int32_t y = 190; y < 200; ++y)
    for (int32_t x = 340; x < 350; ++x) {
      const auto p = pixelbytes(big.im, x, y);
      area.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  EXPECT_EQ(img__uniquecolorsarea(area__max(), big.im, m.im), static_cast<int32_t>(masked.size()));
  // Edges given backwards are swapped here, unlike in the flips, and then clamped to the image: x
  // 340 to 349 and y 190 to 199, the 100 pixels of the model.
  EXPECT_EQ(img__uniquecolorsarea(area__make(999, 999, 340, 190), big.im, nullptr), static_cast<int32_t>(area.size()));

  freeimg grey{img__new8(4, 1)};
  img__fillrgba(grey.im, 5, 5, 5, 0);
  EXPECT_EQ(img__countcolors(grey.im), 1);
  EXPECT_EQ(img__uniquecolors(grey.im), 1);
  EXPECT_EQ(img__countcolors(nullptr), 0);
  EXPECT_EQ(img__uniquecolors(nullptr), 0);
}

}  // namespace

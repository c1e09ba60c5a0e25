// Alpha and mask tools on small hand-made images, checked against plain per-pixel models.
#include "wendimg/alpha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"

namespace {

// Small images are filled by hand, passed through one alpha or mask routine, and read back pixel
// by pixel against written-out values or a simple model. freeimg owns its image and frees it at
// the end of the scope, also when a failed ASSERT leaves the test early. The row and alpha helpers
// let the same check serve 8-bit and 32-bit images. For the smoothed masks, a test first fills a
// grid with the unsmoothed values, runs smoothmodel over it, and compares the result with what
// maskof reads from the real mask.
struct freeimg {
  tbasicimage* im;
  ~freeimg() { obj__freeandnil(im); }
};

// Asks for the row in all pixel formats but returns the byte pointer, so callers must do their own
// stepping: 4 bytes a pixel at 32 bits, 1 at 8 bits.
uint8_t* rowat(tobjectex* im, int32_t y) {
  uint8_t* r8 = nullptr;
  uint16_t* r16 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  img__rowptrsall(im, y, r8, r16, r24, r32);
  return r8;
}
// Alpha is the fourth byte of a 32-bit pixel and the whole pixel at 8 bits. At 24 bits the result
// is just a colour byte; the copy test fetches it for such a source but does not use it.
uint8_t alphaof(tobjectex* im, int32_t x, int32_t y) {
  return img__bits(im) == 32 ? rowat(im, y)[4 * x + 3] : rowat(im, y)[x];
}
void setalphaat(tobjectex* im, int32_t x, int32_t y, uint8_t a) {
  if (img__bits(im) == 32) rowat(im, y)[4 * x + 3] = a;
  else rowat(im, y)[x] = a;
}

TEST(AlphaInspect, CensusTransparencyAndLevels) {
  freeimg f{img__new32(3, 2)};
  img__fillrgba(f.im, 1, 2, 3, 255);
  setalphaat(f.im, 0, 0, 0);
  setalphaat(f.im, 2, 1, 128);
  bool z = false, full = false, part = false;
  int32_t lo = -1, hi = -1;
  // The three alphas 0, 128 and 255 set one flag each, and lo and hi receive the extremes.
  ASSERT_TRUE(img__alphacensus(f.im, z, full, part, lo, hi));
  EXPECT_TRUE(z && full && part);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  EXPECT_EQ(img__alphalevels(f.im), 3);

  freeimg rgb{img__new24(2, 2)};
  // A 24-bit image has no alpha: the census reports it as opaque throughout, while the level count
  // is 0, not 1.
  ASSERT_TRUE(img__alphacensus(rgb.im, z, full, part, lo, hi));
  EXPECT_TRUE(full);
  EXPECT_FALSE(z || part);
  EXPECT_EQ(lo, 255);
  EXPECT_EQ(hi, 255);
  EXPECT_EQ(img__alphalevels(rgb.im), 0);
  EXPECT_FALSE(img__hastransparency(rgb.im));
  EXPECT_FALSE(img__fullytransparent(rgb.im));
  EXPECT_TRUE(img__fullytransparent(nullptr));

  freeimg g{img__new32(2, 2)};
  img__fillrgba(g.im, 0, 0, 0, 255);
  bool only = false;
  // The return value tells whether there is transparency; the flag tells whether the alphas are
  // limited to 0 and 255. All 255 gives false and true, one 0 gives true and true, and a 7 turns
  // the flag off.
  EXPECT_FALSE(img__transparencyinfo(g.im, only));
  EXPECT_TRUE(only);
  setalphaat(g.im, 0, 0, 0);
  EXPECT_TRUE(img__transparencyinfo(g.im, only));
  EXPECT_TRUE(only);
  setalphaat(g.im, 1, 1, 7);
  EXPECT_TRUE(img__transparencyinfo(g.im, only));
  EXPECT_FALSE(only);
  img__setalpha(g.im, 0);
  EXPECT_TRUE(img__fullytransparent(g.im));

  freeimg many{img__new32(300, 1)};
  // The cast wraps after 255, so pixels 256 to 299 repeat the values 0 to 43 and 300 pixels hold
  // 256 levels.
  for (int32_t x = 0; x < 300; ++x) setalphaat(many.im, x, 0, static_cast<uint8_t>(x));
  EXPECT_EQ(img__alphalevels(many.im), 256);
  freeimg grey{img__new8(4, 1)};
  // At 8 bits the pixel value itself is the level, so a uniform fill counts as one.
  img__fillrgba(grey.im, 9, 9, 9, 0);
  EXPECT_EQ(img__alphalevels(grey.im), 1);
}

TEST(AlphaSet, ValueThresholdAndKeys) {
  freeimg f{img__new32(4, 1)};
  const uint8_t alphas[4] = {0, 99, 100, 255};
  for (int32_t x = 0; x < 4; ++x) img__setpixel(f.im, 0, x, rgb__makepixel32(255, 255, 255, alphas[x]));
  // img__setpixel takes y before x: this recolours the pixel at x = 1, the one that does not match
  // the white key below.
  img__setpixel(f.im, 0, 1, rgb__makepixel32(5, 6, 7, 99));
  // The threshold is inclusive: 100 becomes 255, 99 becomes 0.
  ASSERT_TRUE(img__alphathreshold(f.im, 100));
  EXPECT_EQ((std::vector<int>{alphaof(f.im, 0, 0), alphaof(f.im, 1, 0), alphaof(f.im, 2, 0), alphaof(f.im, 3, 0)}),
            (std::vector<int>{0, 0, 255, 255}));
  // Key white: white pixels transparent, others opaque, whatever their old alpha.
  ASSERT_TRUE(img__alphafromkey(f.im, 16777215));
  EXPECT_EQ((std::vector<int>{alphaof(f.im, 0, 0), alphaof(f.im, 1, 0), alphaof(f.im, 2, 0), alphaof(f.im, 3, 0)}),
            (std::vector<int>{0, 255, 0, 0}));
  int32_t count = -1;
  // The count is of pixels whose alpha changed, not of matches: the three white ones go from 0 to
  // 50, and the same call again finds them at 50 and returns false.
  EXPECT_TRUE(img__setkeyalpha(f.im, 16777215, 50, count));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(img__setkeyalpha(f.im, 16777215, 50, count));  // nothing left to change
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(img__clearkeyalphacount(f.im, rgb__make(5, 6, 7), count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(alphaof(f.im, 1, 0), 0);
  // Values above 255 are clamped.
  ASSERT_TRUE(img__setalpha(f.im, 999));
  EXPECT_EQ(alphaof(f.im, 2, 0), 255);

  // 8-bit: the value equal to the key's brightest channel becomes 0; without a key all 255.
  freeimg e{img__new8(3, 1)};
  rowat(e.im, 0)[0] = 200;
  rowat(e.im, 0)[1] = 10;
  rowat(e.im, 0)[2] = 200;
  // The area starts at x = 1 and runs past the image, so it is clipped. Pixel 0 keeps its 200
  // though it matches; pixel 1 becomes 255 and pixel 2 becomes 0.
  ASSERT_TRUE(img__alphafromkeyarea(e.im, area__make(1, 0, 9, 0), rgb__make(200, 3, 4)));
  EXPECT_EQ((std::vector<int>{rowat(e.im, 0)[0], rowat(e.im, 0)[1], rowat(e.im, 0)[2]}), (std::vector<int>{200, 255, 0}));
  ASSERT_TRUE(img__alphafromkey(e.im, rgb__none));
  EXPECT_EQ(rowat(e.im, 0)[2], 255);
  freeimg rgb{img__new24(1, 1)};
  // On a 24-bit image the keyed call returns false, but the plain one below still returns true.
  EXPECT_FALSE(img__setkeyalpha(rgb.im, 0, 0, count));
  EXPECT_TRUE(img__setalpha(rgb.im, 3));
}

TEST(AlphaCopy, DepthPairsAgainstModel) {
  // Source pixels: key colour (10, 20, 30) at x = 0, others distinct, alpha 40 + x.
  const int32_t key = rgb__make(10, 20, 30);
  // Covers 3 x 3 x 2 = 18 combinations; a fixed alpha of -1 means that the source's own alpha is
  // used.
  for (int32_t sb : {8, 24, 32})
    for (int32_t db : {8, 24, 32})
      for (int32_t fixed : {-1, 77}) {
        // The destination is one column and one row larger, so the check can see that nothing
        // beyond the source's size is touched.
        freeimg s{img__new(sb, 3, 2)}, d{img__new(db, 4, 3)};
        for (int32_t y = 0; y < 2; ++y)
          for (int32_t x = 0; x < 3; ++x)
            img__setpixel(s.im, y, x, x == 0 ? rgb__makepixel32(10, 20, 30, 40) : rgb__makepixel32(60, 70, uint8_t(80 + y), uint8_t(40 + x)));
        // The destination has the key colour at x = 1, the source at x = 0, so the result shows
        // which image was tested against the key.
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 4; ++x)
            img__setpixel(d.im, y, x, x == 1 ? rgb__makepixel32(10, 20, 30, 9) : rgb__makepixel32(1, 2, 3, 9));
        std::vector<std::vector<uint32_t>> before(3);
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 4; ++x) before[y].push_back(img__pixel32(d.im, y, x));
        ASSERT_TRUE(img__copyalphaex(s.im, d.im, key, fixed)) << sb << ">" << db;
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 4; ++x) {
            // A 24-bit destination has nowhere to keep alpha: the call succeeds and leaves every
            // pixel as it was.
            if (db == 24 || x >= 3 || y >= 2) {
              ASSERT_EQ(img__pixel32(d.im, y, x), before[y][x]) << sb << ">" << db << " outside";
              continue;
            }
            // Read back from the image, so the model need not know how a colour is turned into an
            // 8-bit value.
            const uint8_t sa = img__bits(s.im) == 8 ? rowat(s.im, y)[x] : alphaof(s.im, x, y);
            const bool smatch = sb != 8 && x == 0;
            const bool dmatch = db == 32 && x == 1;  // 8-bit sources test the destination's own pixel
            int want = 0;
            // With fixed 77, a 32-bit source gives 0 at x = 0 and 77 elsewhere. A 24-bit source
            // ignores the fixed value and gives 255. An 8-bit source into 32 bits gives 0 at x =
            // 1, and into 8 bits no key applies.
            if (sb == 32) want = smatch ? 0 : (fixed >= 0 ? fixed : sa);
            else if (sb == 24) want = smatch ? 0 : 255;
            else if (db == 32) want = dmatch ? 0 : (fixed >= 0 ? fixed : sa);
            else want = fixed >= 0 ? fixed : sa;
            ASSERT_EQ(alphaof(d.im, x, y), want) << sb << ">" << db << " fixed " << fixed << " at " << x << "," << y;
          }
      }
  freeimg small{img__new32(2, 2)}, big{img__new32(3, 3)};
  // The destination must be at least as large as the source.
  EXPECT_FALSE(img__copyalpha(big.im, small.im));
}

TEST(AlphaPack, PackAndUnpack) {
  freeimg e{img__new8(3, 2)};
  tstr8* buf = str__new();
  ASSERT_TRUE(img__alphapack(e.im, buf));
  // One byte a pixel with no row padding: 3 x 2 = 6.
  EXPECT_EQ(str__text(buf), std::string(6, '\xFF'));

  freeimg f{img__new32(3, 2)};
  img__fillrgba(f.im, 1, 1, 1, 200);
  img__setpixel(f.im, 1, 2, rgb__makepixel32(9, 9, 9, 100));
  ASSERT_TRUE(img__alphapackex(f.im, buf, rgb__make(9, 9, 9)));
  // 200 is 0xC8. The last pixel matches the key, so its alpha of 100 is packed as 0; the explicit
  // length keeps that zero byte in the expected string.
  EXPECT_EQ(str__text(buf), std::string("\xC8\xC8\xC8\xC8\xC8\x00", 6));
  freeimg rgb{img__new24(2, 1)};
  img__setpixel(rgb.im, 0, 1, rgb__makepixel32(0, 0, 0, 0));
  img__setpixel(rgb.im, 0, 0, rgb__makepixel32(5, 5, 5, 0));
  // Key 0 is black: the black pixel at x = 1 packs as 0, the other as 255.
  ASSERT_TRUE(img__alphapackex(rgb.im, buf, 0));
  EXPECT_EQ(str__text(buf), std::string("\xFF\x00", 2));

  str__settext(buf, std::string("\x01\x02\x03\x04", 4));
  // Four bytes for six pixels: they fill the first row and one pixel of the second, and the rest
  // become 0. The call after it names 9 as the filler instead.
  ASSERT_TRUE(img__alphaunpack(f.im, buf));
  EXPECT_EQ((std::vector<int>{alphaof(f.im, 0, 0), alphaof(f.im, 1, 0), alphaof(f.im, 2, 0), alphaof(f.im, 0, 1),
                              alphaof(f.im, 1, 1), alphaof(f.im, 2, 1)}),
            (std::vector<int>{1, 2, 3, 4, 0, 0}));
  ASSERT_TRUE(img__alphaunpackex(f.im, buf, 9, false));
  EXPECT_EQ(alphaof(f.im, 2, 1), 9);
  // Without the flag 24-bit images stay; with it they take grey.
  ASSERT_TRUE(img__alphaunpack(rgb.im, buf));
  EXPECT_EQ(img__pixel(rgb.im, 0, 0), rgb__make(5, 5, 5));
  ASSERT_TRUE(img__alphaunpackex(rgb.im, buf, 0, true));
  // The second byte of the buffer, 2, goes into all three channels.
  EXPECT_EQ(img__pixel(rgb.im, 0, 1), rgb__make(2, 2, 2));
  ASSERT_TRUE(img__alphaunpackex(e.im, buf, 7, true));
  EXPECT_EQ(rowat(e.im, 1)[2], 7);
  str__free(buf);
}

// The smoothing passes as a plain model: in place, alternating direction, zeros kept.
void smoothmodel(std::vector<std::vector<int>>& m, int level) {
  const int h = static_cast<int>(m.size()), w = static_cast<int>(m[0].size());
  // Levels below 10 make two passes; level 10 makes three.
  const int passes = std::max(level / 5, 1) + 1;
  for (int p = 0; p < passes; ++p)
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w; ++i) {
        // Values are replaced in place, so a pixel averages neighbours already smoothed in this
        // pass. The scan direction therefore changes the result and must match the routine's.
        const int x = p % 2 == 0 ? i : w - 1 - i;
        // A zero is not rewritten, but it still pulls its neighbours' averages down.
        if (m[y][x] == 0) continue;
        long sum = 0;
        int n = 0;
        std::vector<std::pair<int, int>> offs = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        if (level > 2) offs.insert(offs.end(), {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}});
        // Neighbours outside the grid are left out of both the sum and the count, so a corner
        // averages three values at levels 1 and 2.
        for (auto [dx, dy] : offs)
          if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) sum += m[y + dy][x + dx], ++n;
        // Under the default rounding mode ties go to the even number: a sum of 10 over 4 gives 2,
        // not 3.
        m[y][x] = static_cast<int>(std::nearbyint(static_cast<double>(sum) / n));
      }
}

// Reads only the top-left w x h part, so a mask larger than its image can be compared too.
std::vector<std::vector<int>> maskof(tobjectex* mask, int w, int h) {
  std::vector<std::vector<int>> m(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m[y][x] = alphaof(mask, x, y);
  return m;
}

TEST(AlphaMask, KeyLevelsZeroOneTwo) {
  freeimg im{img__new24(5, 5)};
  img__fillrgba(im.im, 200, 200, 200, 0);
  img__setpixel(im.im, 2, 2, rgb__makepixel32(255, 0, 255, 0));
  img__setpixel(im.im, 0, 0, rgb__makepixel32(1, 2, 3, 0));

  // Level 0, the top-left colour as key: exact, no smoothing.
  freeimg m{img__new8(5, 5)};
  int32_t kc = 0;
  // Key -1 means the colour of the top-left pixel, and kc returns the colour that was used.
  ASSERT_TRUE(img__makemask(im.im, m.im, 0, -1, kc));
  EXPECT_EQ(kc, rgb__make(1, 2, 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(alphaof(m.im, x, y), (x == 0 && y == 0) ? 0 : 255);

  // Levels 1 and 2 around the one magenta pixel: fixed values, then the smoothing passes.
  for (int level : {1, 2}) {
    std::vector<std::vector<int>> want(5, std::vector<int>(5, 255));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        // Steps along x plus steps along y from the key pixel. Before smoothing, the middle row is
        // 255 110 0 110 255 at level 1 and 110 30 0 30 110 at level 2.
        const int d = std::abs(x - 2) + std::abs(y - 2);
        const bool diag = std::abs(x - 2) == 1 && std::abs(y - 2) == 1;
        const bool two = d == 2 && (x == 2 || y == 2);
        if (d == 0) want[y][x] = 0;
        else if (d == 1) want[y][x] = level == 1 ? 110 : 30;
        else if (level == 2 && (diag || two)) want[y][x] = 110;
      }
    smoothmodel(want, level);
    // One larger each way and 32-bit, to show that a mask need not match the image in size or
    // depth.
    freeimg m32{img__new32(6, 6)};
    ASSERT_TRUE(img__makemask(im.im, m32.im, level, rgb__make(255, 0, 255), kc));
    EXPECT_EQ(maskof(m32.im, 5, 5), want) << "level " << level;
  }
}

TEST(AlphaMask, EdgeRingsAndDistanceRamp) {
  freeimg im{img__new24(7, 6)};
  img__fillrgba(im.im, 50, 60, 70, 0);
  int32_t kc = 0;
  // Level 2 without key: ring 0 is 30, ring 1 is 110, the rest 255, then smoothing.
  std::vector<std::vector<int>> want(6, std::vector<int>(7, 255));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      // The distance to the nearest edge, with 6 and 5 as the last column and row: (3, 2) is on
      // ring 2 and starts at 255.
      const int ring = std::min(std::min(x, y), std::min(6 - x, 5 - y));
      if (ring == 0) want[y][x] = 30;
      if (ring == 1) want[y][x] = 110;
    }
  smoothmodel(want, 2);
  freeimg m{img__new8(7, 6)};
  ASSERT_TRUE(img__makemask(im.im, m.im, 2, rgb__none, kc));
  EXPECT_EQ(kc, rgb__none);
  EXPECT_EQ(maskof(m.im, 7, 6), want);

  // Level 6 around a key pixel: 0 at the key, growing with distance, opaque far away.
  freeimg big{img__new32(21, 21)};
  img__fillrgba(big.im, 0, 0, 0, 255);
  img__setpixel(big.im, 10, 10, rgb__makepixel32(255, 255, 255, 255));
  // Without a mask image the result goes into the image's own alpha, which needs 32 bits; the
  // 24-bit image at the end of this test fails for that reason.
  ASSERT_TRUE(img__makemask(big.im, nullptr, 6, 16777215, kc));  // the image's own alpha is the mask
  EXPECT_EQ(alphaof(big.im, 10, 10), 0);
  // Stops at d = 9, because d + 1 then reads column 20, the last one. Only order and rough bounds
  // are checked here, not exact values.
  for (int d = 1; d < 10; ++d) EXPECT_LE(alphaof(big.im, 10 + d, 10), alphaof(big.im, 10 + d + 1, 10)) << d;
  EXPECT_LT(alphaof(big.im, 11, 10), 200);
  EXPECT_GE(alphaof(big.im, 20, 20), 250);

  // Level -1 copies alpha; a smaller mask fails; a 24-bit mask is left alone.
  freeimg src{img__new32(2, 1)};
  img__setpixel(src.im, 0, 0, rgb__makepixel32(0, 0, 0, 12));
  img__setpixel(src.im, 0, 1, rgb__makepixel32(0, 0, 0, 34));
  freeimg m8{img__new8(2, 1)};
  ASSERT_TRUE(img__makemask(src.im, m8.im, -1, rgb__none, kc));
  EXPECT_EQ(rowat(m8.im, 0)[0], 12);
  EXPECT_EQ(rowat(m8.im, 0)[1], 34);
  freeimg tiny{img__new8(1, 1)};
  EXPECT_FALSE(img__makemask(src.im, tiny.im, 0, rgb__none, kc));
  freeimg m24{img__new24(2, 1)};
  img__fillrgba(m24.im, 1, 2, 3, 0);
  // A 24-bit mask is reported as success though nothing is written to it.
  EXPECT_TRUE(img__makemask(src.im, m24.im, 3, rgb__none, kc));
  EXPECT_EQ(img__pixel(m24.im, 0, 1), rgb__make(1, 2, 3));
  freeimg rgb{img__new24(2, 1)};
  EXPECT_FALSE(img__makemask(rgb.im, nullptr, 0, rgb__none, kc));
}

TEST(AlphaMask, MaskRingWritesOneClampedOutline) {
  // A 6 x 5 grid of 255; each case draws one ring and the whole grid is compared.
  const struct {
    // The corners are inclusive, so equal corners give a ring of one cell.
    int32_t l, t, r, b, value;
    bool drawn;
    std::vector<std::string> want;  // '#' the ring's value, '.' untouched
  } cases[] = {
      {1, 1, 4, 3, 300, true, {"......", ".####.", ".#..#.", ".####.", "......"}},
      {0, 0, 5, 4, 0, true, {"######", "#....#", "#....#", "#....#", "######"}},
      {2, 2, 2, 2, 77, true, {"......", "......", "..#...", "......", "......"}},
      // Partly outside: only the positions inside are written.
      {-1, 3, 2, 6, 9, true, {"......", "......", "......", "###...", "..#..."}},
      // A ring inset past the middle is empty and skipped.
      {3, 3, 2, 1, 50, false, {"......", "......", "......", "......", "......"}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> mask(30, 255);
    // A ring partly outside keeps its true sides: for -1, 3, 2, 6 the top row shows at x = 0 to 2
    // and the right side at x = 2 in row 4, while the left and bottom sides fall off the grid.
    EXPECT_EQ(img__maskring(mask.data(), 6, 5, c.l, c.t, c.r, c.b, c.value), c.drawn) << c.l << "," << c.t;
    // The ring's value is kept within 1 to 254, so 300 is written as 254 and 0 as 1; neither full
    // transparency nor full opacity comes from a ring.
    const int32_t v = std::clamp(c.value, 1, 254);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(mask[y * 6 + x], c.want[y][x] == '#' ? v : 255) << c.l << "," << c.t << " at " << x << "," << y;
  }
  std::vector<int32_t> one(1, 5);
  // A null mask or a zero width returns false before any cell is written.
  EXPECT_FALSE(img__maskring(nullptr, 1, 1, 0, 0, 0, 0, 9));
  EXPECT_FALSE(img__maskring(one.data(), 0, 1, 0, 0, 0, 0, 9));
  EXPECT_EQ(one[0], 5);
}

}  // namespace

// Text measured and drawn through the layer's GDI text functions into a bitmap's memory context, and
// the three picture sizing rules.
#include "wendimg/imgtext.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "wendimg/access.h"
#include "wendimg/imgtest.h"
#include "wendimg/ops.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers.h"

namespace {

constexpr int32_t kwhite = 0xFFFFFF;
constexpr int32_t kblack = 0x000000;
constexpr int32_t kblue = 0xFF0000;  // colour values keep red in the low byte

// A 32-bit bitmap filled white, with a font selected.
struct canvas {
  twinbmp* bmp = nullptr;
  canvas(int32_t w, int32_t h, int32_t points, bool bold = false, int32_t back = kwhite) {
    bmp = img__newwin32(w, h);
    img__fillcolor(bmp, kwhite);
    bmp->setfont("Arial", false, bold, points, kblack, back);
  }
  ~canvas() { obj__freeandnil(bmp); }
  SIZE extent(const std::string& text) const {
    SIZE s{-1, -1};
    img__textextent(bmp->dc, text, s);
    return s;
  }
  int32_t colour(int32_t x, int32_t y) const { return img__pixel(bmp, y, x) & 0xFFFFFF; }
};

struct sizecase {
  const char* routine;
  int32_t bw, bh, w, h, ew, eh;
};

TEST(imgtext, sizingroutinesgivethestatedsizes) {
  const sizecase cases[] = {
      {"fit", 100, 100, 400, 200, 100, 50},   // shrinks, keeping the ratio
      {"fit", 100, 100, 50, 40, 50, 40},      // a size that fits is unchanged, never enlarged
      {"fit", 0, 100, 50, 40, 1, 1},          // a box of width 0 still gives width 1
      {"fit", 100, 10, 50, 40, 12, 10},       // only the height is too big; 12.5 rounds half to even
      {"fit", 100, 100, 0, -5, 1, 1},         // sizes are raised to at least 1
      {"fit", 2, 100, 4, 5, 2, 2},            // 2.5 rounds half to even
      {"fit", 2, 100, 4, 7, 2, 4},            // 3.5 rounds half to even
      {"scaletofit", 100, 100, 50, 40, 100, 80},
      {"scaletofit", 0, 100, 50, 40, 50, 40},  // the zero side counts as scale 1 and the smaller wins
      {"scaletofit", 100, 100, 400, 200, 100, 50},
      {"scaletofit", 2, 100, 4, 5, 2, 2},      // 2.5 rounds half to even
      {"scaletofit", -3, -3, 7, 9, 7, 9},      // both sides scale 1
      {"scaletofill", 100, 100, 400, 200, 200, 100},
      {"scaletofill", 100, 100, 50, 40, 125, 100},
      {"scaletofill", 0, 0, 400, 200, 2, 1},   // the box is raised to 1 x 1
      {"scaletofill", 2, 1, 4, 5, 2, 2},       // 2.5 rounds half to even
  };
  for (const sizecase& c : cases) {
    int32_t w = -7, h = -7;
    const std::string r = c.routine;
    if (r == "fit") img__fitsize(c.bw, c.bh, c.w, c.h, w, h);
    else if (r == "scaletofit") img__scaletofit(c.bw, c.bh, c.w, c.h, w, h);
    else img__scaletofill(c.bw, c.bh, c.w, c.h, w, h);
    EXPECT_EQ(w, c.ew) << r << " " << c.w << "x" << c.h << " into " << c.bw << "x" << c.bh;
    EXPECT_EQ(h, c.eh) << r << " " << c.w << "x" << c.h << " into " << c.bw << "x" << c.bh;
  }
}

// Over many sizes: fitting never leaves the box and fills it on one side, filling covers the box and
// meets it on one side, shrinking never enlarges.
TEST(imgtext, fitpicksthelargestsizethatfitsandfillcovers) {
  std::mt19937 rng(11);
  for (int i = 0; i < 5000; ++i) {
    const int32_t bw = 1 + int32_t(rng() % 900), bh = 1 + int32_t(rng() % 900);
    const int32_t w = 1 + int32_t(rng() % 3000), h = 1 + int32_t(rng() % 3000);
    int32_t fw, fh, sw, sh, cw, ch;
    img__scaletofit(bw, bh, w, h, fw, fh);
    ASSERT_LE(fw, bw);
    ASSERT_LE(fh, bh);
    ASSERT_TRUE(fw == bw || fh == bh) << w << "x" << h << " into " << bw << "x" << bh << " gave " << fw << "x" << fh;
    img__scaletofill(bw, bh, w, h, cw, ch);
    ASSERT_GE(cw, bw);
    ASSERT_GE(ch, bh);
    ASSERT_TRUE(cw == bw || ch == bh);
    img__fitsize(bw, bh, w, h, sw, sh);
    ASSERT_LE(sw, std::min(bw, w));
    ASSERT_LE(sh, std::min(bh, h));
    if (w <= bw && h <= bh) {
      ASSERT_EQ(sw, w);
      ASSERT_EQ(sh, h);
    }
  }
}

TEST(imgtext, contextzeromeasuresnothinganddrawsnothing) {
  SIZE s{55, 66};
  img__textextent(nullptr, "Hello", s);
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(s.cy, 0);
  EXPECT_FALSE(img__textout(nullptr, false, RECT{0, 0, 10, 10}, 0, 0, "Hello"));
}

TEST(imgtext, widthsgrowwiththetextandboldiswider) {
  canvas normal(64, 64, 12);
  canvas bold(64, 64, 12, true);
  canvas large(64, 64, 24);
  int32_t last = 0;
  for (const char* t : {"", "i", "ii", "iii", "iiiW", "iiiWW"}) {
    const SIZE s = normal.extent(t);
    if (*t) EXPECT_GT(s.cx, last) << t;
    else EXPECT_EQ(s.cx, 0);
    last = s.cx;
    EXPECT_GT(s.cy, 0);
  }
  EXPECT_GT(normal.extent("W").cx, normal.extent("i").cx);
  EXPECT_GT(bold.extent("Hello, World").cx, normal.extent("Hello, World").cx);
  // The height tracks the font size and does not depend on the text.
  EXPECT_EQ(normal.extent("i").cy, normal.extent("Wg").cy);
  EXPECT_GT(large.extent("x").cy, normal.extent("x").cy + normal.extent("x").cy / 2);
  // The bitmap's own text height goes through the same measure.
  EXPECT_EQ(normal.bmp->textheight(), normal.extent("aH#W!fq").cy);
  // Bytes above 127 are 1252 characters with their own advances.
  EXPECT_GT(normal.extent("\xC4\xC4").cx, normal.extent("\xC4").cx);
}

TEST(imgtext, inkliesinsidethemeasuredbox) {
  for (const char* text : {"Hello Wg", "My quiz", "\xC4pfel 1,5 \x80"}) {
    canvas c(200, 60, 14);
    const SIZE s = c.extent(text);
    const int32_t x0 = 20, y0 = 12;
    ASSERT_TRUE(img__textout(c.bmp->dc, true, RECT{0, 0, 200, 60}, x0, y0, text));
    int32_t ink = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        if (c.colour(x, y) == kwhite) continue;
        ++ink;
        EXPECT_TRUE(x >= x0 && x < x0 + s.cx && y >= y0 && y < y0 + s.cy)
            << text << ": ink at " << x << "," << y << " outside " << s.cx << "x" << s.cy;
      }
    EXPECT_GT(ink, 20) << text;
  }
}

// Opaque output fills the whole clip rectangle with the background colour; transparent output changes
// nothing in it away from the text. Neither touches a pixel outside the rectangle, even for text
// running past its edge.
TEST(imgtext, opaquefillstheclipandtransparentdoesnot) {
  struct modecase {
    bool transparent;
    int32_t expectedaway;  // colour inside the rectangle, away from the text
  };
  for (const modecase m : {modecase{false, kblue}, modecase{true, kwhite}}) {
    canvas c(120, 60, 12, false, kblue);
    // Transparent background mode, so only the rectangle fill can bring the background colour.
    win____SetBkMode(c.bmp->dc, TRANSPARENT);
    const RECT clip{10, 8, 70, 50};
    const uint32_t alphabefore = img__pixel32(c.bmp, 20, 20) >> 24;
    const std::string text = "Wide text running far past the edge";
    ASSERT_TRUE(img__textout(c.bmp->dc, m.transparent, clip, 14, 10, text));
    const SIZE s = c.extent(text);
    int32_t ink = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 120; ++x) {
        const int32_t col = c.colour(x, y);
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        if (!inside) {
          ASSERT_EQ(col, kwhite) << "mode " << m.transparent << " at " << x << "," << y;
          continue;
        }
        // Touched pixels of a 32-bit bitmap are left with alpha 0; untouched ones keep theirs.
        if (!m.transparent) {
          ASSERT_EQ(img__pixel32(c.bmp, y, x) >> 24, 0u);
        } else if (col == kwhite) {
          ASSERT_EQ(img__pixel32(c.bmp, y, x) >> 24, alphabefore);
        }
        const bool textrow = y >= 10 && y < 10 + s.cy && x >= 14;
        if (!textrow) EXPECT_EQ(col, m.expectedaway) << "mode " << m.transparent << " at " << x << "," << y;
        else if (col != m.expectedaway) ++ink;
      }
    EXPECT_GT(ink, 20) << "mode " << m.transparent;
  }
}

// With no text, opaque output is a plain fill of the rectangle (clipped to the bitmap) and
// transparent output draws nothing.
TEST(imgtext, emptytextfillsonlywhenopaque) {
  for (const bool transparent : {false, true}) {
    canvas c(40, 30, 10, false, kblue);
    ASSERT_TRUE(img__textout(c.bmp->dc, transparent, RECT{30, 20, 60, 50}, 0, 0, ""));
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const bool inside = !transparent && x >= 30 && y >= 20;
        ASSERT_EQ(c.colour(x, y), inside ? kblue : kwhite) << transparent << " at " << x << "," << y;
      }
  }
}

}  // namespace

// The built-in background textures: each decodes from its style's byte block at its stated format and
// size, the JPEG and PNG blocks read the same in the system's image tools, every texture's opposite
// edges continue each other, and a contact sheet of each texture tiled 2 x 2 is written under the
// build tree (testdata/back_sheet/) for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "wendgui/guitest.h"
#include "wendgui/backstyles.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendshell/monitors.h"
#include "wendzip/zip.h"

namespace {

struct expected {
  const char* name;
  const char* format;  // "JPEG", "PNG" or "ZLIB" (a zlib stream of a TJ32 picture)
  int32_t w, h;
};
constexpr expected ktextures[] = {
    {"Fuzz", "JPEG", 207, 168},   {"Plaster", "JPEG", 294, 294}, {"Stone", "JPEG", 345, 317},
    {"Balls", "ZLIB", 1038, 766}, {"Pitted", "JPEG", 96, 96},    {"Vain", "JPEG", 96, 96},
    {"Ivy", "JPEG", 189, 189},    {"Swell", "JPEG", 200, 200},   {"Metal", "PNG", 190, 124},
    {"Clouds", "JPEG", 1228, 540},
};

std::string formatof(const std::string& b) {
  if (b.size() > 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) return "JPEG";
  if (b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "PNG";
  if (b.size() > 2 && uint8_t(b[0]) == 0x78 && ((uint8_t(b[0]) << 8) | uint8_t(b[1])) % 31 == 0) return "ZLIB";
  return "?";
}

// Mean absolute byte difference between two rows (or two columns) of a 32-bit picture.
double linediff(tobjectex* im, bool rows, int32_t a, int32_t b) {
  const int32_t n = rows ? img__width(im) : img__height(im);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = rows ? img__pixel32(im, a, i) : img__pixel32(im, i, a);
    const uint32_t q = rows ? img__pixel32(im, b, i) : img__pixel32(im, i, b);
    for (int32_t sh = 0; sh < 32; sh += 8) sum += std::abs(int32_t((p >> sh) & 255) - int32_t((q >> sh) & 255));
  }
  return sum / (4.0 * n);
}

class BackTextures : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!img__started()) img__start();
    jpg__start();
  }
};

TEST_F(BackTextures, DecodeSeamlesslyAndMakeASheet) {
  const std::string dir = tw__testdir("back_sheet");
  constexpr int32_t kcell = 300;  // each sheet cell: a window around the point where four copies meet
  tbasicimage* sheet = img__new32(kcell * 5, kcell * 2);
  std::string identifyargs;
  for (int32_t t = 0; t < 10; ++t) {
    const expected& e = ktextures[t];
    int32_t index = 0;
    ASSERT_TRUE(back__findstyle(e.name, index)) << e.name;
    const tbackstyle& s = *back__style(index);
    const std::string bytes(reinterpret_cast<const char*>(s.data), size_t(s.datasize));
    ASSERT_EQ(formatof(bytes), e.format) << e.name;

    if (std::string(e.format) == "ZLIB") {
      tstr8* inflated = str__newtext(bytes);
      ASSERT_TRUE(zip__decompress(inflated, 64 << 20)) << e.name;
      EXPECT_EQ(str__text(inflated).compare(0, 6, "tj32::"), 0) << e.name;
      obj__freeandnil(inflated);
    } else {
      const std::string file = dir + "/" + e.name + (std::string(e.format) == "PNG" ? ".png" : ".jpg");
      tw__writeall(file, bytes);
      identifyargs += " '" + file + "'";
    }
    // Read as the background manager reads it: format by content.
    tstr8* b = str__newtext(bytes);
    tbasicimage* im = img__new32(1, 1);
    std::string error;
    ASSERT_TRUE(img__fromdata(im, b, error)) << e.name << ": " << error;
    obj__freeandnil(b);
    img__setbits(im, 32);
    const int32_t w = img__width(im), h = img__height(im);
    EXPECT_EQ(w, e.w) << e.name;
    EXPECT_EQ(h, e.h) << e.name;

    // The wrap from the last row to the first (and from the last column to the first) is no rougher
    // than the picture's own steps between neighbouring rows and columns: it stays within the
    // 95th percentile of them, where a seam would stand out as the roughest step of all.
    for (const bool rows : {true, false}) {
      const int32_t n = rows ? h : w;
      std::vector<double> steps;
      for (int32_t i = 0; i + 1 < n; ++i) steps.push_back(linediff(im, rows, i, i + 1));
      std::sort(steps.begin(), steps.end());
      const double p95 = steps[size_t(0.95 * double(steps.size() - 1))];
      const double wrap = linediff(im, rows, n - 1, 0);
      std::printf("%-8s %s p95 %.2f max %.2f wrap %.2f\n", e.name, rows ? "rows" : "cols", p95, steps.back(), wrap);
      EXPECT_LE(wrap, p95) << e.name << (rows ? " rows" : " columns");
    }

    // 2 x 2 tiling, written whole, and a window around its centre on the sheet.
    tbasicimage* tiled = img__new32(2 * w, 2 * h);
    for (int32_t y = 0; y < 2 * h; ++y)
      for (int32_t x = 0; x < 2 * w; ++x) img__setpixel(tiled, y, x, img__pixel32(im, y % h, x % w) | 0xFF000000u);
    const int32_t cx = (t % 5) * kcell, cy = (t / 5) * kcell;
    for (int32_t y = 0; y < kcell; ++y)
      for (int32_t x = 0; x < kcell; ++x) {
        const int32_t sx = w - kcell / 2 + x, sy = h - kcell / 2 + y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 2 * w && sy < 2 * h;
        img__setpixel(sheet, cy + y, cx + x, inside ? img__pixel32(tiled, sy, sx) : 0xFF202020u);
      }
    tstr8* png = str__new();
    ASSERT_TRUE(img__todata(tiled, png, "png", error)) << error;
    tw__writeall(dir + "/" + e.name + "_2x2.png", png->text());
    obj__freeandnil(png);
    obj__freeandnil(tiled);
    obj__freeandnil(im);
  }
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(dir + "/textures.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);

  // The system's own image tools read the JPEG and PNG blocks at the same sizes.
  std::string want;
  for (const expected& e : ktextures)
    if (std::string(e.format) != "ZLIB") want += std::string(e.format) + " " + std::to_string(e.w) + " " + std::to_string(e.h) + "\n";
  EXPECT_EQ(tw__capture("identify -format '%m %w %h\\n'" + identifyargs), want);
}

// The generated styles on a small monitor, each picture tiled over a cell (transparent parts over a
// chequerboard), in table order: a sheet for a person to look at.
TEST_F(BackTextures, GeneratedStylesSheet) {
  plat__testsetmonitors({{{0, 0, 240, 160}, {0, 0, 240, 140}, 96}});
  mon__scan();
  back__testreset();
  back__buildstyles();
  constexpr int32_t kw = 120, kh = 120, kcolumns = 13;
  tbasicimage* sheet = img__new32(kw * kcolumns, kh * 4);
  trawimage* pic = img__newraw32(1, 1);
  int32_t cell = 0;
  for (int32_t i = 0; i < back__count(); ++i) {
    const tbackstyle& s = *back__style(i);
    if (s.spec.empty()) continue;
    ASSERT_TRUE(back__renderspec(pic, s.spec)) << s.name;
    const int32_t w = img__width(pic), h = img__height(pic);
    const int32_t cx = (cell % kcolumns) * kw, cy = (cell / kcolumns) * kh;
    for (int32_t y = 0; y < kh - 2; ++y)
      for (int32_t x = 0; x < kw - 2; ++x) {
        const uint32_t p = img__pixel32(pic, y % h, x % w);
        const uint32_t a = p >> 24, board = ((x / 6 + y / 6) % 2) ? 0x606060u : 0x909090u;
        uint32_t out = 0xFF000000u;
        for (int32_t sh = 0; sh < 24; sh += 8)
          out |= ((((p >> sh) & 255) * a + ((board >> sh) & 255) * (255 - a)) / 255) << sh;
        img__setpixel(sheet, cy + y, cx + x, out);
      }
    ++cell;
  }
  EXPECT_EQ(cell, 52);
  tstr8* png = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(tw__testdir("back_generated") + "/generated.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(pic);
  obj__freeandnil(sheet);
}

}  // namespace

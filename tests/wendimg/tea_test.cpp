// TEA pictures: round trips at every depth and version, hand-made files that pin the bytes, keyed
// reads, refused headers and sizes, and pixels the runs leave untouched.
#include "wendimg/tea.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registertea();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 255));
  return s;
}
std::string run4(uint8_t r, uint8_t g, uint8_t b, uint8_t n) { return {char(r), char(g), char(b), char(n)}; }
std::string tea1(int32_t w, int32_t h) { return "TEA1#" + le32(w) + le32(h); }
std::string tea23(char version, bool transparent, bool flag2, int32_t a, int32_t b, int32_t w, int32_t h) {
  return std::string("TEA") + version + "#" + char(transparent) + char(flag2) + le32(0) + le32(a) + le32(b) +
         le32(w) + le32(h);
}

// A picture with long runs, runs crossing row ends, single pixels and (at 32 bits) varied alpha.
void paint(tobjectex* img) {
  const int32_t w = img__width(img), h = img__height(img);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t band = (y * w + x) / 97;
      const uint8_t r = uint8_t(band * 40), g = uint8_t(x % 5 == 0 ? 200 : 17), b = uint8_t(y * 3);
      const uint8_t a = uint8_t(x < 3 ? 0 : x < 6 ? 128 : 255);
      img__setpixel(img, y, x, uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24));
    }
}

bool samepixels(tobjectex* a, tobjectex* b) {
  if (img__width(a) != img__width(b) || img__height(a) != img__height(b)) return false;
  for (int32_t y = 0; y < img__height(a); ++y)
    for (int32_t x = 0; x < img__width(a); ++x)
      if (img__pixel32(a, y, x) != img__pixel32(b, y, x)) return false;
  return true;
}

TEST(tea, roundtripseverydepthandversion) {
  struct tcase {
    int32_t bits;
    char kind;  // 'b' tbasicimage, 'r' trawimage, 'w' twinbmp
    bool transparent, flag2;
    const char* signature;
    uint8_t readtransparent, readflag2;
  } cases[] = {
      {8, 'b', false, false, "TEA2#", 0, 0},  {8, 'r', true, true, "TEA2#", 1, 1},
      {24, 'b', true, false, "TEA1#", 1, 1},  {24, 'r', false, true, "TEA2#", 0, 1},
      {24, 'w', false, false, "TEA2#", 0, 0},
      {32, 'b', false, false, "TEA3#", 1, 0},  // alpha below 255 sets the flag whatever was passed
      {32, 'r', true, true, "TEA3#", 1, 1},   {32, 'w', true, false, "TEA3#", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, class " << c.kind << ", flags " << c.transparent << c.flag2);
    tobjectex* img = c.kind == 'r'   ? static_cast<tobjectex*>(img__newraw(c.bits, 613, 7))
                     : c.kind == 'w' ? static_cast<tobjectex*>(img__newwin(c.bits, 613, 7))
                                     : static_cast<tobjectex*>(img__new(c.bits, 613, 7));
    paint(img);
    tstr8* s = str__new();
    std::string error;
    ASSERT_TRUE(tea__write(img, c.transparent, c.flag2, 77, -5, s, error)) << error;
    const std::string bytes = str__text(s);
    EXPECT_EQ(bytes.substr(0, 5), c.signature);
    int32_t w = 0, h = 0, offset = 0, version = 0, ra = 0, rb = 0;
    bool t = false, f2 = false;
    ASSERT_TRUE(tea__readheader(s, w, h, offset, version, ra, rb, t, f2));
    EXPECT_EQ(w, 613);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(offset, c.signature[3] == '1' ? 13 : 27);
    if (c.signature[3] != '1') {
      EXPECT_EQ(ra, 77);
      EXPECT_EQ(rb, -5);
    }
    // Every run is whole and counts 1..250, and the runs cover the image exactly.
    const size_t runsize = c.bits == 32 ? 5 : 4;
    ASSERT_EQ((bytes.size() - size_t(offset)) % runsize, 0u);
    int64_t covered = 0;
    for (size_t p = size_t(offset); p < bytes.size(); p += runsize) {
      const int n = uint8_t(bytes[p + 3]);
      EXPECT_TRUE(n >= 1 && n <= 250) << n;
      covered += n;
    }
    EXPECT_EQ(covered, 613 * 7);

    tbasicimage* back = img__new(c.bits, 1, 1);
    ASSERT_TRUE(tea__read(back, s, false, w, h));
    EXPECT_TRUE(samepixels(img, back));
    EXPECT_EQ(back->ai.transparent, c.readtransparent);
    EXPECT_EQ(back->ai.flag2, c.readflag2);
    obj__freeandnil(back);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(tea, handmadebytes) {
  std::string error;
  // A 600-pixel row of one colour: runs of 250, 250 and 100.
  tbasicimage* row = img__new24(600, 1);
  img__fillrgba(row, 10, 20, 30, 255);
  tstr8* s = str__new();
  ASSERT_TRUE(tea__write(row, false, false, 0, 0, s, error));
  EXPECT_EQ(str__text(s), tea23('2', false, false, 0, 0, 600, 1) + run4(10, 20, 30, 250) + run4(10, 20, 30, 250) +
                              run4(10, 20, 30, 100));
  // A single black pixel: one run (0, 0, 0, 1); transparent without the second flag gives TEA1.
  tbasicimage* dot = img__new24(1, 1);
  img__fillrgba(dot, 0, 0, 0, 255);
  ASSERT_TRUE(tea__write(dot, true, false, 0, 0, s, error));
  EXPECT_EQ(str__text(s), tea1(1, 1) + run4(0, 0, 0, 1));
  // At 32 bits alpha is part of the colour and follows the count.
  tbasicimage* dot32 = img__new32(3, 1);
  img__fillrgba(dot32, 0, 0, 0, 255);
  img__setpixel(dot32, 0, 2, 0x80010203);
  ASSERT_TRUE(tea__write(dot32, false, false, 0, 0, s, error));
  EXPECT_EQ(str__text(s), tea23('3', true, false, 0, 0, 3, 1) + run4(0, 0, 0, 2) + char(255) +
                              run4(1, 2, 3, 1) + char(0x80));
  obj__freeandnil(s);
  obj__freeandnil(row);
  obj__freeandnil(dot);
  obj__freeandnil(dot32);
}

TEST(tea, keyedreadsmakethefirstruncolourtransparent) {
  // 3 x 2: a count-0 run covers nothing and gives no key; red is the first real run.
  const std::string runs = run4(9, 9, 9, 0) + run4(255, 0, 0, 2) + run4(0, 0, 255, 1) + run4(255, 0, 0, 1) +
                           run4(0, 200, 100, 2) + run4(1, 1, 1, 9);
  const uint32_t keyed[6] = {0x00FF0000, 0x00FF0000, 0xFF0000FF, 0x00FF0000, 0xFF00C864, 0xFF00C864};
  const uint32_t opaque[6] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF00C864, 0xFF00C864};
  const uint32_t grey[6] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFC8C8C8, 0xFFC8C8C8};
  struct tcase {
    const char* name;
    std::string file;
    int32_t bits;
    bool keyed;
    const uint32_t* expect;
    uint8_t transparent, flag2;
  } cases[] = {
      // TEA1 counts as both flags set.
      {"TEA1 keyed", tea1(3, 2) + runs, 32, true, keyed, 1, 1},
      {"TEA1 unkeyed", tea1(3, 2) + runs, 32, false, opaque, 1, 1},
      {"TEA1 into 24 bits", tea1(3, 2) + runs, 24, true, opaque, 1, 1},
      {"TEA2 marked transparent", tea23('2', true, false, 0, 0, 3, 2) + runs, 32, true, keyed, 1, 0},
      {"TEA2 opaque", tea23('2', false, true, 0, 0, 3, 2) + runs, 32, true, opaque, 0, 1},
      {"TEA2 into 8 bits: brightest channel", tea23('2', false, false, 0, 0, 3, 2) + runs, 8, true, grey, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new(c.bits, 5, 5);
    tstr8* s = str__newtext(c.file);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(tea__read(img, s, c.keyed, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(img__pixel32(img, i / 3, i % 3), c.expect[i]) << i;
    EXPECT_EQ(img->ai.transparent, c.transparent);
    EXPECT_EQ(img->ai.flag2, c.flag2);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(tea, dispatcherwritesthetransparentflagandreadskeyed) {
  // A 24-bit image marked transparent is saved as TEA1; loaded into 32 bits its top-left colour is
  // transparent everywhere.
  tbasicimage* img = img__new24(4, 3);
  img__fillrgba(img, 50, 60, 70, 255);
  img__setpixel(img, 1, 1, 0x00112233);
  img__setpixel(img, 2, 3, 0x00445566);
  img->ai.transparent = 1;
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(img, s, "tea", error)) << error;
  EXPECT_EQ(str__text(s).substr(0, 5), "TEA1#");
  tbasicimage* back = img__new32(1, 1);
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint32_t p = img__pixel32(back, y, x);
      if ((y == 1 && x == 1) || (y == 2 && x == 3)) EXPECT_EQ(p >> 24, 255u);
      else EXPECT_EQ(p, 0x00323C46u) << y << "," << x;
    }
  // Not marked: TEA2 with both flags clear, read back opaque (the key applies only to a picture
  // marked transparent).
  img->ai.transparent = 0;
  ASSERT_TRUE(img__todata(img, s, "tea", error)) << error;
  EXPECT_EQ(str__text(s).substr(0, 7), std::string("TEA2#\0\0", 7));
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  EXPECT_EQ(img__pixel32(back, 0, 0), 0xFF323C46u);
  EXPECT_EQ(back->ai.transparent, 0);
  obj__freeandnil(back);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(tea, unreachedpixelsarecleared) {
  // 3 x 2 read over an opaque white image: the runs cover two pixels, the rest become 0.
  const std::string file = tea23('2', false, false, 0, 0, 3, 2) + run4(10, 20, 30, 2) + "\x01\x02";
  for (int32_t bits : {8, 24, 32}) {
    tbasicimage* img = img__new(bits, 3, 2);
    img__fillrgba(img, 255, 255, 255, 255);
    tstr8* s = str__newtext(file);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(tea__read(img, s, true, w, h));
    EXPECT_NE(img__pixel32(img, 0, 1) & 0xFFFFFF, 0u);
    for (int32_t i = 2; i < 6; ++i) EXPECT_EQ(img__pixel32(img, i / 3, i % 3) & (bits == 32 ? ~0u : 0xFFFFFFu), 0u);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  // A short file still reads: 65,536 pixels past what its runs reach are taken (and cleared).
  {
    tbasicimage* img = img__new24(1, 1);
    tstr8* s = str__newtext(tea1(500, 132) + run4(7, 7, 7, 250) + run4(7, 7, 7, 250));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(tea__read(img, s, false, w, h));
    EXPECT_EQ(img__pixel32(img, 0, 499), 0xFF070707u);
    EXPECT_EQ(img__pixel32(img, 1, 0), 0xFF000000u);
    EXPECT_EQ(img__pixel32(img, 131, 499), 0xFF000000u);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  // Runs after the last pixel are ignored.
  tbasicimage* img = img__new24(1, 1);
  tstr8* s = str__newtext(tea1(2, 1) + run4(1, 2, 3, 5) + run4(9, 9, 9, 5));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(tea__read(img, s, false, w, h));
  EXPECT_EQ(img__pixel32(img, 0, 1), 0xFF010203u);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(tea, refusedheadersandsizesleavetheimagealone) {
  struct tcase {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"short", tea1(1, 1).substr(0, 12), "Data corrupt"},
      {"not TEA", "TEB1#" + le32(1) + le32(1) + run4(1, 1, 1, 1), "Data corrupt"},
      {"width 0", tea1(0, 4) + run4(1, 1, 1, 1), "Data corrupt"},
      {"height negative", tea23('2', false, false, 0, 0, 4, -1) + run4(1, 1, 1, 1), "Data corrupt"},
      {"TEA3 header only", tea23('3', false, false, 0, 0, 1, 1), "Data corrupt"},
      {"too wide", tea1(20000, 1) + run4(1, 1, 1, 1), "Out of memory"},
      {"too many bytes", tea23('3', false, false, 0, 0, 16384, 16384) + run4(1, 1, 1, 1), "Out of memory"},
      {"wrapping size", tea1(65536, 65536) + run4(1, 1, 1, 1), "Out of memory"},
      // Runs reach 250 pixels each; a file claiming far more than its runs could cover is damaged.
      {"more than the runs reach", tea1(1000, 1000) + run4(1, 1, 1, 250) + run4(1, 1, 1, 250), "Data corrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new32(2, 3);
    tstr8* s = str__newtext(c.bytes);
    std::string error;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(tea__readex(img, s, true, w, h, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(img__width(img), 2);
    EXPECT_EQ(img__height(img), 3);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  // The writer refuses a missing buffer and an image it cannot store; a failed write empties the buffer.
  tbasicimage* img16 = img__new(16, 2, 2);
  tstr8* s = str__newtext("old");
  std::string error;
  EXPECT_FALSE(tea__write(img16, false, false, 0, 0, s, error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(str__len64(s), 0);
  tstr8* none = nullptr;
  tbasicimage* img = img__new24(2, 2);
  EXPECT_FALSE(tea__write(img, false, false, 0, 0, none, error));
  EXPECT_EQ(error, "Task failed");
  obj__freeandnil(img);
  obj__freeandnil(img16);
  obj__freeandnil(s);
}

TEST(tea, toolmadepicturekeepseverypixel) {
  // A picture made by ImageMagick (few colours, so runs of every length arise), decoded through our PNG
  // reader, survives a TEA round trip unchanged and matches the tool's own decode.
  const std::string d = tw__testdir("tea");
  const std::string png = d + "/p.png";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 301x45 gradient:red-blue -colors 6 -alpha set -channel A "
                         "-fx 'i<40?0.5:1' +channel -depth 8 '" + png + "'")
                            .c_str()),
            0);
  const std::string rgba = tw__capture("/usr/bin/convert '" + png + "' -depth 8 rgba:-");
  ASSERT_EQ(rgba.size(), size_t(301 * 45 * 4));
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(tw__readall(png));
  std::string error;
  ASSERT_TRUE(png__read(img, s, error)) << error;
  ASSERT_TRUE(tea__write(img, false, false, 0, 0, s, error));
  tbasicimage* back = img__new32(1, 1);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(tea__read(back, s, true, w, h));
  for (int32_t i = 0; i < 301 * 45; ++i) {
    const uint32_t p = img__pixel32(back, i / 301, i % 301);
    const uint32_t want = uint32_t(uint8_t(rgba[4 * i + 2])) | (uint32_t(uint8_t(rgba[4 * i + 1])) << 8) |
                          (uint32_t(uint8_t(rgba[4 * i])) << 16) | (uint32_t(uint8_t(rgba[4 * i + 3])) << 24);
    ASSERT_EQ(p, want) << i;
  }
  obj__freeandnil(back);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

}  // namespace

// Netpbm reading and writing. Files made at test time by netpbm's generators and by ImageMagick load
// with the pixels ImageMagick decodes from them; our files are normalised by netpbm's pamtopnm (its
// raw output must equal our raw output byte for byte) and decoded by ImageMagick.
#include "wendimg/pnm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct binderstart : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registerpnm();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

const std::string kconvert = "/usr/bin/convert";

std::string dir() {
  static const std::string d = tw__testdir("pnm");
  return d;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

using treader = bool (*)(tobjectex*, tstrvar, std::string&);
using twriter = bool (*)(tobjectex*, tstrvar, const std::string&, std::string&);

// The image as R, G, B bytes (8-bit images give their byte three times).
std::string rgbof(tobjectex* img) {
  std::string out;
  for (int32_t y = 0; y < img__height(img); ++y)
    for (int32_t x = 0; x < img__width(img); ++x) {
      const int32_t c = img__pixel(img, y, x);  // red low
      out.push_back(char(c & 255));
      out.push_back(char((c >> 8) & 255));
      out.push_back(char((c >> 16) & 255));
    }
  return out;
}

// Reads bytes into a new image of the given depth; the image is left for the caller to free.
tbasicimage* readinto(treader reader, const std::string& bytes, int32_t depth, bool& ok, std::string& error) {
  tbasicimage* img = img__new(depth, 1, 1);
  tstr8* s = str__newtext(bytes);
  ok = reader(img, s, error);
  obj__freeandnil(s);
  return img;
}

std::string write(twriter writer, tobjectex* img, const std::string& options, bool& ok) {
  tstr8* s = str__new();
  std::string error;
  ok = writer(img, s, options, error);
  const std::string out = s->text();
  obj__freeandnil(s);
  return out;
}

// A 24-bit image of random colours.
tbasicimage* randomimage(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  tbasicimage* img = img__new24(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) img__setpixel(img, y, x, rng() | 0xFF000000u);
  return img;
}

// ---- Files made by the tools ------------------------------------------------------------------------

TEST(pnm, toolfilesloadwiththetoolspixels) {
  struct tcase {
    const char* name;
    const char* command;  // writes the file "<name>" in the fixture folder
    treader reader;
    int32_t w, h;
  };
  const tcase cases[] = {
      {"rose.ppm", "convert rose: -resize '13x7!' -depth 8 rose.ppm", pnm__readppm, 13, 7},
      {"rose_plain.ppm", "convert rose: -resize '13x7!' -depth 8 -compress none rose_plain.ppm", pnm__readppm, 13,
       7},
      {"rose_np.ppm", "convert rose: -resize '200x3!' -depth 8 ppm:- | pnmtoplainpnm > rose_np.ppm", pnm__readppm,
       200, 3},
      {"flat.ppm", "ppmmake rgb:12/34/56 4 3 > flat.ppm", pnm__readppm, 4, 3},
      {"flat.pnm", "ppmmake rgb:fe/01/80 3 2 | pamtopnm -plain > flat.pnm", pnm__readpnm, 3, 2},
      {"ramp.pgm", "pgmramp -diagonal 11 5 > ramp.pgm", pnm__readpgm, 11, 5},
      {"ramp_plain.pgm", "pgmramp -lr 1000 2 | pamtopnm -plain > ramp_plain.pgm", pnm__readpgm, 1000, 2},
      {"grey.pgm", "convert rose: -resize '9x4!' -colorspace gray -depth 8 grey.pgm", pnm__readpgm, 9, 4},
      {"grid.pbm", "pbmmake -g 10 3 > grid.pbm", pnm__readpbm, 10, 3},
      {"grid_plain.pbm", "pbmmake -g 17 4 | pnmtoplainpnm > grid_plain.pbm", pnm__readpbm, 17, 4},
      {"mono.pbm", "convert rose: -resize '21x6!' -monochrome mono.pbm", pnm__readpbm, 21, 6},
      {"mono_plain.pbm", "convert rose: -resize '21x6!' -monochrome -compress none mono_plain.pbm",
       pnm__readpbm, 21, 6},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir() + "/" + c.name;
    ASSERT_EQ(run("cd '" + dir() + "' && " + c.command + " 2>/dev/null"), 0);
    const std::string tool = tw__capture(kconvert + " '" + path + "' -depth 8 rgb:-");
    ASSERT_EQ(tool.size(), size_t(c.w) * size_t(c.h) * 3);
    for (int32_t depth : {24, 32, 8}) {
      SCOPED_TRACE(depth);
      bool ok = false;
      std::string error;
      tbasicimage* img = readinto(c.reader, tw__readall(path), depth, ok, error);
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(img__bits(img), depth);
      ASSERT_EQ(img__width(img), c.w);
      ASSERT_EQ(img__height(img), c.h);
      std::string want = tool;
      if (depth == 8)
        for (size_t i = 0; i < want.size(); i += 3) {
          const char m = char(std::max({uint8_t(want[i]), uint8_t(want[i + 1]), uint8_t(want[i + 2])}));
          want[i] = want[i + 1] = want[i + 2] = m;
        }
      EXPECT_EQ(rgbof(img), want);
      if (depth == 32) {
        EXPECT_EQ(img__pixel32(img, c.h - 1, c.w - 1) >> 24, 255u);
      }
      EXPECT_EQ(img__cellcount(img), 1);
      EXPECT_EQ(img__cellwidth(img), c.w);
      obj__freeandnil(img);
    }
  }
}

// ---- Our files read by the tools --------------------------------------------------------------------

TEST(pnm, ourfilesreadbackbythetools) {
  // 170 wide: plain PPM breaks lines after 165 pixels, and PBM rows end inside a byte.
  tbasicimage* img = randomimage(170, 5, 7);
  const std::string rgb = rgbof(img);
  struct tcase {
    const char* ext;
    twriter writer;
    const char* pamfile;  // what pamfile says of the raw form
  };
  const tcase cases[] = {
      {"ppm", pnm__writeppm, "PPM raw, 170 by 5  maxval 255"},
      {"pgm", pnm__writepgm, "PGM raw, 170 by 5  maxval 255"},
      {"pbm", pnm__writepbm, "PBM raw, 170 by 5"},
      {"pnm", pnm__writepnm, "PPM raw, 170 by 5  maxval 255"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.ext);
    bool ok = false;
    const std::string raw = write(c.writer, img, "", ok);
    ASSERT_TRUE(ok);
    const std::string plain = write(c.writer, img, std::string(c.ext) + ".ascii", ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(raw, plain);
    // What the pixels must look like: PGM the brightest channel, PBM black below 128.
    std::string want = rgb;
    for (size_t i = 0; i < want.size(); i += 3) {
      const uint8_t m = std::max({uint8_t(want[i]), uint8_t(want[i + 1]), uint8_t(want[i + 2])});
      if (c.ext[1] == 'g') want[i] = want[i + 1] = want[i + 2] = char(m);
      if (c.ext[1] == 'b') want[i] = want[i + 1] = want[i + 2] = char(m < 128 ? 0 : 255);
    }
    for (const std::string* bytes : {&raw, &plain}) {
      const std::string path = dir() + "/ours." + (bytes == &raw ? "raw." : "plain.") + c.ext;
      tw__writeall(path, *bytes);
      EXPECT_EQ(tw__capture("pamtopnm < '" + path + "' 2>&1"), raw);
      EXPECT_EQ(tw__capture(kconvert + " '" + path + "' -depth 8 rgb:-"), want);
    }
    EXPECT_EQ(tw__capture("pamfile '" + dir() + "/ours.raw." + c.ext + "'"),
              dir() + "/ours.raw." + c.ext + ":\t" + c.pamfile + "\n");
  }
  obj__freeandnil(img);
}

TEST(pnm, writersrespectdepthsandlayout) {
  // The same pixels at 8, 24 and 32 bits write the same PGM and PBM; 32-bit alpha is dropped.
  tbasicimage* src = randomimage(10, 3, 11);
  bool ok = false;
  const std::string ppm = write(pnm__writeppm, src, "", ok);
  for (int32_t depth : {32, 8}) {
    tbasicimage* other = img__new(depth, 10, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 10; ++x)
        img__setpixel(other, y, x, img__pixel32(src, y, x) & (y == 1 ? 0x00FFFFFFu : 0xFFFFFFFFu));
    for (twriter w : {pnm__writepgm, pnm__writepbm}) {
      const std::string a = write(w, src, "", ok);
      EXPECT_EQ(write(w, other, "", ok), a) << depth;
    }
    if (depth == 32) {
      EXPECT_EQ(write(pnm__writeppm, other, "", ok), ppm);
    }
    obj__freeandnil(other);
  }

  // Raw PBM of 10 pixels a row: two bytes per row, spare bits zero.
  tbasicimage* black = img__new24(10, 2);
  for (int32_t x = 0; x < 10; ++x)
    for (int32_t y = 0; y < 2; ++y) img__setpixel(black, y, x, 0xFF000000u);
  EXPECT_EQ(write(pnm__writepbm, black, "", ok), std::string("P4\n10 2\n\xFF\xC0\xFF\xC0", 12));
  EXPECT_EQ(write(pnm__writepbm, black, "pbm.ascii", ok), "P1\n10 2\n1111111111\n1111111111\n");
  // ".binary" wins over ".ascii", whatever their order.
  EXPECT_EQ(write(pnm__writepbm, black, "pbm.binary|pbm.ascii", ok), write(pnm__writepbm, black, "", ok));
  // Another format's ".ascii" key does not switch this one.
  EXPECT_EQ(write(pnm__writeppm, black, "pgm.ascii", ok).substr(0, 2), "P6");
  // Plain forms: numbers with a blank after each; PNM one number per line.
  tbasicimage* two = img__new24(2, 1);
  img__setpixel(two, 0, 0, 0xFF030201u);  // blue low: red 3, green 2, blue 1
  img__setpixel(two, 0, 1, 0xFF000AFFu);
  EXPECT_EQ(write(pnm__writeppm, two, "ppm.ascii", ok), "P3\n2 1\n255\n3 2 1 0 10 255 \n");
  EXPECT_EQ(write(pnm__writepgm, two, "pgm.ascii", ok), "P2\n2 1\n255\n3 255 \n");
  EXPECT_EQ(write(pnm__writepnm, two, "pnm.ascii", ok), "P3\n2 1\n255\n3\n2\n1\n0\n10\n255\n");

  // Line feeds: after every 165th pixel in plain PPM and every 990th sample in plain PGM and PBM.
  tbasicimage* wide = randomimage(1000, 1, 3);
  struct tbreaks {
    twriter writer;
    const char* options;
    std::vector<size_t> perline;  // numbers (or bits) per data line
  };
  const tbreaks breaks[] = {{pnm__writeppm, "ppm.ascii", {495, 495, 495, 495, 495, 495, 30}},
                            {pnm__writepgm, "pgm.ascii", {990, 10}},
                            {pnm__writepbm, "pbm.ascii", {990, 10}}};
  for (const tbreaks& b : breaks) {
    SCOPED_TRACE(b.options);
    std::string text = write(b.writer, wide, b.options, ok);
    std::vector<size_t> counts;
    size_t start = text.find("\n1000 1\n") + 8;
    if (b.writer != pnm__writepbm) start = text.find('\n', start) + 1;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      counts.push_back(b.writer == pnm__writepbm ? line.size() : size_t(std::count(line.begin(), line.end(), ' ')));
      start = end + 1;
    }
    EXPECT_EQ(counts, b.perline);
  }

  // A plain PNM reads back to the same pixels.
  const std::string pnm = write(pnm__writepnm, wide, "pnm.ascii", ok);
  std::string error;
  tbasicimage* back = readinto(pnm__readpnm, pnm, 24, ok, error);
  ASSERT_TRUE(ok);
  EXPECT_EQ(rgbof(back), rgbof(wide));

  // A failing writer reports "Task failed" and leaves the data empty.
  tstr8* s = str__newtext("old");
  EXPECT_FALSE(pnm__writeppm(nullptr, s, "", error));
  EXPECT_EQ(error, "Task failed");
  EXPECT_EQ(s->len64(), 0);
  obj__freeandnil(s);
  for (tbasicimage* i : {src, black, two, wide, back}) obj__freeandnil(i);
}

// ---- Header and data rules --------------------------------------------------------------------------

TEST(pnm, headeranddatarules) {
  const uint32_t W = 0xFFFFFFFFu, K = 0xFF000000u;  // opaque white and black as pixel values (blue low)
  struct tcase {
    const char* name;
    std::string bytes;
    treader reader;
    bool ok;
    const char* error;       // when it fails
    int32_t w, h;            // when it reads
    std::vector<uint32_t> pixels;  // pixel values, row by row; empty: not checked
  };
  const tcase cases[] = {
      {"CR LF after 255: the LF is the first red", std::string("P6\r\n2 1\r\n255\r\n\x01\x02\x03\x04\x05", 19),
       pnm__readppm, true, "", 2, 1, {0xFF0A0102u, 0xFF030405u}},
      {"magic, size and maximum on one line", "P6 1 1 255\nabc", pnm__readppm, false, "Unknown format", 0, 0, {}},
      {"comments between header lines", "P2\n# made by hand\n2 1\n#\n255\n7 9\n", pnm__readpgm, true, "", 2, 1,
       {0xFF070707u, 0xFF090909u}},
      {"# in plain data ends a number", "P2\n3 1\n255\n12#34 5", pnm__readpgm, true, "", 3, 1,
       {0xFF0C0C0Cu, 0xFF222222u, 0xFF050505u}},
      {"last plain number without a line feed", "P2\n2 1\n255\n1 200", pnm__readpgm, true, "", 2, 1,
       {0xFF010101u, 0xFFC8C8C8u}},
      {"plain numbers above 255 give no sample", "P2\n3 1\n255\n256 99999999999999 4 1000 6", pnm__readpgm, true,
       "", 3, 1, {0xFF040404u, 0xFF060606u, W}},
      {"raw PBM 10 wide: spare bits skipped", std::string("P4\n10 2\n\xFF\xFF\x00\xFF", 12), pnm__readpbm, true, "",
       10, 2, {K, K, K, K, K, K, K, K, K, K, W, W, W, W, W, W, W, W, K, K}},
      {"plain PBM ignores other bytes", "P1\n3 1\n1 x0\t1", pnm__readpbm, true, "", 3, 1, {K, W, K}},
      {"short data: a pixel without all three samples stays white", std::string("P6\n2 2\n255\n\x00\x00\x00\x10", 15), pnm__readppm, true, "", 2, 2,
       {K, W, W, W}},
      {"samples past the last row are ignored", "P2\n1 1\n255\n3 4 5 6", pnm__readpgm, true, "", 1, 1,
       {0xFF030303u}},
      {"magic in lower case", std::string("p5\n1 1\n255\n\x40", 12), pnm__readpgm, true, "", 1, 1, {0xFF404040u}},
      {"header ends with the data: nothing after", "P5\n2 1\n255\n", pnm__readpgm, true, "", 2, 1, {W, W}},
      {"PNM reads as PPM", "P3\n1 1\n255\n1 2 3", pnm__readpnm, true, "", 1, 1, {0xFF010203u}},
      {"maximum other than 255", "P5\n1 1\n65535\n\x01\x02", pnm__readpgm, false, "Unknown format", 0, 0, {}},
      {"size line without a blank", "P5\n7\n255\n\x01", pnm__readpgm, false, "Unknown format", 0, 0, {}},
      {"zero width", "P5\n0 1\n255\n\x01", pnm__readpgm, false, "Unknown format", 0, 0, {}},
      {"another kind's magic", "P5\n1 1\n255\n\x01", pnm__readppm, false, "Unknown format", 0, 0, {}},
      {"header cut short", "P6\n1 1\n25", pnm__readppm, false, "Unknown format", 0, 0, {}},
      {"two bytes", "P4", pnm__readpbm, false, "Unknown format", 0, 0, {}},
      {"header of 100000 x 100000", "P4\n100000 100000\n\xFF", pnm__readpbm, false, "Out of memory", 0, 0, {}},
      {"past the side limit", "P5\n16385 1\n255\n\x01", pnm__readpgm, false, "Out of memory", 0, 0, {}},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t depth : {32, 24}) {
      // A previous picture must not show through.
      tbasicimage* img = img__new(depth, 3, 3);
      img__fillcolor(img, 0x123456);
      tstr8* s = str__newtext(c.bytes);
      std::string error;
      const bool ok = c.reader(img, s, error);
      ASSERT_EQ(ok, c.ok) << error;
      if (!ok) {
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(img__width(img), 3);
      } else {
        ASSERT_EQ(img__width(img), c.w);
        ASSERT_EQ(img__height(img), c.h);
        for (size_t i = 0; i < c.pixels.size(); ++i) {
          const uint32_t want = depth == 32 ? c.pixels[i] : c.pixels[i] | 0xFF000000u;
          EXPECT_EQ(img__pixel32(img, int32_t(i) / c.w, int32_t(i) % c.w), want) << i;
        }
      }
      EXPECT_EQ(s->len64(), int64_t(c.bytes.size()));  // the data is not changed
      obj__freeandnil(s);
      obj__freeandnil(img);
    }
  }
}

TEST(pnm, dispatcherfindsreadersandwriters) {
  tbasicimage* img = randomimage(6, 4, 5);
  for (const char* ext : {"ppm", "pgm", "pbm", "pnm"}) {
    SCOPED_TRACE(ext);
    tstr8* s = str__new();
    std::string error;
    ASSERT_TRUE(img__todata(img, s, ext, error)) << error;
    tbasicimage* back = img__new32(1, 1);
    ASSERT_TRUE(img__fromdata(back, s, error)) << error;
    EXPECT_EQ(img__width(back), 6);
    EXPECT_EQ(img__height(back), 4);
    if (ext[1] == 'p' || ext[1] == 'n') {
      EXPECT_EQ(rgbof(back), rgbof(img));
    }
    obj__freeandnil(back);
    obj__freeandnil(s);
  }
  for (const char* code : {"PPM", "PGM", "PBM", "PNM"}) EXPECT_NE(img__getreader(code), nullptr) << code;

  // The padded-row and device-bitmap classes read and write like the plain one.
  bool ok = false;
  const std::string ppm = write(pnm__writeppm, img, "", ok);
  trawimage* raw = img__newraw32(1, 1);
  twinbmp* win = img__newwin24(1, 1);
  std::string error;
  for (tobjectex* o : {static_cast<tobjectex*>(raw), static_cast<tobjectex*>(win)}) {
    tstr8* s = str__newtext(ppm);
    EXPECT_TRUE(pnm__readppm(o, s, error));
    EXPECT_EQ(rgbof(o), rgbof(img));
    EXPECT_EQ(write(pnm__writeppm, o, "", ok), ppm);
    obj__freeandnil(s);
  }
  obj__freeandnil(raw);
  obj__freeandnil(win);
  obj__freeandnil(img);
}

}  // namespace

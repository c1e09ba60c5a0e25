// IMG32 and TJ32 cell strips without the JPEG codec: IMG32 both ways, and TJ32 files made by hand
// from ImageMagick PNG cells and masks compressed by the system Python's zlib.
#include "wendimg/img32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "support/testutil.h"
#include "wendimg/cutstream.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// gtest calls SetUp once before the tests run. The format must be registered by then, because some
// tests reach it through img__save and img__fromdata and not by calling its reader or writer
// directly.
struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registerimg32();
  }
};
// gtest takes ownership of the environment and deletes it, so nothing here frees it. The constant
// exists just to make the registration run during static initialisation.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

const std::string kconvert = "/usr/bin/convert";
const std::string kpython = "/usr/bin/python3";

// The directory is created on the first call and kept in a static, so all helpers share one path.
std::string dir() {
  static const std::string d = tw__testdir("img32");
  return d;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// The bytes travel through a numbered file because they may hold zeros and quotes that a shell
// command can't carry. The counter gives each call its own file, and Python writes to
// stdout.buffer to keep the result binary.
std::string pycompress(const std::string& bytes) {
  static int n = 0;
  const std::string path = dir() + "/z" + std::to_string(++n);
  tw__writeall(path, bytes);
  return tw__capture(kpython + " -c 'import sys,zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1],\"rb\").read()))' '" +
                     path + "'");
}

// The cast to unsigned makes the shifts well defined for negative values, which the damaged
// headers use: -1 becomes four FF bytes.
std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
  return s;
}

// Six bytes of magic and four 32-bit fields make 22 bytes, the offset at which the tests expect
// the first cell. Width and height describe one cell, not the strip.
std::string header(const char* magic, int32_t w, int32_t h, int32_t count, int32_t delay) {
  return std::string(magic) + le32(w) + le32(h) + le32(count) + le32(delay);
}

// Arguments come red first, but blue lands in the lowest byte. That is the order img__pixel32
// returns, and le32 then writes blue, green, red, alpha.
uint32_t bgra(int r, int g, int b, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

// A fixed seed makes the strip repeatable. Lower depths don't keep the whole random value, so
// tests compare against img__pixel32 of the strip, not against the generator. The caller frees the
// image.
tbasicimage* randomstrip(int32_t bits, int32_t w, int32_t h, unsigned seed) {
  tbasicimage* img = img__new(bits, w, h);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) img__setpixel(img, y, x, rng());
  return img;
}

struct tread {
  bool ok = false;
  std::string error;
  int32_t w = 0, h = 0;
  tanimationinformation ai;
};

// Calls the chosen reader directly, without the format detection of img__fromdata. Size and record
// are taken even after a failure, so that tests can check what a refused file left behind.
tread readinto(tbasicimage* img, const std::string& bytes, bool tj) {
  tread r;
  tstr8* s = str__newtext(bytes);
  r.ok = tj ? tj32__read(img, s, r.error) : img32__read(img, s, r.error);
  r.w = img__width(img);
  r.h = img__height(img);
  r.ai = img->ai;
  obj__freeandnil(s);
  return r;
}

TEST(img32, threecellsofsixteenroundtripwiththereports) {
  tbasicimage* img = randomstrip(32, 48, 16, 3);
  img->ai.count = 3;
  img->ai.delay = 120;
  tstr8* s = str__new();
  // The options string is both input and output: the writer adds its reports to it, and the
  // caller's own entry has to survive that.
  std::string opts = "keep:me", error;
  ASSERT_TRUE(img__save(img, s, "img32", opts, error)) << error;
  const std::string bytes = s->text();
  // 22 header bytes and 48 x 16 x 4 = 3,072 pixel bytes.
  ASSERT_EQ(bytes.size(), 3094u);
  EXPECT_EQ(bytes.substr(0, 22), header("img32:", 16, 16, 3, 120));
  // Cell 1 starts with the strip's pixel at column 16, bytes blue, green, red, alpha.
  const uint32_t p = img__pixel32(img, 0, 16);
  // Cells are stored one after another, so cell 1 begins 16 x 16 x 4 = 1,024 bytes after the
  // header, although its first pixel sits in row 0 of the strip.
  EXPECT_EQ(bytes.substr(22 + 1024, 4), le32(int32_t(p)));
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 100);
  EXPECT_EQ(img__optintvalue(opts, "info.cellcount", 0, -1), 3);
  // The report splits the 768 pixels into three colour bytes each, 2,304, and one mask byte each,
  // 768. Together they are the 3,072 bytes of the body.
  EXPECT_EQ(img__optintvalue(opts, "info.bytes.image", 0, -1), 2304);
  EXPECT_EQ(img__optintvalue(opts, "info.bytes.mask", 0, -1), 768);
  EXPECT_TRUE(img__opthas(opts, "keep:me"));

  tbasicimage* back = img__new32(1, 1);
  // No format is named here: the data has to be recognised from its own first bytes. The 1 x 1
  // target must grow to the whole strip.
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  ASSERT_EQ(img__width(back), 48);
  ASSERT_EQ(img__height(back), 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 48; ++x) ASSERT_EQ(img__pixel32(back, y, x), img__pixel32(img, y, x)) << x << "," << y;
  EXPECT_EQ(back->ai.count, 3);
  EXPECT_EQ(back->ai.cellwidth, 16u);
  EXPECT_EQ(back->ai.cellheight, 16u);
  EXPECT_EQ(back->ai.delay, 120);
  EXPECT_EQ(back->ai.bpp, 32);
  EXPECT_EQ(back->ai.transparent, 0);
  obj__freeandnil(back);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(img32, writeroptionsshapethecells) {
  // 10 x 2 strip of 24 bits, opaque; 8-bit strips are written as grey.
  struct tcase {
    const char* name;
    int32_t bits;
    int32_t recordcount, recorddelay;
    const char* options;
    // The values the header must hold. An option wins over the record: cellcount:4 replaces 1 and
    // delay:7 replaces 33. A cellcount without a value, or of 0, means one cell, not the record's
    // 5, while a bare delay means 500.
    int32_t cellwidth, count, delay;
  } cases[] = {
      {"cellcountoption", 24, 1, 0, "cellcount:4", 2, 4, 0},
      {"cellcountwithoutvalue", 24, 5, 0, "cellcount", 10, 1, 0},
      {"cellcountzero", 24, 5, 0, "cellcount:0", 10, 1, 0},
      {"record", 24, 5, 33, "", 2, 5, 33},
      {"delayoption", 24, 2, 33, "delay:7", 5, 2, 7},
      {"delaywithoutvalue", 24, 2, 33, "delay", 5, 2, 500},
      {"negativerecorddelay", 24, 2, -9, "", 5, 2, 0},
      {"grey", 8, 2, 0, "", 5, 2, 0},
  };
  for (const tcase& c : cases) {
    tbasicimage* img = randomstrip(c.bits, 10, 2, 11);
    img->ai.count = c.recordcount;
    img->ai.delay = c.recorddelay;
    tstr8* s = str__new();
    std::string opts = c.options, error;
    ASSERT_TRUE(img32__write(img, s, opts, error)) << c.name;
    const std::string b = s->text();
    // With cellcount:4 the cell width is 10 / 4 rounded down to 2, so four cells store columns 0
    // to 7 and the last two columns aren't written. The file is then 22 + 4 x 2 x 2 x 4 = 86
    // bytes.
    ASSERT_EQ(b.size(), 22u + 4u * c.cellwidth * 2 * c.count) << c.name;
    EXPECT_EQ(b.substr(0, 22), header("img32:", c.cellwidth, 2, c.count, c.delay)) << c.name;
    // Every stored pixel is the strip's own at column cell x width + x, alpha 255; past the strip
    // the cells are clear.
    for (int32_t cell = 0; cell < c.count; ++cell)
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < c.cellwidth; ++x) {
          const int32_t sx = cell * c.cellwidth + x;
          // Rows of one cell follow each other before the next cell starts. With cells 2 wide,
          // cell 1, row 1, column 0 is pixel (1 x 2 + 1) x 2 = 6, at byte 46, and comes from strip
          // column 2.
          const size_t at = 22 + 4 * size_t((cell * 2 + y) * c.cellwidth + x);
          const uint32_t want = sx < 10 ? img__pixel32(img, y, sx) : 0;
          ASSERT_EQ(b.substr(at, 4), le32(int32_t(want))) << c.name << " " << sx << "," << y;
        }
    EXPECT_EQ(img__optintvalue(opts, "info.cellcount", 0, -1), c.count) << c.name;
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(img32, readerkeepsthetargetdepth) {
  // The magic is in capitals here and in small letters elsewhere, and both must be accepted. The
  // delay of -3 has to come back as 0.
  std::string file = header("IMG32:", 2, 1, 2, -3);
  const uint32_t px[4] = {bgra(10, 20, 30, 40), bgra(200, 100, 0, 0), bgra(5, 250, 6, 255), bgra(1, 2, 3, 4)};
  for (uint32_t p : px) file += le32(int32_t(p));
  struct tcase {
    int32_t bits;
    uint32_t want[4];
  } cases[] = {
      {32, {px[0], px[1], px[2], px[3]}},
      {24, {px[0] | 0xFF000000u, px[1] | 0xFF000000u, px[2] | 0xFF000000u, px[3] | 0xFF000000u}},
      {8, {bgra(30, 30, 30, 255), bgra(200, 200, 200, 255), bgra(250, 250, 250, 255), bgra(3, 3, 3, 255)}},
  };
  for (const tcase& c : cases)
    for (const bool raw : {false, true}) {
      // Both the one-block image and the image of padded rows.
      timagebase* img = raw ? static_cast<timagebase*>(img__newraw(c.bits, 7, 7)) : img__new(c.bits, 7, 7);
      tread r;
      tstr8* s = str__newtext(file);
      r.ok = img32__read(img, s, r.error);
      obj__freeandnil(s);
      ASSERT_TRUE(r.ok) << c.bits << " " << r.error;
      EXPECT_EQ(img__bits(img), c.bits);
      // Two cells of 2 x 1 lie side by side, so the 7 x 7 target becomes 4 x 1 while its depth
      // stays as the caller made it.
      ASSERT_EQ(img__width(img), 4);
      ASSERT_EQ(img__height(img), 1);
      for (int x = 0; x < 4; ++x) EXPECT_EQ(img__pixel32(img, 0, x), c.want[x]) << c.bits << " " << raw << " " << x;
      EXPECT_EQ(img->ai.count, 2);
      EXPECT_EQ(img->ai.delay, 0);
      obj__freeandnil(img);
    }
}

TEST(img32, damagedheadersandbodiesfail) {
  // Exactly the 3,072 bytes that three 16 x 16 cells need, so the cases that use it fail on the
  // one field they change, or on the single byte that is cut off.
  const std::string body16 = std::string(3 * 16 * 16 * 4, '\x7f');
  struct tcase {
    const char* name;
    std::string file;
    const char* error;
  } cases[] = {
      {"oneshort", header("img32:", 16, 16, 3, 0) + body16.substr(1), "Data corrupt"},
      {"countzero", header("img32:", 16, 16, 0, 0) + body16, "Data corrupt"},
      {"widthnegative", header("img32:", -16, 16, 3, 0) + body16, "Data corrupt"},
      {"heightzero", header("img32:", 16, 0, 3, 0) + body16, "Data corrupt"},
      // 4 x 2^30 wraps to 0 in 32 bits; the body is empty.
      {"wrappingproduct", header("img32:", 1 << 30, 1, 1, 0), "Data corrupt"},
      {"hugeproduct", header("img32:", 0x7fffffff, 0x7fffffff, 0x7fffffff, 0) + "abcd", "Data corrupt"},
      {"wideststrip", header("img32:", 20000, 1, 1, 0) + std::string(80000, '\0'), "Out of memory"},
      {"stripofmanycells", header("img32:", 100, 1, 200, 0) + std::string(80000, '\0'), "Out of memory"},
      {"othermagic", header("img33:", 16, 16, 3, 0) + body16, "Unknown format"},
      {"tooshort", std::string("img32:") + le32(1), "Unknown format"},
  };
  for (const tcase& c : cases) {
    tbasicimage* img = img__new32(3, 3);
    const tread r = readinto(img, c.file, false);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    // 9 is the target's own 3 x 3. A refused header must not have enlarged the image.
    EXPECT_LE(int64_t(r.w) * r.h, 9) << c.name;
    obj__freeandnil(img);
  }
}

TEST(img32, quantizemasksteps) {
  // The explicit length is needed because the first byte is zero, and a plain literal would end
  // there.
  const std::string in = std::string("\x00\x01\x07\x08\x3f\x40\x41\x7f\x80\xfe\xff", 11);
  struct tcase {
    const char* options;
    std::vector<int> want;
  } cases[] = {
      {"quality:best", {0, 1, 7, 8, 63, 64, 65, 127, 128, 254, 255}},
      {"quality:high", {0, 1, 6, 8, 62, 64, 64, 126, 128, 254, 254}},
      {"quality:good", {0, 1, 1, 8, 56, 64, 64, 120, 128, 248, 248}},
      {"", {0, 1, 1, 8, 56, 64, 64, 120, 128, 248, 248}},
      {"quality:fair", {0, 1, 1, 1, 48, 64, 64, 112, 128, 240, 240}},
      {"quality:low", {0, 1, 1, 1, 1, 64, 64, 64, 128, 192, 192}},
      {"quality:best|quality:low", {0, 1, 1, 1, 1, 64, 64, 64, 128, 192, 192}},
  };
  // Values are rounded down to steps of 2, 8, 16 or 64, and best leaves them alone. A value other
  // than 0 never becomes 0: at good, 7 rounds down to 0 and is raised to 1, so a faintly visible
  // pixel stays visible. Empty options act as good, and low prevails when it follows best.
  for (const tcase& c : cases) {
    tstr8* s = str__newtext(in);
    ASSERT_TRUE(tj32__quantizemask(s, c.options));
    const std::string out = s->text();
    std::vector<int> got(out.begin(), out.end());
    // char may be signed, in which case byte 0x80 arrives as -128. The mask brings it back to 128.
    for (int& v : got) v &= 255;
    EXPECT_EQ(got, c.want) << c.options;
    obj__freeandnil(s);
  }
}

// TJ32 cells built by hand: PNG colour blocks made by ImageMagick, masks by the system zlib.
class tj32handmade : public ::testing::Test {
 protected:
  // The colours are worked out from the cell number and pixel index, and PNG keeps them exactly.
  // cellpixel repeats the same formulas, so the two must be changed together. The largest red is
  // 40 x 5 + n, which fits a byte for the small n used here.
  static std::string cellpng(int n) {
    const std::string ppm = dir() + "/cell" + std::to_string(n) + ".ppm";
    std::string p = "P6\n3 2\n255\n";
    for (int i = 0; i < 6; ++i) {
      p += char(40 * i + n);
      p += char(255 - 30 * i);
      p += char(7 * n);
    }
    tw__writeall(ppm, p);
    const std::string png = dir() + "/cell" + std::to_string(n) + ".png";
    EXPECT_EQ(run(kconvert + " '" + ppm + "' '" + png + "'"), 0);
    return tw__readall(png);
  }
  static uint32_t cellpixel(int n, int i, int alpha) {
    return bgra(40 * i + n, 255 - 30 * i, 7 * n, alpha);
  }
  // Colour data and mask are each stored behind their own 32-bit length, and a cell is the two
  // blocks in that order.
  static std::string block(const std::string& b) { return le32(int32_t(b.size())) + b; }
};

TEST_F(tj32handmade, cellsandmasksreadintothestrip) {
  const std::string c0 = cellpng(1), c1 = cellpng(2);
  const std::string m0 = std::string("\x00\x10\x20\x30\x40\xff", 6);
  const std::string m1 = std::string("\x01\x02", 2);  // short: the rest reads transparent
  // Two cells of 3 x 2 give a strip of 6 x 2. The header is in capitals, and the cells go through
  // img__fromdata, so recognition is tested as well.
  const std::string file =
      header("TJ32::", 3, 2, 2, 60) + block(c0) + block(pycompress(m0)) + block(c1) + block(pycompress(m1));
  tbasicimage* img = img__new32(1, 1);
  std::string error;
  tstr8* s = str__newtext(file);
  ASSERT_TRUE(img__fromdata(img, s, error)) << error;
  ASSERT_EQ(img__width(img), 6);
  ASSERT_EQ(img__height(img), 2);
  for (int i = 0; i < 6; ++i) {
    // Index i runs through a cell in reading order, so i / 3 is the row and i % 3 the column. The
    // second cell is the same walk moved 3 columns to the right.
    EXPECT_EQ(img__pixel32(img, i / 3, i % 3), cellpixel(1, i, uint8_t(m0[size_t(i)]))) << i;
    EXPECT_EQ(img__pixel32(img, i / 3, 3 + i % 3), cellpixel(2, i, i < 2 ? uint8_t(m1[size_t(i)]) : 0)) << i;
  }
  EXPECT_EQ(img->ai.count, 2);
  EXPECT_EQ(img->ai.cellwidth, 3u);
  EXPECT_EQ(img->ai.delay, 60);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST_F(tj32handmade, amaskstreamcutshortgivesthealphaitholds) {
  const std::string c0 = cellpng(1);
  const std::string mask = std::string("\x11\x22\x33\x44\x55\x66", 6);
  const std::string cut = tw__cutstream(dir(), mask, 4);
  // An empty string would mean that the shortened stream was not produced, and the test would then
  // say nothing about the reader.
  ASSERT_FALSE(cut.empty());
  const std::string file = header("tj32::", 3, 2, 1, 0) + block(c0) + block(cut);
  tbasicimage* img = img__new32(1, 1);
  const tread r = readinto(img, file, true);
  ASSERT_TRUE(r.ok) << r.error;
  // The four mask bytes the stream holds become alpha; the pixels past them are transparent.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(img__pixel32(img, i / 3, i % 3), cellpixel(1, i, i < 4 ? uint8_t(mask[size_t(i)]) : 0)) << i;
  obj__freeandnil(img);
}

TEST_F(tj32handmade, damagedcellsandnestingfailcleanly) {
  const std::string c0 = cellpng(1);
  const std::string mask = block(pycompress(std::string(6, '\xff')));
  const std::string good = header("tj32::", 3, 2, 1, 0) + block(c0) + mask;
  // A file whose colour block is a file like itself, many levels deep.
  std::string nested = good;
  // Each round wraps the file so far as the colour block of a new one-cell file. Size and mask
  // stay valid at every level, so depth is the only thing wrong with it.
  for (int i = 0; i < 6; ++i) nested = header("tj32::", 3, 2, 1, 0) + block(nested) + mask;
  struct tcase {
    const char* name;
    std::string file;
    const char* error;
  } cases[] = {
      {"blockpasttheend", header("tj32::", 3, 2, 1, 0) + le32(int32_t(c0.size()) + 1) + c0 + mask, "Data corrupt"},
      {"negativelength", header("tj32::", 3, 2, 1, 0) + le32(-1) + c0 + mask, "Data corrupt"},
      {"maskmissing", header("tj32::", 3, 2, 1, 0) + block(c0), "Data corrupt"},
      {"masknotzlib", header("tj32::", 3, 2, 1, 0) + block(c0) + block("abcdef"), "Data corrupt"},
      {"masklongerthanthecell", header("tj32::", 3, 2, 1, 0) + block(c0) + block(pycompress(std::string(7, 'x'))),
       "Data corrupt"},
      {"cellofanothersize", header("tj32::", 2, 2, 1, 0) + block(c0) + mask, "Data corrupt"},
      {"colourblocknotanimage", header("tj32::", 3, 2, 1, 0) + block("hello world") + mask, "Unknown format"},
      {"morecellsthanthefileholds", header("tj32::", 3, 2, 1000000, 0) + block(c0) + mask, "Data corrupt"},
      {"countzero", header("tj32::", 3, 2, 0, 0) + block(c0) + mask, "Data corrupt"},
      {"nestedinitself", nested, "Data corrupt"},
      {"othermagic", header("tj33::", 3, 2, 1, 0) + block(c0) + mask, "Unknown format"},
  };
  for (const tcase& c : cases) {
    tbasicimage* img = img__new32(1, 1);
    const tread r = readinto(img, c.file, true);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    obj__freeandnil(img);
  }
  // One level of nesting is an ordinary file.
  tbasicimage* img = img__new32(1, 1);
  // Marks the other side of the limit tested above: a single wrapped file must still read, so
  // nesting can't simply be forbidden.
  const tread r = readinto(img, header("tj32::", 3, 2, 1, 0) + block(good) + mask, true);
  EXPECT_TRUE(r.ok) << r.error;
  obj__freeandnil(img);
}

}  // namespace

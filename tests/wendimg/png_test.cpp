// PNG reading and writing. Files of every colour type, bit depth and interlace method are made at test
// time with netpbm's pnmtopng and compared pixel for pixel with ImageMagick's own decode; our output
// is decoded back by both tools.
#include "wendimg/png.h"
#include "wendimg/pngrows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/imgtest.h"
#include "wendroot/b64.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

#include <zlib.h>

namespace {

const char* const kconvert = "/usr/bin/convert";

std::string dir() {
  static const std::string d = tw__testdir("png");
  return d;
}



int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// A netpbm file of random samples: magic P5 (grey) or P6 (RGB). An alpha file has one sample of 0, at
// `clearonly` (none when it is negative), the others from 1 up.
void makepnm(const std::string& path, const char* magic, int w, int h, int maxval, int channels, unsigned seed,
             int levels = 0, bool alpha = false, int clearonly = -1) {
  std::mt19937 rng(seed);
  std::string out = std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                    std::to_string(maxval) + "\n";
  for (int i = 0; i < w * h * channels; ++i) {
    int v = int(rng() % uint32_t(maxval + 1));
    if (levels > 0) v = (v % levels) * (maxval / std::max(1, levels - 1));
    if (alpha) v = i == clearonly ? 0 : 1 + int(rng() % uint32_t(maxval));
    if (maxval > 255) out.push_back(char(v >> 8));
    out.push_back(char(v & 255));
  }
  tw__writeall(path, out);
}

// The tool's decode as R, G, B, A bytes.
std::string tooldecode(const std::string& path) {
  const std::string out = path + ".rgba";
  if (run(std::string(kconvert) + " '" + path + "' -depth 8 rgba:'" + out + "'") != 0) return std::string();
  return tw__readall(out);
}

// Our decode of a file into a 32-bit image, as R, G, B, A bytes.
bool ourdecode(const std::string& bytes, std::string& rgba, std::string& error, int32_t& w, int32_t& h,
               tanimationinformation* ai = nullptr) {
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(bytes);
  const bool ok = png__read(img, s, error);
  w = img__width(img);
  h = img__height(img);
  rgba.clear();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = img__pixel32(img, y, x);  // blue low
      rgba.push_back(char((p >> 16) & 255));
      rgba.push_back(char((p >> 8) & 255));
      rgba.push_back(char(p & 255));
      rgba.push_back(char(p >> 24));
    }
  if (ai) *ai = img->ai;
  obj__freeandnil(s);
  obj__freeandnil(img);
  return ok;
}

int maxdiff(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 999;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  return m;
}

struct tcase {
  const char* name;
  const char* make;  // pnmtopng arguments after the source
  const char* source;
  int depth, colourtype, interlace;
};

class pngfiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string d = dir();
    makepnm(d + "/g1.pgm", "P5", 37, 23, 1, 1, 1);
    makepnm(d + "/g3.pgm", "P5", 37, 23, 3, 1, 2);
    makepnm(d + "/g15.pgm", "P5", 37, 23, 15, 1, 3);
    makepnm(d + "/g255.pgm", "P5", 37, 23, 255, 1, 4);
    makepnm(d + "/g65535.pgm", "P5", 37, 23, 65535, 1, 5);
    makepnm(d + "/c255.ppm", "P6", 37, 23, 255, 3, 6);
    makepnm(d + "/c65535.ppm", "P6", 37, 23, 65535, 3, 7);
    makepnm(d + "/a255.pgm", "P5", 37, 23, 255, 1, 8);
    makepnm(d + "/a65535.pgm", "P5", 37, 23, 65535, 1, 9);
  }
};

TEST_F(pngfiles, everytypedepthandinterlacematchesthetool) {
  // Few colours so that pnmtopng picks a palette of 2, 4, 16 or up to 256 entries.
  const std::string d = dir();
  {
    std::string ppm = "P6\n37 23\n255\n";
    std::mt19937 rng(13);
    const uint8_t cols[4][3] = {{255, 0, 0}, {0, 128, 0}, {10, 20, 200}, {250, 250, 5}};
    for (int i = 0; i < 37 * 23; ++i) ppm.append(reinterpret_cast<const char*>(cols[rng() % 4]), 3);
    tw__writeall(d + "/p4.ppm", ppm);
    std::string many = "P6\n37 23\n255\n";
    for (int i = 0; i < 37 * 23; ++i) {
      const int k = int(rng() % 200);
      many.push_back(char(k));
      many.push_back(char(255 - k));
      many.push_back(char((k * 7) & 255));
    }
    tw__writeall(d + "/p200.ppm", many);
    std::string sixteen = "P6\n37 23\n255\n";
    for (int i = 0; i < 37 * 23; ++i) {
      const int k = int(rng() % 16);
      sixteen.push_back(char(k * 16));
      sixteen.push_back(char(k * 3));
      sixteen.push_back(char(255 - k));
    }
    tw__writeall(d + "/p16.ppm", sixteen);
    std::string two = "P6\n37 23\n255\n";
    for (int i = 0; i < 37 * 23; ++i) two.append(rng() % 2 ? "\x10\x20\x30" : "\xf0\xe0\xd0", 3);
    tw__writeall(d + "/p2.ppm", two);
  }
  const tcase cases[] = {
      {"g1", "-force", "g1.pgm", 1, 0, 0},
      {"g2", "-force", "g3.pgm", 2, 0, 0},
      {"g4", "-force", "g15.pgm", 4, 0, 0},
      {"g8", "-force", "g255.pgm", 8, 0, 0},
      {"g16", "-force", "g65535.pgm", 16, 0, 0},
      {"g1i", "-force -interlace", "g1.pgm", 1, 0, 1},
      {"g4i", "-force -interlace", "g15.pgm", 4, 0, 1},
      {"g16i", "-force -interlace", "g65535.pgm", 16, 0, 1},
      {"g8key", "-force -transparent=rgb:40/40/40", "g255.pgm", 8, 0, 0},
      {"c8", "-force", "c255.ppm", 8, 2, 0},
      {"c16", "-force", "c65535.ppm", 16, 2, 0},
      {"c8i", "-force -interlace", "c255.ppm", 8, 2, 1},
      {"c8key", "-force -transparent=rgb:ff/00/00", "p4.ppm", 8, 2, 0},
      {"p1", "", "p2.ppm", 1, 3, 0},
      {"p2", "", "p4.ppm", 2, 3, 0},
      {"p4", "", "p16.ppm", 4, 3, 0},
      {"p8", "", "p200.ppm", 8, 3, 0},
      {"p8i", "-interlace", "p200.ppm", 8, 3, 1},
      {"p2trns", "-transparent=rgb:00/80/00", "p4.ppm", 2, 3, 0},
      {"ga8", "-force -alpha=a255.pgm", "g255.pgm", 8, 4, 0},
      {"ga16", "-force -alpha=a65535.pgm", "g65535.pgm", 16, 4, 0},
      {"ga8i", "-force -interlace -alpha=a255.pgm", "g255.pgm", 8, 4, 1},
      {"ca8", "-force -alpha=a255.pgm", "c255.ppm", 8, 6, 0},
      {"ca16", "-force -alpha=a65535.pgm", "c65535.ppm", 16, 6, 0},
      {"ca16i", "-force -interlace -alpha=a65535.pgm", "c65535.ppm", 16, 6, 1},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = d + "/" + c.name + ".png";
    ASSERT_EQ(run("cd '" + d + "' && pnmtopng " + c.make + " " + c.source + " > '" + path + "' 2>/dev/null"), 0);
    const std::string bytes = tw__readall(path);
    ASSERT_GT(bytes.size(), 33u);
    // The tool made the variant this case is about.
    ASSERT_EQ(uint8_t(bytes[24]), c.depth);
    ASSERT_EQ(uint8_t(bytes[25]), c.colourtype);
    ASSERT_EQ(uint8_t(bytes[28]), c.interlace);
    const std::string want = tooldecode(path);
    ASSERT_FALSE(want.empty());
    std::string got, error;
    int32_t w = 0, h = 0;
    tanimationinformation ai;
    ASSERT_TRUE(ourdecode(bytes, got, error, w, h, &ai)) << error;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    // Sixteen-bit samples are rounded to eight bits; the tool may round the other way by one.
    EXPECT_LE(maxdiff(got, want), c.depth == 16 ? 1 : 0);
    EXPECT_EQ(ai.format, "PNG");
    EXPECT_EQ(ai.count, 1);
    EXPECT_EQ(ai.cellwidth, 37u);
    bool anyclear = false;
    for (size_t i = 3; i < want.size(); i += 4) anyclear = anyclear || want[i] == 0;
    EXPECT_EQ(ai.transparent != 0, anyclear);
    // Read in steps at most 10 pixels a side: every 4th row and column of the same picture, a few
    // rows a step; an interlaced file is refused (it is read whole).
    tpngsteps steps;
    if (c.interlace) {
      EXPECT_FALSE(steps.open(bytes, 10, error));
      EXPECT_EQ(error, "Unsupported format");
      continue;
    }
    ASSERT_TRUE(steps.open(bytes, 10, error)) << error;
    EXPECT_EQ(steps.width, 37);
    EXPECT_EQ(steps.height, 23);
    ASSERT_EQ(steps.outwidth, 10);
    ASSERT_EQ(steps.outheight, 6);
    tbasicimage* small = img__new32(1, 1);
    int32_t r = 0, runs = 0;
    while ((r = steps.step(small, 0, error)) == 0) ++runs;
    ASSERT_EQ(r, 1) << error;
    EXPECT_EQ(runs, 2);  // 23 rows, eight a step
    ASSERT_EQ(img__width(small), 10);
    ASSERT_EQ(img__height(small), 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const uint32_t p = img__pixel32(small, y, x);
        const size_t at = (size_t(y * 4) * 37 + size_t(x * 4)) * 4;
        const std::string px{char((p >> 16) & 255), char((p >> 8) & 255), char(p & 255), char(p >> 24)};
        EXPECT_LE(maxdiff(px, want.substr(at, 4)), c.depth == 16 ? 1 : 0) << x << "," << y;
      }
    EXPECT_EQ(small->ai.format, "PNG");
    EXPECT_EQ(small->ai.cellwidth, 10u);
    obj__freeandnil(small);
  }
}

// Our decode into an image of the given depth as its rows' bytes (B, G, R or B, G, R, A), and the
// transparent flag; "" when the read failed.
std::string rowsof(const std::string& bytes, int32_t bits, bool* transparent = nullptr) {
  tbasicimage* img = img__new(bits, 1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error, out;
  if (png__read(img, s, error))
    for (int32_t y = 0; y < img__height(img); ++y)
      out.append(reinterpret_cast<const char*>(img->rows8[y]), size_t(img__width(img)) * size_t(bits / 8));
  if (transparent) *transparent = img->ai.transparent != 0;
  obj__freeandnil(s);
  obj__freeandnil(img);
  return out;
}

// The filter byte of every row of a file that is not interlaced, from its concatenated image data.
std::string filterbytes(const std::string& bytes, size_t rowbytes, size_t rows) {
  std::string z;
  for (size_t pos = 8; pos + 12 <= bytes.size();) {
    const size_t length = (size_t(uint8_t(bytes[pos])) << 24) | (size_t(uint8_t(bytes[pos + 1])) << 16) |
                          (size_t(uint8_t(bytes[pos + 2])) << 8) | uint8_t(bytes[pos + 3]);
    if (bytes.compare(pos + 4, 4, "IDAT") == 0) z += bytes.substr(pos + 8, length);
    pos += 12 + length;
  }
  tstr8* s = str__newtext(z);
  std::string out;
  if (zip__decompress(s, 1 << 20) && s->text().size() == (rowbytes + 1) * rows)
    for (size_t r = 0; r < rows; ++r) out.push_back(s->text()[r * (rowbytes + 1)]);
  obj__freeandnil(s);
  return out;
}

// Every row filter, forced on every row by pnmtopng, at every size of pixel (below a byte, and 1, 2,
// 3, 4, 6 and 8 bytes) and at widths of two pixels (the tool filters no row of one), of a few and of
// many (whole and partial blocks of bytes; four pixels of 4 or 8 bytes end exactly with a block of
// the vector loops, four of 3 bytes are shorter than one of their reads), interlaced too: each reads to exactly the pixels of the
// unfiltered file, on vectors and on the plain loops alike, whole and in steps, into 32- and 24-bit
// images; and those match the tool's own decode of the file.
TEST_F(pngfiles, everyfilterateverypixelsizeandwidth) {
  const std::string d = dir();
  const struct {
    const char* name;
    const char* magic;
    int maxval, alphamax, depth, colourtype;
  } layouts[] = {
      {"g1", "P5", 1, 0, 1, 0},           {"g4", "P5", 15, 0, 4, 0},
      {"g8", "P5", 255, 0, 8, 0},         {"g16", "P5", 65535, 0, 16, 0},
      {"ga8", "P5", 255, 255, 8, 4},      {"c8", "P6", 255, 0, 8, 2},
      {"ca8", "P6", 255, 255, 8, 6},      {"ga16", "P5", 65535, 65535, 16, 4},
      {"c16", "P6", 65535, 0, 16, 2},     {"ca16", "P6", 65535, 65535, 16, 6},
  };
  const char* const filters[] = {"-nofilter", "-sub", "-up", "-avg", "-paeth"};
  constexpr int h = 9;
  unsigned seed = 100;
  for (const auto& l : layouts)
    for (int w : {2, 4, 6, 37}) {
      const std::string name = std::string(l.name) + "_" + std::to_string(w);
      SCOPED_TRACE(name);
      const int channels = l.magic[1] == '6' ? 3 : 1;
      makepnm(d + "/" + name + ".pnm", l.magic, w, h, l.maxval, channels, ++seed);
      std::string alpha;
      if (l.alphamax > 0) {
        // One clear pixel (within the first four, or in the fifth row), or none at all.
        const int clear = w == 2 ? -1 : w == 6 ? 1 : 4 * w + 5;
        makepnm(d + "/" + name + "_a.pnm", "P5", w, h, l.alphamax, 1, ++seed, 0, true, clear);
        alpha = " -alpha=" + name + "_a.pnm";
      }
      const size_t rowbytes = (size_t(w) * size_t((channels + (l.alphamax > 0)) * l.depth) + 7) / 8;
      std::string base, want;
      bool anyclear = false;
      for (int interlace = 0; interlace < (w == 37 ? 2 : 1); ++interlace)
        for (int f = 0; f < 5; ++f) {
          SCOPED_TRACE(std::string(filters[f]) + (interlace ? " interlaced" : ""));
          const std::string path = d + "/" + name + "_" + std::to_string(f) + (interlace ? "i" : "") + ".png";
          ASSERT_EQ(run("cd '" + d + "' && pnmtopng -force " + filters[f] + (interlace ? " -interlace" : "") + alpha +
                        " " + name + ".pnm > '" + path + "' 2>/dev/null"),
                    0);
          const std::string bytes = tw__readall(path);
          ASSERT_GT(bytes.size(), 33u);
          ASSERT_EQ(uint8_t(bytes[24]), l.depth);
          ASSERT_EQ(uint8_t(bytes[25]), l.colourtype);
          ASSERT_EQ(uint8_t(bytes[28]), interlace);
          if (!interlace) {
            ASSERT_EQ(filterbytes(bytes, rowbytes, h), std::string(h, char(f)));
          }
          bool clear = false;
          const std::string got = rowsof(bytes, 32, &clear);
          ASSERT_EQ(got.size(), size_t(w) * h * 4);
          if (base.empty()) {
            // The unfiltered file against the tool (16-bit samples may round the other way by one).
            base = got;
            want = tooldecode(path);
            ASSERT_EQ(want.size(), base.size());
            std::string ours = base;
            for (size_t i = 0; i < ours.size(); i += 4) std::swap(ours[i], ours[i + 2]);
            EXPECT_LE(maxdiff(ours, want), l.depth == 16 ? 1 : 0);
            for (size_t i = 3; i < want.size(); i += 4) anyclear = anyclear || want[i] == 0;
            EXPECT_EQ(anyclear, l.alphamax > 0 && w != 2);
          }
          EXPECT_EQ(got, base);
          EXPECT_EQ(clear, anyclear);
          std::string rgb;
          for (size_t i = 0; i < base.size(); i += 4) rgb += base.substr(i, 3);
          EXPECT_EQ(rowsof(bytes, 24), rgb);
          png__vectorrows = false;
          EXPECT_EQ(rowsof(bytes, 32), base);
          EXPECT_EQ(rowsof(bytes, 24), rgb);
          png__vectorrows = true;
          if (interlace) continue;
          // In steps at full size, three rows a step (with no time limit).
          tpngsteps steps;
          steps.slicebytes = int64_t(3 * (rowbytes + 1));
          std::string error;
          ASSERT_TRUE(steps.open(bytes, 100, error)) << error;
          tbasicimage* img = img__new32(1, 1);
          int32_t r = 0, runs = 0;
          while ((r = steps.step(img, std::numeric_limits<int64_t>::max(), error)) == 0) ++runs;
          EXPECT_EQ(r, 1) << error;
          EXPECT_EQ(runs, 2);
          std::string stepped;
          for (int32_t y = 0; y < img__height(img); ++y)
            stepped.append(reinterpret_cast<const char*>(img->rows8[y]), size_t(img__width(img)) * 4);
          EXPECT_EQ(stepped, base);
          obj__freeandnil(img);
        }
    }
}

// A file read a slice at a time is handed to the reader in blocks of any size (here from one byte,
// so that chunk headers, palettes and the image data straddle blocks, up to the whole file, with
// empty blocks among them): read in steps, it gives the same picture as from its bytes whole, and the
// blocks the reading has passed are freed as it goes rather than all at its end.
TEST_F(pngfiles, stepsfromblocksmatchthewholefileandfreewhattheypass) {
  const std::string d = dir();
  makepnm(d + "/c300.ppm", "P6", 300, 200, 255, 3, 21);
  makepnm(d + "/p300.ppm", "P6", 300, 200, 255, 3, 22, 3);  // few colours: a palette
  for (const char* make : {"-force c300.ppm", "-transparent=rgb:00/00/00 p300.ppm"}) {
    SCOPED_TRACE(make);
    ASSERT_EQ(run("cd '" + d + "' && pnmtopng " + std::string(make) + " > blocks.png 2>/dev/null"), 0);
    const std::string bytes = tw__readall(d + "/blocks.png");
    ASSERT_GT(bytes.size(), 1000u);
    // The picture at 100 a side from the bytes whole, as reference.
    auto readsteps = [](tpngsteps& steps, std::vector<int64_t>* held) {
      tbasicimage* img = img__new32(1, 1);
      std::string error, px;
      int32_t r = 0;
      while ((r = steps.step(img, 0, error)) == 0)
        if (held) held->push_back(steps.held());
      EXPECT_EQ(r, 1) << error;
      for (int32_t y = 0; y < img__height(img); ++y)
        for (int32_t x = 0; x < img__width(img); ++x) px += std::to_string(img__pixel32(img, y, x)) + ",";
      obj__freeandnil(img);
      return px;
    };
    tpngsteps whole;
    std::string error;
    ASSERT_TRUE(whole.open(bytes, 100, error)) << error;
    EXPECT_EQ(whole.held(), int64_t(bytes.size()));
    const std::string want = readsteps(whole, nullptr);
    EXPECT_EQ(whole.held(), 0);
    for (size_t size : {size_t(1), size_t(7), size_t(4096), bytes.size() / 3, bytes.size()}) {
      SCOPED_TRACE("blocks of " + std::to_string(size));
      std::vector<std::string> blocks;
      for (size_t at = 0; at < bytes.size(); at += size) {
        blocks.push_back(bytes.substr(at, size));
        if (blocks.size() % 5 == 0) blocks.emplace_back();
      }
      tpngsteps steps;
      ASSERT_TRUE(steps.open(std::move(blocks), 100, error)) << error;
      EXPECT_EQ(steps.outwidth, 100);
      EXPECT_EQ(steps.outheight, 67);
      std::vector<int64_t> held;
      EXPECT_EQ(readsteps(steps, &held), want);
      ASSERT_EQ(held.size(), 24u);  // 200 rows, eight a step
      for (size_t i = 1; i < held.size(); ++i) EXPECT_LE(held[i], held[i - 1]);
      // Half way through the rows, at most some two thirds of the file is held (blocks smaller than
      // a third of it).
      if (size < bytes.size() / 3) {
        EXPECT_LT(held[12], int64_t(bytes.size()) * 2 / 3);
      }
      EXPECT_EQ(steps.held(), 0);
    }
  }
}

// A damaged stream read in steps fails with the full reader's error, once, and nothing more comes.
TEST(png, stepsstopatdamage) {
  tbasicimage* img = img__new32(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) img__setpixel(img, y, x, int32_t((x * 4) | (y * 4) << 8));
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(png__write(img, s, error));
  std::string bytes = s->text();
  obj__freeandnil(s);
  int32_t w = 0, h = 0;
  bool interlaced = true;
  ASSERT_TRUE(png__size(bytes.substr(0, 40), w, h, interlaced));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  EXPECT_FALSE(interlaced);
  EXPECT_FALSE(png__size("GIF89a", w, h, interlaced));
  // The last bytes of the image data overwritten: the stream's check fails at its end.
  const size_t idat = bytes.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const size_t length = (size_t(uint8_t(bytes[idat - 4])) << 24) | (size_t(uint8_t(bytes[idat - 3])) << 16) |
                        (size_t(uint8_t(bytes[idat - 2])) << 8) | uint8_t(bytes[idat - 1]);
  for (size_t i = idat + 4 + length - 6; i < idat + 4 + length; ++i) bytes[i] = char(~bytes[i]);
  tpngsteps steps;
  ASSERT_TRUE(steps.open(bytes, 1000, error)) << error;
  int32_t r = 0;
  while ((r = steps.step(img, 0, error)) == 0) {
  }
  EXPECT_EQ(r, -1);
  EXPECT_EQ(error, "Data corrupt");
  EXPECT_EQ(steps.step(img, 0, error), -1);
  EXPECT_FALSE(steps.open("not a picture", 10, error));
  EXPECT_EQ(error, "Unknown format");
  obj__freeandnil(img);
}

TEST_F(pngfiles, depthsofthetargetimagearekept) {
  const std::string d = dir();
  ASSERT_EQ(run("cd '" + d + "' && pnmtopng -force -alpha=a255.pgm c255.ppm > k.png"), 0);
  const std::string bytes = tw__readall(d + "/k.png");
  const std::string want = tooldecode(d + "/k.png");
  for (int32_t bits : {8, 24}) {
    tbasicimage* img = img__new(bits, 3, 3);
    tstr8* s = str__newtext(bytes);
    std::string error;
    ASSERT_TRUE(png__read(img, s, error)) << error;
    EXPECT_EQ(img__bits(img), bits);
    for (int32_t i : {0, 100, 850}) {
      const int32_t x = i % 37, y = i / 37;
      const uint8_t r = uint8_t(want[4 * i]), g = uint8_t(want[4 * i + 1]), b = uint8_t(want[4 * i + 2]);
      const uint32_t p = img__pixel32(img, y, x);
      if (bits == 24) EXPECT_EQ(p & 0xFFFFFF, uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16));
      else EXPECT_EQ(p & 255, std::max(r, std::max(g, b)));
    }
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

// A minimal PNG by hand: signature, IHDR with the given fields, one IDAT of the given raw rows.
std::string handmade(uint32_t w, uint32_t h, int depth, int colourtype, int interlace, const std::string& raw,
                     bool withiend = true) {
  auto be = [](std::string& o, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(char((v >> s) & 255));
  };
  auto chunk = [&](std::string& o, const char* type, const std::string& data) {
    be(o, uint32_t(data.size()));
    o.append(type, 4);
    o.append(data);
    be(o, 0);  // the reader does not check CRCs
  };
  std::string o("\x89PNG\r\n\x1a\n", 8), ihdr;
  be(ihdr, w);
  be(ihdr, h);
  ihdr.push_back(char(depth));
  ihdr.push_back(char(colourtype));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(char(interlace));
  chunk(o, "IHDR", ihdr);
  tstr8* z = str__newtext(raw);
  zip__compress(z);
  chunk(o, "IDAT", z->text());
  obj__freeandnil(z);
  if (withiend) chunk(o, "IEND", "");
  return o;
}

TEST(png, damagedandunsupportedinputfailscleanly) {
  const std::string good = handmade(2, 2, 8, 2, 0, std::string(14, '\0'));
  struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"not png", "hello world, no image here", "Unknown format"},
      {"signature only", good.substr(0, 8), "Data corrupt"},
      {"zero width", handmade(0, 2, 8, 2, 0, std::string(14, '\0')), "Data corrupt"},
      {"colour type 1", handmade(2, 2, 8, 1, 0, std::string(14, '\0')), "Unsupported format"},
      {"colour type 5", handmade(2, 2, 8, 5, 0, std::string(14, '\0')), "Unsupported format"},
      {"colour type 7", handmade(2, 2, 8, 7, 0, std::string(14, '\0')), "Unsupported format"},
      {"rgb depth 4", handmade(2, 2, 4, 2, 0, std::string(14, '\0')), "Unsupported format"},
      {"palette depth 16", handmade(2, 2, 16, 3, 0, std::string(14, '\0')), "Unsupported format"},
      {"interlace 2", handmade(2, 2, 8, 2, 2, std::string(14, '\0')), "Unsupported format"},
      {"cut inside idat", good.substr(0, good.size() - 20), "Data corrupt"},
      {"no iend", handmade(2, 2, 8, 2, 0, std::string(14, '\0'), false), "Data corrupt"},
      {"too few rows", handmade(2, 2, 8, 2, 0, std::string(7, '\0')), "Data corrupt"},
      {"bad filter", handmade(2, 2, 8, 2, 0, std::string("\x05") + std::string(13, '\0')), "Data corrupt"},
      // More inflated bytes than the image needs is refused, not buffered.
      {"inflate bomb", handmade(2, 2, 8, 2, 0, std::string(10000000, '\0')), "Data corrupt"},
      {"huge header", handmade(100000, 100000, 8, 2, 0, std::string(14, '\0')), "Out of memory"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rgba, error;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(ourdecode(c.bytes, rgba, error, w, h));
    EXPECT_EQ(error, c.error);
  }
  std::string rgba, error;
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ourdecode(good, rgba, error, w, h)) << error;
}

// The image data may come in any number of IDAT chunks, split anywhere (empty chunks included);
// the zlib stream must end exactly with the rows. What a failed read leaves in the image: nothing
// of the old pixels; rows before a bad filter byte are decoded, the rest black.
TEST(png, streamacrosschunksandwhatfailuresleave) {
  const uint32_t w = 3, h = 4;
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(y == 1 ? 1 : 0);  // filter "sub" on row 1
    for (uint32_t x = 0; x < w * 3; ++x) raw.push_back(char(10 * y + x + 1));
  }
  tstr8* z = str__newtext(raw);
  ASSERT_TRUE(zip__compress(z));
  const std::string stream = z->text();
  obj__freeandnil(z);
  // The file with the given stream cut into IDAT chunks of the given sizes (the rest in the last).
  auto file = [&](const std::string& zs, std::vector<size_t> sizes) {
    const std::string one = handmade(w, h, 8, 2, 0, std::string(), false);  // signature and header
    std::string o = one.substr(0, 8 + 25);
    auto chunk = [&](const char* type, const std::string& data) {
      for (int s = 24; s >= 0; s -= 8) o.push_back(char((data.size() >> s) & 255));
      o.append(type, 4);
      o.append(data);
      o.append(4, '\0');
    };
    size_t at = 0;
    for (size_t n : sizes) {
      chunk("IDAT", zs.substr(at, n));
      at += std::min(n, zs.size() - at);
    }
    chunk("IDAT", zs.substr(at));
    chunk("IEND", "");
    return o;
  };
  // Reads into a 3 x 4 image first filled with white; the pixels as text, "" when the read failed.
  auto read = [&](const std::string& bytes, std::string& error) {
    tbasicimage* img = img__new24(w, h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) img->rows24[y][x] = tcolor24{0xFF, 0xFF, 0xFF};
    tstr8* s = str__newtext(bytes);
    const bool ok = png__read(img, s, error);
    std::string px;
    for (uint32_t y = 0; y < h; ++y) px.append(reinterpret_cast<const char*>(img->rows24[y]), w * 3);
    obj__freeandnil(s);
    obj__freeandnil(img);
    return std::make_pair(ok, px);
  };
  std::string error;
  const auto whole = read(file(stream, {}), error);
  ASSERT_TRUE(whole.first) << error;
  EXPECT_EQ(uint8_t(whole.second[0]), 3);  // blue of the first pixel (R 1, G 2, B 3)
  EXPECT_EQ(uint8_t(whole.second[w * 3 + 3]), uint8_t(16 + 13));  // row 1 is "sub" filtered
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{1}, {0, 2, 0, 1}, {5, 5, 5}, {stream.size()}}) {
    const auto split = read(file(stream, sizes), error);
    EXPECT_TRUE(split.first) << error;
    EXPECT_EQ(split.second, whole.second);
  }
  // After the stream's end nothing may follow, in the same chunk or a later one.
  EXPECT_FALSE(read(file(stream + "xyz", {}), error).first);
  EXPECT_EQ(error, "Data corrupt");
  EXPECT_FALSE(read(file(stream + "xyz", {stream.size()}), error).first);
  EXPECT_EQ(error, "Data corrupt");
  // A cut stream leaves the whole image black; a bad filter byte in row 2 keeps rows 0 and 1.
  const auto cut = read(file(stream.substr(0, stream.size() - 6), {}), error);
  EXPECT_FALSE(cut.first);
  EXPECT_EQ(error, "Data corrupt");
  EXPECT_EQ(cut.second, std::string(w * h * 3, '\0'));
  std::string badraw = raw;
  badraw[2 * (1 + w * 3)] = 9;
  tstr8* bz = str__newtext(badraw);
  ASSERT_TRUE(zip__compress(bz));
  const auto bad = read(file(bz->text(), {}), error);
  obj__freeandnil(bz);
  EXPECT_FALSE(bad.first);
  EXPECT_EQ(error, "Data corrupt");
  EXPECT_EQ(bad.second.substr(0, 2 * w * 3), whole.second.substr(0, 2 * w * 3));
  EXPECT_EQ(bad.second.substr(2 * w * 3), std::string(2 * w * 3, '\0'));
}

// Damage inside stored (uncompressed) blocks inflates without fault: only the stream's check value
// finds it. A changed pixel byte or a changed check value fails, whole and in steps, wherever the
// chunks or the blocks a file comes in split the stream's last bytes.
TEST(png, thestreamcheckvaluefindsdamage) {
  const uint32_t w = 5, h = 3;
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(char(y));  // none, sub, up
    for (uint32_t x = 0; x < w * 4; ++x) raw.push_back(char(7 * y + 3 * x + 1));
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::string stored(n, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(stored.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()), 0),
            Z_OK);
  stored.resize(n);
  ASSERT_EQ(stored.size(), 2 + 5 + raw.size() + 4);  // header, one stored block, check value
  // The file with the stream cut into IDAT chunks of the given sizes (the rest in the last).
  auto file = [&](const std::string& zs, std::vector<size_t> sizes) {
    std::string o = handmade(w, h, 8, 6, 0, std::string(), false).substr(0, 8 + 25);
    auto chunk = [&](const char* type, const std::string& data) {
      for (int sh = 24; sh >= 0; sh -= 8) o.push_back(char((data.size() >> sh) & 255));
      o.append(type, 4);
      o.append(data);
      o.append(4, '\0');
    };
    size_t at = 0;
    for (size_t k : sizes) {
      chunk("IDAT", zs.substr(at, k));
      at += std::min(k, zs.size() - at);
    }
    chunk("IDAT", zs.substr(at));
    chunk("IEND", "");
    return o;
  };
  // Whole, then in steps from one-byte blocks, a row a step: the error text, "" for success.
  auto read = [&](const std::string& bytes) {
    std::string error;
    tbasicimage* img = img__new32(1, 1);
    tstr8* s = str__newtext(bytes);
    const bool ok = png__read(img, s, error);
    obj__freeandnil(s);
    std::vector<std::string> blocks;
    for (char c : bytes) blocks.emplace_back(1, c);
    tpngsteps steps;
    steps.slicebytes = w * 4 + 1;
    std::string stepserror;
    int32_t r = -1;
    if (steps.open(std::move(blocks), 100, stepserror))
      while ((r = steps.step(img, 0, stepserror)) == 0) {
      }
    obj__freeandnil(img);
    EXPECT_EQ(ok, r == 1);
    EXPECT_EQ(ok ? "" : error, r == 1 ? "" : stepserror);
    return ok ? std::string() : error;
  };
  const size_t z = stored.size();
  for (const std::vector<size_t>& sizes :
       {std::vector<size_t>{}, {z - 2}, {z - 3, 1, 1}, {z - 4}, {z - 5, 0, 3}, {1, z - 4, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    EXPECT_EQ(read(file(stored, sizes)), "");
    std::string pixel = stored;
    pixel[7 + 3] = char(pixel[7 + 3] ^ 0x10);
    EXPECT_EQ(read(file(pixel, sizes)), "Data corrupt");
    for (size_t i = z - 4; i < z; ++i) {
      std::string check = stored;
      check[i] = char(check[i] ^ 1);
      EXPECT_EQ(read(file(check, sizes)), "Data corrupt") << i;
    }
  }
}

TEST(png, base64textreadslikethefile) {
  const std::string file = handmade(2, 1, 8, 2, 0, std::string("\0\x10\x20\x30\x40\x50\x60", 7));
  std::string want, error;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ourdecode(file, want, error, w, h));
  const std::string text = b64__encodetext(file, 0, false, false, false);
  for (const std::string& input : {text, "b64:" + text, "B64:" + text}) {
    std::string got;
    ASSERT_TRUE(ourdecode(input, got, error, w, h)) << error;
    EXPECT_EQ(got, want);
  }
}

// ---- Writing ------------------------------------------------------------------------------------------

// Writes the image, checks the colour type chosen, and has both tools decode it back.
void writeandcheck(tobjectex* img, const std::string& options, int wantcolourtype, const std::string& name) {
  tstr8* s = str__new();
  std::string opts = options, error;
  ASSERT_TRUE(png__writeauto(img, s, opts, error)) << error;
  const std::string bytes = s->text();
  obj__freeandnil(s);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(uint8_t(bytes[25]), wantcolourtype);
  const std::string path = dir() + "/" + name + ".png";
  tw__writeall(path, bytes);
  const std::string want = tooldecode(path);
  std::string ours;
  const int32_t w = img__width(img), h = img__height(img);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = img__pixel32(img, y, x);
      ours.push_back(char((p >> 16) & 255));
      ours.push_back(char((p >> 8) & 255));
      ours.push_back(char(p & 255));
      ours.push_back(char(p >> 24));
    }
  if (img__bits(img) != 32) for (size_t i = 3; i < ours.size(); i += 4) ours[i] = char(255);
  EXPECT_EQ(maxdiff(want, ours), 0);
  // netpbm reads it as well and agrees on the size.
  EXPECT_EQ(run("pngtopam -alphapam '" + path + "' > '" + path + ".pam' 2>/dev/null"), 0);
  const std::string pam = tw__readall(path + ".pam");
  EXPECT_NE(pam.find("WIDTH " + std::to_string(w)), std::string::npos);
  // And our own reader gives back the same pixels.
  std::string back, error2;
  int32_t bw = 0, bh = 0;
  ASSERT_TRUE(ourdecode(bytes, back, error2, bw, bh)) << error2;
  EXPECT_EQ(maxdiff(back, ours), 0);
}

tbasicimage* pattern(int32_t bits, int32_t w, int32_t h, int colours, int alphaat = -1) {
  tbasicimage* img = img__new(bits, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int k = (y * w + x) % colours;
      uint32_t p = uint32_t((k * 7) & 255) | (uint32_t((k >> 8) * 50) << 8) | (uint32_t(k & 255) << 16) |
                   (0xFFu << 24);
      if (y * w + x == alphaat) p = (p & 0xFFFFFF) | (254u << 24);
      img__setpixel(img, y, x, p);
    }
  return img;
}

TEST(png, writerpicksthesmallestformandtoolsreaditback) {
  tbasicimage* a = pattern(32, 40, 30, 200);
  writeandcheck(a, "", 3, "w_palette");
  writeandcheck(a, "24bitplus", 2, "w_24plus");
  writeandcheck(a, "32bitplus", 6, "w_32plus");
  obj__freeandnil(a);
  tbasicimage* b = pattern(32, 40, 30, 300);
  writeandcheck(b, "", 2, "w_rgb");
  obj__freeandnil(b);
  tbasicimage* c = pattern(32, 40, 30, 300, 17);
  writeandcheck(c, "", 6, "w_rgba");
  obj__freeandnil(c);
  tbasicimage* g = img__new8(33, 9);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 33; ++x) img__setpixel(g, y, x, uint32_t((x * 8 + y) & 255) * 0x010101u);
  writeandcheck(g, "", 3, "w_grey");
  obj__freeandnil(g);
}

TEST(png, transparentpalettesandquantising) {
  // Fully transparent pixels of any colour share one entry; tRNS carries the alphas.
  tbasicimage* img = img__new32(4, 1);
  img__setpixel(img, 0, 0, 0x00123456);
  img__setpixel(img, 0, 1, 0x00FFFFFF);
  img__setpixel(img, 0, 2, 0x80102030);
  img__setpixel(img, 0, 3, 0xFF102030);
  tstr8* s = str__new();
  std::string opts, error;
  ASSERT_TRUE(png__writedepth(img, s, 8, opts, error)) << error;
  std::string bytes = s->text();
  const size_t plte = bytes.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  EXPECT_EQ(bytes.substr(plte - 4, 4), std::string("\0\0\0\x09", 4));  // three entries
  EXPECT_NE(bytes.find("tRNS"), std::string::npos);
  tw__writeall(dir() + "/trns.png", bytes);
  const std::string want = tooldecode(dir() + "/trns.png");
  EXPECT_EQ(want, std::string("\0\0\0\0\0\0\0\0\x10\x20\x30\x80\x10\x20\x30\xff", 16));

  // "quality:low" quantises every channel to multiples of five.
  tbasicimage* q = img__new24(1, 1);
  img__setpixel(q, 0, 0, 0xFF0A09FE);
  opts = "quality:low";
  ASSERT_TRUE(png__writedepth(q, s, 24, opts, error));
  std::string rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ourdecode(s->text(), rgba, error, w, h));
  EXPECT_EQ(rgba, std::string("\x0a\x05\xfa\xff", 4));
  // More than 256 colours forced to a palette get a coarser step until they fit.
  tbasicimage* many = pattern(24, 64, 64, 4000);
  for (int32_t i = 0; i < 64 * 64; ++i) img__setpixel(many, i / 64, i % 64, uint32_t(i * 4099) | 0xFF000000u);
  opts.clear();
  ASSERT_TRUE(png__writedepth(many, s, 8, opts, error));
  bytes = s->text();
  const size_t p2 = bytes.find("PLTE");
  const uint32_t plen = (uint32_t(uint8_t(bytes[p2 - 2])) << 8) | uint8_t(bytes[p2 - 1]);
  EXPECT_LE(plen, 768u);
  EXPECT_EQ(plen % 3, 0u);
  tw__writeall(dir() + "/many.png", bytes);
  EXPECT_FALSE(tooldecode(dir() + "/many.png").empty());
  obj__freeandnil(many);
  obj__freeandnil(q);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(png, filterchoicefollowstherowscore) {
  // Zero bytes add nothing, a run of equal bytes counts once, a byte of 255 weighs heavily.
  const uint8_t flat[6] = {9, 9, 9, 9, 9, 9};
  const uint8_t mixed[4] = {0, 255, 255, 1};
  EXPECT_EQ(png__rowscore(flat, 6), 9);
  EXPECT_EQ(png__rowscore(mixed, 4), 256);
  // A flat grey row is stored unfiltered; a ramp row as Sub (filter 1); the second of two equal ramp
  // rows as Up (filter 2).
  tbasicimage* img = img__new24(6, 3);
  for (int32_t x = 0; x < 6; ++x) {
    img__setpixel(img, 0, x, 0xFF505050);
    img__setpixel(img, 1, x, 0xFF000000u | uint32_t(x * 40 + 3) * 0x010101u);
    img__setpixel(img, 2, x, 0xFF000000u | uint32_t(x * 40 + 3) * 0x010101u);
  }
  tstr8* s = str__new();
  std::string opts, error;
  ASSERT_TRUE(png__writedepth(img, s, 24, opts, error));
  const std::string bytes = s->text();
  const size_t idat = bytes.find("IDAT");
  const uint32_t len = (uint32_t(uint8_t(bytes[idat - 2])) << 8) | uint8_t(bytes[idat - 1]);
  tstr8* z = str__newtext(bytes.substr(idat + 4, len));
  ASSERT_TRUE(zip__decompress(z, 1000));
  const std::string raw = z->text();
  ASSERT_EQ(raw.size(), 3u * 19u);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[19], 1);
  EXPECT_EQ(raw[38], 2);
  obj__freeandnil(z);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(png, dispatcherfindsreaderandwriter) {
  tbasicimage* img = pattern(24, 5, 4, 3);
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(img, s, "png", error)) << error;
  tbasicimage* back = img__new32(1, 1);
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  EXPECT_EQ(img__width(back), 5);
  EXPECT_EQ(img__pixel32(back, 3, 4) & 0xFFFFFF, img__pixel32(img, 3, 4) & 0xFFFFFF);
  obj__freeandnil(back);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

}  // namespace

// TJ32 cell strips with the JPEG codec: our colour blocks decode with djpeg and our masks with the
// system Python's zlib; files whose blocks come from cjpeg read with djpeg's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/img32.h"
#include "wendimg/saveoptions.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// Checks TJ32 strips in both directions against independent tools. The first test writes a strip,
// splits it with blocksof, decodes colour with djpeg and masks with Python's zlib, and compares
// both with our own reading. The second assembles a file from cjpeg and zlib output and reads it
// with tj32__read, and the last calls the writers with no image. The environment starts the API,
// image and JPEG layers and registers the strip formats before any test.
struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    jpg__start();
    img__registerimg32();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

const std::string kpython = "/usr/bin/python3";

// The directory is made on the first call, during a test, and later calls return the same path.
std::string dir() {
  static const std::string d = tw__testdir("tj32");
  return d;
}

// verb is the zlib function to call, "compress" or "decompress". The bytes travel through a
// numbered file, so zeros and quotes in them do not reach the shell.
std::string pyzlib(const std::string& bytes, const char* verb) {
  static int n = 0;
  const std::string path = dir() + "/z" + std::to_string(++n);
  tw__writeall(path, bytes);
  return tw__capture(kpython + " -c 'import sys,zlib; sys.stdout.buffer.write(zlib." + verb +
                     "(open(sys.argv[1],\"rb\").read()))' '" + path + "'");
}

std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
  return s;
}

// The caller must ensure that four bytes exist at p. The uint8_t casts stop bytes above 127 from
// being sign-extended into the higher positions.
int32_t getle32(const std::string& s, size_t p) {
  return int32_t(uint32_t(uint8_t(s[p])) | uint32_t(uint8_t(s[p + 1])) << 8 | uint32_t(uint8_t(s[p + 2])) << 16 |
                 uint32_t(uint8_t(s[p + 3])) << 24);
}

// Arguments come as red, green, blue, alpha, but blue lands in the lowest byte. Values are not
// masked, so they must lie within 0 to 255.
uint32_t bgra(int r, int g, int b, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

// djpeg's decode as R, G, B triples; empty when it fails or the size differs.
std::string djpeg(const std::string& jpeg, int w, int h) {
  static int n = 0;
  const std::string path = dir() + "/b" + std::to_string(++n) + ".jpg";
  tw__writeall(path, jpeg);
  const std::string ppm = tw__capture("/usr/bin/djpeg -pnm '" + path + "'");
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  // The exact length and header are required, so a grey or truncated result also comes back empty.
  if (ppm.size() != head.size() + size_t(3 * w * h) || ppm.substr(0, head.size()) != head) return std::string();
  return ppm.substr(head.size());
}

struct tcellblocks {
  std::string colour, mask;
};

// Splits our file into its blocks.
std::vector<tcellblocks> blocksof(const std::string& file, int count) {
  std::vector<tcellblocks> v;
  // Skips the header: 6 bytes of "tj32::" and four 4-byte numbers.
  size_t p = 22;
  for (int c = 0; c < count && p + 4 <= file.size(); ++c) {
    tcellblocks b;
    // A cell is stored as colour length, colour bytes, mask length, mask bytes, and p moves past
    // each pair in turn.
    const size_t n1 = size_t(getle32(file, p));
    b.colour = file.substr(p + 4, n1);
    p += 4 + n1;
    const size_t n2 = size_t(getle32(file, p));
    b.mask = file.substr(p + 4, n2);
    p += 4 + n2;
    v.push_back(b);
  }
  // Ending exactly at the file size shows that the lengths add up and nothing trails the last
  // mask.
  EXPECT_EQ(p, file.size());
  return v;
}

TEST(tj32, lowqualitystripdecodeswiththetoolsandroundtrips) {
  const int cw = 16, h = 12, cells = 3, w = cw * cells;
  tbasicimage* img = img__new32(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img__setpixel(img, y, x, bgra(x * 5, y * 20, 255 - x * 3, (x * 37 + y * 11) % 256));
  // The count divides the strip: 48 columns over 3 cells give the 16 that the header must carry.
  img->ai.count = cells;
  img->ai.delay = 40;
  tstr8* s = str__new();
  std::string opts = "quality:low", error;
  ASSERT_TRUE(img__save(img, s, "tj32", opts, error)) << error;
  const std::string file = s->text();
  EXPECT_EQ(file.substr(0, 22), "tj32::" + le32(cw) + le32(h) + le32(cells) + le32(40));

  // The first cell alone through the JPEG writer gives the same block and the reported quality.
  tbasicimage* cell0 = img__new32(cw, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < cw; ++x) img__setpixel(cell0, y, x, img__pixel32(img, y, x));
  tstr8* alone = str__new();
  std::string aloneopts = "quality:low";
  ASSERT_TRUE(img__save(cell0, alone, "jpg", aloneopts, error));
  const int32_t q = img__optintvalue(aloneopts, "info.quality", 0, -1);
  EXPECT_GE(q, 1);
  // The strip has to report the same quality that the search picks for its first cell on its own.
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), q);
  EXPECT_EQ(img__optintvalue(opts, "info.cellcount", 0, -1), cells);

  const std::vector<tcellblocks> blocks = blocksof(file, cells);
  ASSERT_EQ(blocks.size(), size_t(cells));
  EXPECT_EQ(blocks[0].colour, alone->text());
  int64_t imagebytes = 0, maskbytes = 0;
  for (const tcellblocks& b : blocks) {
    imagebytes += int64_t(b.colour.size());
    maskbytes += int64_t(b.mask.size());
  }
  // The totals count block contents and leave out the 4-byte length fields.
  EXPECT_EQ(img__optint64value(opts, "info.bytes.image", 0, -1), imagebytes);
  EXPECT_EQ(img__optint64value(opts, "info.bytes.mask", 0, -1), maskbytes);

  tbasicimage* back = img__new32(1, 1);
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  ASSERT_EQ(img__width(back), w);
  ASSERT_EQ(img__height(back), h);
  EXPECT_EQ(back->ai.count, cells);
  EXPECT_EQ(back->ai.delay, 40);
  for (int c = 0; c < cells; ++c) {
    const std::string rgb = djpeg(blocks[size_t(c)].colour, cw, h);
    ASSERT_FALSE(rgb.empty()) << "cell " << c;
    const std::string mask = pyzlib(blocks[size_t(c)].mask, "decompress");
    // A mask unpacks to one alpha byte per pixel, 16 * 12 = 192 for a cell.
    ASSERT_EQ(mask.size(), size_t(cw * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < cw; ++x) {
        const size_t i = size_t(y * cw + x);
        const int a = (int(img__pixel32(img, y, c * cw + x) >> 24));
        // Written alpha falls to a multiple of 64, but a visible pixel stays at 1 or more: 200
        // becomes 192, 40 becomes 1, and 0 stays 0.
        const int stepped = a == 0 ? 0 : std::max(64 * (a / 64), 1);
        ASSERT_EQ(uint8_t(mask[i]), stepped) << c << ":" << x << "," << y;
        // Colours are held against djpeg's decode instead of the source, since JPEG is lossy,
        // while alpha must equal the stepped value.
        ASSERT_EQ(img__pixel32(back, y, c * cw + x),
                  bgra(uint8_t(rgb[3 * i]), uint8_t(rgb[3 * i + 1]), uint8_t(rgb[3 * i + 2]), stepped))
            << c << ":" << x << "," << y;
      }
  }
  obj__freeandnil(back);
  obj__freeandnil(alone);
  obj__freeandnil(cell0);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(tj32, cellsmadebycjpegreadwithdjpegcolours) {
  const int cw = 9, h = 7;
  std::string file = "tj32::" + le32(cw) + le32(h) + le32(2) + le32(0);
  std::vector<std::string> colours;
  std::vector<std::string> masks;
  // The fixed seed makes the noise and masks the same on every run.
  std::mt19937 rng(21);
  for (int c = 0; c < 2; ++c) {
    std::string ppm = "P6\n" + std::to_string(cw) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < cw * h; ++i) {
      // Wraps in the second cell: the last pixel is 62 * 4 + 50 = 298, stored as 42.
      ppm += char(i * 4 + c * 50);
      ppm += char(200 - i);
      ppm += char(rng() % 256);
    }
    const std::string ppmpath = dir() + "/cj" + std::to_string(c) + ".ppm";
    tw__writeall(ppmpath, ppm);
    const std::string jpeg = tw__capture("/usr/bin/cjpeg -quality 85 '" + ppmpath + "'");
    ASSERT_GT(jpeg.size(), 100u);
    const std::string rgb = djpeg(jpeg, cw, h);
    ASSERT_FALSE(rgb.empty());
    colours.push_back(rgb);
    std::string mask;
    // Uses the full range of alpha values, not just the stepped ones, because the reader must
    // return stored alpha unchanged.
    for (int i = 0; i < cw * h; ++i) mask += char(rng() % 256);
    masks.push_back(mask);
    const std::string packed = pyzlib(mask, "compress");
    file += le32(int32_t(jpeg.size())) + jpeg + le32(int32_t(packed.size())) + packed;
  }
  for (const int32_t depth : {32, 24}) {
    tbasicimage* img = img__new(depth, 1, 1);
    tstr8* s = str__newtext(file);
    std::string error;
    ASSERT_TRUE(tj32__read(img, s, error)) << error;
    ASSERT_EQ(img__width(img), 2 * cw);
    for (int c = 0; c < 2; ++c)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < cw; ++x) {
          const size_t i = size_t(y * cw + x);
          const std::string& rgb = colours[size_t(c)];
          // A 24-bit image has no alpha to keep, so its pixels must read back as opaque.
          const int a = depth == 32 ? uint8_t(masks[size_t(c)][i]) : 255;
          ASSERT_EQ(img__pixel32(img, y, c * cw + x),
                    bgra(uint8_t(rgb[3 * i]), uint8_t(rgb[3 * i + 1]), uint8_t(rgb[3 * i + 2]), a))
              << depth << " " << c << ":" << x << "," << y;
        }
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(tj32, failedwritesstillreport) {
  struct tcase {
    const char* ext;
    int32_t quality;
  } cases[] = {{"img32", 100}, {"tj32", 0}};
  for (const tcase& c : cases) {
    // Fetching the writer directly lets the null image reach the format routine itself.
    img__writeproc proc = img__getwriter(c.ext);
    ASSERT_NE(proc, nullptr) << c.ext;
    // Old content is put in so the zero length below proves that a failed write empties the
    // string.
    tstr8* s = str__newtext("old");
    std::string opts = "quality:low", error;
    EXPECT_FALSE(proc(nullptr, s, opts, error)) << c.ext;
    EXPECT_EQ(error, "Task failed");
    EXPECT_EQ(s->len64(), 0) << c.ext;
    // The default of -1 tells a missing entry from a reported 0, so the results must be written
    // even on failure.
    EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), c.quality) << c.ext;
    EXPECT_EQ(img__optintvalue(opts, "info.cellcount", 0, -1), 0) << c.ext;
    EXPECT_EQ(img__optintvalue(opts, "info.bytes.image", 0, -1), 0) << c.ext;
    obj__freeandnil(s);
  }
}

}  // namespace

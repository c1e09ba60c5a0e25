// JPEG glue: files made at test time by the system's cjpeg and ImageMagick decode exactly as djpeg
// decodes them (same codec, same settings), our files are read back by djpeg and identify, the
// writer's fixed-quality and search modes keep their size limits, and damaged input fails cleanly.
#include "wendjpg/jpg.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"
#include "wendroot/str9.h"
#include "wendwin/binder.h"
#include "support/testutil.h"

namespace {

// Checks the JPEG routines against outside tools, using one small synthetic picture. The fixture
// writes that picture once per suite and has cjpeg and ImageMagick turn it into many JPEG
// variants. The tests decode these through the jpg__ calls, while capture and parsepnm bring in
// djpeg's pixels for expectsame to compare. Helpers that take files from g_dir depend on the
// fixture having filled it, so tests using them belong to the Jpeg suite, and the plain tests need
// no files. The API layer starts before any test runs.
struct binderstart : ::testing::Environment {
  void SetUp() override { win__apistart(); }
};
// Registration happens while statics are initialised, before main runs the tests. GoogleTest takes
// ownership of the environment, so nothing here deletes it; the pointer exists just to give the
// call a place to run.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

// Empty until the fixture's suite setup assigns it.
std::string g_dir;
// Neither side is a multiple of 16, the block size under 2x2 chroma subsampling: 67 leaves 3
// columns after four blocks and 45 leaves 13 rows after two. Decoding therefore has to crop padded
// blocks at the right and bottom edges.
constexpr int32_t W = 67;
constexpr int32_t H = 45;

int run(const std::string& cmd) { return std::system(cmd.c_str()); }
// Returns what the command printed, or "<failed>", which neither parses as a picture nor equals a
// quality number. The same file is overwritten on each call, so commands cannot overlap.
std::string capture(const std::string& cmd) {
  const std::string out = g_dir + "/capture.txt";
  // djpeg answers 2 when it warned (damaged data) but still wrote its picture.
  const int rc = run(cmd + " > " + out + " 2>/dev/null");
  // std::system returns a wait status rather than the exit code, so an exit code of 2 has to be
  // unpacked before it can be compared.
  if (rc != 0 && !(WIFEXITED(rc) && WEXITSTATUS(rc) == 2)) return "<failed>";
  return tw__readall(out);
}

// A binary PNM (P5 grey or P6 colour) as red, green, blue bytes per pixel.
struct tpnm {
  int32_t w = 0, h = 0;
  // Three bytes per pixel even when the file was grey, so comparisons need no separate grey path.
  std::vector<uint8_t> rgb;
};
// Accepts 8-bit samples only and returns false on a bad header or short pixel data. A header with
// comment lines fails too, because the number extraction stops at the '#'.
bool parsepnm(const std::string& data, tpnm& out) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> out.w >> out.h >> maxval;
  // One whitespace byte separates the header from the pixels. Skipping whitespace in general would
  // swallow leading pixel bytes that happen to equal a space or newline.
  in.get();
  if ((magic != "P6" && magic != "P5") || maxval != 255 || out.w < 1 || out.h < 1) return false;
  const size_t n = size_t(out.w) * out.h;
  std::string body(n * (magic == "P6" ? 3 : 1), '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  // A truncated picture is refused here, before the expansion below could treat the unread zero
  // bytes as real samples.
  if (static_cast<size_t>(in.gcount()) != body.size()) return false;
  out.rgb.resize(n * 3);
  // P6 copies its three samples; P5 repeats its single sample in all three channels.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) out.rgb[i * 3 + c] = uint8_t(body[magic == "P6" ? i * 3 + c : i]);
  return true;
}

// The source picture: smooth ramps, a hard edge and a checkered block, odd sizes for subsampling.
uint8_t srcchannel(int32_t x, int32_t y, int c) {
  // Squares of 2 x 2 pixels, equal in all channels: at (40,10) 20 + 5 is odd and gives 250, at
  // (42,10) 21 + 5 is even and gives 5.
  if (x >= 40 && x < 56 && y >= 10 && y < 26) return ((x / 2 + y / 2) & 1) ? 250 : 5;
  // Runs from 0 in the first column to 255 in the last; x = 33 gives 8415 / 66, cut to 127.
  if (c == 0) return uint8_t(x * 255 / (W - 1));
  if (c == 1) return uint8_t(y * 255 / (H - 1));
  return x < 20 ? 30 : 200;
}
std::string srcppm() {
  std::string s = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) s += char(srcchannel(x, y, c));
  return s;
}
tbasicimage* srcimage(int32_t bits) {
  tbasicimage* im = img__new(bits, W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t r = srcchannel(x, y, 0), g = srcchannel(x, y, 1), b = srcchannel(x, y, 2);
      // Blue sits in the lowest byte and alpha in the highest. Alpha is 128, so the source differs
      // from the 255 that decoding into 32 bits gives.
      img__setpixel(im, y, x, b | (g << 8) | (r << 16) | (0x80u << 24));
    }
  return im;
}

// The caller owns the returned string and frees it with str__free.
tstr8* loadfile(const std::string& name) { return str__newtext(tw__readall(g_dir + "/" + name)); }

class Jpeg : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Commands are chained with &&, so one failing tool fails its
  // group, and a failed assertion leaves the remaining files unmade.
  static void SetUpTestSuite() {
    g_dir = tw__testdir("jpg");
    tw__writeall(g_dir + "/src.ppm", srcppm());
    const std::string d = "cd " + g_dir + " && ";
    // Covers baseline, progressive, greyscale, restart markers, arithmetic coding and several
    // chroma samplings. prog444.jpg is kept for the memory budget case in the damaged data test.
    ASSERT_EQ(run(d + "cjpeg -quality 85 src.ppm > base.jpg && cjpeg -progressive src.ppm > prog.jpg"
                      " && cjpeg -grayscale src.ppm > grey.jpg && cjpeg -restart 1 src.ppm > restart.jpg"
                      " && cjpeg -arithmetic src.ppm > arith.jpg && cjpeg -sample 1x1 src.ppm > s444.jpg"
                      " && cjpeg -sample 2x1 -optimize src.ppm > s422.jpg"
                      " && cjpeg -progressive -sample 1x1 src.ppm > prog444.jpg"),
              0);
    // cmyk.jpg is there to be refused; the other two are decoded like the cjpeg files.
    ASSERT_EQ(run(d + "convert src.ppm -quality 70 -interlace Plane magickprog.jpg"
                      " && convert src.ppm -quality 90 magickbase.jpg"
                      " && convert src.ppm -colorspace CMYK cmyk.jpg"),
              0);
  }
  // Clears the registered routines after each test, so what jpg__start registers in the dispatcher
  // test does not carry over into another one.
  void TearDown() override { img__setreader("JPG", nullptr), img__setwriter("jpg", nullptr); }
};

// Compares a decoded image with djpeg's decode of the same file: exact, or within a tolerance.
void expectsame(tobjectex* im, const tpnm& ref, int tolerance, const std::string& what) {
  // The size has to match before the loop, since ref.rgb is indexed by the reference's dimensions.
  // A failed ASSERT leaves this helper but not the calling test.
  ASSERT_EQ(img__width(im), ref.w) << what;
  ASSERT_EQ(img__height(im), ref.h) << what;
  // Keeps the largest difference in any channel, so a bad decode reports one number instead of
  // thousands of failures.
  int worst = 0;
  for (int32_t y = 0; y < ref.h; ++y)
    for (int32_t x = 0; x < ref.w; ++x) {
      tcolor24 p;
      img__pixelbytes(im, y, x, p);
      const uint8_t* q = &ref.rgb[(size_t(y) * ref.w + x) * 3];
      worst = std::max({worst, std::abs(p.r - q[0]), std::abs(p.g - q[1]), std::abs(p.b - q[2])});
    }
  EXPECT_LE(worst, tolerance) << what;
}

TEST_F(Jpeg, ToolFilesDecodeExactlyAsTheToolDoes) {
  for (const char* name : {"base.jpg", "prog.jpg", "grey.jpg", "restart.jpg", "arith.jpg", "s444.jpg", "s422.jpg",
                           "magickprog.jpg", "magickbase.jpg"}) {
    tpnm ref;
    ASSERT_TRUE(parsepnm(capture("djpeg -pnm " + g_dir + "/" + name), ref)) << name;
    tstr8* data = loadfile(name);
    for (int32_t bits : {24, 32}) {
      // Starts at 1 x 1, so the decoder itself must resize the image to the picture.
      tbasicimage* im = img__new(bits, 1, 1);
      ASSERT_TRUE(jpg__decode(data, im)) << name << " " << bits;
      EXPECT_EQ(img__bits(im), bits);
      expectsame(im, ref, 0, std::string(name) + " at " + std::to_string(bits) + " bits");
      if (bits == 32) {
        // JPEG carries no alpha, so a 32-bit target must come out opaque; opposite corners are
        // sampled.
        EXPECT_EQ(img__pixel32(im, 0, 0) >> 24, 255u);
        EXPECT_EQ(img__pixel32(im, H - 1, W - 1) >> 24, 255u);
      }
      obj__freeandnil(im);
    }
    // 8 bits keep the brightest channel.
    tbasicimage* g = img__new8(1, 1);
    ASSERT_TRUE(jpg__decode(data, g)) << name;
    uint8_t* r8 = nullptr;
    ASSERT_TRUE(img__row8(g, 7, r8));
    // Row 7 lies above the checkered block, so the channels differ here: the source has about 193
    // red, 40 green and 200 blue, and the expected byte is the largest decoded one.
    const uint8_t* q = &ref.rgb[(size_t(7) * W + 50) * 3];
    EXPECT_EQ(r8[50], std::max({q[0], q[1], q[2]})) << name;
    obj__freeandnil(g);
    str__free(data);
  }
}

TEST_F(Jpeg, PagedStringAndOtherImageClassesDecodeAlike) {
  tstr8* data = loadfile("prog.jpg");
  tstr9* paged = str__new9();
  ASSERT_TRUE(str__addbuf(paged, data->pbytes(), data->len64()));
  tpnm ref;
  ASSERT_TRUE(parsepnm(capture("djpeg -pnm " + g_dir + "/prog.jpg"), ref));
  tbasicimage* a = img__new24(1, 1);
  ASSERT_TRUE(jpg__decode(paged, a));
  expectsame(a, ref, 0, "paged");
  trawimage* raw = img__newraw32(3, 3);
  ASSERT_TRUE(jpg__decode(data, raw));
  expectsame(raw, ref, 0, "raw image");
  // Written into a paged string, the file is the same as in a plain one.
  tstr9* pagedout = str__new9();
  tstr8* plainout = str__new();
  // Two option strings are needed because the writer adds its results to the one it is given; they
  // are compared afterwards as well.
  std::string o1 = "quality:0-100:80", o2 = o1, err;
  ASSERT_TRUE(jpg__write(raw, pagedout, o1, err));
  ASSERT_TRUE(jpg__write(raw, plainout, o2, err));
  EXPECT_EQ(str__text(pagedout), plainout->text());
  EXPECT_EQ(o1, o2);
  str__free9(pagedout);
  str__free(plainout);
  obj__freeandnil(a);
  obj__freeandnil(raw);
  str__free9(paged);
  str__free(data);
}

TEST_F(Jpeg, OurFilesReadBackWithTheTools) {
  for (int32_t bits : {8, 24, 32}) {
    tbasicimage* im = srcimage(bits);
    tstr8* out = str__new();
    ASSERT_TRUE(jpg__encode(out, im, 92)) << bits;
    const std::string path = g_dir + "/ours" + std::to_string(bits) + ".jpg";
    tw__writeall(path, out->text());
    tpnm back;
    ASSERT_TRUE(parsepnm(capture("djpeg -pnm " + path), back)) << bits;
    // Against the picture written (grey for 8 bits): lossy, so within a tolerance.
    tbasicimage* want = srcimage(bits);
    // The tolerance is wide because the hard edge and the checkered block lose the most to
    // compression and chroma subsampling.
    expectsame(want, back, 48, "read back at " + std::to_string(bits) + " bits");
    // And djpeg's pixels equal ours.
    tbasicimage* mine = img__new24(1, 1);
    ASSERT_TRUE(jpg__decode(out, mine));
    expectsame(mine, back, 0, "our decode of our file");
    // identify estimates quality from the quantization tables, so this confirms that the requested
    // 92 shaped the tables in the file.
    EXPECT_EQ(capture("identify -format %Q " + path), "92");
    obj__freeandnil(im);
    obj__freeandnil(want);
    obj__freeandnil(mine);
    str__free(out);
  }
}

TEST_F(Jpeg, FixedQualityOptionAndSizeLimit) {
  tbasicimage* im = srcimage(24);
  tstr8* out = str__new();
  std::string err;

  std::string opts = "quality:0-100:75";
  ASSERT_TRUE(jpg__write(im, out, opts, err));
  // The writer reports through the option string. The default of -1 is no valid quality, so a
  // missing entry fails the check.
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 75);
  EXPECT_EQ(img__optint64value(opts, "info.bytes.image", 0, -1), out->len64());
  tw__writeall(g_dir + "/q75.jpg", out->text());
  EXPECT_EQ(capture("identify -format %Q " + g_dir + "/q75.jpg"), "75");

  // A missing number means 50.
  opts = "quality:0-100";
  ASSERT_TRUE(jpg__write(im, out, opts, err));
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 50);

  // The limit steps 90, 85, ... down to the first quality that fits.
  std::vector<int64_t> sizes(101, 0);
  tstr8* probe = str__new();
  // Visits 90, 85, ... 10, 5 and then 1, the same ladder as the writer: from 5 the next value is
  // 1, and from 1 it becomes 0, which ends the loop.
  for (int32_t q = 90; q >= 1; q = q > 5 ? q - 5 : (q == 1 ? 0 : 1)) {
    ASSERT_TRUE(jpg__encode(probe, im, q));
    sizes[q] = probe->len64();
    if (q == 0) break;
  }
  // Halfway between two neighbouring sizes, so 65 is too long and 60 is the first quality to fit.
  const int64_t limit = (sizes[60] + sizes[65]) / 2;
  opts = "quality:0-100:90|limitsize64:bytes:" + std::to_string(limit);
  ASSERT_TRUE(jpg__write(im, out, opts, err));
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 60);
  EXPECT_LE(out->len64(), limit);
  EXPECT_EQ(out->len64(), sizes[60]);

  // A limit nothing meets gives quality 1 whatever its size.
  opts = "quality:0-100:90|limitsize64:bytes:10";
  // out still holds the previous file, so the size check below also shows that a write replaces
  // the content instead of appending.
  ASSERT_TRUE(jpg__write(im, out, opts, err));
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 1);
  EXPECT_EQ(out->len64(), sizes[1]);
  str__free(probe);
  str__free(out);
  obj__freeandnil(im);
}

// Similarity of our own decode of an encoding at q against the source.
int32_t similarityat(tobjectex* im, int32_t q) {
  tstr8* s = str__new();
  tbasicimage* back = img__new(img__bits(im), 1, 1);
  int64_t m = 0, t = 0;
  int32_t p = -1;
  if (jpg__encode(s, im, q) && jpg__decode(s, back)) jpg__similarity(im, back, m, t, p);
  str__free(s);
  obj__freeandnil(back);
  return p;
}

TEST_F(Jpeg, SearchFindsTheLowestQualityMeetingTheTarget) {
  tbasicimage* im = srcimage(24);
  struct tcase {
    std::string options;
    int32_t target;
  };
  // Pairs each option with the percentage its search must reach. "quality:75" shares the default
  // target of 65: without the 0-100 form the number does not fix the quality.
  const std::vector<tcase> cases = {
      {"", 65}, {"quality:75", 65}, {"quality:best", 95}, {"quality:high", 80}, {"quality:fair", 30}, {"quality:low", 10},
  };
  for (const tcase& c : cases) {
    tstr8* out = str__new();
    std::string opts = c.options, err;
    ASSERT_TRUE(jpg__write(im, out, opts, err)) << c.options;
    const int32_t q = img__optintvalue(opts, "info.quality", 0, -1);
    ASSERT_TRUE(q == 1 || (q >= 5 && q % 5 == 0)) << c.options << " gave " << q;
    // The chosen quality meets the target (or is the first tried), the next step down does not.
    if (q < 100) {
      EXPECT_GE(similarityat(im, q), c.target) << c.options;
    }
    if (q > 1) {
      // The step below 5 is 1, not 0. Quality 1 is skipped because it has nothing below it.
      EXPECT_LT(similarityat(im, q > 5 ? q - 5 : 1), c.target) << c.options;
    }
    tstr8* again = str__new();
    // Encoding again at the reported quality must give identical bytes, which proves the output
    // belongs to that quality and not to a neighbouring step the search also tried.
    ASSERT_TRUE(jpg__encode(again, im, q));
    EXPECT_EQ(again->text(), out->text()) << c.options;
    str__free(again);
    str__free(out);
  }

  // Within a size limit: qualities whose encoding is too long are skipped unmeasured.
  tstr8* out = str__new();
  tstr8* probe = str__new();
  ASSERT_TRUE(jpg__encode(probe, im, 70));
  // The limit is exactly the size at 70, so 70 itself still fits.
  const int64_t limit = probe->len64();
  std::string opts = "quality:best|limitsize64:bytes:" + std::to_string(limit), err;
  ASSERT_TRUE(jpg__write(im, out, opts, err));
  EXPECT_LE(out->len64(), limit);
  EXPECT_LE(img__optintvalue(opts, "info.quality", 0, -1), 70);
  str__free(probe);
  str__free(out);
  obj__freeandnil(im);
}

TEST(JpegSimilarity, ChannelsWithinOneAndRounding) {
  tbasicimage* a = img__new24(1, 1);
  tbasicimage* b = img__new24(1, 1);
  int64_t m = 0, t = 0;
  int32_t p = 0;
  img__setpixel(a, 0, 0, 0x808080);
  img__setpixel(b, 0, 0, 0x818181);
  // Every channel is off by one, which still counts as a match.
  ASSERT_TRUE(jpg__similarity(a, b, m, t, p));
  EXPECT_EQ(p, 100);
  // Now blue alone is off by two, and that is enough to reject the pixel. The total stays 1
  // because pixels are counted, not channels.
  img__setpixel(b, 0, 0, 0x808082);
  ASSERT_TRUE(jpg__similarity(a, b, m, t, p));
  EXPECT_EQ(p, 0);
  EXPECT_EQ(t, 1);

  // 1 of 8 is 12.5 (to 12), 3 of 8 is 37.5 (to 38), 5 of 8 is 62.5 (to 62).
  tbasicimage* c = img__new24(8, 1);
  tbasicimage* d = img__new24(8, 1);
  for (int32_t x = 0; x < 8; ++x) img__setpixel(c, 0, x, 0);
  // Ties round to the even neighbour, which is why 12.5 goes down while 37.5 goes up.
  for (const auto& [same, want] : std::vector<std::pair<int, int>>{{1, 12}, {3, 38}, {5, 62}, {8, 100}}) {
    for (int32_t x = 0; x < 8; ++x) img__setpixel(d, 0, x, x < same ? 0 : 0x50);
    ASSERT_TRUE(jpg__similarity(c, d, m, t, p));
    EXPECT_EQ(m, same);
    EXPECT_EQ(p, want) << same;
  }
  // Different sizes or depths cannot be compared.
  tbasicimage* e = img__new32(8, 1);
  EXPECT_FALSE(jpg__similarity(c, e, m, t, p));
  EXPECT_FALSE(jpg__similarity(a, c, m, t, p));
  for (tbasicimage* i : {a, b, c, d, e}) obj__freeandnil(i);
}

TEST_F(Jpeg, DamagedAndUnsupportedDataFailCleanly) {
  const std::string good = tw__readall(g_dir + "/base.jpg");
  // Ensures that the header cut at 100 bytes really shortens the file.
  ASSERT_GT(good.size(), 600u);
  std::string huge = good;
  // The first frame header's height and width become 60000 x 60000.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the two marker bytes come two of length and one of precision, so height starts at offset
  // 5 and width at 7, high byte first: 0xEA60 is 234 * 256 + 96 = 60000.
  huge[sof + 5] = char(0xEA), huge[sof + 6] = char(0x60), huge[sof + 7] = char(0xEA), huge[sof + 8] = char(0x60);
  // A progressive file keeps every coefficient while its scans arrive: at 9000 x 9000 in full colour
  // resolution that is beyond the codec's memory budget, refused before the image is sized.
  std::string wide = tw__readall(g_dir + "/prog444.jpg");
  const size_t sof2 = wide.find("\xFF\xC2");
  ASSERT_NE(sof2, std::string::npos);
  // 0x2328 is 35 * 256 + 40 = 9000. Three full-size channels make 243 million coefficients, or 486
  // MB at two bytes each.
  wide[sof2 + 5] = char(0x23), wide[sof2 + 6] = char(0x28), wide[sof2 + 7] = char(0x23), wide[sof2 + 8] = char(0x28);
  struct tcase {
    std::string what, data, error;
  };
  const std::vector<tcase> cases = {
      {"garbage", "this is not a picture at all, only words", "Data corrupt"},
      {"marker only", "\xFF\xD8", "Data corrupt"},
      {"header cut", good.substr(0, 100), "Data corrupt"},
      {"cmyk", tw__readall(g_dir + "/cmyk.jpg"), "Unsupported format"},
      {"too large", huge, "Out of memory"},
      {"beyond the codec's budget", wide, "Out of memory"},
  };
  for (const tcase& c : cases) {
    tbasicimage* im = img__new24(2, 2);
    tstr8* s = str__newtext(c.data);
    std::string err;
    EXPECT_FALSE(jpg__read(im, s, "", err)) << c.what;
    EXPECT_EQ(err, c.error) << c.what;
    str__free(s);
    obj__freeandnil(im);
  }
  // Cut in the scan data: the rows that arrived are kept and the rest is filled, as the tool does.
  for (const char* name : {"base.jpg", "prog.jpg"}) {
    const std::string whole = tw__readall(g_dir + "/" + name);
    // Two thirds of the file keeps the headers and part of the scan data. djpeg then warns and
    // exits with 2, the code capture lets through.
    const std::string cut = whole.substr(0, whole.size() * 2 / 3);
    tw__writeall(g_dir + "/cut.jpg", cut);
    tpnm ref;
    ASSERT_TRUE(parsepnm(capture("djpeg -pnm " + g_dir + "/cut.jpg"), ref)) << name;
    tbasicimage* im = img__new24(2, 2);
    tstr8* s = str__newtext(cut);
    ASSERT_TRUE(jpg__decode(s, im)) << name;
    expectsame(im, ref, 0, std::string("cut ") + name);
    str__free(s);
    obj__freeandnil(im);
  }
  // Nothing to decode, or nothing to decode into.
  tbasicimage* im = img__new24(2, 2);
  tstr8* empty = str__new();
  tstr8* none = nullptr;
  EXPECT_FALSE(jpg__decode(empty, im));
  EXPECT_FALSE(jpg__decode(none, im));
  tstr8* data = str__newtext(good);
  // The data is good here, so the missing image is the one reason to fail.
  EXPECT_FALSE(jpg__decode(data, nullptr));
  EXPECT_FALSE(jpg__encode(none, im, 50));
  str__free(data);
  str__free(empty);
  obj__freeandnil(im);
}

TEST_F(Jpeg, DispatcherReadsAndWritesThroughTheRegisteredRoutines) {
  // Needed in this test because the fixture clears the registrations and the environment starts
  // just the API layer.
  jpg__start();
  tbasicimage* im = img__new32(1, 1);
  tstr8* data = loadfile("magickprog.jpg");
  std::string err;
  ASSERT_TRUE(img__fromdata(im, data, err)) << err;
  EXPECT_EQ(img__width(im), W);
  EXPECT_EQ(im->ai.count, 1);
  EXPECT_EQ(im->ai.cellwidth, uint32_t(W));
  EXPECT_EQ(im->ai.cellheight, uint32_t(H));
  // Describes the JPEG's own depth, not the 32 bits of the image it was decoded into.
  EXPECT_EQ(im->ai.bpp, 24);
  EXPECT_EQ(im->ai.transparent, 0);

  tstr8* out = str__new();
  std::string opts = "quality:0-100:40";
  ASSERT_TRUE(img__todataex(im, out, "jpeg", opts, err)) << err;
  EXPECT_EQ(img__optintvalue(opts, "info.quality", 0, -1), 40);
  tbasicimage* back = img__new24(1, 1);
  ASSERT_TRUE(jpg__decode(out, back));
  EXPECT_EQ(img__height(back), H);
  str__free(out);
  str__free(data);
  obj__freeandnil(im);
  obj__freeandnil(back);
}

TEST(JpegUnit, InfoKeys) {
  std::string v;
  jpg__unitinfo("WendJpg.Ver", v);
  EXPECT_EQ(v, "4.00.254");
  jpg__unitinfo("wendjpg.name", v);
  EXPECT_EQ(v, "Jpeg");
  jpg__unitinfo("wendjpg.date", v);
  EXPECT_EQ(v, "03dec2025");
  // A key of another unit must clear v, which still holds the date from the call before.
  jpg__unitinfo("wendimg.ver", v);
  EXPECT_EQ(v, "");
  // Cuts toward zero; rounding down would give -3.
  EXPECT_EQ(jpg__trunc(-2.9L), -2);
  EXPECT_EQ(jpg__trunc(7.99L), 7);
}

}  // namespace

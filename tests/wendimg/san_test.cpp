// SAN animation strips. Pictures for the hand-made streams come from ImageMagick (24-bit BMP) and are
// compressed with the system Python's zlib; the picture inside our own streams is inflated with that
// zlib and decoded by ImageMagick.
#include "wendimg/san.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "support/testutil.h"
#include "wendimg/cutstream.h"
#include "wendimg/access.h"
#include "wendimg/bmp.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// Runs once before the first test. The registration lets the tests that go through img__todata and
// img__fromdata find the SAN format; san__read and san__write are called directly elsewhere.
struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registersan();
  }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The registration
// happens during static initialisation, ahead of the test run.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

const std::string kconvert = "/usr/bin/convert";
const std::string kpython = "/usr/bin/python3";

std::string dir() {
  // The folder is asked for once and then shared by the tests, so a file left by one helper can be
  // used by another step.
  static const std::string d = tw__testdir("san");
  return d;
}

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// zlib through the system Python: "compress" or "decompress" of a whole file.
std::string pyzlib(const std::string& bytes, const char* verb) {
  // The counter gives each call its own file (z1, z2 and so on). The bytes travel through a file
  // because they are binary and could not be put on a command line.
  static int n = 0;
  const std::string path = dir() + "/z" + std::to_string(++n);
  tw__writeall(path, bytes);
  // The verb is pasted into the Python source as a function name of zlib, so it must be exactly
  // "compress" or "decompress".
  return tw__capture(kpython + " -c 'import sys,zlib; sys.stdout.buffer.write(zlib." + verb + "(open(sys.argv[1],\"rb\").read()))' '" +
                     path + "'");
}

// A zlib stream of n zero bytes, made in pieces by the system Python.
std::string zeroszlib(int64_t n) {
  // Pieces of at most 1 MiB keep the whole run of zeros out of memory. The line feeds inside the
  // script are needed, as Python does not accept a while loop after a semicolon.
  return tw__capture(kpython + " -c 'import sys,zlib; n=" + std::to_string(n) +
                     "; c=zlib.compressobj(); o=sys.stdout.buffer\n"
                     "while n>0: k=min(n,1<<20); o.write(c.compress(bytes(k))); n-=k\n"
                     "o.write(c.flush())'");
}

std::string le32(int32_t v) {
  std::string s;
  // The cast to unsigned makes the shifts well defined for negative values too: 70 gives 46 00 00
  // 00 and -5 gives FB FF FF FF.
  for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
  return s;
}

// A property stream built by hand.
struct tform {
  // The stream so far, without its end marks; a test takes this directly when it wants a stream
  // that stops after the last property.
  std::string b;
  // Signature, class name behind a one-byte length, then a zero length for an empty object name.
  // The zero is added as a char, since a string literal would end at it and add nothing.
  explicit tform(const std::string& cls = "TSAN") { b = std::string("TPF0") + char(cls.size()) + cls + char(0); }
  // Appends one property: name length in one byte, name, kind byte, raw value. Nothing checks that
  // the value fits the kind, which lets a test build a damaged property. Returning the object
  // allows chained calls.
  tform& prop(const std::string& name, char kind, const std::string& value) {
    b += char(name.size()) + name + kind + value;
    return *this;
  }
  tform& i32(const std::string& name, int32_t v) { return prop(name, 4, le32(v)); }
  // A boolean has no value bytes; the kind itself is the value, 9 for true and 8 for false.
  tform& flag(const std::string& name, bool v) { return prop(name, v ? 9 : 8, std::string()); }
  // Kind 12 is a binary block: a 32-bit little-endian length, then that many bytes.
  tform& bytes(const std::string& name, const std::string& v) { return prop(name, 12, le32(int32_t(v.size())) + v); }
  // The first zero stands where the next name length would be and so ends the property list; the
  // second ends the list of child objects.
  std::string done() const { return b + std::string(2, '\0'); }
};

struct tread {
  bool ok = false;
  std::string error;
  int32_t w = 0, h = 0;
  tanimationinformation ai;
  std::vector<uint32_t> px;  // pixel values, blue low
};

tread readsan(const std::string& bytes, int32_t depth = 32, bool viadispatcher = false) {
  tread r;
  // The 5 x 5 start size differs from the sizes the tests expect, so a reader that left the image
  // alone would be noticed.
  tbasicimage* img = img__new(depth, 5, 5);
  tstr8* s = str__newtext(bytes);
  r.ok = viadispatcher ? img__fromdata(img, s, r.error) : san__read(img, s, r.error);
  r.w = img__width(img);
  r.h = img__height(img);
  // Size, animation data and pixels are copied out before the image is freed, so the result stays
  // valid on its own. They are copied after a failed read as well, which lets tests check what the
  // image was left as.
  r.ai = img->ai;
  for (int32_t y = 0; y < r.h; ++y)
    for (int32_t x = 0; x < r.w; ++x) r.px.push_back(img__pixel32(img, y, x));
  obj__freeandnil(s);
  obj__freeandnil(img);
  return r;
}

// Takes red first but packs blue lowest: bgra(200, 100, 50, 255) is 0xFFC86432. Each part must be
// within 0 to 255, or it spills into its neighbour.
uint32_t bgra(int r, int g, int b, int a) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }

// Walks our own stream: property name -> (kind, raw value bytes).
std::map<std::string, std::pair<int, std::string>> props(const std::string& s) {
  std::map<std::string, std::pair<int, std::string>> m;
  // Skips the four signature bytes; the next two steps each skip a length byte and its text. For
  // class TSAN with an empty object name, p goes 4, 9, 10.
  size_t p = 4;
  p += 1 + uint8_t(s[p]);  // class
  p += 1 + uint8_t(s[p]);  // object name
  while (p < s.size() && s[p] != 0) {
    const size_t nl = uint8_t(s[p]);
    const std::string name = s.substr(p + 1, nl);
    p += 1 + nl;
    const int kind = uint8_t(s[p++]);
    // Only kinds 4 and 12 are given value bytes; other kinds count as empty, which fits the
    // booleans. For kind 12 the length includes its own four-byte prefix, so that p moves past
    // both.
    size_t len = kind == 4 ? 4 : kind == 12 ? 4 + size_t(uint32_t(uint8_t(s[p])) | uint32_t(uint8_t(s[p + 1])) << 8 |
                                                         uint32_t(uint8_t(s[p + 2])) << 16 |
                                                         uint32_t(uint8_t(s[p + 3])) << 24)
                                            : 0;
    // The prefix of a kind 12 value is dropped here, so the map holds just the block's content.
    m[name] = {kind, s.substr(kind == 12 ? p + 4 : p, kind == 12 ? len - 4 : len)};
    p += len;
  }
  return m;
}

TEST(san, fourcellstripkeepsalphaandcarriesthegreykey) {
  const int32_t cw = 8, h = 6, cells = 4, w = cw * cells;
  tbasicimage* img = img__new32(w, h);
  std::mt19937 rng(5);
  std::vector<uint32_t> want(size_t(w) * h);
  std::vector<uint32_t> stored(size_t(w) * h);  // what the picture inside holds
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
      // Spreads three sorts of pixel over the strip in a cycle of seven: k = 0 is fully
      // transparent, k = 1 is the key grey at alpha 90, k = 2 is the key grey and opaque. The rest
      // stay random and opaque.
      const int k = (x * 3 + y) % 7;
      const int a = k == 0 ? 0 : k == 1 ? 90 : 255;
      if (k == 2 || k == 1) r = g = b = 128;  // opaque and half-transparent pixels of the key grey
      img__setpixel(img, y, x, bgra(r, g, b, a));
      uint32_t out = bgra(r, g, b, a);
      // Transparent pixels take the key grey 128, whatever colour they had. Visible pixels of
      // exactly that grey move to 127, as they would otherwise match the key when read back.
      if (a == 0) out = bgra(128, 128, 128, 0);
      else if (r == 128 && g == 128 && b == 128) out = bgra(127, 127, 127, a);
      // Must come after the colour rules, because it overrides them: the top left pixel of each
      // cell (x = 0, 8, 16, 24) carries the key and so reads as transparent even if it was
      // visible.
      if (y == 0 && x % cw == 0) out = bgra(128, 128, 128, 0);
      want[size_t(y) * w + x] = out;
      stored[size_t(y) * w + x] = out;
    }
  img->ai.count = cells;
  img->ai.delay = 70;
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(img, s, "san", error)) << error;
  const std::string bytes = s->text();
  obj__freeandnil(s);
  obj__freeandnil(img);

  // Looking up a missing property in the map yields an empty value, so a property that was not
  // written fails its comparison below.
  auto m = props(bytes);
  // The stream holds the width of one cell, not of the strip: 32 pixels over 4 cells is 8.
  EXPECT_EQ(m["pW"].second, le32(cw));
  EXPECT_EQ(m["pD"].second, le32(70));
  EXPECT_EQ(m["pT"].first, 9);
  EXPECT_EQ(m["pFV"].first, 8);
  EXPECT_EQ(m["pFH"].first, 8);

  // The picture inside, inflated by the system zlib and decoded by ImageMagick.
  const std::string bmp = pyzlib(m["pI"].second, "decompress");
  // 54 bytes are the two standard BMP headers, 14 and 40.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  tw__writeall(dir() + "/inner.bmp", bmp);
  ASSERT_EQ(run(kconvert + " '" + dir() + "/inner.bmp' -depth 8 rgba:'" + dir() + "/inner.rgba'"), 0);
  const std::string rgba = tw__readall(dir() + "/inner.rgba");
  // Raw RGBA has no header, so the size alone shows that the dimensions match: 32 x 6 x 4 = 768
  // bytes.
  ASSERT_EQ(rgba.size(), size_t(w) * h * 4);
  for (size_t i = 0; i < stored.size(); ++i) {
    const uint32_t p = stored[i];
    // The uint8_t casts matter where char is signed: a byte FF would otherwise become -1 and fill
    // the other channels.
    ASSERT_EQ(bgra(uint8_t(rgba[4 * i]), uint8_t(rgba[4 * i + 1]), uint8_t(rgba[4 * i + 2]), uint8_t(rgba[4 * i + 3])), p)
        << "pixel " << i;
  }

  // Read through the dispatcher, so the format has to be recognised from the bytes alone.
  const tread r = readsan(bytes, 32, true);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
  EXPECT_EQ(r.px, want);
  EXPECT_EQ(r.ai.count, cells);
  EXPECT_EQ(r.ai.cellwidth, uint32_t(cw));
  EXPECT_EQ(r.ai.cellheight, uint32_t(h));
  EXPECT_EQ(r.ai.delay, 70);
  // Stays 0 although pT is true in the stream; the transparency arrives in the alpha values
  // compared above.
  EXPECT_EQ(r.ai.transparent, 0);
}

TEST(san, opaquestripwritesfixedbytesaroundtheplainpicture) {
  // A 24-bit strip without transparency: no key, the grey stays, and every byte around the picture
  // is fixed.
  tbasicimage* img = img__new24(3, 2);
  const uint32_t cols[6] = {bgra(128, 128, 128, 255), bgra(1, 2, 3, 255), bgra(200, 100, 50, 255),
                            bgra(0, 0, 0, 255),       bgra(255, 255, 255, 255), bgra(128, 128, 128, 255)};
  for (int i = 0; i < 6; ++i) img__setpixel(img, i / 3, i % 3, cols[i]);
  img->ai.count = 3;
  // A negative delay is expected to be stored as 0, as the pD bytes in the head below show.
  img->ai.delay = -5;
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(san__write(img, s, error)) << error;
  const std::string bytes = s->text();
  tstr8* plain = str__new();
  // The reference for the picture inside: the inflated block must equal this BMP byte for byte.
  ASSERT_TRUE(bmp__write32(img, plain, std::string()));
  const std::string bmp = plain->text();
  obj__freeandnil(plain);
  obj__freeandnil(s);
  obj__freeandnil(img);

  // The explicit lengths are needed because the literals contain zero bytes, at which a plain
  // conversion to std::string would stop. The cell width is 1, from 3 pixels over 3 cells.
  const std::string head = std::string("TPF0\x04TSAN\x00", 10) + std::string("\x02pW\x04\x01\x00\x00\x00", 8) +
                           std::string("\x02pD\x04\x00\x00\x00\x00", 8) + std::string("\x02pI\x0c", 4);
  const std::string tail = std::string("\x02pT\x08\x03pFV\x08\x03pFH\x08", 14) +
                           std::string("\x02pF\x04\0\0\0\0\x03pSH\x04\0\0\0\0\x03pSV\x04\0\0\0\0\0\0", 28);
  // Guards the subtraction below, which is unsigned and would wrap round if the stream were too
  // short.
  ASSERT_GT(bytes.size(), head.size() + 4 + tail.size());
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  // What lies between the fixed head with its four length bytes and the fixed tail is the packed
  // picture, and its size must agree with that length.
  const std::string packed = bytes.substr(head.size() + 4, bytes.size() - head.size() - 4 - tail.size());
  EXPECT_EQ(bytes.substr(head.size(), 4), le32(int32_t(packed.size())));
  EXPECT_EQ(pyzlib(packed, "decompress"), bmp);

  const tread r = readsan(bytes, 24);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ai.count, 3);
  EXPECT_EQ(r.ai.delay, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.px[size_t(i)], cols[i]) << i;
}

// A 6 x 2 picture of two 3-pixel cells, letters naming colours; made into a 24-bit BMP by ImageMagick.
const std::map<char, uint32_t> g_colours = {{'A', bgra(10, 200, 30, 255)},  {'B', bgra(250, 5, 5, 255)},
                                            {'C', bgra(0, 0, 255, 255)},    {'D', bgra(128, 128, 128, 255)},
                                            {'E', bgra(255, 255, 0, 255)}};
// The cells start with different colours, A and D, so a key taken per cell can be told from one
// key for the strip: A is cleared in the first cell but stays opaque in the second.
const char* const g_rows[2] = {"ABCDAE", "CABDDA"};

std::string toolbmp() {
  static std::string bmp;
  // Built on the first call only. That call also leaves cells.ppm in the folder, which the GIF
  // made in a later test needs.
  if (bmp.empty()) {
    std::string ppm = "P6\n6 2\n255\n";
    for (const char* row : g_rows)
      for (const char* c = row; *c; ++c) {
        const uint32_t p = g_colours.at(*c);
        ppm += char((p >> 16) & 255);
        ppm += char((p >> 8) & 255);
        ppm += char(p & 255);
      }
    tw__writeall(dir() + "/cells.ppm", ppm);
    // TrueColor and BMP3 ask for a plain 24-bit file, since a picture of five colours could
    // otherwise be stored with a palette. EXPECT is used because ASSERT cannot return from a
    // function that has a result.
    EXPECT_EQ(run(kconvert + " '" + dir() + "/cells.ppm' -type TrueColor BMP3:'" + dir() + "/cells.bmp'"), 0);
    bmp = tw__readall(dir() + "/cells.bmp");
  }
  return bmp;
}

// Expected pixels as two rows of letters; a lower-case letter is that colour with alpha 0.
std::vector<uint32_t> grid(const char* row0, const char* row1) {
  std::vector<uint32_t> v;
  for (const char* row : {row0, row1})
    for (const char* c = row; *c; ++c) {
      const bool clear = *c >= 'a' && *c <= 'z';
      const uint32_t p = g_colours.at(clear ? char(*c - 32) : *c);
      // Only the alpha is cleared; the colour bits stay, so the reader must keep a keyed pixel's
      // colour.
      v.push_back(clear ? (p & 0xFFFFFF) : p);
    }
  return v;
}

TEST(san, handmadestreamsreadwithkeysmirrorsandanynamecase) {
  const std::string pic = pyzlib(toolbmp(), "compress");
  ASSERT_FALSE(pic.empty());
  const std::string byte3 = std::string(1, '\x03');
  // The keyed case must stay second, as cases[1] is read again after the loop. In
  // "keyedthenmirrored" the order shows: the first cell ABC is keyed on A to aBC and then mirrored
  // to CBa; mirroring first would have made C the key.
  struct tcase {
    const char* name;
    std::string stream;
    const char* row0;
    const char* row1;
    int32_t count, cellwidth, delay;
  } cases[] = {
      {"plain", tform().i32("pW", 3).i32("pD", 40).bytes("pI", pic).done(), "ABCDAE", "CABDDA", 2, 3, 40},
      {"keyed", tform().i32("pW", 3).bytes("pI", pic).flag("pT", true).done(), "aBCdAE", "CaBddA", 2, 3, 0},
      {"capitals", tform().i32("PW", 3).bytes("PI", pic).flag("PT", true).i32("PD", 9).done(), "aBCdAE", "CaBddA", 2,
       3, 9},
      {"mirroredcells", tform().i32("pW", 3).bytes("pI", pic).flag("pFH", true).done(), "CBAEAD", "BACADD", 2, 3, 0},
      {"upsidedown", tform().i32("pW", 3).bytes("pI", pic).flag("pfv", true).done(), "CABDDA", "ABCDAE", 2, 3, 0},
      {"keyedthenmirrored", tform().i32("pW", 3).bytes("pI", pic).flag("pT", true).flag("pFH", true).done(), "CBaEAd",
       "BaCAdd", 2, 3, 0},
      {"smallintkinds", tform().prop("pW", 2, byte3).prop("pD", 3, std::string("\xfa\x00", 2)).bytes("pI", pic).done(),
       "ABCDAE", "CABDDA", 2, 3, 250},
      {"stringkindpicture", tform().i32("pW", 3).prop("pI", 6, char(pic.size()) + pic).done(), "ABCDAE", "CABDDA", 2, 3,
       0},
      {"nowidthisonecell", tform().bytes("pI", pic).flag("pT", true).done(), "aBCDaE", "CaBDDa", 1, 6, 0},
      {"widthpastthepicture", tform().i32("pW", 50).bytes("pI", pic).done(), "ABCDAE", "CABDDA", 1, 6, 0},
      {"unknownnamesskipped", tform().i32("zz", 1).i32("pW", 3).i32("pF", 7).bytes("pI", pic).done(), "ABCDAE",
       "CABDDA", 2, 3, 0},
      {"cutafterthepicture", tform().i32("pW", 3).bytes("pI", pic).b, "ABCDAE", "CABDDA", 2, 3, 0},
  };
  // The string kind in "stringkindpicture" has a one-byte length, so that case only holds while
  // the packed picture is under 256 bytes.
  ASSERT_LT(pic.size(), 256u);
  for (const tcase& c : cases) {
    const tread r = readsan(c.stream);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(r.w, 6) << c.name;
    EXPECT_EQ(r.px, grid(c.row0, c.row1)) << c.name;
    EXPECT_EQ(r.ai.count, c.count) << c.name;
    EXPECT_EQ(r.ai.cellwidth, uint32_t(c.cellwidth)) << c.name;
    EXPECT_EQ(r.ai.cellheight, 2u) << c.name;
    EXPECT_EQ(r.ai.delay, c.delay) << c.name;
    // This is the depth of the stored picture, not that of the 32-bit image it was read into.
    EXPECT_EQ(r.ai.bpp, 24) << c.name;
  }
  // The keyed stream into a 24-bit image: nothing to key, the colours stay.
  const tread r24 = readsan(cases[1].stream, 24);
  ASSERT_TRUE(r24.ok);
  EXPECT_EQ(r24.px, grid("ABCDAE", "CABDDA"));
}

TEST(san, apicturestreamcutshortshowstherowsitholds) {
  // The stored BMP runs bottom row first: a stream cut after the header and one row of pixels holds
  // the bottom row of both cells; the row it lacks reads as black.
  const std::string bmp = toolbmp();
  // A row is 6 x 3 = 18 bytes, padded to 20 because BMP rows fill whole groups of four bytes.
  ASSERT_EQ(bmp.size(), 54u + 2 * 20);
  const std::string cut = tw__cutstream(dir(), bmp, 54 + 20);
  ASSERT_FALSE(cut.empty());
  const tread r = readsan(tform().i32("pW", 3).bytes("pI", cut).done());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.w, 6);
  ASSERT_EQ(r.h, 2);
  const std::vector<uint32_t> want = grid("ABCDAE", "CABDDA");
  for (size_t i = 0; i < 6; ++i) {
    // The alpha is masked off for the row that is lacking, so only its black colour is fixed; the
    // row below is compared with its alpha.
    EXPECT_EQ(r.px[i] & 0xFFFFFF, 0u) << i;
    EXPECT_EQ(r.px[6 + i], want[6 + i]) << i;
  }
  EXPECT_EQ(r.ai.count, 2);
  EXPECT_EQ(r.ai.cellwidth, 3u);
}

TEST(san, damagedandforeignstreamsfailcleanly) {
  const std::string bmp = toolbmp();
  // Depends on the toolbmp() call above having written cells.ppm.
  ASSERT_EQ(run(kconvert + " '" + dir() + "/cells.ppm' '" + dir() + "/cells.gif'"), 0);
  const std::string gif = tw__readall(dir() + "/cells.gif");
  // A stream whose picture is a stream like itself.
  const std::string inner = tform().i32("pW", 3).bytes("pI", pyzlib(bmp, "compress")).done();
  tstr8* png = str__new();
  {
    tbasicimage* img = img__new32(2, 2);
    std::string opts, error;
    ASSERT_TRUE(img__save(img, png, "png", opts, error));
    obj__freeandnil(img);
  }
  std::string brokenpng = png->text();
  obj__freeandnil(png);
  // Takes off the 12-byte end chunk of the PNG and eight bytes before it, so the damage reaches
  // past the end mark.
  brokenpng.resize(brokenpng.size() - 20);
  // Zeros one byte past the inflate limit, a few hundred kilobytes packed.
  const std::string bomb = zeroszlib(img__maxinflate + 1);
  // The bounds show that the tool really delivered a packed stream: a failed run would give far
  // less, unpacked zeros far more.
  ASSERT_GT(bomb.size(), 100000u);
  ASSERT_LT(bomb.size(), 2000000u);
  // The message tells how far reading got: "Unknown format" when the signature or class does not
  // fit, "Data corrupt" when a picture block is there but cannot be used, "Task failed" when no
  // picture block can be had.
  struct tcase {
    const char* name;
    std::string stream;
    const char* error;
  } cases[] = {
      {"notastream", gif, "Unknown format"},
      {"anotherclass", tform("TFOO").bytes("pI", pyzlib(bmp, "compress")).done(), "Unknown format"},
      {"signatureonly", "TPF0", "Unknown format"},
      {"picturenotzlib", tform().bytes("pI", bmp).done(), "Data corrupt"},
      {"picturecutbeforeitsformat", tform().bytes("pI", tw__cutstream(dir(), bmp, 1)).done(), "Data corrupt"},
      {"gifinside", tform().bytes("pI", pyzlib(gif, "compress")).done(), "Data corrupt"},
      {"itselfinside", tform().bytes("pI", pyzlib(inner, "compress")).done(), "Data corrupt"},
      {"brokenpnginside", tform().bytes("pI", pyzlib(brokenpng, "compress")).done(), "Data corrupt"},
      {"pictureinflatespastthecap", tform().bytes("pI", bomb).done(), "Data corrupt"},
      {"nopicture", tform().i32("pW", 3).flag("pT", true).done(), "Task failed"},
      {"lengthpasttheend", tform().prop("pI", 12, le32(1000000) + "xx").done(), "Task failed"},
  };
  for (const tcase& c : cases) {
    const tread r = readsan(c.stream);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    // For the other two errors the image must end up 1 x 1 instead of its starting 5 x 5; after
    // "Data corrupt" the size is left open.
    if (std::string(c.error) != "Data corrupt") {
      EXPECT_EQ(r.w, 1) << c.name;
      EXPECT_EQ(r.h, 1) << c.name;
    }
  }
}

}  // namespace

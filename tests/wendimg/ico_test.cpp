// Icon and cursor files: reading files made at test time by icoutils' icotool and ImageMagick
// (BMP entries of 1, 4, 8, 24 and 32 bits, PNG entries, cursors with hotspots) with pixels compared
// against the tools' own decode, hand-built 16-bit entries and a directory around a cjpeg-made JPEG,
// the selection rules of both readers on hand-assembled directories, and our written icons and
// cursors read back by icotool and ImageMagick.
#include "wendimg/ico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct start : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registerico();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new start);

int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
std::string im() { return run("command -v convert-im6.q16") == 0 ? "convert-im6.q16" : "convert"; }
bool tools() { return run("command -v icotool") == 0 && run("command -v " + im()) == 0; }

std::string dir() {
  static const std::string d = tw__testdir("ico");
  return d;
}

// RGBA bytes of a picture file as ImageMagick decodes it.
std::string rgba(const std::string& file) { return tw__capture(im() + " '" + file + "' -depth 8 rgba:-"); }

struct timg {
  tbasicimage* p;
  explicit timg(int32_t bits, int32_t w = 1, int32_t h = 1) : p(img__new(bits, w, h)) {}
  ~timg() { obj__freeobject(p); }
};

bool readwith(bool best, tobjectex* image, const std::string& bytes, std::string& error, bool alpha = true) {
  tstr8* d = str__newtext(bytes);
  const bool ok = best ? ico__readbest(image, tstrvar(d), 0, alpha, error) : ico__read(image, tstrvar(d), error);
  str__free(d);
  return ok;
}

std::string written(bool (*writer)(tobjectex*, tstrvar, std::string&, std::string&), tobjectex* image,
                    std::string& options) {
  tstr8* d = str__new();
  std::string error;
  const bool ok = writer(image, tstrvar(d), options, error);
  std::string out = ok ? str__text(tstrvar(d)) : std::string();
  str__free(d);
  return out;
}

// Compares a 32-bit image with RGBA bytes: alpha everywhere, colour where visible.
void samepixels(tobjectex* image, const std::string& ref, const std::string& what) {
  const int32_t w = img__width(image), h = img__height(image);
  ASSERT_EQ(ref.size(), size_t(w) * h * 4) << what;
  int bad = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = img__pixel32(image, y, x);
      const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.data()) + (size_t(y) * w + x) * 4;
      const uint8_t a = uint8_t(v >> 24);
      if (a != r[3] || (a && (uint8_t(v >> 16) != r[0] || uint8_t(v >> 8) != r[1] || uint8_t(v) != r[2]))) {
        if (!bad++) ADD_FAILURE() << what << " first difference at " << x << "," << y << ": " << std::hex << v << " vs "
                                  << int(r[0]) << " " << int(r[1]) << " " << int(r[2]) << " " << int(r[3]);
      }
    }
  EXPECT_EQ(bad, 0) << what;
}

uint32_t le32(const std::string& s, size_t p) {
  return uint8_t(s[p]) | uint8_t(s[p + 1]) << 8 | uint8_t(s[p + 2]) << 16 | uint32_t(uint8_t(s[p + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t p) { return uint16_t(uint8_t(s[p]) | uint8_t(s[p + 1]) << 8); }

// Several single-entry files joined into one directory; each entry's size field may be raised
// (with padding bytes) and its offset replaced.
std::string join(const std::vector<std::string>& files, const std::vector<uint32_t>& sizes = {},
                 const std::vector<uint32_t>& offsets = {}) {
  std::string dirpart, data;
  const size_t base = 6 + 16 * files.size();
  for (size_t i = 0; i < files.size(); ++i) {
    std::string e = files[i].substr(6, 16);
    std::string body = files[i].substr(22);
    if (i < sizes.size() && sizes[i] > body.size()) body.resize(sizes[i], '\0');
    uint32_t off = uint32_t(base + data.size());
    if (i < offsets.size() && offsets[i]) off = offsets[i];
    for (int k = 0; k < 4; ++k) {
      e[8 + k] = char((body.size() >> (8 * k)) & 255);
      e[12 + k] = char((off >> (8 * k)) & 255);
    }
    dirpart += e;
    data += body;
  }
  std::string head("\0\0\1\0", 4);
  head += char(files.size());
  head += '\0';
  return head + dirpart + data;
}

// An opaque 24-bit test picture with the given number of distinct colours.
tbasicimage* colours(int32_t w, int32_t h, int32_t n) {
  tbasicimage* p = img__new(24, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t k = (y * w + x) % n;
      img__setpixel(p, y, x, 0xFF000000u | uint32_t(20 + (k / 256) * 50) << 16 | uint32_t(k % 256) << 8 | 77u);
    }
  return p;
}

}  // namespace

TEST(icoread, toolmadebitmapentriesmatchtheirdecode) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  const std::string d = dir();
  ASSERT_EQ(run(im() + " rose: -resize 32x32! -alpha set -channel A -fx 'i<8?0:(i<16?0.5:1)' " + d + "/a32.png"), 0);
  ASSERT_EQ(run(im() + " rose: -resize 16x16! -colors 8 " + d + "/c4.png"), 0);
  ASSERT_EQ(run(im() + " rose: -resize 20x12! -colors 100 " + d + "/c8.png"), 0);
  ASSERT_EQ(run(im() + " rose: -resize 24x24! -type truecolor " + d + "/c24.png"), 0);
  struct tcase {
    const char* png;
    const char* bits;
    int32_t depth;
  } cases[] = {{"a32", "32", 32}, {"c4", "4", 4}, {"c8", "8", 8}, {"c24", "24", 24}};
  for (const tcase& c : cases) {
    const std::string ico = d + "/" + c.png + ".ico";
    ASSERT_EQ(run(std::string("icotool -c -b ") + c.bits + " -o " + ico + " " + d + "/" + c.png + ".png"), 0);
    ASSERT_EQ(run("icotool -x -o " + d + "/x.png " + ico), 0);
    timg image(32);
    std::string error;
    ASSERT_TRUE(readwith(false, image.p, tw__readall(ico), error)) << c.png << " " << error;
    EXPECT_EQ(img__animinfo(image.p).bpp, c.depth);
    samepixels(image.p, rgba(d + "/x.png"), c.png);
  }
}

TEST(icoread, pngentriesandthelargestentry) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  if (!img__getreader("PNG")) GTEST_SKIP() << "no PNG reader registered";
  const std::string d = dir();
  ASSERT_EQ(run(im() + " rose: -resize 16x16! " + d + "/s16.png"), 0);
  ASSERT_EQ(run(im() + " rose: -resize 48x48! -alpha set -channel A -fx 'j<4?0:1' " + d + "/s48.png"), 0);
  ASSERT_EQ(run("icotool -c -o " + d + "/p.ico " + d + "/s16.png -r " + d + "/s48.png"), 0);
  timg image(32);
  std::string error;
  ASSERT_TRUE(readwith(false, image.p, tw__readall(d + "/p.ico"), error)) << error;
  EXPECT_EQ(img__width(image.p), 48);
  EXPECT_EQ(img__animinfo(image.p).bpp, 32);
  samepixels(image.p, rgba(d + "/s48.png"), "png entry");
  // The best-entry reader decodes the same PNG entry and keeps its alpha.
  timg best(32);
  ASSERT_TRUE(readwith(true, best.p, tw__readall(d + "/p.ico"), error)) << error;
  EXPECT_EQ(img__width(best.p), 48);
  samepixels(best.p, rgba(d + "/s48.png"), "png entry, best reader");
}

TEST(icoread, cursorhotspotandmonochromefallback) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  const std::string d = dir();
  ASSERT_EQ(run(im() + " -size 16x16 pattern:checkerboard -monochrome " + d + "/m.png"), 0);
  ASSERT_EQ(run("icotool -c --cursor --hotspot-x=3 --hotspot-y=5 -o " + d + "/m.cur " + d + "/m.png"), 0);
  const std::string cur = tw__readall(d + "/m.cur");
  timg image(24);
  std::string error;
  // 1-bit entries are refused by the largest-entry reader and read by the best-entry reader.
  EXPECT_FALSE(readwith(false, image.p, cur, error));
  ASSERT_TRUE(readwith(true, image.p, cur, error)) << error;
  const tanimationinformation& ai = img__animinfo(image.p);
  EXPECT_EQ(ai.format, "CUR");
  EXPECT_EQ(ai.hotspotx, 3u);
  EXPECT_EQ(ai.hotspoty, 5u);
  EXPECT_EQ(ai.bpp, 1);
  const std::string ref = rgba(d + "/m.png");
  int bad = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const uint8_t* r = reinterpret_cast<const uint8_t*>(ref.data()) + (y * 16 + x) * 4;
      const uint32_t want = r[0] == 255 ? 0xFFFEFFFFu : 0xFF000000u;  // pure white reads as (254, 255, 255)
      if (img__pixel32(image.p, y, x) != want) ++bad;
    }
  EXPECT_EQ(bad, 0);
  // Through the dispatcher: the fallback is taken on its own.
  timg viad(32);
  tstr8* data = str__newtext(cur);
  EXPECT_TRUE(img__fromdata(viad.p, tstrvar(data), error)) << error;
  str__free(data);
  EXPECT_EQ(img__width(viad.p), 16);
}

TEST(icoread, selectionrules) {
  timg a(24), b(24), c(24);
  img__setsize(a.p, 16, 16);
  img__setsize(b.p, 48, 48);
  img__setsize(c.p, 32, 32);
  img__fillcolor(a.p, 0x0000FF);
  img__fillcolor(b.p, 0x00FF00);
  img__fillcolor(c.p, 0xFF0000);
  std::string o;
  const std::string f16 = written(ico__write, a.p, o), f48 = written(ico__write, b.p, o),
                    f32 = written(ico__write, c.p, o);
  ASSERT_FALSE(f16.empty());
  timg r(24);
  std::string error;
  // Largest area wins.
  ASSERT_TRUE(readwith(false, r.p, join({f16, f48}), error));
  EXPECT_EQ(img__width(r.p), 48);
  // An entry whose offset is below 22 ends the scan: the first entry is read.
  ASSERT_TRUE(readwith(false, r.p, join({f16, f48, f32}, {}, {0, 10, 0}), error));
  EXPECT_EQ(img__width(r.p), 16);
  // Best entry: side and data size both count, so 32 x 32 of 4,000 bytes beats 48 x 48 of 3,000.
  const std::string sized = join({f32, f48}, {4000, 3000});
  ASSERT_TRUE(readwith(true, r.p, sized, error)) << error;
  EXPECT_EQ(img__width(r.p), 32);
  // A wanted size picks its entry.
  tstr8* dv = str__newtext(join({f32, f48}));
  ASSERT_TRUE(ico__readbest(r.p, tstrvar(dv), 32, true, error));
  EXPECT_EQ(img__width(r.p), 32);
  str__free(dv);
  // 20 x 20 and 32 x 16 entries are never chosen.
  timg odd(24), wide(24);
  img__setsize(odd.p, 20, 20);
  img__setsize(wide.p, 32, 16);
  EXPECT_FALSE(readwith(true, r.p, join({written(ico__write, odd.p, o), written(ico__write, wide.p, o)}), error));
  EXPECT_TRUE(readwith(false, r.p, join({written(ico__write, odd.p, o)}), error));
}

TEST(icoread, alphaandmaskrules) {
  // 32-bit entry: alpha 1 reads as 0 in the best-entry reader, partial alpha kept.
  timg src(32);
  img__setsize(src.p, 16, 16);
  img__fillrgba(src.p, 10, 20, 30, 128);
  img__setpixel(src.p, 0, 0, 0x01000000u | 0x102030);
  std::string o;
  const std::string f = written(ico__write, src.p, o);
  timg r(32);
  std::string error;
  ASSERT_TRUE(readwith(true, r.p, f, error));
  EXPECT_EQ(img__pixel32(r.p, 0, 0) >> 24, 0u);
  EXPECT_EQ(img__pixel32(r.p, 5, 5) >> 24, 128u);
  // Old 32-bit icons with all-zero alpha use their AND mask in both readers.
  std::string zero = f;
  const size_t colour = 22 + 40;
  for (size_t i = 0; i < 16 * 16; ++i) zero[colour + i * 4 + 3] = 0;
  const size_t mask = colour + 16 * 16 * 4;
  for (size_t i = 0; i < 16 * 4; ++i) zero[mask + i] = 0;
  zero[mask + 15 * 4] = char(0x80);  // the top row's first pixel is transparent
  for (bool best : {false, true}) {
    ASSERT_TRUE(readwith(best, r.p, zero, error));
    EXPECT_EQ(img__pixel32(r.p, 0, 0) >> 24, 0u) << best;
    EXPECT_EQ(img__pixel32(r.p, 3, 3) >> 24, 255u) << best;
  }
  // A 24-bit image reading a 4-bit icon with a transparent area: white there and at the top-left.
  timg four(32);
  img__setsize(four.p, 16, 16);
  img__fillrgba(four.p, 255, 255, 255, 255);
  for (int32_t x = 0; x < 8; ++x) img__setpixel(four.p, 8, x, 0xFF0000FFu);
  for (int32_t x = 0; x < 16; ++x) img__setpixel(four.p, 15, x, 0);
  const std::string f4 = written(ico__write, four.p, o);
  ASSERT_EQ(le16(f4, 22 + 14), 4);
  timg r24(24);
  ASSERT_TRUE(readwith(true, r24.p, f4, error, false));
  EXPECT_EQ(img__pixel32(r24.p, 15, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img__pixel32(r24.p, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img__pixel32(r24.p, 3, 3) & 0xFFFFFF, 0xFEFFFFu);  // opaque white: red 254
  EXPECT_EQ(img__pixel32(r24.p, 8, 2) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img__animinfo(r24.p).transparent, 1);
}

TEST(icoread, damagedinputfailscleanly) {
  timg src(24);
  img__setsize(src.p, 16, 16);
  std::string o;
  const std::string f = written(ico__write, src.p, o);
  timg r(32);
  std::string error;
  std::string huge = f;
  huge[22 + 4] = huge[22 + 5] = huge[22 + 6] = char(0x7F);  // width near 2^31
  EXPECT_FALSE(readwith(false, r.p, huge, error));
  EXPECT_FALSE(readwith(true, r.p, huge, error));
  for (size_t cut : {size_t(0), size_t(5), size_t(21), size_t(40), f.size() - 70}) {
    EXPECT_FALSE(readwith(true, r.p, f.substr(0, cut), error)) << cut;
    readwith(false, r.p, f.substr(0, cut), error);  // reads past the end count as 0: no crash
  }
  std::string badsize = f;
  badsize[14] = badsize[15] = badsize[16] = badsize[17] = char(0xFF);  // entry size 4 GiB
  EXPECT_TRUE(readwith(false, r.p, badsize, error));
}

TEST(icowrite, depthchoiceandreadbackbytools) {
  const bool havetools = tools();
  const std::string d = dir();
  struct tcase {
    const char* name;
    int32_t bits, w, h, ncolours, alpha;  // alpha: 255 opaque, 0 some fully transparent, 128 partial
    const char* options;
    int32_t depth;
  } cases[] = {
      {"ten", 24, 16, 16, 10, 255, "", 4},       {"ten24plus", 24, 16, 16, 10, 255, "24bitplus", 24},
      {"sixteen", 24, 16, 16, 16, 255, "", 24},  {"forty", 32, 24, 24, 40, 0, "", 8},
      {"partial", 32, 32, 32, 300, 128, "", 32}, {"many", 24, 33, 17, 400, 255, "", 24},
  };
  for (const tcase& c : cases) {
    tbasicimage* p = colours(c.w, c.h, c.ncolours);
    img__setbits(p, c.bits);
    if (c.bits == 32) {
      img__alphafill(p, 255);
      for (int32_t x = 0; x < c.w; x += 3) {
        const uint32_t v = img__pixel32(p, 1, x) & 0xFFFFFF;
        img__setpixel(p, 1, x, v | uint32_t(c.alpha) << 24);
      }
    }
    std::string options = c.options;
    const std::string f = written(ico__write, p, options);
    ASSERT_FALSE(f.empty()) << c.name;
    EXPECT_EQ(le16(f, 22 + 14), c.depth) << c.name;
    EXPECT_NE(options.find("bpp:" + std::to_string(c.depth)), std::string::npos) << options;
    EXPECT_NE(options.find(std::string("transparent:") + (c.alpha == 255 ? "0" : "1")), std::string::npos);
    if (c.depth == 4) {
      EXPECT_EQ(le32(f, 22 + 32), 11u) << "ten colours and black";
    }
    if (havetools) {
      const std::string file = d + "/w_" + c.name + ".ico";
      tw__writeall(file, f);
      EXPECT_NE(tw__capture("icotool -l " + file).find("--bit-depth=" + std::to_string(c.depth)), std::string::npos);
      timg ref(32);
      img__copyinto(p, ref.p);
      if (c.alpha == 0) {  // transparent pixels are black in the palette part; compare only alpha there
        for (int32_t x = 0; x < c.w; x += 3) img__setpixel(ref.p, 1, x, 0);
      }
      samepixels(ref.p, rgba(file), std::string(c.name) + " by ImageMagick");
      // icotool's extraction shifts 24-bit rows whose width is not a multiple of 4; it decodes the rest.
      if (c.depth != 24 || c.w % 4 == 0) {
        ASSERT_EQ(run("icotool -x -o " + d + "/wx.png " + file), 0) << c.name;
        samepixels(ref.p, rgba(d + "/wx.png"), std::string(c.name) + " by icotool");
      }
      // ImageMagick reads it too.
      EXPECT_EQ(tw__capture(im() + " " + file + " -format '%w %h' info:"),
                std::to_string(c.w) + " " + std::to_string(c.h))
          << c.name;
    }
    obj__freeobject(p);
  }
}

TEST(icowrite, cursorhotspotsandlargeicons) {
  timg p(32);
  img__setsize(p.p, 20, 20);
  img__fillrgba(p.p, 0, 0, 0, 0);
  img__setpixel(p.p, 2, 3, 0xFF112233u);
  std::string o = "hotspot:5:7";
  std::string f = written(ico__writecur, p.p, o);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(le16(f, 2), 2);
  EXPECT_EQ(le16(f, 10), 5);
  EXPECT_EQ(le16(f, 12), 7);
  o.clear();
  f = written(ico__writecur, p.p, o);
  EXPECT_EQ(le16(f, 10), 3);
  EXPECT_EQ(le16(f, 12), 2);
  if (tools()) {
    tw__writeall(dir() + "/h.cur", f);
    const std::string l = tw__capture("icotool -l " + dir() + "/h.cur");
    EXPECT_NE(l.find("--hotspot-x=3 --hotspot-y=2"), std::string::npos) << l;
  }
  // Above 256 pixels the data is a PNG and the size bytes are 0.
  if (img__getwriter("png")) {
    timg big(24);
    img__setsize(big.p, 300, 300);
    img__fillcolor(big.p, 0x336699);
    for (int32_t x = 0; x < 300; ++x) img__setpixel(big.p, 0, x, uint32_t(x) * 0x010203u);
    o.clear();
    f = written(ico__write, big.p, o);
    ASSERT_GT(f.size(), 30u);
    EXPECT_EQ(f[6], 0);
    EXPECT_EQ(f[7], 0);
    EXPECT_EQ(f.substr(22, 4), "\x89PNG");
    tw__writeall(dir() + "/big.ico", f);
    if (tools()) {
      EXPECT_EQ(tw__capture(im() + " " + dir() + "/big.ico -format '%w %h' info:"), "300 300");
      const std::string px = tw__capture(im() + " " + dir() + "/big.ico -crop 1x1+150+150 -depth 8 rgb:-");
      EXPECT_EQ(px, "\x99\x66\x33");
    }
  }
}

namespace {

// An icon file of one bitmap entry of 16 bits per pixel (5-5-5), built by hand: colour rows bottom
// first, each padded to 4 bytes, then the AND mask rows.
std::string icon16(int32_t w, int32_t h, uint16_t (*value)(int32_t x, int32_t y),
                   bool (*masked)(int32_t x, int32_t y)) {
  std::string body;
  ico__put32(body, 40);
  ico__put32(body, uint32_t(w));
  ico__put32(body, uint32_t(h * 2));
  ico__put16(body, 1);
  ico__put16(body, 16);
  body.append(24, '\0');
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) ico__put16(row, value(x, y));
    row.resize((row.size() + 3) / 4 * 4, '\0');
    body += row;
  }
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row((size_t(w) + 31) / 32 * 4, '\0');
    for (int32_t x = 0; x < w; ++x)
      if (masked(x, y)) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
    body += row;
  }
  std::string f("\0\0\1\0\1\0", 6);
  f += char(w), f += char(h), f += '\0', f += '\0';
  ico__put16(f, 1);
  ico__put16(f, 16);
  ico__put32(f, uint32_t(body.size()));
  ico__put32(f, 22);
  return f + body;
}

// Varied levels in every channel, the top bit set in places.
uint16_t sweep(int32_t x, int32_t y) { return uint16_t((x * 13001 + y * 21011) & 0xFFFF); }
bool corner(int32_t x, int32_t y) { return x == 1 && y == 0; }

// The JPEG codec glue lives in a unit above this one, so the reader registered for "JPG" here is a
// stand-in that decodes with djpeg; it keeps the bytes it was handed.
std::string g_jpegseen;
bool djpegreader(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  g_jpegseen = str__text(data);
  const std::string file = dir() + "/entry.jpg";
  tw__writeall(file, g_jpegseen);
  const std::string ppm = tw__capture("djpeg -pnm '" + file + "' 2>/dev/null");
  std::istringstream in(ppm);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  const size_t start = size_t(in.tellg());
  if (magic != "P6" || w < 1 || h < 1 || ppm.size() < start + size_t(w) * h * 3) {
    error = "Data corrupt";
    return false;
  }
  if (!img__setsize(image, w, h)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + start + (size_t(y) * w + x) * 3;
      img__setpixel(image, y, x, 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return true;
}

}  // namespace

TEST(icoread, sixteenbitentriesreadasfivefivefive) {
  const std::string f = icon16(5, 3, sweep, corner);
  // The rule: each 5-bit level times 8; red takes everything above bit 9, so a set top bit caps it at 255.
  auto expect = [](int32_t x, int32_t y) {
    const uint32_t v = sweep(x, y);
    const uint32_t r = std::min<uint32_t>((v / 1024) * 8, 255), g = ((v / 32) % 32) * 8, b = (v % 32) * 8;
    return r << 16 | g << 8 | b;
  };
  ASSERT_EQ(expect(3, 0), 0xFF10D8u);  // 0x985B has the top bit set
  struct tcase {
    int32_t bits;
  } cases[] = {{32}, {24}, {8}};
  for (const tcase& c : cases) {
    timg image(c.bits);
    std::string error;
    ASSERT_TRUE(readwith(false, image.p, f, error)) << c.bits << " " << error;
    ASSERT_EQ(img__width(image.p), 5);
    ASSERT_EQ(img__height(image.p), 3);
    EXPECT_EQ(img__animinfo(image.p).bpp, 16);
    EXPECT_EQ(img__animinfo(image.p).format, "ICO");
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const uint32_t want = expect(x, y), got = img__pixel32(image.p, y, x);
        if (c.bits == 8) {
          EXPECT_EQ(got & 0xFF, std::max({want >> 16, (want >> 8) & 255, want & 255})) << x << "," << y;
        } else {
          EXPECT_EQ(got & 0xFFFFFF, want) << c.bits << " at " << x << "," << y;
          // Only a 32-bit image takes the AND mask.
          if (c.bits == 32) {
            EXPECT_EQ(got >> 24, corner(x, y) ? 0u : 255u) << x << "," << y;
          }
        }
      }
  }
  // The best-entry reader refuses 16-bit entries even at a size it would take.
  timg best(32);
  std::string error;
  EXPECT_FALSE(readwith(true, best.p, icon16(16, 16, sweep, corner), error));
  EXPECT_TRUE(readwith(false, best.p, icon16(16, 16, sweep, corner), error));
}

TEST(icoread, jpegentrygoestothejpegreader) {
  if (!tools() || run("command -v cjpeg && command -v djpeg") != 0) GTEST_SKIP() << "tools missing";
  const std::string d = dir();
  ASSERT_EQ(run(im() + " rose: -resize 40x30! " + d + "/j.ppm && cjpeg -quality 90 -outfile " + d + "/j.jpg " + d +
                "/j.ppm"),
            0);
  const std::string jpeg = tw__readall(d + "/j.jpg");
  ASSERT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
  // A directory of two entries: a 16 x 16 bitmap and the JPEG, which has the larger area.
  std::string small = icon16(16, 16, sweep, corner);
  std::string head("\0\0\1\0\2\0", 6);
  std::string e1 = small.substr(6, 16), e2 = small.substr(6, 16);
  const uint32_t bodysize = uint32_t(small.size() - 22);
  e1.replace(12, 4, std::string{char(38), 0, 0, 0});
  e2[0] = char(40), e2[1] = char(30);
  e2.replace(8, 8, std::string(8, '\0'));
  for (int k = 0; k < 4; ++k) {
    e2[8 + k] = char((jpeg.size() >> (8 * k)) & 255);
    e2[12 + k] = char(((38 + bodysize) >> (8 * k)) & 255);
  }
  const std::string file = head + e1 + e2 + small.substr(22) + jpeg;
  const img__readproc before = img__getreader("JPG");
  ASSERT_TRUE(img__setreader("JPG", djpegreader));
  timg image(32);
  std::string error;
  g_jpegseen.clear();
  const bool ok = readwith(false, image.p, file, error);
  const std::string seen = g_jpegseen;
  // A JPEG entry whose size field cuts it short fails with the JPEG reader's text.
  std::string cut = file;
  cut[22 + 8] = char(100), cut[22 + 9] = 0, cut[22 + 10] = 0, cut[22 + 11] = 0;
  timg other(32);
  std::string cuterror;
  const bool cutok = readwith(false, other.p, cut, cuterror);
  img__setreader("JPG", before);
  ASSERT_TRUE(ok) << error;
  EXPECT_TRUE(seen == jpeg) << "the reader is handed exactly the entry's bytes";
  EXPECT_EQ(img__width(image.p), 40);
  EXPECT_EQ(img__height(image.p), 30);
  EXPECT_EQ(img__animinfo(image.p).bpp, 32);
  EXPECT_EQ(img__animinfo(image.p).cellwidth, 40u);
  std::string ref = tw__capture("djpeg -pnm " + d + "/j.jpg | " + im() + " ppm:- -alpha set -depth 8 rgba:-");
  samepixels(image.p, ref, "jpeg entry");
  EXPECT_FALSE(cutok);
  EXPECT_EQ(cuterror, "Data corrupt");
}

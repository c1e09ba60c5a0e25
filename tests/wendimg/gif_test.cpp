// GIF reading and writing: animations made by ImageMagick and gifsicle at test time compared with
// ImageMagick's own composition, streams encoded by giflib's own tools (gif2rgb, gifbuild) compared
// with giflib's decode and with the indices they were built from, our written files read back by
// those tools, and hand-made streams for the composition rules and damaged input.
#include "wendimg/gif.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/lzw.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct binderstart : ::testing::Environment {
  void SetUp() override { win__apistart(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

struct readresult {
  bool ok = false;
  std::string error;
  trawimage* img = nullptr;
};
readresult readbytes(const std::string& bytes, int32_t bits = 32) {
  readresult r;
  r.img = img__newraw(bits, 1, 1);
  tstr8* s = str__newtext(bytes);
  r.ok = gif__read(r.img, s, r.error);
  str__free(s);
  return r;
}

// Compares cell n of a 32-bit strip with raw RGBA bytes of one frame: pixels transparent in both
// match whatever their colour.
int32_t cellmismatches(trawimage* img, int32_t n, int32_t w, int32_t h, const std::string& rgba) {
  int32_t bad = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const tcolor32 p = img->rows32[y][n * w + x];
      const uint8_t* q = reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * w + x) * 4;
      if (p.a == 0 && q[3] == 0) continue;
      if (p.r != q[0] || p.g != q[1] || p.b != q[2] || p.a != q[3]) ++bad;
    }
  return bad;
}

// Stream helpers for hand-made files.
std::string w16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string screen(int w, int h, const std::string& table) {
  int bits = 0;
  while ((2 << bits) * 3 < int(table.size())) ++bits;
  return "GIF89a" + w16(w) + w16(h) + std::string(1, char(0x80 | bits)) + std::string(2, '\0') + table;
}
std::string gce(int disposal, int delay, int trans) {
  return std::string("\x21\xF9\x04", 3) + char((disposal << 2) | (trans >= 0 ? 1 : 0)) + w16(delay) +
         char(trans >= 0 ? trans : 0) + '\0';
}
std::string frame(int l, int t, int w, int h, const std::vector<uint8_t>& idx, uint8_t flags = 0) {
  std::string enc;
  gif__lzwencodebytes(idx.data(), int64_t(idx.size()), enc);
  return "\x2C" + w16(l) + w16(t) + w16(w) + w16(h) + std::string(1, char(flags)) + enc;
}
// Table: 0 black, 1 red, 2 green, 3 blue.
const std::string table4("\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF", 12);

uint32_t px(trawimage* img, int x, int y) {  // 0xAARRGGBB
  const tcolor32 p = img->rows32[y][x];
  return uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

TEST(Gif, ToolMadeAnimationsComposeAsTheToolShowsThem) {
  const std::string d = tw__testdir("gif_tools");
  ASSERT_EQ(run("cd " + d + " && /usr/bin/convert -size 16x12 xc:red -size 6x4 xc:blue -size 5x5 xc:none -fill lime "
                "-draw 'rectangle 0,0 2,4' f%d.png && /usr/bin/convert -delay 20 -dispose none f0.png -dispose "
                "background -delay 40 -page +3+2 f1.png -dispose none -page +8+5 f2.png -page +1+1 f1.png -loop 0 "
                "im.gif && gifsicle -i im.gif -o inter.gif && gifsicle --disposal background im.gif -o bg.gif && "
                "/usr/bin/convert -delay 20 -dispose none f0.png -delay 40 -dispose previous -page +3+2 f1.png "
                "-dispose none -page +8+5 f2.png -page +1+1 f1.png -loop 0 prev.gif"),
            0);
  // prev.gif: the second frame is restored to what was under it ("restore previous").
  for (const char* name : {"im", "inter", "bg", "prev"}) {
    const std::string gif = d + "/" + name + ".gif";
    ASSERT_EQ(run("cd " + d + " && rm -f ref_*.rgba && /usr/bin/convert " + gif +
                  " -coalesce -depth 8 rgba:ref_%d.rgba"),
              0);
    auto r = readbytes(tw__readall(gif));
    ASSERT_TRUE(r.ok) << name << r.error;
    EXPECT_EQ(r.img->ai.count, 4) << name;
    EXPECT_EQ(r.img->width, 64);
    EXPECT_EQ(r.img->ai.cellwidth, 16u);
    EXPECT_EQ(r.img->ai.delay, (20 + 40 * 3) / 4 * 10);
    EXPECT_EQ(r.img->ai.transparent, 1);
    EXPECT_EQ(r.img->ai.format, "GIF");
    for (int n = 0; n < 4; ++n) {
      const std::string ref = tw__readall(d + "/ref_" + std::to_string(n) + ".rgba");
      ASSERT_EQ(ref.size(), size_t(16 * 12 * 4));
      EXPECT_EQ(cellmismatches(r.img, n, 16, 12, ref), 0) << name << " frame " << n;
    }
    obj__freeandnil(r.img);
  }
}

TEST(Gif, WrittenStripReadsBackInTheTools) {
  const std::string d = tw__testdir("gif_write");
  // Three 10 x 8 cells: a gradient of 300 colours, the same with a block turned transparent (which
  // forces the whole canvas and disposal 2 on the first frame), then an opaque change.
  const int W = 10, H = 8;
  trawimage* img = img__newraw32(W * 3, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W * 3; ++x) {
      tcolor32& p = img->rows32[y][x];
      const int c = x % W;
      p.r = uint8_t(c * 25), p.g = uint8_t(y * 30), p.b = uint8_t((c * 7 + y * 13) % 256), p.a = 255;
      if (x >= W && x < 2 * W && c < 3 && y < 3) p.a = 0;
      if (x >= 2 * W && y == 7) p.r = 1, p.g = 2, p.b = 3;
    }
  img->ai.count = 3;
  img->ai.delay = 250;
  tstr8* out = str__new();
  std::string opts, err;
  ASSERT_TRUE(gif__write(img, out, opts, err));
  tw__writeall(d + "/ours.gif", out->text());
  const std::string info = tw__capture("gifsicle --info " + d + "/ours.gif");
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("disposal background delay 0.25s"), std::string::npos) << info;
  ASSERT_EQ(run("cd " + d + " && /usr/bin/convert ours.gif -coalesce -depth 8 rgba:o_%d.rgba"), 0);
  // Our reader gives the same cells as the tool.
  auto r = readbytes(out->text());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.img->ai.count, 3);
  for (int n = 0; n < 3; ++n) {
    const std::string ref = tw__readall(d + "/o_" + std::to_string(n) + ".rgba");
    ASSERT_EQ(ref.size(), size_t(W * H * 4));
    EXPECT_EQ(cellmismatches(r.img, n, W, H, ref), 0) << n;
    // Cells 1 and 3 hold at most 256 colours after coarsening; cell 2 is exact where opaque.
    int32_t far = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const tcolor32 a = img->rows32[y][n * W + x];
        const uint8_t* q = reinterpret_cast<const uint8_t*>(ref.data()) + (size_t(y) * W + x) * 4;
        if (a.a == 0) {
          far += q[3] != 0;
          continue;
        }
        far += std::abs(a.r - q[0]) > 2 || std::abs(a.g - q[1]) > 2 || std::abs(a.b - q[2]) > 2 || q[3] != 255;
      }
    EXPECT_EQ(far, 0) << n;
  }
  obj__freeandnil(r.img);
  // Options: no loop block, delays in hundredths, truncated toward zero.
  struct tcase {
    std::string opts;
    bool loop;
    std::string delay;
  };
  for (const auto& c : std::vector<tcase>{{"loop:0", false, "0.25s"}, {"delay:70", true, "0.07s"}, {"delay:5", true, "0s"}}) {
    std::string o = c.opts;
    ASSERT_TRUE(gif__write(img, out, o, err)) << c.opts;
    tw__writeall(d + "/opt.gif", out->text());
    const std::string i2 = tw__capture("gifsicle --info " + d + "/opt.gif");
    EXPECT_EQ(i2.find("loop forever") != std::string::npos, c.loop) << c.opts;
    if (c.delay == "0s") EXPECT_EQ(i2.find("delay"), std::string::npos) << c.opts << i2;
    else EXPECT_NE(i2.find("delay " + c.delay), std::string::npos) << c.opts << i2;
  }
  str__free(out);
  obj__freeandnil(img);
}

TEST(Gif, CompositionRules) {
  // 16 x 4 screen. Frame 1: full red, delay 20, disposal 2. Frame 2: at left 10, 10 wide (only 6
  // columns show), blue with a transparent index 0 in its first column, delay 40.
  std::vector<uint8_t> f1(16 * 4, 1), f2(10 * 2, 3);
  for (int y = 0; y < 2; ++y) f2[y * 10] = 0;
  const std::string s = screen(16, 4, table4) + gce(2, 20, -1) + frame(0, 0, 16, 4, f1) + gce(1, 40, 0) +
                        frame(10, 1, 10, 2, f2) + gce(0, 0, -1) + frame(0, 0, 1, 1, {2}) + "\x3B";
  auto r = readbytes(s);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.img->ai.count, 3);
  EXPECT_EQ(r.img->ai.delay, 200);  // (20 + 40) div 3 x 10
  EXPECT_EQ(r.img->ai.bpp, 4);
  EXPECT_EQ(r.img->width, 48);
  EXPECT_EQ(px(r.img, 0, 0), 0xFFFF0000u);
  // Cell 2: disposal 2 cleared the whole previous rectangle; the transparent column stays clear.
  EXPECT_EQ(px(r.img, 16 + 10, 1), 0u);
  EXPECT_EQ(px(r.img, 16 + 11, 1), 0xFF0000FFu);
  EXPECT_EQ(px(r.img, 16 + 15, 2), 0xFF0000FFu);
  EXPECT_EQ(px(r.img, 16 + 9, 1), 0u);
  // Cell 3: disposal 1 kept cell 2, then one green pixel.
  EXPECT_EQ(px(r.img, 32, 0), 0xFF00FF00u);
  EXPECT_EQ(px(r.img, 32 + 15, 2), 0xFF0000FFu);
  obj__freeandnil(r.img);

  // Disposal 3 restores what the frame covered: a kept blue background, a red frame restored
  // away, then a green pixel; a 1 x 1 frame restored over a full one; an interlaced frame lands
  // in its rows.
  std::vector<uint8_t> inter = {1, 1, 3, 3, 2, 2};  // stored rows 0, 2, 1 of a 3-row frame
  auto d3 = readbytes(screen(2, 3, table4) + gce(1, 0, -1) + frame(0, 0, 2, 3, {3, 3, 3, 3, 3, 3}) +
                      gce(3, 0, -1) + frame(0, 1, 2, 2, {1, 1, 1, 1}) + gce(3, 0, -1) + frame(0, 0, 1, 1, {2}) +
                      gce(1, 0, -1) + frame(0, 0, 2, 3, inter, 0x40) + "\x3B");
  ASSERT_TRUE(d3.ok);
  ASSERT_EQ(d3.img->ai.count, 4);
  const uint32_t B = 0xFF0000FFu, R = 0xFFFF0000u, G = 0xFF00FF00u;
  const std::vector<std::vector<uint32_t>> d3cells = {
      {B, B, B, B, B, B}, {B, B, R, R, R, R}, {G, B, B, B, B, B}, {R, R, G, G, B, B}};
  for (int n = 0; n < 4; ++n)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px(d3.img, n * 2 + i % 2, i / 2), d3cells[n][i]) << "cell " << n << " pixel " << i;
  obj__freeandnil(d3.img);

  // A frame wider and taller than the screen decodes at its own size and is clipped.
  std::vector<uint8_t> big(20 * 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 20; ++x) big[y * 20 + x] = uint8_t(x < 4 ? 1 + (y % 3) : 0);
  auto w = readbytes(screen(4, 3, table4) + frame(0, 0, 20, 6, big) + "\x3B");
  ASSERT_TRUE(w.ok);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(px(w.img, 3, y), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})[y]);
  obj__freeandnil(w.img);

  // A still image: one cell, 100 ms; 8- and 24-bit targets get grey and colour; a plain image class
  // is filled through a work image.
  const std::string still = screen(2, 1, table4) + frame(0, 0, 2, 1, {1, 3}) + "\x3B";
  auto g8 = readbytes(still, 8);
  ASSERT_TRUE(g8.ok);
  EXPECT_EQ(g8.img->ai.delay, 100);
  EXPECT_EQ(g8.img->ai.count, 1);
  EXPECT_EQ(g8.img->rows8[0][1], 255);
  obj__freeandnil(g8.img);
  tbasicimage* basic = img__new24(1, 1);
  tstr8* b = str__newtext(still);
  std::string err;
  ASSERT_TRUE(gif__read(basic, b, err));
  EXPECT_EQ(basic->width, 2);
  EXPECT_EQ(img__pixel32(basic, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(basic->ai.format, "GIF");
  str__free(b);
  obj__freeandnil(basic);
}

TEST(Gif, DamagedInput) {
  const std::string good = screen(4, 2, table4) + frame(0, 0, 4, 2, {1, 1, 2, 2, 3, 3, 1, 1}) + "\x3B";
  struct tcase {
    std::string data;
    bool ok;
    std::string error;
  };
  std::string badversion = good;
  badversion[4] = '8';
  std::string cuttable = good.substr(0, 17);
  std::string huge = "GIF89a" + w16(65535) + w16(65535) + std::string(3, '\0') + frame(0, 0, 1, 1, {0});
  for (const auto& c : std::vector<tcase>{{"GIF8", false, "Task failed"},
                                          {"PNG89a" + good.substr(6), false, "Unknown format"},
                                          {"gif89A" + good.substr(6), true, ""},
                                          {badversion, false, "Data corrupt"},
                                          {good.substr(0, 12), false, "Data corrupt"},
                                          {cuttable, false, "Data corrupt"},
                                          {huge, false, "Out of memory"},
                                          {good.substr(0, good.size() - 6), true, ""},
                                          {screen(4, 2, table4) + "\x2C\0\0", true, ""}}) {
    auto r = readbytes(c.data);
    EXPECT_EQ(r.ok, c.ok) << c.error;
    EXPECT_EQ(r.error, c.error);
    obj__freeandnil(r.img);
  }
  // A cut stream keeps the leading pixels; the rest of the cell is transparent black.
  std::vector<uint8_t> noise(40 * 10);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(1 + (i * 7919 % 31) % 3);
  const std::string long1 = screen(40, 10, table4) + frame(0, 0, 40, 10, noise);
  auto r = readbytes(long1.substr(0, long1.size() / 2 + 20));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(px(r.img, 0, 0), 0xFF000000u | (noise[0] == 1 ? 0xFF0000u : noise[0] == 2 ? 0xFF00u : 0xFFu));
  EXPECT_EQ(px(r.img, 39, 9), 0u);
  obj__freeandnil(r.img);
  // A damaged code size in the middle frame: that frame draws nothing, the next one still reads.
  std::string f2 = frame(0, 0, 4, 2, std::vector<uint8_t>(8, 3));
  f2[10] = 13;
  auto m = readbytes(screen(4, 2, table4) + frame(0, 0, 4, 2, std::vector<uint8_t>(8, 1)) + f2 +
                     frame(0, 0, 1, 1, {2}) + "\x3B");
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.img->ai.count, 3);
  EXPECT_EQ(px(m.img, 4 + 3, 1), 0xFFFF0000u);
  EXPECT_EQ(px(m.img, 8, 0), 0xFF00FF00u);
  obj__freeandnil(m.img);
}

TEST(Gif, TwentyFourBitStripThroughTheDispatcher) {
  img__start();
  // Two 3 x 2 cells of a 24-bit image, the second differing in one pixel; a frame of an 8-bit grey
  // image through the writer's frame stage.
  tbasicimage* img = img__new24(6, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) img__setpixel(img, y, x, 0xFF000000u | uint32_t(x % 3) * 0x40 << 8 | uint32_t(y) * 0x80);
  img__setpixel(img, 1, 5, 0xFFFFFFFFu);
  img->ai.count = 2;
  tstr8* buf = str__new();
  std::string err;
  ASSERT_TRUE(img__todata(img, buf, "gif", err)) << err;
  trawimage* back = img__newraw32(1, 1);
  ASSERT_TRUE(img__fromdata(back, buf, err)) << err;
  EXPECT_EQ(back->ai.count, 2);
  EXPECT_EQ(back->ai.format, "GIF");
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img__pixel32(back, y, x), img__pixel32(img, y, x)) << x << "," << y;
  tgifsupport support;
  tbasicimage* grey = img__new8(2, 1);
  grey->rows8[0][0] = 10, grey->rows8[0][1] = 200;
  ASSERT_TRUE(gif__writeheader(support, buf, 2, 1, false));
  ASSERT_TRUE(gif__writeframe(support, buf, grey, 0));
  ASSERT_TRUE(gif__writetrailer(buf));
  ASSERT_TRUE(gif__read(back, buf, err));
  EXPECT_EQ(img__pixel32(back, 0, 0), 0xFF0A0A0Au);
  EXPECT_EQ(img__pixel32(back, 0, 1), 0xFFC8C8C8u);
  tstr8* shortbuf = str__newtext("GIF89a");
  EXPECT_FALSE(gif__writeframe(support, shortbuf, grey, 0));
  EXPECT_FALSE(gif__writetrailer(shortbuf));
  str__free(shortbuf);
  obj__freeandnil(grey);
  obj__freeandnil(back);
  str__free(buf);
  obj__freeandnil(img);
}

TEST(Gif, PalettiseCoarsensUntilColoursFit) {
  tgifsupport support;
  ASSERT_TRUE(support.setsize(300, 1));
  trawimage* img = img__newraw32(300, 1);
  for (int x = 0; x < 300; ++x) img->rows32[0][x] = tcolor32{uint8_t(x % 256), uint8_t(x / 256), 0, 255};
  ASSERT_TRUE(support.palettize(img, false));
  // Step 2: blue rounded down to even numbers and green 1 to 0, leaving 128 colours.
  EXPECT_EQ(support.palcount, 128);
  EXPECT_EQ(support.palette[support.indeximage->rows8[0][3]][0], 2);
  img->rows32[0][0].a = 0;
  ASSERT_TRUE(support.palettize(img, true));
  EXPECT_EQ(support.indeximage->rows8[0][0], 0);
  EXPECT_NE(support.indeximage->rows8[0][1], 0);
  obj__freeandnil(img);
}

bool havegiflibtools() { return run("command -v gif2rgb >/dev/null && command -v gifbuild >/dev/null") == 0; }

TEST(Gif, GiflibEncodedImagesDecodeAsGiflibDecodesThem) {
  if (!havegiflibtools()) GTEST_SKIP() << "giflib-tools missing";
  const std::string d = tw__testdir("gif_giflib");
  // gif2rgb quantises raw RGB to a table of 2^bits colours and encodes it (GIF87a, a table of that
  // size, so code sizes from 2 up); its decode of the same file is the reference. The large noisy
  // picture fills the code table, so the encoder's table clears are crossed too.
  struct tcase {
    int w, h, bits;
  } cases[] = {{300, 200, 8}, {37, 23, 1}, {61, 5, 4}};
  for (const tcase& c : cases) {
    std::string rgb;
    uint32_t seed = 12345;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        seed = seed * 1103515245u + 12345u;
        rgb += char(x * 255 / c.w), rgb += char(y * 255 / c.h), rgb += char(seed >> 24);
      }
    const std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h);
    tw__writeall(d + "/in" + tag + ".rgb", rgb);
    ASSERT_EQ(run("cd " + d + " && gif2rgb -c " + std::to_string(c.bits) + " -s " + std::to_string(c.w) + " " +
                  std::to_string(c.h) + " -1 in" + tag + ".rgb > g" + tag + ".gif && gif2rgb -1 g" + tag +
                  ".gif > ref" + tag + ".rgb"),
              0)
        << tag;
    const std::string gif = tw__readall(d + "/g" + tag + ".gif");
    ASSERT_EQ(gif.substr(0, 6), "GIF87a") << tag;
    const std::string ref = tw__readall(d + "/ref" + tag + ".rgb");
    ASSERT_EQ(ref.size(), size_t(c.w) * c.h * 3) << tag;
    auto r = readbytes(gif);
    ASSERT_TRUE(r.ok) << tag << " " << r.error;
    ASSERT_EQ(r.img->width, c.w);
    ASSERT_EQ(r.img->height, c.h);
    EXPECT_EQ(r.img->ai.count, 1);
    int bad = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint8_t* q = reinterpret_cast<const uint8_t*>(ref.data()) + (size_t(y) * c.w + x) * 3;
        bad += px(r.img, x, y) != (0xFF000000u | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2]);
      }
    EXPECT_EQ(bad, 0) << tag;
    obj__freeandnil(r.img);
  }
}

TEST(Gif, GiflibBuiltAnimationGivesTheIndicesItWasBuiltFrom) {
  if (!havegiflibtools()) GTEST_SKIP() << "giflib-tools missing";
  const std::string d = tw__testdir("gif_gifbuild");
  // Three frames from a text description, encoded by giflib: a full frame (kept), an interlaced
  // frame with its own table and a transparent index, placed inside the screen and then restored
  // to the background, and a one-pixel frame. Letters name table entries.
  tw__writeall(d + "/frames.txt", R"(screen width 6
screen height 4
screen map
	rgb 0 0 0 is a
	rgb 255 0 0 is b
	rgb 0 255 0 is c
	rgb 0 0 255 is d
end
netscape loop 0

graphics control
	disposal mode 1
	delay 10
	transparent index -1
end

image
image left 0
image top 0
image bits 6 by 4
abcdab
bcdabc
cdabcd
dabcda

graphics control
	disposal mode 2
	delay 20
	transparent index 1
end

image
image left 2
image top 1
image interlaced
image map
	rgb 10 20 30 is x
	rgb 40 50 60 is y
	rgb 70 80 90 is z
end
image bits 3 by 3
xyz
yxx
zzy

graphics control
	disposal mode 0
	delay 30
	transparent index -1
end

image
image left 0
image top 0
image bits 1 by 1
c
)");
  ASSERT_EQ(run("cd " + d + " && gifbuild frames.txt > built.gif"), 0);
  auto r = readbytes(tw__readall(d + "/built.gif"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.img->ai.count, 3);
  EXPECT_EQ(r.img->ai.delay, 200);  // (10 + 20 + 30) div 3 x 10
  EXPECT_EQ(r.img->ai.transparent, 1);
  EXPECT_EQ(r.img->ai.bpp, 4);
  // gifbuild stores the interlaced frame's rows in pass order; "y" is transparent and shows the cell
  // below; "-" is a pixel cleared to transparent black by the background disposal.
  const std::vector<std::vector<std::string>> cells = {
      {"abcdab", "bcdabc", "cdabcd", "dabcda"},
      {"abcdab", "bcxazc", "cdaxxd", "dazzda"},
      {"cbcdab", "bc---c", "cd---d", "da---a"}};
  const std::map<char, uint32_t> colour = {{'a', 0xFF000000u}, {'b', 0xFFFF0000u}, {'c', 0xFF00FF00u},
                                           {'d', 0xFF0000FFu}, {'x', 0xFF0A141Eu}, {'z', 0xFF46505Au},
                                           {'-', 0u}};
  for (int n = 0; n < 3; ++n)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(px(r.img, n * 6 + x, y), colour.at(cells[n][y][x])) << "cell " << n << " at " << x << "," << y;
  obj__freeandnil(r.img);
}

// The side cap is for one picture: a strip may be wider, up to the byte cap; past it the read fails
// rather than dropping frames.
TEST(Gif, StripsAreBoundByBytesNotBySide) {
  std::string s = screen(200, 1, table4);
  for (int n = 0; n < 100; ++n) s += frame(0, 0, 200, 1, std::vector<uint8_t>(200, uint8_t(1 + n % 3)));
  auto r = readbytes(s + "\x3B");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.img->ai.count, 100);
  ASSERT_EQ(r.img->width, 20000);
  EXPECT_EQ(px(r.img, 99 * 200 + 5, 0), 0xFFFF0000u);  // frame 99: index 1
  obj__freeandnil(r.img);
  // The same through the load dispatcher into a plain 24-bit image; the reader found is put back
  // after, so a later test finds the dispatcher as this one found it.
  const img__readproc found = img__getreader("GIF");
  img__setreader("GIF", &gif__readproc);
  tbasicimage* plain = img__new24(1, 1);
  tstr8* data = str__newtext(s + "\x3B");
  std::string error;
  ASSERT_TRUE(img__fromdata(plain, data, error)) << error;
  EXPECT_EQ(plain->width, 20000);
  EXPECT_EQ(img__animinfo(plain).count, 100);
  str__free(data);
  obj__freeandnil(plain);
  img__setreader("GIF", found);

  // 2,048 x 2,048 cells of one byte: 64 fit in 256 MiB, 65 do not. A comment pads the stream to a
  // size that could paint the screen.
  std::string big = screen(2048, 2048, table4) + "\x21\xFE";
  for (int i = 0; i < 8; ++i) big += std::string(1, char(255)) + std::string(255, 'x');
  big += std::string(1, '\0');
  for (int n = 0; n < 65; ++n) big += frame(0, 0, 1, 1, {1});
  auto over = readbytes(big + "\x3B", 8);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.error, "Out of memory");
  obj__freeandnil(over.img);
}

TEST(Gif, FailedWriteSetsItsOwnErrorTextAndLeavesNoBytes) {
  trawimage* img = img__newraw32(4, 2);
  img__fillrgba(img, 10, 20, 30, 255);
  tstr8* notanimage = str__newtext("x");
  tstr8* out = str__newtext("left over");
  std::string opts, err = "the caller's old text";
  EXPECT_FALSE(gif__write(notanimage, out, opts, err));
  EXPECT_EQ(err, "Task failed");
  EXPECT_EQ(out->len64(), 0);
  tstr8* none = nullptr;
  err = "the caller's old text";
  EXPECT_FALSE(gif__write(img, none, opts, err));
  EXPECT_EQ(err, "Task failed");
  // Success clears a stale text.
  err = "stale";
  ASSERT_TRUE(gif__write(img, out, opts, err));
  EXPECT_EQ(err, "");
  EXPECT_EQ(out->gettext(0, 6), "GIF89a");
  str__free(out);
  str__free(notanimage);
  obj__freeandnil(img);
}

}  // namespace

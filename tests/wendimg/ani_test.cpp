// Animated cursors and cursor export: animated cursors wrapping cursor frames made at test time by
// icotool (the container is assembled here), damaged RIFF input, the single-file maker's size,
// hotspot and depth rules with its output read back by icotool and ImageMagick, and the animated
// writer's layout read back by our reader and by icotool frame by frame.
#include "wendimg/ani.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/ico.h"
#include "wendimg/imgtest.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
std::string im() { return run("command -v convert-im6.q16") == 0 ? "convert-im6.q16" : "convert"; }
bool tools() { return run("command -v icotool") == 0 && run("command -v " + im()) == 0; }
std::string dir() {
  static const std::string d = tw__testdir("ani");
  return d;
}

struct timg {
  tbasicimage* p;
  explicit timg(int32_t bits, int32_t w = 1, int32_t h = 1) : p(img__new(bits, w, h)) {}
  ~timg() { obj__freeobject(p); }
};

std::string u32(uint32_t v) {
  std::string s;
  ico__put32(s, v);
  return s;
}
uint32_t le32(const std::string& s, size_t p) {
  return uint8_t(s[p]) | uint8_t(s[p + 1]) << 8 | uint8_t(s[p + 2]) << 16 | uint32_t(uint8_t(s[p + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t p) { return uint16_t(uint8_t(s[p]) | uint8_t(s[p + 1]) << 8); }

std::string chunk(const std::string& id, const std::string& data) {
  std::string c = id + u32(uint32_t(data.size())) + data;
  if (data.size() % 2) c += '\0';
  return c;
}
std::string anih(uint32_t frames, uint32_t steps, uint32_t rate) {
  std::string h;
  for (uint32_t v : {36u, frames, steps, 0u, 0u, 0u, 0u, rate, 1u}) h += u32(v);
  return chunk("anih", h);
}
std::string riff(const std::string& body) { return "RIFF" + u32(uint32_t(body.size() + 4)) + "ACON" + body; }
std::string list(const std::vector<std::string>& icons) {
  std::string fr = "fram";
  for (const std::string& i : icons) fr += chunk("icon", i);
  return chunk("LIST", fr);
}
std::string u32list(std::vector<uint32_t> v) {
  std::string s;
  for (uint32_t x : v) s += u32(x);
  return s;
}

bool readani(tobjectex* image, const std::string& bytes, std::string& error) {
  tstr8* d = str__newtext(bytes);
  const bool ok = ico__readani(image, tstrvar(d), 0, true, error);
  str__free(d);
  return ok;
}

// A cursor file of one solid colour written by our single-entry writer.
std::string solidcur(uint32_t pixel, int32_t size) {
  timg p(32);
  img__setsize(p.p, size, size);
  img__fillrgba(p.p, uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255);
  tstr8* d = str__new();
  std::string o, e;
  ico__writecur(p.p, tstrvar(d), o, e);
  std::string s = str__text(tstrvar(d));
  str__free(d);
  return s;
}

}  // namespace

TEST(aniread, toolmadeframessequenceandrate) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  const std::string d = dir();
  // Frame 0 red, frame 1 green, frame 2 a monochrome checkerboard (1 bit: read by the fallback).
  ASSERT_EQ(run(im() + " -size 32x32 xc:red -alpha set " + d + "/f0.png"), 0);
  ASSERT_EQ(run(im() + " -size 32x32 xc:lime -alpha set " + d + "/f1.png"), 0);
  ASSERT_EQ(run(im() + " -size 32x32 pattern:checkerboard -monochrome " + d + "/f2.png"), 0);
  std::vector<std::string> curs;
  for (int i = 0; i < 3; ++i) {
    const std::string c = d + "/f" + std::to_string(i) + ".cur";
    ASSERT_EQ(run("icotool -c --cursor --hotspot-x=4 --hotspot-y=9 -o " + c + " " + d + "/f" + std::to_string(i) +
                  ".png"),
              0);
    curs.push_back(tw__readall(c));
  }
  const std::string file = riff(anih(3, 3, 0) + chunk("rate", u32list({6, 6, 6})) + chunk("seq ", u32list({2, 0, 1})) +
                                chunk("LIST", "INFO" + chunk("INAM", "x")) + list(curs));
  timg image(32);
  std::string error;
  ASSERT_TRUE(readani(image.p, file, error)) << error;
  const tanimationinformation& ai = img__animinfo(image.p);
  EXPECT_EQ(ai.count, 3);
  EXPECT_EQ(ai.cellwidth, 32u);
  EXPECT_EQ(ai.delay, 100);
  EXPECT_EQ(ai.hotspotx, 4u);
  EXPECT_EQ(ai.hotspoty, 9u);
  EXPECT_EQ(img__width(image.p), 96);
  // Cell 0 is the third icon (the checkerboard), cell 1 red, cell 2 green.
  int dark = 0, light = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const uint32_t v = img__pixel32(image.p, y, x) & 0xFFFFFF;
      dark += v == 0;
      light += v == 0xFFFFFF || v == 0xFEFFFF;
    }
  EXPECT_EQ(dark + light, 32 * 32);
  EXPECT_GT(dark, 100);
  EXPECT_GT(light, 100);
  EXPECT_EQ(img__pixel32(image.p, 5, 32 + 5), 0xFFFF0000u);
  EXPECT_EQ(img__pixel32(image.p, 5, 64 + 5), 0xFF00FF00u);
  // Display rate 0 and no rate list: 16 ms; no sequence: frames in file order.
  ASSERT_TRUE(readani(image.p, riff(anih(3, 3, 0) + list(curs)), error)) << error;
  EXPECT_EQ(img__animinfo(image.p).delay, 16);
  EXPECT_EQ(img__pixel32(image.p, 5, 5), 0xFFFF0000u);
}

TEST(aniread, damagedfilesfailquickly) {
  const std::string cur = solidcur(0xFF0000, 16);
  std::string error;
  timg image(32);
  EXPECT_FALSE(readani(image.p, riff(anih(1, 0, 5) + list({cur})), error));
  EXPECT_EQ(error, "Data corrupt");
  EXPECT_FALSE(readani(image.p, riff(anih(1, 1, 5)), error)) << "no icon";
  EXPECT_FALSE(readani(image.p, "RIFX" + riff("").substr(4), error));
  // Sizes that would not advance the scan, and a header claiming far more data than there is.
  const auto t0 = std::chrono::steady_clock::now();
  std::string loop = riff(anih(1, 1, 5) + "junk" + u32(0xFFFFFFF8u) + list({cur}));
  readani(image.p, loop, error);
  std::string longer = riff(anih(1, 1, 5) + list({cur}) + std::string(64, '\0'));
  longer.replace(4, 4, u32(0x7FFFFFF0u));
  EXPECT_TRUE(readani(image.p, longer, error)) << error;
  std::string bigsteps = riff(anih(1, 0x7FFFFFFF, 5) + list({cur}));
  readani(image.p, bigsteps, error);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

// The header's step count is the number of cells, whatever the sequence's length or the number of
// icons: a step past the last cell is not shown, and a cell that no icon fills stays clear. The
// frames are cursors made by icotool, the container is laid out here.
TEST(aniread, stepcountgivesthecells) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  const std::string d = dir();
  const char* colours[] = {"red", "lime", "blue"};
  std::vector<std::string> curs;
  for (int i = 0; i < 3; ++i) {
    const std::string f = d + "/cell" + std::to_string(i);
    ASSERT_EQ(run(im() + " -size 16x16 xc:" + colours[i] + " -alpha set " + f + ".png"), 0);
    ASSERT_EQ(run("icotool -c --cursor -o " + f + ".cur " + f + ".png"), 0);
    curs.push_back(tw__readall(f + ".cur"));
  }
  constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, clear = 0;
  const std::vector<std::string> two = {curs[0], curs[1]};
  struct tcase {
    const char* name;
    std::string file;
    std::vector<uint32_t> cells;
  } cases[] = {
      {"steps as icons", riff(anih(3, 3, 6) + list(curs)), {R, G, B}},
      {"a sequence as long as the steps", riff(anih(2, 4, 6) + chunk("seq ", u32list({0, 1, 1, 0})) + list(two)),
       {R, G, G, R}},
      {"fewer steps than icons", riff(anih(3, 2, 6) + list(curs)), {R, G}},
      {"more steps than icons", riff(anih(2, 3, 6) + list(two)), {R, G, clear}},
      {"a sequence shorter than the steps", riff(anih(2, 3, 6) + chunk("seq ", u32list({1, 0})) + list(two)),
       {G, R, clear}},
      {"a sequence longer than the steps", riff(anih(2, 2, 6) + chunk("seq ", u32list({1, 0, 1, 0})) + list(two)),
       {G, R}},
      {"a step naming no icon", riff(anih(2, 2, 6) + chunk("seq ", u32list({0, 7})) + list(two)), {R, clear}},
      {"a step naming a cell past the strip", riff(anih(2, 2, 6) + chunk("seq ", u32list({0xFFFFFFFFu, 1})) + list(two)),
       {clear, G}},
      {"no header", riff(list(curs)), {R}},
  };
  for (const tcase& c : cases) {
    timg image(32);
    std::string error;
    ASSERT_TRUE(readani(image.p, c.file, error)) << c.name << ": " << error;
    const tanimationinformation& ai = img__animinfo(image.p);
    EXPECT_EQ(ai.count, int32_t(c.cells.size())) << c.name;
    EXPECT_EQ(ai.cellwidth, 16u) << c.name;
    ASSERT_EQ(img__width(image.p), 16 * int32_t(c.cells.size())) << c.name;
    for (size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(img__pixel32(image.p, 8, int32_t(i) * 16 + 8), c.cells[i]) << c.name << " cell " << i;
  }
}

TEST(cursorexport, sizehotspotanddepth) {
  std::string error;
  int32_t hx = 0, hy = 0, bits = 0;
  tstr8* d = str__new();
  // 40 x 20 with automatic size: 24 x 24; size 300: 256 with size bytes 0.
  timg p(24);
  img__setsize(p.p, 40, 20);
  img__fillcolor(p.p, 0x00FF00);
  ASSERT_TRUE(ico__makecursor(p.p, true, false, 0, 0, -1, -1, hx, hy, bits, tstrvar(d), error));
  std::string f = str__text(tstrvar(d));
  EXPECT_EQ(uint8_t(f[6]), 24);
  EXPECT_EQ(bits, 1);
  ASSERT_TRUE(ico__makecursor(p.p, true, false, 300, 24, -1, -1, hx, hy, bits, tstrvar(d), error));
  f = str__text(tstrvar(d));
  EXPECT_EQ(f[6], 0);
  EXPECT_EQ(le32(f, 22 + 4), 256u);
  // Automatic hotspot: the first pixel with alpha 2 or more.
  timg a(32);
  img__setsize(a.p, 32, 32);
  img__fillrgba(a.p, 0, 0, 0, 0);
  img__setpixel(a.p, 1, 2, 0x01FFFFFFu);
  img__setpixel(a.p, 1, 5, 0xC8102030u);
  ASSERT_TRUE(ico__makecursor(a.p, true, false, 32, 32, -1, -1, hx, hy, bits, tstrvar(d), error));
  EXPECT_EQ(hx, 5);
  EXPECT_EQ(hy, 1);
  f = str__text(tstrvar(d));
  // Alpha 0 and 1 are stored black with alpha 1 and a set mask bit.
  const size_t px = 22 + 40 + (30 * 32 + 2) * 4;  // rows are stored bottom first
  EXPECT_EQ(le32(f, px), 0x01000000u);
  const size_t mask = 22 + 40 + 32 * 32 * 4 + 30 * 4;
  EXPECT_EQ(uint8_t(f[mask]), 0xFB);  // all set but column 5; column 2 (alpha 1) set
  img__fillrgba(a.p, 0, 0, 0, 0);
  ASSERT_TRUE(ico__makecursor(a.p, true, false, 32, 32, -1, -1, hx, hy, bits, tstrvar(d), error));
  EXPECT_EQ(hx, 0);
  EXPECT_EQ(hy, 0);
  str__free(d);
}

TEST(cursorexport, palettedepthsreadbackbytools) {
  if (!tools()) GTEST_SKIP() << "icotool or ImageMagick missing";
  struct tcase {
    const char* name;
    int32_t ncolours, depth, palette;
  } cases[] = {{"two", 2, 1, 2}, {"twelve", 12, 4, 16}, {"ninety", 90, 8, 256}, {"many", 600, 24, 0}};
  for (const tcase& c : cases) {
    timg p(24);
    img__setsize(p.p, 32, 32);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        const int32_t k = (y * 32 + x) % c.ncolours;
        img__setpixel(p.p, y, x, uint32_t(k % 256) << 8 | uint32_t(k / 256) * 60 << 16 | 200u);
      }
    tstr8* d = str__new();
    std::string error;
    int32_t hx = 0, hy = 0, bits = 0;
    ASSERT_TRUE(ico__makecursor(p.p, false, false, 32, 0, -1, -1, hx, hy, bits, tstrvar(d), error)) << c.name;
    const std::string f = str__text(tstrvar(d));
    str__free(d);
    EXPECT_EQ(bits, c.depth) << c.name;
    EXPECT_EQ(le16(f, 22 + 14), c.depth) << c.name;
    const std::string file = dir() + "/" + c.name + ".ico";
    tw__writeall(file, f);
    const std::string l = tw__capture("icotool -l " + file + " 2>&1");
    EXPECT_NE(l.find("--bit-depth=" + std::to_string(c.depth)), std::string::npos) << l;
    const std::string raw = tw__capture(im() + " " + file + " -depth 8 rgb:-");
    ASSERT_EQ(raw.size(), 32u * 32 * 3) << c.name;
    int bad = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        const uint32_t v = img__pixel32(p.p, y, x);
        const uint8_t* r = reinterpret_cast<const uint8_t*>(raw.data()) + (y * 32 + x) * 3;
        if (r[0] != uint8_t(v >> 16) || r[1] != uint8_t(v >> 8) || r[2] != uint8_t(v)) ++bad;
      }
    EXPECT_EQ(bad, 0) << c.name;
  }
}

TEST(aniwrite, stripoffourcells) {
  timg strip(32);
  img__setsize(strip.p, 4 * 32, 32);
  img__fillrgba(strip.p, 0, 0, 0, 0);
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t y = 3 + c; y < 32; ++y)
      for (int32_t x = 2 + c; x < 32; ++x) img__setpixel(strip.p, y, c * 32 + x, colours[c]);
  tanimationinformation& ai = img__animinfo(strip.p);
  ai.count = 4;
  ai.cellwidth = 32;
  ai.cellheight = 32;
  ai.delay = 100;
  tstr8* d = str__new();
  std::string error;
  int32_t bits = 0;
  // Keep-hotspot with an automatic hotspot: every frame carries the first frame's (2, 3).
  ASSERT_TRUE(ico__makefileex(strip.p, "ANI", false, nullptr, 0, 0, 0, -1, -1, true, bits, tstrvar(d), error));
  std::string f = str__text(tstrvar(d));
  EXPECT_EQ(f.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(f, 4), f.size() - 8);
  EXPECT_EQ(f.substr(8, 8), "ACONanih");
  EXPECT_EQ(le32(f, 20 + 4), 4u);   // frames
  EXPECT_EQ(le32(f, 20 + 8), 4u);   // steps
  EXPECT_EQ(le32(f, 20 + 28), 6u);  // display rate
  EXPECT_EQ(le32(f, 20 + 32), 1u);  // flags
  std::vector<std::string> frames;
  for (size_t p = f.find("icon"); p != std::string::npos; p = f.find("icon", p + 8 + le32(f, p + 4)))
    frames.push_back(f.substr(p + 8, le32(f, p + 4)));
  ASSERT_EQ(frames.size(), 4u);
  for (const std::string& fr : frames) {
    EXPECT_EQ(le16(fr, 10), 2);
    EXPECT_EQ(le16(fr, 12), 3);
  }
  if (tools()) {
    tw__writeall(dir() + "/frame3.cur", frames[3]);
    const std::string l = tw__capture("icotool -l " + dir() + "/frame3.cur 2>&1");
    EXPECT_NE(l.find("--cursor --index=1 --width=32 --height=32"), std::string::npos) << l;
  }
  // Our reader gives back the four cells.
  timg back(32);
  ASSERT_TRUE(readani(back.p, f, error)) << error;
  EXPECT_EQ(img__animinfo(back.p).count, 4);
  EXPECT_EQ(img__animinfo(back.p).delay, 100);
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(img__pixel32(back.p, 20, c * 32 + 20), colours[c]) << c;
  // The save entry: hotspot 3:4 and "fast" build every frame with the direct builder.
  std::string options = "hotspot:3:4|fast";
  ASSERT_TRUE(ico__writeani(strip.p, tstrvar(d), options, error));
  f = str__text(tstrvar(d));
  size_t p = f.find("icon");
  ASSERT_NE(p, std::string::npos);
  const std::string fr = f.substr(p + 8, le32(f, p + 4));
  EXPECT_EQ(le16(fr, 10), 3);
  EXPECT_EQ(le16(fr, 12), 4);
  EXPECT_EQ(le32(fr, 22 + 32), 0u);  // the direct builder's 32-bit part: no palette
  ASSERT_TRUE(readani(back.p, f, error)) << error;
  EXPECT_EQ(img__pixel32(back.p, 20, 3 * 32 + 20), colours[3]);
  str__free(d);
}

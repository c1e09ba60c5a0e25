// Run-length images RLE6, RLE8 and RLE32: pinned encodings of small literal pictures, rendering,
// refused and short streams, and encode-save-load-render round trips at every source depth checked
// against a per-pixel reference of the value rules.
#include "wendfast/rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/testing_memory.h"
#include "wendfast/rleutil.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendimg/imgtest.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(char(b));
  return s;
}
std::string streamof(const trleimage& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes()), size_t(r.length()));
}

// Owned image with raw pixel access.
struct timg {
  tbasicimage* im;
  timg(int32_t bits, int32_t w, int32_t h) : im(img__new(bits, w, h)) {}
  ~timg() { obj__freeandnil(im); }
  uint8_t* px(int32_t x, int32_t y) { return im->rowat(y) + x * (im->bits / 8); }
  // Writes red, green, blue (and alpha at 32 bits; 8 bits take red).
  void set(int32_t x, int32_t y, int r, int g, int b, int a = 255) {
    uint8_t* p = px(x, y);
    if (im->bits == 8) {
      p[0] = uint8_t(r);
      return;
    }
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    if (im->bits == 32) p[3] = uint8_t(a);
  }
  void fill(int r, int g, int b, int a = 255) {
    for (int32_t y = 0; y < im->height; ++y)
      for (int32_t x = 0; x < im->width; ++x) set(x, y, r, g, b, a);
  }
};

template <class T>
struct tobj {
  T* o = obj__make<T>();
  ~tobj() { obj__freeandnil(o); }
  T* operator->() { return o; }
};

// The value bytes of a 1-row encoding, one per pixel (runs expanded).
std::vector<int> values(const trleimage& r) {
  std::vector<int> out;
  const std::string s = streamof(r);
  for (size_t i = size_t(r.dataoffset); i + 1 < s.size(); i += 2)
    for (int k = 0; k <= uint8_t(s[i + 1]); ++k) out.push_back(uint8_t(s[i]));
  return out;
}

// ---- RLE6 -------------------------------------------------------------------------------------------

TEST(Rle6, WhiteRowWritesHeaderAndOnePair) {
  timg src(24, 3, 1);
  src.fill(255, 255, 255);
  tobj<tbasicrle6> r;
  r->encode(src.im);
  EXPECT_EQ(streamof(*r.o), rle__header("RLE6", 3, 1, 1) + bytes({62, 2}));
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 1);
  EXPECT_EQ(r->extra, 1);
}

TEST(Rle6, InkValuesByToneAndLevel) {
  struct tcase {
    int bits, r, g, b, a, value;
  } cases[] = {
      {24, 255, 0, 0, 255, 124},    {24, 0, 255, 0, 255, 186},  {24, 0, 0, 255, 255, 248},
      {24, 128, 128, 128, 255, 36}, {24, 100, 101, 102, 255, 31}, {32, 255, 255, 255, 255, 61},
      {24, 3, 3, 3, 255, 12},       {8, 128, 0, 0, 255, 36},    {24, 200, 200, 10, 255, 1 + 10 + 40},
  };
  for (const tcase& c : cases) {
    timg src(c.bits, 1, 1);
    src.set(0, 0, c.r, c.g, c.b, c.a);
    tobj<tbasicrle6> r;
    r->encode(src.im);
    EXPECT_EQ(values(*r.o), std::vector<int>{c.value}) << c.bits << " " << c.r << "," << c.g << "," << c.b;
  }
}

TEST(Rle6, DarkModeInvertsAndHaloSumsWrap) {
  // Black with one white neighbour: sums 255 give 4; with two the sums 510 wrap to 254, still 4.
  timg one(24, 3, 1);
  one.fill(0, 0, 0);
  one.set(0, 0, 255, 255, 255);
  tobj<tbasicrle6> r;
  r->encode(one.im);
  EXPECT_EQ(values(*r.o), (std::vector<int>{61 + 1, 4, 0}));
  timg two(24, 3, 1);
  two.fill(255, 255, 255);
  two.set(1, 0, 0, 0, 0);
  r->encode(two.im);
  EXPECT_EQ(values(*r.o), (std::vector<int>{62, 4, 62}));
  // Two neighbours of 128 sum to 256, which wraps to 0: no halo.
  timg wrap(24, 3, 1);
  wrap.fill(128, 128, 128);
  wrap.set(1, 0, 0, 0, 0);
  r->encode(wrap.im);
  EXPECT_EQ(values(*r.o)[1], 0);
  // Dark mode: a black pixel on white is full ink, white is nothing.
  r->encodearea(two.im, tarea{0, 0, 2, 0}, 1, false);
  EXPECT_EQ(values(*r.o), (std::vector<int>{4, 62, 4}));
}

TEST(Rle6, LongRunsSplitAt256AndAreaIsClamped) {
  timg src(24, 300, 2);
  src.fill(0, 0, 0);
  for (int x = 0; x < 300; ++x) src.set(x, 1, 255, 255, 255);
  tobj<tbasicrle6> r;
  r->encodearea(src.im, tarea{-5, 1, 900, 7}, 0, true);
  EXPECT_EQ(streamof(*r.o), rle__header("RLE6", 300, 1, 1) + bytes({62, 255, 62, 43}));
  // Ink depth counts from the area's top; without tracking it is 1 - top.
  r->encodearea(src.im, tarea{0, 0, 299, 1}, 0, true);
  EXPECT_EQ(r->extra, 2);
  r->encodearea(src.im, tarea{0, 1, 299, 1}, 0, false);
  EXPECT_EQ(r->extra, 0);
  // A picture of unsupported depth leaves the stream as it was.
  const std::string before = streamof(*r.o);
  timg sixteen(16, 2, 2);
  r->encode(sixteen.im);
  EXPECT_EQ(streamof(*r.o), before);
}

TEST(Rle6, RenderByTargetDepthAndFeather) {
  tobj<tbasicrle6> r;
  // 36 (grey 125), halo offset 4 (value 4), tone 2 full (124), transparent, tone 4 wrap (255).
  tstr8* s = str__newtext(rle__header("RLE6", 5, 1, 0) + bytes({36, 0, 4, 0, 124, 0, 0, 0, 255, 0}));
  ASSERT_TRUE(r->load(s));
  obj__freeandnil(s);
  const uint32_t white = 0xFFFFFF, red = 0x0000FF;
  timg t32(32, 1, 1), t24(24, 1, 1), t8(8, 1, 1);
  ASSERT_TRUE(r->renderex(t32.im, white, red, 0, 0x00FF00, 4));
  ASSERT_EQ(t32.im->width, 5);
  auto p32 = [&](int x) { return std::vector<int>{t32.px(x, 0)[0], t32.px(x, 0)[1], t32.px(x, 0)[2], t32.px(x, 0)[3]}; };
  EXPECT_EQ(p32(0), (std::vector<int>{255, 255, 255, 125}));
  EXPECT_EQ(p32(1), (std::vector<int>{255, 255, 255, 60}));
  EXPECT_EQ(p32(2), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(p32(3), (std::vector<int>{0, 0, 255, 0}));  // keeps the previous tone's colour
  EXPECT_EQ(p32(4), (std::vector<int>{0, 255, 0, (69 - 11) * 5 & 255}));
  ASSERT_TRUE(r->render(t24.im, white, red, 0, 0x00FF00));
  EXPECT_EQ((std::vector<int>{t24.px(0, 0)[0], t24.px(0, 0)[1], t24.px(0, 0)[2]}), (std::vector<int>{124, 124, 124}));
  EXPECT_EQ(t24.px(1, 0)[0], 0);  // halo without feather
  EXPECT_EQ(t24.px(4, 0)[1], (255 * 290 / 256) & 255);
  ASSERT_TRUE(r->renderex(t8.im, white, red, 0, 0, 4));
  EXPECT_EQ((std::vector<int>{t8.px(0, 0)[0], t8.px(1, 0)[0], t8.px(2, 0)[0], t8.px(3, 0)[0]}),
            (std::vector<int>{125, 60, 255, 0}));
}

// ---- Loading (all three classes) ------------------------------------------------------------------

TEST(RleLoad, RefusedDataLeavesTheImageAlone) {
  tobj<tbasicrle6> r;
  timg src(24, 2, 2);
  src.fill(255, 0, 0);
  r->encode(src.im);
  const std::string kept = streamof(*r.o);
  const std::string bad[] = {
      rle__header("RLE6", 1, 1, 0).substr(0, 19),                         // 19 bytes
      "RLE6" + rle__le32(21) + rle__le32(1) + rle__le32(1) + rle__le32(0) + bytes({62, 0}),  // header size 21
      rle__header("RLE8", 1, 1, 0) + bytes({62, 0}),                      // another magic
      rle__header("RLE6", -1, 1, 0) + bytes({62, 0}),                     // negative width
      rle__header("RLE6", 1000, 1000, 0),                                 // no runs for 10^6 pixels
      rle__header("RLE6", 257, 1, 0) + bytes({62, 255}),                  // one run cannot cover 257 pixels
      rle__header("RLE6", 20000, 1, 0) + std::string(200, '\xff'),        // wider than the size cap
  };
  for (const std::string& b : bad) {
    tstr8* s = str__newtext(b);
    EXPECT_FALSE(r->load(s));
    obj__freeandnil(s);
    EXPECT_EQ(streamof(*r.o), kept);
    EXPECT_EQ(r->width, 2);
  }
  tobj<tbasicrle32> r32;
  for (const std::string& b : {rle__header("RLE32", 2, 1, 0).substr(0, 20), rle__header("RLE32", 1000, 1, 0) + bytes({1, 2, 3, 4, 255})}) {
    tstr8* s = str__newtext(b);
    EXPECT_FALSE(r32->load(s));
    obj__freeandnil(s);
  }
  EXPECT_FALSE(r32->valid());
}

TEST(RleLoad, ShortStreamRendersWhatItHasAndFails) {
  tobj<tbasicrle8> r;
  // 2 x 2 claimed, one run of 3 pixels and a dangling byte.
  tstr8* s = str__newtext(rle__header("RLE8", 2, 2, 0) + bytes({200, 2, 99}));
  ASSERT_TRUE(r->load(s));
  obj__freeandnil(s);
  EXPECT_EQ(r->width, 2);
  EXPECT_EQ(r->height, 2);
  timg t(8, 1, 1);
  t.fill(77, 0, 0);
  EXPECT_FALSE(r->render(t.im, 0xFFFFFF));
  EXPECT_EQ((std::vector<int>{t.px(0, 0)[0], t.px(1, 0)[0], t.px(0, 1)[0], t.px(1, 1)[0]}),
            (std::vector<int>{200, 200, 200, 0}));
  // An empty image (the bare header) loads but does not render.
  tstr8* e = str__newtext(rle__header("RLE8", 0, 0, 0));
  EXPECT_TRUE(r->load(e));
  obj__freeandnil(e);
  EXPECT_FALSE(r->valid());
  EXPECT_FALSE(r->render(t.im, 0xFFFFFF));
}

TEST(RleLoad, UsageCountersFollowTheExactClass) {
  const int32_t a = track__count(track__rle6), b = track__count(track__rle8), c = track__count(track__rle32);
  {
    tobj<tbasicrle6> x;
    tobj<tbasicrle8> y, z;
    tobj<tbasicrle32> w;
    EXPECT_EQ(track__count(track__rle6), a + 1);
    EXPECT_EQ(track__count(track__rle8), b + 2);
    EXPECT_EQ(track__count(track__rle32), c + 1);
  }
  EXPECT_EQ(track__count(track__rle6), a);
  EXPECT_EQ(track__count(track__rle8), b);
  EXPECT_EQ(track__count(track__rle32), c);
}

// ---- RLE8 -------------------------------------------------------------------------------------------

TEST(Rle8, AnEncodingThatRunsOutOfMemoryIsNoImage) {
  // A noisy picture makes a run of every pixel: the stream must grow to hold them (larger than
  // any pooled stream the other tests left).
  timg n(24, 1200, 1200);
  uint32_t seed = 5;
  for (int32_t y = 0; y < 1200; ++y)
    for (int32_t x = 0; x < 1200; ++x) {
      seed = seed * 1664525u + 1013904223u;
      n.set(x, y, int(seed >> 24), int(seed >> 16) & 255, int(seed >> 8) & 255);
    }
  // Whichever of the stream's allocations runs out, the result is an image that holds what its
  // header claims (it loads back) or no image at all.
  for (int failures = 1; failures <= 4; ++failures) {
    tobj<tbasicrle8> r;
    plat__testfailheap(failures);
    r->encode(n.im);
    plat__testfailheap(0);
    if (!r->valid()) continue;
    tstr8* copy = str__newtext(streamof(*r.o));
    tobj<tbasicrle8> back;
    EXPECT_TRUE(back->load(copy)) << failures;
    EXPECT_EQ(back->width, 1200) << failures;
    obj__freeandnil(copy);
  }
  tobj<tbasicrle8> r;
  r->encode(n.im);
  EXPECT_TRUE(r->valid());
  EXPECT_GT(r->length(), 20 + 1200 * 1200);
}

TEST(Rle8, CoverageAndHaloValues) {
  // Dark mode: black on white is 255, its neighbours 255 div 102 = 2; greys 250 and 200.
  timg d(24, 5, 1);
  d.fill(255, 255, 255);
  d.set(1, 0, 0, 0, 0);
  d.set(3, 0, 250, 250, 250);
  tobj<tbasicrle8> r;
  r->encodearea(d.im, tarea{0, 0, 4, 0}, 1, false);
  EXPECT_EQ(values(*r.o), (std::vector<int>{2, 255, 2, 11, 0}));
  d.set(3, 0, 200, 200, 200);
  r->encodearea(d.im, tarea{0, 0, 4, 0}, 1, false);
  EXPECT_EQ(values(*r.o)[3], 55);
  // Light mode on 8 bits: a byte 7 is the faintest ink; its neighbours' sum 7 is below 102.
  timg l(8, 3, 1);
  l.fill(0, 0, 0);
  l.set(1, 0, 7, 0, 0);
  r->encode(l.im);
  EXPECT_EQ(values(*r.o), (std::vector<int>{0, 11, 0}));
  // Halo sums are not wrapped and cap at 10: four white neighbours sum 1,020.
  timg cross(24, 3, 3);
  cross.fill(0, 0, 0);
  for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}}) cross.set(x, y, 255, 255, 255);
  r->encode(cross.im);
  EXPECT_EQ(streamof(*r.o).substr(20), bytes({5, 0, 255, 0, 5, 0, 255, 0, 10, 0, 255, 0, 5, 0, 255, 0, 5, 0}));
}

TEST(Rle8, GlyphEncoderReadsRedOnlyAndTracksInk) {
  // A 24-bit cell 14 rows high, white, with ink down to row 10: extra 11.
  timg cell(24, 4, 14);
  cell.fill(255, 255, 255);
  cell.set(1, 2, 0, 255, 255);   // only red counts: ink 255
  cell.set(2, 10, 250, 0, 0);    // red 250 is the faintest ink
  tobj<tbasicrle8> r;
  r->encodeglyph(cell.im, tarea{0, 0, 3, 13}, 1, true);
  EXPECT_EQ(r->extra, 11);
  const std::vector<int> v = values(*r.o);
  EXPECT_EQ(v[2 * 4 + 1], 255);
  EXPECT_EQ(v[10 * 4 + 2], 11);
  EXPECT_EQ(v[10 * 4 + 1], 0);  // (255 - 250) is far below one halo step
  EXPECT_EQ(v[2 * 4 + 0], 2);
  r->encodeglyph(cell.im, tarea{0, 0, 3, 13}, 1, false);
  EXPECT_EQ(r->extra, 1);
  // Light mode on an 8-bit bitmap: 0 is paper, 1..10 become 11.
  timg g8(8, 2, 1);
  g8.set(0, 0, 0, 0, 0);
  g8.set(1, 0, 5, 0, 0);
  r->encodeglyph(g8.im, tarea{0, 0, 1, 0}, 0, false);
  EXPECT_EQ(values(*r.o), (std::vector<int>{0, 11}));
}

TEST(Rle8, RenderFeatherAndColour) {
  tobj<tbasicrle8> r;
  tstr8* s = str__newtext(rle__header("RLE8", 3, 1, 0) + bytes({5, 0, 11, 0, 128, 0}));
  ASSERT_TRUE(r->load(s));
  obj__freeandnil(s);
  timg t(32, 1, 1);
  ASSERT_TRUE(r->renderex(t.im, 0x0000FF, 4));  // red
  EXPECT_EQ((std::vector<int>{t.px(0, 0)[0], t.px(0, 0)[1], t.px(0, 0)[2], t.px(0, 0)[3]}),
            (std::vector<int>{0, 0, 255, 75}));
  EXPECT_EQ(t.px(1, 0)[3], 11);
  ASSERT_TRUE(r->render(t.im, 0x0000FF));
  EXPECT_EQ(t.px(0, 0)[3], 0);
  timg t24(24, 1, 1);
  ASSERT_TRUE(r->render(t24.im, 0xFFFFFF));
  EXPECT_EQ(t24.px(2, 0)[1], 127);
}

// ---- RLE32 ------------------------------------------------------------------------------------------

TEST(Rle32, RecordsAlphaAndHalo) {
  timg col(32, 1, 3);
  col.fill(10, 20, 30, 255);
  tobj<tbasicrle32> r;
  r->encode(col.im);
  EXPECT_EQ(streamof(*r.o), rle__header("RLE32", 1, 3, 1) + bytes({30, 20, 10, 255, 2}));
  // Alpha 5 is raised to 11; a gap between opaque red and blue gets the mean colour and 510 div 102.
  timg row(32, 4, 1);
  row.set(0, 0, 255, 0, 0, 255);
  row.set(1, 0, 0, 0, 0, 0);
  row.set(2, 0, 0, 0, 255, 255);
  row.set(3, 0, 1, 2, 3, 5);
  r->encodearea(row.im, tarea{0, 0, 3, 0}, true);
  EXPECT_EQ(streamof(*r.o).substr(21), bytes({0, 0, 255, 255, 0, 127, 0, 127, 5, 0, 255, 0, 0, 255, 0, 3, 2, 1, 11, 0}));
  timg out(32, 1, 1);
  ASSERT_TRUE(r->render(out.im));
  EXPECT_EQ(out.px(1, 0)[3], 0);
  ASSERT_TRUE(r->renderex(out.im, 4));
  EXPECT_EQ(out.px(1, 0)[3], 75);
  // Into 24 bits the stored colours are painted, alpha ignored; into 8 bits the brightest channel.
  timg o24(24, 1, 1), o8(8, 1, 1);
  ASSERT_TRUE(r->render(o24.im));
  EXPECT_EQ((std::vector<int>{o24.px(1, 0)[0], o24.px(1, 0)[1], o24.px(1, 0)[2]}), (std::vector<int>{127, 0, 127}));
  ASSERT_TRUE(r->render(o8.im));
  EXPECT_EQ(o8.px(3, 0)[0], 3);
}

TEST(Rle32, TwentyFourBitSourcesAreOpaqueAndNeverInk) {
  timg src(24, 2, 3);
  src.fill(0, 0, 0);
  tobj<tbasicrle32> r;
  r->encodearea(src.im, tarea{0, 1, 1, 2}, true);
  EXPECT_EQ(r->extra, 0);  // 1 - top
  EXPECT_EQ(streamof(*r.o).substr(21), bytes({0, 0, 0, 255, 3}));
  timg g(8, 3, 1);
  g.fill(0, 0, 0);
  g.set(0, 0, 200, 0, 0);
  g.set(2, 0, 4, 0, 0);
  r->encode(g.im);
  EXPECT_EQ(streamof(*r.o).substr(21), bytes({200, 200, 200, 200, 0, 2, 2, 2, 2, 0, 11, 11, 11, 11, 0}));
}

// ---- Round trips -----------------------------------------------------------------------------------

// A picture with long runs, runs crossing row ends, pure tones, greys, faint ink and (at 32 bits)
// varied alpha.
void paint(timg& t) {
  const int32_t w = t.im->width, h = t.im->height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int k = (x * 7 + y * 13) % 29;
      if (y < 2 || (x > 40 && y > 20)) t.set(x, y, 0, 0, 0, 0);
      else if (k < 6) t.set(x, y, 255, 0, 0, 255);
      else if (k < 10) t.set(x, y, 0, 40 + x, 0, 200);
      else if (k < 14) t.set(x, y, 0, 0, 9 * k, 255);
      else if (k < 20) t.set(x, y, 3 * k, 3 * k, 3 * k, 11 + k);
      else t.set(x, y, 3, 3, 3, 255);
    }
}

// Expected RLE6 tone and intensity of an ink pixel from its (premultiplied) channels.
void rle6expect(int r, int g, int b, int& tone, int& intensity) {
  int32_t base = 0, level = 0;
  tbasicrle6::classify(r, g, b, base, level);
  tone = (base - 1) / 62;
  intensity = level == 255 ? 255 : level >= 5 ? level / 5 * 5 : 5;
}

TEST(RleRoundTrip, EncodeSaveLoadRenderAtEveryDepth) {
  const uint32_t pix[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};  // pixel form
  for (int bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    timg src(bits, 61, 33);
    paint(src);
    auto chan = [&](int x, int y, int c[3], int& a) {
      const uint8_t* p = src.px(x, y);
      a = bits == 32 ? p[3] : 255;
      if (bits == 8) {
        c[0] = c[1] = c[2] = p[0];
        return;
      }
      for (int i = 0; i < 3; ++i) c[i] = bits == 32 ? (p[2 - i] * a) >> 8 : p[2 - i];
    };
    tobj<tbasicrle6> r6;
    tobj<tbasicrle8> r8;
    tobj<tbasicrle32> r32;
    r6->encode(src.im);
    r8->encode(src.im);
    r32->encode(src.im);
    for (trleimage* r : {static_cast<trleimage*>(r6.o), static_cast<trleimage*>(r8.o), static_cast<trleimage*>(r32.o)}) {
      tstr8* saved = str__newtext(streamof(*r));
      trleimage* back = r->rlebits() == 6 ? static_cast<trleimage*>(obj__make<tbasicrle6>())
                        : r->rlebits() == 8 ? static_cast<trleimage*>(obj__make<tbasicrle8>())
                                            : static_cast<trleimage*>(obj__make<tbasicrle32>());
      ASSERT_TRUE(back->load(saved));
      obj__freeandnil(saved);
      EXPECT_EQ(streamof(*back), streamof(*r));
      EXPECT_EQ(back->width, 61);
      EXPECT_EQ(back->height, 33);
      timg out(32, 1, 1);
      bool ok = false;
      if (auto* b6 = dynamic_cast<tbasicrle6*>(back))
        ok = b6->render(out.im, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000);
      else if (auto* b8 = dynamic_cast<tbasicrle8*>(back))
        ok = b8->render(out.im, 0xFFFFFF);
      else
        ok = static_cast<tbasicrle32*>(back)->render(out.im);
      ASSERT_TRUE(ok);
      int bad = 0;
      for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 61; ++x) {
          int c[3], a;
          chan(x, y, c, a);
          const uint8_t* o = out.px(x, y);
          const bool ink = c[0] > 0 || c[1] > 0 || c[2] > 0;
          uint32_t want = 0;
          int walpha = 0;
          if (r->rlebits() == 6) {
            if (ink) {
              int tone = 0;
              rle6expect(c[0], c[1], c[2], tone, walpha);
              want = pix[tone];
            } else {
              want = uint32_t(o[0] | (o[1] << 8) | (o[2] << 16));  // colour of a transparent pixel is free
            }
          } else if (r->rlebits() == 8) {
            walpha = ink ? std::max({c[0], c[1], c[2], 11}) : 0;
            want = 0xFFFFFF;
          } else {
            const uint8_t* p = src.px(x, y);
            if (bits == 8) {
              walpha = p[0] ? std::max<int>(p[0], 11) : 0;
              want = walpha ? uint32_t(walpha * 0x010101) : uint32_t(o[0] | (o[1] << 8) | (o[2] << 16));
            } else if (bits == 24) {
              walpha = 255;
              want = uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
            } else {
              walpha = p[3] ? std::max<int>(p[3], 11) : 0;
              want = walpha ? uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) : uint32_t(o[0] | (o[1] << 8) | (o[2] << 16));
            }
          }
          const uint32_t got = uint32_t(o[0] | (o[1] << 8) | (o[2] << 16));
          if (got != want || o[3] != walpha) ++bad;
        }
      EXPECT_EQ(bad, 0) << "format " << r->rlebits();
      obj__freeandnil(back);
    }
  }
}

}  // namespace

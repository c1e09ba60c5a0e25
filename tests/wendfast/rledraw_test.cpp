// Run-length drawing members: the pinned levels of each format, opacity and clipping, short streams
// and sheared placements, masks, routine codes, and a differential run against a slow per-pixel
// reference that expands the stream first and then lays it pixel by pixel.
#include "wendfast/rledraw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "wendfast/rleutil.h"
#include "wendimg/image.h"
#include "wendimg/imgtest.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// A destination whose rows are separate exact-size blocks (overruns trip the address sanitizer).
struct tsurface {
  int32_t w, h, bits;
  std::vector<std::vector<uint8_t>> data;
  std::vector<uint8_t*> rows;
  tsurface(int32_t w_, int32_t h_, int32_t bits_, uint8_t fill = 0) : w(w_), h(h_), bits(bits_) {
    data.assign(size_t(h), std::vector<uint8_t>(size_t(w * bits / 8), fill));
    for (auto& r : data) rows.push_back(r.data());
  }
  trledest dest() const {
    trledest d;
    d.rows = rows.data();
    d.bits = bits;
    d.clipleft = 0;
    d.clipright = w - 1;
    d.cliptop = 0;
    d.clipbottom = h - 1;
    return d;
  }
  std::vector<int> px(int32_t x, int32_t y) const {
    std::vector<int> v;
    for (int i = 0; i < bits / 8; ++i) v.push_back(data[size_t(y)][size_t(x * bits / 8 + i)]);
    return v;
  }
};

trleplace at(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c25 = 0xFFFFFF) {
  trleplace p;
  p.left = x;
  p.top = y;
  p.right = x + w - 1;
  p.bottom = y + h - 1;
  p.colours[0] = c25;
  return p;
}

TEST(RleDraw, Rle8LevelsOpacityAndFeather) {
  struct tcase {
    int value, feather, opacity, want;
  } cases[] = {
      {255, 0, 255, 254}, {128, 0, 255, 127}, {0, 0, 255, 0},     {10, 4, 255, 149},
      {10, 2, 255, 79},   {10, 0, 255, 0},    {255, 0, 128, 126}, {1, 4, 255, 14},
  };
  for (const tcase& c : cases) {
    tbasicrle8* r = rle__loaded<tbasicrle8>(1, 1, {c.value, 0});
    tsurface s(1, 1, 24);
    trleplace p = at(0, 0, 1, 1);
    p.feather = c.feather;
    p.opacity = c.opacity;
    fd__rledraw(r, s.dest(), p);
    // White over black lands as (255 x level) / 256.
    EXPECT_EQ(s.px(0, 0)[0], c.want) << c.value << " f" << c.feather << " o" << c.opacity;
    obj__freeandnil(r);
  }
}

TEST(RleDraw, Rle6TonesAndWrappedLevels) {
  // Colour 25..28 as red 200, 100, 50 and 255 over black; level v gives (C x v) / 256.
  struct tcase {
    int value, tone, level;
  } cases[] = {{62, 0, 255}, {74, 1, 5}, {124, 1, 255}, {200, 3, 15}, {255, 3, 34}, {125, 2, 0}, {135, 2, 0}, {136, 2, 5}};
  const int reds[4] = {200, 100, 50, 255};
  for (const tcase& c : cases) {
    tbasicrle6* r = rle__loaded<tbasicrle6>(1, 1, {c.value, 0});
    tsurface s(1, 1, 32, 0);
    trleplace p = at(0, 0, 1, 1);
    for (int i = 0; i < 4; ++i) p.colours[i] = uint32_t(reds[i]) << 16;
    const trleresult res = fd__rledraw(r, s.dest(), p);
    EXPECT_EQ(res.code, 6032);
    EXPECT_EQ(s.px(0, 0)[2], reds[c.tone] * c.level / 256) << c.value;
    EXPECT_EQ(s.px(0, 0)[3], 0);  // alpha kept
    obj__freeandnil(r);
  }
}

TEST(RleDraw, Rle32UsesItsOwnColourAndAlpha) {
  tbasicrle32* r = rle__loaded<tbasicrle32>(2, 1, {10, 20, 30, 255, 0, 200, 200, 200, 5, 0});
  tsurface s(2, 1, 24, 100);
  trleplace p = at(0, 0, 2, 1);
  p.feather = 4;
  fd__rledraw(r, s.dest(), p);
  EXPECT_EQ(s.px(0, 0), (std::vector<int>{10 * 255 / 256, 20 * 255 / 256, 30 * 255 / 256}));
  // Halo alpha 5 at feather 4 is level 75.
  EXPECT_EQ(s.px(1, 0)[0], 200 * 75 / 256 + 180 * 100 / 256);
  obj__freeandnil(r);
}

TEST(RleDraw, ClippingPicksTheMemberAndDimsByOneLevel) {
  tbasicrle8* r = rle__loaded<tbasicrle8>(4, 2, {255, 7});
  tsurface s(6, 4, 24);
  trledest d = s.dest();
  d.clipleft = 2;
  // Placement (1,1)-(4,2) sticks out left of the clip: the clipped member draws columns 2..4 at
  // level (255 x 255) / 256 = 254, so white lands as 253.
  trleresult res = fd__rledraw(r, d, at(1, 1, 4, 2));
  EXPECT_EQ(res.code, 2224);
  EXPECT_EQ(res.pixels, 8);
  EXPECT_EQ(s.px(1, 1)[0], 0);
  EXPECT_EQ(s.px(2, 1)[0], 253);
  EXPECT_EQ(s.px(4, 2)[0], 253);
  EXPECT_EQ(s.px(5, 2)[0], 0);
  // Wholly outside the clip or at opacity 0: nothing, no routine.
  tsurface t(6, 4, 24);
  d = t.dest();
  d.clipleft = 5;
  EXPECT_EQ(fd__rledraw(r, d, at(0, 0, 4, 2)).code, 0);
  trleplace p = at(0, 0, 4, 2);
  p.opacity = 0;
  EXPECT_EQ(fd__rledraw(r, t.dest(), p).code, 0);
  EXPECT_EQ(t.data, tsurface(6, 4, 24).data);
  // Inside at partial opacity: the blend member.
  p.opacity = 128;
  EXPECT_EQ(fd__rledraw(r, t.dest(), p).code, 2124);
  EXPECT_EQ(t.px(0, 0)[0], 126);
  obj__freeandnil(r);
}

TEST(RleDraw, ShortStreamsAndShearedPlacements) {
  // 3 x 2 claimed, runs for 4 pixels: the rest of the placement stays as it was.
  tbasicrle8* r = rle__loaded<tbasicrle8>(3, 2, {255, 1, 128, 1});
  tsurface s(3, 2, 24, 9);
  fd__rledraw(r, s.dest(), at(0, 0, 3, 2));
  EXPECT_EQ(s.px(0, 0)[0], 254);
  EXPECT_EQ(s.px(2, 0)[0], 127 + 127 * 9 / 256);
  EXPECT_EQ(s.px(0, 1)[0], 127 + 127 * 9 / 256);
  EXPECT_EQ(s.px(1, 1)[0], 9);
  // A placement two pixels wide takes the runs as they come: the image is sheared.
  tsurface t(2, 2, 24);
  fd__rledraw(r, t.dest(), at(0, 0, 2, 2));
  EXPECT_EQ(t.px(0, 0)[0], 254);
  EXPECT_EQ(t.px(1, 0)[0], 254);
  EXPECT_EQ(t.px(0, 1)[0], 127);
  EXPECT_EQ(t.px(1, 1)[0], 127);
  obj__freeandnil(r);
}

TEST(RleDraw, MaskSelectsPixels) {
  tbasicrle8* r = rle__loaded<tbasicrle8>(3, 1, {255, 2});
  tsurface s(3, 1, 32);
  std::vector<uint8_t> m = {7, 3, 7};
  uint8_t* mrows[1] = {m.data()};
  trledest d = s.dest();
  d.maskrows = mrows;
  d.maskvalue = 7;
  EXPECT_EQ(fd__rledraw(r, d, at(0, 0, 3, 1)).code, 2033);
  EXPECT_EQ(s.px(0, 0), (std::vector<int>{254, 254, 254, 0}));
  EXPECT_EQ(s.px(1, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(s.px(2, 0)[0], 254);
  obj__freeandnil(r);
}

// ---- Differential run against a per-pixel reference --------------------------------------------

struct tlevel {
  int level;
  uint32_t colour;
};

// The stream expanded into one (level, colour) per pixel, as far as whole units go.
std::vector<tlevel> expand(const trleimage& r, const trleplace& p) {
  std::vector<tlevel> out;
  const int kind = r.rlebits(), unit = kind == 32 ? 5 : 2;
  const int f[5] = {0, 4, 8, 11, 15};
  const int fe = f[std::min(std::max(p.feather, 0), 4)];
  for (int64_t pos = r.dataoffset; pos + unit <= r.length(); pos += unit) {
    const uint8_t* u = r.bytes() + pos;
    tlevel l{0, p.colours[0]};
    if (kind == 6) {
      const int v = u[0];
      int first = 1, tone = 0;
      if (v >= 187) first = 187, tone = 3;
      else if (v >= 125) first = 125, tone = 2;
      else if (v >= 63) first = 63, tone = 1;
      const int k = v - first + 1;
      l.colour = p.colours[tone];
      l.level = v == 0 ? 0 : (k <= 11 ? k * fe : (k - 11) * 5) % 256;
    } else if (kind == 8) {
      l.level = u[0] >= 1 && u[0] <= 10 ? u[0] * fe % 256 : u[0];
    } else {
      l.colour = u[0] | (u[1] << 8) | (u[2] << 16);
      l.level = u[3] >= 1 && u[3] <= 10 ? u[3] * fe % 256 : u[3];
    }
    for (int k = 0; k <= u[unit - 1]; ++k) out.push_back(l);
  }
  return out;
}

void reference(const trleimage& r, tsurface& s, const trledest& d, const trleplace& p) {
  if (p.opacity < 1) return;
  const bool inside = p.left >= d.clipleft && p.right <= d.clipright && p.top >= d.cliptop && p.bottom <= d.clipbottom;
  const bool overlap = p.right >= d.clipleft && p.left <= d.clipright && p.bottom >= d.cliptop &&
                       p.top <= d.clipbottom && p.right >= p.left && p.bottom >= p.top;
  if (!inside && !overlap) return;
  const bool scale = !inside || p.opacity < 255;
  const std::vector<tlevel> px = expand(r, p);
  size_t i = 0;
  for (int y = p.top; y <= p.bottom; ++y)
    for (int x = p.left; x <= p.right; ++x) {
      if (i >= px.size()) return;
      tlevel l = px[i++];
      if (scale) l.level = l.level * p.opacity / 256;
      if (l.level == 0) continue;
      if (x < d.clipleft || x > d.clipright || y < d.cliptop || y > d.clipbottom) continue;
      if (d.maskvalue >= 0 && d.maskrows[y][x] != d.maskvalue) continue;
      uint8_t* q = s.rows[size_t(y)] + x * (s.bits / 8);
      for (int c = 0; c < 3; ++c)
        q[c] = uint8_t(((l.colour >> (8 * c)) & 255) * l.level / 256 + (255 - l.level) * q[c] / 256);
    }
}

// One random stream (kind 6, 8 or 32; long streams: several hundred units, as a large glyph has)
// laid with each of `passes` random placements in turn on two equal random surfaces, by the member
// and by the reference, the surfaces compared after every pass.
void differential(std::mt19937& rng, int iter, int kind, bool longstream, int passes) {
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int iw = longstream ? rnd(16, 40) : rnd(1, 12), ih = longstream ? rnd(12, 30) : rnd(1, 8);
  std::vector<int> runs;
  const int units = longstream ? rnd(256, std::max(256, iw * ih)) : rnd(0, iw * ih / 2 + 3);
  for (int u = 0; u < units; ++u) {
    for (int b = 0; b < (kind == 32 ? 4 : 1); ++b) runs.push_back(rnd(0, 3) == 0 ? rnd(0, 12) : rnd(0, 255));
    runs.push_back(rnd(0, 4) == 0 ? rnd(0, 255) : rnd(0, 3));
  }
  if (rnd(0, 5) == 0) runs.push_back(rnd(0, 255));  // a dangling partial unit
  // Loading refuses streams that cannot cover the image, so the header is filled in directly.
  trleimage* r = kind == 6 ? static_cast<trleimage*>(obj__make<tbasicrle6>())
                 : kind == 8 ? static_cast<trleimage*>(obj__make<tbasicrle8>())
                             : static_cast<trleimage*>(obj__make<tbasicrle32>());
  r->width = iw;
  r->height = ih;
  for (int b : runs) r->stream->addbyte(uint8_t(b));
  const int bits = rnd(0, 1) ? 24 : 32;
  const int sw = longstream ? rnd(iw, iw + 20) : rnd(4, 20), sh = longstream ? rnd(ih, ih + 10) : rnd(4, 14);
  tsurface a(sw, sh, bits), b(sw, sh, bits);
  for (size_t y = 0; y < a.data.size(); ++y)
    for (size_t x = 0; x < a.data[y].size(); ++x) a.data[y][x] = b.data[y][x] = uint8_t(rnd(0, 255));
  std::vector<std::vector<uint8_t>> mask(static_cast<size_t>(sh), std::vector<uint8_t>(static_cast<size_t>(sw)));
  std::vector<uint8_t*> mrows;
  for (auto& m : mask) {
    for (auto& v : m) v = uint8_t(rnd(0, 2));
    mrows.push_back(m.data());
  }
  trledest da = a.dest(), db = b.dest();
  da.clipleft = db.clipleft = rnd(0, sw - 1);
  da.clipright = db.clipright = rnd(da.clipleft, sw - 1);
  da.cliptop = db.cliptop = rnd(0, sh - 1);
  da.clipbottom = db.clipbottom = rnd(da.cliptop, sh - 1);
  if (longstream && rnd(0, 1) == 0) {  // the whole surface, so that the unclipped members run
    da.clipleft = db.clipleft = da.cliptop = db.cliptop = 0;
    da.clipright = db.clipright = sw - 1;
    da.clipbottom = db.clipbottom = sh - 1;
  }
  if (rnd(0, 2) == 0) {
    da.maskrows = db.maskrows = mrows.data();
    da.maskvalue = db.maskvalue = rnd(0, 2);
  }
  std::vector<trleplace> places;
  for (int k = 0; k < std::min(passes, 2); ++k) {
    trleplace p = at(rnd(-6, sw), rnd(-6, sh), iw + (rnd(0, 4) == 0 ? rnd(-2, 2) : 0), ih);
    if (longstream && rnd(0, 1) == 0) p = at(rnd(0, sw - iw), rnd(0, sh - ih), iw, ih);  // inside the clip
    for (auto& c : p.colours) c = uint32_t(rnd(0, 0xFFFFFF));
    p.opacity = rnd(0, 3) == 0 ? rnd(0, 255) : 255;
    p.feather = rnd(0, 5);
    // The second placement differs from the first in one input only, or in all.
    const int variant = (iter / 3) % 4;
    if (k == 1 && variant > 0) {
      const trleplace& first = places[0];
      const trleplace fresh = p;
      p = first;
      if (variant == 1) p.opacity = first.opacity == 255 ? rnd(1, 254) : 255;
      if (variant == 2) p.feather = (first.feather + 1 + rnd(0, 2)) % 4;
      if (variant == 3) p.colours[0] = fresh.colours[0] == first.colours[0] ? ~first.colours[0] & 0xFFFFFF : fresh.colours[0];
    }
    places.push_back(p);
  }
  for (int k = 0; k < passes; ++k) {
    const trleplace& p = places[size_t(k % 2)];
    fd__rledraw(r, da, p);
    reference(*r, b, db, p);
    ASSERT_EQ(a.data, b.data) << "iteration " << iter << " kind " << kind << " pass " << k;
  }
  obj__freeandnil(r);
}

TEST(RleDraw, MatchesThePerPixelReference) {
  std::mt19937 rng(1234);
  for (int iter = 0; iter < 1500; ++iter) {
    differential(rng, iter, iter % 3 == 0 ? 6 : iter % 3 == 1 ? 8 : 32, false, 1);
    if (HasFatalFailure()) return;
  }
}

// Streams of glyph size laid in two colours in turn, as a text's shadow and face are: each colour,
// feather and opacity gets its own runs.
TEST(RleDraw, LongStreamsInTurnMatchThePerPixelReference) {
  std::mt19937 rng(4321);
  for (int iter = 0; iter < 300; ++iter) {
    differential(rng, iter, iter % 3 == 0 ? 6 : iter % 3 == 1 ? 8 : 32, true, 4);
    if (HasFatalFailure()) return;
  }
}

// Small glyph-sized RLE8 streams laid one after another in one colour, feather and opacity, as a
// text's glyphs are: once their runs together make decoding them by table pay, the table is made
// and used (and the 32-bit walk from it), with the same pixels and counts as the reference.
TEST(RleDraw, ShortStreamsInOneColourMatchThePerPixelReference) {
  std::mt19937 rng(777);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 60; ++iter) {
    const int bits = iter % 2 ? 32 : 24;
    tsurface a(40, 24, bits), b(40, 24, bits);
    for (size_t y = 0; y < a.data.size(); ++y)
      for (size_t x = 0; x < a.data[y].size(); ++x) a.data[y][x] = b.data[y][x] = uint8_t(rnd(0, 255));
    const uint32_t colour = uint32_t(rnd(0, 0xFFFFFF));
    const int opacity = iter % 3 == 0 ? rnd(1, 254) : 255, feather = rnd(0, 4);
    for (int glyph = 0; glyph < 24; ++glyph) {
      tbasicrle8* r = obj__make<tbasicrle8>();
      const int iw = rnd(1, 12), ih = rnd(1, 16);
      r->width = iw;
      r->height = ih;
      // Mostly whole covers, a short stream now and then, a dangling byte sometimes.
      const int units = rnd(0, 4) == 0 ? rnd(0, iw * ih / 2) : iw * ih;
      for (int u = 0; u < units; ++u) {
        r->stream->addbyte(uint8_t(rnd(0, 3) == 0 ? rnd(0, 12) : rnd(0, 255)));
        r->stream->addbyte(uint8_t(rnd(0, 5) == 0 ? rnd(1, 4) : 0));
      }
      if (rnd(0, 7) == 0) r->stream->addbyte(uint8_t(rnd(0, 255)));
      trleplace p = at(rnd(0, 40 - iw), rnd(0, 24 - ih), iw, ih, colour);
      p.opacity = opacity;
      p.feather = feather;
      const trleresult res = fd__rledraw(r, a.dest(), p);
      reference(*r, b, b.dest(), p);
      ASSERT_EQ(a.data, b.data) << "iteration " << iter << " glyph " << glyph;
      // Every row the placement starts is counted: all of them, or up to the one where the runs end.
      int64_t covered = 0;
      for (int64_t pos = r->dataoffset; pos + 1 < r->length(); pos += 2) covered += r->bytes()[pos + 1] + 1;
      const int64_t rows = covered >= int64_t(iw) * ih ? ih : covered / iw + 1;
      EXPECT_EQ(res.rows, rows) << "iteration " << iter << " glyph " << glyph;
      EXPECT_EQ(res.pixels, rows * iw);
      obj__freeandnil(r);
    }
  }
}

}  // namespace


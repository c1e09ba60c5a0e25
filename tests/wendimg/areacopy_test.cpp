// Area copies checked pixel by pixel against a slow model written straight from the rules, over every
// depth pair, the three engines, the three classes and a table of geometries; plus pinned numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendroot/fdscalemap.h"
#include "wendwin/binder.h"

namespace {

// The initialiser runs win__apistart during static initialisation, before main starts a test; the
// comma operator discards its result and leaves a plain 0 to store.
const int apiup = (win__apistart(), 0);

// A plain copy of an image's pixels: rows packed, bits / 8 bytes per pixel.
struct pic {
  int32_t bits = 0, w = 0, h = 0;
  std::vector<uint8_t> px;
  // The byte offset is (r x w + c) x bytes per pixel, with no range check: at 24 bits and w 5,
  // pixel (1, 2) starts at byte (5 + 2) x 3 = 21.
  uint8_t* at(int32_t r, int32_t c) { return &px[(size_t(r) * w + c) * (bits / 8)]; }
  const uint8_t* at(int32_t r, int32_t c) const { return &px[(size_t(r) * w + c) * (bits / 8)]; }
};

// Copies width x bits / 8 bytes from each rowat pointer, so neither a gap between rows nor their
// storage order reaches a comparison. The result is independent of the image, so one taken before
// a draw keeps the old pixels.
pic snapshot(timagebase* im) {
  pic p;
  p.bits = im->bits;
  p.w = im->width;
  p.h = im->height;
  const size_t row = size_t(im->width) * (im->bits / 8);
  for (int32_t r = 0; r < im->height; ++r) p.px.insert(p.px.end(), im->rowat(r), im->rowat(r) + row);
  return p;
}

// Shared by all tests here and never reset, so an image's bytes depend on how many were drawn
// before it; running one test alone gives it other pixels.
uint32_t seed = 12345;
uint8_t rnd() {
  // Unsigned arithmetic wraps modulo 2^32 by definition. The returned byte comes from bits 16 to
  // 23 because the low bits of such a generator repeat after short periods.
  seed = seed * 1103515245u + 12345u;
  return uint8_t(seed >> 16);
}

// Any cls other than 0 or 1 gives the third class. The caller owns the image and must free it; w
// and h must be at least 1, since the 32-bit case writes to the first and last pixels.
timagebase* makeimage(int32_t cls, int32_t bits, int32_t w, int32_t h) {
  timagebase* im = cls == 0 ? static_cast<timagebase*>(img__new(bits, w, h))
                 : cls == 1 ? static_cast<timagebase*>(img__newraw(bits, w, h))
                            : static_cast<timagebase*>(img__newwin(bits, w, h));
  for (int32_t r = 0; r < h; ++r)
    for (int32_t i = 0; i < w * bits / 8; ++i) im->rowat(r)[i] = rnd();
  // A few fully opaque and fully clear pixels so that both alpha ends are met.
  if (bits == 32) {
    im->rowat(0)[3] = 255;
    im->rowat(h - 1)[4 * (w - 1) + 3] = 0;
  }
  return im;
}

// mopaque copies, mblend mixes every channel including alpha by one weight, and malpha scales that
// weight by the source alpha and leaves the destination alpha alone.
enum { mopaque, mblend, malpha };

// The rules, one pixel at a time.
bool model(int mode, tarea clip, tarea sarea, int32_t x, int32_t y, int32_t width, int32_t height, const pic& s,
           pic& d, int32_t opacity, bool mh, bool mv) {
  // Areas include both edges, so right == left is one column and only right < left is invalid. The
  // test comes before any clamping, so a valid clip lying outside the image is not refused here.
  if (clip.right < clip.left || clip.bottom < clip.top || sarea.right < sarea.left || sarea.bottom < sarea.top)
    return false;
  // 64 bits let the most negative 32-bit size be negated without overflow. A mirror flag flips the
  // sign, so it cancels a negative size: w -4 with mh becomes 4, unmirrored.
  int64_t w = width, h = height;
  if (mh) w = -w;
  if (mv) h = -h;
  const bool fx = w < 0, fy = h < 0;
  w = w < 0 ? -w : w;
  h = h < 0 ? -h : h;
  // The clip is pulled onto the image rather than intersected with it: 100..200 on a 6-wide image
  // becomes 5..5, and that edge column can still be drawn.
  const int64_t cl = std::clamp<int64_t>(clip.left, 0, d.w - 1);
  const int64_t cr = std::clamp<int64_t>(clip.right, cl, d.w - 1);
  const int64_t ct = std::clamp<int64_t>(clip.top, 0, d.h - 1);
  const int64_t cb = std::clamp<int64_t>(clip.bottom, ct, d.h - 1);
  // Inclusive visible range. x 6 with w 3 on a 6-wide image gives 6..5, which is empty; a zero
  // size gives x..x - 1 and also fails, before a map is built.
  const int64_t c0 = std::max<int64_t>({x, cl, 0}), c1 = std::min<int64_t>({x + w - 1, cr, d.w - 1});
  const int64_t r0 = std::max<int64_t>({y, ct, 0}), r1 = std::min<int64_t>({y + h - 1, cb, d.h - 1});
  if (c0 > c1 || r0 > r1) return false;
  auto mapof = [](int64_t n, int64_t lo, int64_t hi) {
    std::vector<int64_t> m(static_cast<size_t>(n));
    // Multiplies before dividing, by n - 1 rather than n, so the last entry overshoots and needs
    // the clamp: 0..4 over 5 entries gives 0, 1, 2, 3, 5 and the 5 becomes 4. For n = 1 the
    // divisor stays 1 and the entry is lo.
    for (int64_t j = 0; j < n; ++j) m[size_t(j)] = std::clamp<int64_t>(lo + j * (hi - lo + 1) / std::max<int64_t>(n - 1, 1), lo, hi);
    return m;
  };
  const auto cm = mapof(w, sarea.left, sarea.right), rm = mapof(h, sarea.top, sarea.bottom);
  const int32_t o = std::clamp(opacity, 0, 255);
  for (int64_t r = r0; r <= r1; ++r) {
    // Mirroring only reverses the index into the map; the target still starts at y and extends
    // downwards. With y 0 and h 4, row 0 reads entry 3.
    const int64_t sr = rm[size_t(fy ? h + y - r - 1 : r - y)];
    // A source position outside the image leaves the target pixel as it was and is not a failure.
    // Source columns -2..6 over 6 entries map to -2, -1, 1, 3, 5, 6, so on a 5-wide source only
    // the middle two are drawn.
    if (sr < 0 || sr >= s.h) continue;
    for (int64_t c = c0; c <= c1; ++c) {
      const int64_t sc = cm[size_t(fx ? w - 1 + x - c : c - x)];
      if (sc < 0 || sc >= s.w) continue;
      const uint8_t* sp = s.at(int32_t(sr), int32_t(sc));
      uint8_t* dp = d.at(int32_t(r), int32_t(c));
      int32_t sb, sg, sred, sa;
      if (s.bits == 8) {
        sb = sg = sred = sp[0];
        sa = 255;
      } else {
        sb = sp[0];
        sg = sp[1];
        sred = sp[2];
        sa = s.bits == 32 ? sp[3] : 255;
      }
      // An 8-bit target receives the largest of the three channels, not an average: (10, 200, 30)
      // becomes 200.
      const int32_t bright = std::max({sb, sg, sred});
      if (mode == mopaque) {
        if (d.bits == 8) {
          dp[0] = uint8_t(bright);
        } else {
          dp[0] = uint8_t(sb);
          dp[1] = uint8_t(sg);
          dp[2] = uint8_t(sred);
          if (d.bits == 32) dp[3] = uint8_t(sa);
        }
        continue;
      }
      // Alpha 255 at opacity 100 weighs 25500 >> 8 = 99. Sources without alpha use the opacity
      // itself.
      const int32_t wt = (mode == malpha && s.bits == 32) ? (o * sa) >> 8 : o;
      // The weights add up to 255 but the shift divides by 256, so results round down, and even
      // weight 0 turns a nonzero channel d into d - 1.
      auto mix = [wt](int32_t dv, int32_t sv) { return uint8_t((dv * (255 - wt) + sv * wt) >> 8); };
      if (d.bits == 8) {
        dp[0] = mix(dp[0], bright);
      } else {
        dp[0] = mix(dp[0], sb);
        dp[1] = mix(dp[1], sg);
        dp[2] = mix(dp[2], sred);
        if (d.bits == 32 && mode == mblend) dp[3] = mix(dp[3], sa);
      }
    }
  }
  return true;
}

struct geom {
  const char* name;
  tarea clip, sarea;
  int32_t x, y, w, h;
  bool mh, mv;
};

}  // namespace

TEST(areacopy, matches_the_model_for_every_pair_engine_class_and_geometry) {
  const tarea all = area__max();
  const std::vector<geom> geoms = {
      {"identity", all, {0, 0, 4, 3}, 0, 0, 5, 4, false, false},
      {"twice", all, {0, 0, 4, 3}, 0, 0, 10, 8, false, false},
      {"shrink", all, {0, 0, 4, 3}, 1, 1, 2, 3, false, false},
      {"offscreen start", all, {0, 0, 4, 3}, -3, -2, 7, 6, false, false},
      {"mirror both", all, {0, 0, 4, 3}, 1, 0, 5, 4, true, true},
      {"negative size", all, {1, 0, 4, 3}, 0, 0, -4, 4, false, false},
      {"negative size and flag", all, {1, 0, 4, 3}, 0, 0, -4, -4, true, false},
      {"clipped", {1, 1, 3, 2}, {0, 0, 4, 3}, 0, 0, 6, 5, false, false},
      {"clip outside", {100, -50, 200, -10}, {0, 0, 4, 3}, 0, 0, 6, 5, false, false},
      {"source past edges", all, {-2, -1, 6, 5}, 0, 0, 6, 5, false, true},
      {"sub area", all, {1, 1, 3, 2}, 2, 1, 3, 2, true, false},
      {"nothing visible", all, {0, 0, 4, 3}, 6, 0, 3, 3, false, false},
      {"bad source area", all, {3, 0, 2, 3}, 0, 0, 3, 3, false, false},
  };
  struct run {
    int mode;
    int32_t opacity;
  };
  const std::vector<run> runs = {{mopaque, 255}, {mblend, 128}, {mblend, 1}, {malpha, 255}, {malpha, 100}};
  const int32_t depths[3] = {32, 24, 8};
  // Rotates the classes through 0 to 1, 1 to 2 and 2 to 0. The 13 geometries are not a multiple of
  // 3, so a given geometry meets another class pair in the next run.
  int32_t cls = 0;
  for (int32_t sbits : depths)
    for (int32_t dbits : depths)
      for (const run& rn : runs)
        for (const geom& g : geoms) {
          timagebase* src = makeimage(cls % 3, sbits, 5, 4);
          timagebase* dst = makeimage((cls + 1) % 3, dbits, 6, 5);
          ++cls;
          // Must be taken before the engine draws, so that model and engine start from the same
          // target pixels.
          pic expect = snapshot(dst);
          const bool want = model(rn.mode, g.clip, g.sarea, g.x, g.y, g.w, g.h, snapshot(src), expect, rn.opacity, g.mh, g.mv);
          bool got = false;
          if (rn.mode == mopaque) got = img__drawopaque(g.clip, g.sarea, g.x, g.y, g.w, g.h, src, dst, g.mh, g.mv);
          if (rn.mode == mblend) got = img__drawblend(g.clip, g.sarea, g.x, g.y, g.w, g.h, src, dst, rn.opacity, g.mh, g.mv);
          if (rn.mode == malpha) got = img__drawalpha(g.clip, g.sarea, g.x, g.y, g.w, g.h, src, dst, rn.opacity, g.mh, g.mv);
          const std::string what = std::string(g.name) + " " + std::to_string(sbits) + "->" + std::to_string(dbits) +
                                   " mode " + std::to_string(rn.mode) + " o " + std::to_string(rn.opacity) + " " +
                                   src->classname() + "->" + dst->classname();
          EXPECT_EQ(got, want) << what;
          // Compared even when the draw is expected to fail, so a refused draw must leave the
          // target unchanged.
          EXPECT_TRUE(snapshot(dst).px == expect.px) << what;
          obj__freeandnil(src);
          obj__freeandnil(dst);
        }
  EXPECT_EQ(fd__scalemapsinuse(), 0);  // every map was given back
}

TEST(areacopy, pinned_numbers) {
  tbasicimage* white = img__new32(1, 1);
  tbasicimage* black = img__new32(1, 1);
  img__setpixel(white, 0, 0, 0xFFFFFFFFu);
  img__setpixel(black, 0, 0, 0xFF000000u);
  const tarea one{0, 0, 0, 0};
  // Blend at 128: (0 x 127 + 255 x 128) >> 8 = 127.
  EXPECT_TRUE(img__drawex(area__max(), one, 0, 0, 1, 1, white, black, 128, false, false, false));
  // The alpha blends by the same rule: (255 x 127 + 255 x 128) >> 8 = 254.
  EXPECT_EQ(img__pixel32(black, 0, 0), 0xFE7F7F7Fu);
  // Alpha 255 at opacity 255 weighs 254: (d x 1 + s x 254) >> 8.
  img__setpixel(black, 0, 0, 0xFF000000u);
  img__setpixel(white, 0, 0, 0xFFC8C8C8u);
  EXPECT_TRUE(img__drawex(area__max(), one, 0, 0, 1, 1, white, black, 255, false, false, true));
  EXPECT_EQ(img__pixel32(black, 0, 0), 0xFFC6C6C6u);  // 200 x 254 >> 8 = 198; alpha untouched
  // Opacity 0 draws nothing and succeeds; 300 is opaque.
  img__setpixel(black, 0, 0, 0x11223344u);
  // Exact equality matters: blending at weight 0 would have given 0x10213243.
  EXPECT_TRUE(img__drawex(area__max(), one, 0, 0, 1, 1, white, black, 0, false, false, false));
  EXPECT_EQ(img__pixel32(black, 0, 0), 0x11223344u);
  EXPECT_TRUE(img__drawex(area__max(), one, 0, 0, 1, 1, white, black, 300, false, false, false));
  // An exact 200 shows a plain copy; blending at weight 255 would give 200 x 255 >> 8 = 199 and
  // alpha 254.
  EXPECT_EQ(img__pixel32(black, 0, 0), 0xFFC8C8C8u);
  obj__freeandnil(white);
  obj__freeandnil(black);

  // 24 into 32 sets alpha 255; 32 into 24 drops it.
  tbasicimage* c24 = img__new24(2, 1);
  tbasicimage* c32 = img__new32(2, 1);
  img__setpixel(c32, 0, 0, 0x00102030u);
  img__setpixel(c32, 0, 1, 0x40506070u);
  EXPECT_TRUE(img__draw(area__max(), area__make(0, 0, 1, 0), 0, 0, 2, 1, c32, c24));
  EXPECT_EQ(img__pixel32(c24, 0, 1), 0xFF506070u);
  // Cleared first, so the colour checked below can only have come from the 24-bit image.
  img__setpixel(c32, 0, 0, 0);
  EXPECT_TRUE(img__draw(area__max(), area__make(0, 0, 1, 0), 0, 0, 2, 1, c24, c32));
  EXPECT_EQ(img__pixel32(c32, 0, 0), 0xFF102030u);
  obj__freeandnil(c24);
  obj__freeandnil(c32);
}

TEST(areacopy, scaling_offsets_and_mirrors) {
  // A 10-wide source whose pixels name their column.
  tbasicimage* s = img__new8(10, 1);
  for (int32_t c = 0; c < 10; ++c) s->rows8[0][c] = uint8_t(c);
  const tarea src{0, 0, 9, 0};
  auto row = [](tbasicimage* d) { return std::vector<int>(d->rows8[0], d->rows8[0] + d->width); };

  tbasicimage* d = img__new8(20, 1);
  // 99 is not a source column number, so it marks pixels that no draw has touched.
  std::fill(d->rows8[0], d->rows8[0] + 20, 99);
  EXPECT_TRUE(img__draw(area__max(), src, 0, 0, 1, 1, s, d));
  EXPECT_EQ(d->rows8[0][0], 0);  // width 1 takes the left column
  EXPECT_EQ(d->rows8[0][1], 99);
  EXPECT_TRUE(img__draw(area__max(), src, 0, 0, 10, 1, s, d));
  EXPECT_EQ(std::vector<int>(d->rows8[0], d->rows8[0] + 10), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(img__draw(area__max(), src, 0, 0, 20, 1, s, d));
  // j x 10 / 19: each column twice, the last entries clamp to the right edge.
  EXPECT_EQ(row(d), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}));

  tbasicimage* four = img__new8(4, 1);
  // Target columns 0 to 3 are entries 5 to 8 of the full 10-entry map; the hidden part still
  // counts towards the scale.
  EXPECT_TRUE(img__draw(area__max(), src, -5, 0, 10, 1, s, four));
  EXPECT_EQ(row(four), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_TRUE(img__drawex(area__max(), src, 0, 0, 4, 1, s, four, 255, true, false, false));
  EXPECT_EQ(four->rows8[0][0], 9);  // mirrored: column x takes the right edge
  // A clip wholly outside is clamped onto the edge column, not rejected.
  std::fill(four->rows8[0], four->rows8[0] + 4, 99);
  // The clip shrinks to column 3, whose entry is 3 x 10 / 3 = 10, clamped to 9.
  EXPECT_TRUE(img__draw(area__make(50, -9, 60, 40), src, 0, 0, 4, 1, s, four));
  EXPECT_EQ(row(four), (std::vector<int>{99, 99, 99, 9}));
  // An empty destination range fails; an invalid clip fails.
  EXPECT_FALSE(img__draw(area__max(), src, 4, 0, 3, 1, s, four));
  EXPECT_FALSE(img__draw(area__make(2, 0, 1, 0), src, 0, 0, 4, 1, s, four));
  EXPECT_FALSE(img__draw(area__max(), src, 0, 0, 0, 1, s, four));

  // 16-bit images are not drawable.
  tbasicimage* w16 = img__new(16, 4, 1);
  EXPECT_FALSE(img__draw(area__max(), src, 0, 0, 4, 1, s, w16));
  EXPECT_EQ(img__formatpair(16, 8), 9);
  EXPECT_EQ(img__formatpair(24, 8), 5);

  // Huge destination sizes only build the visible part of their maps.
  EXPECT_TRUE(img__draw(area__max(), src, 0, 0, 2147483647, 1, s, four));
  // Columns 0 to 3 give at most 3 x 10 / 2147483646 = 0. The model cannot serve here, as it
  // allocates the whole map.
  EXPECT_EQ(row(four), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(img__drawex(area__max(), src, 0, 0, -2147483647 - 1, 1, s, four, 255, false, false, false));
  for (tbasicimage* im : {s, d, four, w16}) obj__freeandnil(im);
}

TEST(areacopy, wide_rows_match_the_model_at_every_alpha) {
  // Rows long enough for the wide loops, with every alpha value met, at several opacities and offsets.
  for (int32_t opacity : {255, 254, 128, 1})
    for (int32_t x : {0, 3}) {
      timagebase* src = makeimage(0, 32, 67, 4);
      timagebase* dst = makeimage(1, 32, 70, 4);
      // 4 x 67 = 268 pixels numbered in order and cut to a byte cover all 256 alphas, the last
      // twelve repeating 0 to 11.
      for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 67; ++c) src->rowat(r)[4 * c + 3] = uint8_t(r * 67 + c);
      pic expect = snapshot(dst);
      const tarea sarea{0, 0, 66, 3};
      ASSERT_TRUE(model(malpha, area__max(), sarea, x, 0, 67, 4, snapshot(src), expect, opacity, false, false));
      ASSERT_TRUE(img__drawalpha(area__max(), sarea, x, 0, 67, 4, src, dst, opacity, false, false));
      EXPECT_TRUE(snapshot(dst).px == expect.px) << opacity << " at " << x;
      // Taken again because the alpha draw has changed the target that the blend starts from.
      expect = snapshot(dst);
      ASSERT_TRUE(model(mblend, area__max(), sarea, x, 0, 67, 4, snapshot(src), expect, opacity, false, false));
      // Called directly, opacity 255 is still a blend with the model's rounding, unlike
      // img__drawex without alpha, which copies.
      ASSERT_TRUE(img__drawblend(area__max(), sarea, x, 0, 67, 4, src, dst, opacity, false, false));
      EXPECT_TRUE(snapshot(dst).px == expect.px) << opacity << " at " << x;
      obj__freeandnil(src);
      obj__freeandnil(dst);
    }
}

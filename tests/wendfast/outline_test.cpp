// Frames, bevels, thick frames and gradient frames (ops 117 to 119, 121) with the noise texture: the
// outline against a reference built from its parts, every pixel drawn once, clip invariance, rings,
// alpha rules and the noise sequence.
#include <algorithm>
#include <memory>
#include <set>

#include "wendfast/fastutil.h"
#include "wendfast/gradient.h"
#include "wendfast/noise.h"
#include "wendroot/str.h"

namespace {

struct outline : tfastengine {};

using tpoints = std::set<std::pair<int, int>>;

// Pixels whose red byte changed from the background 200.
tpoints drawn(tguarded& d) {
  tpoints s;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      if (d.px(x, y)[2] != 200) s.insert({x, y});
  return s;
}

// The outline of an area at least twice the shape in each direction, from its parts.
tpoints reference(const trovovizacorner& shape, int l, int t, int r, int b) {
  tpoints s;
  const int w = shape.width, h = shape.height;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (shape.cells[row][col][3]) {
        s.insert({l + col, t + row});
        s.insert({r - col, t + row});
        s.insert({l + col, b - row});
        s.insert({r - col, b - row});
      }
  for (int y = t + h; y <= b - h; ++y) s.insert({l, y}), s.insert({r, y});
  const int v = w > 0 ? w : 1;
  for (int x = l + v; x <= r - v; ++x) s.insert({x, t}), s.insert({x, b});
  return s;
}

void frameat(tguarded& d, tarea area, int corner, int opacity, tarea clip) {
  fd__reset();
  fd__setsurface(90, d.img);
  fd__setrect(41, clip);
  fd__setrect(40, area);
  fd__corner(corner);
  fd__setcolorparts(25, 0, 0, 0, 0);
  fd__setint(7, opacity);
  fd__op(117);
}

TEST_F(outline, small_areas_without_a_shape) {
  for (auto [w, h, n] : {std::tuple{1, 1, 1}, {2, 2, 4}, {3, 3, 8}, {5, 1, 5}, {1, 4, 4}}) {
    tguarded d(24, 6, 6);
    d.fill(200);
    frameat(d, tarea{0, 0, w - 1, h - 1}, 60, 255, tarea{0, 0, 5, 5});
    EXPECT_EQ(drawn(d).size(), size_t(n)) << w << "x" << h;
    tguarded e(24, 6, 6);
    e.fill(200);
    frameat(e, tarea{0, 0, w - 1, h - 1}, 62, 255, tarea{0, 0, 5, 5});
    EXPECT_EQ(drawn(e), drawn(d)) << "one-pixel corner, " << w << "x" << h;
  }
}

TEST_F(outline, shapes_match_their_parts_and_each_pixel_is_drawn_once) {
  fd__setuiscale(1.0);
  for (int corner : {60, 61, 62})
    for (double scale : {1.0, 2.0}) {
      fd__setuiscale(scale);
      tguarded d(32, 40, 30);
      d.fill(200);
      frameat(d, tarea{3, 2, 36, 27}, corner, 128, tarea{0, 0, 39, 29});
      EXPECT_EQ(fd__get(20), 7132);
      const trovovizacorner& shape = *c().cornershape->outline;
      EXPECT_EQ(drawn(d), reference(shape, 3, 2, 36, 27)) << corner << " scale " << scale;
      for (auto [x, y] : drawn(d)) ASSERT_EQ(d.px(x, y)[2], 127 * 200 / 256) << x << "," << y;
      for (auto [x, y] : drawn(d)) ASSERT_EQ(d.px(x, y)[3], 200);  // alpha kept
    }
  // Areas smaller than two shapes: each corner stays in its own half, nothing twice.
  fd__setuiscale(2.0);
  for (int w = 1; w <= 15; ++w)
    for (int h = 1; h <= 15; h += 2) {
      tguarded d(24, 16, 16);
      d.fill(200);
      frameat(d, tarea{0, 0, w - 1, h - 1}, 61, 128, tarea{0, 0, 15, 15});
      for (auto [x, y] : drawn(d)) {
        ASSERT_TRUE(x < w && y < h);
        ASSERT_EQ(d.px(x, y)[2], 127 * 200 / 256) << w << "x" << h << " at " << x << "," << y;
      }
    }
  fd__setuiscale(1.0);
}

TEST_F(outline, a_clip_shows_the_unclipped_frame) {
  tguarded full(24, 30, 20), part(24, 30, 20);
  full.fill(200);
  part.fill(200);
  frameat(full, tarea{-4, 2, 33, 17}, 61, 255, tarea{0, 0, 29, 19});
  frameat(part, tarea{-4, 2, 33, 17}, 61, 255, tarea{6, 0, 20, 9});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= 6 && x <= 20 && y <= 9;
      ASSERT_EQ(part.px(x, y)[2], in ? full.px(x, y)[2] : 200) << x << "," << y;
    }
  EXPECT_TRUE(part.guardsok());
}

TEST_F(outline, bevel_and_thick_frame_rings) {
  tguarded d(24, 10, 10);
  d.fill(200);
  fd__setsurface(90, d.img);
  tstr8* recipe = str__newtext("0,s,d");
  fd__gradienttable("", recipe, 3, 0x0A0A0A, 0x1E1E1E);  // tail ramp: 0x0F, 0x14, 0x1A... per entry
  fd__op(118);
  const uint32_t e[3] = {c().gradient[0], c().gradient[1], c().gradient[2]};
  EXPECT_EQ(d.px(0, 0)[0], e[0] & 255);
  EXPECT_EQ(d.px(1, 5)[0], e[1] & 255);
  EXPECT_EQ(d.px(7, 2)[0], e[2] & 255);
  EXPECT_EQ(d.px(3, 3)[0], 200);
  EXPECT_EQ((std::vector<int>{c().dest.left, c().dest.top, c().dest.right, c().dest.bottom}),
            (std::vector<int>{2, 2, 7, 7}));
  EXPECT_EQ(uint32_t(fd__get(25)), uint32_t(rgb__swaprb(int32_t(e[2]))));
  // Ten entries on a 10 x 10 area: five rings, then the next would turn inside out.
  fd__gradienttable("", recipe, 10, 0x0A0A0A, 0x1E1E1E);
  fd__setrect(40, tarea{0, 0, 9, 9});
  d.fill(200);
  fd__op(118);
  EXPECT_EQ(drawn(d).size(), size_t(100));
  EXPECT_EQ(c().dest.left, 4);
  // Thick frame: register 80 rings in colour 25; none at 0, but the routine code is set.
  d.fill(200);
  fd__setrect(40, tarea{0, 0, 9, 9});
  fd__setint(80, 0);
  fd__op(119);
  EXPECT_EQ(fd__get(20), 8100);
  EXPECT_TRUE(drawn(d).empty());
  fd__setint(80, 2);
  fd__op(119);
  EXPECT_EQ(drawn(d).size(), size_t(36 + 28));
  EXPECT_EQ(fd__get(20), 7024);
  // An empty table draws nothing.
  recipe->settext("");
  fd__gradienttable("", recipe, 3, 0, 0);
  d.fill(200);
  fd__setrect(40, tarea{0, 0, 9, 9});
  fd__op(118);
  EXPECT_TRUE(drawn(d).empty());
  obj__freeandnil(recipe);
}

TEST_F(outline, gradient_frame_rows_and_alpha) {
  tguarded d(32, 4, 4);
  d.fill(200);
  fd__setsurface(90, d.img);
  fd__setint(25, 0x000000);
  fd__setint(26, 0xFFFFFF);
  fd__op(121);
  EXPECT_EQ(fd__get(20), 7532);
  // Rows 0..3 at 0, 1/4, 2/4, 3/4 of the way; colour values have a fourth byte of 0.
  EXPECT_EQ((std::vector<int>{d.px(0, 0)[0], d.px(0, 1)[0], d.px(3, 2)[0], d.px(2, 3)[0], d.px(0, 0)[3]}),
            (std::vector<int>{0, 64, 128, 191, 0}));
  EXPECT_EQ(d.px(1, 1)[0], 200);
  fd__setint(7, 100);
  fd__op(121);
  EXPECT_EQ(fd__get(20), 7632);
  EXPECT_EQ(d.px(0, 2)[0], (155 * 128 >> 8) + (100 * 128 >> 8));
}

TEST_F(outline, noise_texture) {
  fd__setsparkle(20);
  tguarded a(24, 12, 8), b(24, 12, 8);
  for (tguarded* d : {&a, &b}) {
    fd__reset();
    fd__setsurface(90, d->img);
    fd__setcolorparts(25, 128, 128, 128, 0);
    fd__setint(79, 1);
    fd__noisepos(1234);
    fd__op(117);
    EXPECT_EQ(fd__get(20), 7224);
  }
  EXPECT_EQ(a.bytes(), b.bytes());
  for (int x = 0; x < 12; ++x) {
    const uint8_t* p = a.px(x, 0);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] >= 107 && p[0] <= 147) << int(p[0]);
  }
  // The table's bytes reach the pixels: the frame runs both sides first (16 pixels), then the top
  // row from x = 1, each pixel taking the next noise byte around the colour.
  std::set<int> seen;
  for (int x = 1; x <= 10; ++x) {
    const int n = fd__noisescaled[(1234 + 16 + x - 1) % fd__noisesize];
    const int v = std::clamp(128 + n - fd__noiselevel, 0, 255);
    EXPECT_EQ(a.px(x, 0)[0], (v * 255) >> 8) << x;
    seen.insert(a.px(x, 0)[0]);
  }
  EXPECT_GT(seen.size(), 3u);  // a texture, not one flat shade
  // The position advances once per drawn pixel and wraps after 39,999.
  EXPECT_EQ(fd__noiseposition, (1234 + 2 * 12 + 2 * 8 - 4) % fd__noisesize);
  fd__noisepos(39999);
  fd__op(117);
  EXPECT_EQ(fd__noiseposition, 2 * 12 + 2 * 8 - 4 - 1);
  // Only drawn pixels advance the position: a clip that hides the right half of the frame (columns
  // 6..11) skips 6 + 6 + 6 of its pixels.
  fd__setrect(41, tarea{0, 0, 5, 7});
  fd__noisepos(100);
  fd__op(117);
  EXPECT_EQ(fd__noiseposition, 100 + 36 - 18);
  // Level 0: the blend still shifts once, so 255 lands as 254 and 1 as 0.
  fd__setsparkle(0);
  tguarded w(24, 3, 3);
  fd__setsurface(90, w.img);
  fd__setint(79, 1);
  fd__setcolorparts(25, 255, 1, 0, 0);
  fd__op(117);
  EXPECT_EQ((std::vector<int>{w.px(0, 0)[2], w.px(0, 0)[1]}), (std::vector<int>{254, 0}));
}

}  // namespace

namespace {

// Differential test of ops 117, 118 and 121 against a per-pixel model written from their rules:
// the whole outline of the unclipped area listed in drawing order (top corner rows, bottom corner
// rows, side pairs row by row, top edge, bottom edge), each pixel then tested against the clip, the
// area and the mask, coloured opaque, blended at the opacity, or blended with the next noise byte.
// Every byte of the surface, guards included, must match.
struct outlinemodel : tfastengine {};

struct tframemodel {
  tguarded* d;
  const tguarded* mask;  // nil: no mask
  int32_t maskvalue;
  int32_t cl, ct, cr, cb;  // clip
  int32_t opacity;
  bool noise;
  uint16_t noisepos;
  bool pass(int64_t x, int64_t y) const {
    if (x < cl || x > cr || y < ct || y > cb) return false;
    return !mask || mask->blocks[size_t(y)][tguarded::guard + size_t(x)] == maskvalue;
  }
  // One outline over the area l..r, t..b; `colourof(y)` gives the row's colour in pixel form and
  // `alpha4` whether the opaque rule also writes the fourth byte.
  template <class C>
  void outline(const trovovizacorner& shape, int64_t l, int64_t t, int64_t r, int64_t b, C colourof, bool alpha4) {
    std::vector<std::pair<int64_t, int64_t>> pts;
    const int64_t halfx = l + (r - l + 1) / 2 - 1, halfy = t + (b - t + 1) / 2 - 1;
    const int w = shape.width, h = shape.height;
    auto cornerrow = [&](int64_t y, int row) {
      for (int col = 0; col < w; ++col)
        if (shape.cells[row][col][3] && l + col <= halfx) pts.push_back({l + col, y});
      for (int col = w - 1; col >= 0; --col)
        if (shape.cells[row][col][3] && r - col > halfx) pts.push_back({r - col, y});
    };
    for (int row = 0; row < h; ++row)
      if (t + row <= halfy) cornerrow(t + row, row);
    for (int row = h - 1; row >= 0; --row)
      if (b - row > halfy) cornerrow(b - row, row);
    for (int64_t y = t + h; y <= b - h; ++y) {
      pts.push_back({l, y});
      if (r != l) pts.push_back({r, y});
    }
    const int v = std::max(w, 1);
    for (int64_t x = l + v; x <= r - v; ++x) pts.push_back({x, t});
    if (b != t)
      for (int64_t x = l + v; x <= r - v; ++x) pts.push_back({x, b});
    const uint32_t o = uint32_t(opacity);
    for (auto [x, y] : pts) {
      if (x < l || x > r || y < t || y > b || !pass(x, y)) continue;
      uint8_t* p = d->px(int32_t(x), int32_t(y));
      const uint32_t col = colourof(int32_t(y));
      for (int i = 0; i < 3; ++i) {
        const int32_t ci = int32_t((col >> (8 * i)) & 255);
        if (noise) {
          const int32_t nv = std::clamp(ci + fd__noisescaled[noisepos] - fd__noiselevel, 0, 255);
          p[i] = uint8_t((p[i] * (255 - o) + uint32_t(nv) * o) >> 8);
        } else if (o >= 255) {
          p[i] = uint8_t(ci);
        } else {
          p[i] = uint8_t(((255 - o) * p[i] >> 8) + (o * uint32_t(ci) >> 8));
        }
      }
      if (!noise && o >= 255 && alpha4 && d->bits == 32) p[3] = uint8_t(col >> 24);
      if (noise) noisepos = uint16_t((noisepos + 1) % fd__noisesize);
    }
  }
};

struct tframecase {
  int op;  // 117 frame, 118 bevel, 121 gradient frame
  int bits;
  int corner;  // 60 none, 61 mask shape, 62 one pixel
  double scale;
  int opacity;
  bool noise, masked;
};

TEST_F(outlinemodel, frames_bevels_and_gradient_frames_match_the_model_byte_for_byte) {
  const tframecase cases[] = {
      {117, 24, 61, 1.0, 255, false, false}, {117, 32, 61, 2.0, 255, false, false},
      {117, 32, 60, 1.0, 255, false, true},  {117, 24, 62, 1.0, 128, false, false},
      {117, 32, 61, 2.0, 77, false, true},   {117, 24, 61, 1.0, 255, true, false},
      {117, 32, 62, 2.0, 200, true, true},   {117, 32, 61, 1.0, 0, false, false},
      {121, 32, 61, 2.0, 255, false, false}, {121, 24, 60, 1.0, 255, false, true},
      {121, 32, 62, 1.0, 90, false, false},  {121, 32, 61, 1.0, 255, true, true},
      {118, 24, 61, 2.0, 255, false, false}, {118, 32, 61, 1.0, 255, false, true},
      {118, 32, 62, 1.0, 140, false, false}, {118, 24, 60, 2.0, 255, true, false},
  };
  // Areas of every small size and some larger, placed inside, across an edge and mostly outside
  // a 30 x 22 surface; clips whole, cutting each side of the outline, and a single pixel. Then
  // long edges on a 300 x 9 surface, cut by clips at either end.
  struct tgeometry {
    int32_t sw, sh;
    std::vector<int> widths, heights;
    std::vector<tarea> clips;
    std::vector<std::pair<int, int>> origins;
  };
  const std::vector<int> sizes = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 17, 26, 40};
  const tgeometry geometries[] = {
      {30, 22, sizes, sizes,
       {{0, 0, 29, 21}, {3, 2, 20, 15}, {5, 0, 29, 21}, {0, 4, 29, 21}, {0, 0, 11, 21}, {0, 0, 29, 9}, {7, 7, 7, 7}},
       {{1, 1}, {-3, 2}, {20, -4}}},
      {300, 9, {129, 140, 258, 300, 320}, {1, 2, 6, 9},
       {{0, 0, 299, 8}, {1, 0, 298, 8}, {2, 1, 150, 7}, {131, 0, 299, 8}},
       {{0, 0}, {-7, 1}}},
  };
  fd__setsparkle(12);
  tstr8* recipe = str__newtext("0,s,d");
  int n = 0;
  for (const tgeometry& gm : geometries)
  for (const tframecase& k : cases) {
    const int32_t sw = gm.sw, sh = gm.sh;
    // Three seeded backgrounds and masks, copied in before each draw (the row tables stay put).
    std::vector<std::unique_ptr<tguarded>> backs, masks;
    for (uint32_t s = 1; s <= 3; ++s) {
      backs.push_back(std::make_unique<tguarded>(k.bits, sw, sh, s * 101));
      masks.push_back(std::make_unique<tguarded>(8, sw, sh, s * 211));
      for (auto& row : masks.back()->blocks)
        for (size_t i = tguarded::guard; i + tguarded::guard < row.size(); ++i) row[i] = uint8_t(row[i] % 4 != 0);
    }
    tguarded d(k.bits, sw, sh), ref(k.bits, sw, sh);
    fd__setuiscale(k.scale);
    fd__reset();
    fd__setsurface(90, d.img);
    if (k.op == 118) fd__gradienttable("", recipe, 6, 0x102030, 0xE0C0A0);  // up to six rings
    fd__corner(k.corner);
    fd__setint(7, k.opacity);
    fd__setint(79, k.noise ? 1 : 0);
    for (int w : gm.widths)
      for (int h : gm.heights)
        for (const tarea& clip : gm.clips)
          for (auto [ox, oy] : gm.origins) {
            if ((w + h + ox + int(clip.left)) % 3 == 1 && w > 7 && h > 7) continue;  // fewer large pairs
            ++n;
            const uint32_t seed = uint32_t(n * 13 + 5);
            for (int y = 0; y < sh; ++y) {
              std::copy(backs[n % 3]->blocks[y].begin(), backs[n % 3]->blocks[y].end(), d.blocks[y].begin());
              std::copy(backs[n % 3]->blocks[y].begin(), backs[n % 3]->blocks[y].end(), ref.blocks[y].begin());
            }
            const tguarded& mask = *masks[(n / 3) % 3];
            fd__setrect(41, clip);
            const tarea area{ox, oy, ox + w - 1, oy + h - 1};
            fd__setrect(40, area);
            std::minstd_rand g(seed);
            for (int i = 0; i < 4; ++i) fd__setcolorparts(25 + i, int(g() & 255), int(g() & 255), int(g() & 255), int(g() & 255));
            if (k.masked) {
              fd__setmask(mask.img);
              fd__setint(29, 1);
            }
            fd__noisepos(int32_t(n * 37 % fd__noisesize));
            trovovizacontext& cx = c();
            tframemodel m{&ref, k.masked ? &mask : nullptr, 1, cx.dest.clipleft, cx.dest.cliptop, cx.dest.clipright,
                          cx.dest.clipbottom, k.opacity, k.noise, fd__noiseposition};
            const trovovizacorner& shape = *cx.cornershape->outline;
            if (k.opacity > 0) {
              if (k.op == 117) {
                const uint32_t col = cx.colour25();
                m.outline(shape, area.left, area.top, area.right, area.bottom, [&](int32_t) { return col; }, false);
              } else if (k.op == 121) {
                tfastramp ramp;
                ramp.setup(cx, area.top, area.bottom, cx.colour);
                m.outline(shape, area.left, area.top, area.right, area.bottom, [&](int32_t y) { return ramp.at(y); },
                          true);
              } else {
                for (int e = 0; e < cx.gradientcount; ++e) {
                  if (area.right - e < area.left + e || area.bottom - e < area.top + e) break;
                  const uint32_t col = cx.gradient[e];
                  m.outline(shape, area.left + e, area.top + e, area.right - e, area.bottom - e,
                            [&](int32_t) { return col; }, false);
                }
              }
            }
            fd__op(k.op);
            ASSERT_EQ(d.blocks, ref.blocks) << "op " << k.op << " bits " << k.bits << " corner " << k.corner << " scale "
                                            << k.scale << " opacity " << k.opacity << " noise " << k.noise << " mask "
                                            << k.masked << " area " << w << "x" << h << " at " << ox << "," << oy
                                            << " clip " << clip.left << "," << clip.top << "," << clip.right << ","
                                            << clip.bottom;
            if (k.noise) {
              EXPECT_EQ(fd__noiseposition, m.noisepos);
            }
          }
  }
  obj__freeandnil(recipe);
  fd__setuiscale(1.0);
  fd__setsparkle(0);
}

}  // namespace

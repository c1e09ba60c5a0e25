// Frames, bevels, thick frames and gradient frames (ops 117 to 119, 121) with the noise texture: the
// outline against a reference built from its parts, every pixel drawn once, clip invariance, rings,
// alpha rules and the noise sequence.
#include <algorithm>
#include <set>

#include "wendfast/fastutil.h"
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

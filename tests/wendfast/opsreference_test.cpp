// Differential test: the gradient (op 108), invert (111), highlight (112) and dash (113) against a
// slow per-pixel model written from their rules: the visible part of the area (area within the clip)
// visited row by row, the mask tested per pixel, no block runs. Random 24- and 32-bit surfaces,
// clips, areas reaching outside the surface, masks, opacities, percents, flips and block modes; every
// row has guard bytes on both sides.
#include <cmath>

#include "wendfast/fastutil.h"

namespace {

struct opsreference : tfastengine {};

struct tmodel {
  tguarded* d;
  int32_t cl, ct, cr, cb;  // clip
  int64_t al, at, ar, ab;  // area
  const tguarded* mask;    // nil: no mask
  int32_t maskvalue;
  // The visible part of the area; false when nothing of it is visible.
  bool visible(int64_t& l, int64_t& t, int64_t& r, int64_t& b) const {
    l = std::max<int64_t>(al, cl), r = std::min<int64_t>(ar, cr);
    t = std::max<int64_t>(at, ct), b = std::min<int64_t>(ab, cb);
    return l <= r && t <= b;
  }
  bool pass(int64_t x, int64_t y) const { return !mask || mask->blocks[size_t(y)][tguarded::guard + size_t(x)] == maskvalue; }
  uint8_t* px(int64_t x, int64_t y) { return d->px(int32_t(x), int32_t(y)); }
};

uint32_t mix(uint32_t a, uint32_t b, long double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const long double x = (a >> (8 * i)) & 255, y = (b >> (8 * i)) & 255;
    out |= uint32_t(std::lrintl(t * y + (1 - t) * x) & 255) << (8 * i);
  }
  return out;
}

void gradientmodel(tmodel& m, const uint32_t colours[4], int32_t percent, bool vflip, int32_t o) {
  int64_t l, t, r, b;
  if (o < 1 || !m.visible(l, t, r, b)) return;
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = colours[i];
    if (o < 255) {
      c[i] = 0;
      for (int k = 0; k < 3; ++k) c[i] |= ((((colours[i] >> (8 * k)) & 255) * uint32_t(o)) >> 8) << (8 * k);
    }
  }
  const int64_t rows = b - t + 1;
  long double f = percent * 0.01L;
  if (vflip) f = 1 - f;
  const int64_t split = int64_t(rows * f);
  const int64_t up = std::max<int64_t>(split, 1), down = std::max<int64_t>(rows - split, 1), s = t + split - 1;
  const uint32_t a0 = vflip ? c[3] : c[0], a1 = vflip ? c[2] : c[1], b0 = vflip ? c[1] : c[2], b1 = vflip ? c[0] : c[3];
  for (int64_t y = t; y <= b; ++y) {
    const uint32_t rc = y <= s ? mix(a0, a1, (long double)(y - t) / up) : mix(b0, b1, (long double)(y - s) / down);
    for (int64_t x = l; x <= r; ++x) {
      if (!m.pass(x, y)) continue;
      uint8_t* p = m.px(x, y);
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = (rc >> (8 * k)) & 255;
        p[k] = uint8_t(o == 255 ? v : (((255 - o) * p[k]) >> 8) + v);
      }
      if (o == 255 && m.d->bits == 32) p[3] = 255;
    }
  }
}

void inplacemodel(tmodel& m, bool highlight) {
  int64_t l, t, r, b;
  if (!m.visible(l, t, r, b)) return;
  for (int64_t y = t; y <= b; ++y)
    for (int64_t x = l; x <= r; ++x) {
      if (!m.pass(x, y)) continue;
      uint8_t* p = m.px(x, y);
      const int mx = std::max({p[0], p[1], p[2]});
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(highlight && mx >= 90 && mx <= 140 ? 255 : 255 - p[k]);
    }
}

void dashmodel(tmodel& m, int32_t n, int32_t phase, uint32_t colour) {
  int64_t l, t, r, b;
  if (n <= 0 || !m.visible(l, t, r, b)) return;
  for (int64_t y = t; y <= b; ++y) {
    // Counted from the visible left with the truncating rules: on while the run counter's runs are even.
    const int64_t s = l + phase;
    bool on = (s / n) % 2 == 0;
    int64_t k = s % n;
    for (int64_t x = l; x <= r; ++x) {
      if (on && m.pass(x, y))
        for (int c = 0; c < 3; ++c) m.px(x, y)[c] = uint8_t(colour >> (8 * c));
      if (++k >= n) on = !on, k = 0;
    }
  }
}

TEST_F(opsreference, ops_108_and_111_to_113_match_the_model) {
  std::mt19937 rng(4242);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 2500; ++iter) {
    const int bits = rnd(0, 1) ? 24 : 32, w = rnd(1, 70), h = rnd(1, 12);
    const uint32_t seed = uint32_t(iter * 7 + 1);
    tguarded d(bits, w, h, seed), ref(bits, w, h, seed), mask(8, w, h, seed + 3);
    for (auto& row : mask.blocks)
      for (size_t i = tguarded::guard; i + tguarded::guard < row.size(); ++i) row[i] = uint8_t(row[i] % 3);
    tmodel m{&ref, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, -1};
    fd__reset();
    fd__setint(5, rnd(0, 1));
    fd__setsurface(90, d.img);
    const tarea clip{rnd(-3, w), rnd(-3, h), rnd(-3, w + 3), rnd(-3, h + 3)};
    fd__setrect(41, clip);
    m.cl = c().dest.clipleft, m.ct = c().dest.cliptop, m.cr = c().dest.clipright, m.cb = c().dest.clipbottom;
    const tarea area{rnd(-10, w), rnd(-5, h), rnd(-10, w + 10), rnd(-5, h + 5)};
    fd__setrect(40, area);
    m.al = area.left, m.at = area.top, m.ar = area.right, m.ab = area.bottom;
    if (rnd(0, 2) == 0) {
      fd__setmask(mask.img);
      const int v = rnd(0, 2);
      fd__setint(29, v);
      m.mask = &mask;
      m.maskvalue = v;
    }
    const int op = std::vector<int>{108, 108, 111, 112, 113}[size_t(rnd(0, 4))];
    if (op == 108) {
      uint32_t colours[4];
      for (int i = 0; i < 4; ++i) {
        colours[i] = uint32_t(rng());
        fd__setcolorparts(25 + i, int(colours[i] >> 16 & 255), int(colours[i] >> 8 & 255), int(colours[i] & 255),
                          int(colours[i] >> 24));
      }
      const int percent = rnd(0, 100), o = rnd(0, 2) ? 255 : rnd(0, 254);
      const bool flip = rnd(0, 1);
      fd__setint(8, percent);
      fd__setint(1, flip);
      fd__setint(7, o);
      fd__op(108);
      gradientmodel(m, colours, percent, flip, o);
    } else if (op == 113) {
      const int n = rnd(-1, 7), phase = rnd(-9, 9);
      fd__setint(79, n);
      fd__setint(80, phase);
      fd__setcolorparts(25, 10, 20, 30, 0);
      fd__op(113);
      // A negative start stays negative only while left + phase is; the model follows the same rule.
      dashmodel(m, n, phase, 0x0A141E);
    } else {
      fd__op(op);
      inplacemodel(m, op == 112);
    }
    ASSERT_EQ(d.bytes(), ref.bytes()) << "iteration " << iter << " op " << op << " bits " << bits;
    ASSERT_TRUE(d.guardsok()) << iter;
    ASSERT_EQ((std::vector<int>{c().dest.left, c().dest.right}), (std::vector<int>{area.left, area.right}));
  }
}

}  // namespace

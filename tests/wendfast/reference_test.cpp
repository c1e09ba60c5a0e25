// Differential test: the fills (ops 105, 106, 107) and the surface copy (op 109) against a slow
// per-pixel model that follows the written rules directly: no block runs, no routing shortcuts,
// every pixel visited in the stated order. Random surfaces of 24 and 32 bits on both sides, clips,
// areas, masks, flips, opacities and block modes; every row has guard bytes on both sides.
#include "wendfast/fastutil.h"
#include "wendfast/simd.h"

namespace {

// ---- The model -----------------------------------------------------------------------------------

struct rect {
  // Edges are inclusive, so the width is r - l + 1 and r = l - 1 means no columns. 64-bit edges
  // keep the differences and products below free of 32-bit overflow.
  int64_t l, t, r, b;
};

// One side of an operation as the model sees it. The pixel vector is borrowed, and a self copy
// points both sides at the same one. The clip must already have been through clampclip, and state
// must hold the classify result for area and clip.
struct msurface {
  int32_t bits, w, h;
  std::vector<uint8_t>* px;  // rows one after another, w * bits / 8 bytes each
  rect clip, area;
  int32_t state;
  // Does no bounds check: the area may lie partly or wholly outside the surface, so callers must
  // cut coordinates to the clip first.
  uint8_t* at(int64_t x, int64_t y) { return px->data() + (y * w + x) * (bits / 8); }
};

int64_t clampv(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The result always holds at least one pixel, even for an inverted or outside clip. With w = 10, a
// clip of 12..15 becomes column 9 alone, and 5..3 becomes 5..5.
rect clampclip(const rect& c, int32_t w, int32_t h) {
  rect r;
  r.l = clampv(c.l, 0, w - 1);
  r.r = std::max(std::min<int64_t>(c.r, w - 1), r.l);
  r.t = clampv(c.t, 0, h - 1);
  r.b = std::max(std::min<int64_t>(c.b, h - 1), r.t);
  return r;
}

// Gives 1000 when nothing is visible, 1001 when the area lies wholly inside the clip and 1002 for
// a partial overlap. Empty areas must go first, since an inverted rectangle could still pass the
// containment test.
int32_t classify(const rect& a, const rect& c) {
  if (a.r - a.l + 1 <= 0 || a.b - a.t + 1 <= 0) return 1000;
  if (a.l >= c.l && a.r <= c.r && a.t >= c.t && a.b <= c.b) return 1001;
  if (a.r >= c.l && a.l <= c.r && a.b >= c.t && a.t <= c.b) return 1002;
  return 1000;
}

// What one operation needs besides its surfaces. The tests set mask and maskvalue together;
// maskvalue stays -1 while mask is null and is then not looked at.
struct mparams {
  int32_t opacity;
  bool vflip, hflip;
  const std::vector<uint8_t>* mask;  // destination-sized, nil = none
  int32_t maskw;
  int32_t maskvalue;
  uint8_t colour[3];  // blue, green, red
  bool shape;         // a corner shape is selected (op 107)
};

bool maskok(const mparams& p, int64_t x, int64_t y) {
  // Only an exact match lets a pixel through; the mask is a selector, not a coverage level. Rows
  // step by maskw because the mask may be wider than the surface.
  return !p.mask || (*p.mask)[size_t(y * p.maskw + x)] == uint8_t(p.maskvalue);
}

rect visible(const msurface& d) {
  // Returning the uncut area is right only for state 1001, where it lies inside the clip. Callers
  // must have left already on 1000, or the loops would run outside the pixels.
  if (d.state != 1002) return d.area;
  return {std::max(d.area.l, d.clip.l), std::max(d.area.t, d.clip.t), std::min(d.area.r, d.clip.r),
          std::min(d.area.b, d.clip.b)};
}

void fillpixel(msurface& d, const mparams& p, int64_t x, int64_t y) {
  if (!maskok(p, x, y)) return;
  uint8_t* q = d.at(x, y);
  if (p.opacity == 255) {
    q[0] = p.colour[0], q[1] = p.colour[1], q[2] = p.colour[2];
    if (d.bits == 32) q[3] = 255;
  } else {
    // Each product is cut to a whole number before the sum, and the weights add up to 255, not
    // 256. Old 100 and colour 200 at opacity 128 give 12700 >> 8 = 49 plus 25600 >> 8 = 100, so
    // 149. Alpha at 32 bits stays as it was, unlike in the opaque branch.
    const int o = p.opacity;
    for (int k = 0; k < 3; ++k) q[k] = uint8_t(((255 - o) * q[k] >> 8) + ((o * p.colour[k]) >> 8));
  }
}

void model105(msurface& d, const mparams& p) {
  if (p.opacity == 0 || d.state == 1000) return;
  const rect v = visible(d);
  for (int64_t y = v.t; y <= v.b; ++y)
    for (int64_t x = v.l; x <= v.r; ++x) fillpixel(d, p, x, y);
}

void model106(msurface& d, const mparams& p) {
  if (p.opacity == 0 || d.state == 1000) return;
  // Cuts to the clip whatever the state is. For an area inside the clip this changes nothing, so
  // the pixels agree with model105.
  const rect v{std::max(d.area.l, d.clip.l), std::max(d.area.t, d.clip.t), std::min(d.area.r, d.clip.r),
               std::min(d.area.b, d.clip.b)};
  for (int64_t y = v.t; y <= v.b; ++y)
    for (int64_t x = v.l; x <= v.r; ++x) fillpixel(d, p, x, y);
}

// Takes the parameters by value because it forces full opacity: an opacity of 0 stops the other
// two fills but not this one.
void model107(msurface& d, mparams p) {
  if (d.state == 1000 || !p.shape) return;
  p.opacity = 255;
  const rect v = visible(d);
  const int64_t w = v.r - v.l + 1, h = v.b - v.t + 1;
  for (int64_t y = v.t; y <= v.b; ++y)
    for (int64_t x = v.l; x <= v.r; ++x) {
      // Paints a frame 12 pixels thick, measured from the visible rectangle and not from the
      // unclipped area. With v.t = 0 and v.b = 29, rows 0..11 and 18..29 are painted in full, and
      // rows 12..17 only at their left and right ends.
      const bool band = h <= 12 || y <= v.t + 11 || y >= v.b - 11 || w <= 12 || x <= v.l + 11 || x >= v.r - 11;
      if (band) fillpixel(d, p, x, y);
    }
}

// Pixel rules of op 109.
void copypixel(msurface& d, const msurface& s, uint8_t* q, const uint8_t* r) {
  q[0] = r[0], q[1] = r[1], q[2] = r[2];
  // A 24-bit source counts as opaque, and a 24-bit destination drops the source alpha.
  if (d.bits == 32) q[3] = s.bits == 32 ? r[3] : 255;
}

void blendpixel(msurface& d, const msurface& s, uint8_t* q, const uint8_t* r, int o) {
  // Here the sum is divided once, unlike in fillpixel. Opacity 255 is not a plain copy: a source
  // value of 200 gives 51000 / 256 = 199. Alpha is mixed like a colour.
  auto mix = [o](int dv, int sv) { return uint8_t((dv * (255 - o) + sv * o) / 256); };
  q[0] = mix(q[0], r[0]), q[1] = mix(q[1], r[1]), q[2] = mix(q[2], r[2]);
  if (d.bits == 32) q[3] = mix(q[3], s.bits == 32 ? r[3] : 255);
}

// Maps destination index j of count onto first..last so that both ends are hit. For 5 onto 0..9, j
// = 4 gives 4 * 10 / 4 = 10, which the clamp brings back to 9. The max avoids a division by zero
// when count is 1, where j = 0 maps to first.
int64_t mapentry(int64_t j, int64_t count, int64_t first, int64_t last) {
  const int64_t span = last - first + 1;
  const double v = double(j) * double(span) / double(std::max<int64_t>(count - 1, 1));
  return clampv(first + int64_t(v), first, last);
}

void model109(msurface& d, msurface& s, const mparams& p) {
  if (p.opacity < 1 || d.state == 1000 || s.state == 1000) return;
  const int64_t dw = d.area.r - d.area.l + 1, dh = d.area.b - d.area.t + 1;
  const int64_t sw = s.area.r - s.area.l + 1, sh = s.area.b - s.area.t + 1;
  // Any difference in size takes the stretching path. Both sizes are at least 1 here, since empty
  // areas have state 1000.
  if (dw != sw || dh != sh) {
    const int64_t x1 = std::max({d.area.l, d.clip.l, int64_t(0)}), x2 = std::min({d.area.r, d.clip.r, int64_t(d.w - 1)});
    const int64_t y1 = std::max({d.area.t, d.clip.t, int64_t(0)}), y2 = std::min({d.area.b, d.clip.b, int64_t(d.h - 1)});
    if (x2 < x1 || y2 < y1) return;
    // The source area is first cut to its clip, and the whole destination area then stretches over
    // what is left. An area 0..9 under a clip 3..6 spreads columns 3..6 over the full destination
    // width.
    const int64_t sx1 = clampv(s.area.l, s.clip.l, s.clip.r), sx2 = clampv(s.area.r, sx1, s.clip.r);
    const int64_t sy1 = clampv(s.area.t, s.clip.t, s.clip.b), sy2 = clampv(s.area.b, sy1, s.clip.b);
    for (int64_t y = y1; y <= y2; ++y) {
      // The index counts from the unclipped area's edge, so clipping the destination hides pixels
      // without shifting the mapping of the others.
      const int64_t ry = y - d.area.t;
      const int64_t sy = mapentry(p.vflip ? dh - 1 - ry : ry, dh, sy1, sy2);
      if (sy < 0 || sy >= s.h) continue;
      for (int64_t x = x1; x <= x2; ++x) {
        const int64_t rx = x - d.area.l;
        const int64_t sx = mapentry(p.hflip ? dw - 1 - rx : rx, dw, sx1, sx2);
        if (sx < 0 || sx >= s.w || !maskok(p, x, y)) continue;
        // A mask alone does not force blending on this path, unlike the equal-size path below.
        if (p.opacity == 255)
          copypixel(d, s, d.at(x, y), s.at(sx, sy));
        else
          blendpixel(d, s, d.at(x, y), s.at(sx, sy), p.opacity);
      }
    }
    return;
  }
  // With a mask, even opacity 255 goes through blendpixel, which turns 255 over 0 into 254.
  const bool blend = p.mask || p.opacity < 255;
  for (int64_t k = 0; k < dh; ++k) {
    // The walk follows the source from its top, and a flip reverses only the destination. The
    // order matters in a self copy, where a later read sees pixels written earlier.
    const int64_t dy = p.vflip ? d.area.b - k : d.area.t + k, sy = s.area.t + k;
    if (dy < d.clip.t || dy > d.clip.b || sy < s.clip.t || sy > s.clip.b) continue;
    for (int64_t j = 0; j < dw; ++j) {
      const int64_t dx = p.hflip ? d.area.r - j : d.area.l + j, sx = s.area.l + j;
      // Each side is tested against its own clip, so a pixel clipped at the source leaves its
      // destination untouched. The mask test must come last, as its index is valid only once dx
      // and dy are inside the destination clip.
      if (dx < d.clip.l || dx > d.clip.r || sx < s.clip.l || sx > s.clip.r || !maskok(p, dx, dy)) continue;
      if (blend)
        blendpixel(d, s, d.at(dx, dy), s.at(sx, sy), p.opacity);
      else
        copypixel(d, s, d.at(dx, dy), s.at(sx, sy));
    }
  }
}

// ---- The driver ----------------------------------------------------------------------------------

struct reference : tfastengine {
  // The fixed seed makes each test's cases repeatable. An added or removed draw changes every case
  // after it.
  std::mt19937 g{12345};
  // Both ends are included: rnd(1, 6) can return 1 and 6.
  int64_t rnd(int64_t lo, int64_t hi) { return lo + int64_t(g() % uint32_t(hi - lo + 1)); }
  rect randomrect(int32_t w, int32_t h, int32_t slack) {
    rect r{rnd(-slack, w + slack), rnd(-slack, h + slack), 0, 0};
    // An offset of -2 or -1 gives an empty rectangle and 0 gives a single column, so empty areas
    // and inverted clips turn up too.
    r.r = r.l + rnd(-2, w + slack);
    r.b = r.t + rnd(-2, h / 2 + 3);
    return r;
  }
  int32_t randomopacity() {
    // Favours the values where the rules change: 0 draws nothing and 255 takes the opaque branch.
    // One draw in eight takes any value instead.
    static const int32_t pick[] = {0, 1, 128, 254, 255, 255, 255};
    return g() % 8 == 7 ? int32_t(rnd(0, 255)) : pick[g() % 7];
  }
};

std::vector<uint8_t> rows(tguarded& t) { return t.bytes(); }

TEST_F(reference, fills_match_the_model) {
  for (int32_t it = 0; it < 6000; ++it) {
    fdwidepaths = it % 2 == 0;  // the AVX2 and the SSE2 runs in turn
    const int32_t bits = g() % 2 ? 32 : 24, w = int32_t(rnd(1, 70)), h = int32_t(rnd(1, 6));
    tguarded d(bits, w, h, uint32_t(it + 1));
    // The mask may be up to two pixels wider than the surface, which catches a row step taken from
    // the surface's width. The copy below therefore keeps the mask's full width.
    tguarded m(8, w + int32_t(rnd(0, 2)), h);
    for (int32_t y = 0; y < m.height; ++y)
      for (int32_t x = 0; x < m.width; ++x) *m.px(x, y) = uint8_t(g() % 3);
    std::vector<uint8_t> model = rows(d), mask;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < m.width; ++x) mask.push_back(*m.px(x, y));
    const int32_t op = 105 + int32_t(g() % 3);
    mparams p{randomopacity(), false, false, nullptr, m.width, -1, {uint8_t(g()), uint8_t(g()), uint8_t(g())}, g() % 4 != 0};
    const rect clip = randomrect(w, h, 3), area = randomrect(w, h, 6);
    const bool masked = g() % 3 == 0;
    fd__reset();
    // The model has no counterpart for this setting, so both values must give the same pixels.
    fd__setint(5, int32_t(g() % 2));
    fd__setsurface(90, d.img);
    fd__setrect(41, area__make(int32_t(clip.l), int32_t(clip.t), int32_t(clip.r), int32_t(clip.b)));
    fd__setrect(40, area__make(int32_t(area.l), int32_t(area.t), int32_t(area.r), int32_t(area.b)));
    // The parts go in as red, green, blue, while the model stores them in memory order. The random
    // fourth part must not reach the pixels: an opaque fill writes alpha 255.
    fd__setcolorparts(25, p.colour[2], p.colour[1], p.colour[0], int32_t(g() % 256));
    fd__setint(7, p.opacity);
    if (p.shape) fd__mode(g() % 2 ? 61 : 62);
    if (masked) {
      fd__setmask(m.img);
      p.maskvalue = int32_t(g() % 3);
      fd__setint(29, p.maskvalue);
      p.mask = &mask;
    }
    msurface md{bits, w, h, &model, clampclip(clip, w, h), area, 0};
    md.state = classify(md.area, md.clip);
    // Checks the engine's own classification before the operation, so a routing mistake shows
    // apart from a pixel mistake.
    ASSERT_EQ(fd__get(21), md.state);
    fd__op(op);
    if (op == 105) model105(md, p);
    if (op == 106) model106(md, p);
    if (op == 107) model107(md, p);
    ASSERT_EQ(rows(d), model) << "op " << op << " case " << it << " bits " << bits << " o " << p.opacity;
    ASSERT_TRUE(d.guardsok());
    ASSERT_EQ(c().dest.left, area.l);  // the area register reads the unclipped rectangle
  }
  // The last case, 5999, is odd and leaves the flag false.
  fdwidepaths = true;
}

TEST_F(reference, copies_match_the_model) {
  for (int32_t it = 0; it < 8000; ++it) {
    const int32_t dbits = g() % 2 ? 32 : 24, sbits = g() % 2 ? 32 : 24;
    const bool self = g() % 6 == 0;
    const int32_t dw = int32_t(rnd(1, 50)), dh = int32_t(rnd(1, 6));
    const int32_t sw = self ? dw : int32_t(rnd(1, 50)), sh = self ? dh : int32_t(rnd(1, 6));
    tguarded d(dbits, dw, dh, uint32_t(2 * it + 1));
    tguarded s(self ? dbits : sbits, sw, sh, uint32_t(2 * it + 2));
    tguarded m(8, dw, dh);
    for (int32_t y = 0; y < dh; ++y)
      for (int32_t x = 0; x < dw; ++x) *m.px(x, y) = uint8_t(g() % 3);
    std::vector<uint8_t> dmodel = rows(d), smodel = rows(s), mask = rows(m);
    mparams p{randomopacity(), g() % 3 == 0, g() % 3 == 0, nullptr, dw, -1, {0, 0, 0}, false};
    const rect dclip = randomrect(dw, dh, 3), sclip = randomrect(sw, sh, 3);
    rect sarea = randomrect(sw, sh, 4), darea;
    // One case in four draws a destination size of its own, which mostly leads to stretching. The
    // others reuse the source's size at a random position to reach the equal-size path.
    if (g() % 4 == 0) {
      darea = randomrect(dw, dh, 6);
    } else {
      const int64_t x = rnd(-4, dw + 2), y = rnd(-3, dh + 2);
      darea = {x, y, x + (sarea.r - sarea.l), y + (sarea.b - sarea.t)};
    }
    fd__reset();
    fd__setint(5, int32_t(g() % 2));
    if (self) {
      fd__setsurface(92, d.img);
    } else {
      fd__setsurface(90, d.img);
      fd__setsurface(91, s.img);
    }
    fd__setrect(41, area__make(int32_t(dclip.l), int32_t(dclip.t), int32_t(dclip.r), int32_t(dclip.b)));
    fd__setrect(44, area__make(int32_t(sclip.l), int32_t(sclip.t), int32_t(sclip.r), int32_t(sclip.b)));
    fd__setrect(40, area__make(int32_t(darea.l), int32_t(darea.t), int32_t(darea.r), int32_t(darea.b)));
    fd__setrect(43, area__make(int32_t(sarea.l), int32_t(sarea.t), int32_t(sarea.r), int32_t(sarea.b)));
    fd__setint(7, p.opacity);
    fd__setint(1, p.vflip);
    fd__setint(4, p.hflip);
    if (g() % 4 == 0) {
      fd__setmask(m.img);
      p.maskvalue = int32_t(g() % 3);
      fd__setint(29, p.maskvalue);
      p.mask = &mask;
    }
    msurface md{dbits, dw, dh, &dmodel, clampclip(dclip, dw, dh), darea, 0};
    // In a self copy both model surfaces share dmodel, so writes show up in later reads just as
    // they do in one real image.
    msurface ms{self ? dbits : sbits, sw, sh, self ? &dmodel : &smodel, clampclip(sclip, sw, sh), sarea, 0};
    md.state = classify(md.area, md.clip);
    ms.state = classify(ms.area, ms.clip);
    fd__op(109);
    model109(md, ms, p);
    ASSERT_EQ(rows(d), dmodel) << "case " << it << " " << dbits << "<-" << sbits << " o " << p.opacity << " self "
                               << self << " flips " << p.vflip << p.hflip << " mask " << (p.mask != nullptr);
    if (!self) {
      ASSERT_EQ(rows(s), smodel);
    }
    ASSERT_TRUE(d.guardsok() && s.guardsok());
  }
}

// Rounded fills: push (op 100), opaque fill (op 105), pop (op 103). The model fills, then puts back
// every corner cell that the shape's mask covers (mirrored per corner) and that lay inside the clip
// at push time (and, with a mask in use, where the mask matches), with its old colour and alpha 255.
TEST_F(reference, rounded_fills_match_the_model) {
  for (int32_t it = 0; it < 3000; ++it) {
    const int32_t bits = g() % 2 ? 32 : 24, w = int32_t(rnd(1, 40)), h = int32_t(rnd(1, 30));
    tguarded d(bits, w, h, uint32_t(it + 7));
    tguarded m(8, w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) *m.px(x, y) = uint8_t(g() % 2);
    const std::vector<uint8_t> old = rows(d), mask = rows(m);
    std::vector<uint8_t> model = old;
    mparams p{255, false, false, nullptr, w, -1, {uint8_t(g()), uint8_t(g()), uint8_t(g())}, false};
    const rect clip = randomrect(w, h, 3);
    rect area = randomrect(w, h, 4);
    // Redraws the height as 0 to h + 1 rows, as randomrect stops at about half the surface and
    // would seldom leave room between the upper and lower corners.
    area.b = area.t + rnd(-1, h);
    const int32_t which = int32_t(g() % 3), shapecode = 61 + int32_t(g() % 2);
    const bool large = g() % 2;
    fd__reset();
    fd__setsurface(90, d.img);
    fd__setrect(41, area__make(int32_t(clip.l), int32_t(clip.t), int32_t(clip.r), int32_t(clip.b)));
    fd__setrect(40, area__make(int32_t(area.l), int32_t(area.t), int32_t(area.r), int32_t(area.b)));
    fd__setcolorparts(25, p.colour[2], p.colour[1], p.colour[0], 0);
    // The scale is raised only while the shape is selected. The model reads the selected shape
    // afterwards, so it follows whichever size resulted.
    fd__setuiscale(large ? 2.0 : 1.0);
    fd__mode(shapecode);
    fd__setuiscale(1.0);
    fd__mode(63 + which);
    if (g() % 4 == 0) {
      fd__setmask(m.img);
      p.maskvalue = int32_t(g() % 2);
      fd__setint(29, p.maskvalue);
      p.mask = &mask;
    }
    // The cells come from the engine itself, so this test checks where corners are put back and
    // with what, not the shape's own outline.
    const trovovizacorner& shape = *c().cornershape;
    fd__op(100);
    fd__op(105);
    fd__op(103);
    ASSERT_EQ(c().cornerlevel, -1);

    msurface md{bits, w, h, &model, clampclip(clip, w, h), area, 0};
    md.state = classify(md.area, md.clip);
    model105(md, p);
    if (md.state != 1000) {
      const int64_t sw = shape.width, sh = shape.height;
      // The far corners are placed so that the shape's last column and row fall on the area's
      // edge: r = 19 with a width of 4 starts at 16. The unclipped area is used, so a corner may
      // lie partly outside the clip.
      const int64_t x1 = area.l, x2 = area.r - sw + 1, y1 = area.t, y2 = area.b - sh + 1;
      struct {
        // Value 0 of which turns on all four corners, 1 only the top pair and 2 only the bottom
        // pair.
        int64_t x, y;
        bool v, hf, on;
      } corners[4] = {{x1, y1, false, false, which != 2}, {x2, y1, false, true, which != 2},
                      {x2, y2, true, true, which != 1}, {x1, y2, true, false, which != 1}};
      for (const auto& k : corners) {
        if (!k.on) continue;
        for (int64_t r = 0; r < sh; ++r)
          for (int64_t col = 0; col < sw; ++col) {
            const int64_t x = k.x + col, y = k.y + r;
            if (x < md.clip.l || x > md.clip.r || y < md.clip.t || y > md.clip.b) continue;
            // The mirrored index reads one stored corner for all four positions; a nonzero fourth
            // byte marks a covered cell.
            if (!shape.cells[k.v ? sh - 1 - r : r][k.hf ? sw - 1 - col : col][3]) continue;
            if (!maskok(p, x, y)) continue;
            uint8_t* q = md.at(x, y);
            const uint8_t* o = old.data() + (y * w + x) * (bits / 8);
            q[0] = o[0], q[1] = o[1], q[2] = o[2];
            // Applies even where the old alpha differed, and to cells reaching beyond an area
            // smaller than the shape, which the fill never touched.
            if (bits == 32) q[3] = 255;
          }
      }
    }
    ASSERT_EQ(rows(d), model) << "case " << it << " bits " << bits << " which " << which << " large " << large;
    ASSERT_TRUE(d.guardsok());
  }
}

// The model itself, held to the stated examples so that a misreading shared with the engine shows.
TEST(referencemodel, stated_examples) {
  std::vector<uint8_t> dv{0, 0, 0, 0}, sv{255, 255, 255};
  // The 24-bit source has no alpha and counts as 255, so all four bytes become 255 * 128 / 256 =
  // 127.
  msurface d{32, 1, 1, &dv, {0, 0, 0, 0}, {0, 0, 0, 0}, 1001}, s{24, 1, 1, &sv, {0, 0, 0, 0}, {0, 0, 0, 0}, 1001};
  mparams p{128, false, false, nullptr, 1, -1, {0, 0, 0}, false};
  model109(d, s, p);
  EXPECT_EQ(dv, (std::vector<uint8_t>{127, 127, 127, 127}));
  std::vector<uint8_t> f{0, 0, 100};
  msurface fd{24, 1, 1, &f, {0, 0, 0, 0}, {0, 0, 0, 0}, 1001};
  mparams q{128, false, false, nullptr, 1, -1, {50, 100, 200}, false};
  model105(fd, q);
  EXPECT_EQ(f[2], 149);
  EXPECT_EQ(mapentry(4, 5, 0, 9), 9);
  EXPECT_EQ(mapentry(1, 4, 0, 9), 3);
}

}  // namespace

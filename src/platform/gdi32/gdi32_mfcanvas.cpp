// Metafile playback's drawing state, mapping, clipping, paths and vector shapes; see
// gdi32_mfcanvas.h. Text, bitmaps and regions are in gdi32_mfpixels.cpp.
#include "platform/gdi32/gdi32_mfcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi32/gdi32_cairo.h"
#include "platform/gdi32/gdi32_mfregion.h"

namespace {

// Output coordinates are kept where the rasterizer's fixed-point numbers stay exact.
constexpr double kmaxcoord = double(1 << 22);
// Depth limit for the stack that savedc builds; a save beyond it is ignored and the drawing state
// stays as it is.
constexpr size_t kmaxsaved = 1024;
// Limit on clip rectangles summed over the whole saved stack, not per state. savedrects_ keeps
// that sum, so savedc and restoredc must adjust it by the same clip sizes.
constexpr size_t kmaxsavedrects = size_t(1) << 20;
constexpr double kpi = 3.14159265358979323846;

// Brings a coordinate into -4194304..4194304 so that later casts to LONG or int64_t are in range.
// Infinities go to the nearer limit. NaN has to be caught first, because std::clamp would hand it
// back unchanged.
double clampcoord(double v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(v, -kmaxcoord, kmaxcoord);
}

double finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// Sums the product of weights over the pairs of boxes that share a row and a column, in about n
// log n steps instead of testing each pair. Two overlapping boxes of weights 4 and 2 give 8: the
// second finds active = 4 with nothing to its left or right and adds 2 * 4. Rows y0 to y1 and
// sides x0 to x1 are inclusive, and a box needs y0 <= y1 and x0 <= x1.
double mf__overlapweight(const std::vector<mf__edgebox>& b) {
  const size_t n = b.size();
  if (n < 2) return 0;
  // Boxes enter in order of their first row and leave after their last; two sums over the
  // entered boxes, by left and by right side, give the weight of those that miss a new box.
  std::vector<uint32_t> byy0(n), byy1(n), rank0(n), rank1(n);
  for (uint32_t i = 0; i < n; ++i) byy0[i] = byy1[i] = rank0[i] = rank1[i] = i;
  std::sort(byy0.begin(), byy0.end(), [&](uint32_t a, uint32_t c) { return b[a].y0 < b[c].y0; });
  std::sort(byy1.begin(), byy1.end(), [&](uint32_t a, uint32_t c) { return b[a].y1 < b[c].y1; });
  std::vector<uint32_t> order(n);
  std::vector<double> xs0(n), xs1(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t c) { return b[a].x0 < b[c].x0; });
  for (uint32_t k = 0; k < n; ++k) xs0[k] = b[order[k]].x0, rank0[order[k]] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t c) { return b[a].x1 < b[c].x1; });
  for (uint32_t k = 0; k < n; ++k) xs1[k] = b[order[k]].x1, rank1[order[k]] = k;
  std::vector<double> f0(n + 1, 0), f1(n + 1, 0);  // Fenwick sums by rank of left and right sides
  auto add = [&](std::vector<double>& f, size_t i, double w) {
    // The sums are 1-based, so rank 0 lives in slot 1; slot 0 would never advance. i & (~i + 1) is
    // the lowest set bit: adding it walks up to the slots that cover i, and prefix subtracts it to
    // walk down.
    for (++i; i <= n; i += i & (~i + 1)) f[i] += w;
  };
  auto prefix = [&](const std::vector<double>& f, size_t k) {
    double s = 0;
    for (; k > 0; k -= k & (~k + 1)) s += f[k];
    return s;
  };
  double active = 0, total = 0;
  size_t gone = 0;
  for (uint32_t i : byy0) {
    const mf__edgebox& q = b[i];
    // Retires the boxes whose last row lies above this one's first. As y0 <= y1, such a box began
    // earlier and has already been entered, so its weight is there to take out. The strict
    // comparison keeps a box that ends on row 5 paired with one that starts on row 5.
    for (; gone < n && b[byy1[gone]].y1 < q.y0; ++gone) {
      const uint32_t j = byy1[gone];
      add(f0, rank0[j], -b[j].weight);
      add(f1, rank1[j], -b[j].weight);
      active -= b[j].weight;
    }
    // Entered boxes wholly left of this one, and wholly right of it.
    const double left = prefix(f1, size_t(std::lower_bound(xs1.begin(), xs1.end(), q.x0) - xs1.begin()));
    // The two searches are strict in opposite ways, so boxes that merely touch count as
    // overlapping: left takes x1 < q.x0, and right takes what remains after x0 <= q.x1. No box can
    // be in both, which lets them be subtracted separately.
    const double right = active - prefix(f0, size_t(std::upper_bound(xs0.begin(), xs0.end(), q.x1) - xs0.begin()));
    // The box is counted before it is added to the sums, so it never pairs with itself. The floor
    // at 0 absorbs rounding left over from adding and removing weights.
    total += q.weight * std::max(0.0, active - left - right);
    add(f0, rank0[i], q.weight);
    add(f1, rank1[i], q.weight);
    active += q.weight;
  }
  return total;
}

// Composes two transforms so that `f` acts first and this one second. With this one scaling by 2
// and `f` moving by 3, the result moves by 6; the other order would move by 3.
mf__xform mf__xform::after(const mf__xform& f) const {
  mf__xform r;
  r.m11 = f.m11 * m11 + f.m12 * m21;
  r.m12 = f.m11 * m12 + f.m12 * m22;
  r.m21 = f.m21 * m11 + f.m22 * m21;
  r.m22 = f.m21 * m12 + f.m22 * m22;
  r.dx = f.dx * m11 + f.dy * m21 + dx;
  r.dy = f.dx * m12 + f.dy * m22 + dy;
  return r;
}

// Tests that the determinant is finite and not close to zero. The world transform setters refuse a
// matrix that fails, and ArcTo relies on the test before dividing by the determinant.
bool mf__xform::invertible() const {
  double d = m11 * m22 - m12 * m21;
  return std::isfinite(d) && std::fabs(d) > 1e-12 && std::isfinite(dx) && std::isfinite(dy);
}

mf__canvas::mf__canvas() = default;

// Releases what close did not: close nulls both pointers, while an open that failed halfway, or a
// canvas dropped by an exception, still has them. Nothing is written back to the target here.
mf__canvas::~mf__canvas() {
  const auto& C = plat__cairo();
  if (cr_) C.cairo_destroy(cr_);
  if (surf_) C.cairo_surface_destroy(surf_);
}

// Copies the DC's pixels into a cairo surface on which all drawing happens until close writes the
// changes back. The canvas keeps a pointer to `dc`, so the DC must outlive it. On failure whatever
// was created is left to the destructor, and the canvas must not be used further.
bool mf__canvas::open(const plat__dc& dc) {
  if (!plat__cairoload()) return false;
  const auto& C = plat__cairo();
  if (!dc.target(target_) || !target_.bits || target_.width < 1 || target_.height < 1) return false;
  dc_ = &dc;
  w_ = target_.width;
  h_ = target_.height;
  surf_ = C.cairo_image_surface_create(CAIRO_FORMAT_RGB24, w_, h_);
  if (C.cairo_surface_status(surf_) != CAIRO_STATUS_SUCCESS) return false;
  px_ = C.cairo_image_surface_get_data(surf_);
  stride_ = C.cairo_image_surface_get_stride(surf_);
  if (!px_) return false;
  for (int32_t y = 0; y < h_; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(px_ + static_cast<size_t>(stride_) * y);
    const uint8_t* src = target_.bits + target_.stride * y;
    if (target_.bpp == 24) {
      // The first byte goes into the low eight bits, so bytes 10 20 30 (hex) become 302010. close
      // compares and stores in the same order; changing one side alone would swap channels and
      // make untouched pixels look changed.
      for (int32_t x = 0; x < w_; ++x, src += 3) row[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    } else if (target_.bpp == 32) {
      for (int32_t x = 0; x < w_; ++x, src += 4) row[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    } else {
      for (int32_t x = 0; x < w_; ++x) row[x] = plat__surfaceget(target_, x, y) & 0xFFFFFF;
    }
  }
  // The rows were written behind cairo's back, so it must be told before it draws on them.
  C.cairo_surface_mark_dirty(surf_);
  cr_ = C.cairo_create(surf_);
  if (C.cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
  // Without antialiasing a pixel is either painted or left alone, which is what allows paintop to
  // reproduce the result by hand in cosmetic.
  C.cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  C.cairo_set_tolerance(cr_, 0.1);
  const RECT all{0, 0, w_, h_};
  if (dc.hasclip) {
    // metaclip_ is the outer limit for the whole playback: the surface, cut by the DC's own clip
    // if it has one. setclip intersects each later clip with it, so no record can draw outside it.
    metaclip_ = mf__regionop(dc.clip, {all}, mf__rgn_and);
  } else {
    metaclip_ = {all};
  }
  st_.mapmode = dc.mapmode;
  st_.vpext = {static_cast<double>(dc.viewportext.cx), static_cast<double>(dc.viewportext.cy)};
  // Both budgets must be in place before applyclip below, which already charges work for the
  // clip's rectangles.
  work_ = workbudget;
  bytesleft_ = std::make_shared<int64_t>(bytebudget);
  dirty_ = true;
  applyclip();
  return true;
}

// Writes the drawing back to the DC's pixels and releases the surface. It is meant for a canvas
// whose open succeeded; a second call finds no surface and returns false.
bool mf__canvas::close() {
  const auto& C = plat__cairo();
  if (!surf_) return false;
  // Finishes drawing cairo may still have pending; px_ is read directly below and could otherwise
  // lack it.
  C.cairo_surface_flush(surf_);
  // Only the pixels that changed are written, so a palette or alpha surface keeps the rest exactly.
  for (int32_t y = 0; y < h_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(px_ + static_cast<size_t>(stride_) * y);
    uint8_t* dst = target_.bits + target_.stride * y;
    if (target_.bpp == 24 || target_.bpp == 32) {
      // Changed pixels get alpha 0, as GDI leaves it where it draws.
      const int32_t step = target_.bpp / 8;
      for (int32_t x = 0; x < w_; ++x, dst += step) {
        const uint32_t v = row[x];
        if (dst[0] == (v & 0xFF) && dst[1] == ((v >> 8) & 0xFF) && dst[2] == ((v >> 16) & 0xFF)) continue;
        dst[0] = static_cast<uint8_t>(v), dst[1] = static_cast<uint8_t>(v >> 8), dst[2] = static_cast<uint8_t>(v >> 16);
        if (step == 4) dst[3] = 0;
      }
      continue;
    }
    for (int32_t x = 0; x < w_; ++x) {
      const uint32_t v = row[x] & 0xFFFFFF;
      if ((plat__surfaceget(target_, x, y) & 0xFFFFFF) != v) plat__surfaceset(target_, x, y, v);
    }
  }
  C.cairo_destroy(cr_);
  C.cairo_surface_destroy(surf_);
  cr_ = nullptr;
  surf_ = nullptr;
  px_ = nullptr;
  return true;
}

// Reserves memory from the canvas's byte budget on behalf of `h`, adding to what `h` holds
// already. The negated comparison refuses NaN too, and a request equal to the remainder also
// fails. A refusal sets spent_, after which each later request fails as well, however small.
bool mf__canvas::hold(mf__hold& h, double bytes) {
  if (spent_ || !(bytes < double(*bytesleft_))) {
    spent_ = true;
    return false;
  }
  // A hold can outlive the budget it was charged to, so bytes taken from another counter go back
  // there before this one is used.
  if (h.left_ && h.left_ != bytesleft_) h.give();
  h.left_ = bytesleft_;
  const int64_t n = static_cast<int64_t>(std::max(bytes, 0.0));
  *bytesleft_ -= n;
  h.bytes_ += n;
  return true;
}

// Charges for a box of pixels, counting just the part on the surface. A box from 0,0 to 9,4 counts
// (9 + 1) * (4 + 1) = 50 pixels. One that lies wholly outside pays the fixed price of a call.
bool mf__canvas::charge(double l, double t, double r, double b, double perpixel) {
  l = std::max(l, 0.0), t = std::max(t, 0.0);
  r = std::min(r, double(w_)), b = std::min(b, double(h_));
  double units = mf__cost::call;  // every call costs something, even one that draws nothing
  if (r > l && b > t) units += (r - l + 1) * (b - t + 1) * perpixel;
  return chargework(units);
}

// Pays for a fill (width 0) or a stroke before anything is rasterized; on false the caller must
// not draw. It works in two stages: a pass without allocation prices points, rows and area, then
// the edges that may cross are weighed. Memory is reserved in `held`, which the caller keeps alive
// while it draws.
bool mf__canvas::chargefill(const std::vector<figure>& figs, bool closeall, double width, double joinedges,
                            paint kind, mf__hold& held) {
  // A fill steps the figures' own edges; a stroke steps a band of edges along each piece (its two
  // sides, and where pieces overlap the sides of their ends) and the edges of each join.
  const bool stroke = width > 0;
  // Half the pen's width plus a pixel of slack widens each edge's reach in both directions. A fill
  // has no width, so its edges count exactly.
  const double pad = stroke ? width / 2 + 1 : 0, edgesper = stroke ? 4 : 1;
  auto rowsof = [&](double ya, double yb, int32_t& r0, int32_t& r1) {
    // Rows whose centres lie between the two heights, on the surface.
    r0 = static_cast<int32_t>(std::clamp(std::ceil(std::min(ya, yb) - pad - 0.5), 0.0, double(h_)));
    // A row counts when its centre is at or below the upper height and above the lower one. For a
    // fill edge from 2 to 5 this gives ceil(1.5) = 2 and ceil(4.5) = 5, the rows 2, 3 and 4. The
    // end is exclusive and both values are clamped to the surface before the cast.
    r1 = static_cast<int32_t>(std::clamp(std::ceil(std::max(ya, yb) + pad - 0.5), 0.0, double(h_)));
  };
  auto eachedge = [&](auto&& fn) {
    for (const figure& f : figs) {
      const size_t n = f.pts.size();
      if (n < 2) continue;
      // A closed figure has one more edge, from its last point back to the first; the modulo in
      // the call below supplies it. Fills pass closeall, since they close open figures too.
      const size_t segs = closeall || f.closed ? n : n - 1;
      for (size_t i = 0; i < segs; ++i) fn(f.pts[i], f.pts[(i + 1) % n]);
    }
  };
  // First what needs no memory: the points, the rows the edges cross and the box.
  size_t points = 0, edges = 0;
  double rows = 0, x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool rectilinear = !stroke;
  for (const figure& f : figs) points += f.pts.size();
  eachedge([&](const mf__point& a, const mf__point& b) {
    x0 = std::min({x0, a.x, b.x}), x1 = std::max({x1, a.x, b.x});
    y0 = std::min({y0, a.y, b.y}), y1 = std::max({y1, a.y, b.y});
    // Stays true only while each edge is level or upright, as in rectangles, which earns a plain
    // fill the cheaper price per pixel.
    rectilinear = rectilinear && (a.x == b.x || a.y == b.y);
    if (!stroke && a.y == b.y) return;  // a fill steps no level edge
    int32_t r0, r1;
    rowsof(a.y, b.y, r0, r1);
    ++edges;
    rows += (r1 - r0) * edgesper;
    if (stroke) rows += joinedges * std::min(width + 1, double(r1 - r0));
  });
  const double perpixel = kind == paint::blend     ? mf__cost::blendpixel
                          : kind == paint::pattern ? mf__cost::patternpixel
                          : rectilinear            ? mf__cost::pixel
                                                   : mf__cost::spanpixel;
  double units = mf__cost::call + double(points) * mf__cost::point + rows * mf__cost::edgerow;
  if (x1 >= x0) {
    const double l = std::max(x0 - pad, 0.0), t = std::max(y0 - pad, 0.0);
    const double r = std::min(x1 + pad, double(w_)), b = std::min(y1 + pad, double(h_));
    if (r > l && b > t) units += (r - l + 1) * (b - t + 1) * perpixel;
  }
  // A stroke may add two boxes for an edge, one for the piece and one for the join at its end. The
  // reservation that follows uses this upper limit, so box.reserve below allocates no more than
  // was paid for.
  const double boxes = stroke ? 2.0 * edges : double(edges);
  if (!chargework(units) || !hold(held, double(points) * mf__cost::pathbytes + boxes * mf__overlapbytes)) return false;
  // Then the pairs of edges that may cross: for a figure of a few edges, all of them.
  if (!stroke && edges <= 16) return chargework(double(edges * (edges - 1) / 2) * mf__cost::crossing);
  std::vector<mf__edgebox> box;
  box.reserve(static_cast<size_t>(boxes));
  eachedge([&](const mf__point& a, const mf__point& b) {
    if (!stroke && a.y == b.y) return;
    int32_t r0, r1;
    rowsof(a.y, b.y, r0, r1);
    if (r1 <= r0) return;
    // r1 is exclusive here while mf__edgebox takes its last row as inclusive, hence r1 - 1. Edges
    // without a row on the surface were dropped just above, which keeps y0 <= y1 as
    // mf__overlapweight needs.
    box.push_back(mf__edgebox{std::min(a.x, b.x) - pad, std::max(a.x, b.x) + pad, r0, r1 - 1, edgesper});
    if (stroke) {
      // The join at the piece's end.
      rowsof(b.y, b.y, r0, r1);
      if (r1 > r0) box.push_back(mf__edgebox{b.x - pad, b.x + pad, r0, r1 - 1, joinedges});
    }
  });
  return chargework(mf__overlapweight(box) * mf__cost::crossing);
}

// ---- mapping ----

const mf__xform& mf__canvas::xf() {
  // The combined transform is cached. Code that changes the map mode, an origin, an extent or the
  // world transform must set dirty_, or points keep going through the old mapping.
  if (!dirty_) return xf_;
  dirty_ = false;
  double sx = 1, sy = 1;
  const state& s = st_;
  switch (s.mapmode) {
    // In the fixed modes a unit is a physical length: a tenth of a millimetre here, so mmx_ counts
    // pixels per millimetre. The inch modes go through 25.4 millimetres. The y scale is negative
    // because y grows upwards in these modes.
    case MM_LOMETRIC: sx = mmx_ / 10, sy = -mmy_ / 10; break;
    case MM_HIMETRIC: sx = mmx_ / 100, sy = -mmy_ / 100; break;
    case MM_LOENGLISH: sx = mmx_ * 25.4 / 100, sy = -mmy_ * 25.4 / 100; break;
    case MM_HIENGLISH: sx = mmx_ * 25.4 / 1000, sy = -mmy_ * 25.4 / 1000; break;
    case MM_TWIPS: sx = mmx_ * 25.4 / 1440, sy = -mmy_ * 25.4 / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // The scale is viewport extent over window extent, and a zero window extent falls back to 1
      // instead of dividing.
      sx = s.winext.x != 0 ? s.vpext.x / s.winext.x : 1;
      sy = s.winext.y != 0 ? s.vpext.y / s.winext.y : 1;
      if (s.mapmode == MM_ISOTROPIC) {
        // The viewport shrinks along one axis so that a unit is as long both ways.
        double m = std::min(std::fabs(sx), std::fabs(sy));
        // Both axes take the smaller magnitude but keep their own direction: scales 2 and -0.5
        // become 0.5 and -0.5.
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default: break;
  }
  mf__xform page;
  page.m11 = finite(sx, 1);
  page.m22 = finite(sy, 1);
  // Chosen so that the window origin lands on the viewport origin. With window origin 10, viewport
  // origin 0 and scale 2, dx is -20, and x = 10 maps to 0.
  page.dx = finite(s.vporg.x - s.winorg.x * page.m11, 0);
  page.dy = finite(s.vporg.y - s.winorg.y * page.m22, 0);
  // A point goes through the world transform first, then the page mapping, then base_. The order
  // matters as soon as one of them scales or rotates and another moves.
  xf_ = base_.after(page.after(s.world));
  return xf_;
}

// Maps a logical point to output pixels without rounding, for callers that still compute with the
// result, such as curves and arc ends. Figures' points are rounded afterwards.
mf__point mf__canvas::devexact(double x, double y) {
  mf__point p = xf().apply(x, y);
  return {clampcoord(p.x), clampcoord(p.y)};
}

// Maps a logical point to a whole output pixel. Halves go towards larger values on both sides of
// zero, so 2.5 gives 3 and -2.5 gives -2.
mf__point mf__canvas::dev(double x, double y) {
  mf__point p = devexact(x, y);
  return {std::floor(p.x + 0.5), std::floor(p.y + 0.5)};
}

// Scales a length by the square root of the determinant's magnitude, the mean of the two axes'
// scales: with scales 2 and 8 a length of 3 becomes 3 * 4 = 12. Direction is ignored, and a result
// that is not finite becomes 0.
double mf__canvas::devlength(double v) {
  const mf__xform& m = xf();
  double s = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
  double r = std::fabs(v) * s;
  return std::isfinite(r) ? std::min(r, kmaxcoord) : 0;
}

// True when the mapping merely scales, mirrors and moves. A quarter turn fails as well, since its
// weight sits in m12 and m21, so rectshape then takes its general route.
bool mf__canvas::axisaligned() {
  const mf__xform& m = xf();
  return std::fabs(m.m12) < 1e-9 && std::fabs(m.m21) < 1e-9;
}

// Gives the bounding box on the output, with sides in order even under a mirrored mapping. All
// four corners are mapped because a rotation can put any of them at an extreme.
RECT mf__canvas::devrect(double l, double t, double r, double b) {
  mf__point p[4] = {dev(l, t), dev(r, b), dev(l, b), dev(r, t)};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const auto& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  return RECT{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
}

// Pushes a copy of the drawing state, clip included. The path being built lives outside st_ and is
// therefore not saved.
void mf__canvas::savedc() {
  if (saved_.size() >= kmaxsaved || savedrects_ + st_.clip.size() > kmaxsavedrects) return;
  if (!chargework(mf__cost::call + double(st_.clip.size()) * mf__cost::copyrect)) return;
  savedrects_ += st_.clip.size();
  saved_.push_back(st_);
}

// Goes back to a saved state and drops it with those above it. Negative n counts from the top,
// positive n from the bottom starting at 1: with three states saved, -1 keeps two below and
// restores the third, while 1 restores the first. Zero or a level that does not exist changes
// nothing.
void mf__canvas::restoredc(int32_t n) {
  int64_t keep;
  if (n < 0) keep = static_cast<int64_t>(saved_.size()) + n;
  else keep = static_cast<int64_t>(n) - 1;
  if (n == 0 || keep < 0 || keep >= static_cast<int64_t>(saved_.size())) return;
  if (!chargework(double(saved_[static_cast<size_t>(keep)].clip.size()) * mf__cost::copyrect)) return;
  st_ = saved_[static_cast<size_t>(keep)];
  // The dropped states' rectangles leave the running total, which savedc checks; this has to
  // happen before the resize discards them.
  for (size_t i = static_cast<size_t>(keep); i < saved_.size(); ++i) savedrects_ -= saved_[i].clip.size();
  saved_.resize(static_cast<size_t>(keep));
  // The cached transform and cairo's own clip still belong to the state just left, so both are
  // renewed.
  dirty_ = true;
  applyclip();
}

void mf__canvas::resetmapping() {
  st_.mapmode = MM_TEXT;
  st_.winorg = st_.vporg = {0, 0};
  st_.winext = st_.vpext = {1, 1};
  st_.world = mf__xform();
  dirty_ = true;
}

void mf__canvas::setmapmode(int32_t m) {
  if (m < MM_TEXT || m > MM_ANISOTROPIC) return;
  st_.mapmode = m;
  dirty_ = true;
}
void mf__canvas::setwindoworg(double x, double y) { st_.winorg = {x, y}, dirty_ = true; }
void mf__canvas::setviewportorg(double x, double y) { st_.vporg = {x, y}, dirty_ = true; }
void mf__canvas::setwindowext(double x, double y) {
  // Extents only count in the scalable modes, and never as zero.
  if (x == 0 || y == 0 || (st_.mapmode != MM_ISOTROPIC && st_.mapmode != MM_ANISOTROPIC)) return;
  st_.winext = {x, y}, dirty_ = true;
}
void mf__canvas::setviewportext(double x, double y) {
  if (x == 0 || y == 0 || (st_.mapmode != MM_ISOTROPIC && st_.mapmode != MM_ANISOTROPIC)) return;
  st_.vpext = {x, y}, dirty_ = true;
}
void mf__canvas::offsetwindoworg(double x, double y) { st_.winorg.x += x, st_.winorg.y += y, dirty_ = true; }
void mf__canvas::offsetviewportorg(double x, double y) { st_.vporg.x += x, st_.vporg.y += y, dirty_ = true; }
// Scales the extent by a ratio per axis, so 200 by 1/2 becomes 100. Going through setwindowext
// keeps its rules: a zero result or a fixed map mode leaves the extent alone.
void mf__canvas::scalewindowext(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  setwindowext(st_.winext.x * xn / xd, st_.winext.y * yn / yd);
}
void mf__canvas::scaleviewportext(double xn, double xd, double yn, double yd) {
  if (xd == 0 || yd == 0) return;
  setviewportext(st_.vpext.x * xn / xd, st_.vpext.y * yn / yd);
}
// A matrix that cannot be inverted is ignored and the previous world transform stays in force.
void mf__canvas::setworld(const mf__xform& x) {
  if (!x.invertible()) return;
  st_.world = x, dirty_ = true;
}
void mf__canvas::modifyworld(const mf__xform& x, uint32_t mode) {
  if (mode == 1) {
    st_.world = mf__xform();
  } else if (mode == 2 || mode == 3) {
    if (!x.invertible()) return;
    // Mode 2 applies the new matrix before the current world transform, mode 3 after it. The
    // product is tested again, since two acceptable matrices can multiply to one that is too close
    // to singular.
    mf__xform r = mode == 2 ? st_.world.after(x) : x.after(st_.world);
    if (r.invertible()) st_.world = r;
  } else if (mode == 4) {
    setworld(x);
  }
  dirty_ = true;
}

// ---- clipping ----

void mf__canvas::applyclip() {
  const auto& C = plat__cairo();
  // cairo can only narrow a clip, so moving to a wider or different one has to start from none.
  C.cairo_reset_clip(cr_);
  const std::vector<RECT>& rects = st_.hasclip ? st_.clip : metaclip_;
  // Past the budget nothing is drawn again, so the rasterizer need not learn the clip.
  if (!chargework(mf__cost::call + double(rects.size()) * mf__cost::cliprect)) return;
  if (rects.size() == 1 && rects[0].left == 0 && rects[0].top == 0 && rects[0].right == w_ && rects[0].bottom == h_)
    return;
  C.cairo_new_path(cr_);
  for (const RECT& r : rects) C.cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // An empty region must hide everything, unlike having no clip set. The rectangle of no size
  // gives cairo a clip that contains no pixel.
  if (rects.empty()) C.cairo_rectangle(cr_, 0, 0, 0, 0);
  C.cairo_clip(cr_);
}

// Region arithmetic that is paid for first. When the budget does not cover it the result is an
// empty region.
std::vector<RECT> mf__canvas::regionop(const std::vector<RECT>& a, const std::vector<RECT>& b, int op) {
  if (!chargework(mf__cost::call + mf__regioncost(a, b) * mf__cost::regionrect)) return {};
  return mf__regionop(a, b, op);
}

void mf__canvas::setclip(std::vector<RECT> rects) {
  // Besides keeping the clip inside metaclip_, this passes it through mf__regionop, whose ordered
  // bands clipfinder depends on. Code that sets st_.clip directly would have to provide both.
  st_.clip = regionop(rects, metaclip_, mf__rgn_and);
  st_.hasclip = true;
  applyclip();
}

void mf__canvas::intersectclip(double l, double t, double r, double b) {
  RECT d = devrect(l, t, r, b);
  setclip(regionop(st_.hasclip ? st_.clip : metaclip_, {d}, mf__rgn_and));
}

void mf__canvas::excludeclip(double l, double t, double r, double b) {
  RECT d = devrect(l, t, r, b);
  setclip(regionop(st_.hasclip ? st_.clip : metaclip_, {d}, mf__rgn_diff));
}

// Moves the clip by a logical offset. An offset is a direction, so the mapping's dx and dy take no
// part. setclip cuts the result again, and what leaves the limit is lost: on a surface 100 wide, a
// clip of 80..100 moved by 10 is 90..100, and moved back it is 80..90.
void mf__canvas::offsetclip(double dx, double dy) {
  if (!st_.hasclip) return;
  const mf__xform& m = xf();
  double ox = std::floor(clampcoord(dx * m.m11 + dy * m.m21) + 0.5);
  double oy = std::floor(clampcoord(dx * m.m12 + dy * m.m22) + 0.5);
  std::vector<RECT> moved;
  moved.reserve(st_.clip.size());
  for (RECT r : st_.clip) {
    r.left = static_cast<LONG>(std::clamp<double>(r.left + ox, -kmaxcoord, kmaxcoord));
    r.right = static_cast<LONG>(std::clamp<double>(r.right + ox, -kmaxcoord, kmaxcoord));
    r.top = static_cast<LONG>(std::clamp<double>(r.top + oy, -kmaxcoord, kmaxcoord));
    r.bottom = static_cast<LONG>(std::clamp<double>(r.bottom + oy, -kmaxcoord, kmaxcoord));
    moved.push_back(r);
  }
  setclip(std::move(moved));
}

std::vector<RECT> mf__canvas::regiondevice(const std::vector<RECT>& rects, bool device) {
  chargework(static_cast<int64_t>(rects.size()) * 64);
  std::vector<RECT> out;
  out.reserve(rects.size());
  for (const RECT& r : rects) {
    if (!device) {
      // Logical rectangles take the whole mapping; device ones take base_ alone, as they are
      // already past the world and page steps.
      out.push_back(devrect(r.left, r.top, r.right, r.bottom));
      continue;
    }
    mf__point a = base_.apply(r.left, r.top), b = base_.apply(r.right, r.bottom);
    double x0 = std::floor(clampcoord(std::min(a.x, b.x)) + 0.5), x1 = std::floor(clampcoord(std::max(a.x, b.x)) + 0.5);
    double y0 = std::floor(clampcoord(std::min(a.y, b.y)) + 0.5), y1 = std::floor(clampcoord(std::max(a.y, b.y)) + 0.5);
    out.push_back(RECT{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)});
  }
  // Uniting with an empty region turns a list that may overlap, in whatever order, into the banded
  // form.
  return regionop(out, {}, mf__rgn_or);
}

// Combines the clip with a region in device units. A null pointer means no region was given, which
// differs from an empty list: copying the latter leaves a clip that shows nothing. When no clip is
// set, the other modes start from metaclip_.
void mf__canvas::selectclip(const std::vector<RECT>* devicerects, int32_t mode) {
  if (!devicerects) {
    // Only a copy may name no region: it removes the clip.
    if (mode == mf__rgn_copy) {
      st_.hasclip = false;
      st_.clip.clear();
      applyclip();
    }
    return;
  }
  std::vector<RECT> r = regiondevice(*devicerects, true);
  if (mode == mf__rgn_copy) setclip(std::move(r));
  else if (mode >= mf__rgn_and && mode <= mf__rgn_diff) setclip(regionop(st_.hasclip ? st_.clip : metaclip_, r, mode));
}

void mf__canvas::selectcliplogical(const std::vector<RECT>& logicalrects) {
  setclip(regiondevice(logicalrects, false));
}

// ---- figures ----

void mf__canvas::setop(int32_t rop2) {
  // Raster operations are expressed as cairo operators on whole channels. Difference with white
  // yields 255 - d, an exact inversion, which is how operation 6 is drawn. Codes not listed paint
  // over the pixels in the colour rop2color picks.
  const auto& C = plat__cairo();
  switch (rop2) {
    case 7: C.cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE); break;   // xor pen
    case 9: C.cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY); break;     // and pen
    case 15: C.cairo_set_operator(cr_, CAIRO_OPERATOR_LIGHTEN); break;     // or pen
    case 6: C.cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE); break;   // not: difference with white
    default: C.cairo_set_operator(cr_, CAIRO_OPERATOR_OVER); break;
  }
}

namespace {
// The colour a binary raster operation paints with, for the ones drawn as a plain paint.
uint32_t rop2color(int32_t rop2, COLORREF c) {
  if (rop2 == 1) return 0;
  // Operation 6 needs white as its source because setop draws it as a difference.
  if (rop2 == 16 || rop2 == 6) return 0xFFFFFF;
  return c;
}
void setrgb(const plat__cairotable& C, cairo_t* cr, COLORREF c) {
  C.cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}
// Binary raster operations that blend with the pixels rather than paint over them (see setop).
bool blends(int32_t rop2) { return rop2 == 6 || rop2 == 7 || rop2 == 9 || rop2 == 15; }
// A surface pixel painted by a raster operation with a colour, exactly as the rasterizer's operator
// for it (setop) paints an opaque colour over an opaque pixel.
uint32_t paintop(int32_t rop2, uint32_t s, uint32_t d) {
  if (!blends(rop2)) return s;
  uint32_t r = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const uint32_t a = (s >> sh) & 0xFF, b = (d >> sh) & 0xFF;
    uint32_t v;
    if (rop2 == 9) {
      // Computes a * b / 255 rounded, without dividing. For a = 255 and b = 128, t is 32768, and
      // (128 + 32768) >> 8 gives 128, so multiplying by white leaves a channel as it was.
      const uint32_t t = a * b + 0x80;
      v = ((t >> 8) + t) >> 8;
    } else if (rop2 == 15) {
      v = std::max(a, b);
    } else {
      v = a > b ? a - b : b - a;
    }
    r |= v << sh;
  }
  return r;
}
// Whether output pixels lie in a clip: its pieces in bands as mf__regionop makes them, the bands in
// order of their top, the pieces of a band in order of their left side.
class clipfinder {
 public:
  // Keeps a reference, so the list must outlive the finder and not change while it is used. The
  // band found for a row is remembered, and further pixels on that row need just the search by x.
  explicit clipfinder(const std::vector<RECT>& r) : r_(r) {}
  bool operator()(LONG x, LONG y) {
    if (r_.size() == 1) return x >= r_[0].left && x < r_[0].right && y >= r_[0].top && y < r_[0].bottom;
    if (y != y_ || !known_) {
      known_ = true, y_ = y;
      auto end = std::upper_bound(r_.begin(), r_.end(), y, [](LONG v, const RECT& q) { return v < q.top; });
      first_ = last_ = end;
      // The piece before `end` is the last whose top is not below y; if y is past its bottom, the
      // row falls in a gap between bands and the range stays empty. Otherwise the search below
      // finds the first piece with the same top. An empty clip ends up here with an empty range
      // too.
      if (end != r_.begin() && y < std::prev(end)->bottom) {
        last_ = end;
        const LONG top = std::prev(end)->top;
        first_ = std::lower_bound(r_.begin(), end, top, [](const RECT& q, LONG v) { return q.top < v; });
      }
    }
    auto k = std::upper_bound(first_, last_, x, [](LONG v, const RECT& q) { return v < q.left; });
    return k != first_ && x < std::prev(k)->right;
  }

 private:
  const std::vector<RECT>& r_;
  bool known_ = false;
  LONG y_ = 0;
  std::vector<RECT>::const_iterator first_, last_;
};
}  // namespace

void mf__canvas::fillfigures(const std::vector<figure>& figs, const mf__brush& b, int32_t fillmode) {
  // Operation 11 leaves the pixels as they are, so there is nothing to draw or pay for.
  if (b.style == mf__bs_null || st_.rop2 == 11) return;
  const auto& C = plat__cairo();
  bool any = false;
  for (const figure& f : figs) any = any || f.pts.size() >= 2;
  // A hatch or pattern is used just with these four operations; the others paint a flat colour.
  // The condition must match the choice between setrgb and setsource below, or the fill is charged
  // at the wrong price.
  const bool patterned = b.style != mf__bs_solid && (st_.rop2 == 13 || st_.rop2 == 7 || st_.rop2 == 9 || st_.rop2 == 15);
  mf__hold held;
  if (!any || !chargefill(figs, true, 0, 0, blends(st_.rop2) ? paint::blend : patterned ? paint::pattern : paint::plain,
                          held))
    return;
  C.cairo_new_path(cr_);
  for (const figure& f : figs) {
    if (f.pts.size() < 2) continue;
    C.cairo_move_to(cr_, f.pts[0].x, f.pts[0].y);
    for (const mf__point& p : f.pts) C.cairo_line_to(cr_, p.x, p.y);
    C.cairo_close_path(cr_);
  }
  C.cairo_set_fill_rule(cr_, fillmode == mf__winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  setop(st_.rop2);
  if (b.style == mf__bs_solid || (st_.rop2 != 13 && st_.rop2 != 7 && st_.rop2 != 9 && st_.rop2 != 15)) {
    setrgb(C, cr_, rop2color(st_.rop2, b.color));
  } else if (!setsource(b)) {
    C.cairo_new_path(cr_);
    return;
  }
  C.cairo_fill(cr_);
}

void mf__canvas::strokefigures(const std::vector<figure>& figs) {
  const mf__pen& pen = st_.pen;
  const uint32_t style = pen.style & mf__ps_stylemask;
  if (style == mf__ps_null || st_.rop2 == 11) return;
  // Width 0 means one pixel at any scale. Other widths are scaled, rounded and kept at 1 or more:
  // a pen of 3 at scale 0.5 gives floor(1.5 + 0.5) = 2. One-pixel pens go to cosmetic, where a
  // geometric pen loses its dashes.
  double w = pen.width == 0 ? 1 : std::max(1.0, std::floor(devlength(pen.width) + 0.5));
  if (w <= 1) {
    cosmetic(figs, pen.color, (pen.style & mf__ps_geometric) ? mf__ps_solid : style);
    return;
  }
  const auto& C = plat__cairo();
  const uint32_t cap = pen.style & mf__ps_endcapmask, join = pen.style & mf__ps_joinmask;
  // A round join or end is an arc of edges, as many as the rasterizer's tolerance needs at half the
  // width; the others take two.
  const bool round = join == 0 || (cap != mf__ps_endcapflat && cap != mf__ps_endcapsquare);
  mf__hold held;
  // The count of edges per join grows with the square root of the width: a round pen 20 wide is
  // charged ceil(pi * 10) = 32.
  if (!chargefill(figs, false, w, round ? std::ceil(kpi * std::sqrt(5 * w)) : 2,
                  blends(st_.rop2) ? paint::blend : paint::plain, held))
    return;
  C.cairo_new_path(cr_);
  for (const figure& f : figs) {
    if (f.pts.empty()) continue;
    // Points name pixels, so half a pixel is added to run the line through their centres. A pen 3
    // wide at x = 10 then spans 9 to 12 and covers pixels 9, 10 and 11.
    C.cairo_move_to(cr_, f.pts[0].x + 0.5, f.pts[0].y + 0.5);
    for (const mf__point& p : f.pts) C.cairo_line_to(cr_, p.x + 0.5, p.y + 0.5);
    if (f.closed) C.cairo_close_path(cr_);
  }
  C.cairo_set_line_width(cr_, w);
  C.cairo_set_line_cap(cr_, cap == mf__ps_endcapflat ? CAIRO_LINE_CAP_BUTT
                            : cap == mf__ps_endcapsquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
  C.cairo_set_line_join(cr_, join == mf__ps_joinbevel ? CAIRO_LINE_JOIN_BEVEL
                             : join == mf__ps_joinmiter ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
  C.cairo_set_miter_limit(cr_, st_.miter);
  // Only geometric pens keep their dashes when wide; the lengths follow the width.
  std::vector<double> dashes;
  if (pen.style & mf__ps_geometric) {
    switch (style) {
      case mf__ps_dash: dashes = {3 * w, w}; break;
      case mf__ps_dot: dashes = {w, w}; break;
      case mf__ps_dashdot: dashes = {3 * w, w, w, w}; break;
      case mf__ps_dashdotdot: dashes = {3 * w, w, w, w, w, w}; break;
      case mf__ps_userstyle: {
        double sum = 0;
        for (double d : pen.dashes) {
          dashes.push_back(std::max(devlength(d), 0.0));
          sum += dashes.back();
        }
        // Falls back to a solid line. cairo puts its context into an error state when all dash
        // lengths are zero, and a pattern shorter than a pixel would cost many dashes for nothing
        // visible.
        if (sum < 1 || dashes.size() > 64) dashes.clear();
        break;
      }
      default: break;
    }
  }
  C.cairo_set_dash(cr_, dashes.empty() ? nullptr : dashes.data(), static_cast<int>(dashes.size()), 0);
  setop(st_.rop2);
  setrgb(C, cr_, rop2color(st_.rop2, pen.color));
  C.cairo_stroke(cr_);
  C.cairo_set_dash(cr_, nullptr, 0, 0);
}

// One-pixel lines as GDI steps them: every pixel from a point up to, not including, the next;
// styled pens count their pattern along the pixels, the gaps painted with the background colour
// when the background mode is opaque. The pixels are written straight into the surface, each once
// however many times the figures pass it, as the rasterizer would paint them.
void mf__canvas::cosmetic(const std::vector<figure>& figs, COLORREF color, uint32_t style) {
  // Lengths in pixels, drawn and skipped by turns: entries at even positions are drawn and those
  // at odd ones are gaps, so each list needs an even count.
  static const int kdash[] = {18, 6}, kdot[] = {3, 3}, kdashdot[] = {9, 6, 3, 6}, kdashdotdot[] = {9, 3, 3, 3, 3, 3},
                   kalt[] = {1, 1};
  const int* pat = nullptr;
  int npat = 0;
  switch (style) {
    case mf__ps_dash: pat = kdash, npat = 2; break;
    case mf__ps_dot: pat = kdot, npat = 2; break;
    case mf__ps_dashdot: pat = kdashdot, npat = 4; break;
    case mf__ps_dashdotdot: pat = kdashdotdot, npat = 6; break;
    case mf__ps_alternate: pat = kalt, npat = 2; break;
    default: break;
  }
  int patlen = 0;
  for (int i = 0; i < npat; ++i) patlen += pat[i];
  // Every step of every segment that can fall on the surface, as a number `i` along it.
  auto eachsegment = [&](auto&& fn) {
    // The pattern runs on across segments and figures instead of restarting at each corner. With
    // the 18, 6 dash, a first segment of 20 steps makes the next one begin inside the gap. Steps
    // off the surface count as well, so clipping does not shift the dashes.
    int64_t phase = 0;
    for (const figure& f : figs) {
      const size_t n = f.pts.size();
      if (n == 0) continue;
      const size_t segs = f.closed ? n : n - 1;
      for (size_t s = 0; s < segs; ++s) {
        const mf__point a = f.pts[s], b = f.pts[(s + 1) % n];
        const int64_t ax = static_cast<int64_t>(a.x), ay = static_cast<int64_t>(a.y);
        const int64_t dx = static_cast<int64_t>(b.x) - ax, dy = static_cast<int64_t>(b.y) - ay;
        const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        if (steps == 0) continue;
        double lo = 0, hi = static_cast<double>(steps);
        // Narrows the range of steps to those that can fall on the surface along one axis, with a
        // small margin; the exact test comes per pixel. For start -100, delta 200 over 200 steps
        // and size 50, it leaves 98 to 151. This keeps a line far larger than the surface from
        // being walked in full.
        auto limit = [&](int64_t start, int64_t delta, int32_t size) {
          if (delta == 0) {
            if (start < -1 || start > size) hi = -1;
            return;
          }
          double t0 = (-2.0 - start) * steps / delta, t1 = (size + 1.0 - start) * steps / delta;
          if (t0 > t1) std::swap(t0, t1);
          lo = std::max(lo, t0), hi = std::min(hi, t1);
        };
        limit(ax, dx, w_);
        limit(ay, dy, h_);
        if (hi >= lo) {
          const int64_t i0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(lo)) - 1);
          // i1 is exclusive and never passes `steps`, so a segment leaves its end point to
          // whichever segment starts there.
          const int64_t i1 = std::min<int64_t>(steps, static_cast<int64_t>(std::ceil(hi)) + 1);
          fn(ax, ay, dx, dy, steps, i0, i1, phase);
        }
        phase += steps;
      }
    }
  };
  // Paid for before a pixel is drawn: the steps, the rows they step into, finding each in the
  // clip, and for a raster operation that may not paint a pixel twice, sorting a mark for each.
  double pixels = 0, rows = 0, segments = 0;
  eachsegment([&](int64_t, int64_t, int64_t, int64_t dy, int64_t steps, int64_t i0, int64_t i1, int64_t) {
    pixels += double(i1 - i0);
    rows += double(i1 - i0) * double(std::llabs(dy)) / double(steps) + 1;
    segments += 1;
  });
  const std::vector<RECT>& clip = st_.hasclip ? st_.clip : metaclip_;
  // These operations give a different result when applied twice: a second difference restores the
  // pixel and a second multiply darkens it further. Operation 15 takes a maximum, so repeating it
  // changes nothing and it needs no marks.
  const bool once = st_.rop2 == 6 || st_.rop2 == 7 || st_.rop2 == 9;
  double perpixel = mf__cost::linepixel + (clip.size() > 1 ? mf__cost::clipsearch * std::log2(double(clip.size())) : 0);
  if (once) perpixel += mf__cost::sortstep * std::log2(pixels + 2);
  mf__hold held;
  if (!chargework(mf__cost::call + segments * mf__cost::linesegment + pixels * perpixel + rows * mf__cost::linerow) ||
      (once && !hold(held, pixels * sizeof(uint64_t))))
    return;
  const auto& C = plat__cairo();
  // Pixels are written directly into cairo's memory from here on, so its pending drawing must land
  // first. The matching mark_dirty at the end tells it about the changes.
  C.cairo_surface_flush(surf_);
  clipfinder inside(clip);
  std::vector<uint64_t> marks;
  if (once) marks.reserve(static_cast<size_t>(pixels));
  const uint32_t pen = mf__rgbof(rop2color(st_.rop2, color)), back = mf__rgbof(st_.bkcolor);
  // First the drawn parts, then the gaps in a second walk that runs just for a styled pen with an
  // opaque background. Gaps are written plainly in the background colour, without the raster
  // operation.
  for (const bool on : {true, false}) {
    if (!on && !(npat && st_.bkmode == OPAQUE)) break;
    eachsegment([&](int64_t ax, int64_t ay, int64_t dx, int64_t dy, int64_t steps, int64_t i0, int64_t i1,
                    int64_t phase) {
      // Rounded to the nearest pixel, halves away from the start: x = ax + sx * q with
      // q = floor((2 i |dx| + steps) / (2 steps)), its remainder carried from step to step.
      const int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1, adx = std::llabs(dx), ady = std::llabs(dy);
      const int64_t den = 2 * steps;
      // Starts at step i0 directly instead of walking there. With 8 steps and |dy| = 4, den is 16:
      // step 0 gives 8 / 16 = 0, and step 1 gives 16 / 16 = 1, the half rounded away from the
      // start. Coordinates up to 4194304 make products beyond 32 bits, hence int64_t.
      int64_t qx = (2 * i0 * adx + steps) / den, rx = (2 * i0 * adx + steps) % den;
      int64_t qy = (2 * i0 * ady + steps) / den, ry = (2 * i0 * ady + steps) % den;
      for (int64_t i = i0; i < i1; ++i) {
        const int64_t x = ax + sx * qx, y = ay + sy * qy;
        // Both remainders advance before the tests below, so a pixel skipped by `continue` still
        // moves the line on.
        if ((rx += 2 * adx) >= den) rx -= den, ++qx;
        if ((ry += 2 * ady) >= den) ry -= den, ++qy;
        if (x < 0 || y < 0 || x >= w_ || y >= h_) continue;
        if (npat) {
          int64_t k = (phase + i) % patlen;
          int seg = 0;
          while (k >= pat[seg]) k -= pat[seg++];
          if (((seg % 2) == 0) != on) continue;
        }
        if (!inside(static_cast<LONG>(x), static_cast<LONG>(y))) continue;
        if (on && once) {
          // A pixel is packed into one number, as 205 for row 2 and column 5 on a surface 100
          // wide. Sorting then brings repeats together for removal, and division by w_ recovers
          // the row.
          marks.push_back(uint64_t(y) * uint64_t(w_) + uint64_t(x));
          continue;
        }
        uint32_t& d = reinterpret_cast<uint32_t*>(px_ + static_cast<size_t>(stride_) * y)[x];
        d = on ? paintop(st_.rop2, pen, d) : back;
      }
    });
    if (on && once) {
      std::sort(marks.begin(), marks.end());
      marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
      for (uint64_t m : marks) {
        uint32_t& d = reinterpret_cast<uint32_t*>(px_ + static_cast<size_t>(stride_) * (m / uint64_t(w_)))[m % uint64_t(w_)];
        d = paintop(st_.rop2, pen, d);
      }
    }
  }
  C.cairo_surface_mark_dirty(surf_);
}

// Paints device rectangles in one fill with the operation given, not the one in st_. It charges
// nothing, so the caller has to pay beforehand.
void mf__canvas::fillrects(const std::vector<RECT>& rects, uint32_t rgb, int32_t op) {
  if (rects.empty()) return;
  const auto& C = plat__cairo();
  C.cairo_new_path(cr_);
  for (const RECT& r : rects) C.cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // With the winding rule, overlapping rectangles are painted as one area; even-odd would leave
  // holes where two meet.
  C.cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  setop(op);
  setrgb(C, cr_, rgb);
  C.cairo_fill(cr_);
}

// The common exit for finished figures. Inside a path bracket the outlines are added to the path
// and nothing is drawn, nor are the separate fill figures used. Otherwise the fill comes first and
// the stroke goes on top. The outlines are moved from, so the caller must not rely on their points
// afterwards.
void mf__canvas::emit(std::vector<figure>& strokefigs, std::vector<figure>* fillfigs, bool fill, bool stroke) {
  if (inpath_) {
    for (auto& f : strokefigs) {
      if (f.pts.empty() || !hold(pathheld_, double(f.pts.size()) * sizeof(mf__point))) continue;
      path_.push_back(std::move(f));
    }
    pathfigopen_ = !path_.empty() && !path_.back().closed && !strokefigs.empty() && !strokefigs.back().closed;
    return;
  }
  if (fill) fillfigures(fillfigs ? *fillfigs : strokefigs, st_.brush, st_.fillmode);
  if (stroke && !spent_) strokefigures(strokefigs);
}

// Adds points to the path, either as a new figure or as a continuation of the open one. Nothing is
// added when the memory for them is refused.
void mf__canvas::pathappend(const std::vector<mf__point>& devpts, bool startnew) {
  if (devpts.empty() || !hold(pathheld_, double(devpts.size()) * sizeof(mf__point))) return;
  if (startnew || !pathfigopen_ || path_.empty()) {
    path_.push_back(figure{devpts, false});
  } else {
    auto& pts = path_.back().pts;
    // Callers that continue from the current position send it as their first point, and it is
    // dropped when the figure already ends there: 0,0 to 5,0 followed by 5,0 to 5,5 makes three
    // points, not four.
    size_t from = (!pts.empty() && pts.back().x == devpts[0].x && pts.back().y == devpts[0].y) ? 1 : 0;
    pts.insert(pts.end(), devpts.begin() + static_cast<ptrdiff_t>(from), devpts.end());
  }
  pathfigopen_ = true;
}

// ---- lines and polygons ----

void mf__canvas::moveto(double x, double y) {
  // The position is kept in logical units and mapped when it is used, so a later change of mapping
  // affects it. In a path the next line starts a new figure.
  st_.cp = {x, y};
  if (inpath_) pathfigopen_ = false;
}

void mf__canvas::lineto(double x, double y) {
  std::vector<mf__point> pts{dev(st_.cp.x, st_.cp.y), dev(x, y)};
  st_.cp = {x, y};
  openfigure(figure{std::move(pts), false}, false);
}

void mf__canvas::openfigure(figure f, bool startnew) {
  if (inpath_) {
    pathappend(f.pts, startnew);
    return;
  }
  std::vector<figure> figs{std::move(f)};
  emit(figs, nullptr, false, true);
}

void mf__canvas::polyline(const std::vector<mf__point>& pts) {
  mf__hold held;
  if (pts.size() < 2 || !holdpoints(held, pts.size())) return;
  figure f;
  f.pts.reserve(pts.size());
  for (const auto& p : pts) f.pts.push_back(dev(p.x, p.y));
  openfigure(std::move(f), true);
}

// Draws from the current position and leaves it at the last point, whereas polyline neither reads
// nor moves it.
void mf__canvas::polylineto(const std::vector<mf__point>& pts) {
  mf__hold held;
  if (pts.empty() || !holdpoints(held, pts.size() + 1)) return;
  figure f;
  f.pts.reserve(pts.size() + 1);
  f.pts.push_back(dev(st_.cp.x, st_.cp.y));
  for (const auto& p : pts) f.pts.push_back(dev(p.x, p.y));
  st_.cp = pts.back();
  openfigure(std::move(f), false);
}

void mf__canvas::polygon(const std::vector<mf__point>& pts) { polypolygon({pts}); }

// The polygons are filled together in one call, so the fill mode works across them: with even-odd,
// a square inside another leaves a hole. Polygons of fewer than two points are left out.
void mf__canvas::polypolygon(const std::vector<std::vector<mf__point>>& polys) {
  size_t n = 0;
  for (const auto& poly : polys) n += poly.size();
  mf__hold held;
  if (!holdpoints(held, n)) return;
  std::vector<figure> figs;
  for (const auto& poly : polys) {
    if (poly.size() < 2) continue;
    figure f;
    f.closed = true;
    for (const auto& p : poly) f.pts.push_back(dev(p.x, p.y));
    figs.push_back(std::move(f));
  }
  if (figs.empty()) return;
  // Clearing the flag before and after keeps the polygons apart from an open figure in the path
  // and from lines that follow.
  if (inpath_) pathfigopen_ = false;
  emit(figs, nullptr, true, true);
  if (inpath_) pathfigopen_ = false;
}

void mf__canvas::polypolyline(const std::vector<std::vector<mf__point>>& polys) {
  for (const auto& p : polys) {
    polyline(p);
    if (spent_) return;
  }
}

int mf__canvas::bezierpieces(mf__point p0, mf__point p1, mf__point p2, mf__point p3) {
  double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
               std::hypot(p3.x - p2.x, p3.y - p2.y);
  // The number of pieces grows with the square root of the control polygon's length: 100 pixels
  // give 15. flatten counts with this function and bezierpoints draws with it, so both must be
  // given the same points.
  return std::clamp(static_cast<int>(std::sqrt(len) * 1.5), 1, 256);
}

void mf__canvas::bezierpoints(std::vector<mf__point>& out, mf__point p0, mf__point p1, mf__point p2, mf__point p3) {
  const int n = bezierpieces(p0, p1, p2, p3);
  // Starts at 1 because the curve's first point is already in the list, as the start of the figure
  // or the end of the previous curve.
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({std::floor(a * p0.x + b * p1.x + c * p2.x + d * p3.x + 0.5),
                   std::floor(a * p0.y + b * p1.y + c * p2.y + d * p3.y + 0.5)});
  }
}

// Turns a chain of curves into one run of output points, each curve starting where the last ended.
// `from` is the index of the first control point, and trailing points that do not make up three
// are ignored. On false, `f` is untouched and the caller gives up.
bool mf__canvas::flatten(figure& f, mf__point start, const std::vector<mf__point>& pts, size_t from, mf__hold& held) {
  // The pieces of every curve are counted and paid for before any point is made.
  double n = 1;
  mf__point prev = start;
  for (size_t i = from; i + 2 < pts.size(); i += 3) {
    n += bezierpieces(devexact(prev.x, prev.y), devexact(pts[i].x, pts[i].y), devexact(pts[i + 1].x, pts[i + 1].y),
                      devexact(pts[i + 2].x, pts[i + 2].y));
    prev = pts[i + 2];
  }
  if (!chargework(n * mf__cost::point) || !holdpoints(held, static_cast<size_t>(n))) return false;
  f.pts.reserve(static_cast<size_t>(n));
  f.pts.push_back(dev(start.x, start.y));
  prev = start;
  for (size_t i = from; i + 2 < pts.size(); i += 3) {
    bezierpoints(f.pts, devexact(prev.x, prev.y), devexact(pts[i].x, pts[i].y), devexact(pts[i + 1].x, pts[i + 1].y),
                 devexact(pts[i + 2].x, pts[i + 2].y));
    prev = pts[i + 2];
  }
  return true;
}

void mf__canvas::polybezier(const std::vector<mf__point>& pts) {
  // The first point is the start and each curve takes three more, so 4, 7 or 10 points are
  // accepted. polybezierto starts at the current position and takes multiples of three.
  if (pts.size() < 4 || (pts.size() - 1) % 3 != 0) return;
  figure f;
  mf__hold held;
  if (!flatten(f, pts[0], pts, 1, held)) return;
  openfigure(std::move(f), true);
}

void mf__canvas::polybezierto(const std::vector<mf__point>& pts) {
  if (pts.size() < 3 || pts.size() % 3 != 0) return;
  figure f;
  mf__hold held;
  if (!flatten(f, st_.cp, pts, 0, held)) return;
  st_.cp = pts.back();
  openfigure(std::move(f), false);
}

void mf__canvas::polydraw(const std::vector<mf__point>& pts, const std::vector<uint8_t>& types) {
  // Drawn as the path it describes, then stroked, as the call does outside a path bracket.
  const bool wasinpath = inpath_;
  std::vector<figure> saved;
  mf__hold savedheld;
  if (!wasinpath) {
    // Outside a bracket, path_ and its memory hold are set aside and borrowed, so that moveto,
    // lineto and polybezierto collect figures instead of drawing. The earlier path returns once
    // this is done.
    saved.swap(path_);
    std::swap(savedheld, pathheld_);
    inpath_ = true;
    pathfigopen_ = false;
  }
  for (size_t i = 0; i < pts.size() && i < types.size(); ++i) {
    // The low bit asks for the figure to be closed after the point; the rest gives the kind: 6
    // moves, 2 draws a line and 4 starts a group of three curve points.
    const uint8_t t = types[i] & 0xFE;
    if (t == 6) {
      moveto(pts[i].x, pts[i].y);
    } else if (t == 2) {
      lineto(pts[i].x, pts[i].y);
    } else if (t == 4 && i + 2 < pts.size() && i + 2 < types.size()) {
      polybezierto({pts[i], pts[i + 1], pts[i + 2]});
      // Skips to the last point of the curve, whose own low bit then decides about closing.
      i += 2;
    } else {
      break;
    }
    if (types[i] & 1) closefigure();
  }
  if (!wasinpath) {
    inpath_ = false;
    std::vector<figure> figs;
    figs.swap(path_);
    path_.swap(saved);
    strokefigures(figs);
    pathheld_ = std::move(savedheld);
  }
}

// ---- shapes in a rectangle ----

void mf__canvas::arcpoints(std::vector<mf__point>& out, double cx, double cy, double rx, double ry, double a0,
                           double sweep, const mf__xform& todevice) {
  // The ellipse on the output is the unit circle carried by u = M(rx, 0) and v = M(0, ry); a chord
  // of angle d strays at most r (1 - cos(d / 2)) ~ r d^2 / 8 from it, r being the longest radius
  // (the larger singular value of [u v]). Steps of sqrt(2 / r) keep that within a quarter pixel.
  const double ux = todevice.m11 * rx, uy = todevice.m12 * rx, vx = todevice.m21 * ry, vy = todevice.m22 * ry;
  const double a = ux * ux + uy * uy, c = vx * vx + vy * vy, b = ux * vx + uy * vy;
  // The larger singular value, from the lengths and dot product of u and v. Without rotation it is
  // simply the longer radius: 30 and 40 give a = 900, c = 1600, b = 0, and sqrt(1250 + 350) = 40.
  double r = std::sqrt((a + c) / 2 + std::sqrt((a - c) * (a - c) / 4 + b * b));
  r = std::isfinite(r) ? std::clamp(r, 1.0, kmaxcoord) : 1.0;
  // A full circle of radius 200 takes ceil(2 pi * 10) = 63 steps. At least two steps are made, and
  // both ends are included, so callers can count on three points or more.
  int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) * std::sqrt(r / 2))), 2, 1024);
  for (int i = 0; i <= n; ++i) {
    double t = a0 + sweep * i / n;
    out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
}

void mf__canvas::rectshape(int kind, double l, double t, double r, double b, double rw, double rh, double xs,
                           double ys, double xe, double ye) {
  // kind: 0 rectangle, 1 rounded rectangle, 2 ellipse, 3 arc, 4 chord, 5 pie, 6 arc continuing
  // the current position.
  const bool open = kind == 3 || kind == 6;
  const bool nullpen = (st_.pen.style & mf__ps_stylemask) == mf__ps_null;
  const bool aligned = axisaligned();
  // Axis-aligned shapes are built in output pixels already; others in logical units.
  const mf__xform curves = aligned ? mf__xform() : xf();
  // Outlines run through pixel centres: on the output grid a box covers its left and top edge up
  // to, not including, its right and bottom edge; without a pen the fill is a pixel smaller.
  auto build = [&](double L, double T, double R, double B, double sxs, double sys, double sxe, double sye,
                   bool mirrored, std::vector<mf__point>& pts, mf__point* endpoint) {
    const double cx = (L + R) / 2, cy = (T + B) / 2, ax = (R - L) / 2, ay = (B - T) / 2;
    switch (kind) {
      case 0:
        pts = {{L, T}, {R, T}, {R, B}, {L, B}};
        break;
      case 1: {
        // Corners are capped at half the box, so large ones meet in the middle rather than cross.
        double qx = std::min(std::fabs(rw) / 2, (R - L) / 2), qy = std::min(std::fabs(rh) / 2, (B - T) / 2);
        // The corners follow clockwise from the top right, since angles grow clockwise with y
        // downwards. The straight sides come from joining the end of one arc to the start of the
        // next.
        arcpoints(pts, R - qx, T + qy, qx, qy, -kpi / 2, kpi / 2, curves);
        arcpoints(pts, R - qx, B - qy, qx, qy, 0, kpi / 2, curves);
        arcpoints(pts, L + qx, B - qy, qx, qy, kpi / 2, kpi / 2, curves);
        arcpoints(pts, L + qx, T + qy, qx, qy, kpi, kpi / 2, curves);
        break;
      }
      case 2:
        arcpoints(pts, cx, cy, ax, ay, 0, 2 * kpi, curves);
        break;
      default: {
        if (ax <= 0 || ay <= 0) break;
        // The arc's ends are given by points that need not lie on the ellipse. Scaling each offset
        // by the other radius turns the direction into the ellipse's own parameter: radii 20 and
        // 10 with an offset of 20, 10 give atan2(200, 200), or 45 degrees.
        double t0 = std::atan2((sys - cy) * ax, (sxs - cx) * ay);
        double t1 = std::atan2((sye - cy) * ax, (sxe - cx) * ay);
        // Counter-clockwise as seen on the output unless the arc direction says otherwise; on a
        // mirrored grid the angle runs the other way.
        bool cw = st_.clockwise != mirrored;
        // The loops below bring the sweep above 0 and up to a full turn, so equal start and end
        // directions draw the whole ellipse.
        double sweep = cw ? t1 - t0 : t0 - t1;
        while (sweep <= 1e-9) sweep += 2 * kpi;
        while (sweep > 2 * kpi + 1e-9) sweep -= 2 * kpi;
        if (kind == 5) pts.push_back({cx, cy});
        arcpoints(pts, cx, cy, ax, ay, t0, cw ? sweep : -sweep, curves);
        if (endpoint) *endpoint = pts.back();
        break;
      }
    }
  };
  std::vector<figure> strokefigs(1), fillfigs(1);
  mf__point end{0, 0};
  if (aligned) {
    mf__point p0 = dev(l, t), p1 = dev(r, b);
    double L = std::min(p0.x, p1.x), R = std::max(p0.x, p1.x), T = std::min(p0.y, p1.y), B = std::max(p0.y, p1.y);
    if (R - L < 1 || B - T < 1) return;
    mf__point s = devexact(xs, ys), e = devexact(xe, ye);
    const mf__xform& m = xf();
    double qx = std::fabs(rw * m.m11), qy = std::fabs(rh * m.m22);
    rw = qx, rh = qy;
    double inset = 0;
    // A pen that must stay inside the frame moves the box in by half its width, rounded down: 2
    // pixels for a pen of 5. The size is checked again because this may leave no box.
    if ((st_.pen.style & mf__ps_stylemask) == mf__ps_insideframe && st_.pen.width > 0) {
      double w = std::floor(devlength(st_.pen.width) + 0.5);
      if (w > 1) inset = std::floor(w / 2);
    }
    L += inset, T += inset, R -= inset, B -= inset;
    if (R - L < 1 || B - T < 1) return;
    // For a box from 0 to 10 the outline runs from 0 to 9 through pixel centres, while the fill is
    // built to 10 and covers pixels 0 to 9. Without a pen the fill uses the outline's points and
    // stops at pixel 8.
    build(L, T, R - 1, B - 1, s.x, s.y, e.x, e.y, false, strokefigs[0].pts, &end);
    if (nullpen) fillfigs[0].pts = strokefigs[0].pts;
    else build(L, T, R, B, s.x, s.y, e.x, e.y, false, fillfigs[0].pts, nullptr);
    for (auto* v : {&strokefigs[0].pts, &fillfigs[0].pts})
      for (auto& p : *v) p = {std::floor(p.x + 0.5), std::floor(p.y + 0.5)};
  } else {
    // Built in logical units and carried over point by point.
    const mf__xform& m = xf();
    // A negative determinant flips the picture, which reverses the way an angle turns on the
    // output. The aligned branch passes false because it builds directly in output pixels.
    bool mirrored = (m.m11 * m.m22 - m.m12 * m.m21) < 0;
    std::vector<mf__point> pts;
    build(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), xs, ys, xe, ye, mirrored, pts, &end);
    for (const auto& p : pts) strokefigs[0].pts.push_back(dev(p.x, p.y));
    fillfigs[0].pts = strokefigs[0].pts;
    end = devexact(end.x, end.y);
  }
  if (strokefigs[0].pts.empty()) return;
  strokefigs[0].closed = !open;
  fillfigs[0].closed = true;
  if (kind == 6) {
    // ArcTo: a line from the current position to the arc's start, and the position moves to its end.
    strokefigs[0].pts.insert(strokefigs[0].pts.begin(), dev(st_.cp.x, st_.cp.y));
    const mf__xform& m = xf();
    if (m.invertible()) {
      double det = m.m11 * m.m22 - m.m12 * m.m21;
      double x = end.x - m.dx, y = end.y - m.dy;
      // Carries the arc's end back to logical units by inverting the mapping. With scale 2 and dx
      // = 10, an end at 30 gives (20 * 2) / 4 = 10. If the mapping cannot be inverted, the
      // position stays where it was.
      st_.cp = {(x * m.m22 - y * m.m21) / det, (y * m.m11 - x * m.m12) / det};
    }
    if (inpath_) {
      pathappend(strokefigs[0].pts, false);
      return;
    }
  }
  if (inpath_) pathfigopen_ = false;
  emit(strokefigs, &fillfigs, !open, true);
  if (inpath_) pathfigopen_ = false;
}

void mf__canvas::rectangle(double l, double t, double r, double b) { rectshape(0, l, t, r, b, 0, 0, 0, 0, 0, 0); }
void mf__canvas::roundrect(double l, double t, double r, double b, double w, double h) {
  rectshape(1, l, t, r, b, w, h, 0, 0, 0, 0);
}
void mf__canvas::ellipse(double l, double t, double r, double b) { rectshape(2, l, t, r, b, 0, 0, 0, 0, 0, 0); }
void mf__canvas::arc(arckind k, double l, double t, double r, double b, double xs, double ys, double xe, double ye) {
  int kind = k == arckind::arc ? 3 : k == arckind::chord ? 4 : k == arckind::pie ? 5 : 6;
  rectshape(kind, l, t, r, b, 0, 0, xs, ys, xe, ye);
}

void mf__canvas::anglearc(double x, double y, double radius, double start, double sweep) {
  if (!std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(radius)) return;
  // Limits the arc to four turns either way.
  sweep = std::clamp(sweep, -360.0 * 4, 360.0 * 4);
  std::vector<mf__point> logical;
  // Angles count counter-clockwise from the x axis with y growing downwards, as drawn.
  double a0 = -start * kpi / 180, sw = -sweep * kpi / 180;
  // The negated angles count counter-clockwise on the output: a start of 90 degrees gives -pi / 2,
  // the point straight above the centre.
  arcpoints(logical, x, y, radius, radius, a0, sw, xf());
  // A line joins the current position to the arc's start, and the position then moves to the arc's
  // end.
  std::vector<mf__point> pts{dev(st_.cp.x, st_.cp.y)};
  for (const auto& p : logical) pts.push_back(dev(p.x, p.y));
  st_.cp = logical.back();
  if (inpath_) {
    pathappend(pts, false);
    return;
  }
  std::vector<figure> figs{figure{std::move(pts), false}};
  emit(figs, nullptr, false, true);
}

// ---- paths ----

void mf__canvas::clearpath() {
  // The swap frees the vector's storage, which clear() would keep, so that the bytes given back to
  // the budget next are really released.
  std::vector<figure>().swap(path_);
  pathheld_.give();
}

void mf__canvas::beginpath() {
  clearpath();
  widened_ = false;
  inpath_ = true;
  pathfigopen_ = false;
}

void mf__canvas::abortpath() {
  clearpath();
  inpath_ = false;
  pathfigopen_ = false;
}

void mf__canvas::closefigure() {
  // Marks the figure closed without adding a point. The flag cleared next makes whatever follows
  // start a new figure; the current position does not move.
  if (inpath_ && !path_.empty() && pathfigopen_) path_.back().closed = true;
  pathfigopen_ = false;
}

void mf__canvas::fillpath() {
  // A path can be painted only once its bracket has ended. Painting uses it up.
  if (inpath_) return;
  if (widened_) {
    // The pen's stroke in the brush's colour.
    if (st_.brush.style != mf__bs_null) {
      // The pen is borrowed: it strokes in the brush's colour, solid if it was a null pen, and is
      // put back afterwards.
      const mf__pen pen = st_.pen;
      st_.pen.color = st_.brush.color;
      if ((st_.pen.style & mf__ps_stylemask) == mf__ps_null) st_.pen.style = mf__ps_solid;
      strokefigures(path_);
      st_.pen = pen;
    }
  } else {
    fillfigures(path_, st_.brush, st_.fillmode);
  }
  clearpath();
  widened_ = false;
}

void mf__canvas::strokepath() {
  if (inpath_) return;
  strokefigures(path_);
  clearpath();
}

void mf__canvas::strokeandfillpath() {
  if (inpath_) return;
  // The fill goes first so that the outline stays visible on top of it.
  fillfigures(path_, st_.brush, st_.fillmode);
  if (!spent_) strokefigures(path_);
  clearpath();
  widened_ = false;
}

void mf__canvas::widenpath() {
  // A widened path is filled as the pen would stroke it: the outline is kept and a later fill
  // strokes it with the pen's width in the brush's colour.
  if (inpath_) return;
  widened_ = true;
}

void mf__canvas::selectclippath(int32_t mode) {
  if (inpath_ || path_.empty()) return;
  // The path's inside, pixel by pixel, as rows of spans.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& f : path_)
    for (const auto& p : f.pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  // The mask covers just the part of the path's box that lies on the surface. If nothing is left,
  // the list of rectangles stays empty, and copying it makes a clip that hides everything.
  const int32_t bx = static_cast<int32_t>(std::clamp(x0, 0.0, double(w_)));
  const int32_t by = static_cast<int32_t>(std::clamp(y0, 0.0, double(h_)));
  const int32_t bw = static_cast<int32_t>(std::clamp(x1, 0.0, double(w_))) - bx;
  const int32_t bh = static_cast<int32_t>(std::clamp(y1, 0.0, double(h_))) - by;
  std::vector<RECT> rects;
  mf__hold held, rectsheld;
  // The mask is filled as any figure is, then read pixel by pixel.
  if (bw > 0 && bh > 0 && chargefill(path_, true, 0, 0, paint::pattern, held) &&
      hold(held, (double(bw) + 4) * bh)) {
    const auto& C = plat__cairo();
    cairo_surface_t* mask = C.cairo_image_surface_create(CAIRO_FORMAT_A8, bw, bh);
    cairo_t* mc = C.cairo_create(mask);
    if (C.cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS && C.cairo_status(mc) == CAIRO_STATUS_SUCCESS) {
      // Without antialiasing a mask pixel is inside or outside, so the scan below can test for
      // nonzero.
      C.cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
      C.cairo_set_fill_rule(mc, st_.fillmode == mf__winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      for (const auto& f : path_) {
        if (f.pts.size() < 2) continue;
        C.cairo_move_to(mc, f.pts[0].x - bx, f.pts[0].y - by);
        for (const auto& p : f.pts) C.cairo_line_to(mc, p.x - bx, p.y - by);
        C.cairo_close_path(mc);
      }
      C.cairo_set_source_rgb(mc, 0, 0, 0);
      C.cairo_fill(mc);
      C.cairo_surface_flush(mask);
      const uint8_t* data = C.cairo_image_surface_get_data(mask);
      const int32_t ms = C.cairo_image_surface_get_stride(mask);
      std::vector<RECT> prev, cur;
      for (int32_t y = 0; y < bh && data; ++y) {
        cur.clear();
        const uint8_t* row = data + static_cast<size_t>(ms) * y;
        for (int32_t x = 0; x < bw;) {
          if (!row[x]) {
            ++x;
            continue;
          }
          int32_t s = x;
          while (x < bw && row[x]) ++x;
          cur.push_back(RECT{bx + s, by + y, bx + x, by + y + 1});
        }
        // Rows whose spans repeat the row above extend its rectangles.
        bool same = cur.size() == prev.size();
        for (size_t i = 0; same && i < cur.size(); ++i) same = cur[i].left == prev[i].left && cur[i].right == prev[i].right;
        if (same && !cur.empty()) {
          // The rectangles of the row above are the last ones in the list, in the same order, so
          // their bottoms can be moved down in place. A square of 10 by 10 pixels thus becomes one
          // rectangle instead of ten.
          for (size_t i = 0; i < cur.size(); ++i) ++rects[rects.size() - cur.size() + i].bottom;
        } else {
          // The list's size is not known beforehand, so it is paid for row by row. A refusal sets
          // spent_, and the check after the cleanup then leaves the old clip in place instead of
          // using half a region.
          if (!hold(rectsheld, double(cur.size()) * sizeof(RECT))) break;
          rects.insert(rects.end(), cur.begin(), cur.end());
        }
        prev = cur;
      }
    }
    // cairo returns an error object rather than null when creation fails, so both are destroyed on
    // either outcome.
    C.cairo_destroy(mc);
    C.cairo_surface_destroy(mask);
  }
  clearpath();
  if (spent_) return;
  if (mode == mf__rgn_copy) setclip(std::move(rects));
  else if (mode >= mf__rgn_and && mode <= mf__rgn_diff)
    setclip(regionop(st_.hasclip ? st_.clip : metaclip_, rects, mode));
}

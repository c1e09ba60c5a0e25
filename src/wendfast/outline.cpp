// Ops 117 to 119 and 121 with their noise variants; see outline.h.
#include "wendfast/outline.h"

#include <algorithm>

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/gradient.h"
#include "wendfast/noise.h"
#include "wendfast/ops.h"

namespace {

// Visits the outline pixels of the destination area in drawing order: f(x, y) for each pixel that
// lies inside the clip and the area and passes the mask test.
template <class F>
void walkoutline(const trovovizacontext& c, const trovovizacorner& shape, F f) {
  const trovovizasurface& d = c.dest;
  const int64_t left = d.left, right = d.right, top = d.top, bottom = d.bottom;
  const int64_t halfx = left + d.areawidth / 2 - 1, halfy = top + d.areaheight / 2 - 1;
  const int32_t w = shape.width, h = shape.height;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  auto put = [&](int64_t x, int64_t y) {
    if (x < d.clipleft || x > d.clipright || y < d.cliptop || y > d.clipbottom) return;
    if (x < left || x > right || y < top || y > bottom) return;
    if (masked && c.maskrows[y][x] != mv) return;
    f(int32_t(x), int32_t(y));
  };
  auto cell = [&](int64_t r, int64_t col) { return shape.cells[r][col][3] != 0; };
  auto cornerrow = [&](int64_t y, int64_t r) {
    for (int64_t x = left; x <= left + w - 1; ++x)
      if (cell(r, x - left) && x <= halfx) put(x, y);
    for (int64_t x = right - w + 1; x <= right; ++x)
      if (cell(r, right - x) && x > halfx) put(x, y);
  };
  for (int64_t y = top; y <= top + h - 1; ++y)
    if (y <= halfy) cornerrow(y, y - top);
  for (int64_t y = bottom - h + 1; y <= bottom; ++y)
    if (y > halfy) cornerrow(y, bottom - y);
  // The sides and edges walk only the part the clip lets through: pixels outside it are never
  // drawn and move nothing (not even the noise), so a huge, mostly hidden area costs what shows.
  const int64_t cl = d.clipleft, cr = d.clipright, ct = d.cliptop, cb = d.clipbottom;
  const bool sides = (left >= cl && left <= cr) || (right >= cl && right <= cr);
  if (sides)
    for (int64_t y = std::max(top + h, ct); y <= std::min(bottom - h, cb); ++y) {
      put(left, y);
      if (right != left) put(right, y);
    }
  const int64_t v = w > 0 ? w : 1;
  const int64_t x0 = std::max(left + v, cl), x1 = std::min(right - v, cr);
  if (top >= ct && top <= cb)
    for (int64_t x = x0; x <= x1; ++x) put(x, top);
  if (bottom != top && bottom >= ct && bottom <= cb)
    for (int64_t x = x0; x <= x1; ++x) put(x, bottom);
}

const trovovizacorner* outlineof(const trovovizacontext& c) {
  return c.cornershape ? c.cornershape->outline : nullptr;
}

bool frameready(const trovovizacontext& c) {
  return c.dest.bound && c.opacity > 0 && c.dest.state != fd__outside && c.dest.kind == fd__surfimage &&
         outlineof(c) != nullptr;
}

// The noise blend of one pixel toward colour value bytes (pixel form), one shift after the sum.
inline void noisepixel(uint8_t* p, uint32_t colour, uint32_t a) {
  const int32_t n = fd__noisescaled[fd__noiseposition];
  for (int i = 0; i < 3; ++i) {
    int32_t v = int32_t((colour >> (8 * i)) & 255) + n - fd__noiselevel;
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    p[i] = uint8_t((p[i] * (255 - a) + uint32_t(v) * a) >> 8);
  }
  fd__noiseposition = uint16_t(fd__noiseposition >= fd__noisesize - 1 ? 0 : fd__noiseposition + 1);
}

// Shared body of ops 117 and 121: picks the routine and colours each outline pixel; `gradient` gives
// each row the two-part row colour over the whole area.
void frame(bool gradient) {
  trovovizacontext& c = fd__current();
  if (!frameready(c)) return;
  const trovovizasurface& d = c.dest;
  const bool noise = c.param[0] > 0;
  const bool opaque = c.opacity >= 255;
  const int32_t base = gradient ? (noise ? 7700 : opaque ? 7500 : 7600) : (noise ? 7200 : opaque ? 7000 : 7100);
  fdroutine = base;
  fd__addpixelrows(2 * int64_t(d.areaheight) + 2 * int64_t(d.areawidth), 1);
  if (d.bits != 24 && d.bits != 32) {
    fd__pixelcommit();
    return;
  }
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  fdroutine = base + d.bits + (masked ? 1 : 0);
  const bool is32 = d.bits == 32;
  const int32_t step = d.bits / 8;
  const uint32_t o = uint32_t(c.opacity), inv = 255 - o;
  tfastramp ramp;
  if (gradient) ramp.setup(c, d.top, d.bottom, c.colour);
  int32_t rowy = INT32_MIN;
  uint32_t rowcolour = c.colour25();
  auto colourat = [&](int32_t y) {
    if (!gradient) return rowcolour;
    if (y != rowy) {
      rowy = y;
      rowcolour = ramp.at(y);
    }
    return rowcolour;
  };
  walkoutline(c, *outlineof(c), [&](int32_t x, int32_t y) {
    uint8_t* p = d.rows[y] + int64_t(x) * step;
    const uint32_t col = colourat(y);
    if (noise) {
      noisepixel(p, col, o);
    } else if (opaque) {
      p[0] = uint8_t(col);
      p[1] = uint8_t(col >> 8);
      p[2] = uint8_t(col >> 16);
      if (gradient && is32) p[3] = uint8_t(col >> 24);
    } else {
      for (int i = 0; i < 3; ++i) p[i] = uint8_t(((inv * p[i]) >> 8) + ((o * ((col >> (8 * i)) & 255)) >> 8));
    }
  });
  fd__pixelcommit();
}

// Rings (left + e, top + e, right - e, bottom - e) for e = 0 .. count - 1 until one turns inside
// out; each sets the area and runs op 117. `colour` sets colour 25 for ring e first.
template <class C>
void rings(int32_t count, C colour) {
  trovovizacontext& c = fd__current();
  const int32_t l = c.dest.left, t = c.dest.top, r = c.dest.right, b = c.dest.bottom;
  for (int32_t e = 0; e < count; ++e) {
    const tarea ring{l + e, t + e, r - e, b - e};
    if (ring.right < ring.left || ring.bottom < ring.top) break;
    fd__setrect(40, ring);
    colour(e);
    fd__op(117);
  }
}

}  // namespace

void fd__opframe() { frame(false); }
void fd__opgradientround() { frame(true); }

void fd__opbevel() {
  trovovizacontext& c = fd__current();
  if (!frameready(c) || c.gradientcount <= 0) return;
  fdroutine = 8000;
  rings(c.gradientcount, [&](int32_t e) {
    const uint32_t v = c.gradient[e];
    fd__setcolorparts(25, int32_t((v >> 16) & 255), int32_t((v >> 8) & 255), int32_t(v & 255), int32_t(v >> 24));
  });
}

void fd__opthickframe() {
  fdroutine = 8100;
  trovovizacontext& c = fd__current();
  if (!frameready(c) || c.param[1] <= 0) return;
  rings(c.param[1], [](int32_t) {});
}

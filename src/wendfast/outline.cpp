// Ops 117 to 119 and 121 with their noise variants; see outline.h.
#include "wendfast/outline.h"

#include <algorithm>

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/gradient.h"
#include "wendfast/noise.h"
#include "wendfast/ops.h"

namespace {

// Visits the outline pixels of the destination area in drawing order: pixel(x, y) for each corner
// and side pixel, run(y, x0, x1) for each stretch of a straight edge, in both cases only for pixels
// that lie inside the clip and the area and pass the mask test. The corner walks test every pixel;
// the sides and edges are clipped once and only the mask is tested per pixel.
template <class P, class R>
void walkoutline(const trovovizacontext& c, const trovovizacorner& shape, P pixel, R run) {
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
    pixel(int32_t(x), int32_t(y));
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
  // Side pixels stay in pairs row by row (the noise order); both columns lie inside the area.
  const int64_t cl = d.clipleft, cr = d.clipright, ct = d.cliptop, cb = d.clipbottom;
  const bool leftin = left >= cl && left <= cr, rightin = right != left && right >= cl && right <= cr;
  if (leftin || rightin) {
    const int32_t xl = int32_t(left), xr = int32_t(right);
    for (int64_t y = std::max(top + h, ct); y <= std::min(bottom - h, cb); ++y) {
      const uint8_t* m = masked ? c.maskrows[y] : nullptr;
      if (leftin && (!m || m[xl] == mv)) pixel(xl, int32_t(y));
      if (rightin && (!m || m[xr] == mv)) pixel(xr, int32_t(y));
    }
  }
  const int64_t v = w > 0 ? w : 1;
  const int64_t x0 = std::max(left + v, cl), x1 = std::min(right - v, cr);
  if (x0 > x1) return;
  auto edge = [&](int64_t y) {
    if (!masked) {
      run(int32_t(y), int32_t(x0), int32_t(x1));
      return;
    }
    const uint8_t* m = c.maskrows[y];
    for (int64_t x = x0; x <= x1;) {
      while (x <= x1 && m[x] != mv) ++x;
      const int64_t s = x;
      while (x <= x1 && m[x] == mv) ++x;
      if (s < x) run(int32_t(y), int32_t(s), int32_t(x - 1));
    }
  };
  if (top >= ct && top <= cb) edge(top);
  if (bottom != top && bottom >= ct && bottom <= cb) edge(bottom);
}

const trovovizacorner* outlineof(const trovovizacontext& c) {
  return c.cornershape ? c.cornershape->outline : nullptr;
}

bool frameready(const trovovizacontext& c) {
  return c.dest.bound && c.opacity > 0 && c.dest.state != fd__outside && c.dest.kind == fd__surfimage &&
         outlineof(c) != nullptr;
}

// Pixel writers for one colour (pixel form): opaque (the first n bytes), blended at the opacity,
// and blended with the noise texture (one noise byte per pixel in the order given).
template <int n>
struct tsolidpen {
  uint8_t b[4] = {};
  explicit tsolidpen(uint32_t) {}
  void set(uint32_t col) {
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(col >> (8 * i));
  }
  void one(uint8_t* p) const {
    for (int i = 0; i < n; ++i) p[i] = b[i];
  }
  template <int step>
  void run(uint8_t* p, uint8_t* e) const {
    for (; p <= e; p += step) one(p);
  }
};
struct tblendpen {
  uint32_t inv, o, add[3] = {};
  explicit tblendpen(uint32_t opacity) : inv(255 - opacity), o(opacity) {}
  void set(uint32_t col) {
    for (int i = 0; i < 3; ++i) add[i] = (o * ((col >> (8 * i)) & 255)) >> 8;
  }
  void one(uint8_t* p) const {
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(((inv * p[i]) >> 8) + add[i]);
  }
  template <int step>
  void run(uint8_t* p, uint8_t* e) const {
    const uint32_t k = inv, a0 = add[0], a1 = add[1], a2 = add[2];
    for (; p <= e; p += step) {
      p[0] = uint8_t(((k * p[0]) >> 8) + a0);
      p[1] = uint8_t(((k * p[1]) >> 8) + a1);
      p[2] = uint8_t(((k * p[2]) >> 8) + a2);
    }
  }
};
struct tnoisepen {
  // The colour's bytes less the noise level, and the noise position kept here while the outline is
  // drawn (stores through pixel pointers could otherwise alias it and force a reload per byte).
  int32_t base[3] = {};
  uint32_t o, pos;
  // At full opacity a pixel's bytes depend only on the noise byte: long runs read them from a
  // table made once per colour.
  bool tableready = false;
  uint8_t table[256][4];  // filled when first read (tableready)
  explicit tnoisepen(uint32_t opacity) : o(opacity), pos(fd__noiseposition) {}
  ~tnoisepen() { fd__noiseposition = uint16_t(pos); }
  void set(uint32_t c) {
    for (int i = 0; i < 3; ++i) base[i] = int32_t((c >> (8 * i)) & 255) - fd__noiselevel;
    tableready = false;
  }
  static uint8_t mixone(uint8_t d, int32_t v, uint32_t a) {
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    return uint8_t((d * (255 - a) + uint32_t(v) * a) >> 8);
  }
  void one(uint8_t* p) {
    const int32_t n = fd__noisescaled[pos];
    for (int i = 0; i < 3; ++i) p[i] = mixone(p[i], base[i] + n, o);
    pos = pos >= uint32_t(fd__noisesize - 1) ? 0 : pos + 1;
  }
  template <int step>
  void run(uint8_t* p, uint8_t* e) {
    const int32_t b0 = base[0], b1 = base[1], b2 = base[2];
    const uint32_t a = o;
    uint32_t k = pos;
    if (a >= 255 && e - p >= 128 * step) {
      if (!tableready) {
        for (int32_t n = 0; n < 256; ++n)
          for (int i = 0; i < 3; ++i) table[n][i] = mixone(0, base[i] + n, 255);
        tableready = true;
      }
      for (; p <= e; p += step) {
        const uint8_t* t = table[fd__noisescaled[k]];
        p[0] = t[0];
        p[1] = t[1];
        p[2] = t[2];
        k = k >= uint32_t(fd__noisesize - 1) ? 0 : k + 1;
      }
      pos = k;
      return;
    }
    for (; p <= e; p += step) {
      const int32_t n = fd__noisescaled[k];
      p[0] = mixone(p[0], b0 + n, a);
      p[1] = mixone(p[1], b1 + n, a);
      p[2] = mixone(p[2], b2 + n, a);
      k = k >= uint32_t(fd__noisesize - 1) ? 0 : k + 1;
    }
    pos = k;
  }
};

// Colours the outline with pen P: one colour for all, or with `gradient` each row's colour from
// the two-part gradient over the whole area.
template <class P>
void drawoutline(const trovovizacontext& c, bool gradient, bool is32) {
  const trovovizasurface& d = c.dest;
  const int32_t step = is32 ? 4 : 3;
  P pen(uint32_t(c.opacity));
  tfastramp ramp;
  if (gradient) ramp.setup(c, d.top, d.bottom, c.colour);
  int32_t rowy = INT32_MIN;
  pen.set(c.colour25());
  auto row = [&](int32_t y) {
    if (gradient && y != rowy) {
      rowy = y;
      pen.set(ramp.at(y));
    }
  };
  walkoutline(
      c, *outlineof(c),
      [&](int32_t x, int32_t y) {
        row(y);
        pen.one(d.rows[y] + int64_t(x) * step);
      },
      [&](int32_t y, int32_t x0, int32_t x1) {
        row(y);
        uint8_t* p = d.rows[y] + int64_t(x0) * step;
        uint8_t* const e = d.rows[y] + int64_t(x1) * step;
        if (is32)
          pen.template run<4>(p, e);
        else
          pen.template run<3>(p, e);
      });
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
  if (noise) {
    drawoutline<tnoisepen>(c, gradient, is32);
  } else if (opaque) {
    if (gradient && is32)
      drawoutline<tsolidpen<4>>(c, gradient, is32);
    else
      drawoutline<tsolidpen<3>>(c, gradient, is32);
  } else {
    drawoutline<tblendpen>(c, gradient, is32);
  }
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

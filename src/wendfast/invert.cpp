// Ops 111, 112 and 113; see invert.h.
#include "wendfast/invert.h"

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/fill.h"

namespace {

// Runs f on every drawn pixel of the visible area, rows top to bottom, pixels left to right. Codes:
// base, then 24/32-bit with or without mask, or the block-path codes (24 without and with mask,
// 32 with and without mask).
template <class F>
void inplace(int32_t base, const int32_t block[4], F f) {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, false)) return;
  tfastclipscope scope(c.dest);
  const trovovizasurface& d = c.dest;
  fdroutine = base;
  if (d.bits != 24 && d.bits != 32) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  const bool is32 = d.bits == 32;
  int32_t hs, he, ts, te, fb, lb;
  if (fd__blockspan(c, d.left, d.right, hs, he, ts, te, fb, lb))
    fdroutine = is32 ? (masked ? block[2] : block[3]) : (masked ? block[1] : block[0]);
  else
    fdroutine = base + d.bits + (masked ? 1 : 0);
  const int32_t step = d.bits / 8;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  for (int32_t y = d.top; y <= d.bottom; ++y) {
    uint8_t* p = d.rows[y] + int64_t(d.left) * step;
    const uint8_t* m = masked ? c.maskrows[y] : nullptr;
    for (int32_t x = d.left; x <= d.right; ++x, p += step)
      if (!m || m[x] == mv) f(p);
  }
  fd__addpixelrows(d.areawidth, d.areaheight);
  fd__pixelcommit();
}

}  // namespace

void fd__opinvert() {
  static const int32_t block[4] = {3096, 3097, 3098, 3099};
  inplace(3000, block, [](uint8_t* p) {
    p[0] = uint8_t(255 - p[0]);
    p[1] = uint8_t(255 - p[1]);
    p[2] = uint8_t(255 - p[2]);
  });
}

void fd__ophighlight() {
  static const int32_t block[4] = {4096, 4097, 4098, 4099};
  inplace(4000, block, [](uint8_t* p) {
    const uint8_t m = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
    if (m >= 90 && m <= 140) {
      p[0] = p[1] = p[2] = 255;
    } else {
      p[0] = uint8_t(255 - p[0]);
      p[1] = uint8_t(255 - p[1]);
      p[2] = uint8_t(255 - p[2]);
    }
  });
}

void fd__opdash() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, false)) return;
  tfastclipscope scope(c.dest);
  const trovovizasurface& d = c.dest;
  fdroutine = 4200;
  if (d.bits != 24 && d.bits != 32) return;
  const int32_t n = c.param[0];
  if (n <= 0) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  fdroutine = 4200 + d.bits + (masked ? 1 : 0);
  // The pattern is tied to x: truncating division and remainder, so a negative start makes the
  // first run longer.
  const int64_t s = int64_t(d.left) + c.param[1];
  const bool starton = (s / n) % 2 == 0;
  const int64_t startk = s % n;
  const uint8_t b = uint8_t(c.colour25()), g = uint8_t(c.colour25() >> 8), r = uint8_t(c.colour25() >> 16);
  const int32_t step = d.bits / 8;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  for (int32_t y = d.top; y <= d.bottom; ++y) {
    bool on = starton;
    int64_t k = startk;
    uint8_t* row = d.rows[y];
    const uint8_t* m = masked ? c.maskrows[y] : nullptr;
    for (int32_t x = d.left; x <= d.right; ++x) {
      if (on && (!m || m[x] == mv)) {
        uint8_t* p = row + int64_t(x) * step;
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
      if (x != d.right && ++k >= n) {
        on = !on;
        k = 0;
      }
    }
  }
  fd__addpixelrows(d.areawidth, d.areaheight);
  fd__pixelcommit();
}

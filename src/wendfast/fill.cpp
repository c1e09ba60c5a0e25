// Fills: ops 105, 106 and 107, and the span splitter.
#include "wendfast/fill.h"

#include <cstring>

#include "wendfast/context.h"
#include "wendfast/copy.h"

namespace {

bool split(int32_t bits, int64_t width, int32_t x1, int32_t x2, int32_t& hs, int32_t& he, int32_t& ts, int32_t& te,
           int32_t& fb, int32_t& lb) {
  if (!fdblockmode || width <= 30 || (bits != 24 && bits != 32)) {
    hs = x1, he = x2, ts = 0, te = -1, fb = 0, lb = -1;
    return false;
  }
  const int32_t n = bits == 32 ? 3 : 4;
  const int32_t d = (x1 + n - 1) / n * n;
  hs = x1;
  he = x2 < d - 1 ? x2 : d - 1;
  const int32_t e = d + (x2 - d + 1) / n * n;
  ts = e < x1 ? x1 : e;
  te = x2;
  if (d < e - 1) {
    fb = (x1 + n - 1) / n;
    lb = (e - 1) / n;
  } else {
    fb = 0;
    lb = -1;
  }
  return fb < lb;
}

// Writes the opaque pixel of `pix` (blue, green, red; alpha 255 in 32 bits) n times from p.
template <int B>
inline void opaquerun(uint8_t* p, int32_t n, const uint8_t* pix) {
  if (n <= 0) return;
  std::memcpy(p, pix, B);
  int64_t done = 1;
  while (done < n) {
    const int64_t k = done < n - done ? done : n - done;
    std::memcpy(p + done * B, p, static_cast<size_t>(k * B));
    done += k;
  }
}

template <int B>
inline void opaquemasked(uint8_t* p, const uint8_t* m, uint8_t mv, int32_t n, const uint8_t* pix) {
  for (int32_t j = 0; j < n; ++j, p += B)
    if (m[j] == mv) std::memcpy(p, pix, B);
}

// Opaque fill of the rectangle, all of it inside the surface.
template <int B>
void opaquerect(const trovovizacontext& c, int32_t l, int32_t t, int32_t r, int32_t b, bool masked, const uint8_t* pix) {
  const trovovizasurface& d = c.dest;
  const int32_t n = r - l + 1;
  if (n <= 0) return;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  const uint8_t* first = nullptr;
  for (int32_t y = t; y <= b; ++y) {
    uint8_t* p = d.rows[y] + int64_t(l) * B;
    if (masked) {
      opaquemasked<B>(p, c.maskrows[y] + l, mv, n, pix);
    } else if (first) {
      std::memcpy(p, first, size_t(n) * B);
    } else {
      opaquerun<B>(p, n, pix);
      first = p;
    }
  }
}

// Blend of the fill colour: each term shifted on its own.
template <int B>
void blendrect(const trovovizacontext& c, int32_t l, int32_t t, int32_t r, int32_t b, bool masked, const uint8_t* pre,
               uint32_t inv) {
  const trovovizasurface& d = c.dest;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  for (int32_t y = t; y <= b; ++y) {
    uint8_t* p = d.rows[y] + int64_t(l) * B;
    const uint8_t* m = masked ? c.maskrows[y] + l : nullptr;
    for (int32_t x = 0, n = r - l + 1; x < n; ++x, p += B) {
      if (m && m[x] != mv) continue;
      p[0] = static_cast<uint8_t>(((inv * p[0]) >> 8) + pre[0]);
      p[1] = static_cast<uint8_t>(((inv * p[1]) >> 8) + pre[1]);
      p[2] = static_cast<uint8_t>(((inv * p[2]) >> 8) + pre[2]);
    }
  }
}

void colourbytes(uint32_t colour, uint8_t* pix) {
  pix[0] = static_cast<uint8_t>(colour);
  pix[1] = static_cast<uint8_t>(colour >> 8);
  pix[2] = static_cast<uint8_t>(colour >> 16);
  pix[3] = 255;
}

}  // namespace

bool fd__blockspanbits(int32_t bits, int32_t x1, int32_t x2, int32_t& headstart, int32_t& headend, int32_t& tailstart,
                       int32_t& tailend, int32_t& firstblock, int32_t& lastblock) {
  return split(bits, int64_t(x2) - x1 + 1, x1, x2, headstart, headend, tailstart, tailend, firstblock, lastblock);
}

bool fd__blockspan(const trovovizacontext& c, int32_t x1, int32_t x2, int32_t& headstart, int32_t& headend,
                   int32_t& tailstart, int32_t& tailend, int32_t& firstblock, int32_t& lastblock) {
  return split(c.dest.bits, c.dest.areawidth, x1, x2, headstart, headend, tailstart, tailend, firstblock, lastblock);
}

void fd__opfill() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, true)) return;
  tfastclipscope scope(c.dest);
  const trovovizasurface& d = c.dest;
  const bool opaque = c.opacity >= 255;
  const bool is32 = d.bits == 32;
  fdroutine = opaque ? 300 : is32 ? 500 : 400;
  if (d.bits != 24 && d.bits != 32) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  int32_t hs, he, ts, te, fb, lb;
  const bool block = fd__blockspan(c, d.left, d.right, hs, he, ts, te, fb, lb);
  if (opaque)
    fdroutine = block ? (!masked ? 396 : is32 ? 398 : 397) : (is32 ? 332 : 324) + (masked ? 1 : 0);
  else if (is32)
    fdroutine = block ? (masked ? 597 : 596) : (masked ? 533 : 532);
  else
    fdroutine = block ? (masked ? 498 : 497) : (masked ? 425 : 424);
  uint8_t pix[4];
  colourbytes(c.colour25(), pix);
  if (opaque) {
    if (is32)
      opaquerect<4>(c, d.left, d.top, d.right, d.bottom, masked, pix);
    else
      opaquerect<3>(c, d.left, d.top, d.right, d.bottom, masked, pix);
  } else {
    const uint32_t o = static_cast<uint32_t>(c.opacity);
    const uint8_t pre[3] = {static_cast<uint8_t>((o * pix[0]) >> 8), static_cast<uint8_t>((o * pix[1]) >> 8),
                            static_cast<uint8_t>((o * pix[2]) >> 8)};
    if (is32)
      blendrect<4>(c, d.left, d.top, d.right, d.bottom, masked, pre, 255 - o);
    else
      blendrect<3>(c, d.left, d.top, d.right, d.bottom, masked, pre, 255 - o);
  }
  fd__addpixelrows(d.areawidth, d.areaheight);
  fd__pixelcommit();
}

void fd__opsolidfill() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, true)) return;
  const trovovizasurface& d = c.dest;
  fdroutine = 1600;
  if (d.bits != 24 && d.bits != 32) return;
  const int32_t l = d.left > d.clipleft ? d.left : d.clipleft;
  const int32_t r = d.right < d.clipright ? d.right : d.clipright;
  const int32_t t = d.top > d.cliptop ? d.top : d.cliptop;
  const int32_t b = d.bottom < d.clipbottom ? d.bottom : d.clipbottom;
  if (r < l || b < t) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  const bool is32 = d.bits == 32;
  fdroutine = (is32 ? 1632 : 1624) + (masked ? 1 : 0);
  uint8_t pix[4];
  colourbytes(c.colour25(), pix);
  const uint32_t o = static_cast<uint32_t>(c.opacity);
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  const int32_t bpp = is32 ? 4 : 3;
  for (int32_t y = t; y <= b; ++y) {
    uint8_t* p = d.rows[y] + int64_t(l) * bpp;
    const uint8_t* m = masked ? c.maskrows[y] : nullptr;
    for (int32_t x = l; x <= r; ++x, p += bpp) {
      if (m && m[x] != mv) continue;
      if (o >= 255) {
        p[0] = pix[0], p[1] = pix[1], p[2] = pix[2];
        if (is32) p[3] = 255;
      } else {
        for (int32_t k = 0; k < 3; ++k)
          p[k] = static_cast<uint8_t>(((o * pix[k]) >> 8) + (((255 - o) * p[k]) >> 8));
      }
    }
  }
  fd__addpixels((r - l + 1) * (b - t + 1));
  fd__pixelcommit();
}

void fd__opedgefill() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, false)) return;
  if (!c.cornershape || c.cornershape->width == 0) return;
  tfastclipscope scope(c.dest);
  const trovovizasurface& d = c.dest;
  fdroutine = 350;
  if (d.bits != 24 && d.bits != 32) return;
  const bool masked = c.maskvalue >= 0 && c.maskrows;
  const bool is32 = d.bits == 32;
  fdroutine = (is32 ? 353 : 351) + (masked ? 1 : 0);
  fd__addpixels(d.areawidth * d.areaheight);
  uint8_t pix[4];
  colourbytes(c.colour25(), pix);
  auto rect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    if (is32)
      opaquerect<4>(c, l, t, r, b, masked, pix);
    else
      opaquerect<3>(c, l, t, r, b, masked, pix);
  };
  const int32_t w = d.areawidth, h = d.areaheight;
  if (h > 12) {
    rect(d.left, d.top, d.right, d.top + 11);
    rect(d.left, d.bottom - 11, d.right, d.bottom);
    const int32_t mt = d.top + 12, mb = d.bottom - 12;
    if (mt <= mb) {
      if (w > 12) {
        rect(d.left, mt, d.left + 11, mb);
        rect(d.right - 11, mt, d.right, mb);
      } else {
        rect(d.left, mt, d.right, mb);
      }
    }
  } else {
    rect(d.left, d.top, d.right, d.bottom);
  }
  fd__pixelcommit();
}

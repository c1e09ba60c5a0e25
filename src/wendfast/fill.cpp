// Fills: ops 105, 106 and 107, and the span splitter.
#include "wendfast/fill.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/simd.h"

namespace {

// A piece lo..hi of a split span, given in 32 bits. An empty piece next to an end of the 32-bit range
// (a head before INT32_MIN, a tail after INT32_MAX) cannot be written as x..x-1 and is given as 0..-1.
void piece(int64_t lo, int64_t hi, int32_t& s, int32_t& e) {
  if (lo > hi && (lo > INT32_MAX || hi < INT32_MIN)) {
    s = 0, e = -1;
    return;
  }
  s = static_cast<int32_t>(lo), e = static_cast<int32_t>(hi);
}

// The split in 64 bits, so that it holds over the whole 32-bit range: the first block boundary at or
// after x1 rounds up also left of 0, and the whole blocks are counted on x2 - d + 1, which 32 bits
// cannot hold for spans wider than 2^31 pixels.
bool split(int32_t bits, int64_t width, int32_t x1, int32_t x2, int32_t& hs, int32_t& he, int32_t& ts, int32_t& te,
           int32_t& fb, int32_t& lb) {
  if (!fdblockmode || width <= 30 || (bits != 24 && bits != 32)) {
    hs = x1, he = x2, ts = 0, te = -1, fb = 0, lb = -1;
    return false;
  }
  const int64_t n = bits == 32 ? 3 : 4;
  const int64_t up = int64_t(x1) + n - 1;
  const int64_t d = (up >= 0 ? up / n : -((n - 1 - up) / n)) * n;
  const int64_t e = d + std::max<int64_t>(int64_t(x2) - d + 1, 0) / n * n;
  piece(x1, std::min<int64_t>(x2, d - 1), hs, he);
  piece(std::max<int64_t>(e, x1), x2, ts, te);
  if (d < e - 1) {
    fb = static_cast<int32_t>(d / n);
    lb = static_cast<int32_t>(e / n - 1);
  } else {
    fb = 0;
    lb = -1;
  }
  return fb < lb;
}

// Stores a pattern of period 96 bytes (a whole number of 3- and 4-byte pixels; `pat` holds two
// periods) over `bytes` bytes, the vector stores aligned to 32 bytes.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void patternstore256(uint8_t* p, int64_t bytes, const uint8_t* pat) {
  int64_t a = static_cast<int64_t>((32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31);
  if (a > bytes) a = bytes;
  std::memcpy(p, pat, static_cast<size_t>(a));
  const uint8_t* q = pat + a;
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
  const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 64));
  int64_t i = a;
  for (; i + 96 <= bytes; i += 96) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + i), v0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + i + 32), v1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + i + 64), v2);
  }
  std::memcpy(p + i, q, static_cast<size_t>(bytes - i));  // i - a is a multiple of 96
}
#endif

void patternstore(uint8_t* p, int64_t bytes, const uint8_t* pat) {
#if defined(__x86_64__)
  if (fd__hasavx2()) {
    patternstore256(p, bytes, pat);
    return;
  }
#endif
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pat));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pat + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pat + 32));
  for (; i + 48 <= bytes; i += 48) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 32), v2);
  }
#endif
  std::memcpy(p + i, pat, static_cast<size_t>(bytes - i));  // i is a multiple of 48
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
  uint8_t pat[192];
  for (int32_t i = 0; i < 192; i += B) std::memcpy(pat + i, pix, B);
  if (masked) {
    for (int32_t y = t; y <= b; ++y) opaquemasked<B>(d.rows[y] + int64_t(l) * B, c.maskrows[y] + l, mv, n, pix);
    return;
  }
  // Rows that follow one another in memory (a fill across the whole width of an unpadded surface)
  // are stored as one run: the pattern's period is a whole number of pixels, so it goes on across
  // the row ends.
  const int64_t rowbytes = int64_t(n) * B;
  for (int32_t y = t; y <= b;) {
    uint8_t* p = d.rows[y] + int64_t(l) * B;
    int32_t z = y;
    while (z < b && d.rows[z + 1] + int64_t(l) * B == p + (z + 1 - y) * rowbytes) ++z;
    patternstore(p, (z - y + 1) * rowbytes, pat);
    y = z + 1;
  }
}

// The blend of a 32-bit run, several pixels at a time: a byte v placed in the high half of a 16-bit
// lane is v x 256, and the high half of its product with k is then exactly (k x v) >> 8. The colour
// lanes take k = 255 - opacity and add the premultiplied colour; the alpha lane takes k = 256 and
// adds nothing, so it comes back unchanged. A masked run puts the old pixel back where the mask
// differs. Each returns how many pixels it did; the caller does the rest one by one.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int32_t blendrun32avx2(uint8_t* p, const uint8_t* m, uint8_t mv, int32_t n,
                                                       const uint8_t* pre, uint32_t inv) {
  const __m256i k = _mm256_setr_epi16(short(inv), short(inv), short(inv), 256, short(inv), short(inv), short(inv),
                                      256, short(inv), short(inv), short(inv), 256, short(inv), short(inv),
                                      short(inv), 256);
  const __m256i add = _mm256_setr_epi16(pre[0], pre[1], pre[2], 0, pre[0], pre[1], pre[2], 0, pre[0], pre[1], pre[2],
                                        0, pre[0], pre[1], pre[2], 0);
  const __m256i zero = _mm256_setzero_si256();
  const __m128i want = _mm_set1_epi8(static_cast<char>(mv));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i* q = reinterpret_cast<__m256i*>(p + int64_t(x) * 4);
    const __m256i v = _mm256_loadu_si256(q);
    const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), k), add);
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), k), add);
    __m256i out = _mm256_packus_epi16(lo, hi);
    if (m) {
      const __m128i eq = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + x)), want);
      out = _mm256_blendv_epi8(v, out, _mm256_cvtepi8_epi32(eq));
    }
    _mm256_storeu_si256(q, out);
  }
  return x;
}
#endif

int32_t blendrun32(uint8_t* p, const uint8_t* m, uint8_t mv, int32_t n, const uint8_t* pre, uint32_t inv) {
#if defined(__x86_64__)
  if (fd__hasavx2()) return blendrun32avx2(p, m, mv, n, pre, inv);
#endif
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i k = _mm_setr_epi16(short(inv), short(inv), short(inv), 256, short(inv), short(inv), short(inv), 256);
  const __m128i add = _mm_setr_epi16(pre[0], pre[1], pre[2], 0, pre[0], pre[1], pre[2], 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i want = _mm_set1_epi8(static_cast<char>(mv));
  for (; x + 4 <= n; x += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(p + int64_t(x) * 4);
    const __m128i v = _mm_loadu_si128(q);
    const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), k), add);
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, v), k), add);
    __m128i out = _mm_packus_epi16(lo, hi);
    if (m) {
      int32_t four;
      std::memcpy(&four, m + x, 4);
      __m128i eq = _mm_cmpeq_epi8(_mm_cvtsi32_si128(four), want);
      eq = _mm_unpacklo_epi8(eq, eq);
      eq = _mm_unpacklo_epi16(eq, eq);
      out = _mm_or_si128(_mm_and_si128(eq, out), _mm_andnot_si128(eq, v));
    }
    _mm_storeu_si128(q, out);
  }
#endif
  return x;
}

// Blend of the fill colour: each term shifted on its own.
template <int B>
void blendrect(const trovovizacontext& c, int32_t l, int32_t t, int32_t r, int32_t b, bool masked, const uint8_t* pre,
               uint32_t inv) {
  const trovovizasurface& d = c.dest;
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  const int32_t n = r - l + 1;
  for (int32_t y = t; y <= b; ++y) {
    uint8_t* p = d.rows[y] + int64_t(l) * B;
    const uint8_t* m = masked ? c.maskrows[y] + l : nullptr;
    int32_t x = 0;
    if constexpr (B == 4) {
      x = blendrun32(p, m, mv, n, pre, inv);
      p += int64_t(x) * 4;
    }
    for (; x < n; ++x, p += B) {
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

tfillstart::tfillstart(trovovizacontext& c, int32_t base)
    : scope(c.dest), opaque(c.opacity >= 255), is32(c.dest.bits == 32) {
  const trovovizasurface& d = c.dest;
  fdroutine = base + (opaque ? 300 : is32 ? 500 : 400);
  if (d.bits != 24 && d.bits != 32) return;
  masked = c.maskvalue >= 0 && c.maskrows;
  int32_t hs, he, ts, te, fb, lb;
  const bool block = fd__blockspan(c, d.left, d.right, hs, he, ts, te, fb, lb);
  int32_t code;
  if (opaque)
    code = block ? (!masked ? 396 : is32 ? 398 : 397) : (is32 ? 332 : 324) + (masked ? 1 : 0);
  else if (is32)
    code = block ? (masked ? 597 : 596) : (masked ? 533 : 532);
  else
    code = block ? (masked ? 498 : 497) : (masked ? 425 : 424);
  fdroutine = base + code;
  ready = true;
}

void fd__opfill() {
  trovovizacontext& c = fd__current();
  if (!fd__destready(c, true)) return;
  const tfillstart start(c, 0);
  if (!start.ready) return;
  const trovovizasurface& d = c.dest;
  const bool opaque = start.opaque, is32 = start.is32, masked = start.masked;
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

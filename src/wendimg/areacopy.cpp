// Area copy engines: opaque, blend and alpha composition, each with one inner loop per depth pair.
#include "wendimg/areacopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wendimg/access.h"
#include "wendroot/fdscalemap.h"

namespace {

enum { kopaque = 0, kblend = 1, kalpha = 2 };

// Maps longer than this are computed for the visible part only instead of taken from the cache.
constexpr int64_t kmapcachemax = 1 << 20;

// One axis of the copy: for each visible destination position, the source position it takes.
struct taxis {
  int32_t first = 0;           // first destination position written
  std::vector<int32_t> source;  // source position of each destination position from first on
};

// Entry j of a scale map: first + trunc(j x span / max(count - 1, 1)), clamped into first..last.
int64_t mapentry(int64_t j, int64_t count, int64_t first, int64_t span, int64_t last) {
  const int64_t div = count - 1 > 1 ? count - 1 : 1;
  int64_t v = first + j * span / div;
  if (v > last) v = last;
  if (v < first) v = first;
  return v;
}

// Builds the visible destination range lo..hi of one axis: a destination position p takes map entry
// (p - at) or, mirrored, (count - 1 + at - p). Source positions outside 0..slimit - 1 are left out;
// as the map is monotone the rest stays one contiguous run. False when nothing is left.
bool buildaxis(taxis& ax, int64_t lo, int64_t hi, int64_t at, int64_t count, bool mirror, int32_t sfirst,
               int32_t slast, int32_t slimit) {
  ax.source.clear();
  const int64_t span = int64_t(slast) - sfirst + 1;
  tdynamicinteger* map = nullptr;
  if (count <= kmapcachemax && span <= 2147483647)
    map = fd__scalemap(1, static_cast<int32_t>(count), sfirst, static_cast<int32_t>(span), slast);
  struct guard {
    tdynamicinteger*& m;
    ~guard() { fd__scalemapfree(m); }
  } g{map};
  if (map && map->count != count) return false;
  bool started = false;
  for (int64_t p = lo; p <= hi; ++p) {
    const int64_t idx = mirror ? (count - 1 + at - p) : (p - at);
    const int64_t s = map ? map->value[idx] : mapentry(idx, count, sfirst, span, slast);
    if (s < 0 || s >= slimit) {
      if (started) break;
      continue;
    }
    if (!started) {
      ax.first = static_cast<int32_t>(p);
      started = true;
    }
    ax.source.push_back(static_cast<int32_t>(s));
  }
  return started;
}

inline uint8_t max3(uint8_t a, uint8_t b, uint8_t c) { return std::max(a, std::max(b, c)); }

// One destination row: n pixels from destination column `first`, source columns from scol.
template <int SB, int DB, int MODE>
void rowkernel(const uint8_t* srow, uint8_t* drow, int32_t first, const int32_t* scol, size_t n, int32_t o) {
  constexpr int SBY = SB / 8;
  constexpr int DBY = DB / 8;
  uint8_t* d = drow + int64_t(first) * DBY;
  int32_t lastalpha = -1, wt = o;
  for (size_t k = 0; k < n; ++k, d += DBY) {
    const uint8_t* s = srow + int64_t(scol[k]) * SBY;
    uint8_t sb, sg, sr, sa;
    if constexpr (SB == 8) {
      sb = sg = sr = s[0];
      sa = 255;
    } else {
      sb = s[0];
      sg = s[1];
      sr = s[2];
      sa = SB == 32 ? s[3] : 255;
    }
    if constexpr (MODE == kopaque) {
      if constexpr (DB == 8) {
        d[0] = SB == 8 ? s[0] : max3(sb, sg, sr);
      } else {
        d[0] = sb;
        d[1] = sg;
        d[2] = sr;
        if constexpr (DB == 32) d[3] = sa;
      }
    } else {
      if constexpr (MODE == kalpha && SB == 32) {
        if (sa != lastalpha) {
          lastalpha = sa;
          wt = (o * sa) >> 8;
        }
      }
      const int32_t iw = 255 - wt;
      if constexpr (DB == 8) {
        const int32_t v = SB == 8 ? s[0] : max3(sb, sg, sr);
        d[0] = static_cast<uint8_t>((d[0] * iw + v * wt) >> 8);
      } else {
        d[0] = static_cast<uint8_t>((d[0] * iw + sb * wt) >> 8);
        d[1] = static_cast<uint8_t>((d[1] * iw + sg * wt) >> 8);
        d[2] = static_cast<uint8_t>((d[2] * iw + sr * wt) >> 8);
        if constexpr (DB == 32 && MODE == kblend) d[3] = static_cast<uint8_t>((d[3] * iw + sa * wt) >> 8);
      }
    }
  }
}

using tkernel = void (*)(const uint8_t*, uint8_t*, int32_t, const int32_t*, size_t, int32_t);

// The unscaled, unmirrored 32-bit to 32-bit case: source columns run one by one, so the loops go
// straight through both rows (the same arithmetic as rowkernel).
void run32opaque(const uint8_t* s, uint8_t* d, size_t n, int32_t) { std::memcpy(d, s, n * 4); }
// The same-depth opaque copies of 24- and 8-bit rows are whole-row moves too.
void run24opaque(const uint8_t* s, uint8_t* d, size_t n, int32_t) { std::memcpy(d, s, n * 3); }
void run8opaque(const uint8_t* s, uint8_t* d, size_t n, int32_t) { std::memcpy(d, s, n); }

void run32blend(const uint8_t* s, uint8_t* d, size_t n, int32_t o) {
  const uint32_t wt = static_cast<uint32_t>(o), iw = 255 - wt;
  for (size_t i = 0; i < n * 4; ++i) d[i] = static_cast<uint8_t>((d[i] * iw + s[i] * wt) >> 8);
}

void run32alpha(const uint8_t* s, uint8_t* d, size_t n, int32_t o) {
  const uint32_t op = static_cast<uint32_t>(o);
  size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes: the alpha lane gets weight 0 against 256, so it is kept.
  const __m128i zero = _mm_setzero_si128();
  const __m128i opv = _mm_set1_epi16(static_cast<int16_t>(op));
  const __m128i colourmask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i full = _mm_set_epi16(256, 255, 255, 255, 256, 255, 255, 255);
  for (; i + 4 <= n; i += 4, s += 16, d += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    // Weight per pixel: (o x alpha) >> 8, in each 32-bit lane, then doubled into both 16-bit halves.
    const __m128i wt = _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(sv, 24), opv), 8);
    const __m128i w16 = _mm_or_si128(wt, _mm_slli_epi32(wt, 16));
    const __m128i wlo = _mm_and_si128(_mm_unpacklo_epi32(w16, w16), colourmask);
    const __m128i whi = _mm_and_si128(_mm_unpackhi_epi32(w16, w16), colourmask);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, wlo)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wlo)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(full, whi)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), whi)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i, s += 4, d += 4) {
    const uint32_t wt = (op * s[3]) >> 8, iw = 255 - wt;
    d[0] = static_cast<uint8_t>((d[0] * iw + s[0] * wt) >> 8);
    d[1] = static_cast<uint8_t>((d[1] * iw + s[1] * wt) >> 8);
    d[2] = static_cast<uint8_t>((d[2] * iw + s[2] * wt) >> 8);
  }
}

// Scaled opaque 32-bit to 32-bit: whole pixels moved by index.
void rowcopy32(const uint8_t* srow, uint8_t* drow, int32_t first, const int32_t* scol, size_t n, int32_t) {
  uint8_t* d = drow + int64_t(first) * 4;
  for (size_t k = 0; k < n; ++k) std::memcpy(d + 4 * k, srow + int64_t(scol[k]) * 4, 4);
}

using truner = void (*)(const uint8_t*, uint8_t*, size_t, int32_t);

template <int MODE>
tkernel kernelfor(int32_t code) {
  switch (code) {
    case 0: return &rowkernel<32, 32, MODE>;
    case 1: return &rowkernel<32, 24, MODE>;
    case 2: return &rowkernel<32, 8, MODE>;
    case 3: return &rowkernel<24, 32, MODE>;
    case 4: return &rowkernel<24, 24, MODE>;
    case 5: return &rowkernel<24, 8, MODE>;
    case 6: return &rowkernel<8, 32, MODE>;
    case 7: return &rowkernel<8, 24, MODE>;
    case 8: return &rowkernel<8, 8, MODE>;
    default: return nullptr;
  }
}

bool valid(const tarea& a) { return a.right >= a.left && a.bottom >= a.top; }

bool engine(int mode, const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
            tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh, bool mirrorv) {
  try {
    if (!valid(clip) || !valid(sarea)) return false;
    int32_t sbits = 0, sw = 0, sh = 0, dbits = 0, dw = 0, dh = 0;
    bool rec = false;
    if (!img__describedrawable(source, sbits, sw, sh, rec) || !img__describedrawable(dest, dbits, dw, dh, rec))
      return false;
    timagebase* si = img__asimage(source);
    timagebase* di = img__asimage(dest);
    if (!si || !di) return false;
    const int32_t code = img__formatpair(sbits, dbits);
    tkernel k = mode == kopaque ? kernelfor<kopaque>(code)
                                : (mode == kblend ? kernelfor<kblend>(code) : kernelfor<kalpha>(code));
    if (!k) return false;
    const int32_t o = std::clamp(opacity, 0, 255);

    // A mirror flag negates the size; a negative size then mirrors that axis.
    int64_t w = mirrorh ? -int64_t(width) : int64_t(width);
    int64_t h = mirrorv ? -int64_t(height) : int64_t(height);
    const bool flipx = w < 0, flipy = h < 0;
    if (flipx) w = -w;
    if (flipy) h = -h;

    // Clip clamped into the destination.
    const int64_t cl = std::clamp<int64_t>(clip.left, 0, dw - 1);
    const int64_t cr = std::clamp<int64_t>(clip.right, cl, dw - 1);
    const int64_t ct = std::clamp<int64_t>(clip.top, 0, dh - 1);
    const int64_t cb = std::clamp<int64_t>(clip.bottom, ct, dh - 1);
    const int64_t c0 = std::max<int64_t>(x, cl), c1 = std::min<int64_t>(int64_t(x) + w - 1, cr);
    const int64_t r0 = std::max<int64_t>(y, ct), r1 = std::min<int64_t>(int64_t(y) + h - 1, cb);
    if (c0 > c1 || r0 > r1) return false;

    taxis cols, rows;
    // Nothing of the source falls into the visible range: the copy is done.
    if (!buildaxis(cols, c0, c1, x, w, flipx, sarea.left, sarea.right, sw)) return true;
    if (!buildaxis(rows, r0, r1, y, h, flipy, sarea.top, sarea.bottom, sh)) return true;
    // Source columns one by one from the first: a straight run.
    const size_t n = cols.source.size();
    truner straight = nullptr;
    const bool run = size_t(cols.source.back() - cols.source.front()) + 1 == n && cols.source.back() >= cols.source.front();
    if (code == 0 && run)
      straight = mode == kopaque ? &run32opaque : (mode == kblend ? &run32blend : &run32alpha);
    else if (run && mode == kopaque && code == 4)
      straight = &run24opaque;
    else if (run && mode == kopaque && code == 8)
      straight = &run8opaque;
    const int64_t sbpp = sbits / 8, dbpp = dbits / 8;
    if (code == 0 && mode == kopaque) k = &rowcopy32;
    const size_t dbytes = n * size_t(dbits / 8);
    uint8_t* prevd = nullptr;
    for (size_t i = 0; i < rows.source.size(); ++i) {
      const uint8_t* srow = si->rowat(rows.source[i]);
      uint8_t* drow = di->rowat(rows.first + static_cast<int32_t>(i));
      if (!srow || !drow) return false;
      // An opaque copy of the same source row as the row before (scaling up) repeats that row.
      if (mode == kopaque && prevd && si != di && rows.source[i] == rows.source[i - 1]) {
        std::memcpy(drow + int64_t(cols.first) * (dbits / 8), prevd + int64_t(cols.first) * (dbits / 8), dbytes);
      } else if (straight && srow != drow)
        straight(srow + int64_t(cols.source.front()) * sbpp, drow + int64_t(cols.first) * dbpp, n, o);
      else
        k(srow, drow, cols.first, cols.source.data(), n, o);
      prevd = drow;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int32_t img__formatpair(int32_t sourcebits, int32_t destbits) {
  auto slot = [](int32_t b) { return b == 32 ? 0 : (b == 24 ? 1 : (b == 8 ? 2 : -1)); };
  const int32_t s = slot(sourcebits), d = slot(destbits);
  if (s < 0 || d < 0) return 9;
  return s * 3 + d;
}

bool img__draw(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
               tobjectex* source, tobjectex* dest) {
  return img__drawex(clip, sarea, x, y, width, height, source, dest, 255, false, false, false);
}

bool img__drawex(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
                 tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh, bool mirrorv, bool alphaaware) {
  if (opacity <= 0) return true;
  if (alphaaware) return img__drawalpha(clip, sarea, x, y, width, height, source, dest, opacity, mirrorh, mirrorv);
  if (opacity < 255) return img__drawblend(clip, sarea, x, y, width, height, source, dest, opacity, mirrorh, mirrorv);
  return img__drawopaque(clip, sarea, x, y, width, height, source, dest, mirrorh, mirrorv);
}

bool img__drawopaque(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
                     tobjectex* source, tobjectex* dest, bool mirrorh, bool mirrorv) {
  return engine(kopaque, clip, sarea, x, y, width, height, source, dest, 255, mirrorh, mirrorv);
}

bool img__drawblend(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
                    tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh, bool mirrorv) {
  return engine(kblend, clip, sarea, x, y, width, height, source, dest, opacity, mirrorh, mirrorv);
}

bool img__drawalpha(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
                    tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh, bool mirrorv) {
  return engine(kalpha, clip, sarea, x, y, width, height, source, dest, opacity, mirrorh, mirrorv);
}

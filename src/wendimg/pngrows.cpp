// Row filters and pixel conversions of the PNG reader; see pngrows.h.
#include "wendimg/pngrows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace {

// The plain loops, from byte `from` of the row on (the bytes before it are done). Bytes left of the
// first pixel count as 0.
void prsubplain(uint8_t* row, int64_t from, int64_t count, int32_t bpp) {
  for (int64_t i = std::max<int64_t>(from, bpp); i < count; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
}

void prupplain(uint8_t* row, const uint8_t* prev, int64_t from, int64_t count) {
  for (int64_t i = from; i < count; ++i) row[i] = uint8_t(row[i] + prev[i]);
}

void pravgplain(uint8_t* row, const uint8_t* prev, int64_t from, int64_t count, int32_t bpp) {
  const int64_t lead = std::min<int64_t>(bpp, count);
  for (int64_t i = from; i < lead; ++i) row[i] = uint8_t(row[i] + (prev[i] >> 1));
  for (int64_t i = std::max(from, lead); i < count; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
}

void prpaethplain(uint8_t* row, const uint8_t* prev, int64_t from, int64_t count, int32_t bpp) {
  // Without left neighbours the predictor is the byte above.
  const int64_t lead = std::min<int64_t>(bpp, count);
  for (int64_t i = from; i < lead; ++i) row[i] = uint8_t(row[i] + prev[i]);
  for (int64_t i = std::max(from, lead); i < count; ++i)
    row[i] = uint8_t(row[i] + png__paeth(row[i - bpp], prev[i], prev[i - bpp]));
}

#if defined(__x86_64__)

// Sub over blocks of B bytes (16, or 12 for pixels of 3 and 6 bytes), each read as 16: the block's
// sums over its pixels (doubling shifts), plus the last pixel before the block spread over it. The
// bytes done are returned; the rest is left to the plain loop.
template <int BPP, int B>
int64_t prsubvec(uint8_t* row, int64_t count) {
  __m128i carry = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 16 <= count; i += B) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, BPP));
    if constexpr (2 * BPP < B) x = _mm_add_epi8(x, _mm_slli_si128(x, 2 * BPP));
    if constexpr (4 * BPP < B) x = _mm_add_epi8(x, _mm_slli_si128(x, 4 * BPP));
    if constexpr (8 * BPP < B) x = _mm_add_epi8(x, _mm_slli_si128(x, 8 * BPP));
    // The block's own last pixel, spread over the block for the blocks after it.
    __m128i last = _mm_srli_si128(_mm_slli_si128(x, 16 - B), 16 - BPP);
    last = _mm_or_si128(last, _mm_slli_si128(last, BPP));
    if constexpr (2 * BPP < B) last = _mm_or_si128(last, _mm_slli_si128(last, 2 * BPP));
    if constexpr (4 * BPP < B) last = _mm_or_si128(last, _mm_slli_si128(last, 4 * BPP));
    if constexpr (8 * BPP < B) last = _mm_or_si128(last, _mm_slli_si128(last, 8 * BPP));
    const __m128i r = _mm_add_epi8(x, carry);
    if constexpr (B == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), r);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), r);
      const int32_t high = _mm_cvtsi128_si32(_mm_srli_si128(r, 8));
      std::memcpy(row + i + 8, &high, 4);
    }
    carry = _mm_add_epi8(carry, last);
  }
  return i;
}

int64_t prupvec(uint8_t* row, const uint8_t* prev, int64_t count) {
  int64_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
  }
  return i;
}

// Average and Paeth depend on the pixel to the left, so they go a pixel a step with all its bytes in
// the low lanes of a vector. The row and the row above are read 16 bytes at a time, a block of B
// bytes (16, or 12 for pixels of 3 and 6 bytes) taken from each read, and each pixel is shifted down
// from the block: reading pixels of 3 or 6 bytes one by one went through memory in pieces, and each
// such read waited for its pieces to be stored (a stall of many cycles on every pixel). Each result is
// shifted back into place in a block that is stored whole, 12 bytes as 8 and 4, so the next read (at
// the next block) never overlaps a store still in flight. The bytes done are returned; the rest is
// left to the plain loop. The left and upper-left pixels of the first one are zero, which gives the
// first pixel's own rules.

// The low N bytes of a vector.
template <int N>
inline __m128i prlow() {
  return _mm_srli_si128(_mm_set1_epi8(-1), 16 - N);
}

template <int B>
inline void prstoreblock(uint8_t* p, __m128i x) {
  if constexpr (B == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
    const int32_t high = _mm_cvtsi128_si32(_mm_srli_si128(x, 8));
    std::memcpy(p + 8, &high, 4);
  }
}

// Average on complemented bytes: with ~ the complement and avg the rounded-up average of the
// instruction, (a + b) >> 1 = ~avg(~a, ~b), so the complement of the result x + ((a + b) >> 1) is
// avg(~a, ~b) - x. Carrying ~a from pixel to pixel leaves two steps between one pixel and the next.
template <int BPP, int K>
inline void pravgpixel(__m128i x, __m128i nb, __m128i& na, __m128i& out) {
  na = _mm_sub_epi8(_mm_avg_epu8(na, _mm_srli_si128(nb, K * BPP)), _mm_srli_si128(x, K * BPP));
  out = _mm_or_si128(out, _mm_slli_si128(_mm_and_si128(na, prlow<BPP>()), K * BPP));
}

template <int BPP, int B, int... K>
int64_t pravgvec(uint8_t* row, const uint8_t* prev, int64_t count, std::integer_sequence<int, K...>) {
  const __m128i ones = _mm_set1_epi8(-1);
  __m128i na = ones;  // the complement of the pixel to the left
  int64_t i = 0;
  for (; i + 16 <= count; i += B) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i nb = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i)), ones);
    __m128i out = _mm_setzero_si128();
    (pravgpixel<BPP, K>(x, nb, na, out), ...);
    prstoreblock<B>(row + i, _mm_xor_si128(out, ones));
  }
  return i;
}
template <int BPP, int B>
int64_t pravgvec(uint8_t* row, const uint8_t* prev, int64_t count) {
  return pravgvec<BPP, B>(row, prev, count, std::make_integer_sequence<int, B / BPP>());
}

inline __m128i prabs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }
inline __m128i prpick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Paeth with a 16-bit lane a byte: a is the pixel to the left, c the one above it.
template <int BPP, int K>
inline void prpaethpixel(__m128i x8, __m128i b8, __m128i& a, __m128i& c, __m128i& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_unpacklo_epi8(_mm_srli_si128(b8, K * BPP), zero);
  const __m128i x = _mm_unpacklo_epi8(_mm_srli_si128(x8, K * BPP), zero);
  // With p = a + b - c: p - a = b - c, p - b = a - c, p - c = (b - c) + (a - c).
  const __m128i da = _mm_sub_epi16(b, c), db = _mm_sub_epi16(a, c);
  const __m128i pa = prabs16(da), pb = prabs16(db), pc = prabs16(_mm_add_epi16(da, db));
  const __m128i nota = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i borc = prpick(_mm_cmpgt_epi16(pb, pc), c, b);
  a = _mm_and_si128(_mm_add_epi16(x, prpick(nota, borc, a)), _mm_set1_epi16(0xFF));
  c = b;
  out = _mm_or_si128(out, _mm_slli_si128(_mm_and_si128(_mm_packus_epi16(a, a), prlow<BPP>()), K * BPP));
}

template <int BPP, int B, int... K>
int64_t prpaethvec(uint8_t* row, const uint8_t* prev, int64_t count, std::integer_sequence<int, K...>) {
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 16 <= count; i += B) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    __m128i out = _mm_setzero_si128();
    (prpaethpixel<BPP, K>(x, b, a, c, out), ...);
    prstoreblock<B>(row + i, out);
  }
  return i;
}
template <int BPP, int B>
int64_t prpaethvec(uint8_t* row, const uint8_t* prev, int64_t count) {
  return prpaethvec<BPP, B>(row, prev, count, std::make_integer_sequence<int, B / BPP>());
}

bool prhasssse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}

// Five RGB pixels a step from a 16-byte load; the 16th byte stored is stored again by the next step.
__attribute__((target("ssse3"))) int64_t prrgbtobgrvec(const uint8_t* src, uint8_t* dst, int64_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int64_t i = 0;
  for (; 3 * (i + 5) + 1 <= 3 * count; i += 5) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(x, order));
  }
  return i;
}

// Four RGB pixels a step, read as 16 bytes, into four B, G, R, 255 pixels.
__attribute__((target("ssse3"))) int64_t prrgbtobgravec(const uint8_t* src, uint8_t* dst, int64_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
  int64_t i = 0;
  for (; 3 * i + 16 <= 3 * count; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_or_si128(_mm_shuffle_epi8(x, order), opaque));
  }
  return i;
}

#endif

}  // namespace

bool png__unfilter(int32_t type, uint8_t* row, const uint8_t* prev, int64_t count, int32_t bpp) {
  if (type < 0 || type > 4) return false;
  if (type == 0 || count <= 0) return true;
#if defined(__x86_64__)
  if (png__vectorrows) {
    if (type == 1) {
      int64_t done = 0;
      switch (bpp) {
        case 1: done = prsubvec<1, 16>(row, count); break;
        case 2: done = prsubvec<2, 16>(row, count); break;
        case 3: done = prsubvec<3, 12>(row, count); break;
        case 4: done = prsubvec<4, 16>(row, count); break;
        case 6: done = prsubvec<6, 12>(row, count); break;
        case 8: done = prsubvec<8, 16>(row, count); break;
        default: break;
      }
      prsubplain(row, done, count, bpp);
      return true;
    }
    if (type == 2) {
      prupplain(row, prev, prupvec(row, prev, count), count);
      return true;
    }
    // Whole pixels of 3, 4, 6 or 8 bytes.
    if (count % bpp == 0 && (bpp == 3 || bpp == 4 || bpp == 6 || bpp == 8)) {
      int64_t done = 0;
      if (type == 3) {
        switch (bpp) {
          case 3: done = pravgvec<3, 12>(row, prev, count); break;
          case 4: done = pravgvec<4, 16>(row, prev, count); break;
          case 6: done = pravgvec<6, 12>(row, prev, count); break;
          default: done = pravgvec<8, 16>(row, prev, count); break;
        }
        pravgplain(row, prev, done, count, bpp);
      } else {
        switch (bpp) {
          case 3: done = prpaethvec<3, 12>(row, prev, count); break;
          case 4: done = prpaethvec<4, 16>(row, prev, count); break;
          case 6: done = prpaethvec<6, 12>(row, prev, count); break;
          default: done = prpaethvec<8, 16>(row, prev, count); break;
        }
        prpaethplain(row, prev, done, count, bpp);
      }
      return true;
    }
  }
#endif
  switch (type) {
    case 1: prsubplain(row, 0, count, bpp); break;
    case 2: prupplain(row, prev, 0, count); break;
    case 3: pravgplain(row, prev, 0, count, bpp); break;
    default: prpaethplain(row, prev, 0, count, bpp); break;
  }
  return true;
}

bool png__rgbatobgra(const uint8_t* src, uint8_t* dst, int64_t count) {
  int64_t i = 0;
  bool clear = false;
#if defined(__x86_64__)
  if (png__vectorrows) {
    // Red and blue trade places in each 32-bit pixel; alpha 0 is looked for on the way.
    const __m128i greenalpha = _mm_set1_epi32(int32_t(0xFF00FF00u));
    const __m128i redblue = _mm_set1_epi32(0x00FF00FF);
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    for (; i + 4 <= count; i += 4) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
      const __m128i rb = _mm_and_si128(x, redblue);
      const __m128i swapped = _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_or_si128(_mm_and_si128(x, greenalpha), swapped));
      seen = _mm_or_si128(seen, _mm_cmpeq_epi32(_mm_and_si128(x, alpha), zero));
    }
    clear = _mm_movemask_epi8(seen) != 0;
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* s = src + 4 * i;
    uint8_t* d = dst + 4 * i;
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = s[3];
    clear |= s[3] == 0;
  }
  return clear;
}

void png__rgbtobgr(const uint8_t* src, uint8_t* dst, int64_t count) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (png__vectorrows && prhasssse3()) i = prrgbtobgrvec(src, dst, count);
#endif
  for (; i < count; ++i) {
    dst[3 * i] = src[3 * i + 2];
    dst[3 * i + 1] = src[3 * i + 1];
    dst[3 * i + 2] = src[3 * i];
  }
}

void png__rgbtobgra(const uint8_t* src, uint8_t* dst, int64_t count) {
  int64_t i = 0;
#if defined(__x86_64__)
  if (png__vectorrows && prhasssse3()) i = prrgbtobgravec(src, dst, count);
#endif
  for (; i < count; ++i) {
    dst[4 * i] = src[3 * i + 2];
    dst[4 * i + 1] = src[3 * i + 1];
    dst[4 * i + 2] = src[3 * i];
    dst[4 * i + 3] = 255;
  }
}

// Op 109: copy or blend the source area onto the destination area.
#include "wendfast/copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "wendfast/simd.h"

namespace {

struct tfastdrawrules {
  static constexpr tfastcodes same{500, {524, 0, 0, 532}, 597, 598};
  static constexpr tfastcodes offset{600, {624, 625, 633, 632}, 698, 698};
  static constexpr tfastcodes inside{700, {724, 725, 732, 733}, 797, 798};
  static constexpr tfastcodes clipped{800, {824, 825, 832, 833}, 0, 0};
  static constexpr tfastcodes blendclipped{900, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes masked{1000, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes scaled{14000, {14001, 14002, 0, 0}, 0, 0};
  static constexpr tfastcodes blendscaled{14100, {14101, 14102, 0, 0}, 0, 0};

  template <int D, int S>
  static constexpr bool rawcopy() {
    return D == S;
  }
  template <int D, int S>
  static constexpr bool rawblend() {
    return D == S;
  }
  template <int D, int S>
  static void copy(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    if constexpr (D == 32) d[3] = S == 32 ? s[3] : 255;
  }
  // Runs between the depths, four pixels (twelve and sixteen bytes) at a time.
  template <int D, int S>
  static void run(uint8_t* d, const uint8_t* s, int32_t n) {
    int32_t j = 0;
    if constexpr (D == 32 && S == 24) {
      for (; j + 4 <= n; j += 4) {
        uint32_t w[3], out[4];
        std::memcpy(w, s + j * 3, 12);
        out[0] = (w[0] & 0xFFFFFFu) | 0xFF000000u;
        out[1] = (w[0] >> 24) | (w[1] & 0xFFFFu) << 8 | 0xFF000000u;
        out[2] = (w[1] >> 16) | (w[2] & 0xFFu) << 16 | 0xFF000000u;
        out[3] = (w[2] >> 8) | 0xFF000000u;
        std::memcpy(d + j * 4, out, 16);
      }
    } else if constexpr (D == 24 && S == 32) {
#if defined(__SSE2__)
      // Four pixels: drop each alpha byte and close the gaps with byte shifts.
      const __m128i k0 = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      const __m128i k1 = _mm_slli_si128(k0, 3), k2 = _mm_slli_si128(k0, 6), k3 = _mm_slli_si128(k0, 9);
      for (; j + 4 <= n; j += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j * 4));
        const __m128i r = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(p, k0), _mm_and_si128(_mm_srli_si128(p, 1), k1)),
            _mm_or_si128(_mm_and_si128(_mm_srli_si128(p, 2), k2), _mm_and_si128(_mm_srli_si128(p, 3), k3)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + j * 3), r);
        const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(r, 8));
        std::memcpy(d + j * 3 + 8, &tail, 4);
      }
#endif
    }
    for (; j < n; ++j) copy<D, S>(d + j * (D / 8), s + j * (S / 8));
  }
  template <int D, int S>
  static void copyscaled(uint8_t* d, const uint8_t* s) {
    copy<D, S>(d, s);
  }
  template <int D, int S>
  static void blend(uint8_t* d, const uint8_t* s, uint32_t o) {
    d[0] = fd__mixbyte(d[0], s[0], o);
    d[1] = fd__mixbyte(d[1], s[1], o);
    d[2] = fd__mixbyte(d[2], s[2], o);
    if constexpr (D == 32) d[3] = fd__mixbyte(d[3], S == 32 ? s[3] : 255, o);
  }
};

}  // namespace

void fd__blendbytes(uint8_t* d, const uint8_t* s, int64_t n, uint32_t o) {
  int64_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time when the blocks do not overlap (an overlapping self-copy must read what
  // earlier steps wrote).
  if (!fdwalk::overlaps(d, s, n)) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wo = _mm_set1_epi16(static_cast<short>(o)), wi = _mm_set1_epi16(static_cast<short>(255 - o));
    for (; i + 16 <= n; i += 16) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), wi),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wo)),
                                        8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), wi),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), wo)),
                                        8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (; i < n; ++i) d[i] = fd__mixbyte(d[i], s[i], o);
}

namespace {

// The brightness by whole vectors: a byte v in the high half of a 16-bit lane is v x 256, so the
// high half of its product with b is (v x b) >> 8, and packing with unsigned saturation caps it at
// 255. 32-bit pixels take their alpha bytes from the destination. Each returns the bytes it did.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int64_t brightenavx2(uint8_t* d, const uint8_t* s, int64_t bytes, bool alpha,
                                                     uint32_t b) {
  const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(static_cast<short>(b));
  const __m256i keep = alpha ? _mm256_set1_epi32(int32_t(0xFF000000u)) : zero;
  int64_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i out = _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), k),
                                      _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), k));
    __m256i* q = reinterpret_cast<__m256i*>(d + i);
    if (alpha) out = _mm256_or_si256(_mm256_andnot_si256(keep, out), _mm256_and_si256(keep, _mm256_loadu_si256(q)));
    _mm256_storeu_si256(q, out);
  }
  return i;
}
#endif

int64_t brightenwide(uint8_t* d, const uint8_t* s, int64_t bytes, bool alpha, uint32_t b) {
#if defined(__x86_64__)
  if (fd__hasavx2()) return brightenavx2(d, s, bytes, alpha, b);
#endif
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(static_cast<short>(b));
  const __m128i keep = alpha ? _mm_set1_epi32(int32_t(0xFF000000u)) : zero;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i out = _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, v), k),
                                   _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, v), k));
    __m128i* q = reinterpret_cast<__m128i*>(d + i);
    if (alpha) out = _mm_or_si128(_mm_andnot_si128(keep, out), _mm_and_si128(keep, _mm_loadu_si128(q)));
    _mm_storeu_si128(q, out);
  }
#endif
  return i;
}

}  // namespace

void fd__brightenrun(uint8_t* d, const uint8_t* s, int32_t n, int32_t bpp, uint32_t b) {
  if (n <= 0 || (bpp != 3 && bpp != 4)) return;
  const int64_t bytes = int64_t(n) * bpp;
  // A 24-bit row is one run of colour bytes; in a 32-bit row every fourth byte is an alpha byte,
  // which stays in its place in vectors of 16 and 32 bytes.
  int64_t i = b <= 0xFFFF ? brightenwide(d, s, bytes, bpp == 4, b) : 0;
  for (; i < bytes; ++i) {
    if (bpp == 4 && i % 4 == 3) continue;
    d[i] = static_cast<uint8_t>(std::min<uint64_t>((uint64_t(s[i]) * b) >> 8, 255));
  }
}

void fd__opdraw() { fdwalk::route<tfastdrawrules>(fd__current()); }

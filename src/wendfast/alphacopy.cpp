// Op 110: the walks and routing of op 109 with the alpha pixel rules.
//
// Full opacity, same size: a 32-bit source pixel lands as (d x (255 - a) + s x a) / 256, transparent
// pixels included (they darken d by one level). Scaled at full opacity, and every blend, skip a = 0;
// the blends weigh by m = (o x a) / 256. A 24-bit source is copied at full opacity and blended by
// the opacity otherwise. Only the three colour bytes are written.
#include "wendfast/alphacopy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "wendfast/copy.h"
#include "wendfast/simd.h"

namespace {

// 32-bit pixels onto 32-bit pixels by the source's alpha, several at a time, the rules below to the
// bit: each byte widened to a 16-bit lane, the pixel's weight w spread over its four lanes, and
// (d x (255 - w) + s x w) >> 8, which never exceeds 16 bits. The alpha lane takes the weights 256 and
// 0, so the destination's alpha byte comes back as it was. BLEND weighs by (o x a) >> 8 and leaves a
// pixel of alpha 0 as it is (its lanes take 256 and 0 as well). Each returns how many pixels it did.
#if defined(__x86_64__)
template <bool BLEND>
__attribute__((target("avx2"))) int32_t alpharun32avx2(uint8_t* d, const uint8_t* s, int32_t n, uint32_t o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi64x(0x0000FFFFFFFFFFFFll);
  const __m256i full = _mm256_set1_epi64x(0x010000FF00FF00FFll);  // 255, 255, 255, 256
  const __m256i opacity = _mm256_set1_epi16(static_cast<short>(o));
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + int64_t(j) * 4));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + int64_t(j) * 4));
    __m256i r[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i dw = h ? _mm256_unpackhi_epi8(dv, zero) : _mm256_unpacklo_epi8(dv, zero);
      const __m256i sw = h ? _mm256_unpackhi_epi8(sv, zero) : _mm256_unpacklo_epi8(sv, zero);
      const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sw, 0xFF), 0xFF);
      __m256i w = BLEND ? _mm256_srli_epi16(_mm256_mullo_epi16(a, opacity), 8) : a;
      w = _mm256_and_si256(w, colour);
      __m256i wi = _mm256_sub_epi16(full, w);
      if (BLEND) wi = _mm256_sub_epi16(wi, _mm256_and_si256(_mm256_cmpeq_epi16(a, zero), colour));
      r[h] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(dw, wi), _mm256_mullo_epi16(sw, w)), 8);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + int64_t(j) * 4), _mm256_packus_epi16(r[0], r[1]));
  }
  return j;
}
#endif

template <bool BLEND>
int32_t alpharun32(uint8_t* d, const uint8_t* s, int32_t n, uint32_t o) {
#if defined(__x86_64__)
  if (fd__hasavx2()) return alpharun32avx2<BLEND>(d, s, n, o);
#endif
  int32_t j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi64x(0x0000FFFFFFFFFFFFll);
  const __m128i full = _mm_set1_epi64x(0x010000FF00FF00FFll);
  const __m128i opacity = _mm_set1_epi16(static_cast<short>(o));
  for (; j + 4 <= n; j += 4) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + int64_t(j) * 4));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + int64_t(j) * 4));
    __m128i r[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i dw = h ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
      const __m128i sw = h ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, 0xFF), 0xFF);
      __m128i w = BLEND ? _mm_srli_epi16(_mm_mullo_epi16(a, opacity), 8) : a;
      w = _mm_and_si128(w, colour);
      __m128i wi = _mm_sub_epi16(full, w);
      if (BLEND) wi = _mm_sub_epi16(wi, _mm_and_si128(_mm_cmpeq_epi16(a, zero), colour));
      r[h] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dw, wi), _mm_mullo_epi16(sw, w)), 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + int64_t(j) * 4), _mm_packus_epi16(r[0], r[1]));
  }
#endif
  return j;
}

struct talpharules {
  static constexpr tfastcodes same{9500, {9524, 0, 0, 9532}, 9597, 9598};
  static constexpr tfastcodes offset{9600, {9624, 9625, 9633, 9632}, 9698, 9698};
  static constexpr tfastcodes inside{9700, {9724, 9725, 9732, 9733}, 9797, 9798};
  static constexpr tfastcodes clipped{9800, {9824, 9825, 9832, 9833}, 0, 0};
  static constexpr tfastcodes blendclipped{900, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes masked{1000, {924, 925, 932, 933}, 0, 0};
  static constexpr tfastcodes scaled{15000, {15001, 15002, 0, 0}, 0, 0};
  static constexpr tfastcodes blendscaled{15100, {0, 0, 0, 0}, 0, 0};

  template <int D, int S>
  static constexpr bool rawcopy() {
    return D == 24 && S == 24;
  }
  template <int D, int S>
  static void copy(uint8_t* d, const uint8_t* s) {
    if constexpr (S == 24) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    } else {
      const uint32_t a = s[3];
      d[0] = fd__mixbyte(d[0], s[0], a);
      d[1] = fd__mixbyte(d[1], s[1], a);
      d[2] = fd__mixbyte(d[2], s[2], a);
    }
  }
  // Whole runs (the walks call these only where source and destination do not overlap).
  template <int D, int S>
  static void run(uint8_t* d, const uint8_t* s, int32_t n) {
    int32_t j = 0;
    if constexpr (D == 32 && S == 32) j = alpharun32<false>(d, s, n, 255);
    for (; j < n; ++j) copy<D, S>(d + j * (D / 8), s + j * (S / 8));
  }
  template <int D, int S>
  static void runblend(uint8_t* d, const uint8_t* s, int32_t n, uint32_t o) {
    int32_t j = 0;
    if constexpr (D == 32 && S == 32) j = alpharun32<true>(d, s, n, o);
    for (; j < n; ++j) blend<D, S>(d + j * (D / 8), s + j * (S / 8), o);
  }
  template <int D, int S>
  static void copyscaled(uint8_t* d, const uint8_t* s) {
    if constexpr (S == 32)
      if (s[3] == 0) return;
    copy<D, S>(d, s);
  }
  template <int D, int S>
  static void blend(uint8_t* d, const uint8_t* s, uint32_t o) {
    uint32_t w = o;
    if constexpr (S == 32) {
      if (s[3] == 0) return;
      w = (o * s[3]) >> 8;
    }
    d[0] = fd__mixbyte(d[0], s[0], w);
    d[1] = fd__mixbyte(d[1], s[1], w);
    d[2] = fd__mixbyte(d[2], s[2], w);
  }
};

}  // namespace

void fd__opdrawalpha() { fdwalk::route<talpharules>(fd__current()); }

#include "wenddoc/codepage.h"

#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wendroot/str.h"

namespace {

// Code points of the bytes 128..159; 0 marks the five undefined positions.
constexpr int32_t kUpper[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr bool undefinedbyte(int32_t b) { return b == 129 || b == 141 || b == 143 || b == 144 || b == 157; }

// The byte of a code point above 255 that the code page holds (U+2011 as "-"); 0 when none.
constexpr uint8_t upperbyte(int32_t code) {
  switch (code) {
    case 0x0152: return 140;
    case 0x0153: return 156;
    case 0x0160: return 138;
    case 0x0161: return 154;
    case 0x0178: return 159;
    case 0x017D: return 142;
    case 0x017E: return 158;
    case 0x0192: return 131;
    case 0x02C6: return 136;
    case 0x02DC: return 152;
    case 0x2011: return 45;
    case 0x2013: return 150;
    case 0x2014: return 151;
    case 0x2018: return 145;
    case 0x2019: return 146;
    case 0x201A: return 130;
    case 0x201C: return 147;
    case 0x201D: return 148;
    case 0x201E: return 132;
    case 0x2020: return 134;
    case 0x2021: return 135;
    case 0x2022: return 149;
    case 0x2026: return 133;
    case 0x2030: return 137;
    case 0x2039: return 139;
    case 0x203A: return 155;
    case 0x20AC: return 128;
    case 0x2122: return 153;
    default: return 0;
  }
}

// Result of mapping one code point to Windows-1252: 0 drop (undefined), 1 the byte, 2 "?" in place
// of a character the code page lacks.
constexpr int32_t map1252(int32_t code, uint8_t& byte) {
  if (code >= 0 && code <= 255) {
    if (undefinedbyte(code)) {
      byte = 63;
      return 0;
    }
    byte = static_cast<uint8_t>(code);
    return 1;
  }
  const uint8_t u = upperbyte(code);
  if (u) {
    byte = u;
    return 1;
  }
  byte = 63;
  return 2;
}

// The approximation table: 0..255 (bytes and the code points of the same value), 0 for "?" answers
// of the undefined bytes, which also answer false.
struct tasciitable {
  uint8_t v[256] = {};
  constexpr tasciitable() {
    for (int i = 0; i < 256; ++i) v[i] = i < 128 ? static_cast<uint8_t>(i) : '?';
    auto set = [this](std::initializer_list<int> keys, char c) {
      for (int k : keys) v[k] = static_cast<uint8_t>(c);
    };
    set({130, 145, 146, 180}, '\'');
    set({132, 147, 148}, '"');
    set({131}, 'f');
    set({136}, '^');
    set({138}, 'S');
    set({154}, 's');
    set({139}, '<');
    set({155}, '>');
    set({142}, 'Z');
    set({158}, 'z');
    set({159, 221}, 'Y');
    set({149}, '*');
    set({150, 151, 173}, '-');
    set({152}, '~');
    set({160}, ' ');
    set({166}, '|');
    set({178}, '2');
    set({179}, '3');
    set({185}, '1');
    set({181}, 'u');
    set({183}, '.');
    set({192, 193, 194, 195, 196, 197}, 'A');
    set({199}, 'C');
    set({200, 201, 202, 203}, 'E');
    set({204, 205, 206, 207}, 'I');
    set({209}, 'N');
    set({210, 211, 212, 213, 214, 216}, 'O');
    set({217, 218, 219, 220}, 'U');
    set({215}, 'x');
    set({224, 225, 226, 227, 228, 229}, 'a');
    set({231}, 'c');
    set({232, 233, 234, 235}, 'e');
    set({236, 237, 238, 239}, 'i');
    set({241}, 'n');
    set({242, 243, 244, 245, 246, 248}, 'o');
    set({249, 250, 251, 252}, 'u');
    set({253, 255}, 'y');
    set({247}, '%');
  }
};
constexpr tasciitable kAscii;

constexpr uint8_t asciiupper(int32_t code) {
  switch (code) {
    case 0x2018:
    case 0x2019:
    case 0x201A: return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E: return '"';
    case 0x0192: return 'f';
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x2022: return '*';
    case 0x2011:
    case 0x2013:
    case 0x2014: return '-';
    case 0x02DC: return '~';
    default: return '?';
  }
}

// The 7-bit approximation of one code: false (63) for the undefined bytes.
constexpr bool toascii1(int32_t code, uint8_t& out, bool& approximated) {
  approximated = false;
  out = 63;
  if (code >= 0 && code <= 255) {
    if (undefinedbyte(code)) return false;
    out = kAscii.v[code];
  } else {
    out = asciiupper(code);
  }
  approximated = code < 0 || code > 127;
  return true;
}

// What a code point read from UTF-8 becomes in a whole-text conversion, one entry per code: the
// byte (low 8 bits), whether it is written at all (clear for the undefined positions) and whether
// it counts (replaced by "?", or approximated). Every code from kMapLast up maps like kMapLast:
// neither the code page nor the approximation holds anything above U+2122.
constexpr int32_t kMapLast = 0x2123;
constexpr uint16_t kMapKept = 0x100;
constexpr int kMapCountShift = 9;
struct tcodemap {
  uint16_t e[kMapLast + 1] = {};
  constexpr explicit tcodemap(bool ascii) {
    for (int32_t c = 0; c <= kMapLast; ++c) {
      uint8_t b = 63;
      bool kept = false, counts = false;
      if (ascii) {
        kept = toascii1(c, b, counts);
      } else {
        const int32_t r = map1252(c, b);
        kept = r != 0;
        counts = r == 2;
      }
      e[c] = static_cast<uint16_t>(b | (kept ? kMapKept : 0) | (counts ? 1 << kMapCountShift : 0));
    }
  }
  constexpr uint16_t at(uint32_t code) const { return e[code < uint32_t(kMapLast) ? code : uint32_t(kMapLast)]; }
};
constexpr tcodemap kMapTo1252(false);
constexpr tcodemap kMapToAscii(true);

// UTF-8 bytes of every Windows-1252 byte: length (0 for the undefined bytes, or 1 for "?" in
// their place) and the bytes, padded to 4 so one character is one 4-byte copy.
struct tutf8table {
  uint8_t len[256] = {};
  uint8_t b[256][4] = {};
  constexpr explicit tutf8table(bool undefinedasquestion) {
    for (int i = 0; i < 256; ++i) {
      int32_t c = i;
      if (i >= 128 && i < 160) c = kUpper[i - 128];
      if (i >= 128 && i < 160 && c == 0) {
        if (undefinedasquestion) {
          len[i] = 1;
          b[i][0] = '?';
        }
        continue;
      }
      if (c < 0x80) {
        len[i] = 1;
        b[i][0] = static_cast<uint8_t>(c);
      } else if (c < 0x800) {
        len[i] = 2;
        b[i][0] = static_cast<uint8_t>(0xC0 + c / 64);
        b[i][1] = static_cast<uint8_t>(0x80 + c % 64);
      } else {
        len[i] = 3;
        b[i][0] = static_cast<uint8_t>(0xE0 + (c >> 12));
        b[i][1] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
        b[i][2] = static_cast<uint8_t>(0x80 + (c & 63));
      }
    }
  }
};
constexpr tutf8table kUtf8(false);
constexpr tutf8table kUtf8Question(true);

constexpr int32_t utf8len(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// The lenient decoder over memory: bytes at or past n read as 0.
inline int32_t decodeat(const uint8_t* s, size_t n, size_t& i) {
  const uint32_t l = s[i];
  if (l < 0x80) {
    ++i;
    return static_cast<int32_t>(l);
  }
  const int32_t len = utf8len(static_cast<uint8_t>(l));
  auto at = [&](size_t k) -> uint32_t { return i + k < n ? s[i + k] : 0u; };
  if (len == 2) {
    const uint32_t b1 = at(1);
    if (b1 & 0x80) {
      i += 2;
      return static_cast<int32_t>((l - 0xC0) * 64 + (b1 - 0x80));
    }
  } else if (len == 3) {
    const uint32_t b1 = at(1), b2 = at(2);
    if ((b1 & 0x80) && (b2 & 0x80)) {
      i += 3;
      return static_cast<int32_t>(((l - 0xE0) << 12) + ((b1 - 0x80) << 6) + (b2 - 0x80));
    }
  } else if (len == 4) {
    const uint32_t b1 = at(1), b2 = at(2), b3 = at(3);
    if ((b1 & 0x80) && (b2 & 0x80) && (b3 & 0x80)) {
      i += 4;
      return static_cast<int32_t>(((l - 0xF0) << 18) + ((b1 - 0x80) << 12) + ((b2 - 0x80) << 6) + (b3 - 0x80));
    }
  }
  // A stray continuation byte or a sequence that cannot be completed stands for itself.
  ++i;
  return static_cast<int32_t>(l);
}

// By lead byte: the length of its sequence, and for a well-formed sequence the bits of the lead
// and of the continuation bytes that carry the code point (bytes read first to last, highest
// first) and the shift that drops the unused low 6-bit groups once they are packed.
struct tdecodetables {
  uint8_t len[256] = {};
  uint32_t keep[256] = {};
  uint8_t shift[256] = {};
  constexpr tdecodetables() {
    for (int l = 0; l < 256; ++l) {
      len[l] = static_cast<uint8_t>(utf8len(static_cast<uint8_t>(l)));
      keep[l] = len[l] == 2 ? 0x1F3F0000u : len[l] == 3 ? 0x0F3F3F00u : len[l] == 4 ? 0x0F3F3F3Fu : 0;
      shift[l] = static_cast<uint8_t>(len[l] == 2 ? 12 : len[l] == 3 ? 6 : 0);
    }
  }
};
constexpr tdecodetables kDecode;

// The lenient decoder where four bytes can be read, without a branch on the text. By length: the
// top bits its continuation bytes need, and what the assembled bytes carry beyond the code point.
constexpr uint32_t kDecodeNeed[5] = {0, 0, 0x8000, 0x808000, 0x80808000};
constexpr uint32_t kDecodeOffset[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};

inline uint32_t decode4(const uint8_t* p, size_t& i) {
  const uint32_t l = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
  const uint32_t u = l | b1 << 8 | b2 << 16 | b3 << 24;
  const uint32_t len = kDecode.len[l];
  const uint32_t need = kDecodeNeed[len];
  // A sequence that cannot be completed stands for its lead byte.
  const uint32_t n = (u & need) == need ? len : 1;
  const uint32_t m2 = 0u - (n >= 2), m3 = 0u - (n >= 3), m4 = 0u - (n >= 4);
  uint32_t v = l;
  v = (v << (6 & m2)) + (b1 & m2);
  v = (v << (6 & m3)) + (b2 & m3);
  v = (v << (6 & m4)) + (b3 & m4);
  i += n;
  return v - kDecodeOffset[n];
}

// The code point of a sequence known to be well-formed (its continuation bytes 0x80..0xBF, so
// "minus 0x80" is "the low 6 bits"): four bytes read, the carrying bits kept and packed.
inline uint32_t decodewellformed(const uint8_t* p) {
  const uint32_t bytes = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  const uint32_t x = bytes & kDecode.keep[p[0]];
  const uint32_t packed = (x & 0x3F) | ((x >> 2) & 0xFC0) | ((x >> 4) & 0x3F000) | ((x >> 6) & 0xFC0000);
  return packed >> kDecode.shift[p[0]];
}

// The number of bytes below 128 at the start of the 16 from p (16 when all are).
inline uint32_t asciiprefix16(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(_mm_movemask_epi8(v)) | 0x10000u));
#else
  uint32_t k = 0;
  while (k < 16 && p[k] < 0x80) ++k;
  return k;
#endif
}

inline bool allascii16(const uint8_t* p) {
#if defined(__SSE2__)
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080ull) == 0;
#endif
}

inline bool allascii64(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
  const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
  return _mm_movemask_epi8(_mm_or_si128(a, b)) == 0;
#else
  return allascii16(p) && allascii16(p + 16) && allascii16(p + 32) && allascii16(p + 48);
#endif
}

// Bit k set for a byte k from 0x80 in the 64 from p.
inline uint64_t highmask64(const uint8_t* p) {
#if defined(__SSE2__)
  uint64_t h = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    h |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(v))) << (16 * k);
  }
  return h;
#else
  uint64_t h = 0;
  for (int k = 0; k < 64; ++k) h |= uint64_t(p[k] >> 7) << k;
  return h;
#endif
}

// Bit masks of a 64-byte window of text, bit k for byte k.
struct twindow {
  uint64_t high = 0;   // 0x80..0xFF
  uint64_t lead = 0;   // 0xC0..0xFF: the lead of a sequence of 2 bytes or more
  uint64_t lead3 = 0;  // 0xE0..0xFF: 3 or more
  uint64_t lead4 = 0;  // 0xF0..0xFF: 4
  uint64_t c2 = 0;     // 0xC2
  uint64_t e0f0 = 0;   // 0xE0 and 0xF0
};

inline void windowmasks(const uint8_t* p, twindow& w) {
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    // Doubling each byte brings its next lower bit to the top, where the byte mask reads it.
    const __m128i v1 = _mm_add_epi8(v, v), v2 = _mm_add_epi8(v1, v1), v3 = _mm_add_epi8(v2, v2);
    const uint64_t b7 = static_cast<uint32_t>(_mm_movemask_epi8(v)), b6 = static_cast<uint32_t>(_mm_movemask_epi8(v1));
    const uint64_t b5 = static_cast<uint32_t>(_mm_movemask_epi8(v2)), b4 = static_cast<uint32_t>(_mm_movemask_epi8(v3));
    const uint64_t c2 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xC2)))));
    const uint64_t e0f0 = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xEF))), _mm_set1_epi8(char(0xE0)))));
    const int at = 16 * k;
    w.high |= b7 << at;
    w.lead |= (b7 & b6) << at;
    w.lead3 |= (b7 & b6 & b5) << at;
    w.lead4 |= (b7 & b6 & b5 & b4) << at;
    w.c2 |= c2 << at;
    w.e0f0 |= e0f0 << at;
  }
#else
  for (int k = 0; k < 64; ++k) {
    const uint64_t bit = uint64_t(1) << k;
    const uint8_t b = p[k];
    if (b >= 0x80) w.high |= bit;
    if (b >= 0xC0) w.lead |= bit;
    if (b >= 0xE0) w.lead3 |= bit;
    if (b >= 0xF0) w.lead4 |= bit;
    if (b == 0xC2) w.c2 |= bit;
    if (b == 0xE0 || b == 0xF0) w.e0f0 |= bit;
  }
#endif
}

// For a window that starts where the reader stands: how many of its bytes are whole, well-formed
// sequences (each lead followed by exactly the continuation bytes 0x80..0xBF its length asks for,
// and no continuation byte elsewhere), up to a sequence that runs past the window; 0 when the
// window holds anything else. Over such bytes the lenient reader starts a character at every
// byte that is no continuation byte, and every sequence decodes as it would anywhere.
inline uint32_t wellformed(const twindow& w) {
  const uint64_t cont = w.high & ~w.lead;
  const uint64_t needed = (w.lead << 1) | (w.lead3 << 2) | (w.lead4 << 3);
  if (needed != cont) return 0;
  const uint64_t across =
      (w.lead & (uint64_t(1) << 63)) | (w.lead3 & (uint64_t(3) << 62)) | (w.lead4 & (uint64_t(7) << 61));
  return across ? static_cast<uint32_t>(__builtin_ctzll(across)) : 64;
}

inline uint64_t lowbits(uint32_t m) { return m >= 64 ? ~uint64_t(0) : (uint64_t(1) << m) - 1; }

inline uint32_t popcount64(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<uint32_t>((x * 0x0101010101010101ull) >> 56);
}

// Copies the len bytes from src in 16-byte steps: dst and src have room for 16 more.
inline void copyrun(uint8_t* dst, const uint8_t* src, size_t len) {
  std::memcpy(dst, src, 16);
  for (size_t k = 16; k < len; k += 16) std::memcpy(dst + k, src + k, 16);
}

inline size_t bomlen(const uint8_t* s, size_t n) {
  return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
}

// The room the loops below keep at the end of the source and of the output: a 64-byte window and
// the 16-byte copies and 4-byte reads and writes that may run past its end.
constexpr size_t kWindowRoom = 96;
// The same for one character after up to 16 ASCII bytes.
constexpr size_t kStepRoom = 32;

// UTF-8 to Windows-1252 (kMapTo1252) or to the 7-bit approximation (kMapToAscii) into out, which
// has room for cap bytes and for all of the output; count := characters counted by the map
// (saturating). Without out (write false) it only counts the bytes it would write.
template <bool write>
size_t fromutf8(const uint8_t* s, size_t n, uint8_t* out, size_t cap, int32_t& count, const tcodemap& map) {
  size_t i = bomlen(s, n), o = 0;
  uint64_t counted = 0;
  // One character after the ASCII bytes of a 16-byte stretch, decoded and mapped without a branch
  // on the text.
  auto step = [&]() {
    const uint32_t k = asciiprefix16(s + i);
    if (write) std::memcpy(out + o, s + i, 16);
    i += k;
    o += k;
    const uint16_t e = map.at(decode4(s + i, i));
    if (write) out[o] = static_cast<uint8_t>(e);
    o += (e & kMapKept) >> 8;
    counted += e >> kMapCountShift;
  };
  // By windows of 64 bytes. In a well-formed one the characters start at the lead bytes the masks
  // show, so no character waits for the length of the one before it.
  while (i + kWindowRoom <= n && (!write || o + kWindowRoom <= cap)) {
    const uint8_t* p = s + i;
    if (allascii64(p)) {
      if (write) copyrun(out + o, p, 64);
      i += 64;
      o += 64;
      continue;
    }
    twindow w;
    windowmasks(p, w);
    const uint32_t m = wellformed(w);
    if (!m) {
      const size_t end = i + 64;
      while (i < end) step();
      continue;
    }
    const uint64_t in = lowbits(m);
    if (!write && !(w.e0f0 & in)) {
      // The length alone: one byte per character, less those the map drops, which here can only
      // be 0xC2 followed by one of the five undefined positions.
      size_t bytes = m - popcount64(w.high & ~w.lead & in);
      for (uint64_t c = w.c2 & in; c; c &= c - 1)
        bytes -= !(map.e[0x80 + (p[__builtin_ctzll(c) + 1] & 0x3F)] & kMapKept);
      o += bytes;
      i += m;
      continue;
    }
    size_t from = 0;
    for (uint64_t l = w.lead & in; l; l &= l - 1) {
      const size_t at = static_cast<size_t>(__builtin_ctzll(l));
      if (write) copyrun(out + o, p + from, at - from);
      o += at - from;
      const uint8_t lead = p[at];
      const uint16_t e = map.at(decodewellformed(p + at));
      if (write) out[o] = static_cast<uint8_t>(e);
      o += (e & kMapKept) >> 8;
      counted += e >> kMapCountShift;
      from = at + kDecode.len[lead];
    }
    if (write) copyrun(out + o, p + from, m - from);
    o += m - from;
    i += m;
  }
  while (i + kStepRoom <= n && (!write || o + kStepRoom <= cap)) {
    if (allascii16(s + i)) {
      if (write) std::memcpy(out + o, s + i, 16);
      i += 16;
      o += 16;
      continue;
    }
    step();
  }
  while (i < n) {
    const uint16_t e = map.at(static_cast<uint32_t>(decodeat(s, n, i)));
    if (e & kMapKept) {
      if (write) out[o] = static_cast<uint8_t>(e);
      ++o;
    }
    counted += e >> kMapCountShift;
  }
  count = counted < 2147483647u ? static_cast<int32_t>(counted) : 2147483647;
  return o;
}

// The UTF-8 length of Windows-1252 text by a table of lengths, all-ASCII 64-byte windows at once.
size_t utf8length(const uint8_t* s, size_t n, const tutf8table& t) {
  size_t a = 0, b = 0, i = 0;
  for (; i + 64 <= n; i += 64) {
    const uint8_t* p = s + i;
    if (allascii64(p)) {
      a += 64;
      continue;
    }
    for (size_t k = 0; k < 64; k += 2) {
      a += t.len[p[k]];
      b += t.len[p[k + 1]];
    }
  }
  for (; i < n; ++i) a += t.len[s[i]];
  return a + b;
}

// Windows-1252 to UTF-8 by a table (kUtf8 drops the undefined bytes, kUtf8Question gives "?");
// out has room for cap bytes and for all of the output.
size_t toutf8(const uint8_t* s, size_t n, uint8_t* out, size_t cap, const tutf8table& t) {
  size_t i = 0, o = 0;
  // By windows of 64 bytes: ASCII runs copied whole, each other byte one 4-byte copy from the table.
  while (i + kWindowRoom <= n && o + 4 * kWindowRoom <= cap) {
    const uint8_t* p = s + i;
    size_t from = 0;
    for (uint64_t h = highmask64(p); h; h &= h - 1) {
      const size_t at = static_cast<size_t>(__builtin_ctzll(h));
      copyrun(out + o, p + from, at - from);
      o += at - from;
      const uint8_t c = p[at];
      std::memcpy(out + o, t.b[c], 4);
      o += t.len[c];
      from = at + 1;
    }
    copyrun(out + o, p + from, 64 - from);
    o += 64 - from;
    i += 64;
  }
  for (; i < n; ++i) {
    const uint8_t c = s[i];
    for (uint32_t k = 0; k < t.len[c]; ++k) out[o + k] = t.b[c][k];
    o += t.len[c];
  }
  return o;
}

// The bytes of a held byte string: a tstr8's own memory, or a copy of a paged string's bytes.
struct tsourcebytes {
  const uint8_t* p = nullptr;
  size_t n = 0;
  std::string copy;
  explicit tsourcebytes(tstrvar v) {
    if (tstr8* s8 = v.s8()) {
      p = s8->pbytes();
      n = static_cast<size_t>(s8->len64());
    } else if (tstrbase* b = v.str()) {
      copy = b->text();
      p = reinterpret_cast<const uint8_t*>(copy.data());
      n = copy.size();
    }
  }
};

// Converts through `conv` (source bytes, length, output memory, its room) into the target, which is
// replaced. `size` gives the exact output length, so a plain target reused for texts of one size
// keeps its memory: no new block to fault in and clear for every call.
template <class S, class F>
bool convertbuffers(tstrvar source, tstrvar target, size_t factor, size_t extra, const S& size, const F& conv) {
  if (!source.valid() || !target.valid() || source.str() == target.str()) return false;
  tstrhold hs(source), ht(target);
  if (!hs.held() || !ht.held()) return false;
  try {
    tsourcebytes src(source);
    tstrbase* t = target.str();
    if (tstr8* t8 = target.s8()) {
      // Straight into the target's block; a source inside it was refused above.
      const size_t exact = size(src.p, src.n);
      if (exact > size_t(str__maxlen) || !t8->setlen(static_cast<int64_t>(exact))) return false;
      return conv(src.p, src.n, t8->pbytes(), exact) == exact;
    }
    std::string out(src.n * factor + extra, '\0');
    const size_t done = conv(src.p, src.n, reinterpret_cast<uint8_t*>(out.data()), out.size());
    if (t->len64() > 0 && !t->clear()) return false;
    return done == 0 || t->addbuf(out.data(), static_cast<int64_t>(done));
  } catch (...) {
    return false;
  }
}

template <class F>
bool converttext(const std::string& text, std::string& out, size_t factor, size_t extra, const F& conv) {
  try {
    std::string r(text.size() * factor + extra, '\0');
    const size_t done = conv(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             reinterpret_cast<uint8_t*>(r.data()), r.size());
    r.resize(done);
    out.swap(r);
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

}  // namespace

// ---- Single characters -----------------------------------------------------------------------

bool cp__cp1252tounicode(int32_t byte, int32_t& code) {
  code = 63;
  if (byte < 0 || byte > 255) return false;
  if (byte >= 128 && byte < 160) {
    const int32_t c = kUpper[byte - 128];
    if (!c) return false;
    code = c;
    return true;
  }
  code = byte;
  return true;
}

int32_t cp__cp1252tounicode1(int32_t byte) {
  int32_t c = 63;
  cp__cp1252tounicode(byte, c);
  return c;
}

bool cp__tocp1252flag(int32_t code, uint8_t& byte, bool& replaced) {
  replaced = false;
  const int32_t r = map1252(code, byte);
  replaced = r == 2;
  return r != 0;
}

bool cp__tocp1252(int32_t code, uint8_t& byte) {
  bool replaced = false;
  return cp__tocp1252flag(code, byte, replaced);
}

bool cp__asciionly(int32_t code, uint8_t& out) {
  if (code >= 0 && code < 128) {
    out = static_cast<uint8_t>(code);
    return true;
  }
  out = 63;
  return false;
}

bool cp__toasciiflag(int32_t code, uint8_t& out, bool& approximated) {
  return toascii1(code, out, approximated);
}

bool cp__toascii(int32_t code, uint8_t& out) {
  bool approximated = false;
  return cp__toasciiflag(code, out, approximated);
}

// ---- UTF-8 of one character ------------------------------------------------------------------

int32_t cp__utf8len(uint8_t lead) { return utf8len(lead); }

bool cp__utf8decode(tstrvar buffer, int64_t& pos, int32_t& code) {
  code = 63;
  try {
    tstrbase* b = buffer.str();
    if (!b) return false;
    const int64_t n = b->len64();
    if (pos < 0 || pos >= n) return false;
    uint8_t bytes[4];
    size_t avail = 0;
    for (; avail < 4 && pos + static_cast<int64_t>(avail) < n; ++avail) bytes[avail] = b->getbyte(pos + avail);
    size_t i = 0;
    code = decodeat(bytes, avail, i);
    pos += static_cast<int64_t>(i);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// The UTF-8 bytes of a code point; 0 for values outside 0..0x10FFFF.
int32_t encodeutf8(int32_t c, uint8_t (&b)[4]) {
  if (c < 0 || c > 0x10FFFF) return 0;
  if (c < 128) {
    b[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 2048) {
    b[0] = static_cast<uint8_t>(0xC0 + c / 64);
    b[1] = static_cast<uint8_t>(0x80 + c % 64);
    return 2;
  }
  if (c < 65536) {
    b[0] = static_cast<uint8_t>(0xE0 + (c >> 12));
    b[1] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
    b[2] = static_cast<uint8_t>(0x80 + (c & 63));
    return 3;
  }
  b[0] = static_cast<uint8_t>(0xF0 + (c >> 18));
  b[1] = static_cast<uint8_t>(0x80 + ((c >> 12) & 63));
  b[2] = static_cast<uint8_t>(0x80 + ((c >> 6) & 63));
  b[3] = static_cast<uint8_t>(0x80 + (c & 63));
  return 4;
}
}  // namespace

bool cp__utf8encode(tstrvar buffer, int32_t code) {
  try {
    tstrbase* b = buffer.str();
    if (!b) return false;
    uint8_t bytes[4];
    const int32_t n = encodeutf8(code, bytes);
    return n == 0 || b->addbuf(bytes, n);
  } catch (...) {
    return false;
  }
}

bool cp__utf8encodetext(std::string& text, int32_t code) {
  try {
    uint8_t bytes[4];
    const int32_t n = encodeutf8(code, bytes);
    text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Byte-order mark -------------------------------------------------------------------------

bool cp__hasbom(tstrvar buffer) {
  tstrbase* b = buffer.str();
  return b && b->len64() >= 3 && b->getbyte(0) == 0xEF && b->getbyte(1) == 0xBB && b->getbyte(2) == 0xBF;
}

bool cp__skipbom(tstrvar buffer, int64_t& pos) {
  const bool has = cp__hasbom(buffer);
  pos = has ? 3 : 0;
  return has;
}

bool cp__addbom(tstrvar buffer) {
  tstrbase* b = buffer.str();
  static const uint8_t bom[3] = {0xEF, 0xBB, 0xBF};
  try {
    return b && b->addbuf(bom, 3);
  } catch (...) {
    return false;
  }
}

bool cp__addbomtext(std::string& text) {
  try {
    text.append("\xEF\xBB\xBF");
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Whole texts -------------------------------------------------------------------------------

namespace {

// UTF-8 to Windows-1252 or to 7-bit text (by the map), between byte strings and between texts.
bool fromutf8buffers(tstrvar source, tstrvar target, int32_t& count, const tcodemap& map) {
  count = 0;
  return convertbuffers(
      source, target, 1, 0,
      [&map](const uint8_t* s, size_t n) {
        int32_t unused = 0;
        return fromutf8<false>(s, n, nullptr, 0, unused, map);
      },
      [&count, &map](const uint8_t* s, size_t n, uint8_t* o, size_t cap) {
        return fromutf8<true>(s, n, o, cap, count, map);
      });
}

bool fromutf8text(const std::string& text, std::string& out, int32_t& count, const tcodemap& map) {
  count = 0;
  return converttext(text, out, 1, 0, [&count, &map](const uint8_t* s, size_t n, uint8_t* o, size_t cap) {
    return fromutf8<true>(s, n, o, cap, count, map);
  });
}

// Windows-1252 to UTF-8 after an optional mark; nothing at all for an empty source.
size_t toutf8marked(const uint8_t* s, size_t n, uint8_t* o, size_t cap, bool bom, const tutf8table& t) {
  if (n == 0) return 0;
  size_t at = 0;
  if (bom) {
    o[0] = 0xEF;
    o[1] = 0xBB;
    o[2] = 0xBF;
    at = 3;
  }
  return at + toutf8(s, n, o + at, cap - at, t);
}

}  // namespace

bool cp__utf8tocp1252(tstrvar source, tstrvar target, int32_t& count) {
  return fromutf8buffers(source, target, count, kMapTo1252);
}

bool cp__utf8tocp1252text(const std::string& text, std::string& out, int32_t& count) {
  return fromutf8text(text, out, count, kMapTo1252);
}

bool cp__utf8tocp1252text2(const std::string& text, std::string& out) {
  int32_t count = 0;
  return cp__utf8tocp1252text(text, out, count);
}

bool cp__cp1252toutf8x(tstrvar source, tstrvar target, bool bom) {
  return convertbuffers(
      source, target, 3, 3,
      [bom](const uint8_t* s, size_t n) -> size_t { return n == 0 ? 0 : (bom ? 3 : 0) + utf8length(s, n, kUtf8); },
      [bom](const uint8_t* s, size_t n, uint8_t* o, size_t cap) { return toutf8marked(s, n, o, cap, bom, kUtf8); });
}

bool cp__cp1252toutf8(tstrvar source, tstrvar target) { return cp__cp1252toutf8x(source, target, false); }

bool cp__cp1252toutf8textx(const std::string& text, std::string& out, bool bom) {
  out.clear();
  if (text.empty()) return false;
  return converttext(text, out, 3, 3, [bom](const uint8_t* s, size_t n, uint8_t* o, size_t cap) {
    return toutf8marked(s, n, o, cap, bom, kUtf8Question);
  });
}

bool cp__cp1252toutf8text(const std::string& text, std::string& out) { return cp__cp1252toutf8textx(text, out, false); }

bool cp__cp1252toutf8textbom(const std::string& text, bool bom, std::string& out) {
  return cp__cp1252toutf8textx(text, out, bom);
}

bool cp__utf8toascii(tstrvar source, tstrvar target, int32_t& count) {
  return fromutf8buffers(source, target, count, kMapToAscii);
}

bool cp__utf8toasciitext(const std::string& text, std::string& out, int32_t& count) {
  return fromutf8text(text, out, count, kMapToAscii);
}

bool cp__utf8toasciitext2(const std::string& text, std::string& out) {
  int32_t count = 0;
  return cp__utf8toasciitext(text, out, count);
}

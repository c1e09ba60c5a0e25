/*
 * Converts text between Windows-1252 bytes, Unicode code points and UTF-8. The whole-string
 * functions loop over single-character steps: plat__nextutf8 decodes and advances the index,
 * plat__pututf8 encodes. Bad input is met in two ways: plat__utf8to1252 and plat__utf8strict stop
 * and return false, while plat__utf8decode substitutes and goes on.
 */
#include "platform/core/codepage.h"

namespace {
// Indexed by byte minus 0x80. Both directions read this one table, so they stay inverse to each
// other.
const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

// Needs i < s.size(), since the lead byte is read unchecked. After a false return u may hold a
// partial value.
bool plat__nextutf8(std::string_view s, size_t& i, uint32_t& u) {
  unsigned char c = (unsigned char)s[i];
  int n = 0;
  if (c < 0x80) {
    u = c;
    ++i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    n = 1;
    u = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2;
    u = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3;
    u = c & 0x07;
  } else {
    return false;
  }
  for (int k = 1; k <= n; ++k) {
    if (i + k >= s.size()) return false;
    unsigned char d = (unsigned char)s[i + k];
    if ((d & 0xC0) != 0x80) return false;
    u = (u << 6) | (d & 0x3F);
  }
  // Smallest value that needs n continuation bytes: C0 80 decodes to 0, below 0x80, so it is
  // refused as overlong.
  static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (u < kMin[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  i += n + 1;
  return true;
}

// Does not check u, so a surrogate comes out as three bytes. Example: 0x20AC gives E2 82 AC.
void plat__pututf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out += (char)u;
  } else if (u < 0x800) {
    out += (char)(0xC0 | (u >> 6));
    out += (char)(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += (char)(0xE0 | (u >> 12));
    out += (char)(0x80 | ((u >> 6) & 0x3F));
    out += (char)(0x80 | (u & 0x3F));
  } else {
    out += (char)(0xF0 | (u >> 18));
    out += (char)(0x80 | ((u >> 12) & 0x3F));
    out += (char)(0x80 | ((u >> 6) & 0x3F));
    out += (char)(0x80 | (u & 0x3F));
  }
}

uint32_t plat__1252tounicode(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

bool plat__unicodeto1252(uint32_t u, unsigned char& out) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    out = (unsigned char)u;
    return true;
  }
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == u) {
      out = (unsigned char)(0x80 + k);
      return true;
    }
  return false;
}

std::string plat__1252toutf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) plat__pututf8(out, plat__1252tounicode(c));
  return out;
}

bool plat__utf8to1252(const std::string& s, std::string& out) {
  // Built aside and swapped in at the end, so a failure leaves out untouched.
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint32_t u;
    unsigned char b;
    if (!plat__nextutf8(s, i, u) || !plat__unicodeto1252(u, b)) return false;
    r += (char)b;
  }
  out.swap(r);
  return true;
}

std::u32string plat__utf8decode(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    uint32_t u;
    if (plat__nextutf8(s, i, u)) {
      out += (char32_t)u;
    } else {
      out += (char32_t)0xFFFD;
      // One byte only, so the bytes after a bad lead are tried afresh: E2 82 41 gives U+FFFD
      // twice, then A.
      ++i;
    }
  }
  return out;
}

bool plat__utf8strict(std::string_view s, std::u32string* out) {
  if (out) out->clear();
  size_t i = 0;
  while (i < s.size()) {
    uint32_t u;
    if (!plat__nextutf8(s, i, u)) return false;
    // On a later failure out keeps the code points decoded so far.
    if (out) out->push_back((char32_t)u);
  }
  return true;
}

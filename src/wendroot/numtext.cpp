/*
 * Converts numbers to text and back: decimal digits, comma groups, byte sizes and hex. Decimal
 * text with a fraction starts in num__formatfloat, and the ten-thousandths routines and
 * num__formatdecimals then cut, pad and regroup its characters. Integer routines built on udigits
 * bypass floating point, and num__bytestext reads both unit and fraction off the grouped digits by
 * character position. No changing state is shared between calls; the two hex "into" routines
 * append to a string the caller owns. Where a routine catches an exception, it answers with empty
 * text.
 */
#include "wendroot/numtext.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "wendroot/num.h"

// The digits of number text depend on the 64-bit mantissa of extended precision.
static_assert(std::numeric_limits<long double>::digits == 64, "number text needs 80-bit extended precision");

namespace {

// Ten-thousandths are scaled by multiplying with the nearest extended value to 10^-4.
constexpr long double kfixed4 = 0.0001L;

// Exact powers of ten 10^0 .. 10^18 in extended precision.
constexpr long double kpow10[19] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                    1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                    1e14L, 1e15L, 1e16L, 1e17L, 1e18L};

// Unlike std::isdigit this ignores the locale and accepts negative char values, so bytes above 127
// can be tested directly.
inline bool isdigit8(char c) { return c >= '0' && c <= '9'; }

// Groups plain digits by three from the right.
std::string groupdigits(const std::string& digits, const std::string& sep) {
  // The input must be bare digits: a sign would count as one, turning "-123" into "-,123". Callers
  // strip it first and put it back afterwards.
  std::string out;
  const size_t n = digits.size();
  out.reserve(n + (n / 3) * sep.size());
  for (size_t i = 0; i < n; ++i) {
    // A separator goes in wherever a multiple of three digits remains: "1234567" gets one at i = 1
    // (6 left) and i = 4 (3 left), giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

// Plain decimal digits of a magnitude.
std::string udigits(uint64_t v) {
  // A 64-bit magnitude has at most 20 digits, so the buffer cannot overrun. Digits arrive lowest
  // first and are reversed below; the do-while makes 0 yield one digit.
  char buf[24];
  int n = 0;
  do {
    buf[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  std::string out(n, '0');
  for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
  return out;
}

std::string inttext64(int64_t v) {
  // Negating in unsigned arithmetic keeps the lowest int64_t valid: its magnitude,
  // 9223372036854775808, does not fit the signed type.
  if (v < 0) return "-" + udigits(0 - (uint64_t)v);
  return udigits((uint64_t)v);
}

}  // namespace

// --- Parsing --------------------------------------------------------------------------------------

long double num__parsenumber(const std::string& text, char decimal, bool withfraction) {
  if (text.empty()) return 0.0L;
  const size_t cut = text.find(decimal);
  const size_t intend = cut == std::string::npos ? text.size() : cut;
  long double sum = 0.0L, place = 1.0L;
  int counter = 0;
  bool negative = false;
  // Integer part from its last character to its first: the 18 rightmost digits count.
  for (size_t i = intend; i-- > 0;) {
    const char c = text[i];
    if (isdigit8(c)) {
      // Counting continues past 18 and carries over into the fraction, so both parts share one
      // allowance: 16 integer digits leave room for two fraction digits, 18 or more leave none.
      ++counter;
      if (counter <= 18) {
        sum += (long double)(c - '0') * place;
        place *= 10.0L;
      }
    } else if (c == '-') {
      // The position does not matter, so "5-" and "-5" both give -5. A '-' after the decimal
      // character is skipped like any other non-digit.
      negative = true;
    }
  }
  if (withfraction && cut != std::string::npos) {
    place = 0.1L;
    for (size_t i = cut + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (!isdigit8(c)) continue;
      ++counter;
      if (counter > 18) break;
      sum += (long double)(c - '0') * place;
      place *= 0.1L;
    }
  }
  return negative ? -sum : sum;
}

// The integer part alone sums at most 18 digits, which extended precision holds exactly, so 64-bit
// integer arithmetic gives the same value as the core parser, without the floating point.
int64_t num__texttoint64raw(const std::string& text) {
  const size_t cut = text.find('.');
  const size_t intend = cut == std::string::npos ? text.size() : cut;
  // Eighteen nines equal num__limit64, so the sum can neither overflow nor leave the 64-bit range
  // limit.
  int64_t sum = 0, place = 1;
  int counter = 0;
  bool negative = false;
  for (size_t i = intend; i-- > 0;) {
    const char c = text[i];
    if (isdigit8(c)) {
      if (++counter <= 18) {
        sum += (int64_t)(c - '0') * place;
        if (counter < 18) place *= 10;
      }
    } else if (c == '-') {
      negative = true;
    }
  }
  return negative ? -sum : sum;
}
int64_t num__texttoint64(const std::string& text) { return num__texttoint64raw(text); }
int32_t num__texttoint(const std::string& text) { return num__int64toint(num__texttoint64raw(text)); }
long double num__texttofloat(const std::string& text) { return num__parsenumber(text, '.', true); }
long double num__texttofloatfrac(const std::string& text) { return num__parsenumber(text, '.', true); }
// The fraction is dropped and words hold no digits, so "0.5" and "true" are both false while "-1"
// is true.
bool num__texttobool(const std::string& text) { return !text.empty() && num__texttoint(text) != 0; }

// --- Formatting -----------------------------------------------------------------------------------

std::string num__formatfloat(char decimal, bool withfraction, long double x) {
  try {
    // Negative zero compares equal to 0 and so loses its sign here.
    if (x == 0.0L || std::isnan(x)) return "0";
    if (std::isinf(x)) return x < 0 ? "-0" : "0";
    std::string out;
    out.reserve(24);
    if (x < 0) {
      out += '-';
      x = -x;
    }
    long double rem = x;
    int k = 0;  // significant integer digits written
    // kpow10 has no entry above 10^18 and the loop below starts at 10^17, so larger values need
    // another path. The largest extended value has 4933 digits, which the buffer holds.
    if (x >= kpow10[18]) {
      // Beyond the 18 digit places: the whole integer part, and no fraction digits.
      char buf[8192];
      const int n = std::snprintf(buf, sizeof buf, "%.0Lf", std::trunc(x));
      if (n > 0 && n < (int)sizeof buf) out.append(buf, (size_t)n);
      return out;
    }
    // Each power of ten is subtracted as often as it fits. For 305, 10^2 gives 3 and leaves 5,
    // 10^1 does not fit and gives 0, 10^0 gives 5, so k ends at 3. Zeros ahead of the first digit
    // are not written and not counted.
    for (int e = 17; e >= 0; --e) {
      const long double p = kpow10[e];
      if (p > rem) {
        if (k > 0) {
          out += '0';
          ++k;
        }
        continue;
      }
      // p fits at least once at this point, so d can stop at 1 without a test.
      int d = 9;
      while (d > 1 && p * d > rem) --d;
      rem -= p * d;
      out += (char)('0' + d);
      ++k;
    }
    // The fraction gets what the integer digits left of the 18 places: 12.5 has k = 2 and f = 16.
    const int f = withfraction ? 18 - k : 0;
    if (f >= 1) {
      // Scaling makes the fraction an integer of f digits that the same subtraction can read; what
      // stays below 1 is dropped, which is the cut. For 12.5 this is 5 * 10^15, so the first place
      // gives 5.
      rem = (x - std::trunc(x)) * kpow10[f];
      if (k == 0) out += '0';
      const size_t cpos = out.size();
      out += decimal;
      // Remembers the length just after the last nonzero digit, so trailing zeros go in one
      // resize. If it stays 0 the fraction was all zeros, and the text is cut back to before the
      // decimal character.
      size_t lastnonzero = 0;
      for (int e = f - 1; e >= 0; --e) {
        const long double p = kpow10[e];
        if (p > rem) {
          out += '0';
          continue;
        }
        int d = 9;
        while (d > 1 && p * d > rem) --d;
        rem -= p * d;
        out += (char)('0' + d);
        lastnonzero = out.size();
      }
      if (lastnonzero == 0)
        out.resize(cpos);
      else
        out.resize(lastnonzero);
    }
    if (out.empty()) return "0";
    return out;
  } catch (...) {
    return {};
  }
}

std::string num__floatinttotext(long double x) { return num__formatfloat('.', false, x); }

// Integers take the digit path directly; the text is the same as the formatter's.
std::string num__inttotext(int32_t value) { return inttext64(value); }
std::string num__int64totext(int64_t value) { return inttext64(value); }

std::string num__floattotextfull(long double x) { return num__formatfloat('.', true, x); }

std::string num__floattotextdec(int32_t decimals, long double x) {
  try {
    std::string s = num__floattotextfull(x);
    const size_t dot = s.find('.');
    if (dot == std::string::npos) return s;
    if (decimals < 0) decimals = 0;
    // The cut has to come before the zeros are stripped, since it can expose new ones: "12.3405"
    // with 3 decimals becomes "12.340", then "12.34". Stripping stops at the dot, which protects
    // the zeros of an integer part such as 10.
    if (s.size() - dot - 1 > (size_t)decimals) s.resize(dot + 1 + (size_t)decimals);
    while (s.size() > dot + 1 && s.back() == '0') s.pop_back();
    if (s.size() == dot + 1) s.pop_back();
    return s;
  } catch (...) {
    return {};
  }
}

// The formatter writes at most 18 fraction digits, so a limit of 18 cuts nothing.
std::string num__floattotext(long double x) { return num__floattotextdec(18, x); }

std::string num__formatdecimals(const std::string& numbertext, int32_t decimals, bool thousands) {
  try {
    const size_t dot = numbertext.find('.');
    std::string intpart = dot == std::string::npos ? numbertext : numbertext.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : numbertext.substr(dot + 1);
    if (thousands) {
      const bool negative = intpart.find('-') != std::string::npos;
      // The integer part is scaled to ten-thousandths because num__fixed4tocommas takes that form.
      intpart = num__fixed4tocommas(num__round64(num__texttofloat(intpart) * 10000.0L));
      // "-0" groups as "0": keep the sign of a value between -1 and 0.
      if (negative && (intpart.empty() || intpart[0] != '-')) intpart.insert(0, 1, '-');
    }
    // The cap matches the ten zeros appended below, so substr always finds enough characters:
    // "3.5" with 3 decimals gives "3.500", and "3.14159" with 2 gives "3.14".
    if (decimals > 10) decimals = 10;
    if (decimals < 1) return intpart;
    return intpart + "." + (frac + "0000000000").substr(0, (size_t)decimals);
  } catch (...) {
    return {};
  }
}

std::string num__fixed4totext(int32_t decimals, bool thousands, int64_t value) {
  return num__formatdecimals(num__floattotext((long double)value * kfixed4), decimals, thousands);
}

std::string num__fixed4tothousands(const std::string& separator, int64_t value) {
  try {
    std::string sign;
    // The sign is removed after the conversion to floating point, where negating the lowest
    // int64_t cannot overflow.
    long double mag = (long double)value;
    if (value < 0) {
      sign = "-";
      mag = -mag;
    }
    const std::string t = num__floattotext(mag * kfixed4);
    const size_t dot = t.find('.');
    const std::string digits = dot == std::string::npos ? t : t.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : t.substr(dot);
    return sign + groupdigits(digits, separator) + frac;
  } catch (...) {
    return {};
  }
}

std::string num__fixed4tocommas(int64_t value) { return num__fixed4tothousands(",", value); }

std::string num__int64totextsep(int32_t flag, int64_t value) {
  try {
    // Clamping comes first so that -value below cannot overflow. It also applies to ungrouped
    // text, unlike in num__int64totext.
    value = num__clamp64range(value);
    if (flag != 1) return inttext64(value);
    const std::string digits = udigits(value < 0 ? (uint64_t)-value : (uint64_t)value);
    return (value < 0 ? "-" : "") + groupdigits(digits, ",");
  } catch (...) {
    return {};
  }
}

std::string num__int64tothousands(int64_t value) { return num__int64totextsep(1, value); }

namespace {
std::string padzeros(std::string s, int32_t width, int32_t most) {
  // Signed arithmetic lets a negative or too small width come out as 0 or less, which returns the
  // text unchanged instead of wrapping to a huge count.
  const int64_t want = (int64_t)width - (int64_t)s.size();
  if (want <= 0) return s;
  return std::string((size_t)(want > most ? most : want), '0') + s;
}
}  // namespace

std::string num__int64totextzeros(int32_t width, int64_t value) {
  try {
    // The clamp keeps the magnitude below 10^18, which the 64-bit mantissa holds exactly, so no
    // digit is lost on the way through floating point.
    return padzeros(num__floattotext((long double)num__clamp64range(value)), width, 20);
  } catch (...) {
    return {};
  }
}

std::string num__inttotextzeros(int32_t value, int32_t width) {
  try {
    return padzeros(num__inttotext(value), width, 11);
  } catch (...) {
    return {};
  }
}

std::string num__booltotext(bool flag) { return flag ? "1" : "0"; }
std::string num__booltotextalt(bool flag) { return flag ? "1" : "0"; }

std::string txt__int32tochars(int32_t value) {
  const uint32_t v = (uint32_t)value;
  // The result is always four characters and may contain zero bytes, so it must be handled by
  // length, not as a C string.
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = (char)((v >> (8 * i)) & 0xFFu);
  return s;
}

// --- Byte sizes -----------------------------------------------------------------------------------

namespace {
// Unit chosen by the length of the comma-grouped digits.
const char* unitforlen(size_t len) {
  // Each further group adds four characters, comma included, so the bounds rise by four: "1,000"
  // (5) and "999,999" (7) are kb, "1,000,000" (9) is mb.
  if (len <= 3) return "b";
  if (len <= 7) return "kb";
  if (len <= 11) return "mb";
  if (len <= 15) return "gb";
  if (len <= 19) return "tb";
  if (len <= 23) return "pb";
  return "eb";
}

// The width covers the groups below the unit without the comma in front of them: for mb,
// "1,234,567" splits into "1," and "234,567".
struct unitinfo {
  const char* name;
  size_t width;  // trailing characters of the grouped digits that form the fraction
  const char* label;
};
constexpr unitinfo kunits[] = {{"kb", 3, "KB"},  {"mb", 7, "MB"},  {"gb", 11, "GB"},
                               {"tb", 15, "TB"}, {"pb", 19, "PB"}, {"eb", 23, "EB"}};
}  // namespace

std::string num__bytestext(const std::string& unitin, int32_t decimals, bool showunit, int64_t count) {
  try {
    if (decimals < 0) decimals = 0;
    // Three is the most the method allows: the fraction is cut from comma-grouped text, and a
    // fourth character would be the comma.
    if (decimals > 3) decimals = 3;
    std::string unit;
    for (const char c : unitin) unit += (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    std::string d = num__int64tothousands(count);
    std::string sign;
    if (!d.empty() && d[0] == '-') {
      sign = "-";
      d.erase(0, 1);
    }
    const size_t len = d.size();
    if (unit == "?") {
      unit = unitforlen(len);
    } else if (unit.size() == 3 && unit[2] == '+') {
      const std::string own = unit.substr(0, 2);
      unit = unitforlen(len);
      // With "mb+", 5,000 has length 5, within the width of 7, and stays in mb; 5,000,000,000 has
      // length 13 and keeps gb. An unknown name before the '+' leaves the unit chosen by size.
      for (const unitinfo& u : kunits)
        if (own == u.name) {
          // The chosen unit is smaller than the floor exactly when len <= the floor's width.
          if (len <= u.width) unit = own;
          break;
        }
    }
    // Plain bytes and unrecognised unit names match no entry, so the full grouped count is shown
    // without a fraction and labelled "b".
    size_t w = 0;
    const char* label = "b";
    for (const unitinfo& u : kunits)
      if (unit == u.name) {
        w = u.width;
        label = u.label;
        break;
      }
    std::string frac;
    if (w > 0) {
      frac = d.size() > w ? d.substr(d.size() - w) : d;
      if (frac.size() < w) {
        // Padding puts short counts in the right place: 5,000 in mb becomes "005,000" and reads
        // 0.005. Stopping at 12 zeros changes nothing, as at most the first three characters are
        // kept.
        const size_t pad = w - frac.size() > 12 ? 12 : w - frac.size();
        frac.insert(0, pad, '0');
      }
      if (frac.size() > (size_t)decimals) frac.resize((size_t)decimals);
      // The fraction was copied above, so its characters can now be dropped. "1,234,567" in mb
      // leaves "1,", which then loses its comma; nothing left means a value below one unit, shown
      // as 0.
      d.resize(d.size() > w ? d.size() - w : 0);
      if (!d.empty() && d.back() == ',') d.pop_back();
      if (d.empty()) d = "0";
    }
    std::string out = sign + d;
    if (!frac.empty()) out += "." + frac;
    if (showunit) out += std::string(" ") + label;
    return out;
  } catch (...) {
    return {};
  }
}

std::string num__bytestextb(int64_t count, bool showunit) { return num__bytestext("b", 0, showunit, count); }
std::string num__bytestextmb(int64_t count, bool showunit) { return num__bytestext("mb", 3, showunit, count); }

// --- Hexadecimal ----------------------------------------------------------------------------------

int32_t num__hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
int32_t num__hexdigitalt(char c) { return num__hexdigit(c); }

uint8_t num__hextobyte(const std::string& text) {
  const int32_t hi = text.size() >= 1 ? num__hexdigit(text[0]) : 0;
  const int32_t lo = text.size() >= 2 ? num__hexdigit(text[1]) : 0;
  return (uint8_t)(hi * 16 + lo);
}

int32_t num__hextoint32le(const std::string& text) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t p = 2 * i;
    // substr throws when the start lies past the end, hence the test. Missing pairs count 0, and a
    // lone last digit is the high half: "1" gives 16.
    const std::string pair = p < text.size() ? text.substr(p, 2) : std::string();
    // The byte is widened to unsigned before the shift, since a top byte of 128 or more would
    // overflow a signed int.
    v |= (uint32_t)num__hextobyte(pair) << (8 * i);
  }
  return (int32_t)v;
}

std::string num__int32tohexle(int32_t value) {
  static const char kdigits[] = "0123456789ABCDEF";
  // Shifting the unsigned copy keeps negative values well defined: 258 gives "02010000" and -1
  // gives "FFFFFFFF".
  const uint32_t v = (uint32_t)value;
  std::string s(8, '0');
  for (int i = 0; i < 4; ++i) {
    const uint32_t b = (v >> (8 * i)) & 0xFFu;
    s[2 * i] = kdigits[b >> 4];
    s[2 * i + 1] = kdigits[b & 15];
  }
  return s;
}

void num__hexencodeinto(const uint8_t* src, size_t n, int32_t linewidth, bool upper, std::string& out) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int64_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    out += digits[src[i] >> 4];
    out += digits[src[i] & 15];
    count += 2;
    // The count is tested only after a whole pair, so a byte is never split across lines; an odd
    // linewidth of 5 breaks after 6 characters.
    if (linewidth > 0 && count >= linewidth) {
      out += "\r\n";
      count = 0;
    }
  }
}

void num__hexdecodeinto(const uint8_t* src, size_t n, std::string& out) {
  // Holds the first value of a pair, or -1 when none is waiting. It survives skipped bytes, so
  // line breaks from the encoder do no harm and "4 1" still decodes to the byte 65.
  int32_t high = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = src[i];
    int32_t v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'Z')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      // Letters past F can push the pair above 255, and the mask keeps the low byte: "ZZ" is 35 *
      // 16 + 35 = 595, stored as 83.
      out += (char)((high * 16 + v) & 0xFF);
      high = -1;
    }
  }
}

std::string txt__tohex(const std::string& text, int32_t linewidth, bool upper) {
  try {
    std::string out;
    // Room for two digits per byte plus two characters per line break. This is only an estimate to
    // save reallocations; the string still grows if it falls short.
    out.reserve(text.size() * 2 + (linewidth > 0 ? text.size() * 4 / (size_t)linewidth + 2 : 0));
    num__hexencodeinto(reinterpret_cast<const uint8_t*>(text.data()), text.size(), linewidth, upper, out);
    return out;
  } catch (...) {
    return {};
  }
}

std::string txt__fromhex(const std::string& hex) {
  try {
    std::string out;
    out.reserve(hex.size() / 2);
    num__hexdecodeinto(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), out);
    return out;
  } catch (...) {
    return {};
  }
}

/*
 * Byte-wise helpers over std::string for cutting, comparing, splitting, replacing and trimming
 * text and for reading program parameters. The 1-based copy functions shift their position and
 * share one 0-based routine that does the clamping in 64 bits. Case-insensitive work goes through
 * two small ASCII folders, so bytes above 127 compare by exact value. Functions that may need
 * memory catch the exception and report it as empty text or false, while most in-place ones only
 * shrink or overwrite and need no such guard. Nothing is kept between calls.
 */
#include "wendroot/txt.h"

#include <cstring>
#include <limits>

#include "platform/core/pathmap.h"
#include "platform/core/process.h"
#include "wendroot/numtext.h"

namespace {
// Only A to Z change, by the fixed distance of 32 ('A' 65 becomes 'a' 97), whatever the locale.
inline char lower8(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
inline char upper8(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }
// The unsigned cast is needed where char is signed: byte 160 would read as -96, and every byte
// from 128 up would pass as blank.
inline bool blank8(char c) {
  const unsigned char u = (unsigned char)c;
  return u <= 32 || u == 160;
}

// A negative start moves to 0 without shortening count, so start -5 with count 3 gives the first
// three bytes. The end is tested by subtraction: "abcdef" from 4 with count 10 is cut to 6 - 4 = 2
// bytes, "ef".
std::string copy0(const std::string& text, int64_t pos0, int64_t count) {
  if (count < 1) return {};
  if (pos0 < 0) pos0 = 0;
  const int64_t len = (int64_t)text.size();
  if (pos0 >= len) return {};
  if (count > len - pos0) count = len - pos0;
  return text.substr((size_t)pos0, (size_t)count);
}
}  // namespace

// --- Length, copy and position --------------------------------------------------------------------

int32_t txt__len(const std::string& text) {
  const size_t n = text.size();
  return n > (size_t)std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : (int32_t)n;
}

int64_t txt__len64(const std::string& text) { return (int64_t)text.size(); }

int32_t txt__pcharlen(const char* chars) {
  if (!chars) return 0;
  const size_t n = std::strlen(chars);
  return n > (size_t)std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : (int32_t)n;
}

bool txt__setlen(std::string& text, int64_t len) {
  try {
    if (len <= 0) {
      text.clear();
      return true;
    }
    if (len > std::numeric_limits<int32_t>::max()) len = std::numeric_limits<int32_t>::max();
    // If memory runs out here the text keeps its old content and the caller gets false.
    text.resize((size_t)len, '\0');
    return true;
  } catch (...) {
    return false;
  }
}

std::string txt__copy(const std::string& text, int32_t pos, int32_t count) {
  try {
    // Widened before the subtraction, because the lowest 32-bit position minus 1 would overflow.
    return copy0(text, (int64_t)pos - 1, count);
  } catch (...) {
    return {};
  }
}

std::string txt__copysafe(const std::string& text, int32_t pos, int32_t count) { return txt__copy(text, pos, count); }

std::string txt__copy0(const std::string& text, int32_t pos0, int32_t count) {
  try {
    return copy0(text, pos0, count);
  } catch (...) {
    return {};
  }
}

std::string txt__copy0safe(const std::string& text, int32_t pos0, int32_t count) { return txt__copy0(text, pos0, count); }

bool txt__delete(std::string& text, int32_t pos, int32_t count) {
  if (count < 1) return true;
  int64_t p0 = (int64_t)pos - 1;
  if (p0 < 0) p0 = 0;
  if (p0 >= (int64_t)text.size()) return true;
  // p0 is inside the text by now, so erase cannot throw, and it cuts a count that runs past the
  // end by itself.
  text.erase((size_t)p0, (size_t)count);
  return true;
}

char txt__charat(const std::string& text, int32_t pos) {
  // Must come before the comparison with the size: a negative position cast to size_t would become
  // huge, and position 0 would index before the first byte.
  if (pos < 1) pos = 1;
  if ((size_t)pos > text.size()) return '\0';
  return text[(size_t)pos - 1];
}

int32_t txt__poschar(const std::string& text, char c) {
  const size_t p = text.find(c);
  return p == std::string::npos ? 0 : (int32_t)(p + 1);
}

bool txt__haschar(const std::string& text, char c) { return text.find(c) != std::string::npos; }

bool txt__hasanychar(const std::string& text, const std::string& chars) {
  return !chars.empty() && text.find_first_of(chars) != std::string::npos;
}

void txt__setdefault(std::string& text, const std::string& fallback) {
  try {
    if (text.empty()) text = fallback;
  } catch (...) {
  }
}

std::string txt__ordefault(const std::string& text, const std::string& fallback) {
  try {
    return text.empty() ? fallback : text;
  } catch (...) {
    return {};
  }
}

std::string txt__iftrue(const std::string& text, bool flag) {
  try {
    return flag ? text : std::string();
  } catch (...) {
    return {};
  }
}

// Unlike txt__setlen, a failure empties the text. txt__repeatchar relies on that and ignores the
// result.
bool txt__fillchars(std::string& text, int32_t count, char c) {
  try {
    text.assign(count < 1 ? 0 : (size_t)count, c);
    return true;
  } catch (...) {
    text.clear();
    return false;
  }
}

std::string txt__repeatchar(int32_t count, char c) {
  std::string s;
  txt__fillchars(s, count, c);
  return s;
}

// --- Case, comparison and splitting ---------------------------------------------------------------

std::string txt__lower(const std::string& text) {
  try {
    std::string s(text);
    for (char& c : s) c = lower8(c);
    return s;
  } catch (...) {
    return {};
  }
}

std::string txt__upper(const std::string& text) {
  try {
    std::string s(text);
    for (char& c : s) c = upper8(c);
    return s;
  } catch (...) {
    return {};
  }
}

bool txt__equal(const std::string& a, const std::string& b, bool casesensitive) {
  // Equal sizes are what lets the loop below index both texts with one counter. Zero bytes are
  // compared like others and do not end the text.
  if (a.size() != b.size()) return false;
  if (casesensitive) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower8(a[i]) != lower8(b[i])) return false;
  return true;
}

bool txt__equalnocase(const std::string& a, const std::string& b) { return txt__equal(a, b, false); }
bool txt__equalcharsnocase(const std::string& a, const std::string& b) { return txt__equal(a, b, false); }

int32_t txt__compare(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that accented bytes sort after ASCII: 233 against 'z' (122) gives
    // 111, where signed characters would give a negative result.
    const int32_t d = (int32_t)(unsigned char)a[i] - (int32_t)(unsigned char)b[i];
    if (d != 0) return d;
  }
  // One text is the start of the other here, so the shorter sorts first: "abc" against "abcde"
  // gives -2. The difference is clamped because sizes may exceed 32 bits.
  const int64_t d = (int64_t)a.size() - (int64_t)b.size();
  return d > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
         : d < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                    : (int32_t)d;
}

bool txt__afterprefix(const std::string& text, const std::string& prefix, std::string& rest, int32_t& restnumber) {
  try {
    if (prefix.size() <= text.size() && txt__equal(text.substr(0, prefix.size()), prefix, false)) {
      // The remainder is built in a local first, so rest may be the same variable as text or
      // prefix. With text "Zoom150" and prefix "zoom" it is "150", and its number is read before
      // the move empties r.
      std::string r = text.substr(prefix.size());
      restnumber = num__texttoint(r);
      rest = std::move(r);
      return true;
    }
  } catch (...) {
  }
  rest.clear();
  restnumber = 0;
  return false;
}

bool txt__splitatsafe(const std::string& text, char c, std::string& before, std::string& after) {
  try {
    // A private copy: before or after may be the text itself.
    const std::string t(text);
    const size_t p = t.find(c);
    if (p == std::string::npos) {
      before.clear();
      after = t;
      return false;
    }
    before = t.substr(0, p);
    // Only the first c splits: "a=b=c" at '=' gives "a" and "b=c".
    after = t.substr(p + 1);
    return true;
  } catch (...) {
    return false;
  }
}

bool txt__splitat(const std::string& text, char c, std::string& before, std::string& after) {
  // Writing before would destroy the text that after is still to be cut from, so shared variables
  // take the copying route. Separate ones avoid the extra copy.
  if (&text == &before || &text == &after) return txt__splitatsafe(text, c, before, after);
  try {
    const size_t p = text.find(c);
    if (p == std::string::npos) {
      before.clear();
      after = text;
      return false;
    }
    before.assign(text, 0, p);
    // When c is the last byte, p + 1 equals the size, which assign accepts and turns into an empty
    // part.
    after.assign(text, p + 1, std::string::npos);
    return true;
  } catch (...) {
    return false;
  }
}

// --- Replacing and removing -----------------------------------------------------------------------

std::string txt__replacechar(const std::string& text, char from, char to) {
  try {
    std::string s(text);
    for (char& c : s)
      if (c == from) c = to;
    return s;
  } catch (...) {
    return {};
  }
}

void txt__replacecharinplace(std::string& text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
}

bool txt__replaceall(std::string& text, const std::string& find, const std::string& replacement) {
  if (find.empty() || text.empty()) return false;
  try {
    size_t p = text.find(find);
    if (p == std::string::npos) return false;
    // The result grows in a separate string, so the text stays untouched if memory runs out, and
    // find or replacement may be the text itself.
    std::string out;
    size_t from = 0;
    while (p != std::string::npos) {
      out.append(text, from, p - from);
      out += replacement;
      // The search resumes after the match, so matches never overlap: replacing "aa" by "b" in
      // "aaa" leaves from at 2 and gives "ba".
      from = p + find.size();
      p = text.find(find, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return true;
  } catch (...) {
    return false;
  }
}

std::string txt__trimside(const std::string& text, bool right) {
  try {
    if (right) {
      size_t e = text.size();
      while (e > 0 && blank8(text[e - 1])) --e;
      return text.substr(0, e);
    }
    size_t b = 0;
    while (b < text.size() && blank8(text[b])) ++b;
    return text.substr(b);
  } catch (...) {
    return {};
  }
}

std::string txt__trim(const std::string& text) {
  try {
    // The second loop stops at b, so a text of three blanks ends with b and e both 3 and gives an
    // empty result instead of a negative length.
    size_t b = 0, e = text.size();
    while (b < e && blank8(text[b])) ++b;
    while (e > b && blank8(text[e - 1])) --e;
    return text.substr(b, e - b);
  } catch (...) {
    return {};
  }
}

std::string txt__removechar(const std::string& text, char c) {
  try {
    std::string s;
    s.reserve(text.size());
    for (const char x : text)
      if (x != c) s += x;
    return s;
  } catch (...) {
    return {};
  }
}

bool txt__removecharinplace(std::string& text, char c) {
  // The write position never passes the read position, so no unread byte is overwritten. For
  // "a-b-c" without '-' it ends at 3, and the resize only shrinks.
  size_t w = 0;
  for (size_t r = 0; r < text.size(); ++r)
    if (text[r] != c) text[w++] = text[r];
  text.resize(w);
  return false;
}

// Tabs and line breaks go too. The unsigned cast keeps the bytes from 128 up, which signed
// characters would see as below 32; byte 127 also stays.
bool txt__removecontrols(std::string& text) {
  size_t w = 0;
  for (size_t r = 0; r < text.size(); ++r)
    if ((unsigned char)text[r] >= 32) text[w++] = text[r];
  text.resize(w);
  return false;
}

// --- Command line ---------------------------------------------------------------------------------

std::string txt__param(int32_t index) {
  try {
    if (index < 0) index = 0;
    // Checked before the platform is asked, so no index from 256 on reaches plat__arg.
    if (index >= 256) return {};
    // Parameter 0 is the program's own full path in Windows form, whatever the shell passed.
    if (index == 0) return plat__exepath();
    return plat__arg(index);
  } catch (...) {
    return {};
  }
}

std::string txt__param1() { return txt__param(1); }

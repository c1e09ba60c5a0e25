/*
 * Splits text into lines and tests names against wildcard masks, with positions and results held
 * by the caller. The line filters run txt__nextline from position 1 until it returns false and
 * build their output with CR LF ends. The mask functions split a list at ';' and judge one mask at
 * a time with a case-blind byte comparison. Where a temporary string list is used, it is freed
 * after the try block, so an exception costs the result but not the memory.
 */
#include "wendroot/lines.h"

#include <unordered_set>

#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/txt.h"

namespace {

// Bytes outside 'a' to 'z' pass unchanged, so accented or multi-byte characters must match
// exactly.
inline uint8_t lines__up(char c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
}

// Bytes of a at offset off (0-based) equal b, ASCII case ignored; false when they do not fit.
bool lines__sameat(const std::string& a, size_t off, const std::string& b) {
  // The offset is tested first because the unsigned subtraction after it would wrap for an offset
  // beyond the end.
  if (off > a.size() || a.size() - off < b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (lines__up(a[off + i]) != lines__up(b[i])) return false;
  return true;
}

bool lines__startsnocase(const std::string& text, const char* prefix) { return lines__sameat(text, 0, prefix); }

}  // namespace

bool str__nextline(tstrvar source, tstrvar line, int32_t& pos) {
  // Local variables: the reader's hold and release never clear the caller's own variables.
  tstrbase* s = source.str();
  tstrbase* l = line.str();
  return str__readline(s, l, pos);
}

bool txt__nextline(const std::string& text, std::string& line, int32_t n, int32_t& pos) {
  line.clear();
  if (pos < 1) pos = 1;
  if (static_cast<int64_t>(n) > static_cast<int64_t>(text.size())) n = static_cast<int32_t>(text.size());
  if (n < 1 || pos > n) return false;
  auto b = [&text](int32_t i) { return text[static_cast<size_t>(i) - 1]; };  // 1-based bytes
  int32_t i = pos;
  while (i < n && b(i) != '\r' && b(i) != '\n') ++i;
  // The scan also stops at n, where the byte may be ordinary text. In "ab" it stops on 'b', which
  // belongs to the line; in "ab" + CR LF it stops on CR, which does not.
  const bool end = b(i) == '\r' || b(i) == '\n';
  line.assign(text, static_cast<size_t>(pos) - 1, static_cast<size_t>(i - pos + (end ? 0 : 1)));
  // Only two different end bytes are taken together. Testing i < n first keeps b(i + 1) inside the
  // given length.
  if (i < n && ((b(i) == '\r' && b(i + 1) == '\n') || (b(i) == '\n' && b(i + 1) == '\r')))
    pos = i + 2;
  else
    pos = i + 1;
  return true;
}

std::string txt__uniquelines(const std::string& text, bool skipempty, bool sort, bool trimcompare, bool exact) {
  std::string out;
  tdynamicstring* kept = nullptr;
  try {
    kept = obj__make<tdynamicstring>();
    if (!kept) return out;
    std::unordered_set<std::string> keys;  // upper-cased keys: equal exactly when equal without case
    const int32_t n = static_cast<int32_t>(text.size() > 2147483647u ? 2147483647u : text.size());
    int32_t pos = 1;
    std::string line;
    while (txt__nextline(text, line, n, pos)) {
      // This looks at the raw line, so a line of spaces is not empty here, even with trimcompare.
      if (skipempty && line.empty()) continue;
      const std::string key = trimcompare ? txt__trim(line) : line;
      // The key decides, but the untouched line is stored: the first spelling met is the one that
      // survives.
      if (keys.insert(exact ? key : txt__upper(key)).second) kept->setitem(kept->count, line);
    }
    if (sort) {
      kept->sort(true);
      out = kept->sortedtext();
    } else {
      out = kept->text();
    }
  } catch (...) {
    out.clear();
  }
  if (kept) obj__freeandnil(kept);
  return out;
}

std::string txt__firstlines(const std::string& text, int32_t count) {
  std::string out;
  if (count < 1) return out;
  try {
    // Positions are 32-bit, so text beyond 2,147,483,647 bytes is not looked at.
    const int32_t n = static_cast<int32_t>(text.size() > 2147483647u ? 2147483647u : text.size());
    int32_t pos = 1;
    std::string line;
    for (int32_t k = 0; k < count && txt__nextline(text, line, n, pos); ++k) {
      out += line;
      out += "\r\n";
    }
  } catch (...) {
    out.clear();
  }
  return out;
}

bool txt__isurl(const std::string& text, bool mail) {
  return lines__startsnocase(text, "http://") || lines__startsnocase(text, "https://") ||
         lines__startsnocase(text, "ftp://") || lines__startsnocase(text, "ftps://") ||
         (mail && lines__startsnocase(text, "mailto:"));
}

bool txt__matchmask(const std::string& name, const std::string& mask) {
  if (mask.empty() || name.empty()) return false;
  const size_t star1 = mask.find('*');
  // Without a wildcard the whole name must equal the mask, apart from ASCII case.
  if (star1 == std::string::npos) return name.size() == mask.size() && lines__sameat(name, 0, mask);
  const std::string prefix = mask.substr(0, star1);
  const size_t star2 = mask.rfind('*');
  // The middle runs from the first star to the last, so further stars inside it are compared as
  // plain characters: "a*b*c*d" looks for "b*c". With one star it is empty.
  const std::string middle = star2 > star1 ? mask.substr(star1 + 1, star2 - star1 - 1) : std::string();
  const std::string suffix = mask.substr(star2 + 1);
  // d and e: the 1-based span of the name left between prefix and suffix.
  const int64_t len = static_cast<int64_t>(name.size());
  // For "report.txt" and "re*o*.txt" the prefix moves d to 3 and the suffix moves e to 6; the
  // middle "o" is then found at position 4.
  int64_t d = 1, e = len;
  if (!prefix.empty()) {
    if (!lines__sameat(name, 0, prefix)) return false;
    d = static_cast<int64_t>(prefix.size()) + 1;
  }
  if (!suffix.empty()) {
    const int64_t sl = static_cast<int64_t>(suffix.size());
    // "aba" fails "ab*ba" here: the suffix would start at 2, but the prefix already uses positions
    // 1 and 2.
    if (len - sl + 1 < d) return false;  // the suffix may not overlap the prefix
    if (!lines__sameat(name, static_cast<size_t>(len - sl), suffix)) return false;
    e = len - sl;
  }
  if (!middle.empty()) {
    const int64_t ml = static_cast<int64_t>(middle.size());
    if (e - ml + 1 < d) return false;
    for (int64_t s = d; s <= e - ml + 1; ++s)
      if (lines__sameat(name, static_cast<size_t>(s - 1), middle)) return true;
    return false;
  }
  // A star may stand for nothing, so "a*" also matches "a".
  return true;
}

bool txt__matchmasks(const std::string& name, const std::string& masks) {
  size_t start = 0;
  while (start <= masks.size()) {
    size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    // Empty entries between semicolons are passed over; the first mask that fits settles the
    // result.
    if (end > start && txt__matchmask(name, masks.substr(start, end - start))) return true;
    // When no semicolon is left, this puts start one past the length and ends the loop.
    start = end + 1;
  }
  return false;
}

// Walks one list three times, reading items in entry order for the first and last group and
// through the sort index for the middle one: "*.png;*;a+b;*.bmp" becomes "a+b;*.bmp;*.png;*;".
std::string txt__sortmasks(const std::string& masks) {
  std::string out;
  tdynamicstring* list = nullptr;
  try {
    list = obj__make<tdynamicstring>();
    if (!list) return out;
    size_t start = 0;
    while (start <= masks.size()) {
      size_t end = masks.find(';', start);
      if (end == std::string::npos) end = masks.size();
      list->setitem(list->count, masks.substr(start, end - start));
      start = end + 1;
    }
    list->sort(true);
    for (int32_t i = 0; i < list->count; ++i) {
      const std::string m = list->getitem(i);
      if (!m.empty() && m.find('+') != std::string::npos) out += m + ";";
    }
    for (int32_t i = 0; i < list->count; ++i) {
      const std::string m = list->getsorted(i);
      if (!m.empty() && m != "*" && m.find('+') == std::string::npos) out += m + ";";
    }
    for (int32_t i = 0; i < list->count; ++i)
      if (list->getitem(i) == "*") out += "*;";
  } catch (...) {
    out.clear();
  }
  if (list) obj__freeandnil(list);
  return out;
}

/*
 * Tells what a buffer holds from its leading bytes, as a short code such as "PNG" or "htm", and
 * looks up picture file extensions in a fixed table. The sniff calls all lead to sniffvar, which
 * holds the buffer, has sniffheld examine it and releases it again. Signature tests come first, in
 * a fixed order where the first match decides; only when none passes, or when markup alone is
 * wanted, is the text searched for an HTML or XML tag. That search reads the text through a
 * replaceable ASCII converter shared by all calls.
 */
#include "wendio/sniff.h"

#include <algorithm>
#include <cstring>

#include "wendroot/str.h"

namespace {

constexpr int64_t kheadlen = 32;     // enough for every signature test
constexpr int64_t ktildescan = 300;  // the "~" of a text picture lies within this many bytes
constexpr int64_t kmarkupscan = 4000;

// The bytes at the start offset (at most kheadlen); every test checks its own length against them.
class head {
 public:
  explicit head(const std::string& b) : n_(std::min(b.size(), sizeof b_)) { std::memcpy(b_, b.data(), n_); }
  bool has(size_t n) const { return n_ >= n; }
  uint8_t at(size_t i) const { return i < n_ ? b_[i] : 0; }
  // Lowest byte first: 28 00 00 00 gives 40. The top byte is made unsigned before its shift, as 24
  // places could carry it into the sign of an int.
  uint32_t u32(size_t i) const {
    return at(i) | (at(i + 1) << 8) | (at(i + 2) << 16) | (static_cast<uint32_t>(at(i + 3)) << 24);
  }
  // Bytes as they are, at `pos`.
  bool exact(const char* sig, size_t n, size_t pos = 0) const {
    return has(pos + n) && std::memcmp(b_ + pos, sig, n) == 0;
  }
  // Only for signatures without a zero byte: strlen would stop there and compare too little.
  bool exact(const char* sig) const { return exact(sig, std::strlen(sig)); }
  // ASCII letters folded on both sides.
  bool anycase(const char* sig, size_t pos = 0) const {
    const size_t n = std::strlen(sig);
    if (!has(pos + n)) return false;
    for (size_t i = 0; i < n; ++i)
      if (fold(b_[pos + i]) != fold(static_cast<uint8_t>(sig[i]))) return false;
    return true;
  }
  static uint8_t fold(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

 private:
  uint8_t b_[kheadlen] = {};
  size_t n_;
};

bool in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (v == x) return true;
  return false;
}

// The signature tests in their order; "" when none passes. `lead` is the buffer's own start (for the
// text-picture test, which looks for "~" there whatever the offset).
std::string signature(const head& h, const std::string& lead) {
  // 1-11: bitmaps, metafiles, PNG and JPEG.
  if (h.exact("BM")) return "BMP";
  // There is no signature text to go by, so several fields must agree: a start of 28 00 00 00 (40)
  // with 1 at byte 12, 24 at byte 14 and zeros from 16 to 19 passes. The length of 20 covers the
  // last of these fields.
  if (h.has(20) && in(h.u32(0), {12, 40, 56, 108, 124}) && h.at(12) == 1 && in(h.at(14), {1, 4, 8, 16, 24, 32}) &&
      h.u32(16) <= 5)
    return "DIB";
  if (h.exact("\xD7\xCD\xC6\x9A", 4)) return "WMF";
  if (h.exact("\x01\x00\x00\x00", 4)) return "EMF";
  if (h.exact("\x89PNG\r\n\x1A\n", 8)) return "PNG";
  if (h.anycase("PNG-CELLS1")) return "PNGC";
  if (h.anycase("JFIF")) return "JPG";
  if (h.exact("\xFF\xD8\xFF", 3)) return "JPG";
  if (h.anycase("JPGT")) return "JPGT";
  if (h.anycase("JPG-E1")) return "JPGE";
  if (h.anycase("JPG-CELLS1")) return "JPGC";
  // 12-13: icons and cursors with a non-zero image count.
  const bool count = h.has(6) && (h.at(4) != 0 || h.at(5) != 0);
  // The count keeps a plain run of zeros, which has the first signature's four bytes, from passing
  // as an icon.
  if (count && (h.exact("\x00\x00\x00\x00", 4) || h.exact("\x00\x00\x01\x00", 4))) return "ICO";
  if (count && h.exact("\x00\x00\x02\x00", 4)) return "ICO";
  // 14-22.
  if (h.anycase("RIFF") && h.anycase("ACON", 8)) return "ANI";
  if (h.exact("TPF0\x04TSAN", 9)) return "SAN";
  if (h.anycase("PIC8")) return "PIC8";
  if (h.anycase("RLE32")) return "RLE32";
  if (h.anycase("RLE8")) return "RLE8";
  if (h.anycase("RLE6")) return "RLE6";
  if (h.anycase("OMI")) return "OMI";
  if (h.anycase("GIF")) return "GIF";
  if (h.anycase("VB01")) return "VBMP";
  // 23-26: portable maps and X bitmaps.
  if (h.anycase("P3") || h.anycase("P6")) return "PPM";
  if (h.anycase("P2") || h.anycase("P5")) return "PGM";
  if (h.anycase("P1") || h.anycase("P4")) return "PBM";
  if (h.anycase("#DEFINE")) return "XBM";
  // 27-28: text pictures.
  const auto digit16 = [](uint8_t c) { return c >= '1' && c <= '6'; };
  // A "t" and a digit are weak evidence, so a "~" must stand near the buffer's start too; the "TE"
  // form below needs none.
  if (h.has(2) && head::fold(h.at(0)) == 't' && digit16(h.at(1)) && lead.find('~') != std::string::npos) return "TEP";
  if (h.has(3) && h.anycase("TE") && digit16(h.at(2))) return "TEP";
  // 29-46: the system's own text-headed formats.
  if (h.anycase("TEA1#") || h.anycase("TEA2#") || h.anycase("TEA3#")) return "TEA";
  static const struct {
    const char* sig;
    const char* code;
  } texts[] = {{"TEM1#", "TEM"}, {"TEH1#", "TEH"}, {"TEB1#", "TEB"}, {"TEC1#", "TEC"}, {"ACEG", "T24"},
               {"ANM:", "ANM"},  {"AAN#", "AAN"},  {"#INIT", "AAS"},  {"GR8:", "GR8"},  {"BW1:", "BW1"},
               {"LIG#", "LIG"},  {"B12#", "B12"},  {"B04#", "B04"},   {"YUV:", "YUV"}};
  // No signature in the table begins another, so the order of its rows does not matter.
  for (const auto& t : texts)
    if (h.anycase(t.sig)) return t.code;
  if (h.exact("RAW\x18", 4)) return "RAW24";
  if (h.anycase("IMG32:")) return "IMG32";
  if (h.anycase("TJ32::")) return "TJ32";
  // 47-48: TGA by image type and depth.
  if (h.has(17) && in(h.at(2), {2, 10}) && in(h.at(16), {24, 32})) return "TGA";
  if (h.has(17) && in(h.at(2), {3, 11}) && h.at(16) == 8) return "TGA";
  // 49-53: sound.
  if (h.anycase("MTHD")) return "MID";
  // RIFF opens several kinds of file; the four letters at byte 8, after the size, tell them apart.
  if (h.anycase("RIFF") && h.anycase("RMID", 8)) return "MID";
  if (h.anycase("RIFF") && h.anycase("WAVE", 8)) return "WAV";
  if (h.exact("ID3\x03", 4) || h.exact("ID3\x02", 4) || h.exact("\xFF\xFB\xE2\x44", 4) ||
      h.exact("\xFF\xFB\xB2\x04", 4) || h.exact("\xFF\xFB\x90\x44", 4))
    return "MP3";
  if (h.exact("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8) || h.exact("\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 8)) return "WMA";
  // 54-60: packed data.
  if (h.anycase("PCS1#")) return "PCS";
  if (h.anycase("SSD1#")) return "SSD";
  if (h.anycase("B64:")) return "B64";
  // One code for two things: the 78 pairs are how a zlib stream begins, the PK forms belong to ZIP
  // archives.
  if (h.exact("\x78\xDA", 2) || h.exact("\x78\x01", 2) || h.exact("\x78\x5E", 2) || h.exact("\x78\x9C", 2) ||
      h.exact("PK\x03\x04", 4) || h.exact("PK\x05\x06", 4) || h.exact("PK\x07\x08", 4))
    return "ZIP";
  if (h.exact("\x37\x7A\xBC\xAF\x27\x1C", 6)) return "7Z";
  if (h.anycase("C!1")) return "IOC";
  if (h.anycase("C!0")) return "IOR";
  // 61-71: programs, links and documents.
  if (h.anycase("MZP")) return "EXE";
  if (h.exact("MZ\x90", 3)) return "DLL";
  if (h.exact("L\x00\x00", 3)) return "LNK";
  if (h.anycase("FPS_VER: V0")) return "SFM";
  if (h.anycase("FPS_VER: V1")) return "FPS";
  if (h.anycase("unidoc1.0")) return "UDOC";
  if (h.anycase("YWD1")) return "YWD";
  if (h.anycase("YRD1")) return "YRD";
  if (h.anycase("{\\RTF1\\")) return "RTF";
  // A UTF-8 byte order mark settles the answer here, before any tag is looked for; io__sniffmarkup
  // skips these tests and still finds the tags of such a text.
  if (h.exact("\xEF\xBB\xBF", 3)) return "TXT";
  if (h.anycase("[ALARM]")) return "ALARMS";
  return std::string();
}

std::string markup(const std::string& lead) {
  std::string text;
  if (!io__utf8toascii(lead, text)) return std::string();
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  static const struct {
    const char* tag;
    const char* code;
  } tags[] = {{"<!doctype html", "htm"}, {"<html>", "htm"}, {"<html ", "htm"}, {"<?xml ", "xml"}, {"<xml>", "xml"}};
  // Each "<" is tried in turn, so text before the tag does no harm and the earliest known tag
  // decides: an XML declaration followed by "<html>" gives "xml". A tag cut off by the end of the
  // text does not match.
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
    for (const auto& t : tags)
      if (text.compare(at, std::strlen(t.tag), t.tag) == 0) return t.code;
  return std::string();
}

bool builtinascii(const std::string& text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A lead byte and its continuation bytes make one character; a stray byte counts alone.
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    size_t k = 1;
    while (k < len && i + k < n && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80) ++k;
    if (k < len) len = 1;  // not a whole sequence: the lead byte alone
    out += '?';
    i += len;
  }
  return true;
}

// Null means the built-in conversion. A plain pointer without a lock, so it has to be set before
// other threads sniff.
io__utf8toasciiproc g_toascii = nullptr;

// Runs the tests on a held buffer.
bool sniffheld(tstrbase* b, int64_t start, bool signatures, std::string& code) {
  const int64_t len = b->len64();
  if (len <= 0) return false;
  if (start < 0) start = 0;
  if (signatures) {
    const std::string lead = b->gettext(0, std::min(len, ktildescan));
    // An offset at or past the end gives an empty head, which fails every signature test; the
    // markup search still runs, as it reads from the buffer's start whatever the offset.
    const head h(start < len ? b->gettext(start, std::min(kheadlen, len - start)) : std::string());
    code = signature(h, lead);
    if (!code.empty()) return true;
  }
  code = markup(b->gettext(0, std::min(len, kmarkupscan)));
  return !code.empty();
}

bool sniffvar(tstrvar buffer, int64_t start, bool signatures, std::string& code) {
  code.clear();
  if (!str__hold(buffer)) return false;
  bool ok = false;
  try {
    ok = sniffheld(buffer.str(), start, signatures, code);
  } catch (...) {
    code.clear();
    ok = false;
  }
  // Reached after an exception as well, since the catch above swallows it; each successful hold
  // needs this release. A failed hold returns earlier, with nothing to release.
  str__release(buffer);
  return ok;
}

// Extensions must be lower case and without a dot, as the lookup folds only the name it is given.
// The rows must number exactly io__imagetypecount: missing ones would leave null pointers for the
// lookup to compare.
const struct {
  const char* ext;
  int32_t flag;
} kimagetypes[io__imagetypecount] = {
    {"ani", 1},  {"bmp", 1},  {"cur", 1},   {"dib", 1},  {"emf", 0},  {"gif", 1},  {"ico", 1},
    {"img32", 1}, {"jif", 1}, {"jpeg", 1},  {"jpg", 1},  {"pbm", 1},  {"pgm", 1},  {"png", 1},
    {"pnm", 1},  {"ppm", 1},  {"rle6", 1},  {"rle8", 1}, {"rle32", 1}, {"san", 1}, {"tea", 1},
    {"tep", 0},  {"tga", 1},  {"tj32", 1},  {"wmf", 0},  {"xbm", 1},
};

}  // namespace

void io__setutf8toascii(io__utf8toasciiproc proc) { g_toascii = proc; }

// text and out must be different strings, as out is emptied before text is read. A failed
// conversion leaves out empty, never half filled.
bool io__utf8toascii(const std::string& text, std::string& out) {
  out.clear();
  try {
    const bool ok = g_toascii ? g_toascii(text, out) : builtinascii(text, out);
    if (!ok) out.clear();
    return ok;
  } catch (...) {
    out.clear();
    return false;
  }
}

bool io__sniffx(tstrvar buffer, int64_t start, std::string& code) { return sniffvar(buffer, start, true, code); }
bool io__sniff(tstrvar buffer, std::string& code) { return io__sniffx(buffer, 0, code); }
bool io__sniff2(tstrvar buffer, std::string& code) { return io__sniffx(buffer, 0, code); }
bool io__sniffat(tstrvar buffer, int64_t start, std::string& code) { return io__sniffx(buffer, start, code); }
bool io__sniffmarkup(tstrvar buffer, std::string& code) { return sniffvar(buffer, 0, false, code); }

// Rows count from 0, so a caller can walk the table upwards until the answer is false.
bool io__imagetyperow(int32_t row, std::string& ext, int32_t& flag) {
  if (row < 0 || row >= io__imagetypecount) {
    ext.clear();
    flag = 0;
    return false;
  }
  ext = kimagetypes[row].ext;
  flag = kimagetypes[row].flag;
  return true;
}

// The answer, not the flag, tells whether the extension is known: "EMF" gives true with flag 0,
// while ".png" with its dot gives false, also with flag 0.
bool io__imageexttable(const std::string& ext, int32_t& flag) {
  flag = 0;
  std::string e = ext;
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (const auto& t : kimagetypes)
    if (e == t.ext) {
      flag = t.flag;
      return true;
    }
  return false;
}

bool io__isimageext(const std::string& ext) {
  int32_t flag = 0;
  return io__imageexttable(ext, flag);
}

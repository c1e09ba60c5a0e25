// Playlist records and the reader of extended M3U text.
#include "wendsnd/m3u.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/codepage.h"
#include "wendgui/utils.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/realnames.h"
#include "wendroot/lines.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendwin/wrappers_kernel32.h"

namespace {

bool issep(char c) { return c == '\\' || c == '/'; }

char lowerascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsnocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerascii(s[i]) != lowerascii(prefix[i])) return false;
  return true;
}

// A text field read back: up to the first zero byte or the field's end.
std::string fieldtext(tstrbase* s, int64_t pos) {
  std::string t = s->gettext(pos, m3u__fieldsize);
  const size_t z = t.find('\0');
  if (z != std::string::npos) t.resize(z);
  return t;
}

}  // namespace

bool m3u__isurl(const std::string& name) { return name.size() > 3 && name.find("://") != std::string::npos; }

bool m3u__isforeign(const std::string& name) {
  if (name.size() >= 2 && issep(name[0]) && issep(name[1])) return true;
  for (size_t i = 0; i < name.size(); ++i)
    if ((name[i] == ':' && i != 1) || static_cast<unsigned char>(name[i]) < 32) return true;
  return false;
}

std::string m3u__defaulttitle(const std::string& name) {
  const size_t i = name.find_last_of("\\/");
  return i == std::string::npos ? name : name.substr(i + 1);
}

void m3u__resetentry(int32_t& length, std::string& title) {
  length = -1;
  title.clear();
}

std::string m3u__resolvename(const std::string& line, const std::string& playlistfolder) {
  // Web addresses and network names stay as written, for the record store to refuse.
  if (m3u__isurl(line) || (line.size() >= 2 && issep(line[0]) && issep(line[1]))) return line;
  std::string name;
  if (!line.empty() && issep(line[0])) {
    const bool drivefolder = playlistfolder.size() >= 3 && playlistfolder[1] == ':' && issep(playlistfolder[2]);
    name = (drivefolder ? playlistfolder.substr(0, 2) : std::string("C:")) + line;
  } else {
    name = line;
  }
  for (char& c : name)
    if (c == '/') c = '\\';
  std::string out;
  gui__absolutepath(name, playlistfolder, out);
  return out;
}

int32_t m3u__count(tstrvar buffer) {
  tstrbase* s = buffer.str();
  if (!s) return 0;
  const int64_t n = s->len64() / m3u__recordsize;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

bool m3u__get(const std::string& basefolder, tstrvar buffer, int32_t index, int32_t& length, std::string& title,
              std::string& name) {
  m3u__resetentry(length, title);
  name.clear();
  try {
    tstrbase* s = buffer.str();
    const int32_t count = m3u__count(buffer);
    if (!s || count < 1 || index < 0 || index >= count) return false;
    const int64_t at = static_cast<int64_t>(index) * m3u__recordsize;
    length = s->getint(at);
    title = fieldtext(s, at + m3u__titleoffset);
    name = fieldtext(s, at + m3u__nameoffset);
    if (!basefolder.empty()) {
      std::string abs;
      gui__absolutepath(name, basefolder, abs);
      name = abs;
    }
    return true;
  } catch (...) {
    m3u__resetentry(length, title);
    name.clear();
    return false;
  }
}

bool m3u__accepts(const std::string& name, const std::string& masks) {
  if (name.empty() || name.size() > static_cast<size_t>(m3u__fieldsize) || m3u__isurl(name) || m3u__isforeign(name))
    return false;
  return masks.empty() || txt__matchmasks(name, masks);
}

bool m3u__add(const std::string& basefolder, tstrvar buffer, int32_t length, const std::string& title,
              const std::string& name, const std::string& masks) {
  tstrhold hold(buffer);
  if (!hold.held()) return false;
  try {
    if (!m3u__accepts(name, masks)) return false;
    std::string stored = name;
    if (!basefolder.empty()) gui__relativepath(name, basefolder, stored);
    // The title field ends at a zero byte: what would read back empty takes the default too.
    std::string t = title.substr(0, title.find('\0'));
    if (t.empty()) t = m3u__defaulttitle(name);
    // Zero-filled, the length low byte first, then the two text fields cut to their size.
    uint8_t rec[m3u__recordsize] = {};
    const uint32_t u = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) rec[i] = static_cast<uint8_t>(u >> (8 * i));
    std::memcpy(rec + m3u__titleoffset, t.data(), std::min<size_t>(t.size(), m3u__fieldsize));
    std::memcpy(rec + m3u__nameoffset, stored.data(), std::min<size_t>(stored.size(), m3u__fieldsize));
    tstrbase* s = buffer.str();
    const int64_t at = static_cast<int64_t>(m3u__count(buffer)) * m3u__recordsize;
    if (s->len64() > at && !s->setlen(at)) return false;  // a partial record is overwritten
    return s->addbuf(rec, m3u__recordsize);
  } catch (...) {
    return false;
  }
}

namespace {

bool isblank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isblank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a byte is in a text, and where its last one is (nullptr for none): one library search
// each, where the search for any of a set of bytes asks of every byte in turn.
bool hasbyte(std::string_view s, char c) { return !s.empty() && std::memchr(s.data(), c, s.size()) != nullptr; }
const char* lastbyte(std::string_view s, char c) {
  return s.empty() ? nullptr : static_cast<const char*>(memrchr(s.data(), c, s.size()));
}

// As m3u__isurl, on a part of the text.
bool isurl(std::string_view s) { return s.size() > 3 && s.find("://") != std::string_view::npos; }

bool isdrivepath(std::string_view s) { return s.size() >= 3 && s[1] == ':' && issep(s[2]); }

// Names resolved with "." skipped and ".." taking one back: false when a ".." would go above the
// drive, or (for a name that is not rooted at a drive) above where it starts.
bool dotsresolved(const std::string& name, std::string& out) {
  if (name.size() >= 2 && issep(name[0]) && issep(name[1])) {
    out = name;  // a network name, for the record store to refuse
    return true;
  }
  const bool drive = isdrivepath(name);
  out = drive ? name.substr(0, 3) : std::string();
  std::vector<std::string_view> parts;
  const std::string_view rest = std::string_view(name).substr(drive ? 3 : 0);
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !issep(rest[j])) ++j;
    const std::string_view t = rest.substr(i, j - i);
    if (t == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (t != "." && !t.empty()) {
      parts.push_back(t);  // empty names (doubled and closing separators) are no names
    }
    i = j + 1;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out.append(parts[k]);
  }
  return true;
}

// 1 when the text is valid UTF-8 holding characters beyond ASCII, 0 when it is ASCII, -1 when it
// is not UTF-8.
int utf8kind(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  if (i == s.size()) return 0;
  uint32_t u;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;  // ASCII between the longer sequences needs no decoding
    } else if (!plat__nextutf8(s, i, u)) {
      return -1;
    }
  }
  return 1;
}

// Where the lines of a text end: the next CR or LF at or after a place (the text's size when
// none), each looked for again only once passed, so a text is searched about once whatever its
// lines.
class lineends {
 public:
  explicit lineends(std::string_view all) : text(all), cr(find('\r', 0)), lf(find('\n', 0)) {}

  size_t from(size_t at) {
    if (cr < at) cr = find('\r', at);
    if (lf < at) lf = find('\n', at);
    return std::min(cr, lf);
  }

 private:
  size_t find(char c, size_t at) const {
    const void* f = at < text.size() ? std::memchr(text.data() + at, c, text.size() - at) : nullptr;
    return f ? static_cast<size_t>(static_cast<const char*>(f) - text.data()) : text.size();
  }

  std::string_view text;
  size_t cr, lf;
};

// Calls `each` with every line of the text, blanks around it trimmed, until it answers false.
template <class Each>
void eachtrimmedline(std::string_view all, Each each) {
  lineends ends(all);
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t end = ends.from(pos);
    const std::string_view line = trimmed(all.substr(pos, end - pos));
    pos = end + 1;
    if (!each(line)) return;
  }
}

// Whether the text says it is UTF-8: a tag "#EXTENC:" naming UTF-8 among the comment lines before
// its first path line (this program writes it on the second line of a list it saves in UTF-8).
bool saysutf8(std::string_view all) {
  bool says = false;
  eachtrimmedline(all, [&](std::string_view line) {
    if (line.empty()) return true;
    if (line[0] != '#') return false;
    if (!startsnocase(line, "#EXTENC:")) return true;
    const std::string_view code = trimmed(line.substr(8));
    says = (code.size() == 5 && startsnocase(code, "UTF-8")) || (code.size() == 4 && startsnocase(code, "UTF8"));
    return false;
  });
  return says;
}

// The lines of a text that may each add a record (not empty and not one of the format's own
// "#EXT" tags, blanks around a line aside): what the records may take at most.
int64_t entrylines(std::string_view all) {
  int64_t n = 0;
  eachtrimmedline(all, [&](std::string_view line) {
    if (!line.empty() && !startsnocase(line, "#EXT")) ++n;
    return true;
  });
  return n;
}

// plat__nextutf8 for the sequence at p[i] (a byte of 0x80 or more), the two- and three-byte forms
// worked here: a list's text outside ASCII is nearly all of them.
bool decode8(const unsigned char* p, size_t n, size_t& i, uint32_t& u) {
  const unsigned c = p[i];
  if (c >= 0xC2 && c <= 0xDF) {
    if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
    u = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
    i += 2;
    return true;
  }
  if ((c & 0xF0) == 0xE0) {
    if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
    u = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
    if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return false;
    i += 3;
    return true;
  }
  return plat__nextutf8(std::string_view(reinterpret_cast<const char*>(p), n), i, u);
}

// The first byte of 0x80 or more at or after `i` (n when none), eight bytes at a time.
size_t nexthigh(const unsigned char* p, size_t n, size_t i) {
  constexpr uint64_t highs = 0x8080808080808080ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (!(w & highs)) continue;
    if constexpr (std::endian::native == std::endian::little)
      return i + static_cast<size_t>(std::countr_zero(w & highs) / 8);  // the first byte in memory
    break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The lines of UTF-8 beyond ASCII and the lines that are no UTF-8, as utf8kind tells them (lines
// end at CR and LF), in one pass over the text that stops only at bytes beyond ASCII.
void countkinds(std::string_view all, int64_t& utf8, int64_t& other) {
  utf8 = other = 0;
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(all.data());
  const size_t n = all.size();
  lineends ends(all);
  size_t end = 0;  // the end of the line being read (the place of its CR or LF)
  int kind = 0;    // of that line
  size_t i = nexthigh(p, n, 0);
  while (i < n) {
    if (i >= end) {
      // A new line (the lines between, all ASCII, count for neither).
      utf8 += kind > 0;
      other += kind < 0;
      kind = 0;
      end = ends.from(i);
    }
    uint32_t u;
    if (decode8(p, n, i, u)) {
      kind = 1;
      i = nexthigh(p, n, i);
    } else {
      kind = -1;  // the rest of the line need not be read
      i = nexthigh(p, n, end);
    }
  }
  utf8 += kind > 0;
  other += kind < 0;
}

// The 1252 byte of a character of U+2000 to U+20FF (dashes, quotes, the euro sign), 0 for none.
struct punctuation1252 {
  unsigned char byte[256] = {};
  punctuation1252() {
    for (int b = 0x80; b < 0xA0; ++b) {
      const uint32_t u = plat__1252tounicode(static_cast<unsigned char>(b));
      if (u >= 0x2000 && u < 0x2100 && !byte[u - 0x2000]) byte[u - 0x2000] = static_cast<unsigned char>(b);
    }
  }
};

// A character as its 1252 byte: false when 1252 lacks it.
bool to1252(uint32_t u, unsigned char& b) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    b = static_cast<unsigned char>(u);
    return true;
  }
  if (u >= 0x2000 && u < 0x2100) {
    static const punctuation1252 table;
    b = table.byte[u - 0x2000];
    return b != 0;
  }
  return plat__unicodeto1252(u, b);
}

// UTF-8 to 1252 (false for text that is not UTF-8): `readable` takes the best fit for characters
// 1252 lacks (what has none becomes "_"); otherwise the text must convert exactly (false if not). Text whose characters 1252 all
// holds (most titles and names) converts here character by character: such text is already
// composed and has no best fit to take, so the system's conversions, which the rest go through,
// would give the same bytes.
bool from8(std::string_view utf8, bool readable, std::string& out) {
  out.clear();
  if (utf8.empty()) return true;
  // Never longer than the UTF-8: written in place and cut to what was written.
  out.resize(utf8.size());
  char* const o = out.data();
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t len = utf8.size();
  size_t i = 0, w = 0;
  uint32_t u;
  unsigned char b;
  while (i < len) {
    // Runs of ASCII are the same bytes in 1252.
    const size_t run = nexthigh(p, len, i);
    std::memcpy(o + w, p + i, run - i);
    w += run - i;
    i = run;
    if (i == len) break;
    const size_t at = i;
    if (!decode8(p, len, i, u) || !to1252(u, b)) {
      i = at;
      break;
    }
    o[w++] = static_cast<char>(b);
  }
  out.resize(w);
  if (i == utf8.size()) return true;
  out.clear();
  // The exact form fails on the first character 1252 lacks.
  if (!readable || utf8.size() > 0x7FFFFFF || utf8kind(utf8.substr(i)) < 0) return false;
  const INT n = win____MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<INT>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  std::vector<WCHAR> wide(static_cast<size_t>(n));
  if (win____MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<INT>(utf8.size()), wide.data(), n) != n)
    return false;
  BOOL used = FALSE;
  const INT m = win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, "_", &used);
  if (m <= 0) return false;
  out.resize(static_cast<size_t>(m));
  return win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), m, "_", &used) == m;
}

// The bytes a plain name holds: printable ASCII without the characters Windows refuses.
struct plainchars {
  bool ok[256] = {};
  constexpr plainchars() {
    for (int c = 32; c <= 126; ++c) ok[c] = true;
    for (const char* r = "\"*:<>?\\|/"; *r; ++r) ok[static_cast<unsigned char>(*r)] = false;
  }
};
constexpr plainchars kplain;

// A name Windows lists as it is: plain bytes, ending neither in a blank nor a dot.
bool plainname(std::string_view t) {
  if (t.empty() || t.back() == ' ' || t.back() == '.') return false;
  for (char ch : t)
    if (!kplain.ok[static_cast<unsigned char>(ch)]) return false;
  return true;
}

// A path line of a UTF-8 list as the Windows name of the file it names, each name taken from its
// folder's listing (the Linux bytes are looked up as they are). A line rooted at "/" is a Linux
// path ("\" is part of a name there); other lines separate at "\" too, or only at "/" when they
// hold one. A line whose file is missing keeps its 1252 form, or its bytes when it has none.
// False when ".." goes above the drive. Folders looked up are remembered for the whole load; the
// readings and paths are built in room kept between lines.
class utf8names {
 public:
  explicit utf8names(const std::string& playlistfolder) : folder(io__folderpart(playlistfolder)) {}

  // The shown name of exactly the path on disk `real` ("." and ".." taken as written): the listings'
  // name of those bytes, or, where they are missing, a name of nothing (io__shownpath). False when
  // ".." goes above the root.
  static bool exact(std::string_view real, std::string& out) {
    std::string path = "/";
    size_t i = 0;
    while (i <= real.size()) {
      size_t j = real.find('/', i);
      if (j == std::string_view::npos) j = real.size();
      const std::string_view t = real.substr(i, j - i);
      if (t == "..") {
        if (path.size() == 1) return false;
        path.erase(path.find_last_of('/', path.size() - 2) + 1);
      } else if (!t.empty() && t != ".") {
        path.append(t).append(1, '/');
      }
      i = j + 1;
    }
    if (path.size() > 1 && (real.empty() || real.back() != '/')) path.pop_back();
    out = io__shownpath(path);
    return true;
  }

  // A line that names a file on disk by its bytes: a file URI (as this program writes names that
  // are no UTF-8 or hold a "\"), or a Linux path from the root. Its shown name into `out`; false
  // when the line is no such name (`handled` false) or is refused.
  static bool exactline(std::string_view line, bool& handled, std::string& out) {
    handled = false;
    out.clear();
    std::string real;
    if (line.size() > 5 && startsnocase(line, "file:")) {
      // A URI whose escapes hold a "/" names no file (no name holds one): refused as it stands.
      if (!io__fromfileuri(std::string(line), real, &handled)) return false;
      // A Windows program's URI ("file:///C:/Music/a.mp3") names a Windows path.
      if (real.size() >= 4 && real[2] == ':' && issep(real[3])) return false;
      handled = true;
      return exact(real, out);
    }
    if (line[0] == '/' && !(line.size() > 1 && line[1] == '/')) {
      handled = true;
      return exact(line, out);
    }
    return false;
  }

  // The file a line names by its bytes on disk, in a list of any code page: rooted at "/", or below
  // the list's own folder; false for any other line.
  bool spelled(std::string_view line, std::string& out) {
    out.clear();
    if (line[0] == '/' && !(line.size() > 1 && line[1] == '/')) return exact(line, out);
    return !issep(line[0]) && !isdrivepath(line) && realfolder() && exact(ondisk + std::string(line), out);
  }

  // `line` must stay as it is while the name is made (its names are read in place).
  bool name(std::string_view line, std::string& out) {
    out.clear();
    reading& r = current;
    bool handled = false;
    if (exactline(line, handled, out) || handled) return handled && !out.empty();
    // A relative line in Linux form (a "/" separating, or no separator at all) names its file by
    // its bytes below the list's own folder on disk.
    const bool relative = !issep(line[0]) && !isdrivepath(line);
    const bool linuxform =
        relative && (line.find('/') != std::string_view::npos || line.find('\\') == std::string_view::npos);
    if (relative && realfolder()) {
      if (linuxform) return exact(ondisk + std::string(line), out);
      // A relative line with "\" and no "/" from a Linux program names one file with "\" in its
      // name; from a Windows program, "\" separates. The first reading that finds a file counts.
      std::string one;
      if (exact(ondisk + std::string(line), one) && io__fileexists(one)) {
        out.swap(one);
        return true;
      }
    }
    if (!read(line, false, r)) return false;
    if (!r.relative && !r.rooted) {
      // Nothing to take a relative name against: it stays as written, in Windows separators and
      // with its dots applied, as a 1252 list's line does.
      std::string t;
      if (!from8(line, false, t)) t.assign(line);
      for (char& c : t)
        if (c == '/') c = '\\';
      return dotsresolved(t, out);
    }
    if (walk(r, out)) return true;
    // Missing: the 1252 form of the names as written, or their bytes when some have none.
    std::string as1252(r.drive), asbytes(r.drive), t;
    bool all = true;
    for (const part& p : r.parts) {
      as1252 += '\\';
      asbytes += '\\';
      asbytes += p.text;
      if (p.listed) {
        as1252 += p.text;
      } else if (from8(p.text, false, t)) {
        as1252 += t;
      } else {
        all = false;
      }
    }
    out = all ? as1252 : asbytes;
    return true;
  }

 private:
  struct part {
    std::string_view text;  // in the line or the playlist's folder
    bool listed;            // already a Windows name (the playlist's own folder)
  };
  struct reading {
    std::string_view drive = "C:";
    std::vector<part> parts;
    bool linux = false;     // a Linux path: looked up by its whole Linux spelling
    bool rooted = false;    // from a drive or the root
    bool relative = false;  // against the playlist's folder
  };

  // The line as a drive and names ("." and ".." applied); false when ".." goes above the drive.
  // `onename` keeps "\" inside names.
  bool read(std::string_view line, bool onename, reading& r) const {
    r.drive = "C:";
    r.parts.clear();
    r.linux = r.rooted = r.relative = false;
    if (line[0] == '/') {
      r.linux = r.rooted = true;
      return add(line, true, false, r.parts);
    }
    if (isdrivepath(line)) {
      r.rooted = true;
      r.drive = line.substr(0, 2);
      return add(line.substr(2), false, false, r.parts);
    }
    if (issep(line[0])) {
      r.rooted = true;
      if (isdrivepath(folder)) r.drive = std::string_view(folder).substr(0, 2);
      return add(line, false, false, r.parts);
    }
    if (!isdrivepath(folder)) return true;
    r.relative = true;
    r.drive = std::string_view(folder).substr(0, 2);
    return add(std::string_view(folder).substr(2), false, true, r.parts) &&
           add(line, onename || line.find('/') != std::string_view::npos, false, r.parts);
  }

  // The Windows name of the file a reading names, each name taken from its folder's listing (the
  // last always; folders where their names are not plain); false when a name is missing.
  bool walk(const reading& r, std::string& out) {
    std::string& win = walkwin;
    std::string& raw = walkraw;
    win.assign(r.drive);
    raw.clear();
    for (size_t i = 0; i < r.parts.size(); ++i) {
      const part& p = r.parts[i];
      if (r.linux) {
        raw += '/';
        raw += p.text;
      }
      const bool last = i + 1 == r.parts.size();
      if (p.listed || (!last && plainname(p.text))) {
        win += '\\';
        win += p.text;
        continue;
      }
      // The query is the Windows path so far with the name as written (or the Linux path), built
      // in `query` and kept between names and lines for its room.
      if (r.linux) {
        query.assign("C:").append(raw);
      } else {
        query.assign(win).append(1, '\\').append(p.text);
      }
      auto known = last ? seen.end() : seen.find(query);
      if (known != seen.end()) {
        listed = known->second;
      } else if (io__listedname(query, listed)) {
        if (!last) seen.emplace(query, listed);
      } else {
        return false;
      }
      win += '\\';
      win += listed;
    }
    if (r.parts.empty()) win += '\\';  // the drive's root is "C:\", as a line of it reads
    out.swap(win);
    return true;
  }

  // Splits at the separators, "." skipped and ".." taking one back; false above the drive.
  static bool add(std::string_view s, bool slashonly, bool listed, std::vector<part>& parts) {
    const size_t n = s.size();
    // Where the next "/" and "\" are (n for none), looked for again once passed.
    auto next = [&](char c, size_t from) {
      const void* f = from < n ? std::memchr(s.data() + from, c, n - from) : nullptr;
      return f ? static_cast<size_t>(static_cast<const char*>(f) - s.data()) : n;
    };
    size_t slash = next('/', 0), back = slashonly ? n : next('\\', 0);
    size_t i = 0;
    while (i <= n) {
      if (slash < i) slash = next('/', i);
      if (back < i) back = next('\\', i);
      const size_t j = std::min(slash, back);
      const std::string_view t = s.substr(i, j - i);
      if (t == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!t.empty() && t != ".") {
        parts.push_back({t, listed});
      }
      i = j + 1;
    }
    return true;
  }

  // The list's folder on disk ("/..." ending in "/") into `ondisk`, found once; false when the
  // list has no folder there.
  bool realfolder() {
    if (!ondiskknown) {
      ondiskknown = true;
      if (isdrivepath(folder) && io__realname(folder, ondisk) && !ondisk.empty()) {
        if (ondisk.back() != '/') ondisk += '/';
      } else {
        ondisk.clear();
      }
    }
    return !ondisk.empty();
  }

  std::string folder;
  std::string ondisk;  // the list's folder on disk, once looked for
  bool ondiskknown = false;
  std::unordered_map<std::string, std::string> seen;  // folders already looked up, by their query
  reading current;                                    // the line being read
  std::string walkwin, walkraw, query, listed;        // room for walk's paths and look-ups
};

}  // namespace

bool m3u__importex(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                   const std::string& masks, int32_t& refused) {
  refused = 0;
  tstrhold holdtext(text);
  tstrhold holdbuffer(buffer);
  if (!holdtext.held() || !holdbuffer.held()) return false;
  try {
    // The text as one run of bytes: a plain byte string in place, a paged one copied once.
    std::string copy;
    std::string_view all;
    if (tstr8* t8 = text.s8()) {
      all = std::string_view(t8->pchars() ? t8->pchars() : "", static_cast<size_t>(t8->len64()));
    } else {
      copy = text.str()->text();
      all = copy;
    }
    // A UTF-8 byte order mark is no part of the first line. A list in UTF-8 (with the mark, or
    // UTF-8 holding characters beyond ASCII, as Linux programs write them) is decoded: titles read
    // in 1252 (best fit), names as the files' Windows names.
    const bool bom = all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom) all.remove_prefix(3);
    // The room the records may take, asked for once: growing a step at a time moves the records
    // again at every step (room the refused lines leave unused is never touched, so never held).
    if (tstr8* b = buffer.s8()) {
      const int64_t room = b->len64() + entrylines(all) * m3u__recordsize;
      if (b->capacity64() < room) b->resize(false, std::min<int64_t>(room, str__maxlen));
    }
    int64_t utf8lines = 0, otherlines = 0;
    countkinds(all, utf8lines, otherlines);
    // A list written in UTF-8: one that says so, or lines holding UTF-8 beyond ASCII, and more of
    // them than lines that are no UTF-8 (Linux programs write names that are no UTF-8 as their
    // bytes; such lines are read as 1252 in any list).
    const bool utf8 = bom || utf8lines > otherlines || saysutf8(all);
    std::unique_ptr<utf8names> names;
    if (utf8) names = std::make_unique<utf8names>(playlistfolder);
    int32_t length = -1;
    std::string title, name;
    std::string_view filetitle;  // the pending title as written, when it may be a file's own name
    lineends ends(all);
    size_t pos = 0;
    while (pos < all.size()) {
      // CR and LF each end a line; the empty lines between CR LF, LF CR and repeated ends are skipped.
      const size_t end = ends.from(pos);
      const std::string_view written = all.substr(pos, end - pos);
      pos = end + 1;
      // Blanks around a line are no part of it.
      const std::string_view line = trimmed(written);
      if (line.empty()) continue;
      if (startsnocase(line, "#EXTINF:")) {
        m3u__resetentry(length, title);
        filetitle = std::string_view();
        const std::string_view rest = line.substr(8);
        if (rest.size() < 2) continue;
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) continue;
        length = num__texttoint(std::string(rest.substr(0, comma)));
        const std::string_view t = rest.substr(comma + 1);
        if (!utf8 || !from8(t, true, title)) title.assign(t);
        filetitle = utf8 && !hasbyte(t, '\\') && !hasbyte(t, '/') ? t : std::string_view();
        continue;
      }
      // The format's own tags ("#EXTM3U" and the like) name no file.
      if (startsnocase(line, "#EXT")) continue;
      // A line as a name: false when it is refused (".." above the drive).
      auto resolve = [&](std::string_view l, std::string& out) {
        const bool network = l.size() >= 2 && issep(l[0]) && issep(l[1]);
        if (startsnocase(l, "file:")) {
          // A file URI names bytes on disk in a list of any code page (it is ASCII).
          bool handled = false;
          if (utf8names::exactline(l, handled, out) || handled) return handled && !out.empty();
        }
        if (utf8 && l[0] != '#' && !network && !isurl(l)) return names->name(l, out);
        const std::string resolved = m3u__resolvename(std::string(l), playlistfolder);
        if (!m3u__isurl(resolved)) return dotsresolved(resolved, out);
        out = resolved;
        return true;
      };
      // A UTF-8 title that is only the file's own name stands for no title: the entry takes its
      // name as the folder lists it, which tells it from a look-alike that reads the same.
      if (!filetitle.empty()) {
        // The name after the last separator ("/" alone where the line holds one).
        const char* sep = lastbyte(line, '/');
        if (!sep && line[0] != '/') sep = lastbyte(line, '\\');
        if (line.substr(sep ? static_cast<size_t>(sep - line.data()) + 1 : 0) == filetitle) title.clear();
      }
      bool ok = resolve(line, name);
      // Blanks around the line may be a name's own: the line as written is taken when it names a
      // file (read as a UTF-8 list reads its lines; in a 1252 list, whose Windows names drop a
      // closing blank, by its bytes on disk); else, when the trimmed line names none, up to four on
      // each side in turn.
      std::string whole;
      auto wholeline = [&] {
        if (utf8) return resolve(written, whole) && io__fileexists(whole);
        if (!names) names = std::make_unique<utf8names>(playlistfolder);
        return names->spelled(written, whole) && io__fileexists(whole);
      };
      if (written.size() != line.size() && line[0] != '#' && wholeline()) {
        name.swap(whole);
        ok = true;
      } else if (ok && written.size() != line.size() && line[0] != '#' && !io__fileexists(name)) {
        const size_t lead = static_cast<size_t>(line.data() - written.data());
        const size_t trail = written.size() - lead - line.size();
        bool found = false;
        for (size_t l = 0; l <= std::min<size_t>(lead, 4) && !found; ++l)
          for (size_t r = 0; r <= std::min<size_t>(trail, 4) && !found; ++r) {
            std::string other;
            if ((l || r) && resolve(written.substr(lead - l, line.size() + l + r), other) && io__fileexists(other)) {
              name = other;
              found = true;
            }
          }
      }
      if ((!ok || !m3u__add(basefolder, buffer, length, title, name, masks)) && line[0] != '#') ++refused;
      m3u__resetentry(length, title);
      filetitle = std::string_view();
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool m3u__import(const std::string& basefolder, const std::string& playlistfolder, tstrvar buffer, tstrvar text,
                 const std::string& masks) {
  int32_t refused = 0;
  return m3u__importex(basefolder, playlistfolder, buffer, text, masks, refused);
}

bool m3u__checkfile(const std::string& file, std::string& error) {
  error.clear();
  tstr8* chunk = nullptr;
  bool ok = false;
  try {
    if (io__filesize(file) > m3u__maxtext) {
      error = "File too large: no playlist the player can hold is that long";
      return false;
    }
    chunk = str__new();
    if (!chunk) return true;  // nothing to tell by: the reading decides
    constexpr int64_t kpart = 4 << 20;
    int64_t entries = 0, pos = 0, size = 0;
    // The first byte of the current line past its blanks is still to come.
    bool linestart = true;
    for (;;) {
      double date = 0;
      int64_t at = pos;
      std::string e;
      if (!io__readfilerange(file, chunk, e, size, at, kpart, date)) {
        ok = true;  // unreadable: the reading itself tells why
        break;
      }
      const char* p = chunk->pchars();
      const int64_t n = chunk->len64();
      if (!p || n <= 0) {
        ok = true;
        break;
      }
      if (std::memchr(p, 0, static_cast<size_t>(n))) {
        error = "Damaged playlist: it holds zero bytes, which no playlist holds";
        break;
      }
      for (int64_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n') {
          linestart = true;
        } else if (linestart && c != ' ' && c != '\t') {
          linestart = false;
          if (c != '#') ++entries;
        }
      }
      if (entries > m3u__maxentries) {
        error = "Damaged playlist: it names more than " + num__int64tothousands(m3u__maxentries) +
                " files, the most a playlist holds";
        break;
      }
      pos += n;
      if (pos >= size || n < kpart) {
        ok = true;
        break;
      }
    }
  } catch (...) {
    ok = true;
  }
  str__free(chunk);
  return ok;
}

bool m3u__readsasutf8(std::string_view text) { return utf8kind(text) == 1; }

#include "wendio/realnames.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/codepage.h"
#include "wendio/paths.h"
#include "wendwin/wrappers_kernel32.h"

namespace {

bool realsep(char c) { return c == '\\' || c == '/'; }

bool realdrivepath(const std::string& s) { return s.size() >= 3 && s[1] == ':' && realsep(s[2]); }

// Text in a code page as wide text; false when it does not convert.
bool realtowide(const std::string& text, UINT codepage, std::vector<WCHAR>& wide) {
  wide.assign(1, 0);
  if (text.empty()) return true;
  if (text.size() > 0x7FFFFFF) return false;
  const INT n = win____MultiByteToWideChar(codepage, codepage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                                           static_cast<INT>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  wide.assign(static_cast<size_t>(n) + 1, 0);
  return win____MultiByteToWideChar(codepage, codepage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(),
                                    static_cast<INT>(text.size()), wide.data(), n) == n;
}

// Wide text in a code page: into 1252 exactly (false when a character has no byte there), or UTF-8.
bool realfromwide(const WCHAR* wide, INT n, UINT codepage, std::string& out) {
  out.clear();
  if (n == 0) return true;
  const DWORD flags = codepage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used = FALSE;
  BOOL* usedp = codepage == CP_UTF8 ? nullptr : &used;
  const INT m = win____WideCharToMultiByte(codepage, flags, wide, n, nullptr, 0, nullptr, usedp);
  if (m <= 0) return false;
  out.resize(static_cast<size_t>(m));
  if (win____WideCharToMultiByte(codepage, flags, wide, n, out.data(), m, nullptr, usedp) != m || used) {
    out.clear();
    return false;
  }
  return true;
}

// The bytes of the path on disk a wide form names (as GetLongPathNameW gives it: UTF-16, the bytes
// a name cannot carry as lone low surrogates U+DC00 + byte), rooted at "/" with the drive left out.
bool pathfromwide(const WCHAR* w, size_t n, std::string& out) {
  out.clear();
  if (n < 3 || w[1] != ':' || (w[2] != '\\' && w[2] != '/')) return false;
  out.reserve(n);
  for (size_t i = 2; i < n; ++i) {
    const uint32_t u = w[i];
    if (u == '\\' || u == '/') {
      out += '/';
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      plat__pututf8(out, 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00u));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDCFF) {
      out += static_cast<char>(u - 0xDC00);  // a byte of no UTF-8 sequence, or a "\" in a name
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return false;
    } else {
      plat__pututf8(out, u);
    }
  }
  return true;
}

// The exact wide form of a path on disk: its UTF-8 decoded, the bytes a wide name cannot carry
// (no part of a UTF-8 sequence, or a "\") as U+DC00 + byte, "/" as "\".
std::vector<WCHAR> widefromreal(const std::string& real) {
  std::vector<WCHAR> w = {'C', ':'};
  w.reserve(real.size() + 3);
  size_t i = 0;
  while (i < real.size()) {
    const unsigned char c = static_cast<unsigned char>(real[i]);
    uint32_t u = c;
    if (c == '/') {
      w.push_back('\\');
      ++i;
    } else if (c == '\\') {
      w.push_back(static_cast<WCHAR>(0xDC00 + c));
      ++i;
    } else if (c < 0x80) {
      w.push_back(c);
      ++i;
    } else if (plat__nextutf8(real, i, u)) {
      if (u >= 0x10000) {
        w.push_back(static_cast<WCHAR>(0xD800 + ((u - 0x10000) >> 10)));
        w.push_back(static_cast<WCHAR>(0xDC00 + ((u - 0x10000) & 0x3FF)));
      } else {
        w.push_back(static_cast<WCHAR>(u));
      }
    } else {
      w.push_back(static_cast<WCHAR>(0xDC00 + c));
      ++i;
    }
  }
  w.push_back(0);
  return w;
}

bool hexdigit(char c, int& v) {
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else return false;
  return true;
}

}  // namespace

bool io__listedname(const std::string& query, std::string& out) {
  out.clear();
  // A name with "?" or "*" is a name, never a pattern: the long form takes none.
  // (One pass over the bytes: find_first_of asks memchr of the set once a byte.)
  for (const char c : query)
    if (c == '*' || c == '?') return false;
  // The path's long form ends in the name a search for it lists; it takes nothing else of the
  // entry, so a folder the system already watches answers without a look at the disk.
  thread_local std::string room;
  if (room.size() < MAX_PATH) room.resize(MAX_PATH);
  DWORD n = win____GetLongPathNameA(query.c_str(), room.data(), static_cast<DWORD>(room.size()));
  if (n >= room.size()) {
    room.resize(n);
    n = win____GetLongPathNameA(query.c_str(), room.data(), static_cast<DWORD>(room.size()));
  }
  if (n > 0 && n < room.size()) {
    const char* sep = static_cast<const char*>(memrchr(room.data(), '\\', n));
    const char* name = sep ? sep + 1 : room.data();
    out.assign(name, static_cast<size_t>(room.data() + n - name));
    return !out.empty();
  }
  // Where the call is missing, a search for the one name answers the same.
  if (n != 0 || win____GetLastError() != ERROR_PROC_NOT_FOUND) return false;
  WIN32_FIND_DATAA fd;
  std::memset(&fd, 0, sizeof(fd));
  HANDLE h = win____FindFirstFileA(query.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  win____FindClose(h);
  out.assign(fd.cFileName, strnlen(fd.cFileName, sizeof(fd.cFileName) - 1));
  return !out.empty();
}

bool io__realname(const std::string& shown, std::string& real) {
  real.clear();
  try {
    if (!realdrivepath(shown) || shown.size() > 0x7FFFFFF) return false;
    // Room kept between calls: a list's names come one after another. 1252 gives one wide
    // character per byte.
    thread_local std::vector<WCHAR> wide, buf;
    wide.resize(shown.size() + 1);
    const INT n = static_cast<INT>(shown.size());
    if (win____MultiByteToWideChar(CP_ACP, 0, shown.data(), n, wide.data(), n) != n) return false;
    wide[shown.size()] = 0;
    if (buf.size() < shown.size() * 2 + 16) buf.resize(shown.size() * 2 + 16);
    for (int tries = 0; tries < 3; ++tries) {
      const DWORD got = win____GetLongPathNameW(wide.data(), buf.data(), static_cast<DWORD>(buf.size()));
      if (got == 0) return false;
      if (got < buf.size()) return pathfromwide(buf.data(), got, real);
      buf.resize(got);  // the size needed, with the zero
    }
    return false;
  } catch (...) {
    real.clear();
    return false;
  }
}

bool io__shownofreal(const std::string& real, std::string& shown) {
  shown.clear();
  try {
    if (real.empty() || real[0] != '/' || real.size() > 0x7FFFFFF || real.find('\0') != std::string::npos) return false;
    const std::vector<WCHAR> wide = widefromreal(real);
    thread_local std::vector<WCHAR> buf;
    if (buf.size() < MAX_PATH) buf.resize(MAX_PATH);
    DWORD got = 0;
    for (int tries = 0; tries < 3; ++tries) {
      got = win____GetShortPathNameW(wide.data(), buf.data(), static_cast<DWORD>(buf.size()));
      if (got == 0) return false;
      if (got < buf.size()) break;
      buf.resize(got);
    }
    if (got == 0 || got >= buf.size()) return false;
    // The shown form is 1252 text.
    std::string t(got, '\0');
    BOOL used = FALSE;
    if (win____WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, buf.data(), static_cast<INT>(got), t.data(),
                                   static_cast<INT>(got), nullptr, &used) != static_cast<INT>(got) || used)
      return false;
    // The way back: the shown form must lead to these bytes, not to a case twin or a look-alike that
    // an open of it would find first.
    std::string back;
    if (!io__realname(t, back) || back != real) return false;
    shown.swap(t);
    return true;
  } catch (...) {
    shown.clear();
    return false;
  }
}

std::string io__ansitoutf8(const std::string& text) {
  std::vector<WCHAR> wide;
  std::string out;
  if (realtowide(text, CP_ACP, wide)) realfromwide(wide.data(), static_cast<INT>(wide.size() - 1), CP_UTF8, out);
  return out;
}

bool io__utf8toansi(const std::string& utf8, std::string& out) {
  out.clear();
  std::vector<WCHAR> wide;
  return realtowide(utf8, CP_UTF8, wide) && realfromwide(wide.data(), static_cast<INT>(wide.size() - 1), CP_ACP, out);
}

std::string io__utf8toreadable(const std::string& utf8) {
  std::vector<WCHAR> wide;
  std::string out;
  if (!realtowide(utf8, CP_UTF8, wide) || wide.size() < 2) return out;
  const INT n = static_cast<INT>(wide.size() - 1);
  const INT m = win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, "_", nullptr);
  if (m <= 0) return out;
  out.resize(static_cast<size_t>(m));
  if (win____WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), m, "_", nullptr) != m) out.clear();
  return out;
}

bool io__isownname(const std::string& shown, const std::string& real) {
  if (!realdrivepath(shown)) return false;
  bool ascii = true;
  for (char c : shown) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  const std::string s = ascii ? shown : io__ansitoutf8(shown);
  if (s.size() < 2 || s.size() - 2 != real.size()) return false;
  for (size_t i = 2; i < s.size(); ++i) {
    const char a = s[i] == '\\' ? '/' : s[i];
    if (a != real[i - 2]) return false;
  }
  return true;
}

std::string io__fileuri(const std::string& real) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  out.reserve(out.size() + real.size() * 3);
  for (unsigned char c : real) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool io__fromfileuri(const std::string& uri, std::string& real, bool* nameless) {
  real.clear();
  if (nameless) *nameless = false;
  if (uri.size() < 6) return false;
  for (size_t i = 0; i < 5; ++i)
    if ((uri[i] | (i < 4 ? 0x20 : 0)) != "file:"[i]) return false;
  size_t at = 5;
  if (uri.compare(at, 2, "//") == 0) {
    // An authority: none, or this machine.
    at += 2;
    const size_t slash = uri.find('/', at);
    if (slash == std::string::npos) return false;
    std::string host = uri.substr(at, slash - at);
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!host.empty() && host != "localhost") return false;
    at = slash;
  }
  if (at >= uri.size() || uri[at] != '/') return false;
  for (size_t i = at; i < uri.size(); ++i) {
    int hi = 0, lo = 0;
    if (uri[i] == '%' && i + 2 < uri.size() + 0 && hexdigit(uri[i + 1], hi) && hexdigit(uri[i + 2], lo)) {
      const char c = static_cast<char>(hi * 16 + lo);
      // An escaped "/" or zero byte is part of a name, which no Linux name can hold.
      if (c == '/' || c == '\0') {
        real.clear();
        if (nameless) *nameless = true;
        return false;
      }
      real += c;
      i += 2;
    } else {
      real += uri[i];
    }
  }
  if (real.find('\0') != std::string::npos) {
    real.clear();
    return false;
  }
  return true;
}

size_t io__unicodelineend(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  if (byte(at) == 0xC2 && byte(at + 1) == 0x85) return 2;
  if (byte(at) == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) return 3;
  return 0;
}

std::string io__storedform(const std::string& real) {
  bool plain = !real.empty() && real.back() != ' ' && real.back() != '\t';
  for (size_t i = 0; plain && i < real.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(real[i]);
    plain = c >= 0x20 && c != 0x7F && c != '\\';
    plain = plain && io__unicodelineend(real, i) == 0;
  }
  std::vector<WCHAR> wide;
  return plain && realtowide(real, CP_UTF8, wide) ? real : io__fileuri(real);
}

std::string io__storedpath(const std::string& shown) {
  std::string real, own;
  if (!io__realname(shown, real)) return shown;
  // A shown path is kept as it is only where its bytes are the bytes on disk (plain ASCII, letter
  // for letter): such a path is read back as that file by any rule. One typed in another case is
  // kept in the spelling on disk.
  if (io__isownname(shown, real)) {
    own = shown;
  } else if (!io__shownofreal(real, own) || !io__isownname(own, real)) {
    own.clear();
  }
  bool ascii = !own.empty();
  for (char c : own) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  return ascii ? own : io__storedform(real);
}

namespace {

// The names of a path on disk that is not there, as shown: the part that is there as it is shown
// now, the rest in 1252 where the names have it (their bytes where not).
std::string missingshown(const std::string& real) {
  std::string t;
  size_t cut = real.size();
  std::string shown;
  while (cut > 1) {
    cut = real.rfind('/', cut - 1);
    if (cut == std::string::npos || cut == 0) {
      cut = 0;
      break;
    }
    if (io__shownofreal(real.substr(0, cut), shown)) break;
  }
  if (cut == 0) shown = "C:";
  size_t i = cut + 1;
  while (i <= real.size()) {
    size_t j = real.find('/', i);
    if (j == std::string::npos) j = real.size();
    const std::string name = real.substr(i, j - i);
    if (!name.empty()) {
      shown += '\\';
      shown += io__utf8toansi(name, t) ? t : name;
    }
    i = j + 1;
  }
  if (real.back() == '/' || shown == "C:") shown += '\\';
  return shown;
}

}  // namespace

std::string io__shownpath(const std::string& stored) {
  try {
    std::string real, shown;
    if (io__fromfileuri(stored, real)) {
    } else if (!stored.empty() && stored[0] == '/' && !(stored.size() > 1 && stored[1] == '/')) {
      real = stored;
    } else {
      return stored;
    }
    if (io__shownofreal(real, shown)) return shown;
    if (real == "/") return "C:\\";
    // Not there: the names as written, unless they would name another file now (a case twin, a
    // look-alike under that shown name); then the URI, which names none.
    shown = missingshown(real);
    std::string other;
    return io__realname(shown, other) ? io__fileuri(real) : shown;
  } catch (...) {
    return stored;
  }
}

std::string io__shownname(const std::string& shownfolder, const std::string& name) {
  try {
    if (name.empty() || name.find_first_of("\\/") != std::string::npos) return name;
    const std::string folder = shownfolder.empty() || realsep(shownfolder.back()) ? shownfolder : shownfolder + "\\";
    std::string realfolder, shown;
    if (!io__realname(folder, realfolder)) return name;
    if (realfolder.empty() || realfolder.back() != '/') realfolder += '/';
    // A name in UTF-8 is the name on disk; a shown name (1252) that is its file's own name has its
    // UTF-8 reading there.
    std::vector<WCHAR> wide;
    const std::string ondisk = realtowide(name, CP_UTF8, wide) ? name : io__ansitoutf8(name);
    if (ondisk.empty() || !io__shownofreal(realfolder + ondisk, shown)) return name;
    return shown.substr(shown.find_last_of('\\') + 1);
  } catch (...) {
    return name;
  }
}

bool io__deleteexact(const std::string& real) {
  try {
    if (real.empty() || real[0] != '/' || real.find('\0') != std::string::npos) return false;
    const std::vector<WCHAR> wide = widefromreal(real);
    return win____DeleteFileW(wide.data()) != FALSE;
  } catch (...) {
    return false;
  }
}

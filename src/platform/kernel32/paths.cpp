// The temporary, Windows and system folders, short and long names.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_paths.h"

namespace {

// The usual rule of the folder queries: the length without the zero when the text fits, else the
// size needed with it (nothing copied).
DWORD copyout(const std::string& s, LPSTR buf, DWORD size) {
  if (!buf || size <= s.size()) return (DWORD)s.size() + 1;
  std::memmove(buf, s.data(), s.size());
  buf[s.size()] = '\0';
  return (DWORD)s.size();
}

// A wide path as the bytes a lookup takes: each name whose characters all have a 1252 byte as those
// bytes (the name the listings give, "~1" forms included), any other name as its UTF-8 (the name
// on disk). False for text that is no UTF-16.
bool widepath(const WCHAR* w, std::string& out) {
  out.clear();
  size_t start = 0;  // where the current name begins in `out`
  size_t from = 0;   // and in `w`
  bool fits = true;
  for (size_t i = 0;; ++i) {
    uint32_t u = w[i];
    if (u == 0 || u == '\\' || u == '/') {
      if (!fits) {
        // The name again, as UTF-8.
        out.resize(start);
        for (size_t k = from; k < i; ++k) {
          uint32_t c = w[k];
          if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (w[++k] - 0xDC00);
          plat__pututf8(out, c);
        }
        fits = true;
      }
      if (u == 0) return true;
      out += static_cast<char>(u);
      start = out.size();
      from = i + 1;
      continue;
    }
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      fits = false;
      ++i;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) return false;
    unsigned char b;
    if (fits && plat__unicodeto1252(u, b)) out += static_cast<char>(b);
    else fits = false;
  }
}

}  // namespace

namespace kernel32 {

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  try {
    std::string t = plat__pathtowin(plat__tempdir());
    if (t.back() != '\\') t += '\\';
    plat__setlasterror(ERROR_SUCCESS);
    return copyout(t, lpBuffer, nBufferLength);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  try {
    if (!lpszLongPath) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    // Linux keeps no short names: the short name of an existing path is the path itself.
    std::string p = lpszLongPath;
    plat__resolved r;
    if (DWORD e = plat__pathlookup(p, r)) return (plat__setlasterror(e), 0);
    if (!r.exists) return (plat__setlasterror(ERROR_FILE_NOT_FOUND), 0);
    plat__setlasterror(ERROR_SUCCESS);
    return copyout(p, lpszShortPath, cchBuffer);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// The answer of a wide path query: the length without the zero when it fits, else the size needed
// with it (nothing copied).
DWORD copywide(const std::u16string& wide, LPWSTR buf, DWORD size) {
  plat__setlasterror(ERROR_SUCCESS);
  if (!buf || size <= wide.size()) return (DWORD)wide.size() + 1;
  std::memmove(buf, wide.data(), wide.size() * sizeof(WCHAR));
  buf[wide.size()] = 0;
  return (DWORD)wide.size();
}

// The name a path has on disk: what the listings show as a Windows name (a name in another script
// in Latin letters, a "~1" form beside a look-alike, another case) becomes the entry's own name,
// so a name recorded from it keeps naming that entry whatever joins or leaves its folder. The
// answer is the path's exact wide form (plat__wideofpath: a name that is no UTF-8, or holds a "\",
// escapes those bytes), and the text asked may hold those escapes too: a name that does is taken
// as the bytes it names.
DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  try {
    if (!lpszShortPath) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    plat__resolved r;
    bool closed = false;
    if (plat__wideescapes(lpszShortPath)) {
      // Names that carry escaped bytes are names on disk: split here, as "\" may be one of them.
      std::string exact;
      if (!plat__pathofwide(lpszShortPath, exact)) return (plat__setlasterror(ERROR_INVALID_NAME), 0);
      plat__winpath wp;
      size_t i = 1;
      while (i <= exact.size()) {
        size_t j = exact.find('/', i);
        if (j == std::string::npos) j = exact.size();
        const std::string name = exact.substr(i, j - i);
        if (name == "..") {
          if (!wp.parts.empty()) wp.parts.pop_back();
        } else if (!name.empty() && name != ".") {
          wp.parts.push_back(name);
        }
        i = j + 1;
      }
      closed = exact.size() > 1 && exact.back() == '/';
      wp.trailing = closed && !wp.parts.empty();
      if (DWORD e = plat__pathresolve(wp, r)) return (plat__setlasterror(e), 0);
    } else {
      std::string p;
      if (!widepath(lpszShortPath, p)) return (plat__setlasterror(ERROR_INVALID_NAME), 0);
      if (DWORD e = plat__pathlookup(p, r)) return (plat__setlasterror(e), 0);
      const char last = p.empty() ? 0 : p.back();
      closed = last == '\\' || last == '/';
    }
    if (!r.exists) return (plat__setlasterror(ERROR_FILE_NOT_FOUND), 0);
    // A folder asked for with its closing separator keeps it.
    std::string linux = r.linux;
    while (linux.size() > 1 && linux.back() == '/') linux.pop_back();
    if (closed && linux != "/") linux += '/';
    return copywide(plat__wideofpath(linux), lpszLongPath, cchBuffer);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// The path as the listings show it (each name the Windows name its folder lists it under), of the
// entry an exact wide form names (as GetLongPathNameW gives it): Linux keeps no 8.3 names, and the
// listed names are the short forms here. The path is taken as it is on disk, never by another case,
// a listed name or a pattern: a name not there exactly is missing.
DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  try {
    if (!lpszLongPath) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    std::string exact;
    if (!plat__pathofwide(lpszLongPath, exact)) return (plat__setlasterror(ERROR_INVALID_NAME), 0);
    struct stat st;
    if (::lstat(exact.c_str(), &st) != 0) {
      const int e = errno;
      return (plat__setlasterror(e == ENOENT ? ERROR_FILE_NOT_FOUND : plat__errnotowin32(e)), 0);
    }
    const bool closed = exact.size() > 1 && exact.back() == '/';
    std::string shown = plat__pathtowin(exact);
    if (closed && shown.back() != '\\') shown += '\\';
    std::u16string wide;
    wide.reserve(shown.size());
    for (unsigned char c : shown) wide += static_cast<char16_t>(plat__1252tounicode(c));
    return copywide(wide, lpszShortPath, cchBuffer);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return copyout("C:\\usr", lpBuffer, uSize); }

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return copyout("C:\\usr\\bin", lpBuffer, uSize); }

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetTempPathA),
  PLAT_EXPORT(kernel32, GetShortPathNameA),
  PLAT_EXPORT(kernel32, GetLongPathNameW),
  PLAT_EXPORT(kernel32, GetShortPathNameW),
  PLAT_EXPORT(kernel32, GetWindowsDirectoryA),
  PLAT_EXPORT(kernel32, GetSystemDirectoryA),
}), 0);

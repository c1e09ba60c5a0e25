// The temporary, Windows and system folders, short and long names.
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

// The name a path has on disk: what the listings show as a Windows name (a name in another script
// in Latin letters, a "~1" form beside a look-alike, another case) becomes the entry's own name,
// so a name recorded from it keeps naming that entry whatever joins or leaves its folder. The
// answer is the length without the zero, or the size needed with it (nothing copied). A name on
// disk that is no UTF-8 has no wide form: ERROR_NO_UNICODE_TRANSLATION.
DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  try {
    if (!lpszShortPath) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    std::string p;
    if (!widepath(lpszShortPath, p)) return (plat__setlasterror(ERROR_INVALID_NAME), 0);
    plat__resolved r;
    if (DWORD e = plat__pathlookup(p, r)) return (plat__setlasterror(e), 0);
    if (!r.exists) return (plat__setlasterror(ERROR_FILE_NOT_FOUND), 0);
    // A folder asked for with its closing separator keeps it.
    std::string win = "C:" + r.linux;
    while (win.size() > 3 && win.back() == '/') win.pop_back();
    const char last = p.empty() ? 0 : p.back();
    if ((last == '\\' || last == '/') && win.back() != '/') win += '/';
    for (char& c : win)
      if (c == '/') c = '\\';
    std::u16string wide;
    wide.reserve(win.size());
    for (size_t i = 0; i < win.size();) {
      uint32_t u = static_cast<unsigned char>(win[i]);
      if (u < 0x80) {
        ++i;
      } else if (!plat__nextutf8(win, i, u)) {
        return (plat__setlasterror(ERROR_NO_UNICODE_TRANSLATION), 0);
      }
      if (u >= 0x10000) {
        wide += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
        wide += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
      } else {
        wide += static_cast<char16_t>(u);
      }
    }
    plat__setlasterror(ERROR_SUCCESS);
    if (!lpszLongPath || cchBuffer <= wide.size()) return (DWORD)wide.size() + 1;
    std::memmove(lpszLongPath, wide.data(), wide.size() * sizeof(WCHAR));
    lpszLongPath[wide.size()] = 0;
    return (DWORD)wide.size();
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
  PLAT_EXPORT(kernel32, GetWindowsDirectoryA),
  PLAT_EXPORT(kernel32, GetSystemDirectoryA),
}), 0);

// The temporary, Windows and system folders and short names.
#include <cstring>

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

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return copyout("C:\\usr", lpBuffer, uSize); }

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return copyout("C:\\usr\\bin", lpBuffer, uSize); }

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetTempPathA),
  PLAT_EXPORT(kernel32, GetShortPathNameA),
  PLAT_EXPORT(kernel32, GetWindowsDirectoryA),
  PLAT_EXPORT(kernel32, GetSystemDirectoryA),
}), 0);

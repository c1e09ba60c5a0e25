// The program's own path (GetModuleFileNameA), in Windows form.
#include <cstring>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_paths.h"

namespace {

// The program's own module handle, as GetModuleHandleA(nullptr) gives it.
uintptr_t exemodule() {
  static const uintptr_t v = [] {
    auto* f = reinterpret_cast<PFN_GetModuleHandleA*>(GetProcAddress(LoadLibraryA("kernel32"), "GetModuleHandleA"));
    return f ? reinterpret_cast<uintptr_t>(f(nullptr)) : (uintptr_t)0;
  }();
  return v;
}

}  // namespace

namespace kernel32 {

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  try {
    uintptr_t v = reinterpret_cast<uintptr_t>(hModule);
    // The layer's DLLs have no files; only the program itself has a path.
    if (v != 0 && v != exemodule()) return (plat__setlasterror(ERROR_MOD_NOT_FOUND), 0);
    if (!lpFilename || nSize == 0) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
    std::string p = plat__exepath();
    if (p.size() < nSize) {
      std::memcpy(lpFilename, p.data(), p.size());
      lpFilename[p.size()] = '\0';
      plat__setlasterror(ERROR_SUCCESS);
      return (DWORD)p.size();
    }
    // Cut to the buffer, as Windows does, and say so.
    std::memcpy(lpFilename, p.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    plat__setlasterror(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, GetModuleFileNameA),
}), 0);

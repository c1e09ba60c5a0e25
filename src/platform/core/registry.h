// The module registry behind LoadLibraryA and GetProcAddress. Each DLL folder of the layer
// registers its export table from a static object (the layer is linked whole); a function we
// have not implemented is simply absent, so the binder reports it missing.
#pragma once
#include <initializer_list>
#include "platform/win32_api.h"

struct plat__export {
  const char* name;
  void* address;
};

// Adds exports to a module's table (module name in lower case, without extension).
// Several topic files may register into one module.
void plat__registerexports(const char* module, std::initializer_list<plat__export> exports);

// Address of an implementation for an export table entry. The function type is given
// explicitly (PFN_<name> from win32_api.h), so an implementation whose signature differs from
// the one the wrappers call through does not compile.
template <class F>
inline void* plat__fn(F* f) {
  return reinterpret_cast<void*>(f);
}
#define PLAT_EXPORT(ns, name) plat__export{#name, plat__fn<PFN_##name>(&ns::name)}

// The three functions the system imports directly.
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Lower-case module name for a handle from LoadLibraryA, or nullptr.
const char* plat__modulename(HMODULE module);

/*
 * Resolves functions by module and name at run time: registration files addresses in one table per
 * module, LoadLibraryA turns a module name into a handle, and GetProcAddress goes from that handle
 * to the name and on to the table. All of them share one state under one mutex and reduce module
 * names to the same key. A table may be filled before or after its module is loaded, since it is
 * only consulted when an address is asked for.
 */
#include "platform/core/registry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/testing.h"

namespace {

// Modules the layer stands in for. Others (game pads, UI automation, OpenGL, trust, network
// providers, common controls and dialogs, version resources) have no Linux counterpart.
const char* const kModules[] = {"kernel32", "user32", "gdi32",   "winmm",   "shell32",
                                "ole32",    "oleaut32", "oleacc", "advapi32", "mfplat",
                                "shcore",   "winspool", "wsock32"};

struct module_object : plat__object {
  std::string name;
};

// `handles` and `names` are inverses of each other and are filled together; entries are never
// removed, so a handle keeps its module until the program ends.
struct state {
  std::mutex lock;
  std::map<std::string, std::map<std::string, void*>> exports;
  std::map<std::string, uintptr_t> handles;  // loaded modules
  std::map<uintptr_t, std::string> names;
  std::set<std::string> hiddenmodules;
  std::set<std::string> hiddenexports;  // "module!name"
};
// Built on first use, because static objects elsewhere register exports before main() and their
// order across source files is not fixed.
state& st() {
  static state s;
  return s;
}

std::string lower(std::string s) {
  for (auto& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// "KERNEL32.DLL" -> "kernel32"; "winspool.drv" -> "winspool"
std::string modulekey(const char* name) {
  std::string s = lower(name ? name : "");
  // strip a folder part
  auto slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  // At most one extension goes, and a name that is nothing but ".dll" stays whole:
  // "C:\Sys\WINMM.DLL" gives "winmm", "a.dll.drv" gives "a.dll".
  for (const char* ext : {".dll", ".drv"}) {
    size_t n = std::char_traits<char>::length(ext);
    if (s.size() > n && s.compare(s.size() - n, n, ext) == 0) {
      s.resize(s.size() - n);
      break;
    }
  }
  return s;
}

bool known(const std::string& key) {
  return std::find_if(std::begin(kModules), std::end(kModules),
                      [&](const char* m) { return key == m; }) != std::end(kModules);
}

}  // namespace

void plat__registerexports(const char* module, std::initializer_list<plat__export> exports) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  auto& table = s.exports[modulekey(module)];
  // A name registered twice keeps the later address; the module's other entries stay.
  for (auto& e : exports) table[e.name] = e.address;
}

HMODULE LoadLibraryA(LPCSTR name) {
  std::string key = modulekey(name);
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  // Tested before the handle lookup, so a hidden module fails to load even when it already has a
  // handle.
  if (!known(key) || s.hiddenmodules.count(key)) {
    plat__setlasterror(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto it = s.handles.find(key);
  if (it != s.handles.end()) return plat__tohandle<HMODULE>(it->second);
  auto obj = std::make_shared<module_object>();
  obj->name = key;
  uintptr_t h = plat__handleadd(obj);
  s.handles[key] = h;
  s.names[h] = key;
  return plat__tohandle<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  auto n = s.names.find(plat__handlevalue(module));
  if (n == s.names.end()) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Lookups by ordinal (a small integer in place of a name) are not supported.
  if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) {
    plat__setlasterror(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  const std::string& key = n->second;
  // The module is tested again here because its handle may predate the hiding.
  if (s.hiddenmodules.count(key) || s.hiddenexports.count(key + "!" + name)) {
    plat__setlasterror(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  auto t = s.exports.find(key);
  if (t == s.exports.end()) {
    plat__setlasterror(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Export names match with case, unlike module names.
  auto e = t->second.find(name);
  if (e == t->second.end()) {
    plat__setlasterror(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return e->second;
}

const char* plat__modulename(HMODULE module) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  auto n = s.names.find(plat__handlevalue(module));
  // The text outlives the lock: map entries do not move and none is erased.
  return n == s.names.end() ? nullptr : n->second.c_str();
}

// ---- test seams ----

void plat__testhidemodule(const char* module, bool hide) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  if (hide)
    s.hiddenmodules.insert(modulekey(module));
  else
    s.hiddenmodules.erase(modulekey(module));
}

void plat__testhideexport(const char* module, const char* name, bool hide) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  std::string k = modulekey(module) + "!" + name;
  if (hide)
    s.hiddenexports.insert(k);
  else
    s.hiddenexports.erase(k);
}

// Looks at the tables alone, so a hidden export still counts as present.
bool plat__testhasexport(const char* module, const char* name) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  auto t = s.exports.find(modulekey(module));
  return t != s.exports.end() && t->second.count(name) > 0;
}

// Opens the 2D rasterizer by its version name.
#include "platform/gdi32/gdi32_cairo.h"

#include <dlfcn.h>

#include <mutex>

namespace {

plat__cairotable g_table;
bool g_loaded = false;

bool fill() {
  void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  bool ok = true;
#define PLAT_CAIRO_BIND(f) \
  g_table.f = reinterpret_cast<decltype(g_table.f)>(dlsym(lib, #f)); \
  ok = ok && g_table.f != nullptr;
  PLAT_CAIRO_FUNCS(PLAT_CAIRO_BIND)
#undef PLAT_CAIRO_BIND
  // The library stays open for the rest of the run: the table points into it.
  return ok;
}

}  // namespace

bool plat__cairoload() {
  static std::once_flag once;
  std::call_once(once, [] { g_loaded = fill(); });
  return g_loaded;
}

const plat__cairotable& plat__cairo() { return g_table; }

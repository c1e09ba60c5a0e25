#include "platform/user32/user32_paint.h"

#include <atomic>
#include <mutex>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/user32_window.h"

namespace {
std::atomic<plat__surfaceprovider> g_provider{nullptr};

#define RGBV(r, g, b) ((DWORD)((r) | ((g) << 8) | ((b) << 16)))
// The standard colours of a current desktop's default scheme, by COLOR_ index.
const DWORD kSysColors[31] = {
    RGBV(200, 200, 200), RGBV(0, 0, 0),       RGBV(153, 180, 209), RGBV(191, 205, 219),
    RGBV(240, 240, 240), RGBV(255, 255, 255), RGBV(100, 100, 100), RGBV(0, 0, 0),
    RGBV(0, 0, 0),       RGBV(0, 0, 0),       RGBV(180, 180, 180), RGBV(244, 247, 252),
    RGBV(171, 171, 171), RGBV(0, 120, 215),   RGBV(255, 255, 255), RGBV(240, 240, 240),
    RGBV(160, 160, 160), RGBV(109, 109, 109), RGBV(0, 0, 0),       RGBV(0, 0, 0),
    RGBV(255, 255, 255), RGBV(105, 105, 105), RGBV(227, 227, 227), RGBV(0, 0, 0),
    RGBV(255, 255, 225), RGBV(0, 0, 0),       RGBV(0, 102, 204),   RGBV(185, 209, 234),
    RGBV(215, 228, 242), RGBV(0, 120, 215),   RGBV(240, 240, 240)};
#undef RGBV

std::mutex g_brushlock;
HBRUSH g_brushes[31] = {};

bool isdc(HWND hwnd) { return !hwnd || plat__getwindow(hwnd); }

HDC windowdc(HWND hwnd) {
  // The desktop window stands for the whole screen: its DC is the screen DC.
  if (!hwnd || hwnd == user32::GetDesktopWindow()) return plat__screendc();
  if (!isdc(hwnd)) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return plat__dcwindow(hwnd, [hwnd](plat__surface& s) {
    auto p = g_provider.load();
    return p && plat__getwindow(hwnd) && p(hwnd, s);
  });
}
}  // namespace

void plat__setsurfaceprovider(plat__surfaceprovider fn) { g_provider = fn; }

namespace user32 {

HDC GetDC(HWND hwnd) { return windowdc(hwnd); }

// Windows of the layer have no frame: the whole-window DC is the client DC.
HDC GetWindowDC(HWND hwnd) { return windowdc(hwnd); }

INT ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  if (dc == plat__screendc()) return 1;  // shared; stays alive
  auto d = plat__dcof(dc);
  if (!d || d->kind != plat__dckind::window) return 0;  // not a DC GetDC handed out
  return plat__dcfree(dc) ? 1 : 0;
}

DWORD GetSysColor(INT index) {
  if (index < 0 || index >= 31) return 0;
  return kSysColors[index];
}

// One brush per system colour, made on first use and never deleted (DeleteObject refuses it).
HBRUSH GetSysColorBrush(INT index) {
  if (index < 0 || index >= 31 || index == 25) return nullptr;
  std::lock_guard<std::mutex> g(g_brushlock);
  if (!g_brushes[index]) {
    HBRUSH b = plat__brushnew(kSysColors[index]);
    if (!b) return nullptr;
    {
      std::lock_guard<std::recursive_mutex> gl(plat__gdilock());
      if (auto o = plat__gdiobjectof(b)) o->stock = true;
    }
    g_brushes[index] = b;
  }
  return g_brushes[index];
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, GetDC), PLAT_EXPORT(user32, GetWindowDC),
                                                  PLAT_EXPORT(user32, ReleaseDC), PLAT_EXPORT(user32, GetSysColor),
                                                  PLAT_EXPORT(user32, GetSysColorBrush)}),
                 0);
}  // namespace

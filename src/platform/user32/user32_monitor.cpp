/*
 * Answers monitor queries from a list built anew at each query, with the first source that yields
 * a monitor winning: the fixed test set, the X screen, SDL's displays, then a fallback.
 * Enumeration hands out places in that list as handles, and the later info call looks them up in a
 * fresh list, so a handle is good only while the displays stay the same. Layered window attributes
 * are stored in the window object and reach the screen through an installed function pointer.
 */
#include "platform/user32/user32_monitor.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/core/testing_user.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

namespace {
// Constant-initialised, so another file's static initialiser may install the function before this
// file's own initialisers run.
std::atomic<plat__opacityapplier> g_opacity{nullptr};
std::mutex g_overridelock;
std::vector<plat__monitor> g_override;  // the test seam's set, empty when off

RECT torect(const SDL_Rect& r) { return RECT{r.x, r.y, r.x + r.w, r.y + r.h}; }

// Monitor handles are the display's place in the list plus one.
bool lookup(HMONITOR h, plat__monitor& out, size_t& index) {
  auto set = plat__monitors();
  uintptr_t v = (uintptr_t)h;
  // Zero is the null handle; with two monitors 1 and 2 pass and 3 fails.
  if (v < 1 || v > set.size()) return false;
  index = v - 1;
  out = set[index];
  return true;
}
}  // namespace

void plat__testsetmonitors(const std::vector<plat__testmonitor>& set) {
  std::lock_guard<std::mutex> g(g_overridelock);
  g_override.clear();
  // The emptiness test runs before the push, so just the first entry becomes primary.
  for (auto& m : set) g_override.push_back({m.area, m.work, g_override.empty(), m.dpi ? m.dpi : 96});
}

std::vector<plat__monitor> plat__monitorsoverride() {
  std::lock_guard<std::mutex> g(g_overridelock);
  return g_override;
}

size_t plat__monitorfor(const RECT& r) {
  auto set = plat__monitors();
  // With two 1920-wide monitors side by side, a rectangle from 1900 to 2100 has its centre at 2000
  // and gives index 1.
  LONG cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
  for (size_t i = 0; i < set.size(); ++i) {
    const RECT& a = set[i].area;
    if (cx >= a.left && cx < a.right && cy >= a.top && cy < a.bottom) return i;
  }
  return 0;
}

std::vector<plat__monitor> plat__monitors() {
  {
    // The lock ends with this block, so it is not held during the SDL and X11 calls below.
    std::lock_guard<std::mutex> g(g_overridelock);
    if (!g_override.empty()) return g_override;
  }
  std::vector<plat__monitor> out;
  if (plat__sdlvideoup() || plat__sdlvideo()) {
    // On X, SDL lists the displays of every screen of the server; only this screen's are reachable.
    if (plat__x11monitors(out, user32::GetDpiForSystem()) && !out.empty()) return out;
    // Drops anything a failed X11 query left behind, since an empty list is what marks the next
    // display as primary.
    out.clear();
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n && i < 100; ++i) {
      SDL_Rect b, u;
      // Skipped displays leave no gap, so a place in the list can differ from SDL's display index.
      if (SDL_GetDisplayBounds(i, &b) != 0 || b.w <= 0 || b.h <= 0) continue;
      if (SDL_GetDisplayUsableBounds(i, &u) != 0 || u.w <= 0 || u.h <= 0) u = b;
      out.push_back({torect(b), torect(u), out.empty(), user32::GetDpiForSystem()});
    }
  }
  // Keeps the list from ever being empty; SystemParametersInfoA reads element 0 unchecked.
  if (out.empty()) {
    RECT r{0, 0, plat__fallbackscreenwidth, plat__fallbackscreenheight};
    out.push_back({r, r, true, 96});
  }
  return out;
}

void plat__setopacityapplier(plat__opacityapplier fn) { g_opacity = fn; }

void plat__workareachanged() { plat__broadcast(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0); }

namespace user32 {

BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The callback runs on a private copy with no lock held, so it may query monitors itself.
  auto set = plat__monitors();
  for (size_t i = 0; i < set.size(); ++i) {
    RECT r = set[i].area;
    if (clip) {
      r.left = std::max(r.left, clip->left);
      r.top = std::max(r.top, clip->top);
      r.right = std::min(r.right, clip->right);
      r.bottom = std::min(r.bottom, clip->bottom);
      // Edges are exclusive, so a monitor that merely touches the clip is skipped.
      if (r.right <= r.left || r.bottom <= r.top) continue;
    }
    BOOL more = FALSE;
    try {
      more = proc((HMONITOR)(uintptr_t)(i + 1), hdc, &r, data);
    } catch (...) {
      more = FALSE;
    }
    if (!more) break;
  }
  return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR h, LPMONITORINFO mi) {
  if (!mi || (mi->cbSize != sizeof(MONITORINFO) && mi->cbSize != sizeof(MONITORINFOEXA))) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat__monitor m;
  size_t index = 0;
  if (!lookup(h, m, index)) {
    plat__setlasterror(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  mi->rcMonitor = m.area;
  mi->rcWork = m.work;
  mi->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  // Only the larger structure has room for the device name, which counts from 1: index 0 gives
  // DISPLAY1.
  if (mi->cbSize == sizeof(MONITORINFOEXA)) {
    auto* ex = reinterpret_cast<MONITORINFOEXA*>(mi);
    std::memset(ex->szDevice, 0, sizeof ex->szDevice);
    std::snprintf(ex->szDevice, sizeof ex->szDevice, "\\\\.\\DISPLAY%zu", index + 1);
  }
  return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID param, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!param) break;
      *(RECT*)param = plat__monitors()[0].work;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!param) break;
      *(UINT*)param = 3;
      return TRUE;
  }
  plat__setlasterror(ERROR_INVALID_PARAMETER);  // other settings are not kept by the layer
  return FALSE;
}

// Kept with the window and applied to its display surface, now or when it gets one; only windows
// with WS_EX_LAYERED take it, as on Windows.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  if (!(w->exstyle & (LONG)WS_EX_LAYERED) || (flags & ~(LWA_ALPHA | LWA_COLORKEY))) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  w->layeredflags = flags;
  w->colorkey = key;
  // Without LWA_ALPHA the window is stored as opaque, whatever alpha was passed.
  w->alpha = (flags & LWA_ALPHA) ? alpha : 255;
  // With no surface yet, the stored alpha waits until ensurenative creates one and applies it.
  if (auto apply = g_opacity.load(); apply && w->native) apply(hwnd, w->alpha);
  return TRUE;
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, EnumDisplayMonitors),
                                                  PLAT_EXPORT(user32, GetMonitorInfoA),
                                                  PLAT_EXPORT(user32, SystemParametersInfoA),
                                                  PLAT_EXPORT(user32, SetLayeredWindowAttributes)}),
                 0);
}  // namespace

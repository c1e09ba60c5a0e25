// Screen metrics, DPI, the pointer position and GUI resource counts.
#include "platform/user32/user32_system.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/core/testing_user.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"

namespace {
std::mutex g_lock;
bool g_pointerfixed = false;
POINT g_fixed{0, 0};
POINT g_last{0, 0};
thread_local bool t_pinned = false;  // a hit test's point (plat__pointerpin)
thread_local POINT t_pin{0, 0};
std::atomic<size_t (*)()> g_gdicount{nullptr};
std::atomic<bool> g_dpiset{false};

bool display0(SDL_Rect& r, bool usable = false) {
  if (!plat__sdlvideoup()) return false;
  return (usable ? SDL_GetDisplayUsableBounds(0, &r) : SDL_GetDisplayBounds(0, &r)) == 0;
}
// The monitor set when a test fixed one (it then decides the DPI too).
bool monitoroverride(std::vector<plat__monitor>& set) {
  set = plat__monitorsoverride();
  return !set.empty();
}
}  // namespace

void plat__testsetpointer(LONG x, LONG y) {
  std::lock_guard<std::mutex> g(g_lock);
  g_pointerfixed = true;
  g_fixed = POINT{x, y};
}
void plat__testclearpointer() {
  std::lock_guard<std::mutex> g(g_lock);
  g_pointerfixed = false;
}
void plat__testresetdpiawareness() { g_dpiset = false; }

plat__pointerpin::plat__pointerpin(POINT p) : had_(t_pinned), was_(t_pin) {
  t_pinned = true;
  t_pin = p;
}
plat__pointerpin::~plat__pointerpin() {
  t_pinned = had_;
  t_pin = was_;
}

POINT plat__pointerpos() {
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_pointerfixed) return g_fixed;
  }
  if (t_pinned) return t_pin;
  POINT p;
  if (plat__sdlvideoup() && plat__x11pointer(p)) return p;
  // Without a display to ask, the position of the last pointer event the layer translated.
  std::lock_guard<std::mutex> g(g_lock);
  return g_last;
}

POINT plat__pointerlast() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_pointerfixed ? g_fixed : g_last;
}

void plat__setlastpointer(POINT p) {
  std::lock_guard<std::mutex> g(g_lock);
  g_last = p;
}

UINT plat__systemdpi() { return user32::GetDpiForSystem(); }

void plat__setgdiobjectcounter(size_t (*count)()) { g_gdicount = count; }

namespace user32 {

// Screen size: display 0 while SDL video is up, else a 1920 x 1080 screen. Metrics of the
// system's own look (borders, icons, drag distance) are the values of a 96 DPI desktop.
INT GetSystemMetrics(INT index) {
  SDL_Rect r;
  std::vector<plat__monitor> set;
  if (monitoroverride(set)) {  // a fixed monitor set decides the screen metrics
    RECT u = set[0].area;
    for (auto& m : set) {
      u.left = std::min(u.left, m.area.left);
      u.top = std::min(u.top, m.area.top);
      u.right = std::max(u.right, m.area.right);
      u.bottom = std::max(u.bottom, m.area.bottom);
    }
    switch (index) {
      case SM_CXSCREEN:
      case SM_CXFULLSCREEN: return set[0].area.right - set[0].area.left;
      case SM_CYSCREEN: return set[0].area.bottom - set[0].area.top;
      case SM_CYFULLSCREEN: return set[0].work.bottom - set[0].work.top - 23;
      case SM_XVIRTUALSCREEN: return u.left;
      case SM_YVIRTUALSCREEN: return u.top;
      case SM_CXVIRTUALSCREEN: return u.right - u.left;
      case SM_CYVIRTUALSCREEN: return u.bottom - u.top;
      case SM_CMONITORS: return (INT)set.size();
    }
  }
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return display0(r) ? r.w : plat__fallbackscreenwidth;
    case SM_CYSCREEN:
      return display0(r) ? r.h : plat__fallbackscreenheight;
    case SM_CYFULLSCREEN:
      return (display0(r, true) ? r.h : plat__fallbackscreenheight) - 23;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
      // The union of the monitor table's monitors (on X those of this program's screen).
      RECT u{0, 0, plat__fallbackscreenwidth, plat__fallbackscreenheight};
      if (plat__sdlvideoup()) {
        const std::vector<plat__monitor> all = plat__monitors();
        u = all[0].area;
        for (const plat__monitor& m : all) {
          u.left = std::min(u.left, m.area.left);
          u.top = std::min(u.top, m.area.top);
          u.right = std::max(u.right, m.area.right);
          u.bottom = std::max(u.bottom, m.area.bottom);
        }
      }
      if (index == SM_XVIRTUALSCREEN) return u.left;
      if (index == SM_YVIRTUALSCREEN) return u.top;
      return index == SM_CXVIRTUALSCREEN ? u.right - u.left : u.bottom - u.top;
    }
    case SM_CMONITORS:
      return plat__sdlvideoup() ? (INT)plat__monitors().size() : 1;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    default: return 0;  // unknown metrics read as 0, as on Windows
  }
}

// 96 unless SDL video is up and reports a clearly different display density; the density is
// rounded to a 25 % step, since physical sizes reported by displays are imprecise.
UINT GetDpiForSystem(void) {
  {
    std::vector<plat__monitor> set;
    if (monitoroverride(set)) return set[0].dpi;
  }
  float d = 0, h = 0, v = 0;
  if (!plat__sdlvideoup() || SDL_GetDisplayDPI(0, &d, &h, &v) != 0 || !(h > 0)) return USER_DEFAULT_SCREEN_DPI;
  long steps = std::lround(h / 24.0f);
  if (steps <= 4) return USER_DEFAULT_SCREEN_DPI;
  if (steps > 20) steps = 20;
  return (UINT)(steps * 24);
}

UINT GetDpiForWindow(HWND hwnd) {
  if (!plat__getwindow(hwnd)) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::vector<plat__monitor> set;
  if (monitoroverride(set)) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return set[plat__monitorfor(r)].dpi;
  }
  return GetDpiForSystem();
}

// The layer reports real DPIs, so any awareness is granted once; a second setting is refused
// as on Windows.
BOOL SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT value) {
  intptr_t v = (intptr_t)value;
  if (v > -1 || v < -5) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (g_dpiset.exchange(true)) {
    plat__setlasterror(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

DWORD GetGuiResources(HANDLE process, DWORD flags) {
  if (process != (HANDLE)(intptr_t)-1) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (flags == GR_GDIOBJECTS) {
    auto f = g_gdicount.load();
    return f ? (DWORD)f() : 0;
  }
  if (flags == GR_USEROBJECTS) return (DWORD)plat__windowcount();
  plat__setlasterror(ERROR_INVALID_PARAMETER);
  return 0;
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *p = plat__pointerpos();
  return TRUE;
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, GetSystemMetrics),
                                                  PLAT_EXPORT(user32, GetDpiForSystem),
                                                  PLAT_EXPORT(user32, GetDpiForWindow),
                                                  PLAT_EXPORT(user32, SetProcessDpiAwarenessContext),
                                                  PLAT_EXPORT(user32, GetGuiResources),
                                                  PLAT_EXPORT(user32, GetCursorPos)}),
                 0);
}  // namespace

// Display surfaces of top-level windows: SDL windows, show states, placement, regions, painting,
// hit tests, opacity, cursors and the SDL window events.
#include "platform/user32/user32_native.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/core/testing_user.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/user32_cursorfile.h"
#include "platform/user32/user32_icon.h"
#include "platform/user32/user32_input.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/present_x11.h"
#include "platform/user32/user32_paint.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

namespace {

enum class mode { normal, minimised, maximised };

// What the layer keeps for a top-level window beside the window object.
struct native {
  SDL_Window* win = nullptr;
  uint32_t id = 0;
  mode m = mode::normal;
  bool shown = false;  // shown at least once (placement answers)
  RECT normal{0, 0, 0, 0};  // the restored rectangle while minimised or maximised
  bool hasregion = false;
  std::vector<RECT> region;  // window coordinates, right and bottom exclusive
  std::vector<RECT> presented;
  // The next EndPaint presents its whole update rectangle, not only what the paint drew: the
  // screen may not hold the surface's picture (first paint, an erase asked by an expose or a
  // size change, a new shape).
  bool presentall = true;
  bool active = false;
  // The window's own backing pixels and present on X11 (present_x11.h); null on other video
  // drivers, where SDL's window surface holds the pixels.
  plat__xpresent* xp = nullptr;
  // Shown, but its X window waits for the first paint to map with its picture (see showwindow).
  bool mapatpaint = false;
};

using cursorobj = plat__cursorobj;  // shared with the cursor files

std::recursive_mutex g_lock;
std::map<HWND, native>& natives() {
  static std::map<HWND, native> m;
  return m;
}
std::vector<std::string> g_calls;
HCURSOR g_cursor = nullptr;

void record(const std::string& s) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (g_calls.size() < 10000) g_calls.push_back(s);
}

bool toplevel(const std::shared_ptr<plat__window>& w) { return w && !w->parent && !w->messageonly; }

native& stateof(HWND h) {
  return natives()[h];  // made on first use
}

RECT rectof(const std::shared_ptr<plat__window>& w) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  return w->rect;
}

LRESULT send(const std::shared_ptr<plat__window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  return plat__callproc(w, msg, wp, lp);
}

// The window manager's smallest size for a top-level window, standing in for the drag loop's
// WM_SIZING (whose handlers keep a window at 32 x 32 or more).
constexpr LONG kdragminimum = 32;

// The smallest size a top-level window's procedure allows (the minimum tracking size it gives in
// WM_GETMINMAXINFO); 0 x 0 when it sets none.
POINT minimumsize(const std::shared_ptr<plat__window>& w) {
  if (!toplevel(w)) return POINT{0, 0};
  MINMAXINFO mm{};
  mm.ptMaxTrackSize = POINT{16384, 16384};
  send(w, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  return POINT{std::clamp<LONG>(mm.ptMinTrackSize.x, 0, 16384), std::clamp<LONG>(mm.ptMinTrackSize.y, 0, 16384)};
}

// Tells the window manager the window's smallest size, so that a user's drag stops there.
void hintminimum(SDL_Window* s, POINT least) {
  const int mw = std::max<LONG>(least.x, kdragminimum), mh = std::max<LONG>(least.y, kdragminimum);
  int cw = 0, ch = 0;
  SDL_GetWindowMinimumSize(s, &cw, &ch);
  if (cw != mw || ch != mh) SDL_SetWindowMinimumSize(s, mw, mh);
}

LPARAM sizeparam(const RECT& r) {
  return (LPARAM)(uint32_t)(((uint32_t)(r.right - r.left) & 0xFFFF) | ((uint32_t)(r.bottom - r.top) << 16));
}

// Tells the procedure of a new size (and a changed show state, flag 0x8000).
void notifysize(const std::shared_ptr<plat__window>& w, WPARAM kind, bool statechanged) {
  RECT r = rectof(w);
  WINDOWPOS wp{w->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               statechanged ? 0x8000u : 0u};
  send(w, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  send(w, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : sizeparam(r));
}

SDL_HitTestResult hittest(SDL_Window* win, const SDL_Point* area, void* data) {
  try {
    HWND h = (HWND)data;
    auto w = plat__getwindow(h);
    if (!w) return SDL_HITTEST_NORMAL;
    int x = 0, y = 0;
    SDL_GetWindowPosition(win, &x, &y);
    POINT p{x + area->x, y + area->y};
    plat__setlastpointer(p);
    const plat__pointerpin pin(p);
    LRESULT r = send(w, WM_NCHITTEST, 0, (LPARAM)(uint32_t)(((uint32_t)p.x & 0xFFFF) | ((uint32_t)p.y << 16)));
    switch (r) {
      case HTCAPTION: return SDL_HITTEST_DRAGGABLE;
      case HTLEFT: return SDL_HITTEST_RESIZE_LEFT;
      case HTRIGHT: return SDL_HITTEST_RESIZE_RIGHT;
      case HTTOP: return SDL_HITTEST_RESIZE_TOP;
      case HTTOPLEFT: return SDL_HITTEST_RESIZE_TOPLEFT;
      case HTTOPRIGHT: return SDL_HITTEST_RESIZE_TOPRIGHT;
      case HTBOTTOM: return SDL_HITTEST_RESIZE_BOTTOM;
      case HTBOTTOMLEFT: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
      case HTBOTTOMRIGHT: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    }
  } catch (...) {
  }
  return SDL_HITTEST_NORMAL;
}

// Makes the SDL window of a top-level window on its first show: borderless, hidden, at the
// window's rectangle (at least 1 x 1).
SDL_Window* ensurenative(const std::shared_ptr<plat__window>& w) {
  if (!toplevel(w) || !plat__ismainthread()) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (auto* s = (SDL_Window*)w->native) return s;
  }
  if (!plat__sdlvideo()) return nullptr;
  const POINT least = minimumsize(w);
  RECT r = rectof(w);
  std::string title = plat__1252toutf8(w->title);
  SDL_Window* s = SDL_CreateWindow(title.c_str(), r.left, r.top, std::max<int>(1, r.right - r.left),
                                   std::max<int>(1, r.bottom - r.top),
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
  if (!s) return nullptr;
  hintminimum(s, least);
  plat__showicon(s, w->classicon);
  SDL_SetWindowHitTest(s, &hittest, (void*)w->hwnd);
  std::lock_guard<std::recursive_mutex> g(g_lock);
  w->native = s;
  auto& n = stateof(w->hwnd);
  n.win = s;
  n.id = SDL_GetWindowID(s);
  n.xp = plat__xpresentmake(s);
  if (n.xp) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s, &width, &height);
    plat__xpresentready(n.xp, width, height);
  }
  if (w->alpha != 255) {
    SDL_SetWindowOpacity(s, w->alpha / 255.0f);
  }
  if (w->exstyle & (LONG)WS_EX_TOPMOST) SDL_SetWindowAlwaysOnTop(s, SDL_TRUE);
  return s;
}

// Places the SDL window where the layer's rectangle says.
void placenative(const std::shared_ptr<plat__window>& w) {
  SDL_Window* s = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    s = (SDL_Window*)w->native;
  }
  if (!s || !plat__ismainthread()) return;
  hintminimum(s, minimumsize(w));
  RECT r = rectof(w);
  SDL_SetWindowPosition(s, r.left, r.top);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(s, &cw, &ch);
  int nw = std::max<int>(1, r.right - r.left), nh = std::max<int>(1, r.bottom - r.top);
  if (cw != nw || ch != nh) SDL_SetWindowSize(s, nw, nh);
}

bool surfaceof(HWND hwnd, plat__surface& out) {
  auto w = plat__getwindow(hwnd);
  if (!w || !plat__ismainthread()) return false;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto* s = (SDL_Window*)w->native;
  if (!s) return false;
  auto& n = stateof(hwnd);
  if (n.xp) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s, &width, &height);
    return plat__xpresentsurface(n.xp, width, height, out);
  }
  SDL_Surface* sf = SDL_GetWindowSurface(s);
  if (!sf || sf->format->BytesPerPixel != 4) return false;
  out = plat__surface{};
  out.bits = (uint8_t*)sf->pixels;
  out.width = sf->w;
  out.height = sf->h;
  out.stride = sf->pitch;
  out.bpp = 32;
  return true;
}

bool applyopacity(HWND hwnd, BYTE alpha) {
  auto w = plat__getwindow(hwnd);
  if (!w) return false;
  record("opacity " + std::to_string(alpha));
  SDL_Window* s = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    s = (SDL_Window*)w->native;
  }
  if (s && plat__ismainthread()) SDL_SetWindowOpacity(s, alpha / 255.0f);
  return true;
}

void windowend(plat__window& w) {
  SDL_Window* s = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    s = (SDL_Window*)w.native;
    w.native = nullptr;
    auto it = natives().find(w.hwnd);
    if (it != natives().end()) {
      plat__xpresentend(it->second.xp);
      natives().erase(it);
    }
  }
  if (s && plat__ismainthread()) SDL_DestroyWindow(s);
}

std::shared_ptr<plat__window> windowofid(uint32_t id) { return plat__windowofsdlid(id); }

void setactive(const std::shared_ptr<plat__window>& w, bool on, std::vector<MSG>& out) {
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto& n = stateof(w->hwnd);
    if (n.active == on) return;
    n.active = on;
  }
  POINT pt = plat__pointerlast();
  out.push_back(MSG{w->hwnd, WM_ACTIVATEAPP, (WPARAM)(on ? 1 : 0), 0, 0, pt});
  out.push_back(MSG{w->hwnd, WM_ACTIVATE, (WPARAM)(on ? WA_ACTIVE : WA_INACTIVE), 0, 0, pt});
}

// SDL window events become window messages; mouse, keyboard, text and drop events go to the
// input translation.
void translate(const void* ev, std::vector<MSG>& out) {
  const SDL_Event& e = *(const SDL_Event*)ev;
  if (e.type != SDL_WINDOWEVENT) return plat__translateinput(ev, out);
  auto w = windowofid(e.window.windowID);
  if (!w) return;
  POINT pt = plat__pointerlast();
  switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      user32::InvalidateRect(w->hwnd, nullptr, TRUE);
      break;
    case SDL_WINDOWEVENT_MOVED: {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      if (stateof(w->hwnd).m == mode::minimised) break;
      LONG dx = e.window.data1 - w->rect.left, dy = e.window.data2 - w->rect.top;
      w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      bool changed = false;
      LONG nw = e.window.data1, nh = e.window.data2;
      // A size below the window's smallest, made by something that ignored the window manager's
      // hint, is raised to it, as a user's drag stops there.
      const POINT least = minimumsize(w);
      if (nw < least.x || nh < least.y) {
        SDL_Window* s = nullptr;
        {
          std::lock_guard<std::recursive_mutex> g(g_lock);
          if (stateof(w->hwnd).m == mode::normal) s = (SDL_Window*)w->native;
        }
        if (s) {
          nw = std::max(nw, least.x);
          nh = std::max(nh, least.y);
          SDL_SetWindowSize(s, nw, nh);
        }
      }
      {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        if (stateof(w->hwnd).m == mode::minimised) break;
        changed = nw != w->rect.right - w->rect.left || nh != w->rect.bottom - w->rect.top;
        w->rect.right = w->rect.left + nw;
        w->rect.bottom = w->rect.top + nh;
      }
      if (changed) {  // only a real change: the procedure may answer WM_SIZE by sizing again
        RECT r = rectof(w);
        bool max = stateof(w->hwnd).m == mode::maximised;
        out.push_back(MSG{w->hwnd, WM_SIZE, (WPARAM)(max ? SIZE_MAXIMIZED : SIZE_RESTORED), sizeparam(r), 0, pt});
        user32::InvalidateRect(w->hwnd, nullptr, TRUE);
      }
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      setactive(w, true, out);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      setactive(w, false, out);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.push_back(MSG{w->hwnd, WM_CLOSE, 0, 0, 0, pt});
      break;
    case SDL_WINDOWEVENT_MINIMIZED: {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      if (stateof(w->hwnd).m != mode::minimised)
        out.push_back(MSG{w->hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0, 0, pt});
      break;
    }
    case SDL_WINDOWEVENT_RESTORED: {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      if (stateof(w->hwnd).m == mode::minimised)
        out.push_back(MSG{w->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0, 0, pt});
      break;
    }
    default:
      break;
  }
}

const int setup = (plat__setsurfaceprovider(&surfaceof), plat__setopacityapplier(&applyopacity),
                   plat__setwindowendhook(&windowend), plat__setinputtranslator(&translate), 0);

// Sets the show state: the layer's own state is the truth, the SDL window follows.
BOOL showwindow(const std::shared_ptr<plat__window>& w, INT cmd) {
  BOOL was = (w->style & (LONG)WS_VISIBLE) ? TRUE : FALSE;
  if (!toplevel(w)) {
    LONG s = w->style;
    w->style = cmd == SW_HIDE ? (s & ~(LONG)WS_VISIBLE) : (s | (LONG)WS_VISIBLE);
    return was;
  }
  record("show " + std::to_string(cmd));
  mode before, after;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    before = stateof(w->hwnd).m;
  }
  after = before;
  switch (cmd) {
    case SW_HIDE: after = before; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: after = mode::minimised; break;
    case SW_SHOWMAXIMIZED: after = mode::maximised; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: after = mode::normal; break;
    default: break;  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE keep the state
  }
  bool visible = cmd != SW_HIDE;
  SDL_Window* s = visible ? ensurenative(w) : nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto& n = stateof(w->hwnd);
    s = n.win;
    if (before == mode::normal && after != mode::normal) n.normal = w->rect;
    if (after == mode::maximised && before != mode::maximised) {
      size_t i = plat__monitorfor(w->rect);
      auto set = plat__monitors();
      if (i < set.size()) w->rect = set[i].work;
    } else if (after == mode::normal && before != mode::normal) {
      w->rect = n.normal;
    }
    n.m = after;
    if (visible) n.shown = true;
    LONG st = w->style & ~(LONG)(WS_MINIMIZE | WS_MAXIMIZE);
    if (after == mode::minimised) st |= (LONG)WS_MINIMIZE;
    if (after == mode::maximised) st |= (LONG)WS_MAXIMIZE;
    w->style = visible ? (st | (LONG)WS_VISIBLE) : (st & ~(LONG)WS_VISIBLE);
  }
  if (s && plat__ismainthread()) {
    // A window coming on screen with its own backing pixels (X11) maps at its first paint, with
    // the picture that paint made: it never shows empty (mapwithpicture).
    bool mapatpaint = false;
    plat__xpresent* xp = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      auto& n = stateof(w->hwnd);
      n.mapatpaint = visible && after != mode::minimised && n.xp &&
                     (n.mapatpaint || !(SDL_GetWindowFlags(s) & SDL_WINDOW_SHOWN));
      mapatpaint = n.mapatpaint;
      xp = n.xp;
    }
    if (!visible) {
      SDL_HideWindow(s);
    } else {
      if (after != mode::minimised) placenative(w);
      if (!mapatpaint) SDL_ShowWindow(s);
      if (mapatpaint) plat__xpresentwarm(xp);  // placed: the server works on the backdrop during the paint
      if (after == mode::minimised && before != mode::minimised) SDL_MinimizeWindow(s);
      if (after != mode::minimised && before == mode::minimised) SDL_RestoreWindow(s);
    }
  }
  bool statechanged = before != after;
  if (visible && (statechanged || !was)) {
    WPARAM kind = after == mode::minimised ? SIZE_MINIMIZED : after == mode::maximised ? SIZE_MAXIMIZED : SIZE_RESTORED;
    notifysize(w, kind, statechanged);
  }
  if (visible && after != mode::minimised) {
    bool activate = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE;
    if (activate) {
      std::vector<MSG> msgs;
      setactive(w, true, msgs);
      for (auto& m : msgs) send(w, m.message, m.wParam, m.lParam);
    }
    user32::InvalidateRect(w->hwnd, nullptr, TRUE);
  }
  return was;
}

// Maps a window that waits for its first paint (showwindow) with its picture: the server draws it
// as the window's background while mapping it.
void mapwithpicture(HWND hwnd) {
  SDL_Window* s = nullptr;
  plat__xpresent* xp = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto it = natives().find(hwnd);
    if (it == natives().end() || !it->second.mapatpaint || !plat__ismainthread()) return;
    it->second.mapatpaint = false;
    s = it->second.win;
    xp = it->second.xp;
  }
  if (!s) return;
  const bool shown = plat__xpresentbackdrop(xp);
  SDL_ShowWindow(s);  // returns once the server has mapped the window
  plat__xpresentbackdropend(xp, shown);
}

// The window of a call that writes through `out`: null with ERROR_INVALID_WINDOW_HANDLE for an
// unknown window, or with ERROR_INVALID_PARAMETER for no place to write.
std::shared_ptr<plat__window> windowwithout(HWND hwnd, const void* out) {
  auto w = plat__windoworerror(hwnd);
  if (w && !out) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

}  // namespace

void plat__defsyscommand(HWND hwnd, WPARAM command) {
  switch (command & 0xFFF0u) {
    case SC_MINIMIZE: user32::ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: user32::ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: user32::ShowWindow(hwnd, SW_RESTORE); break;
  }
}

void plat__afterpaint(HWND hwnd) { mapwithpicture(hwnd); }

bool plat__testwindowpixels(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  plat__surface s;
  pixels.clear();
  width = height = 0;
  if (!surfaceof(hwnd, s)) return false;
  width = s.width;
  height = s.height;
  pixels.resize((size_t)width * (size_t)height);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = (const uint32_t*)(s.bits + y * s.stride);
    for (int32_t x = 0; x < width; ++x) pixels[(size_t)y * width + x] = row[x] & 0xFFFFFFu;
  }
  return true;
}

bool plat__testfillwindow(HWND hwnd, uint32_t rgb) {
  plat__surface s;
  if (!surfaceof(hwnd, s)) return false;
  for (int32_t y = 0; y < s.height; ++y) {
    uint32_t* row = (uint32_t*)(s.bits + y * s.stride);
    for (int32_t x = 0; x < s.width; ++x) row[x] = rgb & 0xFFFFFFu;
  }
  return true;
}

std::vector<RECT> plat__testpresented(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = natives().find(hwnd);
  return it == natives().end() ? std::vector<RECT>{} : it->second.presented;
}

std::vector<std::string> plat__testtakecalls() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::vector<std::string> out;
  out.swap(g_calls);
  return out;
}

std::shared_ptr<plat__window> plat__windowofsdlid(uint32_t id) {
  if (!id) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (auto& kv : natives())
    if (kv.second.id == id) return plat__getwindow(kv.first);
  return nullptr;
}

uint32_t plat__testsdlwindowid(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = natives().find(hwnd);
  return it == natives().end() ? 0 : it->second.id;
}

namespace user32 {

BOOL ShowWindow(HWND hwnd, INT cmd) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  return showwindow(w, cmd);
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  auto place = [&] { return RECT{x, y, (LONG)((int64_t)x + width), (LONG)((int64_t)y + height)}; };
  RECT old;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    old = w->rect;
    // The procedure is asked its least size with the window already where it goes: a least size
    // that follows the room of the window's monitor is the one of the monitor it goes to.
    if (stateof(hwnd).m != mode::minimised) w->rect = place();
  }
  // A window is never made smaller than its procedure allows.
  const POINT least = minimumsize(w);
  width = std::max<INT>(width, least.x);
  height = std::max<INT>(height, least.y);
  bool sized = false;
  mode m;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    RECT r = place();
    sized = r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
    auto& n = stateof(hwnd);
    m = n.m;
    if (m == mode::minimised)
      n.normal = r;  // an iconic window keeps its place; the move applies on restore
    else
      w->rect = r;
    if (m == mode::normal) n.normal = r;
  }
  if (m == mode::minimised) return TRUE;
  placenative(w);
  // WM_SIZE only for a real change of size: a procedure that sizes again on WM_SIZE must settle.
  if (sized) send(w, WM_SIZE, m == mode::maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, sizeparam(rectof(w)));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, INT x, INT y, INT cx, INT cy, UINT flags) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER) && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
    bool on = after == HWND_TOPMOST;
    LONG ex = w->exstyle;
    w->exstyle = on ? (ex | (LONG)WS_EX_TOPMOST) : (ex & ~(LONG)WS_EX_TOPMOST);
    record(std::string("topmost ") + (on ? "1" : "0"));
    SDL_Window* s = nullptr;
    {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      s = (SDL_Window*)w->native;
    }
    if (s && plat__ismainthread()) SDL_SetWindowAlwaysOnTop(s, on ? SDL_TRUE : SDL_FALSE);
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    RECT r = rectof(w);
    if (flags & SWP_NOMOVE) {
      x = r.left;
      y = r.top;
    }
    if (flags & SWP_NOSIZE) {
      cx = r.right - r.left;
      cy = r.bottom - r.top;
    }
    MoveWindow(hwnd, x, y, cx, cy, !(flags & SWP_NOREDRAW));
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT r) {
  auto w = windowwithout(hwnd, r);
  if (!w) return FALSE;
  *r = rectof(w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT p) {
  auto w = windowwithout(hwnd, p);
  if (!w) return FALSE;
  RECT r = rectof(w);
  p->x += r.left;
  p->y += r.top;
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  auto w = windowwithout(hwnd, p);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto& n = stateof(hwnd);
  p->flags = 0;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  bool visible = (w->style & (LONG)WS_VISIBLE) != 0;
  switch (n.m) {
    case mode::minimised: p->showCmd = SW_SHOWMINIMIZED; break;
    case mode::maximised: p->showCmd = SW_SHOWMAXIMIZED; break;
    default: p->showCmd = visible || !n.shown ? SW_SHOWNORMAL : SW_HIDE; break;
  }
  p->rcNormalPosition = n.m == mode::normal ? w->rect : n.normal;
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = plat__getwindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = natives().find(hwnd);
  return it != natives().end() && it->second.m == mode::minimised;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  SendMessageA(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
  SDL_Window* s = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    s = (SDL_Window*)w->native;
  }
  if (s && plat__ismainthread()) SDL_SetWindowTitle(s, plat__1252toutf8(text ? text : "").c_str());
  return TRUE;
}

// The window takes the region in every case (it is freed here); what lies outside it is not
// presented. A null region removes the shape.
INT SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return 0;
  std::vector<RECT> rects;
  RECT box{};
  bool has = false;
  if (rgn) {
    if (!plat__regionrects(rgn, rects, box)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return 0;
    }
    has = true;
    gdi32::DeleteObject(rgn);
  }
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto& n = stateof(hwnd);
    n.hasregion = has;
    n.region = rects;
    n.presentall = true;
  }
  record("region " + (has ? std::to_string(rects.size()) : std::string("none")));
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = windowwithout(hwnd, ps);
  if (!w) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase = false;
  RECT upd{0, 0, 0, 0};
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (w->invalid) upd = w->update;
    erase = w->erase;
    w->erase = false;
    w->invalid = false;  // validated
    if (erase) stateof(hwnd).presentall = true;
  }
  HDC dc = GetDC(hwnd);
  if (auto d = plat__dcof(dc)) {  // drawing stays inside the update rectangle, as on Windows
    std::lock_guard<std::recursive_mutex> gl(plat__gdilock());
    d->hasclip = true;
    d->clip.assign(1, upd);
  }
  ps->hdc = dc;
  ps->rcPaint = upd;
  ps->fErase = TRUE;
  if (erase) ps->fErase = send(w, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
  return dc;
}

// Presents what the paint changed inside the painted rectangle (the whole rectangle when the
// screen may not hold the surface's picture, or a drawing call named no bounds), and of that the
// part inside the window region (all of it without one). A paint that drew nothing presents
// nothing.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  auto w = plat__getwindow(hwnd);
  if (!w || !ps) return FALSE;
  bool drewall = true;
  std::vector<RECT> drawn;
  {
    std::lock_guard<std::recursive_mutex> gl(plat__gdilock());
    if (auto d = plat__dcof(ps->hdc); d && d->kind == plat__dckind::window) {
      drewall = d->drewall;
      drawn = std::move(d->drawn);
    }
  }
  ReleaseDC(hwnd, ps->hdc);
  SDL_Window* s = nullptr;
  std::vector<RECT> region;
  bool hasregion = false;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    s = (SDL_Window*)w->native;
    auto& n = stateof(hwnd);
    hasregion = n.hasregion;
    region = n.region;
    if (n.presentall) drewall = true;
  }
  if (!s || !plat__ismainthread()) return TRUE;
  plat__surface sf;
  if (!surfaceof(hwnd, sf)) return TRUE;
  RECT r = ps->rcPaint;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, sf.width);
  r.bottom = std::min<LONG>(r.bottom, sf.height);
  std::vector<RECT> presented;
  if (r.right > r.left && r.bottom > r.top) {
    if (drewall) drawn.assign(1, r);
    for (RECT q : drawn) {
      q.left = std::max(q.left, r.left);
      q.top = std::max(q.top, r.top);
      q.right = std::min(q.right, r.right);
      q.bottom = std::min(q.bottom, r.bottom);
      if (q.right <= q.left || q.bottom <= q.top) continue;
      bool inside = false;
      for (const RECT& p : presented)
        inside = inside || (q.left >= p.left && q.top >= p.top && q.right <= p.right && q.bottom <= p.bottom);
      if (!inside) presented.push_back(q);
    }
    if (hasregion) {
      // Pixels outside the shape show nothing (black), so no stale picture shows at the corners.
      // Only the shape's rectangles that meet a presented one count, and one that holds it all
      // leaves nothing to do (the usual case: a control inside the window).
      std::vector<std::pair<LONG, LONG>> spans;
      std::vector<RECT> meeting;
      for (const RECT& p : presented) {
        meeting.clear();
        bool inside = false;
        for (const RECT& q : region) {
          if (q.top >= p.bottom || q.bottom <= p.top || q.left >= p.right || q.right <= p.left) continue;
          inside = q.left <= p.left && q.top <= p.top && q.right >= p.right && q.bottom >= p.bottom;
          if (inside) break;
          meeting.push_back(q);
        }
        if (inside) continue;
        for (LONG y = p.top; y < p.bottom; ++y) {
          spans.clear();
          for (auto& q : meeting)
            if (y >= q.top && y < q.bottom && q.right > p.left && q.left < p.right)
              spans.emplace_back(std::max(q.left, p.left), std::min(q.right, p.right));
          std::sort(spans.begin(), spans.end());
          uint32_t* row = (uint32_t*)(sf.bits + y * sf.stride);
          LONG x = p.left;
          for (auto& sp : spans) {
            for (; x < sp.first; ++x) row[x] = 0;
            x = std::max(x, sp.second);
          }
          for (; x < p.right; ++x) row[x] = 0;
        }
      }
    }
    std::vector<SDL_Rect> rects;
    for (const RECT& p : presented) rects.push_back(SDL_Rect{p.left, p.top, p.right - p.left, p.bottom - p.top});
    plat__xpresent* xp = nullptr;
    bool unmapped = false;  // the map to come shows the whole picture (mapwithpicture)
    {
      std::lock_guard<std::recursive_mutex> g(g_lock);
      auto& n = stateof(hwnd);
      if (n.win == s) xp = n.xp;
      unmapped = n.mapatpaint;
    }
    if (xp && !unmapped)
      plat__xpresentput(xp, rects.data(), (int)rects.size());
    else if (!xp && !rects.empty())
      SDL_UpdateWindowSurfaceRects(s, rects.data(), (int)rects.size());
  }
  mapwithpicture(hwnd);
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto& n = stateof(hwnd);
  n.presented = presented;
  n.presentall = false;
  return TRUE;
}

// Standard cursor shapes as SDL system cursors; one object per shape, kept for the run.
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) {
  if (inst || !IS_INTRESOURCE(name)) {
    plat__setlasterror(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND: the program has no cursor resources
    return nullptr;
  }
  SDL_SystemCursor kind;
  switch ((uintptr_t)name) {
    case 32512: kind = SDL_SYSTEM_CURSOR_ARROW; break;
    case 32513: kind = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: kind = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: kind = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32642: kind = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 32643: kind = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 32644: kind = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 32645: kind = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 32646: kind = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32648: kind = SDL_SYSTEM_CURSOR_NO; break;
    case 32649: kind = SDL_SYSTEM_CURSOR_HAND; break;
    case 32650: kind = SDL_SYSTEM_CURSOR_WAITARROW; break;
    default: plat__setlasterror(1814); return nullptr;
  }
  static std::map<int, HCURSOR> made;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  auto it = made.find((int)kind);
  if (it != made.end()) return it->second;
  auto c = std::make_shared<cursorobj>();
  if (plat__sdlvideoup() && plat__ismainthread()) c->cursor = SDL_CreateSystemCursor(kind);
  uintptr_t h = plat__handleadd(c);
  if (!h) return nullptr;
  made[(int)kind] = plat__tohandle<HCURSOR>(h);
  return made[(int)kind];
}

// A null cursor hides the pointer.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    old = g_cursor;
    if (old == cursor) return old;
    g_cursor = cursor;
  }
  record("cursor " + std::to_string((uintptr_t)cursor));
  if (plat__sdlvideoup() && plat__ismainthread()) {
    if (!cursor) {
      SDL_ShowCursor(SDL_DISABLE);
    } else {
      auto c = plat__handleas<cursorobj>(cursor);
      if (c && c->cursor) SDL_SetCursor(c->cursor);
      SDL_ShowCursor(SDL_ENABLE);
    }
  }
  return old;
}

}  // namespace user32

namespace shcore {
// Every kind of DPI is the monitor's effective DPI.
HRESULT GetDpiForMonitor(HMONITOR h, MONITOR_DPI_TYPE, UINT* dpix, UINT* dpiy) {
  auto set = plat__monitors();
  uintptr_t v = (uintptr_t)h;
  if (v < 1 || v > set.size() || !dpix || !dpiy) return E_INVALIDARG;
  *dpix = *dpiy = set[v - 1].dpi;
  return S_OK;
}
}  // namespace shcore

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, ShowWindow),
                                                  PLAT_EXPORT(user32, MoveWindow),
                                                  PLAT_EXPORT(user32, SetWindowPos),
                                                  PLAT_EXPORT(user32, GetWindowRect),
                                                  PLAT_EXPORT(user32, ClientToScreen),
                                                  PLAT_EXPORT(user32, GetWindowPlacement),
                                                  PLAT_EXPORT(user32, IsIconic),
                                                  PLAT_EXPORT(user32, SetWindowTextA),
                                                  PLAT_EXPORT(user32, SetWindowRgn),
                                                  PLAT_EXPORT(user32, BeginPaint),
                                                  PLAT_EXPORT(user32, EndPaint),
                                                  PLAT_EXPORT(user32, LoadCursorA),
                                                  PLAT_EXPORT(user32, SetCursor)}),
                 plat__registerexports("shcore", {PLAT_EXPORT(shcore, GetDpiForMonitor)}), 0);
}  // namespace

// Window classes, window objects, window longs and the default window procedure.
#include "platform/user32/user32_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_system.h"

namespace {

// Keeps the table of window classes and the list of live windows, and carries each window through
// creation, messages and destruction. Registration stores a class; creation copies its fields into
// a new window, gives that a handle, lists it and sends WM_NCCREATE, then WM_CREATE. Destruction
// sends WM_DESTROY and WM_NCDESTROY, and finish then drops the window from the list and the handle
// table. One non-recursive mutex guards the classes, the list and the non-atomic window fields, so
// window procedures are called with it released. Loops that call procedures run over copied lists
// of shared pointers, because a procedure may create or destroy windows.
struct wndclass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int32_t wndextra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
};

struct state {
  std::mutex lock;  // classes, the window list and the non-atomic window fields
  std::map<std::string, wndclass> classes;  // by lower-case name
  // Atoms run from 0xC000 to 0xFFFE; registration fails once the counter stands at 0xFFFF.
  ATOM nextatom = 0xC000;
  std::vector<std::shared_ptr<plat__window>> windows;  // live, creation order
  uint64_t nextorder = 1;
  // Held apart from the window list, so enumeration, broadcasts and the window count do not meet
  // it.
  std::shared_ptr<plat__window> desktop;
  // An atomic copy of the desktop's handle, so DestroyWindow can compare against it without taking
  // the lock.
  std::atomic<HWND> desktophwnd{nullptr};
};
// Built on first call, so it is ready even for a caller that runs during static initialisation.
state& st() {
  static state s;
  return s;
}

std::string lower(const char* p) {
  std::string s = p ? p : "";
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (auto& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

const int32_t kMaxExtra = 40000;  // Windows refuses more class or window extra bytes

// Shared by both registration calls. Returns the new class atom, or 0 with the last error set;
// nothing is stored on failure.
ATOM registerclass(UINT style, WNDPROC proc, int32_t clsextra, int32_t wndextra, HINSTANCE inst,
                   LPCSTR name, HICON icon) {
  if (!proc || !name || clsextra < 0 || wndextra < 0 || clsextra > kMaxExtra || wndextra > kMaxExtra) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Must come before lower(), which would read the small integer as a string pointer.
  if (IS_INTRESOURCE(name)) {  // registering under a bare atom is not supported
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = lower(name);
  if (key.empty() || key.size() > 255) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  // The duplicate check, the atom and the insertion share one lock, so two threads cannot both
  // register a name. Keys are lower-case: "Panel" and "PANEL" collide.
  if (s.classes.count(key)) {
    plat__setlasterror(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  if (s.nextatom == 0xFFFF) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  wndclass c;
  // The name keeps the caller's spelling; only the map key is lower-cased.
  c.name = name;
  c.atom = s.nextatom++;
  c.style = style;
  c.proc = proc;
  c.wndextra = wndextra;
  c.instance = inst;
  c.icon = icon;
  s.classes.emplace(key, c);
  return c.atom;
}

// Finds a class by name in any case, or by an atom passed in place of the name. It fills out with
// a copy, so the caller can use the class after the lock is released.
bool findclass(LPCSTR name, wndclass& out) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  if (IS_INTRESOURCE(name)) {
    ATOM a = (ATOM)(uintptr_t)name;
    for (auto& kv : s.classes)
      if (kv.second.atom == a) {
        out = kv.second;
        return true;
      }
    return false;
  }
  auto it = s.classes.find(lower(name));
  if (it == s.classes.end()) return false;
  out = it->second;
  return true;
}

void unlist(const std::shared_ptr<plat__window>& w) {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  auto& v = s.windows;
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

std::atomic<plat__windowendhook> g_endhook{nullptr};

// Last step of a window's life: it leaves the list, its posted messages and its handle.
void finish(const std::shared_ptr<plat__window>& w) {
  // The hook runs before the window is marked destroyed, so its handle still resolves there. An
  // exception from it is swallowed so that the remaining steps still happen.
  if (auto hook = g_endhook.load()) {
    try {
      hook(*w);
    } catch (...) {
    }
  }
  // From here plat__getwindow refuses the handle, even while other code still holds a shared
  // pointer to the window.
  w->destroyed = true;
  unlist(w);
  plat__purgemessages(w->hwnd);
  plat__handleremove(plat__handlevalue(w->hwnd));
}

// The caller holds the state lock. All n bytes must fit: with 8 extra bytes, an 8-byte read at
// index 0 passes, but at index 4 it fails because 12 is more than 8. A negative index is refused
// first, since the cast to size_t would turn it into a huge number. The copy goes through memcpy
// because an index need not be aligned.
bool readextra(const plat__window& w, INT index, void* out, size_t n) {
  if (index < 0 || (size_t)index + n > w.extra.size()) return false;
  std::memcpy(out, w.extra.data() + index, n);
  return true;
}

bool writeextra(plat__window& w, INT index, const void* in, size_t n) {
  if (index < 0 || (size_t)index + n > w.extra.size()) return false;
  std::memcpy(w.extra.data() + index, in, n);
  return true;
}

// The value in the window's extra bytes at `index`, replaced by *value when one is given; 0 with
// ERROR_INVALID_INDEX where the value does not fit in the extra bytes.
template <class T>
T swapextra(plat__window& w, INT index, const T* value) {
  T old = 0;
  // Reading and writing under one lock makes the returned value exactly the one that was replaced.
  std::lock_guard<std::mutex> g(st().lock);
  if (!readextra(w, index, &old, sizeof old) || (value && !writeextra(w, index, value, sizeof *value))) {
    plat__setlasterror(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

// The window of a 32-bit slot call: null for the pointer-sized slots, which do not fit (the error
// says whether the window exists), or an unknown window.
std::shared_ptr<plat__window> longslotwindow(HWND hwnd, INT index) {
  auto w = plat__windoworerror(hwnd);
  if (w && (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT)) {
    plat__setlasterror(ERROR_INVALID_INDEX);
    return nullptr;
  }
  return w;
}

// Call without the state lock, which InvalidateRect takes. The atomic exchange shows which call
// turned WS_VISIBLE on, and only a change from off to on asks for painting.
void setstyle(const std::shared_ptr<plat__window>& w, LONG v) {
  LONG old = w->style.exchange(v);
  if (!(old & (LONG)WS_VISIBLE) && (v & (LONG)WS_VISIBLE))
    user32::InvalidateRect(w->hwnd, nullptr, TRUE);  // a window that becomes visible needs painting
}

}  // namespace

void plat__setwindowendhook(plat__windowendhook fn) { g_endhook = fn; }

// Gives null for a null or unknown handle and for a finished window. A window that is only on its
// way out still resolves, so its procedure can use the handle during WM_DESTROY and WM_NCDESTROY.
std::shared_ptr<plat__window> plat__getwindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto w = plat__handleas<plat__window>(hwnd);
  if (!w || w->destroyed) return nullptr;
  return w;
}

std::shared_ptr<plat__window> plat__windoworerror(HWND hwnd) {
  auto w = plat__getwindow(hwnd);
  if (!w) plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Message-only windows are included, so callers that paint have to skip them, as InvalidateRect
// does.
std::vector<std::shared_ptr<plat__window>> plat__toplevelwindows() {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<std::shared_ptr<plat__window>> out;
  for (auto& w : s.windows)
    if (!w->parent || w->messageonly) out.push_back(w);
  return out;
}

std::vector<std::shared_ptr<plat__window>> plat__allwindows() {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  return s.windows;
}

size_t plat__windowcount() {
  auto& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  return s.windows.size();
}

// An exception from the procedure ends here and counts as a result of 0. For WM_NCCREATE that
// refuses the window, while for WM_CREATE, where only -1 refuses, creation goes on.
LRESULT plat__callproc(const std::shared_ptr<plat__window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  // Read once, so a procedure replaced during this call takes effect from the next message.
  WNDPROC p = w->proc.load();
  try {
    if (!p) return user32::DefWindowProcA(w->hwnd, msg, wp, lp);
    return p(w->hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

namespace user32 {

ATOM RegisterClassA(const WNDCLASSA* c) {
  if (!c) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return registerclass(c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance,
                       c->lpszClassName, c->hIcon);
}

ATOM RegisterClassExA(const WNDCLASSEXA* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXA)) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A class with only a small icon shows that one wherever an icon is shown.
  return registerclass(c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance,
                       c->lpszClassName, c->hIcon ? c->hIcon : c->hIconSm);
}

// Returns the handle, or null with the last error set. The local shared pointer keeps the object
// alive through the callbacks, even if the procedure destroys the window.
HWND CreateWindowExA(DWORD exstyle, LPCSTR classname, LPCSTR windowname, DWORD style, INT x, INT y,
                     INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  try {
    wndclass c;
    if (!classname || !findclass(classname, c)) {
      plat__setlasterror(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // HWND_MESSAGE is a marker and not a real window, so it has to skip the parent lookup below.
    bool messageonly = parent == HWND_MESSAGE;
    if (parent && !messageonly && !plat__getwindow(parent)) {
      plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
      plat__setlasterror(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_shared<plat__window>();
    w->classname = c.name;
    w->atom = c.atom;
    w->classstyle = c.style;
    w->classicon = c.icon;
    w->instance = instance;
    w->parent = messageonly ? nullptr : parent;
    if (messageonly) style &= ~WS_CHILD;  // a message-only window is never anyone's child
    w->messageonly = messageonly;
    w->menu = menu;
    w->proc = c.proc;
    w->style = (LONG)(style & ~WS_VISIBLE);  // becomes visible after WM_CREATE
    w->exstyle = (LONG)exstyle;
    w->title = windowname ? windowname : "";
    // A default x drops y as well, and a default width drops height. This comes before the
    // arithmetic below because CW_USEDEFAULT is the lowest int value.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Rectangles are kept in screen coordinates. A child asked for at 10, 20 in a parent whose
    // corner is at 100, 50 gets its corner at 110, 70. An owned window without WS_CHILD is not
    // shifted.
    if (w->parent) {  // child coordinates are relative to the parent's client area
      auto p = plat__getwindow(w->parent);
      if (p && (style & WS_CHILD)) {
        std::lock_guard<std::mutex> g(st().lock);
        x += p->rect.left;
        y += p->rect.top;
      }
    }
    // The sums are made in 64 bits because x plus width can pass the int range, and signed
    // overflow is undefined.
    w->rect = RECT{x, y, (LONG)((int64_t)x + width), (LONG)((int64_t)y + height)};
    w->extra.assign((size_t)c.wndextra, 0);
    // The creating thread owns the window: DestroyWindow refuses other threads, and SendMessageA
    // routes their sends to this one.
    w->thread = std::this_thread::get_id();
    // The handle must exist before the first message, since the procedure receives it and may call
    // back with it.
    uintptr_t hv = plat__handleadd(w);
    if (!hv) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    w->hwnd = plat__tohandle<HWND>(hv);
    {
      auto& s = st();
      std::lock_guard<std::mutex> g(s.lock);
      // Numbered under the same lock as the insertion, so order numbers rise along the list.
      w->order = s.nextorder++;
      s.windows.push_back(w);
    }

    // The procedure sees the requested style with WS_VISIBLE still in it, although the window's
    // own style lacks that bit until WM_CREATE has returned.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = (LONG)style;
    cs.lpszName = windowname;
    cs.lpszClass = classname;
    cs.dwExStyle = exstyle;
    if (!plat__callproc(w, WM_NCCREATE, 0, (LPARAM)&cs)) {
      // The procedure refused the window: it still hears WM_NCDESTROY, as on Windows.
      w->destroying = true;
      // With destroying already set, a DestroyWindow call from inside this message returns at once
      // and does not start a second teardown.
      plat__callproc(w, WM_NCDESTROY, 0, 0);
      finish(w);
      plat__setlasterror(ERROR_CANCELLED);
      return nullptr;
    }
    if (w->destroyed) {  // destroyed from inside WM_NCCREATE
      plat__setlasterror(ERROR_CANCELLED);
      return nullptr;
    }
    if (plat__callproc(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
      // The full teardown lets the procedure release what it set up. The error is set afterwards
      // because the teardown can overwrite it.
      DestroyWindow(w->hwnd);
      plat__setlasterror(ERROR_CANCELLED);
      return nullptr;
    }
    if (w->destroyed) {
      plat__setlasterror(ERROR_CANCELLED);
      return nullptr;
    }
    // Starts from the window's current style, not the argument, to keep changes the procedure made
    // during creation. Setting the bit also invalidates the whole client area, which brings the
    // first paint.
    if (style & WS_VISIBLE) setstyle(w, w->style | (LONG)WS_VISIBLE);
    return w->hwnd;
  } catch (...) {
    // plat__callproc absorbs what procedures throw, so an exception here comes from this
    // function's own work, such as an allocation.
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = plat__getwindow(hwnd);
  if (!w || hwnd == st().desktophwnd.load()) {
    plat__setlasterror(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->thread != std::this_thread::get_id()) {  // only the window's own thread may destroy it
    plat__setlasterror(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The exchange lets only the first call through, so a procedure that calls DestroyWindow again
  // while handling WM_DESTROY does not recurse.
  if (w->destroying.exchange(true)) return TRUE;  // already on its way out
  w->style &= ~(LONG)WS_VISIBLE;
  // Owned windows go first, then the window hears WM_DESTROY, then its children go; WM_NCDESTROY
  // comes last, as on Windows.
  for (auto& c : plat__allwindows())
    if (c->parent == hwnd && !(c->style & (LONG)WS_CHILD)) DestroyWindow(c->hwnd);
  plat__callproc(w, WM_DESTROY, 0, 0);
  // A fresh list is taken because the WM_DESTROY handler may have created or destroyed windows.
  // This pass does not look at the style, so owned windows made in that handler go too.
  for (auto& c : plat__allwindows())
    if (c->parent == hwnd) DestroyWindow(c->hwnd);
  plat__callproc(w, WM_NCDESTROY, 0, 0);
  // Only now, so the handle still resolves while WM_NCDESTROY is handled.
  finish(w);
  return TRUE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = plat__getwindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      // Creation needs this nonzero answer; CreateWindowExA takes 0 as a refusal.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      {
        std::lock_guard<std::mutex> g(st().lock);
        w->invalid = false;  // validate, or the pump would paint forever
        w->erase = false;
      }
      plat__afterpaint(hwnd);  // a window waiting for its first paint maps: no paint comes now
      return 0;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_SETTEXT: {
      std::lock_guard<std::mutex> g(st().lock);
      // A null text clears the title.
      w->title = lp ? (const char*)lp : "";
      return TRUE;
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> g(st().lock);
      return (LRESULT)w->title.size();
    }
    case WM_GETTEXT: {
      // A size of 0 has no room even for the terminator, and wp - 1 would wrap round below.
      if (!lp || wp == 0) return 0;
      std::lock_guard<std::mutex> g(st().lock);
      // The size in wp counts the terminator. For the title "Settings" and wp 5, n is min(8, 4) =
      // 4: "Sett" and a zero are written, and 4 is returned.
      size_t n = std::min<size_t>(w->title.size(), (size_t)wp - 1);
      std::memcpy((char*)lp, w->title.data(), n);
      ((char*)lp)[n] = 0;
      return (LRESULT)n;
    }
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system, so 0xF063 still matches
      // SC_CLOSE (0xF060). Closing goes through the window's own procedure, which may decline; if
      // WM_CLOSE comes back here, the window is destroyed.
      if ((wp & 0xFFF0u) == SC_CLOSE)
        plat__callproc(w, WM_CLOSE, 0, 0);
      else
        plat__defsyscommand(hwnd, wp);
      return 0;
    default:
      return 0;
  }
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto me = std::this_thread::get_id();
  if (hwnd == HWND_BROADCAST) {
    for (auto& w : plat__toplevelwindows()) {
      // A window earlier in the copied list may have destroyed this one while handling the
      // message.
      if (w->destroyed) continue;
      if (w->thread == me)
        plat__callproc(w, msg, wp, lp);
      else
        plat__sendacross(w->hwnd, msg, wp, lp);
    }
    return 0;
  }
  auto w = plat__windoworerror(hwnd);
  if (!w) return 0;
  // A window's procedure runs on its own thread: a send from elsewhere waits for that thread.
  if (w->thread != me && w->thread != std::thread::id()) return plat__sendacross(hwnd, msg, wp, lp);
  // Reached for the caller's own windows and for a window with no thread, such as the desktop.
  return plat__callproc(w, msg, wp, lp);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, INT index) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc.load();
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)w->parent;
    case GWLP_USERDATA: return w->userdata;
    // One field serves as both menu and identifier, because a child window's identifier is passed
    // in the menu argument at creation.
    case GWLP_ID: return (LONG_PTR)w->menu;
    case GWL_STYLE: return w->style;
    case GWL_EXSTYLE: return w->exstyle;
  }
  // Other indexes are offsets into the extra bytes. An unknown negative one fails there with
  // ERROR_INVALID_INDEX.
  return swapextra<LONG_PTR>(*w, index, nullptr);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, INT index, LONG_PTR value) {
  auto w = plat__windoworerror(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      if (!value) {
        plat__setlasterror(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // The old procedure is returned so that a program replacing it can pass messages on to it.
      return (LONG_PTR)w->proc.exchange(reinterpret_cast<WNDPROC>(value));
    case GWLP_HINSTANCE: {
      std::lock_guard<std::mutex> g(st().lock);
      auto old = (LONG_PTR)w->instance;
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    }
    case GWLP_HWNDPARENT: {
      std::lock_guard<std::mutex> g(st().lock);
      auto old = (LONG_PTR)w->parent;
      // A child keeps its parent here, and the call just returns the current one.
      if (!(w->style & (LONG)WS_CHILD)) w->parent = reinterpret_cast<HWND>(value);  // the owner
      return old;
    }
    case GWLP_USERDATA: return w->userdata.exchange(value);
    case GWLP_ID: {
      std::lock_guard<std::mutex> g(st().lock);
      auto old = (LONG_PTR)w->menu;
      w->menu = reinterpret_cast<HMENU>(value);
      return old;
    }
    case GWL_STYLE: {
      LONG old = w->style;
      // Called without the lock, because showing the window this way invalidates it and that takes
      // the lock.
      setstyle(w, (LONG)value);
      return old;
    }
    case GWL_EXSTYLE: return w->exstyle.exchange((LONG)value);
  }
  return swapextra(*w, index, &value);
}

// The 32-bit forms: pointer-sized slots (procedure, instance, parent) do not fit and are refused,
// as on 64-bit Windows; user data is truncated to its low half.
LONG GetWindowLongA(HWND hwnd, INT index) {
  // Extra bytes are handled here and not by the pointer-sized call, which would need eight bytes.
  // With 8 extra bytes, index 4 is valid for a LONG but not for a LONG_PTR.
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT || index >= 0) {
    auto w = longslotwindow(hwnd, index);
    return w ? swapextra<LONG>(*w, index, nullptr) : 0;
  }
  return (LONG)GetWindowLongPtrA(hwnd, index);
}

LONG SetWindowLongA(HWND hwnd, INT index, LONG value) {
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT || index >= 0) {
    auto w = longslotwindow(hwnd, index);
    return w ? swapextra(*w, index, &value) : 0;
  }
  // The value is sign-extended, so storing -1 as user data sets all 64 bits.
  return (LONG)SetWindowLongPtrA(hwnd, index, (LONG_PTR)value);
}

// A child counts as visible only if each window up its parent chain is too. The walk stops at the
// first window without WS_CHILD, so an owner's state does not matter.
BOOL IsWindowVisible(HWND hwnd) {
  auto w = plat__getwindow(hwnd);
  while (w) {
    if (!(w->style & (LONG)WS_VISIBLE)) return FALSE;
    if (!w->parent || !(w->style & (LONG)WS_CHILD)) return TRUE;
    w = plat__getwindow(w->parent);
  }
  return FALSE;
}

// Adds a rectangle in client coordinates, or the whole client area for null, to the window's
// pending update.
BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  if (!hwnd) {  // every top-level window
    for (auto& w : plat__toplevelwindows())
      if (!w->messageonly) InvalidateRect(w->hwnd, r, erase);
    return TRUE;
  }
  auto w = plat__windoworerror(hwnd);
  if (!w) return FALSE;
  if (w->messageonly) return TRUE;  // nothing to paint
  {
    std::lock_guard<std::mutex> g(st().lock);
    // The stored rectangle is in screen coordinates, so 100, 50, 300, 200 gives a client area of
    // 0, 0, 200, 150.
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT u = r ? *r : client;
    u.left = std::max(u.left, client.left);
    u.top = std::max(u.top, client.top);
    u.right = std::min(u.right, client.right);
    u.bottom = std::min(u.bottom, client.bottom);
    // A rectangle that is empty after clipping leaves the pending update as it was, and the call
    // still succeeds.
    if (u.right > u.left && u.bottom > u.top) {
      if (w->invalid) {
        // The update is one bounding box, not a region: 0, 0, 10, 10 joined with 50, 50, 60, 60
        // gives 0, 0, 60, 60.
        w->update.left = std::min(w->update.left, u.left);
        w->update.top = std::min(w->update.top, u.top);
        w->update.right = std::max(w->update.right, u.right);
        w->update.bottom = std::max(w->update.bottom, u.bottom);
      } else {
        w->update = u;
      }
      w->invalid = true;
      // A later call with erase FALSE does not withdraw an earlier request to erase.
      if (erase) w->erase = true;
    }
  }
  // Comes after the flags are set and the lock is released, so a pump that wakes finds the update
  // in place.
  plat__wakepump();
  return TRUE;
}

// The desktop: a window that stands for the whole screen; it cannot be destroyed and takes no part
// in painting or broadcasts.
HWND GetDesktopWindow(void) {
  auto& s = st();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.desktop) return s.desktop->hwnd;
  }
  auto w = std::make_shared<plat__window>();
  w->classname = "#32769";
  w->style = (LONG)(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  w->proc = &DefWindowProcA;
  w->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  std::lock_guard<std::mutex> g(s.lock);
  // The window was built without the lock, so another thread may have stored its own meanwhile;
  // that one wins. The handle is added only after this check, so the discarded object never gets
  // one.
  if (s.desktop) return s.desktop->hwnd;
  uintptr_t hv = plat__handleadd(w);
  if (!hv) return nullptr;
  w->hwnd = plat__tohandle<HWND>(hv);
  s.desktop = w;
  s.desktophwnd = w->hwnd;
  return w->hwnd;
}

}  // namespace user32

namespace {
// Runs during static initialisation to register these functions by name. The comma expression
// exists only to give the constant a value.
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, RegisterClassA),
                                                  PLAT_EXPORT(user32, RegisterClassExA),
                                                  PLAT_EXPORT(user32, CreateWindowExA),
                                                  PLAT_EXPORT(user32, DestroyWindow),
                                                  PLAT_EXPORT(user32, DefWindowProcA),
                                                  PLAT_EXPORT(user32, SendMessageA),
                                                  PLAT_EXPORT(user32, GetWindowLongA),
                                                  PLAT_EXPORT(user32, SetWindowLongA),
                                                  PLAT_EXPORT(user32, GetWindowLongPtrA),
                                                  PLAT_EXPORT(user32, SetWindowLongPtrA),
                                                  PLAT_EXPORT(user32, IsWindowVisible),
                                                  PLAT_EXPORT(user32, InvalidateRect),
                                                  PLAT_EXPORT(user32, GetDesktopWindow)}),
                 0);
}  // namespace

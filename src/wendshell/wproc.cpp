// The hidden message window, message boxes and object checks.
#include "wendshell/wproc.h"

#include "platform/core/registry.h"
#include "wendroot/track.h"
#include "wendshell/hooks.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"
#include "wendwin2/wendwin2.h"

// Owns a single hidden window, made on first request, and sorts the messages it receives: to the
// handler slots, to the hook table or to the system's default handling. The order of the tests in
// its procedure decides what still gets through while the application is closing. Message boxes
// use the same hook table to mark the interface busy around the call.
app__wprochandlers wprochandlers;

namespace {
twproc* thewproc = nullptr;
std::atomic<int32_t> msgcount{0};
}  // namespace

void twproc::create() {
  tobjectex::create();
  if (classis("twproc")) track__add(track__wproc, 1);
  WNDCLASSA wc{};
  wc.lpfnWndProc = &app__wprocmsg;
  wc.lpszClassName = "wproc";
  // The result is not tested: the class is not unregistered with the window, so a window made
  // again later finds it still registered.
  win____RegisterClassA(&wc);
  window = win__createwindow("wproc", "", 0, 0, 0, 0, 0, nullptr, nullptr, app__instance(), nullptr);
}

void twproc::destroy() {
  try {
    if (window) win____DestroyWindow(window);
    window = nullptr;
  } catch (...) {
  }
  if (classis("twproc")) track__add(track__wproc, -1);
  tobjectex::destroy();
}

twproc* app__getwproc() {
  try {
    if (!thewproc) {
      thewproc = obj__make<twproc>();
      // An object without a window is freed at once, so callers get nullptr and the next call
      // tries again.
      if (thewproc && !thewproc->window) obj__freeandnil(thewproc);
    }
  } catch (...) {
  }
  return thewproc;
}

void app__freewproc() { obj__freeandnil(thewproc); }

int32_t app__wproccount() { return msgcount.load(); }

LRESULT CALLBACK app__wprocmsg(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  try {
    const int32_t c = msgcount.load();
    msgcount = c >= 2147483647 ? 0 : c + 1;
    // Tested before the closing state, so a filled slot still hears this message during shutdown.
    if (msg == 0x3BD && wprochandlers.womdone) return wprochandlers.womdone(msg, wparam, lparam);
    // From this state on nothing reaches the default handling. WM_NCCREATE is then answered 0 too,
    // which makes the creation of a new window fail.
    if (apprunstate >= app__stateclosing) return 0;
    const app__hooktable& h = app__hooks();
    if (h.netactive()) {
      if (msg == WM_USER + 1 || msg == WM_USER + 4) return h.hookwproc(msg, wparam, lparam);
      if (msg == WM_USER + 5) return wprochandlers.user5 ? wprochandlers.user5(msg, wparam, lparam) : 0;
    }
    if (msg == WM_USER + 6) return h.sndonmediaevent(msg, wparam, lparam);
    if (msg == WM_USER + 2) return h.sndonmcinotify(msg, wparam, lparam);
    if (msg == WM_USER + 3) return h.sndonwavemessage(msg, wparam, lparam);
    // The rescan does not consume the message; it goes on to the default handling.
    if (msg == WM_SETTINGCHANGE || msg == WM_DISPLAYCHANGE) h.monscan();
    return win____DefWindowProcA(window, msg, wparam, lparam);
  } catch (...) {
    return 0;
  }
}

namespace {
// Each step has its own try block, so a hook that throws neither suppresses the box nor skips the
// end of the busy state. The result is true even when no box appeared.
bool showbox(const std::string& text, const char* caption, UINT flags) {
  const app__hooktable& h = app__hooks();
  try {
    h.guibeginbusy();
  } catch (...) {
  }
  try {
    MessageBoxA(app__mainhandle(), text.c_str(), caption, flags);
  } catch (...) {
  }
  try {
    h.guiendbusy();
  } catch (...) {
  }
  return true;
}
}  // namespace

bool app__infobox(const std::string& text) { return showbox(text, "Information", MB_ICONINFORMATION); }
bool app__errorbox(const std::string& text) { return showbox(text, "Error", MB_ICONERROR); }
void app__showinfo(const std::string& text) { app__infobox(text); }
void app__showmessage(const std::string& text) { app__infobox(text); }
HWND app__ownerwindow() { return app__mainhandle(); }

HWND app__mainhandle() {
  try {
    return app__hooks().guiactivewindow();
  } catch (...) {
    return nullptr;
  }
}

HINSTANCE app__instance() { return reinterpret_cast<HINSTANCE>(win____GetModuleHandleA(nullptr)); }
bool app__needgif() { return true; }
bool app__needico() { return true; }

bool obj__ok(const tobjectex* o, int32_t) { return o != nullptr; }
bool obj__isnil(const tobjectex* o, int32_t) { return o == nullptr; }
bool obj__imageok(const tobjectex* image) { return image != nullptr; }
bool obj__imageisnil(const tobjectex* image) { return image == nullptr; }
void obj__freed() {}
tobjectex* obj__passvars(tobjectex* store, int32_t) { return store; }
void obj__reloaded() {}

// A top-level window's smallest size, as its procedure gives it in WM_GETMINMAXINFO, on a real X
// server (Xvfb): the window manager is told (the size hints a user's drag obeys), a move or size
// asked for below it gives the smallest size, and a resize made from outside below it (as a tool
// that ignores the hints makes) is raised to it. A window whose procedure asks for nothing keeps
// the sizes it is given, and the 32 x 32 hint of the drag loop. Skipped only when the X server
// cannot start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"
#include "support/xvfb.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

using namespace user32;

namespace {

const bool g_x = tw__xvfbforprogram();

POINT g_least{0, 0};  // what the test windows' procedure asks for (0 x 0: nothing)
POINT g_sized{0, 0};  // the last size WM_SIZE reported

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_GETMINMAXINFO && (g_least.x || g_least.y)) {
    auto* mm = (MINMAXINFO*)l;
    mm->ptMinTrackSize = g_least;
    return 0;
  }
  if (m == WM_SIZE) g_sized = POINT{(LONG)(l & 0xFFFF), (LONG)((l >> 16) & 0xFFFF)};
  return DefWindowProcA(h, m, w, l);
}

HWND makewindow() {
  static bool reg = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.lpszClassName = "WindowMinXTest";
    return RegisterClassExA(&c) != 0;
  }();
  EXPECT_TRUE(reg);
  HWND h = CreateWindowExA(0, "WindowMinXTest", "", WS_POPUP, 20, 20, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(h, SW_SHOWNORMAL);
  return h;
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Pumps until `done` holds, 5 s at most.
bool pumpuntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Window xwindow(HWND h) {
  SDL_Window* s = SDL_GetWindowFromID(plat__testsdlwindowid(h));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!s || !SDL_GetWindowWMInfo(s, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// What the server knows of the window, over a connection of the test's own.
struct xfacts {
  int minw = -1, minh = -1;  // the size hints' minimum, -1 when none
  unsigned w = 0, h = 0;     // the window's size on the server
};

xfacts askserver(Window win) {
  xfacts f;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return f;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(d, win, &hints, &supplied) && (hints.flags & PMinSize)) {
    f.minw = hints.min_width;
    f.minh = hints.min_height;
  }
  Window root;
  int x, y;
  unsigned border, depth;
  XGetGeometry(d, win, &root, &x, &y, &f.w, &f.h, &border, &depth);
  XCloseDisplay(d);
  return f;
}

// Resizes the window on the server as a tool does that knows nothing of the hints.
void resizefromoutside(Window win, unsigned w, unsigned h) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XResizeWindow(d, win, w, h);
  XSync(d, False);
  XCloseDisplay(d);
}

LONG widthof(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r.right - r.left;
}
LONG heightof(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r.bottom - r.top;
}

}  // namespace

TEST(WindowMinX, AWindowsSmallestSizeHoldsForTheWindowManagerMovesAndOutsideResizes) {
  if (!tw__xvfbup()) GTEST_SKIP() << "no X server";
  g_least = POINT{300, 200};
  HWND h = makewindow();
  const Window win = xwindow(h);
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(pumpuntil([&] { return askserver(win).minw == 300; }));
  EXPECT_EQ(askserver(win).minh, 200);

  // Asked for less than the smallest size: the smallest size, told to the procedure.
  MoveWindow(h, 30, 30, 120, 90, TRUE);
  EXPECT_EQ(widthof(h), 300);
  EXPECT_EQ(heightof(h), 200);
  SetWindowPos(h, nullptr, 0, 0, 500, 50, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(widthof(h), 500);
  EXPECT_EQ(heightof(h), 200);
  EXPECT_TRUE(pumpuntil([&] { return askserver(win).w == 500 && askserver(win).h == 200; }));
  EXPECT_EQ(g_sized.x, 500);
  EXPECT_EQ(g_sized.y, 200);

  // Made smaller from outside: raised again, on the server and in the window's own size.
  resizefromoutside(win, 100, 80);
  EXPECT_TRUE(pumpuntil([&] {
    const xfacts f = askserver(win);
    return f.w == 300 && f.h == 200 && widthof(h) == 300 && heightof(h) == 200;
  })) << askserver(win).w << " x " << askserver(win).h << ", the window says " << widthof(h) << " x " << heightof(h);
  EXPECT_EQ(g_sized.x, 300);
  EXPECT_EQ(g_sized.y, 200);

  // A larger minimum asked for later holds from the next move on.
  g_least = POINT{450, 250};
  MoveWindow(h, 30, 30, 300, 200, TRUE);
  EXPECT_EQ(widthof(h), 450);
  EXPECT_TRUE(pumpuntil([&] { return askserver(win).minw == 450 && askserver(win).minh == 250; }));
  DestroyWindow(h);
  g_least = POINT{0, 0};
}

TEST(WindowMinX, AWindowThatAsksForNothingTakesAnySize) {
  if (!tw__xvfbup()) GTEST_SKIP() << "no X server";
  g_least = POINT{0, 0};
  HWND h = makewindow();
  const Window win = xwindow(h);
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(pumpuntil([&] { return askserver(win).minw == 32; }));
  EXPECT_EQ(askserver(win).minh, 32);
  MoveWindow(h, 30, 30, 20, 10, TRUE);
  EXPECT_EQ(widthof(h), 20);
  EXPECT_EQ(heightof(h), 10);
  resizefromoutside(win, 150, 60);
  EXPECT_TRUE(pumpuntil([&] { return widthof(h) == 150 && heightof(h) == 60; }))
      << widthof(h) << " x " << heightof(h);
  DestroyWindow(h);
}

// The work area on a real X server (Xvfb, 1366 x 768): with no window manager's word it is the whole
// monitor; once the root window carries _NET_WORKAREA (as a window manager publishes it from the
// panels' struts) the monitor's work area and SPI_GETWORKAREA are that area, of the current desktop;
// and when the window manager publishes another (a panel comes or goes), every top-level window
// hears WM_SETTINGCHANGE with SPI_SETWORKAREA, so that windows can follow. Skipped only when the X
// server cannot start.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/user32/user32_message.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"
#include "support/xvfb.h"

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

namespace {

struct screen : ::testing::Environment {
  bool up = false;
  void SetUp() override { up = tw__startxvfb("1366x768x24"); }
  void TearDown() override { tw__stopxvfb(); }
};
screen* const g_x = static_cast<screen*>(::testing::AddGlobalTestEnvironment(new screen));

// Sets a CARDINAL list on the root window, as a window manager does.
void setroot(Display* d, const char* name, std::vector<long> values) {
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(values.data()), (int)values.size());
  XSync(d, False);
}

RECT work() {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  EXPECT_TRUE(user32::GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(1)), &mi));
  return mi.rcWork;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Pumps until a WM_SETTINGCHANGE for the work area reaches the window; false after 20 s.
bool heardworkarea(HWND h) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == h && m.message == WM_SETTINGCHANGE && m.wParam == SPI_SETWORKAREA) return true;
      user32::DispatchMessageA(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(WorkAreaX, TheWindowManagersWorkAreaIsReadAndItsChangesReachEveryWindow) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(same(work(), RECT{0, 0, 1366, 768})) << text(work());

  // A 27-pixel bar at the top and a 48-pixel task bar at the bottom.
  setroot(d, "_NET_WORKAREA", {0, 27, 1366, 693});
  EXPECT_TRUE(same(work(), RECT{0, 27, 1366, 720})) << text(work());
  RECT spi{};
  ASSERT_TRUE(user32::SystemParametersInfoA(SPI_GETWORKAREA, 0, &spi, 0));
  EXPECT_TRUE(same(spi, RECT{0, 27, 1366, 720})) << text(spi);

  // A shown window; the pump has started the layer's own X connection.
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = user32::DefWindowProcA;
  c.lpszClassName = "WorkAreaXTest";
  ASSERT_NE(user32::RegisterClassExA(&c), 0);
  HWND h = user32::CreateWindowExA(0, "WorkAreaXTest", "", WS_POPUP, 20, 40, 300, 200, nullptr, nullptr, nullptr,
                                   nullptr);
  ASSERT_NE(h, nullptr);
  user32::ShowWindow(h, SW_SHOWNORMAL);
  MSG m;
  for (int i = 0; i < 50; ++i) {
    while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // The task bar goes: the window hears of it, and the work area has grown.
  setroot(d, "_NET_WORKAREA", {0, 27, 1366, 741});
  EXPECT_TRUE(heardworkarea(h));
  EXPECT_TRUE(same(work(), RECT{0, 27, 1366, 768})) << text(work());

  // Two desktops, the second current: its area is the one.
  setroot(d, "_NET_WORKAREA", {0, 27, 1366, 741, 100, 0, 1266, 768});
  EXPECT_TRUE(heardworkarea(h));
  setroot(d, "_NET_CURRENT_DESKTOP", {1});
  EXPECT_TRUE(heardworkarea(h));
  EXPECT_TRUE(same(work(), RECT{100, 0, 1366, 768})) << text(work());

  user32::DestroyWindow(h);
  XCloseDisplay(d);
}

}  // namespace

// The monitor table on an X server of two screens (Xvfb, 800 x 600 and 640 x 480): only the monitors
// of the program's own screen are listed, never the other screen's (which has its own coordinates
// from 0, 0 and which this program's windows cannot reach). Then that screen is split into two
// RandR monitors, as a user would with xrandr's monitor setting, and the table follows. The server's
// own answer, asked over the test's own connection, is the reference. Skipped only when the X
// server cannot start.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_system.h"
#include "support/xvfb.h"

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

struct twoscreens : ::testing::Environment {
  bool up = false;
  void SetUp() override { up = tw__startxvfbscreens({"800x600x24", "640x480x24"}); }
  void TearDown() override { tw__stopxvfb(); }
};
twoscreens* const g_x = static_cast<twoscreens*>(::testing::AddGlobalTestEnvironment(new twoscreens));

std::vector<RECT> table() {
  std::vector<RECT> out;
  user32::EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The server's monitors of one screen.
std::vector<RECT> servermonitors(Display* d, int screen) {
  std::vector<RECT> out;
  int n = 0;
  XRRMonitorInfo* m = XRRGetMonitors(d, RootWindow(d, screen), True, &n);
  for (int i = 0; i < n; ++i) out.push_back(RECT{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height});
  if (m) XRRFreeMonitors(m);
  return out;
}

TEST(MonitorsX, OnlyTheProgramsOwnScreenAndItsRandrMonitors) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(ScreenCount(d), 2);
  ASSERT_EQ(DefaultScreen(d), 0);

  // One screen, one monitor: 800 x 600 at 0, 0, primary; the 640 x 480 screen is not listed.
  std::vector<RECT> t = table();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(same(t[0], RECT{0, 0, 800, 600}));
  EXPECT_EQ(user32::GetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_EQ(user32::GetSystemMetrics(SM_CXVIRTUALSCREEN), 800);
  EXPECT_EQ(user32::GetSystemMetrics(SM_CYVIRTUALSCREEN), 600);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(user32::GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(1)), &mi));
  EXPECT_EQ(mi.dwFlags & MONITORINFOF_PRIMARY, DWORD(MONITORINFOF_PRIMARY));
  EXPECT_TRUE(same(mi.rcWork, RECT{0, 0, 800, 600}));

  // Screen 0 split into a left and a right monitor; the left one takes the screen's output.
  XRRScreenResources* res = XRRGetScreenResources(d, RootWindow(d, 0));
  ASSERT_NE(res, nullptr);
  ASSERT_GE(res->noutput, 1);
  const RROutput output = res->outputs[0];
  XRRFreeScreenResources(res);
  XRRMonitorInfo* left = XRRAllocateMonitor(d, 1);
  left->name = XInternAtom(d, "LEFT", False);
  left->x = 0;
  left->y = 0;
  left->width = 500;
  left->height = 600;
  left->mwidth = 130;
  left->mheight = 160;
  left->outputs[0] = output;
  XRRSetMonitor(d, RootWindow(d, 0), left);
  XRRMonitorInfo* right = XRRAllocateMonitor(d, 0);
  right->name = XInternAtom(d, "RIGHT", False);
  right->x = 500;
  right->y = 0;
  right->width = 300;
  right->height = 600;
  right->mwidth = 80;
  right->mheight = 160;
  XRRSetMonitor(d, RootWindow(d, 0), right);
  XSync(d, False);
  XFree(left);
  XFree(right);

  const std::vector<RECT> server = servermonitors(d, 0);
  ASSERT_EQ(server.size(), 2u);
  t = table();
  ASSERT_EQ(t.size(), 2u);
  for (const RECT& s : server) {
    bool found = false;
    for (const RECT& r : t) found = found || same(r, s);
    EXPECT_TRUE(found) << s.left << "," << s.top << " " << s.right << "," << s.bottom;
  }
  EXPECT_EQ(user32::GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(user32::GetSystemMetrics(SM_CXVIRTUALSCREEN), 800);
  // A window's rectangle is placed on the monitor that holds its centre.
  EXPECT_TRUE(same(t[plat__monitorfor(RECT{600, 100, 700, 200})], RECT{500, 0, 800, 600}));
  XCloseDisplay(d);
}

}  // namespace

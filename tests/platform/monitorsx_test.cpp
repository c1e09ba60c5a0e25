// The monitor table on an X server of two screens (Xvfb, 800 x 600 and 640 x 480): only the monitors
// of the program's own screen are listed, never the other screen's (which has its own coordinates
// from 0, 0 and which this program's windows cannot reach). Then that screen is split into two
// RandR monitors, as a user would with xrandr's monitor setting, and the table follows. The server's
// own answer, asked over the test's own connection, is the reference. Last, the screen reader and
// the monitor table, which share the layer's one X connection, are used from two threads at once.
// Skipped only when the X server cannot start.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/sdl.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_system.h"
#include "support/xvfb.h"

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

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
  // A monitor of the full height from x to x + width; with an output when one is given.
  auto setmonitor = [&](const char* name, int x, int width, int mwidth, RROutput out) {
    XRRMonitorInfo* m = XRRAllocateMonitor(d, out ? 1 : 0);
    m->name = XInternAtom(d, name, False);
    m->x = x;
    m->y = 0;
    m->width = width;
    m->height = 600;
    m->mwidth = mwidth;
    m->mheight = 160;
    if (out) m->outputs[0] = out;
    XRRSetMonitor(d, RootWindow(d, 0), m);
    XFree(m);
  };
  setmonitor("LEFT", 0, 500, 130, output);
  setmonitor("RIGHT", 500, 300, 80, 0);
  XSync(d, False);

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

TEST(MonitorsX, TheScreenReaderAndTheMonitorTableShareTheConnectionAcrossThreads) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(plat__sdlvideo());
  // Screen copies on one thread while another asks for the monitor table: both keep answering.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  gdi32::SelectObject(dc, bm);
  std::atomic<int> badtables{0};
  std::thread asker([&] {
    for (int i = 0; i < 300; ++i)
      if (plat__monitors().empty() || user32::GetSystemMetrics(SM_CXVIRTUALSCREEN) != 800) ++badtables;
  });
  int badcopies = 0;
  for (int i = 0; i < 300; ++i)
    if (!gdi32::BitBlt(dc, 0, 0, 16, 16, plat__screendc(), (i * 37) % 780, (i * 53) % 580, SRCCOPY)) ++badcopies;
  asker.join();
  EXPECT_EQ(badtables.load(), 0);
  EXPECT_EQ(badcopies, 0);
  gdi32::DeleteDC(dc);
  gdi32::DeleteObject(bm);
}

}  // namespace

// The monitor table over a fake monitor set (exports replaced in the layer's module table) and over
// the real layer's dummy display; centring, best-monitor choice, clamping and opacity.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/user32/user32_monitor.h"
#include "wendshell/monitors.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"
#include "wendwin2/window.h"

namespace {

struct fakemon {
  RECT area, work;
  bool primary;
  UINT dpi;  // 0: the DPI call fails
};
std::vector<fakemon> g_fake;
int g_enumcalls = 0;

BOOL fakeenum(HDC dc, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
  ++g_enumcalls;
  for (size_t i = 0; i < g_fake.size(); ++i) {
    RECT r = g_fake[i].area;
    if (!proc((HMONITOR)(uintptr_t)(i + 1), dc, &r, data)) break;
  }
  return TRUE;
}

BOOL fakeinfo(HMONITOR h, LPMONITORINFO mi) {
  const uintptr_t i = (uintptr_t)h;
  if (!mi || mi->cbSize != sizeof(MONITORINFOEXA) || i < 1 || i > g_fake.size()) return FALSE;
  mi->rcMonitor = g_fake[i - 1].area;
  mi->rcWork = g_fake[i - 1].work;
  mi->dwFlags = g_fake[i - 1].primary ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

HRESULT fakedpi(HMONITOR h, MONITOR_DPI_TYPE, UINT* x, UINT* y) {
  const uintptr_t i = (uintptr_t)h;
  if (i < 1 || i > g_fake.size() || !g_fake[i - 1].dpi) return E_FAIL;
  *x = *y = g_fake[i - 1].dpi;
  return S_OK;
}

LRESULT CALLBACK wndproc(HWND h, UINT m, WPARAM w, LPARAM l) { return win____DefWindowProcA(h, m, w, l); }

bool g_multi = false;
bool multimonitor() { return g_multi; }

class Monitors : public ::testing::Test {
 protected:
  void SetUp() override {
    plat__monitors();  // video up first, so screen metrics stay the same through a test
    g_multi = false;
    g_enumcalls = 0;
    mon__setguihooks(mon__guihooks{nullptr, &multimonitor});
  }
  void TearDown() override {
    restore();
    mon__setguihooks(mon__guihooks{});
  }
  static void fake(std::vector<fakemon> set) {
    g_fake = std::move(set);
    plat__registerexports("user32", {plat__export{"EnumDisplayMonitors", (void*)&fakeenum},
                                     plat__export{"GetMonitorInfoA", (void*)&fakeinfo}});
    plat__registerexports("shcore", {plat__export{"GetDpiForMonitor", (void*)&fakedpi}});
    plat__testhideexport("shcore", "GetDpiForMonitor", false);
    win__testreset();
    win__apistart();
  }
  static void restore() {
    plat__registerexports("user32", {PLAT_EXPORT(user32, EnumDisplayMonitors), PLAT_EXPORT(user32, GetMonitorInfoA)});
    plat__testhideexport("shcore", "GetDpiForMonitor", true);
    plat__testhideexport("user32", "EnumDisplayMonitors", false);
    win__testreset();
    win__apistart();
  }
  static void twoside() {
    fake({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, 144},
          {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1050}, false, 0}});
    mon__scan();
  }
};

TEST_F(Monitors, TwoSideBySideFillTheTableAndUnions) {
  twoside();
  ASSERT_EQ(mon__count(), 2);
  EXPECT_EQ(mon__primary(), 0);
  tarea a;
  mon__area(1, a);
  EXPECT_EQ(a, (tarea{1920, 0, 3839, 1079}));
  mon__workarea(0, a);
  EXPECT_EQ(a, (tarea{0, 0, 1919, 1039}));
  mon__allarea(a);
  EXPECT_EQ(a, (tarea{0, 0, 3839, 1079}));
  mon__allworkarea(a);
  EXPECT_EQ(a, (tarea{0, 0, 3839, 1049}));
  EXPECT_EQ(mon__desktopwidth(), 3840);
  EXPECT_EQ(mon__desktopheight(), 1080);
  // DPI from the system, or 100 when the call fails.
  EXPECT_EQ(mon__dpi(0), 144);
  EXPECT_EQ(mon__dpi(1), 100);
  // Indices clamp into the table.
  EXPECT_EQ(mon__dpi(7), 100);
  EXPECT_EQ(mon__dpi(-3), 144);
  EXPECT_EQ(mon__workwidth(7), 1920);
  EXPECT_EQ(mon__workheight(7), 1050);
  // Multimonitor mode answers with the unions.
  g_multi = true;
  mon__areaat(0, a);
  EXPECT_EQ(a, (tarea{0, 0, 3839, 1079}));
  EXPECT_EQ(mon__workwidth(0), 3840);
  EXPECT_EQ(mon__workheight(1), 1050);
}

TEST_F(Monitors, PrimaryIsTheLastMarkedAndScanRebuilds) {
  fake({{{0, 0, 800, 600}, {0, 0, 800, 600}, false, 96},
        {{800, 0, 1600, 600}, {800, 0, 1600, 600}, true, 96},
        {{-800, 0, 0, 600}, {-800, 0, 0, 600}, true, 96}});
  mon__scan();
  EXPECT_EQ(mon__count(), 3);
  EXPECT_EQ(mon__primary(), 2);
  tarea a;
  mon__allarea(a);
  EXPECT_EQ(a, (tarea{-800, 0, 1599, 599}));
  // A rescan after the set shrinks replaces the table.
  g_fake.resize(1);
  mon__scan();
  EXPECT_EQ(mon__count(), 1);
  EXPECT_EQ(mon__primary(), 0);
}

TEST_F(Monitors, BestForTakesTheLargestOverlapFirstOnTies) {
  twoside();
  struct row {
    tarea r;
    int32_t want;
  } rows[] = {
      {{1620, 100, 2419, 399}, 1},   // 300 on the left, 500 on the right
      {{1520, 100, 2319, 399}, 0},   // 400 and 400: the first in table order
      {{2000, 10, 2100, 20}, 1},     // wholly on the right
      {{5000, 0, 5100, 100}, 0},     // nowhere: the primary
      {{100, 100, 50, 200}, 0},      // empty
  };
  for (const auto& r : rows) EXPECT_EQ(mon__bestfor(r.r), r.want) << r.r.left << "," << r.r.right;
  plat__testsetpointer(3000, 500);
  EXPECT_EQ(mon__undercursor(), 1);
  plat__testclearpointer();
}

TEST_F(Monitors, CenterOnAreaWorkAreaAndUnion) {
  twoside();
  tarea a;
  mon__center(800, 600, 0, a, false);
  EXPECT_EQ(a, (tarea{560, 240, 1359, 839}));
  mon__center(800, 600, 1, a, true);  // work area 1920 x 1050 at (1920, 0)
  EXPECT_EQ(a, (tarea{2480, 225, 3279, 824}));
  mon__center(801, 601, 0, a, false);  // (1920 - 801) / 2 truncates
  EXPECT_EQ(a, (tarea{559, 239, 1359, 839}));
  mon__center(2000, 1200, 0, a, false);  // larger than the monitor: negative offsets truncate to 0
  EXPECT_EQ(a, (tarea{-40, -60, 1959, 1139}));
  g_multi = true;
  mon__center(800, 600, 0, a, false);
  EXPECT_EQ(a, (tarea{1520, 240, 2319, 839}));
}

TEST_F(Monitors, FallbackWithoutEnumerationIsOnePrimaryScreen) {
  twoside();  // leaves DPI values in the table
  g_enumcalls = 0;
  plat__testhideexport("user32", "EnumDisplayMonitors", true);
  win__testreset();
  win__apistart();
  mon__scan();
  ASSERT_EQ(mon__count(), 1);
  const mon__entry e = mon__entryat(0);
  EXPECT_EQ(e.handle, nullptr);
  EXPECT_TRUE(e.primary);
  EXPECT_EQ(e.area, (tarea{0, 0, win____GetSystemMetrics(SM_CXSCREEN) - 1, win____GetSystemMetrics(SM_CYSCREEN) - 1}));
  RECT work{};
  ASSERT_TRUE(win____SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(e.workarea, (tarea{work.left, work.top, work.right - 1, work.bottom - 1}));
  EXPECT_EQ(e.dpi, 144);  // the fallback keeps the previous DPI
  EXPECT_EQ(g_enumcalls, 0);
}

TEST_F(Monitors, RealLayerListsTheDummyDisplay) {
  mon__scan();
  ASSERT_GE(mon__count(), 1);
  const auto set = plat__monitors();
  ASSERT_EQ((size_t)mon__count(), set.size());
  tarea a;
  mon__area(0, a);
  EXPECT_EQ(a, (tarea{set[0].area.left, set[0].area.top, set[0].area.right - 1, set[0].area.bottom - 1}));
  EXPECT_TRUE(mon__entryat(mon__primary()).primary);
  EXPECT_NE(mon__entryat(0).handle, nullptr);
  EXPECT_EQ(mon__dpi(0), 100);  // no DPI call on this system
  EXPECT_TRUE(mon__isdisplaychange(WM_DISPLAYCHANGE));
  EXPECT_TRUE(mon__isdisplaychange(WM_SETTINGCHANGE));
  EXPECT_FALSE(mon__isdisplaychange(WM_PAINT));
}

TEST_F(Monitors, OpacityAddsTheLayeredStyleAndClamps) {
  EXPECT_FALSE(mon__setopacity(nullptr, 128));
  ASSERT_TRUE(mon__canopacity());
  WNDCLASSA wc{};
  wc.lpfnWndProc = &wndproc;
  wc.lpszClassName = "montest";
  win____RegisterClassA(&wc);
  HWND w = win____CreateWindowExA(0, "montest", "x", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The window starts with extended style 0, so the setter's previous value is 0 as well.
  ASSERT_EQ(win__getwindowlong64(w, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_TRUE(mon__setopacity(w, 5));
  EXPECT_NE(win__getwindowlong64(w, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_TRUE(mon__setopacity(w, 300));
  win____DestroyWindow(w);
  EXPECT_FALSE(mon__setopacity(w, 128));  // a window that is gone
}

}  // namespace

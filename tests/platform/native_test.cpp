// Display surfaces of top-level windows under SDL's dummy driver: show states and placement, sizes,
// painting and presenting, regions, opacity, topmost, cursors and the monitor seam.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/testing_user.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_paint.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

using namespace user32;

namespace {

// One received message. `posflags` is copied out while the message is being handled, because the
// `WINDOWPOS` that `lp` points to belongs to the sender and need not outlive the call; only the
// flags may be looked at afterwards.
struct logged {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  UINT posflags;
};
// Shared by all windows of the class and without a window handle in its entries, so a test clears
// it just before the step whose messages it counts.
std::vector<logged> g_log;
// `SetUp` does not reset the paint settings below: a test that checks a colour sets it first, and
// one that sets `g_blitsource` or `g_drawnothing` puts it back.
COLORREF g_paintcolor = RGB(255, 0, 0);
// Nonzero tells `BeginPaint` that the background has been erased.
LRESULT g_erase = 1;
HDC g_blitsource = nullptr;  // when set, the paint copies it 1:1 to (5, 4) instead of filling
bool g_drawnothing = false;  // when set, the paint draws nothing at all

// Logs before handling, so messages sent in the course of handling one stand after it in the log.
LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  UINT pf = m == WM_WINDOWPOSCHANGED ? ((WINDOWPOS*)l)->flags : 0;
  g_log.push_back({m, w, l, pf});
  if (m == WM_ERASEBKGND) return g_erase;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // Even a paint that draws nothing goes through `BeginPaint` and `EndPaint`: that validates the
    // window, without which `WM_PAINT` would keep coming and `pump` would not end.
    if (g_drawnothing) {
    } else if (g_blitsource) {
      gdi32::StretchBlt(dc, 5, 4, 30, 20, g_blitsource, 0, 0, 30, 20, SRCCOPY);
    } else {
      RECT all{0, 0, 10000, 10000};
      HBRUSH b = gdi32::CreateSolidBrush(g_paintcolor);
      FillRect(dc, &all, b);  // the DC keeps drawing inside the update rectangle
      gdi32::DeleteObject(b);
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// The window starts hidden and with no size, so tests size it with `MoveWindow` and then show it.
// A `WS_POPUP` window without border styles has no frame, so client and window coordinates differ
// only by its position.
HWND makewindow(DWORD exstyle = 0) {
  // The class is registered once per process, since a second registration of the same name fails;
  // the kept result is checked at each call.
  static bool reg = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.lpszClassName = "NativeTest";
    return RegisterClassExA(&c) != 0;
  }();
  EXPECT_TRUE(reg);
  return CreateWindowExA(exstyle, "NativeTest", "", WS_POPUP | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                         nullptr, nullptr);
}

int count(UINT msg) {
  int n = 0;
  for (auto& e : g_log) n += e.msg == msg;
  return n;
}

// Dispatches until the queue is empty. Paints asked for by `InvalidateRect` are delivered here, so
// settings for a paint may still be changed until this is called.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

class Native : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each entry is bounds, work area and dpi: a 1920x1080 monitor at 96 dpi, and to its right one
    // of 2560x1440 at 144 dpi. Each work area ends 40 pixels above the bottom, so a mix-up of the
    // two rectangles shows.
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}, {{1920, 0, 4480, 1440}, {1920, 0, 4480, 1400}, 144}});
    g_log.clear();
    // Drops calls recorded before this test, so that a later take returns only its own.
    plat__testtakecalls();
  }
  void TearDown() override { plat__testsetmonitors({}); }
};

TEST_F(Native, HiddenUntilShownAndSizeMessagesOnlyForRealChanges) {
  HWND h = makewindow();
  ASSERT_TRUE(h);
  EXPECT_EQ(plat__testsdlwindowid(h), 0u);  // no display surface before the first show
  ASSERT_TRUE(MoveWindow(h, 100, 50, 200, 120, FALSE));
  EXPECT_EQ(count(WM_SIZE), 1);
  // Width in the low word, height in the high word. Using the last entry also requires `WM_SIZE`
  // to be the last message of the move.
  EXPECT_EQ(g_log.back().lp, (LPARAM)(200 | (120 << 16)));
  MoveWindow(h, 110, 60, 200, 120, FALSE);  // a move alone sends no WM_SIZE
  EXPECT_EQ(count(WM_SIZE), 1);
  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.bottom, 180);
  POINT p{5, 6};
  ClientToScreen(h, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 66);

  g_log.clear();
  // The result is the earlier visibility, not success, so the first show returns false.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
  EXPECT_NE(plat__testsdlwindowid(h), 0u);
  EXPECT_TRUE(IsWindowVisible(h));
  // The size has not changed since the log was cleared; the first show sends its own `WM_SIZE`.
  EXPECT_EQ(count(WM_SIZE), 1);
  EXPECT_EQ(count(WM_ACTIVATE), 1);
  EXPECT_EQ(count(WM_ACTIVATEAPP), 1);
  SDL_Window* sw = SDL_GetWindowFromID(plat__testsdlwindowid(h));
  ASSERT_TRUE(sw);
  EXPECT_TRUE(SDL_GetWindowFlags(sw) & SDL_WINDOW_BORDERLESS);
  int w = 0, hh = 0;
  SDL_GetWindowSize(sw, &w, &hh);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(hh, 120);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWNORMAL);

  DestroyWindow(h);
  EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(sw)), nullptr);
}

TEST_F(Native, SystemCommandsChangeTheStateTheLayerKeeps) {
  HWND h = makewindow();
  MoveWindow(h, 2000, 100, 400, 300, FALSE);  // on the second monitor
  ShowWindow(h, SW_SHOWNORMAL);
  g_log.clear();
  SendMessageA(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 1920);
  EXPECT_EQ(r.right, 4480);
  EXPECT_EQ(r.bottom, 1400);  // the work area of its monitor
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(count(WM_WINDOWPOSCHANGED), 1);
  for (auto& e : g_log) {
    if (e.msg == WM_WINDOWPOSCHANGED) {
      EXPECT_TRUE(e.posflags & 0x8000u);
    }
    if (e.msg == WM_SIZE) {
      EXPECT_EQ(e.wp, (WPARAM)SIZE_MAXIMIZED);
    }
  }
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWMAXIMIZED);
  // The normal position keeps the rectangle from before maximizing (left 2000) while the window
  // itself is at 1920; restoring relies on it.
  EXPECT_EQ(wp.rcNormalPosition.left, 2000);

  SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWMINIMIZED);

  // One restore leads from minimized straight to the normal rectangle, 2000 to 2000 + 400, though
  // the window was maximized before it was minimized.
  SendMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(h));
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 2000);
  EXPECT_EQ(r.right, 2400);
  EXPECT_EQ(GetDpiForWindow(h), 144u);
  DestroyWindow(h);
}

TEST_F(Native, PaintErasesOnceAndPresentsOnlyTheUpdateRectangle) {
  HWND h = makewindow();
  MoveWindow(h, 0, 0, 64, 48, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();  // the first paint after showing
  EXPECT_EQ(count(WM_ERASEBKGND), 1);
  // A colour the paint does not use, so that pixels the paint left alone can be told from painted
  // ones.
  ASSERT_TRUE(plat__testfillwindow(h, 0x123456));
  g_log.clear();
  g_paintcolor = RGB(0, 255, 0);
  RECT part{10, 8, 30, 20};
  InvalidateRect(h, &part, FALSE);
  pump();
  EXPECT_EQ(count(WM_PAINT), 1);
  EXPECT_EQ(count(WM_ERASEBKGND), 0);  // no erase asked
  std::vector<uint32_t> px;
  int32_t w, hh;
  ASSERT_TRUE(plat__testwindowpixels(h, px, w, hh));
  ASSERT_EQ(w, 64);
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x) {
      // Right and bottom are exclusive, as in any `RECT`: 20 by 12 pixels are painted.
      bool in = x >= 10 && x < 30 && y >= 8 && y < 20;
      ASSERT_EQ(px[y * w + x], in ? 0x00FF00u : 0x123456u) << x << "," << y;
    }
  auto pres = plat__testpresented(h);
  ASSERT_EQ(pres.size(), 1u);
  EXPECT_EQ(pres[0].left, 10);
  EXPECT_EQ(pres[0].bottom, 20);
  // Validated: no further WM_PAINT.
  g_log.clear();
  pump();
  EXPECT_EQ(count(WM_PAINT), 0);
  DestroyWindow(h);
}

// An unscaled copy from a 24-bit bitmap lands inside the update rectangle only, pixel for pixel.
TEST_F(Native, PaintCopiesFromA24BitBitmapInsideTheUpdateRectangle) {
  HWND h = makewindow();
  MoveWindow(h, 0, 0, 64, 48, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 30;
  // A negative height makes the rows run top down, so row y in memory is row y of the picture.
  bi.bmiHeader.biHeight = -20;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HDC mem = gdi32::CreateCompatibleDC(nullptr);
  HBITMAP bm = gdi32::CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bm && bits);
  gdi32::SelectObject(mem, bm);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      uint8_t* p = (uint8_t*)bits + y * 92 + x * 3;  // rows of 90 bytes padded to 92
      // Bytes are in the order blue, green, red. Green grows with y and red with x, so a copy
      // shifted by a pixel is noticed; the largest values, 19 * 8 = 152 and 29 * 8 = 232, still
      // fit a byte.
      p[0] = 100;
      p[1] = (uint8_t)(y * 8);
      p[2] = (uint8_t)(x * 8);
    }
  plat__testfillwindow(h, 0x123456);
  g_blitsource = mem;
  RECT part{10, 8, 30, 20};
  InvalidateRect(h, &part, FALSE);
  pump();
  g_blitsource = nullptr;
  std::vector<uint32_t> px;
  int32_t w, hh;
  ASSERT_TRUE(plat__testwindowpixels(h, px, w, hh));
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x) {
      bool in = x >= 10 && x < 30 && y >= 8 && y < 20;
      // The copy starts at (5, 4), so window pixel (x, y) comes from source pixel (x - 5, y - 4).
      // At (10, 8) that is (5, 4): red 40, green 32, blue 100, or 0x282064.
      uint32_t want = in ? ((uint32_t)(x - 5) * 8 << 16 | (uint32_t)(y - 4) * 8 << 8 | 100) : 0x123456u;
      ASSERT_EQ(px[y * w + x], want) << x << "," << y;
    }
  // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
  gdi32::DeleteDC(mem);
  gdi32::DeleteObject(bm);
  DestroyWindow(h);
}

// A paint of the whole window presents only what it drew; the screen is brought up to date in
// full after an erase (an expose, a size change) and never for a paint that drew nothing.
TEST_F(Native, PaintPresentsWhatItDrewUnlessTheScreenNeedsAll) {
  HWND h = makewindow();
  MoveWindow(h, 0, 0, 64, 48, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  auto pres = plat__testpresented(h);
  ASSERT_EQ(pres.size(), 1u);
  EXPECT_EQ(pres[0].right, 64);  // the first paint
  HDC mem = gdi32::CreateCompatibleDC(nullptr);
  HBITMAP bm = gdi32::CreateCompatibleBitmap(mem, 30, 20);
  gdi32::SelectObject(mem, bm);
  // One paint of the whole window and the rectangles it should present. The copy covers 5 + 30 by
  // 4 + 20, hence {5, 4, 35, 24}; the third step draws the same copy, but its erase calls for the
  // full 64x48.
  struct step {
    bool blit, nothing, erase;
    std::vector<RECT> want;
  } steps[] = {
      {true, false, false, {RECT{5, 4, 35, 24}}},
      {false, true, false, {}},
      {true, false, true, {RECT{0, 0, 64, 48}}},
      {false, false, false, {RECT{0, 0, 64, 48}}},  // a fill of everything
      {true, false, false, {RECT{5, 4, 35, 24}}},
  };
  for (const step& st : steps) {
    g_blitsource = st.blit ? mem : nullptr;
    g_drawnothing = st.nothing;
    InvalidateRect(h, nullptr, st.erase);
    g_log.clear();
    pump();
    EXPECT_EQ(count(WM_PAINT), 1);
    pres = plat__testpresented(h);
    // Must stop the test on a mismatch, as the loop below indexes `want` by the presented count.
    ASSERT_EQ(pres.size(), st.want.size());
    for (size_t i = 0; i < pres.size(); ++i) {
      EXPECT_EQ(pres[i].left, st.want[i].left);
      EXPECT_EQ(pres[i].top, st.want[i].top);
      EXPECT_EQ(pres[i].right, st.want[i].right);
      EXPECT_EQ(pres[i].bottom, st.want[i].bottom);
    }
  }
  // A new shape is presented in full once.
  SetWindowRgn(h, gdi32::CreateRectRgn(0, 0, 60, 40), FALSE);
  g_blitsource = mem;
  InvalidateRect(h, nullptr, FALSE);
  pump();
  pres = plat__testpresented(h);
  ASSERT_EQ(pres.size(), 1u);
  // The window's full width, neither the 35 where the copy ends nor the 60 of the new region.
  EXPECT_EQ(pres[0].right, 64);
  g_blitsource = nullptr;
  g_drawnothing = false;
  gdi32::DeleteDC(mem);
  gdi32::DeleteObject(bm);
  DestroyWindow(h);
}

TEST_F(Native, RegionIsTakenAndWhatLiesOutsideIsNotPresented) {
  HWND h = makewindow();
  MoveWindow(h, 0, 0, 40, 40, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  HRGN rgn = gdi32::CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
  EXPECT_EQ(SetWindowRgn(h, rgn, TRUE), 1);
  RECT box;
  EXPECT_EQ(gdi32::GetRgnBox(rgn, &box), 0);  // the window owns and freed it
  // Set after the region but before `pump`, which is when the redraw asked for by `TRUE` paints.
  g_paintcolor = RGB(0, 0, 255);
  pump();
  std::vector<uint32_t> px;
  int32_t w, hh;
  ASSERT_TRUE(plat__testwindowpixels(h, px, w, hh));
  // The corner ellipse is 20 across, so its radius is 10 and pixel (0, 0) falls outside the shape.
  EXPECT_EQ(px[0], 0u);                 // outside the rounded corner
  // Pixels read back as 0xRRGGBB, whereas a `COLORREF` keeps red in the low byte, so `RGB(0, 0,
  // 255)` appears here as 0x0000FF.
  EXPECT_EQ(px[20 * w + 20], 0x0000FFu);  // centre
  EXPECT_EQ(px[39 * w + 39], 0u);
  SetWindowRgn(h, nullptr, TRUE);
  pump();
  ASSERT_TRUE(plat__testwindowpixels(h, px, w, hh));
  EXPECT_EQ(px[0], 0x0000FFu);
  auto calls = plat__testtakecalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "region none"), calls.end());
  DestroyWindow(h);
}

TEST_F(Native, OpacityTopmostAndCursorAreRecorded) {
  HWND h = makewindow(WS_EX_LAYERED);
  MoveWindow(h, 0, 0, 50, 50, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  // Discards what sizing and showing recorded, since the list below is compared whole, order
  // included.
  plat__testtakecalls();
  // `LWA_ALPHA` alone makes the colour key argument 0 without effect.
  ASSERT_TRUE(SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA));
  ASSERT_TRUE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & (LONG)WS_EX_TOPMOST);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right, 50);  // neither moved nor sized
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_TRUE(arrow);
  // The system cursor is shared: loading it again gives the same handle.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
  SetCursor(arrow);
  SetCursor(nullptr);
  auto calls = plat__testtakecalls();
  std::vector<std::string> want{"opacity 128", "topmost 1", "cursor " + std::to_string((uintptr_t)arrow), "cursor 0"};
  EXPECT_EQ(calls, want);
  DestroyWindow(h);
}

TEST_F(Native, MonitorSeamDecidesMetricsAndDpi) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  // The virtual screen spans both monitors, from 0 to 4480.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 4480);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  UINT x = 0, y = 0;
  // Monitor handles count from 1 in the order given to `plat__testsetmonitors`, so 2 is the 144
  // dpi one and 3 names none and must fail.
  EXPECT_EQ(shcore::GetDpiForMonitor((HMONITOR)2, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 144u);
  EXPECT_NE(shcore::GetDpiForMonitor((HMONITOR)3, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoA((HMONITOR)1, &mi));
  EXPECT_EQ(mi.rcWork.bottom, 1040);
}

}  // namespace

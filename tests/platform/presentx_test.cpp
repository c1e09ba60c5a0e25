// Presents of top-level windows on a real X server (Xvfb): what a window paints reaches the screen,
// read back through the screen DC (the server's own picture, over another connection), with the
// pixels shared with the server and with plain image requests alike; a shown window maps at its first
// paint with the picture it made; the shared memory goes with the window.
// Skipped only when the X server cannot start.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/sdl.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/present_x11.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_paint.h"
#include "platform/user32/user32_window.h"
#include "platform/user32/x11own.h"
#include "support/xvfb.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <X11/extensions/XShm.h>

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

using namespace user32;

namespace {

const bool g_x = tw__xvfbforprogram();

COLORREF g_color = RGB(200, 30, 40);

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = gdi32::CreateSolidBrush(g_color);
    FillRect(dc, &ps.rcPaint, b);
    gdi32::DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

HWND makewindow(int x, int y, int w, int h) {
  static bool reg = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.lpszClassName = "PresentXTest";
    return RegisterClassExA(&c) != 0;
  }();
  EXPECT_TRUE(reg);
  return CreateWindowExA(0, "PresentXTest", "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The screen pixel at a point (RGB, as COLORREF); 0xFFFFFFFF when the copy failed.
uint32_t screenpixel(int x, int y) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 1;
  bi.bmiHeader.biHeight = -1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  HBITMAP bm = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  HDC dc = gdi32::CreateCompatibleDC(nullptr);
  gdi32::SelectObject(dc, bm);
  uint32_t v = 0xFFFFFFFFu;
  if (gdi32::BitBlt(dc, 0, 0, 1, 1, plat__screendc(), x, y, SRCCOPY)) {
    const uint32_t px = *static_cast<uint32_t*>(p);
    v = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
  }
  gdi32::DeleteDC(dc);
  gdi32::DeleteObject(bm);
  return v;
}

struct spot {
  int x, y;  // screen point
  COLORREF want;
};

// Waits (up to 5 s, pumping when asked) until every spot shows its colour; the spots that do not
// at the end, as text.
std::string settle(const std::vector<spot>& spots, bool pumping) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string bad;
  for (;;) {
    if (pumping) pump();
    bad.clear();
    for (const spot& s : spots) {
      const uint32_t got = screenpixel(s.x, s.y);
      if (got != s.want) {
        std::ostringstream o;
        o << "(" << s.x << "," << s.y << ") shows " << std::hex << got << " for " << s.want << "; ";
        bad += o.str();
      }
    }
    if (bad.empty() || std::chrono::steady_clock::now() > end) return bad;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Shared memory segments this process made, and whether each is already marked for removal.
std::vector<bool> mysegments() {
  std::vector<bool> out;
  std::ifstream f("/proc/sysvipc/shm");
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::istringstream in(line);
    long long key, id, size, cpid;
    std::string perms;
    in >> key >> id >> perms >> size >> cpid;
    if (cpid == getpid()) out.push_back((std::stoul(perms, nullptr, 8) & 01000) != 0);  // SHM_DEST
  }
  return out;
}

class PresentX : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!g_x || !plat__sdlvideo()) GTEST_SKIP() << "no X server";
    plat__xpresenttestplain(GetParam());
    g_color = RGB(200, 30, 40);
  }
  void TearDown() override { plat__xpresenttestplain(false); }
};

// The screen's colours at the window's corners and middle, read once, without waiting.
std::string showsnow(COLORREF want) {
  std::string bad;
  for (const POINT& p : {POINT{40, 50}, POINT{159, 139}, POINT{100, 95}}) {
    const uint32_t got = screenpixel(p.x, p.y);
    if (got != want) bad += std::to_string(p.x) + "," + std::to_string(p.y) + " shows " + std::to_string(got) + "; ";
  }
  return bad;
}

// A shown window maps at its first paint, and the server has its picture from the moment it shows
// it: the first look at the screen finds it painted.
TEST_P(PresentX, WindowMapsWithItsFirstFrame) {
  HWND h = makewindow(40, 50, 120, 90);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_FALSE(tw__xviewable(h));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageA(&m);
  EXPECT_TRUE(tw__xviewable(h));
  EXPECT_EQ(showsnow(g_color), "");
  // Hidden and shown again, it maps again at its next paint, with the picture of that paint.
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(tw__xviewable(h));
  g_color = RGB(20, 160, 90);
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_FALSE(tw__xviewable(h));
  pump();
  EXPECT_TRUE(tw__xviewable(h));
  EXPECT_EQ(showsnow(g_color), "");
  DestroyWindow(h);
  pump();
}

// A window resized between its showing and its first paint maps with the whole first frame of its
// new size: what was made ahead for the map at the old size is not what shows. The frame's lower
// right part, beyond the old size, has a colour of its own.
LRESULT CALLBACK twoproc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return proc(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  const RECT corner{60, 40, ps.rcPaint.right, ps.rcPaint.bottom};
  for (const auto& [r, c] : {std::pair{ps.rcPaint, g_color}, std::pair{corner, RGB(20, 160, 90)}}) {
    HBRUSH b = gdi32::CreateSolidBrush(c);
    FillRect(dc, &r, b);
    gdi32::DeleteObject(b);
  }
  EndPaint(h, &ps);
  return 0;
}

TEST_P(PresentX, WindowResizedBeforeItsFirstPaintMapsWithItsWholeFrame) {
  static const bool reg = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = twoproc;
    c.lpszClassName = "PresentXTwo";
    return RegisterClassExA(&c) != 0;
  }();
  ASSERT_TRUE(reg);
  HWND h = CreateWindowExA(0, "PresentXTwo", "", WS_POPUP, 40, 50, 60, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_FALSE(tw__xviewable(h));
  SetWindowPos(h, nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageA(&m);
  EXPECT_TRUE(tw__xviewable(h));
  std::string bad;
  for (const spot& p : {spot{45, 55, g_color}, spot{99, 89, g_color}, spot{100, 90, RGB(20, 160, 90)},
                        spot{159, 139, RGB(20, 160, 90)}, spot{140, 120, RGB(20, 160, 90)}}) {
    const uint32_t got = screenpixel(p.x, p.y);
    if (got != p.want) bad += std::to_string(p.x) + "," + std::to_string(p.y) + " shows " + std::to_string(got) + "; ";
  }
  EXPECT_EQ(bad, "");
  DestroyWindow(h);
  pump();
}

// A program with a window shown leaves the screen saver as the user set it: nothing the layer does
// for windows suspends it.
TEST_P(PresentX, AShownWindowLeavesTheScreenSaverOn) {
  HWND h = makewindow(40, 50, 120, 90);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  EXPECT_TRUE(tw__xviewable(h));
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  DestroyWindow(h);
  pump();
}

// However the first paint of a shown window is taken outside the pump's WM_PAINT, the window maps:
// a sent WM_PAINT, the program's own BeginPaint and EndPaint, or the default procedure validating
// the window unpainted (after which no WM_PAINT comes).
TEST_P(PresentX, WindowMapsHoweverItsFirstPaintIsTaken) {
  const std::pair<const char*, std::function<void(HWND)>> ways[] = {
      {"a sent WM_PAINT", [](HWND h) { SendMessageA(h, WM_PAINT, 0, 0); }},
      {"BeginPaint and EndPaint outside a WM_PAINT",
       [](HWND h) {
         PAINTSTRUCT ps;
         BeginPaint(h, &ps);
         EndPaint(h, &ps);
       }},
      {"the default procedure", [](HWND h) { DefWindowProcA(h, WM_PAINT, 0, 0); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    HWND h = makewindow(40, 50, 120, 90);
    ASSERT_TRUE(h);
    ShowWindow(h, SW_SHOWNORMAL);
    way(h);
    pump();
    EXPECT_TRUE(tw__xviewable(h));
    DestroyWindow(h);
    pump();
  }
}

// Each step changes the window; afterwards the screen shows what the window drew.
TEST_P(PresentX, PaintsReachTheScreen) {
  HWND h = makewindow(10, 20, 100, 60);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  const COLORREF red = RGB(200, 30, 40), green = RGB(20, 180, 60), blue = RGB(30, 40, 220);
  struct step {
    const char* name;
    std::function<void()> act;
    std::vector<spot> spots;
  } steps[] = {
      {"first frame", [] {}, {{10, 20, red}, {109, 79, red}}},
      {"a part painted again",
       [&] {
         g_color = green;
         RECT r{20, 10, 40, 30};
         InvalidateRect(h, &r, FALSE);
       },
       {{35, 35, green}, {49, 49, green}, {29, 29, red}, {50, 50, red}, {109, 79, red}}},
      {"a larger size",
       [&] {
         g_color = blue;
         MoveWindow(h, 10, 20, 180, 110, TRUE);
       },
       {{10, 20, blue}, {189, 129, blue}, {150, 100, blue}}},
      {"a shape", [&] { SetWindowRgn(h, gdi32::CreateRectRgn(0, 0, 90, 110), TRUE); },
       {{20, 30, blue}, {99, 129, blue}, {100, 30, RGB(0, 0, 0)}, {189, 129, RGB(0, 0, 0)}}},
      {"a part inside the shape",
       [&] {
         g_color = red;
         RECT r{10, 10, 30, 30};
         InvalidateRect(h, &r, FALSE);
       },
       {{25, 35, red}, {50, 50, blue}, {100, 30, RGB(0, 0, 0)}}},
      {"a part across the shape's edge",
       [&] {
         g_color = green;
         RECT r{70, 40, 120, 60};
         InvalidateRect(h, &r, FALSE);
       },
       {{85, 65, green}, {99, 79, green}, {105, 65, RGB(0, 0, 0)}, {50, 50, blue}, {25, 35, red}}},
      {"a smaller size",
       [&] {
         g_color = red;
         SetWindowRgn(h, nullptr, FALSE);
         MoveWindow(h, 10, 20, 50, 40, TRUE);
       },
       {{10, 20, red}, {59, 59, red}}},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(settle(s.spots, true), "") << s.name;
  }
  DestroyWindow(h);
  pump();
}

// One segment per window, marked for removal as soon as both sides hold it, gone with the window.
TEST_P(PresentX, SharedMemoryGoesWithTheWindow) {
  HWND h = makewindow(0, 0, 64, 48);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  if (GetParam()) {
    EXPECT_TRUE(mysegments().empty());
  } else {
    EXPECT_EQ(mysegments(), std::vector<bool>{true});
  }
  DestroyWindow(h);
  pump();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!mysegments().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(mysegments().empty());
}

// SDL's X connection and window of a shown top-level window.
std::pair<Display*, Window> sdlx(HWND h) {
  auto w = plat__getwindow(h);
  if (!w || !w->native) return {nullptr, 0};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w->native), &info)) return {nullptr, 0};
  return {info.info.x11.display, info.info.x11.window};
}

// The event type of the server's "done reading" report on a connection.
int completiontype(Display* d) {
  int opcode = 0, eventbase = 0, errorbase = 0;
  return XQueryExtension(d, "MIT-SHM", &opcode, &eventbase, &errorbase) ? eventbase + ShmCompletion : -1;
}

// Takes the completion events a connection holds once the server has answered all it was sent.
int completions(Display* d) {
  const int type = completiontype(d);
  XSync(d, False);
  XEvent e;
  int n = 0;
  while (XCheckTypedEvent(d, type, &e)) ++n;
  return n;
}

// A present of several rectangles asks the server for one completion event, not one for each: each
// event is read off the connection at the next paint.
TEST_P(PresentX, APresentOfSeveralRectanglesBringsOneCompletion) {
  if (GetParam()) GTEST_SKIP() << "plain images have no completion";
  HWND h = makewindow(0, 0, 120, 80);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  auto w = plat__getwindow(h);
  ASSERT_TRUE(w && w->native);
  SDL_Window* sw = static_cast<SDL_Window*>(w->native);
  plat__xpresent* p = plat__xpresentmake(sw);
  ASSERT_TRUE(p);
  plat__surface out;
  ASSERT_TRUE(plat__xpresentsurface(p, 120, 80, out));
  {
    std::lock_guard<std::mutex> g(plat__x11ownlock());
    completions(plat__x11own());
  }
  const SDL_Rect rects[] = {{0, 0, 10, 10}, {20, 20, 10, 10}, {40, 40, 30, 10}, {100, 0, 20, 80}};
  plat__xpresentput(p, rects, 4);
  {
    std::lock_guard<std::mutex> g(plat__x11ownlock());
    EXPECT_EQ(completions(plat__x11own()), 1);
  }
  // The pixels may be written again: the server has read them all.
  ASSERT_TRUE(plat__xpresentsurface(p, 120, 80, out));
  plat__xpresentend(p);
  DestroyWindow(h);
  pump();
}

// The message wait watches SDL's connection for input. A present's completion does not come there
// to wake it (the server reports it on another connection), while a pointer move still ends the
// wait at once.
TEST_P(PresentX, APresentLeavesTheWaitAloneAndInputStillEndsIt) {
  HWND h = makewindow(20, 20, 120, 80);
  ASSERT_TRUE(h);
  ShowWindow(h, SW_SHOWNORMAL);
  pump();
  const auto [sdl, xw] = sdlx(h);
  ASSERT_TRUE(sdl && xw);
  while (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) != WAIT_TIMEOUT) pump();
  EXPECT_EQ(completions(sdl), 0);
  RECT r{10, 10, 50, 30};
  InvalidateRect(h, &r, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageA(&m);
  // The server has done the put and sent its report, wherever it goes; SDL's connection has none.
  {
    std::lock_guard<std::mutex> g(plat__x11ownlock());
    XSync(plat__x11own(), False);
  }
  EXPECT_EQ(completions(sdl), 0);
  pollfd f{ConnectionNumber(sdl), POLLIN, 0};
  EXPECT_EQ(poll(&f, 1, 0), 0);
  // Another client sends a pointer move, as the server would pass on the pointer's.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.window = xw;
  e.xmotion.x = 30;
  e.xmotion.y = 30;
  e.xmotion.same_screen = True;
  XSendEvent(other, xw, False, PointerMotionMask, &e);
  XSync(other, False);
  const uint64_t t0 = tw__nowms();
  bool moved = false;
  while (!moved && tw__nowms() - t0 < 3000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 3000, QS_ALLINPUT);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      moved = moved || m.message == WM_MOUSEMOVE;
      DispatchMessageA(&m);
    }
  }
  EXPECT_TRUE(moved) << "the move never came out of the pump";
  EXPECT_LT(tw__nowms() - t0, 1000u) << "the wait ran to its time-out";
  XCloseDisplay(other);
  DestroyWindow(h);
  pump();
}

INSTANTIATE_TEST_SUITE_P(Images, PresentX, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "plain" : "shared"; });

}  // namespace

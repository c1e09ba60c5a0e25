// The window system: start-up size and place, show states, placement saving, the window
// procedure's closing rules, hit zones, bounds limits and destruction.
#include "platform/core/testing_user.h"
#include "platform/user32/user32_window.h"
#include "wendgui/guitest.h"
#include "wendroot/vars8.h"
#include "wendshell/monitors.h"

namespace {

class System : public GuiTest {};

TEST_F(System, StartSizeScalesWithTheMonitorAndStaysInItsWorkArea) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(1500, 980);
  ASSERT_TRUE(s && s->handle);
  EXPECT_EQ(s->clientwidth, 1500);
  EXPECT_EQ(s->clientheight, 944);
  EXPECT_EQ(s->left(), (1920 - 1500) / 2);
  EXPECT_EQ(s->top(), (1040 - 944) / 2);
  EXPECT_FALSE(win____IsWindowVisible(s->handle));
  EXPECT_EQ(s->showstate(), 'h');
  char cls[32] = {};
  std::string name;
  gui__infovalue("name", name);
  EXPECT_EQ(s->captiontext, name);
  (void)cls;
  obj__freeandnil(s);

  // 2560 x 1440 at 144 DPI with a 1400-high work area: 2250 wide, and no taller than the work area.
  plat__testsetmonitors({{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 144}});
  mon__scan();
  s = obj__make<tbasicsystem>(1500, 980);
  EXPECT_EQ(s->clientwidth, 2250);
  EXPECT_EQ(s->clientheight, 1400);
  EXPECT_EQ(s->top(), 0);
  EXPECT_EQ(s->dpi(), 144);
  // The first system's scale check starts from its own DPI: nothing changed a second later.
  EXPECT_FALSE(s->scalecheck());
  obj__freeandnil(s);
}

TEST_F(System, NoRegionIsFreedAndCountedOnlyOnce) {
  const int32_t before = track__count(80);
  HRGN none = nullptr;
  gui__freeregion(none);  // a null handle was never a region made
  EXPECT_EQ(none, (HRGN)1);
  EXPECT_EQ(track__count(80), before);
  HRGN r = gui__newregion(0, 0, 9, 9, false);
  EXPECT_EQ(track__count(80), before + 1);
  gui__freeregion(r);
  gui__freeregion(r);
  EXPECT_EQ(track__count(80), before);
}

TEST_F(System, ShowStatesAndWhatThePositionSaveWrites) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(800, 600);
  s->setshowstate('x');  // unknown codes act as 'n'
  EXPECT_EQ(s->showstate(), 'n');
  EXPECT_TRUE(win____IsWindowVisible(s->handle));
  tvars8* store = gui__sysstore();
  s->savewindowpos();
  EXPECT_EQ(store->getint("width"), 800);
  EXPECT_EQ(store->getint("height"), 578);  // 600 x 1040 / 1080
  EXPECT_EQ(store->getint("left"), s->left());
  EXPECT_EQ(store->getint("wh.scale"), 100);
  s->setshowstate('+');
  EXPECT_EQ(s->showstate(), '+');
  EXPECT_EQ(s->clientwidth, 1920);
  EXPECT_EQ(s->clientheight, 1040);
  s->setshowstate('f');
  EXPECT_EQ(s->showstate(), 'f');
  s->setshowstate('-');
  EXPECT_EQ(s->showstate(), 'h');  // a minimised window reads 'h'
  store->setint("width", 1);
  s->savewindowpos();
  EXPECT_EQ(store->getint("width"), 1);
  s->setshowstate('n');
  EXPECT_EQ(s->showstate(), 'n');
  EXPECT_EQ(s->clientwidth, 800);
  obj__freeandnil(s);
}

TEST_F(System, CloseAndAltF4NeverCloseTheWindow) {
  auto* s = obj__make<tbasicsystem>(400, 300);
  HWND h = s->handle;
  EXPECT_EQ(win____SendMessageA(h, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(win____SendMessageA(h, WM_SYSKEYDOWN, 0x73, (LPARAM)1 << 29), 0);
  EXPECT_EQ(win____SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
  EXPECT_TRUE(plat__getwindow(h) != nullptr);
  obj__freeandnil(s);
}

TEST_F(System, EdgeZonesReadTheRawPointer) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(800, 600);
  tarea r;
  s->windowrect(r);
  int32_t c = 6;  // no frame yet: six pixels at scale 1
  int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  struct row {
    int32_t x, y;
    LRESULT want;
  } rows[] = {{r.left, r.top, HTTOPLEFT},          {r.right, r.top, HTTOPRIGHT},
              {r.right, r.bottom, HTBOTTOMRIGHT},  {r.left, r.bottom, HTBOTTOMLEFT},
              {r.left + c, my, HTLEFT},            {r.right - c, my, HTRIGHT},
              {mx, r.top + c, HTTOP},              {mx, r.bottom - c, HTBOTTOM},
              {r.left + c + 1, my, HTCLIENT},      {mx, my, HTCLIENT}};
  for (auto& w : rows) {
    plat__testsetpointer(w.x, w.y);
    EXPECT_EQ(s->edgezones(true, false), w.want) << w.x << "," << w.y;
  }
  plat__testsetpointer(mx, my);
  EXPECT_EQ(s->edgezones(true, true), HTCAPTION);
  EXPECT_EQ(s->edgezones(false, false), HTCLIENT);
  obj__freeandnil(s);
}

TEST_F(System, BoundsStayBetweenTheMinimumAndTheDesktop) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(400, 300);
  s->setbounds(10, 10, 5, 5);
  EXPECT_EQ(s->clientwidth, 32);
  EXPECT_EQ(s->clientheight, 32);
  s->setbounds(0, 0, 5000, 5000);
  EXPECT_EQ(s->clientwidth, 1920);
  EXPECT_EQ(s->clientheight, 1080);
  RECT sizing{100, 100, 110, 105};
  win____SendMessageA(s->handle, WM_SIZING, 0, (LPARAM)&sizing);
  EXPECT_EQ(sizing.right, 131);
  EXPECT_EQ(sizing.bottom, 131);
  obj__freeandnil(s);
}

// A main window with a minimum size of its own: the bounds keep to it, the window manager is told
// it (within the desktop), and a move asked for below it gives it. A main window without one
// leaves the window manager's minimum as it was.
TEST_F(System, AMainWindowsMinimumSizeHoldsForBoundsMovesAndTheWindowManager) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(1000, 800);
  probe* m = gui__newprobe(s, "main");
  m->setwindowkind(1);
  s->mainwindow_ = m;
  auto asked = [&] {
    MINMAXINFO mm{};
    mm.ptMinTrackSize = POINT{12, 12};
    win____SendMessageA(s->handle, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
    return mm.ptMinTrackSize;
  };
  EXPECT_EQ(asked().x, 12) << "no minimum of its own";
  const int32_t b = s->frameborder();
  const struct {
    int32_t minwidth, minheight, wantwidth, wantheight;
  } rows[] = {{700, 500, 2 * b + 700, 2 * b + 500}, {5000, 300, 1920, 2 * b + 300}, {0, 400, 2 * b + 32, 2 * b + 400}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.minwidth) + " x " + std::to_string(r.minheight));
    m->minwidth = r.minwidth;
    m->minheight = r.minheight;
    EXPECT_EQ(asked().x, r.wantwidth);
    EXPECT_EQ(asked().y, r.wantheight);
    s->setbounds(10, 10, 5, 5);
    EXPECT_EQ(s->clientwidth, r.wantwidth);
    EXPECT_EQ(s->clientheight, r.wantheight);
    win____MoveWindow(s->handle, 0, 0, 5, 4, TRUE);
    RECT w{};
    win____GetWindowRect(s->handle, &w);
    EXPECT_EQ(w.right - w.left, r.wantwidth);
    EXPECT_EQ(w.bottom - w.top, r.wantheight);
  }
  s->mainwindow_ = nullptr;
  obj__freeandnil(s);
}

TEST_F(System, DestructionUnlistsAndDestroysEverything) {
  int32_t timers = gui__timercount();
  int32_t systems = track__count(99);
  auto* s = obj__make<tbasicsystem>(400, 300);
  EXPECT_EQ(gui__timercount(), timers + 1);
  EXPECT_EQ(track__count(99), systems + 1);
  HWND h = s->handle;
  probe* p = gui__newprobe(s, "p");
  (void)p;
  obj__freeandnil(s);
  EXPECT_EQ(gui__timercount(), timers);
  EXPECT_EQ(track__count(99), systems);
  EXPECT_FALSE(plat__getwindow(h) != nullptr);
  tbasicsystem* found = nullptr;
  EXPECT_FALSE(gui__systemofhandle(h, found));
}

}  // namespace

// The window system: start-up size and place, show states, placement saving, the window
// procedure's closing rules, hit zones, bounds limits and destruction.
#include <random>

#include "platform/core/testing_user.h"
#include "platform/user32/user32_window.h"
#include "wendgui/guitest.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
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

// The bounds stay between the minimum and the work area (1920 x 1040 here, below a task bar); a
// window whose size changes is moved as far as it must to stay on the work area, while a move
// alone goes where it was asked.
TEST_F(System, BoundsStayBetweenTheMinimumAndTheWorkArea) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(400, 300);
  s->setbounds(10, 10, 5, 5);
  EXPECT_EQ(s->clientwidth, 32);
  EXPECT_EQ(s->clientheight, 32);
  s->setbounds(0, 0, 5000, 5000);
  EXPECT_EQ(s->clientwidth, 1920);
  EXPECT_EQ(s->clientheight, 1040);
  s->setbounds(1500, 900, 800, 600);
  EXPECT_EQ(s->left(), 1120);
  EXPECT_EQ(s->top(), 440);
  s->setbounds(1800, 1000, 800, 600);  // the same size: only moved
  EXPECT_EQ(s->left(), 1800);
  EXPECT_EQ(s->top(), 1000);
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
  } rows[] = {{700, 500, 2 * b + 700, 2 * b + 500},
              {5000, 300, 1920, 2 * b + 300},
              {0, 400, 2 * b + 32, 2 * b + 400},
              {700, 1200, 2 * b + 700, 1040}};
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
    // Where the work area is smaller than the least size, the main window fills the window and
    // no more.
    m->layouttree();
    EXPECT_LE(m->area.right, s->clientwidth - 1);
    EXPECT_LE(m->area.bottom, s->clientheight - 1);
  }
  s->mainwindow_ = nullptr;
  obj__freeandnil(s);
}

// A placement kept from another run is brought onto the work area wherever it no longer fits
// (another screen, another panel), and kept as it was where it does.
TEST_F(System, AKeptPlacementThatNoLongerFitsIsBroughtOntoTheWorkArea) {
  plat__testsetmonitors({{{0, 0, 1366, 768}, {0, 27, 1366, 720}, 96}});
  mon__scan();
  // The shell restores a kept placement through the GUI's hook.
  const app__hooktable before = app__gethooks();
  app__hooktable hooks = before;
  gui__installhooks(hooks);
  app__sethooks(hooks);
  auto* s = obj__make<tbasicsystem>(800, 600);
  s->setshowstate('n');
  const struct {
    int32_t l, t, w, h;    // kept
    int32_t wl, wt, ww, wh;  // given
  } rows[] = {{100, 80, 900, 600, 100, 80, 900, 600},    {1200, 700, 900, 600, 466, 120, 900, 600},
              {-900, -300, 900, 600, 0, 27, 900, 600},   {210, 50, 1500, 980, 0, 27, 1366, 693},
              {5000, 5000, 400, 300, 966, 420, 400, 300}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.l) + "," + std::to_string(r.t) + " " + std::to_string(r.w) + "x" + std::to_string(r.h));
    app__hooks().guisetbounds(s, r.l, r.t, r.w, r.h);
    EXPECT_EQ(s->left(), r.wl);
    EXPECT_EQ(s->top(), r.wt);
    EXPECT_EQ(s->clientwidth, r.ww);
    EXPECT_EQ(s->clientheight, r.wh);
  }
  obj__freeandnil(s);
  app__sethooks(before);
}

// A panel that comes, grows or goes (the layer's WM_SETTINGCHANGE) and a move onto another monitor:
// the window fits the room it has now, and grows back to the size it had when the room allows; a
// maximised window takes the new work area.
TEST_F(System, TheWindowFollowsItsWorkAreaAndItsMonitor) {
  mon__scan();
  auto* s = obj__make<tbasicsystem>(1500, 980);
  s->setshowstate('n');
  const int32_t w0 = s->clientwidth, h0 = s->clientheight, l0 = s->left();
  ASSERT_EQ(h0, 944);
  // A tall panel at the bottom.
  plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 700}, 96}});
  win____SendMessageA(s->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_TRUE(gui__inworkarea(s, RECT{0, 0, 1920, 700}));
  EXPECT_EQ(s->clientheight, 700);
  EXPECT_EQ(s->clientwidth, w0);
  // It goes: the window has its size back, where it was.
  plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 96}});
  win____SendMessageA(s->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(s->clientwidth, w0);
  EXPECT_EQ(s->clientheight, h0);
  EXPECT_EQ(s->left(), l0);
  // Maximised, it takes the work area a new panel leaves.
  s->setshowstate('+');
  plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 30, 1920, 1080}, 96}});
  win____SendMessageA(s->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(s->top(), 30);
  EXPECT_EQ(s->clientheight, 1050);
  s->setshowstate('n');
  // A second, smaller monitor to the right; the window is dragged onto it: within a second it
  // fits that monitor's work area.
  plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}, {{1920, 0, 3200, 720}, {1920, 0, 3200, 690}, 96}});
  mon__scan();
  s->keeponscreen();
  win____MoveWindow(s->handle, 2000, 100, s->clientwidth, s->clientheight, TRUE);
  s->syncsize();
  s->keeponscreen();
  EXPECT_TRUE(gui__inworkarea(s, RECT{1920, 0, 3200, 690}));
  EXPECT_EQ(s->clientwidth, 1280);
  EXPECT_EQ(s->clientheight, 690);
  obj__freeandnil(s);
}

// Random layouts of two monitors (each 640 x 480 to 2560 x 1440, side by side or one above the
// other) under one work area for the whole desktop that cuts panels off its top and bottom, as the
// window manager's _NET_WORKAREA does; a main window whose least size is 400 x 300 to 1800 x 1300
// (the player's 800 x 600 at any scale). The window is placed onto one monitor, then placed onto
// the other, sized where it stands past its monitor's edge, or dragged and brought into the room of
// the monitor that holds most of it. Each time it lies within the work area of the monitor it went
// to (sized where it stood, of the monitor it was on; dragged so that it still lies mostly on its
// own monitor, it keeps the place the drag gave), it is at least its least size wherever that work
// area has the room, and the least size the window manager is told fits that work area.
TEST_F(System, RandomLayoutsOfTwoMonitorsKeepTheWindowAndItsLeastSizeToItsMonitor) {
  std::mt19937 rng(4242);
  const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto* s = obj__make<tbasicsystem>(800, 600);
  probe* m = gui__newprobe(s, "main");
  m->setwindowkind(1);
  s->mainwindow_ = m;
  s->setshowstate('n');
  int32_t cases = 0, faults = 0;
  std::string first;
  // Checks the window against the work area of monitor `on`: its size, and unless it was dragged
  // where it still lies mostly on its own monitor, its place.
  const auto check = [&](const char* what, int32_t on, const std::string& layout, bool placed = true) {
    ++cases;
    tarea wa;
    mon__workarea(on, wa);
    const RECT work{wa.left, wa.top, wa.right + 1, wa.bottom + 1};
    const ::testing::AssertionResult kept = gui__keepstowork(s, m, work, placed);
    if (!kept && !faults++) first = layout + ", " + what + ", on monitor " + std::to_string(on) + ": " + kept.message();
  };
  for (int32_t i = 0; i < 1000; ++i) {
    const int32_t w0 = pick(640, 2560), h0 = pick(480, 1440), w1 = pick(640, 2560), h1 = pick(480, 1440);
    const bool below = pick(0, 1) == 1;
    const RECT a0{0, 0, w0, h0};
    const int32_t off = pick(0, 200);
    const RECT a1 = below ? RECT{off, h0, off + w1, h0 + h1} : RECT{w0, off, w0 + w1, off + h1};
    const RECT desk{0, 0, std::max(a0.right, a1.right), std::max(a0.bottom, a1.bottom)};
    const RECT all{0, pick(0, 40), desk.right, desk.bottom - pick(0, 60)};
    const auto within = [&](const RECT& a) {
      return RECT{std::max(a.left, all.left), std::max(a.top, all.top), std::min(a.right, all.right),
                  std::min(a.bottom, all.bottom)};
    };
    plat__testsetmonitors({{a0, within(a0), 96}, {a1, within(a1), 96}});
    mon__scan();
    m->minwidth = pick(400, 1800);
    m->minheight = pick(300, 1300);
    const std::string layout = "layout " + std::to_string(i) + " (" + std::to_string(w0) + "x" + std::to_string(h0) +
                               (below ? " above " : " beside ") + std::to_string(w1) + "x" + std::to_string(h1) +
                               ", least " + std::to_string(m->minwidth) + "x" + std::to_string(m->minheight) + ")";
    // A placement from a monitor's work area, of any size: it goes to the monitor that holds most
    // of it.
    const auto placeon = [&](int32_t mon) {
      tarea wa;
      mon__workarea(mon, wa);
      const int32_t l = pick(wa.left, wa.right), t = pick(wa.top, wa.bottom), w = pick(300, 2600), h = pick(200, 1500);
      s->setplacement(l, t, w, h);
      return mon__bestfor(tarea{l, t, l + w - 1, t + h - 1});
    };
    const int32_t from = placeon(pick(0, 1));
    check("placed", from, layout);
    const int32_t to = 1 - from;
    switch (pick(0, 2)) {
      case 0:
        check("placed again", placeon(to), layout);
        break;
      case 1:
        s->setbounds(s->left(), s->top(), pick(s->clientwidth, 3000), pick(s->clientheight, 2000));
        check("sized where it stands", from, layout);
        break;
      default: {
        tarea wa, r;
        mon__workarea(to, wa);
        win____MoveWindow(s->handle, pick(wa.left, wa.right - 100), pick(wa.top, wa.bottom - 100), s->clientwidth,
                          s->clientheight, TRUE);
        s->syncsize();
        s->windowrect(r);
        const int32_t on = mon__bestfor(r);
        s->keeponscreen();
        check("dragged", on, layout, on != from);
      }
    }
  }
  EXPECT_EQ(faults, 0) << "of " << cases << "; the first: " << first;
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

// Two monitors of different sizes on a real X server (Xvfb, one 3286 x 1080 screen): the RandR
// monitors 1920 x 1080 at 0, 0 and 1366 x 768 at 1920, 0, set as `xrandr --setmonitor NAME GEOMETRY
// none` sets them (neither takes the screen's output, so the output's own monitor over the whole
// screen stays, and it is the primary), and one work area for the whole desktop, as a window
// manager publishes _NET_WORKAREA (one rectangle a desktop): the screen less a 40-pixel task bar
// along the bottom of the larger monitor. The monitors are the two, each with its part of the work
// area; the window starts centred on the monitor under the pointer; at every scale from Normal to
// 200 % on either monitor, and after it is placed or dragged onto the other, it lies within the
// work area of its monitor, with its least size (the player's 800 x 600 at the scale) within it too.
// With "multimonitor" on, the window may span both. Skipped only when the X server cannot start.
#include <chrono>
#include <map>
#include <thread>

#include "support/xvfb.h"
#include "wendgui/guitest.h"
#include "wendgui/syssettings.h"
#include "wendshell/monitors.h"

// After googletest: the X library's macros (None) would break its headers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

namespace {

const RECT kleft{0, 0, 1920, 1080}, kright{1920, 0, 3286, 768};
const RECT kleftwork{0, 0, 1920, 1040}, krightwork = kright;

// The server with the two monitors and the work area, set up once for the program.
struct twomonitors : ::testing::Environment {
  bool up = false;
  void SetUp() override {
    if (!tw__startxvfb("3286x1080x24")) return;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* res = XRRGetScreenResources(d, root);
    if (res && res->noutput >= 1) XRRSetOutputPrimary(d, root, res->outputs[0]);
    if (res) XRRFreeScreenResources(res);
    for (const auto& [name, r] : {std::pair{"LEFT", kleft}, std::pair{"RIGHT", kright}}) {
      XRRMonitorInfo* m = XRRAllocateMonitor(d, 0);
      m->name = XInternAtom(d, name, False);
      m->x = r.left;
      m->y = r.top;
      m->width = r.right - r.left;
      m->height = r.bottom - r.top;
      m->mwidth = m->width * 254 / 960;  // 96 DPI
      m->mheight = m->height * 254 / 960;
      XRRSetMonitor(d, root, m);
      XFree(m);
    }
    long work[] = {0, 0, 3286, 1040};
    XChangeProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(work), 4);
    XSync(d, False);
    XCloseDisplay(d);
    up = true;
  }
  void TearDown() override { tw__stopxvfb(); }
};
twomonitors* const g_x = static_cast<twomonitors*>(::testing::AddGlobalTestEnvironment(new twomonitors));

std::map<std::string, std::string>& settings() {
  static std::map<std::string, std::string> m;
  return m;
}

std::string text(const tarea& r) {
  return std::to_string(r.right - r.left + 1) + "x" + std::to_string(r.bottom - r.top + 1) + "+" +
         std::to_string(r.left) + "+" + std::to_string(r.top);
}

// The GUI on the server's monitors (not the fixture's fake one), with the settings the test sets.
class TwoMonitors : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    plat__testsetmonitors({});
    hooks = app__gethooks();
    app__hooktable t = hooks;
    gui__installhooks(t);  // the monitor table asks the GUI for "multimonitor"
    app__sethooks(t);
    settings() = {{"round", "0"}, {"32bit", "1"}, {"brightness", "100"}, {"scalemode", "3"}, {"hint", "0"},
                  {"focusedopacity", "255"}, {"unfocusedopacity", "255"}, {"multimonitor", "0"}};
    gui__settingsseam s;
    s.syssetting = [](const std::string& k) {
      auto it = settings().find(k);
      return it == settings().end() ? std::string() : it->second;
    };
    gui__setsettingsseam(s);
    mon__scan();
  }
  void TearDown() override {
    GuiTest::TearDown();
    app__sethooks(hooks);
  }
  app__hooktable hooks;
  void beatfor(int64_t total) {
    for (int64_t t = 0; t < total; t += 50) {
      advance(50);
      gui__runtimers();
      pump();
    }
  }
};

// The window system as the player makes it, with a main window whose least size is 800 x 600 at
// the GUI's scale, shown in normal state.
struct player {
  tbasicsystem* s;
  probe* main;
  player() : s(obj__make<tbasicsystem>(1500, 980)), main(gui__newprobe(s, "main")) {
    main->setwindowkind(1);
    s->mainwindow_ = main;
    syncminimum();
    s->setshowstate('n');
  }
  ~player() {
    s->mainwindow_ = nullptr;
    obj__freeandnil(s);
  }
  // The owner's part, as the player does it on its refresh: the least size at the scale in force.
  void syncminimum() {
    main->minwidth = gui__scaled(800);
    main->minheight = gui__scaled(600);
    int32_t w = 0, h = 0;
    s->wantedsize(w, h);
    s->setbounds(s->left(), s->top(), w, h);
  }
  void fits(const RECT& work, const std::string& when) const {
    EXPECT_TRUE(gui__keepstowork(s, main, work)) << when;
  }
};

TEST_F(TwoMonitors, TheMonitorsAreTheTwoEachWithItsPartOfTheWorkArea) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  ASSERT_EQ(mon__count(), 2);
  const RECT areas[] = {kleft, kright}, works[] = {kleftwork, krightwork};
  for (int32_t i = 0; i < 2; ++i) {
    const mon__entry e = mon__entryat(i);
    EXPECT_EQ(text(e.area), text(tarea{areas[i].left, areas[i].top, areas[i].right - 1, areas[i].bottom - 1}));
    EXPECT_EQ(text(e.workarea), text(tarea{works[i].left, works[i].top, works[i].right - 1, works[i].bottom - 1}));
  }
  EXPECT_EQ(mon__primary(), 0);  // the part that takes the place of the whole screen's monitor
}

TEST_F(TwoMonitors, TheWindowStartsCentredOnTheMonitorUnderThePointer) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  const struct {
    const char* where;
    POINT pointer;
    bool multimonitor;
    const char* window;
  } rows[] = {
      {"on the larger monitor", {960, 540}, false, "1500x944+210+48"},
      // 1500 x 980 for a 1920 x 1080 work area, on 1366 x 768.
      {"on the smaller monitor", {2600, 300}, false, "1067x697+2069+35"},
      {"below the smaller monitor, on none", {2600, 900}, false, "1500x944+210+48"},
      {"with multimonitor on: the whole desktop", {960, 540}, true, "1500x944+893+48"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    settings()["multimonitor"] = r.multimonitor ? "1" : "0";
    plat__testsetpointer(r.pointer.x, r.pointer.y);
    auto* s = obj__make<tbasicsystem>(1500, 980);
    tarea a;
    s->windowrect(a);
    EXPECT_EQ(text(a), r.window);
    obj__freeandnil(s);
  }
}

// The real pointer, not the test's: put where the user put it (a warp on the server) before any
// event of it reached the program, GetCursorPos tells where it is, and the window starts centred on
// the monitor it is on.
TEST_F(TwoMonitors, TheRealPointerBeforeAnyEventDecidesTheStartMonitor) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  plat__testclearpointer();
  const struct {
    const char* where;
    POINT pointer;
    const char* window;
  } rows[] = {
      {"on the smaller monitor", {2600, 300}, "1067x697+2069+35"},
      {"on the larger monitor", {500, 700}, "1500x944+210+48"},
      {"on the smaller monitor again", {3200, 20}, "1067x697+2069+35"},
  };
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, r.pointer.x, r.pointer.y);
    XSync(d, False);
    POINT p{-1, -1};
    ASSERT_TRUE(win____GetCursorPos(&p));
    EXPECT_EQ(p.x, r.pointer.x);
    EXPECT_EQ(p.y, r.pointer.y);
    auto* s = obj__make<tbasicsystem>(1500, 980);
    tarea a;
    s->windowrect(a);
    EXPECT_EQ(text(a), r.window);
    obj__freeandnil(s);
  }
  XCloseDisplay(d);
}

TEST_F(TwoMonitors, AtEveryScaleAndAfterEveryMoveTheWindowKeepsToItsMonitor) {
  if (!g_x->up) GTEST_SKIP() << "no X server";
  const struct {
    const char* name;
    POINT pointer;
    RECT work;
    RECT otherwork;
  } monitors[] = {{"larger", {960, 540}, kleftwork, krightwork}, {"smaller", {2600, 300}, krightwork, kleftwork}};
  for (const auto& m : monitors) {
    SCOPED_TRACE(std::string("started on the ") + m.name + " monitor");
    settings()["scalemode"] = "3";
    plat__testsetpointer(m.pointer.x, m.pointer.y);
    player p;
    beatfor(200);
    p.fits(m.work, "at Normal");
    for (const char* mode : {"4", "5", "6", "7"}) {
      SCOPED_TRACE(std::string("scale mode ") + mode);
      settings()["scalemode"] = mode;
      gui__requestscalechange();
      beatfor(200);
      p.fits(m.work, "as the scale changed");
      p.syncminimum();
      p.fits(m.work, "with the owner's least size");
    }
    // At 200 %, placed onto the other monitor (a placement kept from the last run).
    int32_t w = 0, h = 0;
    p.s->wantedsize(w, h);
    p.s->setplacement(m.otherwork.left + 50, m.otherwork.top + 50, w, h);
    p.fits(m.otherwork, "placed onto the other monitor");
    // Dragged back by the user (the server moves it): within a second it fits its monitor again,
    // as large as it was asked to be.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* win = SDL_GetWindowFromID(plat__testsdlwindowid(p.s->handle));
    ASSERT_TRUE(win && SDL_GetWindowWMInfo(win, &info));
    XMoveWindow(d, info.info.x11.window, m.work.left + 100, m.work.top + 20);
    XSync(d, False);
    XCloseDisplay(d);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p.s->left() != m.work.left + 100 && std::chrono::steady_clock::now() < end) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(p.s->left(), m.work.left + 100) << "the move did not reach the window";
    beatfor(1200);
    p.syncminimum();
    p.fits(m.work, "dragged back");
    // Back at Normal.
    settings()["scalemode"] = "3";
    gui__requestscalechange();
    beatfor(200);
    p.syncminimum();
    p.fits(m.work, "back at Normal");
  }
}

}  // namespace

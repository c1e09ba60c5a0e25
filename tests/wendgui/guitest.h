// A GUI unit started headless: a fixed 1920 x 1080 monitor (work area 1920 x 1040, 96 DPI), a
// program folder of the test's own, a fake clock the test advances, and error reports captured.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/testing.h"
#include "platform/core/testing_user.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendgui/wendgui.h"
#include "wendimg/image.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

inline std::vector<std::string>& gui__testerrors() {
  static std::vector<std::string> v;
  return v;
}

class GuiTest : public ::testing::Test {
 protected:
  int64_t clockms = 1000000;
  void SetUp() override {
    win__apistart();
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}});
    plat__testsetpointer(960, 540);
    plat__testsetexepath(tw__testdir(std::string("gui_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         "/tunewick.exe");
    plat__testsetcounter(clockms * 10000);
    time__ms64();  // the cached clock follows the fake one
    gui__testerrors().clear();
    app__setshowerrorhook([](const std::string& t) { gui__testerrors().push_back(t); });
    gui__testreset();
    gui__resetseams();
    if (!fd__started()) fd__start();
    gui__start();
    // Loading the settings at the start asks the first beat to apply them again; a test begins
    // settled, with the looks and seams it set up itself.
    gui__resetbeatstate();
  }
  void TearDown() override {
    gui__stop();
    gui__testreset();
    gui__resetseams();
    app__setshowerrorhook(nullptr);
    plat__testclearcounter();
    plat__testclearpointer();
    plat__testsetmonitors({});
    plat__testsetexepath("");
  }
  void advance(int64_t ms) {
    clockms += ms;
    plat__testsetcounter(clockms * 10000);
    time__ms64();  // refresh the cached clock
  }
  // Pumps the window messages until none is left (paints included).
  static void pump() {
    MSG m;
    while (win____PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&m);
  }
  // The loop of an idle program for `ms`: each turn comes at the time the GUI's timer table named,
  // never sooner; messages already posted are taken first, as the loop's wait would end at once
  // for them. Gives the number of turns.
  int32_t runidle(int64_t ms) {
    const int64_t end = clockms + ms;
    int32_t turns = 0;
    pump();
    for (;;) {
      const int64_t next = std::max(gui__timerturn(), clockms + 1);
      if (next > end) {
        advance(end - clockms);
        return turns;
      }
      advance(next - clockms);
      ++turns;
      appbusy = clockms <= appbusyuntil;  // as housekeeping keeps it
      gui__runtimers();
      pump();
    }
  }
};

// A control counting its operations, for construction, recursion and destruction tests.
struct probe : tbasiccontrol {
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  std::string name;
  int32_t statewhilecreating = -1;
  int32_t layouts = 0;
  int32_t fill = -1;  // a plain fill colour for paint, -1 for the base paint
  const char* classname() const override { return "probe"; }
  tbasiccontrol* createex(tobjectex* p, bool finish) override {
    tbasiccontrol::createex(p, false);
    statewhilecreating = state;
    if (finish) finishcreate();
    return this;
  }
  void cleanup() override { log().push_back("cleanup " + name); }
  void layout() override {
    ++layouts;
    tbasiccontrol::layout();
  }
  void paint() override {
    if (fill < 0) return tbasiccontrol::paint();
    tarea l;
    localrect(l);
    drawfill(l, fill, false);
  }
  void destroy() override {
    log().push_back("free " + name);
    tbasiccontrol::destroy();
  }
};

inline probe* gui__newprobe(tobjectex* parent, const std::string& name) {
  auto* p = new probe();
  p->name = name;
  p->create(parent);
  return p;
}

// The system's first control of type T that is not gone, or null.
template <class T>
T* gui__findcontrol(tbasicsystem* s) {
  for (int32_t i = 0; i < s->controlcount; ++i)
    if (auto* c = dynamic_cast<T*>(s->control(i)); c && !c->gone()) return c;
  return nullptr;
}

// Whether the system's window rectangle lies within the work area `work` (right and bottom
// exclusive), with both in the message when it does not.
inline ::testing::AssertionResult gui__inworkarea(tbasicsystem* s, const RECT& work) {
  tarea r;
  s->windowrect(r);
  if (r.left >= work.left && r.top >= work.top && r.right <= work.right - 1 && r.bottom <= work.bottom - 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window (" << r.left << ", " << r.top << ", " << r.right << ", "
                                       << r.bottom << ") is not within the work area (" << work.left << ", "
                                       << work.top << ", " << work.right << ", " << work.bottom << ")";
}

// Whether a system's window keeps to a work area (right and bottom exclusive) with the least size
// its main window `main` gives: it lies within the work area (unless `place` is false: then only
// its size is asked), it is at least its least size wherever the work area has the room, and the
// least size the window manager is told (WM_GETMINMAXINFO) fits the work area.
inline ::testing::AssertionResult gui__keepstowork(tbasicsystem* s, const tbasiccontrol* main, const RECT& work,
                                                   bool place = true) {
  tarea r;
  s->windowrect(r);
  const int32_t ww = work.right - work.left, wh = work.bottom - work.top;
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1, b = s->frameborder();
  MINMAXINFO mm{};
  win____SendMessageA(s->handle, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  const bool inside =
      r.left >= work.left && r.top >= work.top && r.right <= work.right - 1 && r.bottom <= work.bottom - 1;
  if ((inside || !place) && w <= ww && h <= wh && w >= std::min(2 * b + main->minwidth, ww) &&
      h >= std::min(2 * b + main->minheight, wh) && mm.ptMinTrackSize.x <= ww && mm.ptMinTrackSize.y <= wh)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window " << w << "x" << h << "+" << r.left << "+" << r.top << " (least "
                                       << mm.ptMinTrackSize.x << "x" << mm.ptMinTrackSize.y << ", the main window's "
                                       << 2 * b + main->minwidth << "x" << 2 * b + main->minheight
                                       << ") does not keep to the work area " << ww << "x" << wh << "+" << work.left
                                       << "+" << work.top;
}

// What a test runs on every heartbeat tick, when set; gui__testtickhook() is the system's hook that
// calls it.
inline std::function<void()>& gui__testtick() {
  static std::function<void()> f;
  return f;
}
struct tguitestticker : tobjectex {
  void tick(tobjectex*) {
    if (gui__testtick()) gui__testtick()();
  }
};
inline tnotifyevent gui__testtickhook() {
  static tguitestticker t;
  return tnotifyevent::bind<&tguitestticker::tick>(&t);
}

// A window system of 800 x 600 that is never shown, and the probe log cleared.
class SystemTest : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    sys = obj__make<tbasicsystem>(800, 600);
    probe::log().clear();
  }
  void TearDown() override {
    obj__freeandnil(sys);
    GuiTest::TearDown();
  }
};

// Settings answered from a map the test may change while it runs (unknown keys are empty), with
// window frames 4 pixels wide.
inline std::map<std::string, std::string>& gui__testsettings() {
  static std::map<std::string, std::string> m;
  return m;
}
inline void gui__setmapsettings(std::map<std::string, std::string> values) {
  gui__testsettings() = std::move(values);
  gui__settingsseam s;
  s.syssetting = [](const std::string& k) {
    auto it = gui__testsettings().find(k);
    return it == gui__testsettings().end() ? std::string() : it->second;
  };
  s.framesize = [] { return 4; };
  gui__setsettingsseam(s);
}

// A colour value (red low) as a frame pixel's 0xRRGGBB.
inline uint32_t gui__rgb(int32_t c) {
  return (uint32_t)(c & 0xFF) << 16 | (uint32_t)(c & 0xFF00) | (uint32_t)((c >> 16) & 0xFF);
}

// A pixel of the system's back buffer as 0xRRGGBB.
inline uint32_t gui__backpixel(tbasicsystem* sys, int32_t x, int32_t y) {
  twinbmp* b = sys->backbuffer1;
  const uint8_t* p = b->rowat(y) + x * (b->bits / 8);
  return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

// A painted window: the settings from a map, a system of its own size whose main window is a probe
// filled with 0x204060, shown and painted by one heartbeat; the frame the window presented.
class PaintedWindowTest : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  probe* main = nullptr;
  // Call from SetUp, after GuiTest::SetUp and whatever the test's own seams need first.
  void openwindow(int32_t width, int32_t height, std::map<std::string, std::string> values) {
    gui__setmapsettings(std::move(values));
    mon__scan();
    sys = obj__make<tbasicsystem>(width, height);
    main = gui__newprobe(sys, "main");
    main->setwindowkind(1);
    main->fill = 0x204060;
    sys->setshowstate('n');
    cycle();
  }
  void TearDown() override {
    obj__freeandnil(sys);
    GuiTest::TearDown();
  }
  static std::map<std::string, std::string>& settings() { return gui__testsettings(); }
  // A top-level window over the main one, filled with a plain colour.
  probe* addwindow(const std::string& name, int32_t fill, tarea bounds) {
    probe* w = gui__newprobe(sys, name);
    w->setwindowkind(2);
    w->fill = fill;
    w->setbounds(bounds);
    return w;
  }
  // One heartbeat and the paint it asks for.
  void cycle() {
    advance(60);
    gui__runtimers();
    pump();
  }
  // The presented frame, 0xRRGGBB pixels row by row.
  std::vector<uint32_t> frame() {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(plat__testwindowpixels(sys->handle, px, w, h));
    EXPECT_EQ(w, sys->clientwidth);
    return px;
  }
  uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) { return f[(size_t)y * sys->clientwidth + x]; }
  uint32_t back(int32_t x, int32_t y) { return gui__backpixel(sys, x, y); }
  static uint32_t rgb(int32_t c) { return gui__rgb(c); }
};

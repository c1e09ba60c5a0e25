// A GUI unit started headless: a fixed 1920 x 1080 monitor (work area 1920 x 1040, 96 DPI), a
// program folder of the test's own, a fake clock the test advances, and error reports captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendgui/system/wendgui.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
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

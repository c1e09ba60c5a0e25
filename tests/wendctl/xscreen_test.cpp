// A real window on an X server: the test runs itself again under xvfb-run with the x11 video
// driver; that copy opens a window system with a few plain controls, paints it and takes a
// screenshot of the X screen with ImageMagick's import. The screenshot must hold, at the window's
// place, exactly the frame the window presented. The screenshot is kept as a PNG in the build tree.
//
// With TW_MEASURE set, the copy under X instead reports the time from its process start to the
// first presented frame of a 1500 x 980 window. (Idle processor time is the real main loop's:
// scripts/idlecpu.sh measures the player, bench/wendgui/idle.cpp a window of the GUI alone.)
#include <time.h>
#include <unistd.h>

#include "wendroot/clock.h"
#include "xgui.h"

#include <gtest/gtest.h>

namespace {

int64_t monotonicus() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void turn() { xgui__turn(); }

// The GUI without the icons, and a window with a few plain controls painted once.
struct started : xgui__started {
  started(int32_t w, int32_t h) : xgui__started(w, h, false) {}
  void showandpaint() {
    tbasiccontrol* m = sys->mainwindow();
    int32_t colors[] = {0x3050D0, 0x30C060, 0xD08030};
    for (int i = 0; i < 3; ++i) {
      auto* c = new tbasiccontrol();
      c->create(m);
      c->backcolor = colors[i];
      c->setbounds(tarea{40 + i * 120, 60, 40 + i * 120 + 99, 60 + 79});
    }
    xgui__showandpaint(sys);
  }
};

// The copy under X: paint, wait for the server, screenshot, compare.
int childscreenshot(const std::string& dir) {
  started g(600, 400);
  g.showandpaint();
  if (!g.sys->painted) {
    std::fprintf(stderr, "no frame was painted\n");
    return 2;
  }
  for (int i = 0; i < 20; ++i) turn();  // let the server show the window
  int64_t wrong = xgui__screendiffers(g.sys, dir, "screen");
  return wrong == 0 ? 0 : wrong < 0 ? 4 : 6;
}

// The copy under X in measuring mode.
int childmeasure() {
  int64_t t0 = std::atoll(std::getenv("TW_T0") ? std::getenv("TW_T0") : "0");
  started g(1500, 980);
  g.showandpaint();
  int64_t first = monotonicus();
  if (!g.sys->painted) return 2;
  std::printf("first frame of a %dx%d window: %.1f ms after the process started\n", g.sys->clientwidth,
              g.sys->clientheight, (first - t0) / 1000.0);
  return 0;
}

TEST(XScreen, ScreenshotHoldsThePresentedFrame) {
  if (const char* dir = std::getenv("TW_XCHILD")) {
    // Measuring mode starts this program once more so the start time covers a whole start.
    if (std::getenv("TW_MEASURE") && !std::getenv("TW_T0")) {
      std::string self = "/proc/self/exe";
      setenv("TW_T0", std::to_string(monotonicus()).c_str(), 1);
      char* args[] = {(char*)"self", (char*)"--gtest_filter=XScreen.*", nullptr};
      execv(self.c_str(), args);
      _exit(9);
    }
    int rc = std::getenv("TW_MEASURE") ? childmeasure() : childscreenshot(dir);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
  }
  if (std::system("command -v xvfb-run >/dev/null && command -v import >/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed (scripts/install-deps.sh installs them)";
  std::string dir = tw__testdir("xscreen");
  std::string out = xgui__rununderx("XScreen.*", dir);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" 0 pixels differ"), std::string::npos) << out;
}

}  // namespace

// A real window on an X server: the test runs itself again under xvfb-run with the x11 video
// driver; that copy opens a window system with a few plain controls, paints it and takes a
// screenshot of the X screen with ImageMagick's import. The screenshot must hold, at the window's
// place, exactly the frame the window presented. The screenshot is kept as a PNG in the build tree.
//
// With TW_MEASURE set, the copy under X instead reports the time from its process start to the
// first presented frame of a 1500 x 980 window and the processor time of 30 s of idling.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/core/testing.h"
#include "platform/core/testing_user.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendgui/controls/wendctl.h"
#include "wendgui/system/wendgui.h"
#include "wendroot/clock.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

#include <gtest/gtest.h>

namespace {

int64_t monotonicus() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

double cpuseconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One turn of the main loop: messages, a paced wait of 15 ms (1 ms while busy) when there were
// none, housekeeping with the timer poll.
void turn() { app__waitturn(); }

struct started {
  tbasicsystem* sys = nullptr;
  started(int32_t w, int32_t h) {
    win__apistart();
    app__hooktable t = app__gethooks();
    gui__installhooks(t);
    app__sethooks(t);
    ctl__registerclasses();
    // The loop as the player runs it: paced by the shell's pacer, in the running state.
    apppaced = true;
    apppacer = obj__make<tstophere>();
    apprunstate = app__staterunning;
    if (!fd__started()) fd__start();
    mon__scan();
    gui__start();
    sys = obj__make<tbasicsystem>(w, h);
  }
  ~started() {
    obj__freeandnil(sys);
    gui__stop();
    obj__freeandnil(apppacer);
    apprunstate = app__statenone;
  }
  // Shows the window with a few plain controls and runs the loop until the first full paint.
  void showandpaint() {
    tbasiccontrol* m = sys->mainwindow();
    int32_t colors[] = {0x3050D0, 0x30C060, 0xD08030};
    for (int i = 0; i < 3; ++i) {
      auto* c = new tbasiccontrol();
      c->create(m);
      c->backcolor = colors[i];
      c->setbounds(tarea{40 + i * 120, 60, 40 + i * 120 + 99, 60 + 79});
    }
    sys->setshowstate('n');
    for (int i = 0; i < 400 && !sys->painted; ++i) turn();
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
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (!plat__testwindowpixels(g.sys->handle, px, w, h)) return 3;
  tarea r;
  g.sys->windowrect(r);
  std::string png = dir + "/screen.png", raw = dir + "/screen.rgb";
  if (std::system(("import -window root " + png).c_str()) != 0 ||
      std::system(("import -window root -depth 8 rgb:" + raw).c_str()) != 0) {
    std::fprintf(stderr, "import failed\n");
    return 4;
  }
  std::string bytes = tw__readall(raw);
  const int32_t sw = 1920, sh = 1080;
  if ((int64_t)bytes.size() != (int64_t)sw * sh * 3) {
    std::fprintf(stderr, "screenshot size %zu\n", bytes.size());
    return 5;
  }
  int64_t wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t X = r.left + x, Y = r.top + y;
      if (X < 0 || Y < 0 || X >= sw || Y >= sh) continue;
      const unsigned char* p = (const unsigned char*)bytes.data() + ((int64_t)Y * sw + X) * 3;
      uint32_t shot = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
      if (shot != px[(size_t)y * w + x] && wrong++ < 5)
        std::fprintf(stderr, "pixel %d,%d: screen %06x, presented %06x\n", x, y, shot, px[(size_t)y * w + x]);
    }
  std::printf("window %dx%d at %d,%d; %lld pixels differ\n", w, h, r.left, r.top, (long long)wrong);
  return wrong == 0 ? 0 : 6;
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
  // Idle means after the busy spell that the start's sizing asked for (5 s).
  while (app__isbusy()) turn();
  double c0 = cpuseconds();
  int64_t w0 = monotonicus();
  int64_t turns = 0;
  while (monotonicus() - w0 < 30000000) {
    turn();
    ++turns;
  }
  double used = cpuseconds() - c0;
  std::printf("idle 30 s: %.3f s of processor time (%.3f %% of a core), %lld loop turns, %d paints\n", used,
              used / 30.0 * 100.0, (long long)turns, g.sys->paints);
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
  std::string self = tw__capture("readlink -f /proc/" + std::to_string(getpid()) + "/exe");
  while (!self.empty() && self.back() == '\n') self.pop_back();
  std::string cmd = "TW_XCHILD=" + dir + " SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1920x1080x24' " + self +
                    " --gtest_filter=XScreen.* 2>&1; echo \"exit $?\"";
  std::string out = tw__capture(cmd);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" 0 pixels differ"), std::string::npos) << out;
}

}  // namespace

// Runs alone: real input crosses an X server and other programs; a machine busy with other tests
// stretches every step.
//
// The colour tools on a real X server: the test runs itself again under xvfb-run with the x11
// video driver. In that copy ImageMagick's display shows a plain window beside ours and a drag from
// a swatch out onto it picks its colour from the screen. Each step waits for the controls' own
// state, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>

#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "xgui.h"

extern char** environ;

namespace {

uint64_t nowms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool until(const std::function<bool()>& done, uint64_t ms = 20000) {
  const uint64_t end = nowms() + ms;
  while (!done()) {
    if (nowms() > end) return false;
    xgui__turn();
  }
  return true;
}

bool xdo(const std::string& args) {
  const std::string cmd = "xdotool " + args;
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return false;
}

std::string xy(const tpoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

tpoint screenof(tbasicsystem* s, int32_t x, int32_t y) {
  tpoint p;
  gui__clienttoscreen(s, tpoint{x, y}, p);
  return p;
}

int childscreen(const std::string&) {
  xgui__started g(600, 400);
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  auto* sw = dynamic_cast<tbasiccolor*>(m->newcolor("", "", 0));
  if (!sw) return 3;
  sw->setcolor(rgb__make(10, 10, 10));
  if (!xgui__showandpaint(sys)) return 2;
  for (int i = 0; i < 10; ++i) xgui__turn();
  // Another program's window beside ours, away from it.
  tarea wr;
  sys->windowrect(wr);
  const int32_t vx = wr.left > 300 ? 40 : wr.right + 60, vy = 60;
  const std::string geometry = "+" + std::to_string(vx) + "+" + std::to_string(vy);
  const char* argv[] = {"display", "-geometry", geometry.c_str(), "-size", "120x90", "xc:#C83C78", nullptr};
  pid_t viewer = 0;
  if (posix_spawnp(&viewer, "display", nullptr, nullptr, (char* const*)argv, environ) != 0) return 3;
  const int32_t pink = rgb__make(0xC8, 0x3C, 0x78);
  const tpoint inside{vx + 60, vy + 45};
  int rc = 0;
  if (!until([&] { return gui__pickcolorat(inside.x, inside.y, false) == pink; }, 30000)) {
    std::fprintf(stderr, "the other window never showed: %06x\n", (unsigned)gui__pickcolorat(inside.x, inside.y, false));
    rc = 6;
  }
  // A capture of the screen there holds the colour.
  tbasicimage* shot = img__new32(10, 10);
  if (rc == 0 && (!gui__capturescreen(inside.x - 5, inside.y - 5, 10, 10, shot) ||
                  (img__pixela(shot, 3, 3) & 0xFFFFFF) != (uint32_t)pink)) {
    std::fprintf(stderr, "capture failed\n");
    rc = 7;
  }
  obj__freeandnil(shot);
  // Drag from the swatch out onto the other window.
  const tpoint from = screenof(sys, (sw->area.left + sw->area.right) / 2, sw->area.top + 3);
  if (rc == 0 && !xdo("mousemove --sync " + xy(from) + " mousedown 1")) rc = 3;
  if (rc == 0 && !until([&] { return sys->buttondown; })) rc = 8;
  if (rc == 0 && !xdo("mousemove --sync " + xy(tpoint{from.x + 10, from.y + 10}) + " mousemove --sync " + xy(inside)))
    rc = 3;
  if (rc == 0 && !until([&] { return sw->color == pink; })) {
    std::fprintf(stderr, "swatch %06x after the drag\n", (unsigned)sw->color);
    rc = 9;
  }
  xdo("mouseup 1");
  until([&] { return !sys->buttondown; });
  kill(viewer, SIGTERM);
  waitpid(viewer, nullptr, 0);
  if (rc == 0)
    std::printf("picked %d,%d,%d from the other window\n", sw->color & 0xFF, (sw->color >> 8) & 0xFF,
                (sw->color >> 16) & 0xFF);
  return rc;
}

bool tools() {
  return std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v display >/dev/null") ==
         0;
}

TEST(ColourX, AScreenPickReadsAnotherProgramsWindow) {
  xgui__ifchild(childscreen);
  if (!tools()) GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  const std::string out = xgui__rununderx("ColourX.AScreenPick*", tw__testdir("colourx_screen"));
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("picked 200,60,120 from"), std::string::npos) << out;
}

}  // namespace

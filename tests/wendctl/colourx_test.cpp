// Runs alone: real input crosses an X server and other programs; a machine busy with other tests
// stretches every step.
//
// The colour tools on a real X server: the test runs itself again under xvfb-run with the x11
// video driver. In that copy ImageMagick's display shows a plain window beside ours and a drag from
// a swatch out onto it picks its colour from the screen; the colour window, run modally, takes a
// drag on its spectrum field and a slider move and hands back the colour chosen when OK is
// clicked. Each step waits for the controls' own state, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>

#include "wendctl/setcolor.h"
#include "wendgui/guitest.h"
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

// The colour window, run modally: each step is started from the loop's tick once the step before
// it has been seen in the page's state.
int childwindow(const std::string&) {
  xgui__started g(900, 700);
  tbasicsystem* sys = g.sys;
  if (!xgui__showandpaint(sys)) return 2;
  auto* page = dynamic_cast<tbasicsetcolor*>(sys->newcolorwindow(tarea{100, 40, 699, 659}, true, false));
  if (!page || !page->matrix || !page->red) return 3;
  const int32_t start = rgb__make(10, 20, 30);
  page->setcolor(start, start, "matrix");
  int32_t step = 0, matrixcolour = 0, rc = 0;
  uint64_t stepstart = nowms();
  auto next = [&] {
    ++step;
    stepstart = nowms();
  };
  sys->tickhook = gui__testtickhook();
  gui__testtick() = [&] {
    if (rc != 0) return;
    if (nowms() - stepstart > 30000) {
      std::fprintf(stderr, "step %d never finished (colour %06x)\n", step, (unsigned)page->color);
      rc = 10 + step;
      page->setvisible(false);
      return;
    }
    const tarea m = page->matrix->area;
    switch (step) {
      case 0:  // shown and laid out
        if (page->visible && m.bottom - m.top > 20) next();
        break;
      case 1: {  // a drag across the field, released inside it
        const tpoint a = screenof(sys, m.left + 20, m.top + 10), b = screenof(sys, (m.left + m.right) / 2, m.top + 12);
        if (!xdo("mousemove --sync " + xy(a) + " mousedown 1 mousemove --sync " + xy(tpoint{a.x + 30, a.y + 1}) +
                 " mousemove --sync " + xy(b) + " mouseup 1"))
          rc = 3;
        matrixcolour = page->matrix->spectrumat((m.left + m.right) / 2 - m.left, 12) & 0xFFFFFF;
        next();
        break;
      }
      case 2:
        if ((page->color & 0xFFFFFF) == matrixcolour && !sys->buttondown) next();
        break;
      case 3: {  // the red slider to its far right
        tsimpleint* r = page->red;
        const int32_t y = r->area.top + (r->trackarea.top + r->trackarea.bottom) / 2;
        const tpoint a = screenof(sys, r->area.left + r->knobarea.left + 2, y);
        const tpoint b = screenof(sys, r->area.left + r->trackarea.right + 40, y);
        if (!xdo("mousemove --sync " + xy(a) + " mousedown 1 mousemove --sync " + xy(tpoint{a.x + 25, a.y}) +
                 " mousemove --sync " + xy(b) + " mouseup 1"))
          rc = 3;
        next();
        break;
      }
      case 4:
        if ((page->color & 0xFF) == 255 && !sys->buttondown) next();
        break;
      case 5: {  // OK
        tbasictoolbar* bar = page->bottomtoolbar();
        const int32_t ok = bar->count - 1;
        const tarea r = bar->items[ok].itemrect;
        if (!xdo("mousemove --sync " + xy(screenof(sys, bar->area.left + (r.left + r.right) / 2,
                                                      bar->area.top + (r.top + r.bottom) / 2)) +
                 " click 1"))
          rc = 3;
        next();
        break;
      }
      default:
        break;
    }
  };
  const bool confirmed = sys->runmodal(page, nullptr, -1);
  gui__testtick() = nullptr;
  if (rc != 0) return rc;
  int32_t colour = 0, first = 0;
  std::string name;
  page->getcolor(colour, first, name);
  const int32_t want = (matrixcolour & 0xFFFF00) | 0xFF;
  if (!confirmed || (colour & 0xFFFFFF) != want || first != start) {
    std::fprintf(stderr, "confirmed %d colour %06x want %06x\n", confirmed, (unsigned)colour, (unsigned)want);
    return 9;
  }
  std::printf("chose %06x with OK\n", (unsigned)(colour & 0xFFFFFF));
  return 0;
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

TEST(ColourX, TheColourWindowTakesADragAndASliderAndOKKeepsTheColour) {
  xgui__ifchild(childwindow);
  if (!tools()) GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  const std::string out = xgui__rununderx("ColourX.TheColourWindow*", tw__testdir("colourx_window"));
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find("with OK"), std::string::npos) << out;
}

}  // namespace

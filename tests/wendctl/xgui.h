// A GUI on a real X server for the tests under Xvfb. The test program runs itself again under
// xvfb-run with the x11 video driver (TW_XCHILD names the copy's output folder); that copy opens a
// window system with the control classes and runs the main loop paced as the player runs it.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/testing_user.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendctl/wendctl.h"
#include "wendgui/syssettings.h"
#include "wendgui/wendgui.h"
#include "wendimg/image.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"
#include "wendteps/teps.h"
#include "wendwin/wendwin.h"

// The GUI unit with the control classes and one window system of the wanted size. With icons the
// image unit and the built-in icons start too.
struct xgui__started {
  tbasicsystem* sys = nullptr;
  bool icons = false;
  xgui__started(int32_t w, int32_t h, bool withicons = true) : icons(withicons) {
    win__apistart();
    app__hooktable t = app__gethooks();
    gui__installhooks(t);
    app__sethooks(t);
    ctl__registerclasses();
    apppaced = true;
    apppacer = obj__make<tstophere>();
    apprunstate = app__staterunning;
    if (icons && !img__started()) img__start();
    if (!fd__started()) fd__start();
    mon__scan();
    gui__start();
    if (icons && !teps__started()) teps__start();
    // No start-up splash: it would lie over the controls the tests drive for its first two seconds.
    if (tvars8* store = gui__sysstore()) store->setbool("splash", false);
    gui__applysettings();
    sys = obj__make<tbasicsystem>(w, h);
  }
  ~xgui__started() {
    obj__freeandnil(sys);
    if (icons) teps__stop();
    gui__stop();
    obj__freeandnil(apppacer);
    apprunstate = app__statenone;
  }
  xgui__started(const xgui__started&) = delete;
  xgui__started& operator=(const xgui__started&) = delete;
};

// The system settings loaded as the program starts with them (the default scheme and sizes), with
// the start-up splash kept off: loading brings it back, and for its first two seconds it would lie
// over the controls the tests click, type into and photograph.
inline void xgui__loadsettings() {
  gui__loadsyssettings();
  if (tvars8* store = gui__sysstore()) store->setbool("splash", false);
  gui__applysettings();
}

// One turn of the main loop: messages, the paced wait, housekeeping with the timer poll.
inline void xgui__turn() { app__waitturn(); }

// Turns the loop until the condition holds; false after 60 s without it (a generous ceiling: a
// loaded machine may run other builds beside the test).
inline bool xgui__until(const std::function<bool()>& done) {
  using namespace std::chrono;
  auto now = [] { return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(); };
  const uint64_t end = now() + 60000;
  while (!done()) {
    if (now() > end) return false;
    xgui__turn();
  }
  return true;
}

// Runs an X tool ("xdotool ..."); false (and the command told) when it failed.
inline bool xgui__tool(const std::string& cmd) {
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return false;
}

// Recorded events on one line, for failure reports.
inline std::string xgui__joined(const std::vector<std::string>& v) {
  std::string s;
  for (auto& e : v) s += e + "; ";
  return s;
}

// Shows the window system and turns the loop until its first frame is painted (false when none).
inline bool xgui__showandpaint(tbasicsystem* sys) {
  sys->setshowstate('n');
  for (int i = 0; i < 400 && !sys->painted; ++i) xgui__turn();
  return sys->painted;
}

// In the parent: runs this test program again under xvfb-run on a 1920 x 1080 screen for the tests
// the filter selects, with TW_XCHILD set to the folder. Gives the copy's output, ending in a line
// "exit N" with its exit code.
inline std::string xgui__rununderx(const std::string& filter, const std::string& dir,
                                   const std::string& extraenv = "") {
  std::string self = tw__capture("readlink -f /proc/" + std::to_string(getpid()) + "/exe");
  while (!self.empty() && self.back() == '\n') self.pop_back();
  std::string cmd = extraenv + " TW_XCHILD=" + dir + " SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1920x1080x24 -noreset' " +
                    self + " --gtest_filter=" + filter + " 2>&1; echo \"exit $?\"";
  return tw__capture(cmd);
}

// In the copy under X: runs the copy's body and ends the process with its code, so the parent's
// gtest run is the one that reports. Returns only in the parent.
template <typename F>
void xgui__ifchild(F body) {
  if (const char* dir = std::getenv("TW_XCHILD")) {
    int rc = body(std::string(dir));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
  }
}

// Takes a screenshot of the X screen with ImageMagick's import (kept as dir/name.png) and counts the
// window's pixels that differ from the frame it presented; -1 when the screenshot failed.
inline int64_t xgui__screendiffers(tbasicsystem* sys, const std::string& dir, const std::string& name) {
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (!plat__testwindowpixels(sys->handle, px, w, h)) return -1;
  tarea r;
  sys->windowrect(r);
  std::string png = dir + "/" + name + ".png", raw = dir + "/" + name + ".rgb";
  if (std::system(("import -window root " + png).c_str()) != 0 ||
      std::system(("import -window root -depth 8 rgb:" + raw).c_str()) != 0) {
    std::fprintf(stderr, "import failed\n");
    return -1;
  }
  std::string bytes = tw__readall(raw);
  std::remove(raw.c_str());
  const int32_t sw = 1920, sh = 1080;
  if ((int64_t)bytes.size() != (int64_t)sw * sh * 3) {
    std::fprintf(stderr, "screenshot size %zu\n", bytes.size());
    return -1;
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
  return wrong;
}

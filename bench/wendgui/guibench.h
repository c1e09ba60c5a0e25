// The GUI unit started once for a whole benchmark run, the way every GUI benchmark needs it.
#pragma once
#include <cstdlib>
#include <string>

#include "platform/core/testing.h"
#include "wendfast/frame.h"
#include "wendgui/wendgui.h"
#include "wendimg/image.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

struct gui__benchoptions {
  bool dummydrivers = true;  // SDL's dummy video and audio drivers, unless the environment names others
  bool testmonitor = true;   // one 1920 x 1080 monitor at 96 DPI: windows keep their size, scale 100 %
  void (*beforegui)() = nullptr;  // more start-up just before the GUI starts
  void (*atexit)() = &gui__stop;  // the stop at exit
};

// The layer, the monitors, the image library, the drawing engine and the GUI's hooks in the main
// loop's table, then the GUI itself. Only the first call starts anything.
inline void gui__benchstart(const gui__benchoptions& o = {}) {
  static const int done = [&o] {
    if (o.dummydrivers) {
      setenv("SDL_VIDEODRIVER", "dummy", 0);
      setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    win__apistart();
    if (o.testmonitor) plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}});
    mon__scan();
    if (!img__started()) img__start();
    if (!fd__started()) fd__start();
    app__hooktable t = app__gethooks();
    gui__installhooks(t);
    app__sethooks(t);
    if (o.beforegui) o.beforegui();
    gui__start();
    std::atexit(o.atexit);
    return 0;
  }();
  (void)done;
}

// The GUI started once for a main loop run as the program runs it: a GUI run, paced, in the running
// state, stopped at exit. A run on a real display (SDL_VIDEODRIVER=x11) keeps that display's monitors;
// any other run gets the test monitor.
inline void gui__benchstartpaced(bool dummydrivers) {
  gui__benchoptions o;
  o.dummydrivers = dummydrivers;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  o.testmonitor = !driver || std::string(driver) != "x11";
  o.beforegui = [] {
    appmode = app__modegui;
    apppaced = true;
    apprunstate = app__staterunning;
  };
  o.atexit = [] {
    gui__stop();
    apprunstate = app__statenone;
  };
  gui__benchstart(o);
}

// Pumps the window messages until none is left (paints included).
inline void gui__benchpump() {
  MSG m;
  while (win____PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&m);
}

// Input and the message wait, with a real window on a private X server (the wait then blocks on the
// display connection): a pointer move that reaches the connection right after a wait ran out with
// nothing, and after the look that follows it, ends the next wait at once and comes out of the
// pump, however the look skipped reading a connection the wait had just found empty.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/core/sdl.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"
#include "support/xvfb.h"

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using namespace user32;

namespace {

const bool g_x = tw__xvfbforprogram();

// Takes every waiting message; counts the pointer moves among them.
int32_t drain() {
  int32_t moves = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_MOUSEMOVE) ++moves;
    DispatchMessageA(&m);
  }
  return moves;
}

TEST(InputWaitX, InputRightAfterAnEmptyWaitEndsTheNextWaitAtOnce) {
  if (!tw__xvfbup()) GTEST_SKIP() << "no X server (Xvfb) could start";
  ASSERT_TRUE(plat__sdlvideo());
  HWND w = tw__xpopup("InputWaitX");
  ASSERT_NE(w, nullptr);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  auto pw = plat__getwindow(w);
  ASSERT_TRUE(pw && pw->native && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(pw->native), &info));
  const Window xw = info.info.x11.window;
  // Another client sends the moves, as the server would pass on the pointer's.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // A wait that finds nothing, the look after it, and only then the move reaches the connection.
    while (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) != WAIT_TIMEOUT) drain();
    int32_t moves = drain();
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = xw;
    e.xmotion.x = 20 + i;
    e.xmotion.y = 30;
    e.xmotion.same_screen = True;
    XSendEvent(other, xw, False, PointerMotionMask, &e);
    XSync(other, False);  // the server has passed it on
    moves += drain();
    const uint64_t t0 = tw__nowms();
    while (moves == 0 && tw__nowms() - t0 < 3000) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 3000, QS_ALLINPUT);
      moves += drain();
    }
    EXPECT_GE(moves, 1) << "the move never came out of the pump";
    EXPECT_LT(tw__nowms() - t0, 1000u) << "the wait ran to its time-out";
  }
  XCloseDisplay(other);
  DestroyWindow(w);
  drain();
}

}  // namespace

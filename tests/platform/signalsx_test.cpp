// The signals that ask a program to end, with a real window on a private X server (the message wait
// then blocks on the display connection): SIGINT, SIGTERM, SIGHUP and SIGQUIT, delivered to another
// thread while the main thread waits for input, end the wait at once and come out of the pump as
// WM_QUIT; the process lives on to close in order.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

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

// Takes every waiting message; true when one was WM_QUIT.
bool drain() {
  bool quit = false;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) quit = true;
    DispatchMessageA(&m);
  }
  return quit;
}

TEST(SignalsX, AnEndingSignalWakesTheMessageWaitAndBecomesWmQuit) {
  if (!tw__xvfbup()) GTEST_SKIP() << "no X server (Xvfb) could start";
  ASSERT_TRUE(plat__sdlvideo());
  HWND w = tw__xpopup("SignalsX");
  ASSERT_NE(w, nullptr);
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(sig);
    // Sent to the sending thread itself: the main thread hears of it only through the layer.
    std::thread sender([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      pthread_kill(pthread_self(), sig);
    });
    // Waits as the idle loop does, in long waits, until WM_QUIT comes (stray window events may
    // end a wait early; each is taken and the wait goes on).
    const uint64_t t0 = tw__nowms();
    bool quit = false;
    while (!quit && tw__nowms() - t0 < 8000) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)(8000 - (tw__nowms() - t0)), QS_ALLINPUT);
      quit = drain();
    }
    const uint64_t waited = tw__nowms() - t0;
    sender.join();
    EXPECT_LT(waited, 4000u) << "the wait ran to its time-out";
    EXPECT_TRUE(quit);
  }
  DestroyWindow(w);
  drain();
}

}  // namespace

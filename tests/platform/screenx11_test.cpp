// Reading the real screen: under a private X server (Xvfb) the screen DC copies what other
// programs show. ImageMagick's display, a program no one here wrote, shows a plain coloured window;
// copies from the screen DC and from the desktop window's DC find its colour at its place, the portion
// of a source rectangle off the screen copies nothing, scaled copies work, and copies follow when
// the window goes away. Skipped only when the X server cannot start.
// Runs alone: it waits on another program's window, which a busy machine slows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/sdl.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/user32/user32_paint.h"
#include "platform/user32/user32_window.h"
#include "support/testutil.h"
#include "support/xvfb.h"

extern char** environ;

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

const bool g_x = tw__xvfbforprogram();

// A 32-bit top-down DIB section selected into a memory DC.
struct canvas {
  HDC dc = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
  canvas(int width, int height) : w(width), h(height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP bm = gdi32::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = gdi32::CreateCompatibleDC(nullptr);
    gdi32::SelectObject(dc, bm);
  }
  ~canvas() { gdi32::DeleteDC(dc); }
  void fill(uint32_t v) {
    for (int i = 0; i < w * h; ++i) bits[i] = v;
  }
  uint32_t at(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

// The screen pixel at a point, read through the screen DC; 0xFFFFFFFF when the copy failed.
uint32_t screenpixel(int x, int y) {
  canvas c(1, 1);
  if (!gdi32::BitBlt(c.dc, 0, 0, 1, 1, plat__screendc(), x, y, SRCCOPY)) return 0xFFFFFFFFu;
  return c.at(0, 0);
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : 0;
}

// Polls the screen until the pixel is (or is no longer) the colour; false after 30 s.
bool waitfor(int x, int y, uint32_t colour, bool present) {
  const uint64_t end = tw__nowms() + 30000;
  while ((screenpixel(x, y) == colour) != present) {
    if (tw__nowms() > end) return false;
    usleep(20000);
  }
  return true;
}

TEST(ScreenX11, TheScreenDcCopiesWhatOtherProgramsShow) {
  if (!tw__xvfbup()) GTEST_SKIP() << "no X server (Xvfb) could start";
  ASSERT_TRUE(plat__sdlvideo());
  const uint32_t green = 0x3C8A5F;  // 0xRRGGBB as the DIB holds it
  const pid_t viewer = spawn({"display", "-geometry", "+200+150", "-size", "80x60", "xc:#3C8A5F"});
  ASSERT_GT(viewer, 0) << "ImageMagick's display did not start";
  ASSERT_TRUE(waitfor(240, 180, green, true)) << "the window never showed; pixel " << std::hex
                                               << screenpixel(240, 180);

  // A region around the window: its 80 x 60 pixels inside the 2-pixel X border it is placed with,
  // the border and the root window around them.
  canvas c(120, 100);
  c.fill(0x00123456);
  ASSERT_TRUE(gdi32::BitBlt(c.dc, 0, 0, 120, 100, plat__screendc(), 180, 130, SRCCOPY));
  EXPECT_EQ(c.at(22, 22), green);
  EXPECT_EQ(c.at(101, 81), green);
  EXPECT_NE(c.at(21, 21), green);
  EXPECT_NE(c.at(102, 82), green);
  EXPECT_NE(c.at(5, 5), 0x123456u);  // every pixel was copied
  // The desktop window's DC is the screen DC.
  HWND desktop = user32::GetDesktopWindow();
  HDC dc = user32::GetWindowDC(desktop);
  EXPECT_EQ(dc, plat__screendc());
  c.fill(0);
  ASSERT_TRUE(gdi32::BitBlt(c.dc, 0, 0, 10, 10, dc, 230, 170, SRCCOPY));
  EXPECT_EQ(c.at(5, 5), green);
  EXPECT_EQ(user32::ReleaseDC(desktop, dc), 1);
  // A source rectangle partly off the screen copies only the portion on it.
  c.fill(0x00123456);
  ASSERT_TRUE(gdi32::BitBlt(c.dc, 0, 0, 120, 100, plat__screendc(), 150, -40, SRCCOPY));
  EXPECT_EQ(c.at(60, 10), 0x123456u);  // screen y -30: nothing copied
  EXPECT_NE(c.at(60, 40), 0x123456u);  // screen y 0: copied, the root window
  // Scaled: a 2 x 2 area of the window stretched over 10 x 10.
  c.fill(0);
  ASSERT_TRUE(gdi32::StretchBlt(c.dc, 0, 0, 10, 10, plat__screendc(), 240, 180, 2, 2, SRCCOPY));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(c.at(x, y), green) << x << "," << y;
  // A source wholly off the screen has nothing to copy.
  EXPECT_EQ(screenpixel(-500, -500), 0xFFFFFFFFu);

  kill(viewer, SIGTERM);
  int status = 0;
  waitpid(viewer, &status, 0);
  EXPECT_TRUE(waitfor(240, 180, green, false)) << "the window's pixels stayed";
}

}  // namespace

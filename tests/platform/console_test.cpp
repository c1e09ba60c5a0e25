// The console on a terminal: standard error is pointed at a pseudo-terminal (openpty) whose size the
// test sets, and what the console functions send is read back from its other side, byte for byte.
// A pipe in its place is no console; writes still reach it, as they are.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_console.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/kernel32/kernel32_system.h"

namespace {

using namespace kernel32;

// A pseudo-terminal in raw mode standing in for one standard descriptor while the object lives.
struct tpty {
  int master = -1, slave = -1, fd, saved = -1;
  explicit tpty(int which, int cols, int rows) : fd(which) {
    winsize ws{};
    ws.ws_col = (unsigned short)cols;
    ws.ws_row = (unsigned short)rows;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    saved = dup(fd);
    dup2(slave, fd);
  }
  ~tpty() {
    if (saved >= 0) dup2(saved, fd), close(saved);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = (unsigned short)cols;
    ws.ws_row = (unsigned short)rows;
    ioctl(master, TIOCSWINSZ, &ws);
  }
  // Everything sent to the terminal since the last call.
  std::string sent() {
    std::string out;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
};

const std::string save = "\0337", restore = "\0338";

TEST(Console, StandardHandlesAreStableAndReachTheirDescriptors) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
               err = GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_NE(in, nullptr);
  EXPECT_NE(out, INVALID_HANDLE_VALUE);
  EXPECT_NE(out, err);
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), err);
  EXPECT_EQ(plat__stdhandlefd(err), 2);
  EXPECT_EQ(GetStdHandle(DWORD(-9)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // Standard error as a pipe: bytes pass as they are, and it is no console.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(2);
  dup2(fds[1], 2);
  DWORD n = 0;
  const BOOL wrote = WriteFile(err, "caf\xE9\r\n", 6, &n, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const BOOL isconsole = GetConsoleScreenBufferInfo(err, &info);
  const DWORD why = GetLastError();
  const BOOL moved = SetConsoleCursorPosition(err, COORD{0, 0});
  dup2(saved, 2);
  close(saved);
  close(fds[1]);
  char buf[16] = {};
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 6);
  close(fds[0]);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(buf, 6), "caf\xE9\r\n");
  EXPECT_FALSE(isconsole);
  EXPECT_EQ(why, DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(moved);
  // A handle that is not a standard one is no console either.
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(GetConsoleScreenBufferInfo(ev, &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(ev);
}

TEST(Console, SizeClearingPositionAndColoursOnATerminal) {
  tpty t(2, 100, 30);
  ASSERT_GE(t.master, 0);
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(h, &info));
  EXPECT_EQ(info.dwSize.X, 100);
  EXPECT_EQ(info.dwSize.Y, 30);
  EXPECT_EQ(info.srWindow.Left, 0);
  EXPECT_EQ(info.srWindow.Top, 0);
  EXPECT_EQ(info.srWindow.Right, 99);
  EXPECT_EQ(info.srWindow.Bottom, 29);
  EXPECT_EQ(info.wAttributes, 7);

  // Positioning, and its bounds.
  ASSERT_TRUE(SetConsoleCursorPosition(h, COORD{3, 2}));
  EXPECT_EQ(t.sent(), "\033[3;4H");
  EXPECT_FALSE(SetConsoleCursorPosition(h, COORD{100, 0}));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(GetConsoleScreenBufferInfo(h, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 3);
  EXPECT_EQ(info.dwCursorPosition.Y, 2);

  // A fill runs on across the line end and stops at the end of the screen; the cursor stays.
  DWORD n = 0;
  ASSERT_TRUE(FillConsoleOutputCharacterA(h, 'x', 5, COORD{98, 0}, &n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(t.sent(), save + "\033[1;99H\033[0mxx\033[2;1Hxxx" + restore);
  ASSERT_TRUE(FillConsoleOutputCharacterA(h, '\xE9', 1000, COORD{98, 29}, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(t.sent(), save + "\033[30;99H\033[0m\xC3\xA9\xC3\xA9" + restore);

  // Colours redraw the characters the layer put there, and only those.
  ASSERT_TRUE(FillConsoleOutputAttribute(h, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE,
                                         4, COORD{0, 1}, &n));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(t.sent(), save + "\033[2;1H\033[0;93;44mxxx" + restore);

  // Text written through the handle is UTF-8 on the terminal and known to the layer afterwards.
  ASSERT_TRUE(SetConsoleCursorPosition(h, COORD{0, 5}));
  ASSERT_TRUE(WriteFile(h, "ab\xE9\r\n", 5, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(t.sent(), "\033[6;1Hab\xC3\xA9\r\n");
  ASSERT_TRUE(GetConsoleScreenBufferInfo(h, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(info.dwCursorPosition.Y, 6);
  ASSERT_TRUE(FillConsoleOutputAttribute(h, BACKGROUND_RED, 100, COORD{0, 5}, &n));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(t.sent(), save + "\033[6;1H\033[0;30;41mab\xC3\xA9" + restore);

  // A whole-screen clear as the console command does it: blanks, then the plain colours.
  ASSERT_TRUE(FillConsoleOutputCharacterA(h, ' ', 100 * 30, COORD{0, 0}, &n));
  EXPECT_EQ(n, 3000u);
  const std::string clear = t.sent();
  EXPECT_EQ(clear.substr(0, 14), save + "\033[1;1H\033[0m  ");
  ASSERT_TRUE(FillConsoleOutputAttribute(h, 7, 100 * 30, COORD{0, 0}, &n));
  EXPECT_EQ(n, 3000u);

  // A resized terminal: the new size, and nothing of the old screen is known.
  t.sent();
  t.resize(80, 24);
  ASSERT_TRUE(GetConsoleScreenBufferInfo(h, &info));
  EXPECT_EQ(info.dwSize.X, 80);
  EXPECT_EQ(info.srWindow.Bottom, 23);
  ASSERT_TRUE(FillConsoleOutputAttribute(h, BACKGROUND_RED, 80, COORD{0, 0}, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(t.sent(), "");
  EXPECT_FALSE(FillConsoleOutputCharacterA(h, ' ', 1, COORD{80, 0}, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Console, WritesWhileTheCursorIsUnknownLeaveNothingToRedraw) {
  tpty t(2, 40, 10);
  ASSERT_GE(t.master, 0);
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  DWORD n = 0;
  ASSERT_TRUE(FillConsoleOutputCharacterA(h, 'q', 40, COORD{0, 3}, &n));
  // An escape sequence of someone else's may have changed anything.
  ASSERT_TRUE(WriteFile(h, "\033[2J", 4, &n, nullptr));
  t.sent();
  ASSERT_TRUE(FillConsoleOutputAttribute(h, BACKGROUND_GREEN, 40, COORD{0, 3}, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(t.sent(), "");
  // Text at a known cursor scrolls the screen at its last line.
  ASSERT_TRUE(SetConsoleCursorPosition(h, COORD{0, 9}));
  ASSERT_TRUE(WriteFile(h, "last\r\nnext", 10, &n, nullptr));
  t.sent();
  ASSERT_TRUE(FillConsoleOutputAttribute(h, BACKGROUND_GREEN, 80, COORD{0, 8}, &n));
  // The line that scrolled up keeps "last" (the rest of it was never known); the line that came in
  // blank holds "next".
  EXPECT_EQ(n, 44u);
  EXPECT_EQ(t.sent(), save + "\033[9;1H\033[0;30;42mlast\033[10;1Hnext" + std::string(36, ' ') + restore);
}

}  // namespace

/*
 * Tests window longs, the narrowing of message parameters and 64-bit values, and the console
 * commands. The console commands run in three settings: output sent to the null device, console
 * exports replaced by doubles that log their calls, and a real pseudo-terminal whose received
 * bytes are examined. Exports that are hidden or replaced take effect only after a rebind, and
 * each test undoes its changes so that later ones see the normal layer.
 */
#include "wendwin2/window.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "fakeexports.h"
#include "platform/core/testing.h"
#include "wendroot/num.h"
#include "wendwin/wrappers.h"
#include "wendwin2/console.h"
#include "wendwin2/hooks.h"

namespace {

const int started = (win__apistart(), 0);

LRESULT WINAPI testproc(HWND h, UINT msg, WPARAM w, LPARAM l) { return win____DefWindowProcA(h, msg, w, l); }

// Registers the class once per program run, as a second registration under the same name would
// fail when the tests are repeated. The caller destroys the window.
HWND makewindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &testproc;
    wc.lpszClassName = "wendwin2test";
    EXPECT_NE(win____RegisterClassA(&wc), 0);
    registered = true;
  }
  return win__createwindow("wendwin2test", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// ---- a console double ----
const HANDLE kout = reinterpret_cast<HANDLE>(0x55);
const HANDLE kin = reinterpret_cast<HANDLE>(0x56);
std::vector<std::string> g_calls;

// Any other handle request gets the invalid value, so a command that asks for the wrong one cannot
// pass as using the console.
HANDLE WINAPI fakestd(DWORD which) {
  return which == STD_OUTPUT_HANDLE ? kout : (which == STD_INPUT_HANDLE ? kin : INVALID_HANDLE_VALUE);
}
BOOL WINAPI fakeinfo(HANDLE h, PCONSOLE_SCREEN_BUFFER_INFO info) {
  EXPECT_EQ(h, kout);
  *info = CONSOLE_SCREEN_BUFFER_INFO{};
  // The buffer is larger than the visible window, so clearing can be told apart from measuring:
  // "cls" must cover 120 x 300 = 36000 cells, while "windowsize" uses the window rectangle.
  info->dwSize = COORD{120, 300};
  info->wAttributes = 0x1F;
  info->srWindow = SMALL_RECT{0, 5, 79, 29};  // 80 x 25 visible
  info->dwCursorPosition = COORD{3, 9};
  return TRUE;
}
// Logs the character as its number, so a space appears as 32, and reports the full count as
// written.
BOOL WINAPI fakefillchar(HANDLE, CHAR c, DWORD n, COORD at, LPDWORD written) {
  g_calls.push_back("chars " + std::to_string((int)c) + " " + std::to_string(n) + " at " + std::to_string(at.X) + "," +
                    std::to_string(at.Y));
  *written = n;
  return TRUE;
}
BOOL WINAPI fakefillattr(HANDLE, WORD a, DWORD n, COORD at, LPDWORD written) {
  g_calls.push_back("attrs " + std::to_string(a) + " " + std::to_string(n) + " at " + std::to_string(at.X) + "," +
                    std::to_string(at.Y));
  *written = n;
  return TRUE;
}
BOOL WINAPI fakecursor(HANDLE, COORD at) {
  g_calls.push_back("cursor " + std::to_string(at.X) + "," + std::to_string(at.Y));
  return TRUE;
}

}  // namespace

TEST(window, longs_keep_full_width_through_the_pointer_form) {
  HWND w = makewindow();
  ASSERT_NE(w, nullptr);
  // Needs more than 32 bits, so a narrowing anywhere on the way would show.
  const int64_t big = 0x0000123456789ABCLL;
  EXPECT_EQ(win__setwindowlong(w, GWLP_USERDATA, big), 0);
  EXPECT_EQ(win__getwindowlong64(w, GWLP_USERDATA), big);
  // The 32-bit read clamps a value that is too large instead of keeping its low bits.
  EXPECT_EQ(win__getwindowlong(w, GWLP_USERDATA), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(win__setwindowlong(w, GWLP_USERDATA, -5), big);
  EXPECT_EQ(win__getwindowlong(w, GWLP_USERDATA), -5);

  // Without the pointer forms (a 32-bit system) the plain forms take the value clamped to 32 bits.
  plat__testhideexport("user32", "SetWindowLongPtrA", true);
  plat__testhideexport("user32", "GetWindowLongPtrA", true);
  // Functions bound earlier would still be used after hiding, so the binder must start afresh to
  // find the pointer forms gone.
  tw__fakeexports::rebind();
  EXPECT_EQ(win__setwindowlong(w, GWLP_USERDATA, big), -5);
  EXPECT_EQ(win__getwindowlong64(w, GWLP_USERDATA), std::numeric_limits<int32_t>::max());
  // The call returns the previous value, here the clamped maximum, while the new one is stored
  // clamped to the 32-bit minimum.
  EXPECT_EQ(win__setwindowlong(w, GWLP_USERDATA, std::numeric_limits<int64_t>::min()),
            std::numeric_limits<int32_t>::max());
  EXPECT_EQ(win__getwindowlong(w, GWLP_USERDATA), std::numeric_limits<int32_t>::min());
  plat__testhideexport("user32", "SetWindowLongPtrA", false);
  plat__testhideexport("user32", "GetWindowLongPtrA", false);
  tw__fakeexports::rebind();

  EXPECT_TRUE(win____DestroyWindow(w));
  EXPECT_EQ(win__createwindow("no such class", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(window, parameter_and_value_conversions) {
  EXPECT_EQ(win__lparamint((LPARAM)-1), -1);
  // Message parameters keep their low 32 bits, unlike window longs, which clamp: 0x100000005 gives
  // 5.
  EXPECT_EQ(win__lparamint((LPARAM)0x100000005LL), 5);
  EXPECT_EQ(win__wparamint((WPARAM)0xFFFFFFFF00000007ULL), 7u);
  WAVEHDR hdr{};
  EXPECT_EQ(win__lparamptr(reinterpret_cast<LPARAM>(&hdr)), &hdr);

  // Values from 0 to 0xFFFFFFFF are capped at 0x7FFFFFFF. Negative values and those from
  // 0x100000000 up give 0, not the nearest limit.
  struct {
    int64_t v;
    int32_t ptr;
  } cases[] = {{0, 0},
               {5, 5},
               {0x7FFFFFFF, 0x7FFFFFFF},
               {0x80000000LL, 0x7FFFFFFF},
               {0xFFFFFFFFLL, 0x7FFFFFFF},
               {0x100000000LL, 0},
               {-1, 0},
               {std::numeric_limits<int64_t>::min(), 0},
               {std::numeric_limits<int64_t>::max(), 0}};
  for (auto& c : cases) EXPECT_EQ(win__ptrvalue(c.v), c.ptr) << c.v;

  // Comparing halves gives the general clamp's answer everywhere, around the half boundaries too.
  for (int64_t v : std::initializer_list<int64_t>{0LL, 1LL, -1LL, 0x7FFFFFFFLL, 0x80000000LL, -0x80000000LL, -0x80000001LL, 0xFFFFFFFFLL,
                    0x100000000LL, -0x100000000LL, -0xFFFFFFFFLL, 0x17FFFFFFFLL, -0x180000000LL,
                    (int64_t)std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    EXPECT_EQ(num__int64tointalt(v), num__int64toint(v)) << v;
}

// Standard output pointed elsewhere while the object lives.
struct tstdout {
  int saved;
  // Descriptor 1 is duplicated before it is replaced, as the copy is the only way back to the
  // original output.
  explicit tstdout(int fd) : saved(dup(1)) { dup2(fd, 1); }
  ~tstdout() {
    dup2(saved, 1);
    close(saved);
  }
};

TEST(window, console_commands) {
  // Standard output that is no terminal is no console: the commands that read the console answer
  // false; positioning answers true, as it asks only for a standard output handle.
  int32_t x = 9, y = 9;
  // Results are kept in variables and checked after the block, because a failure message printed
  // inside it would go to the redirected output.
  bool cls = true, size = true, pos = true;
  {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    tstdout redirect(null);
    // Closing is fine here: descriptor 1 is now its own reference to the null device.
    close(null);
    cls = win__console("cls", x, y);
    size = win__console("windowsize", x, y);
    pos = win__consolecmd("setcursorpos", 1, 1);
  }
  EXPECT_FALSE(cls);
  EXPECT_FALSE(size);
  // Both started at 9, so a failed "windowsize" has to reset them rather than leave them alone.
  EXPECT_EQ(x + y, 0);
  EXPECT_TRUE(pos);

  tw__fakeexports fake("kernel32", {TW_FAKE(GetStdHandle, fakestd), TW_FAKE(GetConsoleScreenBufferInfo, fakeinfo),
                                    TW_FAKE(FillConsoleOutputCharacterA, fakefillchar),
                                    TW_FAKE(FillConsoleOutputAttribute, fakefillattr),
                                    TW_FAKE(SetConsoleCursorPosition, fakecursor)});
  g_calls.clear();
  EXPECT_TRUE(win__consolecmd("CLS", 0, 0));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"chars 32 36000 at 0,0", "attrs 31 36000 at 0,0", "cursor 0,0"}));
  g_calls.clear();
  EXPECT_TRUE(win__consolecmd("SetCursorPos", 7, 3));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"cursor 7,3"}));
  EXPECT_TRUE(win__console("windowsize", x, y));
  // The size is the difference of the inclusive edges, not a count: 79 - 0 = 79 and 29 - 5 = 24
  // for a window of 80 x 25.
  EXPECT_EQ(x, 79);
  EXPECT_EQ(y, 24);
  EXPECT_FALSE(win__consolecmd("beep", 0, 0));

  // Standard input is never asked for in the GUI mode.
  const win__apphooks saved = win__getapphooks();
  // Starts from the current hooks so that only the GUI answer changes.
  win__apphooks h = saved;
  EXPECT_EQ(win__stdin(), kin);
  h.isgui = [] { return true; };
  win__setapphooks(h);
  EXPECT_EQ(win__stdin(), INVALID_HANDLE_VALUE);
  win__setapphooks(saved);
  HANDLE any = kin;
  win__resethandle(any);
  EXPECT_EQ(any, INVALID_HANDLE_VALUE);
}

TEST(window, console_commands_on_a_terminal) {
  // Standard output on a pseudo-terminal of 90 x 33: the window size is the terminal's, "cls" clears
  // it and puts the cursor home, "setcursorpos" moves it.
  winsize ws{};
  ws.ws_col = 90;
  ws.ws_row = 33;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  termios t{};
  tcgetattr(slave, &t);
  // Raw mode stops the terminal from rewriting output, such as line feeds, so the master side
  // receives exactly the bytes sent.
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  int32_t x = 0, y = 0;
  bool size = false, cls = false, pos = false;
  std::string sent;
  // Collects output until 50 ms pass with nothing new. It runs after each drawing command, while
  // the slave is still open.
  auto drain = [&] {
    pollfd p{master, POLLIN, 0};
    char buf[65536];
    ssize_t n;
    while (poll(&p, 1, 50) > 0 && (n = read(master, buf, sizeof buf)) > 0) sent.append(buf, size_t(n));
  };
  {
    tstdout redirect(slave);
    size = win__console("windowsize", x, y);
    cls = win__consolecmd("cls", 0, 0);
    drain();
    pos = win__consolecmd("setcursorpos", 7, 3);
    drain();
  }
  close(slave);
  close(master);
  EXPECT_TRUE(size);
  // One less than the terminal's 90 columns and 33 rows, as with the console double.
  EXPECT_EQ(x, 89);
  EXPECT_EQ(y, 32);
  EXPECT_TRUE(cls);
  EXPECT_TRUE(pos);
  // Blanks over the whole screen (drawn twice: characters, then colours), then home, then 7, 3.
  const std::string blanks(90, ' ');
  // An octal escape takes at most three digits, so "\0337" is the escape character followed by
  // "7". The three sequences have 2, 6 and 4 bytes, 12 together.
  EXPECT_EQ(sent.substr(0, 12), "\0337\033[1;1H\033[0m");
  EXPECT_NE(sent.find("\033[33;1H" + blanks + "\0338"), std::string::npos);
  // Must stop the test on failure: with fewer than 12 bytes the subtraction below would wrap round
  // and substr would throw.
  ASSERT_GE(sent.size(), 12u);
  // Terminal positions are row first and count from 1, so column 7, row 3 is sent as 4;8. Each of
  // the two sequences is 6 bytes long.
  EXPECT_EQ(sent.substr(sent.size() - 12), "\033[1;1H\033[4;8H");
}

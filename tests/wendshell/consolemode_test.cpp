// Console mode with a fake console (exports added to the layer's module table for the test): size
// rules and the saved size state, redraw with its paint hook and clear, the title, and the control
// handler that waits for the run to finish. Then the layer's own console on a pseudo-terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <thread>

#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendroot/clock.h"
#include "wendshell/consolemode.h"
#include "wendshell/hooks.h"
#include "wendshell/info.h"
#include "wendshell/shell.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

namespace {

SHORT g_cols = 121, g_rows = 41;  // visible characters
int g_fills = 0, g_cursor = 0, g_paints = 0;
std::string g_title;
HANDLE fakestd(DWORD) { return (HANDLE)(uintptr_t)0x5151; }
BOOL fakeinfo(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO info) {
  *info = CONSOLE_SCREEN_BUFFER_INFO{};
  info->dwSize = COORD{g_cols, 300};
  info->srWindow.Left = 0;
  info->srWindow.Top = 10;
  info->srWindow.Right = (SHORT)(g_cols - 1);
  info->srWindow.Bottom = (SHORT)(10 + g_rows - 1);
  return TRUE;
}
BOOL fakefill(HANDLE, CHAR, DWORD, COORD, LPDWORD n) {
  ++g_fills;
  *n = 0;
  return TRUE;
}
BOOL fakefillattr(HANDLE, WORD, DWORD, COORD, LPDWORD n) {
  *n = 0;
  return TRUE;
}
BOOL fakecursor(HANDLE, COORD) {
  ++g_cursor;
  return TRUE;
}
BOOL faketitle(LPCSTR t) {
  g_title = t;
  return TRUE;
}
void paint(int32_t, int32_t) { ++g_paints; }

const char* const kfaked[] = {"GetStdHandle", "GetConsoleScreenBufferInfo", "FillConsoleOutputCharacterA",
                              "FillConsoleOutputAttribute", "SetConsoleCursorPosition", "SetConsoleTitleA"};

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    app__testreset();
    // The layer's own console functions, put back afterwards (SetConsoleTitleA is absent).
    HMODULE k = LoadLibraryA("kernel32");
    for (size_t i = 0; i < std::size(kfaked); ++i) saved[i] = reinterpret_cast<void*>(GetProcAddress(k, kfaked[i]));
    plat__registerexports("kernel32", {plat__export{"GetStdHandle", (void*)&fakestd},
                                       plat__export{"GetConsoleScreenBufferInfo", (void*)&fakeinfo},
                                       plat__export{"FillConsoleOutputCharacterA", (void*)&fakefill},
                                       plat__export{"FillConsoleOutputAttribute", (void*)&fakefillattr},
                                       plat__export{"SetConsoleCursorPosition", (void*)&fakecursor},
                                       plat__export{"SetConsoleTitleA", (void*)&faketitle}});
    win__testreset();
    win__apistart();
    app__consolereset();
    g_fills = g_cursor = g_paints = 0;
    appconsoleon = false;
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kfaked); ++i) plat__registerexports("kernel32", {plat__export{kfaked[i], saved[i]}});
    app__sethooks(app__hooktable{});
    appconsoleon = false;
    win__testreset();
    win__apistart();
  }
  void* saved[std::size(kfaked)] = {};
};

TEST_F(Console, SizeRules) {
  struct row {
    SHORT cols, rows;
    int32_t wantcols, wantrows;
  } rows[] = {{121, 41, 120, 40}, {501, 101, 300, 60}, {2, 2, 100, 26}, {1, 1, 100, 26}, {80, 25, 79, 24}};
  for (const auto& r : rows) {
    g_cols = r.cols;
    g_rows = r.rows;
    app__consolesize(true);
    EXPECT_EQ(app__consolecols(), r.wantcols) << r.cols;
    EXPECT_EQ(app__consolerows(), r.wantrows) << r.rows;
  }
  g_cols = 121;
  g_rows = 41;
  EXPECT_TRUE(app__consolesize(true));
  EXPECT_EQ(app__consolesizestate(), "0|120|40|120|40");
  EXPECT_FALSE(app__consolesize(true));  // unchanged
  appconsoleon = true;                   // the display flag is part of the state
  EXPECT_TRUE(app__consolesize(false));
  EXPECT_TRUE(app__consolesize(true));  // not saved without apply
  EXPECT_EQ(app__consolesizestate(), "1|120|40|120|40");
}

TEST_F(Console, RedrawPaintsClearsOnResizeAndSkipsWhenOff) {
  app__hooktable t;
  t.hookconsolepaint = &paint;
  app__sethooks(t);
  g_cols = 121;
  g_rows = 41;
  EXPECT_FALSE(app__consoleinvalidate());  // display off: no request
  app__consoleredraw();                    // off and never drawn: nothing
  EXPECT_EQ(g_paints, 0);
  appconsoleon = true;
  EXPECT_TRUE(app__consoleinvalidate());
  EXPECT_TRUE(app__consoleredrawrequested());
  app__consoleredraw();
  EXPECT_FALSE(app__consoleredrawrequested());
  EXPECT_EQ(g_paints, 1);
  EXPECT_EQ(g_fills, 1);  // first size state: cleared
  EXPECT_EQ(g_cursor, 2);  // the clear homes the cursor, then the redraw does
  app__consoleredraw();
  EXPECT_EQ(g_paints, 2);
  EXPECT_EQ(g_fills, 1);  // same size: no clear
  g_cols = 90;
  app__consoleredraw();
  EXPECT_EQ(g_fills, 2);
  appconsoleon = false;
  app__consoleredraw();  // turning off draws once more
  EXPECT_EQ(g_paints, 4);
  app__consoleredraw();
  EXPECT_EQ(g_paints, 4);
  app__consolesetline(2, "hello");
  EXPECT_EQ(app__consoleline(2).substr(0, 6), "hello ");
  EXPECT_EQ(app__consoleline(2).size(), 300u);
  EXPECT_EQ(app__consoleline(60), "");
}

TEST_F(Console, TitleOutsideGuiMode) {
  appmode = app__modeconsole;
  app__consoletitle("Tool");
  EXPECT_EQ(g_title, "Tool");
  app__consoletitle("");
  std::string name;
  app__info("name", name);
  EXPECT_EQ(g_title, name);
  appmode = app__modegui;
  app__consoletitle("Other");
  EXPECT_EQ(g_title, name);
  appmode = app__modenone;
  app__setpaused(true);
  EXPECT_TRUE(apppaused.load());
  app__setpaused(false);
  EXPECT_FALSE(apppaused.load());
}

// Housekeeping outside GUI mode notices a console that changed size and asks for a redraw.
TEST_F(Console, HousekeepingAsksForARedrawWhenTheSizeChanged) {
  g_cols = 121;
  g_rows = 41;
  app__testreset();
  appmode = app__modeconsole;
  appconsoleon = true;
  app__consolesize(true);
  app__housekeeping();
  EXPECT_FALSE(app__consoleredrawrequested());  // same size
  g_cols = 90;
  app__testreset();  // the next pass is due at once
  appmode = app__modeconsole;
  appconsoleon = true;
  app__housekeeping();
  EXPECT_TRUE(app__consoleredrawrequested());
  appmode = app__modegui;  // GUI mode never looks at the console
  app__consoleredraw();
  g_cols = 121;
  app__testreset();
  appmode = app__modegui;
  app__housekeeping();
  EXPECT_FALSE(app__consoleredrawrequested());
  app__testreset();
}

// A console run with the console step switched on draws the console, redraws when the display is
// switched off and then calls the console-off hook once.
int g_offs = 0, g_turns = 0;
TEST_F(Console, ConsoleRunDrawsAndReportsTheDisplayGoingOff) {
  app__testreset();
  app__hooktable t;
  t.hookconsolepaint = &paint;
  t.hookconsoleoff = +[] { ++g_offs; };
  t.guistart = +[] { appguirunning = true; };
  t.guistop = +[] { appguirunning = false; };
  static int window = 0;
  t.guimainsystem = [] { return static_cast<void*>(&window); };
  t.hookcreate = +[] { appconsolerun = true; };
  t.hooktimer = +[] {
    if (!app__isrunning()) return;
    ++g_turns;
    if (g_turns == 10) appconsoleon = false;
    if (g_turns == 40) app__setquit();
  };
  t.writefile = [](const std::string&, const std::string&) { return true; };
  app__sethooks(t);
  g_offs = g_turns = 0;
  appconsoleon = true;
  std::string exe = "tunewick";
  char* argv[] = {exe.data()};
  plat__setargs(1, argv);
  plat__testsetexepath(tw__testdir("consolerun") + "/tunewick.exe");
  app__boot(true, false, false);
  plat__testsetexepath("");
  EXPECT_GE(g_turns, 40);
  EXPECT_GE(g_paints, 2);  // on at the start, then once more going off
  EXPECT_EQ(g_offs, 1);
  app__testreset();
}

TEST_F(Console, ControlHandlerStopsTheRunAndWaitsForItsEnd) {
  appconsolestop = false;
  apprunstate = app__staterunning;
  std::thread finisher([] {
    // The main loop sees the flag and runs the stop sequence.
    while (!appconsolestop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    apprunstate = app__statedone;
  });
  const int64_t t0 = time__ms64();
  EXPECT_EQ(app__consolectrlhandler(CTRL_CLOSE_EVENT), TRUE);
  const int64_t took = time__ms64() - t0;
  finisher.join();
  EXPECT_TRUE(appconsolestop.load());
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 2500);
  // Already done: returns at once.
  const int64_t t1 = time__ms64();
  EXPECT_EQ(app__consolectrlhandler(CTRL_C_EVENT), TRUE);
  EXPECT_LT(time__ms64() - t1, 200);
  apprunstate = app__statenone;
  appconsolestop = false;
}

TEST(ConsoleOnATerminal, SizesToTheTerminalAndFallsBackWithoutOne) {
  // The layer's own console functions, standard output on a pseudo-terminal of 90 x 33: console
  // mode takes its size (one column and one row fewer, as on any console); standard output on a
  // file is no console, and the size falls back to 100 x 26.
  app__testreset();
  win__testreset();
  win__apistart();
  app__consolereset();
  winsize ws{};
  ws.ws_col = 90;
  ws.ws_row = 33;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  const int saved = dup(1);
  int32_t ttycols = 0, ttyrows = 0, filecols = 0, filerows = 0;
  dup2(slave, 1);
  app__consolesize(true);
  ttycols = app__consolecols();
  ttyrows = app__consolerows();
  dup2(null, 1);
  app__consolesize(true);
  filecols = app__consolecols();
  filerows = app__consolerows();
  dup2(saved, 1);
  for (int fd : {saved, null, slave, master}) close(fd);
  EXPECT_EQ(ttycols, 89);
  EXPECT_EQ(ttyrows, 32);
  EXPECT_EQ(filecols, 100);
  EXPECT_EQ(filerows, 26);
  app__testreset();
}

}  // namespace

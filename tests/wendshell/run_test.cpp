// A whole run of the shell with its neighbours as recording doubles: unit orders, run states,
// settings saves, the clean-up road, the quit hold and window placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendroot/vars8.h"
#include "wendshell/wendshell.h"
#include "wendwin/wendwin.h"

namespace {

// Runs the shell from boot to stop with its neighbours replaced by hooks that note each call, then
// checks what was noted and in which order. The hooks and the tests share the variables below, so
// the fixture resets them before each run and installs a fresh hook table. The timer hook drives a
// run to its end: it counts turns, asks to quit on a chosen turn and can let a quit hold lapse
// later. The last tests skip the boot and call the message pump and the placement functions
// directly.
std::vector<std::string> calls;
std::vector<int32_t> states;
std::vector<std::string> boxes;
int turns = 0;
int quitafter = 3;      // turns before the recording app asks to quit
int holdturns = 0;      // turns the quit hold stays after the request
int heldturns = 0;
bool makewindow = true;
int dummywindow = 0;
std::vector<std::string> writes;

void rec(const char* what) { calls.push_back(what); }

// The unary plus turns the lambda into a plain function pointer, which works only because it
// captures nothing. That is why the name is pasted in as a literal and not passed as a variable.
#define REC(name) +[] { rec(name); }

app__hooktable recordingtable() {
  app__hooktable t;
  t.infoapp = [](const std::string& key, std::string& v) {
    v.clear();
    if (key == "ver") v = "1.0";
    if (key == "date") v = "today";
    if (key == "name") v = "Recorder";
  };
  // The hold can only be raised here, so a run that skips this hook, such as the clean-up one,
  // never has it.
  t.hookcreate = +[] {
    rec("hookcreate");
    if (holdturns > 0) appquithold = true;
  };
  t.hookremove = REC("hookremove");
  // Saving from here accounts for one of the two writes in a normal run. A clean-up run does not
  // reach this hook and so shows a single write.
  t.hookclose = +[] {
    rec("hookclose");
    app__savesettings();
  };
  t.hooktimer = +[] {
    // Calls made while the app is not running are not counted, so turns holds running turns only.
    if (!app__isrunning()) return;
    turns++;
    if (turns == quitafter) app__setquit();
    // The short-circuit makes heldturns count only turns with both the request and the hold set.
    // The turn that makes the request is already the first of them.
    if (appquitrequest && appquithold && ++heldturns >= holdturns) appquithold = false;
  };
  t.runstate = [](int32_t s) { states.push_back(s); };
  t.imgstart = REC("img.start");
  t.iostart = REC("io.start");
  t.netstart = REC("net.start");
  t.sndstart = REC("snd.start");
  t.fdstart = REC("fd.start");
  t.tepsstart = REC("teps.start");
  t.textstart = REC("text.start");
  // The double stands in for the real start, so it must set the running flag itself; guistop
  // clears it again.
  t.guistart = +[] {
    rec("gui.start");
    appguirunning = true;
  };
  t.guistop = +[] {
    rec("gui.stop");
    appguirunning = false;
  };
  t.sndstop = REC("snd.stop");
  t.netstop = REC("net.stop");
  t.textstop = REC("text.stop");
  t.tepsstop = REC("teps.stop");
  t.iostop = REC("io.stop");
  t.imgstop = REC("img.stop");
  t.fdstop = REC("fd.stop");
  t.monscan = REC("mon.scan");
  t.guiapplysettings = REC("gui.apply");
  // Only the address matters: any non-null pointer passes for a window, and null plays a failed
  // creation.
  t.guimainsystem = [] { return makewindow ? static_cast<void*>(&dummywindow) : nullptr; };
  // The suffix records whether a system pointer came along, which lets the clean-up test insist on
  // null.
  t.guiusecursor = [](const std::string& s, void* sys) {
    calls.push_back("gui.usecursor " + s + (sys ? " sys" : " none"));
  };
  t.guisetsyssettingstext = [](const std::string* s) { calls.push_back(s ? "gui.settext" : "gui.settext none"); };
  t.guicommitsettings = [](bool f) { calls.push_back(f ? "gui.commit force" : "gui.commit"); };
  t.guisetshowstate = [](void*, char c) { calls.push_back(std::string("gui.show ") + c); };
  // Keeps the path, drops the text and reports success, so a save through this hook leaves no file
  // to inspect.
  t.writefile = [](const std::string& path, const std::string&) {
    writes.push_back(path);
    return true;
  };
  return t;
}

class ShellRun : public ::testing::Test {
 protected:
  std::string dir;
  // Also called by hand for each row of the clean-up table, so it must bring everything back to
  // the start by itself.
  void SetUp() override {
    app__testreset();
    calls.clear();
    states.clear();
    boxes.clear();
    writes.clear();
    turns = 0;
    quitafter = 3;
    holdturns = 0;
    heldturns = 0;
    makewindow = true;
    dir = tw__testdir("shellrun");
    // The storage folder takes its name from this file name, which is where tunewick.exe_storage
    // in the expected path comes from.
    plat__testsetexepath(dir + "/tunewick.exe");
    plat__testmsgboxsink([](const plat__msgbox& b) {
      boxes.push_back(b.caption + ": " + b.text);
      return IDOK;
    });
    app__sethooks(recordingtable());
  }
  void TearDown() override {
    plat__testmsgboxsink({});
    plat__testsetexepath("");
    app__sethooks(app__hooktable{});
    app__testreset();
  }
  // The argument strings are taken by value because argv points into them, and they must outlive
  // the whole run. The boot call returns after the run has stopped, so tests can check the results
  // straight away.
  void runwith(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    plat__setargs(static_cast<int>(argv.size()), argv.data());
    app__boot(true, false, true);
  }
  // Only the unit and hook calls, in order.
  std::vector<std::string> only(std::initializer_list<const char*> names) {
    // The result follows the order of the recorded calls, not of the names asked for, and keeps
    // repeats. A name listed twice would double its matches.
    std::vector<std::string> out;
    for (auto& c : calls)
      for (auto* n : names)
        if (c == n) out.push_back(c);
    return out;
  }
};

TEST_F(ShellRun, NormalRunKeepsUnitOrdersStatesAndSavesTwice) {
  runwith({"tunewick"});
  // gui.apply is expected twice, once before and once after hookcreate.
  const std::vector<std::string> starts = {"img.start", "io.start", "net.start",  "snd.start",
                                           "fd.start",  "teps.start", "text.start", "mon.scan",
                                           "gui.start", "gui.apply", "hookcreate", "gui.apply"};
  EXPECT_EQ(only({"img.start", "io.start", "net.start", "snd.start", "fd.start", "teps.start", "text.start",
                  "mon.scan", "gui.start", "gui.apply", "hookcreate"}),
            starts);
  // The stop order is not the start order reversed: fd starts fifth but stops last.
  const std::vector<std::string> stops = {"hookclose", "gui.stop",  "snd.stop", "net.stop", "text.stop",
                                          "teps.stop", "io.stop",   "img.stop", "fd.stop"};
  EXPECT_EQ(only({"hookclose", "gui.stop", "snd.stop", "net.stop", "text.stop", "teps.stop", "io.stop", "img.stop",
                  "fd.stop"}),
            stops);
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(writes.size(), 2u);  // the close hook and the stop sequence
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_NE(writes[0].find("tunewick.exe_storage\\settings\\settings.ini"), std::string::npos) << writes[0];
  EXPECT_GE(turns, 3);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(apprunstate, 6);
  EXPECT_EQ(appsettings, nullptr);
  // A second boot or run does nothing.
  calls.clear();
  app__boot(true, false, true);
  app__run();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ShellRun, CleanUpRunByFirstParameter) {
  struct row {
    std::vector<std::string> args;
    bool cleanup;
  };
  // The switch must be the whole first parameter, in upper, lower or mixed case. A longer word, a
  // missing slash or a later position gives a normal run.
  const row rows[] = {
      {{"tunewick", "/REMOVE"}, true},    {{"tunewick", "/Remove"}, true},
      {{"tunewick", "/remove", "x"}, true}, {{"tunewick", "/removex"}, false},
      {{"tunewick", "x", "/remove"}, false}, {{"tunewick", "remove"}, false},
  };
  for (const row& r : rows) {
    // A finished run ignores another boot, so each row needs a full reset first.
    SetUp();
    runwith(r.args);
    const std::string label = r.args.size() > 1 ? r.args[1] + (r.args.size() > 2 ? " " + r.args[2] : "") : "";
    if (r.cleanup) {
      EXPECT_EQ(only({"hookcreate", "hookclose", "hookremove"}), std::vector<std::string>{"hookremove"}) << label;
      // State 3 is missing here, while a normal run passes through it.
      EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 4, 5, 6})) << label;
      EXPECT_EQ(only({"gui.usecursor default none", "gui.settext none", "gui.commit force"}),
                (std::vector<std::string>{"gui.usecursor default none", "gui.settext none", "gui.commit force"}))
          << label;
      EXPECT_EQ(turns, 0) << label;
      EXPECT_EQ(writes.size(), 1u) << label;  // the stop sequence still saves
      EXPECT_EQ(only({"gui.stop", "fd.stop"}), (std::vector<std::string>{"gui.stop", "fd.stop"})) << label;
    } else {
      EXPECT_EQ(only({"hookcreate", "hookclose", "hookremove"}), (std::vector<std::string>{"hookcreate", "hookclose"}))
          << label;
      EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6})) << label;
    }
  }
}

TEST_F(ShellRun, ConsoleBuildCreatesTheApplicationBeforeTheMonitorScan) {
  // The argument list is built by hand because runwith fixes the last boot flag to true, and this
  // run needs false.
  std::vector<std::string> args = {"tunewick"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  plat__setargs(1, argv.data());
  app__boot(true, false, false);  // no service dispatcher here: a console run
  EXPECT_EQ(appmode, app__modeconsole);
  EXPECT_EQ(only({"hookcreate", "mon.scan", "gui.start"}),
            (std::vector<std::string>{"hookcreate", "mon.scan", "gui.start"}));
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ShellRun, NoMainWindowHaltsAfterTheBox) {
  makewindow = false;
  quitafter = 1000000;  // the app never asks: only the halt can end the run
  runwith({"tunewick"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error: Main form failed to create correctly");
  // The halt still passes through every state, and the close hook below still runs once.
  EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(only({"hookclose"}).size(), 1u);
  EXPECT_TRUE(apphalting);
}

TEST_F(ShellRun, QuitHoldKeepsTheLoopTurningUntilCleared) {
  quitafter = 2;
  // The hold is counted from the request turn itself: turn 2 makes heldturns 1, and turn 26 makes
  // it 25 and clears the hold, hence 2 + 24.
  holdturns = 25;
  runwith({"tunewick"});
  // The request came on turn 2; the hold lasted 25 more turns, then the loop halted on that turn.
  EXPECT_EQ(turns, 2 + 24);
  EXPECT_EQ(states.back(), 6);
}

TEST_F(ShellRun, WmQuitSetsTheRequestAndReachesNoWindow) {
  // Static, so the window procedure can reach it without a capture; a capturing lambda would not
  // convert to the pointer lpfnWndProc needs.
  static int seenquit = 0;
  seenquit = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_QUIT) seenquit++;
    return win____DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "shellquittest";
  win____RegisterClassA(&wc);
  HWND w = win____CreateWindowExA(0, "shellquittest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  apprunstate = 2;
  // The message is addressed to the window, so a plain dispatch would hand it to the procedure. A
  // count of zero shows that the pump kept it back.
  ASSERT_TRUE(win____PostMessageA(w, WM_QUIT, 0, 0));
  while (app__pumpmessages()) {
  }
  EXPECT_TRUE(appquitrequest);
  EXPECT_EQ(seenquit, 0);
  // Cleared so that the second pump has to set the request itself.
  appquitrequest = false;
  ASSERT_TRUE(win____PostMessageA(w, WM_QUIT, 0, 0));
  while (app__pumpall()) {
  }
  EXPECT_TRUE(appquitrequest);
  EXPECT_EQ(seenquit, 0);
  win____DestroyWindow(w);
}

TEST(ShellPlacement, ScaleTable) {
  struct row {
    const char* whscale;  // nullptr: absent
    int32_t width, height;
  };
  // Stored 1000 x 600 at the current scale 1.0. The stored scale is held to 60..1600 and the factor
  // to 0.6..16.0, so 200 gives 0.6 (not 0.5) and 50 counts as 60.
  const row rows[] = {
      {"200", 600, 360}, {"50", 1667, 1000}, {"80", 1250, 750}, {nullptr, 1000, 600},
      {"10", 1667, 1000},  // counts as 60
      {"5000", 600, 360},  // counts as 1600: factor 0.0625 raised to 0.6
  };
  // The factor is 100 times the current scale over the stored one: 80 gives 1.25, so 1000 x 600
  // becomes 1250 x 750. Left and top stay unscaled.
  for (const row& r : rows) {
    tvars8* v = vars__new(0);
    v->setbool("retainpos", true);
    v->setint("left", 10);
    v->setint("top", 20);
    v->setint("width", 1000);
    v->setint("height", 600);
    // With the key left out the size stays as stored, a factor of 1.
    if (r.whscale) v->settext("wh.scale", r.whscale);
    int32_t l, t, w, h;
    // The four outputs start unset, so a false result must end the test before they are read.
    ASSERT_TRUE(app__placementbounds(v, 1.0, l, t, w, h));
    EXPECT_EQ(l, 10);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(w, r.width) << (r.whscale ? r.whscale : "absent");
    EXPECT_EQ(h, r.height) << (r.whscale ? r.whscale : "absent");
    obj__freeandnil(v);
  }
  // Half-even rounding of the scaled size at factor 1.25: 10 -> 12.5 -> 12; 30 -> 37.5 -> 38.
  tvars8* v = vars__new(0);
  v->setbool("retainpos", true);
  v->setint("left", 0);
  v->setint("top", 0);
  v->setint("width", 10);
  v->setint("height", 30);
  v->setint("wh.scale", 80);
  int32_t l, t, w, h;
  ASSERT_TRUE(app__placementbounds(v, 1.0, l, t, w, h));
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 38);
  // A missing top, or retainpos off, places nothing.
  v->put("top", "");
  v->setbool("retainpos", false);
  EXPECT_FALSE(app__placementbounds(v, 1.0, l, t, w, h));
  obj__freeandnil(v);
  EXPECT_EQ(app__showcode(0), 'n');
  EXPECT_EQ(app__showcode(1), '-');
  EXPECT_EQ(app__showcode(2), '+');
  EXPECT_EQ(app__showcode(3), 'f');
  // 4 lies past the codes with a letter of their own and gives the same as 0.
  EXPECT_EQ(app__showcode(4), 'n');
}

}  // namespace

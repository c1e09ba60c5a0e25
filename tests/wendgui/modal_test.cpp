// Modal windows and the application base: the modal loop keeps the heartbeat (and so input
// dispatch and the application's tick) running, ends on Enter, on acceptance, on a time-out and on
// a halt, and always hides the window and gives back the busy count; placements fit the client
// area; the first application object is the program's.
#include <signal.h>

#include <functional>

#include "platform/core/testing_user.h"
#include "wendgui/guitest.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"

namespace {

class Modal : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  probe* main = nullptr;
  probe* dialog = nullptr;
  int beats = 0;
  void SetUp() override {
    GuiTest::SetUp();
    mon__scan();
    sys = obj__make<tbasicsystem>(400, 300);
    main = gui__newprobe(sys, "main");
    main->setwindowkind(1);
    dialog = gui__newprobe(sys, "dialog");
    dialog->setwindowkind(4);
    dialog->closeonenter = true;
    dialog->setbounds(tarea{50, 50, 249, 199});
    dialog->setvisible(false);
    sys->setshowstate('n');
    sys->tickhook = gui__testtickhook();
    beats = 0;
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    apphalting = false;
    obj__freeandnil(sys);
    GuiTest::TearDown();
  }
};

TEST_F(Modal, TimeOutEndsTheLoopWithFalseAndHidesTheWindow) {
  gui__testtick() = [&] {
    ++beats;
    advance(100);  // each round of the loop moves the clock on
  };
  EXPECT_FALSE(sys->runmodalex(dialog, nullptr, main->index, 3000));
  EXPECT_GE(beats, 30);
  EXPECT_LE(beats, 32);
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(sys->modaldepth, 0);
  EXPECT_EQ(sys->busycount, 0);
  EXPECT_EQ(sys->activewindow, main->index);
}

TEST_F(Modal, EnterTypedDuringTheLoopIsDispatchedAndAccepts) {
  gui__testtick() = [&] {
    if (++beats == 3) {
      EXPECT_EQ(sys->modaldepth, 1);
      EXPECT_EQ(sys->busycount, 1);
      EXPECT_TRUE(dialog->visible);
      win____SendMessageA(sys->handle, WM_KEYDOWN, VK_RETURN, 1);
      win____SendMessageA(sys->handle, WM_KEYUP, VK_RETURN, 1);
    }
    advance(20);
  };
  EXPECT_TRUE(sys->runmodal(dialog, main, -1));
  EXPECT_EQ(dialog->modalresult, 1);
  EXPECT_GE(beats, 4);
  EXPECT_EQ(sys->focused(), main);
}

// A prompt whose own Enter handler closes it, over a dialog that Enter closes: the one Enter
// closes the prompt alone.
struct enterprompt : probe {
  bool mouse() override {
    tbasiccontrol* w = nullptr;
    if (system && system->keycode == 100001 && getwindow(w) && w) {
      w->modalresult = 1;
      w->setvisible(false);
    }
    return true;
  }
};

TEST_F(Modal, EnterThatClosesAPromptLeavesTheDialogBelowOpen) {
  probe* inner = gui__newprobe(sys, "prompt");
  inner->setwindowkind(4);
  inner->setbounds(tarea{80, 80, 199, 159});
  inner->setvisible(false);
  auto* box = new enterprompt();
  box->name = "box";
  box->create(inner);
  box->setbounds(tarea{90, 90, 150, 110});
  bool prompted = false, dialogup = false;
  gui__testtick() = [&] {
    advance(20);
    if (++beats == 3) {
      // The key waits in the queue; the prompt's loop delivers it to the focused box.
      sys->setfocus(box);
      win____PostMessageA(sys->handle, WM_KEYDOWN, VK_RETURN, 1);
      win____PostMessageA(sys->handle, WM_KEYUP, VK_RETURN, (LPARAM)0xC0000001u);
      prompted = sys->runmodal(inner, nullptr, dialog->index);
      dialogup = dialog->visible;
    } else if (beats > 6) {
      sys->acceptwindowof(dialog);
    }
  };
  EXPECT_TRUE(sys->runmodal(dialog, main, -1));
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(dialogup);
  EXPECT_GT(beats, 6);
}

TEST_F(Modal, AcceptanceAndHaltEndTheLoop) {
  probe* inside = gui__newprobe(dialog, "inside");
  gui__testtick() = [&] {
    ++beats;
    advance(20);
    sys->acceptwindowof(inside);
  };
  EXPECT_TRUE(sys->runmodal(dialog, nullptr, -1));
  dialog->modalresult = 0;
  gui__testtick() = [&] {
    advance(20);
    apphalting = true;
  };
  EXPECT_FALSE(sys->runmodal(dialog, nullptr, -1));
  apphalting = false;
  EXPECT_FALSE(sys->runmodal(nullptr, nullptr, -1));
  // Nothing is shown on a minimised system, and the loop does not start: a beat would accept.
  beats = 0;
  gui__testtick() = [&] {
    ++beats;
    advance(20);
    sys->acceptwindowof(inside);
  };
  sys->setshowstate('-');
  ASSERT_TRUE(win____IsIconic(sys->handle));  // (a minimised window reads as 'h')
  EXPECT_FALSE(sys->runmodal(dialog, nullptr, -1));
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(beats, 0);
  EXPECT_EQ(sys->modaldepth, 0);
}

// An ending signal (the session closing, SIGTERM, SIGHUP) is a quit request: the open modal window
// closes as its own close would (false, no acceptance) on the loop's next turn, and the request
// stays for the main loop (and any modal loop below this one) to end on.
TEST_F(Modal, AnEndingSignalClosesTheOpenModalWindow) {
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(sig);
    appquitrequest = false;
    beats = 0;
    gui__testtick() = [&] {
      advance(20);
      if (++beats == 2) raise(sig);
    };
    EXPECT_FALSE(sys->runmodalex(dialog, nullptr, main->index, 3000));
    EXPECT_LE(beats, 5);  // not the whole 3 s time-out
    EXPECT_EQ(dialog->modalresult, 0);
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(sys->modaldepth, 0);
    EXPECT_TRUE(appquitrequest);
    // A window opened while the request stands closes at once.
    beats = 0;
    EXPECT_FALSE(sys->runmodalex(dialog, nullptr, main->index, 3000));
    EXPECT_LE(beats, 1);
  }
  appquitrequest = false;
}

// A press outside the dialog ends it with false when it closes softly (the "softclose" setting or
// its own close-when-deactivated flag), and a press taken by another window system always does.
TEST_F(Modal, APressElsewhereEndsASoftDialogAndAnotherSystemsPressAnyDialog) {
  struct row {
    const char* softclose;
    bool ondeactivate, othersystem, ends;
  } rows[] = {
      {"1", false, false, true},   // a press on the main window below the dialog
      {"0", false, false, false},  // the same press leaves a plain dialog open
      {"0", true, false, true},    // unless it closes when deactivated
      {"0", false, true, true},    // a press in another window system
  };
  main->setbounds(tarea{0, 0, sys->clientwidth - 1, sys->clientheight - 1});
  tbasicsystem* other = obj__make<tbasicsystem>(300, 200);
  other->setshowstate('n');
  for (const auto& r : rows) {
    gui__setmapsettings({{"softclose", r.softclose}});
    dialog->closeondeactivate = r.ondeactivate;
    beats = 0;
    gui__testtick() = [&] {
      if (++beats == 3) {
        tbasicsystem* at = r.othersystem ? other : sys;
        tpoint screen;
        gui__clienttoscreen(at, tpoint{10, 10}, screen);  // presses are taken where the pointer is
        plat__testsetpointer(screen.x, screen.y);
        HWND h = at->handle;
        win____SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, LPARAM((10 << 16) | 10));
        win____SendMessageA(h, WM_LBUTTONUP, 0, LPARAM((10 << 16) | 10));
      }
      advance(20);
    };
    EXPECT_FALSE(sys->runmodalex(dialog, nullptr, main->index, 1000)) << r.softclose << r.ondeactivate;
    if (r.ends)
      EXPECT_LE(beats, 5) << r.softclose << r.ondeactivate << r.othersystem;
    else
      EXPECT_GE(beats, 45) << r.softclose;  // it ran until its time-out
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(sys->activewindow, main->index);
    EXPECT_EQ(sys->modaldepth, 0);
  }
  dialog->closeondeactivate = false;
  obj__freeandnil(other);
}

TEST_F(Modal, TimersAndPaintingGoOnWhileTheLoopRuns) {
  // A key handled inside a beat opens the loop, as a click on a button would. Another slot of the
  // timer table (a 50 ms engine) and a window that asks for a repaint on every beat both keep
  // going for the whole loop.
  struct engine : tobjectex {
    int fires = 0;
    void fire(tobjectex*) { ++fires; }
  } e;
  struct opener : tbasiccontrol {
    std::function<void()> open;
    const char* classname() const override { return "opener"; }
    bool mouse() override {
      if (system->keycode == 65 && open) open();
      return true;
    }
  };
  auto* button = new opener();
  button->create(main);
  button->setbounds(tarea{0, 0, 9, 9});
  sys->setfocus(button);
  bool result = true;
  int64_t start = 0, end = 0;
  button->open = [&] {
    start = clockms;
    result = sys->runmodalex(dialog, nullptr, main->index, 1000);
    end = clockms;
  };
  // The main loop's housekeeping polls the timer table, as in the running program.
  const app__hooktable keep = app__gethooks();
  app__hooktable hooks = keep;
  hooks.guiruntimers = &gui__runtimers;
  app__sethooks(hooks);
  ASSERT_TRUE(gui__timeradd(&e, 50, tdelegate<void(tobjectex*)>::bind<&engine::fire>(&e)));
  pump();
  const int32_t paints = sys->paints;
  gui__testtick() = [&] {
    ++beats;
    sys->repaintall();
    advance(10);
  };
  sys->queueevent('k', 0, 65, 0);
  advance(60);
  gui__runtimers();
  EXPECT_FALSE(result);
  EXPECT_GE(end - start, 1000);
  EXPECT_GE(beats, 100);
  EXPECT_GE(e.fires, 18);  // about 1,000 ms / 50 ms
  EXPECT_GE(sys->paints - paints, 50);
  gui__timerremove(&e, tdelegate<void(tobjectex*)>::bind<&engine::fire>(&e));
  app__sethooks(keep);
}

TEST_F(Modal, PlacementsFitTheClientArea) {
  struct row {
    int32_t l, t, w, h, alt;
    int32_t el, et, ew, eh;
  };
  const int32_t cw = sys->clientwidth, ch = sys->clientheight;
  ASSERT_GT(ch, 200);
  const row rows[] = {
      {10, 10, 100, 50, INT32_MAX, 10, 10, 100, 50},
      {-5, 0, 5, 5, INT32_MAX, 0, 0, 16, 16},            // never below 16, left below 1 is 0
      {cw - 50, 10, 100, 50, INT32_MAX, cw - 100, 10, 100, 50},  // pulled in from the right
      {10, ch - 20, 100, 50, 100, 10, 100, 100, 50},  // above the pointer when there is no room below
      {10, ch - 20, 100, 50, -30, 10, 0, 100, 50},    // an alternative above the top is 0
      {10, ch - 20, 100, 50, INT32_MAX, 10, ch - 50, 100, 50},
      {0, 0, 1000, 1000, INT32_MAX, 0, 0, cw, ch},
  };
  for (const auto& r : rows) {
    int32_t l = r.l, t = r.t, w = r.w, h = r.h;
    sys->fitplacement(l, t, w, h, r.alt);
    EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{r.el, r.et, r.ew, r.eh}));
  }
}

// The client area shrinks under open windows (the user's resize, a smaller scale): each shown window
// that lay within the old client area, or no longer fits the new one at all, is fitted into it
// again as a placement is (shrunk to it, moved back inside), so nothing of it, its buttons
// included, is left off the window. One the user left partly outside keeps its place (the
// on-screen keeper looks after it), and a hidden one is fitted when it is shown.
TEST_F(Modal, OpenWindowsStayFittedWhenTheClientAreaShrinks) {
  struct row {
    const char* what;
    int32_t kind;
    bool shown;
    tarea was, becomes;  // client coordinates, inclusive; the client goes from 400 x 300 to 300 x 200
  };
  const row rows[] = {
      {"a dialog filling the client area", 4, true, {0, 0, 399, 299}, {0, 0, 299, 199}},
      {"a window across the new right and bottom edges", 2, true, {150, 100, 349, 249}, {100, 50, 299, 199}},
      {"a window within the new client area", 3, true, {10, 10, 109, 59}, {10, 10, 109, 59}},
      {"a window the user left partly outside", 2, true, {-100, 20, 99, 169}, {-100, 20, 99, 169}},
      {"a window outside and larger than the new client area", 2, true, {-50, 0, 329, 279}, {0, 0, 299, 199}},
      {"a hidden dialog", 4, false, {0, 0, 399, 299}, {0, 0, 399, 299}},
  };
  sys->setbounds(sys->left(), sys->top(), 400, 300);
  ASSERT_EQ(sys->clientheight, 300);
  std::vector<probe*> windows;
  for (const row& r : rows) {
    probe* w = gui__newprobe(sys, r.what);
    w->setwindowkind(r.kind);
    w->setbounds(r.was);
    w->setvisible(r.shown);
    windows.push_back(w);
  }
  sys->setbounds(sys->left(), sys->top(), 300, 200);
  ASSERT_EQ(sys->clientwidth, 300);
  ASSERT_EQ(sys->clientheight, 200);
  for (size_t i = 0; i < windows.size(); ++i) {
    const tarea a = windows[i]->area, e = rows[i].becomes;
    EXPECT_EQ((std::vector<int32_t>{a.left, a.top, a.right, a.bottom}),
              (std::vector<int32_t>{e.left, e.top, e.right, e.bottom}))
        << rows[i].what;
  }
  for (probe* w : windows) obj__freeandnil(w);
}

// The player's Options window: open at 200 %, filling the client area, while the user sets the
// scale back to Normal in it; the window halves, and the open dialog goes with it, its bottom row
// (the OK button) on the window.
TEST_F(Modal, ADialogOpenWhileTheScaleFallsKeepsToTheSmallerWindow) {
  sys->setbounds(sys->left(), sys->top(), 400, 300);
  gui__setmapsettings({{"scalemode", "7"}, {"round", "0"}, {"32bit", "1"}, {"brightness", "100"}});
  gui__requestscalechange();
  for (int i = 0; i < 4; ++i) {
    advance(60);
    gui__runtimers();
    pump();
  }
  ASSERT_EQ(gui__scale(), 2.0);
  ASSERT_EQ(sys->clientheight, 600);
  dialog->setbounds(tarea{0, 0, sys->clientwidth - 1, sys->clientheight - 1});
  tarea during{0, 0, -1, -1};
  gui__testtick() = [&] {
    advance(20);
    if (++beats == 2) {
      gui__testsettings()["scalemode"] = "3";  // "Normal" picked on the Settings page
      gui__requestscalechange();
    }
    if (beats == 5) {
      during = dialog->area;
      sys->acceptwindowof(dialog);  // OK
    }
  };
  EXPECT_TRUE(sys->runmodal(dialog, main, main->index));
  EXPECT_EQ(gui__scale(), 1.0);
  EXPECT_EQ(sys->clientwidth, 400);
  EXPECT_EQ(sys->clientheight, 300);
  EXPECT_EQ((std::vector<int32_t>{during.left, during.top, during.right, during.bottom}),
            (std::vector<int32_t>{0, 0, 399, 299}));
}

TEST_F(Modal, FirstApplicationIsTheProgramsAndReadyHooksItsTick) {
  struct app : tbasicapp {
    int ticks = 0;
    void tick(tobjectex*) override { ++ticks; }
  };
  auto* first = new app();
  first->createapp(300, 200);
  auto* second = new app();
  second->createapp(300, 200);
  EXPECT_EQ(gui__app(), first);
  ASSERT_NE(first->system, nullptr);
  first->system->setshowstate('n');
  advance(60);
  gui__runtimers();
  EXPECT_EQ(first->ticks, 0);  // not before ready
  // Ready also shows or hides the help panel as the "help.show" setting says (off here).
  static std::vector<bool> panel;
  panel.clear();
  gui__helppanelseam h;
  h.available = [] { return true; };
  h.apply = [](bool show, int32_t) { panel.push_back(show); };
  gui__sethelppanelseam(h);
  first->ready();
  gui__sethelppanelseam({});
  EXPECT_EQ(panel, std::vector<bool>{false});
  advance(60);
  gui__runtimers();
  EXPECT_EQ(first->ticks, 1);
  obj__freeandnil(second);
  EXPECT_EQ(gui__app(), first);
  obj__freeandnil(first);
  EXPECT_EQ(gui__app(), nullptr);
}

}  // namespace

// Window drags on the dummy driver with the fake clock: edge drags resize an inner window through
// the window procedure, the heartbeat and the dispatcher; the move and resize states; a maximised
// window kept on its monitor; the pointer's speed.
#include "platform/core/testing_user.h"
#include "platform/user32/user32_input.h"
#include "wendgui/guitest.h"
#include "wendshell/monitors.h"

namespace {

class Drags : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  probe* main = nullptr;
  probe* w = nullptr;
  tpoint origin{0, 0};
  void SetUp() override {
    GuiTest::SetUp();
    plat__testresetinput();
    mon__scan();
    sys = obj__make<tbasicsystem>(600, 400);
    main = gui__newprobe(sys, "main");
    main->setwindowkind(1);
    main->setbounds(tarea{0, 0, sys->clientwidth - 1, sys->clientheight - 1});
    w = gui__newprobe(sys, "w");
    w->setwindowkind(2);
    w->borderstyle = 1;  // the frame size's border
    w->dragswindow = true;
    w->setbounds(tarea{100, 50, 299, 199});
    sys->setshowstate('n');
    beat();
    gui__clienttoscreen(sys, tpoint{0, 0}, origin);
  }
  void TearDown() override {
    obj__freeandnil(sys);
    plat__testresetinput();
    GuiTest::TearDown();
  }
  void beat(int64_t ms = 60) {
    advance(ms);
    gui__runtimers();
    pump();
  }
  static LPARAM pt(int32_t x, int32_t y) { return (LPARAM)(uint32_t)((uint16_t)x | ((uint32_t)(uint16_t)y << 16)); }
  void mouse(UINT msg, int32_t x, int32_t y) {
    plat__testsetpointer(origin.x + x, origin.y + y);
    win____SendMessageA(sys->handle, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, pt(x, y));
  }
};

TEST_F(Drags, AnEdgeDragMovesThatEdgeOnly) {
  ASSERT_GE(w->borderwidth(), 2);
  struct edgecase {
    const char* name;
    int32_t x, y, dx, dy;
    tarea want;
  } cases[] = {
      {"right", 299, 120, 30, 5, {100, 50, 329, 199}},
      {"right, narrower", 299, 120, -50, 0, {100, 50, 249, 199}},
      {"left", 100, 120, -20, 7, {80, 50, 299, 199}},
      {"bottom", 200, 199, 9, 25, {100, 50, 299, 224}},
      {"top-left corner", 101, 51, 10, 12, {110, 62, 299, 199}},
      {"bottom-right corner", 298, 198, 15, 20, {100, 50, 314, 219}},
      {"right past the left edge", 299, 120, -250, 0, {100, 50, 299, 199}},  // right <= left: nothing
      {"inside, no edge", 200, 120, 30, 30, {100, 50, 299, 199}},
  };
  for (const edgecase& c : cases) {
    SCOPED_TRACE(c.name);
    w->setbounds(tarea{100, 50, 299, 199});
    beat();
    mouse(WM_LBUTTONDOWN, c.x, c.y);
    beat();
    EXPECT_EQ(sys->resizingwindow, -1);  // a press alone starts no resize
    mouse(WM_MOUSEMOVE, c.x + c.dx, c.y + c.dy);
    beat();
    const bool edge = sys->edgex || sys->edgey;
    EXPECT_EQ(sys->resizingwindow, edge ? w->index : -1);
    EXPECT_EQ(sys->resizelevel, edge ? 2 : 0);
    EXPECT_EQ(sys->inwindowdrag(), edge);
    EXPECT_EQ(w->area.left, c.want.left);
    EXPECT_EQ(w->area.top, c.want.top);
    EXPECT_EQ(w->area.right, c.want.right);
    EXPECT_EQ(w->area.bottom, c.want.bottom);
    sys->repaintlevel = 0;
    mouse(WM_LBUTTONUP, c.x + c.dx, c.y + c.dy);
    beat();
    EXPECT_EQ(sys->resizingwindow, -1);
    EXPECT_EQ(sys->resizelevel, 0);
    EXPECT_FALSE(sys->inwindowdrag());
  }
}

TEST_F(Drags, APressAndMovesQueuedInOneBeatKeepTheirOwnPositions) {
  mouse(WM_LBUTTONDOWN, 299, 120);
  mouse(WM_MOUSEMOVE, 310, 120);
  mouse(WM_MOUSEMOVE, 340, 121);
  beat();  // the pointer is at the last move while all three are dispatched
  EXPECT_EQ(sys->pressscreen.x, origin.x + 299);
  EXPECT_EQ(w->area.right, 340);
  mouse(WM_LBUTTONUP, 340, 121);
  beat();
  EXPECT_EQ(sys->resizingwindow, -1);
}

TEST_F(Drags, TheMainWindowAndLockedOrDisabledWindowsAreNotResizedFromInside) {
  main->dragswindow = true;
  main->borderstyle = 1;
  beat();
  tarea before = main->area;
  mouse(WM_LBUTTONDOWN, 2, 200);  // the main window's left border
  beat();
  ASSERT_EQ(sys->edgex, 1);
  mouse(WM_MOUSEMOVE, 40, 200);
  beat();
  EXPECT_EQ(sys->resizingwindow, -1);  // the native window's edges are the window manager's
  EXPECT_EQ(main->area.left, before.left);
  mouse(WM_LBUTTONUP, 40, 200);
  beat();
  // Without its flag an inner window's border is no edge.
  w->dragswindow = false;
  mouse(WM_LBUTTONDOWN, 299, 120);
  beat();
  EXPECT_EQ(sys->edgex, 0);
  mouse(WM_MOUSEMOVE, 330, 120);
  beat();
  mouse(WM_LBUTTONUP, 330, 120);
  beat();
  EXPECT_EQ(w->area.right, 299);
}

TEST_F(Drags, ResizeZonesFollowTheRealPointerInFineMode) {
  tarea r;
  sys->windowrect(r);
  plat__testsetpointer(r.right - 100, (r.top + r.bottom) / 2);
  gui__finemode(true);  // the tracker now reports a fifth of the pointer's travel from here
  plat__testsetpointer(r.right, (r.top + r.bottom) / 2);
  tpoint slow;
  gui__pointerpos(slow);
  EXPECT_EQ(slow.x, r.right - 80);
  EXPECT_EQ(sys->edgezones(true, false), HTRIGHT);
  gui__finemode(false);
}

TEST_F(Drags, MoveAndResizeStatesExcludeEachOther) {
  const int32_t moves = track__count(27), resizes = track__count(30);
  sys->repaintlevel = 0;
  sys->startwindowmove(main->index);  // the main window never moves inside itself
  EXPECT_FALSE(sys->windowmoving());
  sys->startwindowmove(w->index);
  EXPECT_EQ(sys->movingwindow, w->index);
  EXPECT_EQ(sys->movefirst, w->index);
  EXPECT_EQ(sys->repaintlevel, 2);
  sys->startwindowmove(w->index);  // already moving: not counted again
  EXPECT_EQ(track__count(27), moves + 1);
  sys->startwindowresize(w->index);  // a resize ends the move
  EXPECT_FALSE(sys->windowmoving());
  EXPECT_EQ(sys->resizingwindow, w->index);
  EXPECT_EQ(track__count(30), resizes + 1);
  sys->startwindowmove(w->index);  // and a move ends the resize
  EXPECT_EQ(sys->resizingwindow, -1);
  EXPECT_EQ(sys->resizelevel, 0);
  EXPECT_TRUE(sys->windowmoving());
  sys->repaintlevel = 0;
  sys->stopwindowdrag();
  EXPECT_EQ(sys->movingwindow, -1);
  EXPECT_EQ(sys->movefirst, -1);
  EXPECT_EQ(sys->repaintlevel, 2);
  sys->repaintlevel = 0;
  sys->stopwindowdrag();  // nothing was moving: no request
  EXPECT_EQ(sys->repaintlevel, 0);
  w->setvisible(false);
  sys->startwindowresize(w->index);
  EXPECT_EQ(sys->resizingwindow, -1);
}

TEST_F(Drags, AMaximisedWindowMovedAwayIsPutBackTwiceThenBecomesNormal) {
  sys->setshowstate('+');
  pump();
  ASSERT_EQ(sys->showstate(), '+');
  tarea r;
  sys->windowrect(r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(sys->clientwidth, 1920);
  EXPECT_EQ(sys->clientheight, 1040);  // the work area
  sys->fitmaximized();                 // in place: nothing to do
  EXPECT_EQ(sys->replacecount, 0);
  for (int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    win____SetWindowPos(sys->handle, nullptr, 50 * i, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    sys->fitmaximized();
    EXPECT_EQ(sys->showstate(), i < 3 ? '+' : 'n');
    if (i == 3) {
      EXPECT_EQ(sys->replacecount, 0);
      break;  // a normal window goes back to its own place
    }
    sys->windowrect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(sys->replacecount, i);
  }
}

TEST_F(Drags, FullScreenFillsTheMonitorAndStepsDownToMaximised) {
  sys->setshowstate('f');
  pump();
  ASSERT_EQ(sys->showstate(), 'f');
  for (int32_t i = 1; i <= 3; ++i) {
    win____SetWindowPos(sys->handle, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    sys->fitmaximized();
  }
  EXPECT_EQ(sys->showstate(), '+');
  // The heartbeat's quarter-second block does the fitting, and its five-second block forgets
  // earlier put-backs.
  win____SetWindowPos(sys->handle, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pump();
  for (int32_t i = 0; i < 110; ++i) beat(50);
  tarea r;
  sys->windowrect(r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(sys->showstate(), '+');
}

TEST_F(Drags, SpeedSamplesAndTheirAverage) {
  sys->speedtime = time__ms64cached() - 10;
  EXPECT_EQ(tbasicsystem::speedsample(20, sys->speedtime), 1000);  // 20 px in 10 ms, capped
  EXPECT_EQ(tbasicsystem::speedsample(-3, sys->speedtime), 300);
  EXPECT_EQ(tbasicsystem::speedsample(5000, time__ms64cached() - 5000), 333);  // 5 s counts as 3 s
  EXPECT_EQ(tbasicsystem::speedsample(7, time__ms64cached()), 1000);           // no time: 1 ms
  // From rest, two equal samples: 250, then (1000 + 3 x 250) div 4.
  sys->speedx = sys->speedy = 0;
  sys->speedlast = tpoint{100, 100};
  sys->speedtime = time__ms64cached();
  advance(10);
  sys->trackspeed(100, 120);
  EXPECT_EQ(sys->speedy, 250);
  EXPECT_EQ(sys->speedx, 0);
  EXPECT_EQ(sys->speeddiry, 1);
  advance(10);
  sys->trackspeed(100, 140);
  EXPECT_EQ(sys->speedy, 437);
  EXPECT_EQ(sys->speedpercenty(), 9);  // 437 / 5000
  EXPECT_EQ(sys->speedvaluey(1000, true), 87);
  advance(10);
  sys->trackspeed(90, 120);  // up and to the left
  EXPECT_EQ(sys->speeddiry, -1);
  EXPECT_EQ(sys->speeddirx, -1);
  EXPECT_EQ(sys->speedy, 577);
  EXPECT_EQ(sys->speedx, 250);
  EXPECT_EQ(sys->speedvaluey(1000, true), -115);
  EXPECT_EQ(sys->speedvaluey(1000, false), 115);
  EXPECT_EQ(sys->speedvaluex(100, true), -5);
}

TEST_F(Drags, PointerMovesFeedTheSpeedAndRestingLetsItFall) {
  mouse(WM_MOUSEMOVE, 10, 300);
  advance(10);
  mouse(WM_MOUSEMOVE, 10, 250);
  EXPECT_EQ(sys->speeddiry, -1);
  EXPECT_GT(sys->speedy, 0);
  const int32_t fast = sys->speedy;
  for (int32_t i = 0; i < 40; ++i) beat(50);  // the quarter-second samples see no movement
  EXPECT_LT(sys->speedy, fast / 4);
  tpoint p;
  sys->pointerclient(p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 250);
}

}  // namespace

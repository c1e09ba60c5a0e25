// Input events end to end on the dummy driver with the fake clock: window messages queue events
// (presses under the capture rule, wheel steps keeping their remainders, keys with repeat counts
// and the Alt keys), the heartbeat dispatches them, and controls see presses, clicks, double
// clicks, drags, keys and the pointer through the window system's state.
#include <map>

#include "platform/core/testing_user.h"
#include "platform/user32/user32_input.h"
#include "wendgui/guitest.h"
#include "wendshell/monitors.h"

namespace {

std::vector<std::string> g_events;

struct rec : tbasiccontrol {
  std::string name;
  bool answer = true;
  const char* classname() const override { return "rec"; }
  bool mouse() override {
    tbasicsystem* s = system;
    std::string e = name;
    if (s->keycode != 100000)
      e += " key " + std::to_string(s->keycode);
    else if (s->wheeldelta)
      e += " wheel " + std::to_string(s->wheeldelta);
    else if (s->isdown())
      e += std::string(" down") + (s->doubleclick ? " double" : "");
    else if (s->clicked())
      e += " click";
    else if (s->inmove)
      e += " move";
    else
      e += " key 100000";  // no key of its own: only the modifiers changed
    if (s->dragging) e += " dragging";
    if (s->moved) e += " moved";
    g_events.push_back(e);
    return answer;
  }
  bool keyboard() override {
    g_events.push_back(name + " shortcut " + std::to_string(system->keycode));
    return true;
  }
  void dragwindow() override { g_events.push_back(name + " dragwindow"); }
};

class Input : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  rec* main = nullptr;
  rec* a = nullptr;
  rec* b = nullptr;
  tpoint origin{0, 0};
  void SetUp() override {
    GuiTest::SetUp();
    plat__testresetinput();
    mon__scan();
    g_events.clear();
    sys = obj__make<tbasicsystem>(300, 200);
    main = make(sys, "main");
    main->setwindowkind(1);
    a = make(main, "a");
    a->setbounds(tarea{10, 10, 109, 59});
    b = make(main, "b");
    b->setbounds(tarea{150, 10, 249, 59});
    sys->setshowstate('n');
    beat();
    gui__clienttoscreen(sys, tpoint{0, 0}, origin);
    g_events.clear();
  }
  void TearDown() override {
    obj__freeandnil(sys);
    plat__testresetinput();
    GuiTest::TearDown();
  }
  rec* make(tobjectex* parent, const std::string& name) {
    auto* r = new rec();
    r->name = name;
    r->create(parent);
    return r;
  }
  void beat(int64_t ms = 60) {
    advance(ms);
    gui__runtimers();
    pump();
  }
  LPARAM pt(int32_t x, int32_t y) { return (LPARAM)(uint32_t)((uint16_t)x | ((uint32_t)(uint16_t)y << 16)); }
  // The pointer moves to a client point and the message arrives with it.
  void mouse(UINT msg, int32_t x, int32_t y) {
    plat__testsetpointer(origin.x + x, origin.y + y);
    win____SendMessageA(sys->handle, msg, 0, pt(x, y));
  }
  void key(UINT msg, WPARAM vk, uint32_t repeat = 1) { win____SendMessageA(sys->handle, msg, vk, (LPARAM)repeat); }
  std::vector<std::string> queued() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < sys->queuecount; ++i)
      v.push_back(std::string(1, (char)sys->queuekind[i]) + std::to_string(sys->queuebutton[i]) + " " +
                  std::to_string(sys->queuefirst[i]) + "," + std::to_string(sys->queuesecond[i]));
    return v;
  }
  tpoint centre(rec* r) { return tpoint{(r->area.left + r->area.right) / 2, (r->area.top + r->area.bottom) / 2}; }
};

TEST_F(Input, QueueKeepsOrderAndDropsPastTheLimit) {
  for (int32_t i = 0; i < 1001; ++i) EXPECT_EQ(sys->queueevent('m', 0, i, -i), i < 1000);
  EXPECT_EQ(sys->queuecount, 1000);
  char k;
  int32_t bt, f, s;
  ASSERT_TRUE(sys->dequeueevent(k, bt, f, s));
  EXPECT_EQ(f, 0);
  ASSERT_TRUE(sys->dequeueevent(k, bt, f, s));
  EXPECT_EQ(f, 1);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(sys->queuefirst[997], 999);
  sys->queuecount = 0;
  EXPECT_FALSE(sys->dequeueevent(k, bt, f, s));
}

TEST_F(Input, OnlyTheButtonThatTookTheCaptureQueuesAndReleasesIt) {
  mouse(WM_LBUTTONDOWN, 20, 30);
  EXPECT_EQ(user32::GetCapture(), sys->handle);
  mouse(WM_RBUTTONDOWN, 20, 30);
  mouse(WM_RBUTTONUP, 21, 30);
  EXPECT_EQ(user32::GetCapture(), sys->handle);  // the right button did not end the left's drag
  mouse(WM_MOUSEMOVE, 22, 31);
  mouse(WM_MOUSEMOVE, 22, 31);  // the same position again: dropped
  mouse(WM_LBUTTONUP, 23, 31);
  EXPECT_EQ(user32::GetCapture(), nullptr);
  EXPECT_EQ(queued(), (std::vector<std::string>{"d1 20,30", "m0 22,31", "u1 23,31"}));
}

TEST_F(Input, WheelStepsKeepTheirRemainderAcrossSteps) {
  auto wheel = [&](std::initializer_list<int16_t> deltas) {
    sys->queuecount = 0;
    for (int16_t d : deltas)
      win____SendMessageA(sys->handle, WM_MOUSEWHEEL, (WPARAM)(uint32_t)((uint16_t)d << 16), 0);
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < sys->queuecount; ++i) steps.push_back(sys->queuefirst[i]);
    return steps;
  };
  // 60: nothing yet; 60 more: one step; 180: one step and half a notch kept, which the next 60
  // completes; -120: the other way starts afresh; quarter notches: one step per four.
  EXPECT_EQ(wheel({60, 60, 180, 60, -120, 30, 30, 30, 30}), (std::vector<int32_t>{1, 1, 1, -1, 1}));
  sys->wheelrest = 0;
  // Partial notches scroll at their true speed: 12 x 70 units are 7 notches, 6 x 40 are 2.
  auto total = [](const std::vector<int32_t>& v) {
    int32_t n = 0;
    for (int32_t s : v) n += s;
    return n;
  };
  EXPECT_EQ(total(wheel({70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70})), 7);
  sys->wheelrest = 0;
  EXPECT_EQ(total(wheel({40, 40, 40, 40, 40, 40})), 2);
  sys->wheelrest = 0;
  EXPECT_EQ(total(wheel({170, 170, 100})), 3);  // 440 units: 3 notches, 80 kept
  EXPECT_EQ(sys->wheelrest, 80);
}

TEST_F(Input, KeysQueueTheirCodesWithRepeatsAndTheAltKeys) {
  key(WM_KEYDOWN, VK_LEFT, 3);
  key(WM_CHAR, 'a');
  key(WM_CHAR, 9);  // a control character: no code
  key(WM_SYSKEYDOWN, VK_MENU);
  key(WM_SYSKEYDOWN, 'F');
  key(WM_SYSCHAR, 'f');  // Alt+F's character types nothing: the letter makes the shortcut
  key(WM_SYSKEYUP, 'F');
  key(WM_SYSKEYDOWN, 0x73);  // Alt+F4 never reaches the handlers
  key(WM_SYSKEYUP, VK_MENU);
  std::vector<std::string> want = {"k0 100020,0", "k0 100020,0", "k0 100020,0", "k0 97,0",
                                   "k0 " + std::to_string((4 << 24) + 100000) + ",0",
                                   "k0 " + std::to_string((4 << 24) + 100870) + ",0", "k0 100000,0"};
  EXPECT_EQ(queued(), want);
  sys->queuecount = 0;
  key(WM_KEYDOWN, VK_DELETE, 256);  // a count of 256 is 256 presses, not none
  EXPECT_EQ(sys->queuecount, 256);
}

TEST_F(Input, ShiftMakesTheTrackerFine) {
  plat__testsetpointer(origin.x + 100, origin.y + 100);
  key(WM_KEYDOWN, VK_SHIFT);
  EXPECT_TRUE(gui__isfinemode());
  mouse(WM_MOUSEMOVE, 150, 80);  // the real pointer moved 50 right and 20 up
  key(WM_KEYUP, VK_SHIFT);
  mouse(WM_MOUSEMOVE, 151, 80);
  EXPECT_EQ(queued()[1], "m0 110,96");
  EXPECT_EQ(queued()[3], "m0 151,80");
}

TEST_F(Input, ClicksDoubleClicksAndDragsReachTheControlUnderThePointer) {
  // Events are dispatched by the next beat: each one here is handled before the next arrives.
  tpoint p = centre(a);
  auto send = [&](UINT m, int32_t x, int32_t y, int64_t after = 10) {
    mouse(m, x, y);
    beat(after);
  };
  send(WM_LBUTTONDOWN, p.x, p.y);
  send(WM_LBUTTONUP, p.x, p.y, 340);
  send(WM_LBUTTONDOWN, p.x, p.y);  // 350 ms after the first press: a double click
  send(WM_LBUTTONUP, p.x, p.y, 341);
  send(WM_LBUTTONDOWN, p.x, p.y);  // 351 ms: too late
  send(WM_MOUSEMOVE, p.x + 2, p.y);
  send(WM_MOUSEMOVE, p.x + 19, p.y);
  send(WM_MOUSEMOVE, p.x + 21, p.y);
  send(WM_MOUSEMOVE, p.x + 150, p.y);  // over b: the press keeps a as the receiver
  send(WM_LBUTTONUP, p.x + 150, p.y);
  EXPECT_EQ(g_events, (std::vector<std::string>{"a down", "a click", "a down double", "a click", "a down",
                                                "a move moved", "a move moved", "a move dragging moved",
                                                "a move dragging moved", "a click dragging moved"}));
  EXPECT_EQ(sys->focused(), a);
  g_events.clear();
  tpoint q = centre(b);
  mouse(WM_MOUSEMOVE, q.x, q.y + 1);  // hover moves to b; a hears once more to drop its hover look
  beat();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a move", "b move"}));
}

TEST_F(Input, DisabledControlsTakeNoFocusAndTheChainStopsAtTheFirstAnswer) {
  rec* inner = make(a, "inner");
  inner->setbounds(tarea{5, 5, 30, 30});
  a->setenabled(false);
  inner->answer = false;
  beat();
  g_events.clear();
  tpoint p = centre(inner);
  mouse(WM_LBUTTONDOWN, p.x, p.y);
  beat();
  EXPECT_EQ(sys->hoverslot, inner->index);
  EXPECT_EQ(sys->focused(), main);  // the nearest control whose whole chain is enabled
  EXPECT_EQ(g_events, (std::vector<std::string>{"main down"}));
  mouse(WM_LBUTTONUP, p.x, p.y);
}

TEST_F(Input, ShiftAndCapitalLetterMakePseudoKeys) {
  tpoint p = centre(a);
  mouse(WM_LBUTTONDOWN, p.x, p.y);  // focus a, so keys go to it
  mouse(WM_LBUTTONUP, p.x, p.y);
  beat();
  g_events.clear();
  key(WM_KEYDOWN, VK_SHIFT);
  key(WM_KEYDOWN, 'A');  // no code of its own, and nothing changed
  key(WM_CHAR, 'A');     // a character carries no flags
  key(WM_KEYUP, 'A');    // seen as Shift going down again
  key(WM_KEYUP, VK_SHIFT);
  key(WM_KEYDOWN, VK_CONTROL);
  key(WM_KEYDOWN, 'Q');
  beat();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a key 100006", "a key 100000", "a key 100007", "a key 65",
                                                "a key 100006", "a key 100000", "a key 100007", "a key 100000",
                                                "a key 100000", "a shortcut 100581"}));
}

TEST_F(Input, AChildOutsideItsParentsClientRectangleIsNotHit) {
  // a's client rectangle lies 10 pixels inside its area; its child starts in that border band.
  a->setbordersize(10);
  rec* c = make(a, "c");
  c->setbounds(tarea{12, 12, 40, 40});
  sys->repaintall();
  beat();  // painted: the child's visible part is 20..40
  ASSERT_EQ(c->cliparea, (tarea{20, 20, 40, 40}));
  int32_t f, h, ex, ey;
  sys->hittest(15, 15, f, h, ex, ey);  // inside c's area, outside what a shows of it
  EXPECT_EQ(h, a->index);
  sys->hittest(30, 30, f, h, ex, ey);
  EXPECT_EQ(h, c->index);
  g_events.clear();
  mouse(WM_LBUTTONDOWN, 15, 15);
  mouse(WM_LBUTTONUP, 15, 15);
  beat();
  EXPECT_EQ(g_events, (std::vector<std::string>{"a down", "a click"}));
}

TEST_F(Input, ModalWindowHidesThePressesBelowIt) {
  rec* modal = make(sys, "modal");
  modal->setwindowkind(4);
  modal->setbounds(tarea{200, 100, 280, 180});
  sys->raisewindow(modal);
  beat();
  g_events.clear();
  int32_t f, h, ex, ey;
  tpoint p = centre(a);
  sys->hittest(p.x, p.y, f, h, ex, ey);
  EXPECT_EQ(f, (int32_t)0x80000000);
  EXPECT_EQ(h, (int32_t)0x80000000);
  sys->hittest(-1, 5, f, h, ex, ey);
  EXPECT_EQ(h, -2);
}

TEST_F(Input, PressOnTheBorderOfAResizableWindowStartsAWindowDrag) {
  rec* w = make(sys, "w");
  w->setwindowkind(2);
  w->dragswindow = true;
  w->setbordersize(4);
  w->setbounds(tarea{100, 60, 199, 159});
  sys->raisewindow(w);
  beat();
  g_events.clear();
  int32_t f, h, ex, ey;
  sys->hittest(w->area.left + 1, w->area.top + 50, f, h, ex, ey);
  EXPECT_EQ(ex, 1);
  EXPECT_EQ(ey, 0);
  sys->hittest(w->area.right - 1, w->area.top + 1, f, h, ex, ey);
  EXPECT_EQ(ex, 2);
  EXPECT_EQ(ey, 3);
  mouse(WM_LBUTTONDOWN, w->area.left + 1, w->area.top + 50);
  beat();
  EXPECT_EQ(g_events, (std::vector<std::string>{"w dragwindow"}));
  mouse(WM_LBUTTONUP, w->area.left + 1, w->area.top + 50);
}

TEST_F(Input, TickHookRunsEachBeatAndIsNeverReentered) {
  static int ticks = 0;
  static tbasicsystem* s2 = nullptr;
  ticks = 0;
  s2 = sys;
  struct hook : tobjectex {
    void tick(tobjectex*) {
      ++ticks;
      s2->heartbeatbody();  // a modal loop's beat inside the tick does not tick again
    }
  };
  hook hk;
  sys->tickhook = tnotifyevent::bind<&hook::tick>(&hk);
  beat();
  beat();
  EXPECT_EQ(ticks, 2);
  sys->tickhook = {};
}

TEST_F(Input, BlinkTogglesOncePerPhaseAcrossWindowSystems) {
  tbasicsystem* other = obj__make<tbasicsystem>(100, 100);
  bool start = gui__blinkphase();
  int toggles = 0;
  for (int i = 0; i < 14; ++i) {  // 700 ms in 50 ms beats: both systems beat each time
    bool before = gui__blinkphase();
    advance(50);
    sys->heartbeatbody();
    other->heartbeatbody();
    toggles += gui__blinkphase() != before;
  }
  EXPECT_EQ(toggles, 1);
  (void)start;
  obj__freeandnil(other);
}

}  // namespace

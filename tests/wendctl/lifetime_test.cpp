// Controls and windows freed by their own handlers while the window system dispatches to them: an
// OK button that frees its window, a list that frees itself, a timed button that frees its window,
// a popup command that frees the control that opened it, layout and paint handlers that free, a
// window system freed inside its own heartbeat or paint, and a slot (or the hint's memory of one)
// taken by a new control after the control that had it was freed; links that named a freed control. Input goes through the window system's queue and its
// heartbeat, as the native window's messages would bring it.
#include <algorithm>
#include <functional>

#include "ctltest.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {

// Handlers the tests give the controls: each calls the test's function for it.
struct handlers : tobjectex {
  std::function<void(tobjectex*)> notify;
  std::function<void(const std::string&)> command;
  std::function<void()> mouse;
  std::function<void()> paint;
  bool onmouse() {
    if (mouse) mouse();
    return true;
  }
  void onpaint() {
    if (paint) paint();
  }
  void onnotify(tobjectex* sender) {
    if (notify) notify(sender);
  }
  void onbutton(tobjectex*, int32_t, int32_t, const std::string& code, int32_t) {
    if (command) command(code);
  }
  void fill(tobjectex*, const std::string&, tstr8* menu, int32_t&, std::string&) {
    gui__menuitem(menu, 0, "Close", "", "close", 1, 100000, true);
  }
  bool oncommand(tobjectex*, const std::string&, int32_t, const std::string& code, int32_t) {
    if (command) command(code);
    return true;
  }
  tnotifyevent notifyevent() { return tnotifyevent::bind<&handlers::onnotify>(this); }
  tbuttoncommandevent buttonevent() { return tbuttoncommandevent::bind<&handlers::onbutton>(this); }
};

class Lifetime : public CtlTest {
 protected:
  handlers h;
  void TearDown() override {
    gui__testtick() = nullptr;
    CtlTest::TearDown();
  }
  // One heartbeat: queued input dispatched, the controls' timers run, the paint it asked for.
  void beat(int64_t ms = 60) {
    advance(ms);
    gui__runtimers();
    pump();
  }
  // A left or right click at a window-client point, through the queue.
  void clickat(tpoint p, int32_t button = 1) {
    sys->queueevent('m', 0, p.x, p.y);
    sys->queueevent('d', button, p.x, p.y);
    sys->queueevent('u', button, p.x, p.y);
    beat();
  }
  static tpoint centre(tbasiccontrol* c) {
    return tpoint{(c->area.left + c->area.right) / 2, (c->area.top + c->area.bottom) / 2};
  }
  static tpoint itemcentre(tbasictoolbar* b, int32_t n) {
    const tarea& r = b->items[n].itemrect;
    return tpoint{b->area.left + (r.left + r.right) / 2, b->area.top + (r.top + r.bottom) / 2};
  }
  // A modal dialog with an OK button on its bottom bar, shown and painted.
  tbasicscroll* dialog(tbasictoolbar*& bar, int32_t& ok, int32_t seconds) {
    tbasicscroll* w = ctl__newstandarddialog(sys, 400, 300, 50, 50, 1.0, "Query", 0);
    bar = w->bottomtoolbar();
    ok = seconds > 0 ? bar->addtimedbutton("OK", 5, 1, "ok", "OK", seconds) : bar->addbutton("OK", 5, 1, "ok", "OK");
    bar->onbuttoncommand = h.buttonevent();
    w->setvisible(true);
    beat();
    return w;
  }
  // Every control in the table is live, none waits for destruction, and no stored slot names a
  // free slot.
  void expectsettled() {
    for (int32_t i = 0; i < gui__maxcontrols; ++i) {
      EXPECT_EQ(sys->parkedslots[i], nullptr) << i;
      tbasiccontrol* c = sys->control(i);
      EXPECT_TRUE(!c || (c->state == 0 && c->holds == 0)) << i;
    }
    EXPECT_TRUE(tbasicsystem::slotkind(sys->focusslot, sys->controlcount) != 3 || sys->focused());
    EXPECT_TRUE(sys->hoverslot < 0 || sys->control(sys->hoverslot));
    EXPECT_TRUE(sys->activewindow < 0 || sys->control(sys->activewindow));
    for (int32_t i = 0; i < sys->stackcount; ++i) EXPECT_NE(sys->control(sys->stack[i]), nullptr);
    EXPECT_EQ(sys->busycount, 0);
    EXPECT_EQ(sys->modaldepth, 0);
    EXPECT_EQ(sys->holds, 0);
  }
};

TEST_F(Lifetime, OkButtonWhoseClickFreesItsWindow) {
  tbasictoolbar* bar = nullptr;
  int32_t ok = 0;
  tbasicscroll* w = dialog(bar, ok, 0);
  const int32_t windowslot = w->index, barslot = bar->index;
  int32_t clicks = 0;
  h.command = [&](const std::string& code) {
    ++clicks;
    EXPECT_EQ(code, "ok");
    obj__freeandnil(w);
    // Out of the tree at once, though the bar's click is still running.
    EXPECT_FALSE(sys->controlexists(windowslot));
    EXPECT_FALSE(sys->controlexists(barslot));
    EXPECT_TRUE(bar->gone());
  };
  clickat(itemcentre(bar, ok));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w, nullptr);
  tbasiccontrol* top = nullptr;
  EXPECT_FALSE(sys->topmodal(top));
  beat();
  expectsettled();
}

TEST_F(Lifetime, ListHandlerThatFreesTheListOrItsWindow) {
  tstr8* items = str__new();
  gui__menustart(items);
  for (int i = 0; i < 6; ++i) gui__menuitem(items, 0, "Item " + std::to_string(i), "", "i", i + 1, 100000, true);
  gui__menufinish(items);
  for (bool freewindow : {false, true}) {
    SCOPED_TRACE(freewindow ? "the list frees its window" : "the list frees itself");
    tbasicscroll* w = dynamic_cast<tbasicscroll*>(sys->newwindow(tarea{100, 100, 399, 399}, 0, "List", true, true));
    ASSERT_NE(w, nullptr);
    tbasicmenu* l = w->menu();
    l->setitems(items);
    l->closeonclick = true;  // the click step then also closes the (freed) window
    int32_t clicks = 0;
    h.notify = [&](tobjectex* sender) {
      ++clicks;
      EXPECT_EQ(sender, l);
      tbasiccontrol* victim = freewindow ? (tbasiccontrol*)w : l;
      obj__freeandnil(victim);
    };
    l->onlistclick = h.notifyevent();
    w->setvisible(true);
    beat();
    ASSERT_GT(l->rowtablecount, 0);
    clickat(tpoint{l->area.left + 20, l->area.top + (l->rowtable[1] + l->rowtable[2]) / 2});
    EXPECT_EQ(clicks, 1);
    if (!freewindow) {
      EXPECT_EQ(w->menu_, nullptr);  // the window forgot its freed list and lays out without it
      beat();
      obj__freeandnil(w);
    }
    beat();
    expectsettled();
  }
  obj__freeandnil(items);
}

TEST_F(Lifetime, TimedButtonThatFreesItsWindow) {
  tbasictoolbar* bar = nullptr;
  int32_t ok = 0;
  tbasicscroll* w = dialog(bar, ok, 2);
  int32_t clicks = 0;
  h.command = [&](const std::string&) {
    ++clicks;
    obj__freeandnil(w);
  };
  for (int i = 0; i < 100 && w; ++i) beat(100);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w, nullptr);
  beat();
  expectsettled();
}

// The popup menu answers its first item at once, as a click on it would.
bool firstitem(tbasicsystem*, int32_t, int32_t, tstr8*, const std::string&, int32_t, int32_t& value,
               std::string& code, int32_t& value2) {
  value = 1;
  code = "close";
  value2 = gui__nocolor;
  return true;
}

TEST_F(Lifetime, PopupCommandThatFreesTheControlThatOpenedIt) {
  gui__setpopupmenuseam({&firstitem});
  probe* target = gui__newprobe(main, "target");
  target->setbounds(tarea{50, 100, 249, 199});
  target->popupallowed = true;
  target->onpopup = tpopupevent::bind<&handlers::fill>(&h);
  target->oncommand = tcommandevent::bind<&handlers::oncommand>(&h);
  int32_t closed = 0;
  h.notify = [&](tobjectex*) { ++closed; };
  target->onpopupclosed = h.notifyevent();
  std::vector<std::string> seen;
  h.command = [&](const std::string& code) {
    seen.push_back(code);
    seen.push_back(probe::log().empty() ? "" : probe::log().back());
    obj__freeandnil(target);
  };
  probe::log().clear();
  beat();
  clickat(centre(target), 3);
  // The command ran with the control still whole; it was destroyed once the protocol returned,
  // and the closing event of a control already gone was not sent.
  EXPECT_EQ(seen, (std::vector<std::string>{"close", ""}));
  EXPECT_EQ(probe::log(), (std::vector<std::string>{"free target", "cleanup target"}));
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(target, nullptr);
  beat();
  expectsettled();
}

TEST_F(Lifetime, AFreedSlotNamesNothingForTheControlThatTakesIt) {
  // Focus, hover, the active and the moving window name a control and a window that are freed;
  // new ones made after take their slots.
  probe* a = gui__newprobe(main, "a");
  tbasicscroll* w = dynamic_cast<tbasicscroll*>(sys->newwindow(tarea{100, 100, 299, 299}, 0, "W", false, true));
  w->setwindowkind(2);
  w->setvisible(true);
  beat();
  a->focus();
  sys->sethover(a->index);
  sys->setactivewindow(w->index);
  sys->startwindowmove(w->index);
  ASSERT_EQ(sys->focused(), a);
  ASSERT_TRUE(sys->windowmoving());
  const int32_t aslot = a->index, wslot = w->index;
  obj__freeandnil(a);
  probe* b = gui__newprobe(main, "b");
  ASSERT_EQ(b->index, aslot);
  EXPECT_NE(sys->focused(), b);
  EXPECT_NE(sys->hoverslot, aslot);
  obj__freeandnil(w);
  probe* v = gui__newprobe(sys, "v");
  v->setwindowkind(2);
  ASSERT_EQ(v->index, wslot);
  EXPECT_NE(sys->activewindow, wslot);
  EXPECT_FALSE(sys->windowmoving());
  obj__freeandnil(v);
  expectsettled();
}

TEST_F(Lifetime, AControlFreedByItsOwnHandlerKeepsItsSlotUntilTheDispatchEnds) {
  probe* a = gui__newprobe(main, "a");
  a->setbounds(tarea{50, 100, 249, 199});
  a->focusable = true;
  beat();
  const int32_t slot = a->index;
  probe* made = nullptr;
  bool ran = false;
  a->onmouse = tmouseevent::bind<&handlers::onmouse>(&h);
  h.mouse = [&] {
    if (ran || !sys->isdown()) return;
    ran = true;
    obj__freeandnil(a);
    // Gone, but not destroyed while its event runs; a control made now gets another slot.
    EXPECT_EQ(probe::log(), std::vector<std::string>{});
    made = gui__newprobe(main, "made");
    EXPECT_NE(made->index, slot);
    EXPECT_FALSE(sys->controlexists(slot));
  };
  probe::log().clear();
  clickat(centre(a));
  EXPECT_TRUE(ran);
  EXPECT_EQ(probe::log(), (std::vector<std::string>{"free a", "cleanup a"}));
  EXPECT_NE(sys->focused(), made);  // the press focused the freed control, never the new one
  beat();
  expectsettled();
}

// A freed control's hint goes with it: the control that takes its slot, with the same name, arms
// its own hint when the pointer comes to it instead of inheriting the bubble.
TEST_F(Lifetime, TheHintForgetsAFreedControlWhoseSlotANewOneTakes) {
  auto make = [&](const char* name) {
    probe* p = gui__newprobe(main, name);
    p->setbounds(tarea{50, 100, 249, 199});
    p->accessname = "OK";
    return p;
  };
  probe* a = make("a");
  beat();
  sys->queueevent('m', 0, centre(a).x, centre(a).y);
  beat();
  const int32_t slot = a->index;
  ASSERT_EQ(sys->hinttext.substr(4), "OK");
  ASSERT_EQ((uint8_t)sys->hinttext[0], (uint8_t)slot);
  sys->hintdue = clockms + 5000;  // its bubble is up
  obj__freeandnil(a);
  EXPECT_LE(sys->hintdue, 0);
  EXPECT_EQ(sys->hinttext, "");
  probe* b = make("b");
  ASSERT_EQ(b->index, slot);
  beat();
  sys->queueevent('m', 0, centre(b).x + 1, centre(b).y);
  beat();
  EXPECT_EQ(sys->hinttext.substr(4), "OK");
  EXPECT_EQ(sys->hintdue, 0);  // armed for the new control, shown once the pointer rests
  // Freed by its own click handler: the chain that ran it does not name it again afterwards.
  sys->hintdue = clockms + 5000;
  b->onmouse = tmouseevent::bind<&handlers::onmouse>(&h);
  h.mouse = [&] {
    if (sys->isdown() && b) obj__freeandnil(b);
  };
  clickat(centre(b));
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(sys->hinttext.size() < 4 || (uint8_t)sys->hinttext[0] != (uint8_t)slot);
  probe* c = make("c");
  ASSERT_EQ(c->index, slot);
  beat();
  sys->queueevent('m', 0, centre(c).x, centre(c).y);
  beat();
  EXPECT_EQ(sys->hinttext.substr(4), "OK");
  EXPECT_EQ(sys->hintdue, 0);
  obj__freeandnil(c);
  expectsettled();
}

// Links and parts kept outside the children's lists, and the find relay's target, forget a freed
// control.
TEST_F(Lifetime, LinksToAFreedControlAreCleared) {
  probe* x = gui__newprobe(main, "x");
  probe* l[4];
  for (int i = 0; i < 4; ++i) l[i] = gui__newprobe(main, "l" + std::to_string(i));
  x->setlinks(l[0], l[1], l[2], l[3]);
  gui__setfindtarget(l[2]);
  obj__freeandnil(l[1]);
  obj__freeandnil(l[2]);
  EXPECT_EQ(x->linkscroll, l[0]);
  EXPECT_EQ(x->linkywd, nullptr);
  EXPECT_EQ(x->linkcontrol1, nullptr);
  EXPECT_EQ(x->linkcontrol2, l[3]);
  EXPECT_EQ(gui__findtarget(), nullptr);
  // Freed while a dispatch holds it: forgotten at once, not only when it is destroyed.
  {
    tcontrolhold hold(l[3]);
    tbasiccontrol* k = l[3];
    obj__freeandnil(k);
    EXPECT_EQ(x->linkcontrol2, nullptr);
    EXPECT_EQ(x->linkscroll, l[0]);
  }
  // The navigator's toolbar is the window's own, not one of its children.
  tbasicscroll* w = dynamic_cast<tbasicscroll*>(sys->newwindow(tarea{100, 100, 499, 399}, 0, "Nav", true, true));
  ASSERT_NE(w, nullptr);
  auto* nav = dynamic_cast<tbasicnav*>(w->newnav());
  ASSERT_NE(nav, nullptr);
  nav->usewindowtoolbar = true;
  tbasictoolbar* bar = nav->navtoolbar();
  ASSERT_EQ(bar, w->toolbar());
  obj__freeandnil(bar);
  EXPECT_EQ(nav->navtoolbar_, nullptr);
  obj__freeandnil(w);
  beat();
  expectsettled();
}

// Layout and paint handlers free their own control, its window or a control painted after them;
// the recursion goes on without them and nothing freed is touched.
TEST_F(Lifetime, LayoutAndPaintHandlersThatFree) {
  struct kase {
    const char* name;
    bool inpaint;
    int victim;  // 0 itself, 1 its window, 2 the sibling after it
  };
  const kase cases[] = {{"paint frees itself", true, 0},   {"paint frees its window", true, 1},
                        {"paint frees a sibling", true, 2}, {"layout frees itself", false, 0},
                        {"layout frees its window", false, 1}, {"layout frees a sibling", false, 2}};
  for (const kase& k : cases) {
    SCOPED_TRACE(k.name);
    tbasicscroll* w = dynamic_cast<tbasicscroll*>(sys->newwindow(tarea{100, 100, 399, 399}, 0, "W", false, true));
    ASSERT_NE(w, nullptr);
    w->setwindowkind(2);
    probe* p = gui__newprobe(w, "p");
    probe* after = gui__newprobe(w, "after");
    p->setbounds(tarea{110, 110, 200, 200});
    after->setbounds(tarea{210, 110, 300, 200});
    w->setvisible(true);
    beat();
    int32_t ran = 0;
    auto act = [&] {
      if (ran++) return;
      if (k.victim == 0) obj__freeandnil(p);
      if (k.victim == 1) obj__freeandnil(w);
      if (k.victim == 2) obj__freeandnil(after);
    };
    h.paint = act;
    h.notify = [&](tobjectex*) { act(); };
    probe::log().clear();
    if (k.inpaint) {
      p->onpaint = tpaintevent::bind<&handlers::onpaint>(&h);
      sys->repaintall();
    } else {
      p->onlayout = h.notifyevent();
      p->layoutpending = true;
      sys->relayoutall();
    }
    beat();
    EXPECT_EQ(ran, 1);
    // Destroyed once the paint returned, not before the handler's recursion was over.
    const std::vector<std::string>& log = probe::log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "free p"), k.victim == 2 ? 0 : 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "free after"), k.victim == 0 ? 0 : 1);
    if (k.victim != 1) {
      ASSERT_NE(w, nullptr);
      beat();
      obj__freeandnil(w);
    }
    h.paint = nullptr;
    h.notify = nullptr;
    beat();
    expectsettled();
  }
}

// The window system freed by a handler inside its own heartbeat (a timer, a click, the program's
// tick) or its own paint: closed at once, so no message or beat reaches it, and destroyed with its
// controls when the dispatch returns.
TEST_F(Lifetime, AWindowSystemFreedInItsOwnHeartbeatOrPaint) {
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(how == 0 ? "timer" : how == 1 ? "click" : how == 2 ? "tick" : "paint");
    if (!sys) {
      sys = obj__make<tbasicsystem>(800, 600);
      main = dynamic_cast<tbasicscroll*>(sys->mainwindow());
      sys->setshowstate('n');
      pump();
    }
    const int32_t systems = track__count(99);
    probe* p = gui__newprobe(main, "p");
    p->setbounds(tarea{50, 100, 249, 199});
    beat();
    HWND handle = sys->handle;
    bool ran = false;
    auto freesystem = [&] {
      if (ran) return;
      ran = true;
      tbasicsystem* s = sys;
      obj__freeandnil(s);
      EXPECT_TRUE(sys->closing());
      tbasicsystem* found = nullptr;
      EXPECT_FALSE(gui__systemofhandle(handle, found));
      EXPECT_EQ(probe::log(), std::vector<std::string>{});  // nothing destroyed yet
      EXPECT_EQ(track__count(99), systems);
    };
    h.notify = [&](tobjectex*) { freesystem(); };
    h.mouse = [&] {
      if (sys->isdown()) freesystem();
    };
    h.paint = freesystem;
    gui__testtick() = freesystem;
    probe::log().clear();
    if (how == 0) p->ontimer = h.notifyevent();
    if (how == 1) p->onmouse = tmouseevent::bind<&handlers::onmouse>(&h);
    if (how == 2) sys->tickhook = gui__testtickhook();
    if (how == 3) {
      p->onpaint = tpaintevent::bind<&handlers::onpaint>(&h);
      sys->repaintall();
    }
    if (how == 1) {
      const tpoint c = centre(p);
      sys->queueevent('m', 0, c.x, c.y);
      sys->queueevent('d', 1, c.x, c.y);
      sys->queueevent('u', 1, c.x, c.y);
    }
    beat();
    EXPECT_TRUE(ran);
    gui__testtick() = nullptr;
    EXPECT_EQ(track__count(99), systems - 1);
    EXPECT_EQ(probe::log(), (std::vector<std::string>{"free p", "cleanup p"}));
    sys = nullptr;
    main = nullptr;
    beat();  // the heartbeat's timer went with it
  }
}

}  // namespace

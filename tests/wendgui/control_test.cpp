// The control base, the control table and child lists, focus, geometry and the layout recursion.
#include "wendgui/guitest.h"
#include "wendgui/looks.h"

namespace {

// Drives controls through probes, test controls that record what happens to them in counters and
// in one log shared by all probes. A test builds a small tree under sys, performs an operation and
// compares the fields, slots or log entries it leaves. Log and counters are cleared between setup
// and the step under test where setup would add entries of its own. Freeing a parent frees the
// controls made on it, so a test that checks a child afterwards copies its slot number first.
class Control : public SystemTest {};

TEST_F(Control, TwoPhaseConstructionRegistersAndLists) {
  probe* top = gui__newprobe(sys, "top");
  EXPECT_EQ(top->statewhilecreating, 1);  // still being created inside its own constructor
  EXPECT_TRUE(top->created);
  EXPECT_EQ(top->state, 0);
  EXPECT_EQ(top->parentindex, -1);
  EXPECT_EQ(sys->control(top->index), top);
  EXPECT_TRUE(sys->childlisthas(sys->toplevel, top));
  probe* child = gui__newprobe(top, "child");
  EXPECT_EQ(child->parentindex, top->index);
  EXPECT_EQ(child->system, sys);
  EXPECT_TRUE(sys->childlisthas(top->children, child));
  EXPECT_EQ(top->childcount_, 1);
  EXPECT_TRUE(child->visible && child->enabled);
  EXPECT_EQ(child->accessname, "*");
  // Areas have inclusive edges, so this default is 8 x 8.
  EXPECT_EQ(child->area, (tarea{0, 0, 7, 7}));
  // The child goes with its parent, so its slot number is copied while it can still be read.
  int32_t childslot = child->index;
  obj__freeandnil(top);
  EXPECT_EQ(sys->control(childslot), nullptr);
}

TEST_F(Control, MissingSystemAndFullTableAreReported) {
  probe* orphan = gui__newprobe(nullptr, "orphan");
  ASSERT_EQ(gui__testerrors().size(), 1u);
  EXPECT_EQ(gui__testerrors()[0], "GUI not set for \"probe\"");
  EXPECT_EQ(orphan->system, nullptr);
  obj__freeandnil(orphan);
  // The 1000 probes fill slots 0 to 999, and the next one finds no room.
  std::vector<probe*> all;
  for (int i = 0; i < 1000; ++i) all.push_back(gui__newprobe(sys, "x"));
  EXPECT_EQ(sys->controlcount, 1000);
  probe* extra = gui__newprobe(sys, "extra");
  EXPECT_EQ(gui__testerrors().back(), "GUI at capacity");
  EXPECT_EQ(extra->system, nullptr);  // uses no slot of another control, is listed nowhere
  EXPECT_EQ(sys->toplevel.count, 1000);
  obj__freeandnil(extra);
  for (auto* p : all) obj__freeandnil(p);
  EXPECT_EQ(sys->control(0), nullptr);
}

// A control the full table refuses sits in no child list, yet it names its parent: it goes with
// what it was made on (and so does a control made on it), never after it.
TEST_F(Control, ControlsTheFullTableRefusesAreFreedWithWhatTheyWereMadeOn) {
  probe* p = gui__newprobe(sys, "p");
  // p already holds a slot, so the fill runs until the table's count reaches its limit instead of
  // adding a fixed number.
  std::vector<probe*> all;
  while (sys->controlcount < gui__maxcontrols) all.push_back(gui__newprobe(sys, "x"));
  probe* child = gui__newprobe(p, "child");
  EXPECT_EQ(gui__testerrors().back(), "GUI at capacity");
  EXPECT_EQ(child->parent, p);
  EXPECT_FALSE(sys->childlisthas(p->children, child));
  // Its parent was refused and has no system, so the error differs from the capacity message. The
  // result is not kept, because the grandchild is freed along with child.
  gui__newprobe(child, "grandchild");  // no window system to list it either
  EXPECT_EQ(gui__testerrors().back(), "GUI not set for \"probe\"");
  // This one has no parent control, only the system it was made on, so it must outlive p and go
  // when sys is freed below.
  gui__newprobe(sys, "direct");
  probe* gone = gui__newprobe(p, "freed alone");
  obj__freeandnil(gone);  // freed by its maker: p no longer names it
  // Drops the entries of the probe freed alone, so the comparison sees only what freeing p causes.
  probe::log().clear();
  obj__freeandnil(p);
  // The free entries run from the outermost control inwards and the cleanup entries back outwards,
  // so a control's cleanup comes after everything made on it is gone.
  EXPECT_EQ(probe::log(), (std::vector<std::string>{"free p", "free child", "free grandchild", "cleanup grandchild",
                                                    "cleanup child", "cleanup p"}));
  for (auto* x : all) obj__freeandnil(x);
  // The fill probes logged their own frees; without this clear they would stand before the entries
  // for direct.
  probe::log().clear();
  obj__freeandnil(sys);
  EXPECT_EQ(probe::log(), (std::vector<std::string>{"free direct", "cleanup direct"}));
}

TEST_F(Control, ChildrenAreFreedLastAddedFirstAndEverySlotIsEmptied) {
  probe* p = gui__newprobe(sys, "p");
  probe* c1 = gui__newprobe(p, "1");
  probe* c2 = gui__newprobe(p, "2");
  probe* c3 = gui__newprobe(p, "3");
  // The slot numbers are taken now because all four probes are gone after the next line.
  int32_t slots[] = {p->index, c1->index, c2->index, c3->index};
  obj__freeandnil(p);
  std::vector<std::string> frees;
  for (auto& e : probe::log())
    if (e.rfind("free ", 0) == 0 && e != "free p") frees.push_back(e);
  EXPECT_EQ(frees, (std::vector<std::string>{"free 3", "free 2", "free 1"}));
  EXPECT_NE(std::find(probe::log().begin(), probe::log().end(), "cleanup p"), probe::log().end());
  for (int32_t s : slots) EXPECT_EQ(sys->control(s), nullptr);
}

TEST_F(Control, FreedSlotsAndEntriesAreReused) {
  probe* p = gui__newprobe(sys, "p");
  probe* a = gui__newprobe(p, "a");
  probe* b = gui__newprobe(p, "b");
  probe* c = gui__newprobe(p, "c");
  // The argument is a position in p's list, not a slot number: a, b and c stand at 0, 1 and 2. The
  // variable b dangles from here on.
  sys->freechildat(p->children, 1);  // b, through the parent's list
  probe* d = gui__newprobe(p, "d");
  tbasiccontrol* at = nullptr;
  ASSERT_TRUE(sys->childat(p->children, 1, at));
  EXPECT_EQ(at, d);  // took the free middle entry
  // A control freed directly leaves no entry that could name the next control in its slot.
  int32_t slot = a->index;
  obj__freeandnil(a);
  probe* other = gui__newprobe(sys, "other");
  EXPECT_EQ(other->index, slot);
  // other now sits in the slot a had, so an entry for a left behind in p's list would wrongly name
  // it as p's child.
  EXPECT_FALSE(sys->childlisthas(p->children, other));
  // Position 0 stays empty: the later entries are not moved down to fill it.
  EXPECT_FALSE(sys->childat(p->children, 0, at));
  (void)b;
  (void)c;
  obj__freeandnil(other);
  obj__freeandnil(p);
}

// The count marks the highest slot in use, not the number of live controls. Freeing slot 5 of 0 to
// 9 leaves it at 10; freeing slot 9 lowers it to 9, although only 8 probes remain.
TEST_F(Control, HighWaterCountDropsByOneOnly) {
  std::vector<probe*> v;
  for (int i = 0; i < 10; ++i) v.push_back(gui__newprobe(sys, std::to_string(i)));
  EXPECT_EQ(sys->controlcount, 10);
  obj__freeandnil(v[5]);
  EXPECT_EQ(sys->controlcount, 10);
  obj__freeandnil(v[9]);
  EXPECT_EQ(sys->controlcount, 9);
  // The loop takes references, and elements 5 and 9 are already null, so two of these calls get a
  // null pointer.
  for (auto*& p : v) obj__freeandnil(p);
}

// Each override replaces just its own half of the hint, and an empty one falls back to the normal
// text. The separator appears only when both halves have text: "Play" with an empty extra gives
// plain "Play".
TEST_F(Control, HintsAndAccessNames) {
  probe* p = gui__newprobe(sys, "p");
  struct row {
    const char *hint, *extra, *hover, *extraover, *want;
  } rows[] = {{"Play", "Starts", "", "", "Play | Starts"},
              {"Play", "", "", "", "Play"},
              {"", "Starts", "", "", "Starts"},
              {"Play", "Starts", "Pause", "", "Pause | Starts"},
              {"Play", "Starts", "", "Now", "Play | Now"}};
  for (auto& r : rows) {
    p->hint = r.hint;
    p->hintextra = r.extra;
    p->hintoverride = r.hover;
    p->hintextraoverride = r.extraover;
    std::string t;
    p->gethint(t);
    EXPECT_EQ(t, r.want);
    // The name is still the default "*", which makes the hint text serve as the access name.
    p->getaccessname(t);
    EXPECT_EQ(t, r.want);
  }
  p->accessname = "Player";
  std::string t;
  p->getaccessname(t);
  EXPECT_EQ(t, "Player");
  // A cleared name is not the default again: the answer is empty even though the last row's hint
  // is still set.
  p->clearaccessname();
  p->getaccessname(t);
  EXPECT_EQ(t, "");
  obj__freeandnil(p);
}

struct timed : probe {
  bool throwing = false;
  int32_t timers = 0, events = 0;
  void timer() override {
    // Counts before throwing, so timers counts the runs begun while events counts those that went
    // through to the event.
    ++timers;
    if (throwing) throw 1;
  }
  void onevent(tobjectex*) { ++events; }
};

TEST_F(Control, TimerRunSkipsTheEventWhenTheOperationThrows) {
  auto* t = new timed();
  t->create(sys);
  t->ontimer = tnotifyevent::bind<&timed::onevent>(t);
  t->runtimer();
  t->throwing = true;
  // The exception must stay inside runtimer. This run raises timers to 2 but leaves events at 1.
  t->runtimer();
  EXPECT_EQ(t->timers, 2);
  EXPECT_EQ(t->events, 1);
  t->timerbusy = true;  // a nested run is not re-entered
  t->runtimer();
  EXPECT_EQ(t->timers, 2);
  t->timerbusy = false;
  tbasiccontrol* c = t;
  obj__freeandnil(c);
}

TEST_F(Control, WindowKindIsClampedAndOnlyAChangeRestacks) {
  probe* w = gui__newprobe(sys, "w");
  w->setwindowkind(9);
  EXPECT_EQ(w->windowkind, 4);
  ASSERT_EQ(sys->stackcount, 1);
  // The earlier calls may have raised these levels, so they are zeroed to show that setting the
  // same kind again asks for no repaint.
  sys->repaintlevel = sys->relayoutlevel = 0;
  w->setwindowkind(4);
  EXPECT_EQ(sys->repaintlevel, 0);
  obj__freeandnil(w);
  EXPECT_EQ(sys->stackcount, 0);  // a freed window leaves the stack
}

// The first move puts the focus on a and its log entries are cleared, so the second shows one
// complete handover. Moving to the control that already has the focus tells nobody.
TEST_F(Control, FocusMovesTellOldThenNewAndSetTheActiveWindow) {
  struct focusprobe : probe {
    void focuschanged(tobjectex*) override { log().push_back("focus " + name); }
  };
  probe* win = gui__newprobe(sys, "win");
  win->setwindowkind(2);
  auto* a = new focusprobe();
  a->name = "a";
  a->create(win);
  auto* b = new focusprobe();
  b->name = "b";
  b->create(win);
  sys->movefocus(a->index);
  probe::log().clear();
  sys->movefocus(b->index);
  EXPECT_EQ(probe::log(), (std::vector<std::string>{"focus a", "focus b"}));
  // The active window is the window holding the focused control, not the control itself.
  EXPECT_EQ(sys->activewindow, win->index);
  EXPECT_EQ(sys->activepos, 0);
  probe::log().clear();
  sys->movefocus(b->index);
  EXPECT_TRUE(probe::log().empty());
  sys->setfocus(nullptr);
  EXPECT_EQ(sys->focused(), nullptr);
  obj__freeandnil(win);
}

// Only Escape is allowed to close this window, so Enter changes nothing. The result starts at 7 so
// that its reset to 0 on closing can be seen.
TEST_F(Control, ModalKeysCloseOnlyWhatTheWindowAllows) {
  probe* m = gui__newprobe(sys, "m");
  m->setwindowkind(4);
  m->closeonescape = true;
  m->modalresult = 7;
  sys->keycode = 100001;  // Enter
  sys->modalkeys(m);
  EXPECT_TRUE(m->visible);
  EXPECT_EQ(m->modalresult, 7);
  sys->keycode = 100005;  // Escape
  sys->modalkeys(m);
  EXPECT_FALSE(m->visible);
  EXPECT_EQ(m->modalresult, 0);
  obj__freeandnil(m);
}

TEST_F(Control, BoundsWindowsHaveAMinimumAndUnchangedBoundsAnswerFalse) {
  probe* w = gui__newprobe(sys, "w");
  w->setwindowkind(2);
  // These bounds ask for 10 x 10, and a window is widened to at least 33 each way. The child below
  // keeps its 10.
  w->setbounds(tarea{5, 5, 14, 14});
  EXPECT_GE(w->width(), 33);
  EXPECT_GE(w->height(), 33);
  probe* c = gui__newprobe(w, "c");
  EXPECT_TRUE(c->setbounds(tarea{10, 10, 19, 19}));
  EXPECT_EQ(c->width(), 10);
  int32_t n = c->boundscount;
  EXPECT_FALSE(c->setbounds(tarea{10, 10, 19, 19}));
  EXPECT_EQ(c->boundscount, n);
  c->setbounds(tarea{10, 10, 2, 2});  // never inverted beyond empty
  // The right edge 2 lies left of 10, so it becomes 9, one less than the left edge: 9 - 10 + 1
  // gives width 0.
  EXPECT_EQ(c->area, (tarea{10, 10, 9, 9}));
  obj__freeandnil(w);
}

TEST_F(Control, BorderWidthByStyle) {
  gui__settingsseam s;
  // Static, so that the lambda can read it without a capture.
  static int32_t frame;
  s.framesize = [] { return frame; };
  gui__setsettingsseam(s);
  gui__setscale(1.0);
  probe* p = gui__newprobe(sys, "p");
  struct row {
    int32_t frame, style, want;
  } rows[] = {{5, 1, 5}, {5, 2, 4}, {5, 3, 4}, {5, 0, 1}, {0, 2, 0}, {0, 3, 0}, {20, 2, 10}, {20, 3, 4}};
  for (auto& r : rows) {
    // The frame size changes after the seam is installed, so borderwidth has to ask for it anew on
    // each row.
    frame = r.frame;
    p->borderstyle = r.style;
    EXPECT_EQ(p->borderwidth(), r.want) << "frame " << r.frame << " style " << r.style;
  }
  obj__freeandnil(p);
}

TEST_F(Control, LayoutVisitsPendingControlsAndTheirSubtreesOnly) {
  probe* main = gui__newprobe(sys, "main");
  main->setwindowkind(1);
  sys->clientwidth = 640;
  sys->clientheight = 480;
  probe* a = gui__newprobe(main, "a");
  probe* a1 = gui__newprobe(a, "a1");
  probe* b = gui__newprobe(main, "b");
  probe* hidden = gui__newprobe(main, "hidden");
  probe* h1 = gui__newprobe(hidden, "h1");
  hidden->setvisible(false);
  main->layouttree();  // the main window is stretched over the client area
  EXPECT_EQ(main->area, (tarea{0, 0, 639, 479}));
  EXPECT_EQ(main->layouts, 1);
  EXPECT_EQ(a1->layouts, 1);  // laid out with its parent's subtree
  for (auto* p : {a, a1, b, hidden, h1}) p->layouts = 0;
  main->layouts = 0;
  main->layoutpending = false;  // as the paint routine leaves a top-level control
  // The walk must pass through main, which is not pending, to reach a. a1 is laid out because its
  // parent is, b is left alone, and h1 stays untouched although pending because its parent is
  // hidden.
  a->layoutpending = true;
  h1->layoutpending = true;
  main->layouttree();
  EXPECT_EQ(main->layouts, 0);
  EXPECT_EQ(a->layouts, 1);
  EXPECT_EQ(a1->layouts, 1);
  EXPECT_EQ(b->layouts, 0);
  EXPECT_EQ(h1->layouts, 0);
  EXPECT_FALSE(a->layoutpending);
  obj__freeandnil(main);
}

TEST_F(Control, VisibleRectClipsToEveryAncestorsClientRectangle) {
  probe* w = gui__newprobe(sys, "w");
  w->setwindowkind(2);
  w->setbounds(tarea{100, 100, 299, 299});  // border 1: client 101..298
  probe* c = gui__newprobe(w, "c");
  c->setbounds(tarea{250, 250, 349, 349});
  tarea v;
  c->visiblerect(c->area, v);
  // The child's right and bottom edges, 349, are cut to the client edge 298.
  EXPECT_EQ(v, (tarea{250, 250, 298, 298}));
  c->setbounds(tarea{400, 400, 420, 420});  // scrolled out of view
  c->visiblerect(c->area, v);
  // An empty result shows as crossed edges: the child starts at 400, beyond the client's right
  // edge 298.
  EXPECT_TRUE(v.right < v.left);
  EXPECT_FALSE(c->onscreen());
  obj__freeandnil(w);
}

TEST_F(Control, PointerQueriesAreRelativeToTheControl) {
  probe* w = gui__newprobe(sys, "w");
  w->setwindowkind(2);
  w->setbounds(tarea{100, 50, 299, 249});
  probe* c = gui__newprobe(w, "c");
  c->setbounds(tarea{120, 70, 159, 99});
  c->cliparea = c->area;  // as its last paint left it
  sys->pressx = 125;
  sys->pressy = 75;
  sys->pointerx = 170;
  sys->pointery = 80;
  tpoint p;
  c->downpoint(p);
  // The press at 125, 75 less the control's corner at 120, 70.
  EXPECT_EQ(p, (tpoint{5, 5}));
  c->pointerpos(p);
  EXPECT_EQ(p, (tpoint{50, 10}));
  sys->windowunderpointer = w->index;
  EXPECT_FALSE(c->pointerinside());  // 50 is past its right edge
  // The control is 40 x 30, so 39, 29 is its last point inside and 40 the first column outside.
  EXPECT_TRUE(c->containspoint(tpoint{39, 29}));
  EXPECT_FALSE(c->containspoint(tpoint{40, 0}));
  sys->windowunderpointer = -1;  // over another window: nothing is inside
  EXPECT_FALSE(c->containspoint(tpoint{1, 1}));
  // The pointer now goes through the tracker, so fine mode slows it to a fifth.
  tarea wr;
  sys->windowrect(wr);
  // The test pointer is set in screen coordinates, so the window's own corner is added: 130 - 120
  // and 80 - 70 both give 10.
  plat__testsetpointer(wr.left + 130, wr.top + 80);
  EXPECT_EQ(c->cursorx(), 10);
  EXPECT_EQ(c->cursory(), 10);
  gui__finemode(true);
  plat__testsetpointer(wr.left + 180, wr.top + 80);
  // The pointer moved 50 to the right, which fine mode counts as 10, so 10 becomes 20.
  EXPECT_EQ(c->cursorx(), 20);
  gui__finemode(false);
  obj__freeandnil(w);
}

TEST_F(Control, ColourSetAndTheSmallFontsOfASet) {
  probe* c = gui__newprobe(sys, "c");
  // Addresses are compared, so colorset must hand out the shared set itself and not a copy.
  EXPECT_EQ(&c->colorset(), &standardset);
  c->standardcolors = false;
  EXPECT_EQ(&c->colorset(), &titleset);
  obj__freeandnil(c);
  tvirtualinfo set;
  // Each handle has its own number, so a wrong pick shows which field was read.
  set.smallhandle = 5;
  set.smallhandle2 = 15;
  set.tinyhandle = 7;
  set.tinyhandle2 = 17;
  set.smallheight = 11;
  set.tinyheight = 9;
  int32_t h = 0, height = 0;
  gui__setscale(1.0);
  gui__fontofset(set, h, height);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(height, 11);
  gui__altfontofset(set, h, height);
  EXPECT_EQ(h, 15);
  EXPECT_EQ(height, 11);
  // The scale passed here decides, although the global scale is still 1.0.
  gui__fontofsetat(set, h, height, 1.25);  // below the threshold: the tiny font
  EXPECT_EQ(h, 7);
  EXPECT_EQ(height, 9);
  gui__setscale(0.8);
  gui__altfontofset(set, h, height);
  EXPECT_EQ(h, 17);
  EXPECT_EQ(height, 9);
  // The scale is global, so it is put back for the tests that follow.
  gui__setscale(1.0);
}

}  // namespace

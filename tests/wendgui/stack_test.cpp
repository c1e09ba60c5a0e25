// The window stack: grouping by kind, raising, the window at a point past a modal window, the
// drop target and the topmost modal window.
#include "wendgui/guitest.h"

namespace {

// A probe that takes every file dropped on it.
struct dropper : probe {
  bool ondrop(tobjectex*, const std::string&, const std::string&, int32_t, int32_t) { return true; }
};

class Stack : public SystemTest {
 protected:
  // A control in `parent` that takes drops, at `a` as the last paint left it.
  dropper* droptaker(tobjectex* parent, tarea a) {
    auto* d = new dropper();
    d->create(parent);
    d->setbounds(a);
    d->cliparea = d->area;
    d->ondropfile = tdropfileevent::bind<&dropper::ondrop>(d);
    return d;
  }
  probe* window(const std::string& name, int32_t kind, tarea a) {
    probe* p = gui__newprobe(sys, name);
    p->setwindowkind(kind);
    p->setbounds(a);
    p->cliparea = a;  // as the last paint left it
    return p;
  }
  std::vector<int32_t> order() { return std::vector<int32_t>(sys->stack, sys->stack + sys->stackcount); }
};

TEST_F(Stack, KindsStayGroupedAndModalWindowsStayOnTop) {
  probe* main = window("main", 1, {0, 0, 799, 599});
  probe* a = window("a", 2, {10, 10, 200, 200});
  probe* m = window("m", 4, {300, 300, 400, 400});
  probe* b = window("b", 3, {50, 50, 250, 250});
  EXPECT_EQ(order(), (std::vector<int32_t>{main->index, a->index, b->index, m->index}));
  sys->raisewindow(a);
  EXPECT_EQ(order(), (std::vector<int32_t>{main->index, a->index, b->index, m->index}));  // top of its kind only
  probe* c = window("c", 2, {60, 60, 90, 90});
  EXPECT_EQ(order(), (std::vector<int32_t>{main->index, a->index, c->index, b->index, m->index}));
  sys->restack(a, 't');
  EXPECT_EQ(order(), (std::vector<int32_t>{main->index, c->index, a->index, b->index, m->index}));
  sys->restack(a, 'b');
  EXPECT_EQ(order(), (std::vector<int32_t>{main->index, a->index, c->index, b->index, m->index}));
  sys->repaintlevel = sys->relayoutlevel = 0;
  sys->restack(a, 'n');  // the same order: no request
  EXPECT_EQ(sys->repaintlevel, 0);
  EXPECT_EQ(sys->relayoutlevel, 0);
  tbasiccontrol* top = nullptr;
  EXPECT_TRUE(sys->topmodal(top));
  EXPECT_EQ(top, m);
  m->setvisible(false);
  EXPECT_FALSE(sys->topmodal(top));
}

TEST_F(Stack, AVisibleModalWindowHidesEveryWindowBelowIt) {
  probe* main = window("main", 1, {0, 0, 799, 599});
  probe* a = window("a", 2, {10, 10, 200, 200});
  int32_t index = 0, pos = 0;
  EXPECT_TRUE(sys->windowat(100, 100, index, pos));
  EXPECT_EQ(index, a->index);
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(sys->windowat(500, 500, index, pos));
  EXPECT_EQ(index, main->index);
  probe* m = window("m", 4, {300, 300, 400, 400});
  EXPECT_FALSE(sys->windowat(100, 100, index, pos));  // below the modal window: nothing
  EXPECT_TRUE(sys->windowat(350, 350, index, pos));
  EXPECT_EQ(index, m->index);
}

TEST_F(Stack, DropsGoToTheControlThatTakesThemElseToItsWindow) {
  window("main", 1, {0, 0, 799, 599});
  probe* w = window("w", 2, {100, 100, 399, 399});
  probe* plain = gui__newprobe(w, "plain");
  plain->setbounds({120, 120, 199, 199});
  plain->cliparea = plain->area;
  dropper* taker = droptaker(w, {220, 220, 299, 299});
  tbasiccontrol* found = nullptr;
  EXPECT_TRUE(sys->controlat(250, 250, found));
  EXPECT_EQ(found, taker);
  EXPECT_FALSE(sys->controlat(150, 150, found));  // neither the control nor its window takes drops
  w->ondropfile = tdropfileevent::bind<&dropper::ondrop>(taker);
  EXPECT_TRUE(sys->controlat(150, 150, found));
  EXPECT_EQ(found, w);
}

// A move ends what the last paint found of a control, and of every control inside it: until the
// next paint nothing takes a drop at the old place, whether the target itself moved, its window
// moved off the screen, or a control between them moved.
TEST_F(Stack, AMovedDropTargetTakesNoDropsAtItsOldPlace) {
  window("main", 1, {0, 0, 799, 599});
  const struct {
    const char* name;
    int32_t moved;  // 0 the target, 1 its window, 2 the panel between them
    tarea to;
  } cases[] = {{"the target", 0, {320, 320, 399, 399}},
               {"its window, off the screen", 1, {-2000, -2000, -1701, -1701}},
               {"the panel it lies in", 2, {300, 300, 390, 390}}};
  for (const auto& c : cases) {
    probe* w = window("w", 2, {100, 100, 399, 399});
    probe* panel = gui__newprobe(w, "panel");
    panel->setbounds({200, 200, 310, 310});
    panel->cliparea = panel->area;
    dropper* taker = droptaker(panel, {220, 220, 299, 299});
    tbasiccontrol* found = nullptr;
    ASSERT_TRUE(sys->controlat(250, 250, found)) << c.name;
    ASSERT_EQ(found, taker) << c.name;
    tbasiccontrol* moved = c.moved == 0 ? (tbasiccontrol*)taker : c.moved == 1 ? (tbasiccontrol*)w : panel;
    moved->setbounds(c.to);
    found = nullptr;
    EXPECT_FALSE(sys->controlat(250, 250, found) && found == taker) << c.name;
    obj__freeandnil(w);
  }
}

// A hidden window keeps the clip area of its last paint: a drop there goes to what is shown below
// it, whatever kind the hidden window is, and a hidden modal window hides nothing.
TEST_F(Stack, HiddenWindowsNeitherTakeDropsNorHideTheWindowsBelow) {
  const auto taking = [&](tobjectex* parent, const std::string& name, int32_t kind, tarea a) {
    auto* d = new dropper();
    d->name = name;
    d->create(parent);
    d->setwindowkind(kind);
    d->setbounds(a);
    d->cliparea = a;  // as the last paint left it
    d->ondropfile = tdropfileevent::bind<&dropper::ondrop>(d);
    return d;
  };
  probe* main = taking(sys, "main", 1, {0, 0, 799, 599});
  probe* below = taking(sys, "below", 2, {100, 100, 399, 399});
  struct tcase {
    const char* name;
    int32_t kind;      // the hidden window's
    bool inner;        // it holds a control that takes drops over the whole of it
    tarea where;
  } cases[] = {{"overlapping", 2, false, {150, 150, 250, 250}}, {"overlapping with a taker", 3, true, {150, 150, 250, 250}},
               {"modal", 4, false, {150, 150, 250, 250}},        {"modal with a taker", 4, true, {150, 150, 250, 250}},
               {"modal elsewhere", 4, true, {500, 500, 600, 550}}};
  for (const tcase& c : cases) {
    probe* hidden = taking(sys, "hidden", c.kind, c.where);
    if (c.inner) taking(hidden, "inner", 0, c.where);
    hidden->setvisible(false);
    tbasiccontrol* found = nullptr;
    EXPECT_TRUE(sys->controlat(200, 200, found)) << c.name;
    EXPECT_EQ(found, below) << c.name;
    EXPECT_TRUE(sys->controlat(520, 520, found)) << c.name;
    EXPECT_EQ(found, main) << c.name;
    obj__freeandnil(hidden);
  }
}

}  // namespace

// Random clicks, right clicks, drags, keys, wheel turns and timer ticks over windows whose handlers
// (layout and paint handlers among them) free and make controls and windows at random, open popup
// menus and message windows (modal loops inside the dispatch, fed with the same random input) and
// move the focus; late in a run a handler may free the window system itself. Input goes through
// the window system's queue and heartbeat. After every step nothing freed is left in the table, no
// stored slot names a free slot and the modal and busy counts are back to zero; a freed window
// system is gone once the step is over. The sanitizers watch every step for freed memory touched.
//
// Each seed of the list is printed before it runs. A failing seed runs alone (and longer) with
// TW_LIFETIME_SEED=<seed> and TW_LIFETIME_STEPS=<steps>.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "ctltest.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {

const uint32_t seeds[] = {1, 7, 42, 1234, 31337, 271828, 3141592, 20240611};
constexpr int32_t defaultsteps = 200;

class LifetimeFuzz;

// The handlers every made control gets; they act on the world at random.
struct fuzzhandlers : tobjectex {
  LifetimeFuzz* t = nullptr;
  void notify(tobjectex* sender);
  void timer(tobjectex* sender);
  void layout(tobjectex* sender);
  void paint();
  bool mouse();
  void button(tobjectex* sender, int32_t, int32_t, const std::string&, int32_t);
  void fill(tobjectex*, const std::string&, tstr8* menu, int32_t&, std::string&);
  bool command(tobjectex* sender, const std::string&, int32_t, const std::string&, int32_t);
};

class LifetimeFuzz : public CtlTest {
 public:
  std::mt19937 rng;
  fuzzhandlers h;
  tstr8* items = nullptr;
  int32_t modalbeats = 0;
  int32_t actions = 0, frees = 0, heldfrees = 0, makes = 0, modals = 0, systemfrees = 0;
  // Late in a run a handler may free the window system; nothing acts once it has.
  bool systemmaygo = false, systemgone = false;
  tbasicsystem* system() const { return sys; }

  int32_t pick(int32_t n) { return n <= 1 ? 0 : (int32_t)(rng() % (uint32_t)n); }
  bool chance(int32_t percent) { return pick(100) < percent; }

  void SetUp() override {
    CtlTest::SetUp();
    ctl__popupforget();
    ctl__setmodalproc(nullptr);
    items = str__new();
    gui__menustart(items);
    for (int i = 0; i < 5; ++i) gui__menuitem(items, 0, "Item " + std::to_string(i), "", "i", i + 1, 100000, true);
    gui__menufinish(items);
    h.t = this;
    sys->tickhook = gui__testtickhook();
    gui__testtick() = [this] { modaltick(); };
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    obj__freeandnil(items);
    ctl__popupforget();
    appbusyuntil = 0;
    CtlTest::TearDown();
  }

  // ---- the world

  std::vector<tbasiccontrol*> live() {
    std::vector<tbasiccontrol*> v;
    for (int32_t i = 0; i < sys->controlcount; ++i)
      if (tbasiccontrol* c = sys->control(i)) v.push_back(c);
    return v;
  }
  tbasiccontrol* anylive() {
    std::vector<tbasiccontrol*> v = live();
    return v.empty() ? nullptr : v[(size_t)pick((int32_t)v.size())];
  }
  tbasicscroll* anyhost() {
    std::vector<tbasicscroll*> v;
    for (tbasiccontrol* c : live())
      if (auto* s = dynamic_cast<tbasicscroll*>(c)) v.push_back(s);
    return v.empty() ? nullptr : v[(size_t)pick((int32_t)v.size())];
  }

  void wire(tbasiccontrol* c) {
    c->ontimer = tnotifyevent::bind<&fuzzhandlers::timer>(&h);
    c->onclick = tnotifyevent::bind<&fuzzhandlers::notify>(&h);
    c->popupallowed = chance(50);
    c->onpopup = tpopupevent::bind<&fuzzhandlers::fill>(&h);
    c->oncommand = tcommandevent::bind<&fuzzhandlers::command>(&h);
    c->onpopupclosed = tnotifyevent::bind<&fuzzhandlers::notify>(&h);
    c->onlayout = tnotifyevent::bind<&fuzzhandlers::layout>(&h);
    c->focusable = true;
  }
  void fillbar(tbasictoolbar* b) {
    b->onbuttoncommand = tbuttoncommandevent::bind<&fuzzhandlers::button>(&h);
    for (int32_t n = 1 + pick(4); n > 0; --n) {
      if (chance(30))
        b->addtimedbutton("Timed", 5, n, "timed", "", 1 + pick(2));
      else
        b->addbutton("Button " + std::to_string(n), 5, n, chance(20) ? "dlg:" : "button", "");
    }
  }
  void filllist(tbasicmenu* l) {
    l->setitems(items);
    l->closeonclick = chance(30);
    l->onlistclick = tnotifyevent::bind<&fuzzhandlers::notify>(&h);
  }

  void make() {
    if ((int32_t)live().size() > 250) return;
    tbasicscroll* host = anyhost();
    if (!host) return;
    ++makes;
    switch (pick(6)) {
      case 0: {  // a window, modal-looking or not, with a bar or a list
        const int32_t x = pick(500), y = pick(350);
        auto* w = dynamic_cast<tbasicscroll*>(
            sys->newwindow(tarea{x, y, x + 150 + pick(200), y + 120 + pick(200)}, 0, "Window", chance(60), true));
        if (!w) return;
        if (chance(85)) w->setwindowkind(2 + pick(2));
        wire(w);
        if (chance(50))
          filllist(w->menu());
        else
          fillbar(w->bottomtoolbar());
        w->setvisible(true);
        break;
      }
      case 1: {
        auto* b = dynamic_cast<tbasictoolbar*>(host->newtoolbar(chance(50), "Bar", ""));
        if (!b) return;
        wire(b);
        fillbar(b);
        break;
      }
      case 2: {
        auto* l = dynamic_cast<tbasicmenu*>(host->newmenu("List", "", items, 3 + pick(3)));
        if (!l) return;
        wire(l);
        filllist(l);
        break;
      }
      case 3: {
        auto* p = gui__newprobe(host, "p");
        p->setbounds(tarea{host->area.left + pick(100), host->area.top + pick(100), host->area.left + 100 + pick(100),
                           host->area.top + 60 + pick(100)});
        wire(p);
        if (chance(50)) p->onmouse = tmouseevent::bind<&fuzzhandlers::mouse>(&h);  // else its popup
        if (chance(30))
          p->onpaint = tpaintevent::bind<&fuzzhandlers::paint>(&h);  // painted by its handler
        else
          p->fill = 0x102030 + pick(0x100);
        break;
      }
      case 4: {
        auto* s = dynamic_cast<tbasicscrollbar*>(host->newscrollbar("", chance(50)));
        if (!s) return;
        wire(s);
        s->setrangeex(0, 0, 10 + pick(100), false);
        s->onchange = tnotifyevent::bind<&fuzzhandlers::notify>(&h);
        break;
      }
      default: {
        tbasicscroll* page = host->addpage("page" + std::to_string(pick(3)), "Page", "", 0, chance(50));
        if (page) wire(page);
        break;
      }
    }
  }

  void freeone(tbasiccontrol* c) {
    if (!c) return;
    ++frees;
    if (c->holds > 0) ++heldfrees;  // freed while a dispatch runs on it or inside it
    obj__freeandnil(c);
  }

  // What a handler of the control does: usually nothing; else frees (itself, its window, others),
  // makes controls, opens a popup or a message window, hides a window or moves the focus.
  // Layout and paint handlers open no modal windows.
  int32_t calls[10] = {};
  void act(tobjectex* sender, int32_t percent, int32_t kind) {
    ++calls[kind];
    if (systemgone || !chance(percent)) return;
    ++actions;
    auto* me = dynamic_cast<tbasiccontrol*>(sender);
    if (me && me->gone()) {
      ADD_FAILURE() << "a handler ran for a control already freed";
      return;
    }
    if (systemmaygo && chance(30)) {
      ++systemfrees;
      systemgone = true;
      tbasicsystem* s = sys;
      obj__freeandnil(s);
      return;
    }
    const bool drawing = kind >= 8;
    int32_t what = pick(12);
    if (drawing && (what == 5 || what == 6)) what = 3;
    switch (what) {
      case 0:
      case 10: freeone(me); break;
      case 1:
      case 11: {
        tbasiccontrol* w = nullptr;
        if (me && me->getwindow(w)) freeone(w);
        break;
      }
      case 2:
        for (int32_t n = 1 + pick(3); n > 0; --n) {
          tbasiccontrol* c = anylive();
          if (c && (c != sys->mainwindow_ || chance(10))) freeone(c);
        }
        break;
      case 3:
      case 4:
        for (int32_t n = 1 + pick(3); n > 0; --n) make();
        break;
      case 5:
        if (sys->modaldepth < 2) {
          ++modals;
          ctl__popupchoice choice;
          ctl__popupmenu(sys, 0, 0, items, choice);
        }
        break;
      case 6:
        if (sys->modaldepth < 2) {
          ++modals;
          if (chance(50))
            sys->showinformationsized("Note", "Something happened", 1 + pick(2), 0, 0, "");
          else
            sys->querysized("Go on?", "", 0, 1 + pick(2), 0, 0, "");
        }
        break;
      case 7: {
        tbasiccontrol* c = anylive();
        if (c && c->iswindow() && c != sys->mainwindow_) c->setvisible(!c->visible);
        break;
      }
      case 8: {
        tbasiccontrol* c = anylive();
        if (c) c->focus();
        break;
      }
      default:
        if (me) me->setvisible(!me->visible);
        break;
    }
  }

  // ---- input

  // A point on a control: on one of a bar's buttons or a list's rows most of the time, inside the
  // top modal window while there is one.
  tpoint somewhere() {
    tbasiccontrol* top = nullptr;
    sys->topmodal(top);
    std::vector<tbasiccontrol*> v;
    for (tbasiccontrol* c : live()) {
      tbasiccontrol* w = nullptr;
      if (c->isshown() && c->area.right > c->area.left && c->area.bottom > c->area.top &&
          (!top || (c->getwindow(w) && w == top)))
        v.push_back(c);
    }
    if (v.empty() || chance(10)) return tpoint{pick(sys->clientwidth), pick(sys->clientheight)};
    tbasiccontrol* c = v[(size_t)pick((int32_t)v.size())];
    if (auto* b = dynamic_cast<tbasictoolbar*>(c); b && chance(80)) {
      const tarea& r = b->items[pick(b->count)].itemrect;
      if (r.right > r.left) return tpoint{c->area.left + (r.left + r.right) / 2, c->area.top + (r.top + r.bottom) / 2};
    }
    if (auto* l = dynamic_cast<tbasicmenu*>(c); l && l->rowtablecount > 0 && chance(80)) {
      const size_t r = (size_t)pick(l->rowtablecount) * 3;
      return tpoint{c->area.left + 10, c->area.top + (l->rowtable[r + 1] + l->rowtable[r + 2]) / 2};
    }
    const int32_t w = c->area.right - c->area.left + 1, h = c->area.bottom - c->area.top + 1;
    return tpoint{c->area.left + pick(w), c->area.top + pick(h)};
  }
  void someinput() {
    static const int32_t keys[] = {100001, 100005, 32, 100020, 100021, 100022, 100023, 100030, 100031, 100032,
                                   100033, 'a', 'i', 100006, 100101, 100565};
    const tpoint p = somewhere();
    switch (pick(8)) {
      case 0:
      case 1:
        sys->queueevent('m', 0, p.x, p.y);
        sys->queueevent('d', 1, p.x, p.y);
        sys->queueevent('u', 1, p.x, p.y);
        break;
      case 2:
      case 7:
        sys->queueevent('d', 3, p.x, p.y);
        sys->queueevent('u', 3, p.x, p.y);
        break;
      case 3: {
        sys->queueevent('d', 1, p.x, p.y);
        for (int32_t i = 1; i <= 3; ++i) sys->queueevent('m', 0, p.x + 15 * i, p.y + 10 * i);
        sys->queueevent('u', 1, p.x + 45, p.y + 30);
        break;
      }
      case 4:
      case 5:
        sys->queueevent('k', 0, keys[pick((int32_t)(sizeof keys / sizeof keys[0]))], 0);
        break;
      default:
        sys->queueevent('m', 0, p.x, p.y);
        sys->queueevent('w', 0, pick(7) - 3, 0);
        break;
    }
  }

  // A beat of a modal loop: the clock moves on, some input arrives, and a loop that has run long
  // enough is ended with Escape (or, failing that, by hiding its window).
  void modaltick() {
    if (sys->modaldepth <= 0) return;
    advance(20 + pick(200));
    if (chance(60)) someinput();
    ++modalbeats;
    if (modalbeats % 15 == 0) sys->queueevent('k', 0, 100005, 0);
    if (modalbeats % 40 == 39) {
      tbasiccontrol* w = nullptr;
      if (sys->topmodal(w)) w->setvisible(false);
    }
  }

  void beat(int64_t ms) {
    advance(ms);
    gui__runtimers();
    pump();
  }

  void expectsettled(int32_t step) {
    for (int32_t i = 0; i < gui__maxcontrols; ++i) {
      ASSERT_EQ(sys->parkedslots[i], nullptr) << "step " << step << " slot " << i;
      if (tbasiccontrol* c = sys->control(i)) {
        ASSERT_EQ(c->state, 0) << "step " << step << " slot " << i;
        ASSERT_EQ(c->holds, 0) << "step " << step << " slot " << i;
      }
    }
    const bool focusnamesslot = tbasicsystem::slotkind(sys->focusslot, sys->controlcount) == 3;
    ASSERT_TRUE(!focusnamesslot || sys->focused()) << "step " << step;
    ASSERT_TRUE(sys->hoverslot < 0 || sys->control(sys->hoverslot)) << "step " << step;
    ASSERT_TRUE(sys->activewindow < 0 || sys->control(sys->activewindow)) << "step " << step;
    for (int32_t i = 0; i < sys->stackcount; ++i) ASSERT_TRUE(sys->control(sys->stack[i])) << "step " << step;
    ASSERT_EQ(sys->modaldepth, 0) << "step " << step;
    ASSERT_EQ(sys->busycount, 0) << "step " << step;
    ASSERT_EQ(sys->holds, 0) << "step " << step;
  }

  void run(uint32_t seed, int32_t steps) {
    std::printf("lifetime seed %u, %d steps\n", seed, steps);
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    modalbeats = 0;
    systemmaygo = systemgone = false;
    const int32_t systems = track__count(99);
    const int32_t freesbefore = frees;
    appbusyuntil = INT64_MAX / 4;  // modal loops turn without waiting for real time
    for (int32_t i = 0; i < 6; ++i) make();
    beat(60);
    for (int32_t step = 0; step < steps; ++step) {
      if (!sys->mainwindow_) sys->mainwindow();
      if ((int32_t)live().size() < 8) make();
      systemmaygo = step >= steps - steps * 15 / 100;
      for (int32_t n = 1 + pick(3); n > 0; --n) someinput();
      beat(chance(15) ? 300 + pick(1200) : 20 + pick(60));
      if (systemgone) {
        // Freed inside the step's own dispatch: destroyed, controls and all, when it returned.
        ASSERT_EQ(track__count(99), systems - 1) << "step " << step;
        sys = nullptr;
        main = nullptr;
        beat(60);
        std::printf("  seed %u: a handler freed the window system at step %d\n", seed, step);
        break;
      }
      expectsettled(step);
      if (HasFatalFailure()) return;
    }
    std::printf("  seed %u done: %d frees\n", seed, frees - freesbefore);
  }
};

void fuzzhandlers::notify(tobjectex* sender) { t->act(sender, 50, 1); }
void fuzzhandlers::timer(tobjectex* sender) { t->act(sender, 3, 2); }
void fuzzhandlers::layout(tobjectex* sender) { t->act(sender, 2, 8); }
void fuzzhandlers::paint() { t->act(nullptr, 2, 9); }
bool fuzzhandlers::mouse() {
  if (t->system()->clicked()) t->act(nullptr, 50, 3);
  return t->chance(50);
}
void fuzzhandlers::button(tobjectex* sender, int32_t, int32_t, const std::string&, int32_t) { t->act(sender, 70, 4); }
void fuzzhandlers::fill(tobjectex*, const std::string&, tstr8* menu, int32_t&, std::string&) {
  ++t->calls[6];
  gui__menuitem(menu, 0, "One", "", "one", 1, 100000, true);
  gui__menuitem(menu, 0, "Two", "", "two", 2, 100000, true);
}
bool fuzzhandlers::command(tobjectex* sender, const std::string&, int32_t, const std::string&, int32_t) {
  t->act(sender, 80, 5);
  return true;
}

TEST_F(LifetimeFuzz, HandlersThatFreeAndMakeControlsAtRandom) {
  int32_t steps = defaultsteps;
  if (const char* s = std::getenv("TW_LIFETIME_STEPS")) steps = std::max(1, std::atoi(s));
  std::vector<uint32_t> list(std::begin(seeds), std::end(seeds));
  const char* one = std::getenv("TW_LIFETIME_SEED");
  if (one) list = {(uint32_t)std::strtoul(one, nullptr, 10)};
  bool first = true;
  for (uint32_t seed : list) {
    if (!first) {
      // Each seed starts as a run of that seed alone would: a fresh unit, system and clock.
      TearDown();
      clockms = 1000000;
      SetUp();
    }
    first = false;
    run(seed, steps);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "lifetime: handlers called: %d notify, %d timer, %d pointer, %d button, %d popup command, %d popup fill, "
      "%d layout, %d paint; %d acted: %d frees (%d while held), %d controls made, %d modal runs, %d window "
      "systems freed\n",
      calls[1], calls[2], calls[3], calls[4], calls[5], calls[6], calls[8], calls[9], actions, frees, heldfrees, makes,
      modals, systemfrees);
  if (one) return;
  // The list of seeds reaches what the test is for: handlers freeing controls that a dispatch still
  // runs on, inside modal loops too.
  EXPECT_GT(heldfrees, 50);
  EXPECT_GT(modals, 20);
  EXPECT_GE(systemfrees, 2);
}

}  // namespace

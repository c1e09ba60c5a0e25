// The scrolling panel and its parts: pages, dock order, the flow of page children, scrolling and
// fit mode, the side panel's width, dialogs, a pending scroll position; the hover-help ticker;
// the decorations; lists made by the factories.
#include "ctltest.h"
#include "wendroot/vars8.h"
#include "wendgui/factories.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"

namespace {

class Panel : public CtlTest {
 protected:
  tbasicscroll* p = nullptr;
  void SetUp() override {
    CtlTest::SetUp();
    p = new tbasicscroll();
    p->create(main);
    p->bordersize = 0;
    p->setbounds(tarea{10, 10, 609, 409});  // 600 x 400
  }
  tbasiccontrol* child(tbasiccontrol* parent, int32_t h, bool full = true, int32_t w = 0) {
    auto* c = new tbasiccontrol();
    c->create(parent);
    c->fullwidth = full;
    c->setbounds(tarea{0, 0, std::max(w, 1) - 1, h - 1});
    return c;
  }
  void layout() {
    p->layoutpending = true;
    p->layouttree();
  }
};

TEST_F(Panel, PagesSwitchByNameIgnoringCase) {
  tbasiccontrol* a = child(p, 50);
  a->pagename = "Folder";
  tbasiccontrol* b = child(p, 50);
  b->pagename = "list";
  tbasiccontrol* all = child(p, 50);
  all->setvisible(false);
  p->setpage("Folder");
  EXPECT_EQ(p->currentpage, "folder");
  EXPECT_TRUE(a->visible);
  EXPECT_FALSE(b->visible);
  EXPECT_FALSE(all->visible);  // no page name: left alone
  b->setvisible(true);
  p->setpage("folder");  // the same page: nothing happens
  EXPECT_TRUE(b->visible);
  p->setpage("");
  EXPECT_EQ(p->currentpage, "user");
  EXPECT_FALSE(a->visible);
}

TEST_F(Panel, DocksStackInTheirFixedOrder) {
  tbasictoolbar* top = p->toolbar();
  tbasichelp* help = p->hoverhelp();
  tbasicgradient* bg = p->bottomgradient();
  tbasictoolbar* bottom = p->bottomtoolbar();
  bottom->addbutton("Go", 0, 0, "go", "");
  tbasictoolbar* second = p->secondtoolbar();
  tbasicgradient* tg = p->topgradient();
  tbasicscroll* tp = p->toppanel();
  child(tp, 30);
  tbasicscroll* bp = p->bottompanel();
  child(bp, 20);
  tbasicmenu* list = p->menu();
  help->setvisible(true);
  layout();
  // Top docks one under the other, bottom docks one over the other, the list under the top ones.
  tbasiccontrol* tops[] = {top, help, second, tg, tp, list};
  for (int i = 1; i < 6; ++i) EXPECT_EQ(tops[i]->area.top, tops[i - 1]->area.bottom + 1) << i;
  EXPECT_EQ(top->area.top, p->area.top);
  EXPECT_EQ(bg->area.bottom, p->area.bottom);
  EXPECT_EQ(bottom->area.bottom, bg->area.top - 1);
  EXPECT_EQ(bp->area.bottom, bottom->area.top - 1);
  EXPECT_EQ(tg->height(), 1);
  EXPECT_EQ(tp->height(), 30);
  // Without the help setting the strip hides and the gap closes.
  help->setvisible(false);
  layout();
  EXPECT_EQ(second->area.top, top->area.bottom + 1);
}

TEST_F(Panel, FlowPlacesFullWidthAndFlowingChildren) {
  p->setfit(true);
  tbasiccontrol* a = child(p, 40);
  tbasiccontrol* b = child(p, 30, false, 250);
  tbasiccontrol* c = child(p, 20, false, 250);
  tbasiccontrol* d = child(p, 35, false, 250);  // 500 + 250 reaches 600: a new row
  tbasiccontrol* e = child(p, 10);
  layout();
  EXPECT_EQ(a->area.top, p->area.top);
  EXPECT_EQ(a->width(), 600);
  EXPECT_EQ(b->area.top, a->area.bottom + 1);
  EXPECT_EQ(c->area.left, b->area.right + 1);
  EXPECT_EQ(c->area.top, b->area.top);
  EXPECT_EQ(d->area.left, p->area.left);
  EXPECT_EQ(d->area.top, b->area.top + 30);  // the row is as tall as its tallest child
  EXPECT_EQ(e->area.top, d->area.bottom + 1);
  p->autoheight_ = true;
  EXPECT_EQ(p->wantedheight(600), 40 + 30 + 35 + 10);
}

// In a panel that does not scroll, the last auto-height child ends at the page area's foot: a short
// panel gives it the room left, less than it wants, rather than letting it run past the panel
// (under the docks, out of the window); a roomy one stretches it.
TEST_F(Panel, TheLastAutoHeightChildEndsAtThePageFootWhenThePanelDoesNotScroll) {
  p->setfit(true);
  child(p, 250);
  tbasiccontrol* last = child(p, 200);
  last->minheight = 200;  // it wants 200 however it was placed
  last->autoheight_ = true;
  layout();
  EXPECT_EQ(last->area.top, p->area.top + 250);
  EXPECT_EQ(last->area.bottom, p->area.bottom);  // 150 high
  p->setbounds(tarea{10, 10, 609, 709});          // 700 high: stretched to 450
  layout();
  EXPECT_EQ(last->area.bottom, p->area.bottom);
  EXPECT_EQ(last->height(), 450);
}

TEST_F(Panel, ScrollsTallContentUnlessFitted) {
  p->setfit(false);
  p->setscrollbar(true);
  for (int i = 0; i < 10; ++i) child(p, 100);
  layout();
  ASSERT_TRUE(p->scrollbar->visible);
  EXPECT_EQ(p->scrollbar->maximum, 1000 - 400);
  sys->setfocus(p);
  wheel(p, -1);
  EXPECT_EQ(p->scrollpos(), 40);  // 10 % of 400 a notch
  layout();
  tbasiccontrol* first = nullptr;
  sys->childat(p->children, 1, first);
  EXPECT_EQ(first->area.top, p->area.top - 40);
  key(p, 100031);
  EXPECT_EQ(p->scrollpos(), 600);
  // A pending position is taken once; later layouts keep the user's position.
  p->pendingscroll = 200;
  layout();
  EXPECT_EQ(p->scrollpos(), 200);
  p->setscrollpos(300);
  layout();
  EXPECT_EQ(p->scrollpos(), 300);
  // Fit mode: no bar, range 0..0, the wheel does nothing.
  p->setfit(true);
  layout();
  EXPECT_FALSE(p->scrollbar->visible);
  EXPECT_EQ(p->scrollbar->maximum, 0);
  wheel(p, -1);
  EXPECT_EQ(p->scrollpos(), 0);
}

TEST_F(Panel, SidePanelWidthByKeepAndWidth) {
  for (auto [outer, want] : {std::pair{600, 300}, std::pair{1000, 350}}) {
    p->setbounds(tarea{0, 0, outer - 1, 399});
    p->setsidepanel(-50, 350, true, false, 0);
    layout();
    EXPECT_EQ(p->sidepanel()->width(), want) << outer;
    EXPECT_EQ(p->sidepanel()->area.right, p->area.right);
  }
}

TEST_F(Panel, SidePanelShownAndHiddenKeepingItsOtherValues) {
  p->setsidepanel(-50, 350, false, false, 4);
  EXPECT_FALSE(p->sidepanelvisible());
  p->showsidepanel(true);
  EXPECT_TRUE(p->sidepanelvisible());
  EXPECT_EQ(p->sidewidth, 350);
  EXPECT_EQ(p->sidegap, 4);
  p->setsidepanelside(true);
  EXPECT_TRUE(p->sidefullheight);
  EXPECT_TRUE(p->sidepanelvisible());
  p->showsidepanel(false);
  EXPECT_FALSE(p->sidepanelvisible());
  EXPECT_TRUE(p->sidefullheight);
}

TEST_F(Panel, ChildrenByIndexClampToTheList) {
  EXPECT_EQ(p->childcount(), 1);  // its scroll bar
  tbasiccontrol* a = child(p, 10);
  tbasiccontrol* b = child(p, 10);
  EXPECT_EQ(p->childcount(), 3);
  EXPECT_EQ(p->child(1), a);
  EXPECT_EQ(p->child(2), b);
  EXPECT_EQ(p->child(99), b);
  EXPECT_EQ(p->child(-5), p->child(0));
  obj__freeandnil(b);
  EXPECT_EQ(p->child(2), nullptr);  // a freed entry names no control
}

TEST_F(Panel, AutoSizedWindowIsCentredAndShrunkToTheClientArea) {
  ASSERT_TRUE(sys->ismain());
  auto* d = new tbasicscroll();
  d->create(sys);
  d->setwindowkind(4);
  d->setbounds(tarea{0, 0, 299, 99});
  child(d, 40);
  d->autosizewindow();
  EXPECT_EQ(d->width(), 300);
  EXPECT_EQ(d->area.left, (sys->clientwidth - 300) / 2);
  EXPECT_EQ(d->area.top, (sys->clientheight - d->height()) / 2);
  EXPECT_FALSE(d->dragswindow);
  // Content taller than the client area: the window keeps to the client area.
  child(d, 2000);
  d->setbounds(tarea{0, 0, 2999, 99});
  d->autosizewindow();
  EXPECT_EQ(d->area, (tarea{0, 0, sys->clientwidth - 1, sys->clientheight - 1}));
  // Only window panels are centred.
  tbasiccontrol* bar = p->child(0);
  const tarea barat = bar->area;
  sys->centrewindow(bar);  // a scroll bar is no window panel
  EXPECT_EQ(bar->area, barat);
  const tarea before = p->area;
  sys->centrewindow(p);
  EXPECT_NE(p->area, before);
  obj__freeandnil(d);
}

int32_t g_busyseen = -1;
void busyrun(void* s, tobjectex*) { g_busyseen = static_cast<tbasicsystem*>(s)->busycount; }
void busyfail(void*, tobjectex*) { throw 1; }

TEST_F(Panel, EventsRunInsideTheBusyBracket) {
  const int32_t before = sys->busycount;
  sys->runevent(p, tnotifyevent::bindfn<&busyrun>(sys));
  EXPECT_EQ(g_busyseen, before + 1);
  sys->runevent(p, tnotifyevent::bindfn<&busyfail>(sys));  // stopped there, the count still falls
  sys->runevent(p, tnotifyevent{});
  EXPECT_EQ(sys->busycount, before);
}

TEST_F(Panel, DialogWithOnlyOkEndsWithResultOne) {
  auto* d = new tbasicscroll();
  d->create(sys);
  d->asdialog(tarea{100, 100, 499, 399}, 0, "Question", true, true, -1, 0);
  d->setvisible(true);
  tbasictoolbar* b = d->bottomtoolbar();
  ASSERT_EQ(b->count, 8);
  EXPECT_EQ(b->captionat(7), "OK");
  EXPECT_EQ(d->windowkind, 4);
  b->clickitem(7);
  EXPECT_FALSE(d->visible);
  EXPECT_EQ(d->modalresult, 1);
  obj__freeandnil(d);
}

TEST_F(Panel, HelpTickerRestsThenAdvances) {
  gui__sysstore()->setbool("realtimehelp", true);
  gui__applysettings();
  tbasichelp* h = p->hoverhelp();
  h->setvisible(true);
  EXPECT_EQ(tbasichelp::tickertext("Wave Volume | Set volume level"), "Wave Volume  -  Set volume level");
  h->settext("Wave Volume | Set volume level");
  run({h}, 1990, 10);
  EXPECT_EQ(h->scrollpos, 1);
  run({h}, 10, 10);
  EXPECT_EQ(h->scrollpos, 4);
  run({h}, 350, 10);
  EXPECT_EQ(h->scrollpos, 7);
  // It wraps to the start and rests again.
  run({h}, 3500, 10);
  EXPECT_EQ(h->scrollpos, 1);
  int32_t changes = h->changes;
  h->settext("Wave Volume | Set volume level");
  EXPECT_EQ(h->changes, changes);
  // The strip follows the applied "Realtime Help" switch.
  gui__sysstore()->setbool("realtimehelp", false);
  gui__applysettings();
  run({h}, 300, 10);
  EXPECT_FALSE(h->visible);
  gui__sysstore()->setbool("realtimehelp", true);
  gui__applysettings();
  run({h}, 300, 10);
  EXPECT_TRUE(h->visible);
}

TEST_F(Panel, Decorations) {
  for (double scale : {1.0, 2.0}) {
    gui__setscale(scale);
    tbasicgradient* g = (new tbasicgradient())->createwith(p, 0);
    EXPECT_EQ(g->wantedheight(100), (int32_t)scale);
    obj__freeandnil(g);
  }
  gui__setscale(1.0);
  auto* t = (new tbasictitle())->createwith(p, 0, false, "A caption far wider than the control it sits in");
  t->setbounds(tarea{10, 10, 59, 39});
  t->centre = true;
  EXPECT_EQ(t->captionx(), t->borderwidth() + 8);
  t->setbounds(tarea{10, 10, 1009, 39});
  EXPECT_GT(t->captionx(), t->borderwidth() + 8);
  auto* lt = (new tbasictitle())->createwith(p, 0, true, "List");
  EXPECT_TRUE(lt->standardcolors);
  EXPECT_FALSE(t->standardcolors);
}

TEST_F(Panel, FactoryListsNeverCloseTheirWindow) {
  tstr8* data = str__new();
  gui__menustart(data);
  gui__menuitem(data, 0, "one", "", "one", 0, 100000, true);
  gui__menufinish(data);
  auto* l = dynamic_cast<tbasicmenu*>(main->newmenu("", "", data, 0));
  obj__freeandnil(data);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->style, 1);
  EXPECT_FALSE(l->closeonclick);
  EXPECT_EQ(l->count, 1);
  l->setbounds(tarea{20, 20, 300, 100});
  paint();
  press(l, 40, 20 + l->rowheight() / 2);
  release(l, 40, 20 + l->rowheight() / 2);
  EXPECT_TRUE(main->visible);
}

}  // namespace

namespace {

TEST_F(Panel, FreeingChildrenForgetsEveryPart) {
  p->toolbar();
  p->hoverhelp();
  p->bottomtoolbar();
  p->topgradient();
  p->menu();
  p->cols();
  p->setsidepanel(-50, 200, true, false, 0);
  child(p, 20);
  p->freechildren();
  EXPECT_FALSE(p->hastoolbar());
  EXPECT_FALSE(p->hashoverhelp());
  EXPECT_FALSE(p->hasbottomtoolbar());
  EXPECT_FALSE(p->hassidepanel());
  EXPECT_EQ(p->menu_, nullptr);
  EXPECT_EQ(p->cols_, nullptr);
  EXPECT_EQ(p->topgradient_, nullptr);
  EXPECT_EQ(p->scrollbar, nullptr);
  EXPECT_EQ(p->children.count - std::count(p->children.items, p->children.items + p->children.count, gui__freeentry), 0);
  EXPECT_TRUE(p->toolbar());  // made again on request
}

TEST_F(Panel, KeysScrollByLinesAndPages) {
  p->setfit(false);
  p->setscrollbar(true);
  for (int i = 0; i < 10; ++i) child(p, 100);
  layout();
  struct step {
    int32_t key, want;
  } steps[] = {{100023, 40}, {100033, 240}, {100022, 200}, {100032, 0}, {100031, 600}, {100030, 0}};
  for (auto& s : steps) {
    key(p, s.key);
    EXPECT_EQ(p->scrollpos(), s.want) << s.key;
  }
  // Dragging the content follows the pointer.
  press(p, 300, 300);
  move(p, 300, 250);
  EXPECT_EQ(p->scrollpos(), 50);
  release(p, 300, 250);
}

}  // namespace

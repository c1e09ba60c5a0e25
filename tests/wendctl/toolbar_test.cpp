// The button bar and window header: click routing through press, move and release, timed buttons,
// page buttons, dialog buttons, slot rules, layout geometry and painted looks.
#include <cmath>

#include "ctltest.h"
#include "wendroot/vars8.h"
#include "wendshell/rootservices.h"

namespace {

class Toolbar : public CtlTest {
 protected:
  tbasictoolbar* bar = nullptr;
  std::vector<std::string> clicks;
  void SetUp() override {
    CtlTest::SetUp();
    bar = new tbasictoolbar();
    bar->create(main);
    bar->setbounds(tarea{20, 20, 619, 59});  // inside the window's frame
    bar->onbuttonclick = tnotifyevent::bindfn<&Toolbar::onclickfn>(this);
  }
  static void onclickfn(void* d, tobjectex*) {
    auto* t = static_cast<Toolbar*>(d);
    t->clicks.push_back(t->bar->clickcode);
  }
  void layout() { bar->wantedheight(bar->width()); }
  // Window-client centre of a slot's item rectangle.
  tpoint centre(int32_t n) {
    const tarea& r = bar->items[n].itemrect;
    return tpoint{bar->area.left + (r.left + r.right) / 2, bar->area.top + (r.top + r.bottom) / 2};
  }
};

TEST_F(Toolbar, ClickGoesToThePressedItemOnLeftReleaseOnly) {
  int32_t a = bar->addbutton("Alpha", 0, 1, "a", "");
  int32_t b = bar->addbutton("Beta", 0, 2, "b", "");
  layout();
  tpoint pa = centre(a), pb = centre(b);
  press(bar, pa.x, pa.y);
  EXPECT_EQ(bar->pressed, a);
  move(bar, pb.x, pb.y);
  release(bar, pb.x, pb.y);
  EXPECT_EQ(clicks, std::vector<std::string>{"a"});
  EXPECT_EQ(bar->lastclicked, a);
  EXPECT_EQ(bar->clicktag, 1);
  EXPECT_EQ(bar->pressed, -1);
  // The right button clicks nothing; a disabled item is hovered but never pressed.
  press(bar, pa.x, pa.y, 3);
  release(bar, pa.x, pa.y);
  bar->setenabledat(b, false);
  press(bar, pb.x, pb.y);
  EXPECT_EQ(bar->pressed, -1);
  EXPECT_EQ(bar->hover, b);
  release(bar, pb.x, pb.y);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Toolbar, FarDragCancelsOnlyTheIconTitleAndClose) {
  int closes = 0;
  ctl__hooktable h;
  static int* counter = nullptr;
  counter = &closes;
  h.closeapp = [](tbasicsystem*) {
    ++*counter;
    return true;
  };
  ctl__sethooks(h);
  bar->makeheader(true);
  int32_t u = bar->addbutton("User", 0, 0, "user", "");
  layout();
  for (int32_t slot : {6, u}) {
    tpoint p = centre(slot);
    press(bar, p.x, p.y);
    move(bar, p.x - 25, p.y);
    release(bar, p.x - 25, p.y);
  }
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(clicks, std::vector<std::string>{"user"});
  tpoint p = centre(6);
  press(bar, p.x, p.y);
  move(bar, p.x - 10, p.y);
  release(bar, p.x - 10, p.y);
  EXPECT_EQ(closes, 1);
}

TEST_F(Toolbar, CodeRouting) {
  auto* page1 = new tbasiccontrol();
  page1->create(main);
  page1->pagename = "Folder";
  auto* page2 = new tbasiccontrol();
  page2->create(main);
  page2->pagename = "list";
  int32_t pg = bar->addbutton("Folder", 0, 0, "PAGE:Folder", "");
  int32_t hc = bar->addbutton("Caps", 0, 0, "WINHEAD.x", "");
  int32_t vp = bar->addbutton("Portal", 0, 0, "visit.portal", "");
  bar->clickitem(pg);
  EXPECT_EQ(main->currentpage, "folder");
  EXPECT_TRUE(page1->visible);
  EXPECT_FALSE(page2->visible);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(bar->markedat(pg));
  run({bar}, 250);
  EXPECT_TRUE(bar->markedat(pg));
  // A header code in capitals is no header code; a portal with no address reaches the events.
  bar->clickitem(hc);
  bar->clickitem(vp);
  EXPECT_EQ(clicks, (std::vector<std::string>{"WINHEAD.x", "visit.portal"}));
  // A find code becomes the GUI's find request, which the heartbeat serves.
  int32_t fp = bar->addbutton("Find", 0, 0, "sys:find.pop", "");
  bar->clickitem(fp);
  EXPECT_EQ(gui__findrequest(), "find.pop");
  gui__setfindrequest("");
  // alwaysfire also fires for handled codes.
  bar->alwaysfire = true;
  bar->clickitem(pg);
  EXPECT_EQ(clicks.back(), "PAGE:Folder");
}

TEST_F(Toolbar, DialogButtonEndsTheTopModalWindow) {
  auto* w = new tbasicscroll();
  w->create(sys);
  w->setwindowkind(4);
  w->setvisible(true);
  int32_t ok = bar->addbutton("OK", 0, 1, "dlg:ok", "");
  bar->clickitem(ok);
  EXPECT_FALSE(w->visible);
  EXPECT_EQ(w->resultcode, "ok");
  EXPECT_EQ(w->modalresult, 1);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(Toolbar, TimedButtonCountsDownAndPausesUnderAModalWindow) {
  int32_t t = bar->addtimedbutton("Cancel", 0, 0, "cancel", "", 3);
  EXPECT_EQ(bar->captiontext(t), "Cancel - 3s");
  bar->runtimer();  // the first pass counts at once
  EXPECT_EQ(bar->captiontext(t), "Cancel - 2s");
  run({bar}, 990);
  EXPECT_EQ(bar->captiontext(t), "Cancel - 2s");
  run({bar}, 20);
  EXPECT_EQ(bar->captiontext(t), "Cancel - 1s");
  auto* w = new tbasicscroll();
  w->create(sys);
  w->setwindowkind(4);
  w->setvisible(true);
  run({bar}, 3000);
  EXPECT_EQ(bar->captiontext(t), "Cancel - 1s");
  EXPECT_TRUE(clicks.empty());
  w->setvisible(false);
  run({bar}, 1000);
  EXPECT_EQ(clicks, std::vector<std::string>{"cancel"});
  EXPECT_EQ(bar->captiontext(t), "Cancel");
}

TEST_F(Toolbar, SlotRules) {
  for (int i = 7; i < 100; ++i) EXPECT_EQ(bar->addbutton("x", 0, 0, i % 2 ? "odd" : "even", ""), i);
  EXPECT_EQ(bar->addbutton("full", 0, 0, "", ""), -1);
  EXPECT_EQ(bar->count, 100);
  EXPECT_FALSE(bar->setenabledat(3, false));
  EXPECT_FALSE(bar->setenabledat(100, false));
  EXPECT_TRUE(bar->setenabledat(7, false));
  EXPECT_EQ(bar->findcode("ODD"), 99);
  EXPECT_EQ(bar->findcode("even"), 98);
  bar->setbuttonenabled("nothing", false);
  bar->setbuttonenabled("Odd", false);
  EXPECT_FALSE(bar->enabledat(99));
  EXPECT_TRUE(bar->enabledat(97));
  EXPECT_EQ(bar->captionat(-1), "");
  // A plain bar's clear empties the header slots too; a header keeps them.
  bar->items[2].code = "keep";
  bar->clearitems();
  EXPECT_EQ(bar->codeat(2), "");
  bar->makeheader(true);
  bar->addbutton("u", 0, 0, "u", "");
  bar->clearitems();
  EXPECT_EQ(bar->codeat(6), "winhead.x");
  EXPECT_EQ(bar->codeat(7), "");
  EXPECT_EQ(bar->count, 7);
}

// The flash count and the look-up by code stop at the slots in use: the top slot of a full bar
// still counts, and a bar cleared and filled again finds its new items.
TEST_F(Toolbar, FlashingInTheTopSlotMakesTheTimerDue) {
  const int64_t now = time__ms64cached();
  EXPECT_EQ(bar->timerdue(now), INT64_MAX);
  for (int i = 7; i < 100; ++i) bar->addbutton("x", 0, 0, "b" + std::to_string(i), "");
  bar->setbuttonflash("b99", true);
  layout();
  EXPECT_EQ(bar->flashcount(), 1);
  EXPECT_LT(bar->timerdue(now), INT64_MAX);
  bar->clearitems();
  layout();
  EXPECT_EQ(bar->flashcount(), 0);
  EXPECT_EQ(bar->timerdue(now), INT64_MAX);
  EXPECT_EQ(bar->findcode("b99"), -1);
  bar->addbutton("x", 0, 0, "again", "");
  bar->setbuttonflash("again", true);
  layout();
  EXPECT_EQ(bar->findcode("AGAIN"), 7);
  EXPECT_EQ(bar->flashcount(), 1);
}

TEST_F(Toolbar, EmptyBarsKeepOneRow) {
  // The standard bar height at scale 1 is 44 plus two scaled pixels; a button is 96 percent of it.
  EXPECT_EQ(gui__barheight(), 46);
  const int32_t H = std::max((int32_t)std::nearbyint(0.96 * gui__barheight()), 20);
  bar->borderstyle = 0;
  bar->bordersize = 2;
  int32_t b = bar->borderwidth();
  EXPECT_EQ(bar->wantedheight(2 * b), H + 2 * b);  // no room at all
  EXPECT_EQ(bar->wantedheight(400), H + 1 + 2 * b);  // a laid-out row is H plus the margin
}

TEST_F(Toolbar, WrappingAddsARowAndKeepsItemsInside) {
  for (int i = 0; i < 6; ++i) bar->addbutton("Button", 0, 0, "b", "");
  bar->borderstyle = 0;
  int32_t wide = bar->wantedheight(600);
  int32_t narrow = bar->wantedheight(250);
  const int32_t H = std::max((int32_t)std::nearbyint(0.96 * gui__barheight()), 20);
  // One row is H plus the margin; two are H, the margin, the row gap and H.
  EXPECT_EQ(wide, H + 1);
  EXPECT_EQ(narrow, H + 1 + 5 + H);
  for (int i = 7; i < 13; ++i) EXPECT_LE(bar->items[i].itemrect.right, 249) << i;
}

TEST_F(Toolbar, RunAlignmentByButtonStyle) {
  for (int i = 0; i < 3; ++i) bar->addbutton("Go", 0, 0, "g", "");
  bar->borderstyle = 0;
  bar->bordersize = 3;
  int32_t b = bar->borderwidth();
  const int32_t A = 600 - 2 * b, gap = 4;
  bar->setbuttonstyle(2);
  bar->wantedheight(600);
  EXPECT_EQ(bar->items[9].itemrect.right, A - 1 - gap + b);
  bar->setbuttonstyle(0);
  bar->wantedheight(600);
  EXPECT_EQ(bar->items[7].itemrect.left, b);
  int32_t leftgap = 0;
  int32_t span = bar->items[9].itemrect.right - bar->items[7].itemrect.left + 1 + gap;
  bar->setbuttonstyle(1);
  bar->wantedheight(600);
  leftgap = bar->items[7].itemrect.left - b;
  EXPECT_EQ(leftgap, (A - span) / 2);
}

// A bar without a style of its own takes the app-wide one, a setting kept in the settings file
// (0 left, 1 centre, 2 right; others clamped).
TEST_F(Toolbar, TheAppWideButtonStyleIsASetting) {
  tvars8* store = gui__sysstore();
  for (const auto& [stored, style] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}, {7, 2}, {-3, 0}}) {
    store->setint("buttonstyle", stored);
    gui__normalisesyssettings(store);
    gui__applysettings();
    EXPECT_EQ(bar->buttonstyle(), style) << stored;
    EXPECT_EQ(store->getint("buttonstyle"), style) << stored;
  }
  bar->setbuttonstyle(1);
  EXPECT_EQ(bar->buttonstyle(), 1);
}

TEST_F(Toolbar, HeaderButtonsFromTheRightAndNoHangWithoutWrap) {
  bar->makeheader(true);
  layout();
  int32_t last = 1 << 30;
  for (int32_t slot : {6, 5, 4, 3, 2}) {
    tpoint p = centre(slot);
    EXPECT_EQ(bar->itemat(p.x - bar->area.left, p.y - bar->area.top), slot);
    EXPECT_LT(p.x, last);
    last = p.x;
  }
  // A user item too wide for the first row of a header without wrap must not hang the layout.
  bar->wrap = false;
  bar->addvaluebutton("Wide", 0, 0, "w", "", 2000);
  bar->addbutton("After", 0, 0, "a", "");
  EXPECT_GT(bar->wantedheight(600), 0);
  EXPECT_TRUE(bar->items[7].laidout);
}

TEST_F(Toolbar, RowBreaksRestartTheRunWithoutWrapAndFillACentredHeadersSecondSpan) {
  int32_t a = bar->addbutton("A", 0, 0, "a", "");
  bar->addbutton("+", 0, 0, "", "");
  int32_t b = bar->addbutton("B", 0, 0, "b", "");
  bar->addbutton("~", 0, 0, "", "");
  int32_t c = bar->addbutton("C", 0, 0, "c", "");
  bar->wrap = false;
  layout();
  // Without wrap every item stays on the one line, one after the other.
  EXPECT_EQ(bar->items[b].itemrect.top, bar->items[a].itemrect.top);
  EXPECT_EQ(bar->items[c].itemrect.top, bar->items[a].itemrect.top);
  EXPECT_GT(bar->items[b].itemrect.left, bar->items[a].itemrect.right);
  EXPECT_GT(bar->items[c].itemrect.left, bar->items[b].itemrect.right);
  // With wrap each break starts a row, "~" with extra space before it.
  bar->wrap = true;
  layout();
  const int32_t rowb = bar->items[b].itemrect.top - bar->items[a].itemrect.top;
  const int32_t rowc = bar->items[c].itemrect.top - bar->items[b].itemrect.top;
  EXPECT_GT(rowb, 0);
  EXPECT_GT(rowc, rowb);
  EXPECT_EQ(bar->items[b].itemrect.left, bar->items[a].itemrect.left);

  // A centred header: the first break moves from the room left of the title to the room right of
  // it, still on the first row; the next one starts a second row.
  gui__sysstore()->put("headcenter", "1");
  gui__applysettings();
  auto* h = new tbasictoolbar();
  h->create(main);
  h->setbounds(tarea{20, 100, 619, 159});
  h->makeheader(true);
  h->setcaption("Title");
  int32_t ha = h->addbutton("A", 0, 0, "a", "");
  h->addbutton("+", 0, 0, "", "");
  int32_t hb = h->addbutton("B", 0, 0, "b", "");
  h->addbutton("+", 0, 0, "", "");
  int32_t hd = h->addbutton("D", 0, 0, "d", "");
  h->wantedheight(h->width());
  const tarea title = h->items[1].itemrect;
  EXPECT_LT(h->items[ha].itemrect.right, title.left);
  EXPECT_GT(h->items[hb].itemrect.left, title.right);
  EXPECT_EQ(h->items[hb].itemrect.top, h->items[ha].itemrect.top);
  EXPECT_GT(h->items[hd].itemrect.top, h->items[hb].itemrect.top);
  obj__freeandnil(h);
  gui__sysstore()->put("headcenter", "0");
  gui__applysettings();
}

TEST_F(Toolbar, ATintRecordTintsTheBackground) {
  bar->borderstyle = 0;
  bar->bordersize = 0;
  paint();
  tpaintinfo pi;
  bar->getpaintinfo(pi);
  EXPECT_EQ(back(bar->area.left + 2, bar->area.top + 2), rgb(pi.back));
  bar->tint.on = true;
  bar->tint.mode = 1;
  bar->tint.color1 = 0x0000FF;  // red
  paint();
  sys__tint t;
  t.on = true;
  t.mode = 1;
  t.color1 = 0x0000FF;
  const int32_t want = sys__tintcolor(t, 0, pi.back, 0.1f);
  ASSERT_NE(want, pi.back);
  EXPECT_EQ(back(bar->area.left + 2, bar->area.top + 2), rgb(want));
}

TEST_F(Toolbar, ContentIsCentredOverTheWholeSlot) {
  int32_t n = bar->addvaluebutton("", 18, 0, "v", "", 100);
  int32_t iw = 0, ih = 0;
  ASSERT_TRUE(teps__size(18, iw, ih));
  ASSERT_GT(iw, 0) << ih;
  layout();
  const ttoolbaritem& it = bar->items[n];
  int32_t w = it.itemrect.right - it.itemrect.left + 1;
  EXPECT_EQ(w, 100 + 3 * 4);
  EXPECT_EQ(it.contentrect.left - it.itemrect.left, (w - it.imagewidth) / 2);
}

TEST_F(Toolbar, HoveredCloseIsPureRedAndFlashingImagesBlink) {
  bar->makeheader(true);
  int32_t f = bar->addbutton("", 18, 0, "f", "");
  bar->setflashat(f, true);
  layout();
  tpoint p = centre(6);
  move(bar, p.x, p.y);
  EXPECT_EQ(bar->hover, 6);
  paint();
  tarea r = area__offset(bar->items[6].itemrect, bar->area.left, bar->area.top);
  int32_t all = (r.right - r.left + 1) * (r.bottom - r.top + 1);
  EXPECT_GT(countcolor(r, 0xFF0000), all / 2);
  // The flashing icon: ink in its content rectangle on one phase, none on the other.
  int32_t ink[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    run({bar}, 700, 50);
    paint();
    tarea c = area__offset(bar->items[f].contentrect, bar->area.left, bar->area.top);
    uint32_t bg = back(bar->area.left + 400, bar->area.top + 1);
    ink[bar->blinkphase ? 1 : 0] = (c.right - c.left + 1) * (c.bottom - c.top + 1) - countcolor(c, bg);
  }
  EXPECT_GT(ink[0], 20);
  EXPECT_EQ(ink[1], 0);
}

// A turn of the blink paints again only the items whose image it shows or hides (the flashing
// ones, and one whose flash ended while it showed blinked off), each whole with the pressed look's
// shift; the bar then shows what a whole repaint shows.
TEST_F(Toolbar, ABlinkRepaintsOnlyTheFlashingItems) {
  bar->makeheader(true);
  const int32_t a = bar->addbutton("Play", 18, 0, "a", "");
  bar->addbutton("Stop", 18, 0, "b", "");
  const int32_t c = bar->addbutton("Next", 18, 0, "c", "");
  bar->setflashat(a, true);
  bar->setflashat(c, true);
  bar->setmarkedat(a, true);  // lit and shifted, as a playing button is
  layout();
  run({bar}, 300);
  paint();
  auto pixels = [&] {
    std::vector<uint32_t> px;
    for (int32_t y = bar->area.top; y <= bar->area.bottom; ++y)
      for (int32_t x = bar->area.left; x <= bar->area.right; ++x) px.push_back(back(x, y));
    return px;
  };
  // To the next turn of the phase and its paint, with the bar's 250 ms look for changed items held
  // off (it would repaint the whole bar for a changed flash); then the painted areas lie in the
  // extents of the items named, and the bar shows what a whole repaint shows.
  auto turn = [&](std::vector<int32_t> changing) {
    const bool was = bar->blinkphase;
    const auto fulls = sys->fullpaints;
    for (int i = 0; i < 80 && bar->blinkphase == was; ++i) {
      advance(10);
      bar->nextcheck = time__ms64cached() + 100000;
      bar->runtimer();
    }
    ASSERT_NE(bar->blinkphase, was);
    sys->paintall();
    EXPECT_EQ(sys->fullpaints, fulls);
    EXPECT_GT(sys->paintedcount, 0);
    for (int32_t k = 0; k < sys->paintedcount; ++k) {
      const tarea& p = sys->paintedareas[k];
      bool inside = false;
      for (int32_t n : changing)
        inside = inside || area__contains(area__offset(bar->itemextent(n), bar->area.left, bar->area.top), p);
      EXPECT_TRUE(inside) << "painted " << p.left << "," << p.top << " - " << p.right << "," << p.bottom;
    }
    const std::vector<uint32_t> partial = pixels();
    paint();
    EXPECT_EQ(partial, pixels()) << "the bar differs from a whole repaint";
  };
  for (const char* what : {"first turn", "second turn", "third turn"}) {
    SCOPED_TRACE(what);
    turn({a, c});
  }
  if (!bar->blinkphase) turn({a, c});
  ASSERT_TRUE(bar->blinkphase);  // the flashing images show blinked off
  bar->setflashat(c, false);
  {
    SCOPED_TRACE("a flash ended while blinked off");
    turn({a, c});
  }
  {
    SCOPED_TRACE("after it");
    turn({a});
  }
}

TEST_F(Toolbar, LeavingTheBarMovesTheFocusToTheNeighbouringControls) {
  // Inside a modal window only its own controls count: the bar and two lists made after it.
  tbasiccontrol* dialog = sys->newdialog(tarea{50, 50, 449, 349}, false);
  auto* inner = new tbasictoolbar();
  inner->create(dialog);
  inner->addbutton("A", 0, 0, "a", "");
  auto* before = new tbasicmenu();
  before->create(dialog);
  auto* after = new tbasicmenu();
  after->create(dialog);
  for (tbasicmenu* l : {before, after}) l->setvirtuallist(2);
  // Leaving it forward reaches the first list after it; leaving it backward wraps round to the
  // last control that takes the focus.
  sys->setfocus(inner);
  tbasiccontrol::putautoval(inner, 25, -1, true);
  EXPECT_EQ(sys->focused(), before);
  sys->setfocus(inner);
  tbasiccontrol::putautoval(inner, 24, -1, true);
  EXPECT_EQ(sys->focused(), after);
  EXPECT_TRUE(inner->queryautoval(25, -1));
  obj__freeandnil(dialog);
  bar->addbutton("A", 0, 0, "a", "Alpha|*|Goes first");
  // Help texts come on one line.
  tautoval v;
  v.code = 6;
  v.index = 7;
  bar->setautoval(v);
  EXPECT_EQ(v.text, "Alpha Goes first");
  // The "alt" forms add the same buttons.
  int32_t n = bar->addbuttonalt("B", 5, 2, "b", "Bee", true);
  int32_t m = bar->addvaluebuttonalt("C", 6, 3, "c", "Sea", 44);
  EXPECT_EQ(bar->codeat(n), "b");
  EXPECT_EQ(bar->tagat(n), 2);
  EXPECT_TRUE(bar->enabledat(n));
  EXPECT_EQ(bar->items[m].value, 44);
}

TEST_F(Toolbar, AccessibilityNamesAndNavigation) {
  bar->makeheader(true);
  int32_t u = bar->addbutton("Play", 0, 0, "play", "Play|Starts");
  tautoval v;
  v.index = u;
  v.code = 4;
  bar->setautoval(v);
  EXPECT_EQ(v.text, "Play");
  // Order: icon, title, user items, then the header buttons; a separator is skipped.
  bar->addsep();
  struct step {
    int32_t code, want;
  } steps[] = {{18, 0}, {20, 1}, {20, u}, {20, 2}, {19, 6}, {21, 5}};
  for (auto& st : steps) {
    v = tautoval{};
    v.code = st.code;
    v.action = true;
    bar->getautoval(v);
    EXPECT_EQ(bar->focused, st.want) << st.code;
  }
}

}  // namespace

namespace {

TEST_F(Toolbar, HeaderDragsItsInnerWindow) {
  auto* w = new tbasicscroll();
  w->create(sys);
  w->setwindowkind(3);
  w->setbounds(tarea{100, 100, 499, 399});
  w->setvisible(true);
  tbasictoolbar* h = w->toolbar();
  h->setbounds(tarea{100, 100, 499, 139});
  h->wantedheight(400);
  int32_t x = 100 + 200, y = 100 + 10;  // empty header space
  ASSERT_EQ(h->itemat(200, 10), -1);
  press(h, x, y);
  move(h, x + 30, y + 20);
  EXPECT_EQ(sys->movingwindow, w->index);  // the window system knows of the move until the release
  release(h, x + 30, y + 20);
  EXPECT_EQ(sys->movingwindow, -1);
  EXPECT_EQ(w->area.left, 130);
  EXPECT_EQ(w->area.top, 120);
  EXPECT_EQ(w->width(), 400);
  EXPECT_TRUE(clicks.empty());
  // A user button in the same header does not drag.
  int32_t u = h->addbutton("Go", 0, 0, "go", "");
  h->setbounds(tarea{130, 120, 529, 159});
  h->wantedheight(400);
  const tarea& r = h->items[u].itemrect;
  press(h, h->area.left + (r.left + r.right) / 2, h->area.top + (r.top + r.bottom) / 2);
  move(h, h->area.left + (r.left + r.right) / 2 + 40, h->area.top + (r.top + r.bottom) / 2);
  release(h, h->area.left + (r.left + r.right) / 2 + 40, h->area.top + (r.top + r.bottom) / 2);
  EXPECT_EQ(w->area.left, 130);
}

}  // namespace

// The list control: a virtual list asks its provider only for the rows it draws, keyboard
// navigation and type-ahead, pointer clicks and drags, range selection, closing a dialog on a
// click, row numbering, the row table's hit test, fills and blinking marked images.
#include "ctltest.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/vars8.h"

namespace {

// Drives one list control in the main window and checks what it selects, scrolls, draws and
// reports. The fixture makes a fresh list for each test and counts its click notifications in a
// shared counter. A test fills the list either through a provider and a virtual row count or from
// menu data, gives it a height in whole rows, and paints it before using pointer positions, since
// those are looked up in the row table that painting fills. Expected values are mostly cumulative:
// a step starts from the hot, current and top rows the step before it left.
class List : public CtlTest {
 protected:
  tbasicmenu* list = nullptr;
  int32_t clicks = 0;
  void SetUp() override {
    CtlTest::SetUp();
    list = makelist(main);
  }
  void TearDown() override {
    // The speed function is set globally, not on a list, so it is cleared here to keep one test's
    // fixed speed from reaching the next.
    ctl__setspeedproc(nullptr);
    CtlTest::TearDown();
  }
  tbasicmenu* makelist(tbasiccontrol* parent) {
    auto* l = new tbasicmenu();
    l->create(parent);
    // The fixture travels as the bound data pointer, so lists made for other windows add to the
    // same click count.
    l->onlistclick = tnotifyevent::bindfn<&List::onclickfn>(this);
    return l;
  }
  static void onclickfn(void* d, tobjectex*) { ++static_cast<List*>(d)->clicks; }
  // Rows tall, at window-client (20, 20), 300 wide.
  void place(tbasicmenu* l, int32_t rows) {
    // Bounds include their last pixel: 20 to 319 is 300 wide, and the final -1 makes the height
    // exactly the rows plus the top and bottom border.
    l->setbounds(tarea{20, 20, 319, 20 + rows * l->rowheight() + 2 * l->borderwidth() - 1});
    l->layouttree();
  }
  // Window-client point in the middle of an item's drawn row.
  tpoint rowpoint(int32_t item) {
    // The row table holds three numbers per drawn row: item index, top and bottom. The last two
    // are relative to the list, so the list's own position is added to get a window point.
    for (int32_t r = 0; r < list->rowtablecount; ++r)
      if (list->rowtable[(size_t)r * 3] == item)
        return tpoint{list->area.left + 40, list->area.top + (list->rowtable[(size_t)r * 3 + 1] + list->rowtable[(size_t)r * 3 + 2]) / 2};
    // This failure does not stop the test; the caller goes on with the point (0, 0), which lies
    // outside the list.
    ADD_FAILURE() << "item " << item << " not drawn";
    return tpoint{0, 0};
  }
  // Menu data of captions (all enabled; "#" in front makes a heading, "-" a disabled item).
  void setcaptions(tbasicmenu* l, std::initializer_list<const char*> caps) {
    // Only the caption loses its marker. The hint and the code keep it, so "-off" becomes a
    // disabled item captioned "off" with the code "code.-off".
    tstr8* b = str__new();
    gui__menustart(b);
    for (const char* c : caps) {
      std::string t = c;
      if (t[0] == '#')
        gui__menuheading(b, 0, t.substr(1), "");
      else
        gui__menuitem(b, 0, t[0] == '-' ? t.substr(1) : t, "hint " + t, "code." + t, 100, 100000, t[0] != '-');
    }
    gui__menufinish(b);
    l->setitems(b);
    // The buffer still belongs to this function after setitems, so it is freed here.
    obj__freeandnil(b);
  }
};

// Builds each row from its index alone, so a caption shows which row was asked for.
bool countingprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Row " + std::to_string(index);
  it.value = "file" + std::to_string(index);
  return true;
}

TEST_F(List, VirtualListAsksOnlyTheDrawnRows) {
  list->ongetitem = tgetitemevent::bindfn<&countingprovider>();
  list->setvirtuallist(1000);
  place(list, 12);
  EXPECT_TRUE(list->scrollbar->visible);
  // The scroll range ends at the last top row that still fills the view: with 12 rows showing,
  // 1000 - 12 = 988.
  EXPECT_EQ(list->scrollbar->maximum, 1000 - 12);
  // Reset just before painting, so that requests made during set-up and layout are not counted.
  list->providercalls = 0;
  paint();
  EXPECT_EQ(list->providercalls, 12);
  EXPECT_EQ(list->rowtablecount, 12);
  list->settopindex(500);
  list->providercalls = 0;
  paint();
  EXPECT_EQ(list->providercalls, 12);
  EXPECT_EQ(list->rowtable[0], 500);
  // Without a provider an item names itself.
  list->ongetitem = nullptr;
  tlistitem it;
  ASSERT_TRUE(list->itemdataex(7, it));
  EXPECT_EQ(it.caption, "??7??");
  EXPECT_EQ(it.image, 2);
  // Valid indexes run from 0 to 999, so 1000 is the first one refused.
  EXPECT_FALSE(list->itemdataex(1000, it));
}

TEST_F(List, KeyboardNavigationScrollsByTheRules) {
  list->ongetitem = tgetitemevent::bindfn<&countingprovider>();
  list->setvirtuallist(100);
  place(list, 10);
  // Hot and top row expected after each key, with ten rows showing. From hot 1, 100033 first goes
  // to the last shown row, 9; from hot 10 with top 1, already the last shown row, it moves a whole
  // page to 20 with top 11. 100032 mirrors this: 20 goes to the top row 11, then a page back to 1.
  // At row 0, 100022 stays put.
  struct step {
    int32_t key, hot, top;
  } steps[] = {
      {100023, 0, 0},   {100023, 1, 0},  {100033, 9, 0},   {100023, 10, 1}, {100033, 20, 11},
      {100032, 11, 11}, {100032, 1, 1},  {100031, 99, 90}, {100022, 98, 90}, {100030, 0, 0},
      {100022, 0, 0},   {100002, 1, 0},
  };
  for (auto& s : steps) {
    key(list, s.key);
    EXPECT_EQ(list->hotindex, s.hot) << s.key;
    EXPECT_EQ(list->topindex, s.top) << s.key;
  }
  // Navigation in a list selects and clicks; with Shift held only the hot row moves.
  EXPECT_EQ(list->itemindex, 1);
  clicks = 0;
  sys->shiftdown = true;
  key(list, 100006);
  key(list, 100023);
  key(list, 100023);
  sys->shiftdown = false;
  EXPECT_EQ(list->hotindex, 3);
  EXPECT_EQ(list->itemindex, 1);
  EXPECT_EQ(clicks, 0);
  // Space makes the hot row current and clicks it, which the Shift moves before it did not do.
  key(list, 32);
  EXPECT_EQ(list->itemindex, 3);
  EXPECT_EQ(clicks, 1);
}

TEST_F(List, TypeAheadCyclesThroughMatchingCaptions) {
  setcaptions(list, {"apple", "banana", "cherry", "blueberry", "beet"});
  place(list, 5);
  // The search starts after the current item and wraps round: from "beet" at 4 it passes the end
  // and "apple" and stops at "banana", 1.
  struct step {
    int32_t from, want;
  } steps[] = {{0, 1}, {1, 3}, {3, 4}, {4, 1}};
  for (auto& s : steps) {
    list->setitemindex(s.from);
    key(list, 'b');
    EXPECT_EQ(list->itemindex, s.want) << s.from;
  }
  setcaptions(list, {"apple", "banana", "cherry"});
  list->setitemindex(1);
  // A capital letter finds the lower-case caption, so matching ignores case.
  key(list, 'B');
  EXPECT_EQ(list->itemindex, 1);  // the only match stays current
}

TEST_F(List, ClicksSelectAndHeadingsNeverClick) {
  setcaptions(list, {"#Fruit", "apple", "-off", "cherry"});
  list->closeonclick = false;
  place(list, 4);
  paint();
  tpoint p = rowpoint(3);
  click(list, p.x, p.y);
  EXPECT_EQ(list->itemindex, 3);
  EXPECT_EQ(list->clickcode, "code.cherry");
  EXPECT_EQ(list->clicktag, 100);
  EXPECT_EQ(clicks, 1);
  // The heading and the disabled item become hot when clicked but send no notification, so the
  // count stays at 1.
  for (int32_t item : {0, 2}) {
    p = rowpoint(item);
    click(list, p.x, p.y);
    EXPECT_EQ(list->hotindex, item);
  }
  EXPECT_EQ(clicks, 1);
  // Hit test: the drawn bands, -1 below the rows.
  EXPECT_EQ(list->itemat(40, list->rowheight() / 2), 0);
  // Room for six rows with only four items, which leaves empty space below the last row for the
  // next hit tests.
  list->setbounds(tarea{20, 20, 319, 20 + 6 * list->rowheight() + 2 * list->borderwidth()});
  paint();
  EXPECT_EQ(list->itemat(40, 5 * list->rowheight()), -1);
  // In this style a point below the rows answers with the last item instead of -1.
  list->style = 3;
  EXPECT_EQ(list->itemat(40, 5 * list->rowheight()), 3);
}

TEST_F(List, DragScrollsWithoutClickingAndFlicksOn) {
  // A fixed speed makes the flick independent of how fast the test moves the pointer.
  ctl__setspeedproc([](tbasicsystem*, bool) { return -1000; });
  list->ongetitem = tgetitemevent::bindfn<&countingprovider>();
  list->setvirtuallist(1000);
  place(list, 10);
  list->settopindex(100);
  paint();
  sys->setfocus(list);
  int32_t rh = list->rowheight();
  tpoint p = rowpoint(105);
  press(list, p.x, p.y);
  move(list, p.x, p.y - 40);
  // Dragging up scrolls by whole rows, rounded down: at a row height of 16, 40 pixels would move
  // the top from 100 to 102.
  EXPECT_EQ(list->topindex, 100 + 40 / rh);
  release(list, p.x, p.y - 40);
  EXPECT_EQ(clicks, 0);
  // Taken after the release, so that any further movement comes from the momentum and not from the
  // drag.
  int32_t top = list->topindex;
  EXPECT_NE(list->momentum, 0);
  run({list}, 1000);
  EXPECT_GT(list->topindex, top);  // content keeps travelling up
}

TEST_F(List, RangeListSelectsBetweenTwoClicks) {
  setcaptions(list, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  list->setrangeliststyle();
  list->closeonclick = false;
  place(list, 10);
  paint();
  for (int32_t item : {3, 7, 7}) {
    tpoint p = rowpoint(item);
    click(list, p.x, p.y);
  }
  // After clicks on 3, 7 and 7 again the current item is the start of the range, and the count
  // includes both ends: 7 - 3 + 1 = 5.
  EXPECT_EQ(list->itemindex, 3);
  EXPECT_EQ(list->selcount, 5);
}

TEST_F(List, ClickClosesItsModalWindowOnlyWhenAsked) {
  for (bool closes : {true, false}) {
    auto* w = new tbasicscroll();
    w->create(sys);
    w->setwindowkind(4);
    w->setbounds(tarea{0, 0, 399, 399});
    w->setvisible(true);
    tbasicmenu* l = makelist(w);
    setcaptions(l, {"one", "two"});
    l->closeonclick = closes;
    l->setbounds(tarea{20, 20, 319, 20 + 2 * l->rowheight() + 2 * l->borderwidth() - 1});
    // rowpoint reads the fixture's list, so it has to point at the dialog's list before the row is
    // looked up.
    list = l;
    paint();
    tpoint p = rowpoint(1);
    click(l, p.x, p.y);
    // Closing hides the window and sets its result but does not destroy it, so it can still be
    // read here and is freed below.
    EXPECT_EQ(w->visible, !closes);
    EXPECT_EQ(w->modalresult, closes ? 1 : 0);
    obj__freeandnil(w);
  }
}

TEST_F(List, NumbersFillsAndWantedWidth) {
  list->ongetitem = tgetitemevent::bindfn<&countingprovider>();
  list->setvirtuallist(1234);
  list->numberfrom = 0;
  tlistitem it;
  list->itemdataex(1233, it);
  // The number shown is index - start + 1, grouped in thousands: 1233 - 0 + 1 gives 1,234. With
  // the second start at 1000 it is 1233 - 1000 + 1 = 234.
  EXPECT_EQ(list->rowtext(1233, it), "1,234. Row 1233");
  list->numberfrom2 = 1000;
  EXPECT_EQ(list->rowtext(1233, it), "234. Row 1233");
  // A selected enabled row shows the standard set's highlight colour; a disabled current row the
  // set's background.
  list->setliststyle();
  setcaptions(list, {"one", "-two", "three"});
  place(list, 3);
  ASSERT_NE(standardset.highlightcolor, standardset.backgroundcolor);
  for (int32_t item : {0, 1}) {
    list->select(item, 1);
    paint();
    tpoint p = rowpoint(item);
    // Sampled near the right edge, clear of the short captions, so the pixel shows the row's fill
    // and not its text.
    EXPECT_EQ(back(list->area.right - 30, p.y),
              rgb(item == 0 ? standardset.highlightcolor : standardset.backgroundcolor))
        << item;
  }
  int32_t w = list->wantedwidth();
  setcaptions(list, {"one", "a much longer caption than before"});
  EXPECT_GT(list->wantedwidth(), w);
  w = list->wantedwidth();
  tstr8* b = str__new();
  gui__menustart(b);
  gui__menuitem(b, 0, "one", "", "x", 0, 100565, true);  // Ctrl+A
  gui__menufinish(b);
  list->setitems(b);
  obj__freeandnil(b);
  EXPECT_GT(list->widestshortcut, 0);
}

// Raising this changes the caption of row 3 and of no other row.
int32_t g_rowversion = 0;
bool versionedprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Row " + std::to_string(index) + (index == 3 ? " v" + std::to_string(g_rowversion) : "");
  // A heading, a separator and images on the even rows put different kinds of row next to each
  // other, so that neighbours are not all drawn alike.
  it.heading = index == 1;
  it.image = index % 2 == 0 ? 500 : 0;
  it.separator = index == 4;
  return true;
}

// A repaint of some rows draws only the rows its clip meets, and the list then shows what a whole
// repaint shows: for one changed row, it and its neighbours, the first and the last row, the
// selected one.
TEST_F(List, ARepaintOfSomeRowsShowsWhatAWholeRepaintShows) {
  list->ongetitem = tgetitemevent::bindfn<&versionedprovider>();
  list->setvirtuallist(40);
  list->setitemindex(5);
  auto pixels = [&] {
    std::vector<uint32_t> px;
    for (int32_t y = list->area.top; y <= list->area.bottom; ++y)
      for (int32_t x = list->area.left; x <= list->area.right; ++x) px.push_back(back(x, y));
    return px;
  };
  place(list, 10);
  paint();
  const int32_t rh = list->rowheight(), b = list->borderwidth(), w = list->width();
  const struct {
    const char* what;
    int32_t first, rows;  // rows shown from the top (row 0 at the border)
  } steps[] = {{"the changed row", 3, 1}, {"it and the next two", 3, 3}, {"the first row", 0, 1},
               {"the last row", 9, 1},    {"the selected row", 5, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    ++g_rowversion;
    const auto fulls = sys->fullpaints;
    // The rectangle is relative to the list and includes its last pixel, hence the -1; first 3
    // with 3 rows covers rows 3 to 5 exactly.
    list->repaintpart(tarea{0, b + s.first * rh, w - 1, b + (s.first + s.rows) * rh - 1});
    sys->paintall();
    // An unchanged count shows that the paint was a partial one; otherwise the comparison below
    // would only set one whole repaint against another.
    EXPECT_EQ(sys->fullpaints, fulls);
    const std::vector<uint32_t> partial = pixels();
    paint();
    EXPECT_EQ(partial, pixels()) << "the list differs from a whole repaint";
  }
}

TEST_F(List, MarkedImagesBlinkOnlyWhileOnScreen) {
  tstr8* b = str__new();
  gui__menustart(b);
  gui__menuitemmarked(b, 18, "marked", "", "m", 0, 100000, true, true);
  // Enough plain rows for the marked item at the top to be scrolled out of view.
  for (int i = 0; i < 30; ++i) gui__menuitem(b, 0, "row", "", "r", 0, 100000, true);
  gui__menufinish(b);
  list->setitems(b);
  obj__freeandnil(b);
  place(list, 5);
  paint();
  auto changesphase = [&] {
    // Clears the flag first, so that it is set afterwards only if the list asked for a repaint
    // while its timers ran.
    list->repaintpending = false;
    run({list}, 700, 50);
    return list->repaintpending;
  };
  paint();
  EXPECT_TRUE(changesphase());
  list->settopindex(10);
  paint();
  paint();
  EXPECT_FALSE(changesphase());
}

}  // namespace

namespace {

TEST_F(List, AccessibilityQueriesAndActions) {
  setcaptions(list, {"one", "two", "three"});
  list->closeonclick = false;
  place(list, 3);
  struct row {
    int32_t code;
    bool action;
    int32_t value, wantindex;
  } rows[] = {{8, true, 2, 2}, {22, true, 0, 1}, {18, true, 0, 0}, {20, true, 0, 1}, {19, true, 0, 2}};
  // The order matters, as each action starts from the index the last one left: 22 steps from 2
  // back to 1, and 20 from 0 on to 1.
  for (auto& r : rows) {
    tautoval v;
    v.code = r.code;
    v.action = r.action;
    v.intvalue = r.value;
    list->getautoval(v);
    EXPECT_EQ(list->itemindex, r.wantindex) << r.code;
  }
  tautoval v;
  v.code = 9;
  list->getautoval(v);
  EXPECT_EQ(v.intvalue, 3);
  // A fresh value, so that nothing from the previous query can pass for an answer.
  v = tautoval{};
  v.code = 5;
  list->getautoval(v);
  // The loop above ended on index 2, so the current item's text is "three".
  EXPECT_EQ(v.text, "three");
  // Acting on an item clicks it.
  int32_t before = clicks;
  v = tautoval{};
  v.code = 10;
  v.index = 0;
  v.action = true;
  list->setautoval(v);
  EXPECT_TRUE(v.boolvalue);
  EXPECT_EQ(clicks, before + 1);
  EXPECT_EQ(list->itemindex, 0);
}

TEST_F(List, TabIntoAMenuStartsAtAnEndAndItemQueriesAnswer) {
  setcaptions(list, {"one", "#two", "-three", "four"});
  place(list, 4);
  list->setitemindex(1);
  tbasiccontrol::putautoval(list, 15, -1, true);  // a list style keeps its item
  EXPECT_EQ(list->itemindex, 1);
  list->setmenustyle();
  tbasiccontrol::putautoval(list, 15, -1, true);  // arrived going back: the last item
  EXPECT_EQ(list->itemindex, 3);
  tbasiccontrol::putautoval(list, 14, -1, true);  // going forward: the first
  EXPECT_EQ(list->itemindex, 0);
  std::string caption;
  // Heading and separator start as the opposite of what is expected, so the checks pass only if
  // the query writes them.
  bool heading = false, separator = true, enabled = false;
  EXPECT_TRUE(list->iteminfo(1, caption, heading, separator, enabled));
  EXPECT_EQ(caption, "two");
  EXPECT_TRUE(heading);
  EXPECT_FALSE(separator);
  EXPECT_TRUE(list->iteminfo(2, caption, heading, separator, enabled));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(list->iteminfo(4, caption, heading, separator, enabled));
  // A refused index also clears the caption, so the text of the item asked for before does not
  // linger.
  EXPECT_EQ(caption, "");
  tlistitem it;
  EXPECT_TRUE(list->itemdata(3, it));
  EXPECT_EQ(it.code, "code.four");
  EXPECT_EQ(it.colour2, gui__nocolor);
  EXPECT_FALSE(list->itemdata(-1, it));
}

TEST_F(List, LinkedSettingFollowsChangesMadeElsewhere) {
  // Items coded by frame style names, linked to the "framename" setting.
  tstr8* b = str__new();
  gui__menustart(b);
  for (const char* name : {"default", "thin", "bold", "glass"}) gui__menuitem(b, 0, name, "", name, 100, 100000, true);
  gui__menufinish(b);
  list->setitems(b);
  obj__freeandnil(b);
  place(list, 2);
  gui__sysstore()->settext("framename", "default");
  gui__applysettings();
  // Linking selects at once the item whose code equals the stored value, here the first.
  list->setlinkedsetting("framename");
  EXPECT_EQ(list->itemindex, 0);
  // Changed and applied elsewhere: the next timer run selects and scrolls to it.
  gui__sysstore()->settext("framename", "glass");
  gui__applysettings();
  // Applying the setting does not move the selection by itself; the list picks the change up in
  // its timer.
  EXPECT_EQ(list->itemindex, 0);
  list->runtimer();
  EXPECT_EQ(list->itemindex, 3);
  // Four items with two showing put the last possible top row at 4 - 2 = 2.
  EXPECT_EQ(list->topindex, 2);  // clamped to the last page
  // Not while a button is held over the list; once it is up.
  gui__sysstore()->settext("framename", "thin");
  gui__applysettings();
  sys->buttondown = true;
  list->runtimer();
  EXPECT_EQ(list->itemindex, 3);
  sys->buttondown = false;
  // The change put off while the button was down is still pending, so no second apply is needed.
  list->runtimer();
  EXPECT_EQ(list->itemindex, 1);
}

}  // namespace

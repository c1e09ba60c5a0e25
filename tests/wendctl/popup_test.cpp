// Popup menus: the choice comes back from the list, named popups remember their view over up to
// 20 names, a cancelled popup keeps the stored view, an empty choice reports nothing, and a
// handler-driven popup does not open twice at once. The modal run is the test's: it "clicks" the
// item the test asks for through the list, or cancels. The window system's own run is driven in
// popuprun_test.
#include "ctltest.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {

int32_t pick = -1;  // the item the user chooses; -1 cancels
int32_t runs = 0;
struct seen {
  int32_t count = 0, itemindex = 0, hotindex = 0;
} shown;  // the list as the run found it (it is freed when the popup returns)

int32_t userrun(tbasicsystem*, tbasiccontrol* w, tbasiccontrol* focus, tbasiccontrol*) {
  ++runs;
  auto* l = dynamic_cast<tbasicmenu*>(focus);
  if (!l) return 0;
  shown = seen{l->count, l->itemindex, l->hotindex};
  if (pick >= 0) l->handleinput(l, pick);
  if (w->visible) w->setvisible(false);  // cancelled
  return w->modalresult;
}

class Popup : public CtlTest {
 protected:
  tstr8* data = nullptr;
  void SetUp() override {
    CtlTest::SetUp();
    ctl__popupforget();
    ctl__setmodalproc(&userrun);
    pick = -1;
    runs = 0;
    data = str__new();
    gui__menustart(data);
    for (int i = 0; i < 30; ++i) gui__menuitem(data, 0, "Item " + std::to_string(i), "", "cmd." + std::to_string(i), 100, 100000, true);
    gui__menuadd(data, 0, 0x0000FF, "Red", "", "", 0, 100000, 0, false, true, false, false);
    gui__menufinish(data);
  }
  void TearDown() override {
    obj__freeandnil(data);
    ctl__setmodalproc(nullptr);
    ctl__popupforget();
    CtlTest::TearDown();
  }
};

TEST_F(Popup, AnswersTheChosenItem) {
  ctl__popupchoice c;
  pick = 4;
  EXPECT_TRUE(ctl__popupmenu(sys, 0, 0, data, c));
  EXPECT_EQ(c.code, "cmd.4");
  EXPECT_EQ(c.value, 100);
  EXPECT_GE(shown.count, 31);
  // An item without value or code is no choice; its colour still comes back.
  pick = 30;
  EXPECT_FALSE(ctl__popupmenu(sys, 0, 0, data, c));
  pick = -1;
  EXPECT_FALSE(ctl__popupmenu(sys, 0, 0, data, c));
  EXPECT_EQ(c.code, "");
  // Nothing opens for empty menu data.
  tstr8* empty = str__new();
  gui__menustart(empty);
  gui__menufinish(empty);
  int32_t before = runs;
  EXPECT_FALSE(ctl__popupmenu(sys, 0, 0, empty, c));
  EXPECT_EQ(runs, before);
  obj__freeandnil(empty);
}

TEST_F(Popup, NamedPopupsRememberTheirView) {
  ctl__popupchoice c;
  pick = 20;
  ASSERT_TRUE(ctl__popupmenuex(sys, 0, 0, data, "Colours", 1, c));
  ctl__popupview v;
  ASSERT_TRUE(ctl__popupmemory("colours", v));
  EXPECT_EQ(v.current, 20);
  EXPECT_EQ(v.hot, 20);
  // Reopening starts from the stored view; a cancel keeps it.
  pick = -1;
  EXPECT_FALSE(ctl__popupmenuex(sys, 0, 0, data, "COLOURS", 1, c));
  EXPECT_EQ(shown.itemindex, 20);
  EXPECT_EQ(shown.hotindex, 20);
  ctl__popupmemory("colours", v);
  EXPECT_EQ(v.current, 20);
  // A 21st name replaces the least recently used one.
  for (int i = 0; i < 20; ++i) {
    advance(10);
    pick = 1;
    ctl__popupmenuex(sys, 0, 0, data, "p" + std::to_string(i), 1, c);
  }
  EXPECT_FALSE(ctl__popupmemory("colours", v));
  EXPECT_TRUE(ctl__popupmemory("p19", v));
  EXPECT_TRUE(ctl__popupmemory("p0", v));
}

struct handled {
  int32_t calls = 0;
  std::string code, extra;
};

bool onchoice(void* owner, tobjectex*, const std::string& extra, int32_t, const std::string& code, int32_t) {
  auto* h = static_cast<handled*>(owner);
  ++h->calls;
  h->code = code;
  h->extra = extra;
  return true;
}

TEST_F(Popup, ATemporaryMenuIsFreedWhenThePopupReturns) {
  const int32_t before = track__count(track__str8);
  ctl__popupchoice c;
  pick = 1;
  EXPECT_TRUE(ctl__popupmenu(sys, 0, 1, str__newtemptext(data->text()), c));
  EXPECT_EQ(c.code, "cmd.1");
  EXPECT_EQ(track__count(track__str8), before);
  pick = -1;
  EXPECT_FALSE(ctl__popupmenuex(sys, 0, 1, str__newtemptext(data->text()), "named", 0, c));
  EXPECT_EQ(track__count(track__str8), before);
  EXPECT_FALSE(ctl__popupmenu(sys, 0, 1, str__newtemptext("not menu data"), c));  // refused, still freed
  EXPECT_EQ(track__count(track__str8), before);
  handled h;
  pick = 3;
  ctl__popupwithhandler(sys, sys, str__newtemptext(data->text()), "", "app.menu", 1, &onchoice, &h, c);
  EXPECT_EQ(h.code, "cmd.3");
  EXPECT_EQ(track__count(track__str8), before);
  // A buffer the caller owns stays the caller's.
  EXPECT_TRUE(ctl__popupmenu(sys, 0, 1, data, c));
  EXPECT_EQ(track__count(track__str8), before);
  EXPECT_GT(data->len64(), 0);
}

TEST_F(Popup, HandlerPopupRunsOnceAtATime) {
  handled h;
  ctl__popupchoice c;
  pick = 2;
  ctl__popupwithhandler(sys, sys, data, "Extra", "app.menu", 1, &onchoice, &h, c);
  EXPECT_EQ(h.calls, 1);
  EXPECT_EQ(h.code, "cmd.2");
  EXPECT_EQ(h.extra, "extra");
  EXPECT_TRUE(ctl__popupready(sys));
  EXPECT_EQ(sys->busycount, 0);
  // While one runs, a second request does nothing.
  static tstr8* d = nullptr;
  static handled* hh = nullptr;
  d = data;
  hh = &h;
  ctl__setmodalproc([](tbasicsystem* s, tbasiccontrol* w, tbasiccontrol*, tbasiccontrol*) -> int32_t {
    EXPECT_FALSE(ctl__popupready(s));
    ctl__popupchoice inner;
    int32_t before = hh->calls;
    ctl__popupwithhandler(s, s, d, "", "app.menu", 1, &onchoice, hh, inner);
    EXPECT_EQ(hh->calls, before);
    w->setvisible(false);
    return 0;
  });
  ctl__popupwithhandler(sys, sys, data, "", "app.menu", 1, &onchoice, &h, c);
  EXPECT_TRUE(ctl__popupready(sys));
}

}  // namespace

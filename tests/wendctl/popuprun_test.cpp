// Popup menus shown by the window system itself: the popup opens as a modal window, input sent to
// the native window during the modal loop reaches its list, a click on an item answers the item's
// command, Escape answers nothing, a named popup reopens at its remembered item, and a right click
// on a control runs the whole popup protocol down to its command event.
#include <functional>

#include "ctltest.h"
#include "platform/core/testing_user.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"

namespace {

class PopupRun : public CtlTest {
 protected:
  tstr8* data = nullptr;
  int beats = 0;
  void SetUp() override {
    CtlTest::SetUp();
    ctl__popupforget();
    ctl__setmodalproc(nullptr);  // the window system's own run
    sys->tickhook = gui__testtickhook();
    data = str__new();
    gui__menustart(data);
    for (int i = 0; i < 8; ++i)
      gui__menuitem(data, 0, "Item " + std::to_string(i), "", "cmd." + std::to_string(i), 100, 100000, true);
    gui__menufinish(data);
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    obj__freeandnil(data);
    ctl__popupforget();
    CtlTest::TearDown();
  }
  // The list of the popup open now, once it has been painted; nil otherwise.
  tbasicmenu* openlist() {
    tbasiccontrol* w = nullptr;
    if (!sys->topmodal(w)) return nullptr;
    auto* p = dynamic_cast<tbasicscroll*>(w);
    tbasicmenu* l = p ? p->menu_ : nullptr;
    return l && l->rowtablecount > 0 ? l : nullptr;
  }
  // The window-client centre of a drawn row of the list.
  static tpoint rowcentre(tbasicmenu* l, int32_t item) {
    for (int32_t r = 0; r < l->rowtablecount; ++r)
      if (l->rowtable[3 * r] == item)
        return tpoint{l->area.left + 20, l->area.top + (l->rowtable[3 * r + 1] + l->rowtable[3 * r + 2]) / 2};
    return tpoint{-1, -1};
  }
  // A pointer message at a window-client point; the pointer itself moves there first, since the
  // window system reads the pointer's position from the pointer tracker.
  void send(UINT msg, WPARAM wp, tpoint p) {
    tpoint screen;
    gui__clienttoscreen(sys, p, screen);
    plat__testsetpointer(screen.x, screen.y);
    win____SendMessageA(sys->handle, msg, wp, (LPARAM)(((uint32_t)p.y << 16) | ((uint32_t)p.x & 0xFFFF)));
  }
  // From the first beat that finds the popup painted: one input step per beat, then the clock
  // moves on; the loop must end within a second of beats.
  void script(std::vector<std::function<void(tbasicmenu*)>> steps) {
    beats = 0;
    auto left = std::make_shared<std::vector<std::function<void(tbasicmenu*)>>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    gui__testtick() = [this, left, next] {
      ++beats;
      advance(20);
      ASSERT_LT(beats, 50) << "the popup did not close";
      tbasicmenu* l = openlist();
      if (l && *next < left->size()) (*left)[(*next)++](l);
    };
  }
  tpoint pressed{-1, -1};  // where the last scripted click went
  void clickitem(int32_t item) {
    auto at = std::make_shared<tpoint>();
    script({[this, at, item](tbasicmenu* l) { pressed = *at = rowcentre(l, item); },
            [this, at](tbasicmenu*) { send(WM_MOUSEMOVE, 0, *at); },
            [this, at](tbasicmenu*) { send(WM_LBUTTONDOWN, MK_LBUTTON, *at); },
            [this, at](tbasicmenu*) { send(WM_LBUTTONUP, 0, *at); }});
  }
  void escape(std::function<void(tbasicmenu*)> look = nullptr) {
    script({[look](tbasicmenu* l) {
              if (look) look(l);
            },
            [this](tbasicmenu*) {
              win____SendMessageA(sys->handle, WM_KEYDOWN, VK_ESCAPE, 1);
              win____SendMessageA(sys->handle, WM_KEYUP, VK_ESCAPE, 1);
            }});
  }
};

TEST_F(PopupRun, ClickAnswersTheItemAndEscapeAnswersNothing) {
  ctl__popupchoice c;
  clickitem(5);
  EXPECT_TRUE(ctl__popupmenu(sys, 0, 0, data, c));
  EXPECT_EQ(c.code, "cmd.5");
  EXPECT_EQ(c.value, 100);
  tbasiccontrol* w = nullptr;
  EXPECT_FALSE(sys->topmodal(w));  // the popup window is gone
  EXPECT_EQ(sys->modaldepth, 0);
  EXPECT_EQ(sys->busycount, 0);

  // The next popup opens at the pointer, where the click went; Escape closes it with no choice.
  tarea at{0, 0, -1, -1};
  escape([&](tbasicmenu* l) { at = l->parent->area; });
  EXPECT_FALSE(ctl__popupmenu(sys, 0, 0, data, c));
  EXPECT_EQ(c.code, "");
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(at.left, pressed.x);
  EXPECT_EQ(at.top, pressed.y);
}

TEST_F(PopupRun, NamedPopupReopensAtTheRememberedItem) {
  ctl__popupchoice c;
  clickitem(6);
  ASSERT_TRUE(ctl__popupmenuex(sys, 0, 0, data, "Recent", 0, c));
  EXPECT_EQ(c.code, "cmd.6");
  ctl__popupview v;
  ASSERT_TRUE(ctl__popupmemory("recent", v));
  EXPECT_EQ(v.current, 6);
  // Reopened under another spelling of the name: the list starts at item 6; Escape keeps it.
  int32_t seen = -1;
  escape([&](tbasicmenu* l) { seen = l->itemindex; });
  EXPECT_FALSE(ctl__popupmenuex(sys, 0, 0, data, "RECENT", 0, c));
  EXPECT_EQ(seen, 6);
  ASSERT_TRUE(ctl__popupmemory("recent", v));
  EXPECT_EQ(v.current, 6);
}

struct popupowner {
  std::string command;
  int filled = 0, closed = 0;
  void fill(tobjectex*, const std::string&, tstr8* menu, int32_t&, std::string&) {
    ++filled;
    gui__menuitem(menu, 0, "Copy", "", "list.copy", 100, 100000, true);
    gui__menuitem(menu, 0, "Paste", "", "list.paste", 100, 100000, true);
  }
  bool command_(tobjectex*, const std::string&, int32_t, const std::string& code, int32_t) {
    command = code;
    return true;
  }
  void closedfn(tobjectex*) { ++closed; }
};

TEST_F(PopupRun, RightClickRunsThePopupProtocolToTheCommand) {
  tbasiccontrol* c = gui__newprobe(main, "target");
  c->popupallowed = true;
  c->setarea(10, 60, 200, 40);
  popupowner o;
  c->onpopup = tpopupevent::bind<&popupowner::fill>(&o);
  c->oncommand = tcommandevent::bind<&popupowner::command_>(&o);
  c->onpopupclosed = tnotifyevent::bind<&popupowner::closedfn>(&o);
  clickitem(1);
  // A finished right click on the control, as the dispatcher delivers it.
  sys->button = 3;
  sys->buttondown = false;
  sys->pressdone = true;
  c->mouse();
  sys->pressdone = false;
  EXPECT_EQ(o.filled, 1);
  EXPECT_EQ(o.command, "list.paste");
  EXPECT_EQ(o.closed, 1);
  EXPECT_EQ(c->popupdata, nullptr);
  EXPECT_EQ(sys->busycount, 0);
}

}  // namespace

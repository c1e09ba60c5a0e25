// The control base's protocols: the popup menu of a right click, settings under a prefix and
// toolbar links.
#include "wendgui/guitest.h"
#include "wendgui/syssettings.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> v;
  return v;
}

struct menuprobe : probe {
  bool additem = true;
  bool throwinfill = false;
  bool commandbeforeanswer = false;
  int32_t busyseen = -1;
  bool popupdataseen = false;
  std::string prefixread, prefixwritten;
  const char* classname() const override { return "menuprobe"; }
  void fillpopup(const std::string& name, tstr8* data, int32_t&, std::string&) override {
    calls().push_back("fill " + name);
    busyseen = system->busycount;
    popupdataseen = popupdata == data && !canpopup();
    popup();  // a second popup during the first opens nothing
    if (throwinfill) throw 1;
    if (additem) gui__menuitem(data, 0, "Item", "", "cmd", 42, gui__menunoshortcut, true);
  }
  bool popupcommand(tobjectex*, const std::string&, int32_t value, const std::string& code, int32_t) override {
    calls().push_back("command " + code + " " + std::to_string(value));
    return false;
  }
  bool readsettings(tobjectex*, tvars8*, const std::string& prefix) override {
    prefixread = prefix;
    return true;
  }
  bool writesettings(tobjectex*, tvars8*, const std::string& prefix) override {
    prefixwritten = prefix;
    return true;
  }
  void onbefore(tobjectex*, const std::string&, tstr8*, int32_t&, std::string&) { calls().push_back("before"); }
  void onafter(tobjectex*, const std::string&, tstr8*, int32_t&, std::string&) { calls().push_back("after"); }
  bool cmdbefore(tobjectex*, const std::string&, int32_t, const std::string&, int32_t) {
    calls().push_back("cmdbefore");
    return commandbeforeanswer;
  }
  bool cmd(tobjectex*, const std::string&, int32_t, const std::string&, int32_t) {
    calls().push_back("oncommand");
    return false;
  }
  void closed(tobjectex*) { calls().push_back("closed"); }
};

struct pointerstate {
  static pointerstate& now() {
    static pointerstate p;
    return p;
  }
  int32_t menus = 0;
};

class Protocols : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  menuprobe* c = nullptr;
  probe* other = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    calls().clear();
    pointerstate::now() = pointerstate{};
    gui__popupmenuseam m;
    m.show = [](tbasicsystem*, int32_t, int32_t, tstr8* data, const std::string&, int32_t, int32_t& value,
                std::string& code, int32_t&) {
      pointerstate::now().menus++;
      calls().push_back("menu " + std::to_string(gui__menucount(data)));
      value = 42;
      code = "cmd";
      return true;
    };
    gui__setpopupmenuseam(m);
    sys = obj__make<tbasicsystem>(400, 300);
    c = new menuprobe();
    c->create(sys);
    c->popupallowed = true;
    c->focusable = true;
    c->onpopupbefore = tpopupevent::bind<&menuprobe::onbefore>(c);
    c->onpopupafter = tpopupevent::bind<&menuprobe::onafter>(c);
    c->oncommandbefore = tcommandevent::bind<&menuprobe::cmdbefore>(c);
    c->oncommand = tcommandevent::bind<&menuprobe::cmd>(c);
    c->onpopupclosed = tnotifyevent::bind<&menuprobe::closed>(c);
    other = gui__newprobe(sys, "other");
    other->focusable = true;
    sys->setfocus(other);
  }
  void TearDown() override {
    obj__freeandnil(sys);
    gui__setpopupmenuseam({});
    GuiTest::TearDown();
  }
};

TEST_F(Protocols, RightClickRunsTheWholeChainInOrder) {
  c->checkpopup();  // no completed click
  sys->pressdone = true;  // the release ending a click is being delivered
  sys->button = 1;
  c->checkpopup();  // left click
  EXPECT_TRUE(calls().empty());
  sys->button = 3;
  c->checkpopupnamed("Edit");
  EXPECT_EQ(calls(), (std::vector<std::string>{"before", "fill edit", "after", "menu 1", "cmdbefore", "command cmd 42",
                                               "oncommand", "closed"}));
  EXPECT_EQ(c->busyseen, 1);
  EXPECT_TRUE(c->popupdataseen);
  EXPECT_EQ(pointerstate::now().menus, 1);
  EXPECT_EQ(c->popupdata, nullptr);
  EXPECT_TRUE(c->canpopup());
  EXPECT_EQ(sys->busycount, 0);
  EXPECT_EQ(sys->focused(), other);
  // The base mouse operation opens the unnamed popup on a right click and answers handled.
  calls().clear();
  EXPECT_TRUE(c->mouse());
  EXPECT_EQ(calls()[1], "fill ");
  sys->button = 1;
  EXPECT_FALSE(c->mouse());
}

TEST_F(Protocols, RefusedEmptyStoppedAndFailedPopups) {
  sys->pressdone = true;
  sys->button = 3;
  c->popupallowed = false;
  c->checkpopup();
  c->popupallowed = true;
  c->setenabled(false);
  c->checkpopup();
  EXPECT_TRUE(calls().empty());
  c->setenabled(true);
  // No item: no menu, but the close event still runs.
  c->additem = false;
  c->popup();
  EXPECT_EQ(calls(), (std::vector<std::string>{"before", "fill ", "after", "closed"}));
  EXPECT_EQ(sys->focused(), other);
  // The first handler that answers true ends the command chain.
  calls().clear();
  c->additem = true;
  c->commandbeforeanswer = true;
  c->popup();
  EXPECT_EQ(calls().back(), "closed");
  EXPECT_EQ(calls()[calls().size() - 2], "cmdbefore");
  // A handler that throws still frees the menu data and lowers the busy count.
  c->throwinfill = true;
  c->popup();
  EXPECT_EQ(c->popupdata, nullptr);
  EXPECT_EQ(sys->busycount, 0);
  EXPECT_TRUE(c->canpopup());
}

TEST_F(Protocols, SettingsPrefixesAndToolbarLinks) {
  EXPECT_TRUE(c->readsyssettings(""));
  EXPECT_EQ(c->prefixread, "control");
  EXPECT_TRUE(c->writesyssettings("list"));
  EXPECT_EQ(c->prefixwritten, "list");
  tvars8* store = vars__new(0);
  c->prefixwritten = "?";
  EXPECT_TRUE(c->loadsettings("", store));
  EXPECT_EQ(c->prefixread, "control");
  EXPECT_EQ(c->prefixwritten, "");  // written into the given store under the prefix as given
  obj__freeandnil(store);
  EXPECT_TRUE(c->setlinks(other, nullptr, nullptr, nullptr));
  EXPECT_FALSE(c->setlinks(other, nullptr, nullptr, nullptr));
  EXPECT_EQ(c->linkscroll, other);
  EXPECT_FALSE(c->linktoolbar(nullptr));
  EXPECT_FALSE(c->forwardtoolbarclick(nullptr));
  EXPECT_TRUE(c->queryautoval(1, -1));  // focusable and alive
  EXPECT_FALSE(c->queryautoval(2, -1));
  // Before a store is loaded its readers and writers answer false and call nothing.
  syssettingsloaded = prgsettingsloaded = false;
  c->prefixread = c->prefixwritten = "?";
  EXPECT_FALSE(c->readsyssettings(""));
  EXPECT_FALSE(c->writesyssettings(""));
  store = vars__new(0);
  EXPECT_FALSE(c->loadsettings("", store));
  obj__freeandnil(store);
  EXPECT_EQ(c->prefixread, "?");
  EXPECT_EQ(c->prefixwritten, "?");
  syssettingsloaded = true;
  EXPECT_TRUE(c->readsyssettings(""));
  // The base answers carry their kind: a text, a rectangle, or none.
  tautoval v;
  v.code = 3;
  c->tbasiccontrol::getautoval(v);
  EXPECT_EQ(v.kind, 3);
  EXPECT_EQ(v.text, "control");
  v = tautoval{};
  v.code = 7;
  c->tbasiccontrol::getautoval(v);
  EXPECT_EQ(v.kind, 4);
  EXPECT_EQ(v.area, c->cliparea);
  v = tautoval{};
  v.code = 5;
  c->tbasiccontrol::getautoval(v);
  EXPECT_EQ(v.kind, 0);
}

}  // namespace

// Control factories: a class nobody registered is reported and gives nil (never a stand-in), a
// registered maker gets the factory's values, and the composite factories add a list title,
// clamp the wrap mode and hand a copy of the text when asked.
#include "wendgui/guitest.h"
#include "wendroot/str.h"

namespace {

// Log of the arguments of each maker call, in call order, so a test can index it by the order of
// its factory calls. It outlives a single test, so SetUp must empty it or the sizes and indexes
// checked later would be off.
std::vector<tfactoryargs>& seen() {
  static std::vector<tfactoryargs> v;
  return v;
}
// Runs parallel to seen(): entry i is the text of call i, read while the maker runs. A factory may
// free its copy of the data afterwards, so a logged data pointer is fit for comparing only, not
// for reading.
std::vector<std::string> g_datatext;

// Serves for whichever class name it is registered under. It logs the call first, then returns a
// plain probe parented like a real control, so child counts rise as well.
tbasiccontrol* maker(tbasiccontrol* parent, const tfactoryargs& a) {
  seen().push_back(a);
  g_datatext.push_back(a.data ? a.data->text() : "<none>");
  auto* c = new probe();
  c->create(parent);
  c->hint = a.hint;
  return c;
}

class Factories : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  probe* main = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    // The class registry outlives a test, so it is emptied here and again in TearDown; a leftover
    // maker would make the absent-class test fail.
    gui__clearcontrolclasses();
    seen().clear();
    g_datatext.clear();
    sys = obj__make<tbasicsystem>(200, 150);
    main = gui__newprobe(sys, "main");
    main->setwindowkind(1);
  }
  void TearDown() override {
    obj__freeandnil(sys);
    gui__clearcontrolclasses();
    GuiTest::TearDown();
  }
};

TEST_F(Factories, AbsentClassIsReportedAndMakesNothing) {
  int32_t before = main->childcount_;
  EXPECT_EQ(main->newtitle(1, "Title", "hint"), nullptr);
  EXPECT_EQ(main->newedit("Name", "hint"), nullptr);
  EXPECT_EQ(main->childcount_, before);
  ASSERT_EQ(gui__testerrors().size(), 2u);
  EXPECT_EQ(gui__testerrors()[0], "Control class not available: \"tbasictitle\"");
  EXPECT_EQ(gui__testerrors()[1], "Control class not available: \"tbasicedit\"");
  // The plain control needs no registration.
  tbasiccontrol* c = main->newcontrol();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent, main);
  EXPECT_STREQ(c->classname(), "tbasiccontrol");
}

TEST_F(Factories, MakersGetTheFactorysValues) {
  gui__registercontrolclass("tbasicedit", &maker);
  gui__registercontrolclass("tbasiccolor", &maker);
  gui__registercontrolclass("tsimpleint", &maker);
  ASSERT_NE(main->newedit("Name", "Your name"), nullptr);
  main->newcolor("Colour", "h", 3);
  main->newint("Volume", "default", "slide", 0, 100, 50, 70);
  std::string cap = "Wave";
  main->newwavevolume(&cap, nullptr);
  ASSERT_EQ(seen().size(), 4u);
  // The logged name is that of the fuller factory the short call ends in: newedit arrives as
  // "neweditex".
  EXPECT_EQ(seen()[0].factory, "neweditex");
  EXPECT_EQ(seen()[0].caption, "Name");
  EXPECT_TRUE(seen()[0].fullwidth);
  EXPECT_EQ(seen()[1].factory, "newcolorex");
  EXPECT_TRUE(seen()[1].fullwidth);
  EXPECT_EQ(seen()[1].indent, 0);
  EXPECT_EQ(seen()[1].swatch, 3);
  EXPECT_EQ(seen()[2].factory, "newintfull");
  EXPECT_EQ(seen()[2].help2, "slide");
  EXPECT_EQ(seen()[2].defaultvalue, 50);
  EXPECT_EQ(seen()[2].value, 70);
  EXPECT_EQ(seen()[2].tintname, "");
  // Caption and help go in as pointers, so a null help is told apart from an empty one by its
  // flag.
  EXPECT_TRUE(seen()[3].hascaption);
  EXPECT_FALSE(seen()[3].hashelp);
  // Registering a null maker removes the class.
  gui__registercontrolclass("tbasicedit", nullptr);
  EXPECT_FALSE(gui__hascontrolclass("tbasicedit"));
}

TEST_F(Factories, MenuWithTitleMakesTitleThenList) {
  gui__registercontrolclass("tbasictitle", &maker);
  gui__registercontrolclass("tbasicmenu", &maker);
  tstr8* data = str__newtext("men2");
  int32_t before = main->childcount_;
  ASSERT_NE(main->newmenu("", "h1", data, 5), nullptr);
  // An empty caption gives the list alone, one child; the titled call below adds two, making
  // three.
  EXPECT_EQ(main->childcount_, before + 1);
  ASSERT_NE(main->newmenu("Songs", "h2", data, 0), nullptr);
  EXPECT_EQ(main->childcount_, before + 3);
  ASSERT_EQ(seen().size(), 3u);
  EXPECT_EQ(seen()[1].factory, "newlisttitle");
  EXPECT_EQ(seen()[1].caption, "Songs");
  EXPECT_EQ(seen()[1].hint, "h2");
  EXPECT_EQ(seen()[2].factory, "newmenuex");
  EXPECT_EQ(seen()[2].hint, "h2");
  // The same pointer arrives, not a copy, so the test still owns the text and frees it.
  EXPECT_EQ(seen()[2].data, data);
  str__free(data);
}

TEST_F(Factories, RichTextClampsWrapAndCopiesWhenAsked) {
  gui__registercontrolclass("tbasicywd", &maker);
  tstr8* text = str__newtext("hello");
  // Wrap is held to 0 to 3, so 7 becomes 3 and -1 becomes 0. The last argument asks for the copy.
  main->newywdopts("h", text, 7, 2, true, false);
  main->newywdopts("h", text, -1, 2, true, true);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].wrap, 3);
  EXPECT_EQ(seen()[0].data, text);
  EXPECT_EQ(seen()[0].engine, 1);
  EXPECT_EQ(seen()[1].wrap, 0);
  EXPECT_NE(seen()[1].data, text);  // a copy, freed after loading
  EXPECT_EQ(g_datatext[1], "hello");
  EXPECT_EQ(text->text(), "hello");
  str__free(text);
}

}  // namespace

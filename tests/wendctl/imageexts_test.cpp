// The save-option chooser: the options of a type from the image library's catalogue in columns,
// the choice remembered per type (across a new chooser too, through the library's settings file),
// hiding while a type has none, refilling only when something it shows changed, and the save
// prompt reading the chosen option's code.
#include "ctltest.h"
#include "wendctl/choices.h"
#include "wendctl/imageexts.h"
#include "wendimg/saveoptions.h"
#include "wendio/iohooks.h"
#include "wendshell/storage.h"

namespace {

class Exts : public CtlTest {
 protected:
  tbasicimageexts* x = nullptr;
  io__hooks saved;
  void SetUp() override {
    CtlTest::SetUp();
    // The image library keeps the remembered choices in the program's settings folder, as the
    // shell gives it (here below the test's own program folder).
    saved = io__gethooks();
    io__hooks h = saved;
    h.storagefolder = [](const std::string& sub, std::string& path) { app__storagefolder(sub, path); };
    io__sethooks(h);
    x = make();
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->optionlist, nullptr);
  }
  void TearDown() override {
    CtlTest::TearDown();
    io__sethooks(saved);
  }
  tbasicimageexts* make() {
    auto* c = dynamic_cast<tbasicimageexts*>(main->newimageexts("Options", "Select a format specific option"));
    if (c) c->setoptioncolumns(6);
    return c;
  }
  static std::vector<std::string> captions(tbasicimageexts* c) {
    std::vector<std::string> v;
    for (int32_t i = 0; i < ctl__cellcount && !c->optionlist->itemcaption(i).empty(); ++i)
      v.push_back(c->optionlist->itemcaption(i));
    return v;
  }
  // A user's pick: the list's selection moves and its click event runs on the next beat.
  void pick(tbasicimageexts* c, int32_t index) {
    c->optionlist->setitemindex(index);
    advance(10);
    c->optionlist->runtimer();
  }
};

TEST_F(Exts, ATypesOptionsInColumnsWithTheRememberedCode) {
  x->setformat("jpg");
  EXPECT_EQ(captions(x), (std::vector<std::string>{"Default", "Best", "High", "Good", "Fair", "Low"}));
  EXPECT_EQ(x->optionlist->columns, 6);
  EXPECT_EQ(x->optionlist->itemindex(), 0);
  EXPECT_EQ(x->optionlist->caption, "Options");
  EXPECT_EQ(x->chosenoption, "");
  EXPECT_TRUE(x->optionlist->visible);
  x->setformat("tga");
  EXPECT_EQ(captions(x).size(), 8u);
  EXPECT_EQ(x->optionlist->itemname(2), "tga.32bpp|tga.rle");
}

TEST_F(Exts, TheChoiceIsRememberedPerTypeAndByANewChooser) {
  x->setformat("jpg");
  pick(x, 2);
  EXPECT_EQ(x->chosenoption, "quality:high");
  x->setformat("tga");
  EXPECT_EQ(x->optionlist->itemindex(), 0);
  x->setformat("jpg");
  EXPECT_EQ(x->optionlist->itemindex(), 2);
  EXPECT_EQ(x->chosenoption, "quality:high");
  // A chooser made later, as after a restart, reads the type's remembered choice.
  obj__freeandnil(x);
  tbasicimageexts* again = make();
  again->setformat("JPG");
  EXPECT_EQ(again->optionlist->itemindex(), 2);
  EXPECT_EQ(again->chosenoption, "quality:high");
}

TEST_F(Exts, ATypeWithoutOptionsShowsNoneAndHidesWhenAsked) {
  x->setformat("xyz");
  EXPECT_TRUE(captions(x).empty());
  EXPECT_TRUE(x->optionlist->visible);
  x->hidewhenempty = true;
  sys->relayoutlevel = sys->repaintlevel = 0;
  advance(300);
  x->runtimer();  // the flag is part of what the chooser compares
  EXPECT_FALSE(x->optionlist->visible);
  EXPECT_EQ(sys->relayoutlevel, 2);
  x->setformat("ppm");
  EXPECT_FALSE(captions(x).empty());
  EXPECT_TRUE(x->optionlist->visible);
  // Without a key a pick remembers nothing.
  x->setformat("");
  pick(x, 0);
  EXPECT_EQ(x->chosenoption, "");
}

TEST_F(Exts, TheSameKeyDoesNotRefillButACaptionChangeDoes) {
  x->setformat("jpg");
  x->optionlist->setitemcaption(1, "Marked");
  x->setformat("jpg");
  EXPECT_EQ(x->optionlist->itemcaption(1), "Marked");
  advance(300);
  x->runtimer();
  EXPECT_EQ(x->optionlist->itemcaption(1), "Marked");
  x->setcaption("Quality");
  advance(300);
  x->runtimer();
  EXPECT_EQ(x->optionlist->itemcaption(1), "Best");
  EXPECT_EQ(x->optionlist->caption, "Quality");
}

}  // namespace

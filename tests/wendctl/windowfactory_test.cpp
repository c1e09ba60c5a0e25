// The window factory with the real panel and header classes: a modal window takes its fit mode
// and header icon; the colour window is the colour page in dialog form, and nothing at all while
// the page class is not there.
#include "ctltest.h"
#include "wendgui/factories.h"

namespace {

class WindowFactory : public CtlTest {};

TEST_F(WindowFactory, ModalWindowsTakeTheirFitModeAndHeaderIcon) {
  auto* plain = new tbasicscroll();
  plain->create(sys);
  const int32_t ownicon = plain->toolbar()->icon;  // what a header shows when given no icon
  obj__freeandnil(plain);
  struct row {
    int32_t icon;
    bool header, fit;
  } rows[] = {{509, true, false}, {0, true, true}, {509, false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.icon) + (r.header ? " header" : "") + (r.fit ? " fit" : ""));
    auto* w = dynamic_cast<tbasicscroll*>(sys->newwindow(tarea{50, 60, 449, 359}, r.icon, "Pick", r.header, r.fit));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowkind, 4);
    EXPECT_EQ(w->fit, r.fit);
    EXPECT_EQ(w->area.left, 50);
    EXPECT_EQ(w->area.bottom, 359);
    EXPECT_EQ(w->hastoolbar(), r.header);
    if (r.header) {
      EXPECT_EQ(w->toolbar_->icon, r.icon != 0 ? r.icon : ownicon);
      EXPECT_EQ(w->toolbar_->caption, "Pick");
    }
    EXPECT_EQ(sys->focused(), w);
    obj__freeandnil(w);
  }
}

struct colorpage : tbasicscroll {
  static bool& asheader() {
    static bool v = false;
    return v;
  }
  static bool& alphamode() {
    static bool v = false;
    return v;
  }
  const char* classname() const override { return "tbasicsetcolor"; }
};

TEST_F(WindowFactory, TheColourWindowIsTheColourPageAsADialog) {
  // Without the page's class there is no colour window.
  gui__registercontrolclass("tbasicsetcolor", nullptr);
  EXPECT_EQ(sys->newcolorwindow(tarea{10, 10, 609, 709}, true, false), nullptr);
  ASSERT_EQ(gui__testerrors().size(), 1u);
  EXPECT_EQ(gui__testerrors()[0], "Control class not available: \"tbasicsetcolor\"");

  gui__registercontrolclass("tbasicsetcolor", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    if (parent || !a.system) return nullptr;
    auto* p = new colorpage();
    p->create(a.system);
    colorpage::asheader() = a.asheader;
    colorpage::alphamode() = a.alphamode;
    return p;
  });
  auto* w = dynamic_cast<tbasicscroll*>(sys->newcolorwindow(tarea{10, 20, 609, 719}, false, true));
  gui__registercontrolclass("tbasicsetcolor", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->classname(), "tbasicsetcolor");
  EXPECT_FALSE(colorpage::asheader());
  EXPECT_TRUE(colorpage::alphamode());
  EXPECT_EQ(w->windowkind, 4);
  EXPECT_EQ(w->area.top, 20);
  EXPECT_EQ(w->area.right, 609);
  ASSERT_TRUE(w->hastoolbar());
  EXPECT_EQ(w->toolbar_->caption, "Color");
  // Cancel and OK close it, with the results 0 and 1.
  tbasictoolbar* b = w->bottomtoolbar();
  ASSERT_EQ(b->count, 9);
  EXPECT_EQ(b->captionat(7), "Cancel");
  EXPECT_EQ(b->captionat(8), "OK");
  w->setvisible(true);
  b->clickitem(8);
  EXPECT_EQ(w->modalresult, 1);
  obj__freeandnil(w);
}

}  // namespace

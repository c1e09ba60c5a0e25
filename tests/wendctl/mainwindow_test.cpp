// The window system with the control classes in place: the main window, its header toolbar and
// help strip, hit zones over the header, the help strip's ticker text and the splash page.
#include "platform/core/testing_user.h"
#include "wendctl/wendctl.h"
#include "wendgui/guitest.h"
#include "wendshell/monitors.h"

namespace {

class MainWindow : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    ctl__registerclasses();
    mon__scan();
    sys = obj__make<tbasicsystem>(800, 600);
  }
  void TearDown() override {
    obj__freeandnil(sys);
    gui__setcontrolclasses({});
    GuiTest::TearDown();
  }
};

TEST_F(MainWindow, IsAScrollPanelOfKindOneWithAHelpStripAndTheFocus) {
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  ASSERT_TRUE(m);
  EXPECT_EQ(sys->mainwindow(), m);  // made once
  EXPECT_EQ(m->windowkind, 1);
  EXPECT_EQ(m->borderstyle, 1);
  EXPECT_TRUE(m->dragswindow);
  EXPECT_TRUE(m->hashoverhelp());
  EXPECT_FALSE(m->hastoolbar());
  EXPECT_EQ(sys->focused(), m);
  ASSERT_EQ(sys->stackcount, 1);
  EXPECT_EQ(sys->stack[0], m->index);
  EXPECT_EQ(sys->frameborder(), m->borderwidth());
}

TEST_F(MainWindow, HitZonesOverTheHeaderDragTheWindow) {
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  sys->setshowstate('n');
  pump();
  tbasictoolbar* bar = m->toolbar();
  tarea w;
  sys->windowrect(w);
  bar->setbounds(tarea{0, 0, sys->clientwidth - 1, 39});
  struct row {
    int32_t x, y;
    LRESULT want;
  } rows[] = {{w.left, w.top, HTTOPLEFT},       {w.right, w.bottom, HTBOTTOMRIGHT}, {w.left, w.top + 200, HTLEFT},
              {w.left + 300, w.top + 20, HTCAPTION}, {w.left + 300, w.top + 300, HTCLIENT}};
  for (auto& r : rows) {
    plat__testsetpointer(r.x, r.y);
    EXPECT_EQ(win____SendMessageA(sys->handle, WM_NCHITTEST, 0, 0), r.want) << r.x << "," << r.y;
  }
  // A button on the header is client area: a press there clicks it instead of dragging.
  const int32_t slot = bar->addbutton("Play", 1, 0, "play", "Play");
  ASSERT_GE(slot, ctl__firstuserslot);
  bar->wantedheight(bar->width());  // lays the items out as a paint would
  const tarea& ir = bar->items[slot].itemrect;
  ASSERT_TRUE(bar->items[slot].laidout);
  tpoint on;
  gui__clienttoscreen(sys, tpoint{bar->area.left + (ir.left + ir.right) / 2, bar->area.top + (ir.top + ir.bottom) / 2}, on);
  plat__testsetpointer(on.x, on.y);
  EXPECT_EQ(win____SendMessageA(sys->handle, WM_NCHITTEST, 0, 0), HTCLIENT);
  // While a button is captured everything is client area.
  sys->capturebutton = 1;
  plat__testsetpointer(w.left, w.top);
  EXPECT_EQ(win____SendMessageA(sys->handle, WM_NCHITTEST, 0, 0), HTCLIENT);
  sys->capturebutton = -1;
  // Not in the normal state: client area.
  sys->setshowstate('+');
  EXPECT_EQ(win____SendMessageA(sys->handle, WM_NCHITTEST, 0, 0), HTCLIENT);
}

TEST_F(MainWindow, HelpStripTickerText) {
  struct row {
    const char *in, *out;
  } rows[] = {{"Play|Starts the track", "Play - Starts the track"},
              {"A|b|c", "A - b c"},
              {"A|b |c", "A - b |c"},
              {"plain", "plain"}};
  for (auto& r : rows) EXPECT_EQ(tbasichelp::tickertext(r.in), r.out) << r.in;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  tbasichelp* h = m->hoverhelp();
  int32_t changes = h->changes;
  h->settext("Play|Starts");
  h->settext("Play|Starts");
  EXPECT_EQ(h->changes, changes + 1);
  h->settext("");
  EXPECT_EQ(h->shown, h->defaulttext);
}

TEST_F(MainWindow, SplashIsDoneAfterTwoSecondsOrWhenCovered) {
  sys->mainwindow();
  const gui__controlclasses& k = gui__classes();
  tbasiccontrol* s = k.newsplash(sys);
  s->setwindowkind(3);
  k.showsplash(s);
  EXPECT_FALSE(k.splashdone(s));
  advance(2000);
  EXPECT_TRUE(k.splashdone(s));
  obj__freeandnil(s);
}

}  // namespace

// The splash and about page: its size from the client area and the program's name, the splash
// that ends after two seconds or when another window takes the focus and gives the focus back, the
// modal about page with its buttons (only "OK" without web addresses), the name picture tinted with
// the text colour, and web links handed to the desktop only as plain https addresses.
#include "msgtest.h"
#include "platform/core/testing_files.h"
#include "wendgui/classes.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendshell/hooks.h"

namespace {

std::map<std::string, std::string>& infos() {
  static std::map<std::string, std::string> m;
  return m;
}
void testinfo(const std::string& key, std::string& value) {
  auto it = infos().find(key);
  if (it != infos().end()) value = it->second;
}

class Splash : public MsgCtlTest {
 protected:
  app__hooktable saved;
  std::vector<std::vector<std::string>> opened;
  probe* other = nullptr;
  void SetUp() override {
    MsgCtlTest::SetUp();
    saved = app__gethooks();
    infos() = {{"name", "Tunewick"}};
    app__hooktable t = saved;
    t.infoapp = &testinfo;
    app__sethooks(t);
    plat__testshellspawn([this](const std::vector<std::string>& argv) {
      opened.push_back(argv);
      return true;
    });
    prgsettingsloaded = syssettingsloaded = true;
    other = gui__newprobe(main, "other");
    beatfor(100);
    sys->setfocus(other);
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    plat__testshellspawn(nullptr);
    app__sethooks(saved);
    MsgCtlTest::TearDown();
  }
  tbasicsplash* page() { return dynamic_cast<tbasicsplash*>(sys->splash); }
};

TEST_F(Splash, SizeFollowsTheClientAndTheName) {
  tbasicsplash* s = new tbasicsplash();
  s->create(sys);
  tarea a;
  s->wantedarea(a);
  EXPECT_EQ(s->picturewidth, 520);
  EXPECT_EQ(s->margin, 15);
  infos()["name"] = "";
  tarea bare;
  s->wantedarea(bare);
  infos()["name"] = "Tunewicker";  // ten letters: 50 pixels wider
  s->wantedarea(a);
  EXPECT_EQ(a.right - bare.right, 50);
  EXPECT_EQ(a.bottom, bare.bottom);
  obj__freeandnil(s);
  // In small windows the picture shrinks by 8 pixels a step and the margin by one, down to 2; it
  // stops at 96 whether it fits or not.
  struct row {
    int32_t w, h, picture, margin;
  } rows[] = {{300, 200, 296, 2}, {540, 400, 512, 14}, {60, 60, 96, 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.w);
    tbasicsystem* small = obj__make<tbasicsystem>(r.w, r.h);
    ASSERT_EQ(small->clientwidth, r.w);
    auto* p = new tbasicsplash();
    p->create(small);
    p->wantedarea(a);
    EXPECT_EQ(p->picturewidth, r.picture);
    EXPECT_EQ(p->margin, r.margin);
    obj__freeandnil(p);
    obj__freeandnil(small);
  }
}

TEST_F(Splash, EndsAfterTwoSecondsAndGivesTheFocusBack) {
  sys->showsplash();
  ASSERT_NE(page(), nullptr);
  EXPECT_TRUE(page()->visible);
  EXPECT_EQ(page()->windowkind, 3);
  EXPECT_FALSE(page()->toolbar_->visible);
  EXPECT_EQ(sys->focused(), page());
  beatfor(1900);
  ASSERT_NE(page(), nullptr);
  beatfor(400);
  EXPECT_EQ(page(), nullptr);
  EXPECT_EQ(sys->focused(), other);
}

TEST_F(Splash, GivesTheFocusBackOnlyToTheControlItTookItFrom) {
  sys->showsplash();
  ASSERT_NE(page(), nullptr);
  const int32_t slot = other->index;
  obj__freeandnil(other);
  probe* taker = gui__newprobe(main, "taker");
  ASSERT_EQ(taker->index, slot);
  beatfor(2300);
  EXPECT_EQ(page(), nullptr);
  EXPECT_NE(sys->focused(), taker);
}

TEST_F(Splash, EndsWhenAnotherWindowTakesTheFocusAndLeavesItThere) {
  sys->showsplash();
  ASSERT_NE(page(), nullptr);
  beatfor(300);
  ASSERT_NE(page(), nullptr);
  // A window above it takes the focus.
  probe* w = gui__newprobe(sys, "window");
  w->setwindowkind(2);
  w->setbounds(tarea{0, 0, 99, 99});
  sys->setfocus(w);
  beatfor(300);
  EXPECT_EQ(page(), nullptr);
  // The window that took the focus keeps it: the focus goes back only from the page itself.
  EXPECT_EQ(sys->focused(), w);
}

TEST_F(Splash, NamePictureTakesTheTextColour) {
  sys->showsplash();
  ASSERT_NE(page(), nullptr);
  paint();
  tbasicimage* pic = page()->picture;
  int32_t bits = 0, w = 0, h = 0;
  ASSERT_TRUE(img__getinfo(pic, bits, w, h));
  EXPECT_EQ(bits, 32);
  EXPECT_GT(w, 100);
  tpaintinfo pi;
  page()->picturecontrol->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  trows32 rows;
  ASSERT_TRUE(img__rows32(pic, rows));
  int32_t full = 0, clear = 0, soft = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const tcolor32 p = rows[y][x];
      const int32_t c = p.r | p.g << 8 | p.b << 16;
      if (p.a == 0) {
        EXPECT_EQ(c, 0);
        ++clear;
      } else if (c == (lk.textcolor & 0xFFFFFF)) {
        ++full;
      } else {
        ++soft;
      }
    }
  EXPECT_GT(full, 100);
  EXPECT_GT(clear, full);
  EXPECT_GT(soft, 0);
  // The same size and name render once.
  const std::string key = page()->renderkey;
  page()->renderlogo(w, h);
  EXPECT_EQ(page()->renderkey, key);
}

TEST_F(Splash, AboutPageIsModalWithItsButtons) {
  struct row {
    std::map<std::string, std::string> info;
    std::vector<std::string> codes;
  } rows[] = {
      {{{"name", "Tunewick"}}, {"dlg:"}},
      {{{"name", "Tunewick"}, {"url.software", "https://example.org/tw.html"}, {"url.portal", "https://example.org"}},
       {"visit.program", "visit.portal", "dlg:"}},
  };
  sys->tickhook = gui__testtickhook();
  for (const row& r : rows) {
    infos() = r.info;
    std::vector<std::string> codes;
    bool wasmodal = false;
    int32_t beats = 0;
    gui__testtick() = [&] {
      advance(20);
      if (++beats != 5) return;
      tbasicsplash* p = page();
      ASSERT_NE(p, nullptr);
      wasmodal = sys->modaldepth == 1 && p->windowkind == 4 && p->visible && p->toolbar_->visible;
      tbasictoolbar* bar = p->bottomtoolbar_;
      for (int32_t i = ctl__firstuserslot; i < bar->count; ++i) codes.push_back(bar->items[i].code);
      win____SendMessageA(sys->handle, WM_KEYDOWN, VK_ESCAPE, 1);
    };
    sys->showabout();
    gui__testtick() = nullptr;
    EXPECT_TRUE(wasmodal);
    EXPECT_EQ(codes, r.codes);
    ASSERT_NE(page(), nullptr);
    EXPECT_FALSE(page()->visible);
    EXPECT_EQ(page()->toolbar_->caption, "About");
    beatfor(300);
    EXPECT_EQ(page(), nullptr);  // freed at the next look
    EXPECT_EQ(sys->focused(), other);
  }
}

TEST_F(Splash, HeaderCodeOpensTheAboutPageAndItsLinksOpenOnlyHttps) {
  infos() = {{"name", "Tunewick"}, {"url.software", "https://example.org/tw.html"}, {"url.portal", "http://example.org"}};
  tbasictoolbar* head = main->toolbar();
  const int32_t about = head->addbutton("About", 34, 0, "sys:about", "");
  sys->tickhook = gui__testtickhook();
  int32_t beats = 0;
  gui__testtick() = [&] {
    advance(20);
    if (++beats != 3) return;
    tbasictoolbar* bar = page()->bottomtoolbar_;
    for (int32_t i = ctl__firstuserslot; i < bar->count; ++i)
      if (bar->items[i].code != "dlg:") bar->clickitem(i);
    for (int32_t i = ctl__firstuserslot; i < bar->count; ++i)
      if (bar->items[i].code == "dlg:") bar->clickitem(i);
  };
  head->clickitem(about);
  gui__testtick() = nullptr;
  EXPECT_EQ(beats, 3);
  // The portal's plain http address is not opened.
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/tw.html"}}));
  opened.clear();
  for (const char* bad : {"http://example.org", "https://", "https://a b", "https://x\"y", "javascript:alert(1)",
                          "HTTPS://example.org/\x01", "file:///etc/passwd", "https://x\\y"})
    EXPECT_FALSE(ctl__openweblink(bad)) << bad;
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(ctl__openweblink("HTTPS://Example.org/a?b=c&d=%20"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].size(), 2u);
}

}  // namespace

// The app menu: what it offers in each show state and with which links, the commands it runs,
// the half-screen presets on a work area of an odd width, the keeper that pulls windows back onto
// the screen, a second copy of the program started, and the snapshot that reaches the clipboard half
// a second after it was asked for.
#include "ctltest.h"
#include "platform/core/testing_files.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendimg/access.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendshell/info.h"

namespace {

struct entry {
  std::string caption, code;
  int32_t image = 0;
  bool enabled = false, heading = false;
};

std::vector<entry> menuof(tbasicsystem* s, bool windowitems) {
  tstr8* b = str__new();
  s->buildappmenu(b, windowitems);
  std::vector<entry> out;
  for (int32_t i = 0; i < gui__menucount(b); ++i) {
    tmenuitem it;
    gui__menureaditem(b, i, it);
    out.push_back({it.caption, it.code, it.image, it.enabled, it.heading});
  }
  obj__freeandnil(b);
  return out;
}

const entry* find(const std::vector<entry>& m, const std::string& code) {
  for (const entry& e : m)
    if (e.code == code) return &e;
  return nullptr;
}

// The popup seam's stand-in: records the menu it was shown and picks a code.
std::string g_pick;
int32_t g_shown = 0;
bool fakepopup(tbasicsystem*, int32_t, int32_t, tstr8*, const std::string& name, int32_t, int32_t& value,
               std::string& code, int32_t&) {
  ++g_shown;
  EXPECT_EQ(name, "app.menu");
  if (g_pick.empty()) return false;
  code = g_pick;
  value = 100;
  return true;
}

class AppMenu : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    g_pick.clear();
    g_shown = 0;
    gui__popupmenuseam p;
    p.show = &fakepopup;
    gui__setpopupmenuseam(p);
  }
};

TEST_F(AppMenu, WithoutLinksItStartsWithAboutAndFollowsTheShowState) {
  std::vector<entry> m = menuof(sys, true);
  ASSERT_GE(m.size(), 2u);
  EXPECT_TRUE(m[0].heading);
  EXPECT_EQ(m[0].caption, "Online Resources");
  EXPECT_EQ(m[1].code, "about");
  EXPECT_EQ(m[1].image, 34);
  // Normal: the presets and Maximise are offered, Normalise is not.
  for (const char* code : {"position.t", "position.l", "position.r", "position.b", "win.max", "win.min"})
    EXPECT_TRUE(find(m, code) && find(m, code)->enabled) << code;
  EXPECT_EQ(find(m, "win.nor"), nullptr);
  // With sound the volume mixer item is offered, but there is no mixer program to start here; scale
  // mode "Normal" has nothing to restore.
  EXPECT_EQ(find(m, "mixer"), nullptr);
  gui__soundhooks.hassound = [] { return true; };
  m = menuof(sys, true);
  gui__soundhooks.hassound = nullptr;
  ASSERT_NE(find(m, "mixer"), nullptr);
  EXPECT_FALSE(find(m, "mixer")->enabled);
  EXPECT_FALSE(find(m, "defaultscale")->enabled);
  gui__sysstore()->setint("scalemode", 5);
  gui__applysettings();
  EXPECT_TRUE(find(menuof(sys, true), "defaultscale")->enabled);

  sys->setshowstate('+');
  m = menuof(sys, true);
  for (const char* code : {"position.t", "position.l", "position.r", "position.b"})
    EXPECT_FALSE(find(m, code)->enabled) << code;
  EXPECT_EQ(find(m, "win.max"), nullptr);
  ASSERT_NE(find(m, "win.nor"), nullptr);
  // Without the window items Minimise stays but cannot be chosen.
  m = menuof(sys, false);
  EXPECT_EQ(find(m, "win.nor"), nullptr);
  EXPECT_FALSE(find(m, "win.min")->enabled);
  // The choice marks follow the settings.
  gui__sysstore()->setbool("ontop", true);
  gui__applysettings();
  EXPECT_EQ(find(menuof(sys, true), "toggle.ontop")->image, teps__radioicon(true));
  EXPECT_EQ(find(menuof(sys, true), "toggle.touch")->image, teps__radioicon(false));
}

TEST_F(AppMenu, CommandsToggleSettingsAndCloseOnlyFromTheMainSystem) {
  const bool hint = gui__syssettingbool("hint");
  g_pick = "Toggle.Hint";  // the first group ignores case
  sys->showappmenu(true);
  EXPECT_EQ(g_shown, 1);
  EXPECT_EQ(gui__syssettingbool("hint"), !hint);
  EXPECT_FALSE(sys->appmenucommand(nullptr, "", 100, "no.such", 0));
  EXPECT_FALSE(sys->appmenucommand(nullptr, "", 100, "WIN.CLO", 0));  // the rest compares exactly

  // A second window system is not the main one: its Close does nothing.
  tbasicsystem* other = obj__make<tbasicsystem>(400, 300);
  ASSERT_NE(other, gui__mainsystem());
  other->appmenucommand(nullptr, "", 100, "win.clo", 0);
  EXPECT_FALSE(appquitrequest);
  obj__freeandnil(other);
  ASSERT_EQ(sys, gui__mainsystem());
  sys->appmenucommand(nullptr, "", 100, "win.clo", 0);
  EXPECT_TRUE(appquitrequest);
  appquitrequest = false;

  // Show-state commands.
  sys->appmenucommand(nullptr, "", 100, "win.max", 0);
  EXPECT_EQ(sys->showstate(), '+');
  sys->appmenucommand(nullptr, "", 100, "win.nor", 0);
  EXPECT_EQ(sys->showstate(), 'n');
}

// "New App Instance" starts the program's own file again, directly and without a shell.
TEST_F(AppMenu, NewAppInstanceStartsTheProgramAgain) {
  static std::vector<std::vector<std::string>> started;
  started.clear();
  const std::string program = plat__testexepath();  // the program file the test names
  tw__writeall(program, "a program");
  plat__testshellspawn([](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  EXPECT_TRUE(sys->appmenucommand(nullptr, "", 100, "newinstance", 0));
  plat__testshellspawn(nullptr);
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{program}}));
}

TEST_F(AppMenu, HalfScreenPresetsEndFlushWithTheWorkArea) {
  plat__testsetmonitors({{{0, 0, 1921, 1081}, {0, 0, 1921, 1041}, 96}});
  mon__scan();
  struct row {
    const char* code;
    int32_t left, top, width, height;
  } rows[] = {
      {"position.t", 0, 0, 1921, 520},
      {"position.b", 0, 521, 1921, 520},
      {"position.l", 0, 0, 960, 1041},
      {"position.R", 961, 0, 960, 1041},  // right - 959, the last column on the work area's edge
  };
  for (const row& r : rows) {
    sys->positionpreset(r.code);
    tarea w;
    sys->windowrect(w);
    EXPECT_EQ(w.left, r.left) << r.code;
    EXPECT_EQ(w.top, r.top) << r.code;
    EXPECT_EQ(sys->clientwidth, r.width) << r.code;
    EXPECT_EQ(sys->clientheight, r.height) << r.code;
  }
  // Not in another show state.
  sys->setshowstate('+');
  const int32_t before = sys->clientwidth;
  sys->positionpreset("position.l");
  EXPECT_EQ(sys->clientwidth, before);
}

TEST_F(AppMenu, TheKeeperPullsWindowsBackButNotWhileTheButtonIsHeld) {
  gui__sysstore()->setbool("safearea", true);
  gui__applysettings();
  tbasiccontrol* m = nullptr;
  ASSERT_TRUE(sys->findmainwindow(m));
  const int32_t g = m->borderwidth();
  const int32_t gg = g + main->toolbar()->height();
  // Almost all of the window off the left and bottom edges.
  sys->setbounds(-sys->clientwidth + 3, 1040 - 2, sys->clientwidth, sys->clientheight);
  sys->buttondown = true;
  sys->keeponscreen();
  tarea r;
  sys->windowrect(r);
  EXPECT_EQ(r.left, -sys->clientwidth + 3);
  sys->buttondown = false;
  sys->keeponscreen();
  sys->windowrect(r);
  EXPECT_EQ(r.left + sys->clientwidth - gg, 0);  // G pixels stay on the work area
  EXPECT_EQ(r.top, 1039 - gg);
  // Above the top: only the border may rise past the work area.
  sys->setbounds(100, -500, sys->clientwidth, sys->clientheight);
  sys->keeponscreen();
  sys->windowrect(r);
  EXPECT_EQ(r.top, -g);

  // An overlapping window dragged almost out of the client area comes back to 48 pixels plus its border.
  tbasiccontrol* c = sys->newdialog(tarea{0, 0, 199, 149}, false);
  ASSERT_NE(c, nullptr);
  c->setvisible(true);
  const int32_t cg = c->borderwidth();
  c->setarea(sys->clientwidth - 5, 10, 200, 150);
  sys->keeponscreen();
  EXPECT_EQ(c->area.left, sys->clientwidth - 1 - (cg + 48));
  obj__freeandnil(c);
}

TEST_F(AppMenu, TheSnapshotAndAColourPickHoldThePictureShownHalfASecondLater) {
  // The notice the snapshot shows runs modally; here it is recorded, not run.
  static std::vector<std::string> notices;
  notices.clear();
  gui__dialogseam d = gui__dialogs();
  d.shownotice = [](tbasicsystem*, const std::string& text, int32_t seconds) {
    notices.push_back(text + "/" + std::to_string(seconds));
    return false;
  };
  gui__setdialogseam(d);
  gui__installappmenu();
  // Above 100 the brightness is laid over the painted picture into the buffer that is shown.
  gui__sysstore()->setint("brightness", 130);
  gui__applysettings();
  sys->repaintall();
  advance(60);
  gui__runtimers();
  pump();  // painted and presented through the window's own paint message
  std::vector<uint32_t> shown;
  int32_t sw = 0, sh = 0;
  ASSERT_TRUE(plat__testwindowpixels(sys->handle, shown, sw, sh));
  ASSERT_EQ(sw, sys->clientwidth);
  g_pick = "snapshot.program";
  sys->showappmenu(true);
  EXPECT_NE(sys->duesnapshot, 0);
  for (int i = 0; i < 40 && notices.empty(); ++i) {
    advance(20);
    gui__runtimers();
    pump();
    if (notices.empty()) {
      EXPECT_LT(i, 30) << "not taken within 600 ms";
    } else {
      EXPECT_GE(i, 23) << "taken before 480 ms";
    }
  }
  ASSERT_EQ(notices, std::vector<std::string>{"Snapshot copied to Clipboard/2"});
  tbasicimage* img = img__new24(1, 1);
  ASSERT_TRUE(clip__getimage(img, false));
  EXPECT_EQ(img->width, sys->clientwidth);
  EXPECT_EQ(img->height, sys->clientheight);
  int32_t brighter = 0;
  for (const tpoint& p : {tpoint{0, 0}, tpoint{5, 5}, tpoint{sys->clientwidth / 2, 20},
                          tpoint{sys->clientwidth / 2, sys->clientheight / 2}, tpoint{sys->clientwidth - 1, sys->clientheight - 1}}) {
    const uint32_t want = shown[(size_t)p.y * sw + p.x];
    brighter += want != back(p.x, p.y);
    EXPECT_EQ(rgb(img__pixel(img, p.y, p.x)), want) << p.x << "," << p.y;
    EXPECT_EQ(rgb(gui__pickcolorfrom(sys->left() + p.x, sys->top() + p.y, false, true, main)), want) << p.x << "," << p.y;
  }
  EXPECT_GT(brighter, 0) << "the shown picture is the painted one: nothing was composed";
  obj__freeandnil(img);
}

}  // namespace

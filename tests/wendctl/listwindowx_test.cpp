// A real window on an X server holding the controls every window has: a header, a toolbar of a few
// buttons, a 1,000-row virtual list and its scroll bar. The test runs itself again under xvfb-run
// with the x11 video driver; that copy builds the window, paints it, scrolls the list by a few
// rows and takes a screenshot of the X screen with ImageMagick's import. The screenshot, kept as
// a PNG in the build tree, must hold exactly the frame the window presented.
#include "wendgui/syssettings.h"
#include "xgui.h"

#include <gtest/gtest.h>

namespace {

bool rowprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Track " + std::to_string(index + 1) + "\tArtist " + std::to_string(index % 37);
  it.columns = "L300;L200;";
  return true;
}

struct started : xgui__started {
  tbasicmenu* list = nullptr;
  started(int32_t w, int32_t h) : xgui__started(w, h) {
    xgui__loadsettings();
  }
  void build() {
    auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
    m->toolbar();  // the header
    tbasictoolbar* bar = m->secondtoolbar();
    bar->addbutton("Play", 0, 0, "play", "Play|Starts the track");
    bar->addbutton("Stop", 0, 0, "stop", "Stop|Stops playing");
    bar->addsep();
    bar->addoptionsbutton();
    bar->addhelpbutton();
    list = m->menu();
    list->ongetitem = tgetitemevent::bindfn<&rowprovider>();
    list->setvirtuallist(1000);
    list->numberfrom = 0;
    list->select(2, 1);
  }
};

int child(const std::string& dir) {
  started g(900, 600);
  g.build();
  if (!xgui__showandpaint(g.sys)) {
    std::fprintf(stderr, "no frame was painted\n");
    return 2;
  }
  g.list->settopindex(3);
  for (int i = 0; i < 40; ++i) xgui__turn();
  if (!g.list->scrollbar->visible || g.list->rowtablecount < 5 || g.list->rowtable[0] != 3) {
    std::fprintf(stderr, "list: bar %d, rows %d, first %d\n", (int)g.list->scrollbar->visible,
                 g.list->rowtablecount, g.list->rowtablecount ? g.list->rowtable[0] : -1);
    return 7;
  }
  int64_t wrong = xgui__screendiffers(g.sys, dir, "listwindow");
  return wrong == 0 ? 0 : wrong < 0 ? 4 : 6;
}

TEST(ListWindowX, ScreenshotHoldsThePresentedFrame) {
  xgui__ifchild(child);
  if (std::system("command -v xvfb-run >/dev/null && command -v import >/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed (scripts/install-deps.sh installs them)";
  std::string dir = tw__testdir("listwindowx");
  std::string out = xgui__rununderx("ListWindowX.*", dir);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" 0 pixels differ"), std::string::npos) << out;
  std::printf("screenshot: %s/listwindow.png\n", dir.c_str());
}

}  // namespace

// A real window on an X server holding the controls every window has: a header, a toolbar of a few
// buttons, a 1,000-row virtual list and its scroll bar. The test runs itself again under xvfb-run
// with the x11 video driver; that copy builds the window, paints it, scrolls the list by a few
// rows and takes a screenshot of the X screen with ImageMagick's import. The screenshot, kept as
// a PNG in the build tree, must hold exactly the frame the window presented.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendgui/controls/wendctl.h"
#include "wendgui/system/wendgui.h"
#include "wendimg/image.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"
#include "wendteps/teps.h"
#include "wendwin/wendwin.h"

#include <gtest/gtest.h>

namespace {

bool rowprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Track " + std::to_string(index + 1) + "\tArtist " + std::to_string(index % 37);
  it.columns = "L300;L200;";
  return true;
}

struct started {
  tbasicsystem* sys = nullptr;
  tbasicmenu* list = nullptr;
  started(int32_t w, int32_t h) {
    win__apistart();
    app__hooktable t = app__gethooks();
    gui__installhooks(t);
    app__sethooks(t);
    ctl__registerclasses();
    apppaced = true;
    apppacer = obj__make<tstophere>();
    apprunstate = app__staterunning;
    if (!img__started()) img__start();
    if (!fd__started()) fd__start();
    mon__scan();
    gui__start();
    if (!teps__started()) teps__start();
    sys = obj__make<tbasicsystem>(w, h);
  }
  ~started() {
    obj__freeandnil(sys);
    teps__stop();
    gui__stop();
    obj__freeandnil(apppacer);
    apprunstate = app__statenone;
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

void turn() { app__waitturn(); }

int child(const std::string& dir) {
  started g(900, 600);
  g.build();
  g.sys->setshowstate('n');
  for (int i = 0; i < 400 && !g.sys->painted; ++i) turn();
  if (!g.sys->painted) {
    std::fprintf(stderr, "no frame was painted\n");
    return 2;
  }
  g.list->settopindex(3);
  for (int i = 0; i < 40; ++i) turn();
  if (!g.list->scrollbar->visible || g.list->rowtablecount < 5 || g.list->rowtable[0] != 3) {
    std::fprintf(stderr, "list: bar %d, rows %d, first %d\n", (int)g.list->scrollbar->visible,
                 g.list->rowtablecount, g.list->rowtablecount ? g.list->rowtable[0] : -1);
    return 7;
  }
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (!plat__testwindowpixels(g.sys->handle, px, w, h)) return 3;
  tarea r;
  g.sys->windowrect(r);
  std::string png = dir + "/listwindow.png", raw = dir + "/listwindow.rgb";
  if (std::system(("import -window root " + png).c_str()) != 0 ||
      std::system(("import -window root -depth 8 rgb:" + raw).c_str()) != 0) {
    std::fprintf(stderr, "import failed\n");
    return 4;
  }
  std::string bytes = tw__readall(raw);
  std::remove(raw.c_str());
  const int32_t sw = 1920, sh = 1080;
  if ((int64_t)bytes.size() != (int64_t)sw * sh * 3) return 5;
  int64_t wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t X = r.left + x, Y = r.top + y;
      if (X < 0 || Y < 0 || X >= sw || Y >= sh) continue;
      const unsigned char* p = (const unsigned char*)bytes.data() + ((int64_t)Y * sw + X) * 3;
      uint32_t shot = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
      if (shot != px[(size_t)y * w + x] && wrong++ < 5)
        std::fprintf(stderr, "pixel %d,%d: screen %06x, presented %06x\n", x, y, shot, px[(size_t)y * w + x]);
    }
  std::printf("window %dx%d at %d,%d; %lld pixels differ\n", w, h, r.left, r.top, (long long)wrong);
  return wrong == 0 ? 0 : 6;
}

TEST(ListWindowX, ScreenshotHoldsThePresentedFrame) {
  if (const char* dir = std::getenv("TW_XCHILD")) {
    int rc = child(dir);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
  }
  if (std::system("command -v xvfb-run >/dev/null && command -v import >/dev/null") != 0)
    GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed (scripts/install-deps.sh installs them)";
  std::string dir = tw__testdir("listwindowx");
  std::string self = tw__capture("readlink -f /proc/" + std::to_string(getpid()) + "/exe");
  while (!self.empty() && self.back() == '\n') self.pop_back();
  std::string cmd = "TW_XCHILD=" + dir + " SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1920x1080x24' " + self +
                    " --gtest_filter=ListWindowX.* 2>&1; echo \"exit $?\"";
  std::string out = tw__capture(cmd);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" 0 pixels differ"), std::string::npos) << out;
  std::printf("screenshot: %s/listwindow.png\n", dir.c_str());
}

}  // namespace

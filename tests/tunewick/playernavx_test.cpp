// Runs alone: double clicks are two presses within 350 ms of the real clock, sent by a second
// program across an X server; a machine busy with other tests stretches every step.
//
// The player's own window on an X server, driven by xdotool: on its folder page the navigator opens
// two folders deep by double clicks, and the folder toolbar's Back and Forward step through the
// three folders, enabled as the history allows. The test runs itself again under xvfb-run with the
// x11 video driver (tests/wendctl/xgui.h); each step waits for the navigator's own state. The
// window is kept as a screenshot in the build tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/testing_files.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "wendctl/navxtest.h"
#include "wendroot/str.h"
#include "tunewick/xplayer.h"

namespace {

int playerchild(const std::string& dir) {
  plat__testsetexepath(dir + "/tunewick.exe");
  const tthreefolders folders = threefolders(dir, ".wav");
  const std::string &rootwin = folders.root, &onewin = folders.one, &twowin = folders.two;

  xgui__started g(900, 600);
  xgui__loadsettings();
  // The program's information answers (its name in the header), then its window alone.
  tw__infohooks();
  auto* app = tw__makeplayer(g, "autoplay: 0\nshow.list: 0\nfolder: " + rootwin + "\n");
  tbasicsystem* sys = app->system;
  tbasicnav* nav = app->nav;
  tbasictoolbar* bar = app->folderbar;
  if (!sys || !nav || !bar) return 2;
  sys->setboundsex(210, 50, 1500, 980, true);
  if (!xgui__showandpaint(sys)) return 2;
  auto waitfolder = [&](const std::string& want, int32_t listed) {
    if (xgui__until([&] { return nav->folder() == want && nav->listings > listed && sys->painted; })) return true;
    std::fprintf(stderr, "in %s, not %s\n", nav->folder().c_str(), want.c_str());
    return false;
  };
  if (!xgui__until([&] { return nav->folder() == rootwin && nav->filelist_->rowtablecount > 2; })) {
    std::fprintf(stderr, "the folder page shows %s\n", nav->folder().c_str());
    return 3;
  }
  if (!takefocus(sys)) return 4;
  auto openrow = [&](const std::string& name) {
    int32_t row = -1;
    if (!nav->filelist_->findvalue(name, row)) return false;
    const tpoint p = rowpoint(nav->filelist_, row, 60);
    return p.x >= 0 && clickat(sys, p, 2);
  };
  int32_t listed = nav->listings;
  if (!openrow("One") || !waitfolder(onewin, listed)) return 5;
  listed = nav->listings;
  if (!openrow("Two") || !waitfolder(twowin, listed)) return 5;
  for (const std::string& want : {onewin, rootwin}) {
    if (!xgui__until([&] { return buttonenabled(bar, "nav.prev"); })) return 6;
    listed = nav->listings;
    if (!clickbutton(sys, bar, "nav.prev") || !waitfolder(want, listed)) return 6;
  }
  // Back at the saved folder, Forward is offered (Back too: the program's start view is the
  // history's first entry).
  if (!xgui__until([&] { return buttonenabled(bar, "nav.next"); })) return 7;
  for (const std::string& want : {onewin, twowin}) {
    listed = nav->listings;
    if (!clickbutton(sys, bar, "nav.next") || !waitfolder(want, listed)) return 8;
  }
  if (!xgui__until([&] { return buttonenabled(bar, "nav.prev") && !buttonenabled(bar, "nav.next"); })) return 9;
  for (int i = 0; i < 20; ++i) xgui__turn();
  const int64_t wrong = xgui__screendiffers(sys, dir, "player-folders");
  tw__setapp(nullptr);
  g.sys = nullptr;
  obj__freeandnil(app);
  if (wrong != 0) return wrong < 0 ? 20 : 21;
  std::printf("back and forward through three folders\n");
  return 0;
}

TEST(PlayerNavX, FolderPageGoesTwoDeepThenBackAndForward) {
  xgui__ifchild(playerchild);
  tw__runplayerx("PlayerNavX.*", tw__testdir("player_navx"), "through three folders");
}

}  // namespace

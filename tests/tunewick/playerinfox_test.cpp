// Runs alone: a file plays in real time and the clicks cross an X server from a second program; a
// machine busy with other tests stretches every step.
//
// The player's own window on an X server, driven by xdotool: a short file plays from the playlist
// and stops at its end; a click on another row makes the information panel tell of that file (its
// size from the disk, no times) while Rewind, Fast Forward and the seek bar have nothing to act on;
// a click back on the played file brings its figures back; and after New, with the list empty, the
// seek bar reads nothing and Rewind and Fast Forward stay disabled. The test runs itself again
// under xvfb-run with the x11 video driver (tests/wendctl/xgui.h); screenshots of each step are kept
// in the build tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/core/testing_files.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "tunewick/runplayer.h"
#include "wendctl/jump.h"
#include "wendctl/navxtest.h"
#include "wendgui/dialogs.h"
#include "wendio/iohooks.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendshell/storage.h"
#include "wendsnd/sound.h"
#include "wendwin/wrappers_misc.h"
#include "tunewick/xplayer.h"

namespace {

int infochild(const std::string& dir) {
  plat__testsetexepath(dir + "/tunewick.exe");
  setenv("HOME", (dir + "/home").c_str(), 1);
  const std::string music = dir + "/home/Music";
  std::filesystem::create_directories(music);
  tw__writeall(music + "/one.wav", tw__tonewav(440, 1000));
  tw__writeall(music + "/two.wav", tw__tonewav(660, 3000));
  const std::string one = winpath(music + "/one.wav"), two = winpath(music + "/two.wav");
  const int64_t twosize = (int64_t)std::filesystem::file_size(music + "/two.wav");

  xgui__started g(900, 600);
  win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  xgui__loadsettings();
  tw__startasprogram();
  // The question of New is answered OK.
  gui__dialogseam d = gui__dialogs();
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string&, int32_t, int32_t, int32_t, int32_t,
                   const std::string&, const std::string&) { return true; };
  gui__setdialogseam(d);
  std::filesystem::create_directories(dir + "/tunewick.exe_storage/settings");
  tw__writeall(dir + "/tunewick.exe_storage/settings/playlist.m3u", "#EXTM3U\r\n" + one + "\r\n" + two + "\r\n");
  auto* app = tw__makeplayer(g, "autoplay: 0\nshow.list: 1\nlist.showlinks: 1\nmode: 0\nplaylist.index: 0\n");
  tbasicsystem* sys = app->system;
  auto* main = sys ? dynamic_cast<tbasicscroll*>(sys->mainwindow()) : nullptr;
  if (!sys || !main || !app->list || app->playlist->count() != 2) return 2;
  tbasictoolbar* head = main->toolbar();
  sys->setboundsex(210, 50, 1500, 980, true);
  if (!xgui__showandpaint(sys)) return 3;
  if (!takefocus(sys)) return 4;
  auto row = [&](int32_t n) {
    tlistitem it;
    app->inforowtext(app->infopanel, n, it);
    return it.caption;
  };
  // The panel names the file and its check has seen it (so the panel was drawn again).
  auto shown = [&](const std::string& name) {
    return xgui__until([&] { return row(3) == "Name\t" + name && app->infosignature.find(name) != std::string::npos; });
  };
  auto settle = [&] {
    for (int i = 0; i < 30; ++i) xgui__turn();
  };
  int failed = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "not so: %s\n", what);
      failed = 10;
    }
  };

  // Play the first file with the header's Play; in mode Once it stops at its end.
  if (!xgui__until([&] { return app->list->rowtablecount >= 2; })) return 5;
  if (!clickbutton(sys, head, "play") || !xgui__until([&] { return app->playing; })) return 6;
  if (!xgui__until([&] { return !app->playing; })) return 7;
  if (!shown("one.wav")) return 8;
  // The panel's check has seen the stop (its signature's third flag: playing).
  if (!xgui__until([&] { return app->infosignature.size() > 2 && app->infosignature[2] == '0'; })) return 8;
  settle();
  xgui__screendiffers(sys, dir, "info-1-played");
  check(row(11) == "Total\t01s 000ms", "the played file's length");
  check(buttonenabled(head, "fastforward"), "Fast Forward while the played file is selected");

  // A click on the second row: that file's size from the disk, no times, nothing to seek.
  if (!clickat(sys, rowpoint(app->list, 1, 80)) || !shown("two.wav")) return 9;
  settle();
  xgui__screendiffers(sys, dir, "info-2-other");
  check(row(5) == "Size\t" + num__bytestextb(twosize, true) + "  ( " + num__bytestextmb(twosize, true) + " )",
        "the selected file's size");
  for (int32_t n : {9, 10, 11}) check(row(n).size() > 2 && row(n).substr(row(n).size() - 2) == "\t-", "no times");
  check(!buttonenabled(head, "rewind") && !buttonenabled(head, "fastforward"), "no seeking for another file");
  check(app->jump->total <= 1, "an empty seek bar for another file");

  // Back on the played file: its figures again, and Play would resume it.
  if (!clickat(sys, rowpoint(app->list, 0, 80)) || !shown("one.wav")) return 11;
  if (!xgui__until([&] { return buttonenabled(head, "fastforward") && app->jump->total > 1; })) return 12;
  check(row(11) == "Total\t01s 000ms", "the played file's length again");

  // New: the list is empty, nothing to play.
  if (!clickbutton(app->system, app->listbar, "list.new") || !xgui__until([&] { return app->playlist->count() == 0; }))
    return 13;
  if (!xgui__until([&] { return !buttonenabled(head, "fastforward") && app->jump->total <= 1; })) return 14;
  settle();
  const int64_t wrong = xgui__screendiffers(sys, dir, "info-3-new");
  check(!buttonenabled(head, "rewind"), "no Rewind after New");
  check(row(3) == "Name\t-", "no file named after New");

  tw__setapp(nullptr);
  g.sys = nullptr;
  obj__freeandnil(app);
  snd__stop();
  if (wrong != 0) return wrong < 0 ? 20 : 21;
  if (failed) return failed;
  std::printf("the panel followed the selection; nothing to seek after New\n");
  return 0;
}

TEST(PlayerInfoX, ThePanelAndTheSeekingFollowTheSelectedFile) {
  xgui__ifchild(infochild);
  const std::string dir = tw__testdir("player_infox");
  tw__runplayerx("PlayerInfoX.*", dir, "followed the selection", "xvfb-run xdotool import",
                 "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/heard.raw");
}

}  // namespace

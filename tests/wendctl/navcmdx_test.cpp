// Runs alone: double clicks are two presses within 350 ms of the real clock, sent by a second
// program across an X server; a machine busy with other tests stretches every step.
//
// The navigator's commands in a real window on an X server, driven by xdotool. The test runs itself
// again under xvfb-run with the x11 video driver (tests/wendctl/xgui.h). Two windows:
// - the browser set up as the player's folder page sets it up (mode 4, history "tunewick") under a
//   folder toolbar that hands its clicks to the navigator as the player's does: double clicks open
//   two folders deep, Back and Forward step through the three folders, and Add stores a favourite;
// - an open prompt with the preview on: a name typed into the name box, a favourite picked from
//   the favourites list, a picture's preview shown after a click on its row, and a folder's path
//   typed into the emptied box (Ctrl+D) and opened with Enter.
// Each step waits for the navigator's own state, never for a fixed time. Screenshots are kept as
// PNGs in the build tree and must hold exactly the frame the window presented.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/core/testing_files.h"
#include "wendgui/syssettings.h"
#include "wendio/paths.h"
#include "navxtest.h"

namespace {

// Run on every turn of the loop (the owner's own toolbar states).
std::function<void()> g_eachturn;

bool until(const std::function<bool()>& done) {
  return xgui__until([&] {
    if (g_eachturn) g_eachturn();
    return done();
  });
}


bool clickrow(tbasicsystem* sys, tbasicmenu* l, const std::string& value, int count) {
  int32_t row = -1;
  if (!l->findvalue(value, row)) {
    std::fprintf(stderr, "no row %s\n", value.c_str());
    return false;
  }
  const tpoint p = rowpoint(l, row, 60);
  if (p.x < 0) {
    std::fprintf(stderr, "row %d is not drawn\n", row);
    return false;
  }
  return clickat(sys, p, count);
}

bool waitfolder(tbasicsystem* sys, tbasicnav* nav, const std::string& want, int32_t listed) {
  if (until([&] { return nav->folder() == want && nav->listings > listed && sys->painted; })) return true;
  std::fprintf(stderr, "in %s, not %s\n", nav->folder().c_str(), want.c_str());
  return false;
}

// Every repaint asked for is done, then the screen must hold the presented frame.
int screenshot(tbasicsystem* sys, const std::string& dir, const std::string& name) {
  for (int i = 0; i < 20; ++i) xgui__turn();
  const int64_t wrong = xgui__screendiffers(sys, dir, name);
  return wrong == 0 ? 0 : wrong < 0 ? 20 : 21;
}

tbasicnav* g_nav = nullptr;
void forward(void*, tobjectex* sender) {
  if (auto* bar = dynamic_cast<tbasictoolbar*>(sender)) g_nav->forwardtoolbarclick(bar);
}

int playerchild(const std::string& dir) {
  plat__testsetexepath(dir + "/tunewick.exe");
  const tthreefolders folders = threefolders(dir, ".mp3");
  const std::string &rootwin = folders.root, &onewin = folders.one, &twowin = folders.two;

  xgui__started g(900, 600);
  xgui__loadsettings();
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  m->toolbar()->setcaption("Folders");
  // The player's folder toolbar: its clicks are offered to the navigator first.
  auto* bar = dynamic_cast<tbasictoolbar*>(m->newtoolbar(false, "", ""));
  auto* nav = dynamic_cast<tbasicnav*>(m->newnav());
  if (!bar || !nav) return 2;
  g_nav = nav;
  bar->addbutton("Back", 97, 0, "nav.prev", "Navigation|Previous folder");
  bar->addbutton("Forward", 98, 0, "nav.next", "Navigation|Next folder");
  bar->addbutton("Fav", 50, 0, "nav.fav", "Navigation|Show favourites list");
  bar->addbutton("Add", 59, 0, "nav.favadd", "Favourites|Add current folder to list");
  bar->onbuttonclick = tnotifyevent::bindfn<&forward>(nullptr);
  g_eachturn = [&] { nav->synctoolbar(bar); };
  nav->caption = "Music";
  nav->autoheight_ = true;
  nav->masks = "*.mp3";
  nav->sethistoryname("tunewick");
  nav->asbrowser();
  nav->setfolder(rootwin);
  if (!xgui__showandpaint(sys)) return 2;
  if (!until([&] { return nav->folder() == rootwin && nav->filecount == 1 && nav->filelist_->rowtablecount > 2; }))
    return 3;
  if (!takefocus(sys)) return 4;

  int32_t listed = nav->listings;
  if (!clickrow(sys, nav->filelist_, "One", 2) || !waitfolder(sys, nav, onewin, listed)) return 5;
  listed = nav->listings;
  if (!clickrow(sys, nav->filelist_, "Two", 2) || !waitfolder(sys, nav, twowin, listed)) return 5;
  // Back twice to the first folder, forward twice to the last; the buttons follow the history.
  for (const std::string& want : {onewin, rootwin}) {
    if (!until([&] { return buttonenabled(bar, "nav.prev"); })) return 6;
    listed = nav->listings;
    if (!clickbutton(sys, bar, "nav.prev") || !waitfolder(sys, nav, want, listed)) return 6;
  }
  if (nav->canprev() || !nav->cannext()) return 7;
  for (const std::string& want : {onewin, twowin}) {
    listed = nav->listings;
    if (!clickbutton(sys, bar, "nav.next") || !waitfolder(sys, nav, want, listed)) return 8;
  }
  if (!nav->canprev() || nav->cannext()) return 9;
  // The folder shown becomes the first favourite, in the portable form of the program's drive.
  const std::string favfile = linuxname(tbasicnav::favouritesfile());
  if (!clickbutton(sys, bar, "nav.favadd") ||
      !until([&] { return tw__readall(favfile) == io__toportablepath(twowin) + "\r\n"; })) {
    std::fprintf(stderr, "favourites: [%s]\n", tw__readall(favfile).c_str());
    return 10;
  }
  const int rc = screenshot(sys, dir, "player-folders");
  g_eachturn = nullptr;
  return rc;
}

// Enter in the name box runs the prompt's Open, as the file dialogs bind it.
void openprompt(void* nav, tobjectex*) { static_cast<tbasicnav*>(nav)->command("nav.openprompt"); }

int promptchild(const std::string& dir) {
  plat__testsetexepath(dir + "/tunewick.exe");
  const std::string pics = dir + "/Pictures", other = dir + "/Other";
  ::mkdir(pics.c_str(), 0755);
  ::mkdir(other.c_str(), 0755);
  tw__writeall(other + "/notes.png", "not a picture");
  // The picture is made by ImageMagick, not by the image unit.
  if (std::system(("convert -size 96x64 gradient:red-blue " + pics + "/photo.png").c_str()) != 0) return 2;
  tw__writeall(pics + "/readme.png", "x");
  const std::string picswin = winpath(pics) + "\\", otherwin = winpath(other) + "\\";

  xgui__started g(900, 640);
  xgui__loadsettings();
  const std::string favfile = linuxname(tbasicnav::favouritesfile());
  tw__writeall(favfile, picswin + "\r\n" + otherwin + "\r\n");
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  m->toolbar()->setcaption("Open");
  auto* nav = dynamic_cast<tbasicnav*>(m->newnav());
  if (!nav) return 2;
  nav->setheight(600);
  nav->masks = "*.png";
  nav->previewavailable = nav->previewon = true;
  nav->asopenprompt();
  nav->setformats("png;");
  nav->setfolder(otherwin);
  if (!xgui__showandpaint(sys)) return 2;
  if (!until([&] {
        return nav->folder() == otherwin && nav->filecount == 1 && nav->favlist_ && nav->favlist_->count == 2 &&
               nav->favlist_->rowtablecount == 2 && nav->namebox_ && nav->namebox_->isshown() && nav->preview_ &&
               nav->preview_->isshown();
      }))
    return 3;
  if (!takefocus(sys)) return 4;

  // A name typed into the name box.
  tbasicedit* box = nav->namebox_;
  if (!clickat(sys, tpoint{(box->area.left + box->area.right) / 2, (box->area.top + box->area.bottom) / 2}, 1) ||
      !until([&] { return box->hasfocus(); }))
    return 5;
  if (!xdo("type --delay 30 holiday") || !until([&] { return box->text == "holiday"; })) {
    std::fprintf(stderr, "name box: [%s]\n", box->text.c_str());
    return 5;
  }
  if (const int rc = screenshot(sys, dir, "prompt-typed")) return rc;
  // A favourite picked from the list opens its folder.
  int32_t listed = nav->listings;
  if (!clickrow(sys, nav->favlist_, "Pictures", 1) || !waitfolder(sys, nav, picswin, listed)) return 6;
  // A click on the picture's row shows it in the preview, its size in the title.
  if (!until([&] { return nav->filelist_->rowtablecount > 3; }) || !clickrow(sys, nav->filelist_, "photo.png", 1))
    return 7;
  if (!until([&] {
        return nav->previewfile == picswin + "photo.png" && nav->previewtitle_ &&
               nav->previewtitle_->caption.rfind("Preview 96w x 64h", 0) == 0;
      })) {
    std::fprintf(stderr, "preview of [%s], title [%s]\n", nav->previewfile.c_str(),
                 nav->previewtitle_ ? nav->previewtitle_->caption.c_str() : "");
    return 7;
  }
  if (box->text != "photo") return 8;
  if (const int rc = screenshot(sys, dir, "prompt-preview")) return rc;

  // The box emptied with Ctrl+D and a folder's whole path typed in: Enter opens that folder in the
  // prompt and empties the box. A path from there up and down again names the picture.
  box->onenter = tnotifyevent::bindfn<&openprompt>(nav);
  if (!clickat(sys, tpoint{(box->area.left + box->area.right) / 2, (box->area.top + box->area.bottom) / 2}, 1) ||
      !until([&] { return box->hasfocus(); }) || !xdo("keydown ctrl key d keyup ctrl") ||
      !until([&] { return box->text.empty(); }))
    return 9;
  listed = nav->listings;
  if (!xdo("type --delay 10 '" + other + "'") || !xdo("key Return") ||
      !waitfolder(sys, nav, otherwin, listed) || !until([&] { return box->text.empty(); })) {
    std::fprintf(stderr, "name box: [%s]\n", box->text.c_str());
    return 9;
  }
  if (!xdo("type --delay 20 ../Pictures/photo") ||
      !until([&] { return box->text == "../Pictures/photo" && nav->selname() == picswin + "photo.png"; })) {
    std::fprintf(stderr, "name box: [%s], name [%s]\n", box->text.c_str(), nav->selname().c_str());
    return 10;
  }
  return screenshot(sys, dir, "prompt-path");
}

bool havetools() {
  return std::system(
             "command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null && "
             "command -v convert >/dev/null") == 0;
}

TEST(NavCommandsX, PlayerFolderPageGoesBackAndForwardAndAddsAFavourite) {
  xgui__ifchild(playerchild);
  if (!havetools()) GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  const std::string dir = tw__testdir("navcmdx_player");
  const std::string out = xgui__rununderx("NavCommandsX.PlayerFolderPage*", dir);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  std::printf("screenshot: %s/player-folders.png\n", dir.c_str());
}

TEST(NavCommandsX, OpenPromptTakesATypedNameAFavouriteAndShowsAPreview) {
  xgui__ifchild(promptchild);
  if (!havetools()) GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  const std::string dir = tw__testdir("navcmdx_prompt");
  const std::string out = xgui__rununderx("NavCommandsX.OpenPrompt*", dir);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  std::printf("screenshots: %s/prompt-typed.png, %s/prompt-preview.png, %s/prompt-path.png\n", dir.c_str(),
              dir.c_str(), dir.c_str());
}

}  // namespace

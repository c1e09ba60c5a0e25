// Runs alone: a double click is two presses within 350 ms of the real clock, sent by a second
// program across an X server; a machine busy with other tests stretches every step.
//
// The file navigator in a real window on an X server: the test runs itself again under xvfb-run
// with the x11 video driver; that copy shows the navigator in browser mode over a folder of 2,000
// files with accented names, and xdotool double-clicks into a sub-folder and back out through the
// crumb of the parent folder. Each step waits for the navigator's own state, never for a fixed
// time. The screenshot of the folder, kept as a PNG in the build tree, must hold exactly the frame
// the window presented.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "wendgui/syssettings.h"
#include "navxtest.h"

namespace {

constexpr int kfiles = 2000;

bool until(const std::function<bool()>& done) { return xgui__until(done); }


// Accented words in UTF-8, each of which Windows-1252 holds.
const char* const kwords[] = {"Chanson d'\xC3\xA9t\xC3\xA9", "No\xC3\xABl \xC3\xA0 Paris", "\xC3\x87" "a ira",
                              "\xC3\x91" "and\xC3\xBA", "\xC3\x98rsted Bl\xC3\xA5", "\xC3\x9C" "ber M\xC3\xBCnchen",
                              "Caf\xC3\xA9 cr\xC3\xA8me", "Se\xC3\xB1or\xC3\xADta"};

void makefolder(const std::string& root, const std::string& sub) {
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/" + sub).c_str(), 0755);
  for (int i = 0; i < kfiles; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, " %04d.mp3", i + 1);
    tw__writeall(root + "/" + kwords[i % 8] + n, "x");
  }
  for (int i = 0; i < 3; ++i) tw__writeall(root + "/" + sub + "/" + kwords[i] + ".mp3", "x");
}


// Double-clicks a row of the navigator's list and waits until the navigator lists the folder.
bool opensrow(tbasicsystem* sys, tbasicnav* nav, const std::string& value, const std::string& want) {
  int32_t row = -1;
  if (!nav->filelist_->findvalue(value, row)) {
    std::fprintf(stderr, "no row %s\n", value.c_str());
    return false;
  }
  const tpoint p = rowpoint(nav->filelist_, row, 80);
  if (p.x < 0) {
    std::fprintf(stderr, "row %d is not drawn\n", row);
    return false;
  }
  const int32_t listed = nav->listings;
  if (!clickat(sys, p, 2)) return false;
  if (!until([&] { return nav->folder() == want && nav->listings > listed && sys->painted; })) {
    std::fprintf(stderr, "folder %s after a double click on %s (row %d), not %s\n", nav->folder().c_str(),
                 value.c_str(), row, want.c_str());
    return false;
  }
  return true;
}

int child(const std::string& dir) {
  const std::string root = dir + "/Musique", sub = "Sous-dossier \xC3\xA9t\xC3\xA9";
  makefolder(root, sub);
  const std::string rootwin = winpath(root) + "\\", subwin = rootwin + "Sous-dossier \xE9t\xE9\\";

  xgui__started g(1000, 800);
  xgui__loadsettings();
  tbasicsystem* sys = g.sys;
  auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
  m->toolbar()->setcaption("Navigator");
  auto* nav = dynamic_cast<tbasicnav*>(m->newnav());
  if (!nav) return 2;
  nav->caption = "Musique";
  nav->autoheight_ = true;
  nav->masks = "*.mp3";
  nav->asbrowser();
  nav->setfolder(rootwin);
  if (!xgui__showandpaint(sys)) {
    std::fprintf(stderr, "no frame was painted\n");
    return 2;
  }
  if (!until([&] { return nav->filecount == kfiles && nav->filelist_->rowtablecount > 10; })) {
    std::fprintf(stderr, "listed %d files, %d rows drawn\n", nav->filecount, nav->filelist_->rowtablecount);
    return 3;
  }
  if (!takefocus(sys)) return 4;

  if (!opensrow(sys, nav, "Sous-dossier \xE9t\xE9", subwin)) return 5;
  if (nav->filecount != 3) {
    std::fprintf(stderr, "%d files in the sub-folder\n", nav->filecount);
    return 5;
  }
  if (!opensrow(sys, nav, "Musique", rootwin)) return 6;
  if (nav->filecount != kfiles || nav->filelist_->topindex != 0) return 6;
  for (int i = 0; i < 20; ++i) xgui__turn();  // every repaint asked for is done
  int64_t wrong = xgui__screendiffers(sys, dir, "navigator");
  return wrong == 0 ? 0 : wrong < 0 ? 7 : 8;
}

TEST(NavigatorX, DoubleClicksIntoASubFolderAndBackThroughTheCrumbs) {
  xgui__ifchild(child);
  if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") !=
      0)
    GTEST_SKIP() << "xvfb-run, xdotool and ImageMagick's import are needed (scripts/install-deps.sh installs them)";
  std::string dir = tw__testdir("navx");
  std::string out = xgui__rununderx("NavigatorX.*", dir);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" 0 pixels differ"), std::string::npos) << out;
  std::printf("screenshot: %s/navigator.png\n", dir.c_str());
}

}  // namespace

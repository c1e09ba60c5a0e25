// Runs alone: clicks and keys cross an X server from a second program, and the dialogs run in real
// time; a machine busy with other tests stretches every step.
//
// The player's own window on an X server, driven by xdotool as a user drives it, through the
// dialogs its buttons and menus open: the playlist saved under a typed name into a folder chosen in
// the dialog, the playing track saved as a byte-for-byte copy, the current folder added to the
// favourites, a folder's picture changed from the navigator's menu, a folder made through the New
// Folder window, and a colour of the scheme editor chosen in the colour picker. The test runs itself
// again under xvfb-run with the x11 video driver (tests/wendctl/xgui.h). Each step waits on the
// controls' or the files' own state, on every tick of whichever loop runs (the main one or a
// dialog's). Screenshots of the dialogs are kept under the build tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "tunewick/xplayer.h"
#include "wendctl/navxtest.h"
#include "wendgui/menudata.h"
#include "wendio/paths.h"
#include "wendroot/str.h"
#include "wendshell/storage.h"
#include "wendteps/teps.h"

namespace {

namespace fs = std::filesystem;

uint64_t nowms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string shotsdir() {
  const std::string d = std::string(tw__builddir()) + "/testdata/dialogs";
  fs::create_directories(d);
  return d;
}

bool screenshot(const std::string& name) {
  return std::system(("import -window root '" + shotsdir() + "/" + name + ".png'").c_str()) == 0;
}

// A scenario: steps, each polled until it answers true; a step acts (a click, keys) and then waits
// for what the action should bring about.
struct tstep {
  std::string name;
  std::function<bool()> poll;
};

// Runs the steps from the window system's tick, before the player's own tick, so that a dialog's
// loop carries them on while it runs.
struct tdriver {
  tnotifyevent apptick;
  tdelegate<int64_t(int64_t)> appdue;
  tbasicsystem* sys = nullptr;
  std::vector<tstep> steps;
  size_t at = 0;
  uint64_t since = 0;
  int rc = 0;
  bool inside = false;

  void tick(tobjectex* sender) {
    drive();
    apptick(sender);
  }
  // The tick comes round often while a step waits.
  int64_t due(int64_t now) { return std::min<int64_t>(appdue ? appdue(now) : now + 50, now + 50); }
  void drive() {
    if (inside) return;
    inside = true;
    if (rc != 0 || at >= steps.size()) {
      // Done or failed: any dialog still up is put away as its close button would.
      tbasiccontrol* w = nullptr;
      if (sys->topmodal(w) && w && w->visible) w->setvisible(false);
    } else if (steps[at].poll()) {
      std::printf("step: %s (%llu ms)\n", steps[at].name.c_str(), (unsigned long long)(nowms() - since));
      ++at;
      since = nowms();
    } else if (nowms() - since > 60000) {
      std::fprintf(stderr, "step \"%s\" never finished (screen kept as failed_step.png)\n", steps[at].name.c_str());
      screenshot("failed_step");
      rc = 10 + (int)at;
    }
    inside = false;
  }
  bool finished() { return (rc != 0 || at >= steps.size()) && sys->modaldepth == 0; }
};

// ---- finding and clicking the controls --------------------------------------------------------------------

// The window a modal run shows on top, when one is up.
tbasiccontrol* topwindow(tbasicsystem* sys) {
  tbasiccontrol* w = nullptr;
  return sys->topmodal(w) && w && w->visible ? w : nullptr;
}

// The first visible control of the class inside a window.
template <class T>
T* within(tbasicsystem* sys, tbasiccontrol* window) {
  if (!window) return nullptr;
  for (int32_t i = 0; i < sys->controlcount; ++i) {
    tbasiccontrol* c = sys->control(i);
    tbasiccontrol* w = nullptr;
    if (auto* t = dynamic_cast<T*>(c); t && !c->gone() && c->visible && (c == window || (c->getwindow(w) && w == window)))
      return t;
  }
  return nullptr;
}

// The toolbar inside a window that holds the code, and the slot.
tbasictoolbar* barwith(tbasicsystem* sys, tbasiccontrol* window, const std::string& code, int32_t& slot) {
  for (int32_t i = 0; window && i < sys->controlcount; ++i) {
    tbasiccontrol* c = sys->control(i);
    tbasiccontrol* w = nullptr;
    if (auto* b = dynamic_cast<tbasictoolbar*>(c);
        b && !c->gone() && c->visible && c->getwindow(w) && w == window && b->hascode(code, slot) && b->items[slot].laidout)
      return b;
  }
  return nullptr;
}


bool pressslot(tbasicsystem* sys, tbasictoolbar* b, int32_t slot) {
  const tarea& r = b->items[slot].itemrect;
  return clickat(sys, tpoint{b->area.left + (r.left + r.right) / 2, b->area.top + (r.top + r.bottom) / 2});
}

bool pressbutton(tbasicsystem* sys, tbasictoolbar* b, const std::string& code) {
  int32_t slot = -1;
  return b && b->hascode(code, slot) && b->enabledat(slot) && pressslot(sys, b, slot);
}

// Clicks the button of the code in the window (false while there is none to click).
bool pressin(tbasicsystem* sys, tbasiccontrol* window, const std::string& code) {
  int32_t slot = -1;
  tbasictoolbar* b = barwith(sys, window, code, slot);
  return b && b->enabledat(slot) && pressslot(sys, b, slot);
}

// A window's OK button: the last button of its bottom bar.
bool pressok(tbasicsystem* sys, tbasiccontrol* window) {
  auto* w = dynamic_cast<tbasicscroll*>(window);
  tbasictoolbar* b = w ? w->bottomtoolbar_ : nullptr;
  if (!b || b->count <= ctl__firstuserslot || !b->items[b->count - 1].laidout) return false;
  return pressslot(sys, b, b->count - 1);
}

// Clicks the row of the popup menu on top whose item has the code; a row the menu does not show is
// brought into view with the wheel first (false meanwhile).
bool pressmenuitem(tbasicsystem* sys, const std::string& code) {
  tbasiccontrol* w = topwindow(sys);
  auto* l = within<tbasicmenu>(sys, w);
  if (!l || !l->data) return false;
  for (int32_t i = 0; i < l->count; ++i) {
    tmenuitem it;
    if (gui__menureaditem(l->data, i, it) && it.code == code) {
      // The list glides to a stop after the wheel: the row is clicked once it stays put.
      static tpoint last{-1, -1};
      const tpoint p = rowpoint(l, i, 40);
      const bool still = p.x >= 0 && p.x == last.x && p.y == last.y;
      last = p;
      if (still) return clickat(sys, p);
      if (p.x >= 0) return false;
      if (l->rowtablecount > 0)
        clickat(sys, tpoint{(l->area.left + l->area.right) / 2, (l->area.top + l->area.bottom) / 2}, 1,
                i < l->rowtable[0] ? 4 : 5);
      return false;
    }
  }
  return false;
}

// Clears the name box of a prompt and types the name (the box keeps the suggested name).
bool typeinto(tbasicsystem* sys, tbasicedit* box, const std::string& name) {
  if (!box) return false;
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += " BackSpace";
  return clickat(sys, tpoint{box->area.right - 4, (box->area.top + box->area.bottom) / 2}) &&
         xdo("key --delay 20 End" + keys) && xdo("type --delay 40 '" + name + "'");
}

// Double clicks a row of a navigator's file list by its text.
bool openrow(tbasicsystem* sys, tbasicnav* nav, const std::string& name, int clicks = 2, int button = 1) {
  int32_t row = -1;
  if (!nav || !nav->filelist_ || !nav->filelist_->findvalue(name, row)) return false;
  const tpoint p = rowpoint(nav->filelist_, row, 60);
  return p.x >= 0 && clickat(sys, p, clicks, button);
}

std::string linuxof(const std::string& win) { return plat__pathtolinuxlexical(win); }

bool samebytes(const std::string& a, const std::string& b) {
  return fs::exists(a) && fs::exists(b) && std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

// ---- the player in a folder of its own ----------------------------------------------------------------------

struct tplayerrig {
  std::string dir, home, music, settings;
  tapp* app = nullptr;
  tbasicsystem* sys = nullptr;
  tdriver driver;
};

// Makes the music (two short tones), the home folder and the settings, then the player's window.
// `prg` is the player's settings text; `sysset` is run on the system settings before the window.
int startplayer(const std::string& dir, tplayerrig& rig, xgui__started& g, const std::string& prg,
                const std::function<void(tvars8*)>& sysset) {
  rig.dir = dir;
  rig.home = dir + "/home";
  rig.music = dir + "/Music";
  setenv("HOME", rig.home.c_str(), 1);
  plat__testsetexepath(dir + "/tunewick.exe");
  // The storage hooks the program installs as it starts: its auto-saved playlist lives there.
  app__installlowerhooks();
  fs::create_directories(rig.home);
  fs::create_directories(rig.music);
  for (const char* name : {"a.flac", "b.ogg"})
    if (std::system(("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=1' '" + rig.music + "/" +
                     name + "' </dev/null")
                        .c_str()) != 0)
      return 3;
  std::string s;
  app__settingsfolder(true, s);
  rig.settings = linuxof(s);
  tw__writeall(rig.settings + "/playlist.m3u", "#EXTM3U\r\n" + winpath(rig.music + "/a.flac") + "\r\n");
  xgui__loadsettings();
  if (sysset) sysset(gui__sysstore());
  gui__applysettings();
  tw__infohooks();
  rig.app = tw__makeplayer(g, prg);
  rig.sys = rig.app->system;
  if (!rig.sys || !rig.app->nav || !rig.app->list) return 2;
  rig.sys->setboundsex(210, 50, 1500, 980, true);
  if (!xgui__showandpaint(rig.sys)) return 2;
  if (!takefocus(rig.sys)) return 4;
  // The steps ride on the system's tick, in front of the player's own.
  rig.driver.sys = rig.sys;
  rig.driver.apptick = rig.sys->tickhook;
  rig.driver.appdue = rig.sys->tickduehook;
  rig.sys->tickhook = tnotifyevent::bind<&tdriver::tick>(&rig.driver);
  rig.sys->tickduehook = tdelegate<int64_t(int64_t)>::bind<&tdriver::due>(&rig.driver);
  return 0;
}

// Runs the steps to their end and frees the player; the steps' code (0 when all finished).
int runsteps(tplayerrig& rig, xgui__started& g) {
  rig.driver.since = nowms();
  // Each step has its own ceiling; this one only guards against a loop that stops ticking.
  const uint64_t end = nowms() + 600000;
  while (!rig.driver.finished() && nowms() < end) {
    xgui__turn();
    rig.driver.drive();
  }
  const bool ended = rig.driver.finished();
  for (int i = 0; i < 5; ++i) xgui__turn();
  rig.sys->tickhook = rig.driver.apptick;
  rig.sys->tickduehook = rig.driver.appdue;
  tw__setapp(nullptr);
  g.sys = nullptr;
  obj__freeandnil(rig.app);
  if (!ended && rig.driver.rc == 0) return 9;
  return rig.driver.rc;
}

// The parent's side: the copy under X for the filter; the player's music is made with ffmpeg.
void runchild(const std::string& filter, const std::string& dir, const std::string& says) {
  tw__runplayerx(filter, dir, says, "xvfb-run xdotool import ffmpeg");
}

// ---- the playlist page: Save As into a chosen folder, and Save As of the playing track ------------------

int listchild(const std::string& dir) {
  xgui__started g(900, 600);
  tplayerrig rig;
  if (int rc = startplayer(dir, rig, g, "autoplay: 0\nshow.list: 1\nplaylist.index: 0\nlist.showlinks: 1\n", nullptr))
    return rc;
  tbasicsystem* sys = rig.sys;
  tapp* app = rig.app;
  fs::create_directories(rig.home + "/Lists");
  const std::string saved = rig.home + "/Lists/mylist.m3u", copy = rig.music + "/copy.flac";
  tbasicnav* dlgnav = nullptr;
  auto dialognav = [&] {
    dlgnav = within<tbasicnav>(sys, topwindow(sys));
    return dlgnav && dlgnav->namebox() && dlgnav->filelist_ && dlgnav->filelist_->rowtablecount > 0;
  };
  int32_t listed = 0;
  auto& st = rig.driver.steps;
  st.push_back({"the playlist shows its track", [&] { return app->list->count == 1 && sys->painted; }});
  st.push_back({"Save As clicked", [&] { return pressbutton(sys, app->listbar, "list.saveas"); }});
  st.push_back({"the save dialog lists the home folder", [&] {
                  return dialognav() && dlgnav->folder() == winpath(rig.home) + "\\" &&
                         dlgnav->filelist_->findvalue("Lists", listed);
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_saveas_dialog"); }});
  st.push_back({"Lists opened", [&] {
                  listed = dlgnav->listings;
                  return openrow(sys, dlgnav, "Lists");
                }});
  st.push_back({"the dialog is in Lists", [&] {
                  return dialognav() && dlgnav->folder() == winpath(rig.home + "/Lists") + "\\" &&
                         dlgnav->listings > listed;
                }});
  st.push_back({"a name typed", [&] { return typeinto(sys, dlgnav->namebox(), "mylist") && xdo("key Return"); }});
  st.push_back({"the playlist is saved there", [&] {
                  return !topwindow(sys) && fs::exists(saved) && tw__readall(saved).find("a.flac") != std::string::npos;
                }});
  // The header's menu offers Save As of the playing (here: the selected) track.
  st.push_back({"the header's Menu clicked", [&] {
                  auto* main = dynamic_cast<tbasicscroll*>(sys->mainwindow());
                  return main && pressbutton(sys, main->toolbar_, "menu");
                }});
  st.push_back({"Save As... picked", [&] { return pressmenuitem(sys, "saveas"); }});
  st.push_back({"the save dialog offers the track's name in its folder", [&] {
                  return dialognav() && dlgnav->folder() == winpath(rig.music) + "\\" &&
                         dlgnav->namebox()->text.find("a") == 0;
                }});
  st.push_back({"a name typed", [&] { return typeinto(sys, dlgnav->namebox(), "copy") && xdo("key Return"); }});
  st.push_back({"the copy is written", [&] {
                  return !topwindow(sys) && samebytes(rig.music + "/a.flac", copy);
                }});
  const int rc = runsteps(rig, g);
  if (rc != 0) {
    std::fprintf(stderr, "home: %s\nmusic: %s\n", tw__capture("ls -laR '" + rig.home + "'").c_str(),
                 tw__capture("ls -la '" + rig.music + "'").c_str());
    return rc;
  }
  std::printf("saved the playlist into Lists and copied the track\n");
  return 0;
}

TEST(PlayerDialogsX, PlaylistSavedIntoAChosenFolderAndTheTrackCopied) {
  xgui__ifchild(listchild);
  runchild("PlayerDialogsX.Playlist*", tw__testdir("player_dialogsx_list"), "copied the track");
}

// ---- the folder page: a favourite through the favourites dialog, and a folder's picture -----------------

// The lines of a text file, line ends dropped.
std::vector<std::string> linesof(const std::string& file) {
  std::vector<std::string> out;
  const std::string t = tw__readall(file);
  for (size_t at = 0; at < t.size();) {
    size_t end = t.find('\n', at);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
    at = end + 1;
  }
  return out;
}

// Pixels of the window near the colour, in the area (window-client pixels).
int32_t pixelsnear(tbasicsystem* sys, const tarea& a, uint32_t rgb) {
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (!plat__testwindowpixels(sys->handle, px, w, h)) return -1;
  int32_t n = 0;
  for (int32_t y = std::max(a.top, 0); y <= std::min(a.bottom, h - 1); ++y)
    for (int32_t x = std::max(a.left, 0); x <= std::min(a.right, w - 1); ++x) {
      const uint32_t p = px[(size_t)y * w + x];
      auto near = [](uint32_t u, uint32_t v) { return (int32_t)u - (int32_t)v < 24 && (int32_t)v - (int32_t)u < 24; };
      if (near(p >> 16 & 255, rgb >> 16 & 255) && near(p >> 8 & 255, rgb >> 8 & 255) && near(p & 255, rgb & 255)) ++n;
    }
  return n;
}

// The window's pixels in the area (window-client pixels), row by row.
std::vector<uint32_t> pixelsin(tbasicsystem* sys, const tarea& a) {
  std::vector<uint32_t> px, out;
  int32_t w = 0, h = 0;
  if (!plat__testwindowpixels(sys->handle, px, w, h)) return out;
  for (int32_t y = std::max(a.top, 0); y <= std::min(a.bottom, h - 1); ++y)
    for (int32_t x = std::max(a.left, 0); x <= std::min(a.right, w - 1); ++x) out.push_back(px[(size_t)y * w + x]);
  return out;
}

int folderchild(const std::string& dir) {
  xgui__started g(900, 600);
  tplayerrig rig;
  const std::string musicwin = winpath(dir + "/Music") + "\\", homewin = winpath(dir + "/home") + "\\";
  fs::create_directories(dir + "/Music/Art");
  if (int rc = startplayer(dir, rig, g, "autoplay: 0\nshow.list: 0\nfolder: " + musicwin + "\n", nullptr)) return rc;
  tbasicsystem* sys = rig.sys;
  tapp* app = rig.app;
  tbasicnav* nav = app->nav;
  const std::string favfile = rig.settings + "/fav.txt", artwin = musicwin + "Art\\";
  tw__writeall(favfile, homewin + "\r\n");
  // A picture made by another program, in the home folder.
  if (std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=0xD02030:s=64x64 -frames:v 1 '" + dir +
                   "/home/pic.png' </dev/null")
                      .c_str()) != 0)
    return 3;
  const std::string companion = dir + "/Music/Art/.ad.tea";
  tbasiccontrol* w = nullptr;
  tbasicnav* dlgnav = nullptr;
  tbasictea* tea = nullptr;
  auto dialognav = [&] {
    dlgnav = within<tbasicnav>(sys, w = topwindow(sys));
    return dlgnav != nullptr;
  };
  int32_t artrow = -1;
  auto& st = rig.driver.steps;
  st.push_back({"the folder page lists Music", [&] {
                  return sys->painted && nav->folder() == musicwin && nav->filelist_->findvalue("Art", artrow) &&
                         rowpoint(nav->filelist_, artrow, 60).x >= 0;
                }});
  // Fav opens the favourites; its Add puts the player's folder first.
  st.push_back({"Fav clicked", [&] { return pressbutton(sys, app->folderbar, "nav.fav"); }});
  st.push_back({"the favourites dialog lists the earlier favourite", [&] {
                  int32_t slot = -1;
                  return dialognav() && dlgnav->favlist_ && dlgnav->favlist_->count == 1 &&
                         dlgnav->favlist_->rowtablecount == 1 && barwith(sys, w, "nav.favadd", slot) &&
                         barwith(sys, w, "nav.favadd", slot)->enabledat(slot);
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_favourites"); }});
  st.push_back({"Add clicked", [&] { return pressin(sys, w, "nav.favadd"); }});
  st.push_back({"the favourites file holds the folder first", [&] {
                  const std::vector<std::string> l = linesof(favfile);
                  return l.size() == 2 && io__fromportablepath(l[0]) == musicwin && io__fromportablepath(l[1]) == homewin &&
                         dialognav() && dlgnav->favlist_->rowtablecount == 2;
                }});
  st.push_back({"the new favourite picked", [&] {
                  const tpoint p = rowpoint(dlgnav->favlist_, 0, 60);
                  return p.x >= 0 && clickat(sys, p);
                }});
  st.push_back({"the favourites closed on the pick", [&] { return !topwindow(sys) && nav->folder() == musicwin; }});
  // The navigator's menu on a folder: Change Folder Image..., a picture opened from a file, OK.
  // A click on a folder's row opens it; the menu then acts on the folder shown.
  st.push_back({"Art clicked", [&] { return openrow(sys, nav, "Art", 1); }});
  tarea artband{0, 0, -1, -1};
  std::vector<uint32_t> before;
  st.push_back({"the menu's folder is Art", [&] {
                  if (nav->selfolder() != artwin || !nav->filelist_->findvalue("Art", artrow)) return false;
                  const tpoint p = rowpoint(nav->filelist_, artrow, 0);
                  artband = tarea{nav->filelist_->area.left, p.y - 10, nav->filelist_->area.left + 400, p.y + 10};
                  before = pixelsin(sys, artband);
                  return p.x >= 0 && !before.empty();
                }});
  st.push_back({"the menu opened on Art", [&] { return openrow(sys, nav, "Art", 1, 3); }});
  st.push_back({"Change Folder Image... picked", [&] { return pressmenuitem(sys, "nav.folderimage"); }});
  st.push_back({"the folder picture editor is up", [&] {
                  int32_t slot = -1;
                  w = topwindow(sys);
                  tea = within<tbasictea>(sys, w);
                  return tea && tea->folder == artwin && barwith(sys, w, "tea.open", slot);
                }});
  st.push_back({"Open clicked", [&] { return pressin(sys, w, "tea.open"); }});
  // The prompt opens where the last picture came from (the drive's root at first): the home
  // folder is one of the favourites beside it.
  st.push_back({"the picture prompt is up", [&] {
                  return dialognav() && dlgnav->namebox() && dlgnav->favlist_ && dlgnav->favlist_->rowtablecount == 2;
                }});
  st.push_back({"the home favourite picked", [&] {
                  const tpoint p = rowpoint(dlgnav->favlist_, 1, 60);
                  return p.x >= 0 && clickat(sys, p);
                }});
  st.push_back({"the picture prompt lists the picture", [&] {
                  int32_t row = -1;
                  return dialognav() && dlgnav->folder() == homewin && dlgnav->filelist_->findvalue("pic.png", row) &&
                         rowpoint(dlgnav->filelist_, row, 60).x >= 0;
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_open_image"); }});
  st.push_back({"the picture's name typed", [&] { return typeinto(sys, dlgnav->namebox(), "pic.png") && xdo("key Return"); }});
  st.push_back({"the editor shows the picture", [&] {
                  w = topwindow(sys);
                  return w && within<tbasictea>(sys, w) == tea && tea->picture && tea->picture->len64() > 2 &&
                         pixelsnear(sys, tea->area, 0xD02030) > 100;
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_folder_image_editor"); }});
  st.push_back({"OK clicked", [&] { return pressok(sys, w); }});
  st.push_back({"the folder's picture is stored", [&] {
                  return !topwindow(sys) && fs::exists(companion) && fs::file_size(companion) > 2;
                }});
  // The navigator draws the picture (as a one-colour mask) in place of the folder icon.
  st.push_back({"the navigator shows it", [&] {
                  if (teps__folderslot(artwin, false) < teps__firstfolder) return false;
                  const std::vector<uint32_t> now = pixelsin(sys, artband);
                  int32_t differ = 0;
                  for (size_t i = 0; i < now.size() && i < before.size(); ++i) differ += now[i] != before[i];
                  return now.size() == before.size() && differ > 150;
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_folder_picture"); }});
  const int rc = runsteps(rig, g);
  if (rc != 0) {
    std::fprintf(stderr, "fav.txt: %s\nArt: %s\n", tw__readall(favfile).c_str(),
                 tw__capture("ls -la '" + dir + "/Music/Art'").c_str());
    return rc;
  }
  std::printf("added the favourite and changed the folder's picture\n");
  return 0;
}

TEST(PlayerDialogsX, FavouriteAddedAndAFoldersPictureChanged) {
  xgui__ifchild(folderchild);
  runchild("PlayerDialogsX.Favourite*", tw__testdir("player_dialogsx_folder"), "changed the folder's picture");
}

// ---- the folder page: New Folder from the navigator's menu ----------------------------------------------

// The query window comes up whole: the header, the name box and the bottom bar each at their
// wanted height and inside the window; the box takes a click and typed keys and OK makes the folder.
int newfolderchild(const std::string& dir) {
  xgui__started g(900, 600);
  tplayerrig rig;
  const std::string musicwin = winpath(dir + "/Music") + "\\";
  if (int rc = startplayer(dir, rig, g, "autoplay: 0\nshow.list: 0\nfolder: " + musicwin + "\n", nullptr)) return rc;
  tbasicsystem* sys = rig.sys;
  tbasicnav* nav = rig.app->nav;
  tbasicscroll* w = nullptr;
  tbasicedit* box = nullptr;
  std::string geometry;
  int32_t row = -1;
  auto& st = rig.driver.steps;
  st.push_back({"the folder page lists Music", [&] {
                  return sys->painted && nav->folder() == musicwin && nav->filelist_->findvalue("b.ogg", row) &&
                         rowpoint(nav->filelist_, row, 60).x >= 0;
                }});
  st.push_back({"the menu opened on a file", [&] { return openrow(sys, nav, "b.ogg", 1, 3); }});
  st.push_back({"New Folder... picked", [&] { return pressmenuitem(sys, "nav.newfolder"); }});
  st.push_back({"the New Folder window is up whole", [&] {
                  w = dynamic_cast<tbasicscroll*>(topwindow(sys));
                  box = within<tbasicedit>(sys, w);
                  if (!w || !box || !w->toolbar_ || !w->bottomtoolbar_) return false;
                  tbasictoolbar* head = w->toolbar_;
                  tbasictoolbar* foot = w->bottomtoolbar_;
                  const auto h = [](const tarea& a) { return a.bottom - a.top + 1; };
                  const auto within = [&](const tarea& a) {
                    return a.left >= w->area.left && a.right <= w->area.right && a.top >= w->area.top &&
                           a.bottom <= w->area.bottom;
                  };
                  geometry = "window " + std::to_string(w->area.left) + "," + std::to_string(w->area.top) + "-" +
                             std::to_string(w->area.right) + "," + std::to_string(w->area.bottom) + " header " +
                             std::to_string(h(head->area)) + "/" + std::to_string(head->wantedheight(head->width())) +
                             " box " + std::to_string(box->area.top) + "-" + std::to_string(box->area.bottom) +
                             " bar " + std::to_string(h(foot->area)) + "/" +
                             std::to_string(foot->wantedheight(foot->width()));
                  return w->toolbar_->caption == "New Folder" && h(head->area) == head->wantedheight(head->width()) &&
                         h(head->area) >= 30 && h(foot->area) == foot->wantedheight(foot->width()) &&
                         h(foot->area) >= 30 && h(box->area) >= 20 && within(head->area) && within(box->area) &&
                         within(foot->area) && box->area.top > head->area.bottom &&
                         box->area.bottom < foot->area.top && foot->items[foot->count - 1].laidout &&
                         sys->focused() == box;
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_new_folder"); }});
  st.push_back({"the box clicked and a name typed", [&] { return typeinto(sys, box, "Mixes"); }});
  st.push_back({"the box holds the name", [&] { return topwindow(sys) == w && box->text == "Mixes"; }});
  st.push_back({"screenshot", [&] { return screenshot("player_new_folder_typed"); }});
  st.push_back({"Create Folder clicked", [&] { return pressok(sys, w); }});
  st.push_back({"the folder is made and shown", [&] {
                  return !topwindow(sys) && fs::is_directory(dir + "/Music/Mixes") && nav->folder() == musicwin + "Mixes\\";
                }});
  const int rc = runsteps(rig, g);
  if (rc != 0) {
    std::fprintf(stderr, "%s\nMusic: %s\n", geometry.c_str(), tw__capture("ls -la '" + dir + "/Music'").c_str());
    return rc;
  }
  std::printf("%s\nmade the folder through the New Folder window\n", geometry.c_str());
  return 0;
}

TEST(PlayerDialogsX, NewFolderWindowComesUpWholeAndMakesTheFolder) {
  xgui__ifchild(newfolderchild);
  runchild("PlayerDialogsX.NewFolder*", tw__testdir("player_dialogsx_newfolder"), "made the folder");
}

// ---- the Options window: a scheme colour chosen in the colour picker ------------------------------------

int optionschild(const std::string& dir) {
  xgui__started g(900, 600);
  tplayerrig rig;
  // A custom scheme: its colours are the editor's to change.
  if (int rc = startplayer(dir, rig, g, "autoplay: 0\nshow.list: 1\n",
                           [](tvars8* store) { store->settext("colorname", "?custom0"); }))
    return rc;
  tbasicsystem* sys = rig.sys;
  tbasiccontrol* options = nullptr;
  tbasiccolors* editor = nullptr;
  tbasicsetcolor* picker = nullptr;
  int32_t row = -1, chosen = -1;
  tpoint swatch{-1, -1};
  auto& st = rig.driver.steps;
  st.push_back({"painted", [&] { return sys->painted; }});
  st.push_back({"Options clicked", [&] {
                  auto* main = dynamic_cast<tbasicscroll*>(sys->mainwindow());
                  return main && pressbutton(sys, main->toolbar_, "sys:options");
                }});
  st.push_back({"the colour page shows the scheme's swatches", [&] {
                  options = topwindow(sys);
                  editor = within<tbasiccolors>(sys, options);
                  if (!editor || editor->area.bottom - editor->area.top < 40) return false;
                  // The first colour row drawn well inside the window.
                  for (int32_t r = 0; r < editor->rowcount; ++r) {
                    const tarea& a = editor->rowrects[r];
                    if (editor->rows[r].heading || editor->rows[r].code >= 200 || a.right - a.left < 8) continue;
                    const tpoint p{editor->area.left + (a.left + a.right) / 2, editor->area.top + (a.top + a.bottom) / 2};
                    if (p.y > options->area.top + 120 && p.y < options->area.bottom - 120 && p.x < editor->area.right) {
                      row = r;
                      swatch = p;
                      return true;
                    }
                  }
                  return false;
                }});
  st.push_back({"screenshot", [&] { return screenshot("player_options_colours"); }});
  st.push_back({"the swatch clicked", [&] { return clickat(sys, swatch); }});
  st.push_back({"the colour picker is up", [&] {
                  picker = dynamic_cast<tbasicsetcolor*>(topwindow(sys));
                  return picker && picker->matrix && picker->matrix->area.bottom - picker->matrix->area.top > 40 &&
                         picker->bottomtoolbar_ && picker->bottomtoolbar_->items[picker->bottomtoolbar_->count - 1].laidout;
                }});
  st.push_back({"a colour clicked in its field", [&] {
                  const tarea m = picker->matrix->area;
                  const int32_t x = (m.right - m.left) / 3, y = (m.bottom - m.top) / 4;
                  chosen = picker->matrix->spectrumat(x, y) & 0xFFFFFF;
                  return clickat(sys, tpoint{m.left + x, m.top + y});
                }});
  st.push_back({"the picker holds it", [&] { return (picker->color & 0xFFFFFF) == chosen && !sys->buttondown; }});
  st.push_back({"screenshot", [&] { return screenshot("player_colour_picker"); }});
  st.push_back({"OK clicked", [&] { return pressok(sys, picker); }});
  st.push_back({"the swatch holds the colour", [&] {
                  tvars8* store = gui__sysstore();
                  return topwindow(sys) == options && (editor->rows[row].color & 0xFFFFFF) == chosen && store &&
                         store->gettext("?custom0") == editor->schemetext();
                }});
  st.push_back({"the Options closed with OK", [&] { return pressok(sys, options); }});
  st.push_back({"closed", [&] { return !topwindow(sys); }});
  const int rc = runsteps(rig, g);
  if (rc != 0) {
    if (picker || editor)
      std::fprintf(stderr, "chose %06x; picker %06x\n", (unsigned)chosen, picker ? (unsigned)picker->color : 0u);
    return rc;
  }
  std::printf("the swatch took %06x from the picker\n", (unsigned)chosen);
  return 0;
}

TEST(PlayerDialogsX, ASwatchTakesTheColourChosenInThePicker) {
  xgui__ifchild(optionschild);
  runchild("PlayerDialogsX.ASwatch*", tw__testdir("player_dialogsx_options"), "from the picker");
}

}  // namespace

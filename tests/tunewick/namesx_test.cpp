// Runs alone: the player's own window on an X server, photographed.
//
// The table folder of Linux names (tests/support/namestable.h) in the real player under Xvfb: its
// folder page lists every file under the name the file calls list, readable (no UTF-8 read as
// 1252) and without a name Windows refuses; the information panel's Name row shows a picked file's
// name; a UTF-8 playlist of the folder, as a Linux program writes it, loads with every title and
// name readable; and a drop of files through the X drag-and-drop protocol, from a small drag source
// as a file manager would send it, adds them under the same names. The screens are kept as
// pictures in the build tree (names-folder.png, names-playlist.png, names-dropped.png).
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/core/testing_files.h"
#include "support/namestable.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "wendctl/menu.h"
#include "wendctl/navxtest.h"
#include "wendio/files.h"
#include "wendroot/str.h"

// X's names last.
#include "tunewick/xdnd.h"
#include "tunewick/xplayer.h"

namespace {

// A name as listed: no characters Windows refuses, no UTF-8 sequence read as 1252.
bool readablename(const std::string& w) {
  if (w.empty() || w.find_first_of("\\/:*?\"<>|") != std::string::npos) return false;
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    const unsigned char c = (unsigned char)w[i], d = (unsigned char)w[i + 1];
    if (c >= 0xC2 && c <= 0xF4 && (d & 0xC0) == 0x80) return false;
  }
  return true;
}

// The names the folder's search lists, without "." and "..".
std::set<std::string> listednames(const std::string& folderwin) {
  std::set<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE h = win____FindFirstFileA((folderwin + "*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string n = d.cFileName;
    if (n != "." && n != "..") out.insert(n);
  } while (win____FindNextFileA(h, &d));
  win____FindClose(h);
  return out;
}

// The information panel's row n as shown ("Name\tvalue").
std::string inforow(tapp* app, int32_t n) {
  tlistitem it;
  app->inforowtext(nullptr, n, it);
  return it.caption;
}

int playerchild(const std::string& out) {
  plat__testsetexepath(out + "/tunewick.exe");
  const tw__namesfolder& f = tw__namesfolder::get();
  if (!f.ok) return 2;
  xgui__started g(900, 600);
  const std::string folder = plat__pathtowin(f.dir) + "\\";
  const std::set<std::string> listed = listednames(folder);
  if (listed.size() != tw__namerows().size()) {
    std::fprintf(stderr, "the search lists %zu names\n", listed.size());
    return 3;
  }

  xgui__loadsettings();
  tw__infohooks();
  auto* app = tw__makeplayer(g, "autoplay: 0\nshow.list: 0\nshowinfo: 1\nfolder: " + folder + "\n");
  tbasicsystem* sys = app->system;
  tbasicnav* nav = app->nav;
  if (!sys || !nav || !app->list || !app->playlist) return 4;
  sys->setboundsex(100, 40, 1600, 1000, true);
  if (!xgui__showandpaint(sys)) return 4;
  int rc = 0;
  auto fail = [&](int code, const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (!rc) rc = code;
  };

  // 1. The folder page: every file row under its listed name.
  if (!xgui__until([&] { return nav->folder() == folder && nav->filecount == (int32_t)listed.size(); }))
    fail(5, "the folder page shows " + nav->folder() + " with " + std::to_string(nav->filecount) + " files");
  std::set<std::string> rows;
  for (int32_t i = 0; i < nav->filelist_->count; ++i) {
    int32_t kind = 0, value = 0;
    int64_t size = 0;
    std::string text, name;
    if (nav->readrow(i, kind, value, size, text, name) && kind == nav__file) rows.insert(text);
  }
  if (rows != listed) fail(6, "the folder page's rows are not the listed names");
  for (const std::string& r : rows)
    if (!readablename(r)) fail(7, "not readable: " + r);
  // The Name row of a picked file.
  int32_t kino = -1;
  if (!nav->filelist_->findvalue("Kino.wav", kino)) fail(8, "no Kino.wav row");
  nav->filelist_->select(kino, 1);
  if (!xgui__until([&] { return inforow(app, 3) == "Name\tKino.wav"; })) fail(9, "Name row: " + inforow(app, 3));
  for (int i = 0; i < 30; ++i) xgui__turn();
  if (xgui__screendiffers(sys, out, "names-folder") < 0) fail(10, "no screenshot");

  // 2. A UTF-8 playlist as a Linux program writes it: absolute names, titles in other scripts.
  std::string list = "#EXTM3U\n";
  for (const tw__namerow& r : tw__namerows())
    list += "#EXTINF:1," + r.linux.substr(0, r.linux.rfind('.')) + "\n" + f.dir + "/" + r.linux + "\n";
  const std::string listfile = out + "/names.m3u";
  tw__writeall(listfile, list);
  std::string error;
  if (!app->playlist->loadfromfile(plat__pathtowin(listfile), 0, false, true, error)) fail(11, "load: " + error);
  app->showlist(true);
  if (!xgui__until([&] { return app->showinglist() && app->list->count == (int32_t)listed.size() && sys->painted; }))
    fail(12, "the playlist holds " + std::to_string(app->list->count));
  std::set<std::string> names;
  for (int32_t i = 0; i < app->playlist->count(); ++i) {
    int32_t length = 0;
    std::string title, name;
    app->playlist->entry(i, length, title, name);
    names.insert(name.substr(name.find_last_of('\\') + 1));
    if (!readablename(name.substr(name.find_last_of('\\') + 1)) || title.empty() ||
        title.find_first_of("\xC3\xC5\xD0\xE6") != std::string::npos)
      fail(13, "entry " + title + " / " + name);
  }
  if (names != listed) fail(14, "the playlist's names are not the listed names");
  app->list->select(0, 1);
  for (int i = 0; i < 30; ++i) xgui__turn();
  const std::string first = inforow(app, 3);
  if (first.rfind("Name\t", 0) != 0 || !listed.count(first.substr(5))) fail(15, "Name row: " + first);
  if (xgui__screendiffers(sys, out, "names-playlist") < 0) fail(16, "no screenshot");

  // 3. A drop of six of the files through the X drag-and-drop protocol adds them under the same names.
  SDL_Window* w = SDL_GetWindowFromID(plat__testsdlwindowid(sys->handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return rc ? rc : 17;
  std::string uris;
  std::vector<std::string> dropped;
  for (size_t i = 0; i < tw__namerows().size(); i += 5) {
    uris += xdndfileuri(f.dir + "/" + tw__namerows()[i].linux) + "\r\n";
    dropped.push_back(tw__namerows()[i].linux);
  }
  tpoint at;
  gui__clienttoscreen(sys, tpoint{(app->list->area.left + app->list->area.right) / 2,
                                  (app->list->area.top + app->list->area.bottom) / 2}, at);
  const int32_t before = app->playlist->count();
  bool sent = false;
  std::thread source([&] {
    sent = xdnddrop(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0", (unsigned long)info.info.x11.window, at.x,
                    at.y, uris);
  });
  const bool added = xgui__until([&] { return app->playlist->count() == before + (int32_t)dropped.size(); });
  for (int i = 0; i < 50; ++i) xgui__turn();  // the source's last messages
  source.join();
  if (!sent || !added) fail(18, "the drop added " + std::to_string(app->playlist->count() - before));
  for (size_t k = 0; k < dropped.size() && added; ++k) {
    int32_t length = 0;
    std::string title, name;
    app->playlist->entry(before + (int32_t)k, length, title, name);
    const std::string want = plat__pathtowin(f.dir + "/" + dropped[k]);
    if (name != want) fail(19, "dropped " + dropped[k] + " as " + name);
  }
  app->list->select(app->list->count - 1, 1);
  for (int i = 0; i < 30; ++i) xgui__turn();
  if (xgui__screendiffers(sys, out, "names-dropped") < 0) fail(20, "no screenshot");

  tw__setapp(nullptr);
  g.sys = nullptr;
  obj__freeandnil(app);
  if (!rc) std::printf("names listed, loaded and dropped readable\n");
  return rc;
}

TEST(NamesX, FolderPagePlaylistAndDropShowReadableNames) {
  xgui__ifchild(playerchild);
  tw__runplayerx("NamesX.*", tw__testdir("names_x"), "readable");
}

}  // namespace

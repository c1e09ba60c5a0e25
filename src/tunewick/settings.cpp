// The player's settings in the program settings store and the auto-saved playlist beside them.
// Both files are written under a temporary name and renamed over the old one, so a kill at any
// moment leaves the old or the new file.
#include <algorithm>

#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "wendctl/choices.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendgui/gui.h"
#include "wendgui/syssettings.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendio/ramdisk.h"
#include "wendio/realnames.h"
#include "wendio/saves.h"
#include "wendroot/num.h"
#include "wendroot/vars8.h"
#include "wendsnd/m3u.h"

std::string tapp::defaultfolder() {
  const std::string ram = std::string(1, io__ramletter) + ":\\";
  // The RAM disk's root only when it holds something: an empty one is a dead end.
  int32_t cursor = 0;
  std::string full, element;
  bool isfolder = false, isfile = false, readonly = false;
  double date = 0;
  int64_t size = 0;
  if (io__ramenabled() &&
      io__ramlist(cursor, ram, true, true, full, element, isfolder, isfile, date, size, readonly))
    return ram;
  const std::string music = playlist__musicfolder();
  return music.empty() ? ram : music;
}

std::string tapp::playlistfilename() {
  std::string f;
  io__settingsfolder(f);
  // Without a settings folder there is no auto-saved playlist (never one in the current folder).
  return f.empty() ? std::string() : f + "playlist.m3u";
}

bool tapp::playlistchanged() {
  const int32_t counter = playlist ? playlist->changecounter : 0;
  return txt__setchanged(playlistseen, std::to_string(counter));
}

void tapp::loadsettings() {
  tvars8* store = gui__prgstore();
  tvars8* t = nullptr;
  try {
    if (!store) {
      settingsloaded = true;
      return;
    }
    t = vars__new(0);
    // 1. Every key with its default.
    for (const char* k : {"show.list"}) t->setbool(k, store->getbooldef(k, false));
    t->setint("intro", store->getintdef("intro", 0));
    t->setint("ff", store->getintdef("ff", 0));
    t->setbool("autoplay", store->getbooldef("autoplay", true));
    t->setbool("largejump", store->getbooldef("largejump", true));
    t->setbool("largejumptitle", store->getbooldef("largejumptitle", true));
    t->setbool("list.showlinks", store->getbooldef("list.showlinks", false));
    t->setint("mode", store->getintdef("mode", 2));
    t->setint("formats", store->getintdef("formats", 2147483647));
    t->settext("folder", store->gettextdef("folder", defaultfolder()));
    t->settext("name", io__filename(store->gettextdef("name", "")));
    t->setint("playlist.index", store->getintdef("playlist.index", 0));
    t->setbool("showbars", store->getbooldef("showbars", true));
    t->setbool("shownav", store->getbooldef("shownav", true));
    t->setbool("showinfo", store->getbooldef("showinfo", true));
    t->setbool("showsettings", store->getbooldef("showsettings", true));
    t->setint("jumpstatus", store->getintdef("jumpstatus", 1));
    // 2. The navigator's own keys.
    if (nav) nav->loadsettings("nav", t);
    // 3. Apply.
    showlinks = t->getbool("list.showlinks");
    introindex = std::clamp(t->getint("intro"), 0, 4);
    jumpindex = std::clamp(t->getint("ff"), 0, 4);
    if (playmode) playmode->setitemindex(std::clamp(t->getint("mode"), 0, 4));
    if (filetypes) filetypes->setvalue((uint32_t)t->getint("formats"));
    showbars = t->getbool("showbars");
    shownav = t->getbool("shownav");
    showinfo = t->getbool("showinfo");
    showsettings = t->getbool("showsettings");
    statusmode = std::clamp(t->getint("jumpstatus"), 0, 2);
    syncnavmasks();
    // 4. The navigator's place.
    if (nav) {
      // The folder and the file are kept by their own names where the shown ones are not (see
      // storesettings): looked up as the listings show them now.
      std::string folder = io__shownpath(t->gettext("folder"));
      if (!folder.empty()) folder = io__asfolder(folder);
      folder = io__fromportablepath(folder);
      // A file kept by its path on disk comes back as the listings show exactly that file.
      const std::string kept = t->gettext("name");
      const bool bypath = !kept.empty() && (kept[0] == '/' || kept.rfind("file:", 0) == 0);
      const std::string shownfile = bypath ? io__shownpath(kept) : std::string();
      const std::string name = bypath ? std::string() : io__shownname(folder, kept);
      if (bypath && io__fileexists(shownfile))
        nav->setfile(shownfile);
      else if (!name.empty())
        nav->setfile(folder + name);
      else
        nav->setfolder(folder);
    }
    // 5. The playlist: the view filter, then the auto-saved list. A missing file leaves it empty;
    // a file that exists but cannot be read is never overwritten this run.
    if (playlist) {
      playlist->setfilter(typemasks());
      const std::string file = playlistfilename();
      std::string error, backup;
      if (!file.empty() && io__fileexists(file) && !m3u__checkfile(file, error)) {
        // Damaged (far larger than any list, or no list at all): kept aside unread, and a fresh list
        // is saved from now on.
        if (io__setaside(file, backup)) {
          showwarning("The saved playlist was set aside unread (" + error + "). It is kept among the backups, and "
                      "the playlist starts empty.\r\n" + backup);
        } else {
          playlistlocked = true;
          showwarning("The saved playlist was not read (" + error + "): it is kept as it is and not saved again "
                      "while the program runs.\r\n" + file);
        }
      } else if (!file.empty() && io__fileexists(file)) {
        if (!playlist->loadfromfile(file, t->getint("playlist.index"), false, false, error)) {
          playlistlocked = true;
          showwarning("The saved playlist could not be read (" + error + "): it is kept as it is and not saved again "
                      "while the program runs.\r\n" + file);
        } else if (playlist->lastrefused > 0) {
          keepbackup = true;
          const int32_t n = playlist->lastrefused;
          showwarning("The saved playlist holds " + std::to_string(n) + (n == 1 ? " entry" : " entries") +
                      " that could not be loaded. The file as it was is kept as \"playlist.m3u.bak\".");
        }
      }
      playlistchanged();
    }
    // 6. Bar sizes, autoplay and the page.
    largejump = t->getbool("largejump");
    largejumptitle = t->getbool("largejumptitle");
    autoplay = t->getbool("autoplay");
    showlist(t->getbool("show.list"));
    // 7. The store holds exactly the keys read, defaults filled in.
    if (tstr8* text = t->astext()) store->fromtext(text);
    // 8. Buttons.
    syncbuttons();
  } catch (...) {
  }
  obj__freeandnil(t);
  settingsloaded = true;
}

void tapp::storesettings(bool saveplaylist) {
  if (!settingsloaded) return;
  tvars8* t = nullptr;
  try {
    tvars8* store = gui__prgstore();
    t = vars__new(0);
    t->setbool("show.list", showinglist());
    t->setint("intro", std::clamp(introindex, 0, 4));
    t->setint("ff", std::clamp(jumpindex, 0, 4));
    t->setbool("largejump", largejump);
    t->setbool("largejumptitle", largejumptitle);
    t->setbool("autoplay", autoplay);
    t->setbool("list.showlinks", showlinks);
    t->setint("mode", playmode ? playmode->itemindex() : 2);
    t->setint("formats", filetypes ? (int32_t)filetypes->value() : 2147483647);
    // The navigator's place by names that last: a shown name that is not the file's own (another
    // script in Latin letters, a "~1" form) is kept as the file's own name, which stays with it
    // whatever joins or leaves its folder.
    const std::string folder = nav ? nav->folder() : std::string();
    const std::string storedfolder = io__storedpath(folder);
    t->settext("folder", io__toportablepath(storedfolder));
    // The file likewise: its shown name where that is its own in plain ASCII (read back as that file
    // by any rule), else its whole path on disk. A shown name beyond ASCII is 1252 bytes that can
    // read as another name on disk (the shown "\xC3\xA9" is one letter in UTF-8), which may join
    // the folder.
    std::string name, real;
    if (nav && nav->selkind() == nav__file) {
      name = io__filename(nav->selname());
      bool ascii = true;
      for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (io__realname(nav->selname(), real) && (!ascii || !io__isownname(nav->selname(), real)))
        name = io__storedform(real);
    }
    t->settext("name", name);
    t->setbool("showbars", showbars);
    t->setbool("shownav", shownav);
    t->setbool("showinfo", showinfo);
    t->setbool("showsettings", showsettings);
    t->setint("jumpstatus", statusmode);
    t->setint("playlist.index", list ? list->itemindex : 0);
    // The playlist: asked in both cases, so the change is always taken as seen.
    const bool changed = playlistchanged();
    const std::string file = playlistfilename();
    if ((saveplaylist || changed) && playlist && !playlistlocked && !file.empty()) {
      std::string error;
      if (keepbackup && io__fileexists(file)) {
        if (io__copyfile(file, file + ".bak", error)) keepbackup = false;
      } else {
        keepbackup = false;
      }
      if (!keepbackup) playlist->savetofile(file, false, error);
    }
    if (nav) nav->writesettings(this, t, "nav");
    if (store) {
      if (tstr8* text = t->astext()) store->fromtext(text);
      gui__saveprgsettings();
    }
  } catch (...) {
  }
  obj__freeandnil(t);
}

std::string tapp::settingssig() {
  std::string s = std::to_string(playlist ? playlist->changecounter : 0);
  s += "|" + std::to_string(introindex) + "|" + std::to_string(jumpindex) + "|";
  for (bool f : {showlinks, showinglist(), shownav, showbars, showinfo, largejumptitle, largejump, autoplay})
    s += f ? "1" : "0";
  s += "|" + std::to_string(statusmode);
  s += "|" + std::to_string(playmode ? playmode->itemindex() : 0);
  s += "|" + std::to_string(nav ? nav->sort : 0);
  s += "|" + std::to_string(filetypes ? (int32_t)filetypes->value() : 0);
  s += "|" + (nav ? nav->folder() : std::string());
  return s;
}

void tapp::autosave() {
  if (!settingsloaded) return;
  if (txt__setchanged(settingssignature, settingssig())) storesettings(false);
}

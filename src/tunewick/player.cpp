// The player object: its window, its event wiring, file drops and its end.
#include "tunewick/player.h"

#include <algorithm>

#include "tunewick/appinfo.h"
#include "tunewick/helpdoc.h"
#include "tunewick/playlist.h"
#include "wendctl/choices.h"
#include "wendctl/cols.h"
#include "wendctl/jump.h"
#include "wendctl/look.h"
#include "wendctl/mainhelp.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/scroll.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendio/files.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"
#include "wendsnd/media.h"
#include "wendsnd/sound.h"
#include "wendsnd/playstep.h"

#include <typeinfo>

namespace {

tapp* g_player = nullptr;
// The application kind's usage counter (the base class counts only itself).
constexpr int32_t track__app = 91;

// The page a control belongs to (the field, which the toolbar's own page query hides).
std::string pageof(tbasiccontrol* c) { return c ? c->pagename : std::string(); }

}  // namespace

tapp* tw__app() { return g_player; }
void tw__setapp(tapp* a) { g_player = a; }

tapp* tapp::createwith() {
  if (typeid(*this) == typeid(tapp)) track__add(track__app, 1);
  // 1. The program keeps a quit request pending until the tick lets it go; no MIDI.
  appquithold = true;
  app__needmiditag(false);
  ctl__sethelpdocument(tw__helpdoc, tw__helpdocsize);
  // 2. The main window at the design size.
  std::string w, h;
  app__askinfo("width", w);
  app__askinfo("height", h);
  createapp(num__texttoint(w), num__texttoint(h));
  syncminimum();
  // 3. State at rest.
  building = true;
  idle__stampnow(stepdue);
  buttonsdue = savedue = infodue = barsdue = stepdue;
  stoprequest = playrequest = playing = false;
  snd__stepreset(stoprequest, playrequest, playing, pendingpercent, pendingposition, savedposition, currentfile_);
  snd__stepseedrandom(static_cast<uint32_t>(time__ms64()));
  // 4. The playlist model: every playable type may be added; the view starts unfiltered.
  playlist = obj__make<tplaylist>();
  if (playlist) {
    playlist->setaddmasks(alltypemasks());
    playlist->setfilter("");
  }
  // 5, 6. The window and its events.
  buildwindow();
  wire();
  // 7. The title icon's two frames (stored; nothing starts the animation).
  if (system)
    if (auto* m = dynamic_cast<tbasicscroll*>(system->mainwindow())) {
      tbasictoolbar* head = m->toolbar();
      head->addiconframe(500, 500);
      head->addiconframe(501, 500);
    }
  // 8. Settings (with the auto-saved playlist), the navigator's facts, autoplay, then the tick.
  building = false;
  loadsettings();
  syncnavinfo();
  if (autoplay) {
    playrequest = true;
    // The file opens after the window's first frame (the tick); the media engine starts now, so
    // that its decoders load while the window is made and painted.
    if (!showinglist() || (playlist && playlist->count() > 0))
      if (tme* m = snd__media(); m && !m->startengine()) m->shutdown();  // the open tries again
  }
  ready();
  return this;
}

// The smallest window at which every part of the layout reads: the header's buttons in two rows,
// a few rows of the file list, the information panel's first row, the playback modes side by side
// and the settings with the volume. Smaller, the file list had no room and the modes' captions ran
// into each other. Set at the GUI's scale (a change of scale is taken on the buttons' refresh); the
// window system keeps the window at least this large, a user's resize included, where its monitor's
// work area has the room (at large scales on small screens it has not: the window then takes the
// work area, and the layout makes do with less).
constexpr int32_t kminimumwidth = 800, kminimumheight = 600;

void tapp::syncminimum() {
  if (!system) return;
  tbasiccontrol* main = system->mainwindow();
  if (!main) return;
  const int32_t w = gui__scaled(kminimumwidth), h = gui__scaled(kminimumheight);
  if (main->minwidth == w && main->minheight == h) return;
  main->minwidth = w;
  main->minheight = h;
  // A window below the new minimum grows to it, within its room, before it is first shown too (the
  // window manager would grow it in place); a maximised or full-screen one keeps its place.
  if (const char c = system->showstate(); c == 'n' || c == 'h') {
    int32_t w0 = 0, h0 = 0;
    system->wantedsize(w0, h0);
    system->setbounds(system->left(), system->top(), w0, h0);
  }
}

void tapp::buildwindow() {
  if (!system) return;
  auto* main = dynamic_cast<tbasicscroll*>(system->mainwindow());
  if (!main) return;
  main->setscrollbar(false);

  // The window header: list A, then the standard buttons.
  tbasictoolbar* head = main->toolbar();
  main->topgradient();
  const std::string navhint = "Navigation Panel | Toggle navigation panel (play folder / play list)";
  head->addbutton("Nav", 19, 0, "nav.toggle", navhint);
  head->addbutton("Play Folder", 37, 0, "show.folder", "Play music from a folder");
  head->addbutton("Play List", 95, 0, "show.list", "Play music from a playlist");
  head->addbutton("Prev", 47, 0, "prev", "Previous file");
  head->addbutton("Rewind", 55, 0, "rewind", "Rewind # seconds");
  head->addbuttonstate("Stop", 53, 0, "stop", "Stop playback", false, true, false);
  head->addbutton("Play", 43, 0, "play", "Toggle playback");
  head->addbutton("Fast Forward", 56, 0, "fastforward", "Fast forward # seconds");
  head->addbutton("Next", 48, 0, "next", "Next file");
  head->addbutton("Menu", 42, 0, "menu", "Show menu");
  head->addmixerbutton();
  head->addoptionsbutton();
  head->addhelpbutton();

  // The bottom panel: the progress toolbar (list B) and the seek bar below it.
  tbasicscroll* bottom = main->bottompanel();
  progressbar = dynamic_cast<tbasictoolbar*>(bottom->newtoolbar(false, progresscaption, "Music playback progress"));
  if (progressbar) {
    progressbar->vgap = 5;
    progressbar->autoheight_ = false;
    progressbar->setbuttonstyle(2);
    progressbar->addbutton("Nav", 19, 0, "nav.toggle", navhint);
    progressbar->addbutton("Bars", 65, 0, "bars.toggle", "Volume Bars | Toggle volume bars");
    progressbar->addbutton("Info", 134, 0, "info.toggle", "Information Panel | Toggle information panel");
    progressbar->addbutton("Settings", 33, 0, "settings.toggle", "Information Panel | Toggle settings sub-panel");
    progressbar->addbutton("", 411, 0, "jump.menu", "Playback Progress|Show options");
  }
  jump = dynamic_cast<tbasicjump*>(bottom->newjump("", "Click and/or drag to adjust playback position", 0, 0));

  // The columns: level bars, navigation, information, level bars.
  cols = main->cols();
  cols->setstyle(0);
  tbasicscroll* c0 = cols->col(0, 40, false);
  col1 = cols->col(1, 600, false);
  tbasicscroll* c2 = cols->col(2, 400, false);
  tbasicscroll* c3 = cols->col(3, 40, false);

  // Column 1, page "folder": the folder toolbar (list C) and the navigator.
  folderbar = dynamic_cast<tbasictoolbar*>(col1->newplaintoolbar("Navigate files and folders on disk"));
  if (folderbar) {
    folderbar->settitle("Play Folder", false, false);
    folderbar->tbasiccontrol::pagename = "folder";
    folderbar->setstandardcolors(false);
    folderbar->addbutton("Refresh", 36, 0, "refresh", "Navigation|Refresh list");
    folderbar->addbutton("Fav", 50, 0, "nav.fav", "Navigation|Show favourites list");
    folderbar->addbutton("Back", 97, 0, "nav.prev", "Navigation|Previous folder");
    folderbar->addbutton("Forward", 98, 0, "nav.next", "Navigation|Next folder");
    folderbar->addbutton("Add", 15, 0, "list.addfile", "Playlist|Add selected file to playlist");
  }
  nav = dynamic_cast<tbasicnav*>(col1->newnav());
  if (nav) {
    nav->setmode(4);
    nav->sethistoryname("tunewick");
    nav->masks = alltypemasks();
    nav->autoheight_ = true;
    nav->setsort(0);
    nav->selectfile = true;
    nav->pagename = "folder";
  }
  // Column 1, page "list": the playlist toolbar and the playlist list.
  listbar = dynamic_cast<tbasictoolbar*>(col1->newplaintoolbar("Navigate files and folders on disk"));
  if (listbar) {
    listbar->settitle("Play List", false, false);
    listbar->tbasiccontrol::pagename = "list";
    listbar->setstandardcolors(false);
    for (const char* n : {"edit", "new", "open", "save as"}) addlistbutton(n);
    listbar->addsep();
    for (const char* n : {"cut", "copy", "copy all", "paste", "replace", "undo"}) addlistbutton(n);
  }
  // The playback mode (list D) in column 1's bottom panel.
  playmode = dynamic_cast<tbasicsel*>(col1->bottompanel()->newsel("Playback Mode", "Playback mode", 0));
  if (playmode) {
    playmode->additem("Once", "once", "Playback Mode|Play selected once");
    playmode->additem("Repeat One", "repeat1", "Playback Mode|Play selected repeatedly");
    playmode->additem("Repeat All", "repeat1", "Playback Mode|Play all repeatedly");
    playmode->additem("All Once", "once", "Playback Mode|Play all once");
    playmode->additem("Random", "repeat1", "Playback Mode|Play randomly");
    playmode->setitemindex(2);
  }
  list = dynamic_cast<tbasicmenu*>(col1->newmenu("", "Select file to play", nullptr, 0));
  if (list) {
    list->pagename = "list";
    list->setliststyle();
    list->keeptop = false;
    list->numberfrom = 0;  // rows read 1., 2., ...
    list->popupallowed = true;
    // A long playlist scrolls inside the room the page has.
    list->maxrows = 1;
    list->autoheight_ = true;
  }

  // Column 2: the information toolbar (list E), the information panel and the settings sub-panel.
  infobar = dynamic_cast<tbasictoolbar*>(c2->newtoolbar(false, "Music Information", "Music information"));
  if (infobar) {
    infobar->addbutton("", 24, 0, "vol.dn", "Volume|Decrease volume");
    infobar->addbutton("Vol 100", 0, 0, "vol.100", "Volume|Reset volume to 100%");
    infobar->addbutton("", 25, 0, "vol.up", "Volume|Increase volume");
  }
  const tgetitemevent rows = tgetitemevent::bind<&tapp::inforowtext>(this);
  infopanel = dynamic_cast<tbasicmenu*>(c2->newvirtuallist("", "Music playback information", 19, 0, &rows));
  if (infopanel) {
    infopanel->tabcolumns = "L100;L500;";
    infopanel->rowfactor = 0.95;
    infopanel->setvirtualpanel();
    // It fills the room above the settings sub-panel and scrolls its blank rows when that is short.
    infopanel->maxrows = 1;
    infopanel->autoheight_ = true;
  }
  tbasicscroll* sub = c2->bottompanel();
  settingspanel = sub;
  if (tbasiccontrol* t = sub->newtitle(0, "Settings", "Settings")) t->vgap = 5;
  sub->vgap = 5;
  // The column set flows between the title and the slider (not docked), so all three show.
  tbasiccols* subcols = dynamic_cast<tbasiccols*>(sub->newcols());
  if (subcols) {
    subcols->setautoheight();
    subcols->vgap = 5;
    tbasicscroll* typecol = subcols->col(0, 30, false);
    // The option set fills the column to its foot: a rounded column would cut its corner cell.
    typecol->cornerstyle = 0;
    filetypes = dynamic_cast<tbasicset*>(typecol->newset(
        "File Types",
        "File Types | Select music file types to list in the Navigation panel (left) | Selecting no file type lists "
        "all music file types",
        0, 0));
    if (filetypes) {
      for (int32_t n = 0; n < snd__typecount; ++n) {
        std::string ext;
        if (!snd__filetype(n, ext)) break;
        filetypes->setoption(n, ext, ext, "File Types|Include \"." + ext + "\" file type in play list", true);
      }
      filetypes->setcolumns(8);
    }
  }
  volume = dynamic_cast<tsimpleint*>(sub->newwavevolume(nullptr, nullptr));
  if (volume) volume->vgap = 5;

  // Columns 0 and 3: the level bars.
  for (tbasicscroll* c : {c0, c3}) {
    c->borderstyle = 2;
    c->setstandardcolors(false);
  }
  leftbars = c0;
  rightbars = c3;
  c0->onpaint = tpaintevent::bind<&tapp::paintleft>(this);
  c3->onpaint = tpaintevent::bind<&tapp::paintright>(this);

  col1->setpage("folder");
}

void tapp::wire() {
  if (!system) return;
  if (tbasiccontrol* m = system->mainwindow()) m->ondropfile = tdropfileevent::bind<&tapp::dropfiles>(this);
  const tnotifyevent click = tnotifyevent::bind<&tapp::onclick>(this);
  if (auto* m = dynamic_cast<tbasicscroll*>(system->mainwindow())) m->toolbar()->onbuttonclick = click;
  for (tbasictoolbar* t : {progressbar, infobar, folderbar, listbar})
    if (t) t->onbuttonclick = click;
  const tpopupevent fill = tpopupevent::bind<&tapp::fillmenu>(this);
  const tcommandevent cmd = tcommandevent::bind<&tapp::menucommand>(this);
  if (nav) {
    nav->onnavclick = click;
    nav->onpopupbefore = fill;
    nav->oncommandbefore = cmd;
  }
  if (list) {
    list->onlistclick = click;
    list->onpopupbefore = fill;
    list->oncommandbefore = cmd;
  }
  if (jump) jump->onjump = click;
  if (playlist) playlist->bindlist(list);
}

void tapp::destroy() {
  try {
    saveall();
    snd__close();
    obj__freeandnil(playlist);
    if (g_player == this) g_player = nullptr;
    if (typeid(*this) == typeid(tapp)) track__add(track__app, -1);
    tbasicapp::destroy();
  } catch (...) {
  }
}

void tapp::savesettings() { storesettings(false); }

// ---- drops --------------------------------------------------------------------------------------------

bool tapp::dropfiles(tobjectex*, const std::string&, const std::string& file, int32_t index, int32_t count) {
  try {
    if (playlist && io__fileexists(file)) {
      if (!dropbatch) {
        dropbatch = true;
        playlist->checkpoint();
        showlist(true);
      }
      playlist->adddropped(-1, "", file);
    }
    const bool last = index >= count - 1;
    if (dropbatch && last && playlist) playlist->rebuildview();
    if (last) dropbatch = false;
  } catch (...) {
  }
  return true;
}

// ---- pages and facts ----------------------------------------------------------------------------------

bool tapp::showinglist() {
  if (!col1 || !listbar) return false;
  // Asked many times on every beat of the tick: compared in place, without lowered copies.
  return txt__equalnocase(col1->currentpage, static_cast<tbasiccontrol*>(listbar)->pagename);
}

void tapp::showlist(bool on) {
  if (!col1) return;
  tbasiccontrol* bar = on ? (tbasiccontrol*)listbar : (tbasiccontrol*)folderbar;
  col1->setpage(bar ? pageof(bar) : std::string(on ? "list" : "folder"));
}

bool tapp::canaddfile() { return !showinglist() && nav && nav->selkind() == nav__file; }

std::string tapp::currentfile() {
  if (showinglist()) return list ? list->itemvalue(list->itemindex) : std::string();
  if (nav && nav->selkind() == nav__file) return nav->selname();
  return std::string();
}

bool tapp::currentisopen() { return isopen(currentfile()); }

bool tapp::isopen(const std::string& file) {
  // The open file's name is the list's own spelling of it (the step opens what the list gives), so
  // an exact match: two names that differ only in case are two files here.
  const std::string open = snd__filename();
  return !open.empty() && open == file;
}

tbasicmenu* tapp::listinuse() {
  const bool fromlist = playing ? playsource == 1 : showinglist();
  if (fromlist) return list;
  return nav ? nav->filelist() : nullptr;
}

void tapp::addtypemask(std::string& masks, const std::string& ext) { masks += "*." + ext + ";"; }

std::string tapp::typemasksex(bool all) {
  std::string m;
  for (int32_t n = 0; n < snd__typecount; ++n) {
    std::string ext;
    if (!snd__filetype(n, ext)) break;
    if (all || (filetypes && filetypes->checked(n))) addtypemask(m, ext);
  }
  if (m.empty() && !all) return typemasksex(true);
  return m;
}

std::string tapp::alltypemasks() {
  std::string m;
  for (int32_t n = 0; n < snd__typecount; ++n) {
    std::string ext;
    if (!snd__filetype(n, ext)) break;
    addtypemask(m, ext);
  }
  return m;
}

std::string tapp::typemasks() {
  // Asked twice a second (the navigator's and the list's filters): made again only when the
  // ticked types changed.
  const uint32_t ticked = filetypes ? filetypes->value() : 0;
  if (!typemasksmade || typemasksof != filetypes || typemasksticked != ticked) {
    typemaskstext = typemasksex(false);
    typemasksmade = true;
    typemasksof = filetypes;
    typemasksticked = ticked;
  }
  return typemaskstext;
}

void tapp::syncnavmasks() {
  if (!nav) return;
  const std::string m = typemasks();
  if (nav->masks != m) {
    nav->masks = m;
    nav->reload();
  }
}

void tapp::syncnavinfo() {
  try {
    if (showinglist()) {
      navfileknown = !currentfile().empty();
    } else if (nav) {
      tnavinfo info;
      nav->selinfo(info);
      // Counted among the folder's files: its crumbs and folders are no files to play.
      navindex = info.group == 2 ? info.groupindex : info.current;
      navcount = info.filecount;
      navkind = info.kind;
      navsize = info.size;
      navfileknown = info.kind == nav__file;
    }
    navfactscounter = navfactscounter + 1;
  } catch (...) {
  }
}

void tapp::addlistbutton(const std::string& name) {
  if (!listbar) return;
  std::string caption, hint, code;
  bool enabled = false;
  int32_t image = 0;
  if (!listcmdinfo(name, false, playlist, caption, enabled, image, hint, code)) {
    app__showerror("List command not found \"" + name + "\"");
    return;
  }
  listbar->addbutton(caption, image, 0, code, "Playlist|" + hint);
}

void tapp::showwarning(const std::string& text) {
  // Shown by the tick: in the constructor the window is neither shown nor running, and a message
  // window opened there would never be seen.
  pendingwarnings.push_back(text);
}

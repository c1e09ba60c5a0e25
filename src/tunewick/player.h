// The player: the one application object. It builds the main window out of the framework's
// controls (header with the transport buttons, navigator and playlist pages, playback mode,
// information panel, file types, volume, seek bar and the two level columns), turns every click,
// menu pick and drop into a command, drives playback from its tick through the playlist step and
// keeps its settings and the auto-saved playlist in the settings folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendgui/app.h"
#include "wendroot/area.h"

class tbasiccontrol;
class tbasictoolbar;
class tbasicmenu;
class tbasicnav;
class tbasicjump;
class tbasicset;
class tbasicsel;
class tbasicscroll;
class tbasiccols;
class tsimpleint;
class tplaylist;
class tstr8;
struct tlistitem;

// What the toolbar buttons were last set from: the bars (and their item counts) and the inputs
// of each button's state, one bit each.
struct tbuttoninputs {
  const tbasictoolbar* bars[5] = {};
  int32_t counts[5] = {};
  uint32_t bits = 0;
  bool operator==(const tbuttoninputs&) const = default;
};

class tapp : public tbasicapp {
 public:
  // ---- controls (owned by the window system)
  tbasiccontrol *leftbars = nullptr, *rightbars = nullptr;
  float leftlevel = 0, rightlevel = 0;
  int32_t leftrow = -1, rightrow = -1;  // the rows the columns' bars were last painted from
  tarea leftshown{0, 0, -1, -1}, rightshown{0, 0, -1, -1};  // the columns' areas at that paint
  tsimpleint* volume = nullptr;
  tplaylist* playlist = nullptr;  // owned
  tbasicsel* playmode = nullptr;
  tbasicset* filetypes = nullptr;
  tbasicjump* jump = nullptr;
  tbasictoolbar *infobar = nullptr, *progressbar = nullptr, *listbar = nullptr, *folderbar = nullptr;
  tbasicnav* nav = nullptr;
  tbasicmenu* list = nullptr;
  tbasicmenu* infopanel = nullptr;
  tbasiccontrol* settingspanel = nullptr;
  tbasicscroll* col1 = nullptr;
  tbasiccols* cols = nullptr;
  // ---- settings and state
  bool showbars = true, shownav = true, showsettings = true, showinfo = true, showlinks = false;
  bool dropbatch = false;
  bool largejumptitle = true, largejump = true, autoplay = true;
  bool stoprequest = false, playrequest = false, playing = false;
  bool building = false, settingsloaded = false;
  int64_t stepdue = 0, buttonsdue = 0, savedue = 0, infodue = 0, barsdue = 0;
  tbuttoninputs buttonsshown;
  // The type masks as last made, and the ticked types they were made from.
  bool typemasksmade = false;
  const tbasicset* typemasksof = nullptr;
  uint32_t typemasksticked = 0;
  std::string typemaskstext;
  std::string playlistseen;
  std::string progresscaption = "Playback Progress";
  std::string infosignature;
  std::string infostill;  // the signature without the position
  std::string infofile;  // the file the information panel named at its last check
  // Each information row as the panel last painted it (its text, and "\1" after a heading), and
  // the panel's area then.
  std::vector<std::string> infopainted;
  tarea infoshown{0, 0, -1, -1};
  std::string lastsaveas;
  std::string currentfile_;
  std::string settingssignature;
  int32_t savedposition = 0;
  int32_t pendingposition = -1;
  double pendingpercent = -1.0;
  int32_t jumpindex = 0, introindex = 0;
  int32_t navfactscounter = 0;
  int32_t navindex = 0, navcount = 0, navkind = 5;
  int64_t navsize = 0;
  bool navfileknown = false;
  int32_t statusmode = 1;
  // The list the playing file came from: 1 the playlist, 0 the navigator. Playback follows that
  // list only, so showing the other page or adding from the folder page never switches the track.
  int32_t playsource = 0;
  // The auto-saved playlist could not be read (it exists): it is never overwritten this run.
  bool playlistlocked = false;
  // The load refused entries: the file as read is kept as "playlist.m3u.bak" before the first save.
  bool keepbackup = false;
  // Warnings kept for the tick, which shows them once the window runs (those of the start on its
  // first turn).
  std::vector<std::string> pendingwarnings;
  // Peak reads asked of the sound unit (diagnostics and tests).
  int64_t peakreads = 0;
  // The last tick changed something (playback, the information shown, a warning, the quit hold),
  // rather than only looking; its other checks ask for the repaints they need themselves.
  bool tickacted = true;

  const char* classname() const override { return "tapp"; }
  virtual tapp* createwith();
  void destroy() override;
  void tick(tobjectex* sender) override;
  int64_t tickdue(int64_t now) override;
  bool tickchanged() const { return tickacted; }
  void savesettings() override;

  // ---- window and facts
  bool dropfiles(tobjectex* sender, const std::string& folder, const std::string& file, int32_t index,
                 int32_t count);
  bool showinglist();
  void showlist(bool on);
  bool canaddfile();
  // The file the information panel's Name row names, which "Add" and "Save As" act on: the playlist's
  // current item on the playlist page, else the navigator's current item when it is a file.
  std::string currentfile();
  bool hascurrentfile() { return !currentfile().empty(); }
  // The sound unit's open file (or the one stopped last) is the current file: its live figures are
  // the current file's, and Rewind, Fast Forward and the seek bar act on it.
  bool currentisopen();
  // The same for a current file already read.
  static bool isopen(const std::string& file);
  // Something to seek in: a file plays, or the open file is the one Play would resume.
  bool canseek() { return playing || currentisopen(); }
  // The navigator's folder at a first start: the RAM disk's root when it holds something, else the
  // user's music folder, else home.
  static std::string defaultfolder();
  static std::string alltypemasks();
  std::string typemasks();
  std::string typemasksex(bool all);
  static void addtypemask(std::string& masks, const std::string& ext);
  void syncnavmasks();
  void syncnavinfo();
  void addlistbutton(const std::string& name);
  // The list control playback follows (see playsource), and the one the transport buttons move.
  tbasicmenu* listinuse();

  // ---- commands and menus
  void onclick(tobjectex* sender);
  bool menucommand(tobjectex* sender, const std::string& name, int32_t value, const std::string& code, int32_t value2);
  void command(tobjectex* sender, const std::string& code);
  // True when a button's state changed.
  bool syncbuttons();
  static bool listcmdinfo(const std::string& name, bool withdots, tplaylist* model, std::string& caption,
                          bool& enabled, int32_t& image, std::string& hint, std::string& code);
  void fillmenu(tobjectex* sender, const std::string& name, tstr8* data, int32_t& flag, std::string& key);
  void addlistmenuitem(tstr8* data, const std::string& name);
  static std::string intromenuhint(int32_t seconds);
  static std::string jumpmenuhint(int32_t seconds);
  bool canprev();
  bool cannext();
  void saveas();
  // Copies the current file to `target` (the save prompt's answer); false with the error text.
  bool saveasto(const std::string& target, std::string& error);
  static int32_t jumpms(int32_t index);
  int32_t jumpmilliseconds() { return jumpms(jumpindex); }

  // ---- settings
  void loadsettings();
  void storesettings(bool saveplaylist);
  void saveall() { storesettings(true); }
  void autosave();
  bool playlistchanged();
  static std::string playlistfilename();
  std::string settingssig();

  // ---- tick, information and level bars
  static int32_t intromilliseconds(int32_t index);
  int32_t intromilliseconds() { return intromilliseconds(introindex); }
  bool inforowtext(tobjectex* sender, int32_t n, tlistitem& item);
  // Row `n` for the current file `file` (reading the current file costs a list item's lookup).
  void inforow(int32_t n, tlistitem& item, const std::string& file);
  // `file`: the current file; `positiononly`: only the position moved since the last check.
  void repaintinfo(const std::string& file, bool positiononly = false);
  void paintlevels(tbasiccontrol* control);
  int32_t levelrow(tbasiccontrol* control, double level);
  void showlevels(double left, double right);
  void paintleft();
  void paintright();
  void playbackstep();
  void showwarning(const std::string& text);

 private:
  void buildwindow();
  // Keeps the main window's minimum size at the GUI's scale (see player.cpp).
  void syncminimum();
  void wire();
};

// The one player object while the program runs (nil before the create hook and after close).
tapp* tw__app();
void tw__setapp(tapp* a);

// The player object in the test process on a headless window system with the fake clock: the window
// it builds, its commands and menus, drops, its settings and the auto-saved playlist, the tick's
// saving and the information rows. Playback itself is heard in the program's own tests
// (playback_test.cpp).
#include "tunewick/player.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/audio_core.h"
#include "platform/audio/audio_keep.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "platform/core/testing_user.h"
#include "tunewick/playlist.h"
#include "tunewick/runplayer.h"
#include "wendctl/choices.h"
#include "wendctl/cols.h"
#include "wendctl/ctltest.h"
#include "wendctl/jump.h"
#include "wendctl/look.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/dialogs.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/ramdisk.h"
#include "wendroot/numtext.h"
#include "wendshell/storage.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendsnd/devices.h"
#include "wendsnd/media.h"
#include "wendsnd/playstep.h"
#include "wendsnd/sound.h"
#include "wendwin/wrappers_misc.h"
#include "wendwin/wrappers_user32.h"

namespace {

namespace fs = std::filesystem;

std::string lx(const std::string& win) { return plat__pathtolinuxlexical(win); }

void writefile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// The messages and questions the dialogs were asked for; questions are answered OK.
std::vector<std::string>& messages() {
  static std::vector<std::string> m;
  return m;
}

class Player : public CtlTest {
 protected:
  tapp* app = nullptr;
  fs::path music;  // three small files the tests add and drop
  fs::path home;   // the user's home folder, empty
  std::string oldhome;
  io__hooks savedio;
  gui__dialogseam saveddialogs;

  void SetUp() override {
    CtlTest::SetUp();
    // A home of the test's own, so that a first start's folder is never the real one.
    const char* h = std::getenv("HOME");
    oldhome = h ? h : "";
    home = fs::path(tw__testdir(std::string("playerhome_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    setenv("HOME", home.c_str(), 1);
    // Messages are kept and questions answered OK, rather than run as windows.
    saveddialogs = gui__dialogs();
    messages().clear();
    gui__dialogseam d = saveddialogs;
    d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                           const std::string&, bool) {
      messages().push_back(text);
      return true;
    };
    d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                     const std::string&, const std::string&) {
      messages().push_back("? " + text);
      return true;
    };
    gui__setdialogseam(d);
    snd__testreset();
    snd__start();
    // The settings folder as the shell names it: the storage folder's "settings".
    savedio = io__gethooks();
    io__hooks io = savedio;
    io.storagefolder = [](const std::string& sub, std::string& path) { app__storagefolder(sub, path); };
    io__sethooks(io);
    music = fs::path(tw__testdir(std::string("player_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) /
            "music";
    fs::create_directories(music);
    for (const char* n : {"a.mp3", "b.ogg", "c.wav"}) writefile(music / n, "x");
  }
  void TearDown() override {
    if (app) {
      tw__setapp(nullptr);
      obj__freeandnil(app);
    }
    plat__testfailreset();
    io__sethooks(savedio);
    gui__setdialogseam(saveddialogs);
    if (oldhome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", oldhome.c_str(), 1);
    snd__stop();
    snd__testreset();
    CtlTest::TearDown();
  }
  // The player as the create hook makes it; `keys` go into the program store first.
  void start(const std::string& keys = "") {
    if (!keys.empty()) {
      tstr8* t = str__newtext(keys);
      gui__prgstore()->fromtext(t);
      str__free(t);
    }
    app = new tapp();
    tw__setapp(app);
    app->createwith();
    ASSERT_NE(app->system, nullptr);
  }
  tbasictoolbar* header() { return dynamic_cast<tbasicscroll*>(app->system->mainwindow())->toolbar_; }
  // Codes of the visible user items of a bar, in slot order.
  static std::vector<std::string> codes(tbasictoolbar* b, bool visibleonly = true) {
    std::vector<std::string> v;
    for (int32_t i = ctl__firstuserslot; i < b->count; ++i)
      if (b->isbuttonat(i) && (!visibleonly || b->visibleat(i))) v.push_back(b->codeat(i));
    return v;
  }
  std::string win(const fs::path& p) { return plat__pathtowin(p.string()); }
  std::string settingsfile() {
    std::string f;
    io__settingsfolder(f);
    return lx(f + "prg-settings.ini");
  }
  std::string playlistfile() { return lx(tapp::playlistfilename()); }
  // Runs the tick at the clock's steps for `ms`.
  void ticks(int64_t ms, int64_t step = 50) {
    for (int64_t t = 0; t <= ms; t += step) {
      app->tick(nullptr);
      advance(step);
    }
  }
  // The playlist becomes these files of the music folder.
  void setlist(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* n : names) text += win(music / n) + "\r\n";
    tstr8* t = str__newtext(text);
    ASSERT_TRUE(app->playlist->loadm3u(t, 0, "", true));
    str__free(t);
  }
  // Plays the selected file for a while and stops it: it stays the sound unit's open file.
  void playthenstop(int64_t ms) {
    app->command(nullptr, "play");
    for (int i = 0; i < 100 && !app->playing; ++i) ticks(50);
    ASSERT_TRUE(app->playing) << snd__steperror();
    ticks(ms);
    app->command(nullptr, "stop");
    ticks(700);
    ASSERT_FALSE(app->playing);
  }
  // One beat, the paint it asks for (through the window's paint message, presented) and what the
  // window then shows.
  std::vector<uint32_t> frame(tbasicsystem* w) {
    advance(60);
    gui__runtimers();
    pump();
    std::vector<uint32_t> px;
    int32_t sw = 0, sh = 0;
    EXPECT_TRUE(plat__testwindowpixels(w->handle, px, sw, sh));
    EXPECT_EQ(sw, w->clientwidth);
    return px;
  }
  tbasicsystem* showinfopanel();
  void loadlist(int32_t n = 3) {
    std::string text;
    const char* names[] = {"a.mp3", "b.ogg", "c.wav"};
    for (int32_t i = 0; i < n; ++i) text += win(music / names[i]) + "\r\n";
    tstr8* t = str__newtext(text);
    ASSERT_TRUE(app->playlist->loadm3u(t, 0, "", true));
    str__free(t);
  }
};

TEST_F(Player, BuildsTheWholeWindowWithItsButtonsAndCodes) {
  start();
  EXPECT_EQ(codes(header()),
            (std::vector<std::string>{"nav.toggle", "show.folder", "show.list", "prev", "rewind", "stop", "play",
                                      "fastforward", "next", "menu", "sys:mixer", "sys:options", "sys:help"}));
  EXPECT_FALSE(header()->buttonenabled("stop"));  // until playback starts
  EXPECT_EQ(codes(app->progressbar),
            (std::vector<std::string>{"nav.toggle", "bars.toggle", "info.toggle", "settings.toggle", "jump.menu"}));
  EXPECT_EQ(app->progressbar->caption, "Playback Progress");
  EXPECT_EQ(codes(app->folderbar),
            (std::vector<std::string>{"refresh", "nav.fav", "nav.prev", "nav.next", "list.addfile"}));
  EXPECT_EQ(codes(app->infobar), (std::vector<std::string>{"vol.dn", "vol.100", "vol.up"}));
  // With the links off the playlist bar shows Edit and Paste only; on, every command.
  EXPECT_EQ(codes(app->listbar), (std::vector<std::string>{"list.edit", "list.paste"}));
  app->command(nullptr, "list.showlinks");
  EXPECT_EQ(codes(app->listbar),
            (std::vector<std::string>{"list.edit", "list.new", "list.open", "list.saveas", "list.cut", "list.copy",
                                      "list.copyall", "list.paste", "list.replace", "list.undo"}));
  EXPECT_EQ(app->listbar->hintof(app->listbar->findcode("list.copyall")), "Playlist|Copy entire playlist to Clipboard");
  // Playback modes and file types.
  ASSERT_NE(app->playmode, nullptr);
  EXPECT_EQ(app->playmode->itemcaption(3), "All Once");
  EXPECT_EQ(app->playmode->itemindex(), 2);
  ASSERT_NE(app->filetypes, nullptr);
  EXPECT_EQ(app->filetypes->count(), snd__typecount);
  std::string ext;
  ASSERT_TRUE(snd__filetype(4, ext));
  EXPECT_EQ(app->filetypes->captionof(4), ext);
  EXPECT_EQ(app->filetypes->hints[4], "File Types|Include \"." + ext + "\" file type in play list");
  EXPECT_TRUE(app->filetypes->checked(24));
  // The information panel, the title icon's frames and the columns' weights.
  EXPECT_EQ(app->infopanel->count, 19);
  EXPECT_EQ(app->infopanel->tabcolumns, "L100;L500;");
  EXPECT_EQ(header()->framecount, 2);
  EXPECT_EQ(header()->frameicons[1], 501);
  EXPECT_EQ(app->cols->colweight(0), 40);
  EXPECT_EQ(app->cols->colweight(1), 600);
  EXPECT_EQ(app->cols->colweight(2), 400);
  EXPECT_EQ(app->nav->mode, 4);
  EXPECT_EQ(app->nav->historyname, "tunewick");
  EXPECT_FALSE(app->showinglist());
  EXPECT_TRUE(appquithold);  // until the tick lets a quit through
}

TEST_F(Player, CommandsAreComparedWithoutCaseAndClamped) {
  start("autoplay: 0\n");
  EXPECT_FALSE(app->playrequest);
  app->command(nullptr, "PLAY");
  EXPECT_TRUE(app->playrequest);
  struct row {
    const char* code;
    int32_t tapp::*field;
    int32_t want;
  };
  const row rows[] = {
      {"intro:9", &tapp::introindex, 4},       {"INTRO:2", &tapp::introindex, 2},
      {"intro:-5", &tapp::introindex, 0},      {"ff:3", &tapp::jumpindex, 3},
      {"ff:77", &tapp::jumpindex, 4},          {"jumpstatus.-1", &tapp::statusmode, 0},
      {"jumpstatus.2", &tapp::statusmode, 2},  {"jumpstatus.9", &tapp::statusmode, 2},
  };
  for (const row& r : rows) {
    app->command(nullptr, r.code);
    EXPECT_EQ(app->*r.field, r.want) << r.code;
  }
  EXPECT_EQ(app->jumpmilliseconds(), 30000);
  EXPECT_EQ(tapp::jumpms(0), 1000);
  EXPECT_EQ(tapp::jumpms(2), 5000);
  EXPECT_EQ(tapp::intromilliseconds(3), 10000);
  EXPECT_EQ(tapp::intromilliseconds(7), 0);
  // Toggles and pages.
  app->command(nullptr, "show.list");
  EXPECT_TRUE(app->showinglist());
  EXPECT_TRUE(header()->markedat(header()->findcode("show.list")));
  app->command(nullptr, "Show.Folder");
  EXPECT_FALSE(app->showinglist());
  app->command(nullptr, "bars.toggle");
  EXPECT_FALSE(app->showbars);
  EXPECT_FALSE(app->cols->colvisible(0));
  EXPECT_FALSE(app->cols->colvisible(3));
  // Column 1 stays whenever the information column is hidden.
  app->command(nullptr, "nav.toggle");
  EXPECT_FALSE(app->cols->colvisible(1));
  app->command(nullptr, "info.toggle");
  EXPECT_TRUE(app->cols->colvisible(1));
  EXPECT_FALSE(app->cols->colvisible(2));
  app->command(nullptr, "no.such.command");  // does nothing
  app->command(nullptr, "stop");
  EXPECT_TRUE(app->stoprequest);
}

TEST_F(Player, VolumeButtonsFollowTheSliderRange) {
  start("autoplay: 0\n");
  app->command(nullptr, "vol.100");
  EXPECT_EQ(app->volume->value(), 100);
  app->command(nullptr, "vol.up");
  EXPECT_EQ(app->volume->value(), 100);
  EXPECT_FALSE(app->infobar->buttonenabled("vol.up"));
  EXPECT_FALSE(app->infobar->buttonenabled("vol.100"));
  app->command(nullptr, "vol.100");
}

// The window keeps a size at which its whole layout reads (the file list keeps rows, the playback
// modes' captions stay apart): asked for 500 x 350, at the GUI's scale or after a change of it, it
// keeps the minimum, and the window manager is told.
TEST_F(Player, TheWindowKeepsAReadableMinimumAtTheGuiScale) {
  start("autoplay: 0\n");
  tbasicsystem* s = app->system;
  s->setshowstate('n');
  const int32_t b = s->frameborder();
  const double scales[] = {1.0, 1.25};
  for (double scale : scales) {
    SCOPED_TRACE(scale);
    gui__setscale(scale);
    app->tick(nullptr);
    ticks(400);  // the buttons' refresh takes the scale
    const int32_t w = (int32_t)(800 * scale) + 2 * b, h = (int32_t)(600 * scale) + 2 * b;
    EXPECT_GE(s->clientwidth, w);
    EXPECT_GE(s->clientheight, h);
    s->setbounds(10, 10, 500, 350);
    EXPECT_EQ(s->clientwidth, w);
    EXPECT_EQ(s->clientheight, h);
    MINMAXINFO mm{};
    win____SendMessageA(s->handle, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
    EXPECT_EQ(mm.ptMinTrackSize.x, w);
    EXPECT_EQ(mm.ptMinTrackSize.y, h);
  }
  gui__setscale(1.0);
}

// A start after a run that left the volume at 40 % shows 40 % on the slider, with every volume
// button enabled, and the buttons' steps are kept for the next run in turn.
TEST_F(Player, AStartShowsTheVolumeTheLastRunLeft) {
  win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the shell's start does
  const std::string state = tw__testdir("player_keptvolume");
  audio::testsetvolumestate(state);
  audio::setvolume(0.4f);
  audio::testflushvolume();
  // This process as a new run starts: at full volume until the layer reads what was kept.
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
  audio::testsetvolumestate(state);
  audio::testreloadvolume();
  start("autoplay: 0\n");
  app->tick(nullptr);
  EXPECT_EQ(app->volume->value(), 40);
  EXPECT_EQ(snd__wavevolume(), 40);
  for (const char* code : {"vol.dn", "vol.100", "vol.up"}) EXPECT_TRUE(app->infobar->buttonenabled(code)) << code;
  app->command(nullptr, "vol.up");
  EXPECT_EQ(app->volume->value(), 45);
  audio::testflushvolume();
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
  audio::testsetvolumestate(state);
  audio::testreloadvolume();
  EXPECT_EQ(snd__wavevolume(), 45);
  audio::testsetvolumestate("");
  audio::setvolume(1.0f);
  win____CoUninitialize();
}

// The list bar's command buttons follow the list as the tick finds it, however the list changed
// (here without a command, as a load from outside does).
TEST_F(Player, ListBarButtonsFollowTheList) {
  start("autoplay: 0\nshow.list: 1\nlist.showlinks: 1\n");
  struct state {
    int32_t entries;  // 0: the list as the start left it; -1: made new by its command
    bool withentries;
  };
  const state states[] = {{0, false}, {3, true}, {-1, false}, {1, true}};
  for (const state& st : states) {
    if (st.entries < 0)
      app->command(nullptr, "list.new");
    else if (st.entries > 0)
      loadlist(st.entries);
    ticks(700);
    for (const char* code : {"list.cut", "list.copy", "list.copyall", "list.saveas"})
      EXPECT_EQ(app->listbar->buttonenabled(code), st.withentries) << code << " with " << st.entries;
    EXPECT_TRUE(app->listbar->buttonenabled("list.new"));
    EXPECT_TRUE(app->listbar->buttonenabled("list.open"));
  }
}

TEST_F(Player, PrevAndNextStayInsideTheList) {
  start("autoplay: 0\n");
  loadlist();
  app->command(nullptr, "show.list");
  app->list->setitemindex(0);
  app->command(nullptr, "prev");
  EXPECT_EQ(app->list->itemindex, 0);
  EXPECT_FALSE(app->canprev());
  for (int i = 0; i < 4; ++i) app->command(nullptr, "next");
  EXPECT_EQ(app->list->itemindex, 2);
  EXPECT_FALSE(app->cannext());
  EXPECT_TRUE(app->canprev());
  // The list counts as used by the user just now, so the playlist step holds its own move.
  EXPECT_LT(app->list->idletime(), 2000);
}

TEST_F(Player, DoubleClickPlaysOnlyWhileStopped) {
  start("autoplay: 0\n");
  loadlist();
  app->command(nullptr, "show.list");
  app->system->doubleclick = true;
  app->command(app->list, "");
  EXPECT_TRUE(app->playrequest);
  app->playrequest = false;
  app->playing = true;
  app->command(app->list, "");
  EXPECT_FALSE(app->playrequest);
  app->playing = false;
  app->system->doubleclick = false;
  app->command(app->list, "");
  EXPECT_FALSE(app->playrequest);
}

TEST_F(Player, DropBatchCheckpointsOnceAndSkipsMissingFiles) {
  start("autoplay: 0\n");
  const int32_t rebuilds = app->playlist->changecounter;
  const std::string a = win(music / "a.mp3"), gone = win(music / "gone.mp3"), c = win(music / "c.wav");
  EXPECT_TRUE(app->dropfiles(nullptr, "", a, 0, 3));
  EXPECT_TRUE(app->showinglist());
  EXPECT_TRUE(app->dropfiles(nullptr, "", gone, 1, 3));
  EXPECT_EQ(app->playlist->changecounter, rebuilds);  // not before the last file
  EXPECT_TRUE(app->dropfiles(nullptr, "", c, 2, 3));
  EXPECT_EQ(app->playlist->changecounter, rebuilds + 1);
  EXPECT_EQ(app->playlist->count(), 2);
  EXPECT_FALSE(app->dropbatch);
  // One undo takes the whole batch away.
  app->command(nullptr, "list.undo");
  EXPECT_EQ(app->playlist->count(), 0);
}

TEST_F(Player, DroppedPlaylistIsAppendedAndUndoneInOneStep) {
  start("autoplay: 0\n");
  loadlist(1);
  writefile(music / "two.m3u", "#EXTM3U\r\nb.ogg\r\nc.wav\r\n");
  app->dropfiles(nullptr, "", win(music / "two.m3u"), 0, 1);
  ASSERT_EQ(app->playlist->count(), 3);
  int32_t len;
  std::string title, name;
  app->playlist->entry(2, len, title, name);
  EXPECT_EQ(name, win(music / "c.wav"));
  app->command(nullptr, "LIST.UNDO");
  EXPECT_EQ(app->playlist->count(), 1);
}

TEST_F(Player, NoTickedTypeListsEveryType) {
  start("autoplay: 0\n");
  app->filetypes->setvalue(0);
  EXPECT_EQ(app->typemasks(), tapp::alltypemasks());
  app->filetypes->setvalue(1u << 4);
  std::string ext;
  snd__filetype(4, ext);
  EXPECT_EQ(app->typemasks(), "*." + ext + ";");
  app->syncnavmasks();
  EXPECT_EQ(app->nav->masks, "*." + ext + ";");
  // The tick hands the playlist's view the same filter.
  ticks(600);
  EXPECT_EQ(app->playlist->viewfilter, "*." + ext + ";");
}

TEST_F(Player, SettingsLoadWithDefaultsAndClamps) {
  start("intro: 7\nmode: -3\nname: C:\\music\\deep\\song.mp3\nff: 2\njumpstatus: 5\nother: kept?\n");
  EXPECT_EQ(app->introindex, 4);
  EXPECT_EQ(app->playmode->itemindex(), 0);
  EXPECT_EQ(app->jumpindex, 2);
  EXPECT_EQ(app->statusmode, 2);
  tvars8* store = gui__prgstore();
  EXPECT_EQ(store->gettext("name"), "song.mp3");
  EXPECT_FALSE(store->exists("other"));  // the store holds exactly the player's keys
  EXPECT_TRUE(store->getbool("autoplay"));
  EXPECT_EQ(store->getint("formats"), 2147483647);
  EXPECT_EQ(store->gettext("folder"), win(home) + "\\");  // no music folder: home
  EXPECT_TRUE(app->playrequest);  // autoplay
  app->storesettings(false);
  const std::string text = tw__readall(settingsfile());
  EXPECT_NE(text.find("intro: 4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mode: 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("nav.sort: 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("other"), std::string::npos) << text;
}

TEST_F(Player, TheSignatureSavesWithinHalfASecond) {
  start("autoplay: 0\n");
  ticks(100);  // the first autosave always writes
  ASSERT_TRUE(fs::exists(settingsfile()));
  fs::remove(settingsfile());
  // The settings sub-panel alone is not in the signature: saved with the next change or at exit.
  app->command(nullptr, "settings.toggle");
  ticks(1000);
  EXPECT_FALSE(fs::exists(settingsfile()));
  app->command(nullptr, "info.toggle");
  ticks(500);
  ASSERT_TRUE(fs::exists(settingsfile()));
  const std::string text = tw__readall(settingsfile());
  EXPECT_NE(text.find("showinfo: 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("showsettings: 0\n"), std::string::npos) << text;
}

TEST_F(Player, TheAutoSavedPlaylistComesBack) {
  start("autoplay: 0\n");
  loadlist();
  app->list->setitemindex(1);
  tw__setapp(nullptr);
  obj__freeandnil(app);  // saves settings and playlist
  ASSERT_TRUE(fs::exists(playlistfile()));
  const std::string saved = tw__readall(playlistfile());
  EXPECT_EQ(saved.rfind("#EXTM3U\r\n", 0), 0u) << saved;
  start();
  EXPECT_EQ(app->playlist->count(), 3);
  EXPECT_EQ(app->list->itemindex, 1);
  // A removed file is written again at the next change (or at exit).
  fs::remove(playlistfile());
  app->command(nullptr, "show.list");
  app->command(nullptr, "list.cut");
  ticks(600);
  EXPECT_TRUE(fs::exists(playlistfile()));
  EXPECT_EQ(app->playlist->count(), 2);
}

// The navigator's folder and file and the auto-saved playlist, named in the listings by forms that
// follow their folders' names (Latin letters for another script, "~1" beside a look-alike), are kept
// by their own names: after look-alikes of the folder and of the file join, a new start shows the
// same folder and file and the list plays the same files.
TEST_F(Player, TheNavigatorsPlaceAndTheAutoSavedListKeepTheirFilesWhenLookAlikesJoin) {
  const std::string cyr = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";  // Cyrillic
  const fs::path folder = music / cyr;
  fs::create_directories(music / "Kino");
  fs::create_directories(folder);
  writefile(folder / ("01 " + cyr + ".mp3"), "first");
  writefile(folder / "01 Kino.mp3", "second");
  const std::string shownfolder = win(folder), shownfile = win(folder / ("01 " + cyr + ".mp3"));
  ASSERT_EQ(shownfolder, win(music) + "\\Kino~1");
  ASSERT_EQ(shownfile, shownfolder + "\\01 Kino~1.mp3");
  auto realof = [](const std::string& shown) {
    plat__resolved r;
    return plat__pathlookup(shown, r) == 0 && r.exists ? r.linux : std::string("<none>");
  };
  start("autoplay: 0\n");
  app->nav->setfile(shownfile);
  run({app->nav}, 200);
  ASSERT_EQ(app->nav->selname(), shownfile);
  setlist({});
  std::string e;
  ASSERT_TRUE(app->playlist->addfile(shownfile, e)) << e;
  ASSERT_TRUE(app->playlist->addfile(shownfolder + "\\01 Kino.mp3", e)) << e;
  tw__setapp(nullptr);
  obj__freeandnil(app);  // saves settings and playlist
  const std::string settings = tw__readall(settingsfile());
  EXPECT_NE(settings.find("folder: " + folder.string() + "/\n"), std::string::npos) << settings;
  // The file by its whole path on disk: a bare name could not tell bytes of no UTF-8 from 1252.
  EXPECT_NE(settings.find("name: " + (folder / ("01 " + cyr + ".mp3")).string() + "\n"), std::string::npos) << settings;

  // Look-alikes of the folder and of the file (Latin letters with one Cyrillic "o") take the forms.
  const std::string lo = "Kin\xD0\xBE";
  fs::create_directories(music / lo);
  writefile(folder / ("01 " + lo + ".mp3"), "look-alike");
  ASSERT_NE(win(folder), shownfolder);
  ASSERT_NE(realof(shownfile), (folder / ("01 " + cyr + ".mp3")).string());

  gui__prgstore()->clear();
  start(settings);
  run({app->nav}, 200);
  std::string navfolder = app->nav->folder();
  if (!navfolder.empty() && navfolder.back() == '\\') navfolder.pop_back();
  EXPECT_EQ(realof(navfolder), folder.string());
  EXPECT_EQ(realof(app->nav->selname()), (folder / ("01 " + cyr + ".mp3")).string());
  ASSERT_EQ(app->playlist->count(), 2);
  int32_t length;
  std::string title, name;
  ASSERT_TRUE(app->playlist->entry(0, length, title, name));
  EXPECT_EQ(realof(name), (folder / ("01 " + cyr + ".mp3")).string());
  ASSERT_TRUE(app->playlist->entry(1, length, title, name));
  EXPECT_EQ(realof(name), (folder / "01 Kino.mp3").string());
}

// The navigator's file is kept by its bare shown name only where that is plain ASCII: a UTF-8 name
// whose shown 1252 bytes are UTF-8 too ("\xC3\x83\xC2\xA9.mp3" shows as the bytes of "\xC3\xA9.mp3")
// would be read back as that other name, and a file of that name may join the folder.
TEST_F(Player, TheNavigatorsFileWhoseShownBytesReadAsAnotherNameKeepsItsFile) {
  const fs::path folder = music / "shown";
  fs::create_directories(folder);
  const fs::path file = folder / "\xC3\x83\xC2\xA9.mp3";
  writefile(file, "first");
  const std::string shownfile = win(file);
  ASSERT_EQ(shownfile, win(folder) + "\\\xC3\xA9.mp3");
  start("autoplay: 0\n");
  app->nav->setfile(shownfile);
  run({app->nav}, 200);
  ASSERT_EQ(app->nav->selname(), shownfile);
  tw__setapp(nullptr);
  obj__freeandnil(app);  // saves settings
  const std::string settings = tw__readall(settingsfile());
  EXPECT_NE(settings.find("name: " + file.string() + "\n"), std::string::npos) << settings;

  writefile(folder / "\xC3\xA9.mp3", "look-alike");
  gui__prgstore()->clear();
  start(settings);
  run({app->nav}, 200);
  plat__resolved r;
  ASSERT_EQ(plat__pathlookup(app->nav->selname(), r), 0u) << app->nav->selname();
  EXPECT_EQ(r.linux, file.string());
}

TEST_F(Player, AnUnreadablePlaylistIsNeverOverwritten) {
  fs::create_directories(fs::path(settingsfile()).parent_path());
  const std::string original = "#EXTM3U\r\n" + win(music / "a.mp3") + "\r\n";
  writefile(playlistfile(), original);
  plat__testfail("ReadFile", ERROR_ACCESS_DENIED, 1000, "playlist.m3u");
  start("autoplay: 0\n");
  plat__testfailreset();
  EXPECT_TRUE(app->playlistlocked);
  EXPECT_EQ(app->playlist->count(), 0);
  loadlist(2);
  ticks(600);
  tw__setapp(nullptr);
  obj__freeandnil(app);
  EXPECT_EQ(tw__readall(playlistfile()), original);
}

// An auto-saved playlist no list could be (a 1.5 GB file of zero bytes after its first line, sparse)
// is set aside unread among the backups: the player starts at once with an empty list, says so once,
// and saves a fresh list at the next change. Opening such a file says why and changes nothing.
TEST_F(Player, ADamagedAutoSavedPlaylistIsSetAsideUnread) {
  const fs::path file = playlistfile();
  fs::create_directories(file.parent_path());
  const int64_t huge = 1536LL << 20;
  writefile(file, "#EXTM3U\r\n");
  fs::resize_file(file, huge);
  start("autoplay: 0\n");
  EXPECT_FALSE(app->playlistlocked);
  EXPECT_EQ(app->playlist->count(), 0);
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(app->pendingwarnings.size(), 1u);
  EXPECT_NE(app->pendingwarnings[0].find("zero bytes"), std::string::npos) << app->pendingwarnings[0];
  // Kept whole among the backups.
  int kept = 0;
  std::error_code ec;
  const fs::path backups = file.parent_path().parent_path() / "backups";
  for (auto it = fs::recursive_directory_iterator(backups, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->file_size() == (uintmax_t)huge) {
      ++kept;
      EXPECT_NE(app->pendingwarnings[0].find(it->path().filename().string()), std::string::npos);
      fs::remove(it->path());
    }
  EXPECT_EQ(kept, 1);
  ticks(200);
  EXPECT_TRUE(messages().size() == 1 && messages()[0].find("zero bytes") != std::string::npos)
      << (messages().empty() ? "" : messages()[0]);
  // The next change saves a fresh list.
  loadlist(2);
  ticks(600);
  EXPECT_LT(fs::file_size(file), 1000u);
  // An Open of such a file says why, and the list stays.
  const fs::path damaged = music / "damaged.m3u";
  writefile(damaged, "#EXTM3U\r\n");
  fs::resize_file(damaged, huge);
  std::string error;
  EXPECT_FALSE(app->playlist->loadfromfile(win(damaged), 0, false, true, error));
  EXPECT_EQ(error.rfind("Damaged playlist: it holds zero bytes", 0), 0u) << error;
  EXPECT_EQ(app->playlist->count(), 2);
  EXPECT_EQ(fs::file_size(damaged), (uintmax_t)huge);
  fs::remove(damaged);
}

TEST_F(Player, RefusedEntriesKeepTheFileAsABackup) {
  fs::create_directories(fs::path(settingsfile()).parent_path());
  // The second entry is a network name, which the playlist refuses.
  const std::string original = "#EXTM3U\r\n" + win(music / "a.mp3") + "\r\nhttp://example.invalid/x.mp3\r\n";
  writefile(playlistfile(), original);
  start("autoplay: 0\n");
  EXPECT_TRUE(app->keepbackup);
  EXPECT_EQ(app->playlist->count(), 1);
  app->storesettings(true);
  EXPECT_EQ(tw__readall(playlistfile() + ".bak"), original);
  EXPECT_NE(tw__readall(playlistfile()), original);
  EXPECT_FALSE(app->keepbackup);
}

TEST_F(Player, SaveAsCopiesAndNeverTruncatesTheSource) {
  start("autoplay: 0\n");
  writefile(music / "a.mp3", std::string(100000, 'm'));
  loadlist(1);
  app->command(nullptr, "show.list");
  app->list->setitemindex(0);
  std::string error;
  ASSERT_TRUE(app->saveasto(win(music / "copy.mp3"), error)) << error;
  EXPECT_EQ(fs::file_size(music / "copy.mp3"), 100000u);
  // The same file under another spelling (a link) is refused and left whole.
  fs::create_symlink(music / "a.mp3", music / "link.mp3");
  EXPECT_FALSE(app->saveasto(win(music / "link.mp3"), error));
  EXPECT_EQ(fs::file_size(music / "a.mp3"), 100000u);
  EXPECT_TRUE(app->saveasto(win(music / "a.mp3"), error));
  EXPECT_EQ(fs::file_size(music / "a.mp3"), 100000u);
}

TEST_F(Player, InformationRowsWithoutAFile) {
  start("autoplay: 0\n");
  tlistitem it;
  auto row = [&](int32_t n) {
    it = tlistitem();
    app->inforowtext(app->infopanel, n, it);
    return it.caption;
  };
  EXPECT_EQ(row(0), "Technical");
  EXPECT_TRUE(it.heading);
  EXPECT_EQ(row(3), "Name\t-");
  EXPECT_EQ(row(4), "Folder\t-");
  EXPECT_EQ(row(5), "Size\t-");
  EXPECT_EQ(row(6), "File\t-");
  EXPECT_EQ(row(9), "Elapsed\t00s 000ms");
  // Nothing known has no length: no 1 ms track is shown.
  EXPECT_EQ(row(10), "Remaining\t00s 000ms");
  EXPECT_EQ(row(11), "Total\t00s 000ms");
  EXPECT_EQ(row(12), "Intro Mode\tOff");
  app->command(nullptr, "intro:4");
  EXPECT_EQ(row(12), "Intro Mode\tFirst 30 seconds");
  EXPECT_EQ(row(13), "State\tStopped");
  EXPECT_EQ(row(18), "");
  EXPECT_FALSE(it.heading);
}

// On the folder page the File row counts the folder's files, not its crumbs and folders.
TEST_F(Player, TheFileRowCountsTheFoldersFiles) {
  start("autoplay: 0\n");
  fs::create_directories(music / "sub");
  app->command(nullptr, "show.folder");
  app->nav->setfolder(win(music) + "\\");
  run({app->nav}, 200);
  int32_t b = -1;
  ASSERT_TRUE(app->nav->filelist()->findvalue("b.ogg", b));
  ASSERT_GT(b, 2);
  app->nav->setitemindex(b);
  app->syncnavinfo();
  tlistitem it;
  app->inforowtext(app->infopanel, 6, it);
  EXPECT_EQ(it.caption, "File\t2 / 3");
  // A folder row is no file.
  app->nav->setitemindex(0);
  app->syncnavinfo();
  it = tlistitem();
  app->inforowtext(app->infopanel, 6, it);
  EXPECT_EQ(it.caption, "File\t-");
}

// The file types fill their column to its foot: the ticked cell in the set's bottom-left corner is
// drawn whole, not cut round by the column's or the set's corners.
TEST_F(Player, TheFileTypesCornerCellIsWhole) {
  start("autoplay: 0\nshowsettings: 1\nformats: 2147483647\n");
  tbasicsystem* w = app->system;
  w->setshowstate('n');
  w->setboundsex(210, 50, 1500, 980, true);
  for (int i = 0; i < 5; ++i) {
    pump();
    ticks(100);
    w->repaintall();
    w->paintall();
  }
  auto back = [&](int32_t x, int32_t y) {
    twinbmp* b = w->backbuffer1;
    const uint8_t* p = b->rowat(y) + x * (b->bits / 8);
    return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
  };
  tbasicset* s = app->filetypes;
  ASSERT_TRUE(s->visible);
  const tarea& h = s->hitareas[snd__typecount - 1];
  ASSERT_TRUE(area__valid(h));
  ASSERT_EQ(h.left, s->hitareas[0].left) << "the last type starts a row";
  tpaintinfo pi;
  s->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const uint32_t fill = rgb(lk.textcolor);
  int32_t y = s->area.top + h.bottom;
  while (y > s->area.top + h.top && back(s->area.left + h.left + 2, y) != fill) --y;
  ASSERT_GE(y, s->area.top + h.bottom - 3) << "no fill near the cell's foot";
  EXPECT_EQ(back(s->area.left + h.left, y), fill) << "the corner pixel";
}

TEST_F(Player, MenusHoldTheirListsByPage) {
  start("autoplay: 0\n");
  auto fill = [&](const std::string& name) {
    tstr8* d = str__new();
    gui__menustart(d);
    int32_t flag = 0;
    std::string key;
    app->fillmenu(nullptr, name, d, flag, key);
    gui__menufinish(d);
    EXPECT_EQ(key, "history." + name);
    std::vector<std::string> v;
    for (int32_t i = 0; i < gui__menucount(d); ++i) {
      tmenuitem m;
      gui__menureaditem(d, i, m);
      v.push_back(m.heading ? "#" + m.caption : m.code + "@" + std::to_string(m.image));
      if (m.separator) v.push_back("-");  // a separator is drawn after its item
    }
    str__free(d);
    return v;
  };
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  const auto folder = fill("");
  EXPECT_EQ(folder.front(), "#Play Options");
  EXPECT_TRUE(has(folder, "refresh@36"));
  EXPECT_TRUE(has(folder, "intro:0@61"));  // the chosen intro
  EXPECT_TRUE(has(folder, "intro:4@62"));
  EXPECT_TRUE(has(folder, "autoplay@4"));  // off
  EXPECT_FALSE(has(folder, "#Play List Options"));
  const auto jumpmenu = fill("jump.menu");
  EXPECT_EQ(jumpmenu.front(), "#Playback Progress Bar");
  EXPECT_TRUE(has(jumpmenu, "largejump@5"));
  EXPECT_TRUE(has(jumpmenu, "jumpstatus.1@61"));
  EXPECT_FALSE(has(jumpmenu, "#Play Options"));
  const auto edit = fill("playlist");
  EXPECT_EQ(edit.front(), "#Play List Options");
  EXPECT_TRUE(has(edit, "list.saveas@8")) << ::testing::PrintToString(edit);
  app->command(nullptr, "show.list");
  const auto listmenu = fill("");
  EXPECT_FALSE(has(listmenu, "refresh@36"));
  EXPECT_TRUE(has(listmenu, "#Play List Options"));
  EXPECT_EQ(tapp::jumpmenuhint(1), "Select to rewind and fast forward by 1 second");
  EXPECT_EQ(tapp::jumpmenuhint(30), "Select to rewind and fast forward by 30 seconds");
  // A navigator code from a menu is the navigator's; any other runs here.
  EXPECT_FALSE(app->menucommand(nullptr, "", 0, "NAV.fav", 0));
  EXPECT_TRUE(app->menucommand(nullptr, "", 0, "intro:1", 0));
  EXPECT_EQ(app->introindex, 1);
}

TEST_F(Player, FolderCommandOpensOnlyAFolderAsOneArgument) {
  start("autoplay: 0\n");
  std::vector<std::vector<std::string>> spawned;
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  app->nav->setfolder(win(music) + "\\");
  run({app->nav}, 200);
  app->command(nullptr, "folder");
  plat__testshellspawn({});
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].size(), 2u);
  EXPECT_EQ(spawned[0].back(), music.string());
}

// A quiet, stopped player is woken only when its tick names work, a few times a second, and a
// tick that only looked does not count as activity; what it does still happens on time.
TEST_F(Player, AStoppedPlayerGathersItsChecksAndSaysWhenItOnlyLooked) {
  start("autoplay: 0\n");
  ticks(2000);
  int32_t wakes = 0, acted = 0;
  const int64_t end = clockms + 10000;
  bool toggled = false;
  int64_t toggledat = 0;
  while (clockms < end) {
    const int64_t due = app->tickdue(clockms);
    ASSERT_GT(due, clockms);
    // Nothing waits more than the gathering's 200 ms past its own time.
    for (int64_t d : {app->infodue, app->buttonsdue, app->savedue, app->barsdue, app->stepdue})
      EXPECT_LE(due, d + 200);
    advance(due - clockms);
    app->tick(nullptr);
    ++wakes;
    acted += app->tickchanged();
    if (!toggled && clockms > end - 5000) {
      fs::remove(settingsfile());
      app->command(nullptr, "info.toggle");
      toggled = true;
      toggledat = clockms;
    }
    if (toggled && toggledat > 0 && fs::exists(settingsfile())) {
      EXPECT_LE(clockms - toggledat, 700);  // the signature's 500 ms, at most 200 late
      toggledat = 0;
    }
  }
  // Twice a second, the checks falling due together (seven distinct times a second without the
  // gathering, two to three when each kept its own time).
  EXPECT_LE(wakes, 22);
  EXPECT_EQ(toggledat, 0) << "the changed settings were never saved";
  EXPECT_LE(acted, 2);   // only the ticks that saw the information change
  // A change the information panel shows is the tick's doing.
  ++app->navfactscounter;
  advance(app->infodue - clockms);
  app->tick(nullptr);
  EXPECT_TRUE(app->tickchanged());
}

// While a file plays, the playback step, the information panel, the buttons and the saving step
// come on the level bars' frames, so the window wakes once a frame; none comes later than its
// period after its last run.
TEST_F(Player, APlayingPlayersStepsComeOnTheLevelFrames) {
  writefile(music / "one.wav", tw__tonewav(440, 20000));
  start("autoplay: 0\nshow.list: 1\nshowbars: 1\n");
  setlist({"one.wav"});
  app->command(nullptr, "play");
  for (int i = 0; i < 100 && !app->playing; ++i) ticks(50);
  ASSERT_TRUE(app->playing) << snd__steperror();
  const struct {
    const char* what;
    int64_t tapp::*due;
    int64_t period;
  } steps[] = {{"step", &tapp::stepdue, 100},
               {"information", &tapp::infodue, 350},
               {"buttons", &tapp::buttonsdue, 350},
               {"saving", &tapp::savedue, 500}};
  int64_t last[4] = {0, 0, 0, 0};
  int32_t wakes = 0;
  const int64_t start = clockms + 500, end = start + 3000;  // the start's steps settle first
  while (clockms < end) {
    const int64_t due = std::max(app->tickdue(clockms), clockms);
    advance(due - clockms);
    if (clockms < start) {
      app->tick(nullptr);
      continue;
    }
    const int64_t was[4] = {app->*steps[0].due, app->*steps[1].due, app->*steps[2].due, app->*steps[3].due};
    app->tick(nullptr);
    ++wakes;
    for (int32_t i = 0; i < 4; ++i) {
      if (app->*steps[i].due == was[i]) continue;
      SCOPED_TRACE(steps[i].what);
      if (last[i] > 0) {
        EXPECT_LE(clockms - last[i], steps[i].period) << "ran later than its period";
      }
      last[i] = clockms;
    }
  }
  ASSERT_TRUE(app->playing && snd__isplaying());
  for (int64_t l : last) EXPECT_GT(l, 0);
  EXPECT_LE(wakes, 3 * 31) << "steps woke the window between the frames";
  app->command(nullptr, "stop");
  ticks(700);
}

// The first save (it always writes, and waits for the disk) comes after the window's first frame,
// and at most a second late when no frame comes.
TEST_F(Player, TheFirstSaveWaitsForTheFirstFrame) {
  start("autoplay: 0\n");
  app->system->setshowstate('n');
  ASSERT_TRUE(app->system->visible());
  app->system->painted = false;
  ticks(600);
  EXPECT_FALSE(fs::exists(settingsfile()));
  app->system->painted = true;
  ticks(50);
  EXPECT_TRUE(fs::exists(settingsfile()));
  // A window that never shows its first frame still saves.
  tw__setapp(nullptr);
  obj__freeandnil(app);  // saves once more
  fs::remove(settingsfile());
  start("autoplay: 0\n");
  app->system->setshowstate('n');
  app->system->painted = false;
  ticks(1100);
  EXPECT_TRUE(fs::exists(settingsfile()));
}

// A warning found while the settings load (a playlist with entries that could not be loaded, or
// one that could not be read) is shown by the first tick, once the window runs: never from the
// constructor, where a message window would not be seen.
TEST_F(Player, StartWarningsComeUpOnTheFirstTick) {
  fs::create_directories(fs::path(settingsfile()).parent_path());
  const struct {
    const char* refused;
    const char* says;
  } lists[] = {
      {"http://example.invalid/x.mp3\r\n", "holds 1 entry that could not be loaded"},
      {"http://example.invalid/x.mp3\r\nhttp://example.invalid/y.mp3\r\n", "holds 2 entries that could not be loaded"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.says);
    writefile(playlistfile(), "#EXTM3U\r\n" + win(music / "a.mp3") + "\r\n" + l.refused);
    start("autoplay: 0\n");
    EXPECT_TRUE(messages().empty()) << "shown while the window was being built: " << messages().front();
    app->tick(nullptr);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(l.says), std::string::npos) << messages()[0];
    ticks(1000);
    EXPECT_EQ(messages().size(), 1u) << "shown once";
    tw__setapp(nullptr);
    obj__freeandnil(app);
    messages().clear();
  }

  plat__testfail("ReadFile", ERROR_ACCESS_DENIED, 1000, "playlist.m3u");
  start("autoplay: 0\n");
  plat__testfailreset();
  EXPECT_TRUE(messages().empty());
  app->tick(nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("could not be read"), std::string::npos) << messages()[0];
}

// A first start (no saved folder) opens the navigator on the user's music folder, else on home; the
// RAM disk's root only while the disk holds something. A saved folder is kept.
TEST_F(Player, AFirstStartOpensTheMusicFolderElseHome) {
  start("autoplay: 0\n");
  EXPECT_EQ(gui__prgstore()->gettext("folder"), win(home) + "\\");
  run({app->nav}, 200);
  EXPECT_EQ(app->nav->folder(), win(home) + "\\");
  tw__setapp(nullptr);
  obj__freeandnil(app);
  fs::create_directories(home / "Music");
  gui__prgstore()->clear();
  start("autoplay: 0\n");
  run({app->nav}, 200);
  EXPECT_EQ(app->nav->folder(), win(home / "Music") + "\\");
  tw__setapp(nullptr);
  obj__freeandnil(app);
  // A saved folder stays, whatever the default.
  start("autoplay: 0\nfolder: " + win(music) + "\\\n");
  run({app->nav}, 200);
  EXPECT_EQ(app->nav->folder(), win(music) + "\\");
  tw__setapp(nullptr);
  obj__freeandnil(app);
  // The RAM disk's root while it holds a file.
  const bool ramwas = io__ramenabled();
  io__ramsetenabled(true);
  tstr8* b = str__newtext("x");
  std::string error;
  const bool stored = io__ramstore("!:\\tone.mp3", b, error);
  str__free(b);
  EXPECT_EQ(tapp::defaultfolder(), stored ? "!:\\" : win(home / "Music") + "\\") << error;
  io__ramdelete("!:\\tone.mp3");
  io__ramsetenabled(ramwas);
  EXPECT_EQ(tapp::defaultfolder(), win(home / "Music") + "\\");
}

// The information panel tells of the file its Name row names: the open file's live figures when
// it is the one selected, else the selected file's size from the disk and no times; a new
// selection shows within the panel's check. "Add" and "Save As" act on that same file.
TEST_F(Player, TheInformationRowsTellOfTheFileTheNameRowNames) {
  writefile(music / "one.wav", tw__tonewav(440, 1000));
  writefile(music / "two.wav", tw__tonewav(660, 3000));
  const int64_t onesize = (int64_t)fs::file_size(music / "one.wav"), twosize = (int64_t)fs::file_size(music / "two.wav");
  start("autoplay: 0\nshow.list: 1\n");
  setlist({"one.wav", "two.wav", "gone.wav"});
  auto row = [&](int32_t n) {
    tlistitem it;
    app->inforowtext(app->infopanel, n, it);
    return it.caption;
  };
  auto sizetext = [](int64_t n) { return num__bytestextb(n, true) + "  ( " + num__bytestextmb(n, true) + " )"; };
  // Play the first file, then stop: it stays the open file.
  app->list->setitemindex(0);
  playthenstop(300);
  if (HasFatalFailure()) return;
  ASSERT_EQ(snd__filename(), win(music / "one.wav"));
  EXPECT_EQ(row(3), "Name\tone.wav");
  EXPECT_EQ(row(5), "Size\t" + sizetext(onesize));
  EXPECT_EQ(row(11), "Total\t01s 000ms");
  EXPECT_NE(row(9), "Elapsed\t-");
  // Another file selected: its own size, no times.
  const int32_t counter = app->navfactscounter;
  app->list->setitemindex(1);
  std::string sigbefore = app->infosignature;
  ticks(800);
  EXPECT_NE(app->infosignature, sigbefore) << "the panel is drawn again for the new selection";
  EXPECT_GT(app->navfactscounter, counter);
  EXPECT_EQ(row(3), "Name\ttwo.wav");
  EXPECT_EQ(row(5), "Size\t" + sizetext(twosize));
  for (int32_t n : {9, 10, 11}) EXPECT_EQ(row(n).substr(row(n).find('\t')), "\t-") << row(n);
  EXPECT_EQ(row(6), "File\t2 / 3");
  // A file that is not there has no size.
  app->list->setitemindex(2);
  EXPECT_EQ(row(3), "Name\tgone.wav");
  EXPECT_EQ(row(5), "Size\t-");
  // Save As copies the file named, whatever the open file is.
  app->list->setitemindex(1);
  std::string error;
  ASSERT_TRUE(app->saveasto(win(music / "copy.wav"), error)) << error;
  EXPECT_EQ((int64_t)fs::file_size(music / "copy.wav"), twosize);
  // On the folder page, Add adds the file the Name row names there.
  app->command(nullptr, "show.folder");
  app->nav->setfolder(win(music) + "\\");
  run({app->nav}, 200);
  int32_t two = -1;
  ASSERT_TRUE(app->nav->filelist()->findvalue("two.wav", two));
  app->nav->setitemindex(two);
  EXPECT_EQ(row(3), "Name\ttwo.wav");
  EXPECT_EQ(row(5), "Size\t" + sizetext(twosize));
  const int32_t before = app->playlist->count();
  app->command(nullptr, "list.addfile");
  ASSERT_EQ(app->playlist->count(), before + 1);
  int32_t len = 0;
  std::string title, name;
  app->playlist->entry(before, len, title, name);
  EXPECT_EQ(name, win(music / "two.wav"));
}

// With nothing to play (the playlist made new after a file played) Rewind and Fast Forward are
// disabled and the seek bar reads nothing; after Stop on the same file, Play would resume it, so
// they stay.
TEST_F(Player, NothingToPlayLeavesNoSeekingAndAnEmptySeekBar) {
  writefile(music / "one.wav", tw__tonewav(440, 2000));
  start("autoplay: 0\nshow.list: 1\nlist.showlinks: 1\n");
  setlist({"one.wav"});
  playthenstop(600);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(header()->buttonenabled("fastforward"));
  EXPECT_GT(app->jump->total, 1);
  // New: the question is answered OK and the list is empty.
  app->command(nullptr, "list.new");
  ASSERT_EQ(app->playlist->count(), 0);
  EXPECT_EQ(messages().back(), "? Clear current playlist?");
  ticks(700);
  EXPECT_FALSE(header()->buttonenabled("rewind"));
  EXPECT_FALSE(header()->buttonenabled("fastforward"));
  EXPECT_LE(app->jump->total, 1) << "the read-out shows " << app->jump->position << " of " << app->jump->total;
  // Fast Forward asked anyway moves nothing.
  const int32_t at = snd__position();
  app->command(nullptr, "fastforward");
  EXPECT_EQ(snd__position(), at);
  // The file back in the list and selected: Play would resume it, so seeking is offered again.
  setlist({"one.wav"});
  ticks(700);
  EXPECT_TRUE(header()->buttonenabled("fastforward"));
  EXPECT_GT(app->jump->total, 1);
}

// The player's window shown at 1500 x 980 and painted.
void showwindow(tbasicsystem* w) {
  w->setshowstate('n');
  w->setboundsex(210, 50, 1500, 980, true);
}

// The player stopped with a list of three files, its window shown with the information panel.
tbasicsystem* Player::showinfopanel() {
  start("autoplay: 0\nshow.list: 1\n");
  loadlist();
  tbasicsystem* w = app->system;
  showwindow(w);
  for (int i = 0; i < 5; ++i) {
    pump();
    ticks(100);
  }
  return w;
}

// Pixels of the window-client area `r` that differ between two pictures of a window `width` wide.
int64_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width, const tarea& r) {
  if (a.size() != b.size() || width < 1) return -1;
  int64_t n = 0;
  for (int32_t y = std::max(r.top, 0); y <= r.bottom && (size_t)(y + 1) * width <= a.size(); ++y)
    for (int32_t x = std::max(r.left, 0); x <= r.right && x < width; ++x) n += a[(size_t)y * width + x] != b[(size_t)y * width + x];
  return n;
}

// A new level repaints only the rows of its column that change; after every step the window
// shows what a whole repaint at those levels shows.
TEST_F(Player, LevelColumnsShowWhatAWholeRepaintShows) {
  start("autoplay: 0\nshowbars: 1\n");
  tbasicsystem* w = app->system;
  showwindow(w);
  for (int i = 0; i < 5; ++i) {
    pump();
    ticks(100);
  }
  app->barsdue = INT64_MAX / 2;  // the levels below are the only ones shown
  auto frame = [&] { return Player::frame(w); };
  const tarea l = app->leftbars->area, r = app->rightbars->area;
  ASSERT_GT(l.bottom - l.top, 100);
  const struct {
    double left, right;
  } steps[] = {{0.5, 0.25}, {0.6, 0.25}, {0.55, 0.3}, {0.3, 0.9}, {1.0, 0.0}, {0.0, 1.0},
               {0.0001, 0.95}, {0.75, 0.5}, {0.75, 0.0}};
  std::vector<uint32_t> before = frame();
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.left) + " / " + std::to_string(s.right));
    const auto fulls = w->fullpaints;
    app->showlevels(s.left, s.right);
    const std::vector<uint32_t> shown = frame();
    EXPECT_EQ(w->fullpaints, fulls) << "the step was shown by a whole repaint";
    EXPECT_GT(differing(shown, before, w->clientwidth, l) + differing(shown, before, w->clientwidth, r), 0)
        << "the new levels were not shown";
    w->repaintall();
    const std::vector<uint32_t> whole = frame();
    EXPECT_EQ(differing(shown, whole, w->clientwidth, l), 0) << "left column pixels that differ from a whole repaint";
    EXPECT_EQ(differing(shown, whole, w->clientwidth, r), 0) << "right column pixels that differ from a whole repaint";
    before = whole;
  }
}

// A changed information row repaints that row; after every change the window shows what a whole
// repaint shows.
TEST_F(Player, InformationRowsShowWhatAWholeRepaintShows) {
  tbasicsystem* w = showinfopanel();
  ASSERT_TRUE(app->infopanel && app->infopanel->visible);
  // `late`: another file selected after the check asked for its rows and before the paint; the
  // next check shows it.
  const struct {
    const char* what;
    int32_t intro, item, late;
  } steps[] = {{"intro", 4, 0, -1}, {"another file", 4, 2, -1}, {"intro off", 0, 2, -1}, {"both", 2, 1, -1},
               {"selected before the paint", 4, 1, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const std::vector<uint32_t> before = frame(w);
    const auto fulls = w->fullpaints;
    app->introindex = s.intro;
    app->list->itemindex = s.item;
    app->infodue = 0;
    app->tick(nullptr);
    if (s.late >= 0) {
      app->list->itemindex = s.late;
      frame(w);
      app->infodue = 0;
      app->tick(nullptr);
    }
    const std::vector<uint32_t> shown = frame(w);
    EXPECT_EQ(w->fullpaints, fulls) << "the step was shown by a whole repaint";
    const tarea panel = app->infopanel->area;
    EXPECT_GT(differing(shown, before, w->clientwidth, panel), 0) << "the change was not shown";
    w->repaintall();
    EXPECT_EQ(differing(shown, frame(w), w->clientwidth, panel), 0) << "panel pixels that differ from a whole repaint";
  }
}

// Changes that follow one another, each shown by a paint narrowed to its row's value, repaint only
// that: a narrowed paint leaves the rows it did not touch counted as showing what they showed.
// The picture at the end is what a whole repaint shows.
TEST_F(Player, InformationRowChangesInARowRepaintOnlyTheirRow) {
  tbasicsystem* w = showinfopanel();
  ASSERT_TRUE(app->infopanel && app->infopanel->visible);
  for (int i = 0; i < 10; ++i) frame(w);  // the paints that follow showing the window are over
  const tarea panel = app->infopanel->area;
  const int32_t rh = app->infopanel->rowheight();
  ASSERT_GT(panel.bottom - panel.top, 4 * rh);
  for (int32_t intro : {4, 0, 2, 4, 0}) {
    SCOPED_TRACE(intro);
    const auto fulls = w->fullpaints;
    app->introindex = intro;
    app->infodue = 0;
    app->tick(nullptr);
    frame(w);
    EXPECT_EQ(w->fullpaints, fulls) << "the step was shown by a whole repaint";
    int32_t rows = 0, left = panel.right;
    for (int32_t i = 0; i < w->paintedcount; ++i) {
      const tarea p = area__intersect(w->paintedareas[i], panel);
      if (p.right >= p.left && p.bottom >= p.top) rows += p.bottom - p.top + 1, left = std::min(left, p.left);
    }
    EXPECT_GT(rows, 0) << "the change was not painted";
    EXPECT_LE(rows, rh) << "panel rows painted for one changed row";
    // Only the value changed: the row's name, in the column left of it, is not painted again.
    tlistitem named;
    named.columns = app->infopanel->tabcolumns;
    EXPECT_GT(left, panel.left + app->infopanel->columnleft(named, 0)) << "the row's name was painted again";
  }
  const std::vector<uint32_t> shown = frame(w);
  w->repaintall();
  EXPECT_EQ(differing(shown, frame(w), w->clientwidth, panel), 0) << "panel pixels that differ from a whole repaint";
}

// While a file plays, a check where only the position moved still shows a row whose text reads
// what that check does not compare: the list grown under the playing file changes the File row.
TEST_F(Player, APlayingChecksRowsItsSignatureLeavesOut) {
  writefile(music / "one.wav", tw__tonewav(440, 20000));
  start("autoplay: 0\nshow.list: 1\nshowbars: 0\n");
  setlist({"one.wav"});
  tbasicsystem* w = app->system;
  showwindow(w);
  app->command(nullptr, "play");
  for (int i = 0; i < 100 && !app->playing; ++i) ticks(50);
  ASSERT_TRUE(app->playing) << snd__steperror();
  for (int i = 0; i < 10; ++i) frame(w);
  const tarea panel = app->infopanel->area;
  tlistitem it;
  app->inforowtext(app->infopanel, 6, it);
  EXPECT_EQ(it.caption, "File\t1 / 1");
  std::string error;
  ASSERT_TRUE(app->playlist->addfile(win(music / "a.mp3"), error)) << error;
  ASSERT_EQ(app->list->count, 2);
  const std::string still = app->infostill, sig = app->infosignature;
  // The position moves with the output's real time.
  for (int i = 0; i < 200 && app->infosignature == sig; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    app->infodue = 0;
    app->tick(nullptr);
  }
  ASSERT_NE(app->infosignature, sig) << "the position did not move";
  ASSERT_EQ(app->infostill, still) << "more than the position moved";
  const std::vector<uint32_t> shown = frame(w);
  ASSERT_TRUE(app->playing && snd__isplaying());
  ASSERT_GT(app->infopainted.size(), 6u);
  EXPECT_EQ(app->infopainted[6], "File\t1 / 2");
  // The File row's pixels (the time rows move on with the clock).
  tarea row{0, 0, -1, -1};
  const std::vector<int32_t>& rows = app->infopanel->rowtable;
  for (size_t k = 0; k + 2 < rows.size(); k += 3)
    if (rows[k] == 6) row = tarea{panel.left, panel.top + rows[k + 1], panel.right, panel.top + rows[k + 2] - 1};
  ASSERT_LE(row.top, row.bottom);
  w->repaintall();
  EXPECT_EQ(differing(shown, frame(w), w->clientwidth, row), 0) << "File row pixels that differ from a whole repaint";
  app->command(nullptr, "stop");
  ticks(700);
}

// A button the tick's own look changes is drawn so without further input: a drop that the player
// takes while quiet (on a loaded machine its look at the buttons comes long after the drop's
// input) enables Undo, and the list bar shows it enabled. The tick that changed it says so, and
// the window's controls look again.
TEST_F(Player, AButtonTheTickChangesIsDrawnWithoutFurtherInput) {
  start("autoplay: 0\nshow.list: 1\nlist.showlinks: 1\n");
  loadlist();
  tbasicsystem* w = app->system;
  showwindow(w);
  runidle(3000);
  ASSERT_FALSE(app->listbar->buttonenabled("list.undo"));
  const tarea& r = app->listbar->items[app->listbar->findcode("list.undo")].itemrect;
  const tarea undo{app->listbar->area.left + r.left, app->listbar->area.top + r.top, app->listbar->area.left + r.right,
                   app->listbar->area.top + r.bottom};
  std::vector<uint32_t> before, after;
  int32_t sw = 0, sh = 0;
  ASSERT_TRUE(plat__testwindowpixels(w->handle, before, sw, sh));
  app->dropfiles(nullptr, "", win(music / "c.wav"), 0, 1);
  // The look at the buttons comes a second after the drop.
  app->buttonsdue = clockms + 1000;
  runidle(2000);
  EXPECT_TRUE(app->listbar->buttonenabled("list.undo"));
  ASSERT_TRUE(plat__testwindowpixels(w->handle, after, sw, sh));
  EXPECT_GT(differing(before, after, sw, undo), 0) << "Undo still drawn as it was";
}

// A start that plays opens its file (which loads the decoders and opens the output) after the
// window's first frame, and a second late at most when no frame comes; the media engine starts
// with the program, so that its decoders load in the meantime.
TEST_F(Player, AStartOpensItsFileAfterTheFirstFrame) {
  writefile(music / "one.wav", tw__tonewav(440, 20000));
  fs::create_directories(fs::path(settingsfile()).parent_path());
  writefile(playlistfile(), "#EXTM3U\r\n" + win(music / "one.wav") + "\r\n");
  const struct {
    const char* what;
    int64_t frameat;  // the fake clock's time of the first frame, -1 for none
    int64_t opensby;  // the time by which the file plays
  } cases[] = {{"a frame at 600 ms", 600, 650}, {"no frame", -1, 1100}};
  win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the program's start does
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gui__prgstore()->clear();
    start("autoplay: 1\nshow.list: 1\nmode: 0\nplaylist.index: 0\n");
    ASSERT_EQ(app->playlist->count(), 1);
    EXPECT_TRUE(snd__mediaifany() && snd__mediaifany()->hasengine());
    app->system->setshowstate('n');
    ASSERT_TRUE(app->system->visible());
    app->system->painted = false;
    const int64_t t0 = clockms;
    while (clockms - t0 < (c.frameat >= 0 ? c.frameat : 950)) {
      app->tick(nullptr);
      ASSERT_FALSE(app->playing) << "opened at " << clockms - t0 << " ms, before the first frame";
      advance(10);
    }
    if (c.frameat >= 0) app->system->painted = true;
    while (!app->playing && clockms - t0 <= c.opensby) {
      app->tick(nullptr);
      advance(10);
    }
    EXPECT_TRUE(app->playing) << snd__steperror();
    EXPECT_EQ(app->currentfile_, win(music / "one.wav"));
    app->command(nullptr, "stop");
    ticks(700);
    tw__setapp(nullptr);
    obj__freeandnil(app);
  }
  win____CoUninitialize();
}

TEST_F(Player, QuitWaitsForTheTick) {
  start("autoplay: 0\n");
  EXPECT_TRUE(appquithold);
  appquitrequest = true;
  EXPECT_EQ(app->tickdue(clockms), clockms);
  app->tick(nullptr);
  EXPECT_FALSE(appquithold);
  appquitrequest = false;
}

}  // namespace

// The navigator's commands over a folder made for each test: the favourites file, sort codes, the
// way up, history with stored list positions, formats and typed names, copying names, toolbars by
// mode and their states, the popup menu, the prompts, the dialogs not built yet, opening folders,
// and the layout and preview of the open prompt.
#include <filesystem>
#include <functional>

#include "navtest.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendio/filetypes.h"
#include "wendio/paths.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"

namespace {

namespace fs = std::filesystem;

// What the message windows were asked, answered by the test instead of a modal run.
struct asked {
  std::vector<std::string> infos, queries;
  bool confirm = true;
  std::function<bool(std::string&)> edit;  // the text editor; nil: cancelled
};
asked& g_asked() {
  static asked a;
  return a;
}

void answerdialogs() {
  gui__dialogseam d;
  d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                         const std::string&, bool) {
    g_asked().infos.push_back(text);
    return true;
  };
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string& ok, const std::string&) {
    g_asked().queries.push_back(text + " [" + ok + "]");
    return g_asked().confirm;
  };
  d.editbuffer = [](tbasicsystem*, tstr8* buffer, int32_t, int32_t, int32_t, const std::string&, const std::string&,
                    const std::string&, const std::string&, bool, bool, int32_t) {
    if (!g_asked().edit) return false;
    std::string t = buffer->text();
    if (!g_asked().edit(t)) return false;
    buffer->settext(t);
    return true;
  };
  gui__setdialogseam(d);
}

// The player's click handler for its folder toolbar: the navigator runs the bar's command.
tbasicnav* g_forward = nullptr;
void forward(void*, tobjectex* sender) {
  if (auto* bar = dynamic_cast<tbasictoolbar*>(sender)) g_forward->forwardtoolbarclick(bar);
}

class NavCmd : public Nav {
 protected:
  void SetUp() override {
    Nav::SetUp();
    g_asked() = asked{};
    answerdialogs();
  }
  static std::string favtext() { return tw__readall(winfile(tbasicnav::favouritesfile())); }
  // The Linux name of a "C:\..." name.
  static std::string winfile(const std::string& w) {
    std::string l = w.substr(2);
    for (char& c : l)
      if (c == '\\') c = '/';
    return l;
  }
  std::vector<std::string> menu() {
    tstr8* data = str__new();
    gui__menustart(data);
    int32_t placement = 1;
    std::string memory;
    nav->fillpopup("", data, placement, memory);
    gui__menufinish(data);
    EXPECT_EQ(memory, "nav.1");
    std::vector<std::string> items;
    tmenuitem it;
    for (int32_t i = 0; i < gui__menucount(data); ++i)
      if (gui__menureaditem(data, i, it))
        items.push_back(it.heading ? "# " + it.caption
                                   : it.code + (it.enabled ? "" : "(off)") + (it.image == 61 ? "(ticked)" : ""));
    str__free(data);
    return items;
  }
  static std::string clipboard() {
    std::string t;
    return clip__gettext(t) ? t : std::string("<none>");
  }
  std::string buttons(tbasictoolbar* bar) {
    std::string s;
    for (int32_t i = ctl__firstuserslot; bar && i < bar->count; ++i)
      if (bar->visibleat(i)) s += bar->items[i].code + (bar->enabledat(i) ? "" : "(off)") + " ";
    return s;
  }
};

TEST_F(NavCmd, FavouritesNewestFirstUniquePortableAndAtMostAHundred) {
  nav->asfolderselectnopreview();
  nav->setfolder(musicwin);
  settle();
  EXPECT_EQ(nav->favouritecandidate(), musicwin);
  const std::string portable = "?" + musicwin.substr(1);
  // The program's drive is C: here, so the folder is written in the portable form.
  EXPECT_TRUE(nav->command("nav.favadd"));
  EXPECT_EQ(favtext(), portable + "\r\n");
  nav->addfavourite("C:\\Other\\");
  nav->addfavourite("D:\\Third\\Song.mp3");  // a file: its folder
  EXPECT_EQ(favtext(), "D:\\Third\\\r\n?:\\Other\\\r\n" + portable + "\r\n");
  // Again: it moves to the top and is not repeated. Typed in another case it names the same folder,
  // kept in the spelling on disk: it moves to the top again.
  nav->addfavourite(portable);
  EXPECT_EQ(favtext(), portable + "\r\nD:\\Third\\\r\n?:\\Other\\\r\n");
  nav->addfavourite("D:\\Third\\");
  std::string upper = portable;
  for (char& c : upper) c = (char)std::toupper((unsigned char)c);
  nav->addfavourite(upper);
  EXPECT_EQ(favtext(), portable + "\r\nD:\\Third\\\r\n?:\\Other\\\r\n");
  // A folder Linux keeps beside it in that other case is another folder, kept as well.
  const std::string uppermusic = base + "/MUSIC";
  ASSERT_EQ(::mkdir(uppermusic.c_str(), 0755), 0);
  nav->addfavourite(plat__pathtowin(uppermusic) + "\\");
  EXPECT_EQ(favtext(), "?" + plat__pathtowin(uppermusic).substr(1) + "\\\r\n" + portable +
                           "\r\nD:\\Third\\\r\n?:\\Other\\\r\n");
  // The list shows them, their folders come back in the normal form.
  ASSERT_EQ(nav->favlist_->count, 4);
  EXPECT_EQ(nav->favlist_->itemvalue(2), "Third");
  std::string f;
  ASSERT_TRUE(nav->favouritefolder(0, f));
  EXPECT_EQ(f.substr(0, 2), "C:");
  // 101 more: a hundred lines are kept, the newest first.
  for (int i = 0; i < 101; ++i) nav->addfavourite("C:\\Many\\F" + std::to_string(i) + "\\");
  tdynamicstring* lines = obj__make<tdynamicstring>();
  lines->settext(favtext());
  EXPECT_EQ(lines->count, 100);
  EXPECT_EQ(lines->getitem(0), "?:\\Many\\F100\\");
  obj__freeandnil(lines);
  EXPECT_EQ(nav->favlist_->count, 100);
  // Empty lines and repeats written by hand are dropped when read; a line in another case stays.
  tw__writeall(winfile(tbasicnav::favouritesfile()), "C:\\A\\\r\n\r\nC:\\A\\\r\nc:\\a\\\r\nC:\\B\\\r\n");
  nav->loadfavourites();
  ASSERT_EQ(nav->favourites->count, 3);
  EXPECT_EQ(nav->favourites->getitem(1), "c:\\a\\");
  EXPECT_EQ(nav->favourites->getitem(2), "C:\\B\\");
  // A click on a favourite opens its folder.
  nav->favlist_->select(2, 1);
  nav->navclick(nav->favlist_);
  EXPECT_EQ(nav->folderrequest, "C:\\B\\");
  // A folder ending in "/" keeps its one separator.
  nav->addfavourite("D:/Slashed/");
  EXPECT_EQ(nav->favourites->getitem(0), "D:/Slashed/");
}

// A favourite folder the listings show by a form that follows its folder's names ("Kino~1" for a
// Cyrillic name beside "Kino") is kept by its own name and shown as the listings show it: after a
// look-alike joins (and takes "Kino~1") it still opens the same folder. The editor shows and takes
// the shown forms; an older file's lines read as they always did and are kept by their own names
// from the next write on.
TEST_F(NavCmd, FavouritesKeepTheirFoldersWhenLookAlikesJoin) {
  nav->asfolderselectnopreview();
  const std::string cyr = "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE", lookalike = "Kin\xD0\xBE";
  ::mkdir((music + "/Kino").c_str(), 0755);
  ::mkdir((music + "/" + cyr).c_str(), 0755);
  const std::string shown = musicwin + "Kino~1\\";
  ASSERT_EQ(plat__pathtowin(music + "/" + cyr) + "\\", shown);
  nav->addfavourite(shown);
  EXPECT_EQ(favtext(), music + "/" + cyr + "/\r\n");
  EXPECT_EQ(nav->favourites->getitem(0), shown);
  ::mkdir((music + "/" + lookalike).c_str(), 0755);
  nav->loadfavourites();
  std::string f;
  ASSERT_TRUE(nav->favouritefolder(0, f));
  EXPECT_NE(f, shown);
  EXPECT_EQ(f, plat__pathtowin(music + "/" + cyr) + "\\");
  // An older file named the folder by the form it had then: read as given, kept by its own name
  // at the next write.
  tw__writeall(winfile(tbasicnav::favouritesfile()), "?" + musicwin.substr(1) + "Kino~2\\\r\n");
  nav->loadfavourites();
  EXPECT_EQ(nav->favourites->getitem(0), "?" + musicwin.substr(1) + "Kino~2\\");
  g_asked().edit = [](std::string&) { return true; };
  EXPECT_TRUE(nav->command("nav.favedit"));
  EXPECT_EQ(favtext(), music + "/" + cyr + "/\r\n");
  // A folder whose shown 1252 name reads as its own ("caf\xE9" for the UTF-8 "caf\xC3\xA9") is kept
  // by its path on disk as well: in 1252 it would be the byte E9, the exact name of a Latin-1 twin,
  // which then joins.
  const std::string cafe = music + "/caf\xC3\xA9";
  ::mkdir(cafe.c_str(), 0755);
  nav->addfavourite(musicwin + "caf\xE9\\");
  EXPECT_EQ(favtext(), cafe + "/\r\n" + music + "/" + cyr + "/\r\n");
  ::mkdir((music + "/caf\xE9").c_str(), 0755);
  nav->loadfavourites();
  ASSERT_TRUE(nav->favouritefolder(0, f));
  plat__resolved r;
  ASSERT_EQ(plat__pathlookup(f, r), 0u) << f;
  EXPECT_EQ(r.linux, cafe);
}

TEST_F(NavCmd, EditingTheFavouritesGoesThroughTheTextEditor) {
  nav->asfolderselectnopreview();
  nav->setfolder(musicwin);
  settle();
  nav->addfavourite("D:\\One\\");
  // Without an editor the command changes nothing.
  g_asked().edit = nullptr;
  gui__setdialogseam({});
  gui__testerrors().clear();
  EXPECT_TRUE(nav->command("nav.favedit"));
  EXPECT_EQ(nav->favourites->getitem(0), "D:\\One\\");
  // With one: the edited text is made unique and written (without the hundred-line cut).
  answerdialogs();
  g_asked().edit = [](std::string& t) {
    EXPECT_EQ(t, "D:\\One\\\r\n");
    t = "D:\\Two\\\r\nD:\\Two\\\r\n\r\nd:\\two\\\r\nD:\\One\\";
    return true;
  };
  EXPECT_TRUE(nav->command("NAV.FAVEDIT"));
  EXPECT_EQ(favtext(), "D:\\Two\\\r\nd:\\two\\\r\nD:\\One\\\r\n");  // another case is another folder
  EXPECT_EQ(nav->favlist_->count, 3);
}

TEST_F(NavCmd, SortCodesUnknownCodesAndTheWayUp) {
  browse(musicwin);
  // Dates: 10.mp3 oldest, then a.MP3, 9.mp3 newest.
  const auto t = fs::file_time_type::clock::now();
  fs::last_write_time(music + "/10.mp3", t - std::chrono::hours(48));
  fs::last_write_time(music + "/a.MP3", t - std::chrono::hours(24));
  fs::last_write_time(music + "/9.mp3", t);
  EXPECT_TRUE(nav->command("NAV.SORT.7"));
  EXPECT_EQ(nav->sort, 7);
  settle();
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"9.mp3", "a.MP3", "10.mp3"}));
  EXPECT_TRUE(nav->command("nav.sort.42"));
  EXPECT_EQ(nav->sort, 9);
  EXPECT_TRUE(nav->command("nav.sort.x"));
  EXPECT_EQ(nav->sort, 0);
  EXPECT_FALSE(nav->command("nav.bogus"));
  EXPECT_FALSE(nav->command("play"));
  EXPECT_EQ(nav->sort, 0);

  nav->setfolder(musicwin + "Rock\\");
  settle();
  EXPECT_TRUE(nav->command("nav.up"));
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  nav->setfolder("C:\\");
  settle();
  nav->command("nav.up");
  settle();
  EXPECT_EQ(nav->folder(), "");
  // On the places page there is no way up.
  nav->command("nav.up");
  EXPECT_EQ(nav->folderrequest, "");
  // A folder given with forward slashes goes up as well.
  nav->setfolder(winpath(music) + "/Rock/");
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Rock\\");
  nav->command("nav.up");
  settle();
  EXPECT_EQ(winfile(nav->folder()), music + "/");
  // Home.
  nav->command("nav.home");
  settle();
  EXPECT_EQ(nav->folder(), "");
}

TEST_F(NavCmd, HistoryBackAndForwardRestoreTheStoredRows) {
  const std::string many = music + "/Many";
  ::mkdir(many.c_str(), 0755);
  for (int i = 0; i < 60; ++i) touch(many + "/t" + std::to_string(i) + ".mp3");
  browse(musicwin);
  // Without a history name there is no way back, whatever was opened.
  nav->setfolder(musicwin + "Rock\\");
  settle();
  nav->setfolder(musicwin);
  settle();
  EXPECT_FALSE(nav->canprev());
  EXPECT_FALSE(nav->cannext());

  nav->sethistoryname("navcmd");
  nav->setfolder(musicwin + "Many\\");
  settle();
  EXPECT_TRUE(nav->canprev());
  const int32_t pick = rowof("t40.mp3"), top0 = pick - 4;
  nav->filelist_->settopindex(top0);
  nav->filelist_->select(pick, 1);
  EXPECT_TRUE(nav->command("nav.prev"));
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  EXPECT_TRUE(nav->cannext());
  EXPECT_TRUE(nav->command("nav.next"));
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Many\\");
  EXPECT_EQ(nav->filelist_->topindex, top0);
  EXPECT_EQ(nav->filelist_->itemindex, pick);
  EXPECT_FALSE(nav->cannext());
  // The player's folder toolbar reaches the same commands through the navigator's link.
  auto* bar = dynamic_cast<tbasictoolbar*>(main->newtoolbar(false, "Play Folder", ""));
  nav->addnavbutton(bar, "prev");
  nav->addnavbutton(bar, "next");
  nav->linktoolbar(bar);
  EXPECT_EQ(buttons(bar), "nav.prev nav.next(off) ");
  g_forward = nav;
  bar->onbuttonclick = tnotifyevent::bindfn<&forward>();
  bar->clickitem(bar->findcode("nav.prev"));
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  // The link sets the buttons again only when what they show changed (it runs several times a
  // second), so each change still reaches the bar, and a bar made in place of a freed one gets
  // every button set.
  nav->linktoolbar(bar);
  EXPECT_EQ(buttons(bar), "nav.prev(off) nav.next ");
  obj__freeandnil(bar);
  bar = dynamic_cast<tbasictoolbar*>(main->newtoolbar(false, "Play Folder", ""));
  nav->addnavbutton(bar, "prev");
  nav->addnavbutton(bar, "next");
  bar->setbuttonenabled("nav.next", false);
  nav->linktoolbar(bar);
  EXPECT_EQ(buttons(bar), "nav.prev(off) nav.next ");
}

TEST_F(NavCmd, CopyNamesAndSelectAll) {
  browse(musicwin);
  nav->filelist_->select(rowof("a.MP3"), 1);
  EXPECT_TRUE(nav->command("nav.copy"));
  EXPECT_EQ(clipboard(), musicwin + "a.MP3");
  EXPECT_TRUE(nav->command("nav.copyall"));
  EXPECT_EQ(clipboard(), musicwin + "9.mp3\r\n" + musicwin + "10.mp3\r\n" + musicwin + "a.MP3\r\n");
  nav->filelist_->setrangeliststyle();
  EXPECT_TRUE(nav->command("nav.selectall"));
  EXPECT_EQ(nav->filelist_->selcount, nav->filelist_->count);
}

TEST_F(NavCmd, FormatsTypedNamesAndTheFormatBox) {
  // 120 entries of known types keep 99, in display order.
  std::string many;
  for (int i = 0; i < 120; ++i) {
    std::string key, desc;
    ASSERT_TRUE(io__filetyperow(i % io__filetypecount(), key, desc));
    many += key + ";";
  }
  nav->assaveprompt();
  nav->setformats(many);
  EXPECT_EQ(nav->formatcount, 99);
  nav->setformats("txt;png;jpg+jif+jpeg;*");
  ASSERT_EQ(nav->formatcount, 4);
  EXPECT_EQ(nav->formats[0].key, "jpg+jif+jpeg");  // groups first, "*" last
  EXPECT_EQ(nav->formats[3].masks, "*");
  nav->setformatbyext("PNG");
  EXPECT_EQ(nav->formats[nav->formatindex()].key, "png");
  EXPECT_EQ(nav->formatbox_->icon, teps__iconforfile(".png"));
  // The typed name of a save: the format's extension after the name's own, unless it has it; one
  // extension whatever the name holds or ends with, and none for a name of blanks.
  struct {
    std::string typed, withext, without;
  } cases[] = {
      {"photo.jpg", "photo.jpg.png", "photo"}, {"photo.PNG", "photo.PNG", "photo"}, {"photo", "photo.png", "photo"},
      {"C:\\x\\y.png", "y.png", "y"},          {"*.png", "-.png", "-.png"},         {"a+b", "a+b.png", "a+b"},
      {"bad:name?.png", "bad-name-.png", "bad-name-"}, {"name.", "name.png", "name"}, {"name. .", "name.png", "name"},
      {"  ", "", ""},                              {"a+b.png", "a+b.png", "a+b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nav->typedname(c.typed, true), c.withext) << c.typed;
    EXPECT_EQ(nav->typedname(c.typed, false), c.without) << c.typed;
  }
  nav->setformatbyext("jpg+jif+jpeg");
  EXPECT_EQ(nav->typedname("photo.jpeg", true), "photo.jpeg");
  // The applied format gives the masks and the format box's text; the name of the prompt joins
  // the folder and the typed name.
  nav->setformatbyname("x.png");
  nav->setfolder(musicwin);
  settle();
  EXPECT_EQ(nav->masks, "*.png");
  EXPECT_EQ(nav->formatbox_->text, nav->formats[nav->formatindex()].description);
  nav->namebox_->settext("cover.jpg");
  EXPECT_EQ(nav->selname(), musicwin + "cover.jpg.png");
  // A file picked in the list goes to the name box without its extension.
  nav->formats[nav->formatindex()].masks = "*";
  advance(300);  // the masks are looked at every 250 ms
  settle();
  nav->filelist_->select(rowof("b.txt"), 1);
  nav->navclick(nav->filelist_);
  EXPECT_EQ(nav->namebox_->text, "b");
  // The save prompt's option chooser answers: a type without options has none.
  EXPECT_EQ(nav->formatoption("keep"), "");
  EXPECT_TRUE(nav->focusfilename());
  EXPECT_EQ(sys->focused(), nav->namebox_);
}

TEST_F(NavCmd, ToolbarsByModeAndTheirStates) {
  struct {
    int32_t mode;
    std::string nav, fav;
  } cases[] = {
      {1, "nav.favadd(off) nav.favedit ", ""},  // no start name to add
      {3, "nav.prev(off) nav.next(off) nav.fav nav.showmenu nav.refresh ", ""},
      {5, "nav.prev(off) nav.next(off) nav.home nav.up nav.showmenu nav.refresh nav.newfolder nav.explore ",
       "nav.favadd nav.favedit "},
      {9, "nav.prev(off) nav.next(off) nav.home nav.up nav.showmenu nav.refresh nav.newfolder nav.explore ",
       "nav.favadd nav.favedit "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto* n = dynamic_cast<tbasicnav*>(main->newnav());
    n->setmode(c.mode);
    n->setfolder(musicwin);
    advance(300);
    n->runtimer();
    EXPECT_EQ(buttons(n->navtoolbar_), c.nav);
    EXPECT_EQ(buttons(n->favtoolbar_), c.fav);
  }
  // The preview button shows only where a preview is offered, and is marked while it is on.
  auto* n = dynamic_cast<tbasicnav*>(main->newnav());
  n->previewavailable = true;
  n->asopenprompt();
  n->setfolder(musicwin);
  advance(300);
  n->runtimer();
  const int32_t p = n->navtoolbar_->findcode("nav.preview");
  ASSERT_GE(p, 0);
  EXPECT_TRUE(n->navtoolbar_->visibleat(p));
  EXPECT_FALSE(n->navtoolbar_->markedat(p));
  n->command("nav.preview");
  advance(300);
  n->runtimer();
  EXPECT_TRUE(n->navtoolbar_->markedat(p));
  // "Open" waits for a name; "Common Folder" for a folder to go to.
  EXPECT_EQ(buttons(n->buttonbar_), "nav.commonfolder(off) dlg: nav.openprompt(off) ");
  n->namebox_->settext("song");
  n->commonfolder = "C:\\";
  advance(300);
  n->runtimer();
  EXPECT_EQ(buttons(n->buttonbar_), "nav.commonfolder dlg: nav.openprompt ");
  // On the places page there is no way up, home or to a new folder.
  n->setfolder("");
  advance(300);
  n->runtimer();
  EXPECT_EQ(buttons(n->navtoolbar_),
            "nav.preview nav.prev(off) nav.next(off) nav.home(off) nav.up(off) nav.showmenu nav.refresh "
            "nav.newfolder(off) nav.explore(off) ");
}

TEST_F(NavCmd, PopupMenuBySortAndSelection) {
  browse(musicwin);
  nav->setsort(6);
  settle();
  nav->filelist_->select(rowof("a.MP3"), 1);
  std::vector<std::string> m = menu();
  ASSERT_GE(m.size(), 11u);
  EXPECT_EQ(m[0], "# Sort By");
  EXPECT_EQ(std::vector<std::string>(m.begin() + 1, m.begin() + 11),
            std::vector<std::string>({"nav.sort.0", "nav.sort.5", "nav.sort.2", "nav.sort.7", "nav.sort.1",
                                      "nav.sort.6(ticked)", "nav.sort.3", "nav.sort.8", "nav.sort.4", "nav.sort.9"}));
  EXPECT_EQ(m[11], "# Folder Options");
  auto has = [&](const std::string& s) { return std::count(m.begin(), m.end(), s) == 1; };
  EXPECT_TRUE(has("nav.newfolder"));
  EXPECT_TRUE(has("nav.copy"));
  EXPECT_TRUE(has("nav.copyall"));
  // The system's editors and printers are not here: Notepad's item is shown disabled, as the
  // volume mixer's is; Paint's and Print's are left out, even for a picture.
  EXPECT_TRUE(has("nav.editwithnotepad." + musicwin + "a.MP3(off)"));
  touch(music + "/shot.png");
  nav->masks = "*.png";
  nav->reload();
  settle();
  nav->filelist_->select(rowof("shot.png"), 1);
  m = menu();
  EXPECT_TRUE(has("nav.editwithnotepad." + musicwin + "shot.png(off)"));
  for (const std::string& item : m) {
    EXPECT_EQ(item.find("nav.editwithpaint."), std::string::npos) << item;
    EXPECT_EQ(item.find("nav.print."), std::string::npos) << item;
  }
  nav->masks = "*.mp3";
  nav->reload();
  settle();
  // A folder row: nothing to copy.
  nav->filelist_->select(rowof("Rock"), 1);
  m = menu();
  EXPECT_TRUE(has("nav.copy(off)"));
  // A range list adds the selection items; mode 8 only sorts.
  nav->filelist_->setrangeliststyle();
  m = menu();
  EXPECT_TRUE(has("# Selection Options"));
  EXPECT_TRUE(has("nav.selectall"));
  nav->setmode(8);
  EXPECT_EQ(menu().size(), 11u);
  // The list's popup commands reach the navigator's commands.
  EXPECT_TRUE(nav->filelist_->oncommand(nav->filelist_, "", 100, "nav.sort.3", 0));
  EXPECT_EQ(nav->sort, 3);
}

TEST_F(NavCmd, ProgramsByBareNameAreNotAvailableAndFoldersOpenOnlyAsFolders) {
  std::vector<std::vector<std::string>> spawned;
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  browse(musicwin);
  gui__testerrors().clear();
  for (const char* c : {"nav.editwithnotepad.", "nav.editwithpaint.", "nav.print."})
    EXPECT_TRUE(nav->command(std::string(c) + musicwin + "a.MP3 /p"));
  EXPECT_EQ(gui__testerrors(), std::vector<std::string>({"Edit with Notepad not available",
                                                         "Edit with Paint not available", "Printing not available"}));
  EXPECT_TRUE(spawned.empty());
  // The folder of a file row, and the folder itself: each as one argument.
  nav->filelist_->select(rowof("a.MP3"), 1);
  EXPECT_TRUE(nav->command("nav.showfolder"));
  EXPECT_TRUE(nav->command("nav.explore"));
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0], std::vector<std::string>({"xdg-open", music}));
  EXPECT_EQ(spawned[1], spawned[0]);
  // A folder that is gone opens nothing.
  spawned.clear();
  nav->folder_ = musicwin + "Gone\\";
  nav->command("nav.explore");
  EXPECT_TRUE(spawned.empty());
  plat__testshellspawn(nullptr);
}

TEST_F(NavCmd, FavouritesNewFolderAndFolderImageAskTheWindowSystem) {
  browse(musicwin);
  gui__testerrors().clear();
  nav->filelist_->select(rowof("Rock"), 1);
  static std::string asked;
  gui__pickerseam p = gui__pickers();
  p.filedialog = [](tbasicsystem*, std::string& f, int32_t&, int32_t, bool, std::string&, const std::string&,
                    const std::string&, const std::string& mode, const std::string&, const std::string&) {
    asked = mode;
    f = "C:\\Picked\\";
    return true;
  };
  p.editfolderimage = [](tbasicsystem*, const std::string& f) {
    asked = f;
    return true;
  };
  gui__setpickerseam(p);
  gui__dialogseam d = gui__dialogs();
  d.querytextex = [](tbasicsystem*, std::string& text, int32_t, bool, int32_t, const std::string&, const std::string&,
                     const std::string&, const std::string&, const std::string&) {
    text = "New";
    return true;
  };
  gui__setdialogseam(d);
  nav->command("nav.fav");
  EXPECT_EQ(asked, "fav");
  EXPECT_EQ(nav->folderrequest, "C:\\Picked\\");
  nav->command("nav.newfolder");
  EXPECT_EQ(nav->folderrequest, musicwin + "New\\");
  nav->reloadrequest = false;
  nav->command("nav.folderimage");
  EXPECT_EQ(asked, musicwin + "Rock\\");
  EXPECT_TRUE(nav->reloadrequest);
  EXPECT_TRUE(gui__testerrors().empty());
}

class NavPrompt : public NavCmd {
 protected:
  tbasicscroll* dialog = nullptr;
  void SetUp() override {
    NavCmd::SetUp();
    dialog = dynamic_cast<tbasicscroll*>(sys->newdialog(tarea{10, 10, 790, 590}, true));
    ASSERT_NE(dialog, nullptr);
    dialog->setwindowkind(4);
    dialog->setvisible(true);
    nav = dynamic_cast<tbasicnav*>(dialog->newnav());
    nav->setbounds(tarea{20, 60, 780, 580});
  }
  // The open prompt on the music folder's BMP files, its preview on.
  void openbmppreview() {
    nav->previewavailable = true;
    nav->previewon = true;
    nav->asopenprompt();
    nav->setformats("bmp");
    nav->setfolder(musicwin);
    settle();
  }
};

TEST_F(NavPrompt, OpenNeedsAnExistingFileSaveAsksBeforeReplacing) {
  nav->asopenprompt();
  nav->setformats("mp3;txt");
  nav->setfolder(musicwin);
  settle();
  nav->namebox_->settext("missing");
  EXPECT_TRUE(nav->command("nav.openprompt"));
  EXPECT_EQ(g_asked().infos, std::vector<std::string>({"File not found \"missing.mp3\""}));
  EXPECT_TRUE(dialog->visible);
  nav->namebox_->settext("9");
  nav->command("nav.openprompt");
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(dialog->resultvalue, 1);
  EXPECT_EQ(dialog->resultcode, "open");

  dialog->setvisible(true);
  nav->assaveprompt();
  nav->namebox_->settext("9");
  g_asked().confirm = false;
  nav->command("nav.saveprompt");
  EXPECT_EQ(g_asked().queries, std::vector<std::string>({"Replace existing file \"9.mp3\" ? [Replace]"}));
  EXPECT_TRUE(dialog->visible);
  g_asked().confirm = true;
  nav->command("nav.saveprompt");
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(dialog->resultcode, "save");
  // A new name needs no question.
  dialog->setvisible(true);
  g_asked().queries.clear();
  nav->namebox_->settext("new one");
  nav->command("nav.saveprompt");
  EXPECT_TRUE(g_asked().queries.empty());
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(nav->selname(), musicwin + "new one.mp3");
  // A name of blanks is refused: the prompt stays, its name box emptied and focused for another.
  dialog->setvisible(true);
  nav->namebox_->settext("   ");
  EXPECT_TRUE(nav->command("nav.saveprompt"));
  EXPECT_TRUE(dialog->visible);
  EXPECT_TRUE(g_asked().queries.empty());
  EXPECT_EQ(nav->namebox_->text, "");
  EXPECT_EQ(sys->focused(), nav->namebox_);
  nav->namebox_->settext("a+b");
  nav->command("nav.saveprompt");
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(nav->selname(), musicwin + "a+b.mp3");
}

TEST_F(NavPrompt, TypedPathsNameTheirFileOrOpenTheirFolder) {
  const std::string basewin = winpath(base) + "\\";
  // Typed into the name box over the music folder, then Open or Save: a path from a drive or the
  // root (either separator), or from the folder shown ("." and ".." too), names that file; a folder
  // named so opens in the prompt with the box emptied; a folder that is not there is reported.
  struct {
    const char* what;
    bool save;
    std::string typed;
    std::string chosen;  // the file the prompt ends with, or empty
    std::string opened;  // the folder shown afterwards
    std::string told;    // the message shown, or the question asked
  } cases[] = {
      {"drive form", false, musicwin + "9.mp3", musicwin + "9.mp3", musicwin, ""},
      {"root form", false, music + "/Rock/one.mp3", musicwin + "Rock\\one.mp3", musicwin, ""},
      {"root form, name only", false, music + "/9", musicwin + "9.mp3", musicwin, ""},
      {"relative", false, "Rock/one", musicwin + "Rock\\one.mp3", musicwin, ""},
      {"up and down again", false, "..\\Music\\.\\Rock\\..\\a.MP3", musicwin + "a.MP3", musicwin, ""},
      {"sub-folder", false, "Rock", "", musicwin + "Rock\\", ""},
      {"sub-folder with slash", false, "./Rock/", "", musicwin + "Rock\\", ""},
      {"parent", false, "..", "", basewin, ""},
      {"folder by root form", true, base, "", basewin, ""},
      {"drive alone", false, "C:", "", "C:\\", ""},
      // Trailing blanks and dots are dropped from a typed name, as the system drops them.
      {"folder path with trailing blanks", false, musicwin + "Rock\\   ", "", musicwin + "Rock\\", ""},
      {"folder with trailing dots and blanks", false, "Rock . ", "", musicwin + "Rock\\", ""},
      {"saving to a folder path with trailing blanks", true, music + "/Rock/ ", "", musicwin + "Rock\\", ""},
      {"file with trailing blanks", false, "Rock/one.mp3  ", musicwin + "Rock\\one.mp3", musicwin, ""},
      {"missing file", false, "Rock/none", "", musicwin, "File not found \"none.mp3\""},
      {"missing folder", false, music + "/Jazz/one", "", musicwin, "Path not found \"" + musicwin + "Jazz\\\""},
      {"save into a folder", true, music + "/Rock/new", musicwin + "Rock\\new.mp3", musicwin, ""},
      {"save over a file", true, musicwin + "Rock\\one", musicwin + "Rock\\one.mp3", musicwin,
       "Replace existing file \"one.mp3\" ? [Replace]"},
      {"save into a missing folder", true, "Jazz/new", "", musicwin, "Path not found \"" + musicwin + "Jazz\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_asked() = asked{};
    dialog->setvisible(true);
    dialog->resultcode.clear();
    c.save ? nav->assaveprompt() : nav->asopenprompt();
    nav->setformats("mp3;txt");
    nav->setfolder(musicwin);
    settle();
    nav->namebox_->settext(c.typed);
    EXPECT_TRUE(nav->command(c.save ? "nav.saveprompt" : "nav.openprompt"));
    const std::string chosen = dialog->visible ? std::string() : nav->selname();
    settle();
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(dialog->resultcode, c.chosen.empty() ? "" : c.save ? "save" : "open");
    EXPECT_EQ(nav->folder(), c.opened);
    std::vector<std::string> told = g_asked().infos;
    told.insert(told.end(), g_asked().queries.begin(), g_asked().queries.end());
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    if (c.opened != musicwin) {
      EXPECT_EQ(nav->namebox_->text, "");
    }
  }
  // On the places page a path from the root still names its file, and enables Open; a path from
  // the folder shown has nothing to go from.
  g_asked() = asked{};
  dialog->setvisible(true);
  nav->asopenprompt();
  nav->setfolder("");
  settle();
  nav->namebox_->settext("Rock/one");
  EXPECT_TRUE(nav->command("nav.openprompt"));
  EXPECT_EQ(g_asked().infos, std::vector<std::string>({"Path not found \"Rock/\""}));
  nav->namebox_->settext(music + "/Rock/one.mp3");
  advance(300);
  settle();
  EXPECT_NE(nav->buttonbar_->findcode("nav.openprompt"), -1);
  EXPECT_TRUE(nav->buttonbar_->enabledat(nav->buttonbar_->findcode("nav.openprompt")));
  nav->command("nav.openprompt");
  EXPECT_FALSE(dialog->visible);
  EXPECT_EQ(nav->selname(), musicwin + "Rock\\one.mp3");
  // The format picker takes the name's extension away but keeps the folder typed before it.
  nav->setfolder(musicwin);
  settle();
  ctl__setmodalproc([](tbasicsystem*, tbasiccontrol*, tbasiccontrol*, tbasiccontrol*) -> int32_t { return 0; });
  nav->namebox_->settext("Rock/one.mp3");
  nav->pickformat(nullptr);
  ctl__setmodalproc(nullptr);
  EXPECT_EQ(nav->namebox_->text, "Rock/one");
  EXPECT_EQ(nav->selname(), musicwin + "Rock\\one.mp3");
}

TEST_F(NavPrompt, LayoutSplitsAtAThirdAndThePreviewTakesTheUpperHalf) {
  nav->previewavailable = true;
  nav->asopenprompt();
  nav->setfolder(musicwin);
  settle();
  nav->layout();
  tarea c;
  nav->clientrect(c);
  const int32_t split = c.left + (int32_t)std::nearbyint(0.35 * (c.right - c.left));
  const int32_t g = 2 * gui__intscale();
  EXPECT_EQ(nav->favlist_->area.right, split);
  EXPECT_EQ(nav->filelist_->area.left, split + g);
  EXPECT_EQ(nav->namebox_->area.left, split + g);
  EXPECT_EQ(nav->formatbox_->area.right, split);
  EXPECT_EQ(nav->namebox_->area.bottom, nav->buttonbar_->area.top - g);
  // Without the preview the left column is the favourites' bar and list.
  EXPECT_EQ(nav->preview_, nullptr);
  EXPECT_EQ(nav->favtoolbar_->area.top, nav->navtoolbar_->area.bottom + 1);
  // Switching it on shows the title and the viewer in the upper half and relays out the window.
  sys->relayoutlevel = 0;
  nav->command("nav.preview");
  advance(10);
  nav->runtimer();
  EXPECT_EQ(sys->relayoutlevel, 2);
  settle();
  ASSERT_NE(nav->preview_, nullptr);
  EXPECT_TRUE(nav->preview_->visible);
  EXPECT_TRUE(nav->previewtitle_->visible);
  nav->layout();
  const int32_t y0 = nav->navtoolbar_->area.bottom + 1, y1 = nav->filelist_->area.bottom;
  EXPECT_EQ(nav->previewtitle_->area.top, y0);
  EXPECT_EQ(nav->preview_->area.top, nav->previewtitle_->area.bottom + 1);
  EXPECT_EQ(nav->preview_->area.bottom, (y1 - y0) / 2 + y0);
  EXPECT_EQ(nav->favtoolbar_->area.top, nav->preview_->area.bottom + 1);
  EXPECT_EQ(nav->favlist_->area.bottom, y1);
}

TEST_F(NavPrompt, ThePreviewFollowsTheCurrentRowWithinATenthOfASecond) {
  const std::string pic = music + "/cover.bmp";
  ASSERT_EQ(std::system(("convert -size 40x30 xc:'rgb(200,100,50)' -type TrueColor " + pic + " >/dev/null 2>&1").c_str()),
            0);
  openbmppreview();
  ASSERT_NE(nav->preview_, nullptr);
  nav->filelist_->select(rowof("cover.bmp"), 1);
  int64_t shown = -1;
  for (int32_t t = 0; t <= 300 && shown < 0; t += 10) {
    advance(10);
    nav->runtimer();
    nav->preview_->runtimer();
    if (nav->preview_->loadcount > 0) shown = t;
  }
  EXPECT_GE(shown, 0);
  EXPECT_LE(shown, 100);
  EXPECT_EQ(nav->preview_->info, "40w x 30h | 24 bit");
  for (int i = 0; i < 20; ++i) {
    advance(10);
    nav->runtimer();
  }
  EXPECT_EQ(nav->previewtitle_->caption, "Preview 40w x 30h | 24 bit");
  // A folder row clears it.
  nav->formats[0].masks = "*";
  advance(300);
  settle();
  nav->filelist_->select(rowof("Rock"), 1);
  for (int i = 0; i < 12; ++i) {
    advance(10);
    nav->runtimer();
  }
  EXPECT_EQ(nav->previewfile, "");
  EXPECT_EQ(nav->preview_->source, "1");
}

// Pictures whose names differ only in case are different files: the preview follows the row to
// the other one.
TEST_F(NavPrompt, ThePreviewTellsNamesThatDifferOnlyInCaseApart) {
  for (const char* make : {"convert -size 40x30 xc:red -type TrueColor '%s/pic.bmp'",
                           "convert -size 20x10 xc:blue -type TrueColor '%s/PIC.bmp'"}) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, make, music.c_str());
    ASSERT_EQ(std::system((std::string(cmd) + " >/dev/null 2>&1").c_str()), 0);
  }
  openbmppreview();
  ASSERT_NE(nav->preview_, nullptr);
  auto show = [&](const char* name) {
    nav->filelist_->select(rowof(name), 1);
    for (int32_t t = 0; t <= 300; t += 10) {
      advance(10);
      nav->runtimer();
      nav->preview_->runtimer();
    }
    return nav->preview_->info;
  };
  EXPECT_EQ(show("pic.bmp"), "40w x 30h | 24 bit");
  EXPECT_EQ(show("PIC.bmp"), "20w x 10h | 24 bit");
  EXPECT_EQ(nav->previewfile, musicwin + "PIC.bmp");
}

TEST_F(NavPrompt, TheSavePromptsChooserFollowsTheFormatAndGivesItsOption) {
  nav->assaveprompt();
  nav->setformats("jpg;png");
  nav->setfolder(musicwin);
  settle();
  ASSERT_NE(nav->optionchooser_, nullptr);
  EXPECT_EQ(nav->optionchooser_->optioncolumns, 6);
  EXPECT_TRUE(nav->optionchooser_->hidewhenempty);
  const int32_t jpg = nav->formats[0].key == "jpg" ? 0 : 1;
  nav->setformatindex(jpg);
  advance(300);  // the format is applied by the periodic check
  settle();
  EXPECT_EQ(nav->optionchooser_->formatkey, "jpg");
  EXPECT_TRUE(nav->optionchooser_->optionlist->visible);
  nav->optionchooser_->optionlist->setitemindex(3);
  advance(10);
  nav->optionchooser_->optionlist->runtimer();
  EXPECT_EQ(nav->formatoption("given"), "quality:good");
  // A format without options hides the list.
  nav->setformatindex(1 - jpg);
  advance(300);
  settle();
  EXPECT_EQ(nav->optionchooser_->formatkey, "png");
  EXPECT_FALSE(nav->optionchooser_->optionlist->visible);
  // Outside the save prompt the chooser is hidden and the given option stands.
  nav->asopenprompt();
  settle();
  EXPECT_EQ(nav->formatoption("given"), "given");
}

}  // namespace

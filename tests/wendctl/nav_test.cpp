// The file navigator over a folder made for each test: what a listing shows and in which order,
// the summary row, the current row over a refresh, picking and opening rows by pointer, file requests, a folder that vanishes, the
// parts and buttons of every mode, names by mode, history entries, settings and the layout.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "navtest.h"
#include "platform/core/testing_files.h"
#include "wendio/files.h"
#include "wendio/ramdisk.h"
#include "wendroot/list.h"
#include "wendroot/textlist.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"

namespace {

// An item hook that marks the file rows.
void markfiles(void*, tbasicnav*, std::string&, bool fav, bool& bold, std::string& caption, std::string& value,
               int32_t&, int32_t&, int32_t kind, int32_t&) {
  if (!fav && kind == nav__file) {
    caption = "> " + value;
    bold = true;
  }
}

TEST_F(Nav, ListsHeadingCrumbsFoldersThenFilesInNaturalOrder) {
  browse(musicwin);
  EXPECT_EQ(nav->folder(), musicwin);
  std::vector<row> r = rows();
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0].kind, nav__heading);
  EXPECT_EQ(r[0].value, "Music  1 folder, 3 files");
  EXPECT_EQ(r[1].kind, nav__crumb);
  EXPECT_EQ(r[1].value, "Home");
  EXPECT_EQ(r[2].value, "C:");  // the drive root, upper case
  EXPECT_EQ(valuesof(nav__crumb).back(), "Music");
  EXPECT_EQ(valuesof(nav__folder), std::vector<std::string>({"Rock"}));
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"9.mp3", "10.mp3", "a.MP3"}));
  EXPECT_EQ(nav->crumbcount + nav->foldercount + nav->filecount, nav->itemcount);
  EXPECT_EQ(nav->filelist_->count, nav->itemcount);
  // Every row has an icon: the image column is kept, so captions start beside the icons.
  EXPECT_GT(nav->filelist_->widestimage, 0);
  // Numbering starts at the first file.
  EXPECT_EQ(nav->filelist_->numberfrom, nav->crumbcount + nav->foldercount);
  EXPECT_EQ(nav->listings, 1);
  EXPECT_EQ(nav->folderchanges, 1);

  // Sort 5 reverses files and folders; a code beyond 9 is 9; the same code lists nothing again.
  ::mkdir((music + "/Jazz").c_str(), 0755);
  nav->setsort(5);
  settle();
  EXPECT_EQ(valuesof(nav__folder), std::vector<std::string>({"Rock", "Jazz"}));
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"a.MP3", "10.mp3", "9.mp3"}));
  EXPECT_EQ(rows()[0].value, "Music  2 folders, 3 files");
  nav->setsort(12);
  EXPECT_EQ(nav->sort, 9);
  settle();
  const int32_t listed = nav->listings;
  nav->setsort(9);
  settle();
  EXPECT_EQ(nav->listings, listed);
  EXPECT_EQ(nav->folderchanges, 1);
}

// A refresh keeps the current row on its file wherever it now sorts, and when the file is gone no
// other file takes its place as the current one.
TEST_F(Nav, ARefreshKeepsTheCurrentRowOnItsFile) {
  browse(musicwin);
  nav->filelist_->select(rowof("10.mp3"), 1);
  ASSERT_EQ(nav->selname(), musicwin + "10.mp3");
  touch(music + "/1.mp3");  // sorts before it
  nav->reload();
  settle();
  EXPECT_EQ(nav->selname(), musicwin + "10.mp3");
  ::unlink((music + "/10.mp3").c_str());
  nav->reload();
  settle();
  EXPECT_EQ(nav->selkind(), nav__heading);
  EXPECT_EQ(nav->selname(), musicwin);
}

TEST_F(Nav, SummaryLineCountsInSingularAndPluralWithThousands) {
  struct {
    std::string caption;
    int32_t folders, files;
    std::string want;
  } cases[] = {
      {"Music", 1, 2, "Music  1 folder, 2 files"},
      {"Music", 12, 1, "Music  12 folders, 1 file"},
      {"", 0, 1234, "0 folders, 1,234 files"},
  };
  for (const auto& c : cases) {
    nav->caption = c.caption;
    nav->foldercount = c.folders;
    nav->filecount = c.files;
    EXPECT_EQ(nav->summaryline(), c.want);
  }
}

TEST_F(Nav, PlacesPageForAnEmptyOrHomeFolder) {
  browse(musicwin);
  for (const char* f : {"", "HOME"}) {
    nav->setfolder(musicwin);
    settle();
    nav->setfolder(f);
    settle();
    EXPECT_EQ(nav->folder(), "") << f;
    std::vector<row> r = rows();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].kind, nav__heading);
    EXPECT_EQ(r[0].value, "Drives");
    bool cdrive = false;
    for (const row& x : r) cdrive |= x.kind == nav__place && x.value == "C:";
    EXPECT_TRUE(cdrive);
  }
  // A place's name is its path.
  const int32_t c = rowof("C:");
  ASSERT_GE(c, 0);
  EXPECT_EQ(nav->namebyindex(c), "C:\\");
}

TEST_F(Nav, TheRamDiskIsAPlaceAndListsLikeAFolder) {
  io__ramdiskstart();
  io__ramsetenabled(true);
  tstr8* b = str__new();
  str__settext(b, "abc");
  std::string error;
  ASSERT_TRUE(io__ramstore("!:\\tune.mp3", b, error)) << error;
  obj__freeandnil(b);
  browse("");
  EXPECT_GE(rowof("!:"), 0);
  nav->setfolder("!:\\");
  settle();
  EXPECT_EQ(nav->folder(), "!:\\");
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"tune.mp3"}));
  nav->setitemindex(rowof("tune.mp3"));
  EXPECT_EQ(nav->selname(), "!:\\tune.mp3");
  EXPECT_TRUE(io__fileexists(nav->selname()));
  io__ramsetenabled(false);
  io__ramdiskstop();
}

TEST_F(Nav, SingleClickSelectsDoubleClickOpensAndTheCrumbsLeadBack) {
  browse(musicwin);
  const int32_t rock = rowof("Rock");
  ASSERT_GE(rock, 0);
  clickrow(rock, false);
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  EXPECT_EQ(nav->filelist_->itemindex, rock);
  EXPECT_EQ(nav->lastname, musicwin + "Rock");
  EXPECT_EQ(nav->lastkind, nav__folder);
  EXPECT_EQ(nav->selkind(), nav__folder);
  EXPECT_EQ(nav->selname(), musicwin + "Rock\\");
  EXPECT_EQ(navclicks, 1);

  clickrow(rock, true);
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Rock\\");
  EXPECT_EQ(valuesof(nav__crumb).back(), "Rock");
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"one.mp3"}));
  EXPECT_EQ(navclicks, 2);
  EXPECT_EQ(nav->folderchanges, 2);

  // Back up through the crumb of the parent folder.
  const int32_t up = rowof("Music");
  ASSERT_GE(up, 0);
  EXPECT_EQ(nav->namebyindex(up), musicwin);
  clickrow(up, true);
  settle();
  EXPECT_EQ(nav->folder(), musicwin);

  // The way home opens the places page.
  clickrow(rowof("Home"), true);
  settle();
  EXPECT_EQ(nav->folder(), "");
  EXPECT_EQ(rows()[0].value, "Drives");
}

TEST_F(Nav, WithDoubleClicksOffASingleClickOpens) {
  gui__sysstore()->setbool("doubleclicks", false);
  gui__applysettings();
  browse(musicwin);
  clickrow(rowof("Rock"), false);
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Rock\\");
  // A file row is only picked.
  clickrow(rowof("one.mp3"), false);
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Rock\\");
  EXPECT_EQ(nav->selname(), musicwin + "Rock\\one.mp3");
  EXPECT_EQ(nav->selkind(), nav__file);
}

TEST_F(Nav, SetFileOpensTheFolderAndMakesTheRowCurrentAndTop) {
  const std::string many = music + "/Many";
  ::mkdir(many.c_str(), 0755);
  for (int i = 0; i < 100; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "/f%03d.mp3", i);
    touch(many + n);
  }
  nav->selectfile = true;
  browse(musicwin);
  nav->setfile(musicwin + "Many\\F040.MP3");  // found ignoring case
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Many\\");
  const int32_t r = rowof("f040.mp3");
  ASSERT_GT(r, 0);
  EXPECT_EQ(nav->filelist_->itemindex, r);
  EXPECT_EQ(nav->filelist_->topindex, r);
  EXPECT_EQ(nav->selname(), musicwin + "Many\\f040.mp3");
  EXPECT_TRUE(io__fileexists(nav->selname()));

  // Names that differ only in case: the request's exact spelling wins over the first row equal
  // ignoring case.
  touch(many + "/Case.mp3");
  touch(many + "/case.mp3");
  nav->reload();
  settle();
  for (const char* n : {"Case.mp3", "case.mp3"}) {
    nav->setfile(musicwin + "Many\\" + n);
    settle();
    EXPECT_EQ(nav->filelist_->itemindex, rowof(n)) << n;
    EXPECT_EQ(nav->selname(), musicwin + "Many\\" + n);
  }

  // Without the select flag (and outside the prompts) only the folder opens.
  nav->selectfile = false;
  nav->setfile(musicwin + "a.MP3");
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  EXPECT_NE(nav->filelist_->itemindex, rowof("a.MP3"));

  // A bare name opens the places page; a bare drive its root.
  nav->setfile("a.mp3");
  EXPECT_EQ(nav->folderrequest, "home");
  EXPECT_EQ(nav->filerequest, "a.mp3");
  settle();
  EXPECT_EQ(nav->folder(), "");
  nav->setfile("C:");
  settle();
  EXPECT_EQ(nav->folder(), "C:\\");
  EXPECT_EQ(nav->filerequest, "");
}

TEST_F(Nav, AFolderThatVanishesListsItsHeadingAndCrumbsOnly) {
  browse(musicwin);
  ASSERT_GT(nav->filecount, 0);
  std::filesystem::remove_all(music);
  nav->reload();
  settle();
  EXPECT_EQ(nav->folder(), musicwin);  // the navigator stays where it was
  EXPECT_EQ(nav->foldercount, 0);
  EXPECT_EQ(nav->filecount, 0);
  EXPECT_EQ(nav->itemcount, nav->crumbcount);
  for (const row& r : rows()) EXPECT_TRUE(r.kind == nav__heading || r.kind == nav__crumb) << r.value;
  EXPECT_EQ(rows()[0].value, "Music  0 folders, 0 files");
  EXPECT_EQ(valuesof(nav__crumb).back(), "Music");
}

// A folder the navigator may not read says so in its heading instead of counting nothing; once it
// may be read again it lists as before. Runs through the listing's refusal seam (the tests run as
// the superuser, who reads every folder) and, for another user, through a folder without rights.
TEST_F(Nav, AFolderThatMayNotBeReadSaysWhy) {
  const std::string rock = musicwin + "Rock\\";
  browse(rock);
  EXPECT_EQ(rows()[0].value, "Music  0 folders, 1 file");
  plat__testfail("FindFirstFileA", ERROR_ACCESS_DENIED, 1000, rock + "*");
  nav->reload();
  settle();
  plat__testfailreset();
  EXPECT_EQ(rows()[0].value, "Music  File in use / access denied");
  EXPECT_EQ(nav->itemcount, nav->crumbcount);
  nav->reload();
  settle();
  EXPECT_EQ(rows()[0].value, "Music  0 folders, 1 file");
  if (::geteuid() != 0) {
    ::chmod((music + "/Rock").c_str(), 0);
    nav->reload();
    settle();
    EXPECT_EQ(rows()[0].value, "Music  File in use / access denied");
    ::chmod((music + "/Rock").c_str(), 0755);
  }
}

// Links are listed as what they lead to. A link that leads nowhere (its file missing, or itself) is
// no file to play and is not listed; a folder reached through 40 and more nested "lp -> ." links
// still lists its links as folders, never as files.
TEST_F(Nav, LinksListAsWhatTheyLeadTo) {
  ASSERT_EQ(::symlink("9.mp3", (music + "/live.mp3").c_str()), 0);
  ASSERT_EQ(::symlink("missing.mp3", (music + "/dangling.mp3").c_str()), 0);
  ASSERT_EQ(::symlink("self.mp3", (music + "/self.mp3").c_str()), 0);
  ASSERT_EQ(::symlink(".", (music + "/lp").c_str()), 0);
  browse(musicwin);
  EXPECT_EQ(valuesof(nav__folder), std::vector<std::string>({"lp", "Rock"}));
  EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"9.mp3", "10.mp3", "a.MP3", "live.mp3"}));
  std::string deep = musicwin;
  for (int depth = 1; depth <= 41; ++depth) {
    deep += "lp\\";
    if (depth < 39) continue;
    SCOPED_TRACE(depth);
    nav->setfolder(deep);
    settle();
    EXPECT_EQ(valuesof(nav__folder), std::vector<std::string>({"lp", "Rock"}));
    EXPECT_EQ(valuesof(nav__file), std::vector<std::string>({"9.mp3", "10.mp3", "a.MP3", "live.mp3"}));
  }
}

TEST_F(Nav, NamesOutsideTheCodePageAreListedReadableAndPicked) {
  const std::string accented = "\xC3\xA9t\xC3\xA9.mp3";  // "été" in UTF-8: Windows-1252 has it
  const std::string foreign = "\x9E.mp3";  // a Cyrillic letter: it has not, read in Latin letters ("ž")
  touch(music + "/" + accented);
  touch(music + "/\xD0\xB6.mp3");
  browse(musicwin);
  const std::vector<std::string> files = valuesof(nav__file);
  EXPECT_NE(std::find(files.begin(), files.end(), "\xE9t\xE9.mp3"), files.end());
  EXPECT_NE(std::find(files.begin(), files.end(), foreign), files.end());
  for (const std::string& v : {std::string("\xE9t\xE9.mp3"), foreign}) {
    nav->setitemindex(rowof(v));
    EXPECT_EQ(nav->selname(), musicwin + v);
    EXPECT_TRUE(io__fileexists(nav->selname())) << v;
  }
}

TEST_F(Nav, RowsThatCannotBeReadShowPlaceholdersAndTheHookChangesRows) {
  browse(musicwin);
  tlistitem it;
  nav->rowinfo(nav->filelist_, 9999, it);
  EXPECT_EQ(it.value, "list__9999");
  EXPECT_EQ(it.caption, "list.label__9999");
  EXPECT_EQ(it.image, 2);
  EXPECT_EQ(it.number, nav__none);

  nav->onitemhook = tnavitemevent::bindfn<&markfiles>();
  ASSERT_TRUE(nav->filelist_->itemdataex(rowof("a.MP3"), it));
  EXPECT_EQ(it.caption, "> a.MP3");
  EXPECT_TRUE(it.bold);
  ASSERT_TRUE(nav->filelist_->itemdataex(rowof("Rock"), it));
  EXPECT_EQ(it.caption, "Rock");
}

TEST_F(Nav, NamesKindsAndInfoByRow) {
  browse(musicwin);
  const int32_t rock = rowof("Rock"), a = rowof("a.MP3");
  nav->setitemindex(0);
  EXPECT_EQ(nav->selkind(), nav__heading);
  EXPECT_EQ(nav->selname(), musicwin);
  EXPECT_EQ(nav->selfolder(), musicwin);
  nav->setitemindex(rock);
  EXPECT_EQ(nav->selkind(), nav__folder);
  EXPECT_EQ(nav->selfolder(), musicwin + "Rock\\");
  nav->setitemindex(a);
  EXPECT_EQ(nav->selkind(), nav__file);
  EXPECT_EQ(nav->selname(), musicwin + "a.MP3");
  EXPECT_EQ(nav->selfolder(), musicwin);
  EXPECT_EQ(nav->namebyindexmode(a, 5), musicwin);  // a folder picker names its folder
  EXPECT_EQ(nav->namebyindex(rowof("Home")), "");

  tnavinfo info;
  ASSERT_TRUE(nav->iteminfo(nav__current, true, info));
  EXPECT_EQ(info.index, a);
  EXPECT_EQ(info.group, 2);
  EXPECT_EQ(info.groupindex, 2);  // after 9.mp3 and 10.mp3
  EXPECT_EQ(info.kind, nav__file);
  EXPECT_EQ(info.size, 1);
  EXPECT_EQ(info.name, musicwin + "a.MP3");
  EXPECT_EQ(info.filecount, 3);
  ASSERT_TRUE(nav->iteminfo(rock, false, info));
  EXPECT_EQ(info.group, 1);
  EXPECT_EQ(info.groupindex, 0);
  EXPECT_EQ(info.name, "");
  EXPECT_FALSE(nav->iteminfo(nav->itemcount, false, info));
  ASSERT_TRUE(nav->selinfo(info));
  EXPECT_EQ(info.index, a);

  // Without a list nothing can be read.
  auto* bare = dynamic_cast<tbasicnav*>(main->newnav());
  EXPECT_EQ(bare->itemindex(), -1);
  EXPECT_EQ(bare->selkind(), nav__none);
  EXPECT_EQ(bare->selname(), "");
  EXPECT_FALSE(bare->iteminfo(nav__current, true, info));
}

// Parts: L file list, F favourites list, T favourites toolbar, N navigation toolbar, B button bar,
// E file-name box, M format box.
std::string partsof(tbasicnav* n, bool shown) {
  std::string s;
  auto add = [&](tbasiccontrol* c, char letter) {
    if (c && (!shown || c->visible)) s += letter;
  };
  add(n->filelist_, 'L');
  add(n->favlist_, 'F');
  add(n->favtoolbar_, 'T');
  add(n->navtoolbar_, 'N');
  add(n->buttonbar_, 'B');
  add(n->namebox_, 'E');
  add(n->formatbox_, 'M');
  return s;
}

std::string buttonsof(tbasicnav* n) {
  std::string s;
  if (!n->buttonbar_) return s;
  for (int32_t i = ctl__firstuserslot; i < n->buttonbar_->count; ++i) {
    const ttoolbaritem& it = n->buttonbar_->items[i];
    s += it.caption + "/" + it.code + "/" + std::to_string(it.tag) + (it.autoclick ? "/timed" : "") + ";";
  }
  return s;
}

TEST_F(Nav, EachModeShowsItsPartsAndButtons) {
  const std::string common = "Common Folder/nav.commonfolder/0;", cancel = "Cancel/dlg:/0/timed;";
  struct {
    int32_t mode;
    std::string parts, buttons;
  } cases[] = {
      {0, "", ""},
      {1, "FTNB", "Close/dlg:/0/timed;"},
      {2, "FT", ""},
      {3, "LNB", common + cancel + "Select/dlg:/1;"},
      {4, "L", ""},
      {5, "LFTNB", common + cancel + "Select/dlg:/1;"},
      {6, "LFTNBEM", common + cancel + "Open/nav.openprompt/0;"},
      {7, "LFTNBEM", common + cancel + "Save/nav.saveprompt/0;"},
      {8, "L", ""},
      {9, "LFTNB", common + cancel + "Select/dlg:/1;"},
  };
  for (const auto& c : cases) {
    auto* n = dynamic_cast<tbasicnav*>(main->newnav());
    n->setmode(c.mode);
    EXPECT_EQ(n->mode, c.mode);
    EXPECT_EQ(partsof(n, true), c.parts) << "mode " << c.mode;
    EXPECT_EQ(buttonsof(n), c.buttons) << "mode " << c.mode;
    // The preview is made only when it is offered and wanted.
    EXPECT_EQ(n->preview_, nullptr);
    EXPECT_EQ(n->table != nullptr, c.mode >= 3) << "mode " << c.mode;
    EXPECT_EQ(n->favourites != nullptr, c.parts.find('F') != std::string::npos) << "mode " << c.mode;
    if (n->filelist_) {
      EXPECT_TRUE(n->filelist_->popupallowed);
    }
  }
  // A later mode hides what an earlier one made; a mode outside 0..9 is 0; the same mode is no
  // change.
  auto* n = dynamic_cast<tbasicnav*>(main->newnav());
  n->asfolderselectnopreview();
  n->asbrowser();
  EXPECT_EQ(partsof(n, false), "LFTNB");
  EXPECT_EQ(partsof(n, true), "L");
  EXPECT_EQ(buttonsof(n), "");
  EXPECT_TRUE(n->numberfiles);
  n->reloadrequest = false;
  n->setmode(4);
  EXPECT_FALSE(n->reloadrequest);
  n->setmode(15);
  EXPECT_EQ(n->mode, 0);
  EXPECT_EQ(partsof(n, true), "");
  // Folders cannot be set while the favourites are shown; the folder reads empty there.
  n->asfavouritesview();
  n->folder_ = "C:\\";
  EXPECT_EQ(n->folder(), "");
  n->setfolder("C:\\tmp");
  EXPECT_EQ(n->folderrequest, "");
}

TEST_F(Nav, LayoutFillsTheClientInBrowserModeAndSplitsThePicker) {
  auto* n = dynamic_cast<tbasicnav*>(main->newnav());
  n->asbrowser();
  n->setbounds(tarea{20, 30, 420, 330});
  n->layout();
  EXPECT_EQ(n->filelist_->area, (tarea{20, 30, 420, 330}));

  n->asfolderselectnopreview();
  n->setbounds(tarea{20, 30, 120, 430});  // 101 pixels wide
  n->layout();
  EXPECT_EQ(n->favlist_->area.left, 20);
  EXPECT_EQ(n->favlist_->area.right, 20 + 35);
  EXPECT_EQ(n->filelist_->area.left, 20 + 35 + 2 * gui__intscale());
  EXPECT_EQ(n->filelist_->area.right, 120);
  // The button bar sits at the bottom, the navigation toolbar on top, the lists between (wide
  // enough for the toolbar's buttons to fit in one row).
  n->setbounds(tarea{20, 30, 620, 430});
  n->layout();
  EXPECT_EQ(n->buttonbar_->area.bottom, 430);
  EXPECT_EQ(n->navtoolbar_->area.top, 30);
  EXPECT_EQ(n->favlist_->area.top, n->navtoolbar_->area.bottom + 1);
  EXPECT_EQ(n->favlist_->area.bottom, n->buttonbar_->area.top - 2 * gui__intscale());
}

TEST_F(Nav, HistoryRecordsFoldersAndRestoresTheListPosition) {
  const std::string many = music + "/Many";
  ::mkdir(many.c_str(), 0755);
  for (int i = 0; i < 60; ++i) touch(many + "/t" + std::to_string(i) + ".mp3");
  browse(musicwin + "Many\\");
  nav->sethistoryname("navtest");
  auto entries = [] {
    std::vector<std::string> v;
    std::string t;
    int32_t a = 0, b = 0;
    for (int32_t i = 0; gui__historyentry("navtest", i, t, a, b) && !t.empty(); ++i) v.push_back(t.substr(1));
    return v;
  };
  EXPECT_EQ(entries(), std::vector<std::string>({musicwin + "Many\\"}));
  // Scroll, pick a row: the click stores the position on the folder's entry.
  const int32_t pick = rowof("t30.mp3"), top0 = pick - 5;
  nav->filelist_->settopindex(top0);
  paint();
  clickrow(pick, false);
  std::string text;
  int32_t top = 0, current = 0;
  ASSERT_TRUE(gui__historycurrent("navtest", text, top, current));
  EXPECT_EQ(top, top0);
  EXPECT_EQ(current, pick);

  nav->setfolder(musicwin);
  settle();
  EXPECT_EQ(entries(), std::vector<std::string>({musicwin + "Many\\", musicwin}));
  EXPECT_EQ(nav->filelist_->topindex, 0);
  EXPECT_EQ(nav->filelist_->itemindex, 0);

  // A step back: the folder opens through the marker, without a new entry, at its stored place.
  ASSERT_TRUE(gui__historyback("navtest", text, true));
  nav->folderrequest = nav->historymarker + text;
  settle();
  EXPECT_EQ(nav->folder(), musicwin + "Many\\");
  EXPECT_EQ(entries().size(), 2u);
  EXPECT_EQ(nav->filelist_->topindex, top0);
  EXPECT_EQ(nav->filelist_->itemindex, pick);
  // The places page is recorded as "home".
  nav->setfolder("");
  settle();
  EXPECT_EQ(entries().back(), "home");
  // A folder given with "/" is the folder given with "\\": one entry, not two.
  nav->setfolder(musicwin);
  settle();
  const size_t before = entries().size();
  nav->setfolder(txt__replacechar(musicwin, '\\', '/'));
  settle();
  EXPECT_EQ(nav->folder(), musicwin);
  EXPECT_EQ(entries().size(), before);
  EXPECT_EQ(entries().back(), musicwin);
}

TEST_F(Nav, SettingsRoundTripSortAndPreview) {
  tvars8* store = obj__make<tvars8>();
  nav->previewsetting = true;
  nav->previewon = true;
  nav->setsort(7);
  EXPECT_TRUE(nav->writesettings(nav, store, "nav"));
  EXPECT_EQ(store->gettext("nav.sort"), "7");
  EXPECT_EQ(store->gettext("nav.preview"), "1");
  auto* other = dynamic_cast<tbasicnav*>(main->newnav());
  other->previewsetting = true;
  EXPECT_TRUE(other->readsettings(other, store, "nav"));
  EXPECT_EQ(other->sort, 7);
  EXPECT_TRUE(other->previewon);
  // Out of range values are clamped; without the preview setting it is neither read nor written.
  store->setint("nav.sort", 44);
  other->previewsetting = false;
  other->previewon = false;
  other->readsettings(other, store, "nav");
  EXPECT_EQ(other->sort, 9);
  EXPECT_FALSE(other->previewon);
  tvars8* fresh = obj__make<tvars8>();
  other->writesettings(other, fresh, "opensave");
  EXPECT_EQ(fresh->gettext("opensave.sort"), "9");
  EXPECT_FALSE(fresh->exists("opensave.preview"));
  EXPECT_FALSE(other->readsettings(other, nullptr, "nav"));
  EXPECT_FALSE(other->writesettings(other, nullptr, "nav"));
  obj__freeandnil(store);
  obj__freeandnil(fresh);
}

}  // namespace

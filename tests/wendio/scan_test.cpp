/*
 * Builds a small folder tree on disk for each test of the fixture and checks the listing calls
 * against it. Text-list results are read back through items, while table results go through rows,
 * which decodes the finished table into plain values that compare with ==. The tree is made with
 * Linux paths, and win turns them into the Windows form that the calls under test take. SetUp
 * installs icon hooks whose answers follow from the length of a path or name, so whole rows can be
 * predicted. Hooks outlive the test that sets them, so TearDown has to reset both sets.
 */
#include "wendio/scan.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/testutil.h"
#include "wendio/filelist.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendwin/binder.h"

namespace {

// The comma expression runs win__apistart for its effect and stores 0, so the start-up is done
// before a test in this namespace runs.
const int started = (win__apistart(), 0);

// "/tmp/x" becomes "C:\tmp\x". No closing backslash is added, so callers that need one append it.
std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

// A file of a given size whose last write is a given local time.
void makefile(const std::string& path, size_t size, int year, int month, int day, int hour, int minute, int second) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement. A later
  // write would overwrite the time that utimes sets below.
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies on that date. A fixed 0
  // would shift summer times by an hour in zones that have it.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  const timeval tv[2] = {{t, 0}, {t, 0}};
  ::utimes(path.c_str(), tv);
}

std::vector<std::string> items(tdynamicstring* l) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < l->count; ++i) r.push_back(l->getitem(i));
  return r;
}

struct row {
  int32_t kind, value;
  int64_t size;
  std::string name, text;
  int32_t y, mo, d, h, mi, s;
  // Compares all members in order, so one EXPECT_EQ covers a whole row; the stream operator below
  // prints both sides when they differ.
  bool operator==(const row&) const = default;
};
std::ostream& operator<<(std::ostream& o, const row& r) {
  return o << r.kind << " " << r.value << " " << r.size << " [" << r.name << "] [" << r.text << "] " << r.y << "-"
           << r.mo << "-" << r.d << " " << r.h << ":" << r.mi << ":" << r.s;
}

// Takes the row count from the table's own header, then decodes row by row. Stops at the first row
// that can't be read, so a damaged table gives a short result and the size checks in the tests
// catch it.
std::vector<row> rows(tstr8*& t) {
  std::vector<row> out;
  int32_t c0, c1, c2, n;
  io__filelistinfo(t, c0, c1, c2, n);
  for (int32_t i = 0; i < n; ++i) {
    row r{};
    if (!io__filelistgetx(t, i, r.kind, r.value, r.size, r.y, r.mo, r.d, r.h, r.mi, r.s, r.name, r.text)) break;
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> rownames(tstr8*& t) {
  std::vector<std::string> r;
  for (auto& x : rows(t)) r.push_back(x.name);
  return r;
}

// The storage folder of the places page, inside the test folder.
std::string gstorage;
// Stands in for the storage folder hook. An empty sub gives gstorage itself, "temp" gives gstorage
// plus "temp\". It creates each folder it is asked for, which is why PlacesPage can tell
// afterwards whether a folder was requested through it.
void teststorage(const std::string& sub, std::string& path) {
  path = gstorage + sub;
  if (!sub.empty()) path += "\\";
  io__makefolder(path);
}

// Fixture: a.mp3 (1,500 bytes), list.m3u (10), small.ogg (10), sub\inner.mp3 (5), empty folder Zed.
class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder name, so tests don't see each other's files.
    dir = tw__testdir("wendio_scan_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    wdir = win(dir) + "\\";
    makefile(dir + "/a.mp3", 1500, 2024, 3, 5, 13, 45, 30);
    makefile(dir + "/list.m3u", 10, 2023, 12, 31, 23, 59, 58);
    makefile(dir + "/small.ogg", 10, 2001, 1, 2, 3, 4, 6);
    ::mkdir((dir + "/sub").c_str(), 0777);
    makefile(dir + "/sub/inner.mp3", 5, 2020, 6, 7, 8, 9, 10);
    ::mkdir((dir + "/Zed").c_str(), 0777);
    list = obj__make<tdynamicstring>();
    t = str__new();
    io__listhooks h;
    // The value is 1000 plus the path length when load is 1, so "C:\" gives 1003. Any other load
    // gives -1, which would show up in the expected rows.
    h.folderslot = [](const std::string& path, int32_t load) { return load == 1 ? 1000 + (int32_t)path.size() : -1; };
    // A file's icon value is the length of its name: "a.mp3" gives 5.
    h.iconforfile = [](const std::string& name) { return (int32_t)name.size(); };
    io__setlisthooks(h);
  }
  // Default-made hook sets replace the stubs and whatever PlacesPage installed, so the next test
  // starts without them.
  void TearDown() override {
    obj__freeandnil(list);
    str__free(t);
    io__setlisthooks(io__listhooks{});
    io__sethooks(io__hooks{});
  }
  std::string dir, wdir;
  tdynamicstring* list = nullptr;
  tstr8* t = nullptr;
};

TEST_F(Scan, FilesIntoATextList) {
  using v = std::vector<std::string>;
  // The first flag asks for full paths and the second for sub-folders. Here names come back
  // relative to wdir, with the top level's files ahead of those in sub.
  ASSERT_TRUE(io__listfiles(list, false, true, wdir, "", ""));
  EXPECT_EQ(items(list), v({"a.mp3", "list.m3u", "small.ogg", "sub\\inner.mp3"}));
  ASSERT_TRUE(io__listfiles(list, true, false, wdir, "*.mp3;*.ogg", "s*"));
  // small.ogg passes the include masks but is dropped by the exclusion "s*". The earlier four
  // items are gone, so each call replaces the list's contents.
  EXPECT_EQ(items(list), v({wdir + "a.mp3"}));
  // The folder is given without its closing backslash here, and the results must still be joined
  // with one.
  ASSERT_TRUE(io__listfiles(list, true, true, win(dir), "*.mp3", ""));
  EXPECT_EQ(items(list), v({wdir + "a.mp3", wdir + "sub\\inner.mp3"}));
  // Size range 1,000..2,000 with playlists always included.
  ASSERT_TRUE(io__listfilesx(list, false, true, wdir, "", "", "", 0, 1000, 2000, "*.m3u"));
  // list.m3u has only 10 bytes, below the minimum of 1,000, and is kept by the playlist mask
  // alone. small.ogg and inner.mp3 are too small and have no such exception.
  EXPECT_EQ(items(list), v({"a.mp3", "list.m3u"}));
  // A total limit ends a level once the running total passes it; sub-folders start again at 0.
  ASSERT_TRUE(io__listfilesx(list, false, false, wdir, "", "", "", 1505, 0, io__sizemax, ""));
  // a.mp3 brings the total to 1,500, within 1,505. list.m3u would make it 1,510, so it is left out
  // and the level ends there.
  EXPECT_EQ(items(list), v({"a.mp3"}));
  // A negative total limit means no limit, so all three top-level files return.
  ASSERT_TRUE(io__listfilesx(list, false, false, wdir, "", "", "", -5, 0, io__sizemax, ""));
  EXPECT_EQ(items(list).size(), 3u);
}

TEST_F(Scan, RefusedMissingAndEmptyFolders) {
  // An old entry is put in first, so the count of 0 below proves that it was cleared.
  list->setitem(0, "old");
  // A ".." part makes the call fail even though the path leads to an existing folder. A missing or
  // empty folder name is no error: it succeeds with nothing listed.
  EXPECT_FALSE(io__listfiles(list, false, true, wdir + "sub\\..\\", "", ""));
  EXPECT_TRUE(io__listfiles(list, false, true, wdir + "missing\\", "", ""));
  EXPECT_EQ(list->count, 0);
  EXPECT_TRUE(io__listfiles(list, false, true, "", "", ""));
  EXPECT_FALSE(io__listfiles(nullptr, false, true, wdir, "", ""));
  EXPECT_FALSE(io__listfolders(list, false, true, wdir + "..\\x", "", ""));
  EXPECT_TRUE(io__listfolders(list, false, true, wdir + "missing", "", ""));
}

TEST_F(Scan, FoldersIntoATextList) {
  using v = std::vector<std::string>;
  ::mkdir((dir + "/sub/deep").c_str(), 0777);
  ::mkdir((dir + "/x.a").c_str(), 0777);
  ASSERT_TRUE(io__listfolders(list, false, true, wdir, "", ""));
  // Names are ordered without regard to case, so Zed comes after x.a, and a whole level is listed
  // before anything deeper.
  EXPECT_EQ(items(list), v({"sub\\", "x.a\\", "Zed\\", "sub\\deep\\"}));
  // Several masks at once, and exclusions.
  ASSERT_TRUE(io__listfolders(list, true, false, wdir, "*.a;z*", ""));
  EXPECT_EQ(items(list), v({wdir + "x.a\\", wdir + "Zed\\"}));
  ASSERT_TRUE(io__listfolders(list, false, true, wdir, "*", "s*"));
  EXPECT_EQ(items(list), v({"x.a\\", "Zed\\", "sub\\deep\\"}));
  // Recursion walks only into folders the include masks take.
  ASSERT_TRUE(io__listfolders(list, false, true, wdir, "d*", ""));
  EXPECT_EQ(items(list), v({}));
  ASSERT_TRUE(io__listfolders(list, false, true, wdir, "s*;d*", ""));
  EXPECT_EQ(items(list), v({"sub\\", "sub\\deep\\"}));
}

// A link back to the top folder is listed by name but never walked into.
TEST_F(Scan, RecursionDoesNotFollowLinkedFolders) {
  // Following this link would list a.mp3 again as sub\loop\a.mp3, and then go round without end.
  ASSERT_EQ(::symlink(dir.c_str(), (dir + "/sub/loop").c_str()), 0);
  using v = std::vector<std::string>;
  ASSERT_TRUE(io__listfiles(list, false, true, wdir, "*.mp3", ""));
  EXPECT_EQ(items(list), v({"a.mp3", "sub\\inner.mp3"}));
  ASSERT_TRUE(io__listfolders(list, false, true, wdir, "", ""));
  EXPECT_EQ(items(list), v({"sub\\", "Zed\\", "sub\\loop\\"}));
}

// One folder in Windows form: heading, crumbs, folders and files with sizes, local times and icons.
TEST_F(Scan, FolderIntoATable) {
  ASSERT_TRUE(io__listfolder(t, 0, wdir, "", "", true, true, true, -io__sizemax, io__sizemax, ""));
  // A heading row of kind 4 and an empty row of kind 0 come first. Rows without a time of their
  // own carry 2000-01-01 00:00:00.
  std::vector<row> want = {{4, 0, 0, "", "", 2000, 1, 1, 0, 0, 0}, {0, 0, 0, "", "", 2000, 1, 1, 0, 0, 0}};
  bool first = true;
  // Each backslash in the path ends one crumb: "C:\tmp\x\" gives "C:\", "C:\tmp\" and "C:\tmp\x\".
  // Only the drive has a caption.
  for (size_t i = 0; i < wdir.size(); ++i) {
    if (wdir[i] != '\\') continue;
    const std::string path = wdir.substr(0, i + 1);
    std::string caption;
    if (first) io__drivecaption("C:\\", true, caption);
    first = false;
    want.push_back({0, 1000 + (int32_t)path.size(), 0, path, caption, 2000, 1, 1, 0, 0, 0});
  }
  const auto got = rows(t);
  // Must stop the test on failure, since the ranges below would otherwise run past the end of got.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<row>(got.begin(), got.begin() + want.size()), want);
  // Without this, an empty drive caption on both sides would pass unnoticed.
  EXPECT_NE(want[2].text, "");

  const std::vector<row> entries(got.begin() + want.size(), got.end());
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "sub");
  EXPECT_EQ(entries[0].kind, 1);
  // The folder hook is given the full path with its closing backslash, although the row's name is
  // the bare "sub".
  EXPECT_EQ(entries[0].value, 1000 + (int32_t)(wdir + "sub\\").size());
  EXPECT_EQ(entries[1].name, "Zed");
  const std::vector<row> files(entries.begin() + 2, entries.end());
  EXPECT_EQ(files, std::vector<row>({{2, 5, 1500, "a.mp3", "", 2024, 3, 5, 13, 45, 30},
                                     {2, 8, 10, "list.m3u", "", 2023, 12, 31, 23, 59, 58},
                                     {2, 9, 10, "small.ogg", "", 2001, 1, 2, 3, 4, 6}}));

  // Files only, by size reversed, through a size range with playlists always included.
  ASSERT_TRUE(io__listfolder(t, 6, wdir, "", "", false, false, true, 1000, 2000, "*.m3u"));
  // Order 6 puts the 1,500-byte file before the 10-byte playlist, which is present only through
  // its mask.
  EXPECT_EQ(rownames(t), std::vector<std::string>({"a.mp3", "list.m3u"}));
  ASSERT_TRUE(io__listfolderfiles(t, 0, wdir, "*.mp3;*.m3u", "l*", false, true, true));
  // sub and Zed match neither include mask and are still listed, so the include masks apply to
  // files only.
  EXPECT_EQ(rownames(t), std::vector<std::string>({"sub", "Zed", "a.mp3"}));
}

TEST_F(Scan, TableListingsThatFailStillFinishTheTable) {
  struct c {
    const char* what;
    std::string folder;
    bool crumbs, folders, files;
  } cases[] = {
      {"only crumbs", wdir, true, false, false},
      {"refused path", wdir + "..\\", true, true, true},
  };
  for (auto& x : cases) {
    EXPECT_FALSE(io__listfolder(t, 0, x.folder, "", "", x.crumbs, x.folders, x.files, 0, io__sizemax, "")) << x.what;
    // A failed call still leaves a table that begins with 'f' and decodes to no rows, so a reader
    // needs no special case for failure.
    EXPECT_EQ(t->getbyte(0), 'f') << x.what;
    EXPECT_TRUE(rows(t).empty()) << x.what;
  }
  // A missing folder lists its crumbs and nothing else.
  EXPECT_TRUE(io__listfolder(t, 0, wdir + "missing", "", "", true, true, false, 0, io__sizemax, ""));
  EXPECT_EQ(rows(t).back().name, wdir + "missing\\");
  tstr8* none = nullptr;
  EXPECT_FALSE(io__listfolder(none, 0, wdir, "", "", true, true, true, 0, io__sizemax, ""));
}

TEST_F(Scan, PlacesPage) {
  // Set before a page is listed, because teststorage builds its paths from it.
  gstorage = wdir + "store\\";
  io__hooks h = io__gethooks();
  h.storagefolder = &teststorage;
  io__sethooks(h);
  // The programs folder is listed only where it exists: give it one of the test's own, so the page
  // does not depend on the machine's home folder.
  const char* olddata = ::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may not survive the setenv below.
  const std::string keptdata = olddata ? olddata : "";
  ::mkdir((dir + "/data").c_str(), 0777);
  ::mkdir((dir + "/data/applications").c_str(), 0777);
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  // Restores the variable from a destructor, so it also happens when an ASSERT leaves the test
  // early. A variable that was not set before is removed, not set to empty.
  struct putback {
    bool had;
    std::string v;
    ~putback() { had ? (void)::setenv("XDG_DATA_HOME", v.c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME"); }
  } restoredata{olddata != nullptr, keptdata};
  // An empty folder name asks for the places page.
  const auto page = [&] {
    EXPECT_TRUE(io__listfolder(t, 0, "", "", "", true, true, true, 0, io__sizemax, ""));
    return rows(t);
  };
  auto got = page();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0].kind, 4);
  EXPECT_EQ(got[0].name, "Drives");
  std::string ccap;
  io__drivecaption("C:\\", true, ccap);
  EXPECT_EQ(got[1], (row{3, 1003, 0, "C:\\", ccap, 2000, 1, 1, 0, 0, 0}));
  std::vector<std::string> names;
  for (auto& r : got) names.push_back(r.name + "|" + r.text);
  // Gives names.size() when the entry is absent, so "less than size" below means present and
  // "equal to size" means missing. It holds names by reference and sees the list rebuilt later.
  auto pos = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  const auto heading = pos("Special Folders|");
  ASSERT_LT(heading, (long)names.size());
  EXPECT_EQ(pos("!:\\|" ), (long)names.size());  // no RAM disk while it is off
  EXPECT_EQ(pos(gstorage + "|"), heading + 1);
  EXPECT_EQ(pos(gstorage + "Settings\\|"), heading + 2);
  EXPECT_EQ(pos(gstorage + "Backups\\|"), (long)names.size());
  EXPECT_LT(pos(gstorage + "temp\\|Portable Temp"), (long)names.size());
  std::string systemp;
  io__tempsysfolder(systemp);
  EXPECT_EQ(names.back(), systemp + "|Temp");
  struct stat st;
  // teststorage would have created Backups if the page had asked it for that folder.
  EXPECT_NE(::stat((dir + "/store/Backups").c_str(), &st), 0);  // looking did not create it
  // The Start menu and the programs folder are one folder here: it is listed once.
  std::string programs, startmenu;
  ASSERT_TRUE(io__programsfolder(programs));
  ASSERT_TRUE(io__startmenufolder(startmenu));
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const row& r) { return r.name == programs || r.name == startmenu; }), 1);
  for (size_t i = 0; i < got.size(); ++i)
    for (size_t j = i + 1; j < got.size(); ++j) {
      // Only kind 3 rows must be unique by name; headings are not compared.
      if (got[i].kind == 3) {
        EXPECT_NE(got[i].name, got[j].name) << "listed twice";
      }
    }

  ::mkdir((dir + "/store/Backups").c_str(), 0777);
  // h still carries the storage hook, so setting it again adds the RAM disk without losing the
  // test's storage folder.
  h.ramenabled = [] { return true; };
  io__sethooks(h);
  got = page();
  names.clear();
  for (auto& r : got) names.push_back(r.name + "|" + r.text);
  EXPECT_EQ(pos(gstorage + "Backups\\|"), pos(gstorage + "Settings\\|") + 1);
  EXPECT_LT(pos("!:\\|" + [] { std::string c; io__drivecaption("!:\\", true, c); return c; }()), pos("Special Folders|"));
}

}  // namespace

namespace {

// A RAM-disk folder is listed from the disk's own elements: no size range, masks on files only.
TEST_F(Scan, RamDiskFolder) {
  // Starts from the fixture's hooks, keeping the icon stubs that the expected values rely on.
  io__listhooks h = io__getlisthooks();
  h.ramlist = [](const std::string& folder, std::vector<io__ramentry>& out) {
    // The test passes "!:\music", so a match here means that the closing backslash was added
    // before the hook was called.
    if (folder != "!:\\music\\") return false;
    out.push_back({"b.mp3", false, 3, 45000.5});
    out.push_back({"inner", true, 99, 45000.0});
    out.push_back({"a.txt", false, 1, 45000.0});
    return true;
  };
  io__setlisthooks(h);
  ASSERT_TRUE(io__listfolder(t, 0, "!:\\music", "*.mp3", "", false, true, true, 1000, 2000, ""));
  const auto got = rows(t);
  ASSERT_EQ(got.size(), 2u);
  // "!:\music\inner\" has 15 characters. The folder comes first though it was added second, and
  // its size of 99 is shown as 0. Day 45000 is 2023-03-15.
  EXPECT_EQ(got[0], (row{1, 1000 + 15, 0, "inner", "", 2023, 3, 15, 0, 0, 0}));
  // The half day in 45000.5 is 12:00. Three bytes lie far outside the 1,000 to 2,000 range, yet
  // the file is listed.
  EXPECT_EQ(got[1], (row{2, 5, 3, "b.mp3", "", 2023, 3, 15, 12, 0, 0}));
}

}  // namespace

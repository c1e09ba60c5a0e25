// Folder listings over a real folder with known names, sizes and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_find.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

// One listed entry, flattened from the find record so that tests can compare plain values; the
// 32-bit halves of size and time are already joined.
struct found {
  std::string name;
  DWORD attributes;
  uint64_t size;
  // Counted in 100-nanosecond steps since 1601, as a FILETIME is, so compare it with filetimeof()
  // and not with a time_t.
  uint64_t written;
};

// The folder is built once and shared by the suite, so its tests must only read it. Tests that
// delete entries or add links make a folder of their own.
class Find : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = tw__testdir("find_listing");
    win = plat__pathtowin(dir);
    // The times are set after the write, because writing would move the modification time to now.
    // Zero nanoseconds keep the expected FILETIME exact.
    auto make = [](const std::string& name, size_t size, time_t mtime) {
      std::string p = dir + "/" + name;
      tw__writefile(p, std::string(size, 'x'));
      struct timespec t[2] = {{mtime, 0}, {mtime, 0}};
      ::utimensat(AT_FDCWD, p.c_str(), t, 0);
    };
    make("a.mp3", 10, 1600000000);
    make("B.MP3", 70000, 1600000100);
    make("c.txt", 0, 1600000200);
    make("noext", 3, 1600000300);
    make(".hidden", 1, 1600000400);
    // Disk names are UTF-8 while listings use one byte a character: this name comes back as "r\xEC
    // ben.mp3", and the next one's C3 A9 becomes the single byte E9.
    make("\xE6\x97\xA5\xE6\x9C\xAC.mp3", 5, 1600000500);
    make("caf\xC3\xA9.mp3", 6, 1600000600);
    // A name with a control character is left out; names with characters Windows refuses are
    // listed under lookalikes, other scripts in Latin letters.
    make("bad\nname.mp3", 1, 1600000700);
    make("x:y.mp3", 1, 1600000700);
    make("back\\slash.mp3", 1, 1600000700);
    ::mkdir((dir + "/Sub").c_str(), 0777);
    ::mkfifo((dir + "/pipe").c_str(), 0666);
  }

  // Runs a whole search and returns the entries in the order they were given. `error` receives the
  // code that ended it: the one from FindFirstFileA if nothing was found, otherwise the one left
  // by the last FindNextFileA.
  static std::vector<found> list(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<found> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = plat__lasterror();
      return out;
    }
    // The first entry is already in `d` when the search opens, so it is stored before asking for
    // the next.
    do {
      // The high half is widened before the shift, since shifting a 32-bit value by 32 is
      // undefined.
      out.push_back({d.cFileName, d.dwFileAttributes, ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow,
                     ((uint64_t)d.ftLastWriteTime.dwHighDateTime << 32) | d.ftLastWriteTime.dwLowDateTime});
    } while (FindNextFileA(h, &d));
    // Read before FindClose, so that nothing the close does can replace the code.
    if (error) *error = plat__lasterror();
    EXPECT_TRUE(FindClose(h));
    return out;
  }

  // Keeps the listing order, so comparing the result with a vector checks the order as well as the
  // names.
  static std::vector<std::string> names(const std::vector<found>& f) {
    std::vector<std::string> n;
    for (const auto& e : f) n.push_back(e.name);
    return n;
  }

  // The same folder twice: `dir` is the path for direct system calls, `win` the form that search
  // patterns are built from.
  static std::string dir, win;
};
std::string Find::dir, Find::win;

// Shifts the epoch from 1970 to 1601 (11644473600 seconds) and scales to 100-nanosecond steps:
// 1600000000 gives 13244473600 seconds, so 132444736000000000.
uint64_t filetimeof(time_t t) { return ((uint64_t)t + 11644473600ull) * 10000000ull; }

TEST_F(Find, AllEntriesWithSizesTimesAndAttributes) {
  DWORD error = 0;
  auto all = list(win + "\\*", &error);
  EXPECT_EQ(error, (DWORD)ERROR_NO_MORE_FILES);
  // The order ignores case, so "Sub" falls between "r\xEC ben.mp3" and "x\xF7y.mp3". "B.MP3"
  // precedes "back`slash.mp3" because the dot sorts before a letter.
  EXPECT_EQ(names(all), (std::vector<std::string>{".", "..", ".hidden", "a.mp3", "B.MP3", "back`slash.mp3", "c.txt",
                                                  "caf\xE9.mp3", "noext", "pipe", "r\xEC ben.mp3", "Sub", "x\xF7y.mp3"}));
  std::map<std::string, found> by;
  // Looking up a name that is not there would create a zeroed record, so the check of names above
  // is what proves that the zero-sized entries exist.
  for (const auto& f : all) by[f.name] = f;
  EXPECT_EQ(by["a.mp3"].size, 10u);
  EXPECT_EQ(by["a.mp3"].written, filetimeof(1600000000));
  EXPECT_EQ(by["a.mp3"].attributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(by["B.MP3"].size, 70000u);
  EXPECT_EQ(by["B.MP3"].written, filetimeof(1600000100));
  EXPECT_EQ(by["c.txt"].size, 0u);
  EXPECT_EQ(by["caf\xE9.mp3"].size, 6u);
  EXPECT_EQ(by[".hidden"].attributes, (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(by["Sub"].attributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(by["Sub"].size, 0u);
  // A FIFO is neither a regular file nor a folder, and shows as a system entry.
  EXPECT_EQ(by["pipe"].attributes, (DWORD)FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(by["."].attributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(by[".."].attributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

// The less obvious rows: "a?.mp3" finds "a.mp3" because a ? just before the dot may match nothing,
// "*.*" also takes names without a dot, and "*." takes only those, along with "." and "..".
TEST_F(Find, WildcardsMatchAsWindowsDoesIgnoringCase) {
  struct row {
    const char* mask;
    std::vector<std::string> expect;
  } rows[] = {
      {"*.mp3", {"a.mp3", "B.MP3", "back`slash.mp3", "caf\xE9.mp3", "r\xEC ben.mp3", "x\xF7y.mp3"}},
      {"*.MP3", {"a.mp3", "B.MP3", "back`slash.mp3", "caf\xE9.mp3", "r\xEC ben.mp3", "x\xF7y.mp3"}},
      {"?.mp3", {"a.mp3", "B.MP3"}},
      {"a?.mp3", {"a.mp3"}},
      {"*.*", {".", "..", ".hidden", "a.mp3", "B.MP3", "back`slash.mp3", "c.txt", "caf\xE9.mp3", "noext", "pipe",
               "r\xEC ben.mp3", "Sub", "x\xF7y.mp3"}},
      {"*.", {".", "..", "noext", "pipe", "Sub"}},
      {"CAF\xE9*", {"caf\xE9.mp3"}},
      {"s*", {"Sub"}},
  };
  for (const auto& r : rows) EXPECT_EQ(names(list(win + "\\" + r.mask)), r.expect) << r.mask;
}

// The path may be spelled in any case, also in a folder that ".." then leaves, but the name
// returned is the one on disk.
TEST_F(Find, ExactNamesGiveTheEntryAsSpelledOnDisk) {
  auto one = list(win + "\\A.MP3");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "a.mp3");
  EXPECT_EQ(one[0].size, 10u);
  one = list(win + "\\sub");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "Sub");
  EXPECT_EQ(one[0].attributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(names(list(win + "\\SUB\\..\\c.TXT")), (std::vector<std::string>{"c.txt"}));
}

// A program that ends by exit() runs its exit handlers after the main thread's own objects are
// gone; a search from a handler (settings saved at exit) still finds its entry. Runs in a child.
std::string g_atexitpath;
// Leaves through _Exit so that its own status replaces the one given to exit(): 0 for the right
// entry, 3 for a failed or wrong search. A status of 5 would mean the handler never ran.
void searchatexit() {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(g_atexitpath.c_str(), &d);
  const bool ok = h != INVALID_HANDLE_VALUE && std::string(d.cFileName) == "a.mp3";
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  std::_Exit(ok ? 0 : 3);
}

TEST_F(Find, ASearchFromAnExitHandlerFindsItsEntry) {
  // In this style the child starts the test program afresh and runs this test up to the exit
  // statement, so the path must be set before EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  g_atexitpath = win + "\\a.mp3";
  EXPECT_EXIT(
      {
        ASSERT_EQ(list(g_atexitpath).size(), 1u);  // the thread's room is made
        std::atexit(&searchatexit);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

// A missing last part gives "file not found", while a missing folder before it, or a file used as
// one, gives "path not found". A wildcard anywhere but in the last part is an invalid name.
TEST_F(Find, ErrorsAsWindowsSetsThem) {
  struct row {
    std::string pattern;
    DWORD error;
  } rows[] = {
      {win + "\\none*", ERROR_FILE_NOT_FOUND},
      {win + "\\none.mp3", ERROR_FILE_NOT_FOUND},
      {win + "\\missing\\*", ERROR_PATH_NOT_FOUND},
      {win + "\\a.mp3\\*", ERROR_PATH_NOT_FOUND},
      {win + "\\", ERROR_FILE_NOT_FOUND},
      {win + "\\*\\x", ERROR_INVALID_NAME},
      {"D:\\*", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& r : rows) {
    DWORD error = 0;
    EXPECT_TRUE(list(r.pattern, &error).empty()) << r.pattern;
    EXPECT_EQ(error, r.error) << r.pattern;
  }
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((win + "\\a.mp3").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // An exact name has a single entry, already given by the first call. Running out does not end
  // the handle: it can be asked again and stays valid until FindClose, after which each use fails
  // as an invalid handle.
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindNextFileA(h, &d));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(Find, DriveRootListsNoDotEntries) {
  auto root = names(list("C:\\*"));
  ASSERT_FALSE(root.empty());
  // Checking the first name is enough for ".", which sorts ahead of the other names.
  EXPECT_NE(root[0], ".");
  EXPECT_NE(std::find(root.begin(), root.end(), "usr"), root.end());
}

TEST_F(Find, EntriesRemovedMeanwhileArePassedOver) {
  std::string sub = tw__testdir("find_removed");
  for (const char* n : {"1.txt", "2.txt", "3.txt"}) tw__writefile(sub + "/" + n, "x");
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((plat__pathtowin(sub) + "\\*.txt").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The order is fixed, so "2.txt" is known to be still ahead when it is deleted.
  EXPECT_STREQ(d.cFileName, "1.txt");
  ::unlink((sub + "/2.txt").c_str());
  ASSERT_TRUE(FindNextFileA(h, &d));
  EXPECT_STREQ(d.cFileName, "3.txt");
  EXPECT_FALSE(FindNextFileA(h, &d));
  FindClose(h);
}

TEST_F(Find, NoDescriptorStaysOpenBetweenCalls) {
  int before = tw__openfds();
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((win + "\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Counted while the search is still open. Counting opens a descriptor itself, but does so both
  // times, so the totals compare.
  EXPECT_EQ(tw__openfds(), before);
  FindClose(h);
  // Repeated so that a descriptor lost per search would show up as a difference of 20.
  for (int i = 0; i < 20; ++i) list(win + "\\*.mp3");
  EXPECT_EQ(tw__openfds(), before);
}

// Links are listed as what they lead to; a link that leads nowhere (its target missing, itself or
// a ring of links) is neither file nor folder and is left out, as names that cannot be used are. A
// link's own attributes still answer for it.
TEST_F(Find, LinksThatLeadNowhereAreLeftOut) {
  const std::string d = tw__testdir("find_links");
  const std::string w = plat__pathtowin(d);
  tw__writefile(d + "/file.txt", "abc");
  ::mkdir((d + "/sub").c_str(), 0777);
  // Targets are relative, so they resolve inside this test's folder.
  ASSERT_EQ(::symlink("file.txt", (d + "/live").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (d + "/folderlink").c_str()), 0);
  ASSERT_EQ(::symlink("missing.txt", (d + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("self", (d + "/self").c_str()), 0);
  ASSERT_EQ(::symlink("pong", (d + "/ping").c_str()), 0);
  ASSERT_EQ(::symlink("ping", (d + "/pong").c_str()), 0);
  auto all = list(w + "\\*");
  EXPECT_EQ(names(all), (std::vector<std::string>{".", "..", "file.txt", "folderlink", "live", "sub"}));
  std::map<std::string, found> by;
  for (const auto& f : all) by[f.name] = f;
  EXPECT_EQ(by["live"].attributes, (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));
  // The size is that of the target's "abc"; the link itself would measure 8, the length of
  // "file.txt".
  EXPECT_EQ(by["live"].size, 3u);
  EXPECT_EQ(by["folderlink"].attributes, (DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  struct row {
    const char* name;
    bool found;
    DWORD attributes;  // GetFileAttributesA: the link's own answer
  } rows[] = {
      {"live", true, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
      {"dangling", false, FILE_ATTRIBUTE_REPARSE_POINT},
      {"self", false, FILE_ATTRIBUTE_REPARSE_POINT},
      {"ping", false, FILE_ATTRIBUTE_REPARSE_POINT},
      {"d*", false, 0},  // a pattern that only a dangling link matches
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    DWORD error = 0;
    EXPECT_EQ(list(w + "\\" + r.name, &error).size(), r.found ? 1u : 0u);
    if (!r.found) {
      EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
    }
    // Zero marks the row that holds a pattern, which has no attributes to ask for.
    if (r.attributes) {
      EXPECT_EQ(GetFileAttributesA((w + "\\" + r.name).c_str()), r.attributes);
    }
  }
}

// A folder reached through more links than one lookup of the whole path may follow (40 nested
// "lp -> ." links) is still a folder: its entries are listed as what they are, and the folders
// below it list too.
TEST_F(Find, FoldersDeepBelowNestedLinksStayFolders) {
  const std::string d = tw__testdir("find_nested");
  ASSERT_EQ(::symlink(".", (d + "/lp").c_str()), 0);
  tw__writefile(d + "/song.mp3", "x");
  std::string w = plat__pathtowin(d);
  for (int depth = 1; depth <= 46; ++depth) {
    w += "\\lp";
    // Only depths around the limit of 40 are checked. At 39 the entry "lp" is the 40th link, at 40
    // it is one too many, and from 41 the folder itself is out of reach of a single lookup.
    if (depth < 38) continue;
    SCOPED_TRACE(depth);
    DWORD error = 0;
    auto all = list(w + "\\*", &error);
    // Must stop on a mismatch, as the lines below index entries 2 and 3.
    ASSERT_EQ(names(all), (std::vector<std::string>{".", "..", "lp", "song.mp3"})) << error;
    EXPECT_EQ(all[2].attributes, (DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(all[3].attributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesA((w + "\\lp").c_str()), (DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(list(w + "\\song.mp3").size(), 1u);
  }
}

TEST(Wildmatch, Table) {
  struct row {
    const char* name;
    const char* pattern;
    bool match;
  } rows[] = {
      {"song.mp3", "*", true},        {"song.mp3", "*.*", true},      {"README", "*.*", true},
      {"README", "*.", true},         {"a.b", "*.", false},           {"Song.MP3", "song.mp3", true},
      {"song.mp3", "s?ng.*", true},   {"sng.mp3", "s?ng.*", false},   {"a.txt", "a?.txt", true},
      {"ab.txt", "a?.txt", true},     {"abc.txt", "a?.txt", false},   {"a", "a??", true},
      {"x.tar.gz", "*.gz", true},     {"x.tar.gz", "*.tar", false},   {"abc", "a*c*", true},
      {"", "*", true},                {"\xC9t\xE9", "\xE9t\xE9", false},  // only ASCII letters fold
  };
  for (const auto& r : rows) EXPECT_EQ(plat__wildmatch(r.name, r.pattern), r.match) << r.name << " ~ " << r.pattern;
  // An overlong name matches no pattern, not even "*".
  EXPECT_FALSE(plat__wildmatch(std::string(2000, 'a'), "*"));
}

}  // namespace

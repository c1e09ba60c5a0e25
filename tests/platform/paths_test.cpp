// Path mapping: drive, separators, dots, names in 1252 and as raw bytes, lookups ignoring case,
// and creation reusing the spelling of existing folders.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/files_testutil.h"
#include "support/testutil.h"

namespace {

TEST(Paths, WindowsFormMapsOntoLinuxLexically) {
  struct row {
    const char* win;
    const char* linux;
  } rows[] = {
      {"C:\\home\\ann\\Music\\a.mp3", "/home/ann/Music/a.mp3"},
      {"c:/home/ann/Music", "/home/ann/Music"},
      {"C:\\home/ann\\\\Music\\", "/home/ann/Music"},
      {"\\usr\\bin", "/usr/bin"},
      {"C:\\a\\..\\b\\.\\c", "/b/c"},
      {"C:\\..\\..\\x", "/x"},
      {"C:", "/"},
      {"C:\\", "/"},
      {"C:name", "/name"},
      {"\\\\?\\C:\\long\\form", "/long/form"},
      {"C:\\caf\xE9\\\x80.mp3", "/caf\xC3\xA9/\xE2\x82\xAC.mp3"},
      // Raw bytes of a name with no 1252 form stay as they are.
      {"C:\\\xE6\x97\xA5\xE6\x9C\xAC.mp3", "/\xE6\x97\xA5\xE6\x9C\xAC.mp3"},
      {"D:\\x", ""},
      {"\\\\server\\share\\x", ""},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(plat__pathtolinuxlexical(r.win), r.linux) << r.win;
}

TEST(Paths, SplitRefusesWhatWindowsRefuses) {
  struct row {
    const char* win;
    bool find;
    DWORD error;
  } rows[] = {
      {"", false, ERROR_PATH_NOT_FOUND},
      {"D:\\music\\a.mp3", false, ERROR_PATH_NOT_FOUND},
      {"!:\\a", false, ERROR_PATH_NOT_FOUND},
      {"\\\\server\\share", false, ERROR_BAD_NETPATH},
      {"C:\\a\x01" "b", false, ERROR_INVALID_NAME},
      {"C:\\line\nbreak", false, ERROR_INVALID_NAME},
      {"C:\\a\\b:stream", false, ERROR_INVALID_NAME},
      {"C:\\*\\x", true, ERROR_INVALID_NAME},
      {"C:\\dir\\*.mp3", true, 0},
      {"C:\\dir\\a?.txt", false, 0},
      // Only separators may follow the wildcards; a "." after them is still a component.
      {"C:\\dir\\*.mp3\\", true, 0},
      {"C:\\dir\\*.mp3\\.", true, ERROR_INVALID_NAME},
      {"//server/share", false, ERROR_BAD_NETPATH},
  };
  for (const auto& r : rows) {
    plat__winpath p;
    EXPECT_EQ(plat__pathsplit(r.win, p, r.find), r.error) << r.win;
  }
  plat__winpath p;
  ASSERT_EQ(plat__pathsplit("C:\\a\\b\\", p), 0u);
  EXPECT_TRUE(p.trailing);
  EXPECT_EQ(p.parts, (std::vector<std::string>{"a", "b"}));
  // A split into a used path object replaces what it held; a refused one leaves it empty.
  ASSERT_EQ(plat__pathsplit("//?/C:/x/./y/../z", p), 0u);
  EXPECT_FALSE(p.trailing);
  EXPECT_EQ(p.parts, (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(plat__pathsplit("C:\\a\\b:c", p), (DWORD)ERROR_INVALID_NAME);
  EXPECT_TRUE(p.parts.empty());
}

TEST(Paths, RelativeNamesCountFromTheCurrentFolder) {
  std::string dir = tw__testdir("paths_relative");
  tw__writefile(dir + "/here.txt");
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  plat__resolved r;
  EXPECT_EQ(plat__pathlookup("HERE.TXT", r), 0u);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.linux, dir + "/here.txt");
  EXPECT_EQ(plat__pathlookup("..\\paths_relative\\here.txt", r), 0u);
  EXPECT_TRUE(r.exists);
  ASSERT_EQ(::chdir(old), 0);
}

TEST(Paths, LinuxPathsGoOutInWindowsForm) {
  EXPECT_EQ(plat__pathtowin("/"), "C:\\");
  EXPECT_EQ(plat__pathtowin("/home/ann/Music"), "C:\\home\\ann\\Music");
  EXPECT_EQ(plat__pathtowin("/home/caf\xC3\xA9/\xE2\x82\xAC"), "C:\\home\\caf\xE9\\\x80");
  EXPECT_EQ(plat__pathtowin("/x/\xE6\x97\xA5"), "C:\\x\\r\xEC");  // other scripts in Latin letters
  EXPECT_EQ(plat__pathtowin("/x/\xE9t\xE9"), "C:\\x\\\xE9t\xE9");  // invalid UTF-8 passes raw
}

TEST(Paths, NamesConvertBothWays) {
  struct row {
    const char* linux;
    const char* win;
  } rows[] = {
      {"plain.mp3", "plain.mp3"},
      {"caf\xC3\xA9.mp3", "caf\xE9.mp3"},
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(plat__nametowin(r.linux), r.win) << r.linux;
    EXPECT_EQ(plat__nametolinux(r.win), r.linux) << r.win;
  }
  // A name outside 1252 reads in Latin letters (the folder name cache maps that back); its raw
  // bytes, as older settings hold them, still pass as they are.
  EXPECT_EQ(plat__nametowin("\xE6\x97\xA5\xE6\x9C\xAC"), "r\xEC ben");
  EXPECT_EQ(plat__nametolinux("\xE6\x97\xA5\xE6\x9C\xAC"), "\xE6\x97\xA5\xE6\x9C\xAC");
  // A Linux name that is not UTF-8 shows as its bytes; typed back, it converts, and the exact-name
  // rule of lookups still finds the file itself (see below).
  EXPECT_EQ(plat__nametowin("\xE9t\xE9"), "\xE9t\xE9");
  EXPECT_EQ(plat__nametolinux("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
}

TEST(Paths, ListingsLeaveOutNamesWithControlCharacters) {
  EXPECT_TRUE(plat__namelistable("song.mp3"));
  EXPECT_TRUE(plat__namelistable("\xE6\x97\xA5"));
  EXPECT_TRUE(plat__namelistable("what?.mp3"));
  EXPECT_TRUE(plat__namelistable("a\\b"));  // listed under lookalikes
  EXPECT_TRUE(plat__namelistable("a:b"));
  EXPECT_FALSE(plat__namelistable("line\nfeed"));
  EXPECT_FALSE(plat__namelistable("tab\there"));
  EXPECT_FALSE(plat__namelistable("del\x7F"));
  EXPECT_FALSE(plat__namelistable(""));
}

class PathLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tw__testdir("paths_lookup");
    win = plat__pathtowin(dir);
    ::mkdir((dir + "/Music").c_str(), 0777);
    tw__writefile(dir + "/Music/Song.MP3", "song");
    tw__writefile(dir + "/Music/caf\xC3\xA9.mp3", "cafe");
    tw__writefile(dir + "/Music/\xE6\x97\xA5\xE6\x9C\xAC.mp3", "nihon");
    tw__writefile(dir + "/Music/\xE9t\xE9.mp3", "latin1");
    tw__writefile(dir + "/Music/a.txt", "lower");
    tw__writefile(dir + "/Music/A.TXT", "upper");
  }
  std::string dir, win;
};

TEST_F(PathLookup, ExactFirstThenConvertedThenIgnoringCase) {
  struct row {
    std::string asked;
    std::string found;
  } rows[] = {
      {"\\Music\\Song.MP3", "/Music/Song.MP3"},
      {"\\music\\song.mp3", "/Music/Song.MP3"},
      {"\\MUSIC\\SONG.mp3", "/Music/Song.MP3"},
      {"\\Music\\caf\xE9.mp3", "/Music/caf\xC3\xA9.mp3"},
      {"\\Music\\CAF\xE9.MP3", "/Music/caf\xC3\xA9.mp3"},
      {"\\Music\\\xE6\x97\xA5\xE6\x9C\xAC.mp3", "/Music/\xE6\x97\xA5\xE6\x9C\xAC.mp3"},
      {"\\Music\\\xE9t\xE9.mp3", "/Music/\xE9t\xE9.mp3"},
      {"\\Music\\a.txt", "/Music/a.txt"},
      {"\\Music\\A.TXT", "/Music/A.TXT"},
      {"\\Music\\a.Txt", "/Music/A.TXT"},  // several spellings: the first in byte order
  };
  for (const auto& r : rows) {
    plat__resolved res;
    ASSERT_EQ(plat__pathlookup(win + r.asked, res), 0u) << r.asked;
    EXPECT_TRUE(res.exists) << r.asked;
    EXPECT_EQ(res.linux, dir + r.found) << r.asked;
  }
}

TEST_F(PathLookup, MissingEntriesAndFolders) {
  plat__resolved res;
  EXPECT_EQ(plat__pathlookup(win + "\\music\\none.mp3", res), 0u);
  EXPECT_FALSE(res.exists);
  EXPECT_EQ(res.parent, dir + "/Music");
  EXPECT_EQ(plat__pathlookup(win + "\\nofolder\\x.mp3", res), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(plat__pathlookup(win + "\\Music\\Song.MP3\\x", res), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(PathLookup, CreatingReusesTheSpellingOfExistingFolders) {
  ASSERT_TRUE(kernel32::CreateDirectoryA((win + "\\MUSIC\\New").c_str(), nullptr));
  EXPECT_TRUE(tw__exists(dir + "/Music/New"));
  HANDLE h = kernel32::CreateFileA((win + "\\music\\NEW\\\xE9t\xE9 2.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(tw__closehandle(h));
  // The new name is written in UTF-8, the folders as they were.
  EXPECT_TRUE(tw__exists(dir + "/Music/New/\xC3\xA9t\xC3\xA9 2.txt"));
  EXPECT_FALSE(tw__exists(dir + "/MUSIC"));
}

}  // namespace

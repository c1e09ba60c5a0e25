// shell32: special folders from a fixture home, shortcuts as desktop entries (checked with the
// system's own validator), shell open refusing programs, dropped files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/comclasses.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_find.h"
#include "platform/shell32/shell32_drop.h"
#include "platform/shell32/shell32_folders.h"
#include "platform/shell32/shell32_links.h"
#include "platform/shell32/shell32_open.h"
#include "support/testutil.h"

namespace {

// Started again as the second copy of itself by the test below: the program leaves its process
// number, its parent's and its session's in the file named by the variable, and ends at once.
const char* const secondcopyvar = "TW_SHELL_SECONDCOPY";
// The initializer runs before main, so a second copy never reaches the tests. _Exit also skips
// static destructors and exit handlers. Without the variable this only yields 0.
[[maybe_unused]] const int secondcopy = [] {
  if (const char* mark = std::getenv(secondcopyvar)) {
    const std::string text = std::to_string(::getpid()) + " " + std::to_string(::getppid()) + " " +
                             std::to_string(::getsid(0));
    if (FILE* f = std::fopen(mark, "w")) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    std::_Exit(0);
  }
  return 0;
}();

// Points HOME and the XDG variables at a fixture for one test.
class ShellHome : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* x = std::getenv(v);
      // The flag keeps an unset variable apart from one set to an empty string, so TearDown can
      // unset the first and restore the second.
      saved.push_back({v, x ? x : "", x != nullptr});
    }
    home = tw__testdir(std::string("shell_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    for (const auto& s : saved) {
      if (s.had) {
        ::setenv(s.name, s.value.c_str(), 1);
      } else {
        ::unsetenv(s.name);
      }
    }
  }
  // The folder the shell answers for an id, through the item list and the shell's allocator, as
  // the system asks for it; empty when the shell has none.
  static std::string folder(int csidl, HRESULT* hr = nullptr) {
    IMalloc* m = nullptr;
    EXPECT_EQ(shell32::SHGetMalloc(&m), S_OK);
    // Starts as a non-null junk value, so the check on the failure path proves that the call
    // itself cleared the pointer.
    PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    HRESULT r = shell32::SHGetSpecialFolderLocation(nullptr, csidl, &pidl);
    if (hr) *hr = r;
    if (r != S_OK) {
      EXPECT_EQ(pidl, nullptr);
      return {};
    }
    char path[MAX_PATH];
    EXPECT_TRUE(shell32::SHGetPathFromIDListA(pidl, path));
    // The item list belongs to the caller once the call succeeds, and goes back through the
    // shell's own allocator after the path has been copied out.
    m->Free(pidl);
    return path;
  }
  struct env {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<env> saved;
  std::string home;
};

TEST_F(ShellHome, FoldersFromUserDirsFallbacksAndXdgHomes) {
  for (const char* d : {"/Schreibtisch", "/Musik", "/Documents", "/Pictures", "/elsewhere", "/.config"})
    ::mkdir((home + d).c_str(), 0777);
  // The entries cover a $HOME prefix, an absolute path, a variable whose name merely begins with
  // HOME, and a value with no closing quote. /Pictures exists as well, so the answer \elsewhere
  // shows that a valid entry wins over the fallback folder.
  tw__writefile(home + "/.config/user-dirs.dirs",
                "# written by the desktop\n"
                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                "XDG_PICTURES_DIR=\"" + home + "/elsewhere\"\n"
                "XDG_VIDEOS_DIR=\"$HOMEWORK/x\"\n"
                "XDG_DOCUMENTS_DIR=\"unterminated\n");
  std::string w = plat__pathtowin(home);
  EXPECT_EQ(folder(CSIDL_DESKTOP), w + "\\Schreibtisch");
  EXPECT_EQ(folder(CSIDL_DESKTOPDIRECTORY), w + "\\Schreibtisch");
  EXPECT_EQ(folder(CSIDL_MYMUSIC), w + "\\Musik");
  EXPECT_EQ(folder(CSIDL_MYPICTURES), w + "\\elsewhere");
  EXPECT_EQ(folder(CSIDL_PERSONAL), w + "\\Documents");  // malformed entry: the fallback
  HRESULT hr = S_OK;
  EXPECT_EQ(folder(CSIDL_MYVIDEO, &hr), "");  // neither the entry nor $HOME/Videos exists
  EXPECT_EQ(hr, E_FAIL);
  // Configuration and launcher folders are answered whether or not they exist; asking makes none.
  EXPECT_EQ(folder(CSIDL_APPDATA), w + "\\.config");
  EXPECT_EQ(folder(CSIDL_PROGRAMS), w + "\\.local\\share\\applications");
  EXPECT_EQ(folder(CSIDL_STARTMENU), w + "\\.local\\share\\applications");
  EXPECT_EQ(folder(CSIDL_STARTUP), w + "\\.config\\autostart");
  // Checked after the queries above: .local was never made by the fixture, so finding it now would
  // mean that a query had created it.
  EXPECT_FALSE(tw__exists(home + "/.local"));
  EXPECT_FALSE(tw__exists(home + "/.config/autostart"));
  // Ids with no Linux counterpart fail, so callers use their fallback.
  for (int id : {CSIDL_FAVORITES, CSIDL_RECENT, CSIDL_FONTS, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
                 CSIDL_COMMON_STARTUP, CSIDL_COMMON_DESKTOPDIRECTORY, 9999}) {
    EXPECT_EQ(folder(id, &hr), "") << id;
    EXPECT_EQ(hr, E_FAIL) << id;
  }
}

TEST_F(ShellHome, XdgVariablesAndPlainFallbacks) {
  // Neither folder is created, which lets the end of the test prove that answering with their
  // paths does not make them.
  std::string cfg = home + "/cfg", data = home + "/data";
  ::setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ::mkdir((home + "/Desktop").c_str(), 0777);
  EXPECT_EQ(folder(CSIDL_DESKTOP), plat__pathtowin(home) + "\\Desktop");  // no user-dirs.dirs at all
  EXPECT_EQ(folder(CSIDL_APPDATA), plat__pathtowin(cfg));
  EXPECT_EQ(folder(CSIDL_STARTUP), plat__pathtowin(cfg) + "\\autostart");
  EXPECT_EQ(folder(CSIDL_PROGRAMS), plat__pathtowin(data) + "\\applications");
  // The desktop is answered only as the real folder it is; the others are where they would be.
  EXPECT_EQ(kernel32::GetFileAttributesA(folder(CSIDL_DESKTOP).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  // The attributes are asked through the path the shell returned, so this also shows that a
  // returned path is no promise that the folder exists.
  for (int id : {CSIDL_APPDATA, CSIDL_STARTUP, CSIDL_PROGRAMS})
    EXPECT_EQ(kernel32::GetFileAttributesA(folder(id).c_str()), INVALID_FILE_ATTRIBUTES) << id;
  EXPECT_FALSE(tw__exists(cfg));
  EXPECT_FALSE(tw__exists(data));
}

// A home that does not exist stays missing whatever is asked of the shell.
TEST_F(ShellHome, AMissingHomeIsNeverMade) {
  const std::string gone = home + "/gone";
  ::setenv("HOME", gone.c_str(), 1);
  // The answers are ignored here; the loop only gives each id a chance to create something under
  // the missing home, which the last check would then find.
  for (int id : {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_APPDATA,
                 CSIDL_LOCAL_APPDATA, CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_STARTUP, CSIDL_PROFILE})
    folder(id);
  // The two kinds of folder differ when the home is missing: the configuration path is still
  // composed from HOME, while the profile and the desktop have to exist and come back empty.
  EXPECT_EQ(folder(CSIDL_APPDATA), plat__pathtowin(gone) + "\\.config");
  EXPECT_EQ(folder(CSIDL_PROFILE), "");
  EXPECT_EQ(folder(CSIDL_DESKTOP), "");
  EXPECT_FALSE(tw__exists(gone));
}

TEST(ShellMalloc, FreesWhatItGives) {
  IMalloc* m = nullptr;
  ASSERT_EQ(shell32::SHGetMalloc(&m), S_OK);
  void* p = m->Alloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(m->GetSize(p), 100u);
  p = m->Realloc(p, 5000);
  // The size reported has to follow the block through Realloc, which may also have moved it, hence
  // the reassigned pointer.
  EXPECT_EQ(m->GetSize(p), 5000u);
  m->Free(p);
  m->Free(nullptr);
  IUnknown* u = nullptr;
  EXPECT_EQ(m->QueryInterface(IID_IMalloc, reinterpret_cast<void**>(&u)), S_OK);
  EXPECT_EQ(shell32::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr), E_INVALIDARG);
  // An item list the shell did not make is not read.
  unsigned char foreign[8] = {8, 0, 'X', 'X', 'X', 'X', 0, 0};
  char path[MAX_PATH];
  // The first two bytes read as an item size of 8, which covers the whole array, so walking it as
  // a list would look for the next item beyond its end.
  EXPECT_FALSE(shell32::SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(foreign), path));
}

// The system hands Save a wide name; the names used here are ASCII.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(ShellHome, ShortcutMadeFoundAndRemovedAsDesktopEntry) {
  std::string apps = home + "/apps";
  ::mkdir(apps.c_str(), 0777);
  ::mkdir((home + "/Prog Dir").c_str(), 0777);
  tw__writefile(home + "/Prog Dir/tune wick", "#!/bin/sh\n");
  std::string wapps = plat__pathtowin(apps), wprog = plat__pathtowin(home + "/Prog Dir");

  // The lookup gives a callable that takes an interface id and an out pointer, so the object is
  // made without going through a COM creation call.
  auto factory = plat__comfindclass(CLSID_ShellLink);
  ASSERT_NE(factory, nullptr);
  IUnknown* obj = nullptr;
  ASSERT_EQ(factory(IID_IUnknown, reinterpret_cast<void**>(&obj)), S_OK);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&link)), S_OK);
  ASSERT_EQ(obj->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // Each QueryInterface took its own reference, so the object lives on through link and file until
  // both are released.
  obj->Release();
  // As the system makes its links: arguments, path, working folder, icon, then Save.
  EXPECT_EQ(link->SetArguments("-play \"two words\" 100%"), S_OK);
  EXPECT_EQ(link->SetPath((wprog + "\\tune wick").c_str()), S_OK);
  EXPECT_EQ(link->SetWorkingDirectory((wprog + "\\").c_str()), S_OK);
  EXPECT_EQ(link->SetIconLocation((wprog + "\\tune wick").c_str(), 0), S_OK);
  std::u16string name = wide(wapps + "\\Tune Wick.lnk");
  EXPECT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(name.c_str()), FALSE), S_OK);
  char buf[MAX_PATH];
  // The arguments come back as they were set; the splitting and escaping show up only in the saved
  // entry.
  EXPECT_EQ(link->GetArguments(buf, sizeof buf), S_OK);
  EXPECT_STREQ(buf, "-play \"two words\" 100%");
  link->Release();
  file->Release();

  std::string entry = apps + "/Tune Wick.desktop";
  ASSERT_TRUE(tw__exists(entry));
  EXPECT_FALSE(tw__exists(apps + "/Tune Wick.lnk"));
  std::string prog = home + "/Prog Dir";
  // Name is the file name without .lnk, and the working folder has lost its trailing backslash.
  // The argument line is split first and each piece quoted by itself, so "two words" stays one
  // argument. The percent sign is doubled because a single one starts a field code in an Exec
  // line.
  EXPECT_EQ(tw__readfile(entry), "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tune Wick\n"
                                 "Exec=\"" + prog + "/tune wick\" \"-play\" \"two words\" \"100%%\"\n"
                                 "Path=" + prog + "\nIcon=" + prog + "/tune wick\nTerminal=false\n");
  // The desktop's own validator accepts the entry.
  if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    std::string cmd = "/usr/bin/desktop-file-validate '" + entry + "' > '" + home + "/validate.txt' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tw__readfile(home + "/validate.txt");
  } else {
    // A missing validator fails this test rather than skipping the check; the next test runs the
    // validator only where it is installed.
    ADD_FAILURE() << "desktop-file-validate (desktop-file-utils) is not installed";
  }

  // The system's checks by the .lnk name find it, in any case; deletion removes it.
  std::string lnk = wapps + "\\tune wick.LNK";
  EXPECT_EQ(kernel32::GetFileAttributesA(lnk.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(kernel32::GetFileAttributesA(lnk.c_str()), INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAA d;
  HANDLE h = kernel32::FindFirstFileA(lnk.c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The search reports the name as it was asked for, not the .desktop file that stands behind it.
  EXPECT_STREQ(d.cFileName, "tune wick.LNK");
  kernel32::FindClose(h);
  EXPECT_TRUE(kernel32::SetFileAttributesA(lnk.c_str(), 0));
  EXPECT_TRUE(kernel32::DeleteFileA(lnk.c_str()));
  EXPECT_FALSE(tw__exists(entry));
  EXPECT_EQ(kernel32::GetFileAttributesA(lnk.c_str()), INVALID_FILE_ATTRIBUTES);
  // Read directly after the failed query, before another call can change the last error.
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(kernel32::DeleteFileA(lnk.c_str()));
  // Only .lnk names follow: another missing name stays missing.
  tw__writefile(apps + "/other.desktop", "x");
  EXPECT_EQ(kernel32::GetFileAttributesA((wapps + "\\other.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ShellHome, ShortcutSaveReplacesWholeAndReportsMissingFolders) {
  auto factory = plat__comfindclass(CLSID_ShellLink);
  ASSERT_NE(factory, nullptr);
  IShellLinkA* link = nullptr;
  ASSERT_EQ(factory(IID_IShellLinkA, reinterpret_cast<void**>(&link)), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  link->SetPath("C:\\usr\\bin\\true");
  // Arguments with every character the entry format escapes, still a valid entry.
  link->SetArguments("\"C:\\My Music\\a$b`c.mp3\" \\\"q 50% 'x' caf\xE9");
  link->SetDescription("line\nbreak \\ slash");
  std::u16string name = wide(plat__pathtowin(home) + "\\x.lnk");
  // An older entry is already in place, so Save has to replace it; the check that the text begins
  // with the group header would fail on leftover content.
  tw__writefile(home + "/x.desktop", "old");
  EXPECT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(name.c_str()), TRUE), S_OK);
  std::string text = tw__readfile(home + "/x.desktop");
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  // Two layers of escaping meet here. Quoting turns one backslash into two, and the entry's string
  // escaping doubles those to four; a dollar sign gains one backslash, which becomes two. The byte
  // E9 is written as its UTF-8 pair C3 A9.
  EXPECT_NE(text.find("Exec=\"/usr/bin/true\" \"C:\\\\\\\\My Music\\\\\\\\a\\\\$b\\\\`c.mp3\" \"\\\\\"q\" \"50%%\" \"'x'\" \"caf\xC3\xA9\"\n"),
            std::string::npos)
      << text;
  // A plain value passes through the string escaping alone, so a backslash becomes two, not four,
  // and the line break becomes the two characters \n.
  EXPECT_NE(text.find("Comment=line\\nbreak \\\\ slash\n"), std::string::npos) << text;
  if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    // The validator's output goes beside the home folder, not into it, because the listing at the
    // end expects nothing there but the entry.
    std::string cmd = "/usr/bin/desktop-file-validate '" + home + "/x.desktop' > '" + home + "/../x-validate.txt' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tw__readfile(home + "/../x-validate.txt");
  }
  std::u16string missing = wide(plat__pathtowin(home) + "\\no\\x.lnk");
  // This is the HRESULT form of Win32 error 3, path not found: the folder "no" does not exist.
  EXPECT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(missing.c_str()), TRUE), (HRESULT)0x80070003u);
  EXPECT_EQ(file->Save(nullptr, TRUE), E_INVALIDARG);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(link->QueryInterface(IID_IMalloc, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  file->Release();
  link->Release();
  // Nothing but the entry was left behind (no temporary files).
  std::vector<std::string> left;
  WIN32_FIND_DATAA d;
  HANDLE h = kernel32::FindFirstFileA((plat__pathtowin(home) + "\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The first result arrives with FindFirstFileA itself, so it is stored before FindNextFileA is
  // asked for more.
  do left.push_back(d.cFileName);
  while (kernel32::FindNextFileA(h, &d));
  kernel32::FindClose(h);
  EXPECT_EQ(left, (std::vector<std::string>{".", "..", "x.desktop"}));
}

TEST(ShellLinkText, CommandLinesAndQuoting) {
  struct row {
    const char* line;
    std::vector<std::string> args;
  } rows[] = {
      {"", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\\\\b \"c\\\"d\"", {"a\\\\b", "c\"d"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"C:\\Music\\a.mp3", {"C:\\Music\\a.mp3"}},
  };
  // Backslashes are literal unless a quote follows: a\\b keeps both, while \" inside quotes gives
  // a quote. A doubled quote inside quotes also gives one, so "x""y" becomes x"y.
  for (const auto& r : rows) EXPECT_EQ(plat__splitcommandline(r.line), r.args) << r.line;
  EXPECT_EQ(plat__desktopquote("plain"), "\"plain\"");
  // The result carries both layers already, so it can go into an Exec line as it is: each special
  // character has two backslashes before it, and a backslash itself becomes four.
  EXPECT_EQ(plat__desktopquote("a\"b$c`d"), "\"a\\\\\"b\\\\$c\\\\`d\"");
  EXPECT_EQ(plat__desktopquote("C:\\x"), "\"C:\\\\\\\\x\"");
  EXPECT_EQ(plat__desktopquote("50%"), "\"50%%\"");
  // A line break is dropped from a quoted argument but written as \n in a plain value, where the
  // control character 01 is the one dropped.
  EXPECT_EQ(plat__desktopquote("a\nb"), "\"ab\"");
  EXPECT_EQ(plat__desktopvalue("a\\b\nc\x01"), "a\\\\b\\nc");
}

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook stands in for starting a process: it records the argument list and reports success,
    // so no opener runs. It captures the fixture, so TearDown has to remove it before the fixture
    // is gone.
    plat__testshellspawn([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    });
  }
  void TearDown() override { plat__testshellspawn(nullptr); }
  std::vector<std::vector<std::string>> started;
};

TEST_F(ShellOpen, FoldersAndAddressesGoToTheOpener) {
  std::string dir = tw__testdir("shell_open");
  ::mkdir((dir + "/Caf\xC3\xA9").c_str(), 0777);
  struct row {
    std::string file;
    std::string target;
  } rows[] = {
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
      {"HTTP://example.org", "HTTP://example.org"},
      {"mailto:ann@example.org", "mailto:ann@example.org"},
      {plat__pathtowin(dir) + "\\caf\xE9", dir + "/Caf\xC3\xA9"},
  };
  for (const auto& r : rows) {
    started.clear();
    HINSTANCE h = shell32::ShellExecuteA(nullptr, nullptr, r.file.c_str(), nullptr, nullptr, 1);
    // ShellExecute reports success as a value above 32; smaller values are error codes.
    EXPECT_GT(reinterpret_cast<intptr_t>(h), 32) << r.file;
    ASSERT_EQ(started.size(), 1u) << r.file;
    // The target is one element of the argument list. Addresses pass unchanged, while the folder
    // arrives as its Linux path with the case and UTF-8 spelling it has on disk, although it was
    // asked for as caf\xE9.
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", r.target}));
  }
  EXPECT_GT(reinterpret_cast<intptr_t>(shell32::ShellExecuteA(nullptr, "open", "https://x.org", "", nullptr, 1)), 32);
}

TEST_F(ShellOpen, ProgramsAndOtherNamesAreRefused) {
  std::string dir = tw__testdir("shell_refuse");
  tw__writefile(dir + "/song.mp3", "x");
  // song.mp3 exists and is refused all the same, so being present is not enough for a file. The
  // address with a line break is refused although its start is valid, and a good address fails
  // with a different code when the verb is not open.
  struct row {
    std::string file;
    const char* verb;
    intptr_t result;
    DWORD error;
  } rows[] = {
      {"C:\\usr\\bin\\ls", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"notepad.exe", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"sh", "open", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {plat__pathtowin(dir) + "\\song.mp3", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {plat__pathtowin(dir) + "\\none", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"https://x.org\n--help", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"file:///etc/passwd", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"https://x.org", "print", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const auto& r : rows) {
    HINSTANCE h = shell32::ShellExecuteA(nullptr, r.verb, r.file.c_str(), "-x", nullptr, 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(h), r.result) << r.file;
    EXPECT_EQ(plat__lasterror(), r.error) << r.file;
  }
  // Checked once after all the rows: a refusal must come before the spawn hook, not from it.
  EXPECT_TRUE(started.empty());
  // With no opener at all the start fails honestly.
  plat__testshellspawn([](const std::vector<std::string>&) { return false; });
  // The address is acceptable here, so the failure comes from the hook returning false and shows
  // up as file not found.
  EXPECT_EQ(reinterpret_cast<intptr_t>(shell32::ShellExecuteA(nullptr, nullptr, "https://x.org", nullptr, nullptr, 1)),
            SE_ERR_FNF);
}

// "New App Instance" opens the program's own file: a second process of the same program starts,
// directly (its parent is this process, not a shell), in a session of its own.
TEST(ShellOpenOwnProgram, StartsASecondCopyOfTheProgram) {
  const std::string dir = tw__testdir("shell_secondcopy");
  const std::string mark = dir + "/second.txt";
  ::unlink(mark.c_str());
  ::setenv(secondcopyvar, mark.c_str(), 1);
  // The variable is set only around this call, so the new process inherits it and later ones do
  // not. Should a copy get past the early exit, the argument makes it list the tests instead of
  // running them.
  HINSTANCE h = shell32::ShellExecuteA(nullptr, nullptr, plat__exepath().c_str(), "--gtest_list_tests", nullptr, 1);
  ::unsetenv(secondcopyvar);
  EXPECT_GT(reinterpret_cast<intptr_t>(h), 32);
  std::string text;
  // Polls every 10 ms for up to 6000 rounds, about a minute, and stops as soon as the file has
  // content.
  for (int i = 0; i < 6000 && text.empty(); ++i) {
    ::usleep(10000);
    text = tw__readall(mark);
  }
  ASSERT_FALSE(text.empty()) << "no second copy started";
  long pid = 0, parent = 0, session = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%ld %ld %ld", &pid, &parent, &session), 3) << text;
  EXPECT_NE(pid, (long)::getpid());
  EXPECT_EQ(parent, (long)::getpid());
  // A process whose session number equals its own process number leads that session, so it was
  // detached from this one's.
  EXPECT_EQ(session, pid);
  // The same file under another name is the program too; a copy of it is not.
  const std::string copy = dir + "/copy";
  tw__writefile(copy, tw__readall("/proc/self/exe"));
  ::chmod(copy.c_str(), 0755);
  // The copy has the same bytes and is executable, yet it is a different file, so it is refused
  // like another program.
  EXPECT_EQ(reinterpret_cast<intptr_t>(shell32::ShellExecuteA(nullptr, nullptr, plat__pathtowin(copy).c_str(), nullptr,
                                                              nullptr, 1)),
            SE_ERR_FNF);
}

TEST(Drop, NamesInWindowsForm) {
  // Of the six names three are kept: the empty one, the relative one and the one with a line break
  // are left out, and the rest close up to indexes 0 to 2.
  HDROP d = plat__dropcreate({"/tmp/a b.mp3", "/home/x/caf\xC3\xA9.flac", "", "relative.mp3",
                              "/tmp/line\nbreak.mp3", "/tmp/a:b/c\xD0\x9A.mp3"});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(shell32::DragQueryFileA(d, 0xFFFFFFFFu, nullptr, 0), 3u);
  // Without a buffer the call returns the length needed, not counting the terminator: C:\tmp\a
  // b.mp3 is 3 + 4 + 7 = 14 characters.
  EXPECT_EQ(shell32::DragQueryFileA(d, 0, nullptr, 0), 14u);
  char buf[MAX_PATH];
  EXPECT_EQ(shell32::DragQueryFileA(d, 0, buf, sizeof buf), 14u);
  EXPECT_STREQ(buf, "C:\\tmp\\a b.mp3");
  // The length counts bytes of the converted name, where the accented letter takes one byte
  // instead of the two it has in UTF-8.
  EXPECT_EQ(shell32::DragQueryFileA(d, 1, buf, sizeof buf), 19u);
  EXPECT_STREQ(buf, "C:\\home\\x\\caf\xE9.flac");
  // A buffer of 5 holds 4 characters and the terminator, and the return value is the number
  // copied, not the full length.
  EXPECT_EQ(shell32::DragQueryFileA(d, 1, buf, 5), 4u);  // cut to the buffer
  EXPECT_STREQ(buf, "C:\\h");
  // The colon becomes the byte F7 and the Cyrillic letter a Latin K, so the name stays usable as a
  // Windows path.
  EXPECT_EQ(shell32::DragQueryFileA(d, 2, buf, sizeof buf), 17u);  // names Windows cannot hold, mapped
  EXPECT_STREQ(buf, "C:\\tmp\\a\xF7" "b\\cK.mp3");
  EXPECT_EQ(shell32::DragQueryFileA(d, 3, buf, sizeof buf), 0u);
  shell32::DragFinish(d);
  // A finished handle answers as an empty drop, so a late query gets 0.
  EXPECT_EQ(shell32::DragQueryFileA(d, 0xFFFFFFFFu, nullptr, 0), 0u);
  shell32::DragFinish(d);  // a second finish does nothing

  // The test creates no window for this value: acceptance is off until asked for and is switched
  // by the handle alone.
  HWND w = reinterpret_cast<HWND>(0x1234);
  EXPECT_FALSE(plat__dropaccepts(w));
  shell32::DragAcceptFiles(w, TRUE);
  EXPECT_TRUE(plat__dropaccepts(w));
  shell32::DragAcceptFiles(w, FALSE);
  EXPECT_FALSE(plat__dropaccepts(w));
}

}  // namespace

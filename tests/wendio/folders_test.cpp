#include "wendio/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers_kernel32.h"
#include "wendwin2/hooks.h"

namespace {

const int started = (win__apistart(), io__start(), 0);

std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

bool isdir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Every test runs with its own home and configuration folders, so links and folders made here
// never reach the real user's desktop.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tw__testdir("wendio_folders_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    wdir = win(dir) + "\\";
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(v);
      saved.emplace_back(v, old ? std::string(old) : std::string("\x01"));
    }
    ::mkdir((dir + "/home").c_str(), 0777);
    ::mkdir((dir + "/home/Desktop").c_str(), 0777);
    ::setenv("HOME", (dir + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/home/.local/share").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [k, v] : saved) {
      if (v == "\x01") ::unsetenv(k.c_str());
      else ::setenv(k.c_str(), v.c_str(), 1);
    }
    plat__testfailreset();
    EXPECT_EQ(io__cacheopencount(), 0);
  }
  std::string dir, wdir;
  std::vector<std::pair<std::string, std::string>> saved;
};

// The configuration and launcher folders are answered where they belong, and asking makes none of
// them: only the home and its desktop exist here, and so they stay.
TEST_F(Folders, SpecialFoldersAreAnsweredWithoutBeingMade) {
  struct c {
    int id;
    bool (*fn)(std::string&);
    const char* linux;
    bool there;
  };
  const c cases[] = {
      {0, &io__desktopfolder, "/home/Desktop/", true},
      {2, &io__programsfolder, "/home/.local/share/applications/", false},
      {7, &io__startupfolder, "/home/.config/autostart/", false},
      {11, &io__startmenufolder, "/home/.local/share/applications/", false},
      {26, &io__appdatafolder, "/home/.config/", false},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.id);
    std::string a, b;
    EXPECT_TRUE(io__specialfolder(x.id, a));
    EXPECT_TRUE(x.fn(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, win(dir + x.linux));
    EXPECT_EQ(io__folderexists(a), x.there);
  }
  EXPECT_FALSE(exists(dir + "/home/.config"));
  EXPECT_FALSE(exists(dir + "/home/.local"));
  // A folder the shell cannot resolve is a failure, never the temporary folder.
  for (int id : {6, 8, 20, 22, 23, 24, 25, 999, -1}) {
    std::string p = "x";
    EXPECT_FALSE(io__specialfolder(id, p)) << id;
    EXPECT_EQ(p, "") << id;
  }
  // Without a desktop folder there is no stand-in for it.
  std::string p;
  ::rmdir((dir + "/home/Desktop").c_str());
  EXPECT_FALSE(io__desktopfolder(p));
}

TEST_F(Folders, FixedFolders) {
  std::string w, d, s, t;
  io__windowsfolder(w);
  io__windowsdrive(d);
  io__systemfolder(s);
  io__tempsysfolder(t);
  EXPECT_EQ(w.back(), '\\');
  EXPECT_EQ(d, w.substr(0, 3));
  EXPECT_EQ(d, "C:\\");
  EXPECT_EQ(s.back(), '\\');
  EXPECT_EQ(s.compare(0, w.size(), w), 0);
  const char* tmp = std::getenv("TMPDIR");
  std::string want = (tmp && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
  EXPECT_EQ(io__noslashend(t), false);
  EXPECT_TRUE(io__folderexists(t));
  EXPECT_EQ(t, io__addslash(win(want)));
  // The storage sub-folders come from the shell; without it there are none.
  std::string f = "x";
  io__settingsfolder(f);
  EXPECT_EQ(f, "");
  io__tempfolder(f);
  EXPECT_EQ(f, "");
  io__hooks saved = io__gethooks();
  io__hooks h = saved;
  h.storagefolder = [](const std::string& sub, std::string& path) { path = "C:\\store\\" + sub; };
  io__sethooks(h);
  io__settingsfolder(f);
  EXPECT_EQ(f, "C:\\store\\settings\\");
  io__tempfolder(f);
  EXPECT_EQ(f, "C:\\store\\temp\\");
  io__sethooks(saved);
  plat__testsetexepath("/opt/tw/tunewick");
  EXPECT_EQ(io__exepath(), "C:\\opt\\tw\\tunewick");
  plat__testsetexepath("");
}

TEST_F(Folders, MakingAndRemovingFolders) {
  // Three levels at once.
  EXPECT_TRUE(io__makepath(wdir + "a\\b\\c"));
  EXPECT_TRUE(isdir(dir + "/a/b/c"));
  EXPECT_TRUE(io__makepath(wdir + "a\\b\\c\\"));
  // A level blocked by a file fails there and keeps the levels before it.
  plat__testfail("CreateDirectoryA", ERROR_ACCESS_DENIED, 5, "\\q\\x\\");
  EXPECT_FALSE(io__makepath(wdir + "q\\x\\y"));
  plat__testfailreset();
  EXPECT_TRUE(isdir(dir + "/q"));  // made before the level that failed
  EXPECT_FALSE(exists(dir + "/q/x"));
  ::mkdir((dir + "/r").c_str(), 0777);
  std::ofstream(dir + "/r/x") << "file";
  EXPECT_FALSE(io__makepath(wdir + "r\\x\\y"));
  EXPECT_FALSE(exists(dir + "/r/x/y"));
  // Roots are never made; a root that exists needs no call; a missing drive asks only the drive.
  int64_t mk = win__slotcalls(28);
  EXPECT_TRUE(io__makefolder("C:\\"));
  EXPECT_FALSE(io__makefolder("Q:\\x"));
  EXPECT_FALSE(io__makepath("Q:\\x\\y"));
  EXPECT_FALSE(io__makefolder("@x"));
  EXPECT_EQ(win__slotcalls(28), mk);
  EXPECT_TRUE(io__makefolder(wdir + "single"));
  EXPECT_TRUE(isdir(dir + "/single"));
  // Folder tests.
  EXPECT_TRUE(io__folderexists(wdir + "single"));
  EXPECT_TRUE(io__folderexists(wdir + "single\\"));
  EXPECT_FALSE(io__folderexists(wdir + "x"));
  EXPECT_FALSE(io__folderexists(""));
  EXPECT_FALSE(io__folderexists("@" + wdir));
  EXPECT_TRUE(io__folderexistsraw(wdir));
  // Removing: only empty folders.
  EXPECT_FALSE(io__removefolder(wdir + "a\\b"));
  EXPECT_TRUE(io__removefolder(wdir + "a\\b\\c"));
  EXPECT_FALSE(isdir(dir + "/a/b/c"));
  EXPECT_FALSE(io__removefolder(""));
  EXPECT_FALSE(io__removefolder("@x"));
  EXPECT_FALSE(io__removefolder("Q:\\x"));
}

TEST_F(Folders, DriveTable) {
  bool present[26];
  io__drivespresent(present);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(present[i], i == 2) << char('A' + i);
  struct c {
    const char* path;
    bool ready;
    const char* type;
    const char* caption;      // with the letter
    const char* label;        // without
  };
  const c cases[] = {
      {"C:\\music\\", true, "fixed", "System (C:)", "System"},
      {"c", true, "fixed", "System (C:)", "System"},
      {"D:\\", false, "fixed", "D:", ""},
      {"A:\\", false, "fixed", "A:", ""},
      {"!:\\", false, "fixed", "!:", ""},
      {"@:\\", false, "nn", "@:", ""},
      {"?:\\", false, "fixed", "?:", ""},
      {"1:\\", false, "fixed", "1:", ""},
      {"", false, "", "", ""},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.path);
    EXPECT_EQ(io__driveready(x.path), x.ready);
    EXPECT_EQ(io__drivetype(x.path), x.type);
    std::string cap;
    io__drivecaption(x.path, true, cap);
    EXPECT_EQ(cap, x.caption);
    io__drivecaption(x.path, false, cap);
    EXPECT_EQ(cap, x.label);
  }
  // The RAM disk answers for "!" once it is on.
  io__hooks saved = io__gethooks();
  io__hooks h = saved;
  h.ramenabled = [] { return true; };
  h.ramlabel = [] { return std::string("Samples?x"); };
  io__sethooks(h);
  EXPECT_TRUE(io__driveready("!:\\a"));
  std::string cap;
  io__drivecaption("!:\\", true, cap);
  EXPECT_EQ(cap, "Samples (!:)");  // cut before the "?"
  io__sethooks(saved);
  // Drive probes keep the system's disk prompt off and restore the caller's error mode.
  UINT before = win____SetErrorMode(0);
  win____SetErrorMode(before);
  io__driveready("C:\\");
  EXPECT_EQ(win____SetErrorMode(before), before);
}

// Splits "prefix-MMMMMMMMMM-CCCCCCCCCC.ext" into its numbers; false when the form differs.
bool uniqueparts(const std::string& name, const std::string& prefix, const std::string& ext, int64_t& module,
                 int64_t& counter) {
  std::string head = prefix.empty() ? "" : prefix + "-";
  std::string tail = ext.empty() ? "" : "." + ext;
  if (name.size() != head.size() + 21 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0 || name[head.size() + 10] != '-')
    return false;
  std::string a = name.substr(head.size(), 10), b = name.substr(head.size() + 11, 10);
  for (char ch : a + b)
    if (ch < '0' || ch > '9') return false;
  module = std::stoll(a);
  counter = std::stoll(b);
  return true;
}

TEST_F(Folders, UniqueNames) {
  std::string a, b, c;
  io__uniquename("undo", "tmp", a);
  io__uniquename("undo", "tmp", b);
  io__uniquename("", "", c);
  int64_t m1 = 0, c1 = 0, m2 = 0, c2 = 0, m3 = 0, c3 = 0;
  ASSERT_TRUE(uniqueparts(a, "undo", "tmp", m1, c1)) << a;
  ASSERT_TRUE(uniqueparts(b, "undo", "tmp", m2, c2)) << b;
  ASSERT_TRUE(uniqueparts(c, "", "", m3, c3)) << c;
  EXPECT_EQ(m1, m2);
  EXPECT_GT(m1, 0);  // the module handle is a positive number
  EXPECT_EQ(c2 - c1, 1);
  EXPECT_EQ(c3 - c2, 1);
}

// The information chain of the shell answers "linkname" for the link routines.
void linkinfo(const std::string& key, std::string& value) { value = key == "linkname" ? "Tunewick Test.lnk" : ""; }

// A home that does not exist (a service account, a fresh container): every query and every
// existence test answers without writing anything; only making a link makes the folders it needs.
TEST_F(Folders, QueriesUnderAMissingHomeMakeNothing) {
  win__apphooks saved = win__getapphooks();
  win__apphooks h = saved;
  h.infochain = &linkinfo;
  win__setapphooks(h);
  plat__testsetexepath(dir + "/bin/tunewick");
  const std::string home = dir + "/nohome";
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DATA_HOME");
  std::string p;
  for (int id : {0, 2, 7, 11, 26, 5, 13, 39, 40}) io__specialfolder(id, p);
  EXPECT_TRUE(io__appdatafolder(p));
  EXPECT_EQ(p, win(home) + "\\.config\\");
  EXPECT_FALSE(io__startuplink(0));
  EXPECT_FALSE(io__programslink(0));
  EXPECT_FALSE(io__desktoplink(0));
  EXPECT_TRUE(io__startuplink(2));
  EXPECT_FALSE(exists(home));
  // The writer makes the folders on its way.
  EXPECT_TRUE(io__startuplink(1));
  EXPECT_TRUE(isdir(home + "/.config/autostart"));
  EXPECT_TRUE(io__startuplink(0));
  EXPECT_TRUE(io__startuplink(2));
  plat__testsetexepath("");
  win__setapphooks(saved);
}

TEST_F(Folders, ShortcutsMadeFoundAndRemoved) {
  win__apphooks saved = win__getapphooks();
  // Without a link name nothing happens.
  win__apphooks h = saved;
  h.infochain = nullptr;
  win__setapphooks(h);
  EXPECT_FALSE(io__programslink(1));
  EXPECT_FALSE(io__desktoplink(2));
  h.infochain = &linkinfo;
  win__setapphooks(h);
  plat__testsetexepath(dir + "/bin/tunewick");
  const std::string apps = dir + "/home/.local/share/applications/";
  const std::string entry = apps + "Tunewick Test.desktop";
  EXPECT_FALSE(io__programslink(0));
  EXPECT_TRUE(io__programslink(2));  // removing a missing link is fine
  EXPECT_TRUE(io__programslink(1));
  EXPECT_TRUE(exists(entry));
  EXPECT_TRUE(io__programslink(0));
  EXPECT_TRUE(io__fileexists(win(apps) + "\\Tunewick Test.lnk"));
  // The entry is a valid desktop entry by the system's own checker, and runs the program.
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
  EXPECT_NE(text.find(dir + "/bin/tunewick"), std::string::npos) << text;
  if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    std::string cmd = "/usr/bin/desktop-file-validate --no-hints '" + entry + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
  }
  // Mode 1 on an existing link makes nothing new.
  int64_t creates = win__slotcalls(251);
  EXPECT_TRUE(io__programslink(1));
  EXPECT_EQ(win__slotcalls(251), creates);
  EXPECT_FALSE(io__programslink(7));
  EXPECT_TRUE(io__programslink(2));
  EXPECT_FALSE(exists(entry));
  EXPECT_FALSE(io__programslink(0));
  // The desktop and startup links.
  EXPECT_TRUE(io__desktoplink(1));
  EXPECT_TRUE(exists(dir + "/home/Desktop/Tunewick Test.desktop"));
  EXPECT_TRUE(io__desktoplink(2));
  EXPECT_TRUE(io__startuplink(1));
  std::string startupname = io__safefilename(win(dir + "/bin/tunewick"));
  EXPECT_TRUE(exists(dir + "/home/.config/autostart/" + startupname + ".desktop")) << startupname;
  EXPECT_TRUE(io__startuplink(0));
  EXPECT_TRUE(io__startuplink(2));
  EXPECT_FALSE(io__startuplink(0));
  // No desktop folder: the desktop link is not made anywhere else.
  ::rmdir((dir + "/home/Desktop").c_str());
  EXPECT_FALSE(io__desktoplink(1));
  plat__testsetexepath("");
  win__setapphooks(saved);
}

}  // namespace

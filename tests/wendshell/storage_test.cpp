// Storage folders and the root settings file on real folders under the build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/pathmap.h"
#include "platform/core/testing.h"
#include "support/testutil.h"
#include "wendroot/vars8.h"
#include "wendshell/wendshell.h"
#include "wendwin/wendwin.h"

namespace {

std::string appdata;  // Windows form, ends with "\"

std::string slurp(const std::string& linuxpath) {
  std::ifstream f(linuxpath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Storage : public ::testing::Test {
 protected:
  std::string exedir;   // Linux form
  std::string exewin;   // program folder, Windows form with "\"
  void SetUp() override {
    app__testreset();
    win__apistart();
    plat__testmsgboxsink([](const plat__msgbox&) { return IDOK; });
    exedir = tw__testdir("storageexe");
    plat__testsetexepath(exedir + "/tunewick.exe");
    exewin = plat__pathtowin(exedir) + "\\";
    appdata = plat__pathtowin(tw__testdir("storageappdata")) + "\\";
    app__hooktable t;
    t.appdatafolder = [](std::string& p) { p = appdata; };
    app__sethooks(t);
  }
  void TearDown() override {
    plat__testfailreset();
    plat__testmsgboxsink({});
    plat__testsetexepath("");
    app__sethooks(app__hooktable{});
    app__testreset();
  }
  static std::string path(void (*fn)(bool, std::string&), bool create) {
    std::string p;
    fn(create, p);
    return p;
  }
};

TEST_F(Storage, OrdinaryPackagedAndProgramFolderPaths) {
  std::string p;
  app__exefolder(false, p);
  EXPECT_EQ(p, exewin);
  EXPECT_EQ(path(&app__storageroot, false), exewin + "tunewick.exe_storage\\");
  app__settingsfile("settings.ini", p);
  EXPECT_EQ(p, exewin + "tunewick.exe_storage\\settings\\settings.ini");
  app__settingsfile("..\\..\\x.ini", p);  // only the name part counts
  EXPECT_EQ(p, exewin + "tunewick.exe_storage\\settings\\x.ini");
  app__storagefolderex("logs", true, p);
  EXPECT_EQ(p, exewin + "logs\\");
  EXPECT_EQ(path(&app__schemesfolder, false), exewin + "tunewick.exe_storage\\schemes\\");
  apppackaged = true;
  EXPECT_EQ(path(&app__storageroot, true), appdata + "tunewick.exe_storage\\");
  app__storagefolderex("logs", true, p);
  EXPECT_EQ(p, appdata + "tunewick.exe_storage\\logs\\");
  apppackaged = false;
}

TEST_F(Storage, UnwritableProgramFolderFallsBackToApplicationData) {
  // Every folder creation inside the program folder is refused, as for an installed program.
  plat__testfail("CreateDirectoryA", ERROR_ACCESS_DENIED, 100, "storageexe");
  std::string p;
  app__settingsfolder(true, p);
  EXPECT_EQ(p, appdata + "tunewick.exe_storage\\settings\\");
  EXPECT_TRUE(app__storagefellback());
  plat__testfailreset();
  // The decision holds for the rest of the run.
  EXPECT_EQ(path(&app__storageroot, true), appdata + "tunewick.exe_storage\\");
  // The settings file is saved there.
  appsettings = vars__new(0);
  appsettingsdecl = vars__new(0);
  ASSERT_TRUE(app__loadsettings());
  ASSERT_TRUE(app__savesettings());
  EXPECT_EQ(slurp(plat__pathtolinuxlexical(appdata + "tunewick.exe_storage\\settings\\settings.ini")), "");
}

// A storage folder beside the program that exists but takes no new file (made by another user, or
// by a run as the superuser) is left for the application-data folder, as a missing one is.
TEST_F(Storage, AnExistingStorageThatRefusesFilesFallsBackToApplicationData) {
  std::filesystem::create_directories(exedir + "/tunewick.exe_storage/settings");
  plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 1000, "storageexe");
  std::string p;
  app__settingsfolder(true, p);
  EXPECT_EQ(p, appdata + "tunewick.exe_storage\\settings\\");
  EXPECT_TRUE(app__storagefellback());
  plat__testfailreset();
  appsettings = vars__new(0);
  appsettingsdecl = vars__new(0);
  ASSERT_TRUE(app__loadsettings());
  ASSERT_TRUE(app__savesettings());
  EXPECT_TRUE(std::filesystem::exists(plat__pathtolinuxlexical(appdata + "tunewick.exe_storage\\settings\\settings.ini")));
  EXPECT_FALSE(std::filesystem::exists(exedir + "/tunewick.exe_storage/settings/settings.ini"));
}

// A storage folder that takes files is kept, and the probe leaves nothing behind.
TEST_F(Storage, AWritableStorageIsKeptAndTheProbeLeavesNothing) {
  std::string p;
  app__settingsfolder(true, p);
  EXPECT_EQ(p, exewin + "tunewick.exe_storage\\settings\\");
  EXPECT_FALSE(app__storagefellback());
  EXPECT_TRUE(std::filesystem::is_empty(exedir + "/tunewick.exe_storage/settings"));
}

// What killed saves left in the storage folders goes at the start; files of running processes stay.
TEST_F(Storage, LeftoversOfKilledSavesGoAtTheStart) {
  std::string p;
  app__settingsfolder(true, p);
  const std::string root = exedir + "/tunewick.exe_storage";
  std::filesystem::create_directories(root + "/schemes");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  int status = 0;
  waitpid(dead, &status, 0);
  const std::string gone = ".~save-" + std::to_string(dead) + "-1.tmp";
  const std::string running = ".~save-" + std::to_string(getppid()) + "-1.tmp";
  for (const std::string& f : {root + "/" + gone, root + "/settings/" + gone, root + "/schemes/" + gone,
                               root + "/settings/" + running, root + "/settings/keep.tmp"})
    std::ofstream(f) << "x";
  app__sweepstorage();
  EXPECT_FALSE(std::filesystem::exists(root + "/" + gone));
  EXPECT_FALSE(std::filesystem::exists(root + "/settings/" + gone));
  EXPECT_FALSE(std::filesystem::exists(root + "/schemes/" + gone));
  EXPECT_TRUE(std::filesystem::exists(root + "/settings/" + running));
  EXPECT_TRUE(std::filesystem::exists(root + "/settings/keep.tmp"));
}

TEST_F(Storage, SaveIsRefusedBeforeALoad) {
  appsettings = vars__new(0);
  appsettingsdecl = vars__new(0);
  std::string p;
  app__settingsfile("settings.ini", p);
  const std::string lin = plat__pathtolinuxlexical(p);
  std::ofstream(lin, std::ios::binary) << "keep: me\n";
  EXPECT_FALSE(app__savesettings());
  EXPECT_EQ(slurp(lin), "keep: me\n");
  ASSERT_TRUE(app__loadsettings());
  EXPECT_EQ(appsettings->gettext("keep"), "me");
  // A missing file loads as an empty store.
  std::remove(lin.c_str());
  ASSERT_TRUE(app__loadsettings());
  EXPECT_FALSE(appsettings->exists("keep"));
}

TEST_F(Storage, ValidationRebuildsFromTheDeclaredListOnce) {
  appsettings = vars__new(0);
  appsettingsdecl = vars__new(0);
  std::string p;
  app__settingsfile("settings.ini", p);
  const std::string lin = plat__pathtolinuxlexical(p);
  std::ofstream(lin, std::ios::binary) << "undeclared: 1\nbig: 900\nlabel: \nflag: 1\nwide: -5\nnobounds: 77\n";
  ASSERT_TRUE(app__loadsettings());
  tvars8* d = appsettingsdecl;
  auto declare = [d](const std::string& x, int cls) {
    d->settext("nam." + x, "");
    d->setint("cla." + x, cls);
  };
  declare("flag", 0);
  declare("missingflag", 0);
  declare("big", 1);
  d->setint("min.big", 0);
  d->setint("max.big", 100);
  declare("label", 2);
  d->settext("def.label", "untitled");
  declare("wide", 3);
  d->setint64("min.wide", -2);
  d->setint64("max.wide", 5000000000LL);
  declare("nobounds", 1);
  declare("odd", 7);
  d->settext("NAM.upper", "");
  d->setint("cla.upper", 2);
  d->settext("def.upper", "U");
  ASSERT_TRUE(app__savesettings());
  EXPECT_EQ(slurp(lin), "flag: 1\nmissingflag: 0\nbig: 100\nlabel: untitled\nwide: -2\nnobounds: 0\nupper: U\n");
  // A second save does not validate again: a later addition is written as it is.
  appsettings->settext("later", "x");
  ASSERT_TRUE(app__savesettings());
  EXPECT_NE(slurp(lin).find("later: x\n"), std::string::npos);
}

}  // namespace

namespace {

// Memory running out at any step of a save: the save either fails and leaves the old file, or
// writes the whole validated text; the live store never loses a value.
TEST_F(Storage, SaveThatRunsOutOfMemoryKeepsFileAndStore) {
  std::string p;
  app__settingsfile("settings.ini", p);
  const std::string lin = plat__pathtolinuxlexical(p);
  const std::string old = "volume: 80\ntheme: dark\n";
  bool sawfailure = false;
  for (int fails = 1; fails <= 12; ++fails) {
    app__testreset();
    appsettings = vars__new(0);
    appsettingsdecl = vars__new(0);
    appsettingsdecl->settext("nam.volume", "");
    appsettingsdecl->setint("cla.volume", 1);
    appsettingsdecl->setint("max.volume", 100);
    appsettingsdecl->settext("nam.theme", "");
    appsettingsdecl->setint("cla.theme", 2);
    std::ofstream(lin, std::ios::binary | std::ios::trunc) << old;
    ASSERT_TRUE(app__loadsettings());
    plat__testfailheap(fails);
    const bool saved = app__savesettings();
    plat__testfailheap(0);
    sawfailure = sawfailure || !saved;
    EXPECT_EQ(slurp(lin), old) << fails << " failed allocations, saved " << saved;
    EXPECT_EQ(appsettings->gettext("volume"), "80") << fails;
    EXPECT_EQ(appsettings->gettext("theme"), "dark") << fails;
  }
  EXPECT_TRUE(sawfailure);
}

TEST_F(Storage, RemovalDeletesTheWholeStorageTreeOnly) {
  std::string p;
  app__storagefolder("settings", p);
  app__storagefolder("schemes", p);
  const std::string root = exedir + "/tunewick.exe_storage";
  std::filesystem::create_directories(root + "/schemes/deep/er");
  std::ofstream(root + "/settings/settings.ini") << "a: 1\n";
  std::ofstream(root + "/schemes/deep/er/x.txt") << "x";
  std::ofstream(exedir + "/keep.txt") << "k";
  app__removestorage();
  EXPECT_FALSE(std::filesystem::exists(root));
  EXPECT_TRUE(std::filesystem::exists(exedir + "/keep.txt"));
}

}  // namespace

// The built program, run headless as a user would: the clean-up run exits 0 and leaves its
// settings file; the player answers its information keys through the chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tunewick/appinfo.h"
#include "wendfast/frame.h"
#include "wendshell/wendshell.h"

namespace {

TEST(Program, CleanUpRunExitsZero) {
  namespace fs = std::filesystem;
  const fs::path exe = fs::path(TW_BUILD_DIR) / "src" / "tunewick" / "tunewick";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  const fs::path ini = fs::path(TW_BUILD_DIR) / "src" / "tunewick" / "tunewick_storage" / "settings" / "settings.ini";
  std::error_code ec;
  fs::remove(ini, ec);
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe.string() + "' /remove </dev/null >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_TRUE(fs::exists(ini));  // the stop sequence saved the root settings
}

// A plain start makes the main window and runs the loop; the program only ends through its own
// close commands, so the test stops it after a few seconds.
TEST(Program, StartsWithItsMainWindowAndRuns) {
  namespace fs = std::filesystem;
  const fs::path exe = fs::path(TW_BUILD_DIR) / "src" / "tunewick" / "tunewick";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  const fs::path storage = fs::path(TW_BUILD_DIR) / "src" / "tunewick" / "tunewick_storage";
  const fs::path out = fs::path(TW_BUILD_DIR) / "program_start.txt";
  std::error_code ec;
  fs::remove_all(storage / "schemes", ec);
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 4 '" + exe.string() +
                          "' </dev/null >'" + out.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 137) << "the program ended by itself";
  std::string text;
  if (FILE* f = std::fopen(out.string().c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(text.find("Main form failed"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_directory(storage / "schemes"));  // the GUI unit started and made its folders
}

TEST(Program, InformationAnswers) {
  tw__installhooks();
  struct row {
    const char* key;
    const char* want;
  };
  const row rows[] = {
      {"WIDTH", "1500"}, {"Height", "980"}, {"name", "Tunewick"}, {"ver", "1.00.972"},
      {"service.displayname", "Tunewick"}, {"msix.tags", "-"}, {"mode", ""},
  };
  for (const row& r : rows) {
    std::string v;
    info__app(r.key, v);
    EXPECT_EQ(v, r.want) << r.key;
  }
  std::string a, b;
  info__app("url.x", a);
  info__app("url.twitter", b);
  EXPECT_EQ(a, b);
  info__app("url.software", a);
  EXPECT_EQ(a.substr(a.size() - 14), "/tunewick.html");
  // Through the chain: the player's height wins over the shell's default, and unknown keys fall
  // through to the units.
  app__info("height", a);
  EXPECT_EQ(a, "980");
  app__info("wendroot.name", a);
  EXPECT_EQ(a, "Root");
  app__info("wendfast.name", a);
  EXPECT_EQ(a, "RovoViza");
  // The drawing engine's own routines sit in the table.
  EXPECT_EQ(app__hooks().fdstart, &fd__start);
  EXPECT_EQ(app__hooks().fdstop, &fd__stop);
  EXPECT_EQ(app__hooks().fdtick, &fd__tick);
  EXPECT_EQ(app__hooks().fdunitinfo, &fd__unitinfo);
  app__sethooks(app__hooktable{});
}

}  // namespace

// The built program, run headless as a user would: the clean-up run exits 0 and leaves its
// settings file; the player answers its information keys through the chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <string>

#include "tunewick/appinfo.h"
#include "tunewick/runplayer.h"
#include "wendfast/frame.h"
#include "wendshell/wendshell.h"

namespace {

TEST(Program, CleanUpRunExitsZero) {
  namespace fs = std::filesystem;
  const fs::path exe = fs::path(tw__builddir()) / "src" / "tunewick" / "tunewick";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  const fs::path ini = fs::path(tw__builddir()) / "src" / "tunewick" / "tunewick_storage" / "settings" / "settings.ini";
  std::error_code ec;
  fs::remove(ini, ec);
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + exe.string() + "' /remove </dev/null >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_TRUE(fs::exists(ini));  // the stop sequence saved the root settings
}

// A plain start shows the player, saves its settings once loaded, and closes in order when asked
// (SIGTERM is a quit request): exit code 0, settings and the auto-saved playlist written.
TEST(Program, StartsRunsAndClosesInOrder) {
  tw__playerrun run("program_start");
  ASSERT_TRUE(run.start("dummy"));
  // The first autosave writes the player's keys.
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars: 1") != std::string::npos; }, 120000))
      << tw__readall(run.output().string());
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.stop(), 0);
  const std::string text = tw__readall(run.output().string());
  EXPECT_EQ(text.find("Main form failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("not initiated"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(run.settings() / "playlist.m3u"));
  EXPECT_TRUE(fs::is_directory(run.dir / "tunewick_storage" / "schemes"));  // the GUI unit made its folders
}

// The signals of a session ending, a terminal closing or a user's quit key end the program as its
// own close does: the stop sequence runs and writes the playlist and the three settings files,
// and the exit code is 0. Each signal comes while the program rests in its idle wait.
TEST(Program, EndingSignalsCloseInOrderAndSaveEverything) {
  for (int sig : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    tw__playerrun run("program_signal_" + std::to_string(sig));
    ASSERT_TRUE(run.start("dummy"));
    ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars: 1") != std::string::npos; }, 120000))
        << tw__readall(run.output().string());
    // The files gone, the program at rest: only its stop sequence writes them again.
    const fs::path files[] = {run.settings() / "playlist.m3u", run.settings() / "prg-settings.ini",
                              run.settings() / "sys-settings.ini", run.settings() / "settings.ini"};
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (const fs::path& f : files) fs::remove(f);
    ::kill(run.pid, sig);
    ASSERT_TRUE(tw__waitfor([&] { return !run.running(); }, 60000)) << "still running";
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << (WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    for (const fs::path& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_NE(run.settingstext().find("showbars: 1"), std::string::npos);
  }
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
  // No address names another service.
  for (const char* k : {"url.facebook", "url.mastodon", "url.twitter", "url.instagram", "url.sourceforge", "url.github"}) {
    info__app(k, a);
    EXPECT_EQ(a, "") << k;
  }
  info__app("SIZE", a);
  EXPECT_EQ(a.substr(a.size() - 2), " b");
  EXPECT_NE(a.find(','), std::string::npos) << a;  // a program of over a thousand bytes, grouped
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

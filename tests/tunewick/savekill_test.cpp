// Saving survives a kill at any moment: a driver that runs the player's own settings and playlist
// saves in a loop is killed with SIGKILL 1,000 times at random moments (100 in the sanitized tree),
// and the real program a few times while it closes; every time both files hold the old or the new
// version whole.
#include <random>

#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "tunewick/runplayer.h"
#include "wendgui/guitest.h"
#include "wendgui/gui.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/storage.h"

namespace {

// Each round forks and kills a process. A sanitized process is slow to fork and to tear down (about
// half a second a round on a busy machine), so the sanitized tree, which is there for the memory
// checks of the same code, runs a tenth of the rounds; the other trees run them all.
static const int kdriverrounds = tw__sanitized() ? 100 : 1000, kprogramrounds = tw__sanitized() ? 3 : 10;

// The player object without its window: its saving needs only its state, the program store and the
// playlist model, and a small process forks fast.
class SaveKill : public GuiTest {
 protected:
  tapp* app = nullptr;
  io__hooks savedio;
  std::string shm;
  void SetUp() override {
    GuiTest::SetUp();
    // The files live in memory where the machine has such a folder: a kill tests the process's
    // writes and renames, and the disk's flushes would only make each round slow.
    if (fs::is_directory("/dev/shm")) {
      shm = "/dev/shm/tw_savekill_" + std::to_string(getpid());
      fs::create_directories(shm);
      plat__testsetexepath(shm + "/tunewick.exe");
    }
    savedio = io__gethooks();
    io__hooks io = savedio;
    io.storagefolder = [](const std::string& sub, std::string& path) { app__storagefolder(sub, path); };
    io__sethooks(io);
    tstr8* t = str__newtext("autoplay: 0\n");
    gui__prgstore()->fromtext(t);
    str__free(t);
    app = new tapp();
    app->playlist = obj__make<tplaylist>();
    app->playlist->setaddmasks("*.mp3;");
    app->settingsloaded = true;
  }
  void TearDown() override {
    app->settingsloaded = false;  // nothing more to save
    obj__freeandnil(app);
    io__sethooks(savedio);
    GuiTest::TearDown();
    std::error_code ec;
    if (!shm.empty()) fs::remove_all(shm, ec);
  }
  // Version v of the state: its intro index and a playlist of 3 + 40 v entries.
  void setversion(int v) {
    app->introindex = v == 0 ? 1 : 3;
    std::string text;
    for (int i = 0; i < 3 + 40 * v; ++i) text += "C:\\music\\track" + std::to_string(i) + ".mp3\r\n";
    tstr8* t = str__newtext(text);
    app->playlist->loadm3u(t, 0, "", true);
    str__free(t);
  }
};

TEST_F(SaveKill, AKilledSaveLeavesTheOldOrTheNewFiles) {
  std::string f;
  io__settingsfolder(f);
  const std::string settings = plat__pathtolinuxlexical(f + "prg-settings.ini");
  const std::string playlist = plat__pathtolinuxlexical(tapp::playlistfilename());
  // The two versions as the player writes them.
  std::string want[2][2];
  for (int v = 0; v < 2; ++v) {
    setversion(v);
    app->storesettings(true);
    want[v][0] = tw__readall(settings);
    want[v][1] = tw__readall(playlist);
    ASSERT_FALSE(want[v][0].empty());
    ASSERT_FALSE(want[v][1].empty());
  }
  ASSERT_NE(want[0][1], want[1][1]);
  std::mt19937 random(20261215);
  int32_t killedmidway = 0, sawfirst = 0;
  for (int round = 0; round < kdriverrounds; ++round) {
    // The driver says when its first save is done (a new process takes a while to get going);
    // the kill then lands anywhere in the saves that follow.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      for (int v = round & 1, n = 0;; v ^= 1, ++n) {
        setversion(v);
        app->storesettings(true);
        if (n == 0 && write(ready[1], "r", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string s = tw__readall(settings), p = tw__readall(playlist);
    const bool settingsok = s == want[0][0] || s == want[1][0];
    const bool playlistok = p == want[0][1] || p == want[1][1];
    ASSERT_TRUE(settingsok) << "round " << round << ":\n" << s;
    ASSERT_TRUE(playlistok) << "round " << round << ": " << p.size() << " bytes";
    if ((s == want[0][0]) != (p == want[0][1])) ++killedmidway;  // between the two files
    if (p == want[0][1]) ++sawfirst;
  }
  std::printf("rounds that ended on the first playlist: %d, between the two files: %d, of %d\n", sawfirst,
              killedmidway, kdriverrounds);
  // The driver really saved: kills landed on both versions.
  EXPECT_GT(sawfirst, kdriverrounds / 20);
  EXPECT_LT(sawfirst, kdriverrounds - kdriverrounds / 20);
}

}  // namespace

// The real program killed while it closes (after SIGTERM, before it ends): both files stay whole.
TEST(SaveKillProgram, KilledWhileClosing) {
  std::mt19937 random(1215);
  for (int round = 0; round < kprogramrounds; ++round) {
    tw__playerrun run("savekill_program");
    std::string list = "#EXTM3U\r\n";
    for (int i = 0; i < 200; ++i) list += "C:\\music\\track" + std::to_string(i) + ".mp3\r\n";
    tw__writeall((run.settings() / "playlist.m3u").string(), list);
    run.writesettings("autoplay: 0\nintro: 2\n");
    ASSERT_TRUE(run.start("dummy"));
    ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
    ::kill(run.pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    run.kill9();
    const std::string s = run.settingstext();
    EXPECT_NE(s.find("intro: 2\n"), std::string::npos) << s;
    EXPECT_NE(s.find("nav.sort:"), std::string::npos) << "settings cut short:\n" << s;
    // The playlist: as written by hand, or as the player saved it (the same 200 entries).
    const std::string p = tw__readall((run.settings() / "playlist.m3u").string());
    int32_t entries = 0;
    for (size_t at = p.find("\\track"); at != std::string::npos; at = p.find("\\track", at + 1)) ++entries;
    EXPECT_TRUE(p == list || entries == 200) << "round " << round << ": " << p.size() << " bytes";
  }
}

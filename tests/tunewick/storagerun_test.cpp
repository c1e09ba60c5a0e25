// The program's storage as a packager meets it, with the real program: a storage folder beside the
// program that another user made (read-only for the user who runs it) gives way to the per-user
// folder; leftovers of killed saves are removed at the start; damaged, huge settings files and a
// damaged, huge auto-saved playlist are set aside unread.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tunewick/runplayer.h"

namespace {

constexpr uid_t knobody = 65534;
constexpr gid_t knogroup = 65534;

// Whether the program file can be reached and started by the unprivileged user (every folder on its
// way searchable).
bool reachableby(const fs::path& exe, uid_t uid, gid_t gid) {
  const pid_t p = fork();
  if (p < 0) return false;
  if (p == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(::access(exe.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(p, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peak memory of a running process in bytes, 0 when it cannot be read.
int64_t peakmemory(pid_t pid) {
  const std::string status = tw__readall("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + 6) * 1024;
}

std::vector<std::string> filesbelow(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Run as another user against a storage folder it cannot write: the settings and the playlist end up
// in that user's own application-data folder, and the read-only folder is left as it was.
TEST(StorageRun, AnotherUsersStorageFolderGivesWayToThePerUserFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to run the program as another user";
  fs::path base = tw__testdir("storagerun_otheruser");
  fs::path tmpbase;
  const fs::path built = fs::path(tw__builddir()) / "src" / "tunewick" / "tunewick";
  if (!reachableby(built, knobody, knogroup)) {
    // The build tree lies below a folder the other user cannot search: the run gets a folder of
    // its own, with a copy of the program.
    char pattern[] = "/tmp/tw_storagerun_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmpbase = pattern;
    base = tmpbase;
  }
  ::chmod(base.c_str(), 0755);
  const fs::path exe = base / "tunewick";
  std::error_code ec;
  fs::create_hard_link(built, exe, ec);
  if (ec) fs::copy_file(built, exe, fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  if (!reachableby(exe, knobody, knogroup)) {
    fs::remove_all(tmpbase, ec);
    GTEST_SKIP() << "the user nobody cannot start the program here";
  }
  // The storage beside the program as a run as the superuser left it.
  const fs::path storage = base / "tunewick_storage";
  fs::create_directories(storage / "settings");
  tw__writeall((storage / "settings" / "prg-settings.ini").string(), "autoplay: 0\nintro: 2\n");
  ::chmod(storage.c_str(), 0755);
  ::chmod((storage / "settings").c_str(), 0755);
  const std::vector<std::string> before = filesbelow(storage);
  const fs::path home = base / "home";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), knobody, knogroup), 0);
  const fs::path output = base / "output.txt";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(base.c_str()) != 0) _exit(126);
    FILE* out = std::freopen(output.c_str(), "wb", stdout);
    (void)out;
    dup2(fileno(stdout), 2);
    if (setgroups(0, nullptr) != 0 || setgid(knogroup) != 0 || setuid(knobody) != 0) _exit(125);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (home / "capture.raw").c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(exe.c_str(), "tunewick", (char*)nullptr);
    _exit(127);
  }
  const fs::path own = home / ".config" / "tunewick_storage" / "settings";
  const bool up = tw__waitfor([&] { return tw__readall((own / "prg-settings.ini").string()).find("showbars") != std::string::npos; },
                              120000);
  ::kill(pid, SIGTERM);
  int status = 0;
  const bool ended = tw__waitfor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(up) << "no settings in the per-user folder; the program said:\n" << tw__readall(output.string());
  EXPECT_TRUE(ended);
  // Everything the program keeps went to the per-user folder, and the stop sequence wrote it.
  for (const char* f : {"settings.ini", "sys-settings.ini", "prg-settings.ini"}) {
    struct stat st {};
    EXPECT_EQ(::stat((own / f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_uid, knobody) << f;
  }
  // The read-only storage is as it was.
  EXPECT_EQ(filesbelow(storage), before);
  EXPECT_EQ(tw__readall((storage / "settings" / "prg-settings.ini").string()), "autoplay: 0\nintro: 2\n");
  if (!tmpbase.empty()) fs::remove_all(tmpbase, ec);
}

// A save killed part-way in an earlier run left its temporary file in the storage: the next start
// removes it. A temporary file of a process that still runs stays.
TEST(StorageRun, TheStartRemovesWhatKilledSavesLeft) {
  tw__playerrun run("storagerun_leftovers");
  run.writesettings("autoplay: 0\n");
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  int status = 0;
  waitpid(dead, &status, 0);
  const fs::path storage = run.dir / "tunewick_storage";
  const std::string gone = ".~save-" + std::to_string(dead) + "-4.tmp";
  const std::string running = ".~save-" + std::to_string(getpid()) + "-9.tmp";
  fs::create_directories(storage / "schemes");
  tw__writeall((storage / "settings" / gone).string(), "half a playlist");
  tw__writeall((storage / "schemes" / gone).string(), "half a scheme");
  tw__writeall((storage / "settings" / running).string(), "being written");
  ASSERT_TRUE(run.start("dummy"));
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000))
      << tw__readall(run.output().string());
  EXPECT_FALSE(fs::exists(storage / "settings" / gone));
  EXPECT_FALSE(fs::exists(storage / "schemes" / gone));
  EXPECT_TRUE(fs::exists(storage / "settings" / running));
  run.stop();
}

// Settings files of 1.5 GB each (sparse: no disk is used): each is refused as damaged without being
// read, kept whole in the storage's backups, and the program starts with its defaults and saves
// fresh files. Its peak memory stays far below the size of one such file.
TEST(StorageRun, HugeSettingsFilesAreSetAsideUnread) {
  tw__playerrun run("storagerun_huge");
  const int64_t huge = 1536LL * 1024 * 1024;
  const char* files[] = {"settings.ini", "sys-settings.ini", "prg-settings.ini"};
  for (const char* f : files) {
    const int fd = ::open((run.settings() / f).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "autoplay: 0\n", 12, 0), 12);
    ASSERT_EQ(::ftruncate(fd, huge), 0);
    ::close(fd);
  }
  const uint64_t t0 = tw__steadyms();
  ASSERT_TRUE(run.start("dummy"));
  int64_t peak = 0;
  const bool up = tw__waitfor(
      [&] {
        peak = std::max(peak, peakmemory(run.pid));
        // The huge file is not read here either: only the fresh one the program writes.
        std::error_code ec;
        const uintmax_t size = fs::file_size(run.settings() / "prg-settings.ini", ec);
        return !ec && size < 1000000 && run.settingstext().find("showbars") != std::string::npos;
      },
      120000);
  const uint64_t startms = tw__steadyms() - t0;
  peak = std::max(peak, peakmemory(run.pid));
  EXPECT_TRUE(up) << tw__readall(run.output().string());
  std::printf("up with three 1.5 GB settings files after %llu ms, peak memory %lld MB\n", (unsigned long long)startms,
              (long long)(peak >> 20));
  EXPECT_LT(peak, huge / 2);
  EXPECT_EQ(run.stop(), 0);
  // The fresh files are small; the damaged ones are kept whole among the backups.
  for (const char* f : files) EXPECT_LT(fs::file_size(run.settings() / f), 1000000u) << f;
  int kept = 0;
  for (const std::string& f : filesbelow(run.dir / "tunewick_storage" / "backups")) {
    if (fs::file_size(run.dir / "tunewick_storage" / "backups" / f) == (uintmax_t)huge) ++kept;
  }
  EXPECT_EQ(kept, 3);
  std::error_code ec;
  fs::remove_all(run.dir / "tunewick_storage" / "backups", ec);
}

// An auto-saved playlist of 1.5 GB (its first line, then zero bytes; sparse): set aside unread at the
// start, kept whole among the backups, with the program's peak memory far below the file's size (the
// warning it then shows waits for the user; the player's own test reads it). Asked to end, it ends
// at once, writes a fresh list and leaves no copy of the damaged one beside it.
TEST(StorageRun, AHugeDamagedPlaylistIsSetAsideUnread) {
  tw__playerrun run("storagerun_hugelist");
  const int64_t huge = 1536LL * 1024 * 1024;
  const fs::path list = run.settings() / "playlist.m3u";
  {
    const int fd = ::open(list.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "#EXTM3U\r\n", 9, 0), 9);
    ASSERT_EQ(::ftruncate(fd, huge), 0);
    ::close(fd);
  }
  run.writesettings("autoplay: 0\nshow.list: 1\n");
  const fs::path backups = run.dir / "tunewick_storage" / "backups";
  auto keptwhole = [&] {
    int kept = 0;
    for (const std::string& f : filesbelow(backups)) {
      std::error_code ec;
      if (fs::file_size(backups / f, ec) == (uintmax_t)huge) ++kept;
    }
    return kept;
  };
  ASSERT_TRUE(run.start("dummy"));
  int64_t peak = 0;
  const bool setaside = tw__waitfor(
      [&] {
        peak = std::max(peak, peakmemory(run.pid));
        return keptwhole() == 1 && !fs::exists(list);
      },
      120000);
  peak = std::max(peak, peakmemory(run.pid));
  EXPECT_TRUE(setaside) << tw__readall(run.output().string());
  EXPECT_LT(peak, huge / 4);
  EXPECT_EQ(run.stop(), 0);
  std::error_code ec;
  EXPECT_FALSE(fs::exists(run.settings() / "playlist.m3u.bak"));
  EXPECT_LT(fs::file_size(list, ec), 1000u);
  EXPECT_FALSE(ec) << "no fresh list was written";
  EXPECT_EQ(keptwhole(), 1);
  fs::remove_all(backups, ec);
}

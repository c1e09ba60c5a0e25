// Saves that respect the user's files, on real files: a save through a symbolic link updates the
// link's target, permissions and owners stay, names up to the longest Linux name are saved and
// copied onto, two processes saving one file never fail, and what a killed save left is removed
// by the next save.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), io__start(), 0);

std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void put(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

struct stat statof(const std::string& p, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Names in a folder (hidden ones too), sorted.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

using names = std::vector<std::string>;

names sorted(names n) {
  std::sort(n.begin(), n.end());
  return n;
}

// The id of a process that has ended (and been reaped), for leftovers of a dead process.
pid_t deadpid() {
  const pid_t p = fork();
  if (p == 0) _exit(0);
  int status = 0;
  waitpid(p, &status, 0);
  return p;
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)started;
    plat__testfailreset();
    dir = tw__testdir("wendio_saves_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    wdir = win(dir) + "\\";
    layerfiles = plat__testopenfiles();
  }
  void TearDown() override {
    plat__testfailreset();
    EXPECT_EQ(io__cacheopencount(), 0);
    EXPECT_EQ(plat__testopenfiles(), layerfiles);
  }
  bool save(const std::string& name, const std::string& text, std::string* error = nullptr) {
    std::string e;
    const bool ok = io__writetextfile(name, text, e);
    if (error) *error = e;
    return ok;
  }
  std::string dir, wdir;
  size_t layerfiles = 0;
};

// A settings file kept as a link into another folder (a synced folder, another file system where
// the machine has one): the save updates the file the link leads to and the link stays a link.
TEST_F(Saves, ThroughASymbolicLinkTheTargetIsSavedAndTheLinkStays) {
  std::string elsewhere = dir + "/synced";
  if (::access("/dev/shm", W_OK) == 0) elsewhere = "/dev/shm/tw_saves_link_" + std::to_string(getpid());
  std::filesystem::remove_all(elsewhere);
  std::filesystem::create_directories(elsewhere + "/deeper");
  put(elsewhere + "/deeper/real.ini", "old\n");
  ASSERT_EQ(::mkdir((dir + "/links").c_str(), 0777), 0);
  // An absolute link, a relative link, and a link to a link.
  ASSERT_EQ(::symlink((elsewhere + "/deeper/real.ini").c_str(), (dir + "/links/abs.ini").c_str()), 0);
  ASSERT_EQ(::symlink("abs.ini", (dir + "/links/chain.ini").c_str()), 0);
  put(dir + "/rel-target.ini", "rel old\n");
  ASSERT_EQ(::symlink("../rel-target.ini", (dir + "/links/rel.ini").c_str()), 0);
  const struct {
    const char* link;
    std::string file;
  } cases[] = {
      {"abs.ini", elsewhere + "/deeper/real.ini"},
      {"chain.ini", elsewhere + "/deeper/real.ini"},
      {"rel.ini", dir + "/rel-target.ini"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = "saved " + std::to_string(++n) + "\n";
    std::string e;
    ASSERT_TRUE(save(wdir + "links\\" + c.link, text, &e)) << e;
    EXPECT_TRUE(S_ISLNK(statof(dir + "/links/" + c.link, false).st_mode));
    EXPECT_EQ(slurp(c.file), text);
    EXPECT_EQ(slurp(dir + "/links/" + c.link), text);
  }
  // A copy onto a link copies into the file it leads to.
  put(dir + "/source.ini", "copied\n");
  std::string e;
  ASSERT_TRUE(io__copyfile(wdir + "source.ini", wdir + "links\\abs.ini", e)) << e;
  EXPECT_TRUE(S_ISLNK(statof(dir + "/links/abs.ini", false).st_mode));
  EXPECT_EQ(slurp(elsewhere + "/deeper/real.ini"), "copied\n");
  // Nothing left beside the links or beside the files.
  EXPECT_EQ(listing(dir + "/links"), (names{"abs.ini", "chain.ini", "rel.ini"}));
  EXPECT_EQ(listing(elsewhere + "/deeper"), (names{"real.ini"}));
  EXPECT_EQ(listing(dir), (names{"links", "rel-target.ini", "source.ini"}));
  std::filesystem::remove_all(elsewhere);
}

// Hard links: the save is a rename of a finished file over the name (atomic: a reader or a crash
// sees the old or the new file, never a half). The name saved gets the new file; other hard links
// keep the old content.
TEST_F(Saves, AHardLinkedFileIsReplacedAtomicallyUnderTheNameSaved) {
  put(dir + "/a.txt", "old");
  ASSERT_EQ(::link((dir + "/a.txt").c_str(), (dir + "/b.txt").c_str()), 0);
  ASSERT_TRUE(save(wdir + "a.txt", "new"));
  EXPECT_EQ(slurp(dir + "/a.txt"), "new");
  EXPECT_EQ(slurp(dir + "/b.txt"), "old");
  EXPECT_EQ(statof(dir + "/a.txt").st_nlink, 1u);
  EXPECT_EQ(listing(dir), (names{"a.txt", "b.txt"}));
}

// Permissions stay as the user set them, and so do owner and group (the tests run as the superuser,
// who may set them; a user who may not keeps the file as his own).
TEST_F(Saves, PermissionsOwnerAndGroupStay) {
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"private.ini", 0600}, {"script.sh", 0755}, {"group.txt", 0640}, {"sticky.bin", 02750}};
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = dir + "/" + c.name;
    put(p, "old");
    if (root) ASSERT_EQ(::chown(p.c_str(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
    std::string e;
    ASSERT_TRUE(save(wdir + c.name, "new content", &e)) << e;
    EXPECT_EQ(slurp(p), "new content");
    const struct stat st = statof(p);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 12345u);
      EXPECT_EQ(st.st_gid, 23456u);
    }
    // A copy onto it keeps them too.
    put(dir + "/src", "copied");
    ASSERT_TRUE(io__copyfile(wdir + "src", wdir + c.name, e)) << e;
    EXPECT_EQ(slurp(p), "copied");
    EXPECT_EQ(statof(p).st_mode & 07777, c.mode);
    if (root) EXPECT_EQ(statof(p).st_uid, 12345u);
  }
  // A new file gets the ordinary permissions of a new file.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(save(wdir + "fresh.txt", "x"));
  EXPECT_EQ(statof(dir + "/fresh.txt").st_mode & 0777, 0666u & ~mask);
}

// Names up to Linux's 255 bytes are written, rewritten and copied onto; a longer one cannot exist
// and is refused with a text that says so.
TEST_F(Saves, NamesUpToTheLongestAreSavedAndCopiedOnto) {
  put(dir + "/src.txt", "copied");
  for (size_t len : {size_t(240), size_t(248), size_t(249), size_t(250), size_t(254), size_t(255)}) {
    SCOPED_TRACE(len);
    const std::string name = std::string(len - 4, 'n') + ".txt";
    std::string e;
    ASSERT_TRUE(save(wdir + name, "first", &e)) << e;
    ASSERT_TRUE(save(wdir + name, "second", &e)) << e;
    EXPECT_EQ(slurp(dir + "/" + name), "second");
    ASSERT_TRUE(io__copyfile(wdir + "src.txt", wdir + name, e)) << e;
    EXPECT_EQ(slurp(dir + "/" + name), "copied");
    ASSERT_EQ(::unlink((dir + "/" + name).c_str()), 0);
  }
  std::string e;
  EXPECT_FALSE(save(wdir + std::string(256, 'n'), "x", &e));
  EXPECT_EQ(e, "Bad file name");
  EXPECT_FALSE(io__copyfile(wdir + "src.txt", wdir + std::string(300, 'n'), e));
  EXPECT_EQ(e, "Bad file name");
  EXPECT_EQ(listing(dir), (names{"src.txt"}));
}

// Two copies of the program saving one file at the same time: every save of either succeeds, and
// the file always holds one whole version.
TEST_F(Saves, TwoProcessesSavingOneFileNeverFail) {
  const std::string target = wdir + "prg-settings.ini";
  const int kRounds = 500;
  auto version = [](int who, int i) {
    std::string s = "writer: " + std::to_string(who) + "\nround: " + std::to_string(i) + "\n";
    return s + std::string(2000 + 37 * (i % 50), char('a' + who));
  };
  ASSERT_TRUE(save(target, version(0, 0)));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t kids[2];
  for (int who = 0; who < 2; ++who) {
    kids[who] = fork();
    ASSERT_GE(kids[who], 0);
    if (kids[who] == 0) {
      // Both start together.
      char c;
      close(ready[1]);
      if (read(ready[0], &c, 1) != 0) _exit(100);
      int failed = 0;
      for (int i = 1; i <= kRounds; ++i) {
        std::string e;
        if (!io__writetextfile(target, version(who, i), e)) ++failed;
      }
      _exit(std::min(failed, 99));
    }
  }
  close(ready[0]);
  close(ready[1]);  // the start signal
  // Meanwhile the file is always whole: one of the versions.
  int reads = 0;
  for (;;) {
    int status = 0;
    if (waitpid(kids[0], &status, WNOHANG) == kids[0]) {
      kids[0] = -status - 1;
    }
    const std::string s = slurp(dir + "/prg-settings.ini");
    ++reads;
    ASSERT_EQ(s.compare(0, 8, "writer: "), 0) << s.substr(0, 40);
    const size_t r = s.find("round: ");
    ASSERT_NE(r, std::string::npos);
    const int who = s[8] - '0', i = std::atoi(s.c_str() + r + 7);
    ASSERT_EQ(s, version(who, i));
    if (kids[0] < 0) break;
  }
  int status0 = -kids[0] - 1, status1 = 0;
  waitpid(kids[1], &status1, 0);
  ASSERT_TRUE(WIFEXITED(status0) && WIFEXITED(status1));
  EXPECT_EQ(WEXITSTATUS(status0), 0) << "saves of the first process that failed";
  EXPECT_EQ(WEXITSTATUS(status1), 0) << "saves of the second process that failed";
  std::printf("the file was read whole %d times while both saved\n", reads);
  EXPECT_EQ(listing(dir), (names{"prg-settings.ini"}));
}

// A save killed part-way leaves its temporary file; the next save of the file removes it, and a
// leftover of another dead process too, while the file of a process still saving stays.
TEST_F(Saves, TheNextSaveRemovesWhatAKilledSaveLeft) {
  put(dir + "/playlist.m3u", "old");
  const pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    // Other files saved first, as a running program would have.
    std::string e;
    io__writetextfile(wdir + "one.txt", "1", e);
    io__writetextfile(wdir + "two.txt", "2", e);
    io__writetextfile(wdir + "playlist.m3u", std::string(200 * 1024 * 1024, 'b'), e);
    _exit(0);
  }
  // Killed as soon as its temporary file is there and growing.
  const names before{"one.txt", "playlist.m3u", "two.txt"};
  std::string leftover;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (leftover.empty() && std::chrono::steady_clock::now() < until) {
    // The small saves come first; then the one temporary file is the big save's.
    const names now = listing(dir);
    if (std::find(now.begin(), now.end(), "two.txt") == now.end()) continue;
    for (const std::string& n : now)
      if (std::find(before.begin(), before.end(), n) == before.end()) {
        struct stat st {};
        if (::stat((dir + "/" + n).c_str(), &st) == 0 && st.st_size > 0) leftover = n;
      }
    if (leftover.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(kid, SIGKILL);
  int status = 0;
  waitpid(kid, &status, 0);
  ASSERT_FALSE(leftover.empty()) << "the save never began";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
  EXPECT_EQ(slurp(dir + "/playlist.m3u"), "old");
  EXPECT_EQ(listing(dir), sorted({leftover, "one.txt", "playlist.m3u", "two.txt"}));
  // A leftover of the same naming by another process that ended, and the file of a process that is
  // still saving (this one's parent stands in: it runs for as long as the test does).
  const std::string dead = ".~save-" + std::to_string(deadpid()) + "-7.tmp";
  const std::string alive = ".~save-" + std::to_string(getppid()) + "-3.tmp";
  put(dir + "/" + dead, "half");
  put(dir + "/" + alive, "being written");
  // The next save of the file.
  std::string e;
  ASSERT_TRUE(save(wdir + "playlist.m3u", "new", &e)) << e;
  EXPECT_EQ(slurp(dir + "/playlist.m3u"), "new");
  EXPECT_EQ(listing(dir), sorted({alive, "one.txt", "playlist.m3u", "two.txt"}));
}

}  // namespace

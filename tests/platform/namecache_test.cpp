// The per-folder name cache behind lookups that ignore case: whatever changes a folder (this
// process through plain POSIX calls, or another process), the next lookup sees it at once, in the
// same clock tick, whether the cache is kept by change notes or by the folder's time stamps.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/core/winnames.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "support/testutil.h"

namespace {

// Runs each case twice: with change notes and with the time-stamp rule alone.
class NameCache : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    plat__namecacheusenotify(GetParam());
    dir = tw__testdir(GetParam() ? "namecache_notes" : "namecache_stamps");
    win = plat__pathtowin(dir);
    // A folder with enough names that a miss would be worth caching.
    for (int i = 0; i < 50; ++i) tw__writefile(dir + "/Other" + std::to_string(i) + ".dat");
  }
  void TearDown() override { plat__namecacheusenotify(true); }

  // The Linux path a lookup of `name` (any case) finds, or "" when it finds nothing.
  std::string lookup(const std::string& name) {
    plat__resolved r;
    if (plat__pathlookup(win + "\\" + name, r) != 0 || !r.exists) return "";
    return r.linux.substr(dir.size() + 1);
  }
  std::string dir, win;
};

TEST_P(NameCache, PlainCallsInTheSameTickAreSeen) {
  EXPECT_EQ(lookup("SONG.MP3"), "");  // the miss fills the cache
  tw__writefile(dir + "/Song.mp3");
  EXPECT_EQ(lookup("SONG.MP3"), "Song.mp3");
  ASSERT_EQ(::rename((dir + "/Song.mp3").c_str(), (dir + "/Tune.mp3").c_str()), 0);
  EXPECT_EQ(lookup("SONG.MP3"), "");
  EXPECT_EQ(lookup("tune.MP3"), "Tune.mp3");
  // A spelling earlier in byte order arriving later takes over; its removal hands back.
  tw__writefile(dir + "/TUNE.mp3");
  EXPECT_EQ(lookup("tune.mp3"), "TUNE.mp3");
  ASSERT_EQ(::unlink((dir + "/TUNE.mp3").c_str()), 0);
  EXPECT_EQ(lookup("tune.mp3"), "Tune.mp3");
  ASSERT_EQ(::unlink((dir + "/Tune.mp3").c_str()), 0);
  EXPECT_EQ(lookup("tune.mp3"), "");
  // Folders made and removed in between.
  ASSERT_EQ(::mkdir((dir + "/Sub").c_str(), 0777), 0);
  EXPECT_EQ(lookup("SUB"), "Sub");
  ASSERT_EQ(::rmdir((dir + "/Sub").c_str()), 0);
  EXPECT_EQ(lookup("SUB"), "");
}

TEST_P(NameCache, ChangesByAnotherProcessAreSeen) {
  EXPECT_EQ(lookup("FROMCHILD.TXT"), "");
  ASSERT_TRUE(tw__inchild([&] { tw__writefile(dir + "/FromChild.txt"); }));
  EXPECT_EQ(lookup("FROMCHILD.TXT"), "FromChild.txt");
  ASSERT_TRUE(tw__inchild([&] { ::rename((dir + "/FromChild.txt").c_str(), (dir + "/Moved.txt").c_str()); }));
  EXPECT_EQ(lookup("fromchild.txt"), "");
  EXPECT_EQ(lookup("MOVED.TXT"), "Moved.txt");
  // The child looks names up too: its copy of the cache must not take the parent's change notes.
  ASSERT_TRUE(tw__inchild([&] {
    if (lookup("MOVED.TXT") != "Moved.txt") ::_exit(1);
    ::unlink((dir + "/Moved.txt").c_str());
    if (lookup("MOVED.TXT") != "") ::_exit(2);
  }));
  EXPECT_EQ(lookup("MOVED.TXT"), "");
}

TEST_P(NameCache, AFolderReplacedUnderTheSameNameIsReadAfresh) {
  ASSERT_EQ(::mkdir((dir + "/Box").c_str(), 0777), 0);
  tw__writefile(dir + "/Box/Old.txt");
  EXPECT_EQ(lookup("BOX\\OLD.TXT"), "Box/Old.txt");
  ASSERT_EQ(::rename((dir + "/Box").c_str(), (dir + "/Gone").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "/Box").c_str(), 0777), 0);
  tw__writefile(dir + "/Box/New.txt");
  EXPECT_EQ(lookup("BOX\\OLD.TXT"), "");
  EXPECT_EQ(lookup("BOX\\NEW.TXT"), "Box/New.txt");
  EXPECT_EQ(lookup("GONE\\OLD.TXT"), "Gone/Old.txt");
}

TEST_P(NameCache, ManyNamesMadeRemovedAndMadeAgainStayFindable) {
  EXPECT_EQ(lookup("N0.DAT"), "");  // the miss fills the cache
  constexpr int kmany = 600;
  for (int i = 0; i < kmany; ++i) tw__writefile(dir + "/N" + std::to_string(i) + ".dat");
  for (int i = 0; i < kmany; i += 2) ASSERT_EQ(::unlink((dir + "/N" + std::to_string(i) + ".dat").c_str()), 0);
  for (int i = 0; i < kmany; i += 4) tw__writefile(dir + "/n" + std::to_string(i) + ".DAT");
  for (int i = 0; i < kmany; ++i) {
    const std::string k = std::to_string(i);
    const std::string want = i % 2 ? "N" + k + ".dat" : i % 4 == 0 ? "n" + k + ".DAT" : "";
    ASSERT_EQ(lookup("N" + k + ".Dat"), want) << i;
  }
}

// A listing that reads the folder itself and hands the names it read to the cache, as a search does.
struct listing {
  int fd = -1;
  struct stat st {};
  bool given = false;  // the cache wants its names
  std::vector<std::string> names;
  std::vector<ino_t> inodes;
  std::vector<unsigned char> types;

  void begin(const std::string& dir) {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &st), 0);
    given = plat__namecachelistbegin(fd, st);
  }
  void read() {
    DIR* d = ::fdopendir(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_NE(d, nullptr);
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      names.push_back(n);
      inodes.push_back(e->d_ino);
      types.push_back(e->d_type);
    }
    ::closedir(d);
  }
  void handover() {
    std::vector<std::string_view> all, changing;
    for (const std::string& n : names) {
      all.push_back(n);
      if (!plat__nameplain(n)) changing.push_back(n);
    }
    std::vector<std::string> wins;
    if (given) EXPECT_TRUE(plat__namecachelistnames(fd, st, all, inodes, types, changing, wins));
    else EXPECT_TRUE(plat__namecachewinnamesof(fd, st, changing, wins));
    ::close(fd);
  }
};

// Listings of one folder overlapping while a name is made or removed in it, step by step: "Ab" is
// listing A beginning (the folder opened, its status taken, the cache told), "Ar" its reading, "Ah"
// its hand-over, "*" the change. Whatever the order, the cache holds the folder as it is afterwards.
TEST_P(NameCache, OverlappingListingsLoseNoChange) {
  const char* const orders[] = {
      "Ab Ar * Bb Ah Br Bh",           // the first to begin hands over first, names read before the change
      "Ab Ar * Bb Br Bh Ah",           // the later one first
      "Ab Bb Ar Br * Cb Bh Ah Cr Ch",  // three, two of them read before the change
  };
  tw__writefile(dir + "/\xC3\xA9t\xC3\xA9.mp3");  // a name not its own Windows name: the folder's names are kept
  for (const char* order : orders)
    for (const bool made : {true, false}) {
      SCOPED_TRACE(std::string(order) + (made ? ", new.txt made" : ", gone.txt removed"));
      ::unlink((dir + "/new.txt").c_str());
      tw__writefile(dir + "/gone.txt");
      plat__namecacheclear();
      std::map<char, listing> at;
      std::istringstream steps(order);
      for (std::string step; steps >> step;) {
        if (step == "*") {
          if (made) tw__writefile(dir + "/new.txt");
          else ASSERT_EQ(::unlink((dir + "/gone.txt").c_str()), 0);
          // Where the time stamps decide, the change is more than two ticks old before the next
          // listing begins (the cache would read the folder again otherwise, whatever it kept).
          if (!GetParam()) ::usleep(50000);
          continue;
        }
        listing& l = at[step[0]];
        if (step[1] == 'b') l.begin(dir);
        else if (step[1] == 'r') l.read();
        else l.handover();
      }
      std::string found;
      int err = 0;
      const char* const asked = made ? "NEW.TXT" : "GONE.TXT";
      const bool has = plat__namecachefind(dir, asked, found, err);
      EXPECT_EQ(has, made) << found;
      EXPECT_EQ(kernel32::GetFileAttributesA((win + "\\" + asked).c_str()) != INVALID_FILE_ATTRIBUTES, made);
    }
}

TEST(NameCacheReads, RepeatedMissesDoNotReadTheFolderAgain) {
  plat__namecacheusenotify(true);
  const std::string dir = tw__testdir("namecache_reads");
  const std::string win = plat__pathtowin(dir);
  for (int i = 0; i < 20; ++i) tw__writefile(dir + "/f" + std::to_string(i));
  plat__resolved r;
  ASSERT_EQ(plat__pathlookup(win + "\\MISSING", r), 0u);
  const long before = plat__namecachereads();
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(plat__pathlookup(win + "\\MISSING" + std::to_string(i), r), 0u);
    EXPECT_FALSE(r.exists);
    tw__writefile(dir + "/new" + std::to_string(i));  // changes in between are applied, not re-read
  }
  EXPECT_EQ(plat__namecachereads(), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, NameCache, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Notes" : "Stamps"; });

}  // namespace

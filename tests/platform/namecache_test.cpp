// The per-folder name cache behind lookups that ignore case: whatever changes a folder (this
// process through plain POSIX calls, or another process), the next lookup sees it at once, in the
// same clock tick, whether the cache is kept by change notes or by the folder's time stamps.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/files_testutil.h"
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

// Folder pictures: stored as a small TEA companion file inside the folder, found again on every
// lookup, removed with empty data; damaged or foreign companion files give the folder icon.
#include <filesystem>

#include "platform/core/pathmap.h"
#include "platform/core/testing.h"
#include "wendroot/clock.h"
#include "wendimg/tea.h"
#include "wendio/scan.h"
#include "wendteps/tepstest.h"

namespace {

namespace fs = std::filesystem;

class Folder : public TepsTest {
 protected:
  std::string dir;
  void SetUp() override {
    TepsTest::SetUp();
    dir = tw__testdir(std::string("teps_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The folder made, in the program's path form ("C:\...").
  std::string folder(const std::string& name) {
    fs::create_directories(dir + "/" + name);
    return plat__pathtowin(dir + "/" + name);
  }
  // Its companion file, in the Linux form.
  static std::string companion(const std::string& folder) { return plat__pathtolinuxlexical(folder) + "/.ad.tea"; }
  // A PNG made by netpbm.
  std::string png(int32_t w, int32_t h) {
    return tw__capture("ppmmake rgb:ff/ff/ff " + std::to_string(w) + " " + std::to_string(h) + " | pnmtopng");
  }
  static bool store(const std::string& folder, const std::string& bytes) {
    tstr8* s = str__newtext(bytes);
    const bool ok = teps__folderpicture(folder, s);
    obj__freeandnil(s);
    return ok;
  }
  // A TEA picture of the size in the writer's form.
  static std::string tea(int32_t w, int32_t h) {
    tbasicimage* im = img__new32(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) img__setpixel(im, y, x, (x + y) % 2 ? 0xFFFFFFFFu : 0x80FFFFFFu);
    tstr8* b = str__new();
    std::string error;
    EXPECT_TRUE(tea__write(im, true, false, 0, 0, b, error)) << error;
    std::string out = b->text();
    obj__freeandnil(b);
    obj__freeandnil(im);
    return out;
  }
};

TEST_F(Folder, CompanionNames) {
  std::string n;
  teps__companionname("C:\\music\\", n);
  EXPECT_EQ(n, "C:\\music\\.ad.tea");
  teps__companionundoname("C:\\music\\", n);
  EXPECT_EQ(n, "C:\\music\\.ad.undo.tea");
  teps__companionname("", n);
  EXPECT_EQ(n, "");
  teps__companionundoname("", n);
  EXPECT_EQ(n, "");
}

TEST_F(Folder, StoredPictureIsWrittenAsSmallTeaAndFoundAgain) {
  const std::string a = folder("a");
  // Without a companion file: the folder icon, and no folder slot is taken.
  EXPECT_EQ(teps__folderslot(a, true), 37);
  for (int32_t s = teps__firstfolder; s <= teps__firstfolder + 2; ++s) EXPECT_FALSE(teps__haspicture(s));

  ASSERT_TRUE(store(a, png(40, 30)));
  const std::string bytes = tw__readall(companion(a));
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes.substr(0, 3), "TEA");
  EXPECT_LE(int64_t(bytes.size()), teps__companionmax);
  tstr8* b = str__newtext(bytes);
  int32_t w = 0, h = 0, off = 0, ver = 0, ra = 0, rb = 0;
  bool tr = false, f2 = false;
  ASSERT_TRUE(tea__readheader(b, w, h, off, ver, ra, rb, tr, f2));
  obj__freeandnil(b);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 15);

  const int32_t slot = teps__folderslot(a, true);
  EXPECT_GE(slot, teps__firstfolder);
  EXPECT_LE(slot, teps__lastfolder);
  int32_t kind = 0;
  ASSERT_TRUE(teps__info(slot, w, h, kind));
  EXPECT_EQ(kind, 2);  // always one colour
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 15);
  // The same folder, spelled another way, keeps its slot; another folder takes another one.
  EXPECT_EQ(teps__folderslot(a + "\\", true), slot);
  EXPECT_EQ(teps__folderslot(a, true), slot);
  const std::string c = folder("c");
  ASSERT_TRUE(store(c, png(8, 8)));
  const int32_t other = teps__folderslot(c, true);
  EXPECT_NE(other, slot);
  EXPECT_EQ(teps__height(other), 8);
  // Folder slots follow the scale like any other.
  gui__setscale(2.0);
  EXPECT_EQ(teps__height(slot), 30);
  EXPECT_EQ(teps__slotvalue4(slot), 15);
  gui__setscale(1.0);

  // Every lookup reads the file again: a companion changed behind the table shows at once.
  tw__writeall(companion(a), tea(6, 9));
  EXPECT_EQ(teps__folderslot(a, true), slot);
  EXPECT_EQ(teps__height(slot), 9);

  // Removing: the file goes, the slot loses the folder, and the answer is false.
  EXPECT_FALSE(store(a, ""));
  EXPECT_FALSE(fs::exists(companion(a)));
  EXPECT_FALSE(teps__haspicture(slot));
  EXPECT_EQ(teps__folderslot(a, true), 37);
  EXPECT_FALSE(store(c, "xy"));
  EXPECT_FALSE(fs::exists(companion(c)));
}

// The file system's listings ask the icon table for folder and file icons while it runs.
TEST_F(Folder, ListingsUseTheTableWhileItRuns) {
  const std::string a = folder("a");
  ASSERT_TRUE(store(a, png(6, 6)));
  const io__listhooks h = io__getlisthooks();
  ASSERT_NE(h.folderslot, nullptr);
  ASSERT_NE(h.iconforfile, nullptr);
  EXPECT_EQ(h.folderslot(a + "\\", 1), teps__folderslot(a, true));
  EXPECT_GE(h.folderslot(a + "\\", 1), teps__firstfolder);
  EXPECT_EQ(h.folderslot(folder("b") + "\\", 1), 37);
  EXPECT_EQ(h.iconforfile("x.mp3"), 172);
  teps__stop();
  EXPECT_EQ(io__getlisthooks().folderslot, nullptr);
  EXPECT_EQ(io__getlisthooks().iconforfile, nullptr);
  teps__start();
}

TEST_F(Folder, FailedWriteIsReportedAndShowsNothing) {
  // The companion's name is taken by a folder, so the file cannot be written.
  const std::string blocked = folder("blocked");
  fs::create_directories(companion(blocked));
  EXPECT_FALSE(store(blocked, png(10, 10)));
  EXPECT_TRUE(fs::is_directory(companion(blocked)));
  EXPECT_EQ(teps__folderslot(blocked, true), 37);
  for (int32_t s = teps__firstfolder; s <= teps__firstfolder + 2; ++s) EXPECT_FALSE(teps__haspicture(s));
  // Data that is no picture stores nothing either.
  const std::string a = folder("a");
  EXPECT_FALSE(store(a, "this is not a picture"));
  EXPECT_FALSE(fs::exists(companion(a)));
  EXPECT_FALSE(store("", png(10, 10)));
}

// Only a small TEA picture of at most 20 x 20 is ever read from a companion file; anything else,
// pictures of other formats included, gives the folder icon and leaves the slots alone.
TEST_F(Folder, DamagedAndForeignCompanionFilesGiveTheFolderIcon) {
  std::string big = tea(20, 20);
  big.append(size_t(teps__companionmax), '\0');
  const std::string good = tea(20, 20);
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"png from netpbm", png(10, 10)},
      {"bmp from netpbm", tw__capture("ppmmake rgb:ff/00/00 10 10 | ppmtobmp 2>/dev/null")},
      {"21 wide", tea(21, 4)},
      {"21 tall", tea(4, 21)},
      {"over the size cap", big},
      {"header cut short", good.substr(0, 12)},
      {"magic only", "TEA3#"},
      {"wrong version", "TEA9#" + good.substr(5)},
      {"text", "hello, folder"},
  };
  const std::string a = folder("a");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    tw__writeall(companion(a), r.bytes);
    EXPECT_EQ(teps__folderslot(a, true), 37);
    EXPECT_FALSE(teps__haspicture(teps__firstfolder));
  }
  // The same picture in the writer's form is taken.
  tw__writeall(companion(a), good);
  const int32_t slot = teps__folderslot(a, true);
  EXPECT_EQ(slot, teps__firstfolder);
  EXPECT_EQ(teps__height(slot), 20);
  // A damaged file later on answers the icon and leaves the slot as it was.
  tw__writeall(companion(a), "TEA3#garbage");
  EXPECT_EQ(teps__folderslot(a, true), 37);
  EXPECT_EQ(teps__height(slot), 20);
}

}  // namespace

namespace {

// The 1,000 folder slots are handed out unused first, then least recently used first; a lookup of a
// folder already held refreshes its slot's use.
TEST_F(Folder, SlotsAreReusedLeastRecentlyUsedFirst) {
  int64_t ms = 5000000;
  auto tick = [&] {
    ms += 1;
    plat__testsetcounter(ms * 10000);
    time__ms64();
  };
  const std::string picture = tea(4, 4);
  std::vector<std::string> folders;
  for (int i = 0; i <= 1000; ++i) {
    folders.push_back(folder("f" + std::to_string(i)));
    tw__writeall(companion(folders.back()), picture);
  }
  for (int i = 0; i < 1000; ++i) {
    tick();
    ASSERT_EQ(teps__folderslot(folders[size_t(i)], true), teps__firstfolder + i);
  }
  tick();
  EXPECT_EQ(teps__folderslot(folders[0], true), teps__firstfolder);  // refreshed
  tick();
  EXPECT_EQ(teps__folderslot(folders[1000], true), teps__firstfolder + 1);  // f1 was the oldest
  tick();
  EXPECT_EQ(teps__folderslot(folders[1], true), teps__firstfolder + 2);  // now f2 is
  EXPECT_EQ(teps__folderslot(folders[0], true), teps__firstfolder);
  plat__testclearcounter();
}

}  // namespace

#include "wendio/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/testing_clock.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendio/filecache.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/obj.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), io__start(), 0);

// Windows form of a Linux path (drive C is the Linux root).
std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

int openfds() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void put(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Names in a folder, sorted.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || e->d_name[1] > '.') out.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string randombytes(size_t n, unsigned seed) {
  std::mt19937 r(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(r());
  return s;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    plat__testfailreset();
    dir = tw__testdir("wendio_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    wdir = win(dir) + "\\";
    fds = openfds();
    layerfiles = plat__testopenfiles();
  }
  void TearDown() override {
    plat__testfailreset();
    // No handle outlives its operation in the small mode.
    EXPECT_EQ(io__cacheopencount(), 0);
    EXPECT_EQ(plat__testopenfiles(), layerfiles);
    EXPECT_EQ(openfds(), fds);
  }
  std::string dir, wdir;
  int fds = 0;
  size_t layerfiles = 0;
};

TEST_F(Files, WholeFileRoundTripsAtBlockEdges) {
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 5000001};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    const std::string data = randombytes(n, static_cast<unsigned>(n));
    std::string e;
    // Written from a tstr8, read back into both kinds.
    tstr8* w8 = str__newtext(data);
    ASSERT_TRUE(io__writefile(wdir + "a8.bin", w8, e)) << e;
    EXPECT_EQ(slurp(dir + "/a8.bin"), data);
    tstr8* r8 = str__new();
    tstr9* r9 = str__new9();
    ASSERT_TRUE(io__readfile(wdir + "a8.bin", r8, e) || n == 0) << e;
    ASSERT_TRUE(io__readfile(wdir + "a8.bin", r9, e) || n == 0) << e;
    EXPECT_TRUE(r8->text() == data);
    EXPECT_TRUE(r9->text() == data);
    // Written from a tstr9 over the old file, read back.
    tstr9* w9 = str__new9();
    w9->settext(data);
    ASSERT_TRUE(io__writefile(wdir + "a8.bin", w9, e)) << e;
    EXPECT_TRUE(slurp(dir + "/a8.bin") == data);
    EXPECT_EQ(io__filesize(wdir + "a8.bin"), static_cast<int64_t>(n));
    obj__freeandnil(w8);
    obj__freeandnil(w9);
    obj__freeandnil(r8);
    obj__freeandnil(r9);
  }
  // Only the target is left: no temporary beside it.
  EXPECT_EQ(listing(dir), std::vector<std::string>{"a8.bin"});
}

TEST_F(Files, RangeReads) {
  put(dir + "/12.bin", "0123456789AB");
  put(dir + "/empty.bin", "");
  struct c {
    int64_t pos, limit;
    bool ok;
    const char* text;
    int64_t posafter;
  };
  const c cases[] = {
      {5, 10, true, "56789AB", 12},   // the limit is lowered to the whole size, the read stops at the end
      {0, -1, true, "0123456789AB", 12},
      {-3, 4, true, "0123", 4},        // a negative position counts as 0
      {12, 5, true, "", 12},           // at the end: nothing read, still a success
      {40, 5, true, "", 40},
      {3, 0, true, "", 3},             // limit 0: nothing read
      {11, 1, true, "B", 12},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.pos);
    tstr8* b = str__newtext("old");
    std::string e;
    int64_t size = 0, pos = x.pos;
    double date = 0;
    EXPECT_EQ(io__readfilerange(wdir + "12.bin", b, e, size, pos, x.limit, date), x.ok);
    EXPECT_EQ(b->text(), x.text);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(pos, x.posafter);
    EXPECT_GT(date, 40000.0);  // a date of this century
    obj__freeandnil(b);
  }
  // Append mode adds after what is there.
  tstr9* b = str__new9();
  b->settext("xy");
  std::string e;
  int64_t size = 0, pos = 10;
  double date = 0;
  EXPECT_TRUE(io__readfilepart(wdir + "12.bin", b, true, e, size, pos, 100, date));
  EXPECT_EQ(b->text(), "xyAB");
  EXPECT_TRUE(io__readfilex(wdir + "empty.bin", b, true, e));
  EXPECT_EQ(b->text(), "xyAB");
  EXPECT_TRUE(io__readfile(wdir + "empty.bin", b, e));
  EXPECT_EQ(b->text(), "");
  obj__freeandnil(b);
}

TEST_F(Files, ReadErrorsAndTheBufferLeftBehind) {
  ::mkdir((dir + "/sub").c_str(), 0777);
  struct c {
    std::string name;
    const char* error;
  };
  const c cases[] = {
      {wdir + "missing.txt", "Task failed"},
      {wdir + "sub", "Task failed"},        // a folder is not a file
      {wdir + "SUB", "Task failed"},
      {wdir, "File not found"},             // no file-name part
      {"@special", "Bad file name"},
      {wdir + "a*.txt", "Bad file name"},
      {wdir + "a?.txt", "Bad file name"},
      {"!:\\ram.txt", "File not found"},    // the RAM disk is off
      {"Q:\\a.txt", "Task failed"},         // a drive that is not there
      {wdir + "dangling.txt", "File not found"},  // a link to nothing: the cause is known
      {wdir + "ring.txt", "File not found"},      // a ring of links
  };
  ASSERT_EQ(::symlink("missing.txt", (dir + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(::symlink("ring.txt", (dir + "/ring.txt").c_str()), 0);
  for (const auto& x : cases) {
    SCOPED_TRACE(x.name);
    tstr8* b = str__newtext("keep");
    std::string e;
    EXPECT_FALSE(io__readfilex(x.name, b, true, e));
    EXPECT_EQ(e, x.error);
    EXPECT_EQ(b->text(), "keep");  // append mode: the buffer stays as it was
    EXPECT_FALSE(io__readfile(x.name, b, e));
    EXPECT_EQ(b->text(), "");      // replace mode: the buffer ends empty
    obj__freeandnil(b);
  }
  // A temporary buffer is freed by the reader and its variable cleared.
  put(dir + "/t.txt", "abc");
  tstr8* t = str__newtemp();
  std::string e;
  EXPECT_TRUE(io__readfile(wdir + "t.txt", t, e));
  EXPECT_EQ(t, nullptr);
  // A variable that holds no byte string fails without touching anything.
  tstr8* none = nullptr;
  EXPECT_FALSE(io__readfile(wdir + "t.txt", none, e));
  EXPECT_FALSE(io__writefile(wdir + "t.txt", none, e));
  EXPECT_EQ(slurp(dir + "/t.txt"), "abc");
}

TEST_F(Files, ReadFailuresMidFileAreFailures) {
  put(dir + "/big.bin", randombytes(200000, 7));
  plat__testfail("ReadFile", ERROR_READ_FAULT, 1);
  tstr8* b = str__new();
  std::string e;
  EXPECT_FALSE(io__readfile(wdir + "big.bin", b, e));
  EXPECT_EQ(b->len64(), 0);
  obj__freeandnil(b);
}

TEST_F(Files, WritesMakeFoldersAndWriteAtOffsets) {
  std::string e;
  // Two missing levels are made.
  ASSERT_TRUE(io__writetextfile(wdir + "one\\two\\f.txt", "hello", e)) << e;
  EXPECT_EQ(slurp(dir + "/one/two/f.txt"), "hello");
  // An empty buffer leaves an empty file.
  ASSERT_TRUE(io__writetextfile(wdir + "one\\two\\f.txt", "", e));
  EXPECT_TRUE(exists(dir + "/one/two/f.txt"));
  EXPECT_EQ(slurp(dir + "/one/two/f.txt"), "");
  // Offsets change only the bytes written; the file grows where the range passes its end.
  put(dir + "/o.txt", "0123456789");
  tstr8* b = str__newtext("ab");
  EXPECT_TRUE(io__writefilepart(wdir + "o.txt", b, false, 3, e));
  EXPECT_EQ(slurp(dir + "/o.txt"), "012ab56789");
  EXPECT_TRUE(io__writefilepart(wdir + "o.txt", b, false, 9, e));
  EXPECT_EQ(slurp(dir + "/o.txt"), "012ab5678ab");
  // A new file made at an offset starts at 0.
  EXPECT_TRUE(io__writefilepart(wdir + "new.txt", b, false, 50, e));
  EXPECT_EQ(slurp(dir + "/new.txt"), "ab");
  obj__freeandnil(b);
  // Names that are refused, and a drive that does not exist.
  struct c {
    std::string name;
    const char* error;
  };
  const c cases[] = {
      {"Q:\\x\\y.txt", "Path not found"},
      {wdir, "Bad file name"},
      {wdir + "a*.txt", "Bad file name"},
      {"@x", "Bad file name"},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.name);
    EXPECT_FALSE(io__writetextfile(x.name, "z", e));
    EXPECT_EQ(e, x.error);
  }
}

TEST_F(Files, ReplacingAReadOnlyFile) {
  put(dir + "/ro.txt", "old");
  ::chmod((dir + "/ro.txt").c_str(), 0444);
  std::string e;
  EXPECT_TRUE(io__writetextfile(wdir + "ro.txt", "new", e)) << e;
  EXPECT_EQ(slurp(dir + "/ro.txt"), "new");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"ro.txt"});
}

TEST_F(Files, FailedSavesLeaveTheOldFile) {
  const std::string old = randombytes(70000, 1);
  const std::string fresh = randombytes(300000, 2);
  struct c {
    const char* what;
    std::function<void()> arm;
    const char* error;
  };
  const c cases[] = {
      {"disk full part-way", [] { plat__testfailwriteafter(100000, ERROR_DISK_FULL); }, "Out of disk space"},
      {"access denied on open", [] { plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 100); },
       "File in use / access denied"},
      {"flush fails", [] { plat__testfail("FlushFileBuffers", ERROR_DISK_FULL, 1); }, "Out of disk space"},
      {"rename fails", [] { plat__testfail("ReplaceFileA", ERROR_ACCESS_DENIED, 1); },
       "File in use / access denied"},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.what);
    put(dir + "/keep.bin", old);
    tstr8* b = str__newtext(fresh);
    std::string e;
    x.arm();
    EXPECT_FALSE(io__writefile(wdir + "keep.bin", b, e));
    plat__testfailreset();
    EXPECT_EQ(e, x.error);
    EXPECT_TRUE(slurp(dir + "/keep.bin") == old);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"keep.bin"});  // no stray temporary
    obj__freeandnil(b);
  }
  // A file this call was making goes again when the write fails.
  plat__testfailwriteafter(10, ERROR_DISK_FULL);
  std::string e;
  EXPECT_FALSE(io__writetextfile(wdir + "sub\\fresh.txt", fresh, e));
  plat__testfailreset();
  EXPECT_EQ(e, "Out of disk space");
  EXPECT_EQ(listing(dir + "/sub"), std::vector<std::string>{});
}

TEST_F(Files, AccessDeniedOnRead) {
  put(dir + "/locked.txt", "x");
  plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 4, "locked.txt");
  tstr8* b = str__new();
  std::string e;
  EXPECT_FALSE(io__readfile(wdir + "locked.txt", b, e));
  EXPECT_EQ(e, "File in use / access denied");
  // Three failures: both share modes, then the first again after the cache was cleared; the fourth
  // open works.
  plat__testfailreset();
  plat__testfail("CreateFileA", ERROR_SHARING_VIOLATION, 3, "locked.txt");
  EXPECT_TRUE(io__readfile(wdir + "locked.txt", b, e)) << e;
  EXPECT_EQ(b->text(), "x");
  obj__freeandnil(b);
}

TEST_F(Files, CopiesInPasses) {
  const std::string data = randombytes(5000001, 3);
  put(dir + "/src.bin", data);
  put(dir + "/dst.bin", "old target");
  std::string e;
  ASSERT_TRUE(io__copyfile(wdir + "src.bin", wdir + "dst.bin", e)) << e;
  EXPECT_TRUE(slurp(dir + "/dst.bin") == data);
  // Exactly two passes of 5,000,000 bytes for 10,000,000 bytes.
  put(dir + "/ten.bin", randombytes(10000000, 4));
  int64_t reads = win__slotcalls(237);
  ASSERT_TRUE(io__copyfile(wdir + "ten.bin", wdir + "ten2.bin", e)) << e;
  // ReadFile is asked for 65,536 bytes at a time: 77 calls fill each 5,000,000-byte pass.
  EXPECT_EQ(win__slotcalls(237) - reads, 2 * 77);
  EXPECT_TRUE(slurp(dir + "/ten2.bin") == slurp(dir + "/ten.bin"));
  // An empty source makes an empty target.
  put(dir + "/empty.bin", "");
  ASSERT_TRUE(io__copyfile(wdir + "empty.bin", wdir + "dst.bin", e)) << e;
  EXPECT_TRUE(exists(dir + "/dst.bin"));
  EXPECT_EQ(slurp(dir + "/dst.bin"), "");
  EXPECT_FALSE(io__copyfile(wdir + "nothing.bin", wdir + "dst.bin", e));
  EXPECT_EQ(e, "File not found");
  // A link that leads to no file is no source either, and says so.
  ASSERT_EQ(::symlink("nothing.bin", (dir + "/dangling.bin").c_str()), 0);
  e.clear();
  EXPECT_FALSE(io__copyfile(wdir + "dangling.bin", wdir + "dst.bin", e));
  EXPECT_EQ(e, "File not found");
  EXPECT_EQ(slurp(dir + "/dst.bin"), "");
  ::unlink((dir + "/dangling.bin").c_str());
  auto names = listing(dir);
  EXPECT_EQ(names, (std::vector<std::string>{"dst.bin", "empty.bin", "src.bin", "ten.bin", "ten2.bin"}));
}

TEST_F(Files, CopyOntoItselfUnderAnotherSpelling) {
  const std::string data = randombytes(5000001, 5);
  put(dir + "/self.bin", data);
  ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0777), 0);
  ASSERT_EQ(::link((dir + "/self.bin").c_str(), (dir + "/sub/hard.bin").c_str()), 0);
  std::string e;
  // The same text in another case: nothing to do.
  EXPECT_TRUE(io__copyfile(wdir + "self.bin", wdir + "SELF.BIN", e));
  // The same file through another folder spelling, through a hard link and through a symbolic
  // link: refused with the cause (the file is the copy's own source), source intact.
  ASSERT_EQ(::symlink("../self.bin", (dir + "/sub/soft.bin").c_str()), 0);
  const struct {
    std::string other;
    const char* error;
  } cases[] = {
      {wdir + "sub\\..\\self.bin", "Bad file name"},  // ".." forms are refused outright
      {wdir + ".\\self.bin", "File in use / access denied"},
      {wdir + "sub\\hard.bin", "File in use / access denied"},
      {wdir + "sub\\soft.bin", "File in use / access denied"},
  };
  for (const auto& [other, error] : cases) {
    SCOPED_TRACE(other);
    e.clear();
    EXPECT_FALSE(io__copyfile(wdir + "self.bin", other, e));
    EXPECT_EQ(e, error);
    EXPECT_TRUE(slurp(dir + "/self.bin") == data);
  }
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"self.bin", "sub"}));
  EXPECT_EQ(listing(dir + "/sub"), (std::vector<std::string>{"hard.bin", "soft.bin"}));
}

TEST_F(Files, FailedCopyLeavesTheTargetAsItWas) {
  put(dir + "/src.bin", randombytes(6000000, 6));
  put(dir + "/dst.bin", "old target");
  plat__testfailwriteafter(5500000, ERROR_DISK_FULL);
  std::string e;
  EXPECT_FALSE(io__copyfile(wdir + "src.bin", wdir + "dst.bin", e));
  plat__testfailreset();
  EXPECT_EQ(e, "Out of disk space");
  EXPECT_TRUE(slurp(dir + "/dst.bin") == "old target");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

TEST_F(Files, ExistenceSizeAndDeletion) {
  put(dir + "/a.txt", "12345");
  put(dir + "/empty.txt", "");
  ASSERT_EQ(::mkdir((dir + "/folder").c_str(), 0777), 0);
  EXPECT_TRUE(io__fileexists(wdir + "a.txt"));
  EXPECT_TRUE(io__fileexists(wdir + "A.TXT"));  // names match without case, as the system expects
  EXPECT_FALSE(io__fileexists(wdir + "*.txt"));  // never a wildcard search
  EXPECT_FALSE(io__fileexists(wdir + "folder"));
  EXPECT_FALSE(io__fileexists(""));
  EXPECT_FALSE(io__fileexists("@a.txt"));
  EXPECT_FALSE(io__fileexists("!:\\a.txt"));
  EXPECT_TRUE(io__findfile(wdir + "a.txt"));
  EXPECT_FALSE(io__findfile(wdir + "folder"));
  EXPECT_TRUE(io__hasfilename(wdir + "a.txt"));
  EXPECT_FALSE(io__hasfilename(wdir));
  EXPECT_EQ(io__filesize(wdir + "a.txt"), 5);
  EXPECT_EQ(io__filesize(wdir + "empty.txt"), 0);
  EXPECT_EQ(io__filesize(wdir + "missing.txt"), -1);
  EXPECT_TRUE(io__deletefile(wdir + "missing.txt"));
  EXPECT_TRUE(io__deletefile(wdir + "folder\\"));
  EXPECT_TRUE(exists(dir + "/folder"));
  ::chmod((dir + "/a.txt").c_str(), 0444);
  EXPECT_TRUE(io__deletefile(wdir + "a.txt"));
  EXPECT_FALSE(exists(dir + "/a.txt"));
  EXPECT_FALSE(io__deletefile(wdir + "x*.txt"));
}

TEST_F(Files, SmallModeClosesEveryHandle) {
  put(dir + "/r.txt", "abc");
  tstr8* b = str__new();
  std::string e;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(io__readfile(wdir + "r.txt", b, e));
    EXPECT_EQ(io__cacheopencount(), 0);
    EXPECT_EQ(plat__testopenfiles(), layerfiles);
  }
  EXPECT_FALSE(io__cachekeepsopen());
  obj__freeandnil(b);
}

TEST_F(Files, LargeModeReusesHandlesAndSweepsThem) {
  put(dir + "/r.txt", "abc");
  plat__testsetcounter(1000LL * 10000000);
  io__setcachesize(true);
  EXPECT_TRUE(io__cachekeepsopen());
  tstr8* b = str__new();
  std::string e;
  int64_t opens = win__slotcalls(229);
  EXPECT_TRUE(io__readfile(wdir + "r.txt", b, e));
  EXPECT_EQ(io__cacheopencount(), 1);
  EXPECT_TRUE(io__readfile(wdir + "R.TXT", b, e));  // the same name without case: no second open
  EXPECT_EQ(win__slotcalls(229) - opens, 1);
  EXPECT_EQ(b->text(), "abc");
  int32_t i = -1;
  ASSERT_TRUE(io__cachefind(wdir + "r.txt", true, false, i));
  EXPECT_EQ(io__cacheslot(i).usecount, 0);
  // 59 s after the last use the sweep keeps it; after 61 s it goes.
  plat__testadvancecounter(59LL * 10000000);
  io__sweepcache();
  EXPECT_EQ(io__cacheopencount(), 1);
  plat__testadvancecounter(6LL * 10000000);  // past the next sweep time as well
  io__sweepcache();
  EXPECT_EQ(io__cacheopencount(), 0);
  // A save replaces the file under a cached handle: the next read sees the new content, not the
  // old file the handle still held.
  EXPECT_TRUE(io__readfile(wdir + "r.txt", b, e));
  EXPECT_EQ(io__cacheopencount(), 1);
  EXPECT_TRUE(io__writetextfile(wdir + "r.txt", "new", e)) << e;
  // No handle stays on the temporary name the save wrote and renamed.
  EXPECT_EQ(io__cacheopencount(), 0);
  EXPECT_EQ(plat__testopenfiles(), layerfiles);
  EXPECT_TRUE(io__readfile(wdir + "r.txt", b, e));
  EXPECT_EQ(b->text(), "new");
  io__closeall();
  // Writing keeps the handle too; deleting closes it first.
  EXPECT_TRUE(io__writefilepart(wdir + "r.txt", b, false, 0, e));
  EXPECT_EQ(io__cacheopencount(), 1);
  EXPECT_TRUE(io__deletefile(wdir + "r.txt"));
  EXPECT_EQ(io__cacheopencount(), 0);
  io__closeall();
  io__setcachesize(false);
  plat__testclearcounter();
  obj__freeandnil(b);
}

TEST_F(Files, CacheSlotChoice) {
  // Direct checks of the slot choice: free first, then the earliest deadline among the unused,
  // then the earliest deadline of all.
  for (int32_t i = 0; i < io__cachesize(); ++i) {
    tfilecache& s = io__cacheslot(i);
    io__cacheslotinit(s, i);
    s.used = true;
    s.usecount = 1;
    s.deadline = 1000 + i;
  }
  io__cacheslot(7).usecount = 0;
  io__cacheslot(7).deadline = 5000;
  io__cacheslot(9).usecount = 0;
  io__cacheslot(9).deadline = 4000;
  EXPECT_EQ(io__cachefreeslot(), 9);
  EXPECT_FALSE(io__cacheslot(9).used);
  EXPECT_EQ(io__cachefreeslot(), 9);  // now free
  io__cacheslot(9).used = true;
  io__cacheslot(9).usecount = 1;
  io__cacheslot(9).deadline = 1;
  io__cacheslot(7).usecount = 2;
  EXPECT_EQ(io__cachefreeslot(), 9);  // everyone busy: the earliest deadline
  EXPECT_EQ(io__cacheslot(9).slotindex, 9);
  io__closeall();
}

TEST(FileUnit, InformationAndStartStop) {
  struct c {
    const char* key;
    const char* value;
  };
  const c cases[] = {
      {"wendio.ver", "4.00.5378"}, {"WendIO.VER", "4.00.5378"}, {"wendio.date", "18nov2026"},
      {"wendio.name", "IO"},       {"wendio.other", ""},        {"wendio.", ""},
      {"wendiox.ver", ""},         {"ver", ""},                 {"", ""},
  };
  for (const auto& x : cases) {
    std::string v = "stale";
    io__unitinfo(x.key, v);
    EXPECT_EQ(v, x.value) << x.key;
  }
  // Stopping closes every cached handle; starting again gives clear slots that know their index.
  io__setcachesize(true);
  std::string d = tw__testdir("wendio_unit");
  std::ofstream(d + "/a.txt") << "a";
  tstr8* b = str__new();
  std::string e;
  EXPECT_TRUE(io__readfile(win(d) + "\\a.txt", b, e));
  EXPECT_EQ(io__cacheopencount(), 1);
  io__stop();
  EXPECT_FALSE(io__started());
  EXPECT_EQ(io__cacheopencount(), 0);
  io__setcachesize(false);
  io__start();
  EXPECT_TRUE(io__started());
  for (int32_t i = 0; i < io__cachesize(); ++i) EXPECT_EQ(io__cacheslot(i).slotindex, i);
  // Refused names never reach the layer's open.
  int64_t opens = win__slotcalls(229);
  for (const char* n : {"@x", "C:\\a*.txt", "C:\\a?.txt", "C:\\a\\..\\b.txt"}) {
    tfilecache* slot = nullptr;
    EXPECT_FALSE(io__openreadnew(n, slot, e));
    EXPECT_EQ(e, "Bad file name");
    bool created = true;
    EXPECT_FALSE(io__openwrite(n, false, created, slot, e));
    EXPECT_EQ(e, "Bad file name");
    EXPECT_FALSE(created);
  }
  EXPECT_EQ(win__slotcalls(229), opens);
  obj__freeandnil(b);
}

// A stand-in RAM disk: names go to the hooks and never to the layer.
std::map<std::string, std::string>& ramfiles() {
  static std::map<std::string, std::string> m;
  return m;
}

TEST_F(Files, RamDiskNamesGoToTheRamDisk) {
  io__hooks saved = io__gethooks();
  io__hooks h = saved;
  h.ramenabled = [] { return true; };
  h.ramexists = [](const std::string& n) { return ramfiles().count(n) > 0; };
  h.ramread = [](const std::string& n, tstrvar b, int64_t& pos, int64_t limit, int64_t& size, std::string& e) {
    auto it = ramfiles().find(n);
    if (it == ramfiles().end()) {
      e = "File not found";
      return false;
    }
    size = static_cast<int64_t>(it->second.size());
    if (pos < 0) pos = 0;
    if (limit < 0) limit = size;
    std::string part = pos < size ? it->second.substr(pos, limit) : std::string();
    pos = std::min(size, pos + limit);
    return str__addtext(b, part);
  };
  h.ramstore = [](const std::string& n, tstrvar b, std::string&) {
    ramfiles()[n] = str__text(b);
    return true;
  };
  h.ramdelete = [](const std::string& n) {
    ramfiles().erase(n);
    return true;
  };
  io__sethooks(h);
  int64_t opens = win__slotcalls(229);
  std::string e;
  EXPECT_TRUE(io__writetextfile("!:\\a.txt", "ram bytes", e)) << e;
  EXPECT_TRUE(io__fileexists("!:\\a.txt"));
  EXPECT_EQ(io__readtext("!:\\a.txt"), "ram bytes");
  EXPECT_TRUE(io__copyfile("!:\\a.txt", "!:\\b.txt", e)) << e;
  EXPECT_EQ(ramfiles()["!:\\b.txt"], "ram bytes");
  EXPECT_TRUE(io__deletefile("!:\\a.txt"));
  EXPECT_FALSE(io__fileexists("!:\\a.txt"));
  tstr8* b = str__newtext("x");
  EXPECT_FALSE(io__readfile("!:\\a.txt", b, e));
  EXPECT_EQ(e, "File not found");
  EXPECT_EQ(win__slotcalls(229), opens);  // the layer never saw a "!" name
  // A copy between the RAM disk and the disk.
  EXPECT_TRUE(io__copyfile("!:\\b.txt", wdir + "fromram.txt", e)) << e;
  EXPECT_EQ(slurp(dir + "/fromram.txt"), "ram bytes");
  obj__freeandnil(b);
  io__sethooks(saved);
  ramfiles().clear();
}

TEST_F(Files, BackupNames) {
  io__hooks saved = io__gethooks();
  static std::string root;
  root = dir;
  io__hooks h = saved;
  h.storagefolder = [](const std::string& sub, std::string& path) {
    std::string w = win(root) + "\\" + sub;
    path = io__makepath(w) ? io__addslash(w) : std::string();
  };
  io__sethooks(h);
  SYSTEMTIME st = {};
  st.wYear = 2025;
  st.wMonth = 1;
  st.wDay = 1;
  st.wHour = 12;
  st.wMinute = 34;
  st.wSecond = 56;
  st.wMilliseconds = 789;
  plat__testsetlocaltime(st);
  std::string p;
  ASSERT_TRUE(io__backupname("C:\\music\\a.txt", p));
  EXPECT_EQ(p, win(dir) + "\\backups\\2025-01-01\\2025-01-01--12-34-56-0789C--music-a.txt");
  // Every name taken (the clock stands still): no name rather than an existing backup.
  put(dir + "/backups/2025-01-01/2025-01-01--12-34-56-0789C--music-a.txt", "x");
  EXPECT_FALSE(io__backupname("C:\\music\\a.txt", p));
  EXPECT_EQ(p, "");
  plat__testclearlocaltime();
  // With the real clock the next name is a later one.
  ASSERT_TRUE(io__backupname("C:\\music\\a.txt", p));
  EXPECT_NE(p.find("backups\\"), std::string::npos);
  // Without a storage folder there is no backup name.
  io__sethooks(saved);
  EXPECT_FALSE(io__backupname("C:\\music\\a.txt", p));
}

TEST_F(Files, FileTimes) {
  put(dir + "/t.txt", "x");
  struct timespec ts[2] = {{0, 0}, {0, 0}};
  struct tm tmv = {};
  tmv.tm_year = 2024 - 1900;
  tmv.tm_mon = 2;
  tmv.tm_mday = 5;
  tmv.tm_hour = 13;
  tmv.tm_min = 45;
  tmv.tm_sec = 31;  // DOS times keep two-second steps: 31 becomes 30
  tmv.tm_isdst = -1;
  ts[0].tv_sec = ts[1].tv_sec = ::mktime(&tmv);
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/t.txt").c_str(), ts, 0), 0);
  tstr8* b = str__new();
  std::string e;
  int64_t size = 0, pos = 0;
  double date = 0;
  ASSERT_TRUE(io__readfilerange(wdir + "t.txt", b, e, size, pos, -1, date));
  // 2024-03-05 is day 45,356 of the day count; 13:45:30 is 49,530 s into it.
  EXPECT_NEAR(date, 45356 + 49530.0 / 86400.0, 1e-9);
  FILETIME bad = {0xFFFFFFFFu, 0xFFFFFFFFu};  // far outside the DOS range: the current time
  EXPECT_NEAR(io__filetimetodate(bad), time__now(), 1.0 / 86400 * 5);
  EXPECT_NEAR(io__handledate(0), time__now(), 1.0 / 86400 * 5);
  obj__freeandnil(b);
}

// ---- Saves that respect the user's files ----------------------------------------------------------

bool save(const std::string& name, const std::string& text, std::string* error = nullptr) {
  std::string e;
  const bool ok = io__writetextfile(name, text, e);
  if (error) *error = e;
  return ok;
}

struct stat statof(const std::string& p, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st), 0) << p;
  return st;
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

// A settings file kept as a link into another folder (a synced folder, another file system where
// the machine has one): the save updates the file the link leads to and the link stays a link.
TEST_F(Files, ThroughASymbolicLinkTheTargetIsSavedAndTheLinkStays) {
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
TEST_F(Files, AHardLinkedFileIsReplacedAtomicallyUnderTheNameSaved) {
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
TEST_F(Files, PermissionsOwnerAndGroupStay) {
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"private.ini", 0600}, {"script.sh", 0755}, {"group.txt", 0640}, {"sticky.bin", 02750}};
  const bool root = geteuid() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = dir + "/" + c.name;
    put(p, "old");
    if (root) {
      ASSERT_EQ(::chown(p.c_str(), 12345, 23456), 0);
    }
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
    if (root) {
      EXPECT_EQ(statof(p).st_uid, 12345u);
    }
  }
  // A new file gets the ordinary permissions of a new file.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(save(wdir + "fresh.txt", "x"));
  EXPECT_EQ(statof(dir + "/fresh.txt").st_mode & 0777, 0666u & ~mask);
}

// Names up to Linux's 255 bytes are written, rewritten and copied onto; a longer one cannot exist
// and is refused with a text that says so.
TEST_F(Files, NamesUpToTheLongestAreSavedAndCopiedOnto) {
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
TEST_F(Files, TwoProcessesSavingOneFileNeverFail) {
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
TEST_F(Files, TheNextSaveRemovesWhatAKilledSaveLeft) {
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


// A user's files whose names only read as a leftover's in 1252 (a non-breaking hyphen, fullwidth
// digits) stay; a leftover is removed by its exact name, and its look-alike beside it stays too.
TEST_F(Files, OnlyAFileNamedExactlyAsALeftoverIsRemoved) {
  const std::string pid = std::to_string(deadpid());
  std::string fullwidth;  // the pid in fullwidth digits
  for (char c : pid) fullwidth += std::string("\xEF\xBC") + static_cast<char>(0x90 + (c - '0'));
  const names mine = {".~save\xE2\x80\x91" + pid + "\xE2\x80\x91" + "2.tmp", ".~save-" + fullwidth + "-2.tmp",
                      ".~save-" + pid + "-\xEF\xBC\x93.tmp", ".~save\xE2\x80\x91" + pid + "-4.tmp"};
  for (const std::string& n : mine) put(dir + "/" + n, "a user's file");
  const std::string exact = ".~save-" + pid + "-4.tmp";
  put(dir + "/" + exact, "half");
  // One of the first two is listed in the leftover form (the other gets a "~1").
  const std::string form = ".~save-" + pid + "-2.tmp";
  EXPECT_TRUE(plat__winnamein(dir, mine[0]) == form || plat__winnamein(dir, mine[1]) == form);
  std::string e;
  ASSERT_TRUE(save(wdir + "f.txt", "new", &e)) << e;
  names want = mine;
  want.push_back("f.txt");
  EXPECT_EQ(listing(dir), sorted(want));
}

// A save or a copy through a symbolic link whose file is missing writes the file the link leads to,
// as through a live link, and the link stays. Where that file cannot be made (its folder is
// missing, or the link is one of a ring) the save fails with the cause and nothing changes: the
// link is never replaced by a plain file. A save that fails after the file was made takes it away.
TEST_F(Files, ThroughALinkThatLeadsNowhereTheTargetIsMadeAndTheLinkStays) {
  ASSERT_EQ(::mkdir((dir + "/far").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((dir + "/links").c_str(), 0777), 0);
  const std::string l = dir + "/links/";
  ASSERT_EQ(::symlink("../made.ini", (l + "rel.ini").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/far/made.ini").c_str(), (l + "abs.ini").c_str()), 0);
  ASSERT_EQ(::symlink("rel.ini", (l + "chain.ini").c_str()), 0);
  ASSERT_EQ(::symlink("../gone/made.ini", (l + "nofolder.ini").c_str()), 0);
  ASSERT_EQ(::symlink("ring.ini", (l + "ring.ini").c_str()), 0);
  put(dir + "/source.ini", "copied\n");
  enum how { bysave, bycopy, byfailedsave };
  const struct {
    const char* link;
    how by;
    const char* made;   // the file written (nullptr: none)
    const char* error;  // nullptr: a success
  } cases[] = {
      {"rel.ini", bysave, "made.ini", nullptr},
      {"abs.ini", bysave, "far/made.ini", nullptr},
      {"chain.ini", bysave, "made.ini", nullptr},
      {"rel.ini", bycopy, "made.ini", nullptr},
      {"rel.ini", byfailedsave, nullptr, "Out of disk space"},
      {"nofolder.ini", bysave, nullptr, "Path not found"},
      {"nofolder.ini", bycopy, nullptr, "Path not found"},
      {"ring.ini", bysave, nullptr, "Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " " + std::to_string(c.by));
    const std::string name = wdir + "links\\" + c.link;
    std::string e;
    bool ok = false;
    if (c.by == bycopy) {
      ok = io__copyfile(wdir + "source.ini", name, e);
    } else {
      if (c.by == byfailedsave) plat__testfailwriteafter(3, ERROR_DISK_FULL);
      ok = save(name, "saved\n", &e);
      plat__testfailreset();
    }
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(e, c.error);
    }
    EXPECT_TRUE(S_ISLNK(statof(l + c.link, false).st_mode));
    if (c.made) {
      EXPECT_EQ(slurp(dir + "/" + c.made), c.by == bycopy ? "copied\n" : "saved\n");
      EXPECT_EQ(slurp(l + c.link), slurp(dir + "/" + c.made));
      ::unlink((dir + "/" + c.made).c_str());
    }
    // Nothing else made or left: no file beside the links, none where they lead, no folder.
    EXPECT_EQ(listing(l), (names{"abs.ini", "chain.ini", "nofolder.ini", "rel.ini", "ring.ini"}));
    EXPECT_EQ(listing(dir), (names{"far", "links", "source.ini"}));
    EXPECT_EQ(listing(dir + "/far"), names{});
  }
}

// In the mode that keeps handles open, a kept handle is handed out again only while its name still
// leads to its file. A file saved, deleted or moved since, by another program or by this one under
// another spelling, is read afresh, never from the old file the handle still holds; and a write
// lands in the file the name leads to now.
TEST_F(Files, KeptHandlesNeverServeAFileTheNameNoLongerReaches) {
  io__setcachesize(true);
  const std::string p = dir + "/r.txt";
  ASSERT_EQ(::symlink("r.txt", (dir + "/link.txt").c_str()), 0);
  const std::string slashed = "C:" + dir + "/r.txt";
  auto posixsave = [&](const std::string& text) {
    put(p + ".new", text);
    ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const char* now;  // what a read gives afterwards (nullptr: the read fails)
  } cases[] = {
      {"saved by another program", [&] { posixsave("new"); }, "new"},
      {"deleted and made again", [&] { ::unlink(p.c_str()); put(p, "again"); }, "again"},
      {"moved away, another put in its place", [&] { ::rename(p.c_str(), (dir + "/moved.txt").c_str()); put(p, "other"); }, "other"},
      {"saved here under another spelling", [&] { ASSERT_TRUE(save(slashed, "spelt")); }, "spelt"},
      {"saved here through a link", [&] { ASSERT_TRUE(save(wdir + "link.txt", "linked")); }, "linked"},
      {"deleted by another program", [&] { ::unlink(p.c_str()); }, nullptr},
  };
  tstr8* b = str__new();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(p, "old");
    std::string e;
    ASSERT_TRUE(io__readfile(wdir + "r.txt", b, e)) << e;
    ASSERT_EQ(b->text(), "old");
    ASSERT_EQ(io__cacheopencount(), 1);
    c.change();
    EXPECT_EQ(io__readfile(wdir + "r.txt", b, e), c.now != nullptr);
    EXPECT_EQ(b->text(), c.now ? c.now : "");
    io__closeall();
  }
  // A write at an offset through a kept handle, after another program saved the file.
  put(p, "0123456789");
  std::string e;
  tstr8* w = str__newtext("ab");
  ASSERT_TRUE(io__writefilepart(wdir + "r.txt", w, false, 0, e)) << e;
  posixsave("ABCDEFGHIJ");
  ASSERT_TRUE(io__writefilepart(wdir + "r.txt", w, false, 4, e)) << e;
  EXPECT_EQ(slurp(p), "ABCDabGHIJ");
  // A name that still leads to its file keeps its handle: no second open.
  const int64_t opens = win__slotcalls(229);
  EXPECT_TRUE(io__readfile(wdir + "r.txt", b, e));
  EXPECT_TRUE(io__readfile(wdir + "R.TXT", b, e));
  EXPECT_EQ(win__slotcalls(229), opens);
  EXPECT_EQ(b->text(), "ABCDabGHIJ");
  obj__freeandnil(w);
  obj__freeandnil(b);
  io__closeall();
  io__setcachesize(false);
}

// Leftovers of killed saves are looked for once a run in each folder: the first save into a folder
// reads it for them, the saves after it do not (a folder of thousands of files is read once, not on
// every save).
TEST_F(Files, LeftoversAreLookedForOnceAFolderInARun) {
  for (const char* f : {"a", "b", "c"}) {
    ASSERT_EQ(::mkdir((dir + "/" + f).c_str(), 0777), 0);
    put(dir + "/" + f + "/f.txt", "0");
  }
  auto searches = [](const std::string& name) {
    const int64_t before = win__slotcalls(294);
    EXPECT_TRUE(save(name, "1"));
    return win__slotcalls(294) - before;
  };
  const int64_t first = searches(wdir + "a\\f.txt");
  const int64_t second = searches(wdir + "a\\f.txt");
  EXPECT_EQ(searches(wdir + "a\\f.txt"), second);
  EXPECT_EQ(first, second + 1);
  EXPECT_EQ(searches(wdir + "b\\f.txt"), second + 1);
  // The one look still finds a dead process's leftover.
  const std::string dead = ".~save-" + std::to_string(deadpid()) + "-7.tmp";
  put(dir + "/c/" + dead, "half");
  EXPECT_TRUE(save(wdir + "c\\f.txt", "1"));
  EXPECT_EQ(listing(dir + "/c"), names{"f.txt"});
}

}  // namespace

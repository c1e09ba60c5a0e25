// kernel32 files: round trips, dispositions, seeking, sharing, attributes, folders, the
// regular-files-only rule, failure injection and descriptor hygiene.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "platform/files_testutil.h"
#include "platform/kernel32/kernel32_files.h"
#include "support/testutil.h"

using namespace kernel32;

namespace {

// Exercises the kernel32 file calls on real files and checks the outcomes from two sides: the
// Windows-style results with the last error, and the Linux file underneath. The fixture gives a
// test its own folder, held as a Linux path and as the same path in Windows form; calls go in
// through the Windows form and their effects are read back through the Linux one. Injected
// failures are state shared with the layer, so they are reset around each test. The last error is
// read straight after the call it belongs to, before another call can replace it.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the test as well as after it, so a failure that was armed and not used up
    // cannot reach a test that expects the call to work.
    plat__testfailreset();
    // The folder name carries the running test's name, so tests reusing a file name such as
    // "t.txt" do not meet each other's files.
    dir = tw__testdir("files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Derived from dir, so it has to come after dir is set.
    win = plat__pathtowin(dir);
  }
  // An ASSERT that fails returns from the test body only; this still runs, so armed failures are
  // dropped then too.
  void TearDown() override { plat__testfailreset(); }

  // Joins the name to the Windows form of the test folder with a backslash, so a name may itself
  // hold a subfolder, as "nofolder\\x.txt" does. The result is the raw answer of CreateFileA: on
  // failure INVALID_HANDLE_VALUE, with the last error left for the caller to check, and on success
  // a handle that the caller must close.
  HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileA((win + "\\" + name).c_str(), access, share, nullptr, disposition, flags, nullptr);
  }
  // The same folder twice: dir with slashes for Linux calls, win with backslashes for the kernel32
  // calls.
  std::string dir, win;
};

// Makes n bytes that depend on n alone: the generator is seeded with the length, so equal sizes
// give equal data in any run. The generator is local, which lets several threads call this at
// once. The bytes take any value, zero included, so results must be compared by length and not as
// C strings.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  std::mt19937 rng((unsigned)n);
  for (auto& c : s) c = (char)(rng() & 0xFF);
  return s;
}

TEST_F(Files, WriteThenReadBackAtSeveralSizes) {
  // An empty file, a single byte, exactly one piece, and 5,000,001 bytes, which is 76 full pieces
  // (4,980,736 bytes) and a last one of 19,265.
  for (size_t size : {(size_t)0, (size_t)1, (size_t)65536, (size_t)5000001}) {
    SCOPED_TRACE(size);
    std::string data = pattern(size);
    HANDLE h = open("round.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Written in 65,536-byte pieces, as the system's writer does.
    for (size_t at = 0; at < size; at += 65536) {
      // The last piece is whatever remains. For size 0 the loop never runs, and CREATE_ALWAYS
      // alone must leave an empty file.
      DWORD n = (DWORD)std::min<size_t>(65536, size - at), written = 0;
      ASSERT_TRUE(WriteFile(h, data.data() + at, n, &written, nullptr));
      ASSERT_EQ(written, n);
    }
    ASSERT_TRUE(tw__closehandle(h));
    EXPECT_EQ(tw__readfile(dir + "/round.bin"), data);

    h = open("round.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts as 7 so that the zero expected below can only come from GetFileSize writing the high
    // half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), (DWORD)size);
    EXPECT_EQ(high, 0u);
    std::string back;
    std::vector<char> block(65536);
    for (;;) {
      DWORD got = 0;
      ASSERT_TRUE(ReadFile(h, block.data(), (DWORD)block.size(), &got, nullptr));
      // The end of the file shows as a read that succeeds with zero bytes; a read that fails stops
      // at the ASSERT instead.
      if (got == 0) break;
      back.append(block.data(), got);
    }
    EXPECT_EQ(back, data);
    // Leaves out sizes 0 and 1, where ten bytes from the middle do not exist. The handle stands at
    // the end by now, so the seek has to move back: for 65,536 bytes it goes to 32,768.
    if (size > 10) {
      // A range from the middle.
      EXPECT_EQ(SetFilePointer(h, (LONG)(size / 2), nullptr, FILE_BEGIN), (DWORD)(size / 2));
      DWORD got = 0;
      ASSERT_TRUE(ReadFile(h, block.data(), 10, &got, nullptr));
      EXPECT_EQ(std::string(block.data(), got), data.substr(size / 2, 10));
    }
    ASSERT_TRUE(tw__closehandle(h));
  }
}

TEST_F(Files, CreationDispositions) {
  tw__writefile(dir + "/old.txt", "old content");
  // The rows run in order on one folder. Those for "old.txt" count on its content surviving the
  // rows before, so CREATE_ALWAYS, which empties it, has to be the last.
  struct row {
    const char* name;
    DWORD disposition;
    bool ok;
    DWORD error;
    const char* content;  // afterwards (nullptr: no file)
  } rows[] = {
      {"old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old content"},
      {"new1.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old content"},
      {"new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old content"},
      {"none.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"none.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"nofolder\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.disposition));
    // A value no row expects: the rows that want ERROR_SUCCESS then prove that a successful open
    // sets the last error too, rather than leaving the old one.
    plat__setlasterror(12345);
    HANDLE h = open(r.name, GENERIC_READ | GENERIC_WRITE, 0, r.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.ok);
    EXPECT_EQ(plat__lasterror(), r.error);
    // These opens share nothing, so a handle left open here would get the next open of "old.txt"
    // refused.
    if (h != INVALID_HANDLE_VALUE) tw__closehandle(h);
    std::string linux = dir + "/" + r.name;
    if (r.content) {
      EXPECT_EQ(tw__readfile(linux), r.content);
    } else {
      EXPECT_FALSE(tw__exists(linux));
    }
  }
  // The table shows TRUNCATE_EXISTING only failing on a missing file; here it succeeds, and the
  // three bytes are gone.
  tw__writefile(dir + "/t.txt", "abc");
  HANDLE h = open("t.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  tw__closehandle(h);
  EXPECT_EQ(tw__readfile(dir + "/t.txt"), "");
  // A drive that is not there counts as a missing path, not as a missing file.
  EXPECT_EQ(CreateFileA("D:\\music\\a.mp3", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

// Opens follow links. A link whose target is missing makes its target where a creating open asks
// for one (the target's folder must exist; none is made through a link), and the link stays; an
// open of what must exist finds nothing. A ring of links resolves to nothing at all.
TEST_F(Files, CreatingThroughALinkThatLeadsNowhereMakesItsTarget) {
  ::mkdir((dir + "/far").c_str(), 0777);
  // A relative target is looked up from the link's own folder. "chain" reaches made.txt in two
  // steps, through "dangling"; "absolute" holds a full Linux path; "nofolder" points into a folder
  // that does not exist; "self" leads back to itself.
  ASSERT_EQ(::symlink("made.txt", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dangling", (dir + "/chain").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/far/made.txt").c_str(), (dir + "/absolute").c_str()), 0);
  ASSERT_EQ(::symlink("gone/made.txt", (dir + "/nofolder").c_str()), 0);
  ASSERT_EQ(::symlink("self", (dir + "/self").c_str()), 0);
  struct row {
    const char* name;
    DWORD disposition;
    DWORD error;          // ERROR_SUCCESS: opened
    const char* made;     // the file made (nullptr: none)
  } rows[] = {
      {"dangling", CREATE_NEW, ERROR_SUCCESS, "made.txt"},
      {"dangling", CREATE_ALWAYS, ERROR_SUCCESS, "made.txt"},
      {"dangling", OPEN_ALWAYS, ERROR_SUCCESS, "made.txt"},
      {"dangling", OPEN_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {"dangling", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, nullptr},
      {"chain", CREATE_NEW, ERROR_SUCCESS, "made.txt"},
      {"absolute", CREATE_NEW, ERROR_SUCCESS, "far/made.txt"},
      {"nofolder", CREATE_NEW, ERROR_PATH_NOT_FOUND, nullptr},
      {"self", CREATE_NEW, ERROR_CANT_RESOLVE_FILENAME, nullptr},
      {"self", OPEN_EXISTING, ERROR_CANT_RESOLVE_FILENAME, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.disposition));
    plat__setlasterror(12345);
    HANDLE h = open(r.name, GENERIC_READ | GENERIC_WRITE, 0, r.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, r.error == ERROR_SUCCESS);
    // A dangling link does not count as an existing file: CREATE_ALWAYS and OPEN_ALWAYS end with
    // ERROR_SUCCESS here, where on a real file they give ERROR_ALREADY_EXISTS, and CREATE_NEW is
    // not refused.
    EXPECT_EQ(plat__lasterror(), r.error);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      // The bytes go in through the link's handle and are looked for below under the target's
      // name, which shows that both are one file.
      EXPECT_TRUE(WriteFile(h, "new", 3, &written, nullptr));
      char path[MAX_PATH];
      // The handle must report the target's path and not the link's. The returned length leaves
      // out the closing zero, so it is also the length of the string to compare.
      const DWORD n = GetFinalPathNameByHandleA(h, path, sizeof(path), VOLUME_NAME_DOS);
      EXPECT_EQ(std::string(path, n), "\\\\?\\" + plat__pathtowin(dir + "/" + r.made));
      tw__closehandle(h);
    }
    // Uses lstat because stat would follow the link and describe the file just made; the link
    // itself must still be there.
    struct stat st {};
    EXPECT_TRUE(::lstat((dir + "/" + r.name).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    // The made file is removed again so that the next row finds the link dangling. If it stayed,
    // the CREATE_ALWAYS row after the first would open an existing file and end with a different
    // error.
    if (r.made) {
      EXPECT_EQ(tw__readfile(dir + "/" + r.made), "new");
      ::unlink((dir + "/" + r.made).c_str());
    }
    // After the clean-up nothing may be left in either place. For the refused rows this shows that
    // nothing was made on the way to the error.
    EXPECT_FALSE(tw__exists(dir + "/made.txt"));
    EXPECT_FALSE(tw__exists(dir + "/far/made.txt"));
    EXPECT_FALSE(tw__exists(dir + "/gone"));
  }
}

TEST_F(Files, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0666), 0);
  ::mkdir((dir + "/folder").c_str(), 0777);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = dir + "/sock";
  // The socket address has a fixed-size path field, and the strict comparison keeps one byte for
  // the zero that strcpy adds. With a longer test folder the socket case is left out and the
  // others still run.
  bool havesocket = sock.size() < sizeof(addr.sun_path);
  if (havesocket) {
    std::strcpy(addr.sun_path, sock.c_str());
    // Binding is what puts the socket's entry in the folder; if it fails there is nothing to open,
    // so the case is dropped.
    havesocket = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  std::vector<std::string> names = {win + "\\pipe", win + "\\folder", "C:\\dev\\null", "C:\\dev\\zero"};
  if (havesocket) names.push_back(win + "\\sock");
  for (const auto& n : names) {
    // The creating dispositions must be refused as well, although the name exists and could be
    // replaced or emptied.
    for (DWORD disp : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
      SCOPED_TRACE(n + " " + std::to_string(disp));
      // A FIFO without a writer would block an ordinary open: this must come back at once.
      HANDLE h = CreateFileA(n.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disp, 0, nullptr);
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
    }
  }
  ::close(s);
  struct stat st;
  ASSERT_EQ(::stat((dir + "/pipe").c_str(), &st), 0);
  // The refused CREATE_ALWAYS has not put a regular file in the FIFO's place.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file swapped for a FIFO while it is being opened is never read as the FIFO: whichever call
// comes first on the handle sees the file the path named or fails. A writer keeps swapping a
// regular file and a FIFO under one name while reads of every first-call kind race it.
TEST_F(Files, FileSwappedForFifoDuringOpenIsNeverRead) {
  // The two other names are where the writer prepares each replacement before moving it onto the
  // raced name.
  const std::string path = dir + "/swap", fifo = dir + "/swap.fifo", file = dir + "/swap.file";
  const std::string content = "tune";
  tw__writefile(path, content);
  std::atomic<bool> stop{false};
  // Until the join below nothing may return from the test: destroying a thread that is still
  // joinable ends the whole process.
  std::thread swapper([&] {
    while (!stop.load()) {
      ::unlink(fifo.c_str());
      // A rename replaces the old entry in one step, so the raced name always leads to something:
      // the regular file or the FIFO, never a gap between them.
      if (::mkfifo(fifo.c_str(), 0666) == 0) ::rename(fifo.c_str(), path.c_str());
      // Filled under its own name first and moved afterwards, so a reader can't meet it empty or
      // half written. The exact checks on size and content below depend on that.
      tw__writefile(file, content);
      ::rename(file.c_str(), path.c_str());
    }
  });
  int opened = 0;
  // At least 3,000 tries and 20 opens: on a loaded machine the writer can sleep for a while with
  // the FIFO in place, and every try then fails at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; (i < 3000 || opened < 20) && std::chrono::steady_clock::now() < deadline; ++i) {
    HANDLE h = open("swap", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) continue;
    ++opened;
    char buf[16] = {};
    DWORD got = 0;
    // Picks which call comes first on the fresh handle: the size, the file information, a seek
    // followed by a read, or a plain read. The call may fail, since the FIFO can have been there
    // at the time; but when it succeeds the answer must be that of the four-byte file.
    switch (i % 4) {
      case 0: {
        DWORD size = GetFileSize(h, nullptr);
        if (size != INVALID_FILE_SIZE) {
          EXPECT_EQ(size, content.size()) << i;
        }
        break;
      }
      case 1: {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info)) {
          EXPECT_EQ(info.nFileSizeLow, content.size()) << i;
        }
        break;
      }
      case 2:
        // From position 1 the file "tune" must give "une"; a seek that was lost would give all
        // four letters.
        if (SetFilePointer(h, 1, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && ReadFile(h, buf, sizeof buf, &got, nullptr)) {
          EXPECT_EQ(std::string(buf, got), content.substr(1)) << i;
        }
        break;
      default:
        if (ReadFile(h, buf, sizeof buf, &got, nullptr)) {
          EXPECT_EQ(std::string(buf, got), content) << i;
        }
        break;
    }
    tw__closehandle(h);
    // Leaves the loop and not the test, so the writer is still stopped and joined.
    if (HasFailure()) break;
  }
  // Has to come before the join, as the writer loops until it sees this.
  stop = true;
  swapper.join();
  // Without a single successful open the checks above would have passed by never running.
  EXPECT_GT(opened, 0);
}

// A handle remembers where its file stands, so a seek to that place costs no call: the place must
// stay true through reads, writes, transfers at given offsets, short reads at the end and seeks
// of every kind. Checked against a plain model of the file.
TEST_F(Files, PositionStaysTrueThroughTransfersAndSeeks) {
  HANDLE h = open("pos.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The model holds the bytes the file should have, and "at" the place where the handle should
  // stand; each step updates both by hand beside the real call.
  std::string model;
  int64_t at = 0;
  // A fixed seed gives the same 400 steps in every run, so a step number in a failure message can
  // be reproduced.
  std::mt19937 rng(3);
  for (int step = 0; step < 400; ++step) {
    const int op = int(rng() % 6);
    const DWORD count = rng() % 40;
    DWORD n = 0;
    if (op == 0 || op == 1) {  // write, op 1 at a given offset
      OVERLAPPED ov{};
      if (op == 1) {
        // Reaches up to 9 bytes past the end, so gaps and reads beyond the end come up. The
        // model's own place moves as well, because a transfer at a given offset leaves the handle
        // standing after it.
        at = rng() % (model.size() + 10);
        ov.u.s.Offset = DWORD(at);
      }
      // The letter changes with the step, so bytes that land in the wrong place stand out from
      // their neighbours.
      const std::string bytes(count, char('a' + step % 26));
      ASSERT_TRUE(WriteFile(h, bytes.data(), count, &n, op == 1 ? &ov : nullptr));
      // A write past the end fills the gap with zeros. With 10 bytes in the model, 3 written at 15
      // make it 18 long, and bytes 10 to 14 are zero.
      if (model.size() < size_t(at) + count) model.resize(size_t(at) + count, '\0');
      model.replace(size_t(at), count, bytes);
      at += count;
    } else if (op == 2 || op == 3) {  // read, op 3 at a given offset
      OVERLAPPED ov{};
      if (op == 3) {
        at = rng() % (model.size() + 10);
        ov.u.s.Offset = DWORD(at);
      }
      std::string got(count, '?');
      ASSERT_TRUE(ReadFile(h, got.data(), count, &n, op == 3 ? &ov : nullptr));
      // What a read can still get: nothing at or past the end, otherwise no more than what is
      // left. With 30 bytes, a read of 10 at 25 gets 5.
      const size_t want = size_t(at) >= model.size() ? 0 : std::min<size_t>(count, model.size() - size_t(at));
      ASSERT_EQ(n, DWORD(want)) << "step " << step;
      if (want > 0) {
        EXPECT_EQ(got.substr(0, n), model.substr(size_t(at), want)) << "step " << step;
      }
      // Moves by the bytes received and not by those asked for, so a short read leaves the place
      // at the end of the file.
      at += n;
    } else if (op == 4) {  // a seek from the start, often to where the file already stands
      // About half of these seeks go to the place where the handle already stands, the case that
      // may be answered from memory; the others may land up to 4 bytes past the end.
      const int64_t to = rng() % 2 ? at : int64_t(rng() % (model.size() + 5));
      ASSERT_EQ(SetFilePointer(h, LONG(to), nullptr, FILE_BEGIN), DWORD(to));
      at = to;
    } else {  // relative seeks, and one that fails and leaves the place alone
      const int how = int(rng() % 3);
      if (how == 0) {
        // Aims one byte before the start, whatever the place. The model is left as it is, so the
        // check after this step catches a failed seek that moved the handle.
        EXPECT_EQ(SetFilePointer(h, -LONG(at) - 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
      } else if (how == 1) {
        // Goes back 3 bytes at most, and fewer near the start: at place 2 it moves by 2 and stops
        // at 0.
        const LONG back = LONG(std::min<int64_t>(at, 3));
        ASSERT_EQ(SetFilePointer(h, -back, nullptr, FILE_CURRENT), DWORD(at - back));
        at -= back;
      } else {
        ASSERT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), DWORD(model.size()));
        at = int64_t(model.size());
      }
    }
    // A relative move of zero tells the place without changing it, so it can follow every step.
    ASSERT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), DWORD(at)) << "step " << step;
  }
  tw__closehandle(h);
  // Compares the whole file at the end, which also finds damage in ranges that no later step
  // happened to read.
  EXPECT_EQ(tw__readfile(dir + "/pos.bin"), model);
}

TEST_F(Files, SeekingWithHighPartsAndErrors) {
  HANDLE h = open("seek.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 5 GiB + 3 through the high part; a sparse file, so this costs no disk.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 0x40000003, &high, FILE_BEGIN), 0x40000003u);
  EXPECT_EQ(high, 1);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
  DWORD sizehigh = 0;
  // One byte written at 5 GiB + 3 makes the size 5 GiB + 4: high half 1, low half 0x40000004.
  EXPECT_EQ(GetFileSize(h, &sizehigh), 0x40000004u);
  EXPECT_EQ(sizehigh, 1u);
  // Without a high part, a position past 4 GiB cannot be told: refused.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  // Relative moves, and a low part of 0xFFFFFFFF that is a real position.
  high = -1;  // with a high part the distance is the 64-bit pair: -1 is 0xFFFFFFFF:0xFFFFFFFF
  // One byte back from the size of 5 GiB + 4 gives 5 GiB + 3. The high part goes in as part of the
  // distance and comes back as part of the position, hence 1 afterwards.
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_END), 0x40000003u);
  EXPECT_EQ(high, 1);
  high = 0;
  // With a high part of 0 the low part counts as unsigned, so this is position 4 GiB - 1. Its low
  // half equals INVALID_SET_FILE_POINTER, and a caller can tell it from a failure only by the last
  // error being ERROR_SUCCESS.
  EXPECT_EQ(SetFilePointer(h, (LONG)0xFFFFFFFF, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SUCCESS);
  // With no high part the distance is a signed 32-bit number, so this really is ten bytes before
  // the start.
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  // Back to a low position, which the relative moves below need: 0 + 5 gives 5 with a high part,
  // then 5 + 2 gives 7 without one.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
  high = 0;
  EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 7u);
  // Reading at the end gives nothing and succeeds.
  high = 1;
  SetFilePointer(h, 0x40000004, &high, FILE_BEGIN);
  char c;
  // Any value but zero will do: the count of 0 must then come from the read itself.
  n = 9;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  tw__closehandle(h);
}

TEST_F(Files, HandlesAndAccessRights) {
  tw__writefile(dir + "/f.txt", "data");
  HANDLE r = open("f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  // Starts as 5 to show that a refused write still sets the count to zero.
  DWORD n = 5;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  // Flushing needs write access: it fails on this read-only handle and succeeds on the writing one
  // below.
  EXPECT_FALSE(FlushFileBuffers(r));
  // Can be open beside the first handle because both share reading and writing.
  HANDLE w = open("f.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  char buf[4];
  EXPECT_FALSE(ReadFile(w, buf, 4, &n, nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FlushFileBuffers(w));
  tw__closehandle(r);
  tw__closehandle(w);
  // A closed handle is gone; a value never handed out is not a handle.
  for (HANDLE bad : {r, (HANDLE)nullptr, INVALID_HANDLE_VALUE, (HANDLE)(uintptr_t)0x7FFFFFF0}) {
    EXPECT_FALSE(ReadFile(bad, buf, 1, &n, nullptr));
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
    // Checked apart from ReadFile because failure shows differently here, as INVALID_FILE_SIZE and
    // not as FALSE.
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  }
}

TEST_F(Files, SharingRulesHoldInsideTheProcess) {
  tw__writefile(dir + "/s.txt", "x");
  // The system's writer: read and write, sharing reading.
  HANDLE w = open("s.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // Its reader shares reading and writing: allowed beside the writer.
  HANDLE r = open("s.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  // Sharing is checked in both directions: the writer shares the reading asked for here, and this
  // open shares the reading and writing that the writer already has.
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  // A second writer, or a reader that will not share writing, is refused.
  EXPECT_EQ(open("s.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // This open would share everything needed, but the first handle shares reading only, so a second
  // writer is refused.
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SHARING_VIOLATION);
  // The other direction: reading is allowed by the first handle, but this open does not share the
  // writing already going on.
  EXPECT_EQ(open("s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SHARING_VIOLATION);
  // Nor can the file be deleted while open without delete sharing.
  EXPECT_FALSE(DeleteFileA((win + "\\s.txt").c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SHARING_VIOLATION);
  // Both handles have to go before the deletion can succeed, since neither shares deletion.
  tw__closehandle(w);
  tw__closehandle(r);
  EXPECT_TRUE(DeleteFileA((win + "\\s.txt").c_str()));
  // A file made with no sharing (the create step of the writer) blocks any other open until closed.
  HANDLE c = open("n.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(c, INVALID_HANDLE_VALUE);
  // Refused although it asks only to read and shares both ways, because the handle that made the
  // file shares nothing.
  EXPECT_EQ(open("n.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  tw__closehandle(c);
  c = open("n.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(c, INVALID_HANDLE_VALUE);
  tw__closehandle(c);
}

TEST_F(Files, AttributesFromTheLinuxStatus) {
  tw__writefile(dir + "/plain.txt", "x");
  tw__writefile(dir + "/.hidden", "x");
  ::mkdir((dir + "/folder").c_str(), 0777);
  ::mkfifo((dir + "/pipe").c_str(), 0666);
  ::symlink("plain.txt", (dir + "/link").c_str());
  ::symlink("missing", (dir + "/dangling").c_str());
  // The names start with a backslash because they are added straight onto the folder. Upper case
  // finds the same file, and a closing backslash is accepted after a folder. A link shows its
  // target's attributes plus the reparse flag; with the target missing, the flag is all that
  // remains.
  struct row {
    const char* name;
    DWORD attributes;
  } rows[] = {
      {"\\plain.txt", FILE_ATTRIBUTE_ARCHIVE},
      {"\\PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
      {"\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {"\\folder", FILE_ATTRIBUTE_DIRECTORY},
      {"\\folder\\", FILE_ATTRIBUTE_DIRECTORY},
      {"\\pipe", FILE_ATTRIBUTE_SYSTEM},
      {"\\link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
      {"\\dangling", FILE_ATTRIBUTE_REPARSE_POINT},
  };
  for (const auto& r : rows) EXPECT_EQ(GetFileAttributesA((win + r.name).c_str()), r.attributes) << r.name;
  EXPECT_EQ(GetFileAttributesA("C:\\"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);

  // The error tells which part is wrong: a missing last name is a file not found, a missing folder
  // before it a path not found, and a closing backslash after a regular file an invalid name.
  struct bad {
    std::string name;
    DWORD error;
  } bads[] = {
      {win + "\\none.txt", ERROR_FILE_NOT_FOUND},
      {win + "\\nofolder\\none.txt", ERROR_PATH_NOT_FOUND},
      {win + "\\plain.txt\\", ERROR_INVALID_NAME},
      {"D:\\", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& b : bads) {
    EXPECT_EQ(GetFileAttributesA(b.name.c_str()), INVALID_FILE_ATTRIBUTES) << b.name;
    EXPECT_EQ(plat__lasterror(), b.error) << b.name;
  }

  // Read-only maps onto the write permission, both ways; a read-only file neither opens for
  // writing nor deletes until the attribute is cleared.
  std::string f = win + "\\plain.txt";
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  // ARCHIVE is back although only READONLY was set: the attributes are worked out from the file's
  // status, not stored as given.
  EXPECT_EQ(GetFileAttributesA(f.c_str()), (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ::stat((dir + "/plain.txt").c_str(), &st);
  // The mask covers the write bits of owner, group and others, and setting read-only must clear
  // all three. Clearing the attribute is only required to give the owner's bit back.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  // Linux decides on removal by the folder's permissions and not the file's, so the refusal has to
  // come from the layer itself.
  EXPECT_FALSE(DeleteFileA(f.c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), 0));
  ::stat((dir + "/plain.txt").c_str(), &st);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_TRUE(DeleteFileA(f.c_str()));
  EXPECT_FALSE(tw__exists(dir + "/plain.txt"));
  // Folders keep their permissions whatever is asked.
  EXPECT_TRUE(SetFileAttributesA((win + "\\folder").c_str(), FILE_ATTRIBUTE_READONLY));
  ::stat((dir + "/folder").c_str(), &st);
  // The call above reports success and yet the owner may still write to the folder.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_FALSE(SetFileAttributesA((win + "\\none").c_str(), 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, FoldersAndDeletion) {
  std::string a = win + "\\a";
  EXPECT_TRUE(CreateDirectoryA(a.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(a.c_str(), nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\", nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ALREADY_EXISTS);
  // Only the last part of a path is ever made; the missing folder before it is an error and is not
  // created on the way.
  EXPECT_FALSE(CreateDirectoryA((win + "\\x\\y").c_str(), nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Gives the folder some content: it can't be removed while this file is there, and the file
  // serves for the wrong-kind checks below.
  tw__writefile(dir + "/a/f.txt", "x");
  EXPECT_FALSE(RemoveDirectoryA(a.c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_DIR_NOT_EMPTY);
  // The wrong kind has its own errors: removing a file as a folder gives ERROR_DIRECTORY, deleting
  // a folder as a file ERROR_ACCESS_DENIED.
  EXPECT_FALSE(RemoveDirectoryA((a + "\\f.txt").c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileA(a.c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  // Folder and file are both found in another case. This also empties the folder, which its
  // removal below needs.
  EXPECT_TRUE(DeleteFileA((win + "\\A\\F.TXT").c_str()));
  EXPECT_FALSE(DeleteFileA((a + "\\f.txt").c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA((win + "\\A").c_str()));
  EXPECT_FALSE(tw__exists(dir + "/a"));
  EXPECT_FALSE(RemoveDirectoryA(a.c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryA("C:\\"));
  // Deleting a symbolic link removes the link, never its target.
  tw__writefile(dir + "/target.txt", "t");
  ::symlink("target.txt", (dir + "/l").c_str());
  // Reading the target afterwards shows that the deletion did not follow the link.
  EXPECT_TRUE(DeleteFileA((win + "\\l").c_str()));
  EXPECT_EQ(tw__readfile(dir + "/target.txt"), "t");
}

TEST_F(Files, InformationByHandleAndTimes) {
  tw__writefile(dir + "/i.txt", "12345");
  // The first entry is the access time, the second the modification time with half a second added,
  // so the part below a second is tested too.
  struct timespec times[2] = {{1700000000, 0}, {1710000000, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/i.txt").c_str(), times, 0), 0);
  // Nothing is read through this handle, as a read could move the access time set above.
  HANDLE h = open("i.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.nFileSizeLow, 5u);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  // 100 ns units since 1601: (1710000000 + 11644473600) * 10^7 + 5 * 10^6.
  uint64_t write = ((uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(write, 133544736005000000ull);
  // 1700000000 + 11644473600 is 13344473600 seconds; times 10^7 that is the value expected, with
  // no fraction to add.
  uint64_t access = ((uint64_t)info.ftLastAccessTime.dwHighDateTime << 32) | info.ftLastAccessTime.dwLowDateTime;
  EXPECT_EQ(access, 133444736000000000ull);
  tw__closehandle(h);
}

TEST_F(Files, DeleteOnCloseAndReadOnlyCreation) {
  HANDLE h = open("temp.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file has its name for as long as the handle is open; it goes when the handle is closed,
  // with no call to delete it.
  EXPECT_TRUE(tw__exists(dir + "/temp.txt"));
  tw__closehandle(h);
  EXPECT_FALSE(tw__exists(dir + "/temp.txt"));
  h = open("ro.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));  // the handle that made it may write
  tw__closehandle(h);
  // The attribute asked for at creation holds for later opens, even though the handle that made
  // the file could still write.
  EXPECT_EQ(GetFileAttributesA((win + "\\ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY, (DWORD)FILE_ATTRIBUTE_READONLY);
}

TEST_F(Files, InjectedFailures) {
  // A disk that fills up part-way: the bytes that fit are written, the call fails.
  HANDLE h = open("full.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string block(4096, 'q');
  DWORD n = 0;
  // Allows 5,000 more bytes: the first block takes 4,096 and leaves 904, so the second writes just
  // those and then fails.
  plat__testfailwriteafter(5000);
  EXPECT_TRUE(WriteFile(h, block.data(), 4096, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, block.data(), 4096, &n, nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_DISK_FULL);
  EXPECT_EQ(n, 904u);
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));  // one failure per arming
  tw__closehandle(h);
  // 4,096 + 904 + 1: the part that fitted stays in the file, and the last byte follows directly
  // after it.
  EXPECT_EQ(tw__readfile(dir + "/full.bin").size(), 5001u);

  // Opens refused as access denied, only for the names asked, only as often as asked.
  tw__writefile(dir + "/locked.txt", "x");
  tw__writefile(dir + "/free.txt", "x");
  // Armed for two failures and for names holding "locked". The open of "free.txt" must pass
  // without using up either of them, and the third open of "locked.txt" works again.
  plat__testfail("CreateFileA", ERROR_ACCESS_DENIED, 2, "locked");
  EXPECT_NE(h = open("free.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  tw__closehandle(h);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(open("locked.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  }
  EXPECT_NE(h = open("locked.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  tw__closehandle(h);

  plat__testfail("DeleteFileA", ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileA((win + "\\free.txt").c_str()));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SHARING_VIOLATION);
  // An injected failure has to leave the file alone, as a real refusal would.
  EXPECT_TRUE(tw__exists(dir + "/free.txt"));
  // Armed before the open on purpose of order: it is tied to ReadFile, so the open in between goes
  // through, and the first read uses it up.
  plat__testfail("ReadFile", ERROR_READ_FAULT);
  h = open("free.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  char c;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_READ_FAULT);
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  tw__closehandle(h);
}

TEST_F(Files, DosAndLocalFileTimes) {
  // Turns Unix seconds into a FILETIME: adds the 11,644,473,600 seconds from 1601 to 1970, counts
  // in units of 100 ns and splits the 64-bit result into halves.
  auto ft = [](int64_t unixsecs) {
    uint64_t v = (uint64_t)(unixsecs + 11644473600LL) * 10000000u;
    return FILETIME{(DWORD)v, (DWORD)(v >> 32)};
  };
  // A DOS date packs the years since 1980, the month and the day as year << 9, month << 5, day, so
  // 1980-01-01 is 32 + 1 = 0x21. The time keeps seconds in steps of two: 30 and 31 both become 15,
  // and 59 becomes 29. Seven bits for the year end the range with 2107, and the rows on either
  // side of it must fail.
  struct row {
    int64_t secs;
    bool ok;
    WORD date, time;
  } rows[] = {
      {315532800, true, 0x21, 0},                                                  // 1980-01-01 00:00:00
      {1709646330, true, (WORD)((44 << 9) | (3 << 5) | 5), (WORD)((13 << 11) | (45 << 5) | 15)},  // 2024-03-05 13:45:30
      {1709646331, true, (WORD)((44 << 9) | (3 << 5) | 5), (WORD)((13 << 11) | (45 << 5) | 15)},  // odd seconds round down
      {4354819199LL, true, (WORD)((127 << 9) | (12 << 5) | 31), (WORD)((23 << 11) | (59 << 5) | 29)},  // 2107-12-31 23:59:59
      {315532799, false, 0, 0},                                                   // 1979-12-31 23:59:59
      {4354819200LL, false, 0, 0},                                                // 2108-01-01
  };
  for (const auto& r : rows) {
    FILETIME f = ft(r.secs);
    // Planted values, so that a time of 0 at midnight must have been written by the call.
    WORD d = 0xAAAA, t = 0xAAAA;
    EXPECT_EQ(FileTimeToDosDateTime(&f, &d, &t) != FALSE, r.ok) << r.secs;
    if (r.ok) {
      EXPECT_EQ(d, r.date) << r.secs;
      EXPECT_EQ(t, r.time) << r.secs;
    }
  }
  // The offset in force at the moment itself: summer and winter differ.
  const char* oldtz = std::getenv("TZ");
  // Copied, because the text getenv points to may change or go once the variable is set again.
  std::string saved = oldtz ? oldtz : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // In the zone set above local time is one hour ahead of UTC in winter and two in summer. Both
  // moments are converted in one run, so using today's offset for both would fail one of them.
  FILETIME winter = ft(1704067200), summer = ft(1719792000), local;  // 2024-01-01, 2024-07-01 UTC
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
  // The halves are joined before subtracting, since adding an hour can carry from the low half
  // into the high one.
  EXPECT_EQ(((uint64_t)local.dwHighDateTime << 32 | local.dwLowDateTime) -
                ((uint64_t)winter.dwHighDateTime << 32 | winter.dwLowDateTime),
            3600ull * 10000000u);
  ASSERT_TRUE(FileTimeToLocalFileTime(&summer, &local));
  EXPECT_EQ(((uint64_t)local.dwHighDateTime << 32 | local.dwLowDateTime) -
                ((uint64_t)summer.dwHighDateTime << 32 | summer.dwLowDateTime),
            7200ull * 10000000u);
  // A variable that was not set is removed again rather than left empty, and tzset must follow for
  // the C library to take up the change.
  if (oldtz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(Files, NoDescriptorLeaks) {
  // Two separate counts: the descriptors the process has open, and the layer's own open-file
  // objects. Either can leak without the other.
  int before = tw__openfds();
  size_t objects = plat__testopenfiles();
  for (int i = 0; i < 50; ++i) {
    HANDLE h = open("leak.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, "abc", 3, &n, nullptr);
    // Refused opens (sharing, not found, not a regular file) must not keep what they opened.
    open("leak.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    open("none.txt", GENERIC_READ, 0, OPEN_EXISTING);
    CreateFileA("C:\\dev\\null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The name in another case must still be found, and looking for it must not leave a descriptor
    // behind either.
    GetFileAttributesA((win + "\\LEAK.TXT").c_str());
    tw__closehandle(h);
  }
  EXPECT_EQ(tw__openfds(), before);
  EXPECT_EQ(plat__testopenfiles(), objects);
}

TEST_F(Files, SeveralThreadsOpenWriteReadAndClose) {
  size_t objects = plat__testopenfiles();
  int before = tw__openfds();
  std::vector<std::thread> threads;
  // One counter for each thread, so no lock is needed: a thread writes to its own element, and the
  // sum-up below reads them only after the joins.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t, &bad] {
      std::string mine = "t" + std::to_string(t) + ".bin", shared = "shared.bin";
      for (int i = 0; i < 100; ++i) {
        // The length differs by thread and round, from 0 bytes in the first thread's first round
        // to 3,099 in the last thread's last, so another thread's data would not match.
        std::string data = pattern((size_t)(t * 1000 + i));
        HANDLE h = open(mine, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
        DWORD n = 0;
        if (h == INVALID_HANDLE_VALUE || !WriteFile(h, data.data(), (DWORD)data.size(), &n, nullptr)) ++bad[t];
        std::string back(data.size(), '\0');
        // The write leaves the handle at the end, so it must go back to the start before reading.
        // After a failed open these calls fail too and the round counts more than once; the test
        // only asks for zero.
        if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) != 0 || !ReadFile(h, back.data(), (DWORD)back.size(), &n, nullptr) ||
            back != data)
          ++bad[t];
        tw__closehandle(h);
        // All threads race to open-or-make the same new file: each must get it, none may fail.
        HANDLE r = open(shared + std::to_string(i), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
        // The name ends in the round number, so the threads meet on a new file each round. They
        // only read and share reading and writing, so sharing gives no reason to refuse one.
        if (r == INVALID_HANDLE_VALUE) ++bad[t];
        tw__closehandle(r);
      }
    });
  }
  // All threads must be done before the counters and the open-file counts are read.
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
  EXPECT_EQ(plat__testopenfiles(), objects);
  EXPECT_EQ(tw__openfds(), before);
}

}  // namespace

/*
 * Runs Windows file and process calls against real Linux files, links and a forked child, then
 * checks many of the outcomes with Linux calls. The file tests prepare a directory by its Linux
 * path and pass the same place to kernel32 through win(). Refusals are checked by their error
 * code, and in places by contents that must not have changed. The process test holds its child on
 * a pipe, so the parent decides when it ends.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files_testutil.h"
#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_files.h"
#include "platform/kernel32/kernel32_process.h"
#include "platform/kernel32/kernel32_rename.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/kernel32/kernel32_system.h"
#include "support/testutil.h"

namespace {

// Maps /tmp/x to C:\tmp\x. The path must be absolute: a relative x would become C:x, which is not
// rooted.
std::string win(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

TEST(Rename, ReplacesOnlyWhenAsked) {
  std::string d = tw__testdir("platform_rename");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/a", "new");
  tw__writefile(d + "/b", "old");
  EXPECT_FALSE(kernel32::MoveFileExA((w + "a").c_str(), (w + "b").c_str(), 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(tw__readfile(d + "/b"), "old");
  // The target is spelled B while the disk has b, so names must match without regard to case for
  // the old file to be replaced.
  EXPECT_TRUE(kernel32::MoveFileExA((w + "a").c_str(), (w + "B").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(tw__readfile(d + "/b"), "new");  // the existing spelling is kept
  EXPECT_FALSE(tw__exists(d + "/a"));
  // A plain move to a free name, and a move onto itself.
  EXPECT_TRUE(kernel32::MoveFileExA((w + "b").c_str(), (w + "c").c_str(), MOVEFILE_WRITE_THROUGH));
  // c and C name one file, so the refusal of an existing target must not apply, even without the
  // replace flag.
  EXPECT_TRUE(kernel32::MoveFileExA((w + "c").c_str(), (w + "C").c_str(), 0));
  EXPECT_EQ(tw__readfile(d + "/c"), "new");
}

TEST(Rename, Refusals) {
  std::string d = tw__testdir("platform_rename_refusals");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/a", "a");
  // Mode 0444 has to be honoured by the call itself: Linux rename needs write permission on the
  // directory, not on the file it replaces.
  tw__writefile(d + "/ro", "ro");
  ::chmod((d + "/ro").c_str(), 0444);
  ::mkdir((d + "/dir").c_str(), 0777);
  struct c {
    std::string from, to;
    DWORD error;
  };
  // These run with the replace flag, so an existing target alone is no reason to refuse. A missing
  // source and a target whose drive or folder cannot be found give different codes.
  const c cases[] = {
      {w + "missing", w + "x", ERROR_FILE_NOT_FOUND},
      {w + "a", w + "ro", ERROR_ACCESS_DENIED},
      {w + "a", w + "dir", ERROR_ACCESS_DENIED},
      {w + "a", "Q:\\x", ERROR_PATH_NOT_FOUND},
      {w + "a", w + "nofolder\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.to);
    EXPECT_FALSE(kernel32::MoveFileExA(x.from.c_str(), x.to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(plat__lasterror(), x.error);
  }
  EXPECT_EQ(tw__readfile(d + "/a"), "a");
  EXPECT_EQ(tw__readfile(d + "/ro"), "ro");
  EXPECT_FALSE(kernel32::MoveFileExA(nullptr, "x", 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

mode_t modeof(const std::string& p) {
  // Zeroed so that a failed stat yields 0. The mask drops the file type: 0100640 becomes 0640.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The replacement takes the place of the file a name leads to, with its permissions and owners.
TEST(Replace, TakesTheFilesPlaceWithItsPermissionsThroughLinks) {
  std::string d = tw__testdir("platform_replace");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/file", "old");
  ::chmod((d + "/file").c_str(), 0640);
  if (geteuid() == 0) {
    ASSERT_EQ(::chown((d + "/file").c_str(), 4321, 8765), 0);
  }
  ASSERT_EQ(::symlink("file", (d + "/link").c_str()), 0);
  // Its mode, 0666, differs from the old file's 0640, so finding 0640 afterwards proves the
  // permissions were carried over.
  tw__writefile(d + "/new", "new");
  ::chmod((d + "/new").c_str(), 0666);
  ASSERT_TRUE(kernel32::ReplaceFileA((w + "link").c_str(), (w + "new").c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                                     nullptr, nullptr))
      << plat__lasterror();
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not show whether the link had
  // been overwritten.
  ASSERT_EQ(::lstat((d + "/link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(tw__readfile(d + "/file"), "new");
  EXPECT_EQ(modeof(d + "/file"), 0640u);
  if (geteuid() == 0) {
    ASSERT_EQ(::stat((d + "/file").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_FALSE(tw__exists(d + "/new"));
  // Refusals: nothing to replace, a link that leads nowhere, a backup asked for, another file system.
  tw__writefile(d + "/r", "r");
  ASSERT_EQ(::symlink("nowhere", (d + "/dangling").c_str()), 0);
  struct c {
    std::string replaced;
    const char* backup;
    DWORD error;
  };
  std::vector<c> cases = {
      {w + "missing", nullptr, ERROR_FILE_NOT_FOUND},
      {w + "dangling", nullptr, ERROR_FILE_NOT_FOUND},
      {w + "file", "C:\\x.bak", ERROR_NOT_SUPPORTED},
  };
  // /dev/shm is normally a separate tmpfs, and rename cannot cross file systems. The process id
  // keeps concurrent runs apart.
  const std::string shm = "/dev/shm/tw_replace_" + std::to_string(getpid());
  if (::access("/dev/shm", W_OK) == 0) {
    tw__writefile(shm, "elsewhere");
    cases.push_back({win(shm), nullptr, ERROR_UNABLE_TO_MOVE_REPLACEMENT});
  }
  for (const auto& x : cases) {
    SCOPED_TRACE(x.replaced);
    EXPECT_FALSE(kernel32::ReplaceFileA(x.replaced.c_str(), (w + "r").c_str(), x.backup, 0, nullptr, nullptr));
    EXPECT_EQ(plat__lasterror(), x.error);
    // The replacement must survive a refusal; the next case also uses it again.
    EXPECT_EQ(tw__readfile(d + "/r"), "r");
  }
  ::unlink(shm.c_str());
}

// The final path of an open file: links resolved, a rename since the open followed, the buffer's
// size rules of the call.
TEST(FinalPath, FromTheOpenFile) {
  std::string d = tw__testdir("platform_finalpath");
  std::string w = win(d) + "\\";
  tw__writefile(d + "/real.txt", "x");
  ASSERT_EQ(::symlink("real.txt", (d + "/alias.txt").c_str()), 0);
  HANDLE h = kernel32::CreateFileA((w + "alias.txt").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[600];
  const std::string want = "\\\\?\\" + w + "real.txt";
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, sizeof buf, VOLUME_NAME_DOS), want.size());
  EXPECT_EQ(std::string(buf), want);
  // A buffer that is too small gives the size needed with the terminating zero, one more than the
  // length returned on success.
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, 5, VOLUME_NAME_DOS), want.size() + 1);
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, sizeof buf, VOLUME_NAME_NONE), want.size() - 6);
  EXPECT_EQ(std::string(buf), want.substr(6));
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, sizeof buf, VOLUME_NAME_GUID), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_SUPPORTED);
  // Renamed by the Linux call, without the handle taking part. real.txt has 8 characters and
  // moved.txt 9, so the path grows by one.
  ASSERT_EQ(::rename((d + "/real.txt").c_str(), (d + "/moved.txt").c_str()), 0);
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, sizeof buf, VOLUME_NAME_DOS), want.size() - 8 + 9);
  EXPECT_EQ(std::string(buf), "\\\\?\\" + w + "moved.txt");
  kernel32::CloseHandle(h);
  EXPECT_EQ(kernel32::GetFinalPathNameByHandleA(h, buf, sizeof buf, VOLUME_NAME_DOS), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
}

// Another process: running, ended (its code, as its parent), and ids that name none.
TEST(Processes, RunningEndedAndUnknown) {
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    char c;
    // The child's own copy of the write end must go, or its read would never see end of file.
    close(pipefd[1]);
    // read returns 0 at end of file, giving code 7; a byte or an error gives 8. _exit skips the
    // exit handlers inherited from the parent.
    _exit(read(pipefd[0], &c, 1) == 0 ? 7 : 8);
  }
  close(pipefd[0]);
  HANDLE h = kernel32::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)kid);
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(kernel32::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  close(pipefd[1]);  // the child ends with 7
  // Waits up to 5000 sleeps of 1 ms. The child must not be reaped yet: until waitpid it stays a
  // zombie whose code can still be read.
  for (int i = 0; i < 5000 && code == STILL_ACTIVE; ++i) {
    usleep(1000);
    ASSERT_TRUE(kernel32::GetExitCodeProcess(h, &code));
  }
  EXPECT_EQ(code, 7u);
  int status = 0;
  waitpid(kid, &status, 0);
  // Reaped: the process is gone, and its code is no longer anyone's to read.
  EXPECT_FALSE(kernel32::GetExitCodeProcess(h, &code));
  EXPECT_TRUE(kernel32::CloseHandle(h));
  EXPECT_EQ(kernel32::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)kid), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(kernel32::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
  // As a signed pid_t this is -16. Zero and negative ids address process groups in calls such as
  // kill, so neither may pass as a process.
  EXPECT_EQ(kernel32::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0xFFFFFFF0u), nullptr);
  // This process and its parent run.
  h = kernel32::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)getppid());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(kernel32::GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  kernel32::CloseHandle(h);
  ASSERT_TRUE(kernel32::GetExitCodeProcess(kernel32::GetCurrentProcess(), &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
}

}  // namespace

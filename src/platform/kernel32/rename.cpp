#include "platform/kernel32/kernel32_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing_files.h"

namespace {

BOOL failwith(DWORD code) {
  plat__setlasterror(code);
  return FALSE;
}

bool nowrite(const std::string& linux, const struct stat& st) {
  if (!(st.st_mode & 0222)) return true;
  return ::faccessat(AT_FDCWD, linux.c_str(), W_OK, AT_EACCESS) != 0;
}

// Makes the folder that holds a renamed entry durable.
void syncfolder(const std::string& linux) {
  const size_t slash = linux.find_last_of('/');
  const std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : linux.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The file a name stands for: a symbolic link (or a chain of them, or a linked folder on the way)
// is followed to the file itself. Empty when the name does not lead to an existing entry.
std::string filebehind(const std::string& linux) {
  char* real = ::realpath(linux.c_str(), nullptr);
  if (!real) return std::string();
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace

namespace kernel32 {

// The rename is one rename(2): a replaced target is swapped for the source atomically, so a reader
// sees either the old or the new file, never a half of either. Moves across file systems are not
// done (the copy would not be atomic).
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  try {
    if (!lpExistingFileName || !lpNewFileName) return failwith(ERROR_INVALID_PARAMETER);
    std::string from = lpExistingFileName, to = lpNewFileName;
    DWORD e = 0;
    if (plat__filemustfail("MoveFileExA", from, e) || plat__filemustfail("MoveFileExA", to, e))
      return failwith(e);
    plat__resolved src, dst;
    if (DWORD err = plat__pathlookup(from, src)) return failwith(err);
    if (!src.exists) return failwith(ERROR_FILE_NOT_FOUND);
    if (DWORD err = plat__pathlookup(to, dst)) return failwith(err);
    struct stat sst, dstt;
    if (::lstat(src.linux.c_str(), &sst) != 0) return failwith(ERROR_FILE_NOT_FOUND);
    if (dst.exists) {
      if (::lstat(dst.linux.c_str(), &dstt) != 0) return failwith(ERROR_ACCESS_DENIED);
      bool same = sst.st_dev == dstt.st_dev && sst.st_ino == dstt.st_ino;
      if (!same) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return failwith(ERROR_ALREADY_EXISTS);
        // Only a file replaces a file; a read-only target stays, as on Windows.
        if (S_ISDIR(dstt.st_mode) || S_ISDIR(sst.st_mode)) return failwith(ERROR_ACCESS_DENIED);
        if (S_ISREG(dstt.st_mode) && nowrite(dst.linux, dstt)) return failwith(ERROR_ACCESS_DENIED);
      }
    }
    if (::rename(src.linux.c_str(), dst.linux.c_str()) != 0) {
      if (errno == EXDEV) return failwith(ERROR_NOT_SAME_DEVICE);
      return failwith(plat__errnotowin32(errno));
    }
    // Make the new name itself durable: sync the folder that holds it.
    if (dwFlags & MOVEFILE_WRITE_THROUGH) syncfolder(dst.linux);
    plat__setlasterror(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    return failwith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// The replacement takes the replaced file's place and what the file is to its owner: its
// permission bits, and its owner and group where this process may set them (a process may not
// give a file away to another user; that part is then left as it is, never an error). The replaced
// file is the file itself: through a symbolic link the link's target is replaced and the link
// stays. The replacement must lie on the target's file system (beside it), since the swap is one
// rename(2): a reader sees the old or the new file, never a half. Other hard links to the replaced
// file keep the old content; only the replaced name gets the new file. No backup name is taken.
BOOL ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName, DWORD dwReplaceFlags,
                  LPVOID, LPVOID) {
  try {
    if (!lpReplacedFileName || !lpReplacementFileName) return failwith(ERROR_INVALID_PARAMETER);
    if (lpBackupFileName && lpBackupFileName[0]) return failwith(ERROR_NOT_SUPPORTED);
    std::string to = lpReplacedFileName, from = lpReplacementFileName;
    DWORD e = 0;
    if (plat__filemustfail("ReplaceFileA", from, e) || plat__filemustfail("ReplaceFileA", to, e)) return failwith(e);
    plat__resolved src, dst;
    if (DWORD err = plat__pathlookup(from, src)) return failwith(err);
    if (!src.exists) return failwith(ERROR_FILE_NOT_FOUND);
    if (DWORD err = plat__pathlookup(to, dst)) return failwith(err);
    if (!dst.exists) return failwith(ERROR_FILE_NOT_FOUND);
    const std::string target = filebehind(dst.linux);
    if (target.empty()) return failwith(ERROR_FILE_NOT_FOUND);  // a link that leads nowhere
    struct stat sst, tst;
    if (::lstat(src.linux.c_str(), &sst) != 0) return failwith(ERROR_FILE_NOT_FOUND);
    if (::stat(target.c_str(), &tst) != 0) return failwith(ERROR_FILE_NOT_FOUND);
    if (!S_ISREG(sst.st_mode) || !S_ISREG(tst.st_mode)) return failwith(ERROR_ACCESS_DENIED);
    if (sst.st_dev == tst.st_dev && sst.st_ino == tst.st_ino) return failwith(ERROR_ACCESS_DENIED);
    // A read-only file stays, as on Windows.
    if (nowrite(target, tst)) return failwith(ERROR_ACCESS_DENIED);
    if (sst.st_dev != tst.st_dev) return failwith(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    // Owner first: a change of owner clears the set-id bits, which the mode then puts back.
    if (sst.st_uid != tst.st_uid || sst.st_gid != tst.st_gid) {
      if (::lchown(src.linux.c_str(), tst.st_uid, tst.st_gid) != 0 && sst.st_gid != tst.st_gid)
        (void)!::lchown(src.linux.c_str(), (uid_t)-1, tst.st_gid);
    }
    if (::chmod(src.linux.c_str(), tst.st_mode & 07777) != 0 && !(dwReplaceFlags & REPLACEFILE_IGNORE_ACL_ERRORS))
      return failwith(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    if (::rename(src.linux.c_str(), target.c_str()) != 0) {
      if (errno == EXDEV) return failwith(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
      return failwith(plat__errnotowin32(errno));
    }
    if (dwReplaceFlags & REPLACEFILE_WRITE_THROUGH) syncfolder(target);
    plat__setlasterror(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    return failwith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, MoveFileExA),
  PLAT_EXPORT(kernel32, ReplaceFileA),
}), 0);

#include "platform/kernel32/kernel32_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
      // Make the new name itself durable: sync the folder that holds it.
      std::string folder = dst.parent.empty() ? std::string("/") : dst.parent;
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
    }
    plat__setlasterror(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    return failwith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, MoveFileExA),
}), 0);

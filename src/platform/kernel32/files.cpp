// kernel32 files on Linux: file objects with Windows sharing rules kept inside the process,
// attributes from the Linux status, and folders.
#include "platform/kernel32/kernel32_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <ctime>
#include <vector>
#include <memory>
#include <mutex>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing_files.h"
#include "platform/core/security.h"
#include "platform/core/writeaccess.h"
#include "platform/kernel32/kernel32_console.h"

namespace {

constexpr DWORD kReadData = 0x0001;
constexpr DWORD kWriteData = 0x0002;
constexpr DWORD kAppendData = 0x0004;
constexpr DWORD kDeleteAccess = 0x00010000;
constexpr int64_t kEpochDiff = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01

// One open of a file, as the sharing rules see it.
struct shareentry {
  bool read, write, del;
  DWORD share;
};

// The opens of every file held now. A process holds few files at once, so a flat list serves
// without an allocation per open.
struct shareslot {
  dev_t dev;
  ino_t ino;
  const shareentry* e;
};
std::mutex g_sharelock;
std::vector<shareslot> g_shares;

bool shareconflict(const shareentry& a, const shareentry& b) {
  return (a.read && !(b.share & FILE_SHARE_READ)) || (a.write && !(b.share & FILE_SHARE_WRITE)) ||
         (a.del && !(b.share & FILE_SHARE_DELETE)) || (b.read && !(a.share & FILE_SHARE_READ)) ||
         (b.write && !(a.share & FILE_SHARE_WRITE)) || (b.del && !(a.share & FILE_SHARE_DELETE));
}

// Enters an open unless it conflicts with another open of the same file.
bool sharetake(dev_t dev, ino_t ino, const shareentry* e) {
  std::lock_guard<std::mutex> g(g_sharelock);
  for (const shareslot& s : g_shares)
    if (s.dev == dev && s.ino == ino && shareconflict(*e, *s.e)) return false;
  g_shares.push_back({dev, ino, e});
  return true;
}

void sharegive(dev_t dev, ino_t ino, const shareentry* e) {
  std::lock_guard<std::mutex> g(g_sharelock);
  for (size_t i = 0; i < g_shares.size(); ++i)
    if (g_shares[i].e == e && g_shares[i].dev == dev && g_shares[i].ino == ino) {
      g_shares[i] = g_shares.back();
      g_shares.pop_back();
      return;
    }
}

struct fileobject : plat__object {
  int fd = -1;
  shareentry share{};
  bool shared = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string linux;
  bool deleteonclose = false;
  // A read-only open takes dev, ino and type from the path's status and leaves the check that the
  // descriptor really is that regular file to the first status query it makes anyway (or to the
  // first operation, which then asks itself). Until then nothing is read through it.
  std::atomic<bool> checked{true};
  std::mutex checklock;
  DWORD refused = 0;  // why the opened object failed the check; every use fails with it
  std::mutex io;  // a seek and the transfer after it belong together
  // The descriptor's position as far as this object moved it, -1 when unknown: a seek to where the
  // file already stands needs no call.
  int64_t position = 0;

  fileobject() { plat__fileobjectcount(1); }
  ~fileobject() override {
    if (shared) sharegive(dev, ino, &share);
    if (deleteonclose && !linux.empty()) ::unlink(linux.c_str());
    if (fd >= 0) ::close(fd);
    plat__fileobjectcount(-1);
  }
};

std::shared_ptr<fileobject> getfile(HANDLE h) {
  auto f = plat__handleas<fileobject>(h);
  if (!f) plat__setlasterror(ERROR_INVALID_HANDLE);
  return f;
}

DWORD fail(DWORD code) {
  plat__setlasterror(code);
  return code;
}

bool injected(const char* fn, std::string_view name) {
  DWORD e = 0;
  if (!plat__filemustfail(fn, name, e)) return false;
  plat__setlasterror(e);
  return true;
}

// The status of a path (links followed) with what the read-only answer needs.
bool statfacts(const std::string& linux, struct stat& st, plat__writefacts& facts);

// Read-only: the file cannot be written, or it has no write permission at all (which the
// superuser, who may write anything, would otherwise never see).
bool readonlyfile(const std::string& linux) {
  struct stat st;
  plat__writefacts facts;
  if (!statfacts(linux, st, facts)) return ::faccessat(AT_FDCWD, linux.c_str(), W_OK, AT_EACCESS) != 0;
  return plat__readonlyfrom(facts, -1, linux.c_str());
}

// One status query with the creation time where the file system keeps one (else the last-write
// time), and what the read-only answer needs; false when the query fails.
bool statwithbirth(int dirfd, const char* path, int flags, struct stat& st, FILETIME& created,
                   plat__writefacts* facts = nullptr) {
  struct statx sx;
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME | plat__writefactsmask, &sx) != 0) return false;
  plat__statfromx(sx, st);
  if (facts) plat__writefactsfrom(sx, *facts);
  if (sx.stx_mask & STATX_BTIME) {
    struct timespec t{(time_t)sx.stx_btime.tv_sec, (long)sx.stx_btime.tv_nsec};
    created = plat__filetime(t);
  } else {
    created = plat__filetime(st.st_mtim);
  }
  return true;
}

// Holds the descriptor's own status against what the open assumed: a FIFO, device or socket put
// in the file's place is refused; another regular file moves the sharing entry to it, as if it
// had been opened as that file. False (last error set) when the handle may not be used.
bool confirm(fileobject& f, const struct stat& st) {
  if (f.checked.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> g(f.checklock);
  if (!f.refused && !f.checked.load(std::memory_order_relaxed)) {
    if (!S_ISREG(st.st_mode)) {
      f.refused = ERROR_ACCESS_DENIED;
    } else if (st.st_dev != f.dev || st.st_ino != f.ino) {
      if (f.shared) sharegive(f.dev, f.ino, &f.share);
      f.shared = false;
      f.dev = st.st_dev;
      f.ino = st.st_ino;
      if (sharetake(f.dev, f.ino, &f.share))
        f.shared = true;
      else
        f.refused = ERROR_SHARING_VIOLATION;
    }
    if (!f.refused) {
      f.checked.store(true, std::memory_order_release);
      return true;
    }
  }
  if (f.checked.load(std::memory_order_relaxed)) return true;
  fail(f.refused);
  return false;
}

// The check of `confirm` for an operation that asks no status of its own.
bool ensurechecked(fileobject& f) {
  if (f.checked.load(std::memory_order_acquire)) return true;
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return (fail(plat__errnotowin32(errno)), false);
  return confirm(f, st);
}

bool statfacts(const std::string& linux, struct stat& st, plat__writefacts& facts) {
  FILETIME unused;
  return statwithbirth(AT_FDCWD, linux.c_str(), 0, st, unused, &facts);
}

// Would deleting this file break the sharing of an open handle?
bool deleteblocked(const struct stat& st) {
  shareentry del{false, false, true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  std::lock_guard<std::mutex> g(g_sharelock);
  for (const shareslot& s : g_shares)
    if (s.dev == st.st_dev && s.ino == st.st_ino && shareconflict(del, *s.e)) return true;
  return false;
}

int64_t floordiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 to a civil date.
void civilfromdays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = (int64_t)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

uint64_t ftvalue(const FILETIME& f) { return ((uint64_t)f.dwHighDateTime << 32) | f.dwLowDateTime; }
FILETIME ftmake(uint64_t v) { return FILETIME{(DWORD)(v & 0xFFFFFFFFu), (DWORD)(v >> 32)}; }

// A read or write under way: the file, held, with its transfer lock taken.
struct ioturn {
  std::shared_ptr<fileobject> f;
  std::unique_lock<std::mutex> lock;
};

// The checks a read or write starts with and the seek to an OVERLAPPED offset; no file (last error
// set) when the transfer may not go ahead.
ioturn startio(HANDLE h, const void* buffer, DWORD count, bool write, const char* fn, const OVERLAPPED* o) {
  ioturn t;
  auto f = getfile(h);
  if (!f) return t;
  if (!buffer && count) {
    fail(ERROR_INVALID_PARAMETER);
    return t;
  }
  if (!(write ? f->share.write : f->share.read)) {
    fail(ERROR_ACCESS_DENIED);
    return t;
  }
  if (injected(fn, f->linux)) return t;
  if (!ensurechecked(*f)) return t;
  t.lock = std::unique_lock<std::mutex>(f->io);
  if (o) {
    off_t at = (off_t)(((uint64_t)o->u.s.OffsetHigh << 32) | o->u.s.Offset);
    f->position = -1;
    if (::lseek(f->fd, at, SEEK_SET) < 0) {
      fail(plat__errnotowin32(errno));
      t.lock.unlock();
      return t;
    }
    f->position = at;
  }
  t.f = std::move(f);
  return t;
}

// Moves `count` bytes with `step(at, n)` (one read or write call) until all are through, the end of
// the file, or an error (false, last error set: `fault` for an I/O error). `done` counts what moved.
template <class Step>
bool transfer(fileobject& f, DWORD count, DWORD fault, DWORD& done, Step step) {
  done = 0;
  while (done < count) {
    const ssize_t n = step(done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      f.position = -1;
      fail(errno == EIO ? fault : plat__errnotowin32(errno));
      return false;
    }
    if (n == 0) break;
    done += (DWORD)n;
  }
  if (f.position >= 0) f.position += done;
  return true;
}

}  // namespace

FILETIME plat__filetime(const struct timespec& t) {
  int64_t s = (int64_t)t.tv_sec + kEpochDiff;
  if (s < 0) return FILETIME{0, 0};
  return ftmake((uint64_t)s * 10000000u + (uint64_t)(t.tv_nsec / 100));
}

FILETIME plat__filecreationtime(const std::string& linux, const struct stat& st) {
  struct statx sx;
  if (::statx(AT_FDCWD, linux.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    struct timespec t{(time_t)sx.stx_btime.tv_sec, (long)sx.stx_btime.tv_nsec};
    return plat__filetime(t);
  }
  return plat__filetime(st.st_mtim);
}

bool plat__fileinfo(const std::string& linux, std::string_view name, DWORD& attributes, struct stat& st,
                    FILETIME& created, const plat__resolved* known, uint64_t mountview) {
  attributes = 0;
  plat__writefacts facts;
  if (known && known->hasstatus) {
    // The status the lookup took a moment ago.
    st = known->status;
    created = plat__filetime(known->hasbirth ? known->birth : st.st_mtim);
    facts = known->facts;
  } else if (!statwithbirth(AT_FDCWD, linux.c_str(), AT_SYMLINK_NOFOLLOW, st, created, &facts)) {
    // Folders reached through more links than one lookup follows: the same entry without them.
    std::string free;
    if (errno != ELOOP || !plat__linkfree(linux, false, free) ||
        !statwithbirth(AT_FDCWD, free.c_str(), AT_SYMLINK_NOFOLLOW, st, created, &facts))
      return false;
  }
  DWORD a = 0;
  if (S_ISLNK(st.st_mode)) {
    a |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat target;
    FILETIME tcreated;
    // A link that leads nowhere (its target missing, or a ring of links) keeps its own status and
    // its own last-write time as creation time. One whose target lies below more links than one
    // lookup follows is followed a link at a time.
    std::string free;
    if (statwithbirth(AT_FDCWD, linux.c_str(), 0, target, tcreated, &facts) ||
        (errno == ELOOP && plat__linkfree(linux, true, free) &&
         statwithbirth(AT_FDCWD, free.c_str(), 0, target, tcreated, &facts))) {
      st = target;
      created = tcreated;
    } else {
      created = plat__filetime(st.st_mtim);
    }
  }
  if (S_ISDIR(st.st_mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.st_mode)) {
    a |= FILE_ATTRIBUTE_ARCHIVE;
    if (plat__readonlyfrom(facts, -1, linux.c_str(), mountview)) a |= FILE_ATTRIBUTE_READONLY;
  } else if (!S_ISLNK(st.st_mode)) {
    a |= FILE_ATTRIBUTE_SYSTEM;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  attributes = a ? a : FILE_ATTRIBUTE_NORMAL;
  return true;
}

bool plat__fileattributes(const std::string& linux, std::string_view name, DWORD& attributes, struct stat& st) {
  FILETIME unused;
  return plat__fileinfo(linux, name, attributes, st, unused);
}

namespace kernel32 {

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  try {
    if (!lpFileName) return (fail(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE);
    const std::string_view name = lpFileName;
    if (injected("CreateFileA", name)) return INVALID_HANDLE_VALUE;
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
      return (fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE);
    shareentry want{};
    want.read = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | kReadData)) != 0;
    want.write = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | kWriteData | kAppendData)) != 0;
    want.del = (dwDesiredAccess & (GENERIC_ALL | kDeleteAccess)) != 0;
    want.share = dwShareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (dwCreationDisposition == TRUNCATE_EXISTING && !want.write)
      return (fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE);

    plat__winpath wp;
    if (DWORD e = plat__pathsplit(name, wp)) return (fail(e), INVALID_HANDLE_VALUE);
    plat__resolved r;
    if (DWORD e = plat__pathresolve(wp, r)) return (fail(e), INVALID_HANDLE_VALUE);
    if (wp.parts.empty()) return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);

    bool exists = false;
    struct stat st;
    plat__writefacts facts;
    if (r.exists && !(r.hasstatus && !S_ISLNK(r.status.st_mode)) && !statfacts(r.linux, st, facts)) {
      // Nothing to open where the name leads: a link whose target is missing or a ring of links;
      // a folder below more links than one lookup follows is reached a link at a time.
      const int err = errno;
      struct stat own;
      const bool link = r.hasstatus ? S_ISLNK(r.status.st_mode) : ::lstat(r.linux.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
      std::string free;
      if (!link || (err != ENOENT && err != ELOOP)) return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);
      if (err == ELOOP) {
        if (!plat__linkfree(r.linux, true, free) || !statfacts(free, st, facts))
          return (fail(ERROR_CANT_RESOLVE_FILENAME), INVALID_HANDLE_VALUE);
        r.linux = std::move(free);
        r.hasstatus = false;
      } else {
        // A creating open makes the file the link leads to, as an open through a link to an
        // existing file opens that file; the link stays. No folder is made through a link.
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
          return (fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE);
        if (DWORD e = plat__linkend(r.linux, free)) return (fail(e == ERROR_ALREADY_EXISTS ? ERROR_SHARING_VIOLATION : e), INVALID_HANDLE_VALUE);
        r.linux = std::move(free);
        r.exists = false;
      }
    }
    if (r.exists) {
      // The lookup's own status serves unless the entry is a link (whose target counts).
      if (r.hasstatus && !S_ISLNK(r.status.st_mode)) {
        st = r.status;
        facts = r.facts;
      }
      // Only regular files open as files: a FIFO, device or socket could hang the caller.
      if (!S_ISREG(st.st_mode)) return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);
      // Writing a read-only file is refused for everyone, as on Windows.
      if ((want.write || dwCreationDisposition == CREATE_ALWAYS) && plat__readonlyfrom(facts, -1, r.linux.c_str()))
        return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);
      exists = true;
    }
    if (wp.trailing) return (fail(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE);

    bool create = false, truncate = false;
    switch (dwCreationDisposition) {
      case CREATE_NEW:
        if (exists) return (fail(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE);
        create = true;
        break;
      case CREATE_ALWAYS:
        create = !exists;
        truncate = exists;
        break;
      case OPEN_EXISTING:
        if (!exists) return (fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE);
        break;
      case OPEN_ALWAYS:
        create = !exists;
        break;
      case TRUNCATE_EXISTING:
        if (!exists) return (fail(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE);
        truncate = true;
        break;
    }

    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    flags |= want.read && want.write ? O_RDWR : want.write ? O_WRONLY : O_RDONLY;
    // A new file gets the access its security descriptor grants (everyone's by default).
    mode_t mode = 0666;
    if (create && !plat__modefromsecurity(lpSecurityAttributes, false, 0666, mode))
      return (fail(ERROR_INVALID_SECURITY_DESCR), INVALID_HANDLE_VALUE);
    if (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) mode &= 0444;
    int fd = ::open(r.linux.c_str(), flags | (create ? O_CREAT | O_EXCL : 0), mode);
    if (fd < 0 && errno == EEXIST && create && dwCreationDisposition != CREATE_NEW) {
      // Made by someone else in the meantime: open it as the existing file it now is.
      if (::stat(r.linux.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);
      create = false;
      exists = true;
      truncate = dwCreationDisposition == CREATE_ALWAYS;
      fd = ::open(r.linux.c_str(), flags);
    }
    if (fd < 0) {
      DWORD e = errno == EEXIST ? ERROR_FILE_EXISTS : plat__errnotowin32(errno);
      return (fail(e), INVALID_HANDLE_VALUE);
    }

    auto obj = std::make_shared<fileobject>();
    obj->fd = fd;
    obj->share = want;
    const bool deleteonclose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // An open that can change the file checks at once what it opened; a read-only open of an
    // existing file leaves that to the handle's first use (see `confirm`).
    const bool deferred = exists && !create && !truncate && !want.write && !want.del && !deleteonclose;
    if (deferred) {
      obj->checked.store(false, std::memory_order_relaxed);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (create) ::unlink(r.linux.c_str());
      return (fail(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE);
    }
    // Opened without blocking, so a FIFO or device put in its place cannot hang the open. The flag
    // stays: on a regular file the kernel ignores it and reads and writes block as usual.
    obj->linux = std::move(r.linux);
    obj->dev = st.st_dev;
    obj->ino = st.st_ino;
    if (!sharetake(st.st_dev, st.st_ino, &obj->share)) {
      if (create) ::unlink(obj->linux.c_str());
      return (fail(ERROR_SHARING_VIOLATION), INVALID_HANDLE_VALUE);
    }
    obj->shared = true;
    if (truncate) {
      int rc = want.write ? ::ftruncate(fd, 0) : ::truncate(("/proc/self/fd/" + std::to_string(fd)).c_str(), 0);
      if (rc != 0) return (fail(plat__errnotowin32(errno)), INVALID_HANDLE_VALUE);
    }
    obj->deleteonclose = deleteonclose;
    uintptr_t h = plat__handleadd(obj);
    bool told = exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    plat__setlasterror(told ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return plat__tohandle<HANDLE>(h);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (plat__stdhandlefd(hFile) >= 0) return plat__stdread(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
  ioturn t = startio(hFile, lpBuffer, nNumberOfBytesToRead, false, "ReadFile", lpOverlapped);
  if (!t.f) return FALSE;
  char* p = static_cast<char*>(lpBuffer);
  const int fd = t.f->fd;
  DWORD done = 0;
  const bool ok = transfer(*t.f, nNumberOfBytesToRead, ERROR_READ_FAULT, done,
                           [fd, p](DWORD at, DWORD n) { return ::read(fd, p + at, n); });
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  if (!ok) return FALSE;
  plat__setlasterror(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (plat__stdhandlefd(hFile) >= 0) return plat__stdwrite(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
  ioturn t = startio(hFile, lpBuffer, nNumberOfBytesToWrite, true, "WriteFile", lpOverlapped);
  if (!t.f) return FALSE;
  DWORD injectederror = 0;
  DWORD allowed = (DWORD)plat__filewriteallowance(nNumberOfBytesToWrite, injectederror);
  const char* p = static_cast<const char*>(lpBuffer);
  const int fd = t.f->fd;
  DWORD done = 0;
  const bool ok = transfer(*t.f, allowed, ERROR_WRITE_FAULT, done,
                           [fd, p](DWORD at, DWORD n) { return ::write(fd, p + at, n); });
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  if (!ok) return FALSE;
  if (done < nNumberOfBytesToWrite) return (fail(injectederror ? injectederror : ERROR_DISK_FULL), FALSE);
  plat__setlasterror(ERROR_SUCCESS);
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = getfile(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  if (injected("SetFilePointer", f->linux)) return INVALID_SET_FILE_POINTER;
  if (!ensurechecked(*f)) return INVALID_SET_FILE_POINTER;
  int64_t dist = lpDistanceToMoveHigh
                     ? (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) | (uint32_t)lDistanceToMove)
                     : (int64_t)lDistanceToMove;
  std::lock_guard<std::mutex> g(f->io);
  int64_t base;
  if (dwMoveMethod == FILE_BEGIN) {
    base = 0;
  } else if (dwMoveMethod == FILE_CURRENT) {
    base = f->position >= 0 ? f->position : (int64_t)::lseek(f->fd, 0, SEEK_CUR);
  } else if (dwMoveMethod == FILE_END) {
    struct stat st;
    base = ::fstat(f->fd, &st) == 0 ? (int64_t)st.st_size : -1;
  } else {
    return (fail(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER);
  }
  if (base < 0) return (fail(plat__errnotowin32(errno)), INVALID_SET_FILE_POINTER);
  if ((dist > 0 && base > INT64_MAX - dist)) return (fail(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER);
  int64_t pos = base + dist;
  if (pos < 0) return (fail(ERROR_NEGATIVE_SEEK), INVALID_SET_FILE_POINTER);
  // Without a high part the caller can only be told a position below 4 GiB.
  if (!lpDistanceToMoveHigh && pos > 0xFFFFFFFFLL) return (fail(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER);
  if (pos != f->position) {
    f->position = -1;
    if (::lseek(f->fd, (off_t)pos, SEEK_SET) < 0) return (fail(plat__errnotowin32(errno)), INVALID_SET_FILE_POINTER);
    f->position = pos;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = (LONG)(uint32_t)((uint64_t)pos >> 32);
  // A low part of 0xFFFFFFFF is a real position: callers tell it apart by the last error.
  plat__setlasterror(ERROR_SUCCESS);
  return (DWORD)((uint64_t)pos & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = getfile(hFile);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return (fail(plat__errnotowin32(errno)), INVALID_FILE_SIZE);
  if (!confirm(*f, st)) return INVALID_FILE_SIZE;
  uint64_t size = (uint64_t)st.st_size;
  if (lpFileSizeHigh) *lpFileSizeHigh = (DWORD)(size >> 32);
  plat__setlasterror(ERROR_SUCCESS);
  return (DWORD)(size & 0xFFFFFFFFu);
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
  auto f = getfile(hFile);
  if (!f) return FALSE;
  if (!info) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  struct stat st;
  FILETIME created;
  plat__writefacts facts;
  if (!statwithbirth(f->fd, "", AT_EMPTY_PATH, st, created, &facts)) return (fail(plat__errnotowin32(errno)), FALSE);
  if (!confirm(*f, st)) return FALSE;
  std::memset(info, 0, sizeof(*info));
  size_t slash = f->linux.find_last_of('/');
  std::string name = slash == std::string::npos ? f->linux : f->linux.substr(slash + 1);
  DWORD a = FILE_ATTRIBUTE_ARCHIVE;
  if (plat__readonlyfrom(facts, f->fd, nullptr)) a |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
  info->dwFileAttributes = a;
  info->ftCreationTime = created;
  info->ftLastAccessTime = plat__filetime(st.st_atim);
  info->ftLastWriteTime = plat__filetime(st.st_mtim);
  info->dwVolumeSerialNumber = (DWORD)(uint64_t)st.st_dev;
  info->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
  info->nFileSizeLow = (DWORD)((uint64_t)st.st_size & 0xFFFFFFFFu);
  info->nNumberOfLinks = (DWORD)st.st_nlink;
  info->nFileIndexHigh = (DWORD)((uint64_t)st.st_ino >> 32);
  info->nFileIndexLow = (DWORD)((uint64_t)st.st_ino & 0xFFFFFFFFu);
  plat__setlasterror(ERROR_SUCCESS);
  return TRUE;
}

// The path of the file a handle has open, found from the descriptor itself: links on the way are
// resolved and a rename since the open is followed. VOLUME_NAME_DOS gives "\\?\C:\...", as the
// system's callers expect of it; VOLUME_NAME_NONE the path without its drive. The answer is the
// length without the terminating zero, or the size needed (with it) when the buffer is too small.
DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags) {
  try {
    auto f = getfile(hFile);
    if (!f) return 0;
    const DWORD volume = dwFlags & 0x7;
    if ((dwFlags & ~(DWORD)(0x7 | FILE_NAME_OPENED)) || (volume != VOLUME_NAME_DOS && volume != VOLUME_NAME_NONE &&
                                                          volume != VOLUME_NAME_GUID && volume != VOLUME_NAME_NT))
      return fail(ERROR_INVALID_PARAMETER), 0;
    // Volume names have no Linux counterpart.
    if (volume == VOLUME_NAME_GUID || volume == VOLUME_NAME_NT) return fail(ERROR_NOT_SUPPORTED), 0;
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return fail(plat__errnotowin32(errno)), 0;
    // A file no name leads to any more has no path.
    if (st.st_nlink == 0) return fail(ERROR_FILE_NOT_FOUND), 0;
    std::string linux(4096, '\0');
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(f->fd)).c_str(), linux.data(), linux.size());
    if (n <= 0 || (size_t)n >= linux.size() || linux[0] != '/') return fail(ERROR_FILE_NOT_FOUND), 0;
    linux.resize((size_t)n);
    std::string win = plat__pathtowin(linux);
    if (volume == VOLUME_NAME_DOS) win = "\\\\?\\" + win;
    else if (win.size() >= 2 && win[1] == ':') win.erase(0, 2);
    if (!lpszFilePath || cchFilePath <= win.size()) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return (DWORD)win.size() + 1;
    }
    std::memcpy(lpszFilePath, win.c_str(), win.size() + 1);
    plat__setlasterror(ERROR_SUCCESS);
    return (DWORD)win.size();
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = getfile(hFile);
  if (!f) return FALSE;
  if (!f->share.write) return (fail(ERROR_ACCESS_DENIED), FALSE);
  if (injected("FlushFileBuffers", f->linux)) return FALSE;
  if (!ensurechecked(*f)) return FALSE;
  if (::fsync(f->fd) != 0) return (fail(errno == EIO ? ERROR_WRITE_FAULT : plat__errnotowin32(errno)), FALSE);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  try {
    if (!lpFileName) return (fail(ERROR_PATH_NOT_FOUND), INVALID_FILE_ATTRIBUTES);
    std::string name = lpFileName;
    if (injected("GetFileAttributesA", name)) return INVALID_FILE_ATTRIBUTES;
    plat__resolved r;
    if (DWORD e = plat__pathlookuplink(name, r)) return (fail(e), INVALID_FILE_ATTRIBUTES);
    if (!r.exists) return (fail(ERROR_FILE_NOT_FOUND), INVALID_FILE_ATTRIBUTES);
    size_t slash = r.linux.find_last_of('/');
    DWORD a;
    struct stat st;
    if (!plat__fileattributes(r.linux, r.linux.substr(slash + 1), a, st))
      return (fail(ERROR_FILE_NOT_FOUND), INVALID_FILE_ATTRIBUTES);
    plat__winpath wp;
    plat__pathsplit(name, wp);
    if (wp.trailing && !(a & FILE_ATTRIBUTE_DIRECTORY)) return (fail(ERROR_INVALID_NAME), INVALID_FILE_ATTRIBUTES);
    plat__setlasterror(ERROR_SUCCESS);
    return a;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_FILE_ATTRIBUTES;
  }
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  try {
    if (!lpFileName) return (fail(ERROR_PATH_NOT_FOUND), FALSE);
    std::string name = lpFileName;
    if (injected("SetFileAttributesA", name)) return FALSE;
    if (dwFileAttributes == INVALID_FILE_ATTRIBUTES) return (fail(ERROR_INVALID_PARAMETER), FALSE);
    plat__resolved r;
    if (DWORD e = plat__pathlookuplink(name, r)) return (fail(e), FALSE);
    if (!r.exists) return (fail(ERROR_FILE_NOT_FOUND), FALSE);
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return (fail(ERROR_FILE_NOT_FOUND), FALSE);
    // Only a regular file's read-only state maps onto Linux (its write bits); the other attributes
    // have no Linux form and folders keep their permissions.
    if (!S_ISREG(st.st_mode)) return TRUE;
    mode_t m = st.st_mode & 07777;
    mode_t want = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (m & ~(mode_t)0222) : (m | S_IWUSR);
    if (want != m && ::chmod(r.linux.c_str(), want) != 0) return (fail(plat__errnotowin32(errno)), FALSE);
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Removes the entry at exactly the Linux path `linux`, as DeleteFile may: no folder, no read-only
// or open file.
static BOOL deletefound(const std::string& linux) {
  struct stat st;
  if (::lstat(linux.c_str(), &st) != 0)
    return (fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : errno == ENOENT ? ERROR_FILE_NOT_FOUND : plat__errnotowin32(errno)), FALSE);
  if (S_ISDIR(st.st_mode)) return (fail(ERROR_ACCESS_DENIED), FALSE);
  if (S_ISREG(st.st_mode)) {
    // A read-only file stays, as on Windows: callers clear the attribute first.
    if (readonlyfile(linux)) return (fail(ERROR_ACCESS_DENIED), FALSE);
    if (deleteblocked(st)) return (fail(ERROR_SHARING_VIOLATION), FALSE);
  }
  if (::unlink(linux.c_str()) != 0) return (fail(plat__errnotowin32(errno)), FALSE);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  try {
    if (!lpFileName) return (fail(ERROR_PATH_NOT_FOUND), FALSE);
    std::string name = lpFileName;
    if (injected("DeleteFileA", name)) return FALSE;
    plat__resolved r;
    if (DWORD e = plat__pathlookuplink(name, r)) return (fail(e), FALSE);
    if (!r.exists) return (fail(ERROR_FILE_NOT_FOUND), FALSE);
    return deletefound(r.linux);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// A file named by its exact wide form (as GetLongPathNameW gives it): that entry of the folder and
// no other, never one found by another case or a listed name.
BOOL DeleteFileW(LPCWSTR lpFileName) {
  try {
    std::string exact;
    if (!lpFileName) return (fail(ERROR_PATH_NOT_FOUND), FALSE);
    if (!plat__pathofwide(lpFileName, exact)) return (fail(ERROR_INVALID_NAME), FALSE);
    if (injected("DeleteFileW", exact)) return FALSE;
    return deletefound(exact);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  try {
    if (!lpPathName) return (fail(ERROR_PATH_NOT_FOUND), FALSE);
    std::string name = lpPathName;
    if (injected("CreateDirectoryA", name)) return FALSE;
    plat__resolved r;
    if (DWORD e = plat__pathlookup(name, r)) return (fail(e), FALSE);
    if (r.exists) return (fail(ERROR_ALREADY_EXISTS), FALSE);
    mode_t mode = 0777;
    if (!plat__modefromsecurity(lpSecurityAttributes, true, 0777, mode)) return (fail(ERROR_INVALID_SECURITY_DESCR), FALSE);
    if (::mkdir(r.linux.c_str(), mode) != 0) return (fail(plat__errnotowin32(errno)), FALSE);
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  try {
    if (!lpPathName) return (fail(ERROR_PATH_NOT_FOUND), FALSE);
    std::string name = lpPathName;
    if (injected("RemoveDirectoryA", name)) return FALSE;
    plat__resolved r;
    if (DWORD e = plat__pathlookup(name, r)) return (fail(e), FALSE);
    if (!r.exists) return (fail(ERROR_FILE_NOT_FOUND), FALSE);
    if (r.linux == "/") return (fail(ERROR_ACCESS_DENIED), FALSE);
    struct stat st;
    if (::lstat(r.linux.c_str(), &st) != 0) return (fail(ERROR_FILE_NOT_FOUND), FALSE);
    if (!S_ISDIR(st.st_mode)) return (fail(ERROR_DIRECTORY), FALSE);
    if (::rmdir(r.linux.c_str()) != 0) {
      DWORD e = (errno == ENOTEMPTY || errno == EEXIST) ? ERROR_DIR_NOT_EMPTY : plat__errnotowin32(errno);
      return (fail(e), FALSE);
    }
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  uint64_t v = ftvalue(*lpFileTime);
  if (v > (uint64_t)INT64_MAX) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  // The offset in force at that moment, so a summer date reads the same in winter.
  time_t secs = (time_t)(floordiv((int64_t)v, 10000000) - kEpochDiff);
  // A listing converts each entry's date more than once, and many entries share a second: the
  // offset of the last second asked is kept, together with the zone it was found in.
  struct lastoffset {
    time_t secs = 0;
    long gmtoff = 0;
    long zone = 0;
    int daylight = 0;
    const char* names[2] = {nullptr, nullptr};
    bool valid = false;
  };
  static thread_local lastoffset last;
  long gmtoff;
  if (last.valid && last.secs == secs && last.zone == ::timezone && last.daylight == ::daylight && last.names[0] == ::tzname[0] &&
      last.names[1] == ::tzname[1]) {
    gmtoff = last.gmtoff;
  } else {
    struct tm tmv;
    if (!::localtime_r(&secs, &tmv)) return (fail(ERROR_INVALID_PARAMETER), FALSE);
    gmtoff = tmv.tm_gmtoff;
    last = lastoffset{secs, gmtoff, ::timezone, ::daylight, {::tzname[0], ::tzname[1]}, true};
  }
  int64_t shifted = (int64_t)v + (int64_t)gmtoff * 10000000;
  if (shifted < 0) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  *lpLocalFileTime = ftmake((uint64_t)shifted);
  return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime) {
  if (!lpFileTime || !lpFatDate || !lpFatTime) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  uint64_t v = ftvalue(*lpFileTime);
  if (v > (uint64_t)INT64_MAX) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  int64_t secs = (int64_t)(v / 10000000u) - kEpochDiff;
  // The answer depends on the whole second alone; a listing asks for many entries of one second.
  static thread_local int64_t lastsecs = INT64_MIN;
  static thread_local WORD lastdate = 0, lasttime = 0;
  if (secs == lastsecs) {
    *lpFatDate = lastdate;
    *lpFatTime = lasttime;
    return TRUE;
  }
  int64_t days = floordiv(secs, 86400);
  int64_t sod = secs - days * 86400;
  int64_t y;
  unsigned m, d;
  civilfromdays(days, y, m, d);
  if (y < 1980 || y > 2107) return (fail(ERROR_INVALID_PARAMETER), FALSE);
  *lpFatDate = (WORD)(((y - 1980) << 9) | (m << 5) | d);
  *lpFatTime = (WORD)(((sod / 3600) << 11) | (((sod / 60) % 60) << 5) | ((sod % 60) / 2));
  lastsecs = secs;
  lastdate = *lpFatDate;
  lasttime = *lpFatTime;
  return TRUE;
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, CreateFileA),
  PLAT_EXPORT(kernel32, ReadFile),
  PLAT_EXPORT(kernel32, WriteFile),
  PLAT_EXPORT(kernel32, SetFilePointer),
  PLAT_EXPORT(kernel32, GetFileSize),
  PLAT_EXPORT(kernel32, GetFileInformationByHandle),
  PLAT_EXPORT(kernel32, FlushFileBuffers),
  PLAT_EXPORT(kernel32, GetFinalPathNameByHandleA),
  PLAT_EXPORT(kernel32, GetFileAttributesA),
  PLAT_EXPORT(kernel32, SetFileAttributesA),
  PLAT_EXPORT(kernel32, DeleteFileA),
  PLAT_EXPORT(kernel32, DeleteFileW),
  PLAT_EXPORT(kernel32, CreateDirectoryA),
  PLAT_EXPORT(kernel32, RemoveDirectoryA),
  PLAT_EXPORT(kernel32, FileTimeToLocalFileTime),
  PLAT_EXPORT(kernel32, FileTimeToDosDateTime),
}), 0);

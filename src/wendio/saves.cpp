#include "wendio/saves.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/core/registry.h"
#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/paths.h"
#include "wendio/realnames.h"
#include "wendroot/numtext.h"
#include "wendwin/wrappers_kernel32.h"

namespace {

constexpr char kTempPrefix[] = ".~save-";
constexpr char kTempExt[] = ".tmp";

bool handleopen(HANDLE h) { return reinterpret_cast<intptr_t>(h) >= 1; }

// Win32 functions a save needs beyond the function table, bound once by name.
template <class F>
F* kernelproc(const char* name) {
  HMODULE m = LoadLibraryA("kernel32");
  return m ? reinterpret_cast<F*>(GetProcAddress(m, name)) : nullptr;
}

PFN_MoveFileExA* movefile() {
  static PFN_MoveFileExA* f = kernelproc<PFN_MoveFileExA>("MoveFileExA");
  return f;
}

PFN_GetFinalPathNameByHandleA* finalpath() {
  static PFN_GetFinalPathNameByHandleA* f = kernelproc<PFN_GetFinalPathNameByHandleA>("GetFinalPathNameByHandleA");
  return f;
}

std::atomic<int64_t> g_tempcounter{0};

// The temporary names this process is writing now (file names only: the process id and the
// counter make each one unique).
std::mutex g_inuselock;
std::vector<std::string> g_inuse;

bool inuse(const std::string& filename) {
  std::lock_guard<std::mutex> g(g_inuselock);
  for (const std::string& n : g_inuse)
    if (n == filename) return true;
  return false;
}

std::string filepart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool alldigits(const std::string& s, size_t from, size_t to) {
  if (from >= to || to - from > 10) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Whether a process has ended: false while it runs, and whenever that cannot be told (a file of a
// running save is never taken away).
bool processended(uint32_t pid) {
  static PFN_OpenProcess* open = kernelproc<PFN_OpenProcess>("OpenProcess");
  static PFN_GetExitCodeProcess* exitcode = kernelproc<PFN_GetExitCodeProcess>("GetExitCodeProcess");
  if (!open || pid == 0) return false;
  HANDLE h = open(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // No process has this id: the one that had it is gone.
  if (!h) return win____GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = STILL_ACTIVE;
  const bool ended = exitcode && exitcode(h, &code) && code != STILL_ACTIVE;
  win____CloseHandle(h);
  return ended;
}

}  // namespace

bool io__handlepath(intptr_t handle, std::string& path) {
  path.clear();
  try {
    PFN_GetFinalPathNameByHandleA* f = finalpath();
    if (!f || handle < 1) return false;
    char buf[1024];
    const DWORD n = f(reinterpret_cast<HANDLE>(handle), buf, sizeof(buf), VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof(buf)) return false;
    const size_t skip = n >= 4 && std::memcmp(buf, "\\\\?\\", 4) == 0 ? 4 : 0;
    path.assign(buf + skip, n - skip);
    return path.size() > 2;
  } catch (...) {
    path.clear();
    return false;
  }
}

bool io__savetarget(const std::string& name, std::string& real, bool& made, std::string& error) {
  real = name;
  made = false;
  try {
    const DWORD a = win____GetFileAttributesA(name.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) || !(a & FILE_ATTRIBUTE_REPARSE_POINT))
      return true;
    if (!finalpath()) return true;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = win____CreateFileA(name.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!handleopen(h)) {
      const DWORD e = win____GetLastError();
      if (e != ERROR_FILE_NOT_FOUND && e != ERROR_CANT_RESOLVE_FILENAME) return true;
      // A link that leads to no file: the save makes the file it leads to, as it replaces the file
      // of a live link, rather than putting a plain file in the link's place. Made empty here, so
      // that its name is known and the save goes beside it; a failed save takes it away again.
      h = win____CreateFileA(name.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      const DWORD e2 = handleopen(h) ? ERROR_SUCCESS : win____GetLastError();
      // Made by another save in the meantime: that file is the one to replace.
      if (e2 == ERROR_FILE_EXISTS || e2 == ERROR_SHARING_VIOLATION)
        h = win____CreateFileA(name.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      else
        made = e2 == ERROR_SUCCESS;
      if (!handleopen(h)) {
        error = io__saveerror(e2 == ERROR_SUCCESS ? win____GetLastError() : e2);
        return false;
      }
    }
    std::string found;
    io__handlepath(reinterpret_cast<intptr_t>(h), found);
    win____CloseHandle(h);
    if (found.size() > 2) {
      real = found;
    } else if (made) {
      // The file made is gone again (or cannot be named): the save fails rather than replace the
      // link.
      made = false;
      error = "File not found";
      return false;
    }
    return true;
  } catch (...) {
    real = name;
    return true;
  }
}

void io__savetargetdrop(const std::string& real) {
  // Only while it is still the empty file the save made: another save may have filled it since.
  if (io__filesize(real) == 0) io__deletefile(real);
}

std::string io__savetempname(const std::string& target) {
  const int64_t n = ++g_tempcounter;
  const std::string file = kTempPrefix + num__int64totext(static_cast<int64_t>(win____GetCurrentProcessId())) + "-" +
                           num__int64totext(n) + kTempExt;
  {
    std::lock_guard<std::mutex> g(g_inuselock);
    g_inuse.push_back(file);
  }
  return io__folderpart(target) + file;
}

void io__savetempdone(const std::string& temp) {
  const std::string file = filepart(temp);
  std::lock_guard<std::mutex> g(g_inuselock);
  for (size_t i = 0; i < g_inuse.size(); ++i)
    if (g_inuse[i] == file) {
      g_inuse[i] = g_inuse.back();
      g_inuse.pop_back();
      return;
    }
}

bool io__savetempof(const std::string& filename, uint32_t& pid) {
  pid = 0;
  const size_t p = sizeof(kTempPrefix) - 1, e = sizeof(kTempExt) - 1;
  if (filename.size() <= p + e || filename.compare(0, p, kTempPrefix) != 0 ||
      filename.compare(filename.size() - e, e, kTempExt) != 0)
    return false;
  const size_t dash = filename.find('-', p);
  if (dash == std::string::npos || !alldigits(filename, p, dash) || !alldigits(filename, dash + 1, filename.size() - e))
    return false;
  const int64_t v = num__texttoint64(filename.substr(p, dash - p));
  if (v <= 0 || v > 0xFFFFFFFFLL) return false;
  pid = static_cast<uint32_t>(v);
  return true;
}

bool io__replacefile(const std::string& temp, const std::string& target, std::string& error) {
  io__closebyname(target);
  const DWORD a = win____GetFileAttributesA(target.c_str());
  const bool isfile = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  const bool readonly = isfile && (a & FILE_ATTRIBUTE_READONLY);
  if (readonly) win____SetFileAttributesA(target.c_str(), 0);
  bool ok = false, swapped = false;
  DWORD e = ERROR_ACCESS_DENIED;
  if (isfile) {
    static PFN_ReplaceFileA* replace = kernelproc<PFN_ReplaceFileA>("ReplaceFileA");
    if (replace) {
      swapped = true;
      ok = replace(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr) != FALSE;
      if (!ok) e = win____GetLastError();
    }
  }
  // A new file, or one that went in the meantime, is a plain rename.
  if (!ok && (!swapped || e == ERROR_FILE_NOT_FOUND)) {
    PFN_MoveFileExA* move = movefile();
    ok = move && move(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) e = move ? win____GetLastError() : ERROR_ACCESS_DENIED;
  }
  if (!ok) {
    if (readonly) win____SetFileAttributesA(target.c_str(), a);
    error = io__saveerror(e);
  }
  return ok;
}

std::string io__saveerror(uint32_t code) {
  switch (code) {
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return "Bad file name";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return "Path not found";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "Out of disk space";
    default:
      return "File in use / access denied";
  }
}

namespace {

// Folders this process has cleared of leftovers in this run, in the form io__sweepsavesonce keys
// them by. A folder's leftovers come from processes that ended before the sweep (one still
// running keeps its files until it ends), so one sweep a run is enough: saves into a folder of
// thousands of files no longer read the whole folder each time.
std::mutex g_sweptlock;
std::unordered_set<std::string> g_swept;

std::string sweptkey(const std::string& folder) {
  std::string k = io__addslash(folder);
  for (char& c : k)
    if (c == '/') c = '\\';
  return k;
}

// The sweep itself; `read` tells whether the folder could be searched (it exists).
int32_t sweep(const std::string& folder, bool& read) {
  int32_t removed = 0;
  read = false;
  try {
    if (folder.empty() || !io__cachename(folder)) return 0;
    const std::string dir = io__addslash(folder);
    std::vector<std::string> found;
    WIN32_FIND_DATAA fd;
    std::memset(&fd, 0, sizeof(fd));
    HANDLE h = win____FindFirstFileA((dir + kTempPrefix + "*" + kTempExt).c_str(), &fd);
    if (!handleopen(h)) {
      read = win____GetLastError() == ERROR_FILE_NOT_FOUND;
      return 0;
    }
    read = true;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.emplace_back(fd.cFileName);
    } while (found.size() < 100000 && win____FindNextFileA(h, &fd));
    win____FindClose(h);
    const uint32_t self = win____GetCurrentProcessId();
    // A listed name is the leftover form only where the name on disk is exactly that: a user's file
    // whose name merely reads so in 1252 (a non-breaking hyphen, fullwidth digits) is not one. The
    // leftover is removed by its exact path, so a look-alike is never taken for it.
    std::string realdir;
    if (!io__realname(dir, realdir)) return 0;
    if (realdir.empty() || realdir.back() != '/') realdir += '/';
    for (const std::string& name : found) {
      uint32_t pid = 0;
      if (!io__savetempof(name, pid)) continue;
      // This process's own names are its own to judge: one it is not writing now is a leftover of
      // an ended process that had the same id.
      if (pid == self ? inuse(name) : !processended(pid)) continue;
      std::string shown;
      if (!io__shownofreal(realdir + name, shown) || io__filename(shown) != name) continue;
      io__closebyname(shown);
      win____SetFileAttributesA(shown.c_str(), 0);
      if (io__deleteexact(realdir + name)) ++removed;
    }
  } catch (...) {
  }
  return removed;
}

void marksweep(const std::string& key) {
  std::lock_guard<std::mutex> g(g_sweptlock);
  if (g_swept.size() >= 4096) g_swept.clear();  // a bound; a folder forgotten is swept once more
  g_swept.insert(key);
}

}  // namespace

int32_t io__sweepsaves(const std::string& folder) {
  bool read = false;
  const int32_t removed = sweep(folder, read);
  if (read) marksweep(sweptkey(folder));
  return removed;
}

int32_t io__sweepsavesonce(const std::string& folder) {
  try {
    const std::string key = sweptkey(folder);
    {
      std::lock_guard<std::mutex> g(g_sweptlock);
      if (g_swept.count(key)) return 0;
    }
    bool read = false;
    const int32_t removed = sweep(folder, read);
    if (read) marksweep(key);
    return removed;
  } catch (...) {
    return 0;
  }
}

bool io__readsettingsfile(const std::string& name, tstrvar buffer, std::string& error) {
  error = "Task failed";
  tstrhold hold(buffer);
  if (!hold.held()) return false;
  try {
    if (io__filesize(name) > io__settingsmax) {
      error = "File too large";
      buffer.str()->setlen(0);
      std::string backup;
      io__setaside(name, backup);
      return false;
    }
    // Read no more than the cap even when the file grew since its size was asked.
    int64_t size = 0, pos = 0;
    double date = 0;
    const bool ok = io__readfilerange(name, buffer, error, size, pos, io__settingsmax + 1, date);
    if (ok && size > io__settingsmax) {
      error = "File too large";
      buffer.str()->setlen(0);
      return false;
    }
    return ok;
  } catch (...) {
    return false;
  }
}

bool io__setaside(const std::string& name, std::string& backup) {
  backup.clear();
  try {
    PFN_MoveFileExA* move = movefile();
    if (!move || !io__backupname(name, backup)) return false;
    io__closebyname(name);
    if (move(name.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  } catch (...) {
  }
  backup.clear();
  return false;
}

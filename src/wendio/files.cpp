#include "wendio/files.h"

#include <cstring>

#include "platform/core/registry.h"
#include "wendio/filecache.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendio/saves.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendroot/obj.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers_kernel32.h"

namespace {

bool validhandle(HANDLE h) { return reinterpret_cast<intptr_t>(h) >= 1; }
HANDLE ashandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

int64_t sizeof64(HANDLE h, bool& ok) {
  DWORD high = 0;
  DWORD low = win____GetFileSize(h, &high);
  ok = !(low == INVALID_FILE_SIZE && win____GetLastError() != ERROR_SUCCESS);
  return ok ? static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low) : 0;
}

bool seek64(HANDLE h, int64_t pos) {
  LONG high = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  DWORD low = win____SetFilePointer(h, static_cast<LONG>(static_cast<uint32_t>(pos)), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && win____GetLastError() != ERROR_SUCCESS);
}

// Writes the whole buffer at the handle's position in blocks of at most 65,536 bytes; every block
// must be written whole.
bool writeall(HANDLE h, tstrbase* b) {
  const int64_t n = b->len64();
  if (n <= 0) return true;
  auto put = [h](const void* p, DWORD count) {
    DWORD done = 0;
    return win____WriteFile(h, p, count, &done, nullptr) && done == count;
  };
  if (tstr8* s8 = dynamic_cast<tstr8*>(b)) {
    for (int64_t at = 0; at < n; at += io__staging) {
      DWORD count = static_cast<DWORD>(std::min<int64_t>(io__staging, n - at));
      if (!put(s8->data + at, count)) return false;
    }
    return true;
  }
  tstr9* s9 = dynamic_cast<tstr9*>(b);
  if (!s9) return false;
  static thread_local uint8_t staging[io__staging];
  for (int64_t at = 0; at < n;) {
    int32_t got = s9->readbuf(staging, io__staging - 1, std::min<int64_t>(io__staging, n - at), at);
    if (got <= 0) return false;
    if (!put(staging, static_cast<DWORD>(got))) return false;
    at += got;
  }
  return true;
}


bool ramenabled() {
  auto f = io__gethooks().ramenabled;
  return f && f();
}

}  // namespace

// ---- Reading -------------------------------------------------------------------------------------

namespace {

// The reader behind the public forms; `date` is nil when the caller has no use for the date, and
// the handle is then asked for its size alone.
bool readpart(const std::string& name, tstrvar buffer, bool append, std::string& error, int64_t& size,
              int64_t& pos, int64_t limit, double* date) {
  error = "Task failed";
  size = 0;
  tstrhold hold(buffer);
  if (!hold.held()) return false;
  tstrbase* b = buffer.str();
  bool ok = false;
  int64_t base = append ? b->len64() : 0;
  tfilecache* slot = nullptr;
  // In replace mode the old content goes, but its block is kept for the new bytes: a reader that
  // reads the same file again sets the same length and needs no new memory.
  bool filled = false;
  try {
    if (!io__hasfilename(name)) {
      error = "File not found";
    } else if (io__isrampath(name)) {
      auto ramread = io__gethooks().ramread;
      if (!append) b->clear();
      filled = true;
      if (!ramread || !ramenabled()) error = "File not found";
      else ok = ramread(name, buffer, pos, limit, size, error);
    } else if (io__openreadnew(name, slot, error)) {
      HANDLE h = ashandle(slot->handle);
      bool sized = false;
      // Size and date from one query of the handle; the size alone when that query fails or the
      // date is not wanted.
      BY_HANDLE_FILE_INFORMATION fi;
      std::memset(&fi, 0, sizeof(fi));
      if (!date) {
        size = sizeof64(h, sized);
      } else if (win____GetFileInformationByHandle(h, &fi)) {
        size = static_cast<int64_t>((static_cast<uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow);
        sized = true;
        *date = io__filetimetodate2(fi.ftLastWriteTime);
      } else {
        size = sizeof64(h, sized);
        *date = time__now();
      }
      error = "Task failed";
      if (pos < 0) pos = 0;
      if (!sized) {
        // no size, no read
      } else if (pos >= size) {
        ok = true;
      } else if (limit == 0) {
        ok = seek64(h, pos);
      } else if (seek64(h, pos)) {
        if (limit < 0 || limit > size) limit = size;
        const int64_t expect = std::min(limit, size - pos);
        if (base + limit > io__maxread || !b->setlen(base + limit)) {
          error = "Out of memory";
        } else {
          filled = true;
          tstr8* s8 = dynamic_cast<tstr8*>(b);
          tstr9* s9 = s8 ? nullptr : dynamic_cast<tstr9*>(b);
          static thread_local uint8_t staging[io__staging];
          int64_t done = 0;
          bool failed = false;
          while (done < limit) {
            DWORD want = static_cast<DWORD>(std::min<int64_t>(io__staging, limit - done));
            uint8_t* into = s8 ? s8->data + base + done : staging;
            DWORD got = 0;
            if (!win____ReadFile(h, into, want, &got, nullptr)) {
              failed = true;
              break;
            }
            if (got == 0) break;
            if (got > want) got = want;
            if (s9 && s9->writebuf(staging, io__staging - 1, got, base + done) != static_cast<int32_t>(got)) {
              failed = true;
              break;
            }
            done += got;
          }
          pos += done;
          if (done < limit) b->setlen(base + done);
          // A read error or a file that shrank under us is a failure, never a short success.
          ok = !failed && done >= expect;
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  if (slot) io__cacherelease(*slot);
  try {
    if (!ok) b->setlen(append ? base : 0);
    else if (!filled) b->setlen(base);
  } catch (...) {
  }
  return ok;
}

}  // namespace

bool io__readfilepart(const std::string& name, tstrvar buffer, bool append, std::string& error, int64_t& size,
                      int64_t& pos, int64_t limit, double& date) {
  return readpart(name, buffer, append, error, size, pos, limit, &date);
}

bool io__readfilerange(const std::string& name, tstrvar buffer, std::string& error, int64_t& size, int64_t& pos,
                       int64_t limit, double& date) {
  return io__readfilepart(name, buffer, false, error, size, pos, limit, date);
}

bool io__readfile(const std::string& name, tstrvar buffer, std::string& error) {
  return io__readfilex(name, buffer, false, error);
}

bool io__readfilex(const std::string& name, tstrvar buffer, bool append, std::string& error) {
  int64_t size = 0, pos = 0;
  return readpart(name, buffer, append, error, size, pos, io__maxread, nullptr);
}

bool io__loadfile(const std::string& name, tstrvar buffer, std::string& error) {
  return io__readfile(name, buffer, error);
}

bool io__readtextfile(const std::string& name, std::string& text, std::string& error) {
  text.clear();
  error = "Task failed";
  tstr8* b = nullptr;
  bool ok = false;
  try {
    b = str__new();
    if (b && io__readfile(name, b, error)) {
      text = b->text();
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(b);
  return ok;
}

std::string io__readtext(const std::string& name) {
  std::string text, e;
  io__readtextfile(name, text, e);
  return text;
}

// ---- Writing -------------------------------------------------------------------------------------

bool io__writefilepart(const std::string& name, tstrvar buffer, bool replace, int64_t offset, std::string& error) {
  error = "Task failed";
  tstrhold hold(buffer);
  if (!hold.held()) return false;
  tstrbase* b = buffer.str();
  bool ok = false;
  try {
    if (!io__hasfilename(name)) {
      error = "Bad file name";
    } else if (io__isrampath(name)) {
      auto ramstore = io__gethooks().ramstore;
      ok = ramstore && ramenabled() && ramstore(name, buffer, error);
    } else if (!io__cachename(name)) {
      error = "Bad file name";
    } else {
      // Replacing: the new content goes to a temporary file beside the file itself first (through
      // a symbolic link, beside the link's target), and leftovers of killed saves there go.
      std::string real = name;
      bool made = false;
      if (replace && !io__savetarget(name, real, made, error)) return false;
      if (replace) io__sweepsavesonce(io__folderpart(real));
      const std::string target = replace ? io__savetempname(real) : name;
      tfilecache* slot = nullptr;
      bool created = false;
      if (io__openwrite(target, replace, created, slot, error)) {
        bool fresh = replace || created;
        if (created) offset = 0;
        error = "Out of disk space";
        HANDLE h = ashandle(slot->handle);
        ok = seek64(h, offset < 0 ? 0 : offset) && writeall(h, b);
        if (ok && (replace || io__cachekeepsopen())) ok = win____FlushFileBuffers(h) != FALSE;
        io__cacherelease(*slot);
        // The temporary name is never opened again: keeping its handle would hold the renamed file.
        if (replace) io__closebyname(target);
        if (ok && replace) {
          if (real != name) io__closebyname(name);
          ok = io__replacefile(target, real, error);
        }
        if (!ok && fresh) io__deletefile(target);
      } else if (replace) {
        io__deletefile(target);
      }
      if (replace) io__savetempdone(target);
      if (!ok && made) io__savetargetdrop(real);
    }
  } catch (...) {
    ok = false;
  }
  return ok;
}

bool io__writefile(const std::string& name, tstrvar buffer, std::string& error) {
  return io__writefilepart(name, buffer, true, 0, error);
}

bool io__writetextfile(const std::string& name, const std::string& text, std::string& error) {
  error = "Task failed";
  tstr8* b = nullptr;
  bool ok = false;
  try {
    b = str__newtext(text);
    if (b) ok = io__writefile(name, b, error);
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(b);
  return ok;
}

// ---- Tests and small operations --------------------------------------------------------------------

bool io__hasfilename(const std::string& name) {
  // Something after the last separator, without cutting it out.
  const size_t i = name.find_last_of("\\/");
  return i == std::string::npos ? !name.empty() : i + 1 < name.size();
}

bool io__findfile(const std::string& name) {
  try {
    WIN32_FIND_DATAA fd;
    std::memset(&fd, 0, sizeof(fd));
    HANDLE h = win____FindFirstFileA(name.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE || !validhandle(h)) return false;
    win____FindClose(h);
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } catch (...) {
    return false;
  }
}

bool io__fileexists(const std::string& name) {
  try {
    if (io__isrampath(name)) {
      auto f = io__gethooks().ramexists;
      return f && ramenabled() && f(name);
    }
    // Wildcards would make the search find any matching file.
    if (name.empty() || name[0] == '@' || io__badpathorwild(name)) return false;
    return io__driveready(name) && io__findfile(name);
  } catch (...) {
    return false;
  }
}

std::string io__notfoundtext(const std::string& name) {
  try {
    if (!io__isrampath(name) && !name.empty() && name[0] != '@' && !io__badpathorwild(name)) {
      WIN32_FIND_DATAA fd;
      HANDLE h = win____FindFirstFileA(name.c_str(), &fd);
      if (h != INVALID_HANDLE_VALUE && validhandle(h)) win____FindClose(h);
      else if (win____GetLastError() == ERROR_FILENAME_EXCED_RANGE) return "File name too long";
    }
  } catch (...) {
  }
  return "File not found";
}

int64_t io__filesize(const std::string& name) {
  tfilecache* slot = nullptr;
  bool fresh = false;
  std::string e;
  int64_t size = -1;
  try {
    if (io__openread(name, slot, fresh, e)) {
      bool ok = false;
      size = sizeof64(ashandle(slot->handle), ok);
      if (!ok) size = -1;
    }
  } catch (...) {
    size = -1;
  }
  if (slot) io__cacherelease(*slot);
  return size;
}

int64_t io__filesizeofhandle(intptr_t handle) {
  try {
    bool ok = false;
    int64_t n = sizeof64(ashandle(handle), ok);
    return ok ? n : -1;
  } catch (...) {
    return -1;
  }
}

bool io__deletefile(const std::string& name) {
  try {
    if (!io__hasfilename(name)) return true;
    if (io__isrampath(name)) {
      auto f = io__gethooks().ramdelete;
      return (f && ramenabled()) ? f(name) : true;
    }
    return io__deletediskfile(name);
  } catch (...) {
    return false;
  }
}

bool io__deletediskfile(const std::string& name) {
  try {
    if (!io__cachename(name)) return false;
    io__closebyname(name);
    if (!io__fileexists(name)) return true;
    win____SetFileAttributesA(name.c_str(), 0);
    win____DeleteFileA(name.c_str());
    return !io__fileexists(name);
  } catch (...) {
    return false;
  }
}

void io__setattributes(const std::string& name, uint32_t attributes) {
  try {
    if (io__hasfilename(name) && !io__isrampath(name)) win____SetFileAttributesA(name.c_str(), attributes);
  } catch (...) {
  }
}

bool io__samefile(const std::string& a, const std::string& b) {
  try {
    if (io__isrampath(a) || io__isrampath(b) || !io__cachename(a) || !io__cachename(b)) return false;
    auto info = [](const std::string& n, BY_HANDLE_FILE_INFORMATION& fi) {
      HANDLE h = win____CreateFileA(n.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (!validhandle(h)) return false;
      std::memset(&fi, 0, sizeof(fi));
      bool ok = win____GetFileInformationByHandle(h, &fi) != FALSE;
      win____CloseHandle(h);
      return ok;
    };
    BY_HANDLE_FILE_INFORMATION fa, fb;
    if (!info(a, fa) || !info(b, fb)) return false;
    return fa.dwVolumeSerialNumber == fb.dwVolumeSerialNumber && fa.nFileIndexHigh == fb.nFileIndexHigh &&
           fa.nFileIndexLow == fb.nFileIndexLow;
  } catch (...) {
    return false;
  }
}

bool io__copyfile(const std::string& source, const std::string& target, std::string& error) {
  error = "Task failed";
  tstr8* b = nullptr;
  std::string temp, real;
  bool ok = false, made = false;
  try {
    // The same name in any case: nothing to do. RAM-disk names ignore case; on the disk two
    // spellings may name two files, so they must be the same file.
    if (txt__equalnocase(source, target) &&
        ((io__isrampath(source) && io__isrampath(target)) || io__samefile(source, target)))
      return true;
    if (!io__fileexists(source)) {
      error = "File not found";
      return false;
    }
    // The same file under another spelling: copying would destroy it. Refused as the source's own
    // open would refuse a write of it.
    if (io__fileexists(target) && io__samefile(source, target)) {
      error = io__saveerror(ERROR_SHARING_VIOLATION);
      return false;
    }
    // A disk copy is made under a temporary name beside the target and renamed over it at the end,
    // so a failed copy leaves the old target as it was. The RAM disk has no renames: its target is
    // replaced in place.
    const bool ram = io__isrampath(target);
    if (!ram && (!io__cachename(target) || !io__hasfilename(target))) {
      error = "Bad file name";
      return false;
    }
    // As a save: through a symbolic link the link's target gets the copy.
    real = target;
    if (!ram && !io__savetarget(target, real, made, error)) return false;
    if (!ram) io__sweepsavesonce(io__folderpart(real));
    temp = ram ? target : io__savetempname(real);
    bool done = false;
    if (!io__deletefile(temp)) {
      error = "File in use / access denied";
      if (!ram) io__savetempdone(temp);
      temp.clear();  // not this copy's to delete
    } else if ((b = str__new()) != nullptr) {
      int64_t pos = 0, size = 0;
      double date = 0;
      for (;;) {
        int64_t from = pos;
        if (!io__readfilerange(source, b, error, size, pos, io__copypass, date)) break;
        if (!io__writefilepart(temp, b, false, from, error)) break;
        if (pos >= size) {
          done = true;
          break;
        }
        if (pos <= from) break;  // no progress: never loop
      }
    }
    if (done) {
      if (!ram && real != target) io__closebyname(target);
      ok = ram || io__replacefile(temp, real, error);
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(b);
  if (!ok && !temp.empty()) io__deletefile(temp);
  if (!temp.empty() && temp != target) io__savetempdone(temp);
  if (!ok && made) io__savetargetdrop(real);
  return ok;
}

bool io__backupname(const std::string& name, std::string& path) {
  path.clear();
  try {
    auto storage = io__gethooks().storagefolder;
    if (!storage) return false;
    const std::string safe = io__safefilename(name);
    static uint32_t seed = 0x2545F491u;
    for (int32_t tries = 0; tries < 100; ++tries) {
      double now = time__now();
      std::string folder;
      storage("backups\\" + time__datetext(now), folder);
      if (folder.empty()) return false;
      std::string p = io__addslash(folder) + time__stamptext(now) + safe;
      if (!io__fileexists(p)) {
        path = p;
        return true;
      }
      seed = seed * 1103515245u + 12345u;
      win____Sleep(20 + (seed >> 16) % 40);
    }
  } catch (...) {
    path.clear();
  }
  // Every name tried is taken: an existing backup is never handed out for overwriting.
  return false;
}

// ---- File times ----------------------------------------------------------------------------------

double io__filetimetodate(const FILETIME& ft) {
  FILETIME local;
  WORD d = 0, t = 0;
  if (!win____FileTimeToLocalFileTime(&ft, &local) || !win____FileTimeToDosDateTime(&local, &d, &t)) return time__now();
  return time__fromdos((static_cast<uint32_t>(d) << 16) | t);
}

double io__filetimetodate2(const FILETIME& ft) {
  try {
    return io__filetimetodate(ft);
  } catch (...) {
    return time__now();
  }
}

double io__handledate(intptr_t handle) {
  try {
    if (handle == 0) return time__now();
    BY_HANDLE_FILE_INFORMATION fi;
    std::memset(&fi, 0, sizeof(fi));
    if (!win____GetFileInformationByHandle(ashandle(handle), &fi)) return time__now();
    return io__filetimetodate2(fi.ftLastWriteTime);
  } catch (...) {
    return time__now();
  }
}

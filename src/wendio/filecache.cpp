#include "wendio/filecache.h"

#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendio/ramdisk.h"
#include "wendio/saves.h"
#include "wendroot/clock.h"
#include "wendroot/hash.h"
#include "wendroot/num.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers_kernel32.h"
#include "wendwin2/hooks.h"

namespace {

// Made on first use, so routines called during static start-up find it ready.
tfilecache* slots() {
  static tfilecache table[io__maxslots];
  return table;
}
int32_t g_size = 20;
int64_t g_nextsweep = 0;
bool g_started = false;

bool validhandle(HANDLE h) { return reinterpret_cast<intptr_t>(h) >= 1; }

HANDLE openexisting(const std::string& name, DWORD access, DWORD share) {
  return win____CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Both share modes of a read open: reading and writing, then reading only.
HANDLE openforread(const std::string& name) {
  HANDLE h = openexisting(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!validhandle(h)) h = openexisting(name, GENERIC_READ, FILE_SHARE_READ);
  return h;
}

void fillslot(tfilecache& s, const std::string& name, HANDLE h, bool writable) {
  int64_t now = time__ms64();
  s.used = true;
  s.usecount = 1;
  s.accesscount = 0;
  s.handle = reinterpret_cast<intptr_t>(h);
  s.name = name;
  s.namehash = txt__hash64(name);
  s.opentime = now;
  s.deadline = num__add64(now, io__cachelife);
  s.readable = true;
  s.writable = writable;
}

void reuse(tfilecache& s) {
  s.deadline = io__cachedeadline();
  if (s.usecount < 2147483647) ++s.usecount;
}

// Does a kept handle still hold the file its name leads to? A save (a rename over the name), a
// delete or a move since, by this program under another spelling or by another program, leaves
// the handle on a file the name no longer reaches. The path the handle's file has now answers
// that without a look-up of the name: it must be the name itself (separators and case aside).
bool stillnamed(const tfilecache& s) {
  std::string now;
  if (!io__handlepath(s.handle, now) || now.size() != s.name.size()) return false;
  // Letters compare as the layer's look-ups match them, ignoring ASCII case.
  auto fold = [](char c) { return c == '/' ? '\\' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < now.size(); ++i)
    if (fold(s.name[i]) != fold(now[i])) return false;
  return true;
}

// A kept handle of the name with the access wanted, renewed; a kept handle whose file the name
// no longer reaches is closed (or, while in use, passed by) and never handed out.
bool findreuse(const std::string& name, bool needread, bool needwrite, tfilecache*& slot) {
  int32_t i = 0;
  while (io__cachefind(name, needread, needwrite, i)) {
    tfilecache& s = slots()[i];
    if (stillnamed(s)) {
      reuse(s);
      slot = &s;
      return true;
    }
    if (s.usecount > 0) {
      // Someone is using it: look past it for another slot of the name.
      for (int32_t j = i + 1; j < g_size; ++j) {
        tfilecache& t = slots()[j];
        if (t.used && (!needread || t.readable) && (!needwrite || t.writable) && t.namehash == s.namehash &&
            txt__equalnocase(t.name, name) && stillnamed(t)) {
          reuse(t);
          slot = &t;
          return true;
        }
      }
      return false;
    }
    io__cacheslotclose(s);
  }
  return false;
}

// The create step of a write open: an existing file is opened for reading and writing; a missing
// one gets its folders made, is created and opened again.
HANDLE createstep(const std::string& name, bool& created, bool& nopath) {
  created = false;
  nopath = false;
  if (io__fileexists(name)) return openexisting(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  std::string folder = io__folderpart(name);
  if (!folder.empty() && !io__makepath(folder)) {
    nopath = true;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE c = win____CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!validhandle(c)) {
    // A drive or folder that cannot hold the file.
    DWORD e = win____GetLastError();
    if (e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME || e == ERROR_BAD_NETPATH) nopath = true;
    return INVALID_HANDLE_VALUE;
  }
  win____CloseHandle(c);
  HANDLE h = openexisting(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  if (validhandle(h)) created = true;
  return h;
}

}  // namespace

void io__start() {
  if (g_started) return;
  g_started = true;
  for (int32_t i = 0; i < g_size; ++i) io__cacheslotinit(slots()[i], i);
  io__ramdiskstart();
}

void io__stop() {
  if (!g_started) return;
  g_started = false;
  io__closeall();
  io__ramdiskstop();
}

bool io__started() { return g_started; }

void io__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    std::string k = txt__lower(key);
    if (k.size() < 7 || k.compare(0, 7, "wendio.") != 0) return;
    std::string rest = k.substr(7);
    if (rest == "ver") value = "4.00.5378";
    else if (rest == "date") value = "18nov2026";
    else if (rest == "name") value = "IO";
  } catch (...) {
    value.clear();
  }
}

void io__appinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    auto chain = win__getapphooks().infochain;
    if (chain) chain(key, value);
  } catch (...) {
    value.clear();
  }
}

void io__setcachesize(bool large) {
  int32_t n = large ? 200 : 20;
  // Slots that leave the active range are closed, slots that enter it start clear.
  for (int32_t i = n; i < g_size; ++i) io__cacheslotclose(slots()[i]);
  for (int32_t i = g_size; i < n; ++i) io__cacheslotinit(slots()[i], i);
  g_size = n;
}

int32_t io__cachesize() { return g_size; }
bool io__cachekeepsopen() { return g_size >= 21; }
int64_t io__cachedeadline() { return num__add64(time__ms64(), io__cachelife); }

bool io__cachename(const std::string& name) {
  return !name.empty() && name[0] != '@' && !io__badpathorwild(name);
}

bool io__cachefind(const std::string& name, bool needread, bool needwrite, int32_t& index) {
  index = 0;
  try {
    // The name is hashed only once a slot is in use: with nothing kept open there is no need.
    int64_t h = 0;
    bool hashed = false;
    for (int32_t i = 0; i < g_size; ++i) {
      const tfilecache& s = slots()[i];
      if (!s.used) continue;
      if (needread && !s.readable) continue;
      if (needwrite && !s.writable) continue;
      if (!hashed) {
        h = txt__hash64(name);
        hashed = true;
      }
      if (s.namehash != h || !txt__equalnocase(s.name, name)) continue;
      index = i;
      return true;
    }
  } catch (...) {
  }
  return false;
}

int32_t io__cachefreeslot() {
  for (int32_t i = 0; i < g_size; ++i)
    if (!slots()[i].used) return i;
  int32_t best = -1;
  for (int32_t i = 0; i < g_size; ++i)
    if (slots()[i].usecount <= 0 && (best < 0 || slots()[i].deadline < slots()[best].deadline)) best = i;
  if (best < 0) {
    best = 0;
    for (int32_t i = 1; i < g_size; ++i)
      if (slots()[i].deadline < slots()[best].deadline) best = i;
  }
  io__cacheslotclose(slots()[best]);
  return best;
}

tfilecache& io__cacheslot(int32_t index) {
  if (index < 0) index = 0;
  if (index >= io__maxslots) index = io__maxslots - 1;
  return slots()[index];
}

void io__cacheslotinit(tfilecache& slot, int32_t index) {
  if (slot.used && slot.handle >= 1) win____CloseHandle(reinterpret_cast<HANDLE>(slot.handle));
  slot = tfilecache();
  slot.slotindex = index;
}

bool io__cacheslotused(const tfilecache& slot) { return slot.used; }

void io__cacheslotclose(tfilecache& slot) {
  int32_t index = slot.slotindex;
  intptr_t h = slot.handle;
  // The name's room stays with the slot for the next file it holds.
  std::string room = std::move(slot.name);
  room.clear();
  slot = tfilecache();
  slot.name = std::move(room);
  slot.slotindex = index;
  if (h >= 1) win____CloseHandle(reinterpret_cast<HANDLE>(h));
}

void io__closeall() {
  for (int32_t i = 0; i < g_size; ++i)
    if (slots()[i].used) io__cacheslotclose(slots()[i]);
}

void io__closebyname(const std::string& name) {
  if (!io__cachekeepsopen()) return;
  try {
    int64_t h = txt__hash64(name);
    for (int32_t i = 0; i < g_size; ++i) {
      tfilecache& s = slots()[i];
      if (s.used && s.namehash == h && txt__equalnocase(s.name, name)) io__cacheslotclose(s);
    }
  } catch (...) {
  }
}

void io__cacherelease(tfilecache& slot) {
  if (!slot.used) return;
  if (slot.usecount > 0) --slot.usecount;
  if (slot.usecount == 0) g_nextsweep = 0;
  if (!io__cachekeepsopen()) io__cacheslotclose(slot);
}

int32_t io__cacheopencount() {
  int32_t n = 0;
  for (int32_t i = 0; i < io__maxslots; ++i)
    if (slots()[i].used && slots()[i].handle >= 1) ++n;
  return n;
}

bool io__openread(const std::string& name, tfilecache*& slot, bool& newlyopened, std::string& error) {
  error = "Task failed";
  newlyopened = false;
  slot = nullptr;
  try {
    if (io__cachename(name) && findreuse(name, false, false, slot)) return true;
    if (!io__openreadnew(name, slot, error)) return false;
    newlyopened = true;
    return true;
  } catch (...) {
    slot = nullptr;
    return false;
  }
}

bool io__openreadnew(const std::string& name, tfilecache*& slot, std::string& error) {
  error = "Task failed";
  slot = nullptr;
  try {
    if (!io__cachename(name)) {
      error = "Bad file name";
      return false;
    }
    if (findreuse(name, true, false, slot)) return true;
    // A plain disk name is opened straight away: the open itself finds the file, and only a failed
    // open needs the separate look that tells a missing file from one held open by this program.
    // (A cache name is never empty, special or bad: the checks above cover those.)
    const bool plain = !io__isrampath(name) && io__driveready(name);
    HANDLE h = plain ? openforread(name) : INVALID_HANDLE_VALUE;
    if (!validhandle(h)) {
      if (!io__fileexists(name)) {
        // A symbolic link that leads to no file: the cause is known.
        const DWORD a = plain ? win____GetFileAttributesA(name.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) && !(a & FILE_ATTRIBUTE_DIRECTORY))
          error = "File not found";
        return false;
      }
      if (!plain) h = openforread(name);
      if (!validhandle(h)) {
        io__closebyname(name);
        h = openforread(name);
      }
    }
    if (!validhandle(h)) {
      error = "File in use / access denied";
      return false;
    }
    int32_t i = io__cachefreeslot();
    fillslot(slots()[i], name, h, false);
    slot = &slots()[i];
    return true;
  } catch (...) {
    slot = nullptr;
    return false;
  }
}

bool io__openwrite(const std::string& name, bool replace, bool& created, tfilecache*& slot, std::string& error) {
  error = "Task failed";
  created = false;
  slot = nullptr;
  try {
    if (!io__cachename(name)) {
      error = "Bad file name";
      return false;
    }
    // Replace mode starts from no file. The whole-file writer only asks for it on a temporary name
    // beside its target, so the target itself is never deleted before its new content is safe.
    if (replace && !io__deletefile(name)) {
      error = "File in use / access denied";
      return false;
    }
    if (findreuse(name, false, true, slot)) return true;
    bool nopath = false;
    HANDLE h = createstep(name, created, nopath);
    if (!validhandle(h) && !nopath) {
      io__closebyname(name);
      h = createstep(name, created, nopath);
    }
    if (!validhandle(h)) {
      error = nopath ? "Path not found" : "File in use / access denied";
      return false;
    }
    int32_t i = io__cachefreeslot();
    fillslot(slots()[i], name, h, true);
    slot = &slots()[i];
    return true;
  } catch (...) {
    slot = nullptr;
    return false;
  }
}

void io__sweepcache() {
  try {
    if (!time__due(g_nextsweep)) return;
    int64_t now = time__ms64();
    for (int32_t i = 0; i < g_size; ++i) {
      tfilecache& s = slots()[i];
      if (s.used && s.usecount <= 0 && s.deadline != 0 && s.deadline < now) io__cacheslotclose(s);
    }
    time__setdue(g_nextsweep, io__sweepevery);
  } catch (...) {
  }
}

int64_t io__nextsweep() { return g_nextsweep; }

int64_t io__sweepneed() {
  int64_t first = INT64_MAX;
  for (int32_t i = 0; i < g_size; ++i) {
    const tfilecache& s = slots()[i];
    if (s.used && s.usecount <= 0 && s.deadline != 0) first = std::min(first, num__add64(s.deadline, 1));
  }
  return first == INT64_MAX ? first : std::max(first, g_nextsweep);
}

// Folder listings. A search reads the folder's names once (no descriptor stays open between calls)
// and gives them in a stable order: "." and "..", then names ignoring case. Each entry's status is
// taken when it is handed out, so an entry removed meanwhile is passed over.
#include "platform/kernel32/kernel32_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing_files.h"
#include "platform/core/writeaccess.h"
#include "platform/kernel32/kernel32_files.h"

namespace {

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// Where an entry's status comes from: a name in the searched folder, the folder itself ("."), its
// parent (".."), or a whole path of its own (a search for one name).
enum entrykind : uint8_t { kinfolder, kself, kparent, kpath };

struct entry {
  std::string name;    // name handed out (1252)
  std::string linux;   // the Linux name in the folder, or the whole path for kpath
  std::string folded;  // the name with ASCII letters in lower case, for the order
  uint64_t key = 0;    // the first eight bytes of `folded`, so most comparisons need no string
  entrykind kind = kinfolder;
  const plat__resolved* known = nullptr;  // a lookup that took the status already (first entry only)
};

struct findobject : plat__object {
  std::vector<entry> entries;
  size_t next = 0;
  uint64_t mountview = 0;  // the mount table as the search began
  std::string base;        // the searched folder ("" for the root)
  std::string up;          // its parent
  std::string path;        // room for the path of the entry being handed out
};

bool fill(findobject& f, const entry& e, WIN32_FIND_DATAA* data) {
  DWORD a;
  struct stat st;
  FILETIME created;
  const std::string* linux = &f.path;
  std::string lname;
  const std::string* name = &e.linux;
  switch (e.kind) {
    case kinfolder:
      f.path.assign(f.base).append(1, '/').append(e.linux);
      break;
    case kself:
      linux = &f.base;
      name = &e.name;
      break;
    case kparent:
      linux = &f.up;
      name = &e.name;
      break;
    case kpath: {
      linux = &e.linux;
      const size_t slash = e.linux.find_last_of('/');
      lname = slash == std::string::npos ? e.linux : e.linux.substr(slash + 1);
      name = &lname;
      break;
    }
  }
  if (!plat__fileinfo(*linux, *name, a, st, created, e.known, f.mountview)) return false;
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = a;
  data->ftCreationTime = created;
  data->ftLastAccessTime = plat__filetime(st.st_atim);
  data->ftLastWriteTime = plat__filetime(st.st_mtim);
  // Sizes only for regular files: a device or FIFO has no size a reader could rely on.
  if (S_ISREG(st.st_mode)) {
    data->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    data->nFileSizeLow = (DWORD)((uint64_t)st.st_size & 0xFFFFFFFFu);
  }
  size_t n = std::min(e.name.size(), (size_t)MAX_PATH - 1);
  std::memcpy(data->cFileName, e.name.data(), n);
  return true;
}

// Hands out the next entry that still exists.
bool advance(findobject& f, WIN32_FIND_DATAA* data) {
  while (f.next < f.entries.size()) {
    const entry& e = f.entries[f.next++];
    if (fill(f, e, data)) return true;
  }
  return false;
}

bool matchfrom(const std::string& n, const std::string& p, size_t i, size_t j, std::vector<signed char>& memo) {
  const size_t cols = p.size() + 1;
  signed char& m = memo[i * cols + j];
  if (m >= 0) return m != 0;
  bool r;
  if (j == p.size()) {
    r = i == n.size();
  } else if (p[j] == '*') {
    r = matchfrom(n, p, i, j + 1, memo) || (i < n.size() && matchfrom(n, p, i + 1, j, memo));
  } else if (p[j] == '?') {
    // One character; none at the end of the name or before a dot.
    r = (i < n.size() && matchfrom(n, p, i + 1, j + 1, memo)) ||
        ((i == n.size() || n[i] == '.') && matchfrom(n, p, i, j + 1, memo));
  } else {
    r = i < n.size() && lowerascii(n[i]) == lowerascii(p[j]) && matchfrom(n, p, i + 1, j + 1, memo);
  }
  m = r ? 1 : 0;
  return r;
}

bool plainmatch(const std::string& name, const std::string& pattern) {
  std::vector<signed char> memo((name.size() + 1) * (pattern.size() + 1), -1);
  return matchfrom(name, pattern, 0, 0, memo);
}

std::string foldascii(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = lowerascii(c);
  return r;
}

// The first eight bytes of a text as one number that orders as the bytes do (zeros past its end).
uint64_t prefixkey(const std::string& s) {
  uint64_t k = 0;
  for (size_t i = 0; i < 8; ++i) k = (k << 8) | (i < s.size() ? (unsigned char)s[i] : 0u);
  return k;
}

// Names compared byte by byte ignoring ASCII case (a name before its longer extensions), then by
// Linux name; "." and ".." first. `folded` holds each name folded once.
bool sortsbefore(const entry& a, const entry& b) {
  if (a.kind != b.kind && (a.kind == kself || a.kind == kparent || b.kind == kself || b.kind == kparent))
    return a.kind == kself || (a.kind == kparent && b.kind != kself);
  if (a.key != b.key) return a.key < b.key;
  const int c = a.folded.compare(b.folded);
  if (c != 0) return c < 0;
  return a.linux < b.linux;
}

HANDLE failed(DWORD code) {
  plat__setlasterror(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool plat__wildmatch(const std::string& name, const std::string& pattern) {
  // Names and patterns are single path components; longer texts are never a match.
  if (name.size() > 1024 || pattern.size() > 1024) return false;
  // "*" and "*.*" take every name.
  if (pattern == "*" || pattern == "*.*") return true;
  if (plainmatch(name, pattern)) return true;
  // "x.*" also takes a name with no dot at all ("*.*" is everything).
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return plainmatch(name, pattern.substr(0, pattern.size() - 2));
  // "x." takes names without an extension.
  if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string::npos)
    return plainmatch(name, pattern.substr(0, pattern.size() - 1));
  return false;
}

namespace kernel32 {

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  try {
    if (!lpFileName || !lpFindFileData) return failed(ERROR_INVALID_PARAMETER);
    std::string pattern = lpFileName;
    DWORD inj = 0;
    if (plat__filemustfail("FindFirstFileA", pattern, inj)) return failed(inj);
    plat__winpath wp;
    if (DWORD e = plat__pathsplit(pattern, wp, true)) return failed(e);
    if (wp.parts.empty() || wp.trailing) return failed(ERROR_FILE_NOT_FOUND);
    std::string last = wp.parts.back();
    if (last.size() >= MAX_PATH) return failed(ERROR_FILENAME_EXCED_RANGE);
    const bool onename = last.find_first_of("*?") == std::string::npos;
    auto obj = std::make_shared<findobject>();
    // A listing of many entries takes the read-only answer from their status where it can.
    if (!onename) obj->mountview = plat__mountview();
    // One name that exists: its folder exists too, so that needs no looking up of its own.
    plat__resolved r;
    const bool direct = onename && plat__pathresolve(wp, r) == 0 && r.exists;
    plat__winpath folderpath = wp;
    folderpath.parts.pop_back();
    folderpath.trailing = false;
    plat__resolved folder;
    if (!direct) {
      DWORD e = plat__pathresolve(folderpath, folder);
      if (e) return failed(e == ERROR_ACCESS_DENIED ? e : ERROR_PATH_NOT_FOUND);
      struct stat st;
      if (!folder.exists || ::stat(folder.linux.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return failed(ERROR_PATH_NOT_FOUND);
    }

    if (onename) {
      // One name: the entry itself, found as lookups find it (a missing "Name.lnk" may be a
      // "Name.desktop" shortcut).
      plat__resolved found;
      if (direct) {
        size_t slash = r.linux.find_last_of('/');
        obj->entries.push_back({plat__nametowin(r.linux.substr(slash + 1)), r.linux, {}, 0, kpath, &r});
      } else if (plat__pathlookuplink(pattern, found) == 0 && found.exists) {
        obj->entries.push_back({last, found.linux, {}, 0, kpath, nullptr});
      } else {
        return failed(ERROR_FILE_NOT_FOUND);
      }
    } else {
      DIR* d = ::opendir(folder.linux.c_str());
      if (!d) return failed(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      std::string& base = obj->base;
      base = folder.linux == "/" ? "" : folder.linux;
      if (!base.empty()) {
        // Every folder but a drive's root lists itself and its parent.
        size_t slash = base.find_last_of('/');
        obj->up = slash == 0 ? "/" : base.substr(0, slash);
        if (plat__wildmatch(".", last)) obj->entries.push_back({".", {}, {}, 0, kself, nullptr});
        if (plat__wildmatch("..", last)) obj->entries.push_back({"..", {}, {}, 0, kparent, nullptr});
      }
      while (dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        // Names a listing leaves out: "\", ":" and control characters, or too long in Windows form.
        bool listable = n[0] != 0;
        for (const char* c = n; *c && listable; ++c)
          listable = *c != '\\' && *c != ':' && (unsigned char)*c >= 32 && (unsigned char)*c != 127;
        if (!listable) continue;
        std::string ln = n;
        std::string w = plat__nametowin(ln);
        if (w.size() >= MAX_PATH || !plat__wildmatch(w, last)) continue;
        obj->entries.push_back({std::move(w), std::move(ln), {}, 0, kinfolder, nullptr});
      }
      ::closedir(d);
      // The order is found on indices, so the entries themselves move only once.
      std::vector<entry>& all = obj->entries;
      for (entry& e : all) {
        e.folded = foldascii(e.name);
        e.key = prefixkey(e.folded);
      }
      std::vector<uint32_t> order(all.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
      std::sort(order.begin(), order.end(), [&all](uint32_t a, uint32_t b) { return sortsbefore(all[a], all[b]); });
      std::vector<entry> sorted;
      sorted.reserve(all.size());
      for (uint32_t i : order) sorted.push_back(std::move(all[i]));
      all.swap(sorted);
    }
    const bool any = advance(*obj, lpFindFileData);
    if (!obj->entries.empty()) obj->entries.front().known = nullptr;  // `r` does not outlive this call
    if (!any) return failed(ERROR_FILE_NOT_FOUND);
    uintptr_t h = plat__handleadd(obj);
    plat__setlasterror(ERROR_SUCCESS);
    return plat__tohandle<HANDLE>(h);
  } catch (...) {
    return failed(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto f = plat__handleas<findobject>(hFindFile);
  if (!f) return (plat__setlasterror(ERROR_INVALID_HANDLE), FALSE);
  if (!lpFindFileData) return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  if (!advance(*f, lpFindFileData)) return (plat__setlasterror(ERROR_NO_MORE_FILES), FALSE);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  uintptr_t v = plat__handlevalue(hFindFile);
  if (!plat__handleas<findobject>(hFindFile) || !plat__handleremove(v))
    return (plat__setlasterror(ERROR_INVALID_HANDLE), FALSE);
  return TRUE;
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, FindFirstFileA),
  PLAT_EXPORT(kernel32, FindNextFileA),
  PLAT_EXPORT(kernel32, FindClose),
}), 0);

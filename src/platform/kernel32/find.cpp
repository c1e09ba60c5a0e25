// Folder listings, and the long form of a path (the names its folders list). A search reads the
// folder's names once (no descriptor stays open between calls) and gives them in a stable order:
// "." and "..", then names ignoring case. Each entry's status is taken when it is handed out, so an
// entry removed meanwhile is passed over, and so is a link that leads nowhere.
#include "platform/kernel32/kernel32_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/namecache.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing_files.h"
#include "platform/core/winnames.h"
#include "platform/core/writeaccess.h"
#include "platform/kernel32/kernel32_files.h"

namespace {

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// Where an entry's status comes from: a name in the searched folder, the folder itself ("."), its
// parent (".."), or a whole path of its own (a search for one name).
enum entrykind : uint8_t { kinfolder, kself, kparent, kpath };

// One entry of a search. Its names are kept in the search's pool of text, so an entry is a few
// numbers that sort and move without allocations.
struct entry {
  uint32_t nameat = 0, namelen = 0;    // name handed out (1252)
  uint32_t linuxat = 0, linuxlen = 0;  // the Linux name in the folder, or the whole path for kpath
  uint64_t key = 0, key2 = 0;          // bytes 0-7 and 8-15 of the name, letters folded to lower case
  entrykind kind = kinfolder;
  const plat__resolved* known = nullptr;  // a lookup that took the status already (first entry only)
};

struct findobject : plat__object {
  std::vector<entry> entries;
  std::string pool;        // the names of every entry
  size_t next = 0;
  uint64_t mountview = 0;  // the mount table as the search began
  std::string base;        // the searched folder ("" for the root)
  std::string up;          // its parent
  std::string path;        // room for the path of the entry being handed out

  std::string_view name(const entry& e) const { return std::string_view(pool).substr(e.nameat, e.namelen); }
  std::string_view linux(const entry& e) const { return std::string_view(pool).substr(e.linuxat, e.linuxlen); }

  // Adds an entry; `linuxname` equal to `winname` shares its bytes.
  void add(std::string_view winname, std::string_view linuxname, entrykind kind, const plat__resolved* known) {
    entry e;
    e.nameat = (uint32_t)pool.size();
    e.namelen = (uint32_t)winname.size();
    pool.append(winname);
    if (linuxname == winname) {
      e.linuxat = e.nameat;
    } else {
      e.linuxat = (uint32_t)pool.size();
      pool.append(linuxname);
    }
    e.linuxlen = (uint32_t)linuxname.size();
    e.kind = kind;
    e.known = known;
    entries.push_back(e);
  }
};

// Fills `data` for the entry at the Linux path `linux` (`name` there, for the attributes) listed
// as `winname`; false when it is gone.
bool filldata(const std::string& linux, std::string_view name, std::string_view winname, const plat__resolved* known,
              uint64_t mountview, WIN32_FIND_DATAA* data) {
  DWORD a;
  struct stat st;
  FILETIME created;
  if (!plat__fileinfo(linux, name, a, st, created, known, mountview)) return false;
  // A link that leads nowhere (its target missing, or a ring of links) is neither a file nor a
  // folder: nothing could be opened or listed through it, so it is passed over.
  if (S_ISLNK(st.st_mode)) return false;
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
  size_t n = std::min(winname.size(), (size_t)MAX_PATH - 1);
  std::memcpy(data->cFileName, winname.data(), n);
  return true;
}

bool fill(findobject& f, const entry& e, WIN32_FIND_DATAA* data) {
  const std::string* linux = &f.path;
  std::string_view name = f.linux(e);
  switch (e.kind) {
    case kinfolder:
      f.path.assign(f.base).append(1, '/').append(f.linux(e));
      break;
    case kself:
      linux = &f.base;
      name = f.name(e);
      break;
    case kparent:
      linux = &f.up;
      name = f.name(e);
      break;
    case kpath: {
      f.path.assign(f.linux(e));
      const size_t slash = name.find_last_of('/');
      if (slash != std::string_view::npos) name = name.substr(slash + 1);
      break;
    }
  }
  return filldata(*linux, name, f.name(e), e.known, f.mountview, data);
}

// Hands out the next entry that still exists.
bool advance(findobject& f, WIN32_FIND_DATAA* data) {
  while (f.next < f.entries.size()) {
    const entry& e = f.entries[f.next++];
    if (fill(f, e, data)) return true;
  }
  return false;
}

bool matchfrom(std::string_view n, std::string_view p, size_t i, size_t j, std::vector<signed char>& memo) {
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

bool plainmatch(std::string_view name, std::string_view pattern) {
  std::vector<signed char> memo((name.size() + 1) * (pattern.size() + 1), -1);
  return matchfrom(name, pattern, 0, 0, memo);
}

// Eight bytes of a name from `from` on, letters folded, as one number that orders as the bytes do
// (zeros past its end).
uint64_t foldedkey(std::string_view s, size_t from) {
  uint64_t k = 0;
  for (size_t i = from; i < from + 8; ++i) k = (k << 8) | (i < s.size() ? (unsigned char)lowerascii(s[i]) : 0u);
  return k;
}

// Names compared byte by byte ignoring ASCII case (a name before its longer extensions), then by
// Linux name; "." and ".." first. The first sixteen bytes are settled by the keys.
bool sortsbefore(const findobject& f, const entry& a, const entry& b) {
  if (a.kind != b.kind && (a.kind == kself || a.kind == kparent || b.kind == kself || b.kind == kparent))
    return a.kind == kself || (a.kind == kparent && b.kind != kself);
  if (a.key != b.key) return a.key < b.key;
  if (a.key2 != b.key2) return a.key2 < b.key2;
  const std::string_view x = f.name(a), y = f.name(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 16; i < n; ++i) {
    const unsigned char p = (unsigned char)lowerascii(x[i]), q = (unsigned char)lowerascii(y[i]);
    if (p != q) return p < q;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return f.linux(a) < f.linux(b);
}

// Length of a folder's Windows path ("C:" and "\name" for each name).
size_t winlength(const plat__winpath& folder) {
  size_t n = 2;
  for (const auto& p : folder.parts) n += 1 + p.size();
  return n;
}

// Where the last "\" or "/" is; npos when there is none.
size_t lastseparator(std::string_view s) {
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == '\\' || s[i] == '/') return i;
  return std::string_view::npos;
}

// Is a character one Windows refuses in names, or a wildcard? All of them lie in 32-127: one bit
// each in two words.
constexpr bool winrefused(unsigned char c) {
  constexpr uint64_t low = (1ull << '"') | (1ull << '*') | (1ull << ':') | (1ull << '<') | (1ull << '>') | (1ull << '?');
  constexpr uint64_t high = 1ull << ('|' - 64);
  return c < 64 ? (low >> c) & 1 : c < 128 && (high >> (c - 64)) & 1;
}

// Does a name hold a character Windows refuses in names, or a wildcard?
bool haswinrefused(std::string_view name) {
  for (char ch : name)
    if (winrefused(static_cast<unsigned char>(ch))) return true;
  return false;
}

// The entry a search names by its exact Linux spelling, where the Windows reading of the text would
// refuse it or take it as a pattern: "C:/path" with the path as Linux writes it ("\" is then part
// of a name), or a last name holding characters Windows refuses or wildcards, in a folder found as
// lookups find it. Linux names may hold all of these; Windows names never do, so no Windows search
// is read otherwise.
// `k` is where the pattern's last separator is (npos when none).
bool exactlinux(const std::string& pattern, size_t k, plat__resolved& out) {
  if (pattern.size() < 3 || (pattern[0] != 'C' && pattern[0] != 'c') || pattern[1] != ':') return false;
  struct stat st;
  if (pattern[2] == '/' && pattern.size() > 3 && pattern.back() != '/' && ::lstat(pattern.c_str() + 2, &st) == 0) {
    out.linux = pattern.substr(2);
  } else {
    if (k == std::string::npos || k + 1 >= pattern.size()) return false;
    const std::string_view name = std::string_view(pattern).substr(k + 1);
    if (name == "." || name == ".." || !haswinrefused(name)) return false;
    plat__resolved folder;
    if (plat__pathlookup(k <= 2 ? std::string("C:\\") : pattern.substr(0, k), folder) != 0 || !folder.exists) return false;
    out.linux = (folder.linux == "/" ? "" : folder.linux) + "/";
    out.linux.append(name);
    if (::lstat(out.linux.c_str(), &st) != 0) return false;
  }
  const size_t slash = out.linux.find_last_of('/');
  out.parent = slash == 0 ? "/" : out.linux.substr(0, slash);
  out.exists = true;
  return true;
}

// The entry a one-name search names when read with "\" inside the last name rather than as a
// separator ("C:\music\AC\DC.mp3" as the file "AC\DC.mp3" of /music): Linux names may hold "\",
// and lists written on Linux spell them so. Tried only when the usual reading names nothing.
bool backslashed(const std::string& pattern, plat__resolved& out) {
  std::vector<size_t> seps;
  for (size_t i = 2; i < pattern.size(); ++i)
    if (pattern[i] == '\\' || pattern[i] == '/') seps.push_back(i);
  for (size_t j = seps.size() >= 2 ? seps.size() - 1 : 0; j-- > 0 && seps.size() - j <= 8;) {
    const std::string name = pattern.substr(seps[j] + 1);
    if (name.find('/') != std::string::npos) break;
    plat__resolved folder;
    struct stat st;
    if (plat__pathlookup(seps[j] <= 2 ? std::string("C:\\") : pattern.substr(0, seps[j]), folder) != 0 ||
        !folder.exists)
      continue;
    out = plat__resolved();
    out.parent = folder.linux;
    out.linux = (folder.linux == "/" ? "" : folder.linux) + "/" + name;
    if (::lstat(out.linux.c_str(), &st) == 0) {
      out.exists = true;
      return true;
    }
  }
  return false;
}

HANDLE failed(DWORD code) {
  plat__setlasterror(code);
  return INVALID_HANDLE_VALUE;
}

// Does a text hold a byte refused anywhere in a plain path: a control character, a wildcard or a
// character Windows refuses in names? Sixteen bytes a step.
bool anyrefused(const char* p, size_t n) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  using mask16 = signed char __attribute__((vector_size(16)));
  auto refused = [](bytes16 c) {
    return (c < 32) | (c == 127) | (c == '"') | (c == '*') | (c == ':') | (c == '<') | (c == '>') | (c == '?') |
           (c == '|');
  };
  mask16 any = {};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    bytes16 c;
    std::memcpy(&c, p + i, 16);
    any |= refused(c);
  }
  if (i < n) {
    bytes16 c = {};  // zeros past the end would count: the tail is padded with a plain byte
    for (size_t k = 0; k < 16; ++k) c[k] = 'a';
    std::memcpy(&c, p + i, n - i);
    any |= refused(c);
  }
  uint64_t half[2];
  std::memcpy(half, &any, 16);
  return (half[0] | half[1]) != 0;
}

// Does a text hold a control character?
bool anycontrol(std::string_view t) {
  bool any = false;
  for (char ch : t) {
    const unsigned char c = static_cast<unsigned char>(ch);
    any |= (c < 32) | (c == 127);
  }
  return any;
}

// The longest "C:/..." text the long form reads by its Linux spelling without a look.
constexpr size_t klinuxlongest = 4096;

// A plain drive path's text as its Linux path ("/" separating) in `linux`, with the place of its
// last "/" (0 for a name in the root); false when the text is no such path.
bool plainlinux(const char* text, std::string& linux, size_t& lastsep) {
  const size_t n = ::strnlen(text, MAX_PATH);
  if (n < 4 || n >= MAX_PATH || (text[0] != 'C' && text[0] != 'c') || text[1] != ':' || text[2] != '\\') return false;
  linux.assign(text + 2, n - 2);
  char* const p = linux.data();
  const size_t len = linux.size();
  // Bytes refused anywhere (control characters, wildcards and those Windows refuses in names), and
  // "\" made "/": passes the compiler does many bytes at a time. Then the separators alone.
  if (anyrefused(p, len)) return false;
  for (size_t i = 0; i < len; ++i) p[i] = p[i] == '\\' ? '/' : p[i];
  // The names between separators must be names: not empty, "." or "..".
  auto plainname = [p](size_t from, size_t to) {
    const size_t l = to - from;
    return l > 0 && !(p[from] == '.' && (l == 1 || (l == 2 && p[from + 1] == '.')));
  };
  p[0] = '/';
  size_t start = 1;
  lastsep = 0;
  while (const void* f = start < len ? std::memchr(p + start, '/', len - start) : nullptr) {
    const size_t i = static_cast<size_t>(static_cast<const char*>(f) - p);
    if (!plainname(start, i)) return false;
    start = i + 1;
    lastsep = i;
  }
  return plainname(start, len);
}

// Room a thread keeps for searches by a plain path (below): they take no memory of their own but
// their find object. A thread's room is destroyed with its other thread objects, before the exit
// handlers of a program that ends by exit() run; a search made by such a handler (settings saved
// at exit) takes the general reading instead.
thread_local bool g_plainroomgone = false;
struct plainroom {
  std::string linux, parent, name, win;
  plat__resolved found;
  ~plainroom() { g_plainroomgone = true; }
};

// A search for one entry by a plain drive path ("C:\folder\name": names between single "\" or "/",
// no "." or "..", no wildcards or characters Windows refuses, shorter than MAX_PATH) that exists
// exactly as spelt, the way the product names its files. The general reading below takes such a
// path apart into names, finds that the whole Linux path exists as written, and lists the entry
// under its folder's Windows name with the status its lookup took; this does the same straight from
// the text. False when the text is not such a path or names nothing as spelt: the general reading
// then decides. True with `out` the search's handle, or INVALID_HANDLE_VALUE with the last error set;
// `entrypath` (when given) then holds the entry's Linux path.
bool plainonename(const char* text, WIN32_FIND_DATAA* data, HANDLE& out, std::string* entrypath) {
  if (g_plainroomgone) return false;
  thread_local plainroom room;
  std::string& linux = room.linux;
  size_t lastsep = 0;
  if (!plainlinux(text, linux, lastsep)) return false;
  plat__resolved& found = room.found;
  if (!plat__pathstatus(linux.c_str(), found)) return false;
  if (lastsep == 0) room.parent.assign(1, '/');
  else room.parent.assign(linux, 0, lastsep);
  room.name.assign(linux, lastsep + 1);
  uint64_t mountview = 0;
  if (plat__nameplain(room.name)) {
    room.win = room.name;
  } else if (!plat__namecachewinname(room.parent, room.name, room.win, &mountview)) {
    return false;  // the folder went meanwhile: the general reading tells what the path names now
  }
  // The whole Windows path must fit MAX_PATH: the folder's part is the text's (its names were
  // found as written).
  if (lastsep + 2 + 1 + room.win.size() >= MAX_PATH) {
    out = failed(ERROR_FILENAME_EXCED_RANGE);
    return true;
  }
  if (!filldata(linux, room.name, room.win, &found, mountview, data)) {
    out = failed(ERROR_FILE_NOT_FOUND);
    return true;
  }
  if (entrypath) *entrypath = linux;
  // Nothing more to hand out: the find object is empty.
  out = plat__tohandle<HANDLE>(plat__handleadd(std::make_shared<findobject>()));
  plat__setlasterror(ERROR_SUCCESS);
  return true;
}

}  // namespace

bool plat__wildmatch(std::string_view name, const std::string& pattern) {
  // Names and patterns are single path components; longer texts are never a match.
  if (name.size() > 1024 || pattern.size() > 1024) return false;
  // "*" and "*.*" take every name.
  if (pattern == "*" || pattern == "*.*") return true;
  if (plainmatch(name, pattern)) return true;
  // "x.*" also takes a name with no dot at all ("*.*" is everything).
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return plainmatch(name, pattern.substr(0, pattern.size() - 2));
  // "x." takes names without an extension.
  if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string_view::npos)
    return plainmatch(name, pattern.substr(0, pattern.size() - 1));
  return false;
}

namespace {

// Opens the folder a listing reads. It is read through this one descriptor, and its status (`st`) is
// taken of that descriptor, so the names and the Windows names the folder name cache gives them are
// of the folder read, even when the path names another one by now; the cache is told before the
// names are read, and `give` says whether it takes them (rather than reading the folder again
// itself). nullptr, with the last error set, when the folder cannot be read. Kept out of the
// search's body, which lists large folders.
[[gnu::noinline]] DIR* openlisting(const std::string& linux, struct stat& st, bool& give) {
  const int fd = ::open(linux.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && ::fstat(fd, &st) == 0) {
    give = plat__namecachelistbegin(fd, st);
    if (DIR* d = ::fdopendir(fd)) return d;
  }
  const int err = errno;
  if (fd >= 0) {
    if (give) {
      std::vector<std::string> wins;
      plat__namecachelistnames(fd, st, {}, {}, {}, {}, wins);  // the cache forgets the folder
    }
    ::close(fd);
  }
  plat__setlasterror(err == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
  return nullptr;
}

// FindFirstFileA's search; `entrypath`, when given, receives the Linux path of the entry a search
// for one entry found ("" for a listing).
HANDLE firstfile(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData, std::string* entrypath) {
  try {
    if (entrypath) entrypath->clear();
    HANDLE plain;
    if (plainonename(lpFileName, lpFindFileData, plain, entrypath)) return plain;
    std::string pattern = lpFileName;
    // A Linux name spelled exactly, even with characters a Windows name cannot hold or wildcards,
    // is the entry itself, under the name its folder lists (no Windows name holds those, so no
    // Windows search reads otherwise). Only a search of the whole folder ("*", "*.*") still lists
    // everything, with that entry first.
    plat__resolved exact;
    const size_t lastsep = lastseparator(pattern);
    const std::string_view lastname = std::string_view(pattern).substr(lastsep == std::string::npos ? 0 : lastsep + 1);
    const bool whole = lastname == "*" || lastname == "*.*";
    std::string exactwin;
    if (exactlinux(pattern, lastsep, exact)) {
      // Its Windows path must fit MAX_PATH, whatever the length of the Linux spelling.
      exactwin = plat__winnamein(exact.parent, exact.linux.substr(exact.linux.find_last_of('/') + 1));
      if (plat__pathtowin(exact.parent).size() + 1 + exactwin.size() >= MAX_PATH)
        return failed(ERROR_FILENAME_EXCED_RANGE);
    }
    auto exactonly = [&]() {
      auto one = std::make_shared<findobject>();
      one->add(exactwin, exact.linux, kpath, nullptr);
      if (!advance(*one, lpFindFileData)) return failed(ERROR_FILE_NOT_FOUND);
      if (entrypath) *entrypath = exact.linux;
      plat__setlasterror(ERROR_SUCCESS);
      return plat__tohandle<HANDLE>(plat__handleadd(one));
    };
    if (!exactwin.empty() && !whole) return exactonly();
    // As on Windows, the ANSI search takes no path of MAX_PATH characters or more, unless it names
    // one entry by Linux spellings longer than its Windows names (UTF-8 takes more bytes than 1252).
    const bool longtext = pattern.size() >= MAX_PATH;
    plat__winpath wp;
    if (DWORD e = plat__pathsplit(pattern, wp, true)) return exactwin.empty() ? failed(e) : exactonly();
    if (wp.parts.empty() || wp.trailing) return failed(ERROR_FILE_NOT_FOUND);
    const std::string& last = wp.parts.back();
    if (last.size() >= MAX_PATH) return failed(ERROR_FILENAME_EXCED_RANGE);
    const bool onename = std::none_of(last.begin(), last.end(), [](char c) { return c == '*' || c == '?'; });
    if (longtext && !onename) return failed(ERROR_FILENAME_EXCED_RANGE);
    auto obj = std::make_shared<findobject>();
    // A listing of many entries takes the read-only answer from their status where it can (one
    // name does so below, when its lookup took the status).
    if (!onename) obj->mountview = plat__mountview();
    if (!exactwin.empty()) obj->add(exactwin, exact.linux, kpath, nullptr);
    const size_t pinned = obj->entries.size();
    // One name that exists: its folder exists too, so that needs no looking up of its own.
    plat__resolved r;
    const bool direct = onename && plat__pathresolve(wp, r) == 0 && r.exists;
    // The folder's path: the search's path without its last name (taken apart only when needed).
    const size_t folderlength = winlength(wp) - 1 - last.size();
    plat__winpath folderpath;
    plat__resolved folder;
    plat__resolved slashed;  // the entry when "\" was part of its name
    bool viaslash = false;
    struct stat folderst {};  // the searched folder's status (links followed) for a listing
    if (!direct) {
      folderpath.parts.assign(wp.parts.begin(), wp.parts.end() - 1);
      DWORD e = plat__pathresolve(folderpath, folder);
      struct stat& st = folderst;
      // A folder below more links than one lookup follows is listed by its path without them.
      std::string free;
      if (!e && folder.exists && ::stat(folder.linux.c_str(), &st) != 0 && errno == ELOOP &&
          plat__linkfree(folder.linux, true, free))
        folder.linux = std::move(free);
      if (e || !folder.exists || ::stat(folder.linux.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        viaslash = onename && backslashed(pattern, slashed);
        if (!viaslash) return failed(e == ERROR_ACCESS_DENIED ? e : ERROR_PATH_NOT_FOUND);
      }
    }

    if (onename) {
      // One name: the entry itself, found as lookups find it (a missing "Name.lnk" may be a
      // "Name.desktop" shortcut), under the name its folder lists.
      plat__resolved found;
      const plat__resolved* at = nullptr;
      if (direct) {
        at = &r;
      } else if (viaslash) {
        at = &slashed;
      } else if (plat__pathlookuplink(pattern, found) == 0 && found.exists) {
        at = &found;
      } else if (backslashed(pattern, found)) {
        at = &found;
      } else {
        return failed(ERROR_FILE_NOT_FOUND);
      }
      const size_t slash = at->linux.find_last_of('/');
      const std::string linuxname = at->linux.substr(slash + 1);
      const bool link = !direct && linuxname.size() > 8 && linuxname.compare(linuxname.size() - 8, 8, ".desktop") == 0 &&
                        last.size() > 4 && plat__sameasciinocase(last.substr(last.size() - 4), ".lnk");
      // The entry's own status is at hand: its read-only answer may come from it as a listing's
      // does, with the mount table looked at in the name cache's poll.
      const bool known = direct && r.hasstatus;
      std::string w;
      if (link || plat__nameplain(linuxname)) {
        w = link ? last : linuxname;
      } else if (!plat__namecachewinname(at->parent, linuxname, w, known ? &obj->mountview : nullptr)) {
        return failed(ERROR_FILE_NOT_FOUND);  // its folder went meanwhile, and the entry with it
      }
      const size_t length = longtext ? plat__pathtowin(at->parent).size() : folderlength;
      if (length + 1 + w.size() >= MAX_PATH) return failed(ERROR_FILENAME_EXCED_RANGE);
      obj->add(w, at->linux, kpath, direct ? &r : nullptr);
      if (entrypath) *entrypath = at->linux;
    } else {
      bool give = false;
      // Open until the folder name cache has named its names, whatever way the search ends.
      const std::unique_ptr<DIR, int (*)(DIR*)> held(openlisting(folder.linux, folderst, give), ::closedir);
      if (!held) return INVALID_HANDLE_VALUE;
      DIR* const d = held.get();
      const int dirfd = ::dirfd(d);
      std::string all;  // every name read, each ended by a zero byte, when the cache takes them
      std::vector<ino_t> inodes;
      std::vector<unsigned char> types;
      std::vector<std::string_view> names;
      std::vector<std::string> wins;
      std::string& base = obj->base;
      base = folder.linux == "/" ? "" : folder.linux;
      if (!base.empty()) {
        // Every folder but a drive's root lists itself and its parent.
        size_t slash = base.find_last_of('/');
        obj->up = slash == 0 ? "/" : base.substr(0, slash);
        if (plat__wildmatch(".", last)) obj->add(".", {}, kself, nullptr);
        if (plat__wildmatch("..", last)) obj->add("..", {}, kparent, nullptr);
      }
      // Names whose whole Windows path would not fit MAX_PATH are left out.
      const size_t room = MAX_PATH - 1 - std::min<size_t>(MAX_PATH - 1, folderlength + 1);
      // Names that are their own Windows names go in at once; the others take the names the folder
      // name cache gives them (unique in the folder), all in one call.
      std::string others;  // the other names, each ended by a zero byte
      while (dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const std::string_view ln = n;
        if (give) {
          all.append(ln).push_back('\0');
          inodes.push_back(de->d_ino);
          types.push_back(de->d_type);
        }
        if (pinned && folder.linux == exact.parent && ln == std::string_view(exact.linux).substr(exact.parent.size() + (exact.parent.size() > 1)))
          continue;  // already first
        if (plat__nameplain(ln)) {
          if (ln.size() <= room && plat__wildmatch(ln, last)) obj->add(ln, ln, kinfolder, nullptr);
        } else if (plat__namelistable(ln)) {
          others.append(ln).push_back('\0');
        }
      }
      for (size_t at = 0; at < others.size();) {
        const size_t z = others.find('\0', at);
        names.emplace_back(others.data() + at, z - at);
        at = z + 1;
      }
      bool named;
      if (give) {
        std::vector<std::string_view> allnames;
        allnames.reserve(inodes.size());
        for (size_t at = 0; at < all.size();) {
          const size_t z = all.find('\0', at);
          allnames.emplace_back(all.data() + at, z - at);
          at = z + 1;
        }
        named = plat__namecachelistnames(dirfd, folderst, allnames, inodes, types, names, wins);
      } else {
        named = names.empty() || plat__namecachewinnamesof(dirfd, folderst, names, wins);
      }
      if (!names.empty()) {
        if (!named) {
          wins.clear();
          for (std::string_view n : names) wins.push_back(plat__nametowin(std::string(n)));
        }
        for (size_t k = 0; k < names.size(); ++k)
          if (wins[k].size() <= room && plat__wildmatch(wins[k], last)) obj->add(wins[k], names[k], kinfolder, nullptr);
      }
      // Entries are a few numbers each, so they are sorted as they stand.
      findobject& fo = *obj;
      for (entry& e : fo.entries) {
        const std::string_view nm = fo.name(e);
        e.key = foldedkey(nm, 0);
        e.key2 = foldedkey(nm, 8);
      }
      std::sort(fo.entries.begin() + (std::ptrdiff_t)pinned, fo.entries.end(),
                [&fo](const entry& a, const entry& b) { return sortsbefore(fo, a, b); });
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

// The long form of a path whose folder the name cache vouches for (plat__namecachelisted): a plain
// drive path ("C:\folder\name", as plainonename takes it) or the exact Linux spelling "C:/..." (names
// between single "/", "\" part of a name, as a search takes it), whose folders are their own Windows
// names, and whose last name is an entry of that folder as spelt. The answer is then what a search
// for the text lists, with the text's folders: the same entry, under the same name, the same
// MAX_PATH rule. False when the cache cannot tell (the general reading answers).
bool cachedlong(const char* text, std::string& out) {
  // The text asked last up to its last separator, as given (a list's names come folder by folder),
  // and what it gave: the folder's Linux path, whether the folders' names are their own Windows
  // names, and the answer's part before the last name.
  struct lastfolder {
    std::string text, folder, prefix;
    bool plain = false;
    bool linuxform = false;  // "C:/..."
  };
  thread_local lastfolder last;
  thread_local std::string linux, win;
  std::string_view name;
  const size_t known = last.text.size();
  if (known != 0 && std::strncmp(text, last.text.data(), known) == 0) {
    // The same folder: only the last name is read.
    const size_t limit = last.linuxform ? klinuxlongest : MAX_PATH;
    const size_t n = ::strnlen(text + known, limit - known);
    if (known + n >= limit) return false;
    name = std::string_view(text + known, n);
    if (name.empty() || name == "." || name == ".." || std::memchr(name.data(), '/', n)) return false;
    if (last.linuxform ? anycontrol(name) : std::memchr(name.data(), '\\', n) || anyrefused(name.data(), n))
      return false;
  } else {
    size_t lastsep = 0;
    if ((text[0] == 'C' || text[0] == 'c') && text[1] == ':' && text[2] == '/') {
      // The Linux spelling: names between single "/", none "." or "..", no control characters.
      const size_t n = ::strnlen(text, klinuxlongest);
      if (n >= klinuxlongest) return false;
      linux.assign(text + 2, n - 2);
      if (anycontrol(linux)) return false;
      size_t start = 1;
      for (size_t i = 1; i <= linux.size(); ++i) {
        if (i < linux.size() && linux[i] != '/') continue;
        const std::string_view t = std::string_view(linux).substr(start, i - start);
        if (t.empty() || t == "." || t == "..") return false;
        if (i < linux.size()) lastsep = i;
        start = i + 1;
      }
    } else if (!plainlinux(text, linux, lastsep)) {
      return false;
    }
    if (lastsep == 0) return false;  // a name in the root: no folder above keeps watch over the root
    last.text.assign(text, 2 + lastsep + 1);
    last.linuxform = text[2] == '/';
    last.folder.assign(linux, 0, lastsep);
    last.plain = true;
    for (size_t i = 1; i < lastsep && last.plain;) {
      size_t j = last.folder.find('/', i);
      if (j == std::string::npos) j = lastsep;
      last.plain = plat__nameplain(std::string_view(last.folder).substr(i, j - i));
      i = j + 1;
    }
    last.prefix.assign("C:").append(last.folder).push_back('\\');
    for (char& c : last.prefix)
      if (c == '/') c = '\\';
    name = std::string_view(linux).substr(lastsep + 1);
  }
  // The folders' own names are their Windows names: the text's folder part is the answer's.
  if (!last.plain) return false;
  if (!plat__namecachelisted(last.folder, name, win)) return false;
  if (last.prefix.size() + win.size() >= MAX_PATH) return false;
  out.assign(last.prefix).append(win);
  return true;
}

}  // namespace

namespace kernel32 {

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return failed(ERROR_INVALID_PARAMETER);
  DWORD inj = 0;
  if (plat__filemustfail("FindFirstFileA", lpFileName, inj)) return failed(inj);
  return firstfile(lpFileName, lpFindFileData, nullptr);
}

// The path with each name as its folder's listing shows it: the entry a search for the text finds
// (as FindFirstFileA finds one entry), under the name it lists, in its folder's long form. A folder
// asked for with its closing separator keeps it. Nothing else of the entry is taken, so a folder the
// name cache vouches for answers without a look at the file system. The answer is the length without
// the zero, or the size needed with it (nothing copied).
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  try {
    if (!lpszShortPath) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    DWORD inj = 0;
    if (plat__filemustfail("GetLongPathNameA", lpszShortPath, inj)) return (plat__setlasterror(inj), 0);
    thread_local std::string answer;
    if (!cachedlong(lpszShortPath, answer)) {
      std::string text = lpszShortPath;
      // A folder given with its closing separator: the folder is searched for, the separator kept.
      const bool closed = text.size() > 3 && (text.back() == '\\' || text.back() == '/');
      while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
      plat__winpath wp;
      if (plat__pathsplit(text, wp) == 0 && wp.parts.empty()) {
        answer = "C:\\";  // the drive's root
      } else {
        WIN32_FIND_DATAA data;
        std::string found;
        HANDLE h = firstfile(text.c_str(), &data, &found);
        if (h == INVALID_HANDLE_VALUE) return 0;  // the search's error
        FindClose(h);
        // A pattern lists entries; the long form is of one.
        if (found.empty()) return (plat__setlasterror(ERROR_INVALID_NAME), 0);
        const size_t slash = found.find_last_of('/');
        answer = plat__pathtowin(slash == 0 ? std::string("/") : found.substr(0, slash));
        if (answer.back() != '\\') answer.push_back('\\');
        answer.append(data.cFileName, ::strnlen(data.cFileName, sizeof data.cFileName));
        if (closed) answer.push_back('\\');
      }
    }
    plat__setlasterror(ERROR_SUCCESS);
    if (!lpszLongPath || cchBuffer <= answer.size()) return static_cast<DWORD>(answer.size()) + 1;
    std::memmove(lpszLongPath, answer.data(), answer.size());
    lpszLongPath[answer.size()] = '\0';
    return static_cast<DWORD>(answer.size());
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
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
  PLAT_EXPORT(kernel32, GetLongPathNameA),
}), 0);

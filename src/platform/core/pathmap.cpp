/*
 * Translates Windows path text into Linux paths and Linux paths back into Windows text, as bytes
 * or as UTF-16. Going in, plat__pathsplit cuts the text into components without touching the disk,
 * and plat__pathresolve then looks for them, from one status query for the whole path down to a
 * walk that ignores ASCII case with the help of the name cache. Going out, plat__pathtowin asks
 * for each name's Windows form in the folder that holds it. Paths that run through too many links
 * for the kernel are rewritten by plat__linkfree and tried again.
 */
#include "platform/core/pathmap.h"

#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/namecache.h"
#include "platform/core/testing_files.h"
#include "platform/core/winnames.h"
#include "platform/win32_file.h"

namespace {

// Bytes from 0x80 up pass, so names in UTF-8 or in 1252 are not refused.
bool isbadbyte(unsigned char c) { return c < 32 || c == 127; }

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

bool isascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool validutf8(const std::string& s) { return plat__utf8strict(s); }

// A link counts as an entry even when its target is missing. `err` is written only on failure, so
// a caller's earlier value survives a success.
bool lexists(const std::string& p, int& err, struct stat* out = nullptr) {
  struct stat st;
  if (::lstat(p.c_str(), out ? out : &st) == 0) return true;
  err = errno;
  return false;
}

// The entry's own status and creation time into the lookup's outcome, in one query.
bool lexistsfull(const std::string& p, int& err, plat__resolved& out) {
  if (plat__pathstatus(p.c_str(), out)) return true;
  err = errno;
  return false;
}

// A dangling link, or a target that cannot be reached, gives false like a plain file does.
bool isdirfollow(const std::string& p, struct stat* out = nullptr) {
  struct stat st;
  struct stat& s = out ? *out : st;
  return ::stat(p.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// A folder known by its status without links (lst): is it a folder once links are followed? `st`
// gets the followed status.
bool isdirknown(const std::string& p, const struct stat& lst, struct stat& st) {
  if (S_ISDIR(lst.st_mode)) {
    st = lst;
    return true;
  }
  // Only a link costs a second query; a real folder is answered from the status already at hand.
  return S_ISLNK(lst.st_mode) && isdirfollow(p, &st);
}

// The root already ends in a slash: "/" and "a" give "/a", not "//a".
std::string joinunder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/a/b" gives "/a"; "/a" and a text with no slash both give "/".
std::string dirnameof(const std::string& p) {
  size_t k = p.find_last_of('/');
  if (k == std::string::npos || k == 0) return "/";
  return p.substr(0, k);
}

// The buffer doubles while getcwd finds it too small, through six tries from 4096 up to 131072
// bytes. Any other failure, such as a current folder that has been removed, gives the root.
std::string currentfolder() {
  std::string buf(4096, '\0');
  for (int i = 0; i < 6; ++i) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE) break;
    buf.resize(buf.size() * 2);
  }
  return "/";
}

// The entry of `folder` that matches `winname` ignoring ASCII case; the first in byte order. The
// folder's names come from the name cache, so a miss does not read a large folder every time.
bool scanfolder(const std::string& folder, const std::string& winname, std::string& found, int& err) {
  return plat__namecachefind(folder, winname, found, err);
}

}  // namespace

// Asks about the entry itself, not a link's target. `out` is written only after the query
// succeeds, so a failed try leaves it as it was and errno still tells why.
bool plat__pathstatus(const char* linuxpath, plat__resolved& out) {
  struct statx sx;
  if (::statx(AT_FDCWD, linuxpath, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME | plat__writefactsmask, &sx) != 0)
    return false;
  plat__statfromx(sx, out.status);
  out.hasstatus = true;
  // A file system may keep no creation time; the returned mask tells whether `birth` means
  // anything.
  out.hasbirth = (sx.stx_mask & STATX_BTIME) != 0;
  out.birth = {(time_t)sx.stx_btime.tv_sec, (long)sx.stx_btime.tv_nsec};
  plat__writefactsfrom(sx, out.facts);
  return true;
}

void plat__statfromx(const struct statx& sx, struct stat& st) {
  // Fields and padding that statx does not fill must not hold leftovers. The device numbers are
  // put together with makedev so that they compare equal to those of a plain stat.
  std::memset(&st, 0, sizeof st);
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = (ino_t)sx.stx_ino;
  st.st_mode = (mode_t)sx.stx_mode;
  st.st_nlink = (nlink_t)sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = (off_t)sx.stx_size;
  st.st_blksize = (blksize_t)sx.stx_blksize;
  st.st_blocks = (blkcnt_t)sx.stx_blocks;
  st.st_atim = {(time_t)sx.stx_atime.tv_sec, (long)sx.stx_atime.tv_nsec};
  st.st_mtim = {(time_t)sx.stx_mtime.tv_sec, (long)sx.stx_mtime.tv_nsec};
  st.st_ctim = {(time_t)sx.stx_ctime.tv_sec, (long)sx.stx_ctime.tv_nsec};
}

// Looks at no folder, so two names that share one form get the same answer here; plat__winnamein
// is the one that tells them apart.
std::string plat__nametowin(const std::string& linuxname) {
  plat__namekind kind;
  return plat__namebase(linuxname, kind);
}

// `entry` only chooses the question put to the cache: its fields are not read, and `mountview` is
// passed on only when it is given. When the cache cannot answer, the name's form alone is
// returned, so the caller gets a name in every case.
std::string plat__winnamein(const std::string& folder, const std::string& linuxname, const struct stat* entry,
                            uint64_t* mountview) {
  if (plat__nameplain(linuxname)) return linuxname;
  if (entry) {
    std::string one;
    if (plat__namecachewinname(folder, linuxname, one, mountview)) return one;
  } else {
    std::vector<std::string> w;
    if (plat__namecachewinnames(folder, {std::string_view(linuxname)}, w) && w.size() == 1) return w[0];
  }
  return plat__nametowin(linuxname);
}

std::string plat__nametolinux(const std::string& winname) {
  if (isascii(winname)) return winname;
  // Raw bytes of a Linux name that has no 1252 form come back as they went out.
  std::string probe;
  // The bytes D0 AF are valid UTF-8 for a Cyrillic letter that 1252 lacks, so they stay. C3 A9
  // does have a 1252 form and is therefore read as two 1252 characters, while a lone E9 is not
  // UTF-8 and becomes C3 A9.
  if (validutf8(winname) && !plat__utf8to1252(winname, probe)) return winname;
  return plat__1252toutf8(winname);
}

// Refuses the same bytes as splitinto does, so a listed name is not turned away for its bytes when
// it comes back in a path.
bool plat__namelistable(std::string_view linuxname) {
  if (linuxname.empty()) return false;
  for (unsigned char c : linuxname)
    if (isbadbyte(c)) return false;
  return true;
}

// Bytes beyond ASCII must match exactly; no case is folded for them.
bool plat__sameasciinocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerascii(a[i]) != lowerascii(b[i])) return false;
  return true;
}

namespace {

// Appends to `out.parts` and may leave it half filled on an error; plat__pathsplit clears it
// before and after.
DWORD splitinto(std::string_view win, plat__winpath& out, bool wildlast) {
  if (win.empty()) return ERROR_PATH_NOT_FOUND;
  auto issep = [](char c) { return c == '\\' || c == '/'; };
  for (char c : win)
    if (isbadbyte((unsigned char)c)) return ERROR_INVALID_NAME;
  std::string_view s = win;
  // This test must come before the one for network paths, since both begin with two separators.
  // "\\?\C:\x" goes on as "C:\x".
  if (s.size() >= 4 && issep(s[0]) && issep(s[1]) && s[2] == '?' && issep(s[3])) {
    s.remove_prefix(4);
  } else if (s.size() >= 2 && issep(s[0]) && issep(s[1])) {
    return ERROR_BAD_NETPATH;
  }
  std::vector<std::string>& parts = out.parts;
  std::string_view rest;
  if (s.size() >= 2 && s[1] == ':') {
    if (s[0] != 'C' && s[0] != 'c') return ERROR_PATH_NOT_FOUND;
    rest = s.substr(2);  // "C:name" counts from the root too: the layer keeps no per-drive folder
  } else if (!s.empty() && issep(s[0])) {
    rest = s;
  } else {
    // The current folder's names as their Linux bytes: a lookup takes exact names first.
    std::string cwd = currentfolder();
    size_t i = 0;
    while (i < cwd.size()) {
      size_t j = cwd.find('/', i);
      if (j == std::string::npos) j = cwd.size();
      if (j > i) parts.push_back(cwd.substr(i, j - i));
      i = j + 1;
    }
    rest = s;
  }
  // Components straight from the text: "." is skipped, ".." takes one back, the rest are kept.
  size_t i = 0;
  const size_t n = rest.size();
  while (i < n) {
    // One pass over the component finds its end, a ":" and wildcards.
    size_t j = i;
    bool colon = false, wild = false;
    for (; j < n; ++j) {
      const char c = rest[j];
      if (issep(c)) break;
      colon |= c == ':';
      wild |= c == '*' || c == '?';
    }
    if (j > i) {
      const std::string_view t = rest.substr(i, j - i);
      if (colon) return ERROR_INVALID_NAME;
      // Works on the text alone: after a link, ".." leads back to the folder that holds the link,
      // not to the parent of its target. At the root it has no effect, so "C:\a\..\..\b" becomes
      // "/b".
      if (t == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (t != ".") {
        // Separators after the wildcard are skipped first, so "C:\a\*\" is accepted and "C:\a*\b"
        // is not. Without `wildlast`, "*" and "?" stay as ordinary characters, which Linux names
        // may hold.
        if (wildlast && wild) {
          size_t k = j;
          while (k < n && issep(rest[k])) ++k;
          if (k < n) return ERROR_INVALID_NAME;  // wildcards only in the last component
        }
        parts.emplace_back(t);
      }
    }
    i = j + 1;
  }
  // "C:\" does not count as trailing, because no component stands before the separator.
  out.trailing = !rest.empty() && issep(rest.back()) && !parts.empty();
  return 0;
}

}  // namespace

DWORD plat__pathsplit(std::string_view win, plat__winpath& out, bool wildlast) {
  out.parts.clear();  // the vector keeps its room for the next path
  if (out.parts.capacity() < 8) out.parts.reserve(8);
  out.trailing = false;
  const DWORD e = splitinto(win, out, wildlast);
  // A caller that overlooks the error must not find half a path, which would name some other
  // folder.
  if (e) out.parts.clear();
  return e;
}

namespace {

// The last step of a lookup: `c` (its converted form `cl`) in the existing folder `cur`. `e1` is the
// error of the exact name's status (0 when not yet tried).
DWORD resolvelast(const std::string& cur, const std::string& c, const std::string& cl, int e1, bool triedexact,
                  plat__resolved& out) {
  std::string name;
  int e2 = 0;
  // When the exact path was already tried, `e1` carries its error and the query is not repeated.
  if (!triedexact && lexistsfull(joinunder(cur, c), e1, out)) {
    name = c;
  } else if (cl != c && lexistsfull(joinunder(cur, cl), e2, out)) {
    name = cl;
  } else {
    // With access refused, the entry may well exist, so it must not be reported as missing.
    if (e1 == EACCES || e2 == EACCES) return ERROR_ACCESS_DENIED;
    std::string found;
    int serr = 0;
    // The cache is asked for `c` as given, since it compares Windows names as well as Linux ones.
    // A name found this way comes without a status in `out`, unlike the two cases above.
    if (scanfolder(cur, c, found, serr)) {
      name = found;
    } else if (serr == EACCES) {
      return ERROR_ACCESS_DENIED;
    } else if (serr != ENOENT) {
      return ERROR_PATH_NOT_FOUND;
    }
  }
  out.parent = cur;
  // A missing last name is still a success: `exists` is false and `linux` is the path at which the
  // entry could be made, with its name converted to Linux bytes.
  if (name.empty()) {
    out.linux = joinunder(cur, cl);
    out.exists = false;
  } else {
    out.linux = joinunder(cur, name);
    out.exists = true;
  }
  return 0;
}

}  // namespace

// Returns 0 when the entry exists or only its last name is missing, so callers must look at
// `out.exists`. A missing folder on the way is ERROR_PATH_NOT_FOUND.
DWORD plat__pathresolve(const plat__winpath& path, plat__resolved& out) {
  out = plat__resolved();
  const auto& parts = path.parts;
  if (parts.empty()) {
    out.linux = "/";
    out.parent = "/";
    out.exists = true;
    return 0;
  }
  int err = 0, eraw = 0;
  // The path exactly as given, then with every name converted (only names beyond ASCII change).
  std::string raw;
  size_t rawlen = 0;
  bool allascii = true;
  for (const auto& p : parts) {
    rawlen += 1 + p.size();
    allascii = allascii && isascii(p);
  }
  raw.reserve(rawlen);
  for (const auto& p : parts) raw.append(1, '/').append(p);
  bool found = lexistsfull(raw, eraw, out);
  // Folders reached through more links than one lookup follows: the same path without them.
  std::string free;
  // The last name is left unfollowed, so a link there is still reported as the entry itself. `raw`
  // keeps the rewritten path for the steps below, whose parent lookup would otherwise fail with
  // ELOOP again.
  if (!found && eraw == ELOOP && plat__linkfree(raw, false, free)) {
    raw = std::move(free);
    found = lexistsfull(raw, eraw, out);
  }
  if (found) {
    out.linux = std::move(raw);
  } else if (!allascii) {
    std::string conv;
    // All names are converted together, so a path that mixes converted and unconverted names is
    // not found here and is left to the steps below.
    for (const auto& p : parts) conv.append(1, '/').append(plat__nametolinux(p));
    if (conv != raw && lexistsfull(conv, err, out)) {
      out.linux = std::move(conv);
      found = true;
    }
  }
  if (found) {
    const size_t k = out.linux.find_last_of('/');
    if (k == 0) out.parent = "/";
    else out.parent.assign(out.linux, 0, k);
    out.exists = true;
    return 0;
  }
  // The folder exactly as given exists: only the last name needs looking for. (A walk would take
  // every folder name as given too.)
  {
    const std::string parentraw = dirnameof(raw);
    struct stat lst, st;
    int perr = 0;
    // The failed query for the whole path was also the exact try for this last name, hence `eraw`
    // and true. A path of one component always ends here, its parent being the root.
    if (lexists(parentraw, perr, &lst) && isdirknown(parentraw, lst, st))
      return resolvelast(parentraw, parts.back(), plat__nametolinux(parts.back()), eraw, true, out);
  }
  // Component by component, ignoring case where the exact names are missing.
  std::string cur = "/";
  struct stat curst;
  // `cur` is an existing folder at the start of each turn, spelled with the names found on disk.
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    const std::string& c = parts[i];
    std::string cl = plat__nametolinux(c);
    if (last) return resolvelast(cur, c, cl, 0, false, out);
    std::string name;
    int e1 = 0, e2 = 0;
    struct stat lst;
    bool havelst = false;
    bool there = lexists(joinunder(cur, c), e1, &lst);
    std::string freecur;
    // Here `cur` is a folder to pass through, so its last link is followed too, unlike for the
    // whole path above.
    if (!there && e1 == ELOOP && plat__linkfree(cur, true, freecur)) {
      cur = std::move(freecur);
      there = lexists(joinunder(cur, c), e1, &lst);
    }
    if (there) {
      name = c;
      havelst = true;
    } else if (cl != c && lexists(joinunder(cur, cl), e2, &lst)) {
      name = cl;
      havelst = true;
    } else {
      if (e1 == EACCES || e2 == EACCES) return ERROR_ACCESS_DENIED;
      std::string found;
      int serr = 0;
      if (scanfolder(cur, c, found, serr)) {
        name = found;
      } else if (serr == EACCES) {
        return ERROR_ACCESS_DENIED;
      } else if (serr != ENOENT) {
        return ERROR_PATH_NOT_FOUND;
      }
    }
    if (name.empty()) return ERROR_PATH_NOT_FOUND;
    std::string next = joinunder(cur, name);
    // A name that came from the cache has no status yet and needs its own query.
    const bool dir = havelst ? isdirknown(next, lst, curst) : isdirfollow(next, &curst);
    if (!dir) return ERROR_PATH_NOT_FOUND;
    cur = next;
  }
  return ERROR_PATH_NOT_FOUND;
}

DWORD plat__pathlookup(const std::string& win, plat__resolved& out) {
  plat__winpath p;
  DWORD e = plat__pathsplit(win, p);
  if (e) {
    // The caller must not read the outcome of an earlier lookup after a path that could not be
    // split.
    out = plat__resolved();
    return e;
  }
  return plat__pathresolve(p, out);
}

// When "Player.lnk" is missing, "Player.desktop" is tried in the same folder. If that is missing
// too, `out` keeps the first answer, so a new file would be made under the ".lnk" name.
DWORD plat__pathlookuplink(const std::string& win, plat__resolved& out) {
  plat__winpath p;
  DWORD e = plat__pathsplit(win, p);
  if (e) {
    out = plat__resolved();
    return e;
  }
  e = plat__pathresolve(p, out);
  if (e || out.exists || p.parts.empty()) return e;
  std::string& last = p.parts.back();
  if (last.size() > 4 && plat__sameasciinocase(last.substr(last.size() - 4), ".lnk")) {
    plat__resolved alt;
    last = last.substr(0, last.size() - 4) + ".desktop";
    if (plat__pathresolve(p, alt) == 0 && alt.exists) out = alt;
  }
  return 0;
}

namespace {

// Links followed by one resolution of plat__linkfree before it takes the path for a ring: far more
// than any path that fits MAX_PATH can nest, and each costs one lstat and readlink.
constexpr int kLinkHops = 256;

// Appends the names of `path` to `todo` last first, so that the back is the next to walk.
void pushnames(std::string_view path, std::vector<std::string>& todo) {
  // Only the names added now are reversed. With "c" still waiting, the target "x/y" makes the list
  // c, y, x: x is walked next, then y, then c.
  const size_t at = todo.size();
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) todo.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  std::reverse(todo.begin() + (std::ptrdiff_t)at, todo.end());
}

// readlink cuts a long text without an error, so a result that fills the buffer counts as too
// long. An empty one fails as well, which lets callers read the first character of `out`. errno is
// set on each failure.
bool readlinktext(const std::string& path, std::string& out) {
  out.assign(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), out.data(), out.size());
  if (n <= 0 || (size_t)n >= out.size()) {
    if (n == 0 || (n > 0 && (size_t)n >= out.size())) errno = ENAMETOOLONG;
    return false;
  }
  out.resize((size_t)n);
  return true;
}

}  // namespace

// Follows the links by hand, one name at a time, where the kernel would give up with ELOOP.
// Without `followlast` the last name is not looked at, so it may be a link or missing. `out` is
// written only on success; otherwise errno tells why.
bool plat__linkfree(const std::string& linuxpath, bool followlast, std::string& out) {
  std::vector<std::string> todo;
  pushnames(linuxpath, todo);
  // Every name of `cur` is a folder that is no link, so a status query of a name below it follows
  // nothing on the way.
  std::string cur, target;
  int hops = 0;
  while (!todo.empty()) {
    std::string name = std::move(todo.back());
    todo.pop_back();
    if (name == ".") continue;
    // Dropping the last name is right only because `cur` holds no links. An empty `cur` stands for
    // the root, where ".." changes nothing.
    if (name == "..") {
      const size_t k = cur.find_last_of('/');
      cur.erase(k == std::string::npos ? 0 : k);
      continue;
    }
    std::string next = cur + "/" + name;
    if (todo.empty() && !followlast) {
      cur = std::move(next);
      break;
    }
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      if (++hops > kLinkHops) {
        errno = ELOOP;
        return false;
      }
      if (!readlinktext(next, target)) return false;
      // An absolute target starts again from the root. A relative one goes on from `cur`, which is
      // still the folder holding the link.
      if (target[0] == '/') cur.clear();
      pushnames(target, todo);
      continue;
    }
    // Something other than a folder is accepted only as the last name.
    if (!todo.empty() && !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    cur = std::move(next);
  }
  out = cur.empty() ? std::string("/") : cur;
  return true;
}

// Finds where a file would be made through a chain of links, and so succeeds only when nothing
// exists at its end. An entry there that is no link gives ERROR_ALREADY_EXISTS.
DWORD plat__linkend(const std::string& linuxpath, std::string& out) {
  std::string cur = linuxpath, target;
  for (int hops = 0; hops <= kLinkHops; ++hops) {
    struct stat st;
    int err = 0;
    bool there = lexists(cur, err, &st);
    std::string free;
    // The last link is kept, since the loop has to see it and count it itself.
    if (!there && err == ELOOP && plat__linkfree(cur, false, free)) {
      cur = std::move(free);
      there = lexists(cur, err, &st);
    }
    if (!there) {
      if (err != ENOENT) return plat__errnotowin32(err);
      // Nothing at the end of the chain: a file may be made there when its folder exists.
      if (!isdirfollow(dirnameof(cur))) return ERROR_PATH_NOT_FOUND;
      out = cur;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) return ERROR_ALREADY_EXISTS;
    if (!readlinktext(cur, target)) return plat__errnotowin32(errno);
    // A relative target counts from the link's own folder: "/a/l" pointing to "../b/f" gives
    // "/a/../b/f", and the kernel resolves the "..".
    cur = target[0] == '/' ? target : joinunder(dirnameof(cur), target);
  }
  // Reached when 257 looks in a row each found another link, as in a ring.
  return ERROR_CANT_RESOLVE_FILENAME;
}

// A relative or empty path counts from the current folder.
std::string plat__pathtowin(const std::string& linuxpath) {
  std::string p = linuxpath;
  if (p.empty() || p[0] != '/') p = joinunder(currentfolder(), p);
  std::string out = "C:";
  std::string folder = "/";
  size_t i = 0;
  bool any = false;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) {
      const std::string name = p.substr(i, j - i);
      out += "\\" + plat__winnamein(folder, name);
      // `folder` grows by the Linux name while `out` grows by the Windows one, because the next
      // question to the cache needs the real folder.
      folder = joinunder(folder, name);
      any = true;
    }
    i = j + 1;
  }
  if (!any) out += "\\";
  return out;
}

// Asks nothing of the disk, so case is not corrected and the path need not exist. An empty result
// means the text could not be split; the root gives "/".
std::string plat__pathtolinuxlexical(const std::string& win) {
  plat__winpath p;
  if (plat__pathsplit(win, p)) return {};
  std::string out;
  for (const auto& c : p.parts) out += "/" + plat__nametolinux(c);
  return out.empty() ? "/" : out;
}

std::string plat__exepath() {
  // Asked on every call, so a test can change the path even after the real one has been worked out
  // and kept below.
  std::string t = plat__testexepath();
  if (!t.empty()) return plat__pathtowin(t);
  static const std::string real = [] {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string("C:\\tunewick");
    buf.resize((size_t)n);
    return plat__pathtowin(buf);
  }();
  return real;
}

// A relative HOME is passed over, as it would change meaning with the current folder; the user
// database is next and the root is the last resort.
std::string plat__homedir() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  struct passwd pw;
  struct passwd* res = nullptr;
  std::string buf(16384, '\0');
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir &&
      res->pw_dir[0] == '/')
    return res->pw_dir;
  return "/";
}

std::string plat__tempdir() {
  const char* t = std::getenv("TMPDIR");
  // Trailing slashes are dropped but the root is kept: "/var/tmp//" becomes "/var/tmp" and "/"
  // stays.
  std::string s = (t && t[0] == '/') ? t : "/tmp";
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Keeps each byte recoverable by plat__pathofwide. A byte b that belongs to no UTF-8 sequence
// becomes the lone low surrogate 0xDC00 + b, so E9 turns into U+DCE9. Expects an absolute path,
// since "C:" is put straight before it.
std::u16string plat__wideofpath(const std::string& linuxpath) {
  std::u16string out = u"C:";
  size_t i = 0;
  const size_t n = linuxpath.size();
  auto put = [&out](uint32_t u) {
    if (u >= 0x10000) {
      // U+1F3B5 less 0x10000 is 0xF3B5; its upper bits give D83C and its lower ten give DFB5.
      out += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(u);
    }
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(linuxpath[i]);
    uint32_t u = c;
    if (c == '/') {
      out += u'\\';
      ++i;
    } else if (c == '\\') {
      // A backslash inside a Linux name is escaped as U+DC5C, or it would read as a separator.
      out += static_cast<char16_t>(0xDC00 + c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
    } else if (plat__nextutf8(linuxpath, i, u)) {
      put(u);
    } else {
      out += static_cast<char16_t>(0xDC00 + c);
      ++i;
    }
  }
  if (out.size() == 2) out += u'\\';
  return out;
}

// Tells whether the text holds an escaped byte: a low surrogate with no high one before it. Proper
// pairs are stepped over whole. Reading `w[i + 1]` stays within the text, as it is at most the
// terminator. Null gives false.
bool plat__wideescapes(const WCHAR* w) {
  for (size_t i = 0; w && w[i]; ++i) {
    const uint32_t u = w[i];
    if (u >= 0xD800 && u <= 0xDBFF && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The way back from plat__wideofpath. Takes only full paths on drive C, with or without the "\\?\"
// prefix. After a false return `out` may hold part of a path.
bool plat__pathofwide(const WCHAR* w, std::string& out) {
  out.clear();
  if (!w) return false;
  size_t i = 0;
  auto sep = [](uint32_t c) { return c == u'\\' || c == u'/'; };
  if (sep(w[0]) && sep(w[1]) && w[2] == u'?' && sep(w[3])) i = 4;
  if (!((w[i] == u'C' || w[i] == u'c') && w[i + 1] == u':' && sep(w[i + 2]))) return false;
  // Stops at the separator after the colon, which the loop turns into the leading "/".
  i += 2;
  for (; w[i]; ++i) {
    const uint32_t u = w[i];
    if (sep(w[i])) {
      // A run of separators becomes a single slash.
      if (out.empty() || out.back() != '/') out += '/';
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      const uint32_t v = w[i + 1];
      if (v < 0xDC00 || v > 0xDFFF) return false;
      plat__pututf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // Only the bytes the wide form escapes: those of no UTF-8 sequence, and "\\".
      if (u != 0xDC00 + '\\' && u < 0xDC80) return false;
      if (u > 0xDCFF) return false;
      // U+DCE9 gives back the byte E9. The checks above leave only 0x5C and 0x80 to 0xFF, so an
      // escape cannot bring in a "/" or a zero byte.
      out += static_cast<char>(u - 0xDC00);
    } else if (u == 0) {
      break;
    } else {
      plat__pututf8(out, u);
    }
  }
  if (out.empty()) out = "/";
  return true;
}

// Folder scans into text lists and folder listings into file-list tables.
#include "wendio/scan.h"

#include <algorithm>

#include "wendio/filelist.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/iohooks.h"
#include "wendio/paths.h"
#include "wendio/saves.h"
#include "wendroot/clock.h"
#include "wendroot/lines.h"
#include "wendroot/obj.h"
#include "wendroot/textlist.h"
#include "wendroot/txt.h"
#include "wendwin2/search.h"

namespace {

// Built on first use, so a call made from another unit's static initialiser still finds it ready.
// The one set is shared by all listings; io__getlisthooks hands out a copy, io__setlisthooks
// overwrites it.
io__listhooks& hooks() {
  static io__listhooks h;
  return h;
}

int32_t folderslot(const std::string& path) {
  auto f = hooks().folderslot;
  return f ? f(path, 1) : 0;
}
int32_t iconforfile(const std::string& name) {
  auto f = hooks().iconforfile;
  return f ? f(name) : 170;
}

// A search gives the folder itself and its parent under these names; a recursive scan that
// followed them would never end.
bool isdots(const std::string& name) { return name == "." || name == ".."; }

bool isdir(const TSearchRec& rec) { return (rec.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
// Linked folders are listed but never walked into.
bool islink(const TSearchRec& rec) { return (rec.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
// undefined: high 1 and low 5 give 4294967301.
int64_t entrysize(const TSearchRec& rec) {
  return static_cast<int64_t>(static_cast<uint64_t>(rec.finddata.nFileSizeHigh) << 32 | rec.finddata.nFileSizeLow);
}

void append(tdynamicstring* list, const std::string& text) { list->setitem(list->count, text); }

// A search that is closed on every path out of the scope.
struct search {
  TSearchRec rec;
  bool open = false;
  int32_t code = 0;  // the first search's error code (0: found)
  // Call it once for each object: a second search would overwrite rec while the first is still
  // open. After a failure open stays false, so the destructor closes nothing, and code says why.
  bool first(const std::string& pattern, int32_t attributes) {
    code = win__findfirst(pattern, attributes, rec);
    open = code == 0;
    return open;
  }
  // Refills rec in place, so a reference to it sees the next entry. A read error ends the loop
  // just as the last entry does.
  bool next() { return win__findnext(rec) == 0; }
  ~search() {
    if (open) win__findclose(rec);
  }
};

// Keeps a file by size range, always-include, include and exclusion masks.
bool keepfile(const std::string& name, int64_t size, const std::string& masks, const std::string& exclusions,
              int64_t minsize, int64_t maxsize, const std::string& always) {
  // The always masks lift the size limits only: with a range of 100 to 200 and always "*.ini", a
  // 50-byte a.ini passes here but must still match masks and stay clear of exclusions.
  if ((size < minsize || size > maxsize) && !(!always.empty() && txt__matchmasks(name, always))) return false;
  // "*" alone takes every name a listing gives (none is empty) without a walk through the masks.
  if (!(masks == "*" && !name.empty()) && !txt__matchmasks(name, masks)) return false;
  // Exclusions have the last word, over always as well. Empty ones exclude nothing, so the matcher
  // is not asked.
  return exclusions.empty() || !txt__matchmasks(name, exclusions);
}

// Date and time parts of a framework date value.
struct parts {
  // The defaults, midnight on 1 January 2000, fill the date columns of rows that have no date:
  // headings, crumbs and places.
  int32_t y = 2000, mo = 1, d = 1, h = 0, mi = 0, s = 0;
};
// The braces fill parts by position, so the order of the fields there must stay as it is.
// Milliseconds are dropped.
parts decode(double date) {
  uint16_t y, mo, d, h, mi, s, ms;
  time__decodedate(date, y, mo, d);
  time__decodetime(date, h, mi, s, ms);
  return {y, mo, d, h, mi, s};
}

// An entry's last-write date. The search already holds it in its DOS form, found the same way, so
// only an entry whose date has none (0) is converted again.
double entrydate(const TSearchRec& rec) {
  // The year in a DOS date counts from 1980 in the top seven bits, so dates from 2044 on set the
  // highest bit; the unsigned cast keeps it from being taken as a sign.
  if (rec.time != 0) return time__fromdos(static_cast<uint32_t>(rec.time));
  return io__filetimetodate(rec.finddata.ftLastWriteTime);
}

bool addentry(tstrvar table, int32_t kind, int32_t value, int64_t size, const parts& p, const std::string& name,
              const std::string& text) {
  return io__filelistadd(table, kind, value, size, p.y, p.mo, p.d, p.h, p.mi, p.s, name, text);
}

// Crumbs: the places crumb, then one per separator, the first with the drive's caption.
bool addcrumbs(tstrvar table, const std::string& folder) {
  // Expects a folder ending in a separator, or its last level would get no crumb: "C:\a\b\" gives
  // the empty places crumb, then "C:\", "C:\a\" and "C:\a\b\".
  if (!addentry(table, io__flcrumb, 0, 0, parts{}, "", "")) return false;
  bool firstlevel = true;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] != '\\' && folder[i] != '/') continue;
    const std::string path = folder.substr(0, i + 1);
    std::string caption;
    if (firstlevel) io__drivecaption(path, true, caption);
    firstlevel = false;
    if (!addentry(table, io__flcrumb, folderslot(path), 0, parts{}, path, caption)) return false;
  }
  return true;
}

bool listram(tstrvar table, const std::string& folder, const std::string& masks, const std::string& exclusions,
             bool folders, bool files) {
  auto f = hooks().ramlist;
  std::vector<io__ramentry> entries;
  // No hook, or one that answers false, makes an empty listing and not a failure, so the crumbs
  // already in the table stand as a good result.
  if (!f || !f(folder, entries)) return true;
  for (const auto& e : entries) {
    if (e.folder) {
      if (folders && !addentry(table, io__flfolder, folderslot(folder + e.name + "\\"), 0, decode(e.date), e.name, ""))
        return false;
    } else if (files && txt__matchmasks(e.name, masks) && (exclusions.empty() || !txt__matchmasks(e.name, exclusions))) {
      if (!addentry(table, io__flfile, iconforfile(e.name), e.size, decode(e.date), e.name, "")) return false;
    }
  }
  return true;
}

bool listdisk(tstrvar table, const std::string& folder, const std::string& masks, const std::string& exclusions,
              bool folders, bool files, int64_t minsize, int64_t maxsize, const std::string& always,
              std::string* refused) {
  search s;
  if (!s.first(folder + "*", win__findkinds)) {
    // A folder that is there but may not be read lists as empty: the caller is told why.
    if (refused && s.code == ERROR_ACCESS_DENIED) *refused = io__saveerror(ERROR_ACCESS_DENIED);
    return true;
  }
  do {
    // r stays bound to the search's record, which next refills. A continue below goes to the
    // loop's test, so it still moves on to the next entry.
    const TSearchRec& r = s.rec;
    if (isdots(r.name)) continue;
    if (isdir(r)) {
      if (!folders) continue;
      if (!addentry(table, io__flfolder, folderslot(folder + r.name + "\\"), entrysize(r),
                    decode(entrydate(r)), r.name, ""))
        return false;
    } else {
      if (!files) continue;
      const int64_t size = entrysize(r);
      if (!keepfile(r.name, size, masks, exclusions, minsize, maxsize, always)) continue;
      if (!addentry(table, io__flfile, iconforfile(r.name), size, decode(entrydate(r)),
                    r.name, ""))
        return false;
    }
  } while (s.next());
  return true;
}

// An empty path stays empty, as io__listplaces takes an empty root to mean that there is no
// storage and leaves those places out.
std::string storagefolder(const std::string& sub) {
  auto f = io__gethooks().storagefolder;
  if (!f) return "";
  std::string p;
  f(sub, p);
  return p.empty() ? p : io__addslash(p);
}

}  // namespace

io__listhooks io__getlisthooks() { return hooks(); }
void io__setlisthooks(const io__listhooks& h) { hooks() = h; }

// ---- Text-list scans ---------------------------------------------------------------------------

bool io__listfiles(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                   const std::string& masks, const std::string& exclusions) {
  return io__listfilesx(list, fullpath, recurse, folder, "", masks, exclusions, 0, 0, io__sizemax, "");
}

// An empty prefix marks the outermost call and clears the list; the calls for sub-folders carry a
// non-empty one and so add to it. For folder "C:\a" holding b\c.txt the entry is "C:\a\b\c.txt"
// with fullpath, else "b\c.txt".
bool io__listfilesx(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                    const std::string& prefix, const std::string& masks, const std::string& exclusions,
                    int64_t totallimit, int64_t minsize, int64_t maxsize, const std::string& always) {
  try {
    if (!list) return false;
    if (prefix.empty()) list->clear();
    const std::string m = masks.empty() ? "*" : masks;
    if (folder.empty()) return true;
    const std::string dir = io__addslash(folder);
    const int64_t limit = std::max<int64_t>(totallimit, 0);
    if (io__badpath(dir)) return false;
    // Sub-folders are only noted during the search and walked once it has closed, so one search is
    // open at a time however deep the tree, and a folder's own files come before those below it.
    std::vector<std::string> subs;
    {
      search s;
      if (s.first(dir + "*", win__findkinds)) {
        int64_t total = 0;
        do {
          const TSearchRec& r = s.rec;
          if (isdots(r.name)) continue;
          if (isdir(r)) {
            if (recurse && !islink(r)) subs.push_back(r.name + "\\");
            continue;
          }
          const int64_t size = entrysize(r);
          if (!keepfile(r.name, size, m, exclusions, minsize, maxsize, always)) continue;
          total += size;
          // The file that passes the limit is left out and this call ends with success, its
          // sub-folders unwalked: with a limit of 100, files of 60, 30 and 20 bytes give the first
          // two, as 110 is too much.
          if (limit >= 1 && total > limit) return true;
          append(list, fullpath ? dir + r.name : prefix + r.name);
        } while (s.next());
      }
    }
    if (!recurse) return true;
    // A sub-folder that cannot be searched counts as empty. False from below ends the walk, and
    // the names gathered so far stay in the list.
    for (const auto& sub : subs)
      if (!io__listfilesx(list, fullpath, true, dir + sub, prefix + sub, m, exclusions, totallimit, minsize, maxsize,
                          always))
        return false;
    return true;
  } catch (...) {
    return false;
  }
}

bool io__listfolders(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                     const std::string& masks, const std::string& exclusions) {
  return io__listfoldersx(list, fullpath, recurse, folder, "", masks, exclusions);
}

bool io__listfoldersx(tdynamicstring* list, bool fullpath, bool recurse, const std::string& folder,
                      const std::string& prefix, const std::string& masks, const std::string& exclusions) {
  try {
    if (!list) return false;
    if (prefix.empty()) list->clear();
    const std::string m = masks.empty() ? "*" : masks;
    if (folder.empty()) return true;
    const std::string dir = io__addslash(folder);
    if (io__badpath(dir)) return false;
    std::vector<std::string> subs;
    {
      // Every entry is searched and the masks applied here, so a list of several masks works.
      search s;
      const int32_t kinds = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY;
      if (s.first(dir + "*", kinds)) {
        do {
          const TSearchRec& r = s.rec;
          if (isdots(r.name) || !isdir(r)) continue;
          // Only folders the include masks take are walked into; exclusions hide a folder, not
          // what lies below it.
          if (!txt__matchmasks(r.name, m)) continue;
          // With masks "*" and exclusions "b*", "bin\" is not listed but "bin\obj\" is. With masks
          // "a*", "x\abc\" is not reached, as x is not walked into.
          if (recurse && !islink(r)) subs.push_back(r.name + "\\");
          if (exclusions.empty() || !txt__matchmasks(r.name, exclusions))
            append(list, (fullpath ? dir : prefix) + r.name + "\\");
        } while (s.next());
      }
    }
    if (!recurse) return true;
    for (const auto& sub : subs)
      if (!io__listfoldersx(list, fullpath, true, dir + sub, prefix + sub, m, exclusions)) return false;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Table listings ----------------------------------------------------------------------------

bool io__filelistplace(const std::string& path, const std::string& caption, tstrvar table) {
  try {
    return addentry(table, io__flplace, folderslot(path), 0, parts{}, path, caption);
  } catch (...) {
    return false;
  }
}

// Only adds rows, so the table must have been set up first, as io__listfolder does. A row that
// cannot be added ends the page early, with the rows before it kept and no error given.
void io__listplaces(tstrvar table) {
  try {
    if (!addentry(table, io__flheading, 0, 0, parts{}, "Drives", "")) return;
    bool present[26];
    io__drivespresent(present);
    for (int i = 0; i < 26; ++i) {
      if (!present[i]) continue;
      const std::string root = std::string(1, static_cast<char>('A' + i)) + ":\\";
      std::string caption;
      io__drivecaption(root, true, caption);
      if (!io__filelistplace(root, caption, table)) return;
    }
    auto ram = io__gethooks().ramenabled;
    if (ram && ram()) {
      std::string caption;
      io__drivecaption("!:\\", true, caption);
      if (!io__filelistplace("!:\\", caption, table)) return;
    }
    if (!addentry(table, io__flheading, 0, 0, parts{}, "Special Folders", "")) return;
    std::vector<std::pair<std::string, std::string>> places;
    const std::string root = storagefolder("");
    if (!root.empty()) {
      places.push_back({root, ""});
      places.push_back({storagefolder("Settings"), ""});
      // Shown only when present; looking must not create it.
      if (io__folderexists(root + "Backups\\")) places.push_back({root + "Backups\\", ""});
    }
    std::string p;
    // Launcher folders may not be made yet: shown when present.
    if (io__desktopfolder(p)) places.push_back({p, ""});
    if (io__startmenufolder(p) && io__folderexists(p)) places.push_back({p, ""});
    if (io__programsfolder(p) && io__folderexists(p)) places.push_back({p, ""});
    if (!root.empty()) places.push_back({storagefolder("temp"), "Portable Temp"});
    io__tempsysfolder(p);
    places.push_back({p, "Temp"});
    // Two places may be one folder (the Start menu's and the programs folder here): listed once.
    std::vector<std::string> listed;
    for (const auto& [path, caption] : places) {
      // Case and a missing final slash do not make two places: "C:\Temp" and "c:\temp\" share a
      // key. The earlier entry stays, with its caption.
      const std::string key = txt__lower(io__addslash(path));
      if (path.empty() || std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
      listed.push_back(key);
      if (!io__filelistplace(path, caption, table)) return;
    }
  } catch (...) {
  }
}

bool io__listfolder(tstrvar table, int32_t sortcode, const std::string& folder, const std::string& masks,
                    const std::string& exclusions, bool crumbs, bool folders, bool files, int64_t minsize,
                    int64_t maxsize, const std::string& always, std::string* refused) {
  bool ok = false;
  if (refused) refused->clear();
  try {
    // The table is set up before rows go in. Asking for neither folders nor files answers false,
    // though the table is still finished below.
    if (str__valid(table) && io__filelistinit(table) && (folders || files)) {
      const std::string m = masks.empty() ? "*" : masks;
      if (folder.empty()) {
        io__listplaces(table);
        ok = true;
      } else {
        const std::string dir = io__addslash(folder);
        if (!io__badpath(dir)) {
          ok = true;
          if (crumbs && folders && files) ok = addentry(table, io__flheading, 0, 0, parts{}, "", "");
          if (ok && crumbs) ok = addcrumbs(table, dir);
          if (ok) {
            ok = io__isrampath(dir) ? listram(table, dir, m, exclusions, folders, files)
                                    : listdisk(table, dir, m, exclusions, folders, files, minsize, maxsize, always,
                                               refused);
          }
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  // In a try of its own, so the table is finished after an exception above too, and one thrown
  // here does not change the answer.
  try {
    io__filelistend(table, sortcode);
  } catch (...) {
  }
  return ok;
}

bool io__listfolderfiles(tstrvar table, int32_t sortcode, const std::string& folder, const std::string& masks,
                         const std::string& exclusions, bool crumbs, bool folders, bool files, std::string* refused) {
  // A range from minus to plus io__sizemax lets every real file size through, so no always masks
  // are needed.
  return io__listfolder(table, sortcode, folder, masks, exclusions, crumbs, folders, files, -io__sizemax, io__sizemax,
                        "", refused);
}

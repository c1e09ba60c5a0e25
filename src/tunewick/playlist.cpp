// The player's playlist model.
#include "tunewick/playlist.h"

#include <algorithm>
#include <vector>

#include "wendctl/menu.h"
#include "wendgui/app.h"
#include "wendgui/clipboard.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendio/realnames.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendsnd/m3u.h"
#include "wendteps/teps.h"

namespace {

constexpr const char* kfailed = "Task failed";
constexpr int32_t kfolder_music = 13;    // the shell's music folder
constexpr int32_t kfolder_profile = 40;  // the user's home folder

// What a paste or an add says of files whose names are longer than an entry holds (they still play
// from the folder page, which lists paths up to 259 characters).
std::string toolongtext(int32_t n) {
  return (n == 1 ? std::string("1 file was") : std::to_string(n) + " files were") +
         " not added: a playlist entry holds a name of at most 256 characters. Such a file plays from the "
         "folder page.";
}

// A private byte string for one routine's work, freed when the scope ends.
struct tscratch {
  tstr8* s = str__new();
  ~tscratch() { str__free(s); }
};

}  // namespace

std::string playlist__musicfolder() {
  std::string folder;
  if (!io__specialfolder(kfolder_music, folder)) io__specialfolder(kfolder_profile, folder);
  return folder.empty() ? folder : io__addslash(folder);
}

std::string playlist__defaultname() {
  std::string folder = playlist__musicfolder();
  if (folder.empty()) io__tempsysfolder(folder);
  return io__addslash(folder) + "Untitled.m3u";
}

// ---- life ------------------------------------------------------------------------------------------

void tplaylist::create() {
  tobjectex::create();
  undocopy = str__new();
  entries = str__new();
  view = str__new();
  openname = playlist__defaultname();
  savename = openname;
  if (classis("tplaylist")) track__add(track__playlist, 1);
}

void tplaylist::destroy() {
  try {
    bindlist(nullptr);
  } catch (...) {
  }
  str__free(undocopy);
  str__free(entries);
  str__free(view);
  if (classis("tplaylist")) track__add(track__playlist, -1);
  tobjectex::destroy();
}

// ---- the bound list --------------------------------------------------------------------------------

void tplaylist::bindlist(tbasicmenu* l) {
  if (l == list) return;
  if (list) {
    list->ongetitem.clear();
    list->setcount(0);
  }
  list = l;
  if (list) {
    list->ongetitem = tgetitemevent::bind<&tplaylist::iteminfo>(this);
    synclist();
  }
}

bool tplaylist::iteminfo(tobjectex* sender, int32_t n, tlistitem& item) {
  if (!list || sender != list) return false;
  int32_t length = -1;
  std::string title, name;
  if (!m3u__get("", view, n, length, title, name)) return false;
  item.caption = title;
  item.value = name;
  item.image = teps__iconforfileex(name, 96);
  return true;
}

void tplaylist::synclist() {
  if (!list) return;
  // The list keeps its scroll position: a rebuild is not a reason to jump to the top.
  const int32_t top = list->topindex;
  list->setcount(viewcount());  // clamps the current index
  list->settopindex(top);
  // A virtual list measures none of its rows: without a width for the image column the captions
  // would be drawn over the file icons every row has.
  int32_t widest = 0, w = 0, h = 0;
  for (int32_t icon : {96, teps__iconforfileex("a.mp3", 96)})
    if (teps__size(icon, w, h)) widest = std::max(widest, w);
  list->widestimage = widest;
}

int32_t tplaylist::currentindex() const { return list ? list->itemindex : 0; }

void tplaylist::selectindex(int32_t index) {
  if (!list) return;
  const int32_t n = viewcount();
  list->setitemindex(n > 0 ? std::clamp(index, 0, n - 1) : 0);
}

// ---- entries and view ------------------------------------------------------------------------------

int32_t tplaylist::count() const { return m3u__count(obj__selfref(entries)); }
int32_t tplaylist::viewcount() const { return m3u__count(obj__selfref(view)); }

bool tplaylist::entry(int32_t index, int32_t& length, std::string& title, std::string& name) const {
  return m3u__get("", obj__selfref(entries), index, length, title, name);
}

bool tplaylist::viewentry(int32_t index, int32_t& length, std::string& title, std::string& name) const {
  return m3u__get("", obj__selfref(view), index, length, title, name);
}

int32_t tplaylist::entryofview(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(viewmap_.size()) ? viewmap_[static_cast<size_t>(index)] : -1;
}

void tplaylist::setfilter(const std::string& masks) {
  if (masks == viewfilter) return;
  viewfilter = masks;
  rebuildview();
}

void tplaylist::rebuildview() {
  tstr8* fresh = str__new();
  std::vector<int32_t> map;
  if (fresh) {
    const int32_t n = count();
    map.reserve(static_cast<size_t>(n));
    int32_t length = -1;
    std::string title, name;
    for (int32_t i = 0; i < n; ++i) {
      if (!entry(i, length, title, name)) continue;
      if (m3u__add("", fresh, length, title, name, viewfilter)) map.push_back(i);
    }
    str__free(view);
    view = fresh;
    viewmap_.swap(map);
  }
  changecounter = changecounter == INT32_MAX ? 0 : changecounter + 1;
  synclist();
}

void tplaylist::checkpoint() {
  checkpointexists = true;
  savedposition = currentindex();
  str__settext(undocopy, "");
  str__add(undocopy, entries);
}

bool tplaylist::swapundo() {
  std::swap(entries, undocopy);
  const int32_t old = savedposition;
  savedposition = currentindex();
  rebuildview();
  selectindex(old);
  return true;
}

void tplaylist::clearentries() { str__clear(entries); }

bool tplaylist::removeentry(int32_t index) {
  if (index < 0 || index >= count()) return false;
  const int64_t at = static_cast<int64_t>(index) * m3u__recordsize;
  return entries->del(at, m3u__recordsize);
}

// ---- commands --------------------------------------------------------------------------------------

bool tplaylist::cancut() { return list ? viewcount() > 0 : count() > 0; }
bool tplaylist::cancopyall() { return viewcount() > 0; }
bool tplaylist::canpaste() { return clip__hastext(); }

bool tplaylist::newlist(std::string& error) {
  (void)error;
  tbasicsystem* g = gui();
  if (!g) return true;
  if (g->query("Clear current playlist?")) {
    checkpoint();
    clearentries();
    rebuildview();
  }
  return true;
}

bool tplaylist::clear(std::string& error) {
  (void)error;
  checkpoint();
  clearentries();
  rebuildview();
  return true;
}

bool tplaylist::cut(std::string& error) { return cancopy() ? copytoclipboard(false, true, error) : true; }
bool tplaylist::copy(std::string& error) { return cancopy() ? copytoclipboard(false, false, error) : true; }
bool tplaylist::copyall(std::string& error) { return cancopyall() ? copytoclipboard(true, false, error) : true; }
bool tplaylist::paste(std::string& error) { return canpaste() ? pastefromclipboard(false, error) : true; }
bool tplaylist::replace(std::string& error) { return canreplace() ? pastefromclipboard(true, error) : true; }
bool tplaylist::undo(std::string& error) {
  (void)error;
  return canundo() ? swapundo() : true;
}
bool tplaylist::open(std::string& error) { return canopen() ? openprompt(error) : true; }
bool tplaylist::save(std::string& error) { return cansave() ? saveprompt(error) : true; }

bool tplaylist::command(const std::string& name, std::string& error) {
  error = kfailed;
  try {
    const std::string n = txt__lower(name);
    if (n == "cannew") return cannew();
    if (n == "canclear") return canclear();
    if (n == "canopen") return canopen();
    if (n == "new") return newlist(error);
    if (n == "clear") return clear(error);
    if (n == "cancut") return cancut();
    if (n == "cancopy") return cancopy();
    if (n == "cut") return cut(error);
    if (n == "copy") return copy(error);
    if (n == "cancopyall") return cancopyall();
    if (n == "copyall") return copyall(error);
    if (n == "canpaste") return canpaste();
    if (n == "canreplace") return canreplace();
    if (n == "paste") return paste(error);
    if (n == "replace") return replace(error);
    if (n == "canundo") return canundo();
    if (n == "undo") return undo(error);
    if (n == "open") return open(error);
    if (n == "cansave") return cansave();
    if (n == "save") return save(error);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- clipboard -------------------------------------------------------------------------------------

namespace {

// A path on disk relative to a folder on disk (ending at its "/"), names compared byte for byte as
// the file system does: the part below the folder, or one "../" for each folder up to the common
// one. False when only the root is in common (a rooted name says more there).
bool realrelative(const std::string& real, const std::string& folder, std::string& out) {
  if (folder.size() < 2 || real.size() < 2 || folder[0] != '/' || real[0] != '/') return false;
  size_t common = 1;  // just past the last separator both share
  for (size_t i = 1; i < folder.size() && i < real.size() && real[i] == folder[i]; ++i)
    if (folder[i] == '/') common = i + 1;
  if (common == 1) return false;
  out.clear();
  for (size_t i = common; i < folder.size(); ++i)
    if (folder[i] == '/') out += "../";
  out.append(real, common, std::string::npos);
  return true;
}

}  // namespace

bool tplaylist::m3utext(tstr8* source, int32_t first, int32_t last, const std::string& basename, tstr8* out,
                        realnamecache* realnames) {
  if (!out) return false;
  str__settext(out, "#EXTM3U\r\n");
  const int32_t n = m3u__count(obj__selfref(source));
  first = std::max(first, 0);
  last = std::min(last, n - 1);
  int32_t length = -1;
  std::string title, name, written, chunk;
  if (!basename.empty() && first <= last) {
    // The files' own names, and whether each shown name is its file's own name.
    std::vector<std::string> reals;
    reals.reserve(static_cast<size_t>(last - first + 1));
    bool allown = true;
    // Names of entries gone since stay in the cache until it holds twice the list.
    if (realnames && realnames->size() > 2 * static_cast<size_t>(last - first + 1) + 1024) realnames->clear();
    for (int32_t i = first; i <= last; ++i) {
      std::string real;  // empty: none known, written as shown
      if (m3u__get("", obj__selfref(source), i, length, title, name)) {
        auto known = realnames ? realnames->find(name) : realnamecache::iterator();
        if (realnames && known != realnames->end()) {
          real = known->second;
        } else {
          if (!io__realname(name, real)) real.clear();
          if (realnames) realnames->emplace(name, real);
        }
        if (!real.empty() && !io__isownname(name, real)) allown = false;
      }
      reals.push_back(std::move(real));
    }
    if (!allown) {
      // UTF-8: titles and the names with no other form converted, the rest by their own names.
      // Each file by its path on disk: relative to the list's folder where it lies below or beside it,
      // rooted otherwise, and as a file URI where the line would not be UTF-8 without a "\\" (a name
      // that is no UTF-8, or that holds a "\\").
      const std::string folder = io__folderpart(basename);
      std::string realfolder;
      if (!io__realname(folder, realfolder)) realfolder.clear();
      if (!realfolder.empty() && realfolder.back() != '/') realfolder += '/';
      for (int32_t i = first; i <= last; ++i) {
        if (!m3u__get("", obj__selfref(source), i, length, title, name)) continue;
        const std::string& real = reals[static_cast<size_t>(i - first)];
        bool clean = true;
        if (real.empty()) {
          gui__relativepath(name, basename, written);
          written = io__ansitoutf8(written);
        } else if (io__storedform(real) != real) {
          written = io__fileuri(real);
          clean = false;
        } else if (realfolder.empty() || !realrelative(real, realfolder, written)) {
          written = real;
        } else if (written[0] == ' ' || written[0] == '\t' || written[0] == '#') {
          written = io__fileuri(real);  // a blank would be trimmed, a "#" read as a comment
          clean = false;
        }
        // A title that is only the file's name (as shown, or as its own name reads in 1252) becomes
        // the file's own name where that is UTF-8.
        const std::string realfile = real.substr(real.find_last_of('/') + 1);
        const bool nametitle = clean && !real.empty() &&
                               (title == m3u__defaulttitle(name) || title == io__utf8toreadable(realfile));
        const std::string t = nametitle ? realfile : io__ansitoutf8(title);
        chunk = "#EXTINF:" + num__inttotext(length) + "," + t + "\r\n" + written + "\r\n\r\n";
        if (!out->addtext(chunk)) return false;
      }
      return true;
    }
  }
  for (int32_t i = first; i <= last; ++i) {
    if (!m3u__get("", obj__selfref(source), i, length, title, name)) continue;
    if (!basename.empty())
      gui__relativepath(name, basename, written);
    else
      written = name;
    chunk = "#EXTINF:" + num__inttotext(length) + "," + title + "\r\n" + written + "\r\n\r\n";
    if (!out->addtext(chunk)) return false;
  }
  return true;
}

bool tplaylist::copytoclipboard(bool all, bool cut, std::string& error) {
  error = kfailed;
  try {
    const bool whole = all || !list;
    tstr8* source = all || !list ? entries : view;
    const int32_t n = m3u__count(obj__selfref(source));
    if (n < 1) return true;
    const int32_t current = std::clamp(currentindex(), 0, n - 1);
    const int32_t first = whole ? 0 : current, last = whole ? n - 1 : current;
    tscratch text;
    if (!m3utext(source, first, last, "", text.s) || !clip__setbuffer(text.s)) return false;
    if (cut) {
      const int32_t index = currentindex();
      checkpoint();
      if (whole)
        clearentries();  // what was copied goes: every entry when there was no list to pick one
      else
        removeentry(entryofview(current));
      rebuildview();
      selectindex(index);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool tplaylist::pastefromclipboard(bool replace, std::string& error) {
  error = kfailed;
  try {
    const int32_t index = currentindex();
    tscratch text;
    if (!clip__gettextbuffer(text.s)) return false;
    checkpoint();
    if (!loadm3u(text.s, replace ? 0 : index, "", replace)) return false;
    // Names longer than a playlist entry holds are not added: the paste says so.
    int32_t toolong = 0;
    const std::string t = text.s->text();
    size_t at = 0;
    while (at < t.size()) {
      size_t end = t.find_first_of("\r\n", at);
      if (end == std::string::npos) end = t.size();
      size_t a = at, b = end;
      while (a < b && (t[a] == ' ' || t[a] == '\t')) ++a;
      while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t')) --b;
      if (b - a > static_cast<size_t>(m3u__fieldsize) && t[a] != '#') ++toolong;
      at = end + 1;
    }
    if (toolong > 0) {
      error = toolongtext(toolong);
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- files and drops -------------------------------------------------------------------------------

bool tplaylist::addfile(const std::string& name, std::string& error) {
  error = kfailed;
  try {
    if (!io__fileexists(name)) {
      error = io__notfoundtext(name);
      return false;
    }
    if (name.size() > static_cast<size_t>(m3u__fieldsize)) {
      error = toolongtext(1);
      return false;
    }
    const int32_t index = currentindex();
    checkpoint();
    tscratch text;
    str__settext(text.s, name);
    return loadm3u(text.s, index, "", false);
  } catch (...) {
    return false;
  }
}

bool tplaylist::adddropped(int32_t length, const std::string& title, const std::string& name) {
  try {
    if (io__extlower(name) == "m3u") {
      const int32_t index = currentindex();
      tscratch text;
      std::string e;
      if (!m3u__checkfile(name, e) || !io__readfile(name, text.s, e) || str__len(text.s) < 1) return false;
      return loadm3u(text.s, index, name, false);
    }
    return m3u__add("", entries, length, title, name, addmasks);
  } catch (...) {
    return false;
  }
}

bool tplaylist::loadm3u(tstr8* text, int32_t index, const std::string& basename, bool replace) {
  try {
    if (replace) clearentries();
    int32_t refused = 0;
    const bool ok = m3u__importex("", basename, entries, text, addmasks, refused);
    lastrefused = refused;
    rebuildview();
    selectindex(index);
    return ok;
  } catch (...) {
    return false;
  }
}

int32_t tplaylist::prompt(bool save, std::string& file, std::string&) {
  tbasicsystem* g = gui();
  if (!g) return 0;
  std::string options;
  return (save ? g->savefile(file, "m3u;", options, io__folderpart(file))
               : g->openfile(file, openformatindex, io__folderpart(file), "m3u;"))
             ? 1
             : 0;
}

bool tplaylist::loadfromfile(const std::string& name, int32_t index, bool ask, bool checkpt, std::string& error) {
  error = kfailed;
  try {
    std::string file = name;
    if (ask) {
      const int32_t r = prompt(false, file, error);
      if (r <= 0) return r == 0;
      openname = file;
    }
    // A file no list the player holds could be is not read (it would be read whole).
    if (!m3u__checkfile(file, error)) return false;
    tscratch text;
    if (!io__readfile(file, text.s, error)) return false;
    error = kfailed;
    if (checkpt) checkpoint();
    return loadm3u(text.s, index, file, true);
  } catch (...) {
    return false;
  }
}

bool tplaylist::openprompt(std::string& error) { return loadfromfile(openname, currentindex(), true, true, error); }

bool tplaylist::savetofile(const std::string& name, bool ask, std::string& error) {
  error = kfailed;
  try {
    std::string file = name;
    if (ask) {
      const int32_t r = prompt(true, file, error);
      if (r <= 0) return r == 0;
      savename = file;
    }
    tscratch text;
    if (!m3utext(entries, 0, count() - 1, file, text.s, &realnames_)) return false;
    return io__writefile(file, text.s, error);
  } catch (...) {
    return false;
  }
}

bool tplaylist::saveprompt(std::string& error) { return savetofile(savename, true, error); }

// ---- window system ---------------------------------------------------------------------------------

bool tplaylist::hasgui() const { return gui() != nullptr; }

tbasicsystem* tplaylist::gui() const {
  auto* app = dynamic_cast<tbasicapp*>(gui__app());
  return app ? app->system : nullptr;
}

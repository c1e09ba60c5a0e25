// The player's playlist model.
#include "tunewick/playlist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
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
  if (!viewentry(n, length, title, name)) return false;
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
int32_t tplaylist::viewcount() const { return static_cast<int32_t>(viewmap_.size()); }

bool tplaylist::entry(int32_t index, int32_t& length, std::string& title, std::string& name) const {
  return m3u__get("", obj__selfref(entries), index, length, title, name);
}

bool tplaylist::viewentry(int32_t index, int32_t& length, std::string& title, std::string& name) const {
  return m3u__get("", obj__selfref(entries), entryofview(index), length, title, name);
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
  // The entries the record store would take with the view filter, read in place.
  std::vector<int32_t> map;
  try {
    const int32_t n = count();
    map.reserve(static_cast<size_t>(n));
    const char* records = entries->pchars();
    std::string name;
    for (int32_t i = 0; i < n; ++i) {
      const char* field = records + static_cast<int64_t>(i) * m3u__recordsize + m3u__nameoffset;
      const void* zero = std::memchr(field, 0, m3u__fieldsize);
      name.assign(field, zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : m3u__fieldsize);
      if (m3u__accepts(name, viewfilter)) map.push_back(i);
    }
  } catch (...) {
    map.clear();  // no room for the view: it shows nothing rather than rows of another list
  }
  viewmap_.swap(map);
  changecounter = changecounter == INT32_MAX ? 0 : changecounter + 1;
  synclist();
}

void tplaylist::checkpoint() {
  checkpointexists = true;
  savedposition = currentindex();
  str__clear(undocopy);
  undorecord_.clear();
  undoform_ = undoform::prefix;
  undocount_ = count();
}

void tplaylist::holdundoapart() {
  if (undoform_ == undoform::apart) return;
  const int64_t n = entries->len64();
  const int64_t at = static_cast<int64_t>(undoindex_) * m3u__recordsize;
  str__clear(undocopy);
  switch (undoform_) {
    case undoform::prefix:
      undocopy->resize(false, static_cast<int64_t>(undocount_) * m3u__recordsize);
      undocopy->addpart(entries, 0, static_cast<int64_t>(undocount_) * m3u__recordsize);
      break;
    case undoform::withrecord:
      undocopy->resize(false, n + m3u__recordsize);
      undocopy->addpart(entries, 0, at);
      undocopy->addtext(undorecord_);
      undocopy->addpart(entries, at, n - at);
      break;
    case undoform::withoutrecord:
      undocopy->resize(false, n - m3u__recordsize);
      undocopy->addpart(entries, 0, at);
      undocopy->addpart(entries, at + m3u__recordsize, n - at - m3u__recordsize);
      break;
    case undoform::apart:
      break;
  }
  undorecord_ = std::string();
  undoform_ = undoform::apart;
}

void tplaylist::beforeappend() {
  if (undoform_ == undoform::withrecord || undoform_ == undoform::withoutrecord) holdundoapart();
}

bool tplaylist::swapundo() {
  const int64_t at = static_cast<int64_t>(undoindex_) * m3u__recordsize;
  switch (undoform_) {
    case undoform::apart:
      std::swap(entries, undocopy);
      break;
    case undoform::prefix:
      // The entries since the checkpoint become the undo copy, held apart; its first records come
      // back as the entries (nothing to do when none were added).
      if (undocount_ < count()) {
        tstr8* back = str__new();
        if (!back) break;
        const int64_t n = static_cast<int64_t>(undocount_) * m3u__recordsize;
        back->resize(false, n);
        if (!back->addpart(entries, 0, n)) {
          str__free(back);
          break;
        }
        str__free(undocopy);
        undocopy = entries;
        entries = back;
        undoform_ = undoform::apart;
      }
      break;
    case undoform::withrecord:
      if (entries->insbufrange(undorecord_.data(), m3u__recordsize, at, 0, m3u__recordsize - 1)) {
        undorecord_ = std::string();
        undoform_ = undoform::withoutrecord;
      }
      break;
    case undoform::withoutrecord:
      undorecord_ = entries->gettext(at, m3u__recordsize);
      if (entries->del(at, m3u__recordsize)) undoform_ = undoform::withrecord;
      break;
  }
  const int32_t old = savedposition;
  savedposition = currentindex();
  rebuildview();
  selectindex(old);
  return true;
}

void tplaylist::clearentries() {
  if (undoform_ == undoform::prefix && undocount_ == count()) {
    // The entries are the undo copy: they move aside whole, nothing is copied.
    std::swap(entries, undocopy);
    str__clear(entries);
    undoform_ = undoform::apart;
    return;
  }
  holdundoapart();
  str__clear(entries);
}

bool tplaylist::removeentry(int32_t index) {
  if (index < 0 || index >= count()) return false;
  const int64_t at = static_cast<int64_t>(index) * m3u__recordsize;
  const bool fresh = undoform_ == undoform::prefix && undocount_ == count();
  if (fresh) {
    undorecord_ = entries->gettext(at, m3u__recordsize);
    undoindex_ = index;
    undoform_ = undoform::withrecord;
  } else {
    holdundoapart();
  }
  if (entries->del(at, m3u__recordsize)) return true;
  if (fresh) undoform_ = undoform::prefix;
  return false;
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

// The line a 1252 list names a shown path by, read by Windows rules: relative to the list (named
// `basename`) where that reads back as exactly this path (the relative form takes a folder in
// either case as the list's own, and Linux keeps case twins apart), else the path itself. False
// when no line names it so: a byte beyond ASCII (its meaning in 1252 is another name than in UTF-8
// and on disk, where a twin of those bytes may join), a control character, a closing blank (trimmed).
bool ansiline(const std::string& name, const std::string& basename, std::string& written) {
  gui__relativepath(name, basename, written);
  if (written != name) {
    std::string back;
    gui__absolutepath(written, basename, back);
    const bool same = back.size() == name.size() && !name.empty() &&
                      (back[0] | 0x20) == (name[0] | 0x20) && back.compare(1, std::string::npos, name, 1) == 0;
    // A line beginning with "#" is a comment, a blank would be trimmed: such a name goes whole.
    if (!same || written.empty() || written[0] == '#' || written[0] == ' ' || written[0] == '\t') written = name;
  }
  if (written.empty() || written.back() == ' ' || written.back() == '\t') return false;
  for (char c : written)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// A title as one line for every reader: what ends a line for some (vertical tab, form feed, the
// separators 1C to 1E, and in UTF-8 text U+0085, U+2028 and U+2029) becomes a blank, as the
// separator kept the words apart.
std::string oneline(const std::string& title, bool utf8) {
  std::string out;
  out.reserve(title.size());
  for (size_t i = 0; i < title.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    const size_t end = utf8 && c >= 0xC2 ? io__unicodelineend(title, i) : 0;
    if (c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E) || end) {
      out += ' ';
      if (end) i += end - 1;
    } else {
      out += title[i];
    }
  }
  return out;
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
    // The files' own names (asked once, then read from the cache). The text is 1252 as the names
    // are kept while each line is plain ASCII naming its file's own name exactly (those bytes mean
    // the same in 1252, in UTF-8 and on disk); the first entry that is not makes it UTF-8.
    realnamecache asked;
    if (!realnames) realnames = &asked;
    bool ansi = true;
    // Names of entries gone since stay in the cache until it holds twice the list.
    if (realnames->size() > 2 * static_cast<size_t>(last - first + 1) + 1024) realnames->clear();
    std::string real;  // empty: none known, written as shown
    for (int32_t i = first; i <= last; ++i) {
      if (!m3u__get("", obj__selfref(source), i, length, title, name)) continue;
      if (!realnames->find(name, real)) {
        if (!io__realname(name, real)) real.clear();
        realnames->add(name, real);
      }
      if (!ansi) continue;
      // A title whose 1252 bytes read as UTF-8 would make a reader take the list as UTF-8.
      if ((!real.empty() && !io__isownname(name, real)) || !ansiline(name, basename, written) ||
          m3u__readsasutf8(title)) {
        // The UTF-8 form says so: its lines may all be ASCII, which a reader would take as 1252.
        ansi = false;
        str__settext(out, "#EXTM3U\r\n#EXTENC:UTF-8\r\n");
        continue;
      }
      chunk = "#EXTINF:" + num__inttotext(length) + "," + oneline(title, false) + "\r\n" + written + "\r\n\r\n";
      if (!out->addtext(chunk)) return false;
    }
    if (ansi) return true;
    // UTF-8: titles and the names with no other form converted, the rest by their own names.
    // Each file by its path on disk: relative to the list's folder where it lies below or beside it,
    // rooted otherwise, and as a file URI where the line would not be UTF-8 without a "\" (a name
    // that is no UTF-8, or that holds a "\").
    const std::string folder = io__folderpart(basename);
    std::string realfolder;
    if (!io__realname(folder, realfolder)) realfolder.clear();
    if (!realfolder.empty() && realfolder.back() != '/') realfolder += '/';
    for (int32_t i = first; i <= last; ++i) {
      if (!m3u__get("", obj__selfref(source), i, length, title, name)) continue;
      // A name the cache could not keep is asked again.
      if (!realnames->find(name, real) && !io__realname(name, real)) real.clear();
      bool clean = true;
      if (real.empty()) {
        // A file not there: its shown path in UTF-8 with "/" separating (a shown name holds no
        // "\"), relative where it lies below or beside the list, else rooted, so that a reader here
        // or elsewhere finds it should it come back under that name.
        gui__relativepath(name, basename, written);
        written = io__ansitoutf8(written);
        if (written.size() >= 3 && written[1] == ':' && (written[2] == '\\' || written[2] == '/')) written.erase(0, 2);
        std::replace(written.begin(), written.end(), '\\', '/');
        if (written.empty() || written[0] == ' ' || written[0] == '\t' || written[0] == '#' ||
            written.back() == ' ' || written.back() == '\t') {
          std::string whole = io__ansitoutf8(name);
          if (whole.size() >= 3 && whole[1] == ':') whole.erase(0, 2);
          std::replace(whole.begin(), whole.end(), '\\', '/');
          written = io__fileuri(whole);
        }
      } else if (io__storedform(real) != real) {
        written = io__fileuri(real);
        clean = false;
      } else if (realfolder.empty() || !realrelative(real, realfolder, written)) {
        written = real;
      } else if (written[0] == ' ' || written[0] == '\t' || written[0] == '#') {
        written = io__fileuri(real);  // a blank would be trimmed, a "#" read as a comment
        clean = false;
      } else if (written.find(':') < written.find('/')) {
        // A first name holding ":" would read as a URI ("file:/...") or a drive ("c:/..."): "./"
        // keeps the line relative for every reader.
        written.insert(0, "./");
      }
      // A title that is only the file's name (as shown, or as its own name reads in 1252) becomes
      // the file's own name where that is UTF-8.
      const std::string realfile = real.substr(real.find_last_of('/') + 1);
      const bool nametitle = clean && !real.empty() &&
                             (title == m3u__defaulttitle(name) || title == io__utf8toreadable(realfile));
      const std::string t = nametitle ? realfile : io__ansitoutf8(title);
      chunk = "#EXTINF:" + num__inttotext(length) + "," + oneline(t, true) + "\r\n" + written + "\r\n\r\n";
      if (!out->addtext(chunk)) return false;
    }
    return true;
  }
  // No file: the names as stored (the clipboard's text).
  for (int32_t i = first; i <= last; ++i) {
    if (!m3u__get("", obj__selfref(source), i, length, title, name)) continue;
    chunk = "#EXTINF:" + num__inttotext(length) + "," + oneline(title, false) + "\r\n" + name + "\r\n\r\n";
    if (!out->addtext(chunk)) return false;
  }
  return true;
}

// ---- the own names kept for saves -------------------------------------------------------------------

namespace {

// The mark kept for an own name that is the shown name's bytes as a path on disk: the drive left
// out and "/" for each "\" (an own name begins with "/", so no own name is the mark itself).
constexpr char kasshown = '\x01';

// Whether `real` is the shown name's bytes as a path on disk.
bool ownisshown(std::string_view shown, std::string_view real) {
  if (shown.size() < 3 || shown[1] != ':' || real.size() != shown.size() - 2) return false;
  for (size_t i = 2; i < shown.size(); ++i)
    if ((shown[i] == '\\' ? '/' : shown[i]) != real[i - 2]) return false;
  return true;
}

}  // namespace

std::string_view tplaylist::realnamecache::shownat(uint32_t at) const {
  const char* p = names_.data() + at;
  return std::string_view(p, std::strlen(p));
}

size_t tplaylist::realnamecache::slotof(std::string_view shown) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(shown) & mask;; i = (i + 1) & mask)
    if (slots_[i] == 0 || shownat(slots_[i] - 1) == shown) return i;
}

bool tplaylist::realnamecache::find(std::string_view shown, std::string& real) const {
  if (slots_.empty()) return false;
  const uint32_t at = slots_[slotof(shown)];
  if (at == 0) return false;
  const char* own = names_.data() + (at - 1) + shown.size() + 1;
  if (own[0] == kasshown && own[1] == 0) {
    real.assign(shown.substr(2));
    for (char& c : real)
      if (c == '\\') c = '/';
  } else {
    real.assign(own);
  }
  return true;
}

void tplaylist::realnamecache::add(std::string_view shown, std::string_view real) {
  // The places stay at most half taken; a name whose bytes would pass what a place can tell is not
  // kept (it is asked again).
  if (names_.size() + shown.size() + real.size() + 2 >= UINT32_MAX) return;
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), 0);
    for (uint32_t at : old)
      if (at) slots_[slotof(shownat(at - 1))] = at;
  }
  const size_t i = slotof(shown);
  if (slots_[i]) return;
  slots_[i] = static_cast<uint32_t>(names_.size() + 1);
  names_.append(shown).append(1, '\0');
  if (ownisshown(shown, real))
    names_.append(1, kasshown);
  else
    names_.append(real);
  names_.append(1, '\0');
  ++count_;
}

void tplaylist::realnamecache::clear() {
  std::string().swap(names_);
  std::vector<uint32_t>().swap(slots_);
  count_ = 0;
}

bool tplaylist::copytoclipboard(bool all, bool cut, std::string& error) {
  error = kfailed;
  try {
    const bool whole = all || !list;
    const int32_t n = whole ? count() : viewcount();
    if (n < 1) return true;
    const int32_t current = std::clamp(currentindex(), 0, n - 1);
    // The view's rows are entries: its current row is copied as the entry it shows.
    const int32_t first = whole ? 0 : entryofview(current), last = whole ? n - 1 : first;
    tscratch text;
    if (!m3utext(entries, first, last, "", text.s) || !clip__setbuffer(text.s)) return false;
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
    beforeappend();
    return m3u__add("", entries, length, title, name, addmasks);
  } catch (...) {
    return false;
  }
}

bool tplaylist::loadm3u(tstr8* text, int32_t index, const std::string& basename, bool replace) {
  try {
    if (replace) clearentries();
    beforeappend();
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

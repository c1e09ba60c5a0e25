// The file navigator's commands: toolbars by mode and their states, the "nav.*" command table, the
// file list's popup menu, history back and forward, the favourites file, the formats and typed
// names of the open and save prompts, closing the prompts, and the picture preview.
#include <algorithm>

#include "wendctl/edit.h"
#include "wendctl/imageexts.h"
#include "wendctl/imgview.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/popup.h"
#include "wendctl/decor.h"
#include "wendctl/toolbar.h"
#include "wendgui/clipboard.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/system.h"
#include "wendgui/timers.h"
#include "wendio/filelist.h"
#include "wendio/files.h"
#include "wendio/filetypes.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendio/realnames.h"
#include "wendroot/clock.h"
#include "wendroot/lines.h"
#include "wendroot/list.h"
#include "wendroot/num.h"
#include "wendroot/textlist.h"
#include "wendroot/txt.h"
#include "wendshell/storage.h"
#include "wendteps/teps.h"
#include "wendwin2/system.h"

namespace {

constexpr int32_t noshortcut = gui__menunoshortcut;

bool issep(char c) { return c == '\\' || c == '/'; }

// A folder with its trailing separator; one that ends in "/" keeps it (io__asfolder would add a
// second one).
std::string withslash(const std::string& f) { return !f.empty() && issep(f.back()) ? f : io__asfolder(f); }

// Plain ASCII ranges, so a byte above 127 from a UTF-8 name is not taken for a drive letter.
bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A path that begins with a drive: a letter and a colon.
bool hasdrive(const std::string& p) { return p.size() >= 2 && p[1] == ':' && isletter(p[0]); }

// The length of the root of a path with "\" separators: "C:\" (or a bare "C:"), "\\server\share\",
// a RAM disk's "!...\"; 0 for a path without one.
size_t rootlength(const std::string& p) {
  // "C:\Music" has the root "C:\" (3), while "C:Music" has the root "C:" (2); `resolvedfolder`
  // then adds the missing "\".
  if (hasdrive(p)) return p.size() > 2 && p[2] == '\\' ? 3 : 2;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    // For "\\server\share\a" the separators after the two names are at 8 and 14, so the root is
    // the first 15 characters. With no separator after the share the entire text is the root, so a
    // later ".." can't climb out of the share.
    const size_t server = p.find('\\', 2);
    const size_t share = server == std::string::npos ? server : p.find('\\', server + 1);
    return share == std::string::npos ? p.size() : share + 1;
  }
  if (!p.empty() && p[0] == '!') {
    const size_t at = p.find('\\');
    return at == std::string::npos ? p.size() : at + 1;
  }
  return 0;
}

// A folder path made whole: "\" between parts and at the end, no empty or "." parts, and each ".."
// taking away the part before it (never the root).
std::string resolvedfolder(const std::string& path) {
  // Separators are unified first because `rootlength` and the loop below look for "\" alone.
  // "C:/Music/./Rock/../a" has the root "C:\", keeps Music, skips ".", adds and drops Rock, adds
  // a, and comes out as "C:\Music\a\".
  const std::string p = txt__replacechar(path, '/', '\\');
  const size_t root = rootlength(p);
  std::string out = p.substr(0, root);
  // A bare "C:" or a share without its last separator gets one here, so the parts can be appended
  // directly behind the root.
  if (!out.empty() && out.back() != '\\') out += '\\';
  std::vector<std::string> parts;
  for (size_t from = root; from <= p.size();) {
    const size_t at = p.find('\\', from);
    const std::string part = p.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (part == "..") {
      // With no part left the ".." is ignored: "C:\..\a" becomes "C:\a\".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // After a trailing separator `from` equals the size of the path; `substr` still allows that
    // and gives an empty part, which is skipped, and the loop ends here.
    if (at == std::string::npos) break;
    from = at + 1;
  }
  for (const std::string& part : parts) out += part + '\\';
  return out;
}

// Splits a format key into its extensions: "jpg+jpeg" gives "jpg" and "jpeg". An empty key still
// gives one empty part, which is why `typedname` checks that the name has an extension before it
// compares.
std::vector<std::string> splitplus(const std::string& key) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = key.find('+', from);
    out.push_back(key.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

// One named button: `addnavbutton` finds it by `name`, and `code` is what a click hands to
// `command` through `toolbarclick`.
struct tnavbutton {
  const char* name;
  const char* caption;
  int32_t image;
  const char* hint;
  const char* code;
};

// Each code here has to be in the list of codes `command` knows, or a click on the button does
// nothing. "add" and "fav.add" (like "edit" and "fav.edit") are two names for the same button, so
// `synctoolbar`, which goes by code, treats them alike.
const tnavbutton navbuttons[] = {
    {"prev", "Prev", 47, "Previous folder", "nav.prev"},
    {"next", "Next", 48, "Next folder", "nav.next"},
    {"home", "Home", 3, "Home folder", "nav.home"},
    {"up", "Up", 49, "Up one folder", "nav.up"},
    {"fav.add", "Add", 59, "Favourites|Add current folder to list", "nav.favadd"},
    {"add", "Add", 59, "Favourites|Add current folder to list", "nav.favadd"},
    {"fav.edit", "Edit", 58, "Favourites|Edit list", "nav.favedit"},
    {"edit", "Edit", 58, "Favourites|Edit list", "nav.favedit"},
    {"fav", "Fav", 50, "Show favourites list", "nav.fav"},
    {"newfolder", "New Folder", 51, "Create a new folder", "nav.newfolder"},
    {"explore", "Explore", 37, "Explore current folder", "nav.explore"},
    {"menu", "Menu", 42, "Show menu", "nav.showmenu"},
    {"refresh", "Refresh", 36, "Refresh list", "nav.refresh"},
    {"selectall", "Select All", 57, "Select All", "nav.selectall"},
    {"preview", "Preview", 80, "Toggle preview display", "nav.preview"},
};

// The sort orders in the menu's order.
const struct {
  // The sort order's number as `setsort` takes it. The reverse of an order is its number plus 5,
  // as with 0 and 5 for names or 2 and 7 for dates, so the numbers fill 0 to 9, the range
  // `command` clamps to.
  int32_t code;
  const char* caption;
} sortitems[] = {
    {0, "Name (A-Z)"},         {5, "Name (Z-A)"},         {2, "Date (Old-New)"},   {7, "Date (New-Old)"},
    {1, "Size (Small-Large)"}, {6, "Size (Large-Small)"}, {3, "Type (.AAA-.ZZZ)"}, {8, "Type (.ZZZ-.AAA)"},
    {4, "As Is (A-Z)"},        {9, "As Is (Z-A)"},
};

// A shell open of a folder, only when it is one: the desktop's opener gets it as one argument.
void openfolder(const std::string& f) {
  if (!f.empty() && io__folderexists(f)) sys__shellopen(f, "");
}

// Running a program by its bare name with a file as its option text has no safe counterpart here.
void notavailable(const std::string& what) { app__showerror(what + " not available"); }

}  // namespace

// ---- toolbars -------------------------------------------------------------------------------------------

void tbasicnav::addnavbutton(tbasictoolbar* bar, const std::string& name) {
  if (!bar) return;
  // Names match in either case; a name that is neither "sep" nor in the table adds nothing.
  const std::string n = txt__lower(name);
  if (n == "sep") {
    bar->addsep();
    return;
  }
  for (const tnavbutton& b : navbuttons)
    if (n == b.name) {
      bar->addbutton(b.caption, b.image, 0, b.code, b.hint);
      return;
    }
}

void tbasicnav::filltoolbar(tbasictoolbar* bar) {
  if (!bar) return;
  try {
    auto add = [&](std::initializer_list<const char*> names) {
      for (const char* n : names) addnavbutton(bar, n);
    };
    switch (mode) {
      case 1: add({"add", "edit"}); break;
      case 3:
      case 4:
      case 8: add({"prev", "next", "fav", "menu", "refresh"}); break;
      case 5:
      case 6:
      case 7:
      case 9: {
        // Mode 5 differs from 6, 7 and 9 just by having no preview button.
        if (mode != 5) add({"preview"});
        // The favourites' own bar takes their buttons when there is one (once).
        tbasictoolbar* favbar = favtoolbar_ && favtoolbar_ != bar ? favtoolbar_ : bar;
        int32_t slot = 0;
        // The separate favourites bar can outlive a refill of this one, so its buttons are added
        // only if the code isn't there yet. Without this check each refill would add another pair.
        if (!favbar->hascode("nav.favadd", slot)) {
          addnavbutton(favbar, "add");
          addnavbutton(favbar, "edit");
        }
        add({"prev", "next", "home", "up", "menu", "refresh", "newfolder", "explore"});
        break;
      }
      default: break;
    }
  } catch (...) {
  }
}

bool tbasicnav::synctoolbar(tbasictoolbar* bar) {
  if (!bar) return false;
  try {
    // The states are gathered before a button is touched, so that they can be compared as one
    // number with what the bar was last given.
    const bool favok = !favouritecandidate().empty();
    const std::string f = folder();
    const bool hasfolder = !f.empty();
    // A name is enough in a shown folder; a path from a drive is enough anywhere.
    bool named = false;
    if (namebox_ && !namebox_->text.empty()) {
      std::string dir, name;
      // `typedpath` also returns true for a bare name while no folder is shown, with an empty
      // folder part. The test on `dir` keeps the open and save buttons off in that case.
      named = hasfolder || (typedpath(namebox_->text, dir, name) && !dir.empty());
    }
    const bool prev = canprev(), next = cannext(), real = io__isrealfile(f), common = !commonfolder.empty();
    // One bit for each input of the calls below, the mode included because it decides whether the
    // open or the save button is set. A new button state needs its own bit here, or its change
    // would go unnoticed until another input moves.
    const uint32_t bits = (favok ? 1u : 0u) | (prev ? 2u : 0u) | (next ? 4u : 0u) | (hasfolder ? 8u : 0u) |
                          (real ? 16u : 0u) | (previewavailable ? 32u : 0u) | (previewon ? 64u : 0u) |
                          (common ? 128u : 0u) | (named ? 256u : 0u) | (mode == 6 ? 512u : 0u) | (mode == 7 ? 1024u : 0u);
    toolbarsync* slot = nullptr;
    for (toolbarsync& t : toolbarsyncs)
      if (t.bar == bar) slot = &t;
    // A changed button count means the bar was filled anew and its buttons have no states yet; a
    // changed favourites bar needs its add button set. Either one forces a full pass even when the
    // bits are the same.
    if (slot && slot->count == bar->count && slot->fav == favtoolbar_ && slot->bits == bits) return false;
    if (!slot) {
      // A bar not seen before takes the next of the four slots in turn. With more than four bars
      // in use the slots would keep being overwritten, which costs repeated lookups but still sets
      // the right states.
      slot = &toolbarsyncs[toolbarsyncnext];
      toolbarsyncnext = (toolbarsyncnext + 1) % 4;
    }
    *slot = toolbarsync{bar, favtoolbar_, bar->count, bits};
    bar->setbuttonenabled("nav.favadd", favok);
    // The favourites bar has no pass of its own here: its add button follows the bar being synced.
    if (favtoolbar_ && favtoolbar_ != bar) favtoolbar_->setbuttonenabled("nav.favadd", favok);
    bar->setbuttonenabled("nav.prev", prev);
    bar->setbuttonenabled("nav.next", next);
    bar->setbuttonenabled("nav.home", hasfolder);
    bar->setbuttonenabled("nav.up", hasfolder);
    bar->setbuttonenabled("nav.newfolder", hasfolder);
    bar->setbuttonenabled("nav.explore", real);
    bar->setbuttonvisible("nav.preview", previewavailable);
    // The mark needs both flags, so a preview left switched on doesn't show as active in a place
    // where it isn't available.
    bar->setbuttonmarked("nav.preview", previewavailable && previewon);
    bar->setbuttonenabled("nav.commonfolder", common);
    if (mode == 6) bar->setbuttonenabled("nav.openprompt", named);
    if (mode == 7) bar->setbuttonenabled("nav.saveprompt", named);
  } catch (...) {
  }
  return false;
}

bool tbasicnav::toolbarclick(tbasictoolbar* toolbar) { return toolbar && command(toolbar->clickcode); }

// ---- commands -------------------------------------------------------------------------------------------

bool tbasicnav::command(const std::string& rawcode) {
  // Codes are compared in lower case, but `rawcode` is kept for the commands that carry a file
  // name, whose case matters.
  const std::string code = txt__lower(rawcode);
  if (code.rfind("nav.", 0) != 0) return false;
  // The codes that carry a file name or a number after their name.
  const bool notepad = code.rfind("nav.editwithnotepad.", 0) == 0, paint = code.rfind("nav.editwithpaint.", 0) == 0,
             print = code.rfind("nav.print.", 0) == 0, sorting = code.rfind("nav.sort.", 0) == 0;
  static const char* const plain[] = {"nav.home",        "nav.refresh",    "nav.commonfolder", "nav.prev",
                                      "nav.next",        "nav.fav",        "nav.favadd",       "nav.favedit",
                                      "nav.up",          "nav.showfolder", "nav.copy",         "nav.copyall",
                                      "nav.selectall",   "nav.selectrange", "nav.selectstart", "nav.selectend",
                                      "nav.newfolder",   "nav.folderimage", "nav.openprompt",  "nav.saveprompt",
                                      "nav.explore",     "nav.preview",    "nav.showmenu"};
  // A code outside this list returns false before anything is done. A new command must be added
  // here as well as in the chain below, or it is never reached.
  bool known = notepad || paint || print || sorting;
  for (const char* p : plain) known = known || code == p;
  if (!known) return false;
  try {
    tbasicsystem* s = system;
    if (code == "nav.home") {
      // The request is only stored; the listing changes when the timer run picks it up. The shown
      // folder is therefore still the old one when this call returns.
      folderrequest = "home";
    } else if (code == "nav.refresh") {
      reload();
    } else if (code == "nav.commonfolder") {
      if (!commonfolder.empty()) folderrequest = commonfolder;
    } else if (code == "nav.prev") {
      goprev();
    } else if (code == "nav.next") {
      gonext();
    } else if (code == "nav.fav") {
      std::string f = folder();
      if (s && s->navigatefavourites(f)) setfolder(f);
    } else if (code == "nav.favadd") {
      const std::string c = favouritecandidate();
      if (!c.empty()) addfavourite(c);
    } else if (code == "nav.favedit") {
      editfavourites();
    } else if (code == "nav.up") {
      const std::string f = folder();
      if (!f.empty()) {
        std::string target = "home";
        // The search starts one character before the last, so the folder's own trailing separator
        // is passed over. "C:\Music\Rock\" gives "C:\Music\", and "C:\" finds no earlier separator
        // and goes to "home".
        for (size_t n = f.size() - 1; f.size() > 1 && n >= 1; --n)
          if (issep(f[n - 1])) {
            target = f.substr(0, n);
            break;
          }
        setfolder(target);
      }
    } else if (code == "nav.showfolder") {
      openfolder(selfolder());
    } else if (notepad || paint || print) {
      // The system's own programs, where it has them.
      const std::string file = rawcode.substr(notepad ? 20 : paint ? 18 : 10);
      std::string program;
      if (!file.empty() && io__findsystemprogram(notepad ? "notepad.exe" : paint ? "mspaint.exe" : "print.exe", program))
        sys__shellopen(program, "\"" + file + "\"");
      else if (!file.empty())
        notavailable(notepad ? "Edit with Notepad" : paint ? "Edit with Paint" : "Printing");
    } else if (code == "nav.copy") {
      clip__settext(selname());
    } else if (code == "nav.copyall") {
      std::string all;
      // Goes through the rows of the table rather than the selection, and takes files alone:
      // crumbs and folders are passed over. Each line is a full name ending in a line break, the
      // last one too.
      for (int32_t i = 0; table && i < itemcount; ++i) {
        int32_t kind = 0, value = 0;
        int64_t size = 0;
        std::string text, name;
        if (readrow(i, kind, value, size, text, name) && kind == nav__file) all += folder_ + text + "\r\n";
      }
      clip__settext(all);
    } else if (code == "nav.selectall") {
      if (filelist_) filelist_->select(0, filelist_->count);
    } else if (code == "nav.selectrange") {
      if (filelist_) filelist_->selectpendingrange();
    } else if (code == "nav.selectstart") {
      // Puts the first selected row in the middle of the page: with row 40 current and 20 rows to
      // a page, row 30 becomes the top.
      if (filelist_) filelist_->settopindex(filelist_->itemindex - filelist_->pagerows() / 2);
    } else if (code == "nav.selectend") {
      if (filelist_)
        filelist_->settopindex(filelist_->itemindex + std::max(filelist_->selcount - 1, 0) - filelist_->pagerows() / 2);
    } else if (sorting) {
      const std::string n = code.substr(9);
      int64_t v = 0;
      for (char c : n) {
        // Reading stops at the first character that isn't a digit, so an empty or non-numeric tail
        // gives order 0. The cap of 1000 keeps a long run of digits from overflowing, and the
        // clamp then makes it 9.
        if (c < '0' || c > '9') break;
        v = std::min<int64_t>(v * 10 + (c - '0'), 1000);
      }
      setsort((int32_t)std::clamp<int64_t>(v, 0, 9));
    } else if (code == "nav.newfolder") {
      std::string made;
      // The folder is opened only when the creation succeeded and reported a name; otherwise the
      // listing stays where it is.
      if (!folder().empty() && s && s->newfolder(folder(), made) && !made.empty()) setfolder(made);
    } else if (code == "nav.folderimage") {
      const std::string f = selfolder();
      // The drive is checked before the editor opens, and the list is reloaded only after a change
      // was accepted, so that the new picture shows.
      if (!f.empty() && io__driveready(f) && s && s->editfolderimage(f)) reload();
    } else if (code == "nav.openprompt") {
      openprompt();
    } else if (code == "nav.saveprompt") {
      saveprompt();
    } else if (code == "nav.explore") {
      openfolder(folder());
    } else if (code == "nav.preview") {
      previewon = !previewon;
      // Lifts the 100 ms wait in `previewstep`, so the content follows the switch at its next run.
      nextpreviewcheck = 0;
      gui__noteactivity();
    } else if (code == "nav.showmenu") {
      // The file list goes first; the favourites list gets its menu when there is no file list or
      // it allows no popup.
      if (filelist_ && filelist_->popupallowed)
        filelist_->popup();
      else if (favlist_ && favlist_->popupallowed)
        favlist_->popup();
    }
    // The home and common folder commands write `folderrequest` directly, so activity is noted
    // here for them; `goprev` and `gonext` also do it themselves.
    if (!folderrequest.empty()) gui__noteactivity();
  } catch (...) {
  }
  // True means the code was one of the navigator's, not that it had an effect: a command without
  // its folder, list or system, or one that threw, also ends here.
  return true;
}

// ---- popup menu of the file list ------------------------------------------------------------------------

void tbasicnav::fillpopup(const std::string&, tstr8* data, int32_t&, std::string& memoryname) {
  if (!data) return;
  try {
    memoryname = "nav.1";
    // Modes outside 3 to 9 add no items, but the memory name above is already set for them.
    if (mode < 3 || mode > 9) return;
    gui__menuheading(data, 0, "Sort By", "Change sort order");
    for (const auto& it : sortitems)
      gui__menuitem(data, teps__checkicon(it.code == sort), it.caption, std::string("Sort by ") + it.caption,
                    "nav.sort." + std::to_string(it.code), 100, noshortcut, true);
    // Mode 8 gets the sort orders alone.
    if (mode == 8) return;
    const std::string sel = selfolder();
    gui__menuheading(data, 0, "Folder Options", "Folder options");
    gui__menuitem(data, 51, "New Folder...", "Create a new folder", "nav.newfolder", 100, noshortcut,
                  !folder().empty());
    gui__menuitem(data, 69, "Change Folder Image...", "Set a custom image for the folder", "nav.folderimage", 100,
                  noshortcut, !sel.empty());
    gui__menuitem(data, 37, "Show Folder", "Show selected folder or folder of selected file", "nav.showfolder", 100,
                  noshortcut, io__isrealfile(sel));
    // Stays empty unless the current row is a file, and so feeds both the checks below and the
    // codes that carry the name.
    std::string f;
    bool isfile = false;
    if (filelist_) {
      int32_t kind = 0, value = 0;
      int64_t size = 0;
      std::string text, name;
      if (readrow(filelist_->itemindex, kind, value, size, text, name) && kind == nav__file) {
        f = folder_ + text;
        isfile = true;
      }
    }
    if (io__canpaint(f))
      gui__menuitem(data, 149, "Edit with Paint", "Edit selected file in Windows Paint", "nav.editwithpaint." + f, 100,
                    noshortcut, true);
    // The lookup decides whether the item is enabled. `command` looks again when the item is
    // picked, so it doesn't depend on this result.
    std::string notepad;
    if (io__isrealfile2(f))
      gui__menuitem(data, 148, "Edit with Notepad", "Edit selected file in Windows Notepad",
                    "nav.editwithnotepad." + f, 100, noshortcut, io__findsystemprogram("notepad.exe", notepad));
    if (io__canprint(f))
      gui__menuitem(data, 122, "Print...", "Print selected file using Windows", "nav.print." + f, 100, noshortcut,
                    true);
    gui__menuitem(data, 11, "Copy Filename", "Copy selected filename to Clipboard", "nav.copy", 100, noshortcut,
                  isfile);
    gui__menuitem(data, 11, "Copy All Filenames", "Copy all filenames to Clipboard", "nav.copyall", 100, noshortcut,
                  isfile);
    if (filelist_ && filelist_->style == 3) {
      gui__menuheading(data, 57, "Selection Options", "Selection options");
      // A selection of one row starts and ends at the same place, so the jumps need at least two.
      const bool range = filelist_->selcount > 1;
      gui__menuitem(data, 57, "To Start", "To Start", "nav.selectstart", 100, noshortcut, range);
      gui__menuitem(data, 57, "To End", "To End", "nav.selectend", 100, noshortcut, range);
      gui__menuitem(data, 57, "Select Range", "Select range", "nav.selectrange", 100, noshortcut,
                    filelist_->hasrange());
      gui__menuitem(data, 57, "Select All", "Select All", "nav.selectall", 100, noshortcut, filelist_->count > 1);
    }
  } catch (...) {
  }
}

// ---- history --------------------------------------------------------------------------------------------

bool tbasicnav::canprev() { return !historyname.empty() && filelist_ && gui__historycanback(historyname); }
bool tbasicnav::cannext() { return !historyname.empty() && filelist_ && gui__historycanforward(historyname); }

void tbasicnav::goprev() {
  if (!canprev()) return;
  std::string entry;
  // The scroll position and current row are stored before the step, while the history still stands
  // on the folder being left. After `gui__historyback` they would be recorded for the wrong entry.
  gui__historysetvalues(historyname, filelist_->topindex, filelist_->itemindex);
  if (gui__historyback(historyname, entry, true)) {
    // The marker in front makes a request from the history differ from an ordinary folder request.
    // `gonext` builds the same form.
    folderrequest = historymarker + entry;
    gui__noteactivity();
  }
}

void tbasicnav::gonext() {
  if (!cannext()) return;
  std::string entry;
  // As in `goprev`, the position has to be stored before the history moves.
  gui__historysetvalues(historyname, filelist_->topindex, filelist_->itemindex);
  if (gui__historyforward(historyname, entry, true)) {
    folderrequest = historymarker + entry;
    gui__noteactivity();
  }
}

// ---- favourites -----------------------------------------------------------------------------------------

std::string tbasicnav::favouritecandidate() {
  // An empty result disables the add button in `synctoolbar` and makes "nav.favadd" do nothing. In
  // modes 3 to 9 the name gets its trailing separator, which `addfavourite` needs to tell a folder
  // with a dot in its name from a file.
  if (mode == 1 || mode == 2) return startname;
  if (mode >= 3 && mode <= 9) return folder_.empty() ? std::string() : withslash(folder_);
  return "";
}

std::string tbasicnav::favouritesfile() {
  std::string path;
  app__settingsfolder(true, path);
  return path + "fav.txt";
}

namespace {

// The favourites file names each folder so that it names the same folder later: a shown folder
// name that is not the folder's own (another script in Latin letters, a "~1" form) is kept as the
// folder's own name (rooted, UTF-8); the list shows and edits the names as the listings show them.
// `stored` turns shown (or older) lines into kept ones, else kept lines into shown ones.
std::string favouritelines(const std::string& text, bool stored) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // Either line break character ends a line. A "\r\n" pair therefore gives an empty line between
    // its halves, which is skipped like other blank lines.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    // Kept lines by a path on disk come back as shown; a line already shown (edited in the list, or
    // a folder's own name) stays as it is.
    const bool kept = line[0] == '/' || line.rfind("file:", 0) == 0;
    const std::string shown = kept || !stored ? io__shownpath(line) : line;
    if (stored) {
      // Three steps make the kept line: the portable form is turned into a full path, that into
      // the folder's own name, and that back into portable form. Lines already kept were first
      // turned into shown ones, so old and new spellings of one folder end up the same and the
      // callers can drop the duplicate.
      const std::string full = io__fromportablepath(shown);
      const std::string kept = io__storedpath(full);
      line = io__toportablepath(kept);
    } else {
      line = shown;
    }
    if (!out.empty()) out += "\r\n";
    out += line;
  }
  return out;
}

}  // namespace

// Favourites are unique byte for byte: folders that differ only in case are different folders where
// the file system keeps both.
void tbasicnav::loadfavourites() {
  try {
    if (!favlist_ || !favourites) return;
    std::string text, error;
    // A file that can't be read, as before the first favourite is added, gives an empty list.
    if (!io__readtextfile(favouritesfile(), text, error)) text.clear();
    text = favouritelines(text, false);
    // Duplicates go before the limit is applied, so they take up none of its places. With the
    // newest first, the cut falls on the oldest, and a negative limit counts as 0.
    text = txt__firstlines(txt__uniquelines(text, true, false, false, true), std::max(favlimit, 0));
    favourites->settext(text);
    if (favimages) {
      // Rebuilt along with the names, because the two lists are matched by index.
      favimages->clear();
      for (int32_t i = 0; i < favourites->count; ++i)
        favimages->setitem(i, teps__folderslot(io__fromportablepath(favourites->getitem(i)), true));
    }
    // The row count is set after both lists are filled, so the rows the list may ask for already
    // have their name and picture.
    favlist_->setcount(favourites->count);
    int32_t widest = 0, w = 0, h = 0;
    for (int32_t icon : {37, 3})
      if (teps__size(icon, w, h)) widest = std::max(widest, w);
    // The width only grows here, so wider pictures the list already allows for keep their room.
    favlist_->widestimage = std::max(favlist_->widestimage, widest);
    favlist_->repaint();
  } catch (...) {
  }
}

void tbasicnav::addfavourite(const std::string& name) {
  try {
    std::string f = name;
    // A last element with a "." is a file: its folder is kept.
    for (size_t i = f.size(); i-- > 0;) {
      // The scan runs back from the end to the last separator. "C:\v1.2\" stops at once and stays
      // whole, while "C:\Music\a.mp3" meets the dot first and is cut to its folder.
      if (issep(f[i])) break;
      if (f[i] == '.') {
        f = io__folderpart(f);
        break;
      }
    }
    if (f.empty()) return;
    f = io__toportablepath(withslash(f));
    std::string old, error;
    if (!io__readtextfile(favouritesfile(), old, error)) old.clear();
    // The new folder goes in front, and old and new lines pass through the same conversion, so a
    // folder already in the file matches its new line and is dropped as a duplicate.
    const std::string all = favouritelines(old.empty() ? f : f + "\r\n" + old, true);
    const std::string text = txt__firstlines(txt__uniquelines(all, true, false, false, true), std::max(favlimit, 0));
    io__writetextfile(favouritesfile(), text, error);
    // The list is filled by reading the file back, so it shows what was really kept.
    loadfavourites();
  } catch (...) {
  }
}

void tbasicnav::editfavourites() {
  try {
    if (!favourites || !system) return;
    std::string text = favourites->text();
    const std::string hint =
        "Folder Format|Type one full folder name per line including trailing slash - e.g. C:\\Windows\\ |*|Portable "
        "folders (folders on same drive as app) begin with \"?:\\\"";
    // A cancelled edit leaves both the file and the list as they were.
    if (!system->edittext(text, 0, hint, "Edit Favourites List", false)) return;
    std::string error;
    // The edited lines are in shown form and are turned back into kept ones before duplicates are
    // removed, since two spellings of one folder match only then.
    io__writetextfile(favouritesfile(), txt__uniquelines(favouritelines(text, true), true, false, false, true), error);
    loadfavourites();
  } catch (...) {
  }
}

// ---- formats --------------------------------------------------------------------------------------------

void tbasicnav::setformats(const std::string& text) {
  try {
    // Format numbers refer to this sorted order, not to the order in which the text gave them.
    const std::string sorted = txt__sortmasks(text);
    int32_t n = 0;
    size_t from = 0;
    // Stops at 99 formats, one below the size of the array, which keeps the index within the limit
    // `applyformat` checks.
    while (from < sorted.size() && n < nav__maxformats - 1) {
      size_t at = sorted.find(';', from);
      if (at == std::string::npos) at = sorted.size();
      const std::string entry = sorted.substr(from, at - from);
      from = at + 1;
      if (entry.empty()) continue;
      tnavformat f;
      // An entry the type lookup rejects is left out and takes no number, so the formats stay
      // without gaps.
      if (!io__filetype(entry, f.description, f.key, f.masks, unknowntypes)) continue;
      f.icon = teps__iconforfile("." + f.key);
      formats[n++] = f;
    }
    formatcount = n;
    // The choice goes back to the first format; the masks and the box's text follow when
    // `applyformat` runs.
    formatindex_ = 0;
    applyformaticon();
  } catch (...) {
  }
}

// With no formats this is still 0, so callers check `formatcount` before they use the entry.
int32_t tbasicnav::formatindex() const { return std::clamp(formatindex_, 0, std::max(formatcount - 1, 0)); }

void tbasicnav::setformatindex(int32_t n) {
  formatindex_ = std::clamp(n, 0, std::max(formatcount - 1, 0));
  applyformaticon();
}

void tbasicnav::setformatbyext(const std::string& ext) {
  // The first format with this key wins; without a match the present choice stays.
  for (int32_t i = 0; i < formatcount; ++i)
    if (txt__equalnocase(formats[i].key, ext)) {
      setformatindex(i);
      return;
    }
}

void tbasicnav::setformatbyname(const std::string& name) { setformatbyext(io__ext(name, false)); }

void tbasicnav::applyformaticon() {
  if (!formatbox_) return;
  formatbox_->seticon(formatcount > 0 ? teps__iconforfile("." + formats[formatindex()].key) : 170);
}

void tbasicnav::applyformat() {
  try {
    // Uses the raw index and gives up when it lies outside the list, so with no formats the masks
    // stay untouched.
    if ((mode != 6 && mode != 7) || formatindex_ < 0 || formatindex_ >= formatcount || formatindex_ > 99) return;
    const tnavformat& f = formats[formatindex_];
    // Masks and text are written only when they differ, so repeated calls with the same format
    // change nothing and don't disturb the edit box.
    if (!txt__equalnocase(masks, f.masks)) masks = f.masks;
    if (formatbox_ && !txt__equalnocase(formatbox_->text, f.description)) {
      formatbox_->settext(f.description);
      if (optionchooser_ && optionchooser_->visible) optionchooser_->setformat(f.key);
    }
  } catch (...) {
  }
}

void tbasicnav::pickformat(tobjectex*) {
  // Declared outside the `try` so that the menu data is freed at the end whether the steps between
  // succeed or throw.
  tstr8* data = nullptr;
  try {
    if (formatcount <= 0 || (mode != 6 && mode != 7) || !system || !formatbox_) return;
    data = str__new();
    gui__menustart(data);
    gui__menuheading(data, 0, "Available Formats", "");
    for (int32_t i = 0; i < formatcount; ++i)
      gui__menuitem(data, formats[i].icon, formats[i].description, "", "mask", i + 1, noshortcut, true);
    gui__menufinish(data);
    int32_t row = formatindex() + 1;  // after the heading
    ctl__popupchoice choice;
    if (ctl__showlistfor(system, data, formatbox_, row, choice, "") && choice.code == "mask") {
      formatindex_ = std::min(std::clamp(choice.value - 1, 0, std::max(formatcount - 1, 0)), 99);
      applyformaticon();
    }
    // The name loses its extension; a folder typed before it stays.
    if (namebox_) {
      // This runs even when no format was picked. "sub\a.png" becomes "sub\a", and `promptname`
      // later adds the chosen format's extension to the bare name.
      const std::string& typed = namebox_->text;
      const size_t cut = typed.find_last_of("\\/");
      namebox_->settext(cut == std::string::npos ? typedname(typed, false)
                                                 : typed.substr(0, cut + 1) + typedname(typed.substr(cut + 1), false));
    }
  } catch (...) {
  }
  if (data) str__free(data);
}

std::string tbasicnav::formatoption(const std::string& given) {
  // A visible option chooser overrides the option given by the caller.
  if (optionchooser_ && optionchooser_->visible) return optionchooser_->chosenoption;
  return given;
}

bool tbasicnav::focusfilename() {
  if (!namebox_ || !namebox_->visible || !system) return false;
  system->setfocus(namebox_);
  return true;
}

std::string tbasicnav::typedname(const std::string& text, bool withext) {
  try {
    // From here on only the last part of the text counts; the folder typed before it is the
    // business of `typedpath`.
    std::string file = io__filename(text);
    // Wildcards are kept as typed, made safe.
    if (text.find('*') != std::string::npos) return io__safefilename(file);
    // Trailing dots and blanks are no part of a file name: "name." is "name", and a name of
    // blanks is none.
    while (!file.empty() && (file.back() == '.' || file.back() == ' ')) file.pop_back();
    if (!withext) return io__safefilename(io__removeext(file));
    std::string name = io__safefilename(file);
    if (formatcount > 0 && !name.empty()) {
      const std::string& key = formats[formatindex()].key;
      // A name whose extension is one of the format's keeps it; any other gets the format's first
      // extension after its own.
      const std::string ext = io__ext(name, false);
      bool fits = false;
      for (const std::string& k : splitplus(key)) fits = fits || (!ext.empty() && txt__equalnocase(k, ext)) || k == "*";
      if (!fits) {
        std::string fixed;
        io__fixsaveext(name + ".?", key, false, unknowntypes, fixed);
        name = fixed;
      }
    }
    return name;
  } catch (...) {
    // `saveprompt` treats an empty name as none, so a failure here can't end the prompt with a
    // half-made name.
    return "";
  }
}

bool tbasicnav::typedpath(const std::string& text, std::string& dir, std::string& name) {
  dir.clear();
  name.clear();
  try {
    // The cut keeps the separator with the folder part: "sub\a" gives head "sub\" and name "a",
    // and "sub\" gives an empty name.
    const size_t cut = text.find_last_of("\\/");
    std::string head = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    name = cut == std::string::npos ? text : text.substr(cut + 1);
    // A drive alone ("C:"), or with a name after it, goes from that drive's root.
    if (head.empty() && hasdrive(text)) {
      // "C:a" becomes head "C:\" and name "a".
      head = text.substr(0, 2) + "\\";
      name = text.substr(2);
    }
    // "." and ".." name folders, never files.
    if (name == "." || name == "..") {
      // Moved to the folder part so that `resolvedfolder` works them out: ".." typed in
      // "C:\Music\Rock\" gives "C:\Music\" with an empty name.
      head += name + "\\";
      name.clear();
    }
    if (head.empty()) {
      // A bare name is true even when no folder is shown, with `dir` empty then; callers that need
      // a folder test for that.
      dir = folder_;
      return true;
    }
    std::string full;
    if (hasdrive(head) || (head.size() >= 2 && issep(head[0]) && issep(head[1]))) {
      full = head;  // from a drive, or a network share
    } else if (issep(head[0])) {
      // From the root of the current drive: the shown folder's, or the program's own.
      const std::string base = hasdrive(folder_) ? folder_ : io__exepath();
      if (!hasdrive(base)) {
        dir = head;
        return false;
      }
      // The drive's two characters go in front: "\Music\a" typed while "C:\Work\" is shown gives
      // "C:\Music\" and the name "a".
      full = base.substr(0, 2) + head;
    } else {
      if (folder_.empty()) {
        dir = head;
        return false;
      }
      full = withslash(folder_) + head;
    }
    dir = resolvedfolder(full);
    return true;
  } catch (...) {
    dir.clear();
    name.clear();
    return false;
  }
}

std::string tbasicnav::promptname() { return namebox_ ? typedname(namebox_->text, true) : std::string(); }

bool tbasicnav::opentypedfolder() {
  try {
    if (!namebox_ || (mode != 6 && mode != 7)) return false;
    const std::string text = namebox_->text;
    // A text with a wildcard is a pattern, not a folder name.
    if (text.empty() || text.find('*') != std::string::npos) return false;
    std::string dir, name;
    if (!typedpath(text, dir, name)) return false;
    // Trailing blanks and dots are no part of a name, as the system drops them: "lists\   " and
    // "lists . " name the folder "lists".
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    // The entire text is tried as a folder, so "lists" opens the sub-folder "lists" even without a
    // trailing separator. If there is none, false lets the prompts go on to treat it as a file
    // name.
    const std::string target = name.empty() ? dir : dir + name;
    if (target.empty() || !io__folderexists(target)) return false;
    setfolder(target);
    namebox_->settext("");
    focusfilename();
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicnav::typedfolderfound() {
  if (!namebox_) return true;
  std::string dir, name;
  // The shown folder passes without asking the disk, which covers bare names. When `typedpath`
  // fails, `dir` still holds the folder part as typed, and the message quotes it.
  if (typedpath(namebox_->text, dir, name) && (dir == folder_ || io__folderexists(dir))) return true;
  if (system) system->showinformation("", "Path not found \"" + dir + "\"");
  return false;
}

// ---- prompts --------------------------------------------------------------------------------------------

namespace {

// The dialog the prompt sits in is ended with its result.
void endprompt(tbasicsystem* s, const std::string& result) {
  tbasiccontrol* w = nullptr;
  // Without an open dialog nothing happens. The results are set before the window is hidden, so
  // they are in place once it closes.
  if (!s || !s->topmodal(w) || !w) return;
  w->resultvalue = 1;
  w->resultcode = result;
  w->modalresult = 1;
  w->setvisible(false);
}

}  // namespace

void tbasicnav::openprompt() {
  try {
    // The folder test comes first: a typed folder opens and the prompt stays, instead of being
    // reported as a missing file. A missing folder is then reported on its own, before the file is
    // looked for.
    if (opentypedfolder() || !typedfolderfound()) return;
    const std::string n = selname();
    if (!io__fileexists(n)) {
      // The name looked for, else what was typed: never an empty pair of quotes.
      std::string shown = io__filename(n);
      if (shown.empty() && namebox_) shown = namebox_->text;
      if (system) system->showinformation("", "File not found \"" + shown + "\"");
      return;
    }
    endprompt(system, "open");
  } catch (...) {
  }
}

void tbasicnav::saveprompt() {
  try {
    if (opentypedfolder() || !typedfolderfound()) return;
    // A name of blanks names no file: the prompt stays, with the name box emptied for another.
    if (promptname().empty()) {
      // Only the name box is emptied; the folder shown stays, as a typed folder would have been
      // opened by `opentypedfolder` above.
      if (namebox_) namebox_->settext("");
      focusfilename();
      return;
    }
    const std::string n = selname();
    // The question is asked only when the file exists, and a refusal leaves the prompt open with
    // the name still in the box.
    if (io__fileexists(n) &&
        !(system && system->queryex("Replace existing file \"" + io__filename(n) + "\" ?", "", false, "Replace")))
      return;
    endprompt(system, "save");
  } catch (...) {
  }
}

// ---- preview --------------------------------------------------------------------------------------------

void tbasicnav::previewstep() {
  try {
    const bool want = previewavailable && previewon;
    // 1. Showing or hiding the preview parts relays out the whole window.
    if (want != previewshown) {
      // Recorded before the parts are made, so the change is handled once and not at every run.
      // The parts are created only when the preview is first shown, and only in modes 6, 7 and 9.
      previewshown = want;
      if (want && (mode == 6 || mode == 7 || mode == 9)) {
        preview();
        previewtitle();
      }
      if (preview_) preview_->setvisible(want);
      if (previewtitle_) previewtitle_->setvisible(want);
      relayout();
      if (system) system->refreshall();
    }
    // 2. The content follows the current file row.
    const int64_t now = time__ms64cached();
    // The steps below run at most about every 100 ms, so moving quickly through the list doesn't
    // load a picture for each row passed.
    if (now <= nextpreviewcheck) return;
    nextpreviewcheck = now + 100;
    if (preview_ && preview_->visible && want) {
      std::string file;
      if (filelist_) {
        int32_t kind = 0, value = 0;
        int64_t size = 0;
        std::string text, name;
        // A crumb or folder row leaves `file` empty, which replaces the earlier picture's source
        // with an empty one.
        if (readrow(filelist_->itemindex, kind, value, size, text, name) && kind == nav__file) file = folder_ + text;
      }
      // Byte for byte: names that differ only in case are different files here.
      if (file != previewfile) {
        previewfile = file;
        preview_->setsource(file, true);
      }
    } else if (preview_ && !want && !previewfile.empty()) {
      // Forgetting the name as well as the picture makes the same file count as new when the
      // preview is shown again, so it is loaded anew.
      previewfile.clear();
      preview_->clearsource();
    }
    if (previewtitle_ && preview_ && want) {
      const std::string c = preview_->info.empty() ? std::string("Preview") : "Preview " + preview_->info;
      // The caption is set only when it differs, as this comes round several times a second.
      if (previewtitle_->caption != c) previewtitle_->setcaption(c);
    }
  } catch (...) {
  }
}

// The file navigator: modes and their parts, the requests the timer applies, the listing into the
// virtual file list, the row provider, clicks, names by mode, history and settings, and the layout.
#include "wendctl/nav.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/decor.h"
#include "wendctl/edit.h"
#include "wendctl/imageexts.h"
#include "wendctl/imgview.h"
#include "wendctl/menu.h"
#include "wendctl/scroll.h"
#include "wendctl/toolbar.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/timers.h"
#include "wendio/filelist.h"
#include "wendio/paths.h"
#include "wendio/scan.h"
#include "wendroot/clock.h"
#include "wendroot/list.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendroot/vars8.h"
#include "wendteps/teps.h"

namespace {

// Parts a mode shows.
enum : uint32_t {
  pfavlist = 1,
  pfavtoolbar = 2,
  pnavtoolbar = 4,
  pbuttonbar = 8,
  pfilelist = 16,
  ppreview = 32,
  pnamebox = 64,
  pformatbox = 128,
  poptionchooser = 256,
};

// One row per mode, and the single place that decides which parts a mode has. Modes 4 and 8 show
// the same parts and differ only in what they list (see modelistsfolders). A mode outside 1 to 9
// gives 0, so arrangeparts then creates nothing and hides what exists.
uint32_t modeparts(int32_t m) {
  const uint32_t favs = pfavlist | pfavtoolbar;
  const uint32_t bars = pnavtoolbar | pbuttonbar;
  switch (m) {
    case 1: return favs | bars;
    case 2: return favs;
    case 3: return pfilelist | bars;
    case 4: return pfilelist;
    case 5: return favs | pfilelist | bars;
    case 6: return ppreview | favs | pfilelist | pnamebox | pformatbox | bars;
    case 7: return ppreview | favs | pfilelist | pnamebox | pformatbox | poptionchooser | bars;
    case 8: return pfilelist;
    case 9: return ppreview | favs | pfilelist | bars;
    default: return 0;
  }
}

bool issep(char c) { return c == '\\' || c == '/'; }

// A drive root: letter, colon and a separator.
bool isdriveroot(const std::string& p) { return p.size() == 3 && p[1] == ':' && issep(p[2]); }

// Changes only the bytes a to z, so bytes of multi-byte characters pass through untouched.
std::string upperascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  return s;
}

// The folder form of a request: a bare drive ("C:") is its root, an absolute path ends with one
// separator, and every separator is "\\", so "C:/Music/Rock" and "C:\\Music\\Rock\\" are one folder
// (one history entry) and the way up finds its parent.
std::string folderform(const std::string& f) {
  const std::string g = txt__replacechar(f, '/', '\\');
  if (g.size() == 2 && g[1] == ':') return g + "\\";
  return io__asfolder(g);
}

// The form a folder takes in the history and in `lastlisted`: "home" for the places page.
std::string homeform(const std::string& f) { return f.empty() ? std::string("home") : f; }

void setvisiblepart(tbasiccontrol* c, bool on) {
  if (c) c->setvisible(on);
}

// Places a part inside the client rectangle c (a part that does not exist is skipped).
void place(tbasiccontrol* part, const tarea& c, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!part) return;
  // All four edges are inclusive and cut to the client rectangle, so a part asking for more room
  // than there is ends at the border. Because of this cut, layout reads a part's real area
  // afterwards instead of trusting the rectangle it asked for.
  tarea r{std::max(left, c.left), std::max(top, c.top), std::min(right, c.right), std::min(bottom, c.bottom)};
  part->setbounds(r);
}

// A part that does not exist wants no height, and a negative answer counts as 0, so layout can
// subtract the result without testing the part first.
int32_t wanted(tbasiccontrol* part, int32_t width) { return part ? std::max(part->wantedheight(width), 0) : 0; }

// A virtual list measures none of its rows, so its image column would have no width and the
// captions would be drawn over the icons: every row here has an icon, so the column is kept as
// wide as the widest of the icons rows use (a file, a folder, the way home). Called after every
// change of the row count, which measures again.
void reserveimages(tbasicmenu* list) {
  if (!list) return;
  int32_t widest = 0, w = 0, h = 0;
  for (int32_t icon : {170, 37, 3})
    if (teps__size(icon, w, h)) widest = std::max(widest, w);
  list->widestimage = widest;
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

tbasiccontrol* tbasicnav::createex(tobjectex* p, bool finish) {
  // The base is told not to finish, because the fields below must be set before finishcreate runs.
  // A derived class passes finish as false for the same reason and finishes itself.
  tbasiccontrol::createex(p, false);
  // Counted only when the object is exactly this class. A derived class is left out here and in
  // destroy, so the two counts balance.
  if (typeid(*this) == typeid(tbasicnav)) track__add(105, 1);
  const int64_t now = time__ms64cached();
  nextpreviewcheck = nextlistcheck = now;
  favlimit = 100;
  historymarker = ":";
  // A value that differs from the empty path of the places page, so the first listing counts as a
  // folder change even when it shows that page.
  lastfolder = "?";
  keeptop = true;
  bordersize = 0;
  setheight(200);
  if (finish) finishcreate();
  return this;
}

void tbasicnav::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicnav);
  // A failure while freeing the tables is swallowed, so that the base teardown and the count below
  // still run.
  try {
    obj__freeandnil(favourites);
    obj__freeandnil(favimages);
    obj__freeandnil(table);
  } catch (...) {
  }
  tbasiccontrol::destroy();
  if (exact) track__add(105, -1);
}

// ---- parts --------------------------------------------------------------------------------------------

// A part freed on its own (the window's toolbar, say, which is no child of the navigator) is made
// again when next asked for.
void tbasicnav::controlgone(tbasiccontrol* c) {
  tbasiccontrol::controlgone(c);
  // A sync entry pairs two bars and is of no use once either is gone, so the whole entry is reset
  // rather than one pointer of it.
  for (toolbarsync& t : toolbarsyncs)
    if (static_cast<const tbasiccontrol*>(t.bar) == c || static_cast<const tbasiccontrol*>(t.fav) == c) t = toolbarsync{};
  // Clears a part pointer only when it is the control that went. Every part pointer needs its line
  // below: a stale one would be used by the next layout or timer pass, and the part's accessor
  // would hand it out instead of making a new part.
  auto forget = [c](auto*& part) {
    if (part && static_cast<tbasiccontrol*>(part) == c) part = nullptr;
  };
  forget(favlist_);
  forget(filelist_);
  forget(namebox_);
  forget(formatbox_);
  forget(optionchooser_);
  forget(preview_);
  forget(previewtitle_);
  forget(nametitle_);
  forget(formattitle_);
  forget(favtoolbar_);
  forget(navtoolbar_);
  forget(buttonbar_);
}

// Both lists are virtual: they hold a row count and ask rowinfo for each row's content. They share
// rowinfo and navclick, which tell them apart by comparing the sender with favlist_ and filelist_.
// The count starts at 0 until a listing sets it.
tbasicmenu* tbasicnav::makelist(const std::string& h) {
  auto* m = new tbasicmenu();
  m->create(this);
  m->closeonclick = false;
  m->hint = h;
  m->clearaccessname();
  m->keeptop = keeptop;
  m->ongetitem = tgetitemevent::bind<&tbasicnav::rowinfo>(this);
  m->setvirtuallist(0);
  m->onlistclick = tnotifyevent::bind<&tbasicnav::navclick>(this);
  return m;
}

tbasicmenu* tbasicnav::filelist() {
  if (!filelist_) filelist_ = makelist("Select a file or folder");
  return filelist_;
}

tbasicmenu* tbasicnav::favlist() {
  if (!favlist_) favlist_ = makelist("Jump to favourite folder");
  return favlist_;
}

tbasictoolbar* tbasicnav::prepared(tbasictoolbar* bar) {
  if (bar) bar->onbuttonclick = tnotifyevent::bind<&tbasicnav::navclick>(this);
  return bar;
}

tbasictoolbar* tbasicnav::navtoolbar() {
  if (navtoolbar_) return navtoolbar_;
  tbasiccontrol* w = nullptr;
  // With usewindowtoolbar set and a scrolling window around the navigator, that window's own
  // toolbar is used. In any other case, such as no window or one of another class, the navigator
  // makes a bar as its own child.
  auto* scroll = usewindowtoolbar && getwindow(w) ? dynamic_cast<tbasicscroll*>(w) : nullptr;
  if (scroll) {
    navtoolbar_ = scroll->toolbar();
  } else {
    navtoolbar_ = new tbasictoolbar();
    navtoolbar_->create(this);
  }
  prepared(navtoolbar_);
  filltoolbar(navtoolbar_);
  return navtoolbar_;
}

tbasictoolbar* tbasicnav::favtoolbar() {
  if (!favtoolbar_) favtoolbar_ = prepared(dynamic_cast<tbasictoolbar*>(newtoolbar(false, "Favourites",
                                                                                   "Jump to favourite folder")));
  return favtoolbar_;
}

tbasictoolbar* tbasicnav::buttonbar() {
  if (buttonbar_) return buttonbar_;
  buttonbar_ = new tbasictoolbar();
  buttonbar_->create(this);
  buttonbar_->setbordersize(0);
  buttonbar_->setbuttonstyle(2);
  buttonbar_->setstandardcolors(true);
  return prepared(buttonbar_);
}

// The file-name box, the format box (a list-mode box whose button picks the format) and the
// preview, and the save prompt's option chooser.
tbasicedit* tbasicnav::namebox() {
  // The factory returns a general control, so the cast gives null when it makes something else.
  // The code that uses the boxes, titles and preview therefore tests the pointer even after
  // calling the accessor.
  if (!namebox_) namebox_ = dynamic_cast<tbasicedit*>(newedit("", "Type a filename"));
  return namebox_;
}

tbasicedit* tbasicnav::formatbox() {
  if (formatbox_) return formatbox_;
  formatbox_ = dynamic_cast<tbasicedit*>(newedit("", "Select file format"));
  if (formatbox_) {
    formatbox_->setlistmode();
    formatbox_->seticon(96);
    formatbox_->onbutton = tnotifyevent::bind<&tbasicnav::pickformat>(this);
    applyformaticon();
  }
  return formatbox_;
}

tbasicimageexts* tbasicnav::optionchooser() {
  if (optionchooser_) return optionchooser_;
  optionchooser_ = dynamic_cast<tbasicimageexts*>(newimageexts("Options", "Select a format specific option"));
  if (optionchooser_) {
    optionchooser_->hidewhenempty = true;
    optionchooser_->altcaption = true;
    optionchooser_->setoptioncolumns(6);
    optionchooser_->hint = "Select option";
  }
  return optionchooser_;
}

tbasicimgview* tbasicnav::preview() {
  if (!preview_) preview_ = dynamic_cast<tbasicimgview*>(newimgview());
  return preview_;
}

tmenutitle* tbasicnav::previewtitle() {
  if (!previewtitle_) previewtitle_ = dynamic_cast<tmenutitle*>(newmenutitle("Preview", ""));
  return previewtitle_;
}

tmenutitle* tbasicnav::nametitle() {
  if (!nametitle_) nametitle_ = dynamic_cast<tmenutitle*>(newmenutitle("File Name", ""));
  return nametitle_;
}

tmenutitle* tbasicnav::formattitle() {
  if (!formattitle_) formattitle_ = dynamic_cast<tmenutitle*>(newmenutitle("File Format", ""));
  return formattitle_;
}

// ---- modes --------------------------------------------------------------------------------------------

bool tbasicnav::modelistsfiles(int32_t m) { return m == 3 || m == 4 || (m >= 6 && m <= 9); }
// Together with modelistsfiles this decides what listfolder asks for: mode 5 lists folders only,
// mode 8 files only, modes 3, 4, 6, 7 and 9 both, and modes 1 and 2 neither.
bool tbasicnav::modelistsfolders(int32_t m) { return (m >= 3 && m <= 7) || m == 9; }

// Works in two passes. The accessors first make the parts the mode wants, then each existing part
// is shown or hidden by the same bits. Parts of an earlier mode are hidden, not freed, so
// switching back finds them with their content.
void tbasicnav::arrangeparts() {
  const uint32_t want = modeparts(mode);
  // The preview needs three things at once: a mode that has one, previewavailable and previewon.
  // Turning it on in mode 5, for example, shows nothing.
  const bool previewwanted = (want & ppreview) && previewavailable && previewon;
  // A title stands over its box: neither is shown without the box.
  tbasiccontrol* name = (want & pnamebox) ? namebox() : nullptr;
  tbasiccontrol* format = (want & pformatbox) ? formatbox() : nullptr;
  tbasiccontrol* viewer = previewwanted ? preview() : nullptr;
  // Called for their effect of creating the part; the results are not needed, since the second
  // pass works on the fields.
  if (want & pfavlist) favlist();
  if (want & pfavtoolbar) favtoolbar();
  if (want & pfilelist) filelist();
  if (want & pnavtoolbar) navtoolbar();
  if (want & pbuttonbar) buttonbar();
  if (want & poptionchooser) optionchooser();
  if (name) nametitle();
  if (format) formattitle();
  if (viewer) previewtitle();
  setvisiblepart(favlist_, want & pfavlist);
  setvisiblepart(favtoolbar_, want & pfavtoolbar);
  setvisiblepart(filelist_, want & pfilelist);
  // The window's own header stays: it belongs to the window, not to one mode of the navigator.
  if (navtoolbar_ && !navtoolbar_->isheader()) navtoolbar_->setvisible(want & pnavtoolbar);
  setvisiblepart(buttonbar_, want & pbuttonbar);
  setvisiblepart(namebox_, want & pnamebox);
  setvisiblepart(nametitle_, (want & pnamebox) && namebox_);
  setvisiblepart(formatbox_, want & pformatbox);
  setvisiblepart(formattitle_, (want & pformatbox) && formatbox_);
  setvisiblepart(optionchooser_, want & poptionchooser);
  setvisiblepart(preview_, previewwanted);
  setvisiblepart(previewtitle_, previewwanted && preview_);
  // Records what is really on show, so it stays false when the preview was wanted but could not be
  // made.
  previewshown = previewwanted && preview_;
}

void tbasicnav::arrangebuttons() {
  const bool prompt = mode == 3 || mode == 5 || mode == 6 || mode == 7 || mode == 9;
  if (!prompt && mode != 1) {
    // Modes without prompt buttons empty a bar left by an earlier mode but do not create one just
    // to clear it.
    if (buttonbar_) buttonbar_->clearitems();
    return;
  }
  tbasictoolbar* bar = buttonbar();
  // The bar is kept across modes and buttons are appended to it, so the old ones must go first or
  // a switch from mode 6 to 7 would show both Open and Save.
  bar->clearitems();
  if (mode == 1) {
    bar->addtimedbutton("Close", 14, 0, "dlg:", "Close window", 300);
    return;
  }
  bar->addbutton("Common Folder", 3, 0, "nav.commonfolder", "Goto common folder");
  bar->addtimedbutton("Cancel", 14, 0, "dlg:", "Close window", 300);
  if (mode == 6)
    bar->addbutton("Open", 7, 0, "nav.openprompt", "Open file");
  else if (mode == 7)
    bar->addbutton("Save", 8, 0, "nav.saveprompt", "Save file");
  else
    bar->addbutton("Select", 6, 1, "dlg:", "Select folder");
}

// Makes the data behind the lists when a mode first needs it and keeps it across later mode
// changes; destroy frees it. Modes 1 and 2 need no table, and the timer skips listing while there
// is none.
void tbasicnav::maketableparts() {
  const uint32_t want = modeparts(mode);
  if (want & pfavlist) {
    if (!favourites) favourites = obj__make<tdynamicstring>();
    if (!favimages) favimages = obj__make<tdynamicinteger>();
  }
  if ((modelistsfiles(mode) || modelistsfolders(mode)) && !table) table = str__new();
}

void tbasicnav::routepopups() {
  // The events hang on the file list, so there is nothing to bind until it exists. setmode calls
  // this after arrangeparts has had the chance to make it.
  if (!filelist_) return;
  filelist_->onpopupbefore = tpopupevent::bind<&tbasicnav::onpopupbeforefn>(this);
  filelist_->onpopup = tpopupevent::bind<&tbasicnav::onpopupfn>(this);
  filelist_->onpopupafter = tpopupevent::bind<&tbasicnav::onpopupafterfn>(this);
  filelist_->oncommandbefore = tcommandevent::bind<&tbasicnav::oncommandbeforefn>(this);
  filelist_->oncommand = tcommandevent::bind<&tbasicnav::oncommandfn>(this);
  filelist_->oncommandafter = tcommandevent::bind<&tbasicnav::oncommandafterfn>(this);
  filelist_->popupallowed = true;
}

void tbasicnav::setmode(int32_t m) {
  try {
    if (m == mode) return;
    // Any number outside 0 to 9 becomes mode 0, which has no parts.
    mode = m >= 0 && m <= 9 ? m : 0;
    // The order matters. The tables come before the lists that read them, the parts before the
    // buttons and popup routes that belong to them, and relayout comes last because it places only
    // parts that already exist.
    maketableparts();
    arrangeparts();
    arrangebuttons();
    if (filelist_) {
      routepopups();
      reload();
    }
    relayout();
  } catch (...) {
  }
}

tbasicnav* tbasicnav::asfavouritesview() {
  setmode(1);
  return this;
}
tbasicnav* tbasicnav::asfolderselect() {
  setmode(3);
  // Setting this after setmode is early enough: setmode only requests a listing, and the timer
  // applies the flag when it lists.
  numberfiles = true;
  return this;
}
tbasicnav* tbasicnav::asbrowser() {
  setmode(4);
  numberfiles = true;
  return this;
}
tbasicnav* tbasicnav::asfolderselectnopreview() {
  setmode(5);
  return this;
}
tbasicnav* tbasicnav::asfolderselectfull() {
  setmode(9);
  return this;
}
tbasicnav* tbasicnav::asopenprompt() {
  setmode(6);
  numberfiles = true;
  return this;
}
tbasicnav* tbasicnav::assaveprompt() {
  setmode(7);
  numberfiles = true;
  return this;
}

void tbasicnav::setcloseonpick(bool on) {
  // Acts only on a favourites list that already exists, so the mode must be set first. In modes
  // other than 1 the list is told to stay open, whatever was asked.
  if (favlist_) favlist_->closeonclick = on && mode == 1;
}

// ---- requests -----------------------------------------------------------------------------------------

std::string tbasicnav::folder() const { return mode == 1 || mode == 2 ? std::string() : folder_; }

void tbasicnav::setfolder(const std::string& f) {
  if (mode == 1 || mode == 2) return;
  // An empty folderrequest means that nothing is pending, so the places page has to be asked for
  // by the word "home". Nothing is listed here: folder_ keeps its old value until the timer takes
  // the request, and a later call before then replaces this one.
  folderrequest = f.empty() || txt__equalnocase(f, "home") ? std::string("home") : folderform(f);
  gui__noteactivity();
}

void tbasicnav::setfile(const std::string& name) {
  // Splits at the last separator: "C:\Music\a.mid" gives the folder "C:\Music\" and the file
  // "a.mid". A bare "C:" has no separator and is taken as a folder, while a bare "a.mid" has no
  // folder and so requests the places page.
  std::string folderpart, filepart;
  if (name.size() >= 2 && name[1] == ':')
    folderpart = name;
  else
    filepart = name;
  const size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) {
    folderpart = name.substr(0, cut + 1);
    filepart = name.substr(cut + 1);
  }
  folderrequest = folderpart.empty() ? std::string("home") : folderpart;
  filerequest = filepart;
  gui__noteactivity();
}

void tbasicnav::reload() {
  // Only sets a flag, so several calls before the next timer pass cost one listing.
  reloadrequest = true;
  gui__noteactivity();
}

void tbasicnav::setsort(int32_t n) {
  // Out-of-range values are brought into 0 to 9 before the comparison, so 12 while sorting by 9 is
  // no change and causes no listing.
  const int32_t s = std::clamp(n, 0, 9);
  if (s == sort) return;
  sort = s;
  reload();
}

void tbasicnav::recordhistory(const std::string& f, int32_t top, int32_t current, bool store) {
  if (historyname.empty()) return;
  // The entry has the same form as the one the timer adds for a folder request, with "home" for
  // the empty path, so a position saved here belongs to the same entry. A folder starting with the
  // marker is not recorded, and an empty history name means that no history is kept.
  const std::string entry = io__asfolder(homeform(f));
  if (!historymarker.empty() && entry.compare(0, historymarker.size(), historymarker) == 0) return;
  gui__historyadd(historyname, entry, top, current, store);
}

void tbasicnav::sethistoryname(const std::string& name) {
  const bool changed = name != historyname;
  historyname = name;
  // The folder on show is recorded at once under the new name together with its scroll position
  // and row, so the history begins with where the user is now. Setting the same name again passes
  // false for store.
  if (filelist_) recordhistory(folder_, filelist_->topindex, filelist_->itemindex, changed);
}

// ---- timer --------------------------------------------------------------------------------------------

int64_t tbasicnav::timerdue(int64_t now) {
  // A pending request makes the timer due at once. Without this, a click or setfolder would wait
  // for the next periodic wake.
  if (!folderrequest.empty() || !filerequest.empty() || reloadrequest) return now;
  int64_t due = tbasiccontrol::timerdue(now);
  // The preview follows the current row while it is on.
  if (previewavailable && previewon) due = std::min(due, nextpreviewcheck + 1);
  return due;
}

// Refills the table for folder_ and brings the file list in line with it: counts first, then the
// scroll position and current row. It expects filelist_ and table to exist, which the timer checks
// before the call.
void tbasicnav::listfolder() {
  const bool files = modelistsfiles(mode), folders = modelistsfolders(mode);
  // A new listing of the folder shown (a refresh) keeps the current row on the file or folder it
  // stood for, wherever that now sorts; when it is gone, the first row (the heading where the
  // listing has one) is current, never the entry that took its place.
  const std::string listed = homeform(folder_);
  int32_t oldkind = nav__none;
  std::string oldtext;
  if (listed == lastlisted && filelist_) {
    int32_t value = 0;
    int64_t size = 0;
    std::string name;
    // This must happen before the table is refilled below, since afterwards the same index may
    // stand for another entry.
    readrow(filelist_->itemindex, oldkind, value, size, oldtext, name);
  }
  io__listfolderfiles(table, sort, folder_, masks, "", folders, folders, files, &refused);
  io__filelistinfo(table, crumbcount, foldercount, filecount, itemcount);
  tbasicmenu* list = filelist_;
  // Rows run crumbs, folders, files. With 3 crumbs and 5 folders the first file is row 8, so
  // numbering starts there. The value -1 turns numbering off.
  list->numberfrom = numberfiles ? crumbcount + foldercount : -1;
  list->setcount(itemcount);
  reserveimages(list);
  list->repaint();
  // Another folder than last time: the row and scroll position come from its history entry, so
  // going back returns to the place that was left. Without a history, or when it has no current
  // entry, the list starts at row 0.
  if (listed != lastlisted) {
    lastlisted = listed;
    std::string entry;
    int32_t top = 0, current = 0;
    if (!historyname.empty() && !gui__historycurrent(historyname, entry, top, current)) top = current = 0;
    list->settopindex(top);
    list->select(current, 1);
  } else if (oldkind == nav__file || oldkind == nav__folder) {
    // Looks for the old entry by kind and text, so a file and a folder of the same name are not
    // mixed up. The row stays 0 when nothing matches, and the selection is touched only when the
    // row really moved.
    int32_t row = 0, kind = nav__none, value = 0;
    int64_t size = 0;
    std::string text, name;
    for (int32_t i = 0; i < itemcount; ++i)
      if (readrow(i, kind, value, size, text, name) && kind == oldkind && text == oldtext) {
        row = i;
        break;
      }
    if (row != list->itemindex) list->select(row, 1);
  }
  // Only a different path moves folderchanges, while listings below moves on each pass, refreshes
  // included. A caller can thus tell a new folder from the same one read again.
  if (folder_ != lastfolder) {
    lastfolder = folder_;
    folderchanges = std::max(folderchanges + 1, 0);
  }
  listings = std::max(listings + 1, 0);
}

void tbasicnav::takefilerequest() {
  // Copied and cleared before use, so a failure further down cannot bring the same request back on
  // the next tick.
  const std::string file = filerequest;
  filerequest.clear();
  applyformat();
  // In other modes the request is dropped unless selectfile is set; the folder part of setfile has
  // been applied by then all the same.
  if (!(mode == 6 || mode == 7 || selectfile)) return;
  // The name is shown even when the listing has no such file, as a save prompt needs for a new
  // one. The row is selected only when it is found.
  if (namebox_) namebox_->settext(typedname(file, false));
  int32_t row = 0;
  if (filelist_ && filelist_->findvalue(file, row)) {
    filelist_->select(row, 1);
    filelist_->settopindex(row);
  }
}

// Applies everything that setters and clicks only noted down. The order of the steps carries
// meaning: the folder must be set before the listing, the masks must be current before it, and the
// file can be looked up only in the finished list. An exception ends the pass, and the next tick
// starts afresh.
void tbasicnav::timer() {
  try {
    const int64_t now = time__ms64cached();
    bool due = false;
    // 1. The folder request.
    if (!folderrequest.empty()) {
      // Taken and cleared before the work, so a failing request is not repeated for ever.
      std::string request = folderrequest;
      folderrequest.clear();
      // A request that begins with the marker is shown without adding a history entry:
      // ":C:\Music\" lists "C:\Music\" and leaves the history as it is. Other requests are added
      // at row 0.
      const bool marked = !historymarker.empty() && request.compare(0, historymarker.size(), historymarker) == 0;
      if (marked)
        request.erase(0, historymarker.size());
      else if (!historyname.empty())
        gui__historyadd(historyname, io__asfolder(homeform(request)), 0, 0, false);
      // Normalised here as well as in setfolder, because navclick and setfile write folderrequest
      // directly. A click on "Rock" in "C:\Music\" requests "C:\Music\Rock", which becomes
      // "C:\Music\Rock\" here; later code appends names straight to folder_ and relies on that
      // separator.
      folder_ = request.empty() || txt__equalnocase(request, "home") ? std::string() : folderform(request);
      due = true;
    }
    // 2. The reload request.
    if (reloadrequest) {
      reloadrequest = false;
      due = true;
    }
    // 3. The periodic check.
    if (now > nextlistcheck || due) {
      if (favlist_) favlist_->keeptop = keeptop;
      if (filelist_) filelist_->keeptop = keeptop;
      applyformat();
      // Comparing with the masks of the last check catches a change made by applyformat or
      // directly in the field, without anyone having to call reload.
      if (masks != masksignature) {
        masksignature = masks;
        due = true;
      }
      if (navtoolbar_ && navtoolbar_->isshown()) linktoolbar(navtoolbar_);
      if (buttonbar_ && buttonbar_->isshown()) linktoolbar(buttonbar_);
      nextlistcheck = now + 250;
    }
    // 4. The listing.
    if (due) {
      // Listing is skipped where there is no file list or table, but the favourites are loaded in
      // either case, which is what modes 1 and 2 depend on.
      if (filelist_ && filelist_->virtualcount >= 0 && table) listfolder();
      loadfavourites();
    }
    // 5. The file request.
    if (!filerequest.empty()) takefilerequest();
    // 6. The preview.
    previewstep();
  } catch (...) {
  }
}

// ---- rows and names -----------------------------------------------------------------------------------

bool tbasicnav::readrow(int32_t index, int32_t& kind, int32_t& value, int64_t& size, std::string& text,
                        std::string& name) {
  // All outputs are reset first, so callers such as namebyindexmode may ignore the result: with no
  // table or a negative index they see nav__none and empty strings.
  kind = nav__none;
  value = 0;
  size = 0;
  text.clear();
  name.clear();
  if (!table || index < 0) return false;
  // The table keeps a row's path or own name as its name and its caption as its text.
  return io__filelistget(table, index, kind, value, size, text, name);
}

bool tbasicnav::favouritefolder(int32_t index, std::string& f) {
  f.clear();
  // False means that there is no such entry. A true result can still carry an empty path, which
  // navclick turns into "home".
  if (!favourites || index < 0 || index >= favourites->count) return false;
  f = io__fromportablepath(favourites->getitem(index));
  return true;
}

std::string tbasicnav::summaryline() const {
  std::string s = caption.empty() ? std::string() : caption + "  ";
  // A refused listing shows its reason in place of the counts. Otherwise a caption "Pick" with 1
  // folder and 12 files gives "Pick  1 folder, 12 files".
  if (!refused.empty()) return s + refused;
  s += num__int64tothousands(foldercount) + " folder" + (foldercount == 1 ? "" : "s") + ", ";
  s += num__int64tothousands(filecount) + " file" + (filecount == 1 ? "" : "s");
  return s;
}

// Fills one row for either list on demand. It returns true in every case, even after an exception
// or for a row the table does not have, so the list always has something to draw.
bool tbasicnav::rowinfo(tobjectex* sender, int32_t index, tlistitem& it) {
  try {
    const bool fav = sender && sender == favlist_;
    it.columns = tabcolumns;
    it.colour = gui__nocolor;
    it.marked = false;
    it.level = 0;
    int32_t kind = 0;
    if (fav) {
      std::string f;
      it.value = favouritefolder(index, f) ? io__lastpart(f) : std::string("?");
      it.caption.clear();
      // Slot 0 or a missing slot means that the favourite has no icon of its own, and it gets the
      // folder icon.
      const int32_t slot = favimages && index >= 0 && index < favimages->count ? favimages->getitem(index) : 0;
      it.image = slot != 0 ? slot : 37;
    } else {
      int32_t value = 0;
      int64_t size = 0;
      std::string text, name;
      if (readrow(index, kind, value, size, text, name)) {
        it.value = text;
        // For kinds up to 4 the listing's value is the icon to draw; higher kinds get a fixed one.
        it.image = kind > 4 ? 1 : value;
        it.caption.clear();
        // Crumbs step inwards along the path: rows 0 and 1 are at level 0, row 2 at 5, row 3 at
        // 10. The max keeps row 0 from going negative.
        if (kind == nav__crumb) it.level = std::max(index - 1, 0) * 5;
        if (kind == nav__crumb || kind == nav__place) {
          it.value = io__lastelement(text);
          it.caption = name;
          // An empty path is the way home. It has no last element to show, so its text, icon and
          // level are set here.
          if (text.empty()) {
            it.value = "Home";
            it.image = 3;
            it.level = 0;
          }
        }
        if (isdriveroot(text)) {
          it.value = upperascii(it.value);
          it.caption = name;
        }
        if (kind == nav__heading) {
          it.level = 0;
          it.image = 0;
          it.heading = true;
          it.caption = name;
          // The first row doubles as the status line when it is a heading without text of its own.
          if (index == 0 && text.empty()) it.value = summaryline();
        }
      } else {
        kind = nav__none;
        // The list asked for a row the table cannot supply, so visible placeholder text with the
        // index is shown.
        it.value = "list__" + std::to_string(index);
        it.caption = "list.label__" + std::to_string(index);
        if (it.image == 0) it.image = 2;
      }
    }
    it.number = fav ? 0 : kind;
    // The hook runs last, on the finished row, so the owner sees the values as they would be
    // drawn. For favourites the kind passed on is 0.
    if (onitemhook)
      onitemhook(this, it.columns, fav, it.bold, it.caption, it.value, it.image, it.colour, kind, it.level);
  } catch (...) {
  }
  return true;
}

int32_t tbasicnav::itemindex() {
  if (filelist_) return filelist_->itemindex;
  if (favlist_) return favlist_->itemindex;
  return -1;
}

void tbasicnav::setitemindex(int32_t n) {
  tbasicmenu* list = filelist_ ? filelist_ : favlist_;
  // The upper bound is kept at 0 or more, because clamp needs its bounds in order; an empty list
  // therefore gets index 0.
  if (list) list->setitemindex(std::clamp(n, 0, std::max(list->count - 1, 0)));
}

std::string tbasicnav::namebyindexmode(int32_t index, int32_t m) {
  try {
    // Zero or a negative m means the current mode. A positive one asks how another mode would name
    // the row, and gives an empty string if the list or box it needs was not made.
    const int32_t md = m <= 0 ? mode : m;
    if (md == 1 || md == 2) {
      if (!favlist_) return "";
      std::string f;
      return favouritefolder(index == nav__current ? favlist_->itemindex : index, f) ? f : std::string("?");
    }
    if (md == 3 || md == 4 || md == 8) {
      if (!filelist_) return "";
      int32_t kind = 0, value = 0;
      int64_t size = 0;
      std::string text, name;
      readrow(index == nav__current ? filelist_->itemindex : index, kind, value, size, text, name);
      switch (kind) {
        case nav__crumb:
        case nav__place: return text;
        // Folders end with a separator and files do not: in "C:\Music\" the folder "Rock" gives
        // "C:\Music\Rock\" and the file "a.mid" gives "C:\Music\a.mid". Crumbs and places already
        // hold full paths.
        case nav__folder: return io__addslash(folder_ + text);
        case nav__file: return folder_ + text;
        default: return folder_;
      }
    }
    // From here on the index plays no part: folder prompts answer with the folder on show, and the
    // open and save prompts with what is typed in the name box.
    if (md == 5 || md == 9) return folder_;
    if (md == 6 || md == 7) {
      if (!namebox_) return "";
      std::string dir, name;
      return typedpath(namebox_->text, dir, name) ? dir + typedname(name, true) : std::string();
    }
    return "";
  } catch (...) {
    return "";
  }
}

std::string tbasicnav::selfolder() {
  try {
    if (mode == 1 || mode == 2) {
      std::string f;
      if (favlist_) favouritefolder(favlist_->itemindex, f);
      return f;
    }
    // A file or heading row falls back to the folder on show, so the result is the folder an
    // action on the current row would concern. With favourites and no valid row it is empty.
    if (!filelist_) return folder_;
    int32_t kind = 0, value = 0;
    int64_t size = 0;
    std::string text, name;
    readrow(filelist_->itemindex, kind, value, size, text, name);
    if (kind == nav__crumb || kind == nav__place) return text;
    if (kind == nav__folder) return io__addslash(folder_ + text);
    return folder_;
  } catch (...) {
    return "";
  }
}

int32_t tbasicnav::selkind() {
  try {
    // Open and save prompts answer with the typed name, so the result is a file whatever row is
    // current.
    if (mode == 6 || mode == 7) return nav__file;
    if (mode == 1 || mode == 2) {
      std::string f;
      return favlist_ && favouritefolder(favlist_->itemindex, f) ? 0 : nav__none;
    }
    if (mode == 0 || !filelist_) return nav__none;
    int32_t kind = 0, value = 0;
    int64_t size = 0;
    std::string text, name;
    return readrow(filelist_->itemindex, kind, value, size, text, name) ? kind : nav__none;
  } catch (...) {
    return nav__none;
  }
}

bool tbasicnav::iteminfo(int32_t index, bool withname, tnavinfo& info) {
  info = tnavinfo{};
  try {
    tbasicmenu* list = filelist_ ? filelist_ : favlist_;
    if (!list) return false;
    const int32_t i = index == nav__current ? list->itemindex : index;
    // The position and the counts are filled in before the range check, so a caller that gets
    // false for a bad index can still read them.
    info.index = i;
    info.current = list->itemindex;
    info.rangelength = list->selcount;
    info.rangeanchor = list->pressanchor;
    info.crumbcount = crumbcount;
    info.foldercount = foldercount;
    info.filecount = filecount;
    info.itemcount = itemcount;
    if (i < 0 || i >= list->count) return false;
    // Uses the same row order as the listing. With 3 crumbs, 5 folders and 10 files, row 9 is in
    // group 2 at index 1, since 9 - 3 - 5 = 1.
    if (i < crumbcount) {
      info.group = 0;
      info.groupindex = i;
    } else if (i < crumbcount + foldercount) {
      info.group = 1;
      info.groupindex = i - crumbcount;
    } else if (i < crumbcount + foldercount + filecount) {
      info.group = 2;
      info.groupindex = i - crumbcount - foldercount;
    }
    if (list == filelist_) {
      int32_t value = 0;
      std::string text, name;
      if (!table || !io__filelistgetx(table, i, info.kind, value, info.size, info.year, info.month, info.day,
                                      info.hour, info.minute, info.second, text, name))
        info.kind = nav__none;
    } else {
      info.kind = 0;
    }
    if (withname) info.name = namebyindex(i);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- clicks -------------------------------------------------------------------------------------------

void tbasicnav::navclick(tobjectex* sender) {
  // The one click handler for both lists and the three bars. A click on a list only notes a
  // request; the timer does the listing, so the table is not refilled while the list is still
  // handling its click.
  try {
    auto* bar = dynamic_cast<tbasictoolbar*>(sender);
    if (bar && (bar == navtoolbar_ || bar == favtoolbar_ || bar == buttonbar_)) {
      forwardtoolbarclick(bar);
    } else if (sender && sender == favlist_) {
      std::string f;
      if (favouritefolder(favlist_->itemindex, f)) folderrequest = homeform(f);
    } else if (sender && sender == filelist_) {
      tbasicmenu* list = filelist_;
      int32_t kind = 0, value = 0;
      int64_t size = 0;
      std::string text, name;
      if (readrow(list->itemindex, kind, value, size, text, name)) {
        // A double click opens. A single click opens only when the double-click setting is off,
        // and in list style 3 only near the left edge: at scale 1 with rows 30 high, x up to 40
        // opens and anything further right just selects.
        bool open = system && system->doubleclick;
        if (!open && !gui__syssettingbool("doubleclicks")) {
          open = true;
          if (list->style == 3 && system) {
            const int32_t x = system->pointerx - list->area.left;
            open = x <= std::max(40 * gui__intscale(), list->rowheight());
          }
        }
        switch (kind) {
          case nav__crumb:
          case nav__place:
            // The way home has an empty path: it opens the places page.
            if (open) folderrequest = homeform(text);
            lastname = text;
            break;
          case nav__folder:
            if (open) folderrequest = folder_ + text;
            lastname = folder_ + text;
            break;
          case nav__file:
            // Clicking a file does not open it; in the prompts it puts the name in the box, where
            // namebyindexmode reads it.
            if ((mode == 6 || mode == 7) && namebox_) namebox_->settext(typedname(text, false));
            lastname = folder_ + text;
            break;
          default: lastname.clear();
        }
        lastkind = kind;
        // folder_ is still the folder being left, because the request is applied later by the
        // timer. Recording the position now is what lets listfolder restore it on the way back.
        recordhistory(folder_, list->topindex, list->itemindex, true);
        if (!folderrequest.empty()) gui__noteactivity();
      }
    }
  } catch (...) {
  }
  // Last: the owner's handler may change anything, the navigator included.
  const tnotifyevent ev = onnavclick;
  // The handler was copied to a local first, so the call does not depend on the navigator's field.
  // Nothing of the object may be used after this line.
  if (system) system->runevent(this, ev);
}

// ---- settings -----------------------------------------------------------------------------------------

bool tbasicnav::readsettings(tobjectex*, tvars8* store, const std::string& prefix) {
  // False means only that there was no store. A failure while reading is swallowed and still
  // returns true, with the settings not yet read left as they were.
  if (!store) return false;
  try {
    // With the prefix "nav" the keys are "nav.sort" and "nav.preview". Going through setsort means
    // that a changed order also requests a listing.
    setsort(std::clamp(store->getintdef(prefix + ".sort", 0), 0, 9));
    if (previewsetting) previewon = store->getbooldef(prefix + ".preview", false);
  } catch (...) {
  }
  return true;
}

bool tbasicnav::writesettings(tobjectex*, tvars8* store, const std::string& prefix) {
  if (!store) return false;
  try {
    store->setint(prefix + ".sort", std::clamp(sort, 0, 9));
    if (previewsetting) store->setbool(prefix + ".preview", previewon);
  } catch (...) {
  }
  return true;
}

// ---- popup routing -------------------------------------------------------------------------------------

// The file list's popup events reach the navigator's own events; its fill and command events are
// answered by the navigator.
void tbasicnav::onpopupbeforefn(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement,
                                std::string& memory) {
  onpopupbefore(sender, name, data, placement, memory);
}
void tbasicnav::onpopupfn(tobjectex*, const std::string& name, tstr8* data, int32_t& placement, std::string& memory) {
  fillpopup(name, data, placement, memory);
}
void tbasicnav::onpopupafterfn(tobjectex* sender, const std::string& name, tstr8* data, int32_t& placement,
                               std::string& memory) {
  onpopupafter(sender, name, data, placement, memory);
}
bool tbasicnav::oncommandbeforefn(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                                  int32_t value2) {
  return oncommandbefore(sender, name, value, code, value2);
}
bool tbasicnav::oncommandfn(tobjectex*, const std::string&, int32_t, const std::string& code, int32_t) {
  return command(code);
}
bool tbasicnav::oncommandafterfn(tobjectex* sender, const std::string& name, int32_t value, const std::string& code,
                                 int32_t value2) {
  return oncommandafter(sender, name, value, code, value2);
}

// ---- base slots: popup, idle time, top bar, painting, layout -----------------------------------------

bool tbasicnav::canpopup() {
  // The file list answers first, the favourites list when there is no file list, and the base only
  // when there is neither.
  if (filelist_) return filelist_->popupallowed;
  if (favlist_) return favlist_->popupallowed;
  return tbasiccontrol::canpopup();
}

void tbasicnav::popup() {
  // When a list exists but refuses its popup, nothing opens: the base popup is for a navigator
  // without lists, not a fallback for a refusal.
  if (filelist_ && filelist_->canpopup())
    filelist_->popup();
  else if (favlist_ && favlist_->canpopup())
    favlist_->popup();
  else if (!filelist_ && !favlist_)
    tbasiccontrol::popup();
}

int64_t tbasicnav::idletime() {
  int64_t t = tbasiccontrol::idletime();
  // Input in a child part counts as activity of the navigator, so the smallest idle time wins;
  // typing in the name box keeps it from looking idle.
  for (tbasiccontrol* c : {(tbasiccontrol*)filelist_, (tbasiccontrol*)favlist_, (tbasiccontrol*)namebox_,
                            (tbasiccontrol*)formatbox_})
    if (c) t = std::min(t, c->idletime());
  return t;
}

void tbasicnav::astopbar() {
  if (navtoolbar_ && !navtoolbar_->isheader()) navtoolbar_->astopbar();
}

// The parts paint themselves.
void tbasicnav::paint() {}

// Bars take their strips first, and y0 and y1 are the inclusive top and bottom of what is left.
// The mode then divides that space. Parts that were not made are skipped and take no room.
void tbasicnav::layout() {
  try {
    tarea c;
    clientrect(c);
    const int32_t L = c.left, T = c.top, R = c.right, B = c.bottom;
    const int32_t W = R - L + 1;
    const int32_t g = 2 * gui__intscale();
    // The split between the columns lies at 35 percent of the width: with L = 0 and R = 400 it is
    // 140. The left column ends there and the right one starts after the gap g.
    const int32_t S = std::clamp(L + (int32_t)std::nearbyint(0.35 * (R - L)), L, R);
    int32_t y0 = T, y1 = B;
    if (buttonbar_ && buttonbar_->visible) {
      const int32_t h = wanted(buttonbar_, W);
      place(buttonbar_, c, L, y1 - h, R, y1);
      y1 = buttonbar_->area.top - g;
    }
    // A bar that serves as the window's header lies outside this area, so it is neither placed nor
    // given room.
    if (navtoolbar_ && !navtoolbar_->isheader() && navtoolbar_->visible) {
      const int32_t h = wanted(navtoolbar_, W);
      place(navtoolbar_, c, L, y0, R, y0 + h);
      y0 = navtoolbar_->area.bottom + 1;
    }
    switch (mode) {
      case 1:
      case 2: place(favlist_, c, L, y0, R, y1); break;
      case 3:
      case 4:
      case 8: place(filelist_, c, L, y0, R, y1); break;
      case 5:
        place(favlist_, c, L, y0, S, y1);
        place(filelist_, c, S + g, y0, R, y1);
        break;
      case 6:
      case 7:
      case 9: {
        // The lower parts are stacked upwards from y1: the two boxes, their titles, then the
        // option chooser. What remains above is shared by the lists and the preview, so the order
        // of these blocks fixes the order on screen.
        place(namebox_, c, S + g, y1 - wanted(namebox_, W), R, y1);
        place(formatbox_, c, L, y1 - wanted(formatbox_, W), S, y1);
        // Moves y1 to just above the boxes: a format box whose top is 470 leaves 469. When neither
        // box exists, the + 1 and - 1 cancel and y1 stays; the line for the titles below works the
        // same way with g.
        y1 = (formatbox_ ? formatbox_->area.top : namebox_ ? namebox_->area.top : y1 + 1) - 1;
        place(formattitle_, c, L, y1 - wanted(formattitle_, W), S, y1);
        place(nametitle_, c, S + g, y1 - wanted(nametitle_, W), R, y1);
        y1 = (formattitle_ ? formattitle_->area.top : nametitle_ ? nametitle_->area.top : y1 + g) - g;
        if (optionchooser_) {
          const int32_t h = wanted(optionchooser_, W);
          place(optionchooser_, c, L, y1 - h, R, y1);
          y1 = std::max(y1 - h, T);
        }
        int32_t y = y0;
        const int32_t cw = S - L + 1;
        if (previewavailable && previewon && preview_) {
          if (previewtitle_) {
            const int32_t h = wanted(previewtitle_, cw);
            place(previewtitle_, c, L, y, S, y + h - 1);
            y += h;
          }
          // The preview ends halfway down the free space: y0 = 20 and y1 = 420 give 220. Its title
          // comes out of that half, so a taller title makes the preview smaller and leaves the
          // favourites' room unchanged.
          const int32_t bottom = (y1 - y0) / 2 + y0;
          place(preview_, c, L, y, S, bottom);
          y = bottom + 1;
        }
        if (favtoolbar_) {
          const int32_t h = wanted(favtoolbar_, cw);
          place(favtoolbar_, c, L, y, S, y + h - 1);
          y += h;
        }
        // The favourites get whatever the preview and their toolbar left of the left column, while
        // the file list has the full height of the right one.
        place(favlist_, c, L, y, S, y1);
        place(filelist_, c, S + g, y0, R, y1);
        break;
      }
      default: break;
    }
  } catch (...) {
  }
  // Outside the try block, so the base layout runs even when placing a part failed.
  tbasiccontrol::layout();
}

// ---- registration -------------------------------------------------------------------------------------

void ctl__registernav() {
  // Makes the control available by class name to code that does not include its header, once this
  // function has run. The factory arguments are not used, and the caller picks a mode afterwards.
  gui__registercontrolclass("tbasicnav", [](tbasiccontrol* parent, const tfactoryargs&) -> tbasiccontrol* {
    auto* n = new tbasicnav();
    n->create(parent);
    return n;
  });
}

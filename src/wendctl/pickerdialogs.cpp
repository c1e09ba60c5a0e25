// The window system's dialogs made of this unit's controls: the navigator dialog behind every open,
// save and favourites prompt, the font list, the colour picker window and the folder picture
// editor. They fill the window system's picker seam.
#include "wendctl/pickerdialogs.h"

#include "wendctl/dialogs.h"
#include "wendctl/edit.h"
#include "wendctl/menu.h"
#include "wendctl/nav.h"
#include "wendctl/scroll.h"
#include "wendctl/setcolor.h"
#include "wendctl/tea.h"
#include "wendctl/toolbar.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/pickers.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/saveoptions.h"
#include "wendio/paths.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/rootservices.h"

namespace {

// Both buttons share the code "dlg:" and differ in their tag, 0 for Cancel and 1 for OK. Cancel
// alone gets a time value: 120 from the font list, 300 from the folder picture editor.
void addcancelok(tbasictoolbar* b, int32_t cancelseconds) {
  b->addtimedbutton(app__caption("Cancel"), 14, 0, "dlg:", app__hint("Cancel"), cancelseconds);
  b->addtimedbutton(app__caption("OK"), 5, 1, "dlg:", app__hint("OK"), 0);
}

// ---- the navigator dialog -------------------------------------------------------------------------------

// Enter in the name box runs the prompt's own Open or Save, so a missing file is reported and an
// existing one is replaced only when the user agrees, as with the buttons.
struct promptenter {
  // A hold instead of a bare pointer, because a handler may free the navigator during the modal
  // run; enter then finds nothing alive and does nothing.
  tcontrolhold nav;
  bool save = false;
  promptenter(tbasicnav* n, bool s) : nav(n), save(s) {}
  void enter(tobjectex*) {
    if (auto* n = dynamic_cast<tbasicnav*>(nav.alive())) n->command(save ? "nav.saveprompt" : "nav.openprompt");
  }
};

// file, formatindex and options go in and come back. file and options change on acceptance alone,
// while formatindex is also written after a cancel, as long as the navigator still exists when the
// window closes.
bool filedialog(tbasicsystem* s, std::string& file, int32_t& formatindex, int32_t parseflag, bool preview,
                std::string& options, const std::string& caption, const std::string& historyname,
                const std::string& mode, const std::string& folder, const std::string& formats) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    ctl__opener o(s);
    const bool fav = mode == "fav", save = mode == "save";
    int32_t width = 0, height = 0;
    gui__dialogsizefull(fav ? 500 : 800, fav ? 450 : 650, 560, 1.1, 0, width, height);
    const int32_t left = (s->clientwidth - width) / 2, top = (s->clientheight - height) / 2;
    // The dialog is centred and the area's right and bottom edges are inclusive, hence the - 1: a
    // width of 800 in a client area of 1000 gives left 100 and right 899.
    tbasiccontrol* c = s->newdialog(tarea{left, top, left + width - 1, top + height - 1}, true);
    w = dynamic_cast<tbasicscroll*>(c);
    if (!w) {
      // A control of another type may have been created, so it is freed through c, as w is null
      // here.
      if (c) obj__freeandnil(c);
      return false;
    }
    w->borderstyle = 1;
    w->setfit(true);
    auto* nav = dynamic_cast<tbasicnav*>(w->newnav());
    if (!nav) {
      obj__freeandnil(w);
      return false;
    }
    nav->autoheight_ = true;
    w->hoverhelp();
    w->topgradient();
    (void)parseflag;  // the format parser takes no flags
    std::string history = historyname, title = caption;
    tvars8* store = gui__sysstore();
    if (!fav) {
      if (history.empty()) history = "opensave";
      if (title.empty()) title = save ? "Save As" : "Open";
      nav->usewindowtoolbar = true;
      nav->previewsetting = true;
      nav->previewavailable = preview;
      if (save)
        nav->assaveprompt();
      else
        nav->asopenprompt();
      // The stored settings are read before the caller's folder, formats and file are set, so
      // those calls are applied on top of what was stored.
      if (store) nav->readsettings(nav, store, "opensave");
      nav->commonfolder = folder;
      nav->setformats(formats);
      if (save)
        nav->setformatbyname(file);
      else
        nav->setformatindex(formatindex);
      // Without a file name the navigator is pointed at the folder instead; startname below still
      // gets the empty name.
      nav->setfile(file.empty() ? folder : file);
      nav->startname = file;
      nav->focusfilename();
      // Enter in the name box goes to the promptenter bound below, which runs the prompt's
      // command, so the window must not close on that key by itself.
      w->closeonenter = false;
    } else {
      // A history name from the caller is dropped here, so sethistoryname below gets an empty one
      // for favourites.
      history.clear();
      if (title.empty()) title = "Favourites";
      nav->usewindowtoolbar = true;
      nav->asfavouritesview();
      nav->setsort(0);
      nav->commonfolder.clear();
      nav->setcloseonpick(true);
      nav->startname = file;
      nav->reload();  // the list is read by the navigator's next timer run
    }
    nav->sethistoryname(history);
    w->toolbar()->setcaption(app__caption(title));

    // It lives in this stack frame, which lasts through the modal run, so the pointer bound to the
    // name box stays valid while the window takes input.
    promptenter enter(nav, save);
    if (!fav && nav->namebox()) nav->namebox()->onenter = tnotifyevent::bind<&promptenter::enter>(&enter);
    tcontrolhold holdnav(nav);
    // Results are collected in the callback because the run frees the window before it returns. If
    // the navigator is already gone, the caller's values stay as they were.
    return ctl__runandfreewith(s, w, o, 0, [&](bool accepted) {
      auto* n = dynamic_cast<tbasicnav*>(holdnav.alive());
      if (!n) return;
      if (accepted) {
        file = n->selname();
        const std::string option = n->formatoption("");
        // The chosen format's own option is added to the options the caller passed in, not put in
        // their place.
        if (!option.empty()) img__optadd(options, option);
      }
      // From here on the code runs after a cancel too: the format index goes back to the caller,
      // and the navigator's settings are saved under the same "opensave" name that open and save
      // prompts read at the start.
      formatindex = n->formatindex();
      if (!fav && store) {
        n->writesettings(n, store, "opensave");
        gui__applysettings();
        gui__savesyssettings();
      }
    });
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

// ---- the font list --------------------------------------------------------------------------------------

bool fontlist(tbasicsystem* s, tstr8* items, std::string& name) {
  // name is replaced only when the function answers true; a cancel, or a list without a readable
  // current item, leaves it alone.
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    ctl__opener o(s);
    w = ctl__newstandarddialog(s, 400, 320, 0, 0, 1.1, "Font", 500);
    if (!w) return false;
    w->autoheight_ = true;
    auto* list = dynamic_cast<tbasicmenu*>(w->newmenu("", "Select a font", items, 16));
    if (!list) {
      obj__freeandnil(w);
      return false;
    }
    list->numberfrom = 0;
    // A click must not end the dialog, since it just moves the current item; the choice is
    // confirmed by the OK button.
    list->closeonclick = false;
    int32_t current = 0;
    // A font name that is not in the list leaves the list's current item as it was set up.
    if (list->findkey(name, current)) list->setitemindex(current);
    addcancelok(w->bottomtoolbar(), 120);
    s->setfocus(list);
    std::string chosen;
    tcontrolhold holdlist(list);
    // The list's pick only moves the current item: reading it when the window closes takes the
    // item's font name, not its position.
    const bool accepted = ctl__runandfreewith(s, w, o, 0, [&](bool) {
      tmenuitem it;
      if (tbasicmenu* l = dynamic_cast<tbasicmenu*>(holdlist.alive());
          l && gui__menureaditem(l->data, l->itemindex, it))
        chosen = it.code;
    });
    // chosen stays empty when the list was freed during the run or its current item could not be
    // read, so even an accepted window then counts as no choice.
    if (!accepted || chosen.empty()) return false;
    name = chosen;
    return true;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

// ---- the colour picker ----------------------------------------------------------------------------------

bool pickcolor(tbasicsystem* s, int32_t& colour, bool alphamode, std::string& page) {
  // colour and page are both input and output, and they change only after the window was accepted.
  if (!s) return false;
  tbasiccontrol* c = nullptr;
  try {
    ctl__opener o(s);
    int32_t width = 0, height = 0;
    gui__dialogsizefull(620, 700, 480, 1.1, 0, width, height);
    const int32_t left = (s->clientwidth - width) / 2, top = (s->clientheight - height) / 2;
    c = s->newcolorwindow(tarea{left, top, left + width - 1, top + height - 1}, true, alphamode);
    auto* w = dynamic_cast<tbasicsetcolor*>(c);
    if (!w) {
      if (c) obj__freeandnil(c);
      return false;
    }
    // The incoming colour serves as both the colour to edit and the start colour, so the window
    // opens with the two equal.
    w->setcolor(colour, colour, page);
    // The callback fills these copies even when the window is cancelled; working on the caller's
    // variables would let a cancelled edit through.
    int32_t edited = colour, start = colour;
    std::string shown = page;
    tbasicscroll* window = w;
    tcontrolhold holdpage(w);
    const bool accepted = ctl__runandfreewith(s, window, o, 0, [&](bool) {
      if (auto* p = dynamic_cast<tbasicsetcolor*>(holdpage.alive())) p->getcolor(edited, start, shown);
    });
    // The run has freed the window, but c still holds its address; without this line an exception
    // further down would make the catch block free it a second time.
    c = nullptr;
    if (!accepted) return false;
    colour = edited;
    page = shown;
    return true;
  } catch (...) {
    if (c) obj__freeandnil(c);
    return false;
  }
}

// ---- the folder picture editor --------------------------------------------------------------------------

// Sends the toolbars' clicks to the editor's commands.
struct tearouter {
  // Held for the same reason as in promptenter: a click that arrives after the editor was freed
  // must find no target.
  tcontrolhold tea;
  explicit tearouter(tbasictea* t) : tea(t) {}
  void click(tobjectex* sender) {
    auto* bar = dynamic_cast<tbasictoolbar*>(sender);
    auto* t = dynamic_cast<tbasictea*>(tea.alive());
    // The bottom toolbar is routed here too, so the prefix test keeps its "dlg:" clicks from
    // Cancel and OK away from the editor and passes on codes such as "tea.undo".
    if (bar && t && bar->clickcode.rfind("tea.", 0) == 0) t->toolbarcommand(bar, 0, bar->clicktag, bar->clickcode, 0);
  }
};

bool editfolderimage(tbasicsystem* s, const std::string& rawfolder) {
  if (!s) return false;
  tbasicscroll* w = nullptr;
  try {
    ctl__opener o(s);
    // The same normalised folder is used for the load here and for the save at the end, so both
    // work on one place.
    const std::string folder = io__asfolder(rawfolder);
    w = ctl__newstandarddialog(s, 420, 320, 0, 0, 1.1, "Folder Image", 509);
    if (!w) return false;
    w->autoheight_ = true;
    auto* plain = dynamic_cast<tbasictoolbar*>(w->newplaintoolbar(""));
    auto* tea = dynamic_cast<tbasictea*>(w->newtea("Folder Image", "Change folder image"));
    if (!plain || !tea) {
      obj__freeandnil(w);
      return false;
    }
    plain->addvaluebutton("Undo", 16, 0, "tea.undo", app__hint("Folder Image|Undo last change"), 0);
    plain->addvaluebutton("Default", 36, 0, "tea.default", app__hint("Folder Image|Restore default image"), 0);
    plain->addvaluebutton("Images", 73, 0, "tea.images", app__hint("Folder Image|Show list of built-in images"), 0);
    plain->addsep();
    plain->addvaluebutton("Open", 7, 0, "tea.open", app__hint("Folder Image|Open image from file"), 0);
    plain->addvaluebutton("Save As", 8, 0, "tea.save", app__hint("Folder Image|Save image to file"), 0);
    tea->defaulttext = "( Default Image In Use )";
    tea->load(folder);
    tbasictoolbar* header = w->toolbar();
    header->addbutton("Menu", 42, 0, "tea.menu", app__hint("Folder Image|Show menu"));
    header->addbutton("Copy", 11, 0, "tea.copy", app__hint("Folder Image|Copy image to Clipboard"));
    header->addbutton("Paste", 12, 0, "tea.paste", app__hint("Folder Image|Paste image from Clipboard"));
    tbasictoolbar* bottom = w->bottomtoolbar();
    addcancelok(bottom, 300);
    tearouter router(tea);
    // The three toolbars share one router, which tells them apart by the sender; it sits on this
    // stack frame and outlives the modal run.
    for (tbasictoolbar* b : {plain, header, bottom}) b->onbuttonclick = tnotifyevent::bind<&tearouter::click>(&router);
    tea->settoolbars(plain, header, bottom);
    s->setfocus(tea);
    tcontrolhold holdtea(tea);
    // Kept apart from the window's answer: OK followed by a failed save must make the function
    // answer false.
    bool saved = false;
    const bool accepted = ctl__runandfreewith(s, w, o, 0, [&](bool accepted) {
      auto* t = dynamic_cast<tbasictea*>(holdtea.alive());
      if (!t) return;
      // The editor lets go of the toolbars given by settoolbars before the window that holds them
      // is freed, on a cancel as well.
      t->cleartoolbars();
      if (accepted) saved = t->save(folder);
    });
    return accepted && saved;
  } catch (...) {
    if (w) obj__freeandnil(w);
    return false;
  }
}

}  // namespace

void ctl__installpickers() {
  // Starts from the seam as it is now and replaces four entries, so other entries already
  // installed are kept.
  gui__pickerseam p = gui__pickers();
  p.filedialog = &filedialog;
  p.fontlist = &fontlist;
  p.pickcolor = &pickcolor;
  p.editfolderimage = &editfolderimage;
  gui__setpickerseam(p);
}

// The panel, header toolbar, help strip and splash page, and their registration with the GUI.
#include <typeinfo>

#include "wendgui/controls/wendctl.h"
#include "wendgui/system/classes.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/seams.h"
#include "wendgui/system/system.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendwin/wendwin.h"

// ---- tbasicscroll ------------------------------------------------------------------------------------

tbasiccontrol* tbasicscroll::create(tobjectex* p) { return createwithex(p, true, true); }

// Creation ends in the virtual createwithex, so a derived panel that overrides it gets its own
// set-up through create and createex as well.
tbasiccontrol* tbasicscroll::createex(tobjectex* p, bool finish) { return createwithex(p, true, finish); }

tbasicscroll* tbasicscroll::createwithex(tobjectex* p, bool scrolling, bool finish) {
  // The base is built unfinished, so that finishcreate runs only after the fields below have their
  // values. A derived class passes finish as false for the same reason and finishes by itself.
  tbasiccontrol::createex(p, false);
  // Counts only objects of exactly this class; a splash page, which also comes through here, is
  // left out. destroy makes the same test, which keeps the count balanced.
  if (typeid(*this) == typeid(tbasicscroll)) track__add(104, 1);
  int64_t now = time__ms64cached();
  nextlayoutcheck = nextlookcheck = now;
  sidegap = 0;
  sidekeep = -50;
  sidewidth = 350;
  fit = true;
  scroll = scrolling;
  linestep = 10;
  pagestep = 50;
  pendingscroll = (int32_t)0x80000000;
  standardcolors = true;
  setheight(5);
  if (finish) finishcreate();
  return this;
}

void tbasicscroll::cleanup() {
  // The parts are children and go with them; forget them so nothing names a freed part.
  toolbar_ = secondtoolbar_ = bottomtoolbar_ = nullptr;
  hoverhelp_ = nullptr;
  helppanel_ = topgradient_ = bottomgradient_ = cols_ = menu_ = nullptr;
  toppanel_ = bottompanel_ = sidepanel_ = nullptr;
  tbasiccontrol::cleanup();
}

void tbasicscroll::destroy() {
  // The class is asked before the base destroy runs, so the count afterwards needs nothing from
  // the object.
  bool exact = typeid(*this) == typeid(tbasicscroll);
  tbasiccontrol::destroy();
  if (exact) track__add(104, -1);
}

// Made on the first call and returned as it is afterwards. Use hastoolbar to ask without making
// one, since the first call also changes the panel's layout.
tbasictoolbar* tbasicscroll::toolbar() {
  if (!toolbar_) {
    auto* t = new tbasictoolbar();
    t->create(this);
    t->bordersize = 0;
    t->cornerset_ = 1;
    std::string name;
    gui__infovalue("name", name);
    t->caption = name;
    t->seticon(500);
    // Stored before relayout, so that the layout already finds the bar and a nested call to
    // toolbar() returns it instead of making a second one.
    toolbar_ = t;
    relayout();
  }
  return toolbar_;
}

tbasichelp* tbasicscroll::hoverhelp() {
  if (!hoverhelp_) {
    auto* h = new tbasichelp();
    h->create(this);
    hoverhelp_ = h;
    relayout();
  }
  return hoverhelp_;
}

// Names are compared in lower case on both sides, A to Z only, so "Setup" shows a child whose page
// is "SETUP". Asking for the current page again returns at once and leaves the visibility of the
// children alone.
void tbasicscroll::setpage(const std::string& name) {
  std::string k = name;
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  if (k.empty()) k = "user";
  if (k == currentpage) return;
  currentpage = k;
  bool changed = false;
  for (int32_t i = 0; i < children.count; ++i) {
    tbasiccontrol* c = nullptr;
    // Children without a page name are skipped, so they keep their state on every page.
    if (!system || !system->childat(children, i, c) || !c || c->pagename.empty()) continue;
    std::string p = c->pagename;
    for (char& ch : p)
      if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
    bool v = p == k;
    if (v != c->visible) {
      c->setvisible(v);
      changed = true;
    }
  }
  // One layout and repaint serve all the switched children together, and none happens if no child
  // changed.
  if (changed) {
    relayoutparent();
    repaintparent();
  }
}

// ---- tbasichelp ----------------------------------------------------------------------------------------

tbasiccontrol* tbasichelp::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasichelp)) track__add(107, 1);
  hintson = true;
  icon = 422;
  app__hinttext("Hover cursor over app for realtime help", defaulttext);
  standardcolors = false;
  scrollpos = 1;
  // Empty text stands for defaulttext, so this must come after the default has been fetched.
  settext("");
  setheight(20);
  syncvisible();
  if (finish) finishcreate();
  return this;
}

void tbasichelp::destroy() {
  bool exact = typeid(*this) == typeid(tbasichelp);
  tbasiccontrol::destroy();
  if (exact) track__add(107, -1);
}

void tbasichelp::sethintson(bool on) {
  hintson = on;
  syncvisible();
}

// The strip shows only if its own switch and the system setting are both on. The whole window
// system is laid out again only when the result differs from the present state, which makes
// repeated calls cheap.
void tbasichelp::syncvisible() {
  bool v = hintson && gui__syssettingint("realtimehelp") != 0;
  if (v == visible) return;
  setvisible(v);
  if (system) system->relayoutall();
}

// Setting the text already shown returns early, so the ticker isn't thrown back to its start by
// repeated calls. A new text rests for 2000 ms before nextscroll falls due.
void tbasichelp::settext(const std::string& in) {
  std::string text = in.empty() ? defaulttext : in;
  if (text == shown) return;
  shown = text;
  ticker = tickertext(text);
  ++changes;
  nextscroll = time__ms64cached() + 2000;
  scrollpos = 1;
  repaint();
}

// Turns the bars of a hint into one running line. The first bar becomes " - "; a later one becomes
// a space if it has no space on either side and otherwise stays. "Save|Writes file|Ctrl+S | all"
// gives "Save - Writes file Ctrl+S | all".
std::string tbasichelp::tickertext(const std::string& text) {
  std::string out;
  bool first = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '|') {
      out += c;
      continue;
    }
    if (first) {
      out += " - ";
      first = false;
      continue;
    }
    // The ends of the text count as having no space, so in "a|b|" the last bar turns into a space.
    bool spacebefore = i > 0 && text[i - 1] == ' ';
    bool spaceafter = i + 1 < text.size() && text[i + 1] == ' ';
    out += (!spacebefore && !spaceafter) ? " " : "|";
  }
  return out;
}

// ---- tbasicsplash ---------------------------------------------------------------------------------------

tbasicscroll* tbasicsplash::createwithex(tobjectex* p, bool, bool finish) {
  // The caller's scrolling argument is ignored: a splash page is made non-scrolling. Finishing
  // waits until shownat is set.
  tbasicscroll::createwithex(p, false, false);
  shownat = 0;
  if (finish) finishcreate();
  return this;
}

void tbasicsplash::showsplash() {
  isabout = false;
  shownat = time__ms64cached();
  setvisible(true);
  if (system) system->raisewindow(this);
}

void tbasicsplash::showabout() {
  isabout = true;
  shownat = time__ms64cached();
  setvisible(true);
  if (system) system->raisewindow(this);
}

// Done once 2000 ms have passed since it was shown, so a page shown at 5000 is done from 7000. It
// is done earlier if there is no window stack or if another window has come to the top of it.
bool tbasicsplash::splashdone() {
  if (time__ms64cached() >= shownat + 2000) return true;
  if (!system || system->stackcount == 0) return true;
  return system->stack[system->stackcount - 1] != index;
}

// ---- registration ---------------------------------------------------------------------------------------

void ctl__registerclasses() {
  gui__controlclasses k;
  k.newscroll = [](tobjectex* parent) -> tbasiccontrol* {
    auto* s = new tbasicscroll();
    s->create(parent);
    return s;
  };
  // With make false this only looks and may return null; with make true the panel builds its
  // toolbar if needed. A control that isn't a scroll panel gives null either way.
  k.toolbar = [](tbasiccontrol* c, bool make) -> tbasiccontrol* {
    auto* s = dynamic_cast<tbasicscroll*>(c);
    if (!s) return nullptr;
    return make ? (tbasiccontrol*)s->toolbar() : (tbasiccontrol*)s->toolbar_;
  };
  k.hoverhelp = [](tbasiccontrol* c, bool make) -> tbasiccontrol* {
    auto* s = dynamic_cast<tbasicscroll*>(c);
    if (!s) return nullptr;
    return make ? (tbasiccontrol*)s->hoverhelp() : (tbasiccontrol*)s->hoverhelp_;
  };
  k.clearhover = [](tbasiccontrol* c) {
    auto* t = dynamic_cast<tbasictoolbar*>(c);
    return t && t->clearhover();
  };
  k.helpsettext = [](tbasiccontrol* c, const std::string& text) {
    if (auto* h = dynamic_cast<tbasichelp*>(c)) h->settext(text);
  };
  k.helpsethintson = [](tbasiccontrol* c, bool on) {
    if (auto* h = dynamic_cast<tbasichelp*>(c)) h->sethintson(on);
  };
  k.newsplash = [](tbasicsystem* s) -> tbasiccontrol* {
    auto* p = new tbasicsplash();
    p->createwithex(s, false, true);
    return p;
  };
  k.showsplash = [](tbasiccontrol* c) {
    if (auto* p = dynamic_cast<tbasicsplash*>(c)) p->showsplash();
  };
  // A control that is not a splash page, or a null one, counts as done, so a caller waiting for
  // the end isn't held up.
  k.splashdone = [](tbasiccontrol* c) {
    auto* p = dynamic_cast<tbasicsplash*>(c);
    return !p || p->splashdone();
  };
  gui__setcontrolclasses(k);
}

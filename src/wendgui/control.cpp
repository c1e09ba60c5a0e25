// The control base: construction and destruction, the base operations, geometry, requests, hit
// tests and the layout and paint recursions.
#include "wendgui/control.h"

#include "wendgui/access.h"
#include "wendgui/looks.h"

#include <algorithm>
#include <random>
#include <typeinfo>

#include "wendgui/classes.h"
#include "wendgui/draw.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/str8.h"
#include "wendroot/track.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

// The seed is fixed, so each run hands out the same sequence, in the range 0 to 39999; the
// generator is shared by all controls made.
int32_t noiseposition() {
  static std::minstd_rand gen(12345);
  return (int32_t)(gen() % 40000u);
}

// Compares the dynamic type, so a derived class answers false. createex() and destroy() both ask
// it, which keeps the tracked count balanced.
bool exactly(const tobjectex* o) { return o && typeid(*o) == typeid(tbasiccontrol); }

// Edges are inclusive, so an area with all four values 0 still covers one pixel; emptiness needs
// right below left or bottom below top.
tarea emptyarea() { return tarea{0, 0, -1, -1}; }

// Areas that do not meet yield an inverted result that empty() recognises: 0 to 9 against 20 to 29
// gives left 20 and right 9.
tarea clip(const tarea& v, const tarea& b) {
  return tarea{std::max(v.left, b.left), std::max(v.top, b.top), std::min(v.right, b.right),
               std::min(v.bottom, b.bottom)};
}

bool empty(const tarea& a) { return a.right < a.left || a.bottom < a.top; }

// The list of unlisted controls an owner keeps: a control's or a window system's.
std::vector<tbasiccontrol*>* straysof(tobjectex* owner) {
  // Null for an owner of another class and for a null owner, so callers test the result before
  // using it.
  if (auto* c = dynamic_cast<tbasiccontrol*>(owner)) return &c->strays;
  if (auto* s = dynamic_cast<tbasicsystem*>(owner)) return &s->strays;
  return nullptr;
}

}  // namespace

void gui__freestrays(std::vector<tbasiccontrol*>& list) {
  // The entry is popped and the control's owner link cleared before the free, so that destroy()
  // does not search this list again. The loop rereads the list each round because a free may
  // change it.
  while (!list.empty()) {
    tbasiccontrol* c = list.back();
    list.pop_back();
    c->strayowner = nullptr;
    obj__freeandnil(c);
  }
}

void tbasiccontrol::leavestrayowner() {
  if (auto* l = straysof(strayowner)) std::erase(*l, this);
  strayowner = nullptr;
}

std::string gui__classnameof(const tobjectex* o) { return o ? o->classname() : "tbasiccontrol"; }

// ---- slots ----------------------------------------------------------------------------------------

void tbasiccontrol::gethint(std::string& text) {
  // Each override replaces its own half alone, and an empty override counts as none. "Save" with
  // the extra "Ctrl+S" gives "Save | Ctrl+S"; the separator appears only when both halves have
  // text.
  const std::string& a = hintoverride.empty() ? hint : hintoverride;
  const std::string& b = hintextraoverride.empty() ? hintextra : hintextraoverride;
  text = a;
  if (!a.empty() && !b.empty()) text += " | ";
  text += b;
}

void tbasiccontrol::getaccessname(std::string& text) {
  // A single star as the name stands for the hint text, overrides included.
  if (accessname == "*")
    gethint(text);
  else
    text = accessname;
}

tbasiccontrol* tbasiccontrol::setstandardcolors(bool on) {
  standardcolors = on;
  return this;
}

tbasiccontrol* tbasiccontrol::create(tobjectex* p) { return createex(p, true); }

// With finish false the control stays in state 1, and timers, layout and paint pass it by until
// finishcreate() is called. That lets a caller complete its own set-up first.
tbasiccontrol* tbasiccontrol::createex(tobjectex* p, bool finish) {
  obj__created(this);
  int64_t now = time__ms64cached();
  autoslot = -1;
  state = 1;
  noisepos = noiseposition();
  cornerstyle = 1;
  cornerset_ = 0;
  cornersetoverride = -1;
  popupdata = nullptr;
  popupallowed = false;
  controlid = gui__nextcontrolid();
  boundscount = 0;
  lastactive = now;
  momentum = 0;
  nextmomentumstep = now;
  // Set directly to false so that setenabled(true) and setvisible(true) below see a change and do
  // their work.
  enabled = visible = false;
  area = tarea{0, 0, 7, 7};
  if (exactly(this)) track__add(100, 1);
  // Owner.
  system = nullptr;
  parent = nullptr;
  // A window system as owner makes a top-level control; a control as owner becomes the parent and
  // passes on its system, which may itself be null.
  if (auto* s = dynamic_cast<tbasicsystem*>(p)) {
    system = s;
  } else if (auto* c = dynamic_cast<tbasiccontrol*>(p)) {
    parent = c;
    system = c->system;
  }
  bool listed = false;
  if (!system) {
    app__showerror("GUI not set for \"" + std::string(classname()) + "\"");
  } else {
    int32_t i = 0;
    if (!system->registercontrol(this, i)) {
      app__showerror("GUI at capacity");
      system = nullptr;  // not listed, and it must not use a slot of another control
    } else {
      // The slot number is stored before addchild() runs, and later serves as parentindex for
      // controls made on this one.
      index = i;
      system->addchild(parent ? (tobjectex*)parent : (tobjectex*)system, this);
      listed = true;
    }
  }
  // A control no child list holds is freed with what it was made on: it neither leaks nor
  // outlives the parent it names.
  if (!listed)
    if (auto* l = straysof(p)) {
      l->push_back(this);
      strayowner = p;
    }
  // A top-level control has -1 here.
  parentindex = parent ? parent->index : -1;
  setenabled(true);
  setvisible(true);
  autoslot = gui__takeaccessslot(this);
  if (finish) finishcreate();
  return this;
}

void tbasiccontrol::freechildren() {
  if (!system) return;
  system->checkchildlist(children);
  // Counts down so that removing an entry does not shift those still to be visited.
  for (int32_t i = children.count - 1; i >= 0; --i) system->freechildat(children, i);
}

void tbasiccontrol::cleanup() {}

// Takes window coordinates and answers true only when the stored area really changed. It requests
// neither layout nor paint; callers that need them must ask.
bool tbasiccontrol::setbounds(const tarea& in) {
  try {
    tarea r = in;
    // The lowest 32-bit value is left alone, because subtracting 1 from it would overflow.
    // Otherwise an inverted size becomes empty, with right one below left.
    if (r.left != (int32_t)0x80000000) {
      r.right = std::max(r.right, r.left - 1);
      r.bottom = std::max(r.bottom, r.top - 1);
    }
    if (windowkind >= 1) {
      int32_t b = borderwidth(), mw = minwidth, mh = minheight;
      // The main window's least size is the native window's; where the screen has less room it
      // fills the client area it has and its layout makes do, rather than running off the window.
      if (windowkind == 1 && !parent && system) {
        // With a minwidth of 800 and a client width of 640, mw becomes 639; as edges are
        // inclusive, the window then spans 640 pixels.
        mw = std::min(mw, system->clientwidth - 1);
        mh = std::min(mh, system->clientheight - 1);
      }
      // The least extent leaves room for both borders: with mw 100 and a border of 60, the right
      // edge lies at least 120 beyond the left.
      r.right = std::max<int64_t>(r.right, (int64_t)r.left + std::max({mw, 2 * b, 32}));
      r.bottom = std::max<int64_t>(r.bottom, (int64_t)r.top + std::max({mh, 2 * b, 32}));
    }
    // Compared after the limits are applied, so a request that is clamped back to the present area
    // counts as no change.
    if (r == area) return false;
    area = r;
    boundschanged();
    forgetclip();
    return true;
  } catch (...) {
    return false;
  }
}

// Shrinks only the axis that is too large and moves that axis to 0; the other keeps its place.
// setbounds() may still enforce the minimum size, so the answer is its own.
bool tbasiccontrol::fitclient() {
  if (!system) return false;
  tarea r = area;
  bool changed = false;
  if (width() > system->clientwidth) {
    r.left = 0;
    r.right = system->clientwidth - 1;
    changed = true;
  }
  if (height() > system->clientheight) {
    r.top = 0;
    r.bottom = system->clientheight - 1;
    changed = true;
  }
  return changed && setbounds(r);
}

int32_t tbasiccontrol::wantedheight(int32_t w) {
  int32_t h = 0;
  // The height handler's answer wins, even when it is below minheight; without one, the larger of
  // the present height and the minimum is used.
  if (askheight(w, h)) return h;
  return std::max({height(), minheight, 0});
}

int32_t tbasiccontrol::wantedwidth() { return std::max({width(), minwidth, 0}); }
tbasiccontrol* tbasiccontrol::ascontrol() { return this; }
bool tbasiccontrol::autoheight() { return autoheight_; }

void tbasiccontrol::getautoval(tautoval& v) {
  // A request marked as an action is left untouched, and so is a code not listed here.
  if (v.action) return;
  switch (v.code) {
    case 1: v.answerbool(focusable && state == 0); break;
    case 2:
    case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
      v.answerbool(false);
      break;
    case 3: v.answertext("control"); break;
    case 4: v.answertext(caption); break;
    case 6: v.answertext(hint); break;
    // Reports the part found by the last paint, which is empty after a move until the next paint.
    case 7: v.answerrect(cliparea); break;
    default: break;
  }
}

void tbasiccontrol::setautoval(tautoval&) {}
void tbasiccontrol::click() { onclick(this); }

void tbasiccontrol::repaint() {
  if (!system || !isshown() || !onscreen()) return;
  repaintpending = true;
  // Pending with a part count of 0 means the whole control, so any smaller parts collected earlier
  // are dropped.
  repaintpartcount = 0;
  system->repaintsome();
}

// Takes a part in the control's own coordinates. An idle control starts a new list, one with parts
// merges this one in, and one already due for a whole repaint stays that way.
void tbasiccontrol::repaintpart(const tarea& part) {
  if (!system || !isshown() || !onscreen() || part.right < part.left || part.bottom < part.top) return;
  auto join = [](tarea& a, const tarea& b) {
    a = tarea{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
  };
  if (!repaintpending) {
    repaintparts[0] = part;
    repaintpartcount = 1;
  } else if (repaintpartcount > 0) {
    // Parts that touch or overlap become one; a part beyond the last slot joins the last one.
    tarea p = part;
    for (int32_t i = 0; i < repaintpartcount;) {
      const tarea& q = repaintparts[i];
      // The added 1 joins parts that merely touch: 0 to 4 and 5 to 9 become 0 to 9.
      if (p.left <= q.right + 1 && q.left <= p.right + 1 && p.top <= q.bottom + 1 && q.top <= p.bottom + 1) {
        // The join must come first, because q refers to the slot that the next line overwrites
        // with the last entry.
        join(p, q);
        repaintparts[i] = repaintparts[--repaintpartcount];
        // The grown part may now meet entries already passed over, so the search starts again.
        i = 0;
      } else {
        ++i;
      }
    }
    if (repaintpartcount < repaintpartmax)
      repaintparts[repaintpartcount++] = p;
    else
      join(repaintparts[repaintpartmax - 1], p);
  }
  repaintpending = true;
  system->repaintsome();
}

void tbasiccontrol::focus() {
  if (system && visible && enabled) system->setfocus(this);
}

bool tbasiccontrol::canpopup() { return popupallowed && !popupdata && enabled; }
void tbasiccontrol::popup() { popupnamed(""); }
void tbasiccontrol::fillpopup(const std::string&, tstr8*, int32_t&, std::string&) {}
bool tbasiccontrol::popupcommand(tobjectex*, const std::string&, int32_t, const std::string&, int32_t) { return false; }
bool tbasiccontrol::readsettings(tobjectex*, tvars8*, const std::string&) { return true; }
bool tbasiccontrol::writesettings(tobjectex*, tvars8*, const std::string&) { return true; }
int32_t tbasiccontrol::topinset() { return 0; }

// The result is in window coordinates, not local ones. The control argument is unused here, but
// visiblebound() passes the child, so an override can answer differently for each.
void tbasiccontrol::getclientrect(tbasiccontrol*, tarea& r) {
  int32_t b = borderwidth();
  r = tarea{area.left + b, area.top + b, area.right - b, area.bottom - b};
}

bool tbasiccontrol::canscroll() { return false; }

int32_t tbasiccontrol::borderwidth() {
  int32_t f = gui__settings().framesize();
  int32_t s = gui__intscale();
  // With a visible frame, styles 2 and 3 keep at least 4 scaled pixels. A frame of 10 at scale 1
  // gives 10, 5 and 4 for styles 1, 2 and 3; a frame of 0 gives 0 for all three.
  int32_t m = f >= 1 ? 4 * s : 0;
  switch (borderstyle) {
    case 1: return f;
    case 2: return std::max(f / 2, m);
    case 3: return std::max(f / 5, m);
    default: return bordersize * s;
  }
}

void tbasiccontrol::timer() {}

// With a handler the control is due at once on each query; without one the value lies beyond any
// real time.
int64_t tbasiccontrol::timerdue(int64_t now) { return ontimer.assigned() ? now : INT64_MAX; }

void tbasiccontrol::paint() {
  // A paint handler replaces the standard background and border altogether.
  if (onpaint) {
    onpaint();
    return;
  }
  tpaintinfo pi;
  getpaintinfo(pi);
  drawfill(pi.local, pi.back, iswindow() && pi.rounded);
  // The border is a bevel whose rings follow the frame style's recipe.
  if (pi.border >= 1) {
    if (iswindow())
      drawbevel(pi.local, pi.border, bevelcolor1(), bevelcolor2(), 255, pi.sparkle >= 1, pi.rounded ? 1 : 0);
    else
      drawbevel(pi.local, pi.border, pi.bordercolor, pi.back, 255, false, pi.rounded2 ? 1 : 0);
  }
}

void tbasiccontrol::layout() { onlayout(this); }
bool tbasiccontrol::keyboard() { return false; }

// A handler that throws counts as not having taken the event.
bool tbasiccontrol::callonmouse() {
  try {
    return onmouse();
  } catch (...) {
    return false;
  }
}

bool tbasiccontrol::mouse() {
  // With a handler set, the popup request is not examined; the handler has to deal with it itself.
  if (onmouse) return callonmouse();
  if (popuprequested()) {
    popup();
    return true;
  }
  return false;
}

void tbasiccontrol::focuschanged(tobjectex*) {}
void tbasiccontrol::childgone(tbasiccontrol*) {}

// Clears the links that name the departing control, so that none is left dangling.
void tbasiccontrol::controlgone(tbasiccontrol* c) {
  if (linkscroll == c) linkscroll = nullptr;
  if (linkywd == c) linkywd = nullptr;
  if (linkcontrol1 == c) linkcontrol1 = nullptr;
  if (linkcontrol2 == c) linkcontrol2 = nullptr;
}
void tbasiccontrol::filltoolbar(tbasictoolbar*) {}
bool tbasiccontrol::synctoolbar(tbasictoolbar*) { return false; }
bool tbasiccontrol::toolbarclick(tbasictoolbar*) { return false; }
int64_t tbasiccontrol::idletime() { return time__ms64cached() - lastactive; }
void tbasiccontrol::astopbar() { bordersize = 0; }
void tbasiccontrol::asbottombar() { bordersize = 0; }
void tbasiccontrol::asextrabar() { bordersize = 0; }

// ---- lifetime ---------------------------------------------------------------------------------------

tcontrolhold::tcontrolhold(tbasiccontrol* c) : c_(c), s_(c ? c->system : nullptr) {
  // Every ancestor is counted too, so a handler running in a child also keeps the controls around
  // it from being destroyed.
  for (tbasiccontrol* k = c; k; k = k->parent) ++k->holds;
  tbasicsystem::holdsystem(s_);
}

// A control freed while held was cut from its parent, so a chain of holds ends at it: when this
// was its last hold, it is destroyed now.
tcontrolhold::~tcontrolhold() {
  tbasiccontrol* top = nullptr;
  for (tbasiccontrol* k = c_; k; k = k->parent) {
    // Held at zero because deferfree() may already have taken these holds off. The parent chain is
    // followed as it stands now, which may be shorter than when the hold began.
    k->holds = std::max(k->holds - 1, 0);
    top = k;
  }
  if (top && top->parkstate == 1 && top->holds == 0) {
    // Set before the free so that deferfree() answers false and the destruction goes through this
    // time.
    top->parkstate = 2;
    obj__freeandnil(top);
  }
  tbasicsystem::releasesystem(s_);  // a system freed meanwhile goes once its controls have
}

// True means the free is postponed and the caller must not destroy the control. parkstate is 1
// while it waits for its last hold and 2 once destruction is under way; with no holds the answer
// is false.
bool tbasiccontrol::deferfree() {
  if (parkstate == 1) return true;  // freed already: destroyed when its last hold ends
  if (parkstate == 2 || holds <= 0) return false;
  parkstate = 1;
  // Out of the tree at once: hidden, out of its parent's list, every control inside it gone and
  // its slot kept from other controls until the destruction, nothing stored naming it.
  try {
    // Done while parent is still set, so the repaint that follows an ordinary control's hiding
    // reaches the parent.
    setvisible(false);
  } catch (...) {
  }
  try {
    if (system) system->parkcontrol(this);
  } catch (...) {
  }
  // Holds on controls inside it no longer count for the controls around it.
  for (tbasiccontrol* a = parent; a; a = a->parent) a->holds = std::max(a->holds - holds, 0);
  parent = nullptr;
  try {
    leavestrayowner();  // its last hold frees it, not the control it was made on
  } catch (...) {
  }
  return true;
}

// Every step runs under its own guard: a failing step must never leave the table slot or the
// parent's child entry naming freed memory.
void tbasiccontrol::destroy() {
  // State 2 makes the timer, layout and paint routines return at once if a later step reaches this
  // control.
  state = 2;
  try {
    gui__freeaccessslot(this, autoslot);
    autoslot = -1;
  } catch (...) {
  }
  try {
    ontimer.clear();
    onlayout.clear();
    popupallowed = false;
    created = false;
  } catch (...) {
  }
  try {
    // Leaves window status while the system still lists the control, since the change asks the
    // system to sort its windows.
    if (windowkind > 0) setwindowkind(0);
  } catch (...) {
  }
  try {
    // Children and strays go before cleanup() and before this control's own slot, so they can
    // still reach their parent and its system.
    freechildren();
  } catch (...) {
  }
  try {
    gui__freestrays(strays);
  } catch (...) {
  }
  try {
    cleanup();
  } catch (...) {
  }
  try {
    if (system) {
      // The child entry and the table slot are given up only after everything inside the control
      // has been freed.
      system->removechild(this);
      system->dropcontrol(this);
    }
  } catch (...) {
  }
  try {
    leavestrayowner();
  } catch (...) {
  }
  try {
    // The popup data is owned by the control and ends with it.
    obj__freeandnil(popupdata);
  } catch (...) {
  }
  if (exactly(this)) track__add(100, -1);
  tobjectex::destroy();
}

// ---- life -----------------------------------------------------------------------------------------

void tbasiccontrol::finishcreate() {
  // From here timers, layout and paint take the control into account.
  created = true;
  state = 0;
}

void tbasiccontrol::setwindowkind(int32_t kind) {
  // Held to 0 to 4, where 0 is an ordinary control and any higher value makes it a window.
  kind = std::min(std::max(kind, 0), 4);
  if (kind == windowkind) return;
  windowkind = kind;
  if (system) system->sortwindows(this);
}

void tbasiccontrol::setcaption(const std::string& text) {
  if (text == caption) return;
  caption = text;
  repaint();
}

void tbasiccontrol::runtimer() {
  // The busy flag stops a second entry when a handler causes timers to run again before it has
  // returned.
  if (timerbusy || state != 0) return;
  // A handler may free this control; the hold keeps its memory valid until the busy flag has been
  // reset below.
  tcontrolhold hold(this);
  timerbusy = true;
  if (created) {
    try {
      timer();
      // Skipped when timer() has already freed the control.
      if (!hold.gone()) ontimer(this);
    } catch (...) {
    }
  }
  timerbusy = false;
}

bool tbasiccontrol::dropfile(tbasicsystem*, const std::string& folder, const std::string& file, int32_t idx,
                             int32_t count) {
  if (!ondropfile) return false;
  return ondropfile(this, folder, file, idx, count);
}

bool tbasiccontrol::acceptsdrop() const { return visible && enabled && ondropfile.assigned(); }
void tbasiccontrol::markactive() { lastactive = time__ms64cached(); }
void tbasiccontrol::keepbusy() { app__keepbusy(); }
void tbasiccontrol::childadded() { childcount_ = std::max(childcount_ + 1, 0); }
void tbasiccontrol::boundschanged() { boundscount = std::max(boundscount + 1, 0); }

// The visible part a paint found is good only where the control was then: a move of it, or of any
// control it lies in, leaves nothing for a hit test or a drop to find until the next paint finds
// the part again.
void tbasiccontrol::forgetclip() {
  cliparea = emptyarea();
  if (!system) return;
  system->checkchildlist(children);
  for (int32_t i = 0; i < children.count; ++i) {
    tbasiccontrol* c = nullptr;
    // Descends to the whole subtree, as the visible part of each control depends on the controls
    // around it.
    if (system->childat(children, i, c) && c && !c->gone()) c->forgetclip();
  }
}

// ---- geometry ---------------------------------------------------------------------------------------

int32_t tbasiccontrol::relleft() const { return parent ? area.left - parent->area.left : area.left; }
int32_t tbasiccontrol::reltop() const { return parent ? area.top - parent->area.top : area.top; }
void tbasiccontrol::localrect(tarea& r) const { r = tarea{0, 0, width() - 1, height() - 1}; }
void tbasiccontrol::clientrect(tarea& r) { getclientrect(nullptr, r); }

// Takes a position relative to the parent and a size. With the parent at left 100, a left of 10
// and a width of 50 store 110 to 159.
bool tbasiccontrol::setarea(int32_t l, int32_t t, int32_t w, int32_t h) {
  if (parent) {
    l += parent->area.left;
    t += parent->area.top;
  }
  return setbounds(tarea{l, t, l + w - 1, t + h - 1});
}

void tbasiccontrol::setheight(int32_t h) { setbounds(tarea{area.left, area.top, area.right, area.top + h - 1}); }

// The answer tells whether a handler supplied the height, so a supplied 0 differs from none. A
// throwing handler counts as none.
bool tbasiccontrol::askheight(int32_t w, int32_t& h) {
  h = 0;
  if (!onheight) return false;
  try {
    h = onheight(this, w);
    return true;
  } catch (...) {
    h = 0;
    return false;
  }
}

void tbasiccontrol::setbordersize(int32_t n) { bordersize = std::min(std::max(n, 0), 72); }

bool tbasiccontrol::isshown() const {
  // One hidden ancestor is enough to hide the control, whatever its own flag says.
  for (const tbasiccontrol* c = this; c; c = c->parent)
    if (!c->visible) return false;
  return true;
}

bool tbasiccontrol::isusable() const {
  for (const tbasiccontrol* c = this; c; c = c->parent)
    if (!c->enabled) return false;
  return true;
}

tbasiccontrol* tbasiccontrol::topancestor() {
  tbasiccontrol* c = this;
  while (c->visible && c->parent) c = c->parent;
  // The climb stops at the first hidden control, so the result is not necessarily the top of the
  // tree. Null means the control is hidden itself or has no parent.
  return c == this ? nullptr : c;
}

// Expects r in window coordinates and gives the one standard empty area when nothing of it shows.
void tbasiccontrol::visiblerect(const tarea& r, tarea& out) {
  tarea bound;
  visiblebound(bound);
  out = empty(bound) ? emptyarea() : clip(r, bound);
  if (empty(out)) out = emptyarea();
}

void tbasiccontrol::visiblebound(tarea& out) {
  // Preset to empty so that the early returns below, for a hidden ancestor or an empty
  // intersection, already carry the right answer.
  out = emptyarea();
  // Starts unbounded and is narrowed at each level by the parent's client area; the top control
  // contributes its whole area, border included.
  tarea v{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  for (tbasiccontrol* c = this; c; c = c->parent) {
    if (!c->visible) return;
    tarea bound;
    if (c->parent)
      c->parent->getclientrect(c, bound);
    else
      bound = c->area;
    v = clip(v, bound);
    if (empty(v)) return;
  }
  out = v;
}

bool tbasiccontrol::onscreen() {
  if (!visible || !isshown() || empty(area)) return false;
  tarea v;
  visiblerect(area, v);
  return !empty(v);
}

void tbasiccontrol::setvisible(bool on) {
  if (on == visible) return;
  visible = on;
  // A hidden control ignores its own repaint(), so the parent redraws the space. A window being
  // hidden may uncover other windows, so there everything is repainted.
  if (!iswindow() || on)
    repaintparent();
  else if (system)
    system->repaintall();
}

void tbasiccontrol::setenabled(bool on) {
  if (on == enabled) return;
  enabled = on;
  repaintparent();
}

bool tbasiccontrol::getwindow(tbasiccontrol*& window) {
  tbasiccontrol* c = this;
  while (c->windowkind == 0 && c->parent) c = c->parent;
  // The search begins with the control itself. It gives null when even the topmost control is not
  // a window.
  window = c->windowkind > 0 ? c : nullptr;
  return window != nullptr;
}

int32_t tbasiccontrol::windowindex() {
  tbasiccontrol* w = nullptr;
  return getwindow(w) ? w->index : -1;
}

bool tbasiccontrol::getwindowscroll(tbasiccontrol*& scroll) {
  scroll = nullptr;
  tbasiccontrol* w = nullptr;
  // The class test is an optional hook; while it is unset the answer is false.
  if (!getwindow(w) || !gui__classes().isscroll || !gui__classes().isscroll(w)) return false;
  scroll = w;
  return true;
}

// ---- requests -------------------------------------------------------------------------------------

void tbasiccontrol::relayout() {
  if (!system || !isshown()) return;
  // Marks this control alone; layouttree() carries the layout on to its children. A hidden control
  // drops the request.
  layoutpending = true;
  system->relayoutsome();
}

void tbasiccontrol::relayoutall() {
  if (system) system->relayoutall();
}

void tbasiccontrol::relayoutparent() {
  if (parent && parent->isshown())
    parent->relayout();
  else
    relayout();
}

void tbasiccontrol::repaintall() {
  if (system) system->repaintall();
}

void tbasiccontrol::repaintparent() {
  if (parent && parent->isshown())
    parent->repaint();
  else
    repaint();
}

void tbasiccontrol::refresh() {
  relayout();
  repaint();
}

void tbasiccontrol::requestupdate(bool relayoutflag, bool repaintflag, int32_t w) {
  // If the height wanted at width w differs from the present one, neighbouring controls may have
  // to move, so the whole system is laid out and painted, not just this control.
  if ((relayoutflag || repaintflag) && wantedheight(w) != height() && system) {
    system->relayoutall();
    system->repaintall();
  }
  if (relayoutflag) relayout();
  if (repaintflag) repaint();
}

// ---- pointer and hits -------------------------------------------------------------------------------

void tbasiccontrol::tocontrolpoint(const tpoint& screen, tpoint& p) {
  p = screen;
  if (system) {
    tarea w;
    system->windowrect(w);
    p.x -= w.left;
    p.y -= w.top;
  }
  p.x -= area.left;
  p.y -= area.top;
}

void tbasiccontrol::downpoint(tpoint& p) {
  p = system ? tpoint{system->pressx - area.left, system->pressy - area.top} : tpoint{0, 0};
}

void tbasiccontrol::pointerpos(tpoint& p) {
  // Uses the position the system last recorded, while cursorpos() asks for the pointer's present
  // place and converts it from the screen.
  p = system ? tpoint{system->pointerx - area.left, system->pointery - area.top} : tpoint{0, 0};
}

void tbasiccontrol::cursorpos(tpoint& p) {
  tpoint q{0, 0};
  try {
    gui__pointerpos(q);
    tocontrolpoint(q, p);
  } catch (...) {
    p = tpoint{0, 0};
  }
}

int32_t tbasiccontrol::cursorx() {
  tpoint p;
  cursorpos(p);
  return p.x;
}

int32_t tbasiccontrol::cursory() {
  tpoint p;
  cursorpos(p);
  return p.y;
}

bool tbasiccontrol::pointerinside() {
  tpoint p;
  pointerpos(p);
  return containspoint(p);
}

bool tbasiccontrol::hittest(int32_t x, int32_t y) {
  try {
    if (!system) return false;
    tbasiccontrol* w = nullptr;
    // Windows may overlap, so a point inside the area counts only when this control's window is
    // the one under the pointer.
    if (!getwindow(w) || w->index != system->windowunderpointer) return false;
    // The point is local and the clip is in window coordinates. Testing the clip, not the area,
    // keeps parts that are scrolled away or covered by a parent's edge from being hit.
    return area__haspoint(cliparea, x + area.left, y + area.top);
  } catch (...) {
    return false;
  }
}

bool tbasiccontrol::hitclient(int32_t x, int32_t y) {
  try {
    if (!system) return false;
    tbasiccontrol* w = nullptr;
    if (!getwindow(w) || w->index != system->windowunderpointer) return false;
    int32_t b = borderwidth();
    tarea c{cliparea.left + b, cliparea.top + b, cliparea.right - b, cliparea.bottom - b};
    return area__haspoint(c, x + area.left, y + area.top);
  } catch (...) {
    return false;
  }
}

bool tbasiccontrol::hasfocus() { return system && system->focused() == this; }

// ---- corners and colours ------------------------------------------------------------------------------

bool tbasiccontrol::isrounded() const {
  return gui__syssettingint("round") != 0 && (cornerstyle == 1 || cornerstyle == 2);
}

int32_t tbasiccontrol::cornershape() const {
  if (gui__syssettingint("round") == 0) return 60;
  return cornerstyle == 1 ? 61 : cornerstyle == 2 ? 62 : 60;
}

int32_t tbasiccontrol::cornerset() const {
  if (gui__syssettingint("round") == 0) return 66;
  // An override of -1 means none is set; any other value takes the place of the control's own. An
  // override of 1 over an own value of 0 gives 64.
  switch (cornersetoverride != -1 ? cornersetoverride : cornerset_) {
    case 0: return 63;
    case 1: return 64;
    case 2: return 65;
    default: return 66;
  }
}

int32_t tbasiccontrol::bevelcolor1() {
  // A colour set on the control wins over the appearance, which is consulted at each call and so
  // follows a change of scheme.
  return bevelcolor1_ != gui__nocolor ? bevelcolor1_ : gui__appearance().colors(standardcolors).frame1;
}

int32_t tbasiccontrol::bevelcolor2() {
  return bevelcolor2_ != gui__nocolor ? bevelcolor2_ : gui__appearance().colors(standardcolors).frame2;
}

const tvirtualinfo& tbasiccontrol::colorset() const { return standardcolors ? standardset : titleset; }

void tbasiccontrol::getpaintinfo(tpaintinfo& pi) { getpaintinfoex(pi, standardcolors); }

void tbasiccontrol::getpaintinfoex(tpaintinfo& pi, bool standard) {
  // Once looks are applied they fill in everything; the rest of this method is the plain version
  // built from the appearance colours.
  if (gui__looksapplied()) {
    gui__fillpaintinfo(pi, this, standard);
    return;
  }
  gui__colorset set = gui__appearance().colors(standard);
  pi = tpaintinfo{};
  pi.standard = standard;
  pi.choice = standard ? 1 : 0;
  pi.width = width();
  pi.height = height();
  pi.local = tarea{0, 0, pi.width - 1, pi.height - 1};
  pi.border = borderwidth();
  int32_t b = pi.border;
  // With a width of 100 and a border of 4 the client columns run from 4 to 95.
  pi.clientarea = tarea{b, b, pi.width - b - 1, pi.height - b - 1};
  pi.rounded = pi.rounded2 = isrounded() ? 1 : 0;
  pi.cornerstyle = cornerstyle;
  pi.feather = gui__syssettingint("fontfeather");
  pi.enabled = enabled ? 1 : 0;
  pi.sparkle = gui__syssettingint("sparkle");
  pi.intscale = gui__intscale();
  pi.outline = set.outline;
  pi.back = set.back;
  pi.bordercolor = set.bordercolor;
  pi.frame1 = set.frame1;
  pi.frame2 = set.frame2;
  // The background is settled in rising order: the scheme's colour, then the tint if the control
  // is enabled and the setting allows it, then backcolor, which wins over both.
  if (enabled && gui__syssettingint("specialcolors") != 0 && tintcolor != gui__nocolor) pi.back = tintcolor;
  if (outlinecolor != gui__nocolor) pi.outline = outlinecolor;
  if (backcolor != gui__nocolor) pi.back = backcolor;
}

// ---- recursions ---------------------------------------------------------------------------------------

bool tbasiccontrol::parentinlayout() const { return parent && parent->inlayout; }
bool tbasiccontrol::parentinpaint() const { return parent && parent->inpaint; }

// Layout and paint handlers may free controls as any handler may: each control is held while its
// own step and its children's run, and a recursion stops at a control freed meanwhile.
void tbasiccontrol::layouttree() {
  // The busy flag keeps a layout handler that triggers another layout from entering the same
  // control again.
  if (layoutbusy || state != 0 || !system) return;
  tcontrolhold hold(this);
  layoutbusy = true;
  inlayout = false;
  try {
    if (windowkind == 1 && !parent) {
      // The main window follows the client area on each pass, and a changed size forces a layout
      // even if none was asked for.
      if (setarea(0, 0, system->clientwidth, system->clientheight)) layoutpending = true;
    }
    if (layoutpending || parentinlayout()) {
      // Stays true while the children run, which is how a layout here makes each visible child lay
      // itself out as well.
      inlayout = true;
      layout();
    }
    system->checkchildlist(children);
    // The count is read anew each round because handlers may add or free children.
    for (int32_t i = 0; i < children.count && !hold.gone(); ++i) {
      tbasiccontrol* c = nullptr;
      if (!system->childat(children, i, c) || c->gone()) continue;
      tcontrolhold child(c);
      if (c->visible) c->layouttree();
      // Cleared by the parent and also for hidden children, so that a stale request does not
      // linger.
      c->layoutpending = false;
    }
  } catch (...) {
  }
  inlayout = false;
  layoutbusy = false;
}

// True means one corner shape was pushed, and the caller owes exactly one gui__cornerpop() for it.
bool tbasiccontrol::pushcorners() {
  if (!isrounded() || !system) return false;
  tarea v;
  // Pushed by a paint below this control, which walks its children: the bound found there.
  if (paintchildren) {
    v = clip(area, paintbound);
    if (empty(v)) return false;
  } else {
    visiblerect(area, v);
    if (empty(v)) return false;
  }
  gui__cornerpush(system, cornershape(), cornerset(), v, area);
  return true;
}

bool tbasiccontrol::painttree() {
  if (paintbusy || state != 0 || !system || system->lifestate >= 2) return false;
  tcontrolhold hold(this);
  paintbusy = true;
  bool asked = repaintpending;
  repaintpending = false;
  // Parts asked alone narrow a partial paint of this control to them; its children, painted over
  // it, then paint only where they meet those parts.
  tarea parts[repaintpartmax];
  const int32_t partcount = repaintpartcount;
  // Copied before any handler runs, since a handler may call repaintpart() and rewrite the list.
  for (int32_t i = 0; i < partcount; ++i) parts[i] = repaintparts[i];
  repaintpartcount = 0;
  inpaint = false;
  bool result = false;
  try {
    // onscreen(), with the visible part it finds kept as the clip rather than found again. A child
    // of a control that walks its children clips to the parent's bound and its own place in the
    // parent rather than walking up to the window again.
    tarea seen = emptyarea();
    if (visible && isshown() && !empty(area)) {
      // While the parent walks its children its paintbound is current, so one intersection
      // replaces the climb to the top.
      if (parent && parent->paintchildren) {
        parent->getclientrect(this, paintbound);
        paintbound = clip(paintbound, parent->paintbound);
      } else {
        visiblebound(paintbound);
      }
      if (!empty(paintbound)) seen = clip(area, paintbound);
      if (empty(seen)) seen = emptyarea();
    }
    // Off screen now: no hit test or drop finds it where its last paint left it.
    if (empty(seen)) cliparea = emptyarea();
    if (!empty(seen)) {
      cliparea = seen;
      const tarea whole = cliparea;
      // Narrowing applies only when the control asked for itself in a partial paint. If the parent
      // is painting too, it has drawn over this place and the parts alone would not restore it.
      const bool narrow = system->partialmode && asked && !parentinpaint() && partcount > 0;
      // Painted only because a narrowed parent paints: its parts, where they meet this control.
      const bool under = system->partialmode && !asked && parentinpaint() && parent->paintedpartcount > 0;
      tarea clips[repaintpartmax];
      int32_t clipcount = 0;
      tarea bounds{0, 0, -1, -1};
      if (narrow || under) {
        for (int32_t i = 0; i < (narrow ? partcount : parent->paintedpartcount); ++i) {
          // The control's own parts are local and must be shifted, while the parent's are already
          // in window coordinates. A part of 0 to 9 in a control at left 50 becomes 50 to 59.
          const tarea c = narrow ? area__intersect(whole, area__offset(parts[i], area.left, area.top))
                                 : area__intersect(whole, parent->paintedparts[i]);
          // Parts that miss the visible area are dropped. If none is left, the control is not
          // drawn, but its children are still visited.
          if (c.right < c.left || c.bottom < c.top) continue;
          bounds = clipcount == 0 ? c
                                  : tarea{std::min(bounds.left, c.left), std::min(bounds.top, c.top),
                                          std::max(bounds.right, c.right), std::max(bounds.bottom, c.bottom)};
          clips[clipcount++] = c;
        }
      } else {
        clips[clipcount++] = bounds = whole;
      }
      bool drawn = false;
      int32_t pushed = 0;
      // A full paint draws every visible control; a partial one draws only those that asked or
      // whose parent is being drawn.
      if ((!system->partialmode || asked || parentinpaint()) && clipcount > 0) {
        inpaint = true;
        drawn = true;
        // A control painted on its own must still respect the rounded corners of the scrolling
        // controls it lies in, up to but not including its window.
        if (system->partialmode)
          for (tbasiccontrol* a = parent; a && a->windowkind == 0; a = a->parent)
            if (a->canscroll() && a->pushcorners()) ++pushed;
        // The corner shape is pushed once for the box around all clips, and each clip is then
        // painted inside it.
        cliparea = bounds;
        gui__cornerpush(system, cornershape(), cornerset(), cliparea, area);
        for (int32_t i = 0; i < clipcount && !hold.gone(); ++i) {
          cliparea = clips[i];
          gui__selectpaint(system, cliparea, area, system->maskvalue());
          paint();
          // Only regions actually painted are reported to the system, and not when the handler
          // freed this control.
          if (system->partialmode && !hold.gone()) system->addpainted(cliparea);
        }
        ++paintcount;
      }
      if ((narrow || under) && !hold.gone()) {
        // Hit tests read this clip, so the narrowed one used for painting is replaced by the whole
        // visible part.
        cliparea = whole;
        for (int32_t i = 0; i < clipcount; ++i) paintedparts[i] = clips[i];
        // The children read these parts to narrow their own paint. After an ordinary paint the
        // count stays 0, and they paint in full.
        paintedpartcount = clipcount;
      }
      system->checkchildlist(children);
      paintchildren = true;
      for (int32_t i = 0; i < children.count && !hold.gone(); ++i) {
        tbasiccontrol* c = nullptr;
        if (!system->childat(children, i, c) || c->gone()) continue;
        tcontrolhold child(c);
        if (c->visible) c->painttree();
        c->repaintpending = false;
      }
      // Popped after the children are done so that they too are cut at the corners. The loop runs
      // pushed + 1 times: once for this control's shape and once for each scrolling ancestor's.
      if (drawn)
        for (int32_t i = 0; i <= pushed; ++i) gui__cornerpop(system);
      // True says the control was visible and its subtree was walked, not that it was drawn
      // itself.
      result = true;
    }
  } catch (...) {
  }
  // Reset on the failure path too, since a flag left set would block later paints or give children
  // an outdated bound. The hold keeps the memory valid here even if a handler freed the control.
  paintedpartcount = 0;
  inpaint = false;
  paintbusy = false;
  paintchildren = false;
  return result;
}

// Counts this control and its visible descendants; whatever lies beneath a hidden child is left
// out.
int32_t tbasiccontrol::pendingrepaints() {
  if (state != 0 || !system) return 0;
  int32_t n = repaintpending ? 1 : 0;
  system->checkchildlist(children);
  for (int32_t i = 0; i < children.count; ++i) {
    tbasiccontrol* c = nullptr;
    if (system->childat(children, i, c) && c->visible) n += c->pendingrepaints();
  }
  return n;
}

// ---- drawing --------------------------------------------------------------------------------------------

void tbasiccontrol::drawfill(const tarea& r, int32_t color, bool rounded) {
  if (!system) return;
  // Callers pass local coordinates, while the painting routines work in window coordinates.
  tarea a = area__offset(r, area.left, area.top);
  // The corners follow the filled rectangle, not the control's area, and the push is matched by
  // the pop below.
  if (rounded) gui__cornerpush(system, cornershape(), cornerset(), cliparea, a);
  gui__selectpaint(system, cliparea, a, system->maskvalue());
  gui__paintfill(system, a, color);
  if (rounded) gui__cornerpop(system);
}

void tbasiccontrol::drawframe(const tarea& r, int32_t w, int32_t color1, int32_t color2, bool rounded) {
  // A frame thinner than one pixel draws nothing, and returning here keeps the corner pushes and
  // pops even.
  if (!system || w < 1) return;
  tarea a = area__offset(r, area.left, area.top);
  if (rounded) gui__cornerpush(system, cornershape(), cornerset(), cliparea, a);
  gui__selectpaint(system, cliparea, a, system->maskvalue());
  gui__paintframe(system, a, w, color1, color2);
  if (rounded) gui__cornerpop(system);
}

void tbasiccontrol::paintborder(const tpaintinfo& pi) {
  if (pi.border < 1) return;
  drawthickframe(pi.local, pi.border, pi.bordercolor, 255, false, pi.rounded ? 1 : 0);
}

void tbasiccontrol::paintoutline(const tpaintinfo& pi, const tarea& r) {
  // At scale 1 this makes two rings, each one pixel further in: 10 to 19, then 11 to 18. A scale
  // below 1 is treated as 1.
  const int32_t n = 2 * std::max(pi.intscale, 1);
  for (int32_t k = 0; k < n; ++k) {
    const tarea a{r.left + k, r.top + k, r.right - k, r.bottom - k};
    // In a small rectangle the rings may meet before the count is reached, and the drawing stops
    // there.
    if (a.right < a.left || a.bottom < a.top) break;
    drawframe(a, pi.outline, pi.rounded ? 1 : 0);
  }
}

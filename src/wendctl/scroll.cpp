// The scrolling panel: docks, pages, the arrangement, scrolling input, signatures and dialogs.
#include "wendctl/scroll.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <typeinfo>

#include "wendctl/cols.h"
#include "wendctl/decor.h"
#include "wendctl/help.h"
#include "wendctl/menu.h"
#include "wendctl/momentum.h"
#include "wendctl/scrollbar.h"
#include "wendctl/toolbar.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"

namespace {

// Marks pendingscroll as empty. Zero cannot do that, since it is a real scroll position, so the
// lowest 32-bit value is used instead.
constexpr int32_t nopending = (int32_t)0x80000000;

// Ties follow the current floating-point rounding mode, which by default goes to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t rnd(double v) { return (int32_t)std::nearbyint(v); }

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

tbasiccontrol* tbasicscroll::create(tobjectex* p) { return createwithex(p, true, true); }

tbasiccontrol* tbasicscroll::createex(tobjectex* p, bool finish) { return createwithex(p, true, finish); }

// The base is told not to finish, so that finishcreate runs only once the defaults are set and the
// scroll bar exists. A caller that passes finish as false must finish the creation itself.
tbasicscroll* tbasicscroll::createwithex(tobjectex* p, bool scrolling, bool finish) {
  tbasiccontrol::createex(p, false);
  // Counts exact tbasicscroll objects only, not derived classes. destroy makes the same test, so
  // the two must change together or the count drifts.
  if (typeid(*this) == typeid(tbasicscroll)) track__add(104, 1);
  int64_t now = time__ms64cached();
  nextlayoutcheck = nextlookcheck = now;
  sidegap = 0;
  // A negative side panel measure is a percentage of the inner width and a positive one is pixels
  // before scaling; sidereserve does the conversion.
  sidekeep = -50;
  sidewidth = 350;
  fit = true;
  scroll = scrolling;
  linestep = 10;
  pagestep = 50;
  pendingscroll = nopending;
  standardcolors = true;
  scrollbar = new tbasicscrollbar();
  scrollbar->create(this);
  scrollbar->vertical = true;
  scrollbar->handleskeys = false;
  scrollbar->setvisible(false);
  setheight(5);
  if (finish) finishcreate();
  return this;
}

void tbasicscroll::destroy() {
  // The type is read before the base destroy runs, so that nothing afterwards has to look at the
  // object again.
  bool exact = typeid(*this) == typeid(tbasicscroll);
  tbasiccontrol::destroy();
  if (exact) track__add(104, -1);
}

void tbasicscroll::cleanup() {
  // The parts are children and go with them; forget them so nothing names a freed part.
  toolbar_ = secondtoolbar_ = bottomtoolbar_ = nullptr;
  hoverhelp_ = nullptr;
  helppanel_ = cols_ = nullptr;
  topgradient_ = bottomgradient_ = nullptr;
  menu_ = nullptr;
  toppanel_ = bottompanel_ = sidepanel_ = nullptr;
  scrollbar = nullptr;
  tbasiccontrol::cleanup();
}

// A part freed on its own (by a handler, say) leaves nothing naming it; the page lays out without it.
void tbasicscroll::childgone(tbasiccontrol* c) {
  // Stays true when one of the branches below matches. An ordinary child therefore causes no
  // layout from here, and neither does a part that goes while the whole control is going.
  bool part = true;
  if (c == scrollbar)
    scrollbar = nullptr;
  else if (c == toolbar_)
    toolbar_ = nullptr;
  else if (c == secondtoolbar_)
    secondtoolbar_ = nullptr;
  else if (c == bottomtoolbar_)
    bottomtoolbar_ = nullptr;
  else if (c == hoverhelp_)
    hoverhelp_ = nullptr;
  else if (c == helppanel_)
    helppanel_ = nullptr;
  else if (c == cols_)
    cols_ = nullptr;
  else if (c == topgradient_)
    topgradient_ = nullptr;
  else if (c == bottomgradient_)
    bottomgradient_ = nullptr;
  else if (c == menu_)
    menu_ = nullptr;
  else if (c == toppanel_)
    toppanel_ = nullptr;
  else if (c == bottompanel_)
    bottompanel_ = nullptr;
  else if (c == sidepanel_)
    sidepanel_ = nullptr;
  else
    part = false;
  if (part && !gone()) relayout();
}

void tbasicscroll::freechildren() {
  if (!system) return;
  // Every child but the scroll bar and the side panel, the last first; then those two.
  for (int32_t i = children.count - 1; i >= 0; --i) {
    // Walking from the end keeps the lower indexes valid while entries are removed.
    tbasiccontrol* c = nullptr;
    if (!system->childat(children, i, c) || !c || c == scrollbar || c == sidepanel_) continue;
    // These members are cleared before the child is freed, so code that runs during the free
    // cannot reach a dying dock through them.
    if (c == toolbar_) toolbar_ = nullptr;
    if (c == secondtoolbar_) secondtoolbar_ = nullptr;
    if (c == bottomtoolbar_) bottomtoolbar_ = nullptr;
    if (c == hoverhelp_) hoverhelp_ = nullptr;
    if (c == cols_) cols_ = nullptr;
    if (c == topgradient_) topgradient_ = nullptr;
    if (c == bottomgradient_) bottomgradient_ = nullptr;
    if (c == menu_) menu_ = nullptr;
    if (c == toppanel_) toppanel_ = nullptr;
    if (c == bottompanel_) bottompanel_ = nullptr;
    system->freechildat(children, i);
  }
  // These two are looked up by pointer because the loop above has shifted the indexes. Once the
  // scroll bar is gone, setscrollpos and mouse return early.
  for (tbasiccontrol* last : {(tbasiccontrol*)sidepanel_, (tbasiccontrol*)scrollbar}) {
    for (int32_t i = children.count - 1; i >= 0; --i) {
      tbasiccontrol* c = nullptr;
      if (system->childat(children, i, c) && c == last) system->freechildat(children, i);
    }
  }
  sidepanel_ = nullptr;
  helppanel_ = nullptr;
  scrollbar = nullptr;
}

tbasiccontrol* tbasicscroll::setstandardcolors(bool on) {
  tbasiccontrol::setstandardcolors(on);
  if (scrollbar) scrollbar->setstandardcolors(on);
  return this;
}

// ---- docks --------------------------------------------------------------------------------------------

tbasictoolbar* tbasicscroll::toolbar() {
  // The dock is built on the first call and kept, so merely asking for it creates it. Code that
  // only wants to know whether there is a toolbar must test toolbar_ instead. The other dock
  // getters work the same way.
  if (!toolbar_) {
    auto* t = new tbasictoolbar();
    t->create(this);
    t->makeheaderex(true, windowkind == 1, true, true, 500);
    t->bordersize = 0;
    t->cornerset_ = 1;
    std::string name;
    gui__infovalue("name", name);
    // This is only a starting caption; asdialog replaces it when it is given one.
    t->caption = name;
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

tbasictoolbar* tbasicscroll::secondtoolbar() {
  if (!secondtoolbar_) {
    auto* t = new tbasictoolbar();
    t->create(this);
    if (iswindow()) t->astopbar();
    secondtoolbar_ = t;
    relayout();
  }
  return secondtoolbar_;
}

tbasictoolbar* tbasicscroll::bottomtoolbar() {
  if (!bottomtoolbar_) {
    auto* t = new tbasictoolbar();
    t->create(this);
    if (iswindow()) t->asbottombar();
    t->bordersize = 0;
    t->wrap = false;
    t->setbuttonstyle(2);
    t->setstandardcolors(true);
    t->standardcolors = true;
    bottomtoolbar_ = t;
    relayout();
  }
  return bottomtoolbar_;
}

tbasicgradient* tbasicscroll::topgradient() {
  if (!topgradient_) {
    topgradient_ = (new tbasicgradient())->createwith(this, 0);
    relayout();
  }
  return topgradient_;
}

tbasicgradient* tbasicscroll::bottomgradient() {
  if (!bottomgradient_) {
    bottomgradient_ = (new tbasicgradient())->createwith(this, 0);
    relayout();
  }
  return bottomgradient_;
}

// Makes a panel that takes its height from its contents: autoheight_ makes wantedheight measure
// the children, and arrange docks the panel at that height. It never scrolls by itself, since both
// fit and scroll rule it out.
static tbasicscroll* newdockpanel(tbasicscroll* owner) {
  auto* p = new tbasicscroll();
  p->create(owner);
  p->bordersize = 0;
  p->standardcolors = true;
  p->autoheight_ = true;
  p->fit = true;
  p->scroll = false;
  return p;
}

tbasicscroll* tbasicscroll::toppanel() {
  if (!toppanel_) {
    toppanel_ = newdockpanel(this);
    relayout();
  }
  return toppanel_;
}

tbasicscroll* tbasicscroll::bottompanel() {
  if (!bottompanel_) {
    bottompanel_ = newdockpanel(this);
    relayout();
  }
  return bottompanel_;
}

tbasicmenu* tbasicscroll::menu() {
  if (!menu_) {
    auto* m = new tbasicmenu();
    m->create(this);
    menu_ = m;
    relayout();
  }
  return menu_;
}

// Unlike the top and bottom panels this one is not auto-height, because arrange dictates its
// height. It keeps scroll on, so setfit(false) is enough to make it scroll.
tbasicscroll* tbasicscroll::sidepanel() {
  if (!sidepanel_) {
    auto* p = new tbasicscroll();
    p->create(this);
    p->fit = true;
    p->bordersize = 0;
    sidepanel_ = p;
    relayout();
  }
  return sidepanel_;
}

bool tbasicscroll::sidepanelvisible() const { return sidepanel_ && sidepanel_->visible; }

tbasiccols* tbasicscroll::cols() {
  if (!cols_) {
    auto* c = new tbasiccols();
    c->create(this);
    cols_ = c;
    relayout();
  }
  // The cast relies on cols_ holding a tbasiccols, which is what this method stores.
  return static_cast<tbasiccols*>(cols_);
}

tbasiccols* tbasicscroll::autoheightcols() {
  tbasiccols* c = cols();
  c->setautoheight();
  return c;
}

// Tells docks from page children. arrange uses it to keep docks out of the page flow, and
// getclientrect to choose the rectangle. A new kind of dock must be listed here, or it would be
// placed once as a dock and again as a page child.
bool tbasicscroll::isdock(tbasiccontrol* c) const {
  return c && (c == scrollbar || c == toolbar_ || c == hoverhelp_ || c == secondtoolbar_ || c == bottomtoolbar_ ||
               c == topgradient_ || c == bottomgradient_ || c == toppanel_ || c == bottompanel_ || c == cols_ ||
               c == menu_ || c == sidepanel_);
}

// ---- pages --------------------------------------------------------------------------------------------

tbasicscroll* tbasicscroll::addpageex(const std::string& name, const std::string& caption,
                                      const std::string& secondcaption, const std::string& bottomcaption,
                                      const std::string& h, int32_t image, int32_t margin, bool fitpage) {
  auto* p = new tbasicscroll();
  p->create(this);
  p->pagename = name;
  p->autoheight_ = true;
  p->fit = fitpage;
  p->topmargin = std::max(margin, 0);
  p->bordersize = 0;
  // An empty caption adds no button and, because the getter is not called, creates no toolbar
  // either. The command carries the name as given; setpage ignores case when it compares.
  if (!caption.empty()) toolbar()->addbutton(caption, image, 0, "page:" + name, h);
  if (!secondcaption.empty()) secondtoolbar()->addbutton(secondcaption, image, 0, "page:" + name, h);
  if (!bottomcaption.empty()) bottomtoolbar()->addbutton(bottomcaption, image, 0, "page:" + name, h);
  relayout();
  return p;
}

void tbasicscroll::setpage(const std::string& name) {
  // Names are compared in lower case, so "Home" and "HOME" are one page, and an empty name means
  // "user". Children without a pagename are left alone and show on every page. A name that matches
  // no child still becomes current and hides all the named pages.
  std::string k = txt__lower(name);
  if (k.empty()) k = "user";
  if (k == currentpage) return;
  currentpage = k;
  bool changed = false;
  for (int32_t i = 0; i < children.count; ++i) {
    tbasiccontrol* c = nullptr;
    if (!system || !system->childat(children, i, c) || !c || c->pagename.empty()) continue;
    bool v = txt__lower(c->pagename) == k;
    if (v != c->visible) {
      c->setvisible(v);
      changed = true;
    }
  }
  if (changed) {
    relayout();
    relayoutparent();
    repaintparent();
  }
}

// ---- scrolling ----------------------------------------------------------------------------------------

int32_t tbasicscroll::scrollpos() const { return scrollbar ? scrollbar->position : 0; }

void tbasicscroll::setscrollpos(int32_t n) {
  if (!scrollbar) return;
  int32_t before = scrollbar->position;
  scrollbar->setposition(n);
  // The bar's own position is compared, not n, so a request that leaves the bar where it was costs
  // no layout or repaint.
  if (scrollbar->position != before) {
    relayout();
    repaint();
  }
}

void tbasicscroll::setscrollbar(bool on) {
  if (on == scroll) return;
  scroll = on;
  relayout();
}

void tbasicscroll::setfit(bool on) {
  if (on == fit) return;
  fit = on;
  relayout();
}

// The maximum comes from the last placing pass, so the answer is only as fresh as that layout. In
// fit mode arrange sets the range to zero and this is false.
bool tbasicscroll::canscroll() { return scroll && scrollbar && scrollbar->maximum > 0; }

void tbasicscroll::setsidepanel(int32_t keep, int32_t w, bool show, bool fullheight, int32_t gap) {
  // The floor of -100 stands for the full inner width, as negative values are percentages.
  keep = std::max(keep, -100);
  w = std::max(w, -100);
  gap = std::clamp(gap, 0, 30);
  if (keep == sidekeep && w == sidewidth && fullheight == sidefullheight && gap == sidegap &&
      show == sidepanelvisible())
    return;
  sidekeep = keep;
  sidewidth = w;
  sidefullheight = fullheight;
  sidegap = gap;
  // Showing creates the panel when needed; hiding one that was never made creates nothing.
  if (show)
    sidepanel()->setvisible(true);
  else if (sidepanel_)
    sidepanel_->setvisible(false);
  relayout();
  if (system) {
    system->relayoutall();
    system->repaintall();
  }
}

// Answers the width taken from the right for the side panel and its gap, giving way so that the
// main part keeps sidekeep. With the defaults at scale 1, an inner width of 1000 keeps 500 and
// reserves the full 350. At 600 the main part must keep 300, so the reserve shrinks from 350 to
// 300.
int32_t tbasicscroll::sidereserve(int32_t wi) {
  if (!sidepanelvisible()) return 0;
  const double z = gui__scale();
  int32_t g = sidegap * gui__intscale();
  auto conv = [&](int32_t v) { return v < 0 ? rnd(-v * 0.01 * wi) : (int32_t)(v * z); };
  int32_t k = conv(sidekeep), p = conv(sidewidth);
  int32_t s = p + g;
  if (k + g > wi - s) s = std::max(wi - k - g, 0);
  return s;
}

// ---- the arrangement ----------------------------------------------------------------------------------

int32_t tbasicscroll::arrange(bool place, int32_t measurewidth) {
  // Measuring a child runs its layout handlers, which may free it, a sibling or this control: every
  // control the pass touches stays held until it ends, and a child freed meanwhile is skipped.
  tcontrolhold self(this);
  // Remains 0 when an exception ends the pass before the sum is made.
  int32_t total = 0;
  try {
    const int32_t B = borderwidth();
    const int32_t H = place ? height() : 1000000;
    const int32_t wi = std::max(std::max(width(), measurewidth) - 2 * B, 0);
    const int32_t S = sidereserve(wi);
    const int32_t G = sidegap * gui__intscale();
    const bool scrolling = scroll && !fit;
    // The bar's width is set aside whenever scrolling is on, even if everything fits. The
    // children's width then never depends on the content height, which itself depends on that
    // width.
    const int32_t SB = scrolling && scrollbar ? scrollbar->wantedwidth() : 0;
    const int32_t W1 = std::max(wi - S, 0), W2 = std::max(W1 - SB, 0);
    // With a full-height side panel the docks stop short of it; otherwise they span the whole
    // width and the panel sits between them.
    const int32_t Wd = sidefullheight ? W1 : wi;
    // Y moves down and YB moves up as docks are taken off, and what remains between them is the
    // page area. The order of the dock calls is therefore the order on screen, from the edges
    // inwards. With H 500 and a border of 1, a 40 high toolbar goes at 1 and leaves Y at 41; a 30
    // high bottom bar goes at 469, the new YB.
    int32_t Y = topmargin + B, YB = H - B;
    auto dock = [&](tbasiccontrol* c, bool top, int32_t w, int32_t forced) {
      if (!c || !c->visible) return;
      int32_t room = std::max(YB - Y, 0);
      // A forced height of -1 means the control is asked. The clamp to the remaining room makes
      // late docks shrink, down to nothing, rather than overlap earlier ones.
      int32_t h = std::clamp(forced >= 0 ? forced : c->wantedheight(w), 0, room);
      if (top) {
        if (place) c->setarea(B, Y, w, h);
        Y += h;
      } else {
        if (place) c->setarea(B, YB - h, w, h);
        YB -= h;
      }
    };
    dock(toolbar_, true, Wd, -1);
    dock(hoverhelp_, true, Wd, -1);
    // Docked before the bottom toolbar, so it lies at the very foot with the toolbar above it.
    dock(bottomgradient_, false, Wd, -1);
    if (bottomtoolbar_ && bottomtoolbar_->visible) {
      dock(bottomtoolbar_, false, Wd, -1);
      YB -= std::max(bottomtoolbar_->vgap, 0);
    }
    dock(secondtoolbar_, true, Wd, -1);
    dock(topgradient_, true, Wd, -1);
    dock(toppanel_, true, Wd, -1);
    dock(bottompanel_, false, Wd, -1);
    bool colsfill = false;
    int32_t colstop = 0;
    if (cols_ && cols_->visible) {
      // Columns that are not auto-height take all the room left, so the menu and the page area
      // after them get none.
      colsfill = !cols_->autoheight();
      colstop = YB;
      dock(cols_, false, W1, colsfill ? std::max(YB - Y, 0) : cols_->wantedheight(W1));
      colstop = YB;
    }
    dock(menu_, true, W1, -1);
    if (sidepanel_ && sidepanel_->visible && place) {
      int32_t top = Y, bottom = YB - 1;
      if (sidefullheight) {
        top = topmargin + B;
        bottom = H - B - 1;
      } else if (cols_ && cols_->visible && colstop <= Y + 0 && colsfill) {
        bottom = cols_->area.bottom - area.top;
      }
      // S includes the gap, so the panel gets S - G and the gap stays empty on its left.
      sidepanel_->setarea(width() - B - (S - G), top, S - G, std::max(bottom - top + 1, 0));
    }
    const int32_t pagetop = Y;
    const int32_t V = std::max(YB - Y, 0);
    // Page children in child order.
    tbasiccontrol* pages[gui__maxcontrols];
    // A deque does not move its existing elements when it grows at the end, so each hold stays
    // where it was built.
    std::deque<tcontrolhold> held;
    int32_t n = 0;
    for (int32_t i = 0; i < children.count && system; ++i) {
      tbasiccontrol* c = nullptr;
      if (system->childat(children, i, c) && c && c->visible && !isdock(c)) {
        held.emplace_back(c);
        pages[n++] = c;
      }
    }
    // Runs once to measure and once to place, and must decide the same both times. Flowing
    // children fill rows; full-width ones stack. With W2 300 and three children 100 wide, 20 high,
    // hgap 10 and vgap 5, the first two go at x 10 and 120. The third would start at 230 and end
    // past 300, so it wraps to x 0 at y 25, and the result is 50.
    auto flow = [&](bool doplace, int32_t starty, int32_t barleft) {
      int32_t x = 0, y = starty, R = 0, PW = 0, PH = 0, prev = 0;  // prev: 0 none, 1 flowing, 2 full
      for (int32_t k = 0; k < n; ++k) {
        tbasiccontrol* c = pages[k];
        if (c->gone()) continue;
        bool full = c->fullwidth;
        int32_t w = full ? W2 : std::max({c->wantedwidth(), c->minwidth, 0});
        int32_t h = c->wantedheight(W2);
        // Asked again because the measuring calls just above may have freed the child.
        if (c->gone()) continue;
        int32_t gx = std::max(c->hgap, 0), gy = std::max(c->vgap, 0);
        if (!full) {
          // y still stands at the top of the full-width child before, so its height is added only
          // now that a new row starts below it.
          if (prev != 1) {
            if (PH >= 1) y += PH;
            x = PW = R = 0;
          }
          x += PW + gx;
          // A child that would exactly reach W2 wraps too. One already at x 0 has nowhere better
          // to go and is cut to W2 further down.
          if (x + w >= W2 && x > 0) {
            y += R;
            R = 0;
            x = 0;
          }
          // A row is as tall as its tallest child with that child's vgap below it, whereas a
          // full-width child has its vgap above.
          R = std::max(R, h + gy);
          PW = w;
        } else {
          if (prev == 1 && R >= 1)
            y += R + gy;
          else
            y += PH + gy;
          x = 0;
          PW = 0;
        }
        w = std::min(w, W2);
        if (doplace) {
          int32_t hh = h;
          // A panel that does not scroll ends the last auto-height child at the page area's foot: it
          // takes the room left, more or less than it wants (a list then scrolls its rows), so that
          // it never runs under the docks below when the window is short.
          if ((fit || !scroll) && k == n - 1 && c->autoheight()) hh = std::max(pagetop + area.top + V - y, 0);
          int32_t left = area.left + B + x;
          // Edges are inclusive, hence the -1. The right edge also stops short of the scroll bar.
          int32_t right = std::min(left + w - 1, barleft - 1);
          c->setbounds(tarea{left, y, right, y + hh - 1});
        }
        PH = h;
        prev = full ? 2 : 1;
      }
      // The last row or full-width child has not been added to y yet, because that normally
      // happens when the next child arrives.
      if (prev == 1 && R >= 1) y += R;
      if (prev == 2 && PH >= 1) y += PH;
      return y - starty;
    };
    const int32_t C = flow(false, 0, 0);
    total = std::max(C + Y + (H - B - YB), 0) + B;
    contentheight = C;
    pageheight = V;
    if (place && scrollbar) {
      if (!scrolling) {
        scrollbar->setrangeex(0, 0, 0, false);
      } else {
        // A pending position has to wait for this point, where the content height and so the range
        // are known. It is used for one placing pass and then dropped, even if the panel does not
        // scroll.
        int32_t pos = pendingscroll != nopending ? pendingscroll : scrollbar->position;
        scrollbar->setrangeex(pos, 0, std::max(C - V, 0), false);
      }
      pendingscroll = nopending;
      scrollbar->setenabled(scrollbar->maximum >= 1);
      scrollbar->setvisible(SB >= 1);
      int32_t barx = B + W1 - SB;
      if (SB >= 1) scrollbar->setarea(barx, pagetop, SB, V);
      // The position is read back from the bar after its range was set. Children get absolute
      // coordinates, so scrolling simply moves the starting y up.
      flow(true, area.top + pagetop - scrollbar->position, area.left + (SB >= 1 ? barx : B + W1));
    }
  } catch (...) {
  }
  try {
    // Runs after measuring passes as well as placing ones, so a handler can be called several
    // times for one layout. An exception from it does not change the height returned.
    onlayout(this);
  } catch (...) {
  }
  return total;
}

void tbasicscroll::layout() { arrange(true, 0); }

int32_t tbasicscroll::wantedheight(int32_t w) {
  tcontrolhold self(this);  // the measuring pass may run a handler that frees this control
  int32_t h;
  if (autoheight_) {
    h = std::max(arrange(false, w), minheight);
    if (system) h = std::clamp(h, 0, std::max(system->clientheight, 0));
  } else {
    h = std::max({height(), minheight, 0});
  }
  if (onheight) {
    try {
      // The handler can raise the height but not lower it, and its answer comes after the limit to
      // the client height.
      h = std::max(h, onheight(this, w));
    } catch (...) {
    }
  }
  return h;
}

// Answers absolute, inclusive edges. Docks get everything inside the border; page children get the
// page area, read from the visible scroll bar because arrange places the bar at exactly that top
// and height.
void tbasicscroll::getclientrect(tbasiccontrol* child, tarea& r) {
  int32_t b = borderwidth();
  if (!child || isdock(child) || !scrollbar) {
    r = tarea{area.left + b, area.top + b, area.right - b, area.bottom - b};
    return;
  }
  int32_t right = scrollbar->visible ? scrollbar->area.left - 1 : area.right - b;
  int32_t top = scrollbar->visible ? scrollbar->area.top : area.top + b;
  int32_t bottom = scrollbar->visible ? scrollbar->area.bottom : area.bottom - b;
  r = tarea{area.left + b, top, right, bottom};
}

int32_t tbasicscroll::topinset() {
  if (scrollbar && scrollbar->visible) return std::max(scrollbar->area.top - area.top, 0);
  return 0;
}

int32_t tbasicscroll::borderwidth() {
  if (windowkind == 1 && system) {
    // A paint reads the border once per control it walks: the show state the paint started in
    // holds throughout it, without asking the window again each time.
    char st = system->painting ? system->showstatecode : system->showstate();
    // The border vanishes in state 'f' regardless of settings, but in state '+' only when framemax
    // is 0. arrange, getclientrect and the look signature in timer all go through this answer.
    if (st == 'f') return 0;
    if (st == '+' && gui__syssettingint("framemax") == 0) return 0;
  }
  return tbasiccontrol::borderwidth();
}

// ---- input and timer ----------------------------------------------------------------------------------

bool tbasicscroll::mouse() {
  try {
    if (!system || !scrollbar) return true;
    tbasicsystem* s = system;
    int32_t h = height();
    if (enabled && !fit && scroll) {
      // The steps are percentages of the height, never less than one pixel: at a height of 600 the
      // defaults give 60 for a line and 300 for a page.
      int32_t line = std::max(rnd(std::max(linestep, 1) * 0.01 * h), 1);
      int32_t page = std::max(rnd(std::max(pagestep, 1) * 0.01 * h), 1);
      if (s->wheeldelta != 0) {
        setscrollpos(scrollpos() - line * s->wheeldelta);
        ctl__addmomentum(this, s->wheeldelta * 70);
      }
      switch (s->keycode) {
        case 100020: case 100022: setscrollpos(scrollpos() - line); break;
        case 100021: case 100023: setscrollpos(scrollpos() + line); break;
        case 100030: setscrollpos(0); break;
        case 100031: setscrollpos(scrollbar->maximum); break;
        case 100032: setscrollpos(scrollpos() - page); break;
        case 100033: setscrollpos(scrollpos() + page); break;
        default: break;
      }
      if (s->isdown()) dragstartpos = scrollpos();
      // The content follows the pointer. A drag that began at position 100 with the press at y 300
      // stands at 140 once the pointer is at 260.
      if (s->inmove && s->buttondown && s->pressdone) setscrollpos(rnd(dragstartpos + s->pressy - s->pointery));
      if (s->clicked() && s->dragging && s->isleftbutton()) ctl__startmomentumaxis(this, 3000, true, false, true);
    }
    // Called after the scrolling, so a handler sees the new position. It also runs when the panel
    // is disabled or does not scroll.
    callonmouse();
  } catch (...) {
  }
  return true;
}

int64_t tbasicscroll::timerdue(int64_t now) {
  // Without a scroll bar there is no momentum to serve, so INT64_MAX leaves the decision to the
  // base class.
  return std::min(tbasiccontrol::timerdue(now), scrollbar ? momentumdue() : INT64_MAX);
}

void tbasicscroll::timer() {
  try {
    int64_t now = time__ms64cached();
    bool relayoutdue = false, repaintdue = false;
    if (now > nextlookcheck) {
      // The border width can change with the window's show state without any setter being called,
      // so it is polled here, about four times a second.
      std::string sig = std::string(standardcolors ? "1" : "0") + "_" + std::to_string(borderwidth());
      if (sig != looksignature) {
        looksignature = sig;
        repaintdue = true;
      }
      nextlookcheck = now + 250;
    }
    if (now > nextlayoutcheck) {
      // The separators keep neighbouring numbers apart; without them 1 and 23 would read the same
      // as 12 and 3.
      std::string sig = std::to_string(scrollpos()) + "\x01" + std::to_string(scrollbar ? scrollbar->maximum : 0) +
                        "\x01" + std::to_string(width()) + "\x01" + std::to_string(height());
      if (sig != layoutsignature) {
        layoutsignature = sig;
        app__keepbusy();
        relayoutdue = repaintdue = true;
      }
      // Within a second of the last activity the check runs on each later clock value; after that
      // it waits 100 ms between checks.
      nextlayoutcheck = now + (now - lastactive >= 1000 ? 100 : 0);
    }
    int32_t np = 0, dir = 0;
    int32_t line = std::max(rnd(std::max(linestep, 1) * 0.01 * height()), 1);
    if (scrollbar && ctl__momentumstep(this, scrollpos(), line, np, dir)) {
      setscrollpos(np);
      // The position is read again because setscrollpos may not have reached np, and momentum must
      // stop at the end of the range.
      ctl__stopmomentumatlimit(this, scrollpos(), dir, scrollbar->minimum, scrollbar->maximum);
    }
    if (relayoutdue) relayout();
    if (repaintdue) repaint();
  } catch (...) {
  }
}

// ---- windows ------------------------------------------------------------------------------------------

bool tbasicscroll::autosizewindow() {
  // These settings stay in force afterwards: the panel keeps following its content height and no
  // longer drags the window. Without autoheight_ the call below would only answer the present
  // height.
  minheight = 2;
  dragswindow = false;
  autoheight_ = true;
  int32_t h = wantedheight(width());
  setbounds(tarea{area.left, area.top, area.right, area.top + h - 1});
  if (system) system->centrewindow(this);
  return true;
}

int32_t tbasicscroll::childcount() {
  if (!system || !system->checkchildlist(children)) return 0;
  return children.count;
}

tbasiccontrol* tbasicscroll::child(int32_t n) {
  const int32_t count = childcount();
  if (count <= 0) return nullptr;
  tbasiccontrol* c = nullptr;
  // Indexes outside the list are pulled to its ends: with three children, -1 gives the first and
  // 99 the last. Using system here is fine because childcount answers 0 without one.
  return system->childat(children, std::clamp(n, 0, count - 1), c) ? c : nullptr;
}

// A negative canceltime or oktime leaves that button out. Both buttons carry the command "dlg:"
// and differ in their number, 0 for Cancel and 1 for OK.
tbasicscroll* tbasicscroll::asdialog(const tarea& r, int32_t icon, const std::string& caption, bool header,
                                     bool fitpage, int32_t canceltime, int32_t oktime) {
  setwindowkind(4);
  cornerstyle = 1;
  borderstyle = 1;
  dragswindow = true;
  closeonescape = closeonenter = true;
  // The results are cleared so that a panel used again does not report an earlier outcome.
  resultvalue = 0;
  resultcode.clear();
  resultvalue2 = gui__nocolor;
  modalresult = 0;
  setfit(fitpage);
  if (header) {
    tbasictoolbar* t = toolbar();
    if (icon != 0) t->seticon(icon);
    if (!caption.empty()) t->caption = caption;
    topgradient();
  }
  // Called only to bring the dock into being, like topgradient above; the returned pointer is not
  // needed.
  hoverhelp();
  setbounds(r);
  if (system) system->setfocus(this);
  tbasictoolbar* b = bottomtoolbar();
  std::string c, h;
  if (canceltime >= 0) {
    app__captiontext("Cancel", c);
    app__hinttext("Cancel", h);
    b->addtimedbutton(c, 14, 0, "dlg:", h, canceltime);
  }
  if (oktime >= 0) {
    app__captiontext("OK", c);
    app__hinttext("OK", h);
    b->addtimedbutton(c, 5, 1, "dlg:", h, oktime);
  }
  return this;
}

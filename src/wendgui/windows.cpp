// Windows inside a window system: modal windows made as scrolling panels, their placement in the
// client area, and the modal loop that keeps the heartbeat and the main loop's pump running until
// the window closes.
#include <algorithm>
#include <climits>

#include "wendgui/classes.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendshell/info.h"
#include "wendshell/shell.h"

tbasiccontrol* tbasicsystem::newwindow(const tarea& a, int32_t icon, const std::string& caption, bool withheader,
                                       bool fit) {
  const gui__controlclasses& k = gui__classes();
  if (!k.newscroll) return nullptr;
  tbasiccontrol* w = k.newscroll(this);
  if (!w) return nullptr;
  w->setwindowkind(4);
  w->cornerstyle = 1;
  w->borderstyle = 1;
  w->dragswindow = true;
  w->closeonescape = true;
  w->closeonenter = true;
  w->modalresult = 0;
  if (k.setfit) k.setfit(w, fit);
  if (withheader && k.toolbar) {
    tbasiccontrol* bar = k.toolbar(w, true);
    if (bar && icon != 0 && k.seticon) k.seticon(bar, icon);
    if (bar && !caption.empty()) bar->setcaption(caption);
  }
  if (k.hoverhelp) k.hoverhelp(w, true);
  w->setbounds(a);
  std::string slogan;
  app__slogan(slogan);
  w->hint = slogan;
  setfocus(w);
  return w;
}

// The colour-editing page belongs to the controls unit; a build without it has no colour window.
tbasiccontrol* tbasicsystem::newcolorwindow(const tarea& a, bool flag1, bool flag2) {
  tfactoryargs args;
  args.factory = "newcolorwindow";
  args.system = this;
  args.asheader = flag1;
  args.alphamode = flag2;
  tbasiccontrol* page = gui__makecontrol(nullptr, "tbasicsetcolor", args);
  if (!page) return nullptr;
  const gui__controlclasses& k = gui__classes();
  if (!k.asdialog || !k.asdialog(page, a, 0, "Color", true, true, 0, 0)) {
    obj__freeandnil(page);
    return nullptr;
  }
  return page;
}

void tbasicsystem::fitplacement(int32_t& left, int32_t& top, int32_t& width, int32_t& height, int32_t alttop) {
  width = std::max(16, std::min(width, clientwidth));
  height = std::max(16, std::min(height, clientheight));
  if (left < 1)
    left = 0;
  else if (left + width > clientwidth)
    left = clientwidth - width;
  auto fittop = [&] {
    if (top < 1) top = 0;
  };
  fittop();
  if (top + height > clientheight && alttop != INT_MAX) {
    top = alttop;
    fittop();
  }
  if (top + height > clientheight) top = clientheight - height;
}

bool tbasicsystem::showwindowat(tbasiccontrol* w, tbasiccontrol* anchor, int32_t activeafter, int32_t width,
                                int32_t height, bool centred) {
  if (!w || control(w->index) != w || !visible()) return false;
  w->closeonescape = true;
  w->closeonenter = false;
  int32_t b = w->borderwidth();
  width = std::max(width, 2 * b + w->minwidth);
  height = std::max(height, 2 * b + w->minheight);
  tpoint p;
  gui__pointeranchor(p);
  tpoint origin;
  gui__clienttoscreen(this, tpoint{0, 0}, origin);
  int32_t left = p.x - origin.x, top = p.y - origin.y;
  int32_t alttop = top - height;
  if (centred) {
    left = (clientwidth - width) / 2;
    top = (clientheight - height) / 2;
    alttop = top;
  } else if (anchor && control(anchor->index) == anchor && anchor->isshown()) {
    left = anchor->area.left;
    top = anchor->area.bottom;
    width = std::max(width, anchor->area.right - anchor->area.left);
  }
  fitplacement(left, top, width, height, alttop);
  tarea r{left, top, left + width - 1, top + height - 1};
  if (r.left != w->area.left || r.top != w->area.top || r.right != w->area.right || r.bottom != w->area.bottom) {
    w->setbounds(r);
    w->relayout();
  }
  return runmodal(w, nullptr, activeafter);
}

bool tbasicsystem::modalloop(tbasiccontrol* w, tbasiccontrol* focuscontrol, int32_t activeafter, int64_t timeout,
                             bool fit) {
  if (!w || control(w->index) != w || w->gone() || !visible()) return false;
  // The loop is a dispatch of its own: the window, the control that gets the focus back and the
  // window active afterwards are held, so a timer or an event handler may free any of them while
  // it runs; none is touched once gone.
  const int32_t windex = w->index;
  tcontrolhold holdwindow(w);
  tcontrolhold holdfocus(focuscontrol && control(focuscontrol->index) == focuscontrol ? focuscontrol : nullptr);
  int32_t afterpos = -1;
  tcontrolhold holdafter(stackpos(activeafter, afterpos) ? control(activeafter) : nullptr);
  ++modaldepth;
  beginbusy();
  takeinput();
  resetpress();
  bool result = false;
  try {
    int64_t deadline = timeout >= 1 ? time__ms64cached() + timeout : 0;
    if (fit) w->fitclient();
    w->setvisible(true);
    setactivewindow(windex);
    clearkey();
    auto going = [&] {
      // A quit request (the session ending, a signal) closes the window as its own close would.
      if (lifestate != 0 || apphalting || appquitrequest) return false;
      if (!ownsinput()) return false;
      if (holdwindow.gone() || !w->visible || w->state != 0) return false;
      bool soft = (gui__syssettingint("softclose") != 0 && gui__appearance().plainlevel() <= 0) ||
                  w->closeondeactivate;
      if (soft && activewindow != windex) return false;
      if (deadline && time__ms64cached() > deadline) return false;
      return true;
    };
    while (going()) {
      heartbeatbody();
      if (!going()) break;
      app__waitturn();
    }
    result = !holdwindow.gone() && w->modalresult >= 1;
  } catch (...) {
    result = false;
  }
  suppresshint();
  if (!holdwindow.gone()) w->setvisible(false);
  // A window freed meanwhile gives no window to activate; its slot may belong to another by now.
  setactivewindow(holdafter.gone() ? -1 : activeafter);
  if (tbasiccontrol* f = holdfocus.alive()) setfocus(f);
  endbusy();
  if (modaldepth > 0) --modaldepth;
  return result;
}

void tbasicsystem::acceptwindowof(tbasiccontrol* c) {
  tbasiccontrol* w = nullptr;
  if (!c || control(c->index) != c || !c->getwindow(w) || !w) return;
  w->modalresult = 1;
  w->setvisible(false);
}

void tbasicsystem::runevent(tbasiccontrol* c, const tnotifyevent& handler) {
  if (!handler.assigned()) return;
  beginbusy();
  try {
    handler(c);
  } catch (...) {
  }
  endbusy();
}

void tbasicsystem::centrewindow(tbasiccontrol* window) {
  if (!window || !gui__classes().isscroll || !gui__classes().isscroll(window)) return;
  const int32_t w = std::min(window->width(), clientwidth);
  const int32_t h = std::min(window->height(), clientheight);
  window->setarea((clientwidth - w) / 2, (clientheight - h) / 2, w, h);
}

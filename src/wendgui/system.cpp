// The window system: construction and destruction, the native window, show states, geometry, DPI,
// caption, invalidation and the window procedure.
#include "wendgui/system.h"

#include "wendgui/access.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>

#include "wendgui/classes.h"
#include "wendgui/draw.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/timers.h"
#include "wendimg/image.h"
#include "wendroot/clock.h"
#include "wendroot/fastvars.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendroot/vars8.h"
#include "wendshell/info.h"
#include "wendshell/monitors.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

bool exactly(const tobjectex* o) { return o && typeid(*o) == typeid(tbasicsystem); }

// Round half to even.
int32_t rounde(double v) { return (int32_t)std::nearbyint(v); }

gui__timerproc heartbeatof(tbasicsystem* s) { return gui__timerproc::bind<&tbasicsystem::ontick>(s); }

LPARAM loword(WPARAM w) { return (LPARAM)(w & 0xFFFF); }

}  // namespace

bool gui__movewindow(HWND window, int32_t left, int32_t top, int32_t width, int32_t height, bool repaint) {
  return win____MoveWindow(window, left, top, std::max(width, 0), std::max(height, 0), repaint ? TRUE : FALSE);
}

// ---- life -------------------------------------------------------------------------------------------

tbasicsystem* tbasicsystem::create(int32_t wantedwidth, int32_t wantedheight) {
  obj__created(this);
  int64_t now = time__ms64cached();
  createdtime = now;
  if (exactly(this)) track__add(99, 1);
  gui__trackbusy(this, true);
  createnativewindow();
  std::string name;
  gui__infovalue("name", name);
  setcaption(name);
  lifestate = 1;
  showstatecode = 'h';
  lastmouse = tpoint{(int32_t)0x80000000, (int32_t)0x80000000};
  capturebutton = -1;
  focusslot = (int32_t)0x80000000;
  windowunderpointer = activewindow = activepos = movingwindow = movefirst = resizingwindow = resizefirst = -1;
  keycode = 100000;
  hintdue = 0;
  hintseconds = 5;
  opacity = gui__syssettingint("unfocusedopacity") * 100;
  opacitystep_ = 1;
  splashdeadline = now + 30000;
  lastpress = now - 30000;
  backgroundmanager = obj__make<tbackgroundmanager>(this);
  gui__makecontexts(this);
  backbuffer1 = obj__make<twinbmp>();
  backbuffer2 = obj__make<twinbmp>();
  if (backbuffer1) backbuffer1->setformat(24, 1, 1);
  if (backbuffer2) backbuffer2->setformat(24, 1, 1);
  cache = obj__make<trawimage>();
  mask = obj__make<tmask8>(1, 1);
  gui__addsystem(this);
  gui__setscale(gui__systemscale());
  scale = gui__scale();
  // The once-a-second check compares scales in percent, so it starts from one: a window made at
  // the scale in force asks for no settings apply of its own. It is taken once the system is
  // listed, so that the first system's scale comes from its own window's DPI.
  scalecheck_ = rounde(gui__systemscale() * 100.0);
  // The wanted size is for a 1920 x 1080 work area at 96 DPI; the window never starts taller or
  // wider than the work area of its monitor.
  int32_t m = mon__undercursor();
  double d = std::max(mon__dpi(m), 96);
  tarea work;
  mon__workarea(m, work);
  int32_t ww = work.right - work.left + 1, wh = work.bottom - work.top + 1;
  int32_t w = rounde(std::min(ww, 1920) * (double)wantedwidth / 1920.0 * d / 96.0);
  int32_t h = rounde(std::min(wh, 1080) * (double)wantedheight / 1080.0 * d / 96.0);
  setboundsex(work.left, work.top, std::min(w, ww), std::min(h, wh), false);
  centreonmonitor(m);
  gui__timeradd(this, 50, heartbeatof(this));
  lifestate = 0;
  relayoutlevel = repaintlevel = 2;
  if (handle) win____DragAcceptFiles(handle, TRUE);
  return this;
}

// Freed while a dispatch runs on it (a handler in its heartbeat, its paint or one of its modal
// loops): closed at once - its place saved, the window hidden, off the system list so no message
// reaches it, its heartbeat timer gone - and destroyed, controls and all, when the last hold ends.
bool tbasicsystem::deferfree() {
  if (lifestate == 3) return holds > 0;  // the last hold ended: destroyed now
  if (lifestate == 2 || holds <= 0) return false;
  try {
    savewindowpos();
  } catch (...) {
  }
  lifestate = 3;
  try {
    if (handle) win____ShowWindow(handle, SW_HIDE);
    gui__timerremove(this, heartbeatof(this));
    gui__removesystem(this);
  } catch (...) {
  }
  return true;
}

void tbasicsystem::holdsystem(tbasicsystem* s) {
  if (s && s->holds < 0x7FFFFFFF) ++s->holds;
}

void tbasicsystem::releasesystem(tbasicsystem* s) {
  if (!s) return;
  s->holds = std::max(s->holds - 1, 0);
  if (s->holds == 0 && s->lifestate == 3) obj__freeandnil(s);
}

void tbasicsystem::destroy() {
  lifestate = 2;
  try {
    savewindowpos();
  } catch (...) {
  }
  try {
    if (handle) win____DragAcceptFiles(handle, FALSE);
    gui__timerremove(this, heartbeatof(this));
    gui__removesystem(this);
  } catch (...) {
  }
  try {
    if (splash) {
      tbasiccontrol* s = splash;
      splash = nullptr;
      obj__freeandnil(s);
    }
    gui__freestrays(strays);
    for (int32_t i = 0; i < gui__maxcontrols; ++i)
      if (controls[i]) {
        tbasiccontrol* c = controls[i];
        obj__freeandnil(c);
        controls[i] = nullptr;
      }
  } catch (...) {
  }
  try {
    gui__freecontexts(this);
    obj__freeandnil(backbuffer1);
    obj__freeandnil(backbuffer2);
    obj__freeandnil(cache);
    obj__freeandnil(mask);
    obj__freeandnil(backgroundmanager);
  } catch (...) {
  }
  try {
    if (handle) win____DestroyWindow(handle);
    handle = nullptr;
  } catch (...) {
  }
  gui__trackbusy(this, false);
  if (exactly(this)) track__add(99, -1);
  tobjectex::destroy();
}

void tbasicsystem::setbackgroundname(const std::string& name) {
  if (!backgroundmanager) return;
  std::string current;
  backgroundmanager->selectedname(current);
  if (name != current) backgroundmanager->selectname(name);
  if (mainwindow_) backgroundmanager->syncsliders(mainwindow_);
}

void tbasicsystem::createnativewindow() {
  HINSTANCE inst = (HINSTANCE)win____GetModuleHandleA(nullptr);
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = &tbasicsystem::wndproc;
  c.hInstance = inst;
  c.hIcon = win____LoadIconA(inst, "MAINICON");
  c.hCursor = win____LoadCursorA(nullptr, IDC_ARROW);
  c.lpszClassName = "basicsystem";
  win____RegisterClassExA(&c);  // already registered by an earlier system: fine
  DWORD ex = WS_EX_ACCEPTFILES | WS_EX_APPWINDOW | (mon__canopacity() ? WS_EX_LAYERED : 0);
  handle = win____CreateWindowExA(ex, "basicsystem", "", WS_POPUP | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                                  inst, nullptr);
}

void tbasicsystem::savewindowpos() {
  tvars8* s = gui__sysstore();
  if (!s || showstate() != 'n') return;
  s->setint("left", left());
  s->setint("top", top());
  s->setint("width", clientwidth);
  s->setint("height", clientheight);
  s->setint("wh.scale", rounde(gui__scale() * 100.0));
}

void tbasicsystem::ontick(tobjectex* sender) { ontickguarded(sender); }

// ---- show state ---------------------------------------------------------------------------------------

char tbasicsystem::showstate() {
  UINT cmd = 0;
  if (handle && !win____IsIconic(handle) && win____IsWindowVisible(handle)) {
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (win____GetWindowPlacement(handle, &p)) cmd = p.showCmd;
  }
  char c;
  switch (cmd) {
    case 0: c = 'h'; break;
    case 2: case 6: case 7: case 11: c = '-'; break;
    case 3: c = fullscreen ? 'f' : '+'; break;
    default: c = 'n'; break;
  }
  showstatecode = c;
  return c;
}

void tbasicsystem::setshowstate(char code) {
  if (code != '+' && code != '-' && code != 'f' && code != 'h' && code != 'n') code = 'n';
  if (code == '+' || code == 'f' || code == 'n') fullscreen = code == 'f';
  if (code == showstate()) return;
  if (!handle) return;
  // A window about to come on screen for the first time takes its least size as it is now (the
  // frame follows the settings), within its room, before the window manager is told it.
  if (code == 'n' && !win____IsIconic(handle) && !win____IsWindowVisible(handle)) {
    int32_t w = 0, h = 0;
    wantedsize(w, h);
    setbounds(left(), top(), w, h);
  }
  if (code == '+' || code == 'f')
    win____SendMessageA(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  else if (code == '-' || code == 'h')
    win____SendMessageA(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else
    win____ShowWindow(handle, SW_SHOWNORMAL);
  replacecount = 0;
  syncsize();
}

bool tbasicsystem::visible() {
  char c = showstate();
  return c == '+' || c == 'f' || c == 'n';
}

bool tbasicsystem::istopmost() { return handle && (win____GetWindowLongA(handle, GWL_EXSTYLE) & (LONG)WS_EX_TOPMOST); }

void tbasicsystem::settopmost(bool on) {
  if (!handle || istopmost() == on) return;
  UINT f = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | (on ? SWP_NOREDRAW : 0);
  win____SetWindowPos(handle, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, f);
}

// ---- geometry -------------------------------------------------------------------------------------------

void tbasicsystem::windowrect(tarea& r) {
  RECT w{};
  if (!handle || !win____GetWindowRect(handle, &w)) {
    r = tarea{0, 0, -1, -1};
    return;
  }
  r = tarea{w.left, w.top, w.right - 1, w.bottom - 1};
}

int32_t tbasicsystem::getbound(char letter) {
  tarea r;
  windowrect(r);
  switch (letter) {
    case 'l': return r.left;
    case 't': return r.top;
    case 'w': return r.right - r.left + 1;
    case 'h': return r.bottom - r.top + 1;
    default: return 0;
  }
}

void tbasicsystem::setbound(char letter, int32_t value) {
  int32_t l = getbound('l'), t = getbound('t'), w = getbound('w'), h = getbound('h');
  switch (letter) {
    case 'l': l = value; break;
    case 't': t = value; break;
    case 'w': w = value; break;
    case 'h': h = value; break;
    default: return;
  }
  setbounds(l, t, w, h);
}

void tbasicsystem::setbounds(int32_t l, int32_t t, int32_t w, int32_t h) { setboundsex(l, t, w, h, false); }

void tbasicsystem::setboundsex(int32_t l, int32_t t, int32_t w, int32_t h, bool force) {
  placewithin(l, t, w, h, force, false);
}

void tbasicsystem::setplacement(int32_t l, int32_t t, int32_t w, int32_t h) { placewithin(l, t, w, h, false, true); }

void tbasicsystem::roomfor(const tarea& r, tarea& out) {
  const int32_t m = mon__bestfor(r);
  if (fullscreen)
    mon__areaat(m, out);
  else
    mon__workareaat(m, out);
  if (out.right < out.left || out.bottom < out.top) out = tarea{r.left, r.top, r.left + 31, r.top + 31};
}

// The window never gets larger than its room, nor does its least size: where the room is smaller
// than the main window's minimum, the window takes the room and the layout makes do with it. A
// window whose size changes (a new scale, a new minimum) is moved as far as it must to stay in
// its room, so no edge of it ends up off the screen. The room is that of the monitor the window
// goes to; one sized where it stands keeps to the monitor it is on, however far the new size
// would reach onto another.
void tbasicsystem::placewithin(int32_t l, int32_t t, int32_t w, int32_t h, bool force, bool whole) {
  const int32_t aw = w, ah = h;
  tarea now, room;
  windowrect(now);
  const bool inplace = now.right >= now.left && now.bottom >= now.top && now.left == l && now.top == t;
  roomfor(inplace ? now : tarea{l, t, l + std::max(w, 1) - 1, t + std::max(h, 1) - 1}, room);
  int32_t lw = 0, lh = 0;
  leastsize(room, lw, lh);
  w = std::min(std::max(w, lw), room.right - room.left + 1);
  h = std::min(std::max(h, lh), room.bottom - room.top + 1);
  const bool differs = w != getbound('w') || h != getbound('h');
  if (whole || differs) {
    l = std::clamp(l, room.left, room.right + 1 - w);
    t = std::clamp(t, room.top, room.bottom + 1 - h);
  }
  askedwidth = aw;
  askedheight = ah;
  givenwidth = w;
  givenheight = h;
  lastroom = room;
  if (handle) gui__movewindow(handle, l, t, w, h, force || differs);
  syncsize();
}

void tbasicsystem::wantedsize(int32_t& w, int32_t& h) {
  const bool given = clientwidth == givenwidth && clientheight == givenheight;
  w = given ? askedwidth : clientwidth;
  h = given ? askedheight : clientheight;
}

void tbasicsystem::leastsize(const tarea& room, int32_t& w, int32_t& h) {
  const int32_t b = frameborder();
  w = std::min(2 * b + minwidth(), room.right - room.left + 1);
  h = std::min(2 * b + minheight(), room.bottom - room.top + 1);
}

void tbasicsystem::keepinroom() {
  const char c = showstate();
  tarea a;
  if (c == '+' || c == 'f') {
    windowrect(a);
    if (c == 'f')
      mon__areaat(mon__bestfor(a), a);
    else
      mon__workareaat(mon__bestfor(a), a);
    setbounds(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1);
  } else if (c == 'n') {
    int32_t w = 0, h = 0;
    wantedsize(w, h);
    setplacement(left(), top(), w, h);
  }
}

int32_t tbasicsystem::frameborder() { return mainwindow_ ? mainwindow_->borderwidth() : 0; }
int32_t tbasicsystem::minwidth() { return mainwindow_ ? std::max(mainwindow_->minwidth, 32) : 32; }
int32_t tbasicsystem::minheight() { return mainwindow_ ? std::max(mainwindow_->minheight, 32) : 32; }

void tbasicsystem::syncsize() {
  tarea r;
  windowrect(r);
  int32_t w = std::max(r.right - r.left + 1, 0), h = std::max(r.bottom - r.top + 1, 0);
  if (w == clientwidth && h == clientheight) return;
  const int32_t oldwidth = clientwidth, oldheight = clientheight;
  clientwidth = w;
  clientheight = h;
  fitwindows(oldwidth, oldheight);
  relayoutlevel = repaintlevel = 2;
  invalidate();
  app__keepbusy();
}

// The client area changed under the open windows (the user's resize, a new scale, a display
// change). A shown window that lay within the old client area, or no longer fits the new one at
// all, is fitted as a placement is: otherwise a dialog sized for a larger scale keeps that size in
// the smaller window, its bottom row (the OK button) off the window. A window the user left partly
// outside keeps its place (the on-screen keeper looks after it); a hidden one is fitted when shown.
void tbasicsystem::fitwindows(int32_t oldwidth, int32_t oldheight) {
  if (lifestate >= 2) return;
  for (int32_t i = 0; i < controlcount; ++i) {
    tbasiccontrol* c = controls[i];
    if (!c || c->parent || c->windowkind < 2 || c->windowkind > 4 || !c->visible || c->gone()) continue;
    const tarea a = c->area;
    int32_t l = a.left, t = a.top, w = a.right - a.left + 1, h = a.bottom - a.top + 1;
    const bool waswithin = l >= 0 && t >= 0 && a.right < oldwidth && a.bottom < oldheight;
    if (!waswithin && w <= clientwidth && h <= clientheight) continue;
    fitplacement(l, t, w, h, INT_MAX);
    if (c->setarea(l, t, w, h)) c->relayout();
  }
}

void tbasicsystem::centreonmonitor(int32_t monitor) {
  int32_t w = std::max(getbound('w'), 1), h = std::max(getbound('h'), 1);
  tarea a;
  mon__center(w, h, monitor < 0 ? gui__mainmonitorindex() : monitor, a, true);
  if (handle) gui__movewindow(handle, a.left, a.top, w, h, false);
  syncsize();
}

void tbasicsystem::toscreen(const tpoint& p, tpoint& out) { gui__clienttoscreen(this, p, out); }

int32_t tbasicsystem::dpi() {
  int32_t d = handle ? (int32_t)win____GetDpiForWindow(handle) : 0;
  if (d == 1 || d == 2) d = (int32_t)win____GetDpiForSystem();
  if (d < 96) d = 96;
  return std::min(d, 1536);
}

bool tbasicsystem::scalecheck() {
  int32_t v = rounde(gui__systemscale() * 100.0);
  bool changed = v != scalecheck_;
  scalecheck_ = v;
  return changed;
}

void tbasicsystem::setcaption(const std::string& text) {
  if (text == captiontext) return;
  captiontext = text;
  if (handle) win____SetWindowTextA(handle, text.c_str());
}

void tbasicsystem::invalidate() {
  if (handle && !win____IsIconic(handle) && win____IsWindowVisible(handle)) win____InvalidateRect(handle, nullptr, FALSE);
}

bool tbasicsystem::blittopaint(HDC source, const tarea& a) {
  if (!paintdc || a.right < a.left || a.bottom < a.top) return false;
  int32_t w = a.right - a.left + 1, h = a.bottom - a.top + 1;
  return win____StretchBlt(paintdc, a.left, a.top, w, h, source, a.left, a.top, w, h, SRCCOPY) != FALSE;
}

tbasiccontrol* tbasicsystem::mainwindow() {
  if (!mainwindow_) mainwindow_ = newmainwindow();
  return mainwindow_;
}

// The main window: a scrolling panel of kind 1 stretched over the client area by the layout.
tbasiccontrol* tbasicsystem::newmainwindow() {
  const gui__controlclasses& k = gui__classes();
  if (!k.newscroll) return nullptr;
  tbasiccontrol* m = k.newscroll(this);
  if (!m) return nullptr;
  m->setwindowkind(1);
  m->cornerstyle = 1;
  m->borderstyle = 1;
  m->dragswindow = true;
  if (k.hoverhelp) k.hoverhelp(m, true);
  m->setbounds(tarea{0, 0, 0, 0});
  std::string slogan;
  app__slogan(slogan);
  m->hint = slogan;
  setfocus(m);
  return m;
}

int32_t tbasicsystem::cursorslot() { return gui__cursorslot(); }
void tbasicsystem::setcursorslot(int32_t slot) { gui__setcursorslot(slot); }

int32_t tbasicsystem::monitorindex() {
  tarea r;
  windowrect(r);
  return mon__bestfor(r);
}

// A request made while the heartbeat rests (outside a beat, with nothing else happening) ends the
// rest: the next beat takes it.
void tbasicsystem::repaintsome() {
  repaintlevel = std::max(repaintlevel, 1);
  if (beatrests) wakebeat();
}
void tbasicsystem::repaintall() {
  repaintlevel = 2;
  if (beatrests) wakebeat();
}
void tbasicsystem::relayoutsome() {
  relayoutlevel = std::max(relayoutlevel, 1);
  if (beatrests) wakebeat();
}
void tbasicsystem::relayoutall() {
  relayoutlevel = 2;
  if (beatrests) wakebeat();
}

// ---- window procedure -------------------------------------------------------------------------------------

LRESULT CALLBACK tbasicsystem::wndproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    tbasicsystem* s = nullptr;
    gui__systemofhandle(h, s);
    tsystemhold hold(s);  // a handler of this message may free the system
    if (msg != WM_PAINT) gui__noteactivity();
    switch (msg) {
      case WM_SIZE:
        if (s) s->wmsize();
        return 0;
      case WM_ACTIVATE:
        if (s) s->wmactivate(wp);
        return 0;
      case WM_PAINT:
        if (s)
          s->wmpaint();
        else
          return win____DefWindowProcA(h, msg, wp, lp);
        return 0;
      case WM_CLOSE:
        return 0;  // the window never closes itself
      case WM_ERASEBKGND:
        if (win____IsIconic(h)) return win____DefWindowProcA(h, WM_ICONERASEBKGND, wp, lp);
        if (s) {
          ++s->erasecount;
          s->repaintall();
        }
        return 1;
      case WM_ACTIVATEAPP:
        if (s) s->wmactivateapp(wp);
        return 0;
      case WM_SETCURSOR: {
        LRESULT r = s ? s->setcursorhit(lp) : 0;
        return r ? r : win____DefWindowProcA(h, msg, wp, lp);
      }
      case WM_GETOBJECT: {
        LRESULT r = 0;
        if (s && gui__answergetobject(s, wp, lp, r)) return r;
        return win____DefWindowProcA(h, msg, wp, lp);
      }
      case WM_NCCALCSIZE:
      case WM_NCPAINT:
        return 0;
      case WM_NCHITTEST: {
        LRESULT r = win____DefWindowProcA(h, msg, wp, lp);
        if (s && s->showstate() == 'n')
          r = s->nchittest();
        else
          r = HTCLIENT;
        if (r == HTCAPTION) gui__checkcursorsize();
        return r;
      }
      case WM_NCACTIVATE:
        return win____DefWindowProcA(h, msg, wp, -1);
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        // Alt+letter, Alt+arrow and F10 reach the key handlers as keys (Alt+letter is a shortcut
        // made from the letter's release); Alt+F4 and Alt+Space (the system menu) have no effect,
        // as the window never closes itself.
        if (s && wp != 0x73 /* F4 */ && wp != VK_SPACE) gui__inputmessage(s, msg, wp, lp);
        return 0;
      case WM_SYSCHAR:
        // The character of an Alt+letter types nothing: the letter is the shortcut's, not text.
        return 0;
      case WM_SYSCOMMAND: {
        if (!s) return win____DefWindowProcA(h, msg, wp, lp);
        UINT cmd = (UINT)(wp & 0xFFF0u);
        if (cmd == SC_MINIMIZE) {
          s->minimisefade(false);
          win____DefWindowProcA(h, msg, wp, lp);
          s->minimisefade(true);
          s->repaintall();
        } else if (cmd == SC_RESTORE) {
          s->restorefade(true);
          win____DefWindowProcA(h, msg, wp, lp);
          s->restorefade(false);
          s->repaintall();
        } else {
          return win____DefWindowProcA(h, msg, wp, lp);
        }
        return 0;
      }
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_MBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MOUSEWHEEL:
      case WM_DROPFILES:
        if (s) gui__inputmessage(s, msg, wp, lp);
        return 0;
      case WM_SIZING:
        if (s) s->wmsizing(lp);
        return 0;
      case WM_GETMINMAXINFO:
        if (s) s->wmgetminmaxinfo(lp);
        return 0;
      case WM_ENTERSIZEMOVE:
        if (s) s->insizemove = true;
        return 0;
      case WM_EXITSIZEMOVE:
        if (s) {
          s->insizemove = false;
          s->repaintall();
        }
        return 0;
      default: {
        const bool display = msg == WM_SETTINGCHANGE || msg == WM_DISPLAYCHANGE;
        if (display) mon__scan();
        LRESULT r = win____DefWindowProcA(h, msg, wp, lp);
        if (display && s && s->lifestate == 0) s->keepinroom();
        if (msg == WM_WINDOWPOSCHANGED && s && lp && (((WINDOWPOS*)lp)->flags & 0x8000u)) s->repaintall();
        return r;
      }
    }
  } catch (...) {
    return 0;
  }
}

void tbasicsystem::wmpaint() {
  if (!handle) return;
  PAINTSTRUCT ps{};
  if (win____IsIconic(handle) || !win____IsWindowVisible(handle)) {
    win____BeginPaint(handle, &ps);
    win____EndPaint(handle, &ps);
    return;
  }
  HDC dc = win____BeginPaint(handle, &ps);
  const RECT& r = ps.rcPaint;
  // The eleventh partial request in a row (ten came before it) is painted as it is.
  bool complete = (r.left <= 0 && r.top <= 0 && r.right >= clientwidth && r.bottom >= clientheight) || partialcount >= 10;
  if (complete) {
    paintdc = dc;
    try {
      paintall();
    } catch (...) {
    }
    paintdc = nullptr;
    win____EndPaint(handle, &ps);
    partialcount = 0;
  } else {
    // A partial request paints nothing and asks for the whole window.
    win____EndPaint(handle, &ps);
    ++partialcount;
    win____InvalidateRect(handle, nullptr, FALSE);
  }
}

void tbasicsystem::wmsize() {
  char c = showstate();
  scale = gui__systemscale();
  tarea a;
  if (c == '+') {
    mon__workareaat(monitorindex(), a);
    setbounds(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1);
  } else if (c == 'f') {
    mon__areaat(monitorindex(), a);
    setbounds(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1);
  } else if (c == 'n') {
    syncsize();
  }
}

void tbasicsystem::wmactivate(WPARAM wp) {
  bool on = loword(wp) == WA_ACTIVE || loword(wp) == WA_CLICKACTIVE;
  if (on != active) {
    active = on;
    repaintall();
  }
}

void tbasicsystem::wmactivateapp(WPARAM wp) {
  bool on = wp != 0;
  if (on != active) {
    active = on;
    repaintall();
  }
}

void tbasicsystem::wmsizing(LPARAM lp) {
  RECT* r = (RECT*)lp;
  if (!r) return;
  r->right = std::max<LONG>(r->right, r->left + 31);
  r->bottom = std::max<LONG>(r->bottom, r->top + 31);
}

// A main window with a minimum size of its own (its minwidth and minheight, as setboundsex keeps
// them, within the room of its monitor) tells the window manager, so that a user's resize stops
// there too.
void tbasicsystem::wmgetminmaxinfo(LPARAM lp) {
  auto* m = (MINMAXINFO*)lp;
  if (!m || !mainwindow_ || (mainwindow_->minwidth <= 0 && mainwindow_->minheight <= 0)) return;
  tarea r, room;
  windowrect(r);
  roomfor(r, room);
  int32_t w = 0, h = 0;
  leastsize(room, w, h);
  m->ptMinTrackSize.x = std::max<LONG>(m->ptMinTrackSize.x, w);
  m->ptMinTrackSize.y = std::max<LONG>(m->ptMinTrackSize.y, h);
}

LRESULT tbasicsystem::setcursorhit(LPARAM lp) {
  int32_t hit = (int32_t)(lp & 0xFF);
  if (hit == HTCLIENT || hit == HTCAPTION) {
    gui__applycursor();
    return 1;
  }
  return 0;
}

LRESULT tbasicsystem::nchittest() {
  if (capturebutton != -1 || !mainwindow_) return HTCLIENT;
  tbasiccontrol* w = nullptr;
  tbasiccontrol* f = focused();
  if (!f || !f->getwindow(w)) w = mainwindow_;
  if (w != mainwindow_) return HTCLIENT;
  bool drag = false;
  const gui__controlclasses& k = gui__classes();
  if (k.toolbar && k.clearhover) {
    tbasiccontrol* bar = k.toolbar(mainwindow_, false);
    drag = bar && k.clearhover(bar);
  }
  return edgezones(true, drag);
}

// Zones read the raw pointer: the tracker's slowed fine-mode position would put them elsewhere.
LRESULT tbasicsystem::edgezones(bool resize, bool drag) {
  tarea r;
  windowrect(r);
  POINT p{0, 0};
  win____GetCursorPos(&p);
  int32_t c = std::max(frameborder(), rounde(6.0 * gui__scale()));
  LRESULT res = HTCLIENT;
  if (resize) {
    bool l = p.x <= r.left + c, rt = p.x >= r.right - c, t = p.y <= r.top + c, b = p.y >= r.bottom - c;
    if (t && l) res = HTTOPLEFT;
    else if (t && rt) res = HTTOPRIGHT;
    else if (rt && b) res = HTBOTTOMRIGHT;
    else if (l && b) res = HTBOTTOMLEFT;
    else if (l) res = HTLEFT;
    else if (rt) res = HTRIGHT;
    else if (t) res = HTTOP;
    else if (b) res = HTBOTTOM;
  }
  if (drag && res == HTCLIENT) res = HTCAPTION;
  return res;
}

void tbasicsystem::minimisefade(bool restore) {
  if (!mon__canopacity() || !gui__settings().fades() || !handle) return;
  int32_t f = gui__syssettingint("focusedopacity");
  if (restore) {
    mon__setopacity(handle, f);
    return;
  }
  for (int32_t n = 10; n >= 1; --n) {
    mon__setopacity(handle, std::min(std::max(rounde(f * n / 10.0), 0), 255));
    win____Sleep(15);
  }
}

void tbasicsystem::restorefade(bool start) {
  if (!mon__canopacity() || !gui__settings().fades() || !handle) return;
  int32_t f = gui__syssettingint("focusedopacity");
  if (start) {
    mon__setopacity(handle, 1);
    return;
  }
  repaintall();
  app__housekeeping();
  app__pumpall();
  app__housekeeping();
  for (int32_t n = 1; n <= 10; ++n) {
    mon__setopacity(handle, std::min(std::max(rounde(f * n / 10.0), 0), 255));
    win____Sleep(15);
  }
}

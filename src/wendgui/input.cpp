// Input events: the window procedure's mouse, wheel, key and drop messages become events in the
// window system's queue; the pointer tracker and its fine mode; the mouse capture.
#include <algorithm>
#include <cmath>

#include "wendgui/gui.h"
#include "wendgui/keys.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/txt.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

// Turns window messages into events that wait in a window system's own queue. gui__inputmessage
// picks the handler, the handler updates button, key or wheel state, and queueevent appends the
// result for dequeueevent to take out in order. Event positions come from gui__trackpointer, whose
// state g is shared by all window systems and which slows the pointer down while shift is held.
// Dropped files bypass the queue and go straight to the control under the pointer.
struct tracker {
  bool fine = false, down = false;
  tpoint anchor{0, 0}, last{0, 0};
  // A position no pointer has, so the first idle query counts as a move and starts the clock.
  tpoint idlepos{(int32_t)0x80000000, (int32_t)0x80000000};
  int64_t idlesince = 0;
  tbasicsystem* inputowner = nullptr;
} g;

// The cast to a signed type matters during a capture: left of the client area the word 0xFFFF must
// read as -1, not 65535.
int16_t lo16(LPARAM lp) { return (int16_t)(lp & 0xFFFF); }
int16_t hi16(LPARAM lp) { return (int16_t)((lp >> 16) & 0xFFFF); }

// Reads the cursor without the tracker, so fine mode does not bend the result.
void realpointer(tbasicsystem* s, tpoint& p) {
  img__cursorpos(p);
  if (s) {
    tpoint origin;
    gui__clienttoscreen(s, tpoint{0, 0}, origin);
    p.x -= origin.x;
    p.y -= origin.y;
  }
}

}  // namespace

// ---- pointer tracker ----------------------------------------------------------------------------

void gui__trackpointer(tbasicsystem* s, const std::string& action, tpoint& p) {
  const std::string a = txt__lower(action);
  auto read = [&](bool setanchor) {
    tpoint r;
    img__cursorpos(r);
    if (g.fine) {
      // A fifth of the distance since fine mode began: with anchor and last at 100 and the cursor
      // at 150, the result is 110. last is not updated here, so the rounding does not add up over
      // many moves.
      p = tpoint{g.anchor.x + (r.x - g.last.x) / 5, g.anchor.y + (r.y - g.last.y) / 5};
    } else {
      p = r;
      g.last = r;
      if (setanchor) g.anchor = r;
    }
  };
  if (a == "d") {
    read(true);
    g.down = true;
  } else if (a == "m" || a == "u") {
    read(false);
    if (a == "u") g.down = false;
  } else {
    p = tpoint{0, 0};
    if (a == "f.on") {
      // Switching on twice must not take a new anchor, or the slowed pointer would jump to the
      // real one.
      if (!g.fine) {
        tpoint r;
        img__cursorpos(r);
        g.anchor = g.last = r;
      }
      g.fine = true;
    } else if (a == "f.off") {
      g.fine = false;
    }
  }
  // Without a window system the position stays in screen coordinates.
  if (s) {
    tpoint origin;
    gui__clienttoscreen(s, tpoint{0, 0}, origin);
    p.x -= origin.x;
    p.y -= origin.y;
  }
}

void gui__finemode(bool on) {
  tpoint p;
  gui__trackpointer(nullptr, on ? "f.on" : "f.off", p);
}
bool gui__isfinemode() { return g.fine; }
void gui__pointeranchor(tpoint& p) { p = g.anchor; }
bool gui__pointerpos(tpoint& p) {
  gui__trackpointer(nullptr, "m", p);
  return true;
}
void gui__pointerposraw(tpoint& p) { gui__trackpointer(nullptr, "m", p); }
// In fine mode this stays at the place where the mode began, as only normal reads update it.
void gui__pointerlastseen(tpoint& p) { p = g.last; }

// Measures from the last change this function has seen, so it must be asked regularly to notice
// movement. In fine mode a shift of less than 5 pixels rounds to nothing and does not count.
int64_t gui__pointeridletime() {
  tpoint p;
  gui__trackpointer(nullptr, "m", p);
  int64_t now = time__ms64cached();
  if (p.x != g.idlepos.x || p.y != g.idlepos.y) {
    g.idlepos = p;
    g.idlesince = now;
  }
  // Guards against a negative result if the clock reads earlier than before.
  return std::max<int64_t>(0, now - g.idlesince);
}

bool gui__isshortcut(int32_t code) {
  return (code >= 100101 && code <= 100112) || (code >= 100565 && code <= 100590) ||
         (code >= 100865 && code <= 100890);
}

// ---- queue ------------------------------------------------------------------------------------------

bool tbasicsystem::queueevent(char kind, int32_t b, int32_t first, int32_t second) {
  // A full queue refuses the new event and keeps the older ones; the caller learns it from the
  // result.
  if (queuecount >= queuemax || queuecount < 0) return false;
  queuekind[queuecount] = (uint8_t)kind;
  queuebutton[queuecount] = (uint8_t)b;
  queuefirst[queuecount] = first;
  queuesecond[queuecount] = second;
  ++queuecount;
  return true;
}

bool tbasicsystem::dequeueevent(char& kind, int32_t& b, int32_t& first, int32_t& second) {
  if (queuecount <= 0) return false;
  kind = (char)queuekind[0];
  b = queuebutton[0];
  first = queuefirst[0];
  second = queuesecond[0];
  int32_t n = queuecount - 1;
  // The oldest event sits at index 0, so the rest move down by one in all four arrays, which must
  // stay in step. The ranges overlap, hence memmove.
  std::memmove(queuekind, queuekind + 1, (size_t)n);
  std::memmove(queuebutton, queuebutton + 1, (size_t)n);
  std::memmove(queuefirst, queuefirst + 1, sizeof(int32_t) * (size_t)n);
  std::memmove(queuesecond, queuesecond + 1, sizeof(int32_t) * (size_t)n);
  queuecount = n;
  return true;
}

void tbasicsystem::takeinput() { g.inputowner = this; }
// As long as nobody has taken the input, every window system counts as its owner.
bool tbasicsystem::ownsinput() { return !g.inputowner || g.inputowner == this; }

// ---- handlers ------------------------------------------------------------------------------------

void tbasicsystem::mouseinput(char kind, int32_t b, LPARAM lp) {
  if (lifestate != 0) return;
  int32_t x = lo16(lp), y = hi16(lp);
  tpoint p;
  switch (kind) {
    case 'd':
      idle__stampbutton();
      takeinput();
      if (capturebutton != -1) return;  // another button holds the capture
      capturebutton = b;
      gui__trackpointer(this, "d", p);
      queueevent('d', b, p.x, p.y);
      break;
    case 'm':
      // Windows also sends move messages when the pointer has not moved; these are dropped before
      // they count as activity.
      if (x == lastmouse.x && y == lastmouse.y) return;
      // Called while lastmouse still holds the previous position.
      trackspeed(x, y);
      lastmouse = tpoint{x, y};
      idle__stampmove();
      gui__trackpointer(this, "m", p);
      queueevent('m', 0, p.x, p.y);
      break;
    case 'u':
      idle__stampbutton();
      takeinput();
      // A button pressed during another one's drag queued no press, so its release is dropped too.
      if (capturebutton != b) return;
      gui__trackpointer(this, "u", p);
      queueevent('u', b, p.x, p.y);
      capturebutton = -1;
      break;
    default:
      break;
  }
}

void tbasicsystem::wmbuttondown(int32_t b, LPARAM lp) {
  // With the capture, moves and the release still arrive when the pointer leaves the window.
  if (handle) win____SetCapture(handle);
  mouseinput('d', b, lp);
}

void tbasicsystem::wmbuttonup(int32_t b, LPARAM lp) {
  // Only the button that took the capture gives it back: releasing another button while dragging
  // must not end the drag's capture.
  bool owner = capturebutton == b || capturebutton == -1;
  // This call sets capturebutton back to -1, so the owner had to be worked out before it.
  mouseinput('u', b, lp);
  if (owner) win____ReleaseCapture();
}

void tbasicsystem::wmmousemove(LPARAM lp) { mouseinput('m', 0, lp); }

void tbasicsystem::wmmousewheel(WPARAM wp) {
  try {
    idle__stampwheel();
    if (lifestate != 0) return;
    // Whole notches make steps and what is left of a notch (touchpads, fine wheels) is kept for
    // the next message, so any delta scrolls at its true speed; a turn the other way starts afresh.
    int32_t delta = (int16_t)((wp >> 16) & 0xFFFF);
    // Deltas of 50 and 80 give no step with 50 kept, then 130: one step with 10 kept. A following
    // -30 differs in sign, so the 10 is dropped and the count starts from -30.
    int32_t units = ((wheelrest < 0) == (delta < 0) ? wheelrest : 0) + delta;
    int32_t steps = units / 120;
    wheelrest = units - steps * 120;
    if (steps != 0) queueevent('w', 0, steps, 0);
  } catch (...) {
  }
}

void tbasicsystem::wmkey(bool down, WPARAM wp, LPARAM lp) {
  idle__stampkey();
  int32_t vk = (int32_t)(wp & 0xFFFF);
  // Virtual keys 16, 17 and 18 are shift, control and alt. They are noted before the mapping
  // below, so a modifier's own event already sees its new state.
  if (vk == 16) heldshift = down;
  if (vk == 17) heldctrl = down;
  if (vk == 18) heldalt = down;
  // Shift drives fine mode; comparing first limits the call to real changes, not every key
  // message.
  if (gui__isfinemode() != heldshift) gui__finemode(heldshift);
  // The repeat count is the low word: a count of 256 or more still queues its presses.
  int32_t repeats = std::max<int32_t>(1, (int32_t)(lp & 0xFFFF));
  // More presses than the queue can hold would be refused anyway, so a huge count does not cost
  // loops.
  repeats = std::min(repeats, queuemax);
  for (int32_t i = 0; i < repeats; ++i) {
    int32_t code = 0;
    if (!gui__mapkey(down ? 'd' : 'u', vk, heldshift, heldctrl, heldalt, code, keyflags)) break;
    if (!queueevent('k', 0, code, 0)) break;
  }
}

void tbasicsystem::wmchar(WPARAM wp, LPARAM lp) {
  idle__stampkey();
  // WM_CHAR already carries the finished character, so only its low byte is mapped and no held
  // modifiers are passed.
  int32_t repeats = std::min<int32_t>(std::max<int32_t>(1, (int32_t)(lp & 0xFFFF)), queuemax);
  for (int32_t i = 0; i < repeats; ++i) {
    int32_t code = 0;
    if (!gui__mapkey('k', (int32_t)(wp & 0xFF), false, false, false, code, keyflags)) break;
    if (!queueevent('k', 0, code, 0)) break;
  }
}

void tbasicsystem::wmdropfiles(WPARAM wp) {
  HDROP drop = (HDROP)wp;
  try {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = win____DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    // The target is under the real pointer, also in fine mode.
    tpoint p;
    realpointer(this, p);
    tbasiccontrol* target = nullptr;
    if (count > 0 && controlat(p.x, p.y, target) && target) {
      tcontrolhold hold(target);  // its handler may free it: the rest of the names are not given
      // Checked again before each name, because the control's handler can close the window, halt
      // the program or free the control.
      for (UINT i = 0; i < count && lifestate == 0 && !apphalting && !hold.gone(); ++i) {
        // The length leaves out the closing zero, so a name of 1024 bytes just fits the buffer of
        // 1025.
        UINT len = win____DragQueryFileA(drop, i, nullptr, 0);
        if (len > 1024) {  // a name cut short would name another file: skipped and told
          app__showerror("A dropped name is too long and was left out");
          continue;
        }
        char buffer[1025] = {};
        win____DragQueryFileA(drop, i, buffer, sizeof buffer);
        std::string file(buffer);
        std::string folder;
        // For a dropped folder both arguments are the folder itself with a closing slash; for a
        // file, folder is the one that holds it.
        if (io__folderexists(file)) {
          file = io__addslash(file);
          folder = file;
        } else {
          folder = io__addslash(io__folderpart(file));
        }
        // A handler that returns false ends the drop, and the remaining names are not offered.
        if (!target->dropfile(this, folder, file, (int32_t)i, (int32_t)count)) break;
      }
    }
  } catch (...) {
  }
  // Outside the try block, so the drop handle is released even after an exception or when no
  // control took the files.
  win____DragFinish(drop);
}

// The window procedure hands its input messages here.
void gui__inputmessage(tbasicsystem* s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!s) return;
  switch (msg) {
    case WM_LBUTTONDOWN: s->wmbuttondown(1, lp); break;
    case WM_MBUTTONDOWN: s->wmbuttondown(2, lp); break;
    case WM_RBUTTONDOWN: s->wmbuttondown(3, lp); break;
    case WM_LBUTTONUP: s->wmbuttonup(1, lp); break;
    case WM_MBUTTONUP: s->wmbuttonup(2, lp); break;
    case WM_RBUTTONUP: s->wmbuttonup(3, lp); break;
    case WM_MOUSEMOVE: s->wmmousemove(lp); break;
    case WM_MOUSEWHEEL: s->wmmousewheel(wp); break;
    case WM_KEYDOWN:
    // Windows sends key presses made with alt as system keys; handled alike, they keep heldalt
    // right.
    case WM_SYSKEYDOWN: s->wmkey(true, wp, lp); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: s->wmkey(false, wp, lp); break;
    case WM_CHAR: s->wmchar(wp, lp); break;
    case WM_DROPFILES: s->wmdropfiles(wp); break;
    default: break;
  }
}

// Resets only the shared tracker, fine mode and input owner included; queues, captures and held
// keys belong to each window system and stay.
void gui__resetinputstate() {
  g = tracker{};
}

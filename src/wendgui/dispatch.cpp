// Input dispatch: the heartbeat empties the event queue here. Each event updates the window
// system's pointer and key state, finds the controls under the pointer, moves the focus on a
// press and hands the event to a control, whose `mouse` and `keyboard` slots read that state.
//
// Lifetime while handlers run - one rule for the whole GUI, deferred destruction. Any event,
// timer, popup or command handler may free any control or window, its own included, and make new
// ones. Every place that hands something to a control holds it for the call (tcontrolhold,
// control.h): the chains, shortcuts and hover leave here; focus changes (registry.cpp); drops
// (input.cpp); the controls' timers (control.cpp); the popup protocol and its command chain
// (protocols.cpp); the modal loop, which holds its window, the control it gives the focus back to
// and the window it activates after (windows.cpp); the layout and paint recursions (control.cpp,
// paint.cpp); and the controls' own click paths (toolbar, list, scroll bar, popups and message
// windows in wendctl). A hold covers the controls around the held one and their window system too.
// A control freed while held is taken out at once: hidden, out of its parent's list, it and every
// control inside it marked gone, their slots parked so that no new control takes them, every
// stored index naming them cleared (focus, hover, active window, the window under the pointer,
// moving and resizing, the stack, the hint's control) and every pointer other controls keep to
// them forgotten (links, parts; `controlgone`), so nothing delivers to it or runs its timer again.
// It is destroyed when the last hold on it or on a control inside it ends. After a handler
// returns, the holder checks `gone()` and touches the control no more once it is gone.
//
// The window system follows the same rule (tsystemhold, system.h): its heartbeat and its window
// procedure hold it, so a handler may free it; it is then closed at once (hidden, off the system
// list, its heartbeat timer gone, lifestate 3, every loop on it stopping) and destroyed with its
// controls when the last hold ends.
#include <algorithm>
#include <cstdlib>

#include "wendgui/classes.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"

namespace {

constexpr int32_t knone = (int32_t)0x80000000;

}  // namespace

int32_t tbasicsystem::slotkind(int32_t slot, int32_t count) {
  if (slot == knone) return 0;
  if (slot == -2) return 1;
  if (slot < 0 || slot >= count) return 4;
  return 3;
}

int32_t tbasicsystem::slotofkind(int32_t kind) {
  switch (kind) {
    case 0: return knone;
    case 1: return -2;
    case 3: return 0;
    default: return (int32_t)0x80000001;
  }
}

void tbasicsystem::resetpress() {
  buttondown = false;
  presstime = 0;
  pressdone = false;
  button = 0;
  dragging = draggingx = draggingy = false;
  moved = movedx = movedy = false;
  draggedout = false;
}

bool tbasicsystem::draggedoutside(int32_t dx, int32_t dy, const tarea& a, bool check, bool small) {
  if (!check) return draggedout;
  if (buttondown && (small ? moved : dragging) &&
      !area__haspoint(area__offset(a, dx, dy), pointerx, pointery)) {
    draggedout = true;
    return true;
  }
  return false;
}

bool tbasicsystem::draggedoutsidecontrol(tbasiccontrol* c, bool check, bool small) {
  if (!check) return draggedout;
  if (!c || control(c->index) != c || !c->enabled || !c->visible) return false;
  return draggedoutside(0, 0, c->area, check, small);
}

bool tbasicsystem::hitdescend(tbasiccontrol* c, bool en, int32_t x, int32_t y, int32_t& focus, int32_t& hover) {
  hover = c->index;
  bool enabledhere = en && c->enabled;
  if (enabledhere) focus = c->index;
  checkchildlist(c->children);
  if (c->children.count == 0) return true;
  for (int32_t i = c->children.count - 1; i >= 0; --i) {
    tbasiccontrol* k = nullptr;
    if (!childat(c->children, i, k) || !k->visible) continue;
    // A child scrolled out of its parent's view is not under the pointer, whatever its area says.
    if (!area__haspoint(k->area, x, y) || !area__haspoint(k->cliparea, x, y)) continue;
    if (hitdescend(k, enabledhere, x, y, focus, hover)) return true;
  }
  return false;
}

void tbasicsystem::hittest(int32_t x, int32_t y, int32_t& focus, int32_t& hover, int32_t& ex, int32_t& ey) {
  focus = hover = knone;
  ex = ey = 0;
  if (x < 0 || x >= clientwidth || y < 0 || y >= clientheight) {
    hover = -2;
    return;
  }
  for (int32_t i = stackcount - 1; i >= 0; --i) {
    tbasiccontrol* w = control(stack[i]);
    if (!w || !w->visible) continue;
    if (area__haspoint(w->area, x, y)) {
      hitdescend(w, true, x, y, focus, hover);
      break;
    }
    if (w->windowkind == 4) break;  // nothing below a modal window can be hit
  }
  if (focus != hover || focus == knone) return;
  tbasiccontrol* c = control(focus);
  if (!c || !c->visible || !c->enabled || !c->dragswindow) return;
  int32_t f = c->borderwidth();
  if (f < 1) return;
  const tarea& a = c->area;
  if (x >= a.left && x < a.left + f)
    ex = 1;
  else if (x > a.right - f && x <= a.right)
    ex = 2;
  if (ex) {
    if (y >= a.top && y < a.top + 2 * f)
      ey = 3;
    else if (y > a.bottom - 2 * f && y <= a.bottom)
      ey = 4;
  }
  if (y >= a.top && y < a.top + f) {
    ey = 3;
    if (x < a.left + 2 * f)
      ex = 1;
    else if (x > a.right - 2 * f && x <= a.right)
      ex = 2;
    return;
  }
  if (y > a.bottom - f && y <= a.bottom) {
    ey = 4;
    if (x < a.left + 2 * f)
      ex = 1;
    else if (x > a.right - 2 * f && x <= a.right)
      ex = 2;
  }
}

void tbasicsystem::deliverchain(tbasiccontrol* c) {
  std::string help, identity;
  bool first = true;
  tcontrolhold hold(c);  // the chain's controls stay whatever their handlers free
  // Enter and Escape close the modal window that was on top when the key came: a window the
  // chain's own handler closes (a prompt's Enter) leaves the one below it open.
  tbasiccontrol* ontop = nullptr;
  topmodal(ontop);
  tcontrolhold holdtop(ontop);
  tbasiccontrol* stop = nullptr;
  tbasiccontrol* named = nullptr;  // the control the hint's identity names
  for (tbasiccontrol* k = c; k; k = k->parent) {
    if (k->gone()) break;  // freed by a handler of the chain
    stop = k;
    if (!k->visible) continue;
    if (first) {
      first = false;
      named = k;
      k->gethint(help);
      std::string name;
      k->getaccessname(name);
      uint32_t idx = (uint32_t)k->index;
      identity.assign({(char)(idx & 0xFF), (char)((idx >> 8) & 0xFF), (char)((idx >> 16) & 0xFF),
                       (char)((idx >> 24) & 0xFF)});
      identity += name;
    }
    if (k->mouse()) break;
  }
  modalkeys(holdtop.alive());
  helptext = help;
  if (stop && !stop->gone() && stop->visible) {
    tbasiccontrol* w = nullptr;
    const gui__controlclasses& k = gui__classes();
    if (stop->getwindow(w) && w && k.hoverhelp && k.helpsettext) {
      if (tbasiccontrol* strip = k.hoverhelp(w, false)) k.helpsettext(strip, help);
    }
  }
  // A control freed by its own handler leaves no identity whose slot a new control could take.
  if (named && named->gone()) identity.clear();
  if (identity != hinttext) {
    hinttext = identity;
    hintprepare();  // re-armed: shown once the pointer rests
  }
  if (buttondown || clicked()) hintdue = -1;
}

void tbasicsystem::delivershortcut(tbasiccontrol* c) {
  tcontrolhold hold(c);
  bool handled = c && c->keyboard();
  for (int32_t i = 0; !handled && i < controlcount; ++i) {
    tbasiccontrol* k = controls[i];
    if (!k || k == c) continue;
    tcontrolhold each(k);
    handled = k->keyboard();
  }
  notefunctionkeys();
}

void tbasicsystem::deliverinput(char kind) {
  switch (kind) {
    case 'k':
    case 'K': {
      const bool shortcut = gui__isshortcut(keycode);
      if (gui__accesskey(this, shortcut)) break;  // the accessibility bridge took the key
      tbasiccontrol* c = slotkind(focusslot, controlcount) == 3 ? control(focusslot) : nullptr;
      if (shortcut)
        delivershortcut(c);
      else
        deliverchain(c);
      break;
    }
    case 'm':
    case 'M': {
      tbasiccontrol* c = nullptr;
      if (clicked()) stopwindowresize();
      if (buttondown) {
        tbasiccontrol* f = slotkind(focusslot, controlcount) == 3 ? control(focusslot) : nullptr;
        if (f && (edgex || edgey)) {
          f->dragwindow();  // a press on a resize edge starts a window drag
          return;
        }
        c = f;
      } else {
        c = slotkind(hoverslot, controlcount) == 3 ? control(hoverslot) : nullptr;
      }
      deliverchain(c);
      break;
    }
    case 'w':
    case 'W':
      deliverchain(slotkind(focusslot, controlcount) == 3 ? control(focusslot) : nullptr);
      break;
    default:
      break;
  }
}

void tbasicsystem::dispatchevents() {
  try {
    int64_t deadline = time__ms64() + 50;
    const int32_t s = std::max(1, gui__intscale());
    char kind;
    int32_t b, first, second;
    while (dequeueevent(kind, b, first, second)) {
      int64_t now = time__ms64();
      if (kind == 'd' || kind == 'u' || kind == 'm') {
        int32_t index = -1, position = -1;
        if (!windowat(first, second, index, position)) index = position = -1;
        windowunderpointer = index;
        windowpos = position;
        if (kind == 'd') {
          // A press where no window takes it (below a modal window, say) leaves no window active,
          // which ends a dialog that closes when it loses the activation.
          activewindow = index;
          activepos = position;
          tbasiccontrol* w = index >= 0 ? control(index) : nullptr;
          if (w && (w->windowkind == 2 || w->windowkind == 3) && w->raiseonactivate) {
            raisewindow(w);
            stackpos(index, activepos);
          }
        }
      }
      // The screen position of a pointer event is the one the tracker gave when the message
      // arrived: reading the pointer now would give every event of a batch the latest position.
      tpoint screen;
      auto eventscreen = [this](int32_t x, int32_t y, tpoint& out) {
        gui__clienttoscreen(this, tpoint{x, y}, out);
      };
      switch (kind) {
        case 'w':
          wheeldelta = first;
          if (wheeldelta != 0) deliverinput('w');
          wheeldelta = 0;
          break;
        case 'k': {
          int32_t flags = (int32_t)(((uint32_t)first >> 24) & 0xFF);
          bool alt = flags >= 4;
          if (alt) flags -= 4;
          bool ctrl = flags >= 2;
          if (ctrl) flags -= 2;
          bool shift = flags == 1;
          if (shift != shiftdown) {
            shiftdown = shift;
            keycode = shift ? 100006 : 100007;
            deliverinput('k');
          }
          ctrldown = ctrl;
          altdown = alt;
          keycode = first & 0xFFFFFF;
          deliverinput('k');
          keycode = 100000;
          break;
        }
        case 'd': {
          buttondown = true;
          presstime = now;
          pressdone = false;
          doubleclick = now - lastpress <= 350;
          lastpress = now;
          pressx = pointerx = first;
          pressy = pointery = second;
          button = (b >= 1 && b <= 3) ? b : 0;
          eventscreen(first, second, screen);
          pressscreen = pointerscreen = screen;
          dragging = draggingx = draggingy = moved = movedx = movedy = draggedout = false;
          int32_t f, h;
          hittest(first, second, f, h, edgex, edgey);
          {
            // The focus handlers may free the control under the pointer.
            tcontrolhold hovered(slotkind(h, controlcount) == 3 ? control(h) : nullptr);
            movefocus(f);
            sethover(hovered.gone() && slotkind(h, controlcount) == 3 ? -1 : h);
          }
          tbasiccontrol* fc = slotkind(focusslot, controlcount) == 3 ? control(focusslot) : nullptr;
          pressrect = fc ? fc->area : tarea{0, 0, -1, -1};
          windowrect(windowrectatpress);
          deliverinput('m');
          pressdone = true;
          break;
        }
        case 'u':
          pointerx = first;
          pointery = second;
          eventscreen(first, second, pointerscreen);
          buttondown = false;
          presstime = 0;
          deliverinput('m');
          resetpress();
          break;
        case 'm': {
          inmove = true;
          pointerx = first;
          pointery = second;
          eventscreen(first, second, pointerscreen);
          if (buttondown) {
            int32_t dx = std::abs(pointerscreen.x - pressscreen.x), dy = std::abs(pointerscreen.y - pressscreen.y);
            if (!dragging) {
              if (dx > 20 * s) dragging = draggingx = true;
              if (dy > 20 * s) dragging = draggingy = true;
            }
            if (!moved) {
              if (dx > s) moved = movedx = true;
              if (dy > s) moved = movedy = true;
            }
          }
          if (std::abs(pointerscreen.x - lastsignificant.x) > s + 1 ||
              std::abs(pointerscreen.y - lastsignificant.y) > s + 1) {
            lastsignificant = pointerscreen;
            pointermoving = true;
            pointermovinguntil = now + 1000;
          }
          if (!buttondown) {
            int32_t before = hoverslot, f, h, ex, ey;
            hittest(first, second, f, h, ex, ey);
            sethover(h);
            if (h != before && slotkind(before, controlcount) == 3) {
              if (tbasiccontrol* old = control(before)) {
                tcontrolhold hold(old);
                old->mouse();  // lets it drop its hover look
              }
            }
          }
          deliverinput('m');
          inmove = false;
          break;
        }
        default:
          app__showerror(std::string("Unknown action style \"") + kind + "\"");
          break;
      }
      if (time__ms64() > deadline) break;
    }
  } catch (...) {
  }
}

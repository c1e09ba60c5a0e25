// The window system's control table, child lists, focus and the modal keys.
#include <algorithm>

#include "wendgui/system.h"
#include "wendroot/num.h"

// Keeps controls in a table of numbered slots and ties the child lists, focus, window stack and
// modal keys to it. Child lists, focus and stack hold slot numbers, not pointers, so a slot is
// given up through unregister, which has forgetslot clear what still names it. A control needs its
// slot before it joins a child list. Parking takes a control and its children out of use but
// reserves their slots in parkedslots until dropcontrol releases them. Registering a control twice
// yields the slot it already has.
bool tbasicsystem::registercontrol(tbasiccontrol* c, int32_t& index) {
  index = 0;
  if (!c) return false;
  for (int32_t i = 0; i < controlcount; ++i)
    if (controls[i] == c) {
      index = i;
      return true;
    }
  // The lowest free slot is taken, so freed numbers come back into use. Parked slots are passed
  // over because the child lists inside a parked control still name them.
  for (int32_t i = 0; i < gui__maxcontrols; ++i)
    if (!controls[i] && !parkedslots[i]) {
      controls[i] = c;
      index = i;
      if (i >= controlcount) controlcount = i + 1;
      return true;
    }
  return false;
}

bool tbasicsystem::unregister(int32_t index, bool free) {
  if (index < 0 || index >= gui__maxcontrols) return false;
  tbasiccontrol* c = controls[index];
  if (!c) return true;
  // Cleared before the control is freed, so code that runs during its destruction no longer finds
  // it by index.
  controls[index] = nullptr;
  forgetslot(index);
  if (free) obj__freeandnil(c);
  if (index == controlcount - 1) --controlcount;  // only by one, as the table keeps its high water
  return true;
}

// Returns null for an empty slot and for a parked control, which lives only in parkedslots.
tbasiccontrol* tbasicsystem::control(int32_t index) {
  if (index < 0 || index >= gui__maxcontrols || index >= controlcount) return nullptr;
  return controls[index];
}

bool tbasicsystem::controlexists(int32_t index) { return control(index) != nullptr; }

bool tbasicsystem::controlvisible(int32_t index) {
  tbasiccontrol* c = control(index);
  return c && c->visible;
}

bool tbasicsystem::istoplevel(tbasiccontrol* c) { return c && !c->parent; }

// Forces count into 0..gui__maxcontrols so that the loops over items stay within that bound.
bool tbasicsystem::checkchildlist(tchildlist& list) {
  list.count = std::min(std::max(list.count, 0), gui__maxcontrols);
  return true;
}

bool tbasicsystem::childlistfind(tchildlist& list, tbasiccontrol* c, int32_t& position) {
  position = 0;
  checkchildlist(list);
  if (list.count == 0 || !c) return false;
  for (int32_t i = 0; i < list.count; ++i) {
    uint16_t e = list.items[i];
    // An entry matches through either table, since the children of a parked control are parked
    // too.
    if (e != gui__freeentry && e < gui__maxcontrols && (controls[e] == c || parkedslots[e] == c)) {
      position = i;
      return true;
    }
  }
  return false;
}

bool tbasicsystem::childlisthas(tchildlist& list, tbasiccontrol* c) {
  int32_t p = 0;
  return childlistfind(list, c, p);
}

// Refuses a control already in the list. A free entry is filled before the list grows, so the new
// child can stand between older ones: slot 6 added to 4, free, 9 gives 4, 6, 9 with count still 3.
bool tbasicsystem::childlistadd(tchildlist& list, tbasiccontrol* c) {
  if (!c || childlisthas(list, c)) return false;
  for (int32_t i = 0; i < list.count; ++i)
    if (list.items[i] == gui__freeentry) {
      list.items[i] = (uint16_t)c->index;
      return true;
    }
  if (list.count >= gui__maxcontrols) return false;
  list.items[list.count++] = (uint16_t)c->index;
  return true;
}

bool tbasicsystem::childat(tchildlist& list, int32_t position, tbasiccontrol*& c) {
  c = nullptr;
  checkchildlist(list);
  if (position < 0 || position >= list.count) return false;
  uint16_t e = list.items[position];
  if (e == gui__freeentry) return false;
  c = control(e);
  // Only the lists inside a parked control name parked slots.
  if (!c && e < gui__maxcontrols) c = parkedslots[e];
  return c != nullptr;
}

bool tbasicsystem::freechildat(tchildlist& list, int32_t position) {
  tbasiccontrol* c = nullptr;
  if (!childat(list, position, c)) return false;
  // Marked free first, so a later removechild for the same control finds no entry and does not
  // tell the parent twice.
  list.items[position] = gui__freeentry;
  if (c->parent) c->parent->childgone(c);
  obj__freeandnil(c);
  return true;
}

void tbasicsystem::addchild(tobjectex* p, tbasiccontrol* c) {
  if (!c) return;
  // No host, or the system itself, means a top-level control. A host that is neither this nor a
  // control is reported and nothing is added.
  if (!p || p == this) {
    childlistadd(toplevel, c);
  } else if (auto* pc = dynamic_cast<tbasiccontrol*>(p)) {
    childlistadd(pc->children, c);
  } else {
    app__showerror("Invalid ownadd host");
    return;
  }
  ++addedcount;
  if (auto* pc = dynamic_cast<tbasiccontrol*>(p)) pc->childadded();
}

// A control freed other than by its parent leaves no entry behind that a later control taking
// the same slot would inherit.
void tbasicsystem::removechild(tbasiccontrol* c) {
  if (!c) return;
  // Relies on c->parent still being set; with it cleared, the top-level list would be searched
  // instead.
  tchildlist& list = c->parent ? c->parent->children : toplevel;
  int32_t p = 0;
  if (!childlistfind(list, c, p)) return;
  list.items[p] = gui__freeentry;
  if (c->parent) c->parent->childgone(c);
}

// Takes a control out of use without freeing it. It leaves its parent's list first, then retire
// works through it and its children.
void tbasicsystem::parkcontrol(tbasiccontrol* c) {
  if (!c) return;
  removechild(c);
  // The control and everything inside it: marked gone, slots parked, stored indices forgotten.
  auto retire = [this](auto& self, tbasiccontrol* k) -> void {
    // Set before the children are visited, so the state test below keeps the walk from entering
    // this control again.
    k->state = 2;
    checkchildlist(k->children);
    for (int32_t i = k->children.count - 1; i >= 0; --i) {  // in the order freeing them would take
      tbasiccontrol* child = nullptr;
      if (childat(k->children, i, child) && child->parkstate == 0 && child->state != 2) self(self, child);
    }
    const int32_t i = k->index;
    if (i >= 0 && i < gui__maxcontrols && controls[i] == k) {
      // Only gives up the live slot and has the focus, stack and hint forget it. Entering the
      // control in parkedslots next keeps childat able to resolve it.
      unregister(i, false);
      parkedslots[i] = k;
    }
    if (mainwindow_ == k) mainwindow_ = nullptr;
    if (splash == k) splash = nullptr;
    forgetcontrol(k);
  };
  retire(retire, c);
}

void tbasicsystem::forgetcontrol(tbasiccontrol* c) {
  if (!c || lifestate == 2) return;  // a system being destroyed takes every control with it
  if (gui__findtarget() == static_cast<tobjectex*>(c)) gui__setfindtarget(nullptr);
  // Runs over the whole table and not just to controlcount, because unregister can lower that
  // count below a slot that is still parked.
  for (int32_t i = 0; i < gui__maxcontrols; ++i) {
    if (tbasiccontrol* k = controls[i]) k->controlgone(c);
    if (tbasiccontrol* k = parkedslots[i]) k->controlgone(c);
  }
}

void tbasicsystem::dropcontrol(tbasiccontrol* c) {
  if (!c) return;
  const int32_t i = c->index;
  // Both tables are checked against the pointer, so a slot held by another control is left alone.
  if (i >= 0 && i < gui__maxcontrols) {
    if (controls[i] == c) unregister(i, false);
    if (parkedslots[i] == c) parkedslots[i] = nullptr;
  }
  if (mainwindow_ == c) mainwindow_ = nullptr;
  if (splash == c) splash = nullptr;
  forgetcontrol(c);
}

void tbasicsystem::forgetslot(int32_t index) {
  if (index < 0) return;
  // A negative slot means no focus, as control returns null for it.
  if (focusslot == index) focusslot = (int32_t)0x80000000;
  if (hoverslot == index) hoverslot = -1;
  if (windowunderpointer == index) windowunderpointer = windowpos = -1;
  if (activewindow == index) activewindow = activepos = -1;
  if (movingwindow == index || movefirst == index) stopwindowdrag();
  if (resizingwindow == index || resizefirst == index) stopwindowresize();
  // The hint remembers its control by slot: a control that takes the slot later arms its own hint
  // when the pointer rests on it, and the bubble of the freed one goes now.
  if (hinttext.size() >= 4) {
    // The first four bytes of hinttext hold the slot, lowest byte first: slot 300 is stored as 2C
    // 01 00 00 in hex.
    const uint32_t named = (uint32_t)(uint8_t)hinttext[0] | (uint32_t)(uint8_t)hinttext[1] << 8 |
                           (uint32_t)(uint8_t)hinttext[2] << 16 | (uint32_t)(uint8_t)hinttext[3] << 24;
    if (named == (uint32_t)index) {
      hinttext.clear();
      hintlines.clear();
      if (hintdue >= 1) repaintall();
      if (hintdue != -2) hintdue = -1;
    }
  }
  // Closes the gaps in place and keeps the order. Positions above a removed entry shift down, so
  // the active window's position is looked up again.
  int32_t n = 0;
  for (int32_t i = 0; i < stackcount; ++i)
    if (stack[i] != index) stack[n++] = stack[i];
  if (n != stackcount) {
    stackcount = n;
    if (activewindow >= 0) stackpos(activewindow, activepos);
    repaintall();
  }
}

tbasiccontrol* tbasicsystem::focused() { return control(focusslot); }

// Moves the focus silently, without the focuschanged calls that movefocus makes. A control not in
// the table leaves nothing focused.
void tbasicsystem::setfocus(tbasiccontrol* c) {
  focusslot = (int32_t)0x80000000;
  if (!c) return;
  for (int32_t i = 0; i < controlcount; ++i)
    if (controls[i] == c) {
      focusslot = i;
      return;
    }
}

void tbasicsystem::movefocus(int32_t index) {
  if (index == focusslot) return;
  tbasiccontrol* old = focused();
  // Changed before either handler runs, so both see the new focus; the old control is told first.
  focusslot = index;
  tbasiccontrol* now = control(index);
  tbasiccontrol* w = nullptr;
  if (now && now->getwindow(w)) {
    activewindow = w->index;
    stackpos(w->index, activepos);
  } else {
    activewindow = -1;
    activepos = -1;
  }
  // Either handler may free either control.
  tcontrolhold holdold(old), holdnow(now);
  if (!holdold.gone()) old->focuschanged(this);
  if (!holdnow.gone()) now->focuschanged(this);
}

// An index that is not in the window stack clears the active window. Repaints only if something
// changed.
void tbasicsystem::setactivewindow(int32_t index) {
  int32_t pos = -1;
  int32_t a = -1;
  if (stackpos(index, pos)) a = index;
  else pos = -1;
  if (a != activewindow || pos != activepos) {
    activewindow = a;
    activepos = pos;
    repaintall();
  }
}

bool tbasicsystem::stackpos(int32_t index, int32_t& position) {
  position = -1;
  if (index < 0 || index >= controlcount) return false;
  for (int32_t i = 0; i < stackcount; ++i)
    if (stack[i] == index) {
      position = i;
      return true;
    }
  return false;
}

// Code 100001 closes with result 1 if closeonenter is set, and 100005 with result 0 if
// closeonescape is set. This applies only when ontop is the topmost modal control.
void tbasicsystem::modalkeys(tbasiccontrol* ontop) {
  int32_t result;
  if (keycode == 100001)
    result = 1;
  else if (keycode == 100005)
    result = 0;
  else
    return;
  tbasiccontrol* m = nullptr;
  if (!topmodal(m) || m != ontop) return;
  if ((result == 1 && m->closeonenter) || (result == 0 && m->closeonescape)) {
    // Stored before hiding, so code that runs on the hide can already read it.
    m->modalresult = result;
    m->setvisible(false);
  }
}

// The flags are only raised here; another key does not lower them.
void tbasicsystem::notefunctionkeys() {
  if (keycode == 100101) helprequest = true;
  if (keycode == 100102) defaultsrequest = true;
}

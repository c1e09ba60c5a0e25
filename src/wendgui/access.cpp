// Answer records, help texts on one line, keyboard focus moves and the bridge's status.
#include "wendgui/access.h"

#include "wendgui/accessbridge.h"

#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/numtext.h"

bool gui__autovalbool(const tautoval& v) {
  switch (v.kind) {
    case 1: return v.boolvalue;
    case 2: return v.intvalue != 0;
    case 3: return num__texttobool(v.text);
    case 4: return v.area.left < v.area.right && v.area.top < v.area.bottom;
    default: return false;
  }
}

int32_t gui__autovalint(const tautoval& v) {
  switch (v.kind) {
    case 1: return v.boolvalue ? 1 : 0;
    case 2: return v.intvalue;
    case 3: return num__texttoint(v.text);
    default: return 0;
  }
}

void gui__flattenhint(const std::string& text, std::string& out) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // The three-character mark goes first, because the second pass would leave its star behind:
    // "a|*|b" becomes "a b" here, but would become "a * b" if single bars alone were replaced.
    // Near the end of the text, compare looks only at the characters left, so a cut-off mark is
    // copied as it stands.
    if (text.compare(i, 3, "|*|") == 0) {
      s += ' ';
      i += 3;
    } else {
      s += text[i];
      ++i;
    }
  }
  for (char& c : s)
    if (c == '|') c = ' ';
  // The result is assigned only once it is finished, so a caller may pass the same string as text
  // and out.
  out = s;
}

std::string gui__flattenhint(const std::string& text) {
  std::string out;
  gui__flattenhint(text, out);
  return out;
}

std::string gui__flathint(tbasiccontrol* c) {
  if (!c) return "";
  std::string t;
  c->gethint(t);
  return gui__flattenhint(t);
}

namespace {

// The control the focus moves from: the main window system's focused control, else its main window.
tbasiccontrol* focusroot(tbasicsystem*& s) {
  // The system goes back to the caller through the reference even when the returned control is
  // nil.
  s = gui__mainsystem();
  if (!s) return nullptr;
  tbasiccontrol* c = s->focused();
  if (!c) c = s->mainwindow_;
  return c && c->system == s ? c : nullptr;
}

void movefocus(bool forward, int32_t action) {
  try {
    tbasicsystem* s = nullptr;
    tbasiccontrol* root = focusroot(s);
    if (!root) return;
    tbasiccontrol* w = nullptr;
    // A window of kind 4 holds the focus inside itself; -1 leaves the search open to every window.
    const int32_t onlywindow = root->getwindow(w) && w->windowkind == 4 ? w->index : -1;
    auto candidate = [&](int32_t i) -> tbasiccontrol* {
      tbasiccontrol* c = s->control(i);
      if (!c || !c->visible) return nullptr;
      if (onlywindow >= 0 && c->windowindex() != onlywindow) return nullptr;
      return c->queryautoval(1, -1) ? c : nullptr;
    };
    const int32_t n = s->controlcount;
    tbasiccontrol* found = nullptr;
    // The first loop runs from the neighbour to the end, the second starts again at the other end.
    // With 5 controls and the root at 3, forward tries 4, 0, 1, 2, 3, so the root itself can be
    // found again when it is the only one that qualifies.
    if (forward) {
      for (int32_t i = root->index + 1; i < n && !found; ++i) found = candidate(i);
      for (int32_t i = 0; i < n && !found; ++i) found = candidate(i);
    } else {
      for (int32_t i = root->index - 1; i >= 0 && !found; --i) found = candidate(i);
      for (int32_t i = n - 1; i >= 0 && !found; --i) found = candidate(i);
    }
    if (!found) return;
    // The focus moves before the control is told how it came, so the control already has it when
    // the action arrives.
    s->setfocus(found);
    tbasiccontrol::putautoval(found, action, -1, true);
    s->repaintall();
  } catch (...) {
  }
}

}  // namespace

void gui__focusnext() { movefocus(true, 14); }
void gui__focusprevious() { movefocus(false, 15); }
void gui__focusnextpane() { movefocus(true, 16); }
void gui__focusprevpane() { movefocus(false, 17); }

bool gui__accessactive() { return gui__access().active(); }

void gui__accessstatus(bool withindicators, std::string& out) { gui__access().status(withindicators, out); }

int32_t gui__takeaccessslot(tbasiccontrol* control) { return control ? gui__access().takeslot(control) : -1; }

// The slot is passed by reference because giving it back also resets it; with a nil control it
// keeps its value.
void gui__freeaccessslot(tbasiccontrol* control, int32_t& slot) {
  if (control) gui__access().freeslot(control, slot);
}

bool gui__answergetobject(tbasicsystem* system, WPARAM wp, LPARAM lp, LRESULT& result) {
  return system && gui__access().getobject(system, wp, lp, result);
}

void gui__installaccess() {
  // With the switch off the seam's start forms are the bridge's answers: nothing to install.
  if constexpr (gui__accessibilitysupport) gui__accessbridge<true>::install();
}

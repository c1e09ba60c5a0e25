// The accessibility bridge built with its switch on, as a program that wants it would build it
// (the player builds it off). Checked: every control gets an accessible object of its own that
// answers for it (its name, its own children, its parent) and gives it up when freed; WM_GETOBJECT
// is answered with the main window's object while the setting allows it and marks the bridge
// active for five seconds; the navigation keys move the focus round the controls (wrapping, kept
// inside a modal window), act on the focused one, and leave an editable text its keys.
#include "accesstest.h"
#include "wendgui/accessbridge.h"
#include "wendgui/syssettings.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"

namespace {

using bridge = gui__accessbridge<true>;

using focusable = gui__focusable;

class AccessOn : public AccessTest {
 protected:
  focusable* w = nullptr;
  void SetUp() override {
    AccessTest::SetUp();
    app__hooktable t = app__gethooks();
    gui__installsettings(t);
    gui__loadsyssettings();
    setmode(1);
    bridge::install();
    gui__accessseam a = gui__access();
    a.takestyping = [](tbasiccontrol* c) {
      auto* f = dynamic_cast<focusable*>(c);
      return f && f->typing;
    };
    gui__setaccessseam(a);
    obj__freeandnil(sys);  // made again with the bridge in place
    sys = obj__make<tbasicsystem>(800, 600);
    w = dynamic_cast<focusable*>(make(sys, "w", false));
    w->setwindowkind(1);
    sys->mainwindow_ = w;  // no panel class here: w stands for the main window
  }
  void TearDown() override {
    obj__freeandnil(sys);
    bridge::stop();
    AccessTest::TearDown();
  }
  void setmode(int32_t mode) {
    gui__sysstore()->setint("accessibility", mode);
    gui__applysettings();
  }
  // A key as the input delivery offers it to the bridge first; true when the bridge took it.
  bool key(int32_t code, bool shift = false) {
    sys->keycode = code;
    sys->shiftdown = shift;
    const bool taken = gui__accesskey(sys, gui__isshortcut(code));
    sys->keycode = 100000;
    sys->shiftdown = false;
    return taken;
  }
  static std::string nameof(IDispatch* d) {
    if (!d) return "(none)";
    IAccessible* a = nullptr;
    if (d->QueryInterface(IID_IAccessible, (void**)&a) != S_OK || !a) return "(not accessible)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR b = nullptr;
    if (a->get_accName(self, &b) != S_OK || !b) return "(no name)";
    std::string out;
    for (const OLECHAR* p = b; *p; ++p) out += (char)*p;
    win____SysFreeString(b);
    return out;
  }
  // The name as the object hands it over, in UTF-16.
  static std::u16string widenameof(IAccessible* a) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR b = nullptr;
    if (!a || a->get_accName(self, &b) != S_OK || !b) return u"(no name)";
    std::u16string out;
    for (const OLECHAR* p = b; *p; ++p) out += (char16_t)*p;
    win____SysFreeString(b);
    return out;
  }
};

// A control's name is Windows-1252 text; its object hands it over as the characters it stands for
// (the euro sign, curly quotes and dashes among 0x80..0x9F), not as the bytes' own values.
TEST_F(AccessOn, NamesAreHandedOverAsTheirCharacters) {
  const std::pair<std::string, std::u16string> rows[] = {
      {"Caf\xE9 \x80 5", u"Caf\u00E9 \u20AC 5"},
      {"\x93Hi\x94 \x96 \x85", u"\u201CHi\u201D \u2013 \u2026"},
      {"plain", u"plain"},
      {"", u""},
  };
  for (const auto& [name, wide] : rows) {
    focusable* c = make(w, name);
    EXPECT_EQ(widenameof(bridge::object(c->autoslot)), wide) << name;
    obj__freeandnil(c);
  }
}

TEST_F(AccessOn, EachControlHasAnObjectThatAnswersForItUntilItIsFreed) {
  focusable* a = make(w, "a");
  focusable* b = make(w, "b");
  make(b, "b1");
  ASSERT_GE(a->autoslot, 0);
  ASSERT_NE(a->autoslot, b->autoslot);
  IAccessible* wa = bridge::object(w->autoslot);
  EXPECT_EQ(nameof(wa), "w");
  EXPECT_EQ(nameof(bridge::object(b->autoslot)), "b");
  // Children by position in the control's own child list, not by table index.
  VARIANT id{};
  id.vt = VT_I4;
  IDispatch* child = nullptr;
  id.lVal = 2;
  EXPECT_EQ(wa->get_accChild(id, &child), S_OK);
  EXPECT_EQ(nameof(child), "b");
  id.lVal = 3;  // w has two children
  wa->get_accChild(id, &child);
  EXPECT_EQ(child, nullptr);
  id.lVal = CHILDID_SELF;
  wa->get_accChild(id, &child);
  EXPECT_EQ(child, wa);
  IDispatch* parent = nullptr;
  EXPECT_EQ(bridge::object(b->autoslot)->get_accParent(&parent), S_OK);
  EXPECT_EQ(nameof(parent), "w");
  LONG n = -1;
  wa->get_accChildCount(&n);
  EXPECT_EQ(n, sys->controlcount);
  // Interfaces, counts and the members that have nothing to say.
  void* out = nullptr;
  EXPECT_EQ(wa->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(wa->AddRef(), 2u);
  EXPECT_EQ(wa->Release(), 1u);
  VARIANT role{};
  EXPECT_EQ(wa->get_accRole(id, &role), E_INVALIDARG);
  EXPECT_EQ(wa->accDoDefaultAction(id), DISP_E_MEMBERNOTFOUND);
  // Freed: its slot answers with the fallback object, which answers for nothing.
  const int32_t slot = a->autoslot;
  obj__freeandnil(a);
  IAccessible* gone = bridge::object(slot);
  EXPECT_NE(gone, nullptr);
  EXPECT_EQ(nameof(gone), "(no name)");
  EXPECT_EQ(gone->get_accParent(&parent), S_FALSE);
}

TEST_F(AccessOn, SlotsRunOutAtAThousandAndAControlAsksAgainForItsOwn) {
  // Stand-ins that only need an identity: the slots hold the control, nothing more.
  std::vector<tbasiccontrol> others(1000);
  int32_t taken = 0, refused = 0;
  for (tbasiccontrol& c : others) (bridge::takeslot(&c) >= 0 ? taken : refused)++;
  EXPECT_EQ(taken + refused, 1000);
  EXPECT_GE(refused, 1);  // w and the system's own controls hold slots too
  EXPECT_EQ(bridge::takeslot(w), w->autoslot);  // the slot it already has
  int32_t slot = -5;
  for (tbasiccontrol& c : others) bridge::freeslot(&c, slot);
  EXPECT_EQ(slot, -1);
  EXPECT_GE(make(w, "again")->autoslot, 0);
}

TEST_F(AccessOn, GetObjectIsAnsweredWhileTheSettingAllowsAndKeepsTheBridgeActive) {
  std::string status;
  setmode(0);
  gui__accessstatus(false, status);
  EXPECT_EQ(status, "Offline");  // automatic, and nobody asked yet
  setmode(1);
  const LRESULT r = win____SendMessageA(sys->handle, WM_GETOBJECT, 0, (LPARAM)(LONG)OBJID_CLIENT);
  EXPECT_EQ(r, 0);  // the layer hands no reference out on this system: "not available"
  gui__accessupkeep();
  EXPECT_TRUE(gui__accessactive());
  gui__accessstatus(false, status);
  EXPECT_EQ(status, "Active");
  setmode(2);
  gui__accessstatus(true, status);
  EXPECT_EQ(status, "Active, Indicators Hidden");
  setmode(1);
  advance(5001);
  gui__accessupkeep();
  gui__accessstatus(false, status);
  EXPECT_EQ(status, "Idle");
  // Other object ids and the "Disable" setting get the default handling.
  LRESULT result = 0;
  EXPECT_FALSE(gui__answergetobject(sys, 0, 12, result));
  setmode(3);
  EXPECT_FALSE(gui__answergetobject(sys, 0, (LPARAM)(LONG)OBJID_CLIENT, result));
  gui__accessstatus(false, status);
  EXPECT_EQ(status, "Disabled");
  EXPECT_FALSE(key(100002));  // nor are keys taken
}

TEST_F(AccessOn, KeysMoveTheFocusAndActOnTheFocusedControl) {
  focusable* a = make(w, "a");
  make(w, "skip", false);
  focusable* c = make(w, "c");
  sys->setfocus(c);
  EXPECT_TRUE(key(100002));  // Tab from the last wraps to the first
  EXPECT_EQ(focusedname(), "a");
  EXPECT_TRUE(key(100002, true));  // Shift+Tab from the first wraps to the last
  EXPECT_EQ(focusedname(), "c");
  log.clear();
  EXPECT_TRUE(key(100001));  // Enter: the default action
  EXPECT_TRUE(key(100022));  // Up where the control cannot move up: leave towards the previous one
  c->canup = true;
  EXPECT_TRUE(key(100022));
  EXPECT_TRUE(key(100030));
  EXPECT_TRUE(key(100106));  // F6: the next pane
  EXPECT_EQ(log, (std::vector<std::string>{"c 10", "c 24", "c 22", "c 18", "a 16"}));
  EXPECT_FALSE(key('x'));  // other keys go on to the controls
  // An editable text keeps its keys.
  a->typing = true;
  sys->setfocus(a);
  EXPECT_FALSE(key(100002));
  EXPECT_FALSE(key(32));
  EXPECT_EQ(focusedname(), "a");

  // Inside a modal window the focus never leaves it.
  focusable* dialog = make(sys, "dialog", false);
  dialog->setwindowkind(4);
  focusable* one = make(dialog, "one");
  make(dialog, "two");
  sys->setfocus(one);
  EXPECT_TRUE(key(100002));
  EXPECT_EQ(focusedname(), "two");
  EXPECT_TRUE(key(100002));
  EXPECT_EQ(focusedname(), "one");
}

}  // namespace

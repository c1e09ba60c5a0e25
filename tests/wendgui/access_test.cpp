// Answer records read as bool and integer, help texts flattened to one line, Tab-style focus
// moves (wrapping, kept inside a modal window, telling the control how the focus came) and the
// status of the accessibility bridge, which this program leaves out.
#include "accesstest.h"
#include "wendgui/access.h"
#include "wendgui/syssettings.h"

namespace {

using focusable = gui__focusable;
using Access = AccessTest;

TEST(AccessAnswers, RecordsReadAsBoolAndInteger) {
  struct row {
    uint8_t kind;
    bool b;
    int32_t i;
    const char* text;
    tarea area;
    bool asbool;
    int32_t asint;
  } rows[] = {
      {0, true, 5, "7", {0, 0, 9, 9}, false, 0},  // no answer, whatever the fields hold
      {1, true, 0, "", {0, 0, -1, -1}, true, 1},
      {1, false, 9, "", {0, 0, -1, -1}, false, 0},
      {2, false, -3, "", {0, 0, -1, -1}, true, -3},
      {2, true, 0, "", {0, 0, -1, -1}, false, 0},
      {3, false, 0, "42", {0, 0, -1, -1}, true, 42},
      {3, false, 0, "0", {0, 0, -1, -1}, false, 0},
      {3, false, 0, "", {0, 0, -1, -1}, false, 0},
      {4, false, 0, "", {1, 1, 5, 5}, true, 0},
      {4, false, 0, "", {1, 1, 1, 5}, false, 0},  // no width
  };
  for (const row& r : rows) {
    tautoval v;
    v.kind = r.kind;
    v.boolvalue = r.b;
    v.intvalue = r.i;
    v.text = r.text;
    v.area = r.area;
    EXPECT_EQ(gui__autovalbool(v), r.asbool) << (int)r.kind << " " << r.text;
    EXPECT_EQ(gui__autovalint(v), r.asint) << (int)r.kind << " " << r.text;
  }
  tautoval v;
  v.answertext("x");
  EXPECT_EQ(v.kind, 3);
  v.answerrect(tarea{0, 0, 3, 3});
  EXPECT_EQ(v.kind, 4);
  v.noanswer();
  EXPECT_FALSE(v.answered());
}

TEST(AccessAnswers, HintsFlattenToOneLine) {
  const std::pair<const char*, const char*> rows[] = {
      {"Play|Start playing", "Play Start playing"},
      {"Title|*|Line one|Line two", "Title Line one Line two"},
      {"|*||", "  "},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [in, want] : rows) EXPECT_EQ(gui__flattenhint(in), want) << in;
}

TEST_F(Access, TabWrapsAndTellsTheControlHowTheFocusCame) {
  focusable* w = make(sys, "w", false);
  w->setwindowkind(1);
  focusable* a = make(w, "a");
  make(w, "skip", false);
  focusable* c = make(w, "c");
  focusable* hidden = make(w, "hidden");
  hidden->setvisible(false);
  sys->setfocus(a);
  gui__focusnext();
  EXPECT_EQ(focusedname(), "c");
  EXPECT_EQ(log, (std::vector<std::string>{"c 14"}));
  gui__focusnext();  // from the last one back to the first
  EXPECT_EQ(focusedname(), "a");
  gui__focusprevious();
  EXPECT_EQ(focusedname(), "c");
  EXPECT_EQ(log.back(), "c 15");
  gui__focusnextpane();
  EXPECT_EQ(log.back(), "a 16");
  EXPECT_EQ(sys->repaintlevel, 2);
  // The only control that can take the focus takes it again.
  c->takes = false;
  log.clear();
  gui__focusnext();
  EXPECT_EQ(focusedname(), "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a 14"}));
}

TEST_F(Access, InsideAModalWindowTheFocusNeverLeavesIt) {
  focusable* w = make(sys, "w", false);
  w->setwindowkind(1);
  make(w, "outside");
  focusable* dialog = make(sys, "dialog", false);
  dialog->setwindowkind(4);
  focusable* one = make(dialog, "one");
  make(dialog, "two");
  sys->setfocus(one);
  gui__focusnext();
  EXPECT_EQ(focusedname(), "two");
  gui__focusnext();
  EXPECT_EQ(focusedname(), "one");
  gui__focusprevious();
  EXPECT_EQ(focusedname(), "two");
}

TEST_F(Access, WithoutTheBridgeNothingIsHandedOutOrTaken) {
  std::string s;
  gui__accessstatus(true, s);
  EXPECT_EQ(s, "Disabled");
  EXPECT_FALSE(gui__accessactive());
  focusable* c = make(sys, "c");
  EXPECT_EQ(c->autoslot, -1);
  LRESULT r = 7;
  EXPECT_FALSE(gui__answergetobject(sys, 0, (LPARAM)(LONG)OBJID_CLIENT, r));
  EXPECT_EQ(win____SendMessageA(sys->handle, WM_GETOBJECT, 0, (LPARAM)(LONG)OBJID_CLIENT), 0);
  sys->setfocus(c);
  sys->keycode = 100002;  // Tab goes on to the focused control
  EXPECT_FALSE(gui__accesskey(sys, false));
  sys->keycode = 100106;
  EXPECT_FALSE(gui__accesskey(sys, true));
  sys->keycode = 100000;
}

}  // namespace

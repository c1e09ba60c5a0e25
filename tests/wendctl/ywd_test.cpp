// The rich-text control: a read-only viewer passes only the find keys and copy to its engine and
// offers a short menu; undo items follow the undo switch; a load with a top line brings it to the
// top once layout reaches it; revert asks first; accessibility moves the caret within the text;
// typing and a click reach the engine through the control's input slots.
#include "ctltest.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"
#include "wendtext/wendtext.h"

namespace {

class Ywd : public CtlTest {
 protected:
  tbasicywd* make(const std::string& text, bool viewer = false) {
    auto* v = new tbasicywd();
    v->create(main);
    v->setbounds(tarea{10, 10, 409, 209});
    v->layout();
    tstr8* b = str__newtext(text);
    v->loaddata(b);
    obj__freeandnil(b);
    if (viewer) v->makeviewer();
    sys->setfocus(v);
    v->tick(true);
    return v;
  }
  static std::vector<std::string> menu(tbasicywd* v) {
    tstr8* data = str__new();
    gui__menustart(data);
    int32_t placement = 0;
    std::string name;
    v->fillpopup("", data, placement, name);
    gui__menufinish(data);
    std::vector<std::string> out;
    for (int32_t i = 0; i < gui__menucount(data); ++i) {
      tmenuitem it;
      if (gui__menureaditem(data, i, it)) out.push_back(it.caption + (it.heading || it.enabled ? "" : "(off)"));
    }
    obj__freeandnil(data);
    EXPECT_EQ(name, "ywd2.1");
    return out;
  }
  bool shortcut(tbasicywd* v, int32_t code) {
    sys->keycode = code;
    const bool r = v->keyboard();
    sys->keycode = 100000;
    return r;
  }
};

TEST_F(Ywd, ViewerPassesOnlyFindAndCopyAndOffersAShortMenu) {
  clip__registerformats();
  tbasicywd* v = make("read me only", true);
  EXPECT_EQ(menu(v), (std::vector<std::string>{"Edit", "Copy(off)", "Copy All", "Select All"}));
  EXPECT_FALSE(shortcut(v, 100566));  // Ctrl+B
  EXPECT_FALSE(shortcut(v, 100580));  // Ctrl+P
  v->engine->selectall();
  EXPECT_TRUE(shortcut(v, 100567));   // Ctrl+C
  EXPECT_TRUE(shortcut(v, 100104));   // F4 names the engine the find target
  EXPECT_EQ(gui__findtarget(), v->engine);
  v->tick(true);
  std::string text;
  EXPECT_TRUE(clip__gettext(text));
  EXPECT_EQ(text, "read me only");
  key(v, 'x');
  v->tick(true);
  EXPECT_EQ(v->engine->chars->text(), "read me only\n");
  gui__setfindtarget(nullptr);
  gui__setfindrequest("");
}

TEST_F(Ywd, MenuFollowsUndoAndFormatting) {
  tbasicywd* v = make("words");
  std::vector<std::string> m = menu(v);
  EXPECT_EQ(m[1], "Redo(off)");
  EXPECT_EQ(m[2], "Undo(off)");
  v->setundo(false);
  m = menu(v);
  EXPECT_EQ(m[1], "Cut(off)");
  v->setfont(2, 0, true);
  m = menu(v);
  EXPECT_NE(std::find(m.begin(), m.end(), "Style"), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "Alignment"), m.end());
  EXPECT_EQ(m.back(), "Lower Case(off)");
  // Typing through the input slot, then the commands.
  v->setundo(true);
  v->engine->setcaret(6);
  key(v, '!');
  v->tick(true);
  EXPECT_EQ(v->engine->chars->text(), "words!\n");
  EXPECT_EQ(menu(v)[2], "Undo");
  EXPECT_TRUE(v->popupcommand(v, "", 0, "ywd.selectall", 0));
  EXPECT_TRUE(v->popupcommand(v, "", 0, "ywd.bold", 0));
  EXPECT_TRUE(v->engine->styles[v->engine->slotat(1)].bold);
  EXPECT_FALSE(v->popupcommand(v, "", 0, "nav.up", 0));
}

TEST_F(Ywd, LoadWithATopLineBringsItToTheTopOnceLaidOut) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  tbasicywd* v = make("");
  tstr8* b = str__newtext(text);
  v->loaddatapos(b, -1, 5);
  obj__freeandnil(b);
  for (int i = 0; i < 5; ++i) v->tick(true);
  EXPECT_EQ(v->topline(), 5);
  // A topic further down: its line comes to the top.
  v->scrolltopos(v->engine->linestart(120) + 2);
  v->tick(true);
  EXPECT_EQ(v->topline(), 120);
}

TEST_F(Ywd, AccessibilityMovesTheCaretWithinTheText) {
  tbasicywd* v = make("abcdef");
  v->engine->setcaret(3);
  const auto act = [&](int32_t code) {
    tautoval a;
    a.code = code;
    a.action = true;
    v->getautoval(a);
    return v->engine->caret;
  };
  EXPECT_EQ(act(20), 4);
  EXPECT_EQ(act(21), 3);
  EXPECT_EQ(act(18), 1);
  EXPECT_EQ(act(21), 1);
  EXPECT_EQ(act(19), 7);
  EXPECT_EQ(act(20), 7);
  tautoval q;
  q.code = 3;
  v->getautoval(q);
  EXPECT_EQ(q.text, "textbox");
  q = tautoval();
  q.code = 9;
  v->getautoval(q);
  EXPECT_EQ(q.intvalue, 7);
}

TEST_F(Ywd, RevertAsksFirst) {
  tbasicywd* v = make("original");
  tstr8* keep = str__newtext("original");
  v->setoriginal(keep, true);
  obj__freeandnil(keep);
  v->engine->setcaret(1);
  key(v, 'X');
  v->tick(true);
  EXPECT_EQ(menu(v)[1], "Revert...");
  ASSERT_EQ(v->engine->chars->text(), "Xoriginal\n");
  int asked = 0;
  gui__dialogseam d = gui__dialogs();
  static int* counter = nullptr;
  counter = &asked;
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string& ok, const std::string&) {
    ++*counter;
    return text == "Revert to original text and discard any changes?" && ok == "Revert";
  };
  const gui__dialogseam saved = gui__dialogs();
  gui__setdialogseam(d);
  EXPECT_TRUE(v->popupcommand(v, "", 0, "ywd.revert", 0));
  gui__setdialogseam(saved);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(v->engine->chars->text(), "original\n");
}

// Clearing or deleting everything asks first unless something could bring the text back: the
// original kept for Revert, or undo for a deletion (clearing all empties the undo history).
TEST_F(Ywd, EmptyingAsksWhenNothingCouldBringTheTextBack) {
  static std::vector<std::string>* asked = nullptr;
  std::vector<std::string> questions;
  asked = &questions;
  gui__dialogseam d = gui__dialogs();
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string&, const std::string&) {
    asked->push_back(text);
    return false;  // the user declines
  };
  const gui__dialogseam saved = gui__dialogs();
  gui__setdialogseam(d);
  struct tcase {
    const char* code;
    bool undo, original;
    const char* question;  // asked, and so declined and the text kept; empty for none
  } cases[] = {{"ywd.clearall", true, false, "Clear all?"}, {"ywd.clearall", false, false, "Clear all?"},
               {"ywd.clearall", false, true, ""},           {"ywd.deleteall", true, false, ""},
               {"ywd.deleteall", false, false, "Delete all?"}, {"ywd.deleteall", false, true, ""}};
  for (const tcase& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.undo ? " undo" : "") + (c.original ? " original" : ""));
    tbasicywd* v = make("keep me");
    v->engine->setundo(c.undo);
    if (c.original) {
      tstr8* keep = str__newtext("keep me");
      v->setoriginal(keep, true);
      obj__freeandnil(keep);
    }
    questions.clear();
    EXPECT_TRUE(v->popupcommand(v, "", 0, c.code, 0));
    const bool ask = *c.question != 0;
    EXPECT_EQ(questions, ask ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    EXPECT_EQ(v->engine->chars->text(), ask ? "keep me\n" : "\n");
    obj__freeandnil(v);
  }
  gui__setdialogseam(saved);
}

}  // namespace

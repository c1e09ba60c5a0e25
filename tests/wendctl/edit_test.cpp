// The edit box through its public operations and the keys and clicks the window system delivers:
// typing at the end, Back and the swap undo, pasting many lines, the length limit, the clipboard
// and case commands, password and list modes, the visit command, the caret and what is painted.
#include <functional>

#include "ctltest.h"
#include "shot.h"
#include "platform/core/testing_files.h"
#include "wendgui/clipboard.h"
#include "wendgui/menudata.h"
#include "wendroot/str.h"

namespace {

constexpr int32_t kback = 100004, kdelete = 100003, kenter = 100001, ktab = 100002;

class Edit : public CtlTest {
 public:
  int32_t changes = 0, buttons = 0, enters = 0;

 protected:
  tbasicedit* box = nullptr;
  void SetUp() override {
    CtlTest::SetUp();
    box = dynamic_cast<tbasicedit*>(main->newedit("Type here", "A hint"));
    ASSERT_NE(box, nullptr);
    box->onchange = tnotifyevent::bindfn<&Edit::count<&Edit::changes>>(this);
    box->onbutton = tnotifyevent::bindfn<&Edit::count<&Edit::buttons>>(this);
    box->onenter = tnotifyevent::bindfn<&Edit::count<&Edit::enters>>(this);
    box->setbounds(tarea{20, 20, 219, 19 + box->wantedheight(200)});
  }
  template <int32_t Edit::*field>
  static void count(void* d, tobjectex*) {
    ++(static_cast<Edit*>(d)->*field);
  }
  void type(const std::string& s) {
    for (unsigned char c : s) EXPECT_TRUE(key(box, c));
  }
  // A Ctrl+letter shortcut as the window system hands it to the focused box.
  bool ctrl(char letter) {
    sys->keycode = edit__ctrl(letter);
    const bool r = box->keyboard();
    sys->keycode = 100000;
    return r;
  }
  std::vector<std::string> menucodes() {
    tstr8* data = str__new();
    gui__menustart(data);
    int32_t placement = 1;
    std::string memory;
    box->fillpopup("", data, placement, memory);
    gui__menufinish(data);
    EXPECT_EQ(memory, "edit.1");
    std::vector<std::string> codes;
    tmenuitem it;
    for (int32_t i = 0; i < gui__menucount(data); ++i)
      if (gui__menureaditem(data, i, it)) codes.push_back(it.code + (it.enabled ? "" : "(off)"));
    str__free(data);
    return codes;
  }
  static std::string clipboard() {
    std::string t;
    return clip__gettext(t) ? t : std::string("<none>");
  }
};

TEST_F(Edit, TypingBackAndTheSwapUndo) {
  type("ab");
  EXPECT_EQ(box->text, "ab");
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(key(box, kback));
  EXPECT_EQ(box->text, "a");
  // The undo point was made by the first deletion: both characters come back, and a second undo
  // swaps again.
  EXPECT_TRUE(ctrl('U'));
  EXPECT_EQ(box->text, "ab");
  EXPECT_TRUE(ctrl('U'));
  EXPECT_EQ(box->text, "a");
  // After an undo typing makes a new point even though the last one was made by typing too.
  type("xy");
  EXPECT_EQ(box->undotext, "a");
  EXPECT_TRUE(ctrl('U'));
  EXPECT_EQ(box->text, "a");
  // Tab appends a tab; Enter fires the event; Delete removes the last character, or with
  // `deleteclears` empties the box.
  key(box, ktab);
  EXPECT_EQ(box->text, "a\t");
  key(box, kenter);
  EXPECT_EQ(enters, 1);
  key(box, kdelete);
  EXPECT_EQ(box->text, "a");
  box->deleteclears = true;
  type("bc");
  key(box, kdelete);
  EXPECT_EQ(box->text, "");
  // Keys are consumed by a read-only or disabled box without a change.
  box->settext("keep");
  box->readonly = true;
  EXPECT_TRUE(key(box, 'z'));
  box->readonly = false;
  box->setenabled(false);
  EXPECT_TRUE(key(box, kback));
  EXPECT_EQ(box->text, "keep");
}

TEST_F(Edit, SetTextKeepsTheFirstNonEmptyLineAndTheLengthLimit) {
  struct {
    std::string in, out;
  } cases[] = {
      {"\r\n\r\nxyz\r\nq", "xyz"}, {"\n\nab\ncd", "ab"},   {"\r\rone\rtwo", "one"},
      {"\n\r\n\rlf-cr\n\rx", "lf-cr"}, {"\r\n\n\r", ""}, {"plain", "plain"},
  };
  for (const auto& c : cases) {
    box->settext(c.in);
    EXPECT_EQ(box->text, c.out) << c.in;
  }
  // Setting the same bytes again reports no change.
  changes = 0;
  box->settext("plain\r\nrest");
  EXPECT_EQ(changes, 0);
  // Pasting many lines from the clipboard: the first non-empty one, and a new undo point.
  ASSERT_TRUE(clip__settext("\r\n\r\nfrom clip\r\nsecond"));
  EXPECT_TRUE(box->popupcommand(box, "", 0, "edit.paste", 0));
  EXPECT_EQ(box->text, "from clip");
  EXPECT_TRUE(box->popupcommand(box, "", 0, "edit.undo", 0));
  EXPECT_EQ(box->text, "plain");
  // Pasting after the text keeps the first non-empty line of the whole.
  EXPECT_TRUE(box->popupcommand(box, "", 0, "edit.pasteafter", 0));
  EXPECT_EQ(box->text, "plain");
  ASSERT_TRUE(clip__settext(" after"));
  EXPECT_TRUE(box->popupcommand(box, "", 0, "edit.pasteafter", 0));
  EXPECT_EQ(box->text, "plain after");

  box->settext("");
  box->maxlength = 3;
  type("abcd");  // the fourth key is still handled
  EXPECT_EQ(box->text, "abc");
  box->settext("123456");
  EXPECT_EQ(box->text, "123");
}

TEST_F(Edit, ClipboardAndCaseCommands) {
  box->settext("Hello <b>wide</b>\tworld");
  EXPECT_TRUE(ctrl('C'));
  EXPECT_EQ(clipboard(), "Hello <b>wide</b>\tworld");
  struct {
    std::string code, out;
  } cases[] = {
      {"edit.upper", "HELLO <B>WIDE</B>\tWORLD"}, {"edit.lower", "hello <b>wide</b>\tworld"},
      {"edit.name", "Hello <B>Wide</B>\tWorld"},  {"edit.rem<>", "Hello bwide/b\tworld"},
      {"edit.remspace", "Hello<b>wide</b>\tworld"}, {"edit.remtab", "Hello <b>wide</b>world"},
      {"edit.rembin", "Hello <b>wide</b>world"},
  };
  for (const auto& c : cases) {
    box->settext("Hello <b>wide</b>\tworld");
    box->undokind = 0;
    EXPECT_TRUE(box->popupcommand(box, "", 0, c.code, 0)) << c.code;
    EXPECT_EQ(box->text, c.out) << c.code;
    // A transform is undone in one step.
    box->undo();
    EXPECT_EQ(box->text, "Hello <b>wide</b>\tworld") << c.code;
  }
  // Cut puts the text on the clipboard and empties the box; Delete All empties it with an undo.
  EXPECT_TRUE(ctrl('T'));
  EXPECT_EQ(box->text, "");
  EXPECT_EQ(clipboard(), "Hello <b>wide</b>\tworld");
  box->settext("gone");
  EXPECT_TRUE(ctrl('D'));
  EXPECT_EQ(box->text, "");
  box->undo();
  EXPECT_EQ(box->text, "gone");
  // "edit.flush" empties the box and forgets the undo.
  box->popupcommand(box, "", 0, "edit.flush", 0);
  EXPECT_FALSE(box->canundo());
  // Unknown codes are not handled; keys without a command are not shortcuts of the box.
  EXPECT_FALSE(box->popupcommand(box, "", 0, "edit.nothing", 0));
  EXPECT_FALSE(ctrl('Q'));

  // The menu offers what can be done now.
  box->settext("");
  clip__settext("x");
  std::vector<std::string> m = menucodes();
  EXPECT_EQ(m, std::vector<std::string>({"edit.undo(off)", "edit.cuttxt(off)", "edit.copytxt(off)", "edit.paste",
                                         "edit.pasteafter", "edit.clear(off)", "edit.upper(off)", "edit.lower(off)",
                                         "edit.name(off)", "edit.rem<>(off)", "edit.remspace(off)",
                                         "edit.remtab(off)", "edit.rembin(off)"}));
}

TEST_F(Edit, PasswordModeMasksAndNeverReachesTheClipboard) {
  box->setpasswordmode();
  EXPECT_TRUE(box->hasbutton);
  EXPECT_EQ(box->buttonhint, "Toggle password display");
  ASSERT_TRUE(clip__settext("before"));
  type("s3cret");
  EXPECT_TRUE(ctrl('C'));
  EXPECT_EQ(clipboard(), "before");
  EXPECT_TRUE(ctrl('T'));
  EXPECT_EQ(clipboard(), "before");
  EXPECT_EQ(box->text, "s3cret");  // nothing was cut
  // Ctrl+D does nothing in password mode and the menu has no "Delete All"; it has the show and
  // clear items instead, and copy and cut stay off.
  EXPECT_FALSE(ctrl('D'));
  EXPECT_EQ(box->text, "s3cret");
  std::vector<std::string> m = menucodes();
  EXPECT_EQ(std::count(m.begin(), m.end(), "edit.clear"), 0);
  EXPECT_EQ(std::count(m.begin(), m.end(), "edit.copytxt(off)"), 1);
  EXPECT_EQ(std::count(m.begin(), m.end(), "edit.cuttxt(off)"), 1);
  EXPECT_EQ(std::count(m.begin(), m.end(), "edit.togglepass"), 1);
  EXPECT_EQ(std::count(m.begin(), m.end(), "edit.clearpass"), 1);

  // Painted as stars until the button shows the password.
  paint();
  int32_t shows = 0;
  box->onshowpassword = tnotifyevent::bindfn<&Edit::count<&Edit::changes>>(this);
  changes = 0;
  ASSERT_GT(box->buttonrect.right, box->buttonrect.left);
  const int32_t bx = box->area.left + (box->buttonrect.left + box->buttonrect.right) / 2;
  const int32_t by = box->area.top + (box->buttonrect.top + box->buttonrect.bottom) / 2;
  box->onbutton = {};
  click(box, bx, by);
  EXPECT_TRUE(box->showpassword);
  shows = changes;
  EXPECT_EQ(shows, 1);
  click(box, bx, by);
  EXPECT_FALSE(box->showpassword);
}

TEST_F(Edit, StarsAreDrawnForAHiddenPassword) {
  // The same box painted with the stars and with the clear text: the hidden one shows one star per
  // character, so the two paints differ, and a clear box with the text "******" paints exactly
  // like the hidden one.
  auto inkof = [&](const std::string& text, bool pass, bool show) {
    box->setvisible(true);
    box->password = pass;
    box->hasbutton = false;
    box->buttonicon = 0;
    box->showpassword = show;
    box->settext(text);
    paint();
    std::vector<uint32_t> px;
    for (int32_t y = box->area.top; y <= box->area.bottom; ++y)
      for (int32_t x = box->area.left; x <= box->area.right; ++x) px.push_back(back(x, y));
    return px;
  };
  const auto hidden = inkof("abcdef", true, false);
  const auto stars = inkof("******", false, false);
  const auto clear = inkof("abcdef", false, false);
  EXPECT_EQ(hidden, stars);
  EXPECT_NE(hidden, clear);
}

TEST_F(Edit, ListModeClickAnywhereRunsTheButtonOnce) {
  box->setlistmode();
  box->settext("Pictures (*.png;*.jpg)");
  paint();
  click(box, box->area.left + 10, (box->area.top + box->area.bottom) / 2);
  EXPECT_EQ(buttons, 1);
  // Typing does nothing in list mode, and its menu is not offered.
  EXPECT_TRUE(key(box, 'x'));
  EXPECT_EQ(box->text, "Pictures (*.png;*.jpg)");
  EXPECT_FALSE(box->popupallowed);
  // A right click is no button click.
  press(box, box->area.left + 10, box->area.top + 5, 3);
  release(box, box->area.left + 10, box->area.top + 5);
  EXPECT_EQ(buttons, 1);
}

TEST_F(Edit, LongTextShowsItsEndOrInListModeItsStart) {
  // "W", 98 blanks, "W": scrolled to its end only the last W shows, at the right; from its start
  // only the first, at the left.
  const std::string text = "W" + std::string(98, ' ') + "W";
  auto inkcolumns = [&](bool left) {
    box->leftaligned = left;
    box->settext(text);
    paint();
    ctl__shot(sys, box->area, "ctl_edit", left ? "longtext-start" : "longtext-end");
    tpaintinfo pi;
    box->getpaintinfo(pi);
    int32_t first = -1, last = -1;
    const uint32_t bg = rgb(pi.back);
    for (int32_t x = box->area.left + pi.border + 1; x < box->area.right - pi.border; ++x)
      for (int32_t y = box->area.top + box->height() / 4; y < box->area.bottom - box->height() / 4; ++y)
        if (back(x, y) != bg) {
          if (first < 0) first = x - box->area.left;
          last = x - box->area.left;
          break;
        }
    return std::make_pair(first, last);
  };
  const int32_t w = box->width();
  auto end = inkcolumns(false);
  EXPECT_GT(end.first, w / 2);
  auto start = inkcolumns(true);
  EXPECT_GE(start.first, 0);
  EXPECT_LT(start.second, w / 2);
}

TEST_F(Edit, VisitOpensOnlyPlainWebAddressesAsOneArgument) {
  std::vector<std::vector<std::string>> spawned;
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return true;
  });
  struct {
    std::string text;
    bool opens;
  } cases[] = {
      {"HTTP://example.org/a?b=c", true}, {"https://example.org", true},   {"ftp://example.org", false},
      {"http://", false},                 {"http://a b", false},           {"http://x\"y", false},
      {"https://x/\x01", false},          {"example.org", false},          {"http://-h", true},
  };
  for (const auto& c : cases) {
    spawned.clear();
    box->settext(c.text);
    EXPECT_TRUE(box->popupcommand(box, "", 0, "edit.visit", 0)) << c.text;
    EXPECT_EQ(spawned.size(), c.opens ? 1u : 0u) << c.text;
    if (c.opens && spawned.size() == 1) {
      EXPECT_EQ(spawned[0], std::vector<std::string>({"xdg-open", c.text}));
    }
  }
  plat__testshellspawn(nullptr);
  // A web address offers the visit item first.
  box->settext("https://example.org");
  EXPECT_EQ(menucodes().front(), "edit.visit");
}

TEST_F(Edit, CaretHoldsAfterAChangeThenBlinksWhileFocused) {
  EXPECT_FALSE(box->caretvisible());
  sys->setfocus(box);
  type("a");
  EXPECT_TRUE(box->caretvisible());
  // Held for 750 ms after the change; then it follows the blink phase, which turns every 600 ms.
  run({box}, 700);
  EXPECT_TRUE(box->caretvisible());
  int32_t on = 0, off = 0;
  for (int i = 0; i < 40; ++i) {
    run({box}, 100);
    (box->caretvisible() ? on : off)++;
  }
  EXPECT_GT(on, 10);
  EXPECT_GT(off, 10);
  // The blink is timed work only while the box can show a caret.
  EXPECT_LT(box->timerdue(clockms), INT64_MAX);
  sys->setfocus(nullptr);
  EXPECT_FALSE(box->caretvisible());
  EXPECT_EQ(box->timerdue(clockms), INT64_MAX);
}

TEST_F(Edit, LabelRowDoublesTheHeightAndTheIconIsClickable) {
  const int32_t one = box->wantedheight(200);
  box->label = "Name";
  EXPECT_EQ(box->wantedheight(200), 2 * box->lineheight());
  EXPECT_GE(one, 20 * gui__intscale());
  box->label.clear();
  int32_t icons = 0;
  box->onicon = tnotifyevent::bindfn<&Edit::count<&Edit::buttons>>(this);
  box->seticon(96);
  EXPECT_GT(box->iconwidth, 0);
  paint();
  ASSERT_GT(box->iconrect.right, box->iconrect.left);
  icons = buttons;
  click(box, box->area.left + box->iconrect.left + 1, box->area.top + box->height() / 2);
  EXPECT_EQ(buttons, icons + 1);
}

}  // namespace

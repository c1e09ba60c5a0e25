// Caret, selection and the primitive edits: typing with control bytes removed, pictures, deleting
// the selection, clearing, formatting codes and the key-code decoder.
#include "wendtext/texttest.h"

namespace {

// Each test edits a fresh engine and reads back its text, style slots or planes. Positions count
// from 1, and a document ends in a closing line feed that belongs to its length, so seven typed
// letters give a length of 8. A selection runs between caret and anchor and leaves out the
// character at its upper end. The setters change the typing style, which newly typed characters
// take, while applyformat carries it onto the selected text. The engine is made after the base
// set-up and freed before the base tear-down.
class Editing : public TextTest {
 protected:
  ttextcore* t = nullptr;
  void SetUp() override {
    TextTest::SetUp();
    t = doc__newtextcore();
    ASSERT_TRUE(t);
  }
  void TearDown() override {
    obj__freeandnil(t);
    TextTest::TearDown();
  }
  // The caret goes first, since it fixes the end the selection starts from. The character at `to`
  // stays outside: 2 to 5 covers positions 2, 3 and 4.
  void select(int32_t from, int32_t to) {
    t->setcaret(from);
    t->setselto(to);
  }
};

TEST_F(Editing, SelectionRange) {
  t->inserttext("abcdefg");
  t->caret = 5;
  t->anchor = 2;
  EXPECT_EQ(t->selstart(), 2);
  EXPECT_EQ(t->selend(), 5);
  EXPECT_EQ(t->sellen(), 3);
  EXPECT_EQ(t->selfirst(), 2);
  t->deselect();
  EXPECT_EQ(t->sellen(), 0);
  EXPECT_EQ(t->anchor, 5);
  // A target past the end stops at the closing line feed, here position 8.
  t->movecaret(100, false);
  EXPECT_EQ(t->caret, t->len());
  // With true the anchor stays where the caret was, so the move stretches a selection from 8 back
  // to 2.
  t->movecaret(2, true);
  EXPECT_EQ(t->anchor, t->len());
  EXPECT_EQ(t->paraend(3), t->len());
  EXPECT_EQ(t->paraend(0), 1);
}

TEST_F(Editing, TypingDropsControlBytesAndFollowsTheCaret) {
  // The length is given because the literal holds a zero byte, which would otherwise end the
  // string. Of the 9 bytes, CR, 1 and 0 are dropped, while tab and line feed stay, so 6 characters
  // go in and the caret ends at 7.
  t->inserttext(std::string("a\r\x01\0b\tc\nd", 9));
  EXPECT_EQ(text(t), "ab\tc\nd\n");
  EXPECT_EQ(t->caret, 7);
  EXPECT_EQ(t->anchor, 7);
  // Every typed character carries the typing style's slot.
  const int32_t slot = t->defaultstyle();
  for (int32_t p = 1; p < t->len(); ++p) EXPECT_EQ(t->slotat(p), slot);
  // Typing over a selection replaces it.
  select(2, 5);
  t->inserttext("XY");
  EXPECT_EQ(text(t), "aXY\nd\n");
  EXPECT_EQ(t->caret, 4);
  t->readonly = true;
  t->inserttext("no");
  EXPECT_EQ(text(t), "aXY\nd\n");
  // The true flag gets the text past readonly, which had just stopped the plain call.
  t->inserttextex("yes", true);
  EXPECT_EQ(text(t), "aXYyes\nd\n");
}

TEST_F(Editing, TypingStyleFollowsTheCharacterBeforeTheCaret) {
  t->setbold(true);
  t->setfontsize(30);
  t->inserttext("B");
  t->setbold(false);
  t->setfontsize(10);
  t->inserttext("n");
  // Position 2 lies just after the "B", so moving there loads that character's bold and size 30
  // into the typing style.
  t->setcaret(2);
  EXPECT_TRUE(t->bold());
  EXPECT_EQ(t->fontsize(), 30);
  t->setcaret(3);
  EXPECT_FALSE(t->bold());
  EXPECT_EQ(t->fontsize(), 10);
  // Sizes are capped at 300.
  t->setfontsize(1000);
  EXPECT_EQ(t->fontsize(), 300);
}

TEST_F(Editing, Pictures) {
  const std::string png = tw__capture("ppmmake rgb:ff/00/00 4 6 | pnmtopng");
  tstr8* b = str__newtext(png);
  t->inserttext("ab");
  t->level = 1;
  // At level 1 this call leaves the text alone, while insertimagex with its last flag true inserts
  // at the same level.
  t->insertimage(b);
  EXPECT_EQ(text(t), "ab\n");
  t->insertimagex(b, -1, false, true);
  // A picture is stored as character 0. The byte index counts from 0, so 2 is the third character,
  // after "ab".
  EXPECT_EQ(t->chars->getbyte(2), 0);
  t->level = 2;
  t->setcaret(1);
  t->insertimage(b);
  EXPECT_EQ(t->chars->getbyte(0), 0);
  EXPECT_EQ(t->caret, 2);
  tcharinfo ci;
  ASSERT_TRUE(t->charinfo2(1, 1, ci));
  EXPECT_EQ(ci.kind, 2);
  EXPECT_EQ(ci.width, 4);
  EXPECT_EQ(ci.height, 6);
  EXPECT_EQ(ci.capheight, 6);
  // The same buffer served several insertions and is still the caller's to free.
  obj__freeandnil(b);
}

TEST_F(Editing, DeleteAndClear) {
  t->inserttext("hello world");
  // Positions 6 to 11 hold " world"; 12 is the closing line feed, which remains.
  select(6, 12);
  t->delselection(true);
  EXPECT_EQ(text(t), "hello\n");
  EXPECT_EQ(t->caret, 6);
  EXPECT_EQ(t->scrollto, 6);
  t->setbold(true);
  t->clear();
  EXPECT_EQ(planes(t), std::string("\n|\0|\0", 5));
  EXPECT_FALSE(t->bold());
  // Every slot is free again but the one the emptied document's line feed names: the defaults'.
  EXPECT_EQ(t->styles[0].fontname, t->typing.fontname);
  EXPECT_EQ(t->styles[0].bold, 0);
  EXPECT_TRUE(t->styles[1].fontname.empty());
  t->clearcmd("CLEARALL");
  EXPECT_EQ(t->len(), 1);
  t->inserttext("x");
  t->clearcmd("wipe");
  EXPECT_EQ(text(t), "x\n");
}

TEST_F(Editing, FormatCodes) {
  t->inserttext("ab1\xE9 Zz");
  // Covers the first four characters. Upper-casing changes only a and b: the digit and byte E9
  // come through as they were.
  select(1, 5);
  t->applyformat(11);
  EXPECT_EQ(text(t), "AB1\xE9 Zz\n");
  select(1, 8);
  t->applyformat(12);
  EXPECT_EQ(text(t), "ab1\xE9 zz\n");
  const int32_t plain = t->slotat(1);
  select(2, 4);
  t->setbold(true);
  // Bold reaches positions 2 and 3 only, and both share one slot because their styles are equal.
  t->applyformat(2);
  EXPECT_EQ(t->slotat(1), plain);
  EXPECT_NE(t->slotat(2), plain);
  EXPECT_EQ(t->slotat(2), t->slotat(3));
  EXPECT_TRUE(t->styles[t->slotat(2)].bold);
  EXPECT_EQ(t->slotat(4), plain);
  // Code 9: colour and highlight; code 10 resets the effects but keeps font and size.
  select(1, 8);
  t->typing.color = 0x0000FF;
  t->typing.highlight = 0x00FF00;
  t->applyformat(9);
  EXPECT_EQ(t->styles[t->slotat(5)].color, 0x0000FF);
  EXPECT_EQ(t->styles[t->slotat(5)].highlight, 0x00FF00);
  t->resetstyle();
  t->applyformat(10);
  EXPECT_FALSE(t->styles[t->slotat(2)].bold);
  EXPECT_EQ(t->styles[t->slotat(2)].highlight, text__nocolor);
  // Positions 1 and 2 differed only in bold, so once the effects are gone they name the same slot
  // again.
  EXPECT_EQ(t->slotat(2), t->slotat(1));
  // Nothing without a selection or for an unknown code.
  t->deselect();
  const std::string before = planes(t);
  t->applyformat(2);
  select(1, 3);
  t->applyformat(13);
  EXPECT_EQ(planes(t), before);
}

TEST_F(Editing, KeyCodes) {
  struct tcase {
    int32_t code;
    bool valid, ctrl, alt, vkey;
    int32_t key;
  };
  const tcase cases[] = {
      {65, true, false, false, false, 65},        {100001, true, false, false, true, 13},
      {100004, true, false, false, true, 8},      {100008, true, false, false, true, 13},
      {100033, true, false, false, true, 34},     {100112, true, false, false, true, 123},
      {100565, true, true, false, true, 65},      {100890, true, false, true, true, 90},
      {110020, true, true, false, true, 37},      {120023, true, false, true, true, 40},
      {130020, false, false, false, false, 63},   {100000, false, false, false, false, 63},
      {-1, false, false, false, false, 63},       {110065, false, false, false, false, 63},
  };
  // An invalid code gives key 63 with vkey off. Ctrl and alt are compared for valid codes only. In
  // the table 100565 is 100000 + 500 + 65, giving ctrl with key 65, and 100890 is 100000 + 800 +
  // 90, giving alt with key 90.
  for (const tcase& c : cases) {
    bool ctrl, alt, mode, vkey, valid;
    int32_t key;
    ttextcore::decodekey(c.code, ctrl, alt, mode, vkey, key, valid);
    EXPECT_EQ(valid, c.valid) << c.code;
    EXPECT_EQ(key, c.key) << c.code;
    EXPECT_EQ(vkey, c.vkey) << c.code;
    if (c.valid) {
      EXPECT_EQ(ctrl, c.ctrl) << c.code;
      EXPECT_EQ(alt, c.alt) << c.code;
    }
  }
  bool ctrl, alt, mode, vkey, valid;
  int32_t key;
  // Codes 100006 and 100007 switch mode on and off; the first is reported as not valid, since it
  // yields no key.
  ttextcore::decodekey(100006, ctrl, alt, mode, vkey, key, valid);
  EXPECT_TRUE(mode);
  EXPECT_FALSE(valid);
  ttextcore::decodekey(100007, ctrl, alt, mode, vkey, key, valid);
  EXPECT_FALSE(mode);
  EXPECT_TRUE(ttextcore::isseparator(';'));
  EXPECT_FALSE(ttextcore::isseparator('-'));
}

}  // namespace

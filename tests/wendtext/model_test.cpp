// The engine's data model: a new document, style slots and their font cache, image slots, the
// closing line feed, the unit's tables (document types, HTML entities against Python's table) and
// the information answers.
#include <cstdio>

#include "wendimg/image.h"
#include "wendtext/texttest.h"

namespace {

// Checks how ttextcore stores a document, by calling one engine's routines directly and reading
// its fields back. Text lives in three strings of equal length (characters, low and high style
// bytes) that planes() shows joined by "|", and positions count from 1. A character's style bytes
// lead to an entry in styles, which in turn names a font entry that several styles may share.
// Tests that need an engine make their own and free it at the end, so no slots carry over between
// them.
class Model : public TextTest {};

// The picture comes from the netpbm tools through a pipe, so the caller checks that the bytes
// aren't empty before relying on them.
std::string png(int w, int h) { return tw__capture("ppmmake rgb:20/40/60 " + std::to_string(w) + " " + std::to_string(h) + " | pnmtopng"); }

TEST_F(Model, NewEngine) {
  ttextcore* t = doc__newtextcore();
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->headless);
  EXPECT_EQ(t->len(), 1);
  // The explicit length 5 matters: built from the literal alone, the string would end at its first
  // zero byte.
  EXPECT_EQ(planes(t), std::string("\n|\0|\0", 5));
  EXPECT_EQ(t->caret, 1);
  EXPECT_EQ(t->anchor, 1);
  EXPECT_EQ(t->typing.fontname, "$fontname");
  EXPECT_EQ(t->typing.size, 12);
  EXPECT_GT(t->id, 0);
  obj__freeandnil(t);
}

TEST_F(Model, StyleSlotsAreFoundOrMade) {
  ttextcore* t = doc__newtextcore();
  const int32_t s = t->style(true, "", 2, 0, text__nocolor, text__nocolor, true, false, false, false, 0);
  EXPECT_EQ(t->styles[s].fontname, "$fontname");
  EXPECT_EQ(t->styles[s].size, 4);
  // The key is four flag digits, size and font name. The digits follow the call's four booleans in
  // order, so the first one set gives 1000, and the size is the stored 4 rather than the requested
  // 2.
  EXPECT_EQ(t->fontkeys[t->styles[s].fontentry], "1000|4|$fontname");
  EXPECT_EQ(t->style(true, "", 2, 0, text__nocolor, text__nocolor, true, false, false, false, 0), s);
  const int32_t a = t->style(true, "Arial", 12, 0, text__nocolor, text__nocolor, false, false, false, false, 0);
  // Font names match without regard to case, so this finds the slot made for "Arial".
  EXPECT_EQ(t->style(true, "ARIAL", 12, 0, text__nocolor, text__nocolor, false, false, false, false, 0), a);
  // The same font at another colour shares the font entry.
  const int32_t b = t->style(true, "arial", 12, 255, text__nocolor, text__nocolor, false, false, false, false, 1);
  EXPECT_NE(a, b);
  // Colour and the last argument aren't part of the font key, so two style slots can point at one
  // font entry.
  EXPECT_EQ(t->styles[a].fontentry, t->styles[b].fontentry);
  // "No colour" is stored as white.
  const int32_t w = t->style(true, "x", 10, text__nocolor, text__nocolor, text__nocolor, false, false, false, false, 0);
  EXPECT_EQ(t->styles[w].color, text__white);
  // Past 1,000 used slots, new styles overwrite slot 999.
  for (int32_t i = 0; i < 1000; ++i)
    t->style(true, "f", 10, i, text__nocolor, text__nocolor, false, false, false, false, 0);
  // The loop's 1,000 colours, on top of the slots taken before it, have already filled the table,
  // so slot 999 is in use and gets replaced here.
  const int32_t last = t->style(true, "g", 11, 7, text__nocolor, text__nocolor, false, false, false, false, 0);
  EXPECT_EQ(last, 999);
  EXPECT_EQ(t->styles[999].fontname, "g");
  obj__freeandnil(t);
}

TEST_F(Model, ForcedFontAndSizeModes) {
  ttextcore* t = doc__newtextcore();
  t->forcedfont = "$fontname2";
  t->fontsizemode = 40;
  // Both overrides are set before this call because they act while the slot is filled: Arial at 12
  // is stored, and keyed, as the forced font at 40.
  const int32_t s = t->style(true, "Arial", 12, 0, text__nocolor, text__nocolor, false, true, false, false, 0);
  EXPECT_EQ(t->styles[s].fontname, "$fontname2");
  EXPECT_EQ(t->styles[s].size, 40);
  EXPECT_EQ(t->fontkeys[t->styles[s].fontentry], "0100|40|$fontname2");
  obj__freeandnil(t);
}

TEST_F(Model, MeasuringWithRealFonts) {
  ttextcore* t = newengine();
  // With the closing line feed this makes four positions: A, tab, B and the line feed. Position 4
  // is thus the last that can be measured, and 5 fails.
  t->inserttext("A\tB");
  tcharcache cache;
  tcharinfo a, tab, lf;
  ASSERT_TRUE(t->charinfo(cache, 1, 1, a));
  ASSERT_TRUE(t->charinfo(cache, 2, 2, tab));
  ASSERT_TRUE(t->charinfo(cache, 4, 1, lf));
  EXPECT_FALSE(t->charinfo(cache, 5, 1, lf));
  EXPECT_EQ(a.kind, 1);
  EXPECT_GT(a.width, 0);
  EXPECT_GT(a.height, 0);
  EXPECT_EQ(tab.height, 2 * a.height);  // the multiplier scales heights, not widths
  tcharinfo space;
  // The space goes in after B and takes position 4, pushing the line feed to 5; lf keeps what was
  // measured earlier.
  t->inserttext(" ");
  ASSERT_TRUE(t->charinfo2(4, 1, space));
  EXPECT_EQ(tab.width, 5 * space.width);
  EXPECT_EQ(lf.width, 0);
  // A font entry exists and holds a font of its own.
  EXPECT_NE(t->fonthandles[t->styles[a.slot].fontentry], 0);
  obj__freeandnil(t);
}

TEST_F(Model, ClosingLineFeedKeepsTheLastStyle) {
  ttextcore* t = doc__newtextcore();
  t->chars->settext("ab");
  t->stylelo->settext("\x05\x06");
  t->stylehi->settext(std::string("\0\x01", 2));
  t->closedoc();
  EXPECT_EQ(planes(t), std::string("ab\n|\x05\x06\x06|\0\x01\x01", 11));
  // A document that already ends in a line feed gets no second one, so closing twice is harmless.
  t->closedoc();
  EXPECT_EQ(t->len(), 3);
  t->chars->clear();
  t->stylelo->clear();
  t->stylehi->clear();
  // With nothing before it to copy a style from, the line feed falls back to slot 0.
  t->closedoc();
  EXPECT_EQ(planes(t), std::string("\n|\0|\0", 5));
  EXPECT_EQ(t->slotat(1), 0);
  obj__freeandnil(t);
}

TEST_F(Model, ImageSlots) {
  ttextcore* t = doc__newtextcore();
  const std::string bytes = png(7, 5);
  ASSERT_FALSE(bytes.empty());
  tstr8* b = str__newtext(bytes);
  const int32_t s = t->addimage(b, -1);
  EXPECT_EQ(t->images[s].width, 7);
  EXPECT_EQ(t->images[s].height, 5);
  // With -1 the same bytes find their stored slot again, while naming slot 3 below stores them
  // there without reusing that one.
  EXPECT_EQ(t->addimage(b, -1), s);
  EXPECT_NE(t->addimage(b, 3), s);
  // A picture that only begins like a stored one is another picture.
  tstr8* cut = str__newtext(bytes.substr(0, bytes.size() / 2));
  const int32_t c = t->addimage(cut, -1);
  EXPECT_NE(c, s);
  EXPECT_EQ(t->images[c].width, 1);  // undecodable: 1 x 1
  EXPECT_EQ(t->images[c].height, 1);
  // Below level 2 a picture keeps no data.
  t->level = 1;
  tstr8* other = str__newtext(png(3, 3));
  const int32_t l = t->addimage(other, -1);
  EXPECT_TRUE(t->images[l].data->empty());
  EXPECT_EQ(t->images[l].width, 1);
  obj__freeandnil(b);
  obj__freeandnil(cut);
  obj__freeandnil(other);
  obj__freeandnil(t);
}

TEST_F(Model, QueuesAndSmallRoutines) {
  tstr8* q = str__new();
  q->addint(3);
  q->addtext("abc");
  // The length promises ten bytes but only two follow, to show what a truncated queue gives.
  q->addint(10);
  q->addtext("xy");
  tstr8* block = str__new();
  EXPECT_TRUE(ttextcore::popblock(q, block));
  EXPECT_EQ(block->text(), "abc");
  EXPECT_TRUE(ttextcore::popblock(q, block));
  EXPECT_EQ(block->text(), "xy");  // cut at the end of the queue
  EXPECT_EQ(q->len(), 0);
  EXPECT_FALSE(ttextcore::popblock(q, block));
  obj__freeandnil(q);
  obj__freeandnil(block);
  // Tab and 255 share kind 1 with ordinary letters such as the measured "A"; 0 and 13 each have a
  // kind of their own.
  EXPECT_EQ(ttextcore::charkind(0), 2);
  EXPECT_EQ(ttextcore::charkind(9), 1);
  EXPECT_EQ(ttextcore::charkind(13), 0);
  EXPECT_EQ(ttextcore::charkind(255), 1);
  EXPECT_EQ(ttextcore::textcharat("ab", 2), 'b');
  // Positions count from 1, and one past the end answers 0.
  EXPECT_EQ(ttextcore::textcharat("ab", 3), 0);
  ttextcore* t = doc__newtextcore();
  // An A4 sheet is 210 by 297 mm; the layout tests expect the same 785 and 1111 as document size
  // in wrap mode 3.
  EXPECT_EQ(t->mmtopx(210), 785);
  EXPECT_EQ(t->mmtopx(297), 1111);
  obj__freeandnil(t);
  EXPECT_EQ(doc__clampfontsize(3), 4);
  EXPECT_EQ(doc__clampfontsize(301), 300);
  EXPECT_EQ(doc__clampfontsize(12), 12);
}

TEST_F(Model, DocumentTypes) {
  bool supported = false;
  int32_t level = -1;
  std::string ext;
  EXPECT_TRUE(doc__doctype("RTF", supported, level));
  EXPECT_TRUE(supported);
  EXPECT_EQ(level, 2);
  EXPECT_FALSE(doc__doctype("doc", supported, level));
  EXPECT_TRUE(doc__doctypetable(9, ext, supported, level));
  EXPECT_EQ(ext, "xml");
  // Rows run from 0 to 9; a row outside them also clears ext, so the previous "xml" doesn't
  // linger.
  EXPECT_FALSE(doc__doctypetable(10, ext, supported, level));
  EXPECT_EQ(ext, "");
  const char* rows[] = {"yrd", "ywd", "rtf", "udoc", "txt", "tpub", "dic", "html", "htm", "xml"};
  for (int32_t r = 0; r < 10; ++r) {
    EXPECT_TRUE(doc__doctypetable(r, ext, supported, level));
    EXPECT_EQ(ext, rows[r]);
    EXPECT_TRUE(ttextcore::isdoctype(txt__upper(ext)));
  }
}

TEST_F(Model, HtmlEntitiesAgreeWithPythonsTable) {
  const std::string dir = tw__testdir("text_entities");
  tw__writeall(dir + "/e.py",
               "import html.entities as h\n"
               "for b in range(128, 256):\n"
               "    try:\n"
               "        c = bytes([b]).decode('cp1252')\n"
               "    except UnicodeDecodeError:\n"
               "        print(b, '-'); continue\n"
               "    print(b, h.codepoint2name.get(ord(c), '-'))\n");
  // Each output line is a byte and its entity name, such as "128 euro", or "-" where there is
  // none.
  const std::string out = tw__capture("/usr/bin/python3 " + dir + "/e.py");
  int32_t checked = 0;
  size_t at = 0;
  while (at < out.size()) {
    const size_t nl = out.find('\n', at);
    const std::string line = out.substr(at, nl - at);
    at = nl == std::string::npos ? out.size() : nl + 1;
    const size_t sp = line.find(' ');
    const int32_t b = std::stoi(line.substr(0, sp));
    const std::string name = line.substr(sp + 1);
    std::string ours;
    doc__htmlentity(b, false, ours);
    if (name == "-") {
      // Undefined bytes, and characters HTML 4 names no entity for, as numeric references.
      EXPECT_EQ(ours.substr(0, 2), "&#") << b;
    } else {
      EXPECT_EQ(ours, "&" + name + ";") << b;
    }
    // The cast is needed because char may be signed: a byte above 127 would then be negative and
    // pass the comparison.
    for (char c : ours) EXPECT_LT(uint8_t(c), 128) << b;
    ++checked;
  }
  // Without this count, an empty output from Python would skip the loop and pass.
  EXPECT_EQ(checked, 128);
  std::string e;
  doc__htmlentity(32, false, e);
  EXPECT_EQ(e, " ");
  doc__htmlentity(32, true, e);
  EXPECT_EQ(e, "&nbsp;");
  // Byte 142 is U+017D in Windows-1252, so the reference carries the Unicode number 381, not the
  // byte. Byte 129 is undefined there and keeps its own number.
  doc__htmlentity(142, false, e);
  EXPECT_EQ(e, "&#381;");
  doc__htmlentity(129, false, e);
  EXPECT_EQ(e, "&#129;");
  doc__htmlentity(256, false, e);
  EXPECT_EQ(e, "");
  doc__htmlentity('<', false, e);
  EXPECT_EQ(e, "&lt;");
  doc__htmlentity('a', false, e);
  EXPECT_EQ(e, "a");
}

TEST_F(Model, UnitAnswersAndMerge) {
  std::string v;
  doc__textinfo("WENDTEXT.VER", v);
  EXPECT_EQ(v, "4.00.7710");
  doc__textinfo("wendtext.name", v);
  EXPECT_EQ(v, "Text");
  doc__textinfo("wendtext.other", v);
  // v still held "Text", so this also shows that an unknown name clears the answer.
  EXPECT_EQ(v, "");
  doc__textinfo("wenddoc.ver", v);
  EXPECT_EQ(v, "");
  tstr8* a = str__newtext("one");
  tstr8* out = str__newtext("keep");
  // One buffer may serve as both inputs. The old "keep" is replaced, and the result gains a
  // closing line feed.
  EXPECT_TRUE(doc__merge2(a, a, out, "txt", "-"));
  EXPECT_EQ(out->text(), "one-one\n");
  // The output may not be one of the inputs.
  EXPECT_FALSE(doc__merge2(a, nullptr, a, "txt", "-"));
  EXPECT_EQ(a->text(), "one");
  obj__freeandnil(a);
  obj__freeandnil(out);
}

}  // namespace

// The universal document: slots and packed characters, the "unidoc1.0" text form (its own
// examples, damaged lines, images), plain UTF-8, and the two dispatchers over every kind of
// document object.
#include "platform/core/testing.h"
#include "wenddoc/unidoc.h"
#include "wendtext/texttest.h"

namespace {

class Unidoc : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    doc__textstart();
  }
};

struct tdoc {
  tunidoc* d = doc__newunidoc();
  ~tdoc() { obj__freeandnil(d); }
  tunidoc* operator->() const { return d; }
};

std::string png(int w, int h) { return tw__capture("ppmmake rgb:20/40/60 " + std::to_string(w) + " " + std::to_string(h) + " | pnmtopng"); }

std::string udoc(tunidoc* d) {
  tstr8* b = str__new();
  std::string e;
  EXPECT_TRUE(d->writeudocall(b, e));
  const std::string s = b->text();
  obj__freeandnil(b);
  return s;
}

bool readudoc(tunidoc* d, const std::string& text) {
  tstr8* b = str__newtext(text);
  std::string e;
  const bool ok = d->readudoc(b, e);
  EXPECT_EQ(e, "Task failed");
  obj__freeandnil(b);
  return ok;
}

std::string utf8(tunidoc* d) {
  tstr8* b = str__new();
  std::string e;
  d->writetext(b, e);
  const std::string s = b->text();
  obj__freeandnil(b);
  return s;
}

TEST_F(Unidoc, WritingTheTextForm) {
  tdoc d;
  d->addchar('A');
  EXPECT_EQ(udoc(d.d),
            "unidoc1.0\r\n"
            "//document container for images, unicode text, and basic formatting in 7-bit ascii text\r\n"
            "\r\n//misc\r\nm0_orientation_0\r\nm0_bgcolor_ffffff1f\r\nm0_wrapstyle_0\r\nm0_linespacing_1\r\n"
            "m0_buildnumber_0\r\nm0_systemscheme_0\r\n"
            "\r\n//font.slot: 0 (0..1023)\r\nf0_name_617269616c\r\nf0_size_12\r\nf0_align_0\r\nf0_color_00000000\r\n"
            "f0_bgcolor_ffffff1f\r\nf0_brcolor_ffffff1f\r\nf0_bold_0\r\nf0_italic_0\r\nf0_underline_0\r\n"
            "f0_strikeout_0\r\nf0_highlight_0\r\n"
            "\r\n//document body\r\nt0_65\r\n");
  // A range writes only what it uses, under the slots' own numbers; an empty range only the heads.
  tunidoc_font f;
  f.name = "Caf\xE9";
  f.bold = true;
  f.color = 0x112233;
  d->setpendingfont(f);
  d->addchar(0x20AC);
  tstr8* b = str__new();
  std::string e;
  EXPECT_TRUE(d->writeudoc(b, 1, 1, e));
  const std::string part = b->text();
  EXPECT_EQ(part.find("f0_"), std::string::npos);
  EXPECT_NE(part.find("f1_name_436166c3a9\r\n"), std::string::npos);
  EXPECT_NE(part.find("f1_color_33221100\r\nf1_bgcolor_ffffff1f"), std::string::npos);
  EXPECT_NE(part.find("\r\nt1_8364\r\n"), std::string::npos);
  EXPECT_TRUE(d->writeudoc(b, 1, 0, e));
  EXPECT_EQ(b->text().find("//font"), std::string::npos);
  EXPECT_EQ(b->text().substr(b->text().size() - 17), "//document body\r\n");
  obj__freeandnil(b);
}

TEST_F(Unidoc, ReadingTheTextForm) {
  tdoc d;
  EXPECT_TRUE(readudoc(d.d, "UNIDOC1.0\nm0_wrapstyle_2\rm0_orientation_7\r\nm0_linespacing_-4\n\rm0_bgcolor_ff\n"
                            "f5_size_2\nf5_name_20416C\nf2000_bold_1\nf1023_size_1500\nf7_color_0102\n"
                            "// comment t9_1\nx8_5\nt5_66\nt2000_67\nt3_68\nt0_1114112\nt_69\nt\ni7\n"));
  EXPECT_EQ(d->misc().wrapstyle, 2);
  EXPECT_EQ(d->misc().orientation, 1);
  EXPECT_EQ(d->misc().linespacing, 0);
  // A short colour is completed with "A" digits.
  EXPECT_EQ(uint32_t(d->misc().bgcolor), 0xAAAAAAFFu);
  EXPECT_EQ(d->count, 6);
  int32_t code = 0, slot = 0;
  bool picture = false;
  ASSERT_TRUE(d->charat(0, code, picture, slot));
  EXPECT_EQ(code * 10000 + slot, 66 * 10000 + 5);
  EXPECT_EQ(d->fonts[5].size, 4);
  EXPECT_EQ(d->fonts[5].name, "Al");
  d->charat(1, code, picture, slot);
  EXPECT_EQ(code * 10000 + slot, 67 * 10000 + 1023);
  EXPECT_TRUE(d->fonts[1023].bold);
  EXPECT_EQ(d->fonts[1023].size, 1000);
  // Slot 3 has no font lines: it stays out of use and the character shows slot 0's font.
  EXPECT_FALSE(d->fontused(3));
  EXPECT_EQ(&d->fontof(2), &d->fonts[0]);
  // Neither code 1114112 nor slot 7's font (no text uses it) survive; "t" lines without a slot
  // or "_" give code 0 in slot 0.
  EXPECT_FALSE(d->fontused(7));
  d->charat(3, code, picture, slot);
  EXPECT_EQ(code * 10000 + slot, 69 * 10000);
  d->charat(4, code, picture, slot);
  EXPECT_EQ(code * 10000 + slot, 0);
  d->charat(5, code, picture, slot);
  EXPECT_TRUE(picture);
  EXPECT_EQ(slot, 7);
  // The pending font afterwards is the last text character's whose slot is in use.
  EXPECT_EQ(d->currentslot, 1023);
  EXPECT_FALSE(readudoc(d.d, "unidoc1.1\r\nt0_65\r\n"));
  EXPECT_EQ(d->count, 0);
  EXPECT_FALSE(readudoc(d.d, ""));
}

TEST_F(Unidoc, ImagesInTheTextForm) {
  tdoc d;
  const std::string a = png(4, 3);
  tstr8* pa = str__newtext(a);
  int32_t slot = -1;
  EXPECT_TRUE(d->addimage(pa, slot));
  EXPECT_EQ(slot, 0);
  d->addchar('x');
  // Identical data shares its slot; the same length and head with a different later byte does not.
  tstr8* same = str__newtext(a);
  EXPECT_TRUE(d->addimage(same, slot));
  EXPECT_EQ(slot, 0);
  std::string other = a;
  other.back() ^= 1;
  tstr8* po = str__newtext(other);
  EXPECT_EQ(d->findoraddimage(po), 1);
  tstr8* notimage = str__newtext("just words");
  EXPECT_FALSE(d->addimage(notimage, slot));
  EXPECT_EQ(slot, -1);
  const std::string text = udoc(d.d);
  EXPECT_NE(text.find("//image.slot: 0 (0..1023)\r\n//image.format: PNG\r\nj0_89504e47"), std::string::npos);
  // Slot 1 is used by no character of the range: not written.
  EXPECT_EQ(text.find("//image.slot: 1"), std::string::npos);
  tdoc r;
  EXPECT_TRUE(readudoc(r.d, text));
  EXPECT_EQ(r->count, 3);
  ASSERT_TRUE(r->imagedata(0));
  EXPECT_EQ(r->imagedata(0)->text(), a);
  EXPECT_EQ(r->images[0].format, "PNG");
  EXPECT_EQ(udoc(r.d), text);
  // Digits of any case, other bytes skipped, an odd last digit dropped; data that is no image
  // loses its slot (its characters stay and name a free slot).
  const size_t j = text.find("j0_") + 3;
  const std::string rest = text.substr(j + 16, text.find("\r\n", j) - j - 16);
  EXPECT_TRUE(readudoc(r.d, "unidoc1.0\r\nj2_89 50 4E 47 0D 0a 1A 0A\r\nj2_" + rest + "\r\ni2\r\nj3_6a75\r\nj3_737\r\ni3\r\n"));
  EXPECT_EQ(r->count, 2);
  EXPECT_TRUE(r->imageused(2));
  ASSERT_TRUE(r->imagedata(0));
  EXPECT_EQ(r->imagedata(0)->text(), a);
  EXPECT_FALSE(r->imageused(3));
  EXPECT_EQ(r->imagedata(1), nullptr);
  // Picture data beyond what the image library decodes gets no slot.
  tstr8* huge = str__newtext(a);
  ASSERT_TRUE(huge->setlen(unidoc__maximagebytes + 1));
  EXPECT_EQ(r->findoraddimage(huge), -1);
  huge->setlen(unidoc__maximagebytes);
  EXPECT_GE(r->findoraddimage(huge), 0);
  obj__freeandnil(huge);
  for (tstr8* s : {pa, same, po, notimage}) obj__freeandnil(s);
}

TEST_F(Unidoc, FontSlotsAndPlainText) {
  tdoc d;
  tunidoc_font f;
  f.name = "  Mono\xA0 ";
  f.size = 2000;
  f.align = 9;
  d->setpendingfont(f);
  d->addchar('a');
  EXPECT_EQ(d->fonts[0].name, "Mono");
  EXPECT_EQ(d->fonts[0].size, 1000);
  EXPECT_EQ(d->fonts[0].align, 2);
  f.name = "MONO";
  f.size = 1000;
  f.align = 2;
  d->setpendingfont(f);
  d->addchar('b');
  EXPECT_EQ(d->currentslot, 0);
  f.bold = true;
  d->setpendingfont(f);
  EXPECT_TRUE(d->addcp1252(0x80));
  EXPECT_EQ(d->currentslot, 1);
  EXPECT_FALSE(d->addcp1252(0x81));
  EXPECT_FALSE(d->addascii(200));
  EXPECT_FALSE(d->addchar(0x110000));
  uint8_t b = 0;
  int32_t slot = 0;
  bool picture = false, replaced = false;
  d->addchar(0x4E2D);
  EXPECT_TRUE(d->charat1252(2, b, picture, slot, replaced));
  EXPECT_EQ(b, 0x80);
  EXPECT_FALSE(replaced);
  d->charat1252(3, b, picture, slot, replaced);
  EXPECT_EQ(b, '?');
  EXPECT_TRUE(replaced);
  EXPECT_EQ(utf8(d.d), "ab\xE2\x82\xAC\xE4\xB8\xAD");
  // Reading text: a leading byte-order mark is skipped; an empty source is an empty document.
  tstr8* src = str__newtext("\xEF\xBB\xBFz\xC3\xA9");
  std::string e;
  EXPECT_TRUE(d->readtext(src, e));
  EXPECT_EQ(d->count, 2);
  EXPECT_EQ(utf8(d.d), "z\xC3\xA9");
  src->clear();
  EXPECT_TRUE(d->readtext(src, e));
  EXPECT_EQ(d->count, 0);
  obj__freeandnil(src);
  EXPECT_EQ(doc__colortoudoc(text__nocolor), 0);
  EXPECT_EQ(uint32_t(doc__colortoudoc(0x123456)), 0xFF123456u);
  EXPECT_EQ(doc__colortoudoc(0x7F000000), 0x7F000000);
  EXPECT_EQ(doc__colorfromudoc(0), text__nocolor);
  EXPECT_EQ(doc__colorfromudoc(5), 5);
  std::string v;
  doc__unitinfo("WENDDOC.ver", v);
  EXPECT_EQ(v, "1.00.1595");
  doc__unitinfo("wenddoc.name", v);
  EXPECT_EQ(v, "Doc");
  doc__unitinfo("wendtext.name", v);
  EXPECT_EQ(v, "");
}

TEST_F(Unidoc, Dispatchers) {
  const std::string rtf = "{\\rtf1\\ansi\\pard R\\'e9sum\\'e9\\par}";
  tstr8* src = str__newtext(rtf);
  tdoc d;
  std::string e;
  // Reading: into a universal document, an engine and a byte string.
  EXPECT_TRUE(tunidoc::load(d.d, src, e));
  EXPECT_EQ(utf8(d.d), "R\xC3\xA9sum\xC3\xA9\n");
  ttextcore* t = doc__newtextcore();
  EXPECT_TRUE(tunidoc::load(t, src, e));
  EXPECT_EQ(text(t), "R\xE9sum\xE9\n");
  tstr8* out = str__new();
  EXPECT_TRUE(tunidoc::load(out, src, e));
  EXPECT_EQ(out->text(), "R\xC3\xA9sum\xC3\xA9\n");
  EXPECT_FALSE(tunidoc::load(src, src, e));
  EXPECT_FALSE(tunidoc::load(nullptr, src, e));
  // A chunked document read into a universal document goes through an engine.
  t->inserttext("more");
  tstr8* ywd = str__new();
  t->savetobuffer(ywd, "ywd");
  EXPECT_TRUE(tunidoc::load(d.d, ywd, e));
  EXPECT_EQ(utf8(d.d), "moreR\xC3\xA9sum\xC3\xA9\n");
  EXPECT_TRUE(tunidoc::load(out, ywd, e));
  EXPECT_EQ(out->text().substr(0, 4), "YWD1");
  // Writing: every source kind into "udoc", "txt" and the chunked formats.
  EXPECT_TRUE(doc__convert(d.d, out, "UDOC", 0, 3, e));
  EXPECT_NE(out->text().find("t0_109\r\nt0_111\r\nt0_114\r\nt0_101\r\n"), std::string::npos);
  EXPECT_EQ(out->text().find("t0_82"), std::string::npos);
  EXPECT_TRUE(doc__convert(d.d, out, "txt", 4, 6, e));
  EXPECT_EQ(out->text(), "R\xC3\xA9s");
  EXPECT_TRUE(doc__convert(t, out, "txt", 2, 3, e));
  EXPECT_EQ(out->text(), "or");
  EXPECT_TRUE(doc__convert(d.d, out, "yrd", 0, 3, e));
  ttextcore* u = doc__newtextcore();
  EXPECT_TRUE(u->load(out, ""));
  EXPECT_EQ(text(u), "more\n");
  tstr8* words = str__newtext("plain \xC3\xA9");
  EXPECT_TRUE(doc__convert(words, out, "udoc", 0, 0, e));
  EXPECT_NE(out->text().find("t0_233\r\n"), std::string::npos);
  EXPECT_TRUE(doc__convert(words, out, "ywd", 1, 100, e));
  EXPECT_TRUE(u->load(out, ""));
  EXPECT_EQ(text(u), "plain \xE9\n");
  // Unknown formats are refused by name; RTF is never written and says so.
  EXPECT_FALSE(doc__convert(d.d, out, "pdf", 0, 10, e));
  EXPECT_EQ(e, "Unsupported format");
  std::vector<std::string> shown;
  plat__testmsgboxsink([&](const plat__msgbox& m) {
    shown.push_back(m.text);
    return 1;
  });
  EXPECT_FALSE(doc__convert(d.d, out, "RTF", 0, 10, e));
  EXPECT_FALSE(doc__convert(t, out, "rtf", 0, 10, e));
  plat__testmsgboxsink(nullptr);
  EXPECT_EQ(e, "Task failed");
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "RTF save not yet implemented");
  for (tstr8* s : {src, out, ywd, words}) obj__freeandnil(s);
  obj__freeandnil(t);
  obj__freeandnil(u);
}

TEST_F(Unidoc, EngineColoursAndAlignmentBothWays) {
  ttextcore* t = doc__newtextcore();
  t->typing.color = 0x0000FF;
  t->typing.highlight = 0x00FFFF;
  t->typing.align = 1;
  t->inserttext("red on yellow\n");
  t->typing.color = 0;
  t->typing.highlight = text__nocolor;
  t->typing.align = 0;
  t->inserttext("black");
  tdoc d;
  std::string e;
  EXPECT_TRUE(d->fromtextcoreall(t, e));
  EXPECT_EQ(uint32_t(d->fonts[0].color), 0xFF0000FFu);
  EXPECT_EQ(uint32_t(d->fonts[0].bgcolor), 0xFF00FFFFu);
  EXPECT_TRUE(d->fonts[0].highlight);
  EXPECT_EQ(d->fonts[0].align, 1);
  EXPECT_EQ(uint32_t(d->fonts[1].color), 0xFF000000u);
  EXPECT_EQ(d->fonts[1].bgcolor, 0);
  // Back in an engine: no colour (either spelling) is the document's text colour and no highlight.
  d->fonts[1].color = 0;
  d->fonts[1].bgcolor = unidoc__nocolor;
  ttextcore* u = doc__newtextcore();
  EXPECT_TRUE(d->totextcore(u));
  EXPECT_EQ(text(u), "red on yellow\nblack\n");
  EXPECT_EQ(u->styles[u->slotat(1)].color, 0x0000FF);
  EXPECT_EQ(u->styles[u->slotat(1)].highlight, 0x00FFFF);
  EXPECT_EQ(u->alignat(1), 1);
  EXPECT_EQ(u->styles[u->slotat(16)].color, 0);
  EXPECT_EQ(u->styles[u->slotat(16)].highlight, text__nocolor);
  EXPECT_FALSE(d->totextcore(d.d));
  obj__freeandnil(t);
  obj__freeandnil(u);
}

}  // namespace

// The RTF reader on small literal inputs: what is text and what is not, escapes, formatting and
// groups, the file's colour table, and damaged input. The decisions where the reader departs from
// a literal one-pass reading are each pinned here (group-closing words, escapes inside skipped
// groups, Unicode escapes, picture and other non-text destinations, the colour table).
#include "wenddoc/rtf.h"
#include "wenddoc/unidoc.h"
#include "wendtext/texttest.h"

namespace {

class Rtf : public TextTest {
 protected:
  tunidoc* d = nullptr;
  void SetUp() override {
    TextTest::SetUp();
    doc__textstart();
    d = doc__newunidoc();
  }
  void TearDown() override {
    obj__freeandnil(d);
    TextTest::TearDown();
  }
  // The document's text as UTF-8.
  std::string read(const std::string& rtf, int32_t mode = 3) {
    tstr8* s = str__newtext(rtf);
    EXPECT_TRUE(rtf__readx(s, d, mode));
    obj__freeandnil(s);
    tstr8* out = str__new();
    std::string e;
    d->writetext(out, e);
    const std::string t = out->text();
    obj__freeandnil(out);
    return t;
  }
  const tunidoc_font& font(int32_t index) { return d->fontof(index); }
};

std::string tobytes(const std::string& rtf, int32_t mode) {
  tstr8* s = str__newtext(rtf);
  tstr8* out = str__newtext("old");
  EXPECT_TRUE(rtf__readx(s, out, mode));
  const std::string t = out->text();
  obj__freeandnil(s);
  obj__freeandnil(out);
  return t;
}

TEST_F(Rtf, TextOfTheBody) {
  EXPECT_EQ(read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Hello\\par}"), "Hello\n");
  // Breaks and spaces before the first paragraph reset are header; the first printable character
  // starts the body, so a document without a reset or a font table has its text. Nothing after the
  // first group ends.
  EXPECT_EQ(read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}} \\par\\tab {\\colortbl;} \\pard Hi}"), "Hi");
  EXPECT_EQ(read("{\\rtf1\\ansi Hello\\par}"), "Hello\n");
  EXPECT_EQ(read("{\\rtf1 a\\pard b} c"), "ab");
  EXPECT_EQ(read("{\\rtf1 \\'e9\\par}"), "\xC3\xA9\n");
  EXPECT_EQ(read("{\\rtf1\\ansi {\\b Bold} words}"), "Bold words");
  EXPECT_TRUE(font(0).bold);
  EXPECT_FALSE(font(4).bold);
  // Breaks, tabs and the escaped characters; control bytes and raw bytes above 127 are no text.
  EXPECT_EQ(read("{\\rtf1\\pard a\\line b\\tab c\\par\n\\\\ \\{ \\} \\~\\_\\-\r\n\xE9z}"),
            "a\nb\tc\n\\ { } \xC2\xA0\xE2\x80\x91-z");
  // A word ends at its number: text may follow directly.
  EXPECT_EQ(read("{\\rtf1\\pard\\fs24abc}"), "abc");
  // A backslash before a line end is a paragraph mark.
  EXPECT_EQ(read("{\\rtf1\\pard a\\\nb}"), "a\nb");
  // Windows-1252 escapes, and Unicode escapes with their replacement characters passed over.
  EXPECT_EQ(read("{\\rtf1\\pard \\'e9\\'80 \\u233? \\u8364\\'80 {\\uc2\\u8212 xx}y \\uc0\\u8216 q}"),
            "\xC3\xA9\xE2\x82\xAC \xC3\xA9 \xE2\x82\xAC \xE2\x80\x94y \xE2\x80\x98q");
  EXPECT_EQ(read("{\\rtf1\\pard \\u-10179?\\u-8704?}"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(read("{\\rtf1\\pard \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}"),
            "\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2");
  // Into a byte string: mode 3 approximates in 7 bits, mode 2 keeps Windows-1252.
  EXPECT_EQ(tobytes("{\\rtf1\\pard \\'e9t\\'e9\\par}", 3), "ete\n");
  EXPECT_EQ(tobytes("{\\rtf1\\pard \\'e9t\\'e9\\par}", 2), "\xE9t\xE9\n");
  EXPECT_EQ(read("{\\rtf1\\pard \\'e9\\'80}", 1), "??");
}

TEST_F(Rtf, DestinationsProduceNothing) {
  // Groups marked with the asterisk, and the tables, pictures, fields' instructions, headers and
  // footnotes, keep even their escapes and breaks to themselves.
  EXPECT_EQ(read("{\\rtf1\\pard a{\\*\\generator x\\{\\'e9\\par}b}"), "ab");
  EXPECT_EQ(read("{\\rtf1{\\fonttbl{\\f0 Caf\\'e9;}}\\pard{\\pict\\pngblip 89504e47}c"
                 "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}{\\footnote\\pard note\\par}{\\header\\pard head\\par}}"),
            "clink");
  // A paragraph reset inside a left-out group does not start the body.
  EXPECT_EQ(read("{\\rtf1{\\header\\pard head\\par}\\par\\pard body}"), "body");
}

// Table cells end with a line break each, the row adds none of its own (as a word processor's own
// text export gives a table); binary data after \\binN is passed over whole, braces and all, so
// it neither ends the document early nor shows.
TEST_F(Rtf, TableCellsAndBinaryData) {
  EXPECT_EQ(read("{\\rtf1\\pard\\trowd\\cellx1000\\cellx2000\\pard\\intbl A1\\cell B1\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\pard\\intbl A2\\cell B2\\cell\\row\\pard after}"),
            "A1\nB1\nA2\nB2\nafter");
  EXPECT_EQ(read("{\\rtf1\\pard {\\*\\x\\cell}a\\nestcell b\\nestcell\\nestrow}"), "a\nb\n");
  const std::string bin = std::string("}{\\\x00\xFF}", 6);
  EXPECT_EQ(read("{\\rtf1\\pard a{\\pict\\bin6 " + bin + "}b\\bin3 x}yc}"), "abc");
  // A count beyond the data ends it; a count that is no number skips nothing.
  EXPECT_EQ(read("{\\rtf1\\pard a\\bin99 b}"), "a");
  EXPECT_EQ(read("{\\rtf1\\pard a\\bin b}"), "ab");
  EXPECT_EQ(read("{\\rtf1\\pard a\\bin-4 b}"), "ab");
}

// RTF whose first control word ends with a blank is still RTF, named or found by its content.
TEST_F(Rtf, HeaderWithABlankAfterTheFirstWord) {
  tstr8* s = str__newtext("{\\rtf1 {\\fonttbl{\\f0 Arial;}}\\pard \\b Bold\\b0  text\\par}");
  EXPECT_EQ(doc__sniff(s), "RTF");
  std::string e;
  EXPECT_TRUE(tunidoc::load(d, s, e));
  EXPECT_EQ(d->count, 10);
  EXPECT_TRUE(font(0).bold);
  for (const char* format : {"rtf", ""}) {
    SCOPED_TRACE(format);
    ttextcore* t = doc__newtextcore();
    EXPECT_TRUE(t->load(s, format));
    EXPECT_EQ(text(t), "Bold text\n");
    EXPECT_EQ(t->styles[t->slotat(1)].bold, 1);
    obj__freeandnil(t);
  }
  obj__freeandnil(s);
  tstr8* plain = str__newtext("{\\rtf12 is no header");
  EXPECT_EQ(doc__sniff(plain), "");
  obj__freeandnil(plain);
}

TEST_F(Rtf, FormattingFollowsGroups) {
  read("{\\rtf1\\pard \\b bold\\b0 normal {\\i it}back{\\ul\\strike u}\\ulnone\\strike0 x}");
  EXPECT_TRUE(font(0).bold);
  EXPECT_FALSE(font(4).bold);
  EXPECT_TRUE(font(11).italic);
  EXPECT_FALSE(font(13).italic);
  EXPECT_TRUE(font(17).underline && font(17).strikeout);
  EXPECT_FALSE(font(18).underline || font(18).strikeout);
  // A word closed by a brace belongs to its own group: it neither leaks out nor reaches the next.
  read("{\\rtf1\\pard {\\b}a\\b{\\i}b}");
  EXPECT_FALSE(font(0).bold);
  EXPECT_TRUE(font(1).bold);
  EXPECT_FALSE(font(1).italic);
  // Sizes in half points (the fraction dropped), numbers only as written, alignment per paragraph.
  read("{\\rtf1\\pard \\fs25 a\\fs024 b\\fs-2 c\\plain d\\qc e\\par\\pard\\qr f\\par\\pard\\qj g}");
  EXPECT_EQ(font(0).size, 12);
  EXPECT_EQ(font(1).size, 12);
  EXPECT_EQ(font(2).size, 4);
  EXPECT_EQ(font(3).size, 12);
  EXPECT_EQ(font(5).align, 1);
  EXPECT_EQ(font(6).align, 2);
  EXPECT_EQ(font(7).align, 2);
  EXPECT_EQ(font(8).align, 0);
  // The 100th nested brace is passed over: its right brace closes the enclosing group, and the
  // document ends one brace early.
  std::string deep = "{\\rtf1\\pard ";
  for (int i = 0; i < 99; ++i) deep += "{";
  deep += "\\b x}y";
  for (int i = 0; i < 98; ++i) deep += "}";
  deep += "z}";
  EXPECT_EQ(read(deep), "xy");
  EXPECT_TRUE(font(0).bold);
  EXPECT_FALSE(font(1).bold);
}

TEST_F(Rtf, ColoursFromTheFilesTable) {
  // The file's table: entry 0 is automatic (no colour), text colours by number, background
  // ("highlight" and character shading) from the same table, a number beyond it is no colour.
  read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\pard\\cf1 r\\cf0 a\\cf2\\highlight1 b"
       "\\chcbpat2 s\\cf9\\highlight0 n}");
  EXPECT_EQ(uint32_t(font(0).color), 0xFF0000FFu);
  EXPECT_EQ(font(1).color, 0);
  EXPECT_EQ(uint32_t(font(2).color), 0xFFFF0000u);
  EXPECT_EQ(uint32_t(font(2).bgcolor), 0xFF0000FFu);
  EXPECT_EQ(uint32_t(font(3).bgcolor), 0xFFFF0000u);
  EXPECT_EQ(font(4).color, 0);
  EXPECT_EQ(font(4).bgcolor, 0);
  // Without a table the built-in one serves: cf2 blue, cf40 opaque black, highlight40 none.
  read("{\\rtf1\\pard\\cf2 a\\cf40\\highlight40 b\\highlight7 c}");
  EXPECT_EQ(uint32_t(font(0).color), 0xFFFF0000u);
  EXPECT_EQ(uint32_t(font(1).color), 0xFF000000u);
  EXPECT_EQ(font(1).bgcolor, 0);
  EXPECT_EQ(uint32_t(font(2).bgcolor), 0xFF00FFFFu);
  EXPECT_EQ(uint32_t(rtf__color(16, false)), 0xFFC0C0C0u);
  EXPECT_EQ(rtf__color(0, true), 0);
  // "hich", written everywhere by real files, is no highlight.
  read("{\\rtf1\\pard\\hich\\af3 a}");
  EXPECT_EQ(font(0).bgcolor, 0);
}

TEST_F(Rtf, DamagedInputEnds) {
  EXPECT_EQ(read("{\\rtf1\\pard abc"), "abc");
  EXPECT_EQ(read("}{\\rtf1\\pard abc}"), "");
  EXPECT_EQ(read("{\\rtf1\\pard a\\'"), "a");
  EXPECT_EQ(read("{\\rtf1\\pard a\\'4"), "a");
  EXPECT_EQ(read("{\\rtf1\\pard a\\u"), "a");
  EXPECT_EQ(read("{\\rtf1\\pard a\\uc99999999\\u65 xyz}b"), "aA");
  EXPECT_EQ(read(std::string(200000, '{') + "\\pard x"), "x");
  EXPECT_EQ(read(""), "");
  // The target is emptied; a target of another kind, or the source itself, is refused.
  tstr8* s = str__newtext("{\\rtf1\\pard x}");
  EXPECT_FALSE(rtf__read(s, s));
  tobjectex* other = obj__make<tobjectex>();
  EXPECT_FALSE(rtf__read(s, other));
  obj__freeandnil(other);
  ttextcore* t = doc__newtextcore();
  t->inserttext("old");
  EXPECT_TRUE(rtf__read(s, t));
  EXPECT_EQ(text(t), "\n");
  obj__freeandnil(t);
  obj__freeandnil(s);
}

}  // namespace

// Loading and saving documents: plain text against iconv, the load modes with undo, refused
// headers, the chunk primitives on damaged lengths, the styled-text and full documents (their own
// examples and round trips with pictures), the universal document's text form, word lists and the
// joining of documents.
#include <bitset>
#include <random>
#include <vector>

#include "platform/core/testing.h"
#include "wenddoc/unidoc.h"
#include "wendfast/simd.h"
#include "wendfast/text.h"
#include "wendroot/numtext.h"
#include "wendtext/texttest.h"

namespace {

class DocIo : public TextTest {};

std::string png(int w, int h, const char* color = "20/40/60") {
  return tw__capture(std::string("ppmmake rgb:") + color + " " + std::to_string(w) + " " + std::to_string(h) +
                     " | pnmtopng");
}

// One engine per test, freed at the end.
struct tengine {
  ttextcore* t = doc__newtextcore();
  ~tengine() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
};

std::string saved(ttextcore* t, const std::string& format, int32_t from = 1, int32_t to = 2147483647) {
  tstr8* b = str__new();
  t->save(b, format, from, to);
  const std::string s = b->text();
  obj__freeandnil(b);
  return s;
}

bool loaded(ttextcore* t, const std::string& bytes, const std::string& format = "", int32_t mode = 0) {
  tstr8* b = str__newtext(bytes);
  const bool ok = t->loadx(b, format, mode);
  obj__freeandnil(b);
  return ok;
}

// Typing in a style: the typing style decides the slot of inserted text.
void put(ttextcore* t, const std::string& text, bool bold = false, int32_t color = 0, int32_t highlight = text__nocolor,
         int32_t align = 0, int32_t size = 12, bool italic = false, bool underline = false, bool strike = false,
         const std::string& font = "$fontname") {
  t->typing.fontname = font;
  t->typing.bold = bold;
  t->typing.italic = italic;
  t->typing.underline = underline;
  t->typing.strikeout = strike;
  t->typing.color = color;
  t->typing.highlight = highlight;
  t->typing.size = size;
  t->typing.align = static_cast<uint8_t>(align);
  t->inserttext(text);
}

void picture(ttextcore* t, const std::string& bytes) {
  tstr8* b = str__newtext(bytes);
  t->insertimage(b);
  obj__freeandnil(b);
}

std::string look(ttextcore* t, bool colours = true) { return text__look(t, colours); }

// A styled document: runs in every flag, three colours, a highlight, sizes, alignment and two
// pictures (one of them twice).
void styled(ttextcore* t) {
  const std::string a = png(3, 2), b = png(5, 4, "ff/00/00");
  put(t, "Plain ");
  put(t, "bold", true);
  put(t, " red", false, 0x0000FF);
  put(t, " lit", false, 0, 0x00FFFF);
  put(t, " it", false, 0, text__nocolor, 0, 12, true, true, true);
  put(t, " big\n", false, 0, text__nocolor, 0, 20);
  picture(t, a);
  put(t, "\tcentred", false, 0xFF0000, text__nocolor, 1, 14);
  picture(t, b);
  picture(t, a);
  put(t, "\n", false, 0xFF0000, text__nocolor, 1, 14);
  put(t, "right mono\n", false, 0, text__nocolor, 2, 9, false, false, false, "Courier New");
}

TEST_F(DocIo, PlainTextAgainstIconv) {
  tengine t;
  // Every defined Windows-1252 text byte, saved, is iconv's UTF-8 of it; read back, the same bytes.
  std::string all = "\t\n";
  for (int b = 32; b < 256; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += char(b);
  t->inserttext(all);
  all += "\n";
  const std::string dir = tw__testdir("docio_iconv");
  tw__writeall(dir + "/all.txt", all);
  const std::string utf8 = tw__capture("iconv -f CP1252 -t UTF-8 " + dir + "/all.txt");
  ASSERT_FALSE(utf8.empty());
  EXPECT_EQ(saved(t.t, "txt"), utf8);
  tengine u;
  EXPECT_TRUE(loaded(u.t, utf8, "txt"));
  EXPECT_EQ(text(u.t), all);
  // With a byte-order mark the content is sniffed as text; carriage returns and other controls go.
  EXPECT_TRUE(loaded(u.t, "\xEF\xBB\xBF" "a\r\nb\x01\n"));
  EXPECT_EQ(text(u.t), "a\nb\n");
  // An empty document and a range of pictures only are one line feed; an unknown format is text.
  tengine e;
  EXPECT_EQ(saved(e.t, "txt"), "\n");
  picture(e.t, png(2, 2));
  EXPECT_EQ(saved(e.t, "bmp", 1, 1), "\n");
  e->inserttext("x");
  EXPECT_EQ(saved(e.t, "BMP"), "x\n");
  EXPECT_EQ(saved(e.t, "tpub"), "x\n");
}

TEST_F(DocIo, LoadModesAndUndo) {
  tengine t;
  t->setundo(true);
  EXPECT_TRUE(loaded(t.t, "hello world\n", "txt", 0));
  EXPECT_EQ(text(t.t), "hello world\n");
  EXPECT_EQ(t->caret, 1);
  // A paste over a selection replaces it: one undo takes the pasted text out, the next brings the
  // selection back.
  t->setcaret(7);
  t->setselto(12);
  EXPECT_TRUE(loaded(t.t, "there", "", 1));
  EXPECT_EQ(text(t.t), "hello there\n");
  EXPECT_EQ(t->caret, 12);
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t.t), "hello \n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t.t), "hello world\n");
  // An insert leaves the caret after the text and keeps no record of its own.
  t->setcaret(1);
  EXPECT_TRUE(loaded(t.t, ">> ", "", 2));
  EXPECT_EQ(text(t.t), ">> hello world\n");
  EXPECT_EQ(t->caret, 4);
  EXPECT_EQ(t->anchor, 4);
  // Pasted RTF goes in at the caret like any other text; the rest of the document stays.
  EXPECT_TRUE(loaded(t.t, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\b new\\b0  \\par}", "", 1));
  EXPECT_EQ(text(t.t), ">> new \nhello world\n");
  EXPECT_EQ(t->styles[t->slotat(5)].bold, 1);
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t.t), ">> hello world\n");
  // A document ending in a line feed replaces one without doubling it.
  EXPECT_TRUE(loaded(t.t, "one\n\n", "txt", 0));
  EXPECT_EQ(text(t.t), "one\n\n");
  EXPECT_TRUE(loaded(t.t, "two\n", "txt", 0));
  EXPECT_EQ(text(t.t), "two\n");
  EXPECT_FALSE(loaded(t.t, "x", "txt", 3));
}

TEST_F(DocIo, SourcesNoReaderAcceptsKeepTheDocument) {
  tengine t;
  t->inserttext("keep me");
  const std::string before = planes(t.t);
  struct {
    const char* bytes;
    const char* format;
  } refused[] = {{"plain words", "ywd"}, {"plain words", "yrd"}, {"YWD1", "ywd"},   {"unidoc1.1\r\n", "udoc"},
                 {"plain", "rtf"},       {"%PDF-1.4", "pdf"},   {"# title", "md"}};
  for (const auto& r : refused) {
    EXPECT_FALSE(loaded(t.t, r.bytes, r.format)) << r.format;
    EXPECT_EQ(planes(t.t), before) << r.format;
  }
  tstr8* s = str__newtext("plain words");
  EXPECT_FALSE(t->loadfromx(s, "ywd"));
  EXPECT_TRUE(t->loadfromx(s, ""));
  EXPECT_EQ(text(t.t), "plain words\n");
  tstr9* s9 = str__new9();
  s9->addtext("paged");
  EXPECT_TRUE(t->loadfrom(s9));
  EXPECT_EQ(text(t.t), "paged\n");
  EXPECT_TRUE(t->saveto(s9, "txt"));
  EXPECT_EQ(s9->text(), "paged\n");
  obj__freeandnil(s9);
  obj__freeandnil(s);
}

TEST_F(DocIo, ChunkPrimitives) {
  tstr8* b = str__new();
  tstr8* d = str__newtext("xyz");
  EXPECT_TRUE(ttextcore::putchunk(b, "ab", d));
  EXPECT_TRUE(ttextcore::putchunktext(b, "longname", ""));
  EXPECT_TRUE(ttextcore::putchunkint(b, "int", -2));
  EXPECT_TRUE(ttextcore::putchunk(b, "", d));  // nothing written
  EXPECT_FALSE(ttextcore::putchunk(nullptr, "x", d));
  EXPECT_EQ(b->text(), std::string("ab  \x03\0\0\0xyzlong\0\0\0\0int \x04\0\0\0\xFE\xFF\xFF\xFF", 31));
  int64_t pos = 0;
  std::string name;
  EXPECT_TRUE(ttextcore::getchunk(pos, b, name, d));
  EXPECT_EQ(name + "|" + d->text() + "|" + std::to_string(pos), "ab  |xyz|12");
  EXPECT_TRUE(ttextcore::getchunk(pos, b, name, d));
  EXPECT_EQ(name + "|" + d->text() + "|" + std::to_string(pos), "long||20");
  std::string t;
  EXPECT_TRUE(ttextcore::getchunktext(pos, b, name, t));
  EXPECT_EQ(name, "int ");
  EXPECT_FALSE(ttextcore::getchunk(pos, b, name, d));
  EXPECT_EQ(name, "");
  // A length below 0 ends the reading where it stands; one beyond the bytes left gives the bytes
  // that are there and moves past the end by the stated length.
  for (int32_t length : {-1, -8, 4, 2147483647, int32_t(0x80000000)}) {
    tstr8* bad = str__new();
    bad->addtext("data");
    bad->addint(length);
    bad->addtext("abc");
    pos = 1;
    EXPECT_EQ(ttextcore::getchunk(pos, bad, name, d), length >= 0) << length;
    EXPECT_EQ(pos, length >= 0 ? 9 + int64_t(length) : 1);
    EXPECT_EQ(d->text(), length >= 0 ? "abc" : "");
    EXPECT_FALSE(ttextcore::getchunk(pos, bad, name, d));
    obj__freeandnil(bad);
  }
  obj__freeandnil(b);
  obj__freeandnil(d);
}

TEST_F(DocIo, StyledTextDocument) {
  tengine t;
  // Black plain text, then bold red: the second colour is red and the bold run's style byte 33.
  put(t.t, "A");
  put(t.t, "b", true, 0x0000FF);
  put(t.t, "c", false, 0, 0x00FF00);
  const std::string yrd = saved(t.t, "yrd");
  int64_t pos = 1;
  std::string name, info, txt, styl, other;
  tstr8* b = str__newtext(yrd);
  const std::vector<std::string> names = {"YRD1", "info", "font", "text", "styl"};
  std::vector<std::string> seen;
  for (std::string data; ttextcore::getchunktext(pos, b, name, data);) {
    seen.push_back(name);
    if (name == "info") info = data;
    if (name == "text") txt = data;
    if (name == "styl") styl = data;
  }
  EXPECT_EQ(seen, names);
  EXPECT_EQ(info, "landscape: 0\nsystemscheme: 0\nwrapstyle: 1\nfontname: " + [] {
    std::string n;
    fd__resolvefont("$fontname", n);
    return n;
  }() + "\nfontsize: 12\nfontcolor: 0\nfontcolor2: 255\nfontstyle: 0\nbgcolor: 16777215\n");
  EXPECT_EQ(txt, "Abc\n");
  EXPECT_EQ(styl, std::string("\x00\x21\x10\x00", 4));
  tengine u;
  EXPECT_TRUE(u->load(b, ""));
  EXPECT_EQ(text(u.t), "Abc\n");
  const ttextinfo& bold = u->styles[u->slotat(2)];
  EXPECT_EQ(bold.bold, 1);
  EXPECT_EQ(bold.color, 255);
  // A highlighted character shows the page colour on the first colour.
  EXPECT_EQ(u->styles[u->slotat(3)].color, 0xFFFFFF);
  EXPECT_EQ(u->styles[u->slotat(3)].highlight, 0);
  // Round trip: every combination of the four flags (in one colour and the default font and size)
  // comes back on its characters (the file names the font as resolved), and the document written again is the same file.
  tengine r;
  // The closing line feed in the same font as the text (the file keeps one font for all).
  r->deffontname = "Arial";
  r->clear();
  for (int32_t k = 0; k < 16; ++k)
    put(r.t, "w" + std::to_string(k) + " ", k & 1, 0, text__nocolor, 0, 12, k & 2, k & 4, k & 8, "Arial");
  put(r.t, "\n", false, 0, text__nocolor, 0, 12, false, false, false, "Arial");
  const std::string yrd2 = saved(r.t, "yrd");
  tengine back;
  ASSERT_TRUE(loaded(back.t, yrd2));
  EXPECT_EQ(look(back.t, false), look(r.t, false));
  EXPECT_EQ(saved(back.t, "yrd"), yrd2);
  // A carriage return in "text" goes with its style byte; a short "styl" counts 0.
  tstr8* f = str__new();
  tstr8* e = str__new();
  ttextcore::putchunk(f, "yrd1", e);
  ttextcore::putchunktext(f, "INFO", "bgcolor: 255\n");
  ttextcore::putchunk(f, "font", e);
  ttextcore::putchunktext(f, "text", "x\ry z");
  ttextcore::putchunktext(f, "styl", "\x01\x02\x01");
  EXPECT_TRUE(u->load(f, "yrd"));
  EXPECT_EQ(text(u.t), "xy z\n");
  EXPECT_EQ(u->styles[u->slotat(1)].bold, 1);
  EXPECT_EQ(u->styles[u->slotat(2)].bold, 1);
  EXPECT_EQ(u->styles[u->slotat(3)].bold, 0);
  EXPECT_EQ(u->pagecolor, 255);
  // Cut short after "info": no text, so nothing changes, the page colour neither.
  f->setlen(8 + 4 + 8 + 13);
  u->pagecolor = 0xFFFFFF;
  EXPECT_FALSE(u->load(f, ""));
  EXPECT_EQ(text(u.t), "xy z\n");
  EXPECT_EQ(u->pagecolor, 0xFFFFFF);
  obj__freeandnil(e);
  obj__freeandnil(f);
  obj__freeandnil(b);
}

TEST_F(DocIo, FullDocumentRoundTripsWithPictures) {
  tengine t;
  styled(t.t);
  t->landscape = 1;
  t->wrapmode = 3;
  t->pagecolor = 0xEEFFEE;
  const std::string ywd = saved(t.t, "ywd");
  tengine u;
  EXPECT_TRUE(loaded(u.t, ywd));
  EXPECT_EQ(look(u.t), look(t.t));
  EXPECT_EQ(planes(u.t), planes(t.t));
  EXPECT_EQ(u->landscape, 1);
  EXPECT_EQ(u->wrapmode, 3);
  EXPECT_EQ(u->pagecolor, 0xEEFFEE);
  EXPECT_EQ(saved(u.t, "ywd"), ywd);
  // The pictures kept their size; the repeated one shares its slot.
  std::vector<int32_t> pics;
  for (int32_t p = 1; p <= u->len(); ++p)
    if (u->chars->getbyte(p - 1) == 0) pics.push_back(p);
  ASSERT_EQ(pics.size(), 3u);
  EXPECT_EQ(u->images[u->slotat(pics[0])].width, 3);
  EXPECT_EQ(u->images[u->slotat(pics[1])].height, 4);
  EXPECT_EQ(u->slotat(pics[0]), u->slotat(pics[2]));
  // A range carries only the slots it uses; pasted into another document it keeps its looks.
  tengine v;
  v->inserttext("[]");
  v->setcaret(2);
  tstr8* part = str__newtext(saved(t.t, "ywd", pics[0], pics[2]));
  EXPECT_TRUE(v->pastedata(part));
  const std::string whole = look(t.t), pasted = look(v.t);
  const std::string from = whole.substr(whole.find("0[pic"));
  EXPECT_EQ(pasted.substr(pasted.find(']') + 1, 300), from.substr(0, 300));
  // At level 1 the styles keep their flags but not their colours and sizes, and pictures no data.
  tengine w;
  w->level = 1;
  EXPECT_TRUE(w->load(part, "ywd"));
  EXPECT_EQ(w->styles[w->slotat(2)].size, 12);
  EXPECT_EQ(w->images[w->slotat(1)].data->len(), 0);
  obj__freeandnil(part);
}

// A long document of short runs in many styles with pictures here and there, loaded into a fresh
// engine (the file's slots land on the same slots) and into one whose slots already hold other
// styles (they land elsewhere), by the wide and the plain paths: the looks come back whole, every
// style in use outlives the release of unused slots that follows the load, and the fresh copy
// saves the same bytes, whole and from an odd start.
TEST_F(DocIo, LongFullDocumentLoadsInPlaceAndIntoOtherSlots) {
  tengine t;
  const std::string pic = png(2, 2);
  // A style that only a long run at the start uses.
  put(t.t, std::string(48, 'z'), true, 0x00AA00, 0x0000AA, 1, 26, true);
  for (int32_t i = 0; i < 300; ++i) {
    put(t.t, std::string(size_t(1 + i * 7 % 37), char('a' + i % 26)), i % 2, 0x10 * (i % 23), text__nocolor, 0,
        10 + i % 5);
    if (i % 41 == 0) picture(t.t, pic);
  }
  const std::string ywd = saved(t.t, "ywd"), part = saved(t.t, "ywd", 7, 5000);
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    fdwidepaths = wide;
    tengine fresh;
    EXPECT_TRUE(loaded(fresh.t, ywd));
    EXPECT_EQ(look(fresh.t), look(t.t));
    EXPECT_EQ(planes(fresh.t), planes(t.t));
    EXPECT_EQ(saved(fresh.t, "ywd"), ywd);
    EXPECT_EQ(saved(fresh.t, "ywd", 7, 5000), part);
    tengine other;
    put(other.t, "x", true, 0x123456, 0x00FF00, 2, 30);
    put(other.t, "y", false, 0x654321, text__nocolor, 1, 8);
    EXPECT_TRUE(loaded(other.t, ywd));
    EXPECT_EQ(look(other.t), look(t.t));
    EXPECT_NE(planes(other.t), planes(t.t));
  }
  fdwidepaths = true;
}

// The slots in use, marked run by run, against a mark per character: runs of 1 to 40 characters,
// pictures and text in one slot, slot numbers past the last slot (which count as the last).
TEST(MarkSlots, EveryCharacterMarksItsSlot) {
  std::mt19937 g(9);
  for (int32_t round = 0; round < 50; ++round) {
    std::string c, lo, hi;
    const int32_t n = int32_t(g() % 700);
    while (int32_t(c.size()) < n) {
      const int32_t run = 1 + int32_t(g() % 40), slot = int32_t(g() % (round % 2 ? 1100 : 12));
      const bool pictures = g() % 5 == 0;
      for (int32_t k = 0; k < run; ++k) {
        c += pictures ? '\0' : char('a' + g() % 3);
        lo += char(slot & 255);
        hi += char(slot >> 8);
      }
    }
    std::bitset<2000> want, got;
    for (size_t i = 0; i < c.size(); ++i) {
      const int32_t slot = std::min(uint8_t(hi[i]) * 256 + uint8_t(lo[i]), text__slots - 1);
      want.set(size_t(c[i] == 0 ? text__slots + slot : slot));
    }
    tstr8* pc = str__newtext(c);
    tstr8* pl = str__newtext(lo);
    tstr8* ph = str__newtext(hi);
    ttextcore::markslots(got, pc, pl, ph);
    EXPECT_EQ(got, want) << "round " << round;
    obj__freeandnil(pc);
    obj__freeandnil(pl);
    obj__freeandnil(ph);
  }
}

TEST_F(DocIo, FullDocumentReaderCases) {
  tstr8* e = str__new();
  const auto head = [&](tstr8* f, const std::string& data) {
    ttextcore::putchunk(f, "YWD1", e);
    ttextcore::putchunktext(f, "info", "wrapstyle: 2\n");
    ttextcore::putchunktext(f, "data", data);
  };
  tengine t;
  // A "data" of 7 bytes is two characters; "list" then "lise" keeps the slot numbers as read.
  tstr8* f = str__new();
  head(f, std::string("a\x05\x00" "b\x05\x00" "c", 7));
  ttextcore::putchunk(f, "list", e);
  ttextcore::putchunk(f, "lise", e);
  EXPECT_TRUE(t->load(f, ""));
  EXPECT_EQ(text(t.t), "ab\n");
  EXPECT_EQ(t->slotat(1), 5);
  EXPECT_EQ(t->wrapmode, 2);
  // A block numbered beyond 999 is filed under 999; an unknown chunk inside the list is passed over.
  f->clear();
  head(f, std::string("a\xE7\x03", 3));
  ttextcore::putchunk(f, "list", e);
  ttextcore::putchunktext(f, "begi", "t1500");
  ttextcore::putchunktext(f, "zzzz", "ignored");
  ttextcore::putchunkint(f, "_fsy", 1);
  ttextcore::putchunkint(f, "_fsz", 30);
  ttextcore::putchunk(f, "end!", e);
  ttextcore::putchunk(f, "lise", e);
  EXPECT_TRUE(t->load(f, ""));
  const ttextinfo& s = t->styles[t->slotat(1)];
  EXPECT_EQ(s.bold, 1);
  EXPECT_EQ(s.size, 30);
  // An unknown chunk between "info" and "data" ends the reading before any character: the load
  // gives nothing and the document keeps its text and page.
  f->clear();
  ttextcore::putchunk(f, "YWD1", e);
  ttextcore::putchunktext(f, "info", "wrapstyle: 0\nbgcolor: 65280\n");
  ttextcore::putchunk(f, "what", e);
  ttextcore::putchunktext(f, "data", "abc");
  const std::string kept = planes(t.t);
  EXPECT_FALSE(t->load(f, ""));
  EXPECT_EQ(planes(t.t), kept);
  EXPECT_EQ(t->wrapmode, 2);
  EXPECT_EQ(t->pagecolor, 0xFFFFFF);
  // File-supplied names lose their control bytes, so they cannot add lines to later documents.
  f->clear();
  head(f, std::string("a\0\0", 3));
  ttextcore::putchunk(f, "list", e);
  ttextcore::putchunktext(f, "begi", "t0");
  ttextcore::putchunktext(f, "_fnm", "Evil\nbgcolor: 1");
  ttextcore::putchunk(f, "end!", e);
  ttextcore::putchunk(f, "lise", e);
  EXPECT_TRUE(t->load(f, ""));
  EXPECT_EQ(t->styles[t->slotat(1)].fontname, "Evilbgcolor: 1");
  EXPECT_EQ(saved(t.t, "yrd").find("\nbgcolor: 1\n"), std::string::npos);
  obj__freeandnil(f);
  obj__freeandnil(e);
}

// A chunked document cut short loads the characters it still holds; one cut before its first
// character gives nothing, answers false and leaves the document (and its page) as it was.
TEST_F(DocIo, CutDocumentsLoadWhatTheyHold) {
  tengine t;
  styled(t.t);
  t->pagecolor = 0xEEFFEE;
  const std::string original = text(t.t);
  for (const char* format : {"ywd", "yrd"}) {
    SCOPED_TRACE(format);
    const std::string whole = saved(t.t, format);
    // Where the characters begin, and how many bytes each takes.
    int64_t pos = 1, datastart = 0;
    std::string name;
    tstr8* b = str__newtext(whole);
    tstr8* d = str__new();
    while (ttextcore::getchunk(pos, b, name, d))
      if (name == "data" || name == "text") datastart = pos - d->len64() - 1;
    obj__freeandnil(d);
    obj__freeandnil(b);
    ASSERT_GT(datastart, 0);
    const int64_t step = std::string(format) == "ywd" ? 3 : 1;
    // The text characters of the first k characters (a document of this format keeps only those).
    const auto textof = [&](const std::string& chars) {
      std::string out;
      for (char c : chars)
        if (ttextcore::charkind(uint8_t(c)) == 1) out += c;
      return out;
    };
    const std::string texts = step == 3 ? original : textof(original);
    for (int64_t cut : {int64_t(0), int64_t(5), int64_t(9), datastart - 4, datastart, datastart + step - 1,
                        datastart + step, datastart + 7 * step + 1, datastart + 20 * step,
                        int64_t(whole.size()) - 40, int64_t(whole.size()) - 1}) {
      SCOPED_TRACE(cut);
      tengine u;
      u->inserttext("keep me");
      u->pagecolor = 0x123456;
      const std::string before = planes(u.t);
      const bool ok = loaded(u.t, whole.substr(0, size_t(cut)), format);
      const int64_t k = cut >= datastart ? std::min<int64_t>((cut - datastart) / step, texts.size()) : 0;
      if (k == 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(planes(u.t), before);
        EXPECT_EQ(u->pagecolor, 0x123456);
        continue;
      }
      EXPECT_TRUE(ok);
      EXPECT_EQ(u->pagecolor, 0xEEFFEE);
      std::string want = texts.substr(0, size_t(k));
      if (want.back() != '\n') want += '\n';
      EXPECT_EQ(textof(text(u.t)), textof(want));
      EXPECT_EQ(u->len(), int32_t(want.size()));
      // A picture whose data never came takes no room.
      for (int32_t p = 1; p <= u->len(); ++p)
        if (u->chars->getbyte(p - 1) == 0) {
          EXPECT_GT(u->images[u->slotat(p)].data->len(), 0) << p;
        }
    }
    // Cut only inside its closing chunk, the full document has all its blocks and reads as a whole.
    if (step == 3) {
      tengine w;
      EXPECT_TRUE(loaded(w.t, whole.substr(0, whole.size() - 2), format));
      EXPECT_EQ(look(w.t), look(t.t));
    }
  }
}

TEST_F(DocIo, UniversalDocumentTextFormRoundTrips) {
  tengine t;
  styled(t.t);
  t->wrapmode = 2;
  const std::string udoc = saved(t.t, "udoc");
  ASSERT_EQ(udoc.compare(0, 11, "unidoc1.0\r\n"), 0);
  for (char c : udoc) ASSERT_LT(uint8_t(c), 128);
  tengine u;
  EXPECT_TRUE(loaded(u.t, udoc));
  EXPECT_EQ(look(u.t), look(t.t));
  EXPECT_EQ(u->wrapmode, 2);
  // Written again, the text form is the same: it is deterministic and reaches a fixed point.
  EXPECT_EQ(saved(u.t, "udoc"), udoc);
  // RTF is read, never written.
  std::vector<std::string> shown;
  plat__testmsgboxsink([&](const plat__msgbox& m) {
    shown.push_back(m.text);
    return 1;
  });
  EXPECT_EQ(saved(t.t, "rtf"), "");
  plat__testmsgboxsink(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"RTF save not yet implemented"});
}

TEST_F(DocIo, WordListsAndJoining) {
  tengine t;
  EXPECT_TRUE(loaded(t.t, "pear\n apple \nPear\n\nfig\n", "dic"));
  EXPECT_EQ(text(t.t), "apple\nfig\npear\n");
  t->inserttext("kiwi\nbanana\n");
  EXPECT_EQ(saved(t.t, "dic"), "apple\r\nbanana\r\nfig\r\nkiwi\r\npear\r\n");
  // Three documents of three formats joined with separators keep their styles.
  tengine a, c;
  put(a.t, "bold", true);
  put(c.t, "red", false, 0x0000FF);
  tstr8* first = str__newtext(saved(a.t, "ywd"));
  tstr8* second = str__newtext("plain");
  tstr8* third = str__newtext(saved(c.t, "yrd"));
  tstr8* out = str__new();
  EXPECT_TRUE(doc__merge(first, second, third, out, "nonsense", " + ", " | "));
  tengine m;
  EXPECT_TRUE(m->load(out, ""));
  // Each document brings its closing line feed.
  EXPECT_EQ(text(m.t), "bold\n + plain | red\n\n");
  EXPECT_EQ(m->styles[m->slotat(1)].bold, 1);
  EXPECT_EQ(m->styles[m->slotat(17)].color, 0x0000FF);
  EXPECT_FALSE(doc__merge(first, second, third, first, "ywd", "", ""));
  EXPECT_TRUE(doc__merge2(second, second, out, "txt", "-"));
  EXPECT_EQ(out->text(), "plain-plain\n");
  obj__freeandnil(first);
  obj__freeandnil(second);
  obj__freeandnil(third);
  obj__freeandnil(out);
}

}  // namespace

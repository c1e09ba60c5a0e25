// Editing commands: copy in one engine and paste in another, the formats a copy leaves, image paste
// choosing PNG or JPEG, HTML alone pasting nothing, cut keeping the text when the clipboard refused,
// find, the shortcut map on read-only engines and at low levels, alignment, the needed level and
// backups, and links that may or may not be opened.
#include <cstring>
#include <vector>

#include "platform/core/testing.h"
#include "platform/core/testing_memory.h"
#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/user32_clipboard.h"
#include "wendgui/clipboard.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendjpg/jpg.h"
#include "wendtext/links.h"
#include "wendtext/texttest.h"

namespace {

class Commands : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    jpg__start();  // the JPEG writer
    clip__registerformats();
    emptyclipboard();
    gui__setfindrequest("");
  }
  static void emptyclipboard() {
    ASSERT_TRUE(user32::OpenClipboard(nullptr));
    ASSERT_TRUE(user32::EmptyClipboard());
    ASSERT_TRUE(user32::CloseClipboard());
  }
  static void putraw(UINT format, const std::string& bytes) {
    ASSERT_TRUE(user32::OpenClipboard(nullptr));
    ASSERT_TRUE(user32::EmptyClipboard());
    HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(kernel32::GlobalLock(h), bytes.data(), bytes.size());
    kernel32::GlobalUnlock(h);
    ASSERT_TRUE(user32::SetClipboardData(format, h));
    ASSERT_TRUE(user32::CloseClipboard());
  }
  static std::string getraw(UINT format) {
    tstr8* s = str__new();
    clip__getdata(format, s);
    std::string out = s->text();
    obj__freeandnil(s);
    return out;
  }
};

struct tengine {
  ttextcore* t = doc__newtextcore();
  ~tengine() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
  operator ttextcore*() const { return t; }
};

void put(ttextcore* t, const std::string& s, bool bold = false, int32_t color = 0) {
  t->typing.bold = bold;
  t->typing.color = color;
  t->inserttext(s);
}

TEST_F(Commands, CopyInOneEnginePasteInAnotherKeepsTextAndStyles) {
  tengine a, b;
  put(a, "plain ");
  put(a, "bold", true, 0x0000FF);
  put(a, " tail");
  a->setcaret(7);
  a->setselto(15);  // "bold tai"
  ASSERT_TRUE(a->copyx(false));
  // What reached the clipboard: our document, the plain text, and the HTML text; no RTF.
  EXPECT_EQ(getraw(clip__cfworddoc()).substr(0, 4), "YWD1");
  EXPECT_EQ(getraw(clip__cftext), std::string("bold tai") + '\0');
  EXPECT_NE(getraw(clip__cfhtml()).find("<b>bold</b>"), std::string::npos);
  EXPECT_FALSE(clip__hasformat(clip__cfrtf()));
  EXPECT_FALSE(clip__hasformat(clip__cfrtfastext()));

  put(b, "xy");
  b->setcaret(2);
  ASSERT_TRUE(b->canpaste());
  ASSERT_TRUE(b->paste());
  EXPECT_EQ(text(b), "xbold taiy\n");
  EXPECT_EQ(b->caret, 10);
  const ttextinfo& s = b->styles[b->slotat(2)];
  EXPECT_TRUE(s.bold);
  EXPECT_EQ(s.color, 0x0000FF);
  EXPECT_FALSE(b->styles[b->slotat(7)].bold);
  // One undo takes the whole paste back.
  b->setundo(true);
  b->clearundo();
  b->setcaret(1);
  ASSERT_TRUE(b->paste());
  EXPECT_EQ(text(b), "bold taixbold taiy\n");
  ASSERT_TRUE(b->undo());
  EXPECT_EQ(text(b), "xbold taiy\n");
}

TEST_F(Commands, CopyWithNothingSelectedAndCopyAllOfAnEmptyDocument) {
  tengine t;
  put(t, "words");
  t->copy();
  EXPECT_FALSE(clip__hasformat(clip__cftext));
  tengine e;
  e->copyall();
  const std::string doc = getraw(clip__cfworddoc());
  EXPECT_EQ(doc.substr(0, 4), "YWD1");
}

TEST_F(Commands, HtmlAlonePastesNothingAndRestoresTheCaret) {
  putraw(clip__cfhtml(), "Version:0.9\r\n<html><body>hi</body></html>");
  tengine t;
  put(t, "abc");
  t->setcaret(2);
  t->setselto(3);
  EXPECT_TRUE(t->canpaste());
  EXPECT_FALSE(t->paste());
  EXPECT_EQ(text(t), "abc\n");
  EXPECT_EQ(t->caret, 2);
  EXPECT_EQ(t->anchor, 3);
}

// With or without a font table and a paragraph reset, the text and its bold run go in at the caret
// as one undo record.
TEST_F(Commands, RtfPasteInsertsAtTheCaret) {
  for (const char* rtf : {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard \\b Bold\\b0  words}",
                          "{\\rtf1\\ansi {\\b Bold} words}", "{\\rtf1\\ansi{\\b Bold}\\b0  words}"}) {
    SCOPED_TRACE(rtf);
    putraw(clip__cfrtf(), rtf);
    tengine t;
    t->setundo(true);
    put(t, "[]");
    t->setcaret(2);
    ASSERT_TRUE(t->paste());
    EXPECT_EQ(text(t).substr(0, 12), "[Bold words]");
    EXPECT_TRUE(t->styles[t->slotat(2)].bold);
    EXPECT_FALSE(t->styles[t->slotat(6)].bold);
    EXPECT_EQ(t->caret, 12);
    ASSERT_TRUE(t->undo());
    EXPECT_EQ(text(t), "[]\n");
    ASSERT_TRUE(t->redo());
    EXPECT_EQ(text(t).substr(0, 12), "[Bold words]");
  }
}

// RTF whose body holds no text is no paste: the clipboard's plain text has its turn.
TEST_F(Commands, EmptyRtfLeavesThePasteToText) {
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  for (const auto& [format, bytes] : {std::pair<UINT, std::string>{clip__cfrtf(), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}}"},
                                      {clip__cftext, std::string("plain") + '\0'}}) {
    HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(kernel32::GlobalLock(h), bytes.data(), bytes.size());
    kernel32::GlobalUnlock(h);
    ASSERT_TRUE(user32::SetClipboardData(format, h));
  }
  ASSERT_TRUE(user32::CloseClipboard());
  tengine t;
  ASSERT_TRUE(t->paste());
  EXPECT_EQ(text(t), "plain\n");
}

// Replace All empties the document only once a format has given content: an RTF holding only a
// picture (which the reader leaves out) reads as no text, and the document, with or without a
// history, stays whole with the caret inside it. RTF that has text replaces the document, with a
// blank after its first control word too, and two undos bring the old text back.
TEST_F(Commands, ReplaceAllKeepsTheDocumentUntilAFormatGivesContent) {
  for (bool history : {false, true}) {
    SCOPED_TRACE(history);
    putraw(clip__cfrtf(), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\pict\\pngblip\\picw8\\pich6 89504e470d0a1a0a}}");
    tengine t;
    t->setundo(history);
    put(t, "keep this");
    t->setcaret(t->len());
    const std::string before = planes(t);
    EXPECT_FALSE(t->pastereplace());
    EXPECT_EQ(planes(t), before);
    EXPECT_EQ(t->caret, t->len());
    EXPECT_EQ(t->anchor, t->len());
    t->inserttext("!");
    EXPECT_EQ(text(t), "keep this!\n");
    putraw(clip__cfrtf(), "{\\rtf1 {\\fonttbl{\\f0 Arial;}}\\pard \\b New\\b0  words}");
    ASSERT_TRUE(t->pastereplace());
    EXPECT_EQ(text(t), "New words\n");
    EXPECT_TRUE(t->styles[t->slotat(1)].bold);
    if (history) {
      ASSERT_TRUE(t->undo());
      EXPECT_EQ(text(t), "\n");
      ASSERT_TRUE(t->undo());
      EXPECT_EQ(text(t), "keep this!\n");
    }
  }
}

TEST_F(Commands, TextPasteAndReadOnlyRefusals) {
  putraw(clip__cftext, std::string("caf\xE9") + '\0');
  tengine t;
  ASSERT_TRUE(t->paste());
  EXPECT_EQ(text(t), "caf\xE9\n");
  t->readonly = true;
  EXPECT_FALSE(t->canpaste());
  EXPECT_FALSE(t->paste());
  t->selectall();
  EXPECT_FALSE(t->cancut());
  EXPECT_FALSE(t->cut());
  EXPECT_FALSE(t->candeleteall());
  t->deleteall();
  EXPECT_EQ(text(t), "caf\xE9\n");
}

// Photo-like content compresses better as JPEG; one transparent pixel keeps it PNG; at level 1 the
// picture is passed over and the clipboard's text is used.
TEST_F(Commands, ImagePasteChoosesTheSmallerEncoding) {
  tbasicimage* photo = img__new32(200, 200);
  uint32_t seed = 12345;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t noise = (seed >> 16) & 31;
      img__setpixel(photo, y, x, 0xFF000000u | ((x + noise) & 255) << 16 | ((y + noise) & 255) << 8 | ((x + y) / 2 & 255));
    }
  const auto pasted = [&](int level) {
    tengine t;
    t->level = level;
    t->pastex(0);
    std::string code;
    if (t->len() == 2 && t->chars->pbytes()[0] == 0) {
      tstr8* d = t->images[t->slotat(1)].data;
      code = d ? d->text().substr(0, 4) : "";
    } else {
      code = "text:" + text(t);
    }
    return code;
  };
  ASSERT_TRUE(clip__setimage(photo));
  EXPECT_EQ(pasted(2).substr(0, 3), "\xFF\xD8\xFF");
  img__setpixel(photo, 5, 5, 0x10FFFFFFu);
  ASSERT_TRUE(clip__setimage(photo));
  EXPECT_EQ(pasted(2), "\x89PNG");
  obj__freeandnil(photo);
  // Level 1: the image is not taken; the text that stands beside it is.
  putraw(clip__cfpng(), tw__capture("ppmmake rgb:10/20/30 4 4 | pnmtopng"));
  EXPECT_EQ(pasted(1), "text:\n");
}

TEST_F(Commands, CutLeavesTheTextWhenTheClipboardRefuses) {
  tengine t;
  put(t, "keep this");
  t->setcaret(1);
  t->setselto(5);
  plat__testfailglobal(1000);  // no block can be handed over
  EXPECT_FALSE(t->cut());
  EXPECT_EQ(text(t), "keep this\n");
  plat__testfailglobal(0);
  EXPECT_TRUE(t->cut());
  EXPECT_EQ(text(t), " this\n");
  EXPECT_EQ(getraw(clip__cftext), std::string("keep") + '\0');
}

TEST_F(Commands, FindSelectsAndReportsTheEnd) {
  tengine t;
  put(t, "xABCx abc");
  t->setcaret(1);
  EXPECT_TRUE(t->find("abc"));
  EXPECT_EQ(t->caret, 5);
  EXPECT_EQ(t->anchor, 2);
  EXPECT_TRUE(t->find("abc"));  // the second one, after the caret
  EXPECT_EQ(t->anchor, 7);
  EXPECT_EQ(gui__findrequest(), "");
  EXPECT_FALSE(t->find("abc"));
  EXPECT_EQ(gui__findrequest(), "find.finished");
  gui__setfindrequest("");
  EXPECT_FALSE(t->find("much longer than the document"));
  EXPECT_FALSE(t->find(""));
}

TEST_F(Commands, ShortcutMap) {
  tengine t;
  put(t, "word");
  t->selectall();
  struct tcase {
    int32_t code;
    bool allowed;
  };
  for (const tcase& c : {tcase{100566, true}, {100567, true}, {100580, true}, {100584, true}, {100585, true},
                         {100582, true}, {100590, true}, {100107, false}, {100565, false}, {100586, false}})
    EXPECT_EQ(t->cmdallowed(c.code), c.allowed) << c.code;
  t->spellon = true;
  EXPECT_TRUE(t->cmdallowed(100107));
  t->formatcmds = false;
  EXPECT_FALSE(t->cmdallowed(100566));
  t->formatcmds = true;

  t->shortcut(100566);  // Ctrl+B
  EXPECT_EQ(t->lastcaption, "Bold");
  EXPECT_TRUE(t->styles[t->slotat(1)].bold);
  t->shortcut(100565);
  EXPECT_EQ(t->lastcaption, "Unable");
  // Read-only: the code is allowed, the action does not run and the caption stays.
  t->readonly = true;
  t->lastcaption = "before";
  t->shortcut(100566);
  EXPECT_EQ(t->lastcaption, "before");
  EXPECT_TRUE(t->styles[t->slotat(1)].bold);
  t->shortcut(100567);  // copy still works
  EXPECT_EQ(t->lastcaption, "Copy");
  EXPECT_EQ(getraw(clip__cftext), std::string("word") + '\0');
}

TEST_F(Commands, AlignmentNormalAndCase) {
  tengine t;
  put(t, "one\ntwo\n", false, 0x0000FF);
  t->setcaret(6);
  t->level = 1;
  t->cyclealign();  // level 1: nothing
  EXPECT_EQ(t->alignat(6), 0);
  t->level = 2;
  t->cyclealign();
  EXPECT_EQ(t->alignat(6), 1);
  EXPECT_EQ(t->alignat(1), 0);
  t->alignright(false);
  EXPECT_EQ(t->alignat(6), 2);
  t->selectall();
  t->normal(false);
  EXPECT_EQ(t->styles[t->slotat(1)].color, 0);
  t->uppercase(false);
  EXPECT_EQ(text(t).substr(0, 7), "ONE\nTWO");
  t->selectall();
  t->lowercase(false);
  EXPECT_EQ(text(t).substr(0, 7), "one\ntwo");
}

TEST_F(Commands, NeededLevelAndBackups) {
  tengine t;
  put(t, "red only", false, 0x0000FF);
  EXPECT_EQ(t->neededlevel(), 0);
  put(t, " bold", true);
  EXPECT_EQ(t->neededlevel(), 1);
  tstr8* png = str__newtext(tw__capture("ppmmake rgb:10/20/30 2 2 | pnmtopng"));
  t->insertimage(png);
  obj__freeandnil(png);
  EXPECT_EQ(t->neededlevel(), 2);

  tengine r;
  put(r, "red text", false, 0x0000FF);
  r->filename = "C:\\docs\\My Notes.ywd";
  r->backupson = 1;
  r->deleteall();
  EXPECT_EQ(text(r), "\n");
  std::vector<std::string> found;
  for (auto& e : std::filesystem::recursive_directory_iterator(root + "/backups"))
    if (e.is_regular_file()) found.push_back(e.path().filename().string());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("My Notes.txt"), std::string::npos) << found[0];
}

TEST_F(Commands, OpenLinkOnlySafeAddresses) {
  std::vector<std::string> g_opened;
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    g_opened.push_back(argv.size() == 2 && argv[0] == "xdg-open" ? argv[1] : "?");
    return true;
  });
  tengine t;
  put(t, "see https://example.org/a?b=1 and http://x/\"$(rm) or ftp://host/f");
  t->setcaret(8);
  t->openlink();
  t->setcaret(40);
  t->openlink();  // a quote inside: refused
  t->setcaret(58);
  t->openlink();  // ftp: not handed out
  t->setcaret(8);
  t->setselto(9);
  t->openlink();  // a selection: nothing
  plat__testshellspawn(nullptr);
  EXPECT_EQ(g_opened, std::vector<std::string>{"https://example.org/a?b=1"});
  EXPECT_TRUE(doc__safeaddress("mailto:someone@example.org"));
  EXPECT_FALSE(doc__safeaddress("javascript:alert(1)"));
  EXPECT_FALSE(doc__safeaddress("http://a b"));
}

}  // namespace

// The undo store: the slot order, record files (private, scrambled, removed when undo goes off),
// typing and formatting steps, the 200-slot limit, failures of record writes and reads, and a random
// editing session undone to its start and redone to its end.
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/numtext.h"
#include "wendtext/texttest.h"
#include "wendwin/wendwin.h"

namespace {

namespace fs = std::filesystem;

std::string bytes(tstr8* b) {
  std::string s;
  for (int64_t i = 0; i < b->len64(); ++i) s += std::to_string(b->getbyte(i)) + ",";
  return s;
}

TEST(UndoOrder, Lists) {
  tstr8* b = str__new();
  undo__init(b, 1);
  EXPECT_EQ(bytes(b), "255,255,0,1,");
  undo__init(b, 300);
  EXPECT_EQ(b->len(), 257);
  tstr8 *u = str__new(), *r = str__new(), *f = str__new();
  b->settext("\xFF\xFF\x07");
  EXPECT_TRUE(undo__split(b, u, r, f));
  EXPECT_EQ(bytes(u) + "|" + bytes(r) + "|" + bytes(f), "||7,");
  b->settext(std::string("\0\xFF\x01", 3));
  EXPECT_TRUE(undo__split(b, u, r, f));
  EXPECT_EQ(bytes(u) + "|" + bytes(r) + "|" + bytes(f), "0,|1,|");
  b->settext("\xFF\xFF");
  EXPECT_FALSE(undo__split(b, u, r, f));
  b->settext(std::string("\x01\xFF\xFF\x02\xFF\x09", 6));
  EXPECT_TRUE(undo__split(b, u, r, f));
  EXPECT_EQ(bytes(f), "2,");  // bytes after a third separator are dropped
  // Taking a slot puts the redo slots first in the free list; dropping redo appends them.
  b->settext(std::string("\x00\x01\xFF\x02\xFF\x03\x04", 7));
  EXPECT_EQ(undo__take(b), 2);
  EXPECT_EQ(bytes(b), "0,1,2,255,255,3,4,");
  int32_t slot = -1;
  EXPECT_TRUE(undo__back(b, slot));
  EXPECT_EQ(slot, 2);
  EXPECT_TRUE(undo__back(b, slot));
  EXPECT_EQ(bytes(b), "0,255,1,2,255,3,4,");
  EXPECT_TRUE(undo__canforward(b));
  EXPECT_TRUE(undo__forward(b, slot));
  EXPECT_EQ(slot, 1);
  EXPECT_TRUE(undo__dropredo(b));
  EXPECT_EQ(bytes(b), "0,1,255,255,3,4,2,");
  EXPECT_FALSE(undo__dropredo(b));
  EXPECT_TRUE(undo__clear(b));
  EXPECT_EQ(bytes(b), "255,255,0,1,3,4,2,");
  // All slots used: the oldest is reused.
  b->settext(std::string("\x05\x06\xFF\xFF", 4));
  EXPECT_EQ(undo__take(b), 5);
  EXPECT_EQ(bytes(b), "6,5,255,255,");
  obj__freeandnil(b);
  obj__freeandnil(u);
  obj__freeandnil(r);
  obj__freeandnil(f);
}

TEST(UndoScrambler, ReversibleAndNotPlain) {
  std::mt19937 rng(7);
  for (int32_t n : {0, 1, 2, 15, 16, 17, 100, 4099}) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    tstr8* b = str__newtext(s);
    ASSERT_TRUE(scr__encode(b));
    if (n > 16) {
      EXPECT_NE(b->text(), s);
    }
    ASSERT_TRUE(scr__decode(b));
    EXPECT_EQ(b->text(), s) << n;
    for (int32_t mode : {0, 3, 5, 9, 99}) {
      tstr8* key = str__new();
      ASSERT_TRUE(scr__apply(mode, key, b));
      ASSERT_TRUE(scr__apply(mode, key, b));  // the pass alone twice restores the bytes
      EXPECT_EQ(b->text(), s);
      obj__freeandnil(key);
    }
    obj__freeandnil(b);
  }
  EXPECT_FALSE(scr__apply(104, nullptr, nullptr));
}

class Undo : public TextTest {
 protected:
  ttextcore* t = nullptr;
  void SetUp() override {
    TextTest::SetUp();
    t = doc__newtextcore();
    ASSERT_TRUE(t);
    t->setundo(true);
  }
  void TearDown() override {
    obj__freeandnil(t);
    TextTest::TearDown();
  }
  std::string folder() const { return root + "/temp/undo"; }
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder(), ec)) v.push_back(e.path().string());
    return v;
  }
  void type(const std::string& s) {
    for (char c : s) t->inserttext(std::string(1, c));
  }
};

TEST_F(Undo, TypingIsOneStep) {
  type("abc");
  EXPECT_EQ(t->undoinfo.kind, undo__typing);
  EXPECT_EQ(t->undoinfo.count, 3);
  ASSERT_TRUE(t->canundo());
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "\n");
  EXPECT_EQ(t->caret, 1);
  ASSERT_TRUE(t->canredo());
  EXPECT_TRUE(t->redo());
  EXPECT_EQ(text(t), "abc\n");
  EXPECT_EQ(t->caret, 4);
  // Moving away and typing again starts a new record.
  t->setcaret(1);
  type("x");
  t->setcaret(5);
  type("y");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "xabc\n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "abc\n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "\n");
  EXPECT_FALSE(t->canundo());
}

TEST_F(Undo, FormattingSwapsBackAndForth) {
  type("bold me");
  t->setcaret(1);
  t->setselto(5);
  const std::string plain = planes(t);
  t->setbold(true);
  t->format(2);
  const std::string bolded = planes(t);
  ASSERT_NE(plain, bolded);
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(planes(t), plain);
  EXPECT_TRUE(t->redo());
  EXPECT_EQ(planes(t), bolded);
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(planes(t), plain);
}

TEST_F(Undo, RecordFilesArePrivateScrambledAndRemoved) {
  const std::string secret = "confidential words here";
  type(secret);
  t->setcaret(1);
  t->setselto(8);
  t->format(3);
  ASSERT_TRUE(t->undo());
  const auto list = files();
  ASSERT_FALSE(list.empty());
  struct stat st;
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string pid = num__inttotextzeros(static_cast<int32_t>(win____GetCurrentProcessId()), 10);
  for (const std::string& f : list) {
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    EXPECT_EQ(fs::path(f).filename().string().substr(0, 11), pid + "-");
    const std::string data = tw__readall(f);
    EXPECT_EQ(data.substr(0, 4), "UND1");
    EXPECT_EQ(data.find("confidential"), std::string::npos);
    EXPECT_EQ(data.find("words"), std::string::npos);
  }
  t->setundo(false);
  EXPECT_TRUE(files().empty());
}

TEST_F(Undo, TwoHundredSteps) {
  for (int32_t i = 0; i < 201; ++i) {
    t->setcaret(1);  // typing that does not continue the last run is a new step
    t->inserttext("a");
  }
  EXPECT_EQ(t->len(), 202);
  int32_t undos = 0;
  while (t->canundo() && t->undo()) ++undos;
  EXPECT_EQ(undos, 200);
  EXPECT_EQ(text(t), "a\n");
  // Undo, then a new edit: no redo, and the undone slot is taken next.
  EXPECT_TRUE(t->redo());
  int32_t next = -1;
  {
    tstr8* copy = str__new();
    copy->addstr8(t->undoinfo.order);
    undo__back(copy, next);  // the slot just redone
    obj__freeandnil(copy);
  }
  EXPECT_TRUE(t->undo());
  t->inserttext("z");
  EXPECT_FALSE(t->canredo());
  t->setcaret(1);
  t->inserttext("q");
  tstr8 *u = str__new(), *r = str__new(), *f = str__new();
  undo__split(t->undoinfo.order, u, r, f);
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(u->getbyte(u->len64() - 1), next);
  obj__freeandnil(u);
  obj__freeandnil(r);
  obj__freeandnil(f);
}

TEST_F(Undo, ClearKeepingTheHistory) {
  type("some text");
  t->clearkeepundo();
  EXPECT_EQ(text(t), "\n");
  ASSERT_TRUE(t->canundo());
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "some text\n");
  t->clear();
  EXPECT_FALSE(t->canundo());
  EXPECT_TRUE(files().empty());
}

// Emptying with the history kept, then undoing it, brings back the document as it resolved: the
// styles (not only their slot numbers), fonts and widths, the pictures' bytes and the last
// paragraph's alignment; redo empties it again, and what was typed after the emptying comes back
// with its own looks.
TEST_F(Undo, ClearKeepingTheHistoryBringsBackStylesPicturesAndAlignment) {
  ttextcore* e = newengine();
  e->setundo(true);
  const auto typed = [&](const std::string& s, int32_t size, bool bold, int32_t color) {
    e->typing.size = size;
    e->typing.bold = bold;
    e->typing.color = color;
    e->inserttext(s);
  };
  typed("Bold24 ", 24, true, 0);
  typed("plain10 ", 10, false, 0);
  tstr8* picture = str__newtext(tw__capture("ppmmake rgb:20/80/c0 8 6 | pnmtopng"));
  e->insertimage(picture);
  typed("\ncentred", 12, false, 0x008000);
  e->setalignx(true, 1);
  ASSERT_EQ(e->alignat(e->len()), 1);
  const std::string planesbefore = planes(e), before = text__look(e);
  e->clearkeepundo();
  EXPECT_EQ(text(e), "\n");
  EXPECT_EQ(e->alignat(1), 0);
  typed("new", 40, false, 0xFF0000);
  const std::string planesafter = planes(e), after = text__look(e);
  ASSERT_TRUE(e->undo());
  EXPECT_EQ(text(e), "\n");
  ASSERT_TRUE(e->undo());
  EXPECT_EQ(planes(e), planesbefore);
  EXPECT_EQ(text__look(e), before);
  EXPECT_EQ(e->alignat(e->len()), 1);
  ASSERT_TRUE(e->redo());
  EXPECT_EQ(text(e), "\n");
  EXPECT_EQ(e->alignat(1), 0);
  ASSERT_TRUE(e->redo());
  EXPECT_EQ(planes(e), planesafter);
  EXPECT_EQ(text__look(e), after);
  // Saved after undoing everything, the picture is in the document again.
  while (e->canundo()) ASSERT_TRUE(e->undo());
  while (e->canredo()) ASSERT_TRUE(e->redo());
  ASSERT_TRUE(e->undo());
  ASSERT_TRUE(e->undo());
  tstr8* saved = str__new();
  ASSERT_TRUE(e->save(saved, "ywd", 1, e->len()));
  EXPECT_NE(saved->text().find(picture->text()), std::string::npos);
  obj__freeandnil(saved);
  obj__freeandnil(picture);
  obj__freeandnil(e);
}

// A new engine's line feed, and an emptied document's, name a used slot: a style made later does
// not change how the empty paragraph looks once the edits that made it are undone.
TEST_F(Undo, TheEmptyDocumentsLineFeedKeepsItsLooks) {
  for (bool emptied : {false, true}) {
    SCOPED_TRACE(emptied);
    ttextcore* e = newengine();
    e->setundo(true);
    if (emptied) {
      type("x");
      e->clearkeepundo();
    }
    const std::string empty = text__look(e);
    e->typing.size = 30;
    e->typing.align = 2;
    e->inserttext("right");
    ASSERT_TRUE(e->undo());
    EXPECT_EQ(text__look(e), empty);
    EXPECT_EQ(e->alignat(1), 0);
    obj__freeandnil(e);
  }
}

// Emptying keeps only the slots the history can still bring back: without a history every
// emptying frees them, with one they are held while their records live (200 at most), so replacing
// the document again and again never runs out of slots.
TEST_F(Undo, RepeatedEmptyingHoldsOnlyWhatTheHistoryNames) {
  const auto usedslots = [](ttextcore* e) {
    int32_t n = 0;
    for (const ttextinfo& s : e->styles) n += !s.fontname.empty();
    return n;
  };
  const auto usedimages = [](ttextcore* e) {
    int32_t n = 0;
    for (const ttextimage& im : e->images) n += im.data && !im.data->empty();
    return n;
  };
  for (bool history : {false, true}) {
    SCOPED_TRACE(history);
    ttextcore* e = doc__newtextcore();
    e->setundo(history);
    for (int32_t i = 0; i < 260; ++i) {
      e->typing.size = 5 + i;
      e->inserttext("text of its own size ");
      // A picture of its own size.
      tbasicimage* im = img__new32(1 + i % 16, 1 + i / 16);
      tstr8* picture = str__new();
      std::string error;
      ASSERT_TRUE(img__todata(im, picture, "png", error));
      e->insertimage(picture);
      obj__freeandnil(picture);
      obj__freeandnil(im);
      e->clearkeepundo();
    }
    // The emptied document's line feed, and per kept record one style and one picture.
    EXPECT_LE(usedslots(e), history ? 1 + 200 : 1);
    EXPECT_LE(usedimages(e), history ? 200 : 0);
    EXPECT_TRUE(e->styles[999].fontname.empty());
    obj__freeandnil(e);
  }
}

TEST_F(Undo, WithUndoOffDeletesStillDelete) {
  t->setundo(false);
  type("hello world");
  t->setcaret(1);
  t->setselto(7);
  t->inserttext("J");
  EXPECT_EQ(text(t), "Jworld\n");
  t->setcaret(1);
  t->setselto(3);
  t->clearkeepundo();
  EXPECT_EQ(text(t), "\n");
  EXPECT_FALSE(t->canundo());
  EXPECT_TRUE(files().empty());
}

// Text typed while the history is off is no step of it: once the history is on, typing that goes on
// where it ended starts a record of its own, and undo takes back only what was typed since.
TEST_F(Undo, TypingBeforeTheHistoryIsNoStepOfIt) {
  t->setundo(false);
  type("opened");
  t->setundo(true);
  EXPECT_FALSE(t->canundo());
  type(" typed");
  ASSERT_TRUE(t->undo());
  EXPECT_EQ(text(t), "opened\n");
  EXPECT_FALSE(t->canundo());
  ASSERT_TRUE(t->redo());
  EXPECT_EQ(text(t), "opened typed\n");
}

TEST_F(Undo, FailedWritesLeaveUndoCorrect) {
  type("one");
  t->setcaret(t->len());
  t->inserttext(" ");
  t->setcaret(1);
  // The record of "one " cannot be written: that step is lost, never replaced by a stale one.
  plat__testfail("CreateFileA", ERROR_DISK_FULL, 1, ".TMP");
  t->inserttext("two ");
  plat__testfailreset();
  t->setcaret(t->len());
  t->inserttext("three");
  EXPECT_EQ(text(t), "two one three\n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "two one \n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "one \n");
  // Nothing further that could be applied to the wrong text.
  while (t->canundo()) {
    const std::string before = text(t);
    if (!t->undo()) {
      EXPECT_EQ(text(t), before);
    }
  }
  EXPECT_EQ(text(t), "one \n");
}

TEST_F(Undo, UnreadableRecordReportsFailure) {
  type("abc");
  t->setcaret(1);
  t->inserttext("x");
  t->setcaret(5);
  t->flushundo();
  for (const std::string& f : files()) fs::remove(f);
  const std::string before = text(t);
  EXPECT_FALSE(t->undo());
  EXPECT_EQ(text(t), before);
  EXPECT_EQ(t->caret, 1);
}

TEST_F(Undo, StaleFilesOfThisProcessIdAreSwept) {
  const std::string pid = num__inttotextzeros(static_cast<int32_t>(win____GetCurrentProcessId()), 10);
  fs::create_directories(folder());
  tw__writeall(folder() + "/" + pid + "-0000000001-0000000001.TMP", "old");
  tw__writeall(folder() + "/0000000001-0000000001-0000000001.TMP", "another run");
  doc__textstart();
  EXPECT_FALSE(fs::exists(folder() + "/" + pid + "-0000000001-0000000001.TMP"));
  EXPECT_TRUE(fs::exists(folder() + "/0000000001-0000000001-0000000001.TMP"));
  type("x");
  t->setcaret(1);
  t->inserttext("y");
  EXPECT_FALSE(files().empty());
  doc__textstop();
  EXPECT_EQ(files().size(), 1u);
}

// Backspace and Delete collect the removed characters in the pending copies (the key handling
// does this); their records re-insert them.
TEST_F(Undo, DeleteKeyRecords) {
  type("abcdef");
  t->setcaret(3);
  tmultiundoinfo& u = t->undoinfo;
  t->flushundo();
  for (int i = 0; i < 2; ++i) {  // two forward deletes at position 3
    u.kind = undo__delete;
    u.start = 3;
    u.pendingchars->addbyte(t->chars->getbyte(2));
    u.pendinglo->addbyte(t->stylelo->getbyte(2));
    u.pendinghi->addbyte(t->stylehi->getbyte(2));
    t->chars->delrange(2, 2);
    t->stylelo->delrange(2, 2);
    t->stylehi->delrange(2, 2);
  }
  EXPECT_EQ(text(t), "abef\n");
  EXPECT_TRUE(t->undo());
  EXPECT_EQ(text(t), "abcdef\n");
  EXPECT_EQ(t->caret, 5);
  EXPECT_TRUE(t->redo());
  EXPECT_EQ(text(t), "abef\n");
}

TEST_F(Undo, RandomSessionUndoneAndRedone) {
  ttextcore* e = newengine();
  e->setundo(true);
  std::mt19937 rng(424242);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string png = tw__capture("ppmmake rgb:00/80/ff 3 2 | pnmtopng");
  tstr8* picture = str__newtext(png);
  auto usedcount = [&] {
    tstr8 *u = str__new(), *r = str__new(), *f = str__new();
    undo__split(e->undoinfo.order, u, r, f);
    const int32_t n = u->len();
    obj__freeandnil(u);
    obj__freeandnil(r);
    obj__freeandnil(f);
    return n;
  };
  // The document after every step, as planes and as it resolves, and the records each step left (a
  // replacing insert leaves two).
  const auto state = [&] { return planes(e) + "|" + text__look(e); };
  std::vector<std::string> states{state()};
  std::vector<int32_t> records{0};
  for (int32_t step = 0; step < 80; ++step) {
    const int32_t before = usedcount();
    const int32_t what = pick(0, 9);
    const int32_t a = pick(1, e->len());
    e->setcaret(a);
    if (what < 4) {
      if (pick(0, 1)) e->setselto(std::min(e->len(), a + pick(1, 5)));
      e->setbold(pick(0, 1));
      std::string s;
      for (int k = pick(1, 8); k > 0; --k) s += "ab \n"[pick(0, 3)];
      e->inserttext(s);
    } else if (what < 6) {
      e->setselto(std::min(e->len(), a + pick(1, 12)));
      e->dropredo();
      e->flushundo();
      e->undoinfo.kind = undo__delselection;
      e->flushundo();
    } else if (what < 8) {
      e->setselto(std::min(e->len(), a + pick(1, 12)));
      e->setbold(pick(0, 1));
      e->format(pick(0, 1) ? 2 : 11);
    } else if (what < 9) {
      if (pick(0, 1)) {
        e->insertimage(picture);
      } else {
        e->typing.size = pick(8, 30);
        e->setalignx(true, pick(0, 2));
      }
    } else {
      e->clearkeepundo();
      e->typing.size = pick(8, 30);
      e->typing.color = pick(0, 0xFFFFFF);
    }
    e->flushundo();
    states.push_back(state());
    records.push_back(usedcount() - before);
  }
  // Undone step by step back to the start, every intermediate document as it was.
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_EQ(state(), states[i]) << "before undoing step " << i;
    for (int32_t k = 0; k < records[i]; ++k) ASSERT_TRUE(e->undo()) << i;
  }
  EXPECT_EQ(state(), states[0]);
  EXPECT_FALSE(e->canundo());
  for (size_t i = 1; i < states.size(); ++i) {
    for (int32_t k = 0; k < records[i]; ++k) ASSERT_TRUE(e->redo()) << i;
    ASSERT_EQ(state(), states[i]) << "after redoing step " << i;
  }
  EXPECT_FALSE(e->canredo());
  obj__freeandnil(picture);
  obj__freeandnil(e);
}

}  // namespace

// The engine's update tick: queued keys and pointer records acting only at the next update and in
// order, caret moves, deletes, the wheel, links opened by a click and never by a drag, the find
// keys, the blink, and painting selection cells and the caret bar onto an offscreen surface.
#include <vector>

#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendfast/context.h"
#include "wendfast/text.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendtext/texttest.h"

namespace {

class Tick : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    gui__setfindrequest("");
    gui__findtext().clear();
  }
};

// An engine with real fonts, a view, text typed in and laid out.
struct tview {
  ttextcore* t = nullptr;
  explicit tview(const std::string& s, int32_t width = 400, int32_t height = 300) {
    t = new ttextcore();
    t->createwith(false);
    t->setviewwidth(width);
    t->setviewheight(height);
    t->inserttext(s);
    t->layoutall();
    t->update();
  }
  ~tview() { obj__freeandnil(t); }
  ttextcore* operator->() const { return t; }
  // Keys queued and worked off by one update.
  void keys(std::initializer_list<int32_t> codes) {
    for (int32_t c : codes) t->queuekey(c);
    t->update();
  }
};

constexpr int32_t kLeft = 100020, kRight = 100021, kUp = 100022, kDown = 100023, kHome = 100030, kEnd = 100031;
constexpr int32_t kCtrl = 10000, kAlt = 20000, kShiftOn = 100006, kShiftOff = 100007;

TEST_F(Tick, QueuedKeysActAtTheNextUpdateInOrder) {
  tview v("");
  v->queuekey('a');
  v->queuekey('b');
  v->queuekey(100004);  // Backspace
  v->queuekey('c');
  EXPECT_EQ(text(v.t), "\n");
  v->update();
  EXPECT_EQ(text(v.t), "ac\n");
  EXPECT_EQ(v->caret, 3);
  // Shift held: arrows extend the selection; released: they move it away.
  v.keys({kShiftOn, kLeft, kLeft});
  EXPECT_EQ(v->caret, 1);
  EXPECT_EQ(v->anchor, 3);
  v.keys({kShiftOff, kRight});
  EXPECT_EQ(v->caret, 2);
  EXPECT_EQ(v->sellen(), 0);
  // Short records are skipped, the rest still run.
  v->keyqueue->addint(2);
  v->keyqueue->addbyte(2);
  v->keyqueue->addbyte(0);
  v.keys({'z'});
  EXPECT_EQ(text(v.t), "azc\n");
  // Ctrl+letter goes through the shortcut map (Ctrl+B, the caption says so).
  v->selectall();
  v.keys({100566});
  EXPECT_EQ(v->lastcaption, "Bold");
}

TEST_F(Tick, CaretMoves) {
  tview v("one two\nthree four five\nsix");
  struct tcase {
    int32_t from, code, to;
  };
  for (const tcase& c : {
           tcase{9, kLeft + kCtrl, 8},    // the character before is a line feed: one left
           tcase{2, kLeft + kCtrl, 2},    // too close to the start: nothing
           tcase{15, kLeft + kCtrl, 9},   // back to the word start
           tcase{1, kRight + kCtrl, 4},   // forward to the next separator
           tcase{12, kHome, 1},
           tcase{12, kEnd, 28},
           tcase{12, kLeft + kAlt, 9},    // start of the line
           tcase{9, kLeft + kAlt, 8},     // already there: one before
           tcase{12, kRight + kAlt, 24},  // the line's own last character (its line feed)
           tcase{3, kUp, 1},              // above the first line
       }) {
    v->setcaret(c.from);
    v->update();
    v.keys({c.code});
    EXPECT_EQ(v->caret, c.to) << c.from << " " << c.code;
  }
  // Down keeps the column; page down on the last line stays in it.
  v->setcaret(2);
  v.keys({kDown});
  EXPECT_EQ(v->lineof(v->caret), 1);
  v->setcaret(27);
  v.keys({100033});
  EXPECT_EQ(v->lineof(v->caret), 2);
}

TEST_F(Tick, ViewerModeArrowsScrollWithoutACaret) {
  std::string many;
  for (int i = 0; i < 60; ++i) many += "line " + std::to_string(i) + "\n";
  tview v(many, 300, 100);
  v->caretmode = false;
  v->readonly = true;
  v->setcaret(1);
  v->update();
  v.keys({kDown, kDown, kDown});
  EXPECT_EQ(v->topline(), 3);
  v.keys({kUp});
  v.keys({kLeft});
  EXPECT_EQ(v->topline(), 1);
  EXPECT_EQ(v->caret, 1);
  v.keys({'x', 100003});
  EXPECT_EQ(text(v.t), many + "\n");
}

TEST_F(Tick, DeletesAndTheClosingLineFeed) {
  tview v("ab\ncd");
  v->setundo(true);
  v->setcaret(1);
  v.keys({100004});  // Backspace at 1
  EXPECT_EQ(text(v.t), "ab\ncd\n");
  v.keys({100003, 100003});
  EXPECT_EQ(text(v.t), "\ncd\n");
  ASSERT_TRUE(v->undo());
  EXPECT_EQ(text(v.t), "ab\ncd\n");
  // Delete on the closing line feed: the line feed comes back with the style of the character
  // before it (here right-aligned), and undo gives the old one back.
  const ttextinfo& d = v->styles[v->slotat(5)];
  const int32_t right = v->style(true, d.fontname, d.size, d.color, d.highlight, d.color2, false, false, false, false, 2);
  v->stylelo->pbytes()[4] = static_cast<uint8_t>(right & 255);
  v->stylehi->pbytes()[4] = static_cast<uint8_t>(right >> 8);
  ASSERT_EQ(v->alignat(6), 0);
  v->setcaret(6);
  v.keys({100003});
  EXPECT_EQ(text(v.t), "ab\ncd\n");
  EXPECT_EQ(v->alignat(6), 2);
  ASSERT_TRUE(v->undo());
  EXPECT_EQ(v->alignat(6), 0);
}

TEST_F(Tick, WheelSteps) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "x\n";
  tview v(many, 200, 150);
  const int32_t h = v->lineheightof(0);
  ASSERT_GT(h, 0);
  const int32_t limit = std::max(std::min(100, 150 / 3), 10);
  v->settopline(10);
  const int32_t v0 = v->vscroll();
  v->wheel(-3);  // towards the end
  EXPECT_EQ(v->vscroll(), v0 + std::min(3 * h, limit));
  v->wheel(3);
  EXPECT_EQ(v->vscroll(), v0);
  v->setviewheight(20);
  v->wheel(-5);
  EXPECT_EQ(v->vscroll(), v0 + std::min(5 * h, 10));
}

TEST_F(Tick, ClickOpensALinkADragDoesNot) {
  std::vector<std::string> opened;
  plat__testshellspawn([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  tview v("go https://example.org/x now");
  int32_t l = 0, r = 0;
  ASSERT_TRUE(v->charx(8, l, r));
  const int32_t y = v->lineheightof(0) / 2;
  v->queuemouse(l + 1, y, true, false);
  v->queuemouse(l + 1, y, false, false);
  v->update();
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/x"});
  int32_t l2 = 0, r2 = 0;
  ASSERT_TRUE(v->charx(25, l2, r2));
  v->queuemouse(l + 1, y, true, false);
  v->queuemouse(l2 + 1, y, true, false);
  v->queuemouse(l2 + 1, y, false, false);
  v->update();
  plat__testshellspawn(nullptr);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_GT(v->sellen(), 10);
}

TEST_F(Tick, FindKeys) {
  tview v("alpha beta alpha");
  v.keys({100103});  // F3 without a find text
  EXPECT_EQ(gui__findrequest(), "find.pop");
  gui__findtext() = "alpha";
  gui__setfindtarget(v.t);
  v->setcaret(2);
  v.keys({100103});  // searches again from the caret: the second one
  EXPECT_EQ(gui__findrequest(), "");
  EXPECT_EQ(v->selfirst(), 12);
  EXPECT_EQ(v->sellen(), 5);
  v.keys({100103});  // none after it
  EXPECT_EQ(gui__findrequest(), "find.finished");
  v.keys({100104});
  EXPECT_EQ(gui__findrequest(), "find.pop");
  gui__setfindtarget(nullptr);
  gui__setfindrequest("");
}

// Pixels of an offscreen paint: the selected blank is a cell of the selection colour, the caret a
// bar that differs from the page only when focused and shown.
TEST_F(Tick, PaintsSelectionCellsAndTheCaret) {
  tview v("ab cd");
  tbasicimage* im = img__new32(120, 40);
  const auto clear = [&] {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) img__setpixel(im, y, x, 0xFFFFFFFFu);
  };
  const int32_t ctx = fd__newcontext();
  fd__select(ctx);
  fd__setsurface(90, im);
  const tarea all{0, 0, 119, 39};
  EXPECT_FALSE(v->paint(all, all, 0, text__nocolor, text__white));
  EXPECT_FALSE(v->paint(all, all, 256, text__nocolor, text__white));
  EXPECT_FALSE(v->paint(all, area__nil(), 255, text__nocolor, text__white));

  clear();
  v->setcaret(3);
  v->setselto(4);  // the blank
  v->focused = false;
  v->update();
  ASSERT_TRUE(v->paint(all, all, 255, text__nocolor, text__white));
  int32_t l = 0, r = 0;
  ASSERT_TRUE(v->charx(3, l, r));
  const int32_t h = v->lineheightof(0);
  const uint32_t sel = 0xFF000000u | static_cast<uint32_t>(v->selectioncolor & 0xFF) << 16 |
                       (v->selectioncolor & 0xFF00) | (static_cast<uint32_t>(v->selectioncolor) >> 16 & 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = l; x < r; ++x) ASSERT_EQ(img__pixel32(im, y, x), sel) << x << "," << y;
  EXPECT_EQ(img__pixel32(im, 0, r + 1), 0xFFFFFFFFu);

  // The caret at 1 in a focused engine with the caret shown: a bar at x 0.
  v->setcaret(1);
  v->focused = true;
  v->caretwake2();
  v->update();
  ASSERT_TRUE(v->caretshown);
  clear();
  ASSERT_TRUE(v->paint(all, all, 255, text__nocolor, text__white));
  EXPECT_TRUE(v->caretdrawn);
  tbasicimage* focused = img__new32(120, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) img__setpixel(focused, y, x, img__pixel32(im, y, x));
  v->setfocused(false);
  v->update();
  clear();
  ASSERT_TRUE(v->paint(all, all, 255, text__nocolor, text__white));
  // The bar: the caret's column differs from the unfocused paint over most of the line, and
  // nothing beyond the bar's width does.
  const auto differs = [&](int x) {
    int n = 0;
    for (int y = 0; y < 40; ++y) n += img__pixel32(im, y, x) != img__pixel32(focused, y, x);
    return n;
  };
  EXPECT_GT(differs(0), h / 2);
  for (int x = v->caretwidth(); x < 120; ++x) ASSERT_EQ(differs(x), 0) << x;
  const std::string dir = std::string(tw__builddir()) + "/testdata/wendtext";
  std::filesystem::create_directories(dir);
  for (auto [image, name] : {std::pair{focused, "paint-caret.png"}, std::pair{im, "paint-selection.png"}}) {
    std::string error;
    tstr8* b = str__new();
    if (img__todata(image, b, "png", error)) tw__writeall(dir + "/" + name, b->text());
    obj__freeandnil(b);
  }
  obj__freeandnil(focused);
  fd__setsurface(90, nullptr);
  fd__free(ctx);
  obj__freeandnil(im);
}

// A large document can be scrolled and edited before its layout has finished.
TEST_F(Tick, LargeDocumentWorksBeforeLayoutFinishes) {
  std::string big;
  big.reserve(20u << 20);
  while (big.size() < (20u << 20)) big += "Some words of a long document that goes on and on.\n";
  ttextcore* t = new ttextcore();
  t->createwith(false);
  t->setviewwidth(600);
  t->setviewheight(400);
  tstr8* b = str__newtext(big);
  ASSERT_TRUE(t->load(b, "txt"));
  obj__freeandnil(b);
  t->update();
  EXPECT_LT(t->laidpos, t->len());
  t->queuekey('X');
  t->update();
  EXPECT_EQ(t->chars->pbytes()[0], 'X');
  t->wheel(-3);
  EXPECT_GT(t->vscroll(), 0);
  t->queuekey(100033);  // Page down
  t->update();
  EXPECT_GT(t->caret, 1);
  EXPECT_LT(t->laidpos, t->len());
  obj__freeandnil(t);
}

}  // namespace

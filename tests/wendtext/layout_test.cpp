// Layout: line breaks by width against a plain reference, the wrap modes and page sizes, alignment,
// the request queue and background chunks, look-ups between positions, lines and points, and the
// property that incremental layout after random edits ends where one full layout does.
#include <algorithm>
#include <random>
#include <vector>

#include "wendfast/context.h"
#include "wendimg/access.h"
#include "wendtext/texttest.h"

namespace {

class Layout : public TextTest {
 protected:
  ttextcore* t = nullptr;
  void SetUp() override {
    TextTest::SetUp();
    t = newengine();
    ASSERT_TRUE(t);
  }
  void TearDown() override {
    obj__freeandnil(t);
    TextTest::TearDown();
  }
  int32_t width(const std::string& s) {
    // Widths of characters in the typing style, measured by the engine itself.
    ttextcore* m = newengine();
    m->inserttext(s);
    int32_t w = 0;
    tcharinfo ci;
    for (int32_t p = 1; p < m->len(); ++p) {
      m->charinfo2(p, 1, ci);
      w += ci.width;
    }
    obj__freeandnil(m);
    return w;
  }
  struct tline {
    int32_t x, top, height, base, first;
    bool operator==(const tline&) const = default;
  };
  static std::vector<tline> lines(ttextcore* e) {
    std::vector<tline> v;
    for (int32_t i = 0; i < e->linecount; ++i)
      v.push_back({e->linexof(i), e->linetopof(i), e->lineheightof(i), e->linebaseof(i), e->linefirstof(i)});
    return v;
  }
  static std::vector<int32_t> firsts(ttextcore* e) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < e->linecount; ++i) v.push_back(e->linefirstof(i));
    return v;
  }
  // The breaks of one full layout by a plain greedy rule: a word that starts after a space or tab
  // moves to the next line when it does not fit; any other character moves when it does not fit,
  // unless it is a space or a line feed (they hang at the line's end) or starts the line.
  std::vector<int32_t> reference(ttextcore* e, int32_t w) {
    std::vector<int32_t> starts{1};
    const std::string s = e->chars->text();
    const int32_t n = static_cast<int32_t>(s.size());
    std::vector<int32_t> wd(n + 1);
    tcharinfo ci;
    for (int32_t p = 1; p <= n; ++p) {
      e->charinfo2(p, 1, ci);
      wd[p] = ci.width;
    }
    int64_t x = 0;
    int32_t start = 1;
    for (int32_t p = 1; p <= n; ++p) {
      const char c = s[p - 1];
      bool brk = p != start && c != '\n' && c != ' ' && x + wd[p] >= w;
      if (!brk && p != start && (s[p - 2] == ' ' || s[p - 2] == '\t')) {
        int64_t sum = 0;
        for (int32_t q = p; q <= n && s[q - 1] != ' ' && s[q - 1] != '\t' && s[q - 1] != '\n'; ++q) {
          if (x + sum + wd[q] >= w) {
            brk = true;
            break;
          }
          sum += wd[q];
        }
      }
      if (brk) {
        starts.push_back(p);
        start = p;
        x = 0;
      }
      x += wd[p];
      if (c == '\n' && p < n) {
        starts.push_back(p + 1);
        start = p + 1;
        x = 0;
      }
    }
    return starts;
  }
  void settle(ttextcore* e) {
    while (e->layoutqueued()) {
    }
    while (!e->layoutdone()) e->layout(e->laidpos, e->laidpos + 1000, 1);
  }
};

TEST_F(Layout, EmptyDocumentIsOneLine) {
  t->layout(1, 1, 0);
  ASSERT_EQ(t->linecount, 1);
  EXPECT_EQ(t->linefirstof(0), 1);
  EXPECT_GT(t->lineheightof(0), 0);
  EXPECT_EQ(t->laidheight, t->lineheightof(0));
  EXPECT_TRUE(t->layoutdone());
}

TEST_F(Layout, BreaksMatchThePlainRule) {
  const std::string words =
      "The quick brown fox jumps over the lazy dog, then naps\tunder a tree while    the sun sets slowly.\n"
      "Supercalifragilisticexpialidociousnessandmoreletters follows here. a b c d e f g h i j k\n\nEnd";
  t->inserttext(words);
  for (int32_t view : {60, 120, 200, 333, 800}) {
    t->viewwidth = view;
    t->layout(1, t->len(), 0);
    EXPECT_EQ(firsts(t), reference(t, view - 3)) << "view " << view;
  }
  // No line starts with a space, and the long word breaks inside itself.
  t->viewwidth = 60;
  t->layout(1, t->len(), 0);
  const std::string s = text(t);
  int32_t inside = 0;
  for (int32_t f : firsts(t)) {
    EXPECT_NE(s[f - 1], ' ') << f;
    if (f > 1 && std::isalpha(uint8_t(s[f - 1])) && std::isalpha(uint8_t(s[f - 2]))) ++inside;
  }
  EXPECT_GT(inside, 0);
}

TEST_F(Layout, NoWrapModeBreaksOnlyAtLineFeeds) {
  t->inserttext(std::string(300, 'w') + "\nshort\n" + std::string(50, 'x'));
  t->setwrap(0);
  t->layout(1, t->len(), 0);
  EXPECT_EQ(firsts(t), (std::vector<int32_t>{1, 302, 308}));
  EXPECT_EQ(t->widestline, width(std::string(300, 'w')));
  EXPECT_EQ(t->docwidth(), std::max(t->widestline + 3, t->viewwidth));
  EXPECT_TRUE(t->hscrollbar());
}

TEST_F(Layout, PageModes) {
  t->setwrap(3);
  EXPECT_EQ(t->wrapwidth(), 625);
  EXPECT_EQ(t->docwidth(), 785);
  EXPECT_EQ(t->docheight(), 1111);
  t->inserttext("abc");
  t->layout(1, t->len(), 0);
  EXPECT_EQ(t->linexof(0), 157);
  t->setwrap(2);
  EXPECT_EQ(t->wrapwidth(), 782);
  t->setwrap(9);
  EXPECT_EQ(t->wrapmode, 3);
  t->setwrap(1);
  EXPECT_EQ(t->wrapwidth(), 797);
  EXPECT_EQ(t->docwidth(), 800);
  EXPECT_FALSE(t->hscrollbar());
}

TEST_F(Layout, AlignmentComesFromTheClosingLineFeed) {
  // The document's own closing line feed names slot 0: make that the plain left style.
  EXPECT_EQ(t->defaultstyle(), 0);
  t->setalign(1);
  t->inserttext("centred\n");
  t->setalign(2);
  t->inserttext("right\n");
  t->setalign(0);
  t->inserttext("left");
  t->layout(1, t->len(), 0);
  ASSERT_EQ(t->linecount, 3);
  const int32_t w = t->viewwidth - 3;
  // The line feed's own width is 0, so the offset is (W - C) / 2 and W - C.
  EXPECT_EQ(t->linexof(0), (w - width("centred")) / 2);
  EXPECT_EQ(t->linexof(1), w - width("right"));
  EXPECT_EQ(t->linexof(2), 0);
  EXPECT_EQ(t->alignat(1), 1);
  EXPECT_EQ(t->alignat(9), 2);
}

TEST_F(Layout, QueueAndBackground) {
  t->inserttext(std::string(5000, 'a'));
  t->layoutqueue->clear();
  t->laidpos = 0;
  t->queuelayout(5, 5);
  EXPECT_TRUE(t->layoutqueued());
  EXPECT_EQ(t->laidpos, 5);
  EXPECT_EQ(t->linecount, 0);
  t->queuelayout(-3, 2);
  int32_t f = 0, to = 0;
  EXPECT_TRUE(t->poplayout(f, to));
  EXPECT_EQ(f, 0);
  EXPECT_EQ(to, 2);
  EXPECT_FALSE(t->poplayout(f, to));
  EXPECT_EQ(f, -1);
  // Chunks of 1,000, 10,000 and 300,000 characters by the time since the last key.
  t->nextbglayout = 0;
  EXPECT_TRUE(t->layoutbackground(0, 0));
  EXPECT_GE(t->laidpos, 1000);
  EXPECT_LT(t->laidpos, 1100 + 1000);
  EXPECT_FALSE(t->layoutbackground(50, 0));  // not before 100 ms
  EXPECT_TRUE(t->layoutbackground(100, 6000));
  EXPECT_TRUE(t->layoutdone());
}

TEST_F(Layout, LookupsAgree) {
  t->inserttext("first line is long enough to wrap a few times in a narrow view\nsecond\n\nfourth");
  t->viewwidth = 150;
  t->layout(1, t->len(), 0);
  ASSERT_GT(t->linecount, 4);
  for (int32_t p = 1; p <= t->len(); ++p) {
    const int32_t line = t->lineof(p);
    EXPECT_LE(t->linestart(line), p);
    EXPECT_GT(t->linestart(line) + t->linelen(line), p);
    int32_t l = 0, r = 0;
    ASSERT_TRUE(t->charx(p, l, r));
    if (r > l) {
      EXPECT_EQ(t->posat(l + 1 - t->hscroll(), t->linetopof(line) - t->vscroll()), p) << p;
    }
  }
  EXPECT_EQ(t->lineat(0), 0);
  EXPECT_EQ(t->lineat(t->laidheight + 5), -1);
  EXPECT_EQ(t->linestart(-1), 0);
  EXPECT_EQ(t->linestart(t->linecount + 3), t->len());
  EXPECT_EQ(t->linelen(t->linecount), 0);
  int32_t bad = 99999;
  EXPECT_FALSE(t->validline(bad));
  EXPECT_EQ(bad, t->lastline());
}

TEST_F(Layout, ScrollingKeepsItsLimits) {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "line " + std::to_string(i) + "\n";
  t->inserttext(s);
  t->layoutqueue->clear();
  t->linecount = 0;
  t->laidpos = 0;
  // A line beyond the laid-out part lays out the whole document first.
  t->settopline(150);
  EXPECT_TRUE(t->layoutdone());
  EXPECT_EQ(t->topline(), 150);
  // Past the end the view keeps the last line.
  const int32_t line = t->setvscroll(1 << 30);
  EXPECT_EQ(line, t->lineat(t->laidheight - 1));
  EXPECT_EQ(t->topline(), line);
  EXPECT_EQ(t->vscroll(), t->laidheight - 1);
  t->setvscroll(-50);
  EXPECT_EQ(t->vscroll(), 0);
  t->sethscroll(40);
  EXPECT_EQ(t->hscroll(), 0);  // nothing wider than the view in window mode
}

TEST_F(Layout, IncrementalEqualsFullAfterRandomEdits) {
  std::mt19937 rng(20261119);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const char* pieces[] = {"word ", "a ", "longerword", " ", "  ", "\n", "\t", "x", "wrapping text here ", "\n\n"};
  for (int32_t mode : {1, 3, 0}) {
    ttextcore* e = newengine();
    e->setwrap(mode);
    e->viewwidth = 180;
    std::string seed;
    for (int i = 0; i < 400; ++i) seed += pieces[pick(0, 9)];
    e->inserttext(seed);
    settle(e);
    for (int32_t step = 0; step < 150; ++step) {
      const int32_t what = pick(0, 9);
      if (what < 5) {
        e->setcaret(pick(1, e->len()));
        e->setbold(pick(0, 1));
        std::string ins;
        for (int k = pick(1, 4); k > 0; --k) ins += pieces[pick(0, 9)];
        e->inserttext(ins);
      } else if (what < 8) {
        const int32_t a = pick(1, e->len());
        e->setcaret(a);
        e->setselto(std::min(e->len(), a + pick(1, 60)));
        e->delselection(false);
      } else {
        const int32_t a = pick(1, e->len());
        e->setcaret(a);
        e->setselto(std::min(e->len(), a + pick(1, 80)));
        e->setbold(pick(0, 1));
        e->applyformat(2);
      }
      // Passes of random length, as the update tick and the background chunks would run them.
      int32_t f = 0, to = 0, lo = 2147483647;
      while (e->poplayout(f, to))
        if (f >= 0) lo = std::min(lo, f);
      if (lo != 2147483647) e->layout(lo, lo + pick(0, 400), pick(0, 3));
      while (!e->layoutdone()) e->layout(e->laidpos, e->laidpos + pick(1, 700), 1);
      const std::vector<tline> incremental = lines(e);
      e->widthmarks.clear();
      e->linecount = 0;
      e->laidpos = 0;
      e->layout(1, e->len(), 0);
      ASSERT_EQ(incremental, lines(e)) << "mode " << mode << ", step " << step;
    }
    obj__freeandnil(e);
  }
}

// Without wrapping, long lines are laid out again from their last width mark before an edit, and
// edges, points and the paint start from the mark nearest to them: after random edits (text, line
// feeds, deletions, sizes that change the lines' heights) and passes of random length, the lines,
// every character's edges and the point look-ups are those that summing from the lines' starts
// gives, and a paint scrolled into the middle of a line has the same pixels.
TEST_F(Layout, LongLinesWithoutWrapStartFromTheirWidthMarks) {
  std::mt19937 rng(7103);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const char* pieces[] = {"word ", "a ", "longerword", " ", "x", "wide text here ", "caf\xE9 "};
  ttextcore* e = newengine();
  e->setwrap(0);
  e->setviewwidth(300);
  e->setviewheight(200);
  for (int32_t l = 0; l < 3; ++l) {
    std::string run;
    while (run.size() < 6000) run += pieces[pick(0, 6)];
    e->typing.size = 10 + 4 * l;
    e->inserttext(run + (l < 2 ? "\n" : ""));
  }
  settle(e);
  ASSERT_GT(e->widthmarks.size(), 10u);
  const auto edges = [&](std::vector<int32_t>& v) {
    v.clear();
    for (int32_t p = 1; p <= e->len(); p += 37) {
      int32_t l = 0, r = 0;
      v.push_back(e->charx(p, l, r) ? l * 3 + r : -1);
    }
  };
  const auto points = [&](std::vector<int32_t>& v) {
    v.clear();
    for (int32_t x = 0; x < 300; x += 7) v.push_back(e->posat(x, 5));
  };
  for (int32_t step = 0; step < 60; ++step) {
    const int32_t what = pick(0, 9);
    const int32_t a = pick(1, e->len());
    e->setcaret(a);
    if (what < 5) {
      e->typing.size = pick(8, 30);
      e->inserttext(std::string(pieces[pick(0, 6)]) + (pick(0, 5) == 0 ? "\n" : ""));
    } else if (what < 8) {
      e->setselto(std::min(e->len(), a + pick(1, 400)));
      e->delselection(false);
    } else {
      e->setselto(std::min(e->len(), a + pick(1, 2000)));
      e->typing.size = pick(8, 30);
      e->applyformat(1);
    }
    int32_t f = 0, to = 0, lo = 2147483647;
    while (e->poplayout(f, to))
      if (f >= 0) lo = std::min(lo, f);
    if (lo != 2147483647) e->layout(lo, lo + pick(0, 4000), pick(0, 3));
    while (!e->layoutdone()) e->layout(e->laidpos, e->laidpos + pick(1, 5000), 1);
    e->settopline(e->lineof(e->caret));
    e->sethscroll(pick(0, e->hscrollmax()));
    const std::vector<tline> incremental = lines(e);
    std::vector<int32_t> markededges, markedpoints, plainedges, plainpoints;
    edges(markededges);
    points(markedpoints);
    e->widthmarks.clear();
    edges(plainedges);
    points(plainpoints);
    ASSERT_EQ(markededges, plainedges) << "step " << step;
    ASSERT_EQ(markedpoints, plainpoints) << "step " << step;
    e->linecount = 0;
    e->laidpos = 0;
    e->layout(1, e->len(), 0);
    ASSERT_EQ(incremental, lines(e)) << "step " << step;
  }
  // Painted scrolled into the middle of the longest line, with the marks and without them.
  int32_t longest = 0;
  for (int32_t l = 1; l < e->linecount; ++l)
    if (e->linelen(l) > e->linelen(longest)) longest = l;
  e->settopline(longest);
  e->setcaret(e->linefirstof(longest) + e->linelen(longest) / 2);
  int32_t cl = 0, cr = 0;
  ASSERT_TRUE(e->charx(e->caret, cl, cr));
  e->sethscroll(cl - 100);
  ASSERT_GT(e->hscroll(), 10000);
  const auto paint = [&]() {
    tbasicimage* im = img__new32(300, 200);
    const int32_t ctx = fd__newcontext();
    fd__select(ctx);
    fd__setsurface(90, im);
    const tarea all{0, 0, 299, 199};
    EXPECT_TRUE(e->paint(all, all, 255, text__nocolor, text__white));
    fd__setsurface(90, nullptr);
    fd__free(ctx);
    std::string px;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) px += std::to_string(img__pixel32(im, y, x)) + ",";
    obj__freeandnil(im);
    return px;
  };
  ASSERT_GT(e->widthmarks.size(), 10u);
  const std::string marked = paint();
  e->widthmarks.clear();
  EXPECT_EQ(marked, paint());
  obj__freeandnil(e);
}

}  // namespace

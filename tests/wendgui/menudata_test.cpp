// Menu data: the finished layout byte by byte, the separator rule, refusals, and reads that
// never leave a damaged buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "wendgui/menudata.h"
#include "wendroot/str.h"

namespace {

int32_t intat(tstr8* b, int64_t pos) { return b->getint(pos); }

struct Menu : ::testing::Test {
  tstr8* b = str__new();
  void TearDown() override { str__free(b); }
};

TEST_F(Menu, FinishedLayoutAndRoundTrip) {
  gui__menustart(b);
  ASSERT_TRUE(gui__menuitemmarked(b, 7, "Open", "Opens a file", "open", 100, 100565, true, true));
  ASSERT_TRUE(gui__menuitem(b, 0, "", "", "", 100, gui__menunoshortcut, false));  // three empty chunks
  ASSERT_TRUE(gui__menuadd(b, 3, 9, "Deep", "h", "c", 5, 1, -5, false, true, false, false));
  std::string building = b->text();
  int32_t size1 = intat(b, 4), size2 = intat(b, 4 + size1);
  EXPECT_EQ(size1, 4 + 4 + 4 + (4 + 4) + (4 + 12) + (4 + 4) + (4 + 16));
  EXPECT_EQ(size2, 4 + 4 + 4 + 4 + 4 + 4 + 20);  // an item of empty texts still has its three chunks
  ASSERT_TRUE(gui__menufinish(b));
  EXPECT_EQ(b->gettext(0, 4), "men2");
  EXPECT_EQ(intat(b, 4), 3);
  EXPECT_EQ(intat(b, 8), 1);
  EXPECT_EQ(intat(b, 12), 1 + size1);
  EXPECT_EQ(intat(b, 16), 1 + size1 + size2);
  EXPECT_EQ(b->gettext(20, b->len64() - 20), building.substr(4));  // entries unchanged
  // Finishing again changes nothing; adding to a finished buffer is refused.
  std::string finished = b->text();
  EXPECT_TRUE(gui__menufinish(b));
  EXPECT_FALSE(gui__menuitem(b, 0, "x", "", "", 100, gui__menunoshortcut, true));
  EXPECT_FALSE(gui__menuseparator(b));
  EXPECT_EQ(b->text(), finished);

  EXPECT_EQ(gui__menucount(b), 3);
  tmenuitem m;
  ASSERT_TRUE(gui__menureaditem(b, 0, m));
  EXPECT_EQ(m.image, 7);
  EXPECT_EQ(m.secondimage, gui__menunone);
  EXPECT_EQ(m.caption, "Open");
  EXPECT_EQ(m.hint, "Opens a file");
  EXPECT_EQ(m.code, "open");
  EXPECT_EQ(m.shortcut, 100565);
  EXPECT_TRUE(m.marked && m.enabled && !m.heading && !m.separator);
  ASSERT_TRUE(gui__menureaditem(b, 1, m));
  EXPECT_EQ(m.caption, "");
  EXPECT_FALSE(m.enabled);
  ASSERT_TRUE(gui__menureaditem(b, 2, m));
  EXPECT_EQ(m.secondimage, 9);
  EXPECT_EQ(m.level, 0);  // a negative level is stored as 0
  EXPECT_EQ(m.value, 5);
}

TEST_F(Menu, SeparatorMarksTheRecordBefore) {
  gui__menustart(b);
  EXPECT_TRUE(gui__menuseparator(b));  // no record yet: the header stays
  EXPECT_EQ(b->text(), "meN2");
  gui__menuheading(b, 1, "Heading", "");
  gui__menuseparator(b);
  gui__menuitemvalue(b, 0, "Item", "", "i", 100, true);
  ASSERT_TRUE(gui__menufinish(b));
  tmenuitem m;
  ASSERT_TRUE(gui__menureaditem(b, 0, m));
  EXPECT_TRUE(m.heading && m.separator && m.enabled);
  EXPECT_EQ(m.value, 0);
  ASSERT_TRUE(gui__menureaditem(b, 1, m));
  EXPECT_FALSE(m.separator);
  EXPECT_EQ(m.code, "i");
}

TEST_F(Menu, RefusalsLeaveDefaults) {
  EXPECT_FALSE(gui__menufinish(nullptr));
  EXPECT_FALSE(gui__menufinish(b));  // empty
  b->settext("abcd");
  EXPECT_FALSE(gui__menufinish(b));
  EXPECT_FALSE(gui__menuitem(b, 0, "x", "", "", 100, gui__menunoshortcut, true));
  EXPECT_EQ(b->text(), "abcd");
  gui__menustart(b);
  gui__menuitem(b, 0, "x", "", "", 100, gui__menunoshortcut, true);
  EXPECT_EQ(gui__menucount(b), 0);  // not finished
  tmenuitem m;
  m.caption = "stale";
  EXPECT_FALSE(gui__menureaditem(b, 0, m));
  EXPECT_EQ(m.caption, "");
  gui__menufinish(b);
  for (int32_t i : {-1, 1}) {
    EXPECT_FALSE(gui__menureaditem(b, i, m));
    EXPECT_EQ(m.shortcut, gui__menunoshortcut);
    EXPECT_EQ(m.secondimage, gui__menunone);
  }
}

TEST_F(Menu, DamagedBuffersStayInside) {
  gui__menustart(b);
  gui__menuitem(b, 4, "Caption", "Hint", "code", 100, 100101, true);
  gui__menufinish(b);
  std::string whole = b->text();
  // Every cut of the finished buffer reads false or a true prefix, never outside.
  for (size_t n = 0; n < whole.size(); ++n) {
    tstr8* c = str__newtext(whole.substr(0, n));
    tmenuitem m;
    EXPECT_FALSE(gui__menureaditem(c, 0, m)) << n;
    str__free(c);
  }
  // A huge item count or offset and a negative chunk count.
  std::string bad = whole;
  bad[4] = '\x7F';
  tstr8* c = str__newtext(bad);
  tmenuitem m;
  EXPECT_FALSE(gui__menureaditem(c, 5, m));
  c->writeint(0x7FFFFFF0, 8);
  EXPECT_FALSE(gui__menureaditem(c, 0, m));
  str__free(c);
  // A flags chunk of 8 bytes: the missing fields read 0 and false.
  bad = whole;
  bad.resize(bad.size() - 8);
  size_t flagcount = bad.size() - 8 - 4;
  bad[flagcount] = 8;
  c = str__newtext(bad);
  ASSERT_TRUE(gui__menureaditem(c, 0, m));
  EXPECT_EQ(m.value, 100);
  EXPECT_EQ(m.shortcut, 100101);
  EXPECT_EQ(m.level, 0);
  EXPECT_FALSE(m.enabled);
  str__free(c);
  bad[flagcount] = 4;
  c = str__newtext(bad.substr(0, bad.size() - 4));
  ASSERT_TRUE(gui__menureaditem(c, 0, m));
  EXPECT_EQ(m.shortcut, 0);
  str__free(c);
}

}  // namespace

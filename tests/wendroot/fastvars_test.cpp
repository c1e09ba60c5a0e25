/*
 * Checks two containers: a table of named, typed values with a text form, and a byte mask whose
 * pixels record which area claimed them. Table names are matched without regard to case and hold
 * their slot until the table is cleared or read anew, so slot order is also the order of the
 * written text. In the mask 0 means unclaimed, and claims only write there, which makes the order
 * of claims decide ownership. Tracking counts taken before and after show that objects are
 * released.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/testing_memory.h"
#include "wendroot/fastvars.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);

// Gives names, values and slot order in one string, so a single comparison covers the whole table.
std::string written(tfastvars* v) { return str__text(obj__selfref(v->astext())); }

// Shows one digit per pixel, which works for owners 0 to 9. It stops at width, so the padding up
// to rowlength is left out.
std::string rowtext(tmask8* m, int32_t y) {
  std::string out;
  for (int32_t x = 0; x < m->width; ++x) out += static_cast<char>('0' + m->rows[y][x]);
  return out;
}

}  // namespace

TEST(FastVars, TypedSlotsAndTheirText) {
  // Counts are compared with this starting value, not with zero, so objects alive elsewhere do not
  // matter.
  const int32_t base = track__count(track__fastvars);
  auto* v = obj__make<tfastvars>();
  EXPECT_EQ(track__count(track__fastvars), base + 1);
  v->setbool("a", true);
  v->setint("b", -5);
  EXPECT_EQ(written(v), "a: 1\nb: -5\n");

  // The first spelling stays; the value and its kind follow the last set.
  v->setint("size", 12);
  // Changing the kind also resets the old number: ints held 12 and must read 0 below, while kind 4
  // marks text.
  v->settext("SIZE", "x");
  int32_t slot = -1;
  ASSERT_TRUE(v->find("Size", slot));
  EXPECT_EQ(v->nameat(slot), "size");
  EXPECT_EQ(v->kinds[slot], 4);
  EXPECT_EQ(v->ints[slot], 0);
  EXPECT_EQ(v->gettext("size"), "x");
  EXPECT_FALSE(v->getbool("size"));

  struct BoolCase {
    const char* name;
    bool expect;
  };
  // Whatever the kind, getbool is true only for a number above zero: 1 and the text "2" pass,
  // while 0, -1 and "-2" do not.
  v->setint("i0", 0);
  v->setint("in", -1);
  v->setint64("l1", 1);
  v->setint64("l0", 0);
  v->settext("t2", "2");
  v->settext("tn", "-2");
  v->setbool("bf", false);
  for (const BoolCase& c : {BoolCase{"a", true}, BoolCase{"b", false}, BoolCase{"i0", false}, BoolCase{"in", false},
                            BoolCase{"l1", true}, BoolCase{"l0", false}, BoolCase{"t2", true}, BoolCase{"tn", false},
                            BoolCase{"bf", false}, BoolCase{"absent", false}})
    EXPECT_EQ(v->getbool(c.name), c.expect) << c.name;
  EXPECT_EQ(v->gettext("l1"), "1");
  EXPECT_EQ(v->gettext("bf"), "0");
  EXPECT_EQ(v->gettext("absent"), "");
  EXPECT_EQ(v->nameat(-1), "");
  EXPECT_EQ(v->nameat(999), "");
  EXPECT_FALSE(v->find("", slot));
  obj__freeandnil(v);
  EXPECT_EQ(track__count(track__fastvars), base);
}

TEST(FastVars, ThousandSlotsThenSilentRefusal) {
  auto* v = obj__make<tfastvars>();
  for (int32_t i = 0; i < 1000; ++i) v->setint("n" + std::to_string(i), i);
  EXPECT_EQ(v->used, 1000);
  // settext reports nothing here, so the refusal is seen only by reading the name back as empty.
  v->settext("one-too-many", "x");
  EXPECT_EQ(v->gettext("one-too-many"), "");
  // A full table still accepts new values for names it already holds, in any case.
  v->settext("N999", "again");
  EXPECT_EQ(v->gettext("n999"), "again");
  v->clear();
  EXPECT_EQ(v->used, 0);
  EXPECT_EQ(written(v), "");
  obj__freeandnil(v);
}

TEST(FastVars, ReadsTheSettingsTextForm) {
  auto* v = obj__make<tfastvars>();
  // One text covers the reading rules. The line without a colon becomes a name with an empty
  // value, W overwrites w in its slot, and blanks around " a " and after "b" survive. The line
  // with an empty name is dropped, and ":n " continues the value above it. CRLF input is written
  // back with plain line feeds.
  v->fromtext(obj__selfref(str__newtemptext("// defaults\r\nw: 10\r\nW: 11\n a : b \n: none\nml: x\n:n y")));
  EXPECT_EQ(written(v), "// defaults: \nw: 11\n a : b \nml: x\n:n y\n");
  EXPECT_EQ(v->gettext("ml"), "x\ny");
  int32_t slot = -1;
  ASSERT_TRUE(v->find("w", slot));
  EXPECT_EQ(v->kinds[slot], 4);  // read values are text until set again with a type

  // With this off, comment lines are skipped. Reading also replaces the table, so none of the
  // earlier names remain.
  v->commentnames = false;
  v->fromtext(obj__selfref(str__newtemptext("// defaults\nk: 1\n")));
  EXPECT_EQ(written(v), "k: 1\n");
  // A null text counts as empty and still clears what was there.
  tstr8* none = nullptr;
  v->fromtext(none);
  EXPECT_EQ(written(v), "");
  obj__freeandnil(v);
}

TEST(FastVars, FailedTextFormIsReportedNotEmpty) {
  tfastvars* v = obj__make<tfastvars>();
  v->setint("b", -5);
  plat__testfailheap(1);
  tstr8* t = v->astext();
  // Allocation has to work again before written() builds its text below.
  plat__testfailheap(0);
  EXPECT_EQ(t, nullptr);
  str__free(t);
  EXPECT_EQ(written(v), "b: -5\n");
  obj__freeandnil(v);
}

TEST(Mask8, ShapeAndFill) {
  const int32_t base = track__count(track__mask8);
  auto* m = obj__make<tmask8>(13, 2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(track__count(track__mask8), base + 1);
  // Rows are padded to a multiple of 12 bytes: width 13 takes 24, width 1 takes 12, and 24 stays
  // 24.
  EXPECT_EQ(m->rowlength, 24);
  EXPECT_EQ(m->size, 48);
  EXPECT_EQ(m->rows[1], m->pixels + 24);
  EXPECT_TRUE(m->fill(7));
  // Runs over size, not width, so the padding bytes must be filled too.
  for (int32_t i = 0; i < m->size; ++i) ASSERT_EQ(m->pixels[i], 7);
  // Sizes below 1 are raised to 1, so the mask keeps at least one pixel.
  EXPECT_TRUE(m->setsize(0, 0));
  EXPECT_EQ(m->width, 1);
  EXPECT_EQ(m->height, 1);
  EXPECT_EQ(m->rowlength, 12);
  EXPECT_TRUE(m->setsize(24, 3));
  EXPECT_EQ(m->rowlength, 24);
  EXPECT_EQ(m->rows[2], m->pixels + 48);
  obj__freeandnil(m);
  EXPECT_EQ(track__count(track__mask8), base);
}

TEST(Mask8, ClaimsKeepEarlierOwnersAndRoundCorners) {
  auto* m = obj__make<tmask8>(20, 20);
  m->fill(0);
  m->claim(tarea{0, 0, 19, 19}, 1, true);
  // Rounding leaves 3, 2, 1, 1, 1 and then 0 pixels free at both ends of the rows, mirrored at the
  // bottom.
  const char* expect[] = {
      "00011111111111111000", "00111111111111111100", "01111111111111111110", "01111111111111111110",
      "01111111111111111110", "11111111111111111111",
  };
  for (int32_t y = 0; y < 6; ++y) {
    EXPECT_EQ(rowtext(m, y), expect[y]) << y;
    EXPECT_EQ(rowtext(m, 19 - y), expect[y]) << 19 - y;
  }
  // A second claim only fills the corners the first one left.
  m->claim(tarea{0, 0, 19, 19}, 2, false);
  EXPECT_EQ(rowtext(m, 0), "22211111111111111222");
  EXPECT_EQ(rowtext(m, 2), "21111111111111111112");

  // Small areas: a one-pixel inset on the first and last rows only, none below three pixels.
  m->fill(0);
  // Five wide and three high: rows 2 and 4 lose one pixel at each end, the middle row none.
  m->claim(tarea{2, 2, 6, 4}, 3, true);
  EXPECT_EQ(rowtext(m, 2), "00033300000000000000");
  EXPECT_EQ(rowtext(m, 3), "00333330000000000000");
  EXPECT_EQ(rowtext(m, 4), "00033300000000000000");
  m->claim(tarea{10, 10, 11, 11}, 4, true);
  EXPECT_EQ(rowtext(m, 10), "00000000004400000000");

  // Areas reaching outside are cut to the mask; invalid or outside areas claim nothing.
  m->fill(0);
  m->claim(tarea{-5, -3, 2, 0}, 5, false);
  EXPECT_EQ(rowtext(m, 0), "55500000000000000000");
  EXPECT_EQ(rowtext(m, 1), "00000000000000000000");
  // Claiming nothing still returns true, so the result does not tell whether a pixel was written.
  EXPECT_TRUE(m->claim(tarea{5, 5, 4, 4}, 6, false));
  EXPECT_TRUE(m->claim(tarea{20, 0, 30, 5}, 6, false));
  EXPECT_TRUE(m->claim(tarea{0, -9, 5, -1}, 6, false));
  // The far edges are INT32_MAX, so they must be cut to the mask before anything is added to them;
  // only columns 18 and 19 of the last row remain.
  m->claim(tarea{18, 19, 2147483647, 2147483647}, 7, false);
  EXPECT_EQ(rowtext(m, 19), "00000000000000000077");
  for (int32_t y = 1; y < 19; ++y) EXPECT_EQ(rowtext(m, y), "00000000000000000000") << y;
  obj__freeandnil(m);
}

// Slots against a plain model of the table: a name (any case) keeps its slot, a new name takes the
// lowest free slot, and the table refuses names once all slots are taken.
TEST(FastVars, SlotsAgreeWithAWalkOfTheTable) {
  auto* v = obj__make<tfastvars>();
  std::vector<std::string> model;  // slot i holds model[i] (lower case)
  std::mt19937 rng(9);
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  // Drawing 5000 times from 1200 names overfills the 1000 slots, so the refusal branch is reached
  // as well.
  for (int i = 0; i < 5000; ++i) {
    std::string name = "Opt" + std::to_string(rng() % 1200);
    if (rng() % 2) name = "oPT" + name.substr(3);
    int32_t slot = -1;
    const bool got = v->slotfor(name, slot);
    size_t want = 0;
    while (want < model.size() && model[want] != lower(name)) ++want;
    // A new name goes to the end of the model, leaving want as its slot. Once 1000 names are held
    // the model stops growing, so an unknown name leaves want at 1000, which means refusal.
    if (want == model.size() && model.size() < 1000) model.push_back(lower(name));
    if (want >= 1000) {
      EXPECT_FALSE(got) << name;
      continue;
    }
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(slot, static_cast<int32_t>(want)) << name;
    int32_t found = -1;
    EXPECT_TRUE(v->find(lower(name), found));
    EXPECT_EQ(found, slot);
  }
  EXPECT_EQ(v->used, 1000);
  v->clear();
  int32_t slot = -1;
  // Clearing must empty the name lookup as well as the count, and slots are then handed out from 0
  // again.
  EXPECT_FALSE(v->find("opt1", slot));
  ASSERT_TRUE(v->slotfor("Opt1", slot));
  EXPECT_EQ(slot, 0);
  obj__freeandnil(v);
}

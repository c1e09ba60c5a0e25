/*
 * Checks the growable text lists, their name-keyed relatives and the list of byte strings, one
 * test per behaviour. Data goes in through setters or a block of text and is read back by slot, by
 * sort index or by name lookup. Tests of ownership take the process-wide tracking counters first
 * and expect them level again once the list is freed. The name tests share a pair of names with
 * equal hashes, which shows that a lookup compares the text after the hash.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendroot/hash.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);

// Reads in storage order rather than sort order, so the sort test can show that the items
// themselves did not move.
std::vector<std::string> itemsof(const tdynamicstring* l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l->count; ++i) out.push_back(l->getitem(i));
  return out;
}

// Two different names with the same hash: '!' (33) + 2 x 16 = 65 = 'A'.
const std::string collide = std::string("!") + '\x02';

}  // namespace

TEST(TextList, SetTextSplitsLinesAndTextJoinsWithCrLf) {
  struct Case {
    std::string in;
    std::vector<std::string> items;
  };
  // CR LF and LF CR each count as one break, while CR CR is two, giving an empty item between. A
  // break at the very end adds no item.
  const Case cases[] = {
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"x\n", {"x"}},
      {"a\n\rb\rc", {"a", "b", "c"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
      {" sp \r\n\tt", {" sp ", "\tt"}},
  };
  auto* l = obj__make<tdynamicstring>();
  for (const auto& c : cases) {
    l->settext(c.in);
    EXPECT_EQ(itemsof(l), c.items) << c.in;
  }
  // Joining ends each item with CR LF, the last one too, so text without a final break gains one
  // on the way through.
  l->settext("a\r\n\r\nb");
  EXPECT_EQ(l->text(), "a\r\n\r\nb\r\n");
  l->settext("");
  EXPECT_EQ(l->text(), "");
  obj__freeandnil(l);
}

TEST(TextList, SortIsByteWiseAndLeavesItemsInPlace) {
  auto* l = obj__make<tdynamicstring>();
  // Setting the slot at count appends.
  for (const char* s : {"b", "B", "a", "ab", "", "\xE9"}) l->setitem(l->count, s);
  l->sort(true);
  std::vector<std::string> sorted;
  for (int32_t i = 0; i < l->count; ++i) sorted.push_back(l->getsorted(i));
  // Bytes compare as unsigned: B (66) comes before a (97), and 0xE9 (233) comes last instead of
  // first as a negative char would.
  EXPECT_EQ(sorted, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xE9"}));
  EXPECT_EQ(itemsof(l), (std::vector<std::string>{"b", "B", "a", "ab", "", "\xE9"}));
  EXPECT_EQ(l->sortedtext(), "\r\nB\r\na\r\nab\r\nb\r\n\xE9\r\n");
  l->sort(false);
  EXPECT_EQ(l->getsorted(0), "\xE9");
  // setsorted writes through the sort index.
  l->setsorted(0, "z");
  EXPECT_EQ(l->getitem(5), "z");
  obj__freeandnil(l);
}

TEST(TextList, SlotsOwnTheirTextsAndGiveThemBack) {
  // Other tests in the process may leave these counters above zero, so only the difference from
  // here means anything.
  const int32_t cells = track__count(track__pstring), strs = track__count(track__dynstr);
  auto* l = obj__make<tdynamicstring>();
  EXPECT_EQ(track__count(track__dynstr), strs + 1);
  // Writing past the end raises the count to index + 1, and the skipped slots 0 to 2 read as
  // empty.
  l->setitem(3, "three");
  EXPECT_EQ(l->count, 4);
  EXPECT_EQ(l->getitem(0), "");
  EXPECT_EQ(l->getitem(3), "three");
  EXPECT_EQ(l->getitem(4), "");
  EXPECT_EQ(l->getitem(-1), "");
  l->setitem(-1, "no");
  EXPECT_EQ(l->count, 4);
  // Lowering the count keeps the texts; a lower capacity releases them.
  l->setcount(1);
  l->setcount(4);
  EXPECT_EQ(l->getitem(3), "three");
  l->resize(2, 2, 0, false);  // even without events the lost slots' texts go
  EXPECT_EQ(l->count, 2);
  l->setitem(250, "far");
  EXPECT_EQ(l->capacity, 400);
  obj__freeandnil(l);
  EXPECT_EQ(track__count(track__pstring), cells);
  EXPECT_EQ(track__count(track__dynstr), strs);
}

// The twin sits in slot 0, ahead of "A" in slot 2, so a lookup that trusted the hash alone would
// stop too early.
TEST(NameList, FindIgnoresCaseAndSkipsHashTwins) {
  auto* n = obj__make<tdynamicname>();
  n->setitem(0, collide);
  n->setitem(1, "name");
  n->setitem(2, "A");
  n->setitem(3, "NAME");
  EXPECT_EQ(txt__hash64(collide), txt__hash64("A"));
  // The first argument is the slot to start from. A start at the count (4) or below 0 finds
  // nothing.
  EXPECT_EQ(n->find(0, "NAME"), 1);
  EXPECT_EQ(n->find(2, "name"), 3);
  EXPECT_EQ(n->find(4, "name"), -1);
  EXPECT_EQ(n->find(-1, "name"), -1);
  EXPECT_EQ(n->find(0, "a"), 2);
  EXPECT_EQ(n->find(0, collide), 0);
  EXPECT_EQ(n->find(0, "other"), -1);
  // The hash list follows every change of shape and every shift.
  EXPECT_EQ(n->hashes->count, n->count);
  EXPECT_EQ(n->hashes->capacity, n->capacity);
  ASSERT_TRUE(n->setexact(4));
  n->shift(0, 1);  // rotates: NAME, !\x02, name, A
  EXPECT_EQ(n->getitem(0), "NAME");
  // "A" moved from slot 2 to 3 and "name" from 1 to 2. Both are found there only if the hashes
  // moved along with the names.
  EXPECT_EQ(n->find(0, "a"), 3);
  EXPECT_EQ(n->find(1, "name"), 2);
  obj__freeandnil(n);
}

TEST(NameList, UniqueNamesReuseEmptySlots) {
  const int32_t base = track__count(track__dynnamelist);
  auto* u = obj__make<tdynamicnamelist>();
  EXPECT_EQ(track__count(track__dynnamelist), base + 1);
  EXPECT_TRUE(u->add("x"));
  EXPECT_FALSE(u->add("x"));
  EXPECT_FALSE(u->add("X"));
  EXPECT_FALSE(u->add(""));
  EXPECT_EQ(u->added, 1u);
  EXPECT_TRUE(u->exists("X"));
  EXPECT_FALSE(u->exists(""));
  EXPECT_TRUE(u->add("y"));
  EXPECT_TRUE(u->add(collide));
  EXPECT_TRUE(u->add("a"));  // a hash twin of an existing name is still a new name
  u->setitem(0, "");       // frees the first slot
  EXPECT_FALSE(u->exists("x"));
  // The new name goes into the emptied slot 0, so the count stays 4. Emptying a slot does not
  // lower added: x, y, the twin, a and z make 5.
  EXPECT_TRUE(u->add("z"));
  EXPECT_EQ(u->getitem(0), "z");
  EXPECT_EQ(u->count, 4);
  EXPECT_EQ(u->added, 5u);
  u->clear();
  EXPECT_EQ(u->added, 0u);
  EXPECT_EQ(u->count, 0);
  obj__freeandnil(u);
  EXPECT_EQ(track__count(track__dynnamelist), base);
}

TEST(DynamicVars, LookupCreatesUpdatesAndRespells) {
  const int32_t base = track__count(track__dynvars);
  auto* v = obj__make<tdynamicvars>();
  EXPECT_EQ(track__count(track__dynvars), base + 1);
  EXPECT_EQ(v->names->growstep, 10);
  v->setvalue("Key", "1");
  // The same name in another case updates the existing entry, which takes the new spelling.
  v->setvalue("KEY", "2");
  EXPECT_EQ(v->names->count, 1);
  EXPECT_EQ(v->names->getitem(0), "KEY");
  EXPECT_EQ(v->values->getitem(0), "2");
  v->setvalue(collide, "twin");
  v->setvalue("a", "plain");
  EXPECT_EQ(v->indexof("A"), 2);
  EXPECT_EQ(v->values->getitem(v->indexof(collide)), "twin");
  // Starts at 7 so that the -1 below must have been written by the failed find.
  int32_t i = 7;
  EXPECT_FALSE(v->find("nope", i));
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(v->find("key", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(v->exists(""));
  EXPECT_EQ(v->lookup("", "x", true), -1);
  // Three entries plus these 25 make 28, which steps of 10 round up to a capacity of 30.
  for (int32_t k = 0; k < 25; ++k) v->setvalue("n" + std::to_string(k), std::to_string(k));
  EXPECT_EQ(v->names->capacity, 30);
  EXPECT_EQ(v->values->getitem(v->indexof("N24")), "24");
  v->clear();
  EXPECT_EQ(v->indexof("key"), -1);
  v->setvalue("again", "1");
  EXPECT_EQ(v->indexof("again"), 0);
  obj__freeandnil(v);
  EXPECT_EQ(track__count(track__dynvars), base);
}

TEST(ByteStringList, OwnsItsStringsAndHandsOutAnEmptyOneOutside) {
  const int32_t str8s = track__count(track__str8), lists = track__count(track__dynstr8);
  auto* l = obj__make<tdynamicstr8>();
  EXPECT_EQ(track__count(track__dynstr8), lists + 1);
  l->setcount(0);
  EXPECT_TRUE(l->makeroom(2));
  l->setcount(3);
  ASSERT_NE(l->getitem(1), nullptr);
  l->getitem(1)->addtext("abc");
  EXPECT_EQ(l->getitem(1)->text(), "abc");
  // Indexes below 0 and at the count hand out one shared string. It is emptied on each such
  // request, so text written to it does not last.
  tstr8* shared = l->getitem(-1);
  ASSERT_NE(shared, nullptr);
  shared->addtext("junk");
  EXPECT_EQ(l->getitem(-1), shared);
  EXPECT_EQ(l->getitem(-1)->len64(), 0);
  EXPECT_EQ(l->getitem(3), shared);
  EXPECT_EQ(l->getitem(3)->len64(), 0);
  // Cuts off slots 1 and 2, including the one holding "abc". The counter check at the end shows
  // that their strings were given back.
  l->resize(1, 1, 0, false);
  EXPECT_EQ(l->capacity, 1);
  obj__freeandnil(l);
  EXPECT_EQ(track__count(track__str8), str8s);
  EXPECT_EQ(track__count(track__dynstr8), lists);
}

/*
 * Tests the growing lists for plain slots, bytes, integers and 64-bit items: capacity, slot and
 * swap events, shifting, searching, sorting and object counters. Sorting leaves the items in place
 * and builds an index, which sortorder reads back through sortedindex. refsort computes the
 * expected index on plain vectors, so that random data with many ties can be compared position by
 * position. Count and capacity are separate limits: getitem reads 0 past the count, while shift
 * and swap work over the capacity.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "wendroot/list.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);

// The list sort written out as plainly as it is described: recurse into the left part first, then
// go on with the right part. The production sort must give exactly the same order, ties included.
void refsort(std::vector<int32_t>& idx, const std::vector<int64_t>& v, int32_t l, int32_t r, bool asc) {
  int32_t i, j;
  do {
    i = l;
    j = r;
    // The pivot is copied as a value because the swaps below may move its index elsewhere. The
    // range must hold at least one entry, as this read comes before any check.
    const int64_t p = v[idx[(l + r) / 2]];
    do {
      // The comparisons are strict, so both scans stop on values equal to the pivot. Ties are
      // therefore swapped too: {5, 5, 5} swaps positions 0 and 2 and ends as 2, 1, 0.
      if (asc) {
        while (v[idx[i]] < p) ++i;
        while (v[idx[j]] > p) --j;
      } else {
        while (v[idx[i]] > p) ++i;
        while (v[idx[j]] < p) --j;
      }
      // Equal positions must pass as well. With i == j on the pivot, neither scan moves, so
      // without the two steps here the loop would never end.
      if (i <= j) {
        std::swap(idx[i], idx[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The left part ends at j and the right part starts at i. Only the left part recurses; the
    // outer loop then takes the right part by moving l up to i.
    if (l < j) refsort(idx, v, l, j, asc);
    l = i;
  } while (i < r);
}

std::vector<int32_t> sortorder(tdynamiclist* list) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < list->count; ++i) out.push_back(list->sortedindex(i));
  return out;
}

// The events are bound to the address of a Recorder, so it has to stay alive for as long as the
// list can fire them.
struct Recorder {
  std::vector<int32_t> newslots, freeslots;
  void onnew(tdynamiclist*, int32_t i) { newslots.push_back(i); }
  void onfree(tdynamiclist*, int32_t i) { freeslots.push_back(i); }
};

}  // namespace

TEST(DynamicList, GrowthInWholeStepsAndZeroFill) {
  auto* l = obj__make<tdynamicinteger>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(l->capacity, 0);
  EXPECT_EQ(l->itemsize, 4);
  EXPECT_EQ(l->items, nullptr);

  l->setitem(0, 7);
  EXPECT_EQ(l->capacity, 200);
  EXPECT_EQ(l->count, 1);
  l->setitem(450, 1);
  // Index 450 needs 451 slots, which rounds up to three steps of 200.
  EXPECT_EQ(l->capacity, 600);
  EXPECT_EQ(l->count, 451);
  for (int32_t i = 1; i < 450; ++i) ASSERT_EQ(l->getitem(i), 0) << i;
  EXPECT_EQ(l->getitem(0), 7);
  EXPECT_EQ(l->getitem(450), 1);
  EXPECT_EQ(l->getitem(-1), 0);
  EXPECT_EQ(l->getitem(l->count), 0);
  EXPECT_EQ(l->maxcapacity, 2147483647 / 4 - 1);

  // Negative indexes store nothing; lowering the count keeps the memory and its items.
  l->setitem(-3, 9);
  EXPECT_EQ(l->count, 451);
  l->setcount(1);
  EXPECT_EQ(l->capacity, 600);
  l->setitem(5, 2);
  EXPECT_EQ(l->getitem(4), 0);
  // Raising the count does not clear anything: the 1 stored at 450 before the count was lowered
  // shows up again.
  l->setcount(451);
  EXPECT_EQ(l->getitem(450), 1);

  // The item size of a numeric list is fixed.
  l->setshape(0, 0, 1);
  l->setshape(3, 3, 1);
  EXPECT_EQ(l->itemsize, 4);

  // Memory given back and taken again comes back zero-filled.
  ASSERT_TRUE(l->setexact(600));
  for (int32_t i = 0; i < 600; ++i) l->setitem(i, -1);
  l->setcapacity(10);
  l->setcapacity(600);
  EXPECT_EQ(l->getitem(9), -1);
  // getitem gives 0 past the count, so the count goes back to 600 first; otherwise the loop below
  // could pass without looking at the memory.
  l->setcount(600);
  for (int32_t i = 10; i < 600; ++i) ASSERT_EQ(l->getitem(i), 0) << i;

  EXPECT_TRUE(l->setexact(-5));
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(l->capacity, 0);
  // setexact sets count and capacity together, so the seven slots are readable at once. A negative
  // size, as above, counts as 0.
  EXPECT_TRUE(l->setexact(7));
  EXPECT_EQ(l->count, 7);
  obj__freeandnil(l);
  EXPECT_EQ(l, nullptr);
}

TEST(DynamicList, SlotEventsFireForEachGainedAndLostSlot) {
  Recorder rec;
  auto* l = obj__make<tdynamiclist>();
  ASSERT_NE(l, nullptr);
  l->onnewslot = tslotevent::bind<&Recorder::onnew>(&rec);
  l->onfreeslot = tslotevent::bind<&Recorder::onfree>(&rec);
  l->setgrowstep(0);  // at least 1
  EXPECT_EQ(l->growstep, 1);
  l->setgrowstep(4);
  EXPECT_TRUE(l->makeroom(5));
  // Five slots round up to two steps of 4, and the event fires for all eight slots gained, not
  // just those asked for. setcapacity below takes its number exactly and frees from the lowest
  // lost slot upwards.
  EXPECT_EQ(l->capacity, 8);
  EXPECT_EQ(rec.newslots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

  l->setcapacity(3);
  EXPECT_EQ(rec.freeslots, (std::vector<int32_t>{3, 4, 5, 6, 7}));
  rec.freeslots.clear();
  l->setcapacity(0);
  EXPECT_EQ(rec.freeslots, (std::vector<int32_t>{0, 1, 2}));

  // The events are silent when the allocator is asked without them.
  rec.newslots.clear();
  l->resize(0, 10, 1, false);
  EXPECT_TRUE(rec.newslots.empty());
  // Both ends belong to the range. A reversed range or a negative start is refused with false.
  EXPECT_TRUE(l->firerange(2, 4, &tdynamiclist::newslot));
  EXPECT_EQ(rec.newslots, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_FALSE(l->firerange(4, 2, &tdynamiclist::newslot));
  EXPECT_FALSE(l->firerange(-1, 2, &tdynamiclist::newslot));
  obj__freeandnil(l);
}

TEST(DynamicList, ShiftRotatesOverTheWholeCapacity) {
  struct Case {
    int32_t index, distance;
    std::vector<int32_t> expect;
  };
  // With index 1 and distance 2, items 1, 2 and 3 move to slots 3, 4 and 5, and the two items
  // pushed off the end fill the gap as 5, 4, so their order is not kept. Index 4 with distance 2
  // would need slot 6, which does not exist.
  const Case cases[] = {
      {1, 2, {0, 5, 4, 1, 2, 3}},
      {2, -2, {2, 3, 4, 5, 0, 1}},
      {0, 0, {0, 1, 2, 3, 4, 5}},
      {4, 2, {0, 1, 2, 3, 4, 5}},   // would run past the end: nothing
      {6, -1, {0, 1, 2, 3, 4, 5}},  // starts past the end: nothing
      {0, 1, {5, 0, 1, 2, 3, 4}},
      {1, -1, {1, 2, 3, 4, 5, 0}},
  };
  for (const auto& c : cases) {
    auto* l = obj__make<tdynamicinteger>();
    // The capacity must be exactly 6. Filling an empty list with setitem would grow it to 200
    // slots, and the rotation would then run over all of them.
    ASSERT_TRUE(l->setexact(6));
    for (int32_t i = 0; i < 6; ++i) l->setitem(i, i);
    l->shift(c.index, c.distance);
    std::vector<int32_t> got(l->value, l->value + 6);
    EXPECT_EQ(got, c.expect) << c.index << " by " << c.distance;
    obj__freeandnil(l);
  }
}

TEST(DynamicList, SwapHonoursBoundsAndTheSwapEvent) {
  auto* l = obj__make<tdynamiccomp>();
  l->setitem(0, 10);
  l->setitem(1, 20);
  EXPECT_TRUE(l->swap(0, 1));
  EXPECT_EQ(l->getitem(0), 20);
  EXPECT_EQ(l->getitem(1), 10);
  EXPECT_FALSE(l->swap(-1, 0));
  EXPECT_FALSE(l->swap(0, l->capacity));
  EXPECT_TRUE(l->swap(0, l->capacity - 1));  // the whole capacity counts, not only the count

  struct Seen {
    int32_t a = -1, b = -1;
    void on(tdynamiclist*, int32_t x, int32_t y) { a = x, b = y; }
  } seen;
  l->onswap = tswapevent::bind<&Seen::on>(&seen);
  // Slots 3 and 4 lie above the count of 2 but within the capacity, and the handler receives the
  // indexes in the order given.
  EXPECT_TRUE(l->swap(3, 4));
  EXPECT_EQ(seen.a, 3);
  EXPECT_EQ(seen.b, 4);
  obj__freeandnil(l);
}

TEST(DynamicList, SortOrdersTheIndexAndKeepsItemsInPlace) {
  struct Case {
    std::vector<int32_t> values;
    bool ascending;
    std::vector<int32_t> order;
  };
  // Entry k of the order is the position of the item that ranks k-th: for {3, 1, 2} ascending, the
  // smallest item is at 1, then 2, then 0. The last case spans the whole 32-bit range, where
  // comparing by subtraction would overflow.
  const Case cases[] = {
      {{3, 1, 2}, true, {1, 2, 0}},
      {{3, 1, 2}, false, {0, 2, 1}},
      // Ties keep the order the sort's own steps give, not the input order.
      {{5, 5, 5}, true, {2, 1, 0}},
      {{2, 1, 2, 1, 2}, true, {3, 1, 4, 0, 2}},
      {{7}, true, {0}},
      {{-1, -2147483647 - 1, 2147483647, 0}, true, {1, 0, 3, 2}},
  };
  for (const auto& c : cases) {
    auto* l = obj__make<tdynamicinteger>();
    for (size_t i = 0; i < c.values.size(); ++i) l->setitem(static_cast<int32_t>(i), c.values[i]);
    l->sort(c.ascending);
    EXPECT_EQ(sortorder(l), c.order);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(l->getitem(static_cast<int32_t>(i)), c.values[i]);
    obj__freeandnil(l);
  }

  auto* l = obj__make<tdynamicinteger>();
  for (int32_t v : {3, 1, 2}) l->setitem(l->count, v);
  EXPECT_EQ(l->sortedindex(0), 0);  // no sort index yet: the position itself
  l->sort(true);
  EXPECT_EQ(l->sortedindex(0), 1);
  // Positions outside the index are not an error: -1 gives 0, and 3, one past the last item, gives
  // itself.
  EXPECT_EQ(l->sortedindex(-1), 0);
  EXPECT_EQ(l->sortedindex(3), 3);
  obj__freeandnil(l);
}

TEST(DynamicList, SortMatchesTheDescribedStepsOnManyTies) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 3000);
    // Odd rounds draw from at most 5 different values, which forces many ties; even rounds may use
    // up to 100000. The fixed seed repeats the same data on each run.
    const int32_t spread = 1 + static_cast<int32_t>(rng() % (round % 2 ? 5 : 100000));
    auto* ints = obj__make<tdynamicinteger>();
    auto* bytes = obj__make<tdynamicbyte>();
    auto* comps = obj__make<tdynamiccomp>();
    // The bytes are written straight through value below, which does not grow the list, so the
    // room must exist first.
    ASSERT_TRUE(bytes->setexact(n));
    std::vector<int64_t> vi(n), vb(n), vc(n);
    for (int32_t i = 0; i < n; ++i) {
      vi[i] = static_cast<int32_t>(rng() % spread) - spread / 2;
      // Adding 128 puts values above 127 and, with a wide spread, wraps others round to 0, so a
      // sort that took bytes as signed would give a different order.
      vb[i] = static_cast<uint8_t>(rng() % (spread < 256 ? spread : 256) + 128);
      // The shift by 33 leaves the low 32 bits the same in all items, so a comparison that looked
      // only at those would see nothing but ties.
      vc[i] = (static_cast<int64_t>(rng() % spread) << 33) - 5;
      ints->setitem(i, static_cast<int32_t>(vi[i]));
      bytes->value[i] = static_cast<uint8_t>(vb[i]);
      comps->setitem(i, vc[i]);
    }
    for (bool asc : {true, false}) {
      // The expected order starts from 0..n-1 in both directions. The second sort of the same list
      // must therefore start afresh too, since leftovers from the first would change how ties
      // fall.
      std::vector<int32_t> base(n);
      for (int32_t i = 0; i < n; ++i) base[i] = i;
      auto ri = base, rb = base, rc = base;
      refsort(ri, vi, 0, n - 1, asc);
      refsort(rb, vb, 0, n - 1, asc);
      refsort(rc, vc, 0, n - 1, asc);
      ints->sort(asc);
      bytes->sort(asc);
      comps->sort(asc);
      ASSERT_EQ(sortorder(ints), ri) << "round " << round;
      ASSERT_EQ(sortorder(bytes), rb) << "round " << round;
      ASSERT_EQ(sortorder(comps), rc) << "round " << round;
    }
    obj__freeandnil(ints);
    obj__freeandnil(bytes);
    obj__freeandnil(comps);
  }
}

TEST(DynamicList, CompFind) {
  auto* l = obj__make<tdynamiccomp>();
  for (int32_t i = 0; i < 10; ++i) l->setitem(i, i == 3 || i == 7 ? 42 : i);
  EXPECT_EQ(l->find(0, 42), 3);
  EXPECT_EQ(l->find(4, 42), 7);
  EXPECT_EQ(l->find(8, 42), -1);
  // A start outside the items finds nothing. Were -1 raised to 0, the search would return 3.
  EXPECT_EQ(l->find(-1, 42), -1);
  EXPECT_EQ(l->find(10, 42), -1);
  obj__freeandnil(l);
}

TEST(DynamicList, CountsOnlyUnderTheExactClass) {
  const int32_t base45 = track__count(track__dynlist), base46 = track__count(track__dynbyte);
  const int32_t base47 = track__count(track__dynint), base64 = track__count(track__dyncomp);
  auto* a = obj__make<tdynamiclist>();
  auto* b = obj__make<tdynamicbyte>();
  auto* c = obj__make<tdynamicinteger>();
  auto* d = obj__make<tdynamiccomp>();
  c->sort(true);  // the sort index is another tdynamicinteger
  EXPECT_EQ(track__count(track__dynlist), base45 + 1);
  EXPECT_EQ(track__count(track__dynbyte), base46 + 1);
  // Two more integer lists: c itself and its sort index. Freeing c must release both, or the count
  // below would not return to its base.
  EXPECT_EQ(track__count(track__dynint), base47 + 2);
  EXPECT_EQ(track__count(track__dyncomp), base64 + 1);
  obj__freeandnil(a);
  obj__freeandnil(b);
  obj__freeandnil(c);
  obj__freeandnil(d);
  EXPECT_EQ(track__count(track__dynlist), base45);
  EXPECT_EQ(track__count(track__dynbyte), base46);
  EXPECT_EQ(track__count(track__dynint), base47);
  EXPECT_EQ(track__count(track__dyncomp), base64);
}

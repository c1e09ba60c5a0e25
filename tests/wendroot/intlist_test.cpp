/*
 * Exercises two paged integer lists, one with 64-bit slots and one with 32-bit slots: growth by
 * blocks, block lookup, slot width and object counters. Each test makes its own lists with
 * obj__make and gives them back with obj__freeandnil, so no list passes from one test to the next.
 * The counters belong to the whole process, so the counter test compares against values it read
 * before making its first list.
 */
#include <gtest/gtest.h>

#include "wendroot/intlist.h"
#include "wendroot/mem.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {
// Memory comes through the binder, which is started once per process.
const int started = (win__apistart(), 0);
}  // namespace

TEST(PagedIntList, BlocksTableAndAllocSize) {
  auto* l = obj__make<tintlist64>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->allocsize(), 0);
  EXPECT_EQ(l->count(), 0);
  EXPECT_TRUE(l->ensure(1));
  EXPECT_EQ(l->blocks(), 1);
  // One block of 1024 slots at 8 bytes takes 8192 bytes and the block table takes another 8192, so
  // a single used slot already costs 16384.
  EXPECT_EQ(l->allocsize(), 16384);
  EXPECT_TRUE(l->ensure(1));  // already large enough
  EXPECT_EQ(l->count(), 1);

  l->clear();
  EXPECT_EQ(l->allocsize(), 0);
  EXPECT_EQ(l->blocks(), 0);

  // Writing past the end raises the count; the slots in between read 0.
  l->setitem(1024, 77);
  EXPECT_EQ(l->count(), 1025);
  // Slot 1024 is the first slot of the second block (1024 / 1024 = 1), so this one write brings in
  // both blocks.
  EXPECT_EQ(l->blocks(), 2);
  for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(l->getitem(i), 0) << i;
  EXPECT_EQ(l->getitem(1024), 77);
  EXPECT_EQ(l->getitem(1025), 0);
  EXPECT_EQ(l->getitem(-1), 0);

  // The maximum count bounds writes and counts.
  l->setitem(1048576, 5);
  // Valid indexes end at 1048575, so the write to 1048576 is dropped and does not raise the count.
  EXPECT_EQ(l->count(), 1025);
  l->setcount(2000000);
  EXPECT_EQ(l->count(), 1048576);
  EXPECT_EQ(l->blocks(), 1024);
  EXPECT_EQ(l->allocsize(), 8192LL * 1025);
  l->setitem(1048575, -9);
  EXPECT_EQ(l->getitem(1048575), -9);
  EXPECT_EQ(l->getitem(1024), 77);
  obj__freeandnil(l);
}

TEST(PagedIntList, BlockOfCutsTheLastBlockToTheCount) {
  struct Case {
    int32_t count, index;
    bool ok;
    int32_t first, last;
  };
  // Index 1500 falls in the block spanning 1024 to 2047, and the count of 1600 cuts its end to
  // 1599. A failed lookup gives -1 and -2: last is below first, so a loop from first to last does
  // nothing.
  const Case cases[] = {
      {1600, 1500, true, 1024, 1599},
      {1600, 0, true, 0, 1023},
      {1600, 1023, true, 0, 1023},
      {1600, 1600, false, -1, -2},
      {1600, -1, false, -1, -2},
      {0, 0, false, -1, -2},
  };
  for (const auto& c : cases) {
    auto* l = obj__make<tintlist64>();
    l->setcount(c.count);
    // Starting from a non-null pointer shows that a failed lookup sets it to null itself.
    void* block = reinterpret_cast<void*>(1);
    int32_t first = 0, last = 0;
    EXPECT_EQ(l->blockof(c.index, block, first, last), c.ok) << c.index;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(block != nullptr, c.ok);
    int64_t f64 = 0, l64 = 0;
    EXPECT_EQ(l->blockof64(block, f64, l64, c.index), c.ok);
    EXPECT_EQ(f64, c.first);
    EXPECT_EQ(l64, c.last);
    // The memory layer finds the same block through the common object interface.
    EXPECT_EQ(mem__blockof(l, block, f64, l64, c.index), c.ok);
    EXPECT_EQ(l64, c.last);
    obj__freeandnil(l);
  }
  auto* l = obj__make<tintlist64>();
  l->setcount(10);
  void* b = nullptr;
  int64_t f = 0, la = 0;
  // Cut to 32 bits this index would be 3, which lies inside the count of 10.
  EXPECT_FALSE(l->blockof64(b, f, la, 4294967296LL + 3));  // a 64-bit index never wraps into range
  obj__freeandnil(l);
}

TEST(PagedIntList, PointersKeepAllTheirBitsIntegersOnlyTheLow32) {
  auto* l = obj__make<tintlist64>();
  int anchor = 0;
  void* p = &anchor;
  l->setptr(3000, p);
  EXPECT_EQ(l->getptr(3000), p);
  EXPECT_EQ(l->count(), 3001);
  l->setitem(3000, -1);
  EXPECT_EQ(l->getitem(3000), -1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(l->getptr(3000)), 0xFFFFFFFFu);  // high half back to 0
  obj__freeandnil(l);
}

TEST(PagedIntList, ThirtyTwoBitSlotsAndCounters) {
  const int32_t base32 = track__count(track__intlist32), base64 = track__count(track__intlist64);
  const int32_t blocks = track__count(track__block);
  auto* a = obj__make<tintlist32>();
  auto* b = obj__make<tintlist64>();
  EXPECT_EQ(track__count(track__intlist32), base32 + 1);
  EXPECT_EQ(track__count(track__intlist64), base64 + 1);
  EXPECT_EQ(a->slotsperblock(), 2048);
  EXPECT_EQ(a->maxcount(), 2097152);
  for (int32_t i = 0; i < 5000; ++i) a->setitem(i, i * 3 - 7);
  EXPECT_EQ(a->count(), 5000);
  EXPECT_EQ(a->blocks(), 3);
  for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(a->getitem(i), i * 3 - 7);
  // Lowering the count within a block hides the slots above it at once.
  a->setcount(4500);
  // Slot 4600 held 13793 and sits in the third block, which a count of 4500 still needs. It reads
  // 0 because it is past the count, not because its block is gone.
  EXPECT_EQ(a->getitem(4600), 0);
  a->setcount(2097153);
  EXPECT_EQ(a->count(), 2097152);
  EXPECT_EQ(a->blocks(), 1024);
  b->setcount(5);
  EXPECT_GT(track__count(track__block), blocks);
  obj__freeandnil(a);
  obj__freeandnil(b);
  EXPECT_EQ(track__count(track__intlist32), base32);
  EXPECT_EQ(track__count(track__intlist64), base64);
  EXPECT_EQ(track__count(track__block), blocks);  // every block given back
}

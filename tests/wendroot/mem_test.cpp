// Heap and global memory blocks, their statistics, fixed blocks and the block lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/testing_memory.h"
#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"
#include "wendwin/wrappers.h"

namespace {

// The comma expression runs win__apistart for its effect while namespace variables are being
// initialised, then yields 0. The stored value itself carries nothing.
const int started = (win__apistart(), 0);

TEST(Mem, HeapStatisticsReturnToBaseline) {
  (void)started;
  // Counts are compared as differences from these starting values, so blocks already live in the
  // process do not disturb the test.
  const int64_t inuse = mem__inuse(), ptrs = mem__pointers();
  const int64_t creates = mem__createcalls(), frees = mem__freecalls();
  void* p = mem__heapnew(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mem__inuse(), inuse + 100);
  EXPECT_EQ(mem__pointers(), ptrs + 1);
  EXPECT_EQ(mem__heapsize(p), 100);
  // The pointer is passed by reference and set to nil, which is why the second call below is a
  // harmless nil call and not a double free.
  EXPECT_TRUE(mem__heapfree(p));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mem__inuse(), inuse);
  EXPECT_EQ(mem__pointers(), ptrs);
  EXPECT_EQ(mem__createcalls(), creates + 1);
  EXPECT_EQ(mem__freecalls(), frees + 1);
  EXPECT_FALSE(mem__heapfree(p));  // nil: false, nothing counted
  EXPECT_EQ(mem__freecalls(), frees + 1);
  EXPECT_EQ(mem__heapnew(0), nullptr);
  EXPECT_EQ(mem__heapsize(nullptr), 0);
}

TEST(Mem, HeapGrowWithZeroFlagZeroesOnlyTheNewBytes) {
  void* p = mem__heapnew(10);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 10);
  const int64_t inuse = mem__inuse();
  void* q = nullptr;
  // On success the block belongs to q and p must not be used again. The same hand-over takes q to
  // r below, so one free at the end is enough.
  ASSERT_TRUE(mem__heapresizez(p, true, q, 20));
  const uint8_t* b = static_cast<uint8_t*>(q);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], 0xAB) << i;
  for (int i = 10; i < 20; ++i) EXPECT_EQ(b[i], 0) << i;
  // The baseline already holds the first 10 bytes, so growing from 10 to 20 adds only the
  // difference.
  EXPECT_EQ(mem__inuse(), inuse + 10);
  void* r = nullptr;
  ASSERT_TRUE(mem__heapresizez(q, true, r, 5));  // shrinking leaves the rest alone
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<uint8_t*>(r)[i], 0xAB);
  EXPECT_TRUE(mem__heapfree(r));
}

// The resize rules, for both kinds.
TEST(Mem, ResizeRuleTable) {
  using resizefn = bool (*)(void*, void*&, int64_t);
  // Both functions take the old block by value, the new block by reference and the size, so one
  // loop can hold them to the same rules.
  const resizefn kinds[] = {&mem__heapresize, &mem__globalresize};
  for (resizefn resize : kinds) {
    // Starts as a non-nil value so that the nil check proves the call wrote to it, even when it
    // returned false.
    void* r = reinterpret_cast<void*>(1);
    EXPECT_FALSE(resize(nullptr, r, 0));  // nil to 0: false and nil
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(resize(nullptr, r, 16));  // nil to 16: allocates
    ASSERT_NE(r, nullptr);
    std::memcpy(r, "0123456789abcdef", 16);
    void* g = nullptr;
    EXPECT_TRUE(resize(r, g, 4000));  // may move; keeps the bytes
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::memcmp(g, "0123456789abcdef", 16), 0);
    void* z = reinterpret_cast<void*>(1);
    // Resizing to 0 is itself the release, so no free follows for g.
    EXPECT_TRUE(resize(g, z, 0));  // set to 0: frees, true and nil
    EXPECT_EQ(z, nullptr);
  }
}

TEST(Mem, FailedResizeKeepsTheOldBlock) {
  void* p = mem__heapnew(8);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefgh", 8);
  const int64_t inuse = mem__inuse();
  plat__testfailheap(1);
  void* r = nullptr;
  EXPECT_FALSE(mem__heapresize(p, r, 1 << 20));
  // After a failure the result is the old block, so a caller may store it without losing its only
  // pointer. Here p and r name one block, and it is freed once, through r.
  EXPECT_EQ(r, p);
  EXPECT_EQ(std::memcmp(r, "abcdefgh", 8), 0);
  EXPECT_EQ(mem__inuse(), inuse);
  plat__testfailheap(0);
  EXPECT_TRUE(mem__heapfree(r));

  void* gp = mem__globalnew(8);
  ASSERT_NE(gp, nullptr);
  std::memcpy(gp, "ABCDEFGH", 8);
  plat__testfailglobal(1);
  void* gr = nullptr;
  EXPECT_FALSE(mem__globalresize(gp, gr, 1 << 20));
  // The global kind is held only to a non-nil result with the old bytes. Ownership passes to gr,
  // so gp is not freed as well.
  ASSERT_NE(gr, nullptr);
  EXPECT_EQ(std::memcmp(gr, "ABCDEFGH", 8), 0);
  plat__testfailglobal(0);
  mem__globalfree(gr);
  EXPECT_EQ(gr, nullptr);

  plat__testfailheap(1);
  EXPECT_EQ(mem__heapnew(10), nullptr);
  plat__testfailheap(0);
}

TEST(Mem, GlobalBlockSurvivesHandleRoundTrip) {
  const int64_t inuse = mem__inuse(), ptrs = mem__pointers();
  void* p = mem__globalnew(32);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mem__globalsize(p), 32);
  EXPECT_EQ(mem__inuse(), inuse + 32);
  // Fifteen characters and the closing zero make 16 bytes, half of the 32-byte block.
  std::memcpy(p, "clipboard bytes", 16);
  HGLOBAL h = static_cast<HGLOBAL>(mem__globalhandle(p));
  ASSERT_NE(h, nullptr);
  void* again = win____GlobalLock(h);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::memcmp(again, "clipboard bytes", 16), 0);
  // Pairs with the lock above and comes before the block is freed.
  win____GlobalUnlock(h);
  mem__globalfree(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mem__inuse(), inuse);
  EXPECT_EQ(mem__pointers(), ptrs);
  EXPECT_EQ(mem__globalnew(0), nullptr);
  EXPECT_EQ(mem__globalhandle(nullptr), nullptr);
}

TEST(Mem, FixedBlocksCountUnderTheirOwnKind) {
  const int32_t base = track__count(track__block);
  const int64_t inuse = mem__inuse();
  EXPECT_EQ(mem__new(0), nullptr);
  EXPECT_EQ(track__count(track__block), base);
  void* b = mem__newblock();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(track__count(track__block), base + 1);
  // Fixed blocks show up in the track__block count alone; the byte statistics for heap and global
  // memory stay as they were.
  EXPECT_EQ(mem__inuse(), inuse);  // outside the statistics
  mem__zeroblock(b);
  // Offset 8191 is the last byte of an 8192-byte block, so the zeroing has to reach the very end.
  EXPECT_EQ(static_cast<uint8_t*>(b)[8191], 0);
  mem__free(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(track__count(track__block), base);
  mem__free(b);  // nil: nothing
  EXPECT_EQ(track__count(track__block), base);
  EXPECT_FALSE(mem__zerobytes(nullptr, 5));

  std::string* cell = nullptr;
  mem__newpstring(cell);
  ASSERT_NE(cell, nullptr);
  *cell = "text";
  // Takes the cell by reference and leaves it nil, as the other free calls do.
  mem__freepstring(cell);
  EXPECT_EQ(cell, nullptr);
}

TEST(Mem, BlockLookupOverByteStrings) {
  tstr8* s = str__newtext("abcde");
  void* block = nullptr;
  int64_t first = 0, last = 0;
  // Index 5 is one past the last byte. The failed lookup gives first -1 and last -2, so last -
  // first + 1 is 0 and a loop over the range runs no times.
  EXPECT_FALSE(mem__blockof(s, block, first, last, 5));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -2);
  for (int64_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(mem__blockof(s, block, first, last, i));
    // All five bytes lie in one run, so each index gives the same block and the same range 0 to 4.
    EXPECT_EQ(block, s->data);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
  }
  tstr9* p = str__new9();
  p->setlen(20000);
  // 17000 / 8192 is 2, so the block starts at 2 * 8192 = 16384. A full block would end at 24575,
  // but the range is cut to the last valid index, 19999.
  EXPECT_TRUE(mem__blockof(p, block, first, last, 17000));
  EXPECT_EQ(first, 16384);
  EXPECT_EQ(last, 19999);
  int32_t f32 = 0, l32 = 0;
  // The 32-bit form takes the index before the block, and its last two results come in the order
  // last, first, the reverse of mem__blockof.
  EXPECT_TRUE(mem__blockof32(p, 100, block, l32, f32));
  EXPECT_EQ(f32, 0);
  EXPECT_EQ(l32, 8191);
  EXPECT_FALSE(mem__blockof(nullptr, block, first, last, 0));
  tobjectex* other = obj__make<tobjectex>();
  // An object that is not a byte string is refused with false, just like nil.
  EXPECT_FALSE(mem__blockof(other, block, first, last, 0));
  obj__freeandnil(other);
  str__free(s);
  str__free9(p);
}

}  // namespace

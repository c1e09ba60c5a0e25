// The paged byte string, and differential runs: random operation sequences on a plain byte string
// against a std::string model, and on a plain and a paged string side by side.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/core/testing_memory.h"
#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/strtest.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"

namespace {

// Paged byte strings are checked here on their own and then in step with a plain string and a
// std::string model. The fixture adds a check on page blocks to its base class: it notes the block
// count at the start and expects the same count at the end, so each test must free its strings
// itself. Fixed cases cover block counts, page boundaries, bulk copies, temporaries and failed
// allocation. The random test applies each operation to both kinds of string and to the model,
// which restates the clamping rules in plain arithmetic.
class Str9 : public tstrcountedtest {
 protected:
  void SetUp() override {
    tstrcountedtest::SetUp();
    blocks_ = track__count(track__block);
  }
  void TearDown() override {
    // The base teardown goes first, so whatever it releases is already gone when the blocks are
    // compared.
    tstrcountedtest::TearDown();
    EXPECT_EQ(track__count(track__block), blocks_);
  }
  int32_t blocks_ = 0;
};

// Gives repeatable bytes in which neighbours differ and the seed shifts every value: pattern(3, 1)
// is 1, 132, 7. The length must not be negative, since the cast to size_t would make it huge.
std::string pattern(int64_t n, int seed) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int64_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>((i * 131 + seed) & 0xFF);
  return s;
}

TEST_F(Str9, BlocksAndCapacity) {
  tstr9* s = str__new9();
  EXPECT_EQ(s->blockcount(), 0);
  EXPECT_EQ(s->capacity64(), 0);
  EXPECT_TRUE(s->setlen(1));
  EXPECT_EQ(s->blockcount(), 1);
  EXPECT_EQ(s->capacity64(), 8192);
  EXPECT_TRUE(s->setlen(8192));
  EXPECT_EQ(s->blockcount(), 2);  // an exact multiple has one further, empty block
  EXPECT_EQ(s->capacity64(), 16384);
  // False covers both an unchanged length and, as a later test shows, a failed growth, so it is
  // not an error by itself.
  EXPECT_FALSE(s->setlen(8192));  // no change: false

  ASSERT_TRUE(s->settext(pattern(20000, 1)));
  // A string that is not empty has length / 8192 + 1 blocks: 20000 gives 3, and 5000 below gives
  // 1, so shrinking releases two.
  EXPECT_EQ(s->blockcount(), 3);
  EXPECT_TRUE(s->setlen(5000));
  EXPECT_EQ(s->blockcount(), 1);
  EXPECT_EQ(s->text(), pattern(5000, 1));

  EXPECT_EQ(s->getbyte(5000), 0);
  s->setbyte('z', 5000);  // past the length: nothing, no growth
  EXPECT_EQ(s->len64(), 5000);
  EXPECT_TRUE(s->setminlen(6000));  // inside the capacity: only the length moves
  EXPECT_EQ(s->blockcount(), 1);
  EXPECT_EQ(s->len64(), 6000);
  EXPECT_TRUE(s->clear());
  EXPECT_EQ(s->blockcount(), 0);
  EXPECT_FALSE(s->clear());
  str__free9(s);
}

// A write at a position near the top of the 64-bit range cannot be made: false, nothing written.
TEST_F(Str9, WritesNearTheTopOfTheRangeAreRefused) {
  tstr9* s = str__new9();
  ASSERT_TRUE(s->addtext("abcdefgh"));
  // Adding the four bytes of an integer to INT64_MAX - 3 would overflow. 2^62 does not overflow,
  // but no such string can be allocated, so it must be refused too.
  for (int64_t p : {INT64_MAX, INT64_MAX - 1, INT64_MAX - 3, (int64_t)1 << 62}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(s->writebyte('z', p));
    EXPECT_FALSE(s->writeint(7, p));
    // writebuf reports the bytes written rather than success, so a refusal is 0. Its arguments are
    // the buffer, its last index, the count and the position.
    EXPECT_EQ(s->writebuf("zz", 1, 2, p), 0);
    EXPECT_EQ(s->getbyte(p), 0);
    EXPECT_EQ(s->getint(p), 0);
    EXPECT_EQ(s->getword(p), 0);
    EXPECT_EQ(s->len64(), 8);
  }
  EXPECT_EQ(s->gettext(0, 8), "abcdefgh");
  str__free9(s);
}

TEST_F(Str9, InsertAcrossABlockBoundary) {
  tstr9* s = str__new9();
  const std::string base = pattern(16384, 7);
  ASSERT_TRUE(s->settext(base));
  // Position 8190 leaves two bytes in the first block, so 01 ends there and 23456789 starts the
  // next. The 16384 old bytes already had a third, empty block, which takes the ten bytes pushed
  // out, so the capacity stays at 24576.
  ASSERT_TRUE(s->insmemrange("0123456789", 9, 8190, 0, 9));
  EXPECT_EQ(s->len64(), 16394);
  EXPECT_EQ(s->capacity64(), 24576);
  std::string want = base;
  want.insert(8190, "0123456789");
  EXPECT_EQ(s->text(), want);

  // Deleting it again moves the tail down block by block.
  EXPECT_TRUE(s->del(8190, 10));
  EXPECT_EQ(s->text(), base);
  str__free9(s);
}

TEST_F(Str9, BulkTransfers) {
  tstr9* s = str__new9();
  const std::string data = pattern(65536, 3);
  EXPECT_EQ(s->writebuf(data.data(), 65535, 65536, 0), 65536);
  EXPECT_EQ(s->len64(), 65536);
  // 65536 is exactly eight blocks, so a ninth, empty one follows.
  EXPECT_EQ(s->blockcount(), 9);
  std::string back(70000, '\0');
  // Asking for more than is there is no failure: the return value is the number of bytes copied,
  // and 0 at the end of the data.
  EXPECT_EQ(s->readbuf(back.data(), 0, 70000, 0), 65536);
  EXPECT_EQ(back.substr(0, 65536), data);
  EXPECT_EQ(s->readbuf(back.data(), 0, 10, 65536), 0);
  EXPECT_EQ(s->writebuf(data.data(), 0, 0, 0), 0);
  // A negative position is moved to 0 and both bytes are still written; none are dropped for lying
  // before the start.
  EXPECT_EQ(s->writebuf("ab", 1, 2, -4), 2);
  EXPECT_EQ(s->gettext(0, 2), "ab");
  str__free9(s);
}

TEST_F(Str9, TemporarySourcesAndSelfInsert) {
  tstr9* s = str__new9();
  s->addtext("abc");
  tstr8* t = str__newtemptext("XYZ");
  // The end index 99 is cut to 2, the last byte of XYZ. The temporary is used up, and the caller's
  // variable becomes null.
  EXPECT_TRUE(s->insrange(t, 1, 0, 99));
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(s->text(), "aXYZbc");
  EXPECT_TRUE(s->insrange(s, 0, 0, 99));  // itself: true, nothing
  EXPECT_EQ(s->text(), "aXYZbc");
  tstr9* other = str__new9();
  other->settext(pattern(20000, 9));
  EXPECT_TRUE(s->insrange(other, 3, 100, 17000));
  std::string want = "aXYZbc";
  // Both ends of a range are included, so 100 to 17000 is 17000 - 100 + 1 = 16901 bytes.
  want.insert(3, pattern(20000, 9).substr(100, 16901));
  EXPECT_EQ(s->text(), want);
  // Index 20000 is one past the last byte, so the range selects nothing and the call returns
  // false.
  EXPECT_FALSE(s->insrange(other, 0, 20000, 20001));
  str__free9(other);
  str__free9(s);
}

TEST_F(Str9, FailedBlockAllocationKeepsTheOldLength) {
  tstr9* t = str__new9();
  ASSERT_TRUE(t->settext("abc"));
  const int32_t blocks = track__count(track__block);
  plat__testfailheap(1);
  // Length 30000 needs four blocks and the string has one. When the growth fails, any block gained
  // on the way must be given back, or the block count below would differ.
  EXPECT_FALSE(t->setlen(30000));
  plat__testfailheap(0);
  EXPECT_EQ(t->len64(), 3);
  EXPECT_EQ(t->text(), "abc");
  EXPECT_EQ(track__count(track__block), blocks);  // nothing left behind
  // The string stays usable after the failure: writing ten bytes at 20000 extends it from 3 to
  // 20010.
  EXPECT_EQ(t->writebuf("0123456789", 9, 10, 20000), 10);
  EXPECT_EQ(t->len64(), 20010);
  str__free9(t);
}

// Random byte-string operations on a plain string against a std::string model, and the same
// sequence on a paged string, which must give identical bytes across 8 KB block boundaries.
TEST_F(Str9, DifferentialRandomOperations) {
  for (int seed = 1; seed <= 6; ++seed) {
    // A fixed seed repeats the same sequence on each run with the same library, so the seed and
    // step in a failure message lead back to the case.
    std::mt19937 rng(static_cast<unsigned>(seed));
    auto rnd = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    std::string model;
    tstr8* a = str__new();
    tstr9* b = str__new9();
    tstr8* src8 = str__new();
    tstr9* src9 = str__new9();
    for (int step = 0; step < 400; ++step) {
      const int64_t n = static_cast<int64_t>(model.size());
      const int op = static_cast<int>(rnd(0, 9));
      // Positions reach three past either end, so clamping is exercised along with normal use.
      const int64_t pos = rnd(-3, n + 3);
      // Odd seeds draw counts up to 9000, more than one 8192-byte page; even seeds stay small.
      // Zero and negative counts give an empty chunk.
      const int64_t count = rnd(-2, seed % 2 ? 9000 : 300);
      const std::string chunk = pattern(std::max<int64_t>(count, 0), step);
      switch (op) {
        case 0: {  // append text
          EXPECT_TRUE(str__addtext(a, chunk));
          EXPECT_TRUE(str__addtext(b, chunk));
          model += chunk;
          break;
        }
        case 1: {  // insert a memory range
          const int64_t last = static_cast<int64_t>(chunk.size()) - 1;
          const int64_t from = rnd(-2, last + 2), to = rnd(-2, last + 2);
          const bool ra = a->insmemrange(chunk.data(), last, pos, from, to);
          const bool rb = b->insmemrange(chunk.data(), last, pos, from, to);
          EXPECT_EQ(ra, rb);
          // For memory ranges each end is clamped on its own, so a range wholly outside still
          // inserts the nearest byte: with last = 9, from 10 to 11 inserts byte 9. Only from > to
          // or an empty source inserts nothing.
          if (last >= 0 && from <= to) {
            const int64_t f = std::clamp<int64_t>(from, 0, last), t = std::clamp<int64_t>(to, 0, last);
            if (f <= t) model.insert(static_cast<size_t>(std::clamp<int64_t>(pos, 0, n)), chunk.substr(f, t - f + 1));
          }
          break;
        }
        case 2: {  // delete
          EXPECT_TRUE(a->del(pos, count));
          EXPECT_TRUE(b->del(pos, count));
          const int64_t to = pos + count - 1;
          // Here a range wholly outside removes nothing. With n = 10, pos = -2 and count = 5, the
          // end is 2, so bytes 0 to 2 go: three, not five.
          if (n > 0 && !(to < pos || to < 0 || pos >= n)) {
            const int64_t f = std::clamp<int64_t>(pos, 0, n - 1), t = std::clamp<int64_t>(to, f, n - 1);
            model.erase(static_cast<size_t>(f), static_cast<size_t>(t - f + 1));
          }
          break;
        }
        case 3: {  // write bytes extending the length
          const uint8_t v = static_cast<uint8_t>(rnd(0, 255));
          const int64_t p = std::min<int64_t>(std::max<int64_t>(pos, 0), n + 20);
          // str__writebyte takes the position before the value, while str__setbyte below takes the
          // value first. Both are integers, so a swap would compile.
          EXPECT_TRUE(str__writebyte(a, p, v));
          EXPECT_TRUE(str__writebyte(b, p, v));
          if (p >= n) {
            // The gap is unspecified: make it defined in all three before comparing.
            for (int64_t g = n; g < p; ++g) {
              str__setbyte(a, 0, g);
              str__setbyte(b, 0, g);
            }
            model.resize(static_cast<size_t>(p + 1), '\0');
          }
          model[static_cast<size_t>(p)] = static_cast<char>(v);
          break;
        }
        case 4: {  // set bytes in place
          const uint8_t v = static_cast<uint8_t>(rnd(0, 255));
          str__setbyte(a, v, pos);
          str__setbyte(b, v, pos);
          if (pos >= 0 && pos < n) model[static_cast<size_t>(pos)] = static_cast<char>(v);
          break;
        }
        case 5: {  // insert a range of another byte string of either kind
          src8->settext(chunk);
          src9->settext(chunk);
          const int64_t m = static_cast<int64_t>(chunk.size());
          const int64_t from = rnd(-2, m + 1), to = rnd(-2, m + 1);
          // The source kind alternates with the step and is opposite for a and b, so all four
          // pairings of plain and paged strings occur. The casts give both branches one type.
          const bool ra = str__insrange(a, step % 2 ? static_cast<tstrvar>(src8) : static_cast<tstrvar>(src9), pos, from, to);
          const bool rb = str__insrange(b, step % 2 ? static_cast<tstrvar>(src9) : static_cast<tstrvar>(src8), pos, from, to);
          EXPECT_EQ(ra, rb);
          // Unlike the memory ranges in case 1, a range wholly before or after the source inserts
          // nothing here.
          if (m > 0 && !(to < from || to < 0 || from >= m)) {
            const int64_t f = std::clamp<int64_t>(from, 0, m - 1), t = std::clamp<int64_t>(to, f, m - 1);
            model.insert(static_cast<size_t>(std::clamp<int64_t>(pos, 0, n)), chunk.substr(f, t - f + 1));
          }
          break;
        }
        case 6: {  // shrink
          const int64_t len = rnd(0, n);
          // The results are not checked, because the drawn length may equal the current one and a
          // paged string then returns false.
          str__setlen(a, len);
          str__setlen(b, len);
          model.resize(static_cast<size_t>(len));
          break;
        }
        case 7: {  // append a temporary
          // Each target needs its own temporary, because appending frees it, even when the chunk
          // is empty.
          tstr8* t = str__newtemptext(chunk);
          tstr8* u = str__newtemptext(chunk);
          str__add(a, t);
          str__add(b, u);
          EXPECT_EQ(t, nullptr);
          EXPECT_EQ(u, nullptr);
          model += chunk;
          break;
        }
        case 8: {  // replace everything
          if (rnd(0, 5) == 0) {
            str__settext(a, chunk);
            str__settext(b, chunk);
            model = chunk;
          }
          break;
        }
        default: {  // write an integer
          const int32_t v = static_cast<int32_t>(rnd(INT32_MIN, INT32_MAX));
          // Held within 0 to n, so no gap can open; at n - 2 the write replaces two bytes and adds
          // two.
          const int64_t p = std::clamp<int64_t>(pos, 0, n);
          EXPECT_TRUE(str__writeint(a, p, v));
          EXPECT_TRUE(str__writeint(b, p, v));
          if (p + 4 > n) model.resize(static_cast<size_t>(p + 4), '\0');
          // The expected bytes are built by shifting, lowest first, so the model does not depend
          // on the machine's byte order.
          for (int i = 0; i < 4; ++i) model[static_cast<size_t>(p + i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
          break;
        }
      }
      ASSERT_EQ(str__len64(a), static_cast<int64_t>(model.size())) << "seed " << seed << " step " << step << " op " << op;
      ASSERT_EQ(str__len64(b), static_cast<int64_t>(model.size())) << "seed " << seed << " step " << step << " op " << op;
      // Lengths are compared at every step but long contents only at every twentieth, so wrong
      // bytes may come from an operation some steps before the one reported.
      if (step % 20 == 0 || model.size() < 64) {
        ASSERT_EQ(str__text(a), model) << "seed " << seed << " step " << step << " op " << op;
        ASSERT_EQ(str__text(b), model) << "seed " << seed << " step " << step << " op " << op;
      }
      // Emptying all three together keeps them equal while limiting the cost of the copies and
      // comparisons.
      if (model.size() > 300000) {
        str__clear(a);
        str__clear(b);
        model.clear();
      }
    }
    // Catches differences made after the last full comparison in the loop.
    EXPECT_EQ(str__text(a), model);
    EXPECT_EQ(str__text(b), model);
    str__free(a);
    str__free9(b);
    str__free(src8);
    str__free9(src9);
  }
}

}  // namespace

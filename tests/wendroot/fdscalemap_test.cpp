#include "wendroot/fdscalemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "wendwin/binder.h"

namespace {
const int apiup = (win__apistart(), 0);
std::vector<int32_t> values(tdynamicinteger* m) { return std::vector<int32_t>(m->value, m->value + m->count); }
}  // namespace

TEST(fdscalemap, entries_follow_the_formula) {
  struct row {
    int32_t count, first, span, last;
    std::vector<int32_t> expected;
  };
  const std::vector<row> rows = {
      {1, 3, 10, 12, {3}},
      {0, 3, 10, 12, {3}},                                       // a count below 1 counts as 1
      {4, 0, 10, 9, {0, 3, 6, 9}},                               // 10 / 3 steps, last clamped
      {10, 0, 10, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},            // the identity
      {5, 2, 2, 3, {2, 2, 3, 3, 3}},                             // j x 2 / 4
      {3, -5, 10, 4, {-5, 0, 4}},                                // clamped into first..last
      {3, 0, 2147483647, 2147483647, {0, 1073741823, 2147483647}},  // no 32-bit overflow
  };
  for (const row& r : rows) {
    tdynamicinteger* m = fd__scalemap(7, r.count, r.first, r.span, r.last);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(values(m), r.expected) << r.count << " " << r.first << " " << r.span;
    fd__scalemapfree(m);
    EXPECT_EQ(m, nullptr);
  }
  EXPECT_EQ(fd__scalemapsinuse(), 0);
}

TEST(fdscalemap, cache_hands_out_free_lists_and_falls_back_when_full) {
  tdynamicinteger* a = fd__scalemap(1, 8, 0, 4, 3);
  tdynamicinteger* b = fd__scalemap(1, 8, 0, 4, 3);
  EXPECT_NE(a, b);  // a list in use is never shared
  EXPECT_EQ(values(a), values(b));
  tdynamicinteger* kept = a;
  fd__scalemapfree(a);
  tdynamicinteger* again = fd__scalemap(1, 8, 0, 4, 3);
  EXPECT_EQ(again, kept);  // the free list with the same arguments comes back as it is
  fd__scalemapfree(again);
  fd__scalemapfree(b);

  // Fill every slot, then one more: that one is uncached and freed when given back.
  std::vector<tdynamicinteger*> all;
  for (int32_t i = 0; i < fd__scalemapcachesize; ++i) all.push_back(fd__scalemap(2, 3, i, 5, i + 4));
  EXPECT_EQ(fd__scalemapsinuse(), fd__scalemapcachesize);
  tdynamicinteger* extra = fd__scalemap(2, 3, 0, 5, 4);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(values(extra), (std::vector<int32_t>{0, 2, 4}));
  fd__scalemapfree(extra);
  EXPECT_EQ(fd__scalemapsinuse(), fd__scalemapcachesize);
  // A refilled slot holds the new arguments' entries.
  EXPECT_EQ(values(all[10]), (std::vector<int32_t>{10, 12, 14}));
  for (tdynamicinteger*& m : all) fd__scalemapfree(m);
  EXPECT_EQ(fd__scalemapsinuse(), 0);
  tdynamicinteger* none = nullptr;
  fd__scalemapfree(none);
}

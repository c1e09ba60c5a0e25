/*
 * Checks integer rectangles whose four edges are all inclusive, so left equal to right still
 * covers one pixel column. The first two tests pin fixed values and show which operations look at
 * validity and which only compare or move edges. Two tables then cover intersection and the
 * in-place merging of overlapping areas, where count goes in as the list length and comes back as
 * the number kept. The last test checks merging by its properties on generated lists instead of by
 * listed answers.
 */
#include "wendroot/area.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// gtest prints areas through this when a comparison fails, and the intersection table streams its
// operands with it.
static std::ostream& operator<<(std::ostream& o, const tarea& a) {
  return o << "(" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << ")";
}

namespace {
// With inclusive edges, a right of -1 against a left of 0 spans no pixel, which makes this the
// empty result the tables expect.
const tarea nil{0, 0, -1, -1};
}

TEST(area, fixed_values_and_validity) {
  EXPECT_EQ(area__nil(), nil);
  EXPECT_EQ(area__nilalt(), nil);
  // The far edges stay 100000 below INT32_MAX, so moderate offsets or growth of this area do not
  // wrap.
  EXPECT_EQ(area__max(), (tarea{0, 0, 2147383647, 2147383647}));
  tarea inv = area__make(1, 2, 3, 4);
  area__inverted(inv);
  // The incoming 1, 2, 3, 4 are overwritten: left and top become huge and right and bottom hugely
  // negative, hence invalid.
  EXPECT_EQ(inv, (tarea{2147383647, 2147383647, -2147383648, -2147383648}));
  EXPECT_FALSE(area__valid(inv));
  EXPECT_FALSE(area__valid(area__nil()));
  EXPECT_TRUE(area__valid(area__max()));

  // One pixel is the smallest valid area; its four direct neighbours must all miss.
  const tarea dot = area__make(5, 5, 5, 5);
  EXPECT_TRUE(area__valid(dot));
  EXPECT_TRUE(area__haspoint(dot, 5, 5));
  for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_FALSE(area__haspoint(dot, x, y));
  EXPECT_FALSE(area__validalt(area__make(5, 5, 4, 5)));
  EXPECT_FALSE(area__valid(area__make(5, 5, 5, 4)));
  EXPECT_TRUE(area__haspointrec(area__make(0, 0, 9, 9), area__point(9, 0)));
  EXPECT_EQ(area__point(-3, 7), (tpoint{-3, 7}));
}

TEST(area, validity_matters_only_where_stated) {
  const tarea bad = area__make(10, 10, 0, 0);  // invalid
  // haspoint refuses every point of an invalid area...
  for (int x = -1; x <= 11; ++x) EXPECT_FALSE(area__haspoint(bad, x, 5));
  // ...while contains, within and overlap compare edges only.
  EXPECT_TRUE(area__contains(area__make(0, 0, 20, 20), bad));
  // Passes on edges alone: 10 is not below 0 and 0 is not above 20, although bad covers nothing.
  EXPECT_TRUE(area__within(bad, area__make(0, 0, 20, 20)));
  EXPECT_TRUE(area__overlap(bad, area__make(0, 0, 20, 20)));
  EXPECT_TRUE(area__overlap(area__make(5, 5, 5, 5), area__make(0, 0, 10, 10)));
  // Right edge 4 and left edge 5 are neighbouring columns, so no pixel is shared.
  EXPECT_FALSE(area__overlap(area__make(0, 0, 4, 4), area__make(5, 0, 9, 4)));

  // The last argument asks for the validity check: with true an invalid area comes back unmoved,
  // with false it shifts like area__offset, 10+3 and 0+3 giving 13 and 3.
  EXPECT_EQ(area__offsetex(bad, 3, 4, true), bad);
  EXPECT_EQ(area__offsetvalid(bad, 3, 4), bad);
  EXPECT_EQ(area__offset(bad, 3, 4), area__make(13, 14, 3, 4));
  EXPECT_EQ(area__offsetex(bad, 3, 4, false), area__make(13, 14, 3, 4));
  EXPECT_EQ(area__offsetvalid(area__make(0, 0, 1, 1), -1, 2), area__make(-1, 2, 0, 3));
  EXPECT_EQ(area__grow(area__make(0, 0, 9, 9), 2), area__make(-2, -2, 11, 11));
  // Each edge moves inward by 5, so left 0 becomes 5 and right 9 becomes 4; the result is not
  // clamped or turned into nil.
  EXPECT_EQ(area__grow(area__make(0, 0, 9, 9), -5), area__make(5, 5, 4, 4));  // shrinks past valid
  // Edge arithmetic is plain 32-bit arithmetic.
  EXPECT_EQ(area__offset(area__make(0, 0, INT32_MAX, 0), 0, 0).right, INT32_MAX);
  // One step past the top wraps to the bottom and does not saturate.
  EXPECT_EQ(area__offset(area__make(0, 0, INT32_MAX, 0), 1, 0).right, INT32_MIN);
}

TEST(area, intersection_table) {
  struct {
    tarea a, b, want;
  } cases[] = {
      {{0, 0, 9, 9}, {5, 5, 20, 20}, {5, 5, 9, 9}},
      {{0, 0, 9, 9}, {10, 0, 12, 9}, nil},
      {{0, 0, 9, 9}, {9, 9, 20, 20}, {9, 9, 9, 9}},  // touching edges share a pixel
      {{0, 0, 9, 9}, {-5, -5, 100, 100}, {0, 0, 9, 9}},
      {{0, 0, 9, 9}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {{5, 5, 20, 20}, {0, 0, 9, 9}, {5, 5, 9, 9}},
      {{0, 0, 9, 9}, {3, 3, 2, 2}, nil},  // b invalid
      {{9, 9, 0, 0}, {3, 3, 4, 4}, nil},  // a invalid
      {{0, 0, 9, 9}, {0, 10, 9, 19}, nil},
      {area__max(), {-10, -10, 10, 10}, {0, 0, 10, 10}},
  };
  for (auto& c : cases) EXPECT_EQ(area__intersect(c.a, c.b), c.want) << c.a << " x " << c.b;
}

TEST(area, mergelist_table) {
  struct {
    std::vector<tarea> in, want;
  } cases[] = {
      {{{0, 0, 9, 9}, {5, 5, 14, 14}, {30, 30, 31, 31}}, {{0, 0, 14, 14}, {30, 30, 31, 31}}},
      // A chain closed over several passes.
      {{{0, 0, 9, 9}, {20, 0, 29, 9}, {8, 0, 21, 9}}, {{0, 0, 29, 9}}},
      {{{0, 0, 9, 9}, {2, 2, 3, 3}}, {{0, 0, 9, 9}}},
      {{{2, 2, 3, 3}, {0, 0, 9, 9}}, {{0, 0, 9, 9}}},
      {{{0, 0, 1, 1}, {5, 5, 6, 6}}, {{0, 0, 1, 1}, {5, 5, 6, 6}}},
      {{{0, 0, 1, 1}, {0, 0, 1, 1}}, {{0, 0, 1, 1}}},  // duplicates collapse
      {{{0, 0, 4, 4}}, {{0, 0, 4, 4}}},
      // A bridge that appears late pulls both earlier areas together.
      {{{0, 0, 1, 1}, {10, 10, 11, 11}, {50, 50, 51, 51}, {1, 1, 10, 10}}, {{0, 0, 11, 11}, {50, 50, 51, 51}}},
  };
  for (auto& c : cases) {
    std::vector<tarea> v = c.in;
    // The vector is one longer than count, so a write past the stated length lands on this element
    // and shows up.
    v.push_back({77, 77, 77, 77});  // a sentinel past count must stay untouched
    int32_t count = (int32_t)c.in.size();
    area__mergelist(v.data(), count);
    // Must stop the test on a mismatch, as the loop below indexes want by count.
    ASSERT_EQ(count, (int32_t)c.want.size());
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(v[i], c.want[i]) << i;
    EXPECT_EQ(v.back(), (tarea{77, 77, 77, 77}));
  }
  // A null list is accepted when count is 0.
  int32_t zero = 0;
  area__mergelist(nullptr, zero);
  EXPECT_EQ(zero, 0);
}

TEST(area, mergelist_result_covers_and_separates) {
  // Pseudo-random lists: every input lies within a kept area, and kept areas never overlap.
  uint32_t seed = 12345;
  // Unsigned wraparound keeps the generator well defined, and the fixed seed repeats the same
  // lists on each run. The shift drops the low bits, which vary least in this kind of generator.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + (int)(next() % 100);
    std::vector<tarea> in;
    for (int i = 0; i < n; ++i) {
      const int32_t l = (int32_t)(next() % 500), t = (int32_t)(next() % 500);
      // Adding 0 to 39 to left and top keeps each area valid, down to a single pixel.
      in.push_back({l, t, l + (int32_t)(next() % 40), t + (int32_t)(next() % 40)});
    }
    // Merging overwrites its list, so the untouched input is kept for the coverage check.
    std::vector<tarea> out = in;
    int32_t count = n;
    area__mergelist(out.data(), count);
    ASSERT_GE(count, 1);
    for (const tarea& a : in) {
      bool covered = false;
      for (int32_t k = 0; k < count; ++k) covered = covered || area__within(a, out[k]);
      ASSERT_TRUE(covered);
    }
    for (int32_t i = 0; i < count; ++i)
      for (int32_t k = i + 1; k < count; ++k) ASSERT_FALSE(area__overlap(out[i], out[k]));
  }
}

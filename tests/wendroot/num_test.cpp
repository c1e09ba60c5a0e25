/*
 * Runs the number helpers over tables of inputs and expected results, chosen mostly at the ends of
 * their ranges. Two bounds recur: the int32 range, and num__limit64, the symmetric limit where
 * checked 64-bit results stop. Loops walk the tables, and many print the inputs when a row fails.
 * The last two tests touch shared state, the error hook and the message box sink, and put it back
 * afterwards. The final test depends on that, since it expects the default error path to be
 * active.
 */
#include "wendroot/num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/testing.h"

namespace {
// Eighteen nines. int64_t reaches past 9 * 10^18, so values beyond this limit can be represented
// and have to be clamped on purpose.
constexpr int64_t L = num__limit64;
constexpr int32_t MX = INT32_MAX;
constexpr int32_t MN = INT32_MIN;
}  // namespace

// The value is raised to the minimum first and lowered to the maximum second. With 5, 10, 3 it
// goes from 5 to 10 and then to 3; the opposite order would end at 10.
TEST(num, clamp_raises_then_lowers) {
  struct {
    int32_t v, mn, mx, want;
  } cases[] = {
      {5, 10, 3, 3},  // min above max: max wins
      {7, 1, 9, 7}, {0, 1, 9, 1}, {10, 1, 9, 9}, {MN, MN, MX, MN}, {MX, 0, 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(num__clamp(c.v, c.mn, c.mx), c.want) << c.v << " " << c.mn << " " << c.mx;
    EXPECT_EQ(num__clampalt(c.v, c.mn, c.mx), c.want);
  }
}

TEST(num, small_helpers_at_their_edges) {
  // +2147483648 does not fit in int32_t, so the lowest value has no positive counterpart and comes
  // back unchanged. Callers cannot assume a result of 0 or more.
  EXPECT_EQ(num__abs(MN), MN);
  EXPECT_EQ(num__abs(-5), 5);
  EXPECT_EQ(num__absalt(MX), MX);
  EXPECT_TRUE(num__iseven(-4));
  EXPECT_FALSE(num__iseven(-3));
  EXPECT_TRUE(num__iseven(0));
  EXPECT_TRUE(num__near(MX, MX - 1, 5));  // the window must not wrap at the top
  EXPECT_TRUE(num__near(MN, MN, 1));
  // The distance is 6 with a window of 5. The next line, at a distance of exactly 5, shows that
  // the edge of the window is included.
  EXPECT_FALSE(num__near(11, 5, 5));
  EXPECT_TRUE(num__near(0, 5, 5));

  struct {
    int32_t v, want;
  } up4[] = {{0, 0}, {4, 4}, {5, 8}, {-5, 0}, {-4, -4}, {-1, 4}, {1, 4}, {MX, MN}};
  // Values that are not multiples of 4 match the quotient cut toward zero, plus one, times 4: 5
  // gives (1 + 1) * 4 = 8, -5 gives (-1 + 1) * 4 = 0 and -1 gives (0 + 1) * 4 = 4. For INT32_MAX
  // the result is 2^31, which wraps to INT32_MIN.
  for (auto& c : up4) EXPECT_EQ(num__roundup4(c.v), c.want) << c.v;

  int32_t a = 9, b = 2;
  num__sort2(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 9);
  // A pair already in order must be left alone, not swapped back.
  num__sort2(a, b);
  EXPECT_EQ(a, 2);

  int32_t v = 5;
  // 5 - 9 is -4, which is raised to 0.
  num__addfloorzero(v, -9);
  EXPECT_EQ(v, 0);
  v = MX;
  num__addfloorzero(v, 1);  // stays at the top instead of wrapping below zero
  EXPECT_EQ(v, MX);

  EXPECT_EQ(num__iftrue(7, true), 7);
  EXPECT_EQ(num__iftrue(7, false), 0);
}

TEST(num, divmodword_clamps_quotient_and_remainder) {
  struct {
    uint32_t dividend;
    uint16_t divisor, q, r;
  } cases[] = {{70000, 0, 65535, 65535}, {70000, 7, 10000, 0}, {70000, 1, 65535, 4465}, {17, 5, 3, 2}, {0, 0, 0, 0}};
  for (auto& c : cases) {
    // Both start at 1, a value no row expects, so a call that left them unwritten would fail.
    uint16_t q = 1, r = 1;
    // The remainder is taken against the clamped quotient: 70000 / 1 stops at 65535 and leaves
    // 70000 - 65535 = 4465. Dividing by 0 does not trap; 70000 fills both results with 65535,
    // while 0 over 0 gives 0 and 0.
    num__divmodword(c.dividend, c.divisor, q, r);
    EXPECT_EQ(q, c.q) << c.dividend << "/" << c.divisor;
    EXPECT_EQ(r, c.r) << c.dividend << "/" << c.divisor;
  }
}

TEST(num, bytes_and_bits) {
  const int32_t v = (int32_t)0xA1B2C3D4u;
  // Byte 0 is the lowest, and the index is held to 0 to 3, so -3 reads 0xD4 and 40 reads 0xA1.
  EXPECT_EQ(num__byteof(-3, v), 0xD4);
  EXPECT_EQ(num__byteof(1, v), 0xC3);
  EXPECT_EQ(num__byteof(3, v), 0xA1);
  EXPECT_EQ(num__byteof(40, v), 0xA1);
  EXPECT_EQ(num__lowbyte(-1), 0xFF);
  // Only the low 32 bits of the first value count: 0x100000001 loses its upper bit, and 1 | 2 is
  // 3.
  EXPECT_EQ(num__orlow32(0x100000001LL, 0x2), 3);
  EXPECT_EQ(num__orlow32(-1, 0), -1);

  EXPECT_TRUE(num__bittest(-1, 40));   // clamped to bit 31
  EXPECT_FALSE(num__bittest(MX, 40));  // bit 31 clear
  EXPECT_TRUE(num__bittest(1, -5));    // clamped to bit 0
  // 0 is the answer both for no bits set and for bit 0 set, so a caller that cares must test for
  // zero first.
  EXPECT_EQ(num__lowestbit(0), 0);
  EXPECT_EQ(num__lowestbit(1), 0);
  EXPECT_EQ(num__lowestbit(8), 3);
  EXPECT_EQ(num__lowestbit(MN), 31);
  EXPECT_EQ(num__bitcount(-1), 32);
  EXPECT_EQ(num__bitcount(0x55), 4);
  EXPECT_TRUE(num__hasallbits(0xF0, 0x30));
  EXPECT_FALSE(num__hasallbits(0xF0, 0x31));
  // An empty mask asks for nothing, so it is met by any value.
  EXPECT_TRUE(num__hasallbits(5, 0));
}

TEST(num, change_tracking_assignments) {
  int32_t i = 3;
  EXPECT_FALSE(num__setchanged(i, 3));
  EXPECT_TRUE(num__setchanged(i, 4));
  EXPECT_EQ(i, 4);
  uint8_t b = 1;
  EXPECT_TRUE(num__setbytechanged(b, 2));
  EXPECT_FALSE(num__setbytechanged(b, 2));
  bool f = false;
  EXPECT_TRUE(num__setbytechanged(f, true));
  // The explicit length keeps the zero byte and the character after it; building from the literal
  // alone would stop at "a".
  std::string t("a\0b", 3);
  EXPECT_FALSE(txt__setchanged(t, std::string("a\0b", 3)));
  EXPECT_TRUE(txt__setchanged(t, std::string("a\0c", 3)));  // compared past the zero byte
  EXPECT_EQ(t, std::string("a\0c", 3));
}

TEST(num, checked_64bit_arithmetic_saturates_at_the_limit) {
  struct {
    char op;
    int64_t a, b, want;
  } cases[] = {
      {'+', L, 1, L},
      {'+', L - 1, 1, L},
      {'+', L, -1, L - 1},
      {'+', -L, -1, -L},
      {'+', INT64_MAX, INT64_MAX, L},  // operands beyond the limit clamp too
      {'+', INT64_MIN, -1, -L},
      {'+', 123456789012345678LL, -23456789012345678LL, 100000000000000000LL},
      {'-', -L, 5, -L},
      {'-', L, -L, L},
      {'-', 0, L, -L},
      {'-', 7, 9, -2},
      {'*', 1000000000LL, 1000000000LL, L},
      {'*', 999999999LL, 1000000001LL, 999999999999999999LL},
      {'*', -1000000000LL, 1000000000LL, -L},
      {'*', INT64_MIN, -1, L},
      {'*', -3, 7, -21},
      {'/', 7, 0, 0},
      {'/', 0, 7, 0},
      {'/', -7, 2, -3},
      {'/', 7, -2, -3},
      {'/', INT64_MIN, -1, L},
      {'/', INT64_MAX, 1, L},
      {'/', L, 3, 333333333333333333LL},
  };
  // Division by zero gives 0, and quotients are cut toward zero, so -7 / 2 is -3. INT64_MIN / -1,
  // which overflows in plain int64_t, gives the limit. 999999999 * 1000000001 is 10^18 - 1,
  // exactly the limit, while 10^9 * 10^9 is one more and gets clamped.
  for (auto& c : cases) {
    int64_t got = 0;
    switch (c.op) {
      case '+': got = num__add64(c.a, c.b); break;
      case '-': got = num__sub64(c.a, c.b); break;
      case '*': got = num__mul64(c.a, c.b); break;
      case '/': got = num__div64(c.a, c.b); break;
    }
    EXPECT_EQ(got, c.want) << c.a << " " << c.op << " " << c.b;
  }
  EXPECT_EQ(num__add64toint(MX, 1), MX);
  EXPECT_EQ(num__sub64toint(MN, 1), MN);
  // The quotient -4500000000 is below the int32 range, so it stops at INT32_MIN.
  EXPECT_EQ(num__div64toint(-9000000000LL, 2), MN);
  // A product of 2.5 goes to the even neighbour 2, the same half rule as num__round64.
  EXPECT_EQ(num__mulfloat64(2.5L, 1.0L), 2);
  EXPECT_EQ(num__mulfloat64(1e30L, -1.0L), -L);
  EXPECT_EQ(num__clamp64range(INT64_MIN), -L);
  EXPECT_EQ(num__clamp64(50, 60, 10), 10);
  // Even a maximum passed as INT64_MAX cannot let a result past num__limit64.
  EXPECT_EQ(num__clamp64(INT64_MAX, 0, INT64_MAX), L);
  int64_t v = 5;
  EXPECT_TRUE(num__clamp64var(v, 10, 20));
  EXPECT_EQ(v, 10);
  EXPECT_EQ(num__max64(INT64_MAX, 0), L);
  EXPECT_EQ(num__min64(INT64_MIN, 0), -L);
  EXPECT_EQ(num__int64toint(-3000000000LL), MN);
  EXPECT_EQ(num__int64toint(3000000000LL), MX);
}

TEST(num, plain_64bit_accumulation_wraps) {
  int64_t v = INT64_MAX;
  // Signed overflow is undefined in plain C++, so the wrap from INT64_MAX to INT64_MIN is
  // something these two functions have to arrange, not a given.
  num__add64to(v, 1);
  EXPECT_EQ(v, INT64_MIN);
  num__sub64from(v, 1);
  EXPECT_EQ(v, INT64_MAX);
  v = L;
  num__add64to(v, 10);  // not clamped
  EXPECT_EQ(v, L + 10);
}

TEST(num, rounding_is_half_to_even_and_saturates) {
  struct {
    long double x;
    int32_t round, trunc;
  } cases[] = {
      {2.5L, 2, 2},     {3.5L, 4, 3},         {-2.5L, -2, -2},      {-3.5L, -4, -3},      {0.5L, 0, 0},
      {-0.5L, 0, 0},    {1.5L, 2, 1},         {-2.7L, -3, -2},      {2.7L, 3, 2},         {1e12L, MX, MX},
      {-1e12L, MN, MN}, {2147483647.5L, MX, MX}, {2147483648.0L, MX, MX}, {-2147483648.5L, MN, MN}, {2147483646.5L, 2147483646, 2147483646},
  };
  for (auto& c : cases) {
    // A half goes to the even neighbour: 2.5 to 2 but 3.5 to 4, and 2147483646.5 to 2147483646.
    // Out-of-range values stop at the int32 ends in both functions.
    EXPECT_EQ(num__roundtoint(c.x), c.round) << (double)c.x;
    EXPECT_EQ(num__trunctoint(c.x), c.trunc) << (double)c.x;
  }
  EXPECT_EQ(num__roundtoint(std::numeric_limits<long double>::quiet_NaN()), 0);

  struct {
    long double x;
    int64_t want;
  } r64[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-2.5L, -2}, {1e18L, L}, {-1e19L, -L}, {999999999999999998.5L, 999999999999999998LL}, {1e300L, L}};
  // 999999999999999998.5 needs more bits than a double has, since doubles of that size lie 128
  // apart. The row holds only where long double is wider; the cast to double merely serves the
  // failure message.
  for (auto& c : r64) EXPECT_EQ(num__round64(c.x), c.want) << (double)c.x;
}

TEST(num, counters_wrap_or_stick_at_their_edges) {
  int32_t c = MX;
  EXPECT_EQ(num__incwrap(c), 0);
  c = -5;
  EXPECT_EQ(num__incwrapalt(c), -4);

  struct {
    int32_t from, want;
  } ids[] = {{0, 1}, {MX, 1}, {-9, 1}, {MN, 1}, {1, 2}, {MX - 1, MX}};
  // Ids stay within 1 to INT32_MAX. Zero, any negative start and the top value all lead to 1, so 0
  // is never handed out.
  for (auto& i : ids) {
    int32_t v = i.from;
    EXPECT_EQ(num__nextid(v), i.want) << i.from;
    EXPECT_EQ(v, i.want);
  }

  int64_t w = L;
  // The 64-bit counter turns over at num__limit64, well before the end of int64_t: limit - 1 still
  // steps to the limit, and the limit goes to 0.
  EXPECT_EQ(num__incwrap64(w), 0);
  w = INT64_MAX;
  EXPECT_EQ(num__incwrap64alt(w), 0);
  w = L - 1;
  EXPECT_EQ(num__incwrap64(w), L);

  int32_t s = MX;
  num__incsat(s);
  EXPECT_EQ(s, MX);
  s = MN;
  num__decsat(s);
  EXPECT_EQ(s, MN);
  num__incsat(s);
  EXPECT_EQ(s, MN + 1);
  int64_t s64 = L;
  num__incsat64(s64);
  EXPECT_EQ(s64, L);
  s64 = L + 5;  // already beyond: stays
  num__incsat64(s64);
  EXPECT_EQ(s64, L + 5);
}

TEST(num, floats) {
  EXPECT_EQ(num__maxfloat(1.5, -2), 1.5);
  EXPECT_EQ(num__minfloat(1.5, -2), -2);
  EXPECT_EQ(num__clampfloat(5, 10, 3), 3);
  EXPECT_EQ(num__clampext(-1.0L, 0.0L, 1.0L), 0.0L);
  EXPECT_TRUE(num__floatextreme(1e30));
  EXPECT_TRUE(num__floatextreme(-1e30));
  // Comparisons with NaN are false, so a plain range test would miss it; it has to count as
  // extreme all the same.
  EXPECT_TRUE(num__floatextreme(std::nan("")));
  EXPECT_FALSE(num__floatextreme(9.9e29));

  struct {
    int32_t n;
    long double x, want;
  } pw[] = {{0, 0.0L, 1.0L}, {3, 0.0L, 0.0L}, {-2, 2.0L, 0.25L}, {-1, 4.0L, 0.25L}, {1, 7.0L, 7.0L},
            {3, -2.0L, -8.0L}, {10, 2.0L, 1024.0L}, {4, -1.0L, 1.0L}, {MN, -1.0L, 1.0L}, {MX, -1.0L, -1.0L}};
  // The exponent comes first and the base second. A negative exponent gives the reciprocal, so -2
  // and 2 make 0.25, and 0 to the power 0 is 1. With base -1 the sign follows parity: INT32_MIN is
  // even, INT32_MAX is odd.
  for (auto& c : pw) EXPECT_EQ(num__power(c.n, c.x), c.want) << c.n << " " << (double)c.x;
  // Huge exponents finish quickly at 0 or infinity, with the sign of the count's parity.
  EXPECT_TRUE(std::isinf(num__power(MX, 2.0L)));
  EXPECT_EQ(num__power(MX, -2.0L), -HUGE_VALL);
  EXPECT_EQ(num__power(MN, 2.0L), 0.0L);
  // Repeated multiplication, whose rounding callers rely on, not a library power.
  long double p = 1.1L;
  // Six further factors after the initial one make seven. Exact equality holds only if num__power
  // rounds after the same sequence of products.
  for (int i = 1; i < 7; ++i) p *= 1.1L;
  EXPECT_EQ(num__power(7, 1.1L), p);
}

namespace {
std::vector<std::string> g_reports;
void recordreport(const std::string& text) { g_reports.push_back(text); }
}  // namespace

TEST(num, nozero_guards_divisors_and_reports_bad_location_codes) {
  g_reports.clear();
  // The setter returns the hook it replaces; it is kept so the end of the test can put it back.
  const app__showerrorproc old = app__setshowerrorhook(&recordreport);
  EXPECT_EQ(num__nozero(1000002, 0), 1);
  EXPECT_EQ(num__nozero(1000002, -4), -4);
  EXPECT_TRUE(g_reports.empty());
  // A location code that is not accepted is reported, but the result is still usable: 3 stays 3,
  // and the 0 on the next line becomes 1.
  EXPECT_EQ(num__nozero(5, 3), 3);
  EXPECT_EQ(num__nozero(-12, 0), 1);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "Invalid no zero location value 5");
  EXPECT_EQ(g_reports[1], "Invalid no zero location value -12");
  EXPECT_EQ(app__setshowerrorhook(old), &recordreport);
}

TEST(num, error_report_defaults_to_an_ownerless_error_box) {
  std::vector<plat__msgbox> boxes;
  plat__testmsgboxsink([&](const plat__msgbox& b) {
    boxes.push_back(b);
    return 1;
  });
  app__showerror("Disk full");
  // The sink captures boxes by reference, so it is removed before that vector goes away.
  plat__testmsgboxsink({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, "Disk full");
  EXPECT_EQ(boxes[0].caption, "Error");
  // The mask keeps only the icon bits of the type, leaving the button choice open.
  EXPECT_EQ(boxes[0].type & 0xF0u, MB_ICONERROR);
}

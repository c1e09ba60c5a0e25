/*
 * Checks the small choice helpers: picking by flag, combining flags, and swapping two numbers.
 */
#include "wendroot/choice.h"

#include <gtest/gtest.h>

TEST(choice, picks_follow_the_flag) {
  EXPECT_EQ(num__pick(1, 2, false), 1);
  EXPECT_EQ(num__pick(1, 2, true), 2);
  EXPECT_EQ(num__pickalt(-7, 9, true), 9);
  EXPECT_EQ(num__pickfloat(0.5, 1.5, false), 0.5);
  EXPECT_EQ(txt__pick("off", "on", true), "on");
  // The explicit length keeps the zero byte inside the text, so a pick that stopped there would
  // fail.
  EXPECT_EQ(txt__pick("off", std::string("o\0n", 3), true), std::string("o\0n", 3));
  EXPECT_EQ(txt__yesno(true), "Yes");
  EXPECT_EQ(txt__yesno(false), "No");
}

TEST(choice, flag_combinations_cover_every_input) {
  for (int m = 0; m < 16; ++m) {
    // Each bit of m drives one flag, so 0 to 15 covers all sixteen combinations.
    const bool a = m & 1, b = m & 2, c = m & 4, d = m & 8;
    EXPECT_EQ(num__and(a, b), a && b);
    EXPECT_EQ(num__or(a, b), a || b);
    EXPECT_EQ(num__all4(a, b, c, d), a && b && c && d);
    EXPECT_EQ(num__any3(a, b, c), a || b || c);
  }
}

TEST(choice, swap_exchanges_extremes) {
  int32_t a = INT32_MIN, b = INT32_MAX;
  num__swap(a, b);
  EXPECT_EQ(a, INT32_MAX);
  EXPECT_EQ(b, INT32_MIN);
}

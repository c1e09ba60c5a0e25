// Noise tables: the base table made at start, the sparkle scaling and the position.
#include "wendfast/fastutil.h"

namespace {

struct noise : tfastengine {};

TEST_F(noise, start_fills_the_base_table_and_leaves_the_scaled_one_zero) {
  int32_t maxv = 0, nonzero = 0;
  for (int32_t i = 0; i < fd__noisesize; ++i) {
    maxv = std::max<int32_t>(maxv, fd__noisebase[i]);
    nonzero += fd__noisescaled[i] != 0;
  }
  EXPECT_LE(maxv, 40);
  EXPECT_GT(maxv, 30);  // 40,000 draws from 0..40 reach the top of the range
  EXPECT_EQ(nonzero, 0);
  EXPECT_EQ(fd__noiselevel, 0);
}

TEST_F(noise, sparkle_levels_scale_the_table) {
  fd__setsparkle(25);
  EXPECT_EQ(fd__noiselevel, 20);
  EXPECT_TRUE(std::equal(fd__noisebase, fd__noisebase + fd__noisesize, fd__noisescaled));
  fd__setsparkle(10);
  for (int32_t i = 0; i < fd__noisesize; i += 97) ASSERT_EQ(fd__noisescaled[i], fd__noisebase[i] / 2) << i;
  // The same level again does no work: a planted value survives.
  fd__noisescaled[5] = 99;
  fd__setsparkle(10);
  EXPECT_EQ(fd__noisescaled[5], 99);
  fd__setsparkle(-3);
  EXPECT_EQ(fd__noiselevel, 0);
  EXPECT_EQ(fd__noisescaled[5], 0);
}

TEST_F(noise, positions) {
  fd__noisepos(50000);
  EXPECT_EQ(fd__noiseposition, 39999);
  fd__noisepos(-1);
  EXPECT_EQ(fd__noiseposition, 0);
  fd__noisepos(123);
  fd__noiserewind();
  EXPECT_EQ(fd__noiseposition, 0);
  for (int32_t i = 0; i < 1000; ++i) {
    const int32_t p = fd__noiserandompos();
    ASSERT_GE(p, 0);
    ASSERT_LE(p, 39999);
  }
}

}  // namespace

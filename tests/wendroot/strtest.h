// A test that must leave the byte-string counters where it found them (the address sanitizer
// checks the memory itself), with the API layer started.
#pragma once
#include <gtest/gtest.h>

#include "wendroot/track.h"
#include "wendwin/binder.h"

inline const int str__testapistarted = (win__apistart(), 0);

class tstrcountedtest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)str__testapistarted;
    b8_ = track__count(track__str8);
    b9_ = track__count(track__str9);
  }
  void TearDown() override {
    EXPECT_EQ(track__count(track__str8), b8_);
    EXPECT_EQ(track__count(track__str9), b9_);
  }
  int32_t b8_ = 0, b9_ = 0;
};

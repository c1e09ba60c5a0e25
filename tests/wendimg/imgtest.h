// Tests of the image library and the units above it: the API layer and the image library are
// started once for the whole run.
#pragma once
#include <gtest/gtest.h>

#include "wendimg/image.h"
#include "wendwin/binder.h"

struct timagetestenv : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
  }
};
inline const auto* const img__testenv = ::testing::AddGlobalTestEnvironment(new timagetestenv);

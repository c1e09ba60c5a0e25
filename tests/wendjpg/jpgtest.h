// Tests that read and write JPEG pictures: the API layer, the image library and its JPEG formats are
// started once for the whole run.
#pragma once
#include <gtest/gtest.h>

#include "wendimg/image.h"
#include "wendjpg/jpg.h"
#include "wendwin/binder.h"

struct tjpgtestenv : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    jpg__start();
  }
};
inline const auto* const jpg__testenv = ::testing::AddGlobalTestEnvironment(new tjpgtestenv);

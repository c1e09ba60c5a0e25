// Tests of the metafile readers: the API layer, the image library and the WMF and EMF readers are
// started once for the whole run.
#pragma once
#include <gtest/gtest.h>

#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendimg/wmf.h"
#include "wendwin/binder.h"

struct twmftestenv : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registerwmf();
  }
};
inline const auto* const wmf__testenv = ::testing::AddGlobalTestEnvironment(new twmftestenv);

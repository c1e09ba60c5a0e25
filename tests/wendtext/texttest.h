// Text engine tests: the Win32 layer and the drawing engine started, a storage folder of the test's
// own (settings and temp below it), and small helpers to make engines and read their planes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendimg/image.h"
#include "wendio/iohooks.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/wendtext.h"
#include "wendwin/wendwin.h"

inline std::string& text__testroot() {
  static std::string root;
  return root;
}

class TextTest : public ::testing::Test {
 protected:
  std::string root;  // the storage folder (Linux form)
  void SetUp() override {
    win__apistart();
    if (!fd__started()) fd__start();
    if (!img__started()) img__start();
    plat__testfailreset();
    root = tw__testdir(std::string("text_") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    text__testroot() = root;
    io__hooks h = io__gethooks();
    h.storagefolder = [](const std::string& sub, std::string& path) {
      const std::string linux = text__testroot() + "/" + sub;
      std::filesystem::create_directories(linux);
      path = plat__pathtowin(linux) + "\\";
    };
    io__sethooks(h);
  }
  void TearDown() override {
    plat__testfailreset();
    spell__unload();
    io__hooks h = io__gethooks();
    h.storagefolder = nullptr;
    io__sethooks(h);
  }
  // An engine that measures with real fonts (headless ones measure with the empty fallback font).
  static ttextcore* newengine(bool headless = false) {
    ttextcore* t = obj__make<ttextcore>();
    if (t && !headless) {
      obj__freeandnil(t);
      t = new ttextcore();
      t->createwith(false);
    }
    return t;
  }
  static std::string planes(ttextcore* t) { return t->chars->text() + "|" + t->stylelo->text() + "|" + t->stylehi->text(); }
  static std::string text(ttextcore* t) { return t->chars->text(); }
};

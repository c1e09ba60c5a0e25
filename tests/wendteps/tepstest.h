// The icon table started over the engine and the image library, with the GUI scale and the
// "modern" look under the test's control.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "wendfast/rle.h"
#include "wendfast/wendfast.h"
#include "wendgui/wendgui.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendteps/wendteps.h"
#include "wendwin/binder.h"

inline bool& teps__testmodern() {
  static bool on = true;
  return on;
}

class TepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win__apistart();
    if (!img__started()) img__start();
    if (!fd__started()) fd__start();
    gui__setscale(1.0);
    teps__testmodern() = true;
    gui__settingsseam s;
    s.syssetting = [](const std::string& key) -> std::string {
      if (key == "modern") return teps__testmodern() ? "1" : "0";
      return "";
    };
    gui__setsettingsseam(s);
    teps__start();
  }
  void TearDown() override {
    teps__stop();
    gui__resetseams();
    gui__setscale(1.0);
  }
  static void setmodern(bool on) { teps__testmodern() = on; }
};

// A 32-bit image of the slot's picture in the colours; nil when it has none.
inline tbasicimage* teps__testrender(int32_t slot, int32_t c1 = 0x000000, int32_t c2 = 0x0000FF,
                                     int32_t c3 = 0x00FF00, int32_t c4 = 0xFF0000) {
  tbasicimage* im = img__new32(1, 1);
  if (!teps__drawtoimage(im, slot, c1, c2, c3, c4)) obj__freeandnil(im);
  return im;
}

// The pixels of an image as blue-low words, row by row.
inline std::vector<uint32_t> teps__testpixels(tobjectex* im) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < img__height(im); ++y)
    for (int32_t x = 0; x < img__width(im); ++x) out.push_back(img__pixel32(im, y, x));
  return out;
}

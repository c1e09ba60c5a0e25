// Golden contact sheets of the drawing-engine tests: the sheet is written as a PNG under the build
// tree for a person to look at and its pixels are compared exactly with the golden sheet kept in
// the repository. Set TW_REGEN_GOLDEN=1 to write the golden sheets again after a deliberate change.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testutil.h"
#include "wendimg/image.h"
#include "wendimg/png.h"
#include "wendroot/str.h"

inline std::string fd__testpng(tbasicimage* im) {
  tstr8* out = str__new();
  std::string error;
  EXPECT_TRUE(png__writeopt(im, out, "", error)) << error;
  std::string bytes(reinterpret_cast<const char*>(out->pbytes()), size_t(out->len64()));
  str__free(out);
  return bytes;
}

// Writes the sheet as <build>/wendfast-<name>.png and expects its first `rows` rows to equal those
// of tests/wendfast/golden/<name>.png, pixel by pixel (the PNG writer may change its compression).
inline void fd__checksheet(tbasicimage* d, const std::string& name, int32_t rows) {
  const std::string shown = std::string(tw__builddir()) + "/wendfast-" + name + ".png";
  const std::string png = fd__testpng(d);
  tw__writeall(shown, png);
  const std::string golden = std::string(TW_SOURCE_DIR) + "/tests/wendfast/golden/" + name + ".png";
  if (std::getenv("TW_REGEN_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    tw__writeall(golden, png);
  }
  tbasicimage* want = img__new24(1, 1);
  tstr8* data = str__newtext(tw__readall(golden));
  std::string error;
  const bool read = png__read(want, data, error);
  str__free(data);
  if (read && want->width == d->width && want->height == d->height) {
    int32_t differ = 0;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < d->width; ++x)
        if (img__pixel(want, y, x) != img__pixel(d, y, x)) ++differ;
    EXPECT_EQ(differ, 0) << "see " << shown;
  } else {
    ADD_FAILURE() << "golden sheet missing, unreadable or of another size: " << golden << " " << error;
  }
  obj__freeandnil(want);
}

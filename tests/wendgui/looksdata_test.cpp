// The built-in cursor templates and background textures: each decodes through the framework's own
// readers at its stated size and form, the templates follow the colour convention with the tip as the
// first visible pixel, and every texture's opposite edges continue each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "wendgui/cursordata.inc"
#include "wendgui/texturedata.inc"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendjpg/jpg.h"
#include "wendjpg/jpgtest.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

std::string inflate(const uint8_t* data, size_t length) {
  tstr8* s = str__newtext(std::string(reinterpret_cast<const char*>(data), length));
  EXPECT_TRUE(zip__decompress(s, int64_t(64) * 1024 * 1024));
  const std::string out = str__text(s);
  obj__freeandnil(s);
  return out;
}

// Decodes bytes into a 32-bit image; the caller frees it.
tbasicimage* decode(const std::string& bytes) {
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(bytes);
  std::string error;
  EXPECT_TRUE(img__fromdata(img, s, error)) << error;
  obj__freeandnil(s);
  return img;
}

// Pixel as B, G, R, A.
const uint8_t* px(tbasicimage* img, int x, int y) { return img__rowbytes(img, y) + size_t(x) * 4; }

TEST(looksdata, cursor_templates_are_24_bit_arrows_with_the_tip_first) {
  const struct {
    const uint8_t* data;
    size_t length;
    int size;
  } templates[] = {{gui__cursortemplate128, sizeof(gui__cursortemplate128), 128},
                   {gui__cursortemplate32, sizeof(gui__cursortemplate32), 32}};
  for (const auto& t : templates) {
    SCOPED_TRACE(t.size);
    const std::string bmp = inflate(t.data, t.length);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    tbasicimage* img = decode(bmp);
    ASSERT_EQ(img__width(img), t.size);
    ASSERT_EQ(img__height(img), t.size);
    auto isred = [](const uint8_t* p) { return p[2] > p[1] && p[2] > p[0]; };
    auto transparent = [](const uint8_t* p) { return p[2] == 255 && p[1] == 0 && p[0] == 0; };
    // The first pixel that is not fully transparent, in rows from the top, is the tip at 0, 0.
    int firstx = -1, firsty = -1;
    for (int y = 0; y < t.size && firsty < 0; ++y)
      for (int x = 0; x < t.size; ++x)
        if (!transparent(px(img, x, y))) {
          firstx = x;
          firsty = y;
          break;
        }
    EXPECT_EQ(firstx, 0);
    EXPECT_EQ(firsty, 0);
    EXPECT_TRUE(transparent(px(img, t.size - 1, t.size - 1)));
    EXPECT_TRUE(transparent(px(img, t.size - 1, 0)));
    // Grey pixels are true greys; the arrow has a white fill and a black outline.
    int white = 0, black = 0;
    for (int y = 0; y < t.size; ++y)
      for (int x = 0; x < t.size; ++x) {
        const uint8_t* p = px(img, x, y);
        if (isred(p)) {
          EXPECT_EQ(p[1], 0);
          EXPECT_EQ(p[0], 0);
          continue;
        }
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        white += p[0] == 255;
        black += p[0] == 0;
      }
    EXPECT_GT(white, t.size * t.size / 60);
    EXPECT_GT(black, t.size / 2);
    obj__freeandnil(img);
  }
}

// The mean colour step between two columns (or rows) of an image, alpha-weighted.
double step(tbasicimage* img, bool columns, int a, int b) {
  const int w = img__width(img), h = img__height(img);
  const int n = columns ? h : w;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = columns ? px(img, a, i) : px(img, i, a);
    const uint8_t* q = columns ? px(img, b, i) : px(img, i, b);
    for (int k = 0; k < 3; ++k) sum += std::fabs(p[k] * p[3] / 255.0 - q[k] * q[3] / 255.0);
    sum += std::fabs(double(p[3]) - q[3]);
  }
  return sum / n;
}

TEST(looksdata, textures_have_their_sizes_and_tile_without_a_seam) {
  const struct {
    const char* name;
    const uint8_t* data;
    size_t length;
    const char* form;
    int w, h;
  } textures[] = {
      {"fuzz", gui__texturefuzz, sizeof(gui__texturefuzz), "jpg", 207, 168},
      {"plaster", gui__textureplaster, sizeof(gui__textureplaster), "jpg", 294, 294},
      {"stone", gui__texturestone, sizeof(gui__texturestone), "jpg", 345, 317},
      {"pitted", gui__texturepitted, sizeof(gui__texturepitted), "jpg", 96, 96},
      {"vain", gui__texturevain, sizeof(gui__texturevain), "jpg", 96, 96},
      {"ivy", gui__textureivy, sizeof(gui__textureivy), "jpg", 189, 189},
      {"swell", gui__textureswell, sizeof(gui__textureswell), "jpg", 200, 200},
      {"metal", gui__texturemetal, sizeof(gui__texturemetal), "png", 190, 124},
      {"balls", gui__textureballs, sizeof(gui__textureballs), "tj32", 1038, 766},
      {"clouds", gui__textureclouds, sizeof(gui__textureclouds), "jpg", 1228, 540},
  };
  for (const auto& t : textures) {
    SCOPED_TRACE(t.name);
    std::string bytes(reinterpret_cast<const char*>(t.data), t.length);
    const std::string form = t.form;
    if (form == "jpg") {
      EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    } else if (form == "png") {
      EXPECT_EQ(bytes.substr(1, 3), "PNG");
    }
    if (form == "tj32") {
      bytes = inflate(t.data, t.length);
      EXPECT_EQ(bytes.substr(0, 6), "tj32::");
    }
    tbasicimage* img = decode(bytes);
    ASSERT_EQ(img__width(img), t.w);
    ASSERT_EQ(img__height(img), t.h);
    // Across the seam (last column to first, last row to first) the picture changes no more than
    // between neighbouring columns and rows inside it.
    for (const bool columns : {true, false}) {
      const int n = columns ? t.w : t.h;
      double inner = 0;
      for (int i = 0; i + 1 < n; ++i) inner += step(img, columns, i, i + 1);
      inner /= (n - 1);
      const double seam = step(img, columns, n - 1, 0);
      EXPECT_LE(seam, inner * 1.5 + 1.0) << (columns ? "columns" : "rows") << " inner " << inner;
    }
    obj__freeandnil(img);
  }
}

}  // namespace

// TEP text pictures: the header and its comment rule, the pixel part at every mode, the background
// index, palettes given and defaulted, comments, quotes and shifting characters, refused headers and
// sizes, and loading through the dispatcher.
#include "wendimg/tep.h"

#include <gtest/gtest.h>

#include <vector>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendio/sniff.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct started : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registertep();
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new started);

const uint32_t kfill = 0x00FFFFFF;  // white of alpha 0
const uint32_t kred = 0xFFFF0000, kyellow = 0xFFFFFF00, kgreen = 0xFF00FF00, kblack = 0xFF000000;

char digit(int32_t v) {
  static const char* const d = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()";
  return d[v & 63];
}
// A colour value (red low) as four digits, lowest first.
std::string colour(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i, v >>= 6) s.push_back(digit(v));
  return s;
}

// Reads the text into a fresh image of the given depth; the pixels as pixel values, row by row.
bool read(const std::string& text, int32_t bits, std::vector<uint32_t>& px, int32_t& w, int32_t& h,
          std::string& error) {
  tbasicimage* img = img__new(bits, 3, 3);
  img__fillrgba(img, 1, 2, 3, 4);
  tstr8* s = str__newtext(text);
  const bool ok = tep__read(img, s, error);
  w = img__width(img);
  h = img__height(img);
  px.clear();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px.push_back(img__pixel32(img, y, x));
  obj__freeandnil(s);
  obj__freeandnil(img);
  return ok;
}

TEST(tep, examplewithtwobackgroundpixels) {
  // Mode 1, 2 x 1, default palette; "a" (36 = 100100b) gives 0, 0, 1, 0, 0, 1: both pixels that fit
  // have the background index and keep the fill, the rest are dropped.
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  std::string error = "untouched";
  ASSERT_TRUE(read("T1200100~a", 32, px, w, h, error));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(px, (std::vector<uint32_t>{kfill, kfill}));
}

TEST(tep, charactersthatchangenothingandcharactersthatshift) {
  // Mode 4, 4 x 1: indices 0, 1, 2, 3 with the default palette; 0 is the background.
  const std::vector<uint32_t> base = {kfill, kred, kyellow, kgreen};
  const std::vector<uint32_t> shifted = {kfill, kfill, kred, kyellow};
  struct tcase {
    const char* text;
    const std::vector<uint32_t>& expect;
  } cases[] = {
      {"T4400100~0123", base},
      {"xyz9T4400100~0123", base},             // characters before the marker are skipped
      {"{T7}T4400100~0123", base},             // a comment in the header
      {"T4{mode}400100~0123", base},           // the first digit of a field passes the comment test
      {"T44{0100~0123", base},                 // later digits are taken as they come: "{" counts 0
      {"T4400100{x}ABCD{y}~0123", base},       // a palette entry (the background's), then "~" ends
      {"T4400100~01{2{nested}3}23", base},     // comments nest
      {"T4400100~0'9)('123", base},            // a quoted passage is skipped
      {"T4400100~0'{'123", base},              // a quoted "{" opens nothing
      {"T4400100~0{'}'}123", base},            // quotes count inside comments: "}" quoted there
      {"T4400100~0123#456", base},             // "#" ends the picture
      {"T4400100~0123456", base},              // pixels beyond the last row are dropped
      {"T4400100~01}23", base},                // a stray "}" counts for nothing
      {"T4400100~0 12", shifted},              // a space counts as 0 and shifts what follows
      {"T4400100~0\n12", shifted},             // so does a line break
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(read(c.text, 32, px, w, h, error)) << error;
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(px, c.expect);
  }
}

TEST(tep, modespalettesanddepths) {
  const int32_t c1 = 0x030201, c2 = 0x405060;  // colour values: red low
  struct tcase {
    const char* name;
    std::string text;
    int32_t bits, w, h;
    std::vector<uint32_t> expect;
  } cases[] = {
      // Mode 1: six pixels per character, lowest bit first; 54 = 110110b.
      {"mode 1 with palette", "T1600100" + colour(c2) + colour(c1) + "~" + digit(54), 32, 6, 1,
       {kfill, 0xFF010203, 0xFF010203, kfill, 0xFF010203, 0xFF010203}},
      // Mode 2: three pixels of two bits; 0b100100 = 36 gives 0, 1, 2; then 3, 3, 3 across the row end.
      {"mode 2 across rows", std::string("T2300200~") + digit(36) + digit(63), 32, 3, 2,
       {kfill, kred, kyellow, kgreen, kgreen, kgreen}},
      // Mode 3: two pixels of three bits: 7 + 8 x 5 = 47 gives white and silver; the background is
      // white, so the later white pixel is not drawn either.
      {"mode 3", std::string("T3200200~") + digit(47) + digit(7 + 8 * 6), 32, 2, 2,
       {kfill, 0xFFC0C0C0, kfill, 0xFF808080}},
      // Mode 4: an index beyond the 16 entries counts as entry 15 (black by default).
      {"mode 4 clamps", "T4300100~0)Z", 32, 3, 1, {kfill, kblack, kblack}},
      // Mode 6: 64 entries, index given directly; entry 40 set in the header.
      {"mode 6", "T6200100" + std::string(40 * 4, '0') + colour(c2) + "~0" + digit(40), 32, 2, 1,
       {kfill, 0xFF605040}},
      // The fill and the palette at the image's own depth.
      {"24 bits", "T4300100~123", 24, 3, 1, {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FF00}},
      {"8 bits: brightest channel", "T4300100~163", 8, 3, 1, {0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(read(c.text, c.bits, px, w, h, error)) << error;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(px, c.expect);
  }
}

TEST(tep, refusedtextsleavetheimagealone) {
  struct tcase {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"mode 7", "T7400100~0123", "Data corrupt"},
      {"mode 0", "T0400100~0123", "Data corrupt"},
      {"no tilde", "T4400100", "Data corrupt"},
      {"no tilde after palette", "T4400100ABCD", "Data corrupt"},
      {"hash before tilde", "T4400100#~0", "Data corrupt"},
      {"tilde before the marker", "~T4400100~0", "Data corrupt"},
      {"tilde for the height", "T4400~100~0", "Data corrupt"},
      {"width 0", "T4000100~0", "Data corrupt"},
      {"no marker", "t4400100~0", "Data corrupt"},
      {"marker in a comment only", "{T4400100~0}", "Data corrupt"},
      {"empty", "", "Data corrupt"},
      {"widest", "T4)))100~0", "Out of memory"},
      {"too many bytes", "T4004004~0", "Out of memory"},  // 16,384 x 16,384 at 32 bits
      {"far more than the text gives", "T4eF0eF0~0", "Data corrupt"},  // 1,000 x 1,000 from one pixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new32(2, 3);
    tstr8* s = str__newtext(c.text);
    std::string error;
    EXPECT_FALSE(tep__read(img, s, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(img__width(img), 2);
    EXPECT_EQ(img__height(img), 3);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
  // A picture of mostly background within 65,536 pixels of what its text gives still reads.
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(read("T4040040~01", 32, px, w, h, error)) << error;
  EXPECT_EQ(w * h, 65536);
  EXPECT_EQ(px[1], kred);
  EXPECT_EQ(px[65535], kfill);
  // No buffer.
  tbasicimage* img = img__new32(2, 3);
  tstr8* none = nullptr;
  EXPECT_FALSE(tep__read(img, none, error));
  EXPECT_EQ(error, "Task failed");
  obj__freeandnil(img);
}

TEST(tep, loadsthroughthedispatcher) {
  // The sniffer names the text "TEP" and the load dispatcher reads it; the first pixel is black, so
  // black is transparent everywhere and the rest opaque.
  const std::string text = "T4300200~0{black first}10 2'quoted'0";
  tstr8* s = str__newtext(text);
  std::string code;
  EXPECT_TRUE(io__sniff(s, code));
  EXPECT_EQ(code, "TEP");
  tbasicimage* img = img__new32(1, 1);
  std::string error;
  ASSERT_TRUE(img__fromdata(img, s, error)) << error;
  EXPECT_EQ(error, "");
  ASSERT_EQ(img__width(img), 3);
  ASSERT_EQ(img__height(img), 2);
  const uint32_t want[6] = {kfill, kred, kfill, kfill, kyellow, kfill};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(img__pixel32(img, i / 3, i % 3), want[i]) << i;
  // A broken picture fails with a clear error.
  tstr8* bad = str__newtext("T4300200#~0");
  EXPECT_FALSE(img__fromdata(img, bad, error));
  EXPECT_EQ(error, "Data corrupt");
  obj__freeandnil(bad);
  obj__freeandnil(img);
  obj__freeandnil(s);
}

}  // namespace

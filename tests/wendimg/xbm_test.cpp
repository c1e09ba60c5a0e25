// XBM reading and writing. The text layouts are pinned byte for byte; files made at test time by
// netpbm's pbmtoxbm (both array kinds) and ImageMagick's convert read with the tools' own pixels, and
// our output is read back by xbmtopbm and convert.
#include "wendimg/xbm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct binderstart : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registerxbm();
  }
};
// Registered from a static initialiser, so the environment is in place before main starts the
// tests. googletest takes ownership of the pointer; nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

const std::string kconvert = "/usr/bin/convert";

std::string dir() {
  static const std::string d = tw__testdir("xbm");
  return d;
}

// The result is the shell's raw wait status: compare it with 0 for success and do not read it as
// an exit code.
int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// A black-and-white picture: one byte per pixel, 1 for dark.
struct tbits {
  int32_t w = 0, h = 0;
  // Row-major, so pixel (x, y) sits at y * w + x. The bytes are the values 0 and 1, not the digits
  // '0' and '1'.
  std::string dark;
};

tbits randombits(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  tbits b{w, h, std::string()};
  for (int32_t i = 0; i < w * h; ++i) b.dark.push_back(char(rng() % 2));
  return b;
}

// A 24-bit image of the picture in colours on either side of the brightness threshold.
tbasicimage* imageof(const tbits& b) {
  tbasicimage* img = img__new24(b.w, b.h);
  // A dark cell becomes 0x107F20, whose brightest channel is 0x7F = 127, one below the threshold
  // of 128; a light cell becomes 0x20C810 with 0xC8 = 200. Only green differs across the
  // threshold, so a writer that judged by red or blue would see no light pixels.
  for (int32_t y = 0; y < b.h; ++y)
    for (int32_t x = 0; x < b.w; ++x)
      img__setpixel(img, y, x, b.dark[size_t(y) * size_t(b.w) + size_t(x)] ? 0x107F20u : 0x20C810u);
  return img;
}

// Dark pixels of an image read into 8 bits.
tbits bitsof(tobjectex* img) {
  tbits b{img__width(img), img__height(img), std::string()};
  // The low byte alone decides, which holds for the 8-bit images passed in here because their
  // pixels are grey.
  for (int32_t y = 0; y < b.h; ++y)
    for (int32_t x = 0; x < b.w; ++x) b.dark.push_back(char((img__pixel32(img, y, x) & 255) < 128 ? 1 : 0));
  return b;
}

// Starts from a 1 x 1 image, so a larger size in b must have come from the text. b is filled after
// a failed read too, so callers check the result before using it.
bool ourread(const std::string& text, tbits& b, std::string& error) {
  tbasicimage* img = img__new8(1, 1);
  tstr8* s = str__newtext(text);
  const bool ok = xbm__read(img, s, error);
  b = bitsof(img);
  obj__freeandnil(s);
  obj__freeandnil(img);
  return ok;
}

// An empty result means the write failed; the error text is dropped.
std::string ourwrite(tobjectex* img, const std::string& options) {
  tstr8* s = str__new();
  std::string opts = options, error;
  std::string out;
  if (xbm__write(img, s, opts, error)) out = s->text();
  obj__freeandnil(s);
  return out;
}

void writepbm(const std::string& path, const tbits& b) {
  std::string out = "P1\n" + std::to_string(b.w) + " " + std::to_string(b.h) + "\n";
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) out += b.dark[size_t(y) * size_t(b.w) + size_t(x)] ? "1 " : "0 ";
    out += "\n";
  }
  tw__writeall(path, out);
}

// ImageMagick's decode: one grey byte per pixel, dark below 128.
std::string convertdark(const std::string& path) {
  // The gray: output has no header, so the bytes are pixels alone. A failed run gives too few
  // bytes, and the caller's comparison catches it.
  const std::string grey = tw__capture(kconvert + " '" + path + "' -depth 8 gray:- 2>/dev/null");
  std::string dark;
  // The cast matters where char is signed: white, 255, would read as -1 and count as dark.
  for (char c : grey) dark.push_back(char(uint8_t(c) < 128 ? 1 : 0));
  return dark;
}

// Netpbm's decode through xbmtopbm, as plain PBM digits.
std::string netpbmdark(const std::string& path) {
  const std::string plain = tw__capture("xbmtopbm '" + path + "' | pamtopnm -plain 2>/dev/null");
  std::string dark;
  size_t pos = plain.find('\n');  // past the magic
  pos = pos == std::string::npos ? plain.size() : plain.find('\n', pos + 1);  // past the size
  // Starts after the second line break so that digits of the size, such as those of "37 11", are
  // not taken for pixels. Output without both breaks gives an empty result.
  for (size_t i = pos == std::string::npos ? plain.size() : pos; i < plain.size(); ++i)
    if (plain[i] == '0' || plain[i] == '1') dark.push_back(char(plain[i] - '0'));
  return dark;
}

const char* const kdefault = "";

// ---- Writer text ------------------------------------------------------------------------------------------

TEST(xbmwriter, layoutsnamesandlinebreaksarepinned) {
  // The pictures are all black. Ten pixels fill one byte and two bits of the next, lowest bit
  // first: 0xff,0x03 as bytes, or 0x03ff as one 16-bit item.
  const std::string head10 = "#define image_width 10\n#define image_height 1\n";
  // Twelve padded bytes fill a line: these eleven and one more. At width 104 the 13th byte opens a
  // second line; at width 96 the break still follows the 12th byte, so the closing brace stands
  // alone.
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "0xff, ";
  // Compact shorts break after nine items, so the ten items of 160 pixels take two lines. In the
  // file-name case the folder and the last extension are dropped, and the space and inner dot
  // become underscores.
  struct tcase {
    const char* name;
    int32_t w;
    const char* options;
    std::string want;
  } cases[] = {
      {"char", 10, "xbm.char", head10 + "static unsigned char image_bits[] = {\n0xff,0x03 };\n"},
      {"default", 10, kdefault, head10 + "static unsigned char image_bits[] = {\n   0xff, 0x03 };\n"},
      {"char padded", 10, "xbm.char2", head10 + "static unsigned char image_bits[] = {\n   0xff, 0x03 };\n"},
      {"short", 10, "xbm.short", head10 + "static unsigned short image_bits[] = {\n0x03ff };\n"},
      {"short padded", 10, "xbm.short2", head10 + "static unsigned short image_bits[] = {\n   0x03ff };\n"},
      {"a file name", 10, "info.filename:/pics/my pic.old.png|xbm.char",
       "#define my_pic_old_width 10\n#define my_pic_old_height 1\nstatic unsigned char my_pic_old_bits[] = "
       "{\n0xff,0x03 };\n"},
      {"13 padded char items", 104, kdefault,
       "#define image_width 104\n#define image_height 1\nstatic unsigned char image_bits[] = {\n   " +
           eleven + "0xff,\n   0xff };\n"},
      {"12 padded char items", 96, kdefault,
       "#define image_width 96\n#define image_height 1\nstatic unsigned char image_bits[] = {\n   " +
           eleven + "0xff \n   };\n"},
      {"10 compact short items", 160, "xbm.short",
       "#define image_width 160\n#define image_height 1\nstatic unsigned short image_bits[] = {\n"
       "0xffff,0xffff,0xffff,0xffff,0xffff,0xffff,0xffff,0xffff,0xffff,\n0xffff };\n"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new32(c.w, 1);
    img__fillrgba(img, 0, 0, 0, 255);
    EXPECT_EQ(ourwrite(img, c.options), c.want);
    obj__freeandnil(img);
  }
}

// The four pixels share one byte, pixel 0 in the lowest bit. Pixels 0 and 2 are dark, so each
// depth must give 1 + 4 = 0x05, with the upper four bits 0 as padding.
TEST(xbmwriter, darkmeansthebrightestchannelbelow128atanydepth) {
  // Pixels 0..3 (blue low): brightest 127, brightest 128, black with alpha 0, white; then row padding.
  tbasicimage* img32 = img__new32(4, 1);
  img__setpixel(img32, 0, 0, 0x00007F10u);
  img__setpixel(img32, 0, 1, 0xFF800000u);
  // Alpha plays no part in the decision: fully transparent black still counts as dark.
  img__setpixel(img32, 0, 2, 0x00000000u);
  img__setpixel(img32, 0, 3, 0xFFFFFFFFu);
  tbasicimage* img24 = img__new24(4, 1);
  for (int32_t x = 0; x < 4; ++x) img__setpixel(img24, 0, x, img__pixel32(img32, 0, x));
  tbasicimage* img8 = img__new8(4, 1);
  uint8_t* r8 = nullptr;
  ASSERT_TRUE(img__row8(img8, 0, r8));
  r8[0] = 127, r8[1] = 128, r8[2] = 0, r8[3] = 255;
  for (tbasicimage* img : {img32, img24, img8}) {
    SCOPED_TRACE(img__bits(img));
    const std::string out = ourwrite(img, "xbm.char");
    EXPECT_EQ(out.substr(out.size() - 10), "{\n0x05 };\n");
  }
  obj__freeandnil(img8);
  obj__freeandnil(img24);
  obj__freeandnil(img32);
}

// ---- Reader -----------------------------------------------------------------------------------------------

TEST(xbmreader, thesizedefinesandtheitemsgivethepixelsatthetargetdepth) {
  // Bit 0 is the leftmost pixel: 0x05 is dark, light, dark and 0x02 is light, dark, light. WIDTH
  // in capitals must be matched like height in small letters.
  const std::string text = "#define foo_WIDTH 3\n#define foo_height 2\nstatic char foo_bits[] = { 0x05, 0x02 };\n";
  struct tcase {
    int32_t bits;
    // Light pixels come back with alpha 0 in the 32-bit image, while the two depths without an
    // alpha channel report 255.
    uint32_t set, clear;  // pixel values read back (blue low, alpha on top)
  } cases[] = {{32, 0xFF000000u, 0x00FFFFFFu}, {24, 0xFF000000u, 0xFFFFFFFFu}, {8, 0xFF000000u, 0xFFFFFFFFu}};
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.bits);
    tbasicimage* img = img__new(c.bits, 7, 7);
    img__fillrgba(img, 10, 200, 30, 77);
    tstr8* s = str__newtext(text);
    std::string error;
    ASSERT_TRUE(xbm__read(img, s, error)) << error;
    ASSERT_EQ(img__width(img), 3);
    ASSERT_EQ(img__height(img), 2);
    EXPECT_EQ(img__bits(img), c.bits);
    const uint32_t want[2][3] = {{c.set, c.clear, c.set}, {c.clear, c.set, c.clear}};
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(img__pixel32(img, y, x), want[y][x]) << y << "," << x;
    // A still picture is described as one cell as large as the image. bpp is the one bit per pixel
    // of the format, not the depth of the target.
    const tanimationinformation& ai = img__animinfo(img);
    EXPECT_EQ(ai.format, "XBM");
    EXPECT_EQ(ai.count, 1);
    EXPECT_EQ(ai.cellwidth, 3u);
    EXPECT_EQ(ai.cellheight, 2u);
    EXPECT_EQ(ai.bpp, 1);
    EXPECT_EQ(ai.transparent, 0);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(xbmreader, whatthetextholdsandwhatitlacks) {
  const std::string pad(1000, ' ');
  // An item counts once a comma or brace follows it: {0x0f with no closing brace yields nothing,
  // while {0x0f} gives 1111. The decimal 15 is passed over. Items beyond the last row overwrite
  // that row, so 0x01,0x02,0x0c in a one-row picture ends as 0x0c, which is 0011.
  struct tcase {
    const char* name;
    // Of 0X02Ff1 the first four digits are used, 0x02ff: ff gives eight dark pixels and 02 gives
    // light, dark, hence 1111111101.
    std::string text;
    bool ok;
    // 6000 x 6000 pixels need 4,500,000 bytes of bits, which the short text cannot hold, so that
    // case is corrupt data rather than too large.
    const char* error;
    const char* rows;  // dark pixels per row ("1" dark, "0" light) when the read succeeds
  } cases[] = {
      {"defines after byte 1,000", pad + "#define a_width 2\n#define a_height 1\n{0x01}", false, "Task failed", ""},
      {"no height", "#define a_width 2\n{0x01}", false, "Task failed", ""},
      {"zero width", "#define a_width 0\n#define a_height 1\n{0x01}", false, "Task failed", ""},
      {"past the size limit", "#define a_width 70000\n#define a_height 1\n{0x01}", false, "Out of memory", ""},
      {"more than the text could hold", "#define a_width 6000\n#define a_height 6000\n{0x01}", false, "Data corrupt",
       ""},
      {"comment first, other defines between", "/* made by hand */\n#define a_x_hot 1\n#DEFINE a_width 4\n#define a_height 2\n{0x09,0x06}",
       true, "", "1001,0110"},
      {"missing items leave white", "#define a_width 4\n#define a_height 2\n{0x0f", true, "", "0000,0000"},
      {"closing brace decodes the last item", "#define a_width 4\n#define a_height 2\n{0x0f}", true, "", "1111,0000"},
      {"decimals and comments give nothing", "#define a_width 4\n#define a_height 1\n{ 15, /* made by hand */ 0x03, }",
       true, "", "1100"},
      {"a second brace ends the array", "#define a_width 4\n#define a_height 2\n{0x01,{0x0f,0x0f}", true, "",
       "1000,0000"},
      {"rows past the last land on it", "#define a_width 4\n#define a_height 1\n{0x01,0x02,0x0c}", true, "", "0011"},
      {"short items, mixed case, fifth digit ignored", "#define a_width 10\n#define a_height 2\n{0X02Ff1,0x0001}",
       true, "", "1111111101,1000000000"},
      {"the first item fixes the row width", "#define a_width 4\n#define a_height 2\n{0x0001,0x01,0x01}", true, "",
       "1000,1000"},
      {"one-digit items give no bits", "#define a_width 4\n#define a_height 2\n{0x1,0x03,0x01}", true, "",
       "1100,0000"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new32(5, 5);
    img__fillrgba(img, 10, 200, 30, 77);
    tstr8* s = str__newtext(c.text);
    std::string error;
    EXPECT_EQ(xbm__read(img, s, error), c.ok);
    EXPECT_EQ(error, c.ok ? "" : c.error);
    if (c.ok) {
      std::string rows;
      for (int32_t y = 0; y < img__height(img); ++y) {
        if (y) rows += ',';
        for (int32_t x = 0; x < img__width(img); ++x) {
          const uint32_t p = img__pixel32(img, y, x);
          // Only opaque black counts as dark, so any other value is taken as light and must pass
          // the white check below.
          rows += p == 0xFF000000u ? '1' : '0';
          // Light pixels are painted transparent white or left opaque white, never the old colour.
          if (p != 0xFF000000u) {
            EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
          }
        }
      }
      EXPECT_EQ(rows, c.rows);
    } else {
      EXPECT_EQ(img__width(img), 5);
    }
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

// ---- Files of other tools -------------------------------------------------------------------------------

TEST(xbmfiles, filesofnetpbmandimagemagickread) {
  const std::string d = dir();
  // Width 37 leaves three unused bits in its fifth byte, 16 fills bytes and shorts exactly, and 1
  // is the narrowest possible row.
  for (const tbits& b : {randombits(37, 11, 1), randombits(16, 3, 2), randombits(1, 5, 3)}) {
    const std::string src = d + "/s" + std::to_string(b.w) + ".pbm";
    writepbm(src, b);
    for (const std::string& make : {std::string("pbmtoxbm"), std::string("pbmtoxbm -x10"), kconvert}) {
      SCOPED_TRACE(make + " " + std::to_string(b.w));
      const std::string path = d + "/t.xbm";
      const std::string cmd = make == kconvert ? make + " '" + src + "' xbm:'" + path + "'"
                                               : make + " '" + src + "' > '" + path + "'";
      ASSERT_EQ(run(cmd + " 2>/dev/null"), 0);
      const std::string text = tw__readall(path);
      // Confirms that the option really produced 16-bit items; otherwise this case would repeat
      // the byte form unnoticed.
      if (make == "pbmtoxbm -x10") {
        ASSERT_NE(text.find("short"), std::string::npos);
      }
      tbits got;
      std::string error;
      ASSERT_TRUE(ourread(text, got, error)) << error;
      EXPECT_EQ(got.w, b.w);
      EXPECT_EQ(got.h, b.h);
      EXPECT_EQ(got.dark, b.dark);
      EXPECT_EQ(convertdark(path), b.dark);
    }
  }
}

TEST(xbmfiles, ourfilesreadinxbmtopbmandconvert) {
  const std::string d = dir();
  for (const tbits& b : {randombits(37, 11, 4), randombits(16, 3, 5), randombits(17, 1, 6)}) {
    tbasicimage* img = imageof(b);
    for (const char* options : {kdefault, "xbm.char", "xbm.short", "xbm.char2", "xbm.short2"}) {
      SCOPED_TRACE(std::string(options) + " " + std::to_string(b.w));
      const std::string text = ourwrite(img, options);
      ASSERT_FALSE(text.empty());
      const std::string path = d + "/ours.xbm";
      tw__writeall(path, text);
      EXPECT_EQ(netpbmdark(path), b.dark);
      // ImageMagick takes short arrays only when they are declared plain "short".
      if (text.find("unsigned short") == std::string::npos) {
        EXPECT_EQ(convertdark(path), b.dark);
      }
      tbits back;
      std::string error;
      ASSERT_TRUE(ourread(text, back, error)) << error;
      EXPECT_EQ(back.dark, b.dark);
    }
    obj__freeandnil(img);
  }
}

TEST(xbmdispatch, saveandloadthroughthedispatcher) {
  const tbits b = randombits(21, 6, 7);
  tbasicimage* img = imageof(b);
  tstr8* s = str__new();
  std::string error;
  std::string options;
  // No info.filename option is set, so the symbol checked below has to come from the path: Saved
  // Pic.xbm gives Saved_Pic.
  ASSERT_TRUE(img__tofileopt(img, "C:" + dir() + "/Saved Pic.xbm", "xbm", options, error)) << error;
  const std::string text = tw__readall(dir() + "/Saved Pic.xbm");
  EXPECT_EQ(text.rfind("#define Saved_Pic_width 21\n", 0), 0u);
  tbasicimage* back = img__new8(1, 1);
  // The call names no format; the animinfo check below shows that the XBM reader was chosen.
  ASSERT_TRUE(img__fromfile(back, "C:" + dir() + "/Saved Pic.xbm", error)) << error;
  EXPECT_EQ(bitsof(back).dark, b.dark);
  EXPECT_EQ(img__animinfo(back).format, "XBM");
  obj__freeandnil(back);
  obj__freeandnil(s);
  obj__freeandnil(img);
}

}  // namespace

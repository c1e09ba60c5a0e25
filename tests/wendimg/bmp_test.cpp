// Windows bitmaps. Files at every depth, with and without bit fields and run-length coding, are made at
// test time with ImageMagick and netpbm and compared with ImageMagick's own decode; our output is read
// back by both tools.
#include "wendimg/bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/imgtest.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const std::string kconvert = "/usr/bin/convert";

// The path is asked for once, on the first call, and later callers get the same string, so files
// written by the suite's set-up are found by name in the tests.
std::string dir() {
  static const std::string d = tw__testdir("bmp");
  return d;
}



// The command goes through the shell, so cd, pipes and redirections work; 0 means success, and in
// an && chain one failing step makes the whole result nonzero.
int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// Leaves raw 8-bit red, green, blue, alpha bytes beside the input and returns them. A failed
// conversion gives an empty string, which maxdiff then reports as a size mismatch against a real
// picture.
std::string tooldecode(const std::string& path) {
  const std::string out = path + ".rgba";
  if (run(kconvert + " '" + path + "' -depth 8 rgba:'" + out + "'") != 0) return std::string();
  return tw__readall(out);
}

// Rows go from the top down and bytes are reordered to match the tool's rgba output: the pixel
// 0x40102030 becomes 10 20 30 40, with alpha moved from the high byte to the end.
std::string rgbaof(tobjectex* img) {
  std::string o;
  for (int32_t y = 0; y < img__height(img); ++y)
    for (int32_t x = 0; x < img__width(img); ++x) {
      const uint32_t p = img__pixel32(img, y, x);
      o.push_back(char((p >> 16) & 255));
      o.push_back(char((p >> 8) & 255));
      o.push_back(char(p & 255));
      o.push_back(char(p >> 24));
    }
  return o;
}

bool ourdecode(const std::string& bytes, std::string& rgba, std::string& error, const std::string& options = "",
               int32_t bits = 32) {
  // Starting at 1 x 1 means the size seen by the caller has to come from the file. The pixels are
  // copied out even when the read fails, so callers test the result before using rgba.
  tbasicimage* img = img__new(bits, 1, 1);
  tstr8* s = str__newtext(bytes);
  const bool ok = bmp__read(img, s, options, error);
  rgba = rgbaof(img);
  obj__freeandnil(s);
  obj__freeandnil(img);
  return ok;
}

// Largest channel difference; alpha only when asked.
int maxdiff(const std::string& a, const std::string& b, bool alpha) {
  // 999 lies above any possible byte difference, so a picture of the wrong size fails at every
  // tolerance used here.
  if (a.size() != b.size()) return 999;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!alpha && i % 4 == 3) continue;
    m = std::max(m, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  }
  return m;
}

uint32_t le32(const std::string& b, size_t p) {
  // The uint8_t casts matter where char is signed: a byte such as 0xFF would otherwise widen to a
  // negative number and fill the higher bits. There is no bounds check, so the caller must have p
  // + 3 inside the string.
  return uint32_t(uint8_t(b[p])) | (uint32_t(uint8_t(b[p + 1])) << 8) | (uint32_t(uint8_t(b[p + 2])) << 16) |
         (uint32_t(uint8_t(b[p + 3])) << 24);
}
void setle32(std::string& b, size_t p, uint32_t v) {
  // Overwrites in place and does not grow the string, so the header must already be laid out. A
  // negative height passed as uint32_t is stored in two's complement.
  for (int i = 0; i < 4; ++i) b[p + size_t(i)] = char((v >> (8 * i)) & 255);
}

class bmpfiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string d = dir();
    // The odd width forces row padding: 37 pixels of 24 bits take 111 bytes, stored as 112. The
    // sine term breaks up the plain gradient, and the alpha of s32.png climbs from 0 in the top
    // row to 22/23 in the bottom one.
    ASSERT_EQ(run("cd '" + d + "' && " + kconvert +
                  " -size 37x23 gradient:red-blue -fx 'u+0.3*sin(i/3)' s24.png && " + kconvert +
                  " -size 37x23 gradient:yellow-navy -alpha on -channel A -fx 'j/h' +channel s32.png && " +
                  kconvert + " s24.png -depth 8 s24.ppm && " + kconvert +
                  " s24.png -type truecolor BMP3:t24.bmp"),  // the corner cases start from this one
              0);
  }
};

TEST_F(bmpfiles, everydepthandcodingmatchesthetool) {
  const std::string d = dir();
  struct {
    const char* name;
    std::string make;
    int bits, compression, hsize;
    int tolerance;  // 5- and 6-bit channels scale by 8 and 4, not to the full range
    bool alpha;
  } cases[] = {
      {"i1", kconvert + " s24.png -monochrome -compress none BMP3:i1.bmp", 1, 0, 40, 0, false},
      {"i4", kconvert + " s24.png -colors 12 -type palette -compress none BMP3:i4.bmp", 4, 0, 40, 0, false},
      {"i8", kconvert + " s24.png -colors 200 -type palette -compress none BMP3:i8.bmp", 8, 0, 40, 0, false},
      {"r8", kconvert + " s24.png -colors 200 -type palette -compress RLE BMP3:r8.bmp", 8, 1, 40, 0, false},
      {"t24", kconvert + " s24.png -type truecolor BMP3:t24.bmp", 24, 0, 40, 0, false},
      {"t565", kconvert + " s24.png -define bmp:subtype=RGB565 BMP:t565.bmp", 16, 3, 124, 8, false},
      {"t555", kconvert + " s24.png -define bmp:subtype=RGB555 BMP:t555.bmp", 16, 3, 124, 8, false},
      {"t32", kconvert + " s32.png BMP:t32.bmp", 32, 3, 124, 0, true},
      {"o8", kconvert + " s24.png -colors 200 -type palette BMP2:o8.bmp", 8, 0, 12, 0, false},
      {"o24", kconvert + " s24.png -type truecolor BMP2:o24.bmp", 24, 0, 12, 0, false},
      {"n1", "ppmtobmp -bpp 1 s24.ppm > n1.bmp 2>/dev/null || (ppmtopgm s24.ppm | pgmtopbm | ppmtobmp > n1.bmp)",
       1, 0, 40, 0, false},
      {"n4", "pnmquant 16 s24.ppm 2>/dev/null | ppmtobmp -bpp 4 > n4.bmp", 4, 0, 40, 0, false},
      {"n8", "pnmquant 200 s24.ppm 2>/dev/null | ppmtobmp -bpp 8 > n8.bmp", 8, 0, 40, 0, false},
      {"n24", "ppmtobmp -bpp 24 s24.ppm > n24.bmp", 24, 0, 40, 0, false},
      {"n24os2", "ppmtobmp -os2 -bpp 24 s24.ppm > n24os2.bmp", 24, 0, 12, 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("cd '" + d + "' && (" + c.make + ") 2>/dev/null"), 0);
    const std::string path = d + "/" + c.name + ".bmp";
    const std::string bytes = tw__readall(path);
    ASSERT_GT(bytes.size(), 30u);
    // The information header starts with its own size, right after the 14-byte file header.
    // Checking size, depth and compression first proves that the tool made the variant named in
    // the table; otherwise a case could pass while exercising another format.
    const int hsize = int(le32(bytes, 14));
    ASSERT_EQ(hsize, c.hsize);
    // The 12-byte header holds width and height in 16 bits each, which puts the depth at 14 + 10 =
    // 24; the longer headers use 32 bits each, which puts it at 14 + 14 = 28.
    ASSERT_EQ(int(uint8_t(bytes[hsize == 12 ? 24 : 28])), c.bits);
    // The 12-byte header has no compression field; offset 30 would fall in its palette or pixels.
    if (hsize > 12) {
      ASSERT_EQ(int(le32(bytes, 30)), c.compression);
    }
    const std::string want = tooldecode(path);
    std::string got, error;
    ASSERT_TRUE(ourdecode(bytes, got, error)) << error;
    // A full 5-bit channel shows why 8 is needed: 31 reads as 31 * 8 = 248 where a full-range
    // scale gives 255, a difference of 7.
    EXPECT_LE(maxdiff(got, want, c.alpha), c.tolerance);
  }
}

TEST_F(bmpfiles, masksafterafortybyteheaderareread) {
  // A 565 file rebuilt with a 40-byte header followed by its three masks: the masks must be read, in
  // files with the file header and without (the clipboard's form).
  const std::string d = dir();
  ASSERT_EQ(run("cd '" + d + "' && " + kconvert + " s24.png -define bmp:subtype=RGB565 BMP:m565.bmp && " + kconvert +
                " s32.png BMP:m32.bmp"),
            0);
  for (const char* name : {"m565", "m32"}) {
    SCOPED_TRACE(name);
    const std::string v5 = tw__readall(d + "/" + name + ".bmp");
    const uint32_t off = le32(v5, 10);
    // Keeps the file header, the first 40 header bytes and the 12 bytes of red, green and blue
    // masks that follow them, then skips the rest of the long header and resumes at the pixels.
    std::string f = v5.substr(0, 14 + 40) + v5.substr(14 + 40, 12) + v5.substr(off);
    setle32(f, 14, 40);
    // The pixels now begin at 14 + 40 + 12 = 66, so the old offset would point into the picture.
    setle32(f, 10, 14 + 52);
    setle32(f, 2, uint32_t(f.size()));
    const std::string want = tooldecode(d + "/" + name + ".bmp");
    std::string got, error;
    ASSERT_TRUE(ourdecode(f, got, error)) << error;
    // The 32-bit file has whole 8-bit channels and must match exactly. Alpha is left out because
    // its mask was cut away with the rest of the header.
    EXPECT_LE(maxdiff(got, want, false), std::string(name) == "m565" ? 8 : 0);
    // Without the file header there is no pixel offset to read, so the decoder has to find the
    // pixels from the header and masks alone and still give identical bytes.
    std::string dib = f.substr(14);
    std::string got2;
    ASSERT_TRUE(ourdecode(dib, got2, error)) << error;
    EXPECT_EQ(got2, got);
  }
}

TEST_F(bmpfiles, toplegacyalphaandrunlengthcornercases) {
  const std::string d = dir();
  const std::string t24 = tw__readall(d + "/t24.bmp");
  ASSERT_FALSE(t24.empty());
  // Negative height: rows stored top-down give the same picture.
  {
    std::string flip = t24.substr(0, 54);
    // The image size field divided by the 23 rows gives the padded row length, 2576 / 23 = 112.
    // This relies on the tool having filled in that field.
    const int32_t stride = int32_t(le32(t24, 34)) / 23;
    // The source stores its bottom row first, so copying stored rows from last to first yields
    // top-down order.
    for (int j = 22; j >= 0; --j) flip += t24.substr(54 + size_t(j) * size_t(stride), size_t(stride));
    setle32(flip, 22, uint32_t(-23));
    std::string a, b, error;
    ASSERT_TRUE(ourdecode(t24, a, error));
    ASSERT_TRUE(ourdecode(flip, b, error));
    EXPECT_EQ(a, b);
  }
  // A 32-bit file without bit fields reads opaque; "bmp.legacyalpha" keeps its fourth bytes.
  {
    // A minimal one-pixel file: 54 bytes of headers, zero except for the fields set below, then
    // four pixel bytes in the order blue, green, red, fourth byte.
    std::string f("BM", 2);
    f.append(52, '\0');
    setle32(f, 10, 54);
    setle32(f, 14, 40);
    setle32(f, 18, 1);
    setle32(f, 22, 1);
    f[26] = 1;
    f[28] = 32;
    f.append("\x10\x20\x30\x40", 4);
    std::string rgba, error;
    ASSERT_TRUE(ourdecode(f, rgba, error));
    EXPECT_EQ(rgba, std::string("\x30\x20\x10\xff", 4));
    ASSERT_TRUE(ourdecode(f, rgba, error, "bmp.legacyalpha"));
    EXPECT_EQ(rgba, std::string("\x30\x20\x10\x40", 4));
    // 16 bits 5-5-5: 0x7FFF is (248, 248, 248); the top bit saturates red.
    f[28] = 16;
    // The pixel is the first two bytes, low byte first; the other two pad the row to four bytes.
    f.replace(54, 4, std::string("\xff\x7f\xff\xff", 4));
    ASSERT_TRUE(ourdecode(f, rgba, error));
    EXPECT_EQ(rgba, std::string("\xf8\xf8\xf8\xff", 4));
    f.replace(54, 2, std::string("\x00\x80", 2));
    ASSERT_TRUE(ourdecode(f, rgba, error));
    EXPECT_EQ(uint8_t(rgba[0]), 255);
  }
  // RLE: an image whose first command ends the bitmap stays transparent black; RLE4 runs alternate
  // nibbles; an index past the palette shows the last entry; an absolute run takes its padding.
  auto rle = [](int bits, int compression, int colours, const std::string& pixels, int w, int h) {
    // Builds a whole file around the given pixel bytes. Palette entry i is stored as blue 10i,
    // green 20i, red 30i, so entry 4 is red 120, green 80, blue 40, which is e4 below.
    std::string f("BM", 2);
    f.append(52, '\0');
    setle32(f, 14, 40);
    setle32(f, 18, uint32_t(w));
    setle32(f, 22, uint32_t(h));
    f[26] = 1;
    f[28] = char(bits);
    setle32(f, 30, uint32_t(compression));
    setle32(f, 34, uint32_t(pixels.size()));
    setle32(f, 46, uint32_t(colours));
    for (int i = 0; i < colours; ++i) f.append({char(i * 10), char(i * 20), char(i * 30), 0});
    // Set only after the palette is appended, when the length so far is the pixel offset: 54 + 5 *
    // 4 = 74 for five colours.
    setle32(f, 10, uint32_t(f.size()));
    f += pixels;
    return f;
  };
  std::string rgba, error;
  ASSERT_TRUE(ourdecode(rle(8, 1, 5, std::string("\0\1", 2), 3, 2), rgba, error));
  EXPECT_EQ(rgba, std::string(24, '\0'));
  // 03 12 is a run of three nibbles 1, 2, 1; 00 00 ends the row; 00 03 announces three literal
  // nibbles, 4, 1, 2 from 41 20, whose last nibble is filler; 00 01 ends the bitmap. The explicit
  // length keeps the zero bytes in the string.
  ASSERT_TRUE(ourdecode(rle(4, 2, 5, std::string("\x03\x12\0\0\0\x03\x41\x20\0\1", 10), 3, 2), rgba, error));
  const std::string e1("\x1e\x14\x0a\xff", 4), e2("\x3c\x28\x14\xff", 4), e4("\x78\x50\x28\xff", 4);
  // Bottom row (the last in the image) holds 1,2,1; the top row 4,1,2.
  EXPECT_EQ(rgba, e4 + e1 + e2 + e1 + e2 + e1);
  ASSERT_TRUE(ourdecode(rle(8, 0, 5, std::string("\x09\x00\x00\x00", 4), 1, 1), rgba, error));
  EXPECT_EQ(rgba, e4);
}

TEST(bmp, embeddedpngstreamisdecoded) {
  tbasicimage* img = img__new32(3, 2);
  for (int32_t i = 0; i < 6; ++i) img__setpixel(img, i / 3, i % 3, 0xFF000000u | uint32_t(i * 0x203040));
  // One partly transparent pixel makes the final comparison prove that the alpha of the PNG
  // survives the BMP wrapper.
  img__setpixel(img, 1, 2, 0x40102030);
  tstr8* s = str__new();
  std::string opts, error;
  ASSERT_TRUE(png__writeauto(img, s, opts, error));
  const std::string png = s->text();
  std::string f("BM", 2);
  f.append(52, '\0');
  setle32(f, 10, 54);
  setle32(f, 14, 40);
  setle32(f, 18, 3);
  setle32(f, 22, 2);
  f[26] = 1;
  f[28] = 32;
  // Compression 5 marks the pixel data as a PNG stream; its length goes in the image size field,
  // and it begins at 54 because there is no palette.
  setle32(f, 30, 5);
  setle32(f, 34, uint32_t(png.size()));
  f += png;
  std::string rgba;
  ASSERT_TRUE(ourdecode(f, rgba, error)) << error;
  EXPECT_EQ(rgba, rgbaof(img));
  obj__freeandnil(s);
  obj__freeandnil(img);
}

TEST(bmp, damagedheadersfail) {
  std::string rgba, error;
  EXPECT_FALSE(ourdecode(std::string(11, '\0'), rgba, error));
  std::string f("BM", 2);
  f.append(60, '\0');
  setle32(f, 14, 20);
  EXPECT_FALSE(ourdecode(f, rgba, error));
  // A 56-byte header fails at 8 bits and reads at 24.
  setle32(f, 14, 56);
  setle32(f, 18, 1);
  setle32(f, 22, 1);
  f[26] = 1;
  f[28] = 8;
  EXPECT_FALSE(ourdecode(f, rgba, error));
  // The data is only 62 bytes, less than the 14 + 56 that the header claims, and the pixel offset
  // is 0, yet the 24-bit read is expected to succeed.
  f[28] = 24;
  EXPECT_TRUE(ourdecode(f, rgba, error)) << error;
  // A header asking for more pixels than the library allows fails before allocating.
  setle32(f, 18, 100000);
  // 100,000 x 100,000 is ten thousand million pixels, more than 32 bits can count, so a size check
  // has to work in a wider type.
  setle32(f, 22, 100000);
  EXPECT_FALSE(ourdecode(f, rgba, error));
  EXPECT_EQ(error, "Out of memory");
  // RLE with a delta of 255, 255 repeatedly ends with the data.
  std::string r = f;
  setle32(r, 14, 40);
  setle32(r, 18, 4);
  setle32(r, 22, 4);
  r[28] = 8;
  setle32(r, 30, 1);
  // Each group is an escape, the delta code 2, then 255 to the right and 0 rows. The position runs
  // far beyond the 4-pixel row and no end marker follows, so the decoder must stop by itself and
  // still report success.
  for (int i = 0; i < 1000; ++i) r.append("\0\x02\xff\x00", 4);
  EXPECT_TRUE(ourdecode(r, rgba, error));
}

// ---- Writing ------------------------------------------------------------------------------------------

tbasicimage* pattern(int32_t bits, int32_t w, int32_t h, int colours, int alphaat = -1) {
  tbasicimage* img = img__new(bits, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The colour number runs from 0 to colours - 1 and repeats. Red holds its low byte and green
      // its higher part, so different numbers give different colours: 300 becomes red 44, green
      // 50, blue 52. An image needs at least that many pixels to show the full count.
      const int k = (y * w + x) % colours;
      uint32_t p = uint32_t((k * 7) & 255) | (uint32_t((k >> 8) * 50) << 8) | (uint32_t(k & 255) << 16) | 0xFF000000u;
      // The default of -1 matches no pixel and leaves the image opaque.
      if (y * w + x == alphaat) p = (p & 0xFFFFFF) | (128u << 24);
      img__setpixel(img, y, x, p);
    }
  return img;
}

// Saves through the save entry and checks the depth, then has both tools read it back.
void saveandcheck(tobjectex* img, const std::string& options, int wantbits, const std::string& name, bool alpha) {
  tstr8* s = str__new();
  std::string opts = options, error;
  ASSERT_TRUE(bmp__write(img, s, opts, error)) << error;
  const std::string bytes = s->text();
  obj__freeandnil(s);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(int(uint8_t(bytes[28])), wantbits);
  EXPECT_EQ(le32(bytes, 2), bytes.size());
  const std::string path = dir() + "/" + name + ".bmp";
  tw__writeall(path, bytes);
  std::string ours = rgbaof(img);
  // Files saved without alpha read back opaque, so the expected bytes are made opaque too.
  if (!alpha) {
    for (size_t i = 3; i < ours.size(); i += 4) ours[i] = char(255);
  }
  EXPECT_EQ(maxdiff(tooldecode(path), ours, alpha), 0);
  // A second, independent reader. PNM output carries no alpha, so its comparison covers colour
  // alone.
  EXPECT_EQ(run("bmptopnm '" + path + "' > '" + path + ".pnm' 2>/dev/null"), 0);
  EXPECT_EQ(run(kconvert + " '" + path + ".pnm' -depth 8 rgba:'" + path + ".pnm.rgba'"), 0);
  EXPECT_EQ(maxdiff(tw__readall(path + ".pnm.rgba"), ours, false), 0);
  std::string back, e2;
  ASSERT_TRUE(ourdecode(bytes, back, e2, alpha ? "" : ""));
  EXPECT_EQ(maxdiff(back, ours, alpha), 0);
}

TEST(bmp, writerpicksthedepthandtoolsreaditback) {
  // The picture decides the depth, not the image's own 32 bits: 10 colours fit in 4 bits, 200 in
  // 8, 500 need 24, and a single pixel with alpha 128 calls for 32.
  tbasicimage* few = pattern(32, 13, 7, 10);
  saveandcheck(few, "", 4, "w4", false);
  saveandcheck(few, "24bitplus", 24, "w24plus", false);
  obj__freeandnil(few);
  tbasicimage* mid = pattern(24, 31, 9, 200);
  saveandcheck(mid, "", 8, "w8", false);
  obj__freeandnil(mid);
  tbasicimage* many = pattern(24, 31, 19, 500);
  saveandcheck(many, "", 24, "w24", false);
  obj__freeandnil(many);
  tbasicimage* clear = pattern(32, 31, 19, 500, 5);
  saveandcheck(clear, "", 32, "w32", true);
  obj__freeandnil(clear);

  // Palette header: pixels start right after the entries written; colours used = the count.
  tbasicimage* ten = pattern(32, 13, 7, 10);
  tstr8* s = str__new();
  // The same string object takes one write after another; the checks at fixed offsets hold only
  // because each writer replaces what was there.
  ASSERT_TRUE(bmp__write4(ten, s, true));
  std::string b = s->text();
  EXPECT_EQ(le32(b, 46), 10u);
  EXPECT_EQ(le32(b, 10), 14u + 40u + 40u);
  // Alpha below 255: a 124-byte header with masks, sRGB and intent 4; legacy alpha: 40 bytes, no fields.
  tbasicimage* a = pattern(32, 5, 3, 500, 2);
  ASSERT_TRUE(bmp__write32(a, s, ""));
  b = s->text();
  EXPECT_EQ(le32(b, 14), 124u);
  EXPECT_EQ(le32(b, 30), 3u);
  EXPECT_EQ(le32(b, 54), 0x00FF0000u);
  // The colour space field sits at 14 + 56 = 70 and is stored low byte first, so sRGB appears
  // reversed.
  EXPECT_EQ(b.substr(70, 4), "BGRs");
  EXPECT_EQ(le32(b, 122), 4u);
  ASSERT_TRUE(bmp__write32(a, s, "bmp.legacyalpha"));
  b = s->text();
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 30), 0u);
  std::string back, error;
  ASSERT_TRUE(ourdecode(b, back, error, "bmp.legacyalpha"));
  EXPECT_EQ(back, rgbaof(a));
  // 1,000 colours through the 8-bit writer: at most 256 quantised entries.
  tbasicimage* k = pattern(24, 40, 25, 1000);
  ASSERT_TRUE(bmp__write8(k, s, true));
  b = s->text();
  // 1024 is 256 palette entries of four bytes, the most that 8-bit pixels can index.
  EXPECT_LE(le32(b, 10), 14u + 40u + 1024u);
  tw__writeall(dir() + "/q8.bmp", b);
  // Quantising changes colours, so the test asks only that the tool can decode the file.
  EXPECT_FALSE(tooldecode(dir() + "/q8.bmp").empty());
  // 16 and 1 bits read back by the tool.
  ASSERT_TRUE(bmp__write16(k, s, true));
  tw__writeall(dir() + "/w16.bmp", s->text());
  EXPECT_FALSE(tooldecode(dir() + "/w16.bmp").empty());
  ASSERT_TRUE(bmp__write1(k, s, true));
  b = s->text();
  // 14 + 40 + 2 * 4 = 62: both palette entries are written before the pixels.
  EXPECT_EQ(le32(b, 10), 62u);
  tw__writeall(dir() + "/w1.bmp", b);
  EXPECT_EQ(run("bmptopnm '" + dir() + "/w1.bmp' > /dev/null 2>&1"), 0);
  obj__freeandnil(k);
  obj__freeandnil(a);
  obj__freeandnil(ten);
  obj__freeandnil(s);
}

}  // namespace

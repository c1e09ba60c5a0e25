// TGA reading and writing. Files are made at test time by ImageMagick's convert and netpbm's
// ppmtotga/pamtotga and compared pixel for pixel with each tool's own decode; our output is decoded
// back by convert and tgatoppm. The run-length packer is pinned byte for byte.
#include "wendimg/tga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/core/pathmap.h"
#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// GoogleTest runs SetUp once, before the first test of the program. The TGA handler is registered
// after the two start calls, and the dispatcher test below relies on that registration.
struct binderstart : ::testing::Environment {
  void SetUp() override {
    win__apistart();
    img__start();
    img__registertga();
  }
};
// The variable exists so that its initialiser runs before main starts the tests. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new binderstart);

const std::string kconvert = "/usr/bin/convert";

// The function-local static asks for the folder once, on first use, so the fixture and its tests
// all work in the same place.
std::string dir() {
  static const std::string d = tw__testdir("tga");
  return d;
}

// Hands the command to the shell and returns the raw status of std::system; callers compare it
// with 0 for success.
int run(const std::string& cmd) { return std::system(cmd.c_str()); }

// A picture as R, G, B, A bytes, top row first.
struct tpicture {
  int32_t w = 0, h = 0;
  // Four bytes per pixel with no row padding: the pixel at column x of row y starts at 4 * (y * w
  // + x).
  std::string rgba;
};

// Rows of long runs, of noise and of short runs, so that run-length files hold runs longer than a
// packet, raw packets and the switches between them. Alpha varies unless the picture is opaque.
tpicture makepicture(int32_t w, int32_t h, unsigned seed, bool opaque) {
  // std::mt19937 gives the same sequence for the same seed everywhere, so a picture is the same on
  // every run. Adding, dropping or reordering a draw changes all pixels after it.
  std::mt19937 rng(seed);
  tpicture p{w, h, std::string()};
  for (int32_t y = 0; y < h; ++y) {
    uint32_t colour = rng();
    int32_t left = 0;
    for (int32_t x = 0; x < w; ++x) {
      if (left == 0) {
        colour = rng();
        // The row number picks the kind: rows 0, 3, 6 get runs of 1 to 200 pixels, rows 1, 4, 7 a
        // new colour for each pixel, rows 2, 5, 8 runs of 1 to 3. The count starts again at 0 on
        // each row, so a long run is cut at the row end.
        left = y % 3 == 0 ? 1 + int32_t(rng() % 200) : y % 3 == 1 ? 1 : 1 + int32_t(rng() % 3);
      }
      --left;
      p.rgba.push_back(char(colour & 255));
      p.rgba.push_back(char((colour >> 8) & 255));
      p.rgba.push_back(char((colour >> 16) & 255));
      p.rgba.push_back(char(opaque ? 255 : (colour >> 24) & 255));
    }
  }
  return p;
}

// The same picture as the writer would store it at a depth: grey is the brightest channel.
tpicture atdepth(const tpicture& p, int32_t bits) {
  tpicture q = p;
  for (size_t i = 0; i < q.rgba.size(); i += 4) {
    if (bits == 8) {
      // The casts matter where char is signed: a channel of 200 would otherwise compare as -56 and
      // lose against 10. For example 10, 200, 30 becomes 200, 200, 200.
      const char g = char(std::max(uint8_t(q.rgba[i]), std::max(uint8_t(q.rgba[i + 1]), uint8_t(q.rgba[i + 2]))));
      q.rgba[i] = q.rgba[i + 1] = q.rgba[i + 2] = g;
    }
    // Only 32-bit files carry alpha, so at the other depths the picture is expected back opaque.
    if (bits != 32) q.rgba[i + 3] = char(255);
  }
  return q;
}

// Netpbm source files: PAM with alpha, PPM, PGM (grey from the red channel).
void writesource(const std::string& path, const tpicture& p, int32_t channels) {
  const std::string size = std::to_string(p.w) + " " + std::to_string(p.h);
  // The channel count picks the header: 4 gives PAM, 3 gives PPM, and anything else is written as
  // PGM. The tests pass 4, 3 and 1.
  std::string out = channels == 4   ? "P7\nWIDTH " + std::to_string(p.w) + "\nHEIGHT " + std::to_string(p.h) +
                                        "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                    : channels == 3 ? "P6\n" + size + "\n255\n"
                                    : "P5\n" + size + "\n255\n";
  // Takes the first bytes of each four-byte pixel: all of R, G, B, A, or R, G, B, or R alone.
  for (size_t i = 0; i < p.rgba.size(); i += 4) out.append(p.rgba, i, size_t(channels));
  tw__writeall(path, out);
}

// Returns a new 32-bit image that the caller must free with obj__freeandnil.
tbasicimage* imageof(const tpicture& p) {
  tbasicimage* img = img__new32(p.w, p.h);
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      const size_t i = 4 * (size_t(y) * size_t(p.w) + size_t(x));
      // A pixel value has blue in the low byte, then green, red and alpha on top, so the bytes FF
      // 00 00 0A become 0x0AFF0000. Going through uint8_t stops a negative char from spreading
      // ones into the higher channels.
      img__setpixel(img, y, x,
                    uint32_t(uint8_t(p.rgba[i + 2])) | (uint32_t(uint8_t(p.rgba[i + 1])) << 8) |
                        (uint32_t(uint8_t(p.rgba[i])) << 16) | (uint32_t(uint8_t(p.rgba[i + 3])) << 24));
    }
  return img;
}

// The inverse of imageof. It asks for pixel values and not for stored bytes, so it serves 8- and
// 24-bit images as well.
tpicture pictureof(tobjectex* img) {
  tpicture p{img__width(img), img__height(img), std::string()};
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      const uint32_t v = img__pixel32(img, y, x);
      p.rgba.push_back(char((v >> 16) & 255));
      p.rgba.push_back(char((v >> 8) & 255));
      p.rgba.push_back(char(v & 255));
      p.rgba.push_back(char(v >> 24));
    }
  return p;
}

// Our decode into an image of the given depth.
bool ourread(const std::string& bytes, tpicture& p, std::string& error, int32_t bits = 32,
             tanimationinformation* ai = nullptr) {
  // The image starts at 1 x 1, so a correct size afterwards can only come from the file.
  tbasicimage* img = img__new(bits, 1, 1);
  tstr8* s = str__newtext(bytes);
  const bool ok = tga__read(img, s, error);
  // The picture is taken even when the read fails, and then shows the image as the reader left it.
  // It and the animation details must be copied out before the image is freed.
  p = pictureof(img);
  if (ai) *ai = img->ai;
  obj__freeandnil(s);
  obj__freeandnil(img);
  return ok;
}

// A failed write gives an empty string and drops the error text, so callers check the length
// before looking at header bytes.
std::string ourwrite(const tpicture& p, const std::string& options) {
  tbasicimage* img = imageof(p);
  tstr8* s = str__new();
  std::string opts = options, error;
  std::string out;
  if (tga__write(img, s, opts, error)) out = s->text();
  obj__freeandnil(s);
  obj__freeandnil(img);
  return out;
}

// ImageMagick's decode, turned the way the file's orientation says.
std::string convertdecode(const std::string& path) {
  // Error output is discarded, so a failed decode shows up as missing bytes in the comparison that
  // follows.
  return tw__capture(kconvert + " '" + path + "' -auto-orient -depth 8 rgba:- 2>/dev/null");
}

// The data of a binary PPM or PGM as netpbm writes it (one space or newline between fields).
std::string pnmdata(const std::string& file) {
  // Steps over the four header fields, which are the magic, width, height and maximum value. In
  // "P6\n2 1\n255\n" the position moves to 3, 5, 7 and then 11, where the data starts. Just one
  // separator is skipped after each field, because the first data byte may itself have the value
  // of a space or newline.
  size_t pos = 0;
  for (int field = 0; field < 4 && pos < file.size(); ++field) {
    while (pos < file.size() && !isspace(uint8_t(file[pos]))) ++pos;
    ++pos;
  }
  // When the last field runs to the end of the text, the position ends one past the size, and
  // substr would throw there; the result is then empty.
  return pos <= file.size() ? file.substr(pos) : std::string();
}

// Netpbm's decode as R, G, B, A (alpha 255 unless an alpha file is asked for).
std::string netpbmdecode(const std::string& path, bool alpha) {
  // Colour and alpha come from two separate runs of the tool. The colour output is taken as three
  // bytes per pixel, for grey files too.
  const std::string rgb = pnmdata(tw__capture("tgatoppm '" + path + "' 2>/dev/null"));
  std::string a;
  if (alpha) {
    run("tgatoppm -alphaout='" + path + ".alpha' '" + path + "' >/dev/null 2>&1");
    a = pnmdata(tw__readall(path + ".alpha"));
  }
  std::string out;
  // Here i / 3 is the pixel number and so the index into the alpha plane. A trailing part of a
  // pixel is ignored, and a pixel without an alpha byte gets 255.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.append(rgb, i, 3);
    out.push_back(alpha && i / 3 < a.size() ? a[i / 3] : char(255));
  }
  return out;
}

// Builds a pixel in the order the file stores it, blue first, whereas tpicture keeps red first.
std::string px(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return std::string{char(b), char(g), char(r), char(a)}; }

// ---- Packer -----------------------------------------------------------------------------------------------

TEST(tgapacker, packetsfollowtherunsandrawstretchesofarow) {
  // The channels all differ, so a wrong byte order shows. At 8 bits the brightest channel remains:
  // A is 3, B is 7 and C is 0x0B.
  const std::string A = px(1, 2, 3, 4), B = px(5, 6, 7, 8), C = px(9, 10, 11, 12);
  std::string twohundred;
  for (int i = 0; i < 200; ++i) twohundred += A;
  std::string threehundred;  // raw stretches longer than a packet
  for (int i = 0; i < 300; ++i) threehundred += px(uint8_t(i), uint8_t(i >> 8), 0, 255);
  struct tcase {
    const char* name;
    // The row always holds four bytes per pixel in blue, green, red, alpha order; the bits field
    // sets only what the packer puts out.
    std::string row;
    int32_t bits;
    // The high bit of a packet's first byte marks a run and the low seven bits hold the count less
    // one. Thus 200 equal pixels become 0xFF for 128 and 0xC7 for 72. A lone pixel that fills the
    // row is a run of one, 0x80, while a lone pixel after a run is a raw packet, 0x00. Texts with
    // a zero byte are given a length, since the literal would otherwise end there.
    std::string want;
  } cases[] = {
      {"200 equal", twohundred, 24, "\xFF\x01\x02\x03" "\xC7\x01\x02\x03"},
      {"A B C C C", A + B + C + C + C, 24, std::string("\x01\x01\x02\x03\x05\x06\x07\x82\x09\x0A\x0B", 11)},
      {"A A B", A + A + B, 24, std::string("\x81\x01\x02\x03\x00\x05\x06\x07", 8)},
      {"A A B at 32 bits", A + A + B, 32, std::string("\x81\x01\x02\x03\x04\x00\x05\x06\x07\x08", 10)},
      {"A B C C C at 8 bits", A + B + C + C + C, 8, std::string("\x01\x03\x07\x82\x0B", 5)},
      {"one pixel", A, 24, std::string("\x80\x01\x02\x03", 4)},
      {"A B A B", A + B + A + B, 8, std::string("\x03\x03\x07\x03\x07", 5)},
      {"A B B", A + B + B, 8, std::string("\x00\x03\x81\x07", 4)},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    tga__packrow(reinterpret_cast<const uint8_t*>(c.row.data()), int32_t(c.row.size() / 4), c.bits, out);
    EXPECT_EQ(out, c.want);
  }
  // 300 different pixels: raw packets of 128, 128 and 44.
  std::string out;
  // Each raw packet takes one count byte plus its pixels, so the count bytes sit at 0, 129 and 258
  // and the total is 303. Pixels 256 and 257 both have a brightest channel of 1 but differ in
  // blue; expecting one raw packet of 44 there means that runs are found by comparing the source
  // pixels, not the grey bytes written.
  tga__packrow(reinterpret_cast<const uint8_t*>(threehundred.data()), 300, 8, out);
  ASSERT_EQ(out.size(), 303u);
  EXPECT_EQ(uint8_t(out[0]), 127);
  EXPECT_EQ(uint8_t(out[129]), 127);
  EXPECT_EQ(uint8_t(out[258]), 43);
}

// ---- Writer choices ---------------------------------------------------------------------------------------

TEST(tgawriter, optionspickdepthcodingandorientation) {
  const tpicture photo = makepicture(40, 6, 1, true);
  const tpicture clear = makepicture(40, 6, 2, false);
  // The three channels are equal here and alpha is 255, so the writer can pick 8 bits without
  // losing anything.
  tpicture grey = atdepth(photo, 8);
  struct tcase {
    const char* name;
    const tpicture* pic;
    // With no options the depth follows the content and run-length coding is on. Once options are
    // given, each must be asked for: tga.autobpp brings only the depth choice, tga.best brings
    // both, and a later tga.norle turns the coding off again.
    const char* options;
    // Types 2 and 3 are raw colour and raw grey, 10 and 11 the same with run-length coding. In the
    // descriptor 0x08 states eight alpha bits and 0x20 that the top row comes first. The alpha
    // bits follow the depth, so an opaque picture at 32 bits has them too.
    int type, bits, descriptor;
    bool topleft;
  } cases[] = {
      {"empty options, opaque photo", &photo, "", 10, 24, 0, false},
      {"empty options, alpha", &clear, "", 10, 32, 0x08, false},
      {"empty options, grey", &grey, "", 11, 8, 0, false},
      {"best", &clear, "tga.best", 10, 32, 0x08, false},
      {"autobpp alone is raw", &photo, "tga.autobpp", 2, 24, 0, false},
      {"best but norle", &photo, "tga.best|tga.norle", 2, 24, 0, false},
      {"32 top-left", &photo, "tga.32bpp|tga.topleft", 2, 32, 0x28, true},
      {"32 rle top-left", &clear, "tga.32bpp|tga.rle|tga.topleft", 10, 32, 0x28, true},
      {"24 rle", &clear, "tga.24bpp|tga.rle", 10, 24, 0, false},
      {"8 raw", &photo, "tga.8bpp|tga.norle", 3, 8, 0, false},
      {"8 rle bottom-left", &photo, "tga.8bpp|tga.rle|tga.botleft", 11, 8, 0, false},
      {"other options keep a 32-bit image's depth", &photo, "quality:best", 2, 32, 0x08, false},
      {"the file name the save adds counts as no options", &photo, "info.filename:x.tga", 10, 24, 0, false},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = ourwrite(*c.pic, c.options);
    ASSERT_GE(out.size(), 18u);
    EXPECT_EQ(out.substr(0, 2), std::string(2, '\0'));
    EXPECT_EQ(uint8_t(out[2]), c.type);
    // Bytes 3 to 9 are the colour map fields and the horizontal origin, none of which the writer
    // uses.
    EXPECT_EQ(out.substr(3, 7), std::string(7, '\0'));
    // The vertical origin is expected to be the picture height, 6, when the top row comes first,
    // and 0 otherwise.
    EXPECT_EQ(uint8_t(out[10]) | (uint8_t(out[11]) << 8), c.topleft ? 6 : 0);
    EXPECT_EQ(uint8_t(out[12]) | (uint8_t(out[13]) << 8), 40);
    EXPECT_EQ(uint8_t(out[14]) | (uint8_t(out[15]) << 8), 6);
    EXPECT_EQ(uint8_t(out[16]), c.bits);
    EXPECT_EQ(uint8_t(out[17]), c.descriptor);
    // Only raw files have a length known beforehand: 18 header bytes and 40 x 6 pixels, so 738
    // bytes at 24 bits. An exact match also shows that nothing follows the pixels.
    if (c.type == 2 || c.type == 3) {
      EXPECT_EQ(out.size(), 18u + 240u * uint32_t(c.bits / 8));
    }
    // What was written reads back as the picture at that depth.
    tpicture back;
    std::string error;
    ASSERT_TRUE(ourread(out, back, error)) << error;
    EXPECT_EQ(back.rgba, atdepth(*c.pic, c.bits).rgba);
  }
}

// Covers a source shallower than the file: each grey value has to be repeated in blue, green and
// red.
TEST(tgawriter, an8bitimageasrunlength24bitgrey) {
  tbasicimage* img = img__new8(3, 1);
  uint8_t* r8 = nullptr;
  // The call hands back a pointer into the image's own row, so the assignments below set the
  // pixels directly.
  ASSERT_TRUE(img__row8(img, 0, r8));
  r8[0] = 9;
  r8[1] = 9;
  r8[2] = 200;
  tstr8* s = str__new();
  std::string options = "tga.24bpp|tga.rle", error;
  ASSERT_TRUE(tga__write(img, s, options, error)) << error;
  const std::string out = s->text();
  EXPECT_EQ(out.substr(16, 2), std::string("\x18\x00", 2));
  EXPECT_EQ(uint8_t(out[2]), 10);
  // 0x81 is a run of two pixels of value 9, and 0x00 a raw packet of one pixel of value 200, which
  // is 0xC8.
  EXPECT_EQ(out.substr(18), std::string("\x81\x09\x09\x09\x00\xC8\xC8\xC8", 8));
  obj__freeandnil(s);
  obj__freeandnil(img);
}

// ---- Reader -----------------------------------------------------------------------------------------------

std::string header(int type, int w, int h, int bits, int descriptor, int idlength = 0, int maptype = 0,
                   int maplength = 0, int mapbits = 0) {
  // Starting from zeros leaves the first map index and both origins at 0. Sizes are stored low
  // byte first, so a width of 300 becomes 0x2C, 0x01.
  std::string o(18, '\0');
  o[0] = char(idlength);
  o[1] = char(maptype);
  o[2] = char(type);
  o[5] = char(maplength & 255);
  o[6] = char(maplength >> 8);
  o[7] = char(mapbits);
  o[12] = char(w & 255);
  o[13] = char(w >> 8);
  o[14] = char(h & 255);
  o[15] = char(h >> 8);
  o[16] = char(bits);
  o[17] = char(descriptor);
  return o;
}

TEST(tgareader, refusesshortunsupportedandoversizedfiles) {
  struct tcase {
    const char* name;
    std::string bytes;
    // The error tells the causes apart: fewer than 18 bytes, a type, depth or zero side that is
    // not handled, a size over the limits, or a size far beyond what the data could fill. Small
    // files that merely end early are accepted; a later test covers them.
    const char* error;
  } cases[] = {
      {"17 bytes", header(2, 1, 1, 24, 0).substr(0, 17), "Unknown format"},
      {"empty", "", "Unknown format"},
      {"colour-mapped", header(1, 1, 1, 8, 0, 0, 1, 2, 24) + std::string(7, '\0'), "Unsupported format"},
      {"run-length colour-mapped", header(9, 1, 1, 8, 0, 0, 1, 2, 24) + std::string(8, '\0'), "Unsupported format"},
      {"zero width", header(2, 0, 1, 24, 0) + "abc", "Unsupported format"},
      {"zero height", header(2, 1, 0, 24, 0) + "abc", "Unsupported format"},
      {"grey with 16 bits", header(3, 1, 1, 16, 0) + "ab", "Unsupported format"},
      {"colour with 8 bits", header(2, 1, 1, 8, 0) + "a", "Unsupported format"},
      {"colour with 16 bits", header(10, 1, 1, 16, 0) + "abc", "Unsupported format"},
      {"65535 square", header(10, 65535, 65535, 24, 0), "Out of memory"},
      {"wider than the side limit", header(11, 16385, 1, 8, 0), "Out of memory"},
      {"a large size from a bare header", header(10, 4000, 4000, 24, 0) + "\x85", "Data corrupt"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    // No case has a size of 2 x 3, so an image resized before the refusal would be noticed.
    tbasicimage* img = img__new24(2, 3);
    tstr8* s = str__newtext(c.bytes);
    std::string error;
    EXPECT_FALSE(tga__read(img, s, error));
    EXPECT_EQ(error, c.error);
    // A refused file leaves the image as it was.
    EXPECT_EQ(img__width(img), 2);
    EXPECT_EQ(img__height(img), 3);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(tgareader, orientationidmapskipanddepthsofthetarget) {
  // Two rows: top row red then green, bottom row blue then white (blue, green, red order on file).
  const std::string top = px(0, 0, 255, 10) + px(0, 255, 0, 20);
  const std::string bottom = px(255, 0, 0, 30) + px(255, 255, 255, 40);
  const std::string topdown = header(2, 2, 2, 32, 0x28) + top + bottom;
  // Without the 0x20 bit the first row on file is the bottom one, so the rows are swapped to
  // describe the same picture.
  const std::string bottomup = header(2, 2, 2, 32, 0x08) + bottom + top;
  // An id of 3 bytes and a colour map of 2 entries of 24 bits come before the pixels.
  const std::string skipped = header(2, 2, 2, 32, 0x20, 3, 1, 2, 24) + "id!" + std::string(6, 'm') + top + bottom;
  // Run-length: one run of two red pixels, then a raw packet of blue and white.
  const std::string rle = header(10, 2, 2, 32, 0x20) + "\x81" + px(0, 0, 255, 10) + "\x01" + bottom;
  // Expected bytes are red first, with the alphas 10, 20, 30 and 40 as 0x0A, 0x14, 0x1E and 0x28.
  // The length is given because the text contains zero bytes.
  const std::string want("\xFF\x00\x00\x0A\x00\xFF\x00\x14\x00\x00\xFF\x1E\xFF\xFF\xFF\x28", 16);
  const std::string wantrle("\xFF\x00\x00\x0A\xFF\x00\x00\x0A\x00\x00\xFF\x1E\xFF\xFF\xFF\x28", 16);
  for (const auto& [name, bytes, expect] :
       {std::tuple{"top-down", topdown, want}, std::tuple{"bottom-up", bottomup, want},
        std::tuple{"id and map", skipped, want}, std::tuple{"run-length", rle, wantrle}}) {
    SCOPED_TRACE(name);
    tpicture p;
    std::string error;
    tanimationinformation ai;
    ASSERT_TRUE(ourread(bytes, p, error, 32, &ai)) << error;
    EXPECT_EQ(p.w, 2);
    EXPECT_EQ(p.h, 2);
    // Two of the files have the descriptor 0x20, which states no alpha bits, and still the fourth
    // byte of each pixel is expected as alpha.
    EXPECT_EQ(p.rgba, expect);
    EXPECT_EQ(ai.format, "TGA");
    EXPECT_EQ(ai.count, 1);
    EXPECT_EQ(ai.cellwidth, 2u);
    EXPECT_EQ(ai.cellheight, 2u);
    EXPECT_EQ(ai.bpp, 32);
    // The flag stays 0 even though the pixels read have alphas below 255.
    EXPECT_EQ(ai.transparent, 0);
  }
  // Into 24- and 8-bit images: colour kept, or the brightest channel.
  for (int32_t bits : {24, 8}) {
    tbasicimage* img = img__new(bits, 5, 5);
    tstr8* s = str__newtext(topdown);
    std::string error;
    ASSERT_TRUE(tga__read(img, s, error)) << error;
    EXPECT_EQ(img__bits(img), bits);
    // Pixels are addressed row first. Red and blue each have a channel of 255, so both turn white
    // at 8 bits, and the alphas of 10 and 30 on file give way to 255.
    EXPECT_EQ(img__pixel32(img, 0, 0), bits == 24 ? 0xFFFF0000u : 0xFFFFFFFFu);
    EXPECT_EQ(img__pixel32(img, 1, 0), bits == 24 ? 0xFF0000FFu : 0xFFFFFFFFu);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

TEST(tgareader, datathatendsearlyreadsaszeronotasstalepixels) {
  // Each image starts out filled with a colour that must not survive the read.
  struct tcase {
    const char* name;
    // The first two cases stop after one pixel and after one and a half. 0x85 announces a run of
    // six pixels, the whole picture, but the pixel to repeat is absent. In the last case nine
    // bytes fill one row of three pixels, which is the bottom row because the file is bottom-up.
    std::string bytes;
    uint32_t last;  // the bottom-right pixel (blue low, alpha on top) after the read
  } cases[] = {
      {"raw 24 bits, one pixel given", header(2, 3, 2, 24, 0x20) + "\x01\x02\x03", 0xFF000000u},
      {"raw 32 bits, half a pixel given", header(2, 3, 2, 32, 0x20) + "\x01\x02\x03\x04\x05\x06", 0xFF000000u},
      {"run-length, run header only", header(10, 3, 2, 32, 0x20) + "\x85", 0xFF000000u},
      {"grey run-length, nothing", header(11, 3, 2, 8, 0x20), 0xFF000000u},
      {"bottom-up 24 bits, first file row only", header(2, 3, 2, 24, 0) + std::string(9, '\x7F'), 0xFF7F7F7Fu},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    tbasicimage* img = img__new32(3, 2);
    // The fill matches none of the expected values, so a pixel the reader skipped would fail a
    // check.
    img__fillrgba(img, 10, 200, 30, 77);
    tstr8* s = str__newtext(c.bytes);
    std::string error;
    ASSERT_TRUE(tga__read(img, s, error)) << error;
    EXPECT_EQ(img__pixel32(img, 1, 2), c.last);
    // Column 1 of the top row is never given in full in these files. It must come out opaque, so
    // missing data does not turn into transparent pixels.
    EXPECT_EQ(img__pixel32(img, 0, 1) >> 24, 255u);
    obj__freeandnil(s);
    obj__freeandnil(img);
  }
}

// ---- Files of other tools -------------------------------------------------------------------------------

class tgafiles : public ::testing::Test {
 protected:
  // Built once and shared by the source files and the expected results. The width of 300 leaves
  // room for runs and raw stretches over 128 pixels, and nine rows give each kind of row three
  // times.
  static const tpicture& colour() {
    static const tpicture p = makepicture(300, 9, 7, false);
    return p;
  }
  // Runs once before the first test of this fixture. The commands in the tests refer to these
  // three files by name.
  static void SetUpTestSuite() {
    const std::string d = dir();
    writesource(d + "/a.pam", colour(), 4);
    writesource(d + "/c.ppm", colour(), 3);
    writesource(d + "/g.pgm", colour(), 1);
  }
};

TEST_F(tgafiles, filesofimagemagickandnetpbmreadastheydecodethem) {
  struct tcase {
    const char* name;
    // CONVERT at the start stands for the program path and is replaced before the command runs.
    const char* make;  // shell command in the fixture folder writing the file to stdout or $OUT
    int type, bits;
    bool topdown;
    bool netpbm;
  } cases[] = {
      {"im24raw", "CONVERT c.ppm -type TrueColor -compress None tga:-", 2, 24, false, false},
      {"im24rle", "CONVERT c.ppm -type TrueColor -compress RLE tga:-", 10, 24, false, false},
      {"im24tl", "CONVERT c.ppm -type TrueColor -orient TopLeft -compress None tga:-", 2, 24, true, false},
      {"im32raw", "CONVERT a.pam -type TrueColorAlpha -compress None tga:-", 2, 32, false, false},
      {"im32rletl", "CONVERT a.pam -type TrueColorAlpha -orient TopLeft -compress RLE tga:-", 10, 32, true, false},
      {"im8raw", "CONVERT g.pgm -type Grayscale -compress None tga:-", 3, 8, false, false},
      {"im8rle", "CONVERT g.pgm -type Grayscale -compress RLE tga:-", 11, 8, false, false},
      {"im8rletl", "CONVERT g.pgm -type Grayscale -orient TopLeft -compress RLE tga:-", 11, 8, true, false},
      {"np24rle", "ppmtotga -rgb c.ppm", 10, 24, false, true},
      {"np24raw", "ppmtotga -rgb -norle c.ppm", 2, 24, false, true},
      {"np8rle", "ppmtotga -mono g.pgm", 11, 8, false, true},
      {"np8raw", "ppmtotga -mono -norle g.pgm", 3, 8, false, true},
      {"np32rle", "pamtotga a.pam", 10, 32, false, true},
      {"np32raw", "pamtotga -norle a.pam", 2, 32, false, true},
  };
  const std::string d = dir();
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string make = c.make;
    // rfind with position 0 can match only at the very start, so this is a prefix test; 7 is the
    // length of the word removed.
    if (make.rfind("CONVERT", 0) == 0) make = kconvert + make.substr(7);
    const std::string path = d + "/" + c.name + ".tga";
    // A tool that is absent or rejects its arguments makes the status nonzero, so the test fails
    // here and is not skipped.
    ASSERT_EQ(run("cd '" + d + "' && " + make + " > '" + path + "' 2>/dev/null"), 0);
    const std::string bytes = tw__readall(path);
    ASSERT_GT(bytes.size(), 18u);
    // The tool made the variant this case is about.
    ASSERT_EQ(uint8_t(bytes[2]), c.type);
    ASSERT_EQ(uint8_t(bytes[16]), c.bits);
    ASSERT_EQ((uint8_t(bytes[17]) & 0x20) != 0, c.topdown);
    const std::string want = c.netpbm ? netpbmdecode(path, c.bits == 32) : convertdecode(path);
    // 300 x 9 pixels of four bytes make 10,800. A decoder that failed is caught here, before its
    // output serves as the expected picture.
    ASSERT_EQ(want.size(), colour().rgba.size());
    tpicture got;
    std::string error;
    tanimationinformation ai;
    ASSERT_TRUE(ourread(bytes, got, error, 32, &ai)) << error;
    EXPECT_EQ(got.w, 300);
    EXPECT_EQ(got.h, 9);
    EXPECT_EQ(got.rgba, want);
    EXPECT_EQ(ai.bpp, c.bits);
    // Netpbm's files hold the picture they were made from.
    if (c.netpbm && c.bits == 32) {
      // Grey and 24-bit files have already lost channels of the source, so only the 32-bit ones
      // can equal it.
      EXPECT_EQ(got.rgba, colour().rgba);
    }
  }
}

// Goes through all twelve combinations of depth, coding and row order. Each file is checked by two
// foreign decoders and by our reader, so a mistake shared by our writer and reader would still
// show.
TEST_F(tgafiles, ourfilesreadbackintheimagemagickandnetpbmdecoders) {
  const std::string d = dir();
  for (int32_t bits : {8, 24, 32})
    for (bool rle : {false, true})
      for (bool topleft : {false, true}) {
        const std::string options = "tga." + std::to_string(bits) + "bpp|" + (rle ? "tga.rle" : "tga.norle") +
                                    (topleft ? "|tga.topleft" : "");
        SCOPED_TRACE(options);
        const std::string out = ourwrite(colour(), options);
        ASSERT_GT(out.size(), 18u);
        // The letters keep the combinations apart, for example ours24rt.tga for 24 bits,
        // run-length coded, top row first.
        const std::string path = d + "/ours" + std::to_string(bits) + (rle ? "r" : "") + (topleft ? "t" : "") + ".tga";
        tw__writeall(path, out);
        const std::string want = atdepth(colour(), bits).rgba;
        // ImageMagick keeps the alpha of 32-bit files.
        EXPECT_EQ(convertdecode(path), want);
        // tgatoppm gives colour and, for 32 bits, the alpha channel.
        EXPECT_EQ(netpbmdecode(path, bits == 32), want);
        tpicture back;
        std::string error;
        ASSERT_TRUE(ourread(out, back, error)) << error;
        EXPECT_EQ(back.rgba, want);
      }
}

TEST(tgadispatch, loadandsavethroughthedispatcher) {
  const tpicture p = makepicture(20, 4, 11, false);
  tbasicimage* img = imageof(p);
  tstr8* s = str__new();
  std::string error;
  ASSERT_TRUE(img__todata(img, s, "tga", error)) << error;
  tbasicimage* back = img__new32(1, 1);
  // No format name is passed in here, unlike for the save, so the format has to be found from the
  // data.
  ASSERT_TRUE(img__fromdata(back, s, error)) << error;
  EXPECT_EQ(pictureof(back).rgba, p.rgba);
  EXPECT_EQ(img__animinfo(back).format, "TGA");
  obj__freeandnil(back);
  obj__freeandnil(s);
  // Saved to a file with no options: the automatic depth and run-length coding, as in memory.
  const std::string path = tw__testdir("tga_dispatch") + "/saved.tga";
  // The save is given the converted form of the path, while the test helper reads the same file
  // back through the host path.
  ASSERT_TRUE(img__tofile(img, plat__pathtowin(path), "tga", error)) << error;
  const std::string bytes = tw__readall(path);
  ASSERT_GE(bytes.size(), 18u);
  // The type is the telling byte. Had the file name counted as an option, the result would be type
  // 2, raw, as in the quality:best case above; the depth would be 32 either way.
  EXPECT_EQ(uint8_t(bytes[2]), 10);
  EXPECT_EQ(uint8_t(bytes[16]), 32);
  obj__freeandnil(img);
}

}  // namespace

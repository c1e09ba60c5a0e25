// Glyph making kept byte for byte: digests of the encoded glyphs of a table of faces, sizes, styles
// and codes, and of a line of text drawn with them, against digests taken from the glyph maker as it
// was before its work was cut down (whole cell rendered, every pixel encoded through the general
// frame); and the glyph encoder on its own over synthetic cells of each pixel depth.
#include <random>

#include "wendfast/fastutil.h"
#include "wendfast/text.h"
#include "wendwin/binder.h"

namespace {

struct glyphmake : tfastengine {
  static void SetUpTestSuite() {
    win__apistart();
    img__start();
  }
};

struct tdigest {
  uint64_t h = 1469598103934665603ull;
  void add(const uint8_t* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void addint(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      const uint8_t b = uint8_t(v >> (8 * i));
      add(&b, 1);
    }
  }
};

void addglyph(tdigest& d, tbasicrle8* g) {
  d.addint(g->width);
  d.addint(g->height);
  d.addint(g->extra);
  d.addint(g->length());
  d.add(g->bytes(), g->length());
}

// Empty glyphs (space, no-break space, a control code the face lacks), accents alone and over
// letters, the narrowest and widest letters, descenders, capitals 'A' to 'D' (ink depth tracked).
const std::string codes = std::string(" \xA0\x01") + "\xB4\xA8\xE9\xC5\xF1" + "il|.WM@\x97" + "gjpy_Q" + "ABCD";

struct fontcase {
  const char* face;
  int32_t size;
  bool smooth, bold, slant;
  uint64_t glyphs, line;
};

TEST_F(glyphmake, glyphs_and_a_drawn_line_keep_their_bytes) {
  const fontcase cases[] = {
      {"arial", 12, true, false, false, 0x4668e98accbc1e0f, 0xa1e3b62bcf273860},
      {"arial", 8, true, false, false, 0x14f15937672e6d08, 0xec6c74d57d6647a8},
      {"arial", 6, true, false, false, 0x904fbd4dde6bfa23, 0x95a2eba49ef3a7f7},  // too small for smoothing: drawn sharp
      {"arial", 12, false, false, false, 0xbd664c79a30bf120, 0x240f50c55ccfedf7},
      {"arial", 12, true, true, false, 0x3a8d5f1dabc2240c, 0x7ac2dcc966ccc358},
      {"arial", 12, true, false, true, 0x4e68cac99fde8d00, 0xd9b1b74be5c885ee},   // slanted: the shear reads the rendered cell
      {"arial", 27, true, true, true, 0x5372569ee85d1fd6, 0xe17cc475fd59391f},
      {"times new roman", 15, true, false, false, 0x3cb708f62f98411a, 0xd0e05764365d2f9f},
      {"courier new", 10, true, false, false, 0x8d6cb4fe5dba76a9, 0xfac189f99b3c89f4},
      {"courier new", 10, false, true, true, 0x1e6591d0c208dc47, 0xe6b882cdd0760623},
      {"arial", -14, true, false, false, 0xdee52dd527ac4adf, 0xc399490a7706865d},
  };
  for (const fontcase& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size) + (c.smooth ? " smooth" : "") +
                 (c.bold ? " bold" : "") + (c.slant ? " slant" : ""));
    const int32_t font = fd__makefont(c.face, c.size, c.smooth, c.bold, c.slant);
    tresfont* f = fd__font(font);
    tdigest glyphs;
    for (unsigned char ch : codes) addglyph(glyphs, f->glyph(ch));
    glyphs.addint(f->ascent());
    tguarded d(32, 40 * int32_t(codes.size()), 3 * f->height);
    fd__setsurface(90, d.img);
    fd__setint(30, font);
    fd__setint(25, 0x20C0FF);
    fd__drawtext(codes, 3, f->height);
    tdigest line;
    const std::vector<uint8_t> px = d.bytes();
    line.add(px.data(), int64_t(px.size()));
    EXPECT_TRUE(d.guardsok());
    EXPECT_EQ(glyphs.h, c.glyphs) << std::hex << "0x" << glyphs.h;
    EXPECT_EQ(line.h, c.line) << std::hex << "0x" << line.h;
    fd__free(font);
  }
}

// Cells of red values mostly at the ends (runs, halos) with some in between, for both ink modes,
// with and without the ink depth, over areas inside, at the edges of and beyond the image.
TEST_F(glyphmake, the_glyph_encoder_keeps_its_bytes) {
  struct encodecase {
    int32_t bits, width, height;
    tarea area;
    int32_t mode;
    bool trackink;
    uint64_t digest;
  };
  const encodecase cases[] = {
      {24, 30, 20, {3, 0, 17, 19}, 1, true, 0x11401633e2201c9},
      {24, 30, 20, {3, 0, 17, 19}, 0, false, 0x2698961e6843c38f},
      {24, 1, 1, {0, 0, 0, 0}, 1, true, 0xca575b8d30f0ef8a},
      {24, 9, 7, {-4, -2, 20, 30}, 1, true, 0xe9d2727c16065bae},  // clamped to the image
      {24, 600, 3, {0, 0, 599, 2}, 1, false, 0x20936433f80df309},  // runs longer than 256 pixels
      {8, 25, 12, {2, 1, 20, 10}, 1, true, 0xb6a409a044ac0ae},
      {8, 25, 12, {2, 1, 20, 10}, 0, true, 0xacb18c64ef2afa32},
      {32, 25, 12, {0, 3, 24, 11}, 1, true, 0xd0a65efc515bde2b},
      {32, 25, 12, {5, 5, 5, 11}, 0, false, 0x6da040ee84cd3e6e},  // one column
  };
  const uint8_t reds[] = {255, 255, 255, 255, 255, 0, 0, 0, 254, 244, 245, 10, 11, 1, 128};
  uint32_t seed = 1;
  for (const encodecase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 " mode " + std::to_string(c.mode));
    tguarded cell(c.bits, c.width, c.height, seed);
    std::mt19937 g(seed++);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        // Long stretches of one value between the mixed ones.
        const uint8_t r = (x / 7 + y) % 3 == 0 ? reds[g() % std::size(reds)] : (c.mode == 1 ? 255 : 0);
        cell.px(x, y)[c.bits == 8 ? 0 : 2] = r;
      }
    tbasicrle8* r = obj__make<tbasicrle8>();
    r->encodeglyph(cell.img, c.area, c.mode, c.trackink);
    tdigest d;
    addglyph(d, r);
    EXPECT_EQ(d.h, c.digest) << std::hex << "0x" << d.h;
    obj__freeandnil(r);
  }
}

}  // namespace

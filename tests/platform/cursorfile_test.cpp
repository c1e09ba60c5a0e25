// Cursor files read by the layer's own parser: 1-bit and 32-bit cursors made at test time by the
// system's image tools, an animated cursor wrapping one of them, every truncation of a real file and
// hostile counts and offsets, and LoadCursorFromFileA on a file and on a file that is not a cursor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/pathmap.h"
#include "platform/user32/user32_cursorfile.h"
#include "support/testutil.h"

namespace {

// Runs `makepng` with the quoted PNG path added at its end, wraps the picture with icotool and
// returns the cursor file's bytes. A failing tool is only recorded by EXPECT, so the test goes on.
// Both files stay in `dir`, where LoadCursorFromFile opens them by name.
std::string run(const std::string& dir, const std::string& name, const std::string& makepng,
                const std::string& icotool) {
  const std::string png = dir + "/" + name + ".png", cur = dir + "/" + name + ".cur";
  EXPECT_EQ(std::system((makepng + " '" + png + "'").c_str()), 0) << makepng;
  EXPECT_EQ(std::system(("icotool -c --cursor " + icotool + " -o '" + cur + "' '" + png + "'").c_str()), 0);
  return tw__readall(cur);
}

bool parse(const std::string& bytes, plat__cursorimage& out) {
  return plat__parsecursorfile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// The pixel as 0xAARRGGBB, with row 0 at the top; x and y are not checked against the size.
uint32_t at(const plat__cursorimage& c, int x, int y) { return c.pixels[size_t(y) * size_t(c.width) + size_t(x)]; }

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
// A RIFF chunk: id, body size, body. An odd body gets one zero byte after it that the size does
// not count; a LIST passes its four-letter type as the start of the body.
std::string chunk(const std::string& id, const std::string& body) {
  std::string s = id;
  put32(s, uint32_t(body.size()));
  s += body;
  if (body.size() & 1) s += '\0';
  return s;
}

class CursorFile : public ::testing::Test {
 protected:
  std::string dir = tw__testdir("cursorfile");
};

TEST_F(CursorFile, OneBitCursorWithMaskAndHotspot) {
  const std::string cur = run(dir, "one",
                              "convert -size 20x24 xc:none -fill 'rgb(200,30,40)' -draw 'rectangle 2,2 10,12'",
                              "--hotspot-x=3 --hotspot-y=4");
  plat__cursorimage c;
  ASSERT_TRUE(parse(cur, c));
  EXPECT_EQ(c.width, 20);
  EXPECT_EQ(c.height, 24);
  EXPECT_EQ(c.hotx, 3);
  EXPECT_EQ(c.hoty, 4);
  // Opaque 200, 30, 40 is 0xFFC81E28. Row 5 would fall on row 18, outside the rectangle, if the 24
  // rows were read upside down.
  EXPECT_EQ(at(c, 5, 5), 0xFFC81E28u);
  EXPECT_EQ(at(c, 15, 20) >> 24, 0u);
  EXPECT_EQ(at(c, 2, 12), 0xFFC81E28u);
  EXPECT_EQ(at(c, 11, 12) >> 24, 0u);
}

TEST_F(CursorFile, ThirtyTwoBitCursorKeepsPartialAlpha) {
  const std::string cur =
      run(dir, "alpha", "convert -size 8x8 xc:'rgba(10,200,30,0.5)' -fill 'rgba(250,240,230,1)' -draw 'point 1,6'",
          "--hotspot-x=0 --hotspot-y=0");
  plat__cursorimage c;
  ASSERT_TRUE(parse(cur, c));
  ASSERT_EQ(c.width, 8);
  const uint32_t p = at(c, 4, 4);
  // Half of 255 may be rounded to 127 or 128 by the tools, hence the tolerance. The colour bytes
  // are compared exactly: they must not come out multiplied by the alpha.
  EXPECT_NEAR(double(p >> 24), 128, 1);
  EXPECT_EQ((p >> 16) & 0xFF, 10u);
  EXPECT_EQ((p >> 8) & 0xFF, 200u);
  EXPECT_EQ(p & 0xFF, 30u);
  EXPECT_EQ(at(c, 1, 6), 0xFFFAF0E6u);  // rows are read bottom-up
}

TEST_F(CursorFile, AnimatedCursorGivesItsFirstFrame) {
  const std::string cur = run(dir, "frame", "convert -size 16x16 xc:'rgb(1,2,3)'", "--hotspot-x=5 --hotspot-y=6");
  std::string anih(36, '\0');
  anih[0] = 36;
  const std::string form = "ACON" + chunk("anih", anih) + chunk("LIST", "fram" + chunk("icon", cur));
  std::string riff = "RIFF";
  put32(riff, uint32_t(form.size()));
  riff += form;
  plat__cursorimage c;
  ASSERT_TRUE(parse(riff, c));
  EXPECT_EQ(c.width, 16);
  EXPECT_EQ(c.hotx, 5);
  EXPECT_EQ(at(c, 3, 3), 0xFF010203u);
  // A chunk running past the form is refused.
  std::string bad = riff;
  // Counting back over the cursor and the four bytes before it reaches the low byte of the icon
  // chunk's size.
  bad[bad.size() - cur.size() - 4] = char(0x7F);
  EXPECT_FALSE(parse(bad, c));
}

TEST_F(CursorFile, TruncationsAndHostileHeaders) {
  const std::string cur = run(dir, "cut", "convert -size 32x32 xc:'rgba(9,9,9,0.7)'", "--hotspot-x=1 --hotspot-y=1");
  plat__cursorimage c;
  ASSERT_TRUE(parse(cur, c));
  for (size_t n = 0; n < cur.size(); ++n) {
    plat__cursorimage t;
    std::vector<uint8_t> part(cur.begin(), cur.begin() + std::ptrdiff_t(n));  // exact-size heap copy
    // At n = 0 the vector may hand over a null pointer, which must be refused like the other short
    // inputs.
    if (plat__parsecursorfile(part.data(), part.size(), t)) {
      ADD_FAILURE() << "a file cut at " << n << " bytes was read";
      break;
    }
  }
  std::string many = cur;
  many[4] = char(0xFF);  // 255 entries in a file with one
  many[5] = 0;
  EXPECT_FALSE(parse(many, c));
  // The single directory entry starts at byte 6 and keeps the image offset in its bytes 12 to 15;
  // with the top byte 0x7F it points about 2 GB into the file.
  std::string far = cur;
  far[6 + 12] = char(0xF0);  // offset beyond the end
  far[6 + 15] = char(0x7F);
  EXPECT_FALSE(parse(far, c));
  std::string huge = cur;
  huge[22 + 4] = 0;  // width 0x10000020
  huge[22 + 7] = 0x10;
  EXPECT_FALSE(parse(huge, c));
  EXPECT_FALSE(parse("RIFF", c));
  EXPECT_FALSE(parse("", c));
}

TEST_F(CursorFile, LoadCursorFromFile) {
  run(dir, "load", "convert -size 48x48 xc:'rgb(0,0,255)'", "--hotspot-x=2 --hotspot-y=2");
  // The picture takes the desktop's pointer size, 32 when the desktop sets none.
  unsetenv("XCURSOR_SIZE");
  HCURSOR h = user32::LoadCursorFromFileA(plat__pathtowin(dir + "/load.cur").c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(plat__handleas<plat__cursorobj>(h)->side, 32);
  setenv("XCURSOR_SIZE", "64", 1);
  // The size is looked up on each load: the same process now gets 64 from the same file.
  h = user32::LoadCursorFromFileA(plat__pathtowin(dir + "/load.cur").c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(plat__handleas<plat__cursorobj>(h)->side, 64);
  unsetenv("XCURSOR_SIZE");
  // run() left the PNG beside the cursor, so this is an existing file in another format.
  EXPECT_EQ(user32::LoadCursorFromFileA(plat__pathtowin(dir + "/load.png").c_str()), nullptr);
  EXPECT_EQ(user32::LoadCursorFromFileA(plat__pathtowin(dir + "/missing.cur").c_str()), nullptr);
  EXPECT_EQ(user32::LoadCursorFromFileA(nullptr), nullptr);
}

}  // namespace

// Icons and cursors whose entry is a JPEG stream: the icon reader hands the entry to the JPEG glue,
// and the picture comes out with djpeg's own pixels (same codec, same settings) and full alpha.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendjpg/jpg.h"
#include "wendjpg/jpgtest.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

int run(const std::string& cmd) { return std::system(cmd.c_str()); }

void put16(std::string& s, uint32_t v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A one-entry directory (type 1 icon, 2 cursor) around the given stream.
std::string wrap(int type, int w, int h, const std::string& stream) {
  std::string f;
  put16(f, 0), put16(f, uint32_t(type)), put16(f, 1);
  f += char(w & 255), f += char(h & 255), f += '\0', f += '\0';
  put16(f, type == 2 ? 3 : 1), put16(f, type == 2 ? 4 : 32);  // hot spot for cursors
  put32(f, uint32_t(stream.size())), put32(f, 22);
  return f + stream;
}

TEST(icojpeg, entriesdecodewithdjpegpixels) {
  if (run("command -v cjpeg >/dev/null && command -v djpeg >/dev/null && command -v pgmramp >/dev/null") != 0)
    GTEST_SKIP() << "tools missing";
  const std::string d = tw__testdir("icojpeg");
  // A colour picture with detail in both directions, so chroma upsampling matters.
  ASSERT_EQ(run("cd " + d + " && pgmramp -lr 40 30 > r.pgm && pgmramp -tb 40 30 > g.pgm && pgmramp -diag 40 30 > b.pgm"
                " && rgb3toppm r.pgm g.pgm b.pgm > p.ppm && cjpeg -quality 85 -outfile p.jpg p.ppm"
                " && djpeg -pnm -outfile ref.ppm p.jpg"),
            0);
  const std::string jpeg = tw__readall(d + "/p.jpg");
  const std::string ref = tw__readall(d + "/ref.ppm");
  const std::string head = "P6\n40 30\n255\n";
  ASSERT_EQ(ref.substr(0, head.size()), head);
  for (int type : {1, 2}) {
    tstr8* data = str__newtext(wrap(type, 40, 30, jpeg));
    tbasicimage* image = img__new32(1, 1);
    std::string error;
    ASSERT_TRUE(img__fromdata(image, data, error)) << type << ": " << error;
    ASSERT_EQ(img__width(image), 40);
    ASSERT_EQ(img__height(image), 30);
    int bad = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const uint32_t p = img__pixel32(image, y, x);
        const size_t at = head.size() + size_t(y * 40 + x) * 3;
        const uint32_t want = 0xFF000000u | (uint32_t(uint8_t(ref[at])) << 16) |
                              (uint32_t(uint8_t(ref[at + 1])) << 8) | uint8_t(ref[at + 2]);
        bad += p != want;
      }
    EXPECT_EQ(bad, 0) << "type " << type;
    obj__freeandnil(image);
    str__free(data);
  }
}

}  // namespace

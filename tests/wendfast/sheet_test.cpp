// A sheet of the core ops side by side (fills, edge band, corners, copies, flips, scaling, blends,
// masks, clips), written as a PNG under the build tree for a person to look at and compared exactly
// with the golden sheet kept in the repository.
#include "wendfast/fastutil.h"
#include "wendfast/sheetutil.h"

namespace {

struct sheet : tfastengine {};

void fillrect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t red, int32_t green, int32_t blue, int32_t o = 255) {
  fd__setrect(40, area__make(l, t, r, b));
  fd__setcolorparts(25, red, green, blue, 0);
  fd__setint(7, o);
  fd__op(105);
  fd__setint(7, 255);
}

TEST_F(sheet, core_ops) {
  tbasicimage* d = img__new24(360, 200);
  tbasicimage* src = img__new32(16, 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      uint8_t* p = src->rows8[y] + x * 4;
      p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 20), p[2] = uint8_t((x + y) % 2 ? 255 : 40), p[3] = 255;
    }
  tbasicimage* mask = img__new8(360, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 360; ++x) mask->rows8[y][x] = uint8_t(((x / 4) + (y / 4)) % 2);

  fd__setsurface(90, d);
  fillrect(0, 0, 359, 199, 90, 90, 96);
  // Row 1: opaque fill, a half-opaque fill over stripes, a masked fill, the edge band.
  fillrect(10, 10, 69, 49, 220, 40, 40);
  for (int32_t x = 80; x < 140; x += 6) fillrect(x, 10, x + 2, 49, 250, 250, 250);
  fillrect(80, 10, 139, 49, 30, 60, 230, 128);
  fd__setmask(mask);
  fd__setint(29, 1);
  fillrect(150, 10, 209, 49, 40, 200, 60);
  fd__setmask(nullptr);
  fd__mode(62);
  fd__setrect(40, area__make(220, 10, 259, 49));
  fd__setcolorparts(25, 240, 200, 0, 0);
  fd__op(107);
  fd__mode(60);
  // Row 1, right: rounded fills (small all corners, large top corners) and the red corner marks.
  fd__mode(61);
  fd__mode(63);
  fd__setrect(40, area__make(270, 10, 309, 49));
  fd__op(100);
  fillrect(270, 10, 309, 49, 250, 250, 250);
  fd__op(103);
  fd__setuiscale(2.0);
  fd__mode(61);
  fd__setuiscale(1.0);
  fd__mode(64);
  fd__setrect(40, area__make(315, 10, 354, 49));
  fd__op(101);
  fillrect(315, 10, 354, 49, 250, 250, 250);
  fd__op(103);
  fd__mode(60);
  fd__mode(63);
  // Row 2: the source copied plain and with each flip.
  fd__setsurface(91, src);
  const int32_t flips[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    fd__setint(1, flips[i][0]);
    fd__setint(4, flips[i][1]);
    fd__setrectxywh(40, 10 + i * 24, 60, 16, 12);
    fd__op(109);
  }
  // Scaled three times, and scaled with both flips.
  fd__mode(78);
  fd__setrectxywh(40, 110, 60, 48, 36);
  fd__op(109);
  fd__setint(1, 1);
  fd__setint(4, 1);
  fd__setrectxywh(40, 165, 60, 48, 36);
  fd__op(109);
  fd__mode(78);
  // Blends at 128 (same size and scaled) and a masked copy.
  fillrect(220, 60, 354, 100, 250, 250, 250);
  fd__setint(7, 128);
  fd__setrectxywh(40, 225, 65, 16, 12);
  fd__op(109);
  fd__setrectxywh(40, 250, 65, 48, 30);
  fd__op(109);
  fd__setint(7, 255);
  fd__setmask(mask);
  fd__setint(29, 0);
  fd__setrectxywh(40, 305, 65, 48, 30);
  fd__op(109);
  fd__setmask(nullptr);
  // Row 3: copies through a clip (same size and scaled) and a half-clipped fill.
  fd__setrect(41, area__make(20, 120, 90, 150));
  fd__setrectxywh(40, 10, 110, 48, 48);
  fd__op(109);
  fd__setrectxywh(40, 60, 140, 16, 12);
  fd__op(109);
  fd__setrect(41, area__make(100, 120, 200, 150));
  fillrect(90, 110, 160, 190, 200, 120, 30);
  fd__setrect(41, area__make(0, 0, 359, 199));

  fd__checksheet(d, "core-sheet", d->height);
  obj__freeandnil(d);
  obj__freeandnil(src);
  obj__freeandnil(mask);
}

}  // namespace

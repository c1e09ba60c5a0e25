// Ops 114, 115 and 116 on a context: the placement travels in the source area, colours come from the
// registers, flips are ignored, the destination's alpha is kept, and nothing (not even register 20)
// changes for a hidden placement, opacity 0 or a source of another kind.
#include "wendfast/fastutil.h"
#include "wendfast/rleutil.h"
#include "wendroot/str.h"

namespace {

struct rleops : tfastengine {};

TEST_F(rleops, rle8_at_its_source_position_with_flips_ignored) {
  tbasicrle8* r = rle__loaded<tbasicrle8>(2, 2, {255, 0, 0, 0, 128, 1});
  tguarded d(32, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) d.px(x, y)[3] = 33;
  fd__setsurface(90, d.img);
  fd__setsurface(91, r);
  fd__setpos(43, 5, 7);
  fd__setcolorparts(25, 255, 255, 255, 0);
  fd__setint(1, 1);
  fd__setint(4, 1);
  fd__op(115);
  EXPECT_EQ(fd__get(20), 2032);
  EXPECT_EQ((std::vector<int>{d.px(5, 7)[0], d.px(6, 7)[0], d.px(5, 8)[0], d.px(6, 8)[0]}),
            (std::vector<int>{254, 0, 127, 127}));
  EXPECT_EQ(d.px(5, 7)[3], 33);
  EXPECT_EQ(c().run.left, 5);
  EXPECT_EQ(c().run.bottom, 8);
  EXPECT_EQ(c().run.width, 2);
  EXPECT_TRUE(d.guardsok());
  // Placed at the clip's edge: the clipped member, one level dimmer.
  fd__setpos(43, 9, 0);
  fd__op(115);
  EXPECT_EQ(fd__get(20), 2232);
  EXPECT_EQ(d.px(9, 0)[0], 253);
  EXPECT_TRUE(d.guardsok());
  obj__freeandnil(r);
}

TEST_F(rleops, rle6_tones_take_colours_25_to_28) {
  tbasicrle6* r = rle__loaded<tbasicrle6>(4, 1, {62, 0, 124, 0, 186, 0, 248, 0});
  tguarded d(24, 4, 1);
  fd__setsurface(90, d.img);
  fd__setsurface(91, r);
  fd__setcolorparts(25, 255, 0, 0, 0);
  fd__setcolorparts(26, 0, 255, 0, 0);
  fd__setcolorparts(27, 0, 0, 255, 0);
  fd__setcolorparts(28, 255, 255, 255, 0);
  fd__op(114);
  EXPECT_EQ(fd__get(20), 6024);
  EXPECT_EQ((std::vector<int>{d.px(0, 0)[2], d.px(1, 0)[1], d.px(2, 0)[0], d.px(3, 0)[1]}),
            (std::vector<int>{254, 254, 254, 254}));
  obj__freeandnil(r);
}

TEST_F(rleops, nothing_for_hidden_placements_zero_opacity_or_other_kinds) {
  tbasicrle32* r = rle__loaded<tbasicrle32>(1, 1, {1, 2, 3, 255, 0});
  tbasicrle8* r8 = rle__loaded<tbasicrle8>(1, 1, {255, 0});
  tguarded d(32, 4, 4);
  fd__setsurface(90, d.img);
  fd__setsurface(91, r);
  fd__op(116);
  EXPECT_EQ(fd__get(20), 5032);
  d.fill(0);
  fd__setpos(43, 7, 0);
  fd__setrect(41, tarea{0, 0, 3, 3});
  fd__op(115);
  fd__op(116);
  fd__setpos(43, 0, 0);
  fd__setint(7, 0);
  fd__op(116);
  fd__setint(7, 255);
  fd__op(114);  // an RLE32 source is not op 114's
  fd__setsurface(91, r8);
  fd__op(116);
  EXPECT_EQ(fd__get(20), 5032);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(4 * 4 * 4, 0));
  // A run-length destination is never drawn into.
  fd__setsurface(90, r8);
  fd__op(115);
  EXPECT_EQ(fd__get(20), 5032);
  obj__freeandnil(r8);
  obj__freeandnil(r);
}

}  // namespace

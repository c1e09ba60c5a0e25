// Convenience calls: corner brackets against corner choices, square frames whatever was selected,
// run-length images placed at (x, y) and clipped, nil images, and the alpha scale.
#include "wendfast/drawcalls.h"

#include "wendfast/fastutil.h"
#include "wendroot/str.h"

namespace {

struct drawcalls : tfastengine {};

// How many pixels of the top-left 4 x 6 block kept the background 7.
int keptcorner(tguarded& d) {
  int n = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) n += d.px(x, y)[0] == 7;
  return n;
}

TEST_F(drawcalls, fills_keep_corners_only_inside_a_bracket) {
  // Tall enough that the top and bottom corner blocks (6 rows each) do not overlap.
  const tarea all{0, 0, 19, 13};
  tguarded d(24, 20, 14);
  d.fill(7);
  fd__setsurface(90, d.img);
  fd__drawfillround(all, all, 0x0000FF, 61, 63, false);
  EXPECT_EQ(keptcorner(d), 0);
  d.fill(7);
  fd__drawfillround(all, all, 0x0000FF, 61, 63, true);
  EXPECT_EQ(keptcorner(d), 3 + 2 + 1 + 1 + 1);
  EXPECT_EQ(d.px(19, 13)[0], 7);  // all four corners
  d.fill(7);
  fd__drawfillalpha(all, all, 0x0000FF, 128, 61, 64, true);
  EXPECT_EQ(keptcorner(d), 8);
  EXPECT_NE(d.px(19, 13)[0], 7);  // the top two only
  EXPECT_EQ(c().opacity, 128);   // registers stay set
}

TEST_F(drawcalls, frames_use_square_corners_unless_the_choice_is_one) {
  const tarea all{0, 0, 19, 9};
  tguarded d(24, 20, 10);
  fd__setsurface(90, d.img);
  fd__corner(61);
  for (uint8_t flag : {0, 2}) {
    d.fill(7);
    fd__drawframeround(all, all, 0xFFFFFF, 255, 61, 63, false, flag);
    EXPECT_EQ(d.px(0, 0)[0], 255) << int(flag);
  }
  d.fill(7);
  fd__drawframeround(all, all, 0xFFFFFF, 255, 61, 63, false, 1);
  EXPECT_EQ(d.px(0, 0)[0], 7);
  d.fill(7);
  fd__drawframe(all, all, 0xFFFFFF, 255);
  EXPECT_EQ(d.px(0, 0)[0], 255);
  EXPECT_EQ(c().cornershape, &fd__corners().none);
  // A noise flag asks for the texture only while the sparkle level is on.
  fd__setsparkle(0);
  fd__drawthickframe(all, all, 2, 0xFFFFFF, 255, 60, 63, true, 0);
  EXPECT_EQ(c().param[0], 0);
  EXPECT_EQ(c().param[1], 2);
  fd__setsparkle(3);
  fd__drawframeround(all, all, 0xFFFFFF, 255, 60, 63, true, 0);
  EXPECT_EQ(fd__get(20), 7224);
  fd__setsparkle(0);
}

TEST_F(drawcalls, images_by_class) {
  tguarded d(32, 12, 12);
  fd__setsurface(90, d.img);
  tbasicrle8* r = obj__make<tbasicrle8>();
  tstr8* s = str__newtext(std::string("RLE8\x14\0\0\0\x03\0\0\0\x02\0\0\0\0\0\0\0\xff\x05", 22));
  ASSERT_TRUE(r->load(s));
  obj__freeandnil(s);
  fd__drawimage(tarea{0, 0, 6, 11}, r, 5, 7, 0x0000FF, 255, false, false);
  EXPECT_EQ(fd__get(20), 2232);  // partly clipped by the clip rectangle
  EXPECT_EQ((std::vector<int>{d.px(5, 7)[2], d.px(6, 8)[2], d.px(7, 7)[2], d.px(4, 7)[2]}),
            (std::vector<int>{253, 253, 0, 0}));
  EXPECT_EQ(c().dest.left, 0);
  EXPECT_EQ(c().source.left, 5);
  // Nil changes no register.
  fd__setint(7, 99);
  fd__drawimage(tarea{0, 0, 6, 11}, nullptr, 1, 1, 0, 255, true, true);
  EXPECT_EQ(c().opacity, 99);
  EXPECT_FALSE(c().hflip);
  // An ordinary image goes through op 110 into the box at (x, y).
  tguarded pic(32, 2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pic.px(x, y)[0] = 200, pic.px(x, y)[3] = 255;
  d.fill(0);
  fd__drawimageex(tarea{0, 0, 11, 11}, pic.img, 3, 4, 0, 0, 0, 0, 255, 0, false, false);
  EXPECT_EQ(fd__get(20), 9632);
  EXPECT_EQ((std::vector<int>{d.px(3, 4)[0], d.px(4, 5)[0], d.px(5, 5)[0]}), (std::vector<int>{199, 199, 0}));
  d.fill(0);
  fd__drawimagearea(tarea{0, 0, 11, 11}, pic.img, tarea{0, 0, 1, 1}, 0, 0, 4, 4, 0, 0, 0, 0, 255, 0, false, false);
  EXPECT_EQ(d.px(3, 3)[0], 199);  // scaled: the same rule, transparent pixels skipped
  obj__freeandnil(r);
}

TEST_F(drawcalls, alpha_scale) {
  EXPECT_EQ(fd__alphascale(300, 1), 255);
  EXPECT_EQ(fd__alphascale(200, 2), 100);
  EXPECT_EQ(fd__alphascale(-4, 1), 0);
  EXPECT_EQ(fd__alphascale(255, 0), 128);
}

}  // namespace

// Ops 111 (invert), 112 (highlight) and 113 (dash): pinned pixels, invert twice as the identity in
// every path, alpha never written, the dash pattern tied to x, and the routine codes.
#include "wendfast/fastutil.h"

namespace {

struct invert : tfastengine {};

TEST_F(invert, twice_is_the_identity_in_every_path_and_keeps_alpha) {
  for (int bits : {24, 32})
    for (bool block : {true, false})
      for (bool masked : {false, true}) {
        tguarded d(bits, 45, 3, 11), m(8, 45, 3, 5);
        for (auto& b : m.blocks)
          for (auto& v : b) v = uint8_t(v & 1);
        const std::vector<uint8_t> before = d.bytes();
        fd__reset();
        fd__setint(5, block);
        fd__setsurface(90, d.img);
        if (masked) {
          fd__setmask(m.img);
          fd__setint(29, 1);
        }
        fd__setrect(41, tarea{2, 0, 40, 2});  // partly clipped: only the visible part changes
        fd__setrect(40, tarea{0, 0, 44, 2});
        fd__op(111);
        const int32_t code = fd__get(20);
        const std::vector<uint8_t> once = d.bytes();
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 45; ++x)
            for (int i = 0; i < bits / 8; ++i) {
              const size_t at = size_t((y * 45 + x) * bits / 8 + i);
              const bool drawn = x >= 2 && x <= 40 && i < 3 && (!masked || m.px(x, y)[0] == 1);
              ASSERT_EQ(once[at], drawn ? 255 - before[at] : before[at]) << x << "," << y << " byte " << i;
            }
        fd__op(111);
        EXPECT_EQ(d.bytes(), before);
        EXPECT_EQ(code, block ? (bits == 24 ? (masked ? 3097 : 3096) : (masked ? 3098 : 3099))
                              : 3000 + bits + (masked ? 1 : 0));
        EXPECT_TRUE(d.guardsok());
        EXPECT_EQ(c().dest.right, 44);  // the area is restored
      }
}

TEST_F(invert, highlight_turns_mid_tones_white_and_inverts_the_rest) {
  struct tcase {
    uint8_t in[3], out[3];
  } cases[] = {
      {{100, 120, 90}, {255, 255, 255}}, {{80, 80, 80}, {175, 175, 175}}, {{150, 20, 20}, {105, 235, 235}},
      {{89, 0, 0}, {166, 255, 255}},     {{140, 140, 0}, {255, 255, 255}}, {{141, 0, 0}, {114, 255, 255}},
  };
  tguarded d(24, 6, 1);
  for (int i = 0; i < 6; ++i) std::copy(cases[i].in, cases[i].in + 3, d.px(i, 0));
  fd__setsurface(90, d.img);
  fd__op(112);
  EXPECT_EQ(fd__get(20), 4024);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ((std::vector<int>{d.px(i, 0)[0], d.px(i, 0)[1], d.px(i, 0)[2]}),
              (std::vector<int>{cases[i].out[0], cases[i].out[1], cases[i].out[2]}))
        << i;
  // Twice does not restore a mid grey: white, then black.
  tguarded g(32, 1, 1);
  std::fill(g.px(0, 0), g.px(0, 0) + 3, 120);
  g.px(0, 0)[3] = 9;
  fd__setsurface(90, g.img);
  fd__op(112);
  fd__op(112);
  EXPECT_EQ((std::vector<int>{g.px(0, 0)[0], g.px(0, 0)[3]}), (std::vector<int>{0, 9}));
}

// Columns the dash draws in a one-row area from `left` to 19.
std::string dashed(tfastengine& e, int32_t left, int32_t n, int32_t phase, int32_t clipleft = 0) {
  tguarded d(24, 20, 1);
  fd__reset();
  fd__setsurface(90, d.img);
  fd__setrect(41, tarea{clipleft, 0, 19, 0});
  fd__setrect(40, tarea{left, 0, 19, 0});
  fd__setcolorparts(25, 9, 9, 9, 0);
  fd__setint(79, n);
  fd__setint(80, phase);
  fd__op(113);
  std::string s;
  for (int x = 0; x < 20; ++x) s += d.px(x, 0)[0] == 9 ? '#' : '.';
  (void)e;
  return s;
}

TEST_F(invert, dash_pattern_is_tied_to_x) {
  EXPECT_EQ(dashed(*this, 0, 4, 0), "####....####....####");
  EXPECT_EQ(dashed(*this, 6, 4, 0), "........####....####");
  EXPECT_EQ(dashed(*this, 0, 4, 0, 6), "........####....####");  // clipping does not shift it
  EXPECT_EQ(dashed(*this, 0, 3, 1), "##...###...###...###");
  // A negative start: truncating division makes the first run 7 pixels long.
  EXPECT_EQ(dashed(*this, 0, 4, -3), "#######....####....#");
  EXPECT_EQ(fd__get(20), 4224);
  const int64_t pixels = fd__pixeltotal();
  EXPECT_EQ(dashed(*this, 0, 0, 0), "....................");
  EXPECT_EQ(fd__get(20), 4200);
  EXPECT_EQ(fd__pixeltotal(), pixels);
}

}  // namespace

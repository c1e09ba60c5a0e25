// Op 110, the alpha copy: the pinned pixel values, the destination alpha that is never written, the
// routine codes it shares with op 109, and every member against a per-pixel reference of its rule.
#include "wendfast/fastutil.h"
#include "wendfast/simd.h"

namespace {

struct alphacopy : tfastengine {};

std::vector<int> bgr(tguarded& g, int32_t x, int32_t y) {
  const uint8_t* p = g.px(x, y);
  return {p[0], p[1], p[2]};
}

TEST_F(alphacopy, pinned_pixels) {
  struct tcase {
    int opacity;
    bool scaled;
    uint8_t src[4];
    uint8_t dst;
    std::vector<int> want;
  } cases[] = {
      {255, false, {200, 100, 0, 128}, 0, {100, 50, 0}},
      {128, false, {200, 100, 0, 128}, 0, {50, 25, 0}},
      {255, false, {9, 9, 9, 0}, 255, {254, 254, 254}},  // transparent darkens by one level
      {255, true, {9, 9, 9, 0}, 255, {255, 255, 255}},
      {200, false, {9, 9, 9, 0}, 255, {255, 255, 255}},
      {255, false, {255, 40, 1, 255}, 0, {254, 39, 0}},
  };
  for (const tcase& t : cases) {
    tguarded s(32, 2, 2), d(24, 4, 4);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) std::copy(t.src, t.src + 4, s.px(x, y));
    d.fill(t.dst);
    fd__reset();
    fd__setsurface(90, d.img);
    fd__setsurface(91, s.img);
    fd__setrectxywh(40, 1, 1, t.scaled ? 3 : 2, 2);
    fd__setint(7, t.opacity);
    fd__op(110);
    EXPECT_EQ(bgr(d, 1, 1), t.want) << t.opacity << " scaled " << t.scaled;
    EXPECT_EQ(bgr(d, 0, 0), (std::vector<int>{t.dst, t.dst, t.dst}));
    EXPECT_TRUE(d.guardsok());
  }
}

TEST_F(alphacopy, never_writes_destination_alpha_and_copies_24_bit_exactly) {
  tguarded s(24, 3, 2, 5), d(32, 3, 2, 9);
  std::vector<int> alphas;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) alphas.push_back(d.px(x, y)[3]);
  fd__setsurface(90, d.img);
  fd__setsurface(91, s.img);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9633);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(bgr(d, x, y), bgr(s, x, y));
      EXPECT_EQ(d.px(x, y)[3], alphas[size_t(y * 3 + x)]);
    }
}

TEST_F(alphacopy, routine_codes) {
  tguarded s(32, 40, 4, 3), d(32, 40, 4, 4), d24(24, 40, 4, 4);
  fd__setsurface(90, d.img);
  fd__setsurface(91, s.img);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9598);  // same place, block path
  fd__setint(6, 1);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9532);
  fd__setint(5, 1);
  fd__setint(7, 100);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9798);
  fd__setrect(41, tarea{0, 0, 20, 3});
  fd__setrect(40, tarea{0, 0, 39, 3});
  fd__op(110);
  EXPECT_EQ(fd__get(20), 933);  // partly clipped blend: the code of op 109's member
  fd__setrect(41, tarea{0, 0, 39, 3});
  fd__setrect(40, tarea{0, 0, 19, 3});
  fd__op(110);
  EXPECT_EQ(fd__get(20), 15100);  // scaled blend keeps its start code
  fd__setint(7, 255);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 15001);
  fd__setsurface(90, d24.img);
  fd__setrect(40, tarea{1, 0, 39, 3});
  fd__setrect(43, tarea{0, 0, 38, 3});
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9625);
  fd__setint(7, 0);
  fd__setint(4, 1);
  fd__op(110);
  EXPECT_EQ(fd__get(20), 9625);  // opacity 0 draws nothing and leaves the register
}

// Reference: which member the router takes decides the rule; the walk is a plain offset mapping here
// (no flips) or the nearest-pixel map when the sizes differ. Some cases clip the destination, so
// that the partly clipped members run too, and some are wide enough for long runs.
TEST_F(alphacopy, every_member_matches_the_per_pixel_rule) {
  std::mt19937 rng(77);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 800; ++iter) {
    fdwidepaths = iter % 2 == 0;  // the AVX2 and the SSE2 runs in turn
    const int db = rnd(0, 1) ? 24 : 32, sb = rnd(0, 1) ? 24 : 32;
    const int w = rnd(0, 5) == 0 ? rnd(46, 150) : rnd(1, 45), h = rnd(1, 5);
    tguarded s(sb, w + 3, h + 2, uint32_t(iter + 1)), d(db, w + 5, h + 3, uint32_t(iter + 1000));
    for (int y = 0; y < h + 2; ++y)
      for (int x = 0; x < w + 3; ++x)
        if (sb == 32 && rnd(0, 3) == 0) s.px(x, y)[3] = rnd(0, 1) ? 0 : 255;
    tguarded ref(db, w + 5, h + 3, uint32_t(iter + 1000));
    const int sx = rnd(0, 3), sy = rnd(0, 2), dx = rnd(0, 5), dy = rnd(0, 3);
    const bool scaled = rnd(0, 3) == 0;
    const int dw = scaled ? rnd(1, w + 5 - dx) : w, dh = scaled ? rnd(1, h + 3 - dy) : h;
    const int o = rnd(0, 2) == 0 ? rnd(1, 254) : 255;
    const bool masked = !scaled && rnd(0, 4) == 0;
    tguarded m(8, w + 5, h + 3, uint32_t(iter + 7));
    for (auto& b : m.blocks)
      for (auto& v : b) v = uint8_t(v & 1);
    fd__reset();
    fd__setint(5, rnd(0, 1));
    fd__setsurface(90, d.img);
    fd__setsurface(91, s.img);
    if (masked) {
      fd__setmask(m.img);
      fd__setint(29, 1);
    }
    // The destination clip: the whole surface, or a random part of it.
    int cl = 0, ct = 0, cr = w + 4, cb = h + 2;
    if (rnd(0, 2) == 0) {
      cl = rnd(0, w + 4), cr = rnd(cl, w + 4), ct = rnd(0, h + 2), cb = rnd(ct, h + 2);
    }
    fd__setrect(41, tarea{cl, ct, cr, cb});
    fd__setrectxywh(44, 0, 0, std::min(w, w + 3 - sx) + sx, h + 2);
    fd__setrectxywh(40, dx, dy, dw, dh);
    fd__setrectxywh(43, sx, sy, std::min(w, w + 3 - sx), h);
    fd__setint(7, o);
    fd__op(110);
    // The same copy by the rules, written out.
    const int sw = std::min(w, w + 3 - sx);
    const bool samesize = dw == sw && dh == h;
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        int srcx = sx + x, srcy = sy + y;
        if (!samesize) {
          auto map = [](int j, int count, int first, int last) {
            const int div = std::max(count - 1, 1);
            return std::clamp(first + int(double(j) * (last - first + 1) / div), first, last);
          };
          srcx = map(x, dw, sx, sx + sw - 1);
          srcy = map(y, dh, sy, sy + h - 1);
        }
        if (masked && m.px(dx + x, dy + y)[0] != 1) continue;
        if (dx + x < cl || dx + x > cr || dy + y < ct || dy + y > cb) continue;
        const uint8_t* sp = s.px(srcx, srcy);
        uint8_t* dp = ref.px(dx + x, dy + y);
        const int a = sb == 32 ? sp[3] : 255;
        const bool full = o == 255 && !masked;
        int wgt;
        if (sb == 24) {
          wgt = full ? -1 : o;
        } else if (full && samesize) {
          wgt = a;
        } else {
          if (a == 0) continue;
          wgt = full ? a : o * a / 256;
        }
        for (int c = 0; c < 3; ++c) dp[c] = uint8_t(wgt < 0 ? sp[c] : (dp[c] * (255 - wgt) + sp[c] * wgt) / 256);
      }
    ASSERT_EQ(d.bytes(), ref.bytes()) << "iteration " << iter << " " << db << "<-" << sb << " o " << o
                                      << (scaled ? " scaled" : "") << (masked ? " masked" : "");
    ASSERT_TRUE(d.guardsok());
  }
  fdwidepaths = true;
}

}  // namespace

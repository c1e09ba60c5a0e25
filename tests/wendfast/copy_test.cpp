// Op 109: surface copy and blend, on small literal fixtures.
#include "wendfast/fastutil.h"
#include "wendfast/simd.h"

namespace {

// Runs op 109 on surfaces of a few pixels and compares the result with literal values, and
// register 20 with the code of the routine that ran. A test binds the surfaces, narrows areas or
// clips if needed, sets opacity, flips or mask, and then calls the op; registers stay set between
// ops, so tests undo a setting before the next step. Blends follow (destination * (255 - opacity)
// + source * opacity) / 256, rounded down. The last test leaves the op aside and checks the
// brightness run directly against a table.
struct copy : tfastengine {
  // Binds d and s with whole-surface areas of the given size at the given places.
  void bindboth(tguarded& d, tguarded& s) {
    // Binding also resets that side's area to the whole surface, which tests rely on when they
    // bind again. Opacity and flips are not reset by it.
    fd__setsurface(90, d.img);
    fd__setsurface(91, s.img);
  }
  // The length follows the depth, three or four values, so expected lists must match the surface's
  // format.
  static std::vector<int> pix(tguarded& g, int32_t x, int32_t y) {
    const uint8_t* p = g.px(x, y);
    std::vector<int> v(p, p + g.bits / 8);
    return v;
  }
  static void setpix(tguarded& g, int32_t x, int32_t y, std::vector<int> v) {
    for (size_t i = 0; i < v.size(); ++i) g.px(x, y)[i] = uint8_t(v[i]);
  }
};

// At opacity 128, white on black gives 255 * 128 / 256 = 127 and black on white 255 * 127 / 256 =
// 126. The weights add up to 255 but the divisor is 256, so results fall slightly short.
TEST_F(copy, blend_values) {
  tguarded d(24, 3, 1), s(24, 3, 1);
  setpix(d, 0, 0, {0, 0, 0}), setpix(s, 0, 0, {255, 255, 255});
  setpix(d, 1, 0, {255, 255, 255}), setpix(s, 1, 0, {0, 0, 0});
  setpix(d, 2, 0, {200, 200, 200}), setpix(s, 2, 0, {0, 0, 0});
  bindboth(d, s);
  fd__setint(7, 128);
  fd__op(109);
  EXPECT_EQ(pix(d, 0, 0)[0], 127);
  EXPECT_EQ(pix(d, 1, 0)[0], 126);
  EXPECT_EQ(fd__get(20), 724);
  // The first op has already blended this pixel, so it is set again. At opacity 1 it becomes 200 *
  // 254 / 256 = 198, a loss of two levels.
  setpix(d, 2, 0, {200, 200, 200});
  fd__setint(7, 1);
  // Code 46 sets the destination and source areas together, here to one pixel.
  fd__setrect(46, area__make(2, 0, 2, 0));
  fd__op(109);
  EXPECT_EQ(pix(d, 2, 0)[0], 198);
}

TEST_F(copy, alpha_by_format_pair) {
  tguarded d32(32, 2, 1), s24(24, 2, 1), d24(24, 2, 1), s32(32, 2, 1);
  setpix(s24, 0, 0, {10, 20, 30});
  setpix(s32, 0, 0, {10, 20, 30, 40});
  // Opaque 32<-24 writes alpha 255; 24<-32 drops the alpha; 32<-32 copies it.
  bindboth(d32, s24);
  fd__op(109);
  EXPECT_EQ(pix(d32, 0, 0), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(fd__get(20), 633);
  bindboth(d24, s32);
  fd__op(109);
  EXPECT_EQ(pix(d24, 0, 0), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(fd__get(20), 625);
  bindboth(d32, s32);
  fd__op(109);
  EXPECT_EQ(pix(d32, 0, 0), (std::vector<int>{10, 20, 30, 40}));
  // Blend 32<-24 at 128 onto alpha 0 gives alpha 127.
  setpix(d32, 1, 0, {0, 0, 0, 0});
  bindboth(d32, s24);
  fd__setint(7, 128);
  fd__op(109);
  // A 24-bit source counts as having alpha 255: (0 * 127 + 255 * 128) / 256 = 127.
  EXPECT_EQ(pix(d32, 1, 0)[3], 127);
  EXPECT_EQ(fd__get(20), 732);
}

// A mask sends the copy through the blend, even at opacity 255, so 255 arrives as 255 * 255 / 256
// = 254 and 128 as 127. Only pixels whose mask byte equals register 29 are written; the middle one
// has 4, not 5, and keeps its 9s.
TEST_F(copy, masked_copy_blends_even_at_full_opacity) {
  tguarded d(24, 3, 1), s(24, 3, 1), m(8, 3, 1);
  setpix(s, 0, 0, {255, 0, 128});
  setpix(s, 1, 0, {255, 255, 255});
  setpix(d, 1, 0, {9, 9, 9});
  m.px(0, 0)[0] = 5, m.px(1, 0)[0] = 4, m.px(2, 0)[0] = 5;
  bindboth(d, s);
  fd__setmask(m.img);
  fd__setint(29, 5);
  fd__op(109);
  EXPECT_EQ(pix(d, 0, 0), (std::vector<int>{254, 0, 127}));
  EXPECT_EQ(pix(d, 1, 0), (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(fd__get(20), 924);
}

TEST_F(copy, flips_mirror_the_destination_walk) {
  tguarded d(24, 4, 3), s(24, 4, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) setpix(s, x, y, {x, y, 0});
  bindboth(d, s);
  fd__mode(4);
  fd__op(109);
  EXPECT_EQ(fd__get(20), 824);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(pix(d, 3 - x, 1), (std::vector<int>{x, 1, 0}));
  // The horizontal flip stays on until it is switched off. Without this the last check, which
  // expects column 2 to stay column 2, would see both flips.
  fd__mode(3);
  fd__mode(1);
  fd__op(109);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(pix(d, 2, 2 - y), (std::vector<int>{2, y, 0}));
}

// The clip hides pixels but does not shift the source: (2, 2) still receives source pixel (2, 2),
// not the area's first pixel (1, 1).
TEST_F(copy, a_copy_sticking_out_of_the_clip_writes_inside_and_counts_the_whole_area) {
  tguarded d(32, 6, 6), s(32, 6, 6, 11);
  bindboth(d, s);
  fd__setrect(41, area__make(2, 2, 3, 3));
  fd__setrect(46, area__make(1, 1, 4, 4));
  fd__pixelcommit();
  const int64_t before = fd__pixeltotal();
  fd__op(109);
  EXPECT_EQ(fd__get(20), 833);
  // The total runs on across ops, so only the difference counts: 4 * 4 = 16 for the area, though
  // the clip lets just 4 pixels through.
  EXPECT_EQ(fd__pixeltotal() - before, 16);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool in = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      EXPECT_EQ(pix(d, x, y), in ? pix(s, x, y) : std::vector<int>(4, 0)) << x << "," << y;
    }
}

// Column j samples j * source width / (target width - 1), rounded down and held to the last
// column. From 10 to 4 that gives 0, 3, 6 and 10, the last held to 9. The source area starts at
// column 1, hence the 1 added to the expected value.
TEST_F(copy, scaled_copies_sample_the_nearest_pixel) {
  struct {
    int32_t srcw, dstw;
    std::vector<int> cols;
  } cases[] = {{2, 4, {0, 0, 1, 1}}, {10, 4, {0, 3, 6, 9}}, {10, 1, {0}}};
  for (const auto& k : cases) {
    tguarded s(24, 12, 1), d(24, 4, 1);
    for (int32_t x = 0; x < 12; ++x) setpix(s, x, 0, {x, 0, 0});
    bindboth(d, s);
    fd__setrectxywh(43, 1, 0, k.srcw, 1);
    fd__setrectxywh(40, 0, 0, k.dstw, 1);
    fd__op(109);
    EXPECT_EQ(fd__get(20), 14001);
    for (int32_t x = 0; x < k.dstw; ++x) EXPECT_EQ(pix(d, x, 0)[0], 1 + k.cols[x]) << k.srcw << "->" << k.dstw;
  }
}

// Both axes are mirrored here, so the first target pixel shows source (2, 2) and the last shows
// (0, 0).
TEST_F(copy, scaled_flips_start_from_the_last_source_pixel) {
  tguarded s(24, 3, 3), d(24, 5, 5);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) setpix(s, x, y, {x, y, 0});
  bindboth(d, s);
  fd__mode(4);
  fd__mode(1);
  fd__op(109);
  EXPECT_EQ(pix(d, 0, 0), (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(pix(d, 4, 4), (std::vector<int>{0, 0, 0}));
}

// Sampling must count from the edge of the area, not of the clip. From 7 to 13 columns, column 3
// shows source column 3 * 7 / 12 = 1; counting from the clip would put column 0 there.
TEST_F(copy, a_clipped_scaled_copy_shows_the_unclipped_pixels) {
  tguarded s(32, 7, 5, 3), full(32, 13, 11), part(32, 13, 11);
  bindboth(full, s);
  fd__op(109);
  fd__setsurface(90, part.img);
  fd__setrect(41, area__make(3, 2, 8, 9));
  fd__op(109);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      const bool in = x >= 3 && x <= 8 && y >= 2 && y <= 9;
      EXPECT_EQ(pix(part, x, y), in ? pix(full, x, y) : std::vector<int>(4, 0));
    }
}

// The source area 0..9 becomes 2..3, so the op stretches two pixels over four instead of sampling
// ten and dropping those outside the clip.
TEST_F(copy, a_source_area_past_its_clip_is_squeezed_into_the_clip) {
  tguarded s(24, 10, 1), d(24, 4, 1);
  for (int32_t x = 0; x < 10; ++x) setpix(s, x, 0, {x, 0, 0});
  bindboth(d, s);
  fd__setrect(44, area__make(2, 0, 3, 0));
  fd__setrect(43, area__make(0, 0, 9, 0));
  fd__op(109);
  EXPECT_EQ((std::vector<int>{pix(d, 0, 0)[0], pix(d, 1, 0)[0], pix(d, 2, 0)[0], pix(d, 3, 0)[0]}),
            (std::vector<int>{2, 2, 3, 3}));
}

// No temporary copy is taken. Moving right, pixel 1 receives value 1, pixel 2 then reads that new
// 1, and so on to the end. Moving left, a pixel is read before it is overwritten, so the values
// just shift.
TEST_F(copy, overlapping_self_copies_read_pixels_as_they_stand) {
  tguarded d(32, 6, 2);
  for (int32_t x = 0; x < 6; ++x) setpix(d, x, 0, {x + 1, 0, 0, 0});
  fd__setsurface(92, d.img);
  // One pixel to the right: the walk left to right copies the first pixel all along.
  fd__setrect(43, area__make(0, 0, 4, 0));
  fd__setrect(40, area__make(1, 0, 5, 0));
  fd__op(109);
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(pix(d, x, 0)[0], 1) << x;
  // One pixel to the left: a plain shift.
  for (int32_t x = 0; x < 6; ++x) setpix(d, x, 1, {x + 1, 0, 0, 0});
  fd__setrect(43, area__make(1, 1, 5, 1));
  fd__setrect(40, area__make(0, 1, 4, 1));
  fd__op(109);
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(pix(d, x, 1)[0], x + 2) << x;
  // Copying a surface onto itself in place leaves it unchanged.
  const auto before = d.bytes();
  // Binding again makes both areas the whole surface, which turns the op into a copy onto the same
  // place.
  fd__setsurface(92, d.img);
  fd__op(109);
  EXPECT_EQ(fd__get(20), 532);
  EXPECT_EQ(d.bytes(), before);
}

// The codes prove that two different routines ran, 597 or 598 with block mode and 524 or 532
// without; the byte comparison then proves them equal.
TEST_F(copy, block_mode_off_gives_the_same_pixels) {
  for (const int32_t bits : {24, 32}) {
    tguarded s(bits, 50, 4, 9), a(bits, 50, 4), b(bits, 50, 4);
    bindboth(a, s);
    fd__op(109);
    EXPECT_EQ(fd__get(20), bits == 24 ? 597 : 598);
    fd__mode(6);
    bindboth(b, s);
    fd__op(109);
    EXPECT_EQ(fd__get(20), bits == 24 ? 524 : 532);
    // Switched on again for the next depth, whose first copy expects the block code.
    fd__mode(5);
    EXPECT_EQ(a.bytes(), b.bytes());
    EXPECT_EQ(a.bytes(), s.bytes());
  }
}

// Three separate reasons to draw nothing: no source, opacity 0, and a source area wholly outside
// its clip. The marker 7 in register 20 shows that no routine was recorded.
TEST_F(copy, nothing_is_drawn_without_a_source_or_opacity) {
  tguarded d(32, 4, 4), s(32, 4, 4, 5);
  fd__setsurface(90, d.img);
  fdroutine = 7;
  fd__op(109);
  fd__setsurface(91, s.img);
  fd__setint(7, 0);
  fd__op(109);
  // Back to full opacity, so that the last op can be stopped only by the source clip.
  fd__setint(7, 255);
  fd__setrect(44, area__make(0, 0, 1, 1));
  fd__setrect(43, area__make(2, 2, 3, 3));
  fd__op(109);
  EXPECT_EQ(fd__get(20), 7);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(64, 0));
}

// Register 20 after op 109 for a table of situations.
TEST_F(copy, routine_codes) {
  // Codes from 724 to 933 end in 24, 25, 32 or 33 for 24<-24, 24<-32, 32<-24 and 32<-32. The
  // opaque 6xx codes swap the last two: 32<-32 is 632 and 32<-24 is 633. The 5xx codes need equal
  // depths as well as the same place, and scaled codes do not show the depth at all.
  struct {
    int32_t dbits, sbits, opacity;
    bool vflip, hflip, sameplace, partly, scaled, masked;
    int32_t code;
  } cases[] = {
      {24, 24, 255, false, false, true, false, false, false, 524},
      {32, 32, 255, false, false, true, false, false, false, 532},
      {32, 24, 255, false, false, true, false, false, false, 633},
      {24, 32, 255, false, false, false, false, false, false, 625},
      {24, 24, 255, false, false, false, false, false, false, 624},
      {32, 32, 255, false, false, false, false, false, false, 632},
      {24, 24, 100, false, false, true, false, false, false, 724},
      {24, 32, 100, false, false, true, false, false, false, 725},
      {32, 24, 100, false, false, true, false, false, false, 732},
      {32, 32, 100, false, false, true, false, false, false, 733},
      {24, 24, 255, true, false, true, false, false, false, 824},
      {24, 32, 255, false, true, true, false, false, false, 825},
      {32, 24, 255, false, false, true, true, false, false, 832},
      {32, 32, 255, false, false, true, true, false, false, 833},
      {24, 24, 100, true, false, true, false, false, false, 924},
      {32, 32, 100, false, false, true, true, false, false, 933},
      {32, 24, 255, false, false, true, false, false, true, 932},
      {24, 32, 255, false, false, true, false, true, false, 14001},
      {24, 32, 255, false, false, true, false, true, true, 14002},
      {32, 32, 10, false, false, true, false, true, false, 14101},
      {32, 32, 10, false, false, true, false, true, true, 14102},
  };
  for (const auto& k : cases) {
    tguarded d(k.dbits, 20, 20), s(k.sbits, 20, 20, 1), m(8, 20, 20);
    // Clears flips, opacity, clip and mask left by the previous case, so the cases do not depend
    // on their order.
    fd__reset();
    bindboth(d, s);
    fd__setint(7, k.opacity);
    fd__setint(1, k.vflip);
    fd__setint(4, k.hflip);
    // The clip goes before the areas, since the destination is classified when its area is set.
    // Clip 0..5 cuts area 2..9.
    if (k.partly) fd__setrect(41, area__make(0, 0, 5, 5));
    fd__setrect(43, area__make(2, 2, 9, 9));
    fd__setrect(40, k.scaled ? area__make(2, 2, 12, 12) : k.sameplace ? area__make(2, 2, 9, 9) : area__make(3, 4, 10, 11));
    if (k.masked) {
      // The mask must be bound before its value is set, or register 29 would stay at -1. The
      // mask's bytes are all 0, so value 0 lets the whole area through.
      fd__setmask(m.img);
      fd__setint(29, 0);
    }
    fd__op(109);
    EXPECT_EQ(fd__get(20), k.code) << k.dbits << "<-" << k.sbits << " o" << k.opacity;
  }
}

}  // namespace

namespace {

struct copyblend : tfastengine {};

TEST_F(copyblend, flipped_and_scaled_blends) {
  // Blend with the horizontal flip: destination column right - j gets source column j.
  tguarded d(32, 3, 1), s(24, 3, 1);
  for (int32_t x = 0; x < 3; ++x) s.px(x, 0)[0] = uint8_t(100 * x), d.px(x, 0)[3] = 0;
  fd__setsurface(90, d.img);
  fd__setsurface(91, s.img);
  fd__setint(7, 128);
  fd__mode(4);
  fd__op(109);
  EXPECT_EQ(fd__get(20), 932);
  EXPECT_EQ((std::vector<int>{d.px(0, 0)[0], d.px(1, 0)[0], d.px(2, 0)[0]}),
            (std::vector<int>{(200 * 128) / 256, (100 * 128) / 256, 0}));
  EXPECT_EQ(d.px(0, 0)[3], 127);  // alpha blended toward 255
  // Scaled blend: each destination pixel blends its sampled source pixel once.
  tguarded e(24, 4, 1);
  for (int32_t x = 0; x < 4; ++x) e.px(x, 0)[1] = 200;
  // Only the flip is switched off; the opacity of 128 set above also applies to the scaled blend.
  fd__mode(3);
  fd__setsurface(90, e.img);
  fd__setrect(43, area__make(1, 0, 2, 0));
  fd__op(109);
  EXPECT_EQ(fd__get(20), 14101);
  // The source has 0 in this channel, so 200 falls to 200 * 127 / 256 = 99. A second blend of the
  // same pixel would lower it again, and in channel 0 would turn 50 into 74.
  const int lo = (200 * 127 + 0) / 256;
  EXPECT_EQ((std::vector<int>{e.px(0, 0)[0], e.px(1, 0)[0], e.px(2, 0)[0], e.px(3, 0)[0]}),
            (std::vector<int>{50, 50, 100, 100}));
  EXPECT_EQ(e.px(3, 0)[1], lo);
}

}  // namespace

namespace {

// The brightness run against the table the GUI's composition is defined by, for every brightness it
// can set (60 to 130 %), both depths, run lengths round the vector widths and source and destination
// offsets that leave the vectors unaligned; the AVX2 and the SSE2 paths in turn. Alpha bytes of
// 32-bit pixels and the bytes after the run stay as they were.
TEST(brightenrun, every_byte_as_the_table_has_it) {
  // The fixed seed gives the same bytes and offsets on a repeated run, so a failure can be
  // reproduced.
  std::mt19937 g(4242);
  for (int32_t percent = 60; percent <= 130; ++percent) {
    // The factor is in 256ths: 60 % gives 153, 100 % gives 255 and 130 % gives 331. At 100 % a
    // byte of 255 therefore becomes 254, and at 130 % bytes from 198 up are held at 255.
    const uint32_t b = uint32_t(percent * 255 / 100);
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i) table[i] = uint8_t(std::min<uint32_t>((i * b) >> 8, 255));
    for (const int32_t bpp : {3, 4})
      for (const int32_t n : {0, 1, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 31, 33, 70, 1920}) {
        // The parity changes with the percentage, so a given length meets both paths as the outer
        // loop moves on.
        fdwidepaths = (percent + n) % 2 == 0;
        const int32_t so = int32_t(g() % 4), dof = int32_t(g() % 4);
        // The 40 spare bytes hold the offset of up to 3 and leave at least 37 after the run, where
        // a write past its end would show.
        std::vector<uint8_t> s(size_t(n) * bpp + 40), d(size_t(n) * bpp + 40);
        for (auto& v : s) v = uint8_t(g());
        for (auto& v : d) v = uint8_t(g());
        // Starting from the destination's old content makes the comparison cover the bytes that
        // must not change: those before and after the run, and the fourth byte of 32-bit pixels.
        std::vector<uint8_t> want = d;
        for (int64_t i = 0; i < int64_t(n) * bpp; ++i)
          if (bpp == 3 || i % 4 != 3) want[size_t(dof + i)] = table[s[size_t(so + i)]];
        fd__brightenrun(d.data() + dof, s.data() + so, n, bpp, b);
        ASSERT_EQ(d, want) << percent << " % " << bpp << " bytes " << n << " pixels, offsets " << so << " " << dof;
      }
  }
  fdwidepaths = true;
}

}  // namespace

// The glyph keeper: a text drawn through a keeper, step after step, leaves every pixel as the same
// text drawn without one, whatever changed between the steps (the pixels under it, the text, its
// colours, feather, opacity, the font's setting, the clip, a mask), on 24- and 32-bit destinations.
#include "wendfast/glyphkeep.h"

#include <cstring>

#include "wendfast/fastutil.h"
#include "wendfast/text.h"
#include "wendwin/binder.h"

namespace {

// Runs one table of text draws in order, at both pixel depths. Each step copies a shared
// background onto two surfaces, draws the same text on each, the first with the keeper selected
// and the second without, and compares the bytes. One keeper lives through the whole table at a
// given depth, so whatever it holds from earlier steps is put to the test by later ones.
struct glyphkeep : tfastengine {
  static void SetUpTestSuite() {
    win__apistart();
    img__start();
  }
};

TEST_F(glyphkeep, kept_draws_leave_the_pixels_of_fresh_draws) {
  struct tstep {
    const char* what;
    const char* text;
    int32_t x, colour, shadow, feather, opacity;
    bool bold;
    tarea clip;
    int32_t scribble;  // pixels under the text changed before the draw: -1 none, else a seed
    bool mask;
  };
  const tarea all{0, 0, 239, 69};
  // Order matters: most rows change one thing from the row before, so a failure names the input
  // the keeper missed.
  const tstep steps[] = {
      {"first", "12m 34s 567ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, -1, false},
      {"the same again", "12m 34s 567ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, -1, false},
      {"digits changed", "12m 34s 612ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, -1, false},
      {"back to the first", "12m 34s 567ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, -1, false},
      {"pixels under it changed", "12m 34s 567ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, 7, false},
      {"and again", "12m 34s 567ms", 20, 0xFFFFFF, 0x202020, 1, 255, false, all, 8, false},
      {"face colour", "12m 34s 567ms", 20, 0x30C0F0, 0x202020, 1, 255, false, all, -1, false},
      {"shadow colour", "12m 34s 567ms", 20, 0x30C0F0, 0xE0E0E0, 1, 255, false, all, -1, false},
      {"feather", "12m 34s 567ms", 20, 0x30C0F0, 0xE0E0E0, 3, 255, false, all, -1, false},
      {"no feather", "12m 34s 567ms", 20, 0x30C0F0, 0xE0E0E0, 0, 255, false, all, -1, false},
      {"moved a pixel", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, false, all, -1, false},
      {"half opacity", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 128, false, all, -1, false},
      {"the font set anew", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, true, all, -1, false},
      {"clip cuts glyphs", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, true, tarea{60, 0, 130, 69}, -1, false},
      {"whole again", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, true, all, -1, false},
      {"through a mask", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, true, all, -1, true},
      {"the font set back", "12m 34s 567ms", 21, 0x30C0F0, 0xE0E0E0, 0, 255, false, all, -1, false},
  };
  for (int32_t bits : {24, 32}) {
    SCOPED_TRACE(bits);
    const int32_t font = fd__makefont("arial", -30, true, false, false);
    // The pixels each step draws over, as a control paints its background before its text.
    tguarded back(bits, 240, 70, 11), kept(bits, 240, 70), fresh(bits, 240, 70);
    tguarded mask(8, 240, 70);
    // Zero cells three pixels wide, one in four, moving three pixels left each row: columns 0 to 2
    // at row 0, 9 to 11 at row 1. The rest hold 0x80, the value set at 29 below.
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 240; ++x) mask.px(x, y)[0] = (x / 3 + y) % 4 ? 0x80 : 0;
    tglyphkeep* keep = fd__newglyphkeep();
    int64_t hits = 0;
    for (const tstep& s : steps) {
      SCOPED_TRACE(s.what);
      fd__font(font)->setfont("arial", -30, true, s.bold, false);
      // Only the second byte of each pixel changes, from column 40 on, so the background at the
      // text's start stays as it was. The change stays in back for all later steps.
      if (s.scribble >= 0) {
        std::mt19937 g(s.scribble);
        for (int32_t y = 20; y < 50; ++y)
          for (int32_t x = 40; x < 120; ++x) back.px(x, y)[1] = uint8_t(g());
      }
      for (tguarded* d : {&kept, &fresh}) {
        // Both surfaces restart from the same pixels, 720 bytes a row at 24 bits and 960 at 32, so
        // no earlier draw shows through.
        for (int32_t y = 0; y < 70; ++y) std::memcpy(d->px(0, y), back.px(0, y), size_t(240 * bits / 8));
        fd__setsurface(90, d->img);
        fd__setmask(s.mask ? mask.img : nullptr);
        fd__setint(29, s.mask ? 0x80 : -1);
        fd__useglyphkeep(d == &kept ? keep : nullptr);
        fd__textoutalpha(s.shadow, s.clip, all, s.x, 20, s.colour, s.opacity, "", s.text, font, 0, 0, 0, s.feather,
                         false);
        // Deselected after each draw, so nothing still points at the keeper when it is freed.
        fd__useglyphkeep(nullptr);
        fd__setmask(nullptr);
      }
      const std::vector<uint8_t> a = kept.bytes(), b = fresh.bytes();
      int64_t differ = 0;
      for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
      ASSERT_EQ(differ, 0) << "bytes that differ from a draw without the keeper";
      ASSERT_TRUE(kept.guardsok());
      // Keeps the largest reading, so a count that fell between steps would not lose earlier hits.
      hits = std::max(hits, fd__glyphkeephits(keep));
    }
    // A keeper that never served a glyph would still pass every pixel comparison; this catches it.
    EXPECT_GT(hits, 20) << "the keeper served no draws";
    EXPECT_GT(fd__glyphkeepbytes(keep), 0);
    fd__clearglyphkeep(keep);
    EXPECT_EQ(fd__glyphkeepbytes(keep), 0);
    fd__freeglyphkeep(keep);
    fd__free(font);
  }
}

}  // namespace

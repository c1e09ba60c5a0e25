// Fonts and text on the Liberation faces: metric properties (no golden glyph shapes), the glyph
// cache, font names, column layout, cell placement read from underlines, the effect rows and the
// shadow.
#include "wendfast/text.h"

#include <algorithm>

#include "platform/core/testing_clock.h"
#include "wendfast/fastutil.h"
#include "wendfast/rledraw.h"
#include "wendroot/clock.h"
#include "wendwin/binder.h"

namespace {

struct text : tfastengine {
  static void SetUpTestSuite() {
    win__apistart();
    img__start();
  }
  int32_t font = 0;
  void SetUp() override {
    tfastengine::SetUp();
    font = fd__makefont("arial", 12, true, false, false);
    fd__setint(30, font);
  }
  void TearDown() override {
    fd__free(font);
    tfastengine::TearDown();
  }
  tresfont* f() { return fd__font(font); }
};

// Columns where row y differs from the background value 0 in the red byte.
std::vector<int> inked(tguarded& d, int y) {
  std::vector<int> xs;
  for (int x = 0; x < d.width; ++x)
    if (d.px(x, y)[2] != 0) xs.push_back(x);
  return xs;
}

TEST_F(text, metrics_of_the_sans_and_mono_faces) {
  EXPECT_EQ(f()->name, "arial");
  EXPECT_GT(f()->height, 10);
  EXPECT_GT(f()->advances['W'], f()->advances['i']);
  EXPECT_GE(f()->ascent(), f()->height / 2);
  EXPECT_LE(f()->ascent(), f()->height);
  EXPECT_TRUE(f()->minwidth <= f()->avgwidth && f()->avgwidth <= f()->maxwidth);
  const int32_t mono = fd__makefont("courier new", 12, true, false, false);
  tresfont* m = fd__font(mono);
  for (int ch = 32; ch < 127; ++ch) ASSERT_EQ(m->advances[ch], m->advances['M']) << char(ch);
  EXPECT_EQ(fd__textwidth(mono, "abcd"), 4 * m->advances['a']);
  fd__free(mono);
}

TEST_F(text, setting_the_same_font_twice_measures_once) {
  EXPECT_FALSE(f()->setfont("arial", 12, true, false, false));
  f()->glyph('x');
  ASSERT_TRUE(f()->made['x']);
  const int32_t plain = f()->advances['m'];
  EXPECT_TRUE(f()->setfont("arial", 12, true, true, false));
  EXPECT_FALSE(f()->made['x']);
  EXPECT_GE(f()->advances['m'], plain);
  // The slant widens every advance by round(0.2 x height).
  EXPECT_TRUE(f()->setfont("arial", 12, true, false, true));
  for (int ch : {'i', 'm', 'W', ' '})
    EXPECT_EQ(f()->advances[ch] - f()->rawwidths[ch], int(std::nearbyint(0.2 * f()->height))) << char(ch);
}

TEST_F(text, glyphs_hold_ink_inside_their_cell) {
  tbasicrle8* a = f()->glyph('A');
  ASSERT_TRUE(a->valid());
  EXPECT_EQ(a->width, std::min(f()->advances['A'], f()->maxwidth));
  EXPECT_EQ(a->height, f()->height);
  EXPECT_EQ(f()->ascent(), std::max({f()->glyph('A')->extra, f()->glyph('B')->extra, f()->glyph('C')->extra,
                                   f()->glyph('D')->extra}));
  auto values = [](tbasicrle8* g) {
    std::vector<int> v;
    for (int64_t i = g->dataoffset; i + 1 < g->length(); i += 2) v.push_back(g->bytes()[i]);
    return v;
  };
  const std::vector<int> av = values(a);
  EXPECT_TRUE(std::any_of(av.begin(), av.end(), [](int v) { return v > 10; }));
  const std::vector<int> sp = values(f()->glyph(' '));
  EXPECT_TRUE(std::none_of(sp.begin(), sp.end(), [](int v) { return v > 10; }));
  // Without smoothing the renderer is bilevel: ink is full, everything else paper or halo.
  const int32_t sharp = fd__makefont("arial", 12, false, false, false);
  for (int v : values(fd__font(sharp)->glyph('A'))) ASSERT_TRUE(v <= 10 || v == 255) << v;
  fd__free(sharp);
  // Smoothed glyphs have partial coverage somewhere.
  std::vector<int> all;
  for (int ch : {'A', 'O', 'g', 's'})
    for (int v : values(f()->glyph(ch))) all.push_back(v);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](int v) { return v > 10 && v < 255; }));
  EXPECT_FALSE(f()->glyph(300)->valid());
}

// The ascent is taken when first asked: a setting renders no glyph, and the ascent then asked is
// the one of the font as set now, whether or not its capitals were drawn first.
TEST_F(text, the_ascent_follows_each_setting) {
  struct setting {
    const char* name;
    int32_t size;
    bool bold, slant, drawfirst;
  };
  const setting table[] = {
      {"arial", 30, false, false, false}, {"arial", 9, true, false, true},   {"courier new", 40, false, true, false},
      {"arial", 12, false, false, true},  {"courier new", 20, true, false, false},
  };
  for (const setting& s : table) {
    const int64_t before = fd__glyphrenders;
    ASSERT_TRUE(f()->setfont(s.name, s.size, true, s.bold, s.slant)) << s.name << s.size;
    EXPECT_EQ(fd__glyphrenders, before) << s.name << s.size;
    if (s.drawfirst) f()->glyph('B');
    // The same setting on a font of its own, its capitals made there.
    const int32_t fresh = fd__makefont(s.name, s.size, true, s.bold, s.slant);
    tresfont* r = fd__font(fresh);
    int32_t depth = 1;
    for (int ch = 'A'; ch <= 'D'; ++ch) depth = std::max(depth, r->glyph(ch)->extra);
    EXPECT_EQ(f()->ascent(), depth) << s.name << s.size;
    EXPECT_EQ(r->ascent(), depth) << s.name << s.size;
    fd__free(fresh);
  }
  f()->reset();
  EXPECT_EQ(f()->ascent(), 1);
}

// Fonts take turns on the shared glyph bitmap: each glyph is its own font's whichever font drew
// last, and a change of the screen's DPI sizes the next font made, whatever was selected before.
TEST_F(text, fonts_taking_turns_on_the_glyph_bitmap_keep_their_own_glyphs) {
  auto bytes = [](tbasicrle8* g) { return std::vector<uint8_t>(g->bytes(), g->bytes() + g->length()); };
  struct setting {
    int32_t size;
    bool smooth, bold;
  };
  const setting settings[] = {{12, true, false}, {30, true, true}, {12, false, false}};
  std::vector<int32_t> handles;
  std::vector<std::vector<uint8_t>> alone;  // each glyph made right after its own font was set
  for (const setting& s : settings) {
    handles.push_back(fd__makefont("arial", s.size, s.smooth, s.bold, false));
    alone.push_back(bytes(fd__font(handles.back())->glyph('g')));
  }
  for (int round = 0; round < 2; ++round) {
    for (int32_t h : handles) fd__font(h)->setfont("courier new", 17, true, false, false);
    for (size_t i = 0; i < handles.size(); ++i)
      fd__font(handles[i])->setfont("arial", settings[i].size, settings[i].smooth, settings[i].bold, false);
    // Glyph by glyph in turns: the bitmap's last font is another one each time.
    for (int ch : {'g', 'W', 'g'})
      for (size_t i = 0; i < handles.size(); ++i) {
        tbasicrle8* g = fd__font(handles[i])->glyph(ch);
        if (ch == 'g') {
          EXPECT_EQ(bytes(g), alone[i]) << "font " << i << " round " << round;
        }
      }
  }
  fd__font(handles[0])->glyph('q');  // the bitmap's last font is the one made again below
  const int32_t dpi = img__screendpi;
  const int32_t at = fd__font(handles[0])->height;
  img__screendpi = dpi * 2;
  const int32_t twice = fd__makefont("arial", 12, true, false, false);
  EXPECT_NEAR(fd__font(twice)->height, 2 * at, 2);
  img__screendpi = dpi;
  fd__free(twice);
  for (int32_t h : handles) fd__free(h);
}

TEST_F(text, a_repeated_string_draws_from_the_cache) {
  tguarded d(24, 200, 30);
  fd__setsurface(90, d.img);
  fd__setint(30, font);
  fd__drawtext("hello hello", 2, 2);
  const int64_t before = fd__glyphrenders;
  const std::vector<uint8_t> first = d.bytes();
  d.fill(0);
  fd__drawtext("hello hello", 2, 2);
  fd__drawtext("ollehollehh", 2, 2);
  EXPECT_EQ(fd__glyphrenders, before);
  d.fill(0);
  fd__drawtext("hello hello", 2, 2);
  EXPECT_EQ(d.bytes(), first);
  // White at full coverage lands as 254; code 300 draws nothing.
  int top = 0;
  for (uint8_t b : first) top = std::max<int>(top, b);
  EXPECT_EQ(top, 254);
  d.fill(0);
  fd__drawglyph(300, 5, 5, 0, 0, 0, 0x1FFFFFFF);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(d.bytes().size(), 0));
}

// Glyphs placed at the far ends of the coordinate range draw nothing and stay inside the surface:
// their edges, underline and strike-through rows saturate instead of wrapping round into view.
TEST_F(text, glyphs_at_the_ends_of_the_coordinate_range) {
  tguarded d(24, 20, 20);
  fd__setsurface(90, d.img);
  fd__setcolorparts(25, 255, 255, 255, 0);
  fd__setint(31, 1 | 2);  // underline and strike-through
  const int32_t far = 2147483647 - 2, near = -2147483647 - 1;
  for (int32_t x : {far, near})
    for (int32_t y : {far, near}) {
      fd__drawglyph('n', x, y, 0, 0, 0, 0x1FFFFFFF);
      fd__drawglyph('n', x, y, y, 2147483647, 0, 0x1FFFFFFF);
      fd__drawrle8at(f()->glyph('n'), x, y);
    }
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(d.bytes().size(), 0));
  EXPECT_TRUE(d.guardsok());
}

// The shared glyph bitmap keeps its largest recent size for 10 seconds, then takes what is needed.
TEST_F(text, the_glyph_bitmap_keeps_its_size_for_ten_seconds) {
  // A day after now, so that no earlier glyph's deadline is still running.
  plat__testsetcounter((time__ms64() + 86400000) * 10000);
  time__ms64();
  fd__glyphbitmapsize(300, 40);
  twinbmp* b = fd__glyphbitmap();
  EXPECT_EQ(b->width, 400);
  EXPECT_EQ(b->height, 140);
  plat__testadvancecounter(int64_t(9999) * 10000);
  time__ms64();
  fd__glyphbitmapsize(20, 20);  // within 10 s of the last: kept
  EXPECT_EQ(b->width, 400);
  EXPECT_EQ(b->height, 140);
  plat__testadvancecounter(int64_t(9999) * 10000);
  time__ms64();
  fd__glyphbitmapsize(30, 200);  // still kept; a taller need resizes it to the larger of each side + 100
  EXPECT_EQ(b->width, 500);
  EXPECT_EQ(b->height, 300);
  plat__testadvancecounter(int64_t(10001) * 10000);
  time__ms64();
  fd__glyphbitmapsize(20, 20);  // more than 10 s without a glyph: back to what is needed
  EXPECT_EQ(fd__glyphbitmap()->width, 120);
  EXPECT_EQ(fd__glyphbitmap()->height, 120);
  plat__testclearcounter();
}

TEST_F(text, font_names) {
  std::string out;
  fd__resolvefont("$FontName", out);
  EXPECT_EQ(out, fd__fontname1());  // the "font.name" setting, "arial" by default
  fd__resolvefont("$fontname2", out);
  EXPECT_EQ(out, fd__fontname2());
  fd__resolvefont("", out);
  EXPECT_EQ(out, "arial");
  fd__resolvefont("DejaVu Sans", out);
  EXPECT_EQ(out, "DejaVu Sans");
  fd__setguifontnames("liberation serif", "");
  fd__resolvefont("$fontname", out);
  EXPECT_EQ(out, "liberation serif");
  fd__resolvefont("$fontname2", out);
  EXPECT_EQ(out, fd__fontname2());
  fd__setguifontnames("", "");
  fd__fontnamebyindex(3, out);
  EXPECT_EQ(out, "arial");
  EXPECT_EQ(fd__fontsize(1), 2);
  EXPECT_EQ(fd__fontsize(-9), -9);
  EXPECT_EQ(fd__textline(26), 2);
  EXPECT_EQ(fd__textlinescaled(14, 1.5), 2);
  EXPECT_EQ(fd__textshadow(11), 1);
}

TEST_F(text, column_layout) {
  struct tcase {
    const char* spec;
    int index, height, available;
    bool found;
    char align;
    int count, left, right, total;
  } cases[] = {
      {"L100;L500;", 0, 14, 0, true, 'L', 2, 5, 94, 600},
      {"L100;L500;", 1, 14, 0, true, 'L', 2, 105, 594, 600},
      {"L100;L500;", 1, 28, 0, true, 'L', 2, 210, 1189, 1200},
      {"L100;R500", 0, 14, 0, true, 'L', 1, 5, 94, 100},
      {"L100;R500", 1, 14, 0, false, 'L', 1, 5, 94, 100},
      {"100;", 0, 14, 0, true, 'L', 1, 5, 5, 1},
      {"c50;r50;x", 1, 4, 0, true, 'R', 2, 55, 94, 100},
      {"L100;L500;", 1, 14, 300, true, 'L', 2, 105, 294, 300},
      {"L100;L500;L50;", 2, 14, 300, true, 'L', 3, 305, 305, 300},
      {"L1;L1;L1;L1;L1;L1;L1;L1;L1;L1;L1;L1;", 11, 14, 0, false, 'L', 10, 14, 14, 10},
  };
  for (const tcase& t : cases) {
    char align = '?';
    int32_t count = 0, colwidth = 0, total = 0, left = 0, right = 0;
    EXPECT_EQ(fd__columnlayout(t.spec, t.index, t.height, t.available, align, count, colwidth, total, left, right),
              t.found)
        << t.spec << " #" << t.index;
    EXPECT_EQ((std::vector<int>{align, count, left, right, total}),
              (std::vector<int>{t.align, t.count, t.left, t.right, t.total}))
        << t.spec << " #" << t.index << " h" << t.height;
  }
}

TEST_F(text, cells_are_placed_by_their_column) {
  // The underline covers each glyph's width from its pen position: it shows where cells start and end.
  tguarded d(24, 700, 40);
  fd__setsurface(90, d.img);
  const int32_t mono = fd__makefont("courier new", 12, true, false, false);
  fd__setint(30, mono);
  fd__setint(31, 1);
  fd__setcolorparts(25, 255, 255, 255, 0);
  const int32_t adv = fd__font(mono)->advances['x'], fh = fd__font(mono)->height;
  const int32_t u = 3 + fh - fd__textline(fh);
  const std::string spec = "L100;R150;C200;";
  fd__drawtextcols(spec, "xx\txx\txx\tdropped", 10, 3);
  int32_t l[3], r[3], cw[3];
  for (int i = 0; i < 3; ++i) {
    char a;
    int32_t n, tot;
    ASSERT_TRUE(fd__columnlayout(spec, i, fh, 700, a, n, cw[i], tot, l[i], r[i]));
  }
  const std::vector<int> under = inked(d, u);
  ASSERT_FALSE(under.empty());
  auto has = [&](int x) { return std::count(under.begin(), under.end(), x) > 0; };
  // Left cell from x + its left edge; the right cell's pen stops at x + its right edge; the centred
  // cell sits in the middle of its column.
  EXPECT_EQ(under.front(), 10 + l[0]);
  EXPECT_TRUE(has(10 + l[0] + 2 * adv - 1));
  EXPECT_FALSE(has(10 + l[0] + 2 * adv));
  EXPECT_TRUE(has(10 + r[1] - 1));
  EXPECT_FALSE(has(10 + r[1]));
  EXPECT_TRUE(has(10 + r[1] - 2 * adv));
  EXPECT_FALSE(has(10 + r[1] - 2 * adv - 1));
  const int32_t centre = 10 + l[2] + (cw[2] - 2 * adv) / 2;
  EXPECT_TRUE(has(centre));
  EXPECT_FALSE(has(centre - 1));
  EXPECT_EQ(under.back(), centre + 2 * adv - 1);  // the fourth cell has no column
  // The clip comes back; the area stays at the last cell.
  EXPECT_EQ(c().dest.clipright, 699);
  EXPECT_EQ(c().dest.left, 10 + l[2]);
  fd__free(mono);
}

TEST_F(text, effect_rows) {
  tguarded d(32, 60, 40);
  fd__setsurface(90, d.img);
  const int32_t fh = f()->height, t = fd__textline(fh), w = f()->glyph('n')->width;
  fd__setcolorparts(25, 255, 255, 255, 0);
  fd__setcolorparts(27, 0, 0, 200, 0);
  // Bits 1 + 2: a cell background in colour 27, the glyph, and a strike-through.
  fd__setint(31, 2 | 4);
  fd__drawglyph('n', 10, 5, 0, 0, 0, 0x1FFFFFFF);
  EXPECT_EQ(d.px(10, 5)[0], 200);  // background, blue 200
  EXPECT_EQ(d.px(10 + w - 1, 5 + fh - 1)[0], 200);
  EXPECT_EQ(d.px(10 + w, 5)[0], 0);
  const int32_t strike = 5 + fh / 2 - t + 1;
  for (int x = 10; x < 10 + w; ++x) ASSERT_GE(d.px(x, strike)[2], 253) << x;
  EXPECT_EQ(fd__get(25), 0xFFFFFF);  // colour 25 kept around the background
  // Bits 0 + 5: only the dashed underline, T long and T apart, on rows U .. U + T - 1.
  d.fill(0);
  fd__setint(31, 1 | 32);
  fd__setint(79, 77);
  fd__drawglyph('n', 10, 5, 0, 0, 0, 0x1FFFFFFF);
  const int32_t u = 5 + fh - t;
  std::string row;
  for (int x = 10; x < 10 + w; ++x) row += d.px(x, u)[2] == 255 ? '#' : '.';
  std::string want;
  for (int x = 10; x < 10 + w; ++x) want += (x / t) % 2 == 0 ? '#' : '.';
  EXPECT_EQ(row, want);
  EXPECT_EQ(c().param[0], 77);  // parameters restored
  // Bit 3 over a red background: the dashes turn to red's inverse.
  d.fill(0);
  fd__setcolorparts(27, 255, 0, 0, 0);
  fd__setint(31, 4 | 8);
  fd__drawglyph('n', 10, 5, 5, 30, 0, 0x1FFFFFFF);
  const int32_t under = 5 + 30 - t;
  for (int x = 10; x < 10 + w; ++x) {
    const std::vector<int> px{d.px(x, under)[2], d.px(x, under)[1], d.px(x, under)[0]};
    const std::vector<int> want = (x / (2 * t)) % 2 == 0 ? std::vector<int>{0, 255, 255} : std::vector<int>{0, 0, 0};
    ASSERT_EQ(px, want) << x;
  }
  EXPECT_EQ(c().dest.right, 59);  // the area is set back
}

TEST_F(text, textout_draws_the_shadow_up_and_left) {
  const tarea all{0, 0, 79, 29};
  auto box = [](tguarded& d, int byte, int& minx, int& miny) {
    minx = miny = 1000;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        if (d.px(x, y)[byte] > 0) minx = std::min(minx, x), miny = std::min(miny, y);
  };
  tguarded plain(24, 80, 30), shadowed(24, 80, 30);
  fd__setsurface(90, plain.img);
  fd__textout(0x1FFFFFFF, all, all, 10, 10, 0x0000FF, "", "HI", font, 0, 0);
  fd__setsurface(90, shadowed.img);
  // The shadow is light grey (white shaded by 15, mixed 5 % toward the text colour), the text pure
  // red: only the shadow reaches the blue byte.
  fd__textout(0xFFFFFF, all, all, 10, 10, 0x0000FF, "", "HI", font, 0, 0);
  int tx, ty, sx, sy;
  box(plain, 2, tx, ty);
  box(shadowed, 0, sx, sy);
  const int32_t s = fd__textshadow(f()->height);
  EXPECT_EQ(sx, tx - s);
  EXPECT_EQ(sy, ty - s);
  EXPECT_EQ(fd__get(25), 0x0000FF);
  // An invalid area or opacity 0 draws nothing.
  tguarded d(24, 80, 30);
  fd__setsurface(90, d.img);
  fd__textout(0x1FFFFFFF, all, tarea{5, 5, 4, 9}, 10, 10, 0xFFFFFF, "", "I", font, 0, 0);
  fd__textoutalpha(0x1FFFFFFF, all, all, 10, 10, 0xFFFFFF, 0, "", "I", font, 0, 61, 63, 0, true);
  EXPECT_EQ(d.bytes(), std::vector<uint8_t>(d.bytes().size(), 0));
  // At opacity 128 the strongest glyph value v lands as (255 x ((v x 128) / 256)) / 256.
  fd__textoutalpha(0x1FFFFFFF, all, all, 10, 10, 0xFFFFFF, 128, "", "I", font, 0, 61, 63, 0, true);
  tbasicrle8* g = f()->glyph('I');
  int v = 0;
  for (int64_t i = g->dataoffset; i + 1 < g->length(); i += 2) v = std::max<int>(v, g->bytes()[i]);
  int top = 0;
  for (uint8_t b : d.bytes()) top = std::max<int>(top, b);
  EXPECT_EQ(top, 255 * (v * 128 / 256) / 256);
  EXPECT_EQ(c().cornerlevel, -1);
}

// With columns the shadow leaves the area at its last cell; the text is laid out again from the
// whole area, so its cells land where they land without a shadow.
TEST_F(text, a_shadowed_text_in_columns_keeps_its_cells) {
  const tarea all{0, 0, 199, 29};
  const std::string spec = "L60;R120;";
  // The leftmost and rightmost x of strong red ink with no blue in it: the text, not its shadow.
  auto extent = [](tguarded& d) {
    int lo = 1000, hi = -1;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x)
        if (d.px(x, y)[2] >= 200 && d.px(x, y)[0] == 0) lo = std::min(lo, x), hi = std::max(hi, x);
    return std::make_pair(lo, hi);
  };
  tguarded plain(24, 200, 30), shadowed(24, 200, 30);
  fd__setsurface(90, plain.img);
  fd__textout(0x1FFFFFFF, all, all, 10, 10, 0x0000FF, spec, "HI\tHI", font, 0, 0);
  fd__setsurface(90, shadowed.img);
  fd__textout(0xFFFFFF, all, all, 10, 10, 0x0000FF, spec, "HI\tHI", font, 0, 0);
  const auto want = extent(plain), got = extent(shadowed);
  ASSERT_LT(want.first, want.second);
  EXPECT_NEAR(got.first, want.first, 1);
  EXPECT_NEAR(got.second, want.second, 1);
}

}  // namespace

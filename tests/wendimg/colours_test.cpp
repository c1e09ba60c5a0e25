#include "wendimg/colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {
const int apiup = (win__apistart(), 0);
int32_t rgba(int r, int g, int b, int a = 0) { return rgb__makea(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }
}  // namespace

TEST(colours, value_and_pixel_orders) {
  // Colour value: red low. Pixel value: blue low.
  EXPECT_EQ(rgb__make(0x11, 0x22, 0x33), 0x00332211);
  EXPECT_EQ(rgb__makepixel32(0x11, 0x22, 0x33, 0x44), 0x44112233u);
  EXPECT_EQ(rgb__swaprb(0x44332211), 0x44112233);
  EXPECT_EQ(rgb__swaprbalpha(0x44332211, 0x99), static_cast<int32_t>(0x99112233u));
  tcolor24 p;
  EXPECT_EQ(rgb__topixel24(rgb__make(1, 2, 3), p), 3);
  EXPECT_EQ(p.b, 3);
  EXPECT_EQ(p.g, 2);
  EXPECT_EQ(p.r, 1);
  EXPECT_EQ(rgb__frompixel24(p), rgb__make(1, 2, 3));
  EXPECT_EQ(rgb__fromgrey(7), 0x070707);
  const uint8_t bytes[3] = {5, 200, 9};
  EXPECT_EQ(rgb__maxchannelptr(bytes), 200);
  EXPECT_EQ(rgb__maxchannel(rgba(10, 20, 30, 255)), 30);  // the top byte is not a channel
  EXPECT_EQ(rgb__grey(rgb__make(10, 20, 31)), 20);
  EXPECT_EQ(rgb__resolve(0x123456), 0x123456);
}

TEST(colours, fromtext_by_length) {
  const int32_t def = 0x0BADBEEF;
  struct row {
    std::string text;
    int32_t expected;
  };
  const std::vector<row> rows = {
      {"#f00", rgba(255, 0, 0, 7)},          // # + 3 digits: the given alpha
      {"#0f08", rgba(0, 255, 0, 136)},       // # + 4 digits: alpha from the text
      {"#0f08x", rgba(0, 255, 0, 136)},      // length 6 still reads 4 digits
      {"#102030", rgba(0x10, 0x20, 0x30, 7)},
      {"#10203040", rgba(0x10, 0x20, 0x30, 0x40)},
      {"102030", rgba(0x10, 0x20, 0x30, 7)},
      {"1020304", rgba(0x10, 0x20, 0x30, 7)},  // length 7 reads 6 digits
      {"10203040", rgba(0x10, 0x20, 0x30, 0x40)},
      {"1f2e", rgba(0x11, 0xFF, 0x22, 0xEE)},
      {"abc", rgba(0xAA, 0xBB, 0xCC, 7)},
      {"zz0", rgba(0, 0, 0, 7)},  // a character that is no digit counts as 0
      {"ab", def},
      {"", def},
      {"NONE", 0x1FFFFFFF},
      {"Orange", rgba(255, 128, 0, 7)},
      {"WHITE", rgba(255, 255, 255, 7)},
  };
  for (const row& r : rows) EXPECT_EQ(rgb__fromtext(r.text, 7, def), r.expected) << r.text;
}

TEST(colours, hex_text) {
  std::string t;
  rgb__tohex(rgba(0x12, 0xAB, 0x0C, 0x77), true, t);
  EXPECT_EQ(t, "#12AB0C");
  rgb__tohex32(rgba(0x12, 0xAB, 0x0C, 0x77), false, t);
  EXPECT_EQ(t, "12AB0C77");
  rgb__hex6(false, t, 0x7ABCDEF);
  EXPECT_EQ(t, "ABCDEF");
  rgb__hex8(0x11223344, true, t);
  EXPECT_EQ(t, "#22334411");
  // Round trip through the text form.
  for (int32_t c : {0, 0x00FFFFFF, rgba(1, 2, 3), rgba(250, 128, 7)}) {
    rgb__tohex(c, true, t);
    EXPECT_EQ(rgb__fromtext(t, 0, -1), c);
  }
}

TEST(colours, mixing_rounds_ties_to_even) {
  EXPECT_EQ(rgb__mixpercent(50, 0, 0xFFFFFF), 0x808080);  // 127.5 -> 128
  EXPECT_EQ(rgb__mix(rgb__make(1, 3, 0), rgb__make(2, 4, 1), 0.5), rgb__make(2, 4, 0));  // 1.5->2, 3.5->4, 0.5->0
  EXPECT_EQ(rgb__mixpercent(100, 0, rgba(255, 255, 255, 9)), 0xFFFFFF);  // the top byte cleared
  EXPECT_EQ(rgb__mixpercent(-1, rgba(1, 2, 3, 9), 0), rgb__make(1, 2, 3));
  EXPECT_EQ(rgb__mixalpha(rgba(0, 0, 0, 0), rgba(0, 0, 0, 255), 0.5), rgba(0, 0, 0, 128));
  EXPECT_EQ(rgb__mixalpha(rgba(1, 2, 3, 4), 0, 0), rgba(1, 2, 3, 4));
  const tcolor24rgb m = rgb__mixto24(0.25, rgb__make(0, 100, 200), rgb__make(100, 100, 0));
  EXPECT_EQ(m.r, 25);
  EXPECT_EQ(m.g, 100);
  EXPECT_EQ(m.b, 150);
}

TEST(colours, scale_shade_invert_contrast) {
  const int32_t c = rgba(10, 200, 255, 0x40);
  EXPECT_EQ(rgb__scale(c, 255), c);
  EXPECT_EQ(rgb__scale(c, 256), c);
  EXPECT_EQ(rgb__scale(c, 0), rgba(0, 0, 0, 0x40));
  EXPECT_EQ(rgb__scale(c, 1000), rgba(13, 255, 255, 0x40));  // 357 x 10 >> 8 = 13; >= 65,536 gives 255

  EXPECT_EQ(rgb__shade(0xFFFFFF, 40), 0xD7D7D7);  // no visible change, so shaded the other way
  EXPECT_EQ(rgb__shadeex(0xFFFFFF, 40, false), 0xFFFFFF);
  EXPECT_EQ(rgb__shade(rgb__make(100, 100, 100), 40), rgb__make(140, 140, 140));
  EXPECT_EQ(rgb__shade(c, 0), c);
  // A shade far past a channel's range moves little compared with its size: shaded back instead.
  EXPECT_EQ(rgb__shade(0, 1000), 0);
  EXPECT_EQ(rgb__shadeex(0, 1000, false), 0xFFFFFF);
  EXPECT_EQ(rgb__shade(0xFFFFFF, -2147483647 - 1), 0xFFFFFF);

  EXPECT_EQ(rgb__invertgrey(0x808080, true), 0xFFFFFF);
  EXPECT_EQ(rgb__invertgrey(0x808080, false), 0x7F7F7F);
  EXPECT_EQ(rgb__invert(rgba(0, 10, 255, 0x33)), rgba(255, 245, 0, 0x33));
  EXPECT_TRUE(rgb__hascontrast(0, rgb__make(0, 0, 30), -1));
  EXPECT_FALSE(rgb__hascontrast(0, rgb__make(29, 29, 29), -1));
  EXPECT_EQ(rgb__ensurecontrast(rgb__make(20, 20, 20), 0, 30), rgb__make(235, 235, 235));
  EXPECT_EQ(rgb__halfcontrast(0xFFFFFF), 0x808080);
  EXPECT_EQ(rgb__halfcontrast(0), 0x808080);
  EXPECT_EQ(rgb__tint("PINK", 5), rgba(255, 226, 235, 5));
  EXPECT_EQ(rgb__tintbyname("nosuch"), rgb__make(230, 230, 230));
}

TEST(colours, recipe_bands) {
  const int32_t src = rgb__make(255, 0, 0), dst = rgb__make(0, 0, 255);
  struct band {
    int32_t length, first, second;
  };
  auto readall = [&](const std::string& recipe, int32_t size, int32_t s, int32_t d, int32_t& m) {
    std::vector<band> out;
    int32_t pos = 0, remaining = size, len = 0, a = 0, b = 0;
    m = -1;
    while (rgb__recipenext(pos, recipe, remaining, size, s, d, m, len, a, b)) out.push_back({len, a, b});
    return out;
  };
  int32_t m = 0;
  auto v = readall("50,s,d|,s,d", 10, src, dst, m);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].length, 5);
  EXPECT_EQ(v[0].first, src);
  EXPECT_EQ(v[0].second, dst);
  EXPECT_EQ(v[1].length, 5);

  // "x" swaps the colours for the rest of the recipe; "m" bands set m only; zero bands are skipped;
  // CR and LF separate bands too.
  v = readall("m3\r\n0,s,d|x,30,s,d|\n,1,w", 10, src, dst, m);
  EXPECT_EQ(m, 3);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].length, 3);
  EXPECT_EQ(v[0].first, dst);
  EXPECT_EQ(v[0].second, src);
  EXPECT_EQ(v[1].length, 7);
  EXPECT_EQ(v[1].first, dst);  // "1" is the source code: swapped
  EXPECT_EQ(v[1].second, 0xFFFFFF);

  // Items: two codes and a percent; the "no colour" source counts as white, destination as grey.
  v = readall(",sb50,jw", 4, 0x1FFFFFFF, 0x1FFFFFFF, m);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].first, 0x808080);   // white 50 % to black: 127.5 -> 128
  EXPECT_EQ(v[0].second, 0x7F7F7F);  // inverse of 0x808080 at 0 %
  EXPECT_EQ(v[0].length, 4);

  // Shares above 100 clamp; a band never exceeds what remains.
  v = readall("80,r,g|80,b,w", 10, src, dst, m);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].length, 8);
  EXPECT_EQ(v[0].first, 0x0000FF);
  EXPECT_EQ(v[1].length, 2);

  int32_t first = 0, last = 0;
  rgb__recipeendsof("m2|0,w,w|40,s,b|,g,d", 10, 0x123, src, dst, m, first, last);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(first, src);
  EXPECT_EQ(last, dst);
  rgb__recipeendsof("", 10, 0x123, src, dst, m, first, last);
  EXPECT_EQ(first, 0x123);
  EXPECT_EQ(last, 0x123);

  // The ends' "m" value is the last positive one met, wherever the bands without colours stand.
  struct mcase {
    const char* recipe;
    int32_t m;
  } mcases[] = {{"m24|m0", 24},          {"m24|m-5|,s,d", 24}, {"m0|m24", 24},      {"m7|m9", 9},
                {"m24|,s,d|m0|,s,d", 24}, {"m24\r\nm0\r\n", 24}, {"m0|m-1", 0},      {"m5|x|m0,s|m0", 5},
                {"m24|50,s,d|m12|50,s,d", 12}};
  for (const mcase& c : mcases) {
    rgb__recipeendsof(c.recipe, 10, 0x123, src, dst, m, first, last);
    EXPECT_EQ(m, c.m) << c.recipe;
  }
}

TEST(colours, recipe_ends_reads_the_gui_recipe_through_hooks) {
  int32_t m = 0, first = 0, last = 0;
  rgb__recipeends(0x55, 0, 0, m, first, last);  // no recipe: the default
  EXPECT_EQ(first, 0x55);
  static tstr8* recipe = nullptr;
  recipe = str__newtext("m4|,w,b");
  rgb__framerecipehook = [] { return recipe; };
  rgb__recipeends(0x55, 0, 0, m, first, last);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(first, 0xFFFFFF);
  EXPECT_EQ(last, 0);
  rgb__framerecipehook = nullptr;
  str__free(recipe);
}

TEST(colours, spectrum) {
  tcolor24 p;
  // Middle row of a 100-wide field at x = 0: position 0.01 gives green 0.01 x 6.25 x 255 = 15.94 -> 16.
  EXPECT_EQ(rgb__spectrum24(0, 50, 100, 100, p), 0xFF1000u);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 16);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(rgb__spectrum(0, 0, 100, 100, 0x80), 0x80FFFFFFu);  // top row is white
  EXPECT_EQ(rgb__spectrum(0, 99, 100, 100, 0), 0x050000u);       // near black: (1 - 49/50) x 255 = 5.1
  EXPECT_EQ(rgb__spectrum(5, 5, 0, 10, 3), 0x03FFFFFFu);
  // Coordinates outside clamp into the field.
  EXPECT_EQ(rgb__spectrum(-10, 50, 100, 100, 0), rgb__spectrum(0, 50, 100, 100, 0));
  // Across the middle row the hue runs through blue and back to near red.
  EXPECT_EQ(rgb__spectrum24(41, 50, 100, 100, p), 0x00FF87u);  // g = 0.42: blue (0.42 - 0.33) x 255 / 0.17 = 135
}

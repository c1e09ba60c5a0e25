// Blur and soften: pinned small cases worked out by hand, and a slow reference model compared pixel for
// pixel over a table of depths, areas, wrap, strengths, keys, neighbourhoods and transparent pixels.
#include "wendimg/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/imgtest.h"
#include "wendwin/binder.h"

namespace {

// A pixel as its channels: 8 bits {byte}; 24 bits {blue, green, red}; 32 bits {blue, green, red, alpha}.
struct tpx {
  int32_t v[4] = {0, 0, 0, 0};
  bool operator==(const tpx&) const = default;
};

int32_t channelsof(int32_t bits) { return bits / 8; }

std::vector<tpx> pixelsof(tobjectex* img) {
  const int32_t bits = img__bits(img);
  std::vector<tpx> out;
  for (int32_t y = 0; y < img__height(img); ++y)
    for (int32_t x = 0; x < img__width(img); ++x) {
      const uint32_t p = img__pixel32(img, y, x);  // blue low
      tpx t;
      for (int32_t c = 0; c < 4; ++c) t.v[c] = int32_t((p >> (8 * c)) & 255);
      if (bits == 8) t = tpx{{t.v[0], 0, 0, 0}};
      if (bits == 24) t.v[3] = 0;
      out.push_back(t);
    }
  return out;
}

// The rules written out plainly: every point within distance 2 is tested against the neighbourhood.
void model(std::vector<tpx>& px, int32_t w, int32_t h, int32_t bits, tarea a, bool wrap, int32_t strength,
           int32_t key, int32_t hood) {
  a.left = std::min(std::max(a.left, 0), w - 1);
  a.right = std::min(std::max(a.right, a.left), w - 1);
  a.top = std::min(std::max(a.top, 0), h - 1);
  a.bottom = std::min(std::max(a.bottom, a.top), h - 1);
  strength = std::min(std::max(strength, 0), 255);
  const int32_t n = channelsof(bits);
  // The key as channels in the pixel's own order.
  bool haskey = key != rgb__none;
  tpx k;
  if (key == -1) {
    k = px[0];
  } else if (bits == 8) {
    k.v[0] = key & 255;
  } else {
    k.v[0] = (key >> 16) & 255;
    k.v[1] = (key >> 8) & 255;
    k.v[2] = key & 255;
  }
  auto iskey = [&](const tpx& p) {
    if (!haskey) return false;
    for (int32_t c = 0; c < std::min(n, 3); ++c)
      if (p.v[c] != k.v[c]) return false;
    return true;
  };
  auto counts = [&](const tpx& p) { return !(bits == 32 && p.v[3] == 0) && !iskey(p); };
  const int32_t aw = a.right - a.left + 1, ah = a.bottom - a.top + 1;
  for (int32_t y = a.top; y <= a.bottom; ++y)
    for (int32_t x = a.left; x <= a.right; ++x) {
      tpx& me = px[size_t(y * w + x)];
      if (!counts(me)) continue;
      int64_t sum[4] = {0, 0, 0, 0};
      int64_t count = 0;
      for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
          const int32_t d = std::abs(dx) + std::abs(dy);
          const bool straight = dx == 0 || dy == 0;
          bool take = d == 0 || (straight && d == 1);
          if (straight && d == 2 && (hood == -1 || hood == 2)) take = true;
          if (!straight && d == 2 && hood > 0) take = true;
          if (!take) continue;
          int32_t sx = x + dx, sy = y + dy;
          if (wrap && sx < a.left) sx += aw;
          if (wrap && sx > a.right) sx -= aw;
          if (wrap && sy < a.top) sy += ah;
          if (wrap && sy > a.bottom) sy -= ah;
          if (sx < a.left || sx > a.right || sy < a.top || sy > a.bottom) continue;
          const tpx& q = px[size_t(sy * w + sx)];
          if (!counts(q)) continue;
          for (int32_t c = 0; c < n; ++c) sum[c] += q.v[c];
          ++count;
        }
      tpx out;
      for (int32_t c = 0; c < n; ++c) {
        const int32_t avg = int32_t(sum[c] / count);
        out.v[c] = (me.v[c] * (255 - strength) + avg * strength) / 255;
      }
      if (iskey(out)) {
        const int32_t red = bits == 8 ? 0 : 2;
        out.v[red] = k.v[red] == 0 ? 1 : k.v[red] - 1;
      }
      me = out;
    }
}

// An image of few distinct colours (so keys and repeats occur); 32-bit alpha is 0, 255 or in between.
tbasicimage* makeimage(int32_t bits, int32_t w, int32_t h, unsigned seed, bool holes) {
  std::mt19937 rng(seed);
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x102030, 0x405060, 0xFF0080, 0x01FE02, 0x808080};
  tbasicimage* img = img__new(bits, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t c = rng() % 3 == 0 ? (rng() & 0xFFFFFF) : colours[rng() % 7];
      uint32_t alpha = 255;
      if (holes) {
        const uint32_t r = rng() % 5;
        alpha = r == 0 ? 0 : r == 1 ? rng() % 256 : 255;
      }
      img__setpixel(img, y, x, c | (alpha << 24));
    }
  return img;
}

TEST(blur, matchesthereferencemodel) {
  struct tcase {
    int32_t bits, w, h;
    tarea area;
    bool wrap;
    int32_t strength, key, hood;
    bool holes;
  };
  const tarea all = area__max();
  const tcase cases[] = {
      {24, 9, 7, all, false, 255, rgb__none, -1, false},
      {24, 9, 7, all, true, 255, rgb__none, -1, false},
      {32, 9, 7, all, true, 128, rgb__none, -1, true},
      {32, 12, 5, all, false, 255, -1, 0, true},
      {8, 6, 5, tarea{1, 1, 4, 3}, true, 200, 0x808080, 0, false},
      {8, 7, 7, all, false, 255, -1, 2, false},
      {24, 8, 8, tarea{2, 0, 5, 7}, true, 255, -1, 1, false},
      {24, 10, 6, tarea{-5, -5, 100, 2}, false, 300, 0x405060, -1, false},
      {32, 5, 5, all, true, 77, 0x000000, 2, true},
      {24, 6, 6, all, true, 255, 0xFFFFFF, 3, false},
      {8, 6, 4, all, true, 90, rgb__none, -2, false},
      {24, 2, 9, all, true, 255, rgb__none, -1, false},  // wrap across an area narrower than the reach
      {32, 1, 6, tarea{0, 2, 0, 4}, true, 255, rgb__none, 2, true},
      {24, 7, 3, tarea{6, 2, 3, 1}, false, 255, rgb__none, -1, false},  // right and bottom before left and top
  };
  unsigned seed = 1;
  for (const tcase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits " << c.bits << " " << c.w << "x" << c.h << " wrap " << c.wrap
                                    << " strength " << c.strength << " key " << c.key << " hood " << c.hood);
    tbasicimage* img = makeimage(c.bits, c.w, c.h, seed++, c.holes);
    std::vector<tpx> want = pixelsof(img);
    model(want, c.w, c.h, c.bits, c.area, c.wrap, c.strength, c.key, c.hood);
    ASSERT_TRUE(img__blurarea(img, c.area, c.wrap, c.strength, c.key, c.hood));
    const std::vector<tpx> got = pixelsof(img);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "pixel " << i;
    obj__freeandnil(img);
  }
}

TEST(blur, pinnedcases) {
  // 8-bit 3 x 3 of 10 .. 90: the top-left pixel without wrap averages itself, the two to its right and
  // the two below (170 / 5); with wrap also the four from the opposite edges (330 / 9).
  for (bool wrap : {false, true}) {
    tbasicimage* img = img__new8(3, 3);
    for (int32_t i = 0; i < 9; ++i) img__setpixel(img, i / 3, i % 3, uint32_t(10 * (i + 1)) * 0x010101u);
    ASSERT_TRUE(img__blurwith(img, wrap, 255, rgb__none));
    EXPECT_EQ(img__pixel(img, 0, 0) & 255, wrap ? 36 : 34);
    obj__freeandnil(img);
  }

  // A 1 x 1 image keeps its pixel at every depth, wrapped or not; strength 0 changes nothing.
  for (int32_t bits : {8, 24, 32}) {
    for (bool wrap : {false, true}) {
      tbasicimage* one = img__new(bits, 1, 1);
      img__setpixel(one, 0, 0, 0x80123456u);
      const uint32_t before = img__pixel32(one, 0, 0);
      EXPECT_TRUE(img__blurwith(one, wrap, 255, rgb__none));
      EXPECT_EQ(img__pixel32(one, 0, 0), before);
      obj__freeandnil(one);
    }
    tbasicimage* img = makeimage(bits, 8, 8, 99, bits == 32);
    const std::vector<tpx> before = pixelsof(img);
    EXPECT_TRUE(img__blurwith(img, true, 0, rgb__none));
    EXPECT_TRUE(pixelsof(img) == before);
    EXPECT_TRUE(img__blurwith(img, true, -20, rgb__none));
    EXPECT_TRUE(pixelsof(img) == before);
    obj__freeandnil(img);
  }

  // A fully transparent pixel stays as it was and does not darken its neighbours.
  tbasicimage* rgba = img__new32(3, 1);
  img__setpixel(rgba, 0, 0, 0xFFFF0000u);
  img__setpixel(rgba, 0, 1, 0x00000000u);
  img__setpixel(rgba, 0, 2, 0xFFFF0000u);
  ASSERT_TRUE(img__blur(rgba));
  EXPECT_EQ(img__pixel32(rgba, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(img__pixel32(rgba, 0, 1), 0x00000000u);
  EXPECT_EQ(img__pixel32(rgba, 0, 2), 0xFFFF0000u);
  obj__freeandnil(rgba);

  // Key 60: the first pixel averages 50 and 70 to the key and becomes 59; the key pixel stays; the
  // last pixel then sees the softened 59 (70 + 59) / 2.
  tbasicimage* grey = img__new8(3, 1);
  for (int32_t x = 0; x < 3; ++x) img__setpixel(grey, 0, x, uint32_t(50 + 10 * x) * 0x010101u);
  ASSERT_TRUE(img__blurwith(grey, false, 255, 60));
  EXPECT_EQ(img__pixel(grey, 0, 0) & 255, 59);
  EXPECT_EQ(img__pixel(grey, 0, 1) & 255, 60);
  EXPECT_EQ(img__pixel(grey, 0, 2) & 255, 64);
  obj__freeandnil(grey);

  // Key -1 (the top-left colour): no pixel that was not the key ends with the key colour; red 0 keys
  // substitute red 1.
  for (uint32_t keycolour : {0x00000000u, 0x00102030u}) {
    // Colours one step around the key, so that many averages land on it.
    std::mt19937 rng(keycolour + 5);
    tbasicimage* img = img__new24(16, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        uint32_t p = 0;
        for (int32_t c = 0; c < 3; ++c) {
          const int32_t v = int32_t((keycolour >> (8 * c)) & 255) + int32_t(rng() % 3) - 1;
          p |= uint32_t(std::clamp(v, 0, 255)) << (8 * c);
        }
        img__setpixel(img, y, x, p);
      }
    img__setpixel(img, 0, 0, keycolour);
    std::vector<bool> waskey;
    for (int32_t i = 0; i < 256; ++i) waskey.push_back((img__pixel32(img, i / 16, i % 16) & 0xFFFFFF) == keycolour);
    ASSERT_TRUE(img__blurwith(img, true, 255, -1));
    int32_t substitutes = 0;
    for (int32_t i = 0; i < 256; ++i) {
      const uint32_t p = img__pixel32(img, i / 16, i % 16) & 0xFFFFFF;
      if (!waskey[size_t(i)]) {
        EXPECT_NE(p, keycolour) << i;
      }
      const uint32_t red = (keycolour >> 16) & 255;
      if (p == ((keycolour & 0x00FFFF) | ((red == 0 ? 1 : red - 1) << 16))) ++substitutes;
    }
    EXPECT_GT(substitutes, 0);
    obj__freeandnil(img);
  }

  // The padded-row and device-bitmap classes blur like the plain one.
  tbasicimage* plain = makeimage(32, 9, 6, 42, true);
  trawimage* raw = img__newraw32(1, 1);
  twinbmp* win = img__newwin32(1, 1);
  ASSERT_TRUE(img__copyinto(plain, raw));
  ASSERT_TRUE(img__copyinto(plain, win));
  ASSERT_TRUE(pixelsof(raw) == pixelsof(plain));
  ASSERT_TRUE(pixelsof(win) == pixelsof(plain));
  for (tobjectex* o : {static_cast<tobjectex*>(plain), static_cast<tobjectex*>(raw), static_cast<tobjectex*>(win)})
    ASSERT_TRUE(img__blurwith(o, true, 180, -1));
  EXPECT_TRUE(pixelsof(raw) == pixelsof(plain));
  EXPECT_TRUE(pixelsof(win) == pixelsof(plain));
  obj__freeandnil(plain);
  obj__freeandnil(raw);
  obj__freeandnil(win);

  // Only 8-, 24- and 32-bit images.
  tbasicimage* deep = img__new(16, 4, 4);
  EXPECT_FALSE(img__blur(deep));
  EXPECT_FALSE(img__blur(nullptr));
  obj__freeandnil(deep);
}

}  // namespace

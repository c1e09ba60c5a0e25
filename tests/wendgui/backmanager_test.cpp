// The background manager: tint and weight arithmetic against a slow reference, the picture cache
// keys, the animation sequences under the fake clock, the custom slots, and the presented frame
// with a background under the controls.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "platform/core/pathmap.h"
#include "platform/core/testing_user.h"
#include "wendgui/guitest.h"
#include "wendgui/backmanager.h"
#include "wendgui/backstyles.h"
#include "wendgui/clipboard.h"
#include "wendgui/dialogs.h"
#include "wendgui/factories.h"
#include "wendgui/looks.h"
#include "wendgui/pickers.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendio/files.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/storage.h"

namespace {

// ---- the slow reference: one pixel as the tint rules state it, in wide integers -------------------

struct px {
  int64_t b, g, r, a;
};

px reftint(px in, int64_t e, int64_t hover, int64_t weight) {
  const int64_t d = (in.a * weight) / 256;
  px out{0, 0, 0, 255 - d};
  const int64_t m = std::max({in.r, in.g, in.b});
  const int64_t hb = (hover >> 16) & 255, hg = (hover >> 8) & 255, hr = hover & 255;
  if (e == 255) {
    out.b = in.b * d / 256;
    out.g = in.g * d / 256;
    out.r = in.r * d / 256;
  } else if (e >= 0) {
    const int64_t grey = d * m * (255 - e) / 65536;
    out.b = grey + in.b * d * e / 65536;
    out.g = grey + in.g * d * e / 65536;
    out.r = grey + in.r * d * e / 65536;
  } else {
    const int64_t grey = d * m * (e + 255) * (e + 255) / 16777216;
    out.b = grey + hb * d * m * (-e) / 16777216;
    out.g = grey + hg * d * m * (-e) / 16777216;
    out.r = grey + hr * d * m * (-e) / 16777216;
  }
  return out;
}

px tintof(px in, int32_t e, int32_t hover, int32_t weight) {
  uint8_t s[4] = {(uint8_t)in.b, (uint8_t)in.g, (uint8_t)in.r, (uint8_t)in.a}, d[4] = {};
  back__tintpixel(s, d, e, hover, weight);
  return px{d[0], d[1], d[2], d[3]};
}

bool operator==(const px& x, const px& y) { return x.b == y.b && x.g == y.g && x.r == y.r && x.a == y.a; }
std::ostream& operator<<(std::ostream& o, const px& p) {
  return o << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

TEST(BackgroundTint, KnownPixelsAndEveryLevelMatchTheReference) {
  // A known pixel (red 200, green 100, blue 50, opaque) at full weight: the coverage is 254.
  const px in{50, 100, 200, 255};
  EXPECT_EQ(tintof(in, 255, 0, 255), (px{49, 99, 198, 1}));          // the picture's own colours
  EXPECT_EQ(tintof(in, 0, 0, 255), (px{197, 197, 197, 1}));          // grey of the brightest channel
  EXPECT_EQ(tintof(in, -255, 0x0000FF, 255), (px{0, 0, 196, 1}));    // pure hover colour (red)
  EXPECT_EQ(tintof(in, 128, 0, 255), (px{122, 147, 197, 1}));
  EXPECT_EQ(tintof(in, -128, 0x785028, 255), (px{94, 79, 63, 1}));  // hover blue 120, red 40
  // Every level against the reference, over pixels that reach the largest products (white under a
  // white hover at full weight overflows signed 32-bit arithmetic).
  const px pixels[] = {{0, 0, 0, 255},     {255, 255, 255, 255}, {50, 100, 200, 255}, {255, 0, 0, 128},
                       {17, 230, 99, 0},   {1, 2, 3, 1},         {255, 255, 255, 254}, {90, 90, 91, 200}};
  const int32_t hovers[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x3080C0};
  for (const px& p : pixels)
    for (int32_t e = -255; e <= 255; e += (e > -250 && e < 250) ? 17 : 1)
      for (int32_t weight : {1, 64, 100, 220, 255})
        for (int32_t hover : hovers) {
          const px want = reftint(p, e, hover, weight);
          ASSERT_EQ(tintof(p, e, hover, weight), want) << p << " e " << e << " weight " << weight << " hover " << hover;
          // The composition adds the channel to in * alpha / 256: it never passes 255.
          ASSERT_LE(255 * want.a / 256 + std::max({want.b, want.g, want.r}), 255);
        }
}

TEST(BackgroundTint, LayerWeightAndOffsetWrap) {
  struct row {
    int32_t strength, fade, fwobble, weight;
  } rows[] = {
      {100, 255, 0, 100}, {150, 255, 0, 150}, {220, 255, 0, 220}, {255, 255, 0, 255}, {0, 255, 0, 0},
      {100, 100, 0, 39},  // 100 x 100 / 255 = 39.2
      {51, 128, 0, 26},   // 25.6
      {255, 255, 51, 51},  {200, 255, -3, 200},
  };
  for (const row& r : rows)
    EXPECT_EQ(back__layerweight(r.strength, r.fade, r.fwobble), r.weight) << r.strength << " " << r.fade;
  // Offsets outside 0..tile come back by whole tiles, with division toward zero.
  struct wrap {
    int32_t v, tile, out;
  } wraps[] = {{0, 7, 0}, {7, 7, 7}, {8, 7, 1}, {15, 7, 1}, {-1, 7, 6}, {-7, 7, 7}, {-8, 7, 6}, {-15, 7, 6}};
  for (const wrap& w : wraps) EXPECT_EQ(back__wrapoffset(w.v, w.tile), w.out) << w.v;
}

// ---- the manager in a window system -----------------------------------------------------------------

std::string& backinfo() {
  static std::string s;
  return s;
}

class Background : public PaintedWindowTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!img__started()) img__start();
    jpg__start();
    back__testreset();
    back__buildstyles();
    backinfo().clear();
    app__hooktable t = app__hooks();
    t.infoapp = [](const std::string& key, std::string& v) {
      if (key == "back.name") v = backinfo();
    };
    app__sethooks(t);
    appbusy = false;
    appbusyuntil = 0;
    openwindow(200, 150, {{"round", "0"}, {"32bit", "1"}, {"brightness", "100"}, {"scalemode", "3"},
                          {"safestrength", "1"}, {"backname", "None"}, {"realtimehelp", "1"}});
  }
  void TearDown() override {
    obj__freeandnil(sys);
    gui__backhooks = gui__backgroundhooks{};
    app__hooktable t = app__hooks();
    t.infoapp = nullptr;
    app__sethooks(t);
    PaintedWindowTest::TearDown();
  }
  tbackgroundmanager* bm() { return sys->backgroundmanager; }
  void set(int32_t type, int32_t v) { back__setvalue(type, bm()->effectivestyle, v, true); }
  void select(const std::string& name) {
    bm()->selectname(name);
    ASSERT_EQ(bm()->effectivestyle, bm()->indexof(name)) << name;
    bm()->reload();
  }
  static std::string customfile(int32_t slot) {
    std::string folder;
    app__settingsfolder(true, folder);
    return folder + "background" + std::to_string(slot) + ".img32";
  }
  // Writes a custom slot's picture: w x h pixels in `cells` cells, each pixel from the function
  // (blue, green, red, alpha).
  static void writecustom(int32_t slot, int32_t w, int32_t h, int32_t cells, const std::function<px(int32_t, int32_t)>& f) {
    trawimage* im = obj__make<trawimage>();
    ASSERT_TRUE(im->setformat(32, w, h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        px p = f(x, y);
        uint8_t* d = im->row(y) + x * 4;
        d[0] = (uint8_t)p.b, d[1] = (uint8_t)p.g, d[2] = (uint8_t)p.r, d[3] = (uint8_t)p.a;
      }
    im->ai.count = cells;
    std::string error;
    ASSERT_TRUE(img__tofile(im, customfile(slot), "img32", error)) << error;
    obj__freeandnil(im);
  }
  // One animation step at the interval the last step asked for.
  void step() {
    advance(std::max<int64_t>(bm()->nextstep - time__ms64(), 0));
    bm()->step();
  }
};

TEST_F(Background, SelectionResolvesDefaultAndOutOfRangeIndexes) {
  // The "Default" entry (as the options list picks it, by index) shows the style the program
  // names, and stays the selection; the name "default" itself stands for that style.
  backinfo() = "Clouds";
  select("Fuzz");
  bm()->select(0);
  std::string name;
  bm()->selectedname(name);
  EXPECT_EQ(name, "Default");
  EXPECT_EQ(bm()->effectivestyle, bm()->indexof("Clouds"));
  EXPECT_EQ(bm()->indexof("DEFAULT"), bm()->indexof("Clouds"));
  EXPECT_EQ(bm()->picturekey, "");  // the picture reloads at the next paint
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Clouds");
  EXPECT_EQ(bm()->picturewidth, 1228);
  EXPECT_EQ(bm()->pictureheight, 540);
  EXPECT_TRUE(bm()->picturevalid);
  // "Default" standing for itself, a name not in the table and indexes outside it all show nothing.
  backinfo() = "Default";
  bm()->select(5);
  bm()->selectname("default");
  EXPECT_EQ(bm()->effectivestyle, 0);
  bm()->selectname("no such style");
  EXPECT_EQ(bm()->selectedstyle, 0);
  select("Fuzz");
  EXPECT_TRUE(bm()->picturevalid);
  bm()->select(500);
  EXPECT_EQ(bm()->selectedstyle, 199);
  bm()->reload();
  EXPECT_FALSE(bm()->picturevalid);  // an empty slot shows nothing, not the picture before it
  bm()->select(-4);
  EXPECT_EQ(bm()->selectedstyle, 0);
  bm()->name(500, name);
  EXPECT_EQ(name, "");
  EXPECT_TRUE(bm()->iscustomindex(bm()->indexof("Custom 4")));
  EXPECT_FALSE(bm()->iscustomindex(bm()->indexof("Fuzz")));
  EXPECT_EQ(bm()->count(), 93);
  // A manager without a window system says so and still works.
  tbackgroundmanager* orphan = obj__make<tbackgroundmanager>(nullptr);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(gui__testerrors(), (std::vector<std::string>{"Gui in tbackgroundmanager.create must not be nil."}));
  orphan->selectname("Fuzz");
  orphan->reload();
  EXPECT_TRUE(orphan->picturevalid);
  advance(1000);
  orphan->step();
  obj__freeandnil(orphan);
}

TEST_F(Background, EveryTextureLoadsAsAValid32BitPicture) {
  for (const char* name : {"Fuzz", "Plaster", "Stone", "Balls", "Pitted", "Vain", "Ivy", "Swell", "Metal", "Clouds"}) {
    select(name);
    bm()->reload();
    EXPECT_TRUE(bm()->picturevalid) << name;
    EXPECT_EQ(bm()->picture->bits, 32) << name;
    tbackgroundlayer l;
    EXPECT_TRUE(bm()->preparepaint(l)) << name;
  }
}

TEST_F(Background, CacheKeysFollowTheStyleFlags) {
  select("Fuzz");
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Fuzz");
  select("Random Color");
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Random Color|w_1920|h_1080|a_0");
  const int32_t id = bm()->pictureid;
  bm()->reload();
  EXPECT_EQ(bm()->pictureid, id);  // same key: nothing reloads
  bm()->changecounter = 2147483647;
  num__incwrap(bm()->changecounter);
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Random Color|w_1920|h_1080|a_0");
  bm()->changecounter = 7;
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Random Color|w_1920|h_1080|a_7");
  EXPECT_NE(bm()->pictureid, id);
  select("Gradient-Line Red");
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Gradient-Line Red|w_1920|h_1080|s_1000");
  EXPECT_EQ(bm()->picturewidth, 1920);
  EXPECT_EQ(bm()->pictureheight, 2);
  select("Gradient Blue (Static)");
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Gradient Blue (Static)|w_1920|h_1080");
  EXPECT_EQ(bm()->pictureheight, 1080);
  // A custom slot without its file leaves a 1 x 1 picture that is never drawn.
  select("Custom 2");
  bm()->reload();
  EXPECT_EQ(bm()->picturekey, "Custom 2");
  EXPECT_FALSE(bm()->picturevalid);
  tbackgroundlayer l;
  EXPECT_FALSE(bm()->preparepaint(l));
}

TEST_F(Background, LayerWeightFollowsStrengthAndTheSafeLimit) {
  writecustom(1, 4, 4, 1, [](int32_t x, int32_t y) { return px{x * 60, y * 60, 200, 255}; });
  select("Custom 1");
  struct row {
    int32_t strength;
    const char* safe;
    int32_t fade;
    bool drawn;
    int32_t weight;
  } rows[] = {
      {150, "1", 255, true, 100}, {150, "0", 255, true, 150}, {220, "0", 255, true, 220},
      {220, "1", 100, true, 39},  {0, "0", 255, false, 0},    {1, "1", 100, false, 0},  // weight rounds to 0
  };
  for (const row& r : rows) {
    settings()["safestrength"] = r.safe;
    set(back__strength, r.strength);
    bm()->fade = r.fade;
    tbackgroundlayer l;
    EXPECT_EQ(bm()->preparepaint(l), r.drawn) << r.strength << " safe " << r.safe;
    if (r.drawn) {
      EXPECT_EQ(l.weight, r.weight) << r.strength << " safe " << r.safe;
    }
  }
}

TEST_F(Background, TintingIsCachedPerCell) {
  writecustom(1, 6, 2, 3, [](int32_t x, int32_t y) { return px{x * 40, y * 100, 90, 255}; });
  select("Custom 1");
  tbackgroundlayer l;
  ASSERT_TRUE(bm()->preparepaint(l));
  EXPECT_EQ(l.tilewidth, 2);
  EXPECT_EQ(l.framecount, 3);
  const int32_t passes = bm()->tintpasses;
  // Scrolling, wobbling and another paint only shift the same tinted cell.
  bm()->hoffset = 1;
  bm()->hwobble_ = 3;
  ASSERT_TRUE(bm()->preparepaint(l));
  EXPECT_EQ(bm()->tintpasses, passes);
  // A new colorise level, hover colour, weight or cell tints again, once.
  set(back__colorise, 0);
  bm()->preparepaint(l);
  EXPECT_EQ(bm()->tintpasses, passes + 1);
  standardset.hovercolor ^= 0x102030;
  bm()->preparepaint(l);
  bm()->preparepaint(l);
  EXPECT_EQ(bm()->tintpasses, passes + 2);
  set(back__strength, 40);
  bm()->preparepaint(l);
  EXPECT_EQ(bm()->tintpasses, passes + 3);
  bm()->cell = 2;
  bm()->preparepaint(l);
  EXPECT_EQ(l.frame, 2);
  EXPECT_EQ(bm()->tintpasses, passes + 4);
  bm()->cell = 0;
  bm()->preparepaint(l);
  EXPECT_EQ(bm()->tintpasses, passes + 4);
  // The two cells tinted last hold exactly the reference tint of the picture.
  const int32_t e = 0;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x : {0, 1, 4, 5}) {
      const uint8_t* s = bm()->picture->row(y) + x * 4;
      const uint8_t* d = bm()->tinted->row(y) + x * 4;
      const px want = reftint(px{s[0], s[1], s[2], s[3]}, e, standardset.hovercolor, l.weight);
      EXPECT_EQ((px{d[0], d[1], d[2], d[3]}), want) << x << "," << y;
    }
}

TEST_F(Background, ScrollSequencesWrapAtTheCellEdge) {
  struct row {
    int32_t width, height, hstep, vstep;
    std::vector<int32_t> h, v;  // offsets after each step
  } rows[] = {
      {207, 2, 1, 0, {1, 2, 3}, {0, 0, 0}},
      {207, 2, -1, 0, {206, 205, 204}, {0, 0, 0}},
      {3, 2, -1, -5, {2, 1, 3, 2, 1, 3}, {1, 2, 1, 2, 1, 2}},
      {3, 4, 2, 3, {2, 1, 0, 2}, {3, 2, 1, 0}},
      {5, 2, 200, 0, {0, 0}, {0, 0}},
  };
  for (const row& r : rows) {
    writecustom(1, r.width, r.height, 1, [](int32_t x, int32_t) { return px{x, 0, 0, 255}; });
    select("Fuzz");
    select("Custom 1");
    set(back__speed, 20);
    set(back__hstep, r.hstep);
    set(back__vstep, r.vstep);
    bm()->picturekey.clear();
    bm()->reload();
    step();  // after a reload a step only schedules
    EXPECT_EQ(bm()->hoffset, 0);
    for (size_t i = 0; i < r.h.size(); ++i) {
      step();
      EXPECT_EQ(bm()->hoffset, r.h[i]) << r.width << " step " << i;
      EXPECT_EQ(bm()->voffset, r.v[i]) << r.height << " step " << i;
    }
  }
  // The long runs: a 207-wide cell with hstep -1 goes 206 .. 1, 207, 206; with +1 it goes .. 206, 0.
  writecustom(1, 207, 2, 1, [](int32_t x, int32_t) { return px{x, 0, 0, 255}; });
  for (int32_t dir : {-1, 1}) {
    bm()->picturekey.clear();
    bm()->reload();
    set(back__hstep, dir);
    set(back__vstep, 0);
    step();
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 208; ++i) {
      step();
      seen.push_back(bm()->hoffset);
    }
    if (dir < 0) {
      EXPECT_EQ(seen[205], 1);
      EXPECT_EQ(seen[206], 207);
      EXPECT_EQ(seen[207], 206);
    } else {
      EXPECT_EQ(seen[205], 206);
      EXPECT_EQ(seen[206], 0);
      EXPECT_EQ(seen[207], 1);
    }
  }
  // hstep 207 drawn: an offset on the cell edge lays the layer like offset 0.
  bm()->hoffset = 207;
  tbackgroundlayer l;
  ASSERT_TRUE(bm()->preparepaint(l));
  EXPECT_EQ(l.x, 0);
  bm()->hoffset = 5;
  ASSERT_TRUE(bm()->preparepaint(l));
  EXPECT_EQ(l.x, 202);
}

TEST_F(Background, WobbleStaysInRangeAndWrapsTheLayer) {
  writecustom(1, 10, 6, 1, [](int32_t x, int32_t) { return px{x, 0, 0, 255}; });
  select("Custom 1");
  set(back__speed, 30);
  set(back__hstep, 0);
  set(back__vstep, 0);
  set(back__hwobble, 25);
  set(back__vwobble, 3);
  set(back__fwobble, 9);
  step();
  std::set<int32_t> hs;
  for (int32_t i = 0; i < 400; ++i) {
    step();
    ASSERT_GE(bm()->hwobble_, -12);
    ASSERT_LE(bm()->hwobble_, 12);
    ASSERT_GE(bm()->vwobble_, -1);
    ASSERT_LE(bm()->vwobble_, 1);
    ASSERT_GE(bm()->fwobble_, -4);
    ASSERT_LE(bm()->fwobble_, 4);
    hs.insert(bm()->hwobble_);
    EXPECT_EQ(bm()->hoffset, 0);
    tbackgroundlayer l;
    if (!bm()->preparepaint(l)) continue;  // a fade wobble of 1..4 can round the weight to 0
    ASSERT_GE(l.x, 0);
    ASSERT_LE(l.x, 10);
    ASSERT_GE(l.y, 0);
    ASSERT_LE(l.y, 6);
    EXPECT_EQ(l.x, back__wrapoffset(10 + bm()->hwobble_, 10));
  }
  EXPECT_EQ(hs.size(), 25u);  // every value of the range turns up
  // Switching the wobble off puts everything back at rest on the next step.
  set(back__hwobble, 0);
  set(back__vwobble, 0);
  set(back__fwobble, 0);
  set(back__speed, 0);
  bm()->repaint = false;
  step();
  EXPECT_EQ(bm()->hwobble_ | bm()->vwobble_ | bm()->fwobble_, 0);
  EXPECT_TRUE(bm()->repaint);
}

TEST_F(Background, FadeRunsBetween100And255) {
  writecustom(1, 4, 4, 1, [](int32_t, int32_t) { return px{9, 9, 9, 255}; });
  select("Custom 1");
  set(back__speed, 10);
  set(back__hstep, 0);
  set(back__fstep, 50);
  step();
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 9; ++i) {
    step();
    seen.push_back(bm()->fade);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{255, 205, 155, 105, 100, 150, 200, 250, 255}));
}

TEST_F(Background, SchedulingAndBusyMode) {
  writecustom(1, 8, 8, 1, [](int32_t x, int32_t) { return px{x, 0, 0, 255}; });
  select("Custom 1");
  struct row {
    int32_t speed, hstep;
    int64_t interval;
    bool busy, moves;
  } rows[] = {
      {60, 1, 17, true, true},   {11, 1, 91, true, true},  {10, 1, 100, false, true},
      {16, 1, 62, true, true},  // 62.5 rounds to even
      {0, 1, 1000, false, false}, {20, 0, 1000, false, false},
  };
  for (const row& r : rows) {
    set(back__speed, r.speed);
    set(back__hstep, r.hstep);
    bm()->picturekey.clear();
    bm()->reload();
    appbusy = false;
    appbusyuntil = 0;
    bm()->step();
    EXPECT_EQ(bm()->nextstep - time__ms64(), r.interval) << r.speed;
    EXPECT_EQ(app__isbusy(), r.busy) << r.speed;
    EXPECT_FALSE(bm()->due());
    step();
    step();
    EXPECT_EQ(bm()->hoffset != 0, r.moves) << r.speed;
  }
  // A window being moved holds the animation.
  set(back__speed, 20);
  set(back__hstep, 1);
  step();
  const int32_t h = bm()->hoffset;
  sys->movingwindow = 0;
  advance(1000);
  bm()->step();
  EXPECT_EQ(bm()->hoffset, h);
  sys->movingwindow = -1;
  bm()->step();
  EXPECT_EQ(bm()->hoffset, h + 1);
}

TEST_F(Background, ChangeRateFiresAndAdvancesTheCell) {
  writecustom(1, 6, 2, 3, [](int32_t x, int32_t) { return px{x * 40, 0, 0, 255}; });
  select("Custom 1");
  set(back__speed, 20);
  set(back__hstep, 0);
  set(back__crate, 10);
  bm()->picturekey.clear();
  bm()->reload();
  ASSERT_EQ(bm()->cellcount, 3);
  step();
  std::vector<int32_t> fired, cells;
  for (int32_t i = 1; i <= 33; ++i) {
    const int32_t before = bm()->changecounter;
    step();
    if (bm()->changecounter != before) {
      fired.push_back(i);
      cells.push_back(bm()->cell);
      EXPECT_TRUE(bm()->changed(false));
    }
  }
  EXPECT_EQ(fired, (std::vector<int32_t>{10, 21, 32}));
  EXPECT_EQ(cells, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_TRUE(bm()->changed(true));
  EXPECT_FALSE(bm()->changed_);
  EXPECT_FALSE(bm()->changed(false));
}

TEST_F(Background, ValueChangesAreNoticedOnce) {
  select("Fuzz");
  bm()->changed(true);
  EXPECT_FALSE(bm()->changed(false));
  set(back__hwobble, 4);
  EXPECT_TRUE(bm()->valueschanged(false));
  EXPECT_TRUE(bm()->changed(true));
  EXPECT_FALSE(bm()->changed(true));
  EXPECT_EQ(bm()->valuestext, "55|-100|20|1|4|1|0|0|0|0|");  // strength, colorise, speed, hstep, hwobble, ...
}

// The value sliders of the options page: a slider names its value; a change is stored at once.
struct slider : tbasiccontrol {
  int32_t tag = 0;
  tbackgroundmanager* owner = nullptr;
  tfactoryargs args;
  const char* classname() const override { return "tsimpleint"; }
};

tbasiccontrol* makeslider(tbasiccontrol* parent, const tfactoryargs& args) {
  auto* s = new slider();
  s->create(parent);
  s->args = args;
  return s;
}

TEST_F(Background, NewSlidersAndTheirVisibility) {
  EXPECT_EQ(bm()->newslider(nullptr, "strength"), nullptr);
  gui__registercontrolclass("tsimpleint", &makeslider);
  gui__backhooks.linkslider = [](tbasiccontrol* c, int32_t tag, tbackgroundmanager* m) {
    static_cast<slider*>(c)->tag = tag;
    static_cast<slider*>(c)->owner = m;
  };
  gui__backhooks.slidertag = [](tbasiccontrol* c) { return static_cast<slider*>(c)->tag; };
  struct row {
    const char* name;
    const char* caption;
    int32_t lo, hi;
    const char* help;
  } rows[] = {
      {"hstep", "Horizontal Scroll", -200, 200,
       "Background Animation | Scroll the background image left(-) or right(+) | Set a large scroll value for swift "
       "movement | Value range is from 0px (off) to +/-100px (fast)"},
      {"Speed", "Speed", 0, 60, "Speed | Background animation rate | Value range is from 0fps (static) to 60fps (fast)"},
      {"crate", "Change Rate", 0, 100, "Adjust change rate"},
      {"nonsense", "Strength", 0, 220,
       "Background Image Strength | Defines how much of the background image shows into the GUI | A strength over a "
       "100 is limited by default as the GUI may be hard to read | To remove this restriction unselect the \"Safe "
       "Background Strength\" option under the \"Settings\" tab | At anytime you can press the \"F2\" key to restore "
       "defaults"},
  };
  std::vector<slider*> made;
  for (const row& r : rows) {
    auto* s = static_cast<slider*>(bm()->newslider(main, r.name));
    ASSERT_NE(s, nullptr) << r.name;
    made.push_back(s);
    EXPECT_EQ(s->args.caption, r.caption);
    EXPECT_EQ(s->args.help2, r.help);
    EXPECT_EQ(s->args.minimum, r.lo);
    EXPECT_EQ(s->args.maximum, r.hi);
    EXPECT_EQ(s->args.value, 0);
    EXPECT_EQ(s->valuename, r.name);
    EXPECT_EQ(s->tag, 100);
    EXPECT_EQ(s->owner, bm());
  }
  // Only the shown style's adjustable values keep their sliders; a name that is no value is left.
  select("Pitted 4");
  EXPECT_TRUE(bm()->syncsliders(main));
  EXPECT_EQ(std::vector<bool>({made[0]->visible, made[1]->visible, made[2]->visible, made[3]->visible}),
            std::vector<bool>({false, false, false, true}));
  EXPECT_FALSE(bm()->syncsliders(main));
  select("Random Color");
  EXPECT_TRUE(bm()->syncsliders(main));
  EXPECT_EQ(std::vector<bool>({made[0]->visible, made[1]->visible, made[2]->visible}),
            std::vector<bool>({false, true, true}));
  // A slider without the background tag is not touched.
  made[1]->tag = 7;
  select("Pitted 4");
  bm()->syncsliders(main);
  EXPECT_TRUE(made[1]->visible);
  EXPECT_FALSE(bm()->syncsliders(nullptr));
  gui__clearcontrolclasses();
}

TEST_F(Background, SlidersReadAndStoreTheEffectiveStylesValues) {
  select("Fuzz");
  auto* s = new slider();
  s->create(main);
  int32_t v = -1;
  struct row {
    const char* valuename;
    int32_t value, def;
  } rows[] = {{"strength", 55, 55}, {"Colorise", -100, -100}, {"crate", 0, 0}, {"bogus", 0, 0}};
  for (const row& r : rows) {
    s->valuename = r.valuename;
    bm()->slidervalue(s, v, false);
    EXPECT_EQ(v, r.value) << r.valuename;
    bm()->sliderdefault(s, v);
    EXPECT_EQ(v, r.def) << r.valuename;
  }
  // Setting: clamped to the range, written to the store; a fixed value does not move.
  s->valuename = "strength";
  v = 500;
  bm()->slidervalue(s, v, true);
  EXPECT_EQ(bm()->strength(), 220);
  EXPECT_EQ(gui__sysstore()->gettext("sysback.Fuzz"),
            "strength:220;colorise:-100;speed:20;hstep:1;vstep:1;fstep:0;hwobble:0;vwobble:0;fwobble:0;");
  s->valuename = "crate";
  v = 9;
  bm()->slidervalue(s, v, true);
  EXPECT_EQ(bm()->crate(), 0);
  // A slow background repaints the whole system at once when a value moves.
  s->valuename = "speed";
  v = 4;
  sys->repaintlevel = 0;
  bm()->slidervalue(s, v, true);
  EXPECT_EQ(sys->repaintlevel, 2);
  // A control of another class names no value.
  auto* other = new tbasiccontrol();
  other->create(main);
  other->valuename = "strength";
  bm()->slidervalue(other, v, false);
  EXPECT_EQ(v, 0);
}

// The presented frame: every client pixel is the back buffer laid over the tinted picture, as the
// composition rule states, at both depths and with brightness.
TEST_F(Background, PresentedFrameShowsTheLayerUnderTheControls) {
  auto pic = [](int32_t x, int32_t y) { return px{(x * 37 + y * 11) & 255, (x * 5 + 90) & 255, (y * 29) & 255, 255 - x * 7}; };
  writecustom(1, 9, 7, 1, pic);
  probe* c = gui__newprobe(main, "child");
  c->fill = 0x0000FF;
  c->setbounds(tarea{20, 30, 79, 69});
  standardset.hovercolor = 0x3080C0;
  sys->setbackgroundname("Custom 1");
  set(back__speed, 20);
  set(back__hstep, 2);
  set(back__vstep, -1);
  set(back__strength, 80);
  int32_t shots = 0;
  for (const char* bits : {"1", "0"})
    for (int32_t colorise : {100, 0, -100})
      for (const char* brightness : {"100", "120"}) {
        settings()["32bit"] = bits;
        settings()["brightness"] = brightness;
        set(back__colorise, colorise);
        for (int32_t i = 0; i < 3; ++i) cycle();  // a few steps: the layer is scrolled
        sys->repaintall();
        cycle();
        ASSERT_TRUE(sys->layeron);
        const tbackgroundlayer& l = sys->compose_.layer;
        EXPECT_EQ(l.x, std::clamp(9 - bm()->hoffset, 0, 9));
        const int32_t e = colorise * 255 / 100;
        const int32_t b = std::atoi(brightness) * 255 / 100;
        auto f = frame();
        const int32_t w = sys->clientwidth;
        const int32_t bpp = sys->backbuffer1->bits / 8;
        for (int32_t y = 0; y < sys->clientheight; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const px t = reftint(pic((x + l.x) % 9, (y + l.y) % 7), e, standardset.hovercolor, l.weight);
            const uint8_t* in = sys->backbuffer1->rowat(y) + x * bpp;
            int64_t o[3] = {in[0] * t.a / 256 + t.b, in[1] * t.a / 256 + t.g, in[2] * t.a / 256 + t.r};
            if (b != 255)
              for (int64_t& v : o) v = std::min<int64_t>(v * b >> 8, 255);
            const uint32_t want = (uint32_t)(o[2] << 16 | o[1] << 8 | o[0]);
            ASSERT_EQ(f[(size_t)y * w + x], want) << x << "," << y << " bits " << bits << " colorise " << colorise;
          }
        if (shots++ == 0) {
          // Kept for a person to look at.
          trawimage* shot = obj__make<trawimage>();
          shot->setformat(32, w, sys->clientheight);
          for (int32_t y = 0; y < sys->clientheight; ++y)
            for (int32_t x = 0; x < w; ++x) {
              uint32_t p = f[(size_t)y * w + x];
              uint8_t* d = shot->row(y) + x * 4;
              d[0] = p & 255, d[1] = (p >> 8) & 255, d[2] = (p >> 16) & 255, d[3] = 255;
            }
          tstr8* png = str__new();
          std::string error;
          EXPECT_TRUE(img__todata(shot, png, "png", error)) << error;
          tw__writeall(tw__testdir("background_shots") + "/layer.png", png->text());
          obj__freeandnil(png);
          obj__freeandnil(shot);
        }
      }
  // A built-in texture at its own values, kept for a person to look at.
  settings()["32bit"] = "1";
  settings()["brightness"] = "100";
  sys->setbackgroundname("Clouds");
  sys->repaintall();
  cycle();
  EXPECT_TRUE(sys->layeron);
  {
    auto f = frame();
    tbasicimage* shot = img__new32(sys->clientwidth, sys->clientheight);
    for (int32_t y = 0; y < sys->clientheight; ++y)
      for (int32_t x = 0; x < sys->clientwidth; ++x) {
        const uint32_t p = f[(size_t)y * sys->clientwidth + x];
        uint8_t* d = shot->rowat(y) + x * 4;
        d[0] = p & 255, d[1] = (p >> 8) & 255, d[2] = (p >> 16) & 255, d[3] = 255;
      }
    tstr8* png = str__new();
    std::string error;
    EXPECT_TRUE(img__todata(shot, png, "png", error)) << error;
    tw__writeall(tw__testdir("background_shots_clouds") + "/clouds.png", png->text());
    obj__freeandnil(png);
    obj__freeandnil(shot);
  }
  // "None" draws no layer.
  sys->setbackgroundname("None");
  sys->repaintall();
  cycle();
  EXPECT_FALSE(sys->layeron);
}

// An animated background is presented again on every step without anything else asking.
TEST_F(Background, HeartbeatStepsRepaintTheWholeClient) {
  writecustom(1, 16, 16, 1, [](int32_t x, int32_t y) { return px{x * 16, y * 16, 128, 255}; });
  sys->setbackgroundname("Custom 1");
  set(back__speed, 20);
  set(back__hstep, 1);
  set(back__vstep, 0);
  set(back__strength, 100);
  sys->repaintall();
  for (int32_t i = 0; i < 3; ++i) cycle();
  auto before = frame();
  const int32_t h = bm()->hoffset, fulls = sys->fullpaints;
  for (int32_t i = 0; i < 4; ++i) cycle();
  EXPECT_GT(bm()->hoffset, h);
  EXPECT_EQ(sys->fullpaints, fulls);  // nothing was redrawn, only composed again
  auto after = frame();
  EXPECT_NE(before, after);
}

// The custom slot takes a picture from the clipboard only when one is really there.
TEST_F(Background, PasteSavesOnlyARealImageAndClearAsksFirst) {
  select("Custom 3");
  EXPECT_TRUE(bm()->iscustom());
  EXPECT_FALSE(bm()->hascustomfile());
  writecustom(3, 5, 5, 1, [](int32_t, int32_t) { return px{1, 2, 3, 255}; });
  tstr8* before = str__new();
  std::string error;
  ASSERT_TRUE(io__readfile(customfile(3), before, error));
  // Text that is no picture: nothing is written, the old picture stays.
  ASSERT_TRUE(clip__settext("just some words, no picture"));
  EXPECT_TRUE(clip__hasimage(true));
  EXPECT_FALSE(bm()->pasteimage());
  tstr8* now = str__new();
  ASSERT_TRUE(io__readfile(customfile(3), now, error));
  EXPECT_EQ(str__text(now), str__text(before));
  // A real picture replaces it and the slot reloads.
  tbasicimage* im = img__new32(12, 7);
  ASSERT_TRUE(clip__setimage(im));
  bm()->picturekey = "Custom 3";
  EXPECT_TRUE(bm()->pasteimage());
  EXPECT_EQ(bm()->picturekey, "");
  bm()->reload();
  EXPECT_EQ(bm()->picturewidth, 12);
  EXPECT_EQ(bm()->pictureheight, 7);
  // Clearing asks; without a query window to ask with, or when the answer is no, the file stays.
  bm()->clearcustom();
  EXPECT_TRUE(bm()->hascustomfile());
  static std::string asked;
  static bool answer = false;
  asked.clear();  // the test may run again in the same program
  answer = false;
  gui__dialogseam d;
  d.queryfull = [](tbasicsystem*, const std::string&, const std::string& text, int32_t, int32_t, int32_t, int32_t,
                   const std::string&, const std::string&) {
    asked = text;
    return answer;
  };
  gui__setdialogseam(d);
  bm()->clearcustom();
  EXPECT_EQ(asked, "Clear background slot?");
  EXPECT_TRUE(bm()->hascustomfile());
  answer = true;
  bm()->clearcustom();
  EXPECT_FALSE(bm()->hascustomfile());
  EXPECT_EQ(bm()->picturekey, "");
  // Without a file dialog nothing opens; a style that is no custom slot takes no paste and opens
  // nothing either.
  gui__testerrors().clear();
  EXPECT_FALSE(bm()->openimage());
  select("Fuzz");
  EXPECT_FALSE(bm()->pasteimage());
  EXPECT_FALSE(bm()->openimage());
  EXPECT_TRUE(gui__testerrors().empty());
  obj__freeandnil(before);
  obj__freeandnil(now);
  obj__freeandnil(im);
  gui__setdialogseam({});
}

}  // namespace

// A picture opened for the custom slot goes through the image readers and their caps: a picture
// made by an outside tool becomes the slot's picture; one past the size cap, or no picture at all,
// is refused with a message and the slot keeps what it had.
TEST_F(Background, OpenImageReadsThePictureThroughTheImageReaders) {
  const std::string dir = tw__testdir("backmanager_open");
  const std::string good = dir + "/wide.png", huge = dir + "/huge.png", junk = dir + "/junk.png";
  ASSERT_EQ(std::system(("convert -size 30x10 gradient:red-blue '" + good +
                         "' && ffmpeg -v error -y -f lavfi -i color=red:s=16400x2 -frames:v 1 '" + huge + "'")
                            .c_str()),
            0);
  std::ofstream(junk, std::ios::binary) << "not a picture at all";
  static std::string chosen, startfolder;
  gui__pickerseam p;
  p.filedialog = [](tbasicsystem*, std::string& file, int32_t&, int32_t, bool, std::string&, const std::string&,
                    const std::string&, const std::string&, const std::string& folder, const std::string&) {
    startfolder = folder;
    file = chosen;
    return true;
  };
  gui__setpickerseam(p);
  static std::vector<std::string> shown;
  gui__dialogseam d;
  d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string& text, bool, int32_t, int32_t, int32_t,
                         const std::string&, bool) {
    shown.push_back(text);
    return true;
  };
  gui__setdialogseam(d);
  select("Custom 2");
  writecustom(2, 5, 5, 1, [](int32_t, int32_t) { return px{1, 2, 3, 255}; });
  tstr8* before = str__new();
  std::string error;
  ASSERT_TRUE(io__readfile(customfile(2), before, error));
  for (const std::string& bad : {huge, junk}) {
    chosen = plat__pathtowin(bad);
    shown.clear();
    EXPECT_FALSE(bm()->openimage()) << bad;
    EXPECT_EQ(shown.size(), 1u) << bad;
    tstr8* now = str__new();
    ASSERT_TRUE(io__readfile(customfile(2), now, error));
    EXPECT_EQ(str__text(now), str__text(before)) << bad;
    obj__freeandnil(now);
  }
  std::string images;
  app__imagesfolder(true, images);
  chosen = plat__pathtowin(good);
  bm()->picturekey = "Custom 2";
  ASSERT_TRUE(bm()->openimage());
  EXPECT_EQ(startfolder, images);
  EXPECT_EQ(bm()->picturekey, "");
  bm()->reload();
  EXPECT_EQ(bm()->picturewidth, 30);
  EXPECT_EQ(bm()->pictureheight, 10);
  obj__freeandnil(before);
}

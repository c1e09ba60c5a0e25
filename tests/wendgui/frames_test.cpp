// Frame styles and standard sizes: recipe bands of a style at two frame sizes, the style lookup and its
// fallbacks, the recipe's end colours in both sets, and the font sizes, heights and frame, scroll and
// touch sizes the settings apply computes.
#include <iterator>
#include <fstream>
#include <vector>

#include "wendgui/guitest.h"
#include "wendgui/syssettings.h"
#include "wendgui/looks.h"
#include "wendimg/colours.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"

namespace {

int32_t c(int r, int g, int b) { return rgb__make(uint8_t(r), uint8_t(g), uint8_t(b)); }

std::string g_frameinfo;
void frameinfo(const std::string& key, std::string& value) {
  if (key == "frame.name") value = g_frameinfo;
}

std::vector<int32_t> bands(const std::string& recipe, int32_t size) {
  std::vector<int32_t> out;
  int32_t pos = 0, remaining = size, s = c(200, 0, 0), d = c(0, 0, 200), m = 0, len = 0, a = 0, b = 0;
  while (rgb__recipenext(pos, recipe, remaining, size, s, d, m, len, a, b)) out.push_back(len);
  return out;
}

class Frames : public GuiTest {
 protected:
  app__hooktable saved;
  void SetUp() override {
    GuiTest::SetUp();
    gui__framestylestestreset();  // a test may have added styles of its own
    gui__buildframestyles();
    saved = app__hooks();
  }
  void TearDown() override {
    app__sethooks(saved);
    gui__framestop();
    standardset = tvirtualinfo{};
    titleset = tvirtualinfo{};
    GuiTest::TearDown();
  }
};

TEST_F(Frames, StylesAndLookup) {
  EXPECT_EQ(gui__framestylecount(), 50);
  std::string name, recipe;
  ASSERT_TRUE(gui__framestyle(0, name, recipe));
  EXPECT_EQ(name, "Antique");
  ASSERT_TRUE(gui__framestyle(49, name, recipe));
  EXPECT_EQ(name, "Gallery 3");
  EXPECT_EQ(bands("m24|20,s,d|10,d,ds20|30,ds20,ds70|30,ds70,ds50|100,ds50,s", 20),
            (std::vector<int32_t>{4, 2, 6, 6, 2}));
  gui__framerecipe("antique", recipe);
  EXPECT_EQ(bands(recipe, 20), (std::vector<int32_t>{4, 2, 6, 6, 2}));
  EXPECT_EQ(bands(recipe, 5), (std::vector<int32_t>{1, 1, 1, 2}));  // the 10 % band is 0 and skipped
  gui__framerecipe("flat 3", recipe);
  EXPECT_EQ(recipe, "m22|95,ss,sd10|100,dd,dd");
  // A miss asks the information chain (the defaults name "narrow").
  gui__framerecipe("no such", recipe);
  EXPECT_EQ(recipe, "m5|60,s,d|100,d,d");
  app__hooktable t = app__hooks();
  t.infoapp = frameinfo;
  app__sethooks(t);
  g_frameinfo = "also missing";
  gui__framerecipe("no such", recipe);
  EXPECT_EQ(recipe, "100,ss,dd");
  // Only non-empty texts, and never more than 100 styles.
  gui__addframestyle("", "100,s,s");
  gui__addframestyle("Empty", "");
  EXPECT_EQ(gui__framestylecount(), 50);
  for (int i = 0; i < 60; ++i) gui__addframestyle("Extra " + std::to_string(i), "100,s,s");
  EXPECT_EQ(gui__framestylecount(), 100);
}

TEST_F(Frames, EndColoursGoToBothSets) {
  titleset.framecolor = c(200, 0, 0);
  titleset.framecolor2 = c(0, 0, 200);
  titleset.backgroundcolor = c(9, 9, 9);
  gui__setframerecipe("m24");
  EXPECT_EQ(gui__applyframeendsat(20), 24);
  EXPECT_EQ(titleset.framefirstcolor, c(9, 9, 9));
  EXPECT_EQ(standardset.framelastcolor, c(9, 9, 9));

  gui__setframerecipe("m16|50,s,d|30,d,d|100,d,sd50");
  EXPECT_EQ(gui__applyframeendsat(0), 16);  // frame size 0: no band has width
  EXPECT_EQ(standardset.framefirstcolor, c(9, 9, 9));
  EXPECT_EQ(gui__applyframeendsat(10), 16);
  EXPECT_EQ(standardset.framefirstcolor, c(200, 0, 0));
  EXPECT_EQ(titleset.framefirstcolor, c(200, 0, 0));
  EXPECT_EQ(titleset.framelastcolor, rgb__mixpercent(50, c(200, 0, 0), c(0, 0, 200)));
  EXPECT_EQ(standardset.framelastcolor, titleset.framelastcolor);
  // The drawing engine reads the same recipe through its hook.
  ASSERT_NE(rgb__framerecipehook, nullptr);
  tstr8* r = rgb__framerecipehook();
  EXPECT_EQ(str__text(r), "m16|50,s,d|30,d,d|100,d,sd50");
}

TEST(Sizes, FontSizes) {
  const struct {
    int32_t size;
    double factor, scale;
    int32_t intscale;
    int32_t normal, small, tiny;
  } rows[] = {
      {10, 1.0, 1.0, 1, 10, 8, 7},
      {6, 1.0, 1.0, 1, 6, 7, 6},    // small max(4, 7), tiny max(4, 6)
      {10, 1.0, 0.6, 1, 7, 7, 6},   // the scale counts at least 0.75
      {10, 100.0 / 104, 1.0, 1, 9, 7, 6},  // a face that measures 4 % tall
      {200, 1.0, 1.0, 1, 72, 57, 50},  // sizes clamp to 72
      {10, 1.0, 2.0, 2, 20, 16, 14},
  };
  for (const auto& r : rows) {
    const tguifontsizes s = gui__fontsizes(r.size, r.size, r.factor, r.scale, r.intscale);
    EXPECT_EQ(s.normal, r.normal) << r.size << " " << r.scale;
    EXPECT_EQ(s.entry, r.normal);
    EXPECT_EQ(s.small, r.small) << r.size << " " << r.scale;
    EXPECT_EQ(s.tiny, r.tiny) << r.size << " " << r.scale;
  }
  EXPECT_EQ(gui__headerheightof(15), 22);  // 22.5 ties to even
  EXPECT_EQ(gui__headerheightof(17), 26);  // 25.5 ties to even
  EXPECT_EQ(gui__touchminimum(1.5, true), 45);
  EXPECT_EQ(gui__touchminimum(0.5, false), 20);
}

class SizesGui : public GuiTest {};

TEST_F(SizesGui, ScaledSizesAndTouchHeights) {
  gui__setscale(0.6);
  EXPECT_EQ(gui__framesizeof(0), 0);
  EXPECT_EQ(gui__framesizeof(1), 1);
  EXPECT_EQ(gui__scrollsizeof(5), 4);
  gui__setscale(1.5);
  const int32_t t = gui__touchminimum(1.5, true);
  const tguiheights h = gui__heights(15, t, true, 20);
  for (int32_t v : {h.itemheight, h.itemheight30, h.itemheight44, h.rowheight}) EXPECT_GE(v, 45);
  const tguiheights n = gui__heights(15, gui__touchminimum(1.5, false), false, 20);
  EXPECT_EQ(n.rowheight, gui__scaledmin(15, 20));
  gui__setscale(1.0);
}

// A TrueType file's em size and Windows ascent and descent, read from its "head" and "OS/2" tables.
bool ttfmetrics(const std::string& path, int32_t& upem, int32_t& ascent, int32_t& descent) {
  std::ifstream f(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) { return at + 2 <= d.size() ? int32_t((uint8_t)d[at] << 8 | (uint8_t)d[at + 1]) : -1; };
  auto u32 = [&](size_t at) { return at + 4 <= d.size() ? (uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2))) : 0u; };
  upem = ascent = descent = -1;
  const int32_t tables = u16(4);
  for (int32_t i = 0; i < tables; ++i) {
    const size_t rec = 12 + size_t(i) * 16;
    const std::string tag = d.substr(rec, 4);
    const size_t at = u32(rec + 8);
    if (tag == "head") upem = u16(at + 18);
    if (tag == "OS/2") {
      ascent = u16(at + 74);
      descent = u16(at + 76);
    }
  }
  return upem > 0 && ascent > 0 && descent >= 0;
}

TEST_F(SizesGui, CalibrationAndFontSizesOnTheInstalledFace) {
  // The face "arial" resolves to: its metrics straight from the font file, by fontconfig's choice.
  const std::string path = tw__capture("fc-match -f '%{file}' arial");
  int32_t upem = 0, ascent = 0, descent = 0;
  ASSERT_TRUE(ttfmetrics(path, upem, ascent, descent)) << path;
  // Size 48 at 96 DPI is 64 pixels; the calibration is the text height against 72, from 100 % up.
  const double h = (ascent + descent) * 64.0 / upem;
  gui__calibratefonts();
  const double cal = gui__fontcalibration();
  EXPECT_GE(cal, 100.0);
  EXPECT_LE(cal, 100.0 * std::max(1.0, (h + 1) / 72));
  EXPECT_GE(cal, 100.0 * std::max(1.0, (h - 1) / 72));
  // The applied sizes follow the measured calibration, and the normal font is as tall as the face
  // makes it at that size.
  app__hooktable t = app__gethooks();
  gui__installsettings(t);
  gui__loadsyssettings();
  gui__sysstore()->put("fontsize", "10");
  gui__applysettings();
  const tguifontsizes want = gui__fontsizes(10, 12, 100.0 / cal, gui__scale(), gui__intscale());
  EXPECT_EQ(standardset.normalsize, want.normal);
  const double px = want.normal * 96.0 / 72.0;
  EXPECT_NEAR(standardset.normalheight, (ascent + descent) * px / upem, 1.5) << path;
}

TEST(Sizes, FontNames) {
  tguifontnames n = gui__fontnames(false, "*", "", "", "");
  EXPECT_EQ(n.raw1, "*");
  EXPECT_EQ(n.name1, "Arial");
  EXPECT_EQ(n.raw2, "Courier New");
  n = gui__fontnames(false, "*", "Liberation Serif", "*", "");
  EXPECT_EQ(n.name1, "Liberation Serif");
  EXPECT_EQ(n.name2, "Courier New");
  n = gui__fontnames(false, "", "", "Mono", "");
  EXPECT_EQ(n.name1, "Arial");
  EXPECT_EQ(n.name2, "Mono");
  EXPECT_FALSE(n.guiname.empty());
}

}  // namespace

// Appearance sets: the derived shade columns and their clamping, the contrast guard, the plain copy,
// a control's paint record with its colour overrides, the touch-size rule, the colour codes and the
// cursor colour names.
#include <map>

#include "wendgui/guitest.h"
#include "wendgui/looks.h"
#include "wendimg/colours.h"

namespace {

// One map shared by the fake reader and the tests. It outlives a single test, so the Looks fixture
// assigns the whole map anew in SetUp instead of adding keys to it.
std::map<std::string, std::string>& settings() {
  static std::map<std::string, std::string> m;
  return m;
}
// A key that was never set reads as an empty string, so a test lists just the settings it cares
// about.
std::string fakesetting(const std::string& key) {
  auto it = settings().find(key);
  return it == settings().end() ? "" : it->second;
}
// The seam receives the function, not a snapshot of the map: the lookup happens on each call,
// which lets a test change settings() midway and see the effect on the next call under test.
void usefakesettings() {
  gui__settingsseam s;
  s.syssetting = fakesetting;
  gui__setsettingsseam(s);
}

// Channels must be 0 to 255, as the cast to uint8_t wraps anything else: 256 would silently become
// 0.
int32_t c(int r, int g, int b) { return rgb__make(uint8_t(r), uint8_t(g), uint8_t(b)); }

// The brightest channel M of the background picks one set of steps for the whole colour. The rows
// sit on both sides of each switch: 50 and below is dark, 51 to 234 middle, 235 and up light. The
// step is then added to every channel separately. In the middle column shade5 adds 30, so (234, 0,
// 200) gives 264, 30, 230 and just the red is cut to 255. Dark and middle backgrounds get lighter
// shades, light ones darker.
TEST(Shades, ColumnsByBrightestChannelAndPerChannelClamping) {
  struct row {
    int32_t back;
    int32_t shade2, shade3, shade4, shade5, shade10, shade11, shade12, shade14;
  };
  const row rows[] = {
      // dark, M <= 30: shade12 is a + 21
      {c(30, 30, 30), c(40, 40, 40), c(50, 50, 50), c(65, 65, 65), c(90, 90, 90), c(70, 70, 70), c(130, 130, 130),
       c(51, 51, 51), c(50, 50, 50)},
      // dark, M = 50: shade12 is a + 13
      {c(50, 50, 50), c(60, 60, 60), c(70, 70, 70), c(85, 85, 85), c(110, 110, 110), c(90, 90, 90),
       c(150, 150, 150), c(63, 63, 63), c(70, 70, 70)},
      // black starts at 10 per channel
      {c(0, 0, 0), c(10, 10, 10), c(20, 20, 20), c(35, 35, 35), c(60, 60, 60), c(40, 40, 40), c(100, 100, 100),
       c(21, 21, 21), c(20, 20, 20)},
      // middle column; channels clamp at 0 on their own
      {c(51, 10, 10), c(56, 15, 15), c(61, 20, 20), c(71, 30, 30), c(81, 40, 40), c(69, 28, 28), c(89, 48, 48),
       c(61, 20, 20), c(61, 20, 20)},
      {c(234, 0, 200), c(239, 5, 205), c(244, 10, 210), c(254, 20, 220), c(255, 30, 230), c(252, 18, 218),
       c(255, 38, 238), c(244, 10, 210), c(244, 10, 210)},
      // light column
      {c(235, 235, 235), c(230, 230, 230), c(225, 225, 225), c(220, 220, 220), c(210, 210, 210), c(215, 215, 215),
       c(175, 175, 175), c(219, 219, 219), c(225, 225, 225)},
      {c(255, 255, 255), c(250, 250, 250), c(245, 245, 245), c(240, 240, 240), c(230, 230, 230), c(235, 235, 235),
       c(195, 195, 195), c(239, 239, 239), c(245, 245, 245)},
  };
  for (const row& r : rows) {
    tvirtualinfo s;
    s.backgroundcolor = r.back;
    s.textcolor = c(1, 2, 3);
    // The hover colour is the same in every row, so shade6 to shade9 vary with the background
    // alone.
    s.hovercolor = c(200, 100, 0);
    gui__deriveshades(s);
    SCOPED_TRACE(r.back);
    EXPECT_EQ(s.outline, c(1, 2, 3));
    EXPECT_EQ(s.back, r.back);
    EXPECT_EQ(s.bordercolor, r.back);
    EXPECT_EQ(s.shade2, r.shade2);
    EXPECT_EQ(s.shade3, r.shade3);
    EXPECT_EQ(s.shade4, r.shade4);
    EXPECT_EQ(s.shade5, r.shade5);
    EXPECT_EQ(s.shade10, r.shade10);
    EXPECT_EQ(s.shade11, r.shade11);
    EXPECT_EQ(s.shade12, r.shade12);
    EXPECT_EQ(s.shade14, r.shade14);
    // shade6 is halfway from shade4 to the hover colour; 9, 7 and 8 follow from it.
    const int32_t s6 = rgb__mix(r.shade4, c(200, 100, 0), 0.5);
    EXPECT_EQ(s.shade6, s6);
    EXPECT_EQ(s.shade8, s6);
    // The step of 80 goes away from the nearer end of the scale, judged by shade6 and not by the
    // background. White has shade4 240, so shade6 is (220, 170, 120) and is darkened; black has
    // shade4 35, so the brightest channel of shade6 is about 118 and it is lightened.
    EXPECT_EQ(s.shade9, rgb__shadeex(s6, rgb__maxchannel(s6) > 160 ? -80 : 80, false));
    // This switch is at 160 and looks at the background: the rows up to 51 keep it unchanged,
    // while those from 234 take shade6 mixed 15% toward black.
    EXPECT_EQ(s.shade7, rgb__maxchannel(r.back) < 160 ? r.back : rgb__mix(s6, 0, 0.15));
  }
}

TEST(Shades, ContrastGuardInvertsTextAndHighlightInOrder) {
  tvirtualinfo s;
  s.backgroundcolor = c(20, 20, 20);
  s.textcolor = c(20, 20, 20);            // same as the background: inverted
  s.highlightcolor = c(29, 25, 11);        // within 9 on every channel: inverted
  // Measured against the old highlight (29, 25, 11) this colour is over 200 away on each channel
  // and would stay as it is. It changes only if the highlight is corrected first, which pins the
  // order of the steps.
  s.texthighlightcolor = c(230, 230, 240);  // close to the NEW highlight: inverted as well
  gui__ensuresetcontrast(s);
  EXPECT_EQ(s.textcolor, rgb__ensurecontrast(c(20, 20, 20), c(20, 20, 20), 30));
  EXPECT_NE(s.textcolor, c(20, 20, 20));
  EXPECT_EQ(s.highlightcolor, rgb__ensurecontrast(c(29, 25, 11), c(20, 20, 20), 10));
  EXPECT_NE(s.highlightcolor, c(29, 25, 11));
  EXPECT_EQ(s.texthighlightcolor, rgb__ensurecontrast(c(230, 230, 240), s.highlightcolor, 10));
  EXPECT_NE(s.texthighlightcolor, c(230, 230, 240));

  // Each colour here differs from its partner by exactly the limit, on red alone: text 50 against
  // 20 (30), highlight 30 against 20 (10), highlighted text 40 against 30 (10). One channel
  // reaching the limit is enough to be left alone.
  tvirtualinfo ok;
  ok.backgroundcolor = c(20, 20, 20);
  ok.textcolor = c(50, 20, 20);
  ok.highlightcolor = c(30, 20, 20);
  ok.texthighlightcolor = c(40, 20, 20);
  const tvirtualinfo before = ok;
  gui__ensuresetcontrast(ok);
  EXPECT_EQ(ok.textcolor, before.textcolor);
  EXPECT_EQ(ok.highlightcolor, before.highlightcolor);
  EXPECT_EQ(ok.texthighlightcolor, before.texthighlightcolor);
}

TEST(Shades, PlainCopyUsesTheNeutralColoursAndKeepsFonts) {
  tvirtualinfo src;
  src.fontname = "sans";
  src.normalheight = 17;
  src.backgroundcolor = c(1, 2, 3);
  src.textcolor = c(4, 5, 6);
  tvirtualinfo a, b;
  gui__copyset(src, a, false);
  EXPECT_EQ(a.backgroundcolor, c(1, 2, 3));
  EXPECT_EQ(a.textcolor, c(4, 5, 6));
  gui__copyset(src, b, true);
  EXPECT_EQ(b.fontname, "sans");
  EXPECT_EQ(b.normalheight, 17);
  EXPECT_EQ(b.framecolor, c(127, 127, 127));
  for (int32_t v : {b.framecolor2, b.edgecolor, b.backgroundcolor, b.disablecolor, b.disableedgecolor})
    EXPECT_EQ(v, c(15, 15, 15));
  EXPECT_EQ(b.highlightcolor, c(240, 240, 240));
  EXPECT_EQ(b.hovercolor, c(240, 240, 240));
  for (int32_t v : {b.textcolor, b.textdisablecolor, b.texthighlightcolor}) EXPECT_EQ(v, c(255, 255, 255));
}

TEST(ColourCodes, DefaultsCol3CodesAndLabels) {
  const struct {
    int32_t code;
    bool known;
    int32_t def;
  } rows[] = {{1, true, 15},      {2, true, 255},         {50, true, 0},       {51, true, 21},
              {101, true, 21},    {58, true, 0},          {108, true, 0},      {200, true, 0xFFFFFF},
              {205, true, 0xFFFFFF}, {0, false, rgb__none}, {59, false, rgb__none}, {99, false, rgb__none},
              {109, false, rgb__none}, {206, false, rgb__none}};
  for (const auto& r : rows) {
    // A start value that is no row's default, so an unknown code is seen to write rgb__none rather
    // than leave the variable untouched.
    int32_t v = 12345;
    EXPECT_EQ(color__codedefault(r.code, v), r.known) << r.code;
    EXPECT_EQ(v, r.def) << r.code;
    // Codes from 200 up are known and have a default, yet do not count as col3 codes.
    EXPECT_EQ(color__iscol3code(r.code), r.known && r.code < 200) << r.code;
  }
  EXPECT_EQ(color__codelabel(56), "Text Disable");
  EXPECT_EQ(color__codelabel(108), "Disable Border");
  EXPECT_EQ(color__codelabel(204), "Dark + Light");
}

TEST(ColourCodes, CursorColourNames) {
  int32_t o = 1, f = 1;
  EXPECT_TRUE(color__cursorcolors("WHITE", o, f));
  EXPECT_EQ(f, c(255, 255, 255));
  EXPECT_EQ(o, 0);
  EXPECT_TRUE(color__cursorcolors("black", o, f));
  EXPECT_EQ(f, 0);
  EXPECT_EQ(o, c(255, 255, 255));
  EXPECT_TRUE(color__cursorcolors("Red", o, f));
  EXPECT_EQ(f, c(255, 20, 20));
  EXPECT_EQ(o, rgb__ensurecontrast(rgb__shade(c(255, 20, 20), -100), c(255, 20, 20), 60));
  // An unknown name must overwrite both colours with 0, not keep what the caller had.
  o = f = 7;
  EXPECT_FALSE(color__cursorcolors("mauve", o, f));
  EXPECT_EQ(o, 0);
  EXPECT_EQ(f, 0);
  // The "!" names follow the current scheme.
  standardset.hovercolor = c(9, 99, 199);
  EXPECT_TRUE(color__cursorcolors("!hover", o, f));
  EXPECT_EQ(f, c(9, 99, 199));
  titleset.backgroundcolor = c(3, 4, 5);
  EXPECT_TRUE(color__cursorcolors("!Title", o, f));
  EXPECT_EQ(f, c(3, 4, 5));
  // Both sets are globals, so they go back to their defaults before another test reads them.
  standardset = tvirtualinfo{};
  titleset = tvirtualinfo{};
}

// Gives each test a system object, fake settings with special colours on and touch off, and a dark
// standard set whose shades are already derived. The paint record tests compare against those
// derived fields, so gui__deriveshades must run after the colours are assigned.
class Looks : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    settings() = {{"specialcolors", "1"}, {"touch", "0"}};
    usefakesettings();
    sys = obj__make<tbasicsystem>(800, 600);
    standardset = tvirtualinfo{};
    standardset.backgroundcolor = c(40, 40, 40);
    standardset.textcolor = c(200, 200, 200);
    standardset.hovercolor = c(90, 160, 220);
    gui__deriveshades(standardset);
  }
  void TearDown() override {
    obj__freeandnil(sys);
    standardset = tvirtualinfo{};
    GuiTest::TearDown();
  }
};

// The steps share one probe and build on each other: overrides set earlier stay in force until
// they are cleared.
TEST_F(Looks, PaintRecordOverrides) {
  probe* p = gui__newprobe(sys, "p");
  tpaintinfo pi;
  EXPECT_FALSE(gui__fillpaintinfo(pi, nullptr, true));
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, standardset.back);
  EXPECT_EQ(pi.outline, standardset.outline);
  EXPECT_EQ(pi.shade5, standardset.shade5);
  EXPECT_EQ(pi.shade9, standardset.shade9);

  // A tint colour replaces back and outline while the special colours are on, shades follow.
  p->tintcolor = c(230, 200, 100);
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, c(230, 200, 100));
  EXPECT_EQ(pi.outline, rgb__shade(c(230, 200, 100), -140));
  // The shades come from the tint, not from the set: its brightest channel 230 falls in the middle
  // column with a step of 5, giving (235, 205, 105).
  EXPECT_EQ(pi.shade2, rgb__shadeex(c(230, 200, 100), 5, false));

  // Off: the tint has no effect, the record equals the set's.
  settings()["specialcolors"] = "0";
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, standardset.back);
  EXPECT_EQ(pi.shade2, standardset.shade2);
  // while an outline or back colour still applies and recomputes the shades.
  p->backcolor = c(250, 250, 250);
  p->outlinecolor = c(1, 1, 1);
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, c(250, 250, 250));
  EXPECT_EQ(pi.outline, c(1, 1, 1));
  // The back colour 250 is in the light column, so shade2 is 5 darker. The set's own background of
  // 40 would have given 50.
  EXPECT_EQ(pi.shade2, c(245, 245, 245));

  // A tint name mixes toward the named tint.
  settings()["specialcolors"] = "1";
  // Explicit colours are cleared so that the tint name is the one override left.
  p->backcolor = p->outlinecolor = p->tintcolor = rgb__none;
  p->tintname = "yellow";
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, rgb__mix(standardset.back, rgb__tintbyname("yellow"), 0.85));
  // Disabled controls take no tint.
  p->enabled = false;
  ASSERT_TRUE(gui__fillpaintinfo(pi, p, true));
  EXPECT_EQ(pi.back, standardset.back);
}

// In touch mode the second size acts as a minimum: 20 grows to 30, while 40 stays 40.
TEST_F(Looks, TouchSizeOnlyInTouchMode) {
  EXPECT_EQ(gui__touchsize(20, 30), 20);
  settings()["touch"] = "1";
  EXPECT_EQ(gui__touchsize(20, 30), 30);
  EXPECT_EQ(gui__touchsize(40, 30), 40);
  // The touch setting is still on here; the flag passed by the caller decides instead.
  EXPECT_EQ(gui__touchsizeex(20, 30, false), 20);
}

}  // namespace

// The colour swatch: the paste grammar and the copy texts through the clipboard, the shade strip's
// columns against a slow per-column reference (and the strip never overruns the client width), picks
// from the strip and from under the pointer during a drag, the strip keeping its gradient until the
// click ends, the menu and shortcuts, the picker window for a swatch without a strip, and the alpha
// checkerboard.
#include "colourtest.h"
#include "wendgui/clipboard.h"
#include "wendgui/keys.h"
#include "wendgui/utils.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"

namespace {

class Swatch : public ColourTest {
 protected:
  tbasiccontrol* b = nullptr;
  tbasiccolor* sw = nullptr;
  std::vector<int32_t> changes;
  void SetUp() override {
    ColourTest::SetUp();
    b = board(tarea{100, 100, 399, 299});
    sw = new tbasiccolor();
    sw->createwith(b, "");
    sw->setbounds(tarea{120, 120, 224, 159});  // 105 x 40, border 1: a client of 103 x 38
    sw->onchange = tcolorevent::bindfn<&Swatch::changed>(this);
  }
  static void changed(void* d, tobjectex*, int32_t c) { static_cast<Swatch*>(d)->changes.push_back(c); }
  int32_t paste(const std::string& text) {
    EXPECT_TRUE(clip__settext(text));
    EXPECT_TRUE(sw->runcommand("paste"));
    return sw->color;
  }
  std::string copy(const std::string& code) {
    EXPECT_TRUE(sw->runcommand(code));
    std::string t;
    EXPECT_TRUE(clip__gettext(t));
    return t;
  }
};

TEST_F(Swatch, PasteGrammar) {
  struct row {
    const char* text;
    bool alpha;
    int32_t before, after;
  } rows[] = {
      {"10,20", false, (int32_t)0xAB102030, (int32_t)0xAB00140A},      // missing parts read 0, alpha kept
      {"300,-5,7", false, 0, 0x0700FF},                                // parts clamped to 0..255
      {"1,2,3,4", true, 0, 0x04030201},                                // the fourth part is the alpha
      {"1,2,3,4", false, (int32_t)0x7F000000, (int32_t)0x7F030201},    // ...only in alpha mode
      {"#FFF", false, 0x123456, (int32_t)0xFFFFFFFF},                  // the colour parser, alpha 255
      {"#11223344", true, 0, 0x44332211},
      {"#", false, 0x123456, (int32_t)0xFF7F7F7F},                     // the parser's default
      {"12345", false, (int32_t)0x5A000000, (int32_t)0x5A003039},      // a whole number, old alpha
      {"-5", false, (int32_t)0x5A000000, (int32_t)0x5A000000},         // negative: 0
      {"-1", true, 0, (int32_t)0xFFFFFFFF},                            // alpha mode: the number as it is
      {"blue", false, 0x123456, 0},                                    // not a number: 0
      {"10,20\r\n99,99,99", false, 0, 0x140A},                         // only the first line
      {" 1 , 2 , 3 ", false, 0, 0x030201},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    sw->alphamode = r.alpha;
    sw->setcolor(r.before);
    EXPECT_EQ(paste(r.text), r.after);
  }
}

TEST_F(Swatch, CopyTextsAndInvert) {
  sw->setcolor(rgb__makea(0x12, 0xAB, 0x05, 0xFF));
  EXPECT_EQ(copy("copyhex"), "#12AB05");
  EXPECT_EQ(copy("copyrgb"), "18,171,5");
  EXPECT_EQ(copy("copynum"), std::to_string((int32_t)0xFF05AB12));  // the alpha byte makes it negative
  EXPECT_EQ(copy("copynum")[0], '-');
  sw->alphamode = 1;
  EXPECT_EQ(copy("copyhex"), "#12AB05FF");
  EXPECT_EQ(copy("copyrgb"), "18,171,5,255");
  // A copied text pastes back to the same colour.
  const int32_t before = sw->color;
  for (const char* code : {"copyhex", "copyrgb", "copynum"}) {
    copy(code);
    sw->setcolor(0);
    sw->runcommand("paste");
    EXPECT_EQ(sw->color, before) << code;
  }
  EXPECT_TRUE(sw->runcommand("invert"));
  EXPECT_EQ(sw->color, rgb__makea(0xED, 0x54, 0xFA, 0xFF));
  EXPECT_TRUE(sw->runcommand("copypix"));  // accepted, does nothing
  EXPECT_FALSE(sw->runcommand("copysomething"));
}

// The strip's columns as their rule gives them: four bands a quarter of the client width wide,
// black to the base, the base to white, white to the inverse, the inverse to black; columns a
// quarter cannot share out keep black.
int32_t referencestrip(int32_t column, int32_t clientwidth, int32_t base) {
  const int32_t w = std::max(clientwidth / 4, 1);
  int32_t band = column / w, i = column % w;
  if (band > 3) {
    band = 3;
    i = w - 1;
  }
  const int32_t q = 100 * i + 100;
  int32_t p = q / w;
  const int32_t r2 = 2 * (q % w);
  if (r2 > w || (r2 == w && (p & 1))) ++p;  // half to even
  p = std::clamp(p, 0, 100);
  const int32_t inv = rgb__invert(base) & 0xFFFFFF;
  const int32_t from[4] = {0, base, 0xFFFFFF, inv}, to[4] = {base, 0xFFFFFF, inv, 0};
  return rgb__mixpercent(p, from[band], to[band]);
}

TEST_F(Swatch, StripColumnsFollowTheirRuleAndStayInside) {
  const int32_t base = rgb__make(200, 40, 90);
  sw->setcolor(base);
  paint();
  ASSERT_EQ(sw->stripcolors.size(), 103u);
  EXPECT_EQ(sw->striprect.left, 3);
  EXPECT_EQ(sw->striprect.top, 21);
  EXPECT_EQ(sw->striprect.right, 101);
  EXPECT_EQ(sw->striprect.bottom, 37);
  for (int32_t x = 0; x < 103; ++x) {
    const int32_t want = referencestrip(x, 103, base);
    EXPECT_EQ(sw->stripcolors[x], want) << "column " << x;
    for (int32_t y : {21, 29, 38})
      if (y < 38 || (x > 4 && x < 98)) {  // the border's round corners cover the last row's ends
        EXPECT_EQ(back(121 + x, 120 + y), rgb(want)) << x << "," << y;
      }
  }
  // The upper part shows the colour; the border stays outside the client area.
  EXPECT_EQ(back(170, 125), rgb(base));
  EXPECT_EQ(back(170, 140), rgb(base));
  EXPECT_NE(back(224, 150), rgb(0));
  // The band ends: the base at the end of the first band, white at the end of the second.
  EXPECT_EQ(sw->stripcolors[24], base);
  EXPECT_EQ(sw->stripcolors[49], 0xFFFFFF);
  EXPECT_EQ(sw->stripcolors[102], 0);
}

TEST_F(Swatch, StripDragPicksColumnsAndTheScreenOffTheStrip) {
  bufferpicks();
  const int32_t base = rgb__make(0, 128, 255);
  sw->setcolor(base);
  auto* probe = gui__newprobe(b, "probe");
  probe->fill = 0x3366CC;
  probe->setbounds(tarea{250, 200, 299, 249});
  paint();
  const int32_t n = (int32_t)sw->stripcolors.size();
  auto entry = [&](int32_t x) {  // the entry under a control-relative x on the strip
    return sw->stripcolors[(size_t)std::clamp((int32_t)std::nearbyint((x - 3) / 99.0 * n), 0, n - 1)];
  };
  changes.clear();
  press(sw, 120 + 10, 120 + 30);
  EXPECT_TRUE(sw->stripdrag);
  for (int32_t x : {10, 30, 60, 90}) {
    move(sw, 120 + x, 120 + 30);
    EXPECT_EQ(sw->color, entry(x)) << x;
  }
  // Off the strip, the colour under the pointer: a control elsewhere in the window.
  move(sw, 270, 220);
  EXPECT_EQ(sw->color, 0x3366CC);
  // The strip keeps the gradient it started with until the click ends.
  EXPECT_EQ(sw->stripbase, base);
  release(sw, 270, 220);
  EXPECT_FALSE(sw->stripdrag);
  EXPECT_EQ(sw->stripbase, 0x3366CC);
  EXPECT_GE(changes.size(), 4u);
  // A plain click on the strip takes the entry there.
  paint();
  click(sw, 120 + 50, 120 + 25);
  EXPECT_EQ(sw->color, entry(50));
}

TEST_F(Swatch, DragOutOfTheSwatchPicksUnderThePointer) {
  bufferpicks();
  sw->setcolor(0x102030);
  auto* probe = gui__newprobe(b, "probe");
  probe->fill = 0x50C040;
  probe->setbounds(tarea{300, 120, 349, 169});
  paint();
  press(sw, 130, 125);  // the upper part: no strip drag
  EXPECT_FALSE(sw->stripdrag);
  move(sw, 170, 125);  // still inside: nothing picked
  EXPECT_EQ(sw->color, 0x102030);
  move(sw, 320, 140);
  EXPECT_EQ(sw->color, 0x50C040);
  release(sw, 320, 140);
  // A drag that left the swatch opens no menu and picks nothing more on release.
  EXPECT_EQ(colourtest__lastmenu().runs, 0);
  EXPECT_EQ(sw->color, 0x50C040);
}

TEST_F(Swatch, NothingReadableChangesNothing) {
  // This driver has no screen to read: a click off the strip and a drag out of the swatch find no
  // colour, and the swatch keeps its own rather than turning black.
  sw->setcolor(0x405060);
  paint();
  click(sw, 150, 125);
  EXPECT_EQ(sw->color, 0x405060);
  press(sw, 150, 125);
  move(sw, 350, 280);
  release(sw, 350, 280);
  EXPECT_EQ(sw->color, 0x405060);
  int32_t c = 7;
  EXPECT_FALSE(gui__trypickcolorat(200, 200, false, c));
  EXPECT_EQ(c, 7);
  EXPECT_EQ(gui__pickcolorat(200, 200, false), 0);
}

TEST_F(Swatch, MenuShortcutsAndThePicker) {
  sw->setcolor(0x010203);
  // A right click opens the menu, also with clickpicks on; the chosen code runs.
  colourtest__lastmenu().pick = "invert";
  press(sw, 130, 125, 3);
  release(sw, 130, 125);
  EXPECT_EQ(colourtest__lastmenu().runs, 1);
  EXPECT_EQ(menucodes(), (std::vector<std::string>{"copyhex", "copyrgb", "copynum", "paste", "invert"}));
  EXPECT_EQ(sw->color, 0xFEFDFC);
  EXPECT_EQ(colourtest__dlg().pickruns, 0);
  // Paste is offered only while the clipboard holds text.
  clip__settext("1,2,3");
  colourtest__lastmenu().pick = "paste";
  press(sw, 130, 125, 3);
  release(sw, 130, 125);
  EXPECT_TRUE(colourtest__lastmenu().offered[3].enabled);
  EXPECT_EQ(sw->color, 0x030201);
  // Shortcuts run the same commands and are reported handled.
  struct {
    char letter;
    const char* text;
  } keys[] = {{'H', "#010203"}, {'R', "1,2,3"}, {'N', "197121"}};
  sw->setcolor(0x030201);
  for (auto k : keys) {
    sys->keycode = gui__key_ctrla + k.letter - 'A';
    EXPECT_TRUE(sw->keyboard());
    std::string t;
    clip__gettext(t);
    EXPECT_EQ(t, k.text);
  }
  sys->keycode = gui__key_ctrla + 'V' - 'A';
  EXPECT_TRUE(sw->keyboard());
  EXPECT_EQ(sw->color, 0xFCFDFE);
  sys->keycode = gui__key_ctrla + 'I' - 'A';
  EXPECT_TRUE(sw->keyboard());
  sys->keycode = gui__key_ctrla + 'B' - 'A';
  EXPECT_FALSE(sw->keyboard());
  sys->keycode = 100000;
  // Without a strip a left click offers the colour to the picker window; a confirmed colour takes
  // the red, green and blue outside alpha mode, the whole colour in it.
  sw->hasstrip = false;
  sw->setcolor((int32_t)0x80000000);
  colourtest__dlg().confirm = true;
  colourtest__dlg().colour = 0x11223344;
  click(sw, 150, 140);
  EXPECT_EQ(colourtest__dlg().pickruns, 1);
  EXPECT_FALSE(colourtest__dlg().alphaasked);
  EXPECT_EQ(sw->color, (int32_t)0x80223344);
  sw->alphamode = 1;
  click(sw, 150, 140);
  EXPECT_TRUE(colourtest__dlg().alphaasked);
  EXPECT_EQ(sw->color, 0x11223344);
  // Without clickpicks a left click opens the menu instead.
  sw->clickpicks = false;
  const int32_t menus = colourtest__lastmenu().runs;
  colourtest__lastmenu().pick.clear();
  click(sw, 150, 140);
  EXPECT_EQ(colourtest__lastmenu().runs, menus + 1);
  EXPECT_EQ(colourtest__dlg().pickruns, 2);
}

TEST_F(Swatch, AlphaShowsOverACheckerboard) {
  sw->alphamode = 1;
  sw->setcolor(rgb__makea(255, 0, 0, 128));
  paint();
  ASSERT_NE(sw->checker, nullptr);
  // The upper part: the colour tinted over the two checker greys in squares of 7 pixels from the
  // client's corner, the first one 140. A window above another is drawn through the window mask,
  // whose copies weigh a picture by 255/256: a channel may come out one level lower.
  auto tint = [](int32_t c, int32_t grey) { return (128 * c + 127 * grey) >> 8; };
  auto near = [&](int32_t x, int32_t y, int32_t grey) {
    const uint32_t p = back(121 + x, 121 + y);
    const int32_t want[3] = {tint(255, grey), tint(0, grey), tint(0, grey)};
    const int32_t got[3] = {(int32_t)(p >> 16) & 0xFF, (int32_t)(p >> 8) & 0xFF, (int32_t)p & 0xFF};
    for (int32_t k = 0; k < 3; ++k)
      if (got[k] > want[k] || got[k] < want[k] - 1) return false;
    return true;
  };
  EXPECT_TRUE(near(2, 2, 140));
  EXPECT_TRUE(near(6, 6, 140));
  EXPECT_TRUE(near(7, 2, 190));
  EXPECT_TRUE(near(2, 7, 190));
  EXPECT_TRUE(near(8, 8, 140));
  EXPECT_EQ(img__pixela(sw->checker, 2, 2) & 0xFFFFFF, (uint32_t)(tint(0, 140) << 16 | tint(0, 140) << 8 | tint(255, 140)));
  sw->alphamode = 0;
  paint();
  EXPECT_EQ(sw->checker, nullptr);
  EXPECT_EQ(back(121 + 2, 121 + 2), 0xFF0000u);
}

TEST_F(Swatch, FactoryCaptionAndWantedSize) {
  const int32_t before = track__count(109);
  auto* c = dynamic_cast<tbasiccolor*>(b->newcolorex("Color", "Current color", false, 3, 1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->caption, "Color");
  EXPECT_EQ(c->hint, "Current color");
  EXPECT_FALSE(c->fullwidth);
  EXPECT_EQ(c->indent, 3);
  EXPECT_EQ(c->alphamode, 1);
  EXPECT_EQ(c->wantedwidth(), 100);
  EXPECT_EQ(c->wantedheight(100), 2 + 2 * gui__standardheights().rowheight);
  EXPECT_EQ(track__count(109), before + 1);
}

}  // namespace

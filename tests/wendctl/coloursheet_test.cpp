// The colour controls on the real looks, for the eye: the swatch, the scheme editor and the
// small-image editor on a page, and the colour window with its editing page beside them, at GUI
// scale 1 and 2 under a light and a dark scheme. Kept as testdata/ctl_colour/sheet.png: a row per
// scheme and scale.
#include "colourtest.h"
#include "support/testutil.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/dispatch.h"

namespace {

class ColourSheet : public ColourTest {
 protected:
  void SetUp() override {
    ColourTest::SetUp();
    plat__testsetmonitors({{{0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 96}});
    mon__scan();
    prgsettingsloaded = syssettingsloaded = true;
  }
  void TearDown() override {
    gui__sysstore()->setint("scalemode", 3);
    gui__applysettings();
    ColourTest::TearDown();
  }
};

TEST_F(ColourSheet, ControlsAndTheColourWindow) {
  const char* schemes[] = {"?Light and Blue", "?Black and Orange"};
  const int32_t w1 = 1100, h1 = 700;
  // Scale 1: the two schemes side by side in the first row; scale 2: one under the other below it.
  tbasicimage* sheet = img__new32(2 * w1, 5 * h1);
  for (int32_t scale : {1, 2}) {
    gui__sysstore()->setint("scalemode", scale == 1 ? 3 : 7);
    const int32_t w = w1 * scale, h = h1 * scale;
    for (int32_t k = 0; k < 2; ++k) {
      const char* scheme = schemes[k];
      SCOPED_TRACE(std::string(scheme) + " at scale " + std::to_string(scale));
      gui__sysstore()->settext("colorname", scheme);
      gui__applysettings();
      gui__applysettings();  // the scale follows the applied scale mode
      EXPECT_DOUBLE_EQ(gui__scale(), (double)scale);
      tbasicsystem* s = obj__make<tbasicsystem>(w, h);
      auto* page = dynamic_cast<tbasicscroll*>(s->mainwindow());
      page->toolbar()->setcaption("Colour Controls");
      auto* sw = dynamic_cast<tbasiccolor*>(page->newcolor("Swatch", "", 0));
      ASSERT_NE(sw, nullptr);
      sw->setcolor(rgb__make(40, 120, 200));
      auto* alpha = dynamic_cast<tbasiccolor*>(page->newcolor("With Alpha", "", 1));
      alpha->setcolor((int32_t)(0x80u << 24 | (uint32_t)rgb__make(200, 60, 40)));
      auto* tea = dynamic_cast<tbasictea*>(page->newtea("Folder Image", "Change folder image"));
      ASSERT_NE(tea, nullptr);
      tea->defaulttext = "( Default Image In Use )";
      auto* ed = dynamic_cast<tbasiccolors*>(page->newcolors());
      ASSERT_NE(ed, nullptr);
      ed->buildlist();
      s->setshowstate('n');
      auto* colour = dynamic_cast<tbasicsetcolor*>(
          s->newcolorwindow(tarea{w / 2 + 10 * scale, 60 * scale, w - 20 * scale, h - 20 * scale}, true, true));
      ASSERT_NE(colour, nullptr);
      colour->setcolor((int32_t)(0xC0u << 24 | (uint32_t)rgb__make(30, 160, 90)), rgb__make(220, 40, 40), "matrix");
      colour->setvisible(true);
      for (int32_t i = 0; i < 30; ++i) {
        advance(20);
        gui__runtimers();
        pump();
      }
      s->repaintall();
      s->paintall();
      // Every part of the colour page has room.
      for (tbasiccontrol* c : std::initializer_list<tbasiccontrol*>{colour->matrix, colour->mixer, colour->swatch,
                                                                     colour->red, colour->alpha})
        EXPECT_GT(c->height(), 8 * scale) << c->classname();
      const int32_t ox = scale == 1 ? k * w1 : 0;
      const int32_t top = scale == 1 ? 0 : h1 + k * h;
      for (int32_t y = 0; y < s->clientheight; ++y)
        for (int32_t x = 0; x < s->clientwidth; ++x)
          img__setpixel(sheet, top + y, ox + x, 0xFF000000u | gui__backpixel(s, x, y));
      obj__freeandnil(s);
    }
  }
  tstr8* png = str__new();
  std::string error;
  EXPECT_TRUE(img__todata(sheet, png, "png", error)) << error;
  tw__writeall(tw__testdir("ctl_colour") + "/sheet.png", png->text());
  obj__freeandnil(png);
  obj__freeandnil(sheet);
}

}  // namespace

// The player's controls on the real looks, for the eye: seek bars at several positions and speeds
// (read-outs elapsed and remaining, one showing a picked place), sliders, a five-choice list and a
// 25-option set in 8 columns, and the about page over them, at GUI scale 1 and 2 under a light and
// a dark scheme. Kept as testdata/ctl_player_scale1/sheet.png and ctl_player_scale2/sheet.png: a
// row per scheme, the controls on the left and the about page on the right.
#include "ctltest.h"
#include "support/testutil.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"

namespace {

void sheetinfo(const std::string& key, std::string& value) {
  if (key == "name") value = "Tunewick";
  if (key == "url.software") value = "https://example.org/tunewick.html";
  if (key == "url.portal") value = "https://example.org";
}

class PlayerSheet : public CtlTest {
 protected:
  app__hooktable saved;
  void SetUp() override {
    CtlTest::SetUp();
    // Room for the scale-2 windows.
    plat__testsetmonitors({{{0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 96}});
    mon__scan();
    saved = app__gethooks();
    app__hooktable t = saved;
    t.infoapp = &sheetinfo;
    app__sethooks(t);
    prgsettingsloaded = syssettingsloaded = true;
  }
  void TearDown() override {
    gui__testtick() = nullptr;
    app__sethooks(saved);
    gui__sysstore()->setint("scalemode", 3);
    gui__applysettings();
    CtlTest::TearDown();
  }
  static void copyto(tbasicimage* sheet, tbasicsystem* s, int32_t ox, int32_t oy) {
    for (int32_t y = 0; y < s->clientheight; ++y)
      for (int32_t x = 0; x < s->clientwidth; ++x) img__setpixel(sheet, oy + y, ox + x, 0xFF000000u | gui__backpixel(s, x, y));
  }
};

TEST_F(PlayerSheet, ControlsAndAboutPage) {
  const char* schemes[] = {"?Light and Blue", "?Black and Orange"};
  for (int32_t scale : {1, 2}) {
    gui__sysstore()->setint("scalemode", scale == 1 ? 3 : 7);
    const int32_t w = 720 * scale, h = 600 * scale;
    tbasicimage* sheet = img__new32(2 * w, 2 * h);
    for (int32_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(std::string(schemes[k]) + " at scale " + std::to_string(scale));
      gui__sysstore()->settext("colorname", schemes[k]);
      gui__applysettings();
      gui__applysettings();  // the scale follows the applied scale mode
      EXPECT_DOUBLE_EQ(gui__scale(), (double)scale);
      tbasicsystem* s = obj__make<tbasicsystem>(w, h);
      auto* page = dynamic_cast<tbasicscroll*>(s->mainwindow());
      page->toolbar()->setcaption("Player Controls");
      struct seek {
        int32_t position, total, speed, mode;
        bool large, picked;
      } seeks[] = {{0, 60000, 100, 1, false, false},
                   {30000, 60000, 200, 2, false, false},
                   {45000, 3725000, 50, 2, true, false},
                   {20000, 60000, 100, 1, false, true}};
      for (const seek& q : seeks) {
        auto* j = dynamic_cast<tbasicjump*>(page->newjump("", "", 0, 0));
        j->setposition(q.position, q.total, q.speed);
        j->setstatusmode(q.mode);
        j->large = j->largeseen = q.large;
        if (q.picked) {
          j->jumpposition = j->jumpseen = 48000;
          j->activeuntil = time__ms64cached() + 3600000;
        }
      }
      auto* plain = dynamic_cast<tsimpleint*>(page->newint("Balance", "", "", -100, 100, 0, 35));
      plain->alignment = 0;
      auto* volume = dynamic_cast<tsimpleint*>(page->newint("Volume", "", "", 0, 100, 100, 72));
      volume->unit = " %";
      volume->hoverzone = tsimpleint::zoneslider;
      volume->knobhighlight = time__ms64cached() + 3600000;
      auto* modes = dynamic_cast<tbasicsel*>(page->newsel("Playback Mode", "", 0));
      for (const char* m : {"Once", "Repeat One", "Repeat All", "All Once", "Random"}) modes->additem(m, m, "");
      modes->setitemindex(2);
      modes->hovered = 4;
      auto* types = dynamic_cast<tbasicset*>(page->newset("File Types", "", 0, 0));
      const char* exts[] = {"aac", "ac3", "aif", "aifc", "aiff", "amr", "ape", "au",  "caf", "flac", "m4a", "m4b", "mid",
                            "mka", "mp2", "mp3", "mpa", "oga", "ogg", "opus", "ra", "snd", "wav", "wma", "wv"};
      for (int32_t i = 0; i < 25; ++i) types->setoption(i, exts[i], exts[i], "", i % 3 != 1);
      types->setcolumns(8);
      types->hovered = 1;
      s->setshowstate('n');
      for (int32_t i = 0; i < 30; ++i) {
        advance(20);
        gui__runtimers();
        pump();
      }
      s->repaintall();
      s->paintall();
      EXPECT_GT(types->height(), 4 * tbasicset::rowheight());
      copyto(sheet, s, 0, k * h);
      // The about page over the controls, captured while it runs modally, then closed.
      s->tickhook = gui__testtickhook();
      int32_t beats = 0;
      gui__testtick() = [&] {
        advance(20);
        if (++beats != 6) return;
        s->repaintall();
        s->paintall();
        copyto(sheet, s, w, k * h);
        win____SendMessageA(s->handle, WM_KEYDOWN, VK_ESCAPE, 1);
      };
      s->showabout();
      gui__testtick() = nullptr;
      EXPECT_GE(beats, 6);
      obj__freeandnil(s);
    }
    tstr8* png = str__new();
    std::string error;
    EXPECT_TRUE(img__todata(sheet, png, "png", error)) << error;
    tw__writeall(tw__testdir("ctl_player_scale" + std::to_string(scale)) + "/sheet.png", png->text());
    obj__freeandnil(png);
    obj__freeandnil(sheet);
  }
}

}  // namespace

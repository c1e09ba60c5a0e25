// The paint pipeline, checked on the presented frame: what reaches the window equals the composed
// back buffer inside the painted rectangles and nothing else changes; fills, rounded corners,
// brightness, the window mask, partial and full repaints, and states that paint nothing.
#include <map>

#include "platform/core/testing_user.h"
#include "wendfast/frame.h"
#include "wendgui/guitest.h"
#include "wendimg/image.h"
#include "wendshell/monitors.h"
#include "wendwin/testing.h"

namespace {

class Paint : public PaintedWindowTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    openwindow(200, 150, {{"round", "0"}, {"32bit", "0"}, {"brightness", "100"}, {"scalemode", "3"}, {"realtimehelp", "1"}});
  }
};

TEST_F(Paint, FullRepaintPresentsTheBackBufferAt24And32Bits) {
  for (const char* bits : {"0", "1"}) {
    settings()["32bit"] = bits;
    probe* c = gui__newprobe(main, "c");
    c->fill = 0x0000FF;
    c->setbounds(tarea{20, 30, 59, 49});
    sys->repaintall();
    cycle();
    EXPECT_EQ(sys->backbuffer1->bits, bits[0] == '1' ? 32 : 24);
    auto f = frame();
    for (int32_t y = 0; y < sys->clientheight; ++y)
      for (int32_t x = 0; x < sys->clientwidth; ++x) ASSERT_EQ(at(f, x, y), back(x, y)) << x << "," << y;
    EXPECT_EQ(at(f, 40, 40), rgb(0x0000FF));  // the control's fill at its centre
    EXPECT_EQ(at(f, 100, 100), rgb(0x204060));
    obj__freeandnil(c);
  }
}

TEST_F(Paint, PartialRepaintChangesOnlyTheClipAreasOfTheControlsThatAsked) {
  std::vector<probe*> kids;
  for (int i = 0; i < 12; ++i) {
    probe* k = gui__newprobe(main, std::to_string(i));
    k->fill = 0x00FF00;
    k->setbounds(tarea{10 + (i % 6) * 30, 10 + (i / 6) * 40, 10 + (i % 6) * 30 + 19, 10 + (i / 6) * 40 + 29});
    kids.push_back(k);
  }
  sys->repaintall();
  cycle();
  ASSERT_TRUE(plat__testfillwindow(sys->handle, 0xABCDEF));
  std::vector<int32_t> counts;
  for (auto* k : kids) counts.push_back(k->paintcount);
  kids[1]->fill = 0xFF0000;
  kids[7]->fill = 0xFF0000;
  kids[1]->repaint();
  kids[7]->repaint();
  EXPECT_EQ(frame()[0], 0xABCDEFu);  // nothing painted before the paint message
  cycle();
  auto f = frame();
  for (int32_t y = 0; y < sys->clientheight; ++y)
    for (int32_t x = 0; x < sys->clientwidth; ++x) {
      bool in = area__haspoint(kids[1]->cliparea, x, y) || area__haspoint(kids[7]->cliparea, x, y);
      ASSERT_EQ(at(f, x, y), in ? rgb(0xFF0000) : 0xABCDEFu) << x << "," << y;
    }
  for (size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(kids[i]->paintcount, counts[i] + (i == 1 || i == 7 ? 1 : 0));
  // Eleven requests make a full repaint.
  plat__testfillwindow(sys->handle, 0xABCDEF);
  for (int i = 0; i < 11; ++i) kids[i]->repaint();
  cycle();
  f = frame();
  EXPECT_EQ(at(f, 195, 140), rgb(0x204060));
  EXPECT_EQ(kids[11]->paintcount, counts[11] + 1);
}

TEST_F(Paint, RoundedControlKeepsTheParentsPixelsAtItsCorners) {
  settings()["round"] = "1";
  probe* c = gui__newprobe(main, "c");
  c->fill = 0xFFFFFF;
  c->setbounds(tarea{40, 40, 99, 89});
  sys->repaintall();
  cycle();
  auto f = frame();
  EXPECT_EQ(at(f, 40, 40), rgb(0x204060));  // outside the round corner: the parent
  EXPECT_EQ(at(f, 99, 89), rgb(0x204060));
  EXPECT_EQ(at(f, 70, 65), rgb(0xFFFFFF));
  EXPECT_EQ(at(f, 70, 40), rgb(0xFFFFFF));  // the top edge between the corners
  EXPECT_EQ(at(f, 0, 0), 0u);               // the window's own rounded shape is not presented
}

TEST_F(Paint, BrightnessIsAppliedToWhatIsPresentedOnly) {
  settings()["brightness"] = "130";
  auto lut = [](uint32_t v) { return std::min<uint32_t>(255, (v * 331) >> 8); };
  for (const char* bits : {"0", "1"}) {
    settings()["32bit"] = bits;
    sys->repaintall();
    cycle();
    auto f = frame();
    for (int32_t y = 0; y < sys->clientheight; y += 7)
      for (int32_t x = 0; x < sys->clientwidth; x += 5) {
        uint32_t b = back(x, y);
        uint32_t want = lut(b >> 16) << 16 | lut((b >> 8) & 0xFF) << 8 | lut(b & 0xFF);
        ASSERT_EQ(at(f, x, y), want) << x << "," << y << " bits " << bits;
      }
    EXPECT_EQ(back(100, 100), rgb(0x204060));  // the back buffer keeps the plain colour
  }
}

// Composition counts its pixels in the drawing engine's rate: a full repaint under brightness
// costs the whole client more than one without.
TEST_F(Paint, ComposedPixelsCountInTheEnginesPixelTotal) {
  auto repaintcost = [this](const char* brightness) {
    settings()["brightness"] = brightness;
    sys->repaintall();
    cycle();  // the change of setting may relayout: the second frame is the steady one
    fd__pixelcommit();
    const int64_t before = fd__pixeltotal();
    sys->repaintall();
    cycle();
    fd__pixelcommit();
    return fd__pixeltotal() - before;
  };
  const int64_t plain = repaintcost("100");
  const int64_t composed = repaintcost("130");
  EXPECT_EQ(composed - plain, int64_t(sys->clientwidth) * sys->clientheight);
}

// A paint request for part of the window paints nothing and asks for the whole window; the
// eleventh partial request in a row is painted as it is.
TEST_F(Paint, TheEleventhPartialRequestInARowPaints) {
  for (int32_t n = 1; n <= 12; ++n) {
    const int32_t before = sys->paints;
    RECT part{10, 10, 50, 50};
    win____InvalidateRect(sys->handle, &part, FALSE);
    sys->wmpaint();
    EXPECT_EQ(sys->paints - before, n == 11 ? 1 : 0) << n;
    // The whole window it asked for is taken away, so the next request is partial again.
    PAINTSTRUCT ps{};
    win____BeginPaint(sys->handle, &ps);
    win____EndPaint(sys->handle, &ps);
  }
}

TEST_F(Paint, TheMaskKeepsALowerWindowFromPaintingOverAnUpperOne) {
  probe* low = addwindow("low", 0x0000FF, tarea{20, 20, 109, 99});
  addwindow("high", 0x00FF00, tarea{60, 50, 159, 129});
  sys->repaintall();
  cycle();
  EXPECT_TRUE(sys->maskinuse);
  auto f = frame();
  EXPECT_EQ(at(f, 80, 70), rgb(0x00FF00));
  low->fill = 0xFF00FF;
  low->repaintpending = false;
  low->repaint();
  cycle();
  f = frame();
  EXPECT_EQ(at(f, 30, 30), rgb(0xFF00FF));
  EXPECT_EQ(at(f, 80, 70), rgb(0x00FF00));  // under the upper window: unchanged
}

TEST_F(Paint, AMovedWindowIsRedrawnFromTheCacheOfTheOthers) {
  probe* low = addwindow("low", 0x0000FF, tarea{20, 20, 109, 99});
  probe* high = addwindow("high", 0x00FF00, tarea{60, 50, 139, 119});
  sys->repaintall();
  cycle();
  int32_t cached = track__count(28);
  sys->movingwindow = sys->movefirst = high->index;  // a move of the upper window starts
  sys->repaintall();
  cycle();
  EXPECT_EQ(track__count(28), cached + 1);  // the first frame fills the cache
  EXPECT_EQ(sys->movefirst, -1);
  int32_t lowcount = low->paintcount, maincount = main->paintcount;
  for (int step = 1; step <= 3; ++step) {
    high->setbounds(area__offset(high->area, 10, 5));
    sys->repaintall();
    cycle();
    auto f = frame();
    EXPECT_EQ(low->paintcount, lowcount) << step;  // the others come from the cache
    EXPECT_EQ(main->paintcount, maincount) << step;
    EXPECT_EQ(at(f, high->area.left + 5, high->area.top + 5), rgb(0x00FF00));
    EXPECT_EQ(at(f, 62, 52), rgb(0x0000FF)) << step;  // uncovered: the lower window again
    EXPECT_EQ(at(f, 65, 110), rgb(0x204060)) << step;  // uncovered: the main window
  }
  sys->movingwindow = -1;
  sys->repaintall();
  cycle();
  EXPECT_GT(low->paintcount, lowcount);
}

TEST_F(Paint, BuffersGrowWithAMarginAndShrinkAfterAQuietSpell) {
  EXPECT_EQ(sys->backbuffer1->width, sys->clientwidth + 100);
  EXPECT_EQ(sys->backbuffer1->height, sys->clientheight + 100);
  int32_t resizes = sys->resizes;
  sys->setbounds(sys->left(), sys->top(), sys->clientwidth + 40, sys->clientheight + 30);
  cycle();
  EXPECT_EQ(sys->resizes, resizes);  // inside the margin: no new buffers
  advance(5000);
  sys->repaintsome();
  int32_t full = sys->fullpaints;
  cycle();
  EXPECT_EQ(sys->resizes, resizes + 1);
  EXPECT_EQ(sys->backbuffer1->width, sys->clientwidth);
  EXPECT_EQ(sys->backbuffer1->height, sys->clientheight);
  EXPECT_EQ(sys->fullpaints, full + 1);  // a new size repaints everything
}

// A full repaint paints the whole stack from the bottom, whatever slot 0 holds.
TEST_F(Paint, AFullRepaintDoesNotDependOnWhatSlotZeroHolds) {
  obj__freeandnil(sys);
  sys = obj__make<tbasicsystem>(200, 150);
  probe* first = gui__newprobe(sys, "first");  // slot 0: not a window
  first->setvisible(false);
  main = gui__newprobe(sys, "main");
  main->setwindowkind(1);
  main->fill = 0x112233;
  sys->setshowstate('n');
  cycle();
  EXPECT_EQ(main->index, 1);
  EXPECT_GT(main->paintcount, 0);
  EXPECT_EQ(at(frame(), 100, 100), rgb(0x112233));
}

// A region the native window refuses is freed and its key kept: no region is made again.
TEST_F(Paint, ARefusedRegionIsFreedAndNotAskedForAgain) {
  int32_t regions = track__count(80);
  win__testreset();
  plat__testhideexport("user32", "SetWindowRgn", true);
  win__apistart();
  plat__testtakecalls();
  sys->setbounds(sys->left(), sys->top(), 180, 120);  // a new size asks for a new region
  cycle();
  sys->repaintall();
  cycle();
  plat__testhideexport("user32", "SetWindowRgn", false);
  win__testreset();
  win__apistart();
  EXPECT_EQ(track__count(80), regions);  // made once, freed once
  EXPECT_NE(sys->regionkey.find("180"), std::string::npos);
  for (auto& c : plat__testtakecalls()) EXPECT_EQ(c.rfind("region", 0), std::string::npos) << c;
}

TEST_F(Paint, HiddenMinimisedAndApplyingPaintNothing) {
  probe* c = gui__newprobe(main, "c");
  c->setbounds(tarea{10, 10, 20, 20});
  sys->repaintall();
  cycle();
  int32_t n = c->paintcount;
  sys->setshowstate('-');
  sys->repaintall();
  cycle();
  EXPECT_EQ(c->paintcount, n);
  EXPECT_EQ(sys->repaintlevel, 2);  // the request is kept
  sys->setshowstate('n');
  cycle();
  EXPECT_EQ(c->paintcount, n + 1);

  gui__settingsseam s = gui__settings();
  s.applying = [] { return true; };
  gui__setsettingsseam(s);
  plat__testfillwindow(sys->handle, 0x010203);
  sys->repaintall();
  cycle();
  EXPECT_EQ(frame()[0], 0x010203u);
  EXPECT_EQ(sys->repaintlevel, 2);
}

// A full relayout (what a new font size asks for) lays out every window and every child again,
// though no size changed; a partial one only the controls that asked.
TEST_F(Paint, AFullRelayoutLaysOutEveryControlWhereNoSizeChanged) {
  probe* child = gui__newprobe(main, "child");
  probe* grandchild = gui__newprobe(child, "grandchild");
  child->setbounds(tarea{10, 10, 80, 80});
  grandchild->setbounds(tarea{5, 5, 20, 20});
  sys->relayoutall();
  cycle();
  const int32_t m = main->layouts, c = child->layouts, g = grandchild->layouts;
  grandchild->relayout();
  cycle();
  EXPECT_EQ(main->layouts, m);
  EXPECT_EQ(child->layouts, c);
  EXPECT_EQ(grandchild->layouts, g + 1);
  sys->relayoutall();
  cycle();
  EXPECT_EQ(main->layouts, m + 1);
  EXPECT_EQ(child->layouts, c + 1);
  EXPECT_EQ(grandchild->layouts, g + 2);
}

TEST_F(Paint, AControlOutsideItsParentsClientIsNeitherPaintedNorHit) {
  probe* panel = gui__newprobe(main, "panel");
  panel->setbounds(tarea{10, 10, 79, 79});
  probe* out = gui__newprobe(panel, "out");
  out->setbounds(tarea{90, 90, 99, 99});
  probe* inner = gui__newprobe(out, "inner");
  inner->setbounds(tarea{92, 92, 95, 95});
  sys->repaintall();
  cycle();
  EXPECT_EQ(out->paintcount, 0);
  EXPECT_EQ(inner->paintcount, 0);
  EXPECT_TRUE(out->cliparea.right < out->cliparea.left || (out->cliparea == tarea{0, 0, 0, 0}));
  sys->windowunderpointer = main->index;
  EXPECT_FALSE(out->hittest(5, 5));
  EXPECT_TRUE(panel->hittest(5, 5));
}

// A control two levels down paints only where its parent's client rectangle and every ancestor's
// leave it, whether its own repaint or a whole one paints it.
// Painted once in view and then moved out of it: the next paint leaves it no clip area, so neither
// the pointer nor a drop finds it where it was.
TEST_F(Paint, AControlMovedOutOfViewIsHitAndTakesDropsNoMore) {
  struct dropper : probe {
    bool ondrop(tobjectex*, const std::string&, const std::string&, int32_t, int32_t) { return true; }
  };
  probe* panel = gui__newprobe(main, "panel");
  panel->setbounds(tarea{10, 10, 79, 79});
  auto* taker = new dropper();
  taker->create(panel);
  taker->setbounds(tarea{20, 20, 39, 39});
  taker->ondropfile = tdropfileevent::bind<&dropper::ondrop>(taker);
  sys->repaintall();
  cycle();
  ASSERT_EQ(taker->cliparea, (tarea{20, 20, 39, 39}));
  tbasiccontrol* found = nullptr;
  EXPECT_TRUE(sys->controlat(30, 30, found));
  EXPECT_EQ(found, taker);
  taker->setbounds(tarea{90, 90, 109, 109});  // past the panel's client area
  sys->repaintall();
  cycle();
  EXPECT_TRUE(taker->cliparea.right < taker->cliparea.left);
  sys->windowunderpointer = main->index;
  EXPECT_FALSE(taker->hittest(-60, -60));  // (30, 30), where it was
  EXPECT_FALSE(sys->controlat(30, 30, found) && found == taker);
}

TEST_F(Paint, ANestedControlPaintsOnlyWhereEveryAncestorLeavesIt) {
  probe* panel = gui__newprobe(main, "panel");
  panel->setbounds(tarea{10, 10, 79, 79});
  // Each has a border of 1: their clients are 11..78 and 41..118.
  probe* mid = gui__newprobe(panel, "mid");  // reaches past the panel
  mid->setbounds(tarea{40, 40, 119, 119});
  probe* inner = gui__newprobe(mid, "inner");
  inner->fill = 0xFF0000;
  const tarea none{0, 0, -1, -1};
  const struct {
    const char* what;
    tarea at, seen;
  } cases[] = {{"inside every ancestor", {50, 50, 59, 59}, {50, 50, 59, 59}},
               {"across the panel's client edge", {70, 70, 89, 89}, {70, 70, 78, 78}},
               {"inside its parent, outside the panel", {90, 90, 99, 99}, none},
               {"across its parent's client edge", {30, 30, 49, 49}, {41, 41, 49, 49}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    inner->setbounds(c.at);
    for (bool whole : {false, true}) {
      SCOPED_TRACE(whole ? "whole repaint" : "its own repaint");
      sys->repaintall();
      cycle();
      ASSERT_TRUE(plat__testfillwindow(sys->handle, 0xABCDEF));
      const int32_t painted = inner->paintcount;
      if (whole)
        sys->repaintall();
      else
        inner->repaint();
      cycle();
      EXPECT_EQ(inner->paintcount, painted + (c.seen.right >= c.seen.left ? 1 : 0));
      const auto f = frame();
      int32_t wrong = 0;
      for (int32_t y = 0; y < sys->clientheight; ++y)
        for (int32_t x = 0; x < sys->clientwidth; ++x)
          if ((at(f, x, y) == rgb(0xFF0000)) != area__haspoint(c.seen, x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << "pixels painted outside the visible part or missing inside it";
    }
  }
}

// Paints its border and a focus outline the way the controls do.
struct bordered : probe {
  tarea outline{8, 8, 31, 21};
  void paint() override {
    tpaintinfo pi;
    getpaintinfo(pi);
    drawfill(pi.local, 0x0000FF, false);
    paintborder(pi);
    paintoutline(pi, outline);
  }
};

TEST_F(Paint, BorderAndFocusOutline) {
  auto* c = new bordered();
  c->create(main);
  c->setbordersize(3);
  c->setbounds(tarea{20, 20, 59, 49});
  sys->repaintall();
  cycle();
  tpaintinfo pi;
  c->getpaintinfo(pi);
  ASSERT_EQ(pi.border, 3);
  ASSERT_NE(pi.bordercolor, pi.outline);
  // Three border pixels on every side, then the fill.
  for (int32_t x = 20; x <= 22; ++x) EXPECT_EQ(back(x, 35), rgb(pi.bordercolor)) << x;
  EXPECT_EQ(back(23, 35), rgb(0x0000FF));
  EXPECT_EQ(back(40, 49), rgb(pi.bordercolor));
  EXPECT_EQ(back(40, 46), rgb(0x0000FF));
  // Two one-pixel outline frames (twice the integer scale) round 28..51 x 28..41, then the fill.
  for (int32_t k : {0, 1}) {
    EXPECT_EQ(back(28 + k, 35), rgb(pi.outline)) << k;
    EXPECT_EQ(back(51 - k, 35), rgb(pi.outline)) << k;
    EXPECT_EQ(back(40, 28 + k), rgb(pi.outline)) << k;
    EXPECT_EQ(back(40, 41 - k), rgb(pi.outline)) << k;
  }
  EXPECT_EQ(back(30, 35), rgb(0x0000FF));
  EXPECT_EQ(back(40, 30), rgb(0x0000FF));
  // No border at all for a control without one.
  c->setbordersize(0);
  sys->repaintall();
  cycle();
  EXPECT_EQ(back(20, 35), rgb(0x0000FF));
  obj__freeandnil(c);
}

}  // namespace

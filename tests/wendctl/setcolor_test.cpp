// The colour editing page in the colour window: its parts and commands, the one colour routine
// that keeps every control in step, undo groups that span a whole drag, the alpha byte left alone
// outside alpha mode, and the shade grid following every colour but its own picks.
#include "colourtest.h"
#include "wendimg/colours.h"

namespace {

class SetColor : public ColourTest {
 protected:
  tbasicsetcolor* page = nullptr;
  std::vector<int32_t> changes;
  tbasicsetcolor* open(bool alpha) {
    page = dynamic_cast<tbasicsetcolor*>(sys->newcolorwindow(tarea{20, 20, 619, 579}, true, alpha));
    if (page) {
      page->setvisible(true);
      page->onchange = tcolorevent::bindfn<&SetColor::changed>(this);
      paint();
    }
    return page;
  }
  static void changed(void* d, tobjectex*, int32_t c) { static_cast<SetColor*>(d)->changes.push_back(c); }
  // A drag along a slider's track from one fraction of its width to another, released there.
  void dragslider(tsimpleint* s, double from, double to) {
    paint();
    const tarea t = s->trackarea;
    auto at = [&](double f) { return s->area.left + t.left + (int32_t)((t.right - t.left) * f); };
    const int32_t y = s->area.top + (t.top + t.bottom) / 2;
    press(s, at(from), y);
    for (int32_t i = 1; i <= 5; ++i) move(s, at(from + (to - from) * i / 5), y);
    release(s, at(to), y);
  }
};

int32_t argb(int32_t a, int32_t r, int32_t g, int32_t b) {
  return (int32_t)((uint32_t)a << 24 | (uint32_t)(rgb__make(r, g, b) & 0xFFFFFF));
}

TEST_F(SetColor, TheWindowHoldsEveryPartAndAnswersWhatItWasGiven) {
  ASSERT_NE(open(false), nullptr);
  EXPECT_EQ(page->toolbar_->caption, "Color");
  for (const char* code : {"revert", "menu", "static", "history", "invert", "undo"})
    EXPECT_GE(page->toolbar_->findcode(code), ctl__firstuserslot) << code;
  ASSERT_TRUE(page->mixerbar && page->matrix && page->mixer && page->swatch);
  ASSERT_TRUE(page->red && page->green && page->blue && page->alpha);
  EXPECT_GE(page->mixerbar->findcode("colormixer.sync"), ctl__firstuserslot);
  EXPECT_FALSE(page->swatch->clickpicks);
  EXPECT_FALSE(page->alpha->visible);
  EXPECT_TRUE(page->red->visible);
  EXPECT_EQ(page->color, argb(255, 127, 127, 127));
  EXPECT_EQ(page->red->value(), 127);

  const int32_t c = argb(255, 10, 200, 30), start = argb(255, 250, 0, 0);
  page->setcolor(c, start, "STATIC");
  int32_t got = 0, gotstart = 0;
  std::string name;
  page->getcolor(got, gotstart, name);
  EXPECT_EQ(got, c);
  EXPECT_EQ(gotstart, start);
  EXPECT_EQ(name, "static");
  page->setcolor(c, start, "wheel");
  page->getcolor(got, gotstart, name);
  EXPECT_EQ(name, "matrix");
  // Every control shows the colour; the grid runs from the start colour to it.
  EXPECT_EQ(page->red->value(), 10);
  EXPECT_EQ(page->green->value(), 200);
  EXPECT_EQ(page->blue->value(), 30);
  EXPECT_EQ(page->matrix->color, c);
  EXPECT_EQ(page->swatch->color, c);
  EXPECT_EQ(page->mixer->firstcolor, start);
  EXPECT_EQ(page->mixer->secondcolor, c);
  // The picker window's alpha flag shows the alpha slider.
  obj__freeandnil(page);
  ASSERT_NE(open(true), nullptr);
  EXPECT_TRUE(page->alpha->visible);
}

TEST_F(SetColor, AWholeDragIsOneUndoStepAndUndoSwaps) {
  ASSERT_NE(open(false), nullptr);
  const int32_t c = argb(255, 40, 50, 60);
  page->setcolor(c, argb(255, 1, 2, 3), "matrix");
  // Right after setcolor the undo colour is the start colour.
  EXPECT_EQ(page->undocolor, argb(255, 1, 2, 3));
  click(page->red, page->red->area.left + 1, page->red->area.bottom - 1);  // a completed click starts a group
  const int32_t before = page->color;
  dragslider(page->red, 0.2, 0.8);
  const int32_t dragged = page->color;
  ASSERT_NE(dragged, before);
  EXPECT_GT(page->red->value(), 150);
  EXPECT_EQ(dragged & 0xFFFF00, before & 0xFFFF00);  // only red moved
  page->runcommand("undo");
  EXPECT_EQ(page->color, before);
  EXPECT_EQ(page->red->value(), 40);
  page->runcommand("undo");
  EXPECT_EQ(page->color, dragged);
}

TEST_F(SetColor, WithoutAlphaModeTheAlphaByteNeverChanges) {
  ASSERT_NE(open(false), nullptr);
  bufferpicks();
  const int32_t c = argb(0x80, 100, 100, 100);
  page->setcolor(c, c, "matrix");
  page->alpha->storevalue(5);
  page->childchanged(page->alpha);
  EXPECT_EQ(page->color, c);
  // The field, the grid and the lists change red, green and blue only.
  paint();
  const tarea m = page->matrix->area;
  click(page->matrix, m.left + 10, m.top + 5);
  EXPECT_EQ((uint32_t)page->color >> 24, 0x80u);
  EXPECT_EQ(page->color & 0xFFFFFF, page->matrix->spectrumat(10, 5) & 0xFFFFFF);
  const tarea cell = page->mixer->cell(3, 10).area;
  click(page->mixer, page->mixer->area.left + cell.left + 1, page->mixer->area.top + cell.top + 1);
  EXPECT_EQ(page->color, (page->mixer->cell(3, 10).color & 0xFFFFFF) | (int32_t)0x80000000);
  colourtest__dlg().confirm = true;
  colourtest__dlg().colour = argb(0x11, 1, 2, 3);
  page->runcommand("history");
  EXPECT_EQ(colourtest__dlg().historyruns, 1);
  EXPECT_FALSE(colourtest__dlg().alphaasked);
  EXPECT_EQ(page->color, argb(0x80, 1, 2, 3));
  page->runcommand("static");
  EXPECT_EQ(colourtest__dlg().staticruns, 1);
  EXPECT_EQ(page->color, argb(0x80, 1, 2, 3));
  page->runcommand("invert");
  EXPECT_EQ(page->color, argb(0x80, 254, 253, 252));
}

TEST_F(SetColor, AlphaModeEditsTheAlphaByteAndHistoryGivesTheWholeColour) {
  ASSERT_NE(open(true), nullptr);
  page->setcolor(argb(0x80, 100, 100, 100), 0, "matrix");
  page->alpha->storevalue(7);
  page->childchanged(page->alpha);
  EXPECT_EQ(page->color, argb(7, 100, 100, 100));
  colourtest__dlg().confirm = true;
  colourtest__dlg().colour = argb(0x11, 1, 2, 3);
  page->runcommand("history");
  EXPECT_TRUE(colourtest__dlg().alphaasked);
  EXPECT_EQ(page->color, argb(0x11, 1, 2, 3));
  EXPECT_EQ(page->alpha->value(), 0x11);
  // A cancelled list changes nothing.
  colourtest__dlg().confirm = false;
  page->runcommand("static");
  EXPECT_EQ(page->color, argb(0x11, 1, 2, 3));
}

TEST_F(SetColor, TheGridFollowsEveryColourButItsOwnPicksAndSlidersStayLive) {
  ASSERT_NE(open(false), nullptr);
  const int32_t start = argb(255, 200, 0, 0), c = argb(255, 0, 0, 200);
  page->setcolor(c, start, "matrix");
  paint();
  const tarea cell = page->mixer->cell(1, 6).area;
  const int32_t pick = page->mixer->cell(1, 6).color;
  click(page->mixer, page->mixer->area.left + cell.left + 1, page->mixer->area.top + cell.top + 1);
  EXPECT_EQ(page->color & 0xFFFFFF, pick & 0xFFFFFF);
  // The grid keeps its rows after its own pick.
  EXPECT_EQ(page->mixer->firstcolor, start);
  EXPECT_EQ(page->mixer->cell(1, 6).color, pick);
  // A slider moved after the pick changes the colour (it takes only the slider's value).
  page->green->storevalue(99);
  page->childchanged(page->green);
  EXPECT_EQ((page->color >> 8) & 0xFF, 99);
  EXPECT_EQ(page->color & 0xFF, pick & 0xFF);
  // A colour from another control becomes the grid's first colour.
  EXPECT_EQ(page->mixer->firstcolor, page->color);
  // "Update" makes the current colour the second one; "revert" goes back to the start colour.
  page->runcommand("colormixer.sync");
  EXPECT_EQ(page->mixer->secondcolor, page->color);
  page->runcommand("revert");
  EXPECT_EQ(page->color, start);
  EXPECT_EQ(page->mixer->secondcolor, start);
  EXPECT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), start);
}

TEST_F(SetColor, TheCommandBarRunsItsCodes) {
  ASSERT_NE(open(false), nullptr);
  page->setcolor(argb(255, 10, 20, 30), argb(255, 10, 20, 30), "matrix");
  tbasictoolbar* bar = page->toolbar_;
  bar->clickitem(bar->findcode("invert"));
  EXPECT_EQ(page->color, argb(255, 245, 235, 225));
  bar->clickitem(bar->findcode("undo"));
  EXPECT_EQ(page->color, argb(255, 10, 20, 30));
  colourtest__lastmenu().pick = "invert";
  bar->clickitem(bar->findcode("menu"));
  EXPECT_EQ(colourtest__lastmenu().runs, 1);
  EXPECT_EQ(page->color, argb(255, 245, 235, 225));
}

}  // namespace

// The shade grid and the spectrum field: the grid's 80 shades by their rule, its cells and lines
// painted where the grid's arithmetic puts them, picks that hit only whole cells, and the field's
// picks inside (the spectrum at the point) and outside (the colour under the pointer) while the
// button is down.
#include "colourtest.h"
#include "wendimg/colours.h"

namespace {

class ColourGrid : public ColourTest {
 protected:
  tbasiccontrol* b = nullptr;
  std::vector<int32_t> picks;
  void SetUp() override {
    ColourTest::SetUp();
    b = board(tarea{50, 50, 749, 449});
  }
  static void picked(void* d, tobjectex*, int32_t c) { static_cast<ColourGrid*>(d)->picks.push_back(c); }
};

TEST_F(ColourGrid, MixerShadesFollowTheirRule) {
  auto* m = new tbasiccolormixer();
  m->create(b);
  for (const tmixercell& c : m->cells) EXPECT_EQ(c.color, 0);  // zeroed until colours are set
  EXPECT_EQ(m->firstcolor, rgb__make(30, 255, 255));
  EXPECT_EQ(m->secondcolor, rgb__make(255, 127, 30));
  const int32_t first = rgb__make(200, 10, 60), second = rgb__make(0, 240, 100);
  m->setcolors(first, second);
  for (int32_t i = 0; i < 20; ++i) {
    const int32_t top = rgb__mixpercent(5 * i, first, second);
    EXPECT_EQ(m->cell(0, i).color, top) << i;
    EXPECT_EQ(m->cell(1, i).color, rgb__mixpercent(5 * i, 0xFFFFFF, top)) << i;
    EXPECT_EQ(m->cell(2, i).color, rgb__mixpercent(5 * i, rgb__make(127, 127, 127), top)) << i;
    EXPECT_EQ(m->cell(3, i).color, rgb__mixpercent(5 * i, 0, top)) << i;
  }
  EXPECT_EQ(m->cell(0, 0).color, first);
  EXPECT_EQ(m->cell(3, 0).color, 0);
  EXPECT_EQ(m->cell(1, 0).color, 0xFFFFFF);
}

TEST_F(ColourGrid, MixerPaintsCellsAndLinesAndPicksWholeCells) {
  auto* m = new tbasiccolormixer();
  m->create(b);
  m->setbounds(tarea{60, 60, 662, 142});  // 603 x 83: cells of 30 x 20, the last column and row wider
  m->onpick = tcolorevent::bindfn<&ColourGrid::picked>(this);
  m->setcolors(rgb__make(250, 20, 20), rgb__make(20, 20, 250));
  paint();
  tpaintinfo pi;
  m->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  EXPECT_EQ(m->cell(1, 3).area.left, 90);
  EXPECT_EQ(m->cell(1, 3).area.top, 20);
  EXPECT_EQ(m->cell(1, 3).area.right, 119);
  EXPECT_EQ(m->cell(1, 3).area.bottom, 39);
  // Fills near cell corners (clear of the centred number), the last column and row drawn wider.
  EXPECT_EQ(back(60 + 91, 60 + 21), rgb(m->cell(1, 3).color));
  EXPECT_EQ(back(60 + 601, 60 + 61), rgb(m->cell(3, 19).color));
  EXPECT_EQ(back(60 + 602, 60 + 70), rgb(m->cell(3, 19).color));
  EXPECT_EQ(back(60 + 590, 60 + 81), rgb(m->cell(3, 19).color));
  // Grid lines in the third shade.
  for (int32_t i = 1; i < 20; ++i) EXPECT_EQ(back(60 + 30 * i, 60 + 2), rgb(lk.shade3)) << i;
  for (int32_t r = 1; r < 4; ++r) EXPECT_EQ(back(60 + 2, 60 + 20 * r), rgb(lk.shade3)) << r;
  // The number of the brightest channel, in the half-contrast colour, inside the cell (glyphs
  // drawn through the window mask may come out a level or two off).
  const tarea c = m->cell(0, 0).area;
  const uint32_t want = rgb(rgb__halfcontrast(m->cell(0, 0).color));
  int32_t inked = 0;
  for (int32_t y = c.top + 1; y <= c.bottom; ++y)
    for (int32_t x = c.left + 1; x <= c.right; ++x) {
      const uint32_t p = back(60 + x, 60 + y);
      bool close = true;
      for (int32_t k = 0; k < 24; k += 8) close = close && std::abs((int32_t)((p >> k) & 0xFF) - (int32_t)((want >> k) & 0xFF)) <= 2;
      inked += close;
    }
  EXPECT_GT(inked, 5);
  // A click picks the cell under it; below the last full row or right of the last full column
  // there is none.
  click(m, 60 + 95, 60 + 25);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], m->cell(1, 3).color);
  EXPECT_EQ(m->picked, m->cell(1, 3).color);
  click(m, 60 + 100, 60 + 81);
  click(m, 60 + 601, 60 + 30);
  EXPECT_EQ(picks.size(), 1u);
  // A press alone picks nothing; the click completes on the release.
  press(m, 60 + 5, 60 + 5);
  EXPECT_EQ(picks.size(), 1u);
  release(m, 60 + 5, 60 + 5);
  EXPECT_EQ(picks.size(), 2u);
  // The wanted height is four rows of twice the small font.
  EXPECT_EQ(m->wantedheight(200), 4 * 2 * pi.smallheight);
}

TEST_F(ColourGrid, MatrixPicksTheSpectrumAndTheScreen) {
  bufferpicks();
  auto* m = new tbasiccolormatrix();
  m->create(b);
  EXPECT_EQ(m->height(), 32);
  EXPECT_EQ(m->color, 8355711);
  EXPECT_EQ(m->hint.compare(0, 35, "Click on color matrix to acquire co"), 0);
  m->setbounds(tarea{60, 60, 359, 159});
  m->onchange = tcolorevent::bindfn<&ColourGrid::picked>(this);
  auto* probe = gui__newprobe(b, "probe");
  probe->fill = 0x20A060;
  probe->setbounds(tarea{400, 60, 449, 109});
  paint();
  auto spectrum = [](int32_t x, int32_t y) {
    tcolor24 px;
    rgb__spectrum24(x, y, 300, 100, px);
    return rgb__frompixel24(px);
  };
  press(m, 60 + 40, 60 + 30);
  EXPECT_EQ(m->color, spectrum(40, 30));
  move(m, 60 + 250, 60 + 70);
  EXPECT_EQ(m->color, spectrum(250, 70));
  move(m, 420, 80);  // outside: the colour under the pointer
  EXPECT_EQ(m->color, 0x20A060);
  release(m, 420, 80);
  move(m, 60 + 100, 60 + 50);  // no button: nothing
  EXPECT_EQ(m->color, 0x20A060);
  EXPECT_EQ(picks.size(), 3u);
  // The field is painted inside the border: different colours across it.
  EXPECT_NE(back(60 + 20, 60 + 50), back(60 + 280, 60 + 50));
}

}  // namespace

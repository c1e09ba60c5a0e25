// The hint bubble: lines and title lines, display time, re-arming and placement.
#include "platform/core/testing_user.h"
#include "wendgui/guitest.h"
#include "wendshell/monitors.h"
#include "wendimg/image.h"
#include "wendfast/wendfast.h"
#include "wendroot/vars8.h"

namespace {

class Hint : public GuiTest {
 protected:
  tbasicsystem* sys = nullptr;
  void SetUp() override {
    GuiTest::SetUp();
    gui__settingsseam s;
    s.syssetting = [](const std::string& key) -> std::string {
      if (gui__sysstore() && gui__sysstore()->exists(key)) return gui__sysstore()->gettext(key);
      return key == "hint" ? "1" : "";
    };
    gui__setsettingsseam(s);
    sys = obj__make<tbasicsystem>(800, 600);
    sys->clientwidth = 800;  // the line width follows the client width
    sys->clientheight = 600;
  }
  void TearDown() override {
    obj__freeandnil(sys);
    GuiTest::TearDown();
  }
  void arm(const std::string& text) {
    sys->hinttext = std::string("\x01\x00\x00\x00", 4) + text;
    sys->hintprepare();
  }
};

TEST_F(Hint, TitleLinesOnlyForAShortLabelBeforeAHelpText) {
  struct row {
    const char* text;
    int32_t titles;
    size_t lines;
  };
  const row rows[] = {
      {"Play|Starts the current track.", 1, 2},
      {"Play now. Really|Starts the current track.", 0, 2},  // a full stop: no title
      {"Volume: high|Louder.", 0, 2},
      {"Play it|", 1, 1},                                 // "|" appended: two separators
      {"Play", 0, 1},                                     // one part: never a title
      {"Starts the current track", 0, 1},
  };
  for (const row& r : rows) {
    arm(r.text);
    EXPECT_EQ(sys->hinttitlelines, r.titles) << r.text;
    EXPECT_EQ(sys->hintlines.size(), r.lines) << r.text;
  }
  arm("Play|Starts the current track.");
  EXPECT_EQ(sys->hintlines[0], "Play");
  EXPECT_EQ(sys->hintfont(0), fd__defaultfonts.smallbold);
  EXPECT_EQ(sys->hintfont(1), fd__defaultfonts.small);
  EXPECT_EQ(sys->hintlineheight(0), fd__fontheight(fd__defaultfonts.smallbold));
}

TEST_F(Hint, WrappingAndDisplayTime) {
  const int32_t n = sys->hintwidthchars();
  ASSERT_GE(n, 5);
  sys->hintlines.clear();
  sys->hintwrap(std::string(n + 7, 'x'), n);  // one long word: exactly one line
  EXPECT_EQ(sys->hintlines, std::vector<std::string>{std::string(n + 7, 'x')});
  sys->hintlines.clear();
  sys->hintwrap("aa bb cc dd", 6);
  EXPECT_EQ(sys->hintlines, (std::vector<std::string>{"aa bb ", "cc dd"}));
  // Five lines stay 25 seconds, one line 5, none 5.
  std::string five;
  for (int i = 0; i < 5; i++) five += std::string(n, 'w') + " ";
  arm(five);
  EXPECT_EQ(sys->hintlines.size(), 5u);
  EXPECT_EQ(sys->hintseconds, 25);
  arm("short");
  EXPECT_EQ(sys->hintseconds, 5);
  arm("");
  EXPECT_TRUE(sys->hintlines.empty());
  EXPECT_EQ(sys->hintseconds, 5);
}

TEST_F(Hint, ReArmingAndTheSetting) {
  sys->hintdue = -2;
  arm("x");
  EXPECT_EQ(sys->hintdue, -1);  // suppressed becomes none
  for (int32_t before : {-1, 0, 123456}) {
    sys->hintdue = before;
    arm("x");
    EXPECT_EQ(sys->hintdue, 0);  // anything else becomes pending
  }
  gui__sysstore()->settext("hint", "0");
  sys->hintdue = 77;
  arm("other");
  EXPECT_EQ(sys->hintdue, 77);  // hints off: nothing changes
  EXPECT_EQ(sys->hintlines, std::vector<std::string>{"x"});
}

TEST_F(Hint, PlacementNearThePointer) {
  struct row {
    int32_t x, y;
    tarea want;
  };
  // A 100 x 40 bubble, cursor 32, client 800 x 600.
  const row rows[] = {
      {10, 10, {10, 42, 109, 81}},        // below the pointer
      {750, 10, {700, 42, 799, 81}},      // pushed in from the right edge
      {-20, 10, {0, 42, 99, 81}},         // from the left
      {10, 299, {10, 331, 109, 370}},     // upper half (300 is the middle): below
      {10, 301, {10, 229, 109, 269}},     // lower half: above the pointer
      {10, 590, {10, 518, 109, 558}},     // at the bottom: above
      {10, 350, {10, 278, 109, 318}},
  };
  for (const row& r : rows)
    EXPECT_EQ(tbasicsystem::hintplace(r.x, r.y, 100, 40, 32, 800, 600), r.want) << r.x << "," << r.y;
  // Flipped above a pointer too near the top: moved down to 0.
  EXPECT_EQ(tbasicsystem::hintplace(10, 40, 100, 60, 32, 800, 70), (tarea{10, 0, 109, 60}));
}

}  // namespace

namespace {

// The bubble on the presented frame of a real (headless) window.
class HintPaint : public PaintedWindowTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    openwindow(300, 200, {{"hint", "1"}, {"scalemode", "3"}, {"brightness", "100"}, {"round", "0"}, {"32bit", "0"}});
  }
};

TEST_F(HintPaint, BubbleIsDrawnAboveThePointerAndItsPixelsRestoredAfterwards) {
  const uint32_t plain = 0x604020;  // 0x204060 as the frame's 0xRRGGBB
  const auto before = frame();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(at(before, 150, 120), plain);
  sys->lastmouse = tpoint{40, 150};  // lower half: the bubble goes above the pointer
  sys->hinttext = std::string("\x02\x00\x00\x00", 4) + "Play|Starts the track.";
  sys->hintprepare();
  sys->hintdue = (int32_t)(clockms + 5000);  // shown
  sys->repaintall();
  cycle();
  const tarea r = sys->hintrect;
  ASSERT_TRUE(r.right > r.left && r.bottom > r.top);
  EXPECT_LT(r.bottom, 150);
  EXPECT_EQ(r.left, 40);
  const auto shown = frame();
  const gui__colorset set = gui__appearance().colors(true);
  const uint32_t want = rgb(set.shade3);
  EXPECT_EQ(at(shown, r.left + 1, r.top + 1), want);
  EXPECT_EQ(at(shown, r.right, r.bottom), want);
  EXPECT_EQ(at(shown, r.right + 1, r.bottom), plain);
  int32_t inked = 0;  // the text is drawn inside
  for (int32_t y = r.top; y <= r.bottom; y++)
    for (int32_t x = r.left; x <= r.right; x++) inked += at(shown, x, y) != want;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(back(r.left + 1, r.top + 1), plain) << "back buffer untouched";
  EXPECT_TRUE(sys->composing);
  EXPECT_NE(sys->backbuffer2, nullptr);
  // Expired: the end of the next paint, with nothing to repaint, presents the area under the
  // bubble again.
  sys->hintdue = -1;
  sys->invalidate();
  pump();
  const auto after = frame();
  ASSERT_EQ(after.size(), before.size());
  int32_t differ = 0;
  for (size_t i = 0; i < after.size(); i++)
    if (after[i] != before[i] && differ++ < 3)
      ADD_FAILURE() << "pixel " << i % sys->clientwidth << "," << i / sys->clientwidth << " " << std::hex << after[i];
  EXPECT_EQ(differ, 0);
  EXPECT_FALSE(sys->hintrect.right >= sys->hintrect.left);
}

}  // namespace

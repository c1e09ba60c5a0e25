// Rows of the diagnostics report.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/testing.h"
#include "wendroot/track.h"
#include "wendshell/wendshell.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"

namespace {

// One report row as a test sees it: the heading flag, the row total the call hands back, and the
// four columns from left to right.
struct rowout {
  bool ok, heading;
  int32_t count;
  std::string c1, c2, c3, c4;
};

// The report function takes its columns from right to left, c4 first. Passing them here once lets
// the tests read c1 to c4 in display order. The value-initialised struct means a field the call
// leaves alone reads as false, zero or empty.
rowout build(int32_t row, bool numbered) {
  rowout r{};
  r.ok = track__reportrow(row, numbered, r.count, r.heading, r.c4, r.c3, r.c2, r.c1);
  return r;
}

class Diag : public ::testing::Test {
 protected:
  void SetUp() override {
    app__testreset();
    win__apistart();
    track__reset();
    // Message boxes raised during a test go to this sink and are answered with OK, so none waits
    // for a user.
    plat__testmsgboxsink([](const plat__msgbox&) { return IDOK; });
  }
  void TearDown() override { plat__testmsgboxsink({}); }
};

TEST_F(Diag, HeadingsBlankRowsClampingAndNumbering) {
  const rowout h0 = build(0, true);
  EXPECT_TRUE(h0.heading);
  EXPECT_EQ(h0.c1 + "|" + h0.c2, "Overview|Quantity");
  EXPECT_EQ(h0.count, 130);
  const rowout h35 = build(35, false);
  EXPECT_EQ(h35.c1 + "|" + h35.c2 + "|" + h35.c3 + "|" + h35.c4, "Core|Load|Create|Free");
  const rowout h97 = build(97, false);
  EXPECT_EQ(h97.c1, "GUI");
  EXPECT_TRUE(build(34, false).c1.empty());
  EXPECT_TRUE(build(96, false).c1.empty());
  // With 130 rows the valid ones are 0 to 129, so row 200 gives the same text as 129 and row -5
  // the same as 0.
  EXPECT_EQ(build(200, false).c1, build(129, false).c1);
  EXPECT_EQ(build(-5, false).c1, "Overview");
  // Numbering: the row itself up to 33, row - 35 for core kinds, row - 97 for GUI kinds.
  EXPECT_EQ(build(6, true).c1, "6. OS.Dpi.Aware.v2");
  EXPECT_EQ(build(40, true).c1, "5. mask8");
  EXPECT_EQ(build(99, true).c1, "2. system");
  EXPECT_EQ(build(40, false).c1, "mask8");
}

TEST_F(Diag, CounterRowsAndFacts) {
  track__add(40, 1500);  // clamped to 500 a change
  track__add(40, 1000);
  // The sign picks the column: 500 + 500 = 1,000 created, 3 freed, which leaves a load of 997.
  track__add(40, -3);
  const rowout r = build(40, false);
  EXPECT_EQ(r.c2, "997");
  EXPECT_EQ(r.c3, "1,000");
  EXPECT_EQ(r.c4, "3");
  // Tallies that do not exist come out empty.
  const rowout t = build(36, false);
  EXPECT_EQ(t.c1, "Total");
  EXPECT_TRUE(t.c3.empty());
  EXPECT_TRUE(t.c4.empty());
  EXPECT_EQ(build(6, false).c2, appdpiaware ? "Yes" : "No");
  EXPECT_EQ(build(5, false).c2, "100%");
  EXPECT_EQ(build(8, false).c2, "<none>");
  EXPECT_EQ(build(2, false).c1, "Version");
  // Searching back from position 0 makes this a prefix test, so the rest of the version text may
  // change.
  EXPECT_EQ(build(3, false).c2.rfind("Wendaryl v4.00.", 0), 0u);
  EXPECT_EQ(build(13, false).c2, "0 / 10,000");
  EXPECT_EQ(build(14, false).c2, "0.00 mps");
  EXPECT_NE(build(11, false).c2.find(" / 353"), std::string::npos);
  EXPECT_EQ(track__counttext(1234567), "1,234,567");
  EXPECT_EQ(track__counttext(-1), "");
}

// The rates use the framework's number text: two decimals cut, thousands grouped, "." whatever the
// C locale says.
TEST_F(Diag, RatesUseTheFrameworksNumberText) {
  app__hooktable t;
  t.fdpixelrate = [] { return 1234.567; };
  t.fdframerate = [] { return 59.999; };
  app__sethooks(t);
  EXPECT_EQ(build(14, false).c2, "1,234.56 mps");
  // Rounding would have given 60.00 here.
  EXPECT_EQ(build(15, false).c2, "59.99 fps");
  app__sethooks(app__hooktable{});
}

TEST_F(Diag, ShorthandRowForms) {
  bool heading = false;
  std::string c1, c2, c3, c4;
  // A heading gets no number even with numbering on, while row 40 below becomes 40 - 35 = 5.
  track__fillrowtext("Core", "Load", true, 35, true, heading, c4, c3, c2, c1);
  EXPECT_TRUE(heading);
  EXPECT_EQ(c1 + "|" + c2 + "|" + c3 + "|" + c4, "Core|Load||");
  track__fillrowpair("Name", "Value", 40, true, heading, c4, c3, c2, c1);
  EXPECT_FALSE(heading);
  EXPECT_EQ(c1 + "|" + c2, "5. Name|Value");
  // Only the value is passed in; the label comes from the row number, 21.
  track__fillrowvalue("12", 21, false, heading, c4, c3, c2, c1);
  EXPECT_EQ(c1 + "|" + c2 + "|" + c3 + "|" + c4, "Thread Corrections|12||");
}

TEST_F(Diag, GuiResourcesRowShowsDashWhenUnbound) {
  plat__testhideexport("user32", "GetGuiResources", true);
  // The reset and restart bind the layer's functions again, so the hidden export takes effect. The
  // same pair runs at the end to bind it back for later tests.
  win__testreset();
  win__apistart();
  EXPECT_EQ(app__guiresources(), -1);
  EXPECT_EQ(build(9, false).c2, "-");
  plat__testhideexport("user32", "GetGuiResources", false);
  win__testreset();
  win__apistart();
}

}  // namespace

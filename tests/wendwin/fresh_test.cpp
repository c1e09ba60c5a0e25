// The binder as a process finds it: nothing started, nothing tried. Its own process, so no
// other test has touched the binder before these run (they run in the order written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/testing.h"
#include "wendwin/wendwin.h"

TEST(FreshBinder, ReadyBeforeStartShowsTheNativeErrorBoxAndWorks) {
  std::vector<plat__msgbox> boxes;
  plat__testmsgboxsink([&](const plat__msgbox& b) {
    boxes.push_back(b);
    return IDOK;
  });
  win__apiready(500);
  win__apiready(-3);
  plat__testmsgboxsink(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Win32 API system not initiated before use");
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(boxes[1].type, (UINT)MB_ICONERROR);
  EXPECT_TRUE(win__slottried(500));  // it carried on and tried the slot
}

TEST(FreshBinder, StartClearsAndTheReportHasFourRowsWhenNothingWasTried) {
  win__apistart();
  EXPECT_FALSE(win__slottried(500));
  EXPECT_EQ(win__totalcalls(), 0);
  ASSERT_EQ(win__reportrowcount(), 4);
  std::string name, status, calls;
  bool heading = false;
  EXPECT_TRUE(win__reportrow(0, name, status, calls, heading));
  EXPECT_EQ(name + "|" + status + "|" + calls, "DLL Name|Status|Calls");
  EXPECT_TRUE(heading);
  EXPECT_TRUE(win__reportrow(1, name, status, calls, heading));
  EXPECT_EQ(name + "|" + status + "|" + calls, "Total|-|0");
  EXPECT_FALSE(heading);
  EXPECT_FALSE(win__reportrow(2, name, status, calls, heading));
  EXPECT_EQ(name + status + calls, "");
  EXPECT_TRUE(win__reportrow(3, name, status, calls, heading));
  EXPECT_EQ(name + "|" + status + "|" + calls, "API Name|Status|Calls");
  EXPECT_TRUE(heading);
  EXPECT_FALSE(win__reportrow(4, name, status, calls, heading));
}

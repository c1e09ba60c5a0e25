// The binder as a process finds it: nothing started, nothing tried. Each case runs in a child
// process forked from a parent that never touches the binder, so every case finds it fresh, in
// any order and on every repeat.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/testing.h"
#include "wendwin/wendwin.h"

namespace {

// Runs body in a forked child; its failures are printed by the child and fail the case here.
void infreshprocess(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failures are above";
}

void readybeforestart() {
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

void startreport() {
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

}  // namespace

TEST(FreshBinder, ReadyBeforeStartShowsTheNativeErrorBoxAndWorks) { infreshprocess(readybeforestart); }

// A slot tried before the start: the start clears it.
TEST(FreshBinder, StartClearsAndTheReportHasFourRowsWhenNothingWasTried) {
  infreshprocess([] {
    plat__testmsgboxsink([](const plat__msgbox&) { return IDOK; });
    win__apiready(500);
    plat__testmsgboxsink(nullptr);
    ASSERT_TRUE(win__slottried(500));
    startreport();
  });
}

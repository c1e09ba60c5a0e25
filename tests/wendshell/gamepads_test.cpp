// Game pads: the key table, clamped levels and speeds, the back-off after a failed send, and the
// unit stop, against the missing pad module and a fake one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "wendroot/clock.h"
#include "wendshell/gamepads.h"
#include "wendwin/testing.h"
#include "wendwin/wendwin.h"
#include "wendwin2/system.h"

namespace {

int g_sends = 0;
DWORD g_answer = 0;
DWORD g_lastuser = 99;
XINPUT_VIBRATION g_last{};

DWORD fakeset(DWORD user, XINPUT_VIBRATION* v) {
  ++g_sends;
  g_lastuser = user;
  g_last = *v;
  return g_answer;
}
DWORD fakeget(DWORD, void*) { return 0; }

// The pad module, stood in for by a module the layer knows.
HMODULE loader(LPCSTR name) {
  if (std::strncmp(name, "xinput1_4", 9) == 0) return LoadLibraryA("shcore");
  return LoadLibraryA(name);
}

class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sends = 0;
    g_answer = 0;
    win__padtestreset();
    win__testsetloader(nullptr);
    win__testreset();
    win__apistart();
  }
  void TearDown() override {
    plat__registerexports("shcore", {plat__export{"XInputSetState", nullptr}, plat__export{"XInputGetState", nullptr}});
    win__testsetloader(nullptr);
    win__testreset();
    win__apistart();
  }
  static void fakemodule() {
    plat__registerexports("shcore", {plat__export{"XInputSetState", (void*)&fakeset},
                                     plat__export{"XInputGetState", (void*)&fakeget}});
    win__testsetloader(&loader);
    win__testreset();
    win__apistart();
  }
};

TEST_F(Pads, DefaultKeysAndMapping) {
  win__padstart();
  const int32_t want[23] = {90, 67, 188, 190, 75, 76, 65, 66, 88, 89, 37, 39, 38, 40, 37, 39, 38, 40, 37, 39, 38, 40, 27};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(win__padkeyof(i), want[i]) << i;
  win__padmapkey(22, 13);
  win__padsetkey(23, 1);  // ignored
  win__padsetkey(-1, 1);
  EXPECT_EQ(win__padkeyof(22), 13);
  win__paddefaultkeys();
  EXPECT_EQ(win__padkeyof(22), 27);
  EXPECT_EQ(win__padindex(7), 5);
  EXPECT_EQ(win__padindex(-2), 0);
  EXPECT_EQ(win__padslot(3).index, 3);
}

TEST_F(Pads, WithoutThePadModuleEverySendFailsAndBacksOff) {
  EXPECT_FALSE(win__padstart());
  const int64_t t0 = time__ms64();
  EXPECT_FALSE(win__padvibrate(0, 1, 1));
  EXPECT_GE(win__padbackoff(0), t0 + 3000);
  EXPECT_EQ(win__padslot(0).connected, 0);
  EXPECT_FALSE(win__padvibrate(0, 0.5, 0.5));
  EXPECT_FALSE(win__padvibrate(3, 0.5, 0.5));
  EXPECT_GE(win__padbackoff(3), t0 + 3000);
  // The lower unit's stop runs the pads off through its hook and completes.
  win__padinstall();
  win__start();
  win__stop();
  EXPECT_FALSE(win__started());
}

TEST_F(Pads, FakePadTakesClampedLevelsAndBacksOffAfterAFailure) {
  fakemodule();
  EXPECT_TRUE(win__padstart());
  EXPECT_TRUE(win__padvibrate(1, 1.5, -0.2));
  EXPECT_EQ(g_lastuser, 1u);
  EXPECT_EQ(g_last.wLeftMotorSpeed, 65535);
  EXPECT_EQ(g_last.wRightMotorSpeed, 0);
  EXPECT_DOUBLE_EQ(win__padslot(1).left, 1.0);
  EXPECT_EQ(win__padslot(1).connected, 1);
  EXPECT_TRUE(win__padvibrate(1, 0.5, 1.0 / 65535.0 * 2.5));  // 32767.5 and 2.5: ties to even
  EXPECT_EQ(g_last.wLeftMotorSpeed, 32768);
  EXPECT_EQ(g_last.wRightMotorSpeed, 2);
  // Pad 7 drives slot 5, which is never sent.
  const int sends = g_sends;
  EXPECT_FALSE(win__padvibrate(7, 1, 1));
  EXPECT_DOUBLE_EQ(win__padslot(5).left, 1.0);
  EXPECT_EQ(g_sends, sends);
  // A failed send backs off for three seconds.
  g_answer = 1167;  // device not connected
  EXPECT_FALSE(win__padvibrate(2, 1, 1));
  EXPECT_EQ(win__padslot(2).connected, 0);
  g_answer = 0;
  EXPECT_FALSE(win__padvibrate(2, 1, 1));
  EXPECT_EQ(g_sends, sends + 1);
  // Pads off sends zero to the four real pads that are not backing off.
  g_sends = 0;
  win__padsoff();
  EXPECT_EQ(g_sends, 3);
  EXPECT_EQ(g_last.wLeftMotorSpeed, 0);
}

// Whatever is stored before pad support starts (the first send starts it) is still there after
// the start, and the first send carries the levels asked for.
TEST_F(Pads, TheFirstStartKeepsWhatWasStoredBeforeIt) {
  fakemodule();
  struct tcase {
    const char* name;
    std::function<void()> before;
    std::function<void()> check;
  } cases[] = {
      {"levels of a pad that is sent",
       [] {
         EXPECT_TRUE(win__padvibrate(1, 0.5, 0.25));
         EXPECT_EQ(g_last.wLeftMotorSpeed, 32768);
       },
       [] {
         EXPECT_DOUBLE_EQ(win__padslot(1).left, 0.5);
         EXPECT_DOUBLE_EQ(win__padslot(1).right, 0.25);
         EXPECT_EQ(win__padslot(1).connected, 1);
       }},
      {"levels of a slot that is never sent", [] { EXPECT_FALSE(win__padvibrate(5, 1, 0.5)); },
       [] { EXPECT_DOUBLE_EQ(win__padslot(5).right, 0.5); }},
      {"a key", [] { win__padsetkey(22, 13); },
       [] {
         EXPECT_EQ(win__padkeyof(22), 13);
         EXPECT_EQ(win__padkeyof(21), 40);  // the others keep their defaults
       }},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    win__padtestreset();
    c.before();
    EXPECT_TRUE(win__padstart());
    EXPECT_TRUE(win__padvibrate(0, 0, 0));  // a later send changes no other slot
    c.check();
  }
}

}  // namespace

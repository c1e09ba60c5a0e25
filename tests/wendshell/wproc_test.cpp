// The hidden message window's routing, cross-thread posts, and the message boxes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/testing.h"
#include "wendroot/num.h"
#include "wendroot/track.h"
#include "wendshell/wendshell.h"
#include "wendwin/wendwin.h"

namespace {

// Drives the hidden message window and the message boxes through recording hooks, then checks what
// arrived. SetUp clears the shared recorders and installs hooks that append each message with its
// thread id, or count scans and busy calls. Tests then post or send to the window's handle, or
// raise boxes, and read the recorders back. Posted messages need pumpfor before they show up,
// while sent ones are handled before the call returns. The last test needs none of this and checks
// the object helpers directly.
struct hit {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::thread::id thread;
};
std::vector<hit> media, mci, hookw;
int scans = 0;
// busy is the current nesting depth and maxbusy the deepest seen, so a box that begins and ends
// properly leaves 0 and 1.
int busy = 0, maxbusy = 0;
bool netactive = false;
std::vector<plat__msgbox> boxes;
HWND activewindow = nullptr;

class Wproc : public ::testing::Test {
 protected:
  void SetUp() override {
    app__testreset();
    win__apistart();
    media.clear();
    mci.clear();
    hookw.clear();
    boxes.clear();
    scans = busy = maxbusy = 0;
    netactive = false;
    activewindow = nullptr;
    app__hooktable t;
    t.sndonmediaevent = [](UINT m, WPARAM w, LPARAM l) -> LRESULT {
      media.push_back({m, w, l, std::this_thread::get_id()});
      return 0;
    };
    t.sndonmcinotify = [](UINT m, WPARAM w, LPARAM l) -> LRESULT {
      mci.push_back({m, w, l, std::this_thread::get_id()});
      return 0;
    };
    t.hookwproc = [](UINT m, WPARAM w, LPARAM l) -> LRESULT {
      hookw.push_back({m, w, l, std::this_thread::get_id()});
      return 0;
    };
    t.netactive = [] { return netactive; };
    t.monscan = [] { scans++; };
    t.guibeginbusy = [] { maxbusy = std::max(maxbusy, ++busy); };
    t.guiendbusy = [] { busy--; };
    t.guiactivewindow = [] { return activewindow; };
    app__sethooks(t);
    plat__testmsgboxsink([](const plat__msgbox& b) {
      boxes.push_back(b);
      EXPECT_EQ(busy, 1);  // the GUI counts as busy while the box is up
      return IDOK;
    });
    apprunstate = app__staterunning;
  }
  // Empty hooks and an empty sink go in so that nothing run later still writes to these recorders.
  void TearDown() override {
    plat__testmsgboxsink({});
    app__sethooks(app__hooktable{});
    app__testreset();
  }
  // Pumps once per round with a 1 ms sleep between, so a message that arrives during the wait is
  // still picked up by a later round.
  static void pumpfor(int ms) {
    for (int i = 0; i < ms; i++) {
      app__pumpall();
      win____Sleep(1);
    }
  }
};

TEST_F(Wproc, PostFromAnotherThreadReachesSoundOnTheMainThread) {
  twproc* w = app__getwproc();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(app__getwproc(), w);  // made once
  EXPECT_EQ(track__count(track__wproc), 1);
  // The handle is copied into the lambda, so the thread never touches w; the join below guarantees
  // the post is queued before pumping starts.
  std::thread poster([h = w->window] { win____PostMessageA(h, WM_USER + 6, 7, 42); });
  poster.join();
  pumpfor(20);
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0].msg, WM_USER + 6);
  EXPECT_EQ(media[0].wp, 7u);
  EXPECT_EQ(media[0].lp, 42);
  EXPECT_EQ(media[0].thread, std::this_thread::get_id());
  // MCI notifications go to sound too.
  win____PostMessageA(w->window, WM_USER + 2, 1, 2);
  pumpfor(5);
  EXPECT_EQ(mci.size(), 1u);
  // Once closing, sound is no longer reached.
  apprunstate = app__stateclosing;
  EXPECT_EQ(win____SendMessageA(w->window, WM_USER + 6, 1, 1), 0);
  EXPECT_EQ(media.size(), 1u);
  // Saved first because w must not be read once app__freewproc has run.
  HWND old = w->window;
  app__freewproc();
  EXPECT_EQ(track__count(track__wproc), 0);
  // A late post to the old handle fails harmlessly.
  EXPECT_FALSE(win____PostMessageA(old, WM_USER + 6, 0, 0));
}

TEST_F(Wproc, NetworkMessagesDisplayChangesAndTheCounter) {
  twproc* w = app__getwproc();
  ASSERT_NE(w, nullptr);
  const int32_t before = app__wproccount();
  win____SendMessageA(w->window, WM_USER + 1, 0, 0);  // network inactive: default handling
  EXPECT_TRUE(hookw.empty());
  netactive = true;
  win____SendMessageA(w->window, WM_USER + 1, 3, 4);
  win____SendMessageA(w->window, WM_USER + 4, 5, 6);
  // One from WM_USER + 1 with the network active and one from WM_USER + 4; the earlier inactive
  // send added nothing.
  EXPECT_EQ(hookw.size(), 2u);
  EXPECT_EQ(win____SendMessageA(w->window, WM_USER + 5, 0, 0), 0);  // empty handler slot
  win____SendMessageA(w->window, WM_DISPLAYCHANGE, 0, 0);
  win____SendMessageA(w->window, WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(scans, 2);
  // Six messages were sent since before was read; the check is a lower bound, so further counted
  // messages do no harm.
  EXPECT_GE(app__wproccount() - before, 6);
  app__freewproc();
}

TEST_F(Wproc, BoxesCarryCaptionFlagsAndOwner) {
  app__errorbox("bad thing");
  app__infobox("fyi");
  app__showmessage("note");
  // A made-up handle, set after the first three boxes so that only the fourth has an owner; it is
  // only compared.
  activewindow = reinterpret_cast<HWND>(static_cast<intptr_t>(1234));
  app__installlowerhooks();
  app__showerror("owned");  // the common error report of all units
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[1].caption, "Information");
  EXPECT_EQ(boxes[1].type, MB_ICONINFORMATION);
  EXPECT_EQ(boxes[2].text, "note");
  EXPECT_EQ(boxes[3].text, "owned");
  EXPECT_EQ(boxes[3].caption, "Error");
  EXPECT_EQ(boxes[3].owner, activewindow);
  EXPECT_EQ(maxbusy, 1);
  EXPECT_EQ(busy, 0);
}

TEST(ObjectChecks, OppositeAnswersWhateverTheLocation) {
  tobjectex* o = obj__make<tobjectex>();
  for (int32_t loc : {0, 1, 999999}) {
    EXPECT_TRUE(obj__ok(o, loc));
    EXPECT_FALSE(obj__isnil(o, loc));
    EXPECT_FALSE(obj__ok(nullptr, loc));
    EXPECT_TRUE(obj__isnil(nullptr, loc));
  }
  tobjectex* none = nullptr;
  EXPECT_TRUE(obj__refok(&o));
  EXPECT_FALSE(obj__refok(&none));
  // The type is spelled out because a bare nullptr gives the template nothing to deduce from.
  EXPECT_FALSE(obj__refok<tobjectex>(nullptr));
  obj__freeandnil(o);
}

}  // namespace

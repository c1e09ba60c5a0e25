// Clipboard transfer against another X11 program (xclip) on a private X server: the program's
// copied image reaches it as PNG with the same pixels, and a PNG it owns pastes into the program.
// Runs alone: other programs answer within time-outs, which a machine busy with other tests stretches.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <vector>

#include "platform/user32/clipboard_x11.h"
#include "support/testutil.h"
#include "support/xvfb.h"
#include "wendgui/clipboard.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendroot/str.h"
#include "wendwin/wendwin.h"

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {
const bool g_x = tw__xvfbforprogram();

class ClipX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tw__xvfbup()) GTEST_SKIP() << "no X server (Xvfb) could start";
    win__apistart();
    img__start();
    clip__registerformats();
  }
};

// Another X client on the same server: takes the clipboard offering the targets it is given (and
// answers requests for that list), or gives it up.
struct otherclient {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard = 0, targets = 0;
  std::vector<Atom> offered;
  bool asked = false;  // a request for the list came since the last take
  bool open() {
    d = XOpenDisplay(nullptr);
    if (!d) return false;
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    targets = XInternAtom(d, "TARGETS", False);
    return true;
  }
  void take(const std::vector<const char*>& names) {
    offered = {targets};
    for (const char* n : names) offered.push_back(XInternAtom(d, n, False));
    asked = false;
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
  }
  void release() {
    asked = false;
    XSetSelectionOwner(d, clipboard, None, CurrentTime);
    XSync(d, False);
  }
  // Answers what came: the list of targets, and a refusal for anything else.
  void serve() {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent r = e.xselectionrequest;
      XSelectionEvent n{};
      n.type = SelectionNotify;
      n.requestor = r.requestor;
      n.selection = r.selection;
      n.target = r.target;
      n.time = r.time;
      n.property = None;
      if (r.target == targets && r.property != None) {
        std::vector<long> list(offered.begin(), offered.end());
        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list.data(),
                        (int)list.size());
        n.property = r.property;
        asked = true;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, (XEvent*)&n);
      XSync(d, False);
    }
  }
  // The program's turns while the change reaches it: messages pumped, this client serving, until
  // the list was asked for (when `ask`) and then a while more.
  void settle(bool ask) {
    const uint64_t end = tw__nowms() + 10000;
    uint64_t quiet = 0;
    while (tw__nowms() < end && (quiet == 0 || tw__nowms() < quiet)) {
      serve();
      tw__pumponce();
      if (quiet == 0 && (asked || !ask)) quiet = tw__nowms() + 300;
      usleep(2000);
    }
  }
  ~otherclient() {
    if (d) XCloseDisplay(d);
  }
};

// RGBA bytes of an image, top row first.
std::string rgba(tobjectex* i) {
  std::string s;
  for (int y = 0; y < img__height(i); ++y)
    for (int x = 0; x < img__width(i); ++x) {
      uint32_t p = img__pixel32(i, y, x);
      s += (char)((p >> 16) & 0xFF);
      s += (char)((p >> 8) & 0xFF);
      s += (char)(p & 0xFF);
      s += (char)(p >> 24);
    }
  return s;
}
}  // namespace

TEST_F(ClipX11, CopiedImagePastesElsewhereAsPngWithTheSamePixels) {
  std::string dir = tw__testdir("clipx11_gui_out");
  for (int bits : {24, 32}) {
    tbasicimage* img = img__new(bits, 7, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x)
        img__setpixel(img, y, x, (uint32_t)(bits == 32 && x == 2 ? 0x40 : 0xFF) << 24 | (uint32_t)(x * 36) << 16 |
                                     (uint32_t)(y * 60) << 8 | (uint32_t)(x * y * 9));
    ASSERT_TRUE(clip__setimage(img));
    int rc;
    std::string png = tw__runpumping({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, "", rc);
    ASSERT_EQ(rc, 0);
    tw__writeall(dir + "/out.png", png);
    EXPECT_EQ(tw__capture("convert png:" + dir + "/out.png -depth 8 rgba:- 2>/dev/null"), rgba(img)) << bits;
    obj__freeandnil(img);
  }
}

TEST_F(ClipX11, PngOwnedByXclipPastesIntoTheProgram) {
  std::string dir = tw__testdir("clipx11_gui_in");
  tw__capture("convert -size 5x3 gradient:'#ff0000-#0000ff' -alpha set -channel A -evaluate set 60% +channel -depth 8 png32:" + dir +
              "/in.png");
  std::string want = tw__capture("convert png:" + dir + "/in.png -depth 8 rgba:- 2>/dev/null");
  ASSERT_EQ(want.size(), 5u * 3 * 4);
  int rc;
  // xclip takes the clipboard a moment after it starts: wait until the owner changed. A first
  // look at the clipboard starts the program's watch of its owner (nothing may have yet).
  clip__hasformat(clip__cfpng());
  uint64_t before = clipx__ownerserial();
  tw__runpumping({"sh", "-c", "exec xclip -selection clipboard -i -t image/png " + dir + "/in.png >/dev/null"}, "", rc);
  ASSERT_EQ(rc, 0);
  uint64_t end = tw__nowms() + 10000;
  while ((clipx__ownerserial() == before || !clip__hasformat(clip__cfpng())) && tw__nowms() < end) tw__pumponce();
  tbasicimage* img = img__new(32, 1, 1);
  ASSERT_TRUE(clip__getimage(img, false));
  EXPECT_EQ(img__width(img), 5);
  EXPECT_EQ(rgba(img), want);
  obj__freeandnil(img);
}

TEST_F(ClipX11, TheTextQuestionFollowsAnotherProgramsClipboard) {
  // What the paste buttons ask on every check: each change another program makes is answered by
  // the first check after the program's turns have taken the news.
  ASSERT_TRUE(clip__settext("ours"));
  EXPECT_TRUE(clip__hastext());
  otherclient o;
  ASSERT_TRUE(o.open());
  struct step {
    std::vector<const char*> targets;  // empty: the other program gives the clipboard up
    bool text;
  };
  const step steps[] = {
      {{"UTF8_STRING", "text/plain"}, true},
      {{"image/png"}, false},
      {{"STRING"}, true},
      {{}, false},
  };
  for (const step& s : steps) {
    if (s.targets.empty())
      o.release();
    else
      o.take(s.targets);
    o.settle(!s.targets.empty());
    EXPECT_EQ(clip__hastext(), s.text) << (s.targets.empty() ? "released" : s.targets[0]);
  }
}

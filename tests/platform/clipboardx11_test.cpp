// The clipboard against other X11 programs: a private X server (Xvfb) and xclip, a program no one
// here wrote. Skipped only when the X server cannot start.
// Runs alone: other programs answer within time-outs, which a machine busy with other tests stretches.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel32/kernel32_memory.h"
#include "platform/user32/clipboard_convert.h"
#include "platform/user32/clipboard_x11.h"
#include "platform/user32/user32_clipboard.h"
#include "platform/user32/user32_message.h"
#include "support/testutil.h"
#include "support/xvfb.h"

extern char** environ;

// SDL's x11 video start leaves an allocation of the session bus library behind.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The clipboard's work for other programs runs from the message pump.
void pump() { tw__pumponce(); }

std::string run(std::vector<std::string> args, const std::string& input, int& rc, int timeoutms = 20000,
                const std::vector<std::string>& extraenv = {}) {
  return tw__runpumping(args, input, rc, timeoutms, extraenv);
}

bool g_xup = false;

class X11Env : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("TW_CLIP_CHILD")) {  // a child run by a test: the parent's server is in DISPLAY
      g_xup = true;
      setenv("SDL_VIDEODRIVER", "x11", 1);
      return;
    }
    g_xup = tw__startxvfb();
  }
  void TearDown() override { tw__stopxvfb(); }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new X11Env);

HGLOBAL block(const std::string& bytes) {
  HGLOBAL h = kernel32::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(kernel32::GlobalLock(h), bytes.data(), bytes.size());
  kernel32::GlobalUnlock(h);
  return h;
}

// Puts formats on the clipboard as the program does: open, empty, set, close.
void put(const std::vector<std::pair<UINT, std::string>>& formats) {
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  ASSERT_TRUE(user32::EmptyClipboard());
  for (auto& f : formats) ASSERT_TRUE(user32::SetClipboardData(f.first, block(f.second)));
  ASSERT_TRUE(user32::CloseClipboard());
}

// Pumps until the format shows up (another program took the clipboard), then reads it whole.
bool get(UINT format, std::string& out, int waitms = 10000) {
  out.clear();
  uint64_t end = tw__nowms() + (uint64_t)waitms;
  while (!plat__cliplocalformats().empty() || !user32::IsClipboardFormatAvailable(format)) {
    if (tw__nowms() > end) return false;
    pump();
    usleep(5000);
  }
  if (!user32::OpenClipboard(nullptr)) return false;
  HANDLE h = user32::GetClipboardData(format);
  bool ok = h != nullptr;
  if (ok) {
    SIZE_T n = kernel32::GlobalSize(h);
    out.assign((const char*)kernel32::GlobalLock(h), n);
    kernel32::GlobalUnlock(h);
  }
  user32::CloseClipboard();
  return ok;
}

std::string xclipout(const char* target, int& rc) {
  return run({"xclip", "-selection", "clipboard", "-o", "-t", target}, "", rc);
}
void xclipin(const char* target, const std::string& data) {
  int rc;
  // xclip stays behind as the owner: its output must not hold our pipe open. It takes the
  // clipboard a moment after it started: wait until the owner changed.
  uint64_t before = clipx__ownerserial();
  run({"sh", "-c", std::string("exec xclip -selection clipboard -i -t ") + target + " >/dev/null"}, data, rc);
  ASSERT_EQ(rc, 0);
  uint64_t end = tw__nowms() + 10000;
  while (clipx__ownerserial() == before && tw__nowms() < end) {
    pump();
    usleep(2000);
  }
}

#define NEED_X()                                                 \
  do {                                                           \
    if (!g_xup) GTEST_SKIP() << "no X server (Xvfb) could start"; \
    if (std::getenv("TW_CLIP_CHILD")) GTEST_SKIP();              \
  } while (0)

// A DIB of `w` x `h` pixels, bottom-up: 24-bit with a 40-byte header, or 32-bit with a 124-byte
// header and BITFIELDS masks (alpha in the top byte). px(x, y) gives 0xAARRGGBB, y from the top.
template <class F>
std::string dib(int w, int h, int bits, F px) {
  std::string d;
  auto u32 = [&](uint32_t v) { d.append((const char*)&v, 4); };
  auto u16 = [&](uint16_t v) { d.append((const char*)&v, 2); };
  uint32_t hs = bits == 32 ? 124 : 40;
  int stride = (w * bits / 8 + 3) & ~3;
  u32(hs);
  u32((uint32_t)w);
  u32((uint32_t)h);
  u16(1);
  u16((uint16_t)bits);
  u32(bits == 32 ? 3 : 0);
  u32((uint32_t)(stride * h));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  if (bits == 32) {
    u32(0x00FF0000);
    u32(0x0000FF00);
    u32(0x000000FF);
    u32(0xFF000000);
    d.resize(124, '\0');
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      uint32_t p = px(x, y);
      row += (char)(p & 0xFF);
      row += (char)((p >> 8) & 0xFF);
      row += (char)((p >> 16) & 0xFF);
      if (bits == 32) row += (char)(p >> 24);
    }
    row.resize((size_t)stride, '\0');
    d += row;
  }
  return d;
}

}  // namespace

TEST(ClipboardX11, TextWithAccentsCrossesBothWays) {
  NEED_X();
  // "café" and "naïve" in 1252, with Windows line ends.
  put({{CF_TEXT, std::string("caf\xE9\r\nna\xEFve \x80", 13) + '\0'}});
  int rc;
  EXPECT_EQ(xclipout("UTF8_STRING", rc), "caf\xC3\xA9\nna\xC3\xAFve \xE2\x82\xAC");
  EXPECT_EQ(rc, 0);
  // Latin-1 has no euro sign.
  EXPECT_EQ(xclipout("STRING", rc), "caf\xE9\nna\xEFve ?");
  std::string targets = xclipout("TARGETS", rc);
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_NE(targets.find("text/plain"), std::string::npos) << targets;

  xclipin("UTF8_STRING", "\xC3\xBC" "ber \xE2\x82\xAC\nzwei \xE2\x98\x83");  // ü, €, a snowman 1252 lacks
  std::string got;
  ASSERT_TRUE(get(CF_TEXT, got));
  EXPECT_EQ(got, std::string("\xFC" "ber \x80\r\nzwei ?") + '\0');
  // Our own content is gone: another program owns the clipboard now.
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(CF_DIB));
  // An older program's Latin-1 text.
  xclipin("STRING", "caf\xE9\n");
  ASSERT_TRUE(get(CF_TEXT, got));
  EXPECT_EQ(got, std::string("caf\xE9\r\n") + '\0');
}

TEST(ClipboardX11, DocumentFormatsCrossUnderTheirMimeNames) {
  NEED_X();
  const UINT html = user32::RegisterClipboardFormatA("HTML Format"), rtf = user32::RegisterClipboardFormatA("Rich Text Format"),
             rtf2 = user32::RegisterClipboardFormatA("RTF As Text"), doc = user32::RegisterClipboardFormatA("Verbalon Document");
  const std::string fragment = "Version:0.9\r\nStartHTML:0000000055\r\nEndHTML:0000000068\r\n<b>caf\xC3\xA9</b>";
  put({{html, fragment + '\0'}, {rtf, std::string("{\\rtf1 x}") + '\0'}, {doc, std::string("DOC\0\1\2", 6)}});
  int rc;
  EXPECT_EQ(xclipout("text/html", rc), "<b>caf\xC3\xA9</b>");
  EXPECT_EQ(xclipout("text/rtf", rc), "{\\rtf1 x}");
  EXPECT_EQ(xclipout("application/x-verbalon-document", rc), std::string("DOC\0\1\2", 6));

  xclipin("text/html", "<i>new</i>");
  std::string got, back;
  ASSERT_TRUE(get(html, got));
  ASSERT_TRUE(clipconv__htmlstrip(got, back));
  EXPECT_NE(back.find("<i>new</i>"), std::string::npos);
  xclipin("text/rtf", "{\\rtf1 y}");
  ASSERT_TRUE(get(rtf2, got));  // both names read the one RTF target
  EXPECT_EQ(got, std::string("{\\rtf1 y}") + '\0');
  EXPECT_TRUE(user32::IsClipboardFormatAvailable(rtf));
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(doc));
}

TEST(ClipboardX11, CopiedImageReachesOtherProgramsAsPngAndBmp) {
  NEED_X();
  std::string dir = tw__testdir("clipx11_image");
  auto pixel = [](int x, int y) -> uint32_t { return 0xFF000000u | (uint32_t)(x * 40) << 16 | (uint32_t)(y * 70) << 8 | (uint32_t)(x * 7 + y); };
  put({{CF_DIBV5, dib(5, 3, 32, pixel)}, {CF_DIB, dib(5, 3, 24, pixel)}});
  int rc;
  std::string png = xclipout("image/png", rc);
  ASSERT_EQ(rc, 0);
  ASSERT_GT(png.size(), 8u);
  tw__writeall(dir + "/out.png", png);
  std::string bmp = xclipout("image/bmp", rc);
  tw__writeall(dir + "/out.bmp", bmp);
  std::string want;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint32_t p = pixel(x, y);
      want += (char)((p >> 16) & 0xFF);
      want += (char)((p >> 8) & 0xFF);
      want += (char)(p & 0xFF);
    }
  // Read back by Debian's own decoders.
  EXPECT_EQ(tw__capture("convert png:" + dir + "/out.png -depth 8 rgb:- 2>/dev/null"), want);
  EXPECT_EQ(tw__capture("convert bmp:" + dir + "/out.bmp -depth 8 rgb:- 2>/dev/null"), want);
}

TEST(ClipboardX11, TransparentPixelsKeepTheirAlphaInTheMadePng) {
  NEED_X();
  std::string dir = tw__testdir("clipx11_alpha");
  auto pixel = [](int x, int y) -> uint32_t { return (uint32_t)(x == 1 && y == 0 ? 0x80 : 0xFF) << 24 | 0x00336699u; };
  put({{CF_DIBV5, dib(2, 2, 32, pixel)}});
  int rc;
  tw__writeall(dir + "/a.png", xclipout("image/png", rc));
  EXPECT_EQ(tw__capture("convert png:" + dir + "/a.png -depth 8 rgba:- 2>/dev/null"),
            std::string("\x33\x66\x99\xFF\x33\x66\x99\x80\x33\x66\x99\xFF\x33\x66\x99\xFF", 16));
}

TEST(ClipboardX11, PngOwnedByAnotherProgramPastes) {
  NEED_X();
  std::string dir = tw__testdir("clipx11_pngin");
  tw__capture("convert -size 3x2 'xc:#102030' -fill '#A0B0C0' -draw 'point 1,1' png:" + dir + "/in.png");
  std::string file = tw__readall(dir + "/in.png");
  ASSERT_GT(file.size(), 8u);
  xclipin("image/png", file);
  UINT png = user32::RegisterClipboardFormatA("PNG");
  std::string got;
  ASSERT_TRUE(get(png, got));
  EXPECT_EQ(got, file);
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(CF_TEXT));
}

TEST(ClipboardX11, TwentyMegabytesCrossByIncrBothWays) {
  NEED_X();
  std::string big(20u << 20, '\0');
  std::mt19937 rng(7);
  for (auto& c : big) c = (char)(rng() & 0xFF);
  UINT png = user32::RegisterClipboardFormatA("PNG");
  put({{png, big}});
  int rc;
  std::string out = xclipout("image/png", rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(out == big) << "xclip read " << out.size() << " bytes";

  big[0] ^= 0x5A;
  xclipin("image/png", big);
  std::string got;
  ASSERT_TRUE(get(png, got, 20000));
  EXPECT_TRUE(got == big) << "read " << got.size() << " bytes";
}

TEST(ClipboardX11, ReadsFromOtherProgramsStopAtTheSizeAndTimeCaps) {
  NEED_X();
  UINT png = user32::RegisterClipboardFormatA("PNG");
  std::string data(3000, 'p');
  std::string got;
  // A whole answer above the size cap is refused; below it, it arrives.
  clipx__testlimits(2000, 0);
  xclipin("image/png", data);
  EXPECT_FALSE(get(png, got));
  clipx__testlimits(4000, 0);
  EXPECT_TRUE(get(png, got));
  EXPECT_EQ(got, data);
  // INCR transfers (data above the server's largest request goes in pieces; whole ones are shown in
  // TwentyMegabytesCrossByIncrBothWays): refused above the size cap, dropped when they take longer
  // than the whole-transfer limit. A dropped transfer leaves its owner waiting, so each case has an
  // owner of its own.
  std::string big(20u << 20, '\0');
  std::mt19937 rng(9);
  for (auto& c : big) c = (char)(rng() & 0xFF);
  xclipin("image/png", big);
  clipx__testlimits(10u << 20, 0);
  EXPECT_FALSE(get(png, got));
  big[0] ^= 1;
  xclipin("image/png", big);
  clipx__testlimits(0, 1);
  EXPECT_FALSE(get(png, got));
  clipx__testlimits(0, 0);
  // The owners given up on may still be sending pieces: the next read gets its own answer.
  xclipin("UTF8_STRING", "after");
  EXPECT_TRUE(get(CF_TEXT, got));
  EXPECT_EQ(got, std::string("after") + '\0');
}

// Runs in a child process: copies text and exits, so the exit hand-off runs.
TEST(ClipChild, PutTextAndExit) {
  if (!std::getenv("TW_CLIP_CHILD")) GTEST_SKIP() << "runs only as a child of the hand-off tests";
  put({{CF_TEXT, std::string("saved caf\xE9") + '\0'}});
}

// Runs in a child process: copies text, then sleeps in WaitMessage between messages, as an idle
// program does, until another program takes the clipboard.
TEST(ClipChild, OwnTextWhileWaiting) {
  if (!std::getenv("TW_CLIP_CHILD")) GTEST_SKIP() << "runs only as a child of the waiting test";
  put({{CF_TEXT, std::string("idle owner") + '\0'}});
  uint64_t end = tw__nowms() + 20000;
  while (!plat__cliplocalformats().empty() && tw__nowms() < end) {
    user32::WaitMessage();
    pump();
  }
  EXPECT_TRUE(plat__cliplocalformats().empty());
}

namespace {
// A second X client that plays the clipboard manager.
struct manager {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard, managersel, save, utf8, prop;
  bool start() {
    d = XOpenDisplay(nullptr);
    if (!d) return false;
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    managersel = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    save = XInternAtom(d, "SAVE_TARGETS", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    prop = XInternAtom(d, "MANAGER_DATA", False);
    XSetSelectionOwner(d, managersel, w, CurrentTime);
    XSync(d, False);
    return XGetSelectionOwner(d, managersel) == w;
  }
  bool next(XEvent& e, uint64_t end) {
    while (tw__nowms() < end) {
      if (XPending(d)) {
        XNextEvent(d, &e);
        return true;
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return false;
  }
  ~manager() {
    if (d) XCloseDisplay(d);
  }
};
}  // namespace

TEST(ClipboardX11, ExitHandsOwnedTextToTheClipboardManager) {
  NEED_X();
  manager m;
  ASSERT_TRUE(m.start());
  int crc = 0;
  pid_t pid;
  std::string self = "/proc/self/exe";
  std::vector<std::string> env = {"TW_CLIP_CHILD=1", "ASAN_OPTIONS=detect_leaks=0"};
  // Start the child without waiting: the manager must answer while the child exits.
  {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.push_back(*e);
    for (auto& e : env) envs.push_back(e);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=ClipChild.PutTextAndExit";
    char* argv[] = {self.data(), filter.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }
  uint64_t end = tw__nowms() + 20000;
  XEvent e;
  std::string saved, savelist;
  bool answered = false;
  while (!answered && m.next(e, end)) {
    if (e.type != SelectionRequest || e.xselectionrequest.selection != m.managersel) continue;
    XSelectionRequestEvent r = e.xselectionrequest;
    ASSERT_EQ(r.target, m.save);
    // The list of targets to keep, then the text itself, read from the exiting owner.
    if (r.property != None) {
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(m.d, r.requestor, r.property, 0, 1024, False, AnyPropertyType, &type, &format, &n, &after, &data);
      for (unsigned long i = 0; data && i < n; ++i) {
        char* name = XGetAtomName(m.d, ((Atom*)data)[i]);
        savelist += std::string(name) + " ";
        XFree(name);
      }
      if (data) XFree(data);
    }
    XConvertSelection(m.d, m.clipboard, m.utf8, m.prop, m.w, CurrentTime);
    XFlush(m.d);
    while (m.next(e, end)) {
      if (e.type != SelectionNotify) continue;
      if (e.xselection.property != None) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(m.d, m.w, m.prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
        if (data) saved.assign((const char*)data, n), XFree(data);
      }
      break;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = m.d;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.property = r.property;
    reply.time = r.time;
    XSendEvent(m.d, r.requestor, False, NoEventMask, (XEvent*)&reply);
    XFlush(m.d);
    answered = true;
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && tw__nowms() < end) usleep(10000);
  crc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_EQ(crc, 0);
  EXPECT_TRUE(answered);
  EXPECT_EQ(saved, "saved caf\xC3\xA9");
  EXPECT_NE(savelist.find("UTF8_STRING"), std::string::npos) << savelist;
}

TEST(ClipboardX11, AnOwnerThatNeverAnswersCostsATimeOutNotAHang) {
  NEED_X();
  // A client that takes the clipboard, lists text among its targets and then never sends the text.
  manager m;
  ASSERT_TRUE(m.start());
  XSetSelectionOwner(m.d, m.clipboard, m.w, CurrentTime);
  XSync(m.d, False);
  Atom targets = XInternAtom(m.d, "TARGETS", False);
  uint64_t end = tw__nowms() + 10000;
  bool listed = false;
  while (!user32::IsClipboardFormatAvailable(CF_TEXT) && tw__nowms() < end) {
    pump();
    XEvent e;
    while (XPending(m.d)) {
      XNextEvent(m.d, &e);
      if (e.type != SelectionRequest || e.xselectionrequest.target != targets) continue;
      auto r = e.xselectionrequest;
      long list[2] = {(long)targets, (long)m.utf8};
      XChangeProperty(m.d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace, (unsigned char*)list, 2);
      XSelectionEvent n{};
      n.type = SelectionNotify;
      n.requestor = r.requestor;
      n.selection = r.selection;
      n.target = r.target;
      n.property = r.property;
      n.time = r.time;
      XSendEvent(m.d, r.requestor, False, NoEventMask, (XEvent*)&n);
      XFlush(m.d);
      listed = true;
    }
    usleep(2000);
  }
  ASSERT_TRUE(listed);
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  uint64_t t0 = tw__nowms();
  EXPECT_EQ(user32::GetClipboardData(CF_TEXT), nullptr);
  uint64_t took = tw__nowms() - t0;
  user32::CloseClipboard();
  EXPECT_GE(took, 1000u);  // it waited for an answer...
  EXPECT_LT(took, 8000u);  // ...and gave up
}

TEST(ClipboardX11, AnOwnerWaitingForMessagesStillAnswers) {
  NEED_X();
  // The child blocks in WaitMessage: requests of other programs must wake it.
  std::string self = "/proc/self/exe", filter = "--gtest_filter=ClipChild.OwnTextWhileWaiting";
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  envs.push_back("TW_CLIP_CHILD=1");
  envs.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  // Own the clipboard first: text seen from then on comes from the child, never from an owner an
  // earlier test left whose going this process has not heard of yet.
  put({{CF_TEXT, std::string("before the child") + '\0'}});
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  std::string got;
  EXPECT_TRUE(get(CF_TEXT, got, 20000));  // a loaded machine starts the child slowly
  EXPECT_EQ(got, std::string("idle owner") + '\0');
  int rc;
  EXPECT_EQ(xclipout("UTF8_STRING", rc), "idle owner");
  put({{CF_TEXT, std::string("taken") + '\0'}});  // the child sees it lose the clipboard and ends
  int status = -1;
  uint64_t end = tw__nowms() + 20000;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (tw__nowms() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    pump();
    usleep(5000);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ClipboardX11, MultipleAnswersEachPairAndRefusesWhatIsMissing) {
  NEED_X();
  put({{CF_TEXT, std::string("multi") + '\0'}});
  manager m;  // only as a plain client here
  ASSERT_TRUE(m.start());
  Atom multiple = XInternAtom(m.d, "MULTIPLE", False), pair = XInternAtom(m.d, "ATOM_PAIR", False),
       html = XInternAtom(m.d, "text/html", False), p1 = XInternAtom(m.d, "P1", False),
       p2 = XInternAtom(m.d, "P2", False), req = XInternAtom(m.d, "REQ", False);
  long pairs[4] = {(long)m.utf8, (long)p1, (long)html, (long)p2};
  XChangeProperty(m.d, m.w, req, pair, 32, PropModeReplace, (unsigned char*)pairs, 4);
  XConvertSelection(m.d, m.clipboard, multiple, req, m.w, CurrentTime);
  XFlush(m.d);
  uint64_t end = tw__nowms() + 10000;
  bool answered = false;
  XEvent e;
  while (!answered && tw__nowms() < end) {
    pump();
    while (XPending(m.d)) {
      XNextEvent(m.d, &e);
      if (e.type == SelectionNotify) answered = e.xselection.property == req;
    }
    usleep(2000);
  }
  ASSERT_TRUE(answered);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(m.d, m.w, req, 0, 16, False, AnyPropertyType, &type, &format, &n, &after, &data);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(((long*)data)[1], (long)p1);
  EXPECT_EQ(((long*)data)[3], (long)None);  // no HTML on the clipboard
  XFree(data);
  data = nullptr;
  XGetWindowProperty(m.d, m.w, p1, 0, 16, False, AnyPropertyType, &type, &format, &n, &after, &data);
  EXPECT_EQ(std::string((char*)data, n), "multi");
  XFree(data);
}

TEST(ClipboardX11, WithoutAManagerTheNextReaderGetsNothing) {
  NEED_X();
  int rc;
  uint64_t t0 = tw__nowms();
  run({"/proc/self/exe", "--gtest_filter=ClipChild.PutTextAndExit"}, "", rc, 20000,
      {"TW_CLIP_CHILD=1", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(rc, 0);
  uint64_t t1 = tw__nowms();
  EXPECT_LT(t1 - t0, 15000u);  // no manager: the child does not wait for one
  std::string out = xclipout("UTF8_STRING", rc);
  EXPECT_EQ(out, "");
  EXPECT_NE(rc, 0);
  pump();
  EXPECT_FALSE(user32::IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(user32::OpenClipboard(nullptr));
  EXPECT_EQ(user32::GetClipboardData(CF_TEXT), nullptr);
  user32::CloseClipboard();
}

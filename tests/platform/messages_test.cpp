// The message core: Windows' order in PeekMessageA, posting across threads, re-entrant pumping,
// WaitMessage, broadcasts and quit requests.
#include <gtest/gtest.h>
#include <SDL.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/sdl.h"
#include "platform/core/testing.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

using namespace user32;

namespace {

// One message as a recording procedure received it, with the thread the procedure ran on, so that
// a test can check order and thread after the pump has returned.
struct seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::thread::id thread;
};
// Guards g_seen, because recorder runs on whichever thread owns the window and a worker thread
// also makes windows of that class.
std::mutex g_lock;
std::vector<seen> g_seen;

// Hands over the records so far and starts a new list. The clear matters: a moved-from vector is
// valid, but the language does not promise that it is empty.
std::vector<seen> take() {
  std::lock_guard<std::mutex> g(g_lock);
  auto v = std::move(g_seen);
  g_seen.clear();
  return v;
}

// Records just the messages the tests count, so that the traffic of making and destroying windows
// does not upset the numbers. Recorded or not, each message goes on to DefWindowProcA, which
// validates a window on WM_PAINT; without that the paint would come back at every look.
LRESULT CALLBACK recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER || m == WM_PAINT || m == WM_QUIT || m == WM_DISPLAYCHANGE || m == WM_SETTINGCHANGE ||
      m == WM_CHAR) {
    // The lock ends with this block, before DefWindowProcA is called: the mutex is not recursive,
    // so a procedure entered again from there would otherwise lock up.
    std::lock_guard<std::mutex> g(g_lock);
    g_seen.push_back({h, m, w, l, std::this_thread::get_id()});
  }
  return DefWindowProcA(h, m, w, l);
}

// Registers the class on first use. The initializer of a local static runs once even when two
// threads arrive together, so a worker may call this as well.
const char* recorderclass() {
  static const char* name = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = recorder;
    c.lpszClassName = "msgtest.recorder";
    RegisterClassA(&c);
    return "msgtest.recorder";
  }();
  return name;
}

// The caller owns the window. A worker thread uses this and not Messages::make, because a window
// has to be destroyed by its own thread while the fixture destroys its list on the main one.
HWND makewindow(DWORD style = 0, HWND parent = nullptr, int w = 0, int h = 0) {
  return CreateWindowExA(0, recorderclass(), "", style, 0, 0, w, h, parent, nullptr, nullptr, nullptr);
}

// Takes and dispatches everything waiting; answers the number of messages taken.
int pumpall() {
  int n = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ++n;
    // A quit is counted but does not end the loop, so whatever is queued behind it is taken too.
    if (m.message == WM_QUIT) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return n;
}

// The queue and g_seen outlive a single test, so both are emptied before and after each one. The
// pump runs first and take second, because pumping itself adds records.
struct Messages : ::testing::Test {
  void SetUp() override {
    pumpall();
    take();
  }
  void TearDown() override {
    // The result is not checked: a test may already have destroyed some of these windows itself.
    // The pump afterwards removes leftover messages and quit requests, which would otherwise show
    // up in the next test.
    for (HWND h : made) DestroyWindow(h);
    pumpall();
    take();
  }
  HWND make(DWORD style = 0, HWND parent = nullptr, int w = 0, int h = 0) {
    HWND x = makewindow(style, parent, w, h);
    made.push_back(x);
    return x;
  }
  std::vector<HWND> made;
};

// Processor time used by the calling thread, in milliseconds: 1 s and 500000000 ns give 1500.0.
// Time spent blocked adds nothing, which is how a sleeping wait is told from a spinning one.
double threadcpums() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

TEST_F(Messages, PeekKeepsWindowsOrderPostedThenPaintThenQuit) {
  HWND painted = make(WS_VISIBLE, nullptr, 50, 40);
  HWND hidden = make(0, nullptr, 50, 40);
  ASSERT_TRUE(painted && hidden);
  pumpall();  // the first paint of the visible window
  take();

  InvalidateRect(hidden, nullptr, FALSE);  // hidden windows are not painted
  InvalidateRect(painted, nullptr, FALSE);
  // The quit is requested before the two posts and after the invalidation, yet must come out last:
  // the kind of message decides the order, not the time of the request.
  plat__requestquit(7);
  ASSERT_TRUE(PostMessageA(painted, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 2, 0));  // a thread message

  MSG m;
  // PM_NOREMOVE shows the same message again.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.hwnd, painted);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
  EXPECT_EQ(m.hwnd, nullptr);

  // WM_PAINT stays until the window is validated.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, painted);
  }
  DispatchMessageA(&m);  // the default procedure validates

  // With the window validated the quit gets its turn. Looking with PM_NOREMOVE does not use it up;
  // the removing look does, so the final one finds nothing.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PeekNeverBlocks) {
  MSG m;
  auto t0 = std::chrono::steady_clock::now();
  // 2000 looks in 2 seconds leave 1 ms for each on average, so a look that slept even briefly on
  // an empty queue would show.
  for (int i = 0; i < 2000; ++i) ASSERT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Messages, FiltersByWindowAndRange) {
  HWND a = make(), b = make();
  HWND child = make(WS_CHILD, b);
  PostMessageA(a, WM_USER + 1, 0, 0);
  PostMessageA(b, WM_USER + 2, 0, 0);
  PostMessageA(child, WM_USER + 3, 0, 0);
  PostMessageA(nullptr, WM_USER + 4, 0, 0);
  PostMessageA(a, WM_USER + 5, 0, 0);
  MSG m;
  // The queue holds +1 for a, +2 for b, +3 for the child, +4 for the thread and +5 for a. Each
  // filtered look passes over what does not match and leaves it in place, so +1, the oldest, is
  // still there for the unfiltered look at the end.
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));  // a child's messages come with its parent's
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, (HWND)(intptr_t)-1, 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.message, WM_USER + 4);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 5);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);

  plat__setlasterror(0);
  HWND gone = make();
  DestroyWindow(gone);
  EXPECT_FALSE(PeekMessageA(&m, gone, 0, 0, PM_REMOVE));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Messages, PostsFromOtherThreadsReachTheProcedureOnThePumpingThreadInOrder) {
  HWND w = make(0, HWND_MESSAGE);
  ASSERT_TRUE(w);
  const int kThreads = 4, kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([=] {
      // ASSERT_TRUE returns from the lambda, so a refused post ends that poster and shows up below
      // as a short count.
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageA(w, WM_USER + 6, (WPARAM)t, i));
    });
  std::vector<seen> got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline turns a lost message into a failed count instead of an endless loop. The posters
  // never wait for the pump, so joining them afterwards ends in either case.
  while ((int)got.size() < kThreads * kEach && std::chrono::steady_clock::now() < deadline) {
    pumpall();
    for (auto& s : take()) got.push_back(s);
  }
  for (auto& p : posters) p.join();
  ASSERT_EQ((int)got.size(), kThreads * kEach);
  // next[t] is the number expected next from poster t. Posters may interleave freely: (0,0),
  // (2,0), (0,1) is accepted and leaves next at {2, 0, 1, 0}.
  std::vector<LPARAM> next(kThreads, 0);
  for (auto& s : got) {
    EXPECT_EQ(s.thread, std::this_thread::get_id());
    EXPECT_EQ(s.hwnd, w);
    // This must stop the test, because the value is used as an index on the next line.
    ASSERT_LT(s.wp, (WPARAM)kThreads);
    EXPECT_EQ(s.lp, next[s.wp]++) << "thread " << s.wp;  // each poster's messages in its order
  }
}

TEST_F(Messages, FloodIsDrainedInOrderAndTheQueueIsBounded) {
  HWND w = make();
  size_t n = 0;
  while (PostMessageA(w, WM_USER + 7, n, 0)) ++n;
  // The fixture left the queue empty, so the number of accepted posts is exactly the limit. Each
  // carries its own number in wParam, which lets the loop below prove that none was lost or moved.
  EXPECT_EQ(n, plat__maxposted);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_ENOUGH_QUOTA);
  pumpall();
  auto got = take();
  ASSERT_EQ(got.size(), n);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i].wp, i);
  EXPECT_TRUE(PostMessageA(w, WM_USER + 7, 0, 0));  // room again
}

TEST_F(Messages, QuitIsNeverDispatchedToAWindow) {
  HWND w = make();
  // A posted WM_QUIT is an ordinary queued message: it keeps its window and comes out before the
  // requested quit, which has none.
  PostMessageA(w, WM_QUIT, 3, 0);
  plat__requestquit(4);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 4u);
  m.hwnd = w;  // even when a caller aims it at a window
  EXPECT_EQ(DispatchMessageA(&m), 0);
  // recorder would have kept a WM_QUIT, so an empty list proves that neither dispatch reached the
  // procedure.
  EXPECT_TRUE(take().empty());
}

namespace {
int g_depth = 0, g_maxdepth = 0;
// On WM_USER + 10 it empties the queue before it answers, so a second such message waiting there
// is handled inside the first call. Other messages go to recorder. g_depth counts the calls now
// open and g_maxdepth the deepest nesting seen.
LRESULT CALLBACK modal(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 10) {
    ++g_depth;
    g_maxdepth = std::max(g_maxdepth, g_depth);
    // A modal loop inside a window procedure: it pumps what was posted, including a message that
    // starts another nested loop.
    MSG x;
    while (PeekMessageA(&x, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&x);
    --g_depth;
    // The answer carries the call's own wParam, so the sender can tell its result, 1005, from the
    // nested call's 1000.
    return 1000 + (LRESULT)w;
  }
  return recorder(h, m, w, l);
}
}  // namespace

TEST_F(Messages, ProceduresMayPumpReentrantly) {
  WNDCLASSA c{};
  c.lpfnWndProc = modal;
  c.lpszClassName = "msgtest.modal";
  RegisterClassA(&c);
  HWND w = CreateWindowExA(0, "msgtest.modal", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  made.push_back(w);
  PostMessageA(w, WM_USER + 1, 1, 0);
  PostMessageA(w, WM_USER + 10, 0, 0);  // nested modal loop
  PostMessageA(w, WM_USER + 1, 2, 0);
  g_maxdepth = 0;
  // The send runs modal at depth 1, which takes the post with 1 and then the queued WM_USER + 10.
  // That runs at depth 2 and takes the post with 2, leaving nothing for the outer loop. modal does
  // not record WM_USER + 10, hence two records.
  EXPECT_EQ(SendMessageA(w, WM_USER + 10, 5, 0), 1005);
  EXPECT_EQ(g_maxdepth, 2);
  auto got = take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wp, 1u);
  EXPECT_EQ(got[1].wp, 2u);
}

TEST_F(Messages, WaitMessageWakesOnAPostFromAnotherThreadWithoutSpinning) {
  HWND w = make(0, HWND_MESSAGE);
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // nothing new since this look
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PostMessageA(w, WM_USER + 8, 0, 0);
  });
  // The clock starts after the poster does, so part of its 300 ms may already be gone; the lower
  // bound of 250 ms allows for that.
  auto t0 = std::chrono::steady_clock::now();
  double cpu0 = threadcpums();
  EXPECT_TRUE(WaitMessage());
  double cpu = threadcpums() - cpu0;
  auto waited = std::chrono::steady_clock::now() - t0;
  poster.join();
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_LT(cpu, 60.0) << "the wait must block, not spin";
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 8);

  // A message posted before the wait but not yet looked at ends it at once.
  PostMessageA(w, WM_USER + 9, 0, 0);
  t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitMessage());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
}

// The message wait with a time limit: it ends when the time passes, at once for input that came
// earlier, and on a post from another thread; waiting on handles is not offered.
TEST_F(Messages, MsgWaitEndsOnTimeOrOnInput) {
  HWND w = make(0, HWND_MESSAGE);
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 120, QS_ALLINPUT), WAIT_TIMEOUT);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(115));
  EXPECT_LT(waited, std::chrono::seconds(2));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

  PostMessageA(w, WM_USER + 3, 0, 0);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  // Empties the queue, so that WM_USER + 3 can neither end the next wait nor come out in place of
  // WM_USER + 4.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }

  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    PostMessageA(w, WM_USER + 4, 0, 0);
  });
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  waited = std::chrono::steady_clock::now() - t0;
  poster.join();
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::seconds(3));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 4);

  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(Messages, BroadcastsReachTopLevelAndMessageOnlyWindows) {
  HWND top = make();
  HWND msgonly = make(0, HWND_MESSAGE);
  HWND child = make(WS_CHILD, top);
  plat__broadcast(WM_SETTINGCHANGE, 0, 0);
  // Display changes reported by SDL come the same way, as WM_DISPLAYCHANGE and WM_SETTINGCHANGE.
  ASSERT_TRUE(plat__sdlevents());
  SDL_Event e{};
  e.type = SDL_DISPLAYEVENT;
  e.display.event = SDL_DISPLAYEVENT_CONNECTED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  pumpall();
  int display = 0, settings = 0;
  for (auto& s : take()) {
    EXPECT_NE(s.hwnd, child);
    // Other top-level windows of the process may get the broadcast too, so only the two made here
    // are counted. The check above covers every record: no child may get one.
    if (s.hwnd != top && s.hwnd != msgonly) continue;
    if (s.msg == WM_DISPLAYCHANGE) ++display;
    if (s.msg == WM_SETTINGCHANGE) ++settings;
  }
  // Two windows count. The display event gives each one WM_DISPLAYCHANGE, 2 in all;
  // WM_SETTINGCHANGE comes once from the direct broadcast and once with the display event, 2 x 2 =
  // 4.
  EXPECT_EQ(display, 2);
  EXPECT_EQ(settings, 4);
}

TEST_F(Messages, DestroyedWindowsTakeTheirMessagesAlong) {
  HWND w = make(), other = make();
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(other, WM_USER + 2, 0, 0);
  DestroyWindow(w);
  plat__setlasterror(0);
  EXPECT_FALSE(PostMessageA(w, WM_USER + 1, 0, 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  pumpall();
  auto got = take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].hwnd, other);
}

TEST_F(Messages, TranslateMakesOnlyControlCharacters) {
  HWND w = make();
  struct row {
    int vk;
    bool ctrl;
    int ch;  // 0: no character
  } rows[] = {{VK_RETURN, false, 13}, {VK_BACK, false, 8}, {VK_TAB, false, 9}, {VK_ESCAPE, false, 27},
              {'C', true, 3},         {'A', false, 0},     {VK_F1, false, 0}};
  for (auto& r : rows) {
    // The key message carries no modifiers, so Ctrl is set in the key state before translating:
    // 'C' with Ctrl gives 3, while 'A' without it gives no character.
    plat__setkeydown(VK_CONTROL, r.ctrl);
    MSG k{w, WM_KEYDOWN, (WPARAM)r.vk, 1, 0, {0, 0}};
    PostMessageA(w, WM_USER + 1, 0, 0);  // the character must come before this
    // The key itself is never queued, only translated, and the answer is TRUE even when no
    // character results. The queue then holds the marker alone, or WM_CHAR ahead of it although
    // the marker was posted first.
    EXPECT_TRUE(TranslateMessage(&k));
    pumpall();
    auto got = take();
    if (r.ch) {
      ASSERT_EQ(got.size(), 2u) << r.vk;
      EXPECT_EQ(got[0].msg, WM_CHAR);
      EXPECT_EQ(got[0].wp, (WPARAM)r.ch);
    } else {
      EXPECT_EQ(got.size(), 1u) << r.vk;
    }
  }
  // The key state is shared beyond this test, so Ctrl must not stay down.
  plat__setkeydown(VK_CONTROL, false);
  MSG notkey{w, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&notkey));
}

TEST_F(Messages, TerminationSignalBecomesQuit) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // starts SDL's events
  struct sigaction sa;
  sigaction(SIGTERM, nullptr, &sa);
  // The handler is only read, not changed. With the default action the raise below would end the
  // whole test program, and an ignored signal could never become a quit.
  if (sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN) GTEST_SKIP() << "no SDL signal handler";
  raise(SIGTERM);
  bool quit = false;
  for (int i = 0; i < 50 && !quit; ++i)
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_QUIT) quit = true;
  EXPECT_TRUE(quit);
}

namespace {
std::thread::id g_ranon;
HWND g_other = nullptr;
// Answers WM_USER + 20 on the window's thread and notes that thread. Without g_other the answer is
// twice wParam, 21 giving 42; with it, the 100 that g_other's window answers plus wParam, 5 giving
// 105.
LRESULT CALLBACK answering(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 20) {
    g_ranon = std::this_thread::get_id();
    // Sending back to a window of the waiting thread must not lock up.
    if (g_other) return SendMessageA(g_other, WM_USER + 21, 0, 0) + (LRESULT)w;
    return (LRESULT)w * 2;
  }
  if (m == WM_USER + 21) return 100;
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

TEST_F(Messages, SendsFromOtherThreadsRunOnTheWindowsOwnThread) {
  WNDCLASSA c{};
  c.lpfnWndProc = answering;
  c.lpszClassName = "msgtest.answering";
  RegisterClassA(&c);
  HWND w = CreateWindowExA(0, "msgtest.answering", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  made.push_back(w);
  g_other = nullptr;
  std::atomic<LRESULT> result{0};
  std::atomic<bool> finished{false};
  std::thread sender([&] {
    result = SendMessageA(w, WM_USER + 20, 21, 0);
    // Set before the post: the main thread may be back in WaitMessage, which has no time limit,
    // and when the post wakes it the loop must find this already true.
    finished = true;
    PostMessageA(w, WM_USER + 22, 0, 0);  // wakes the waiting thread once more
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The sender stays blocked until this thread handles its message, so the main thread has to keep
  // pumping and cannot simply join.
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    WaitMessage();
    pumpall();
  }
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(g_ranon, std::this_thread::get_id());

  // Other threads may not destroy the window.
  std::thread([&] {
    plat__setlasterror(0);
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  }).join();

  // A worker's window answering the main thread's send, which sends back meanwhile.
  std::atomic<HWND> workerwin{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND mine = CreateWindowExA(0, "msgtest.answering", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    workerwin = mine;
    MSG m;
    while (!stop) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Done here because only the thread that made the window may destroy it.
    DestroyWindow(mine);
  });
  while (!workerwin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_other = w;  // the worker's procedure sends back to the main thread's window
  // The worker runs answering and sends WM_USER + 21 to w, whose thread is waiting inside this
  // very call. The wait has to run that message, giving 100, before the worker can return 100 + 5.
  EXPECT_EQ(SendMessageA(workerwin, WM_USER + 20, 5, 0), 105);
  EXPECT_EQ(g_ranon, worker.get_id());
  g_other = nullptr;
  stop = true;
  worker.join();
}

TEST_F(Messages, EachThreadPumpsOnlyItsOwnWindowsAndThreadMessages) {
  HWND mine = make(WS_VISIBLE, nullptr, 10, 10);
  pumpall();
  take();
  // The post and the invalidation are both pending before the worker starts, so a look that
  // reached across threads would take them there and miss them below.
  PostMessageA(mine, WM_USER + 30, 0, 0);
  InvalidateRect(mine, nullptr, FALSE);
  std::vector<UINT> workergot;
  std::thread worker([&] {
    HWND theirs = makewindow(0, HWND_MESSAGE);
    PostMessageA(theirs, WM_USER + 31, 0, 0);
    PostMessageA(nullptr, WM_USER + 32, 0, 0);  // a thread message of the worker
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) workergot.push_back(m.message);
    DestroyWindow(theirs);
  });
  worker.join();
  EXPECT_EQ(workergot, (std::vector<UINT>{WM_USER + 31, WM_USER + 32}));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 30);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessageA(&m);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

namespace {
HWND g_inputwindow = nullptr;
// Stands in for the windowing part's translation: a key press becomes WM_KEYDOWN for one window.
void translatekeys(const void* ev, std::vector<MSG>& out) {
  // Events other than a key press add nothing to the list. The SDL key code goes into wParam
  // unconverted, which is enough because the test compares message numbers only.
  auto* e = static_cast<const SDL_Event*>(ev);
  if (e->type == SDL_KEYDOWN)
    out.push_back(MSG{g_inputwindow, WM_KEYDOWN, (WPARAM)e->key.keysym.sym, 1, 0, {0, 0}});
}
}  // namespace

TEST_F(Messages, InputComesAfterPostedMessagesAndBeforePaints) {
  HWND w = make(WS_VISIBLE, nullptr, 20, 20);
  pumpall();
  take();
  ASSERT_TRUE(plat__sdlevents());
  g_inputwindow = w;
  plat__setinputtranslator(translatekeys);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = 'q';
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  InvalidateRect(w, nullptr, FALSE);
  plat__requestquit(0);
  PostMessageA(w, WM_USER + 40, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Dispatching the paint validates the window; otherwise WM_PAINT would come back forever and
    // the loop would never reach the quit.
    if (m.message != WM_QUIT) DispatchMessageA(&m);
  }
  // Taken out again before the fixture destroys the window, so that later key events are not
  // turned into messages for it.
  plat__setinputtranslator(nullptr);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 40, WM_KEYDOWN, WM_PAINT, WM_QUIT}));
}

// Window classes, hidden and message-only windows, window longs, the default procedure and the
// system facts of the window manager.
#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/core/testing_user.h"
#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_monitor.h"
#include "platform/user32/user32_paint.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

using namespace user32;

namespace {

// One message the logger saw. The note is filled for the two creation messages and stays empty for
// the two destruction messages.
struct event {
  UINT msg;
  HWND hwnd;
  std::string note;
};
// Shared by the logger and the tests. Entries stay in arrival order, so a test can compare whole
// message sequences.
std::vector<event> g_log;
// What the logger answers to WM_NCCREATE and WM_CREATE. TRUE and 0 let creation go on; a test sets
// FALSE or -1 to refuse it at that stage.
LRESULT g_nccreate = TRUE, g_create = 0;

// Records only creation and destruction messages, so the expected sequences in the tests leave out
// whatever else a window receives. Destruction messages and an accepted WM_NCCREATE still go on to
// the default procedure.
LRESULT CALLBACK logger(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE || m == WM_CREATE) {
    auto* cs = (CREATESTRUCTA*)l;
    // The note is "title|create parameter|width x height". Building a std::string from the title
    // needs a non-null pointer, so windows of this class are created with "" when they have no
    // title.
    g_log.push_back({m, h, std::string(cs->lpszName) + "|" + std::to_string((intptr_t)cs->lpCreateParams) +
                               "|" + std::to_string(cs->cx) + "x" + std::to_string(cs->cy)});
    if (m == WM_NCCREATE && g_nccreate != TRUE) return g_nccreate;
    // WM_CREATE is answered here in every case, so -1 in g_create reaches the window manager
    // unchanged.
    if (m == WM_CREATE) return g_create;
  }
  if (m == WM_DESTROY || m == WM_NCDESTROY) g_log.push_back({m, h, ""});
  return DefWindowProcA(h, m, w, l);
}

// Registers the class on the first call only, through the static initializer; a second
// registration of the same name would fail. Later calls just return the name.
const char* logclass() {
  static bool done = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = logger;
    // Twelve bytes hold one 8-byte value at offset 0 and one 4-byte value at offset 8. The offsets
    // tried in the WindowLongs test depend on this size.
    c.cbWndExtra = 12;
    c.lpszClassName = "WinTest.Logger";
    return RegisterClassExA(&c) != 0;
  }();
  EXPECT_TRUE(done);
  return "wintest.logger";  // class names are matched ignoring case
}

std::vector<UINT> msgs() {
  std::vector<UINT> v;
  for (auto& e : g_log) v.push_back(e.msg);
  return v;
}

// The log and the two answers are globals that outlive a test, so each test starts by putting them
// back. Otherwise a refusal set by one test would break window creation in the next.
struct Windows : ::testing::Test {
  void SetUp() override {
    g_log.clear();
    g_nccreate = TRUE;
    g_create = 0;
  }
};

}  // namespace

TEST_F(Windows, ClassesRegisterOnceByName) {
  static int run = 0;  // classes live as long as the process: a fresh name per run
  std::string name = "wintest.once" + std::to_string(++run), upper = name;
  // toupper is only defined for unsigned char values and EOF, hence the inner cast before the
  // result is narrowed again.
  for (auto& ch : upper) ch = (char)std::toupper((unsigned char)ch);
  WNDCLASSA c{};
  c.lpfnWndProc = DefWindowProcA;
  c.lpszClassName = name.c_str();
  ATOM a = RegisterClassA(&c);
  // Atoms for string names start at 0xC000; lower values are integer atoms.
  EXPECT_GE(a, 0xC000);
  c.lpszClassName = upper.c_str();
  // Clearing the error first proves that the call under test set it, not an earlier one. The same
  // step comes before most error checks below.
  plat__setlasterror(0);
  EXPECT_EQ(RegisterClassA(&c), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);

  // Each row spoils a single field of an otherwise acceptable class: a size 4 bytes short, no
  // procedure, no name, or a negative count of extra bytes. All must give the same error.
  struct row {
    const char* what;
    WNDCLASSEXA c;
  } bad[] = {{"size", {sizeof(WNDCLASSEXA) - 4, 0, DefWindowProcA, 0, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, "wintest.bad1", nullptr}},
             {"proc", {sizeof(WNDCLASSEXA), 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                       "wintest.bad2", nullptr}},
             {"name", {sizeof(WNDCLASSEXA), 0, DefWindowProcA, 0, 0, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr}},
             {"extra", {sizeof(WNDCLASSEXA), 0, DefWindowProcA, 0, -1, nullptr, nullptr, nullptr, nullptr,
                        nullptr, "wintest.bad3", nullptr}}};
  for (auto& r : bad) {
    plat__setlasterror(0);
    EXPECT_EQ(RegisterClassExA(&r.c), 0) << r.what;
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER) << r.what;
  }
  // A window can be made by class atom too.
  HWND w = CreateWindowExA(0, (LPCSTR)(uintptr_t)a, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  DestroyWindow(w);
}

TEST_F(Windows, HiddenAndMessageOnlyWindowsHearTheirWholeLife) {
  // The same life is expected of an ordinary hidden window and of a message-only one, so both run
  // through one body.
  for (HWND parent : {(HWND) nullptr, HWND_MESSAGE}) {
    g_log.clear();
    HWND w = CreateWindowExA(0, logclass(), "cap", 0, 0, 0, 30, 20, parent, nullptr, nullptr, (LPVOID)(intptr_t)42);
    ASSERT_NE(w, nullptr);
    // A handle below 2^31 survives being stored in a 32-bit integer and widened again, signed or
    // unsigned.
    EXPECT_LT((uintptr_t)w, 0x80000000u);
    EXPECT_EQ(msgs(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(g_log[0].hwnd, w);
    // Title "cap", create parameter 42 and size 30 by 20 all arrive in the creation structure as
    // they were passed.
    EXPECT_EQ(g_log[0].note, "cap|42|30x20");
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(msgs(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    // The handle is dead afterwards and never comes back.
    plat__setlasterror(0);
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 0);
    // Created straight after the destruction, when reuse of the freed handle would be most likely
    // to show.
    HWND again = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(again, w);
    DestroyWindow(again);
  }
}

TEST_F(Windows, ProceduresCanRefuseCreation) {
  // Counted before both refusals, so the final comparison shows that neither half-made window
  // stays registered.
  size_t before = plat__windowcount();
  g_nccreate = FALSE;
  plat__setlasterror(0);
  EXPECT_EQ(CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(plat__lasterror(), 0u);
  // A window refused at WM_NCCREATE never gets WM_CREATE or WM_DESTROY, only the closing
  // WM_NCDESTROY.
  EXPECT_EQ(msgs(), (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));
  g_log.clear();
  g_nccreate = TRUE;
  // Refusing one stage later, with -1 from WM_CREATE, brings the full pair of destruction
  // messages. A procedure that frees its data in WM_DESTROY must therefore expect it after its own
  // refusal.
  g_create = -1;
  EXPECT_EQ(CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(msgs(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(plat__windowcount(), before);
}

TEST_F(Windows, CreationFailsHonestly) {
  // Made and destroyed at once to obtain a handle that was valid but no longer is, for the last
  // row.
  HWND gone = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // One row for each reason to fail: an unknown class, a child style without a parent, and a
  // parent that is already destroyed.
  struct row {
    const char* cls;
    DWORD style;
    HWND parent;
    DWORD error;
  } rows[] = {{"wintest.nosuchclass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
              {logclass(), WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
              {logclass(), 0, gone, ERROR_INVALID_WINDOW_HANDLE}};
  for (auto& r : rows) {
    plat__setlasterror(0);
    EXPECT_EQ(CreateWindowExA(0, r.cls, "", r.style, 0, 0, 0, 0, r.parent, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(plat__lasterror(), r.error) << r.cls << " " << r.style;
  }
  // A message-only window takes no child style.
  HWND m = CreateWindowExA(0, logclass(), "", WS_CHILD, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  // Creation succeeds with the child bit removed from the stored style, where the same style with
  // a null parent fails in the rows above.
  EXPECT_EQ(GetWindowLongA(m, GWL_STYLE) & (LONG)WS_CHILD, 0);
  DestroyWindow(m);
}

TEST_F(Windows, ChildrenAndOwnedWindowsGoWithTheirParent) {
  HWND p = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HWND c = CreateWindowExA(0, logclass(), "", WS_CHILD, 0, 0, 0, 0, p, nullptr, nullptr, nullptr);
  // WS_POPUP without WS_CHILD makes p the owner of this window rather than its parent, which
  // changes its place in the destruction order.
  HWND o = CreateWindowExA(0, logclass(), "", WS_POPUP, 0, 0, 0, 0, p, nullptr, nullptr, nullptr);
  // Drops the creation messages of all three windows, so only the destruction order is compared.
  g_log.clear();
  DestroyWindow(p);
  std::vector<std::pair<UINT, HWND>> got;
  for (auto& e : g_log) got.push_back({e.msg, e.hwnd});
  // The owned window goes completely first. Then WM_DESTROY runs from parent to child, and
  // WM_NCDESTROY from child to parent, so p still exists while c is being taken down.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, HWND>>{{WM_DESTROY, o},
                                                     {WM_NCDESTROY, o},
                                                     {WM_DESTROY, p},
                                                     {WM_DESTROY, c},
                                                     {WM_NCDESTROY, c},
                                                     {WM_NCDESTROY, p}}));
  EXPECT_FALSE(plat__getwindow(c));
  EXPECT_FALSE(plat__getwindow(o));
}

namespace {
// Answers WM_USER with a value the logger would not give, which shows which procedure is in force.
// It passes the rest to the default procedure, not to the logger, so a window using it no longer
// writes to the log.
LRESULT CALLBACK subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return 77;
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

TEST_F(Windows, WindowLongs) {
  HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, logclass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, (HMENU)5,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // User data holds a whole pointer; the 32-bit form sees its low half.
  const LONG_PTR big = (LONG_PTR)0x123456789ABCDEF0ll;
  // The setter returns the previous value, and user data starts at 0. A zero result here is
  // therefore success, not failure.
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, big), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), big);
  EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), (LONG)0x9ABCDEF0u);
  // Styles: the previous value comes back.
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE), (LONG)WS_POPUP);
  // The current style is read and combined with the new bit, because the setter replaces the whole
  // value. The result is the style before the change, without WS_EX_LAYERED.
  EXPECT_EQ(SetWindowLongA(w, GWL_EXSTYLE, GetWindowLongA(w, GWL_EXSTYLE) | WS_EX_LAYERED), (LONG)WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE), (LONG)(WS_EX_TOOLWINDOW | WS_EX_LAYERED));
  // The menu argument given at creation, 5, reads back as the window's ID.
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_ID), 5);
  // Replacing the procedure.
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), (LONG_PTR)logger);
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_WNDPROC, (LONG_PTR)subclass), (LONG_PTR)logger);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 77);
  // Pointer-sized slots do not fit the 32-bit form.
  plat__setlasterror(0);
  EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_INDEX);
  // Extra bytes: 12 of them.
  EXPECT_EQ(SetWindowLongA(w, 8, 99), 0);
  EXPECT_EQ(GetWindowLongA(w, 8), 99);
  // The 8-byte value fills bytes 0 to 7 and so does not touch the 99 stored at offset 8.
  EXPECT_EQ(SetWindowLongPtrA(w, 0, -5), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, 0), -5);
  // A 4-byte read must end within the 12 extra bytes: offset 8 ends at exactly 12, offset 9 would
  // end at 13, and 12 starts past the last byte.
  for (INT bad : {9, 12, 100}) {
    plat__setlasterror(0);
    EXPECT_EQ(GetWindowLongA(w, bad), 0) << bad;
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_INDEX) << bad;
  }
  plat__setlasterror(0);
  EXPECT_EQ(GetWindowLongPtrA(w, 8), 0);  // 8 bytes at 8 pass the end
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_INDEX);
  DestroyWindow(w);
  plat__setlasterror(0);
  EXPECT_EQ(SetWindowLongA(w, GWL_EXSTYLE, 0), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, DefaultProcedure) {
  HWND w = CreateWindowExA(0, logclass(), "title", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DefWindowProcA(w, WM_NCCREATE, 0, 0), TRUE);
  // An application message the default procedure does not know is answered with 0.
  EXPECT_EQ(DefWindowProcA(w, WM_USER + 3, 1, 2), 0);
  EXPECT_EQ(DefWindowProcA(w, WM_NCHITTEST, 0, 0), HTCLIENT);
  char buf[4];
  // The size counts the terminating zero, so 4 bytes take three letters of "title", and the result
  // counts only the letters.
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, sizeof buf, (LPARAM)buf), 3);  // truncated to the buffer
  EXPECT_STREQ(buf, "tit");
  // Reports the full title length, whatever size of buffer an earlier read used.
  EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), 5);
  g_log.clear();
  EXPECT_EQ(SendMessageA(w, WM_CLOSE, 0, 0), 0);  // closing destroys
  // The logger does not record WM_CLOSE itself. These two entries come from the default procedure
  // destroying the window, which has happened by the time SendMessageA returns.
  EXPECT_EQ(msgs(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(plat__getwindow(w));
  plat__setlasterror(0);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, DesktopWindowIsFixedAndPermanent) {
  HWND d = GetDesktopWindow();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetDesktopWindow(), d);
  plat__setlasterror(0);
  EXPECT_FALSE(DestroyWindow(d));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindowVisible(d));
}

TEST_F(Windows, ResourcesAndPointer) {
  // The handle value -1 is the pseudo handle for the current process. Comparing with a starting
  // count keeps the test independent of objects that already exist.
  DWORD before = GetGuiResources((HANDLE)(intptr_t)-1, GR_USEROBJECTS);
  HWND w = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetGuiResources((HANDLE)(intptr_t)-1, GR_USEROBJECTS), before + 1);
  DestroyWindow(w);
  EXPECT_EQ(GetGuiResources((HANDLE)(intptr_t)-1, GR_USEROBJECTS), before);
  plat__setlasterror(0);
  EXPECT_EQ(GetGuiResources((HANDLE)(intptr_t)0x1234, GR_GDIOBJECTS), 0u);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);

  // Puts the pointer at a fixed place, so the test does not depend on a real mouse. The negative x
  // checks that coordinates left of the primary screen keep their sign.
  plat__testsetpointer(-5, 700);
  POINT p{0, 0};
  EXPECT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 700);
  // The override is global and must be lifted, or later tests would still see this position.
  plat__testclearpointer();
  EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(Windows, DpiAwarenessIsGrantedOnce) {
  // Awareness belongs to the process, so an earlier grant must be forgotten before the first one
  // can be tested.
  plat__testresetdpiawareness();
  plat__setlasterror(0);
  EXPECT_FALSE(SetProcessDpiAwarenessContext((DPI_AWARENESS_CONTEXT)(intptr_t)7));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  // Succeeds although an invalid value was refused just before: a failed attempt does not use up
  // the single grant.
  EXPECT_TRUE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  EXPECT_FALSE(SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetDpiForWindow((HWND)(intptr_t)0x7FFFFFF0), 0u);
}

TEST_F(Windows, ExportsAreBoundByName) {
  HMODULE u = LoadLibraryA("user32.dll");
  ASSERT_NE(u, nullptr);
  // The looked-up address must equal the linked function, so a caller that binds at run time
  // reaches the same code.
  EXPECT_EQ(GetProcAddress(u, "PeekMessageA"), (FARPROC)&PeekMessageA);
  EXPECT_EQ(GetProcAddress(u, "CreateWindowExA"), (FARPROC)&CreateWindowExA);
  for (const char* n : {"RegisterClassA", "RegisterClassExA", "DestroyWindow", "DefWindowProcA", "SendMessageA",
                        "PostMessageA", "TranslateMessage", "DispatchMessageA", "WaitMessage", "GetWindowLongA",
                        "SetWindowLongA", "GetWindowLongPtrA", "SetWindowLongPtrA", "GetSystemMetrics",
                        "GetDpiForSystem", "SetProcessDpiAwarenessContext", "GetGuiResources", "GetCursorPos",
                        "GetDesktopWindow"})
    EXPECT_NE(GetProcAddress(u, n), nullptr) << n;
  // A name that is not bound gives null instead of some placeholder address.
  EXPECT_EQ(GetProcAddress(u, "PostQuitMessage"), nullptr);
}

TEST_F(Windows, DeviceContextsOfScreenAndWindows) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDC(nullptr), screen);  // one shared screen DC
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(gdi32::GetDeviceCaps(screen, LOGPIXELSX), 96);  // still alive after the release

  HWND w = CreateWindowExA(0, logclass(), "", 0, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(dc, screen);
  RECT r{0, 0, 10, 10};
  user32::FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));  // a hidden window: drawing goes nowhere
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  EXPECT_EQ(ReleaseDC(w, dc), 0);  // released once only
  // A window DC is a separate request from a client DC but is given back through the same
  // ReleaseDC.
  HDC wdc = GetWindowDC(w);
  EXPECT_NE(wdc, nullptr);
  EXPECT_EQ(ReleaseDC(w, wdc), 1);
  DestroyWindow(w);
  plat__setlasterror(0);
  EXPECT_EQ(GetDC(w), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, SystemColoursAndTheirBrushes) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0u);
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0xD77800u);  // blue 215, green 120, red 0
  // Indexes outside the table give 0, which is also the value for black, so the result alone does
  // not reveal a bad index.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
  HBRUSH b = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(b, nullptr);
  // The brush is shared: asking again returns the same handle, so callers do not own it.
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), b);
  COLORREF c = 1;
  ASSERT_TRUE(plat__brushcolor(b, c));
  EXPECT_EQ(c, GetSysColor(COLOR_BTNFACE));
  EXPECT_TRUE(gdi32::DeleteObject(b));  // refused silently: the brush stays
  EXPECT_TRUE(plat__brushcolor(b, c));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

// Screen metrics come from SDL once video is up; before that a fixed 1920 x 1080 screen stands in.
// (Runs last: it starts SDL video in this process.)
TEST_F(Windows, ZScreenMetricsFollowVideo) {
  // Another test in the process may already have started video; the fixed size can only be checked
  // before that.
  if (!plat__sdlvideoup()) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), plat__fallbackscreenwidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), plat__fallbackscreenheight);
  }
  EXPECT_EQ(GetSystemMetrics(9999), 0);
  EXPECT_EQ(GetDpiForSystem(), 96u);
  if (!plat__sdlvideo()) GTEST_SKIP() << "no video driver";
  SDL_Rect r;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &r), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), r.h);
  EXPECT_GE(GetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_GE(GetDpiForSystem(), 96u);

  // With video up WaitMessage blocks in SDL and still wakes on a post from another thread.
  HWND w = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  MSG m;
  // Empties the queue first. A message left over would let WaitMessage return at once and spoil
  // the timing below.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // The post comes about 300 ms later, which gives the main thread time to be blocked in
  // WaitMessage.
  std::thread poster([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PostMessageA(w, WM_USER + 8, 0, 0);
  });
  timespec c0, c1;
  // Measures the CPU time of this thread alone, to tell a real block from a loop that keeps
  // polling.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitMessage());
  auto waited = std::chrono::steady_clock::now() - t0;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  poster.join();
  // The clock starts after the thread does, so part of the 300 ms may already be gone; 50 ms are
  // allowed for that.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  // Converts to milliseconds. The nanosecond part may be negative: 1 s and -900,000,000 ns give
  // 1000 - 900 = 100.
  double cpu = (c1.tv_sec - c0.tv_sec) * 1000.0 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
  // A loop spinning for the whole wait would use close to 300 ms, about twice this limit.
  EXPECT_LT(cpu, 150.0);
  bool found = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) found |= m.message == WM_USER + 8;
  EXPECT_TRUE(found);
  DestroyWindow(w);
}

namespace {
// Passed to the callback through its LPARAM. The default limit of 100 is meant to be out of reach,
// so an enumeration runs to its end unless a test lowers it.
struct enumlog {
  std::vector<std::pair<HMONITOR, RECT>> seen;
  int stopafter = 100;
};
BOOL CALLBACK onmonitor(HMONITOR m, HDC, LPRECT r, LPARAM data) {
  auto* log = (enumlog*)data;
  // The rectangle is copied, as the pointer is only good during the callback.
  log->seen.push_back({m, *r});
  // Returning FALSE ends the enumeration. With a limit of 1 the first monitor is stored, 1 < 1 is
  // false, and no second call follows.
  return (int)log->seen.size() < log->stopafter;
}
}  // namespace

// Monitors are SDL's displays (the dummy driver has one); runs after video is up.
TEST_F(Windows, ZMonitorsAreTheDisplays) {
  auto set = plat__monitors();
  ASSERT_GE(set.size(), 1u);
  EXPECT_TRUE(set[0].primary);
  if (plat__sdlvideoup()) {
    SDL_Rect b;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &b), 0);
    EXPECT_EQ(set[0].area.right - set[0].area.left, b.w);
    EXPECT_EQ(set[0].area.bottom - set[0].area.top, b.h);
  }
  enumlog log;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, onmonitor, (LPARAM)&log));
  // Also guards the uses of the first entry below, which need at least one monitor seen.
  ASSERT_EQ(log.seen.size(), set.size());
  EXPECT_EQ(log.seen[0].second.right, set[0].area.right);
  enumlog stop;
  stop.stopafter = 1;
  EnumDisplayMonitors(nullptr, nullptr, onmonitor, (LPARAM)&stop);
  EXPECT_EQ(stop.seen.size(), 1u);
  enumlog none;
  // A 10 by 10 area far from the displays: the clip rectangle meets no monitor, so the callback is
  // not called.
  RECT far{-100000, -100000, -99990, -99990};
  EnumDisplayMonitors(nullptr, &far, onmonitor, (LPARAM)&none);
  EXPECT_TRUE(none.seen.empty());

  MONITORINFOEXA mi{};
  // The size field tells the call that this is the extended structure; with the plain size there
  // would be no room for the device name.
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoA(log.seen[0].first, (LPMONITORINFO)&mi));
  EXPECT_EQ(mi.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
  EXPECT_STREQ(mi.szDevice, "\\\\.\\DISPLAY1");
  EXPECT_EQ(mi.rcMonitor.right, set[0].area.right);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, mi.rcWork.right);
  EXPECT_EQ(work.bottom, mi.rcWork.bottom);

  // A valid monitor with too small a structure, then an unknown handle and a null handle with a
  // correct size. The error tells which argument was at fault.
  struct row {
    HMONITOR m;
    DWORD size;
    DWORD error;
  } bad[] = {{log.seen[0].first, 12, ERROR_INVALID_PARAMETER},
             {(HMONITOR)(uintptr_t)999, sizeof(MONITORINFO), ERROR_INVALID_MONITOR_HANDLE},
             {nullptr, sizeof(MONITORINFO), ERROR_INVALID_MONITOR_HANDLE}};
  for (auto& r : bad) {
    MONITORINFO m{};
    m.cbSize = r.size;
    plat__setlasterror(0);
    EXPECT_FALSE(GetMonitorInfoA(r.m, &m));
    EXPECT_EQ(plat__lasterror(), r.error);
  }
  plat__setlasterror(0);
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &work, 0));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(Windows, OpacityNeedsALayeredWindow) {
  HWND w = CreateWindowExA(0, logclass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  plat__setlasterror(0);
  EXPECT_FALSE(SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  // Adding the layered style after creation is enough; the window need not be made anew.
  SetWindowLongA(w, GWL_EXSTYLE, GetWindowLongA(w, GWL_EXSTYLE) | WS_EX_LAYERED);
  EXPECT_TRUE(SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA));
  EXPECT_EQ(plat__getwindow(w)->alpha, 128);
  DestroyWindow(w);
  EXPECT_FALSE(SetLayeredWindowAttributes(w, 0, 128, LWA_ALPHA));
}

namespace {
// Handles in the order their windows reached the hook.
std::vector<HWND> g_ended;
void onend(plat__window& w) {
  EXPECT_FALSE(w.destroyed.load());  // still whole while the hook releases its surface
  g_ended.push_back(w.hwnd);
}
}  // namespace

TEST_F(Windows, EveryEndingWindowPassesTheEndHook) {
  g_ended.clear();
  // Set before the windows are made, so that the one whose creation fails is seen too.
  plat__setwindowendhook(onend);
  HWND a = CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, logclass(), "", WS_CHILD, 0, 0, 0, 0, a, nullptr, nullptr, nullptr);
  g_create = -1;
  EXPECT_EQ(CreateWindowExA(0, logclass(), "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Put back so that later creations succeed; the windows a and b were made before the refusal was
  // set.
  g_create = 0;
  DestroyWindow(a);
  // The hook is global and would go on recording the windows of later tests.
  plat__setwindowendhook(nullptr);
  // Three windows end: the refused one first, whose handle was never returned and so is not
  // compared, then the child b, then its parent a.
  ASSERT_EQ(g_ended.size(), 3u);
  EXPECT_EQ(g_ended[1], b);
  EXPECT_EQ(g_ended[2], a);
}

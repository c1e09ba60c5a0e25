// Input translation under SDL's dummy driver: pushed SDL events come out as the exact window
// messages, in order, with their parameters (client points and MK_ flags, wheel units, virtual
// keys, scan codes and lParam bits, the Alt and F10 rule, characters in Windows-1252 right after
// their key, AltGr without a Ctrl key), the capture, the pointer position and dropped names.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/testing_user.h"
#include "platform/shell32/shell32_drop.h"
#include "platform/user32/user32_input.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

using namespace user32;

namespace {

// One message as proc saw it. The parameter is cut to 32 bits, so a key release, which sets bit
// 31, compares equal to the value lp() builds however the wider LPARAM holds it.
struct logged {
  HWND h;
  UINT msg;
  WPARAM wp;
  uint32_t lp;
  bool operator==(const logged& o) const { return h == o.h && msg == o.msg && wp == o.wp && lp == o.lp; }
};
// gtest prints entries through this when two logs differ. The final std::dec matters because
// std::hex sticks to the stream, and the next entry's handle would otherwise print in hexadecimal.
std::ostream& operator<<(std::ostream& os, const logged& l) {
  return os << "{" << (uintptr_t)l.h << " 0x" << std::hex << l.msg << " wp 0x" << l.wp << " lp 0x" << l.lp << std::dec
            << "}";
}
// Filled by proc while messages are handled. SetUp empties it, and a test with several phases
// clears it again before each one, since the checks compare whole logs or fixed indexes.
std::vector<logged> g_log;
std::vector<POINT> g_cursor;  // GetCursorPos while each pointer message is handled

// Keeps show, paint, activation and similar messages out of the log, so that a test can compare
// the full list exactly. The wheel lies inside the mouse range.
bool isinput(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_DROPFILES;
}

// Logs a message before acting on it, so a drop leaves two entries: the WM_DROPFILES itself, then
// one with the made-up number 0xFFFF that carries the names.
LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (isinput(m)) g_log.push_back({h, m, w, (uint32_t)l});
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    // Read inside the handler, because the position has to belong to the message being handled and
    // not to the latest event translated.
    POINT p{};
    GetCursorPos(&p);
    g_cursor.push_back(p);
  }
  if (m == WM_DROPFILES) {
    char name[300];
    // Index 0xFFFFFFFF asks for the number of names instead of a name. The text built from it is
    // the count and then each name after a bar, such as "2|first|second".
    UINT n = shell32::DragQueryFileA((HDROP)w, 0xFFFFFFFFu, nullptr, 0);
    std::string all = std::to_string(n);
    for (UINT i = 0; i < n; ++i) {
      shell32::DragQueryFileA((HDROP)w, i, name, sizeof name);
      all += std::string("|") + name;
    }
    g_log.push_back({h, 0, 0, 0});
    g_log.back().msg = 0xFFFF;
    // Static, since the log keeps a pointer to this string and the test reads it after the handler
    // has returned. The next drop overwrites it.
    static std::string keep;
    keep = all;
    g_log.back().wp = (WPARAM)&keep;
    // Ends the life of the drop handle, so the names have to be copied out before this.
    shell32::DragFinish((HDROP)w);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// Makes a shown popup of 200 by 100. A popup without a border has its client origin at its own
// position, so client point (10, 20) of a window at (100, 50) is screen point (110, 70); the
// expected values below rest on this.
HWND makewindow(int x, int y) {
  // The static runs the registration once for the whole program; registering the same class name
  // again for a later test would fail.
  static bool reg = [] {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = proc;
    c.lpszClassName = "InputTest";
    return RegisterClassExA(&c) != 0;
  }();
  EXPECT_TRUE(reg);
  HWND h = CreateWindowExA(0, "InputTest", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  MoveWindow(h, x, y, 200, 100, FALSE);
  ShowWindow(h, SW_SHOWNORMAL);
  return h;
}

// Handles messages for every window until the queue is empty. There is no TranslateMessage call,
// so the characters the tests expect have to come from the pushed text events.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// then the extended, Alt, was-down and release bits. Releasing A, lp(0x1E, false, false, true,
// true), gives 0xC01E0001.
uint32_t lp(uint32_t scan, bool ext, bool context, bool prev, bool up) {
  return 1u | scan << 16 | (ext ? 1u << 24 : 0) | (context ? 1u << 29 : 0) | (prev ? 1u << 30 : 0) |
         (up ? 1u << 31 : 0);
}

// Gives each test a fresh window at (100, 50). The helpers only queue SDL events under that
// window's id; nothing reaches the log until pump() runs, so a test can queue a whole sequence
// first.
class Input : public ::testing::Test {
 protected:
  HWND h = nullptr;
  uint32_t id = 0;
  void SetUp() override {
    // A fixed monitor keeps window and pointer positions independent of the machine the test runs
    // on.
    plat__testsetmonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96}});
    plat__testresetinput();
    h = makewindow(100, 50);
    id = plat__testsdlwindowid(h);
    ASSERT_NE(id, 0u);
    // Showing the window may queue messages of its own; they are handled and dropped here so the
    // test starts from an empty log.
    pump();
    g_log.clear();
  }
  void TearDown() override {
    ReleaseCapture();
    DestroyWindow(h);
    // Held keys and buttons would otherwise carry over: the mouse test, for one, never releases
    // its Shift key.
    plat__testresetinput();
    plat__testsetmonitors({});
  }
  // The key symbol and the scan code are given separately, as a keyboard layout can pair them
  // freely. SDL_PushEvent does not change SDL's own keyboard state, so flags such as MK_SHIFT have
  // to be worked out from the key events themselves.
  void keyev(bool press, SDL_Keycode sym, SDL_Scancode sc, bool repeat = false, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = press ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = press ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  // Text is an event apart from the key. A test queues it right after the key press it belongs to,
  // which is the order SDL uses.
  void textev(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  void motionev(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  void buttonev(bool press, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = button;
    e.button.state = press ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 2;  // a double click is never a message of its own
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // The whole-number field is cut toward zero, so 0.25 leaves 0 there and the fraction survives
  // only in preciseY. Flipping sets just the direction mark; the amount is not negated here.
  void wheelev(float precise, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.preciseY = precise;
    e.wheel.y = (int)precise;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }
};

TEST_F(Input, MouseInClientCoordinatesWithFlagsAndCapture) {
  keyev(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
  motionev(10, 20);
  motionev(10, 20);  // repeated positions are still messages: the program drops them itself
  buttonev(true, SDL_BUTTON_LEFT, 10, 20);
  buttonev(true, SDL_BUTTON_RIGHT, 11, 20);
  buttonev(false, SDL_BUTTON_LEFT, 12, 21);
  buttonev(true, SDL_BUTTON_MIDDLE, 12, 21);
  buttonev(false, SDL_BUTTON_MIDDLE, 12, 21);
  buttonev(true, 4, 12, 21);  // extra buttons make no message
  pump();
  const WPARAM S = MK_SHIFT;
  // The flags describe the state after the event: a press includes its own button and a release no
  // longer does. The point is packed as x in the low word and y in the high one.
  std::vector<logged> want = {
      {h, WM_KEYDOWN, VK_SHIFT, lp(0x2A, false, false, false, false)},
      {h, WM_MOUSEMOVE, S, 10 | 20 << 16},
      {h, WM_MOUSEMOVE, S, 10 | 20 << 16},
      {h, WM_LBUTTONDOWN, S | MK_LBUTTON, 10 | 20 << 16},
      {h, WM_RBUTTONDOWN, S | MK_LBUTTON | MK_RBUTTON, 11 | 20 << 16},
      {h, WM_LBUTTONUP, S | MK_RBUTTON, 12 | 21 << 16},
      {h, WM_MBUTTONDOWN, S | MK_RBUTTON | MK_MBUTTON, 12 | 21 << 16},
      {h, WM_MBUTTONUP, S | MK_RBUTTON, 12 | 21 << 16},
  };
  EXPECT_EQ(g_log, want);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));  // the last translated event, in screen coordinates
  EXPECT_EQ(p.x, 112);
  EXPECT_EQ(p.y, 71);

  // The capture sends pointer events to its window, in that window's client coordinates, also
  // when they lie outside it (negative values are signed 16-bit).
  HWND other = makewindow(400, 50);
  pump();
  g_log.clear();
  EXPECT_EQ(SetCapture(other), nullptr);
  EXPECT_EQ(GetCapture(), other);
  // The event still names the first window. Its client point (5, 6) is screen point (105, 56),
  // which is (-295, 6) from the other window's origin at (400, 50); -295 as 16 bits is 0xFED9.
  motionev(5, 6);
  buttonev(false, SDL_BUTTON_RIGHT, 5, 6);
  pump();
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], (logged{other, WM_MOUSEMOVE, S | MK_RBUTTON, (uint32_t)(uint16_t)-295 | 6 << 16}));
  EXPECT_EQ(g_log[1].h, other);
  EXPECT_EQ(SetCapture(h), other);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  g_log.clear();
  motionev(7, 8);
  pump();
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].h, h);
  DestroyWindow(other);
  EXPECT_EQ(SetCapture(other), nullptr);  // a window that is gone cannot take it
}

TEST_F(Input, TheCursorIsWhereTheMessageBeingHandledPutIt) {
  motionev(10, 20);
  buttonev(true, SDL_BUTTON_LEFT, 30, 40);
  motionev(50, 60);
  buttonev(false, SDL_BUTTON_LEFT, 70, 80);
  // SetUp empties only the message log, so positions from earlier messages have to go here.
  g_cursor.clear();
  pump();  // all four are translated before the first is handled
  ASSERT_EQ(g_cursor.size(), 4u);
  // Client points moved by the window's origin (100, 50). A cursor that merely held the last
  // translated event would read (170, 130) all four times.
  const POINT want[] = {{110, 70}, {130, 90}, {150, 110}, {170, 130}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_cursor[i].x, want[i].x) << i;
    EXPECT_EQ(g_cursor[i].y, want[i].y) << i;
  }
}

TEST_F(Input, WheelSendsUnitsAndKeepsTheFractions) {
  // The wheel events carry no position, so this sets the pointer that their messages report: (30,
  // 40) becomes (130, 90).
  motionev(30, 40);
  wheelev(1.0f);
  wheelev(-2.0f);
  wheelev(0.25f);         // a touchpad's part of a notch
  wheelev(0.005f);        // 0.6 of a unit: kept
  wheelev(0.005f);        // now a whole one, 0.2 kept
  wheelev(-0.001f);       // the other way: the kept part is dropped, -0.12 kept
  wheelev(1.0f, true);    // flipped direction
  pump();
  std::vector<int> deltas;
  for (auto& l : g_log) {
    if (l.msg != WM_MOUSEWHEEL) continue;
    // The amount is a signed 16-bit value in the high word: -240 is stored as 0xFF10 and needs the
    // cast to come back negative.
    deltas.push_back((int16_t)HIWORD(l.wp));
    EXPECT_EQ(l.lp, (uint32_t)(130 | 90 << 16));  // screen coordinates
  }
  // One notch is 120 units, so 0.25 gives 30. The two steps of 0.6 add up to 1.2 and send 1. The
  // last event makes -120 with the kept -0.12, and sends -120. Seven events thus give five
  // messages.
  EXPECT_EQ(deltas, (std::vector<int>{120, -240, 30, 1, -120}));
}

TEST_F(Input, KeysFollowTheAltAndF10RuleWithCharactersAfterTheirKey) {
  keyev(true, SDLK_a, SDL_SCANCODE_A);
  textev("a");
  keyev(true, SDLK_a, SDL_SCANCODE_A, true);
  textev("a");
  keyev(false, SDLK_a, SDL_SCANCODE_A);
  keyev(true, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
  keyev(false, SDLK_RIGHT, SDL_SCANCODE_RIGHT);
  keyev(true, SDLK_F10, SDL_SCANCODE_F10);
  keyev(false, SDLK_F10, SDL_SCANCODE_F10);
  keyev(true, SDLK_LALT, SDL_SCANCODE_LALT);
  keyev(true, SDLK_f, SDL_SCANCODE_F);
  textev("f");
  keyev(false, SDLK_f, SDL_SCANCODE_F);
  keyev(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  keyev(true, SDLK_x, SDL_SCANCODE_X);  // Ctrl+Alt: ordinary keys
  keyev(false, SDLK_x, SDL_SCANCODE_X);
  keyev(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  keyev(false, SDLK_LALT, SDL_SCANCODE_LALT);
  keyev(true, SDLK_RETURN, SDL_SCANCODE_RETURN);
  keyev(false, SDLK_RETURN, SDL_SCANCODE_RETURN);
  pump();
  const uint32_t A = 0x1E, R = 0x4D, F10 = 0x44, ALT = 0x38, F = 0x21, CTL = 0x1D, X = 0x2D, RET = 0x1C;
  // F10 is a system key even without Alt, and then has no Alt bit. Keys pressed under Alt alone
  // have it, but with Ctrl also down they are ordinary again. The repeated A has the was-down bit
  // on its key message and not on its character. Return has no character because no text event was
  // queued for it.
  std::vector<logged> want = {
      {h, WM_KEYDOWN, 'A', lp(A, false, false, false, false)},
      {h, WM_CHAR, 'a', lp(A, false, false, false, false)},
      {h, WM_KEYDOWN, 'A', lp(A, false, false, true, false)},
      {h, WM_CHAR, 'a', lp(A, false, false, false, false)},
      {h, WM_KEYUP, 'A', lp(A, false, false, true, true)},
      {h, WM_KEYDOWN, VK_RIGHT, lp(R, true, false, false, false)},
      {h, WM_KEYUP, VK_RIGHT, lp(R, true, false, true, true)},
      {h, WM_SYSKEYDOWN, VK_F10, lp(F10, false, false, false, false)},
      {h, WM_SYSKEYUP, VK_F10, lp(F10, false, false, true, true)},
      {h, WM_SYSKEYDOWN, VK_MENU, lp(ALT, false, true, false, false)},
      {h, WM_SYSKEYDOWN, 'F', lp(F, false, true, false, false)},
      {h, WM_SYSCHAR, 'f', lp(F, false, true, false, false)},
      {h, WM_SYSKEYUP, 'F', lp(F, false, true, true, true)},
      {h, WM_KEYDOWN, VK_CONTROL, lp(CTL, false, false, false, false)},
      {h, WM_KEYDOWN, 'X', lp(X, false, false, false, false)},
      {h, WM_KEYUP, 'X', lp(X, false, false, true, true)},
      {h, WM_KEYUP, VK_CONTROL, lp(CTL, false, false, true, true)},
      {h, WM_SYSKEYUP, VK_MENU, lp(ALT, false, true, true, true)},
      {h, WM_KEYDOWN, VK_RETURN, lp(RET, false, false, false, false)},
      {h, WM_KEYUP, VK_RETURN, lp(RET, false, false, true, true)},
  };
  EXPECT_EQ(g_log, want);
  EXPECT_FALSE(plat__iskeydown(VK_MENU));
  EXPECT_FALSE(plat__iskeydown(VK_CONTROL));
}

TEST_F(Input, TextIsWindows1252AndAltGrIsNoCtrlKey) {
  // The right Alt key arrives with the mode-switch symbol. It is expected as an ordinary extended
  // key, so the "@" typed under it is WM_CHAR and not WM_SYSCHAR.
  keyev(true, SDLK_MODE, SDL_SCANCODE_RALT);
  keyev(true, SDLK_q, SDL_SCANCODE_Q);
  textev("@");
  keyev(false, SDLK_q, SDL_SCANCODE_Q);
  keyev(false, SDLK_MODE, SDL_SCANCODE_RALT);
  textev("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");  // e-acute, euro sign, an emoji (no 1252 form), z
  pump();
  std::vector<UINT> msgs;
  std::vector<WPARAM> chars;
  for (auto& l : g_log) {
    msgs.push_back(l.msg);
    if (l.msg == WM_CHAR) chars.push_back(l.wp);
  }
  // Five key and character messages for the AltGr part, then three characters for the four in the
  // text, as the emoji is dropped. An extra Ctrl message would show up here.
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP, WM_CHAR, WM_CHAR, WM_CHAR}));
  EXPECT_EQ(g_log[0].wp, (WPARAM)VK_RMENU);
  EXPECT_EQ(g_log[0].lp, lp(0x38, true, false, false, false));
  EXPECT_EQ(chars, (std::vector<WPARAM>{'@', 0xE9, 0x80, 'z'}));
  EXPECT_FALSE(plat__iskeydown(VK_CONTROL));
  EXPECT_FALSE(plat__iskeydown(VK_MENU));
}

TEST_F(Input, KeyTable) {
  // One key and the codes expected for it, where 0 means none. Scan codes of extended keys include
  // 0x100, which lands on bit 24, the extended bit, once shifted by 16: Delete's 0x153 becomes
  // 0x01530000.
  struct row {
    SDL_Keycode sym;
    SDL_Scancode sc;
    bool numlock;
    int vk;
    int scan;
  };
  // Num Lock changes the virtual key of a keypad digit but not its scan code, hence the two rows
  // for keypad 1.
  const row rows[] = {
      {SDLK_z, SDL_SCANCODE_Z, false, 'Z', 0x2C},
      {SDLK_q, SDL_SCANCODE_A, false, 'Q', 0x1E},       // a layout that puts q where a is
      {0x430, SDL_SCANCODE_F, false, 'F', 0x21},        // a Cyrillic letter falls back to the key's place
      {SDLK_7, SDL_SCANCODE_7, false, '7', 0x08},
      {SDLK_F12, SDL_SCANCODE_F12, false, VK_F1 + 11, 0x58},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, VK_ESCAPE, 0x01},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, VK_BACK, 0x0E},
      {SDLK_TAB, SDL_SCANCODE_TAB, false, VK_TAB, 0x0F},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, false, VK_DELETE, 0x153},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, false, VK_PRIOR, 0x149},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, VK_RETURN, 0x11C},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, true, VK_NUMPAD0 + 1, 0x4F},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, false, VK_END, 0x4F},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, true, VK_NUMPAD0, 0x52},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, VK_CONTROL, 0x11D},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, VK_SHIFT, 0x36},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, false, VK_OEM_COMMA, 0x33},
      {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, false, VK_MEDIA_PLAY_PAUSE, 0},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(plat__vkofsdlkey(r.sym, r.sc, r.numlock), r.vk) << r.sym;
    EXPECT_EQ(plat__scanofsdlkey(r.sc), r.scan) << r.sym;
  }
}

TEST_F(Input, DropsBecomeOneHandleOfMappedNames) {
  // The name is a copy from SDL's allocator because whoever takes a drop event from the queue has
  // to release it with SDL_free.
  auto dropev = [&](SDL_EventType t, const char* file) {
    SDL_Event e{};
    e.type = t;
    e.drop.windowID = id;
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    SDL_PushEvent(&e);
  };
  dropev(SDL_DROPBEGIN, nullptr);
  dropev(SDL_DROPFILE, "/tmp/x.mp3");
  dropev(SDL_DROPCOMPLETE, nullptr);
  pump();
  EXPECT_TRUE(g_log.empty());  // the window did not ask for drops
  shell32::DragAcceptFiles(h, TRUE);
  dropev(SDL_DROPBEGIN, nullptr);
  dropev(SDL_DROPFILE, "/tmp/Music/a b.mp3");
  dropev(SDL_DROPTEXT, "some text");
  dropev(SDL_DROPFILE, "/tmp/back\\slash.mp3");  // under its lookalike
  dropev(SDL_DROPFILE, "/tmp/line\nbreak.mp3");  // a control character: left out
  dropev(SDL_DROPFILE, "/tmp/caf\xC3\xA9");
  dropev(SDL_DROPCOMPLETE, nullptr);
  pump();
  // Two entries mean a single WM_DROPFILES for the whole drop, since proc adds the second one
  // itself.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].msg, (UINT)WM_DROPFILES);
  // Three names remain of the five items: the text and the name with the line break are left out.
  // The others keep their order, with the root mapped to C: and the UTF-8 name turned into
  // Windows-1252.
  EXPECT_EQ(*(std::string*)g_log[1].wp, "3|C:\\tmp\\Music\\a b.mp3|C:\\tmp\\back`slash.mp3|C:\\tmp\\caf\xE9");
  shell32::DragAcceptFiles(h, FALSE);
}

}  // namespace

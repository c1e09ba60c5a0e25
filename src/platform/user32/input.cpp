// Input translation: SDL events to the messages a Windows program expects, in their order.
//
// Mouse: WM_MOUSEMOVE and WM_[LMR]BUTTONDOWN/UP in client coordinates with MK_ flags, sent to the
// capture window while there is one; no double-click messages. Wheel: WM_MOUSEWHEEL, 120 a notch,
// the fractions of high-resolution wheels and touchpads kept until they make a whole unit.
// Keys: WM_KEYDOWN/UP, or WM_SYSKEYDOWN/UP while Alt is held without Ctrl and for F10, with virtual
// keys, scan codes and the lParam bits. Text: each character in Windows-1252 as WM_CHAR (WM_SYSCHAR
// under the Alt rule) right after its key. AltGr is its own key (VK_RMENU) and never a Ctrl+Alt
// pair, so characters typed with it cannot look like shortcuts. Drops: the names between the drop's
// begin and end as one HDROP of mapped paths in WM_DROPFILES.
#include <SDL.h>

#include <cmath>
#include <mutex>
#include <string>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/shell32/shell32_drop.h"
#include "platform/user32/user32_input.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_system.h"
#include "platform/user32/user32_window.h"

namespace {

struct inputstate {
  std::mutex lock;
  HWND capture = nullptr;
  double wheelrest = 0;        // wheel units (1/120 notch) not sent yet
  LPARAM lastkeyparam = 0;     // the lParam of the last key-down: its characters carry it
  bool dropping = false;
  uint32_t dropwindow = 0;
  std::vector<std::string> dropped;
  bool started = false;
};
inputstate& st() {
  static inputstate s;
  return s;
}

bool down(int vk) { return plat__iskeydown(vk); }
bool altrule() { return down(VK_MENU) && !down(VK_CONTROL); }

WPARAM mkflags() {
  WPARAM f = 0;
  if (down(VK_LBUTTON)) f |= MK_LBUTTON;
  if (down(VK_RBUTTON)) f |= MK_RBUTTON;
  if (down(VK_MBUTTON)) f |= MK_MBUTTON;
  if (down(VK_SHIFT)) f |= MK_SHIFT;
  if (down(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

LPARAM pointparam(LONG x, LONG y) { return (LPARAM)(int32_t)MAKELONG((WORD)(int16_t)x, (WORD)(int16_t)y); }

// The window a pointer event goes to (the capture window while it lives) and the screen point.
std::shared_ptr<plat__window> pointertarget(uint32_t windowid, int x, int y, POINT& screen) {
  auto src = plat__windowofsdlid(windowid);
  if (src) {
    screen = POINT{src->rect.left + x, src->rect.top + y};
  } else {
    screen = plat__pointerlast();
  }
  plat__setlastpointer(screen);
  HWND cap;
  {
    std::lock_guard<std::mutex> g(st().lock);
    cap = st().capture;
  }
  if (cap) {
    auto w = plat__getwindow(cap);
    if (w && !w->destroying) return w;
  }
  return src;
}

void startonce() {
  auto& s = st();
  if (s.started) return;
  s.started = true;
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  if (plat__sdlvideoup() && !SDL_IsTextInputActive()) SDL_StartTextInput();
}

void setside(int vk, int side, bool on) {
  plat__setkeydown(side, on);
  int other = side ^ 1;  // VK_LSHIFT/VK_RSHIFT and the like differ only in the low bit
  plat__setkeydown(vk, on || down(other));
}

void keystate(int vk, int scancode, bool on) {
  switch (vk) {
    case VK_SHIFT: setside(VK_SHIFT, scancode == SDL_SCANCODE_RSHIFT ? VK_RSHIFT : VK_LSHIFT, on); break;
    case VK_CONTROL: setside(VK_CONTROL, scancode == SDL_SCANCODE_RCTRL ? VK_RCONTROL : VK_LCONTROL, on); break;
    case VK_MENU: setside(VK_MENU, scancode == SDL_SCANCODE_RALT ? VK_RMENU : VK_LMENU, on); break;
    default: plat__setkeydown(vk, on);
  }
}

// SDL reports the AltGr key of most European X layouts (ISO_Level3_Shift) as right Alt. Where the
// layout makes right Alt the third-level shift it is AltGr here too; the decision of the press
// holds for its release.
int keysym(const SDL_KeyboardEvent& k) {
  static bool altgrdown = false;
  if (k.keysym.sym != SDLK_RALT) return k.keysym.sym;
  if (k.type == SDL_KEYDOWN && !k.repeat) altgrdown = plat__rightaltislevel3();
  const bool altgr = altgrdown;
  if (k.type == SDL_KEYUP) altgrdown = false;
  return altgr ? SDLK_MODE : SDLK_RALT;
}

void key(const SDL_KeyboardEvent& k, std::vector<MSG>& out) {
  bool press = k.type == SDL_KEYDOWN;
  int vk = plat__vkofsdlkey(keysym(k), k.keysym.scancode, (k.keysym.mod & KMOD_NUM) != 0);
  if (!vk) return;
  auto w = plat__windowofsdlid(k.windowID);
  int scan = plat__scanofsdlkey(k.keysym.scancode);
  bool was = down(vk);
  // The Alt rule is read with the key itself held on the way down and still held on the way up,
  // so Alt's own press and release are system keys too.
  if (press) keystate(vk, k.keysym.scancode, true);
  bool sys = altrule() || vk == VK_F10;
  bool context = altrule();
  if (!press) keystate(vk, k.keysym.scancode, false);
  if (!w || w->destroying) return;
  uint32_t lp = 1u | ((uint32_t)(scan & 0xFF) << 16);
  if (scan & 0x100) lp |= 1u << 24;
  if (sys && context) lp |= 1u << 29;
  if (!press || was || k.repeat) lp |= 1u << 30;
  if (!press) lp |= 1u << 31;
  UINT msg = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  if (press) {
    std::lock_guard<std::mutex> g(st().lock);
    st().lastkeyparam = (LPARAM)(int32_t)lp;
  }
  out.push_back(MSG{w->hwnd, msg, (WPARAM)vk, (LPARAM)(int32_t)lp, k.timestamp, plat__pointerlast()});
}

void text(const SDL_TextInputEvent& t, std::vector<MSG>& out) {
  auto w = plat__windowofsdlid(t.windowID);
  if (!w || w->destroying) return;
  LPARAM lp;
  {
    std::lock_guard<std::mutex> g(st().lock);
    lp = st().lastkeyparam & ~(LPARAM)(int32_t)(0xC0000000u);
  }
  UINT msg = altrule() ? WM_SYSCHAR : WM_CHAR;
  for (char32_t u : plat__utf8decode(std::string(t.text))) {
    unsigned char c = 0;
    if (!plat__unicodeto1252((uint32_t)u, c) || c < 32) continue;  // no 1252 form: dropped
    out.push_back(MSG{w->hwnd, msg, (WPARAM)c, lp, t.timestamp, plat__pointerlast()});
  }
}

void button(const SDL_MouseButtonEvent& b, std::vector<MSG>& out) {
  int vk;
  UINT msg;
  bool press = b.type == SDL_MOUSEBUTTONDOWN;
  switch (b.button) {
    case SDL_BUTTON_LEFT: vk = VK_LBUTTON; msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: vk = VK_RBUTTON; msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: vk = VK_MBUTTON; msg = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
  }
  POINT screen;
  auto w = pointertarget(b.windowID, b.x, b.y, screen);
  plat__setkeydown(vk, press);
  if (!w || w->destroying) return;
  out.push_back(MSG{w->hwnd, msg, mkflags(), pointparam(screen.x - w->rect.left, screen.y - w->rect.top),
                    b.timestamp, screen});
}

void motion(const SDL_MouseMotionEvent& m, std::vector<MSG>& out) {
  POINT screen;
  auto w = pointertarget(m.windowID, m.x, m.y, screen);
  if (!w || w->destroying) return;
  out.push_back(MSG{w->hwnd, WM_MOUSEMOVE, mkflags(),
                    pointparam(screen.x - w->rect.left, screen.y - w->rect.top), m.timestamp, screen});
}

void wheel(const SDL_MouseWheelEvent& e, std::vector<MSG>& out) {
  double notches = e.preciseY;
  if (notches == 0 && e.y != 0) notches = e.y;
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  int delta;
  {
    std::lock_guard<std::mutex> g(st().lock);
    double rest = st().wheelrest;
    if ((rest < 0) != (notches < 0)) rest = 0;  // a turn the other way starts afresh
    double units = rest + notches * 120.0;
    units = std::max(-32768.0, std::min(32767.0, units));
    delta = (int)std::trunc(units);
    st().wheelrest = units - delta;
  }
  if (delta == 0) return;
  POINT screen = plat__pointerlast();
  auto w = plat__windowofsdlid(e.windowID);
  HWND cap;
  {
    std::lock_guard<std::mutex> g(st().lock);
    cap = st().capture;
  }
  if (cap) {
    auto c = plat__getwindow(cap);
    if (c && !c->destroying) w = c;
  }
  if (!w || w->destroying) return;
  WPARAM wp = (WPARAM)(uint32_t)MAKELONG((WORD)mkflags(), (WORD)(int16_t)delta);
  out.push_back(MSG{w->hwnd, WM_MOUSEWHEEL, wp, pointparam(screen.x, screen.y), e.timestamp, screen});
}

void drop(const SDL_DropEvent& d, std::vector<MSG>& out) {
  auto& s = st();
  if (d.type == SDL_DROPBEGIN) {
    s.dropping = true;
    s.dropwindow = d.windowID;
    s.dropped.clear();
    return;
  }
  if (d.type == SDL_DROPFILE || d.type == SDL_DROPTEXT) {
    if (d.file) {
      if (d.type == SDL_DROPFILE) {
        if (!s.dropping) s.dropwindow = d.windowID;
        s.dropping = true;
        s.dropped.push_back(d.file);
      }
      SDL_free(d.file);  // the event is ours: the pump takes each event once
    }
    return;
  }
  if (d.type != SDL_DROPCOMPLETE) return;
  std::vector<std::string> names;
  names.swap(s.dropped);
  uint32_t id = d.windowID ? d.windowID : s.dropwindow;
  s.dropping = false;
  auto w = plat__windowofsdlid(id);
  if (names.empty() || !w || w->destroying || !plat__dropaccepts(w->hwnd)) return;
  HDROP h = plat__dropcreate(names);
  if (!h) return;
  out.push_back(MSG{w->hwnd, WM_DROPFILES, (WPARAM)h, 0, d.timestamp, plat__pointerlast()});
}

}  // namespace

int plat__scanofsdlkey(int sc) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static const uint8_t keypad[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};  // 1..9, 0
  const int ext = 0x100;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return letters[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) return keypad[sc - SDL_SCANCODE_KP_1];
  switch (sc) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_PRINTSCREEN: return 0x37 | ext;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_PAUSE: return 0x45;
    case SDL_SCANCODE_INSERT: return 0x52 | ext;
    case SDL_SCANCODE_HOME: return 0x47 | ext;
    case SDL_SCANCODE_PAGEUP: return 0x49 | ext;
    case SDL_SCANCODE_DELETE: return 0x53 | ext;
    case SDL_SCANCODE_END: return 0x4F | ext;
    case SDL_SCANCODE_PAGEDOWN: return 0x51 | ext;
    case SDL_SCANCODE_RIGHT: return 0x4D | ext;
    case SDL_SCANCODE_LEFT: return 0x4B | ext;
    case SDL_SCANCODE_DOWN: return 0x50 | ext;
    case SDL_SCANCODE_UP: return 0x48 | ext;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45 | ext;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35 | ext;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_ENTER: return 0x1C | ext;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_APPLICATION: return 0x5D | ext;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0x5B | ext;
    case SDL_SCANCODE_RCTRL: return 0x1D | ext;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return 0x38 | ext;
    case SDL_SCANCODE_RGUI: return 0x5C | ext;
    default: return 0;
  }
}

int plat__vkofsdlkey(int sym, int sc, bool numlock) {
  // Letters and digits follow the layout, as virtual keys do; a layout whose key makes no Latin
  // letter or digit there falls back to the key's place.
  if (sym >= 'a' && sym <= 'z') return sym - 'a' + 'A';
  if (sym >= '0' && sym <= '9') return sym;
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return VK_F1 + 12 + (sym - SDLK_F13);
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_MODE: return VK_RMENU;  // AltGr: a key of its own, never Ctrl+Alt
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_KP_PERIOD: return numlock ? VK_DECIMAL : VK_DELETE;
    case SDLK_AUDIOMUTE: return VK_VOLUME_MUTE;
    case SDLK_VOLUMEDOWN: return VK_VOLUME_DOWN;
    case SDLK_VOLUMEUP: return VK_VOLUME_UP;
    case SDLK_AUDIONEXT: return VK_MEDIA_NEXT_TRACK;
    case SDLK_AUDIOPREV: return VK_MEDIA_PREV_TRACK;
    case SDLK_AUDIOSTOP: return VK_MEDIA_STOP;
    case SDLK_AUDIOPLAY: return VK_MEDIA_PLAY_PAUSE;
    default: break;
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) {
    static const int moves[10] = {VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR,
                                  VK_INSERT};
    int i = sym - SDLK_KP_1;  // 1..9, then 0
    return numlock ? VK_NUMPAD0 + (i == 9 ? 0 : i + 1) : moves[i];
  }
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    default: return 0;
  }
}

void plat__translateinput(const void* ev, std::vector<MSG>& out) {
  const SDL_Event& e = *(const SDL_Event*)ev;
  startonce();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(e.key, out); break;
    case SDL_TEXTINPUT: text(e.text, out); break;
    case SDL_MOUSEMOTION: motion(e.motion, out); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: button(e.button, out); break;
    case SDL_MOUSEWHEEL: wheel(e.wheel, out); break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: drop(e.drop, out); break;
    default: break;
  }
}

void plat__testresetinput() {
  auto& s = st();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.capture = nullptr;
    s.wheelrest = 0;
    s.lastkeyparam = 0;
  }
  s.dropping = false;
  s.dropped.clear();
  for (int vk = 0; vk < 256; ++vk) plat__setkeydown(vk, false);
}

namespace user32 {

HWND SetCapture(HWND hwnd) {
  auto w = hwnd ? plat__getwindow(hwnd) : nullptr;
  if (!w || w->destroying) {
    plat__setlasterror(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND before;
  {
    std::lock_guard<std::mutex> g(st().lock);
    before = st().capture;
    st().capture = hwnd;
  }
  // The pointer keeps reporting outside the window where the driver can (not under the dummy one).
  if (plat__ismainthread() && plat__sdlvideoup()) SDL_CaptureMouse(SDL_TRUE);
  return before;
}

BOOL ReleaseCapture() {
  {
    std::lock_guard<std::mutex> g(st().lock);
    st().capture = nullptr;
  }
  if (plat__ismainthread() && plat__sdlvideoup()) SDL_CaptureMouse(SDL_FALSE);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> g(st().lock);
  if (st().capture && !plat__getwindow(st().capture)) st().capture = nullptr;  // its window went away
  return st().capture;
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, SetCapture),
                                                  PLAT_EXPORT(user32, ReleaseCapture)}),
                 0);
}  // namespace

// The program's key codes: the low 24 bits name the key, the top byte carries Shift (1), Ctrl (2)
// and Alt (4). Controls, menus and the dispatcher see only these codes, never virtual keys.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t gui__keyflagshift = 1, gui__keyflagctrl = 2, gui__keyflagalt = 4;

constexpr int32_t gui__key_none = 100000;  // only the modifier state changed
constexpr int32_t gui__key_enter = 100001;
constexpr int32_t gui__key_tab = 100002;
constexpr int32_t gui__key_delete = 100003;
constexpr int32_t gui__key_back = 100004;
constexpr int32_t gui__key_esc = 100005;
constexpr int32_t gui__key_shiftdown = 100006;
constexpr int32_t gui__key_shiftup = 100007;
constexpr int32_t gui__key_enterchar = 100008;
constexpr int32_t gui__key_left = 100020;
constexpr int32_t gui__key_right = 100021;
constexpr int32_t gui__key_up = 100022;
constexpr int32_t gui__key_down = 100023;
constexpr int32_t gui__key_ctrlarrow = 10000;  // added to an arrow
constexpr int32_t gui__key_altarrow = 20000;
constexpr int32_t gui__key_home = 100030;
constexpr int32_t gui__key_end = 100031;
constexpr int32_t gui__key_prev = 100032;
constexpr int32_t gui__key_next = 100033;
constexpr int32_t gui__key_f1 = 100101;  // .. F12 100112
constexpr int32_t gui__key_ctrla = 100565;  // .. Ctrl+Z 100590
constexpr int32_t gui__key_alta = 100865;   // .. Alt+Z 100890

// The key part and the flag byte of a code.
inline int32_t gui__keyof(int32_t code) { return code & 0xFFFFFF; }
inline int32_t gui__keyflagsof(int32_t code) { return (int32_t)(((uint32_t)code >> 24) & 0xFF); }

// Maps a key event to a code. action: 'd' key down, 'u' key up, 'k' or 'p' a character. `flags` is
// the flag byte of the previous key (kept per window system) and is updated on success; false when
// the event makes no code.
bool gui__mapkey(char action, int32_t key, bool shift, bool ctrl, bool alt, int32_t& code, int32_t& flags);
// The display name of a code without flags; false and empty for any other code.
bool gui__keyname(int32_t code, std::string& text);

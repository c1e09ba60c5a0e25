// Input: SDL mouse, wheel, keyboard, text and drop events become window messages; the pointer
// and key state the layer reports come only from the events it translated; the mouse capture.
#pragma once
#include <vector>

#include "platform/win32.h"

// Translates one SDL event (an SDL_Event) that is not a window event; called by the native
// windows' translator on the main thread inside PeekMessageA.
void plat__translateinput(const void* sdlevent, std::vector<MSG>& out);

// The Windows virtual key and the set-1 scan code (0x100 added for an extended key) of an SDL key;
// 0 when the key has no virtual key. `numlock` chooses the keypad's digits or its movement keys.
int plat__vkofsdlkey(int sdlkeycode, int sdlscancode, bool numlock);
int plat__scanofsdlkey(int sdlscancode);

// Tests: forget the capture, the held keys and buttons, the wheel remainder and any drop under way.
void plat__testresetinput();

namespace user32 {
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture(void);
HWND GetCapture(void);
}  // namespace user32

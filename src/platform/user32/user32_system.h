// System facts of the window manager (user32): screen metrics, DPI, the pointer position and
// resource counts.
#pragma once
#include <cstddef>

#include "platform/win32_api.h"

// Screen size used while SDL video is not up (or no display can be read).
constexpr int32_t plat__fallbackscreenwidth = 1920;
constexpr int32_t plat__fallbackscreenheight = 1080;

// The pointer position in screen coordinates: the test seam's when set, else the last position
// input translation reported.
POINT plat__pointerpos();
// The same without asking the display: the seam's or the last reported position (cheap, any
// thread; stamped on queued messages).
POINT plat__pointerlast();
// Kept by input translation with every mouse event.
void plat__setlastpointer(POINT p);

// The system DPI (GetDpiForSystem): the one density the layer reports, for every part that scales.
UINT plat__systemdpi();

// Counters behind GetGuiResources: the GDI part registers its object count here.
void plat__setgdiobjectcounter(size_t (*count)());

namespace user32 {
INT GetSystemMetrics(INT nIndex);
UINT GetDpiForSystem(void);
UINT GetDpiForWindow(HWND hwnd);
BOOL SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT value);
DWORD GetGuiResources(HANDLE hProcess, DWORD uiFlags);
BOOL GetCursorPos(LPPOINT lpPoint);
}  // namespace user32

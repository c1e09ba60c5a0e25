// Device contexts handed out by the window manager (user32): the screen DC, DCs of windows, and
// the system colours with their brushes.
#pragma once
#include "platform/win32_api.h"

struct plat__surface;

// Gives the pixel surface of a window that has a display surface; installed by the windowing part
// of the layer. Without it (or for a window without a surface) a window DC draws nowhere, as a
// hidden window's would.
typedef bool (*plat__surfaceprovider)(HWND hwnd, plat__surface& out);
void plat__setsurfaceprovider(plat__surfaceprovider fn);

namespace user32 {
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
INT ReleaseDC(HWND hWnd, HDC hDC);
DWORD GetSysColor(INT nIndex);
HBRUSH GetSysColorBrush(INT nIndex);
}  // namespace user32

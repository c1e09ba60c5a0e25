// Monitors (user32): on X the monitors of the program's own screen, else the displays SDL reports,
// or one 1920 x 1080 monitor when no display can be opened; window opacity for layered windows.
#pragma once
#include <vector>

#include "platform/win32_api.h"

#define ERROR_INVALID_MONITOR_HANDLE 1461

struct plat__monitor {
  RECT area;  // right and bottom exclusive
  RECT work;
  bool primary;
  UINT dpi = 96;
};
// The current monitor set (display 0 is the primary). Starts SDL video on the main thread.
std::vector<plat__monitor> plat__monitors();
// On the x11 video driver: the monitors of the program's own X screen (primary first), each with
// the given DPI. False on any other driver or without a display.
bool plat__x11monitors(std::vector<plat__monitor>& out, UINT dpi);
// The test seam's monitor set, empty when none is fixed (never starts SDL).
std::vector<plat__monitor> plat__monitorsoverride();
// The monitor holding most of a rectangle (its centre), else the primary: an index into the set.
size_t plat__monitorfor(const RECT& r);

// The window manager published another work area (a panel came, went or changed size): every
// top-level window hears WM_SETTINGCHANGE with SPI_SETWORKAREA, as on Windows.
void plat__workareachanged();

// Applies a window's opacity to its display surface; installed by the windowing part of the layer.
typedef bool (*plat__opacityapplier)(HWND hwnd, BYTE alpha);
void plat__setopacityapplier(plat__opacityapplier fn);

namespace user32 {
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
BOOL GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
}  // namespace user32

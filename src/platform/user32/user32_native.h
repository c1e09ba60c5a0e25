// Display surfaces of top-level windows (user32): a shown top-level window is a borderless SDL
// window, made hidden on its first show. The layer keeps the show state, the placement and the
// window region itself (a borderless window's manager may never report them), answers hit tests
// from WM_NCHITTEST, presents what BeginPaint/EndPaint painted, and turns SDL window events into
// window messages.
#pragma once
#include <memory>

#include "platform/win32_api.h"

struct plat__window;

namespace user32 {
BOOL ShowWindow(HWND hWnd, INT nCmdShow);
BOOL MoveWindow(HWND hWnd, INT X, INT Y, INT nWidth, INT nHeight, BOOL bRepaint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, INT X, INT Y, INT cx, INT cy, UINT uFlags);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
BOOL IsIconic(HWND hWnd);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
INT SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);
}  // namespace user32

namespace shcore {
HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);
}  // namespace shcore

// The default window procedure's handling of minimise, maximise and restore commands.
void plat__defsyscommand(HWND hwnd, WPARAM command);
// After a dispatched WM_PAINT: a shown window still waiting for its first paint to map maps now,
// even when its procedure painted without BeginPaint and EndPaint.
void plat__afterpaint(HWND hwnd);
// The window whose display surface has this SDL window id; null for none.
std::shared_ptr<plat__window> plat__windowofsdlid(uint32_t id);

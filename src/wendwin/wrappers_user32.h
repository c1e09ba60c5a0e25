// Wrappers of the Win32 functions the system calls in user32: windows, messages, painting, clipboard, cursors, monitors and DPI.
// Each takes exactly the Win32 parameters, binds its function on first use, counts the call and
// answers the function's result, or the default of its row when the function cannot be bound.
#pragma once
#include "platform/win32_api.h"

// user32
BOOL win____IsClipboardFormatAvailable(UINT format);
// Needs the clipboard open, and must precede win____SetClipboardData. It gives ownership to the
// window passed to win____OpenClipboard; with a null window there, the later set fails.
BOOL win____EmptyClipboard();
BOOL win____OpenClipboard(HWND hWndNewOwner);
BOOL win____CloseClipboard();
DWORD win____GetSysColor(INT nIndex);
HWND win____GetDesktopWindow();
// The clipboard keeps ownership of the handle: copy the data before closing and do not free it.
HANDLE win____GetClipboardData(UINT uFormat);
// After success the system owns hMem; the caller frees it only when the call fails.
HANDLE win____SetClipboardData(UINT uFormat, HANDLE hMem);
HCURSOR win____LoadCursorFromFileA(LPCSTR lpFileName);
HDC win____GetDC(HWND hWnd);
HWND win____SetCapture(HWND hWnd);
BOOL win____ReleaseCapture();
BOOL win____PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
HCURSOR win____SetCursor(HCURSOR hCursor);
BOOL win____GetCursorPos(LPPOINT lpPoint);
BOOL win____SetWindowTextA(HWND hWnd, LPCSTR lpString);
// The length field must be set before the call.
BOOL win____GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
HBRUSH win____GetSysColorBrush(INT nIndex);
HICON win____LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR win____LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
int win____FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL win____InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL win____GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL win____MoveWindow(HWND hWnd, INT X, INT Y, INT nWidth, INT nHeight, BOOL bRepaint);
BOOL win____SetWindowPos(HWND hWnd, HWND hWndInsertAfter, INT X, INT Y, INT cx, INT cy, UINT uFlags);
BOOL win____DestroyWindow(HWND hWnd);
// Answers whether the window was visible before, not whether the call worked.
BOOL win____ShowWindow(HWND hWnd, INT nCmdShow);
ATOM win____RegisterClassExA(const WNDCLASSEXA* lpWndClass);
BOOL win____IsWindowVisible(HWND hWnd);
BOOL win____IsIconic(HWND hWnd);
HDC win____GetWindowDC(HWND hWnd);
INT win____ReleaseDC(HWND hWnd, HDC hDC);
// Pair each call with win____EndPaint, not win____ReleaseDC; it also validates the update region,
// without which WM_PAINT keeps coming.
HDC win____BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL win____EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
LRESULT win____SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
INT win____GetSystemMetrics(INT nIndex);
// After success the system owns hRgn, so the caller must neither use nor delete it.
INT win____SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// The result is the previous value, so 0 is ambiguous; set the last error to 0 beforehand to tell
// failure apart.
LONG win____SetWindowLongA(HWND hWnd, INT nIndex, LONG dwNewLong);
LONG win____GetWindowLongA(HWND hWnd, INT nIndex);
// Pointers need this form, since a LONG cuts them to 32 bits in a 64-bit process.
LONG_PTR win____SetWindowLongPtrA(HWND hWnd, INT nIndex, LONG_PTR dwNewLong);
LONG_PTR win____GetWindowLongPtrA(HWND hWnd, INT nIndex);
BOOL win____SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
UINT win____RegisterClipboardFormatA(LPCSTR lpszFormat);
BOOL win____ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Messages already seen by a peek but left in the queue do not wake it, so drain the queue first.
BOOL win____WaitMessage();
// FALSE means only that no message was waiting; WM_QUIT arrives as an ordinary message and must be
// checked for.
BOOL win____PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
LRESULT win____DispatchMessageA(const MSG* lpMsg);
BOOL win____TranslateMessage(const MSG* lpMsg);
LRESULT win____DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
ATOM win____RegisterClassA(const WNDCLASSA* lpWndClass);
HWND win____CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, INT X, INT Y, INT nWidth, INT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
DWORD win____GetGuiResources(HANDLE hProcess, DWORD uiFlags);
BOOL win____SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT value);
// cbSize must be set first, as it tells MONITORINFO from MONITORINFOEXA.
BOOL win____GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
// The callback runs before this returns, and enumeration stops once it answers FALSE.
BOOL win____EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
BOOL win____SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
// 96 stands for 100 percent, so 144 is a scale of 144 / 96 = 1.5. An invalid window gives 0, so
// check before dividing.
UINT win____GetDpiForWindow(HWND hwnd);
UINT win____GetDpiForSystem();

// Window classes and window objects of the layer (user32). A window is a layer object in the
// handle table; a message-only window (parent HWND_MESSAGE) never has a display surface, and a
// top-level window gets one attached by the windowing part of the layer when it needs to be shown
// (`native`), so hidden windows never touch the display.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/handles.h"
#include "platform/win32_api.h"

struct plat__window : plat__object {
  HWND hwnd = nullptr;
  std::string classname;  // as registered
  ATOM atom = 0;
  UINT classstyle = 0;
  HICON classicon = nullptr;  // the class's icon, which the window shows in the task bar and lists
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // 0 for top-level and message-only windows
  HMENU menu = nullptr;   // or the child id
  bool messageonly = false;
  std::atomic<WNDPROC> proc{nullptr};
  std::atomic<LONG> style{0};
  std::atomic<LONG> exstyle{0};
  std::atomic<LONG_PTR> userdata{0};
  std::string title;
  RECT rect{0, 0, 0, 0};  // screen coordinates; client area = window area (no frame)
  std::vector<uint8_t> extra;  // cbWndExtra bytes
  uint64_t order = 0;          // creation order: paint and broadcast order
  std::thread::id thread;      // the creating thread: its procedure runs there
  // Update region, kept as its bounding rectangle; WM_PAINT comes while it is not empty.
  std::atomic<bool> invalid{false};
  bool erase = false;
  RECT update{0, 0, 0, 0};
  // Life: created until WM_NCDESTROY has been sent; destroying from the first DestroyWindow call.
  std::atomic<bool> destroying{false};
  std::atomic<bool> destroyed{false};
  // Layered-window attributes (SetLayeredWindowAttributes): applied to the display surface.
  BYTE alpha = 255;
  DWORD layeredflags = 0;
  COLORREF colorkey = 0;
  // Display surface of a shown top-level window (an SDL window), null while there is none.
  void* native = nullptr;
};

// Called on the window's thread as a window's life ends (after WM_NCDESTROY), so the windowing
// part of the layer can release its display surface.
typedef void (*plat__windowendhook)(plat__window& w);
void plat__setwindowendhook(plat__windowendhook fn);

// The live window behind a handle (not yet destroyed), or null.
std::shared_ptr<plat__window> plat__getwindow(HWND hwnd);
// plat__getwindow for a handle a caller passed: no live window sets ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<plat__window> plat__windoworerror(HWND hwnd);
// Live top-level windows (message-only windows included), in creation order.
std::vector<std::shared_ptr<plat__window>> plat__toplevelwindows();
// All live windows in creation order.
std::vector<std::shared_ptr<plat__window>> plat__allwindows();
size_t plat__windowcount();
// Calls a window procedure, keeping exceptions from crossing it (a throwing procedure answers 0).
LRESULT plat__callproc(const std::shared_ptr<plat__window>& w, UINT msg, WPARAM wp, LPARAM lp);

namespace user32 {
ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass);
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, INT X,
                     INT Y, INT nWidth, INT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                     LPVOID lpParam);
BOOL DestroyWindow(HWND hWnd);
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LONG GetWindowLongA(HWND hWnd, INT nIndex);
LONG SetWindowLongA(HWND hWnd, INT nIndex, LONG dwNewLong);
LONG_PTR GetWindowLongPtrA(HWND hWnd, INT nIndex);
LONG_PTR SetWindowLongPtrA(HWND hWnd, INT nIndex, LONG_PTR dwNewLong);
BOOL IsWindowVisible(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
HWND GetDesktopWindow(void);
}  // namespace user32

// System facts of the window manager (user32): screen metrics, DPI, the pointer position and
// resource counts.
#pragma once
#include <cstddef>

#include "platform/win32_api.h"

// Screen size used while SDL video is not up (or no display can be read).
constexpr int32_t plat__fallbackscreenwidth = 1920;
constexpr int32_t plat__fallbackscreenheight = 1080;

// The pointer position in screen coordinates (GetCursorPos): the test seam's when set; while a
// pointer message or a hit test is handled, its point (plat__pointerpin); on the x11 video driver
// where the pointer is on the server now; else (the dummy driver, no display, the pointer on
// another X screen) the last position input translation reported.
POINT plat__pointerpos();
// Where the pointer is on the program's X screen, over the layer's own connection (any thread);
// false on other drivers, without a display or with the pointer on another screen.
bool plat__x11pointer(POINT& p);
// While the program handles a pointer message (DispatchMessageA) or the layer asks a window where
// a press or move landed (WM_NCHITTEST), GetCursorPos on that thread answers that point: the
// pointer may have moved on since the event, and the program sees it move in the order of its
// messages, a press where the button went down.
struct plat__pointerpin {
  explicit plat__pointerpin(POINT p);
  ~plat__pointerpin();
  plat__pointerpin(const plat__pointerpin&) = delete;
  plat__pointerpin& operator=(const plat__pointerpin&) = delete;

 private:
  bool had_;
  POINT was_;
};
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

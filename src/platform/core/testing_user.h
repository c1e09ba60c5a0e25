// Test seams of the window manager part of the layer. Tests only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_base.h"

// Fixes the pointer position GetCursorPos reports (screen coordinates); off again with clear.
void plat__testsetpointer(LONG x, LONG y);
void plat__testclearpointer();
// Forgets the DPI awareness set by SetProcessDpiAwarenessContext, so it can be set again.
void plat__testresetdpiawareness();

// A monitor set in place of SDL's displays (the first is the primary); empty: SDL's again.
struct plat__testmonitor {
  RECT area;  // right and bottom exclusive
  RECT work;
  UINT dpi;
};
void plat__testsetmonitors(const std::vector<plat__testmonitor>& set);

// What a window's display surface holds, top row first, as 0x00RRGGBB; false without a surface.
bool plat__testwindowpixels(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// Fills a window's display surface with one colour (a sentinel to see what a paint changes).
bool plat__testfillwindow(HWND hwnd, uint32_t rgb);
// The rectangles the last EndPaint of a window presented.
std::vector<RECT> plat__testpresented(HWND hwnd);
// Records of the calls that change how a window looks to the user: "opacity <a>",
// "topmost <0|1>", "region <n rects>", "cursor <handle>", "show <cmd>"; cleared by the take.
std::vector<std::string> plat__testtakecalls();
// The SDL window id of a window's display surface, 0 without one.
uint32_t plat__testsdlwindowid(HWND hwnd);

// Test seams of the window manager part of the layer. Tests only.
#pragma once
#include "platform/win32_base.h"

// Fixes the pointer position GetCursorPos reports (screen coordinates); off again with clear.
void plat__testsetpointer(LONG x, LONG y);
void plat__testclearpointer();
// Forgets the DPI awareness set by SetProcessDpiAwarenessContext, so it can be set again.
void plat__testresetdpiawareness();

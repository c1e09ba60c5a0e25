// Icons: the program's own icon (LoadIconA of "MAINICON" in the program's module), the objects behind
// HICON handles, and a window's icon given to the window manager.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/handles.h"
#include "platform/win32.h"

struct SDL_Window;

// The object an HICON names: the same picture at several sizes, smallest first, each a square of
// 0xAARRGGBB pixels (straight alpha) by rows from the top.
struct plat__iconobj : plat__object {
  struct picture {
    int32_t side = 0;
    std::vector<uint32_t> argb;
  };
  std::vector<picture> pictures;
};

// The icon's pictures as the window manager takes them (_NET_WM_ICON): for each size its width, its
// height and its pixels; empty for a handle that is not an icon.
std::vector<uint32_t> plat__iconcardinals(HICON icon);

// Gives the icon to the window manager for the window (every size at once); nothing on a video
// driver without X11 or for a null icon. Main thread, before the window is first shown.
void plat__showicon(SDL_Window* win, HICON icon);

namespace user32 {
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
}

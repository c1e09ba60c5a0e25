// Cursor objects behind HCURSOR handles, and the bounded cursor-file parser of LoadCursorFromFileA.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/handles.h"
#include "platform/win32.h"

// The object an HCURSOR names: an SDL cursor (nil while no video is up).
struct plat__cursorobj : plat__object {
  SDL_Cursor* cursor = nullptr;
  int32_t side = 0;  // the square side the picture was scaled to
  ~plat__cursorobj() override {
    if (cursor) SDL_FreeCursor(cursor);
  }
};

// One decoded cursor picture: pixels 0xAARRGGBB by rows from the top, and the hotspot.
struct plat__cursorimage {
  int32_t width = 0, height = 0, hotx = 0, hoty = 0;
  std::vector<uint32_t> pixels;
};

// Reads a .cur file (the largest DIB entry) or an .ani file (its first frame); false for anything
// else, for PNG entries and for any count, offset or size outside the data.
bool plat__parsecursorfile(const uint8_t* data, size_t length, plat__cursorimage& out);

// The pointer size the desktop sets (the XCURSOR_SIZE environment value, else the "Xcursor.size"
// resource of the X display), 0 when it sets none. Cursor files are scaled to it, else to 32, and
// the user's "CursorBaseSize" registry value answers it.
int32_t plat__desktopcursorsize();

namespace user32 {
HCURSOR LoadCursorFromFileA(LPCSTR name);
}

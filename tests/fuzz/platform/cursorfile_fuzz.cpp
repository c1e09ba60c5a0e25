// Cursor files are chosen by the user (custom cursor import) and read by our own parser: any bytes
// must give either a refusal or a picture whose size, pixels and hotspot agree.
#include <cstdint>

#include "platform/user32/user32_cursorfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat__cursorimage img;
  if (!plat__parsecursorfile(data, size, img)) return 0;
  if (img.width < 1 || img.width > 256 || img.height < 1 || img.height > 256) __builtin_trap();
  if (img.pixels.size() != size_t(img.width) * size_t(img.height)) __builtin_trap();
  if (img.hotx < 0 || img.hotx >= img.width || img.hoty < 0 || img.hoty >= img.height) __builtin_trap();
  return 0;
}

// GIF images: reading GIF87a and GIF89a files, animated or not, into one horizontal strip of cells
// (each frame composed over the previous one as a viewer shows it), and writing a cell strip as an
// animated GIF89a with a local palette per frame, frame differencing with transparency and an
// optional endless-loop block.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Writer state: the picture shown after the frames written so far, the pixels the current frame
// changes, the index image and palette of the frame being written.
class tgifsupport {
 public:
  trawimage* canvas = nullptr;      // 32 bits
  trawimage* difference = nullptr;  // 32 bits
  trawimage* indeximage = nullptr;  // 8 bits
  int32_t width = 1;
  int32_t height = 1;
  int32_t frames = 1;
  int64_t packedpos = 0;  // 0-based output position of the last control block's packed byte, -1 none
  uint8_t packed = 0;
  int32_t palcount = 0;
  uint8_t palette[256][3] = {};  // held blue, green, red

  tgifsupport();
  ~tgifsupport();
  tgifsupport(const tgifsupport&) = delete;
  tgifsupport& operator=(const tgifsupport&) = delete;
  bool setsize(int32_t w, int32_t h);
  void clearpalette();
  // Maps a 32-bit image into the index image and the palette, coarsening colours until they fit in
  // 256 entries (entry 0 reserved for transparent pixels when asked).
  bool palettize(tobjectex* image, bool transparent);
};

bool gif__read(tobjectex* image, tstrvar buffer, std::string& error);
// Dispatcher form (the hint is not used).
bool gif__readproc(tobjectex* image, tstrvar buffer, const std::string& hint, std::string& error);
// Options: "delay" (milliseconds), "loop" (boolean, on when absent), "transparentcolor" (colour key).
bool gif__write(tobjectex* image, tstrvar buffer, std::string& options, std::string& error);

bool gif__writeheader(tgifsupport& support, tstrvar buffer, int32_t width, int32_t height, bool loop);
bool gif__writeframe(tgifsupport& support, tstrvar buffer, tobjectex* frame, int32_t delayms);
bool gif__writetrailer(tstrvar buffer);

// Registers the reader and writer with the dispatcher.
void img__registergif();

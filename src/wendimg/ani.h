// Animated cursors (ANI) and cursor export: reading an animated cursor into an animation strip,
// making one icon or cursor file of a chosen square size from an image, and writing every cell of
// a strip as an animated cursor.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/area.h"
#include "wendroot/str8.h"

// Reads an animated cursor: every frame scaled to the first frame's size, laid out as one strip in
// the order of the step sequence. The wanted size and the alpha flag are not used.
bool ico__readani(tobjectex* image, tstrvar data, int32_t wanted, bool alpha, std::string& error);

// An optional source of cells in place of the image's own strip: asked for cell index, it gives an
// image holding the cell, the cell's area within it and the number of cells.
struct ico__cellprovider {
  bool (*proc)(void* context, int32_t index, tobjectex*& image, tarea& area, int32_t& count) = nullptr;
  void* context = nullptr;
};

// The palette depth an area needs: 1 (up to 2 colours), 4 (up to 16), 8 (up to 256), else 24.
int32_t ico__depthfor(tobjectex* image, const tarea& area);

// One ICO (cursor flag clear) or CUR file of size x size (size 0 or less: automatic; snapped to
// 16..256, a multiple of 8). Bits 0 or less and negative hotspot coordinates are automatic; the
// hotspot and bits used are returned.
bool ico__makecursor(tobjectex* image, bool cursor, bool png, int32_t size, int32_t bits, int32_t hotspotx,
                     int32_t hotspoty, int32_t& outhotspotx, int32_t& outhotspoty, int32_t& outbits, tstrvar data,
                     std::string& error);
// "ico" and "cur": one file from the first cell; "ani": an animated cursor of all cells.
bool ico__makefile(tobjectex* image, const std::string& extension, bool png, const ico__cellprovider* provider,
                   int32_t size, int32_t delay, int32_t hotspotx, int32_t hotspoty, bool keephotspot, tstrvar data,
                   std::string& error);
bool ico__makefileex(tobjectex* image, const std::string& extension, bool png, const ico__cellprovider* provider,
                     int32_t size, int32_t bits, int32_t delay, int32_t hotspotx, int32_t hotspoty, bool keephotspot,
                     int32_t& outbits, tstrvar data, std::string& error);
// The twin of ico__makefileex that reads "hotspot:x:y" and "fast" from the options and reports
// whether any cell had transparency.
bool ico__writefileex(tobjectex* image, tstrvar data, const std::string& extension, const std::string& options,
                      const ico__cellprovider* provider, int32_t bits, int32_t size, int32_t delay, int32_t hotspotx,
                      int32_t hotspoty, bool keephotspot, int32_t& outbits, bool& outtransparent, std::string& error);
// The save dispatcher's "ani" writer.
bool ico__writeani(tobjectex* image, tstrvar data, std::string& options, std::string& error);

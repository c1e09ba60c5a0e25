// TEA pictures: the framework's own compact image format, a short header followed by the pixels as
// colour runs in row order (top row first, each row left to right, runs continuing across row ends).
//
//   "TEA1#", width, height (signed 32-bit each), then runs of red, green, blue, count.
//   "TEA2#" or "TEA3#", transparent flag, second flag (one byte each), four zero bytes, reserved
//   values A and B, width, height (signed 32-bit each), then runs: TEA2 red, green, blue, count;
//   TEA3 red, green, blue, count, alpha.
//
// A run covers count pixels (1 to 250; a count of 0 covers nothing). TEA1 and TEA2 hold opaque
// colours, which a keyed read into a 32-bit image turns transparent where they equal the first run's
// colour when the picture is marked transparent; TEA3 holds alpha. A TEA1 header counts as having both flags set.
//
// Every routine holds and releases its byte string and catches its own faults.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Writes an 8-, 24- or 32-bit image into the buffer (replacing its contents). A 32-bit image gives
// TEA3 with the transparent flag set exactly when some alpha is below 255; an 8- or 24-bit image
// gives TEA1 when transparent is set and the second flag clear, else TEA2 with both flags as given.
// Errors: "Task failed" (no buffer or no usable image), "Out of memory"; a failed write empties the
// buffer.
bool tea__write(tobjectex* image, bool transparent, bool flag2, int32_t reserveda, int32_t reservedb, tstrvar buffer,
                std::string& error);
bool tea__writeex(tobjectex* image, bool transparent, bool flag2, int32_t reserveda, int32_t reservedb,
                  tstrvar buffer, std::string& error);

// The header: true when the buffer starts with a TEA header of width and height of at least 1.
// Version is 1, 2 or 3 and the data offset 13 (TEA1) or 27 (TEA2 and TEA3).
bool tea__readheader(tstrvar buffer, int32_t& width, int32_t& height, int32_t& dataoffset, int32_t& version,
                     int32_t& reserveda, int32_t& reservedb, bool& transparent, bool& flag2);

// Reads into an existing 8-, 24- or 32-bit image, which takes the stored size and keeps its depth.
// Pixels the runs do not reach are cleared to 0 (transparent black in a 32-bit image); runs after the
// last pixel are ignored. The image record's transparent and second flags come from the header.
// Sizes beyond the library's image limits, or far beyond what the file's runs could cover, are
// refused before the image is resized.
bool tea__read(tobjectex* image, tstrvar buffer, bool keyed, int32_t& width, int32_t& height);
// The same with an error text: "Data corrupt" (no valid header, or a size far beyond what the runs
// could cover: more than 65,536 pixels past 250 per run), "Out of memory" (beyond the image
// limits or the image cannot be sized), "Task failed" (no buffer or no usable image); cleared on
// success.
bool tea__readex(tobjectex* image, tstrvar buffer, bool keyed, int32_t& width, int32_t& height, std::string& error);

// Plugs the reader ("TEA", keyed) and the writer ("tea", taking the image record's transparent flag,
// a clear second flag and zero reserved values) into the dispatcher.
void img__registertea();

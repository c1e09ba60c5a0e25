// SAN animation strips: a small binary property stream ("TPF0", an object of class "TSAN") whose
// "pI" property holds the whole strip as a zlib-compressed 32-bit BMP file.
//
// Properties written, in order: "pW" cell width, "pD" delay in milliseconds, "pI" the picture, "pT"
// transparency, "pFV" and "pFH" mirror flags (always false), and "pF", "pSH", "pSV" (always 0). The
// reader compares names ignoring ASCII case and skips the ones it does not use.
//
// Transparency is carried twice: in the BMP's alpha and as the grey key (128, 128, 128) for readers
// that only see colours. The writer paints transparent pixels with the key, moves opaque pixels of
// exactly that grey to (127, 127, 127) and keys the top-left pixel of every cell. A reader that finds
// "pT" set on a picture below 32 bits makes each cell's top-left colour transparent within the cell.
//
// The picture may only be a BMP or PNG file: anything else inside is "Data corrupt", so a stream can
// not nest other formats (or itself) through the load dispatcher. Its inflated size is capped at the
// dispatcher's inflate limit.
//
// Errors: "Unknown format" (no "TPF0" stream or another class), "Data corrupt" (the picture cannot be
// inflated or loaded), else "Task failed" (also for a stream without a picture, which leaves the
// image at 1 x 1). Every routine holds and releases its byte string and catches its own faults.
#pragma once
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// The key colour that marks transparent pixels in the stored picture.
inline constexpr uint8_t san__keygrey = 128;

// Writes the image's strip (cell count and delay from its animation record); a failure empties the
// buffer.
bool san__write(tobjectex* image, tstrvar data, std::string& error);
// Reads a stream into an existing image of 8, 24 or 32 bits (the picture's reader keeps the depth)
// and fills its animation record; true when a picture was loaded.
bool san__read(tobjectex* image, tstrvar data, std::string& error);

// Plugs the reader ("SAN") and the writer ("san") into the dispatcher.
void img__registersan();

// TGA images: uncompressed and run-length true colour (24 and 32 bits) and greyscale (8 bits), rows
// stored bottom-up or top-down. Colour-mapped files are neither read nor written.
//
// The reader keeps the target image's depth (8, 24 or 32 bits) and only changes its size; every pixel
// of the image is written, and bytes past the end of the data read as 0 (a 32-bit pixel that is not
// all there reads as opaque black). Errors: "Unknown format" (18 bytes or fewer), "Unsupported format"
// (a zero size, or a type and depth other than grey 8 or colour 24/32), "Out of memory" (past the
// library's size limits), "Data corrupt" (a size far beyond what the file's bytes could encode), else
// "Task failed".
//
// The writer reads these options: "tga.autobpp" or "tga.best" (grey 8, opaque 24, else 32),
// "tga.32bpp", "tga.24bpp", "tga.8bpp", "tga.rle" (also on with "tga.best"), "tga.norle" (wins over
// both), "tga.topleft" and "tga.botleft" (the default). An empty option text means automatic depth
// with run-length coding. A 32-bit file declares its 8 alpha bits in the descriptor.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

bool tga__read(tobjectex* image, tstrvar data, std::string& error);
bool tga__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);

// One row's pixels (4 bytes each: blue, green, red, alpha) run-length coded at 8, 24 or 32 bits per
// pixel and appended to out. Packets hold at most 128 pixels and never leave the row.
void tga__packrow(const uint8_t* pixels, int32_t count, int32_t bits, std::string& out);

// Plugs the reader ("TGA") and the writer ("tga") into the dispatcher.
void img__registertga();

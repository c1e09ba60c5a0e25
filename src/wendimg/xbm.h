// XBM images: monochrome pictures stored as C source text, two "#define" lines for the size and a
// hexadecimal array of pixel bits (the first pixel in the lowest bit, a set bit dark).
//
// The writer turns an 8-, 24- or 32-bit image into black and white by brightness (the brightest channel
// below 128 is dark) and names the arrays after the "info.filename" option ("image" without one).
// Layouts: "xbm.char" (char items, compact), "xbm.short" (short items, compact), "xbm.char2" (char,
// padded), "xbm.short2" (short, padded); the default is char, padded.
//
// The reader finds the size among the defines of the first 1,000 bytes, then decodes the items of the
// first array; items of other lengths, comments and decimal numbers give nothing, and missing items
// leave the rest of the picture white. The image keeps its depth: dark pixels become 0 (8 bits), black
// (24 bits) or opaque black (32 bits), light ones 255, white or transparent white. A failure leaves
// "Task failed", or "Out of memory" for a size past the library's limits, or "Data corrupt" for a size
// far beyond what the text could hold.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

bool xbm__read(tobjectex* image, tstrvar data, std::string& error);
bool xbm__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);

// Plugs the reader ("XBM") and the writer ("xbm") into the dispatcher.
void img__registerxbm();

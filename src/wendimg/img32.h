// IMG32 and TJ32: the framework's own cell-strip formats for animated images. Both begin with one
// 22-byte header (numbers little-endian signed 32-bit):
//
//   0  "img32:" (IMG32) or "tj32::" (TJ32), compared ignoring ASCII case when read
//   6  cell width, 10 cell height, 14 cell count (each at least 1)
//   18 delay in milliseconds (a negative value reads as 0)
//
// IMG32 then holds every cell as raw pixels (blue, green, red, alpha; rows from the top, no
// padding). TJ32 holds, per cell, a length and a colour block (the cell as an image file, written as
// JPEG through the save dispatcher and read through the load dispatcher, so any readable format
// works), then a length and a mask block (a zlib stream of the cell's alpha bytes, rows from the top).
//
// Writers read "cellcount" (cells; 1 when it has no value) and "delay" (milliseconds; 500 when it has
// no value), else the animation record; cell width = image width div cell count, and columns past the
// last whole cell are dropped. TJ32 passes its options on to the JPEG writer of every cell ("quality:
// best" and its siblings, "quality:0-100", "limitsize64:bytes"). Both append "info.quality",
// "info.cellcount", "info.bytes.image" and "info.bytes.mask", after a failure too.
//
// Readers keep the target's depth (8: brightest channel, 24: colour, 32: as stored) and bound every
// allocation: IMG32 needs the whole body present, TJ32 needs room for every cell's two lengths and
// inflates each mask to at most one byte per pixel; strips past the library's size limits are
// "Out of memory". Colour blocks re-enter the load dispatcher, whose nesting limit stops a file that
// contains itself.
//
// Errors: "Unknown format" (too short or another magic), "Data corrupt" (a bad header, a short body,
// a block past the end, a cell of the wrong size, a bad mask), "Out of memory", else "Task failed"
// or what a colour block's reader reported. Every routine holds and releases its byte string and
// catches its own faults.
#pragma once
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

inline constexpr int32_t img32__headersize = 22;

// ---- IMG32 --------------------------------------------------------------------------------------------
bool img32__read(tobjectex* image, tstrvar data, std::string& error);
bool img32__readex(tobjectex* image, tstrvar data, std::string& error);
bool img32__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);

// ---- TJ32 ---------------------------------------------------------------------------------------------
bool tj32__read(tobjectex* image, tstrvar data, std::string& error);
bool tj32__readex(tobjectex* image, tstrvar data, std::string& error);
bool tj32__write(tobjectex* image, tstrvar data, std::string& options, std::string& error);
// Coarsens alpha bytes by the quality preset: "quality:best" keeps them, "high" steps of 2, "good"
// 8, "fair" 16, "low" 64, none of these 8. A non-zero byte v becomes step x (v div step), at least
// 1, so a visible pixel never becomes fully transparent.
bool tj32__quantizemask(tstrvar mask, const std::string& options);

// Plugs the readers ("IMG32", "TJ32") and writers ("img32", "tj32") into the dispatcher.
void img__registerimg32();

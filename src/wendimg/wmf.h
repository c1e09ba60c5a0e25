// Windows metafiles (placeable WMF and EMF), read by playing them with the platform's graphics
// interface into a white 24-bit bitmap of the picture's size, then copied into the caller's image at
// its own depth. Metafiles are never written. "PIC8" has a reader and a writer that always fail.
//
// Placeable WMF: a 22-byte header (bounding box left, top, right, bottom as signed 16-bit values at
// offsets 6..13 and the units per inch at offset 14) before the standard metafile records. The
// picture is sized at a fixed 96 dots per inch. EMF: the bounds rectangle of the enhanced-metafile
// header gives the size in pixels.
//
// Where the platform cannot play metafiles (its playback functions answer 0) both readers fail with
// "Task failed". Errors: "Unknown format" when the data is not of the reader's kind, "Out of memory"
// for a picture past the library's size limits (refused before any bitmap is made), else "Task failed".
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Size of the header in front of a placeable metafile's records.
inline constexpr int32_t wmf__headerbytes = 22;

// Picture size of a placeable WMF's box: max(round(96 / units x (right - left)), 1) by the same for
// top and bottom, units below 1 read as 1. Computed in 64 bits; the caller checks the limits.
void wmf__boxsize(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t unitsperinch, int64_t& width,
                  int64_t& height);
// The box and units read from a placeable header, and their picture size; false when fewer than 22
// bytes are given.
bool wmf__headersize(const std::string& bytes, int64_t& width, int64_t& height);
// Picture size of an EMF's bounds: max(right - left, 1) by max(bottom - top, 1), in 64 bits.
void emf__boundssize(int32_t left, int32_t top, int32_t right, int32_t bottom, int64_t& width, int64_t& height);

// Readers: true on success; the image must exist and receives the picture at its own depth.
bool wmf__read(tobjectex* image, tstrvar data, std::string& error);
bool emf__read(tobjectex* image, tstrvar data, std::string& error);

// Always false with "Task failed"; the writer also empties the data.
bool img__readpic8(tobjectex* image, tstrvar data, std::string& error);
bool img__writepic8(tobjectex* image, tstrvar data, std::string& error);

// Plugs the readers ("WMF", "EMF", "PIC8") and the writer ("pic8") into the dispatcher.
void img__registerwmf();

// JPEG images: the glue between the image library and the system's JPEG codec, the image-format
// reader and writer, and the writer's quality search.
//
// Scanlines exchanged with the codec are blue, green, red (the image library's own pixel order), so
// no row is swapped. Codec errors leave the codec through the error manager's jump back into the
// glue, which destroys the codec state and answers false; no error passes unnoticed and no
// exception crosses the codec.
//
// Writer options: "quality:0-100:<n>" writes at the fixed quality n (a missing number means 50);
// otherwise "quality:best" / "high" / "good" / "fair" / "low" (95 / 80 / 65 / 30 / 10, default 65)
// is a target similarity, and the writer searches downward from quality 100 in steps of 5 for the
// lowest quality whose decoded result still matches that percentage of pixels.
// "limitsize64:bytes:<n>" caps the encoding's length (0: no cap); quality 1 is accepted whatever
// its length. The writer appends "info.quality" and "info.bytes.image" to the options.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Decoding caps for data from outside: the codec's working memory and the scans of a progressive
// file (a tiny file can otherwise demand thousands of passes over a large coefficient buffer).
inline constexpr int64_t jpg__maxmemory = int64_t(384) * 1024 * 1024;
inline constexpr int32_t jpg__maxscans = 1000;

// ---- Unit -----------------------------------------------------------------------------------------
// Registers the reader ("JPG") and writer ("jpg", "jpeg", "jif") with the image dispatcher. The
// shell's start calls it once; calling it again is harmless.
void jpg__start();
// Answers "wendjpg.ver", "wendjpg.date" and "wendjpg.name" (any case); empty for any other key.
void jpg__unitinfo(const std::string& key, std::string& value);
bool jpg__enabled();

// ---- Codec services -------------------------------------------------------------------------------
// Memory on the framework's heap (nil for a size below 1).
void* jpg__alloc(int64_t size);
void jpg__free(void*& block);
void jpg__fill(void* block, uint8_t value, int64_t count);
void jpg__move(void* dest, const void* source, int64_t count);
// Copies up to size x count bytes from the byte string at its stream position and advances the
// position; the number copied (0 when size x count is not positive or there is no byte string).
int64_t jpg__srcread(void* buffer, int64_t size, int64_t count, tstrvar source);
// Appends size x count bytes; the number appended (0 as above or when the string cannot grow).
int64_t jpg__dstwrite(const void* buffer, int64_t size, int64_t count, tstrvar dest);
int32_t jpg__dstflush();
// A floating value rounded to double precision, then truncated toward zero.
int64_t jpg__trunc(long double value);

// ---- Encoding and decoding ------------------------------------------------------------------------
// Empties the buffer and writes the image (8, 24 or 32 bits; alpha dropped, grey written as colour)
// at the quality clamped to 1..100. True when every row was written. A failure leaves the buffer
// empty.
bool jpg__encode(tstrvar buffer, tobjectex* image, int32_t quality);
// Decodes the JPEG into the image, keeping its bits (8: the brightest channel, 32: alpha 255) and
// resizing it. False for damaged or unsupported data (CMYK), or beyond the library's size caps;
// errortext (when given) says which.
bool jpg__decodeex(tstrvar buffer, tobjectex* image, std::string* errortext);
bool jpg__decode(tstrvar buffer, tobjectex* image);

// ---- Image-format routines ------------------------------------------------------------------------
// Reader of the dispatcher ("hint" unused): decodes and fills the animation record with one cell.
bool jpg__read(tobjectex* image, tstrvar data, const std::string& hint, std::string& errortext);
// Writer of the dispatcher: see the options above. A failed write empties the buffer and reports
// "info.quality:0".
bool jpg__write(tobjectex* image, tstrvar data, std::string& options, std::string& errortext);
// Pixels of two images of the same bits and size whose colour channels each differ by at most 1
// (alpha is not compared: the format does not carry it), the pixel count, and the matching
// percentage rounded half to even. False when the images differ in bits or size.
bool jpg__similarity(tobjectex* image, tobjectex* other, int64_t& matching, int64_t& total, int32_t& percent);

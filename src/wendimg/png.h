// PNG images, read and written by hand over the zlib glue.
//
// The reader takes every colour type (grey, RGB, palette, grey with alpha, RGBA), every bit depth the
// format allows for it (1, 2, 4, 8 and 16), both interlace methods, tRNS keys and palettes, and the
// same bytes as base64 text (with or without a "b64:" marker). It keeps the target image's depth
// (8, 24 or 32 bits) and only changes its size. Sixteen-bit samples are rounded to eight bits.
//
// The writer picks the smallest fitting form (palette, RGB or RGBA), quantises the palette when an
// image has more than 256 colours, chooses a filter per row by its own score and stores all rows as
// one zlib stream at level 1.
//
// Errors: "Unknown format" (neither PNG bytes nor their base64 text), "Data corrupt" (a damaged or
// truncated chunk, header or pixel stream), "Unsupported format" (a colour type or depth the format
// does not define, or an unknown method), "Out of memory" (an image past the library's size limits),
// else "Task failed". Every routine holds and releases its byte string and catches its own faults.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Reads a PNG (or its base64 text) into an existing image.
bool png__read(tobjectex* image, tstrvar data, std::string& error);

// Saves with no options, with an option text, and the save dispatcher's entry (automatic depth).
bool png__write(tobjectex* image, tstrvar data, std::string& error);
bool png__writeopt(tobjectex* image, tstrvar data, const std::string& options, std::string& error);
bool png__writeauto(tobjectex* image, tstrvar data, std::string& options, std::string& error);
// Depth 8 (palette), 24 (RGB) or 32 (RGBA); any other depth counts as 32. Options: "quality:best",
// "quality:high", "quality:good", "quality:fair", "quality:low" set the quantising step 1..5.
bool png__writedepth(tobjectex* image, tstrvar data, int32_t depth, std::string& options, std::string& error);

// The filter score of a row: its bytes summed as unsigned values, each counted only when it differs
// from the byte before it (the byte before the first counts as 0).
int64_t png__rowscore(const uint8_t* row, int64_t count);

// The size and interlacing of a PNG from its first bytes (the signature and the IHDR chunk); false
// when they are no PNG header.
bool png__size(const std::string& head, int32_t& width, int32_t& height, bool& interlaced);

// A PNG read a few rows at a time, for a viewer that must not stall on a large picture. The picture
// comes out reduced to at most `maxside` pixels on its longer side (every k-th row and column, k the
// smallest whole step that fits), with the full reader's colours, checks and errors. Interlaced files
// are refused ("Unsupported format"): their seven passes need the whole stream at once.
class tpngsteps {
 public:
  // Keeps the file's bytes (a copy, or the string itself when it is handed over, or the blocks a file
  // read a slice at a time came in, which are freed as the reading passes them) and reads its
  // layout; false with the error text.
  bool open(const std::string& bytes, int32_t maxside, std::string& error);
  bool open(std::string&& bytes, int32_t maxside, std::string& error);
  bool open(std::vector<std::string>&& blocks, int32_t maxside, std::string& error);
  // Reads rows into the image (sized at the first step) until time__ms64 reaches `untilms` (looked at
  // every 8 rows), `slicebytes` of image data have been read, or the picture is done: 1 done, 0 more
  // to come, -1 failed (with the error text; nothing more to come).
  int32_t step(tobjectex* image, int64_t untilms, std::string& error);
  // The bytes of the file still held: less as the reading passes the blocks it came in, 0 when done.
  int64_t held() const;
  // Ends the reading and hands back the blocks of the file it still held, for the caller to free
  // when it suits (freeing a large file at once takes a while).
  std::vector<std::string> close();
  int64_t slicebytes = 16 << 20;
  int32_t width = 0, height = 0;        // the picture's own size
  int32_t outwidth = 0, outheight = 0;  // the size it is read at

 private:
  std::shared_ptr<void> state;  // the reader's own record between steps
};

// Plugs the reader ("PNG") and the writer ("png") into the dispatcher.
void img__registerpng();

// Image load and save dispatchers: the one way the rest of the system reads and writes image files
// and image data. Loading recognises the format by content (the file system's sniffer) and calls the
// reader of that format code; saving picks the writer by file extension.
//
// The format readers and writers live in their own files and register themselves in the tables
// below (img__setreader, img__setwriter) when the library starts; a row whose procedure is not
// registered fails with "Task failed". Error texts start as "Task failed" and become "Unknown format",
// "Data corrupt", "Out of memory", a file error or what the reader or writer reports.
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// A reader fills the image from the data (the hint is only meaningful to the BMP reader).
using img__readproc = bool (*)(tobjectex* image, tstrvar data, const std::string& hint, std::string& error);
// A writer replaces the data with the encoded image and may report "info." items into the options;
// a failing writer empties the data.
using img__writeproc = bool (*)(tobjectex* image, tstrvar data, std::string& options, std::string& error);
// Renders a run-length image of the drawing engine into a 32-bit image.
using img__rlerenderproc = bool (*)(tobjectex* rle, tobjectex* dest);

// Registration. Codes are the sniffer's upper-case codes ("PNG", "ICO", ...) plus "ICOBEST" for the
// fallback reader of icons and cursors; extensions are lower-case ("png", "jpg", ...) and one
// registration serves every extension of its writer ("jpg" also sets "jif" and "jpeg"). False for a
// code or extension without a row.
bool img__setreader(const std::string& code, img__readproc proc);
bool img__setwriter(const std::string& extension, img__writeproc proc);
void img__setrlerender(img__rlerenderproc proc);
img__readproc img__getreader(const std::string& code);
img__writeproc img__getwriter(const std::string& extension);

// Caps applied to data from outside: the inflated size of a zlib layer.
inline constexpr int64_t img__maxinflate = int64_t(256) * 1024 * 1024;
// Pixels above which the file saver encodes into a paged byte string.
inline constexpr int64_t img__str9pixels = 10000000;

// ---- Detection ----------------------------------------------------------------------------------------
// The sniffed code (upper case) and whether the data was base64 text marked "b64:" (any case; the
// text after the marker is decoded and sniffed). True when the code is one of the image types; the
// code is still given when it is not (for example "ZIP"). The caller's buffer is never changed.
bool img__detectformat(tstrvar buffer, std::string& code, bool& wasbase64);
bool img__detect(tstrvar buffer, std::string& code, bool& wasbase64);

// ---- Loading ------------------------------------------------------------------------------------------
// The image must be 8, 24 or 32 bits. One zlib layer is opened; base64 marked "b64:" is decoded
// before the reader runs. With the work-copy flag the reader fills a work copy and the result is
// drawn back, so the image keeps its depth. Afterwards a record with a zero cell size is reset to
// one cell of the image's size.
bool img__fromdataex(tobjectex* image, tstrvar buffer, const std::string& hint, bool workcopy, std::string& error);
bool img__fromdata(tobjectex* image, tstrvar buffer, std::string& error);
bool img__fromfileex(tobjectex* image, const std::string& filename, const std::string& hint, bool workcopy,
                     std::string& error);
bool img__fromfile(tobjectex* image, const std::string& filename, std::string& error);
bool img__frommemory(tobjectex* image, const void* address, int64_t length, std::string& error);
// Data URL text: everything up to the first "," within the first 100 bytes is skipped, the rest is
// base64-decoded in place and loaded.
bool img__fromdataurl(tobjectex* image, tstrvar buffer);
// A text list of decimal byte values ("[137, 80, 78, 71]"); see the parser in dispatch.cpp.
bool img__fromnumbers(tobjectex* image, tstrvar buffer);
// The byte values such a list gives (what img__fromnumbers loads); false where it fails.
bool img__numberstobytes(const std::string& text, std::string& bytes);

// ---- Saving -------------------------------------------------------------------------------------------
// The extension may be bare, with its point or a whole file name. A strip of several cells is cut to
// its first cell except for img32, tj32, ani, gif and san, or with "nonanimatedformatssaveimagestrip".
bool img__save(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& options,
               std::string& error);
bool img__todataex(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& options,
                   std::string& error);
bool img__todata(tobjectex* image, tstrvar buffer, const std::string& extension, std::string& error);
bool img__tofileex(tobjectex* image, const std::string& filename, const std::string& extension,
                   std::string& options, std::string& error);
bool img__tofileopt(tobjectex* image, const std::string& filename, const std::string& extension,
                    const std::string& options, std::string& error);
bool img__tofile(tobjectex* image, const std::string& filename, const std::string& extension, std::string& error);

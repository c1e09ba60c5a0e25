// Content sniffing: names the format of data from its first bytes with a short code, upper case for
// the signature tests ("PNG", "ZIP", ...) and "htm" or "xml" for markup found in text; the empty code
// means unknown. The tests run in a fixed order and the first that passes decides, so signatures
// that collide resolve the same way every time. Also the table of the 26 image file types.
#pragma once
#include <cstdint>
#include <string>
#include "wendroot/str8.h"

// Sniffs from a start offset (negative counts as 0): every signature test reads its bytes from there
// and fails when they lie beyond the end. The buffer is held and released; an absent or empty buffer
// gives false. The code starts empty.
bool io__sniffx(tstrvar buffer, int64_t start, std::string& code);
bool io__sniff(tstrvar buffer, std::string& code);
bool io__sniff2(tstrvar buffer, std::string& code);
bool io__sniffat(tstrvar buffer, int64_t start, std::string& code);
// The markup test alone: the first 4,000 bytes from the buffer's own start, as 7-bit lower-case text;
// at each "<", "<!doctype html", "<html>" and "<html " give "htm", "<?xml " and "<xml>" give "xml".
bool io__sniffmarkup(tstrvar buffer, std::string& code);

// UTF-8 text to 7-bit text, each multi-byte character replaced by an ASCII approximation; out is
// empty when the conversion fails. The text unit sets its own converter at start; until then a
// built-in one keeps ASCII and puts "?" for every other character (and for bytes that are not UTF-8).
using io__utf8toasciiproc = bool (*)(const std::string& text, std::string& out);
void io__setutf8toascii(io__utf8toasciiproc proc);  // nil restores the built-in converter
bool io__utf8toascii(const std::string& text, std::string& out);

// The image-type table: rows 0 to 25, lower-case extension and a flag (0 for the types that are read
// but not written). False (extension empty, flag 0) for any other row.
constexpr int32_t io__imagetypecount = 26;
bool io__imagetyperow(int32_t row, std::string& ext, int32_t& flag);
// The flag of the first row whose extension equals ext without case; false and 0 when none does.
bool io__imageexttable(const std::string& ext, int32_t& flag);
bool io__isimageext(const std::string& ext);

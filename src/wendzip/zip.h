// In-place compression of byte strings: the whole contents of a tstr8 or tstr9 become their zlib
// stream (header, deflate data, Adler-32), or back. The buffer is replaced only by a complete result;
// every failure leaves it empty. Both directions hold and release the buffer, so a temporary passed
// in is freed by the call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "wendroot/str8.h"

// The largest output a caller can ask for: the largest byte string.
constexpr int64_t zip__nolimit = str__maxlen;

// Compresses at level 1 (fastest).
bool zip__compress(tstrvar buffer);
// Inflates the zlib stream the buffer holds. A stream that is only cut short gives the bytes of its
// complete part and counts as success (the readers of the system's own formats show what a cut file
// still holds); bytes after the end of a stream are not part of it and are ignored. A damaged
// stream (bad header, bad data, a wrong Adler-32 at its end), one that needs a preset dictionary, and
// output beyond maxout bytes fail.
bool zip__decompress(tstrvar buffer, int64_t maxout);

// The common entry: false when the variable holds no byte string. Compression uses level 1 when
// fast is set and level 9 otherwise; maxout applies to decompression.
bool zip__inplace(tstrvar buffer, bool compress, bool fast, int64_t maxout = zip__nolimit);
bool zip__inplacerun(tstrvar buffer, bool compress, bool fast, int64_t maxout = zip__nolimit);

// Memory hooks given to the library: blocks from the process heap (counted in the memory
// statistics), and its fill and copy primitives.
void* zip__alloc(void* opaque, unsigned items, unsigned size);
void zip__free(void* opaque, void* block);
void zip__fill(void* block, uint8_t v, size_t count);
void zip__move(void* dest, const void* source, size_t count);

// The Adler-32 check value of a zlib stream's contents, folded over count more bytes (a stream's
// value starts at 1). For an inflater told not to check the stream itself, where the check on 16
// bytes at a time costs less than the library's own.
uint32_t zip__adler32(uint32_t adler, const void* data, size_t count);

// The unit's information answer: "wendzip." followed by "ver", "date" or "name" (any case).
void zip__unitinfo(const std::string& key, std::string& value);

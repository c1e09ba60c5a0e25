// Base64 (the standard alphabet with "=" padding) between byte strings.
// Every routine holds and releases its byte-string arguments, accepts tstr8 and tstr9 alike, and
// allows the source and the destination to be the same string. On failure the destination is empty.
#pragma once
#include <cstdint>
#include "wendroot/str8.h"

// Base64 text of all source bytes into the destination (replacing it). With linelen above 0 a break
// follows every group of four that reaches or passes linelen characters on the line (so lines are
// linelen rounded up to a multiple of 4); a break is CR when cr is set, then LF when lf is set.
// finalbreak adds a break after a last, shorter line. The spare argument is not read.
bool b64__encode(tstrvar source, tstrvar dest, int32_t spare, int32_t linelen, bool cr, bool lf, bool finalbreak);
// Decodes base64 text from the 1-based start (below 1 counts as 1) into the destination. Bytes
// outside the alphabet are skipped; "=" ends the decoding (the group collected so far still
// counts); a group of 4 characters gives 3 bytes, 3 give 2, 1 or 2 give 1; a lone character that is
// the very last byte is ignored. True whenever both arguments hold byte strings.
bool b64__decodefrom(tstrvar source, tstrvar dest, int64_t start);
bool b64__decode(tstrvar source, tstrvar dest);
// The same over plain texts (no byte strings involved).
std::string b64__encodetext(const std::string& data, int32_t linelen, bool cr, bool lf, bool finalbreak);
std::string b64__decodetext(const std::string& text, int64_t start = 1);

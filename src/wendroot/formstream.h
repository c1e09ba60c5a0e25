// A pull reader for the binary property stream that begins with "TPF0": a class name, an object name
// and a flat list of named, typed values (all numbers low byte first). One entry per call; nested
// lists and collections are not read: the reader stops at the first value kind it does not handle.
//
// Every length in the stream (names, short and long byte values) must lie within the bytes that
// remain, else the read fails: a damaged stream can neither make the reader allocate at will nor
// move the position backwards.
#pragma once
#include <cstdint>
#include <string>
#include "wendroot/str8.h"

// Reads the next entry from the 0-based position and advances it. On entry name and bytes are
// emptied, intvalue is 0 and isnumber true; source and bytes must both hold byte strings (both are
// held and released) and must be different strings, else false.
// - pos 0 (or negative): the signature; false unless it is "TPF0". Then name is "TPF0", and when at
//   least two bytes follow, bytes receives the class name (isnumber false) and pos moves past the
//   object name.
// - pos above 0: 0 bytes (end marks) are skipped, then the property name, its kind (low 7 bits) and
//   value are read: kinds 2, 3, 4 (unsigned byte, unsigned 16-bit, signed 32-bit), 8 and 9 (0 and 1)
//   set intvalue; kinds 6 and 12 (byte- or 32-bit-counted bytes) append to bytes and clear
//   isnumber; kinds 0 and 13 are skipped and the next byte read as the kind again. False when the
//   data ends first, for any other kind and for a length beyond the data; pos is then left after
//   the bytes already read. A fixed-size number cut short by the end reads its missing bytes as 0.
// - pos beyond the length: false at once.
bool str__readformentry(tstrvar source, int32_t& pos, std::string& name, tstrvar bytes, int32_t& intvalue,
                        bool& isnumber);

// The reading steps, each at pos and advancing pos by what it consumes (plain: no hold or release).
// The byte at pos (0 beyond the end); pos + 1.
uint8_t str__formbyte(tstrbase* source, int32_t& pos);
// Four bytes, low byte first, missing bytes 0; pos + 4.
int32_t str__formint(tstrbase* source, int32_t& pos);
// A text of count bytes; false (pos unchanged) when count is negative or passes the end.
bool str__formtext(tstrbase* source, int32_t& pos, int64_t count, std::string& text);
// Appends count bytes to dest and clears isnumber; false (nothing appended, pos unchanged) when count
// is negative or passes the end.
bool str__formbytes(tstrbase* source, int32_t& pos, int64_t count, tstrbase* dest, bool& isnumber);

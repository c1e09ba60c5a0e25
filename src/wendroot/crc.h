// CRC-32 (the reflected polynomial 0xEDB88320, as in PNG chunk checks) over byte strings.
// The running value is kept in its final, inverted form: starting from 0 and folding bytes one after
// another gives the standard check value of those bytes at every step.
#pragma once
#include <cstdint>
#include "wendroot/str8.h"

// Builds the 256-entry table once (later calls do nothing). Every routine below builds it on demand.
void crc__init();
// Folds one byte into a running check value.
void crc__addbyte(uint32_t& crc, uint8_t v);
// Folds count bytes of memory into a running check value.
void crc__addbuf(uint32_t& crc, const void* buf, int64_t count);
// Check value of bytes from..to (1-based, inclusive) of the source: from clamped to 1..length, to to
// at most the length; a range that ends before it starts gives 0, as does an empty or absent source.
// The source is held and released.
void crc__range(uint32_t& crc, tstrvar source, int64_t from, int64_t to);
// Check value of every byte of the source (0 when empty or absent).
uint32_t crc__str(tstrvar source);
// As crc__str, but a non-empty source never gives 0 (0 becomes 1), so 0 can mean "no key".
uint32_t crc__strnonzero(tstrvar source);

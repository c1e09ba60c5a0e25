// Case-insensitive name hashes behind every name lookup (name/value stores, name lists, file cache).
#pragma once
#include <cstdint>
#include <string>

// Sum of upper-cased byte x position^4 over the first 32 bytes, in signed 32-bit arithmetic.
// An empty text hashes to 0; a non-empty text never does (a zero sum becomes 1).
int32_t txt__hash32(const std::string& s);
// The same over the first 256 bytes, exact in 64 bits (at most about 5.7e13).
int64_t txt__hash64(const std::string& s);

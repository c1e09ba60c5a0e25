// Shared pieces of the fuzz targets.
#pragma once
#include <cstdint>
#include <cstdlib>

// A broken property ends the run at once, so the fuzzer keeps the input.
inline void fuzz__check(bool ok) {
  if (!ok) std::abort();
}

// The image depth a target reads into, picked from a byte of the input: 8, 24 or 32 bits.
inline int32_t fuzz__depth(uint8_t pick) { return pick % 3 == 0 ? 8 : pick % 3 == 1 ? 24 : 32; }

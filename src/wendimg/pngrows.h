// The PNG reader's work on one row: undoing a row filter, and turning 8-bit RGB and RGBA samples into
// the framework's B, G, R (and A) pixels. On x86-64 the common cases run on 16-byte vectors; the
// results are byte for byte those of the plain loops, which every other case (and processor) runs.
#pragma once
#include <cstdint>

// The Paeth predictor: left, above or upper left, whichever is nearest to left + above - upper left
// (ties in that order). The writer's filter and the reader's undoing share it.
inline int32_t png__paeth(int32_t a, int32_t b, int32_t c) {
  const int32_t p = a + b - c;
  const int32_t pa = p > a ? p - a : a - p;
  const int32_t pb = p > b ? p - b : b - p;
  const int32_t pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Off, every row runs the plain loops even where vectors are there (tests check both on one machine).
inline bool png__vectorrows = true;

// Undoes one row's filter (0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth) in place, with `prev` the
// defiltered row above (all zero above the first row) and `bpp` the bytes per pixel (at least 1);
// false for an unknown filter type.
bool png__unfilter(int32_t type, uint8_t* row, const uint8_t* prev, int64_t count, int32_t bpp);

// `count` pixels of R, G, B, A samples into B, G, R, A pixels; true when any alpha is 0.
bool png__rgbatobgra(const uint8_t* src, uint8_t* dst, int64_t count);
// `count` pixels of R, G, B samples into B, G, R pixels (3 bytes each) or B, G, R, 255 (4 bytes each).
void png__rgbtobgr(const uint8_t* src, uint8_t* dst, int64_t count);
void png__rgbtobgra(const uint8_t* src, uint8_t* dst, int64_t count);

// The shape of one row of the built-in icon pictures (iconart.inc): an icon number with its one-colour
// or four-tone mask picture and its colour picture, each an 8-bit RGBA PNG file held as bytes.
#pragma once
#include <cstdint>

struct ttepspicture {
  int32_t number;
  const uint8_t* mask;      // nullptr when the icon has no mask picture
  int32_t masklength;
  uint8_t maskkind;         // 0 none, 1 four-tone (stored as RLE6), 2 one-colour coverage (RLE8)
  const uint8_t* colour;    // nullptr when the icon has no colour picture
  int32_t colourlength;
};

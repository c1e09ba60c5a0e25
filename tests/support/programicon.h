// The program's icon as the icon generator packed it (src/platform/user32/programicon.inc),
// unpacked here on its own, apart from the layer's unpacking, for the tests that hold the layer's
// or a window's icon against the art.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {
#include "platform/user32/programicon.inc"
}  // namespace

// One size of the art: side x side pixels, straight RGBA by rows from the top.
struct tw__iconart {
  int32_t side = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(side) + size_t(x)) * 4]; }
  // The pixel as the window manager's icon property holds it, 0xAARRGGBB.
  uint32_t argb(int32_t x, int32_t y) const {
    const uint8_t* q = at(x, y);
    return uint32_t(q[3]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  }
};

// Every size of the art, smallest first. `whole` is false when the stream does not inflate to
// exactly the pixels of its sizes (a size cut short is left out).
inline std::vector<tw__iconart> tw__programiconart(bool& whole) {
  std::vector<uint8_t> raw(plat__programiconrawsize);
  uLongf got = uLongf(raw.size());
  whole = uncompress(raw.data(), &got, plat__programiconpixels, uLong(sizeof plat__programiconpixels)) == Z_OK &&
          got == raw.size();
  std::vector<tw__iconart> out;
  size_t o = 0;
  for (int32_t side : plat__programiconsizes) {
    const size_t n = size_t(side) * size_t(side) * 4;
    if (o + n > raw.size()) break;
    out.push_back(tw__iconart{side, std::vector<uint8_t>(raw.begin() + long(o), raw.begin() + long(o + n))});
    o += n;
  }
  whole = whole && o == raw.size();
  return out;
}

// The art in the window manager's form: for each size its width, its height and its pixels.
inline std::vector<uint32_t> tw__iconartcardinals(const std::vector<tw__iconart>& art) {
  std::vector<uint32_t> out;
  for (const tw__iconart& a : art) {
    out.push_back(uint32_t(a.side));
    out.push_back(uint32_t(a.side));
    for (int32_t y = 0; y < a.side; ++y)
      for (int32_t x = 0; x < a.side; ++x) out.push_back(a.argb(x, y));
  }
  return out;
}

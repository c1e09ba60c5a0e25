// Fills: op 105 (colour 25 over the area, opaque or at the context's opacity, in 12-byte block runs
// where the span is wide), op 106 (the same colour pixel by pixel over area and clip), op 107 (a
// band 12 pixels wide along the area's edges) and the span splitter shared with the GUI's pixel
// loops.
#pragma once
#include <cstdint>

#include "wendfast/context.h"

void fd__opfill();
void fd__opsolidfill();
void fd__opedgefill();

// Cuts x1..x2 into head pixels, whole 12-byte blocks and tail pixels. True only when the fast block
// mode is on, the span is wider than 30 pixels, bits is 24 or 32 and there are at least two blocks;
// otherwise the head is the whole span and there are no blocks. fd__blockspan measures the width on
// the context's destination area, fd__blockspanbits on the span itself. The pieces cover the span
// exactly anywhere in the 32-bit range; an empty head or tail at an end of the range reads 0..-1.
bool fd__blockspan(const trovovizacontext& c, int32_t x1, int32_t x2, int32_t& headstart, int32_t& headend,
                   int32_t& tailstart, int32_t& tailend, int32_t& firstblock, int32_t& lastblock);
bool fd__blockspanbits(int32_t bits, int32_t x1, int32_t x2, int32_t& headstart, int32_t& headend,
                       int32_t& tailstart, int32_t& tailend, int32_t& firstblock, int32_t& lastblock);

// The start of an area fill that runs in block spans (the plain fill at base 0, the gradient at
// base 1000): the destination clipped to its clip rectangle while the op runs, the start code set
// (base + 300 opaque, + 400 blended on 24 bits, + 500 blended on 32 bits) and then, on a 24- or
// 32-bit destination, the member code by block span, mask, depth and opacity. `ready` is false on
// other depths; `masked` tells whether the context's mask applies.
struct tfillstart {
  tfastclipscope scope;
  const bool opaque, is32;
  bool masked = false, ready = false;
  tfillstart(trovovizacontext& c, int32_t base);
};

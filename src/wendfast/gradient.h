// Colour ramps: op 108 (a two-part vertical gradient over the area: colour 25 to 26 above a split at
// the context's percent of the height, colour 27 to 28 below it), op 120 (a spectrum, hue across and
// brightness down) and the context's gradient table, built from a frame recipe, from which the bevel
// takes one colour per ring.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

struct trovovizacontext;

void fd__opgradient();
void fd__opspectrum();
// Rebuilds the current context's gradient table when any of its inputs changed: `count` entries
// (at most 1,152) from the recipe's bands, the rest a ramp from colour A to colour B (colour values;
// 0x1FFFFFFF gives white and grey). The text only enters the cache key. An empty recipe or a count of
// 0 or less gives an empty table.
void fd__gradienttable(const std::string& text, tstrvar recipe, int32_t count, int32_t colourA, int32_t colourB);

// The two-part row colour over rows top..bottom, shared with the gradient frame: the split is
// trunc(K x percent x 0.01) rows in 80-bit arithmetic (the vertical flip uses 1 - that fraction and
// the colours in reverse), and each part mixes its two colours byte by byte, rounding halves to even.
struct tfastramp {
  uint32_t a = 0, b = 0, c = 0, e = 0;  // pixel form, all four bytes mixed
  int32_t top = 0, split = 0, upper = 1, lower = 1;
  void setup(const trovovizacontext& ctx, int32_t rowtop, int32_t rowbottom, const uint32_t colours[4]);
  uint32_t at(int32_t y) const;
};
// at(y) for y, y + 1, ... in turn, each row's bytes stepped on from the last row's in whole numbers.
class tfastrampwalk {
 public:
  tfastrampwalk(const tfastramp& ramp, int32_t y);
  uint32_t next();

 private:
  struct tpart {
    uint32_t from = 0, to = 0;
    int64_t i = 0, u = 1;
    int64_t q[4] = {}, r[4] = {}, dq[4] = {}, dr[4] = {};
    void start(uint32_t a, uint32_t b, int64_t first, int64_t steps);
    uint32_t next();
  };
  tpart upper, lower;
  int32_t y = 0, split = 0;
};
// Byte-wise mix of two four-byte values; t <= 0 gives a, t >= 1 gives b.
uint32_t fd__mix4(uint32_t a, uint32_t b, long double t);

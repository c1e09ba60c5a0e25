// Area copy: one rectangle of an image onto a rectangle of another, between any of the three image
// classes and the depths 8, 24 and 32, scaled (nearest neighbour), mirrored on either axis, clipped,
// and opaque, blended at a constant opacity or composited by the source's alpha.
//
// (x, y, width, height) is the destination rectangle; the source area (inclusive) is scaled into it.
// A negative width or height mirrors that axis, and so does each mirror flag (the two cancel).
#pragma once
#include <cstdint>
#include "wendroot/area.h"
#include "wendroot/obj.h"

// Pair code of a depth pair: 0 (32 to 32) .. 8 (8 to 8) as source 32/24/8 x destination 32/24/8;
// 9 for any other pair.
int32_t img__formatpair(int32_t sourcebits, int32_t destbits);

// Opaque copy (opacity 255, no mirror, not alpha-aware).
bool img__draw(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
               tobjectex* source, tobjectex* dest);
// An opacity of 0 or less draws nothing and succeeds. Alpha-aware selects img__drawalpha; otherwise
// an opacity below 255 selects img__drawblend and 255 or more img__drawopaque.
bool img__drawex(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width, int32_t height,
                 tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh, bool mirrorv, bool alphaaware);

// Destination pixel = the source pixel converted to the destination's depth.
bool img__drawopaque(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width,
                     int32_t height, tobjectex* source, tobjectex* dest, bool mirrorh, bool mirrorv);
// Each written channel = (dest x (255 - o) + source x o) >> 8; a 32-bit destination's alpha too.
bool img__drawblend(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width,
                    int32_t height, tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh,
                    bool mirrorv);
// Weight w = (o x source alpha) >> 8 for 32-bit sources, o for others; each colour channel =
// (dest x (255 - w) + source x w) >> 8; the destination's alpha is never written.
bool img__drawalpha(const tarea& clip, const tarea& sarea, int32_t x, int32_t y, int32_t width,
                    int32_t height, tobjectex* source, tobjectex* dest, int32_t opacity, bool mirrorh,
                    bool mirrorv);

// Blur and soften: a neighbourhood average over an area of an 8-, 24- or 32-bit image, in place.
//
// Every pixel of the area is visited row by row from the top, each row from the left, and rewritten
// at once, so the neighbours above and to the left are already softened when a pixel is computed. A
// pixel averages itself and its neighbours inside the area: the four at distance 1 always; the four
// at distance 2 with neighbourhood -1 or 2; the four diagonal ones at distance 1 with a neighbourhood
// above 0. With wrap, a neighbour past one edge of the area is taken from the opposite edge.
//
// Fully transparent 32-bit pixels and pixels of the key colour (red, green and blue; an 8-bit image
// compares its byte with the key's red) are neither sampled nor changed. Strength 0..255 (clamped)
// mixes the old value with the average: (old x (255 - s) + average x s) div 255. A result equal to
// the key colour becomes the key with red - 1 (1 when red is 0), so the blur never makes key pixels.
// 32-bit pixels average their alpha as well.
//
// The key is a colour value (red low); rgb__none means no key and -1 the image's top-left pixel.
#pragma once
#include <cstdint>
#include "wendimg/image.h"
#include "wendroot/area.h"

// The whole image, no wrap, strength 255, no key.
bool img__blur(tobjectex* image);
bool img__blurwith(tobjectex* image, bool wrap, int32_t strength, int32_t key);
// Neighbourhood -1 (the pixel and the eight cross neighbours at distances 1 and 2).
bool img__blurex(tobjectex* image, const tarea& area, bool wrap, int32_t strength, int32_t key);
// False when the image is not 8, 24 or 32 bits or has no rows; the area is clamped into the image.
bool img__blurarea(tobjectex* image, const tarea& area, bool wrap, int32_t strength, int32_t key,
                   int32_t neighbourhood);

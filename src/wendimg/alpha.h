// Alpha and mask tools: a census of alpha values, setting alpha from a value, a threshold or a key
// colour, copying alpha between images, packing alpha into a byte buffer and back, and building a
// feathered alpha mask around a key colour or the image's edges.
//
// A 32-bit image keeps alpha in each pixel's fourth byte; an 8-bit image's value counts as its alpha
// (or mask value); a 24-bit image has no alpha and counts as opaque. Keys are colour-key codes as
// img__keycolorbytes resolves them; rgb__none (0x1FFFFFFF) means no key. A pixel matches the key when
// its red, green and blue all equal the key's.
#pragma once
#include <cstdint>
#include "wendimg/image.h"
#include "wendroot/area.h"
#include "wendroot/str8.h"

// ---- Inspection ---------------------------------------------------------------------------------------
// False when the image is not valid. A 24-bit image gives 255..255 with the any-255 flag.
bool img__alphacensus(tobjectex* image, bool& any0, bool& any255, bool& anypartial, int32_t& lowest,
                      int32_t& highest);
bool img__alpharange(tobjectex* image, int32_t& lowest, int32_t& highest);
bool img__fullytransparent(tobjectex* image);
// 32-bit images: true when any alpha is below 255; the flag is cleared at the first alpha in 1..254.
bool img__transparencyinfo(tobjectex* image, bool& only0or255);
bool img__hastransparency(tobjectex* image);
// Distinct alpha values (32 bits) or values (8 bits); 0 for 24 bits or an image that is not valid.
int32_t img__alphalevels(tobjectex* image);

// ---- Setting ------------------------------------------------------------------------------------------
bool img__setalpha(tobjectex* image, int32_t value);
bool img__alphathreshold(tobjectex* image, int32_t threshold);
// 32-bit images: pixels matching the key with another alpha get the alpha; true when any changed.
bool img__setkeyalpha(tobjectex* image, int32_t key, int32_t alpha, int32_t& count);
bool img__clearkeyalpha(tobjectex* image, int32_t key);
bool img__clearkeyalphacount(tobjectex* image, int32_t key, int32_t& count);
// Within the area: key pixels 0, others 255 (8-bit: value equal to the key's brightest channel);
// without a key everything 255; 24-bit images unchanged.
bool img__alphafromkey(tobjectex* image, int32_t key);
bool img__alphafromkeyarea(tobjectex* image, const tarea& area, int32_t key);

// ---- Copying and packing ------------------------------------------------------------------------------
bool img__copyalpha(tobjectex* source, tobjectex* dest);
// The destination must be at least as large as the source; fixed alpha -1 or rgb__none means none.
bool img__copyalphaex(tobjectex* source, tobjectex* dest, int32_t key, int32_t fixedalpha);
// One byte per pixel, rows from the top, into the buffer (sized width x height).
bool img__alphapack(tobjectex* image, tstrvar buffer);
bool img__alphapackex(tobjectex* image, tstrvar buffer, int32_t key);
// Back from such a buffer; pixels beyond its end take the default. With the flag 24-bit images take
// the bytes as grey and 8-bit images as values; without it only 32-bit images change.
bool img__alphaunpack(tobjectex* image, tstrvar buffer);
bool img__alphaunpackex(tobjectex* image, tstrvar buffer, uint8_t def, bool all);

// ---- Masks --------------------------------------------------------------------------------------------
// Builds an alpha mask (8- or 32-bit, at least as large as the image; a 24-bit mask is left alone;
// with no mask a 32-bit image's own alpha is the mask). Level -1..100: -1 copies the image's alpha;
// 0 key pixels 0 and others 255; 1 and 2 fixed near-key values; 3 or more a ramp by distance. Without
// a key the image's edges are feathered instead. Levels above 0 are smoothed. keycolour receives the
// resolved key as a colour value, or rgb__none.
bool img__makemask(tobjectex* image, tobjectex* mask, int32_t level, int32_t key, int32_t& keycolour);
bool img__makemaskex(tobjectex* image, tobjectex* mask, int32_t level, int32_t key, bool border,
                     int32_t& keycolour);
// One ring of a mask being built (width x height values, rows from the top): the outline of the
// rectangle left..right by top..bottom (its top and bottom rows, its left and right columns) takes
// the value clamped to 1..254; positions outside the mask are skipped. False, nothing written, for an
// empty rectangle (a ring inset past the middle of the image).
bool img__maskring(int32_t* mask, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, int32_t value);

// Whole-image and area operations shared by the formats, the alpha tools and the GUI: solid and
// gradient fills, alpha fills, the transparency checkerboard, mirroring, quarter-turn rotation, the
// automatic depth choice for TGA output, colour-key resolution, palette extraction with colour
// reduction, an eased ramp table and colour counting.
//
// Every routine works on any image class through the access layer, answers with a flag (or a count)
// and never raises. Areas are inclusive; area__max() stands for the whole image. Colours are colour
// values (red low); rgb__none (0x1FFFFFFF) means "leave unchanged" where a routine accepts it.
// 16-bit pixels are written packed: red in bits 0-4, green 5-9, blue 10-14 (each channel >> 3).
#pragma once
#include <cstdint>
#include <string>
#include "wendimg/image.h"
#include "wendroot/area.h"

// ---- Fills ------------------------------------------------------------------------------------------
bool img__fillcolor(tobjectex* image, int32_t colour);
bool img__fillgradientrect(tobjectex* image, const tarea& area, int32_t top, int32_t bottom);
// Row i of the clamped area (t..b, m rows) takes the mix o = (i - t + 1) / m of the two ends, rounded
// half to even. True also when nothing is drawn; false when the image is not 8, 16, 24 or 32 bits.
bool img__fillgradient(tobjectex* image, const tarea& area, int32_t top, int32_t bottom, int32_t topalpha,
                       int32_t bottomalpha);
bool img__fillrgba(tobjectex* image, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// 8 bits: the brightest channel; 16 bits: 0; 24 bits: b, g, r; 32 bits: b, g, r, a.
bool img__fillarea(tobjectex* image, const tarea& area, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
bool img__alphafill(tobjectex* image, uint8_t alpha);
bool img__alphafillarea(tobjectex* image, const tarea& area, uint8_t alpha);
// 7 x 7 squares of grey 140 and 190 (top-left 140), tinted: channel = (amount x c + (255 - amount) x
// grey) >> 8. Amount is taken within 0..255.
bool img__checkerboard(tobjectex* image, uint8_t r, uint8_t g, uint8_t b, int32_t amount);

// ---- Mirroring and rotation -------------------------------------------------------------------------
bool img__fliphorzarea(tobjectex* image, const tarea& area);
bool img__flipvertarea(tobjectex* image, const tarea& area);
bool img__fliphorz(tobjectex* image);
bool img__flipvert(tobjectex* image);
// -270..-181 -> 90, -180..-91 -> 180, -90..-1 -> 270; then 0..90 a quarter turn clockwise (0 counts
// as 90), 91..180 a half turn, 181..270 a quarter turn counter-clockwise; other angles: no change.
bool img__rotate(tobjectex* image, int32_t angle);

// ---- Depth choice -----------------------------------------------------------------------------------
// 8 for an 8-bit or grey opaque image, 24 for colour without alpha, 32 with alpha or when not valid.
int32_t img__tgaautobits(tobjectex* image);

// ---- Colour keys ------------------------------------------------------------------------------------
// Key 0 black, 255 red, 65,280 green, 16,711,680 blue, 16,777,215 white, -1 the top-left pixel, -2
// the first pixel of the bottom row, any other value its own red, green and blue bytes. The outs
// start at 255; -1 and -2 need an 8-, 24- or 32-bit image.
bool img__keycolorbytes(tobjectex* image, int32_t key, uint8_t& r, uint8_t& g, uint8_t& b);
int32_t img__keycolor(tobjectex* image, int32_t key);
int32_t img__keycolorif(tobjectex* image, int32_t key, bool flag);

// ---- Palette extraction -----------------------------------------------------------------------------
// Palette entries are blue, green, red; indexes 0..lastindex; entry 0 is the key colour. With the
// reduce flag the quantisation step grows (1, 2, ... 30, 40, ... 240) until the colours fit, and the
// pixels of the range are rewritten with their quantised colours (32-bit pixels keep their alpha).
bool img__makepalette(tobjectex* image, int32_t keycolour, int32_t wanted, int32_t unused, tcolor24* palette,
                      int32_t lastindex, int32_t& count, std::string& error);
bool img__makepaletteex(tobjectex* image, int32_t firstcol, int32_t colcount, int32_t keycolour, int32_t wanted,
                        int32_t unused, bool reduce, tcolor24* palette, int32_t lastindex, int32_t& count,
                        std::string& error);

// ---- Ramp table -------------------------------------------------------------------------------------
// Fills count entries (count within 0..lastindex + 1, at least 2) with an eased ramp between the two
// bounds; false for fewer than 2 entries.
bool img__featherramp(int32_t* table, int32_t lastindex, int32_t count, int32_t bound1, int32_t bound2,
                      bool ascending, bool invert);
long double img__degtorad(long double degrees);

// ---- Colour counting --------------------------------------------------------------------------------
// Distinct blue, green, red triples of an 8-, 24- or 32-bit image, counting up to 257; 0 when not valid.
int32_t img__countcolors(tobjectex* image);
// Exact distinct colours of the image (or of an area; with a mask of 8 or 24 bits at least as large
// as the image, only where the mask is non-zero, red byte for 24-bit masks).
int32_t img__uniquecolors(tobjectex* image);
int32_t img__uniquecolorsarea(const tarea& area, tobjectex* image, tobjectex* mask);
int32_t img__colorcensus(const tarea& area, tobjectex* image, tobjectex* mask);
int32_t img__uniquecolorscore(const tarea& area, tobjectex* image, tobjectex* mask);

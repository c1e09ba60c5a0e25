// Drawing run-length images straight from their streams onto a 24- or 32-bit destination, without
// decoding them into an image first. These are the members behind ops 114 (RLE6), 115 (RLE8) and
// 116 (RLE32) and the glyph drawer; they see the destination and the placement through the small
// records below, so the op routines, the glyph drawer and the image conversions share them.
//
// A run is decoded once into a level and premultiplied colour bytes; each of its pixels with a level
// above 0 then becomes d := (C x v) / 256 + ((255 - v) x d) / 256, colour bytes only (a 32-bit
// destination keeps its alpha). Levels: RLE6 tone offsets 1..11 x the feather factor, 12 and up
// (offset - 11) x 5; RLE8 values 1..10 x the feather factor, 11..255 themselves; RLE32 its alpha,
// 1..10 x the feather factor; all kept to their low byte. The blend and clipped members scale the
// level by the opacity, v := (v x o) / 256, the clipped one also at full opacity.
#pragma once
#include <cstdint>

#include "wendfast/rle.h"

struct tglyphid;

// Where the pixels go.
struct trledest {
  uint8_t* const* rows = nullptr;  // one address per destination row
  int32_t bits = 0;                // 24 or 32; anything else draws nothing
  int32_t clipleft = 0, clipright = -1, cliptop = 0, clipbottom = -1;  // inclusive, inside the surface
  uint8_t* const* maskrows = nullptr;  // 8-bit rows at least as large as the destination
  int32_t maskvalue = -1;              // -1: no mask; else a pixel is drawn only where its mask byte equals it
};

// How the image is laid on: its placement (inclusive; its size is normally the image's), colours in
// pixel form (blue in the low byte; RLE6 uses all four, RLE8 the first), opacity 1..255 and feather
// 0..4.
struct trleplace {
  int32_t left = 0, right = -1, top = 0, bottom = -1;
  uint32_t colours[4] = {0, 0, 0, 0};
  int32_t opacity = 255;
  int32_t feather = 0;
};

// What a draw did: the routine code it ran (0 when it drew nothing) and the pixels it counted (the
// image width for every row it started).
struct trleresult {
  int32_t code = 0;
  int64_t rows = 0;
  int64_t pixels = 0;
};

// Picks the member as the ops do: a placement inside the clip runs the opaque member at opacity 255
// and the blend member below it; a placement that only overlaps the clip runs the clipped member;
// otherwise nothing is drawn. The image must match the kind (6, 8 or 32).
trleresult fd__rledraw(const trleimage* image, const trledest& dest, const trleplace& place);

// The members themselves (start codes 6000/6100/6200, 2000/2100/2200, 5000/5100/5200; the variant
// code adds the destination bits and 1 with a mask).
trleresult fd__rle6opaque(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle6blend(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle6clipped(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle8opaque(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle8blend(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle8clipped(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle32opaque(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle32blend(const trleimage* image, const trledest& dest, const trleplace& place);
trleresult fd__rle32clipped(const trleimage* image, const trledest& dest, const trleplace& place);

// Ops 114, 115 and 116 on the current context: the source (an RLE6, RLE8 or RLE32 image) is laid at
// its source area on the destination, in colours 25-28 (RLE6), colour 25 (RLE8) or its own colours
// (RLE32), at the context's opacity, feather and mask. The run surface records what was drawn.
void fd__oprle6();
void fd__oprle8();
void fd__oprle32();
// The RLE8 path of the glyph drawer: draws a glyph at a placement on the current context as op 115
// would, with colour 25; fills the run surface. Nothing for an empty glyph or opacity 0.
void fd__drawrle8at(const tbasicrle8* glyph, int32_t left, int32_t top);
// As fd__drawrle8at for a font's glyph: through the current context's glyph keeper when it has one
// (glyphkeep.h).
void fd__drawglyphat(const tbasicrle8* glyph, const tglyphid& id, int32_t left, int32_t top);

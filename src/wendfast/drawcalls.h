// One-call drawing wrappers over the current context: each sets the registers it needs (always
// starting with mode 78: flips off, opacity 255, percent 100) and runs one op, optionally bracketed
// by a corner push and pop. They never select a context; the caller selects one first. Registers
// they set stay set afterwards.
//
// Rectangles: the destination clip, then the destination area. Colours are colour values (red in
// the low byte). Corner codes are fd__corner codes (60 none, 61 round, 62 one pixel; 63 all four,
// 64 top, 65 bottom). A corner bracket (a boolean flag) pushes the area's corners before the op and
// pops them after it; a corner choice (a flag that must equal 1) selects the two codes for the op's
// own use, else no shape. A noise flag gives the op the texture only while the sparkle level is on.
#pragma once
#include <cstdint>

#include "wendroot/area.h"
#include "wendroot/obj.h"
#include "wendroot/str8.h"

void fd__drawhighlight(const tarea& clip, const tarea& area);
void fd__drawhighlightround(const tarea& clip, const tarea& area, int32_t corner1, int32_t corner2, bool corners);
void fd__drawspectrum(const tarea& clip, const tarea& area, int32_t corner1, int32_t corner2, uint8_t corners);
void fd__drawthickframe(const tarea& clip, const tarea& area, int32_t thickness, int32_t colour, int32_t opacity,
                        int32_t corner1, int32_t corner2, bool noise, uint8_t corners);
void fd__drawbevel(const tarea& clip, const tarea& area, tstrvar recipe, int32_t bands, int32_t light, int32_t dark,
                   int32_t opacity, int32_t corner1, int32_t corner2, bool noise, uint8_t corners);
void fd__drawframe(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity);
void fd__drawframeround(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity, int32_t corner1,
                        int32_t corner2, bool noise, uint8_t corners);
void fd__drawfill(const tarea& clip, const tarea& area, int32_t colour);
void fd__drawfillround(const tarea& clip, const tarea& area, int32_t colour, int32_t corner1, int32_t corner2,
                       bool corners);
void fd__drawfillalpha(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity, int32_t corner1,
                       int32_t corner2, bool corners);
void fd__drawgradient(const tarea& clip, const tarea& area, int32_t top, int32_t bottom);
void fd__drawgradientround(const tarea& clip, const tarea& area, int32_t top, int32_t bottom, int32_t corner1,
                           int32_t corner2, bool corners);
void fd__drawgradient4(const tarea& clip, const tarea& area, int32_t colour25, int32_t colour26, int32_t colour27,
                       int32_t colour28, int32_t percent, int32_t opacity, int32_t corner1, int32_t corner2,
                       bool corners);

// Images: run-length images are drawn by their ops with the placement (x, y) in the source area and
// the clip as the destination area; any other image by op 110 into the box (x, y, its size). Nothing
// for nil.
void fd__drawimageex(const tarea& clip, tobjectex* image, int32_t x, int32_t y, int32_t colour25, int32_t colour26,
                     int32_t colour27, int32_t colour28, int32_t opacity, int32_t feather, bool hflip, bool vflip);
// One colour in all four registers and the GUI's "fontfeather" level.
void fd__drawimage(const tarea& clip, tobjectex* image, int32_t x, int32_t y, int32_t colour, int32_t opacity,
                   bool hflip, bool vflip);
// As fd__drawimageex for run-length images; any other image has its source area scaled into the
// box (x, y, width, height).
void fd__drawimagearea(const tarea& clip, tobjectex* image, const tarea& source, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t colour25, int32_t colour26, int32_t colour27, int32_t colour28,
                       int32_t opacity, int32_t feather, bool hflip, bool vflip);

// The alpha clamped to 0..255 at full strength (kind 1) or half strength (any other kind).
int32_t fd__alphascale(int32_t alpha, int32_t kind);

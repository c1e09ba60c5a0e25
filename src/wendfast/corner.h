// Corner shapes and the corner stack: a caller that wants rounded or cut corners pushes the corners
// of the area (which saves the destination pixels outside the corner outline), draws the plain
// rectangle and pops the stack (which paints the saved pixels back). Ops 100 to 104.
#pragma once
#include <cstdint>
#include <string>

#include "wendfast/context.h"

// The built-in records, made at engine start: no shape, the small and large round shapes (outline
// and mask records) and the one-pixel shape.
struct tfastcorners {
  trovovizacorner none;
  trovovizacorner smalloutline, smallmask;
  trovovizacorner largeoutline, largemask;
  trovovizacorner onepixel;
};
const tfastcorners& fd__corners();
void fd__cornersinit();

// Parses a shape text ('+' a cell, ' ' an empty cell, '/' or line feed the next row); always true.
bool fd__cornerfromtext(trovovizacorner& record, int32_t red, int32_t green, int32_t blue, const std::string& text);
// The mask of an outline: in each row the cells left of the first outline cell. Always true.
bool fd__cornerouter(const trovovizacorner& outline, trovovizacorner& mask);
void fd__cornerclear(trovovizacorner& record);
void fd__cornermarkred(trovovizacorner& record);

// Ops 100 (area corners), 101 (area corners, marked red), 102 (clip corners).
void fd__opcornerpush(int32_t code);
// Ops 103 (plain) and 104 (marked red).
void fd__opcornerpop(bool red);

// Saves one corner block of the destination at the area's left and top, mirrored by the flips.
void fd__cornersave(trovovizacontext& c, const trovovizasurface& s, trovovizacorner& record);
// Paints a record at the area's left and top; never outside the current destination surface.
void fd__cornerpaint(trovovizacontext& c, const trovovizacorner& record);

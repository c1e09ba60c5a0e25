// Text in a device context and the sizing rules that fit a picture into a box.
//
// The two text routines are thin calls of the layer's GDI text functions on a context the caller
// owns (usually a twinbmp's): they use whatever font, colours and background mode are selected in it.
// The three sizing routines keep a picture's aspect ratio; each raises the width and height to at
// least 1 first, rounds to nearest with ties to even and never answers a side below 1.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"

// The extent of the text in the context's font. The size is (0, 0) for a context of 0 or when the
// context cannot measure.
void img__textextent(HDC dc, const std::string& text, SIZE& size);

// Draws the text with its top-left corner at (x, y), clipped to the rectangle. Opaque output also
// fills the whole rectangle with the context's background colour first; transparent output leaves the
// rectangle as it is outside the text. False only for a context of 0 (the drawing's own result is not
// reported). In a 32-bit bitmap every pixel the output touches is left with alpha 0, as the platform's
// drawing leaves it; a caller that needs the pixels opaque sets their alpha afterwards.
bool img__textout(HDC dc, bool transparent, const RECT& cliprect, int32_t x, int32_t y, const std::string& text);

// Shrinks a size to fit into the box, never enlarging: a size that fits is returned unchanged.
void img__fitsize(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                  int32_t& outheight);
// Scales a size up or down to the largest size that fits into the box. A box side of 0 or less counts
// as a scale of 1 on that side; the smaller of the two scales wins.
void img__scaletofit(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                     int32_t& outheight);
// Scales a size to the smallest size that covers the box (box sides below 1 count as 1).
void img__scaletofill(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                      int32_t& outheight);

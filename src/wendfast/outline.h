// Outline ops: a one-pixel frame along the area's edges with the context's corner shape at all four
// corners. 117 in colour 25 (opaque or at the opacity), 121 coloured row by row with the two-part
// gradient, 118 concentric rings in the gradient table's colours (a bevel), 119 concentric rings in
// colour 25 (register 80 of them). Register 79 above 0 gives ops 117 and 121 the noise texture.
//
// The outline is laid over the whole area and every pixel is tested against the clip, the area and
// the mask; each outline pixel is visited once, in a fixed order (top corner rows, bottom corner
// rows, side pixels, top edge, bottom edge) that also fixes the noise sequence.
#pragma once

void fd__opframe();
void fd__opgradientround();
void fd__opbevel();
void fd__opthickframe();

// Ops that change pixels in place: 111 inverts the area, 112 highlights it (inverts, except pixels
// whose brightest channel lies in 90..140, which turn white), 113 draws colour 25 in dashes along
// each row (register 79 the dash length, register 80 the phase). None reads the opacity or writes a
// 32-bit destination's alpha.
#pragma once

void fd__opinvert();
void fd__ophighlight();
void fd__opdash();

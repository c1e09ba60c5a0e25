// TEP text pictures: a small palette picture written in printable characters only, read but never
// written. Every character outside comments carries a 6-bit value: "0"-"9" are 0-9, "A"-"Z" 10-35,
// "a"-"z" 36-61, "(" 62 and ")" 63; any other byte counts as 0. "{" and "}" open and close comments,
// which nest.
//
// The header is the marker "T" (characters before it are skipped), the mode (one digit 1 to 6: the
// bits per pixel, a palette of 2 to 64 entries), the width and the height (three digits each, lowest
// first), up to one four-digit colour value (red in the low byte) per palette entry, and "~". Only
// the first character of each field is checked for comments; the rest of a field is taken as it comes.
// Entries not given keep the default palette: black, red, yellow, green, blue, silver, grey, white,
// then black.
//
// After "~" each character gives 6, 3, 2 or 1 pixels (modes 1, 2, 3 and 4 to 6), lowest bits first,
// filling rows from the top-left; "'" starts and ends a passage that is skipped, and "#" ends the
// picture. The image is first filled with white of alpha 0, and pixels with the index of the very
// first pixel are not drawn.
#pragma once
#include <string>
#include "wendimg/image.h"
#include "wendroot/str8.h"

// Reads the picture into an existing 8-, 24- or 32-bit image, which takes the picture's size and keeps
// its depth. On failure the error text becomes "Data corrupt" (no valid header, or more pixels than
// six per character of the pixel part give, by over 65,536), "Out of memory"
// (beyond the library's image limits, refused before the image is sized) or "Task failed" (no buffer
// or no usable image); on success it is left as it was.
bool tep__read(tobjectex* image, tstrvar buffer, std::string& error);

// The header alone: true when it is valid (mode 1 to 6, width and height above 0, ended by "~").
bool tep__readheader(tstrvar buffer, int32_t& mode, int32_t& width, int32_t& height);

// Plugs the reader ("TEP") into the dispatcher.
void img__registertep();

// Regions as lists of disjoint rectangles (right and bottom exclusive), combined band by band:
// the clip of metafile playback and the regions its records name.
#pragma once
#include <vector>

#include "platform/win32.h"

// Combines two regions: 1 intersection, 2 union, 3 either but not both, 4 the first less the
// second, 5 the second alone. Rectangles of either may overlap; the answer's do not. A region of
// more than 65,536 rectangles is kept as its bounding box.
std::vector<RECT> mf__regionop(const std::vector<RECT>& a, const std::vector<RECT>& b, int op);

// What mf__regionop spends on two regions: the rectangles it keeps in hand over every band it
// steps through, each weighed by the sorting it takes.
double mf__regioncost(const std::vector<RECT>& a, const std::vector<RECT>& b);

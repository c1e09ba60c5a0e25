// Scale maps shared by the image library's area copy and the drawing engine: index lists that turn
// nearest-neighbour scaling into table look-ups, from a cache of 200 lists keyed by their arguments.
#pragma once
#include <cstdint>
#include "wendroot/list.h"

// A list of count entries (count below 1 counts as 1) in which entry j = first + trunc(j x span /
// max(count - 1, 1)), clamped into first..last (computed in 64 bits). A free cached list with the same
// arguments is handed out as it is; otherwise a free slot is refilled; when all slots are in use a new
// uncached list is made. Nil only when memory runs out. Give every list back with fd__scalemapfree.
tdynamicinteger* fd__scalemap(int32_t key, int32_t count, int32_t first, int32_t span, int32_t last);
// Gives a list back: a cached list's slot becomes free, an uncached list is freed. The variable
// becomes nil; nil is left alone.
void fd__scalemapfree(tdynamicinteger*& map);
// Cached lists in use (for diagnostics and tests).
int32_t fd__scalemapsinuse();
constexpr int32_t fd__scalemapcachesize = 200;

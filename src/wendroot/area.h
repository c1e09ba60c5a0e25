// Areas (rectangles with inclusive edges) and points. Edge arithmetic is plain 32-bit arithmetic
// and wraps.
#pragma once
#include <cstdint>

struct tarea {
  int32_t left;
  int32_t top;
  int32_t right;   // last column, inclusive
  int32_t bottom;  // last row, inclusive
  bool operator==(const tarea&) const = default;
};

struct tpoint {
  int32_t x;
  int32_t y;
  bool operator==(const tpoint&) const = default;
};

// The large edge value: 2,147,483,647 less 100,000.
inline constexpr int32_t area__big = 2147383647;

tarea area__make(int32_t left, int32_t top, int32_t right, int32_t bottom);
// (0, 0, -1, -1): the empty area, the result of every failed clip.
tarea area__nil();
tarea area__nilalt();
// (0, 0, 2147383647, 2147383647): the unlimited area.
tarea area__max();
// Sets (2147383647, 2147383647, -2147383648, -2147383648): invalid, the start of a bounding area.
void area__inverted(tarea& area);
bool area__valid(const tarea& area);
bool area__validalt(const tarea& area);
tpoint area__point(int32_t x, int32_t y);
tarea area__offset(const tarea& area, int32_t dx, int32_t dy);
tarea area__offsetex(const tarea& area, int32_t dx, int32_t dy, bool onlyifvalid);
tarea area__offsetvalid(const tarea& area, int32_t dx, int32_t dy);
// (left - n, top - n, right + n, bottom + n); validity not checked.
tarea area__grow(const tarea& area, int32_t n);
// Edge comparisons only; validity not checked.
bool area__contains(const tarea& outer, const tarea& inner);
bool area__within(const tarea& a, const tarea& b);
bool area__overlap(const tarea& a, const tarea& b);
// False for every point of an invalid area.
bool area__haspoint(const tarea& area, int32_t x, int32_t y);
bool area__haspointrec(const tarea& area, const tpoint& point);
// The part of b inside a; (0, 0, -1, -1) when none.
tarea area__intersect(const tarea& a, const tarea& b);
// Merges overlapping areas among the first count entries in place and compacts them; count becomes
// the number kept. The array must hold at least count areas.
void area__mergelist(tarea* areas, int32_t& count);

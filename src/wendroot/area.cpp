/*
 * Computes with rectangles whose right and bottom edges belong to them. The overlap and
 * containment tests compare edges alone, so the routines that need a real area test validity as
 * well. Clipping and list merging are built on those tests, and a clip with no result comes back
 * as the nil area.
 */
#include "wendroot/area.h"

#include "wendroot/num.h"

namespace {
// Edge arithmetic is plain 32-bit arithmetic: it wraps.
inline int32_t wadd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wsub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
}  // namespace

tarea area__make(int32_t left, int32_t top, int32_t right, int32_t bottom) { return tarea{left, top, right, bottom}; }
tarea area__nil() { return tarea{0, 0, -1, -1}; }
tarea area__nilalt() { return tarea{0, 0, -1, -1}; }
// The gap of 100,000 below the 32-bit limit lets this area move or grow by up to that much without
// its right and bottom edges wrapping.
tarea area__max() { return tarea{0, 0, area__big, area__big}; }
void area__inverted(tarea& area) { area = tarea{area__big, area__big, -area__big - 1, -area__big - 1}; }

bool area__valid(const tarea& a) { return a.left <= a.right && a.top <= a.bottom; }
bool area__validalt(const tarea& a) { return area__valid(a); }

tpoint area__point(int32_t x, int32_t y) { return tpoint{x, y}; }

tarea area__offset(const tarea& a, int32_t dx, int32_t dy) {
  return tarea{wadd(a.left, dx), wadd(a.top, dy), wadd(a.right, dx), wadd(a.bottom, dy)};
}

tarea area__offsetex(const tarea& a, int32_t dx, int32_t dy, bool onlyifvalid) {
  // Keeps an empty area recognisable: the nil area moved by 10 would otherwise become (10, 10, 9,
  // 9), which no longer equals area__nil.
  if (onlyifvalid && !area__valid(a)) return a;
  return area__offset(a, dx, dy);
}

tarea area__offsetvalid(const tarea& a, int32_t dx, int32_t dy) { return area__offsetex(a, dx, dy, true); }

tarea area__grow(const tarea& a, int32_t n) {
  return tarea{wsub(a.left, n), wsub(a.top, n), wadd(a.right, n), wadd(a.bottom, n)};
}

bool area__contains(const tarea& outer, const tarea& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

bool area__within(const tarea& a, const tarea& b) { return area__contains(b, a); }

bool area__overlap(const tarea& a, const tarea& b) {
  // Sharing one edge counts: columns 0 to 9 overlap columns 9 to 20, but not 10 to 20.
  return b.right >= a.left && a.right >= b.left && b.bottom >= a.top && a.bottom >= b.top;
}

bool area__haspoint(const tarea& a, int32_t x, int32_t y) {
  return area__valid(a) && a.left <= x && x <= a.right && a.top <= y && y <= a.bottom;
}

bool area__haspointrec(const tarea& a, const tpoint& p) { return area__haspoint(a, p.x, p.y); }

tarea area__intersect(const tarea& a, const tarea& b) {
  // Overlap must be settled before clamping. Clamping columns 20 to 30 into 0 to 9 would give 9 to
  // 9, a valid strip that is not in both areas.
  if (!area__overlap(a, b) || !area__valid(a) || !area__valid(b)) return area__nil();
  const tarea r{num__clamp(b.left, a.left, a.right), num__clamp(b.top, a.top, a.bottom),
                num__clamp(b.right, a.left, a.right), num__clamp(b.bottom, a.top, a.bottom)};
  return area__valid(r) ? r : area__nil();
}

void area__mergelist(tarea* areas, int32_t& count) {
  if (count < 1 || !areas) return;
  // Widen every area by each area it overlaps, pass after pass, until nothing changes.
  bool changed = true;
  // Overlap spreads along chains: columns 0-4, 4-8 and 8-12 on the same rows all become 0-12.
  // Edges only move outward and never past the list's extremes, so the passes end.
  while (changed) {
    changed = false;
    for (int32_t q = 0; q < count; ++q) {
      tarea& aq = areas[q];
      for (int32_t r = 0; r < count; ++r) {
        const tarea ar = areas[r];
        if (!area__overlap(ar, aq)) continue;
        if (ar.left < aq.left) aq.left = ar.left, changed = true;
        if (ar.top < aq.top) aq.top = ar.top, changed = true;
        if (ar.right > aq.right) aq.right = ar.right, changed = true;
        if (ar.bottom > aq.bottom) aq.bottom = ar.bottom, changed = true;
      }
    }
  }
  // Keep each area not within one already kept, moved to the front in order.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const tarea a = areas[i];
    bool inside = false;
    // Areas widened to the same rectangle lie within each other, so the first stays and its
    // duplicates go.
    for (int32_t k = 0; k < kept && !inside; ++k) inside = area__within(a, areas[k]);
    if (!inside) areas[kept++] = a;
  }
  count = kept;
}

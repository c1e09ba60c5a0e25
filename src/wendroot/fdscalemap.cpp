// Scale-map cache.
#include "wendroot/fdscalemap.h"

#include <unordered_map>
#include <vector>

namespace {

struct slot {
  tdynamicinteger* list = nullptr;  // made on first use
  bool used = false;
  bool filled = false;
  // The arguments the list was filled with; they mean something only while `filled` is set.
  int32_t key = 0, count = 0, first = 0, span = 0, last = 0;
};

struct cache {
  std::vector<slot> slots;
  std::unordered_map<const tdynamicinteger*, int32_t> slotof;
  int32_t inuse = 0;
  cache() : slots(fd__scalemapcachesize) {}
};

// Lives for the whole process, so lists handed out are never freed during static destruction.
cache& c() {
  static cache* s = new cache;
  return *s;
}

// Value j is first + j * span / (count - 1), kept within first..last. With count 5, first 10, span
// 100 and last 100 the list is 10, 35, 60, 85, 100, the final 110 being capped.
bool fill(tdynamicinteger* list, int32_t count, int32_t first, int32_t span, int32_t last) {
  if (list->capacity < count && !list->makeroom(count - 1)) return false;
  if (!list->setcount(count) || list->count != count || !list->value) return false;
  // A list of one entry would otherwise divide by zero.
  const int64_t div = count - 1 > 1 ? count - 1 : 1;
  for (int32_t j = 0; j < count; ++j) {
    int64_t v = int64_t(first) + int64_t(j) * span / div;  // C++ division truncates toward zero
    if (v > last) v = last;
    if (v < first) v = first;
    list->value[j] = static_cast<int32_t>(v);
  }
  return true;
}

}  // namespace

tdynamicinteger* fd__scalemap(int32_t key, int32_t count, int32_t first, int32_t span, int32_t last) {
  try {
    if (count < 1) count = 1;
    cache& s = c();
    // A free list made with the same arguments is handed out as it is.
    int32_t freeslot = -1;
    // The scan goes on past the first free slot, since a later one may hold a matching list; lists
    // in use are skipped, so a second request with equal arguments gets its own. A match is not
    // recomputed, so borrowers must leave the values unchanged.
    for (int32_t i = 0; i < fd__scalemapcachesize; ++i) {
      slot& e = s.slots[i];
      if (e.used) continue;
      if (e.filled && e.key == key && e.count == count && e.first == first && e.span == span && e.last == last) {
        e.used = true;
        ++s.inuse;
        return e.list;
      }
      if (freeslot < 0) freeslot = i;
    }
    if (freeslot >= 0) {
      slot& e = s.slots[freeslot];
      if (!e.list) {
        e.list = obj__make<tdynamicinteger>();
        if (!e.list) return nullptr;
        s.slotof[e.list] = freeslot;
      }
      // Cleared before the refill: if that fails, the slot stays free and its half-written list
      // cannot match the old arguments.
      e.filled = false;
      if (!fill(e.list, count, first, span, last)) return nullptr;
      e.filled = true;
      e.key = key;
      e.count = count;
      e.first = first;
      e.span = span;
      e.last = last;
      e.used = true;
      ++s.inuse;
      return e.list;
    }
    // Every cached list is out: an uncached one.
    tdynamicinteger* list = obj__make<tdynamicinteger>();
    if (!list) return nullptr;
    if (!fill(list, count, first, span, last)) {
      obj__freeandnil(list);
      return nullptr;
    }
    return list;
  } catch (...) {
    return nullptr;
  }
}

void fd__scalemapfree(tdynamicinteger*& map) {
  if (!map) return;
  try {
    cache& s = c();
    // The pointer alone tells a cached list, which keeps its contents for a later match, from an
    // extra one, which is freed.
    auto it = s.slotof.find(map);
    if (it != s.slotof.end()) {
      slot& e = s.slots[it->second];
      if (e.used) {
        e.used = false;
        --s.inuse;
      }
      map = nullptr;
      return;
    }
    obj__freeandnil(map);
  } catch (...) {
  }
  map = nullptr;
}

int32_t fd__scalemapsinuse() { return c().inuse; }

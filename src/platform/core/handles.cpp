#include "platform/core/handles.h"

#include <mutex>
#include <vector>

namespace {

// Open addressing on the handle value: values are handed out in steps of four, so consecutive
// handles fall in consecutive slots and an entry costs no allocation of its own. Removal shifts
// the entries after it back, so no tombstones build up in a long run.
struct table {
  std::mutex lock;
  std::vector<uintptr_t> keys;  // 0 marks a free slot
  std::vector<std::shared_ptr<plat__object>> items;
  size_t count = 0;
  uintptr_t next = 0x100;  // low values stay free for pseudo and fixed handles

  size_t mask() const { return keys.size() - 1; }
  size_t home(uintptr_t v) const { return (v >> 2) & mask(); }

  size_t find(uintptr_t v) const {
    if (keys.empty()) return SIZE_MAX;
    for (size_t i = home(v);; i = (i + 1) & mask()) {
      if (keys[i] == v) return i;
      if (keys[i] == 0) return SIZE_MAX;
    }
  }

  void put(uintptr_t v, std::shared_ptr<plat__object> obj) {
    size_t i = home(v);
    while (keys[i] != 0) i = (i + 1) & mask();
    keys[i] = v;
    items[i] = std::move(obj);
    ++count;
  }

  void grow() {
    std::vector<uintptr_t> oldkeys(keys.empty() ? 64 : keys.size() * 2, 0);
    std::vector<std::shared_ptr<plat__object>> olditems(oldkeys.size());
    oldkeys.swap(keys);
    olditems.swap(items);
    count = 0;
    for (size_t i = 0; i < oldkeys.size(); ++i)
      if (oldkeys[i] != 0) put(oldkeys[i], std::move(olditems[i]));
  }

  // Empties slot `i` and moves later entries of the same run back into the gap.
  void erase(size_t i) {
    keys[i] = 0;
    items[i].reset();
    --count;
    for (size_t j = (i + 1) & mask(); keys[j] != 0; j = (j + 1) & mask()) {
      const size_t h = home(keys[j]);
      // The entry at j may fill the gap at i unless its home lies cyclically in (i, j].
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      keys[i] = keys[j];
      items[i] = std::move(items[j]);
      keys[j] = 0;
      i = j;
    }
  }
};

table& handles() {
  static table t;
  return t;
}

}  // namespace

uintptr_t plat__handleadd(std::shared_ptr<plat__object> obj) {
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  if (t.next >= 0x7FFFFFFF) return 0;
  if ((t.count + 1) * 2 > t.keys.size()) t.grow();
  uintptr_t v = t.next;
  t.next += 4;  // keep the two low bits clear, as Windows handles do
  t.put(v, std::move(obj));
  return v;
}

std::shared_ptr<plat__object> plat__handleget(uintptr_t value) {
  if (value == 0) return nullptr;
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  const size_t i = t.find(value);
  return i == SIZE_MAX ? nullptr : t.items[i];
}

bool plat__handleremove(uintptr_t value) {
  if (value == 0) return false;
  std::shared_ptr<plat__object> keep;  // released outside the lock
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  const size_t i = t.find(value);
  if (i == SIZE_MAX) return false;
  keep = std::move(t.items[i]);
  t.erase(i);
  return true;
}

size_t plat__handlecount() {
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  return t.count;
}

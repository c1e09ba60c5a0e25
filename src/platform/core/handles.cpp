#include "platform/core/handles.h"

#include <mutex>
#include <unordered_map>

namespace {
struct table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<plat__object>> items;
  uintptr_t next = 0x100;  // low values stay free for pseudo and fixed handles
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
  uintptr_t v = t.next;
  t.next += 4;  // keep the two low bits clear, as Windows handles do
  t.items.emplace(v, std::move(obj));
  return v;
}

std::shared_ptr<plat__object> plat__handleget(uintptr_t value) {
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.items.find(value);
  return it == t.items.end() ? nullptr : it->second;
}

bool plat__handleremove(uintptr_t value) {
  std::shared_ptr<plat__object> keep;  // released outside the lock
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.items.find(value);
  if (it == t.items.end()) return false;
  keep = std::move(it->second);
  t.items.erase(it);
  return true;
}

size_t plat__handlecount() {
  auto& t = handles();
  std::lock_guard<std::mutex> g(t.lock);
  return t.items.size();
}

/*
 * Keeps one process-wide list of CLSID and factory pairs, searched in order under a mutex.
 */
#include "platform/core/comclasses.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {
struct entry {
  CLSID clsid;
  plat__classfactory factory;
};
// Built on first use, so static objects in other source files can register whatever the order of
// initialization.
std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::vector<entry>& classes() {
  static std::vector<entry> v;
  return v;
}
}  // namespace

void plat__comregisterclass(const CLSID& clsid, plat__classfactory factory) {
  std::lock_guard<std::mutex> g(lock());
  for (auto& e : classes())
    if (std::memcmp(&e.clsid, &clsid, sizeof(CLSID)) == 0) {
      // Registering a CLSID again replaces its factory, so the list holds no duplicates.
      e.factory = factory;
      return;
    }
  classes().push_back({clsid, factory});
}

plat__classfactory plat__comfindclass(const CLSID& clsid) {
  std::lock_guard<std::mutex> g(lock());
  for (auto& e : classes())
    if (std::memcmp(&e.clsid, &clsid, sizeof(CLSID)) == 0) return e.factory;
  return nullptr;
}

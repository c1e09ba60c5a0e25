/*
 * Keeps two countdowns of allocation failures and an optional hook, all atomics, so allocators on
 * different threads can ask without a lock.
 */
#include "platform/core/testing_memory.h"

#include <atomic>

namespace {
std::atomic<int> g_heapfails{0};
std::atomic<int> g_globalfails{0};
std::atomic<void (*)()> g_onblockfree{nullptr};

bool takeone(std::atomic<int>& n) {
  int v = n.load();
  while (v > 0) {
    // A failed exchange reloads v, so racing threads never take the count below zero.
    if (n.compare_exchange_weak(v, v - 1)) return true;
  }
  return false;
}
}  // namespace

void plat__testfailheap(int count) { g_heapfails.store(count > 0 ? count : 0); }
void plat__testfailglobal(int count) { g_globalfails.store(count > 0 ? count : 0); }
bool plat__heapmustfail() { return takeone(g_heapfails); }
bool plat__globalmustfail() { return takeone(g_globalfails); }
void plat__testonblockfree(void (*hook)()) { g_onblockfree.store(hook); }
void plat__blockfreeing() {
  if (auto hook = g_onblockfree.load(std::memory_order_relaxed)) hook();
}

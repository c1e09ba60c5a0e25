/*
 * Keeps one hook set under a mutex and hands out copies, so hooks run unlocked.
 */
#include "wendwin2/hooks.h"

#include <mutex>

namespace {
std::mutex g_lock;
win__apphooks g_hooks;
}  // namespace

win__apphooks win__getapphooks() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_hooks;
}

void win__setapphooks(const win__apphooks& hooks) {
  std::lock_guard<std::mutex> g(g_lock);
  g_hooks = hooks;
}

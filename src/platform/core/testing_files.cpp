/*
 * Holds the test overrides that the file layer asks about: armed failures, a write budget, an
 * executable path and a spawn function. One mutex guards them, while two atomic flags mirror
 * whether a failure or a write limit is set, so an unarmed query returns before locking. The live
 * file count is a separate atomic.
 */
#include "platform/core/testing_files.h"

#include <atomic>
#include <mutex>

namespace {
struct armed {
  std::string function;
  DWORD error;
  int count;
  std::string namepart;
};
std::mutex g_lock;
std::vector<armed> g_armed;
// Set while anything is armed, so the calls of a normal run ask without taking the lock.
std::atomic<bool> g_anyarmed{false};
bool g_writelimited = false;
std::atomic<bool> g_anywritelimit{false};
uint64_t g_writeleft = 0;
DWORD g_writeerror = 0;
std::atomic<long long> g_files{0};
std::string g_exepath;
std::function<bool(const std::vector<std::string>&)> g_spawn;
}  // namespace

// A count of zero or less arms nothing. Repeated calls add entries instead of replacing earlier
// ones.
void plat__testfail(const std::string& function, DWORD error, int count, const std::string& namepart) {
  std::lock_guard<std::mutex> g(g_lock);
  if (count > 0) g_armed.push_back({function, error, count, namepart});
  g_anyarmed.store(!g_armed.empty(), std::memory_order_release);
}

void plat__testfailwriteafter(uint64_t bytes, DWORD error) {
  std::lock_guard<std::mutex> g(g_lock);
  g_writelimited = true;
  g_anywritelimit.store(true, std::memory_order_release);
  g_writeleft = bytes;
  g_writeerror = error;
}

// Leaves the executable path, the spawn function and the file count alone.
void plat__testfailreset() {
  std::lock_guard<std::mutex> g(g_lock);
  g_armed.clear();
  g_anyarmed.store(false, std::memory_order_release);
  g_writelimited = false;
  g_anywritelimit.store(false, std::memory_order_release);
}

size_t plat__testopenfiles() { return (size_t)g_files.load(); }

void plat__testsetexepath(const std::string& linuxpath) {
  std::lock_guard<std::mutex> g(g_lock);
  g_exepath = linuxpath;
}

void plat__testshellspawn(std::function<bool(const std::vector<std::string>& argv)> spawn) {
  std::lock_guard<std::mutex> g(g_lock);
  g_spawn = std::move(spawn);
}

// The earliest armed entry that matches wins, and only its count goes down.
bool plat__filemustfail(const char* function, std::string_view name, DWORD& error) {
  if (!g_anyarmed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> g(g_lock);
  for (size_t i = 0; i < g_armed.size(); ++i) {
    armed& a = g_armed[i];
    if (a.function != function) continue;
    if (!a.namepart.empty() && name.find(a.namepart) == std::string_view::npos) continue;
    // Copied before the erase below, which ends the life of the entry a refers to.
    error = a.error;
    if (--a.count <= 0) g_armed.erase(g_armed.begin() + (long)i);
    g_anyarmed.store(!g_armed.empty(), std::memory_order_release);
    return true;
  }
  return false;
}

uint64_t plat__filewriteallowance(uint64_t want, DWORD& error) {
  if (!g_anywritelimit.load(std::memory_order_acquire)) return want;
  std::lock_guard<std::mutex> g(g_lock);
  // Asked again under the lock, since another thread may have used up the limit after the first
  // look.
  if (!g_writelimited) return want;
  // With 10 bytes left, a write of 4 passes and leaves 6; a following write of 8 gets 6 and the
  // error. A write that exactly uses up the budget still succeeds.
  if (want <= g_writeleft) {
    g_writeleft -= want;
    return want;
  }
  uint64_t n = g_writeleft;
  g_writeleft = 0;
  g_writelimited = false;  // one failure per arming
  g_anywritelimit.store(false, std::memory_order_release);
  error = g_writeerror;
  return n;
}

void plat__fileobjectcount(int delta) { g_files += delta; }

std::string plat__testexepath() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_exepath;
}

// Hands out a copy, so the function can run after the lock is released.
std::function<bool(const std::vector<std::string>&)> plat__testspawner() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_spawn;
}

#include "platform/core/process.h"

#include <mutex>
#include <vector>

namespace {
std::mutex g_lock;
std::vector<std::string> g_args;
}  // namespace

void plat__setargs(int argc, char** argv) {
  std::lock_guard<std::mutex> g(g_lock);
  g_args.clear();
  for (int i = 0; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}

int plat__argcount() {
  std::lock_guard<std::mutex> g(g_lock);
  return (int)g_args.size();
}

std::string plat__arg(int index) {
  std::lock_guard<std::mutex> g(g_lock);
  if (index < 0 || index >= (int)g_args.size()) return {};
  return g_args[index];
}

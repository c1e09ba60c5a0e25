#include "platform/core/process.h"

#include "platform/core/codepage.h"
#include "platform/core/pathmap.h"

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
  // Parameter 0 is the program in its mapped form ("C:\...").
  if (index == 0) return plat__exepath();
  std::string raw;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (index < 0 || index >= (int)g_args.size()) return {};
    raw = g_args[index];
  }
  // Parameters are 1252 text where they map wholly; anything else passes as its raw bytes.
  std::string text;
  return plat__utf8to1252(raw, text) ? text : raw;
}

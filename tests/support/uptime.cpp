// TW_TEST_UPTIME=<seconds>: every test program reads the layer's real performance counter as on a
// machine that booted that many seconds ago, so a test that leans on the machine's uptime fails on
// any machine, not just on one that has just started. Runs before main; every test program links
// this file (tests/support's library names its symbol as needed).
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/testing_clock.h"

namespace {

int setuptime() {
  const char* text = std::getenv("TW_TEST_UPTIME");
  if (!text || !*text) return 0;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != 0 || seconds < 0 || seconds > 100LL * 365 * 86400) {
    std::fprintf(stderr, "TW_TEST_UPTIME: \"%s\" is not a number of seconds\n", text);
    std::exit(2);
  }
  plat__testsetuptime(seconds);
  return 1;
}

}  // namespace

extern "C" const int tw__uptimeknob = setuptime();

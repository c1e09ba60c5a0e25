#include "platform/core/signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

std::atomic<bool> g_pending{false};
std::atomic<int> g_fd{-1};

// Only async-signal-safe work: a flag and a write to the wake descriptor.
void onsignal(int) {
  const int saved = errno;
  g_pending.store(true);
  const int fd = g_fd.load();
  if (fd >= 0) {
    const uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
  }
  errno = saved;
}

}  // namespace

void plat__signalsinstall() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0) continue;
      // Ignored by whoever started us, or already someone's: left as it is.
      if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = &onsignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;  // file work on other threads goes on; waits still wake
      sigaction(sig, &sa, nullptr);
    }
  });
}

bool plat__signaltake() { return g_pending.load(std::memory_order_relaxed) && g_pending.exchange(false); }

void plat__signaldrain() {
  const int fd = g_fd.load();
  uint64_t drained;
  while (fd >= 0 && read(fd, &drained, sizeof drained) > 0) {
  }
}

int plat__signalfd() { return g_fd.load(); }

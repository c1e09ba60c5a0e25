#include "platform/core/testing_clock.h"

#include <time.h>

#include <mutex>

#include "platform/kernel32/kernel32_system.h"

namespace {
struct fakeclock {
  std::mutex lock;
  bool hascounter = false;
  int64_t counter = 0;
  // What the real counter reads: the monotonic clock less `base`, plus `offset` (both in ticks;
  // the offset only grows, so the counter never runs backwards on clearing).
  int64_t base = 0;
  int64_t offset = 0;
  bool haslocal = false;
  SYSTEMTIME local{};
};
fakeclock& fake() {
  static fakeclock f;
  return f;
}

int64_t saturatedsum(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) r = b < 0 ? INT64_MIN : INT64_MAX;
  return r;
}

int64_t monotonicticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * plat__counterfrequency + ts.tv_nsec / 100;
}

// The real counter; the caller holds the lock.
int64_t realcounter(const fakeclock& f, int64_t monotonic) {
  return saturatedsum(monotonic - f.base, f.offset);
}

}  // namespace

void plat__testsetcounter(int64_t ticks) {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().hascounter = true;
  fake().counter = ticks;
}

void plat__testadvancecounter(int64_t ticks) {
  std::lock_guard<std::mutex> g(fake().lock);
  fakeclock& f = fake();
  if (!f.hascounter) f.counter = realcounter(f, monotonicticks());
  f.hascounter = true;
  f.counter = saturatedsum(f.counter, ticks);
}

void plat__testclearcounter() {
  std::lock_guard<std::mutex> g(fake().lock);
  fakeclock& f = fake();
  if (!f.hascounter) return;
  f.hascounter = false;
  // counter = monotonic - base + offset, with the offset raised so it answers at least the last fake.
  const int64_t plain = monotonicticks() - f.base;
  int64_t need = 0;
  if (__builtin_sub_overflow(f.counter, plain, &need)) need = f.counter < 0 ? INT64_MIN : INT64_MAX;
  if (need > f.offset) f.offset = need;
}

void plat__testsetuptime(int64_t seconds) {
  std::lock_guard<std::mutex> g(fake().lock);
  if (seconds < 0) seconds = 0;
  fake().base = monotonicticks() - seconds * plat__counterfrequency;
}

int64_t plat__counterreading() {
  const int64_t monotonic = monotonicticks();
  std::lock_guard<std::mutex> g(fake().lock);
  const fakeclock& f = fake();
  return f.hascounter ? f.counter : realcounter(f, monotonic);
}

void plat__testsetlocaltime(const SYSTEMTIME& st) {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().haslocal = true;
  fake().local = st;
}

void plat__testclearlocaltime() {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().haslocal = false;
}

bool plat__fakelocaltime(SYSTEMTIME* st) {
  std::lock_guard<std::mutex> g(fake().lock);
  if (fake().haslocal) *st = fake().local;
  return fake().haslocal;
}

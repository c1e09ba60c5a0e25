#include "platform/core/testing_clock.h"

#include <mutex>

namespace {
struct fakeclock {
  std::mutex lock;
  bool hascounter = false;
  int64_t counter = 0;
  bool haslocal = false;
  SYSTEMTIME local{};
};
fakeclock& fake() {
  static fakeclock f;
  return f;
}
}  // namespace

void plat__testsetcounter(int64_t ticks) {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().hascounter = true;
  fake().counter = ticks;
}

void plat__testadvancecounter(int64_t ticks) {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().hascounter = true;
  fake().counter += ticks;
}

void plat__testclearcounter() {
  std::lock_guard<std::mutex> g(fake().lock);
  fake().hascounter = false;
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

bool plat__fakecounter(int64_t* ticks) {
  std::lock_guard<std::mutex> g(fake().lock);
  if (fake().hascounter) *ticks = fake().counter;
  return fake().hascounter;
}

bool plat__fakelocaltime(SYSTEMTIME* st) {
  std::lock_guard<std::mutex> g(fake().lock);
  if (fake().haslocal) *st = fake().local;
  return fake().haslocal;
}

// Fake clock for tests: while set, QueryPerformanceCounter and GetLocalTime answer the given
// values instead of the real clocks. Waits, Sleep and multimedia timers keep the real clock.
#pragma once
#include <cstdint>
#include "platform/win32_base.h"

// Performance counter in its own ticks (10,000,000 per second).
void plat__testsetcounter(int64_t ticks);
void plat__testadvancecounter(int64_t ticks);
void plat__testclearcounter();
// The real counter reads as on a machine that booted `seconds` ago (tests/support sets it at start
// from TW_TEST_UPTIME, before anything reads the counter).
void plat__testsetuptime(int64_t seconds);
void plat__testsetlocaltime(const SYSTEMTIME& st);
void plat__testclearlocaltime();

// Read by QueryPerformanceCounter: the counter in ticks, the fake value while one is set, else the
// monotonic clock as the hooks above shift it.
int64_t plat__counterreading();
// Read by GetLocalTime: true and the fake value while one is set.
bool plat__fakelocaltime(SYSTEMTIME* st);

// Fake clock for tests: while set, QueryPerformanceCounter and GetLocalTime answer the given
// values instead of the real clocks. Waits, Sleep and multimedia timers keep the real clock.
#pragma once
#include <cstdint>
#include "platform/win32_base.h"

// Performance counter in its own ticks (10,000,000 per second). A set may go anywhere. Clearing
// never takes the counter back: from then on it reads the real counter moved on by an offset,
// kept to the end of the process, that makes it go on from the last fake value when that was
// ahead (saturating at the top of the range). What the code under test stored as a due time on
// the fake clock so stays in the past or the near future.
void plat__testsetcounter(int64_t ticks);
// Moves the fake counter on; without one set, it starts from the counter's present reading.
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

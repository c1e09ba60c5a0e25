// Fake clock for tests: while set, QueryPerformanceCounter and GetLocalTime answer the given
// values instead of the real clocks. Waits, Sleep and multimedia timers keep the real clock.
#pragma once
#include <cstdint>
#include "platform/win32_base.h"

// Performance counter in its own ticks (10,000,000 per second).
void plat__testsetcounter(int64_t ticks);
void plat__testadvancecounter(int64_t ticks);
void plat__testclearcounter();
void plat__testsetlocaltime(const SYSTEMTIME& st);
void plat__testclearlocaltime();

// Read by the layer's clock functions: true and the fake value while one is set.
bool plat__fakecounter(int64_t* ticks);
bool plat__fakelocaltime(SYSTEMTIME* st);

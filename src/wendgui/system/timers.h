// The GUI's process-wide timer table: 200 slots of (owner, callback, interval, next due, running),
// polled by the shell's housekeeping on every main-loop turn, so every callback runs on the main
// thread. The same poll keeps the process priority in line with boost requests and re-checks the
// cursor size every 10 seconds.
#pragma once
#include <cstdint>

#include "wendroot/obj.h"

using gui__timerproc = tdelegate<void(tobjectex*)>;

constexpr int32_t gui__timerslots = 200;

bool gui__timeradd(const void* owner, int64_t interval, const gui__timerproc& callback);
bool gui__timerset(const void* owner, int64_t interval, const gui__timerproc& callback);
bool gui__timerremove(const void* owner, const gui__timerproc& callback);
void gui__runtimers();
void gui__boostpriority();
bool gui__isboosted();
void gui__checkpriority();

// Unit start: every slot empty, next due now; timers enabled, the poll not shut down.
void gui__cleartimers();
// Unit stop clears it; the poll's shut-down also does.
void gui__settimersenabled(bool on);
bool gui__timersenabled();
// Slots in use (tests and diagnostics).
int32_t gui__timercount();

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

// Rest: a callback may say while it runs that it has nothing to do before `until` unless something
// else happens in the program. The idle loop then sleeps up to `until` instead of waking at the
// slot's next due time, and the turns the loop takes meanwhile for other work pass the slot by;
// any activity (gui__noteactivity) ends the rest at once, and so does a call with `until` 0 (from
// inside the callback: it takes no rest).
void gui__timerrest(const void* owner, const gui__timerproc& callback, int64_t until);
// Activity: rises with every input or message the GUI sees, every turn on which the loop took
// something in, and every timer callback that took no rest. Time-driven work that only looks for
// changes has nothing to find while it stays the same.
void gui__noteactivity();
uint64_t gui__activity();
// The clock time (time__ms64cached) of the last rise.
int64_t gui__lastactivity();
// The turn the table last asked the main loop for (INT64_MAX: none).
int64_t gui__timerturn();

// Unit start: every slot empty, next due now; timers enabled, the poll not shut down; no boost,
// the priority and cursor checks due.
void gui__cleartimers();
// Unit stop clears it; the poll's shut-down also does.
void gui__settimersenabled(bool on);
bool gui__timersenabled();
// Slots in use (tests and diagnostics).
int32_t gui__timercount();

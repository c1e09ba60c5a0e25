// Multimedia timers: one timer thread for every timer of the process, waking at absolute
// deadlines on the monotonic clock. Periodic timers keep their phase (start + k * period); periods
// missed while a callback ran long are skipped, never made up in a burst. Callbacks run one at a
// time on the timer thread. timeKillEvent returns only once a running callback of that timer has
// ended (unless it is called from inside that callback).
#pragma once
#include "platform/win32.h"

namespace winmm {
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent);
MMRESULT timeKillEvent(UINT uTimerID);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
DWORD timeGetTime();
MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
}  // namespace winmm

// Periods begun with timeBeginPeriod and not yet ended (bookkeeping; diagnostics and tests).
UINT plat__timerperiodsactive();
// Timers armed and not yet killed or expired.
size_t plat__timercount();

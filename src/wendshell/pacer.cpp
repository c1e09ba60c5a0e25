// The loop pacer and the flag waits.
#include "wendshell/pacer.h"

#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendwin/wendwin.h"

void thread__setevent(HANDLE event) {
  if (event) win____SetEvent(event);
}

void thread__timerproc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  if (user) thread__setevent(reinterpret_cast<HANDLE>(user));
}

void tstophere::create() {
  tobjectex::create();
  if (classis("tstophere")) track__add(track__other, 1);
  selfrepair = true;
  closed = false;
  event = nullptr;
  repairdeadline = 0;
  timer = 0;
  interval = 0;
  lastwaitkind = 0;
  newevent();
}

void tstophere::destroy() {
  try {
    close();
    setinterval(0);
    if (event) win____CloseHandle(event);
    event = nullptr;
  } catch (...) {
  }
  if (classis("tstophere")) track__add(track__other, -1);
  tobjectex::destroy();
}

void tstophere::setinterval(int32_t ms) {
  try {
    if (ms == interval) return;
    interval = ms;
    if (timer) {
      win____timeKillEvent(timer);
      timer = 0;
    }
    if (ms >= 1 && event && !closed) {
      const int32_t periods[4] = {ms, ms + 1, ms + 2, ms + 5};
      const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(event);
      // The timer sets the event itself (the callback's whole work): the system then need not
      // run a callback on its timer thread every period.
      for (int32_t p : periods) {
        timer = win____timeSetEvent(static_cast<UINT>(p), static_cast<UINT>(p), &thread__timerproc, user,
                                    TIME_PERIODIC | TIME_KILL_SYNCHRONOUS | TIME_CALLBACK_EVENT_SET);
        if (!timer)
          timer = win____timeSetEvent(static_cast<UINT>(p), static_cast<UINT>(p), &thread__timerproc, user,
                                      TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
        if (timer) break;
      }
    }
  } catch (...) {
  }
}

void tstophere::close() {
  if (closed) return;
  closed = true;
  setinterval(0);
}

void tstophere::newevent() {
  try {
    setinterval(0);
    if (event) win____CloseHandle(event);
    event = win____CreateEventA(nullptr, TRUE, TRUE, nullptr);
  } catch (...) {
  }
}

void tstophere::checkrepair() {
  try {
    const int64_t now = time__ms64cached();
    if (repairdeadline != 0 && now > time__keepnear(repairdeadline, now, 600000)) {
      track__add(track__threadcorrections, 1);
      newevent();
    }
    repairdeadline = now + 600000;
  } catch (...) {
  }
}

void tstophere::waitex(int32_t ms, bool notimer) {
  try {
    if (closed) return;
    if (selfrepair) checkrepair();
    if (ms < 0) ms = 0;
    setinterval(notimer ? 0 : ms);
    if (ms >= 1 && !timer) {
      lastwaitkind = notimer ? 0 : 1;
      win____Sleep(static_cast<DWORD>(ms));
      return;
    }
    if (!event) {
      lastwaitkind = 2;
      noevent = true;
      return;
    }
    // A wait below 1 ms has no timer to end it: it only yields.
    if (ms < 1) {
      lastwaitkind = 1;
      win____Sleep(0);
      return;
    }
    lastwaitkind = 0;
    win____ResetEvent(event);
    // The guard runs from the end of the period: a period above it is waited out in full.
    if (win____WaitForSingleObjectEx(event, maxblockms + static_cast<DWORD>(ms), FALSE) == WAIT_TIMEOUT) {
      // The timer stopped signalling: rebuild event and timer before the next wait.
      track__add(track__threadcorrections, 1);
      newevent();
    }
  } catch (...) {
  }
}

namespace {
template <class Test>
void waitfor(Test test, bool spin) {
  int64_t deadline = time__ms64() + 500;
  while (!test()) {
    if (spin) {
      const int64_t now = time__ms64();
      if (now > time__keepnear(deadline, now, 500)) spin = false;
    } else {
      win____Sleep(1);
    }
  }
}
}  // namespace

void thread__waitflag(const std::atomic<uint8_t>& flag, bool spin) {
  waitfor([&] { return flag.load() != 0; }, spin);
}

void thread__waitflags(const std::atomic<uint8_t>& flag1, const std::atomic<uint8_t>& flag2, bool spin) {
  waitfor([&] { return flag1.load() != 0 || flag2.load() != 0; }, spin);
}

// Events, mutexes, waits and the generic CloseHandle. Every waitable object of the layer
// (events, mutexes, threads) is our own object with a mutex and a condition variable.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include "platform/core/handles.h"
#include "platform/win32.h"

// A kernel object a thread can wait on.
struct plat__waitable : plat__object {
  // Waits until the object is signalled and takes it (an auto-reset event resets, a mutex
  // becomes owned). `ms` is the time-out (INFINITE: none). Answers WAIT_OBJECT_0,
  // WAIT_ABANDONED or WAIT_TIMEOUT.
  virtual DWORD waitfor(DWORD ms) = 0;
};

// Waits on `cv` until `ready()` holds or `ms` milliseconds have passed (INFINITE: no limit).
// The deadline is absolute on the monotonic clock, so spurious wake-ups do not stretch it.
template <class Ready>
inline bool plat__waituntil(std::unique_lock<std::mutex>& l, std::condition_variable& cv, DWORD ms, Ready ready) {
  if (ms == INFINITE) {
    cv.wait(l, ready);
    return true;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return cv.wait_until(l, deadline, ready);
}

// A periodic timer that only sets an event (the multimedia timer's TIME_CALLBACK_EVENT_SET), kept
// by the event itself: from `first` on, every period boundary sets the event. The boundaries are
// applied whenever the event is waited on, set, reset or pulsed, and a waiter's sleep ends at the
// next boundary, so the event behaves as if a timer thread set it on time, yet no thread wakes only
// to set it. Answers a token for plat__eventtickstop; an empty one when the handle is no event or
// the event already has such a timer.
std::weak_ptr<plat__waitable> plat__eventtickstart(HANDLE event, std::chrono::steady_clock::time_point first,
                                                   std::chrono::steady_clock::duration period);
// Stops the event's periodic setting; a boundary already passed still counts.
void plat__eventtickstop(const std::weak_ptr<plat__waitable>& token);

namespace kernel32 {
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
BOOL PulseEvent(HANDLE hEvent);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
BOOL CloseHandle(HANDLE hObject);
}  // namespace kernel32

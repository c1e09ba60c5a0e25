// The loop pacer: a manual-reset event that a periodic multimedia timer signals, reset by the
// waiting loop right before it blocks, so a loop turns at most once per timer period without
// spinning. Also the two flag waits.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/win32.h"
#include "wendroot/obj.h"

// Usage kind of the pacer ("other").
constexpr int32_t track__other = 129;
// Event counter "Thread Corrections".
constexpr int32_t track__threadcorrections = 21;

class tstophere : public tobjectex {
 public:
  HANDLE event = nullptr;       // signalled by the timer
  int64_t repairdeadline = 0;   // when the next wait counts as late; 0 until the first wait
  UINT timer = 0;               // the running periodic timer
  int32_t interval = 0;         // period the timer was armed for; 0 = no timer wanted
  bool closed = false;          // every wait returns at once
  std::atomic<bool> noevent{false};  // set right before the wait that a pacer without an event makes
  int32_t lastwaitkind = 0;     // 0 waited on the event, 1 slept, 2 no event
  bool selfrepair = false;      // the ten-minute check runs before each wait

  const char* classname() const override { return "tstophere"; }
  virtual void create();
  void destroy() override;

  void wait(int32_t ms) { waitex(ms, false); }
  void waitex(int32_t ms, bool notimer);
  void setinterval(int32_t ms);
  void close();
  void newevent();
  void checkrepair();

  // How long past its period a single block on the event may last: a timer that stopped
  // signalling cannot hang the loop.
  static constexpr DWORD maxblockms = 1000;
};

// The multimedia-timer callback: signals the event passed as the user value.
void thread__timerproc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR r1, DWORD_PTR r2);
void thread__setevent(HANDLE event);
// Return once the flag (either flag) is non-zero: polling for at most 500 ms when spin is set, then
// 1 ms sleeps. No time-out.
void thread__waitflag(const std::atomic<uint8_t>& flag, bool spin);
void thread__waitflags(const std::atomic<uint8_t>& flag1, const std::atomic<uint8_t>& flag2, bool spin);

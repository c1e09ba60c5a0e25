/*
 * Checks the events, mutexes, threads and priorities of the Win32-style layer through their
 * handles, mainly by what a wait returns and what the last error says afterwards. Blocking needs a
 * second thread, so tests pair one with sleeps, atomics or its kernel state, and time bounds leave
 * slack for rounding and load. The thread and priority tests share one worker: the creator fills a
 * block, starts the worker, sets an event to let it go on, and reads the results once it has run.
 * The last error belongs to the calling thread, so it is read where the call failed.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_sync.h"
#include "platform/kernel32/kernel32_system.h"
#include "platform/kernel32/kernel32_threads.h"

using namespace kernel32;
using steady = std::chrono::steady_clock;

namespace {
long long msince(steady::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - t0).count();
}
// Returns once thread `tid` of this process sleeps (blocked in a wait), or after five seconds.
void waitasleep(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  // The deadline is fixed once, at loop entry. Running out of time looks the same to the caller as
  // success, so the caller's own checks must decide.
  for (auto end = steady::now() + std::chrono::seconds(5); steady::now() < end; std::this_thread::yield()) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    // A thread name may itself hold spaces and parentheses, so the search runs from the end: in
    // "12 (a) b) S 1" it stops at the one after b, and the S stands two places on.
    const size_t at = line.rfind(')');  // the state follows the parenthesised name
    if (at != std::string::npos && at + 2 < line.size() && line[at + 2] == 'S') return;
  }
}
// Runs `f` on a plain thread and waits for it.
template <class F>
void onotherthread(F f) {
  // Joining before the return lets `f` use the caller's locals. Each call gets a new thread, which
  // starts out owning no mutex.
  std::thread t(f);
  t.join();
}
}  // namespace

TEST(Events, ResetModesAndInitialStates) {
  struct row {
    BOOL manual, initial;
    DWORD first, second;  // two zero-time waits in a row
  } rows[] = {
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // an auto-reset event lets one wait through
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const row& r : rows) {
    HANDLE e = CreateEventA(nullptr, r.manual, r.initial, nullptr);
    ASSERT_NE(e, nullptr);
    // The second wait tells the two kinds apart: with manual FALSE and initial TRUE the first wait
    // uses up the signal and the second times out, while a manual-reset event satisfies both.
    EXPECT_EQ(WaitForSingleObject(e, 0), r.first) << r.manual << r.initial;
    EXPECT_EQ(WaitForSingleObjectEx(e, 0, TRUE), r.second) << r.manual << r.initial;
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // For the auto-reset rows the wait above has already cleared the event; resetting it again
    // must still succeed.
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST(Events, SetFromAnotherThreadWakesTheWaiterAndTimeoutsHold) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto t0 = steady::now();
  EXPECT_EQ(WaitForSingleObject(e, 60), WAIT_TIMEOUT);
  long long waited = msince(t0);
  // One millisecond under the 60 asked for, because msince drops the fraction. The upper bound is
  // loose so that a busy machine does not fail it.
  EXPECT_GE(waited, 59);
  EXPECT_LT(waited, 2000);

  t0 = steady::now();  // before the setter starts: a slow start must not eat into its sleep
  std::thread setter([e] {
    Sleep(40);
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
  // The setter sleeps 40 ms, so a wait that returned at once, without blocking, falls below this
  // bound.
  EXPECT_GE(msince(t0), 30);
  setter.join();

  // A pulse releases the waiter present and leaves the event unsignalled.
  ResetEvent(e);
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    released = WaitForSingleObject(e, 5000) == WAIT_OBJECT_0;
  });
  // A pulse sent before the waiter blocks is lost, so pulses repeat every 5 ms until one finds it
  // waiting.
  while (!released) {
    PulseEvent(e);
    Sleep(5);
  }
  waiter.join();
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Handles, BadHandlesFailWithInvalidHandle) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE bogus = reinterpret_cast<HANDLE>(uintptr_t(0x7FFFFFF0));
  // Clearing the last error first shows that the failing call set it, not an earlier one.
  plat__setlasterror(0);
  EXPECT_EQ(WaitForSingleObject(bogus, 10), WAIT_FAILED);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  // Three kinds of bad handle must fail alike: one never issued, a live one of the wrong type, and
  // null.
  for (HANDLE bad : {bogus, m, static_cast<HANDLE>(nullptr)}) {
    plat__setlasterror(0);
    EXPECT_FALSE(SetEvent(bad));  // a mutex is no event
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(ReleaseMutex(e));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(e));  // a closed handle stays dead: values are never reused
  EXPECT_TRUE(CloseHandle(m));
}

TEST(Handles, ClosingWhileAnotherThreadWaitsKeepsTheObjectAlive) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Starts at a value other than WAIT_TIMEOUT, so the final check passes only if the wait itself
  // stored its result.
  std::atomic<DWORD> result{0xFFFF};
  std::atomic<pid_t> tid{0};
  std::thread waiter([&] {
    // The kernel's thread id is what names the directory under /proc/self/task; publishing it
    // before the wait lets the main thread look there.
    tid = gettid();
    result = WaitForSingleObject(e, 150);
  });
  // Close only once the waiter sleeps inside its wait; a loaded machine may start it late.
  while (!tid) std::this_thread::yield();
  waitasleep(tid);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(SetEvent(e));  // unreachable through the closed handle
  waiter.join();
  // The wait must run out normally; WAIT_FAILED here would mean that closing the handle broke a
  // wait in progress.
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST(Mutexes, RecursiveOwnershipAndOwnerOnlyRelease) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner re-enters: count 2
  onotherthread([m] {
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_OWNER);
  });
  // The count goes from 2 to 1 here and to 0 with the next release, so a third release finds no
  // owner and fails.
  EXPECT_TRUE(ReleaseMutex(m));
  onotherthread([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); });  // still held once
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_OWNER);

  // A waiter blocked on the mutex gets it as soon as the owner lets go.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    got = WaitForSingleObject(m, 5000) == WAIT_OBJECT_0;
    // Only the owning thread may release, so the waiter does it itself; ending without it would
    // abandon the mutex.
    ReleaseMutex(m);
  });
  Sleep(30);
  // This holds even if the waiter has not reached its wait yet, since the main thread still owns
  // the mutex.
  EXPECT_FALSE(got.load());
  ReleaseMutex(m);
  waiter.join();
  EXPECT_TRUE(got.load());
  CloseHandle(m);
}

TEST(Mutexes, AThreadEndingWhileOwningAbandonsTheMutex) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  onotherthread([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  // WAIT_ABANDONED grants ownership and is reported once: after the release below, the next wait
  // gives plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);  // owned now, not lost for ever
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(Mutexes, NamesShareOneObject) {
  // A leftover value shows that a successful first create sets the last error to ERROR_SUCCESS
  // instead of leaving it alone.
  plat__setlasterror(99);
  HANDLE a = CreateMutexA(nullptr, TRUE, "tw-test-shared");
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_SUCCESS);
  HANDLE b = CreateMutexA(nullptr, TRUE, "tw-test-shared");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_ALREADY_EXISTS);
  onotherthread([b] { EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT); });  // owned through a
  EXPECT_TRUE(ReleaseMutex(b));  // the second create did not take it again
  onotherthread([b] {
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    ReleaseMutex(b);
  });
  // Events and mutexes share one name space, so a name held by a mutex cannot be used to create an
  // event.
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "tw-test-shared"), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(a);
  CloseHandle(b);
}

namespace {
// Shared between a creator and jobproc. `go` must be set before the thread starts, and the block
// must outlive the thread. The two plain fields are not synchronised by themselves: read them
// after waiting for the thread to end.
struct job {
  HANDLE go;
  DWORD seenid = 0;
  INT seenpriority = 0;
  std::atomic<int> ran{0};  // polled by the creating thread
};
DWORD WINAPI jobproc(LPVOID p) {
  auto* j = static_cast<job*>(p);
  j->seenid = GetCurrentThreadId();
  // The id is taken before this wait and the priority after it, so the creator can change the
  // priority while the thread is held here.
  WaitForSingleObject(j->go, INFINITE);
  j->seenpriority = GetThreadPriority(GetCurrentThread());
  // Counted last, after the final plain write, so a creator that sees 1 knows the thread is done
  // with the block.
  ++j->ran;
  return 42;
}
}  // namespace

TEST(Threads, RunAndAreWaitedOn) {
  job j;
  j.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD tid = 0;
  HANDLE t = CreateThread(nullptr, 0, jobproc, &j, 0, &tid);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);  // blocked on the event
  SetEvent(j.go);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // an ended thread stays signalled
  EXPECT_EQ(j.ran.load(), 1);
  EXPECT_EQ(j.seenid, tid);
  EXPECT_TRUE(CloseHandle(t));

  // Closing the handle early does not disturb the thread.
  job k;
  // The event is manual-reset and still set, so this second job passes its wait without another
  // SetEvent.
  k.go = j.go;
  HANDLE u = CreateThread(nullptr, 64 * 1024, jobproc, &k, 0, nullptr);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(CloseHandle(u));
  // Without a handle to wait on, the counter is polled, at most 500 times 2 ms, or about a second
  // of sleep.
  for (int i = 0; i < 500 && k.ran == 0; ++i) Sleep(2);
  EXPECT_EQ(k.ran.load(), 1);
  CloseHandle(j.go);

  // Both refused requests return null and start no thread: `j.ran` is not touched again.
  EXPECT_EQ(CreateThread(nullptr, 0, jobproc, &j, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Priorities, AreRememberedButNeverRealTime) {
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), REALTIME_PRIORITY_CLASS);
  // The class is remembered and reported back, yet the Linux scheduling policy must stay the
  // ordinary one.
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x12345));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetPriorityClass(reinterpret_cast<HANDLE>(uintptr_t(0x7FFFFFF0)), NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetPriorityClass(nullptr), 0u);
  // The class belongs to the whole process, so it is put back for the tests that follow.
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));

  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  // Priority is kept per thread: a new one starts at normal although its creator is at
  // time-critical.
  onotherthread([] { EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL); });
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  // A thread's handle and the thread itself see the same value.
  job j;
  j.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, jobproc, &j, 0, nullptr);
  // The worker is held on `go` until SetEvent, so this change lands before it reads its own
  // priority.
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_LOWEST);
  SetEvent(j.go);
  WaitForSingleObject(t, 5000);
  EXPECT_EQ(j.seenpriority, THREAD_PRIORITY_LOWEST);
  CloseHandle(t);
  CloseHandle(j.go);
  // Priorities are plain integers, zero included, so failure has a reserved value of its own.
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
}

/*
 * Checks the system calls of the Win32-style layer: scaled division, version, clocks, process
 * facts, last error and exported names. The clock tests switch the counter and the local time
 * between real and fake values; that state outlives a test body, so each fake is cleared before
 * the real clock is read again. Cases that would leave the counter shifted for the rest of the
 * run, or that depend on process start, run in a child process and report through its exit code.
 */
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/kernel32/kernel32_system.h"

using namespace kernel32;

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
  // Minus one is both the failure value and a possible result: -1 * 1 / 2 rounds to it, while 1 *
  // 1 / 0 fails with it. INT_MIN * 1 / -1 or its like gives 2147483648, one more than an INT
  // holds, and so fails too.
  struct row {
    INT a, b, c, want;
  } rows[] = {
      {10, 3, 2, 15},
      {5, 1, 2, 3},  // 2.5 -> 3
      {-5, 1, 2, -3},
      {5, -1, 2, -3},
      {5, 1, -2, -3},
      {-5, -1, 2, 3},
      {-1, 1, 2, -1},  // -0.5 -> -1
      {7, 1, 3, 2},
      {8, 1, 3, 3},
      {-8, 1, 3, -3},
      {12, 96, 72, 16},
      {9, 96, 72, 12},
      {0, 5, 7, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MAX, 2, 1, -1},  // does not fit
      {INT_MIN, -1, 1, -1},
      {1, 1, 0, -1},        // division by zero
  };
  for (const row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.want) << r.a << "*" << r.b << "/" << r.c;
}

TEST(Version, ReportsTenNt) {
  OSVERSIONINFOA v;
  // A non-zero fill makes a field that the call leaves unwritten show up, above all the ones
  // expected to be 0.
  std::memset(&v, 0x5A, sizeof v);
  // The caller states the structure size before the call; a size of 100, tried below, is refused.
  v.dwOSVersionInfoSize = sizeof v;
  // Five 4-byte fields and a 128-byte string: 20 + 128 = 148.
  ASSERT_EQ(sizeof v, 148u);
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 19045u);
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.szCSDVersion[0], 0);
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  DWORD packed = GetVersion();
  // The high word is the build, 0x4A65 = 19045; the low word holds minor version 0 above major
  // version 10. The clear top bit marks the NT family.
  EXPECT_EQ(packed, 0x4A65000Au);
  EXPECT_EQ(packed & 0xFF, 10u);
  EXPECT_EQ(packed & 0x80000000u, 0u);
}

TEST(Clock, PerformanceCounterIsMonotonicAtTenMegahertz) {
  LARGE_INTEGER f{}, a{}, b{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  auto t0 = std::chrono::steady_clock::now();
  Sleep(30);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  auto slept = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slept).count(), 29);
  EXPECT_GT(a.QuadPart, 0);
  // At ten million ticks a second 30 ms is 300000 ticks; the bound allows one millisecond less.
  // The upper bound is five seconds.
  EXPECT_GE(b.QuadPart - a.QuadPart, 290000);    // at least the 30 ms slept
  EXPECT_LT(b.QuadPart - a.QuadPart, 50000000);  // and not wildly more
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, FakeClockSeam) {
  plat__testsetcounter(123456789);
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c.QuadPart, 123456789);
  // While faked, the counter moves only when told to, so the sum is exact: 123456789 + 10000 =
  // 123466789.
  plat__testadvancecounter(10000);
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c.QuadPart, 123466789);
  plat__testclearcounter();
  QueryPerformanceCounter(&c);
  EXPECT_NE(c.QuadPart, 123466789);

  // The fields run year, month, weekday, day: Thursday 29 February 2024, a millisecond before
  // 23:59:59.
  SYSTEMTIME fake{2024, 2, 4, 29, 23, 59, 58, 999}, got{};
  plat__testsetlocaltime(fake);
  GetLocalTime(&got);
  // The structure is eight 16-bit fields without padding, so comparing raw bytes is valid.
  EXPECT_EQ(std::memcmp(&got, &fake, sizeof got), 0);
  plat__testclearlocaltime();
  GetLocalTime(&got);
  EXPECT_NE(std::memcmp(&got, &fake, sizeof got), 0);
}

namespace {
// Reads the counter through the public call, so fake and real values take the same path; the
// zeroed start means a failed query reads as 0.
int64_t counternow() {
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}
}  // namespace

// Code under test stores due times on the fake clock: clearing it must not take the counter back
// below the last fake value, or below anything it answered before the fake was set.
TEST(Clock, ClearingTheFakeCounterNeverTakesItBack) {
  const int64_t before = counternow();
  // A thousand seconds ahead, 10000000000 ticks at 10 MHz, which needs 64-bit arithmetic and
  // cannot be reached by real time passing during the test.
  const int64_t ahead = before + 1000LL * plat__counterfrequency;
  plat__testsetcounter(ahead);
  EXPECT_EQ(counternow(), ahead);
  plat__testclearcounter();
  const int64_t a = counternow();
  EXPECT_GE(a, ahead);
  // Sixty seconds of slack cover a slow machine, yet still catch a counter that jumps somewhere
  // else.
  EXPECT_LT(a, ahead + 60LL * plat__counterfrequency) << "goes on from the fake value";
  Sleep(20);
  // 20 ms is 200000 ticks; 190000 allows one millisecond less.
  EXPECT_GE(counternow() - a, 190000) << "and counts on in real time";

  // A set may go anywhere, back as well; clearing then answers at least what it answered before.
  const int64_t last = counternow();
  plat__testsetcounter(5);
  EXPECT_EQ(counternow(), 5);
  plat__testclearcounter();
  EXPECT_GE(counternow(), last);

  // Moving the fake on without one set starts from the present reading.
  const int64_t start = counternow();
  plat__testadvancecounter(10000);
  const int64_t moved = counternow();
  // Only a range can be checked, because real time passes between reading `start` and the advance.
  EXPECT_GE(moved, start + 10000);
  EXPECT_LT(moved, start + 10000 + 60LL * plat__counterfrequency);
  plat__testclearcounter();
  EXPECT_GE(counternow(), moved);
}

// The top of the range stays the top: no reading after it wraps. Runs in a child process of its
// own (the counter stays at the top for the rest of the process).
TEST(Clock, ACounterClearedAtTheTopStaysThere) {
  // In this style the child runs the test program again from the start, so it inherits neither
  // threads nor a counter already moved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed expectation inside the child would not be counted in the parent, so the child folds
  // its three readings into one flag and exits with 0 or 1. The sleep and the advance by 1 each
  // try to push the counter past INT64_MAX.
  EXPECT_EXIT(
      {
        plat__testsetcounter(INT64_MAX);
        plat__testclearcounter();
        bool top = counternow() == INT64_MAX;
        Sleep(2);
        top = top && counternow() == INT64_MAX;
        plat__testadvancecounter(1);
        top = top && counternow() == INT64_MAX;
        std::exit(top ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// TW_TEST_UPTIME (tests/support) runs a test program as on a machine that booted that many seconds
// ago; the layer's hook does the shift.
TEST(Clock, TheUptimeKnobShiftsTheRealCounter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* old = std::getenv("TW_TEST_UPTIME");
  // Copied because the pointer from getenv may stop being valid once setenv changes the variable.
  const std::string keep = old ? old : "";
  // Set in the parent so that the child inherits it. The child then accepts 30 to 90 seconds,
  // which gives it a minute to start and read the counter.
  setenv("TW_TEST_UPTIME", "30", 1);
  // The child starts afresh and takes the knob before main.
  EXPECT_EXIT(
      {
        const int64_t c = counternow();
        std::exit(c >= 30 * plat__counterfrequency && c < 90 * plat__counterfrequency ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // An unset variable and an empty one are different states, so the old pointer decides which to
  // restore.
  if (old)
    setenv("TW_TEST_UPTIME", keep.c_str(), 1);
  else
    unsetenv("TW_TEST_UPTIME");
  // The same shift made by a call instead of the environment; it stays in the child, and 7 to 67
  // seconds again leaves a minute.
  EXPECT_EXIT(
      {
        plat__testsetuptime(7);
        const int64_t c = counternow();
        std::exit(c >= 7 * plat__counterfrequency && c < 67 * plat__counterfrequency ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Clock, LocalTimeAgreesWithTheSystem) {
  SYSTEMTIME st{};
  // Times taken on both sides bracket the call: if an hour or midnight passes in between, the
  // result still matches one of the two.
  time_t before = time(nullptr);
  GetLocalTime(&st);
  time_t after = time(nullptr);
  tm lo{}, hi{};
  localtime_r(&before, &lo);
  localtime_r(&after, &hi);
  // tm_year counts from 1900, while wYear is the full year.
  EXPECT_TRUE(st.wYear == lo.tm_year + 1900 || st.wYear == hi.tm_year + 1900);
  EXPECT_TRUE(st.wDay == lo.tm_mday || st.wDay == hi.tm_mday);
  EXPECT_TRUE(st.wDayOfWeek == lo.tm_wday || st.wDayOfWeek == hi.tm_wday);
  EXPECT_TRUE(st.wHour == lo.tm_hour || st.wHour == hi.tm_hour);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  EXPECT_LT(st.wMilliseconds, 1000);
}

TEST(Process, FactsErrorsAndModes) {
  // The current process is a fixed pseudo-handle, not an entry that was opened.
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(intptr_t(-1)));
  EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), self);
  // The module handle stays below 2 GB, so it survives being held in a signed 32-bit integer.
  EXPECT_LT(reinterpret_cast<uintptr_t>(self), 0x80000000u);
  EXPECT_EQ(GetModuleHandleA("nosuch.dll"), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_MOD_NOT_FOUND);

  SetLastError(1234);
  // The new thread starts at 0 and its 5 must not reach this thread, which still reads 1234 after
  // the join.
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);  // per thread
    SetLastError(5);
  }).join();
  EXPECT_EQ(GetLastError(), 1234u);

  UINT first = SetErrorMode(SEM_FAILCRITICALERRORS);
  // The call returns the mode it replaces, so this both checks the first call and restores the
  // starting mode.
  EXPECT_EQ(SetErrorMode(first), (UINT)SEM_FAILCRITICALERRORS);

  UINT32 len = 0;
  // With no buffer and a length of 0 the answer must still be that there is no package, not that
  // the buffer is too small.
  EXPECT_EQ(GetCurrentPackageFullName(&len, nullptr), APPMODEL_ERROR_NO_PACKAGE);
}

TEST(Exports, KernelAndTimerFunctionsAreBoundAndConsoleTitleAndSignalsAreAbsent) {
  HMODULE k = LoadLibraryA("kernel32");
  for (const char* name :
       {"GetProcessHeap", "HeapAlloc", "HeapReAlloc", "HeapSize", "HeapFree", "GlobalAlloc", "GlobalReAlloc",
        "GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize", "GlobalHandle", "QueryPerformanceCounter",
        "QueryPerformanceFrequency", "GetLocalTime", "Sleep", "GetCurrentProcess", "GetCurrentProcessId",
        "GetLastError", "SetLastError", "MulDiv", "GetVersionExA", "GetVersion", "GetModuleHandleA", "SetErrorMode",
        "GetCurrentPackageFullName", "CreateEventA", "SetEvent", "ResetEvent", "CreateMutexA", "ReleaseMutex",
        "WaitForSingleObject", "WaitForSingleObjectEx", "CloseHandle", "CreateThread", "SetPriorityClass",
        "GetPriorityClass", "SetThreadPriority", "GetThreadPriority", "GetStdHandle", "GetConsoleScreenBufferInfo",
        "FillConsoleOutputCharacterA", "FillConsoleOutputAttribute", "SetConsoleCursorPosition"})
    EXPECT_NE(GetProcAddress(k, name), nullptr) << name;
  // These two must stay unresolved: binding either one changes what a program sees when it looks
  // the name up.
  for (const char* name : {"SetConsoleTitleA", "SetConsoleCtrlHandler"})
    EXPECT_EQ(GetProcAddress(k, name), nullptr) << name;
  HMODULE w = LoadLibraryA("winmm");
  for (const char* name : {"timeSetEvent", "timeKillEvent", "timeBeginPeriod", "timeEndPeriod", "timeGetTime"})
    EXPECT_NE(GetProcAddress(w, name), nullptr) << name;
  // Through the address, as the binder calls it.
  auto muldiv = reinterpret_cast<PFN_MulDiv*>(GetProcAddress(k, "MulDiv"));
  ASSERT_NE(muldiv, nullptr);
  // 15 / 2 = 7.5 rounds to 8, so the exported address leads to the same rounding as the direct
  // call.
  EXPECT_EQ(muldiv(3, 5, 2), 8);
}

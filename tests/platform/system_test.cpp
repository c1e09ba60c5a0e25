#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/kernel32/kernel32_system.h"

using namespace kernel32;

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne) {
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
  std::memset(&v, 0x5A, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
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
  EXPECT_GE(b.QuadPart - a.QuadPart, 290000);    // at least the 30 ms slept
  EXPECT_LT(b.QuadPart - a.QuadPart, 50000000);  // and not wildly more
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, FakeClockSeam) {
  plat__testsetcounter(123456789);
  LARGE_INTEGER c{};
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c.QuadPart, 123456789);
  plat__testadvancecounter(10000);
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c.QuadPart, 123466789);
  plat__testclearcounter();
  QueryPerformanceCounter(&c);
  EXPECT_NE(c.QuadPart, 123466789);

  SYSTEMTIME fake{2024, 2, 4, 29, 23, 59, 58, 999}, got{};
  plat__testsetlocaltime(fake);
  GetLocalTime(&got);
  EXPECT_EQ(std::memcmp(&got, &fake, sizeof got), 0);
  plat__testclearlocaltime();
  GetLocalTime(&got);
  EXPECT_NE(std::memcmp(&got, &fake, sizeof got), 0);
}

TEST(Clock, LocalTimeAgreesWithTheSystem) {
  SYSTEMTIME st{};
  time_t before = time(nullptr);
  GetLocalTime(&st);
  time_t after = time(nullptr);
  tm lo{}, hi{};
  localtime_r(&before, &lo);
  localtime_r(&after, &hi);
  EXPECT_TRUE(st.wYear == lo.tm_year + 1900 || st.wYear == hi.tm_year + 1900);
  EXPECT_TRUE(st.wDay == lo.tm_mday || st.wDay == hi.tm_mday);
  EXPECT_TRUE(st.wDayOfWeek == lo.tm_wday || st.wDayOfWeek == hi.tm_wday);
  EXPECT_TRUE(st.wHour == lo.tm_hour || st.wHour == hi.tm_hour);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  EXPECT_LT(st.wMilliseconds, 1000);
}

TEST(Process, FactsErrorsAndModes) {
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(intptr_t(-1)));
  EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), self);
  EXPECT_LT(reinterpret_cast<uintptr_t>(self), 0x80000000u);
  EXPECT_EQ(GetModuleHandleA("nosuch.dll"), nullptr);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_MOD_NOT_FOUND);

  SetLastError(1234);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);  // per thread
    SetLastError(5);
  }).join();
  EXPECT_EQ(GetLastError(), 1234u);

  UINT first = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(SetErrorMode(first), (UINT)SEM_FAILCRITICALERRORS);

  UINT32 len = 0;
  EXPECT_EQ(GetCurrentPackageFullName(&len, nullptr), APPMODEL_ERROR_NO_PACKAGE);
}

TEST(Exports, KernelAndTimerFunctionsAreBoundAndConsoleIsAbsent) {
  HMODULE k = LoadLibraryA("kernel32");
  for (const char* name :
       {"GetProcessHeap", "HeapAlloc", "HeapReAlloc", "HeapSize", "HeapFree", "GlobalAlloc", "GlobalReAlloc",
        "GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize", "GlobalHandle", "QueryPerformanceCounter",
        "QueryPerformanceFrequency", "GetLocalTime", "Sleep", "GetCurrentProcess", "GetCurrentProcessId",
        "GetLastError", "SetLastError", "MulDiv", "GetVersionExA", "GetVersion", "GetModuleHandleA", "SetErrorMode",
        "GetCurrentPackageFullName", "CreateEventA", "SetEvent", "ResetEvent", "CreateMutexA", "ReleaseMutex",
        "WaitForSingleObject", "WaitForSingleObjectEx", "CloseHandle", "CreateThread", "SetPriorityClass",
        "GetPriorityClass", "SetThreadPriority", "GetThreadPriority"})
    EXPECT_NE(GetProcAddress(k, name), nullptr) << name;
  for (const char* name : {"GetStdHandle", "GetConsoleScreenBufferInfo", "FillConsoleOutputCharacterA",
                           "FillConsoleOutputAttribute", "SetConsoleCursorPosition", "SetConsoleTitleA",
                           "SetConsoleCtrlHandler"})
    EXPECT_EQ(GetProcAddress(k, name), nullptr) << name;
  HMODULE w = LoadLibraryA("winmm");
  for (const char* name : {"timeSetEvent", "timeKillEvent", "timeBeginPeriod", "timeEndPeriod", "timeGetTime"})
    EXPECT_NE(GetProcAddress(w, name), nullptr) << name;
  // Through the address, as the binder calls it.
  auto muldiv = reinterpret_cast<PFN_MulDiv*>(GetProcAddress(k, "MulDiv"));
  ASSERT_NE(muldiv, nullptr);
  EXPECT_EQ(muldiv(3, 5, 2), 8);
}

// Clock, sleeping, process facts, version and small kernel helpers.
#include "platform/kernel32/kernel32_system.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/testing_clock.h"

namespace {

// The version the layer reports: Windows 10.0, build 19045, NT platform.
constexpr DWORD versionmajor = 10;
constexpr DWORD versionminor = 0;
constexpr DWORD versionbuild = 19045;

std::atomic<UINT> g_errormode{0};

}  // namespace

namespace kernel32 {

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpPerformanceCount->QuadPart = plat__counterreading();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = plat__counterfrequency;
  return TRUE;
}

VOID GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  if (plat__fakelocaltime(lpSystemTime)) return;
  // One reading of the clock, so the fields always belong to the same instant.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm parts{};
  if (!localtime_r(&secs, &parts)) {
    std::memset(lpSystemTime, 0, sizeof(*lpSystemTime));
    return;
  }
  lpSystemTime->wYear = WORD(parts.tm_year + 1900);
  lpSystemTime->wMonth = WORD(parts.tm_mon + 1);
  lpSystemTime->wDayOfWeek = WORD(parts.tm_wday);
  lpSystemTime->wDay = WORD(parts.tm_mday);
  lpSystemTime->wHour = WORD(parts.tm_hour);
  lpSystemTime->wMinute = WORD(parts.tm_min);
  lpSystemTime->wSecond = WORD(parts.tm_sec > 59 ? 59 : parts.tm_sec);  // no leap second in SYSTEMTIME
  lpSystemTime->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

VOID Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  // An absolute deadline, so interruptions by signals do not lengthen the sleep.
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += dwMilliseconds / 1000;
  until.tv_nsec += long(dwMilliseconds % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

HANDLE GetCurrentProcess() { return plat__tohandle<HANDLE>(uintptr_t(-1)); }

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

DWORD GetLastError() { return plat__lasterror(); }

VOID SetLastError(DWORD dwErrCode) { plat__setlasterror(dwErrCode); }

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit in 32 bits.
INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t p = int64_t(nNumber) * nNumerator;
  int64_t d = nDenominator;
  int64_t q = p / d;
  int64_t r = p % d;
  int64_t ar = r < 0 ? -r : r;
  int64_t ad = d < 0 ? -d : d;
  if (2 * ar >= ad) q += ((p < 0) != (d < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return INT(q);
}

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // The extended form carries 8 more bytes: service pack, suite, product type and a spare byte.
  constexpr DWORD exsize = sizeof(OSVERSIONINFOA) + 8;
  if (!lpVersionInformation) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != exsize) {
    plat__setlasterror(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  lpVersionInformation->dwMajorVersion = versionmajor;
  lpVersionInformation->dwMinorVersion = versionminor;
  lpVersionInformation->dwBuildNumber = versionbuild;
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof(lpVersionInformation->szCSDVersion));
  if (size == exsize) {
    auto* extra = reinterpret_cast<BYTE*>(lpVersionInformation) + sizeof(OSVERSIONINFOA);
    std::memset(extra, 0, 8);
    extra[6] = 1;  // product type: workstation
  }
  return TRUE;
}

// Major version in the low byte, minor in the next, build in the high word; top bit clear (NT).
DWORD GetVersion() { return versionmajor | (versionminor << 8) | (versionbuild << 16); }

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return plat__tohandle<HMODULE>(plat__exemodule);
  // Other modules are reached through LoadLibraryA; asking for them by name here finds nothing.
  plat__setlasterror(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

UINT SetErrorMode(UINT uMode) { return g_errormode.exchange(uMode); }

// The program never runs as a packaged application here.
LONG GetCurrentPackageFullName(UINT32*, PWSTR) { return APPMODEL_ERROR_NO_PACKAGE; }

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, QueryPerformanceCounter),
  PLAT_EXPORT(kernel32, QueryPerformanceFrequency),
  PLAT_EXPORT(kernel32, GetLocalTime),
  PLAT_EXPORT(kernel32, Sleep),
  PLAT_EXPORT(kernel32, GetCurrentProcess),
  PLAT_EXPORT(kernel32, GetCurrentProcessId),
  PLAT_EXPORT(kernel32, GetLastError),
  PLAT_EXPORT(kernel32, SetLastError),
  PLAT_EXPORT(kernel32, MulDiv),
  PLAT_EXPORT(kernel32, GetVersionExA),
  PLAT_EXPORT(kernel32, GetVersion),
  PLAT_EXPORT(kernel32, GetModuleHandleA),
  PLAT_EXPORT(kernel32, SetErrorMode),
  PLAT_EXPORT(kernel32, GetCurrentPackageFullName),
}), 0);

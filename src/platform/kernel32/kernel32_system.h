// Clock, sleeping, process facts, version, last error and small kernel helpers.
#pragma once
#include "platform/win32.h"

// The fixed module handle of the program itself (GetModuleHandleA(nullptr)).
inline constexpr uintptr_t plat__exemodule = 0x10;
// Performance counter ticks per second.
inline constexpr int64_t plat__counterfrequency = 10000000;

namespace kernel32 {
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
VOID GetLocalTime(LPSYSTEMTIME lpSystemTime);
VOID Sleep(DWORD dwMilliseconds);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetLastError();
VOID SetLastError(DWORD dwErrCode);
INT MulDiv(INT nNumber, INT nNumerator, INT nDenominator);
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
DWORD GetVersion();
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
UINT SetErrorMode(UINT uMode);
LONG GetCurrentPackageFullName(UINT32* packageFullNameLength, PWSTR packageFullName);
}  // namespace kernel32

// kernel32 processes: opening another process by its id to ask whether it still runs.
#pragma once
#include "platform/win32.h"

namespace kernel32 {
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
}  // namespace kernel32

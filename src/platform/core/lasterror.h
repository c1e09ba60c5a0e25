// Thread-local last error of the layer (GetLastError / SetLastError).
#pragma once
#include "platform/win32_base.h"

DWORD plat__lasterror();
void plat__setlasterror(DWORD code);
// Maps an errno value to the Win32 error code Windows would give for it.
DWORD plat__errnotowin32(int err);

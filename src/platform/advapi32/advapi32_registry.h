// The registry and the service control manager (advapi32) are not available on Linux. Their
// functions fail honestly, so callers take their defaults: no key opens, no value reads, and the
// process never runs as a service. One value is answered from the desktop: the user's
// "Control Panel\Cursors" key with "CursorBaseSize" (a DWORD), while the desktop sets a pointer size.
#pragma once
#include "platform/win32_api.h"

namespace advapi32 {
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegCloseKey(HKEY hKey);
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc);
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);
}  // namespace advapi32

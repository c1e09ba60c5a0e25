#include "platform/advapi32/advapi32_registry.h"

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {
// The predefined root keys (HKEY_CLASSES_ROOT .. HKEY_CURRENT_CONFIG and their neighbours), given
// sign-extended as Windows does, or zero-extended by callers that built them from 32 bits.
bool predefined(HKEY k) {
  intptr_t v = (intptr_t)k;
  if (v >= (intptr_t)(int32_t)0x80000000u && v <= (intptr_t)(int32_t)0x80000006u) return true;
  return v >= (intptr_t)0x80000000u && v <= (intptr_t)0x80000006u;
}
}  // namespace

namespace advapi32 {

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR, DWORD, REGSAM, PHKEY result) {
  if (result) *result = nullptr;
  if (!predefined(key)) return ERROR_INVALID_HANDLE;
  if (!result) return ERROR_INVALID_PARAMETER;
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) {
  return predefined(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
}

LSTATUS RegCloseKey(HKEY key) { return predefined(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA*) {
  plat__setlasterror(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  return FALSE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR, LPHANDLER_FUNCTION) {
  plat__setlasterror(ERROR_SERVICE_DOES_NOT_EXIST);
  return nullptr;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE, LPSERVICE_STATUS) {
  plat__setlasterror(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace advapi32

namespace {
const int reg = (plat__registerexports("advapi32", {PLAT_EXPORT(advapi32, RegOpenKeyExA),
                                                    PLAT_EXPORT(advapi32, RegQueryValueExA),
                                                    PLAT_EXPORT(advapi32, RegCloseKey),
                                                    PLAT_EXPORT(advapi32, StartServiceCtrlDispatcherA),
                                                    PLAT_EXPORT(advapi32, RegisterServiceCtrlHandlerA),
                                                    PLAT_EXPORT(advapi32, SetServiceStatus)}),
                 0);
}  // namespace

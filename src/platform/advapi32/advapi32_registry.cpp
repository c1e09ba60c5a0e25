/*
 * Answers registry calls through one small handle object and turns service calls away with fixed
 * errors. Opening the cursor key under HKEY_CURRENT_USER puts an empty marker object in the handle
 * table; queries and closes accept a handle only if it resolves to that marker type. The marker
 * holds no value: the pointer size is asked of the desktop at each query. The functions are
 * registered as advapi32 exports during static initialisation.
 */
#include "platform/advapi32/advapi32_registry.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/user32/user32_cursorfile.h"

namespace {
// The predefined root keys (HKEY_CLASSES_ROOT .. HKEY_CURRENT_CONFIG and their neighbours), given
// sign-extended as Windows does, or zero-extended by callers that built them from 32 bits.
bool predefined(HKEY k) {
  // With 64-bit pointers, HKEY_CURRENT_USER may arrive as 0xFFFFFFFF80000001, which is negative
  // and passes the first test, or as 0x0000000080000001, which passes the second.
  intptr_t v = (intptr_t)k;
  if (v >= (intptr_t)(int32_t)0x80000000u && v <= (intptr_t)(int32_t)0x80000006u) return true;
  return v >= (intptr_t)0x80000000u && v <= (intptr_t)0x80000006u;
}

// The one key the layer answers: the user's pointer size, when the desktop sets one.
struct cursorskey : plat__object {};

bool iscursorskey(const std::string& path) {
  std::string p = path;
  while (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  // Equal length is checked first because the loop indexes the literal by p's positions. Case and
  // slash direction are ignored, so "CONTROL PANEL/Cursors/" matches once its last slash is
  // stripped.
  if (p.size() != std::strlen("Control Panel\\Cursors")) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    char a = (char)std::tolower((unsigned char)p[i]), b = (char)std::tolower((unsigned char)"control panel\\cursors"[i]);
    if (a == '/') a = '\\';
    if (a != b) return false;
  }
  return true;
}

}  // namespace

namespace advapi32 {

// The result is cleared before any check, so a failed open leaves a null key. Only predefined
// roots can be opened from: a cursor key passed as the parent gives ERROR_INVALID_HANDLE.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD, REGSAM, PHKEY result) {
  if (result) *result = nullptr;
  if (!predefined(key)) return ERROR_INVALID_HANDLE;
  if (!result) return ERROR_INVALID_PARAMETER;
  if (key == HKEY_CURRENT_USER && subkey && iscursorskey(subkey) && plat__desktopcursorsize() > 0) {
    const uintptr_t h = plat__handleadd(std::make_shared<cursorskey>());
    if (!h) return ERROR_NOT_ENOUGH_MEMORY;
    *result = plat__tohandle<HKEY>(h);
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (predefined(key)) return ERROR_FILE_NOT_FOUND;
  if (!plat__handleas<cursorskey>(key)) return ERROR_INVALID_HANDLE;
  // Read afresh here, so a key opened earlier reports ERROR_FILE_NOT_FOUND if the desktop no
  // longer gives a positive size.
  const int32_t v = plat__desktopcursorsize();
  if (!name || strcasecmp(name, "CursorBaseSize") != 0 || v <= 0) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_DWORD;
  // A null data pointer asks only for the type and length, so it succeeds without copying
  // anything.
  if (!data) {
    if (size) *size = 4;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  // A short buffer is left untouched; the caller learns the needed 4 bytes and can retry.
  if (*size < 4) {
    *size = 4;
    return ERROR_MORE_DATA;
  }
  const uint32_t u = (uint32_t)v;
  // Stored low byte first, which needs no alignment of data: a size of 48 becomes 30 00 00 00 in
  // hex.
  for (int i = 0; i < 4; ++i) data[i] = uint8_t(u >> (8 * i));
  *size = 4;
  return ERROR_SUCCESS;
}

// Predefined roots own no table entry, so closing one succeeds and does nothing.
LSTATUS RegCloseKey(HKEY key) {
  if (predefined(key)) return ERROR_SUCCESS;
  if (!plat__handleas<cursorskey>(key)) return ERROR_INVALID_HANDLE;
  plat__handleremove(plat__handlevalue(key));
  return ERROR_SUCCESS;
}

// This is the error Windows gives a program started outside the service manager, so callers can go
// on as an ordinary process.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA*) {
  plat__setlasterror(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  return FALSE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR, LPHANDLER_FUNCTION) {
  plat__setlasterror(ERROR_SERVICE_DOES_NOT_EXIST);
  return nullptr;
}

// No status handle is ever given out above, so whatever is passed here is invalid.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE, LPSERVICE_STATUS) {
  plat__setlasterror(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace advapi32

namespace {
// A function added to this file must also be listed here to be registered.
const int reg = (plat__registerexports("advapi32", {PLAT_EXPORT(advapi32, RegOpenKeyExA),
                                                    PLAT_EXPORT(advapi32, RegQueryValueExA),
                                                    PLAT_EXPORT(advapi32, RegCloseKey),
                                                    PLAT_EXPORT(advapi32, StartServiceCtrlDispatcherA),
                                                    PLAT_EXPORT(advapi32, RegisterServiceCtrlHandlerA),
                                                    PLAT_EXPORT(advapi32, SetServiceStatus)}),
                 0);
}  // namespace

// The registry and the service control manager are not available: every call fails honestly, so
// callers fall back to their defaults and never believe they run as a service.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/advapi32/advapi32_registry.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

using namespace advapi32;

TEST(RegistryKeys, NoKeyOpensAndNoValueReads) {
  unsetenv("XCURSOR_SIZE");  // a desktop without its own pointer size
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT,
                    (HKEY)(uintptr_t)0x80000001u /* zero-extended by a 32-bit caller */}) {
    HKEY k = (HKEY)(intptr_t)0x55;
    EXPECT_EQ(RegOpenKeyExA(root, "Control Panel\\Cursors\\", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);  // no handle to close by mistake
    BYTE buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DWORD size = sizeof buf, type = 77;
    EXPECT_EQ(RegQueryValueExA(root, "CursorBaseSize", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(buf[0], 1);  // untouched
    EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
  }
  HKEY bogus = (HKEY)(intptr_t)0x1234;
  HKEY k = (HKEY)(intptr_t)0x55;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(RegQueryValueExA(bogus, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST(RegistryKeys, ThePointerSizeTheDesktopSetsIsTheCursorBaseSize) {
  setenv("XCURSOR_SIZE", "48", 1);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "control panel\\cursors\\", 0, KEY_READ, &k), ERROR_SUCCESS);
  ASSERT_NE(k, nullptr);
  DWORD size = 0, type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "CursorBaseSize", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, REG_DWORD);
  BYTE small[2] = {9, 9};
  size = 2;
  EXPECT_EQ(RegQueryValueExA(k, "CursorBaseSize", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(small[0], 9);
  BYTE buf[8] = {};
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "CursorBaseSize", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buf[0], 48);
  EXPECT_EQ(RegQueryValueExA(k, "Other", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);  // closed once
  // Only that key of the current user, and nothing for a size out of range.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Control Panel\\Cursors", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  setenv("XCURSOR_SIZE", "4000", 1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Cursors", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  unsetenv("XCURSOR_SIZE");
}

namespace {
void WINAPI servicemain(DWORD, LPSTR*) { ADD_FAILURE() << "the service main must never run"; }
void WINAPI handler(DWORD) {}
}  // namespace

TEST(RegistryKeys, ServicesFailWithRealCodes) {
  char name[] = "tunewick";
  SERVICE_TABLE_ENTRYA table[] = {{name, servicemain}, {nullptr, nullptr}};
  plat__setlasterror(0);
  EXPECT_FALSE(StartServiceCtrlDispatcherA(table));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  plat__setlasterror(0);
  EXPECT_EQ(RegisterServiceCtrlHandlerA("tunewick", handler), nullptr);
  EXPECT_NE(plat__lasterror(), 0u);
  SERVICE_STATUS st{SERVICE_WIN32_OWN_PROCESS, SERVICE_RUNNING, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
  plat__setlasterror(0);
  EXPECT_FALSE(SetServiceStatus(nullptr, &st));
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_HANDLE);
}

// Exported, so the wrappers bind and get these failures instead of a default that could read as
// success.
TEST(RegistryKeys, ExportsAreBoundByName) {
  HMODULE a = LoadLibraryA("advapi32.dll");
  ASSERT_NE(a, nullptr);
  for (const char* n : {"RegOpenKeyExA", "RegQueryValueExA", "RegCloseKey", "StartServiceCtrlDispatcherA",
                        "RegisterServiceCtrlHandlerA", "SetServiceStatus"})
    EXPECT_NE(GetProcAddress(a, n), nullptr) << n;
}

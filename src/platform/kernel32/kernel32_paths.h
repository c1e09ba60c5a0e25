// kernel32 paths, drives and the module path on Linux.
// Drive C: is the Linux root and the only drive. The Windows folder is "C:\usr" and the system
// folder "C:\usr\bin": they exist and hold the system's own files, and nothing is written there.
#pragma once
#include "platform/win32.h"

namespace kernel32 {
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
UINT GetDriveTypeA(LPCSTR lpRootPathName);
DWORD GetLogicalDrives();
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
}  // namespace kernel32

// kernel32 files: opening, reading, writing, seeking, attributes, deletion and folders, on Linux
// files through the path mapping of core/pathmap.h.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/core/pathmap.h"
#include "platform/win32.h"

namespace kernel32 {
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
BOOL FlushFileBuffers(HANDLE hFile);
DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);
DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL DeleteFileA(LPCSTR lpFileName);
BOOL DeleteFileW(LPCWSTR lpFileName);
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryA(LPCSTR lpPathName);
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
}  // namespace kernel32

// Shared with the listings: the Win32 attributes of a Linux entry (`linux` is its path, `name` its
// Linux name). Directories 16; READONLY when it cannot be written; HIDDEN for dot names; SYSTEM for
// anything neither a regular file nor a folder (FIFOs, devices, sockets: scans that do not ask for
// system entries pass them by); REPARSE_POINT for symbolic links, the other bits from the target.
// `st` receives the target's status (the link's own when it dangles). False when the entry is gone.
bool plat__fileattributes(const std::string& linux, std::string_view name, DWORD& attributes, struct stat& st);
// The same with the creation time (as plat__filecreationtime gives it) from the same query; `known`
// is a lookup that has just taken the entry's own status (or nil). A listing passes the mount view
// it began with (core/writeaccess.h), so most entries need no permission query of their own.
bool plat__fileinfo(const std::string& linux, std::string_view name, DWORD& attributes, struct stat& st,
                    FILETIME& created, const plat__resolved* known = nullptr, uint64_t mountview = 0);
// FILETIME of a Linux time (100 ns units since 1601, UTC); 0 before 1601.
FILETIME plat__filetime(const struct timespec& t);
// Creation time of an entry where the file system keeps one, else its last-write time.
FILETIME plat__filecreationtime(const std::string& linux, const struct stat& st);

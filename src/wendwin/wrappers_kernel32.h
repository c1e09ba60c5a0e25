// Wrappers of the Win32 functions the system calls in kernel32: memory, time, synchronisation, threads, processes, console, files, finds and drives.
// Each takes exactly the Win32 parameters, binds its function on first use, counts the call and
// answers the function's result, or the default of its row when the function cannot be bound.
#pragma once
#include "platform/win32_api.h"

// kernel32
BOOL win____CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// Failure is INVALID_FILE_ATTRIBUTES, which has every bit set, so compare with it before testing a
// single bit; otherwise a missing file passes the directory test.
DWORD win____GetFileAttributesA(LPCSTR lpFileName);
VOID win____GetLocalTime(LPSYSTEMTIME lpSystemTime);
BOOL win____DeleteFileA(LPCSTR lpFileName);
BOOL win____SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
// The product is kept in 64 bits and the quotient rounded to nearest: 10, 96, 72 gives 960 / 72,
// so 13. A zero divisor or an overflow gives -1.
INT win____MulDiv(INT nNumber, INT nNumerator, INT nDenominator);
LPVOID win____HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// On failure the result is null and the old block stays valid, so keep the old pointer until the
// result is checked.
LPVOID win____HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
SIZE_T win____HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
BOOL win____HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
HGLOBAL win____GlobalHandle(LPCVOID pMem);
SIZE_T win____GlobalSize(HGLOBAL hMem);
// Success is null here; a failed call hands hMem back.
HGLOBAL win____GlobalFree(HGLOBAL hMem);
// FALSE also means that the lock count has just reached zero; the last error is then NO_ERROR.
BOOL win____GlobalUnlock(HGLOBAL hMem);
LPVOID win____GlobalLock(HGLOBAL hMem);
HGLOBAL win____GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL win____GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// The caller must fill in dwOSVersionInfoSize before the call.
BOOL win____GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
DWORD win____GetVersion();
HMODULE win____GetModuleHandleA(LPCSTR lpModuleName);
HANDLE win____GetProcessHeap();
BOOL win____SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
DWORD win____GetPriorityClass(HANDLE hProcess);
BOOL win____SetThreadPriority(HANDLE hThread, INT nPriority);
INT win____GetThreadPriority(HANDLE hThread);
// An existing name still yields a valid handle, with ERROR_ALREADY_EXISTS as the last error, and
// bInitialOwner is then ignored.
HANDLE win____CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// Only the owning thread can release, once for each successful wait.
BOOL win____ReleaseMutex(HANDLE hMutex);
// WAIT_OBJECT_0 is 0, so success tests as false; compare with the named results.
DWORD win____WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD win____WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
HANDLE win____CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL win____SetEvent(HANDLE hEvent);
BOOL win____ResetEvent(HANDLE hEvent);
DWORD win____GetCurrentProcessId();
// The returned handle must be closed by its owner; closing it does not end the thread.
HANDLE win____CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
HANDLE win____GetCurrentProcess();
// Read this straight after the failing call, as a later call may replace the value.
// ERROR_PROC_NOT_FOUND can mean that the wrapped function was never bound, see win__missingcall.
DWORD win____GetLastError();
HANDLE win____GetStdHandle(DWORD nStdHandle);
BOOL win____GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo);
BOOL win____FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength, COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten);
BOOL win____FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength, COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten);
BOOL win____SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition);
BOOL win____SetConsoleTitleA(LPCSTR lpConsoleTitle);
// The system runs the handler on a separate thread, so state it shares with the program needs
// synchronisation.
BOOL win____SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
UINT win____GetDriveTypeA(LPCSTR lpRootPathName);
UINT win____SetErrorMode(UINT uMode);
// Ticks mean nothing alone: 5000000 ticks at a frequency of 10000000 are 0.5 seconds.
BOOL win____QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL win____QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL win____GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
DWORD win____GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
UINT win____GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT win____GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
// A cchWideChar of 0 asks for the needed size in wide characters. With cbMultiByte -1 the
// terminator is converted and counted; with an explicit length none is added.
INT win____MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte,
                               LPWSTR lpWideCharStr, INT cchWideChar);
INT win____WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar,
                               LPSTR lpMultiByteStr, INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
DWORD win____GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
DWORD win____GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
DWORD win____GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);
BOOL win____DeleteFileW(LPCWSTR lpFileName);
// The size comes before the buffer, the reverse of win____GetWindowsDirectoryA. A result larger
// than the size is the room needed, terminator included.
DWORD win____GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL win____FlushFileBuffers(HANDLE hFile);
// Failure is INVALID_HANDLE_VALUE, not null, so a null test misses it.
HANDLE win____CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
DWORD win____GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL win____CloseHandle(HANDLE hObject);
BOOL win____GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// The high part is read and written back: high 1 with low 0 is an offset of 4294967296 bytes.
DWORD win____SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL win____WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// At the end of a file a synchronous read succeeds with 0 bytes read, so loops must test the count
// too.
BOOL win____ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Bit 0 is drive A, so 12 (bits 2 and 3) means C and D.
DWORD win____GetLogicalDrives();
BOOL win____FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL win____FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
VOID win____Sleep(DWORD dwMilliseconds);
// The first match is already in lpFindFileData; use it before calling win____FindNextFileA. Close
// the handle with win____FindClose, not win____CloseHandle.
HANDLE win____FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL win____FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL win____FindClose(HANDLE hFindFile);
BOOL win____RemoveDirectoryA(LPCSTR lpPathName);
// The result is itself the error code, and the length is both input and output, terminator
// included.
LONG win____GetCurrentPackageFullName(UINT32* packageFullNameLength, PWSTR packageFullName);

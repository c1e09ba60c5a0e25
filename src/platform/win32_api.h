// Function types of the Win32 functions the system calls through the binder (PFN_<exported name>).
// The binder's wrappers call through these types and the layer's export tables are checked
// against them, so a wrapper and its implementation cannot disagree on a signature.
#pragma once
#include "platform/win32.h"

// ---- kernel32
typedef HANDLE PFN_GetProcessHeap();
// This names a function type, not a pointer, so a variable holding the address is a
// PFN_HeapAlloc*. Parameter names play no part in the type; changing a parameter's type or
// position does.
typedef LPVOID PFN_HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// A null result leaves the old block allocated, so keep the old pointer until the call has
// succeeded.
typedef LPVOID PFN_HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
// Failure is (SIZE_T)-1, because 0 is a valid block size.
typedef SIZE_T PFN_HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
typedef BOOL PFN_HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
typedef HGLOBAL PFN_GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Size comes before flags here, the reverse of GlobalAlloc. Both are integers, so swapped
// arguments would still compile.
typedef HGLOBAL PFN_GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
typedef LPVOID PFN_GlobalLock(HGLOBAL hMem);
// Zero is also the answer when the last lock has just been released; the last error (NO_ERROR)
// tells that from a failure.
typedef BOOL PFN_GlobalUnlock(HGLOBAL hMem);
// Success is null; a failed call hands the same handle back.
typedef HGLOBAL PFN_GlobalFree(HGLOBAL hMem);
typedef SIZE_T PFN_GlobalSize(HGLOBAL hMem);
typedef HGLOBAL PFN_GlobalHandle(LPCVOID pMem);
typedef BOOL PFN_QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// Ticks divided by this rate give seconds: at 10,000,000 per second, a difference of 25,000 ticks
// is 2.5 ms.
typedef BOOL PFN_QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
typedef VOID PFN_GetLocalTime(LPSYSTEMTIME lpSystemTime);
typedef VOID PFN_Sleep(DWORD dwMilliseconds);
// Returns a pseudo handle that means the calling process wherever it is used, and that needs no
// CloseHandle.
typedef HANDLE PFN_GetCurrentProcess();
typedef DWORD PFN_GetCurrentProcessId();
typedef DWORD PFN_GetLastError();
typedef VOID PFN_SetLastError(DWORD dwErrCode);
typedef INT PFN_MulDiv(INT nNumber, INT nNumerator, INT nDenominator);
typedef BOOL PFN_GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
typedef DWORD PFN_GetVersion();
typedef HMODULE PFN_GetModuleHandleA(LPCSTR lpModuleName);
typedef UINT PFN_SetErrorMode(UINT uMode);
// The error code is the return value itself, not the last error. The length goes in as the
// buffer's capacity and comes back as the length needed, in characters with the terminator.
typedef LONG PFN_GetCurrentPackageFullName(UINT32* packageFullNameLength, PWSTR packageFullName);
// Failure is null, unlike CreateFileA. A name that already exists yields a handle to the existing
// event, with ERROR_ALREADY_EXISTS as the last error.
typedef HANDLE PFN_CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
typedef BOOL PFN_SetEvent(HANDLE hEvent);
typedef BOOL PFN_ResetEvent(HANDLE hEvent);
// Releases just the threads waiting at that instant; one that starts waiting a moment later misses
// the pulse.
typedef BOOL PFN_PulseEvent(HANDLE hEvent);
typedef HANDLE PFN_CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
typedef BOOL PFN_ReleaseMutex(HANDLE hMutex);
// A timeout is WAIT_TIMEOUT (258) and not a failure, so compare with the exact code: a test for
// nonzero would lump it together with WAIT_FAILED and an abandoned mutex.
typedef DWORD PFN_WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
typedef DWORD PFN_WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
typedef BOOL PFN_CloseHandle(HANDLE hObject);
typedef HANDLE PFN_CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
typedef BOOL PFN_SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
typedef DWORD PFN_GetPriorityClass(HANDLE hProcess);
typedef BOOL PFN_SetThreadPriority(HANDLE hThread, INT nPriority);
typedef INT PFN_GetThreadPriority(HANDLE hThread);
typedef HANDLE PFN_GetCurrentThread();
typedef DWORD PFN_GetCurrentThreadId();
typedef HANDLE PFN_GetStdHandle(DWORD nStdHandle);
typedef BOOL PFN_GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo);
// COORD is passed by value, so its layout belongs to the calling convention here just as the
// parameter list does.
typedef BOOL PFN_FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength, COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten);
typedef BOOL PFN_FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength, COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten);
typedef BOOL PFN_SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition);
typedef BOOL PFN_SetConsoleTitleA(LPCSTR lpConsoleTitle);
typedef BOOL PFN_SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
// Failure is INVALID_HANDLE_VALUE (-1), not null, so a plain null test would take a failed open
// for a good handle.
typedef HANDLE PFN_CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// A synchronous read at the end of a file succeeds with 0 bytes read; the count, not the BOOL,
// ends a read loop.
typedef BOOL PFN_ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
typedef BOOL PFN_WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The distance is split in two halves: 5 GiB is 0x140000000, so low is 0x40000000 and high is 1.
// With a null high pointer the low half is a signed 32-bit distance. A returned 0xFFFFFFFF can be
// a valid low half, so the last error has to decide.
typedef DWORD PFN_SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Returns the low 32 bits; without lpFileSizeHigh the size of a file of 4 GiB or more is cut.
// 0xFFFFFFFF is ambiguous as in SetFilePointer.
typedef DWORD PFN_GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
typedef BOOL PFN_GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
typedef BOOL PFN_FlushFileBuffers(HANDLE hFile);
typedef DWORD PFN_GetFileAttributesA(LPCSTR lpFileName);
typedef BOOL PFN_SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
typedef BOOL PFN_DeleteFileA(LPCSTR lpFileName);
typedef BOOL PFN_DeleteFileW(LPCWSTR lpFileName);
typedef BOOL PFN_CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
typedef BOOL PFN_RemoveDirectoryA(LPCSTR lpPathName);
// On success the length excludes the terminator; with too small a buffer the result is the size
// needed, terminator included. A result not below nBufferLength therefore means nothing usable was
// written.
typedef DWORD PFN_GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
typedef BOOL PFN_GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
typedef UINT PFN_GetDriveTypeA(LPCSTR lpRootPathName);
// One bit per drive letter, A at bit 0: a machine with C and D alone gives 4 + 8 = 12.
typedef DWORD PFN_GetLogicalDrives();
typedef DWORD PFN_GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
typedef DWORD PFN_GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
typedef DWORD PFN_GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);
typedef DWORD PFN_GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
// Buffer first, size second, the other way round from GetTempPathA.
typedef UINT PFN_GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
typedef UINT PFN_GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
// A source length of -1 reads up to the terminator and counts it: "abc" gives 4. With cchWideChar
// 0 nothing is written and the result is the size needed, in wide characters.
typedef INT PFN_MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr, INT cchWideChar);
// The target size is in bytes, and one wide character may need several. For CP_UTF8 the last two
// arguments must be null.
typedef INT PFN_WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, LPSTR lpMultiByteStr, INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
// Failure is INVALID_HANDLE_VALUE. The search handle is closed with FindClose, not CloseHandle.
typedef HANDLE PFN_FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// FALSE also marks the normal end of the listing, told from an error by ERROR_NO_MORE_FILES.
typedef BOOL PFN_FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
typedef BOOL PFN_FindClose(HANDLE hFindFile);
typedef BOOL PFN_FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
// The time word packs hours, minutes and two-second steps: 13:45:30 is 13 * 2048 + 45 * 32 + 15 =
// 28079, so odd seconds are lost.
typedef BOOL PFN_FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
typedef DWORD PFN_GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
typedef BOOL PFN_MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// The file to be replaced comes first and the new content second, the opposite of the order in
// MoveFileExA.
typedef BOOL PFN_ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);
typedef DWORD PFN_GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);
typedef HANDLE PFN_OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// A running process reports STILL_ACTIVE (259), which a process could also have returned as its
// real exit code.
typedef BOOL PFN_GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// ---- end kernel32

// ---- user32
typedef ATOM PFN_RegisterClassA(const WNDCLASSA* lpWndClass);
typedef ATOM PFN_RegisterClassExA(const WNDCLASSEXA* lpWndClass);
// The window procedure already runs during this call (WM_NCCREATE, WM_CREATE), before the caller
// has the handle; lpParam reaches it through the create structure. For a child window hMenu is the
// child id.
typedef HWND PFN_CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, INT X, INT Y, INT nWidth, INT nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
typedef BOOL PFN_DestroyWindow(HWND hWnd);
typedef LRESULT PFN_DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
typedef LONG PFN_GetWindowLongA(HWND hWnd, INT nIndex);
// Returns the previous value, so 0 may be success: clear the last error first and check it
// afterwards. LONG has 32 bits, so pointers go through SetWindowLongPtrA.
typedef LONG PFN_SetWindowLongA(HWND hWnd, INT nIndex, LONG dwNewLong);
typedef LONG_PTR PFN_GetWindowLongPtrA(HWND hWnd, INT nIndex);
typedef LONG_PTR PFN_SetWindowLongPtrA(HWND hWnd, INT nIndex, LONG_PTR dwNewLong);
typedef BOOL PFN_PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns once the procedure has answered, whereas PostMessageA queues and returns at once;
// pointers to the caller's stack in the parameters suit this one alone.
typedef LRESULT PFN_SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Both filter bounds at 0 mean no filtering by message number.
typedef BOOL PFN_PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
typedef BOOL PFN_TranslateMessage(const MSG* lpMsg);
typedef LRESULT PFN_DispatchMessageA(const MSG* lpMsg);
typedef BOOL PFN_WaitMessage(void);
// Input is reported as WAIT_OBJECT_0 + nCount: with 2 handles, 0 and 1 name a handle and 2 means a
// message is waiting.
typedef DWORD PFN_MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds, DWORD dwWakeMask);
typedef BOOL PFN_SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT value);
typedef UINT PFN_GetDpiForSystem(void);
typedef UINT PFN_GetDpiForWindow(HWND hwnd);
typedef DWORD PFN_GetGuiResources(HANDLE hProcess, DWORD uiFlags);
typedef INT PFN_GetSystemMetrics(INT nIndex);
typedef BOOL PFN_GetCursorPos(LPPOINT lpPoint);
typedef HWND PFN_GetDesktopWindow(void);
typedef BOOL PFN_IsWindowVisible(HWND hWnd);
// The result says whether the window was visible before, not whether the call worked.
typedef BOOL PFN_ShowWindow(HWND hWnd, INT nCmdShow);
// The right and bottom edges are left out: a rectangle from 0 to 10 fills pixels 0 to 9.
typedef int PFN_FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
typedef BOOL PFN_InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
typedef BOOL PFN_IsClipboardFormatAvailable(UINT format);
typedef BOOL PFN_EmptyClipboard(void);
typedef BOOL PFN_OpenClipboard(HWND hWndNewOwner);
typedef BOOL PFN_CloseClipboard(void);
typedef DWORD PFN_GetSysColor(INT nIndex);
// The handle stays the clipboard's property: the caller copies the data out and must not free it.
typedef HANDLE PFN_GetClipboardData(UINT uFormat);
// On success the clipboard takes over hMem, so the caller must not free it; after a failure it
// still belongs to the caller.
typedef HANDLE PFN_SetClipboardData(UINT uFormat, HANDLE hMem);
typedef HCURSOR PFN_LoadCursorFromFileA(LPCSTR lpFileName);
typedef HDC PFN_GetDC(HWND hWnd);
typedef HWND PFN_SetCapture(HWND hWnd);
typedef BOOL PFN_ReleaseCapture(void);
typedef HCURSOR PFN_SetCursor(HCURSOR hCursor);
typedef BOOL PFN_SetWindowTextA(HWND hWnd, LPCSTR lpString);
typedef BOOL PFN_GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
typedef HBRUSH PFN_GetSysColorBrush(INT nIndex);
typedef HICON PFN_LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
typedef HCURSOR PFN_LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
typedef BOOL PFN_GetWindowRect(HWND hWnd, LPRECT lpRect);
typedef BOOL PFN_MoveWindow(HWND hWnd, INT X, INT Y, INT nWidth, INT nHeight, BOOL bRepaint);
typedef BOOL PFN_SetWindowPos(HWND hWnd, HWND hWndInsertAfter, INT X, INT Y, INT cx, INT cy, UINT uFlags);
typedef BOOL PFN_IsIconic(HWND hWnd);
typedef HDC PFN_GetWindowDC(HWND hWnd);
// Pairs with GetDC and GetWindowDC. A DC from BeginPaint goes back through EndPaint, and a created
// one through DeleteDC.
typedef INT PFN_ReleaseDC(HWND hWnd, HDC hDC);
// Takes the update region and marks it valid; a WM_PAINT handler that skips this would be sent
// WM_PAINT again and again.
typedef HDC PFN_BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
typedef BOOL PFN_EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// After success the system owns the region, so the caller must neither change nor delete it.
typedef INT PFN_SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
typedef BOOL PFN_SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
typedef UINT PFN_RegisterClipboardFormatA(LPCSTR lpszFormat);
typedef BOOL PFN_ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// The caller fills in cbSize beforehand, since it tells which version of the structure is being
// passed.
typedef BOOL PFN_GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
typedef BOOL PFN_EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
// A COLORREF holds red in its lowest byte (0x00BBGGRR), so pure red is 0x000000FF.
typedef BOOL PFN_SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
// ---- end user32

// ---- gdi32
typedef HMETAFILE PFN_SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData);
typedef int PFN_SetMapMode(HDC hdc, int iMode);
typedef BOOL PFN_PlayMetaFile(HDC hdc, HMETAFILE hmf);
typedef BOOL PFN_DeleteMetaFile(HMETAFILE hmf);
typedef BOOL PFN_SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
typedef HENHMETAFILE PFN_SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// A null header with size 0 asks for the number of bytes needed.
typedef UINT PFN_GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, LPENHMETAHEADER lpEnhMetaHeader);
typedef BOOL PFN_PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
typedef BOOL PFN_DeleteEnhMetaFile(HENHMETAFILE hmf);
// With null lpvBits no pixels are copied and the header in lpbmi is filled in. A positive height
// there means rows run from the bottom up.
typedef int PFN_GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
// Drawing may be batched, so flush before reading or writing the pixels of a DIB section directly.
typedef BOOL PFN_GdiFlush(void);
typedef HDC PFN_CreateCompatibleDC(HDC hdc);
// Without a section handle, the memory at *ppvBits belongs to the bitmap and goes with it. Rows
// are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
typedef HBITMAP PFN_CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD offset);
typedef COLORREF PFN_SetTextColor(HDC hdc, COLORREF color);
typedef COLORREF PFN_SetBkColor(HDC hdc, COLORREF color);
typedef int PFN_SetBkMode(HDC hdc, int mode);
typedef HBRUSH PFN_CreateBrushIndirect(const LOGBRUSH* plbrush);
typedef BOOL PFN_ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx);
typedef HDC PFN_CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
typedef int PFN_EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
typedef int PFN_EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags);
typedef BOOL PFN_GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz);
typedef BOOL PFN_TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
// Source and target sizes are separate, and opposite signs mirror the image; BitBlt takes one size
// for both.
typedef BOOL PFN_StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
typedef BOOL PFN_BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
typedef BOOL PFN_DeleteDC(HDC hdc);
typedef int PFN_GetDeviceCaps(HDC hdc, int index);
typedef HRGN PFN_CreateRectRgn(int x1, int y1, int x2, int y2);
typedef HRGN PFN_CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
typedef int PFN_GetRgnBox(HRGN hrgn, LPRECT lprc);
typedef int PFN_GetObjectA(HANDLE h, int c, LPVOID pv);
typedef HFONT PFN_CreateFontIndirectA(const LOGFONTA* lplf);
// Returns the object it replaces. Select that one back before deleting the new one, since an
// object must not be deleted while selected into a DC.
typedef HGDIOBJ PFN_SelectObject(HDC hdc, HGDIOBJ h);
typedef BOOL PFN_DeleteObject(HGDIOBJ ho);
typedef HBRUSH PFN_CreateSolidBrush(COLORREF color);
typedef HGDIOBJ PFN_GetStockObject(int i);
// The format follows the DC given: a fresh memory DC holds a monochrome bitmap, so pass the
// screen's DC for a colour one.
typedef HBITMAP PFN_CreateCompatibleBitmap(HDC hdc, int cx, int cy);
typedef BOOL PFN_GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
// ---- end gdi32

// ---- winmm
typedef MMRESULT PFN_timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent);
typedef MMRESULT PFN_timeKillEvent(UINT uTimerID);
typedef MMRESULT PFN_timeBeginPeriod(UINT uPeriod);
// Must be called with the same period as the matching timeBeginPeriod.
typedef MMRESULT PFN_timeEndPeriod(UINT uPeriod);
// Wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still works across the wrap: from
// 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
typedef DWORD PFN_timeGetTime();
typedef MMRESULT PFN_timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
typedef MMRESULT PFN_waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
// The header and its data must stay in place until the device marks the block done, which is after
// this call returns.
typedef MMRESULT PFN_waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
typedef MMRESULT PFN_waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
typedef UINT PFN_midiOutGetNumDevs(void);
typedef MMRESULT PFN_midiOutGetDevCapsA(UINT_PTR uDeviceID, LPMIDIOUTCAPSA pmoc, UINT cbmoc);
typedef MMRESULT PFN_midiOutOpen(LPHMIDIOUT phmo, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
typedef MMRESULT PFN_midiOutClose(HMIDIOUT hmo);
typedef MMRESULT PFN_midiOutReset(HMIDIOUT hmo);
// The status byte is lowest: note-on (0x90), key 60 (0x3C), velocity 100 (0x64) pack into
// 0x00643C90.
typedef MMRESULT PFN_midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg);
typedef MCIERROR PFN_mciSendCommandA(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
typedef MMRESULT PFN_waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);
// The low word is the left channel and the high word the right: 0x80004000 is a quarter on the
// left and half on the right.
typedef MMRESULT PFN_waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
typedef MMRESULT PFN_midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume);
typedef UINT PFN_waveOutGetNumDevs(void);
// ---- end winmm

// ---- advapi32
typedef LSTATUS PFN_RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// lpcbData goes in as the capacity and comes out as the size, both in bytes. Stored strings may
// lack a terminator, so the reader adds its own. Status is the return value, not the last error.
typedef LSTATUS PFN_RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
typedef LSTATUS PFN_RegCloseKey(HKEY hKey);
// Blocks the calling thread until the services in the table have stopped; the table ends with an
// entry of nulls.
typedef BOOL PFN_StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable);
typedef SERVICE_STATUS_HANDLE PFN_RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc);
typedef BOOL PFN_SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);
// ---- end advapi32

// ---- shell32
typedef HRESULT PFN_SHGetSpecialFolderLocation(HWND hwnd, INT csidl, PIDLIST_ABSOLUTE* ppidl);
// No size is passed, so the buffer must hold at least MAX_PATH characters.
typedef BOOL PFN_SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
typedef HRESULT PFN_SHGetMalloc(IMalloc** ppMalloc);
// The result is no real module handle: a value above 32 is success, and lower ones are error
// codes.
typedef HINSTANCE PFN_ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd);
// An index of 0xFFFFFFFF returns the number of files dropped instead of a name.
typedef UINT PFN_DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
typedef VOID PFN_DragFinish(HDROP hDrop);
typedef VOID PFN_DragAcceptFiles(HWND hWnd, BOOL fAccept);
// ---- end shell32

// ---- ole32
typedef HRESULT PFN_CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
typedef HRESULT PFN_CoInitialize(LPVOID pvReserved);
// Balances each successful initialisation on the same thread, S_FALSE included; one that failed
// must not be balanced.
typedef void PFN_CoUninitialize(void);
typedef HRESULT PFN_CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// ---- end ole32

// ---- oleaut32
typedef BSTR PFN_SysAllocString(const OLECHAR* psz);
typedef void PFN_SysFreeString(BSTR bstrString);
// Counts characters from the length stored in front of the string, so embedded nulls are included
// and a null BSTR gives 0.
typedef UINT PFN_SysStringLen(BSTR pbstr);
// ---- end oleaut32

// ---- oleacc
typedef LRESULT PFN_LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN punk);
// ---- end oleacc

// ---- mfplat
typedef HRESULT PFN_MFStartup(ULONG Version, DWORD dwFlags);
// Each successful MFStartup needs its own call.
typedef HRESULT PFN_MFShutdown(void);
typedef HRESULT PFN_MFCreateAttributes(IMFAttributes** ppMFAttributes, UINT32 cInitialSize);
// ---- end mfplat

// ---- shcore
typedef HRESULT PFN_GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);
// ---- end shcore

// ---- xinput1_4
typedef DWORD PFN_XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration);
// ---- end xinput1_4

// ---- wsock32
typedef INT PFN_WSACleanup(void);
// Sockets are closed here, not through CloseHandle.
typedef INT PFN_closesocket(SOCKET s);
// ---- end wsock32

// ---- winspool
typedef BOOL PFN_GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);
// The strings lie in the same buffer behind the structures, so size it from pcbNeeded, not from
// the count times the structure size.
typedef BOOL PFN_EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
// ---- end winspool


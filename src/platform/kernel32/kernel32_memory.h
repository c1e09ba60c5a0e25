// The process heap and movable global memory.
// Heap blocks remember their requested size (HeapSize answers it exactly). Global blocks live in
// the handle table: a movable block's handle is a small integer, a fixed block's handle is its
// address, as on Windows. Both kinds are safe to use from several threads.
#pragma once
#include "platform/win32.h"

// The fixed value GetProcessHeap answers (the only heap there is).
inline constexpr uintptr_t plat__processheap = 0x20;

namespace kernel32 {
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalHandle(LPCVOID pMem);
}  // namespace kernel32

// True when a handle value is a global memory block (CloseHandle refuses those).
bool plat__isglobalblock(uintptr_t value);
// Gives the free memory of large blocks freed since the last call back to the system; the message
// wait calls it whenever the program waits for input.
void plat__heapidle();
// Live heap and global blocks (diagnostics and tests).
size_t plat__heapblockcount();
size_t plat__globalblockcount();

// Threads on pthreads, thread ids, and the remembered thread priorities and process priority class.
// Priorities are bookkeeping only: the layer never asks for a real-time scheduling class.
#pragma once
#include "platform/win32.h"

// The calling thread's id (GetCurrentThreadId): a small number given out on first use, never 0,
// the same one CreateThread reported for threads it started.
DWORD plat__currentthreadid();

namespace kernel32 {
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
BOOL SetThreadPriority(HANDLE hThread, INT nPriority);
INT GetThreadPriority(HANDLE hThread);
BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
DWORD GetPriorityClass(HANDLE hProcess);
}  // namespace kernel32

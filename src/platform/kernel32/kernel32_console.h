// Standard handles and the console on a terminal. The three standard handles stand for descriptors
// 0, 1 and 2; reads and writes through them reach those descriptors. The console functions work
// only while the handle's descriptor is a terminal: its size comes from the terminal, clearing and
// positioning go out as the terminal's escape sequences. Any other handle, or a standard handle
// that is a pipe or a file, answers ERROR_INVALID_HANDLE, as a redirected handle does.
//
// A terminal keeps no cells the layer can read back, so the layer keeps its own copy of what it put
// on the screen (filled cells and text written through the standard handles): changing the colours
// of a cell redraws its known character, and cells the layer never wrote are left as they are. The
// cursor position reported is the one the layer last set or wrote to (0, 0 before that).
#pragma once
#include "platform/win32.h"

// The descriptor behind a standard handle still open, or -1 for any other handle.
int plat__stdhandlefd(HANDLE h);
// Reads and writes of a standard handle, as ReadFile and WriteFile answer them (last error set).
BOOL plat__stdread(HANDLE h, void* buffer, DWORD count, LPDWORD done);
BOOL plat__stdwrite(HANDLE h, const void* buffer, DWORD count, LPDWORD done);

namespace kernel32 {
HANDLE GetStdHandle(DWORD nStdHandle);
BOOL GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo);
BOOL FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength, COORD dwWriteCoord,
                                 LPDWORD lpNumberOfCharsWritten);
BOOL FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength, COORD dwWriteCoord,
                                LPDWORD lpNumberOfAttrsWritten);
BOOL SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition);
}  // namespace kernel32

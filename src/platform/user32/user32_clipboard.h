// The clipboard (user32). The content this process put on the clipboard lives in a store of
// global blocks (and bitmaps) that the clipboard owns until the next EmptyClipboard. On the x11
// video driver the layer also owns and reads the X11 CLIPBOARD selection through a connection of
// its own (clipboard_x11.h), so other programs see what this one copies and the other way round;
// without X11 the store is the whole clipboard and copy and paste work inside the program.
#pragma once
#include <string>
#include <vector>

#include "platform/win32_api.h"

#define ERROR_CLIPBOARD_NOT_OPEN 1418

// Runs pending clipboard work of the X11 connection (requests from other programs, owner changes);
// never blocks. Called by the message pump on the main thread.
void plat__clippump();

// Registered format numbers of the names the X11 bridge knows (0 until registered).
UINT plat__clipformat(const char* name);

// For the X11 bridge: the formats this process owns (in put order) and a format's bytes
// (the whole global block; false for formats that are not global memory).
std::vector<UINT> plat__cliplocalformats();
bool plat__cliplocalbytes(UINT format, std::string& out);
// For the X11 bridge: another program took the clipboard; the local content is dropped.
void plat__cliplostownership();

namespace user32 {
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
BOOL IsClipboardFormatAvailable(UINT format);
HANDLE GetClipboardData(UINT uFormat);
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
}  // namespace user32

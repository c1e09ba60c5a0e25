// Dropped files: an HDROP is a layer object holding the dropped names in Windows form.
#pragma once
#include <string>
#include <vector>

#include "platform/win32.h"

namespace shell32 {
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
VOID DragFinish(HDROP hDrop);
VOID DragAcceptFiles(HWND hWnd, BOOL fAccept);
}  // namespace shell32

// Makes an HDROP from dropped Linux paths (absolute, UTF-8 bytes as the desktop gives them); each is
// mapped to its Windows form. Names a listing would leave out (control characters, "\", ":") are
// left out here too. The receiver frees it with DragFinish.
HDROP plat__dropcreate(const std::vector<std::string>& linuxpaths);
// Whether a window asked for dropped files (DragAcceptFiles).
bool plat__dropaccepts(HWND hwnd);

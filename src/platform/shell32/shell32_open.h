// Shell open: a folder or an http, https or mailto address goes to the desktop's opener
// (xdg-open, started directly, never through a shell). The program's own file starts a second copy
// of it, directly, with the parameters split as a command line. Other programs and documents are
// not started: they answer "file not found".
#pragma once
#include "platform/win32.h"

namespace shell32 {
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);
}  // namespace shell32

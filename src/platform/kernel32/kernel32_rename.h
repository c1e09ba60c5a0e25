// kernel32 renames: moving a file or folder to a new name in the Linux file system, replacing an
// existing file on request in one step, so that a save written beside its target can take its place.
#pragma once
#include "platform/win32.h"

namespace kernel32 {
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
}  // namespace kernel32

// kernel32 renames: moving a file or folder to a new name in the Linux file system, replacing an
// existing file on request in one step, so that a save written beside its target can take its place;
// and replacing a file by another that takes over its permissions and owner.
#pragma once
#include "platform/win32.h"

namespace kernel32 {
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName, DWORD dwReplaceFlags,
                  LPVOID lpExclude, LPVOID lpReserved);
}  // namespace kernel32

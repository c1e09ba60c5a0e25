// kernel32 folder listings: FindFirstFileA / FindNextFileA / FindClose over real folders, with
// Windows wildcards ("*", "?", "*.*" also matching names without a dot) compared ignoring case; and
// GetLongPathNameA, a path with each name as its folder lists it.
#pragma once
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace kernel32 {
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
}  // namespace kernel32

// Windows wildcard match of a name (1252 text) against a pattern, ignoring ASCII case.
bool plat__wildmatch(std::string_view name, const std::string& pattern);

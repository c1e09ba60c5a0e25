// Text between code pages: ANSI (Windows-1252) or UTF-8 bytes to UTF-16 and back.
#pragma once
#include "platform/win32.h"

namespace kernel32 {
INT MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr,
                        INT cchWideChar);
INT WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, LPSTR lpMultiByteStr,
                        INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
}  // namespace kernel32

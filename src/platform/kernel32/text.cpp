// MultiByteToWideChar for the ANSI code page (Windows-1252, also by its number) and UTF-8. A count
// of -1 converts up to and including the terminating zero; a wide count of 0 asks for the size.
// UTF-8 that does not decode gives U+FFFD per bad byte, or fails with ERROR_NO_UNICODE_TRANSLATION
// when MB_ERR_INVALID_CHARS asks for that. Other code pages are not available here.
#include <cstring>
#include <string>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_text.h"

namespace {

// UTF-8 into UTF-16; false on an undecodable sequence when `strict`.
bool fromutf8(const std::string& in, bool strict, std::u16string& out) {
  const std::u32string codes = plat__utf8decode(in);
  if (strict) {
    // Every bad byte decodes as a U+FFFD of its own: more of them than the text spells out
    // (EF BF BD) means something did not decode.
    size_t spelled = 0, decoded = 0;
    for (size_t at = in.find("\xEF\xBF\xBD"); at != std::string::npos; at = in.find("\xEF\xBF\xBD", at + 3)) ++spelled;
    for (char32_t u : codes) decoded += u == 0xFFFD;
    if (decoded > spelled) return false;
  }
  for (char32_t u : codes) {
    if (u >= 0x10000) {
      u -= 0x10000;
      out.push_back((char16_t)(0xD800 + (u >> 10)));
      out.push_back((char16_t)(0xDC00 + (u & 0x3FF)));
    } else {
      out.push_back((char16_t)u);
    }
  }
  return true;
}

}  // namespace

namespace kernel32 {

INT MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, INT cbMultiByte, LPWSTR lpWideCharStr,
                        INT cchWideChar) {
  try {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr) ||
        (lpWideCharStr && (const void*)lpWideCharStr == (const void*)lpMultiByteStr))
      return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != 1252) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    const DWORD allowed = utf8 ? MB_ERR_INVALID_CHARS : MB_ERR_INVALID_CHARS | MB_PRECOMPOSED;
    if (dwFlags & ~allowed) return (plat__setlasterror(ERROR_INVALID_FLAGS), 0);
    const size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : (size_t)cbMultiByte;
    const std::string in(lpMultiByteStr, n);
    std::u16string out;
    if (utf8) {
      if (!fromutf8(in, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out))
        return (plat__setlasterror(ERROR_NO_UNICODE_TRANSLATION), 0);
    } else {
      for (unsigned char c : in) out.push_back((char16_t)plat__1252tounicode(c));
    }
    if (out.size() > 0x7FFFFFFF) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
    if (cchWideChar == 0) {
      plat__setlasterror(ERROR_SUCCESS);
      return (INT)out.size();
    }
    if (out.size() > (size_t)cchWideChar) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(WCHAR));
    plat__setlasterror(ERROR_SUCCESS);
    return (INT)out.size();
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, MultiByteToWideChar),
}), 0);

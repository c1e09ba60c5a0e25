// MultiByteToWideChar and WideCharToMultiByte for the ANSI code page (Windows-1252, also by its
// number) and UTF-8. A count of -1 converts up to and including the terminating zero; an output
// count of 0 asks for the size. UTF-8 that does not decode gives U+FFFD per bad byte, or fails with
// ERROR_NO_UNICODE_TRANSLATION when MB_ERR_INVALID_CHARS asks for that. Other code pages are not
// available here.
//
// Into 1252, characters the code page lacks take their best fit unless WC_NO_BEST_FIT_CHARS says
// otherwise: the layer's readable form (composed, then transliterated to Latin, as file names
// are), so "Dvořák" gives "Dvorák" and "Кино" "Kino". What has no fit becomes the default
// character ("?" unless one is given) and sets the used-default flag.
#include <cstring>
#include <string>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/core/winnames.h"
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

// UTF-16 to code points; a lone surrogate gives U+FFFD and counts as bad.
std::u32string fromutf16(const WCHAR* w, size_t n, bool& bad) {
  std::u32string out;
  out.reserve(n);
  bad = false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      out.push_back((char32_t)(0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00)));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
      bad = true;
    } else {
      out.push_back((char32_t)c);
    }
  }
  return out;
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
    if (!utf8) {
      // One character per byte: sized and written in place.
      if (n > 0x7FFFFFFF) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
      if (cchWideChar != 0) {
        if (n > (size_t)cchWideChar) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
        for (size_t i = 0; i < n; ++i) lpWideCharStr[i] = (WCHAR)plat__1252tounicode((unsigned char)lpMultiByteStr[i]);
      }
      plat__setlasterror(ERROR_SUCCESS);
      return (INT)n;
    }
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

INT WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, INT cchWideChar, LPSTR lpMultiByteStr,
                        INT cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  try {
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (lpMultiByteStr && (const void*)lpMultiByteStr == (const void*)lpWideCharStr))
      return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    const bool utf8 = CodePage == CP_UTF8;
    if (!utf8 && CodePage != CP_ACP && CodePage != 1252) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    // UTF-8 takes no default character: every character has its bytes.
    if (utf8 && (lpDefaultChar || lpUsedDefaultChar)) return (plat__setlasterror(ERROR_INVALID_PARAMETER), 0);
    const DWORD allowed = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DEFAULTCHAR;
    if (dwFlags & ~allowed) return (plat__setlasterror(ERROR_INVALID_FLAGS), 0);
    size_t n = 0;
    if (cchWideChar == -1) {
      while (lpWideCharStr[n]) ++n;
      ++n;
    } else {
      n = (size_t)cchWideChar;
    }
    // ASCII is the same bytes in both: written in place.
    size_t ascii = 0;
    while (ascii < n && lpWideCharStr[ascii] < 0x80) ++ascii;
    if (ascii == n && n <= 0x7FFFFFFF) {
      if (cbMultiByte != 0) {
        if (n > (size_t)cbMultiByte) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
        for (size_t i = 0; i < n; ++i) lpMultiByteStr[i] = (char)lpWideCharStr[i];
      }
      plat__setlasterror(ERROR_SUCCESS);
      return (INT)n;
    }
    bool bad = false;
    const std::u32string codes = fromutf16(lpWideCharStr, n, bad);
    std::string out;
    if (utf8) {
      if (bad && (dwFlags & WC_ERR_INVALID_CHARS)) return (plat__setlasterror(ERROR_NO_UNICODE_TRANSLATION), 0);
      for (char32_t u : codes) plat__pututf8(out, u);
    } else {
      const char fallback = lpDefaultChar ? *lpDefaultChar : '?';
      bool used = false;
      if (dwFlags & WC_NO_BEST_FIT_CHARS) {
        for (char32_t u : codes) {
          unsigned char b;
          const bool has = plat__unicodeto1252(u, b);
          out.push_back(has ? (char)b : fallback);
          used = used || !has;
        }
      } else {
        out = plat__readable(codes, fallback, &used);
      }
      if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    if (out.size() > 0x7FFFFFFF) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
    if (cbMultiByte == 0) {
      plat__setlasterror(ERROR_SUCCESS);
      return (INT)out.size();
    }
    if (out.size() > (size_t)cbMultiByte) return (plat__setlasterror(ERROR_INSUFFICIENT_BUFFER), 0);
    std::memcpy(lpMultiByteStr, out.data(), out.size());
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
  PLAT_EXPORT(kernel32, WideCharToMultiByte),
}), 0);

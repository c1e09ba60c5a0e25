// MultiByteToWideChar: Windows-1252 (as the ANSI code page and by number) and UTF-8 into UTF-16,
// the size query, the terminating zero with a count of -1, a short buffer, bad UTF-8 with and
// without MB_ERR_INVALID_CHARS, and refused arguments with their error codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_text.h"

namespace {

std::u16string convert(UINT cp, DWORD flags, const std::string& in, int& result) {
  WCHAR buf[64] = {};
  result = kernel32::MultiByteToWideChar(cp, flags, in.data(), (INT)in.size(), buf, 64);
  return std::u16string(reinterpret_cast<const char16_t*>(buf), result > 0 ? (size_t)result : 0);
}

TEST(WideChar, AnsiAndUtf8TextBecomeUtf16) {
  struct row {
    UINT cp;
    std::string in;
    std::u16string out;
  } rows[] = {
      {CP_ACP, "Caf\xE9 \x80 \x85 \x93x\x94 \x9F", u"Caf\u00E9 \u20AC \u2026 \u201Cx\u201D \u0178"},
      {1252, "\x8A\x8C\x99\xFF", u"\u0160\u0152\u2122\u00FF"},
      {CP_ACP, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // unassigned: themselves
      {CP_UTF8, "Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
      {CP_UTF8, "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},  // a surrogate pair
      {CP_UTF8, "a\xFF" "b", u"a\uFFFD" "b"},
  };
  for (const row& r : rows) {
    int n = 0;
    EXPECT_EQ(convert(r.cp, 0, r.in, n), r.out) << r.in;
    EXPECT_EQ(n, (int)r.out.size());
  }
}

// Into 1252: the best fit is the readable form file names take (composed, other scripts in Latin
// letters); without best fit, or where nothing fits, the default character, and the flag says so.
TEST(WideChar, Utf16BecomesAnsiWithTheReadableBestFit) {
  struct row {
    std::u16string in;
    DWORD flags;
    const char* fallback;
    std::string out;
    BOOL used;
  } rows[] = {
      {u"Caf\u00E9 \u20AC \u201Cx\u201D", 0, nullptr, "Caf\xE9 \x80 \x93x\x94", FALSE},
      {u"Dvo\u0159\u00E1k", 0, nullptr, "Dvor\xE1k", FALSE},
      {u"\u041A\u0438\u043D\u043E", 0, nullptr, "Kino", FALSE},
      {u"e\u0301t\u00E9", 0, nullptr, "\xE9t\xE9", FALSE},
      {u"note \u266A", 0, nullptr, "note ?", TRUE},
      {u"note \u266A", 0, "_", "note _", TRUE},
      {u"Dvo\u0159\u00E1k", WC_NO_BEST_FIT_CHARS, nullptr, "Dvo?\xE1k", TRUE},
      {u"\U0001F3B5!", WC_NO_BEST_FIT_CHARS, "#", "#!", TRUE},
      {u"\xD800x", WC_NO_BEST_FIT_CHARS, nullptr, "?x", TRUE},  // a lone surrogate
  };
  for (const row& r : rows) {
    char buf[64] = {};
    BOOL used = 7;
    const INT n = kernel32::WideCharToMultiByte(CP_ACP, r.flags, reinterpret_cast<LPCWSTR>(r.in.data()),
                                                (INT)r.in.size(), buf, 64, r.fallback, &used);
    EXPECT_EQ(std::string(buf, n > 0 ? (size_t)n : 0), r.out) << r.out;
    EXPECT_EQ(used, r.used) << r.out;
  }
  // Sizes, the zero with a count of -1, UTF-8, and refusals.
  const WCHAR z[] = {'a', 0x0159, 0};
  EXPECT_EQ(kernel32::WideCharToMultiByte(CP_ACP, 0, z, -1, nullptr, 0, nullptr, nullptr), 3);
  char buf[8] = {};
  EXPECT_EQ(kernel32::WideCharToMultiByte(CP_UTF8, 0, z, -1, buf, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4), std::string("a\xC5\x99\0", 4));
  EXPECT_EQ(kernel32::WideCharToMultiByte(CP_ACP, 0, z, -1, buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  BOOL used = FALSE;
  EXPECT_EQ(kernel32::WideCharToMultiByte(CP_UTF8, 0, z, -1, buf, 8, nullptr, &used), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(kernel32::WideCharToMultiByte(437, 0, z, -1, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(kernel32::WideCharToMultiByte(CP_ACP, 0x1, z, -1, buf, 8, nullptr, nullptr), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST(WideChar, SizesTheZeroAndShortBuffers) {
  EXPECT_EQ(kernel32::MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // the zero counted
  EXPECT_EQ(kernel32::MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC!", 4, nullptr, 0), 2);
  WCHAR buf[4] = {9, 9, 9, 9};
  EXPECT_EQ(kernel32::MultiByteToWideChar(CP_ACP, 0, "ab", -1, buf, 4), 3);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 9);
  EXPECT_EQ(kernel32::MultiByteToWideChar(CP_ACP, 0, "abcde", 5, buf, 4), 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST(WideChar, BadUtf8FailsOnlyWhenAskedAndBadArgumentsAreRefused) {
  int n = 0;
  convert(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3(b", n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(plat__lasterror(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  // A replacement character the text itself spells is no error.
  EXPECT_EQ(convert(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD", n), u"\uFFFD");
  struct bad {
    UINT cp;
    DWORD flags;
    const char* in;
    INT count, room;
    DWORD error;
  } rows[] = {
      {CP_ACP, 0, nullptr, 3, 8, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "abc", 0, 8, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "abc", -2, 8, ERROR_INVALID_PARAMETER},
      {CP_ACP, 0, "abc", 3, -1, ERROR_INVALID_PARAMETER},
      {437, 0, "abc", 3, 8, ERROR_INVALID_PARAMETER},  // a code page not available here
      {CP_UTF8, MB_PRECOMPOSED, "abc", 3, 8, ERROR_INVALID_FLAGS},
      {CP_ACP, 0x80, "abc", 3, 8, ERROR_INVALID_FLAGS},
  };
  for (const bad& r : rows) {
    WCHAR buf[8] = {};
    plat__setlasterror(0);
    EXPECT_EQ(kernel32::MultiByteToWideChar(r.cp, r.flags, r.in, r.count, buf, r.room), 0) << r.cp;
    EXPECT_EQ(plat__lasterror(), r.error) << r.cp << " " << r.flags;
  }
}

}  // namespace

// The ANSI code page of the layer is Windows-1252: every A-function takes and gives 1252 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of a 1252 byte (the five unassigned bytes map to themselves, as Windows does).
uint32_t plat__1252tounicode(unsigned char c);
// 1252 byte for a code point; false when the code point has none.
bool plat__unicodeto1252(uint32_t u, unsigned char& out);

// One UTF-8 character at s[i] (moving i past it); false, with i unmoved, on a sequence that is not
// UTF-8: a bad lead or continuation byte, a cut-off sequence, an overlong form, a surrogate or a
// value past U+10FFFF.
bool plat__nextutf8(std::string_view s, size_t& i, uint32_t& u);
// Appends the UTF-8 bytes of one code point.
void plat__pututf8(std::string& out, uint32_t u);
std::string plat__1252toutf8(const std::string& s);
// True when `s` is valid UTF-8 and every character maps into 1252; `out` is then the 1252 text.
bool plat__utf8to1252(const std::string& s, std::string& out);
// Decodes UTF-8 into code points; invalid sequences give U+FFFD per byte.
std::u32string plat__utf8decode(const std::string& s);
// True when `s` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF); `out`,
// when given, gets its code points.
bool plat__utf8strict(std::string_view s, std::u32string* out = nullptr);

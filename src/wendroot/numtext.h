// Number text: one lenient decimal parser, one digit-by-digit decimal formatter, and the routines
// built on them (fixed decimals, thousands groups, zero padding, byte sizes, booleans, hex).
// No locale is ever used: '.' is the decimal point, ',' the group separator, '-' the sign.
#pragma once
#include <cstdint>
#include <string>

class tstrvar;

// --- Parsing: lenient, never fails ---------------------------------------------------------------
// The core parser: '-' anywhere in the integer part makes the value negative, every non-digit is
// ignored, and at most 18 significant digits count (taken from the right of the integer part).
long double num__parsenumber(const std::string& text, char decimal, bool withfraction);
// Clamped to the 32-bit range.
int32_t num__texttoint(const std::string& text);
// Within the 64-bit range limit, rounded half to even.
int64_t num__texttoint64raw(const std::string& text);
int64_t num__texttoint64(const std::string& text);
long double num__texttofloat(const std::string& text);
long double num__texttofloatfrac(const std::string& text);
// Not empty and num__texttoint of it is not 0.
bool num__texttobool(const std::string& text);

// --- Formatting ----------------------------------------------------------------------------------
// The core formatter: digits found by subtraction in extended precision, up to 18 significant
// digits, fraction cut (never rounded) and trailing fraction zeros dropped. Magnitudes must stay
// below 10^18.
std::string num__formatfloat(char decimal, bool withfraction, long double x);
std::string num__floatinttotext(long double x);
std::string num__inttotext(int32_t value);
std::string num__int64totext(int64_t value);
std::string num__floattotextfull(long double x);
// At most `decimals` fraction digits (cut), trailing zeros and a bare '.' dropped.
std::string num__floattotextdec(int32_t decimals, long double x);
std::string num__floattotext(long double x);
// Exactly `decimals` (0..10) fraction digits, padded with zeros and cut; with `thousands` the
// integer part gets ',' between groups of three.
std::string num__formatdecimals(const std::string& numbertext, int32_t decimals, bool thousands);
// Values held as ten-thousandths (value * 0.0001).
std::string num__fixed4totext(int32_t decimals, bool thousands, int64_t value);
std::string num__fixed4tothousands(const std::string& separator, int64_t value);
std::string num__fixed4tocommas(int64_t value);
// Clamped to the range limit; ',' between groups of three only when flag is exactly 1.
std::string num__int64totextsep(int32_t flag, int64_t value);
std::string num__int64tothousands(int64_t value);
// '0' characters in front (of a '-' sign as well) up to width, at most 20 / 11 of them.
std::string num__int64totextzeros(int32_t width, int64_t value);
std::string num__inttotextzeros(int32_t value, int32_t width);
// "1" or "0".
std::string num__booltotext(bool flag);
std::string num__booltotextalt(bool flag);
// Four characters holding the value's bytes, lowest byte first.
std::string txt__int32tochars(int32_t value);

// --- Byte sizes in decimal units (fraction cut, not rounded) -------------------------------------
// unit: "b", "kb", "mb", "gb", "tb", "pb", "eb", "?" (chosen by size) or an at-least unit "kb+" ...
// "eb+"; decimals clamped to 0..3.
std::string num__bytestext(const std::string& unit, int32_t decimals, bool showunit, int64_t count);
std::string num__bytestextb(int64_t count, bool showunit);
std::string num__bytestextmb(int64_t count, bool showunit);

// --- Hexadecimal ---------------------------------------------------------------------------------
// 0-15 for '0'-'9', 'A'-'F', 'a'-'f'; 0 for any other byte.
int32_t num__hexdigit(char c);
int32_t num__hexdigitalt(char c);
// First character * 16 + second; a missing character counts 0.
uint8_t num__hextobyte(const std::string& text);
// Digit pairs at positions 1, 3, 5, 7, the first pair the lowest byte.
int32_t num__hextoint32le(const std::string& text);
// 8 upper-case digits, the lowest byte's pair first (inverse of num__hextoint32le).
std::string num__int32tohexle(int32_t value);
// Two hex digits per byte; with linewidth > 0 a CR LF follows every linewidth characters
// (also after the last byte when the count lands on linewidth).
std::string txt__tohex(const std::string& text, int32_t linewidth, bool upper);
// Bytes '0'-'9' (0-9) and 'A'-'Z' / 'a'-'z' (10-35) count, others are skipped; values pair up as
// (high * 16 + low) mod 256; an odd last value is dropped.
std::string txt__fromhex(const std::string& hex);
// The same over byte-string variables (tstr8 or tstr9): the target is emptied and filled. Both are
// held and released (temporaries are freed); true when both were valid byte strings.
bool txt__hexencodebuf(tstrvar source, tstrvar target, int32_t linewidth, bool upper);
bool txt__hexdecodebuf(tstrvar source, tstrvar target);
// Appends the hex text of n bytes to out / the bytes of n hex characters to out.
void num__hexencodeinto(const uint8_t* src, size_t n, int32_t linewidth, bool upper, std::string& out);
void num__hexdecodeinto(const uint8_t* src, size_t n, std::string& out);

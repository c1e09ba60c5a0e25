// Numbers: picks, limits, clamps, safe divisors, wrapping and saturating counters, bit tests and
// checked 64-bit arithmetic kept within +-999,999,999,999,999,999. No routine raises an error:
// out-of-range results are clamped and a division by zero gives 0.
#pragma once
#include <cstdint>
#include <string>

// The 64-bit range limit (10^18 - 1), not the full signed 64-bit range.
inline constexpr int64_t num__limit64 = 999999999999999999LL;

// --- Small helpers on 32-bit values -------------------------------------------------------------
int32_t num__max(int32_t a, int32_t b);
int32_t num__maxalt(int32_t a, int32_t b);
int32_t num__min(int32_t a, int32_t b);
int32_t num__minalt(int32_t a, int32_t b);
// Raised to mn, then lowered to mx: when mn > mx the result is mx.
int32_t num__clamp(int32_t value, int32_t mn, int32_t mx);
int32_t num__clampalt(int32_t value, int32_t mn, int32_t mx);
// Swaps the two when a > b.
void num__sort2(int32_t& a, int32_t& b);
int32_t num__iftrue(int32_t value, bool flag);
int32_t num__iftruealt(int32_t value, bool flag);
// Absolute value; -2147483648 stays as it is.
int32_t num__abs(int32_t value);
int32_t num__absalt(int32_t value);
// target - range <= value <= target + range.
bool num__near(int32_t value, int32_t target, int32_t range);
bool num__iseven(int32_t value);
bool num__isevenalt(int32_t value);
// value := value + delta, then 0 when negative.
void num__addfloorzero(int32_t& value, int32_t delta);
// Up to the next multiple of 4 (division truncates toward zero: 5 -> 8, -5 -> 0).
int32_t num__roundup4(int32_t value);
// quotient := dividend div max(divisor, 1), remainder := dividend - divisor * quotient, both
// clamped to 0..65535.
void num__divmodword(uint32_t dividend, uint16_t divisor, uint16_t& quotient, uint16_t& remainder);
// Byte number index (0 lowest, clamped to 0..3) of the value.
uint8_t num__byteof(int32_t index, int32_t value);
uint8_t num__lowbyte(int32_t value);
// Low 32 bits of a OR low 32 bits of b.
int32_t num__orlow32(int64_t a, int64_t b);

// --- Change-tracking assignments: true only when the value differs ---------------------------------
bool num__setchanged(int32_t& value, int32_t newvalue);
bool num__setbytechanged(uint8_t& value, uint8_t newvalue);
bool num__setbytechanged(bool& value, bool newvalue);
bool txt__setchanged(std::string& value, const std::string& newvalue);

// --- Floating point --------------------------------------------------------------------------------
double num__maxfloat(double a, double b);
double num__minfloat(double a, double b);
double num__minfloatalt(double a, double b);
double num__clampfloat(double value, double mn, double mx);
long double num__clampext(long double value, long double mn, long double mx);
// x <= -1e30, x >= 1e30, or not a number.
bool num__floatextreme(double x);
// x to the integer power n by repeated multiplication; n = 0 gives 1, x = 0 otherwise gives 0.
long double num__power(int32_t n, long double x);
// Round half to even / truncate toward zero, saturating at the 32-bit range.
int32_t num__roundtoint(long double x);
int32_t num__trunctoint(long double x);

// --- 64-bit values (clamped to the range limit unless marked otherwise) ---------------------------
int64_t num__max64(int64_t a, int64_t b);
int64_t num__max64alt(int64_t a, int64_t b);
int64_t num__min64(int64_t a, int64_t b);
int64_t num__min64alt(int64_t a, int64_t b);
int64_t num__clamp64(int64_t value, int64_t mn, int64_t mx);
bool num__clamp64var(int64_t& value, int64_t mn, int64_t mx);  // always true
int64_t num__clamp64range(int64_t value);
int32_t num__int64toint(int64_t value);
// The limit of its sign beyond the limit, else x rounded half to even.
int64_t num__round64(long double x);
int64_t num__add64(int64_t a, int64_t b);
int64_t num__sub64(int64_t a, int64_t b);
int64_t num__mul64(int64_t a, int64_t b);
int64_t num__mulfloat64(long double a, long double b);
// 0 when a or b is 0; else a / b truncated toward zero.
int64_t num__div64(int64_t a, int64_t b);
int32_t num__add64toint(int64_t a, int64_t b);
int32_t num__sub64toint(int64_t a, int64_t b);
int32_t num__div64toint(int64_t a, int64_t b);
// Plain (wrapping) accumulation, not clamped.
void num__add64to(int64_t& value, int64_t delta);
void num__sub64from(int64_t& value, int64_t delta);

// --- Counters: the variable is updated and its new value returned ---------------------------------
// Identifiers never 0 or negative: below 1 and 2147483647 become 1, else + 1.
int32_t num__nextid(int32_t& counter);
// + 1; 2147483647 wraps to 0.
int32_t num__incwrap(int32_t& counter);
int32_t num__incwrapalt(int32_t& counter);
// + 1; from the range limit on it wraps to 0.
int64_t num__incwrap64(int64_t& value);
int64_t num__incwrap64alt(int64_t& value);
// Saturating steps.
void num__incsat(int32_t& value);
void num__decsat(int32_t& value);
void num__incsat64(int64_t& value);

// --- Bits of a 32-bit value ----------------------------------------------------------------------
// Bit number clamped to 0..31.
bool num__bittest(int32_t value, int32_t bit);
// Number of the lowest set bit; 0 when none is set.
int32_t num__lowestbit(int32_t value);
int32_t num__bitcount(int32_t value);
bool num__hasallbits(int32_t value, int32_t mask);

// --- Divisor guard -------------------------------------------------------------------------------
// The value, or 1 when it is 0. Every call site passes its own location code of at least
// 1,000,000; a smaller code is reported through app__showerror.
int32_t num__nozero(int32_t location, int32_t value);

// --- The common error report ---------------------------------------------------------------------
// Every unit reports errors through app__showerror. Until the shell installs its own report (the
// native error box with the main window as owner), an ownerless "Error" box is shown.
typedef void (*app__showerrorproc)(const std::string& text);
// Installs the report; nullptr restores the default. Returns the previous one (nullptr: default).
app__showerrorproc app__setshowerrorhook(app__showerrorproc proc);
void app__showerror(const std::string& text);

#include "wendroot/num.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/registry.h"
#include "wendroot/numtext.h"

namespace {
constexpr int32_t kmin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kmax32 = std::numeric_limits<int32_t>::max();

int64_t clamplimit(__int128 v) {
  if (v > num__limit64) return num__limit64;
  if (v < -num__limit64) return -num__limit64;
  return (int64_t)v;
}

// The lower bound first, then the upper one: with the bounds crossed the upper one wins; a NaN
// stays as it is.
template <class T>
T clampto(T value, T mn, T mx) {
  if (value < mn) value = mn;
  if (value > mx) value = mx;
  return value;
}
}  // namespace

// --- Small helpers on 32-bit values ---------------------------------------------------------------

int32_t num__max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t num__maxalt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t num__min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t num__minalt(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t num__clamp(int32_t value, int32_t mn, int32_t mx) { return clampto(value, mn, mx); }
int32_t num__clampalt(int32_t value, int32_t mn, int32_t mx) { return num__clamp(value, mn, mx); }

void num__sort2(int32_t& a, int32_t& b) {
  if (a > b) {
    const int32_t t = a;
    a = b;
    b = t;
  }
}

int32_t num__iftrue(int32_t value, bool flag) { return flag ? value : 0; }
int32_t num__iftruealt(int32_t value, bool flag) { return flag ? value : 0; }

int32_t num__abs(int32_t value) {
  if (value == kmin32) return value;
  return value < 0 ? -value : value;
}
int32_t num__absalt(int32_t value) { return num__abs(value); }

bool num__near(int32_t value, int32_t target, int32_t range) {
  // In 64 bits so that a wide range near the 32-bit ends does not wrap.
  const int64_t v = value, t = target, r = range;
  return t - r <= v && v <= t + r;
}

bool num__iseven(int32_t value) { return (value & 1) == 0; }
bool num__isevenalt(int32_t value) { return (value & 1) == 0; }

void num__addfloorzero(int32_t& value, int32_t delta) {
  // A sum past the top stays at the top instead of wrapping to a negative (and so to 0).
  int64_t s = (int64_t)value + delta;
  if (s > kmax32) s = kmax32;
  value = s < 0 ? 0 : (int32_t)s;
}

int32_t num__roundup4(int32_t value) {
  if (value % 4 == 0) return value;
  // Plain 32-bit arithmetic: wraps just below the top of the range.
  return (int32_t)(((uint32_t)(value / 4) + 1u) * 4u);
}

void num__divmodword(uint32_t dividend, uint16_t divisor, uint16_t& quotient, uint16_t& remainder) {
  const int64_t q = (int64_t)dividend / (divisor < 1 ? 1 : divisor);
  const int64_t qc = q > 65535 ? 65535 : q;
  const int64_t r = (int64_t)dividend - (int64_t)divisor * qc;
  quotient = (uint16_t)qc;
  remainder = (uint16_t)(r < 0 ? 0 : (r > 65535 ? 65535 : r));
}

uint8_t num__byteof(int32_t index, int32_t value) {
  if (index < 0) index = 0;
  if (index > 3) index = 3;
  return (uint8_t)(((uint32_t)value >> (8 * index)) & 0xFFu);
}

uint8_t num__lowbyte(int32_t value) { return (uint8_t)((uint32_t)value & 0xFFu); }

int32_t num__orlow32(int64_t a, int64_t b) { return (int32_t)(((uint64_t)a | (uint64_t)b) & 0xFFFFFFFFu); }

// --- Change-tracking assignments ------------------------------------------------------------------

bool num__setchanged(int32_t& value, int32_t newvalue) {
  if (value == newvalue) return false;
  value = newvalue;
  return true;
}

bool num__setbytechanged(uint8_t& value, uint8_t newvalue) {
  if (value == newvalue) return false;
  value = newvalue;
  return true;
}

bool num__setbytechanged(bool& value, bool newvalue) {
  if (value == newvalue) return false;
  value = newvalue;
  return true;
}

bool txt__setchanged(std::string& value, const std::string& newvalue) {
  try {
    if (value == newvalue) return false;
    value = newvalue;
    return true;
  } catch (...) {
    return false;
  }
}

// --- Floating point -------------------------------------------------------------------------------

double num__maxfloat(double a, double b) { return a > b ? a : b; }
double num__minfloat(double a, double b) { return a < b ? a : b; }
double num__minfloatalt(double a, double b) { return a < b ? a : b; }

double num__clampfloat(double value, double mn, double mx) { return clampto(value, mn, mx); }

long double num__clampext(long double value, long double mn, long double mx) { return clampto(value, mn, mx); }

bool num__floatextreme(double x) { return std::isnan(x) || x <= -1e30 || x >= 1e30; }

long double num__power(int32_t n, long double x) {
  if (n == 0) return 1.0L;
  if (x == 0.0L) return 0.0L;
  if (n == -1) return 1.0L / x;
  if (n == 1) return x;
  int64_t count = n;
  long double base = x;
  if (count < 0) {
    base = 1.0L / x;
    count = -count;
  }
  // Once the product is 0 or infinite (or the base is +-1), further multiplications can change
  // only the sign: finish by the count's parity instead of running up to two billion steps.
  const bool negative = std::signbit(base) && (count & 1) != 0;
  if (std::fabs(base) == 1.0L) return negative ? -1.0L : 1.0L;
  long double p = base;
  for (int64_t i = 1; i < count; ++i) {
    p *= base;
    if (std::isnan(p)) return p;
    if (p == 0.0L || std::isinf(p)) {
      const long double mag = std::fabs(p);
      return negative ? -mag : mag;
    }
  }
  return p;
}

int32_t num__roundtoint(long double x) {
  if (std::isnan(x)) return 0;
  const long double r = std::nearbyint(x);
  if (r <= (long double)kmin32) return kmin32;
  if (r >= (long double)kmax32) return kmax32;
  return (int32_t)r;
}

int32_t num__trunctoint(long double x) {
  if (std::isnan(x)) return 0;
  const long double r = std::trunc(x);
  if (r <= (long double)kmin32) return kmin32;
  if (r >= (long double)kmax32) return kmax32;
  return (int32_t)r;
}

// --- 64-bit values --------------------------------------------------------------------------------

int64_t num__max64(int64_t a, int64_t b) { return clamplimit(a > b ? a : b); }
int64_t num__max64alt(int64_t a, int64_t b) { return num__max64(a, b); }
int64_t num__min64(int64_t a, int64_t b) { return clamplimit(a < b ? a : b); }
int64_t num__min64alt(int64_t a, int64_t b) { return num__min64(a, b); }

int64_t num__clamp64(int64_t value, int64_t mn, int64_t mx) { return clamplimit(clampto(value, mn, mx)); }

bool num__clamp64var(int64_t& value, int64_t mn, int64_t mx) {
  value = num__clamp64(value, mn, mx);
  return true;
}

int64_t num__clamp64range(int64_t value) { return clamplimit(value); }

int32_t num__int64toint(int64_t value) {
  if (value < kmin32) return kmin32;
  if (value > kmax32) return kmax32;
  return (int32_t)value;
}

int64_t num__round64(long double x) {
  if (std::isnan(x)) return 0;
  if (x > (long double)num__limit64) return num__limit64;
  if (x < -(long double)num__limit64) return -num__limit64;
  return clamplimit((__int128)(int64_t)std::nearbyint(x));
}

// Sums, differences and products are exact before the clamp (as in extended precision for
// operands within the limit), so 128-bit integers give the same results.
int64_t num__add64(int64_t a, int64_t b) { return clamplimit((__int128)a + b); }
int64_t num__sub64(int64_t a, int64_t b) { return clamplimit((__int128)a - b); }
int64_t num__mul64(int64_t a, int64_t b) { return clamplimit((__int128)a * b); }
int64_t num__mulfloat64(long double a, long double b) { return num__round64(a * b); }

int64_t num__div64(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  return clamplimit((__int128)a / b);
}

int32_t num__add64toint(int64_t a, int64_t b) { return num__int64toint(num__add64(a, b)); }
int32_t num__sub64toint(int64_t a, int64_t b) { return num__int64toint(num__sub64(a, b)); }
int32_t num__div64toint(int64_t a, int64_t b) { return num__int64toint(num__div64(a, b)); }

void num__add64to(int64_t& value, int64_t delta) { value = (int64_t)((uint64_t)value + (uint64_t)delta); }
void num__sub64from(int64_t& value, int64_t delta) { value = (int64_t)((uint64_t)value - (uint64_t)delta); }

// --- Counters -------------------------------------------------------------------------------------

int32_t num__nextid(int32_t& counter) {
  counter = (counter < 1 || counter == kmax32) ? 1 : counter + 1;
  return counter;
}

int32_t num__incwrap(int32_t& counter) {
  counter = counter == kmax32 ? 0 : counter + 1;
  return counter;
}
int32_t num__incwrapalt(int32_t& counter) { return num__incwrap(counter); }

int64_t num__incwrap64(int64_t& value) {
  value = value >= num__limit64 ? 0 : value + 1;
  return value;
}
int64_t num__incwrap64alt(int64_t& value) { return num__incwrap64(value); }

void num__incsat(int32_t& value) {
  if (value != kmax32) ++value;
}
void num__decsat(int32_t& value) {
  if (value != kmin32) --value;
}
void num__incsat64(int64_t& value) {
  if (value < num__limit64) ++value;
}

// --- Bits -----------------------------------------------------------------------------------------

bool num__bittest(int32_t value, int32_t bit) {
  if (bit < 0) bit = 0;
  if (bit > 31) bit = 31;
  return (((uint32_t)value >> bit) & 1u) != 0;
}

int32_t num__lowestbit(int32_t value) {
  if (value == 0) return 0;
  return std::countr_zero((uint32_t)value);
}

int32_t num__bitcount(int32_t value) { return std::popcount((uint32_t)value); }

bool num__hasallbits(int32_t value, int32_t mask) { return (value & mask) == mask; }

// --- Divisor guard --------------------------------------------------------------------------------

int32_t num__nozero(int32_t location, int32_t value) {
  if (location < 1000000) {
    try {
      app__showerror("Invalid no zero location value " + num__inttotext(location));
    } catch (...) {
    }
  }
  return value == 0 ? 1 : value;
}

// --- The common error report ----------------------------------------------------------------------

namespace {
std::atomic<app__showerrorproc> g_showerror{nullptr};
}  // namespace

app__showerrorproc app__setshowerrorhook(app__showerrorproc proc) { return g_showerror.exchange(proc); }

void app__showerror(const std::string& text) {
  try {
    if (const app__showerrorproc proc = g_showerror.load()) {
      proc(text);
      return;
    }
    MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
  } catch (...) {
  }
}

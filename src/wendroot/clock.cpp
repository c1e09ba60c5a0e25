/*
 * Supplies a millisecond counter, due stamps built on it, duration text, and calendar dates held
 * as day numbers with the time of day as a fraction. The counter comes from the system's
 * performance counter, and each full reading also refreshes the copy that time__ms64cached hands
 * out. Dates are built by the encode routines and joined by time__combine; the decode routines go
 * back through time__tostamp, which rounds to whole milliseconds. The uptime in minutes is a
 * stored value that stays 0 until time__refreshuptime runs.
 */
#include "wendroot/clock.h"

#include <atomic>
#include <cmath>

#include "wendwin/wrappers.h"

namespace {

constexpr int64_t kmax64 = 999999999999999999LL;

// Counter ticks per millisecond (0 until first read). Atomics: worker threads read the clock too.
std::atomic<int64_t> g_ticksperms{0};
std::atomic<int64_t> g_cached{0};
std::atomic<int32_t> g_cachecalls{0};
std::atomic<int32_t> g_uptimeminutes{0};

const int32_t kmonthdays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

int32_t clampint(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Zero-padded decimal of a non-negative value.
std::string padded(int64_t value, int width) {
  // The width is a minimum: a longer number keeps all its digits.
  std::string s = std::to_string(value);
  if ((int)s.size() < width) s.insert(0, (size_t)(width - (int)s.size()), '0');
  return s;
}

// A double's whole part toward zero as a 64-bit integer, saturated (not a number gives 0).
int64_t wholepart(double x) {
  if (std::isnan(x)) return 0;
  // The limits lie just inside the 64-bit range, because converting a double beyond that range is
  // undefined.
  if (x >= 9.0e18) return INT64_MAX;
  if (x <= -9.0e18) return INT64_MIN;
  return (int64_t)std::trunc(x);
}

SYSTEMTIME localnow() {
  SYSTEMTIME st{};
  win____GetLocalTime(&st);
  return st;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clock

int64_t time__ms64() {
  // Divides the counter by its ticks per millisecond: at 10,000,000 ticks a second the divisor is
  // 10,000, so a count of 123,456,789 gives 12,345. Any failure gives 0.
  int64_t result = 0;
  try {
    int64_t perms = g_ticksperms.load(std::memory_order_relaxed);
    if (perms <= 0) {
      LARGE_INTEGER f{};
      f.QuadPart = 0;
      if (win____QueryPerformanceFrequency(&f) && f.QuadPart > 0) {
        // A counter of 1 kHz or slower still counts milliseconds, never a thousandth of them.
        perms = f.QuadPart / 1000;
        if (perms < 1) perms = 1;
        g_ticksperms.store(perms, std::memory_order_relaxed);
      } else {
        // Nothing is stored on failure, so the next call asks for the frequency again.
        perms = 0;
      }
    }
    LARGE_INTEGER c{};
    c.QuadPart = 0;
    if (perms > 0 && win____QueryPerformanceCounter(&c) && c.QuadPart > 0) result = c.QuadPart / perms;
  } catch (...) {
    result = 0;
  }
  g_cached.store(result, std::memory_order_relaxed);
  g_cachecalls.store(0, std::memory_order_relaxed);
  return result;
}

int64_t time__ms64cached() {
  int64_t v = g_cached.load(std::memory_order_relaxed);
  if (v <= 0) return time__ms64();
  // After a full reading, 99 calls return the stored value and the 100th reads the clock again.
  // Age is thus limited by the number of calls, not by time, so a loop that calls rarely can see
  // an old value.
  if (g_cachecalls.fetch_add(1, std::memory_order_relaxed) + 1 >= 100) return time__ms64();
  return v;
}

int64_t time__ms64alt() { return time__ms64(); }

std::string time__ms64text() { return std::to_string(time__ms64()); }

// At the exact millisecond of the stamp both this and time__pending are true, so neither is the
// strict opposite of the other.
bool time__due(int64_t stamp) { return time__ms64() >= stamp; }

bool time__pending(int64_t stamp) { return time__ms64() <= stamp; }

bool time__setdue(int64_t& stamp, int64_t ms) {
  int64_t sum = 0;
  // A sum that overflows goes to the limit on the side of ms, so a huge delay stays far in the
  // future instead of wrapping into the past.
  if (__builtin_add_overflow(time__ms64(), ms, &sum)) sum = ms < 0 ? -kmax64 : kmax64;
  stamp = clamp64(sum, -kmax64, kmax64);
  return true;
}

int64_t time__keepnear(int64_t& due, int64_t now, int64_t period) {
  int64_t latest = 0;
  if (__builtin_add_overflow(now, period < 0 ? 0 : period, &latest)) latest = INT64_MAX;
  // Pulls back a due time lying more than one period ahead: with now 1,000 and period 500, a due
  // of 9,000 becomes 1,500. One already past is left alone.
  if (due > latest) due = latest;
  return due;
}

void time__refreshuptime() {
  int64_t m = time__ms64() / 60000;
  g_uptimeminutes.store((int32_t)clamp64(m, 0, INT32_MAX), std::memory_order_relaxed);
}

int32_t time__uptimeminutes() { return g_uptimeminutes.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Durations

std::string time__durationtext(bool forcehours, bool forceminutes, bool forceseconds, int64_t ms,
                               bool showseconds, bool showms, const std::string& separator) {
  return time__durationtextex(forcehours, forceminutes, forceseconds, ms, showseconds, showms, separator, "");
}

// Once a unit is written, the smaller ones follow even at zero, subject to the two show flags.
// With both set and a space as separator, 3,723,004 ms gives "01h 02m 03s 004ms". Negative
// durations count as 0, and the text is empty when no unit qualifies.
std::string time__durationtextex(bool forcehours, bool forceminutes, bool forceseconds, int64_t ms,
                                 bool showseconds, bool showms, const std::string& separator,
                                 const std::string& unitgap) {
  try {
    ms = clamp64(ms, 0, kmax64);
    const int64_t days = ms / time__msperday;
    int64_t rest = ms % time__msperday;
    const int64_t hours = rest / 3600000;
    rest %= 3600000;
    const int64_t minutes = rest / 60000;
    rest %= 60000;
    const int64_t seconds = rest / 1000;
    const int64_t millis = rest % 1000;

    std::string out;
    bool started = false;
    auto part = [&](const std::string& number, const char* unit) {
      if (!out.empty()) out += separator;
      out += number;
      out += unitgap;
      out += unit;
      started = true;
    };
    if (days >= 1) part(std::to_string(days), "d");
    if (hours >= 1 || started || forcehours) part(padded(hours, 2), "h");
    if (minutes >= 1 || started || forceminutes) part(padded(minutes, 2), "m");
    // Asking for milliseconds brings the seconds along, since "01m 004ms" would hide them.
    if ((showseconds || showms) && (seconds >= 1 || started || forceseconds)) part(padded(seconds, 2), "s");
    // Milliseconds standing alone are not padded: 45 gives "45ms".
    if (showms) part(started ? padded(millis, 3) : std::to_string(millis), "ms");
    return out;
  } catch (...) {
    return std::string();
  }
}

// ---------------------------------------------------------------------------------------------
// Dates

bool time__isleapyear(int32_t year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int32_t time__monthdays(int32_t year, int32_t month) {
  if (month < 1 || month > 12) return 0;
  return kmonthdays[time__isleapyear(year) ? 1 : 0][month - 1];
}

double time__encodedate(int32_t year, int32_t month, int32_t day) {
  year = clampint(year, 1, 9999);
  month = clampint(month, 1, 12);
  // The day is clamped last because its limit depends on the corrected year and month: 31 February
  // 2023 becomes the 28th.
  day = clampint(day, 1, time__monthdays(year, month));
  const int32_t* table = kmonthdays[time__isleapyear(year) ? 1 : 0];
  int32_t before = 0;
  for (int32_t i = 0; i < month - 1; i++) before += table[i];
  const int32_t y = year - 1;
  // Counts days with 1 January of year 1 as day 1, then shifts to the zero day of the double
  // dates. For 1 March 2024 the count is 60 + 1 + 738,395 + 505 - 20 + 5 = 738,946.
  return (double)(before + day + y * 365 + y / 4 - y / 100 + y / 400 - time__daydelta);
}

double time__encodetime(int32_t hour, int32_t minute, int32_t second, int32_t ms) {
  hour = clampint(hour, 0, 23);
  minute = clampint(minute, 0, 59);
  second = clampint(second, 0, 59);
  ms = clampint(ms, 0, 999);
  return (double)(hour * 3600000 + minute * 60000 + second * 1000 + ms) / (double)time__msperday;
}

double time__combine(double date, double dayfraction) {
  // The fraction always points away from zero: day -2 at 06:00 is -2.25, not -1.75. time__tostamp
  // relies on this when it takes the fraction's absolute value.
  return date < 0 ? date - dayfraction : date + dayfraction;
}

double time__fromdos(uint32_t dos) {
  const int32_t year = (int32_t)((dos >> 25) & 0x7F) + 1980;
  const int32_t month = (int32_t)((dos >> 21) & 0x0F);
  const int32_t day = (int32_t)((dos >> 16) & 0x1F);
  const int32_t hour = (int32_t)((dos >> 11) & 0x1F);
  const int32_t minute = (int32_t)((dos >> 5) & 0x3F);
  // Seconds are stored in steps of two. Fields out of range are clamped by the encoders, so a
  // value of 0 gives midnight on 1 January 1980.
  const int32_t second = (int32_t)(dos & 0x1F) * 2;
  return time__combine(time__encodedate(year, month, day), time__encodetime(hour, minute, second, 0));
}

double time__clampdate(double datetime) {
  // This test must be explicit, since both comparisons below are false for a value that is not a
  // number and would let it through.
  if (std::isnan(datetime)) return 0.0;
  if (datetime < time__mindate) return time__mindate;
  if (datetime > time__maxdate) return time__maxdate;
  return datetime;
}

ttimestamp time__tostamp(double datetime) {
  ttimestamp r;
  if (std::isnan(datetime)) datetime = 0.0;
  const int64_t whole = wholepart(datetime);
  // The guard keeps the shift to the year-1 count from overflowing; values beyond it are pinned
  // one step inside the limits.
  int64_t day = (whole > INT64_MIN + time__daydelta && whole < INT64_MAX - time__daydelta - 1)
                    ? whole + time__daydelta
                    : (whole < 0 ? INT64_MIN + 1 : INT64_MAX - 1);
  double frac = std::fabs(datetime - std::trunc(datetime));
  // An infinite input makes the difference above not a number; it then counts as midnight.
  if (!std::isfinite(frac)) frac = 0.0;
  // Ties go to the even millisecond (the default rounding mode).
  int64_t ms = (int64_t)std::nearbyint(frac * (double)time__msperday);
  if (ms >= time__msperday) {
    // A time that rounds up to 24:00 is the next day's midnight.
    ms = 0;
    day += 1;
  }
  r.time = (int32_t)clamp64(ms, 0, time__msperday - 1);
  r.date = (int32_t)clamp64(day, INT32_MIN, INT32_MAX);
  return r;
}

void time__decodedateraw(double datetime, uint16_t& year, uint16_t& month, uint16_t& day) {
  year = month = day = 0;
  const int32_t d0 = time__tostamp(datetime).date;
  if (d0 <= 0) return;
  // Makes the day zero-based, so that the divisions below give whole elapsed cycles and the
  // remainder is the offset into the next one.
  int32_t d = d0 - 1;
  int32_t y = 1;
  // Whole 400-year cycles at once (the same as subtracting them one by one).
  y += (d / 146097) * 400;
  d %= 146097;
  int32_t i = d / 36524;
  d %= 36524;
  // The last day of a 400-year cycle has offset 146,096, which divides into 4 centuries with
  // nothing left. It belongs to the fourth century, so one century is put back; otherwise 31
  // December 400 would come out as a day in year 401.
  if (i == 4) {
    i = 3;
    d += 36524;
  }
  y += 100 * i;
  i = d / 1461;
  d %= 1461;
  y += 4 * i;
  i = d / 365;
  d %= 365;
  // The same correction for day 366 of a leap year: offset 1,460 gives 4 years, but the date is
  // still 31 December of the fourth.
  if (i == 4) {
    i = 3;
    d += 365;
  }
  y += i;
  const int32_t* table = kmonthdays[time__isleapyear(y) ? 1 : 0];
  int32_t m = 1;
  while (m < 12 && d >= table[m - 1]) {
    d -= table[m - 1];
    m++;
  }
  year = (uint16_t)y;
  month = (uint16_t)m;
  day = (uint16_t)(d + 1);
}

void time__decodetimeraw(double datetime, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& ms) {
  // Date and time decoding share the same rounding, so 23:59:59.9996 gives 00:00 here and the next
  // day in time__decodedateraw.
  const int32_t t = time__tostamp(datetime).time;
  const int32_t minutes = t / 60000;
  const int32_t rest = t % 60000;
  hour = (uint16_t)(minutes / 60);
  minute = (uint16_t)(minutes % 60);
  second = (uint16_t)(rest / 1000);
  ms = (uint16_t)(rest % 1000);
}

void time__decodedate(double datetime, uint16_t& year, uint16_t& month, uint16_t& day) {
  // Clamping first keeps the year within the supported dates before it is cut to 16 bits.
  time__decodedateraw(time__clampdate(datetime), year, month, day);
}

void time__decodetime(double datetime, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& ms) {
  time__decodetimeraw(time__clampdate(datetime), hour, minute, second, ms);
}

double time__today() {
  const SYSTEMTIME st = localnow();
  return time__encodedate(st.wYear, st.wMonth, st.wDay);
}

double time__timeofday() {
  const SYSTEMTIME st = localnow();
  return time__encodetime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

double time__now() {
  // One reading for both halves, so a call at midnight is never a day off.
  const SYSTEMTIME st = localnow();
  return time__combine(time__encodedate(st.wYear, st.wMonth, st.wDay),
                       time__encodetime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

int32_t time__yearatleast(int32_t minyear) {
  try {
    const SYSTEMTIME st = localnow();
    const int32_t year = st.wYear;
    if (year == 0) return minyear;  // no local clock
    // With minyear 2026, a clock in 2030 gives 2030 and one in 2019 gives 2026.
    return year > minyear ? year : minyear;
  } catch (...) {
    return minyear;
  }
}

std::string time__yearatleasttext(int32_t minyear) { return std::to_string(time__yearatleast(minyear)); }

std::string time__datetext(double datetime) {
  uint16_t y = 0, m = 0, d = 0;
  time__decodedate(datetime, y, m, d);
  return padded(y, 4) + "-" + padded(m, 2) + "-" + padded(d, 2);
}

std::string time__stamptext(double datetime) {
  uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  time__decodedate(datetime, y, mo, d);
  time__decodetime(datetime, h, mi, s, ms);
  // Milliseconds take four digits, as in "2026-11-20--09-05-07-0042". The text has no colons, so
  // it can be part of a Windows file name.
  return padded(y, 4) + "-" + padded(mo, 2) + "-" + padded(d, 2) + "--" + padded(h, 2) + "-" + padded(mi, 2) +
         "-" + padded(s, 2) + "-" + padded(ms, 4);
}

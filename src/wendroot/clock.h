// Clock, due times, up-time, durations and dates.
//
// Time is a signed 64-bit count of milliseconds read from the performance counter; every timer, due
// time, animation and statistic uses it. A cached form answers frequent reads cheaply.
//
// Dates are day counts in a double: whole days since 30 December 1899 (0), the fraction being the
// time of day. For values below 0 the whole part counts toward zero and the absolute fraction is the
// time of day (-1.25 is 29 December 1899, 06:00). Encoding and decoding clamp to the years 1..9999
// on the way in and to -693,593 .. 9,000,000 days on the way out.
#pragma once
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------------
// Clock

// Milliseconds of the performance counter (0 when the machine has none). Refreshes the cache.
int64_t time__ms64();
// The cached clock: one counter read per 100 calls; fills the cache on first use.
int64_t time__ms64cached();
int64_t time__ms64alt();
std::string time__ms64text();

// Due times: a clock value after which something should happen.
bool time__due(int64_t stamp);      // the clock is at or past the stamp
bool time__pending(int64_t stamp);  // the clock is at or before the stamp
// stamp := the clock + ms, the sum kept within +-999,999,999,999,999,999. Always true.
bool time__setdue(int64_t& stamp, int64_t ms);
// For a due time stored as a clock reading plus `period`: one that lies further ahead of `now` was
// stored before the clock stepped back, and would hold its work back by the step; it is brought
// back to `now + period`, so the work waits one period at most. Answers the due time.
int64_t time__keepnear(int64_t& due, int64_t now, int64_t period);

// Up-time minutes: whole minutes of the clock, refreshed by the main loop.
void time__refreshuptime();
int32_t time__uptimeminutes();

// ---------------------------------------------------------------------------------------------
// Durations

// A duration as parts: days (unpadded), then two-digit hours, minutes and (with showseconds or
// showms) seconds, then (with showms) milliseconds. A part shows when it is not zero, when an
// earlier part showed, or when its force flag is set. Parts are joined by `separator`. A negative
// ms counts as 0. Example: 3,723,004 ms with both show flags and " " gives "01h 02m 03s 004ms".
std::string time__durationtext(bool forcehours, bool forceminutes, bool forceseconds, int64_t ms,
                               bool showseconds, bool showms, const std::string& separator);
// The same with `unitgap` between each number and its unit.
std::string time__durationtextex(bool forcehours, bool forceminutes, bool forceseconds, int64_t ms,
                                 bool showseconds, bool showms, const std::string& separator,
                                 const std::string& unitgap);

// ---------------------------------------------------------------------------------------------
// Dates

constexpr double time__mindate = -693593.0;  // 1 January 0001
constexpr double time__maxdate = 9000000.0;
constexpr int32_t time__msperday = 86400000;
constexpr int32_t time__daydelta = 693594;  // day number of 30 December 1899, counted from 0001-01-01 = 1

// A date-time as the milliseconds of its day and its day number (1 January 0001 is day 1).
struct ttimestamp {
  int32_t time = 0;
  int32_t date = 0;
};

// Local date and time from one reading of the local clock.
double time__now();
double time__today();      // local date, no time of day
double time__timeofday();  // local time of day as a day fraction

// Date from year, month and day, each clamped into its valid range first (year 1..9999, month
// 1..12, day 1..the month's length).
double time__encodedate(int32_t year, int32_t month, int32_t day);
// Day fraction from hour (0..23), minute, second (0..59) and ms (0..999), each clamped.
double time__encodetime(int32_t hour, int32_t minute, int32_t second, int32_t ms);
// Joins a date and a day fraction, honouring the sign convention of dates before 1899.
double time__combine(double date, double dayfraction);
// DOS date and time (date in the high 16 bits, time in the low 16 bits, seconds in 2 s steps).
double time__fromdos(uint32_t dos);

// Kept within -693,593 .. 9,000,000 (a value that is not a number counts as 0).
double time__clampdate(double datetime);
void time__decodedate(double datetime, uint16_t& year, uint16_t& month, uint16_t& day);
void time__decodetime(double datetime, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& ms);
// The same without the clamp; a day number of 0 or below decodes as 0, 0, 0.
void time__decodedateraw(double datetime, uint16_t& year, uint16_t& month, uint16_t& day);
void time__decodetimeraw(double datetime, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& ms);
// Milliseconds of the day (rounded; a time that rounds up to midnight moves to the next day) and
// the day number.
ttimestamp time__tostamp(double datetime);

bool time__isleapyear(int32_t year);
int32_t time__monthdays(int32_t year, int32_t month);  // 0 outside 1..12
// The larger of minyear and the current year; minyear when the year cannot be read.
int32_t time__yearatleast(int32_t minyear);
std::string time__yearatleasttext(int32_t minyear);

// "yyyy-mm-dd"
std::string time__datetext(double datetime);
// "yyyy-mm-dd--hh-mm-ss-mmmm" (milliseconds in four digits), for file names.
std::string time__stamptext(double datetime);

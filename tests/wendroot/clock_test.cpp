#include "wendroot/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/registry.h"
#include "platform/core/testing.h"
#include "platform/kernel32/kernel32_system.h"
#include "wendwin/testing.h"
#include "wendwin/wrappers.h"

namespace {

namespace chr = std::chrono;

// Serial day of a civil date, counted from 30 December 1899 by the standard library's calendar.
int64_t civilserial(int y, unsigned m, unsigned d) {
  const auto epoch = chr::sys_days{chr::year{1899} / chr::December / 30};
  return (chr::sys_days{chr::year{y} / chr::month{m} / chr::day{d}} - epoch).count();
}

SYSTEMTIME systime(int y, int mo, int d, int h, int mi, int s, int ms) {
  SYSTEMTIME st{};
  st.wYear = (WORD)y;
  st.wMonth = (WORD)mo;
  st.wDay = (WORD)d;
  st.wHour = (WORD)h;
  st.wMinute = (WORD)mi;
  st.wSecond = (WORD)s;
  st.wMilliseconds = (WORD)ms;
  return st;
}

const int started = (win__apistart(), 0);

// Performance counter ticks per millisecond of the layer.
constexpr int64_t kticks = plat__counterfrequency / 1000;

struct fakeclock : ::testing::Test {
  LARGE_INTEGER start{};
  void SetUp() override { win____QueryPerformanceCounter(&start); }
  void TearDown() override {
    // Clearing goes on from the last fake value: the fake goes back to where the counter stood, so
    // the tests after this one count from there and not from the top of the range.
    plat__testsetcounter(start.QuadPart);
    plat__testclearcounter();
    plat__testclearlocaltime();
    time__ms64();
  }
};

}  // namespace

TEST(clock, duration_texts) {
  struct {
    bool fh, fm, fs;
    int64_t ms;
    bool secs, showms;
    const char* sep;
    const char* gap;
    const char* want;
  } cases[] = {
      {false, false, false, 3723004, true, true, " ", "", "01h 02m 03s 004ms"},
      {false, false, false, 3723004, true, false, " ", "", "01h 02m 03s"},
      {false, false, false, 3723004, false, false, " ", "", "01h 02m"},
      {false, false, false, 90061000, true, false, " ", "", "1d 01h 01m 01s"},
      {false, false, false, 86400000, false, false, ":", "", "1d:00h:00m"},  // later parts show once started
      {false, false, false, 0, false, true, " ", "", "0ms"},
      {false, false, false, 0, true, false, " ", "", ""},
      {false, false, true, 0, true, false, " ", "", "00s"},
      {true, true, true, 0, true, false, ":", "", "00h:00m:00s"},
      {false, false, false, -5000, true, true, " ", "", "0ms"},  // negative counts as 0
      {false, false, false, 7, false, true, " ", "", "7ms"},     // unpadded when nothing came before
      {false, false, false, 61007, true, true, "", "", "01m01s007ms"},
      {false, false, false, 3723004, true, true, ", ", " ", "01 h, 02 m, 03 s, 004 ms"},
      // seconds show with showms alone
      {false, false, false, 5250, false, true, " ", "", "05s 250ms"},
      // the top of the range: days unpadded, nothing wraps
      {false, false, false, std::numeric_limits<int64_t>::max(), true, true, " ", "",
       "11574074074d 01h 46m 39s 999ms"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(time__durationtextex(c.fh, c.fm, c.fs, c.ms, c.secs, c.showms, c.sep, c.gap), c.want) << c.ms;
    if (c.gap[0] == 0) {
      EXPECT_EQ(time__durationtext(c.fh, c.fm, c.fs, c.ms, c.secs, c.showms, c.sep), c.want);
    }
  }
}

// Every day of the years 1 to 9999 encodes to the standard calendar's day count and decodes back,
// also with a time of day attached (on either side of 1899).
TEST(clock, every_day_of_years_1_to_9999_matches_the_civil_calendar) {
  int failures = 0;
  for (int y = 1; y <= 9999 && failures < 10; y++) {
    for (unsigned m = 1; m <= 12; m++) {
      const unsigned last = (unsigned)time__monthdays(y, (int)m);
      ASSERT_EQ(chr::year_month_day_last(chr::year{y}, chr::month_day_last{chr::month{m}}).day(), chr::day{last});
      for (unsigned d = 1; d <= last; d++) {
        const int64_t want = civilserial(y, m, d);
        const double got = time__encodedate(y, (int)m, (int)d);
        uint16_t yy = 0, mm = 0, dd = 0;
        time__decodedate((double)want, yy, mm, dd);
        uint16_t y2 = 0, m2 = 0, d2 = 0;
        time__decodedate(time__combine((double)want, 0.75), y2, m2, d2);
        if (got != (double)want || yy != y || mm != m || dd != d || y2 != y || m2 != m || d2 != d) {
          ADD_FAILURE() << y << "-" << m << "-" << d << ": encoded " << got << " want " << want << ", decoded "
                        << yy << "-" << mm << "-" << dd << " / " << y2 << "-" << m2 << "-" << d2;
          failures++;
        }
      }
    }
  }
  EXPECT_EQ(time__encodedate(1, 1, 1), time__mindate);
  EXPECT_EQ(time__encodedate(1899, 12, 30), 0.0);
  EXPECT_EQ(time__encodedate(2000, 1, 1), 36526.0);
}

TEST(clock, encoding_clamps_each_field) {
  struct {
    int y, m, d;
    int wy, wm, wd;
  } cases[] = {
      {2024, 2, 30, 2024, 2, 29}, {2023, 2, 30, 2023, 2, 28}, {0, 13, 0, 1, 12, 1},
      {1900, 2, 29, 1900, 2, 28}, {2000, 2, 31, 2000, 2, 29}, {10000, 12, 31, 9999, 12, 31},
      {-5, -1, 99, 1, 1, 31},     {2025, 4, 31, 2025, 4, 30},
  };
  for (auto& c : cases)
    EXPECT_EQ(time__encodedate(c.y, c.m, c.d), (double)civilserial(c.wy, (unsigned)c.wm, (unsigned)c.wd))
        << c.y << "-" << c.m << "-" << c.d;

  EXPECT_EQ(time__encodetime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(time__encodetime(99, 99, 99, 9999), time__encodetime(23, 59, 59, 999));
  EXPECT_EQ(time__encodetime(-1, -1, -1, -1), 0.0);
}

TEST(clock, decoding_clamps_rounds_and_carries) {
  uint16_t y, m, d, h, mi, s, ms;
  time__decodedate(-1000000, y, m, d);
  EXPECT_EQ((int)y * 10000 + m * 100 + d, 10101);
  time__decodedate(10000000, y, m, d);  // clamped to day 9,000,000
  const auto far = chr::year_month_day{chr::sys_days{chr::year{1899} / chr::December / 30} + chr::days{9000000}};
  EXPECT_EQ(y, (int)far.year());
  EXPECT_EQ(m, (unsigned)far.month());
  EXPECT_EQ(d, (unsigned)far.day());
  // Without the clamp, day numbers of 0 and below decode to zeros.
  time__decodedateraw(-693594.5, y, m, d);
  EXPECT_EQ(y + m + d, 0);
  // Not a number counts as 30 December 1899.
  time__decodedate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
  EXPECT_EQ((int)y * 10000 + m * 100 + d, 18991230);

  // Below 0 the whole part counts toward zero and the absolute fraction is the time of day.
  const ttimestamp neg = time__tostamp(-1.25);
  EXPECT_EQ(neg.date, 693593);
  EXPECT_EQ(neg.time, 6 * 3600000);
  time__decodedate(-1.25, y, m, d);
  EXPECT_EQ((int)y * 10000 + m * 100 + d, 18991229);

  // A time a hair before midnight rounds to the next day's 00:00, never to 24:00.
  const double late = time__encodedate(2024, 12, 31) + 0.99999999999;
  time__decodedate(late, y, m, d);
  time__decodetime(late, h, mi, s, ms);
  EXPECT_EQ((int)y * 10000 + m * 100 + d, 20250101);
  EXPECT_EQ(h + mi + s + ms, 0);

  const double t = time__combine(time__encodedate(2025, 1, 1), time__encodetime(12, 34, 56, 789));
  time__decodetime(t, h, mi, s, ms);
  EXPECT_EQ((int)h * 10000000 + mi * 100000 + s * 1000 + ms, 123456789);
  EXPECT_EQ(time__stamptext(t), "2025-01-01--12-34-56-0789");
  EXPECT_EQ(time__datetext(t), "2025-01-01");
  EXPECT_EQ(time__datetext(time__mindate), "0001-01-01");
  EXPECT_EQ(time__stamptext(time__combine(time__encodedate(1, 1, 2), time__encodetime(1, 2, 3, 4))),
            "0001-01-02--01-02-03-0004");
}

TEST(clock, dos_dates) {
  struct {
    uint32_t dos;
    int y, mo, d, h, mi, s;
  } cases[] = {
      // 2024-06-15 13:45:30
      {(44u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u, 2024, 6, 15, 13, 45, 30},
      {(0u << 25) | (1u << 21) | (1u << 16), 1980, 1, 1, 0, 0, 0},
      // the largest year, 23:59:58
      {(127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u, 2107, 12, 31, 23, 59, 58},
      // impossible fields are clamped: month 0, day 0, hour 31, minute 63, seconds 62
      {(45u << 25) | (0u << 21) | (0u << 16) | (31u << 11) | (63u << 5) | 31u, 2025, 1, 1, 23, 59, 59},
  };
  for (auto& c : cases) {
    const double want = time__encodedate(c.y, c.mo, c.d) + time__encodetime(c.h, c.mi, c.s, 0);
    EXPECT_EQ(time__fromdos(c.dos), want) << std::hex << c.dos;
  }
  EXPECT_EQ(time__fromdos(0), time__encodedate(1980, 1, 1));
}

TEST(clock, leap_years) {
  for (int y : {4, 400, 1600, 2000, 2024, 9996}) EXPECT_TRUE(time__isleapyear(y)) << y;
  for (int y : {1, 100, 1900, 2100, 2023, 9999}) EXPECT_FALSE(time__isleapyear(y)) << y;
}

TEST_F(fakeclock, milliseconds_from_the_counter_and_the_cache) {
  plat__testsetcounter(1234567 * kticks + kticks - 1);  // truncated toward zero
  EXPECT_EQ(time__ms64(), 1234567);
  EXPECT_EQ(time__ms64text(), "1234567");
  plat__testadvancecounter(200 * kticks);
  // The cached value stays for 99 calls; the 100th reads the counter again.
  for (int i = 1; i < 100; i++) ASSERT_EQ(time__ms64cached(), 1234567) << i;
  EXPECT_EQ(time__ms64cached(), 1234767);
  EXPECT_EQ(time__ms64cached(), 1234767);
  // Any exact read refreshes the cache and restarts the count.
  plat__testadvancecounter(5 * kticks);
  EXPECT_EQ(time__ms64alt(), 1234772);
  plat__testadvancecounter(5 * kticks);
  for (int i = 1; i < 100; i++) ASSERT_EQ(time__ms64cached(), 1234772);
  EXPECT_EQ(time__ms64cached(), 1234777);

  // Without a counter the clock reads 0 and the cache never serves a stale value.
  plat__testsetcounter(0);
  EXPECT_EQ(time__ms64(), 0);
  plat__testsetcounter(50 * kticks);
  EXPECT_EQ(time__ms64cached(), 50);
}

TEST_F(fakeclock, due_times_and_uptime) {
  plat__testsetcounter(10000 * kticks);
  EXPECT_TRUE(time__due(10000));
  EXPECT_TRUE(time__due(9999));
  EXPECT_FALSE(time__due(10001));
  EXPECT_TRUE(time__pending(10000));
  EXPECT_FALSE(time__pending(9999));

  int64_t stamp = 0;
  EXPECT_TRUE(time__setdue(stamp, 500));
  EXPECT_EQ(stamp, 10500);
  EXPECT_FALSE(time__due(stamp));
  plat__testadvancecounter(500 * kticks);
  EXPECT_TRUE(time__due(stamp));
  time__setdue(stamp, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(stamp, 999999999999999999LL);
  time__setdue(stamp, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(stamp, -999999999999999999LL);

  plat__testsetcounter((61 * 60000 + 59999) * kticks);
  time__refreshuptime();
  EXPECT_EQ(time__uptimeminutes(), 61);
  plat__testsetcounter(std::numeric_limits<int64_t>::max());
  time__refreshuptime();
  EXPECT_EQ(time__uptimeminutes(), std::numeric_limits<int32_t>::max());
}

// A due time is kept at most its period ahead of the clock; earlier and nearer ones stay.
TEST(clock, due_times_kept_near) {
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  struct {
    int64_t due, now, period, want;
  } cases[] = {
      {1500, 1000, 500, 1500},          // exactly a period ahead
      {900, 1000, 500, 900},            // already due
      {600000, 1000, 500, 1500},        // set before the clock stepped back ten minutes
      {5000, 1000, 0, 1000},            // no period: due now
      {5000, 1000, -7, 1000},           // a negative period counts as none
      {top, top - 10, 500, top},        // the top of the range does not wrap
      {top, 0, top, top},
      {-50, -100, 20, -80},
  };
  for (auto& c : cases) {
    int64_t due = c.due;
    EXPECT_EQ(time__keepnear(due, c.now, c.period), c.want) << c.due << " " << c.now << " " << c.period;
    EXPECT_EQ(due, c.want);
  }
}

TEST_F(fakeclock, local_date_and_time) {
  plat__testsetlocaltime(systime(2024, 2, 29, 18, 30, 15, 250));
  const double day = time__encodedate(2024, 2, 29);
  EXPECT_EQ(time__today(), day);
  EXPECT_EQ(time__timeofday(), time__encodetime(18, 30, 15, 250));
  EXPECT_EQ(time__now(), day + time__encodetime(18, 30, 15, 250));
  EXPECT_EQ(time__stamptext(time__now()), "2024-02-29--18-30-15-0250");

  EXPECT_EQ(time__yearatleast(2020), 2024);
  EXPECT_EQ(time__yearatleast(2025), 2025);
  EXPECT_EQ(time__yearatleasttext(2030), "2030");

  // Without a local clock the year asked for stands.
  plat__testhideexport("kernel32", "GetLocalTime", true);
  win__testreset();
  win__apistart();
  EXPECT_EQ(time__yearatleast(-5), -5);
  plat__testhideexport("kernel32", "GetLocalTime", false);
  win__testreset();
  win__apistart();
  EXPECT_EQ(time__yearatleast(-5), 2024);
}

// A local clock that moves past midnight between two readings: the date and the time of day still
// come from one moment.
namespace {
int g_localreads = 0;
VOID steppinglocaltime(LPSYSTEMTIME st) {
  *st = g_localreads++ == 0 ? systime(2024, 12, 31, 23, 59, 59, 999) : systime(2025, 1, 1, 0, 0, 0, 0);
}
}  // namespace

TEST(clock, now_is_one_moment_at_midnight) {
  plat__registerexports("kernel32", {plat__export{"GetLocalTime", plat__fn<PFN_GetLocalTime>(&steppinglocaltime)}});
  win__testreset();
  win__apistart();
  g_localreads = 0;
  const double now = time__now();
  plat__registerexports("kernel32", {PLAT_EXPORT(kernel32, GetLocalTime)});
  win__testreset();
  win__apistart();
  EXPECT_EQ(g_localreads, 1);
  EXPECT_EQ(time__stamptext(now), "2024-12-31--23-59-59-0999");
}

TEST(clock, real_clock_counts_milliseconds) {
  const int64_t a = time__ms64();
  EXPECT_GT(a, 0);
  win____Sleep(200);
  const int64_t b = time__ms64();
  EXPECT_GE(b - a, 190);
  EXPECT_LT(b - a, 2000);
  EXPECT_GE(time__ms64cached(), b);
  const double now = time__now();
  EXPECT_GT(now, time__encodedate(2020, 1, 1));
}

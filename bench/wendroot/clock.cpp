// The clock against the standard library's monotonic clock, measured in the same run so that the
// ratio is what counts: the exact clock goes through the binder and the counter, the cached clock
// reads the counter once per 100 calls. Date encoding and decoding against the civil calendar.
#include <benchmark/benchmark.h>

#include <chrono>

#include "wendroot/clock.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);

void BM_ClockMs64(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(time__ms64());
}
BENCHMARK(BM_ClockMs64);

void BM_ClockMs64Cached(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(time__ms64cached());
}
BENCHMARK(BM_ClockMs64Cached);

void BM_SteadyClockPeer(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
BENCHMARK(BM_SteadyClockPeer);

void BM_DateRoundTrip(benchmark::State& state) {
  int32_t day = 0;
  for (auto _ : state) {
    uint16_t y, m, d;
    time__decodedate(time__encodedate(1 + day % 9999, 1 + day % 12, 1 + day % 28), y, m, d);
    benchmark::DoNotOptimize(y + m + d);
    day++;
  }
}
BENCHMARK(BM_DateRoundTrip);

void BM_DateRoundTripCivilPeer(benchmark::State& state) {
  namespace chr = std::chrono;
  const auto epoch = chr::sys_days{chr::year{1899} / chr::December / 30};
  int32_t day = 0;
  for (auto _ : state) {
    const chr::year_month_day ymd{chr::year{1 + day % 9999}, chr::month{(unsigned)(1 + day % 12)},
                                  chr::day{(unsigned)(1 + day % 28)}};
    const double serial = (double)(chr::sys_days{ymd} - epoch).count();
    const chr::year_month_day back{epoch + chr::days{(int64_t)serial}};
    benchmark::DoNotOptimize((int)back.year() + (unsigned)back.month() + (unsigned)back.day());
    day++;
  }
}
BENCHMARK(BM_DateRoundTripCivilPeer);

}  // namespace

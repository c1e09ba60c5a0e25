// A call through a bound wrapper against a direct call of the same layer function: the
// wrapper's cost after binding is a range test, a few table reads and the counter updates.
#include <benchmark/benchmark.h>

#include "platform/kernel32/kernel32_system.h"
#include "wendwin/wendwin.h"

static void BM_wrapper_MulDiv(benchmark::State& state) {
  win__apistart();
  INT a = 1000, b = 3, c = 7;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(win____MulDiv(a, b, c));
  }
}
BENCHMARK(BM_wrapper_MulDiv);

static void BM_direct_MulDiv(benchmark::State& state) {
  INT a = 1000, b = 3, c = 7;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(kernel32::MulDiv(a, b, c));
  }
}
BENCHMARK(BM_direct_MulDiv);

static void BM_wrapper_GetCurrentProcessId(benchmark::State& state) {
  win__apistart();
  for (auto _ : state) benchmark::DoNotOptimize(win____GetCurrentProcessId());
}
BENCHMARK(BM_wrapper_GetCurrentProcessId);

static void BM_direct_GetCurrentProcessId(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kernel32::GetCurrentProcessId());
}
BENCHMARK(BM_direct_GetCurrentProcessId);

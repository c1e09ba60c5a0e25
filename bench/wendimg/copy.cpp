// Whole-image copies against memcpy of the same bytes, in the same run: img__copy of a 4000 x 3000
// image between two plain images (32-bit) and between two row-list images (24-bit), the
// destination already of the right size. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "wendimg/access.h"
#include "wendwin/binder.h"
#include "../ratio.h"

namespace {

// Static initialisation runs win__apistart before main, so before any benchmark body creates an
// image; the comma operator leaves 0 as the value.
const int started = (win__apistart(), 0);
constexpr int32_t kw = 4000, kh = 3000;

void fill(tobjectex* im) {
  uint32_t s = 11;
  for (int32_t y = 0; y < kh; ++y) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    // All three row pointers are passed, but only the byte view r8 is written through, so one loop
    // serves both depths: n is 16000 bytes per row at 32 bits and 12000 at 24.
    img__rowptrs(im, y, r8, r24, r32);
    const size_t n = size_t(kw) * size_t(img__bits(im) / 8);
    // The top byte is taken because the low bits of this generator repeat after short periods; s
    // carries on from row to row.
    for (size_t i = 0; i < n; ++i) r8[i] = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
  }
}

void BM_ImgCopyBasic32(benchmark::State& state) {
  (void)started;
  tbasicimage* a = img__new32(kw, kh);
  tbasicimage* b = img__new32(kw, kh);
  fill(a);
  for (auto _ : state) {
    if (!img__copy(a, b)) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(b->pixels->data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kw) * kh * 4);
  obj__freeandnil(b);
  obj__freeandnil(a);
}
BENCHMARK(BM_ImgCopyBasic32)->Unit(benchmark::kMillisecond);

void BM_ImgCopyRaw24(benchmark::State& state) {
  trawimage* a = img__newraw(24, kw, kh);
  trawimage* b = img__newraw(24, kw, kh);
  fill(a);
  for (auto _ : state) {
    if (!img__copy(a, b)) state.SkipWithError("copy failed");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kw) * kh * 3);
  obj__freeandnil(b);
  obj__freeandnil(a);
}
BENCHMARK(BM_ImgCopyRaw24)->Unit(benchmark::kMillisecond);

void memcpyof(benchmark::State& state, int bytes) {
  const size_t n = size_t(kw) * kh * size_t(bytes);
  // Constructing the vectors writes both buffers, so first-touch page costs stay out of the timed
  // loop.
  std::vector<uint8_t> a(n, 7), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    // Nothing reads b afterwards; exposing its pointer and then clobbering memory stops the
    // compiler from dropping the memcpy.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(n));
}
void BM_Memcpy32(benchmark::State& state) { memcpyof(state, 4); }
void BM_Memcpy24(benchmark::State& state) { memcpyof(state, 3); }
BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);

}  // namespace

// Each pair moves equal bytes per iteration: 48,000,000 at 32 bits, 36,000,000 at 24.
BENCH_RATIO("BM_ImgCopyBasic32", "BM_Memcpy32", 0.8);
BENCH_RATIO("BM_ImgCopyRaw24", "BM_Memcpy24", 0.8);
BENCH_RATIO_MAIN()

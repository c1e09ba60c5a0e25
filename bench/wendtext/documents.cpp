// Saving and loading a 10 MB full document ("YWD1": 10 million characters in runs of twenty styles)
// against the bound of copying its bytes once with memcpy, in the same run.
// Goal: within 10 times the copy (ratio at most 10).
#include <cstring>
#include <random>
#include <string>

#include "wendfast/frame.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"
#include "wendwin/wendwin.h"
#include "../ratio.h"

namespace {

// Counts the inserted text plus one: document() inserts kChars - 1 characters, while its style
// loop fills kChars positions.
constexpr int32_t kChars = 10000000;

// Same text each run, because the generator has a fixed seed. The caller owns the result; source()
// keeps one for the whole run.
ttextcore* document() {
  static const int started = (win__apistart(), fd__start(), 0);
  (void)started;
  ttextcore* t = doc__newtextcore();
  std::mt19937 g(7120);
  const char* words[] = {"saving ", "and ", "loading ", "a ", "document ", "of ", "runs\n", "caf\xE9 "};
  std::string text;
  text.reserve(kChars + 64);
  while (int32_t(text.size()) < kChars) text += words[g() % 8];
  text.resize(kChars - 1);
  t->inserttext(text);
  // Runs of twenty styles, restyled in place.
  int32_t slots[20];
  // Each i gives a different style: i = 5 gives Liberation Sans at size 15, colour 0x32373C, flags
  // 1, 0 and 4, and a last argument of 2.
  for (int32_t i = 0; i < 20; ++i)
    slots[i] = t->style(true, i % 2 ? "Liberation Sans" : "Liberation Serif", 10 + i, i * 0x0A0B0C, text__nocolor,
                        text__nocolor, i & 1, i & 2, i & 4, false, i % 3);
  // Runs are 50 characters long, so 200,000 runs cycle through the slots; run 21 starts at
  // position 1050 and takes slots[1].
  for (int32_t p = 0, run = 0; p < kChars; p += 50, ++run) {
    const int32_t n = std::min(50, kChars - p);
    // A slot number is split over two byte planes: slot 300 would be stored as 44 low and 1 high.
    // Both planes must be written for the same range.
    std::memset(t->stylelo->pbytes() + p, slots[run % 20] & 255, size_t(n));
    std::memset(t->stylehi->pbytes() + p, slots[run % 20] >> 8, size_t(n));
  }
  t->layoutqueue->clear();
  return t;
}

ttextcore* source() {
  static ttextcore* t = document();
  return t;
}

tstr8* saved() {
  // Encoded once and shared by the load and memcpy benchmarks, so both handle the same bytes;
  // neither may free it.
  static tstr8* b = [] {
    tstr8* s = str__new();
    source()->savetobuffer(s, "ywd");
    return s;
  }();
  return b;
}

void BM_ours_save_ywd(benchmark::State& state) {
  ttextcore* t = source();
  tstr8* b = str__new();
  for (auto _ : state) {
    t->savetobuffer(b, "ywd");
    benchmark::DoNotOptimize(b->pbytes());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * b->len64());
  obj__freeandnil(b);
}

void BM_ours_load_ywd(benchmark::State& state) {
  tstr8* b = saved();
  ttextcore* t = doc__newtextcore();
  for (auto _ : state) {
    t->load(b, "ywd");
    t->layoutqueue->clear();
    benchmark::DoNotOptimize(t->len());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * b->len64());
  obj__freeandnil(t);
}

void BM_memcpy_bound(benchmark::State& state) {
  tstr8* b = saved();
  // Allocated and filled before the loop, so the timing covers the copy alone.
  std::string copy(size_t(b->len64()), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), b->pbytes(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * b->len64());
}

}  // namespace

BENCHMARK(BM_ours_save_ywd)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ours_load_ywd)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_memcpy_bound)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCH_RATIO("BM_ours_save_ywd", "BM_memcpy_bound", 10.0);
BENCH_RATIO("BM_ours_load_ywd", "BM_memcpy_bound", 10.0);
BENCH_RATIO_MAIN()

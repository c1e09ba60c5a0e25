// Preparing the whole icon table (numbers 1 to 998), the most a start or a change of scale can
// cost, at GUI scale 1 and at scale 2, against its peer in the same run: decoding each of the PNG
// pictures once (what any table built from these pictures must do at least). The difference is
// fitting, enlargement and run-length encoding. Each iteration moves the scale stamp by a hair
// (same integer scale), so every slot is built again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>

#include "../ratio.h"
#include "wendfast/wendfast.h"
#include "wendgui/wendgui.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendteps/iconart.inc"
#include "wendteps/wendteps.h"
#include "wendwin/binder.h"

namespace {

int startonce() {
  static const int done = (win__apistart(), img__start(), fd__start(), teps__start(), std::atexit(&teps__stop), 0);
  return done;
}

void prepareall(benchmark::State& state, double scale) {
  startonce();
  bool flip = false;
  int64_t built = 0;
  for (auto _ : state) {
    flip = !flip;
    gui__setscale(flip ? scale : scale + 0.01);
    for (int32_t n = 1; n <= 998; ++n) built += teps__haspicture(n);
  }
  gui__setscale(1.0);
  benchmark::DoNotOptimize(built);
  state.SetItemsProcessed(state.iterations() * 998);
}

void BM_TepsPrepareAllScale1(benchmark::State& state) { prepareall(state, 1.0); }
void BM_TepsPrepareAllScale2(benchmark::State& state) { prepareall(state, 2.0); }

// The pictures the table must decode for 1..998 with "modern" on: each icon's mask once (the
// numbers without a picture of their own share icon 1's).
void BM_PngDecodeAll(benchmark::State& state) {
  startonce();
  tbasicimage* im = img__new32(1, 1);
  int64_t ok = 0;
  for (auto _ : state) {
    for (const auto& p : teps__artpictures) {
      std::string error;
      ok += img__frommemory(im, p.mask, p.masklength, error);
    }
  }
  benchmark::DoNotOptimize(ok);
  obj__freeandnil(im);
  state.SetItemsProcessed(state.iterations() * int64_t(std::size(teps__artpictures)));
}

BENCHMARK(BM_TepsPrepareAllScale1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TepsPrepareAllScale2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO("BM_TepsPrepareAllScale1", "BM_PngDecodeAll", 0);
BENCH_RATIO("BM_TepsPrepareAllScale2", "BM_PngDecodeAll", 0);
BENCH_RATIO_MAIN()

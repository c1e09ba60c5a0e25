// The two steps between a window system's back buffer and its window, each against a peer doing
// the same work on the same bytes in the same run:
// - composing a 1920 x 1080 32-bit frame at 130 % brightness (a table per colour byte) against a
//   plain memcpy of those bytes;
// - composing the same frame over a background layer (a 207 x 168 tile, scrolled) against the
//   same memcpy;
// - the unscaled copy of a 24-bit frame into a 32-bit surface (the present step) against SDL's
//   own pixel conversion of the same frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "../ratio.h"
#include "platform/gdi32/gdi32_dc.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/image.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);
constexpr int32_t kw = 1920, kh = 1080;

twinbmp* frame(int32_t bits) {
  twinbmp* b = obj__make<twinbmp>();
  b->setformat(bits, kw, kh);
  uint32_t s = 7;
  for (int32_t y = 0; y < kh; ++y) {
    uint8_t* r = b->rowat(y);
    for (int32_t x = 0; x < kw * bits / 8; ++x) {
      s = s * 1664525u + 1013904223u;
      r[x] = uint8_t(s >> 24);
    }
  }
  return b;
}

// A window system with two 32-bit frames to compose at the given brightness; the settings seam
// answers nothing else.
struct tcomposer {
  static std::string& brightness() {
    static std::string b;
    return b;
  }
  tbasicsystem* sys = new tbasicsystem();
  explicit tcomposer(const std::string& value) {
    brightness() = value;
    gui__settingsseam k;
    k.syssetting = [](const std::string& key) { return key == "brightness" ? brightness() : std::string(); };
    gui__setsettingsseam(k);
    sys->backbuffer1 = frame(32);
    sys->backbuffer2 = frame(32);
    sys->preparecompose();
  }
  ~tcomposer() {
    obj__freeandnil(sys->backbuffer1);
    obj__freeandnil(sys->backbuffer2);
    delete sys;
    gui__resetseams();
  }
  // Composes the whole frame each iteration.
  void run(benchmark::State& state) {
    const tarea all{0, 0, kw - 1, kh - 1};
    for (auto _ : state) {
      sys->compose(all);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kw) * kh * 4);
  }
};

void BM_ComposeBrightness(benchmark::State& state) { tcomposer("130").run(state); }
BENCHMARK(BM_ComposeBrightness)->Unit(benchmark::kMillisecond);

void BM_ComposeLayer(benchmark::State& state) {
  tcomposer c("100");
  tbasicsystem* sys = c.sys;
  trawimage* tile = obj__make<trawimage>();
  tile->setformat(32, 207, 168);
  for (int32_t y = 0; y < 168; ++y)
    for (int32_t x = 0; x < 207 * 4; ++x) tile->row(y)[x] = uint8_t(x * 7 + y * 3);
  sys->compose_.tag = 1234;
  sys->composing = sys->layeron = true;
  sys->compose_.width = kw;
  sys->compose_.height = kh;
  sys->compose_.bits = 32;
  tbackgroundlayer& l = sys->compose_.layer;
  l.width = 207, l.height = 168, l.bits = 32, l.rows = tile->rows8;
  l.tilewidth = 207, l.tileheight = 168, l.framecount = 1, l.frame = 0, l.x = 50, l.y = 20, l.weight = 128;
  c.run(state);
  obj__freeandnil(tile);
}
BENCHMARK(BM_ComposeLayer)->Unit(benchmark::kMillisecond);

void BM_MemcpyFrame(benchmark::State& state) {
  twinbmp* a = frame(32);
  twinbmp* b = frame(32);
  for (auto _ : state) {
    for (int32_t y = 0; y < kh; ++y) std::memcpy(b->rowat(y), a->rowat(y), size_t(kw) * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kw) * kh * 4);
  obj__freeandnil(a);
  obj__freeandnil(b);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

// A 24-bit frame copied into a 32-bit one each iteration by copy(source, destination).
template <class F>
void convert24to32(benchmark::State& state, F copy) {
  twinbmp* src = frame(24);
  twinbmp* dst = frame(32);
  for (auto _ : state) {
    copy(src, dst);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kw) * kh);
  obj__freeandnil(src);
  obj__freeandnil(dst);
}

void BM_PresentCopy24To32(benchmark::State& state) {
  convert24to32(state, [](twinbmp* src, twinbmp* dst) {
    gdi32::StretchBlt(dst->dc, 0, 0, kw, kh, src->dc, 0, 0, kw, kh, SRCCOPY);
  });
}
BENCHMARK(BM_PresentCopy24To32)->Unit(benchmark::kMillisecond);

void BM_SdlConvert24To32(benchmark::State& state) {
  convert24to32(state, [](twinbmp* src, twinbmp* dst) {
    SDL_ConvertPixels(kw, kh, SDL_PIXELFORMAT_BGR24, src->rowat(0), src->stride, SDL_PIXELFORMAT_RGB888,
                      dst->rowat(0), dst->stride);
  });
}
BENCHMARK(BM_SdlConvert24To32)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_ComposeBrightness", "BM_MemcpyFrame", 3.0);
BENCH_RATIO("BM_ComposeLayer", "BM_MemcpyFrame", 0);
BENCH_RATIO("BM_PresentCopy24To32", "BM_SdlConvert24To32", 1.5);

}  // namespace

BENCH_RATIO_MAIN();

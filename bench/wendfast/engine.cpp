// The drawing engine's core ops against their peers in the same run, on a 1500 x 980 surface (the
// player's window) and a 256 x 256 one:
// - opaque fill (op 105, white, so the bytes are all 0xFF) against memset of the same bytes, and
//   32-bit against pixman's fill;
// - same-size copy (op 109, full opacity) against memcpy of the same rows, 32- and 24-bit;
// - 24/32 conversion copies (op 109 32<-24 and 24<-32) against pixman SRC between r8g8b8 and
//   x8r8g8b8 / a8r8g8b8;
// - constant-opacity blend (op 109 at 128) against pixman OVER through a solid 128 mask.
// Register set-up is inside the timed loop: callers pay for it. Outputs are checked once before
// timing where the peer computes the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "../ratio.h"
#include "wendfast/wendfast.h"
#include "wendimg/access.h"
#include "wendwin/binder.h"

#if defined(TW_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

int startonce() {
  static const int done = (win__apistart(), fd__start(), 0);
  return done;
}
int checkoutputs();

tbasicimage* pattern(int32_t bits, int32_t w, int32_t h, uint32_t salt) {
  tbasicimage* im = img__new(bits, w, h);
  uint32_t s = salt;
  const int64_t n = int64_t(w) * h * bits / 8;
  uint8_t* p = im->pixels->pbytes();
  for (int64_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    p[i] = uint8_t(s >> 24);
  }
  return im;
}

int64_t bytesof(const tbasicimage* im) { return int64_t(im->width) * im->height * im->bits / 8; }

struct ctx {
  int32_t h = 0;
  ctx() {
    startonce();
    h = fd__newcontext();
    fd__select(h);
  }
  ~ctx() { fd__free(h); }
};

// ---- Fill ----------------------------------------------------------------------------------------
void BM_FillOp105(benchmark::State& state, int32_t bits) {
  static const int checked = checkoutputs();
  (void)checked;
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, d);
    fd__setcolorparts(25, 255, 255, 255, 0);
    fd__op(105);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
}

void BM_FillMemset(benchmark::State& state, int32_t bits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  const int64_t n = bytesof(d);
  for (auto _ : state) {
    std::memset(d->pixels->pbytes(), 0xFF, size_t(n));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
  obj__freeandnil(d);
}

// ---- Copy ----------------------------------------------------------------------------------------
void BM_CopyOp109(benchmark::State& state, int32_t dbits, int32_t sbits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(dbits, w, h, 1);
  tbasicimage* s = pattern(sbits, w, h, 2);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, d);
    fd__setsurface(91, s);
    fd__op(109);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
  obj__freeandnil(s);
}

void BM_CopyMemcpy(benchmark::State& state, int32_t bits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  tbasicimage* s = pattern(bits, w, h, 2);
  const int64_t row = int64_t(w) * bits / 8;
  for (auto _ : state) {
    for (int32_t y = 0; y < h; ++y) std::memcpy(d->rows8[y], s->rows8[y], size_t(row));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
  obj__freeandnil(s);
}

void BM_BlendOp109(benchmark::State& state, int32_t bits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  tbasicimage* s = pattern(bits, w, h, 2);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, d);
    fd__setsurface(91, s);
    fd__setint(7, 128);
    fd__op(109);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
  obj__freeandnil(s);
}

#if defined(TW_HAVE_PIXMAN)
pixman_image_t* wrap(tbasicimage* im, pixman_format_code_t fmt) {
  return pixman_image_create_bits(fmt, im->width, im->height, reinterpret_cast<uint32_t*>(im->pixels->pbytes()),
                                  int(im->width * im->bits / 8));
}

void BM_PixmanFill32(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(32, w, h, 1);
  for (auto _ : state) {
    pixman_fill(reinterpret_cast<uint32_t*>(d->pixels->pbytes()), w, 32, 0, 0, w, h, 0xFFFFFFFFu);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
}

// SRC between two formats (our 24-bit rows are not padded, so the 256-pixel and 1500-pixel rows
// are whole words and pixman can take them as they are).
void BM_PixmanSrc(benchmark::State& state, int32_t dbits, int32_t sbits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(dbits, w, h, 1);
  tbasicimage* s = pattern(sbits, w, h, 2);
  pixman_image_t* pd = wrap(d, dbits == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8);
  pixman_image_t* ps = wrap(s, sbits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  pixman_image_unref(pd);
  pixman_image_unref(ps);
  obj__freeandnil(d);
  obj__freeandnil(s);
}

void BM_PixmanBlend(benchmark::State& state, int32_t bits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  tbasicimage* s = pattern(bits, w, h, 2);
  pixman_image_t* pd = wrap(d, bits == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8);
  pixman_image_t* ps = wrap(s, bits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8);
  const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, ps, mask, pd, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  pixman_image_unref(mask);
  pixman_image_unref(pd);
  pixman_image_unref(ps);
  obj__freeandnil(d);
  obj__freeandnil(s);
}
#endif

// Checks once that the op and its peer leave the same bytes where they do the same work.
int checkoutputs() {
  ctx c;
  tbasicimage* a = pattern(32, 64, 9, 1);
  tbasicimage* b = pattern(32, 64, 9, 1);
  fd__setsurface(90, a);
  fd__setcolorparts(25, 255, 255, 255, 0);
  fd__op(105);
  std::memset(b->pixels->pbytes(), 0xFF, size_t(bytesof(b)));
  if (std::memcmp(a->pixels->pbytes(), b->pixels->pbytes(), size_t(bytesof(a))) != 0)
    std::fprintf(stderr, "fill output differs from memset\n");
#if defined(TW_HAVE_PIXMAN)
  tbasicimage* s = pattern(24, 64, 9, 3);
  fd__setsurface(90, a);
  fd__setsurface(91, s);
  fd__op(109);
  pixman_image_t* pd = wrap(b, PIXMAN_a8r8g8b8);
  pixman_image_t* ps = wrap(s, PIXMAN_r8g8b8);
  pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, 64, 9);
  if (std::memcmp(a->pixels->pbytes(), b->pixels->pbytes(), size_t(bytesof(a))) != 0)
    std::fprintf(stderr, "32<-24 copy output differs from pixman\n");
  pixman_image_unref(pd);
  pixman_image_unref(ps);
  obj__freeandnil(s);
#endif
  obj__freeandnil(a);
  obj__freeandnil(b);
  return 0;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1500, 980})->Args({256, 256})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_FillOp105, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FillMemset, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FillOp105, 24, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_FillMemset, 24, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyOp109, 32from32, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyMemcpy, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyOp109, 24from24, 24, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyMemcpy, 24, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyOp109, 32from24, 32, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_CopyOp109, 24from32, 24, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_BlendOp109, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_BlendOp109, 24, 24)->Apply(sizes);
#if defined(TW_HAVE_PIXMAN)
BENCHMARK(BM_PixmanFill32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanSrc, 32from24, 32, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanSrc, 24from32, 24, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanBlend, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanBlend, 24, 24)->Apply(sizes);
#endif

int addpairs(const char* size) {
  const std::string z = size;
  benchratio::add(("BM_FillOp105/32/" + z).c_str(), ("BM_FillMemset/32/" + z).c_str(), 0.8);
  benchratio::add(("BM_FillOp105/24/" + z).c_str(), ("BM_FillMemset/24/" + z).c_str(), 0.8);
  benchratio::add(("BM_FillOp105/32/" + z).c_str(), ("BM_PixmanFill32/" + z).c_str(), 0);
  benchratio::add(("BM_CopyOp109/32from32/" + z).c_str(), ("BM_CopyMemcpy/32/" + z).c_str(), 0.8);
  benchratio::add(("BM_CopyOp109/24from24/" + z).c_str(), ("BM_CopyMemcpy/24/" + z).c_str(), 0.8);
  benchratio::add(("BM_CopyOp109/32from24/" + z).c_str(), ("BM_PixmanSrc/32from24/" + z).c_str(), 1.0);
  benchratio::add(("BM_CopyOp109/24from32/" + z).c_str(), ("BM_PixmanSrc/24from32/" + z).c_str(), 1.0);
  benchratio::add(("BM_BlendOp109/32/" + z).c_str(), ("BM_PixmanBlend/32/" + z).c_str(), 1.0);
  benchratio::add(("BM_BlendOp109/24/" + z).c_str(), ("BM_PixmanBlend/24/" + z).c_str(), 1.0);
  return 0;
}
const int pairsbig = addpairs("1500/980");
const int pairssmall = addpairs("256/256");

}  // namespace

BENCH_RATIO_MAIN()

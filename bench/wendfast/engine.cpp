// The drawing engine's core ops against their peers in the same run, on a 1500 x 980 surface (the
// player's window) and a 256 x 256 one:
// - opaque fill (op 105, white, so the bytes are all 0xFF) against memset of the same bytes, and
//   32-bit against pixman's fill;
// - same-size copy (op 109, full opacity) against memcpy of the same rows, 32- and 24-bit;
// - 24/32 conversion copies (op 109 32<-24 and 24<-32) against pixman SRC between r8g8b8 and
//   x8r8g8b8 / a8r8g8b8;
// - constant-opacity blend (op 109 at 128) against pixman OVER through a solid 128 mask;
// - a fill at opacity 128 (op 105) against pixman OVER of a solid colour of alpha 128, and the alpha
//   copy of a 32-bit picture onto a 32-bit surface (op 110) against pixman OVER of an a8r8g8b8
//   image, both also at 64 x 64 (a control's or an icon's size). The rounding differs (the engine
//   divides by 256 and does not premultiply), so only times are compared.
// Register set-up is inside the timed loop: callers pay for it. Outputs are checked once before
// timing where the peer computes the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "../ratio.h"
#include "fastbench.h"
#include "wendfast/wendfast.h"
#include "wendimg/access.h"
#include "wendwin/binder.h"

#if defined(TW_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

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

// A destination and a source pattern of the benchmark's size (range 0 x range 1), freed at the end.
struct tpair {
  const int32_t w, h;
  tbasicimage* d;
  tbasicimage* s;
  tpair(const benchmark::State& state, int32_t dbits, int32_t sbits)
      : w(int32_t(state.range(0))), h(int32_t(state.range(1))), d(pattern(dbits, w, h, 1)), s(pattern(sbits, w, h, 2)) {}
  ~tpair() {
    obj__freeandnil(d);
    obj__freeandnil(s);
  }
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
// Op 109 over the whole surface; an opacity of 0 or more is set each time, else the context's full
// opacity stays.
void op109(benchmark::State& state, int32_t dbits, int32_t sbits, int32_t opacity) {
  tpair p(state, dbits, sbits);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, p.d);
    fd__setsurface(91, p.s);
    if (opacity >= 0) fd__setint(7, opacity);
    fd__op(109);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(p.d));
}

void BM_CopyOp109(benchmark::State& state, int32_t dbits, int32_t sbits) { op109(state, dbits, sbits, -1); }

void BM_CopyMemcpy(benchmark::State& state, int32_t bits) {
  tpair p(state, bits, bits);
  const int64_t row = int64_t(p.w) * bits / 8;
  for (auto _ : state) {
    for (int32_t y = 0; y < p.h; ++y) std::memcpy(p.d->rows8[y], p.s->rows8[y], size_t(row));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(p.d));
}

void BM_BlendOp109(benchmark::State& state, int32_t bits) { op109(state, bits, bits, 128); }

// Op 105 at opacity 128 over the whole surface.
void BM_FillBlendOp105(benchmark::State& state, int32_t bits) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(bits, w, h, 1);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, d);
    fd__setcolorparts(25, 200, 100, 50, 0);
    fd__setint(7, 128);
    fd__op(105);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  obj__freeandnil(d);
}

// Op 110 at full opacity over the whole surface: every source pixel by its own alpha.
void BM_AlphaCopyOp110(benchmark::State& state, int32_t dbits, int32_t sbits) {
  tpair p(state, dbits, sbits);
  ctx c;
  for (auto _ : state) {
    fd__setsurface(90, p.d);
    fd__setsurface(91, p.s);
    fd__op(110);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(p.d));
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

// pixman between two formats through an optional mask, which the run releases (our 24-bit rows are
// not padded, so the 256-pixel and 1500-pixel rows are whole words and pixman can take them as they
// are).
void peer(benchmark::State& state, int32_t dbits, int32_t sbits, pixman_op_t op, pixman_image_t* mask) {
  tpair p(state, dbits, sbits);
  pixman_image_t* pd = wrap(p.d, dbits == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8);
  pixman_image_t* ps = wrap(p.s, sbits == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8);
  for (auto _ : state) {
    pixman_image_composite32(op, ps, mask, pd, 0, 0, 0, 0, 0, 0, p.w, p.h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(p.d));
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(pd);
  pixman_image_unref(ps);
}

void BM_PixmanSrc(benchmark::State& state, int32_t dbits, int32_t sbits) {
  peer(state, dbits, sbits, PIXMAN_OP_SRC, nullptr);
}

void BM_PixmanBlend(benchmark::State& state, int32_t bits) {
  const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
  peer(state, bits, bits, PIXMAN_OP_OVER, pixman_image_create_solid_fill(&half));
}

// A solid colour of alpha 128 (premultiplied, as pixman takes it) OVER the surface.
void BM_PixmanFillOver(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  tbasicimage* d = pattern(32, w, h, 1);
  pixman_image_t* pd = wrap(d, PIXMAN_a8r8g8b8);
  const pixman_color_t colour{0x6464, 0x3232, 0x1919, 0x8080};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(d));
  pixman_image_unref(solid);
  pixman_image_unref(pd);
  obj__freeandnil(d);
}

// An a8r8g8b8 picture OVER an a8r8g8b8 surface, the source's alpha bytes as random as op 110's.
void BM_PixmanOver(benchmark::State& state) {
  tpair p(state, 32, 32);
  pixman_image_t* pd = wrap(p.d, PIXMAN_a8r8g8b8);
  pixman_image_t* ps = wrap(p.s, PIXMAN_a8r8g8b8);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, p.w, p.h);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytesof(p.d));
  pixman_image_unref(pd);
  pixman_image_unref(ps);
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
void threesizes(benchmark::internal::Benchmark* b) { sizes(b->Args({64, 64})); }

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
BENCHMARK_CAPTURE(BM_FillBlendOp105, 32, 32)->Apply(threesizes);
BENCHMARK_CAPTURE(BM_FillBlendOp105, 24, 24)->Apply(threesizes);
BENCHMARK_CAPTURE(BM_AlphaCopyOp110, 32from32, 32, 32)->Apply(threesizes);
#if defined(TW_HAVE_PIXMAN)
BENCHMARK(BM_PixmanFill32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanSrc, 32from24, 32, 24)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanSrc, 24from32, 24, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanBlend, 32, 32)->Apply(sizes);
BENCHMARK_CAPTURE(BM_PixmanBlend, 24, 24)->Apply(sizes);
BENCHMARK(BM_PixmanFillOver)->Apply(threesizes);
BENCHMARK(BM_PixmanOver)->Apply(threesizes);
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
// The 32-bit blends at partial coverage, at three sizes, against pixman; the 24-bit fill beside them
// for information.
int addblendpairs(const char* size) {
  const std::string z = size;
  benchratio::add(("BM_FillBlendOp105/32/" + z).c_str(), ("BM_PixmanFillOver/" + z).c_str(), 1.2);
  benchratio::add(("BM_FillBlendOp105/24/" + z).c_str(), ("BM_PixmanFillOver/" + z).c_str(), 0);
  benchratio::add(("BM_AlphaCopyOp110/32from32/" + z).c_str(), ("BM_PixmanOver/" + z).c_str(), 1.2);
  return 0;
}
const int pairsbig = addpairs("1500/980");
const int pairssmall = addpairs("256/256");
const int blendbig = addblendpairs("1500/980");
const int blendmiddle = addblendpairs("256/256");
const int blendsmall = addblendpairs("64/64");

}  // namespace

BENCH_RATIO_MAIN()

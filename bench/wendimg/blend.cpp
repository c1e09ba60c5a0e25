// Area copies of a 1500 x 980 32-bit image against pixman doing the same work in the same run, so the
// ratio is what counts:
// - alpha composition of the whole image (ours: straight alpha, weight (o x a) >> 8; pixman: OVER with
//   premultiplied alpha, the usual form of the same operation);
// - a constant-opacity blend of the whole image (ours at 128; pixman: OVER through a solid 128 mask);
// - a 2x nearest-neighbour scaled copy (ours: opaque copy into 3000 x 1960; pixman: SRC with a 0.5
//   transform and the nearest filter).
// pixman works on the very same pixel buffers.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "wendimg/access.h"
#include "wendimg/areacopy.h"
#include "wendwin/binder.h"

#if defined(TW_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

const int started = (win__apistart(), 0);
constexpr int32_t kw = 1500, kh = 980;

tbasicimage* pattern(int32_t w, int32_t h, uint32_t salt) {
  tbasicimage* im = img__new32(w, h);
  uint32_t s = salt;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      im->rows32[y][x] = tcolor32{uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24), uint8_t((x + y) & 0xFF)};
    }
  return im;
}

// The whole source image and a destination: a second pattern, or a blank image `scale` times the
// size for the scaled copies.
struct tpair {
  const int32_t scale;
  tbasicimage* src = pattern(kw, kh, 1);
  tbasicimage* dst = scale == 1 ? pattern(kw, kh, 2) : img__new32(scale * kw, scale * kh);
  explicit tpair(int32_t s = 1) : scale(s) {}
  ~tpair() {
    obj__freeandnil(src);
    obj__freeandnil(dst);
  }
  int64_t pixels() const { return int64_t(scale) * scale * kw * kh; }
};

// draw(clip, source area, source, destination) over the whole image each iteration.
template <class F>
void ours(benchmark::State& state, int32_t scale, F draw) {
  tpair p(scale);
  const tarea all{0, 0, kw - 1, kh - 1};
  for (auto _ : state) benchmark::DoNotOptimize(draw(area__max(), all, p.src, p.dst));
  state.SetItemsProcessed(state.iterations() * p.pixels());
}

void BM_OursAlphaCompose(benchmark::State& state) {
  ours(state, 1, [](const tarea& clip, const tarea& all, tbasicimage* src, tbasicimage* dst) {
    return img__drawalpha(clip, all, 0, 0, kw, kh, src, dst, 255, false, false);
  });
}
BENCHMARK(BM_OursAlphaCompose)->Unit(benchmark::kMillisecond);

void BM_OursBlend128(benchmark::State& state) {
  ours(state, 1, [](const tarea& clip, const tarea& all, tbasicimage* src, tbasicimage* dst) {
    return img__drawblend(clip, all, 0, 0, kw, kh, src, dst, 128, false, false);
  });
}
BENCHMARK(BM_OursBlend128)->Unit(benchmark::kMillisecond);

void BM_OursScale2x(benchmark::State& state) {
  ours(state, 2, [](const tarea& clip, const tarea& all, tbasicimage* src, tbasicimage* dst) {
    return img__draw(clip, all, 0, 0, 2 * kw, 2 * kh, src, dst);
  });
}
BENCHMARK(BM_OursScale2x)->Unit(benchmark::kMillisecond);

#if defined(TW_HAVE_PIXMAN)
pixman_image_t* wrap(tbasicimage* im, pixman_format_code_t fmt) {
  return pixman_image_create_bits(fmt, im->width, im->height, reinterpret_cast<uint32_t*>(im->pixels->pbytes()),
                                  im->width * 4);
}

// The same work through pixman on the same buffers: the source (in `srcformat`, scaled by a
// nearest-filter transform where the destination is larger) composited with `op` through an optional
// mask, which the run releases.
void peer(benchmark::State& state, int32_t scale, pixman_op_t op, pixman_format_code_t srcformat, pixman_image_t* mask) {
  tpair p(scale);
  pixman_image_t* ps = wrap(p.src, srcformat);
  pixman_image_t* pd = wrap(p.dst, PIXMAN_a8r8g8b8);
  if (scale != 1) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
    pixman_image_set_transform(ps, &t);
    pixman_image_set_filter(ps, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, ps, mask, pd, 0, 0, 0, 0, 0, 0, scale * kw, scale * kh);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * p.pixels());
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(ps);
  pixman_image_unref(pd);
}

void BM_PixmanOver(benchmark::State& state) { peer(state, 1, PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, nullptr); }
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);

void BM_PixmanBlend128(benchmark::State& state) {
  const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
  peer(state, 1, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, pixman_image_create_solid_fill(&half));
}
BENCHMARK(BM_PixmanBlend128)->Unit(benchmark::kMillisecond);

void BM_PixmanScale2x(benchmark::State& state) { peer(state, 2, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, nullptr); }
BENCHMARK(BM_PixmanScale2x)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

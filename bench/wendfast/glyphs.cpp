// Making glyphs: a font's first draw of each of the 62 letters and digits, the glyph drawn into the
// shared glyph bitmap and encoded as RLE8, at 12 and 24 pixels, smooth and sharp. Each round the
// font is set to the other of two sizes (outside the timing), which empties its glyphs; the layer
// keeps each size's rasterised coverage, so the face's own rasteriser runs in the first round only
// and the figure is the engine's part of the making.
#include <benchmark/benchmark.h>

#include <string>

#include "fastbench.h"
#include "wendfast/rle.h"
#include "wendfast/wendfast.h"

namespace {

const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

void BM_MakeGlyphs(benchmark::State& state) {
  ctx c;
  const int32_t size = int32_t(state.range(0));
  const bool smooth = state.range(1) != 0;
  const int32_t font = fd__makefont("arial", size, smooth, false, false);
  tresfont* f = fd__font(font);
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f->setfont("arial", size + int32_t(round++ & 1), smooth, false, false);
    state.ResumeTiming();
    for (unsigned char ch : alnum) benchmark::DoNotOptimize(f->glyph(ch));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(alnum.size()));
  fd__free(font);
}
BENCHMARK(BM_MakeGlyphs)->Args({12, 1})->Args({12, 0})->Args({24, 1});

// The encoder alone: a 14 x 22 cell of a glyph-like pattern (ink columns, white between).
void BM_EncodeGlyph(benchmark::State& state) {
  fd__benchstart();
  tbasicimage* cell = img__new24(20, 22);
  for (int32_t y = 0; y < 22; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      uint8_t* p = cell->rowat(y) + x * 3;
      p[0] = p[1] = p[2] = (x % 6 < 2 && y > 3) ? uint8_t(40 * (x % 3)) : 255;
    }
  tbasicrle8* g = obj__make<tbasicrle8>();
  for (auto _ : state) {
    g->encodeglyph(cell, tarea{3, 0, 16, 21}, 1, true);
    benchmark::DoNotOptimize(g->bytes());
  }
  obj__freeandnil(g);
  obj__freeandnil(cell);
}
BENCHMARK(BM_EncodeGlyph);

}  // namespace

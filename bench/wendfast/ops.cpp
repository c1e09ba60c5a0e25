// The drawing engine's text, gradient and icon paths against pixman in the same run:
// - an 80-character line in the 12 pt sans face with every glyph cached (fd__drawtext) against
//   pixman's glyph compositing of the same FreeType face at the same pixel size (glyphs in pixman's
//   cache, rasterisation excluded on both sides);
// - a 1500 x 980 vertical two-colour gradient (op 108) against pixman's linear gradient composited
//   SRC into an a8r8g8b8 image;
// - a 20 x 20 four-tone icon drawn from RLE6 (op 114, register set-up included) against pixman OVER
//   of a solid colour through a 20 x 20 a8 mask.
// - a one-pixel frame (op 117) round an area 100,000,000 pixels tall, scrolled so that only a
//   1500 x 980 surface's worth of it shows, against the same frame round the visible part only:
//   a mostly hidden outline costs what shows;
// - the same visible frame blended at an opacity, and a four-ring bevel (op 118) round the
//   1500 x 980 area with the small corner shape, as a window's first paint draws them.
// Rounding and blending rules differ (the engine divides by 256), so only times are compared.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "../ratio.h"
#include "fastbench.h"
#include "wendfast/wendfast.h"
#include "wendimg/access.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

#if defined(TW_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

const std::string line80 =
    "The quick brown fox jumps over the lazy dog; Tunewick plays 0123456789 tracks!!";

// ---- Text ------------------------------------------------------------------------------------------

void BM_TextLine(benchmark::State& state) {
  ctx c;
  const int32_t font = fd__makefont("arial", 12, true, false, false);
  tbasicimage* d = img__new32(900, 30);
  fd__setsurface(90, d);
  fd__setint(30, font);
  fd__setint(25, 0xFFFFFF);
  fd__drawtext(line80, 2, 4);  // glyphs made once, outside the timing
  for (auto _ : state) {
    fd__drawtext(line80, 2, 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(line80.size()));
  obj__freeandnil(d);
  fd__free(font);
}

#if defined(TW_HAVE_PIXMAN)
// The file of the face the layer resolves "arial" to.
std::string facefile() {
  FcInit();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("arial"));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  std::string file;
  FcChar8* f = nullptr;
  if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return file;
}

void BM_PixmanGlyphs(benchmark::State& state) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, facefile().c_str(), 0, &face)) {
    state.SkipWithError("no face");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 16);  // 12 pt at 96 dots per inch, as the engine's font asks
  pixman_glyph_cache_t* cache = pixman_glyph_cache_create();
  std::vector<pixman_glyph_t> glyphs;
  std::vector<pixman_image_t*> images;
  pixman_glyph_cache_freeze(cache);
  int32_t pen = 2;
  for (unsigned char ch : line80) {
    FT_Load_Char(face, ch, FT_LOAD_RENDER);
    const FT_Bitmap& bm = face->glyph->bitmap;
    const void* g = pixman_glyph_cache_lookup(cache, face, reinterpret_cast<void*>(uintptr_t(ch)));
    if (!g) {
      const int w = std::max<int>(bm.width, 1), h = std::max<int>(bm.rows, 1);
      pixman_image_t* im = pixman_image_create_bits(PIXMAN_a8, w, h, nullptr, 0);
      uint8_t* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(im));
      const int stride = pixman_image_get_stride(im);
      for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) bits[y * stride + x] = bm.buffer[y * bm.pitch + x];
      g = pixman_glyph_cache_insert(cache, face, reinterpret_cast<void*>(uintptr_t(ch)), -face->glyph->bitmap_left,
                                    face->glyph->bitmap_top, im);
      images.push_back(im);
    }
    glyphs.push_back({pen, 16, g});
    pen += int32_t((face->glyph->advance.x + 32) >> 6);
  }
  pixman_glyph_cache_thaw(cache);
  std::vector<uint32_t> pixels(900 * 30, 0);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, 900, 30, pixels.data(), 900 * 4);
  pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&white);
  for (auto _ : state) {
    pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, src, dest, 0, 0, 0, 0, cache, int(glyphs.size()), glyphs.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(line80.size()));
  pixman_image_unref(src);
  pixman_image_unref(dest);
  for (pixman_image_t* im : images) pixman_image_unref(im);
  pixman_glyph_cache_destroy(cache);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
#endif

// ---- Gradient ------------------------------------------------------------------------------------

void BM_GradientOp108(benchmark::State& state) {
  ctx c;
  tbasicimage* d = img__new32(1500, 980);
  fd__setsurface(90, d);
  for (auto _ : state) {
    fd__mode(78);
    fd__setint(25, 0xF0E0D0);
    fd__setint(26, 0x402010);
    fd__setrect(40, tarea{0, 0, 1499, 979});
    fd__op(108);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1500 * 980 * 4);
  obj__freeandnil(d);
}

// A level column's shape: 50 pixels wide, 784 rows, four colours split at 60 %, so the cost is the
// row colours rather than the fill.
void BM_GradientColumn(benchmark::State& state) {
  ctx c;
  tbasicimage* d = img__new32(50, 784);
  fd__setsurface(90, d);
  for (auto _ : state) {
    fd__drawgradient4(tarea{0, 0, 49, 783}, tarea{0, 0, 49, 783}, 0x20C040, 0x10E0E0, 0x2080F0, 0x3030D0, 60, 255, 0,
                      0, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 50 * 784 * 4);
  obj__freeandnil(d);
}

#if defined(TW_HAVE_PIXMAN)
void BM_PixmanLinearGradient(benchmark::State& state) {
  std::vector<uint32_t> pixels(1500 * 980, 0);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1500, 980, pixels.data(), 1500 * 4);
  pixman_point_fixed_t p1 = {0, 0}, p2 = {0, pixman_int_to_fixed(980)};
  pixman_gradient_stop_t stops[2] = {{0, {0xD0D0, 0xE0E0, 0xF0F0, 0xFFFF}}, {pixman_fixed_1, {0x1010, 0x2020, 0x4040, 0xFFFF}}};
  pixman_image_t* grad = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, grad, nullptr, dest, 0, 0, 0, 0, 0, 0, 1500, 980);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1500 * 980 * 4);
  pixman_image_unref(grad);
  pixman_image_unref(dest);
}
#endif

// ---- Icon ----------------------------------------------------------------------------------------

// A 20 x 20 icon: a grey ring, a red bar and a soft edge; its coverage as an a8 mask for the peer.
tbasicimage* iconpicture() {
  tbasicimage* im = img__new32(20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      uint8_t* p = im->rows8[y] + x * 4;
      const int32_t dx = x - 10, dy = y - 10, d2 = dx * dx + dy * dy;
      p[0] = p[1] = p[2] = p[3] = 0;
      if (d2 >= 36 && d2 <= 81) p[0] = p[1] = p[2] = uint8_t(120 + 4 * (d2 - 36)), p[3] = 255;
      if (y >= 9 && y <= 11 && x >= 4 && x <= 15) p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
    }
  return im;
}

void BM_IconRle6Op114(benchmark::State& state) {
  ctx c;
  tbasicimage* pic = iconpicture();
  tbasicrle6* icon = obj__make<tbasicrle6>();
  icon->encode(pic);
  tbasicimage* d = img__new32(64, 64);
  fd__setsurface(90, d);
  for (auto _ : state) {
    fd__mode(78);
    fd__setsurface(91, icon);
    fd__setpos(43, 22, 22);
    fd__setint(25, 0xFFFFFF);
    fd__setint(26, 0x0000FF);
    fd__setint(27, 0x00FF00);
    fd__setint(28, 0xFF0000);
    fd__op(114);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 400);
  obj__freeandnil(d);
  obj__freeandnil(icon);
  obj__freeandnil(pic);
}

#if defined(TW_HAVE_PIXMAN)
void BM_PixmanIconOverA8(benchmark::State& state) {
  tbasicimage* pic = iconpicture();
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 20, 20, nullptr, 0);
  uint8_t* mbits = reinterpret_cast<uint8_t*>(pixman_image_get_data(mask));
  const int stride = pixman_image_get_stride(mask);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) mbits[y * stride + x] = pic->rows8[y][x * 4 + 3];
  std::vector<uint32_t> pixels(64 * 64, 0);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, 64, 64, pixels.data(), 64 * 4);
  pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&white);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dest, 0, 0, 0, 0, 22, 22, 20, 20);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 400);
  pixman_image_unref(src);
  pixman_image_unref(dest);
  pixman_image_unref(mask);
  obj__freeandnil(pic);
}
#endif

// ---- Frame ---------------------------------------------------------------------------------------

void frameover(benchmark::State& state, const tarea& area) {
  ctx c;
  tbasicimage* d = img__new32(1500, 980);
  fd__setsurface(90, d);
  fd__setint(25, 0x336699);
  for (auto _ : state) {
    fd__setrect(41, tarea{0, 0, 1499, 979});
    fd__setrect(40, area);
    fd__op(117);
    benchmark::ClobberMemory();
  }
  obj__freeandnil(d);
}

void BM_FrameScrolledTallOp117(benchmark::State& state) {
  frameover(state, tarea{0, -50000000, 1499, 49999999});
}
void BM_FrameVisiblePartOp117(benchmark::State& state) { frameover(state, tarea{0, 0, 1499, 979}); }

void BM_FrameBlendedOp117(benchmark::State& state) {
  ctx c;
  tbasicimage* d = img__new32(1500, 980);
  fd__setsurface(90, d);
  fd__setint(25, 0x336699);
  fd__setint(7, 128);
  for (auto _ : state) {
    fd__setrect(40, tarea{0, 0, 1499, 979});
    fd__op(117);
    benchmark::ClobberMemory();
  }
  obj__freeandnil(d);
}

void BM_BevelOp118(benchmark::State& state) {
  ctx c;
  tbasicimage* d = img__new32(1500, 980);
  fd__setsurface(90, d);
  fd__corner(61);
  tstr8* recipe = str__newtext("0,s,d");
  fd__gradienttable("", recipe, 4, 0x405060, 0xC0D0E0);
  for (auto _ : state) {
    fd__setrect(40, tarea{0, 0, 1499, 979});
    fd__op(118);
    benchmark::ClobberMemory();
  }
  obj__freeandnil(recipe);
  obj__freeandnil(d);
}

}  // namespace

BENCHMARK(BM_TextLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameScrolledTallOp117)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameVisiblePartOp117)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBlendedOp117)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BevelOp118)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradientOp108)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GradientColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconRle6Op114)->Unit(benchmark::kNanosecond);
#if defined(TW_HAVE_PIXMAN)
BENCHMARK(BM_PixmanGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanLinearGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanIconOverA8)->Unit(benchmark::kNanosecond);
#endif

BENCH_RATIO("BM_TextLine", "BM_PixmanGlyphs", 0);
BENCH_RATIO("BM_GradientOp108", "BM_PixmanLinearGradient", 0);
BENCH_RATIO("BM_IconRle6Op114", "BM_PixmanIconOverA8", 0);
BENCH_RATIO("BM_FrameScrolledTallOp117", "BM_FrameVisiblePartOp117", 2);
BENCH_RATIO_MAIN()

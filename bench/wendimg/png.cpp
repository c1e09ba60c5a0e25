// PNG decode of a 1500 x 980 photo-like RGB image and encode at zlib level 1, ours against libpng doing
// the same work in the same run, so the ratio is what counts. Both decoders read the same file (made
// by our writer); libpng encodes with its own adaptive filters at compression level 1. The encoders
// report the file size as a counter ("bytes"), since a faster encoder that writes more is no gain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

#if defined(TW_HAVE_LIBPNG)
#include <png.h>
#endif

namespace {

const int started = (win__apistart(), 0);
constexpr int32_t kw = 1500, kh = 980;

// Smooth gradients with a little noise: compresses like a photograph, not like flat art.
tbasicimage* photo() {
  tbasicimage* im = img__new24(kw, kh);
  uint32_t s = 7;
  for (int32_t y = 0; y < kh; ++y)
    for (int32_t x = 0; x < kw; ++x) {
      s = s * 1664525u + 1013904223u;
      const int n = int((s >> 24) & 7) - 3;
      auto c = [&](double v) { return uint8_t(std::min(255.0, std::max(0.0, v + n))); };
      im->rows24[y][x] = tcolor24{c(128 + 100 * std::sin(x / 97.0)), c(128 + 90 * std::cos(y / 53.0 + x / 211.0)),
                                  c((x + y) * 255.0 / (kw + kh))};
    }
  return im;
}

std::string encodeours(tbasicimage* im) {
  tstr8* s = str__new();
  std::string opts = "24bitplus", error;
  png__writeauto(im, s, opts, error);
  std::string out = s->text();
  obj__freeandnil(s);
  return out;
}

void BM_OursEncode(benchmark::State& state) {
  (void)started;
  tbasicimage* im = photo();
  size_t size = 0;
  for (auto _ : state) {
    const std::string out = encodeours(im);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(size);
  obj__freeandnil(im);
}
BENCHMARK(BM_OursEncode)->Unit(benchmark::kMillisecond);

void BM_OursDecode(benchmark::State& state) {
  tbasicimage* im = photo();
  const std::string file = encodeours(im);
  tbasicimage* out = img__new24(1, 1);
  for (auto _ : state) {
    tstr8* s = str__newtext(file);
    std::string error;
    benchmark::DoNotOptimize(png__read(out, s, error));
    obj__freeandnil(s);
  }
  obj__freeandnil(out);
  obj__freeandnil(im);
}
BENCHMARK(BM_OursDecode)->Unit(benchmark::kMillisecond);

#if defined(TW_HAVE_LIBPNG)
void BM_LibpngEncode(benchmark::State& state) {
  tbasicimage* im = photo();
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(
        p, &out,
        [](png_structp pp, png_bytep d, png_size_t n) {
          auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(pp));
          v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_compression_level(p, 1);
    png_set_IHDR(p, info, kw, kh, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(p);
    png_write_info(p, info);
    for (int32_t y = 0; y < kh; ++y) png_write_row(p, reinterpret_cast<png_bytep>(im->rows24[y]));
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(size);
  obj__freeandnil(im);
}
BENCHMARK(BM_LibpngEncode)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode(benchmark::State& state) {
  tbasicimage* im = photo();
  const std::string file = encodeours(im);
  std::vector<uint8_t> pixels(size_t(kw) * kh * 3);
  for (auto _ : state) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&pi, file.data(), file.size());
    pi.format = PNG_FORMAT_BGR;
    png_image_finish_read(&pi, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  obj__freeandnil(im);
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

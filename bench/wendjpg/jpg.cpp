// JPEG decode and encode through the glue against driving the codec directly with the same
// settings (accurate integer transform, smooth upsampling, blue-green-red scanlines, quality 85), in
// the same run: the ratio is the glue's overhead (image rows, byte-string source and destination,
// error manager). The quality search is reported as well; it costs several encode-decode rounds.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "wendimg/access.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

// Times decoding, encoding and the quality search on one synthetic 24-bit picture that each
// benchmark rebuilds identically. The decoders are fed the same JPEG bytes, made by one glue
// encode before timing starts. Glue loops reuse their image or string between iterations, while
// direct loops set up and destroy a codec object each time. win__apistart() runs during static
// initialisation, before any benchmark calls the library.
const int started = (win__apistart(), 0);
constexpr int32_t kw = 1600, kh = 1200;

tbasicimage* pattern() {
  tbasicimage* im = img__new24(kw, kh);
  uint32_t s = 7;
  for (int32_t y = 0; y < kh; ++y)
    for (int32_t x = 0; x < kw; ++x) {
      // The generator wraps modulo 2^32 from a fixed seed, so each call gives the same noise. Its
      // top bits add at most 7 and 3, and the channels peak at 228+7, 239+3 and 254, so no ramp
      // wraps past 255.
      s = s * 1664525u + 1013904223u;
      // Smooth ramps with a little noise, like a photograph.
      im->rows24[y][x] = tcolor24{uint8_t(x / 7 + (s >> 29)), uint8_t(y / 5 + (s >> 30)), uint8_t((x + y) / 11)};
    }
  return im;
}

std::vector<uint8_t> encoded(tbasicimage* im) {
  tstr8* s = str__new();
  jpg__encode(s, im, 85);
  // The bytes must be copied out before str__free releases them.
  std::vector<uint8_t> v(s->pbytes(), s->pbytes() + s->len64());
  str__free(s);
  return v;
}

void BM_OursDecode(benchmark::State& state) {
  (void)started;
  tbasicimage* src = pattern();
  std::vector<uint8_t> file = encoded(src);
  tstr8* data = str__new();
  str__addbuf(data, file.data(), int64_t(file.size()));
  tbasicimage* im = img__new24(1, 1);
  for (auto _ : state) benchmark::DoNotOptimize(jpg__decode(data, im));
  // The 64-bit iteration count is multiplied first; 1,920,000 pixels would pass the int32 range at
  // 1,119 iterations.
  state.SetItemsProcessed(state.iterations() * kw * kh);
  str__free(data);
  obj__freeandnil(im);
  obj__freeandnil(src);
}
BENCHMARK(BM_OursDecode)->Unit(benchmark::kMillisecond);

void BM_CodecDecode(benchmark::State& state) {
  tbasicimage* src = pattern();
  std::vector<uint8_t> file = encoded(src);
  std::vector<uint8_t> pixels(size_t(kw) * kh * 3);
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    // The error manager must be in place before the create call, which can already report errors.
    // The standard one exits the process on a fatal error, so no setjmp is needed.
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    // Reading the header fills in default decode parameters, so overrides belong after it and
    // before jpeg_start_decompress.
    c.dct_method = JDCT_ISLOW;
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      // Rows are packed at 4,800 bytes each; output_scanline advances with each read, so row 2
      // starts at byte 9,600.
      JSAMPROW row = pixels.data() + size_t(c.output_scanline) * kw * 3;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kw * kh);
  obj__freeandnil(src);
}
BENCHMARK(BM_CodecDecode)->Unit(benchmark::kMillisecond);

void BM_OursEncode(benchmark::State& state) {
  tbasicimage* src = pattern();
  tstr8* out = str__new();
  for (auto _ : state) benchmark::DoNotOptimize(jpg__encode(out, src, 85));
  state.SetItemsProcessed(state.iterations() * kw * kh);
  str__free(out);
  obj__freeandnil(src);
}
BENCHMARK(BM_OursEncode)->Unit(benchmark::kMillisecond);

void BM_CodecEncode(benchmark::State& state) {
  tbasicimage* src = pattern();
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null pointer and zero size the library allocates the buffer itself; the caller must
    // free it after finishing.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kw;
    c.image_height = kh;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    // Defaults depend on in_color_space and also reset the quality, hence this order.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      // Passing the row without a copy relies on tcolor24 being three packed bytes in blue, green,
      // red order.
      JSAMPROW row = reinterpret_cast<JSAMPROW>(src->rows24[int32_t(c.next_scanline)]);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(size);
    free(mem);
  }
  state.SetItemsProcessed(state.iterations() * kw * kh);
  obj__freeandnil(src);
}
BENCHMARK(BM_CodecEncode)->Unit(benchmark::kMillisecond);

// The default search (target 65) on the same picture; compare with one encode plus one decode.
void BM_OursSearchDefault(benchmark::State& state) {
  tbasicimage* src = pattern();
  tstr8* out = str__new();
  for (auto _ : state) {
    std::string opts, err;
    benchmark::DoNotOptimize(jpg__write(src, out, opts, err));
  }
  state.SetItemsProcessed(state.iterations() * kw * kh);
  str__free(out);
  obj__freeandnil(src);
}
BENCHMARK(BM_OursSearchDefault)->Unit(benchmark::kMillisecond);

}  // namespace

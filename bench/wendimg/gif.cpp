// Decoding an animated GIF (24 frames of 320 x 240 with a moving block and a local palette per
// frame, as our writer makes them) against giflib on the same bytes in the same run:
// - whole read: ours decodes every frame and composes it into the strip; giflib's DGifSlurp decodes
//   every frame into its index rasters (it does not compose, so ours does more work per frame);
// - LZW only: our decoder against giflib's on one frame's stream, both giving the index raster.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/gif.h"
#include "wendimg/lzw.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

const int started = (win__apistart(), 0);
constexpr int32_t kw = 320, kh = 240, kframes = 24;

std::string makeanimation() {
  trawimage* strip = img__newraw32(kw * kframes, kh);
  for (int32_t y = 0; y < kh; ++y)
    for (int32_t x = 0; x < kw * kframes; ++x) {
      const int32_t n = x / kw, c = x % kw;
      tcolor32& p = strip->rows32[y][x];
      p.r = uint8_t((c / 10) * 8), p.g = uint8_t((y / 10) * 10), p.b = uint8_t(((c + y) / 16) * 12), p.a = 255;
      if (c >= n * 10 && c < n * 10 + 40 && y >= 100 && y < 140) p.r = 255, p.g = 255, p.b = 0;
    }
  strip->ai.count = kframes;
  strip->ai.delay = 40;
  tstr8* out = str__new();
  std::string opts, err;
  gif__write(strip, out, opts, err);
  std::string bytes = out->text();
  str__free(out);
  obj__freeandnil(strip);
  return bytes;
}

const std::string& animation() {
  static const std::string bytes = makeanimation();
  return bytes;
}

struct tmemreader {
  const std::string* data;
  size_t pos;
};
int readmem(GifFileType* gif, GifByteType* buf, int n) {
  auto* r = static_cast<tmemreader*>(gif->UserData);
  const size_t take = std::min<size_t>(size_t(n), r->data->size() - r->pos);
  std::memcpy(buf, r->data->data() + r->pos, take);
  r->pos += take;
  return int(take);
}

void bm_ours_read(benchmark::State& state) {
  const std::string& bytes = animation();
  for (auto _ : state) {
    trawimage* img = img__newraw32(1, 1);
    tstr8* s = str__newtext(bytes);
    std::string err;
    benchmark::DoNotOptimize(gif__read(img, s, err));
    str__free(s);
    obj__freeandnil(img);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(bm_ours_read);

void bm_giflib_slurp(benchmark::State& state) {
  const std::string& bytes = animation();
  for (auto _ : state) {
    tmemreader r{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, readmem, &error);
    benchmark::DoNotOptimize(gif ? DGifSlurp(gif) : 0);
    if (gif) DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(bm_giflib_slurp);

// One frame's LZW stream (the first image of the animation) and its decode.
void bm_ours_lzw(benchmark::State& state) {
  const std::string& bytes = animation();
  // The first image descriptor follows the header, loop block and control block; its table is 256
  // entries when the frame has many colours.
  const size_t desc = bytes.find('\x2C', 13 + 19 + 8);
  const size_t lzw = desc + 10 + ((bytes[desc + 9] & 0x80) ? size_t(3) * (2u << (bytes[desc + 9] & 7)) : 0);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    int64_t pos = int64_t(lzw);
    benchmark::DoNotOptimize(gif__lzwdecodeto(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()),
                                              pos, int64_t(kw) * kh, out));
  }
}
BENCHMARK(bm_ours_lzw);

void bm_giflib_lzw(benchmark::State& state) {
  const std::string& bytes = animation();
  std::vector<GifPixelType> line(kw);
  for (auto _ : state) {
    tmemreader r{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, readmem, &error);
    GifRecordType type;
    while (gif && DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
      if (type == EXTENSION_RECORD_TYPE) {
        int code;
        GifByteType* ext;
        DGifGetExtension(gif, &code, &ext);
        while (ext) DGifGetExtensionNext(gif, &ext);
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        DGifGetImageDesc(gif);
        for (int32_t y = 0; y < kh; ++y) DGifGetLine(gif, line.data(), kw);
        break;
      }
    }
    if (gif) DGifCloseFile(gif, &error);
  }
}
BENCHMARK(bm_giflib_lzw);

}  // namespace

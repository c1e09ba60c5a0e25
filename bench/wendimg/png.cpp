// PNG decode of a 1500 x 980 photo-like RGB image and encode at zlib level 1, ours against libpng doing
// the same work in the same run, so the ratio is what counts. Both decoders read the same file (made
// by our writer); libpng encodes with its own adaptive filters at compression level 1. The encoders
// report the file size as a counter ("bytes"), since a faster encoder that writes more is no gain.
// Large decodes: 4000 x 3000 RGB and RGBA photos (our writer at its default settings) into 24- and
// 32-bit images, against libpng's classic row API asked for the same BGR / BGRA rows. Then every row
// filter at every pixel size the filters tell apart (1 to 8 bytes), each file filtering all its rows
// one way, against libpng asked for the same rows. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/png.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"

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

// A large photo-like image (RGB, or RGBA with a varying alpha) and its PNG file, made once.
const std::string& largefile(bool alpha) {
  static std::string files[2];
  std::string& f = files[alpha ? 1 : 0];
  if (!f.empty()) return f;
  constexpr int32_t w = 4000, h = 3000;
  tbasicimage* im = alpha ? img__new32(w, h) : img__new24(w, h);
  uint32_t s = 7;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      const int n = int((s >> 24) & 7) - 3;
      auto c = [&](double v) { return uint8_t(std::min(255.0, std::max(0.0, v + n))); };
      const uint8_t b = c(128 + 100 * std::sin(x / 97.0)), g = c(128 + 90 * std::cos(y / 53.0 + x / 211.0)),
                    r = c((x + y) * 255.0 / (w + h));
      if (alpha)
        im->rows32[y][x] = tcolor32{b, g, r, uint8_t(x * 255 / w)};
      else
        im->rows24[y][x] = tcolor24{b, g, r};
    }
  tstr8* out = str__new();
  std::string opts, error;
  png__writedepth(im, out, alpha ? 32 : 24, opts, error);
  f = out->text();
  obj__freeandnil(out);
  obj__freeandnil(im);
  return f;
}

// Our reader on `file`, once an iteration, into `out` (an image of the kind asked for), which it frees.
void oursread(benchmark::State& state, const std::string& file, tbasicimage* out) {
  tstr8* s = str__newtext(file);
  for (auto _ : state) {
    std::string error;
    if (!png__read(out, s, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out->pixels->data);
  }
  obj__freeandnil(s);
  obj__freeandnil(out);
}

void oursdecode(benchmark::State& state, bool alpha) {
  oursread(state, largefile(alpha), alpha ? img__new32(1, 1) : img__new24(1, 1));
}
void BM_OursDecodeLargeRGB(benchmark::State& state) { oursdecode(state, false); }
void BM_OursDecodeLargeRGBA(benchmark::State& state) { oursdecode(state, true); }
BENCHMARK(BM_OursDecodeLargeRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDecodeLargeRGBA)->Unit(benchmark::kMillisecond);

// A 2000 x 1500 photo-like picture of the given pixel size (1 grey, 2 grey of 16 bits, 3 RGB, 4 RGBA,
// 6 and 8 the same at 16 bits a sample) as a PNG whose every row carries one filter (0 none, 1 Sub,
// 2 Up, 3 Average, 4 Paeth), made here so that even the first row has it. One file is kept at a time:
// each is read by our reader and by libpng one after the other.
constexpr int32_t kfw = 2000, kfh = 1500;
constexpr int32_t kfsizes[] = {1, 2, 3, 4, 6, 8};
const char* const kfnames[] = {"None", "Sub", "Up", "Average", "Paeth"};

void addchunk(std::string& out, const char* type, const std::string& data) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char(v >> s));
  };
  be32(uint32_t(data.size()));
  const size_t start = out.size();
  out += type;
  out += data;
  be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start))));
}

const std::string& filterfile(int32_t filter, int32_t bpp) {
  static std::string file;
  static int32_t madefilter = -1, madebpp = -1;
  if (filter == madefilter && bpp == madebpp) return file;
  const bool wide = bpp == 2 || bpp >= 6;
  const int32_t channels = bpp / (wide ? 2 : 1);
  const size_t rowbytes = size_t(kfw) * size_t(bpp);
  std::vector<uint8_t> raw(size_t(kfh) * (rowbytes + 1)), prev(rowbytes, 0), cur(rowbytes);
  uint32_t s = 11;
  for (int32_t y = 0; y < kfh; ++y) {
    for (int32_t x = 0; x < kfw; ++x) {
      s = s * 1664525u + 1013904223u;
      const double n = double(int((s >> 24) & 7) - 3);
      const double v[4] = {128 + 100 * std::sin(x / 97.0), 128 + 90 * std::cos(y / 53.0 + x / 211.0),
                           (x + y) * 255.0 / (kfw + kfh), x * 255.0 / kfw};
      for (int32_t c = 0; c < channels; ++c) {
        const double f = std::min(255.0, std::max(0.0, v[c] + n));
        if (wide) {
          const uint32_t w16 = uint32_t(f * 257 + (s >> 16 & 255));
          cur[size_t(x) * bpp + 2 * c] = uint8_t(std::min<uint32_t>(w16, 65535) >> 8);
          cur[size_t(x) * bpp + 2 * c + 1] = uint8_t(std::min<uint32_t>(w16, 65535));
        } else {
          cur[size_t(x) * bpp + c] = uint8_t(f);
        }
      }
    }
    uint8_t* out = raw.data() + size_t(y) * (rowbytes + 1);
    out[0] = uint8_t(filter);
    for (size_t i = 0; i < rowbytes; ++i) {
      const int32_t a = i >= size_t(bpp) ? cur[i - bpp] : 0, b = prev[i], c = i >= size_t(bpp) ? prev[i - bpp] : 0;
      int32_t pred = 0;
      switch (filter) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) >> 1; break;
        case 4: {
          const int32_t p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      out[1 + i] = uint8_t(cur[i] - pred);
    }
    prev.swap(cur);
  }
  std::string z(compressBound(uLong(raw.size())), '\0');
  uLongf zn = uLongf(z.size());
  compress2(reinterpret_cast<Bytef*>(z.data()), &zn, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
  z.resize(zn);
  std::string ihdr;
  for (uint32_t v : {uint32_t(kfw), uint32_t(kfh)})
    for (int sh = 24; sh >= 0; sh -= 8) ihdr.push_back(char(v >> sh));
  const int32_t colourtype = channels == 1 ? 0 : channels == 3 ? 2 : 6;
  ihdr += {char(wide ? 16 : 8), char(colourtype), 0, 0, 0};
  file = "\x89PNG\r\n\x1a\n";
  addchunk(file, "IHDR", ihdr);
  addchunk(file, "IDAT", z);
  addchunk(file, "IEND", "");
  madefilter = filter;
  madebpp = bpp;
  return file;
}

// Ours into an image of the same kind libpng is asked for: 8-bit grey, 24-bit BGR or 32-bit BGRA.
void oursfilter(benchmark::State& state, int32_t filter, int32_t bpp) {
  const std::string& file = filterfile(filter, bpp);
  oursread(state, file, bpp <= 2 ? img__new8(1, 1) : bpp == 3 || bpp == 6 ? img__new24(1, 1) : img__new32(1, 1));
}

#if defined(TW_HAVE_LIBPNG)
struct memreader {
  const std::string* f;
  size_t at;
};

// libpng's classic API from memory, once an iteration: header, B, G, R order (16-bit samples
// scaled to 8 bits where asked), then every row into its place in `pixels`, `rowbytes` apart.
void libpngrows(benchmark::State& state, const std::string& file, size_t rowbytes, size_t height, bool scale16) {
  std::vector<uint8_t> pixels(rowbytes * height);
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * rowbytes;
  for (auto _ : state) {
    memreader mr{&file, 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
      png_destroy_read_struct(&p, &info, nullptr);
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_read_fn(p, &mr, [](png_structp pp, png_bytep d, png_size_t n) {
      auto* m = static_cast<memreader*>(png_get_io_ptr(pp));
      if (m->at + n > m->f->size()) png_error(pp, "short");
      std::memcpy(d, m->f->data() + m->at, n);
      m->at += n;
    });
    png_read_info(p, info);
    if (scale16) png_set_scale_16(p);
    png_set_bgr(p);
    png_read_image(p, rows.data());
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// The large photos into BGR or BGRA rows.
void libpngclassic(benchmark::State& state, bool alpha) {
  libpngrows(state, largefile(alpha), size_t(4000) * (alpha ? 4 : 3), 3000, false);
}
void BM_LibpngClassicLargeRGB(benchmark::State& state) { libpngclassic(state, false); }
void BM_LibpngClassicLargeRGBA(benchmark::State& state) { libpngclassic(state, true); }
BENCHMARK(BM_LibpngClassicLargeRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngClassicLargeRGBA)->Unit(benchmark::kMillisecond);

// libpng on the same file: 16-bit samples scaled to 8 bits as ours are, colour in B, G, R order.
void libpngfilter(benchmark::State& state, int32_t filter, int32_t bpp) {
  const size_t outbytes = size_t(bpp == 6 || bpp == 8 ? bpp / 2 : bpp == 2 ? 1 : bpp);
  libpngrows(state, filterfile(filter, bpp), size_t(kfw) * outbytes, kfh, true);
}

// Ours and libpng side by side for every filter and pixel size, each pair one ratio. Average on RGB
// rows has a goal: libpng's time or less.
[[maybe_unused]] const int registered = [] {
  for (int32_t bpp : kfsizes)
    for (int32_t f = 0; f < 5; ++f) {
      const std::string tail = std::string(kfnames[f]) + "_" + std::to_string(bpp) + "B";
      const std::string ours = "BM_OursRows" + tail, peer = "BM_LibpngRows" + tail;
      benchmark::RegisterBenchmark(ours.c_str(), oursfilter, f, bpp)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(peer.c_str(), libpngfilter, f, bpp)->Unit(benchmark::kMillisecond);
      benchratio::add(ours.c_str(), peer.c_str(), f == 3 && bpp == 3 ? 1.0 : 0);
    }
  return 0;
}();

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

BENCH_RATIO("BM_OursDecodeLargeRGB", "BM_LibpngClassicLargeRGB", 1.1);
BENCH_RATIO("BM_OursDecodeLargeRGBA", "BM_LibpngClassicLargeRGBA", 1.1);
BENCH_RATIO("BM_OursDecode", "BM_LibpngDecode", 0);
BENCH_RATIO("BM_OursEncode", "BM_LibpngEncode", 0);
BENCH_RATIO_MAIN()

// In-place compression against zlib's one-call compress2/uncompress at level 1, in the same run, on
// 10 MB of text and of random bytes: the time ratio and the packed size ("packed" counter) are what
// count. Our side pays for the byte-string interface: paged input fed block by block with a sync
// flush per 8 KB page, output through 4 KB chunks into a paged string, then copied back in place.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

// Starts the API layer during static initialisation, so its start-up cost falls before main and
// outside the timings. The comma expression discards the call and leaves 0.
const int started = (win__apistart(), 0);
constexpr size_t ksize = 10u << 20;

// Both strings are built once, on the first call, whichever kind is asked for. The fixed seeds 1
// and 2 give each run the same bytes, so packed sizes can be compared between runs.
const std::string& input(int kind) {
  static const std::string text = [] {
    static const char* words[] = {"play", "list ", "the ", "tune", "wick ", "volume", " 42", "\r\n", "track ", "album "};
    std::mt19937 g(1);
    std::string s;
    // The longest word has 6 bytes, so the loop overshoots by at most 5 and the 8 spare bytes rule
    // out a reallocation; resize then cuts back to exactly ksize.
    s.reserve(ksize + 8);
    while (s.size() < ksize) s += words[g() % 10];
    s.resize(ksize);
    return s;
  }();
  static const std::string random = [] {
    std::mt19937 g(2);
    std::string s(ksize, '\0');
    for (char& c : s) c = static_cast<char>(g() & 0xFF);
    return s;
  }();
  return kind == 0 ? text : random;
}

// Packs each kind once with zlib and keeps it; an empty string means not packed yet. Our
// decompressor and the peer thus unpack identical bytes.
const std::string& packed(int kind) {
  static std::string p[2];
  if (p[kind].empty()) {
    // n goes in as the room available and comes back as the packed length. compressBound gives the
    // worst case, so random bytes that grow when packed still fit; the resize below drops the
    // unused tail.
    uLongf n = compressBound(ksize);
    p[kind].assign(n, '\0');
    compress2(reinterpret_cast<Bytef*>(p[kind].data()), &n, reinterpret_cast<const Bytef*>(input(kind).data()), ksize,
              1);
    p[kind].resize(n);
  }
  return p[kind];
}

// Left undefined on purpose: only the two string types specialised below can be built. The caller
// owns the result and releases it with obj__freeandnil.
template <class T>
T* make(const std::string& data);
template <>
tstr8* make<tstr8>(const std::string& data) {
  return str__newtext(data);
}
template <>
tstr9* make<tstr9>(const std::string& data) {
  tstr9* s = str__new9();
  s->settext(data);
  return s;
}

// Compression replaces the string's content, so each iteration needs a fresh copy of the input.
// Making, measuring and freeing that copy happen while the clock is paused.
template <class T>
void BM_ZipCompress(benchmark::State& state) {
  (void)started;
  const int kind = static_cast<int>(state.range(0));
  int64_t out = 0;
  for (auto _ : state) {
    state.PauseTiming();
    T* s = make<T>(input(kind));
    state.ResumeTiming();
    if (!zip__compress(s)) state.SkipWithError("compress failed");
    state.PauseTiming();
    out = str__len64(s);
    obj__freeandnil(s);
    state.ResumeTiming();
  }
  state.counters["packed"] = static_cast<double>(out);
  // Throughput counts unpacked bytes, here and in the decompression runs, so the rates compare
  // directly whatever the packed size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ksize);
}

void BM_ZlibCompress2Peer(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::string out(compressBound(ksize), '\0');
  uLongf n = 0;
  for (auto _ : state) {
    // compress2 overwrites n with the packed length, so the full capacity must be restored for
    // each pass; otherwise the second pass would have only the first one's output size as room.
    n = static_cast<uLongf>(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(input(kind).data()), ksize, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["packed"] = static_cast<double>(n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ksize);
}

template <class T>
void BM_ZipDecompress(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    T* s = make<T>(packed(kind));
    state.ResumeTiming();
    // ksize is the exact unpacked length, since packed() was made from that many bytes.
    if (!zip__decompress(s, ksize)) state.SkipWithError("decompress failed");
    state.PauseTiming();
    obj__freeandnil(s);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ksize);
}

void BM_ZlibUncompressPeer(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::string out(ksize, '\0');
  for (auto _ : state) {
    // Reset per pass for the same reason as in the compression peer: uncompress uses n for both
    // capacity and result.
    uLongf n = ksize;
    uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed(kind).data()),
               static_cast<uLong>(packed(kind).size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ksize);
}

// Argument 0: text, 1: random bytes.
BENCHMARK_TEMPLATE(BM_ZipCompress, tstr8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZipCompress, tstr9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The peers take the same arguments as our runs, so each row of ours has a zlib row on the same
// input.
BENCHMARK(BM_ZlibCompress2Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZipDecompress, tstr8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZipDecompress, tstr9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

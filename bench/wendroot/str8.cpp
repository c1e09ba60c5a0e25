// Byte strings against their standard peers, in the same run: appending, inserting and deleting
// bytes in a tstr8 against std::string, appending 64 MB to a tstr9 against a tstr8, and bulk copies
// of 32 MB (string to string, string to memory) against memcpy. The ratio of each pair is what
// matters; the ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"
#include <cstring>
#include <vector>

namespace {

const int started = (win__apistart(), 0);

std::string chunk(int64_t n) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int64_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(i * 7);
  return s;
}

// Append: 1 MB in chunks of the given size.
void append_tstr8(benchmark::State& st) {
  (void)started;
  const std::string c = chunk(st.range(0));
  for (auto _ : st) {
    tstr8* s = str__new();
    for (int64_t done = 0; done < (1 << 20); done += st.range(0)) s->addmem(c.data(), st.range(0) - 1);
    benchmark::DoNotOptimize(s->data);
    str__free(s);
  }
  st.SetBytesProcessed(st.iterations() * (1 << 20));
}

void append_stdstring(benchmark::State& st) {
  const std::string c = chunk(st.range(0));
  for (auto _ : st) {
    std::string s;
    for (int64_t done = 0; done < (1 << 20); done += st.range(0)) s.append(c);
    benchmark::DoNotOptimize(s.data());
  }
  st.SetBytesProcessed(st.iterations() * (1 << 20));
}

// Insert 64 bytes in the middle of a 64 KB string, then delete them again.
void insdel_tstr8(benchmark::State& st) {
  const std::string c = chunk(64);
  tstr8* s = str__newtext(chunk(65536));
  for (auto _ : st) {
    s->insmem(c.data(), 63, 32768);
    s->del(32768, 64);
    benchmark::DoNotOptimize(s->data);
  }
  str__free(s);
}

void insdel_stdstring(benchmark::State& st) {
  const std::string c = chunk(64);
  std::string s = chunk(65536);
  for (auto _ : st) {
    s.insert(32768, c);
    s.erase(32768, 64);
    benchmark::DoNotOptimize(s.data());
  }
}

// Sequential append of 64 MB in 64 KB pieces: the paged string never copies what it holds.
void append64mb_tstr9(benchmark::State& st) {
  const std::string c = chunk(65536);
  for (auto _ : st) {
    tstr9* s = str__new9();
    for (int i = 0; i < 1024; ++i) s->addmem(c.data(), 65535);
    benchmark::DoNotOptimize(s->len64());
    str__free9(s);
  }
  st.SetBytesProcessed(st.iterations() * (int64_t(64) << 20));
}

void append64mb_tstr8(benchmark::State& st) {
  const std::string c = chunk(65536);
  for (auto _ : st) {
    tstr8* s = str__new();
    for (int i = 0; i < 1024; ++i) s->addmem(c.data(), 65535);
    benchmark::DoNotOptimize(s->data);
    str__free(s);
  }
  st.SetBytesProcessed(st.iterations() * (int64_t(64) << 20));
}

// Bulk copies of 32 MB into a destination that already has the room.
constexpr int64_t kbulk = int64_t(32) << 20;

void bulk_setstr(benchmark::State& st) {
  tstr8* src = str__newtext(chunk(kbulk));
  tstr8* dst = str__new();
  dst->setlen(kbulk);
  for (auto _ : st) {
    dst->setstr(src);
    benchmark::DoNotOptimize(dst->data);
  }
  st.SetBytesProcessed(st.iterations() * kbulk);
  str__free(dst);
  str__free(src);
}

void bulk_getmem(benchmark::State& st) {
  tstr8* src = str__newtext(chunk(kbulk));
  std::vector<uint8_t> dst(static_cast<size_t>(kbulk));
  for (auto _ : st) {
    src->getmem(dst.data(), kbulk, 0, kbulk);
    benchmark::DoNotOptimize(dst.data());
  }
  st.SetBytesProcessed(st.iterations() * kbulk);
  str__free(src);
}

void bulk_memcpy(benchmark::State& st) {
  const std::string src = chunk(kbulk);
  std::vector<uint8_t> dst(static_cast<size_t>(kbulk));
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * kbulk);
}

}  // namespace

BENCHMARK(append_tstr8)->Arg(1)->Arg(64)->Arg(65536);
BENCHMARK(append_stdstring)->Arg(1)->Arg(64)->Arg(65536);
BENCHMARK(insdel_tstr8);
BENCHMARK(insdel_stdstring);
BENCHMARK(append64mb_tstr9)->Unit(benchmark::kMillisecond);
BENCHMARK(append64mb_tstr8)->Unit(benchmark::kMillisecond);
BENCHMARK(bulk_setstr)->Unit(benchmark::kMillisecond);
BENCHMARK(bulk_getmem)->Unit(benchmark::kMillisecond);
BENCHMARK(bulk_memcpy)->Unit(benchmark::kMillisecond);

BENCH_RATIO("append_tstr8/65536", "append_stdstring/65536", 0);
BENCH_RATIO("insdel_tstr8", "insdel_stdstring", 0);
BENCH_RATIO("bulk_setstr", "bulk_memcpy", 0.8);
BENCH_RATIO("bulk_getmem", "bulk_memcpy", 0.8);
BENCH_RATIO_MAIN()

// Containers against their standard peers, measured in the same run so that the ratio is what
// counts: the name/value store against a hash map, and the list sort against std::stable_sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "wendroot/fastvars.h"
#include "wendroot/list.h"
#include "wendroot/vars8.h"
#include "wendwin/binder.h"
#include "../ratio.h"

namespace {

// Each container and its standard peer do the same work on the same shared data, and a result is
// handed to DoNotOptimize so the work can't be dropped. The name tests store every name as its own
// value, then add up the lengths read back. The sort tests order an index over a million integers.
// names() and values() build their data once, on first call, and return references to it.
const int started = (win__apistart(), 0);

const std::vector<std::string>& names() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    // 7919 and 100003 share no factor, so the 10,000 names are all different, and their numbers
    // are scattered: i = 12 gives 95028, i = 13 gives 2944.
    for (int i = 0; i < 10000; ++i) v.push_back("setting." + std::to_string(i * 7919 % 100003));
    return v;
  }();
  return n;
}

void BM_Vars8SetGet10000(benchmark::State& state) {
  for (auto _ : state) {
    // Creating and freeing the store inside the loop counts its growth from nothing, as the map's
    // loop does.
    tvars8* v = vars__new(0);
    for (const auto& n : names()) v->settext(n, n);
    size_t total = 0;
    for (const auto& n : names()) total += v->gettext(n).size();
    benchmark::DoNotOptimize(total);
    obj__freeandnil(v);
  }
}
BENCHMARK(BM_Vars8SetGet10000)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapSetGet10000(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> m;
    for (const auto& n : names()) m[n] = n;
    size_t total = 0;
    // Every key was just stored, so operator[] finds it and adds nothing.
    for (const auto& n : names()) total += m[n].size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_UnorderedMapSetGet10000)->Unit(benchmark::kMillisecond);

// The fixed table holds 1,000 names: fill it and read every name back.
void BM_FastvarsSetGet1000(benchmark::State& state) {
  tfastvars* v = obj__make<tfastvars>();
  for (auto _ : state) {
    // One table serves all iterations; clearing it makes each pass insert names instead of
    // overwriting them.
    v->clear();
    for (int i = 0; i < 1000; ++i) v->settext(names()[i], names()[i]);
    size_t total = 0;
    for (int i = 0; i < 1000; ++i) total += v->gettext(names()[i]).size();
    benchmark::DoNotOptimize(total);
  }
  obj__freeandnil(v);
}
BENCHMARK(BM_FastvarsSetGet1000)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapSetGet1000(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> m;
    for (int i = 0; i < 1000; ++i) m[names()[i]] = names()[i];
    size_t total = 0;
    for (int i = 0; i < 1000; ++i) total += m[names()[i]].size();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_UnorderedMapSetGet1000)->Unit(benchmark::kMicrosecond);

const std::vector<int32_t>& values() {
  static const std::vector<int32_t> v = [] {
    std::mt19937 rng(42);
    std::vector<int32_t> out(1000000);
    // The fixed seed repeats the same data on every run, and the cast spreads it over negative and
    // positive values.
    for (auto& x : out) x = static_cast<int32_t>(rng());
    return out;
  }();
  return v;
}

void BM_ListSort1M(benchmark::State& state) {
  tdynamicinteger* list = obj__make<tdynamicinteger>();
  // The list must be sized first, because the copy writes straight through its value pointer.
  list->setexact(static_cast<int32_t>(values().size()));
  std::copy(values().begin(), values().end(), list->value);
  for (auto _ : state) {
    list->sort(true);  // resets the sort index, then orders it
    benchmark::DoNotOptimize(list->sortindex->value[0]);
  }
  obj__freeandnil(list);
}
BENCHMARK(BM_ListSort1M)->Unit(benchmark::kMillisecond);

void BM_StdStableSort1M(benchmark::State& state) {
  const std::vector<int32_t>& v = values();
  std::vector<int32_t> idx(v.size());
  for (auto _ : state) {
    // Refilling the index is timed too, matching the reset in the list's sort. Without it, later
    // passes would sort an index already in order.
    for (int32_t i = 0; i < static_cast<int32_t>(idx.size()); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&v](int32_t a, int32_t b) { return v[a] < v[b]; });
    benchmark::DoNotOptimize(idx[0]);
  }
}
BENCHMARK(BM_StdStableSort1M)->Unit(benchmark::kMillisecond);

}  // namespace

// Pairs are matched by registered name, so renaming a benchmark function means changing its string
// here.
BENCH_RATIO("BM_Vars8SetGet10000", "BM_UnorderedMapSetGet10000", 5);
BENCH_RATIO("BM_FastvarsSetGet1000", "BM_UnorderedMapSetGet1000", 5);
BENCH_RATIO("BM_ListSort1M", "BM_StdStableSort1M", 0);
BENCH_RATIO_MAIN()

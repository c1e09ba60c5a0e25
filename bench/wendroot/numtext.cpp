// Number text against the standard library's conversions, in the same run: the ratio of each pair
// is what matters. The results differ on purpose (our parser is lenient and our formatter works
// digit by digit in extended precision); only the speed is compared.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wendroot/numtext.h"

namespace {

std::vector<int32_t> values() {
  std::mt19937 rng(42);
  std::vector<int32_t> v(4096);
  for (auto& x : v) x = (int32_t)rng() >> (rng() % 31);  // a spread of digit counts
  return v;
}

std::vector<std::string> texts() {
  std::vector<std::string> t;
  for (int32_t v : values()) t.push_back(std::to_string(v));
  return t;
}

// 4096 values spread over -1e6 .. 1e6, the same for both sides.
std::vector<double> reals() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<double> v(4096);
  for (auto& x : v) x = d(rng);
  return v;
}

void inttotext_ours(benchmark::State& st) {
  const auto v = values();
  size_t i = 0;
  for (auto _ : st) {
    std::string s = num__inttotext(v[i++ & 4095]);
    benchmark::DoNotOptimize(s);
  }
}

void inttotext_tochars(benchmark::State& st) {
  const auto v = values();
  size_t i = 0;
  for (auto _ : st) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v[i++ & 4095]);
    std::string s(buf, r.ptr);
    benchmark::DoNotOptimize(s);
  }
}

void texttoint_ours(benchmark::State& st) {
  const auto t = texts();
  size_t i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(num__texttoint(t[i++ & 4095]));
}

void texttoint_fromchars(benchmark::State& st) {
  const auto t = texts();
  size_t i = 0;
  for (auto _ : st) {
    const std::string& s = t[i++ & 4095];
    int32_t out = 0;
    std::from_chars(s.data(), s.data() + s.size(), out);
    benchmark::DoNotOptimize(out);
  }
}

void floattotext_ours(benchmark::State& st) {
  const auto v = reals();
  size_t i = 0;
  for (auto _ : st) {
    std::string s = num__floattotext(v[i++ & 4095]);
    benchmark::DoNotOptimize(s);
  }
}

void floattotext_tochars(benchmark::State& st) {
  const auto v = reals();
  size_t i = 0;
  for (auto _ : st) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, (long double)v[i++ & 4095], std::chars_format::fixed, 18);
    std::string s(buf, r.ptr);
    benchmark::DoNotOptimize(s);
  }
}

}  // namespace

BENCHMARK(inttotext_ours);
BENCHMARK(inttotext_tochars);
BENCHMARK(texttoint_ours);
BENCHMARK(texttoint_fromchars);
BENCHMARK(floattotext_ours);
BENCHMARK(floattotext_tochars);

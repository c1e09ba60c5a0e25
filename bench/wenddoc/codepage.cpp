// Code-page conversion of 100 MB of mixed text (mostly ASCII prose with accented Latin letters,
// typographic quotes, euro signs and the odd character outside Windows-1252) against glibc's
// iconv(3) doing the same conversion in the same run. Goal: the same speed (ratio 1.0).
#include <iconv.h>

#include <random>
#include <string>

#include "wenddoc/codepage.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"

namespace {

// Two texts are built once, on first use, and shared by the four benchmarks: a Windows-1252 text,
// and the UTF-8 text made from it by the library's own converter. Each direction is run by the
// library and by iconv over the same bytes, and throughput counts input bytes on both sides. Each
// benchmark fetches its text before its loop, so building it is not timed.
constexpr size_t kSize = 100u << 20;
// The comma expression lets the start call run as an initialiser, before main enters the
// benchmarks.
const int started = (win__apistart(), 0);

// Windows-1252 text and its UTF-8 form.
const std::string& cp1252text() {
  static std::string s;
  if (s.empty()) {
    std::mt19937 g(1252);
    // Split literals such as "\x80" "5 " end the hex escape; otherwise the 5 would be read as
    // another hex digit.
    const char* words[] = {"the ", "quick ", "caf\xE9 ", "na\xEFve ", "\x93quoted\x94 ", "price \x80" "5 ",
                           "r\xE9sum\xE9 ", "stra\xDF" "e ", "line\n", "\x96 dash ", "plain ", "text "};
    // The longest word has 9 bytes, so the last append overshoots by at most 8 and never
    // reallocates. The resize can then cut a word but not a character, as each is one byte.
    s.reserve(kSize + 32);
    while (s.size() < kSize) s += words[g() % 12];
    s.resize(kSize);
  }
  return s;
}

const std::string& utf8text() {
  static std::string u;
  if (u.empty()) {
    tstr8* a = str__newtext(cp1252text());
    tstr8* b = str__new();
    cp__cp1252toutf8(a, b);
    // The swaps below need four bytes in a row that are not continuation bytes, so the three
    // replaced are whole one-byte characters. Three bytes replace three, which keeps the length.
    u = b->text();
    // A character outside the code page now and then, to exercise the replacement path.
    for (size_t i = 4096; i + 4 < u.size(); i += 65536)
      if ((u[i] & 0xC0) != 0x80 && (u[i + 1] & 0xC0) != 0x80 && (u[i + 2] & 0xC0) != 0x80 && (u[i + 3] & 0xC0) != 0x80)
        u.replace(i, 3, "\xE4\xB8\xAD");
    obj__freeandnil(a);
    obj__freeandnil(b);
  }
  return u;
}

void BM_ours_utf8_to_cp1252(benchmark::State& state) {
  tstr8* src = str__newtext(utf8text());
  tstr8* dst = str__new();
  for (auto _ : state) {
    int32_t count = 0;
    cp__utf8tocp1252(src, dst, count);
    benchmark::DoNotOptimize(dst->pbytes());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src->len64());
  obj__freeandnil(src);
  obj__freeandnil(dst);
}

void BM_iconv_utf8_to_cp1252(benchmark::State& state) {
  const std::string& in = utf8text();
  std::string out(in.size(), '\0');
  iconv_t cd = iconv_open("CP1252//TRANSLIT", "UTF-8");
  for (auto _ : state) {
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    // Null buffers put the descriptor back in its initial state before each pass.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (il > 0) {
      // On failure iconv leaves ip and op where it stopped, so the loop resumes after the skipped
      // byte.
      if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
        // Like our "?": skip one input byte that cannot be converted.
        ++ip;
        --il;
        if (ol) {
          *op++ = '?';
          --ol;
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_ours_cp1252_to_utf8(benchmark::State& state) {
  tstr8* src = str__newtext(cp1252text());
  tstr8* dst = str__new();
  for (auto _ : state) {
    cp__cp1252toutf8(src, dst);
    benchmark::DoNotOptimize(dst->pbytes());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src->len64());
  obj__freeandnil(src);
  obj__freeandnil(dst);
}

void BM_iconv_cp1252_to_utf8(benchmark::State& state) {
  const std::string& in = cp1252text();
  // A code-page character takes at most three bytes in UTF-8, as the euro sign does (0x80 becomes
  // E2 82 AC), so one call has room for everything.
  std::string out(in.size() * 3, '\0');
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  for (auto _ : state) {
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

}  // namespace

BENCHMARK(BM_ours_utf8_to_cp1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_iconv_utf8_to_cp1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_cp1252_to_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_iconv_cp1252_to_utf8)->Unit(benchmark::kMillisecond);
// These strings repeat the function names that BENCHMARK registers, so rename both together.
BENCH_RATIO("BM_ours_utf8_to_cp1252", "BM_iconv_utf8_to_cp1252", 1.0);
BENCH_RATIO("BM_ours_cp1252_to_utf8", "BM_iconv_cp1252_to_utf8", 1.0);
BENCH_RATIO_MAIN()

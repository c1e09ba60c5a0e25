// One line of 20,000,000 characters without wrapping: each keystroke (a typed letter, then the
// Backspace that takes it out again) and each caret move (Right, then Left) at the line's end and in
// its middle, as the engine's owner runs it: the key queued, one update tick, and the paint of the
// visible part into an 800 x 600 surface. Goal: every operation under 16 ms in Release (the
// counters "ms", the mean, and "worst_ms").
// Peers in the same run: the same keys and moves on a line of 100 characters (the cost must not
// grow with the line: at most 4 times the short line's), and for a key in the middle, where the
// characters after the caret move in memory, the bare insertion and removal of one byte in the
// middle of three planes of the line's length (at most 4 times that).
#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "wendfast/context.h"
#include "wendfast/frame.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendroot/area.h"
#include "wendtext/textcore.h"
#include "wendwin/wendwin.h"
#include "../ratio.h"

namespace {

constexpr int32_t kLong = 20000000;
constexpr int32_t kShort = 100;
constexpr int32_t kViewWidth = 800, kViewHeight = 600;

std::string line(int32_t size) {
  std::mt19937 g(7102);
  const char* words[] = {"layout ", "of ", "a ", "long ", "line ", "keeps ", "its ", "caret ", "while ",
                         "the ", "user ", "types", ", ", ". ", "caf\xE9 "};
  std::string s;
  s.reserve(size_t(size) + 16);
  while (int32_t(s.size()) < size) s += words[g() % 15];
  s.resize(size_t(size));
  return s;
}

// An engine as the rich-text control holds one: real fonts, no wrapping, the view's size, a history,
// the whole line laid out, the caret at the position given, and a surface to paint into.
struct tview {
  ttextcore* t = nullptr;
  tbasicimage* surface = nullptr;
  int32_t context = 0;

  tview(int32_t size, bool middle) {
    static const int started = (win__apistart(), fd__start(), 0);
    (void)started;
    t = new ttextcore();
    t->createwith(false);
    t->deffontname = "Liberation Sans";
    t->deffontsize = 12;
    t->resetstyle();
    t->setwrap(0);
    t->setviewwidth(kViewWidth);
    t->setviewheight(kViewHeight);
    t->inserttext(line(size));
    t->layoutqueue->clear();
    t->layout(1, t->len(), 0);
    // The control keeps a history; the line stands as if it had been opened.
    t->setundo(true);
    t->setcaret(middle ? t->len() / 2 : t->len());
    t->update();
    surface = img__new32(kViewWidth, kViewHeight);
    context = fd__newcontext();
    fd__select(context);
    fd__setsurface(90, surface);
  }
  ~tview() {
    fd__setsurface(90, nullptr);
    fd__free(context);
    obj__freeandnil(surface);
    obj__freeandnil(t);
  }
  // One key as the owner delivers it: queued, worked off by the tick, the view painted.
  void key(int32_t code) {
    t->queuekey(code);
    t->update();
    const tarea all = area__make(0, 0, kViewWidth - 1, kViewHeight - 1);
    t->paint(all, all, 255, text__nocolor, text__white);
  }
};

// Two keys per round that leave the document as it was; each one is an operation.
void run(benchmark::State& state, int32_t size, bool middle, int32_t first, int32_t second) {
  tview v(size, middle);
  double total = 0, worst = 0;
  int64_t ops = 0;
  for (auto _ : state) {
    for (int32_t code : {first, second}) {
      const auto a = std::chrono::steady_clock::now();
      v.key(code);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
      total += ms;
      worst = std::max(worst, ms);
      ++ops;
    }
  }
  state.counters["ms"] = total / double(std::max<int64_t>(ops, 1));
  state.counters["worst_ms"] = worst;
}

constexpr int32_t kType = 'x', kBackspace = 100004, kRight = 100021, kLeft = 100020;

// The floor of a key in the middle of a line held in three planes (characters, style low and high
// bytes): one byte put in and taken out again at the middle of each.
void BM_planes_middle(benchmark::State& state) {
  std::string planes[3] = {line(kLong), std::string(size_t(kLong), '\0'), std::string(size_t(kLong), '\0')};
  const size_t middle = size_t(kLong) / 2;
  for (auto _ : state) {
    for (std::string& p : planes) p.insert(middle, 1, 'x');
    benchmark::ClobberMemory();
    for (std::string& p : planes) p.erase(middle, 1);
    benchmark::ClobberMemory();
  }
}

void BM_long_keys_end(benchmark::State& s) { run(s, kLong, false, kType, kBackspace); }
void BM_long_keys_middle(benchmark::State& s) { run(s, kLong, true, kType, kBackspace); }
void BM_short_keys(benchmark::State& s) { run(s, kShort, true, kType, kBackspace); }
void BM_long_moves_end(benchmark::State& s) { run(s, kLong, false, kLeft, kRight); }
void BM_long_moves_middle(benchmark::State& s) { run(s, kLong, true, kRight, kLeft); }
void BM_short_moves(benchmark::State& s) { run(s, kShort, true, kRight, kLeft); }

}  // namespace

BENCHMARK(BM_long_keys_end)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_long_keys_middle)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_short_keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_planes_middle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_long_moves_end)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_long_moves_middle)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_short_moves)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_long_keys_end", "BM_short_keys", 4.0);
BENCH_RATIO("BM_long_keys_middle", "BM_planes_middle", 4.0);
BENCH_RATIO("BM_long_keys_middle", "BM_short_keys", 0);
BENCH_RATIO("BM_long_moves_end", "BM_short_moves", 4.0);
BENCH_RATIO("BM_long_moves_middle", "BM_short_moves", 4.0);
BENCH_RATIO_MAIN()

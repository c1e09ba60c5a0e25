// Layout rate against Pango in the same run: the same 2 MB of prose in Liberation Sans at 12
// points, wrapped at the same width; ours gives the line arrays, Pango its line count. Goal: faster
// than the peer (ratio below 1).
//
// And the worst single update tick while a 20 MB document is laid out in the background (chunks of
// 300,000 characters, as after five seconds without a key), against Pango laying out one such chunk.
// Goal: the worst tick under 10 ms in Release (reported as the counter "worst_ms").
#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "wendfast/frame.h"
#include "wendtext/textcore.h"
#include "wendwin/wendwin.h"
#include "../ratio.h"
// After the layer's declarations: glib keeps their TRUE and FALSE.
#include <pango/pangoft2.h>

namespace {

constexpr int32_t kWidth = 600;  // the view width in pixels

std::string prose(size_t size) {
  std::mt19937 g(7102);
  const char* words[] = {"layout ", "of ", "a ", "long ", "document ", "keeps ", "its ", "lines ", "while ",
                         "the ", "user ", "types", ", ", ". ", "paragraph\n", "caf\xE9 "};
  std::string s;
  s.reserve(size + 16);
  while (s.size() < size) s += words[g() % 16];
  s.resize(size);
  return s;
}

ttextcore* engine(const std::string& text) {
  static const int started = (win__apistart(), fd__start(), 0);
  (void)started;
  ttextcore* t = new ttextcore();
  t->createwith(false);
  t->deffontname = "Liberation Sans";
  t->deffontsize = 12;
  t->resetstyle();
  t->viewwidth = kWidth + 3;  // a wrap width of kWidth
  t->inserttext(text);
  t->layoutqueue->clear();
  return t;
}

void BM_ours_layout(benchmark::State& state) {
  ttextcore* t = engine(prose(2u << 20));
  for (auto _ : state) {
    t->linecount = 0;
    t->laidpos = 0;
    t->layout(1, t->len(), 0);
    benchmark::DoNotOptimize(t->linecount);
  }
  state.counters["lines"] = t->linecount;
  state.SetBytesProcessed(int64_t(state.iterations()) * t->len());
  obj__freeandnil(t);
}

PangoLayout* pangolayout(PangoFontMap*& map, PangoContext*& ctx) {
  map = pango_ft2_font_map_new();
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
  ctx = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* d = pango_font_description_from_string("Liberation Sans 12");
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_width(layout, kWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  return layout;
}

std::string utf8of(const std::string& cp1252) {
  gsize n = 0;
  gchar* u = g_convert(cp1252.data(), gssize(cp1252.size()), "UTF-8", "CP1252", nullptr, &n, nullptr);
  std::string s(u ? u : "", n);
  g_free(u);
  return s;
}

void BM_pango_layout(benchmark::State& state) {
  const std::string text = utf8of(prose(2u << 20));
  PangoFontMap* map = nullptr;
  PangoContext* ctx = nullptr;
  PangoLayout* layout = pangolayout(map, ctx);
  int lines = 0;
  for (auto _ : state) {
    pango_layout_set_text(layout, text.data(), int(text.size()));
    lines = pango_layout_get_line_count(layout);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  g_object_unref(layout);
  g_object_unref(ctx);
  g_object_unref(map);
}

// Background layout of 20 MB: every tick lays out one chunk; the worst tick of the run counts.
void BM_ours_worst_tick(benchmark::State& state) {
  ttextcore* t = engine(prose(20u << 20));
  double worst = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    t->linecount = 0;
    t->laidpos = 0;
    int64_t now = 0;
    while (!t->layoutdone()) {
      t->nextbglayout = 0;
      const auto a = std::chrono::steady_clock::now();
      t->layoutbackground(now, 6000);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
      worst = std::max(worst, ms);
      now += 100;
      ++ticks;
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["ticks"] = double(ticks) / double(std::max<int64_t>(state.iterations(), 1));
  obj__freeandnil(t);
}

// The peer: one chunk of 300,000 characters through Pango.
void BM_pango_chunk(benchmark::State& state) {
  const std::string text = utf8of(prose(300000));
  PangoFontMap* map = nullptr;
  PangoContext* ctx = nullptr;
  PangoLayout* layout = pangolayout(map, ctx);
  for (auto _ : state) {
    pango_layout_set_text(layout, text.data(), int(text.size()));
    benchmark::DoNotOptimize(pango_layout_get_line_count(layout));
  }
  g_object_unref(layout);
  g_object_unref(ctx);
  g_object_unref(map);
}

// One chunk of ours, for the ratio against the peer's chunk.
void BM_ours_chunk(benchmark::State& state) {
  ttextcore* t = engine(prose(300000));
  for (auto _ : state) {
    t->linecount = 0;
    t->laidpos = 0;
    t->nextbglayout = 0;
    t->layoutbackground(0, 6000);
    benchmark::DoNotOptimize(t->linecount);
  }
  obj__freeandnil(t);
}

}  // namespace

BENCHMARK(BM_ours_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pango_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_chunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pango_chunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ours_worst_tick)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCH_RATIO("BM_ours_layout", "BM_pango_layout", 1.0);
BENCH_RATIO("BM_ours_chunk", "BM_pango_chunk", 1.0);
BENCH_RATIO_MAIN()

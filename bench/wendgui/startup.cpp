// Start-up cost of the looks: restoring the default system settings and applying them (scale, the
// font calibration's result, the seven GUI fonts, the default colour scheme, sizes and the frame
// style), against its peer in the same run: reading and writing the same settings text through the
// store alone, the least any settings start must do.
// Then the first frame of a window: making a window system at the program's size with its main
// window and painting and presenting it once, under the background the default settings name,
// under a built-in texture at its own values, against the same window with no background. Last,
// tinting one whole cell of the largest texture against a plain premultiplying pass over the same
// pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../ratio.h"
#include "guibench.h"
#include "wendgui/backmanager.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/wendgui.h"
#include "wendimg/access.h"
#include "wendimg/image.h"
#include "wendjpg/jpg.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/monitors.h"
#include "wendshell/hooks.h"
#include "wendwin/binder.h"
#include "wendwin/wendwin.h"

namespace {

// The GUI with the picture formats the backgrounds use.
void startonce() {
  gui__benchoptions o;
  o.beforegui = [] { jpg__start(); };
  gui__benchstart(o);
}

void BM_LooksLoadAndApplyDefaults(benchmark::State& state) {
  startonce();
  for (auto _ : state) {
    gui__setsyssettingstext(nullptr);
    gui__applysettings();
  }
  benchmark::DoNotOptimize(applycount);
}

void BM_SettingsTextReadWrite(benchmark::State& state) {
  startonce();
  gui__setsyssettingstext(nullptr);
  tstr8* text = gui__sysstore()->astext();
  const std::string saved = str__text(text);
  obj__freeandnil(text);
  tvars8* store = vars__new(0);
  int64_t bytes = 0;
  for (auto _ : state) {
    tstr8* in = str__newtext(saved);
    store->fromtext(in);
    obj__freeandnil(in);
    tstr8* out = store->astext();
    bytes += str__len64(out);
    obj__freeandnil(out);
  }
  obj__freeandnil(store);
  benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_LooksLoadAndApplyDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsTextReadWrite)->Unit(benchmark::kMillisecond);

void pump() { gui__benchpump(); }

// A new window system at the program's size under the named background, its main window, and the
// first paint presented; the system is freed outside the timing.
void firstframe(benchmark::State& state, const std::string& backname) {
  startonce();
  gui__setsyssettingstext(nullptr);
  if (!backname.empty()) gui__sysstore()->settext("backname", backname);
  gui__applysettings();
  int64_t layers = 0, fulls = 0;
  int32_t width = 0, height = 0;
  for (auto _ : state) {
    tbasicsystem* sys = obj__make<tbasicsystem>(1500, 830);
    auto* main = new tbasiccontrol();
    main->create(sys);
    main->setwindowkind(1);
    sys->setshowstate('n');
    sys->repaintall();
    sys->invalidate();
    pump();
    layers += sys->layeron ? 1 : 0;
    fulls += sys->fullpaints;
    width = sys->clientwidth;
    height = sys->clientheight;
    state.PauseTiming();
    obj__freeandnil(sys);
    pump();
    state.ResumeTiming();
  }
  gui__setsyssettingstext(nullptr);
  gui__applysettings();
  state.counters["layer"] = benchmark::Counter((double)layers, benchmark::Counter::kAvgIterations);
  state.counters["fullpaints"] = benchmark::Counter((double)fulls, benchmark::Counter::kAvgIterations);
  state.counters["width"] = width;
  state.counters["height"] = height;
}

void BM_FirstFrameDefaultBackground(benchmark::State& state) { firstframe(state, ""); }
void BM_FirstFrameTexture(benchmark::State& state) { firstframe(state, "Clouds"); }
void BM_FirstFrameNoBackground(benchmark::State& state) { firstframe(state, "None"); }
BENCHMARK(BM_FirstFrameDefaultBackground)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameNoBackground)->Unit(benchmark::kMillisecond);

// One whole 1038 x 766 picture tinted toward the hover colour (colorise -50), as a colorise or
// hover change costs, against the plain premultiply of the same pixels by a fixed coverage.
std::vector<uint8_t>& texturepixels() {
  static std::vector<uint8_t> px = [] {
    std::vector<uint8_t> v((size_t)1038 * 766 * 4);
    uint32_t s = 11;
    for (auto& b : v) {
      s = s * 1664525u + 1013904223u;
      b = uint8_t(s >> 24);
    }
    return v;
  }();
  return px;
}

// The picture and its tinted copy as the manager keeps them, without a window system.
struct tintfixture {
  tbackgroundmanager* m = new tbackgroundmanager();
  tintfixture() {
    const std::vector<uint8_t>& px = texturepixels();
    m->picture = obj__make<trawimage>();
    m->tinted = obj__make<trawimage>();
    m->picture->setformat(32, 1038, 766);
    m->tinted->setformat(32, 1038, 766);
    for (int32_t y = 0; y < 766; ++y) std::memcpy(m->picture->row(y), &px[(size_t)y * 1038 * 4], 1038 * 4);
  }
  ~tintfixture() {
    obj__freeandnil(m->picture);
    obj__freeandnil(m->tinted);
    delete m;
  }
};

void BM_TintCell(benchmark::State& state) {
  tintfixture f;
  const int32_t e = -50 * 255 / 100;
  for (auto _ : state) {
    f.m->tintcell(0, 1038, e, 0x3080C0, 180);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1038 * 766);
}

void BM_PremultiplyCell(benchmark::State& state) {
  tintfixture f;
  for (auto _ : state) {
    for (int32_t y = 0; y < 766; ++y) {
      const uint8_t* s = f.m->picture->row(y);
      uint8_t* d = f.m->tinted->row(y);
      for (int32_t x = 0; x < 1038 * 4; x += 4) {
        const uint32_t c = (s[x + 3] * 180u) >> 8;
        d[x] = uint8_t((s[x] * c) >> 8);
        d[x + 1] = uint8_t((s[x + 1] * c) >> 8);
        d[x + 2] = uint8_t((s[x + 2] * c) >> 8);
        d[x + 3] = uint8_t(255 - c);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1038 * 766);
}
BENCHMARK(BM_TintCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PremultiplyCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO("BM_LooksLoadAndApplyDefaults", "BM_SettingsTextReadWrite", 0);
BENCH_RATIO("BM_FirstFrameDefaultBackground", "BM_FirstFrameNoBackground", 0);
BENCH_RATIO("BM_FirstFrameTexture", "BM_FirstFrameNoBackground", 0);
BENCH_RATIO("BM_TintCell", "BM_PremultiplyCell", 0);
BENCH_RATIO_MAIN()

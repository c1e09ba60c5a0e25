// Start-up cost of the looks: restoring the default system settings and applying them (scale, the
// font calibration's result, the seven GUI fonts, the default colour scheme, sizes and the frame
// style), against its peer in the same run: reading and writing the same settings text through the
// store alone, the least any settings start must do.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../ratio.h"
#include "wendfast/wendfast.h"
#include "wendgui/system/syssettings.h"
#include "wendgui/system/wendgui.h"
#include "wendimg/access.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"
#include "wendshell/hooks.h"
#include "wendwin/binder.h"

namespace {

int startonce() {
  static const int done = [] {
    win__apistart();
    img__start();
    fd__start();
    app__hooktable t = app__gethooks();
    gui__installhooks(t);
    app__sethooks(t);
    gui__start();
    std::atexit(&gui__stop);
    return 0;
  }();
  return done;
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

}  // namespace

BENCH_RATIO("BM_LooksLoadAndApplyDefaults", "BM_SettingsTextReadWrite", 0);
BENCH_RATIO_MAIN()

// A 1500 x 980 window with 200 plain controls, each figure against the same window without the
// controls in the same run:
// - a full repaint, painted and presented;
// - one idle heartbeat (nothing to paint, nothing queued). The idle beat runs every 50 ms, so the
//   "idle_core_pct" counter (processor time per beat x 20 beats a second) is the share of one core
//   the window costs while left alone; the goal is 0.1 % at most.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "../ratio.h"
#include "guibench.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/vars8.h"

namespace {

// The GUI under the default settings, with no background.
int startonce() {
  static const int done = [] {
    gui__benchstart();
    gui__setsyssettingstext(nullptr);
    gui__sysstore()->settext("backname", "None");
    gui__applysettings();
    return 0;
  }();
  return done;
}

void pump() { gui__benchpump(); }

// The window shown and painted once; `controls` plain controls in a grid of 20 x 10 cells.
tbasicsystem* makewindow(int32_t controls) {
  tbasicsystem* sys = obj__make<tbasicsystem>(1500, 980);
  auto* main = new tbasiccontrol();
  main->create(sys);
  main->setwindowkind(1);
  main->setbounds(tarea{0, 0, sys->clientwidth - 1, sys->clientheight - 1});
  const int32_t cw = sys->clientwidth / 20, ch = sys->clientheight / 10;
  for (int32_t i = 0; i < controls; ++i) {
    auto* c = new tbasiccontrol();
    c->create(main);
    const int32_t x = (i % 20) * cw, y = (i / 20) * ch;
    c->setbounds(tarea{x + 2, y + 2, x + cw - 3, y + ch - 3});
  }
  sys->setshowstate('n');
  sys->repaintall();
  sys->invalidate();
  pump();
  return sys;
}

void fullrepaint(benchmark::State& state, int32_t controls) {
  startonce();
  tbasicsystem* sys = makewindow(controls);
  const int32_t before = sys->fullpaints;
  for (auto _ : state) {
    sys->repaintall();
    sys->invalidate();
    pump();
  }
  state.counters["fullpaints"] =
      benchmark::Counter((double)(sys->fullpaints - before), benchmark::Counter::kAvgIterations);
  state.counters["controls"] = sys->controlcount;
  state.counters["width"] = sys->clientwidth;
  state.counters["height"] = sys->clientheight;
  obj__freeandnil(sys);
  pump();
}

void idlebeat(benchmark::State& state, int32_t controls) {
  startonce();
  tbasicsystem* sys = makewindow(controls);
  const int32_t paints = sys->paints;
  const std::clock_t c0 = std::clock();
  for (auto _ : state) {
    sys->heartbeat();
    pump();
  }
  const double perbeat = (double)(std::clock() - c0) / CLOCKS_PER_SEC / (double)state.iterations();
  state.counters["idle_core_pct"] = perbeat * 20 * 100;
  state.counters["paints"] = sys->paints - paints;  // over the whole run, not per beat
  obj__freeandnil(sys);
  pump();
}

void BM_FullRepaint200Controls(benchmark::State& state) { fullrepaint(state, 200); }
void BM_FullRepaintNoControls(benchmark::State& state) { fullrepaint(state, 0); }
void BM_IdleBeat200Controls(benchmark::State& state) { idlebeat(state, 200); }
void BM_IdleBeatNoControls(benchmark::State& state) { idlebeat(state, 0); }
BENCHMARK(BM_FullRepaint200Controls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintNoControls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleBeat200Controls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleBeatNoControls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCH_RATIO("BM_FullRepaint200Controls", "BM_FullRepaintNoControls", 0);
BENCH_RATIO("BM_IdleBeat200Controls", "BM_IdleBeatNoControls", 0);
BENCH_RATIO_MAIN()

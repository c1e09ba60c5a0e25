// A 1500 x 980 window with 200 plain controls (its full repaint is measured in repaint.cpp): the
// processor time of the main loop left idle (TW_IDLE_SECONDS, default 30 s), with and without the
// 200 controls, reported as the counters "cpu_pct" (percent of one core) and "turns_per_s".
// A plain sleep of the same length shows the floor, a thread that only wakes 20 times a second (the
// heartbeat's rate while the program is active) what those wakes alone cost on this machine, and a
// thread waking as often as the idle window with 200 controls did in the same run the floor for
// that rate; "us_per_turn" is the processor time of one turn.
// The idle figures mean something only on a real display, for example:
//   xvfb-run -a -s '-screen 0 1920x1080x24' env SDL_VIDEODRIVER=x11 build/b_wendgui_idle
// The real player's own window is measured by scripts/idlecpu.sh.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "../ratio.h"
#include "guibench.h"
#include "wendroot/clock.h"
#include "wendshell/hooks.h"
#include "wendshell/monitors.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

namespace {

constexpr int32_t kw = 1500, kh = 980, kcontrols = 200;

double g_idlerate = 0;  // turns per second of the last idle window measured

double cpuseconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double idleseconds() {
  const char* s = std::getenv("TW_IDLE_SECONDS");
  const double v = s ? std::atof(s) : 30.0;
  return v > 0 ? v : 30.0;
}

// The GUI unit with the main loop's hooks, started once for the whole run on the drivers the
// environment names.
void startonce() { gui__benchstartpaced(false); }

// A shown 1500 x 980 window whose main window is a plain control holding `count` plain controls
// in a grid, painted once.
struct window {
  tbasicsystem* sys = nullptr;
  explicit window(int32_t count) {
    startonce();
    sys = obj__make<tbasicsystem>(kw, kh);
    auto* m = new tbasiccontrol();
    m->create(sys);
    m->setwindowkind(1);
    m->backcolor = 0x404040;
    for (int32_t i = 0; i < count; ++i) {
      auto* c = new tbasiccontrol();
      c->create(m);
      c->backcolor = 0x102030 + i * 0x010101;
      const int32_t x = 10 + (i % 20) * 72, y = 40 + (i / 20) * 90;
      c->setbounds(tarea{x, y, x + 63, y + 79});
    }
    sys->setshowstate('n');
    apppacer = obj__make<tstophere>();
    for (int i = 0; i < 400 && !sys->painted; ++i) app__waitturn();
  }
  ~window() {
    obj__freeandnil(sys);
    obj__freeandnil(apppacer);
  }
};

// Turns `step(turn, elapsed seconds)` until the configured idle time has passed; records the
// iteration's time, processor use and turn rate, and gives the number of turns and the processor
// seconds they used.
struct turned {
  int64_t turns;
  double used;
};
template <class F>
turned timedturns(benchmark::State& state, F step) {
  const double secs = idleseconds();
  const double c0 = cpuseconds();
  const auto t0 = std::chrono::steady_clock::now();
  int64_t turns = 0;
  double elapsed = 0;
  while (elapsed < secs) {
    step(turns, elapsed);
    ++turns;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double used = cpuseconds() - c0;
  state.SetIterationTime(elapsed);
  state.counters["cpu_pct"] = used / elapsed * 100.0;
  state.counters["turns_per_s"] = turns / elapsed;
  return {turns, used};
}

// The loop's turns for the configured time once the start's busy spell is over.
void idle(benchmark::State& state, int32_t count) {
  window w(count);
  if (!w.sys->painted) state.SkipWithError("the window never painted");
  while (app__isbusy()) app__waitturn();
  for (auto _ : state) {
    const turned t = timedturns(state, [](int64_t, double) { app__waitturn(); });
    state.counters["us_per_turn"] = t.turns > 0 ? t.used / t.turns * 1e6 : 0;
    g_idlerate = state.counters["turns_per_s"];
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  state.SetLabel(std::to_string(w.sys->clientwidth) + " x " + std::to_string(w.sys->clientheight) + ", video driver " +
                 (driver ? driver : "none"));
}

void BM_IdleWindow(benchmark::State& state) { idle(state, 0); }
void BM_Idle200Controls(benchmark::State& state) { idle(state, kcontrols); }
BENCHMARK(BM_IdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle200Controls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PeerSleep(benchmark::State& state) {
  const double secs = idleseconds();
  for (auto _ : state) {
    const double c0 = cpuseconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(secs));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(elapsed);
    state.counters["cpu_pct"] = (cpuseconds() - c0) / elapsed * 100.0;
  }
}
BENCHMARK(BM_PeerSleep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare cost of waking at a given rate on this machine: a thread that only sleeps in poll()
// until the next mark.
void wakes(benchmark::State& state, double persecond) {
  const double period = 1000.0 / std::max(persecond, 0.01);
  for (auto _ : state) {
    timedturns(state, [&](int64_t turns, double elapsed) {
      const int next = int((turns + 1) * period - elapsed * 1000);
      if (next > 0) poll(nullptr, 0, next);
    });
  }
}

void BM_PeerWakes20PerSecond(benchmark::State& state) { wakes(state, 20); }
// As often as the idle window with 200 controls woke earlier in this run.
void BM_PeerWakesAtIdleRate(benchmark::State& state) { wakes(state, g_idlerate > 0 ? g_idlerate : 1); }
BENCHMARK(BM_PeerWakesAtIdleRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerWakes20PerSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_RATIO_MAIN()

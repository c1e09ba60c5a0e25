// The processor time of an idle program that has used sound, beside the idle window's: a shown
// 1500 x 980 window left idle (TW_IDLE_SECONDS, default 20 s), measured first as it is, then after
// the program asked for the volume and the levels and played and stopped one file through the
// sound unit, once the output device has closed. Counters "cpu_pct" (percent of one core) and
// "turns_per_s" as in the GUI's idle benchmark; "threads" is the process's thread count while idle.
// Meaningful on a real display, for example:
//   xvfb-run -a -s '-screen 0 1920x1080x24' env SDL_VIDEODRIVER=x11 build/b_wendsnd_idle
#include <benchmark/benchmark.h>
#include <dirent.h>

#include "../ratio.h"
#include "../wendgui/guibench.h"
#include "platform/audio/audio_core.h"
#include "sndbench.h"
#include "wendshell/pacer.h"
#include "wendshell/shell.h"

namespace {

double idleseconds() {
  const char* s = std::getenv("TW_IDLE_SECONDS");
  const double v = s ? std::atof(s) : 20.0;
  return v > 0 ? v : 20.0;
}

int threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

void startonce() {
  gui__benchstartpaced(true);
  static const bool snd = (snd__benchstart(true), true);
  (void)snd;
}

struct window {
  tbasicsystem* sys = nullptr;
  window() {
    startonce();
    sys = obj__make<tbasicsystem>(1500, 980);
    auto* m = new tbasiccontrol();
    m->create(sys);
    m->setwindowkind(1);
    m->backcolor = 0x404040;
    sys->setshowstate('n');
    apppacer = obj__make<tstophere>();
    for (int i = 0; i < 400 && !sys->painted; ++i) app__waitturn();
  }
  ~window() {
    obj__freeandnil(sys);
    obj__freeandnil(apppacer);
  }
};

void idle(benchmark::State& state) {
  const double secs = idleseconds();
  while (app__isbusy()) app__waitturn();
  for (auto _ : state) {
    const double c0 = bench__cpuself();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t turns = 0;
    double elapsed = 0;
    while (elapsed < secs) {
      app__waitturn();
      ++turns;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double used = bench__cpuself() - c0;
    state.SetIterationTime(used);  // the ratio compares processor time
    state.counters["idle_s"] = elapsed;
    state.counters["cpu_pct"] = used / elapsed * 100.0;
    state.counters["turns_per_s"] = turns / elapsed;
    state.counters["threads"] = threads();
  }
}

void BM_IdleWindow(benchmark::State& state) {
  window w;
  idle(state);
}

void BM_IdleWindowAfterSound(benchmark::State& state) {
  window w;
  const std::string file = snd__benchfile("idle.wav", "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=1' -f wav {out}");
  snd__wavevolume();
  double l, r;
  snd__peaks(l, r);
  if (file.empty() || !snd__open(snd__benchname(file))) {
    state.SkipWithError("could not play");
    return;
  }
  while (snd__position() < 500) app__waitturn();
  snd__close();
  // The device rests a few seconds after the last sound.
  while (audio::deviceopen()) app__waitturn();
  idle(state);
}

}  // namespace

BENCHMARK(BM_IdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWindowAfterSound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_IdleWindowAfterSound", "BM_IdleWindow", 0);

BENCH_RATIO_MAIN()

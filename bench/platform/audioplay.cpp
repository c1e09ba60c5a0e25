// The process's share of one CPU while a 44.1 kHz FLAC plays in real time through the layer to
// SDL's dummy driver (device thread, stream thread and mixer), against the share of ffmpeg decoding
// the same stretch as fast as it can, scaled to real time: counter "cpu_share" is the fraction of
// a CPU the player needs, "ratio" the layer's CPU per second of audio over ffmpeg's, "wakes" the
// process's voluntary context switches per second of play (each a thread that slept and woke).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio_bench.h"
#include "platform/audio/audio_core.h"
#include "platform/audio/audio_stream.h"

namespace {

const bool g_dummy = (setenv("SDL_AUDIODRIVER", "dummy", 1), true);

long voluntaryswitches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}
constexpr double kseconds = 5.0;

void playrealtime(benchmark::State& st) {
  std::string file = bench__audiofile("minute.flac", "-c:a flac -f flac");
  if (file.empty() || !audio::opendevice()) {
    st.SkipWithError("no fixture or no audio device");
    return;
  }
  double share = 0, ratio = 0, wakes = 0;
  for (auto _ : st) {
    std::unique_ptr<audio::stream> s;
    if (audio::stream::open(file, audio::rate(), s) != audio::openresult::ok || !s->start()) {
      st.SkipWithError("open failed");
      return;
    }
    double c0 = bench__cpuself();
    const long v0 = voluntaryswitches();
    auto w0 = std::chrono::steady_clock::now();
    s->play();
    std::this_thread::sleep_for(std::chrono::duration<double>(kseconds));
    double played = s->position();
    double cpu = bench__cpuself() - c0;
    const long v = voluntaryswitches() - v0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    s.reset();
    double p0 = bench__cpuchildren();
    std::string cmd = "ffmpeg -nostdin -v error -threads 1 -t " + std::to_string(played) + " -i '" + file +
                      "' -ar 48000 -ac 2 -c:a pcm_f32le -f null - >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      st.SkipWithError("ffmpeg failed");
      return;
    }
    double peer = bench__cpuchildren() - p0;
    share += cpu / wall;
    wakes += v / wall;
    ratio += cpu / std::max(peer, 1e-6);
    st.SetIterationTime(cpu);
  }
  st.counters["cpu_share"] = share / st.iterations();
  st.counters["ratio"] = ratio / st.iterations();
  st.counters["wakes"] = wakes / st.iterations();
}

}  // namespace

BENCHMARK(playrealtime)->Name("play_realtime_5s/flac_44k")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

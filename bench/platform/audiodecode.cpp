// CPU time to decode and mix a minute of audio through the layer (stream thread, ring and mixer
// at 48 kHz stereo, the device replaced by this loop) against ffmpeg decoding and resampling the
// same file to nothing on one thread. Counter "ratio" is layer CPU / ffmpeg CPU (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio_bench.h"
#include "platform/audio/audio_core.h"
#include "platform/audio/audio_stream.h"

namespace {

double layercpu(const std::string& file) {
  double t0 = bench__cpuself();
  std::unique_ptr<audio::stream> s;
  if (audio::stream::open(file, audio::rate(), s) != audio::openresult::ok || !s->start()) return -1;
  s->play();
  std::vector<float> out(1024 * 2);
  while (!s->ended()) audio::mix(out.data(), 1024);
  benchmark::DoNotOptimize(out.data());
  s.reset();
  return bench__cpuself() - t0;
}

double ffmpegcpu(const std::string& file) {
  double t0 = bench__cpuchildren();
  std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i '" + file +
                    "' -ar 48000 -ac 2 -c:a pcm_f32le -f null - >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  return bench__cpuchildren() - t0;
}

void run(benchmark::State& st, const std::string& file) {
  if (file.empty() || !audio::startoffline(48000)) {
    st.SkipWithError("no fixture or no offline core");
    return;
  }
  // The mixer waits for the stream thread instead of spinning over an empty ring.
  audio::testwaitforstreams(true);
  double layer = 0, peer = 0;
  for (auto _ : st) {
    double l = layercpu(file), p = ffmpegcpu(file);
    if (l < 0 || p < 0) {
      st.SkipWithError("decode failed");
      return;
    }
    layer += l;
    peer += p;
    st.SetIterationTime(l);
  }
  st.counters["layer_cpu_s"] = layer / st.iterations();
  st.counters["ffmpeg_cpu_s"] = peer / st.iterations();
  st.counters["ratio"] = layer / peer;
}

void flac44(benchmark::State& st) { run(st, bench__audiofile("minute.flac", "-c:a flac -f flac")); }
void mp3320(benchmark::State& st) { run(st, bench__audiofile("minute320.mp3", "-c:a libmp3lame -b:a 320k -f mp3")); }

}  // namespace

BENCHMARK(flac44)->Name("decode_and_mix_60s/flac_44k")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(mp3320)->Name("decode_and_mix_60s/mp3_320k")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Decode and mix through the sound unit, faster than real time: a 60-second file opened with
// snd__open plays to its end into SDL's disk driver with no delay (writing to /dev/null), the main
// loop's work done meanwhile; the processor time of the whole process against ffmpeg's own decode
// of the same file to 48 kHz stereo on one thread (goal: at most 1.2 times ffmpeg's). Counter
// "speed" is how many times faster than real time the file played.
#include <benchmark/benchmark.h>

#include "../ratio.h"
#include "platform/audio/audio_core.h"
#include "sndbench.h"

namespace {

const bool g_env = (setenv("SDL_AUDIODRIVER", "disk", 1), setenv("SDL_DISKAUDIOFILE", "/dev/null", 1),
                    setenv("SDL_DISKAUDIODELAY", "0", 1), true);

void unit(benchmark::State& st, const std::string& file) {
  snd__benchstart();
  // With no delay the device would otherwise race ahead of the decoder and play gaps, and spin
  // between files.
  audio::testwaitforstreams(true);
  audio::testsetidleclose(50);
  if (file.empty()) {
    st.SkipWithError("the fixture could not be made");
    return;
  }
  const std::string name = snd__benchname(file);
  double speed = 0;
  for (auto _ : st) {
    const double c0 = bench__cpuself(), w0 = snd__benchwall();
    if (!snd__open(name)) {
      st.SkipWithError(("open failed: " + snd__lasterror()).c_str());
      return;
    }
    while (snd__position() < snd__length()) {
      snd__benchpump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double cpu = bench__cpuself() - c0, wall = snd__benchwall() - w0;
    snd__close();
    speed += snd__length() / 1000.0 / wall;
    st.SetIterationTime(cpu);
  }
  st.counters["speed"] = speed / st.iterations();
}

void ffmpeg(benchmark::State& st, const std::string& file) {
  const std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i '" + file +
                          "' -ar 48000 -ac 2 -c:a pcm_f32le -f null - >/dev/null 2>&1";
  for (auto _ : st) {
    const double c0 = bench__cpuchildren();
    if (std::system(cmd.c_str()) != 0) {
      st.SkipWithError("ffmpeg failed");
      return;
    }
    st.SetIterationTime(bench__cpuchildren() - c0);
  }
}

std::string mp3() { return bench__audiofile("minute.mp3", "-c:a libmp3lame -q:a 2 -f mp3"); }
std::string flac() { return bench__audiofile("minute.flac", "-c:a flac -f flac"); }
std::string aac() { return bench__audiofile("minute.m4a", "-c:a aac -b:a 192k -f ipod"); }

void BM_UnitMp3(benchmark::State& st) { unit(st, mp3()); }
void BM_FfmpegMp3(benchmark::State& st) { ffmpeg(st, mp3()); }
void BM_UnitFlac(benchmark::State& st) { unit(st, flac()); }
void BM_FfmpegFlac(benchmark::State& st) { ffmpeg(st, flac()); }
void BM_UnitAac(benchmark::State& st) { unit(st, aac()); }
void BM_FfmpegAac(benchmark::State& st) { ffmpeg(st, aac()); }

}  // namespace

BENCHMARK(BM_UnitMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_UnitFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_UnitAac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FfmpegAac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCH_RATIO("BM_UnitMp3", "BM_FfmpegMp3", 1.2);
BENCH_RATIO("BM_UnitFlac", "BM_FfmpegFlac", 1.2);
BENCH_RATIO("BM_UnitAac", "BM_FfmpegAac", 1.2);

BENCH_RATIO_MAIN()

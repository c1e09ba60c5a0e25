// Seek to first captured sample: a file plays quietly into SDL's disk driver at real time; a seek
// through the sound unit (snd__seek, carried out by the engine's timer) jumps into a loud stretch,
// and the time until the first loud sample is in the capture file is measured. The peer is ffmpeg
// seeking into the same file and decoding its first audio there (a fresh process each time), on
// the same clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "../ratio.h"
#include "platform/audio/audio_core.h"
#include "sndbench.h"

namespace {

const std::string g_capture = "audiobench/seek_capture." + std::to_string(getpid()) + ".f32";
const bool g_env = (::mkdir("audiobench", 0755), setenv("SDL_AUDIODRIVER", "disk", 1),
                    setenv("SDL_DISKAUDIOFILE", g_capture.c_str(), 1), setenv("SDL_DISKAUDIODELAY", "21", 1), true);

// Quiet (0.05) for the first 20 seconds, loud (0.8) for the next 20, in each codec.
std::string file(const char* ext, const char* codec) {
  return snd__benchfile(std::string("seek.") + ext,
                        "ffmpeg -nostdin -y -v error -f lavfi -i "
                        "'aevalsrc=if(lt(t\\,20)\\,0.05\\,0.8)*sin(2*PI*440*t):s=44100:d=40' -ac 2 " +
                            std::string(codec) + " {out}");
}

int64_t filesize(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
}

// Seconds from the seek until a sample louder than 0.5 reaches the capture; -1 after 5 s.
double seekonce(const std::string& name) {
  if (!snd__open(name)) return -1;
  // Let the start settle: two seconds of the quiet part.
  const double start = snd__benchwall();
  while (snd__benchwall() - start < 2) {
    snd__benchpump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int64_t seen = filesize(g_capture) & ~(int64_t)7;
  const double t0 = snd__benchwall();
  snd__seek(25000);
  std::ifstream f(g_capture, std::ios::binary);
  double found = -1;
  while (found < 0 && snd__benchwall() - t0 < 5) {
    snd__benchpump();
    const int64_t size = filesize(g_capture) & ~(int64_t)7;
    if (size > seen) {
      std::vector<float> v((size_t)(size - seen) / sizeof(float));
      f.clear();
      f.seekg(seen);
      f.read(reinterpret_cast<char*>(v.data()), (std::streamsize)(v.size() * sizeof(float)));
      for (float x : v)
        if (x > 0.5f || x < -0.5f) {
          found = snd__benchwall() - t0;
          break;
        }
      seen = size;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  snd__close();
  return found;
}

void unit(benchmark::State& st, const std::string& file) {
  snd__benchstart();
  audio::testsetidleclose(3600 * 1000);  // the driver starts its file afresh at each opening
  if (file.empty()) {
    st.SkipWithError("the fixture could not be made");
    return;
  }
  const std::string name = snd__benchname(file);
  for (auto _ : st) {
    const double t = seekonce(name);
    if (t < 0) {
      st.SkipWithError("the seek was never heard");
      return;
    }
    st.SetIterationTime(t);
  }
}

void ffmpeg(benchmark::State& st, const std::string& file) {
  const std::string cmd =
      "ffmpeg -nostdin -v error -ss 25 -i '" + file + "' -frames:a 1 -ar 48000 -ac 2 -f null - >/dev/null 2>&1";
  for (auto _ : st) {
    const double t0 = snd__benchwall();
    if (std::system(cmd.c_str()) != 0) {
      st.SkipWithError("ffmpeg failed");
      return;
    }
    st.SetIterationTime(snd__benchwall() - t0);
  }
}

std::string mp3() { return file("mp3", "-c:a libmp3lame -q:a 2 -f mp3"); }
std::string flac() { return file("flac", "-c:a flac -f flac"); }

void BM_SeekUnitMp3(benchmark::State& st) { unit(st, mp3()); }
void BM_SeekFfmpegMp3(benchmark::State& st) { ffmpeg(st, mp3()); }
void BM_SeekUnitFlac(benchmark::State& st) { unit(st, flac()); }
void BM_SeekFfmpegFlac(benchmark::State& st) { ffmpeg(st, flac()); }

void removecapture() { ::unlink(g_capture.c_str()); }

}  // namespace

BENCHMARK(BM_SeekUnitMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SeekFfmpegMp3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SeekUnitFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SeekFfmpegFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCH_RATIO("BM_SeekUnitMp3", "BM_SeekFfmpegMp3", 0);
BENCH_RATIO("BM_SeekUnitFlac", "BM_SeekFfmpegFlac", 0);
BENCH_RATIO_FINALLY(removecapture);

BENCH_RATIO_MAIN()

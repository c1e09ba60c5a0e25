// Open to ready: the time snd__open takes to open a one-minute file of each of the 25 types and
// start it playing (the output is SDL's dummy driver), against ffprobe reading the same file's
// duration, per type. Two 30 MB VBR MP3s are included: one with the information header encoders
// write, whose length is exact at once, and one without, whose packets are counted for at most the
// open's budget. The goal is under 100 ms for a typical file; ratios are reported.
#include <benchmark/benchmark.h>

#include <vector>

#include "../ratio.h"
#include "sndbench.h"

namespace {

const bool g_env = (setenv("SDL_AUDIODRIVER", "dummy", 1), true);

// A minute of two chirps with some noise.
const char* const ksource =
    "ffmpeg -nostdin -y -v error -f lavfi -i "
    "'aevalsrc=0.4*sin(2*PI*(200*t+20*t*t))+0.05*(random(0)-0.5)|"
    "0.3*sin(2*PI*(300*t+15*t*t))+0.05*(random(1)-0.5):s=44100:d=DUR' ";

std::string source(int seconds) {
  std::string s = ksource;
  s.replace(s.find("DUR"), 3, std::to_string(seconds));
  return s;
}

struct row {
  const char* name;
  const char* file;
  std::string make;
};

std::vector<row> rows() {
  const std::string wav = snd__benchfile("open_src.wav", source(60) + "-c:a pcm_s16le -f wav {out}");
  const std::string m = source(60);
  return {
      {"ac3", "open.ac3", m + "-c:a ac3 -f ac3 {out}"},
      {"aac", "open.aac", m + "-c:a aac -f adts {out}"},
      {"adt", "open.adt", m + "-c:a aac -f adts {out}"},
      {"adts", "open.adts", m + "-c:a aac -f adts {out}"},
      {"aiff", "open.aiff", m + "-c:a pcm_s16be -f aiff {out}"},
      {"aif", "open.aif", m + "-c:a pcm_s16be -f aiff {out}"},
      {"alac", "open.alac", m + "-c:a alac -f ipod {out}"},
      {"amb", "open.amb", "sox '" + wav + "' -t amb {out}"},
      {"amr", "open.amr", "sox '" + wav + "' -r 8000 -c 1 -t amr-nb {out}"},
      {"au", "open.au", m + "-c:a pcm_s16be -f au {out}"},
      {"flac", "open.flac", m + "-c:a flac -f flac {out}"},
      {"mpa", "open.mpa", m + "-c:a mp2 -f mp2 {out}"},
      {"mp2", "open.mp2", m + "-c:a mp2 -f mp2 {out}"},
      {"mp3", "open.mp3", m + "-c:a libmp3lame -q:a 2 -f mp3 {out}"},
      {"mp4", "open.mp4", m + "-c:a aac -f mp4 {out}"},
      {"m4a", "open.m4a", m + "-c:a aac -f ipod {out}"},
      {"m4r", "open.m4r", m + "-c:a aac -f ipod {out}"},
      {"oga", "open.oga", m + "-c:a flac -f ogg {out}"},
      {"ogg", "open.ogg", m + "-c:a libvorbis -f ogg {out}"},
      {"opus", "open.opus", m + "-c:a libopus -f opus {out}"},
      {"snd", "open.snd", m + "-c:a pcm_mulaw -f au {out}"},
      {"wav", "open.wav", m + "-c:a pcm_s16le -f wav {out}"},
      {"wma", "open.wma", m + "-c:a wmav2 -f asf {out}"},
      {"3gp", "open.3gp", m + "-ar 16000 -c:a aac -f 3gp {out}"},
      {"3g2", "open.3g2", m + "-ar 22050 -c:a aac -f 3g2 {out}"},
      // About 30 MB of VBR MP3 (17 minutes at the best quality), with and without its header.
      {"mp3_vbr_30MB", "open_big.mp3", source(1020) + "-c:a libmp3lame -q:a 0 -f mp3 {out}"},
      {"mp3_vbr_30MB_noheader", "open_bignoheader.mp3",
       source(1020) + "-c:a libmp3lame -q:a 0 -write_xing 0 -f mp3 {out}"},
  };
}

void opentoready(benchmark::State& st, const row& r) {
  snd__benchstart();
  const std::string file = snd__benchfile(r.file, r.make);
  if (file.empty()) {
    st.SkipWithError("the fixture could not be made");
    return;
  }
  const std::string name = snd__benchname(file);
  int32_t length = 0;
  for (auto _ : st) {
    const double t0 = snd__benchwall();
    const bool ok = snd__open(name);
    st.SetIterationTime(snd__benchwall() - t0);
    if (!ok) {
      st.SkipWithError(("open failed: " + snd__lasterror()).c_str());
      return;
    }
    length = snd__length();
    snd__close();
  }
  st.counters["length_s"] = length / 1000.0;
}

void ffprobe(benchmark::State& st, const row& r) {
  const std::string file = snd__benchfile(r.file, r.make);
  if (file.empty()) {
    st.SkipWithError("the fixture could not be made");
    return;
  }
  const std::string cmd = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "' >/dev/null 2>&1";
  for (auto _ : st) {
    const double t0 = snd__benchwall();
    if (std::system(cmd.c_str()) != 0) {
      st.SkipWithError("ffprobe failed");
      return;
    }
    st.SetIterationTime(snd__benchwall() - t0);
  }
}

const int g_registered = [] {
  static std::vector<std::string> names;  // the ratio table keeps pointers to them
  for (const row& r : rows()) {
    const std::string ours = std::string("open_to_ready/") + r.name, peer = std::string("ffprobe_duration/") + r.name;
    benchmark::RegisterBenchmark(ours.c_str(), [r](benchmark::State& st) { opentoready(st, r); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(3);
    benchmark::RegisterBenchmark(peer.c_str(), [r](benchmark::State& st) { ffprobe(st, r); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(3);
    names.push_back(ours);
    names.push_back(peer);
  }
  for (size_t i = 0; i + 1 < names.size(); i += 2) benchratio::add(names[i].c_str(), names[i + 1].c_str(), 0);
  return 0;
}();

}  // namespace

BENCH_RATIO_MAIN()

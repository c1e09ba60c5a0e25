// Loading a large MIDI file: the sequencer reading a 16-track song of 400,000 notes (made by
// csvmidi) from disk into its event store, against midicsv reading the same file (its output goes
// nowhere). The goal is to take at most the peer's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../ratio.h"
#include "sndbench.h"
#include "wendio/files.h"
#include "wendroot/str.h"
#include "wendsnd/midiseq.h"

namespace {

// Builds a song as CSV text, has csvmidi turn it into a MIDI file, and times the sequencer and
// midicsv on that file. The static string makes the song once per process, and an empty name makes
// both benchmarks skip. Track 1 carries tempo changes; tracks 2 to 17 carry one channel each.
// Every note-off repeats its note-on's pitch formula and shares its tick with the next note-on, so
// times never run backwards. Five notes advance 140 ticks, so 25,000 notes end at tick 700,000.
std::string songfile() {
  static const std::string f = [] {
    ::mkdir("audiobench", 0755);
    const std::string csv = "audiobench/midiload.csv";
    if (FILE* o = std::fopen(csv.c_str(), "w")) {
      std::fprintf(o, "0, 0, Header, 1, 17, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n");
      for (int i = 1; i <= 200; ++i) std::fprintf(o, "1, %d, Tempo, %d\n", i * 4800, 400000 + (i % 7) * 20000);
      std::fprintf(o, "1, 960000, End_track\n");
      for (int t = 0; t < 16; ++t) {
        std::fprintf(o, "%d, 0, Start_track\n%d, 0, Program_c, %d, %d\n", t + 2, t + 2, t, t * 7);
        int at = 0;
        for (int n = 0; n < 25000; ++n) {
          std::fprintf(o, "%d, %d, Note_on_c, %d, %d, %d\n", t + 2, at, t, 40 + (n * 7 + t) % 48, 60 + n % 60);
          at += 20 + (n % 5) * 4;
          std::fprintf(o, "%d, %d, Note_off_c, %d, %d, 0\n", t + 2, at, t, 40 + (n * 7 + t) % 48);
          if (n % 50 == 0) std::fprintf(o, "%d, %d, Control_c, %d, 7, %d\n", t + 2, at, t, 64 + n % 60);
        }
        std::fprintf(o, "%d, %d, End_track\n", t + 2, at);
      }
      std::fprintf(o, "0, 0, End_of_file\n");
      std::fclose(o);
    }
    return snd__benchfile("midiload.mid", "csvmidi " + csv + " {out}");
  }();
  return f;
}

void midiload(benchmark::State& st) {
  snd__benchstart();
  const std::string file = songfile();
  if (file.empty()) {
    st.SkipWithError("csvmidi could not make the song");
    return;
  }
  const std::string name = snd__benchname(file);
  tbasicmidi m;
  // The sequencer object is built directly here, so this function supplies its strings and frees
  // them, with the track strings, at the end.
  m.filedata = str__new();
  m.lyrictext = str__new();
  m.lyricindex = str__new();
  for (auto _ : st) {
    std::string error;
    // The disk read is timed because midicsv also reads the file on each run.
    io__readfile(name, m.filedata, error);
    m.load(false);
    benchmark::DoNotOptimize(m.totalevents);
  }
  st.counters["events"] = (double)m.totalevents;
  for (auto& t : m.tracks) str__free(t);
  str__free(m.filedata);
  str__free(m.lyrictext);
  str__free(m.lyricindex);
}

void midicsv(benchmark::State& st) {
  const std::string file = songfile();
  if (file.empty()) {
    st.SkipWithError("csvmidi could not make the song");
    return;
  }
  // The peer's time includes starting a shell and the midicsv process.
  for (auto _ : st)
    if (std::system(("midicsv '" + file + "' > /dev/null").c_str()) != 0) st.SkipWithError("midicsv failed");
}

BENCHMARK(midiload)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(midicsv)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCH_RATIO("midiload", "midicsv", 1.0);

}  // namespace

BENCH_RATIO_MAIN()

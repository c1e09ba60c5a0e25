// Metafiles whose drawing costs far more than their bytes, read as the picture reader reads any
// file (into a 32-bit image), each against an empty picture of its own size read the same way in
// the same run: what a playback may cost beyond its picture is bounded (two seconds of work
// measured on this machine, see mf__cost), so the difference stays within it whatever the file
// asks for. The files are written at run time by bench/platform/metafile_hostile.py: the hostile
// shapes (kept bitmaps, a bitmap blended small, one-pixel lines, fill edges, flattened curves,
// region bands, glyphs, pixels touched), then the costliest picture of each kind of work the
// playback pays for.
//
// Given `--play FILE [OUT.bmp]` instead, the program reads that one file the same way, prints
// whether it read, its error and its time, and writes the picture it got: the driver for
// measuring one file in a process of its own (peak memory by /usr/bin/time -v).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../ratio.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/wmf.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct tstarted {
  tstarted() {
    win__apistart();
    img__start();
    img__registerwmf();
  }
};

void start() { static tstarted s; }

// Reads a file's bytes as the picture viewer does (the reader its content names); true when a
// picture came.
bool readfile(const std::string& file, std::string& error, int32_t& w, int32_t& h, const char* out = nullptr) {
  start();
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  tstr8* data = str__newtext(bytes.str());
  tobjectex* image = img__newraw32(1, 1);
  const bool ok = img__fromdata(image, data, error);
  obj__freeandnil(data);
  w = img__width(image), h = img__height(image);
  if (ok && out) {
    std::string e;
    tstr8* bmp = str__new();
    if (img__todata(image, bmp, "bmp", e)) std::ofstream(out, std::ios::binary) << bmp->text();
    else std::fprintf(stderr, "not written: %s\n", e.c_str());
    obj__freeandnil(bmp);
  }
  obj__freeandnil(image);
  return ok;
}

const std::string& folder() {
  static const std::string d = [] {
    char tmpl[] = "/tmp/twhostileXXXXXX";
    const char* p = mkdtemp(tmpl);
    std::string dir = p ? p : "/tmp";
    const std::string cmd =
        "/usr/bin/python3 '" TW_BENCH_SOURCE_DIR "/platform/metafile_hostile.py' '" + dir + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) dir.clear();
    return dir;
  }();
  return d;
}

void removefolder() {
  if (!folder().empty()) std::system(("rm -rf '" + folder() + "'").c_str());
}

void play(benchmark::State& st, const char* name) {
  if (folder().empty()) {
    st.SkipWithError("the generator wrote no files");
    return;
  }
  const std::string file = folder() + "/" + name;
  for (auto _ : st) {
    std::string error;
    int32_t w = 0, h = 0;
    if (!readfile(file, error, w, h)) st.SkipWithError(("not read: " + error).c_str());
  }
}

// Each hostile file against the empty picture of its size.
#define HOSTILE(label, file, empty)                                                         \
  void label##_ours(benchmark::State& st) { play(st, file); }                              \
  void label##_empty(benchmark::State& st) { play(st, empty); }                            \
  BENCHMARK(label##_ours)->Name("BM_Hostile_" #label)->Unit(benchmark::kMillisecond);      \
  BENCHMARK(label##_empty)->Name("BM_Hostile_" #label "_empty")->Unit(benchmark::kMillisecond); \
  BENCH_RATIO("BM_Hostile_" #label, "BM_Hostile_" #label "_empty", 0)

HOSTILE(Patterns, "patterns.emf", "empty100.emf");
HOSTILE(AlphaBlend, "alphablend.emf", "empty100.emf");
HOSTILE(Polyline60k, "polyline60k.emf", "empty2000.emf");
HOSTILE(Polygon200k, "polygon200k.emf", "empty2000.emf");
HOSTILE(Bezier100k, "bezier100k.emf", "empty2000.emf");
HOSTILE(Region20k, "region20k.emf", "empty2000.emf");
HOSTILE(Glyphs900k, "glyphs900k.emf", "empty400.emf");
HOSTILE(Invert8000, "invert8000.emf", "empty8000.emf");

// The costliest picture of each kind of work the playback pays for, past the budget, against the
// empty picture of their size: the time beyond it is the budget spent on that kind.
#define COSTLIEST(label, file)                                                            \
  void label##_costliest(benchmark::State& st) { play(st, file); }                       \
  BENCHMARK(label##_costliest)->Name("BM_Costliest_" #label)->Unit(benchmark::kMillisecond); \
  BENCH_RATIO("BM_Costliest_" #label, "BM_Costliest_empty", 0)

void empty2000(benchmark::State& st) { play(st, "empty2000.emf"); }
BENCHMARK(empty2000)->Name("BM_Costliest_empty")->Unit(benchmark::kMillisecond);
COSTLIEST(Records, "cal-records.emf");
COSTLIEST(SmallFills, "cal-calls.emf");
COSTLIEST(BoxFills, "cal-fill.emf");
COSTLIEST(XorFills, "cal-fillxor.emf");
COSTLIEST(HatchFills, "cal-fillhatch.emf");
COSTLIEST(FillEdgeRows, "cal-comb.emf");
COSTLIEST(FillCrossings, "cal-crossing.emf");
COSTLIEST(LineSteps, "cal-level.emf");
COSTLIEST(LineRows, "cal-diagonal.emf");
COSTLIEST(XorLineMarks, "cal-dashxor.emf");
COSTLIEST(LinesInClip, "cal-cliplines.emf");
COSTLIEST(WideLines, "cal-wide5.emf");
COSTLIEST(WiderLines, "cal-wide60.emf");
COSTLIEST(Inversions, "cal-invert.emf");
COSTLIEST(Stretches, "cal-stretch.emf");
COSTLIEST(TurnedBitmaps, "cal-turned.emf");
COSTLIEST(Decoding, "cal-decode.emf");
COSTLIEST(ClipRegions, "cal-clip.emf");
COSTLIEST(ClipPaths, "cal-clippath.emf");
COSTLIEST(Text, "cal-text.emf");
COSTLIEST(StackedText, "cal-textstack.emf");

BENCH_RATIO_FINALLY(removefolder);

int playone(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  std::string error;
  int32_t w = 0, h = 0;
  const bool ok = readfile(argv[2], error, w, h, argc > 3 ? argv[3] : nullptr);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s\t%s\t%dx%d\t%.3f s\n", ok ? "read" : "refused", ok ? "-" : error.c_str(), w, h, s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--play") == 0) return playone(argc, argv);
  return benchratio::runmain(argc, argv);
}

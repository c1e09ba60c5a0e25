// Listing one folder of 10,000 files into a file-list table and sorting it by name (natural order)
// and by size, against the same folder read with opendir/readdir/stat and sorted by name with
// std::sort. Our side also pays for the Windows-form names, the code-page conversion, the local
// date of every entry, the icon numbers and the natural sort keys. The ratio counts, not the time.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "wendio/filelist.h"
#include "wendio/scan.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"
#include "../trackfolder.h"

namespace {

const int started = (win__apistart(), 0);
constexpr int kfiles = trackfolder__files;

void BM_Listing_table(benchmark::State& state) {
  trackfolder__make();
  tstr8* t = str__new();
  const std::string dir = trackfolder__win();
  for (auto _ : state) {
    if (!io__listfolderfiles(t, 0, dir, "", "", true, true, true)) state.SkipWithError("listing failed");
    io__filelistresort(t, 1);
    int32_t c0, c1, c2, n;
    io__filelistinfo(t, c0, c1, c2, n);
    if (c2 != kfiles) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(t->data);
  }
  str__free(t);
}

struct plain {
  std::string name;
  off_t size;
  time_t mtime;
};

void BM_Listing_readdir(benchmark::State& state) {
  trackfolder__make();
  const std::string dir = trackfolder__linux();
  for (auto _ : state) {
    std::vector<plain> v;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      struct stat st;
      if (::stat((dir + "/" + e->d_name).c_str(), &st) == 0) v.push_back({e->d_name, st.st_size, st.st_mtime});
    }
    ::closedir(d);
    std::sort(v.begin(), v.end(), [](const plain& a, const plain& b) { return a.name < b.name; });
    std::sort(v.begin(), v.end(), [](const plain& a, const plain& b) { return a.size < b.size; });
    if (v.size() != kfiles) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(v.data());
  }
}

}  // namespace

BENCHMARK(BM_Listing_table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing_readdir)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_Listing_table", "BM_Listing_readdir", 1.5);
BENCH_RATIO_FINALLY(trackfolder__remove);
BENCH_RATIO_MAIN()

// Loading an extended M3U text of 10,000 and 100,000 entries into the playlist: the import into
// records, with every name checked against the masks of the 25 playable types, and the view built
// through the same masks. The peer splits the same text into lines and keeps them as strings, the
// least any reader must do; a second peer takes and fills fresh memory for the two record buffers,
// the floor under the record layout itself. Goals: 10,000 entries under 0.2 s and 100,000 under
// 1.9 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tunewick/playlist.h"
#include "wendsnd/m3u.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"

namespace {

const int started = (win__apistart(), 0);

const char* const kexts[] = {"ac3", "aac", "adt", "adts", "aiff", "aif", "alac", "amb", "amr", "au", "flac", "mpa", "mp2",
                             "mp3", "mp4", "m4a", "m4r", "oga", "ogg", "opus", "snd", "wav", "wma", "3gp", "3g2"};

std::string masks() {
  std::string m;
  for (const char* e : kexts) m += std::string("*.") + e + ";";
  return m;
}

const std::string& text(int64_t n) {
  static std::string t10k, t100k;
  std::string& t = n > 10000 ? t100k : t10k;
  if (t.empty()) {
    t = "#EXTM3U\r\n";
    for (int64_t i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      t += "#EXTINF:" + std::to_string(120 + i % 300) + ",Artist " + std::to_string(i % 97) + " - Track " + k + "\r\n";
      t += "C:\\Music\\Artist " + std::to_string(i % 97) + "\\Album " + std::to_string(i % 13) + "\\" + k + " Track." +
           kexts[i % 25] + "\r\n\r\n";
    }
  }
  return t;
}

void BM_Playlist_load(benchmark::State& state) {
  (void)started;
  const int64_t n = state.range(0);
  tstr8* t = str__newtext(text(n));
  tplaylist* pl = obj__make<tplaylist>();
  pl->setaddmasks(masks());
  pl->viewfilter = masks();
  for (auto _ : state) {
    if (!pl->loadm3u(t, 0, "C:\\Music\\list.m3u", true) || pl->viewcount() != n) state.SkipWithError("load failed");
  }
  obj__freeandnil(pl);
  str__free(t);
}

void BM_Playlist_linesplit(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string& t = text(n);
  for (auto _ : state) {
    std::vector<std::string> lines;
    std::string_view all = t;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = all.size();
      if (end > pos) lines.emplace_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
    if (lines.size() != static_cast<size_t>(2 * n + 1)) state.SkipWithError("split failed");
    benchmark::DoNotOptimize(lines.data());
  }
}

// The floor under any loader that keeps the list and its view as 516-byte records: taking fresh
// memory for both and writing every byte once. On a machine where a fresh page is costly this
// alone can take longer than the line split.
void BM_Playlist_recordmemory(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * m3u__recordsize;
  for (auto _ : state) {
    std::unique_ptr<char[]> entries(new char[bytes]), view(new char[bytes]);
    std::memset(entries.get(), 1, bytes);
    std::memset(view.get(), 1, bytes);
    benchmark::DoNotOptimize(entries.get());
    benchmark::DoNotOptimize(view.get());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_Playlist_load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playlist_linesplit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playlist_recordmemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_Playlist_load/10000", "BM_Playlist_linesplit/10000", 0);
BENCH_RATIO("BM_Playlist_load/100000", "BM_Playlist_linesplit/100000", 0);
BENCH_RATIO("BM_Playlist_load/10000", "BM_Playlist_recordmemory/10000", 0);
BENCH_RATIO("BM_Playlist_load/100000", "BM_Playlist_recordmemory/100000", 0);
BENCH_RATIO_MAIN()

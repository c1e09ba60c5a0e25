// Loading an extended M3U text of 10,000 and 100,000 entries into the playlist: the import into
// records, with every name checked against the masks of the 25 playable types, and the view built
// through the same masks. The peer splits the same text into lines and keeps them as strings, the
// least any reader must do; a second peer takes and fills fresh memory for the records, the floor
// under the record layout itself. Goals: 10,000 entries under 0.2 s and 100,000 under
// 1.9 s.
//
// A 10,000-entry list in UTF-8, as Linux programs write it ("Titre 1 – 0001 – Chanson d'été à
// Zürich, façon Ñandú", names of files that exist), against the same list in 1252: the UTF-8 load
// also decodes every title and looks every name up for the name its folder lists.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
#include "listentries.h"

namespace {

const int started = (win__apistart(), 0);

const std::string& text(int64_t n) {
  static std::string t10k, t100k;
  std::string& t = n > 10000 ? t100k : t10k;
  if (t.empty()) {
    t = "#EXTM3U\r\n";
    for (int64_t i = 0; i < n; ++i) t += listentries__text(i);
  }
  return t;
}

void BM_Playlist_load(benchmark::State& state) {
  (void)started;
  const int64_t n = state.range(0);
  tstr8* t = str__newtext(text(n));
  tplaylist* pl = obj__make<tplaylist>();
  pl->setaddmasks(listentries__masks());
  pl->viewfilter = listentries__masks();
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

// The floor under any loader that keeps the list as 516-byte records: taking fresh memory for
// them and writing every byte once (the view holds entry numbers, not records). On a machine
// where a fresh page is costly this alone can take longer than the line split.
void BM_Playlist_recordmemory(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * m3u__recordsize;
  for (auto _ : state) {
    std::unique_ptr<char[]> entries(new char[bytes]);
    std::memset(entries.get(), 1, bytes);
    benchmark::DoNotOptimize(entries.get());
    benchmark::ClobberMemory();
  }
}

std::string benchfolder() {
  const char* t = std::getenv("TMPDIR");
  return std::string((t && t[0] == '/') ? t : "/tmp") + "/tw-bench-utf8list-" + std::to_string(::getpid());
}

// The list in UTF-8 (its files made once in the temporary folder) or in 1252.
const std::string& frenchlist(bool utf8) {
  static std::string lists[2];
  std::string& t = lists[utf8];
  if (!t.empty()) return t;
  const std::string dir = benchfolder();
  ::mkdir(dir.c_str(), 0777);
  std::string win = "C:" + dir;
  for (char& c : win)
    if (c == '/') c = '\\';
  t = "#EXTM3U\r\n";
  for (int i = 1; i <= 10000; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%04d", i);
    const std::string title8 = "Titre 1 \xE2\x80\x93 " + std::string(n) +
                               " \xE2\x80\x93 Chanson d'\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich, fa\xC3\xA7on \xC3\x91" "and\xC3\xBA";
    const std::string title1252 = "Titre 1 \x96 " + std::string(n) + " \x96 Chanson d'\xE9t\xE9 \xE0 Z\xFCrich, fa\xE7on \xD1" "and\xFA";
    if (utf8) {
      const int fd = ::open((dir + "/" + title8 + ".mp3").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) ::close(fd);
    }
    const std::string& title = utf8 ? title8 : title1252;
    t += "#EXTINF:" + std::to_string(120 + i % 300) + "," + title + "\r\n" + win + "\\" + title + ".mp3\r\n";
  }
  return t;
}

void loadlist(benchmark::State& state, bool utf8) {
  (void)started;
  tstr8* t = str__newtext(frenchlist(utf8));
  tplaylist* pl = obj__make<tplaylist>();
  pl->setaddmasks(listentries__masks());
  pl->viewfilter = listentries__masks();
  for (auto _ : state) {
    if (!pl->loadm3u(t, 0, "C:\\list.m3u", true) || pl->viewcount() != 10000) state.SkipWithError("load failed");
  }
  int32_t length = 0;
  std::string title, name;
  if (!pl->entry(0, length, title, name) || title.find("\xE9t\xE9") == std::string::npos) state.SkipWithError("titles wrong");
  obj__freeandnil(pl);
  str__free(t);
}

void BM_Playlist_load1252(benchmark::State& state) { loadlist(state, false); }
void BM_Playlist_loadutf8(benchmark::State& state) { loadlist(state, true); }

void removefolder() {
  const std::string dir = benchfolder();
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

}  // namespace

BENCHMARK(BM_Playlist_load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playlist_linesplit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playlist_recordmemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_Playlist_load/10000", "BM_Playlist_linesplit/10000", 0);
BENCH_RATIO("BM_Playlist_load/100000", "BM_Playlist_linesplit/100000", 0);
BENCH_RATIO("BM_Playlist_load/10000", "BM_Playlist_recordmemory/10000", 0);
BENCH_RATIO("BM_Playlist_load/100000", "BM_Playlist_recordmemory/100000", 0);
BENCHMARK(BM_Playlist_load1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playlist_loadutf8)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_Playlist_loadutf8", "BM_Playlist_load1252", 1.5);
BENCH_RATIO_FINALLY(removefolder);
BENCH_RATIO_MAIN()

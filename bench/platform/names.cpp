// Listing a folder of 20,000 files through FindFirstFileA and FindNextFileA when 2,000 of the names
// need transliteration (Cyrillic, Greek, Latin Extended, Korean and Japanese names) against the
// same listing of 20,000 plain names. The transliterator's first load (made once per run) is
// measured apart, first. "warm" lists as the navigator lists a folder again: the folder name cache
// holds the folder's Windows names; "cold" forgets them, and the transliterated words kept from earlier
// names, before every listing, so every listing transliterates its 2,000 names again. Their foreign
// words repeat (ten names, each before its own number), as an artist's and an album's do in a real
// folder, and a listing transliterates each only once; "distinct" gives each of the 2,000 names a
// foreign word of its own as well, so none is answered from another.
// "plain_cold" forgets in the same way before listing the plain folder: its names are their own
// Windows names, so it costs what the plain listing costs, which shows the plain row is the cold
// rows' like-for-like baseline.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/namecache.h"
#include "platform/core/winnames.h"
#include "platform/kernel32/kernel32_find.h"
#include "../ratio.h"

namespace {

constexpr int kfiles = 20000, kforeign = 2000;

std::string base() {
  const char* t = std::getenv("TMPDIR");
  return std::string((t && t[0] == '/') ? t : "/tmp") + "/tw-bench-names-" + std::to_string(::getpid());
}

// "plain": 20,000 ASCII names; "mixed": 2,000 of them replaced by names in other scripts; "distinct":
// those with a Cyrillic word of their own too.
enum kind { plain, mixed, distinct };

std::string folder(kind k) {
  static const char* const foreign[] = {
      "\xD0\x98\xD1\x81\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C - \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F",  // Cyrillic
      "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8",
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 - \xCF\x84\xCF\x81\xCE\xB1\xCE\xB3\xCE\xBF\xCF\x8D\xCE\xB4\xCE\xB9",  // Greek
      "Dvo\xC5\x99\xC3\xA1k - S\xC5\x82owia\xC5\x84ski taniec",  // Latin Extended
      "\xC5\x81\xC3\xB3" "d\xC5\xBA - Pi\xC4\x99\xC5\x9B\xC4\x87",
      "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEB\x85\xB8\xEB\x9E\x98",  // Korean
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C",  // Japanese
      "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xE2\x80\x94 \xD0\xBD\xD0\xBE\xD1\x87\xD1\x8C",
      "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
      "\xC5\x9E" "ark\xC4\xB1 - \xC4\x9E" "uzel \xC4\xB0stanbul",
  };
  static const char* const kinds[] = {"-plain", "-mixed", "-distinct"};
  const std::string dir = base() + kinds[k];
  static bool made[3] = {false, false, false};
  if (!made[k]) {
    made[k] = true;
    ::mkdir(dir.c_str(), 0777);
    for (int i = 0; i < kfiles; ++i) {
      const int n = (i * 7919) % kfiles;
      std::string own;  // the number in Cyrillic letters ("а" for 0 to "й" for 9)
      for (char d : std::to_string(n)) own += {'\xD0', (char)(0xB0 + (d - '0'))};
      const std::string name = k != plain && n % (kfiles / kforeign) == 0
                                   ? std::string(foreign[(n / 10) % 10]) + " " + (k == distinct ? own : "") +
                                         std::to_string(n) + ".mp3"
                                   : "Track " + std::to_string(n) + ".mp3";
      const int fd = ::open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  std::string w = "C:" + dir + "\\*";
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

int listall(const std::string& pattern) {
  WIN32_FIND_DATAA d;
  HANDLE h = kernel32::FindFirstFileA(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 1;
  while (kernel32::FindNextFileA(h, &d)) ++n;
  kernel32::FindClose(h);
  return n;
}

// The transliterator's first load: once per run, so one iteration.
void BM_Names_icufirstload(benchmark::State& state) {
  for (auto _ : state) {
    plat__namekind k;
    benchmark::DoNotOptimize(plat__namebase("\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE.mp3", k));
  }
}

void BM_Names_list_plain(benchmark::State& state) {
  const std::string p = folder(plain);
  for (auto _ : state)
    if (listall(p) != kfiles + 2) state.SkipWithError("wrong count");
}

void BM_Names_list_mixed_warm(benchmark::State& state) {
  const std::string p = folder(mixed);
  listall(p);  // the folder name cache reads the folder once
  for (auto _ : state)
    if (listall(p) != kfiles + 2) state.SkipWithError("wrong count");
}

void listcold(benchmark::State& state, kind k) {
  const std::string p = folder(k);
  for (auto _ : state) {
    plat__namecacheclear();
    plat__readableforget();
    if (listall(p) != kfiles + 2) state.SkipWithError("wrong count");
  }
}

void BM_Names_list_plain_cold(benchmark::State& state) { listcold(state, plain); }
void BM_Names_list_mixed_cold(benchmark::State& state) { listcold(state, mixed); }
void BM_Names_list_distinct_cold(benchmark::State& state) { listcold(state, distinct); }

void removeall() {
  for (const char* suffix : {"-plain", "-mixed", "-distinct"}) {
    const std::string dir = base() + suffix;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != 0 && !(e->d_name[1] == '.' && e->d_name[2] == 0)))
          ::unlink((dir + "/" + e->d_name).c_str());
      ::closedir(d);
    }
    ::rmdir(dir.c_str());
  }
}

}  // namespace

BENCHMARK(BM_Names_icufirstload)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Names_list_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Names_list_mixed_warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Names_list_plain_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Names_list_mixed_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Names_list_distinct_cold)->Unit(benchmark::kMillisecond);

BENCH_RATIO("BM_Names_list_mixed_warm", "BM_Names_list_plain", 1.5);
BENCH_RATIO("BM_Names_list_mixed_cold", "BM_Names_list_plain", 1.5);
BENCH_RATIO_FINALLY(removeall);
BENCH_RATIO_MAIN()

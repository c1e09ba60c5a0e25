// Whole-file reads and writes through the file system unit against plain POSIX calls, in the same
// run: 1,000 small files (4 KB each) and one 200 MB file. Our save writes a temporary file beside
// the target, flushes it and renames it over the target; its fair peer is write + fsync + rename of
// the same bytes, measured both in an empty folder and in one that holds 5,000 other files (the
// case-insensitive name lookup must not grow with the folder). The bare write without a flush is
// kept as a second peer to show the price of a save that cannot lose the old file. Reads are set
// against open + read + close. The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "wendio/filecache.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"
#include "../ratio.h"

namespace {

const int started = (win__apistart(), io__start(), 0);
constexpr int ksmallcount = 1000;
constexpr int ksafecount = 200;     // flushed saves per iteration
constexpr int kcrowd = 5000;        // other files in the crowded folder
constexpr size_t ksmallsize = 4096;
constexpr size_t kbigsize = 200u << 20;

// The same folder in both forms: below the system temporary folder.
std::string linuxroot() {
  const char* t = std::getenv("TMPDIR");
  std::string base = (t && t[0] == '/') ? t : "/tmp";
  return base + "/tw-bench-wendio-" + std::to_string(::getpid());
}
std::string winroot() {
  std::string w = "C:" + linuxroot();
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

const std::string& content(size_t n) {
  static std::string small, big;
  std::string& s = n == ksmallsize ? small : big;
  if (s.size() != n) {
    std::mt19937 g(static_cast<unsigned>(n));
    s.resize(n);
    for (char& c : s) c = static_cast<char>(g());
  }
  return s;
}

std::string smallname(bool win, int i) {
  return (win ? winroot() + "\\io\\f" : linuxroot() + "/posix/f") + std::to_string(i) + ".bin";
}

// ---- Peer: POSIX --------------------------------------------------------------------------------

bool posixwrite(const std::string& p, const std::string& data) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    size_t n = std::min<size_t>(65536, data.size() - done);
    ssize_t w = ::write(fd, data.data() + done, n);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  ::close(fd);
  return done == data.size();
}

bool posixread(const std::string& p, std::string& out) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t r = ::read(fd, out.data() + done, std::min<size_t>(65536, out.size() - done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  ::close(fd);
  return done == out.size();
}

// The plain safe save: a temporary beside the target, written, flushed and renamed over it.
bool posixsafewrite(const std::string& p, const std::string& data) {
  const std::string tmp = p + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  return ok && ::rename(tmp.c_str(), p.c_str()) == 0;
}

void posixsetup() {
  ::mkdir(linuxroot().c_str(), 0777);
  ::mkdir((linuxroot() + "/posix").c_str(), 0777);
}

// Saves go to "empty" or "crowded" (which holds kcrowd other small files), on both sides.
std::string savefolder(bool win, bool crowded) {
  const std::string leaf = std::string(win ? "io-" : "posix-") + (crowded ? "crowded" : "empty");
  return win ? winroot() + "\\" + leaf : linuxroot() + "/" + leaf;
}

void makesavefolders() {
  static bool made = false;
  if (made) return;
  made = true;
  posixsetup();
  for (bool win : {false, true})
    for (bool crowded : {false, true}) {
      const std::string lin = linuxroot() + "/" + (win ? "io-" : "posix-") + (crowded ? "crowded" : "empty");
      ::mkdir(lin.c_str(), 0777);
      for (int i = 0; crowded && i < kcrowd; ++i) {
        int fd = ::open((lin + "/Other " + std::to_string(i) + ".dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) ::close(fd);
      }
    }
}

void removetree(const std::string& dir) {
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && (e->d_name[1] != '.' || e->d_name[2]))) ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// The small files a read benchmark reads, made on first need: with interleaved repetitions a read
// may run before the write benchmark that would otherwise leave them behind.
void ensuresmallfiles() {
  static bool made = false;
  if (made) return;
  made = true;
  posixsetup();
  io__makepath(winroot() + "\\io");
  tstr8* b = str__newtext(content(ksmallsize));
  std::string e;
  for (int i = 0; i < ksmallcount; ++i) {
    posixwrite(smallname(false, i), content(ksmallsize));
    io__writefile(smallname(true, i), b, e);
  }
  obj__freeandnil(b);
}

void ensurebigfiles() {
  static bool made = false;
  if (made) return;
  made = true;
  posixsetup();
  io__makepath(winroot());
  posixwrite(linuxroot() + "/big-posix.bin", content(kbigsize));
  tstr8* b = str__newtext(content(kbigsize));
  std::string e;
  io__writefile(winroot() + "\\big-io.bin", b, e);
  obj__freeandnil(b);
}

// ---- Benchmarks ---------------------------------------------------------------------------------

void BM_SmallWrite_io(benchmark::State& state) {
  io__makepath(winroot() + "\\io");
  tstr8* b = str__newtext(content(ksmallsize));
  std::string e;
  for (auto _ : state)
    for (int i = 0; i < ksmallcount; ++i)
      if (!io__writefile(smallname(true, i), b, e)) state.SkipWithError(e.c_str());
  obj__freeandnil(b);
}

void BM_SmallWrite_posix(benchmark::State& state) {
  posixsetup();
  for (auto _ : state)
    for (int i = 0; i < ksmallcount; ++i)
      if (!posixwrite(smallname(false, i), content(ksmallsize))) state.SkipWithError("write");
}

void safewrite_io(benchmark::State& state, bool crowded) {
  makesavefolders();
  tstr8* b = str__newtext(content(ksmallsize));
  std::string e;
  const std::string dir = savefolder(true, crowded);
  for (auto _ : state)
    for (int i = 0; i < ksafecount; ++i)
      if (!io__writefile(dir + "\\save" + std::to_string(i) + ".bin", b, e)) state.SkipWithError(e.c_str());
  obj__freeandnil(b);
}

void safewrite_posix(benchmark::State& state, bool crowded) {
  makesavefolders();
  const std::string dir = savefolder(false, crowded);
  for (auto _ : state)
    for (int i = 0; i < ksafecount; ++i)
      if (!posixsafewrite(dir + "/save" + std::to_string(i) + ".bin", content(ksmallsize))) state.SkipWithError("write");
}

void BM_SafeWrite_io_empty(benchmark::State& state) { safewrite_io(state, false); }
void BM_SafeWrite_posix_empty(benchmark::State& state) { safewrite_posix(state, false); }
void BM_SafeWrite_io_crowded(benchmark::State& state) { safewrite_io(state, true); }
void BM_SafeWrite_posix_crowded(benchmark::State& state) { safewrite_posix(state, true); }

void BM_SmallRead_io(benchmark::State& state) {
  ensuresmallfiles();
  tstr8* b = str__new();
  std::string e;
  for (auto _ : state)
    for (int i = 0; i < ksmallcount; ++i)
      if (!io__readfile(smallname(true, i), b, e)) state.SkipWithError(e.c_str());
  obj__freeandnil(b);
}

void BM_SmallRead_posix(benchmark::State& state) {
  ensuresmallfiles();
  std::string out;
  for (auto _ : state)
    for (int i = 0; i < ksmallcount; ++i)
      if (!posixread(smallname(false, i), out)) state.SkipWithError("read");
}

void BM_BigWrite_io(benchmark::State& state) {
  io__makepath(winroot());
  tstr8* b = str__newtext(content(kbigsize));
  std::string e;
  for (auto _ : state)
    if (!io__writefile(winroot() + "\\big-io.bin", b, e)) state.SkipWithError(e.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
  obj__freeandnil(b);
}

void BM_BigWrite_posix(benchmark::State& state) {
  posixsetup();
  for (auto _ : state)
    if (!posixwrite(linuxroot() + "/big-posix.bin", content(kbigsize))) state.SkipWithError("write");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
}

void BM_BigRead_io(benchmark::State& state) {
  ensurebigfiles();
  tstr8* b = str__new();
  std::string e;
  for (auto _ : state)
    if (!io__readfile(winroot() + "\\big-io.bin", b, e)) state.SkipWithError(e.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
  obj__freeandnil(b);
}

void BM_BigRead_posix(benchmark::State& state) {
  ensurebigfiles();
  std::string out;
  for (auto _ : state)
    if (!posixread(linuxroot() + "/big-posix.bin", out)) state.SkipWithError("read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
}

// Removes what the run made, once the run is over.
void cleanup() {
  for (int i = 0; i < ksmallcount; ++i) {
    ::unlink(smallname(false, i).c_str());
    io__deletefile(smallname(true, i));
  }
  ::unlink((linuxroot() + "/big-posix.bin").c_str());
  io__deletefile(winroot() + "\\big-io.bin");
  ::rmdir((linuxroot() + "/posix").c_str());
  io__removefolder(winroot() + "\\io");
  for (bool win : {false, true})
    for (bool crowded : {false, true}) removetree(linuxroot() + "/" + (win ? "io-" : "posix-") + (crowded ? "crowded" : "empty"));
  ::rmdir(linuxroot().c_str());
}

}  // namespace

BENCHMARK(BM_SmallWrite_io)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallWrite_posix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWrite_io_empty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWrite_posix_empty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWrite_io_crowded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafeWrite_posix_crowded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRead_io)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRead_posix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigWrite_io)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigWrite_posix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigRead_io)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigRead_posix)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCH_RATIO("BM_SafeWrite_io_empty", "BM_SafeWrite_posix_empty", 3);
BENCH_RATIO("BM_SafeWrite_io_crowded", "BM_SafeWrite_posix_crowded", 3);
BENCH_RATIO("BM_SafeWrite_io_crowded", "BM_SafeWrite_io_empty", 1.2);
BENCH_RATIO("BM_SmallWrite_io", "BM_SmallWrite_posix", 0);
BENCH_RATIO("BM_SmallRead_io", "BM_SmallRead_posix", 2);
BENCH_RATIO("BM_BigWrite_io", "BM_BigWrite_posix", 0);
BENCH_RATIO("BM_BigRead_io", "BM_BigRead_posix", 0);
BENCH_RATIO_FINALLY(cleanup);
BENCH_RATIO_MAIN()

// Whole-file reads and writes through the file system unit against plain POSIX read/write with a
// 64 KB buffer, in the same run: 1,000 small files (4 KB each) and one 200 MB file. Our side pays
// for the name checks, the open-file cache, the temporary-name-and-rename save (with its flush) and
// the byte-string buffer; the peer writes in place without a flush, so the write ratio also shows
// the price of a save that cannot lose the old file. The ratio counts, not the absolute time.
#include <benchmark/benchmark.h>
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

namespace {

const int started = (win__apistart(), io__start(), 0);
constexpr int ksmallcount = 1000;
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

void posixsetup() {
  ::mkdir(linuxroot().c_str(), 0777);
  ::mkdir((linuxroot() + "/posix").c_str(), 0777);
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

void BM_SmallRead_io(benchmark::State& state) {
  tstr8* b = str__new();
  std::string e;
  for (auto _ : state)
    for (int i = 0; i < ksmallcount; ++i)
      if (!io__readfile(smallname(true, i), b, e)) state.SkipWithError(e.c_str());
  obj__freeandnil(b);
}

void BM_SmallRead_posix(benchmark::State& state) {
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
  tstr8* b = str__new();
  std::string e;
  for (auto _ : state)
    if (!io__readfile(winroot() + "\\big-io.bin", b, e)) state.SkipWithError(e.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
  obj__freeandnil(b);
}

void BM_BigRead_posix(benchmark::State& state) {
  std::string out;
  for (auto _ : state)
    if (!posixread(linuxroot() + "/big-posix.bin", out)) state.SkipWithError("read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kbigsize);
}

// Removes what the run made (peer side; both trees are plain files in two folders).
void BM_Cleanup(benchmark::State& state) {
  for (auto _ : state) {
  }
  for (int i = 0; i < ksmallcount; ++i) {
    ::unlink(smallname(false, i).c_str());
    io__deletefile(smallname(true, i));
  }
  ::unlink((linuxroot() + "/big-posix.bin").c_str());
  io__deletefile(winroot() + "\\big-io.bin");
  ::rmdir((linuxroot() + "/posix").c_str());
  io__removefolder(winroot() + "\\io");
  ::rmdir(linuxroot().c_str());
}

}  // namespace

BENCHMARK(BM_SmallWrite_io)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallWrite_posix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRead_io)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRead_posix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigWrite_io)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigWrite_posix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigRead_io)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BigRead_posix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cleanup)->Iterations(1);

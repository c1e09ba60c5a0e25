// The memory a playlist costs: a list of 100,000 and of 1,000,000 entries (4,000,000 with
// TW_BENCH_LIST4M=1) read from its file as the player reads its auto-saved list, against the size
// of its records alone, made in the same run. Each row runs in a child process of its own, so its
// figures are its own: what stays resident once the list is read (the file's text freed), and the
// peak while it is read; then what it holds once saved as the player saves it (the files' own names
// kept for later saves). The peer row appends the same records to a byte string and nothing more.
// Goals: resident at most 1.2 times the records, also once saved; the peak at most 1.25 times the
// records plus the file's size. The ratios are printed after the table, as memory over the records' size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "tunewick/playlist.h"
#include "wendroot/str.h"
#include "wendsnd/m3u.h"
#include "wendwin/binder.h"
#include "listentries.h"

namespace {

const int started = (win__apistart(), 0);

// The files of this run (named by the benchmark process, not by a child's number).
const pid_t kself = ::getpid();

std::string listfile(int64_t n) {
  const char* t = std::getenv("TMPDIR");
  return std::string((t && t[0] == '/') ? t : "/tmp") + "/tw-bench-listmem-" + std::to_string(kself) + "-" +
         std::to_string(n) + ".m3u";
}

// The same file's name in the player's (Windows) form.
std::string listfilewin(int64_t n) {
  std::string file = "C:" + listfile(n);
  for (char& c : file)
    if (c == '/') c = '\\';
  return file;
}

// The player's list as it reads its auto-saved list: adding and showing by the masks of every
// playable type.
tplaylist* newlist() {
  tplaylist* pl = obj__make<tplaylist>();
  pl->setaddmasks(listentries__masks());
  pl->setfilter(listentries__masks());
  return pl;
}

// The list's file, written once; its size.
int64_t makelist(int64_t n) {
  static std::map<int64_t, int64_t> sizes;
  if (auto it = sizes.find(n); it != sizes.end()) return it->second;
  FILE* f = std::fopen(listfile(n).c_str(), "wb");
  if (!f) return -1;
  std::string chunk = "#EXTM3U\r\n";
  int64_t size = 0;
  for (int64_t i = 0; i < n; ++i) {
    chunk += listentries__text(i);
    if (chunk.size() > (1 << 20) || i == n - 1) {
      size += static_cast<int64_t>(std::fwrite(chunk.data(), 1, chunk.size(), f));
      chunk.clear();
    }
  }
  std::fclose(f);
  return sizes[n] = size;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
int64_t status(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t v = -1;
  const size_t k = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, k) == 0 && line[k] == ':') v = std::atoll(line + k + 1) * 1024;
  std::fclose(f);
  return v;
}

// The process's peak resident figure ("VmHWM") starts again from what is resident now.
void resetpeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd >= 0) {
    (void)!::write(fd, "5", 1);
    ::close(fd);
  }
}

struct figures {
  int64_t resident = -1, peak = -1;  // beyond what the process held before the work
  int64_t bytes = -1;                // what the work made: the file's size, or the records'
  int64_t base = 0;                  // resident when the work began
};

// Runs `work` in a child process: what it leaves resident and its peak, over what the child
// held when it began (the peak counter is set back to that first).
template <class F>
figures inchild(F work) {
  figures r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    resetpeak();
    const int64_t base = status("VmRSS");
    figures c;
    c.base = base;
    c.bytes = work();
    c.resident = status("VmRSS") - base;
    c.peak = status("VmHWM") - base;
    (void)!::write(fds[1], &c, sizeof c);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid > 0) {
    if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = figures{};
    ::waitpid(pid, nullptr, 0);
  }
  ::close(fds[0]);
  return r;
}

std::map<std::string, figures>& results() {
  static std::map<std::string, figures> r;
  return r;
}

void report(benchmark::State& state, const std::string& name, const figures& f) {
  if (f.resident < 0 || f.peak < 0) {
    state.SkipWithError("the child process gave no figures");
    return;
  }
  results()[name + "/" + std::to_string(state.range(0))] = f;
  state.counters["resident_MiB"] = static_cast<double>(f.resident) / (1 << 20);
  state.counters["peak_MiB"] = static_cast<double>(f.peak) / (1 << 20);
}

// The player's read of its auto-saved list: the file checked, read whole, its entries added with
// the masks of every playable type, and the view built through the same masks.
void BM_ListMemory_load(benchmark::State& state) {
  (void)started;
  const int64_t n = state.range(0);
  const int64_t size = makelist(n);
  if (size < 0) {
    state.SkipWithError("no list file");
    return;
  }
  figures f;
  for (auto _ : state) {
    f = inchild([&]() -> int64_t {
      tplaylist* pl = newlist();
      std::string error;
      const bool ok = pl->loadfromfile(listfilewin(n), 0, false, false, error);
      return ok && pl->count() == n && pl->viewcount() == n ? size : -1;
    });
  }
  if (f.bytes < 0)
    state.SkipWithError("the list was not read whole");
  else
    report(state, "BM_ListMemory_load", f);
}

// The list read as above, then saved as the player saves it (each file's own name asked for, the
// text built whole and written): what the save leaves resident beyond the list, and its peak.
void BM_ListMemory_save(benchmark::State& state) {
  (void)started;
  const int64_t n = state.range(0);
  if (makelist(n) < 0) {
    state.SkipWithError("no list file");
    return;
  }
  figures f;
  for (auto _ : state) {
    f = inchild([&]() -> int64_t {
      tplaylist* pl = newlist();
      std::string error, file = listfilewin(n);
      if (!pl->loadfromfile(file, 0, false, false, error) || pl->count() != n) return -1;
      resetpeak();  // the peak and the resident figures start again after the read
      const int64_t before = status("VmRSS");
      if (!pl->savetofile(file + ".saved.m3u", false, error)) return -1;
      std::remove((listfile(n) + ".saved.m3u").c_str());
      // The player then waits for input, as it does after every command: large blocks freed
      // meanwhile give their memory back at that point.
      static auto* wait = reinterpret_cast<PFN_MsgWaitForMultipleObjects*>(
          GetProcAddress(LoadLibraryA("user32.dll"), "MsgWaitForMultipleObjects"));
      if (wait) wait(0, nullptr, FALSE, 0, QS_ALLINPUT);
      return before;
    });
  }
  if (f.bytes < 0) {
    state.SkipWithError("the list was not read and saved");
    return;
  }
  // Over what the read list held (`bytes`: resident then).
  figures kept;
  kept.resident = f.base + f.resident - f.bytes;
  kept.peak = f.base + f.peak - f.bytes;
  kept.bytes = f.bytes - f.base;  // the read list
  results()["BM_ListMemory_save/" + std::to_string(n)] = kept;
  state.counters["save_resident_MiB"] = static_cast<double>(kept.resident) / (1 << 20);
  state.counters["save_peak_MiB"] = static_cast<double>(kept.peak) / (1 << 20);
}

// The peer: the same records appended to a byte string, the least the record layout holds.
void BM_ListMemory_records(benchmark::State& state) {
  (void)started;
  const int64_t n = state.range(0);
  figures f;
  for (auto _ : state) {
    f = inchild([&]() -> int64_t {
      tstr8* records = str__new();
      std::string title, name;
      const std::string m = listentries__masks();
      for (int64_t i = 0; i < n; ++i) {
        listentries__entry(i, title, name);
        if (!m3u__add("", records, listentries__length(i), title, name, m)) return -1;
      }
      return str__len64(records);
    });
  }
  if (f.bytes != n * m3u__recordsize)
    state.SkipWithError("the records were not made");
  else
    report(state, "BM_ListMemory_records", f);
}

void removefiles() {
  for (int64_t n : {100000, 1000000, 4000000}) std::remove(listfile(n).c_str());
}

void registerall() {
  std::vector<int64_t> sizes = {100000, 1000000};
  const char* big = std::getenv("TW_BENCH_LIST4M");
  if (big && big[0] == '1') sizes.push_back(4000000);
  for (int64_t n : sizes) {
    benchmark::RegisterBenchmark("BM_ListMemory_records", BM_ListMemory_records)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ListMemory_load", BM_ListMemory_load)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ListMemory_save", BM_ListMemory_save)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
}

// The memory figures over the records' own size, in the form of the ratio lines.
void printratios() {
  std::printf("\nRatios (memory over the records' own size in the same run):\n");
  for (const auto& [name, f] : results()) {
    if (name.rfind("BM_ListMemory_load/", 0) != 0) continue;
    const std::string n = name.substr(std::strlen("BM_ListMemory_load/"));
    const std::string peer = "BM_ListMemory_records/" + n;
    auto p = results().find(peer);
    if (p == results().end() || p->second.resident <= 0) {
      std::printf("  %-44s vs %-36s   (not run)\n", (name + " resident").c_str(), peer.c_str());
      continue;
    }
    const double records = static_cast<double>(p->second.resident);
    std::printf("  %-44s vs %-36s %8.2fx   (goal at most %.2fx)\n", (name + " resident").c_str(), peer.c_str(),
                static_cast<double>(f.resident) / records, 1.2);
    // The peak less the file's text, which a read of the whole file holds for its time.
    std::printf("  %-44s vs %-36s %8.2fx   (goal at most %.2fx)\n", (name + " peak less file").c_str(),
                peer.c_str(), static_cast<double>(f.peak - f.bytes) / records, 1.25);
    // The list once saved: its records, its view and the own names kept for later saves.
    auto saved = results().find("BM_ListMemory_save/" + n);
    if (saved != results().end())
      std::printf("  %-44s vs %-36s %8.2fx   (goal at most %.2fx)\n",
                  ("BM_ListMemory_save/" + n + " resident").c_str(), peer.c_str(),
                  static_cast<double>(saved->second.bytes + saved->second.resident) / records, 1.2);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  registerall();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  removefiles();
  printratios();
  benchmark::Shutdown();
  return 0;
}

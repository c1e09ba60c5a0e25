#include "platform/audio/audio_keep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"

namespace audio {
namespace {

// The file holds two short lines and a path: anything longer is not ours.
constexpr size_t kmaxfile = 8192;
// Changes closer together than this are written once.
constexpr auto kgather = std::chrono::milliseconds(250);
constexpr char kvolumekey[] = "volume ";
constexpr char kprogramkey[] = "program ";

struct keeper {
  std::mutex lock;  // the fields below up to writelock
  std::condition_variable wake;
  std::optional<std::string> folder;  // test override of the state folder ("" keeps nothing)
  float pending = 1.0f;
  uint64_t seq = 0;       // raised by every change
  uint64_t taken = 0;     // the last change the worker or a flush took
  bool worker = false;    // the writing thread runs
  std::mutex writelock;   // one write at a time; the fields below
  uint64_t ondisk = 0;    // the change last written
  int writes = 0;
};

keeper& k() {
  static keeper* s = new keeper;  // never destroyed: the worker may outlive main
  return *s;
}

// The program's path as Linux names it.
std::string programpath() {
  std::string p = plat__testexepath();
  if (!p.empty()) return p;
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize((size_t)n);
  // A program file replaced while it runs is still the same program.
  constexpr char kgone[] = " (deleted)";
  if (buf.size() > sizeof kgone - 1 && buf.compare(buf.size() - (sizeof kgone - 1), std::string::npos, kgone) == 0)
    buf.resize(buf.size() - (sizeof kgone - 1));
  return buf;
}

std::string statefolder() {
  {
    auto& s = k();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.folder) return *s.folder;
  }
  const char* x = std::getenv("XDG_STATE_HOME");
  std::string base = x && x[0] == '/' ? std::string(x) : plat__homedir() + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// 64-bit FNV-1a: a short, stable file name for a path of any length.
std::string namefor(const std::string& path) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", (unsigned long long)h);
  return out;
}

std::string filefor(const std::string& program) {
  const std::string folder = statefolder();
  if (folder.empty() || program.empty()) return {};
  return folder + "/tunewick/sessions/" + namefor(program) + ".volume";
}

// The file's text, at most kmaxfile bytes; nothing for a file that is not a regular file or is
// larger.
std::optional<std::string> readbounded(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && (uint64_t)st.st_size <= kmaxfile) {
    std::string text(kmaxfile + 1, '\0');
    size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += (size_t)n;
      if (got == text.size()) break;
    }
    if (got <= kmaxfile) {
      text.resize(got);
      out = std::move(text);
    }
  }
  ::close(fd);
  return out;
}

// "volume LEVEL\nprogram PATH\n" for this program, the level a finite number in 0..1.
std::optional<float> parse(const std::string& text, const std::string& program) {
  const std::string programline = kprogramkey + program + "\n";
  if (text.compare(0, sizeof kvolumekey - 1, kvolumekey) != 0) return std::nullopt;
  const size_t eol = text.find('\n');
  if (eol == std::string::npos || text.compare(eol + 1, std::string::npos, programline) != 0) return std::nullopt;
  float v = 0.0f;
  const char* first = text.data() + sizeof kvolumekey - 1;
  const char* last = text.data() + eol;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last || first == last) return std::nullopt;
  if (!std::isfinite(v) || v < 0.0f || v > 1.0f) return std::nullopt;
  return v;
}

bool writeall(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += (size_t)w;
  }
  return true;
}

void makefolders(const std::string& file) {
  // Each missing folder below the state folder is made private to the user.
  for (size_t at = 1; (at = file.find('/', at)) != std::string::npos; ++at) {
    const std::string part = file.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

// Writes the level the safe way: a temporary file beside the target, flushed, renamed over it. A
// failed write leaves the old file as it was.
void writestate(const std::string& file, const std::string& program, float level) {
  char number[32];
  const auto r = std::to_chars(number, number + sizeof number, level);
  const std::string text = kvolumekey + std::string(number, r.ptr) + "\n" + kprogramkey + program + "\n";
  makefolders(file);
  const std::string tmp = file + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return;
  bool ok = writeall(fd, text);
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) ::unlink(tmp.c_str());
}

// Writes change `seq` (level `level`) unless a later one is on disk already.
void writeout(float level, uint64_t seq) {
  auto& s = k();
  std::lock_guard<std::mutex> w(s.writelock);
  if (seq <= s.ondisk) return;
  const std::string program = programpath();
  const std::string file = filefor(program);
  if (!file.empty()) {
    writestate(file, program, level);
    ++s.writes;
  }
  s.ondisk = seq;
}

// Takes the newest change, if any is still to be written, and writes it.
void flushnow() {
  auto& s = k();
  float level;
  uint64_t seq;
  {
    std::lock_guard<std::mutex> g(s.lock);
    level = s.pending;
    seq = s.seq;
    s.taken = seq;
  }
  writeout(level, seq);
}

void workerloop() {
  auto& s = k();
  std::unique_lock<std::mutex> g(s.lock);
  for (;;) {
    s.wake.wait(g, [&] { return s.seq > s.taken; });
    g.unlock();
    std::this_thread::sleep_for(kgather);
    g.lock();
    const float level = s.pending;
    const uint64_t seq = s.seq;
    s.taken = seq;
    g.unlock();
    writeout(level, seq);
    g.lock();
  }
}

}  // namespace

float keptvolume() {
  const std::string program = programpath();
  const std::string file = filefor(program);
  if (file.empty()) return 1.0f;
  const std::optional<std::string> text = readbounded(file);
  if (!text) return 1.0f;
  return parse(*text, program).value_or(1.0f);
}

void keepvolume(float level) {
  auto& s = k();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.folder && s.folder->empty()) return;
    s.pending = level;
    ++s.seq;
    if (!s.worker) {
      try {
        std::thread(workerloop).detach();
        s.worker = true;
        std::atexit(flushnow);
      } catch (...) {
        // No worker: the change is written below, at once.
      }
    }
    if (s.worker) {
      s.wake.notify_one();
      return;
    }
  }
  flushnow();
}

std::string keptvolumefile() { return filefor(programpath()); }

void testsetvolumestate(const std::optional<std::string>& folder) {
  auto& s = k();
  std::lock_guard<std::mutex> g(s.lock);
  s.folder = folder;
}

void testflushvolume() { flushnow(); }

int testvolumewrites() {
  auto& s = k();
  std::lock_guard<std::mutex> w(s.writelock);
  return s.writes;
}

}  // namespace audio

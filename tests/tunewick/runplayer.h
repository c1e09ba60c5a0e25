// The built player run as a user runs it, in a folder of its own: a hard link to the program (its
// storage folder sits beside the program file), a home folder, and the SDL disk driver's capture of
// what it played. Tests wait on what the program writes, with generous ceilings, never on a fixed
// time.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/testutil.h"

namespace fs = std::filesystem;

inline uint64_t tw__steadyms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Polls the condition every 50 ms; false after `ms` without it.
inline bool tw__waitfor(const std::function<bool()>& done, uint64_t ms) {
  const uint64_t end = tw__steadyms() + ms;
  while (!done()) {
    if (tw__steadyms() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A PCM WAV file of a sine tone (16-bit mono at 8 kHz; 0 Hz: silence), `ms` long: a small file the
// media engine plays.
inline std::string tw__tonewav(int32_t hz, int32_t ms) {
  auto le = [](uint32_t v, int k) {
    std::string b;
    for (int i = 0; i < k; ++i) b += (char)(v >> (8 * i) & 0xFF);
    return b;
  };
  std::string data;
  for (int32_t i = 0; i < 8 * ms; ++i) data += le((uint16_t)(int16_t)(8000 * std::sin(2 * M_PI * hz * i / 8000.0)), 2);
  return "RIFF" + le(36 + (uint32_t)data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le((uint32_t)data.size(), 4) + data;
}

struct tw__playerrun {
  fs::path dir;
  pid_t pid = -1;
  int status = 0;

  explicit tw__playerrun(const std::string& name) : dir(tw__testdir(name)) {
    const fs::path exe = fs::path(tw__builddir()) / "src" / "tunewick" / "tunewick";
    std::error_code ec;
    fs::create_hard_link(exe, dir / "tunewick", ec);
    if (ec) fs::copy_file(exe, dir / "tunewick", fs::copy_options::overwrite_existing, ec);
    fs::create_directories(home());
    fs::create_directories(settings());
  }
  ~tw__playerrun() { kill9(); }
  tw__playerrun(const tw__playerrun&) = delete;
  tw__playerrun& operator=(const tw__playerrun&) = delete;

  fs::path home() const { return dir / "home"; }
  fs::path settings() const { return dir / "tunewick_storage" / "settings"; }
  fs::path capture() const { return dir / "capture.raw"; }
  fs::path output() const { return dir / "output.txt"; }
  void writesettings(const std::string& text) const { tw__writeall((settings() / "prg-settings.ini").string(), text); }

  // Starts the program with the SDL disk driver capturing; `video` is "dummy" or "x11" (then
  // DISPLAY must name the server).
  bool start(const std::string& video, const std::vector<std::string>& extraenv = {}) {
    std::error_code ec;
    fs::remove(capture(), ec);
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("HOME", home().c_str(), 1);
      // What the layer keeps between runs (the volume) stays in this run's home.
      unsetenv("XDG_STATE_HOME");
      setenv("SDL_VIDEODRIVER", video.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", capture().c_str(), 1);
      // The desktop bus library that SDL's X11 driver loads keeps a buffer to the end: not ours.
      const fs::path supp = dir / "lsan.supp";
      tw__writeall(supp.string(), "leak:libdbus-1.so\n");
      setenv("LSAN_OPTIONS", ("suppressions=" + supp.string()).c_str(), 1);
      for (const std::string& e : extraenv) putenv(strdup(e.c_str()));
      FILE* out = std::freopen(output().c_str(), "wb", stdout);
      (void)out;
      dup2(fileno(stdout), 2);
      execl((dir / "tunewick").c_str(), "tunewick", (char*)nullptr);
      _exit(127);
    }
    return true;
  }
  bool running() {
    if (pid <= 0) return false;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      pid = -1;
      return false;
    }
    return true;
  }
  // Asks the program to close (SIGTERM becomes its quit request) and waits for it to end; the exit
  // code, or -1 when it had to be killed.
  int stop(uint64_t ms = 60000) {
    if (pid <= 0) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::kill(pid, SIGTERM);
    if (!tw__waitfor([&] { return !running(); }, ms)) {
      kill9();
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill9() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
  std::string settingstext() const { return tw__readall((settings() / "prg-settings.ini").string()); }
};

// What the capture holds: float32 stereo at 48 kHz, cut into windows of `ms`, each named by its
// left channel's frequency (from zero crossings, rounded to 10 Hz) and level, with runs merged.
struct tw__heard {
  std::string label;  // "440", "660", ... or "-" for silence
  double start = 0, seconds = 0, rms = 0;
};

inline std::vector<float> tw__captured(const fs::path& file) {
  const std::string bytes = tw__readall(file.string());
  std::vector<float> v(bytes.size() / sizeof(float));
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
  return v;
}

inline std::vector<tw__heard> tw__listen(const std::vector<float>& samples, int32_t ms = 100) {
  std::vector<tw__heard> out;
  const int32_t rate = 48000, win = rate * ms / 1000;
  const size_t frames = samples.size() / 2;
  for (size_t s = 0; s + (size_t)win <= frames; s += (size_t)win) {
    double sum = 0;
    int32_t crossings = 0;
    for (int32_t i = 0; i < win; ++i) {
      const float x = samples[2 * (s + i)];
      sum += (double)x * x;
      if (i > 0 && (samples[2 * (s + i - 1)] < 0) != (x < 0)) ++crossings;
    }
    const double rms = std::sqrt(sum / win);
    const double hz = crossings / 2.0 / (ms / 1000.0);
    std::string label = rms < 0.005 ? "-" : std::to_string((int32_t)std::lround(hz / 10) * 10);
    // A run goes on while the tone and its level stay (a level that halves starts another run).
    const bool samelevel = out.empty() || label == "-" || (rms > out.back().rms * 0.6 && rms < out.back().rms * 1.6);
    if (!out.empty() && out.back().label == label && samelevel) {
      out.back().seconds += ms / 1000.0;
      out.back().rms = std::max(out.back().rms, rms);
    } else {
      out.push_back({label, (double)s / rate, ms / 1000.0, rms});
    }
  }
  return out;
}

// The tones heard for at least `minseconds` in order, as a text such as "440 660 - 880". A silence
// counts from `minsilence` on: the gap of a track change (up to about a second on a loaded machine)
// is no silence a listener would name.
inline std::string tw__tones(const std::vector<tw__heard>& heard, double minseconds = 0.5, double minsilence = 1.2) {
  std::string s;
  std::string last;
  for (const tw__heard& h : heard) {
    if (h.seconds < (h.label == "-" ? minsilence : minseconds)) continue;
    if (h.label == last) continue;
    if (!s.empty()) s += " ";
    s += h.label;
    last = h.label;
  }
  return s;
}

inline std::string tw__describe(const std::vector<tw__heard>& heard) {
  std::string s;
  char b[96];
  for (const tw__heard& h : heard) {
    std::snprintf(b, sizeof b, "%s@%.1fs(%.1fs,%.3f) ", h.label.c_str(), h.start, h.seconds, h.rms);
    s += b;
  }
  return s;
}

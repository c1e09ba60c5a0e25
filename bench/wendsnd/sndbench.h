// The sound unit started for a benchmark run (binder, COM, the unit), fixtures made by ffmpeg once
// into the build tree, and the clocks the sound benchmarks read.
#pragma once
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../platform/audio_bench.h"
#include "platform/core/pathmap.h"
#include "wendgui/timers.h"
#include "wendroot/clock.h"
#include "wendshell/shell.h"
#include "wendsnd/wendsnd.h"
#include "wendwin/wendwin.h"

// Starts the unit once; the audio driver comes from the environment the benchmark set. Without the
// GUI unit, the GUI's timer table is made ready for the engines' timers here.
inline void snd__benchstart(bool guistarted = false) {
  static const int done = [guistarted] {
    win__apistart();
    win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (!guistarted) {
      gui__cleartimers();
      appguirunning = true;
    }
    snd__start();
    std::atexit([] { snd__stop(); });
    return 0;
  }();
  (void)done;
}

// What the main loop runs for the unit.
inline void snd__benchpump() {
  MSG m;
  while (win____PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&m);
  time__ms64();
  gui__runtimers();
}

// A fixture made by `cmd` ({out} is its path) into the benchmark folder once.
inline std::string snd__benchfile(const std::string& name, std::string cmd) {
  ::mkdir("audiobench", 0755);
  const std::string out = "audiobench/" + name;
  struct stat st;
  if (::stat(out.c_str(), &st) == 0 && st.st_size > 0) return out;
  const std::string tmp = out + ".part";
  for (size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + tmp + "'");
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0 || ::stat(tmp.c_str(), &st) != 0 || st.st_size == 0)
    return "";
  std::rename(tmp.c_str(), out.c_str());
  return out;
}

// The name the unit takes for a file of the benchmark folder.
inline std::string snd__benchname(const std::string& file) {
  char* real = realpath(file.c_str(), nullptr);
  std::string r = real ? real : file;
  std::free(real);
  return plat__pathtowin(r);
}

inline double snd__benchwall() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

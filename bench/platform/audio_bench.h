// Fixtures and CPU clocks shared by the sound benchmarks: 60-second files made by ffmpeg into the
// build tree once, and the CPU time of this process and of the child programs it waited for.
#pragma once
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

inline std::string bench__audiofile(const std::string& name, const std::string& encode) {
  std::string dir = "audiobench";
  ::mkdir(dir.c_str(), 0755);
  std::string out = dir + "/" + name;
  struct stat st;
  if (::stat(out.c_str(), &st) == 0 && st.st_size > 0) return out;
  // A minute of two chirps with some noise: every frame carries signal for the codec to work on.
  std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i "
                    "'aevalsrc=0.4*sin(2*PI*(200*t+20*t*t))+0.05*(random(0)-0.5)|"
                    "0.3*sin(2*PI*(300*t+15*t*t))+0.05*(random(1)-0.5):s=44100:d=60' " +
                    encode + " '" + out + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  return out;
}

inline double bench__cpuself() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

inline double bench__cpuchildren() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

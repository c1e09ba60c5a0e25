// A folder of 10,000 small track files under the temporary folder, for the benchmarks that list
// folders: made on first use, removed by trackfolder__remove once the run is over. Names are
// "Track N.mp3" in a scrambled order; sizes vary from 0 to 96 bytes.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

constexpr int trackfolder__files = 10000;

// The folder's Linux path and its Windows form with a trailing separator.
inline std::string trackfolder__linux() {
  const char* t = std::getenv("TMPDIR");
  std::string base = (t && t[0] == '/') ? t : "/tmp";
  return base + "/tw-bench-tracks-" + std::to_string(::getpid());
}
inline std::string trackfolder__win() {
  std::string w = "C:" + trackfolder__linux() + "/";
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

inline void trackfolder__make() {
  static bool made = false;
  if (made) return;
  made = true;
  ::mkdir(trackfolder__linux().c_str(), 0777);
  for (int i = 0; i < trackfolder__files; ++i) {
    const std::string p = trackfolder__linux() + "/Track " + std::to_string((i * 7919) % trackfolder__files) + ".mp3";
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) {
      const std::string body(static_cast<size_t>(i % 97), 'x');
      if (::write(fd, body.data(), body.size()) < 0) {
      }
      ::close(fd);
    }
  }
}

inline void trackfolder__remove() {
  const std::string dir = trackfolder__linux();
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

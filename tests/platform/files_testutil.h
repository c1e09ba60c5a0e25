// Helpers shared by the file-system tests of the layer.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/core/handles.h"
#include "platform/core/registry.h"

// Closes a handle through the layer's CloseHandle, as the system does.
inline bool tw__closehandle(HANDLE h) {
  static auto* close = reinterpret_cast<PFN_CloseHandle*>(GetProcAddress(LoadLibraryA("kernel32"), "CloseHandle"));
  if (close) return close(h) != FALSE;
  return plat__handleremove(plat__handlevalue(h));
}

// Number of descriptors the process has open.
inline int tw__openfds() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

inline void tw__writefile(const std::string& p, const std::string& content = "") {
  std::ofstream(p, std::ios::binary) << content;
}

inline bool tw__exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

inline std::string tw__readfile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Helpers shared by the file-system tests of the layer.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What `body` returns when run in a forked child (one that changes its user or its mounts), passed
// back through a pipe; "skip: ..." when the child could not set itself up (or there is no pipe).
template <class F>
std::string tw__childtext(F body) {
  int fds[2];
  if (::pipe(fds) != 0) return "skip: no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string out = body();
    if (::write(fds[1], out.data(), out.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

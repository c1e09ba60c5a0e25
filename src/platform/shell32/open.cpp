#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/testing_files.h"
#include "platform/shell32/shell32_links.h"
#include "platform/shell32/shell32_open.h"

extern char** environ;

namespace {

bool startswithnocase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return s.size() > n && plat__sameasciinocase(s.substr(0, n), prefix);
}

HINSTANCE answer(int code, DWORD error) {
  plat__setlasterror(error);
  return reinterpret_cast<HINSTANCE>((intptr_t)code);
}

// Starts argv[0] with its arguments, never through a shell: a bare name is looked up on PATH, a
// full path (the program's own file) is started as it is, in a session of its own so that it
// outlives this one.
bool spawn(const std::vector<std::string>& argv) {
  auto seam = plat__testspawner();
  if (seam) return seam(argv);
  std::vector<char*> av;
  for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  pid_t pid;
  if (argv[0][0] == '/') {
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return false;
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const int r = ::posix_spawn(&pid, av[0], nullptr, &attr, av.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (r != 0) return false;
  } else if (::posix_spawnp(&pid, av[0], nullptr, nullptr, av.data(), environ) != 0) {
    return false;
  }
  // Collect the child when it ends (the opener at once, a second copy when it is closed) so it
  // leaves no zombie.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Whether a file is the running program's own: the same file as its executable path.
bool isownprogram(const struct stat& file) {
  plat__resolved self;
  struct stat st;
  return S_ISREG(file.st_mode) && plat__pathlookup(plat__exepath(), self) == 0 && self.exists &&
         ::stat(self.linux.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

}  // namespace

namespace shell32 {

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR, INT) {
  try {
    std::string op = lpOperation ? lpOperation : "";
    if (!op.empty() && !plat__sameasciinocase(op, "open") && !plat__sameasciinocase(op, "explore"))
      return answer(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    if (!lpFile || !*lpFile) return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    std::string file = lpFile;
    for (unsigned char c : file)
      if (c < 32 || c == 127) return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    std::string target;
    if (startswithnocase(file, "http://") || startswithnocase(file, "https://") || startswithnocase(file, "mailto:")) {
      target = plat__1252toutf8(file);
    } else {
      plat__resolved r;
      struct stat st;
      if (plat__pathlookup(file, r) != 0 || !r.exists || ::stat(r.linux.c_str(), &st) != 0)
        return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
      if (!S_ISDIR(st.st_mode)) {
        // The program itself ("New App Instance"): a second copy, with the parameters given.
        if (!isownprogram(st)) return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        std::vector<std::string> argv{r.linux};
        for (const std::string& a : plat__splitcommandline(lpParameters ? lpParameters : ""))
          argv.push_back(plat__1252toutf8(a));
        if (!spawn(argv)) return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        return answer(42, ERROR_SUCCESS);
      }
      target = r.linux;
    }
    if (!spawn({"xdg-open", target})) return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    return answer(42, ERROR_SUCCESS);
  } catch (...) {
    return answer(SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace shell32

static const int reg = (plat__registerexports("shell32", {
  PLAT_EXPORT(shell32, ShellExecuteA),
}), 0);

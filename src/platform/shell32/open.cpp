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

bool spawn(const std::vector<std::string>& argv) {
  auto seam = plat__testspawner();
  if (seam) return seam(argv);
  std::vector<char*> av;
  for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, av[0], nullptr, nullptr, av.data(), environ) != 0) return false;
  // The opener hands over to the desktop and ends; collect it so it leaves no zombie.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

namespace shell32 {

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR, INT) {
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
      if (plat__pathlookup(file, r) != 0 || !r.exists || ::stat(r.linux.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return answer(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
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

// Other processes, as far as a program asks about them: whether one still runs. A process handle
// holds a process descriptor where the kernel gives one, so a process id taken over by a new
// process after the old one ended is not mistaken for it.
#include "platform/kernel32/kernel32_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

struct processobject : plat__object {
  pid_t pid = 0;
  int fd = -1;  // the process descriptor, -1 where the kernel has none
  ~processobject() override {
    if (fd >= 0) ::close(fd);
  }
};

// Whether a process id names a process now (one of another user counts too).
bool pidalive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

namespace kernel32 {

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
  try {
    const pid_t pid = (pid_t)dwProcessId;
    // Id 0 and ids past the kernel's range name no process.
    if (pid <= 0 || (DWORD)pid != dwProcessId) return (plat__setlasterror(ERROR_INVALID_PARAMETER), nullptr);
    auto obj = std::make_shared<processobject>();
    obj->pid = pid;
#ifdef SYS_pidfd_open
    obj->fd = (int)::syscall(SYS_pidfd_open, pid, 0);
    if (obj->fd < 0 && errno == ESRCH) return (plat__setlasterror(ERROR_INVALID_PARAMETER), nullptr);
#endif
    if (obj->fd < 0 && !pidalive(pid)) return (plat__setlasterror(ERROR_INVALID_PARAMETER), nullptr);
    uintptr_t h = plat__handleadd(obj);
    plat__setlasterror(ERROR_SUCCESS);
    return plat__tohandle<HANDLE>(h);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// STILL_ACTIVE while the process runs. Once it has ended, its exit code where this process is its
// parent; the code of any other process is not this process's to read (ERROR_ACCESS_DENIED).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode) return (plat__setlasterror(ERROR_INVALID_PARAMETER), FALSE);
  if (plat__handlevalue(hProcess) == uintptr_t(-1)) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto p = plat__handleas<processobject>(hProcess);
  if (!p) return (plat__setlasterror(ERROR_INVALID_HANDLE), FALSE);
  bool ended;
  if (p->fd >= 0) {
    // The descriptor becomes readable when the process ends.
    struct pollfd q{p->fd, POLLIN, 0};
    int r;
    do {
      r = ::poll(&q, 1, 0);
    } while (r < 0 && errno == EINTR);
    ended = r > 0;
  } else {
    ended = !pidalive(p->pid);
  }
  if (!ended) {
    *lpExitCode = STILL_ACTIVE;
    plat__setlasterror(ERROR_SUCCESS);
    return TRUE;
  }
  siginfo_t info{};
  if (::waitid(P_PID, (id_t)p->pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p->pid) {
    // A process ended by a signal reports 128 + the signal, as a shell would.
    *lpExitCode = info.si_code == CLD_EXITED ? (DWORD)info.si_status : 128u + (DWORD)info.si_status;
    plat__setlasterror(ERROR_SUCCESS);
    return TRUE;
  }
  return (plat__setlasterror(ERROR_ACCESS_DENIED), FALSE);
}

}  // namespace kernel32

static const int reg = (plat__registerexports("kernel32", {
  PLAT_EXPORT(kernel32, OpenProcess),
  PLAT_EXPORT(kernel32, GetExitCodeProcess),
}), 0);

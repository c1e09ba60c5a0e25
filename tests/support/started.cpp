#include "support/started.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "support/testutil.h"

extern char** environ;

namespace {

double nowsec() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string seconds(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f s", s);
  return b;
}

// The guardian: a process of its own session, started with the first program, that outlives the
// test program by a moment. It is told of every group started ("+N") and ended ("-N"), and when
// the test program is gone, however it went (exit, a crash, SIGTERM or SIGKILL), it kills every
// group still listed. No signal handler is needed, so the signal handling of the code under test
// stays its own.
[[noreturn]] void guardian(int in) {
  pid_t groups[256];
  int count = 0;
  char line[32];
  size_t len = 0;
  for (;;) {
    char buf[256];
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        if (len + 1 < sizeof line) line[len++] = buf[i];
        continue;
      }
      pid_t g = 0;  // by hand: a forked copy of a threaded program calls nothing that may lock
      for (size_t k = 1; k < len; ++k) g = g * 10 + (line[k] - '0');
      len = 0;
      if (line[0] == '+' && count < 256) groups[count++] = g;
      for (int k = 0; line[0] == '-' && k < count; ++k)
        if (groups[k] == g) groups[k] = groups[--count];
    }
  }
  for (int k = 0; k < count; ++k) kill(-groups[k], SIGKILL);
  _exit(0);
}

std::mutex g_guardlock;
int g_guard = -1;         // our end of the guardian's socket
pid_t g_guardowner = -1;  // the process that started it (a forked copy starts its own)

void tellguardian(char what, pid_t group) {
  std::lock_guard<std::mutex> lock(g_guardlock);
  if (g_guardowner != getpid()) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      dup2(sv[1], 0);
      close_range(1, ~0U, 0);
      guardian(0);
    }
    close(sv[1]);
    if (pid < 0) {
      close(sv[0]);
      return;
    }
    g_guard = sv[0];
    g_guardowner = getpid();
  }
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%c%d\n", what, (int)group);
  (void)!send(g_guard, text, size_t(n), MSG_NOSIGNAL);
}

// Whether a process of the group `g` lives: a zombie that waits for its parent (or for init) to
// collect it is not counted.
bool grouplives(pid_t g) {
  if (kill(-g, 0) != 0 && errno != EPERM) return false;
  DIR* proc = opendir("/proc");
  if (!proc) return true;
  bool found = false;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    char path[300], text[512];
    std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) continue;
    text[n] = 0;
    // "pid (name) state ppid pgrp ...": the name may hold blanks and brackets.
    const char* after = std::strrchr(text, ')');
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (after && std::sscanf(after + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == g && state != 'Z' &&
        state != 'X') {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace

double tw__startlimit() {
  const char* v = std::getenv("TW_START_WAIT");
  const double s = v && *v ? std::atof(v) : 0;
  return s > 0 ? s : 420;
}

tw__started::tw__started(std::string what, const std::vector<std::string>& args, const tw__startopts& opts)
    : what_(std::move(what)) {
  // The environment: this process's, with the given names replaced or added.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    vars[s.substr(0, s.find('='))] = s;
  }
  for (const std::string& s : opts.env) vars[s.substr(0, s.find('='))] = s;
  std::vector<std::string> a = args;
  std::vector<char*> argv, envp;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& [name, s] : vars) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!opts.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (opts.out.empty()) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  else posix_spawn_file_actions_addopen(&fa, 1, opts.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  if (opts.fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, opts.fd3, 3);
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSID);
  started_ = nowsec();
  const int rc = posix_spawnp(&pid_, argv[0], &fa, &at, argv.data(), envp.data());
  posix_spawnattr_destroy(&at);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    pid_ = -1;
    said_ = what_ + " could not start: " + std::strerror(rc);
    std::fprintf(stderr, "%s\n", said_.c_str());
    return;
  }
  owner_ = getpid();
  tellguardian('+', pid_);
}

void tw__started::reap() {
  int st = 0;
  if (pid_ > 0 && status_ < 0 && waitpid(pid_, &st, WNOHANG) == pid_)
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

bool tw__started::running() {
  if (pid_ <= 0 || owner_ != getpid()) return false;
  reap();  // a launcher that ended is no longer counted, as a zombie would be
  return status_ < 0 || grouplives(pid_);
}

void tw__started::giveup(const std::string& text) {
  said_ = text;
  std::fprintf(stderr, "%s\n", text.c_str());
  end();
}

bool tw__started::waitfor(const std::function<bool()>& answers) {
  if (pid_ <= 0) return false;
  const double limit = tw__startlimit();
  for (;;) {
    const bool up = answers();
    const double waited = nowsec() - started_;
    if (up) {
      if (waited >= 5) std::fprintf(stderr, "%s answered after %s\n", what_.c_str(), seconds(waited).c_str());
      return true;
    }
    if (!running()) {
      giveup(what_ + " ended after " + seconds(waited) + " without answering (exit status " +
             std::to_string(status_) + ")");
      return false;
    }
    if (waited >= limit) {
      giveup(what_ + " did not answer within " + seconds(waited) + " while it ran (TW_START_WAIT=" +
             std::to_string(int(limit)) + "); ended it");
      return false;
    }
    usleep(50000);
  }
}

int tw__started::waitend(double limit) {
  if (pid_ <= 0) return -1;
  const double from = nowsec();
  for (reap(); status_ < 0; reap()) {
    if (nowsec() - from >= limit) {
      giveup(what_ + " did not end within " + seconds(nowsec() - from) + "; ended it");
      return -1;
    }
    usleep(50000);
  }
  const int status = status_;
  end();  // whatever of its group outlived it
  return status;
}

void tw__started::end() {
  if (pid_ <= 0 || owner_ != getpid()) return;
  for (const int sig : {SIGTERM, SIGKILL}) {
    if (!running()) break;
    kill(-pid_, sig);
    if (status_ < 0) kill(pid_, sig);  // should it have left the group (not yet reaped: still its number)
    for (const double until = nowsec() + 5; running() && nowsec() < until;) usleep(20000);
  }
  if (status_ < 0) {
    int st = 0;
    if (waitpid(pid_, &st, 0) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  tellguardian('-', pid_);
  pid_ = -1;
}

bool tw__mpdsaveall(const std::string& work, const std::string& conf, const std::string& sock,
                    const std::string& name) {
  tw__writeall(work + "/mpd.conf", conf);
  tw__startopts opts;
  opts.out = work + "/mpd.log";
  tw__started mpd("mpd", {"mpd", "--no-daemon", "--stderr", work + "/mpd.conf"}, opts);
  const std::string mpc = "mpc --host='" + sock + "' ";
  if (!mpd.waitfor([&] { return std::system((mpc + "status >/dev/null 2>&1").c_str()) == 0; })) return false;
  return std::system((mpc + "-q update --wait && " + mpc + "-q add / && " + mpc + "-q save '" + name +
                      "' >/dev/null 2>&1").c_str()) == 0;
}

/*
 * Starts private Xvfb servers and works with X programs and windows while the layer's message
 * queue is being served. tw__xvfb hands a server to its caller; tw__startxvfbscreens instead keeps
 * one in g_xvfb for the process and sets the environment that later X and SDL connections read.
 * The waiting loops go in short steps, because an X program may itself be waiting for this process
 * to answer.
 */
#include "support/xvfb.h"

#include <gtest/gtest.h>
// After googletest: the X library's macros (None) would break its headers.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/core/testing_user.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"

extern char** environ;

namespace {
// Never destroyed at exit: tw__stopxvfb ends it, and the exit hooks of support/started.h whatever is left.
tw__started* g_xvfb = nullptr;

std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  for (auto& e : extra) envs.push_back(e);
  return envs;
}
}  // namespace

uint64_t tw__nowms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<tw__started> tw__xvfb(const std::vector<std::string>& screens, int& display) {
  display = -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
  for (size_t i = 0; i < screens.size(); ++i) {
    args.push_back("-screen");
    args.push_back(std::to_string(i));
    args.push_back(screens[i]);
  }
  tw__startopts opts;
  opts.fd3 = fds[1];
  auto server = std::make_unique<tw__started>("Xvfb", args, opts);
  // With this copy closed, the write end stays open only on the server's side. Reads must not
  // block, or waitfor could not check between looks whether the group still lives or the time is
  // up.
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // The server writes its display number once it accepts clients.
  std::string num;
  bool line = false;
  // The number may arrive in pieces, so num and line live outside the lambda: "1" and then "2\n"
  // gives 12, and the 1 alone is not taken for the display.
  const bool up = server->waitfor([&] {
    char c;
    while (!line && read(fds[0], &c, 1) == 1) {
      if (c == '\n') line = true;
      else num += c;
    }
    return line && !num.empty();
  });
  close(fds[0]);
  // Returning here destroys the server object, which ends its group.
  if (!up) return nullptr;
  display = std::atoi(num.c_str());
  return server;
}

bool tw__startxvfb(const char* screen) { return tw__startxvfbscreens({screen}); }

bool tw__startxvfbscreens(const std::vector<std::string>& screens) {
  // A server already running is kept, whatever screens are asked for now.
  if (g_xvfb) return true;
  int display = -1;
  std::unique_ptr<tw__started> server = tw__xvfb(screens, display);
  if (!server) return false;
  g_xvfb = server.release();
  setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return true;
}

void tw__stopxvfb() {
  // Deleting null does nothing, so a call without a server, or a second call, is harmless.
  delete g_xvfb;
  g_xvfb = nullptr;
}

namespace {
bool g_programxup = false;
// The server ends when the process exits, after the exit handlers of the program's own connections
// (registered later, so run first): one that still owns the clipboard hands it off to a live server.
class programxvfb : public ::testing::Environment {
 public:
  void SetUp() override {
    // googletest may set environments up again when tests are repeated; the flag keeps the exit
    // hook from being registered twice.
    if (g_programxup) return;
    g_programxup = tw__startxvfb();
    if (g_programxup) std::atexit(tw__stopxvfb);
  }
};
}  // namespace

bool tw__xvfbforprogram() {
  ::testing::AddGlobalTestEnvironment(new programxvfb);
  return true;
}

bool tw__xvfbup() { return g_programxup; }

void tw__pumponce() {
  MSG m;
  // Messages are removed but not dispatched, so a window procedure does not get the posted ones
  // taken here.
  while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

HWND tw__xpopup(const char* name) {
  static std::set<std::string> registered;
  if (!registered.count(name)) {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &user32::DefWindowProcA;
    c.lpszClassName = name;
    if (!user32::RegisterClassExA(&c)) return nullptr;
    // Recorded only after success, so a failed registration is tried again at the next call.
    registered.insert(name);
  }
  HWND w = user32::CreateWindowExA(0, name, "", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  if (!w) return nullptr;
  user32::ShowWindow(w, SW_SHOWNORMAL);
  const uint64_t shown = tw__nowms();
  MSG m;
  while (tw__nowms() - shown < 500) {
    while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
    // Waits at most 50 ms at a time, so the half second ends on time even when no message comes.
    user32::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
  return w;
}

bool tw__xviewable(HWND h) {
  SDL_Window* s = SDL_GetWindowFromID(plat__testsdlwindowid(h));
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the structure, so it has to be set first.
  SDL_VERSION(&info.version);
  if (!s || !SDL_GetWindowWMInfo(s, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XWindowAttributes a{};
  // A mapped window under an unmapped ancestor is IsUnviewable, which gives false here.
  const bool on = XGetWindowAttributes(d, info.info.x11.window, &a) && a.map_state == IsViewable;
  XCloseDisplay(d);
  return on;
}

std::string tw__runpumping(const std::vector<std::string>& args, const std::string& input, int& rc, int timeoutms,
                           const std::vector<std::string>& extraenv) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return rc = -1, "";
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return rc = -1, "";
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  // argv and envp point into these strings, so both vectors must stay unchanged until the spawn.
  std::vector<std::string> a = args, envs = environment(extraenv);
  std::vector<char*> argv, envp;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid;
  int err = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The child's ends are closed here; while this process held out[1], reading would never reach
  // end of file.
  close(in[0]);
  close(out[1]);
  if (err != 0) {
    close(in[1]);
    close(out[0]);
    return rc = -1, "";
  }
  // A full pipe must not stop the loop: the program may not read on until the pump has answered
  // it.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  // Holds for the whole process from here on. Writing to a program that closed its input then
  // fails with EPIPE instead of ending the tests.
  signal(SIGPIPE, SIG_IGN);
  size_t sent = 0;
  if (input.empty()) close(in[1]), in[1] = -1;
  std::string result;
  uint64_t end = tw__nowms() + (uint64_t)timeoutms;
  bool eof = false, exited = false;
  int status = 0;
  while (tw__nowms() < end) {
    tw__pumponce();
    if (in[1] >= 0) {
      ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
      // A write may take only part: if 65536 of 100000 bytes go, the next round starts at offset
      // 65536.
      if (n > 0) sent += (size_t)n;
      if (sent == input.size() || (n < 0 && errno == EPIPE)) close(in[1]), in[1] = -1;
    }
    pollfd p{out[0], POLLIN, 0};
    if (!eof && poll(&p, 1, 5) > 0) {
      char buf[65536];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0)
        result.append(buf, (size_t)n);
      else if (n == 0)
        eof = true;
    } else if (eof) {
      // After end of file poll is skipped, so this pause keeps the loop from spinning until the
      // program exits.
      usleep(2000);
    }
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    // Both are needed: output can remain in the pipe after the exit, and a program can close its
    // output and run on. A descendant that holds the output open keeps the loop going until the
    // timeout, and rc is still the exit code.
    if (exited && eof) break;
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    rc = -2;
  } else {
    // A program that a signal ended gives -3.
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  }
  return result;
}

// The video start on X when the server refuses clients for a moment, as a server does while it
// starts or while it resets after its last client left: the start tries again, and the window
// shows once the server takes clients. With no server at all the start gives up and says why,
// where the program's output goes. Each case runs in a process of its own (the video starts once
// per process).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/testutil.h"
#include "support/xvfb.h"

extern char** environ;

namespace {

// A display number no server uses.
int freedisplay() {
  for (int n = 300 + getpid() % 400;; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock", sock = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(lock.c_str(), F_OK) != 0 && access(sock.c_str(), F_OK) != 0) return n;
  }
}

// Starts Xvfb on the display `ms` milliseconds from now; its process id.
pid_t serverlater(int display, int ms) {
  const std::string cmd = "sleep " + std::to_string(ms / 1000.0) + "; exec Xvfb :" + std::to_string(display) +
                          " -nolisten tcp -screen 0 640x480x24";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "sh", &fa, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

struct startcase {
  const char* name;
  int serverafterms;  // -1: no server comes
  bool shows;
  const char* says;  // what the start writes to the standard error
};

TEST(DisplayWaitX, TheVideoStartWaitsForAServerThatRefusesClientsForAMoment) {
  if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "Xvfb is needed (scripts/install-deps.sh)";
  const startcase cases[] = {
      {"a server that takes clients a moment after the start", 300, true, ""},
      {"no server", -1, false, "no display could be opened"},
  };
  for (const startcase& c : cases) {
    SCOPED_TRACE(c.name);
    const int display = freedisplay();
    const std::string err = tw__testdir("displaywaitx") + "/stderr-" + std::to_string(display) + ".txt";
    const pid_t server = c.serverafterms >= 0 ? serverlater(display, c.serverafterms) : 0;
    ASSERT_GE(server, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 2);
      setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      HWND w = tw__xpopup("DisplayWaitX");
      const int code = !w ? 2 : tw__xviewable(w) ? 0 : 3;
      std::fflush(stderr);
      _exit(code);
    }
    int status = 0;
    const uint64_t end = tw__nowms() + 60000;
    while (waitpid(child, &status, WNOHANG) == 0 && tw__nowms() < end) usleep(20000);
    if (tw__nowms() >= end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    const std::string said = tw__readall(err);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), c.shows ? 0 : 3) << said;
    if (*c.says) {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

}  // namespace

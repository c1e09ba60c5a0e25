// Programs the tests start that may be slow to answer, above all at their first start after an
// install on a busy machine (an X server, a music daemon, the office suite). Each runs in a session
// and process group of its own, so that it and every process it starts end together: when its
// object goes, or else when the test program ends, however it ends (a guardian process kills the
// groups left). A test waits for one as long as any process of its group lives, up to
// tw__startlimit() seconds, and says how long it waited when it gives up.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The most seconds a test waits for a program it started: TW_START_WAIT, else 420 (inside the
// 600 s a test may run).
double tw__startlimit();

struct tw__startopts {
  std::vector<std::string> env;  // NAME=value, over this process's environment
  std::string dir;               // working folder; empty: this process's
  std::string out;               // file for the standard output and error; empty: /dev/null
  int fd3 = -1;                  // a descriptor the program gets as its descriptor 3
};

class tw__started {
 public:
  // Starts args[0], looked up on the PATH; `what` names it in what is said.
  tw__started(std::string what, const std::vector<std::string>& args, const tw__startopts& opts = {});
  ~tw__started() { end(); }
  tw__started(const tw__started&) = delete;
  tw__started& operator=(const tw__started&) = delete;

  pid_t pid() const { return pid_; }
  // Whether a process of its group lives.
  bool running();
  // Asks `answers` about every 50 ms until it says yes, as long as the group lives and at most
  // tw__startlimit() seconds. On giving up says so on the standard error, with the time waited,
  // and ends the group.
  bool waitfor(const std::function<bool()>& answers);
  // Waits for the group to end by itself, at most `seconds`: the launcher's exit status (a signal
  // that ended it as 128 + its number), or -1 when it ran past that (said, and the group ended).
  int waitend(double seconds);
  // Ends the group: SIGTERM, up to 5 s, then SIGKILL to what is left (in the process that started
  // it; nothing in a forked copy).
  void end();
  // What was said when it was given up; empty otherwise.
  const std::string& said() const { return said_; }

 private:
  void reap();
  void giveup(const std::string& text);
  std::string what_;
  pid_t pid_ = -1;
  pid_t owner_ = -1;  // the process that started it (a forked copy of the test program does not own it)
  int status_ = -1;  // the launcher's, once reaped
  double started_ = 0;
  std::string said_;
};

// Runs mpd (not as a daemon) with the configuration `conf`, which binds it to the socket `sock`, in
// the folder `work` (its log is work/mpd.log), waits for it to answer, and has mpc rescan its music,
// add all of it and save it as the playlist `name`; then ends it. True when the playlist was saved.
bool tw__mpdsaveall(const std::string& work, const std::string& conf, const std::string& sock,
                    const std::string& name);

// How the tests hold programs that are slow to start (support/started.h, support/office.py): one
// that does not answer is waited for while any process of its group runs, up to TW_START_WAIT
// seconds, and then given up with the time waited said; however the harness ends (its work done,
// an exception, sys.exit, SIGTERM) no process of the program's group is left. Stand-ins on the
// PATH play the programs: an "Xvfb" that starts a child and never answers, and a "soffice" that
// never answers, ends at once, leaves its launcher at once while its office answers a moment later,
// or answers over the office's own protocol and leaves a helper behind when it closes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "support/started.h"
#include "support/testutil.h"
#include "support/xvfb.h"

namespace {

using ::testing::HasSubstr;

// The launcher of the stand-in office; TW_FAKE_OFFICE picks its way. Every process it starts
// writes its number to $TW_FAKE_PIDS.
const char* const ksoffice = R"(#!/bin/sh
echo $$ >> "$TW_FAKE_PIDS"
for a; do case $a in --accept=pipe,name=*) pipe=${a#--accept=pipe,name=}; pipe=${pipe%%;*};; esac; done
here=$(dirname "$0")
case $TW_FAKE_OFFICE in
  silent) sleep 1000 & echo $! >> "$TW_FAKE_PIDS"; wait ;;
  fails) exit 3 ;;
  detached) (sleep 1; exec /usr/bin/python3 "$here/office.py" "$pipe") & echo $! >> "$TW_FAKE_PIDS" ;;
  answers) sleep 1000 & echo $! >> "$TW_FAKE_PIDS"
    /usr/bin/python3 "$here/office.py" "$pipe" & echo $! >> "$TW_FAKE_PIDS"; wait $! ;;
  endless) sleep 1000 & echo $! >> "$TW_FAKE_PIDS"; wait ;;
esac
)";

// The stand-in office itself: answers on the pipe with a component context whose desktop ends it.
const char* const kofficepy = R"(import os, sys, threading, uno, unohelper
from com.sun.star.bridge import XInstanceProvider
from com.sun.star.frame import XDesktop
from com.sun.star.lang import XMultiComponentFactory
from com.sun.star.uno import XComponentContext

class Desktop(unohelper.Base, XDesktop):
    def terminate(self):
        threading.Timer(0.2, os._exit, (0,)).start()
        return True

class Factory(unohelper.Base, XMultiComponentFactory):
    def createInstanceWithContext(self, name, ctx):
        return Desktop()

class Context(unohelper.Base, XComponentContext):
    def getServiceManager(self):
        return Factory()
    def getValueByName(self, name):
        return None

class Provider(unohelper.Base, XInstanceProvider):
    def getInstance(self, name):
        return Context()

local = uno.getComponentContext()
acceptor = local.ServiceManager.createInstanceWithContext("com.sun.star.connection.Acceptor", local)
bridges = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.BridgeFactory", local)
while True:
    bridges.createBridge("", "urp", acceptor.accept("pipe,name=" + sys.argv[1]), Provider())
)";

// A script that does its work in the office: nothing, raise, or sys.exit(5).
const char* const kdriver = R"(import sys
sys.path.insert(0, sys.argv[1])
import office
with office.started(sys.argv[2], "twfake") as (ctx, desktop):
    print("the office answered", flush=True)
    if sys.argv[3] == "raise":
        raise RuntimeError("the work failed")
    if sys.argv[3] == "exit":
        sys.exit(5)
)";

// Asks `done` every 50 ms; false when it did not come true within `ms`.
bool within(int ms, const std::function<bool()>& done) {
  for (int waited = 0; !done(); waited += 50) {
    if (waited >= ms) return false;
    usleep(50000);
  }
  return true;
}

class SlowStart : public ::testing::Test {
 protected:
  std::string dir, bin, pids;
  void SetUp() override {
    dir = tw__testdir("slowstart");
    bin = dir + "/bin";
    pids = dir + "/pids";
    std::filesystem::create_directories(bin);
    write(bin + "/soffice", ksoffice);
    write(bin + "/office.py", kofficepy);
    write(bin + "/Xvfb", "#!/bin/sh\necho $$ >> \"$TW_FAKE_PIDS\"\nsleep 1000 &\necho $! >> \"$TW_FAKE_PIDS\"\nwait\n");
    write(dir + "/driver.py", kdriver);
  }
  void TearDown() override { sweep(); }
  // Ends what a harness left of the stand-ins (it must not outlive the test: it holds the test's
  // output) and forgets them.
  void sweep() const {
    for (int p : started()) {
      const std::string stat = tw__readall("/proc/" + std::to_string(p) + "/stat");
      for (const char* name : {"(sleep)", "(python3)", "(soffice)", "(Xvfb)"})
        if (stat.find(name) != std::string::npos) kill(p, SIGKILL);
    }
    std::filesystem::remove(pids);
  }
  static void write(const std::string& path, const std::string& text) {
    tw__writeall(path, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // The processes the stand-ins started.
  std::vector<int> started() const {
    std::vector<int> out;
    std::istringstream in(tw__readall(pids));
    for (int p; in >> p;) out.push_back(p);
    return out;
  }
  // Those of them still running (a zombie waiting to be collected is not).
  std::string left() const {
    std::string out;
    for (int p : started()) {
      const std::string stat = tw__readall("/proc/" + std::to_string(p) + "/stat");
      const size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z') out += stat + "\n";
    }
    return out;
  }
  // The shell command that runs the driver with the stand-in office.
  std::string office(const std::string& way, const std::string& limit, const std::string& work) const {
    return "env TW_FAKE_OFFICE=" + way + " TW_FAKE_PIDS='" + pids + "' TW_START_WAIT=" + limit + " PATH='" + bin +
           "':$PATH /usr/bin/python3 '" + dir + "/driver.py' '" + TW_SOURCE_DIR + "/tests/support' '" + dir +
           "/profile' " + work;
  }
  static bool haveuno() { return std::system("/usr/bin/python3 -c 'import uno' 2>/dev/null") == 0; }
};

TEST_F(SlowStart, OfficeIsWaitedForWhileItRunsAndLeavesNoProcessHoweverTheScriptEnds) {
  if (!haveuno()) GTEST_SKIP() << "python3-uno is needed (scripts/install-deps.sh)";
  struct tcase {
    const char* name;
    const char* way;  // the stand-in's
    const char* limit;
    const char* work;  // "-", "raise" or "exit"
    int exit;
    const char* says;
  };
  const tcase cases[] = {
      {"never answers while it runs", "silent", "2", "-", 1, "LibreOffice did not answer within 2."},
      {"ends without answering", "fails", "30", "-", 1, "LibreOffice ended after"},
      {"its launcher leaves at once, its office answers a moment later", "detached", "30", "-", 0,
       "the office answered"},
      {"answers, and the work ends", "answers", "30", "-", 0, "the office answered"},
      {"answers, and the work raises", "answers", "30", "raise", 1, "the work failed"},
      {"answers, and the work calls sys.exit", "answers", "30", "exit", 5, "the office answered"},
  };
  for (const tcase& c : cases) {
    SCOPED_TRACE(c.name);
    sweep();
    const std::string out = tw__capture(office(c.way, c.limit, c.work) + " 2>&1; echo \"exit $?\"");
    EXPECT_THAT(out, HasSubstr(c.says));
    EXPECT_THAT(out, HasSubstr("exit " + std::to_string(c.exit) + "\n"));
    EXPECT_FALSE(started().empty());
    EXPECT_EQ(left(), "") << out;
  }
}

// SIGTERM, which the script takes, and SIGKILL, which it cannot.
TEST_F(SlowStart, OfficeScriptSignalledLeavesNoProcess) {
  if (!haveuno()) GTEST_SKIP() << "python3-uno is needed (scripts/install-deps.sh)";
  for (const int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig);
    sweep();
    const std::string cmd = "exec " + office("silent", "60", "-") + " >'" + dir + "/out' 2>&1";
    const pid_t script = fork();
    ASSERT_GE(script, 0);
    if (script == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
      _exit(127);
    }
    // Once the office's child runs, the script is waiting for it.
    ASSERT_TRUE(within(30000, [&] { return started().size() == 2; }));
    kill(script, sig);
    int status = 0;
    ASSERT_TRUE(within(30000, [&] { return waitpid(script, &status, WNOHANG) == script; }));
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(within(10000, [&] { return left().empty(); })) << left() << tw__readall(dir + "/out");
  }
}

// The X server of the tests, and a program run to its end, hold the same way.
TEST_F(SlowStart, XServerAndProgramRunToTheirEndAreGivenUpAtTheLimitAndLeaveNoProcess) {
  tw__envvar path("PATH", bin + ":" + std::getenv("PATH")), limit("TW_START_WAIT", "2"), record("TW_FAKE_PIDS", pids);
  const std::string said = dir + "/said";
  fflush(stderr);
  const int saved = dup(2), to = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(to, 2);
  close(to);
  const bool up = tw__startxvfb();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  EXPECT_FALSE(up);
  EXPECT_THAT(tw__readall(said), HasSubstr("Xvfb did not answer within 2."));
  EXPECT_EQ(started().size(), 2u);
  EXPECT_EQ(left(), "");

  sweep();
  tw__envvar way("TW_FAKE_OFFICE", "endless");
  tw__started convert("soffice --convert-to", {"soffice", "--convert-to", "rtf"});
  EXPECT_EQ(convert.waitend(1), -1);
  EXPECT_THAT(convert.said(), HasSubstr("soffice --convert-to did not end within 1."));
  EXPECT_EQ(started().size(), 2u);
  EXPECT_EQ(left(), "");
}

// A copy of the test program ended by SIGTERM (its default action: no handler runs) takes the
// program it waited for with it.
TEST_F(SlowStart, TestProgramSentSigtermLeavesNoProcess) {
  tw__envvar path("PATH", bin + ":" + std::getenv("PATH")), record("TW_FAKE_PIDS", pids);
  const pid_t copy = fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) {
    tw__startxvfb();
    _exit(0);
  }
  ASSERT_TRUE(within(30000, [&] { return started().size() == 2; }));
  kill(copy, SIGTERM);
  int status = 0;
  ASSERT_TRUE(within(30000, [&] { return waitpid(copy, &status, WNOHANG) == copy; }));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(within(10000, [&] { return left().empty(); })) << left();
}

}  // namespace

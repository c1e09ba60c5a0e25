// The decoders loaded ahead on a worker, while the caller opens a file at once and other threads
// ask for the same early start: the file opens and reads as it does without the worker, and the
// libraries load once (the thread-checked build runs this test).
#include "audio_testutil.h"
#include "platform/audio/audio_files.h"
#include "platform/audio/audio_stream.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace {

// A program that ends while its decoders still load ahead ends cleanly: its end waits for the worker
// instead of running with the chain half loaded (a sanitized build's leak check then failed). Each
// case is a child process of its own (this test comes first, so none of them inherits a loaded or
// loading state), ending a given time after the load began.
TEST(AudioAhead, AProgramEndingWhileItsDecodersLoadEndsCleanly) {
  for (const int delayus : {0, 500, 2000, 8000, 30000, 120000}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      audio::loaddecodersahead();
      if (delayus > 0) usleep(useconds_t(delayus));
      std::exit(0);
    }
    int status = 0;
    pid_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) usleep(2000);
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the program did not end, " << delayus << " us after the load began";
    }
    ASSERT_EQ(done, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "ended " << delayus << " us after the load began: status " << status;
  }
}

TEST(AudioAhead, AFileOpensWhileItsDecodersLoadAhead) {
  const std::string wav = tw__fixture(
      "ahead.wav", "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=440:d=1:r=44100' -c:a pcm_s16le -f wav {out}");
  ASSERT_FALSE(wav.empty()) << "ffmpeg is needed (scripts/install-deps.sh)";
  std::vector<std::thread> askers;
  for (int i = 0; i < 4; ++i) askers.emplace_back([] { audio::loaddecodersahead(); });
  std::unique_ptr<audio::stream> s;
  const audio::openresult r = audio::stream::open(wav, 48000, s);
  for (std::thread& t : askers) t.join();
  ASSERT_EQ(r, audio::openresult::ok);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sourcerate(), 44100);
  EXPECT_NEAR(s->duration(), 1.0, 0.001);
  // A second file opens on the libraries already there.
  std::unique_ptr<audio::stream> again;
  EXPECT_EQ(audio::stream::open(wav, 48000, again), audio::openresult::ok);
}

}  // namespace

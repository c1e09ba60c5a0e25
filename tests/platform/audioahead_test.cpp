// The decoders loaded ahead on a worker, while the caller opens a file at once and other threads
// ask for the same early start: the file opens and reads as it does without the worker, and the
// libraries load once (the thread-checked build runs this test).
#include "audio_testutil.h"
#include "platform/audio/audio_files.h"
#include "platform/audio/audio_stream.h"

namespace {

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

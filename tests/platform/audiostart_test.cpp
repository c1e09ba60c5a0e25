// Where a file's sound begins after Play, pulled offline from the mixer one pass of 1024 frames at a
// time: a start holds its sound back 100 ms of output for the move to a resume point that callers
// make right after it, and that move, when it comes, ends the wait. The mixer waits for the decoder
// here, so the frame counts are the same on a loaded machine.
#include <string>
#include <vector>

#include "audio_testutil.h"
#include "platform/audio/audio_core.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPass = 1024;

const bool g_offline = (audio::startoffline(kRate), audio::testwaitforstreams(true), true);

// White noise at 48 kHz in 16-bit WAV, 2 s: every stretch of it is unlike any other, and it
// reaches the output sample for sample as ffmpeg decodes it.
std::string noise() {
  return tw__fixture("start_noise48.wav",
                     "ffmpeg -nostdin -y -v error -f lavfi -i 'anoisesrc=a=0.5:c=white:r=48000:d=2:s=7' -ac 2 "
                     "-c:a pcm_s16le -f wav {out}");
}

}  // namespace

TEST(AudioStart, APlayHoldsItsSoundForTheMoveThatFollowsItAndTheMoveEndsTheWait) {
  ASSERT_TRUE(g_offline);
  const std::string file = noise();
  ASSERT_FALSE(file.empty());
  const std::vector<float> ref = tw__reference(file);
  ASSERT_GT(ref.size(), (size_t)kRate);
  const struct {
    const char* what;
    double moveto;         // seconds; below zero: no move
    int64_t firstsound;    // output frame of the first sound
    int64_t from;          // the file's frame heard there
  } cases[] = {
      {"no move: the start waits 100 ms of output (five passes)", -1, 5 * kPass, 0},
      {"a move to where it stands: sound at once", 0.0, 0, 0},
      {"a move to a resume point: sound at once, from there", 0.75, 0, (int64_t)(0.75 * kRate)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tw__engine en;
    ASSERT_EQ(en.made, S_OK);
    ASSERT_EQ(en.open(file), S_OK);
    ASSERT_EQ(en.e->Play(), S_OK);
    if (c.moveto >= 0) {
      ASSERT_EQ(en.e->SetCurrentTime(c.moveto), S_OK);
      // The move is carried out on the decoder's thread; the output then plays from there.
      ASSERT_TRUE(tw__engine::waitfor([&] { return en.e->IsSeeking() == FALSE; }, 30));
    }
    std::vector<float> out;
    for (int pass = 0; pass < 12; ++pass) {
      const size_t at = out.size();
      out.resize(at + 2 * kPass);
      audio::mix(out.data() + at, kPass);
    }
    const int64_t first = tw__onset(out, 0.0f);
    EXPECT_EQ(first, c.firstsound);
    if (first < 0) continue;
    // What sounds is the file from the point it stands at, sample for sample.
    const int64_t frames = (int64_t)out.size() / 2 - first;
    int64_t same = 0;
    while (same < frames && out[(size_t)(first + same) * 2] == ref[(size_t)(c.from + same) * 2] &&
           out[(size_t)(first + same) * 2 + 1] == ref[(size_t)(c.from + same) * 2 + 1])
      ++same;
    EXPECT_EQ(same, frames) << "the file's frame " << c.from << " on, from output frame " << first;
  }
}

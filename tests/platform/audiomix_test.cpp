// The core's mixer, pulled offline: what a pass writes is the sum of the sources, times the process
// volume as it ramps frame by frame, held to -1..1, and the meter reads the largest magnitude of the
// sum before the volume. Compared bit for bit with that per-frame definition over passes of odd and
// even lengths and samples a decoder can hand over (NaN, signed zeros, beyond full scale, tiny), so a
// faster way through a pass changes no output sample and no peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/audio/audio_core.h"

namespace {

constexpr int kRate = 48000;

// A source that adds a fixed cycle of interleaved samples, continuing where the last pass ended.
struct cycle final : audio::source {
  std::vector<float> samples;
  size_t at = 0;
  bool mixinto(float* out, int frames) override {
    for (int i = 0; i < frames * audio::kchannels; ++i) {
      out[i] += samples[at];
      at = (at + 1) % samples.size();
    }
    return true;
  }
};

// The definition: per frame, the gain moves one step toward the volume, then both samples are scaled
// and clamped; the peaks are the largest magnitudes (a NaN counts for nothing), capped at 1.
struct model {
  float gain = 1.0f;
  void pass(std::vector<float>& sum, float target, float& pl, float& pr) {
    pl = pr = 0.0f;
    for (size_t i = 0; i < sum.size(); i += 2) {
      pl = std::max(pl, std::fabs(sum[i]));
      pr = std::max(pr, std::fabs(sum[i + 1]));
    }
    pl = std::min(pl, 1.0f);
    pr = std::min(pr, 1.0f);
    const float step = 1.0f / audio::kvolumerampframes;
    for (size_t i = 0; i < sum.size(); i += 2) {
      if (gain != target) gain = gain < target ? std::min(gain + step, target) : std::max(gain - step, target);
      sum[i] = std::clamp(sum[i] * gain, -1.0f, 1.0f);
      sum[i + 1] = std::clamp(sum[i + 1] * gain, -1.0f, 1.0f);
    }
  }
};

bool samebits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(AudioMix, APassIsTheSumTimesTheRampingVolumeClampedAndThePeaksComeBeforeTheVolume) {
  ASSERT_TRUE(audio::startoffline(kRate));
  const float nan = std::numeric_limits<float>::quiet_NaN(), tiny = std::numeric_limits<float>::denorm_min();
  cycle a, b;
  // Two sources whose cycles (lengths 14 and 6 samples) drift against every pass length below.
  a.samples = {0.25f, -0.5f, -0.0f, 0.0f, 1.5f, -1.75f, nan, 0.125f, tiny, -tiny, 0.9f, -0.95f, 0.3f, nan};
  b.samples = {0.5f, 0.5f, -0.0f, -0.0f, -0.6f, 0.2f};
  ASSERT_TRUE(audio::attach(&a));
  ASSERT_TRUE(audio::attach(&b));
  struct step {
    const char* what;
    float volume;
    std::vector<int> passes;  // frames in each pass
  } steps[] = {
      {"full volume", 1.0f, {1, 2, 3, 1023, 1024, 1025, 3763}},
      {"down to 0.3, across passes", 0.3f, {5, 97, 200, 301, 1}},
      {"held at 0.3", 0.3f, {4096, 7}},
      {"up to 0.8 within one pass", 0.8f, {1500}},
      {"to silence and back", 0.0f, {600, 3}},
      {"", 1.0f, {479, 2, 4000}},
  };
  model m;
  std::vector<float> out, want;
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    audio::setvolume(s.volume);
    for (int frames : s.passes) {
      SCOPED_TRACE(frames);
      // What the sources will add, from where they stand now.
      want.assign((size_t)frames * 2, 0.0f);
      for (cycle* c : {&a, &b})
        for (size_t i = 0, at = c->at; i < want.size(); ++i, at = (at + 1) % c->samples.size()) want[i] += c->samples[at];
      float pl = 0, pr = 0;
      m.pass(want, s.volume, pl, pr);
      out.assign(want.size() + 2, 12345.0f);
      // Each pass's peak is stamped with the moment it was made: no two passes in one microsecond.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      audio::mix(out.data(), frames);
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(samebits(out[i], want[i])) << "sample " << i << ": " << out[i] << ", not " << want[i];
      EXPECT_EQ(out[want.size()], 12345.0f) << "written past the pass";
      float l = -1, r = -1;
      audio::peaks(l, r);
      EXPECT_TRUE(samebits(l, pl) && samebits(r, pr)) << l << " " << r << ", not " << pl << " " << pr;
    }
  }
  audio::detach(&a);
  audio::detach(&b);
}

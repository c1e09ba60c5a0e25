// The volume, seeks and the MCI engine heard in the capture: a volume set before any sound holds
// for the next file while the levels stay those of the file; seeks on a 300/600/900 Hz staircase
// land in the audio through both engines; with the media engine unbindable, the types MCI also
// plays go there.
#include "playtest.h"

namespace {

// One second each of 300, 600 and 900 Hz.
std::string stair(const char* ext, const char* codec) {
  return tw__fixture(std::string("snd_stair.") + ext,
                     "ffmpeg -nostdin -y -v error -f lavfi -i "
                     "'aevalsrc=0.5*sin(2*PI*if(lt(t\\,1)\\,300\\,if(lt(t\\,2)\\,600\\,900))*t):s=44100:d=3' " +
                         std::string(codec) + " {out}");
}

// The frequency of `frames` frames of the capture from frame `at`.
double hzat(const std::vector<float>& v, int64_t at, int64_t frames) {
  int64_t rises = 0;
  for (int64_t f = at + 1; f < at + frames && (size_t)f * 2 + 1 < v.size(); ++f) {
    const float a = v[(size_t)(f - 1) * 2] + v[(size_t)(f - 1) * 2 + 1], b = v[(size_t)f * 2] + v[(size_t)f * 2 + 1];
    if (a < 0 && b >= 0) ++rises;
  }
  return rises * 48000.0 / (double)frames;
}

// The tones heard, one per 50 ms window from the onset to the end of sound, each the nearest of
// 300, 600 and 900 Hz.
std::vector<int> steps(const std::vector<float>& v) {
  const snd__heard h = snd__listen(v);
  std::vector<int> out;
  for (int64_t at = h.from; at + 2400 <= h.from + h.frames; at += 2400) {
    const double hz = hzat(v, at, 2400);
    out.push_back(hz < 450 ? 300 : hz < 750 ? 600 : 900);
  }
  return out;
}

bool playtoend(int32_t seconds) {
  return SndTest::waitfor([] { return snd__position() >= snd__length() && !snd__seekpending(); }, seconds);
}

class PlayMci : public SndPlay {
 protected:
  PlayMci() { hidemf = true; }
};

// Plays `name` with `act` run once it has started, to its end, and gives what was heard.
template <class F>
std::vector<float> playwith(const std::string& name, int32_t kind, F act) {
  const int64_t from = tw__filesize(snd__capture());
  EXPECT_TRUE(snd__open(name)) << snd__lasterror();
  EXPECT_EQ(snd__enginekind(), kind);
  act();
  EXPECT_TRUE(playtoend(30));
  snd__close();
  return snd__captured(from);
}

// The engine carries a seek out on its next 50 ms tick, and a file that has just started holds its
// first 100 ms of output back for it. A machine too busy to run the tick in time lets audio from
// before the seek through; each case below says when that happened, and is then tried again, so
// that what it checks is always checked with the seek on time.
constexpr int kattempts = 5;

// Both engines take the same seeks.
void staircase(int32_t kind, const std::string& file) {
  ASSERT_FALSE(file.empty());
  const std::string name = plat__pathtowin(file);
  // A seek right after the start: only the audio from 1.5 s on is heard.
  for (int attempt = 1;; ++attempt) {
    const std::vector<float> v = playwith(name, kind, [] {
      ASSERT_TRUE(snd__seek(1500));
      EXPECT_EQ(snd__position(), 1500) << "the target reads back at once";
    });
    const snd__heard h = snd__listen(v);
    ASSERT_GE(h.from, 0);
    if (hzat(v, h.from, 2400) < 450 && attempt < kattempts) continue;  // the start was heard: late
    EXPECT_NEAR(hzat(v, h.from, 14400), 600, 20) << "the first 0.3 s heard are the 600 Hz step";
    EXPECT_NEAR(h.frames / 48.0, 1500, 60) << "from 1.5 s to the end";
    break;
  }

  // A seek while playing: 300 Hz until the seek, then 900 Hz, and never the step in between.
  for (int attempt = 1;; ++attempt) {
    const std::vector<float> v = playwith(name, kind, [] {
      ASSERT_TRUE(SndTest::waitfor([] { return snd__position() >= 400; }, 30));
      ASSERT_TRUE(snd__seek(2500));
      EXPECT_EQ(snd__position(), 2500);
    });
    const std::vector<int> s = steps(v);
    ASSERT_GE(s.size(), 12u);
    size_t changes = 0, sixes = 0, nines = 0;
    for (size_t i = 1; i < s.size(); ++i) changes += s[i] != s[i - 1];
    for (int x : s) sixes += x == 600, nines += x == 900;
    // The tick came only after the 300 Hz step had ended.
    if (sixes > 1 && s.front() == 300 && changes == 2 && attempt < kattempts) continue;
    EXPECT_EQ(s.front(), 300);
    EXPECT_EQ(s.back(), 900);
    EXPECT_LE(sixes, 1u) << "at most the window where the seek fell";
    EXPECT_LE(changes, 2u);
    EXPECT_NEAR((double)nines, 10, 2) << "the half second from 2.5 s";
    break;
  }

  // A seek past the end plays from the last millisecond: the file ends at once.
  for (int attempt = 1;; ++attempt) {
    int32_t len = 0;
    const std::vector<float> v = playwith(name, kind, [&] {
      len = snd__length();
      ASSERT_TRUE(snd__seek(len + 5000));
      EXPECT_EQ(snd__position(), len);
    });
    EXPECT_EQ(snd__position(), len);
    const snd__heard h = snd__listen(v);
    // Some of the start was heard, and then it ended: late.
    if (h.frames >= 48 * 60 && h.frames < 48 * 1000 && attempt < kattempts) continue;
    EXPECT_LT(h.frames, 48 * 60) << "at most a sliver before the seek landed";
    break;
  }
}

}  // namespace

// The volume is set while the device is closed, as before anything has played. The capture keeps
// a device an earlier test opened open: it is let close here, and the capture file starts afresh
// when the device opens again.
TEST_F(SndPlay, AVolumeSetBeforeAnySoundHoldsAndTheLevelsIgnoreIt) {
  SND_REALTIME_ONLY();
  audio::testsetidleclose(200);
  ASSERT_TRUE(SndTest::waitfor([] { return !audio::deviceopen(); }, 10));
  audio::testsetidleclose(3600 * 1000);
  ASSERT_TRUE(snd__setwavevolume(30));
  EXPECT_EQ(snd__wavevolume(), 30);
  double l = 1, r = 1;
  EXPECT_TRUE(snd__peaks(l, r));
  EXPECT_FALSE(audio::deviceopen()) << "volume and level queries leave the device closed";

  const std::string file = snd__typefixture(snd__typerows()[21]);  // wav
  const int64_t from = 0;  // the device opens below: its capture starts there
  ASSERT_TRUE(snd__open(plat__pathtowin(file)));
  double pl = 0, pr = 0;
  ASSERT_TRUE(SndTest::waitfor(
      [&] {
        const int32_t p = snd__position();
        if (p > 500 && p < 1500 && snd__peaks(l, r)) pl = std::max(pl, l), pr = std::max(pr, r);
        return p >= snd__length();
      },
      30));
  snd__close();
  EXPECT_NEAR(pl, 0.5, 0.02) << "levels are taken before the volume";
  EXPECT_NEAR(pr, 0.25, 0.02);
  const snd__heard h = snd__listen(snd__captured(from), 0.01f);
  EXPECT_NEAR(h.left, 0.15, 0.01) << "0.3 of the file's amplitude";
  EXPECT_NEAR(h.right, 0.075, 0.01);
  EXPECT_EQ(snd__wavevolume(), 30) << "the volume never snaps back";
  snd__setwavevolume(100);
}

TEST_F(SndPlay, SeeksLandInTheAudioThroughTheMediaEngine) {
  SND_REALTIME_ONLY();
  staircase(2, stair("mp3", "-c:a libmp3lame -q:a 2 -f mp3"));
}

TEST_F(PlayMci, SeeksLandInTheAudioThroughMci) {
  SND_REALTIME_ONLY();
  staircase(1, stair("wav", "-c:a pcm_s16le -f wav"));
}

TEST_F(PlayMci, TypesBothEnginesPlayGoToMciWithoutTheMediaEngine) {
  SND_REALTIME_ONLY();
  ASSERT_FALSE(snd__mfavailable());
  for (const char* ext : {"wav", "mp3", "wma", "ogg"}) {
    SCOPED_TRACE(ext);
    const snd__typerow* row = nullptr;
    for (auto& r : snd__typerows())
      if (std::string(r.ext) == ext) row = &r;
    const std::string file = snd__typefixture(*row);
    const int64_t from = tw__filesize(snd__capture());
    const bool ok = snd__open(plat__pathtowin(file));
    if (std::string(ext) == "ogg") {
      EXPECT_FALSE(ok) << "only the media engine plays it";
      continue;
    }
    ASSERT_TRUE(ok) << snd__lasterror();
    EXPECT_EQ(snd__enginekind(), 1);
    EXPECT_EQ(snd__length() % 10, 0);
    ASSERT_TRUE(playtoend(30));
    snd__close();
    const snd__heard h = snd__listen(snd__captured(from));
    EXPECT_NEAR(h.hz, 1000, 30);
    EXPECT_NEAR(h.frames / 48.0, 2000, 90);
  }
}

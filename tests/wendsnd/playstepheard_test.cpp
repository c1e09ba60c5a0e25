// The playlist step over the real front end, heard in the capture: a list of a 300 Hz file, a
// missing file and a 900 Hz file played in "all once" mode is heard as 300 Hz then 900 Hz, the
// missing one skipped with its reason, and playback stops after the last.
#include "playtest.h"
#include "wendgui/control.h"
#include "wendsnd/playstep.h"

namespace {

std::string tone(int hz) {
  return tw__fixture("snd_step" + std::to_string(hz) + ".wav",
                     "ffmpeg -nostdin -y -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*" + std::to_string(hz) +
                         "*t):s=44100:d=0.6' -c:a pcm_s16le -f wav {out}");
}

// A list of names standing in for the list control (the step reaches lists only through its
// interface); never touched by the user.
struct names {
  tbasiccontrol control;
  std::vector<std::string> items;
  int32_t index = 0;
};
names* thelist = nullptr;

class StepHeard : public SndPlay {
 protected:
  snd__stepcontrols saved;
  void SetUp() override {
    SndPlay::SetUp();
    saved = snd__stepcontrolsnow();
    snd__stepcontrols c;
    c.islist = [](tbasiccontrol* x) { return thelist && x == &thelist->control; };
    c.listindex = [](tbasiccontrol*) { return thelist->index; };
    c.listcount = [](tbasiccontrol*) { return (int32_t)thelist->items.size(); };
    c.listvalue = [](tbasiccontrol*, int32_t i) {
      return i >= 0 && i < (int32_t)thelist->items.size() ? thelist->items[(size_t)i] : std::string();
    };
    c.setlistindex = [](tbasiccontrol*, int32_t i) { thelist->index = i; };
    snd__setstepcontrols(c);
  }
  void TearDown() override {
    snd__setstepcontrols(saved);
    thelist = nullptr;
    SndPlay::TearDown();
  }
};

TEST_F(StepHeard, AllOnceModePlaysTheListInOrderAndSkipsAMissingFile) {
  SND_REALTIME_ONLY();
  const std::string low = tone(300), high = tone(900);
  ASSERT_FALSE(low.empty() || high.empty());
  names l;
  const std::string missing = plat__pathtowin(tw__testdir("stepheard") + "/gone.wav");
  l.items = {plat__pathtowin(low), missing, plat__pathtowin(high)};
  thelist = &l;

  bool stopreq = false, startreq = true, playing = false, started = false;
  double percent = -1;
  int32_t pendingms = -1, saved = 0, starts = 0;
  std::string current, error;
  const int64_t from = tw__filesize(snd__capture());
  const bool done = SndTest::waitfor(
      [&] {
        snd__playliststep("wav", snd__modeallonce, 0, stopreq, startreq, playing, started, percent, pendingms, saved,
                          current, nullptr, &l.control, "", nullptr);
        starts += started;
        if (current == missing && !snd__steperror().empty()) error = snd__steperror();
        return current == l.items[2] && !playing && !startreq && !stopreq;
      },
      20);
  ASSERT_TRUE(done) << "still at " << current;
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(error, "File not found");
  EXPECT_EQ(snd__stepfailedopens(), 0);
  EXPECT_FALSE(snd__isplaying());

  // Heard: the low tone, then the high one, each for its 0.6 s.
  const std::vector<float> v = snd__captured(from);
  const snd__heard all = snd__listen(v);
  ASSERT_GE(all.from, 0);
  auto hzat = [&](int64_t at) {
    int64_t rises = 0;
    for (int64_t f = at + 1; f < at + 4800 && (size_t)f * 2 + 1 < v.size(); ++f)
      rises += v[(size_t)(f - 1) * 2] < 0 && v[(size_t)f * 2] >= 0;
    return rises * 10.0;
  };
  EXPECT_NEAR(hzat(all.from + 4800), 300, 20);
  EXPECT_NEAR(hzat(all.from + all.frames - 9600), 900, 20);
  EXPECT_GT(all.frames / 48.0, 1150) << "both files heard whole";
}

}  // namespace

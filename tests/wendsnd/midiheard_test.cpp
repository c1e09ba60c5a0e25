// A song made by csvmidi played by the sequencer on the real synthesizer device, reached through the
// playlist step's "mid" branch, and heard in the capture: each note starts on time and the
// stretches where the song is silent are silent (after the instrument's release).
#include "playtest.h"
#include "wendgui/control.h"
#include "wendsnd/midiseq.h"
#include "wendsnd/playstep.h"

namespace {

// Notes of 250 ms at 0, 1,000 and 2,000 ms (a drawbar organ: held while the key is, with a short release), then the song ends.
std::string song() {
  const std::string dir = tw__testdir("midiheard");
  tw__writeall(dir + "/s.csv",
               "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Program_c, 0, 16\n"
               "1, 0, Note_on_c, 0, 72, 110\n1, 240, Note_off_c, 0, 72, 0\n"
               "1, 960, Note_on_c, 0, 76, 110\n1, 1200, Note_off_c, 0, 76, 0\n"
               "1, 1920, Note_on_c, 0, 79, 110\n1, 2160, Note_off_c, 0, 79, 0\n1, 2160, End_track\n"
               "0, 0, End_of_file\n");
  if (!tw__run("csvmidi " + dir + "/s.csv " + dir + "/s.mid")) return "";
  return dir + "/s.mid";
}

tbasiccontrol* thelist = nullptr;
std::string theitem;

class MidiHeard : public SndPlay {
 protected:
  snd__stepcontrols saved;
  void SetUp() override {
    SndPlay::SetUp();
    saved = snd__stepcontrolsnow();
    snd__stepcontrols c;
    c.islist = [](tbasiccontrol* x) { return x == thelist; };
    c.listindex = [](tbasiccontrol*) { return int32_t{0}; };
    c.listcount = [](tbasiccontrol*) { return int32_t{1}; };
    c.listvalue = [](tbasiccontrol*, int32_t i) { return i == 0 ? theitem : std::string(); };
    c.setlistindex = [](tbasiccontrol*, int32_t) {};
    snd__setstepcontrols(c);
  }
  void TearDown() override {
    snd__setstepcontrols(saved);
    thelist = nullptr;
    SndPlay::TearDown();
  }
};

}  // namespace

TEST_F(MidiHeard, ASongFromTheListIsHeardNoteByNote) {
  SND_REALTIME_ONLY();
  if (win____midiOutGetNumDevs() == 0) GTEST_SKIP() << "no synthesizer or sound font installed";
  const std::string file = song();
  if (file.empty()) GTEST_SKIP() << "csvmidi is not installed";
  tbasiccontrol list;
  thelist = &list;
  theitem = plat__pathtowin(file);

  // One play of the list: the capture from its start, and where the capture was when each note was
  // due. The synthesizer keeps the song's spacing while its device lags a little, but a loaded
  // machine's device can stall, and the capture then holds less than the time that passed: such a
  // run says so and the song plays again (three tries).
  int64_t from = 0, dueat[3] = {-1, -1, -1};
  for (int attempt = 1;; ++attempt) {
    bool stopreq = false, startreq = true, playing = false, started = false;
    double percent = -1;
    int32_t pendingms = -1, saved = 0, starts = 0;
    std::string current;
    ASSERT_TRUE(SndTest::waitfor([] { return !snd__midiisopen(); }, 30)) << "the last play has stopped";
    from = tw__filesize(snd__capture());
    std::fill(std::begin(dueat), std::end(dueat), -1);
    const bool done = SndTest::waitfor(
        [&] {
          snd__playliststep("mid", snd__modeonce, 0, stopreq, startreq, playing, started, percent, pendingms, saved,
                            current, nullptr, &list, "", nullptr);
          starts += started;
          const int32_t p = snd__midiposition();
          for (int k = 0; k < 3; ++k)
            if (dueat[k] < 0 && snd__midiisopen() && p >= 1000 * k) dueat[k] = tw__filesize(snd__capture());
          return starts == 1 && !playing && !startreq;
        },
        30);
    ASSERT_TRUE(done);
    EXPECT_EQ(snd__midilength(), 2250);
    EXPECT_EQ(current, theitem);
    const double heard = (double)(dueat[2] - dueat[0]) / (2 * sizeof(float)) / 48.0;
    if (heard > 1800 || attempt == 3) break;
    std::printf("the device wrote %.0f ms of the song's first 2,000: played again\n", heard);
  }

  // The capture in 5 ms blocks: the loudest sample of each.
  const std::vector<float> v = snd__captured(from, 1.0);
  constexpr size_t kblock = 240;
  std::vector<float> level;
  for (size_t i = 0; i + 2 * kblock <= v.size(); i += 2 * kblock) {
    float m = 0;
    for (size_t j = i; j < i + 2 * kblock; ++j) m = std::max(m, std::fabs(v[j]));
    level.push_back(m);
  }
  // Onsets: the first block of sound after at least 100 ms of quiet, when loud within 50 ms.
  std::vector<size_t> onsets;
  size_t quiet = 20;
  for (size_t b = 0; b < level.size(); ++b) {
    if (level[b] >= 0.002f && quiet >= 20 &&
        *std::max_element(level.begin() + b, level.begin() + std::min(b + 10, level.size())) > 0.02f)
      onsets.push_back(b);
    quiet = level[b] < 0.002f ? quiet + 1 : 0;
  }
  if (onsets.size() != 3u)
    for (size_t b = 0; b < level.size(); b += 4) std::printf("%zu:%.3f%c", b * 5, level[b], b % 64 == 60 ? '\n' : ' ');
  ASSERT_EQ(onsets.size(), 3u) << "three notes, silence between them";
  for (size_t i = 1; i < 3; ++i)
    EXPECT_NEAR((double)(onsets[i] - onsets[0]) * 5, 1000.0 * i, 50) << "note " << i << " starts on time";
  // Each note sounds for its 250 ms, and its release is over 150 ms later: silence until the next.
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = onsets[i], next = i < 2 ? onsets[i + 1] : level.size();
    float held = 1, after = 0;
    for (size_t b = at + 4; b < at + 45 && b < level.size(); ++b) held = std::min(held, level[b]);
    for (size_t b = at + 80; b + 2 < next; ++b) after = std::max(after, level[b]);
    EXPECT_GT(held, 0.005f) << "note " << i << " is held";
    EXPECT_LT(after, 0.002f) << "note " << i << " is over 400 ms after it began";
    EXPECT_GT(next - at, 100u) << "a stretch of silence follows note " << i;
  }
  std::printf("onsets at %zu, %zu, %zu ms of the capture\n", onsets[0] * 5, onsets[1] * 5, onsets[2] * 5);
}

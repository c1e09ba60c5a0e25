// The silence between the tracks of a list that plays through, measured in what the player object
// put out, in this process. The test is the output device: it takes the mixer's passes of 1024
// frames one after another, and before each pass runs the program's loop up to the fake clock's
// time of that pass. Time is then the count of frames taken, as a real output keeps it, and what
// the capture holds follows from the program's logic alone, however loaded the machine: the
// mixer waits for a decoder that the load held back instead of playing a gap.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_core.h"
#include "platform/core/pathmap.h"
#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "wendctl/ctltest.h"
#include "wendctl/menu.h"
#include "wendgui/dialogs.h"
#include "wendgui/timers.h"
#include "wendio/iohooks.h"
#include "wendshell/storage.h"
#include "wendsnd/playstep.h"
#include "wendsnd/sound.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t krate = 48000;
constexpr int32_t kpass = 1024;  // frames the output takes at a time, as the disk driver does

// Tones of the list in play order: its file, frequency and length; made by sox at test time.
struct tone {
  const char* name;
  int32_t hz;
  int32_t rate;
  double seconds;
};
constexpr tone ktones[] = {
    {"a.wav", 300, 44100, 0.70}, {"b.flac", 450, 44100, 0.55}, {"c.wav", 600, 48000, 0.63},
    {"d.flac", 750, 48000, 0.80}, {"e.wav", 900, 22050, 0.51}, {"f.flac", 1050, 96000, 0.66},
};

// A stretch of the capture where something sounds: where it starts, its length and its frequency
// (from the left side's rises through zero), all in frames.
struct sounded {
  int64_t from = 0, frames = 0;
  double hz = 0;
};

// Splits the capture into what sounds and the silences between, a silence being at least half a
// millisecond of samples below 0.001 on both sides (a tone of 0.5 passes below that for one frame
// at most where it crosses zero).
std::vector<sounded> soundsin(const std::vector<float>& v) {
  std::vector<sounded> out;
  const int64_t frames = (int64_t)v.size() / 2, quiet = krate / 2000;
  auto loud = [&](int64_t f) { return std::fabs(v[2 * f]) >= 0.001f || std::fabs(v[2 * f + 1]) >= 0.001f; };
  int64_t f = 0;
  while (f < frames) {
    if (!loud(f)) {
      ++f;
      continue;
    }
    int64_t end = f, still = 0;
    for (int64_t g = f; g < frames && still < quiet; ++g) {
      if (loud(g)) {
        end = g + 1;
        still = 0;
      } else {
        ++still;
      }
    }
    int64_t rises = 0;
    for (int64_t g = f + 1; g < end; ++g) rises += v[2 * (g - 1)] < 0 && v[2 * g] >= 0;
    out.push_back({f, end - f, rises * (double)krate / (double)(end - f)});
    f = end;
  }
  return out;
}

class TrackGap : public CtlTest {
 protected:
  tapp* app = nullptr;
  fs::path music;
  std::string oldhome;
  io__hooks savedio;
  gui__dialogseam saveddialogs;
  std::vector<float> capture;
  int64_t t0 = 0;  // the fake clock's time of the output's first pass

  static void SetUpTestSuite() {
    // This process's output is the test itself, from before anything plays.
    ASSERT_TRUE(audio::startoffline(krate));
    audio::testwaitforstreams(true);
  }
  void SetUp() override {
    CtlTest::SetUp();
    const char* h = std::getenv("HOME");
    oldhome = h ? h : "";
    const fs::path dir = tw__testdir("trackgap");
    fs::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    saveddialogs = gui__dialogs();
    gui__dialogseam d = saveddialogs;
    d.showmessagefull = [](tbasicsystem*, const std::string&, const std::string&, bool, int32_t, int32_t, int32_t,
                           const std::string&, bool) { return true; };
    gui__setdialogseam(d);
    snd__testreset();
    snd__start();
    win____CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the program's start does
    savedio = io__gethooks();
    io__hooks io = savedio;
    io.storagefolder = [](const std::string& sub, std::string& path) { app__storagefolder(sub, path); };
    io__sethooks(io);
    music = dir / "music";
    fs::create_directories(music);
  }
  void TearDown() override {
    if (app) {
      tw__setapp(nullptr);
      obj__freeandnil(app);
    }
    io__sethooks(savedio);
    gui__setdialogseam(saveddialogs);
    if (oldhome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", oldhome.c_str(), 1);
    snd__stop();
    snd__testreset();
    win____CoUninitialize();
    CtlTest::TearDown();
  }
  // The program's loop up to `until` on the fake clock: each turn at the time the timer table
  // names, as the real loop waits for it.
  void loopuntil(int64_t until) {
    pump();
    for (;;) {
      const int64_t next = std::max(gui__timerturn(), clockms + 1);
      if (next > until) break;
      advance(next - clockms);
      gui__runtimers();
      pump();
    }
    if (until > clockms) advance(until - clockms);
  }
  // A sound file made by sox in the music folder: `format` before the name, `effects` after.
  std::string make(const std::string& name, const std::string& format, const std::string& effects) {
    const fs::path p = music / name;
    const std::string cmd = "sox -n " + format + " '" + p.string() + "' " + effects + " 2>&1";
    EXPECT_EQ(tw__capture(cmd), "") << cmd;
    return p.string();
  }
  // The player with `keys` on its playlist page, the list holding `files`, the first selected,
  // and left alone long enough that the step may move the selection at each end; the output's
  // first pass comes now.
  void start(const std::string& keys, const std::vector<std::string>& files) {
    tstr8* store = str__newtext("autoplay: 0\nshow.list: 1\nshowbars: 1\n" + keys);
    gui__prgstore()->clear();
    gui__prgstore()->fromtext(store);
    str__free(store);
    app = new tapp();
    tw__setapp(app);
    app->createwith();
    std::string list;
    for (const std::string& f : files) list += plat__pathtowin(f) + "\r\n";
    tstr8* text = str__newtext(list);
    ASSERT_TRUE(app->playlist->loadm3u(text, 0, "", true));
    str__free(text);
    ASSERT_EQ(app->list->count, (int32_t)files.size());
    app->list->setitemindex(0);
    loopuntil(clockms + 2500);
    t0 = clockms;
  }
  // Stops and frees the player, and empties the capture, for another start.
  void finish() {
    if (app) {
      app->command(nullptr, "stop");
      loopuntil(clockms + 500);
      tw__setapp(nullptr);
      obj__freeandnil(app);
    }
    capture.clear();
  }
  // One pass of the output at the fake clock's time for the frames taken so far.
  void pass() {
    const int64_t taken = (int64_t)capture.size() / 2;
    loopuntil(t0 + taken * 1000 / krate);
    const size_t at = capture.size();
    capture.resize(at + 2 * kpass);
    audio::mix(capture.data() + at, kpass);
  }
};

TEST_F(TrackGap, TheTracksOfAListFollowEachOtherWithinSixtyMilliseconds) {
  std::vector<std::string> files;
  for (const tone& t : ktones)
    files.push_back(make(t.name, "-r " + std::to_string(t.rate) + " -c 2", "synth " + std::to_string(t.seconds) +
                                                                             " sine " + std::to_string(t.hz) + " vol 0.5"));
  start("mode: 3\n", files);
  app->command(nullptr, "play");
  while (capture.size() < (size_t)2 * krate * 20 && (app->playing || app->playrequest)) pass();
  for (int32_t i = 0; i < 20; ++i) pass();  // the last tone's end, and silence after it
  EXPECT_FALSE(app->playing) << "All Once stops after the last file";

  const std::vector<sounded> heard = soundsin(capture);
  std::string seen;
  for (const sounded& s : heard) {
    char b[64];
    std::snprintf(b, sizeof b, "%.0f Hz %.1f ms at %.1f ms; ", s.hz, s.frames * 1000.0 / krate, s.from * 1000.0 / krate);
    seen += b;
  }
  std::printf("heard: %s\n", seen.c_str());
  ASSERT_EQ(heard.size(), std::size(ktones)) << seen;
  double widest = 0;
  for (size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(ktones[i].name);
    EXPECT_NEAR(heard[i].hz, ktones[i].hz, ktones[i].hz * 0.01);
    // Every file whole (its resampled edges may lose or gain a frame or two).
    EXPECT_NEAR((double)heard[i].frames, ktones[i].seconds * krate, 4.0);
    if (i == 0) continue;
    const double gap = (heard[i].from - heard[i - 1].from - heard[i - 1].frames) * 1000.0 / krate;
    widest = std::max(widest, gap);
    EXPECT_LE(gap, 60.0) << "silence before it, in ms";
  }
  std::printf("widest silence between two tracks: %.1f ms\n", widest);
}

// Stop, then Play: the file goes on from where it stopped, nothing of its start heard, and at the
// pass after the one that opened it (the move to the resume point follows the open at once, and
// ends the wait the start keeps for it).
TEST_F(TrackGap, PlayAfterStopGoesOnFromWhereItStoppedAtOnce) {
  const std::string file = make("noise.wav", "-r 48000 -c 2 -b 16", "synth 3 whitenoise vol 0.5");
  const std::string raw = file + ".f32";
  ASSERT_EQ(tw__capture("ffmpeg -nostdin -v error -y -i '" + file + "' -f f32le -ac 2 -ar 48000 '" + raw + "' 2>&1"), "");
  const std::string bytes = tw__readall(raw);
  std::vector<float> ref(bytes.size() / sizeof(float));
  std::memcpy(ref.data(), bytes.data(), ref.size() * sizeof(float));
  ASSERT_NO_FATAL_FAILURE(start("mode: 0\n", {file}));
  app->command(nullptr, "play");
  while (capture.size() < (size_t)2 * krate * 12 / 10) pass();
  app->command(nullptr, "stop");
  for (int32_t i = 0; i < 25; ++i) pass();
  ASSERT_FALSE(app->playing);
  const int64_t stoppedat = app->savedposition;
  ASSERT_GT(stoppedat, 300);
  app->command(nullptr, "play");
  int64_t opened = -1;  // the first pass after the one whose loop opened the file
  while (capture.size() < (size_t)2 * krate * 3) {
    pass();
    if (opened < 0 && app->playing) opened = (int64_t)capture.size() / 2 - kpass;
  }
  ASSERT_GE(opened, 0) << "never resumed";
  int64_t onset = opened;
  while (onset < (int64_t)capture.size() / 2 && capture[2 * onset] == 0 && capture[2 * onset + 1] == 0) ++onset;
  EXPECT_LT(onset - opened, kpass) << "frames of silence after the open";
  const int64_t from = stoppedat * krate / 1000, frames = krate / 2;
  ASSERT_LE((size_t)2 * (from + frames), ref.size());
  ASSERT_LE((size_t)2 * (onset + frames), capture.size());
  int64_t same = 0;
  while (same < frames && capture[2 * (onset + same)] == ref[2 * (from + same)] &&
         capture[2 * (onset + same) + 1] == ref[2 * (from + same) + 1])
    ++same;
  EXPECT_EQ(same, frames) << "the file from " << stoppedat << " ms on";
}

// What a mode plays, in the order heard: stretches of one tone, told apart where the silence
// between them is 60 ms or more or where the tone changes (a track cut at the intro's end is
// followed by the next without a silence), each with its length in seconds; a stretch starts at
// the first rise through zero of its tone, so its edges are within a period of the truth. The
// widest silence between two stretches, in seconds.
struct stretch {
  int32_t hz;
  double seconds;
};

std::vector<stretch> stretchesin(const std::vector<float>& v, double& widestgap) {
  std::vector<stretch> out;
  widestgap = 0;
  int64_t lastend = -1;  // frame after the last sound
  int32_t lasthz = 0;
  for (const sounded& run : soundsin(v)) {
    const double gap = lastend < 0 ? 0 : (run.from - lastend) / (double)krate;
    if (lastend >= 0) widestgap = std::max(widestgap, gap);
    // The tone of each period: rises of the left side through zero, the tones being multiples of
    // 110 Hz; a change counts when two periods in a row agree on the new tone.
    std::vector<std::pair<int64_t, int32_t>> periods;  // start frame, tone
    int64_t rise = -1;
    for (int64_t f = run.from + 1; f < run.from + run.frames; ++f)
      if (v[2 * (f - 1)] < 0 && v[2 * f] >= 0) {
        if (rise >= 0) periods.push_back({rise, (int32_t)std::lround(krate / (double)(f - rise) / 110.0) * 110});
        rise = f;
      }
    int64_t segfrom = run.from;
    int32_t hz = periods.empty() ? 0 : periods[0].second;
    auto close = [&](int64_t to) {
      const double seconds = (to - segfrom) / (double)krate;
      if (!out.empty() && hz == lasthz && (segfrom != run.from || gap < 0.06))
        out.back().seconds += (segfrom == run.from ? gap : 0) + seconds;
      else
        out.push_back({hz, seconds});
      lasthz = hz;
    };
    for (size_t i = 1; i + 1 < periods.size(); ++i)
      if (periods[i].second != hz && periods[i + 1].second == periods[i].second) {
        close(periods[i].first);
        segfrom = periods[i].first;
        hz = periods[i].second;
      }
    close(run.from + run.frames);
    lastend = run.from + run.frames;
  }
  return out;
}

// Every playback mode and the intro limit on a list of three tones of 2.5 s, ten seconds of each:
// the tones in the order the mode gives them, each whole (or cut at the intro's 2 s, the first
// too), the silences between them under 60 ms, and the player stopped where the mode ends.
TEST_F(TrackGap, EveryModeAndTheIntroPlayTheListInOrder) {
  const std::vector<std::string> files = {make("a3.wav", "-r 44100 -c 2", "synth 2.5 sine 440 vol 0.5"),
                                          make("b3.flac", "-r 48000 -c 2", "synth 2.5 sine 660 vol 0.5"),
                                          make("c3.wav", "-r 22050 -c 2", "synth 2.5 sine 880 vol 0.5")};
  const struct {
    const char* keys;
    std::vector<stretch> heard;  // the last one may be cut short by the end of the ten seconds
    bool stops;
  } modes[] = {
      {"mode: 0\n", {{440, 2.5}}, true},
      {"mode: 1\n", {{440, 9.5}}, false},
      {"mode: 2\n", {{440, 2.5}, {660, 2.5}, {880, 2.5}, {440, 2.0}}, false},
      {"mode: 3\n", {{440, 2.5}, {660, 2.5}, {880, 2.5}}, true},
      {"mode: 2\nintro: 1\n", {{440, 2.0}, {660, 2.0}, {880, 2.0}, {440, 2.0}, {660, 1.5}}, false},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.keys);
    ASSERT_NO_FATAL_FAILURE(start(m.keys, files));
    app->command(nullptr, "play");
    while (capture.size() < (size_t)2 * krate * 10) pass();
    EXPECT_EQ(app->playing, !m.stops);
    double widest = 0;
    const std::vector<stretch> heard = stretchesin(capture, widest);
    std::string seen;
    for (const stretch& h : heard) seen += std::to_string(h.hz) + " for " + std::to_string(h.seconds) + " s; ";
    std::printf("%s\n", seen.c_str());
    ASSERT_EQ(heard.size(), m.heard.size()) << seen;
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].hz, m.heard[i].hz) << seen;
      if (i + 1 < heard.size() || m.stops) {
        // Whole, or cut within two passes after the intro's end (give or take a period).
        EXPECT_GE(heard[i].seconds, m.heard[i].seconds - 0.003) << seen;
        EXPECT_LE(heard[i].seconds, m.heard[i].seconds + (m.heard[i].seconds < 2.5 ? 0.046 : 0.003)) << seen;
      } else {
        EXPECT_GE(heard[i].seconds, m.heard[i].seconds) << seen;  // the last, still playing
      }
    }
    EXPECT_LE(widest, m.heard.size() > 1 ? 0.06 : 1e9) << seen;
    finish();
  }
}

}  // namespace

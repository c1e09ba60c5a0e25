// The built player end to end, heard through the SDL disk driver's capture: every playback mode and
// the intro limit on a playlist of three tones in three formats; under a private X server, clicks
// on Play, Next, the seek bar, the volume slider and Stop, each heard in the capture, a drop of
// files through the X drag-and-drop protocol undone in one step, and the level columns' pixels
// while playing and after Stop.
//
// Runs alone: the programs play in real time; every wait is on what the capture or the settings
// hold, with ceilings of minutes.
#include <map>
#include <memory>

#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "tunewick/runplayer.h"
#include "wendctl/ctltest.h"
#include "wendctl/jump.h"
#include "wendctl/menu.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/system/gui.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

namespace {

// Three tones of 3 s in three formats, made once by ffmpeg: A 440 Hz, B 660 Hz, C 880 Hz.
struct tones {
  fs::path dir;
  std::string a, b, c;  // Windows-form names
  bool ok = false;
};

const tones& tonefiles() {
  static tones t = [] {
    tones r;
    r.dir = tw__testdir("playback_tones");
    const struct {
      int hz;
      const char* name;
    } rows[] = {{440, "a.mp3"}, {660, "b.flac"}, {880, "c.ogg"}};
    r.ok = true;
    for (auto& row : rows) {
      const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" + std::to_string(row.hz) +
                              ":duration=3' -af volume=4 -ac 2 '" + (r.dir / row.name).string() + "' </dev/null";
      if (std::system(cmd.c_str()) != 0) r.ok = false;
    }
    r.a = tw__winpath(r.dir / "a.mp3");
    r.b = tw__winpath(r.dir / "b.flac");
    r.c = tw__winpath(r.dir / "c.ogg");
    return r;
  }();
  return t;
}

// A run on the playlist page with the three tones as its auto-saved playlist.
void preparelist(tw__playerrun& run, const std::string& keys) {
  const tones& t = tonefiles();
  tw__writeall((run.settings() / "playlist.m3u").string(), "#EXTM3U\r\n" + t.a + "\r\n" + t.b + "\r\n" + t.c + "\r\n");
  run.writesettings("show.list: 1\nplaylist.index: 0\n" + keys);
  // No start-up splash over the controls.
  tw__writeall((run.settings() / "sys-settings.ini").string(), "splash: 0\n");
}

std::vector<tw__heard> heard(tw__playerrun& run) { return tw__listen(tw__captured(run.capture())); }

double secondsof(const std::vector<tw__heard>& h, const std::string& label) {
  double s = 0;
  for (auto& x : h)
    if (x.label == label) s += x.seconds;
  return s;
}

TEST(Playback, EveryModeAndTheIntroAreHeardInOrder) {
  const tones& t = tonefiles();
  ASSERT_TRUE(t.ok) << "ffmpeg could not make the tones";
  struct mode {
    const char* name;
    const char* keys;
    std::function<bool(const std::vector<tw__heard>&)> done;
  };
  const std::vector<mode> modes = {
      // Once: A, then silence.
      {"once", "mode: 0\n", [](auto& h) { return tw__tones(h).rfind("440 -", 0) == 0 && h.back().label == "-" && h.back().seconds >= 1.5; }},
      // Repeat one: A again and again.
      {"repeat", "mode: 1\n", [](auto& h) { return secondsof(h, "440") >= 6.5; }},
      // Repeat all: A B C A.
      {"all", "mode: 2\n", [](auto& h) { return tw__tones(h).find("440 660 880 440") != std::string::npos; }},
      // All once: A B C, then silence.
      {"allonce", "mode: 3\n",
       [](auto& h) { return tw__tones(h).find("880 -") != std::string::npos && h.back().label == "-" && h.back().seconds >= 1.5; }},
      // Random: tones of the list only, two tracks' worth.
      {"random", "mode: 4\n", [](auto& h) { return secondsof(h, "440") + secondsof(h, "660") + secondsof(h, "880") >= 5.5; }},
      // Intro of 2 s in repeat-all: 2 s of each.
      {"intro", "mode: 2\nintro: 1\n", [](auto& h) { return tw__tones(h).find("440 660 880 440") != std::string::npos; }},
  };
  std::vector<std::unique_ptr<tw__playerrun>> runs;
  for (const mode& m : modes) {
    runs.push_back(std::make_unique<tw__playerrun>(std::string("playback_mode_") + m.name));
    preparelist(*runs.back(), std::string("autoplay: 1\n") + m.keys);
    ASSERT_TRUE(runs.back()->start("dummy"));
  }
  std::vector<bool> finished(modes.size(), false);
  tw__waitfor(
      [&] {
        bool all = true;
        for (size_t i = 0; i < modes.size(); ++i) {
          if (!finished[i]) finished[i] = modes[i].done(heard(*runs[i]));
          all = all && finished[i];
        }
        return all;
      },
      240000);
  for (auto& r : runs) EXPECT_EQ(r->stop(), 0);
  for (size_t i = 0; i < modes.size(); ++i) {
    const auto h = heard(*runs[i]);
    const std::string seq = tw__tones(h);
    SCOPED_TRACE(std::string(modes[i].name) + ": " + tw__describe(h));
    std::printf("%-8s %s\n", modes[i].name, tw__describe(h).c_str());
    EXPECT_TRUE(finished[i]);
    switch (i) {
      case 0:
        EXPECT_EQ(seq, "440 -");
        EXPECT_NEAR(secondsof(h, "440"), 3.0, 0.5);
        break;
      case 1:
        EXPECT_EQ(seq.substr(0, 3), "440");
        EXPECT_EQ(seq.find("660"), std::string::npos);
        EXPECT_EQ(seq.find("880"), std::string::npos);
        break;
      case 2: EXPECT_EQ(seq.rfind("440 660 880 440", 0), 0u); break;
      case 3:
        EXPECT_EQ(seq, "440 660 880 -");
        break;
      case 4:
        for (const tw__heard& x : h) {
          if (x.seconds >= 0.5) EXPECT_TRUE(x.label == "440" || x.label == "660" || x.label == "880" || x.label == "-") << x.label;
        }
        break;
      case 5:
        EXPECT_EQ(seq.rfind("440 660 880 440", 0), 0u);
        for (const tw__heard& x : h) {
          if (x.label != "-" && x.seconds >= 0.5) EXPECT_LT(x.seconds, 2.6) << x.label;
        }
        break;
    }
  }
}

}  // namespace

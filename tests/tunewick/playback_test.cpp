// The built player end to end, heard through the SDL disk driver's capture: every playback mode and
// the intro limit on a playlist of three tones in three formats; under a private X server, clicks
// on Play, Next, the seek bar, the volume slider and Stop, each heard in the capture, a drop of
// files through the X drag-and-drop protocol undone in one step, and the level columns' pixels
// while playing and after Stop.
//
// Runs alone: the programs play in real time; every wait is on what the capture, the screen or the
// settings hold, with ceilings of minutes. What the machine's load can move (the silence of a
// decoder held back, a step that comes late) is given room here; the exact lengths and silences
// of every mode are held in the player's own process on the output's time (trackgap_test.cpp).
#include <map>
#include <memory>

#include "platform/audio/audio_core.h"
#include "platform/audio/audio_keep.h"
#include "platform/core/testing_files.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "tunewick/playlist.h"
#include "tunewick/playerlayout.h"
#include "tunewick/runplayer.h"
#include "support/xvfb.h"
#include "wendctl/ctltest.h"
#include "wendctl/jump.h"
#include "wendctl/menu.h"
#include "wendctl/slider.h"
#include "wendctl/toolbar.h"
#include "wendgui/gui.h"
#include "wendroot/str.h"
#include "wendroot/vars8.h"

namespace {

// Three tones of 3 s in three formats, made once by ffmpeg: A 440 Hz, B 660 Hz, C 880 Hz.
struct tones {
  fs::path dir;
  std::string a, b, c;  // Windows-form names
  bool ok = false;
};

tones maketones(const std::string& dirname, int seconds) {
    tones r;
    r.dir = tw__testdir(dirname);
    const struct {
      int hz;
      const char* name;
    } rows[] = {{440, "a.mp3"}, {660, "b.flac"}, {880, "c.ogg"}};
    r.ok = true;
    for (auto& row : rows) {
      const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" + std::to_string(row.hz) +
                              ":duration=" + std::to_string(seconds) + "' -af volume=4 -ac 2 '" + (r.dir / row.name).string() + "' </dev/null";
      if (std::system(cmd.c_str()) != 0) r.ok = false;
    }
    r.a = tw__winpath(r.dir / "a.mp3");
    r.b = tw__winpath(r.dir / "b.flac");
    r.c = tw__winpath(r.dir / "c.ogg");
    return r;
}

const tones& tonefiles() {
  static tones t = maketones("playback_tones", 3);
  return t;
}

// Tones long enough that the clicks of the test under X land inside them, however slowly a loaded
// machine takes its screenshots between them.
const tones& longtones() {
  static tones t = maketones("playback_longtones", 20);
  return t;
}

// A run on the playlist page with the three tones as its auto-saved playlist.
void preparelist(tw__playerrun& run, const std::string& keys, const tones& t = tonefiles()) {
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
      // Repeat all on the folder page: A B C A, the wrap passing over the folder's crumbs.
      {"folder", "mode: 2\n", [](auto& h) { return tw__tones(h).find("440 660 880 440") != std::string::npos; }},
  };
  std::vector<std::unique_ptr<tw__playerrun>> runs;
  for (const mode& m : modes) {
    runs.push_back(std::make_unique<tw__playerrun>(std::string("playback_mode_") + m.name));
    preparelist(*runs.back(), std::string("autoplay: 1\n") + m.keys);
    if (std::string(m.name) == "folder")
      runs.back()->writesettings(std::string("autoplay: 1\nshow.list: 0\nfolder: ") + tw__winpath(t.dir) +
                                 "\\\nname: a.mp3\n" + m.keys);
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
        // The whole file and no more (a decoder held back by the load costs a window or two).
        EXPECT_GE(secondsof(h, "440"), 2.0);
        EXPECT_LE(secondsof(h, "440"), 3.3);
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
          if (x.seconds >= 0.5) {
            EXPECT_TRUE(x.label == "440" || x.label == "660" || x.label == "880" || x.label == "-") << x.label;
          }
        }
        break;
      case 6: {
        EXPECT_EQ(seq.rfind("440 660 880 440", 0), 0u);
        // No gap between the tones is longer than a track change on a loaded machine (a row that
        // is no file would cost 2 s of idle list at least).
        bool begun = false;
        for (size_t k = 0; k + 1 < h.size(); ++k) {
          begun = begun || h[k].label != "-";
          if (begun && h[k].label == "-") {
            EXPECT_LT(h[k].seconds, 1.5) << "a gap at " << h[k].start;
          }
        }
        break;
      }
      case 5:
        EXPECT_EQ(seq.rfind("440 660 880 440", 0), 0u);
        // Every track stops short of its 3 s, at the intro's 2 s and whatever a step that comes
        // late on a loaded machine adds, the first too: no late seek restarts it once it is heard.
        for (size_t k = 0; k < h.size(); ++k) {
          if (h[k].label == "-" || h[k].seconds < 0.5) continue;
          EXPECT_LT(h[k].seconds, 2.8) << h[k].label << " at " << h[k].start;
        }
        break;
    }
  }
}

// A run after one that left the volume at 85 % plays at 85 % from its first sound, and leaves the
// kept level as it found it; a run of another copy of the program, with nothing kept, plays at full
// volume.
TEST(Playback, AStartPlaysAtTheVolumeTheLastRunLeft) {
  const tones& t = tonefiles();
  ASSERT_TRUE(t.ok) << "ffmpeg could not make the tones";
  tw__playerrun full("playback_volume_full"), kept("playback_volume_kept");
  preparelist(full, "autoplay: 1\nmode: 1\n");
  preparelist(kept, "autoplay: 1\nmode: 1\n");
  // What the last run of the kept copy left, written by the layer as that run would have.
  plat__testsetexepath((kept.dir / "tunewick").string());
  audio::testsetvolumestate((kept.home() / ".local" / "state").string());
  audio::setvolume(0.85f);
  audio::testflushvolume();
  const std::string file = audio::keptvolumefile();
  const std::string left = tw__readall(file);
  audio::testsetvolumestate("");
  plat__testsetexepath("");
  audio::setvolume(1.0f);
  ASSERT_NE(left.find("volume 0.85\n"), std::string::npos) << left;

  ASSERT_TRUE(full.start("dummy"));
  ASSERT_TRUE(kept.start("dummy"));
  EXPECT_TRUE(tw__waitfor([&] { return secondsof(heard(full), "440") >= 1.5 && secondsof(heard(kept), "440") >= 1.5; },
                          120000))
      << tw__describe(heard(full)) << " / " << tw__describe(heard(kept));
  EXPECT_EQ(full.stop(), 0);
  EXPECT_EQ(kept.stop(), 0);
  // The loudest tenth of a second of each: a start at full volume that only then fell would show.
  auto loudest = [](const fs::path& capture) {
    const std::vector<float> v = tw__captured(capture);
    double top = 0;
    for (size_t at = 0; at + 2 * 4800 <= v.size(); at += 2 * 4800) {
      double sum = 0;
      for (size_t i = at; i < at + 2 * 4800; i += 2) sum += (double)v[i] * v[i];
      top = std::max(top, std::sqrt(sum / 4800));
    }
    return top;
  };
  const double f = loudest(full.capture()), k = loudest(kept.capture());
  ASSERT_GT(f, 0.1);
  EXPECT_NEAR(k / f, 0.85, 0.01) << f << " " << k;
  EXPECT_EQ(tw__readall(file), left) << "the run changed what was kept";
}

// ---- under a private X server ------------------------------------------------------------------------

// Where the player's controls are, in window-client pixels: the same window laid out in this process
// at the program's design size with the same settings and fonts.
struct layout {
  tpoint play, next, stop, undo;
  tarea jump, volumetrack, leftbars, rightbars, list;
};

class PlayerX : public PlayerLayoutTest {
 protected:
  layout measure() {
    layout l;
    tapp* app = layoutplayer();
    tbasictoolbar* head = dynamic_cast<tbasicscroll*>(app->system->mainwindow())->toolbar_;
    auto item = [](tbasictoolbar* b, const char* code) { return buttonat(b, code); };
    l.play = item(head, "play");
    l.next = item(head, "next");
    l.stop = item(head, "stop");
    l.undo = item(app->listbar, "list.undo");
    l.jump = app->jump->area;
    const tarea& tr = app->volume->trackarea;
    l.volumetrack = tarea{app->volume->area.left + tr.left, app->volume->area.top + tr.top,
                          app->volume->area.left + tr.right, app->volume->area.top + tr.bottom};
    l.leftbars = app->leftbars->area;
    l.rightbars = app->rightbars->area;
    l.list = app->list->area;
    freeplayer(app);
    return l;
  }
};

// A private X server with a screen the player's window fits; its display number, or -1.
struct xserver {
  int display = -1;
  std::unique_ptr<tw__started> server = tw__xvfb({"1920x1080x24"}, display);
  std::string env() const { return "DISPLAY=:" + std::to_string(display); }
};

std::string xrun(const xserver& x, const std::string& cmd) { return tw__capture(x.env() + " " + cmd + " 2>/dev/null"); }

// Pixels of a window-client area in a screenshot that differ from the area's top row (the empty
// part of a level column), inside a margin that leaves its border out.
int64_t levelpixels(const std::string& rgb, int32_t wx, int32_t wy, const tarea& a) {
  const int32_t sw = 1920, m = 6;
  if ((int64_t)rgb.size() < (int64_t)sw * 1080 * 3) return -1;
  auto px = [&](int32_t x, int32_t y) {
    const unsigned char* p = (const unsigned char*)rgb.data() + ((int64_t)(wy + y) * sw + wx + x) * 3;
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
  };
  const int32_t cx = (a.left + a.right) / 2;
  const uint32_t empty = px(cx, a.top + m);
  int64_t n = 0;
  for (int32_t y = a.top + m; y <= a.bottom - m; ++y)
    for (int32_t x = a.left + m; x <= a.right - m; ++x)
      if (px(x, y) != empty) ++n;
  return n;
}

}  // namespace

// The drag source sends its names through the X drag-and-drop protocol; X's names come last, after
// every other header, so that its macros cannot reach them.
#include "tunewick/xdnd.h"

namespace {

TEST_F(PlayerX, ClicksADropAndTheLevelColumnsAreHeardAndSeen) {
  const tones& t = longtones();
  ASSERT_TRUE(t.ok);
  const layout l = measure();
  xserver x;
  ASSERT_GE(x.display, 0) << "no X server";
  tw__playerrun run("playback_x");
  preparelist(run, "autoplay: 0\nmode: 2\nlist.showlinks: 1\n", t);
  ASSERT_TRUE(run.start("x11", {x.env()}));
  // The window, then the first autosave: the player is up.
  std::string win;
  ASSERT_TRUE(tw__waitfor([&] { return !(win = xrun(x, "xdotool search --name '^Tunewick$'")).empty(); }, 120000));
  win = win.substr(0, win.find('\n'));
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
  const std::string geo = xrun(x, "xdotool getwindowgeometry --shell " + win);
  auto field = [&](const char* k) {
    const size_t p = geo.find(std::string(k) + "=");
    return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
  };
  const int32_t wx = field("X"), wy = field("Y");
  ASSERT_GE(wx, 0) << geo;
  const fs::path shots = fs::path(tw__builddir()) / "testdata" / "player";
  fs::create_directories(shots);
  auto click = [&](int32_t cx, int32_t cy) {
    xrun(x, "xdotool mousemove " + std::to_string(wx + cx) + " " + std::to_string(wy + cy) + " click 1");
  };
  auto screen = [&]() {
    const fs::path raw = run.dir / "screen.rgb";
    xrun(x, "import -window root -depth 8 rgb:" + raw.string());
    return tw__readall(raw.string());
  };
  auto heardnow = [&] { return heard(run); };
  auto lasttone = [&](const char* label, double seconds) {
    const auto h = heardnow();
    return !h.empty() && h.back().label == label && h.back().seconds >= seconds;
  };

  // The first frame on the screen: the header's pixels are no longer black.
  ASSERT_TRUE(tw__waitfor(
      [&] {
        const std::string s = screen();
        int32_t lit = 0;
        for (int32_t xx = 0; xx < 1500 && (int64_t)s.size() >= 1920 * 1080 * 3; xx += 10) {
          const size_t o = ((size_t)(wy + 20) * 1920 + wx + xx) * 3;
          if (s[o] || s[o + 1] || s[o + 2]) ++lit;
        }
        return lit > 20;
      },
      60000));
  std::printf("window %d,%d; play %d,%d next %d,%d stop %d,%d undo %d,%d\n", wx, wy, l.play.x, l.play.y, l.next.x,
              l.next.y, l.stop.x, l.stop.y, l.undo.x, l.undo.y);
  xrun(x, "import -window root " + (shots / "player_start.png").string());
  // Play: A is heard; both level columns fill (on a screen taken while the sound was not held
  // back by the load).
  click(l.play.x, l.play.y);
  ASSERT_TRUE(tw__waitfor([&] { return secondsof(heardnow(), "440") >= 1.0; }, 60000)) << tw__describe(heardnow());
  const int64_t columnpixels = (int64_t)(l.leftbars.right - l.leftbars.left - 11) * (l.leftbars.bottom - l.leftbars.top - 11);
  int64_t leftfill = 0, rightfill = 0;
  EXPECT_TRUE(tw__waitfor(
      [&] {
        const std::string playing = screen();
        leftfill = levelpixels(playing, wx, wy, l.leftbars);
        rightfill = levelpixels(playing, wx, wy, l.rightbars);
        return leftfill > columnpixels / 5 && rightfill > columnpixels / 5;
      },
      20000))
      << "level columns while playing: " << leftfill << " and " << rightfill << " of " << columnpixels;
  xrun(x, "import -window " + win + " " + (shots / "player_playing.png").string());
  std::printf("level pixels %lld / %lld of %lld; columns %d..%d and %d..%d\n", (long long)leftfill, (long long)rightfill,
              (long long)columnpixels, l.leftbars.left, l.leftbars.right, l.rightbars.left, l.rightbars.right);

  // Next: B, cutting A short of its 20 s.
  click(l.next.x, l.next.y);
  ASSERT_TRUE(tw__waitfor([&] { return lasttone("660", 0.5); }, 60000)) << tw__describe(heardnow());
  EXPECT_LT(secondsof(heardnow(), "440"), 19.0) << tw__describe(heardnow());
  // The seek bar at 80 %: B jumps to 16 s, ends 4 s later, and C follows (repeat all); B is not
  // heard whole.
  click(l.jump.left + (l.jump.right - l.jump.left) * 8 / 10, (l.jump.top + l.jump.bottom) / 2);
  ASSERT_TRUE(tw__waitfor([&] { return lasttone("880", 0.5); }, 60000)) << tw__describe(heardnow());
  EXPECT_LT(secondsof(heardnow(), "660"), 19.0) << tw__describe(heardnow());
  // The volume slider at a quarter: C goes quieter.
  const double loud = heardnow().back().rms;
  {
    // Drags the knob (at the right end for 100 %) to a quarter of the track.
    const int32_t ty = wy + (l.volumetrack.top + l.volumetrack.bottom) / 2;
    xrun(x, "xdotool mousemove " + std::to_string(wx + l.volumetrack.right - 3) + " " + std::to_string(ty) +
                " mousedown 1 mousemove " + std::to_string(wx + l.volumetrack.right - 60) + " " + std::to_string(ty) +
                " mousemove " + std::to_string(wx + l.volumetrack.left + (l.volumetrack.right - l.volumetrack.left) / 4) +
                " " + std::to_string(ty) + " mouseup 1");
  }
  EXPECT_TRUE(tw__waitfor(
      [&] {
        const auto h = heardnow();
        return h.size() >= 2 && h.back().label == "880" && h.back().seconds >= 0.3 && h.back().rms < loud * 0.5;
      },
      60000))
      << tw__describe(heardnow());
  xrun(x, "import -window " + win + " " + (shots / "player_volume.png").string());
  // Stop: silence, and both columns empty.
  click(l.stop.x, l.stop.y);
  ASSERT_TRUE(tw__waitfor([&] { return lasttone("-", 1.0); }, 60000)) << tw__describe(heardnow());
  EXPECT_TRUE(tw__waitfor(
      [&] {
        const std::string s = screen();
        return levelpixels(s, wx, wy, l.leftbars) == 0 && levelpixels(s, wx, wy, l.rightbars) == 0;
      },
      20000))
      << "level columns after Stop";
  xrun(x, "import -window " + win + " " + (shots / "player_stopped.png").string());

  // A drop of two files through the drag-and-drop protocol adds them; one undo removes them. The
  // Undo button, disabled before the drop, is clicked once it is drawn enabled (the player syncs
  // its buttons on their own turn, which may come after the autosave).
  ASSERT_EQ(tw__entriesin(run.settings() / "playlist.m3u"), 3);
  auto undobutton = [&](const std::string& rgb) {
    std::string px;
    for (int32_t y = l.undo.y - 6; y <= l.undo.y + 6; ++y)
      for (int32_t xx = l.undo.x - 12; xx <= l.undo.x + 12; ++xx) {
        const size_t o = ((size_t)(wy + y) * 1920 + wx + xx) * 3;
        if (o + 3 <= rgb.size()) px.append(rgb, o, 3);
      }
    return px;
  };
  const std::string undodisabled = undobutton(screen());
  const std::string uris = "file://" + (t.dir / "a.mp3").string() + "\r\nfile://" + (t.dir / "b.flac").string() + "\r\n";
  EXPECT_TRUE(xdnddrop(":" + std::to_string(x.display), std::strtoul(win.c_str(), nullptr, 10), wx + (l.list.left + l.list.right) / 2,
                       wy + (l.list.top + l.list.bottom) / 2, uris));
  EXPECT_TRUE(tw__waitfor([&] { return tw__entriesin(run.settings() / "playlist.m3u") == 5; }, 60000));
  EXPECT_TRUE(tw__waitfor([&] { return undobutton(screen()) != undodisabled; }, 60000)) << "Undo never enabled";
  click(l.undo.x, l.undo.y);
  EXPECT_TRUE(tw__waitfor([&] { return tw__entriesin(run.settings() / "playlist.m3u") == 3; }, 60000));
  EXPECT_EQ(run.stop(), 0);
  std::printf("heard: %s\n", tw__describe(heardnow()).c_str());
}

}  // namespace

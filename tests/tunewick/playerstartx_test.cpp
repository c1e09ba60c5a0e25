// Runs alone: the built program starts under a private X server and is watched in real time; beside
// other tests under a sanitizer its start stretches to many seconds.
//
// The built player's first start as a user meets it, under a private X server: no folder in the
// settings yet, a music folder in the home folder, and an auto-saved playlist with an entry that
// cannot be loaded.
// The warning about that entry comes up in a message window over the player (Escape closes it), and
// the navigator shows the music folder, which the first save keeps. Screenshots of both go to
// testdata/player in the build tree.
#include <cstring>

#include "support/xvfb.h"
#include "tunewick/runplayer.h"

namespace {

std::string sh(const std::string& cmd) { return tw__capture(cmd + " 2>/dev/null"); }

// The program's window on the root window's RGB bytes (1920 x 1080).
struct tlook {
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::string rgb;
  uint32_t at(int32_t px, int32_t py) const {
    const size_t o = ((size_t)(y + py) * 1920 + x + px) * 3;
    return o + 2 < rgb.size() ? (uint32_t)(uint8_t)rgb[o] << 16 | (uint32_t)(uint8_t)rgb[o + 1] << 8 | (uint8_t)rgb[o + 2]
                              : 0;
  }
  // The share of sampled pixels of a part of the window (fractions of its size) that differ.
  double differs(const tlook& o, double l, double t, double r, double b) const {
    int64_t n = 0, all = 0;
    for (int32_t py = (int32_t)(t * h); py < (int32_t)(b * h); py += 2)
      for (int32_t px = (int32_t)(l * w); px < (int32_t)(r * w); px += 2, ++all) n += at(px, py) != o.at(px, py);
    return all ? (double)n / (double)all : 1;
  }
};

TEST(PlayerStartX, AFirstStartWarnsInAMessageWindowAndShowsTheMusicFolder) {
  if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null"))
    GTEST_SKIP() << "xdotool and ImageMagick are needed (scripts/install-deps.sh)";
  ASSERT_TRUE(tw__startxvfb("1920x1080x24")) << "no X server";
  tw__playerrun run("player_start_x");
  const fs::path musicdir = run.home() / "Music";
  fs::create_directories(musicdir);
  tw__writeall((musicdir / "a440.wav").string(), tw__tonewav(440, 1000));
  tw__writeall((musicdir / "b660.wav").string(), tw__tonewav(660, 3000));
  // The program settings hold no folder: a first start's, with play on start off so that the
  // screen comes to rest. The auto-saved playlist holds a network name, which the playlist refuses.
  run.writesettings("autoplay: 0\n");
  tw__writeall((run.settings() / "playlist.m3u").string(),
               "#EXTM3U\r\n" + tw__winpath(musicdir / "a440.wav") + "\r\nhttp://example.invalid/x.mp3\r\n");
  tw__writeall((run.settings() / "sys-settings.ini").string(), "splash: 0\nhint: 0\n");
  const fs::path shots = fs::path(tw__builddir()) / "testdata" / "player";
  fs::create_directories(shots);
  const fs::path raw = run.dir / "screen.rgb";

  ASSERT_TRUE(run.start("x11"));
  std::string id;
  ASSERT_TRUE(tw__waitfor([&] { return !(id = sh("xdotool search --name '^Tunewick$'")).empty(); }, 120000))
      << "running: " << run.running() << "\n" << tw__readall(run.output().string());
  id = id.substr(0, id.find('\n'));
  tlook win;
  const std::string geo = sh("xdotool getwindowgeometry --shell " + id);
  const auto field = [&](const char* k) {
    const size_t p = geo.find(std::string(k) + "=");
    return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
  };
  win.x = field("X");
  win.y = field("Y");
  win.w = field("WIDTH");
  win.h = field("HEIGHT");
  ASSERT_GT(win.w, 600) << geo;
  ASSERT_GT(win.h, 400) << geo;
  const auto look = [&] {
    tlook l = win;
    sh("import -window root -depth 8 rgb:" + raw.string());
    l.rgb = tw__readall(raw.string());
    return l;
  };
  // The window painted (its header row lit) and then still over two looks a quarter second apart
  // (a message window's countdown aside); the look then.
  const auto settled = [&] {
    tlook last = look(), now;
    bool lit = false;
    EXPECT_TRUE(tw__waitfor(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          now = look();
          int32_t on = 0;
          for (int32_t px = 0; px < win.w; px += 10) on += now.at(px, 20) != 0;
          const bool still = lit && now.differs(last, 0, 0, 1, 1) < 0.001;
          lit = lit || on > 20;
          last = now;
          return still;
        },
        120000))
        << "the window never came to rest";
    return now;
  };
  const auto shot = [&](const std::string& name) {
    sh("import -window root " + (shots / ("startx-" + name + ".png")).string());
  };

  // The warning is up over the player once it runs.
  const tlook warned = settled();
  shot("1-warning");
  EXPECT_TRUE(run.running());
  // Escape closes the message window; the player underneath is left.
  sh("xdotool windowfocus --sync " + id + " key Escape");
  tlook closed;
  EXPECT_TRUE(tw__waitfor(
      [&] {
        closed = settled();
        return closed.differs(warned, 0.3, 0.3, 0.7, 0.7) > 0.05;
      },
      60000))
      << "no message window was closed: the middle of the window stayed as it was";
  shot("2-music-folder");
  // The first save keeps the music folder as the navigator's (its drive written portably).
  const std::string path = tw__winpath(musicdir).substr(1) + "\\\n";
  EXPECT_TRUE(tw__waitfor(
      [&] {
        const std::string t = run.settingstext();
        return t.find("folder: ?" + path) != std::string::npos || t.find("folder: C" + path) != std::string::npos;
      },
      60000))
      << run.settingstext();
  EXPECT_EQ(run.stop(), 0);
  EXPECT_TRUE(fs::exists(run.settings() / "playlist.m3u.bak")) << "the playlist as it was";
  tw__stopxvfb();
}

}  // namespace

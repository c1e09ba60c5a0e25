// The built player's file dialogs under a private X server, driven as a user drives them: the
// playlist's Save As takes a typed name, and its Open loads a playlist another program wrote.
// Screenshots of the dialogs are kept under the build tree.
//
// Runs alone: the program runs in real time; every wait is on what the screen or the program's
// files show, with ceilings of minutes.
#include "support/xvfb.h"
#include "tunewick/playerlayout.h"

namespace {

class DialogsX : public PlayerLayoutTest {
 protected:
  tpoint open{0, 0}, saveas{0, 0};
  // Where the playlist's Open and Save As buttons are.
  void measure() {
    tapp* app = layoutplayer();
    open = buttonat(app->listbar, "list.open");
    saveas = buttonat(app->listbar, "list.saveas");
    freeplayer(app);
  }
};

TEST_F(DialogsX, SaveAsTakesATypedNameAndOpenLoadsAnOutsidePlaylist) {
  measure();
  ASSERT_TRUE(tw__startxvfb("1920x1080x24")) << "no X server";
  tw__playerrun run("dialogs_x");
  const fs::path music = run.dir / "music";
  fs::create_directories(music);
  for (const char* name : {"a.flac", "b.ogg"})
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=1' '" +
                           (music / name).string() + "' </dev/null")
                              .c_str()),
              0);
  tw__writeall((run.settings() / "playlist.m3u").string(), "#EXTM3U\r\n" + tw__winpath(music / "a.flac") + "\r\n");
  run.writesettings("autoplay: 0\nshow.list: 1\nplaylist.index: 0\nlist.showlinks: 1\n");
  tw__writeall((run.settings() / "sys-settings.ini").string(), "splash: 0\n");
  ASSERT_TRUE(run.start("x11"));
  std::string win;
  ASSERT_TRUE(tw__waitfor([&] { return !(win = tw__capture("xdotool search --name '^Tunewick$' 2>/dev/null")).empty(); },
                          120000));
  win = win.substr(0, win.find('\n'));
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
  const std::string geo = tw__capture("xdotool getwindowgeometry --shell " + win);
  auto field = [&](const char* k) {
    const size_t p = geo.find(std::string(k) + "=");
    return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
  };
  const int32_t wx = field("X"), wy = field("Y");
  ASSERT_GE(wx, 0) << geo;
  const fs::path shots = fs::path(tw__builddir()) / "testdata" / "dialogs";
  fs::create_directories(shots);
  auto screen = [&] {
    const fs::path raw = run.dir / "screen.rgb";
    tw__capture("import -window root -depth 8 rgb:" + raw.string());
    return tw__readall(raw.string());
  };
  // The share of the window's middle band (in per cent) that differs between two screens.
  auto differs = [&](const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.size() < (size_t)1920 * 1080 * 3) return 100;
    int64_t differ = 0, all = 0;
    // The band where a centred dialog has its header: the list and the information panel below
    // it are as dark as the dialog's own lists.
    for (int32_t y = wy + 150; y < wy + 176; y += 2)
      for (int32_t x = wx + 340; x < wx + 1160; x += 4, ++all) {
        const size_t o = ((size_t)y * 1920 + x) * 3;
        if (a.compare(o, 3, b, o, 3) != 0) ++differ;
      }
    return (int)(differ * 100 / all);
  };
  // A dialog is up when that band has changed a good deal since `before`.
  auto changed = [&](const std::string& before) { return differs(screen(), before) > 25; };
  // The screen once two looks in a row agree.
  auto settled = [&] {
    std::string last = screen(), now;
    tw__waitfor([&] { return differs(now = screen(), last) < 1 || (last = now, false); }, 60000);
    return now;
  };
  auto click = [&](tpoint p) {
    tw__capture("xdotool mousemove " + std::to_string(wx + p.x) + " " + std::to_string(wy + p.y) + " click 1");
  };
  auto typename_ = [&](const std::string& name) {
    // The name box holds the suggested name: it is emptied first.
    std::string keys;
    for (int i = 0; i < 24; ++i) keys += " BackSpace";
    tw__capture("xdotool key --delay 30" + keys);
    tw__capture("xdotool type --delay 60 '" + name + "'");
  };

  // Save As: the dialog comes up with the focus in the name box; a typed name and Enter save the
  // playlist in the dialog's folder (the folder of the last name, the home folder at first).
  // The first frame on the screen (the header's pixels are no longer black), then a steady one.
  ASSERT_TRUE(tw__waitfor(
      [&] {
        const std::string sc = screen();
        int32_t lit = 0;
        for (int32_t xx = 0; xx < 1500 && sc.size() >= (size_t)1920 * 1080 * 3; xx += 10) {
          const size_t o = ((size_t)(wy + 20) * 1920 + wx + xx) * 3;
          if (sc[o] || sc[o + 1] || sc[o + 2]) ++lit;
        }
        return lit > 20;
      },
      60000));
  const std::string start = settled();
  std::string before = start;
  click(saveas);
  ASSERT_TRUE(tw__waitfor([&] { return changed(before); }, 60000)) << "no Save As dialog";
  tw__capture("import -window " + win + " " + (shots / "player_saveas.png").string());
  typename_("mylist");
  tw__capture("xdotool key Return");
  const fs::path saved = run.home() / "mylist.m3u";
  ASSERT_TRUE(tw__waitfor([&] { return fs::exists(saved) && tw__entriesin(saved) == 1; }, 60000))
      << tw__capture("ls -la '" + run.home().string() + "'");
  EXPECT_NE(tw__readall(saved.string()).find("a.flac"), std::string::npos);

  // Open: a playlist that `find` wrote, one Linux path per line, replaces the list.
  const fs::path outside = run.home() / "outside.m3u";
  ASSERT_EQ(std::system(("cd '" + music.string() + "' && find \"$PWD\" -type f | sort > '" + outside.string() + "'")
                            .c_str()),
            0);
  before = settled();
  EXPECT_LT(differs(before, start), 25) << "the Save As dialog stayed";
  click(open);
  ASSERT_TRUE(tw__waitfor([&] { return changed(before); }, 60000)) << "no Open dialog";
  tw__capture("import -window " + win + " " + (shots / "player_open.png").string());
  typename_("outside.m3u");
  tw__capture("xdotool key Return");
  const fs::path autosaved = run.settings() / "playlist.m3u";
  EXPECT_TRUE(tw__waitfor([&] { return tw__entriesin(autosaved) == 2; }, 60000)) << tw__readall(autosaved.string());
  const std::string list = tw__readall(autosaved.string());
  EXPECT_NE(list.find("b.ogg"), std::string::npos) << list;
  EXPECT_EQ(run.stop(), 0);
  tw__stopxvfb();
}

}  // namespace

// The player's help under a private X server, driven as a user would: F1 opens the help panel, a
// topic is chosen from "Help Topics", a line of help is selected by a drag and copied with Ctrl+C,
// and another program (xclip) reads the same text from the clipboard. Screenshots go to
// testdata/player in the build tree.
//
// Runs alone: the program starts and is driven in real time; beside other tests under a sanitizer on
// two cores it did not show its window within two minutes.
#include <gtest/gtest.h>

#include <cstring>

#include "support/xvfb.h"
#include "tunewick/runplayer.h"

namespace {

std::string sh(const std::string& cmd) { return tw__capture(cmd + " 2>/dev/null"); }

class HelpX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tw__startxvfb("1920x1080x24")) GTEST_SKIP() << "no X server";
  }
  void TearDown() override { tw__stopxvfb(); }
};

// The screen as RGB bytes.
std::string screen(const fs::path& raw) {
  sh("import -window root -depth 8 rgb:" + raw.string());
  return tw__readall(raw.string());
}

uint32_t pixel(const std::string& rgb, int32_t x, int32_t y) {
  const size_t o = ((size_t)y * 1920 + x) * 3;
  if (o + 2 >= rgb.size()) return 0;
  return (uint32_t)(uint8_t)rgb[o] << 16 | (uint32_t)(uint8_t)rgb[o + 1] << 8 | (uint8_t)rgb[o + 2];
}

TEST_F(HelpX, F1OpensHelpATopicIsChosenAndSelectedTextIsCopied) {
  tw__playerrun run("help_x");
  ASSERT_TRUE(run.start("x11"));
  std::string win;
  ASSERT_TRUE(tw__waitfor([&] { return !(win = sh("xdotool search --name '^Tunewick$'")).empty(); }, 120000));
  win = win.substr(0, win.find('\n'));
  ASSERT_TRUE(tw__waitfor([&] { return run.settingstext().find("showbars") != std::string::npos; }, 120000));
  const std::string geo = sh("xdotool getwindowgeometry --shell " + win);
  const auto field = [&](const char* k) {
    const size_t p = geo.find(std::string(k) + "=");
    return p == std::string::npos ? -1 : std::atoi(geo.c_str() + p + std::strlen(k) + 1);
  };
  const int32_t wx = field("X"), wy = field("Y"), ww = field("WIDTH"), wh = field("HEIGHT");
  (void)wh;
  ASSERT_GT(ww, 600) << geo;
  const fs::path shots = fs::path(tw__builddir()) / "testdata" / "player";
  fs::create_directories(shots);
  const fs::path raw = run.dir / "screen.rgb";
  const auto at = [&](int32_t x, int32_t y) { return std::to_string(wx + x) + " " + std::to_string(wy + y); };
  const auto shot = [&](const char* name) { sh("import -window root " + (shots / name).string()); };

  // F1: the side panel with the help comes up at the right of the window.
  sh("xdotool mousemove " + at(ww / 4, wh / 2) + " click 1");
  const std::string before = screen(raw);
  sh("xdotool key F1");
  ASSERT_TRUE(tw__waitfor([&] { return tw__readall((run.settings() / "sys-settings.ini").string()).find(
                                           "help.show: 1") != std::string::npos; },
                          60000));
  // The window shows it: the screen changed and has come to rest.
  const auto settled = [&](const std::string& from) {
    std::string last = from;
    return tw__waitfor(
        [&] {
          const std::string now = screen(raw);
          const bool rest = now == last && now != from;
          last = now;
          return rest;
        },
        60000);
  };
  ASSERT_TRUE(settled(before));
  shot("help-open.png");

  // A topic from the "Help Topics" button's menu (the last one, by the keyboard): the view moves so
  // that its title line is at the top of the help.
  // The pointer first rests on the button, so that its hover look is not taken for the menu.
  const int32_t helpx = ww - 505;  // the help panel's side of the window
  const std::string shown = screen(raw);
  sh("xdotool mousemove " + at(helpx + 60, 74));
  settled(shown);  // a button without a hover look leaves the screen as it was
  const std::string opened = screen(raw);
  sh("xdotool click 1");
  ASSERT_TRUE(settled(opened));
  shot("help-topics.png");
  sh("xdotool key End");
  sh("xdotool key Return");
  // The last topic is short: below its few lines the panel is empty.
  const auto emptybelow = [&] {
    const std::string s = screen(raw);
    const uint32_t bg = pixel(s, wx + helpx + 20, wy + 400);
    for (int32_t y = 300; y < 600; y += 7)
      for (int32_t x = helpx + 10; x < ww - 40; x += 5)
        if (pixel(s, wx + x, wy + y) != bg) return false;
    return true;
  };
  ASSERT_TRUE(tw__waitfor(emptybelow, 30000));
  shot("help-topic.png");

  // The first lines of that topic selected by a drag across them, copied with Ctrl+C.
  sh("xdotool mousemove " + at(helpx + 3, 128) + " mousedown 1");
  sh("xdotool mousemove " + at(helpx + 200, 135));
  sh("xdotool mousemove " + at(ww - 70, 158) + " mouseup 1");
  sh("xdotool key ctrl+c");
  std::string copied;
  ASSERT_TRUE(tw__waitfor([&] { return !(copied = sh("xclip -o -selection clipboard")).empty(); }, 30000));
  shot("help-selected.png");
  const std::string help = tw__readall(std::string(TW_SOURCE_DIR) + "/src/tunewick/help/help.txt");
  std::string flat = help;  // the help text as shown: tags gone, the program's name in place
  for (size_t at2; (at2 = flat.find("[programname]")) != std::string::npos;) flat.replace(at2, 13, "Tunewick");
  EXPECT_GE(copied.size(), 40u) << copied;
  EXPECT_NE(flat.find(copied), std::string::npos) << copied;
  EXPECT_EQ(copied.substr(0, 8), "Tunewick") << copied;  // "Your settings" begins with the name
  // Other programs also find the HTML form of the same text.
  const std::string html = sh("xclip -o -selection clipboard -t text/html");
  EXPECT_NE(html.find(copied.substr(0, 30)), std::string::npos) << html;
  run.stop();
}

}  // namespace

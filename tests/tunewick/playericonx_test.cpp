// The built player under a private X server shows its own icon: its window carries the icon at every
// size in _NET_WM_ICON, as xprop reads it, pixel for pixel the icon generator's art. A contact sheet
// of the sizes on a light and a dark background goes to testdata/player/icon.png in the build tree.

#include "support/programicon.h"
#include "support/xvfb.h"
#include "tunewick/runplayer.h"
#include "tunewick/xicon.h"

namespace {

std::string sh(const std::string& cmd) { return tw__capture(cmd + " 2>/dev/null"); }

TEST(PlayerIconX, ThePlayersWindowCarriesItsIconAtEverySize) {
  if (std::system("command -v xdotool >/dev/null && command -v xprop >/dev/null && command -v convert >/dev/null"))
    GTEST_SKIP() << "xdotool, xprop and ImageMagick are needed (scripts/install-deps.sh)";
  ASSERT_TRUE(tw__startxvfb("1280x800x24")) << "no X server";
  tw__playerrun run("player_icon_x");
  run.writesettings("autoplay: 0\n");
  tw__writeall((run.settings() / "sys-settings.ini").string(), "splash: 0\nhint: 0\n");
  ASSERT_TRUE(run.start("x11"));
  std::string id;
  ASSERT_TRUE(tw__waitfor([&] { return !(id = sh("xdotool search --name '^Tunewick$'")).empty(); }, 120000))
      << "running: " << run.running() << "\n" << tw__readall(run.output().string());
  id = id.substr(0, id.find('\n'));
  const std::string text = tw__xpropicon(id);
  EXPECT_EQ(run.stop(), 0);
  tw__stopxvfb();

  const std::vector<uint32_t> got = tw__xpropcardinals(text);
  // The art as the generator packed it, in the property's form: width, height, 0xAARRGGBB pixels.
  bool whole = false;
  const std::vector<tw__iconart> art = tw__programiconart(whole);
  ASSERT_TRUE(whole) << "the art does not inflate to the pixels of its sizes";
  const std::vector<uint32_t> want = tw__iconartcardinals(art);
  std::vector<std::string> sizes;
  for (size_t k = 0; k + 2 <= got.size(); k += 2 + size_t(got[k]) * got[k + 1])
    sizes.push_back(std::to_string(got[k]) + "x" + std::to_string(got[k + 1]));
  EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "24x24", "32x32", "48x48", "64x64", "128x128"})) << text.substr(0, 300);
  EXPECT_TRUE(got == want) << "the icon's pixels differ from the art";

  // Every size at its own size on a light band over a dark band, through ImageMagick.
  const fs::path shots = fs::path(tw__builddir()) / "testdata" / "player";
  fs::create_directories(shots);
  EXPECT_TRUE(tw__xiconsheet(tw__xiconsizes(got), run.dir.string(), (shots / "icon.png").string()));
}

}  // namespace

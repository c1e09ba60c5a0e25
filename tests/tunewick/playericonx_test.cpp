// The built player under a private X server shows its own icon: its window carries the icon at every
// size in _NET_WM_ICON, as xprop reads it, pixel for pixel the icon generator's art. A contact sheet
// of the sizes on a light and a dark background goes to testdata/player/icon.png in the build tree.
#include <zlib.h>

#include "support/xvfb.h"
#include "tunewick/runplayer.h"
#include "tunewick/xicon.h"

namespace {

#include "platform/user32/programicon.inc"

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
  std::vector<uint8_t> raw(plat__programiconrawsize);
  uLongf n = uLongf(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &n, plat__programiconpixels, uLong(sizeof plat__programiconpixels)), Z_OK);
  std::vector<uint32_t> want;
  size_t o = 0;
  for (int32_t side : plat__programiconsizes) {
    want.push_back(uint32_t(side));
    want.push_back(uint32_t(side));
    for (int32_t k = 0; k < side * side; ++k, o += 4)
      want.push_back(uint32_t(raw[o + 3]) << 24 | uint32_t(raw[o]) << 16 | uint32_t(raw[o + 1]) << 8 | raw[o + 2]);
  }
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

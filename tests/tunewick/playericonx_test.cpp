// The built player under a private X server shows its own icon: its window carries the icon at every
// size in _NET_WM_ICON, as xprop reads it, pixel for pixel the icon generator's art. A contact sheet
// of the sizes on a light and a dark background goes to testdata/player/icon.png in the build tree.
#include <zlib.h>

#include <sstream>

#include "support/xvfb.h"
#include "tunewick/runplayer.h"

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
  const std::string text = sh("xprop -id " + id + " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON");
  EXPECT_EQ(run.stop(), 0);
  tw__stopxvfb();

  std::vector<uint32_t> got;
  if (const size_t eq = text.find('='); eq != std::string::npos) {
    std::string rest = text.substr(eq + 1);
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::istringstream in(rest);
    for (unsigned long long v; in >> v;) got.push_back(uint32_t(v));
  }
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
  std::string cmd = "convert";
  o = 0;
  for (size_t k = 0; k + 2 <= got.size() && k < want.size(); k += 2 + size_t(got[k]) * got[k + 1]) {
    const uint32_t side = got[k];
    std::string rgba;
    for (uint32_t i = 0; i < side * side && k + 2 + i < got.size(); ++i) {
      const uint32_t p = got[k + 2 + i];
      rgba += char((p >> 16) & 255);
      rgba += char((p >> 8) & 255);
      rgba += char(p & 255);
      rgba += char(p >> 24);
    }
    const std::string file = (run.dir / ("icon" + std::to_string(side) + ".rgba")).string();
    tw__writeall(file, rgba);
    cmd += " -size " + std::to_string(side) + "x" + std::to_string(side) + " -depth 8 rgba:'" + file + "'";
  }
  cmd += " -background none -bordercolor none -border 4 -gravity south +append -border 4 +repage \\( +clone -background '#F0F0F0' -flatten \\)"
         " \\( -clone 0 -background '#202020' -flatten \\) -delete 0 -append '" + (shots / "icon.png").string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace

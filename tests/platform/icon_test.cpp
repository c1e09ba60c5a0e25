// The program's icon: LoadIconA answers "MAINICON" of the program's module and nothing else; the art
// the icon generator packed unpacks to every size its art file names, each a rounded tile that
// stands out on a light and on a dark background with a light note and a warm flame on it; the icon's
// window-manager form holds exactly those pixels; and a window of a class with the icon shows under
// the dummy video driver as any other.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/lasterror.h"
#include "platform/kernel32/kernel32_system.h"
#include "platform/user32/user32_icon.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"
#include "support/programicon.h"
#include "support/testutil.h"

namespace {

const HINSTANCE kprogram = reinterpret_cast<HINSTANCE>(plat__exemodule);

// The sizes line of the art file.
std::vector<int32_t> artsizes() {
  std::istringstream in(tw__readall(std::string(TW_SOURCE_DIR) + "/art/icons/program.txt"));
  std::vector<int32_t> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("sizes ", 0) == 0) {
      std::istringstream words(line.substr(6));
      for (int32_t v; words >> v;) out.push_back(v);
    }
  return out;
}

using picture = tw__iconart;

// The generator's pixels, unpacked here on their own.
std::vector<picture> generated() {
  bool whole = false;
  std::vector<picture> out = tw__programiconart(whole);
  EXPECT_TRUE(whole) << "the art does not inflate to the pixels of its sizes";
  return out;
}

double channel(double v) {
  v /= 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(double r, double g, double b) { return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); }
double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

TEST(Icon, LoadIconAnswersTheProgramsOwnIconOnly) {
  const HICON h = user32::LoadIconA(kprogram, "MAINICON");
  ASSERT_NE(h, nullptr);
  // One shared icon for the run, whatever the case of the name.
  EXPECT_EQ(user32::LoadIconA(kprogram, "MAINICON"), h);
  EXPECT_EQ(user32::LoadIconA(kprogram, "mainIcon"), h);
  struct refusal {
    HINSTANCE inst;
    LPCSTR name;
  };
  const refusal refused[] = {
      {nullptr, "MAINICON"},          // the system's own icons hold no "MAINICON"
      {nullptr, IDI_APPLICATION},     // standard icons: never asked for by the program
      {kprogram, "MAINICONS"},        // no other resource
      {kprogram, "MAIN"},
      {kprogram, MAKEINTRESOURCEA(1)},
      {kprogram, nullptr},
      {reinterpret_cast<HINSTANCE>(plat__exemodule + 1), "MAINICON"},
  };
  for (const auto& r : refused) {
    plat__setlasterror(0);
    EXPECT_EQ(user32::LoadIconA(r.inst, r.name), nullptr) << (IS_INTRESOURCE(r.name) ? "#" : r.name);
    EXPECT_EQ(plat__lasterror(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
}

TEST(Icon, TheArtHasEverySizeOfItsFileAsATileThatStandsOutOnLightAndDark) {
  const std::vector<int32_t> sizes = artsizes();
  ASSERT_EQ(sizes, std::vector<int32_t>(std::begin(plat__programiconsizes), std::end(plat__programiconsizes)));
  for (int32_t must : {16, 24, 32, 48, 64, 128}) EXPECT_NE(std::find(sizes.begin(), sizes.end(), must), sizes.end()) << must;
  const std::vector<picture> pics = generated();
  ASSERT_EQ(pics.size(), sizes.size());
  const double light = luminance(240, 240, 240), dark = luminance(32, 32, 32);
  for (const picture& p : pics) {
    SCOPED_TRACE(p.side);
    const int32_t s = p.side;
    // A rounded tile: the corners are clear, the middle of every edge and the centre are solid.
    EXPECT_EQ(p.at(0, 0)[3], 0);
    EXPECT_EQ(p.at(s - 1, 0)[3], 0);
    EXPECT_EQ(p.at(0, s - 1)[3], 0);
    EXPECT_EQ(p.at(s - 1, s - 1)[3], 0);
    const int32_t m = s <= 16 ? 0 : int32_t(std::lround(s / 24.0));
    for (auto [x, y] : {std::pair{s / 2, m}, {s / 2, s - 1 - m}, {m, s / 2}, {s - 1 - m, s / 2}, {s / 2, s / 2}})
      EXPECT_EQ(p.at(x, y)[3], 255) << x << "," << y;
    int64_t solid = 0, inside = 0, rimlight = 0, bodydark = 0, note = 0, flame = 0;
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x) {
        const uint8_t* q = p.at(x, y);
        if (q[3] < 255) continue;
        ++solid;
        const double l = luminance(q[0], q[1], q[2]);
        // The outermost solid pixels of the row stand out on a light background.
        const bool edge = x == 0 || p.at(x - 1, y)[3] < 255;
        if (edge && contrast(l, light) >= 4.5) ++rimlight;
        // Inside the rim (which is for light backgrounds) the tile stands out on a dark one.
        const int32_t r = std::max(1, int32_t(std::lround(s / 48.0)));
        const bool body = x >= r && y >= r && x + r < s && y + r < s && p.at(x - r, y)[3] == 255 &&
                          p.at(x + r, y)[3] == 255 && p.at(x, y - r)[3] == 255 && p.at(x, y + r)[3] == 255;
        if (body) ++inside;
        if (body && contrast(l, dark) >= 1.8) ++bodydark;
        if (q[0] >= 230 && q[1] >= 225 && q[2] >= 200) ++note;                   // light, near white
        if (q[0] >= 200 && int(q[0]) - int(q[2]) >= 120 && q[1] >= 60) ++flame;  // orange to yellow
      }
    int64_t rows = 0;
    for (int32_t y = 0; y < s; ++y)
      for (int32_t x = 0; x < s; ++x)
        if (p.at(x, y)[3] == 255) {
          ++rows;
          break;
        }
    EXPECT_GE(rimlight, rows * 8 / 10) << "the rim is lost on a light background";
    EXPECT_GE(bodydark, inside * 9 / 10) << "the tile is lost on a dark background";
    // The note and the flame are drawn at every size, large enough to be seen.
    EXPECT_GE(note, solid / 20) << "note";
    EXPECT_LE(note, solid / 4) << "note";
    EXPECT_GE(flame, solid / 25) << "flame";
    EXPECT_LE(flame, solid / 6) << "flame";
  }
}

TEST(Icon, TheWindowManagerFormHoldsEverySizeOfTheArt) {
  const std::vector<uint32_t> c = plat__iconcardinals(user32::LoadIconA(kprogram, "MAINICON"));
  const std::vector<picture> pics = generated();
  size_t o = 0;
  for (const picture& p : pics) {
    SCOPED_TRACE(p.side);
    ASSERT_LE(o + 2 + size_t(p.side) * size_t(p.side), c.size());
    EXPECT_EQ(c[o], uint32_t(p.side));
    EXPECT_EQ(c[o + 1], uint32_t(p.side));
    o += 2;
    size_t wrong = 0;
    for (int32_t y = 0; y < p.side; ++y)
      for (int32_t x = 0; x < p.side; ++x, ++o) {
        const uint32_t want = p.argb(x, y);
        if (c[o] != want && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << c[o] << " for " << want;
      }
  }
  EXPECT_EQ(o, c.size());
  // Anything that is not an icon has no pictures.
  EXPECT_TRUE(plat__iconcardinals(nullptr).empty());
  EXPECT_TRUE(plat__iconcardinals(reinterpret_cast<HICON>(uintptr_t(0x7FFFFFF0))).empty());
}

TEST(Icon, AWindowOfAClassWithTheIconShowsUnderTheDummyDriver) {
  ASSERT_STREQ(SDL_getenv("SDL_VIDEODRIVER"), "dummy");
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = &user32::DefWindowProcA;
  c.hInstance = kprogram;
  c.hIcon = user32::LoadIconA(kprogram, "MAINICON");
  c.lpszClassName = "IconTestDummy";
  ASSERT_NE(user32::RegisterClassExA(&c), 0);
  HWND h = user32::CreateWindowExA(0, "IconTestDummy", "", WS_POPUP, 10, 10, 120, 90, nullptr, nullptr, kprogram, nullptr);
  ASSERT_NE(h, nullptr);
  user32::ShowWindow(h, SW_SHOWNORMAL);
  MSG m;
  while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
  EXPECT_TRUE(user32::IsWindowVisible(h));
  EXPECT_NE(plat__testsdlwindowid(h), 0u);
  EXPECT_TRUE(user32::DestroyWindow(h));
}

}  // namespace

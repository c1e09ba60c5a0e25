// The program's icon on a real X server (Xvfb), as the window manager reads it: a top-level window of
// a class with the icon carries every size in its _NET_WM_ICON property, read back with xprop, pixel
// for pixel the icon generator's; a class with only a small icon gives that one; a class without an
// icon gives none. A contact sheet of every size as xprop read it, on a light and a dark background,
// at its own size and magnified, goes to testdata/icon/contact.png in the build tree. Skipped only
// when the X server cannot start or xprop is missing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/testing_user.h"
#include "platform/kernel32/kernel32_system.h"
#include "platform/user32/user32_icon.h"
#include "platform/user32/user32_message.h"
#include "platform/user32/user32_native.h"
#include "platform/user32/user32_window.h"
#include "support/programicon.h"
#include "support/testutil.h"
#include "support/xvfb.h"

#include <SDL_syswm.h>

// SDL's x11 video start leaves an allocation of the session bus library behind, and SDL keeps a
// thread's error text in storage it never frees for a thread it did not start.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

namespace {

const bool g_x = tw__xvfbforprogram();
const HINSTANCE kprogram = reinterpret_cast<HINSTANCE>(plat__exemodule);

// A shown popup of a class of its own with the given icons, its first messages taken.
HWND showwith(const char* classname, HICON big, HICON small) {
  WNDCLASSEXA c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = &user32::DefWindowProcA;
  c.hInstance = kprogram;
  c.hIcon = big;
  c.hIconSm = small;
  c.lpszClassName = classname;
  if (!user32::RegisterClassExA(&c)) return nullptr;
  HWND h = user32::CreateWindowExA(0, classname, "", WS_POPUP, 10, 10, 160, 120, nullptr, nullptr, kprogram, nullptr);
  if (!h) return nullptr;
  user32::ShowWindow(h, SW_SHOWNORMAL);
  const uint64_t end = tw__nowms() + 300;
  MSG m;
  while (tw__nowms() < end) {
    while (user32::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) user32::DispatchMessageA(&m);
    SDL_Delay(10);
  }
  return h;
}

unsigned long xwindow(HWND h) {
  SDL_Window* s = SDL_GetWindowFromID(plat__testsdlwindowid(h));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!s || !SDL_GetWindowWMInfo(s, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// The window's _NET_WM_ICON as xprop prints it in decimal: "_NET_WM_ICON = 16, 16, 4278190080, ...",
// or "_NET_WM_ICON:  not found." when the window has none.
std::string xpropicon(unsigned long win) {
  return tw__capture("xprop -id " + std::to_string(win) + " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON 2>&1");
}

// The numbers after '='; empty when there are none.
std::vector<uint32_t> numbers(const std::string& text) {
  std::vector<uint32_t> out;
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return out;
  std::string rest = text.substr(eq + 1);
  for (char& c : rest)
    if (c == ',') c = ' ';
  std::istringstream in(rest);
  for (unsigned long long v; in >> v;) out.push_back(uint32_t(v));
  return out;
}

struct icon {
  uint32_t side = 0;
  std::vector<uint32_t> argb;
};

// The sizes in the property, in order; an entry that runs past the end is a failure.
std::vector<icon> split(const std::vector<uint32_t>& c) {
  std::vector<icon> out;
  size_t o = 0;
  while (o + 2 <= c.size()) {
    icon i;
    i.side = c[o];
    EXPECT_EQ(c[o + 1], c[o]) << "not square";
    const size_t n = size_t(c[o]) * size_t(c[o + 1]);
    o += 2;
    if (o + n > c.size()) {
      ADD_FAILURE() << "an icon of " << i.side << " runs past the property's end";
      break;
    }
    i.argb.assign(c.begin() + long(o), c.begin() + long(o + n));
    o += n;
    out.push_back(std::move(i));
  }
  return out;
}

// The icon generator's pixels, as 0xAARRGGBB.
std::vector<icon> generated() {
  bool whole = false;
  const std::vector<tw__iconart> art = tw__programiconart(whole);
  EXPECT_TRUE(whole) << "the art does not inflate to the pixels of its sizes";
  return split(tw__iconartcardinals(art));
}

// Every size at its own size in a row, then magnified below, on a light band and a dark band; written
// as a PPM and made a PNG by ImageMagick.
void contactsheet(const std::vector<icon>& icons, const std::string& dir) {
  const int gap = 12;
  int w1 = gap, wz = gap, h1 = 0, hz = 0;
  for (const icon& i : icons) {
    const int z = std::max(1, 128 / int(i.side));
    w1 += int(i.side) + gap;
    wz += int(i.side) * z + gap;
    h1 = std::max(h1, int(i.side));
    hz = std::max(hz, int(i.side) * z);
  }
  const int w = std::max(w1, wz), band = gap + h1 + gap + hz + gap, h = 2 * band;
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  const uint8_t bg[2] = {240, 32};
  for (int b = 0; b < 2; ++b) {
    std::fill(rgb.begin() + long(size_t(b) * size_t(band) * size_t(w) * 3),
              rgb.begin() + long(size_t(b + 1) * size_t(band) * size_t(w) * 3), bg[b]);
    auto put = [&](const icon& i, int x0, int y0, int z) {
      for (int y = 0; y < int(i.side) * z; ++y)
        for (int x = 0; x < int(i.side) * z; ++x) {
          const uint32_t p = i.argb[size_t(y / z) * i.side + size_t(x / z)];
          const uint32_t a = p >> 24;
          uint8_t* q = &rgb[(size_t(y0 + y) * size_t(w) + size_t(x0 + x)) * 3];
          for (int c = 0; c < 3; ++c) {
            const uint32_t v = (p >> (16 - 8 * c)) & 255;
            q[c] = uint8_t((v * a + q[c] * (255 - a) + 127) / 255);
          }
        }
    };
    int x = gap;
    for (const icon& i : icons) {
      put(i, x, b * band + gap + h1 - int(i.side), 1);
      x += int(i.side) + gap;
    }
    x = gap;
    for (const icon& i : icons) {
      const int z = std::max(1, 128 / int(i.side));
      put(i, x, b * band + gap + h1 + gap, z);
      x += int(i.side) * z + gap;
    }
  }
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  tw__writeall(dir + "/contact.ppm", ppm);
  EXPECT_EQ(std::system(("convert '" + dir + "/contact.ppm' '" + dir + "/contact.png'").c_str()), 0);
}

class IconX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tw__xvfbup()) GTEST_SKIP() << "no X server";
    if (std::system("command -v xprop >/dev/null") != 0) GTEST_SKIP() << "xprop is needed (scripts/install-deps.sh)";
  }
};

TEST_F(IconX, AWindowOfTheProgramsClassCarriesEverySizeOfTheArt) {
  HWND h = showwith("IconXBig", user32::LoadIconA(kprogram, "MAINICON"), nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(tw__xviewable(h));
  const unsigned long win = xwindow(h);
  ASSERT_NE(win, 0u);
  const std::string text = xpropicon(win);
  const std::vector<icon> got = split(numbers(text));
  const std::vector<icon> want = generated();
  std::vector<uint32_t> sides, wantsides;
  for (const icon& i : got) sides.push_back(i.side);
  for (const icon& i : want) wantsides.push_back(i.side);
  EXPECT_EQ(sides, (std::vector<uint32_t>{16, 24, 32, 48, 64, 128})) << text.substr(0, 200);
  ASSERT_EQ(sides, wantsides);
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(got[k].side);
    size_t wrong = 0;
    for (size_t p = 0; p < got[k].argb.size(); ++p)
      if (got[k].argb[p] != want[k].argb[p] && wrong++ < 3)
        ADD_FAILURE() << "pixel " << p << ": " << std::hex << got[k].argb[p] << " for " << want[k].argb[p];
  }
  const std::string dir = tw__testdir("icon");
  contactsheet(got, dir);
  EXPECT_TRUE(user32::DestroyWindow(h));
}

TEST_F(IconX, AClassWithOnlyASmallIconGivesThatOneAndAClassWithoutGivesNone) {
  const HICON icon = user32::LoadIconA(kprogram, "MAINICON");
  HWND small = showwith("IconXSmall", nullptr, icon);
  HWND none = showwith("IconXNone", nullptr, nullptr);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(split(numbers(xpropicon(xwindow(small)))).size(), std::size(plat__programiconsizes));
  const std::string text = xpropicon(xwindow(none));
  EXPECT_NE(text.find("not found"), std::string::npos) << text.substr(0, 200);
  EXPECT_TRUE(numbers(text).empty());
  EXPECT_TRUE(user32::DestroyWindow(small));
  EXPECT_TRUE(user32::DestroyWindow(none));
}

}  // namespace

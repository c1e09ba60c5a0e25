// The navigator in a real window on an X server, driven by xdotool: names of the made folders as
// the navigator writes them, points of drawn rows, and clicks at window-client points.
#pragma once
#include <sys/stat.h>

#include <functional>
#include <string>

#include "support/testutil.h"
#include "xgui.h"

// Last: the X11 headers behind it define short macro names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

bool xdo(const std::string& args) { return xgui__tool("xdotool " + args); }

// The navigator's name of a Linux path: drive C: and backslashes.
[[maybe_unused]] std::string winpath(const std::string& linux) {
  std::string w = "C:" + linux;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

std::string xy(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

// The window-client point in the middle of a drawn row of a list (x from the list's left), or
// (-1, -1).
[[maybe_unused]] tpoint rowpoint(tbasicmenu* l, int32_t item, int32_t x) {
  for (int32_t r = 0; r < l->rowtablecount; ++r)
    if (l->rowtable[(size_t)r * 3] == item)
      return tpoint{l->area.left + x, l->area.top + (l->rowtable[(size_t)r * 3 + 1] + l->rowtable[(size_t)r * 3 + 2]) / 2};
  return tpoint{-1, -1};
}

// Clicks (count times, 40 ms apart) with a pointer button (4 and 5 turn the wheel) at a
// window-client point. A move to where the pointer already is would wait for a motion that never
// comes: the pointer then stays.
bool clickat(tbasicsystem* sys, tpoint p, int count = 1, int button = 1) {
  static std::string last;
  tpoint origin;
  gui__clienttoscreen(sys, tpoint{0, 0}, origin);
  const std::string at = xy(origin.x + p.x, origin.y + p.y);
  const std::string move = at == last ? std::string() : "mousemove --sync " + at + " ";
  last = at;
  return xdo(move + "click --repeat " + std::to_string(count) + " --delay 40 " + std::to_string(button));
}

// Clicks the button of that code on a toolbar.
[[maybe_unused]] bool clickbutton(tbasicsystem* sys, tbasictoolbar* bar, const std::string& code) {
  int32_t slot = -1;
  if (!bar->hascode(code, slot)) return false;
  const tarea& r = bar->items[slot].itemrect;
  return clickat(sys, tpoint{bar->area.left + (r.left + r.right) / 2, bar->area.top + (r.top + r.bottom) / 2}, 1);
}

[[maybe_unused]] bool buttonenabled(tbasictoolbar* bar, const std::string& code) {
  int32_t slot = -1;
  return bar->hascode(code, slot) && bar->enabledat(slot);
}

// Three folders to step through: dir/Music, its One and One/Two, each holding one file with the
// extension; their navigator names, ending in "\".
struct tthreefolders {
  std::string root, one, two;
};
[[maybe_unused]] tthreefolders threefolders(const std::string& dir, const std::string& ext) {
  const std::string root = dir + "/Music";
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/One").c_str(), 0755);
  ::mkdir((root + "/One/Two").c_str(), 0755);
  for (const char* f : {"/a", "/One/b", "/One/Two/c"}) tw__writeall(root + f + ext, "x");
  const std::string rootwin = winpath(root) + "\\";
  return {rootwin, rootwin + "One\\", rootwin + "One\\Two\\"};
}

// The Linux name of a "C:\\..." name.
[[maybe_unused]] std::string linuxname(const std::string& w) {
  std::string l = w.substr(2);
  for (char& c : l)
    if (c == '\\') c = '/';
  return l;
}

// Keys and clicks go to the window holding the X input focus; without a window manager the test
// hands it over.
[[maybe_unused]] bool takefocus(tbasicsystem* sys) {
  SDL_Window* win = SDL_GetWindowFromID(plat__testsdlwindowid(sys->handle));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!win || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  return xdo("windowfocus --sync " + std::to_string((unsigned long)info.info.x11.window));
}

}  // namespace

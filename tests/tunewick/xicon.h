// A window's icon as the window manager gets it: the numbers of its _NET_WM_ICON property as xprop
// prints them (width, height, then 0xAARRGGBB pixels, for each size), each size's pixels as RGBA
// bytes, and a sheet of the sizes at their own size on a light band over a dark band.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

// The property read from window `id` with xprop, in the form the parsers below take.
inline std::string tw__xpropicon(const std::string& id) {
  return tw__capture("xprop -id " + id + " -notype -f _NET_WM_ICON 32c ' = $0+\\n' _NET_WM_ICON 2>/dev/null");
}

// The numbers after the "=" of xprop's line; none when the window has no icon.
inline std::vector<uint32_t> tw__xpropcardinals(const std::string& text) {
  std::vector<uint32_t> got;
  if (const size_t eq = text.find('='); eq != std::string::npos) {
    std::string rest = text.substr(eq + 1);
    std::replace(rest.begin(), rest.end(), ',', ' ');
    std::istringstream in(rest);
    for (unsigned long long v; in >> v;) got.push_back(uint32_t(v));
  }
  return got;
}

struct tw__xicon {
  uint32_t side = 0;
  std::string rgba;  // side x side pixels, 4 bytes each
};

// The square sizes of the property in its order (a size cut short by the end is left out).
inline std::vector<tw__xicon> tw__xiconsizes(const std::vector<uint32_t>& got) {
  std::vector<tw__xicon> icons;
  for (size_t k = 0; k + 2 <= got.size(); k += 2 + size_t(got[k]) * got[k + 1]) {
    const uint32_t side = got[k];
    if (got[k + 1] != side || k + 2 + size_t(side) * side > got.size()) break;
    tw__xicon icon{side, {}};
    for (uint32_t i = 0; i < side * side; ++i) {
      const uint32_t p = got[k + 2 + i];
      icon.rgba += char((p >> 16) & 255);
      icon.rgba += char((p >> 8) & 255);
      icon.rgba += char(p & 255);
      icon.rgba += char(p >> 24);
    }
    icons.push_back(std::move(icon));
  }
  return icons;
}

// ImageMagick's input for one size, its pixels written to `dir`/icon<side>.rgba.
inline std::string tw__xiconinput(const tw__xicon& icon, const std::string& dir) {
  const std::string file = dir + "/icon" + std::to_string(icon.side) + ".rgba";
  tw__writeall(file, icon.rgba);
  const std::string size = std::to_string(icon.side);
  return " -size " + size + "x" + size + " -depth 8 rgba:'" + file + "'";
}

// Every size at its own size, bottoms in a row, on a light band (#F0F0F0) over a dark one
// (#202020), written to `png` by ImageMagick; false when it failed.
inline bool tw__xiconsheet(const std::vector<tw__xicon>& icons, const std::string& dir, const std::string& png) {
  std::string cmd = "convert";
  for (const tw__xicon& icon : icons) cmd += tw__xiconinput(icon, dir);
  cmd += " -background none -bordercolor none -border 4 -gravity south +append -border 4 +repage \\( +clone -background '#F0F0F0' -flatten \\)"
         " \\( -clone 0 -background '#202020' -flatten \\) -delete 0 -append '" + png + "'";
  return std::system(cmd.c_str()) == 0;
}

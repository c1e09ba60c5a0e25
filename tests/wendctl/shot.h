// Screenshots of a window system's back buffer as PNG files under the build tree, for a person to
// look at.
#pragma once
#include <filesystem>
#include <string>

#include "support/testutil.h"
#include "wendgui/guitest.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"

// Writes the area of the back buffer to testdata/<folder>/<name>.png; gives the file's path.
inline std::string ctl__shot(tbasicsystem* sys, const tarea& a, const std::string& folder, const std::string& name) {
  const int32_t w = a.right - a.left + 1, h = a.bottom - a.top + 1;
  tbasicimage* img = img__new32(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) img__setpixel(img, y, x, 0xFF000000u | gui__backpixel(sys, a.left + x, a.top + y));
  tstr8* png = str__new();
  std::string error;
  const std::filesystem::path dir = std::filesystem::path(tw__builddir()) / "testdata" / folder;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = (dir / (name + ".png")).string();
  if (img__todata(img, png, "png", error)) tw__writeall(path, png->text());
  str__free(png);
  obj__freeandnil(img);
  return path;
}

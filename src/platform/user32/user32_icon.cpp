// LoadIconA and the icon objects. The program's one icon resource, "MAINICON", is the art of
// programicon.inc (tools/iconart), unpacked on the first call into one shared icon kept for the run,
// as Windows keeps the icons LoadIconA hands out.
#include "platform/user32/user32_icon.h"

#include <zlib.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"
#include "platform/kernel32/kernel32_system.h"

namespace {

#include "platform/user32/programicon.inc"

bool samename(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
  return *a == *b;
}

// The program's icon from its packed pixels; null if they do not unpack to the sizes they claim.
std::shared_ptr<plat__iconobj> unpackprogramicon() {
  uint64_t need = 0;
  for (int32_t side : plat__programiconsizes) need += uint64_t(side) * uint64_t(side) * 4;
  if (need != plat__programiconrawsize) return nullptr;
  std::vector<uint8_t> raw(plat__programiconrawsize);
  uLongf got = uLongf(raw.size());
  if (uncompress(raw.data(), &got, plat__programiconpixels, uLong(sizeof plat__programiconpixels)) != Z_OK ||
      got != raw.size())
    return nullptr;
  auto icon = std::make_shared<plat__iconobj>();
  const uint8_t* p = raw.data();
  for (int32_t side : plat__programiconsizes) {
    plat__iconobj::picture pic;
    pic.side = side;
    pic.argb.resize(size_t(side) * size_t(side));
    for (uint32_t& px : pic.argb) {
      px = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      p += 4;
    }
    icon->pictures.push_back(std::move(pic));
  }
  return icon;
}

HICON programicon() {
  static const HICON h = [] {
    auto icon = unpackprogramicon();
    return icon ? plat__tohandle<HICON>(plat__handleadd(icon)) : nullptr;
  }();
  return h;
}

}  // namespace

std::vector<uint32_t> plat__iconcardinals(HICON icon) {
  std::vector<uint32_t> out;
  auto obj = plat__handleas<plat__iconobj>(icon);
  if (!obj) return out;
  for (const auto& pic : obj->pictures) {
    out.push_back(uint32_t(pic.side));
    out.push_back(uint32_t(pic.side));
    out.insert(out.end(), pic.argb.begin(), pic.argb.end());
  }
  return out;
}

namespace user32 {

// The program's module holds one icon, "MAINICON" (names compare ignoring case, as resource names
// do). The standard icons of a null module are not drawn here: the program never asks for them.
HICON LoadIconA(HINSTANCE inst, LPCSTR name) {
  if (plat__handlevalue(inst) == plat__exemodule && name && !IS_INTRESOURCE(name) && samename(name, "MAINICON")) {
    if (HICON h = programicon()) return h;
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  plat__setlasterror(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, LoadIconA)}), 0);
}  // namespace

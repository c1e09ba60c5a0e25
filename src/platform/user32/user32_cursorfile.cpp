// LoadCursorFromFileA: static (.cur) and animated (.ani, first frame) cursor files read by a bounded
// parser of our own, scaled to the desktop's pointer size (32 when it sets none) and made into SDL colour cursors. Every count,
// offset and size is checked against the file before it is used; entries holding PNG data are not
// read (the cursor then comes from another entry, or the load fails).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/core/handles.h"
#include "platform/core/lasterror.h"
#include "platform/core/pathmap.h"
#include "platform/core/registry.h"
#include "platform/core/sdl.h"
#include "platform/user32/user32_cursorfile.h"
#include "platform/user32/user32_message.h"
#include "platform/win32_api.h"

namespace {

constexpr size_t kmaxfile = 4u << 20;  // cursor files are small; anything larger is refused
constexpr int32_t kmaxside = 256;

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// One image entry: a DIB (header, optional palette, XOR bits, AND mask) at a given place.
bool decodedib(const uint8_t* d, size_t len, plat__cursorimage& out) {
  if (len < 40) return false;
  const uint32_t hsize = le32(d);
  if (hsize < 40 || hsize > len) return false;
  const int32_t w = int32_t(le32(d + 4));
  const int32_t h2 = int32_t(le32(d + 8));  // twice the height: XOR and AND
  const uint32_t bits = le16(d + 14), compression = le32(d + 16);
  if (w <= 0 || w > kmaxside || h2 <= 0 || h2 % 2 || h2 / 2 > kmaxside || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int32_t h = h2 / 2;
  uint32_t colours = bits <= 8 ? le32(d + 32) : 0;
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  const size_t palette = hsize, palettebytes = size_t(colours) * 4;
  const size_t xorstride = ((size_t(w) * bits + 31) / 32) * 4, andstride = ((size_t(w) + 31) / 32) * 4;
  const size_t xoroff = palette + palettebytes, andoff = xoroff + xorstride * size_t(h);
  if (andoff > len) return false;
  const bool hasand = andoff + andstride * size_t(h) <= len;
  out.width = w;
  out.height = h;
  out.pixels.assign(size_t(w) * size_t(h), 0);
  bool anyalpha = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = d + xoroff + xorstride * size_t(h - 1 - y);
    const uint8_t* mrow = hasand ? d + andoff + andstride * size_t(h - 1 - y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t b = 0, g = 0, r = 0, a = 255;
      if (bits == 32) {
        b = row[x * 4];
        g = row[x * 4 + 1];
        r = row[x * 4 + 2];
        a = row[x * 4 + 3];
        anyalpha |= a != 0;
      } else if (bits == 24) {
        b = row[x * 3];
        g = row[x * 3 + 1];
        r = row[x * 3 + 2];
      } else {
        const uint32_t per = 8 / bits, shift = (per - 1 - uint32_t(x) % per) * bits;
        const uint32_t index = (row[uint32_t(x) / per] >> shift) & ((1u << bits) - 1);
        if (index >= colours) return false;
        const uint8_t* p = d + palette + size_t(index) * 4;
        b = p[0];
        g = p[1];
        r = p[2];
      }
      if (bits != 32 && mrow && (mrow[x / 8] >> (7 - x % 8)) & 1) a = 0;
      out.pixels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  // A 32-bit entry without any alpha takes its transparency from the AND mask.
  if (bits == 32 && !anyalpha)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* mrow = hasand ? d + andoff + andstride * size_t(h - 1 - y) : nullptr;
        const bool clear = mrow && (mrow[x / 8] >> (7 - x % 8)) & 1;
        uint32_t& p = out.pixels[size_t(y) * size_t(w) + size_t(x)];
        p = (p & 0xFFFFFF) | (clear ? 0u : 0xFF000000u);
      }
  return true;
}

// A cursor (or icon) directory: the largest entry the parser can read.
bool decodecur(const uint8_t* d, size_t len, plat__cursorimage& out) {
  if (len < 6 || le16(d) != 0 || (le16(d + 2) != 2 && le16(d + 2) != 1)) return false;
  const uint32_t count = le16(d + 4);
  if (count == 0 || 6 + size_t(count) * 16 > len) return false;
  bool found = false;
  int64_t bestarea = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + size_t(i) * 16;
    const uint32_t size = le32(e + 8), offset = le32(e + 12);
    if (offset >= len || size > len - offset || size < 8) continue;
    if (std::memcmp(d + offset, "\x89PNG", 4) == 0) continue;
    plat__cursorimage img;
    if (!decodedib(d + offset, size, img)) continue;
    const int64_t area = int64_t(img.width) * img.height;
    if (area <= bestarea) continue;
    bestarea = area;
    img.hotx = le16(e + 4);
    img.hoty = le16(e + 6);
    if (img.hotx >= img.width) img.hotx = img.width - 1;
    if (img.hoty >= img.height) img.hoty = img.height - 1;
    out = std::move(img);
    found = true;
  }
  return found;
}

// An animated cursor: the RIFF "ACON" form; its first "icon" chunk is a cursor file.
bool decodeani(const uint8_t* d, size_t len, plat__cursorimage& out) {
  if (len < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "ACON", 4) != 0) return false;
  size_t end = std::min(len, size_t(le32(d + 4)) + 8);
  // Chunks of the form and of its "LIST" sub-lists, walked without recursion.
  size_t pos = 12;
  int guard = 0;
  while (pos + 8 <= end && ++guard < 10000) {
    const uint8_t* c = d + pos;
    const size_t size = le32(c + 4);
    if (size > end - pos - 8) return false;
    if (std::memcmp(c, "LIST", 4) == 0 && size >= 4) {
      pos += 12;  // into the list's chunks
      continue;
    }
    if (std::memcmp(c, "icon", 4) == 0) return decodecur(c + 8, size, out);
    pos += 8 + size + (size & 1);
  }
  return false;
}

// Nearest-neighbour scaling to a square side; the hotspot follows.
void scaleto(plat__cursorimage& img, int32_t side) {
  if (side <= 0 || (img.width == side && img.height == side)) return;
  std::vector<uint32_t> p(size_t(side) * size_t(side));
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      p[size_t(y) * size_t(side) + size_t(x)] =
          img.pixels[size_t(int64_t(y) * img.height / side) * size_t(img.width) + size_t(int64_t(x) * img.width / side)];
  img.hotx = int32_t(int64_t(img.hotx) * side / img.width);
  img.hoty = int32_t(int64_t(img.hoty) * side / img.height);
  img.pixels.swap(p);
  img.width = img.height = side;
}

}  // namespace

bool plat__parsecursorfile(const uint8_t* data, size_t length, plat__cursorimage& out) {
  if (!data || length > kmaxfile) return false;
  if (length >= 4 && std::memcmp(data, "RIFF", 4) == 0) return decodeani(data, length, out);
  return decodecur(data, length, out);
}

int32_t plat__desktopcursorsize() {
  auto valid = [](const char* text) -> int32_t {
    if (!text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text && v >= 8 && v <= 256 ? int32_t(v) : 0;
  };
  if (int32_t v = valid(std::getenv("XCURSOR_SIZE"))) return v;
  return valid(plat__xresource("Xcursor.size").c_str());
}

namespace user32 {

HCURSOR LoadCursorFromFileA(LPCSTR name) {
  if (!name) {
    plat__setlasterror(87);
    return nullptr;
  }
  plat__resolved r;
  if (plat__pathlookup(name, r) != 0 || !r.exists) {
    plat__setlasterror(2);
    return nullptr;
  }
  std::ifstream f(r.linux, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (f) {
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size > 0 && size_t(size) <= kmaxfile) {
      bytes.resize(size_t(size));
      f.seekg(0);
      f.read(reinterpret_cast<char*>(bytes.data()), size);
      if (!f) bytes.clear();
    }
  }
  plat__cursorimage img;
  if (bytes.empty() || !plat__parsecursorfile(bytes.data(), bytes.size(), img)) {
    plat__setlasterror(2000);  // ERROR_INVALID_PIXEL_FORMAT stands for "not a cursor we can read"
    return nullptr;
  }
  const int32_t desktop = plat__desktopcursorsize();
  const int32_t side = desktop > 0 ? desktop : 32;
  scaleto(img, side);
  auto c = std::make_shared<plat__cursorobj>();
  c->side = side;
  if (plat__sdlvideoup() && plat__ismainthread()) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.pixels.data(), img.width, img.height, 32, img.width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s) {
      c->cursor = SDL_CreateColorCursor(s, img.hotx, img.hoty);
      SDL_FreeSurface(s);
    }
  }
  const uintptr_t h = plat__handleadd(c);
  return h ? plat__tohandle<HCURSOR>(h) : nullptr;
}

}  // namespace user32

namespace {
const int reg = (plat__registerexports("user32", {PLAT_EXPORT(user32, LoadCursorFromFileA)}), 0);
}  // namespace

// The run-length loader targets share one body: arbitrary bytes are loaded, rendered and drawn.
// - a refused load leaves the object exactly as it was;
// - an accepted header never claims more pixels than its runs can cover, and the stream is the data;
// - rendering succeeds exactly when the whole runs reach the last pixel;
// - drawing at a placement taken from the data stays inside the destination (sanitizers watch);
// - a rendered picture encodes into a stream that loads again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/wendimg/imagefuzz.h"
#include "wendfast/rle.h"
#include "wendfast/rledraw.h"
#include "wendimg/access.h"
#include "wendroot/str.h"

inline std::string fuzz__rlebytes(const trleimage& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes()), size_t(r.length()));
}

template <class T>
void fuzz__rle(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  T* r = obj__make<T>();
  // Start from a loaded 1 x 1 image, so that a refusal has something to keep.
  {
    std::string seed = std::string(r->magic()) + std::string(1, char(r->headersize())) + std::string(3, '\0');
    seed += std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0", 12) + std::string(size_t(r->unitsize() - 1), '\x40') + '\0';
    tstr8* s = str__newtext(seed);
    fuzz__check(r->load(s));
    obj__freeandnil(s);
  }
  const std::string before = fuzz__rlebytes(*r);
  tstr8* s = str__newtext(bytes);
  const bool ok = r->load(s);
  obj__freeandnil(s);
  if (!ok) {
    fuzz__check(fuzz__rlebytes(*r) == before && r->width == 1 && r->height == 1);
    obj__freeandnil(r);
    return;
  }
  const int64_t unit = r->unitsize();
  const int64_t units = (int64_t(size) - r->headersize()) / unit;
  const int64_t pixels = int64_t(r->width) * r->height;
  fuzz__check(fuzz__rlebytes(*r) == bytes && pixels <= units * 256);
  int64_t covered = 0;
  for (int64_t i = 0; i < units; ++i) covered += uint8_t(bytes[size_t(r->headersize() + i * unit + unit - 1)]) + 1;
  if (pixels <= (int64_t(1) << 20)) {
    tbasicimage* im = img__new(fuzz__depth(last), 1, 1);
    bool rendered = false;
    if constexpr (std::is_same_v<T, tbasicrle6>)
      rendered = r->renderex(im, 0xFFFFFF, 0xFF, 0xFF00, 0xFF0000, last % 5);
    else if constexpr (std::is_same_v<T, tbasicrle8>)
      rendered = r->renderex(im, 0x336699, last % 5);
    else
      rendered = r->renderex(im, last % 5);
    fuzz__check(rendered == (r->valid() && covered >= pixels));
    if (rendered) {
      fuzz__check(im->width == r->width && im->height == r->height);
      T* again = obj__make<T>();
      again->encode(im);
      tstr8* e = str__newtext(fuzz__rlebytes(*again));
      fuzz__check(again->load(e) && again->width == r->width && again->height == r->height);
      obj__freeandnil(e);
      obj__freeandnil(again);
    }
    obj__freeandnil(im);
  }
  // Draw at a placement and clip picked from the data onto a small surface.
  const int32_t sw = 13, sh = 9, bits = last & 1 ? 32 : 24;
  std::vector<std::vector<uint8_t>> rows(size_t(sh), std::vector<uint8_t>(size_t(sw * bits / 8), 0x55));
  std::vector<uint8_t*> table;
  for (auto& row : rows) table.push_back(row.data());
  std::vector<uint8_t> mask(size_t(sw), 1);
  std::vector<uint8_t*> mrows(size_t(sh), mask.data());
  trledest d;
  d.rows = table.data();
  d.bits = bits;
  auto pick = [&](size_t i) { return size > i ? int32_t(data[i]) : 0; };
  d.clipleft = pick(0) % sw;
  d.clipright = d.clipleft + pick(1) % (sw - d.clipleft);
  d.cliptop = pick(2) % sh;
  d.clipbottom = d.cliptop + pick(3) % (sh - d.cliptop);
  if (last & 2) {
    d.maskrows = mrows.data();
    d.maskvalue = 1;
  }
  trleplace p;
  p.left = pick(4) % 40 - 20;
  p.top = pick(5) % 40 - 20;
  p.right = p.left + std::min(r->width, 64) - 1 + (last & 4 ? 1 : 0);
  p.bottom = p.top + std::min(r->height, 64) - 1;
  p.colours[0] = 0xFFFFFF;
  p.opacity = pick(6);
  p.feather = last % 5;
  fd__rledraw(r, d, p);
  obj__freeandnil(r);
}

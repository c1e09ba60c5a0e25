// Finished glyph draws kept for reuse; see glyphkeep.h.
#include "wendfast/glyphkeep.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "wendfast/context.h"
#include "wendfast/frame.h"
#include "wendfast/rle.h"
#include "wendfast/rledraw.h"

// What a kept draw is known by, and the draw.
struct tglyphkeepkey {
  const void* font = nullptr;
  uint64_t serial = 0;
  int32_t code = 0, left = 0, top = 0;
  uint32_t colour = 0;
  int32_t feather = 0, opacity = 0, bits = 0;
  bool operator==(const tglyphkeepkey&) const = default;
};

struct tglyphkeephash {
  size_t operator()(const tglyphkeepkey& k) const {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.font)) ^ (k.serial * 0x9E3779B97F4A7C15ull);
    for (uint64_t v : {uint64_t(uint32_t(k.code)), uint64_t(uint32_t(k.left)), uint64_t(uint32_t(k.top)),
                       uint64_t(k.colour), uint64_t(uint32_t(k.feather)), uint64_t(uint32_t(k.opacity)),
                       uint64_t(uint32_t(k.bits))})
      h = (h ^ v) * 0x100000001B3ull;
    return size_t(h ^ (h >> 29));
  }
};

// The box of the pixels the draw changes (placement coordinates, inclusive; empty when right <
// left) and those pixels before and after it, row after row.
struct tglyphkeepentry {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  std::vector<uint8_t> before, after;
  trleresult result;
  uint64_t used = 0;
};

namespace {

using tkey = tglyphkeepkey;
using tentry = tglyphkeepentry;

// Pixels kept by one keeper, before and after together; past this the draws least recently used go
// until half of it is left. A read-out's glyphs at their few places take a few hundred KiB.
constexpr int64_t keptmost = 1 << 20;

// The box of the pixels with a level above 0: the runs decoded as the drawing members decode them
// (rledraw.h), at the placement's size.
void inkbox(const trleimage* im, const trleplace& pl, bool scaled, tentry& e) {
  e.left = e.top = 0;
  e.right = e.bottom = -1;
  const uint8_t* data = im->bytes();
  if (!data) return;
  const int64_t w = int64_t(pl.right) - pl.left + 1, h = int64_t(pl.bottom) - pl.top + 1;
  if (w <= 0 || h <= 0) return;
  const int64_t limit = im->length() - 1, all = w * h;
  const int32_t f = fd__featherstep(pl.feather);
  int64_t l = w, r = -1, t = h, b = -1;
  int64_t at = 0;
  for (int64_t pos = im->dataoffset; pos < limit && at < all; pos += 2) {
    const int32_t v = data[pos];
    int32_t level = (v >= 1 && v <= 10 ? v * f : v) & 255;
    if (scaled) level = ((level * pl.opacity) >> 8) & 255;
    const int64_t n = std::min<int64_t>(int64_t(data[pos + 1]) + 1, all - at);
    if (level != 0) {
      const int64_t y0 = at / w, y1 = (at + n - 1) / w;
      t = std::min(t, y0);
      b = std::max(b, y1);
      if (y0 == y1) {
        l = std::min(l, at % w);
        r = std::max(r, (at + n - 1) % w);
      } else {
        l = 0;
        r = w - 1;
      }
    }
    at += n;
  }
  if (r < l || b < t) return;
  e.left = int32_t(pl.left + l);
  e.right = int32_t(pl.left + r);
  e.top = int32_t(pl.top + t);
  e.bottom = int32_t(pl.top + b);
}

}  // namespace

class tglyphkeep {
 public:
  std::unordered_map<tglyphkeepkey, tglyphkeepentry, tglyphkeephash> kept;
  int64_t bytes = 0;
  int64_t hits = 0;
  uint64_t clock = 0;

  void trim() {
    if (bytes <= keptmost) return;
    std::vector<std::pair<uint64_t, const tkey*>> order;
    order.reserve(kept.size());
    for (const auto& [k, e] : kept) order.emplace_back(e.used, &k);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tkey> gone;
    int64_t left = bytes;
    for (const auto& [used, k] : order) {
      if (left <= keptmost / 2) break;
      const tentry& e = kept.at(*k);
      left -= int64_t(e.before.size() + e.after.size());
      gone.push_back(*k);
    }
    for (const tkey& k : gone) kept.erase(k);
    bytes = left;
  }
};

tglyphkeep* fd__newglyphkeep() { return new tglyphkeep(); }

void fd__freeglyphkeep(tglyphkeep*& keep) {
  delete keep;
  keep = nullptr;
}

void fd__clearglyphkeep(tglyphkeep* keep) {
  if (!keep) return;
  keep->kept.clear();
  keep->bytes = 0;
}

int64_t fd__glyphkeepbytes(const tglyphkeep* keep) { return keep ? keep->bytes : 0; }
int64_t fd__glyphkeephits(const tglyphkeep* keep) { return keep ? keep->hits : 0; }

tglyphkeep* fd__useglyphkeep(tglyphkeep* keep) {
  trovovizacontext& c = fd__current();
  tglyphkeep* was = c.glyphkeep;
  c.glyphkeep = keep;
  return was;
}

trleresult fd__glyphkeepdraw(tglyphkeep* keep, const tglyphid& id, const trleimage* im, const trledest& d,
                             const trleplace& pl) {
  // Kept: a whole RLE8 draw inside the clip on 24 or 32 bits without a mask (the members that
  // depend on nothing but the pixels under them).
  const bool inside = pl.left >= d.clipleft && pl.right <= d.clipright && pl.top >= d.cliptop &&
                      pl.bottom <= d.clipbottom && pl.right >= pl.left && pl.bottom >= pl.top;
  if (!keep || !im || !inside || im->rlebits() != 8 || (d.bits != 24 && d.bits != 32) || !d.rows ||
      (d.maskvalue >= 0 && d.maskrows) || pl.opacity < 1)
    return fd__rledraw(im, d, pl);
  const int32_t step = d.bits / 8;
  tkey k;
  k.font = id.font;
  k.serial = id.serial;
  k.code = id.code;
  k.left = pl.left;
  k.top = pl.top;
  k.colour = pl.colours[0] & 0xFFFFFFu;
  k.feather = fd__featherstep(pl.feather);
  k.opacity = std::min(pl.opacity, 255);
  k.bits = d.bits;
  auto rowbytes = [&](const tentry& e) { return size_t(e.right - e.left + 1) * size_t(step); };
  auto pixels = [&](const tentry& e, int32_t y) { return d.rows[y] + int64_t(e.left) * step; };
  auto it = keep->kept.find(k);
  if (it != keep->kept.end()) {
    tentry& e = it->second;
    bool same = true;
    const size_t n = e.right >= e.left ? rowbytes(e) : 0;
    const uint8_t* was = e.before.data();
    for (int32_t y = e.top; same && y <= e.bottom && n > 0; ++y, was += n) same = std::memcmp(pixels(e, y), was, n) == 0;
    if (same) {
      const uint8_t* now = e.after.data();
      for (int32_t y = e.top; y <= e.bottom && n > 0; ++y, now += n) std::memcpy(pixels(e, y), now, n);
      e.used = ++keep->clock;
      ++keep->hits;
      return e.result;
    }
  }
  const bool fresh = it == keep->kept.end();
  tentry& e = fresh ? keep->kept[k] : it->second;
  keep->bytes -= int64_t(e.before.size() + e.after.size());
  if (fresh) inkbox(im, pl, pl.opacity < 255, e);
  const size_t n = e.right >= e.left ? rowbytes(e) : 0;
  const size_t total = n * size_t(e.bottom - e.top + 1);
  e.before.resize(n ? total : 0);
  e.after.resize(n ? total : 0);
  for (int32_t y = e.top, i = 0; y <= e.bottom && n > 0; ++y, ++i) std::memcpy(e.before.data() + i * n, pixels(e, y), n);
  e.result = fd__rledraw(im, d, pl);
  for (int32_t y = e.top, i = 0; y <= e.bottom && n > 0; ++y, ++i) std::memcpy(e.after.data() + i * n, pixels(e, y), n);
  e.used = ++keep->clock;
  keep->bytes += int64_t(e.before.size() + e.after.size());
  const trleresult result = e.result;
  keep->trim();
  return result;
}

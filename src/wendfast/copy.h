// Surface copy and blend (op 109) and the walks it shares with the alpha copy (op 110).
//
// An op of this family puts the source area of the source surface onto the destination area. One
// router picks one of eight members by size, mask, clip states, flips and opacity; each member walks
// the pixels in a fixed order and applies a pixel rule per pair of pixel formats (24 or 32 bits on
// either side). The walks, the routing and the statistics live here as templates; an op supplies
// its pixel rules and routine codes as a rules class (see tfastdrawrules in copy.cpp for the shape):
//
//   static constexpr tfastcodes same, offset, inside, clipped, blendclipped, masked, scaled,
//                               blendscaled;
//   template <int D, int S> static void copy(uint8_t* d, const uint8_t* s);        // full opacity
//   template <int D, int S> static void copyscaled(uint8_t* d, const uint8_t* s);  // full, scaled
//   template <int D, int S> static void blend(uint8_t* d, const uint8_t* s, uint32_t o);
//   template <int D, int S> static constexpr bool rawcopy();  // copy() moves D/8 bytes unchanged
//   template <int D, int S> static constexpr bool rawblend(); // optional: blend() is the byte rule
//                                                             // (d x (255 - o) + s x o) >> 8 on
//                                                             // all D/8 bytes
//   template <int D, int S> static void run(uint8_t* d, const uint8_t* s, int32_t n);
//                                  // optional: n pixels of copy() for a pair of different depths,
//                                  // or of the same depth whose runs do not overlap (where
//                                  // rawcopy() is false)
//   template <int D, int S> static void runblend(uint8_t* d, const uint8_t* s, int32_t n, uint32_t o);
//                                  // optional: n pixels of blend() whose runs do not overlap
//                                  // (where rawblend() is not true)
//
// Overlapping copies of a surface onto itself read each source pixel as it stands when it is
// visited (rows top to bottom or as the flips order them, pixels left to right or as the flips
// order them), never through a temporary copy.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "wendfast/context.h"
#include "wendfast/fill.h"
#include "wendfast/frame.h"

void fd__opdraw();

// Routine codes of one member: start code, variant codes by format pair (24<-24, 24<-32, 32<-24,
// 32<-32; for the scaled members [0] without and [1] with a mask; 0 = none) and the block-path codes
// for 24- and 32-bit surfaces.
struct tfastcodes {
  int32_t start = 0;
  int32_t variant[4] = {0, 0, 0, 0};
  int32_t block24 = 0, block32 = 0;
};

// The byte blend of both copy ops: (d x (255 - w) + s x w) >> 8, one shift after the sum.
inline uint8_t fd__mixbyte(uint32_t d, uint32_t s, uint32_t w) {
  return static_cast<uint8_t>((d * (255 - w) + s * w) >> 8);
}

// d[i] := (d[i] x (255 - o) + s[i] x o) >> 8 for n bytes, in order (overlapping blocks are read as
// they stand).
void fd__blendbytes(uint8_t* d, const uint8_t* s, int64_t n, uint32_t o);

// n pixels of bpp bytes (3 or 4) from s into d, every colour byte v as min((v x b) >> 8, 255): a
// brightness applied to a whole frame. The alpha bytes of 32-bit pixels in d are kept. The two runs
// must not overlap.
void fd__brightenrun(uint8_t* d, const uint8_t* s, int32_t n, int32_t bpp, uint32_t b);

namespace fdwalk {

constexpr int pairindex(int d, int s) { return (d == 32 ? 2 : 0) + (s == 32 ? 1 : 0); }

inline void setcode(int32_t code) {
  if (code) fdroutine = code;
}

// Calls f(integral_constant<D>, integral_constant<S>) for a 24/32 pair; false for other depths.
template <class F>
bool bypair(int32_t db, int32_t sb, F&& f) {
  using i24 = std::integral_constant<int, 24>;
  using i32 = std::integral_constant<int, 32>;
  if (db == 24 && sb == 24) f(i24{}, i24{});
  else if (db == 24 && sb == 32) f(i24{}, i32{});
  else if (db == 32 && sb == 24) f(i32{}, i24{});
  else if (db == 32 && sb == 32) f(i32{}, i32{});
  else return false;
  return true;
}

inline bool overlaps(const uint8_t* a, const uint8_t* b, int64_t n) { return a < b + n && b < a + n; }

// A run of n pixels at full opacity, left to right.
template <class R, int D, int S>
inline void copyrun(uint8_t* d, const uint8_t* s, int32_t n) {
  constexpr int DB = D / 8, SB = S / 8;
  if constexpr (requires { R::template run<D, S>(d, s, n); }) {
    // A rules class may move whole runs of a format pair its own way (surfaces of different depths
    // never share memory, so no overlap arises).
    if constexpr (D != S) {
      R::template run<D, S>(d, s, n);
      return;
    }
  }
  if constexpr (R::template rawcopy<D, S>()) {
    const int64_t bytes = int64_t(n) * DB;
    if (!overlaps(d, s, bytes)) {
      std::memcpy(d, s, static_cast<size_t>(bytes));
      return;
    }
  } else if constexpr (D == S && requires { R::template run<D, S>(d, s, n); }) {
    // A run of the same depth goes whole only when it does not read what it writes.
    if (!overlaps(d, s, int64_t(n) * DB)) {
      R::template run<D, S>(d, s, n);
      return;
    }
  }
  for (int32_t j = 0; j < n; ++j) R::template copy<D, S>(d + j * DB, s + j * SB);
}

template <class R, int D, int S>
inline void blendrun(uint8_t* d, const uint8_t* s, int32_t n, uint32_t o) {
  constexpr int DB = D / 8, SB = S / 8;
  if constexpr (requires { R::template rawblend<D, S>(); }) {
    if constexpr (R::template rawblend<D, S>()) {
      fd__blendbytes(d, s, int64_t(n) * DB, o);
      return;
    }
  }
  if constexpr (requires { R::template runblend<D, S>(d, s, n, o); }) {
    if (D != S || !overlaps(d, s, int64_t(n) * DB)) {
      R::template runblend<D, S>(d, s, n, o);
      return;
    }
  }
  for (int32_t j = 0; j < n; ++j) R::template blend<D, S>(d + j * DB, s + j * SB, o);
}

// Same-size members whose areas lie inside their clips: same place, another place, blend.
enum member { msame, moffset, minside };

template <class R, int D, int S, int M>
void straight(trovovizacontext& c) {
  const trovovizasurface& ds = c.dest;
  const trovovizasurface& ss = c.source;
  constexpr tfastcodes codes = M == msame ? R::same : M == moffset ? R::offset : R::inside;
  setcode(codes.start);
  const int32_t w = ds.areawidth, h = ds.areaheight;
  bool block = false;
  if (D == S && ds.left == ss.left) {
    int32_t hs, he, ts, te, fb, lb;
    block = fd__blockspan(c, ds.left, ds.right, hs, he, ts, te, fb, lb);
  }
  setcode(block ? (D == 24 ? codes.block24 : codes.block32) : codes.variant[pairindex(D, S)]);
  const uint32_t o = static_cast<uint32_t>(c.opacity);
  for (int32_t k = 0; k < h; ++k) {
    uint8_t* d = ds.rows[ds.top + k] + int64_t(ds.left) * (D / 8);
    const uint8_t* s = ss.rows[ss.top + k] + int64_t(ss.left) * (S / 8);
    if constexpr (M == minside)
      blendrun<R, D, S>(d, s, w, o);
    else
      copyrun<R, D, S>(d, s, w);
  }
  fd__addpixelrows(w, h);
  fd__pixelcommit();
}

// The k (or j) for which both the destination index (from `dfrom`, stepping +1, or -1 when
// flipped) and the source index (from `sfrom`, stepping +1) lie within their clips.
inline void visible(int64_t dfrom, bool flip, int64_t dlo, int64_t dhi, int64_t sfrom, int64_t slo, int64_t shi,
                    int64_t count, int64_t& lo, int64_t& hi) {
  lo = 0;
  hi = count - 1;
  if (!flip) {
    lo = std::max(lo, dlo - dfrom);
    hi = std::min(hi, dhi - dfrom);
  } else {
    lo = std::max(lo, dfrom - dhi);
    hi = std::min(hi, dfrom - dlo);
  }
  lo = std::max(lo, slo - sfrom);
  hi = std::min(hi, shi - sfrom);
}

// Same-size members with flips and per-pixel clip tests: copy, blend, masked blend.
enum clippedmember { mcopy, mblend, mmasked };

template <class R, int D, int S, int M>
void clipped(trovovizacontext& c) {
  const trovovizasurface& ds = c.dest;
  const trovovizasurface& ss = c.source;
  constexpr tfastcodes codes = M == mcopy ? R::clipped : M == mblend ? R::blendclipped : R::masked;
  setcode(codes.start);
  setcode(codes.variant[pairindex(D, S)]);
  const int64_t w = ds.areawidth, h = ds.areaheight;
  const bool vf = c.vflip, hf = c.hflip;
  int64_t klo, khi, jlo, jhi;
  visible(vf ? ds.bottom : ds.top, vf, ds.cliptop, ds.clipbottom, ss.top, ss.cliptop, ss.clipbottom, h, klo, khi);
  visible(hf ? ds.right : ds.left, hf, ds.clipleft, ds.clipright, ss.left, ss.clipleft, ss.clipright, w, jlo, jhi);
  const uint32_t o = static_cast<uint32_t>(c.opacity);
  constexpr int DB = D / 8, SB = S / 8;
  if (klo <= khi && jlo <= jhi) {
    const int32_t n = static_cast<int32_t>(jhi - jlo + 1);
    for (int64_t k = klo; k <= khi; ++k) {
      const int32_t dy = static_cast<int32_t>(vf ? ds.bottom - k : ds.top + k);
      const uint8_t* srow = ss.rows[ss.top + k] + (ss.left + jlo) * SB;
      uint8_t* drow = ds.rows[dy];
      if (!hf && M != mmasked) {
        uint8_t* d = drow + (ds.left + jlo) * DB;
        if constexpr (M == mcopy)
          copyrun<R, D, S>(d, srow, n);
        else
          blendrun<R, D, S>(d, srow, n, o);
        continue;
      }
      const uint8_t* mrow = M == mmasked ? c.maskrows[dy] : nullptr;
      const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
      for (int32_t j = 0; j < n; ++j) {
        const int64_t dx = hf ? ds.right - (jlo + j) : ds.left + (jlo + j);
        if constexpr (M == mmasked)
          if (mrow[dx] != mv) continue;
        uint8_t* d = drow + dx * DB;
        const uint8_t* s = srow + int64_t(j) * SB;
        if constexpr (M == mcopy)
          R::template copy<D, S>(d, s);
        else
          R::template blend<D, S>(d, s, o);
      }
    }
  }
  fd__addpixelrows(w, h);
  fd__pixelcommit();
}

// Nearest-pixel map of a scaled copy: entry j = first + trunc(j x span / max(count - 1, 1)) kept
// within first..last. Taken from the scale-map cache; an area too large for a list is computed.
class scalemap {
 public:
  scalemap(int32_t count, int32_t first, int32_t last) : count_(count), first_(first), last_(last) {
    span_ = int64_t(last) - first + 1;
    if (count >= 1 && count <= 1 << 20) map_ = fd__scalemap(1, count, first, static_cast<int32_t>(span_), last);
  }
  ~scalemap() { fd__scalemapfree(map_); }
  scalemap(const scalemap&) = delete;
  scalemap& operator=(const scalemap&) = delete;
  int32_t operator[](int64_t j) const {
    if (map_ && map_->value) return map_->value[j];
    const int64_t div = count_ - 1 > 1 ? count_ - 1 : 1;
    int64_t v = first_ + j * span_ / div;
    return static_cast<int32_t>(std::clamp<int64_t>(v, first_, last_));
  }

 private:
  tdynamicinteger* map_ = nullptr;
  int64_t count_, first_, last_, span_ = 1;
};

template <class R, int D, int S, bool BLEND>
void scaled(trovovizacontext& c) {
  const trovovizasurface& ds = c.dest;
  const trovovizasurface& ss = c.source;
  constexpr tfastcodes codes = BLEND ? R::blendscaled : R::scaled;
  setcode(codes.start);
  const int32_t x1 = std::max({ds.left, ds.clipleft, 0}), x2 = std::min({ds.right, ds.clipright, ds.width - 1});
  const int32_t y1 = std::max({ds.top, ds.cliptop, 0}), y2 = std::min({ds.bottom, ds.clipbottom, ds.height - 1});
  if (x2 < x1 || y2 < y1) return;
  const int32_t sx1 = std::clamp(ss.left, ss.clipleft, ss.clipright);
  const int32_t sx2 = std::clamp(ss.right, sx1, ss.clipright);
  const int32_t sy1 = std::clamp(ss.top, ss.cliptop, ss.clipbottom);
  const int32_t sy2 = std::clamp(ss.bottom, sy1, ss.clipbottom);
  const bool masked = c.maskvalue >= 0;
  setcode(codes.variant[masked ? 1 : 0]);
  const scalemap cols(ds.areawidth, sx1, sx2);
  const scalemap rowsmap(ds.areaheight, sy1, sy2);
  const uint32_t o = static_cast<uint32_t>(c.opacity);
  const uint8_t mv = static_cast<uint8_t>(c.maskvalue);
  constexpr int DB = D / 8, SB = S / 8;
  int64_t drawn = 0;
  for (int32_t y = y1; y <= y2; ++y) {
    const int64_t ry = int64_t(y) - ds.top;
    const int32_t sy = rowsmap[c.vflip ? (int64_t(ds.areaheight) - 1) - ry : ry];
    if (sy < 0 || sy >= ss.height) continue;
    ++drawn;
    uint8_t* drow = ds.rows[y];
    const uint8_t* srow = ss.rows[sy];
    const uint8_t* mrow = masked ? c.maskrows[y] : nullptr;
    for (int32_t x = x1; x <= x2; ++x) {
      const int64_t rx = int64_t(x) - ds.left;
      const int32_t sx = cols[c.hflip ? (int64_t(ds.areawidth) - 1) - rx : rx];
      if (sx < 0 || sx >= ss.width) continue;
      if (masked && mrow[x] != mv) continue;
      if constexpr (BLEND)
        R::template blend<D, S>(drow + int64_t(x) * DB, srow + int64_t(sx) * SB, o);
      else
        R::template copyscaled<D, S>(drow + int64_t(x) * DB, srow + int64_t(sx) * SB);
    }
  }
  fd__addpixelrows(x2 - x1 + 1, drawn);
  fd__pixelcommit();
}

// The routing shared by ops 109 and 110.
template <class R>
void route(trovovizacontext& c) {
  const trovovizasurface& ds = c.dest;
  const trovovizasurface& ss = c.source;
  if (!ds.bound || !ss.bound || c.opacity < 1 || ds.kind != fd__surfimage || ss.kind != fd__surfimage ||
      ds.state == fd__outside || ss.state == fd__outside)
    return;
  const bool opaque = c.opacity >= 255;
  auto run = [&](const tfastcodes& codes, auto&& member) {
    if (!bypair(ds.bits, ss.bits, member)) setcode(codes.start);
  };
  if (ds.areawidth != ss.areawidth || ds.areaheight != ss.areaheight) {
    if (opaque)
      run(R::scaled, [&](auto d, auto s) { scaled<R, decltype(d)::value, decltype(s)::value, false>(c); });
    else
      run(R::blendscaled, [&](auto d, auto s) { scaled<R, decltype(d)::value, decltype(s)::value, true>(c); });
    return;
  }
  if (c.maskvalue >= 0 && c.maskrows) {
    run(R::masked, [&](auto d, auto s) { clipped<R, decltype(d)::value, decltype(s)::value, mmasked>(c); });
    return;
  }
  const bool flip = c.vflip || c.hflip;
  if (ds.state == fd__inside && ss.state == fd__inside) {
    if (opaque && !flip && ds.bits == ss.bits && ds.left == ss.left && ds.top == ss.top)
      run(R::same, [&](auto d, auto s) { straight<R, decltype(d)::value, decltype(s)::value, msame>(c); });
    else if (opaque && !flip)
      run(R::offset, [&](auto d, auto s) { straight<R, decltype(d)::value, decltype(s)::value, moffset>(c); });
    else if (opaque)
      run(R::clipped, [&](auto d, auto s) { clipped<R, decltype(d)::value, decltype(s)::value, mcopy>(c); });
    else if (!flip)
      run(R::inside, [&](auto d, auto s) { straight<R, decltype(d)::value, decltype(s)::value, minside>(c); });
    else
      run(R::blendclipped, [&](auto d, auto s) { clipped<R, decltype(d)::value, decltype(s)::value, mblend>(c); });
    return;
  }
  if (opaque)
    run(R::clipped, [&](auto d, auto s) { clipped<R, decltype(d)::value, decltype(s)::value, mcopy>(c); });
  else
    run(R::blendclipped, [&](auto d, auto s) { clipped<R, decltype(d)::value, decltype(s)::value, mblend>(c); });
}

}  // namespace fdwalk

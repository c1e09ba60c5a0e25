// Run-length drawing members; see rledraw.h.
#include "wendfast/rledraw.h"

#include <algorithm>

#include "wendfast/context.h"
#include "wendfast/copy.h"
#include "wendfast/frame.h"
#include "wendfast/glyphkeep.h"

namespace {

enum tmode { opaque = 0, blend = 1, clipped = 2 };

// One decoded run: level and premultiplied colour bytes (also packed as a 32-bit pixel's blue,
// green and red bytes).
struct trun {
  int32_t level = 0;
  int32_t p[3] = {0, 0, 0};
  int32_t inv = 255;
  uint32_t packed = 0;
};

// Level and colour of a run unit by format.
template <int FMT>
inline void decode(const uint8_t* u, int32_t f, const trleplace& pl, int32_t& level, uint32_t& colour) {
  if constexpr (FMT == 6) {
    const int32_t v = u[0];
    if (v == 0) {
      level = 0;
      colour = pl.colours[0];
      return;
    }
    const int32_t tone = v <= 62 ? 0 : v <= 124 ? 1 : v <= 186 ? 2 : 3;
    const int32_t k = v - (1 + 62 * tone) + 1;
    level = (k <= 11 ? k * f : (k - 11) * 5) & 255;
    colour = pl.colours[tone];
  } else if constexpr (FMT == 8) {
    const int32_t v = u[0];
    level = (v >= 1 && v <= 10 ? v * f : v) & 255;
    colour = pl.colours[0];
  } else {
    const int32_t a = u[3];
    level = (a >= 1 && a <= 10 ? a * f : a) & 255;
    colour = uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16);
  }
}

// A run of the given level in the given colour, as the walk lays it.
inline void setrun(trun& run, int32_t level, uint32_t colour) {
  run.level = level;
  run.inv = 255 - level;
  run.p[0] = (int32_t(colour & 255) * level) >> 8;
  run.p[1] = (int32_t((colour >> 8) & 255) * level) >> 8;
  run.p[2] = (int32_t((colour >> 16) & 255) * level) >> 8;
  run.packed = uint32_t(run.p[0]) | uint32_t(run.p[1]) << 8 | uint32_t(run.p[2]) << 16;
}

// The RLE8 walk on a 32-bit destination without clip or mask, from its decoded runs: each pixel's
// three colour bytes blended at once (blue and red in one product, green in another; a product of
// a byte and 255 - level fits 16 bits, and a byte's blend never carries), the alpha byte kept.
// The same pixels and counts as the general walk.
void walk8x32(const uint8_t* data, int64_t pos, int64_t limit, const trun* values, int32_t imagewidth,
              const trledest& d, const trleplace& pl, trleresult& res) {
  const int64_t w = int64_t(pl.right) - pl.left + 1;
  int32_t y = pl.top;
  res.pixels += imagewidth;
  ++res.rows;
  uint32_t* px = reinterpret_cast<uint32_t*>(d.rows[y]) + pl.left;
  int64_t room = w;
  while (pos < limit) {
    const trun& run = values[data[pos]];
    int64_t n = int64_t(data[pos + 1]) + 1;
    pos += 2;
    while (n > 0) {
      const int64_t m = n < room ? n : room;
      if (run.level != 0) {
        const uint32_t inv = uint32_t(run.inv), packed = run.packed;
        if (inv == 0) {
          for (int64_t k = 0; k < m; ++k) px[k] = (px[k] & 0xFF000000u) | packed;
        } else {
          for (int64_t k = 0; k < m; ++k) {
            const uint32_t v = px[k];
            const uint32_t rb = (((v & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
            const uint32_t g = (((v & 0x0000FF00u) * inv) >> 8) & 0x0000FF00u;
            px[k] = (v & 0xFF000000u) | (rb + g + packed);
          }
        }
      }
      px += m;
      room -= m;
      n -= m;
      if (room == 0) {
        if (++y > pl.bottom) return;
        res.pixels += imagewidth;
        ++res.rows;
        px = reinterpret_cast<uint32_t*>(d.rows[y]) + pl.left;
        room = w;
      }
    }
  }
}

// The decoded runs of all 256 unit values of an RLE8 stream for one colour, feather step and
// opacity (-1: a member that does not scale by it). Text lays glyph after glyph in one colour (a
// shadow and a face in turn), and decoding a glyph's runs took about half of its instructions.
struct trunvalues {
  uint32_t colour = 0;
  int32_t f = -1, o = -2;
  trun runs[256];
};
constexpr int32_t runvalueskept = 4;
thread_local trunvalues g_runvalues[runvalueskept];
thread_local int32_t g_runvaluesnext = 0;

// Short streams asked in turn for one key without a table (the small glyphs of a text): their
// runs together.
struct trunvaluesasked {
  uint32_t colour = 0;
  int32_t f = -1, o = -2;
  int64_t units = 0;
};
thread_local trunvaluesasked g_runvaluesasked;

// The kept table for the key; a new one once the streams asked for it in turn (or one stream)
// reach 256 runs, which its build costs about as much as it saves; nullptr before.
const trun* runvalues8(uint32_t colour, int32_t f, int32_t o, int64_t units) {
  for (const trunvalues& t : g_runvalues)
    if (t.colour == colour && t.f == f && t.o == o) return t.runs;
  trunvaluesasked& a = g_runvaluesasked;
  if (a.colour != colour || a.f != f || a.o != o) a = trunvaluesasked{colour, f, o, 0};
  a.units += units;
  if (a.units < 256) return nullptr;
  a = trunvaluesasked{};
  trunvalues& t = g_runvalues[g_runvaluesnext];
  g_runvaluesnext = (g_runvaluesnext + 1) % runvalueskept;
  t.colour = colour, t.f = f, t.o = o;
  for (int32_t v = 0; v < 256; ++v) {
    int32_t level = (v >= 1 && v <= 10 ? v * f : v) & 255;
    if (o >= 0) level = ((level * o) >> 8) & 255;
    setrun(t.runs[v], level, colour);
  }
  return t.runs;
}

template <int FMT, int MODE, int BITS, bool MASK>
void walk(const trleimage* im, const trledest& d, const trleplace& pl, trleresult& res) {
  const uint8_t* data = im->bytes();
  const int64_t len = im->length();
  const int32_t unit = FMT == 32 ? 5 : 2;
  const int64_t limit = len - (unit - 1);
  const int32_t f = fd__featherstep(pl.feather);
  const int32_t o = pl.opacity;
  constexpr int32_t step = BITS / 8;
  int64_t pos = im->dataoffset;
  int32_t left = 0;  // pixels of the current run not yet laid
  trun run;
  const trun* values = nullptr;
  if constexpr (FMT == 8)
    if (data) values = runvalues8(pl.colours[0], f, MODE != opaque ? o : -1, (limit - pos + unit - 1) / unit);
  if constexpr (FMT == 8 && MODE != clipped && BITS == 32 && !MASK)
    if (values && pl.right >= pl.left && pl.bottom >= pl.top) {
      walk8x32(data, pos, limit, values, im->width, d, pl, res);
      return;
    }
  for (int32_t y = pl.top; y <= pl.bottom; ++y) {
    res.pixels += im->width;
    ++res.rows;
    const bool rowvisible = MODE != clipped || (y >= d.cliptop && y <= d.clipbottom);
    uint8_t* row = rowvisible ? d.rows[y] : nullptr;
    const uint8_t* mrow = MASK && rowvisible ? d.maskrows[y] : nullptr;
    // A run is laid span by span: the part of it that falls in this row at once.
    for (int64_t x = pl.left; x <= pl.right;) {
      if (left == 0) {
        if (!data || pos >= limit) return;
        if (FMT == 8 && values) {
          run = values[data[pos]];
        } else {
          int32_t level = 0;
          uint32_t colour = 0;
          decode<FMT>(data + pos, f, pl, level, colour);
          if (MODE != opaque) level = ((level * o) >> 8) & 255;
          setrun(run, level, colour);
        }
        left = data[pos + unit - 1] + 1;
        pos += unit;
      }
      const int64_t n = std::min<int64_t>(left, int64_t(pl.right) - x + 1);
      if (run.level != 0 && rowvisible) {
        int64_t from = x, to = x + n - 1;
        if (MODE == clipped) {
          from = std::max<int64_t>(from, d.clipleft);
          to = std::min<int64_t>(to, d.clipright);
        }
        if (run.inv == 0) {
          // Full cover: the blend gives the colour bytes whatever lay there.
          const uint8_t c0 = uint8_t(run.p[0]), c1 = uint8_t(run.p[1]), c2 = uint8_t(run.p[2]);
          for (int64_t k = from; k <= to; ++k) {
            if (MASK && mrow[k] != d.maskvalue) continue;
            uint8_t* px = row + k * step;
            px[0] = c0;
            px[1] = c1;
            px[2] = c2;
          }
        } else {
          for (int64_t k = from; k <= to; ++k) {
            if (MASK && mrow[k] != d.maskvalue) continue;
            uint8_t* px = row + k * step;
            px[0] = uint8_t(run.p[0] + ((run.inv * px[0]) >> 8));
            px[1] = uint8_t(run.p[1] + ((run.inv * px[1]) >> 8));
            px[2] = uint8_t(run.p[2] + ((run.inv * px[2]) >> 8));
          }
        }
      }
      x += n;
      left -= int32_t(n);
    }
  }
}

template <int FMT, int MODE>
trleresult member(int32_t start, const trleimage* im, const trledest& d, const trleplace& pl) {
  trleresult res;
  res.code = start;
  if (!im || (d.bits != 24 && d.bits != 32) || !d.rows) return res;
  const bool mask = d.maskvalue >= 0 && d.maskrows;
  res.code = start + d.bits + (mask ? 1 : 0);
  if (d.bits == 24) {
    if (mask)
      walk<FMT, MODE, 24, true>(im, d, pl, res);
    else
      walk<FMT, MODE, 24, false>(im, d, pl, res);
  } else {
    if (mask)
      walk<FMT, MODE, 32, true>(im, d, pl, res);
    else
      walk<FMT, MODE, 32, false>(im, d, pl, res);
  }
  return res;
}

}  // namespace

trleresult fd__rle6opaque(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<6, opaque>(6000, im, d, pl);
}
trleresult fd__rle6blend(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<6, blend>(6100, im, d, pl);
}
trleresult fd__rle6clipped(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<6, clipped>(6200, im, d, pl);
}
trleresult fd__rle8opaque(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<8, opaque>(2000, im, d, pl);
}
trleresult fd__rle8blend(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<8, blend>(2100, im, d, pl);
}
trleresult fd__rle8clipped(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<8, clipped>(2200, im, d, pl);
}
trleresult fd__rle32opaque(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<32, opaque>(5000, im, d, pl);
}
trleresult fd__rle32blend(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<32, blend>(5100, im, d, pl);
}
trleresult fd__rle32clipped(const trleimage* im, const trledest& d, const trleplace& pl) {
  return member<32, clipped>(5200, im, d, pl);
}

trleresult fd__rledraw(const trleimage* im, const trledest& d, const trleplace& pl) {
  if (!im || pl.opacity < 1) return {};
  const int32_t kind = im->rlebits();
  const bool inside = pl.left >= d.clipleft && pl.right <= d.clipright && pl.top >= d.cliptop &&
                      pl.bottom <= d.clipbottom;
  const bool overlaps = pl.right >= d.clipleft && pl.left <= d.clipright && pl.bottom >= d.cliptop &&
                        pl.top <= d.clipbottom && pl.right >= pl.left && pl.bottom >= pl.top;
  if (inside) {
    const bool full = pl.opacity >= 255;
    if (kind == 6) return full ? fd__rle6opaque(im, d, pl) : fd__rle6blend(im, d, pl);
    if (kind == 8) return full ? fd__rle8opaque(im, d, pl) : fd__rle8blend(im, d, pl);
    if (kind == 32) return full ? fd__rle32opaque(im, d, pl) : fd__rle32blend(im, d, pl);
  } else if (overlaps) {
    if (kind == 6) return fd__rle6clipped(im, d, pl);
    if (kind == 8) return fd__rle8clipped(im, d, pl);
    if (kind == 32) return fd__rle32clipped(im, d, pl);
  }
  return {};
}

// ---- Ops ------------------------------------------------------------------------------------------

namespace {

// Lays the image at the placement on the current context's destination, fills the run surface and
// records the routine and the pixels. A font's glyph (with its id) goes through the context's glyph
// keeper when it has one.
void drawon(trovovizacontext& c, const trleimage* im, int32_t l, int32_t t, int32_t r, int32_t b,
            const tglyphid* glyph = nullptr) {
  trovovizasurface& run = c.run;
  run.object = const_cast<trleimage*>(im);
  run.owner = run.object;
  run.kind = im->rlebits() == 6 ? fd__surfrle6 : im->rlebits() == 8 ? fd__surfrle8 : fd__surfrle32;
  run.bits = im->rlebits() == 32 ? 32 : 8;
  run.width = im->width;
  run.height = im->height;
  run.left = l;
  run.right = r;
  run.top = t;
  run.bottom = b;
  run.areawidth = fd__sat32(int64_t(r) - l + 1);
  run.areaheight = fd__sat32(int64_t(b) - t + 1);
  trledest d;
  d.rows = c.dest.rows;
  d.bits = c.dest.bits;
  d.clipleft = c.dest.clipleft;
  d.clipright = c.dest.clipright;
  d.cliptop = c.dest.cliptop;
  d.clipbottom = c.dest.clipbottom;
  if (c.maskvalue >= 0 && c.maskrows) {
    d.maskrows = c.maskrows;
    d.maskvalue = c.maskvalue;
  }
  trleplace p;
  p.left = l;
  p.right = r;
  p.top = t;
  p.bottom = b;
  for (int i = 0; i < 4; ++i) p.colours[i] = c.colour[i] & 0xFFFFFFu;
  p.opacity = c.opacity;
  p.feather = c.feather;
  const trleresult res = glyph && c.glyphkeep ? fd__glyphkeepdraw(c.glyphkeep, *glyph, im, d, p) : fd__rledraw(im, d, p);
  if (res.code == 0) return;
  fdroutine = res.code;
  fd__addpixelrows(im->width, res.rows);
  fd__pixelcommit();
}

void rleop(uint8_t kind) {
  trovovizacontext& c = fd__current();
  const trovovizasurface& s = c.source;
  if (!c.dest.bound || !s.bound || c.opacity < 1 || c.dest.kind != fd__surfimage || s.kind != kind) return;
  const auto* im = dynamic_cast<const trleimage*>(s.object);
  if (!im) return;
  drawon(c, im, s.left, s.top, s.right, s.bottom);
}

}  // namespace

void fd__oprle6() { rleop(fd__surfrle6); }
void fd__oprle8() { rleop(fd__surfrle8); }
void fd__oprle32() { rleop(fd__surfrle32); }

void fd__drawrle8at(const tbasicrle8* glyph, int32_t left, int32_t top) {
  trovovizacontext& c = fd__current();
  if (!glyph || !glyph->valid() || !c.dest.bound || c.dest.kind != fd__surfimage || c.opacity < 1) return;
  fd__checkmask(c);  // as every op does: the mask may have changed size since it was bound
  drawon(c, glyph, left, top, fd__sat32(int64_t(left) + glyph->width - 1), fd__sat32(int64_t(top) + glyph->height - 1));
}

void fd__drawglyphat(const tbasicrle8* glyph, const tglyphid& id, int32_t left, int32_t top) {
  trovovizacontext& c = fd__current();
  if (!glyph || !glyph->valid() || !c.dest.bound || c.dest.kind != fd__surfimage || c.opacity < 1) return;
  fd__checkmask(c);
  drawon(c, glyph, left, top, fd__sat32(int64_t(left) + glyph->width - 1), fd__sat32(int64_t(top) + glyph->height - 1),
         &id);
}

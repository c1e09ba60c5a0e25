// tresfont: metrics and glyphs; see font.h.
#include "wendfast/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "wendfast/rle.h"
#include "wendfast/text.h"
#include "wendimg/access.h"
#include "wendimg/imgtext.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"

namespace {

// Measures a font once per setting and renders its glyphs on demand, all through one shared glyph
// bitmap. A change in setfont() or reset() drops the cached state and draws a new serial from this
// process-wide counter; the first serial given is 1. glyph() then renders a code on first use, and
// ascent() pulls four glyphs through that same cache. Because the bitmap is shared, each render
// sizes it and selects the font again before drawing.
std::atomic<uint64_t> g_serials{0};

}  // namespace

void tresfont::create() {
  tobjectex::create();
  track__add(track__resfont, 1);
  reset();
}

void tresfont::destroy() {
  track__add(track__resfont, -1);
  for (tbasicrle8*& g : glyphs) obj__freeandnil(g);
  obj__freeandnil(fallbackglyph);
  tobjectex::destroy();
}

// The glyph objects stay allocated, so pointers to them remain good; the cleared made flag is what
// forces a new render.
void tresfont::emptyglyphs() {
  for (int32_t i = 0; i < 256; ++i) {
    if (glyphs[i]) glyphs[i]->clear();
    made[i] = false;
  }
  if (fallbackglyph) fallbackglyph->clear();
}

void tresfont::reset() {
  name.clear();
  size = 2;
  smooth = bold = slant = false;
  height = ascentvalue = minwidth = maxwidth = avgwidth = 1;
  ascentdue = false;
  for (int32_t i = 0; i < 256; ++i) advances[i] = rawwidths[i] = 0;
  emptyglyphs();
  serial = ++g_serials;
}

// Adds a fifth of the height, rounded: width 10 at height 16 gives 13.2, so 13.
void tresfont::slantwidth(int32_t& width, int32_t height) {
  width = static_cast<int32_t>(std::nearbyint(double(width) + 0.2 * double(height)));
}

void tresfont::selectsystemfont() {
  // Smoothing is dropped for sizes 0 to 6; negative sizes keep it.
  const bool aa = smooth && (size > 6 || size < 0);
  fd__glyphbitmapfont(name, !aa, bold, size);
}

bool tresfont::setfont(const std::string& fontname, int32_t fontsize, bool fontsmooth, bool fontbold, bool fontslant) {
  std::string resolved;
  fd__resolvefont(fontname, resolved);
  resolved = txt__lower(resolved);
  fontsize = fd__fontsize(fontsize);
  // Compared after resolving, so a different name that resolves to the same font changes nothing
  // and keeps the glyphs.
  if (resolved == name && fontsize == size && fontsmooth == smooth && fontbold == bold && fontslant == slant)
    return false;
  name = resolved;
  size = fontsize;
  smooth = fontsmooth;
  bold = fontbold;
  slant = fontslant;
  height = ascentvalue = minwidth = maxwidth = avgwidth = 1;
  ascentdue = false;
  for (int32_t i = 0; i < 256; ++i) advances[i] = rawwidths[i] = 0;
  emptyglyphs();
  serial = ++g_serials;
  selectsystemfont();
  twinbmp* b = fd__glyphbitmap();
  int64_t sum = 0, count = 0;
  int32_t lo = INT32_MAX, hi = 0, tallest = 1;
  for (int32_t code = 0; code < 256; ++code) {
    SIZE sz{};
    img__textextent(b ? b->dc : nullptr, std::string(1, char(code)), sz);
    int32_t w = std::clamp<int32_t>(sz.cx, 1, 65535), h = std::clamp<int32_t>(sz.cy, 1, 65535);
    // The average takes unslanted widths of at least 2, while the minimum and maximum take slanted
    // ones; hence the later clamp between them.
    if (w >= 2) sum += w, ++count;
    rawwidths[code] = w;
    if (slant) slantwidth(w, h);
    advances[code] = w;
    lo = std::min(lo, w);
    hi = std::max(hi, w);
    tallest = std::max(tallest, h);
  }
  height = tallest;
  minwidth = std::max(lo, 1);
  maxwidth = std::max(hi, 1);
  avgwidth = std::max(std::clamp<int32_t>(int32_t(sum / std::max<int64_t>(count, 1)), minwidth, maxwidth), 1);
  ascentdue = true;
  return true;
}

int32_t tresfont::ascent() {
  if (ascentdue) {
    // Cleared before the glyphs are asked for, so the measurement runs once per setting.
    ascentdue = false;
    int32_t depth = 1;
    for (int32_t code = 'A'; code <= 'D'; ++code) {
      tbasicrle8* g = glyph(code);
      if (g) depth = std::max(depth, g->extra);
    }
    ascentvalue = depth;
  }
  return ascentvalue;
}

tbasicrle8* tresfont::glyph(int32_t code) {
  if (code < 0 || code > 255) {
    if (!fallbackglyph) fallbackglyph = obj__make<tbasicrle8>();
    return fallbackglyph;
  }
  if (!made[code]) {
    // Set before rendering, so a code whose render fails stays empty and is not tried again until
    // the glyphs are emptied.
    made[code] = true;
    makeglyph(code);
  }
  return glyphs[code];
}

int64_t fd__glyphrenders = 0;

void tresfont::makeglyph(int32_t code) {
  ++fd__glyphrenders;
  if (!glyphs[code]) glyphs[code] = obj__make<tbasicrle8>();
  tbasicrle8* g = glyphs[code];
  if (!g) return;
  twinbmp* b = fd__glyphbitmap();
  if (!b) return g->clear();
  const int32_t margin = std::clamp(static_cast<int32_t>(std::nearbyint(maxwidth * 0.1)), 2, 20);
  const int32_t needw = std::clamp(maxwidth + 2 * margin, 1, 655350);
  const int32_t needh = std::clamp(height, 1, 655350);
  fd__glyphbitmapsize(needw, needh);
  selectsystemfont();
  // The bitmap may not have reached the size asked for; drawing and reading past it must not
  // happen.
  if (b->width < needw || b->height < needh) return g->clear();
  // Only the glyph's own columns are encoded (the shear too stays inside them), so only they are
  // cleared and drawn: ink falling outside them would be dropped anyway.
  const int32_t gw = std::min(advances[code], maxwidth);
  const RECT clip{margin, 0, margin + std::max(gw, 0), needh};
  img__textout(b->dc, false, clip, margin, 0, std::string(1, char(code)));
  if (gw < 1) return g->clear();
  // The slant shears the red channel: the top row moves by a, the bottom row not at all.
  const int32_t a = gw + 2 - rawwidths[code];
  // The height test also keeps height - 1 from being a zero divisor.
  if (slant && a > 0 && height >= 2) {
    for (int32_t r = 0; r < height; ++r) {
      const int32_t s =
          static_cast<int32_t>(std::nearbyint(double(height - 1 - r) / double(height - 1) * double(a)));
      if (s < 1) continue;
      uint8_t* row = b->rowat(r);
      if (!row) continue;
      const int32_t step = b->bits / 8;
      // Runs right to left so that each source pixel is read before it is overwritten.
      for (int32_t x = margin + gw - 1; x >= margin + s; --x) row[int64_t(x) * step + 2] = row[int64_t(x - s) * step + 2];
      // The columns left behind on the left become white, which means no ink.
      for (int32_t x = margin; x <= margin + s - 1 && x <= margin + gw - 1; ++x) row[int64_t(x) * step + 2] = 255;
    }
  }
  g->encodeglyph(b, tarea{margin, 0, margin + gw - 1, height - 1}, 1, code >= 'A' && code <= 'D');
}

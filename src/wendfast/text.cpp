// Fonts and text: metrics, names, columns and drawing; see text.h.
#include "wendfast/text.h"

#include <algorithm>
#include <cmath>

#include "wendfast/context.h"
#include "wendfast/font.h"
#include "wendfast/frame.h"
#include "wendfast/glyphkeep.h"
#include "wendfast/ops.h"
#include "wendfast/rle.h"
#include "wendfast/rledraw.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"

namespace {

// Null until fd__glyphbitmap first makes it and again after fd__textstop, so the users in this
// section fetch it through that call and return when it gives null.
twinbmp* g_bitmap = nullptr;
// Clock value in milliseconds up to which the bitmap may grow but not shrink; every
// fd__glyphbitmapsize call moves it on.
int64_t g_keepuntil = 0;
// The font last selected into the bitmap: a glyph of the same font selects it again, which would
// make the same font anew in the layer each time.
struct glyphfont {
  // The other fields count only while this is true; fd__textstop clears it because the selected
  // font goes with the bitmap.
  bool valid = false;
  std::string name;
  bool nosmoothing = false, bold = false;
  int32_t size = 0, dpi = 0;  // the screen's DPI sizes the font
} g_selected;
// What the two font tags stand for in fd__resolvefont; an empty one falls back to fd__fontname1 or
// fd__fontname2.
std::string g_guifirst, g_guisecond;

}  // namespace

// ---- The shared glyph bitmap ----------------------------------------------------------------------

twinbmp* fd__glyphbitmap() {
  if (!g_bitmap) {
    g_bitmap = img__newwin24(1, 1);
    g_keepuntil = 0;
  }
  return g_bitmap;
}

// Makes room for a glyph without resizing for each one. Within ten seconds of the previous call
// the wanted size is raised to the present one, so smaller glyphs change nothing; only after a
// longer pause can the bitmap shrink.
void fd__glyphbitmapsize(int32_t width, int32_t height) {
  twinbmp* b = fd__glyphbitmap();
  if (!b) return;
  const int64_t now = time__ms64cached();
  int32_t tw = width, th = height;
  if (now < g_keepuntil) {
    tw = std::max(tw, b->width);
    th = std::max(th, b->height);
  }
  g_keepuntil = now + 10000;
  // The spare 100 pixels go on both sides, whichever one was short: a 20 x 30 request on a new
  // bitmap asks for 120 x 130, and a following 130 x 30 one within the ten seconds asks for 230 x
  // 230.
  if (tw != b->width || th != b->height) img__setsize(b, tw + 100, th + 100);
}

void fd__glyphbitmapfont(const std::string& name, bool nosmoothing, bool bold, int32_t size) {
  twinbmp* b = fd__glyphbitmap();
  if (!b) return;
  glyphfont& s = g_selected;
  if (s.valid && s.name == name && s.nosmoothing == nosmoothing && s.bold == bold && s.size == size &&
      s.dpi == img__screendpi)
    return;
  s.valid = false;
  b->setfont(name, nosmoothing, bold, size, 0x000000, 0xFFFFFF);
  s.name = name;
  s.nosmoothing = nosmoothing;
  s.bold = bold;
  s.size = size;
  s.dpi = img__screendpi;
  // When no font came out of the selection the record stays invalid, so the next call with the
  // same values tries again instead of returning early.
  s.valid = b->font != nullptr;
}

void fd__textstop() {
  obj__freeandnil(g_bitmap);
  g_keepuntil = 0;
  g_selected.valid = false;
}

// ---- Metrics --------------------------------------------------------------------------------------

int32_t fd__fontheight(int32_t handle) { return fd__font(handle)->height; }
int32_t fd__fontavgwidth(int32_t handle) { return fd__font(handle)->avgwidth; }
int32_t fd__textwidth(int32_t handle, const std::string& text) { return fd__font(handle)->textwidth("", text); }
int32_t fd__textwidthspec(const std::string& spec, int32_t handle, const std::string& text) {
  return fd__font(handle)->textwidth(spec, text);
}
int32_t fd__measuretext(const std::string& spec, const std::string& text, int32_t handle) {
  return fd__font(handle)->textwidth(spec, text);
}
int32_t fd__textline(int32_t height) { return std::max(height / 9, 1); }
// Rounds to the nearest whole number where fd__textline rounds down, so the two can differ even at
// factor 1: height 26 gives 2 there and 3 here.
int32_t fd__textlinescaled(int32_t height, double factor) {
  return std::max(static_cast<int32_t>(std::nearbyint(double(height) * factor / 9.0)), 1);
}
int32_t fd__textshadow(int32_t height) { return std::max(height / 12, 1); }
// Negative sizes pass through unchanged; 0 and 1 become 2.
int32_t fd__fontsize(int32_t size) { return size < 0 ? size : std::max(size, 2); }

// With a column spec the answer is the width of all its columns and the text plays no part.
// Without one it is the sum of the advances, one per byte, held at INT32_MAX.
int32_t tresfont::textwidth(const std::string& spec, const std::string& text) {
  if (!spec.empty()) {
    char align = 'L';
    int32_t count = 0, colwidth = 0, total = 0, left = 0, right = 0;
    // Any index would do, as the total covers every column; available 0 leaves the widths
    // unlimited.
    fd__columnlayout(spec, 0, height, 0, align, count, colwidth, total, left, right);
    return total;
  }
  int64_t w = 0;
  for (unsigned char ch : text) w += advances[ch];
  return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

// ---- Font names -----------------------------------------------------------------------------------

const std::string& fd__fonttag() {
  // Must stay in lower case: fd__resolvefontwith compares it with the lowered name, which makes
  // the tags match in any case.
  static const std::string t = "$fontname";
  return t;
}
const std::string& fd__font2tag() {
  static const std::string t = "$fontname2";
  return t;
}

void fd__setguifontnames(const std::string& first, const std::string& second) {
  g_guifirst = first;
  g_guisecond = second;
}

// Only a tag is replaced; any other name comes out with its case kept, and an empty one becomes
// the default font.
void fd__resolvefontwith(const std::string& name, const std::string& first, const std::string& second,
                         std::string& out) {
  const std::string low = txt__lower(name);
  if (low == fd__fonttag())
    out = first.empty() ? fd__fontname1() : first;
  else if (low == fd__font2tag())
    out = second.empty() ? fd__fontname2() : second;
  else
    out = name.empty() ? fd__fontnamedefault() : name;
}

void fd__resolvefont(const std::string& name, std::string& out) {
  fd__resolvefontwith(name, g_guifirst, g_guisecond, out);
}

void fd__fontname(std::string& out) { out = fd__fontname1(); }
void fd__font2name(std::string& out) { out = fd__fontname2(); }
void fd__fontnamebyindex(int32_t index, std::string& out) {
  out = index == 1 ? fd__fontname1() : index == 2 ? fd__fontname2() : fd__fontnamedefault();
}

// ---- Columns --------------------------------------------------------------------------------------

void fd__columnparse(const std::string& spec, int32_t fontheight, int32_t available, tfastcolumns& out) {
  // A column is an alignment letter and a width closed by a semicolon, with widths meant for a
  // font height of 14 and scaled up for taller ones. "L100;R50;" at height 28 has scale 2: margin
  // 10, widths 200 and 100. With 250 available the second is cut to 50, and columns after it would
  // get 0.
  out = tfastcolumns();
  const int32_t h = std::max(fontheight, 8);
  const double scale = std::max(double(h) / 14.0, 1.0);
  out.margin = static_cast<int32_t>(scale * 5);
  size_t pos = 0;
  int64_t earlier = 0;
  while (out.count < fd__maxcolumns) {
    const size_t end = spec.find(';', pos);
    // Text after the last semicolon is not a column, so a spec without any semicolon has none.
    if (end == std::string::npos) break;
    const std::string col = spec.substr(pos, end - pos);
    pos = end + 1;
    // The first character is taken as the letter whatever it is: "100;" is left-aligned and only
    // "00" is read as its width.
    const char first = col.empty() ? 'L' : col[0];
    const char align = first == 'C' || first == 'c' ? 'C' : first == 'R' || first == 'r' ? 'R' : 'L';
    const std::string digits = col.empty() ? std::string() : col.substr(1);
    int64_t width = std::max(num__texttoint(digits), 1);
    width = static_cast<int64_t>(double(width) * scale);
    // Taken off the room left by the earlier columns as already cut, so together they never exceed
    // the available width.
    if (available >= 1) width = std::min<int64_t>(width, std::max<int64_t>(available - earlier, 0));
    out.align[out.count] = align;
    out.width[out.count] = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX / 16));
    earlier += out.width[out.count];
    ++out.count;
  }
}

// Gives the column's inner edges, inclusive and relative to the start of the row, with the margin
// taken off both sides. For widths 200 and 100 with margin 10, index 1 gives left 210, right 289,
// colwidth 80 and total 300. A column narrower than its margins keeps right at left, so its
// colwidth is 1.
bool fd__columnfind(const tfastcolumns& cols, int32_t index, char& align, int32_t& colwidth, int32_t& total,
                    int32_t& left, int32_t& right) {
  align = 'L';
  colwidth = total = left = right = 0;
  if (index < 0) index = 0;
  int64_t x = 0, sum = 0;
  for (int32_t i = 0; i < cols.count; ++i) {
    // Overwritten up to the index, so an index past the end keeps the edges of the last column
    // while the result is false and the alignment goes back to L.
    if (i <= index) {
      left = static_cast<int32_t>(x + cols.margin);
      right = static_cast<int32_t>(std::max<int64_t>(x + cols.width[i] - 1 - cols.margin, left));
      align = cols.align[i];
    }
    x += cols.width[i];
    sum += cols.width[i];
  }
  total = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  colwidth = std::max(right - left + 1, 0);
  const bool found = index < cols.count;
  if (!found) align = 'L';
  return found;
}

// Parses the spec on every call; a loop over cells should parse once and use fd__columnfind, as
// fd__drawtextcols does.
bool fd__columnlayout(const std::string& spec, int32_t index, int32_t fontheight, int32_t available, char& align,
                      int32_t& count, int32_t& colwidth, int32_t& total, int32_t& left, int32_t& right) {
  tfastcolumns cols;
  fd__columnparse(spec, fontheight, available, cols);
  count = cols.count;
  return fd__columnfind(cols, index, align, colwidth, total, left, right);
}

// ---- Drawing --------------------------------------------------------------------------------------

namespace {

// Leaves rectangle 40, the destination area, at the filled part: the caller has to put it back.
void fillrect(int32_t l, int32_t t, int32_t w, int32_t h) {
  fd__setrectxywh(40, l, t, w, h);
  fd__op(105);
}

// Puts integers 79 and 80 back afterwards, but like fillrect leaves rectangle 40 changed.
void dashrect(int32_t l, int32_t t, int32_t w, int32_t h, int32_t length, int32_t phase) {
  trovovizacontext& c = fd__current();
  const int32_t p79 = c.param[0], p80 = c.param[1];
  fd__setint(79, length);
  fd__setint(80, phase);
  fd__setrectxywh(40, l, t, w, h);
  fd__op(113);
  fd__setint(79, p79);
  fd__setint(80, p80);
}

}  // namespace

// Draws the effects first so the glyph lies over them. A code without a valid glyph draws neither.
// A lineheight of 1 or more places the underline at the foot of the line instead of the foot of
// the font, which keeps it level across fonts of different heights.
void fd__drawglyph(int32_t code, int32_t x, int32_t y, int32_t linetop, int32_t lineheight, int32_t dashoffset,
                   int32_t background) {
  trovovizacontext& c = fd__current();
  if (!c.dest.bound || c.dest.kind != fd__surfimage || code < 0 || code > 255 || c.opacity < 1) return;
  tresfont* f = fd__font(c.font);
  tbasicrle8* g = f->glyph(code);
  if (!g || !g->valid()) return;
  if (c.effects != 0) {
    const int32_t fx = c.effects;
    const int32_t w = g->width, fh = f->height;
    const int32_t t = fd__textline(fh);
    // With y 100, font height 18 and thickness 2 the underline starts at 116; with linetop 95 and
    // lineheight 30 it starts at 123. The sum is made in 64 bits and then brought into range.
    const int32_t u = fd__sat32(lineheight >= 1 ? int64_t(linetop) + lineheight - t : int64_t(y) + fh - t);
    const tarea area{c.dest.left, c.dest.top, c.dest.right, c.dest.bottom};
    bool drew = false;
    int32_t bg = background;
    // Bit 4 wins over 16 when both are set. Colour 25 is borrowed for the fill and must be put
    // back, since the later effects and the glyph itself use it.
    if (fx & (4 | 16)) {
      const int32_t keep = fd__get(25);
      bg = fd__get(fx & 4 ? 27 : 26);
      fd__setint(25, bg);
      fillrect(x, y, w, fh);
      fd__setint(25, keep);
      drew = true;
    }
    if (fx & 8) {
      const int32_t keep = fd__get(25);
      // The contrast is measured against the background just filled, or else the one the caller
      // passed; 0x1FFFFFFF means none is known and the colour is used as it stands.
      fd__setint(25, bg == 0x1FFFFFFF ? 0x0000FF : rgb__ensurecontrast(0x0000FF, bg, 100));
      dashrect(x, u, w, t, 2 * t, dashoffset);
      fd__setint(25, keep);
      // The three underline styles exclude each other, in the order 8, 32, 1.
      drew = true;
    } else if (fx & 32) {
      dashrect(x, u, w, t, t, dashoffset);
      drew = true;
    } else if (fx & 1) {
      fillrect(x, u, w, t);
      drew = true;
    }
    // Independent of the underline, so both can appear. With y 100, font height 18 and thickness 2
    // it starts at 108.
    if (fx & 2) {
      fillrect(x, fd__sat32(int64_t(y) + fh / 2 - t + 1), w, t);
      drew = true;
    }
    if (drew) fd__setrect(40, area);
  }
  fd__drawglyphat(g, tglyphid{f, f->serial, code}, x, y);
}

// The pen is kept in 64 bits so a long text stops at the edge of the 32-bit range instead of
// wrapping round. It advances even over characters that draw nothing.
void fd__drawtext(const std::string& text, int32_t x, int32_t y) {
  tresfont* f = fd__font(fd__current().font);
  int64_t px = x;
  for (unsigned char ch : text) {
    if (px > INT32_MAX || px < INT32_MIN) break;
    fd__drawglyph(ch, int32_t(px), y, 0, 0, 0, 0x1FFFFFFF);
    px += f->advances[ch];
  }
}

// Splits the text at tabs and lays cell n in column n, clipped to it. An empty cell still uses up
// its column, and cells beyond the last column are dropped. The clip is put back at the end, but
// the area stays at the last cell, so a caller drawing again must set it.
void fd__drawtextcols(const std::string& spec, const std::string& text, int32_t x, int32_t y) {
  if (spec.empty()) {
    fd__drawtext(text, x, y);
    return;
  }
  trovovizacontext& c = fd__current();
  if (!c.dest.bound) return;
  tresfont* f = fd__font(c.font);
  const tarea clip{c.dest.clipleft, c.dest.cliptop, c.dest.clipright, c.dest.clipbottom};
  const int32_t areatop = c.dest.top, areabottom = c.dest.bottom;
  const int32_t available = c.dest.areawidth;  // every column against the area as it was on entry
  const int32_t wl = std::max(clip.left, c.dest.left), wr = std::min(clip.right, c.dest.right);
  const int32_t wt = std::max(clip.top, c.dest.top), wb = std::min(clip.bottom, c.dest.bottom);
  tfastcolumns cols;
  fd__columnparse(spec, f->height, available, cols);
  // Holds an edge inside the visible part of the area. When nothing is visible both edges land on
  // wl, and the clip set from them below is empty.
  auto into = [&](int64_t v) { return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, wr), wl)); };
  size_t start = 0;
  for (int32_t n = 0;; ++n) {
    size_t end = text.find('\t', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    const std::string cell = text.substr(start, end - start);
    char align = 'L';
    int32_t colwidth = 0, total = 0, left = 0, right = 0;
    if (!fd__columnfind(cols, n, align, colwidth, total, left, right)) break;
    const int32_t bl = into(int64_t(x) + left), br = into(int64_t(x) + right);
    fd__setrect(41, tarea{std::max(wl, bl), wt, std::min(wr, br), wb});
    fd__setrect(40, tarea{bl, areatop, br, areabottom});
    if (br - bl + 1 >= 2 && !cell.empty()) {
      // Laid from the last character leftwards, so a text too long for its column loses its
      // beginning and keeps its end.
      if (align == 'R') {
        int64_t px = int64_t(x) + right;
        for (size_t i = cell.size(); i-- > 0;) {
          const unsigned char ch = static_cast<unsigned char>(cell[i]);
          px -= f->advances[ch];
          fd__drawglyph(ch, int32_t(px), y, 0, 0, 0, 0x1FFFFFFF);
        }
      } else {
        int64_t px = int64_t(x) + left;
        // Negative for a text wider than the column, which then loses the same amount on both
        // sides: colwidth 80 with a text of 50 starts 15 in, with one of 100 it starts 10 before
        // the column.
        if (align == 'C') px += (colwidth - int64_t(f->textwidth("", cell))) / 2;
        fd__drawtext(cell, int32_t(px), y);
      }
    }
    if (last) break;
    start = end + 1;
  }
  fd__setrect(41, clip);
}

namespace {

// Sets up the context once and draws up to two passes, the shadow and then the text over it. The
// effects apply to both passes.
void textbody(int32_t shadow, const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour,
              int32_t opacity, int32_t shadowoffset, const std::string& spec, const std::string& text, int32_t font,
              int32_t effects, int32_t feather) {
  fd__mode(78);
  fd__setint(7, opacity);
  fd__setrect(41, clip);
  fd__setrect(40, area);
  fd__setint(30, font);
  fd__setint(31, effects);
  fd__setint(9, feather);
  // 0x1FFFFFFF means no shadow. The shadow lies up and to the left of the text, by a twelfth of
  // the font height when no offset is given.
  if (shadow != 0x1FFFFFFF) {
    const int32_t s = shadowoffset > 0 ? shadowoffset : fd__textshadow(fd__fontheight(font));
    fd__setint(25, rgb__mix(rgb__shadeex(shadow, -15, false), colour, 0.05));
    fd__drawtextcols(spec, text, x - s, y - s);
    // The columns leave the area at their last cell: the text itself is laid out like its shadow.
    fd__setrect(41, clip);
    fd__setrect(40, area);
  }
  fd__setint(25, colour);
  fd__drawtextcols(spec, text, x, y);
}

}  // namespace

void fd__textout(int32_t shadow, const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour,
                 const std::string& spec, const std::string& text, int32_t font, int32_t effects, int32_t feather) {
  if (area.right < area.left || area.bottom < area.top) return;
  textbody(shadow, clip, area, x, y, colour, 255, 0, spec, text, font, effects, feather);
}

// Unlike fd__textout it uses a fixed shadow offset of 1. With corners, op 100 has to run before
// the text and op 103 after it, both on the same clip and area.
void fd__textoutalpha(int32_t shadow, const tarea& clip, const tarea& area, int32_t x, int32_t y, int32_t colour,
                      int32_t opacity, const std::string& spec, const std::string& text, int32_t font, int32_t effects,
                      int32_t corner1, int32_t corner2, int32_t feather, bool corners) {
  if (area.right < area.left || area.bottom < area.top || opacity <= 0) return;
  if (corners) {
    fd__mode(78);
    fd__setrect(41, clip);
    fd__setrect(40, area);
    fd__corner(corner1);
    fd__corner(corner2);
    fd__op(100);
  }
  textbody(shadow, clip, area, x, y, colour, opacity, 1, spec, text, font, effects, feather);
  if (corners) {
    // Drawing with columns moved the area to the last cell, so op 103 would otherwise work on that
    // cell alone.
    fd__setrect(41, clip);
    fd__setrect(40, area);
    fd__op(103);
  }
}

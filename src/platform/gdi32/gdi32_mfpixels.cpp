// Metafile playback's brushes, text, bitmaps and regions; see gdi32_mfcanvas.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/fonts.h"
#include "platform/gdi32/gdi32_cairo.h"
#include "platform/gdi32/gdi32_mfcanvas.h"
#include "platform/gdi32/gdi32_mfregion.h"

namespace {

// 2^25 is 33,554,432 pixels, which at four bytes each come to 128 MB. A bitmap at the limit
// therefore still fits the 160 MB one playback may hold, provided little else is held at the time.
constexpr int64_t kmaxdibpixels = int64_t(1) << 25;
// Bounds the side of the tile that setsource() copies. text() also uses it as a factor: its limit
// on one advance is 1024 * 64 = 65,536 pixels.
constexpr int32_t kmaxpattern = 1024;

// A NaN compares unequal to itself and becomes 0, because std::clamp would pass it through. The
// limit of 4,194,304 either way stays inside the 24.8 fixed point numbers in which cairo keeps
// coordinates.
double clampcoord(double v) {
  if (!(v == v)) return 0;
  return std::clamp(v, -double(1 << 22), double(1 << 22));
}


// Reads little-endian values byte by byte, so the pointer needs no alignment. Neither this nor
// rd16 knows where its buffer ends: the caller must have checked the length first.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The 8 x 8 hatch patterns: which pixels carry the hatch colour.
bool hatchpixel(uint32_t hatch, int x, int y) {
  // x and y must already be within 0..7: setsource() loops over just that range and blit() masks
  // its coordinates with 7. An unknown hatch number carries no lines, so such a brush shows only
  // its background.
  switch (hatch) {
    case 0: return y == 7;                        // horizontal
    case 1: return x == 7;                        // vertical
    case 2: return x == y;                        // forward diagonal, down to the right
    case 3: return x + y == 7;                    // backward diagonal
    case 4: return x == 7 || y == 7;              // cross
    case 5: return x == y || x + y == 7;          // diagonal cross
    default: return false;
  }
}

// A ternary raster operation on 24-bit colours: each bit of the result is the operation's table
// looked up at (pattern, source, destination).
uint32_t rop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d) {
  // The common codes are answered directly, with the results the loop below would give. For 0xCC,
  // bits 2, 3, 6 and 7 are set, which are the table places where the source bit is 1, so the
  // answer is the source itself.
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x5A: return p ^ d;
    default: break;
  }
  // Table place i stands for one combination of bits: 4 for the pattern, 2 for the source, 1 for
  // the destination. Each set bit of the code adds the pixels' bits that match its combination.
  // With 0xB8, places 3, 4, 5 and 7 are set: 3 and 7 give the destination where the source is 1, 4
  // and 5 give the pattern where it is 0.
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements set bits in the top byte too; the mask brings the result back to 24 bits.
  return r & 0xFFFFFF;
}

}  // namespace

// Returns false when no source was set: for a null brush, a spent budget or a surface that could
// not be made. The context then still has its former source, so a fill after a false would paint
// with the wrong colour.
bool mf__canvas::setsource(const mf__brush& b) {
  const auto& C = plat__cairo();
  if (b.style == mf__bs_null) return false;
  // A pattern brush without pixels is painted as a solid brush in its own colour.
  if (b.style == mf__bs_solid || (b.style == mf__bs_pattern && (!b.pattern || b.pattern->px.empty()))) {
    const COLORREF c = b.color;
    C.cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    return true;
  }
  int32_t pw = 8, ph = 8;
  // A larger pattern is cut to its top left 1024 x 1024 pixels, and that part is what repeats. A
  // hatch keeps the 8 x 8 set above.
  if (b.style == mf__bs_pattern) pw = std::min(b.pattern->width, kmaxpattern), ph = std::min(b.pattern->height, kmaxpattern);
  // The pattern is made anew for every fill that uses it.
  mf__hold held;
  if (!chargework(double(pw) * ph * mf__cost::decodepixel) || !hold(held, 4.0 * pw * ph)) return false;
  cairo_surface_t* ps = C.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  if (C.cairo_surface_status(ps) != CAIRO_STATUS_SUCCESS) {
    C.cairo_surface_destroy(ps);
    return false;
  }
  // The surface's own stride is used to step between rows, since cairo chooses it and may pad a
  // row beyond pw * 4 bytes.
  uint8_t* data = C.cairo_image_surface_get_data(ps);
  const int32_t stride = C.cairo_image_surface_get_stride(ps);
  for (int32_t y = 0; y < ph; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * y);
    for (int32_t x = 0; x < pw; ++x) {
      if (b.style == mf__bs_pattern) {
        // The source row is found by the pattern's full width, not by pw, which may have been cut.
        // The top byte makes the pixel opaque in the ARGB32 surface.
        row[x] = 0xFF000000u | b.pattern->px[static_cast<size_t>(y) * b.pattern->width + x];
      } else if (hatchpixel(b.hatch, x, y)) {
        row[x] = 0xFF000000u | mf__rgbof(b.color);
      } else {
        // Between the hatch lines: the background colour, or nothing when transparent.
        row[x] = st_.bkmode == OPAQUE ? 0xFF000000u | mf__rgbof(st_.bkcolor) : 0;
      }
    }
  }
  // The pixels were written directly, so cairo must be told before it reads the surface.
  C.cairo_surface_mark_dirty(ps);
  cairo_pattern_t* pat = C.cairo_pattern_create_for_surface(ps);
  C.cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  C.cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  C.cairo_set_source(cr_, pat);
  // The context keeps a reference to the pattern and the pattern one to the surface. Dropping the
  // local references here leaves both alive until another source replaces them.
  C.cairo_pattern_destroy(pat);
  C.cairo_surface_destroy(ps);
  return true;
}

// ---- text ----

bool mf__canvas::chargefont(const plat__fontrequest& req) {
  // Fonts are kept for a few hundred requests: one this playback has not asked for lately is
  // searched among the installed ones and opened.
  std::string key = req.face + "|" + std::to_string(req.height) + "|" + std::to_string(req.weight) + (req.italic ? "i" : "") +
                    (req.symbol ? "s" : "") + (req.ownglyphs ? "g" : "");
  // A request seen before costs 300 units, a new one 250,000. The key joins the fields of the
  // request that text() fills in, so a field added there that changes which font is found belongs
  // in the key too.
  if (fontsasked_.count(key)) return chargework(mf__cost::glyph);
  // Forgetting all the requests at 256 keeps the set small; fonts asked for again after that are
  // charged as new ones.
  if (fontsasked_.size() >= 256) fontsasked_.clear();
  fontsasked_.insert(std::move(key));
  return chargework(mf__cost::font);
}

// Places the points by the same formula as the drawing loop in text(), so a change to one must be
// made in the other or the charge no longer matches what is filled. `adv` needs an entry for each
// outline. On false, text() leaves before it draws any glyph.
bool mf__canvas::chargeglyphs(const std::vector<const plat__outline*>& outlines, const std::vector<double>& adv,
                              double ox, double oy, double ux, double uy, double scale, double xs, mf__hold& held) {
  // Every glyph's points, and the memory of its edges, first.
  double points = 0;
  // xy holds x and y in turn, so half its size is the number of points. A text of 1,000 points is
  // charged 30,000 units of work and 192,000 bytes.
  for (const plat__outline* o : outlines) points += double(o->xy.size() / 2);
  if (!chargework(points * mf__cost::point) || !hold(held, points * (mf__cost::pathbytes + mf__overlapbytes)))
    return false;
  // Then the edges where they land: the sides of each outline's control polygon, which hold its
  // curves, a curve flattened into pieces that grow with the square root of its size. Their rows
  // are stepped, and edges whose boxes meet may cross, those of other glyphs stacked on them too.
  const double vx = -uy, vy = ux;
  double rows = 0, pen = 0;
  std::vector<mf__edgebox> boxes;
  // One box a point is enough for an outline that begins with a move: each other point ends one
  // side, and the side closing a contour takes the place of its move point.
  boxes.reserve(static_cast<size_t>(points));
  for (size_t i = 0; i < outlines.size(); ++i) {
    const plat__outline& o = *outlines[i];
    const double px = ox + ux * pen, py = oy + uy * pen;
    pen += adv[i];
    const size_t n = o.xy.size() / 2;
    if (!n) continue;
    auto at = [&](size_t j) {
      const double gx = o.xy[2 * j] * xs * scale, gy = o.xy[2 * j + 1] * scale;
      return mf__point{px + ux * gx + vx * gy, py + uy * gx + vy * gy};
    };
    auto side = [&](mf__point a, mf__point b, double pieces) {
      // Rows are cut to the surface, since those above and below are not stepped. An edge from y
      // 10.2 to 12.7 gives r0 = 10 and r1 = 13: three rows, kept in the box as 10..12 because its
      // last row is inclusive. An edge wholly above or below the surface, or flat on a whole row,
      // is dropped.
      const int32_t r0 = static_cast<int32_t>(std::clamp(std::floor(std::min(a.y, b.y)), 0.0, double(h_)));
      const int32_t r1 = static_cast<int32_t>(std::clamp(std::ceil(std::max(a.y, b.y)), 0.0, double(h_)));
      if (r1 <= r0) return;
      rows += double(r1 - r0) + pieces;
      boxes.push_back(mf__edgebox{std::min(a.x, b.x), std::max(a.x, b.x), r0, r1 - 1, pieces});
    };
    size_t j = 0;
    mf__point first{}, last{};
    for (auto op : o.ops) {
      // The number of points the operation consumes. An outline whose points run out before its
      // operations do is left at that place.
      const size_t take = op == plat__outline::cubic ? 3 : op == plat__outline::quad ? 2 : 1;
      if (j + take > n) break;
      if (op == plat__outline::move) {
        // A fill closes open contours by itself, so the side back to the contour's first point
        // costs as much as a drawn one. It is added when the next contour begins, and after the
        // loop for the last one.
        if (j) side(last, first, 1);
        first = last = at(j++);
        continue;
      }
      double pieces = 1;
      if (take > 1) {
        mf__point lo = last, hi = last;
        for (size_t q = j; q < j + take; ++q) {
          const mf__point c = at(q);
          lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)}, hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
        }
        // The box holds the start and the control points, and its longer side sets the estimate,
        // shared among the sides of the control polygon. A quadratic curve in a box of 25 by 9
        // pixels gives 1 + 5 = 6 pieces, 3 for each of its two sides.
        pieces = (1 + std::ceil(std::sqrt(std::max(hi.x - lo.x, hi.y - lo.y)))) / double(take);
      }
      for (size_t q = 0; q < take; ++q) {
        const mf__point c = at(j++);
        side(last, c, pieces);
        last = c;
      }
    }
    if (j) side(last, first, 1);
  }
  // The rows are charged first, so a text already past the budget leaves before the search for
  // overlapping boxes.
  if (!chargework(rows * mf__cost::smoothedgerow)) return false;
  return chargework(mf__overlapweight(boxes) * mf__cost::smoothcrossing);
}

// Paints the opaque rectangle, finds the font and outlines, places the text along its baseline,
// then charges and fills it. Any charge that fails ends the call. The opaque rectangle may be
// painted by then, and the current position is moved before the last charge.
void mf__canvas::text(double x, double y, uint32_t options, const double* rect, const std::u32string& s,
                      const std::vector<double>* dx, bool pdy, bool glyphindex) {
  const auto& C = plat__cairo();
  const mf__xform& m = xf();
  // The lengths of the transformed unit vectors, so that sizes hold under a rotation as well: with
  // m11 = 0 and m12 = 2 the scale along x is still 2.
  const double scalex = std::hypot(m.m11, m.m12), scaley = std::hypot(m.m21, m.m22);
  RECT box{0, 0, 0, 0};
  if (rect) box = devrect(rect[0], rect[1], rect[2], rect[3]);
  // Comes before the test for an empty string, because a call with no characters is a usual way to
  // fill a rectangle with the background colour.
  if ((options & ETO_OPAQUE) && rect && box.right > box.left && box.bottom > box.top) {
    if (!charge(box.left, box.top, box.right, box.bottom)) return;
    fillrects({box}, st_.bkcolor, 13);
  }
  if (s.empty()) return;
  // Each glyph costs finding its outline and its place, wherever it lands.
  mf__hold held;
  if (!chargework(mf__cost::call + double(s.size()) * mf__cost::glyph) ||
      !hold(held, double(s.size()) * 40))
    return;
  // The font at the size the output asks for: its height in whole pixels, then scaled exactly.
  const mf__font& lf = st_.font;
  // A height of 0 means 16 output pixels whatever the mapping. Text under half a pixel or over
  // 32,768 pixels high is not drawn, nor is one whose height is not finite.
  double hpx = lf.height == 0 ? 16 : std::fabs(lf.height) * scaley;
  if (!std::isfinite(hpx) || hpx < 0.5 || hpx > 32768) return;
  // The font is opened at a whole height of 1 to 4,096 pixels and k makes up the rest. 12.4 pixels
  // open a font of 12 with k = 1.033; 8,192 open one of 4,096 with k = 2. Everything measured by
  // the font must be multiplied by k from here on.
  int32_t hreq = std::clamp(static_cast<int32_t>(std::floor(hpx + 0.5)), 1, 4096);
  const double k = hpx / hreq;
  plat__fontrequest req;
  req.face = lf.face;
  // In a logical font a positive height is that of the cell and a negative one that of the
  // characters, so the sign is carried over to the request.
  req.height = lf.height > 0 ? hreq : -hreq;
  req.weight = lf.weight;
  req.italic = lf.italic;
  req.symbol = lf.charset == SYMBOL_CHARSET;
  req.ownglyphs = glyphindex;
  if (!chargefont(req)) return;
  std::shared_ptr<plat__font> font = plat__fontget(req);
  if (!font) return;
  // Outlines are kept between pictures (playback runs under the GDI lock) by the font object they
  // came from, which the font layer chose by all the request says; each font is kept as long as its
  // outlines are, so its address is never another's while they are kept.
  static std::map<const plat__font*, std::shared_ptr<plat__font>> keptfonts;
  static std::map<std::pair<const plat__font*, uint32_t>, plat__outline> keptoutlines;
  // Both maps are emptied together, since an outline's key is only the address of its font. This
  // must stay ahead of the loop below, which collects pointers to the kept outlines: inserting
  // into a std::map leaves those pointers valid, clearing it would not. One long text may
  // therefore take the map past 8,192.
  if (keptfonts.size() >= 64 || keptoutlines.size() > 8192) {
    keptfonts.clear();
    keptoutlines.clear();
  }
  keptfonts.emplace(font.get(), font);
  auto& outlines_ = keptoutlines;
  const plat__fontmetrics& fm = plat__fontmetricsof(*font);
  double xs = 1;
  // The stretch that brings the font's average character width to the width asked for. A width of
  // 10 at a scale of 2, with an average of 8 and k = 1, gives 20 / 8 = 2.5. A width of 0 keeps the
  // font's own proportions.
  if (lf.width != 0 && fm.avecharwidth > 0) xs = std::clamp(std::fabs(lf.width) * scalex / (fm.avecharwidth * k), 0.01, 100.0);
  std::vector<const plat__outline*> outlines(s.size(), nullptr);
  std::vector<double> adv(s.size());
  double total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The top bit keeps glyph indices apart from characters of the same number. Unicode ends at
    // 0x10FFFF, so no character uses that bit.
    auto key2 = std::make_pair(static_cast<const plat__font*>(font.get()), static_cast<uint32_t>(s[i]) | (glyphindex ? 0x80000000u : 0));
    auto it = outlines_.find(key2);
    if (it == outlines_.end()) {
      // Only an outline not kept yet is charged for loading, on top of the 300 units paid for each
      // character above.
      if (!chargework(mf__cost::glyphload)) return;
      plat__outline o;
      plat__fontoutline(*font, s[i], o, glyphindex);
      it = outlines_.emplace(key2, std::move(o)).first;
    }
    outlines[i] = &it->second;
    if (dx) {
      // With `pdy` the entries come in pairs and the first of each is the advance along the line,
      // so character 3 reads entry 6. Where the list is too short the advance is 0.
      const size_t at = pdy ? 2 * i : i;
      adv[i] = at < dx->size() ? (*dx)[at] * scalex : 0;
    } else {
      // The extra spacing joins only the font's own advances; those given by the caller are taken
      // as they are.
      adv[i] = (it->second.advance * k * xs) + st_.charextra * scalex;
    }
    if (!std::isfinite(adv[i])) adv[i] = 0;
    adv[i] = std::clamp(adv[i], -kmaxpattern * 64.0, kmaxpattern * 64.0);
    total += adv[i];
  }
  // The baseline's direction: the escapement counter-clockwise as seen, turned with the world.
  double angle = -lf.escapement * 3.14159265358979323846 / 1800;
  // Where axisaligned() holds, the angle is left as it is: for m11 = -1 and m12 = 0 the arctangent
  // would be half a turn and put the text on its head.
  if (!axisaligned()) angle += std::atan2(m.m12, m.m11);
  // (ux, uy) runs along the baseline and (vx, vy) at a right angle to it, towards the descent. At
  // angle 0 they are (1, 0) and (0, 1).
  const double ux = std::cos(angle), uy = std::sin(angle), vx = -uy, vy = ux;
  mf__point ref = (st_.textalign & mf__ta_updatecp) ? devexact(st_.cp.x, st_.cp.y) : devexact(x, y);
  const double ascent = fm.ascent * k, descent = fm.descent * k;
  double along = 0;
  // The value for centred text, 6, contains the bit for right-aligned text, 2. The two bits are
  // compared as one value; testing bit 2 alone would take centred text for right-aligned.
  if ((st_.textalign & 6) == mf__ta_center) along = -total / 2;
  else if ((st_.textalign & 6) == mf__ta_right) along = -total;
  double down = 0;
  // The baseline value, 24, contains the bottom bit, 8, so it is tested first and in full. The
  // other cases move the baseline away from the reference point: up by the descent for bottom,
  // down by the ascent for top.
  if ((st_.textalign & mf__ta_baseline) == mf__ta_baseline) down = 0;
  else if (st_.textalign & mf__ta_bottom) down = -descent;
  else down = ascent;
  const double ox = ref.x + ux * along + vx * down, oy = ref.y + uy * along + vy * down;
  if (st_.textalign & mf__ta_updatecp) {
    // The position moves past the text, kept in logical units.
    if (m.invertible() && scalex > 0) {
      // Output pixels back to logical units: 30 pixels at a scale of 2 move the position by 15.
      // Left-aligned text moves it forward, right-aligned text back, and centred text leaves it
      // where it was.
      const double l = total / scalex;
      st_.cp.x += (st_.textalign & 6) == mf__ta_right ? -l : (st_.textalign & 6) == mf__ta_center ? 0 : l;
    }
  }
  // The text's cell: four corners.
  const mf__point cell[4] = {{ox - vx * ascent, oy - vy * ascent},
                             {ox - vx * ascent + ux * total, oy - vy * ascent + uy * total},
                             {ox + vx * descent + ux * total, oy + vy * descent + uy * total},
                             {ox + vx * descent, oy + vy * descent}};
  // The cell may be turned, so its upright bounding box is taken from all four corners.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& p : cell) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  if (!charge(x0, y0, x1, y1, mf__cost::smoothpixel) || !chargeglyphs(outlines, adv, ox, oy, ux, uy, k, xs, held)) return;
  const bool clipped = (options & ETO_CLIPPED) && rect;
  // The save here is paired with the restore at the end of the method, which takes the rectangle's
  // clip off again. A return placed between them would leave that clip on for later drawing.
  if (clipped) {
    C.cairo_save(cr_);
    C.cairo_new_path(cr_);
    C.cairo_rectangle(cr_, box.left, box.top, box.right - box.left, box.bottom - box.top);
    C.cairo_clip(cr_);
  }
  C.cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  // With ETO_OPAQUE the background was the caller's rectangle, painted above, so the cell is not
  // filled as well. The corners are rounded to whole pixels to give the background sharp edges.
  if (st_.bkmode == OPAQUE && !(options & ETO_OPAQUE)) {
    C.cairo_new_path(cr_);
    C.cairo_move_to(cr_, std::floor(cell[0].x + 0.5), std::floor(cell[0].y + 0.5));
    for (int i = 1; i < 4; ++i) C.cairo_line_to(cr_, std::floor(cell[i].x + 0.5), std::floor(cell[i].y + 0.5));
    C.cairo_close_path(cr_);
    const COLORREF c = st_.bkcolor;
    C.cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
    C.cairo_fill(cr_);
  }
  // Every glyph's outline, placed along the baseline, filled at once.
  C.cairo_new_path(cr_);
  double pen = 0;
  const double gs = k;
  for (size_t i = 0; i < s.size(); ++i) {
    const plat__outline& o = *outlines[i];
    const double px = ox + ux * pen, py = oy + uy * pen;
    auto at = [&](size_t j, double& X, double& Y) {
      const double gx = o.xy[2 * j] * gs * xs, gy = o.xy[2 * j + 1] * gs;
      X = px + ux * gx + vx * gy;
      Y = py + uy * gx + vy * gy;
    };
    size_t j = 0;
    double cx = 0, cy = 0;
    for (auto op : o.ops) {
      double X, Y;
      if (op == plat__outline::move || op == plat__outline::line) {
        if (j >= o.xy.size() / 2) break;
        at(j++, X, Y);
        if (op == plat__outline::move) C.cairo_move_to(cr_, X, Y);
        else C.cairo_line_to(cr_, X, Y);
        cx = X, cy = Y;
      } else if (op == plat__outline::quad) {
        if (j + 1 >= o.xy.size() / 2 + 1) break;
        double qx, qy;
        at(j++, qx, qy);
        at(j++, X, Y);
        // Cairo draws cubic curves only, so the quadratic one is raised: each control point lies
        // two thirds of the way from its end to the quadratic control point. From 0 to 60 with the
        // control at 30, they are 20 and 40.
        C.cairo_curve_to(cr_, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), X + 2.0 / 3 * (qx - X),
                         Y + 2.0 / 3 * (qy - Y), X, Y);
        cx = X, cy = Y;
      } else {
        if (j + 2 >= o.xy.size() / 2 + 1) break;
        double ax, ay, bx, by;
        at(j++, ax, ay);
        at(j++, bx, by);
        at(j++, X, Y);
        C.cairo_curve_to(cr_, ax, ay, bx, by, X, Y);
        cx = X, cy = Y;
      }
    }
    pen += adv[i];
  }
  const COLORREF tc = st_.textcolor;
  C.cairo_set_source_rgb(cr_, (tc & 0xFF) / 255.0, ((tc >> 8) & 0xFF) / 255.0, ((tc >> 16) & 0xFF) / 255.0);
  // All glyphs are in one path. The winding rule keeps contours of the same direction filled where
  // they overlap; the even-odd rule would cut holes there.
  C.cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  // Text is smoothed as the layer's own text output is, unless the font asks for none.
  C.cairo_set_antialias(cr_, lf.quality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  C.cairo_fill(cr_);
  // Underline and strike-out as bars along the baseline.
  auto bar = [&](double top, double size) {
    // A bar is at least one pixel thick, so that it does not fade away in small text. It is built
    // from the baseline vectors and turns with the text, in the text colour still set as the
    // source.
    size = std::max(size, 1.0);
    C.cairo_new_path(cr_);
    C.cairo_move_to(cr_, ox + vx * top, oy + vy * top);
    C.cairo_line_to(cr_, ox + vx * top + ux * total, oy + vy * top + uy * total);
    C.cairo_line_to(cr_, ox + vx * (top + size) + ux * total, oy + vy * (top + size) + uy * total);
    C.cairo_line_to(cr_, ox + vx * (top + size), oy + vy * (top + size));
    C.cairo_close_path(cr_);
    C.cairo_fill(cr_);
  };
  if (lf.underline) bar(fm.underlinepos * k, fm.underlinesize * k);
  // Negated because `top` is measured downwards from the baseline and the strike-out lies above
  // it.
  if (lf.strike) bar(-fm.strikepos * k, fm.strikesize * k);
  // Smoothing is set back to none for the other figures, which are drawn without it. Text that was
  // not clipped has no restore to do this.
  C.cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  if (clipped) C.cairo_restore(cr_);
}

// ---- bitmaps ----

bool mf__canvas::decodedib(const uint8_t* info, size_t infosize, const uint8_t* bits, size_t bitssize,
                           uint32_t usage, mf__dib& out, bool withalpha) {
  const std::vector<COLORREF>& palette = palette_;
  // 12 bytes is the smallest header accepted; it also covers the size field read next.
  if (!info || infosize < 12) return false;
  const uint32_t hs = rd32(info);
  int64_t w, h;
  uint32_t bpp, compression = 0, clrused = 0;
  size_t entry = 4;
  // The old core header has 16-bit sizes and three bytes for each colour. Larger headers share the
  // layout of the first 40 bytes, and checking that the whole header lies in the buffer makes the
  // reads below stay within it.
  if (hs == 12) {
    w = rd16(info + 4), h = static_cast<int16_t>(rd16(info + 6)), bpp = rd16(info + 10);
    entry = 3;
  } else if (hs >= 40 && hs <= infosize) {
    w = static_cast<int32_t>(rd32(info + 4)), h = static_cast<int32_t>(rd32(info + 8)), bpp = rd16(info + 14);
    compression = rd32(info + 16), clrused = rd32(info + 32);
  } else {
    return false;
  }
  // A negative height marks rows stored from the top. The sizes are 64-bit, so neither negating
  // the lowest 32-bit value nor multiplying w by h can overflow.
  const bool topdown = h < 0;
  if (topdown) h = -h;
  if (w < 1 || h < 1 || w * h > kmaxdibpixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
  if (compression != 0 && compression != 3 && !rle) return false;  // embedded JPEG and PNG are not drawn
  if (rle && topdown) return false;
  uint32_t masks[3] = {0, 0, 0};
  size_t tableat = hs;
  if (compression == 3) {
    if (bpp != 16 && bpp != 32) return false;
    // A 40-byte header is followed by the three masks, a longer one has them inside; both put them
    // at offset 40. Either way 52 bytes must be there before they are read.
    if (hs == 40) {
      if (infosize < 52) return false;
      tableat = 52;
    } else if (hs < 52) {
      return false;
    }
    masks[0] = rd32(info + 40), masks[1] = rd32(info + 44), masks[2] = rd32(info + 48);
  } else if (bpp == 16) {
    // Plain 16-bit pixels have five bits each of red, green and blue, with the top bit unused.
    masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  }
  std::vector<uint32_t> table;
  if (bpp <= 8) {
    // A count of 0, or one too large for the depth, means a full table. With 8 bits and a count of
    // 16, only 16 entries are read.
    uint32_t n = clrused && clrused < (1u << bpp) ? clrused : (1u << bpp);
    const size_t each = usage == DIB_PAL_COLORS ? 2 : entry;
    if (tableat > infosize || (infosize - tableat) / each < n) {
      // Writers may leave the table short; what is missing reads as black.
      n = static_cast<uint32_t>(tableat > infosize ? 0 : (infosize - tableat) / each);
    }
    // The table has an entry for each index the depth can express, however few were read, so the
    // pixel loops may look up any index without a check.
    table.assign(1u << bpp, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = info + tableat + i * each;
      if (usage == DIB_PAL_COLORS) {
        const uint16_t idx = rd16(e);
        table[i] = idx < palette.size() ? mf__rgbof(palette[idx]) : 0;
      } else {
        table[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
      }
    }
  }
  if (!bits) return false;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
  const int64_t stride = ((w * bpp + 31) / 32) * 4;
  // The last row needs only its own pixels, not its padding.
  if (!rle && static_cast<int64_t>(bitssize) < stride * (h - 1) + (w * bpp + 7) / 8) return false;
  // The pixels are held, and their decoding paid for, before they are made.
  if (!hold(out.held, double(w) * h * 4) || !chargework(double(w) * h * mf__cost::decodepixel))
    return false;
  // The size check above leaves run-length data out, as its length cannot be told from the
  // dimensions. Each read in this branch is checked against bitssize instead.
  if (rle) {
    // Runs of one index, literal stretches, line ends and jumps, rows from the bottom; pixels no
    // run reaches keep index 0.
    out.width = static_cast<int32_t>(w);
    out.height = static_cast<int32_t>(h);
    out.px.assign(static_cast<size_t>(w * h), table[0]);
    int64_t x = 0, row = 0;
    size_t i = 0;
    // Pixels outside the bitmap are dropped, but x still moves on. `row` counts from the bottom,
    // and the index is masked to the size of the table.
    auto put = [&](uint32_t idx) {
      if (x < w && row < h) out.px[static_cast<size_t>((h - 1 - row) * w + x)] = table[idx & ((1u << bpp) - 1)];
      ++x;
    };
    while (i + 1 < bitssize && row < h) {
      const uint8_t n = bits[i], v = bits[i + 1];
      i += 2;
      if (n) {
        // With 4 bits the byte holds two indices used in turn, high half first: the pair 05 12
        // gives 1, 2, 1, 2, 1.
        for (int k = 0; k < n && x < w; ++k) put(bpp == 8 ? v : (k % 2 ? v & 15 : v >> 4));
        continue;
      }
      // After a count of 0 the second byte is a command: 0 ends the line, 1 ends the bitmap, 2
      // jumps by the two bytes that follow, and a larger value is the number of literal pixels
      // that follow.
      if (v == 0) {
        x = 0, ++row;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (i + 1 >= bitssize) break;
        x += bits[i], row += bits[i + 1];
        i += 2;
      } else {
        const size_t bytes = bpp == 8 ? v : (v + 1u) / 2;
        if (i + bytes > bitssize) break;
        for (int k = 0; k < v && x < w; ++k) put(bpp == 8 ? bits[i + k] : (k % 2 ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4));
        // Literal stretches are padded to an even number of bytes. Five 4-bit pixels take 3 bytes
        // and the reading moves on by 4, also when the row ended early.
        i += (bytes + 1) & ~size_t(1);
      }
    }
    if (withalpha)
      for (uint32_t& v : out.px) v |= 0xFF000000u;
    return true;
  }
  // Finds where a mask's lowest run of bits starts and how long it is: 0x7C00 gives shift 10 and
  // width 5. An empty mask keeps width 0, for which `channel` returns 0.
  auto shiftof = [](uint32_t mask, int& shift, int& width) {
    shift = 0, width = 0;
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
  };
  int sh[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) shiftof(masks[c], sh[c], wd[c]);
  auto channel = [&](uint32_t v, int c) -> uint32_t {
    if (!wd[c]) return 0;
    uint32_t x = (v & masks[c]) >> sh[c];
    uint32_t maxv = wd[c] >= 32 ? 0xFFFFFFFFu : (1u << wd[c]) - 1;
    // Scales the value to 0..255 with rounding: 16 of 31 becomes (16 * 255 + 15) / 31 = 132. The
    // product is 64-bit because a wide mask would overflow 32 bits.
    return static_cast<uint32_t>((uint64_t(x) * 255 + maxv / 2) / maxv);
  };
  out.width = static_cast<int32_t>(w);
  out.height = static_cast<int32_t>(h);
  out.px.assign(static_cast<size_t>(w * h), 0);
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* row = bits + stride * r;
    // The output is top-down, so the first stored row of a bottom-up bitmap lands on row h - 1.
    const int64_t y = topdown ? r : h - 1 - r;
    uint32_t* o = out.px.data() + y * w;
    for (int64_t x = 0; x < w; ++x) {
      switch (bpp) {
        // The leftmost pixel is in the highest bits of its byte: pixel 10 of a row is in byte 1,
        // shifted down by 7 - 2 = 5.
        case 1: o[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: o[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: o[x] = table[row[x]]; break;
        case 16: {
          uint32_t v = rd16(row + 2 * x);
          o[x] = channel(v, 0) << 16 | channel(v, 1) << 8 | channel(v, 2);
          break;
        }
        case 24: o[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
        default: {
          uint32_t v = rd32(row + 4 * x);
          if (compression == 3) o[x] = channel(v, 0) << 16 | channel(v, 1) << 8 | channel(v, 2);
          else o[x] = v & 0xFFFFFF;
          if (withalpha) o[x] |= v & 0xFF000000u;
          break;
        }
      }
    }
  }
  if (withalpha && bpp != 32)
    for (uint32_t& v : out.px) v |= 0xFF000000u;
  return true;
}

void mf__canvas::blit(double x, double y, double w, double h, const mf__dib* src, double sx, double sy, double sw,
                      double sh, uint32_t rop) {
  const uint32_t code = (rop >> 16) & 0xFF;
  // Places of the table that differ only in the source bit are compared in pairs; if one pair
  // differs, the result depends on the source. 0xF0 leaves no difference and needs no source, 0xCC
  // does. The next line does the same for the pattern bit.
  const bool usesrc = (((code >> 2) ^ code) & 0x33) != 0;
  const bool usepat = (((code >> 4) ^ code) & 0x0F) != 0;
  // An operation that needs a source draws nothing without one. The test for zero sizes also
  // guards the divisions in placesource().
  if (usesrc && (!src || src->px.empty() || sw == 0 || sh == 0)) return;
  const auto& C = plat__cairo();
  if (!axisaligned()) {
    // Turned or slanted: the rasterizer maps the source through the transform (a plain copy).
    if (!usesrc) {
      std::vector<mf__point> pts{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      // polygon() draws with the pen and brush of the current state, so both are swapped for this
      // one call and put back. Without that the picture's own pen would outline the area and its
      // next figures would use the wrong brush.
      const mf__pen pen = st_.pen;
      st_.pen.style = mf__ps_null;
      const mf__brush brush = st_.brush;
      if (code == 0x00 || code == 0xFF) st_.brush = mf__brush{mf__bs_solid, code ? 0xFFFFFFu : 0u, 0, nullptr};
      if (code == 0xF0 || code == 0x00 || code == 0xFF) polygon(pts);
      st_.pen = pen;
      st_.brush = brush;
      return;
    }
    mf__xform t;
    if (!placesource(x, y, w, h, sx, sy, sw, sh, t)) return;
    // The surface borrows the bitmap's pixels and is destroyed before returning. It is only read
    // as a source, hence the cast, and the RGB24 format ignores the top byte.
    cairo_surface_t* ss = C.cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(src->px.data())), CAIRO_FORMAT_RGB24, src->width,
        src->height, src->width * 4);
    if (C.cairo_surface_status(ss) == CAIRO_STATUS_SUCCESS) drawsource(ss, t, sx, sy, sw, sh, std::nullopt);
    C.cairo_surface_destroy(ss);
    return;
  }
  const mf__point p0 = dev(x, y), p1 = dev(x + w, y + h);
  // The signs are kept because a negative extent mirrors the copy; `left` and `top` below are the
  // smaller edges whichever way it runs.
  const int64_t dw = static_cast<int64_t>(p1.x - p0.x), dh = static_cast<int64_t>(p1.y - p0.y);
  if (dw == 0 || dh == 0) return;
  const int64_t adw = std::llabs(dw), adh = std::llabs(dh);
  const int64_t left = dw > 0 ? static_cast<int64_t>(p0.x) : static_cast<int64_t>(p1.x);
  const int64_t top = dh > 0 ? static_cast<int64_t>(p0.y) : static_cast<int64_t>(p1.y);
  RECT dest{static_cast<LONG>(std::max<int64_t>(left, 0)), static_cast<LONG>(std::max<int64_t>(top, 0)),
            static_cast<LONG>(std::min<int64_t>(left + adw, w_)), static_cast<LONG>(std::min<int64_t>(top + adh, h_))};
  if (dest.right <= dest.left || dest.bottom <= dest.top) return;
  if (!charge(dest.left, dest.top, dest.right, dest.bottom, mf__cost::blitpixel)) return;
  // The pieces of a clip are disjoint, which matters here: an operation such as XOR applied twice
  // to a pixel would undo itself.
  const std::vector<RECT> parts = regionop(st_.hasclip ? st_.clip : metaclip_, {dest}, mf__rgn_and);
  // The brush as a pixel source.
  const mf__brush& b = st_.brush;
  auto patternat = [&](int64_t X, int64_t Y) -> uint32_t {
    // Hatches and patterns are counted from the output's corner and not from the rectangle's, so
    // neighbouring copies line up. Between hatch lines the background colour is used whatever the
    // background mode, as the operation needs a value for each pixel.
    if (b.style == mf__bs_hatched) return hatchpixel(b.hatch, static_cast<int>(X & 7), static_cast<int>(Y & 7)) ? mf__rgbof(b.color) : mf__rgbof(st_.bkcolor);
    if (b.style == mf__bs_pattern && b.pattern && !b.pattern->px.empty())
      return b.pattern->px[static_cast<size_t>((Y % b.pattern->height) * b.pattern->width + (X % b.pattern->width))];
    if (b.style == mf__bs_null) return 0;
    return mf__rgbof(b.color);
  };
  // Source column and row for every destination column and row (nearest, mirrored by opposite signs).
  auto srcindex = [&](int64_t i, int64_t ad, double s0, double sext, bool flip) -> int64_t {
    // Samples at the middle of each destination pixel. For 4 source pixels over 8, pixel 3 reads
    // floor(3.5 * 4 / 8) = 1; flipped, pixel 0 counts as 7 and reads 3. A negative source extent
    // counts back from s0 - 1.
    int64_t k = flip ? ad - 1 - i : i;
    double v = std::floor((k + 0.5) * std::fabs(sext) / ad);
    if (sext < 0) return static_cast<int64_t>(std::floor(s0 - 1 - v));
    return static_cast<int64_t>(std::floor(s0 + v));
  };
  // The source columns are found once for the whole width.
  std::vector<int64_t> columns(usesrc ? static_cast<size_t>(dest.right - dest.left) : 0);
  // The index is taken from the unclipped `left`, while the array starts at dest.left. A picture
  // that begins left of the surface thus keeps its place and is not squeezed into the visible
  // part.
  for (LONG X = dest.left; usesrc && X < dest.right; ++X) columns[size_t(X - dest.left)] = srcindex(X - left, adw, sx, sw, dw < 0);
  // Cairo must finish its pending drawing before the pixels are changed directly, and be told of
  // the change afterwards.
  C.cairo_surface_flush(surf_);
  for (const RECT& r : parts) {
    for (LONG Y = r.top; Y < r.bottom; ++Y) {
      auto* row = reinterpret_cast<uint32_t*>(px_ + static_cast<size_t>(stride_) * Y);
      const int64_t sy2 = usesrc ? srcindex(Y - top, adh, sy, sh, dh < 0) : 0;
      // Where the source rectangle reaches outside the bitmap, the destination is left as it was;
      // columns are treated the same way below.
      if (usesrc && (sy2 < 0 || sy2 >= src->height)) continue;
      for (LONG X = r.left; X < r.right; ++X) {
        uint32_t S = 0;
        if (usesrc) {
          const int64_t sx2 = columns[size_t(X - dest.left)];
          if (sx2 < 0 || sx2 >= src->width) continue;
          S = src->px[static_cast<size_t>(sy2 * src->width + sx2)];
        }
        const uint32_t P = usepat ? patternat(X, Y) : 0;
        row[X] = rop3(code, P, S, row[X] & 0xFFFFFF);
      }
    }
  }
  C.cairo_surface_mark_dirty(surf_);
}

void mf__canvas::alphablit(double x, double y, double w, double h, mf__dib& src, double sx, double sy, double sw,
                           double sh, uint32_t constalpha, bool srcalpha) {
  // Drawn through the rasterizer from the bitmap's own pixels, their alpha made premultiplied.
  const auto& C = plat__cairo();
  if (src.px.empty() || sw == 0 || sh == 0) return;
  mf__xform t;
  // The bitmap's own pixels are charged as well as those covered, since the loop below may rewrite
  // them all however small the drawn part is.
  if (!placesource(x, y, w, h, sx, sy, sw, sh, t) || !chargework(double(src.px.size()) * mf__cost::decodepixel)) return;
  // With per-pixel alpha the colours arrive premultiplied already, as the call expects them.
  if (!srcalpha)
    for (uint32_t& v : src.px) v |= 0xFF000000u;
  cairo_surface_t* ss = C.cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(src.px.data()),
                                                             CAIRO_FORMAT_ARGB32, src.width, src.height, src.width * 4);
  if (C.cairo_surface_status(ss) == CAIRO_STATUS_SUCCESS)
    drawsource(ss, t, sx, sy, sw, sh, std::min<uint32_t>(constalpha, 255) / 255.0);
  C.cairo_surface_destroy(ss);
}

bool mf__canvas::placesource(double x, double y, double w, double h, double sx, double sy, double sw, double sh,
                             mf__xform& t) {
  mf__xform s2l;  // source pixels to logical
  // sw and sh must not be 0; both callers check that. With x = 50, w = 200, sx = 10 and sw = 100
  // the scale is 2 and dx is 30, so source column 10 lands on 50.
  s2l.m11 = w / sw, s2l.m22 = h / sh;
  s2l.dx = x - sx * s2l.m11, s2l.dy = y - sy * s2l.m22;
  t = xf().after(s2l);
  // A matrix that cannot be inverted would put the cairo context into an error state, and its
  // later drawing would be ignored.
  if (!t.invertible()) return false;
  mf__point c[4] = {t.apply(sx, sy), t.apply(sx + sw, sy), t.apply(sx + sw, sy + sh), t.apply(sx, sy + sh)};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& p : c) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return charge(x0, y0, x1, y1, mf__cost::blitpixel);
}

void mf__canvas::drawsource(_cairo_surface* ss, const mf__xform& t, double sx, double sy, double sw, double sh,
                            std::optional<double> opacity) {
  const auto& C = plat__cairo();
  C.cairo_save(cr_);
  cairo_matrix_t cm;
  // The matrix must be set before the source: cairo ties a pattern to the user space in force when
  // it is set. From here on, one unit is one source pixel.
  C.cairo_matrix_init(&cm, t.m11, t.m12, t.m21, t.m22, clampcoord(t.dx), clampcoord(t.dy));
  C.cairo_set_matrix(cr_, &cm);
  cairo_pattern_t* pat = C.cairo_pattern_create_for_surface(ss);
  C.cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  C.cairo_set_source(cr_, pat);
  C.cairo_new_path(cr_);
  C.cairo_rectangle(cr_, sx, sy, sw, sh);
  // Painting with an alpha has no shape of its own, so the rectangle becomes a clip, which the
  // restore below removes.
  if (opacity) {
    C.cairo_clip(cr_);
    C.cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    C.cairo_paint_with_alpha(cr_, *opacity);
  } else {
    C.cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    C.cairo_fill(cr_);
  }
  C.cairo_pattern_destroy(pat);
  C.cairo_restore(cr_);
}

void mf__canvas::patblt(double x, double y, double w, double h, uint32_t rop) {
  // There is no bitmap, so blit() returns without drawing for an operation that depends on a
  // source.
  blit(x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

void mf__canvas::setpixel(double x, double y, COLORREF c) {
  const mf__point p = dev(x, y);
  if (p.x < 0 || p.y < 0 || p.x >= w_ || p.y >= h_ || !charge(p.x, p.y, p.x, p.y)) return;
  const int32_t X = static_cast<int32_t>(p.x), Y = static_cast<int32_t>(p.y);
  bool in = false;
  // The pixel is written directly, past cairo's own clip, so the clip pieces are searched here.
  for (const RECT& r : st_.hasclip ? st_.clip : metaclip_) in = in || (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom);
  if (!in) return;
  const auto& C = plat__cairo();
  C.cairo_surface_flush(surf_);
  reinterpret_cast<uint32_t*>(px_ + static_cast<size_t>(stride_) * Y)[X] = mf__rgbof(c);
  C.cairo_surface_mark_dirty(surf_);
}

// ---- regions ----

void mf__canvas::brushrects(const std::vector<RECT>& rects, const mf__brush& b) {
  std::vector<figure> figs;
  for (const RECT& r : rects) {
    figure f;
    f.closed = true;
    f.pts = {{double(r.left), double(r.top)}, {double(r.right), double(r.top)}, {double(r.right), double(r.bottom)},
             {double(r.left), double(r.bottom)}};
    figs.push_back(std::move(f));
  }
  // The rectangles run in the same direction, so under the winding rule overlapping ones stay
  // filled.
  fillfigures(figs, b, mf__winding);
}

void mf__canvas::fillregion(const std::vector<RECT>& rects, bool device, const mf__brush& b) {
  std::vector<RECT> d = regiondevice(rects, device);
  if (d.empty()) return;
  brushrects(d, b);
}

void mf__canvas::frameregion(const std::vector<RECT>& rects, bool device, const mf__brush& b, double w, double h) {
  std::vector<RECT> d = regiondevice(rects, device);
  if (d.empty()) return;
  const mf__xform& m = xf();
  // The frame is at least one pixel wide, and the value is capped before the conversion so that it
  // fits a LONG. A width of 2 at a scale of 1.5 gives 3 pixels, one of 0.2 gives 1.
  const LONG fw = std::max<LONG>(1, static_cast<LONG>(std::min(std::fabs(w * m.m11), 1e6)));
  const LONG fh = std::max<LONG>(1, static_cast<LONG>(std::min(std::fabs(h * m.m22), 1e6)));
  // The region less the region shrunk by the frame's width and height.
  std::vector<RECT> inner;
  for (const RECT& r : d) {
    RECT q{r.left + fw, r.top + fh, r.right - fw, r.bottom - fh};
    // A rectangle no wider or higher than two frame widths has no inside. It is left out here and
    // so stays whole in the difference below.
    if (q.right > q.left && q.bottom > q.top) inner.push_back(q);
  }
  std::vector<RECT> frame = regionop(d, inner, mf__rgn_diff);
  brushrects(frame, b);
}

void mf__canvas::invertregion(const std::vector<RECT>& rects, bool device) {
  std::vector<RECT> d = regiondevice(rects, device);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const RECT& r : d) x0 = std::min<double>(x0, r.left), y0 = std::min<double>(y0, r.top), x1 = std::max<double>(x1, r.right), y1 = std::max<double>(y1, r.bottom);
  // With no rectangles the box is still inside out, so emptiness is tested before charge() sees
  // it. The box and the number of pieces are both paid for before any pixel is inverted.
  if (d.empty() || !charge(x0, y0, x1, y1, mf__cost::blendpixel) ||
      !chargework(double(d.size()) * mf__cost::cliprect))
    return;
  fillrects(d, 0xFFFFFF, 6);
}

// The enhanced (32-bit) metafile player: each record's fields checked against its size, offsets
// into the record checked before use, then handed to the canvas. Coordinates are logical units of
// the reference device the picture was recorded on; its frame is fitted to the output rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/codepage.h"
#include "platform/gdi32/gdi32_metafile.h"

namespace {

// Assembles the value from bytes, low byte first, so p needs no alignment and the host's byte
// order does not matter.
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to uint32_t before its shift; p[3] << 24 on a plain int could run into the
// sign bit.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
// The bits are read as an integer first and then copied into the float, which avoids a misaligned
// or type-punned read.
float rdf(const uint8_t* p) {
  uint32_t v = rd32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// In file order the bytes are 20 45 4D 46; the constant has them reversed because rd32 takes the
// low byte first.
constexpr uint32_t kemfsignature = 0x464D4520;  // " EMF"

// One record: its bytes, read only inside them.
struct record {
  // Borrowed from the caller's buffer and not freed here, so a record must not outlive the
  // metafile data.
  const uint8_t* p;
  size_t n;
  // A field that lies beyond the record reads as 0, so a short record plays with zeros where a
  // case does not test its length with has() first.
  int32_t i(size_t off) const { return off + 4 <= n ? static_cast<int32_t>(rd32(p + off)) : 0; }
  uint32_t u(size_t off) const { return off + 4 <= n ? rd32(p + off) : 0; }
  int16_t s16(size_t off) const { return off + 2 <= n ? static_cast<int16_t>(rd16(p + off)) : 0; }
  float f(size_t off) const { return off + 4 <= n ? rdf(p + off) : 0; }
  // Written with a subtraction so that off + len cannot wrap around. With n = 100, off = 90 and
  // len = 20 the test is 20 <= 10, which fails; a zero length at off == n passes.
  bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
};

// The values are the type numbers stored in the file. The 16-bit forms 85 to 89 run in the same
// order as the 32-bit forms 2 to 6, and the player relies on that to map one onto the other, so
// the order must stay.
enum : uint32_t {
  e_header = 1, e_polybezier = 2, e_polygon = 3, e_polyline = 4, e_polybezierto = 5, e_polylineto = 6,
  e_polypolyline = 7, e_polypolygon = 8, e_setwindowextex = 9, e_setwindoworgex = 10, e_setviewportextex = 11,
  e_setviewportorgex = 12, e_eof = 14, e_setpixelv = 15, e_setmapmode = 17, e_setbkmode = 18,
  e_setpolyfillmode = 19, e_setrop2 = 20, e_settextalign = 22, e_settextcolor = 24, e_setbkcolor = 25,
  e_offsetcliprgn = 26, e_movetoex = 27, e_excludecliprect = 29, e_intersectcliprect = 30,
  e_scaleviewportextex = 31, e_scalewindowextex = 32, e_savedc = 33, e_restoredc = 34, e_setworldtransform = 35,
  e_modifyworldtransform = 36, e_selectobject = 37, e_createpen = 38, e_createbrushindirect = 39,
  e_deleteobject = 40, e_anglearc = 41, e_ellipse = 42, e_rectangle = 43, e_roundrect = 44, e_arc = 45,
  e_chord = 46, e_pie = 47, e_selectpalette = 48, e_createpalette = 49, e_lineto = 54, e_arcto = 55,
  e_polydraw = 56, e_setarcdirection = 57, e_setmiterlimit = 58, e_beginpath = 59, e_endpath = 60,
  e_closefigure = 61, e_fillpath = 62, e_strokeandfillpath = 63, e_strokepath = 64, e_flattenpath = 65,
  e_widenpath = 66, e_selectclippath = 67, e_abortpath = 68, e_fillrgn = 71, e_framergn = 72, e_invertrgn = 73,
  e_paintrgn = 74, e_extselectcliprgn = 75, e_bitblt = 76, e_stretchblt = 77, e_setdibitstodevice = 80,
  e_stretchdibits = 81, e_extcreatefontindirectw = 82, e_exttextouta = 83, e_exttextoutw = 84,
  e_polybezier16 = 85, e_polygon16 = 86, e_polyline16 = 87, e_polybezierto16 = 88, e_polylineto16 = 89,
  e_polypolyline16 = 90, e_polypolygon16 = 91, e_polydraw16 = 92, e_createmonobrush = 93,
  e_createdibpatternbrushpt = 94, e_extcreatepen = 95, e_alphablend = 114,
};

// One slot of the picture's object table. The kind says which of the other members has meaning,
// and none marks an empty slot that cannot be selected.
struct object {
  enum kind { none, kpen, kbrush, kfont, kpalette } k = none;
  mf__pen pen;
  mf__brush brush;
  mf__font font;
  std::vector<COLORREF> colors;
};

// The stock objects an index with its top bit set names.
bool stockobject(uint32_t id, object& o) {
  // Clears whatever the caller's object held, since the cases below set just the fields that
  // differ from the defaults.
  o = object();
  switch (id) {
    // The index doubles as the position in the table: id 2 gives 0x808080, id 4 gives black.
    case 0: case 1: case 2: case 3: case 4: {  // white, light grey, grey, dark grey, black brushes
      static const COLORREF greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      o.k = object::kbrush, o.brush.color = greys[id];
      return true;
    }
    case 5: o.k = object::kbrush, o.brush.style = mf__bs_null; return true;
    case 6: o.k = object::kpen, o.pen.color = 0xFFFFFF; return true;
    case 7: o.k = object::kpen, o.pen.color = 0; return true;
    case 8: o.k = object::kpen, o.pen.style = mf__ps_null; return true;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
      o.k = object::kfont;
      o.font.face = id == 10 || id == 11 || id == 16 ? "Courier New" : "Arial";
      // As in LOGFONT, a negative height gives the character height rather than the cell height.
      o.font.height = -13;
      return true;
    case 18: o.k = object::kbrush, o.brush.color = 0xFFFFFF; return true;  // DC brush
    case 19: o.k = object::kpen, o.pen.color = 0; return true;              // DC pen
    // Unknown numbers, and 15 (the default palette) among them, are refused; objectat then returns
    // null and the selecting record changes nothing.
    default: return false;
  }
}

// A RGNDATA block's rectangles.
bool regiondata(const record& r, size_t off, size_t size, std::vector<RECT>& out) {
  // The size must be at least the 32-byte header before 32 is subtracted from it below, or the
  // unsigned result would wrap.
  if (!r.has(off, size) || size < 32) return false;
  const uint32_t count = r.u(off + 8);
  // Bounds the count by the bytes present before any memory is reserved: a block of 64 bytes has
  // room for (64 - 32) / 16 = 2 rectangles. A count of 0 succeeds with an empty list.
  if (count > (size - 32) / 16) return false;
  out.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    const size_t q = off + 32 + 16 * size_t(k);
    out.push_back(RECT{r.i(q), r.i(q + 4), r.i(q + 8), r.i(q + 12)});
  }
  return true;
}

// A bitmap a record carries by offsets and sizes into itself, decoded by a canvas that pays for it.
bool recorddib(mf__canvas& cv, const record& r, size_t offbmi, size_t cbbmi, size_t offbits, size_t cbbits,
               uint32_t usage, mf__dib& out, bool withalpha = false) {
  // Offsets count from the start of the record. An empty header is refused here, while an empty
  // pixel block is passed on for the decoder to judge.
  if (!cbbmi || !r.has(offbmi, cbbmi) || !r.has(offbits, cbbits)) return false;
  return cv.decodedib(r.p + offbmi, cbbmi, r.p + offbits, cbbits, usage, out, withalpha);
}

}  // namespace

// Requires the 88-byte basic header, a header size that is a multiple of 4 and fits the data, and
// the signature at offset 40. mf__playemf depends on this check for its unguarded reads of the
// first bytes.
bool mf__emfheaderok(const uint8_t* p, size_t n) {
  if (!p || n < 88) return false;
  const uint32_t size = rd32(p + 4);
  return rd32(p) == e_header && size >= 88 && size <= n && size % 4 == 0 && rd32(p + 40) == kemfsignature;
}

// Returns false when the header is refused or the mapping cannot be inverted, both before the
// canvas is touched. A picture that stops early at a bad record or a spent budget still returns
// true, with what was drawn so far left in place.
bool mf__playemf(mf__canvas& cv, const uint8_t* p, size_t n, const RECT& area) {
  if (!mf__emfheaderok(p, n)) return false;
  // The view ends at the header's own size, so header fields beyond it read as 0 instead of
  // picking up bytes of the next record.
  const record h{p, rd32(p + 4)};
  // The recorded bytes count when they say less than the data holds.
  const uint32_t declared = h.u(48);
  // The limit can shrink but not grow: with 1000 bytes of data, a declared 800 ends play there,
  // while 2000 leaves n at 1000. A value smaller than the header is ignored.
  if (declared >= h.n && declared < n) n = declared;
  // The frame (hundredths of a millimetre) in reference-device pixels; without a usable reference
  // device, the bounds (pixels) stand for it.
  const double devx = h.i(72), devy = h.i(76), mmx = h.i(80), mmy = h.i(84);
  const bool refok = devx > 0 && devy > 0 && mmx > 0 && mmy > 0;
  // Pixels per millimetre on each axis. A device of 1920 pixels over 508 mm gives about 3.78, the
  // same as the 96 dpi fallback of 96 / 25.4.
  const double pxmmx = refok ? devx / mmx : 96 / 25.4, pxmmy = refok ? devy / mmy : 96 / 25.4;
  // Dividing by 100 turns hundredths of a millimetre into millimetres: at 96 dpi an edge at 2540
  // is 25.4 mm, or 96 pixels.
  double fl = h.i(24) * pxmmx / 100, ft = h.i(28) * pxmmy / 100, fr = h.i(32) * pxmmx / 100, fb = h.i(36) * pxmmy / 100;
  // If either extent is empty or reversed, all four edges come from the bounds, so the two sources
  // are not mixed.
  if (!(fr - fl > 1e-9) || !(fb - ft > 1e-9)) fl = h.i(8), ft = h.i(12), fr = h.i(16), fb = h.i(20);
  // Bounds can be empty too, for instance for a single line. One unit of extent keeps the
  // divisions below away from zero.
  if (!(fr - fl > 1e-9)) fr = fl + 1;
  if (!(fb - ft > 1e-9)) fb = ft + 1;
  mf__xform base;
  // Converted to double before subtracting, so that far-apart LONG edges do not overflow. A frame
  // 100 wide in an area 200 wide gives a scale of 2.
  base.m11 = (double(area.right) - area.left) / (fr - fl);
  base.m22 = (double(area.bottom) - area.top) / (fb - ft);
  // An output without width or height would make the mapping singular; this scale makes the frame
  // one output unit across instead.
  if (base.m11 == 0) base.m11 = 1 / (fr - fl);
  if (base.m22 == 0) base.m22 = 1 / (fb - ft);
  // Chosen so that the frame's left edge lands on area.left: fl * m11 + dx equals area.left, and
  // likewise for the top.
  base.dx = area.left - fl * base.m11;
  base.dy = area.top - ft * base.m22;
  if (!base.invertible()) return false;
  cv.resetmapping();
  cv.setbase(base);
  cv.setmillimetre(pxmmx, pxmmy);
  // The handle count is the low 16 bits of the field, hence the mask. The table is sized once and
  // not resized afterwards, so the pointers objectat returns into it stay valid while a record
  // plays.
  std::vector<object> objects(std::min<size_t>(h.u(56) & 0xFFFF, mf__maxobjects));
  // Finds an object by its index; the result points either into the table or at the caller's
  // `stock`, which must therefore outlive its use. 0x80000005, for example, is stock number 5, the
  // null brush. An empty slot or an index past the table gives null.
  auto objectat = [&](uint32_t i, object& stock) -> object* {
    if (i & 0x80000000u) return stockobject(i & 0x7FFFFFFFu, stock) ? &stock : nullptr;
    return i < objects.size() && objects[i].k != object::none ? &objects[i] : nullptr;
  };
  // Creation and deletion both go through here: deleting stores an empty object. Reusing an index
  // replaces its object, and an index outside the table is dropped.
  auto setobject = [&](uint32_t i, object o) {
    // Index 0 is the picture itself.
    if (i > 0 && i < objects.size()) objects[i] = std::move(o);
  };
  // Play starts after the whole header, including any extension beyond its first 88 bytes.
  size_t pos = h.n;
  int64_t records = 0;
  // Past the bound on records or the budget, the picture ends as at a damaged record.
  while (pos + 8 <= n && !cv.spent()) {
    // Read straight from the data, which the loop condition allows for these 8 bytes; the record
    // view is made after the size has been checked.
    const uint32_t type = rd32(p + pos), size = rd32(p + pos + 4);
    // A record must hold its own header, keep the alignment and lie inside the data.
    if (size < 8 || size % 4 != 0 || size > n - pos) break;
    // The end record stops play before it is counted or charged. The counter lets mf__maxrecords
    // records play and stops at the next one.
    if (type == e_eof || ++records > mf__maxrecords || !cv.chargework(mf__cost::record)) break;
    const record r{p + pos, size};
    // Advanced before the switch, so a case that gives up with break still moves on to the next
    // record. The size is at least 8, so the loop makes progress each time.
    pos += size;
    // The record's points and text, held while it plays.
    mf__hold held;
    std::vector<mf__point> pts;
    // Points as 32-bit or 16-bit pairs after a count at `at`.
    auto points = [&](size_t at, bool small, std::vector<mf__point>& out) -> bool {
      // The count is checked against the bytes left, then paid for, and memory is allocated last,
      // so a refused record costs no allocation.
      const uint32_t count = r.u(at);
      const size_t each = small ? 4 : 8;
      // The min keeps the subtraction from wrapping in a record shorter than its count field. A
      // 44-byte record with its count at 24 has room for (44 - 28) / 4 = 4 small points.
      if (count > (r.n - std::min(r.n, at + 4)) / each) return false;
      if (!cv.chargework(double(count) * mf__cost::point) || !cv.hold(held, double(count) * sizeof(mf__point)))
        return false;
      out.resize(count);
      for (uint32_t k = 0; k < count; ++k) {
        const size_t q = at + 4 + each * k;
        out[k] = small ? mf__point{double(r.s16(q)), double(r.s16(q + 2))} : mf__point{double(r.i(q)), double(r.i(q + 4))};
      }
      return true;
    };
    switch (type) {
      case e_polybezier: case e_polygon: case e_polyline: case e_polybezierto: case e_polylineto:
      case e_polybezier16: case e_polygon16: case e_polyline16: case e_polybezierto16: case e_polylineto16: {
        // Among the types of this case, the ones from e_polybezier16 upwards store 16-bit
        // coordinates.
        const bool small = type >= e_polybezier16;
        if (!points(24, small, pts)) break;
        // Maps a 16-bit type onto its 32-bit twin: e_polygon16 gives 86 - 85 + 2 = 3, which is
        // e_polygon.
        switch (small ? type - e_polybezier16 + e_polybezier : type) {
          case e_polybezier: cv.polybezier(pts); break;
          case e_polygon: cv.polygon(pts); break;
          case e_polyline: cv.polyline(pts); break;
          case e_polybezierto: cv.polybezierto(pts); break;
          default: cv.polylineto(pts); break;
        }
        break;
      }
      case e_polypolyline: case e_polypolygon: case e_polypolyline16: case e_polypolygon16: {
        const bool small = type >= e_polypolyline16;
        // The layout is the number of figures, the total of points, one count per figure from
        // offset 32, then the points of all figures in one run.
        const uint32_t polys = r.u(24), total = r.u(28);
        const size_t each = small ? 4 : 8;
        if (polys > (r.n - std::min<size_t>(r.n, 32)) / 4) break;
        // With two figures the points begin at 32 + 4 * 2 = 40. The check before this line bounds
        // polys by the record's length.
        const size_t at = 32 + 4 * size_t(polys);
        if (total > (r.n - std::min(r.n, at)) / each) break;
        // The figure count is charged beside the points because the list of counts is walked even
        // where figures are empty.
        if (!cv.chargework(double(total) * mf__cost::point + double(polys)) ||
            !cv.hold(held, double(total) * sizeof(mf__point) + double(polys) * sizeof(std::vector<mf__point>)))
          break;
        // Figures without points are left out: only points take memory.
        std::vector<std::vector<mf__point>> all;
        // Points used so far across all figures. It does not exceed total, so total - k below
        // cannot wrap.
        size_t k = 0;
        bool ok = true;
        for (uint32_t i = 0; i < polys && ok; ++i) {
          const uint32_t c = r.u(32 + 4 * size_t(i));
          // Figures may not claim more points than the total that was checked. With a total of 7
          // and counts of 4 and 5, the second fails as 5 > 3, and the whole record is dropped
          // without drawing the first figure.
          if (c > total - k) {
            ok = false;
            break;
          }
          if (!c) continue;
          all.emplace_back(c);
          for (auto& pt : all.back()) {
            const size_t q = at + each * k++;
            pt = small ? mf__point{double(r.s16(q)), double(r.s16(q + 2))} : mf__point{double(r.i(q)), double(r.i(q + 4))};
          }
        }
        if (!ok) break;
        if (type == e_polypolygon || type == e_polypolygon16) cv.polypolygon(all);
        else cv.polypolyline(all);
        break;
      }
      case e_polydraw: case e_polydraw16: {
        const bool small = type == e_polydraw16;
        if (!points(24, small, pts)) break;
        // One type byte per point follows the coordinates: three small points put them at 28 + 12
        // = 40.
        const size_t at = 28 + pts.size() * (small ? 4 : 8);
        if (!r.has(at, pts.size())) break;
        cv.polydraw(pts, std::vector<uint8_t>(r.p + at, r.p + at + pts.size()));
        break;
      }
      case e_setwindowextex: cv.setwindowext(r.i(8), r.i(12)); break;
      case e_setwindoworgex: cv.setwindoworg(r.i(8), r.i(12)); break;
      case e_setviewportextex: cv.setviewportext(r.i(8), r.i(12)); break;
      case e_setviewportorgex: cv.setviewportorg(r.i(8), r.i(12)); break;
      // Each axis has a multiplier followed by its divisor, x first and then y.
      case e_scaleviewportextex: cv.scaleviewportext(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_scalewindowextex: cv.scalewindowext(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_setpixelv: cv.setpixel(r.i(8), r.i(12), r.u(16)); break;
      case e_setmapmode: cv.setmapmode(r.i(8)); break;
      case e_setbkmode: cv.setbkmode(r.i(8)); break;
      case e_setpolyfillmode: cv.setpolyfillmode(r.i(8)); break;
      case e_setrop2: cv.setrop2(r.i(8)); break;
      case e_settextalign: cv.settextalign(r.u(8)); break;
      case e_settextcolor: cv.settextcolor(r.u(8)); break;
      case e_setbkcolor: cv.setbkcolor(r.u(8)); break;
      case e_setarcdirection: cv.setarcdirection(r.i(8)); break;
      case e_setmiterlimit: {
        const float f = r.f(8);
        // The field is accepted as a float or as an integer. The bits of 10.0f read as 10 and
        // pass; an integer 10 read as a float is almost zero, fails the test and is taken as an
        // integer instead.
        cv.setmiterlimit(f >= 1 && f < 1e6 ? f : double(r.u(8)));
        break;
      }
      case e_offsetcliprgn: cv.offsetclip(r.i(8), r.i(12)); break;
      case e_movetoex: cv.moveto(r.i(8), r.i(12)); break;
      case e_lineto: cv.lineto(r.i(8), r.i(12)); break;
      case e_excludecliprect: cv.excludeclip(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_intersectcliprect: cv.intersectclip(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_savedc: cv.savedc(); break;
      case e_restoredc: cv.restoredc(r.i(8)); break;
      case e_setworldtransform:
      case e_modifyworldtransform: {
        // Requires all six floats, as zeros filled in for missing ones would collapse the drawing.
        // The mode at offset 32 belongs to the modifying record alone.
        if (!r.has(8, 24)) break;
        mf__xform x{r.f(8), r.f(12), r.f(16), r.f(20), r.f(24), r.f(28)};
        if (type == e_setworldtransform) cv.setworld(x);
        else cv.modifyworld(x, r.u(32));
        break;
      }
      case e_selectobject: {
        // Declared outside the lookup because the returned pointer may refer to it.
        object stock;
        object* o = objectat(r.u(8), stock);
        if (!o) break;
        // A palette index is ignored here; palettes take effect through their own selecting record
        // below.
        if (o->k == object::kpen) cv.selectpen(o->pen);
        else if (o->k == object::kbrush) cv.selectbrush(o->brush);
        else if (o->k == object::kfont) cv.selectfont(o->font);
        break;
      }
      case e_selectpalette: {
        object stock;
        object* o = objectat(r.u(8), stock);
        if (o && o->k == object::kpalette) cv.setpalette(o->colors);
        break;
      }
      case e_deleteobject: setobject(r.u(8), object()); break;
      case e_createpen: {
        if (!r.has(12, 16)) break;
        object o;
        o.k = object::kpen;
        o.pen.style = r.u(12);
        // Converted to double before abs, since the lowest 32-bit value has no positive
        // counterpart as an int.
        o.pen.width = std::abs(static_cast<double>(r.i(16)));
        // Keeps the three colour bytes and drops the top byte, which in a COLORREF can carry
        // flags.
        o.pen.color = r.u(24) & 0xFFFFFF;
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_extcreatepen: {
        if (!r.has(28, 24)) break;
        object o;
        o.k = object::kpen;
        o.pen.style = r.u(28);
        // A width with its top bit set, such as a negative number stored here, becomes 0.
        o.pen.width = r.u(32) > 0x7FFFFFFF ? 0 : r.u(32);
        o.pen.color = r.u(40) & 0xFFFFFF;
        // A pen whose brush is null draws nothing. Just the line-style bits are replaced, so the
        // other style bits survive.
        if (r.u(36) == mf__bs_null) o.pen.style = (o.pen.style & ~mf__ps_stylemask) | mf__ps_null;
        const uint32_t entries = r.u(48);
        // Dash lengths are read for user-styled pens alone. A list longer than 64 entries or
        // running past the record leaves the dashes empty, but the pen is still made.
        if ((o.pen.style & mf__ps_stylemask) == mf__ps_userstyle && entries <= 64 && r.has(52, 4 * size_t(entries)))
          for (uint32_t k = 0; k < entries; ++k) o.pen.dashes.push_back(r.u(52 + 4 * size_t(k)));
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_createbrushindirect: {
        if (!r.has(12, 12)) break;
        object o;
        o.k = object::kbrush;
        const uint32_t style = r.u(12);
        // Styles other than null and hatched fall back to a solid brush in the record's colour.
        o.brush.style = style == 1 ? mf__bs_null : style == 2 ? mf__bs_hatched : mf__bs_solid;
        o.brush.color = r.u(16) & 0xFFFFFF;
        o.brush.hatch = r.u(20);
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_createmonobrush:
      case e_createdibpatternbrushpt: {
        object o;
        o.k = object::kbrush;
        // Held by shared pointer, so copies of the brush can share the pixels instead of
        // duplicating them.
        auto dib = std::make_shared<mf__dib>();
        if (recorddib(cv, r, r.u(16), r.u(20), r.u(24), r.u(28), r.u(12), *dib)) {
          // Nonzero pixels become the background colour and zero pixels the text colour. Red and
          // blue change places on the way from COLORREF to pixel: 0x0000FF, which is red, is
          // stored as 0xFF0000.
          if (type == e_createmonobrush) {
            // Monochrome brushes paint their set bits in the text colour and the rest in the
            // background colour, as they are when the brush is made.
            for (auto& v : dib->px)
              v = v ? ((cv.bkcolor() & 0xFF) << 16 | (cv.bkcolor() & 0xFF00) | ((cv.bkcolor() >> 16) & 0xFF))
                    : ((cv.textcolor() & 0xFF) << 16 | (cv.textcolor() & 0xFF00) | ((cv.textcolor() >> 16) & 0xFF));
          }
          o.brush.style = mf__bs_pattern;
          o.brush.pattern = dib;
        } else {
          // The slot is filled even when the bitmap cannot be decoded, so a later selection finds
          // a black brush rather than leaving the previous brush in use.
          o.brush.color = 0;
        }
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_extcreatefontindirectw: {
        // 12 + 92 = 104 covers everything up to the end of the 32-character face name (40 + 64),
        // so the direct reads through r.p below stay inside the record.
        if (!r.has(12, 92)) break;
        object o;
        o.k = object::kfont;
        mf__font& f = o.font;
        f.height = r.i(12), f.width = r.i(16), f.escapement = r.i(20), f.weight = r.i(28);
        f.italic = r.p[32] != 0, f.underline = r.p[33] != 0, f.strike = r.p[34] != 0;
        f.charset = r.p[35], f.quality = r.p[38];
        // The name ends at a zero or after 32 characters, so it need not be terminated.
        for (size_t k = 0; k < 32; ++k) {
          const uint16_t c = rd16(r.p + 40 + 2 * k);
          if (!c) break;
          // The face is kept one byte per character; codes from 256 up become '?'.
          f.face.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_createpalette: {
        object o;
        o.k = object::kpalette;
        // The low half of this field is the palette's version and the high half its entry count:
        // 0x01000300 means 256 entries.
        const uint32_t count = r.u(12) >> 16;
        // A count larger than the record holds is cut at the last entry that fits entirely.
        for (uint32_t k = 0; k < count && r.has(16 + 4 * size_t(k), 4); ++k) {
          const uint8_t* e = r.p + 16 + 4 * size_t(k);
          o.colors.push_back(COLORREF(e[0]) | COLORREF(e[1]) << 8 | COLORREF(e[2]) << 16);
        }
        setobject(r.u(8), std::move(o));
        break;
      }
      case e_anglearc: cv.anglearc(r.i(8), r.i(12), r.u(16), r.f(20), r.f(24)); break;
      case e_ellipse: cv.ellipse(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_rectangle: cv.rectangle(r.i(8), r.i(12), r.i(16), r.i(20)); break;
      case e_roundrect: cv.roundrect(r.i(8), r.i(12), r.i(16), r.i(20), r.i(24), r.i(28)); break;
      case e_arc: case e_chord: case e_pie: case e_arcto: {
        const auto kind = type == e_arc ? mf__canvas::arckind::arc : type == e_chord ? mf__canvas::arckind::chord
                          : type == e_pie ? mf__canvas::arckind::pie : mf__canvas::arckind::arcto;
        // The bounding box comes first, then the two points that set where the arc starts and
        // ends.
        cv.arc(kind, r.i(8), r.i(12), r.i(16), r.i(20), r.i(24), r.i(28), r.i(32), r.i(36));
        break;
      }
      case e_beginpath: cv.beginpath(); break;
      case e_endpath: cv.endpath(); break;
      case e_closefigure: cv.closefigure(); break;
      case e_fillpath: cv.fillpath(); break;
      case e_strokeandfillpath: cv.strokeandfillpath(); break;
      case e_strokepath: cv.strokepath(); break;
      case e_flattenpath: cv.flattenpath(); break;
      case e_widenpath: cv.widenpath(); break;
      case e_abortpath: cv.abortpath(); break;
      case e_selectclippath: cv.selectclippath(r.i(8)); break;
      case e_extselectcliprgn: {
        const uint32_t cb = r.u(8);
        const int32_t mode = r.i(12);
        // No region at all is passed as null, which the canvas can tell apart from a region block
        // that holds zero rectangles.
        if (cb == 0) {
          cv.selectclip(nullptr, mode);
          break;
        }
        std::vector<RECT> rects;
        if (regiondata(r, 16, cb, rects)) cv.selectclip(&rects, mode);
        break;
      }
      case e_fillrgn: case e_framergn: case e_invertrgn: case e_paintrgn: {
        const uint32_t cb = r.u(24);
        // The region data starts after the fields particular to each type: 28 without any, 32
        // after a brush index, 40 after a brush index and the frame's width and height.
        const size_t at = type == e_fillrgn ? 32 : type == e_framergn ? 40 : 28;
        std::vector<RECT> rects;
        if (!regiondata(r, at, cb, rects)) break;
        if (type == e_invertrgn) {
          cv.invertregion(rects, true);
        } else if (type == e_paintrgn) {
          cv.fillregion(rects, true, cv.currentbrush());
        } else {
          object stock;
          object* b = objectat(r.u(28), stock);
          // The index may name a pen or an empty slot; the record then draws nothing.
          if (!b || b->k != object::kbrush) break;
          if (type == e_fillrgn) cv.fillregion(rects, true, b->brush);
          else cv.frameregion(rects, true, b->brush, r.i(32), r.i(36));
        }
        break;
      }
      case e_bitblt: case e_stretchblt: {
        const uint32_t rop = r.u(40);
        const double x = r.i(24), y = r.i(28), w = r.i(32), hh = r.i(36);
        // A zero bitmap-header size marks a copy without a source, which must be caught here
        // because recorddib would refuse it and nothing would be painted.
        if (r.u(88) == 0) {
          cv.patblt(x, y, w, hh, rop);  // no source bitmap
          break;
        }
        mf__dib dib;
        if (!recorddib(cv, r, r.u(84), r.u(88), r.u(92), r.u(96), r.u(80), dib)) break;
        // The plain copy has no source size of its own, so it takes the destination's and is not
        // scaled.
        const double sw = type == e_stretchblt ? r.i(100) : w, sh = type == e_stretchblt ? r.i(104) : hh;
        cv.blit(x, y, w, hh, &dib, r.i(44), r.i(48), sw, sh, rop);
        break;
      }
      case e_alphablend: {
        mf__dib dib;
        // The final argument asks the decoder to deliver alpha, which the other bitmap records
        // leave at its default of false.
        if (!recorddib(cv, r, r.u(84), r.u(88), r.u(92), r.u(96), r.u(80), dib, true)) break;
        // The blend settings are single bytes: the constant alpha at 42 and the format at 43,
        // whose lowest bit says that the pixels carry alpha.
        const bool srcalpha = r.has(43, 1) && (r.p[43] & 1);
        cv.alphablit(r.i(24), r.i(28), r.i(32), r.i(36), dib, r.i(44), r.i(48), r.i(100), r.i(104),
                     r.has(42, 1) ? r.p[42] : 255, srcalpha);
        break;
      }
      case e_stretchdibits:
      case e_setdibitstodevice: {
        const bool stretch = type == e_stretchdibits;
        mf__dib dib;
        if (!recorddib(cv, r, r.u(48), r.u(52), r.u(56), r.u(60), r.u(64), dib)) break;
        const double sx = r.i(32), sw = r.i(40), sh = r.i(44);
        double sy = r.i(36);
        // The source rectangle of a bottom-up bitmap counts rows from its bottom.
        const uint32_t offbmi = r.u(48);
        // Needs 12 bytes because the height is the 32-bit field at offset 8 of the bitmap header.
        // A header of size 12 has 16-bit fields and no height at that place. A positive height
        // means bottom-up rows.
        const bool bottomup = r.has(offbmi, 12) && r.u(offbmi) != 12 && r.i(offbmi + 8) > 0;
        // Turns the row into one counted from the top: in a bitmap 100 high, 20 rows starting at
        // row 10 from the bottom begin at 100 - 10 - 20 = 70.
        if (bottomup) sy = dib.height - sy - sh;
        // The stretching record has its own destination size and raster operation; the other one
        // has neither and copies at the source's size.
        if (stretch) cv.blit(r.i(24), r.i(28), r.i(72), r.i(76), &dib, sx, sy, sw, sh, r.u(68));
        else cv.blit(r.i(24), r.i(28), sw, sh, &dib, sx, sy, sw, sh, 0x00CC0020u);
        break;
      }
      case e_exttextouta:
      case e_exttextoutw: {
        if (!r.has(36, 40)) break;
        const uint32_t count = r.u(44), offstring = r.u(48), options = r.u(52), offdx = r.u(72);
        const bool wide = type == e_exttextoutw;
        // Limits a string to 1,048,576 characters and requires its bytes inside the record, so the
        // loops below can read them without further checks.
        if (count > 1u << 20 || !r.has(offstring, size_t(count) * (wide ? 2 : 1))) break;
        // The characters and their advances.
        if (!cv.hold(held, double(count) * 20)) break;
        // A character here takes 4 bytes and its one or two advances 8 each, which makes up the 20
        // bytes per character held above.
        std::u32string s;
        s.reserve(count);
        // Bytes in a symbol font are its own codes, not the code page's letters.
        const bool symbolbytes = cv.currentfont().charset == SYMBOL_CHARSET;
        for (uint32_t k = 0; k < count; ++k) {
          if (wide) {
            uint32_t c = rd16(r.p + offstring + 2 * size_t(k));
            // A surrogate pair is one character.
            if (!(options & 0x10) && c >= 0xD800 && c < 0xDC00 && k + 1 < count) {
              const uint32_t lo = rd16(r.p + offstring + 2 * size_t(k + 1));
              if (lo >= 0xDC00 && lo < 0xE000) {
                // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // of k skips the second unit; a unit without its partner is kept as it stands.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++k;
              }
            }
            s.push_back(c);
          } else {
            s.push_back(symbolbytes ? r.p[offstring + k] : plat__1252tounicode(r.p[offstring + k]));
          }
        }
        // With this option each character has two distances, x and then y, so the array is twice
        // as long.
        const bool pdy = (options & 0x2000) != 0;
        std::vector<double> dx;
        const size_t ndx = size_t(count) * (pdy ? 2 : 1);
        // A missing or overlong array leaves dx empty, and the canvas is then given a null pointer
        // instead of advances.
        if (offdx && r.has(offdx, 4 * ndx)) {
          dx.resize(ndx);
          for (size_t k = 0; k < ndx; ++k) dx[k] = r.i(offdx + 4 * k);
          // Advances of characters joined into one by a surrogate pair are added.
          if (s.size() < count && !pdy) {
            std::vector<double> joined;
            size_t k = 0;
            for (uint32_t q = 0; q < count; ++q) {
              // Byte strings hold no surrogates, so their code is taken as 0 and nothing is
              // joined.
              const uint32_t c = wide ? rd16(r.p + offstring + 2 * size_t(q)) : 0;
              // Keeps one advance for each character in s: for the units 0041, D83D, DE00 with
              // advances 7, 5 and 6 the result is 7 and 11.
              if (c >= 0xDC00 && c < 0xE000 && !joined.empty()) joined.back() += dx[q];
              else joined.push_back(dx[q]);
              (void)k;
            }
            dx.swap(joined);
          }
        }
        const double rect[4] = {double(r.i(56)), double(r.i(60)), double(r.i(64)), double(r.i(68))};
        // The rectangle is passed just when the options ask to fill it or clip to it. The final
        // flag says that s holds glyph indices rather than characters, the same bit that turns off
        // surrogate joining above.
        cv.text(r.i(36), r.i(40), options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? rect : nullptr, s,
                dx.empty() ? nullptr : &dx, pdy, (options & 0x10) != 0);
        break;
      }
      default:
        // Comments (with the records of richer formats inside them, whose plain drawing follows),
        // escapes, colour management, palette changes, flood fills, masked and parallelogram
        // copies, gradients and any unknown record draw nothing here.
        break;
    }
  }
  return true;
}

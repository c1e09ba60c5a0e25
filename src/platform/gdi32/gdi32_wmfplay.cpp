// The standard (16-bit) metafile player: each record's words checked against its size, then
// handed to the canvas. Parameters come in reverse order of the call they record.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "platform/core/codepage.h"
#include "platform/gdi32/gdi32_metafile.h"

namespace {

// Built byte by byte, so neither the alignment of the data nor the host's byte order matters: 34
// 12 reads as 0x1234.
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// One record's parameter words.
struct params {
  // Points into the caller's metafile data and owns nothing.
  const uint8_t* p;
  size_t n;  // bytes
  size_t words() const { return n / 2; }
  // Indexes count 16-bit words, and a word past the end reads as 0, so a short record plays with
  // zeros instead of reading its neighbour. With n at 4, s(1) is the last real word and s(2) is 0.
  int16_t s(size_t i) const { return i * 2 + 2 <= n ? static_cast<int16_t>(rd16(p + 2 * i)) : 0; }
  uint16_t u(size_t i) const { return i * 2 + 2 <= n ? rd16(p + 2 * i) : 0; }
  // The index still counts words, not double words: d(1) takes bytes 2 to 5.
  uint32_t d(size_t i) const { return i * 2 + 4 <= n ? rd32(p + 2 * i) : 0; }
};

// Record function numbers. The high byte matters for the two bitmap copies below, where it gives
// the parameter word count of the form without a bitmap.
enum : uint16_t {
  k_eof = 0x0000, k_savedc = 0x001E, k_restoredc = 0x0127, k_setbkcolor = 0x0201, k_setbkmode = 0x0102,
  k_setmapmode = 0x0103, k_setrop2 = 0x0104, k_setpolyfillmode = 0x0106, k_settextcharextra = 0x0108,
  k_settextcolor = 0x0209, k_setwindoworg = 0x020B, k_setwindowext = 0x020C, k_setviewportorg = 0x020D,
  k_setviewportext = 0x020E, k_offsetwindoworg = 0x020F, k_scalewindowext = 0x0410, k_offsetviewportorg = 0x0211,
  k_scaleviewportext = 0x0412, k_lineto = 0x0213, k_moveto = 0x0214, k_excludecliprect = 0x0415,
  k_intersectcliprect = 0x0416, k_arc = 0x0817, k_ellipse = 0x0418, k_pie = 0x081A, k_rectangle = 0x041B,
  k_roundrect = 0x061C, k_patblt = 0x061D, k_setpixel = 0x041F, k_offsetcliprgn = 0x0220, k_textout = 0x0521,
  k_polygon = 0x0324, k_polyline = 0x0325, k_exttextout = 0x0A32, k_polypolygon = 0x0538, k_chord = 0x0830,
  k_setdibtodev = 0x0D33, k_dibbitblt = 0x0940, k_dibstretchblt = 0x0B41, k_stretchdib = 0x0F43,
  k_selectobject = 0x012D, k_selectpalette = 0x0234, k_dibcreatepatternbrush = 0x0142, k_deleteobject = 0x01F0,
  k_createpalette = 0x00F7, k_createpatternbrush = 0x01F9, k_createpenindirect = 0x02FA,
  k_createfontindirect = 0x02FB, k_createbrushindirect = 0x02FC, k_createregion = 0x06FF,
  k_selectclipregion = 0x012C, k_fillregion = 0x0228, k_frameregion = 0x0429, k_invertregion = 0x012A,
  k_paintregion = 0x012B, k_settextalign = 0x012E,
};

// One slot of the object table. k tells which of the other members holds the data, and none marks
// a free slot.
struct object {
  enum kind { none, kpen, kbrush, kfont, kpalette, kregion, kother } k = none;
  mf__pen pen;
  mf__brush brush;
  mf__font font;
  std::vector<COLORREF> colors;
  std::vector<RECT> rects;
};

// A region object: its scans, each a band of x intervals.
bool readregion(const params& a, std::vector<RECT>& out) {
  // nextInChain, objectType, objectCount(2 words), regionSize, scanCount, maxScan, bbox(4 words)
  if (a.words() < 11) return false;
  // Eleven header words precede the first scan, and word 5 tells how many scans follow.
  const size_t scans = a.u(5);
  size_t w = 11;
  for (size_t i = 0; i < scans; ++i) {
    if (w + 3 > a.words()) return false;
    const size_t count = a.u(w);
    const int16_t top = a.s(w + 1), bottom = a.s(w + 2);
    // count is the number of x values, two per interval, so an odd one is damage. A scan has three
    // words before its values and one after: count 4 takes 8 words and yields two rectangles. A
    // failure leaves the earlier rectangles in out, so the caller must clear it.
    if (count % 2 || w + 3 + count + 1 > a.words()) return false;
    for (size_t k = 0; k < count; k += 2) out.push_back(RECT{a.s(w + 3 + k), top, a.s(w + 4 + k), bottom});
    w += 3 + count + 1;
  }
  return true;
}

// Symbol fonts keep their byte values as character codes, because their glyphs have no meaning in
// code page 1252.
std::u32string text1252(const uint8_t* p, size_t n, uint8_t charset) {
  std::u32string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) s.push_back(charset == SYMBOL_CHARSET ? p[i] : plat__1252tounicode(p[i]));
  return s;
}

}  // namespace

// Works out where the header and colour table end and the pixels begin, then leaves the decoding
// to the canvas. False means the sizes do not fit the data or the decoder refused it.
bool mf__packeddib(mf__canvas& cv, const uint8_t* p, size_t n, uint32_t usage, mf__dib& out) {
  // Twelve bytes are the smallest header and also cover the size field and the bit count read for
  // it.
  if (n < 12) return false;
  const uint32_t hs = rd32(p);
  size_t offset;
  if (hs == 12) {
    const uint32_t bpp = rd16(p + 10);
    // The short header has no colour count, so the table is always full size: at 8 bits it is 256
    // entries of 3 bytes and the pixels start at 780, or at 524 with 2-byte palette indexes.
    offset = 12 + (bpp <= 8 ? (size_t(1) << bpp) * (usage == DIB_PAL_COLORS ? 2 : 3) : 0);
  } else {
    if (hs < 40 || hs > n) return false;
    const uint32_t bpp = rd16(p + 14), compression = rd32(p + 16), used = rd32(p + 32);
    // With a 40-byte header the three colour masks follow it; longer headers contain them, so
    // nothing is added.
    offset = hs + (compression == BI_BITFIELDS && hs == 40 ? 12 : 0);
    if (bpp <= 8) {
      // A count of 0 or one too large means the full table: 4 bits per pixel with used at 0 gives
      // 16 entries, 64 bytes, and pixels at 104 after a 40-byte header.
      const uint64_t colors = used && used < (1u << bpp) ? used : (1u << bpp);
      offset += static_cast<size_t>(colors * (usage == DIB_PAL_COLORS ? 2 : 4));
    }
  }
  if (offset > n) return false;
  return cv.decodedib(p, offset, p + offset, n - offset, usage, out);
}

// Accepts data that starts directly with the standard header, whose own size of 9 words is the 18
// bytes required here.
bool mf__wmfheaderok(const uint8_t* p, size_t n) {
  if (!p || n < 18) return false;
  const uint16_t type = rd16(p), hs = rd16(p + 2), version = rd16(p + 4);
  return (type == 1 || type == 2) && hs == 9 && (version == 0x100 || version == 0x300);
}

// Answers false only for a bad header. Damage or an exhausted budget further on ends the picture
// early but still answers true, with what was drawn so far left on the canvas.
bool mf__playwmf(mf__canvas& cv, const uint8_t* p, size_t n) {
  if (!mf__wmfheaderok(p, n)) return false;
  // The header states how many objects the picture needs; the cap keeps a wild count from sizing
  // the table.
  std::vector<object> objects(std::min<size_t>(rd16(p + 10), mf__maxobjects));
  // A new object takes the lowest free slot; the free slots are kept in order.
  std::set<size_t> free;
  for (size_t i = 0; i < objects.size(); ++i) free.insert(free.end(), i);
  auto addobject = [&](object o) {
    // With no slot left the new object is dropped. Otherwise, with slots 0 to 2 taken and 1
    // deleted, the next object goes into 1, the number later records will use for it.
    if (free.empty()) return;
    objects[*free.begin()] = std::move(o);
    free.erase(free.begin());
  };
  // Null for an index outside the table and for an empty slot alike, so callers need one test.
  auto objectat = [&](size_t i) -> object* { return i < objects.size() && objects[i].k != object::none ? &objects[i] : nullptr; };
  // Follows the font last selected, and decides how the bytes of the text records become
  // characters.
  uint8_t charset = 0;
  size_t pos = 18;
  int64_t records = 0;
  // Past the bound on records or the budget, the picture ends as at a damaged record.
  while (pos + 6 <= n && !cv.spent()) {
    const uint32_t size = rd32(p + pos);
    const uint16_t fn = rd16(p + pos + 4);
    // A record must hold its own header and lie inside the data: otherwise the picture ends here.
    if (size < 3 || size > (n - pos) / 2) break;
    if (fn == k_eof || ++records > mf__maxrecords || !cv.chargework(mf__cost::record)) break;
    // size counts words and includes the three-word header: size 5 leaves 5 * 2 - 6 = 4 bytes, or
    // two parameter words.
    const params a{p + pos + 6, size_t(size) * 2 - 6};
    // Moving on before the switch lets a case give up with a plain break: playing resumes at the
    // next record.
    pos += size_t(size) * 2;
    // The record's points, held while it plays.
    mf__hold held;
    switch (fn) {
      case k_savedc: cv.savedc(); break;
      case k_restoredc: cv.restoredc(a.s(0)); break;
      case k_setbkcolor: cv.setbkcolor(a.d(0)); break;
      case k_setbkmode: cv.setbkmode(a.u(0)); break;
      case k_setmapmode: cv.setmapmode(a.u(0)); break;
      case k_setrop2: cv.setrop2(a.u(0)); break;
      case k_setpolyfillmode: cv.setpolyfillmode(a.u(0)); break;
      case k_settextcharextra: cv.settextcharextra(a.s(0)); break;
      case k_settextcolor: cv.settextcolor(a.d(0)); break;
      case k_settextalign: cv.settextalign(a.u(0)); break;
      case k_setwindoworg: cv.setwindoworg(a.s(1), a.s(0)); break;
      case k_setwindowext: cv.setwindowext(a.s(1), a.s(0)); break;
      case k_setviewportorg: cv.setviewportorg(a.s(1), a.s(0)); break;
      case k_setviewportext: cv.setviewportext(a.s(1), a.s(0)); break;
      case k_offsetwindoworg: cv.offsetwindoworg(a.s(1), a.s(0)); break;
      case k_offsetviewportorg: cv.offsetviewportorg(a.s(1), a.s(0)); break;
      case k_scalewindowext: cv.scalewindowext(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_scaleviewportext: cv.scaleviewportext(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_moveto: cv.moveto(a.s(1), a.s(0)); break;
      case k_lineto: cv.lineto(a.s(1), a.s(0)); break;
      case k_excludecliprect: cv.excludeclip(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_intersectcliprect: cv.intersectclip(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_offsetcliprgn: cv.offsetclip(a.s(1), a.s(0)); break;
      case k_rectangle: cv.rectangle(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_ellipse: cv.ellipse(a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_roundrect: cv.roundrect(a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0)); break;
      case k_arc:
      case k_chord:
      case k_pie: {
        // The three shapes share one parameter layout: the two radial points in the low words and
        // the bounding box in the high ones.
        const auto kind = fn == k_arc ? mf__canvas::arckind::arc : fn == k_chord ? mf__canvas::arckind::chord
                                                                                  : mf__canvas::arckind::pie;
        cv.arc(kind, a.s(7), a.s(6), a.s(5), a.s(4), a.s(3), a.s(2), a.s(1), a.s(0));
        break;
      }
      // The colour fills words 0 and 1, so y is word 2 and x is word 3.
      case k_setpixel: cv.setpixel(a.s(3), a.s(2), a.d(0)); break;
      case k_polygon:
      case k_polyline: {
        const size_t count = a.u(0);
        if (1 + 2 * count > a.words()) break;
        // Cost and memory are claimed before the vector is made, so a picture over its budget is
        // stopped before the allocation.
        if (!cv.chargework(double(count) * mf__cost::point) || !cv.hold(held, double(count) * sizeof(mf__point))) break;
        std::vector<mf__point> pts(count);
        // Points are stored x first, unlike the reversed call parameters.
        for (size_t i = 0; i < count; ++i) pts[i] = {double(a.s(1 + 2 * i)), double(a.s(2 + 2 * i))};
        if (fn == k_polygon) cv.polygon(pts);
        else cv.polyline(pts);
        break;
      }
      case k_polypolygon: {
        const size_t polys = a.u(0);
        // The list of point counts must fit before it is summed, or missing counts would read as
        // 0.
        if (1 + polys > a.words()) break;
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) total += a.u(1 + i);
        size_t w = 1 + polys;
        // Two polygons of 3 and 4 points need 1 + 2 + 2 * 7 = 17 words. After this check w can
        // walk through all the points without passing the end.
        if (w + 2 * total > a.words()) break;
        if (!cv.chargework(double(total) * mf__cost::point + double(polys)) ||
            !cv.hold(held, double(total) * sizeof(mf__point) + double(polys) * sizeof(std::vector<mf__point>)))
          break;
        std::vector<std::vector<mf__point>> all(polys);
        for (size_t i = 0; i < polys; ++i) {
          all[i].resize(a.u(1 + i));
          for (auto& pt : all[i]) {
            pt = {double(a.s(w)), double(a.s(w + 1))};
            w += 2;
          }
        }
        cv.polypolygon(all);
        break;
      }
      case k_textout: {
        const size_t count = a.u(0);
        // The string is padded to whole words and the position follows it: 5 characters take 3
        // words, which puts y in word 4 and x in word 5.
        const size_t words = (count + 1) / 2;
        if (1 + words + 2 > a.words()) break;
        cv.text(a.s(1 + words + 1), a.s(1 + words), 0, nullptr, text1252(a.p + 2, count, charset), nullptr, false);
        break;
      }
      case k_exttextout: {
        if (a.words() < 4) break;
        const double y = a.s(0), x = a.s(1);
        const size_t count = a.u(2);
        const uint16_t options = a.u(3);
        size_t w = 4;
        double rect[4];
        // The rectangle is present only when one of these options is set; without it the string
        // starts at word 4 instead of word 8.
        const bool hasrect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (hasrect) {
          if (a.words() < 8) break;
          for (int i = 0; i < 4; ++i) rect[i] = a.s(4 + i);
          w = 8;
        }
        // Checked in bytes, as the string holds one byte per character; it must pass before
        // text1252 reads through the raw pointer.
        if (w * 2 + count > a.n) break;
        std::u32string s = text1252(a.p + 2 * w, count, charset);
        w += (count + 1) / 2;
        std::vector<double> dx;
        // Spacing is optional: it is used only when the record has a word for each character, and
        // otherwise null is passed.
        if (w + count <= a.words() && count > 0) {
          for (size_t i = 0; i < count; ++i) dx.push_back(a.s(w + i));
        }
        cv.text(x, y, options, hasrect ? rect : nullptr, s, dx.empty() ? nullptr : &dx, false);
        break;
      }
      case k_patblt: cv.patblt(a.s(5), a.s(4), a.s(3), a.s(2), a.d(0)); break;
      case k_dibbitblt:
      case k_dibstretchblt: {
        const bool stretch = fn == k_dibstretchblt;
        const uint32_t rop = a.d(0);
        // The short form is recognised by its exact size: 0x0940 >> 8 is 9, plus 3 header words
        // makes 12. Its parameters then end in height, width, y and x, in words 5 to 8.
        if (size == static_cast<uint32_t>((fn >> 8) + 3)) {
          // No bitmap: the raster operation alone over the destination (its last four words).
          const size_t w = a.words();
          if (w < 4) break;
          cv.patblt(a.s(w - 1), a.s(w - 2), a.s(w - 3), a.s(w - 4), rop);
          break;
        }
        // The words before the bitmap: the operation takes two and each coordinate or size one.
        // The stretching form has a separate source size, which makes 10 words instead of 8.
        const size_t head = stretch ? 10 : 8;
        if (a.words() < head) break;
        mf__dib dib;
        if (!mf__packeddib(cv, a.p + head * 2, a.n - head * 2, DIB_RGB_COLORS, dib)) break;
        if (stretch) {
          cv.blit(a.s(9), a.s(8), a.s(7), a.s(6), &dib, a.s(5), a.s(4), a.s(3), a.s(2), rop);
        } else {
          // Words 5 and 4 serve as both destination and source size, so this form does not scale.
          cv.blit(a.s(7), a.s(6), a.s(5), a.s(4), &dib, a.s(3), a.s(2), a.s(5), a.s(4), rop);
        }
        break;
      }
      case k_stretchdib: {
        if (a.words() < 11) break;
        mf__dib dib;
        // The bitmap follows 11 parameter words, hence byte 22, and word 2 tells how its colour
        // table is coded.
        if (!mf__packeddib(cv, a.p + 22, a.n - 22, a.u(2), dib)) break;
        // The source rectangle of a bottom-up bitmap counts rows from its bottom.
        const bool bottomup = static_cast<int32_t>(rd32(a.p + 22 + 8)) > 0 && rd32(a.p + 22) != 12;
        double sy = a.s(5), sh = a.s(3);
        // Converts to a row counted from the top: in a bitmap 100 rows high, 20 rows from row 10
        // upwards start at row 70.
        if (bottomup) sy = dib.height - sy - sh;
        cv.blit(a.s(10), a.s(9), a.s(8), a.s(7), &dib, a.s(6), sy, a.s(4), sh, a.d(0));
        break;
      }
      case k_setdibtodev: {
        if (a.words() < 9) break;
        mf__dib dib;
        if (!mf__packeddib(cv, a.p + 18, a.n - 18, a.u(0), dib)) break;
        // One size is used for source and destination, so the pixels are copied one to one.
        const double w = a.s(6), h = a.s(5);
        const double sy = dib.height - a.s(3) - h;  // from the bottom
        cv.blit(a.s(8), a.s(7), w, h, &dib, a.s(4), sy, w, h, 0x00CC0020u);
        break;
      }
      case k_selectobject: {
        object* o = objectat(a.u(0));
        if (!o) break;
        // Objects carry no type in the select record; the kind stored in the slot picks the canvas
        // call. A region becomes the clip, and a font also switches the character set used for
        // later text.
        if (o->k == object::kpen) cv.selectpen(o->pen);
        else if (o->k == object::kbrush) cv.selectbrush(o->brush);
        else if (o->k == object::kfont) cv.selectfont(o->font), charset = o->font.charset;
        else if (o->k == object::kregion) cv.selectcliplogical(o->rects);
        else if (o->k == object::kpalette) cv.setpalette(o->colors);
        break;
      }
      case k_selectpalette: {
        object* o = objectat(a.u(0));
        if (o && o->k == object::kpalette) cv.setpalette(o->colors);
        break;
      }
      case k_selectclipregion: {
        object* o = objectat(a.u(0));
        // An empty slot or another kind of object is not ignored here, as it is in k_selectobject:
        // the canvas gets a null region to copy.
        if (!o || o->k != object::kregion) cv.selectclip(nullptr, mf__rgn_copy);
        else cv.selectcliplogical(o->rects);
        break;
      }
      case k_deleteobject: {
        if (a.u(0) < objects.size() && objects[a.u(0)].k != object::none) {
          // Clearing the slot and returning its number to the free set belong together. Testing
          // for none first means that deleting twice changes nothing.
          objects[a.u(0)] = object();
          free.insert(a.u(0));
        }
        break;
      }
      case k_createpenindirect: {
        object o;
        o.k = object::kpen;
        o.pen.style = a.u(0);
        // Widening to int first lets -32768 become 32768. The width is a point whose second word
        // is unused, so the colour starts at word 3.
        o.pen.width = std::abs(static_cast<int>(a.s(1)));
        o.pen.color = a.d(3) & 0xFFFFFF;
        addobject(std::move(o));
        break;
      }
      case k_createbrushindirect: {
        object o;
        o.k = object::kbrush;
        const uint16_t style = a.u(0);
        // Styles other than 1 and 2 fall back to solid, so an unusual brush still paints in its
        // colour.
        o.brush.style = style == 1 ? mf__bs_null : style == 2 ? mf__bs_hatched : mf__bs_solid;
        o.brush.color = a.d(1) & 0xFFFFFF;
        o.brush.hatch = a.u(3);
        addobject(std::move(o));
        break;
      }
      case k_dibcreatepatternbrush: {
        object o;
        o.k = object::kbrush;
        auto dib = std::make_shared<mf__dib>();
        // When the bitmap cannot be decoded, a solid black brush is stored instead, because
        // skipping the object would shift the slots of those created after it.
        if (a.words() >= 2 && mf__packeddib(cv, a.p + 4, a.n - 4, a.u(1), *dib)) {
          o.brush.style = mf__bs_pattern;
          o.brush.pattern = dib;
        } else {
          o.brush.style = mf__bs_solid;
          o.brush.color = 0;
        }
        addobject(std::move(o));
        break;
      }
      case k_createpatternbrush: {
        // A device-dependent bitmap brush: kept as a grey fill so that later objects keep their slots.
        object o;
        o.k = object::kbrush;
        o.brush.color = 0x808080;
        addobject(std::move(o));
        break;
      }
      case k_createfontindirect: {
        object o;
        o.k = object::kfont;
        mf__font& f = o.font;
        f.height = a.s(0);
        f.width = a.s(1);
        f.escapement = a.s(2);
        f.weight = a.s(4);
        // The byte fields and the face name are read only when the record reaches byte 18; a
        // shorter one keeps the defaults of mf__font.
        if (a.n >= 18) {
          f.italic = a.p[10] != 0, f.underline = a.p[11] != 0, f.strike = a.p[12] != 0;
          f.charset = a.p[13], f.quality = a.p[16];
          // The name may lack a terminator, so the search stops at 32 bytes or the end of the
          // record, and at most 31 characters are kept.
          const size_t facelen = strnlen(reinterpret_cast<const char*>(a.p + 18), std::min<size_t>(32, a.n - 18));
          f.face.assign(reinterpret_cast<const char*>(a.p + 18), std::min<size_t>(facelen, 31));
        }
        addobject(std::move(o));
        break;
      }
      case k_createpalette: {
        object o;
        o.k = object::kpalette;
        const size_t count = a.u(1);
        // The loop stops at the end of the data whatever count says. Each entry is 4 bytes, of
        // which the last is ignored: 10 20 30 00 becomes 0x302010.
        for (size_t i = 0; i < count && 4 + 4 * i + 4 <= a.n; ++i) {
          const uint8_t* e = a.p + 4 + 4 * i;
          o.colors.push_back(COLORREF(e[0]) | COLORREF(e[1]) << 8 | COLORREF(e[2]) << 16);
        }
        addobject(std::move(o));
        break;
      }
      case k_createregion: {
        object o;
        o.k = object::kregion;
        // A damaged region is stored empty rather than dropped, so that it still takes its slot.
        if (!readregion(a, o.rects)) o.rects.clear();
        addobject(std::move(o));
        break;
      }
      case k_fillregion:
      case k_paintregion:
      case k_frameregion:
      case k_invertregion: {
        object* r = objectat(a.u(0));
        if (!r || r->k != object::kregion) break;
        if (fn == k_invertregion) {
          cv.invertregion(r->rects, false);
        } else if (fn == k_paintregion) {
          // Painting uses the brush selected on the canvas, while filling and framing name their
          // own brush slot in word 1.
          cv.fillregion(r->rects, false, cv.currentbrush());
        } else {
          object* b = objectat(a.u(1));
          if (!b || b->k != object::kbrush) break;
          if (fn == k_fillregion) cv.fillregion(r->rects, false, b->brush);
          else cv.frameregion(r->rects, false, b->brush, a.s(3), a.s(2));
        }
        break;
      }
      default:
        // Escapes, palette animation, flood fills, device bitmaps and any unknown record draw
        // nothing here.
        break;
    }
  }
  return true;
}

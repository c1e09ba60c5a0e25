// The three image classes, the animation record and the unit's start, stop and info.
#include "wendimg/image.h"
#include "wendimg/gif.h"

#include <cstring>

#include "wendimg/ico.h"
#include "wendimg/bmp.h"
#include "wendimg/png.h"
#include "wendimg/img32.h"
#include "wendimg/pnm.h"
#include "wendimg/rleconv.h"
#include "wendimg/san.h"
#include "wendimg/tea.h"
#include "wendimg/tep.h"
#include "wendimg/tga.h"
#include "wendimg/wmf.h"
#include "wendimg/xbm.h"
#include "wendimg/imgtext.h"
#include "wendroot/str.h"
#include "wendroot/textlist.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendwin/wrappers.h"

namespace {

// Only depths of 8, 16, 24 and 32 pass; anything else, such as 0 or 4, becomes the fallback, which
// is 24 for tbasicimage and 32 for the other two classes.
int32_t normbits(int32_t bits, int32_t fallback) {
  return (bits == 8 || bits == 16 || bits == 24 || bits == 32) ? bits : fallback;
}
int32_t atleast1(int32_t v) { return v < 1 ? 1 : v; }

}  // namespace

// Rounds the row's bits up to whole bytes, then the bytes up to a multiple of 4. A width of 3 at
// 24 bits gives 72 bits, 9 bytes, and so a stride of 12. The multiplication is done in 64 bits
// because width times depth can pass the 32-bit range.
int64_t img__rowstride64(int32_t width, int32_t bits) {
  const int64_t bytes = (int64_t(width) * bits + 7) / 8;
  return (bytes + 3) / 4 * 4;
}

// An oversized stride is held at the largest 32-bit value, so the cast cannot wrap to a negative
// number.
int32_t img__rowstride(int32_t width, int32_t bits) {
  const int64_t s = img__rowstride64(width, bits);
  return s > 2147483647 ? 2147483647 : static_cast<int32_t>(s);
}

bool img__sizeallowed(int32_t width, int32_t height, int32_t bits) {
  if (width < 1 || height < 1 || width > img__maxside || height > img__maxside) return false;
  return img__rowstride64(width, bits) * height <= img__maxbytes;
}

// Unlike img__sizeallowed, this puts no side limit on the width: a very wide, low image passes as
// long as its padded bytes fit. The setformat methods of all three classes check against this one.
bool img__formatallowed(int32_t width, int32_t height, int32_t bits) {
  if (width < 1 || height < 1 || height > img__maxside) return false;
  return img__rowstride64(width, bits) * height <= img__maxbytes;
}

// Compares the pixels claimed by a header with what the input could hold at its best packing, plus
// a fixed allowance. With 100 bytes at 8 pixels per byte the limit is 800 + 65536 = 66336 pixels.
// The allowance lets a 256 x 256 image through whatever the length of its data.
bool img__inputcanfill(int64_t width, int64_t height, int64_t bytes, int64_t pixelsperbyte) {
  constexpr int64_t allowance = 65536;
  if (width < 1 || height < 1 || bytes < 0) return false;
  return width * height <= bytes * pixelsperbyte + allowance;
}

// ---- Common base ----------------------------------------------------------------------------------
uint8_t* timagebase::rowat(int32_t row) const {
  if (!rows8 || row < 0 || row >= height || !rowbuffer) return nullptr;
  // The row pointers are stored as raw bytes in rowbuffer, so the buffer's own length is checked
  // as well as height before the table is read.
  if (rowbuffer->len64() < int64_t(row + 1) * int64_t(sizeof(uint8_t*))) return nullptr;
  return rows8[row];
}

// Sizes the pointer table only; the caller must then fill all the entries. The views are repointed
// here because resizing can move the buffer. On failure the views are left as they were.
bool timagebase::resizetable(int32_t rows) {
  if (!rowbuffer) rowbuffer = str__new();
  if (!rowbuffer) return false;
  const int64_t need = int64_t(rows) * int64_t(sizeof(uint8_t*));
  if (!rowbuffer->setlen(need) || rowbuffer->len64() != need) return false;
  pointviews();
  return true;
}

// Optional callback, null when nobody listens. It runs before the view pointers change, but after
// resizetable has resized the buffer, so a listener must not follow the old table.
void (*img__rowschangedhook)(tobjectex* image) = nullptr;

// The 8, 16, 24 and 32-bit views share one pointer table and differ only in how a row's bytes are
// read, so they must change together.
void timagebase::pointviews() {
  if (img__rowschangedhook) img__rowschangedhook(this);
  rows8 = rowbuffer ? reinterpret_cast<uint8_t**>(rowbuffer->pbytes()) : nullptr;
  rows16.table = rows8;
  rows24.table = rows8;
  rows32.table = rows8;
}

// The destroy methods call this before freeing their buffers, so no view is left pointing at
// released memory.
void timagebase::clearviews() {
  if (img__rowschangedhook) img__rowschangedhook(this);
  rows8 = nullptr;
  rows16.table = nullptr;
  rows24.table = nullptr;
  rows32.table = nullptr;
}

// ---- tbasicimage ----------------------------------------------------------------------------------
void tbasicimage::create() {
  if (classis("tbasicimage")) track__add(track__basicimage, 1);
  tobjectex::create();
  img__animinfoclear(ai);
  pixels = str__new();
  rowbuffer = str__new();
  // A depth of 0 can never equal a normalised depth, so the setformat call below cannot take its
  // early return and does build the first 1 x 1 block.
  bits = 0;
  width = 0;
  height = 0;
  setformat(8, 1, 1);
}

void tbasicimage::destroy() {
  // The class test is made up front because its result is needed after the base destroy has run.
  const bool mine = classis("tbasicimage");
  clearviews();
  str__free(pixels);
  str__free(rowbuffer);
  tobjectex::destroy();
  if (mine) track__add(track__basicimage, -1);
}

// Keeps all pixels in one block with rows packed end to end and no padding: 3 pixels at 24 bits
// take 9 bytes here, while the limit check counts 12. The fields change only once both the block
// and the table have their new size, so a failed call keeps the old format.
bool tbasicimage::setformat(int32_t nbits, int32_t nwidth, int32_t nheight) {
  try {
    nbits = normbits(nbits, 24);
    nwidth = atleast1(nwidth);
    nheight = atleast1(nheight);
    if (nbits == bits && nwidth == width && nheight == height && rows8) return true;
    if (!pixels || !img__formatallowed(nwidth, nheight, nbits)) return false;
    const int64_t row = int64_t(nwidth) * nbits / 8;
    const int64_t total = row * nheight;
    const int64_t oldtotal = pixels->len64();
    if (!pixels->setlen(total) || pixels->len64() != total) {
      pixels->setlen(oldtotal);
      return false;
    }
    if (!resizetable(nheight)) {
      pixels->setlen(oldtotal);
      // The old table still describes the old format when it could not be resized; rebuild it over
      // the (possibly moved) block.
      if (rows8 && height > 0 && rowbuffer->len64() >= int64_t(height) * int64_t(sizeof(uint8_t*)))
        for (int32_t i = 0; i < height; ++i) rows8[i] = pixels->pbytes() + rowbytes() * i;
      return false;
    }
    bits = nbits;
    width = nwidth;
    height = nheight;
    // Every pointer is recomputed, since the block may have moved even when the row length stayed
    // the same.
    for (int32_t i = 0; i < nheight; ++i) rows8[i] = pixels->pbytes() + row * i;
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasicimage::setsize(int32_t nwidth, int32_t nheight) { return setformat(bits, nwidth, nheight); }

// Takes bytes in the packed layout of setformat. Short data fills only the start of the block and
// surplus data is ignored. The format is changed before the string is examined, so a false result
// can still leave the new size in place.
bool tbasicimage::setformatdata(int32_t nbits, int32_t nwidth, int32_t nheight, tstrvar data) {
  bool ok = false;
  try {
    str__hold(data);
    ok = setformat(nbits, nwidth, nheight);
    tstrbase* s = data.str();
    if (!s) {
      ok = false;
    } else if (ok) {
      const int64_t n = std::min<int64_t>(s->len64(), pixels->len64());
      if (n > 0 && !s->getmem(pixels->pbytes(), pixels->len64(), 0, n)) ok = false;
    }
  } catch (...) {
    ok = false;
  }
  // Placed after the catch so that the hold taken above is released on every path, including an
  // exception.
  str__release(data);
  return ok;
}

// Both sides use the same packed layout, so the whole block is copied at once instead of row by
// row. The animation record is copied first and stays copied even if the pixels fail.
bool tbasicimage::assign(tbasicimage* source) {
  if (source == this) return true;
  if (!source) return false;
  img__animinfocopy(source->ai, ai);
  return setformatdata(source->bits, source->width, source->height, source->pixels);
}

// ---- trawimage ------------------------------------------------------------------------------------
void trawimage::create() {
  if (classis("trawimage")) track__add(track__rawimage, 1);
  tobjectex::create();
  img__animinfoclear(ai);
  rowlist = obj__make<tdynamicstr8>();
  rowbuffer = str__new();
  scratch = str__new();
  bits = 0;
  width = 0;
  height = 0;
  // Forced, so the first row is built whatever the fields say.
  setformatex(32, 1, 1, true);
}

void trawimage::destroy() {
  const bool mine = classis("trawimage");
  clearviews();
  str__free(scratch);
  str__free(rowbuffer);
  obj__freeandnil(rowlist);
  tobjectex::destroy();
  if (mine) track__add(track__rawimage, -1);
}

// Each row is its own string of the padded stride, so no single large block is needed. Rows that
// already have the right length are not resized, and with force the early return for an unchanged
// format is skipped. The fields are updated last because relink depends on the old height and
// stride.
bool trawimage::setformatex(int32_t nbits, int32_t nwidth, int32_t nheight, bool force) {
  try {
    nbits = normbits(nbits, 32);
    nwidth = atleast1(nwidth);
    nheight = atleast1(nheight);
    if (!force && nbits == bits && nwidth == width && nheight == height && rows8) return true;
    if (!rowlist || !scratch || !img__formatallowed(nwidth, nheight, nbits)) return false;
    const int64_t nstride = img__rowstride64(nwidth, nbits);
    // When memory runs out part way, rows may have moved or shrunk: the table is relinked to what
    // is left, and rows that no longer hold a whole row of the old format read as missing.
    auto relink = [this]() {
      // The result is false on both paths, so a failing step can restore the table and report
      // failure in one return statement.
      if (!rows8 || !rowbuffer || rowbuffer->len64() < int64_t(height) * int64_t(sizeof(uint8_t*))) return false;
      for (int32_t i = 0; i < height; ++i) {
        tstr8* r = i < rowlist->count && rowlist->value ? rowlist->value[i] : nullptr;
        rows8[i] = r && r->len64() >= stride ? r->pbytes() : nullptr;
      }
      return false;
    };
    // The scratch buffer is kept one row long. Sizing it before the rows means a failure here has
    // not yet touched any of them.
    if (!scratch->setlen(nstride)) return false;
    if (rowlist->count != nheight) {
      if (rowlist->capacity < nheight && !rowlist->makeroom(nheight - 1)) return relink();
      if (!rowlist->setcount(nheight) || rowlist->count != nheight) return relink();
    }
    for (int32_t i = 0; i < nheight; ++i) {
      tstr8* r = rowlist->getitem(i);
      if (!r) return relink();
      if (r->len64() != nstride && (!r->setlen(nstride) || r->len64() != nstride)) return relink();
    }
    if (!resizetable(nheight)) return relink();
    bits = nbits;
    width = nwidth;
    height = nheight;
    stride = static_cast<int32_t>(nstride);
    for (int32_t i = 0; i < nheight; ++i) rows8[i] = rowlist->value[i]->pbytes();
    return true;
  } catch (...) {
    return false;
  }
}

bool trawimage::setformat(int32_t nbits, int32_t nwidth, int32_t nheight) {
  return setformatex(nbits, nwidth, nheight, false);
}

// Clamps where rowat would refuse: with a height of 10, index -3 gives row 0 and index 12 gives
// row 9. The result can still be null when that row has no memory.
uint8_t* trawimage::row(int32_t index) const {
  if (height < 1) return nullptr;
  if (index < 0) index = 0;
  if (index >= height) index = height - 1;
  return rowat(index);
}

// ---- twinbmp --------------------------------------------------------------------------------------
void twinbmp::create() {
  if (classis("twinbmp")) track__add(track__winbmp, 1);
  tobjectex::create();
  std::memset(&header, 0, sizeof(header));
  font = nullptr;
  brush = nullptr;
  prevfont = prevbrush = prevbitmap = nullptr;
  section = nullptr;
  sectionbits = nullptr;
  dc = nullptr;
  bits = 32;
  width = 1;
  height = 1;
  stride = 0;
  rowbuffer = str__new();
  img__animinfoclear(ai);
  // Forced first section: the fields already say 32 x 1 x 1.
  bits = 0;
  setformatex(32, 1, 1);
}

void twinbmp::destroy() {
  const bool mine = classis("twinbmp");
  clearviews();
  try {
    if (dc) {
      if (prevbitmap) {
        // GDI will not delete a bitmap that is selected into a device context, so the original
        // bitmap goes back first. The call returns the one it displaced, which is the section, and
        // that is then deleted.
        HGDIOBJ old = win____SelectObject(dc, prevbitmap);
        if (old) win____DeleteObject(old);
        prevbitmap = nullptr;
        section = nullptr;
      }
      // Reached with a section only when it was created but could not be selected, since the
      // branch above clears the field.
      if (section) win____DeleteObject(section);
      if (font) {
        // The font, like the brush below, must be swapped out for the original before deletion,
        // and the device context itself goes last.
        if (prevfont) win____SelectObject(dc, prevfont);
        win____DeleteObject(font);
        font = nullptr;
      }
      if (brush) {
        if (prevbrush) win____SelectObject(dc, prevbrush);
        win____DeleteObject(brush);
        brush = nullptr;
      }
      win____DeleteDC(dc);
      dc = nullptr;
    } else if (section) {
      win____DeleteObject(section);
    }
    section = nullptr;
    sectionbits = nullptr;
  } catch (...) {
  }
  str__free(rowbuffer);
  tobjectex::destroy();
  if (mine) track__add(track__winbmp, -1);
}

// Drops the current section and, when asked, makes a new one from header, which the caller must
// have filled in. The device context is created on first use. Success shows in sectionbits, which
// stays null when no section could be made.
bool twinbmp::makesection(bool createflag) {
  if (!dc) dc = win____CreateCompatibleDC(nullptr);
  if (prevbitmap && dc) {
    HGDIOBJ old = win____SelectObject(dc, prevbitmap);
    if (old) win____DeleteObject(old);
    prevbitmap = nullptr;
  } else if (section) {
    win____DeleteObject(section);
  }
  section = nullptr;
  sectionbits = nullptr;
  if (createflag) {
    // The header followed by a full colour table: an 8-bit section gets a grey ramp.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colours[256];
    } bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.h = header;
    for (int32_t i = 0; i < 256; ++i) {
      const BYTE v = static_cast<BYTE>(i);
      bi.colours[i].rgbBlue = v;
      bi.colours[i].rgbGreen = v;
      bi.colours[i].rgbRed = v;
    }
    void* p = nullptr;
    section = win____CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
    if (section) {
      sectionbits = p;
      // Keeps the device context's original bitmap, which is needed later to deselect the section
      // before deleting it.
      if (dc) prevbitmap = win____SelectObject(dc, section);
    }
  }
  return true;
}

bool twinbmp::setformatex(int32_t nbits, int32_t nwidth, int32_t nheight) {
  try {
    nbits = normbits(nbits, 32);
    nwidth = atleast1(nwidth);
    nheight = atleast1(nheight);
    if (nbits == bits && nwidth == width && nheight == height && rows8) return true;
    if (!img__formatallowed(nwidth, nheight, nbits)) return false;
    // The table is sized first: when that fails nothing has changed.
    if (!resizetable(nheight)) return false;
    // GDI may batch drawing calls; flushing completes them before the old section's memory is
    // released.
    win____GdiFlush();
    bits = nbits;
    width = nwidth;
    height = nheight;
    stride = img__rowstride(nwidth, nbits);
    std::memset(&header, 0, sizeof(header));
    header.biSize = 40;
    header.biWidth = nwidth;
    // A negative height makes the section top-down, so row 0 lies at the start of its memory and
    // the pointers below run forward.
    header.biHeight = -nheight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(nbits);
    makesection(true);
    uint8_t* base = static_cast<uint8_t*>(sectionbits);
    // Without a section every row is null, so rowat returns null instead of an address computed
    // from nothing.
    for (int32_t i = 0; i < nheight; ++i) rows8[i] = base ? base + int64_t(i) * stride : nullptr;
    return true;
  } catch (...) {
    return false;
  }
}

bool twinbmp::setformat(int32_t nbits, int32_t nwidth, int32_t nheight) { return setformatex(nbits, nwidth, nheight); }

// A negative size is used directly as a pixel height; other sizes are points scaled by the dpi and
// negated, which GDI reads as character height. Size 12 at 96 dpi gives -16. Results too close to
// zero are moved to 4 or -4: size 2 at 96 dpi gives -3 and becomes -4, and size 0 becomes 4,
// because GDI takes a zero height as a request for its default.
int32_t twinbmp::fontheight(int32_t size, int32_t dpi) {
  int32_t h = size < 0 ? size : -win____MulDiv(size, dpi, 72);
  if (h >= -3 && h <= -1) h = -4;
  else if (h >= 0 && h <= 3) h = 4;
  return h;
}

bool twinbmp::setfont(const std::string& facename, bool nosmoothing, bool bold, int32_t size, int32_t textcolour,
                      int32_t backcolour) {
  try {
    textcolour = rgb__resolve(textcolour);
    backcolour = rgb__resolve(backcolour);
    if (!dc) dc = win____CreateCompatibleDC(nullptr);
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof(lf));
    lf.lfHeight = fontheight(size, img__screendpi);
    lf.lfWeight = bold ? 700 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = nosmoothing ? NONANTIALIASED_QUALITY : ANTIALIASED_QUALITY;
    // The name field holds 32 bytes. Copying at most 31 into the zeroed structure keeps the
    // terminating zero, so longer names are cut.
    std::memcpy(lf.lfFaceName, facename.data(), std::min<size_t>(facename.size(), 31));
    if (font) {
      if (dc && prevfont) win____SelectObject(dc, prevfont);
      win____DeleteObject(font);
      font = nullptr;
    }
    font = win____CreateFontIndirectA(&lf);
    if (font && dc) {
      HGDIOBJ was = win____SelectObject(dc, font);
      // Only the first displaced font is remembered. It is the device context's own, and it must
      // be selected back before any font made here is deleted.
      if (!prevfont) prevfont = was;
    }
    LOGBRUSH lb;
    std::memset(&lb, 0, sizeof(lb));
    lb.lbStyle = BS_SOLID;
    lb.lbColor = static_cast<COLORREF>(backcolour);
    if (brush) {
      if (dc && prevbrush) win____SelectObject(dc, prevbrush);
      win____DeleteObject(brush);
      brush = nullptr;
    }
    brush = win____CreateBrushIndirect(&lb);
    if (brush && dc) {
      HGDIOBJ was = win____SelectObject(dc, brush);
      if (!prevbrush) prevbrush = was;
    }
    if (dc) {
      // Opaque mode makes text output fill the cell behind each character with the background
      // colour.
      win____SetBkMode(dc, OPAQUE);
      win____SetBkColor(dc, static_cast<COLORREF>(backcolour));
      win____SetTextColor(dc, static_cast<COLORREF>(textcolour));
    }
  } catch (...) {
  }
  return true;
}

int32_t twinbmp::textheight() {
  if (!dc) return 0;
  SIZE sz{};
  img__textextent(dc, "aH#W!fq", sz);
  return sz.cy;
}

// The right and bottom edges of an area are inclusive, hence the + 1: left 0 and right 9 means 10
// pixels.
bool twinbmp::stretchfrom(const tarea& dest, const tarea& source, HDC sourcedc) {
  if (!sourcedc || !dc) return false;
  return win____StretchBlt(dc, dest.left, dest.top, dest.right - dest.left + 1, dest.bottom - dest.top + 1, sourcedc,
                           source.left, source.top, source.right - source.left + 1, source.bottom - source.top + 1,
                           SRCCOPY) != 0;
}

// ---- Animation record -----------------------------------------------------------------------------
bool img__animinfoclear(tanimationinformation& ai) {
  // Assigning a fresh record resets all its fields at once, so a field added later needs no change
  // here.
  ai = tanimationinformation();
  return true;
}

bool img__animinfocopy(const tanimationinformation& source, tanimationinformation& dest) {
  try {
    if (&source != &dest) dest = source;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Unit -----------------------------------------------------------------------------------------
uint8_t img__div255[65026];
int32_t img__screendpi = 96;

namespace {
bool started = false;
}

void img__start() {
  if (started) return;
  // Set before the work begins, so a repeated call does nothing, even when an exception cut the
  // first one short.
  started = true;
  try {
    img__registerico();
    img__registergif();
    for (int32_t i = 0; i < 65026; ++i) img__div255[i] = static_cast<uint8_t>(i / 255);
    img__registerpng();
    img__registerbmp();
    img__registertga();
    img__registertea();
    img__registertep();
    img__registersan();
    img__registerimg32();
    img__registerpnm();
    img__registerxbm();
    img__registerwmf();
    img__registerrle();
    HDC sdc = win____GetDC(nullptr);
    if (sdc) {
      // Vertical dots per inch of the screen, used by setfont to turn points into pixels; a value
      // of zero or less falls back to 96.
      const int32_t v = win____GetDeviceCaps(sdc, LOGPIXELSY);
      img__screendpi = v <= 0 ? 96 : v;
      win____ReleaseDC(nullptr, sdc);
    }
  } catch (...) {
  }
}

// Clears the flag only: nothing is unregistered, and the next img__start runs all the
// registrations again.
void img__stop() { started = false; }
bool img__started() { return started; }
bool img__hasico() { return true; }
bool img__hasgif() { return true; }

// Answers keys of the form "wendimg.name" in any letter case. A key with another prefix or an
// unknown ending leaves the value empty, as does an exception.
void img__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    const std::string prefix = "wendimg.";
    if (k.compare(0, prefix.size(), prefix) != 0) return;
    const std::string rest = k.substr(prefix.size());
    if (rest == "ver") value = "4.00.16542";
    else if (rest == "date") value = "07nov2026";
    else if (rest == "name") value = "Graphics";
  } catch (...) {
    value.clear();
  }
}

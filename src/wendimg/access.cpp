// Generic image access over the three image classes.
#include "wendimg/access.h"

#include <algorithm>

#include "wendimg/areacopy.h"
#include "wendwin/wrappers.h"

namespace {

// The record handed out for anything that is not an image.
tanimationinformation& scratchrecord() {
  // One static record serves every caller in the process, so whatever is written into it lasts
  // only until img__animinfo clears it for the next non-image. Nobody may keep a reference to it
  // as storage.
  static tanimationinformation s;
  return s;
}

// These are the depths that pixelat can address and that the strict info tests accept. 16 is left
// out on purpose here; the "wide" tests add it back themselves.
inline bool drawablebits(int32_t b) { return b == 8 || b == 24 || b == 32; }

// Row address of an image for a clamped row index; nil when there is none.
uint8_t* rowof(tobjectex* obj, int32_t row) {
  timagebase* im = img__asimage(obj);
  if (!im || im->width < 1 || im->height < 1) return nullptr;
  // The size test above guarantees height - 1 is at least 0, so the clamp ends on an existing row:
  // with height 10, row -3 becomes 0 and row 99 becomes 9. A loop that runs past the edge
  // therefore rereads the border row and gets no nil to stop it.
  if (row < 0) row = 0;
  if (row >= im->height) row = im->height - 1;
  return im->rowat(row);
}

// Pixel address of an 8-, 24- or 32-bit image; nil outside the image or without a row.
uint8_t* pixelat(tobjectex* obj, int32_t row, int32_t col, int32_t& bits) {
  timagebase* im = img__asimage(obj);
  if (!im || !drawablebits(im->bits)) return nullptr;
  // Unlike rowof, a position outside the image is refused, not clamped, so a pixel write can't
  // land on a border pixel by mistake.
  if (row < 0 || col < 0 || row >= im->height || col >= im->width) return nullptr;
  uint8_t* r = im->rowat(row);
  if (!r) return nullptr;
  // The depth is written only on success; callers must test the pointer before they use bits.
  bits = im->bits;
  // Column 5 of a 24-bit image starts at byte 15, of a 32-bit one at byte 20. The column is
  // widened to 64 bits before the product is formed.
  return r + int64_t(col) * (bits / 8);
}

}  // namespace

// ---- Type tests -----------------------------------------------------------------------------------
timagebase* img__asimage(tobjectex* obj) {
  // An object passes if it is one of these three classes or derived from one. A trlebase is not
  // looked for here, which is why the size and depth getters below ask for it separately.
  if (!obj) return nullptr;
  if (auto* b = dynamic_cast<tbasicimage*>(obj)) return b;
  if (auto* r = dynamic_cast<trawimage*>(obj)) return r;
  if (auto* w = dynamic_cast<twinbmp*>(obj)) return w;
  return nullptr;
}
bool img__isimage(tobjectex* obj) { return img__asimage(obj) != nullptr; }
bool img__isimageclass(tobjectex* obj) { return img__isimage(obj); }
bool img__hasaniminfo(tobjectex* obj) { return img__isimage(obj); }
bool img__israw(tobjectex* obj) { return obj && dynamic_cast<trawimage*>(obj) != nullptr; }
bool img__isbasic(tobjectex* obj) { return img__asbasic(obj) != nullptr; }
tbasicimage* img__asbasic(tobjectex* obj) { return obj ? dynamic_cast<tbasicimage*>(obj) : nullptr; }

// ---- Format getters -------------------------------------------------------------------------------
int32_t img__bits(tobjectex* obj) {
  // The image classes are tried first and trlebase second, so an object can report a depth and a
  // size here while img__isimage says false. Zero means neither kind, or nil.
  if (timagebase* im = img__asimage(obj)) return im->bits;
  if (auto* r = obj ? dynamic_cast<trlebase*>(obj) : nullptr) return r->rlebits();
  return 0;
}
int32_t img__width(tobjectex* obj) {
  if (timagebase* im = img__asimage(obj)) return im->width;
  if (auto* r = obj ? dynamic_cast<trlebase*>(obj) : nullptr) return r->width;
  return 0;
}
int32_t img__height(tobjectex* obj) {
  if (timagebase* im = img__asimage(obj)) return im->height;
  if (auto* r = obj ? dynamic_cast<trlebase*>(obj) : nullptr) return r->height;
  return 0;
}

// ---- Info family ----------------------------------------------------------------------------------
bool img__getinfoclass(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& isimage) {
  // The outputs are cleared first, so a non-image leaves zeros and not the caller's old values. An
  // image without a usable format still sets isimage and its real fields, and only the result is
  // false.
  bits = width = height = 0;
  isimage = false;
  timagebase* im = img__asimage(obj);
  if (!im) return false;
  isimage = true;
  bits = im->bits;
  width = im->width;
  height = im->height;
  return bits > 0 && width > 0 && height > 0;
}
bool img__getinfoany(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height) {
  bool isimage = false;
  return img__getinfoclass(obj, bits, width, height, isimage);
}
// The outputs are filled before the depth is judged: a 16-bit image of 40 by 30 answers false, yet
// bits, width and height hold 16, 40 and 30. A false result does not mean the outputs are zero.
bool img__getinfo(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height) {
  return img__getinfoany(obj, bits, width, height) && drawablebits(bits);
}
bool img__getinfowide(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height) {
  return img__getinfoany(obj, bits, width, height) && (drawablebits(bits) || bits == 16);
}
bool img__getinfocolor(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height) {
  return img__getinfoany(obj, bits, width, height) && (bits == 24 || bits == 32);
}
bool img__getinfonoalpha(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height) {
  return img__getinfoany(obj, bits, width, height) && (bits == 8 || bits == 24);
}
// The depth stays in a local because a true result already fixes it at 8.
bool img__getinfo8(tobjectex* obj, int32_t& width, int32_t& height) {
  int32_t bits = 0;
  return img__getinfoany(obj, bits, width, height) && bits == 8;
}
bool img__getinfo32(tobjectex* obj, int32_t& width, int32_t& height) {
  int32_t bits = 0;
  return img__getinfoany(obj, bits, width, height) && bits == 32;
}
bool img__isdrawable(tobjectex* obj) {
  int32_t b = 0, w = 0, h = 0;
  return img__getinfo(obj, b, w, h);
}
// This goes through the getters and not img__getinfoclass, so a trlebase can be described too;
// hasaniminfo is then false, which tells the caller that it has no animation record of its own.
bool img__describe(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo) {
  bits = img__bits(obj);
  width = img__width(obj);
  height = img__height(obj);
  hasaniminfo = img__isimage(obj);
  return bits > 0 && width > 0 && height > 0;
}
bool img__describedrawable(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo) {
  return img__describe(obj, bits, width, height, hasaniminfo) && drawablebits(bits);
}
bool img__describewide(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, bool& hasaniminfo) {
  return img__describe(obj, bits, width, height, hasaniminfo) && (drawablebits(bits) || bits == 16);
}

// ---- Row tables and rows --------------------------------------------------------------------------
namespace {
// The result is the image's own row table, not a copy, so writes through its rows change the
// image. It is indexed without the clamping that rowof does; the caller keeps the row within the
// height.
uint8_t* const* tableof(tobjectex* obj) {
  timagebase* im = img__asimage(obj);
  if (!im || im->width < 1 || im->height < 1) return nullptr;
  return im->rows8;
}
}  // namespace

// The depth is not checked in this group. The caller has to choose the view that fits img__bits.
bool img__rows8(tobjectex* obj, trows8& rows) {
  rows.table = tableof(obj);
  return rows.table != nullptr;
}
bool img__rows24(tobjectex* obj, trows24& rows) {
  rows.table = tableof(obj);
  return rows.table != nullptr;
}
bool img__rows32(tobjectex* obj, trows32& rows) {
  rows.table = tableof(obj);
  return rows.table != nullptr;
}
bool img__rowtables(tobjectex* obj, trows8& rows8, trows24& rows24, trows32& rows32) {
  // All three views share one table pointer, so testing one of them answers for all.
  rows8.table = rows24.table = rows32.table = tableof(obj);
  return rows8.table != nullptr;
}
uint8_t* img__rowbytes(tobjectex* obj, int32_t row) { return rowof(obj, row); }
bool img__row8(tobjectex* obj, int32_t row, uint8_t*& r8) {
  r8 = rowof(obj, row);
  return r8 != nullptr;
}
bool img__row24(tobjectex* obj, int32_t row, tcolor24*& r24) {
  // The cast changes the type and converts nothing. On an image of another depth the same bytes
  // would be read with the wrong step, so check the depth first.
  r24 = reinterpret_cast<tcolor24*>(rowof(obj, row));
  return r24 != nullptr;
}
bool img__row32(tobjectex* obj, int32_t row, tcolor32*& r32) {
  r32 = reinterpret_cast<tcolor32*>(rowof(obj, row));
  return r32 != nullptr;
}
bool img__row24and32(tobjectex* obj, int32_t row, tcolor24*& r24, tcolor32*& r32) {
  uint8_t* p = rowof(obj, row);
  r24 = reinterpret_cast<tcolor24*>(p);
  r32 = reinterpret_cast<tcolor32*>(p);
  return p != nullptr;
}
bool img__row8and24(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor24*& r24) {
  r8 = rowof(obj, row);
  r24 = reinterpret_cast<tcolor24*>(r8);
  return r8 != nullptr;
}
bool img__row8and32(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor32*& r32) {
  r8 = rowof(obj, row);
  r32 = reinterpret_cast<tcolor32*>(r8);
  return r8 != nullptr;
}
bool img__rowptrs(tobjectex* obj, int32_t row, uint8_t*& r8, tcolor24*& r24, tcolor32*& r32) {
  r8 = rowof(obj, row);
  r24 = reinterpret_cast<tcolor24*>(r8);
  r32 = reinterpret_cast<tcolor32*>(r8);
  return r8 != nullptr;
}
bool img__rowptrsall(tobjectex* obj, int32_t row, uint8_t*& r8, uint16_t*& r16, tcolor24*& r24, tcolor32*& r32) {
  // One clamped lookup feeds every typed pointer, so they are all nil together or all point at the
  // same first byte; the caller uses the one that matches the depth.
  r8 = rowof(obj, row);
  r16 = reinterpret_cast<uint16_t*>(r8);
  r24 = reinterpret_cast<tcolor24*>(r8);
  r32 = reinterpret_cast<tcolor32*>(r8);
  return r8 != nullptr;
}

// ---- Pixels ---------------------------------------------------------------------------------------
int32_t img__pixel(tobjectex* obj, int32_t row, int32_t col) {
  // Pixels are stored blue, green, red, and this result puts red in the low byte: bytes 10, 20, 30
  // hex give 102030 hex. Alpha is dropped, and a position outside gives 0, the same as black.
  int32_t bits = 0;
  const uint8_t* p = pixelat(obj, row, col, bits);
  if (!p) return 0;
  // A grey value is repeated in three bytes, so 80 hex becomes 808080 hex and the channel order no
  // longer matters.
  if (bits == 8) return p[0] * 0x010101;
  return p[2] | (p[1] << 8) | (p[0] << 16);
}
bool img__pixelbytes(tobjectex* obj, int32_t row, int32_t col, tcolor24& pixel) {
  int32_t bits = 0;
  const uint8_t* p = pixelat(obj, row, col, bits);
  if (!p) {
    // The reset keeps an earlier pixel from surviving a miss. The result is what tells a miss from
    // a real pixel of the same value.
    pixel = tcolor24();
    return false;
  }
  if (bits == 8) {
    pixel.b = pixel.g = pixel.r = p[0];
  } else {
    pixel.b = p[0];
    pixel.g = p[1];
    pixel.r = p[2];
  }
  return true;
}
// Here blue is in the low byte and alpha in the top one, the reverse of img__pixel's colour order:
// stored bytes 10, 20, 30, 40 hex give 40302010 hex. Don't mix the two forms.
uint32_t img__pixel32(tobjectex* obj, int32_t row, int32_t col) {
  int32_t bits = 0;
  const uint8_t* p = pixelat(obj, row, col, bits);
  if (!p) return 0;
  if (bits == 8) return p[0] * 0x010101u | 0xFF000000u;
  // Depths without alpha count as opaque, so a pixel found in an 8- or 24-bit image is never 0. In
  // a 32-bit image 0 can also be a fully transparent black pixel.
  const uint32_t a = bits == 32 ? p[3] : 255u;
  return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (a << 24);
}
uint32_t img__pixela(tobjectex* obj, int32_t row, int32_t col) {
  // The casts only adapt the sign of the type to rgb__swaprb and back; a miss passes through it as
  // 0 like any other value.
  return static_cast<uint32_t>(rgb__swaprb(static_cast<int32_t>(img__pixel32(obj, row, col))));
}
bool img__setpixel(tobjectex* obj, int32_t row, int32_t col, uint32_t pixel) {
  int32_t bits = 0;
  uint8_t* p = pixelat(obj, row, col, bits);
  if (!p) return false;
  // The value is unpacked in the layout of img__pixel32, lowest byte first, so a pixel read there
  // can be handed back here. A result of img__pixel has its bytes in another order and must not
  // be.
  img__putpixel(p, bits, pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF, pixel >> 24);
  return true;
}

// ---- Factories ------------------------------------------------------------------------------------
namespace {
template <class T>
T* makeimage(int32_t bits, int32_t width, int32_t height) {
  T* im = obj__make<T>();
  if (!im) return nullptr;
  // Sizes below 1 are raised to 1, but the depth goes to setformat as given. When that refuses it,
  // the object is freed and im is cleared, so the caller gets nil and not a half-made image. On
  // success the caller owns the object.
  if (!im->setformat(bits, std::max(width, 1), std::max(height, 1))) obj__freeandnil(im);
  return im;
}
}  // namespace

tbasicimage* img__new(int32_t bits, int32_t width, int32_t height) { return makeimage<tbasicimage>(bits, width, height); }
tbasicimage* img__new8(int32_t width, int32_t height) { return img__new(8, width, height); }
tbasicimage* img__new24(int32_t width, int32_t height) { return img__new(24, width, height); }
tbasicimage* img__new32(int32_t width, int32_t height) { return img__new(32, width, height); }
trawimage* img__newraw(int32_t bits, int32_t width, int32_t height) { return makeimage<trawimage>(bits, width, height); }
trawimage* img__newraw8(int32_t width, int32_t height) { return img__newraw(8, width, height); }
trawimage* img__newraw32(int32_t width, int32_t height) { return img__newraw(32, width, height); }
twinbmp* img__newwin(int32_t bits, int32_t width, int32_t height) { return makeimage<twinbmp>(bits, width, height); }
twinbmp* img__newwin24(int32_t width, int32_t height) { return img__newwin(24, width, height); }
twinbmp* img__newwin32(int32_t width, int32_t height) { return img__newwin(32, width, height); }

// ---- Changing format ------------------------------------------------------------------------------
namespace {
// setformat is called on the concrete class, so this chain has to name the same classes as
// img__asimage; a class added to one and not the other would pass the type test and then fail
// here.
bool setformatof(tobjectex* obj, int32_t bits, int32_t width, int32_t height) {
  if (!obj) return false;
  if (auto* b = dynamic_cast<tbasicimage*>(obj)) return b->setformat(bits, width, height);
  if (auto* r = dynamic_cast<trawimage*>(obj)) return r->setformat(bits, width, height);
  if (auto* w = dynamic_cast<twinbmp*>(obj)) return w->setformat(bits, width, height);
  return false;
}
}  // namespace

bool img__setsizeex(tobjectex* obj, int32_t width, int32_t height, int32_t /*unused*/) {
  timagebase* im = img__asimage(obj);
  if (!im) return false;
  // The present depth is kept, and a requested size of 0 or less becomes 1.
  return setformatof(obj, im->bits, std::max(width, 1), std::max(height, 1));
}
bool img__setsize(tobjectex* obj, int32_t width, int32_t height) { return img__setsizeex(obj, width, height, 0); }
bool img__setbits(tobjectex* obj, int32_t bits) {
  timagebase* im = img__asimage(obj);
  if (!im) return false;
  return setformatof(obj, std::max(bits, 1), im->width, im->height);
}
bool img__changebits(tobjectex* obj, int32_t bits) {
  // The result of the call is ignored and the depth found afterwards decides. An image that
  // already has the wanted depth therefore counts as a success, whatever setformat answered.
  img__setbits(obj, bits);
  return img__isimage(obj) && img__bits(obj) == bits;
}

// ---- Copies ---------------------------------------------------------------------------------------
bool img__copy(tobjectex* source, tobjectex* dest) {
  try {
    if (!source || !dest) return false;
    tbasicimage* bs = img__asbasic(source);
    tbasicimage* bd = img__asbasic(dest);
    // Two tbasicimage objects are left wholly to assign; the steps below serve the mixed pairs.
    if (bs && bd) return bd->assign(bs);
    int32_t sb = 0, sw = 0, sh = 0, c = 0, cw = 0, ch = 0, d = 0;
    bool rec = false, tr = false;
    // Only depth and size are used from this call; it also rejects a source without a positive
    // depth and size.
    if (!img__cellinfo(source, sb, sw, sh, c, cw, ch, d, rec, tr)) return false;
    if (!img__isimage(dest)) return false;
    // The destination is brought to the source's size and depth before drawing. Nothing is rolled
    // back, so a failure further down leaves it with its new format.
    if ((img__width(dest) != sw || img__height(dest) != sh) && !img__setsize(dest, sw, sh)) return false;
    if (img__bits(dest) != sb && !img__changebits(dest, sb)) return false;
    tarea full;
    img__fullarea(source, full);
    if (!img__draw(area__max(), full, 0, 0, sw, sh, source, dest)) return false;
    // The record is copied only once the pixels have arrived, and its result does not affect the
    // answer.
    img__copyaniminfo(source, dest);
    return true;
  } catch (...) {
    return false;
  }
}

bool img__copyinto(tobjectex* source, tobjectex* dest) {
  try {
    int32_t sb = 0, sw = 0, sh = 0;
    // In contrast to img__copy, the destination keeps its own depth, so only the size is matched
    // below. The source must be 8, 24 or 32 bits.
    if (!img__getinfo(source, sb, sw, sh) || !img__isimage(dest)) return false;
    if ((img__width(dest) != sw || img__height(dest) != sh) && !img__setsize(dest, sw, sh)) return false;
    tarea full;
    img__fullarea(source, full);
    const bool ok = img__draw(area__max(), full, 0, 0, sw, sh, source, dest);
    // The record is passed on even when the draw failed; ok reports the pixels alone.
    img__transferaniminfo(source, dest);
    return ok;
  } catch (...) {
    return false;
  }
}

// ---- Animation record and cell geometry -----------------------------------------------------------
tanimationinformation& img__animinfo(tobjectex* obj) {
  // For an image this is a reference to its own record, so writing through it changes the image.
  if (timagebase* im = img__asimage(obj)) return im->ai;
  tanimationinformation& s = scratchrecord();
  img__animinfoclear(s);
  return s;
}
tanimationinformation& img__animinfoof(tobjectex* obj) { return img__animinfo(obj); }

bool img__resetaniminfo(tobjectex* image) {
  if (!image) return false;
  // For an object that is not an image this clears the scratch record, so the result does not show
  // that obj was an image.
  return img__animinfoclear(img__animinfo(image));
}

bool img__copyaniminfo(tobjectex* source, tobjectex* dest) {
  timagebase* d = img__asimage(dest);
  if (!d) return false;
  timagebase* s = img__asimage(source);
  // A source that is not an image empties the destination's record, so no stale cell count stays
  // behind.
  if (!s) return img__animinfoclear(d->ai);
  return img__animinfocopy(s->ai, d->ai);
}

bool img__transferaniminfo(tobjectex* source, tobjectex* dest) {
  timagebase* s = img__asimage(source);
  timagebase* d = img__asimage(dest);
  if (!s || !d) return false;
  // Both sides must be images. A copy that fails leaves a cleared record, not a partly filled one,
  // and still counts as done.
  if (!img__animinfocopy(s->ai, d->ai)) img__animinfoclear(d->ai);
  return true;
}

bool img__resetcellinfo(tobjectex* obj) {
  timagebase* im = img__asimage(obj);
  if (!im) return false;
  // The image becomes a single cell of its full size. Fields not named here, such as the
  // transparent flag, keep their values.
  im->ai.cellwidth = static_cast<uint32_t>(std::max(im->width, 0));
  im->ai.cellheight = static_cast<uint32_t>(std::max(im->height, 0));
  im->ai.delay = 0;
  im->ai.count = 1;
  return true;
}

bool img__cellinfo(tobjectex* obj, int32_t& bits, int32_t& width, int32_t& height, int32_t& count,
                   int32_t& cellwidth, int32_t& cellheight, int32_t& delay, bool& hasaniminfo, bool& transparent) {
  bits = 0;
  // Sizes and count default to 1 and not 0, so callers that ignore the result can still divide by
  // them.
  width = height = count = cellwidth = cellheight = 1;
  delay = 500;
  hasaniminfo = false;
  transparent = false;
  timagebase* im = img__asimage(obj);
  if (!im) return false;
  bits = im->bits;
  width = std::max(im->width, 1);
  height = std::max(im->height, 1);
  hasaniminfo = true;
  count = std::max(im->ai.count, 1);
  transparent = im->ai.transparent != 0;
  delay = std::max(im->ai.delay, 0);
  // Cells lie side by side in one row, and their width is worked out from the count; the record's
  // own cellwidth is not read. A width of 100 with 3 cells gives 33, leaving the last column
  // outside every cell.
  cellwidth = std::max(width / count, 1);
  cellheight = height;
  // The raw sizes are tested because the outputs were raised to at least 1 and would always pass.
  return bits > 0 && im->width > 0 && im->height > 0;
}

int32_t img__cellwidth(tobjectex* obj) {
  int32_t b, w, h, c, cw, ch, d;
  bool r, t;
  // The result may be ignored since img__cellinfo writes every output in all cases; a non-image
  // gives 1.
  img__cellinfo(obj, b, w, h, c, cw, ch, d, r, t);
  return cw;
}
int32_t img__cellheight(tobjectex* obj) {
  int32_t b, w, h, c, cw, ch, d;
  bool r, t;
  img__cellinfo(obj, b, w, h, c, cw, ch, d, r, t);
  return ch;
}
int32_t img__cellcount(tobjectex* obj) {
  int32_t b, w, h, c, cw, ch, d;
  bool r, t;
  img__cellinfo(obj, b, w, h, c, cw, ch, d, r, t);
  return c;
}
void img__animsummary(tobjectex* obj, int32_t& delay, int32_t& count, int32_t& cellwidth, int32_t& height) {
  int32_t b, w, ch;
  bool r, t;
  img__cellinfo(obj, b, w, height, count, cellwidth, ch, delay, r, t);
}

bool img__cellarea(tobjectex* obj, int32_t n, tarea& area) {
  int32_t b, w, h, c, cw, ch, d;
  bool r, t;
  if (!img__cellinfo(obj, b, w, h, c, cw, ch, d, r, t)) {
    area = area__nil();
    return false;
  }
  // The count is at least 1, so the clamp range is valid. With a width of 100 and 4 cells, cell 2
  // covers columns 50 to 74, and cell 9 is taken as cell 3, columns 75 to 99.
  n = std::clamp(n, 0, c - 1);
  area = area__make(n * cw, 0, n * cw + cw - 1, ch - 1);
  return true;
}
bool img__cellrect(tobjectex* obj, int32_t n, tarea& area) { return img__cellarea(obj, n, area); }

// ---- Areas ----------------------------------------------------------------------------------------
void img__fullarea(tobjectex* obj, tarea& area) {
  const int32_t w = img__width(obj), h = img__height(obj);
  if (!obj || w < 1 || h < 1) {
    area = area__nil();
    return;
  }
  // Edges are inclusive: 40 by 30 gives 0, 0, 39, 29. A trlebase works too, as the sizes come from
  // the getters.
  area = area__make(0, 0, w - 1, h - 1);
}
void img__makerect(int32_t left, int32_t top, int32_t right, int32_t bottom, tarea& area) {
  area = area__make(left, top, right, bottom);
}
bool img__cliprect(tobjectex* obj, const tarea& area, tarea& out) {
  // The area is copied out first, so after a false result the caller holds it unclipped.
  out = area;
  const int32_t w = img__width(obj), h = img__height(obj);
  if (area.right < area.left || area.bottom < area.top) return false;
  if (area.right < 0 || area.bottom < 0 || area.left >= w || area.top >= h) return false;
  // On an image 40 wide, an area from -5 to 50 is cut to 0 to 39.
  out.left = std::clamp(area.left, 0, w - 1);
  out.top = std::clamp(area.top, 0, h - 1);
  out.right = std::clamp(area.right, 0, w - 1);
  out.bottom = std::clamp(area.bottom, 0, h - 1);
  return true;
}

// ---- Other ----------------------------------------------------------------------------------------
bool img__isempty(tobjectex* obj) {
  const int32_t w = img__width(obj), h = img__height(obj), b = img__bits(obj);
  // A 1 by 1 image counts as empty, because the factories and img__setsizeex raise a size of 0 to
  // 1. 1 by 2 and 2 by 1 do not.
  return w <= 0 || h <= 0 || (w <= 1 && h < 2) || b <= 0;
}
bool img__cursorpos(tpoint& point) {
  POINT p{};
  const bool ok = win____GetCursorPos(&p) != 0;
  // A failed call gives 0, 0, which is also a real position, so check the result.
  point.x = ok ? p.x : 0;
  point.y = ok ? p.y : 0;
  return ok;
}

/*
 * Makes bitmaps, brushes, fonts and regions, hands them out as handles, and reads or writes single
 * pixels of bitmap memory in six depths. A creator checks its input, builds a shared object and
 * passes it to plat__gdiadd; later calls turn the handle back into the object and cast it to the
 * kind they need. Drawing code asks a bitmap for its surface, which hides whether rows are stored
 * top-down or bottom-up, and gives that to the pixel routines. Stock objects are built on first
 * request and then kept. Object state is shared under one recursive lock, and failures are
 * reported as a null or zero result plus the last error.
 */
#include "platform/gdi32/gdi32_objects.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

// Largest pixel buffer a bitmap may have; bigger requests fail as out of memory.
constexpr int64_t kmaxbitmapbytes = int64_t(512) << 20;
// Longest side of a bitmap in pixels. Checked before any multiplication, it keeps stride * height
// far inside 64 bits: at most 4 MiB a row times 2^20 rows, or 2^42.
constexpr int32_t kmaxside = 1 << 20;
// Region coordinates are kept within this range, as GDI limits them.
constexpr int32_t kmaxcoord = (1 << 27) - 1;

int32_t clampcoord(int32_t v) { return std::clamp(v, -kmaxcoord, kmaxcoord); }

// The top bits are repeated in the low ones so that the full range is reached: 31 becomes 248 | 7
// = 255 and 16 becomes 128 | 4 = 132. A plain shift would turn white into 248.
uint8_t expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Palette entry nearest to a colour (squared distance), for 1-, 4- and 8-bit surfaces.
uint32_t nearestindex(const plat__surface& s, uint32_t argb) {
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // The table may be shorter than the depth allows or longer; the smaller count keeps the answer
  // within what a pixel can hold.
  int n = std::min<int32_t>(s.ncolors, 1 << s.bpp);
  if (!s.colors || n <= 0) {
    // No table: grey levels (two for 1 bit).
    int grey = (r * 30 + g * 59 + b * 11) / 100;
    // Scales 0..255 down to the index range, rounding down: at 4 bits grey 128 gives 128 * 15 /
    // 255 = 7. plat__surfaceget does the reverse when there is no table.
    return static_cast<uint32_t>(grey * ((1 << s.bpp) - 1) / 255);
  }
  uint32_t best = 0;
  int64_t bestd = INT64_MAX;
  for (int i = 0; i < n; ++i) {
    int dr = r - s.colors[i].rgbRed, dg = g - s.colors[i].rgbGreen, db = b - s.colors[i].rgbBlue;
    int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    // Strictly less, so of several equally near entries the lowest index wins.
    if (d < bestd) {
      bestd = d;
      best = static_cast<uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Slots stay empty until GetStockObject fills them. The index is not checked here, so it must
// already be known to lie in 0..19; stockhandle has the same rule and the same indexing.
std::shared_ptr<plat__gdiobject>& stockslot(int i) {
  static std::shared_ptr<plat__gdiobject> slots[20];
  return slots[i];
}
uintptr_t& stockhandle(int i) {
  static uintptr_t handles[20] = {};
  return handles[i];
}

}  // namespace

// Allocated once and never freed, so the lock still works while other static objects are being
// destroyed at exit. Being recursive, it lets a thread that holds it call another function that
// takes it.
std::recursive_mutex& plat__gdilock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

// Example: 3 pixels at 24 bits are 72 bits; (72 + 31) / 32 = 3 words, so a row takes 12 bytes, 3
// of them padding.
int64_t plat__dibstride(int64_t width, int64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// The `mapped` count tells which allocator the buffer came from, and is also the length munmap
// needs. A bitmap whose allocation failed has a null buffer, which free accepts.
plat__gdibitmap::~plat__gdibitmap() {
  if (mapped)
    munmap(buffer, mapped);
  else
    std::free(buffer);
}

namespace {

// A large pixel buffer (a window's back buffers) is mapped on its own in whole huge pages where the
// system offers them: its first paint then takes a few page faults instead of one per 4 KiB, and
// its memory goes back to the system when it is freed. Null when the map fails.
constexpr size_t khugepage = size_t(2) << 20;
// Anonymous mappings start as zeros, so the result matches what calloc gives. `mapped` receives
// the rounded length, not the requested one: 5 MiB asked for becomes 6 MiB kept, cut out of an 8
// MiB mapping.
uint8_t* mapbuffer(size_t bytes, size_t& mapped) {
  mapped = (bytes + khugepage - 1) / khugepage * khugepage;
  // Mapped one huge page larger, then trimmed to a huge page boundary.
  void* p = mmap(nullptr, mapped + khugepage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    // Must go back to 0: the caller then falls back to calloc, and a leftover length would make
    // the destructor unmap heap memory.
    mapped = 0;
    return nullptr;
  }
  uint8_t* base = static_cast<uint8_t*>(p);
  // Rounds up to the next 2 MiB boundary. If the mapping starts 4 KiB past one, the first 2 MiB -
  // 4 KiB are given back below and the last 4 KiB after the kept part; if it starts on one, the
  // whole spare huge page is cut from the end.
  uint8_t* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + khugepage - 1) & ~(khugepage - 1));
  if (aligned > base) munmap(base, static_cast<size_t>(aligned - base));
  if (aligned + mapped < base + mapped + khugepage)
    munmap(aligned + mapped, static_cast<size_t>(base + mapped + khugepage - (aligned + mapped)));
  (void)madvise(aligned, mapped, MADV_HUGEPAGE);
  return aligned;
}

}  // namespace

// The result borrows the pixel buffer and the colour table, so it may be used only while the
// bitmap lives and its `colors` vector is left unchanged.
plat__surface plat__gdibitmap::surface() const {
  plat__surface s;
  s.width = width;
  s.height = height;
  s.bpp = bpp;
  s.stride = topdown ? stride : -static_cast<intptr_t>(stride);
  // Bottom-up storage keeps the lowest row first, so the top row is the last one in memory. With 3
  // rows of 8 bytes, `bits` is buffer + 16 and the stride -8, and row 2 lands on buffer + 0.
  s.bits = topdown ? buffer : buffer + static_cast<intptr_t>(stride) * (height - 1);
  s.colors = colors.empty() ? nullptr : colors.data();
  s.ncolors = static_cast<int32_t>(colors.size());
  // The green mask alone is enough to tell the layouts apart, because CreateDIBSection accepts
  // just two for 16 bits: 0x7E0 (5-6-5) and 0x3E0 (5-5-5).
  s.rgb565 = bpp == 16 && compression == BI_BITFIELDS && masks[1] == 0x7E0;
  return s;
}

// Coordinates are not checked: x and y must lie inside the surface, or memory outside the buffer
// is read. The same holds for plat__surfaceset.
uint32_t plat__surfaceget(const plat__surface& s, int32_t x, int32_t y) {
  const uint8_t* row = s.bits + s.stride * y;
  switch (s.bpp) {
    case 32: {
      const uint8_t* p = row + x * 4;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    case 24: {
      const uint8_t* p = row + x * 3;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    case 16: {
      uint32_t v = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
      if (s.rgb565)
        return expand5(v & 31) | uint32_t(expand6((v >> 5) & 63)) << 8 | uint32_t(expand5((v >> 11) & 31)) << 16;
      // In 5-5-5 the top bit of the word carries no colour and is dropped by the masks.
      return expand5(v & 31) | uint32_t(expand5((v >> 5) & 31)) << 8 | uint32_t(expand5((v >> 10) & 31)) << 16;
    }
    default: {
      uint32_t idx;
      // Packed pixels run from the high bits to the low ones. At 4 bits an even x is the high half
      // of its byte; at 1 bit x = 10 is byte 1, bit 5.
      if (s.bpp == 8) idx = row[x];
      else if (s.bpp == 4) idx = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      else idx = (row[x >> 3] >> (7 - (x & 7))) & 1;
      // An index past the end of a short table falls through to the grey scale instead of reading
      // beyond the table.
      if (s.colors && static_cast<int32_t>(idx) < s.ncolors) {
        const RGBQUAD& q = s.colors[idx];
        return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
      }
      // Spreads the index over the whole range: at 4 bits index 5 gives 5 * 255 / 15 = 85, and the
      // highest index gives 255.
      uint32_t grey = idx * 255 / ((1u << s.bpp) - 1);
      return grey | grey << 8 | grey << 16;
    }
  }
}

void plat__surfaceset(const plat__surface& s, int32_t x, int32_t y, uint32_t argb) {
  uint8_t* row = s.bits + s.stride * y;
  switch (s.bpp) {
    case 32: {
      uint8_t* p = row + x * 4;
      p[0] = argb & 0xFF;
      p[1] = (argb >> 8) & 0xFF;
      p[2] = (argb >> 16) & 0xFF;
      p[3] = (argb >> 24) & 0xFF;
      return;
    }
    case 24: {
      uint8_t* p = row + x * 3;
      p[0] = argb & 0xFF;
      p[1] = (argb >> 8) & 0xFF;
      p[2] = (argb >> 16) & 0xFF;
      return;
    }
    case 16: {
      uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
      // Low bits are cut off, not rounded. 0xFF8040 becomes 0xFC08 in 5-6-5 and 0x7E08 in 5-5-5.
      uint32_t v = s.rgb565 ? ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3) : ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      row[x * 2] = v & 0xFF;
      row[x * 2 + 1] = (v >> 8) & 0xFF;
      return;
    }
    default: {
      // Searches the colour table for each pixel written, so filling a paletted surface this way
      // costs up to 256 comparisons a pixel at 8 bits.
      uint32_t idx = nearestindex(s, argb);
      if (s.bpp == 8) {
        row[x] = static_cast<uint8_t>(idx);
      } else if (s.bpp == 4) {
        int shift = (x & 1) ? 0 : 4;
        // The byte is shared with a neighbouring pixel, so its other half is read and kept. For x
        // = 3 the shift is 0 and the mask keeps the high half, which belongs to x = 2.
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (idx << shift));
      } else {
        int shift = 7 - (x & 7);
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | ((idx & 1) << shift));
      }
    }
  }
}

uintptr_t plat__gdiadd(std::shared_ptr<plat__gdiobject> obj) { return plat__handleadd(std::move(obj)); }

// Returns shared ownership, so the object stays valid for the holder even if its handle is removed
// meanwhile.
std::shared_ptr<plat__gdiobject> plat__gdiobjectof(HGDIOBJ h) {
  if (!h) return nullptr;
  return plat__handleas<plat__gdiobject>(h);
}

// A zero-filled bitmap of the given format; null (with the last error set) when it cannot be made.
std::shared_ptr<plat__gdibitmap> plat__bitmapalloc(int64_t width, int64_t height, int32_t bpp, bool topdown) {
  if (width < 1 || height < 1 || width > kmaxside || height > kmaxside) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int64_t stride = plat__dibstride(width, bpp);
  // The limit itself is allowed: 16384 x 8192 at 32 bits is exactly 512 MiB and passes, while one
  // more row fails.
  if (stride * height > kmaxbitmapbytes) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bm = std::make_shared<plat__gdibitmap>();
  const size_t bytes = static_cast<size_t>(stride * height);
  // From 4 MiB up, for example 1024 x 1024 at 32 bits, the buffer gets its own mapping. If that
  // fails the buffer is still null and the next line tries calloc.
  if (bytes >= 2 * khugepage) bm->buffer = mapbuffer(bytes, bm->mapped);
  if (!bm->buffer) bm->buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!bm->buffer) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bm->width = static_cast<int32_t>(width);
  bm->height = static_cast<int32_t>(height);
  bm->bpp = bpp;
  bm->stride = static_cast<int32_t>(stride);
  bm->topdown = topdown;
  return bm;
}

// The 1 x 1 monochrome bitmap every new memory DC starts with.
std::shared_ptr<plat__gdibitmap> plat__stockbitmap(uintptr_t& handle) {
  static std::shared_ptr<plat__gdibitmap> bm;
  static uintptr_t h = 0;
  // Made once and then shared by all callers. When the allocation fails nothing is stored, so a
  // later call tries again.
  if (!bm) {
    bm = plat__bitmapalloc(1, 1, 1, false);
    if (!bm) return nullptr;
    // The flag makes DeleteObject leave the bitmap alone, and lets CreateCompatibleBitmap
    // recognise a memory DC that still holds it.
    bm->stock = true;
    bm->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    h = plat__gdiadd(bm);
  }
  handle = h;
  return bm;
}

std::shared_ptr<plat__gdifont> plat__fontobject(const LOGFONTA& lf) {
  auto f = std::make_shared<plat__gdifont>();
  f->lf = lf;
  // A caller's face name may fill the array without a terminator; the copy is always terminated,
  // so GetObjectA returns a proper string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  plat__fontrequest req;
  req.face.assign(f->lf.lfFaceName, strnlen(f->lf.lfFaceName, LF_FACESIZE - 1));
  req.height = lf.lfHeight;
  req.weight = lf.lfWeight;
  req.italic = lf.lfItalic != 0;
  req.mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  f->font = plat__fontget(req);
  return f;
}

HBRUSH plat__brushnew(COLORREF color) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto b = std::make_shared<plat__gdibrush>();
  b->lb = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
  return plat__tohandle<HBRUSH>(plat__gdiadd(b));
}

// `out` is written only on success.
bool plat__brushcolor(HBRUSH brush, COLORREF& out) {
  uintptr_t v = plat__handlevalue(brush);
  // Has to come before the handle lookup, since these small values are not handles. Value 6, that
  // is COLOR_WINDOW + 1, asks for system colour 5.
  if (v >= 1 && v <= 31) {
    // A system colour index + 1, as window classes and FillRect accept.
    using getsyscolor = DWORD(int);
    // GetSysColor is found by name at run time, so this code needs no link-time reference to
    // user32.
    HMODULE user = LoadLibraryA("user32");
    auto* fn = user ? reinterpret_cast<getsyscolor*>(GetProcAddress(user, "GetSysColor")) : nullptr;
    if (!fn) return false;
    out = fn(static_cast<int>(v - 1)) & 0xFFFFFF;
    return true;
  }
  auto b = std::dynamic_pointer_cast<plat__gdibrush>(plat__gdiobjectof(brush));
  // A BS_NULL brush has no colour to give and is answered like an unknown handle.
  if (!b || b->lb.lbStyle != BS_SOLID) return false;
  out = b->lb.lbColor & 0xFFFFFF;
  return true;
}

// Both results are copies, so the caller can go on using them after the lock is released and the
// region is deleted. A failure leaves them untouched.
bool plat__regionrects(HRGN rgn, std::vector<RECT>& rects, RECT& box) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto r = std::dynamic_pointer_cast<plat__gdiregion>(plat__gdiobjectof(rgn));
  if (!r) return false;
  rects = r->rects;
  box = r->box;
  return true;
}

namespace {

// Expects rectangles that are already disjoint and does not check this. The box is the smallest
// one around them all; for an empty list it stays 0, 0, 0, 0.
HRGN regionadd(std::vector<RECT> rects) {
  auto r = std::make_shared<plat__gdiregion>();
  r->rects = std::move(rects);
  if (!r->rects.empty()) {
    r->box = r->rects[0];
    for (const auto& q : r->rects) {
      r->box.left = std::min(r->box.left, q.left);
      r->box.top = std::min(r->box.top, q.top);
      r->box.right = std::max(r->box.right, q.right);
      r->box.bottom = std::max(r->box.bottom, q.bottom);
    }
  }
  uintptr_t h = plat__gdiadd(r);
  if (!h) plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
  return plat__tohandle<HRGN>(h);
}

// Corners may come in any order: (10, 5) and (2, 1) become (2, 1) and (10, 5). After clamping, a
// width or height is at most 2^28 - 2 and fits an int.
void normalise(int& x1, int& y1, int& x2, int& y2) {
  x1 = clampcoord(x1);
  y1 = clampcoord(y1);
  x2 = clampcoord(x2);
  y2 = clampcoord(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

}  // namespace

namespace gdi32 {

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD offset) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    // Cleared before any check, so that every failure below leaves the caller with a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    (void)offset;
    // A null DC is accepted. A DC that is given is merely checked; neither its depth nor its
    // colours affect the bitmap.
    if (hdc && !plat__dcof(hdc)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // This refuses the 12-byte core header, whose fields are laid out differently.
    if (!pbmi || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (hSection) {
      // Sections backed by a file mapping are not offered: pixels are always our own memory.
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    int32_t bpp = h.biBitCount;
    bool okbpp = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (!okbpp || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes > 1 ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // Colour masks sit right after the 40-byte header: after it in memory for the basic header,
    // as the next fields of the longer headers.
    const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(pbmi) + sizeof(BITMAPINFOHEADER));
    // Just the layouts the pixel routines can decode are let through; any other masks would be
    // shown in wrong colours.
    if (h.biCompression == BI_BITFIELDS) {
      bool ok = (bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) ||
                (bpp == 16 && ((masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F) ||
                               (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F)));
      if (!ok) {
        plat__setlasterror(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    } else if (h.biCompression != BI_RGB) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (bpp <= 8 && usage == DIB_PAL_COLORS) {
      // Palette-relative colour tables need a palette, which no DC of the layer has.
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // A negative height marks top-down rows: -480 means 480 rows with the top one first. It is
    // widened before the sign is changed.
    bool topdown = h.biHeight < 0;
    int64_t height = topdown ? -int64_t(h.biHeight) : h.biHeight;
    auto bm = plat__bitmapalloc(h.biWidth, height, bpp, topdown);
    if (!bm) return nullptr;
    bm->dib = true;
    bm->compression = h.biCompression;
    if (h.biCompression == BI_BITFIELDS) {
      std::memcpy(bm->masks, masks, sizeof(bm->masks));
    } else if (bpp == 16) {
      // Plain 16-bit bitmaps are 5-5-5. The masks are filled in so that GetObjectA can report
      // them.
      bm->masks[0] = 0x7C00, bm->masks[1] = 0x3E0, bm->masks[2] = 0x1F;
    }
    if (bpp <= 8) {
      // Zero used colours means a full table, and a larger count is cut to it: at 4 bits 0 and 300
      // both give 16 entries, while 10 gives 10. The caller must supply that many entries after
      // biSize bytes of header.
      uint32_t n = 1u << bpp;
      if (h.biClrUsed != 0 && h.biClrUsed < n) n = h.biClrUsed;
      const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(pbmi) + h.biSize);
      bm->colors.assign(table, table + n);
    }
    uintptr_t hv = plat__gdiadd(bm);
    if (!hv) {
      plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Handed out last, once nothing can fail any more. The memory belongs to the bitmap and goes
    // with it; for bottom-up bitmaps it starts at the bottom row.
    if (ppvBits) *ppvBits = bm->buffer;
    return plat__tohandle<HBITMAP>(hv);
  } catch (...) {
    // Exceptions, such as a failed vector or shared object allocation, stop here and become an
    // error code, as callers of the C interface expect.
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hdc);
    if (!dc) return nullptr;
    // A memory DC still holding its first bitmap is monochrome, as on Windows.
    int32_t bpp = dc->kind == plat__dckind::memory && dc->bitmap && dc->bitmap->stock ? 1 : 32;
    // A zero in either size gives a 1 x 1 monochrome bitmap. This comes before the test for
    // negative sizes, so 0 x -5 succeeds too.
    if (cx == 0 || cy == 0) cx = cy = 1, bpp = 1;
    if (cx < 0 || cy < 0) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto bm = plat__bitmapalloc(cx, cy, bpp, true);
    if (!bm) return nullptr;
    // Index 0 is black and 1 is white; without a table the nearest-colour search would use grey
    // levels.
    if (bpp == 1) bm->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return plat__tohandle<HBITMAP>(plat__gdiadd(bm));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    if (!plbrush || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto b = std::make_shared<plat__gdibrush>();
    b->lb = *plbrush;
    // The top byte of a COLORREF is not part of the colour and is dropped, as plat__brushnew does
    // too.
    b->lb.lbColor &= 0xFFFFFF;
    return plat__tohandle<HBRUSH>(plat__gdiadd(b));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    normalise(x1, y1, x2, y2);
    std::vector<RECT> rects;
    // An empty rectangle is no error: the caller gets a valid handle to a region without
    // rectangles, which GetRgnBox reports as NULLREGION.
    if (x1 < x2 && y1 < y2) rects.push_back(RECT{x1, y1, x2, y2});
    return regionadd(std::move(rects));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    normalise(x1, y1, x2, y2);
    std::vector<RECT> rects;
    int64_t width = int64_t(x2) - x1, height = int64_t(y2) - y1;
    if (width <= 0 || height <= 0) return regionadd(std::move(rects));
    // The ellipse can be no larger than the rectangle, and the sign of its size is ignored. Below
    // 2 pixels either way there is no visible rounding, so a plain rectangle is stored.
    int64_t ew = std::min<int64_t>(std::llabs(int64_t(w)), width);
    int64_t eh = std::min<int64_t>(std::llabs(int64_t(h)), height);
    if (ew < 2 || eh < 2) {
      rects.push_back(RECT{x1, y1, x2, y2});
      return regionadd(std::move(rects));
    }
    // Corners are quarter ellipses of ew x eh; one span per row, equal rows merged.
    double rx = ew / 2.0, ry = eh / 2.0;
    // How far a row is pulled in on both sides, measured at the row's centre; rows between the
    // corners give 0. With an 8 x 8 ellipse row 0 has dy = 3.5, so 4 - 4 * sqrt(1 - 0.875^2) =
    // 2.06 rounds to 2; rows 1, 2 and 3 give 1, 0 and 0.
    auto inset = [&](int64_t row) -> int64_t {
      double yc = row + 0.5;
      double dy = 0;
      if (yc < ry) dy = ry - yc;
      else if (yc > height - ry) dy = yc - (height - ry);
      else return 0;
      double t = std::max(0.0, 1.0 - (dy / ry) * (dy / ry));
      return static_cast<int64_t>(std::nearbyint(rx - rx * std::sqrt(t)));
    };
    for (int64_t row = 0; row < height; ++row) {
      // Capped at half the width so that the two edges cannot cross. Where they meet, the row is
      // empty and is skipped below.
      int64_t in = std::min(inset(row), width / 2);
      int32_t l = static_cast<int32_t>(x1 + in), r = static_cast<int32_t>(x2 - in);
      int32_t top = static_cast<int32_t>(y1 + row);
      if (l >= r) continue;
      // Joins a row to the rectangle above it when both edges match and they touch. An 8 x 8
      // ellipse on 20 rows thus gives five rectangles: rows 0, 1, 2 to 17, 18 and 19.
      if (!rects.empty() && rects.back().left == l && rects.back().right == r && rects.back().bottom == top)
        rects.back().bottom = top + 1;
      else
        rects.push_back(RECT{l, top, r, top + 1});
    }
    return regionadd(std::move(rects));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The result tells the region's kind by its number of rectangles: none, one or more. An empty
// region still succeeds and yields an all-zero box.
int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto r = std::dynamic_pointer_cast<plat__gdiregion>(plat__gdiobjectof(hrgn));
  if (!r) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  if (!lprc) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  *lprc = r->box;
  return r->kind();
}

HGDIOBJ GetStockObject(int i) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    if (i < 0 || i >= 20) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto& slot = stockslot(i);
    // Built on the first request; afterwards the same handle is returned each time.
    if (!slot) {
      std::shared_ptr<plat__gdiobject> obj;
      auto brush = [](UINT style, COLORREF c) {
        auto b = std::make_shared<plat__gdibrush>();
        b->lb = LOGBRUSH{style, c, 0};
        return b;
      };
      auto font = [](const char* face, LONG height, LONG weight) {
        // Zeroed first, so the bounded copy of the face name always leaves a terminator.
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfCharSet = ANSI_CHARSET;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return plat__fontobject(lf);
      };
      switch (i) {
        case WHITE_BRUSH: obj = brush(BS_SOLID, 0xFFFFFF); break;
        case LTGRAY_BRUSH: obj = brush(BS_SOLID, 0xC0C0C0); break;
        case GRAY_BRUSH: obj = brush(BS_SOLID, 0x808080); break;
        case DKGRAY_BRUSH: obj = brush(BS_SOLID, 0x404040); break;
        case BLACK_BRUSH: obj = brush(BS_SOLID, 0); break;
        case NULL_BRUSH: obj = brush(BS_NULL, 0); break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: obj = font("Courier New", 16, FW_NORMAL); break;
        case ANSI_VAR_FONT: obj = font("Arial", 16, FW_NORMAL); break;
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: obj = font("System", 16, FW_BOLD); break;
        // A negative height asks for the character height, a positive one as above for the cell
        // height, following the LOGFONT convention.
        case DEFAULT_GUI_FONT: obj = font("Arial", -11, FW_NORMAL); break;
        default:
          // Pens and palettes are not offered by the layer.
          plat__setlasterror(ERROR_INVALID_PARAMETER);
          return nullptr;
      }
      obj->stock = true;
      uintptr_t h = plat__gdiadd(obj);
      // The slot is filled only after a handle exists, so a failed request leaves it empty and can
      // be repeated.
      if (!h) return nullptr;
      slot = obj;
      stockhandle(i) = h;
    }
    return plat__tohandle<HGDIOBJ>(stockhandle(i));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ ho) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto obj = plat__gdiobjectof(ho);
  if (!obj) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success without removing anything, so code that deletes a stock object does no harm
  // and its handle stays usable.
  if (obj->stock) return TRUE;
  if (auto bm = std::dynamic_pointer_cast<plat__gdibitmap>(obj); bm && bm->selectedin) {
    // A bitmap still selected into a DC stays: the DC draws into it.
    plat__setlasterror(ERROR_BUSY);
    return FALSE;
  }
  // Only the handle goes at once. A DC still holding the font or brush by shared pointer keeps the
  // object itself alive.
  return plat__handleremove(plat__handlevalue(ho)) ? TRUE : FALSE;
}

// With a null buffer the answer is the size to provide. Otherwise it is the number of bytes
// written, or 0 on failure.
int GetObjectA(HANDLE h, int c, LPVOID pv) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto obj = plat__gdiobjectof(h);
  if (!obj) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (c < 0) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (auto bm = std::dynamic_pointer_cast<plat__gdibitmap>(obj)) {
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = bm->width;
    b.bmHeight = bm->height;
    b.bmWidthBytes = bm->stride;
    b.bmPlanes = 1;
    b.bmBitsPixel = static_cast<WORD>(bm->bpp);
    // Compatible bitmaps report null here, since their bits were never handed out.
    b.bmBits = bm->dib ? bm->buffer : nullptr;
    if (!pv) return bm->dib ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
    // A buffer too small for a DIBSECTION but large enough for a BITMAP gets the shorter structure
    // from the check further down.
    if (bm->dib && c >= static_cast<int>(sizeof(DIBSECTION))) {
      DIBSECTION ds{};
      ds.dsBm = b;
      ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
      ds.dsBmih.biWidth = bm->width;
      // Restores the sign CreateDIBSection was given, so the caller can tell the row order.
      ds.dsBmih.biHeight = bm->topdown ? -bm->height : bm->height;
      ds.dsBmih.biPlanes = 1;
      ds.dsBmih.biBitCount = static_cast<WORD>(bm->bpp);
      ds.dsBmih.biCompression = bm->compression;
      ds.dsBmih.biSizeImage = static_cast<DWORD>(int64_t(bm->stride) * bm->height);
      ds.dsBmih.biClrUsed = static_cast<DWORD>(bm->colors.size());
      std::memcpy(ds.dsBitfields, bm->masks, sizeof(ds.dsBitfields));
      std::memcpy(pv, &ds, sizeof(ds));
      return sizeof(DIBSECTION);
    }
    if (c >= static_cast<int>(sizeof(BITMAP))) {
      std::memcpy(pv, &b, sizeof(b));
      return sizeof(BITMAP);
    }
    plat__setlasterror(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (auto f = std::dynamic_pointer_cast<plat__gdifont>(obj)) {
    if (!pv) return sizeof(LOGFONTA);
    // Fonts may be read in part: a buffer of 20 bytes gets the first 20 bytes and 20 is returned.
    // Bitmaps and brushes fail with ERROR_INSUFFICIENT_BUFFER instead.
    int n = std::min<int>(c, sizeof(LOGFONTA));
    std::memcpy(pv, &f->lf, static_cast<size_t>(n));
    return n;
  }
  if (auto b = std::dynamic_pointer_cast<plat__gdibrush>(obj)) {
    if (!pv) return sizeof(LOGBRUSH);
    if (c < static_cast<int>(sizeof(LOGBRUSH))) {
      plat__setlasterror(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(pv, &b->lb, sizeof(LOGBRUSH));
    return sizeof(LOGBRUSH);
  }
  // Regions end up here: they are valid handles but have no structure to return.
  plat__setlasterror(ERROR_INVALID_HANDLE);
  return 0;
}

}  // namespace gdi32

// Runs during static initialisation; the variable exists just to make that call happen, and the
// comma operator gives it the value 0. A new entry point needs its own line in this list.
static const int reg = (plat__registerexports("gdi32", {
                            PLAT_EXPORT(gdi32, CreateDIBSection),
                            PLAT_EXPORT(gdi32, CreateCompatibleBitmap),
                            PLAT_EXPORT(gdi32, CreateBrushIndirect),
                            PLAT_EXPORT(gdi32, CreateSolidBrush),
                            PLAT_EXPORT(gdi32, CreateRectRgn),
                            PLAT_EXPORT(gdi32, CreateRoundRectRgn),
                            PLAT_EXPORT(gdi32, GetRgnBox),
                            PLAT_EXPORT(gdi32, GetStockObject),
                            PLAT_EXPORT(gdi32, DeleteObject),
                            PLAT_EXPORT(gdi32, GetObjectA),
                        }),
                        0);

/*
 * Implements GDI device contexts over pixel buffers in memory: it makes and frees them, selects
 * objects into them, and fills, copies and reads back their pixels. A drawing call turns its
 * handle into a plat__dc, asks that for a plat__surface (the selected bitmap, or whatever a
 * window's callback supplies), cuts the work to the surface and the clip rectangles, and writes
 * the pixels before it returns. Calls that look up or change a DC hold the GDI lock, which is
 * recursive because they call one another, as DeleteDC does plat__dcfree. Failures are reported
 * through the last error, and an exception in the calls that allocate becomes
 * ERROR_NOT_ENOUGH_MEMORY.
 */
#include "platform/gdi32/gdi32_dc.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/lasterror.h"
#include "platform/core/registry.h"

namespace {

// Swaps red and blue: a COLORREF holds red in its lowest byte, a surface pixel holds blue there.
// Pure red 0x0000FF becomes 0xFF0000. The top byte comes out 0, so filled pixels have alpha 0.
uint32_t colortoargb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Handle of the one shared screen DC, 0 until plat__screendc makes it. It is answered by reference
// so that plat__screendc can store a new value; it has no lock of its own and relies on the GDI
// lock.
uintptr_t& screenhandle() {
  static uintptr_t h = 0;
  return h;
}

// Every DC starts with a stock bitmap, font and brush, so the first SelectObject of each kind has
// an old handle to give back. Object and handle value are kept side by side and must change
// together. The DC has no handle yet: the caller adds it to the handle table.
std::shared_ptr<plat__dc> newdc(plat__dckind kind) {
  auto dc = std::make_shared<plat__dc>();
  dc->kind = kind;
  uintptr_t bh = 0;
  dc->bitmap = plat__stockbitmap(bh);
  dc->bitmaph = bh;
  HGDIOBJ font = gdi32::GetStockObject(SYSTEM_FONT);
  dc->font = std::dynamic_pointer_cast<plat__gdifont>(plat__gdiobjectof(font));
  dc->fonth = plat__handlevalue(font);
  HGDIOBJ brush = gdi32::GetStockObject(WHITE_BRUSH);
  dc->brush = std::dynamic_pointer_cast<plat__gdibrush>(plat__gdiobjectof(brush));
  dc->brushh = plat__handlevalue(brush);
  return dc;
}

// Folds ASCII letters only, whatever the locale. The last comparison is true only when both
// strings end together: "DISPLAY" against "DISPLAY1" stops with a zero byte facing '1' and answers
// false.
bool iequal(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

// Source column (or row) for each destination pixel of a nearest-neighbour stretch: pixel i of a
// destination extent `dext` samples the source at the centre of its share of `sext`. Negative
// extents run the other way, so opposite signs mirror.
int64_t stretchmap(int64_t i, int64_t dest0, int64_t dext, int64_t src0, int64_t sext, int64_t& destpos) {
  // Neither extent may be 0, and `ad` is a divisor, so StretchBlt leaves before this for empty
  // rectangles. Stretching 2 columns over 4 gives k = 0, 0, 1, 1; shrinking 4 to 2 gives k = 1, 3;
  // equal extents give k = i, an exact copy.
  int64_t ad = dext < 0 ? -dext : dext, as = sext < 0 ? -sext : sext;
  // A negative extent covers the pixels before its start: dest0 = 10 with dext = -3 visits 9, 8,
  // 7.
  destpos = dext > 0 ? dest0 + i : dest0 - 1 - i;
  int64_t k = ((2 * i + 1) * as) / (2 * ad);
  return sext > 0 ? src0 + k : src0 - 1 - k;
}

// Indexes [lo, hi) of the destination pixels of an extent that fall inside 0 .. size - 1.
void visiblerange(int64_t dest0, int64_t dext, int64_t size, int64_t& lo, int64_t& hi) {
  // Cutting the index range first keeps a huge, mostly hidden stretch from looping over pixels
  // nobody sees. With dest0 = -5, dext = 20 and size = 10 the range is [5, 15), which lands on
  // pixels 0 to 9. With dest0 = 12 and dext = -20 it is [2, 12), which lands on 9 down to 0.
  int64_t ad = dext < 0 ? -dext : dext;
  if (dext > 0) {
    lo = std::max<int64_t>(0, -dest0);
    hi = std::min<int64_t>(ad, size - dest0);
  } else {
    lo = std::max<int64_t>(0, dest0 - size);
    hi = std::min<int64_t>(ad, dest0);
  }
  // An extent wholly outside gives an empty range, not a reversed one.
  if (hi < lo) hi = lo;
}

// Sets one attribute of a DC under the GDI lock and answers the old value; answers `fail` with
// ERROR_INVALID_HANDLE for an unknown DC, then with ERROR_INVALID_PARAMETER when `valid` is false.
template <class T>
T swapdcfield(HDC hdc, T plat__dc::*field, T value, T fail, bool valid = true) {
  // The lookup and the exchange happen under one lock, so the value answered is the one that was
  // replaced. On either error the field keeps its value.
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto dc = plat__dcof(hdc);
  if (!dc || !valid) {
    plat__setlasterror(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return fail;
  }
  T old = (*dc).*field;
  (*dc).*field = value;
  return old;
}

}  // namespace

// Gives the surface for writing and, for a window, notes what is about to change. `bounds` must
// cover every pixel the caller may touch. With no bounds, or once 32 rectangles are noted, it
// falls back to `drewall`, which keeps the list short; after that no more rectangles are added. An
// empty rectangle adds nothing. The note is made before the surface is known to be available.
bool plat__dc::target(plat__surface& out, const RECT* bounds) const {
  if (kind == plat__dckind::window && windowsurface) {
    if (!bounds || drawn.size() >= 32) {
      drewall = true;
    } else if (!drewall && bounds->right > bounds->left && bounds->bottom > bounds->top) {
      drawn.push_back(*bounds);
    }
  }
  return source(out);
}

// Gives the surface for reading, without noting any change. Screen and information DCs have no
// buffer and answer false, which callers turn into ERROR_NOT_SUPPORTED, save that StretchBlt then
// tries screenpart for a screen source.
bool plat__dc::source(plat__surface& out) const {
  if (kind == plat__dckind::memory) {
    if (!bitmap || !bitmap->buffer) return false;
    out = bitmap->surface();
    return true;
  }
  if (kind == plat__dckind::window && windowsurface) {
    // Cleared first, so nothing from an earlier use of `out` passes the checks below when the
    // callback fills in only part of it.
    out = plat__surface();
    return windowsurface(out) && out.bits && out.width > 0 && out.height > 0;
  }
  return false;
}

std::shared_ptr<plat__dc> plat__dcof(HDC h) {
  if (!h) return nullptr;
  return plat__handleas<plat__dc>(h);
}

std::shared_ptr<plat__dc> plat__dcorerror(HDC h) {
  auto dc = plat__dcof(h);
  if (!dc) plat__setlasterror(ERROR_INVALID_HANDLE);
  return dc;
}

namespace {
// Atomic because plat__setscreenreader stores it without taking the GDI lock. While it is null,
// copies from the screen DC fail.
std::atomic<plat__screenreader> g_screenreader{nullptr};

// The screen under a source rectangle as a surface whose origin the source coordinates are moved
// to: the rectangle is cut to the screen and read whole.
bool screenpart(int& xs, int& ys, int ws, int hs, std::vector<uint32_t>& pixels, plat__surface& out) {
  // Loaded once into a local, so the function tested for null is the one called even if another
  // thread replaces it meanwhile.
  plat__screenreader reader = g_screenreader.load();
  if (!reader) return false;
  int32_t sw = 0, sh = 0;
  plat__screensize(sw, sh);
  // The min and max put the corners in order for negative extents, and the 64-bit sums cannot
  // overflow near the limits of int.
  int64_t x0 = std::max<int64_t>(std::min<int64_t>(xs, (int64_t)xs + ws), 0);
  int64_t y0 = std::max<int64_t>(std::min<int64_t>(ys, (int64_t)ys + hs), 0);
  int64_t x1 = std::min<int64_t>(std::max<int64_t>(xs, (int64_t)xs + ws), sw);
  int64_t y1 = std::min<int64_t>(std::max<int64_t>(ys, (int64_t)ys + hs), sh);
  if (x1 <= x0 || y1 <= y0) return false;
  const int32_t w = (int32_t)(x1 - x0), h = (int32_t)(y1 - y0);
  // The surface below trusts w * h pixels to be there, so a reader that delivers any other number
  // is treated as a failure.
  if (!reader((int32_t)x0, (int32_t)y0, w, h, pixels) || pixels.size() != (size_t)w * (size_t)h) return false;
  out = plat__surface();
  // The surface points into `pixels`: the caller must keep that vector alive and unresized for as
  // long as it uses `out`.
  out.bits = reinterpret_cast<uint8_t*>(pixels.data());
  out.width = w;
  out.height = h;
  out.stride = (intptr_t)w * 4;
  out.bpp = 32;
  // Source coordinates now count from the part that was read. A source at 100 becomes 0; one at
  // -10, cut at the screen edge 0, stays -10, and StretchBlt leaves out the columns that fall
  // before the surface.
  xs = (int)(xs - x0);
  ys = (int)(ys - y0);
  return true;
}
}  // namespace

void plat__setscreenreader(plat__screenreader fn) { g_screenreader = fn; }

HDC plat__screendc() {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  try {
    uintptr_t& h = screenhandle();
    // Made on the first request, and again should the stored handle no longer lead to an object.
    // `persistent` makes plat__dcfree refuse it, so callers can share one handle.
    if (!h || !plat__handleget(h)) {
      auto dc = newdc(plat__dckind::screen);
      dc->persistent = true;
      h = plat__handleadd(dc);
    }
    return plat__tohandle<HDC>(h);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The callback is kept, not its result: target and source call it each time, so every drawing call
// works on the surface the window has at that moment.
HDC plat__dcwindow(HWND hwnd, std::function<bool(plat__surface&)> surface) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  try {
    auto dc = newdc(plat__dckind::window);
    dc->window = hwnd;
    dc->windowsurface = std::move(surface);
    return plat__tohandle<HDC>(plat__handleadd(dc));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

bool plat__dcfree(HDC h) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto dc = plat__dcof(h);
  if (!dc || dc->persistent) return false;
  // Without this the bitmap would still name a DC that is gone, and SelectObject would refuse it
  // to any other DC with ERROR_BUSY. Stock bitmaps are shared and carry no such mark.
  if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedin = 0;
  return plat__handleremove(plat__handlevalue(h));
}

void plat__screensize(int32_t& width, int32_t& height) {
  // These values stand when SDL's video part is not running or gives no usable mode for display 0,
  // so callers always get a positive size.
  width = 1920;
  height = 1080;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      width = mode.w;
      height = mode.h;
    }
  }
}

bool plat__dcclipped(const plat__dc& dc, int32_t x, int32_t y) {
  // `hasclip` with an empty list is not the same as no clip: the first lets no pixel through, the
  // second lets all through. Right and bottom edges are outside a rectangle, so rectangles that
  // touch share no pixel.
  if (!dc.hasclip) return true;
  for (const auto& r : dc.clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

void plat__dcfill(const plat__dc& dc, const plat__surface& s, RECT r, COLORREF color) {
  // The loops below write straight into the buffer, so this cut is what keeps them inside it.
  // Coordinates are surface pixels; the DC's mapping mode and viewport play no part.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, s.width);
  r.bottom = std::min<LONG>(r.bottom, s.height);
  if (r.left >= r.right || r.top >= r.bottom) return;
  uint32_t argb = colortoargb(color);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!dc.hasclip && s.bpp == 32) {
      uint8_t* p = s.bits + s.stride * y + r.left * 4;
      for (int32_t x = r.left; x < r.right; ++x, p += 4) std::memcpy(p, &argb, 4);
      continue;
    }
    if (!dc.hasclip && s.bpp == 24) {
      uint8_t* p = s.bits + s.stride * y + r.left * 3;
      // The three low bytes of the value are blue, green, red in little-endian memory, which is
      // the layout of a 24-bit pixel.
      for (int32_t x = r.left; x < r.right; ++x, p += 3) std::memcpy(p, &argb, 3);
      continue;
    }
    // With a clip region, or at another depth, each pixel is tested and stored on its own.
    for (int32_t x = r.left; x < r.right; ++x)
      if (plat__dcclipped(dc, x, y)) plat__surfaceset(s, x, y, argb);
  }
}

namespace gdi32 {

HDC CreateCompatibleDC(HDC hdc) {
  try {
    // `hdc` is only checked: nothing is copied from it, and the new DC starts from the stock
    // objects.
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    if (hdc && !plat__dcof(hdc)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    uintptr_t h = plat__handleadd(newdc(plat__dckind::memory));
    if (!h) plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return plat__tohandle<HDC>(h);
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto dc = plat__dcorerror(hdc);
  if (!dc) return FALSE;
  if (dc->persistent) {
    // The shared screen DC is released with ReleaseDC, never deleted.
    plat__setlasterror(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return plat__dcfree(hdc) ? TRUE : FALSE;
}

HDC CreateICA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm) {
  (void)pszPort;
  (void)pdm;
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    // The driver name decides when there is one; the device name counts only without it. The
    // device prefix is 11 characters long and compared with case, so "\\.\DISPLAY1" passes as
    // well.
    bool display = (pszDriver && iequal(pszDriver, "DISPLAY")) ||
                   (!pszDriver && pszDevice && (iequal(pszDevice, "DISPLAY") || std::strncmp(pszDevice, "\\\\.\\DISPLAY", 11) == 0));
    if (!display) {
      // There are no printers: no information context for one.
      plat__setlasterror(ERROR_INVALID_PRINTER_NAME);
      return nullptr;
    }
    return plat__tohandle<HDC>(plat__handleadd(newdc(plat__dckind::info)));
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The type of the object, found by casting, decides which slot of the DC changes. For bitmaps,
// fonts and brushes the old handle is answered, so the caller can select it back later. The DC
// holds a shared pointer, which keeps the object alive while it is selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcof(hdc);
    auto obj = plat__gdiobjectof(h);
    if (!dc || !obj) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    uintptr_t hv = plat__handlevalue(h);
    if (auto bm = std::dynamic_pointer_cast<plat__gdibitmap>(obj)) {
      if (dc->kind != plat__dckind::memory) {
        plat__setlasterror(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      uintptr_t dcv = plat__handlevalue(hdc);
      if (!bm->stock && bm->selectedin && bm->selectedin != dcv) {
        // A bitmap can be selected into one DC at a time.
        plat__setlasterror(ERROR_BUSY);
        return nullptr;
      }
      uintptr_t old = dc->bitmaph;
      // The old bitmap is released before the new one is marked. When the same bitmap is selected
      // again, the reverse order would leave it marked as free while this DC still holds it.
      if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedin = 0;
      dc->bitmap = bm;
      dc->bitmaph = hv;
      if (!bm->stock) bm->selectedin = dcv;
      return plat__tohandle<HGDIOBJ>(old);
    }
    if (auto f = std::dynamic_pointer_cast<plat__gdifont>(obj)) {
      uintptr_t old = dc->fonth;
      dc->font = f;
      dc->fonth = hv;
      return plat__tohandle<HGDIOBJ>(old);
    }
    if (auto b = std::dynamic_pointer_cast<plat__gdibrush>(obj)) {
      uintptr_t old = dc->brushh;
      dc->brush = b;
      dc->brushh = hv;
      return plat__tohandle<HGDIOBJ>(old);
    }
    if (auto r = std::dynamic_pointer_cast<plat__gdiregion>(obj)) {
      // Selecting a region sets a copy of it as the clip region and answers its kind.
      dc->clip = r->rects;
      // Set even when the region has no rectangles; drawing through this DC then changes nothing.
      dc->hasclip = true;
      return plat__tohandle<HGDIOBJ>(static_cast<uintptr_t>(r->kind()));
    }
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return nullptr;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  if (!plat__dcof(hdc)) {
    plat__setlasterror(ERROR_INVALID_HANDLE);
    return 0;
  }
  int32_t w, h;
  plat__screensize(w, h);
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Pixels / 96 * 25.4 in whole numbers, where adding 480 (half of 960) rounds to the nearest:
    // 1920 pixels give 508 and 1080 give 286.
    case HORZSIZE: return static_cast<int>((int64_t(w) * 254 + 480) / 960);  // millimetres at 96 dpi
    case VERTSIZE: return static_cast<int>((int64_t(h) * 254 + 480) / 960);
    case HORZRES:
    case DESKTOPHORZRES: return w;
    case VERTRES:
    case DESKTOPVERTRES: return h;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    default: return 0;
  }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // Only 24 bits are kept, so a colour stored here can never be mistaken for CLR_INVALID, the
  // failure answer, when a later call returns it.
  return swapdcfield(hdc, &plat__dc::textcolor, color & 0xFFFFFF, COLORREF(CLR_INVALID));
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return swapdcfield(hdc, &plat__dc::bkcolor, color & 0xFFFFFF, COLORREF(CLR_INVALID));
}

int SetBkMode(HDC hdc, int mode) {
  // 0 can serve as the failure answer because neither accepted mode is 0.
  return swapdcfield(hdc, &plat__dc::bkmode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int SetMapMode(HDC hdc, int iMode) {
  return swapdcfield(hdc, &plat__dc::mapmode, iMode, 0, iMode >= MM_TEXT && iMode <= MM_ANISOTROPIC);
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto dc = plat__dcorerror(hdc);
  if (!dc) return FALSE;
  // Written before the checks below, so the caller gets the current extents even when the call
  // then changes nothing or fails.
  if (lpsz) *lpsz = dc->viewportext;
  // Fixed mapping modes ignore viewport extents.
  if (dc->mapmode != MM_ISOTROPIC && dc->mapmode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) {
    plat__setlasterror(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dc->viewportext = SIZE{x, y};
  return TRUE;
}

BOOL GdiFlush(void) { return TRUE; }  // drawing is done when each call returns

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  // Checks the operation and destination first, then takes the cheapest way that fits: a plain
  // fill, whole rows for unscaled copies, or a column table and a row loop for the rest. Source
  // pixels outside the source surface leave their destination pixels as they were.
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dst = plat__dcorerror(hdcDest);
    if (!dst) return FALSE;
    // Only these two operations read a source. For BLACKNESS and WHITENESS `hdcSrc` is never
    // looked at, so it may be null.
    bool needsrc = rop == SRCCOPY || rop == NOTSRCCOPY;
    if (!needsrc && rop != BLACKNESS && rop != WHITENESS) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    plat__surface ds;
    // Every pixel the copy may change lies inside the destination rectangle.
    const RECT dr{(LONG)std::min<int64_t>(xDest, (int64_t)xDest + wDest),
                  (LONG)std::min<int64_t>(yDest, (int64_t)yDest + hDest),
                  (LONG)std::max<int64_t>(xDest, (int64_t)xDest + wDest),
                  (LONG)std::max<int64_t>(yDest, (int64_t)yDest + hDest)};
    if (!dst->target(ds, &dr)) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    if (wDest == 0 || hDest == 0) return TRUE;
    if (!needsrc) {
      plat__dcfill(*dst, ds, dr, rop == BLACKNESS ? 0 : 0xFFFFFF);
      return TRUE;
    }
    auto src = plat__dcorerror(hdcSrc);
    if (!src) return FALSE;
    if (wSrc == 0 || hSrc == 0) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    plat__surface ss;
    std::vector<uint32_t> screen;
    // When screenpart steps in, it also moves xSrc and ySrc, so the code below treats the screen
    // like any other surface. `screen` is declared out here because `ss` points into it until the
    // copy ends.
    if (!src->source(ss)) {
      // The screen DC copies from the real screen where the display lets it be read; the portion
      // of the source rectangle outside the screen copies nothing.
      if (src->kind != plat__dckind::screen || !screenpart(xSrc, ySrc, wSrc, hSrc, screen, ss)) {
        plat__setlasterror(ERROR_NOT_SUPPORTED);
        return FALSE;
      }
    }
    // Unscaled copies of 24- and 32-bit pixels into a 32-bit surface (what a window presents):
    // whole rows inside the destination, the source and a clip rectangle.
    if (rop == SRCCOPY && wDest == wSrc && hDest == hSrc && wDest > 0 && hDest > 0 && ds.bpp == 32 &&
        (ss.bpp == 24 || ss.bpp == 32) && ss.bits != ds.bits && (!dst->hasclip || dst->clip.size() <= 1)) {
      // The third bound is where source column 0 lands. With xDest = 10 and xSrc = -5 that is 15,
      // so columns 10 to 14 are left alone. The right and bottom bounds use the end of the source
      // in the same way.
      int64_t x0 = std::max<int64_t>({(int64_t)xDest, 0, (int64_t)xDest - xSrc});
      int64_t y0 = std::max<int64_t>({(int64_t)yDest, 0, (int64_t)yDest - ySrc});
      int64_t x1 = std::min<int64_t>({(int64_t)xDest + wDest, (int64_t)ds.width, (int64_t)xDest - xSrc + ss.width});
      int64_t y1 = std::min<int64_t>({(int64_t)yDest + hDest, (int64_t)ds.height, (int64_t)yDest - ySrc + ss.height});
      if (dst->hasclip) {
        if (dst->clip.empty()) return TRUE;
        const RECT& c = dst->clip[0];
        x0 = std::max<int64_t>(x0, c.left);
        y0 = std::max<int64_t>(y0, c.top);
        x1 = std::min<int64_t>(x1, c.right);
        y1 = std::min<int64_t>(y1, c.bottom);
      }
      const int32_t sb = ss.bpp / 8;
      for (int64_t y = y0; y < y1; ++y) {
        uint8_t* d = ds.bits + ds.stride * y + x0 * 4;
        const uint8_t* p = ss.bits + ss.stride * (y - yDest + ySrc) + (x0 - xDest + xSrc) * sb;
        if (sb == 4) {
          std::memcpy(d, p, static_cast<size_t>(x1 - x0) * 4);
          continue;
        }
        // No alpha in the source: alpha 0. Whole 32-bit stores; the last pixel reads only its
        // own three bytes.
        int64_t n = x1 - x0;
        uint32_t* d32 = reinterpret_cast<uint32_t*>(d);
        int64_t x = 0;
        for (; x + 1 < n; ++x, p += 3) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          // The four bytes read hold one pixel and the first byte of the next; the mask drops that
          // extra byte and leaves alpha 0.
          d32[x] = v & 0xFFFFFFu;
        }
        if (x < n) d32[x] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
      }
      return TRUE;
    }
    // Reading and writing one buffer: read from a snapshot so overlapping copies stay exact.
    std::vector<uint8_t> snapshot;
    if (ss.bits == ds.bits) {
      // The stride is negative when row 0 lies last in memory. The snapshot stores row 0 first
      // whatever the source order, hence the positive stride given to `ss` afterwards.
      intptr_t astride = ss.stride < 0 ? -ss.stride : ss.stride;
      snapshot.resize(static_cast<size_t>(astride) * ss.height);
      for (int32_t y = 0; y < ss.height; ++y)
        std::memcpy(snapshot.data() + astride * y, ss.bits + ss.stride * y, static_cast<size_t>(astride));
      ss.bits = snapshot.data();
      ss.stride = astride;
    }
    // Columns: destination x and source x for every destination pixel inside the surface.
    std::vector<std::pair<int32_t, int32_t>> cols;
    int64_t ilo, ihi;
    // The column mapping is the same for each row, so its division is done once per column here
    // instead of once per pixel.
    visiblerange(xDest, wDest, ds.width, ilo, ihi);
    for (int64_t i = ilo; i < ihi; ++i) {
      int64_t dx;
      int64_t sx = stretchmap(i, xDest, wDest, xSrc, wSrc, dx);
      if (sx < 0 || sx >= ss.width) continue;
      cols.emplace_back(static_cast<int32_t>(dx), static_cast<int32_t>(sx));
    }
    if (cols.empty()) return TRUE;
    // Equal depths of 24 or 32 bits let pixels be copied as raw bytes, alpha included. NOTSRCCOPY
    // has to change the values, so it takes the slower loop.
    bool samefmt = ds.bpp == ss.bpp && ds.bpp >= 24 && rop == SRCCOPY;
    int32_t bytes = ds.bpp / 8;
    int64_t jlo, jhi;
    visiblerange(yDest, hDest, ds.height, jlo, jhi);
    for (int64_t j = jlo; j < jhi; ++j) {
      int64_t dy;
      int64_t sy = stretchmap(j, yDest, hDest, ySrc, hSrc, dy);
      if (sy < 0 || sy >= ss.height) continue;
      int32_t y = static_cast<int32_t>(dy), syy = static_cast<int32_t>(sy);
      if (samefmt && !dst->hasclip) {
        uint8_t* drow = ds.bits + ds.stride * y;
        const uint8_t* srow = ss.bits + ss.stride * syy;
        for (const auto& c : cols) std::memcpy(drow + c.first * bytes, srow + c.second * bytes, static_cast<size_t>(bytes));
        continue;
      }
      for (const auto& c : cols) {
        if (!plat__dcclipped(*dst, c.first, y)) continue;
        uint32_t v = plat__surfaceget(ss, c.second, syy);
        // A 32-bit source has an alpha byte of its own, which is carried over unchanged.
        if (ds.bpp == 32 && ss.bpp == 32 && rop == SRCCOPY) {
          plat__surfaceset(ds, c.first, y, v);
          continue;
        }
        v &= 0xFFFFFF;  // pixels GDI writes from a source without alpha get alpha 0
        // Inverted after the mask, over the colour bits only, so alpha stays 0: 0x123456 becomes
        // 0xEDCBA9.
        if (rop == NOTSRCCOPY) v ^= 0xFFFFFF;
        plat__surfaceset(ds, c.first, y, v);
      }
    }
    return TRUE;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // Equal source and destination extents make the stretch an exact copy, and positive sizes can
  // take the whole-row way.
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  // Works in two ways: without `lpvBits` it only describes the bitmap or computes a size in the
  // header, and `start` and `cLines` are ignored; with it, rows are converted to the 24- or 32-bit
  // format the header asks for. `hdc` may be null, but a handle that is given must be valid.
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    if (hdc && !plat__dcof(hdc)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return 0;
    }
    auto bm = std::dynamic_pointer_cast<plat__gdibitmap>(plat__gdiobjectof(hbm));
    if (!bm) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    if (!lpvBits) {
      // Asking for the format: fill the header (and the size of the asked format).
      if (h.biBitCount == 0) {
        h.biWidth = bm->width;
        // A negative height is how a DIB header says that its first row is the top one.
        h.biHeight = bm->topdown && bm->dib ? -bm->height : bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = bm->compression;
        h.biSizeImage = static_cast<DWORD>(int64_t(bm->stride) * bm->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return bm->height;
      }
      if (h.biBitCount != 24 && h.biBitCount != 32) {
        plat__setlasterror(ERROR_INVALID_PARAMETER);
        return 0;
      }
      int64_t w = h.biWidth > 0 ? h.biWidth : bm->width;
      int64_t hh = h.biHeight == 0 ? bm->height : (h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
      // The product is taken in 64 bits and capped, so a very large request reads as the largest
      // DWORD rather than wrapping to a small size.
      h.biSizeImage = static_cast<DWORD>(std::min<int64_t>(plat__dibstride(w, h.biBitCount) * hh, UINT32_MAX));
      return bm->height;
    }
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    bool topdown = h.biHeight < 0;
    int64_t dh = topdown ? -int64_t(h.biHeight) : h.biHeight;
    int64_t dstride = plat__dibstride(h.biWidth, h.biBitCount);
    if (start >= dh) return 0;
    int64_t lines = std::min<int64_t>(cLines, dh - start);
    int32_t width = std::min<int32_t>(h.biWidth, bm->width);
    plat__surface s = bm->surface();
    auto* out = static_cast<uint8_t*>(lpvBits);
    int32_t db = h.biBitCount / 8;
    int copied = 0;
    for (int64_t r = 0; r < lines; ++r) {
      int64_t scan = start + r;
      // Scan lines of a bottom-up image count from the bottom: with dh = 100, scan 10 is row 89.
      // Bitmap rows count from the top in both cases.
      int64_t y = topdown ? scan : dh - 1 - scan;
      // Placed by `r`, not `scan`: the first line asked for goes to the start of the buffer,
      // whatever `start` is.
      uint8_t* drow = out + dstride * r;
      // Clears the row padding and the columns beyond the bitmap's width. Rows beyond its height
      // stay zero and are not counted in the answer.
      std::memset(drow, 0, static_cast<size_t>(dstride));
      if (y < 0 || y >= bm->height) continue;
      if (s.bpp == h.biBitCount) {
        std::memcpy(drow, s.bits + s.stride * y, static_cast<size_t>(width) * db);
      } else {
        for (int32_t x = 0; x < width; ++x) {
          uint32_t v = plat__surfaceget(s, x, static_cast<int32_t>(y));
          drow[x * db] = v & 0xFF;
          drow[x * db + 1] = (v >> 8) & 0xFF;
          drow[x * db + 2] = (v >> 16) & 0xFF;
          if (db == 4) drow[x * db + 3] = 0;
        }
      }
      ++copied;
    }
    // The size of the whole image described by the header, not of the lines copied in this call.
    h.biSizeImage = static_cast<DWORD>(std::min<int64_t>(dstride * dh, UINT32_MAX));
    return copied;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace gdi32

namespace user32 {

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  try {
    std::lock_guard<std::recursive_mutex> g(plat__gdilock());
    auto dc = plat__dcorerror(hDC);
    if (!dc) return 0;
    if (!lprc) {
      plat__setlasterror(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // A null result is not yet an error: plat__brushcolor has the last word on whether the handle
    // gives a colour. A hollow brush leaves before `target`, so no change is noted for the window.
    auto b = std::dynamic_pointer_cast<plat__gdibrush>(plat__gdiobjectof(hbr));
    if (b && b->lb.lbStyle == BS_NULL) return 1;  // a hollow brush paints nothing
    COLORREF color;
    if (!plat__brushcolor(hbr, color)) {
      plat__setlasterror(ERROR_INVALID_HANDLE);
      return 0;
    }
    plat__surface s;
    if (!dc->target(s, lprc)) {
      plat__setlasterror(ERROR_NOT_SUPPORTED);
      return 0;
    }
    // `lprc` may reach beyond the surface; plat__dcfill cuts it and applies the clip region.
    plat__dcfill(*dc, s, *lprc, color);
    return 1;
  } catch (...) {
    plat__setlasterror(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace user32

// Runs while the program's static objects are set up, which puts the functions in the export
// registry without anyone calling into this code. The comma operator makes both registrations run
// and leaves `reg` at 0. FillRect is registered under user32, the rest under gdi32.
static const int reg = (plat__registerexports("gdi32", {
                            PLAT_EXPORT(gdi32, CreateCompatibleDC),
                            PLAT_EXPORT(gdi32, DeleteDC),
                            PLAT_EXPORT(gdi32, CreateICA),
                            PLAT_EXPORT(gdi32, SelectObject),
                            PLAT_EXPORT(gdi32, GetDeviceCaps),
                            PLAT_EXPORT(gdi32, SetTextColor),
                            PLAT_EXPORT(gdi32, SetBkColor),
                            PLAT_EXPORT(gdi32, SetBkMode),
                            PLAT_EXPORT(gdi32, SetMapMode),
                            PLAT_EXPORT(gdi32, SetViewportExtEx),
                            PLAT_EXPORT(gdi32, GdiFlush),
                            PLAT_EXPORT(gdi32, StretchBlt),
                            PLAT_EXPORT(gdi32, BitBlt),
                            PLAT_EXPORT(gdi32, GetDIBits),
                        }),
                        plat__registerexports("user32", {PLAT_EXPORT(user32, FillRect)}), 0);

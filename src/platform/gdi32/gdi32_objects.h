// GDI objects of the layer: bitmaps (DIB sections and compatible bitmaps are our own pixel
// buffers), brushes, fonts, regions and device contexts. Other parts of the layer use these
// types directly: the window code hands out window DCs drawing into a window surface
// (`plat__dcwindow`), the screen DC (`plat__screendc`), brushes (`plat__brushnew`) and the rectangles
// of a region (`plat__regionrects`).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/fonts.h"
#include "platform/core/handles.h"
#include "platform/win32.h"

// A pixel surface: `bits` is the first byte of the TOP row; `stride` is the signed byte distance
// from a row to the row below it (negative for bottom-up storage).
struct plat__surface {
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  intptr_t stride = 0;
  int32_t bpp = 0;
  const RGBQUAD* colors = nullptr;  // colour table of 1-, 4- and 8-bit surfaces
  int32_t ncolors = 0;
  bool rgb565 = false;  // 16-bit surfaces: 5-6-5 instead of 5-5-5
};

// Common base of every GDI object in the handle table.
struct plat__gdiobject : plat__object {
  bool stock = false;  // stock objects are never deleted
  virtual int32_t objtype() const = 0;
};

struct plat__gdibitmap : plat__gdiobject {
  int32_t width = 1;
  int32_t height = 1;
  int32_t bpp = 1;
  int32_t stride = 4;  // bytes per stored row, a multiple of 4
  bool topdown = false;
  bool dib = false;  // made by CreateDIBSection: its bits pointer was handed out
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> colors;
  uint8_t* buffer = nullptr;  // zero-filled, stride * height bytes; fixed for the bitmap's life
  size_t mapped = 0;          // bytes of a buffer mapped on its own (large ones), 0 when allocated
  uintptr_t selectedin = 0;   // DC holding it, 0 when none
  ~plat__gdibitmap() override;
  int32_t objtype() const override { return OBJ_BITMAP; }
  plat__surface surface() const;
};

struct plat__gdibrush : plat__gdiobject {
  LOGBRUSH lb{BS_SOLID, 0, 0};
  int32_t objtype() const override { return OBJ_BRUSH; }
};

struct plat__gdifont : plat__gdiobject {
  LOGFONTA lf{};
  std::shared_ptr<plat__font> font;  // null when no face could be loaded
  int32_t objtype() const override { return OBJ_FONT; }
};

struct plat__gdiregion : plat__gdiobject {
  std::vector<RECT> rects;  // disjoint, right and bottom exclusive
  RECT box{0, 0, 0, 0};
  int32_t objtype() const override { return OBJ_REGION; }
  int32_t kind() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
};

enum class plat__dckind { memory, screen, info, window };

struct plat__dc : plat__object {
  plat__dckind kind = plat__dckind::memory;
  bool persistent = false;  // the shared screen DC: DeleteDC refuses it
  std::shared_ptr<plat__gdibitmap> bitmap;
  uintptr_t bitmaph = 0;
  std::shared_ptr<plat__gdifont> font;
  uintptr_t fonth = 0;
  std::shared_ptr<plat__gdibrush> brush;
  uintptr_t brushh = 0;
  bool hasclip = false;
  std::vector<RECT> clip;  // clip region in device pixels, when hasclip
  COLORREF textcolor = 0;
  COLORREF bkcolor = 0xFFFFFF;
  int32_t bkmode = OPAQUE;
  int32_t mapmode = MM_TEXT;
  SIZE viewportext{1, 1};
  HWND window = nullptr;
  std::function<bool(plat__surface&)> windowsurface;  // window DCs: the surface to draw into
  // What drawing on a window DC may have changed, so that only that is presented: the bounds each
  // drawing call named, or everything when a call named none.
  mutable bool drewall = false;
  mutable std::vector<RECT> drawn;
  // The surface drawing goes to; false when the DC has none (screen and information contexts).
  // `bounds`, when given, holds every pixel the call may change.
  bool target(plat__surface& out, const RECT* bounds = nullptr) const;
  // The surface to read from (nothing is marked as drawn).
  bool source(plat__surface& out) const;
};

// One lock for GDI object state; every gdi32 entry point holds it.
std::recursive_mutex& plat__gdilock();

// The DC or GDI object behind a handle, or null.
std::shared_ptr<plat__dc> plat__dcof(HDC h);
// plat__dcof for a handle a caller passed: an unknown one sets ERROR_INVALID_HANDLE.
std::shared_ptr<plat__dc> plat__dcorerror(HDC h);
std::shared_ptr<plat__gdiobject> plat__gdiobjectof(HGDIOBJ h);

// The shared screen DC that GetDC(0) hands out; ReleaseDC leaves it alive.
HDC plat__screendc();
// A DC drawing into a window's surface (BeginPaint, GetDC of a window); free it with plat__dcfree.
HDC plat__dcwindow(HWND hwnd, std::function<bool(plat__surface&)> surface);
bool plat__dcfree(HDC dc);
// A solid brush object (GetSysColorBrush and friends).
HBRUSH plat__brushnew(COLORREF color);
// Colour of a brush handle: a brush object, or a system colour index + 1 as FillRect allows.
bool plat__brushcolor(HBRUSH brush, COLORREF& out);
// Rectangles and bounding box of a region (SetWindowRgn); false for an unknown handle.
bool plat__regionrects(HRGN rgn, std::vector<RECT>& rects, RECT& box);
// Reads a rectangle of the real screen as top-down 0x00RRGGBB pixels (w x h, the rectangle inside
// the screen); false when the screen cannot be read. Installed by the windowing part of the layer
// where the display allows it; without it the screen DC has nothing to copy from.
typedef bool (*plat__screenreader)(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint32_t>& pixels);
void plat__setscreenreader(plat__screenreader fn);
// Screen size reported by GetDeviceCaps (SDL's desktop when video is up, else 1920 x 1080).
void plat__screensize(int32_t& width, int32_t& height);
// A new handle for a GDI object, 0 on failure.
uintptr_t plat__gdiadd(std::shared_ptr<plat__gdiobject> obj);
// A zero-filled bitmap (rows `topdown` or bottom-up); null with the last error set when too big.
std::shared_ptr<plat__gdibitmap> plat__bitmapalloc(int64_t width, int64_t height, int32_t bpp, bool topdown);
// The 1 x 1 monochrome bitmap every new memory DC starts with, and its handle.
std::shared_ptr<plat__gdibitmap> plat__stockbitmap(uintptr_t& handle);
// A font object for a LOGFONTA (its face resolved and sized; `font` null when nothing loads).
std::shared_ptr<plat__gdifont> plat__fontobject(const LOGFONTA& lf);
// Row stride of a DIB: width * bpp bits rounded up to whole 32-bit words, in 64 bits.
int64_t plat__dibstride(int64_t width, int64_t bpp);

// Pixel access on any surface, as 0xAARRGGBB values (alpha 0 for surfaces without it).
uint32_t plat__surfaceget(const plat__surface& s, int32_t x, int32_t y);
void plat__surfaceset(const plat__surface& s, int32_t x, int32_t y, uint32_t argb);
// Whether a pixel lies inside a DC's clip region (always true without one).
bool plat__dcclipped(const plat__dc& dc, int32_t x, int32_t y);
// Fills a rectangle (clipped to the surface and the DC's clip region) with a colour.
void plat__dcfill(const plat__dc& dc, const plat__surface& s, RECT r, COLORREF color);

namespace gdi32 {
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
HBRUSH CreateSolidBrush(COLORREF color);
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
HGDIOBJ GetStockObject(int i);
BOOL DeleteObject(HGDIOBJ ho);
int GetObjectA(HANDLE h, int c, LPVOID pv);
}  // namespace gdi32

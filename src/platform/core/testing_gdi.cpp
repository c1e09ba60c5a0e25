/*
 * Lets tests look behind GDI handles. Each call holds the GDI lock from the handle lookup to the
 * end of the read, so the object cannot be changed meanwhile by code that takes the same lock.
 */
#include "platform/core/testing_gdi.h"

#include "platform/gdi32/gdi32_objects.h"

namespace {

void readsurface(const plat__surface& s, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  width = s.width;
  height = s.height;
  // Widened before multiplying, so the product is not computed in 32 bits.
  pixels.resize(static_cast<size_t>(s.width) * s.height);
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) pixels[static_cast<size_t>(y) * s.width + x] = plat__surfaceget(s, x, y);
}

}  // namespace

bool plat__testbitmappixels(HBITMAP bm, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  // The cast gives null for a handle of another kind, and the outputs then stay untouched.
  auto b = std::dynamic_pointer_cast<plat__gdibitmap>(plat__gdiobjectof(bm));
  if (!b) return false;
  readsurface(b->surface(), pixels, width, height);
  return true;
}

bool plat__testdcpixels(HDC dc, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto d = plat__dcof(dc);
  plat__surface s;
  if (!d || !d->source(s)) return false;
  readsurface(s, pixels, width, height);
  return true;
}

std::string plat__testfontfamily(HFONT font) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto f = std::dynamic_pointer_cast<plat__gdifont>(plat__gdiobjectof(font));
  // A font object without a resolved face also answers with an empty string.
  return f && f->font ? plat__fontfamily(*f->font) : std::string();
}

std::string plat__testfontfile(HFONT font) {
  std::lock_guard<std::recursive_mutex> g(plat__gdilock());
  auto f = std::dynamic_pointer_cast<plat__gdifont>(plat__gdiobjectof(font));
  return f && f->font ? plat__fontfile(*f->font) : std::string();
}

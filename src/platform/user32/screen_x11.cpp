// The real screen for the screen DC: on the x11 video driver the layer reads the root window's
// pixels over a connection of its own (what other programs show, our own windows included). On
// any other driver, or without a display, the screen cannot be read and the screen DC has nothing
// to copy from.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/sdl.h"
#include "platform/gdi32/gdi32_objects.h"
#include "platform/user32/x11own.h"

namespace {

std::mutex g_lock;
Display* g_dpy = nullptr;
bool g_tried = false;
XErrorHandler g_preverror = nullptr;

// A failed request on the layer's own connection is answered as "not read"; errors of other
// connections go to the handler that was there before.
int onerror(Display* d, XErrorEvent* e) {
  if (d && d == g_dpy) return 0;
  return g_preverror ? g_preverror(d, e) : 0;
}

}  // namespace

std::mutex& plat__x11ownlock() { return g_lock; }

Display* plat__x11own() {
  if (g_dpy || g_tried) return g_dpy;
  if (!plat__sdlvideoup()) return nullptr;  // decided once video runs
  g_tried = true;
  const char* drv = SDL_GetCurrentVideoDriver();
  if (!drv || std::strcmp(drv, "x11") != 0) return nullptr;
  g_dpy = XOpenDisplay(nullptr);
  if (g_dpy) g_preverror = XSetErrorHandler(onerror);
  return g_dpy;
}

namespace {

// The shift that brings a channel mask's top bit to bit 7, and its width.
void maskshift(unsigned long mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
}

uint32_t channel(unsigned long pixel, unsigned long mask) {
  int shift = 0, bits = 0;
  maskshift(mask, shift, bits);
  if (bits == 0) return 0;
  uint32_t v = (uint32_t)((pixel & mask) >> shift);
  if (bits >= 8) return v >> (bits - 8);
  return (v << (8 - bits)) | (v >> (2 * bits >= 8 ? 2 * bits - 8 : 0));
}

bool readscreen(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint32_t>& pixels) {
  std::lock_guard<std::mutex> g(plat__x11ownlock());
  Display* d = plat__x11own();
  if (!d || w < 1 || h < 1) return false;
  Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, root, &a)) return false;
  if (x < 0 || y < 0 || (int64_t)x + w > a.width || (int64_t)y + h > a.height) return false;
  XImage* im = XGetImage(d, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!im) return false;
  bool ok = false;
  try {
    pixels.assign((size_t)w * (size_t)h, 0);
    const bool direct = im->bits_per_pixel == 32 && im->red_mask == 0xFF0000 && im->green_mask == 0xFF00 &&
                        im->blue_mask == 0xFF && im->byte_order == LSBFirst;
    for (int32_t r = 0; r < h; ++r) {
      uint32_t* out = pixels.data() + (size_t)r * (size_t)w;
      if (direct) {
        std::memcpy(out, im->data + (size_t)r * (size_t)im->bytes_per_line, (size_t)w * 4);
        for (int32_t c = 0; c < w; ++c) out[c] &= 0xFFFFFF;
        continue;
      }
      for (int32_t c = 0; c < w; ++c) {
        const unsigned long p = XGetPixel(im, c, r);
        out[c] = channel(p, im->red_mask) << 16 | channel(p, im->green_mask) << 8 | channel(p, im->blue_mask);
      }
    }
    ok = true;
  } catch (...) {
    ok = false;
  }
  XDestroyImage(im);
  return ok;
}

const int setup = (plat__setscreenreader(&readscreen), 0);

}  // namespace

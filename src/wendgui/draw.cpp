// The GUI's use of the drawing engine.
#include "wendgui/draw.h"

#include <algorithm>
#include <cstring>

#include "wendfast/wendfast.h"
#include "wendgui/system.h"
#include "wendimg/image.h"
#include "wendroot/fastvars.h"

namespace {

// A window system is a surface: its back buffer at the client size, with its window mask.
bool windowsurface(tobjectex* o, tfastwindowsurface& out) {
  // Answers false for an object that is not a window system and for one whose back buffer does not
  // exist yet; `out` is then left as it was.
  auto* s = dynamic_cast<tbasicsystem*>(o);
  if (!s || !s->backbuffer1) return false;
  out.backbuffer = s->backbuffer1;
  // The reported size is at least 1 by 1, even while the client area has a width or height of
  // zero.
  out.clientwidth = std::max(s->clientwidth, 1);
  out.clientheight = std::max(s->clientheight, 1);
  out.mask = s->mask;
  return true;
}

// Stores the caller's selection before switching. Each use is paired with `fd__setselect(saved)`,
// so drawing already under way on another context carries on there.
void selectsaved(int32_t handle, trovovizacontext*& saved) {
  fd__getselect(saved);
  fd__select(handle);
}

uint8_t channel(int32_t c, int shift) { return (uint8_t)((c >> shift) & 0xFF); }

// Weighs each 8-bit channel by its step: from 0 to 255 with n = 3, the steps k = 0, 1, 2 give 0,
// 127, 255. The early return for n <= 1 also keeps the division by n - 1 away from zero. k must
// stay within 0 to n - 1.
int32_t mix(int32_t a, int32_t b, int32_t k, int32_t n) {
  if (n <= 1) return a;
  int32_t r = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t v = (channel(a, shift) * (n - 1 - k) + channel(b, shift) * k) / (n - 1);
    r |= v << shift;
  }
  return r;
}

}  // namespace

void gui__bindwindowsurfaces() { fd__setwindowsurfaceproc(&windowsurface); }

void gui__makecontexts(tbasicsystem* s) {
  gui__bindwindowsurfaces();
  s->ctxwindow = fd__create();
  s->ctxcorner = fd__create();
  s->ctxpaint = fd__create();
  s->ctxcompose = fd__create();
}

void gui__freecontexts(tbasicsystem* s) {
  fd__forget(s);
  fd__freeandnil(s->ctxwindow);
  fd__freeandnil(s->ctxcorner);
  fd__freeandnil(s->ctxpaint);
  fd__freeandnil(s->ctxcompose);
}

void gui__setupcontexts(tbasicsystem* s) {
  trovovizacontext* saved = nullptr;
  fd__getselect(saved);
  fd__select(s->ctxwindow);
  fd__reset();
  // The buffer is chosen at this call; changing `composing` later does not by itself rebind the
  // context.
  fd__setsurface(90, s->composing ? (tobjectex*)s->backbuffer2 : (tobjectex*)s->backbuffer1);
  for (int32_t h : {s->ctxcorner, s->ctxpaint}) {
    fd__select(h);
    fd__reset();
    fd__corner(60);
    // These two contexts get the window system itself rather than a buffer, so the engine reaches
    // the back buffer through `windowsurface`.
    fd__setsurface(90, s);
    fd__setmask(s);
  }
  fd__setselect(saved);
}

void gui__cornerpush(tbasicsystem* s, int32_t shape, int32_t set, const tarea& clip, const tarea& area) {
  trovovizacontext* saved = nullptr;
  selectsaved(s->ctxcorner, saved);
  fd__corner(shape);
  fd__corner(set);
  fd__setrect(41, clip);
  fd__setrect(40, area);
  // Op 100 here is answered by op 103 in `gui__cornerpop` on the same context, so pushes and pops
  // must balance.
  fd__op(100);
  fd__setselect(saved);
}

void gui__cornerpop(tbasicsystem* s) {
  trovovizacontext* saved = nullptr;
  selectsaved(s->ctxcorner, saved);
  fd__op(103);
  fd__setselect(saved);
}

// Leaves the paint context selected, unlike the corner calls, which put the caller's selection
// back.
void gui__selectpaint(tbasicsystem* s, const tarea& clip, const tarea& area, int32_t maskvalue) {
  fd__select(s->ctxpaint);
  fd__setrect(41, clip);
  fd__setrect(40, area);
  fd__setint(29, maskvalue);
}

void gui__paintfill(tbasicsystem* s, const tarea& a, int32_t color) {
  fd__select(s->ctxpaint);
  // The clip comes from the context, so `gui__selectpaint` must have set it first. The area is
  // overwritten and stays at `a` after the fill.
  trovovizacontext& c = fd__current();
  tarea clip{c.dest.clipleft, c.dest.cliptop, c.dest.clipright, c.dest.clipbottom};
  fd__setrect(41, clip);
  fd__setrect(40, a);
  fd__setint(25, color);
  fd__setint(7, 255);  // opaque, whatever opacity text drawn before left in the context
  fd__op(105);
}

// A frame `width` pixels wide whose rings step evenly from color1 (outside) to color2 (inside).
void gui__paintframe(tbasicsystem* s, const tarea& a, int32_t width, int32_t color1, int32_t color2) {
  fd__select(s->ctxpaint);
  for (int32_t k = 0; k < width; ++k) {
    tarea r{a.left + k, a.top + k, a.right - k, a.bottom - k};
    // Edges are inclusive. On an area from 0 to 4, ring 2 is the single pixel 2..2 and ring 3
    // would be 3..1, so drawing ends there, before color2 is reached if the frame is wider.
    if (r.right < r.left || r.bottom < r.top) break;
    int32_t col = mix(color1, color2, k, width);
    gui__paintfill(s, tarea{r.left, r.top, r.right, r.top}, col);
    gui__paintfill(s, tarea{r.left, r.bottom, r.right, r.bottom}, col);
    gui__paintfill(s, tarea{r.left, r.top, r.left, r.bottom}, col);
    gui__paintfill(s, tarea{r.right, r.top, r.right, r.bottom}, col);
  }
}

void gui__copytocache(tbasicsystem* s) {
  // Rows are copied as raw bytes, so both buffers need the same bit depth; otherwise the cache
  // keeps its old content.
  if (!s->cache || !s->backbuffer1 || s->cache->bits != s->backbuffer1->bits) return;
  int32_t h = std::min(s->cache->height, s->backbuffer1->height);
  int32_t bytes = std::min(s->cache->width, s->backbuffer1->width) * s->backbuffer1->bits / 8;
  for (int32_t y = 0; y < h; ++y) std::memcpy(s->cache->row(y), s->backbuffer1->rowat(y), (size_t)bytes);
}

void gui__countframe() { fd__framecount(); }

// Drawing contexts: reset, surface and mask binding, rectangles, registers and modes.
#include "wendfast/context.h"

#include <limits>
#include <typeinfo>

#include "wendfast/corner.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendroot/fastvars.h"

namespace {

// Holds the state that drawing works from: each context binds a destination, a source and a mask,
// and keeps clips, areas, colours and modes beside them. Numeric codes choose what a call changes,
// always in the context fd__current returns. Binding comes first, since rectangles given to an
// unbound surface are ignored and a new binding resets clip and area to the whole surface.
// Rectangles then pass through fd__setarea to fd__clipstate, which sorts the area into inside,
// partly or outside the clip. This hook lets an object that is no image supply a back buffer or a
// mask.
fd__windowsurfaceproc windowproc = nullptr;

constexpr int64_t i32min = std::numeric_limits<int32_t>::min();
constexpr int64_t i32max = std::numeric_limits<int32_t>::max();

int32_t clamp32(int64_t v) { return static_cast<int32_t>(v < i32min ? i32min : v > i32max ? i32max : v); }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A saved clip or area belongs to the binding it was saved on: restored on another surface it
// could name rows the surface does not have.
void unbind(trovovizasurface& s) {
  s.bound = false;
  s.savedclip = false;
  s.savedarea = false;
  s.bits = 0;
  s.rows = nullptr;
  s.object = nullptr;
  s.owner = nullptr;
  s.kind = fd__surfnone;
  s.width = s.height = 0;
}

void unbindmask(trovovizacontext& c) {
  c.maskrows = nullptr;
  c.maskvalue = -1;
  c.maskobject = nullptr;
  c.maskkind = fd__masknone;
  c.maskwidth = c.maskheight = 0;
}

// What an object can be bound as, by its class: an RLE image, an image, or neither (a window
// system, say). The answer depends on the class alone, so it is kept for the last few classes
// asked: the window's contexts bind the window system three times a frame, and each time the
// casts that find it is no image cost more than the binding.
enum : uint8_t { classrle = 1, classimage = 2, classother = 3 };
// obj must not be null, since typeid reads its class. Each thread remembers four classes of its
// own, so no lock is needed; a fifth overwrites the oldest entry, which only costs its casts
// again.
uint8_t classof(tobjectex* obj) {
  constexpr int32_t kept = 4;
  thread_local const std::type_info* types[kept] = {};
  thread_local uint8_t kinds[kept] = {};
  thread_local int32_t next = 0;
  const std::type_info* t = &typeid(*obj);
  for (int32_t i = 0; i < kept; ++i)
    if (types[i] == t) return kinds[i];
  const uint8_t k = dynamic_cast<trlebase*>(obj) ? classrle : img__asimage(obj) ? classimage : classother;
  types[next] = t;
  kinds[next] = k;
  next = (next + 1) % kept;
  return k;
}

// An image of 24 or 32 bits with a size, as img__getinfocolor tells it, without finding the image
// in the object again.
bool colourimage(const timagebase* im, int32_t& bits, int32_t& w, int32_t& h) {
  bits = im->bits;
  w = im->width;
  h = im->height;
  return (bits == 24 || bits == 32) && w > 0 && h > 0;
}

void bind(trovovizasurface& s, tobjectex* obj) {
  unbind(s);
  if (!obj) return;
  int32_t bits = 0, w = 0, h = 0;
  tfastwindowsurface ws;
  const uint8_t k = classof(obj);
  if (trlebase* r = k == classrle ? dynamic_cast<trlebase*>(obj) : nullptr) {
    const int32_t rb = r->rlebits();
    if (rb != 6 && rb != 8 && rb != 32) return;
    s.kind = rb == 6 ? fd__surfrle6 : rb == 8 ? fd__surfrle8 : fd__surfrle32;
    s.bits = rb == 32 ? 32 : 8;
    s.width = r->width;
    s.height = r->height;
    s.object = s.owner = obj;
  } else if (timagebase* im = k == classimage ? img__asimage(obj) : nullptr; im && colourimage(im, bits, w, h)) {
    if (!im->rows8) return;
    s.kind = fd__surfimage;
    s.bits = bits;
    s.width = w;
    s.height = h;
    s.rows = im->rows8;
    s.object = s.owner = obj;
  } else if (windowproc && windowproc(obj, ws) && ws.backbuffer && colourimage(ws.backbuffer, bits, w, h) &&
             ws.backbuffer->rows8) {
    s.kind = fd__surfimage;
    s.bits = bits;
    // Only the part shared by the back buffer and the client area is bound: a 1920 x 1080 buffer
    // with an 800 x 600 client gives 800 x 600.
    s.width = w < ws.clientwidth ? w : ws.clientwidth;
    s.height = h < ws.clientheight ? h : ws.clientheight;
    s.rows = ws.backbuffer->rows8;
    // object is what holds the pixels and owner is what the caller bound; fd__forget looks for
    // both.
    s.object = ws.backbuffer;
    s.owner = obj;
  } else {
    return;
  }
  if (s.width < 1 || s.height < 1 || s.bits < 1 || (s.kind == fd__surfimage ? !s.rows : !s.object)) {
    unbind(s);
    return;
  }
  // bound and the clip must stand before fd__setarea runs, because fd__clipstate skips an unbound
  // surface and judges the area against the clip.
  s.bound = true;
  s.clipleft = s.cliptop = 0;
  s.clipright = s.width - 1;
  s.clipbottom = s.height - 1;
  fd__setarea(s, 0, 0, s.width - 1, s.height - 1);
}

// Edges are inclusive and end up within the surface, with at least one column and one row left: on
// a width of 100, 150 to 200 becomes 99 to 99. The area's state is not judged again here, so set
// the clip before the area.
void setclip(trovovizasurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (!s.bound) return;
  s.clipleft = clampi(clamp32(left), 0, s.width - 1);
  s.clipright = clamp32(right) > s.width - 1 ? s.width - 1 : clamp32(right);
  if (s.clipright < s.clipleft) s.clipright = s.clipleft;
  s.cliptop = clampi(clamp32(top), 0, s.height - 1);
  s.clipbottom = clamp32(bottom) > s.height - 1 ? s.height - 1 : clamp32(bottom);
  if (s.clipbottom < s.cliptop) s.clipbottom = s.cliptop;
}

void setareabound(trovovizasurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (s.bound) fd__setarea(s, left, top, right, bottom);
}

// Applies a rectangle code; false for an unknown code.
bool rectcode(trovovizacontext& c, int32_t code, int64_t l, int64_t t, int64_t r, int64_t b) {
  switch (code) {
    case 40: setareabound(c.dest, l, t, r, b); return true;
    case 41: setclip(c.dest, l, t, r, b); return true;
    case 43: setareabound(c.source, l, t, r, b); return true;
    case 44: setclip(c.source, l, t, r, b); return true;
    case 46:
      setareabound(c.dest, l, t, r, b);
      setareabound(c.source, l, t, r, b);
      return true;
    case 47:
      setclip(c.dest, l, t, r, b);
      setclip(c.source, l, t, r, b);
      return true;
    default: return false;
  }
}

void moveto(trovovizasurface& s, int32_t x, int32_t y) {
  if (!s.bound) return;
  // The far edges are summed in 64 bits, so an area moved past the 32-bit range reaches
  // fd__setarea unwrapped and is marked as overflowing.
  fd__setarea(s, x, y, int64_t(x) + s.areawidth - 1, int64_t(y) + s.areaheight - 1);
}

void swapareas(trovovizacontext& c) {
  trovovizasurface& d = c.dest;
  trovovizasurface& s = c.source;
  std::swap(d.left, s.left);
  std::swap(d.right, s.right);
  std::swap(d.top, s.top);
  std::swap(d.bottom, s.bottom);
  std::swap(d.areawidth, s.areawidth);
  std::swap(d.areaheight, s.areaheight);
  std::swap(d.state, s.state);
  std::swap(d.areaoverflow, s.areaoverflow);
  // The states travelled with the areas; where the surfaces differ in size, each area is judged
  // again by the clip of the surface it is now on.
  if (d.width != s.width || d.height != s.height) {
    fd__clipstate(d);
    fd__clipstate(s);
  }
}

void choosecorner(trovovizacontext& c, int32_t code) {
  // The context keeps a pointer into what fd__corners returns, not a copy. Code 61 picks by the
  // scale at the time of the call, so a later change of scale needs the code again.
  const tfastcorners& k = fd__corners();
  switch (code) {
    case 60: c.cornershape = &k.none; break;
    case 61: c.cornershape = fd__uiscale() >= 2 ? &k.largemask : &k.smallmask; break;
    case 62: c.cornershape = &k.onepixel; break;
    case 63: c.whichcorners = 0; break;
    case 64: c.whichcorners = 1; break;
    case 65: c.whichcorners = 2; break;
    default: break;
  }
}

uint32_t pixelfromparts(int32_t r, int32_t g, int32_t b, int32_t a) {
  // Blue goes into the lowest byte, then green, red and alpha. Only the low 8 bits of each part
  // count, so 256 becomes 0 and -1 becomes 255. Parts 255, 128, 0, 255 give 0xFFFF8000.
  return (uint32_t(b) & 255) | (uint32_t(g) & 255) << 8 | (uint32_t(r) & 255) << 16 | (uint32_t(a) & 255) << 24;
}

}  // namespace

// ---- Context records ----------------------------------------------------------------------------
trovovizacontext& fd__contextreset(trovovizacontext& c) {
  // Surfaces and mask must be bound again after a reset. fdblockmode and fderrordisplay lie
  // outside the context and keep their values.
  for (trovovizasurface* s : {&c.dest, &c.source, &c.run}) unbind(*s);
  unbindmask(c);
  for (uint32_t& v : c.colour) v = 0xFFFFFFFFu;
  c.param[0] = c.param[1] = c.param[2] = 0;
  c.cornerlevel = -1;
  c.whichcorners = 0;
  c.cornershape = &fd__corners().none;
  c.vflip = c.hflip = false;
  c.opacity = 255;
  c.percent = 100;
  c.font = 0;
  c.effects = 0;
  c.glyphkeep = nullptr;
  c.gradientcount = 0;
  for (int32_t& k : c.gradientkey) k = 0;
  return c;
}

// ---- Surfaces -----------------------------------------------------------------------------------
void fd__setwindowsurfaceproc(fd__windowsurfaceproc proc) { windowproc = proc; }

// Codes 90, 92 and 93 change the destination and go on to fd__checkmask, because a mask must cover
// it; 91 and 94 touch the source alone and return.
void fd__setsurface(int32_t code, tobjectex* object) {
  trovovizacontext& c = fd__current();
  switch (code) {
    case 90: bind(c.dest, object); break;
    case 91: bind(c.source, object); return;
    case 92:
      bind(c.dest, object);
      // The whole record is copied, clip and area included; from then on the two surfaces change
      // independently.
      c.source = c.dest;
      break;
    case 93: c.dest = c.source; break;
    case 94: c.source = c.dest; return;
    default: fd__error(fd__errmismatch, code); return;
  }
  fd__checkmask(c);
}

// The old mask goes first, so a null or unfit object leaves none, and the mask value falls back to
// -1. The value therefore has to be set after the mask.
void fd__setmask(tobjectex* object) {
  trovovizacontext& c = fd__current();
  unbindmask(c);
  if (!object) return;
  int32_t w = 0, h = 0;
  tfastwindowsurface ws;
  if (classof(object) == classimage && img__getinfo8(object, w, h)) {
    timagebase* im = img__asimage(object);
    if (!im || !im->rows8) return;
    c.maskkind = fd__maskimage;
  } else if (windowproc && windowproc(object, ws) && ws.mask && ws.mask->rows) {
    c.maskkind = fd__maskwindow;
  } else {
    return;
  }
  c.maskobject = object;
  fd__checkmask(c);
}

// Asks the object for rows and size again, so a mask resized since it was set is noticed. It must
// be at least as large as a bound destination: for 800 x 600, a mask of 800 x 599 is dropped and
// has to be set anew. With no destination bound, any size from 1 x 1 passes.
void fd__checkmask(trovovizacontext& c) {
  if (c.maskkind == fd__masknone) return;
  uint8_t* const* rows = nullptr;
  int32_t w = 0, h = 0;
  if (c.maskkind == fd__maskimage) {
    timagebase* im = img__asimage(c.maskobject);
    if (im && im->bits == 8 && im->rows8) rows = im->rows8, w = im->width, h = im->height;
  } else {
    tfastwindowsurface ws;
    if (windowproc && windowproc(c.maskobject, ws) && ws.mask && ws.mask->rows)
      rows = ws.mask->rows, w = ws.mask->width, h = ws.mask->height;
  }
  const bool fits = rows && w >= 1 && h >= 1 && (!c.dest.bound || (w >= c.dest.width && h >= c.dest.height));
  if (!fits) {
    unbindmask(c);
    return;
  }
  c.maskrows = rows;
  c.maskwidth = w;
  c.maskheight = h;
}

// Must run before a bound object is freed, or contexts would keep pointers to it and its rows. A
// window system is matched as owner, its back buffer as object.
void fd__forget(tobjectex* object) {
  if (!object) return;
  fd__eachcontext([object](trovovizaobj* o) {
    trovovizacontext& c = o->context;
    for (trovovizasurface* s : {&c.dest, &c.source, &c.run})
      if (s->object == object || s->owner == object) unbind(*s);
    if (c.maskobject == object) unbindmask(c);
  });
}

// ---- Rectangles ---------------------------------------------------------------------------------
void fd__setrect(int32_t code, const tarea& area) {
  if (!rectcode(fd__current(), code, area.left, area.top, area.right, area.bottom)) fd__error(fd__errmismatch, code);
}

void fd__setrectxywh(int32_t code, int32_t left, int32_t top, int32_t width, int32_t height) {
  // Left 10 and width 5 give an inclusive right edge of 14. Width 0 gives 9, an empty area that
  // fd__clipstate calls outside.
  if (!rectcode(fd__current(), code, left, top, int64_t(left) + width - 1, int64_t(top) + height - 1))
    fd__error(fd__errmismatch, code);
}

void fd__setpos(int32_t code, int32_t x, int32_t y) {
  trovovizacontext& c = fd__current();
  switch (code) {
    case 40: moveto(c.dest, x, y); break;
    case 43: moveto(c.source, x, y); break;
    case 46:
      moveto(c.dest, x, y);
      moveto(c.source, x, y);
      break;
    default: fd__error(fd__errmismatch, code);
  }
}

// Width and height are worked out before the edges are narrowed. If any of the six values had to
// be clamped, areaoverflow is set and fd__clipstate calls the area outside: left 2147483640 with
// width 20 needs a right edge of 2147483659, which does not fit.
void fd__setarea(trovovizasurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const int64_t w = right - left + 1, h = bottom - top + 1;
  s.left = clamp32(left);
  s.top = clamp32(top);
  s.right = clamp32(right);
  s.bottom = clamp32(bottom);
  s.areawidth = clamp32(w);
  s.areaheight = clamp32(h);
  s.areaoverflow = s.left != left || s.top != top || s.right != right || s.bottom != bottom || s.areawidth != w ||
                   s.areaheight != h;
  fd__clipstate(s);
}

// Empty and overflowing areas are outside whatever the clip. The test for lying wholly within must
// precede the one for overlap, since an area inside also overlaps. With a clip of 0 to 99 and rows
// that fit, columns 90 to 120 are partly in and 100 to 120 outside.
void fd__clipstate(trovovizasurface& s) {
  if (!s.bound) return;
  if (s.areaoverflow || s.areawidth <= 0 || s.areaheight <= 0 || s.right < s.left || s.bottom < s.top)
    s.state = fd__outside;
  else if (s.left >= s.clipleft && s.right <= s.clipright && s.top >= s.cliptop && s.bottom <= s.clipbottom)
    s.state = fd__inside;
  else if (s.right >= s.clipleft && s.left <= s.clipright && s.bottom >= s.cliptop && s.top <= s.clipbottom)
    s.state = fd__partly;
  else
    s.state = fd__outside;
}

// Trims the area itself: 90 to 120 against a clip of 0 to 99 becomes 90 to 99, width 10. The
// earlier edges are lost unless fd__savearea kept them.
void fd__cliparea(trovovizasurface& s) {
  if (!s.bound) return;
  if (s.left < s.clipleft) s.left = s.clipleft;
  if (s.right > s.clipright) s.right = s.clipright;
  if (s.top < s.cliptop) s.top = s.cliptop;
  if (s.bottom > s.clipbottom) s.bottom = s.clipbottom;
  s.areawidth = clamp32(int64_t(s.right) - s.left + 1);
  s.areaheight = clamp32(int64_t(s.bottom) - s.top + 1);
  s.areaoverflow = false;
  s.state = fd__inside;
}

// There is one level only, so a second save replaces the first.
void fd__saveclip(trovovizasurface& s) {
  if (!s.bound) return;
  s.savedclip = true;
  s.sclipleft = s.clipleft, s.sclipright = s.clipright, s.scliptop = s.cliptop, s.sclipbottom = s.clipbottom;
}

void fd__restoreclip(trovovizasurface& s) {
  // The flag stays set, so one save can be restored repeatedly until unbind clears it.
  if (!s.savedclip) return;
  s.clipleft = s.sclipleft, s.clipright = s.sclipright, s.cliptop = s.scliptop, s.clipbottom = s.sclipbottom;
}

void fd__savearea(trovovizasurface& s) {
  if (!s.bound) return;
  s.savedarea = true;
  s.sleft = s.left, s.sright = s.right, s.stop = s.top, s.sbottom = s.bottom;
  s.sareawidth = s.areawidth, s.sareaheight = s.areaheight, s.sstate = s.state, s.sareaoverflow = s.areaoverflow;
}

// The state returns as it was saved and is not judged against a clip changed in between.
void fd__restorearea(trovovizasurface& s) {
  if (!s.savedarea) return;
  s.left = s.sleft, s.right = s.sright, s.top = s.stop, s.bottom = s.sbottom;
  s.areawidth = s.sareawidth, s.areaheight = s.sareaheight, s.state = s.sstate, s.areaoverflow = s.sareaoverflow;
}

// ---- Registers and modes ------------------------------------------------------------------------
void fd__setint(int32_t code, int32_t value) {
  trovovizacontext& c = fd__current();
  switch (code) {
    case 1: c.vflip = value > 0; break;
    case 2: c.vflip = false; break;
    case 3: c.hflip = false; break;
    case 4: c.hflip = value > 0; break;
    case 5: fdblockmode = value > 0; break;
    case 6: fdblockmode = false; break;
    case 7: c.opacity = clampi(value, 0, 255); break;
    case 8: c.percent = clampi(value, 0, 100); break;
    case 9: c.feather = clampi(value, 0, 4); break;
    case 10: fderrordisplay = value > 0; break;
    case 11: fderrordisplay = false; break;
    case 25:
    case 26:
    case 27:
    // fd__get applies the same swap on the way out, so callers read back the form they passed in.
    case 28: c.colour[code - 25] = static_cast<uint32_t>(rgb__swaprb(value)); break;
    // Without mask rows the value becomes -1, so this has to follow fd__setmask. With a mask, -7
    // becomes -1 and 300 becomes 255.
    case 29: c.maskvalue = !c.maskrows || value < -1 ? -1 : value > 255 ? 255 : value; break;
    case 30: c.font = value; break;
    case 31: c.effects = value; break;
    case 79:
    case 80:
    case 81: c.param[code - 79] = value; break;
    default: fd__error(fd__errmismatch, code);
  }
}

// For settings with a range, a flag picks one of its two ends: opacity 255 or 0, percent 100 or 0,
// feather 4 or 0. Colours, mask value, font and effects count as a mismatch here.
void fd__setbool(int32_t code, bool flag) {
  trovovizacontext& c = fd__current();
  switch (code) {
    case 1: c.vflip = flag; break;
    case 2: c.vflip = false; break;
    case 3: c.hflip = false; break;
    case 4: c.hflip = flag; break;
    case 5: fdblockmode = flag; break;
    case 6: fdblockmode = false; break;
    case 7: c.opacity = flag ? 255 : 0; break;
    case 8: c.percent = flag ? 100 : 0; break;
    case 9: c.feather = flag ? 4 : 0; break;
    case 10: fderrordisplay = flag; break;
    case 11: fderrordisplay = false; break;
    case 79:
    case 80:
    case 81: c.param[code - 79] = flag ? 1 : 0; break;
    default: fd__error(fd__errmismatch, code);
  }
}

// Colours are stored as pixels with blue lowest, while parameters keep the form rgb__makea builds,
// which fd__get returns unswapped.
void fd__setcolorparts(int32_t code, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  trovovizacontext& c = fd__current();
  if (code >= 25 && code <= 28)
    c.colour[code - 25] = pixelfromparts(red, green, blue, alpha);
  else if (code >= 79 && code <= 81)
    c.param[code - 79] = rgb__makea(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                                     static_cast<uint8_t>(alpha));
  else
    fd__error(fd__errmismatch, code);
}

int32_t fd__get(int32_t code) {
  const trovovizacontext& c = fd__current();
  switch (code) {
    case 1: return c.vflip ? 1 : 0;
    // Paired codes each answer whether their own setting holds: with vflip on, code 1 gives 1 and
    // code 2 gives 0.
    case 2: return c.vflip ? 0 : 1;
    case 3: return c.hflip ? 0 : 1;
    case 4: return c.hflip ? 1 : 0;
    case 5: return fdblockmode ? 1 : 0;
    case 6: return fdblockmode ? 0 : 1;
    case 7: return c.opacity;
    case 8: return c.percent;
    case 9: return c.feather;
    case 10: return fderrordisplay ? 1 : 0;
    case 11: return fderrordisplay ? 0 : 1;
    case 20: return fdroutine;
    // unbind leaves the last state in place, so an unbound surface has to be reported as outside
    // here.
    case 21: return c.dest.bound ? c.dest.state : fd__outside;
    case 22: return c.dest.bound ? 1001 : 1000;
    case 23: return c.source.bound ? c.source.state : fd__outside;
    case 24: return c.source.bound ? 1001 : 1000;
    case 25:
    case 26:
    case 27:
    case 28: return rgb__swaprb(static_cast<int32_t>(c.colour[code - 25]));
    case 32: return clamp32(fd__pixeltotal());
    case 79:
    case 80:
    case 81: return c.param[code - 79];
    default: fd__error(fd__errmismatch, code); return 0;
  }
}

void fd__mode(int32_t code) {
  trovovizacontext& c = fd__current();
  switch (code) {
    case 1: c.vflip = true; break;
    case 2: c.vflip = false; break;
    case 3: c.hflip = false; break;
    case 4: c.hflip = true; break;
    case 5: fdblockmode = true; break;
    case 6: fdblockmode = false; break;
    case 7: c.opacity = 255; break;
    case 8: c.percent = 100; break;
    case 9: c.feather = clampi(fd__feather(), 0, 4); break;
    case 10: fderrordisplay = true; break;
    case 11: fderrordisplay = false; break;
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65: choosecorner(c, code); break;
    case 67: fd__saveclip(c.dest); break;
    case 68: fd__restoreclip(c.dest); break;
    case 69: fd__saveclip(c.source); break;
    case 70: fd__restoreclip(c.source); break;
    case 71: fd__savearea(c.dest); break;
    case 72: fd__restorearea(c.dest); break;
    case 73: fd__savearea(c.source); break;
    case 74: fd__restorearea(c.source); break;
    case 75: swapareas(c); break;
    case 76: fd__cliparea(c.dest); break;
    case 77: fd__cliparea(c.source); break;
    case 78:
      // Only flips, opacity and percent go back to their defaults; feather, corners, colours and
      // bindings stay.
      c.vflip = c.hflip = false;
      c.opacity = 255;
      c.percent = 100;
      break;
    default: fd__error(fd__errmismatch, code);
  }
}

void fd__corner(int32_t code) {
  // Any other code is ignored without a report, unlike in fd__mode.
  if (code >= 60 && code <= 65) choosecorner(fd__current(), code);
}

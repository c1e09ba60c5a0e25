// Drawing contexts: the surfaces an op draws into and reads from, their clips and working areas,
// the optional 8-bit mask, colours, op parameters, corner settings, flips, opacity, percent, font
// and text effects; the calls that set them by register code; and the entry rule every op follows.
//
// Codes are small integers: surfaces 90-94, rectangles 40-47, registers 1-32 and 79-81, modes 1-78,
// ops 100-121 (see ops.h). Colours are passed as colour values (red in the low byte) and kept in
// pixel form (blue in the low byte).
#pragma once
#include <cstdint>

#include "wendfast/frame.h"
#include "wendroot/area.h"
#include "wendroot/obj.h"

class tglyphkeep;
class tmask8;
class timagebase;

// Surface kinds.
enum : uint8_t {
  fd__surfnone = 0,
  fd__surfimage = 1,  // an image or a window's back buffer
  fd__surfrle6 = 2,
  fd__surfrle8 = 3,
  fd__surfrle32 = 4,
};

// Clip states.
// A 64-bit coordinate sum brought back into 32 bits, saturating at either end.
inline constexpr int32_t fd__sat32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

inline constexpr int32_t fd__outside = 1000;  // nothing of the area is visible
inline constexpr int32_t fd__inside = 1001;   // the area lies inside the clip
inline constexpr int32_t fd__partly = 1002;   // the area is partly clipped

struct trovovizasurface {
  bool bound = false;
  int32_t bits = 0;
  uint8_t* const* rows = nullptr;  // kind 1: the image's row table
  tobjectex* object = nullptr;     // the bound object (kind 1: the image itself), not owned
  tobjectex* owner = nullptr;      // what was bound: the object, or the window system it belongs to
  uint8_t kind = fd__surfnone;
  int32_t width = 0, height = 0;
  // Clip, inclusive, always inside the surface.
  int32_t clipleft = 0, clipright = 0, cliptop = 0, clipbottom = 0;
  // Working area, inclusive; may lie partly or wholly outside the surface.
  int32_t left = 0, right = 0, top = 0, bottom = 0, areawidth = 0, areaheight = 0;
  bool areaoverflow = false;  // the area's size does not fit 32 bits: always outside
  int32_t state = fd__outside;
  bool savedclip = false;
  int32_t sclipleft = 0, sclipright = 0, scliptop = 0, sclipbottom = 0;
  bool savedarea = false;
  int32_t sleft = 0, sright = 0, stop = 0, sbottom = 0, sareawidth = 0, sareaheight = 0, sstate = fd__outside;
  bool sareaoverflow = false;

  uint8_t* row(int32_t y) const { return rows[y]; }
};

// One corner block: the top-left corner of a shape (the others are its mirror images), up to
// 12 x 12 cells of blue, green, red and a flag (a cell belongs to the record when its flag is set).
struct trovovizacorner {
  int32_t width = 0, height = 0;
  uint8_t cells[12][12][4] = {};
  const trovovizacorner* outline = nullptr;  // the record whose cells are the outline
};

inline constexpr int32_t fd__cornerlevels = 40;

struct trovovizacornerlevel {
  bool active = false;
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  int32_t state = fd__outside;
  trovovizacorner saved[4];  // top-left, top-right, bottom-right, bottom-left
};

inline constexpr int32_t fd__gradientmax = 1152;

// How a mask was bound: an 8-bit image, or a window system's window mask.
enum : uint8_t { fd__masknone = 0, fd__maskimage = 1, fd__maskwindow = 2 };

struct trovovizacontext {
  trovovizasurface dest, source, run;
  // Mask: the row table of an 8-bit mask at least as large as the destination (nil = none) and the
  // value a mask byte must have for a pixel to be drawn (-1 = mask not used).
  uint8_t* const* maskrows = nullptr;
  int32_t maskvalue = -1;
  tobjectex* maskobject = nullptr;  // what the mask was bound from, checked before every op
  uint8_t maskkind = fd__masknone;
  int32_t maskwidth = 0, maskheight = 0;
  // Colours 25-28 in pixel form (blue, green, red, alpha in memory).
  uint32_t colour[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  int32_t param[3] = {0, 0, 0};  // registers 79, 80, 81
  // Corners.
  int32_t cornerlevel = -1;
  int32_t whichcorners = 0;  // 0 all four, 1 the top two, 2 the bottom two
  const trovovizacorner* cornershape = nullptr;
  trovovizacornerlevel* cornerstack = nullptr;  // fd__cornerlevels levels, made with the context
  bool vflip = false, hflip = false;
  int32_t opacity = 255;  // 0..255
  int32_t percent = 100;  // 0..100
  int32_t font = 0;       // font handle
  int32_t effects = 0;    // text-effect bits
  // Gradient table, built from a frame recipe by the gradient code; the key records what it was
  // built from so that an unchanged request reuses it.
  int32_t gradientcount = 0;
  int32_t gradientkey[5] = {0, 0, 0, 0, 0};
  uint32_t gradient[fd__gradientmax] = {};
  int32_t feather = 0;  // 0..4
  tglyphkeep* glyphkeep = nullptr;  // finished glyph draws to reuse (glyphkeep.h); not owned

  uint32_t colour25() const { return colour[0]; }
  uint32_t colour26() const { return colour[1]; }
  uint32_t colour27() const { return colour[2]; }
  uint32_t colour28() const { return colour[3]; }
};

// The object behind a context handle.
class trovovizaobj : public tobjectex {
 public:
  trovovizacontext context;
  int32_t poolindex = -1;  // entry in the context pool, -1 for an unpooled object
  const char* classname() const override { return "trovovizaobj"; }
  void create();
  void destroy() override;
};

// ---- Context records ----------------------------------------------------------------------------
trovovizacontext& fd__contextreset(trovovizacontext& c);

// ---- Surfaces -----------------------------------------------------------------------------------
// 90 destination, 91 source, 92 destination then copied into the source, 93 source record into the
// destination, 94 destination record into the source; other codes: error 1100.
void fd__setsurface(int32_t code, tobjectex* object);
// Binds an 8-bit image or a window system's window mask at least the destination's size; the mask
// value becomes -1 in every case.
void fd__setmask(tobjectex* object);
// Unbinds the object from every context (surfaces and masks). Images call it when they are freed
// or change format; the GUI calls it when a window system goes away.
void fd__forget(tobjectex* object);

// A window system as a surface: its back buffer, the client size and its window mask. The GUI
// installs the routine that answers it; false for any object that is not a window system.
struct tfastwindowsurface {
  timagebase* backbuffer = nullptr;
  int32_t clientwidth = 0, clientheight = 0;
  tmask8* mask = nullptr;
};
typedef bool (*fd__windowsurfaceproc)(tobjectex* object, tfastwindowsurface& out);
void fd__setwindowsurfaceproc(fd__windowsurfaceproc proc);

// ---- Rectangles ---------------------------------------------------------------------------------
// 40 destination area, 41 destination clip, 43 source area, 44 source clip, 46 both areas,
// 47 both clips. The surface must be bound. Setting a clip does not classify the area again.
void fd__setrect(int32_t code, const tarea& area);
void fd__setrectxywh(int32_t code, int32_t left, int32_t top, int32_t width, int32_t height);
// Moves an area keeping its size: 40 destination, 43 source, 46 both.
void fd__setpos(int32_t code, int32_t x, int32_t y);

// ---- Registers and modes ------------------------------------------------------------------------
void fd__setint(int32_t code, int32_t value);
void fd__setbool(int32_t code, bool flag);
void fd__setcolorparts(int32_t code, int32_t red, int32_t green, int32_t blue, int32_t alpha);
int32_t fd__get(int32_t code);
void fd__mode(int32_t code);
// Corner choices 60-65 only; other codes are ignored without an error.
void fd__corner(int32_t code);

// ---- Surface helpers for the ops ----------------------------------------------------------------
// Classifies the area against the clip (bound surfaces only).
void fd__clipstate(trovovizasurface& s);
// Clips the area to the clip; state 1001.
void fd__cliparea(trovovizasurface& s);
void fd__saveclip(trovovizasurface& s);
void fd__restoreclip(trovovizasurface& s);
void fd__savearea(trovovizasurface& s);
void fd__restorearea(trovovizasurface& s);
// Sets an area from 64-bit edges (an area whose size does not fit 32 bits is always outside).
void fd__setarea(trovovizasurface& s, int64_t left, int64_t top, int64_t right, int64_t bottom);
// Checks the bound mask against the destination: the mask is re-read from the object it was bound
// from and unbound (value -1) when it is gone or smaller than the destination. Run before every op.
void fd__checkmask(trovovizacontext& c);

// The usual entry rule: the destination is bound, of kind 1 (run-length images are never drawn
// into), its clip state is not 1000, and, when asked, the opacity is above 0. Bits are tested by
// the routines themselves.
inline bool fd__destready(const trovovizacontext& c, bool needopacity) {
  return c.dest.bound && c.dest.kind == fd__surfimage && c.dest.state != fd__outside &&
         (!needopacity || c.opacity > 0);
}

// Draws on the visible part of the destination area: a partly clipped area is clipped for the
// scope's life and restored afterwards. The area is kept aside by the scope itself, so a caller's
// own saved area (mode 71) is left alone.
class tfastclipscope {
 public:
  explicit tfastclipscope(trovovizasurface& s) : s_(s) {
    if (s_.state == fd__partly) {
      l_ = s_.left, r_ = s_.right, t_ = s_.top, b_ = s_.bottom;
      w_ = s_.areawidth, h_ = s_.areaheight, st_ = s_.state, of_ = s_.areaoverflow;
      fd__cliparea(s_);
      active_ = true;
    }
  }
  ~tfastclipscope() {
    if (!active_) return;
    s_.left = l_, s_.right = r_, s_.top = t_, s_.bottom = b_;
    s_.areawidth = w_, s_.areaheight = h_, s_.state = st_, s_.areaoverflow = of_;
  }
  tfastclipscope(const tfastclipscope&) = delete;
  tfastclipscope& operator=(const tfastclipscope&) = delete;

 private:
  trovovizasurface& s_;
  bool active_ = false;
  bool of_ = false;
  int32_t l_ = 0, r_ = 0, t_ = 0, b_ = 0, w_ = 0, h_ = 0, st_ = 0;
};

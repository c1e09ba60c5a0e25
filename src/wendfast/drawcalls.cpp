// Convenience drawing calls; see drawcalls.h.
#include "wendfast/drawcalls.h"

#include "wendfast/context.h"
#include "wendfast/frame.h"
#include "wendfast/gradient.h"
#include "wendfast/noise.h"
#include "wendfast/ops.h"
#include "wendfast/rle.h"

namespace {

// Code 41 takes the clip and code 40 the destination area; the image calls below set the same two
// codes themselves.
void cliparea(const tarea& clip, const tarea& area) {
  fd__setrect(41, clip);
  fd__setrect(40, area);
}

// Runs the op, between a corner push and pop when the flag is set.
void bracket(int32_t op, int32_t corner1, int32_t corner2, bool corners) {
  // Both shape codes must be chosen before op 100, which uses the selected shape to save the
  // corner pixels. Op 103 paints them back over what the op drew. Push and pop hang on the same
  // flag, so the corner level ends where it began.
  if (corners) {
    fd__corner(corner1);
    fd__corner(corner2);
    fd__op(100);
  }
  fd__op(op);
  if (corners) fd__op(103);
}

// Selects the two codes when the flag is 1, else no shape at all four corners.
void choice(int32_t corner1, int32_t corner2, uint8_t corners) {
  fd__corner(corners == 1 ? corner1 : 60);
  fd__corner(corners == 1 ? corner2 : 63);
}

// Noise needs both the caller's flag and a global level of at least 1. The result is just an
// on/off value; the level itself is not passed on.
int32_t noiseparam(bool noise) { return noise && fd__noiselevel >= 1 ? 1 : 0; }

enum { notrle = 0 };
// The casts also match classes derived from these three, and the first match wins. A null image
// fails every cast and gives notrle.
int32_t rlekind(tobjectex* image) {
  if (dynamic_cast<tbasicrle6*>(image)) return 6;
  if (dynamic_cast<tbasicrle8*>(image)) return 8;
  if (dynamic_cast<tbasicrle32*>(image)) return 32;
  return notrle;
}

// Shared start of the image calls; false for nil.
bool imagestart(const tarea& clip, tobjectex* image, int32_t opacity, int32_t feather, bool hflip, bool vflip) {
  if (!image) return false;
  fd__mode(78);
  fd__setrect(41, clip);
  fd__setrect(40, clip);
  fd__setint(7, opacity);
  fd__setbool(4, hflip);
  fd__setbool(1, vflip);
  fd__setint(9, feather);
  return true;
}

// The run-length kinds: placement in the source area; false for any other image.
bool drawrle(tobjectex* image, int32_t x, int32_t y, int32_t c25, int32_t c26, int32_t c27, int32_t c28) {
  const int32_t kind = rlekind(image);
  if (kind == notrle) return false;
  fd__setsurface(91, image);
  fd__setpos(43, x, y);
  if (kind == 6) {
    fd__setint(25, c25);
    fd__setint(26, c26);
    fd__setint(27, c27);
    fd__setint(28, c28);
    fd__op(114);
  } else if (kind == 8) {
    fd__setint(25, c25);
    fd__op(115);
  } else {
    fd__op(116);
  }
  return true;
}

}  // namespace

void fd__drawhighlight(const tarea& clip, const tarea& area) {
  fd__mode(78);
  cliparea(clip, area);
  fd__op(112);
}

void fd__drawhighlightround(const tarea& clip, const tarea& area, int32_t corner1, int32_t corner2, bool corners) {
  fd__mode(78);
  cliparea(clip, area);
  bracket(112, corner1, corner2, corners);
}

void fd__drawspectrum(const tarea& clip, const tarea& area, int32_t corner1, int32_t corner2, uint8_t corners) {
  fd__mode(78);
  cliparea(clip, area);
  // Op 120 runs without a push and pop, so the corners are handed over as a selection instead of
  // through bracket().
  choice(corner1, corner2, corners);
  fd__op(120);
}

void fd__drawthickframe(const tarea& clip, const tarea& area, int32_t thickness, int32_t colour, int32_t opacity,
                        int32_t corner1, int32_t corner2, bool noise, uint8_t corners) {
  fd__mode(78);
  cliparea(clip, area);
  fd__setint(25, colour);
  fd__setint(7, opacity);
  fd__setint(79, noiseparam(noise));
  fd__setint(80, thickness);
  choice(corner1, corner2, corners);
  fd__op(119);
}

void fd__drawbevel(const tarea& clip, const tarea& area, tstrvar recipe, int32_t bands, int32_t light, int32_t dark,
                   int32_t opacity, int32_t corner1, int32_t corner2, bool noise, uint8_t corners) {
  fd__mode(78);
  // The light and dark colours reach op 118 only through this table, as no colour code is set
  // here; the table therefore has to be made before the op runs.
  fd__gradienttable("", recipe, bands, light, dark);
  cliparea(clip, area);
  fd__setint(7, opacity);
  fd__setint(79, noiseparam(noise));
  choice(corner1, corner2, corners);
  fd__op(118);
}

void fd__drawframe(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity) {
  fd__mode(78);
  cliparea(clip, area);
  fd__setint(25, colour);
  fd__setint(7, opacity);
  // Noise off and no corner shapes: the same settings fd__drawframeround() makes with noise false
  // and corners 0.
  fd__setint(79, 0);
  fd__corner(60);
  fd__corner(63);
  fd__op(117);
}

void fd__drawframeround(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity, int32_t corner1,
                        int32_t corner2, bool noise, uint8_t corners) {
  fd__mode(78);
  cliparea(clip, area);
  fd__setint(25, colour);
  fd__setint(7, opacity);
  fd__setint(79, noiseparam(noise));
  choice(corner1, corner2, corners);
  fd__op(117);
}

// Sets no opacity of its own; a caller that needs one uses fd__drawfillalpha(), which runs the
// same op.
void fd__drawfill(const tarea& clip, const tarea& area, int32_t colour) {
  fd__mode(78);
  fd__setint(25, colour);
  cliparea(clip, area);
  fd__op(105);
}

void fd__drawfillround(const tarea& clip, const tarea& area, int32_t colour, int32_t corner1, int32_t corner2,
                       bool corners) {
  fd__mode(78);
  fd__setint(25, colour);
  cliparea(clip, area);
  bracket(105, corner1, corner2, corners);
}

void fd__drawfillalpha(const tarea& clip, const tarea& area, int32_t colour, int32_t opacity, int32_t corner1,
                       int32_t corner2, bool corners) {
  fd__mode(78);
  fd__setint(7, opacity);
  fd__setint(25, colour);
  cliparea(clip, area);
  bracket(105, corner1, corner2, corners);
}

// Only the first two of the four colour codes are set, and neither the percentage nor the opacity;
// fd__drawgradient4() sets them all for the same op.
void fd__drawgradient(const tarea& clip, const tarea& area, int32_t top, int32_t bottom) {
  fd__mode(78);
  fd__setint(25, top);
  fd__setint(26, bottom);
  cliparea(clip, area);
  fd__op(108);
}

void fd__drawgradientround(const tarea& clip, const tarea& area, int32_t top, int32_t bottom, int32_t corner1,
                           int32_t corner2, bool corners) {
  fd__mode(78);
  fd__setint(25, top);
  fd__setint(26, bottom);
  cliparea(clip, area);
  bracket(108, corner1, corner2, corners);
}

void fd__drawgradient4(const tarea& clip, const tarea& area, int32_t colour25, int32_t colour26, int32_t colour27,
                       int32_t colour28, int32_t percent, int32_t opacity, int32_t corner1, int32_t corner2,
                       bool corners) {
  fd__mode(78);
  fd__setint(25, colour25);
  fd__setint(26, colour26);
  fd__setint(27, colour27);
  fd__setint(28, colour28);
  fd__setint(8, percent);
  fd__setint(7, opacity);
  cliparea(clip, area);
  bracket(108, corner1, corner2, corners);
}

// The order matters: imagestart() makes the shared settings, drawrle() takes the run-length kinds,
// and only the remaining images get an area of their own size at (x, y) for op 110. The four
// colours have no effect on that last path.
void fd__drawimageex(const tarea& clip, tobjectex* image, int32_t x, int32_t y, int32_t colour25, int32_t colour26,
                     int32_t colour27, int32_t colour28, int32_t opacity, int32_t feather, bool hflip, bool vflip) {
  if (!imagestart(clip, image, opacity, feather, hflip, vflip)) return;
  if (drawrle(image, x, y, colour25, colour26, colour27, colour28)) return;
  fd__setsurface(91, image);
  fd__setrectxywh(40, x, y, img__width(image), img__height(image));
  fd__op(110);
}

void fd__drawimage(const tarea& clip, tobjectex* image, int32_t x, int32_t y, int32_t colour, int32_t opacity,
                   bool hflip, bool vflip) {
  // One colour fills all four colour slots, and the feather is the current global setting instead
  // of an argument.
  fd__drawimageex(clip, image, x, y, colour, colour, colour, colour, opacity, fd__feather(), hflip, vflip);
}

// For run-length images the source rectangle, width and height are ignored and only the position
// counts. For other images a source whose size differs from width x height is routed by op 110 to
// its scaled members.
void fd__drawimagearea(const tarea& clip, tobjectex* image, const tarea& source, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t colour25, int32_t colour26, int32_t colour27, int32_t colour28,
                       int32_t opacity, int32_t feather, bool hflip, bool vflip) {
  if (!imagestart(clip, image, opacity, feather, hflip, vflip)) return;
  if (drawrle(image, x, y, colour25, colour26, colour27, colour28)) return;
  fd__setsurface(91, image);
  fd__setrectxywh(40, x, y, width, height);
  fd__setrect(43, source);
  fd__op(110);
}

// Clamps alpha to 0..255, then scales it to a top value of 255 for kind 1 and 128 for any other
// kind, rounding down. An alpha of 200 stays 200 for kind 1 and otherwise becomes 25600 / 255 =
// 100; 300 is first cut to 255 and then gives 128.
int32_t fd__alphascale(int32_t alpha, int32_t kind) {
  alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  return kind == 1 ? alpha * 255 / 255 : alpha * 128 / 255;
}

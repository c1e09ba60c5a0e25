// The drawing wrappers of the control base: control-relative shapes moved into the window
// system's client coordinates and clipped to the control's visible part.
#include <atomic>

#include "wendfast/wendfast.h"
#include "wendgui/control.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/str.h"

namespace {

// Read with one load into a local by drawbevel, so the null test and the call use the same pointer
// even if another thread stores a new hook in between.
std::atomic<tstr8* (*)()> g_recipe{nullptr};
gui__iconhooks g_icons;  // set and cleared on the main thread by the icon library's start and stop

// Only the exact value 1 means round corners; 0, 2 or -1 give square ones, so callers can't pass
// just any non-zero number.
bool roundflag(int32_t rounded) { return rounded == 1; }

}  // namespace

// Passing null takes the hook away again; drawbevel then hands a null recipe to the drawing call.
void gui__setframerecipehook(tstr8* (*recipe)()) { g_recipe = recipe; }
// The table is copied whole, so the caller's may go out of scope afterwards. A table with null
// entries turns icon drawing off, because both icon methods test their pointer first.
void gui__seticonhooks(const gui__iconhooks& h) { g_icons = h; }

// The three unnamed numbers are ignored, so calls that differ only in them paint the same. The
// rectangle goes on unshifted, unlike in the frame and gradient methods, which offset it
// themselves.
void tbasiccontrol::fillrect(const tarea& r, int32_t color, int32_t, int32_t, int32_t rounded) {
  drawfill(r, color, roundflag(rounded));
}

void tbasiccontrol::fillrectex(const tarea& r, int32_t color, int32_t, int32_t rounded) {
  drawfill(r, color, roundflag(rounded));
}

// Only asis 1 keeps the colour as given; any other value shades it by -10 first.
void tbasiccontrol::fillrectdim(const tarea& r, int32_t color, int32_t asis, int32_t rounded) {
  drawfill(r, asis == 1 ? color : rgb__shade(color, -10), roundflag(rounded));
}

void tbasiccontrol::drawframe(const tarea& r, int32_t color, int32_t rounded) {
  drawframeex(r, color, rounded, false, 255);
}

// The rectangle is relative to the control and is shifted by the control's corner: with the
// control at 100,50, a left of 10 and a top of 5 land at 110,55. The clip area goes in unshifted,
// since it is already in client coordinates.
void tbasiccontrol::drawframeex(const tarea& r, int32_t color, int32_t rounded, bool noise, int32_t opacity) {
  tarea a = area__offset(r, area.left, area.top);
  // Noise needs the round call even for square corners, because the plain frame call takes no
  // noise flag. The rounded flag is passed along separately, so a noisy square frame stays square.
  if (roundflag(rounded) || noise) {
    if (noise) fd__noisepos(noisepos);
    fd__drawframeround(cliparea, a, color, opacity, cornershape(), cornerset(), noise, roundflag(rounded));
  } else {
    fd__drawframe(cliparea, a, color, opacity);
  }
}

void tbasiccontrol::drawthickframe(const tarea& r, int32_t width, int32_t color, int32_t opacity, bool noise,
                                   int32_t rounded) {
  // The drawing call takes only a noise flag, so the control's noise position has to be set before
  // it.
  if (noise) fd__noisepos(noisepos);
  fd__drawthickframe(cliparea, area__offset(r, area.left, area.top), width, color, opacity, cornershape(),
                     cornerset(), noise, roundflag(rounded));
}

void tbasiccontrol::drawbevel(const tarea& r, int32_t width, int32_t color1, int32_t color2, int32_t opacity,
                              bool noise, int32_t rounded) {
  if (noise) fd__noisepos(noisepos);
  auto hook = g_recipe.load();
  // Without a hook the bevel is still drawn, with a null recipe. The string the hook returns is
  // only passed on and is not released here.
  tstr8* recipe = hook ? hook() : nullptr;
  fd__drawbevel(cliparea, area__offset(r, area.left, area.top), recipe, width, color1, color2, opacity, cornershape(),
                cornerset(), noise, roundflag(rounded));
}

void tbasiccontrol::drawgradient(const tarea& r, int32_t top, int32_t bottom, int32_t rounded) {
  tarea a = area__offset(r, area.left, area.top);
  if (roundflag(rounded))
    fd__drawgradientround(cliparea, a, top, bottom, cornershape(), cornerset(), true);
  else
    fd__drawgradient(cliparea, a, top, bottom);
}

void tbasiccontrol::drawgradientex(const tarea& r, int32_t color1, int32_t color2, int32_t color3, int32_t color4,
                                   int32_t percent, int32_t opacity, int32_t rounded) {
  fd__drawgradient4(cliparea, area__offset(r, area.left, area.top), color1, color2, color3, color4, percent, opacity,
                    cornershape(), cornerset(), roundflag(rounded));
}

void tbasiccontrol::drawspectrum(const tarea& r, int32_t rounded) {
  fd__drawspectrum(cliparea, area__offset(r, area.left, area.top), cornershape(), cornerset(),
                   roundflag(rounded) ? 1 : 0);
}

void tbasiccontrol::drawhighlight(const tarea& r, int32_t rounded) {
  tarea a = area__offset(r, area.left, area.top);
  if (roundflag(rounded))
    fd__drawhighlightround(cliparea, a, cornershape(), cornerset(), true);
  else
    fd__drawhighlight(cliparea, a);
}

// An invalid rectangle stands for the whole control. A valid one also narrows the clip, so text is
// cut at its edges. The point x,y counts from the control's corner and not from the rectangle's:
// with a rectangle starting at 20, x = 8 begins left of it and that part is clipped away.
void tbasiccontrol::drawtext(int32_t shadow, const tarea& r, int32_t x, int32_t y, int32_t color,
                             const std::string& spec, const std::string& text, int32_t font, int32_t full) {
  tarea a = area__valid(r) ? area__offset(r, area.left, area.top) : area;
  tarea clip = area__valid(r) ? area__intersect(cliparea, a) : cliparea;
  // The emboss setting overrules the caller: when it is 0, the shadow colour is dropped whatever
  // was passed.
  if (gui__syssettingint("emboss") == 0) shadow = gui__nocolor;
  int32_t feather = gui__syssettingint("fontfeather");
  // Only full 1 draws at full strength; any other value takes the alpha call with 128 of 255,
  // about half.
  if (full == 1)
    fd__textout(shadow, clip, a, x + area.left, y + area.top, color, spec, text, font, 0, feather);
  else
    fd__textoutalpha(shadow, clip, a, x + area.left, y + area.top, color, 128, spec, text, font, 0, 0, 0, feather,
                     false);
}

// Draws nothing while no icon library has set its hook. As with text, full 1 gives opacity 255 and
// anything else 128.
void tbasiccontrol::drawicon(int32_t slot, int32_t x, int32_t y, int32_t color, int32_t full) {
  if (g_icons.drawmono) g_icons.drawmono(cliparea, slot, x + area.left, y + area.top, color, full == 1 ? 255 : 128);
}

// Here the caller's own opacity is combined with full, where drawicon knows only its two fixed
// strengths.
void tbasiccontrol::drawiconcolors(int32_t slot, int32_t x, int32_t y, int32_t color1, int32_t color2,
                                   int32_t color3, int32_t color4, int32_t opacity, int32_t full) {
  if (g_icons.draw)
    g_icons.draw(cliparea, slot, x + area.left, y + area.top, color1, color2, color3, color4,
             fd__alphascale(opacity, full));
}

void tbasiccontrol::drawrle(tobjectex* image, int32_t x, int32_t y, int32_t color, int32_t opacity, int32_t full) {
  fd__drawimage(cliparea, image, x + area.left, y + area.top, color, fd__alphascale(opacity, full), false, false);
}

// The target point moves with the control, but the source rectangle goes through unshifted because
// it selects a part of the image. The one colour fills all four colour arguments of the drawing
// call, so there is no gradient across the image.
void tbasiccontrol::drawimage(tobjectex* image, const tarea& source, int32_t x, int32_t y, int32_t w, int32_t h,
                              int32_t color, int32_t opacity, int32_t feather, bool hflip, bool vflip, int32_t full) {
  fd__drawimagearea(cliparea, image, source, x + area.left, y + area.top, w, h, color, color, color, color,
                    fd__alphascale(opacity, full), feather, hflip, vflip);
}

// GUI fonts and standard sizes: the font calibration, the font names and sizes the settings apply
// gives the seven styles, and the heights and sizes windows and controls read.
#include <algorithm>
#include <cmath>

#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/syssettings.h"
#include "wendimg/access.h"
#include "wendfast/text.h"
#include "wendimg/image.h"

namespace {
// Turns the font, border and scroll settings, the scale and touch mode into the sizes, heights and
// font names that gui__applysettings keeps as applied values. gui__barheight, gui__menutitleheight
// and gui__scrollbarsize go the other way: they read applied values back and use a substitute
// while those are 0. The state held here is the calibration percentage, which gui__calibratefonts
// measures during the first apply and which reads 100 until then.
double g_calibration = 100;
bool g_calibrated = false;

// Rounding to nearest, ties to even (the default floating-point mode).
int32_t nearesteven(double v) { return int32_t(std::nearbyint(v)); }
}  // namespace

tguifontsizes gui__fontsizes(int32_t size1, int32_t size2, double percentfactor, double scale, int32_t intscale) {
  size1 = std::clamp(size1, 6, 72);
  size2 = std::clamp(size2, 6, 72);
  const double f = percentfactor;
  const double m = std::max(0.75, scale);
  tguifontsizes r;
  r.normal = std::max(int32_t(std::trunc(f * size1 * m)), 2);
  r.entry = std::max(int32_t(std::trunc(f * size2 * m)), 2);
  const int32_t s7 = nearesteven(f * 7 * intscale), s6 = nearesteven(f * 6 * intscale);
  // The floors for small and tiny ignore the chosen size, so small can exceed normal: with size1 6
  // and all factors 1, normal is 6, small is max(4, 7) = 7 and tiny is max(4, 6) = 6.
  r.small = std::max(int32_t(std::trunc(0.8 * r.normal)), s7);
  r.tiny = std::max(int32_t(std::trunc(0.7 * r.normal)), s6);
  return r;
}

// Ties go to the even number: a line height of 15 gives 22.5 and so 22, while 17 gives 25.5 and so
// 26.
int32_t gui__headerheightof(int32_t lineheight) { return nearesteven(1.5 * lineheight); }

int32_t gui__touchminimum(double scale, bool touch) { return nearesteven(std::max(1.0, scale) * (touch ? 30 : 20)); }

int32_t gui__framesizeof(int32_t bordersize) { return gui__scaledmin(bordersize > 0 ? 1 : 0, bordersize); }

int32_t gui__scrollsizeof(int32_t scrollsize) { return gui__scaledmin(4, scrollsize); }

tguiheights gui__heights(int32_t lineheight, int32_t touchmin, bool touch, int32_t baserowheight) {
  tguiheights h;
  const int32_t l = lineheight;
  h.scaledpixel = gui__scaled(1);
  const int32_t w = gui__scaledmin(std::max(l, baserowheight), 20);
  h.tallrowheight = gui__scaledmin(w, 30);
  h.itemheight = std::max(gui__scaledmin(l, 2 * h.scaledpixel + 20), touchmin);
  h.itemheight30 = std::max(gui__scaledmin(l, 2 * h.scaledpixel + 30), touchmin);
  h.itemheight44 = std::max(gui__scaledmin(l, 2 * h.scaledpixel + 44), touchmin);
  // Unlike the item heights, a row takes the touch minimum only in touch mode.
  h.rowheight = std::max(gui__scaledmin(l, 20), touch ? touchmin : 0);
  return h;
}

int32_t gui__barheight() {
  const int32_t h = gui__standardheights().itemheight44;
  return h > 0 ? h : gui__scaledmin(20 * gui__intscale(), 2 * gui__scaled(1) + 44);
}

int32_t gui__menutitleheight() {
  const int32_t h = gui__standardheights().itemheight30;
  return h > 0 ? h : 30;
}

int32_t gui__scrollbarsize() {
  const int32_t s = gui__scrollsizeapplied();
  return s > 0 ? s : 16;
}

void gui__calibratefonts() {
  if (g_calibrated) return;
  // Set before measuring, so a failed attempt is not repeated and leaves 100 in place.
  g_calibrated = true;
  twinbmp* b = nullptr;
  try {
    b = img__newwin32(1, 1);
    if (b && b->setfont("arial", false, false, 48, 0, 0xFFFFFF)) {
      const double h = b->textheight();
      // A text height of 90 gives 125; the result stays within 100 to 300.
      g_calibration = 100 * std::clamp(h / 72, 1.0, 3.0);
    }
  } catch (...) {
  }
  if (b) obj__freeandnil(b);
}

double gui__fontcalibration() { return g_calibration; }

void gui__font2default(std::string& name) {
  gui__infovalue("font2.name", name);
  if (name.empty()) name = "Courier New";
}

tguifontnames gui__fontnames(bool plain, const std::string& fontname, const std::string& fontnamec,
                             const std::string& fontname2, const std::string& fontname2c) {
  tguifontnames r;
  if (plain) {
    gui__infovalue("font.name", r.raw1);
    gui__infovalue("font2.name", r.raw2);
  } else {
    r.raw1 = fontname.empty() ? "Arial" : fontname;
    r.raw2 = fontname2;
    if (r.raw2.empty()) gui__font2default(r.raw2);
  }
  r.name1 = r.raw1;
  // A leading star selects the companion name, while raw1 keeps the starred text for the settings.
  if (!r.raw1.empty() && r.raw1[0] == '*') r.name1 = fontnamec.empty() ? "Arial" : fontnamec;
  r.name2 = r.raw2;
  if (!r.raw2.empty() && r.raw2[0] == '*') {
    r.name2 = fontname2c;
    if (r.name2.empty()) gui__font2default(r.name2);
  }
  fd__resolvefontwith(fd__fonttag(), r.name1, r.name2, r.guiname);
  return r;
}

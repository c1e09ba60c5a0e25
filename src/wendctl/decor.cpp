// Gradient bar, menu title and heading label.
#include "wendctl/decor.h"

#include <algorithm>
#include <typeinfo>

#include "wendfast/wendfast.h"
#include "wendctl/look.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"

namespace {
int32_t fineunit() { return gui__scaledmin(1, 1); }
}  // namespace

// ---- tbasicgradient -----------------------------------------------------------------------------------

tbasicgradient* tbasicgradient::createwithex(tobjectex* p, bool finish) {
  // Unfinished at first, so that finishcreate sees the border already set to 0.
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicgradient)) track__add(119, 1);
  bordersize = 0;
  if (finish) finishcreate();
  return this;
}

void tbasicgradient::destroy() {
  // Worked out while the object is still whole; count 119 covers exact instances only, as in
  // createwithex.
  bool exact = typeid(*this) == typeid(tbasicgradient);
  tbasiccontrol::destroy();
  if (exact) track__add(119, -1);
}

int32_t tbasicgradient::wantedheight(int32_t) { return fineunit(); }

void tbasicgradient::paint() {
  // Both colour sets are fetched because the bar blends the title background with the standard
  // one; area and rounding come from the standard set.
  tpaintinfo title, standard;
  getpaintinfoex(title, false);
  getpaintinfoex(standard, true);
  drawfill(standard.local, rgb__mix(title.back, standard.back, 0.35), standard.rounded != 0);
}

// ---- tmenutitle ---------------------------------------------------------------------------------------

tbasiccontrol* tmenutitle::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tmenutitle)) track__add(129, 1);
  // Set before finishcreate; callers change these fields after creation, as the class factory does
  // with the caption.
  secondfont = true;
  noband = false;
  bordersize = 0;
  if (finish) finishcreate();
  return this;
}

void tmenutitle::destroy() {
  bool exact = typeid(*this) == typeid(tmenutitle);
  tbasiccontrol::destroy();
  if (exact) track__add(129, -1);
}

// paint relies on this height: the band covers the title height less a margin above and below,
// inside the border. With title height 24, border 1 and margin 2, the control is 26 high and the
// band fills rows 3 to 22.
int32_t tmenutitle::wantedheight(int32_t) { return 2 * borderwidth() + gui__menutitleheight(); }

void tmenutitle::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  drawfill(pi.local, pi.back, pi.rounded != 0);
  int32_t b = pi.border, two = gui__scaledmin(0, 2);
  if (!noband)
    drawfill(tarea{b, b + two, pi.width - 1 - b, b + gui__menutitleheight() - 1 - two}, lk.hover, false);
  int32_t font = secondfont ? ctl__font(2) : ctl__font(0);
  int32_t inner = pi.height - 2 * b;
  // The text is centred in the height inside the border: height 26, border 1 and font height 14
  // give 1 + (24 - 14) / 2 = 6.
  drawtext(gui__nocolor, pi.local, b + 5, b + (inner - fd__fontheight(font)) / 2, lk.textcolor, tabcolumns, caption,
           font, 1);
  // Drawn last so that neither the fill nor the band covers the frame.
  if (b >= 1) drawframe(pi.local, b, pi.bordercolor, pi.back, false);
}

// ---- tbasictitle --------------------------------------------------------------------------------------

tbasictitle* tbasictitle::createwithex(tobjectex* p, bool finish, int32_t style, bool list, const std::string& text) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasictitle)) track__add(101, 1);
  caption = text;
  indented = true;
  listtitle = list;
  // The list flag alone decides between standard and title colours here; the style number has no
  // part in it.
  standardcolors = list;
  titleflag = list;
  stylevalue = style;
  centre = false;
  // Due at once, so the first timer call already compares the look.
  nextcheck = time__ms64cached();
  setheight(20);
  if (finish) finishcreate();
  return this;
}

void tbasictitle::destroy() {
  bool exact = typeid(*this) == typeid(tbasictitle);
  tbasiccontrol::destroy();
  if (exact) track__add(101, -1);
}

int32_t tbasictitle::wantedheight(int32_t) {
  // Measured with the heading font for list titles too, although they are painted in font 0, so
  // both kinds want the same height.
  int32_t titlesize = fd__fontheight(ctl__font(2));
  return std::max(titlesize, gui__menutitleheight());
}

void tbasictitle::timer() {
  int64_t now = time__ms64cached();
  if (now < nextcheck) return;
  nextcheck = now + 250;
  // These fields are public and have no setters here, so changes are found by comparing. A list
  // title with style 0 and no alternative background gives "00110".
  std::string key = std::string(listtitle ? "0" : "1") + std::to_string(stylevalue) + (standardcolors ? "1" : "0") +
                    (titleflag ? "1" : "0") + (altback ? "1" : "0");
  if (key != repaintkey) {
    repaintkey = key;
    repaint();
  }
}

int32_t tbasictitle::captionx() {
  int32_t b = borderwidth();
  int32_t x = indented ? b + gui__scaledmin(1, 8) : b;
  if (tabcolumns.empty() && centre) {
    int32_t font = listtitle ? ctl__font(0) : ctl__font(2);
    // With an indent of 8 and a width of 300, a caption 100 wide starts at 100; one 290 wide would
    // start at 5 and is held at 8. Tabbed captions are not centred, since the columns place their
    // parts.
    x = std::max((width() - fd__textwidth(font, caption)) / 2, x);
  }
  return x;
}

void tbasictitle::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const int32_t back = altback ? lk.panel : pi.back;
  drawfill(pi.local, back, false);
  int32_t font = listtitle ? ctl__font(0) : ctl__font(2);
  int32_t b = pi.border;
  int32_t y = b + (pi.height - 2 * b - fd__fontheight(font)) / 2;
  // The text colour is adjusted to the background really filled, which altback may have replaced
  // with the panel shade.
  drawtext(gui__nocolor, pi.local, captionx(), y, ctl__readabletext(lk.textcolor, back), tabcolumns, caption, font, 1);
  if (b >= 1) drawframe(pi.local, b, pi.bordercolor, back, false);
}

// The button bar and window header: items, click routing, pointer handling, timer, layout and
// painting.
#include "wendctl/toolbar.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "wendfast/wendfast.h"
#include "wendctl/look.h"
#include "wendctl/scroll.h"
#include "wendgui/access.h"
#include "wendctl/splash.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/info.h"
#include "wendshell/rootservices.h"
#include "wendshell/shell.h"
#include "wendteps/teps.h"
#include "wendwin/wendwin.h"
#include "wendwin2/system.h"

namespace {

// Only the start of s is lowered, so the prefix must be passed in lower case: "Page:x" starts with
// "page:", but nothing starts with "Page:".
bool startsi(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && txt__lower(s.substr(0, prefix.size())) == prefix;
}

// "-" is a separator that is drawn, "+" and "~" are row breaks that layoutitems carries out and
// that never get a rectangle.
bool isspecialcaption(const std::string& c) { return c == "-" || c == "+" || c == "~"; }

// Round half to even.
int32_t rnd(double v) { return (int32_t)std::nearbyint(v); }

// The text cut at its end to fit the width in the font, an ellipsis marking the cut; the whole
// text when it fits, nothing when not even the ellipsis fits.
std::string cuttext(int32_t font, const std::string& text, int32_t width) {
  if (fd__textwidth(font, text) <= width) return text;
  const std::string mark = "\x85";
  size_t lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounding up is needed for lo to move: with lo 3 and hi 4, mid is 4, while rounding down
    // would give 3 again and again.
    const size_t mid = (lo + hi + 1) / 2;
    if (fd__textwidth(font, text.substr(0, mid) + mark) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // Blanks before the cut are dropped, so that the mark stands right behind the last word.
  std::string out = text.substr(0, lo);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += mark;
  // A length of 0 is taken as fitting without having been measured, so the mark alone may still be
  // too wide here.
  return fd__textwidth(font, out) <= width ? out : std::string();
}

// Both tables are indexed by slot. Slots 0 and 1, the icon and the title, have neither image nor
// code here. The images of slots 3 and 5 are exchanged later by winheadaction to follow the
// window's state.
const int32_t headerimage[7] = {0, 0, 406, 426, 400, 401, 403};
const char* const headercode[7] = {"", "", "winhead.m", "winhead.f", "winhead.-", "winhead.+", "winhead.x"};

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

tbasiccontrol* tbasictoolbar::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  // Only an object of exactly this class is counted. A derived class does not reach this count,
  // and destroy makes the same test, so that additions and removals match.
  if (typeid(*this) == typeid(tbasictoolbar)) track__add(103, 1);
  toolbarflag = 1;
  // Slots 0 to 6 belong to the icon, the title and the five window buttons, so the first added
  // item gets slot 7. The count includes them even on a bar that shows none.
  count = 7;
  header = showicon = showtitle = false;
  allowmenu = allowfullscreen = allowminimise = allowmaximise = allowclose = false;
  titled = largetitle = false;
  icon = 0;
  pressed = hover = focused = lastclicked = -1;
  ownstyle = 0;
  useappstyle = showcountdown = toponly = true;
  alwaysfire = false;
  findcache = -1;
  int64_t now = time__ms64cached();
  // All three clocks start as already due, so the first beat of a visible bar does the item check
  // and the standard buttons without waiting.
  nextcount = nextcheck = nextstandard = now;
  focusable = true;
  standardcolors = false;
  borderstyle = 2;
  for (int32_t i = 0; i < ctl__toolbarslots; ++i) clearitem(i);
  bordersize = 0;
  setheight(20);
  if (finish) finishcreate();
  return this;
}

void tbasictoolbar::destroy() {
  // The type is read before the base takes the control down, and only this local is used
  // afterwards.
  bool exact = typeid(*this) == typeid(tbasictoolbar);
  tbasiccontrol::destroy();
  if (exact) track__add(103, -1);
}

// ---- roles --------------------------------------------------------------------------------------------

void tbasictoolbar::makeheaderex(bool closeable, bool full, bool withicon, bool large, int32_t iconnumber) {
  // Turns the bar into a window's header. Items added before stay, since only slots 0 to 6 are
  // written.
  standardcolors = false;
  wrap = true;
  titled = false;
  largetitle = large;
  useappstyle = true;
  borderstyle = 0;
  std::string slogan;
  app__slogan(slogan);
  hint = slogan + (slogan.empty() ? "" : " | ") +
         "Click and drag to position window | Press the \"F2\" key to restore defaults";
  header = showtitle = true;
  showicon = withicon;
  // full offers all five window buttons. With full false and closeable true only the close button
  // in slot 6 is offered.
  allowmenu = allowfullscreen = allowminimise = allowmaximise = full;
  allowclose = closeable || full;
  bool flags[7] = {true, true, allowmenu, allowfullscreen, allowminimise, allowmaximise, allowclose};
  for (int32_t i = 0; i < 7; ++i) {
    ttoolbaritem& it = items[i];
    it.image = headerimage[i];
    it.code = headercode[i];
    // The flags are in slot order. The offered buttons need both their allow flag and this visible
    // flag, see shown().
    it.visible = it.enabled = flags[i];
  }
  seticon(iconnumber);
  caption.clear();
}

// Makes a bar with a heading but no window buttons: the header flags go off, and titled alone
// makes shown() accept slot 1. Right-hand buttons are the bar's own style 2; otherwise the app's
// setting decides the alignment.
void tbasictoolbar::settitle(const std::string& text, bool large, bool rightbuttons) {
  titled = true;
  largetitle = large;
  if (rightbuttons)
    setbuttonstyle(2);
  else
    useappstyle = true;
  borderstyle = 0;
  caption = text;
  header = showicon = showtitle = false;
  allowmenu = allowfullscreen = allowminimise = allowmaximise = allowclose = false;
  items[1].visible = items[1].enabled = true;
}

// Setting a style also stops the bar from following the app's setting. The values are those
// layoutalign reads: 0 left, 1 centred, 2 right.
void tbasictoolbar::setbuttonstyle(int32_t n) {
  ownstyle = std::clamp(n, 0, 2);
  useappstyle = false;
}

int32_t tbasictoolbar::buttonstyle() {
  // The setting comes from outside the bar, so it is limited to the three known styles.
  if (useappstyle) return std::clamp(gui__syssettingint("buttonstyle"), 0, 2);
  return ownstyle;
}

void tbasictoolbar::seticon(int32_t n) {
  // The timer's icon frames come through here, so two equal frames in a row cost no repaint.
  if (n == icon) return;
  icon = n;
  repaint();
}

// False means that the 20 frames are used up. An icon that cannot be prepared is left out and
// still answers true.
bool tbasictoolbar::addiconframe(int32_t iconnumber, int32_t ms) {
  if (framecount >= 20) return false;
  if (teps__prepare(iconnumber)) {
    frameicons[framecount] = iconnumber;
    // A frame lasts from 50 ms to 10 s: 5 becomes 50, 60000 becomes 10000.
    framems[framecount] = std::clamp(ms, 50, 10000);
    ++framecount;
  }
  return true;
}

// ---- items --------------------------------------------------------------------------------------------

void tbasictoolbar::clearitem(int32_t n) {
  if (!validindex(n)) return;
  items[n] = ttoolbaritem{};
  // The remembered slot must not point at an item that has just been emptied.
  if (findcache == n) findcache = -1;
}

void tbasictoolbar::clearitems() {
  count = 7;
  // timedslots is one past the last slot that may count down. A header keeps its first seven
  // slots, so its bound is lowered rather than set to 0.
  timedslots = header ? std::min(timedslots, ctl__firstuserslot) : 0;
  for (int32_t i = header ? 7 : 0; i < ctl__toolbarslots; ++i) clearitem(i);
  findcache = -1;
}

// Fills a slot without checking n, so the caller must pass a valid one. The marks for flash and
// marked are left as they were, while highlight is reset.
void tbasictoolbar::writeitem(int32_t n, const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                              const std::string& h, bool en, bool vis, int32_t autoclick, int32_t value) {
  ttoolbaritem& it = items[n];
  // The size is asked again only for another image; 0 by 0 stands for no image or one that could
  // not be prepared.
  if (image != it.image) {
    int32_t w = 0, hh = 0;
    if (image > 0 && teps__prepare(image)) teps__size(image, w, hh);
    it.imagewidth = w;
    it.imageheight = hh;
  }
  it.caption = cap;
  it.image = image;
  it.tag = tag;
  it.code = code;
  it.hint = h;
  it.enabled = en;
  it.visible = vis;
  it.autoclick = std::max(autoclick, 0);
  // This bound only grows here. A timed item in slot 9 makes it 10, and timerdue then looks at
  // slots 0 to 9.
  if (it.autoclick >= 1) timedslots = std::max(timedslots, n + 1);
  it.value = value;
  it.highlight = false;
}

// The unnamed flags are accepted and ignored. The result is the slot, by which the "at" methods
// address the item, or -1 when the bar is full.
int32_t tbasictoolbar::additem(const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                               const std::string& h, bool en, bool vis, bool, bool, int32_t autoclick, int32_t value,
                               bool) {
  if (count >= ctl__toolbarslots) return -1;
  int32_t n = count++;
  writeitem(n, cap, image, tag, code, h, en, vis, autoclick, value);
  return n;
}

int32_t tbasictoolbar::addbutton(const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                                 const std::string& h) {
  return additem(cap, image, tag, code, h, true, true, false, false, 0, 0, false);
}

int32_t tbasictoolbar::addbuttonstate(const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                                      const std::string& h, bool en, bool vis, bool) {
  return additem(cap, image, tag, code, h, en, vis, false, false, 0, 0, false);
}

// The value sets the button's width in layoutitems: 0 fits the content, 120 is 120 units before
// scaling, and -25 is a quarter of the bar's inner width.
int32_t tbasictoolbar::addvaluebutton(const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                                      const std::string& h, int32_t value) {
  return additem(cap, image, tag, code, h, true, true, false, false, 0, value, false);
}

// The timer takes one off each second and clicks the button itself when 0 is reached. Zero or
// negative seconds make a plain button.
int32_t tbasictoolbar::addtimedbutton(const std::string& cap, int32_t image, int32_t tag, const std::string& code,
                                      const std::string& h, int32_t seconds) {
  return additem(cap, image, tag, code, h, true, true, false, false, seconds, 0, false);
}

// A separator takes up a slot like a button, so it counts against the bar's limit and shifts the
// numbers of the items after it.
int32_t tbasictoolbar::addsep() { return additem("-", 0, 0, "", "", true, true, false, false, 0, 0, false); }

int32_t tbasictoolbar::addoptionsbuttonex(int32_t image, const std::string& code) {
  return addbutton("Options", image != 0 ? image : 18, 0, code.empty() ? "sys:options" : code,
                   "App Options|Adjust app coloring, font size and other settings");
}

int32_t tbasictoolbar::addhelpbutton() {
  return addbutton("Help", 30, 0, "sys:help", "App Help|Toggle app help panel, or press the \"F1\" key to show");
}

int32_t tbasictoolbar::addmixerbutton() {
  gui__searchmixer();  // its enabled state is asked at the bar's first beat
  return addbutton("Mixer", 54, 0, "sys:mixer", "Show Mixer");
}

// This and the three setters after it refuse the icon, title and window buttons. They do not
// repaint: the timer's item check finds the change through the item's signature and then lays out
// and paints the bar again.
bool tbasictoolbar::setenabledat(int32_t n, bool on) {
  if (!useritemindex(n)) return false;
  items[n].enabled = on;
  return true;
}
bool tbasictoolbar::setmarkedat(int32_t n, bool on) {
  if (!useritemindex(n)) return false;
  items[n].marked = on;
  return true;
}
bool tbasictoolbar::setflashat(int32_t n, bool on) {
  if (!useritemindex(n)) return false;
  items[n].flash = on;
  return true;
}
bool tbasictoolbar::sethighlightat(int32_t n, bool on) {
  if (!useritemindex(n)) return false;
  items[n].highlight = on;
  return true;
}

// "*" is refused here as well, although isspecialcaption does not know it and the layout treats it
// as ordinary text.
bool tbasictoolbar::isbuttonat(int32_t n) const {
  if (!validindex(n)) return false;
  const std::string& c = items[n].caption;
  return c != "-" && c != "~" && c != "+" && c != "*";
}

int32_t tbasictoolbar::findcode(const std::string& code) {
  try {
    // Compared in place: the tick looks buttons up by code several times a second.
    if (validindex(findcache) && txt__equalnocase(items[findcache].code, code)) return findcache;
    // The search runs from the end, so of several items with the same code the last one is found,
    // unless the remembered slot already matches.
    for (int32_t i = usedslots() - 1; i >= 0; --i) {
      if (txt__equalnocase(items[i].code, code)) {
        findcache = i;
        return i;
      }
    }
  } catch (...) {
  }
  return -1;
}

// The slot is written in both cases; it is -1 when the code is not found.
bool tbasictoolbar::hascode(const std::string& code, int32_t& slot) {
  slot = findcode(code);
  return slot >= 0;
}

// Like the other setters by code, this does nothing when no item has the code, so a caller need
// not know whether the bar offers the button. The timer brings the change to the screen.
void tbasictoolbar::setbuttonvisible(const std::string& code, bool on) {
  int32_t i = findcode(code);
  if (i >= 0) items[i].visible = on;
}
void tbasictoolbar::setbuttonflash(const std::string& code, bool on) {
  int32_t i = findcode(code);
  if (i >= 0) items[i].flash = on;
}
void tbasictoolbar::setbuttonmarked(const std::string& code, bool on) {
  int32_t i = findcode(code);
  if (i >= 0) items[i].marked = on;
}
void tbasictoolbar::setbuttonhighlight(const std::string& code, bool on) {
  int32_t i = findcode(code);
  if (i >= 0) items[i].highlight = on;
}
void tbasictoolbar::setbuttonenabled(const std::string& code, bool on) {
  int32_t i = findcode(code);
  if (i >= 0) items[i].enabled = on;
}
bool tbasictoolbar::buttonenabled(const std::string& code) {
  int32_t i = findcode(code);
  // An unknown code counts as disabled.
  return i >= 0 && items[i].enabled;
}

std::string tbasictoolbar::captiontext(int32_t n) const {
  if (!validindex(n)) return std::string();
  const ttoolbaritem& it = items[n];
  // A caption "Save" with 10 seconds left reads "Save - 10s". At 0 the addition disappears.
  if (showcountdown && it.autoclick > 0) return it.caption + " - " + num__int64tothousands(it.autoclick) + "s";
  return it.caption;
}

// The icon and the title share the bar's own hint, slots 2 to 5 have fixed texts, and added items
// bring their own. The close button's text depends on whether it ends the app or closes one
// window.
std::string tbasictoolbar::hintof(int32_t n) {
  if (n == 0 || n == 1) {
    std::string t;
    gethint(t);
    return t;
  }
  if (n >= 2 && n < ctl__toolbarslots) {
    if (n == 6) {
      tbasiccontrol* top = topancestor();
      return top && top->windowkind == 1 ? "Exit|Close app" : "App|Close window";
    }
    static const char* const h[] = {"", "", "App|Show app menu", "App|Enter or exit fullscreen mode",
                                    "App|Minimise app to taskbar", "App|Maximise or normalise app window"};
    if (n < 6) return h[n];
    return items[n].hint;
  }
  return std::string();
}

// Tells whether an item takes part in the layout, not whether it found room; laidout tells that.
// The icon and title go by the bar's flags alone, the window buttons also by their visible flag,
// and an added item needs a caption or an image.
bool tbasictoolbar::shown(int32_t n) const {
  if (!validindex(n)) return false;
  const ttoolbaritem& it = items[n];
  switch (n) {
    case 0: return showicon;
    case 1: return showtitle || titled;
    case 2: return allowmenu && it.visible;
    case 3: return allowfullscreen && it.visible;
    case 4: return allowminimise && it.visible;
    case 5: return allowmaximise && it.visible;
    case 6: return allowclose && it.visible;
    default: return n < count && it.visible && (!it.caption.empty() || it.image > 0);
  }
}

// Only slots below the count are ever laid out or hold a code: adding fills the slot at the count,
// clearing empties every slot above the header's, so the walks below stop at the count. The timer's
// due time asks for the flash count on every turn of the beat.
int32_t tbasictoolbar::usedslots() const { return std::clamp(count, 0, ctl__toolbarslots); }

// paint moves a pressed or marked item by gui__intscale() to the right and down. The rectangle is
// widened by the same amount, so that a partial repaint covers the item in both positions.
tarea tbasictoolbar::itemextent(int32_t n) const {
  const tarea& r = items[n].itemrect;
  const int32_t m = gui__intscale();
  return tarea{r.left, r.top, r.right + m, r.bottom + m};
}

// Only items placed by the last layout count, so after a layout without room the blink stops
// asking for timer beats.
int32_t tbasictoolbar::flashcount() const {
  int32_t n = 0;
  for (int32_t i = 0, used = usedslots(); i < used; ++i) {
    const ttoolbaritem& it = items[i];
    if (it.laidout && it.visible && it.flash && (!it.caption.empty() || it.shownimage > 0)) ++n;
  }
  return n;
}

int32_t tbasictoolbar::itemat(int32_t x, int32_t y) {
  // Where rectangles overlap the higher slot wins, so a button is found before the title or the
  // icon. The rectangles are those of the last layout.
  for (int32_t i = ctl__toolbarslots - 1; i >= 0; --i) {
    const ttoolbaritem& it = items[i];
    if (it.laidout && area__haspoint(it.itemrect, x, y)) return i;
  }
  return -1;
}

// ---- layout -------------------------------------------------------------------------------------------

int32_t tbasictoolbar::wantedheight(int32_t w) {
  int32_t b = borderwidth();
  return layoutitems(std::max(w, 1), b, minrows, wrap) + 2 * b;
}

// Moves the items of one run by the room left over in their row. With 40 units over, style 1 moves
// them by 20 and style 2 by 40. Header parts in slots below the first user slot stay put.
void tbasictoolbar::layoutalign(int32_t runstart, int32_t upto, int32_t remaining) {
  if (runstart < ctl__firstuserslot) runstart = ctl__firstuserslot;
  int32_t style = buttonstyle();
  int32_t shift = style == 1 ? remaining / 2 : style == 2 ? remaining : 0;
  if (shift <= 0) return;  // a run wider than its room stays where it starts
  for (int32_t i = runstart; i < upto && i < ctl__toolbarslots; ++i) {
    ttoolbaritem& it = items[i];
    if (!it.laidout) continue;
    it.itemrect.left += shift;
    it.itemrect.right += shift;
    it.contentrect.left += shift;
    it.contentrect.right += shift;
  }
}

// Measures and places all items from 0 in a width without the borders, and moves them inside the
// border at the very end. The returned height leaves the borders out, so wantedheight adds them.
int32_t tbasictoolbar::layoutitems(int32_t width, int32_t inset, int32_t rows, bool wrapon) {
  const int32_t s = gui__intscale();
  const double z = gui__scale();
  // H is the height of a row and of a button, and at least 20 scaled units.
  const int32_t H = std::max(rnd(0.96 * gui__barheight()), 20 * s);
  const int32_t gap = gui__scaledmin(0, 4);
  const int32_t inner = gui__scaledmin(0, 8);
  const int32_t rowgap = gui__scaledmin(0, std::min(1.0, z) * 5);
  const int32_t m = std::clamp(1, 0, 2) * s;
  const int32_t sepw = gui__scaledmin(0, 20);
  const int32_t iconbox = 24 * s;
  const double spaced = z >= 1.0 ? 0.3 : 0.0;
  const bool center = gui__syssettingint("headcenter") != 0;

  // The blank in front sets the title off from the icon. setautoval takes it away again before the
  // name is read out.
  items[1].caption = " " + caption;
  // 2. measure
  const int32_t normalfont = ctl__font(0);
  const int32_t titlefont = header ? ctl__font(2) : (largetitle ? ctl__font(3) : ctl__font(2));
  for (int32_t i = 0; i < ctl__toolbarslots; ++i) {
    ttoolbaritem& it = items[i];
    it.itemrect = it.contentrect = tarea{0, 0, 0, 0};
    // All results of the layout before are wiped first. Whatever finds no place below keeps
    // laidout false and is passed over by painting and hit testing.
    it.laidout = false;
    it.drawn.clear();
    it.shownimage = it.imagewidth = it.imageheight = it.textwidth = it.textheight = 0;
    if (!shown(i)) continue;
    if (i == 0) {
      int32_t w = 0, h = 0;
      if (icon > 0 && teps__prepare(icon) && teps__size(icon, w, h) && w > 0 && h > 0) {
        it.shownimage = icon;
        // The icon gets a square box of fixed size, so the title does not move when an animated
        // icon changes to a frame of another size.
        it.imagewidth = it.imageheight = iconbox;
      }
    } else if (it.image > 0 && it.visible) {
      int32_t w = 0, h = 0;
      if (teps__prepare(it.image) && teps__size(it.image, w, h)) {
        it.shownimage = it.image;
        it.imagewidth = w;
        it.imageheight = h;
      }
    }
    if (i == 1) {
      it.font = titlefont;
      it.drawn = it.caption;
      it.textwidth = fd__textwidth(titlefont, it.caption);
      it.textheight = fd__fontheight(titlefont);
    } else if (i >= ctl__firstuserslot) {
      if (isspecialcaption(it.caption)) {
        // A size of 1 keeps a separator from being taken for an item without text or image further
        // down.
        it.textwidth = it.textheight = 1;
      } else if (!it.caption.empty()) {
        it.font = normalfont;
        it.drawn = captiontext(i);
        it.textwidth = fd__textwidth(normalfont, it.drawn);
        it.textheight = fd__fontheight(normalfont);
      }
    }
  }
  // 3.
  const int32_t A = std::max(width - 2 * inset, 0);
  if (A <= 0) return H;  // an empty bar keeps one row
  // 4. header buttons from the right
  int32_t x = A - 1 - m, limit = x;
  // Going from slot 6 downwards puts the close button rightmost. Buttons that are not offered
  // leave no hole.
  for (int32_t i : {6, 5, 4, 3, 2}) {
    if (!shown(i)) continue;
    ttoolbaritem& it = items[i];
    int32_t bw = std::max(it.imagewidth, H), bh = std::max(it.imageheight, H);
    it.itemrect = tarea{x - bw + s, 0, x, bh - s - m};
    it.contentrect = it.itemrect;
    x = it.itemrect.left - 1;
    limit = std::min(limit, x);
    it.laidout = true;
  }
  // 5. app icon
  int32_t iconright = -1;
  if (showicon && shown(0)) {
    ttoolbaritem& it = items[0];
    it.contentrect = tarea{0, 0, it.imagewidth - s, it.imageheight - s};
    it.itemrect = tarea{0, 0, std::max(it.imagewidth, it.imageheight) + 9 * s, H - 1 + m};
    it.laidout = true;
    iconright = it.itemrect.right;
  }
  // 6. title
  int32_t titleleft = -1, titleright = -1;
  if ((showtitle || titled) && shown(1)) {
    ttoolbaritem& it = items[1];
    int32_t th = std::max(it.textheight, 1);
    // The width is rounded up to a multiple of the text height, so small changes in the title do
    // not move what stands beside it. A width of 83 and a height of 16 give 96.
    int32_t tw = (it.textwidth + th - 1) / th * th;
    int32_t left, right;
    if (center && !titled) {
      // The inner space is added on both sides. With A 600, tw 96 and inner 8 the title runs from
      // 236 to 363. The icon's right edge takes precedence over exact centring.
      left = std::max((A - tw) / 2 - 2 * inner, iconright + 1);
      right = left + tw - 1 + 4 * inner;
    } else {
      left = iconright + 1;
      if (titled) left = std::max(left, 8 * s + inset);
      right = left + tw - 1;
    }
    // A title wider than its room is cut before the header's buttons.
    if (right > limit) {
      // The right edge never falls below the left one, so even a title without room keeps a valid
      // rectangle; cuttext may then leave it empty.
      right = std::max(limit, left);
      it.drawn = cuttext(it.font, it.caption, right - left + 1);
      it.textwidth = fd__textwidth(it.font, it.drawn);
    }
    it.itemrect = tarea{left, 0, right, H - 1 + m};
    it.contentrect = it.itemrect;
    it.laidout = true;
    titleleft = left;
    titleright = right;
  }
  // When set, the first row is shared with the icon or title, and an item that does not fit there
  // is treated differently in the flow below.
  const bool decorated = (showicon && items[0].laidout) || items[1].laidout || titled;
  const bool headeroffered = allowmenu || allowfullscreen || allowminimise || allowmaximise || allowclose;

  // 7. flow
  int32_t remaining = 0, rowcount = 0, y = 0, rowheight = 0, run = 0, runstart = ctl__firstuserslot;
  // A centred title splits the first row. The items fill the part to its left first, and span2
  // says that the part to its right is still to come.
  bool span2 = false;
  int32_t span2left = 0, span2width = 0;
  // Closes the current run of items and finds the place for the next: the second part of a centred
  // first row, the same line when the bar does not wrap, or a real new row. forced skips the first
  // two.
  auto newrow = [&](int32_t slot, bool spacedbreak, bool forced) {
    if (!forced && span2) {
      layoutalign(runstart, slot, remaining);
      x = span2left;
      remaining = span2width;
      span2 = false;
      run = 0;
      runstart = slot;
      return;
    }
    // x and remaining stay as they are, so the items simply go on. Only the start of the run
    // moves, and the earlier items are no longer shifted by a later alignment.
    if (!forced && !wrapon && rowcount > 0) {
      run = 0;
      runstart = slot;
      return;
    }
    // The finished row must be aligned before remaining is overwritten with the room of the new
    // one.
    layoutalign(runstart, slot, remaining);
    if (span2) span2 = false;
    ++rowcount;
    run = 0;
    runstart = slot;
    remaining = A;
    x = 0;
    if (rowcount > 1) {
      // With rowheight 29, m 1 and rowgap 5 a plain break moves down 35. A spaced one at full
      // scale adds 5 and a rounded 8.7, which makes 49.
      int32_t add = rowheight + m + rowgap;
      if (spacedbreak) add += rowgap + rnd(rowheight * spaced);
      y += add;
    }
    rowheight = H;
    if (rowcount == 1 && remaining >= 1) {
      if (center && showtitle && items[1].laidout) {
        x = iconright + 1;
        // The room from the icon to just before the title. The second part begins right after the
        // title and ends at limit.
        remaining = std::max(titleleft - 1 - x + 1, 0);
        span2 = true;
        span2left = titleright + 1;
        span2width = std::max(limit - span2left + 1, 0);
      } else if (decorated || headeroffered) {
        x = std::max(iconright, titleright) + 1;
        remaining = std::max(limit - x + 1, 0);
      }
    }
  };
  // An item's width for a text width.
  auto widthof = [&](const ttoolbaritem& it, int32_t textwidth) {
    if (it.caption == "-") return sepw;
    int32_t content = it.imagewidth + textwidth + (it.imagewidth > 0 && textwidth > 0 ? gap : 0);
    int32_t iw;
    if (it.value == 0)
      iw = content;
    else if (it.value > 0)
      iw = rnd(it.value * z);
    else
      iw = rnd(std::max(A - inner, 1) * (double)(-it.value) / 100.0);
    iw = std::max(iw, iconbox);
    return iw + (it.value < 0 ? 0 : 3 * gap);
  };
  // Opens the first row. The run is still empty, so aligning it moves nothing.
  newrow(ctl__firstuserslot, false, true);
  // The header parts leave no room at all, so a bar that wraps puts its items straight on the next
  // row.
  if (wrapon && remaining <= 0 && !span2) newrow(ctl__firstuserslot, false, true);
  {
    // One row of every item, whole; a bar that does not wrap and is shorter cuts the longest
    // captions to one width, so that no button runs over another.
    std::vector<int32_t> slots;
    for (int32_t i = ctl__firstuserslot; i < count && i < ctl__toolbarslots; ++i)
      if (shown(i) && items[i].caption != "+" && items[i].caption != "~" &&
          (items[i].textheight >= 1 || items[i].imageheight >= 1))
        slots.push_back(i);
    // The width of all items in one row if no text were wider than cap. The gap after the last
    // item is not counted.
    auto rowwidth = [&](int32_t cap) {
      int32_t total = 0;
      for (int32_t i : slots) total += widthof(items[i], std::min(items[i].textwidth, cap)) + gap;
      return slots.empty() ? 0 : total - gap;
    };
    int32_t widest = 0;
    for (int32_t i : slots)
      if (!isspecialcaption(items[i].caption)) widest = std::max(widest, items[i].textwidth);
    const int32_t whole = rowwidth(widest);
    // A minus remaining is what the header parts take from this row. Together with the uncut items
    // and both borders it tells how wide the bar would like to be.
    naturalwidth = A - remaining + whole + 2 * inset;
    if (!wrapon && !span2 && whole > remaining) {
      int32_t lo = 0, hi = widest;
      // Finds the largest common text width at which the row fits. Rounding mid up makes the
      // search end. When even 0 is too wide, lo stays 0 and captions may vanish.
      while (lo < hi) {
        const int32_t mid = (lo + hi + 1) / 2;
        if (rowwidth(mid) <= remaining)
          lo = mid;
        else
          hi = mid - 1;
      }
      for (int32_t i : slots) {
        ttoolbaritem& it = items[i];
        // Short captions are kept whole; only those above the common width give something up.
        if (isspecialcaption(it.caption) || it.textwidth <= lo) continue;
        // The count-down stays whole; the caption before it is cut.
        const std::string suffix = it.drawn.substr(std::min(it.caption.size(), it.drawn.size()));
        const int32_t sw = suffix.empty() ? 0 : fd__textwidth(it.font, suffix);
        const std::string head = sw < lo ? cuttext(it.font, it.caption, lo - sw) : std::string();
        // When no part of the caption fits beside the count-down, the whole text is cut from its
        // end instead.
        it.drawn = !head.empty() ? head + suffix : cuttext(it.font, it.drawn, lo);
        // The flow below computes the item's width from this value, so it must be that of the cut
        // text.
        it.textwidth = fd__textwidth(it.font, it.drawn);
      }
    }
  }
  for (int32_t i = ctl__firstuserslot; i < count && i < ctl__toolbarslots; ++i) {
    if (!shown(i)) continue;
    ttoolbaritem& it = items[i];
    // Row breaks: a plain one ("+") and one that leaves extra space ("~"). Like any new row they
    // first move into the second span of a centred header's first row, and without wrap they
    // only restart the run on the same line.
    if (it.caption == "+" || it.caption == "~") {
      newrow(i, it.caption == "~", false);
      continue;
    }
    const int32_t content = it.imagewidth + it.textwidth + (it.imagewidth > 0 && it.textwidth > 0 ? gap : 0);
    int32_t w = widthof(it, it.textwidth);
    // The content may not be wider than the slot without its padding, which matters for items with
    // a fixed or proportional width.
    const int32_t cw = std::min(content, it.caption == "-" ? sepw : w - (it.value < 0 ? 0 : 3 * gap));
    if (rowcount == 1 && decorated) {
      // Move on while the item does not fit, as long as a move changes the room left: without wrap
      // a restart of the run on the same line would test the same room again forever.
      while (w > remaining && (run > 0 || headeroffered)) {
        int32_t before = remaining, beforerows = rowcount;
        bool hadspan = span2;
        newrow(i, false, false);
        // Moving into the second part of the row counts as a change even if both parts are equally
        // wide, hence the test of hadspan.
        if (!hadspan && rowcount == beforerows && remaining == before) break;
        if (rowcount > 1) break;
      }
      if (rowcount > 1 && w > remaining && run > 0) newrow(i, false, false);
    } else if (w > remaining && run > 0) {
      newrow(i, false, false);
    }
    // Neither text nor image could be measured, for example for an image that could not be
    // prepared. The item takes no room and cannot be clicked.
    if (it.textheight < 1 && it.imageheight < 1) continue;
    // The rows after the first start m higher than y: with y 35 and m 1 the top is 34. The limit
    // keeps the first row at 0.
    int32_t top = std::max(y + rowheight - H - m, 0);
    it.itemrect = tarea{x, top, x + w - 1, top + H - 1 - s - m};
    // The content is centred over the whole slot, gaps included, so that a button looks balanced.
    int32_t cl = it.itemrect.left + (w - cw) / 2;
    it.contentrect = tarea{cl, top, std::min(cl + cw, it.itemrect.right), it.itemrect.bottom};
    it.laidout = true;
    remaining -= w + gap;
    x += w + gap;
    ++run;
  }
  // No new row follows the last run, so it is aligned here.
  layoutalign(runstart, ctl__toolbarslots, remaining);
  // 10. height
  int32_t height = (run > 0 ? rowheight : 0) + y;
  height = std::max(height, rowheight + m);
  height = std::max(height, H);
  // Adds empty rows up to the asked minimum, so a bar with one row and a minimum of two is as high
  // as one with two.
  for (int32_t r = std::max(rowcount, 1); r < rows; ++r) height += H + m + rowgap;
  // 11.
  if (inset != 0) {
    // Everything up to here was placed as if there were no border. Both rectangles move together,
    // or the image and text would leave their button.
    for (auto& it : items) {
      if (!it.laidout) continue;
      it.itemrect = area__offset(it.itemrect, inset, inset);
      it.contentrect = area__offset(it.contentrect, inset, inset);
    }
  }
  return height;
}

// ---- painting -----------------------------------------------------------------------------------------

void tbasictoolbar::paint() {
  // Paired with resetcornerset at the end of the method, so an early return added in between would
  // leave the corners set.
  setcornerset(0);
  tpaintinfo pi;
  getpaintinfo(pi);
  pi.back = ctl__tintcolor(tint, 0, pi.back);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  int32_t b = pi.border;
  // The layout is done again for the width being painted. Hit tests and blink repaints then use
  // the same rectangles the user sees.
  layoutitems(pi.width, b, minrows, wrap);
  drawfill(pi.local, pi.back, pi.rounded != 0);
  const int32_t m = gui__intscale();
  const bool access = ctl__hooks().accessactive && ctl__hooks().accessactive();
  const bool hasfoc = hasfocus();
  for (int32_t i = 0; i < ctl__toolbarslots; ++i) {
    ttoolbaritem& it = items[i];
    if (!it.laidout) continue;
    bool focusmark = i == focused && hasfoc && access;
    // The icon and title are never lit. The focus alone lights only the close button; the others
    // show the focus by the frame drawn below.
    bool lit = ((focusmark && i == 6) || i == hover || i == pressed || it.marked || it.highlight) && i > 1 &&
               enabled && it.enabled;
    tarea ir = it.itemrect, cr = it.contentrect;
    if (lit && (i == pressed || it.marked)) {
      ir = area__offset(ir, m, m);
      cr = area__offset(cr, m, m);
    }
    // The header parts are drawn as normal whatever their own enabled flag says; added items
    // follow theirs.
    bool normal = enabled && (i < ctl__firstuserslot || it.enabled);
    bool blinkedoff = blinkphase && i >= ctl__firstuserslot && it.flash;
    const tarea shown = area__intersect(cliparea, area__offset(itemextent(i), area.left, area.top));
    if (shown.right >= shown.left && shown.bottom >= shown.top)
      it.blinkshown = blinkedoff || !area__contains(cliparea, area__offset(itemextent(i), area.left, area.top));
    if (lit) drawfill(ir, i == 6 ? 255 : lk.hover, pi.rounded != 0);
    if (focusmark) drawframe(ir, 1, lk.outline, lk.outline, false);
    int32_t iw = it.imagewidth, ih = it.imageheight;
    if (it.shownimage > 0 && !blinkedoff) {
      int32_t w = 0, h = 0;
      teps__size(it.shownimage, w, h);
      if (i == 0) {
        // The icon is centred by its real size, not by the box the layout gave it.
        ctl__drawicon(this, it.shownimage, (ir.left + ir.right + 1 - w) / 2, (ir.top + ir.bottom + 1 - h) / 2,
                      lk.textcolor, true);
      } else if (i >= 2 && i <= 6) {
        ctl__drawicon(this, it.shownimage, (cr.left + cr.right + 1 - iw) / 2, (cr.top + cr.bottom + 1 - ih) / 2,
                      lit && i == 6 ? 0xFFFFFF : lk.textcolor, true);
      } else {
        ctl__drawicon(this, it.shownimage, cr.left, (cr.top + cr.bottom + 1 - ih) / 2, lk.textcolor, normal);
      }
    }
    if (i == 1) {
      // Uses the text as the layout cut it, not the full caption.
      ctl__drawtext(this, cr.left, (cr.top + cr.bottom + 1 - it.textheight) / 2, lk.textcolor, it.font, it.drawn);
    } else if (i >= ctl__firstuserslot && it.caption == "-") {
      int32_t mx = (cr.left + cr.right) / 2;
      drawfill(tarea{mx, cr.top, mx, cr.bottom}, lk.line, false);
    } else if (i >= ctl__firstuserslot && !isspecialcaption(it.caption) && !it.caption.empty()) {
      // The image starts at the left edge of the content and the text ends at its right edge, so
      // the space between them is the gap the layout added.
      ctl__drawtext(this, cr.right - it.textwidth, (cr.top + cr.bottom + 1 - it.textheight) / 2, lk.textcolor,
                    it.font, it.drawn, std::string(), normal);
    }
  }
  resetcornerset();
}

// ---- pointer ------------------------------------------------------------------------------------------

bool tbasictoolbar::mouse() {
  handlepointer(this, -1);
  return true;
}

// Handles the press, move and release of the real pointer when forced is -1. A slot number there
// stands for a whole click on that item in one call, which is how the accessibility methods press
// a button.
void tbasictoolbar::handlepointer(tobjectex*, int32_t forced) {
  tcontrolhold hold(this);  // the handlers below may free the bar or its window
  try {
    if (!system) return;
    tbasicsystem* sys = system;
    const bool force = forced >= 0;
    const int32_t oldp = pressed, oldh = hover, oldf = focused;
    // The system's positions are turned into positions within the bar, which is what the item
    // rectangles use.
    tpoint press{sys->pressx - area.left, sys->pressy - area.top};
    tpoint cur{sys->pointerx - area.left, sys->pointery - area.top};
    tbasiccontrol* window = nullptr;
    getwindow(window);
    if (sys->isdown() || force) {
      dragwindowleft = sys->left();
      dragwindowtop = sys->top();
      pressed = force ? forced : itemat(press.x, press.y);
      // A press on a disabled item or a separator counts as a press on the empty bar, so a window
      // can be dragged there as well.
      if (validindex(pressed) && (!items[pressed].enabled || (pressed > 6 && items[pressed].caption == "-")))
        pressed = -1;
    }
    hover = force ? forced : itemat(cur.x, cur.y);
    if (hover > 6 && items[hover].caption == "-") hover = -1;
    // The hint changes only while the pointer moves without a button held, or for a forced click.
    if ((sys->inmove && !sys->buttondown) || force) hintoverride = hover >= 0 ? hintof(hover) : std::string();
    // Dragging an inner window by its header.
    if (sys->buttondown && pressed >= -1 && pressed <= 1 && window && window->windowkind >= 2 &&
        window->windowkind <= 4) {
      app__keepbusy();
      if (sys->isdown()) {
        // The last two fields hold the width and height here, not the right and bottom edges.
        dragorigin = tarea{window->area.left, window->area.top, window->width(), window->height()};
      } else if (sys->moved) {
        int32_t dx = sys->pointerx - sys->pressx, dy = sys->pointery - sys->pressy;
        // The position is computed from the start of the drag each time, so no error adds up. A
        // window at 100, pressed at 130 and now at 145, goes to 115.
        window->setarea(dragorigin.left + dx, dragorigin.top + dy, dragorigin.right, dragorigin.bottom);
        sys->startwindowmove(window->index);
        sys->relayoutall();
        sys->repaintall();
      }
    }
    // -2 means that nothing was released in this call, while -1 is a release on no item.
    int32_t target = -2;
    if (sys->clicked() || force) {
      sys->stopwindowdrag();
      // The click goes to the item that was pressed. It is noted before pressed is cleared, so
      // that the bar is no longer lit while the click does its work.
      target = pressed;
      focused = pressed;
      pressed = -1;
      hover = -1;
      sys->setfocus(this);
    }
    if (pressed != oldp || hover != oldh || focused != oldf) repaint();
    // After a drag the icon, title and close button do not react, so letting go of a moved window
    // cannot close it.
    bool click = (sys->clicked() || force) && target >= 0 && enabled && validindex(target) &&
                 items[target].enabled && items[target].visible && (sys->isleftbutton() || force) &&
                 !(sys->dragging && (target == 0 || target == 1 || target == 6));
    callonmouse();
    // The owner's mouse handler has just run and may have freed the bar, so the hold is asked
    // before any member is touched again.
    if (click && !hold.gone()) {
      clickitem(target);
      if (hold.gone()) return;
      pressed = hover = -1;
      repaint();
    }
  } catch (...) {
  }
}

// True when the pointer is on the bar but on no button: empty space, the icon or the title. The
// position comes straight from Windows, not from the last pointer message.
bool tbasictoolbar::clearhover() {
  POINT p{0, 0};
  win____GetCursorPos(&p);
  tpoint q;
  tocontrolpoint(tpoint{p.x, p.y}, q);
  if (q.x < 0 || q.y < 0 || q.x >= width() || q.y >= height()) return false;
  int32_t i = itemat(q.x, q.y);
  if (i < -1 || i > 1) return false;
  if (hover != -1) {
    hover = -1;
    repaint();
  }
  return true;
}

// ---- clicks -------------------------------------------------------------------------------------------

void tbasictoolbar::fire() {
  tcontrolhold hold(this);
  if (system) ++system->busycount;
  // Each handler has its own catch, so an exception in the first does not keep the second from
  // being called.
  try {
    if (onbuttonclick) onbuttonclick(this);
  } catch (...) {
  }
  try {
    // Passes on the tag and code that clickitem noted, which is why it must set them before fire.
    if (onbuttoncommand && !hold.gone()) onbuttoncommand(this, 0, clicktag, clickcode, gui__nocolor);
  } catch (...) {
  }
  if (system) --system->busycount;
}

// Carries out the codes the bar knows and hands the rest to the owner through fire. Real clicks,
// forced clicks and count-downs all end here.
void tbasictoolbar::clickitem(int32_t n) {
  tcontrolhold hold(this);  // a page change, a hook or the owner's command may free the bar
  try {
    if (!enabled || !validindex(n) || !items[n].enabled || !items[n].visible) return;
    lastclicked = n;
    clicktag = items[n].tag;
    clickcode = items[n].code;
    clickcolor = clickcolor2 = gui__nocolor;
    // The work below uses copies, because a handler may start another click that overwrites
    // clickcode.
    const std::string code = clickcode;
    const std::string k = txt__lower(code);
    bool handled = true;
    if (startsi(code, "page:")) {
      showpage(code.substr(5));
    } else if (startsi(code, "dlg:")) {
      tbasiccontrol* w = nullptr;
      // The result goes to the topmost modal window: "dlg:ok" leaves the code "ok" and the item's
      // tag. It is stored before the window is hidden, so whoever sees it hidden finds the result
      // complete.
      if (system && system->topmodal(w)) {
        w->resultvalue = items[n].tag;
        w->resultcode = code.substr(4);
        w->modalresult = items[n].tag;
        w->setvisible(false);
      }
    } else if (k == "sys:options" || k == "sys:help" || k == "sys:about" || k == "sys:splash" || k == "sys:mixer") {
      const ctl__hooktable& h = ctl__hooks();
      if (k == "sys:options" && h.options) h.options(system);
      if (k == "sys:help" && h.togglehelp) h.togglehelp(system);
      if (k == "sys:about" && h.about) h.about(system);
      if (k == "sys:splash" && h.splash) h.splash(system);
      if (k == "sys:mixer" && h.runmixer) h.runmixer();
    } else if (k == "sys:find.pop" || k == "sys:find") {
      // Cuts off "sys:", so the hook gets "find" or "find.pop".
      if (ctl__hooks().findrequest) ctl__hooks().findrequest(system, k.substr(4));
    } else if ((k == "visit.portal" || k == "visit.program") && [&] {
                 std::string url;
                 gui__infovalue(k == "visit.portal" ? "url.portal" : "url.software", url);
                 return !url.empty() && ctl__openweblink(url);
               }()) {
    } else if (k == "sys:ontop") {
      if (ctl__hooks().toggleontop) ctl__hooks().toggleontop();
    } else if (k == "sys:max") {
      if (system) system->setshowstate(system->showstate() == 'f' ? 'n' : 'f');
    } else if (code == "winhead.f") {
      winheadaction(3);
    } else if (code == "winhead.-") {
      winheadaction(4);
    } else if (code == "winhead.+") {
      winheadaction(5);
    } else if (code == "winhead.x") {
      winheadaction(6);
    } else if (code == "winhead.m") {
      winheadaction(2);
    } else {
      handled = false;
    }
    // A code handled here stays hidden from the owner unless alwaysfire asks for both.
    if ((!handled || alwaysfire) && !hold.gone()) fire();
  } catch (...) {
  }
}

// The page of the nearest scrolling ancestor, or nothing if the bar is in none. The timer compares
// it with the "page:" codes.
std::string tbasictoolbar::pagename() {
  for (tbasiccontrol* p = parent; p; p = p->parent)
    if (auto* s = dynamic_cast<tbasicscroll*>(p)) return s->currentpage;
  return std::string();
}

void tbasictoolbar::showpage(const std::string& name) {
  try {
    bool any = false;
    tbasicscroll* own = nullptr;
    for (tbasiccontrol* p = parent; p; p = p->parent)
      if ((own = dynamic_cast<tbasicscroll*>(p))) break;
    // A page that is already shown is not set again; case makes no difference.
    if (own && txt__lower(own->currentpage) != txt__lower(name)) {
      own->setpage(name);
      any = true;
    }
    // Names beginning with "plus~" also turn the other scrolls that hold such pages, so that all
    // of them show the same one. The bar's own scroll was dealt with above.
    if (startsi(name, "plus~") && system) {
      for (int32_t i = 0; i < system->controlcount; ++i) {
        tbasiccontrol* c = system->control(i);
        if (!c || !startsi(c->pagename, "plus~")) continue;
        auto* s = dynamic_cast<tbasicscroll*>(c->parent);
        if (!s || s == own || txt__lower(s->currentpage) == txt__lower(name)) continue;
        s->setpage(name);
        any = true;
      }
    }
    // Makes timerdue answer "now", so the marks on the page buttons follow at the next beat
    // instead of up to 250 ms later.
    if (any) pagemarksdue = true;
  } catch (...) {
  }
}

// n is the slot of a window button. The timer passes 0, which matches no action and only brings
// the two images below up to date.
void tbasictoolbar::winheadaction(int32_t n) {
  tcontrolhold hold(this);  // the app menu and closing the app run handlers
  try {
    tbasiccontrol* w = nullptr;
    if (!getwindow(w) || !w || !system || apphalting) return;
    const ctl__hooktable& h = ctl__hooks();
    if (w->windowkind == 1) {
      char st = system->showstate();
      if (n == 2 && allowmenu && h.appmenu) h.appmenu(system, allowmaximise);
      if (n == 3 && allowfullscreen) system->setshowstate(st == 'f' ? 'n' : 'f');
      if (n == 4 && allowminimise) system->setshowstate('-');
      // Both maximised and fullscreen go back to normal; only from normal or another state does
      // the window become maximised.
      if (n == 5 && allowmaximise) system->setshowstate(st == 'f' || st == '+' ? 'n' : '+');
      if (n == 6 && allowclose) {
        if (system == gui__mainsystem()) {
          // If the hook answers true nothing more is touched. A system other than the main one is
          // only hidden, below.
          if (h.closeapp && h.closeapp(system)) return;
        } else {
          system->setshowstate('h');
        }
      }
    } else {
      // A window inside the app has just the menu and close buttons, and closing it means hiding
      // it.
      if (n == 2 && allowmenu && h.appmenu) h.appmenu(system, allowmaximise);
      if (n == 6 && allowclose) w->setvisible(false);
    }
    if (hold.gone()) return;
    char st = system->showstate();
    // The image numbers are part of the item's signature, so the timer lays out and paints the bar
    // when the state has changed, whoever changed it.
    items[5].image = st == 'n' ? 405 : 404;
    items[3].image = st == 'f' ? 427 : 426;
  } catch (...) {
  }
}

// ---- timer --------------------------------------------------------------------------------------------

int64_t tbasictoolbar::timerdue(int64_t now) {
  int64_t due = tbasiccontrol::timerdue(now);
  if (pagemarksdue) return now;
  if (blinkphase || flashcount() > 0) {
    if (ctl__blinkphase() != blinkcopy) return now;  // a turn of the phase not yet shown
    due = std::min(due, ctl__nextblink(now));
  }
  if (enabled && showcountdown && visible)
    for (int32_t i = 0; i < count && i < timedslots && i < ctl__toolbarslots; ++i)
      if (items[i].enabled && items[i].visible && items[i].autoclick >= 1) {
        // The count is only taken in the item check, so both clocks must have run out. Waking at
        // the earlier one would find nothing to count.
        due = std::min(due, std::max(nextcount, nextcheck));
        break;
      }
  // timer ends the animation once the time is past animationend, so the earliest useful moment is
  // one later.
  if (framecount > 0 && animationend != 0) due = std::min(due, std::min(nextframe, animationend + 1));
  return due;
}

void tbasictoolbar::timer() {
  try {
    bool relayoutdue = false, repaintdue = false, blinkdue = false;
    int64_t now = time__ms64cached();
    bool phase = ctl__blinkphase();
    // blinkcopy is the phase last seen and blinkphase the one applied to this bar, which stays
    // false when nothing flashes.
    if (phase != blinkcopy) {
      blinkcopy = phase;
      bool was = blinkphase;
      blinkphase = flashcount() > 0 ? phase : false;
      if (blinkphase != was || flashcount() > 0) blinkdue = true;
    }
    if (now >= nextcheck || pagemarksdue) {
      nextcheck = now + 250;
      pagemarksdue = false;
      if (allowmaximise || allowfullscreen) winheadaction(0);
      bool counting = false;
      if (now >= nextcount) {
        nextcount = now + 1000;
        // Needs the 250 ms check as well as the full second, so a beat that comes late takes off
        // one second, not several.
        counting = enabled && showcountdown && visible;
      }
      if (visible) {
        bool checkedtop = false;
        std::string page = pagename();
        for (int32_t i = 0; i < count && i < ctl__toolbarslots; ++i) {
          ttoolbaritem& it = items[i];
          if (counting && it.enabled && it.visible && it.autoclick >= 1) {
            if (!checkedtop && toponly) {
              checkedtop = true;
              tbasiccontrol *top = nullptr, *own = nullptr;
              getwindow(own);
              // With toponly a count-down rests while another window is the topmost modal one.
              // Clearing counting also stops the remaining items of this beat, so the question is
              // asked once.
              if (system && system->topmodal(top) && top != own) counting = false;
            }
            if (counting) {
              // From 3 the steps are 2, 1, 0, and the click comes at 0. An item at 0 no longer
              // counts, so it is not clicked again.
              it.autoclick = std::max(it.autoclick - 1, 0);
              if (it.autoclick == 0) {
                clickitem(i);
                if (gone()) return;  // the click freed the bar (or its window)
              }
            }
          }
          // Page buttons always take their mark from the current page, so a mark set on them by
          // hand lasts only until this check.
          if (startsi(it.code, "page:")) it.marked = txt__lower(it.code.substr(5)) == txt__lower(page);
          // Gathers what can change an item's look or hint. The setters do not repaint, so
          // comparing this text with the last one is how their changes are noticed. The lengths in
          // front of caption and hint keep the fields apart when these contain a semicolon.
          std::string sig = std::to_string(it.value) + ";" + (it.highlight ? "1" : "0") + (it.enabled ? "1" : "0") +
                            (it.visible ? "1" : "0") + (it.flash ? "1" : "0") + (it.marked ? "1" : "0") + ";" +
                            std::to_string(it.image) + ";" + std::to_string(it.caption.size()) + ":" + it.caption +
                            ";" + std::to_string(it.autoclick) + ";" + std::to_string(it.hint.size()) + ":" +
                            it.hint;
          if (sig != it.signature) {
            it.signature = sig;
            relayoutdue = repaintdue = true;
          }
        }
        // The same for what concerns the whole bar, such as scale, font, border and title; a
        // change there needs a new layout.
        std::string bar = std::string(system && system->showstate() == 'f' ? "f" : "-") +
                          std::to_string(buttonstyle()) + ";" + std::to_string(gui__scale()) + ";" +
                          std::to_string(ctl__font(0)) + ";" + (enabled ? "1" : "0") + ";" +
                          std::to_string(borderwidth()) + ";" + caption + ";" + (titled ? "1" : "0") +
                          (largetitle ? "1" : "0") + (header ? "1" : "0");
        if (bar != barsignature) {
          barsignature = bar;
          relayoutdue = repaintdue = true;
        }
      }
    }
    if (now >= nextstandard && visible) {
      nextstandard = now + 500;
      const ctl__hooktable& h = ctl__hooks();
      int32_t i = findcode("sys:mixer");
      // Without the hook the mixer counts as missing and its button stays disabled.
      if (i >= 0) items[i].enabled = h.hasmixer && h.hasmixer();
      i = findcode("sys:ontop");
      if (i >= 0) items[i].highlight = items[i].flash = gui__syssettingint("ontop") != 0;
      i = findcode("sys:max");
      if (i >= 0 && system) items[i].flash = items[i].marked = system->showstate() == 'f';
    }
    // An animationend of 0 means that no animation runs. After the end the first frame is left
    // standing as the icon.
    if (framecount > 0 && animationend != 0) {
      if (now > animationend) {
        animationend = 0;
        currentframe = 0;
        seticon(frameicons[0]);
      } else if (now >= nextframe) {
        currentframe = (currentframe + 1) % framecount;
        nextframe = now + framems[currentframe];
        seticon(frameicons[currentframe]);
      }
    }
    // The height may have changed, so the parent places its controls before the bar is painted.
    if (relayoutdue) relayoutparent();
    if (repaintdue) {
      repaint();
    } else if (blinkdue) {
      // A turn of the blink changes only the images of flashing items (and of items last shown
      // blinked off): those items are painted again, not the whole bar.
      for (int32_t i = ctl__firstuserslot; i < usedslots(); ++i) {
        const ttoolbaritem& it = items[i];
        if (it.laidout && (it.flash || it.blinkshown)) repaintpart(itemextent(i));
      }
    }
  } catch (...) {
  }
}

// ---- accessibility ------------------------------------------------------------------------------------

int32_t tbasictoolbar::navorder(int32_t* out) const {
  // The order is icon, title, added items and then the window buttons, so the close button comes
  // last although its slot is lower. out must have room for every slot; navigate allows two more.
  int32_t n = 0;
  if (showicon) out[n++] = 0;
  if (showtitle) out[n++] = 1;
  for (int32_t i = ctl__firstuserslot; i < count && i < ctl__toolbarslots; ++i) out[n++] = i;
  bool offered[7] = {false, false, allowmenu, allowfullscreen, allowminimise, allowmaximise, allowclose};
  for (int32_t i = 2; i <= 6; ++i)
    if (offered[i]) out[n++] = i;
  return n;
}

// 18 finds the first usable item, 19 the last, 20 the next and 21 the previous. Items that cannot
// be used are skipped, and the search does not run round the ends: the result is then -1.
int32_t tbasictoolbar::navigate(int32_t code, int32_t from) const {
  int32_t order[ctl__toolbarslots + 2];
  int32_t n = navorder(order);
  int32_t pos = -1;
  for (int32_t k = 0; k < n; ++k)
    if (order[k] == from) pos = k;
  if (code == 18) {
    for (int32_t k = 0; k < n; ++k)
      if (actionable(order[k])) return order[k];
  } else if (code == 19) {
    for (int32_t k = n - 1; k >= 0; --k)
      if (actionable(order[k])) return order[k];
  } else if (code == 20) {
    for (int32_t k = pos + 1; k < n; ++k)
      if (actionable(order[k])) return order[k];
  } else if (code == 21) {
    // When from is not in the order, going back starts at the last item, just as going forward
    // starts at the first.
    for (int32_t k = (pos < 0 ? n : pos) - 1; k >= 0; --k)
      if (actionable(order[k])) return order[k];
  }
  return -1;
}

// Answers the questions of accessibility tools about the bar as a whole. With v.action set the
// same code also does the thing, so a mere question must not move the focus or click.
void tbasictoolbar::getautoval(tautoval& v) {
  auto movefocus = [&](int32_t to) {
    if (to < 0) return;
    if (to != focused) {
      focused = to;
      repaint();
    }
  };
  switch (v.code) {
    case 1: {
      bool any = false;
      for (int32_t i = 0; i < ctl__toolbarslots; ++i) any = any || shown(i);
      v.answerbool(focusable && any);
      break;
    }
    case 2: case 11: v.answerbool(true); break;
    case 3: v.answertext("toolbar"); break;
    case 4: v.answertext(caption); break;
    case 6: v.answertext(gui__flathint(this)); break;
    case 7: v.answerrect(tarea{0, 0, width() - 1, height() - 1}); break;
    case 8:
      if (v.action) movefocus(std::clamp(v.intvalue, 0, count - 1));
      v.answerint(focused);
      break;
    case 9: v.answerint(count); break;
    case 10:
      v.answerbool(enabled && visible);
      if (v.action && actionable(focused)) {
        if (system) system->setfocus(this);
        // Pressing takes the same way as the pointer, so the focus, the owner's mouse handler and
        // the click all happen as usual.
        handlepointer(this, focused);
      }
      break;
    case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: {
      int32_t c = v.code;
      // 12 and 13 are the same as 20 and 21. Of 14 to 17 the even ones go to the first item and
      // the odd ones to the last, and these four are answered with true even when no item can be
      // used.
      if (c == 12) c = 20;
      if (c == 13) c = 21;
      if (c >= 14 && c <= 17) c = (c % 2 == 0) ? 18 : 19;
      int32_t to = navigate(c, focused);
      v.answerbool(v.code >= 14 && v.code <= 17 ? true : to >= 0);
      if (v.action) movefocus(to);
      break;
    }
    case 24: case 25:
      v.answerbool(true);
      // Leaving the bar: the focus goes on to the previous or the next control.
      if (v.action) {
        if (v.code == 24)
          gui__focusprevious();
        else
          gui__focusnext();
      }
      break;
    default: v.noanswer();
  }
}

// Does the same for a single item, whose slot is in v.index.
void tbasictoolbar::setautoval(tautoval& v) {
  int32_t n = v.index;
  switch (v.code) {
    case 1: v.answerbool(focusable && count > 0); break;
    case 2: v.answerbool(true); break;
    case 3: v.answertext(n == 0 ? "image" : n == 1 ? "label" : "button"); break;
    case 4: {
      // The empty name belongs to the title, which is answered just before from its caption
      // without the leading blank.
      static const char* const names[7] = {"app icon", "", "show app menu", "make app full screen", "minimise app",
                                           "maximise app", "close app"};
      if (n == 1)
        v.answertext(items[1].caption.size() > 1 ? items[1].caption.substr(1) : "app title");
      else if (n >= 0 && n < 7)
        v.answertext(names[n]);
      else
        v.answertext(captionat(n));
      break;
    }
    case 6: v.answertext(gui__flattenhint(hintof(n))); break;
    // An index outside the items is moved to the nearest valid one, so the rectangle may be that
    // of another item.
    case 7: v.answerrect(items[std::clamp(n, 0, std::max(count - 1, 0))].itemrect); break;
    case 10:
      v.answerbool(actionable(n));
      if (v.action && validindex(n)) {
        // The focus goes to the item even if it cannot be pressed.
        focused = n;
        if (actionable(n)) handlepointer(this, n);
      }
      break;
    default: v.noanswer();
  }
}

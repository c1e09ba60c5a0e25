// The colour swatch.
#include "wendctl/swatch.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/colourpick.h"
#include "wendctl/look.h"
#include "wendctl/popup.h"
#include "wendfast/wendfast.h"
#include "wendgui/clipboard.h"
#include "wendgui/gui.h"
#include "wendgui/keys.h"
#include "wendgui/menudata.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendimg/ops.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendshell/rootservices.h"

namespace {

// Runs a control that holds one colour in `color` and changes it by mouse, keyboard, menu or
// clipboard text. Changes end in `setcolor`, directly or through `setcolorrgb`, which keeps the
// alpha byte; it stores the value, raises `onchange` and asks for a repaint. `paint` works out
// `striprect` and `stripcolors`, and the pointer code reads them back, so a strip pick needs an
// earlier paint. The gradients are built around `stripbase`, which stands still while `stripdrag`
// is set so the shades do not move under the pointer. Menu entries and shortcuts meet in
// `runcommand`.
int32_t rgbof(int32_t c) { return c & 0xFFFFFF; }
// Shift 0 gives red, 8 green, 16 blue and 24 alpha. The mask also drops the sign bits of the
// shift: 0x80010203 shifted by 24 gives 0x80, not a negative number.
int32_t channel(int32_t c, int32_t shift) { return (c >> shift) & 0xFF; }

}  // namespace

tbasiccolor* tbasiccolor::createwithex(tobjectex* p, const std::string&, bool finish) {
  // The base is told not to finish, so the defaults below are in place before `finishcreate` runs,
  // and a derived class that passes false can add its own first.
  tbasiccontrol::createex(p, false);
  // Counts this exact class, not derived ones; `destroy` takes the count back under the same test.
  if (typeid(*this) == typeid(tbasiccolor)) track__add(109, 1);
  standardcolors = true;
  bordersize = 1;
  setheight(20);
  color = 0xFFFFFF;
  stripbase = 0;
  // An empty area until `paint` sets the real one, so `pointerinstrip` finds nothing before that.
  striprect = tarea{0, 0, -1, -1};
  alphamode = 0;
  stripdrag = false;
  clickpicks = true;
  hasstrip = true;
  if (finish) finishcreate();
  return this;
}

void tbasiccolor::destroy() {
  // Worked out before the base is torn down, so the count at the end need not look at the object
  // again.
  const bool exact = typeid(*this) == typeid(tbasiccolor);
  stripcolors.clear();
  obj__freeandnil(checker);
  tbasiccontrol::destroy();
  if (exact) track__add(109, -1);
}

// Two text rows plus a border of at least one pixel above and below, but no less than the scaled
// minimum. A row height of 20 and a border of 1 give 2 + 40 = 42.
int32_t tbasiccolor::wantedheight(int32_t) {
  return std::max(2 * std::max(borderwidth(), 1) + 2 * gui__standardheights().rowheight, gui__scaled(minheight));
}

void tbasiccolor::setcolor(int32_t c) {
  try {
    bool changed = c != color;
    color = c;
    // Outside a strip drag the gradients follow the colour. A `stripbase` that lags behind counts
    // as a change by itself, so the event and the repaint follow even when `color` was already
    // `c`.
    if (!stripdrag && stripbase != c) {
      stripbase = c;
      changed = true;
    }
    if (!changed) return;
    onchange(this, color);
    repaint();
  } catch (...) {
  }
}

// With a current colour of 0x80112233, passing 0x00445566 gives 0x80445566.
void tbasiccolor::setcolorrgb(int32_t c) { setcolor(rgbof(c) | (color & (int32_t)0xFF000000)); }

// `x` comes back relative to the control's left edge, as `striprect` is, and is set even when the
// pointer lies outside the strip.
bool tbasiccolor::pointerinstrip(int32_t& x) {
  if (!system) return false;
  x = system->pointerx - area.left;
  const int32_t y = system->pointery - area.top;
  return area__valid(striprect) && area__haspoint(striprect, x, y);
}

int32_t tbasiccolor::stripcolorat() {
  // When no colour is read this start value stays unless the pick wrote to it, so the result can
  // look like black; `pickstrip` tells the two apart by its return value.
  int32_t c = 0;
  pickstrip(c);
  return c;
}

bool tbasiccolor::pickstrip(int32_t& c) {
  try {
    int32_t x = 0;
    if (pointerinstrip(x) && !stripcolors.empty()) {
      const int32_t n = (int32_t)stripcolors.size();
      const double w = std::max(striprect.right - striprect.left + 1, 1);
      // `stripcolors` has one entry per client column while `striprect` is four pixels narrower,
      // so the offset is scaled. With 100 columns the strip is 96 wide: offset 48 gives entry 50
      // and offset 95 gives 99. The clamp keeps the index inside the list.
      const int32_t i = std::clamp((int32_t)std::nearbyint((x - striprect.left) / w * n), 0, n - 1);
      c = stripcolors[(size_t)i];
      return true;
    }
    return ctl__colourunderpointer(this, c);
  } catch (...) {
    return false;
  }
}

void tbasiccolor::pastetext(const std::string& text) {
  // A missing line end gives npos, the largest value, so the nearer of the two wins; with neither,
  // the whole text is taken.
  std::string line = text.substr(0, std::min(text.find('\r'), text.find('\n')));
  if (!line.empty() && line[0] == '#') {
    setcolor(rgb__fromtext(line, 255, rgb__makea(127, 127, 127, 255)));
    return;
  }
  if (line.find(',') == std::string::npos) {
    const int32_t n = num__texttoint(line);
    // In alpha mode a negative number is valid, since an alpha of 128 or more sets the sign bit.
    // Otherwise it becomes 0; masking -1 to 24 bits would have given white.
    if (alphamode)
      setcolor(n);
    else
      setcolorrgb(std::max(n, 0));
    return;
  }
  std::vector<int32_t> parts;
  size_t from = 0;
  for (;;) {
    const size_t comma = line.find(',', from);
    // Without a further comma the length is huge and `substr` stops at the end of the line, which
    // makes this the last part. A part of 300 is held to 255.
    parts.push_back(std::clamp(num__texttoint(line.substr(from, comma - from)), 0, 255));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // A fourth part counts as alpha in alpha mode; otherwise it is dropped below.
  if (parts.size() > 3 && alphamode) {
    setcolor(rgb__makea((uint8_t)parts[0], (uint8_t)parts[1], (uint8_t)parts[2], (uint8_t)parts[3]));
    return;
  }
  // Missing parts read as 0, so "10,20" gives red 10, green 20, blue 0.
  parts.resize(std::max<size_t>(parts.size(), 3), 0);
  setcolorrgb(rgb__make((uint8_t)parts[0], (uint8_t)parts[1], (uint8_t)parts[2]));
}

bool tbasiccolor::runcommand(const std::string& code) {
  try {
    std::string t;
    if (code == "copyhex") {
      if (alphamode)
        rgb__tohex32(color, true, t);
      else
        rgb__tohex(color, true, t);
      clip__settext(t);
    } else if (code == "copyrgb") {
      // 0x80010203 is written as "3,2,1", followed by ",128" in alpha mode, the same order
      // `pastetext` reads.
      t = std::to_string(channel(color, 0)) + "," + std::to_string(channel(color, 8)) + "," +
          std::to_string(channel(color, 16));
      if (alphamode) t += "," + std::to_string(channel(color, 24));
      clip__settext(t);
    } else if (code == "copynum") {
      clip__settext(num__inttotext(color));
    } else if (code == "paste") {
      if (clip__hastext() && clip__gettext(t)) pastetext(t);
    } else if (code == "invert") {
      setcolorrgb(rgb__invert(color));
    } else if (code != "copypix") {  // a pixel copy is accepted and does nothing
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void tbasiccolor::popup() {
  tstr8* data = nullptr;
  try {
    if (!system) return;
    data = str__new();
    gui__menustart(data);
    auto label = [](const char* text) {
      std::string out;
      app__labeltext(text, out);
      return out;
    };
    std::string paste;
    app__captiontext("Paste", paste);
    app__labeltext(paste, paste);
    gui__menuitem(data, 11, label("Copy as HEX"), "Copy color to Clipboard in hex format", "copyhex", 0,
                  gui__menunoshortcut, true);
    gui__menuitem(data, 11, label("Copy as RGB"), "Copy color to Clipboard in red green blue format", "copyrgb", 0,
                  gui__menunoshortcut, true);
    gui__menuitem(data, 11, label("Copy as Number"), "Copy color to Clipboard as whole number", "copynum", 0,
                  gui__menunoshortcut, true);
    gui__menuseparator(data);
    gui__menuitem(data, 12, paste, "Paste color from Clipboard", "paste", 0, gui__menunoshortcut, clip__hastext());
    gui__menuitem(data, 20, label("Invert"), "Invert color", "invert", 0, gui__menunoshortcut, true);
    gui__menufinish(data);
    ctl__popupchoice choice;
    // The control may be destroyed while the menu is open, so its slot and the system are kept in
    // locals and compared before a member is touched.
    const int32_t self = index;
    tbasicsystem* s = system;
    if (ctl__popupmenu(s, 0, 1, data, choice) && s->control(self) == this) runcommand(choice.code);
  } catch (...) {
  }
  obj__freeandnil(data);
}

bool tbasiccolor::keyboard() {
  try {
    if (!system) return false;
    const char* code = nullptr;
    // The letters are offsets from Ctrl+A. Here Ctrl+P pastes and Ctrl+V inverts.
    switch (gui__keyof(system->keycode)) {
      case gui__key_ctrla + 'H' - 'A': code = "copyhex"; break;
      case gui__key_ctrla + 'I' - 'A': code = "copypix"; break;
      case gui__key_ctrla + 'N' - 'A': code = "copynum"; break;
      case gui__key_ctrla + 'P' - 'A': code = "paste"; break;
      case gui__key_ctrla + 'R' - 'A': code = "copyrgb"; break;
      case gui__key_ctrla + 'V' - 'A': code = "invert"; break;
      default: return false;
    }
    runcommand(code);
    return true;
  } catch (...) {
    return false;
  }
}

bool tbasiccolor::mouse() {
  try {
    tbasicsystem* s = system;
    if (!s) return true;
    const int32_t self = index;
    int32_t x = 0;
    // Decided at the press alone: a drag begun in the strip stays a strip drag after the pointer
    // leaves it, and `pickstrip` then reads the screen.
    if (s->isdown()) stripdrag = hasstrip && pointerinstrip(x);
    if (s->inmove && s->buttondown && s->isleftbutton() && enabled) {
      int32_t c = 0;
      if (stripdrag) {
        if (pickstrip(c)) setcolorrgb(c);
      } else if (s->draggedoutsidecontrol(this, true, true) && ctl__colourunderpointer(this, c)) {
        setcolorrgb(c);
      }
    }
    if (s->clicked() && enabled && !s->draggedoutside(0, 0, area, false, true)) {
      const bool left = s->isleftbutton();
      int32_t c = 0;
      if (left && hasstrip) {
        if (pickstrip(c)) setcolorrgb(c);
      } else if (left && clickpicks) {
        c = color;
        // The swatch may be gone when the picker returns, so its slot is checked before the colour
        // is set.
        if (s->pickcolorex(c, alphamode != 0) && s->control(self) == this) {
          if (alphamode)
            setcolor(c);
          else
            setcolorrgb(c);
        }
      }
      // `setcolor` raises `onchange`, whose handler may remove this control; the same check
      // follows the menu.
      if (s->control(self) != this) return true;
      if ((!clickpicks && !stripdrag && left) || s->isrightbutton()) popup();
      if (s->control(self) != this) return true;
    }
    if (s->clicked() && hasstrip) {
      stripdrag = false;
      // The click ends the drag, so the gradients are now rebuilt around the colour picked.
      if (stripbase != color) {
        stripbase = color;
        repaint();
      }
    }
    callonmouse();
  } catch (...) {
  }
  return true;
}

void tbasiccolor::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  const tarea c = pi.clientarea;
  const int32_t cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
  tarea upper = c;
  if (hasstrip) {
    // With a client top of 1 and a height of 40, the upper part covers rows 1 to 21 and the
    // gradients start at row 22.
    const int32_t h = ch / 2;
    upper.bottom = c.top + h;
    striprect = tarea{c.left + 2, c.top + h + 1, c.right - 2, c.bottom - 1};
    stripcolors.clear();
  }
  if (alphamode) {
    const int32_t uw = std::max(upper.right - upper.left + 1, 1), uh = std::max(upper.bottom - upper.top + 1, 1);
    // 24 bits: the engine copies such a picture as it is.
    if (!checker) checker = img__new24(1, 1);
    if (checker && img__setsize(checker, uw, uh) &&
        img__checkerboard(checker, (uint8_t)channel(color, 0), (uint8_t)channel(color, 8), (uint8_t)channel(color, 16),
                          channel(color, 24)))
      drawimage(checker, tarea{0, 0, uw - 1, uh - 1}, upper.left, upper.top, uw, uh, gui__nocolor, 255, 0, false,
                false, 1);
  } else {
    obj__freeandnil(checker);
    drawfill(upper, rgbof(color), !hasstrip && pi.rounded != 0);
  }
  if (hasstrip && cw > 0 && ch > 0) {
    const int32_t base = rgbof(stripbase), inverse = rgbof(rgb__invert(stripbase));
    // The strip runs from black to the base colour, to white, to the inverse and back to black.
    const int32_t from[4] = {0, base, 0xFFFFFF, inverse}, to[4] = {base, 0xFFFFFF, inverse, 0};
    // Four bands of a quarter of the width each; columns a quarter cannot share out keep the last
    // band's end colour, so the strip fills the client width.
    const int32_t w = std::max(cw / 4, 1);
    const int32_t top = c.top + ch / 2 + 1;
    stripcolors.reserve((size_t)cw);
    for (int32_t x = c.left; x <= c.right; ++x) {
      const int32_t band = std::min((x - c.left) / w, 3);
      const int32_t i = std::min(x - c.left - band * w, w - 1);
      // With bands 25 wide the first column is at 4 percent and the last at 100, so a band ends
      // exactly on its end colour.
      const int32_t p = std::clamp((int32_t)std::nearbyint((100.0 * i + 100.0) / w), 0, 100);
      const int32_t col = rgb__mixpercent(p, from[band], to[band]);
      // Stored even when there is no row left to draw, which keeps one entry per client column.
      stripcolors.push_back(col);
      if (top <= c.bottom) drawfill(tarea{x, top, x, c.bottom}, col, false);
    }
  }
  if (!caption.empty()) {
    const int32_t font = pi.fonthandle;
    const int32_t x = c.left + (cw - fd__textwidth(font, caption)) / 2;
    const int32_t y = c.top + (ch - fd__fontheight(font)) / 2;
    // A black copy one pixel down and right lies under the white text, so the caption can be read
    // on light and dark colours.
    drawtext(gui__nocolor, pi.local, x + 1, y + 1, 0, "", caption, font, 1);
    drawtext(gui__nocolor, pi.local, x, y, 0xFFFFFF, "", caption, font, 1);
  }
  ctl__paintborder(this, pi);
}

// The colour editing page: its layout, the one colour-changing routine that keeps the controls in
// step, the undo grouping and the command bar.
#include "wendctl/setcolor.h"

#include <typeinfo>

#include "wendctl/cols.h"
#include "wendctl/slider.h"
#include "wendctl/swatch.h"
#include "wendctl/toolbar.h"
#include "wendgui/factories.h"
#include "wendgui/pickers.h"
#include "wendgui/system.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"

namespace {

// Builds a page of controls that all edit one packed colour and keeps them in agreement. A
// control's change event goes through childchanged, which merges that control's part into the
// current colour, and on to setcolorvalue, which stores it, writes it back to the controls and
// calls onchange. The syncing flag is set during that write-back so that events from the controls
// are ignored. Toolbar clicks reach the same routine through runcommand. The newundopoint flag
// links the two paths: clicks and commands set it, and the next setcolorvalue uses it up by saving
// the colour it is about to replace.
constexpr int32_t rgbmask = 0xFFFFFF;
constexpr int32_t alphamask = (int32_t)0xFF000000;

// Replaces one byte, 0 (red) to 3 (alpha), and leaves the others: 0xFF7F7F7F with byte 1 set to
// 0x20 becomes 0xFF7F207F. Only the low 8 bits of v are used, and the work is unsigned so that
// shifting into the top byte is well defined.
int32_t withbyte(int32_t c, int32_t byte, int32_t v) {
  const uint32_t shift = 8u * (uint32_t)byte;
  const uint32_t u = ((uint32_t)c & ~(0xFFu << shift)) | (((uint32_t)v & 0xFFu) << shift);
  return (int32_t)u;
}

int32_t byteof(int32_t c, int32_t byte) { return (int32_t)(((uint32_t)c >> (8u * (uint32_t)byte)) & 0xFFu); }

}  // namespace

tbasicsetcolor* tbasicsetcolor::createpanelex(tobjectex* p, bool finish, bool asheader, bool alpha_) {
  tbasicscroll::createwithex(p, false, false);
  if (typeid(*this) == typeid(tbasicsetcolor)) track__add(113, 1);
  // Must be set before the controls are made, since the swatch and the alpha slider's visibility
  // depend on it.
  alphamode = alpha_ ? 1 : 0;
  newundopoint = false;
  syncing = false;
  try {
    // The command bar.
    tbasictoolbar* bar = asheader ? toolbar() : secondtoolbar();
    if (!asheader) bar->astopbar();
    bar->addbutton("Revert", 36, 0, "revert", "Revert to orginal color");
    bar->addbutton("Menu", 42, 0, "menu", "Show color menu");
    bar->addbutton("Static", 44, 0, "static", "Show static colors");
    bar->addbutton("History", 60, 0, "history", "Show color history");
    // The fourth argument is the code that runcommand compares after lower-casing, so the two must
    // stay in step.
    bar->addbutton("Invert", 20, 0, "invert", "Invert color");
    bar->addbutton("Undo", 16, 0, "undo", "Undo last color change");
    bar->onbuttonclick = tnotifyevent::bind<&tbasicsetcolor::commandbar>(this);

    // The factories return a base type, so a control of another class ends up null here. An
    // exception also leaves the later pointers null, which is why each use tests its pointer.
    matrix = dynamic_cast<tbasiccolormatrix*>(newcolormatrix());
    if (matrix) matrix->autoheight_ = true;

    tbasicscroll* bottom = bottompanel();
    mixerbar = dynamic_cast<tbasictoolbar*>(
        bottom->newtoolbar(false, "Color Mixer", "Color Mixer | Mix current color with original color in various shades"));
    if (mixerbar) {
      mixerbar->setbuttonstyle(2);
      mixerbar->addbutton("Update", 36, 0, "colormixer.sync", "Color Mixer | Update from current color");
      mixerbar->onbuttonclick = tnotifyevent::bind<&tbasicsetcolor::commandbar>(this);
    }
    mixer = dynamic_cast<tbasiccolormixer*>(bottom->newcolormixer());

    tbasiccols* cols = bottom->autoheightcols();
    tbasicscroll* levels = cols ? cols->col(0, 50, false) : nullptr;
    tbasicscroll* shade = cols ? cols->col(1, 50, false) : nullptr;
    if (levels) {
      levels->newtitle(0, "Color Levels", "Click and drag to adjust the red, green and blue elements of the color");
      auto slider = [&](const char* caption, const char* hint) {
        return dynamic_cast<tsimpleint*>(levels->newint(caption, hint, hint, 0, 255, 127, 0));
      };
      red = slider("Red", "Color|Adjust red level 0-255");
      green = slider("Green", "Color|Adjust green level 0-255");
      blue = slider("Blue", "Color|Adjust blue level 0-255");
      alpha = slider("Alpha", "Alpha|Adjust alpha level 0-255");
    }
    if (shade) {
      shade->newtitle(0, "Color / Shade", "Current color and shade range");
      swatch = dynamic_cast<tbasiccolor*>(shade->newcolorex("Color", "Current color", true, 0, alphamode));
      if (swatch) {
        swatch->clickpicks = false;
        swatch->autoheight_ = true;
      }
    }

    color = (int32_t)0xFF7F7F7F;
    for (tsimpleint* s : {red, green, blue, alpha})
      if (s) {
        s->onchange = tintchangeevent::bind<&tbasicsetcolor::valuechanged>(this);
        s->onmouse = tmouseevent::bind<&tbasicsetcolor::clickmark>(this);
      }
    if (matrix) {
      matrix->onchange = tcolorevent::bind<&tbasicsetcolor::valuechanged>(this);
      matrix->onmouse = tmouseevent::bind<&tbasicsetcolor::clickmark>(this);
    }
    if (swatch) {
      swatch->onchange = tcolorevent::bind<&tbasicsetcolor::valuechanged>(this);
      swatch->onmouse = tmouseevent::bind<&tbasicsetcolor::clickmark>(this);
    }
    if (mixer) mixer->onpick = tcolorevent::bind<&tbasicsetcolor::valuechanged>(this);
    if (alpha) alpha->setvisible(alphamode != 0);
    // The first colour reaches every control.
    const int32_t first = color;
    // setcolorvalue returns early for an unchanged colour, so the field first takes the
    // complement, which can never equal the real value.
    color = ~first;
    setcolorvalue(first);
    newundopoint = false;
  } catch (...) {
  }
  setheight(32);
  if (matrix) hint = matrix->hint;  // the setter says what its matrix says
  if (finish) finishcreate();
  return this;
}

void tbasicsetcolor::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicsetcolor);
  tbasicscroll::destroy();
  if (exact) track__add(113, -1);
}

void tbasicsetcolor::setcolor(int32_t colour, int32_t start, const std::string& page) {
  try {
    undocolor = start;
    startcolor = start;
    setcolorvalue(colour);
    const std::string name = txt__lower(page);
    setpage(name == "static" ? "static" : "matrix");
    // Needed besides setcolorvalue, which gives the mixer no start colour and does nothing when
    // the colour is unchanged.
    if (mixer) mixer->setcolors(start, colour);
  } catch (...) {
  }
}

void tbasicsetcolor::getcolor(int32_t& colour, int32_t& start, std::string& page) {
  colour = color;
  start = startcolor;
  page = currentpage;
}

void tbasicsetcolor::setcolorvalue(int32_t c) {
  try {
    // Only the first change after a mark saves the old colour. If red is dragged from 10 through
    // 20 to 30, undocolor keeps the colour with red 10, so one undo reverts the whole drag. The
    // mark is used up even when the colour turns out to be unchanged.
    if (newundopoint) {
      newundopoint = false;
      undocolor = color;
    }
    if (c == color) return;
    color = c;
    // Change events raised by the setters below would re-enter through childchanged; the flag
    // makes it return at once. Both exits clear it, otherwise the controls would stop having any
    // effect.
    syncing = true;
    try {
      if (red) red->setvalue(byteof(c, 0));
      if (green) green->setvalue(byteof(c, 1));
      if (blue) blue->setvalue(byteof(c, 2));
      if (alpha && alphamode) alpha->setvalue(byteof(c, 3));
      if (matrix) matrix->setcolor(c);
      if (swatch) swatch->setcolor(c);
      // A shade just picked in the mixer is not fed back as its first colour. Alpha is left out of
      // the comparison.
      if (mixer && (c & rgbmask) != (mixer->picked & rgbmask)) mixer->setfirstcolor(c);
    } catch (...) {
    }
    syncing = false;
    // Called after syncing is cleared, with the colour already stored, and also when one of the
    // setters threw.
    onchange(this, color);
  } catch (...) {
    syncing = false;
  }
}

// With a current colour of 0xFF7F7F7F, passing 0x00102030 gives 0xFF102030.
void tbasicsetcolor::setcolorkeepalpha(int32_t c) { setcolorvalue((c & rgbmask) | (color & alphamask)); }

void tbasicsetcolor::childchanged(tobjectex* sender) {
  try {
    if (syncing || !sender) return;
    // Starts from the current colour so that bytes the sender does not control survive. The swatch
    // supplies alpha only in alpha mode; the matrix and mixer never do.
    int32_t c = color;
    if (sender == red && red)
      c = withbyte(c, 0, red->value());
    else if (sender == green && green)
      c = withbyte(c, 1, green->value());
    else if (sender == blue && blue)
      c = withbyte(c, 2, blue->value());
    else if (sender == alpha && alpha) {
      if (!alphamode) return;
      c = withbyte(c, 3, alpha->value());
    } else if (sender == matrix && matrix)
      c = (matrix->color & rgbmask) | (c & alphamask);
    else if (sender == swatch && swatch)
      c = alphamode ? swatch->color : (swatch->color & rgbmask) | (c & alphamask);
    else if (sender == mixer && mixer) {
      if (mixer->picked == gui__nocolor) return;
      c = (mixer->picked & rgbmask) | (c & alphamask);
    } else
      return;
    setcolorvalue(c);
  } catch (...) {
  }
}

bool tbasicsetcolor::clickmark() {
  if (system && system->clicked()) newundopoint = true;
  return true;
}

void tbasicsetcolor::commandbar(tobjectex* sender) {
  try {
    auto* bar = dynamic_cast<tbasictoolbar*>(sender);
    if (bar) runcommand(txt__lower(bar->clickcode));
  } catch (...) {
  }
}

void tbasicsetcolor::runcommand(const std::string& code) {
  try {
    tbasicsystem* s = system;
    const int32_t self = index;
    // The pop-ups may free the page before they return. This looks the saved index up through the
    // saved system pointer and only compares this, so no member is read.
    auto alive = [&] { return s && s->control(self) == this; };
    if (code == "menu") {
      newundopoint = true;
      if (swatch) swatch->popup();
      if (alive()) newundopoint = true;
    } else if (code == "static") {
      newundopoint = true;
      // A copy is passed, so the page's colour changes only if the call reports success.
      int32_t c = color;
      if (s && s->staticcolors(c) && alive()) setcolorkeepalpha(c);
    } else if (code == "history") {
      newundopoint = true;
      int32_t c = color;
      if (s && s->colorhistory(c, alphamode != 0) && alive()) {
        if (alphamode)
          setcolorvalue(c);
        else
          setcolorkeepalpha(c);
      }
    } else if (code == "revert") {
      // Marking before the change makes the revert itself undoable; marking again after it puts
      // the next edit in a group of its own.
      newundopoint = true;
      setcolorvalue(startcolor);
      if (mixer) mixer->setsecondcolor(color);
      newundopoint = true;
    } else if (code == "invert") {
      newundopoint = true;
      // Flips the three colour bytes and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF, and a second
      // invert restores it.
      setcolorkeepalpha(~color & rgbmask);
      newundopoint = true;
    } else if (code == "undo") {
      newundopoint = true;
      // With the mark set, this swaps the two colours: from colour B with undo colour A, it leaves
      // A current and B as the undo colour, so a second undo acts as a redo. It relies on the
      // argument being passed by value, because undocolor is overwritten inside the call.
      setcolorvalue(undocolor);
      newundopoint = true;
    } else if (code == "colormixer.sync") {
      if (mixer) mixer->setsecondcolor(color);
    }
  } catch (...) {
  }
}

void ctl__registersetcolor() {
  gui__registercontrolclass("tbasicsetcolor", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    // The page is owned by the parent or, without one, by the system; with neither, null is
    // returned before anything is allocated.
    tobjectex* owner = parent ? static_cast<tobjectex*>(parent) : static_cast<tobjectex*>(a.system);
    if (!owner) return nullptr;
    auto* page = new tbasicsetcolor();
    page->createpanel(owner, a.asheader, a.alphamode);
    return page;
  });
}

// The colour editing page, the content of the colour picker window: a spectrum field to click or
// drag in, red, green, blue and (in alpha mode) alpha sliders, the swatch, a grid of shades between
// the start colour and the current one, and a command bar with revert, menu, static colours, colour
// history, invert and a one-step undo. Every change goes through `setcolorvalue`, which pushes the
// colour to the other controls; a completed click on a control starts a new undo group, so a whole
// drag is undone in one step.
#pragma once
#include <cstdint>
#include <string>

#include "wendctl/colourgrid.h"
#include "wendctl/scroll.h"

class tbasictoolbar;
class tsimpleint;

class tbasicsetcolor : public tbasicscroll {
 public:
  tbasictoolbar* mixerbar = nullptr;
  tsimpleint* red = nullptr;
  tsimpleint* green = nullptr;
  tsimpleint* blue = nullptr;
  tsimpleint* alpha = nullptr;
  tbasiccolormatrix* matrix = nullptr;
  tbasiccolormixer* mixer = nullptr;
  tbasiccolor* swatch = nullptr;
  int32_t color = (int32_t)0xFF7F7F7F;  // grey 127, alpha 255; red in the low byte, alpha in the top one
  int32_t undocolor = 0;
  int32_t startcolor = 0;
  uint8_t alphamode = 0;
  bool newundopoint = false;
  bool syncing = false;
  tcolorevent onchange;

  const char* classname() const override { return "tbasicsetcolor"; }
  tbasiccontrol* create(tobjectex* parent) override { return createpanelex(parent, true, false, false); }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override {
    return createpanelex(parent, finish, false, false);
  }
  virtual tbasicsetcolor* createpanel(tobjectex* parent, bool asheader, bool alphamode) {  // 44
    return createpanelex(parent, true, asheader, alphamode);
  }
  virtual tbasicsetcolor* createpanelex(tobjectex* parent, bool finish, bool asheader, bool alphamode);  // 45
  void destroy() override;

  // The colour to edit and the start colour (undo and revert go back to it), and the page name
  // ("matrix" or "static"; anything else is "matrix").
  void setcolor(int32_t colour, int32_t start, const std::string& page);
  void getcolor(int32_t& colour, int32_t& start, std::string& page);
  // The one way the colour changes.
  void setcolorvalue(int32_t c);
  // Red, green and blue of c with the current alpha.
  void setcolorkeepalpha(int32_t c);
  // A slider, the matrix, the swatch or the mixer changed: the new colour takes only that
  // control's part.
  void childchanged(tobjectex* sender);
  // "revert", "menu", "static", "history", "invert", "undo", "colormixer.sync".
  void runcommand(const std::string& code);

 private:
  void commandbar(tobjectex* sender);
  void valuechanged(tobjectex* sender, int32_t) { childchanged(sender); }
  bool clickmark();
};

// Registers the page with the control factories (the colour picker window's "tbasicsetcolor").
void ctl__registersetcolor();

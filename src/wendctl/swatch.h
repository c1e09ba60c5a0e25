// The colour swatch: one colour shown over a strip of four shade gradients. The user picks a shade
// from the strip, drags out of the swatch to pick any colour on the screen, opens the colour picker
// window with a click (when there is no strip), or uses its menu and shortcuts to copy the colour
// as text, paste one back or invert it. With the alpha mode on, the alpha byte is part of the
// colour and shows over a transparency checkerboard.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendgui/control.h"

class tbasicimage;

// (sender, colour): a colour control's colour changed.
using tcolorevent = tdelegate<void(tobjectex*, int32_t)>;

class tbasiccolor : public tbasiccontrol {
 public:
  int32_t color = 0xFFFFFF;
  int32_t stripbase = 0;
  tcolorevent onchange;
  tarea striprect{0, 0, -1, -1};
  uint8_t alphamode = 0;
  bool stripdrag = false;
  std::vector<int32_t> stripcolors;
  tbasicimage* checker = nullptr;
  bool clickpicks = true;
  bool hasstrip = true;

  const char* classname() const override { return "tbasiccolor"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createwithex(parent, "", finish); }
  tbasiccolor* createwith(tobjectex* parent, const std::string& caption) {
    return createwithex(parent, caption, true);
  }
  virtual tbasiccolor* createwithex(tobjectex* parent, const std::string& caption, bool finish);  // 43
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  int32_t wantedwidth() override { return 100; }
  void popup() override;
  void paint() override;
  bool keyboard() override;
  bool mouse() override;

  void setcolor(int32_t c);
  // The red, green and blue of the colour with the alpha of the current one.
  void setcolorrgb(int32_t c);
  // "copyhex", "copyrgb", "copynum", "paste", "invert", "copypix"; true for a known code.
  bool runcommand(const std::string& code);
  // The strip colour under the pointer, else the screen colour under it.
  int32_t stripcolorat();
  // The colour a line of clipboard text names for this swatch (the paste grammar), applied.
  void pastetext(const std::string& text);

 private:
  bool pointerinstrip(int32_t& x);
  // The strip colour under the pointer, else the colour read under it; false when none was read.
  bool pickstrip(int32_t& c);
};

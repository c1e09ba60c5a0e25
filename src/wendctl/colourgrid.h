// The two small controls of the colour editing page: the shade grid (four rows of twenty shades
// between two colours and toward white, grey and black) and the spectrum field to click or drag in.
#pragma once
#include <cstdint>

#include "wendctl/swatch.h"
#include "wendgui/control.h"

constexpr int32_t ctl__mixerrows = 4;
constexpr int32_t ctl__mixercolumns = 20;

struct tmixercell {
  int32_t color = 0;
  tarea area{0, 0, 0, 0};
};

class tbasiccolormixer : public tbasiccontrol {
 public:
  tmixercell cells[ctl__mixerrows * ctl__mixercolumns];
  int32_t firstcolor = 0xFFFF1E;   // red 30, green 255, blue 255
  int32_t secondcolor = 0x1E7FFF;  // red 255, green 127, blue 30
  int32_t picked = gui__nocolor;
  tcolorevent onpick;

  const char* classname() const override { return "tbasiccolormixer"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void paint() override;
  bool mouse() override;

  void setcolors(int32_t first, int32_t second);
  void setfirstcolor(int32_t c) { setcolors(c, secondcolor); }
  void setsecondcolor(int32_t c) { setcolors(firstcolor, c); }
  // The cell of a row (0..3) and column (0..19).
  const tmixercell& cell(int32_t row, int32_t column) const { return cells[row * ctl__mixercolumns + column]; }

 private:
  void rebuild();
};

class tbasiccolormatrix : public tbasiccontrol {
 public:
  int32_t color = 8355711;  // grey 127
  tcolorevent onchange;

  const char* classname() const override { return "tbasiccolormatrix"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  void paint() override;
  bool mouse() override;

  void setcolor(int32_t c);
  // The spectrum colour at a control-relative point of a field of the control's size.
  int32_t spectrumat(int32_t x, int32_t y) const;
};

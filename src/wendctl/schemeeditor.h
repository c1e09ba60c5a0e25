// The colour-scheme editor: a grid of swatches for the colours of the current colour scheme, under
// headings, with six generator swatches that derive whole groups from one colour. A click opens the
// colour picker window, a drag out of a swatch picks a screen colour; each change is saved where the
// scheme lives (a numbered custom slot, the pasted scheme or a scheme file) and applied at once. The
// editor also runs the scheme clipboard and file commands of the Options window.
#pragma once
#include <cstdint>
#include <string>

#include "wendctl/swatch.h"
#include "wendgui/control.h"

struct tvirtualinfo;

constexpr int32_t ctl__colorrows = 300;

struct tcolorrow {
  int32_t heading = 0;  // 1 = heading
  std::string caption, extra;
  int32_t code = 0;
  std::string hint;
  int32_t color = 0;
  int32_t spare = 0;
};

class tbasiccolors : public tbasiccontrol {
 public:
  tcolorrow rows[ctl__colorrows];
  tarea rowrects[ctl__colorrows];
  int32_t rowcount = 0;
  int32_t lastrow = 0;
  int32_t selected = -1;
  int32_t columns = 4;
  int32_t layoutseen = -1, layoutcount = 0;
  int32_t paintseen = -1, paintcount = 0;
  std::string schemename;
  bool modified = false;
  tcolorevent onpick;
  tnotifyevent onschemechange;
  bool followscheme = false;
  bool showcaptions = true;
  bool pickable = true;
  bool compact = false;
  bool clickreports = false;

  const char* classname() const override { return "tbasiccolors"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasiccolors* createwith(tobjectex* parent) {  // 43
    createex(parent, true);
    return this;
  }
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  void paint() override;
  bool mouse() override;

  void buildlist();
  void addrow(bool heading, const std::string& caption, int32_t spare, int32_t colour, int32_t code,
              const std::string& hint, const std::string& extra);
  void addheading(const std::string& caption, const std::string& hint) { addrow(true, caption, 0, 0, 0, hint, ""); }
  void additem(const std::string& caption, int32_t code, const std::string& hint) {
    addrow(false, caption, 0, 0, code, hint, "");
  }
  void clear();
  void setcolumns(int32_t n);
  int32_t rowcolor(int32_t row) const;
  bool findcode(int32_t code, int32_t& row) const;
  void setcodecolor(int32_t code, int32_t colour);
  void setrowcolor(int32_t row, int32_t colour, bool generate);
  void loadsets(const tvirtualinfo& standard, const tvirtualinfo& title, const int32_t* generators);
  void loadscheme(const std::string& name);
  // True when the text was a scheme (changed rows or not).
  bool pastescheme(const std::string& text);
  void command(const std::string& name, bool apply);
  // The list as a scheme text ("col2" form).
  std::string schemetext() const;
  // The group ("frame", "title", "standard") of a style ("dark", "light", other) from one colour.
  void generate(const std::string& group, const std::string& style, int32_t c);
  // The layout pass: places the rows for a control width (drawing them when asked) and answers the
  // height it found.
  int32_t arrange(bool draw, int32_t width);
  bool isitem(int32_t row) const { return row >= 0 && row < ctl__colorrows && !rows[row].caption.empty() && !rows[row].heading; }
  bool isused(int32_t row) const { return row >= 0 && row < ctl__colorrows && !rows[row].caption.empty(); }

 private:
  void recount();
  void askrepaint() { ++paintcount; }
  void asklayout() { ++layoutcount; }
  // The row under a control-relative point (items only, or headings too); -1 for none.
  int32_t rowat(int32_t x, int32_t y, bool itemsonly) const;
  void unknownformat();
  void applyandrefill();
};

// The column set: up to ten column panels sharing the client area by percent, fixed pixels or
// weight, with optional maximum widths, in four arrangement styles (left to right, right to left,
// top to bottom, bottom to top).
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tbasicscroll;

constexpr int32_t ctl__maxcols = 10;

class tbasiccols : public tbasiccontrol {
 public:
  tbasicscroll* columns[ctl__maxcols] = {};
  int32_t sizes[ctl__maxcols];
  int32_t weights[ctl__maxcols] = {};
  int32_t maxwidths[ctl__maxcols] = {};
  int32_t gapx = 5, gapy = 5;
  int32_t style = 0;
  std::string colsignature;
  int64_t nextcolcheck = 0;
  bool autoheightmode = false;

  const char* classname() const override { return "tbasiccols"; }
  tbasiccontrol* create(tobjectex* parent) override { return createwithex(parent, true); }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createwithex(parent, finish); }
  virtual tbasiccols* createwithex(tobjectex* parent, bool finish);
  void destroy() override;
  void cleanup() override;
  int32_t wantedheight(int32_t width) override;
  bool autoheight() override;
  void timer() override;
  void layout() override;

  tbasicscroll* col(int32_t n, int32_t weight, bool scrolls);
  tbasicscroll* colbysize(int32_t n, int32_t size, bool scrolls) { return colex(n, size, 0, scrolls); }
  tbasicscroll* colex(int32_t n, int32_t size, int32_t maxwidth, bool scrolls);
  void setcolvisible(int32_t n, bool on);
  bool colvisible(int32_t n) const;
  void setcolsize(int32_t n, int32_t size);
  void setcolweight(int32_t n, int32_t weight);
  int32_t colweight(int32_t n) const;
  void setcolmaxwidth(int32_t n, int32_t w);
  int32_t colwidth(int32_t n, int32_t total) const;
  void setstyle(int32_t s);
  void setautoheight();

 private:
  void markautoheight();
  std::string signature();
};

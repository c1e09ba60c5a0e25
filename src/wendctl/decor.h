// Paint-only decorations: the thin gradient bar docked above and below a panel's content, the
// title line of a menu and a heading label (in title colours, or in standard colours above a list).
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tbasicgradient : public tbasiccontrol {
 public:
  const char* classname() const override { return "tbasicgradient"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override { return createwithex(parent, finish); }
  virtual tbasicgradient* createwith(tobjectex* parent, int32_t) { return createwithex(parent, true); }
  virtual tbasicgradient* createwithex(tobjectex* parent, bool finish);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void paint() override;
};

class tmenutitle : public tbasiccontrol {
 public:
  bool secondfont = true;
  bool noband = false;
  const char* classname() const override { return "tmenutitle"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void paint() override;
};

class tbasictitle : public tbasiccontrol {
 public:
  bool indented = true;
  bool listtitle = false;
  int32_t stylevalue = 0;
  bool centre = false;
  bool altback = false;  // the alternative background: the panel shade of its colour set
  std::string repaintkey;
  int64_t nextcheck = 0;
  const char* classname() const override { return "tbasictitle"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override {
    return createwithex(parent, finish, 0, false, "");
  }
  tbasictitle* createwith(tobjectex* parent, int32_t style, bool list, const std::string& text) {
    return createwithex(parent, true, style, list, text);
  }
  virtual tbasictitle* createwithex(tobjectex* parent, bool finish, int32_t style, bool list,
                                    const std::string& text);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  void paint() override;
  // Where the caption starts for the current size (the indent when a centred caption is too wide).
  int32_t captionx();
};


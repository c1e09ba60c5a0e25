// The hover-help strip: one line under a window's toolbar showing the help text of the control
// under the pointer as a slowly scrolling ticker.
#pragma once
#include <string>

#include "wendgui/control.h"

class tbasichelp : public tbasiccontrol {
 public:
  bool hintson = true;
  int32_t icon = 422;
  std::string defaulttext;
  std::string shown;
  std::string ticker;
  int32_t scrollpos = 1;
  int32_t changes = 0;
  int64_t nextscroll = 0;
  int64_t nextcheck = 0;

  const char* classname() const override { return "tbasichelp"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;

  int64_t nextcheck2 = 0;
  std::string repaintkey;

  int32_t wantedheight(int32_t width) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool scrollstep();
  void sethintson(bool on);
  void syncvisible();
  void settext(const std::string& text);
  static std::string tickertext(const std::string& text);
};

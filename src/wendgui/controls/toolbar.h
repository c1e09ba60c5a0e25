// The toolbar that is also a window's header, with the members the window system asks now.
#pragma once
#include "wendgui/system/control.h"

class tbasictoolbar : public tbasiccontrol {
 public:
  int32_t icon = 0;
  int32_t hover = -1;

  const char* classname() const override { return "tbasictoolbar"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;

  void seticon(int32_t n);
  // The highest laid-out item whose rectangle holds the control-relative point, or -1.
  int32_t itemat(int32_t x, int32_t y);
  // The pointer lies inside the bar and over none of its buttons (empty space, the icon or the
  // title); the hovered item is dropped then.
  bool clearhover();
};

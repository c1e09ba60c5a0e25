// The splash and about page: a panel shown over the main window while the program starts.
#pragma once
#include "wendctl/scroll.h"

class tbasicsplash : public tbasicscroll {
 public:
  int64_t shownat = 0;
  bool isabout = false;

  const char* classname() const override { return "tbasicsplash"; }
  tbasicscroll* createwithex(tobjectex* parent, bool scrolling, bool finish) override;
  void showsplash();
  void showabout();
  // The splash time (2 s) is over, or the page is no longer the top window.
  bool splashdone();
};

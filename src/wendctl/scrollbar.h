// The self-drawn scroll bar: a track with a thumb, moved by dragging anywhere in the track (the
// thumb follows the pointer's travel), by holding the button still (steps that speed up), by the
// wheel, keys and kinetic scrolling.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

using tstepevent = tdelegate<void(tobjectex*, int32_t&)>;

class tbasicscrollbar : public tbasiccontrol {
 public:
  bool vertical = true;
  int32_t position = 0, minimum = 0, maximum = 0;
  int32_t wheelstep = 1, pagestep = 10, momentumpage = 10;
  bool handleskeys = true;
  int32_t pressposition = 0;
  int32_t dragpart = -1;
  bool pressedonthumb = false;
  double unitsperpixel = 0;
  tarea track{0, 0, -1, -1}, thumb{0, 0, -1, -1};
  int64_t repeatstart = 0, nextcheck = 0, nextrepeat = 0, changeduntil = 0;
  std::string statetext;
  tnotifyevent onchange;
  tstepevent onstep;

  const char* classname() const override { return "tbasicscrollbar"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  int32_t wantedwidth() override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  void setrangeex(int32_t pos, int32_t min, int32_t max, bool notify);
  void setrange(int32_t pos, int32_t min, int32_t max) { setrangeex(pos, min, max, true); }
  void setposition(int32_t pos) { setrange(pos, minimum, maximum); }
  int32_t stepsize(int32_t defaultstep);
  void step(bool forward);
  // The track and thumb for the current size and range (what paint draws); sets units per pixel.
  void measure();
};

// The control classes the GUI system needs before the controls unit above it: the scrolling panel
// every window is, its header toolbar, its hover-help strip and the splash page. The controls unit
// fills this table at start with its own classes; until then a window system makes no main window.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/area.h"

class tobjectex;
class tbasiccontrol;
class tbasicsystem;

struct gui__controlclasses {
  // A new `tbasicscroll` on a window system or a control (both construction phases), nil on failure.
  tbasiccontrol* (*newscroll)(tobjectex* parent) = nullptr;
  // Whether a control is a `tbasicscroll` (or derives from it).
  bool (*isscroll)(tbasiccontrol* control) = nullptr;
  // `tbasicscroll.toolbar` (made on first use when make) / `hastoolbar` (make false); nil for none.
  tbasiccontrol* (*toolbar)(tbasiccontrol* scroll, bool make) = nullptr;
  // `tbasicscroll.hoverhelp` / `hashoverhelp`, the same way.
  tbasiccontrol* (*hoverhelp)(tbasiccontrol* scroll, bool make) = nullptr;
  // `tbasictoolbar.clearhover`: the pointer is over the bar but over none of its buttons.
  bool (*clearhover)(tbasiccontrol* toolbar) = nullptr;
  // `tbasichelp.settext` and `tbasichelp.sethintson`.
  void (*helpsettext)(tbasiccontrol* help, const std::string& text) = nullptr;
  void (*helpsethintson)(tbasiccontrol* help, bool on) = nullptr;
  // `tbasicscroll.setfit` and `tbasictoolbar.seticon`.
  void (*setfit)(tbasiccontrol* scroll, bool on) = nullptr;
  void (*seticon)(tbasiccontrol* toolbar, int32_t icon) = nullptr;
  // `tbasicscroll.asdialog`(area, icon, caption, header, fit, canceltime, oktime); nil for a control
  // that is no scrolling panel.
  tbasiccontrol* (*asdialog)(tbasiccontrol* scroll, const tarea& area, int32_t icon, const std::string& caption,
                             bool header, bool fit, int32_t canceltime, int32_t oktime) = nullptr;
  // `tbasicsplash.create` on a window system, `showsplash`, `showabout`, `splashdone`.
  tbasiccontrol* (*newsplash)(tbasicsystem* system) = nullptr;
  void (*showsplash)(tbasiccontrol* splash) = nullptr;
  void (*showabout)(tbasiccontrol* splash) = nullptr;
  bool (*splashdone)(tbasiccontrol* splash) = nullptr;
};
void gui__setcontrolclasses(const gui__controlclasses& c);
const gui__controlclasses& gui__classes();

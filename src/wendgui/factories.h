// Control factories: one registry of control classes keyed by class name. The controls unit
// registers a maker for each class it builds; a factory of the control base (`newtitle`,
// `newmenu`, ...) gathers its arguments into one record and asks the class's maker, which
// constructs the child on the parent and applies the values. A class nobody registered is
// reported and the factory answers nil: no stand-in control is ever made.
#pragma once
#include <cstdint>
#include <string>

class tbasiccontrol;
class tbasicsystem;
class tstr8;

struct tfactoryargs {
  std::string factory;  // the factory that asks ("newtitle", "newlisttitle", "newmenuex", ...)
  std::string caption, hint, title, settingname, tintname;
  std::string help1, help2;  // a slider's default-mark help and slider help
  bool hascaption = false, hashelp = false;  // `newwavevolume`: which texts were given
  int32_t style = 0, mode = 0, tickset = 0, position = 0, total = 0, indent = 0, swatch = 0;
  int32_t minimum = 0, maximum = 0, defaultvalue = 0, value = 0;
  int32_t rows = 0, count = 0;
  bool large = false, fullwidth = false;
  // The rich-text view: wrap mode (0..3), display option, auto height, load options, engine
  // option and the font choice.
  int32_t wrap = 0, display = 0, load1 = 0, load2 = 0, engine = 0, fontkind = 0, fontstep = 0;
  bool autoheight = false, fontflag = false;
  tstr8* data = nullptr;                 // menu data or the text to load (held by the factory)
  const void* itemprovider = nullptr;    // a virtual list's item-provider event, of the list's type
  // A page made as a window of its own has no parent control: the window system it is made on.
  tbasicsystem* system = nullptr;
  bool asheader = false, alphamode = false;  // the colour page: commands in its header, an alpha slider
};

using tcontrolmaker = tbasiccontrol* (*)(tbasiccontrol* parent, const tfactoryargs& args);

// Registers (or with nil removes) the maker of a class.
void gui__registercontrolclass(const std::string& classname, tcontrolmaker maker);
bool gui__hascontrolclass(const std::string& classname);
// The class's maker on the parent; nil, with an error report, for a class not registered.
tbasiccontrol* gui__makecontrol(tbasiccontrol* parent, const std::string& classname, const tfactoryargs& args);
// Tests: forget every registration.
void gui__clearcontrolclasses();

// The background manager: one per window system. It holds the background style chosen for the
// system, loads or renders the style's picture, animates it (scroll, fade, wobble, change rate) on
// the heartbeat and, for each paint, hands the composition the current picture cell as a tinted,
// premultiplied layer that is laid under the controls. It also serves the custom slots (the user's
// own pictures, pasted or cleared) and the value sliders of the options page. Main thread only.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wendroot/obj.h"

class tbasicsystem;
class tbackgroundmanager;
class tbasiccontrol;
class trawimage;

// The layer handed to the composition. Pixels are blue, green, red, alpha with the colour already
// multiplied by the coverage and alpha = 255 - coverage, so a composed channel is
// in * alpha / 256 + channel. The layer pixel under client pixel (x, y) is row (y + y) mod
// tileheight, column (x + x) mod tilewidth + frame * tilewidth.
struct tbackgroundlayer {
  int32_t width = 0, height = 0, bits = 0;
  uint8_t* const* rows = nullptr;
  int32_t tilewidth = 1, tileheight = 1;
  int32_t framecount = 1, frame = 0;
  int32_t weight = 0;
  int32_t x = 0, y = 0;
  int32_t hwobble = 0, vwobble = 0;
};

// What the manager needs of the slider class: `linkslider` gives an integer slider its tag and
// hands its value and default events to the manager, `slidertag` reads the tag back (the controls
// unit that makes the slider fills both; empty: a slider keeps no tag and no events).
struct gui__backgroundhooks {
  void (*linkslider)(tbasiccontrol* slider, int32_t tag, tbackgroundmanager* manager) = nullptr;
  int32_t (*slidertag)(tbasiccontrol* slider) = nullptr;
};
extern gui__backgroundhooks gui__backhooks;

class tbackgroundmanager : public tobjectex {
 public:
  static constexpr int64_t unscheduled = -2147483648LL;

  tbasicsystem* system = nullptr;
  int64_t nextstep = 0;
  int32_t changecounter = 0;
  int32_t selectedstyle = 0;
  int32_t capacity = 200;
  bool resting_ = false;
  bool changed_ = false;  // a change-rate event since the last changed(true)
  bool repaint = false;   // the background's look changed
  bool firstload = true;
  std::vector<std::string> cellkeys;
  std::string valuestext;
  int32_t effectivestyle = 0;
  trawimage* picture = nullptr;
  trawimage* tinted = nullptr;
  std::string picturekey;
  int32_t picturewidth = 1, pictureheight = 1;
  int32_t fade = 255;
  bool fadeup = true;
  int32_t hoffset = 0, voffset = 0;
  int32_t hwobble_ = 0, vwobble_ = 0, fwobble_ = 0;  // current wobble offsets
  int32_t accumulator = 0;
  int32_t cellcount = 1;
  int32_t cell = 0;
  int32_t pictureid = 1;
  bool picturevalid = false;
  int32_t customshown = 0;
  // Counts of tinting passes over a cell (diagnostics and tests).
  int32_t tintpasses = 0;
  std::minstd_rand random{0x5eed};

  const char* classname() const override { return "tbackgroundmanager"; }
  tbackgroundmanager* create(tbasicsystem* owner);
  void destroy() override;

  // selection
  void selectname(const std::string& name);
  int32_t indexof(const std::string& name);
  void select(int32_t index);
  void selectedname(std::string& name);
  void name(int32_t index, std::string& text);
  bool iscustomindex(int32_t index);
  int32_t count();

  // values of the effective style
  int32_t value(int32_t type, int32_t index);
  int32_t strength() { return value(0, effectivestyle); }
  int32_t colorise() { return value(1, effectivestyle); }
  int32_t speed() { return value(2, effectivestyle); }
  int32_t hstep() { return value(3, effectivestyle); }
  int32_t vstep() { return value(4, effectivestyle); }
  int32_t fstep() { return value(5, effectivestyle); }
  int32_t hwobble() { return value(6, effectivestyle); }
  int32_t vwobble() { return value(7, effectivestyle); }
  int32_t fwobble() { return value(8, effectivestyle); }
  int32_t crate() { return value(9, effectivestyle); }
  bool hasvalues();
  void savevalues();
  bool valuetype(const std::string& name, int32_t& type);

  // painting and animation
  void reload();
  bool preparepaint(tbackgroundlayer& layer);
  bool due();
  // The last step found nothing to animate and left everything at rest: the next one can only
  // change something after the settings or the picture changed.
  bool resting() const { return resting_; }
  void step();
  bool changed(bool clear);
  bool valueschanged(bool store);
  // Tints one cell of the picture into the tinted copy.
  void tintcell(int32_t frame, int32_t tilewidth, int32_t e, int32_t hover, int32_t weight);

  // options page
  // A value slider on the parent for the named value, its caption and help by type.
  tbasiccontrol* newslider(tbasiccontrol* parent, const std::string& valuename);
  // Shows the panel's background value sliders whose value the shown style lets the user adjust.
  bool syncsliders(tbasiccontrol* panel);
  // The value and default events of a value slider (a slider's value name names its type).
  void slidervalue(tbasiccontrol* slider, int32_t& value, bool set);
  void sliderdefault(tbasiccontrol* slider, int32_t& value);
  bool iscustom();
  bool hascustomfile();
  std::string customfile();
  bool pasteimage();
  bool openimage();
  void clearcustom();
};

// One tinted pixel: the picture pixel (b, g, r, a as stored) under layer weight `weight`, colorise
// level e (-255..255) and hover colour (a colour value, red in the low byte). Writes the
// premultiplied b, g, r and alpha = 255 - coverage.
void back__tintpixel(const uint8_t* in, uint8_t* out, int32_t e, int32_t hover, int32_t weight);
// The layer weight of strength s (already clamped), fade level and fade wobble.
int32_t back__layerweight(int32_t strength, int32_t fade, int32_t fwobble);
// Brings a layer offset back into 0..tile after a wobble was added.
int32_t back__wrapoffset(int32_t v, int32_t tile);

// The window system's manager (nil without one).
tbackgroundmanager* gui__backgroundof(tbasicsystem* system);

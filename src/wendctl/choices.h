// Option sets and choice lists: up to 32 text cells laid out in rows and columns. An option set
// ticks its options independently (its value is a 32-bit set); a choice list selects exactly one
// (its value is the index). Either may keep its value itself or ask an owner's get/set event, may
// follow system settings, and reports every change of its value through `onclick` from its timer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendgui/control.h"

constexpr int32_t ctl__cellcount = 32;

// (sender, the 32 ticks, set): asked for the ticks (set false) or told new ones (set true).
using tsetaccessevent = tdelegate<void(tobjectex*, bool*, bool)>;
// (sender, index, set): asked for the selected index (set false) or told a new one (set true).
using tselaccessevent = tdelegate<void(tobjectex*, int32_t&, bool)>;

// Where the cells of a set or list go: the caption row and a grid aligned to the bottom of the
// client area, `columns` cells a row (all in one row for 0).
struct ctl__cellgrid {
  tarea captionrow{0, 0, -1, -1};
  int32_t rowheight = 0, columns = 1, cellwidth = 0, gap = 0, top = 0, left = 0;
  // The area of the n-th drawn cell (0-based in drawing order).
  tarea cell(int32_t n) const;
};

// What option sets and choice lists have alike: the cells' texts and last drawn areas, the
// pressed and hovered cell, the columns and the cells in use, and the counters their timers
// compare with seen copies.
struct ctl__cells {
  std::string captions[ctl__cellcount], names[ctl__cellcount], hints[ctl__cellcount];
  tarea hitareas[ctl__cellcount] = {};
  int32_t columns = 0;
  int32_t inuse = 0;
  int32_t pressed = -1, hovered = -1;
  int32_t valuecounter = 0, layoutcounter = 0, valueseen = 0, layoutseen = 0;
  int32_t settingsseen = 0;
  int32_t columnsseen = -1, inuseseen = -1;
  int64_t callbackseen = INT64_MIN;  // the owner's value when the timer last looked
  bool showcaption = true;
  int64_t due = 0;

  ctl__cells();
  // A change the timer has yet to act on (it then runs on the next beat).
  bool changepending() const;
  // Cells in use divided by the columns, rounded up (one row for 0 columns).
  int32_t rowcount() const { return columns > 0 ? (inuse + columns - 1) / columns : 1; }
  // The caption row and the cell rows, and `borderrows` + 2 borders (a border at least 1).
  int32_t cellsheight(tbasiccontrol* c, int32_t borderrows) const;
  // When the timer runs: at once for a pending change or for applied settings the control
  // follows (`tied`), else by the base rule, and at the next periodic look when it has `timed`
  // work.
  int64_t cellsdue(tbasiccontrol* c, int64_t now, bool tied, bool timed) const;
  // True once after the system settings were applied, for a control that follows them (`tied`):
  // not while they are being applied, the button is held on the control, or a new value (a key,
  // a click) is yet to be reported: the settings applied meanwhile are older than it. Once the
  // report has stored it, the control follows the settings again.
  bool settingsmoved(tbasiccontrol* c, bool tied);
  // True when the periodic look is due (the next one `period` ms on).
  bool lookdue(int32_t period);
  // The owner's value at the periodic look: a repaint when it changed since the last look.
  void lookat(tbasiccontrol* c, bool hasowner, int64_t value);
  // The pointer's press and hover over the cells of the control; true for a press.
  bool pointer(tbasiccontrol* c);
  // The end of a timer run: a relayout for other columns or cells in use, a repaint for the
  // layout counter, and last the click event for the value counter (its handler may free c).
  void timertail(tbasiccontrol* c);
  // The control is focused with a button held on it.
  static bool held(tbasiccontrol* c);
  // The cells laid out in the control's client area, `rows` rows of `cells` cells in use.
  void arrangecells(tbasiccontrol* c, int32_t cells, int32_t rows, ctl__cellgrid& g) const;
  // The whole control: background, the caption row (an icon before the caption when given, the
  // caption in the accent colour when asked), the drawn slots with the marked ones inverted, and
  // the border.
  void paintcells(tbasiccontrol* c, const std::vector<int32_t>& slots, int32_t rows, uint32_t marked, int32_t icon,
                  bool accent);
};

class tbasicset : public tbasiccontrol, public ctl__cells {
 public:
  bool shown[ctl__cellcount] = {};
  std::string settingnames[ctl__cellcount];
  uint32_t value_ = 0;
  int32_t modevalue = 0;
  bool tiesactive = false;
  tsetaccessevent onaccess;
  int32_t extrarows = 0;

  const char* classname() const override { return "tbasicset"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasicset* createwith(tobjectex* parent);
  virtual tbasicset* createwithex(tobjectex* parent, bool finish);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  void setoption(int32_t n, const std::string& caption, const std::string& name, const std::string& hint,
                 bool ticked) {
    setoptionex(n, caption, name, hint, ticked, "");
  }
  void setoptionex(int32_t n, const std::string& caption, const std::string& name, const std::string& hint,
                   bool ticked, const std::string& settingname);
  uint32_t value();
  void storevalue(uint32_t set);
  void setall(int32_t mode, uint32_t set, int32_t columns);
  void setmodevalue(int32_t mode, uint32_t set) { setall(mode, set, columns); }
  void setvalue(uint32_t set) { setall(modevalue, set, columns); }
  void setcolumns(int32_t n) { setall(modevalue, value(), n); }
  bool checked(int32_t n);
  void setchecked(int32_t n, bool on);
  // `caption` (n): the option's caption (the control's own caption keeps the plain name).
  std::string captionof(int32_t n) const;
  std::string name(int32_t n) const;
  int32_t count() const;
  static int32_t rowheight();
  void syncsettings();
  void recount();
};

class tbasicsel : public tbasiccontrol, public ctl__cells {
 public:
  std::string valuetexts[ctl__cellcount];
  int32_t values[ctl__cellcount] = {};
  int32_t icon = 0;
  int32_t selection = 0;
  int32_t modevalue = 0;
  int32_t lastused = 0;
  bool clickedsame = false;
  std::string linkedsetting;
  bool linked = false, clickfires = false;
  bool midipicker = false, wavepicker = false, winestatus = false, accessstatus = false;
  tselaccessevent onaccess;
  tnotifyevent onselected;
  bool captioncolor = false;
  // The device pickers: the device last stored in the settings (none yet at first).
  int32_t storeddevice = (int32_t)0x80000000;

  const char* classname() const override { return "tbasicsel"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasicsel* createwith(tobjectex* parent);
  virtual tbasicsel* createwithex(tobjectex* parent, bool finish);
  virtual void syncmididevices(bool asked);
  virtual void syncwavedevices(bool asked);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  void additem(const std::string& caption, const std::string& name, const std::string& hint) {
    additemex(caption, name, hint, "");
  }
  void additemex(const std::string& caption, const std::string& name, const std::string& hint,
                 const std::string& valuetext);
  void clear();
  void setallex(int32_t mode, int32_t index, int32_t columns, const std::string& settingname);
  void setall(int32_t mode, int32_t index, int32_t columns) { setallex(mode, index, columns, ""); }
  void setmodeindex(int32_t mode, int32_t index) { setall(mode, index, columns); }
  void setitemindex(int32_t index) { setall(modevalue, index, columns); }
  void setcolumns(int32_t n) { setall(modevalue, itemindex(), n); }
  void syncsetting();
  int32_t itemindex();
  void storeindex(int32_t n);
  std::string itemcaption(int32_t n) const;
  void setitemcaption(int32_t n, const std::string& text);
  std::string itemname(int32_t n) const;
  std::string itemvalue(int32_t n) const;
  void setitemvalue(int32_t n, const std::string& text);
  void recount();
  static int32_t rowheight() { return tbasicset::rowheight(); }
  void clearrects();
  void seticon(int32_t n);
  int32_t offsetindex(int32_t x) { return x + itemindex(); }
  void showwinestatus();
  void showaccessstatus();
};

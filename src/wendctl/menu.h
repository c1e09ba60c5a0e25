// The one list control: rows of items with an image, caption, shortcut and tab columns, a current
// item and selection, its own scroll bar, and click events. Items come from menu data or, for a
// virtual list, from a provider asked row by row. Styles: 0 menu (the selection follows the
// pointer), 1 list, 2 panel (tab columns, no hover light), 3 range list (a click pair selects).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wendgui/control.h"

class tstr8;
class tbasicscrollbar;

// One item as the list reads it (from menu data or the provider); the defaults are the list's.
struct tlistitem {
  std::string columns;
  int32_t image = 0;
  int32_t colour = gui__nocolor, colour2 = gui__nocolor;
  std::string value, caption, hint, code;
  int32_t number = 0;
  int32_t shortcut = 100000;
  int32_t level = 0;
  bool marked = false, enabled = false, heading = false, separator = false, bold = false;
};

// (sender, index, var item) -> handled
using tgetitemevent = tdelegate<bool(tobjectex*, int32_t, tlistitem&)>;

class tbasicmenu : public tbasiccontrol {
 public:
  tstr8* data = nullptr;
  int32_t virtualcount = -1;
  int32_t count = 0;
  uint8_t style = 1;
  int32_t itemindex = 0, selcount = 0, topindex = 0, hotindex = -1;
  int32_t maxrows = 0;
  bool keeptop = false, closeonclick = true, hoverlight = true;
  std::string linkedsetting;
  bool linkon = false;
  int32_t settingscopy = 0;
  int32_t numberfrom = -1, numberfrom2 = -1, numberfrom3 = -1;
  int32_t rangestart = 0, rangeend = 0, rangeindex = -99;
  int32_t rowinsetbase = 2;
  double rowfactor = 1.0;
  int32_t presstop = 0, pressanchor = 0;
  bool pressflag = false;
  bool blinkcopy = false, markedseen[2] = {false, false};
  std::vector<int32_t> rowtable;  // item, top, bottom per drawn row of the last paint
  int32_t rowtablecount = 0;
  int32_t widestlevel = 0, widestheadingimage = 0, widestimage = 0, widestcaption = 0, widestheadingcaption = 0,
          widestshortcut = 0;
  bool autowidth = true;
  int32_t imagealign = 0;
  tbasicscrollbar* scrollbar = nullptr;
  int32_t clicktag = 0;
  std::string clickcode;
  int32_t clickcolor = gui__nocolor, clickcolor2 = gui__nocolor;
  tnotifyevent onlistclick, onlistdblclick;
  tgetitemevent ongetitem, ongetitemex;
  int32_t providercalls = 0;  // items asked of the provider, for diagnostics

  const char* classname() const override { return "tbasicmenu"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  void childgone(tbasiccontrol* child) override;
  bool setbounds(const tarea& r) override;
  int32_t wantedheight(int32_t width) override;
  int32_t wantedwidth() override;
  void getautoval(tautoval& v) override;
  void setautoval(tautoval& v) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  void layout() override;
  bool keyboard() override { return false; }
  bool mouse() override;

  // ---- styles and sources
  void setmenustyle();
  void setliststyle();
  void setplainliststyle() { setliststyle(); }
  void setrangeliststyle();
  void setitems(tstr8* buffer);
  void setvirtuallist(int32_t n);
  void setvirtualpanel();
  void setcount(int32_t n);
  std::string stylename() const { return style == 0 ? "menu" : style == 2 ? "panel" : "list"; }

  // ---- items
  bool itemdataex(int32_t index, tlistitem& item);
  // The same without the second colour (left at none).
  bool itemdata(int32_t index, tlistitem& item);
  // An item's caption and its heading, separator-after and enabled flags; false outside the list.
  bool iteminfo(int32_t index, std::string& caption, bool& heading, bool& separator, bool& enabled);
  std::string itemvalue(int32_t index);
  int32_t rowcount() const { return count > 1 ? count : 1; }
  bool validindex(int32_t index) const { return index >= 0 && index < count; }
  bool findkey(const std::string& text, int32_t& index);
  bool findvalue(const std::string& text, int32_t& index);
  bool findcaptionprefix(const std::string& text, int32_t& index);

  // ---- selection and scrolling
  bool setselection(int32_t index, int32_t n);
  void select(int32_t index, int32_t n);
  void setitemindex(int32_t index);
  void settopindex(int32_t n);
  void syncscroll(tobjectex* sender);
  void sethotindex(int32_t n);
  int32_t rowinset() const;
  int32_t rowheight() const;  // the row height (`minheight` of the list)
  int32_t pagerows();
  int32_t maxtop() { return count - pagerows() > 0 ? count - pagerows() : 0; }
  int32_t firstvisible();
  int32_t lastvisible();
  bool hasrange() const { return style == 3 && rangestart != rangeend; }
  void selectpendingrange();
  void selectrange(int32_t a, int32_t b);
  void setlinkedsetting(const std::string& name);
  void syncsetting();

  // ---- input
  bool handleinput(tobjectex* sender, int32_t index);
  // The text a row draws: the caption, with its number in front when numbering covers the row.
  std::string rowtext(int32_t i, const tlistitem& it) const;
  // Where a paint draws tab column `column` of a row holding `item`, control-relative: its text is
  // clipped to the column, so nothing of the row's earlier columns lies at or right of this. A
  // pressed row's text lies further right still.
  int32_t columnleft(const tlistitem& item, int32_t column);
  // The item drawn at a control-relative point by the last paint, or -1.
  int32_t itemat(int32_t x, int32_t y);

 private:
  void measure();
  void updatescrollbar();
  bool selectstep(bool force);
  void clickstep(bool force, bool space, bool& fired);
  void rangestep(bool keyboard);
};

// The button bar, which is also a window's header and a titled bar: up to 100 items in fixed
// slots (0 to 6 belong to the header, user items start at 7), click routing of the framework's
// own codes, timed buttons, page marks, flashing and dragging an inner window by its header.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

constexpr int32_t ctl__toolbarslots = 100;
constexpr int32_t ctl__firstuserslot = 7;

struct ttoolbaritem {
  std::string caption, code, hint, signature;
  std::string drawn;  // the caption as the last layout drew it (cut to fit when the bar is short)
  int32_t image = 0, value = 0, tag = 0, autoclick = 0;
  bool enabled = false, visible = false, marked = false, highlight = false, flash = false;
  // layout results
  int32_t shownimage = 0, imagewidth = 0, imageheight = 0, textwidth = 0, textheight = 0, font = 0;
  tarea itemrect{0, 0, 0, 0}, contentrect{0, 0, 0, 0};
  bool laidout = false;
  // The last paint that reached the item showed its image blinked off, or drew only part of it.
  bool blinkshown = false;
};

// (sender, style, tag, code, colour)
using tbuttoncommandevent = tdelegate<void(tobjectex*, int32_t, int32_t, const std::string&, int32_t)>;

class tbasictoolbar : public tbasiccontrol {
 public:
  ttoolbaritem items[ctl__toolbarslots];
  int32_t count = 7;
  bool header = false, showicon = false, showtitle = false;
  bool allowmenu = false, allowfullscreen = false, allowminimise = false, allowmaximise = false, allowclose = false;
  bool titled = false, largetitle = false;
  int32_t icon = 0;
  // Title-icon animation frames: icon and duration in ms.
  int32_t frameicons[20] = {}, framems[20] = {};
  int32_t framecount = 0, currentframe = 0;
  int64_t animationend = 0, nextframe = 0;
  int32_t pressed = -1, hover = -1, focused = -1, lastclicked = -1;
  int32_t ownstyle = 0;
  bool useappstyle = true, showcountdown = true, toponly = true, alwaysfire = false;
  int32_t findcache = -1;
  // Slots below this may hold a timed button (the next due time looks no further; an idle window
  // asks several times a second).
  int32_t timedslots = 0;
  bool pagemarksdue = false;
  bool blinkcopy = false, blinkphase = false;
  int64_t nextcount = 0, nextcheck = 0, nextstandard = 0;
  std::string barsignature;
  tarea dragorigin{0, 0, 0, 0};
  int32_t dragwindowleft = 0, dragwindowtop = 0;
  bool wrap = true;
  int32_t minrows = 1;
  // The width the last layout would have needed to show every item whole in one row.
  int32_t naturalwidth = 0;
  int32_t clicktag = 0;
  std::string clickcode;
  int32_t clickcolor = gui__nocolor, clickcolor2 = gui__nocolor;
  tnotifyevent onbuttonclick;
  tbuttoncommandevent onbuttoncommand;

  const char* classname() const override { return "tbasictoolbar"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void getautoval(tautoval& v) override;
  void setautoval(tautoval& v) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  // ---- roles
  void makeheaderex(bool closeable, bool full, bool withicon, bool large, int32_t iconnumber);
  void makeheader(bool full) { makeheaderex(true, full, true, true, 500); }
  void settitle(const std::string& text, bool large, bool rightbuttons);
  void setbuttonstyle(int32_t n);
  int32_t buttonstyle();
  bool isheader() const { return header; }
  void seticon(int32_t n);
  bool addiconframe(int32_t iconnumber, int32_t ms);

  // ---- adding (the new slot, or -1 on a full bar)
  int32_t additem(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                  const std::string& hint, bool enabled, bool visible, bool, bool, int32_t autoclick, int32_t value,
                  bool);
  int32_t addbutton(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                    const std::string& hint);
  int32_t addbuttonstate(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                         const std::string& hint, bool enabled, bool visible, bool);
  int32_t addvaluebutton(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                         const std::string& hint, int32_t value);
  // The same two with one more flag, which changes nothing.
  int32_t addbuttonalt(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                       const std::string& hint, bool) {
    return addbutton(caption, image, tag, code, hint);
  }
  int32_t addvaluebuttonalt(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                            const std::string& hint, int32_t value) {
    return addvaluebutton(caption, image, tag, code, hint, value);
  }
  int32_t addtimedbutton(const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                         const std::string& hint, int32_t seconds);
  int32_t addsep();
  int32_t addoptionsbutton() { return addoptionsbuttonex(0, ""); }
  int32_t addoptionsbuttonex(int32_t image, const std::string& code);
  int32_t addhelpbutton();
  int32_t addmixerbutton();

  // ---- items by slot: getters take 0..99, setters only the user slots 7..99
  static bool validindex(int32_t n) { return n >= 0 && n < ctl__toolbarslots; }
  static bool useritemindex(int32_t n) { return n >= ctl__firstuserslot && n < ctl__toolbarslots; }
  std::string captionat(int32_t n) const { return validindex(n) ? items[n].caption : std::string(); }
  int32_t tagat(int32_t n) const { return validindex(n) ? items[n].tag : 0; }
  std::string codeat(int32_t n) const { return validindex(n) ? items[n].code : std::string(); }
  std::string hintat(int32_t n) const { return validindex(n) ? items[n].hint : std::string(); }
  bool visibleat(int32_t n) const { return validindex(n) && items[n].visible; }
  bool enabledat(int32_t n) const { return validindex(n) && items[n].enabled; }
  bool markedat(int32_t n) const { return validindex(n) && items[n].marked; }
  bool setenabledat(int32_t n, bool on);
  bool setmarkedat(int32_t n, bool on);
  bool setflashat(int32_t n, bool on);
  bool sethighlightat(int32_t n, bool on);
  bool isbuttonat(int32_t n) const;
  void clearitem(int32_t n);
  void clearitems();

  // ---- items by code (ignoring case; the highest slot wins)
  int32_t findcode(const std::string& code);
  bool hascode(const std::string& code, int32_t& slot);
  void setbuttonvisible(const std::string& code, bool on);
  void setbuttonflash(const std::string& code, bool on);
  void setbuttonmarked(const std::string& code, bool on);
  void setbuttonhighlight(const std::string& code, bool on);
  void setbuttonenabled(const std::string& code, bool on);
  bool buttonenabled(const std::string& code);

  // ---- behaviour
  void clickitem(int32_t n);
  // Pointer handling; a forced slot (>= 0) stands for an accessibility action on that item.
  void handlepointer(tobjectex* sender, int32_t forced);
  bool clearhover();
  std::string pagename();
  void showpage(const std::string& name);
  void winheadaction(int32_t n);
  std::string captiontext(int32_t n) const;
  std::string hintof(int32_t n);
  int32_t flashcount() const;
  // What a paint of the item may draw, control-relative: its item rectangle and the pressed look's
  // shift right and down.
  tarea itemextent(int32_t n) const;
  // One past the highest slot in use: the header's seven and the added items.
  int32_t usedslots() const;
  bool shown(int32_t n) const;
  // The highest laid-out slot whose item rectangle holds the control-relative point, or -1.
  int32_t itemat(int32_t x, int32_t y);
  int32_t layoutitems(int32_t width, int32_t inset, int32_t rows, bool wrapon);
  // Slots in accessibility order, and the first (18), last (19), next (20) or previous (21)
  // actionable one; -1 for none.
  int32_t navorder(int32_t* out) const;
  int32_t navigate(int32_t code, int32_t from) const;
  bool actionable(int32_t n) const { return visibleat(n) && enabledat(n) && isbuttonat(n); }

 private:
  void fire();
  void layoutalign(int32_t runstart, int32_t upto, int32_t remaining);
  void writeitem(int32_t n, const std::string& caption, int32_t image, int32_t tag, const std::string& code,
                 const std::string& hint, bool enabled, bool visible, int32_t autoclick, int32_t value);
};

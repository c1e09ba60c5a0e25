// The seek bar: shows a position within a length and lets the user pick a new place with the
// pointer or the keys. It never seeks itself: it reports the picked place as a percentage through
// its jump event (at once for the pointer, 500 ms after the last key) and its owner acts on it.
#pragma once
#include <cstdint>
#include <string>

#include "wendgui/control.h"

class tglyphkeep;

class tbasicjump : public tbasiccontrol {
 public:
  static constexpr int32_t nopointer = (int32_t)0x80000000;  // the last jump came from a key

  int64_t repaintdue = 0;   // next 50 ms repaint check
  int64_t jumpdue = 0;      // when a key jump is reported; 0 none
  int64_t readoutdue = 0;   // next 250 ms check
  int64_t activeuntil = 0;  // the jump marker and time show up to this time
  int32_t speed = 100;      // playback speed in percent, 10..1000
  int32_t pointerx = nopointer;
  int32_t jumpseen = 0;
  int32_t jumpposition = 0;  // the place the user picked, 0..total - 1
  int32_t position = 0;      // the place shown, 0..total - 1
  int32_t total = 0;
  int32_t statusmode = 0;  // read-out: 0 none, 1 elapsed, 2 remaining
  int32_t font = 0;        // the read-out's font handle
  bool largeseen = false;
  double jumppercent = 0;  // the picked place as a percentage: the jump event's payload
  double positionpercent = 0;
  std::string statustext;  // "1"/"0": the active state when last looked at
  tnotifyevent onjump;
  bool large = false;
  bool showms = true;
  float zoom = 1.0f;
  bool repaintflag = false;
  // The font's last setting, so that it is set again only when it changes.
  std::string fontkey;
  // The read-out's glyphs as last drawn at their places (glyphkeep.h): a paint every 50 ms draws
  // the same few digits over the same shades again.
  tglyphkeep* readoutkeep = nullptr;

  const char* classname() const override { return "tbasicjump"; }
  tbasiccontrol* createex(tobjectex* parent, bool finish) override;
  virtual tbasicjump* createwith(tobjectex* parent, const std::string& caption);
  virtual tbasicjump* createwithex(tobjectex* parent, const std::string& caption, bool finish);
  void destroy() override;
  int32_t wantedheight(int32_t width) override;
  void timer() override;
  int64_t timerdue(int64_t now) override;
  void paint() override;
  bool mouse() override;

  void setposition(int32_t position, int32_t total, int32_t speed);
  void setstatusmode(int32_t mode);
  // The bar shows the jump marker (a key or pointer jump within the last 1 to 2 s).
  bool active(int64_t now) const { return now <= activeuntil; }
  // Real milliseconds of the length at the current speed: max(trunc(100 / speed x total), 1).
  int64_t realtotal() const;
  // A place in the length as real milliseconds at the current speed.
  int64_t realtime(int32_t at) const;
  // The read-out's text for real milliseconds within the real length.
  std::string timetext(int64_t ms) const;

 private:
  // The strips of the bar that change with the position, the picked place and its time, each the
  // bar's full height (its shades run from top to foot, so a strip paints exactly as the whole bar
  // does); a strip past the fourth joins the last.
  static constexpr int32_t stripmax = 4;
  int32_t changingstrips(const tpaintinfo& pi, int64_t now, tarea* out);
  // Asks for the strips last painted and the ones the bar shows now, and for the columns of the
  // centred read-out whose characters changed; the whole bar when its size or font changed since
  // it was painted.
  void repaintchanged();
  tarea shownstrips[stripmax];
  int32_t shownstripcount = -1;  // -1: not painted yet
  tarea shownarea{0, 0, -1, -1};
  // The centred read-out as painted: its text (empty when none shows) and left edge. While
  // `readoutknown` is false a paint covered only part of a change, and the columns in
  // `readoutspan` may show any mix of texts.
  std::string shownreadout;
  int32_t shownreadoutx = 0;
  bool readoutknown = false;
  int32_t readoutspanleft = 0, readoutspanright = -1;
  // The read-out the bar shows now when no jump marker hides it (empty without one), and where.
  std::string readouttext(const tpaintinfo& pi, int32_t& x);
  // The columns (left, right) whose pixels differ between the read-out as painted and `text` at
  // `x`: the run from the first to the last changed character when both have the same characters'
  // widths at the same place, else both texts whole (or the columns of a mixed read-out and the
  // new text); right < left when none.
  // With `whole`, the columns of both texts whole.
  void readoutchange(const std::string& text, int32_t x, bool whole, int32_t& left, int32_t& right);
  // Notes what a paint drew of the read-out (`text` at `x`, empty for none) within its clip.
  void noteshownreadout(const tpaintinfo& pi, const std::string& text, int32_t x);
  void pointerjump();
  void fire();
};

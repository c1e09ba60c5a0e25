// The list control: sources, selection, scrolling, input, measuring and painting.
#include "wendctl/menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "wendfast/wendfast.h"
#include "wendctl/look.h"
#include "wendctl/momentum.h"
#include "wendctl/scrollbar.h"
#include "wendgui/access.h"
#include "wendgui/gui.h"
#include "wendgui/keys.h"
#include "wendgui/menudata.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendteps/teps.h"

namespace {

std::string bytesof(tstr8* b) {
  if (!b || b->len64() <= 0) return std::string();
  return std::string(b->pchars(), (size_t)b->len64());
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------------

tbasiccontrol* tbasicmenu::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicmenu)) track__add(111, 1);
  data = str__new();
  // The sign of virtualcount picks the source: below zero the rows are read from data, from zero
  // up they come from the owner's provider events, and the number is the row count.
  virtualcount = -1;
  count = 0;
  style = 1;
  itemindex = selcount = topindex = 0;
  hotindex = -1;
  closeonclick = hoverlight = true;
  numberfrom = numberfrom2 = numberfrom3 = -1;
  // Matches no row, so the first rangestep starts a new pair of ends.
  rangeindex = -99;
  rowinsetbase = 2;
  rowfactor = 1.0;
  focusable = true;
  autowidth = true;
  borderstyle = 0;
  clicktag = 0;
  clickcolor = clickcolor2 = gui__nocolor;
  // Starts level with the settings' apply counter, so the timer reacts only to an apply made after
  // this.
  settingscopy = applycount;
  // Each painted row takes three numbers (index, top, bottom), so this makes room for 64 rows.
  rowtable.reserve(3 * 64);
  scrollbar = new tbasicscrollbar();
  scrollbar->create(this);
  // The list handles the keys itself in handleinput and moves the bar through settopindex.
  scrollbar->handleskeys = false;
  scrollbar->onchange = tnotifyevent::bind<&tbasicmenu::syncscroll>(this);
  scrollbar->setvisible(false);
  setheight(20);
  if (finish) finishcreate();
  return this;
}

void tbasicmenu::destroy() {
  bool exact = typeid(*this) == typeid(tbasicmenu);
  obj__freeandnil(data);
  tbasiccontrol::destroy();
  if (exact) track__add(111, -1);
}

void tbasicmenu::childgone(tbasiccontrol* c) {
  if (c == scrollbar) scrollbar = nullptr;
}

// ---- sources ------------------------------------------------------------------------------------------

void tbasicmenu::setmenustyle() {
  virtualcount = -1;
  style = 0;
}
void tbasicmenu::setliststyle() {
  virtualcount = -1;
  style = 1;
}
void tbasicmenu::setrangeliststyle() {
  virtualcount = -1;
  style = 3;
}

void tbasicmenu::setvirtuallist(int32_t n) {
  style = 1;
  // Set before setitems, which returns at once for a null buffer while virtualcount is below zero.
  virtualcount = std::max(n, 0);
  setitems(nullptr);
}

void tbasicmenu::setvirtualpanel() {
  style = 2;
  hoverlight = false;
  // Keeps a count already given; only the buffer mode's -1 is raised to 0. The rows are not
  // refreshed here; setcount does that.
  virtualcount = std::max(virtualcount, 0);
}

void tbasicmenu::setcount(int32_t n) {
  virtualcount = std::max(n, 0);
  setitems(nullptr);
}

void tbasicmenu::setitems(tstr8* buffer) {
  try {
    int32_t old = count;
    if (virtualcount < 0) {
      if (!buffer) return;
      // The same bytes again keep the scroll place, selection and hot row and spare the measuring.
      if (bytesof(buffer) == bytesof(data)) return;
      str__settext(data, bytesof(buffer));
      count = std::max(gui__menucount(data), 0);
    } else {
      str__settext(data, "");
      count = virtualcount;
    }
    // Comes before the relayout, because wantedwidth adds up the widths found here.
    measure();
    hotindex = -1;
    // The new list may be shorter, so the kept positions are pulled back into range; without
    // keeptop the list is shown from its first row again.
    topindex = keeptop ? std::clamp(topindex, 0, maxtop()) : 0;
    itemindex = count > 0 ? std::clamp(itemindex, 0, count - 1) : 0;
    selcount = std::clamp(selcount, 0, count);
    updatescrollbar();
    if (count != old) relayout();
    repaint();
  } catch (...) {
  }
}

void tbasicmenu::measure() {
  widestlevel = widestheadingimage = widestimage = widestcaption = widestheadingcaption = widestshortcut = 0;
  // A provider list is not measured, so its widths stay at zero and the owner is not asked for
  // each row.
  if (virtualcount >= 0 || count < 1) return;
  int32_t lastimage = -1;
  std::string lastcaption = "(..nil..)", lastheading = "(..nil..)", lastkey = "(..nil..)";
  for (int32_t i = 0; i < count; ++i) {
    tmenuitem m;
    if (!gui__menureaditem(data, i, m)) break;
    widestlevel = std::max(widestlevel, m.level);
    if (m.image != lastimage) {
      int32_t w = 0, h = 0;
      if (m.image > 0 && teps__size(m.image, w, h)) widestimage = std::max(widestimage, w);
      lastimage = m.image;
    }
    if (m.heading && m.image > 0) widestheadingimage = widestimage;
    if (m.heading) {
      if (m.caption != lastheading) {
        widestheadingcaption = std::max(widestheadingcaption, fd__measuretext("", m.caption, ctl__font(1)));
        lastheading = m.caption;
      }
    } else if (m.caption != lastcaption) {
      widestcaption = std::max(widestcaption, fd__measuretext("", m.caption, ctl__font(0)));
      lastcaption = m.caption;
    }
    if (!m.heading && m.shortcut != 100000) {
      std::string k;
      if (gui__keyname(m.shortcut, k) && !k.empty() && k != lastkey) {
        widestshortcut = std::max(widestshortcut, fd__textwidth(ctl__font(0), k));
        lastkey = k;
      }
    }
  }
}

// ---- items --------------------------------------------------------------------------------------------

bool tbasicmenu::itemdata(int32_t index, tlistitem& it) {
  const bool ok = itemdataex(index, it);
  it.colour2 = gui__nocolor;
  return ok;
}

bool tbasicmenu::iteminfo(int32_t index, std::string& caption, bool& heading, bool& separator, bool& enabled) {
  tlistitem it;
  const bool ok = itemdataex(index, it);
  caption = it.caption;
  heading = it.heading;
  separator = it.separator;
  enabled = it.enabled;
  return ok;
}

bool tbasicmenu::itemdataex(int32_t index, tlistitem& it) {
  // Reset first, so a caller that ignores a false answer still gets a blank row with the default
  // tab columns.
  it = tlistitem{};
  it.columns = tabcolumns;
  if (!validindex(index)) return false;
  try {
    if (virtualcount < 0) {
      tmenuitem m;
      if (!gui__menureaditem(data, index, m)) return false;
      it.image = m.image;
      it.colour = m.secondimage;  // colour lists keep an item's colour in the second image
      it.caption = m.caption;
      it.hint = m.hint;
      it.code = m.code;
      it.number = m.value;
      it.shortcut = m.shortcut;
      it.level = m.level;
      it.marked = m.marked;
      it.enabled = m.enabled;
      it.heading = m.heading;
      it.separator = m.separator;
    } else {
      it.enabled = true;
      ++providercalls;
      // ongetitemex wins when both events are set. A provider that throws yields a blank enabled
      // row instead of a false answer, which would make paint stop at that row.
      if (ongetitemex) {
        try {
          ongetitemex(this, index, it);
        } catch (...) {
          it = tlistitem{};
          it.columns = tabcolumns;
          it.enabled = true;
        }
      } else if (ongetitem) {
        try {
          ongetitem(this, index, it);
        } catch (...) {
          it = tlistitem{};
          it.columns = tabcolumns;
          it.enabled = true;
        }
        it.colour2 = gui__nocolor;
      } else {
        it.value = "??" + std::to_string(index) + "??";
        it.image = 2;
      }
    }
    // A provider may fill in value alone and still have text shown.
    if (it.caption.empty()) it.caption = it.value;
    return true;
  } catch (...) {
    return false;
  }
}

std::string tbasicmenu::itemvalue(int32_t index) {
  tlistitem it;
  itemdataex(index, it);
  return it.value;
}

bool tbasicmenu::findkey(const std::string& text, int32_t& index) {
  // Left at 0 when no code matches; syncsetting counts on this to fall back to the first row.
  index = 0;
  std::string k = txt__lower(text);
  tlistitem it;
  for (int32_t i = 0; i < count; ++i)
    if (itemdataex(i, it) && txt__lower(it.code) == k) {
      index = i;
      return true;
    }
  return false;
}

bool tbasicmenu::findvalue(const std::string& text, int32_t& index) {
  // Among values equal ignoring case, the one spelled exactly wins: file names that differ only in
  // case are different files where the file system keeps both.
  index = 0;
  std::string k = txt__lower(text);
  tlistitem it;
  int32_t first = -1;
  for (int32_t i = 0; i < count; ++i)
    if (itemdataex(i, it) && txt__lower(it.value) == k) {
      if (it.value == text) {
        index = i;
        return true;
      }
      if (first < 0) first = i;
    }
  if (first < 0) return false;
  index = first;
  return true;
}

bool tbasicmenu::findcaptionprefix(const std::string& text, int32_t& index) {
  index = 0;
  if (text.empty() || count < 1) return false;
  std::string k = txt__lower(text);
  tlistitem it;
  for (int32_t n = 1; n <= count; ++n) {
    // Starts after the selected row and wraps round to it last: with 5 rows and itemindex 3 the
    // order is 4, 0, 1, 2, 3. Typing the same letter again thus walks through the matches.
    int32_t i = (itemindex + n) % count;
    if (itemdataex(i, it) && txt__lower(it.caption.substr(0, k.size())) == k) {
      index = i;
      return true;
    }
  }
  return false;
}

// ---- selection and scrolling --------------------------------------------------------------------------

bool tbasicmenu::setselection(int32_t index, int32_t n) {
  // An empty list gives row 0. Outside style 3 the selection is one row whatever n says. Nothing
  // is repainted here; the answer tells the caller whether to.
  int32_t i = std::clamp(index, 0, std::max(count - 1, 0));
  int32_t c = style == 3 ? std::clamp(n, 0, count) : 1;
  bool changed = i != itemindex || c != selcount;
  itemindex = i;
  selcount = c;
  return changed;
}

void tbasicmenu::select(int32_t index, int32_t n) {
  if (setselection(index, n)) repaint();
}

void tbasicmenu::setitemindex(int32_t index) {
  bool changed = setselection(index, 1);
  // Scrolls just far enough to bring the row into view: with 10 rows to a page and the first row
  // on top, index 12 moves the top to 12 - 10 + 1 = 3.
  if (itemindex < topindex)
    settopindex(itemindex);
  else if (itemindex > lastvisible())
    settopindex(itemindex - pagerows() + 1);
  else if (changed)
    repaint();
  if (changed) repaint();
}

void tbasicmenu::settopindex(int32_t n) {
  int32_t t = std::clamp(n, 0, maxtop());
  if (t != topindex) {
    topindex = t;
    repaint();
  }
  // Told even when the top stays the same, since the range may have changed. A call back through
  // syncscroll ends there, as the two positions then agree.
  if (scrollbar) scrollbar->setrangeex(topindex, 0, maxtop(), false);
}

void tbasicmenu::syncscroll(tobjectex*) {
  if (scrollbar && scrollbar->position != topindex) settopindex(scrollbar->position);
}

void tbasicmenu::sethotindex(int32_t n) {
  int32_t h = std::clamp(n, -1, count - 1);
  if (h != hotindex) {
    hotindex = h;
    repaint();
  }
}

int32_t tbasicmenu::rowinset() const { return gui__scaledmin(0, rowinsetbase); }

int32_t tbasicmenu::rowheight() const {
  // With an inset of 2, a scale of 1 and a factor of 0.5 this is 4 + 15 = 19, which the floor
  // below raises to 20.
  int32_t h = 2 * rowinset() + (int32_t)std::nearbyint(30.0 * gui__scale() * rowfactor);
  return std::max(h, 20 * gui__intscale());
}

int32_t tbasicmenu::pagerows() {
  // Counts whole rows only, so a row cut off at the bottom is painted but not counted as visible;
  // the answer is at least 1 even for a list too low for one row.
  return std::max((height() - 2 * borderwidth()) / std::max(rowheight(), 1), 1);
}

int32_t tbasicmenu::firstvisible() { return std::clamp(topindex, 0, std::max(count - 1, 0)); }
int32_t tbasicmenu::lastvisible() { return std::clamp(topindex + pagerows() - 1, 0, std::max(count - 1, 0)); }

void tbasicmenu::selectpendingrange() {
  if (hasrange()) selectrange(rangestart, rangeend);
}

// The ends may come in either order: 7 and 4 give row 4 and a count of 4.
void tbasicmenu::selectrange(int32_t a, int32_t b) { setselection(std::min(a, b), std::abs(a - b) + 1); }

void tbasicmenu::setlinkedsetting(const std::string& name) {
  linkedsetting = name;
  linkon = !name.empty();
  syncsetting();
}

void tbasicmenu::syncsetting() {
  if (linkedsetting.empty()) return;
  std::string v = gui__syssetting(linkedsetting);
  int32_t i = 0;
  findkey(v, i);
  select(i, 1);
  if (i < firstvisible() || i > lastvisible()) settopindex(i);
}

void tbasicmenu::updatescrollbar() {
  if (!scrollbar) return;
  int32_t mt = maxtop();
  scrollbar->setrangeex(topindex, 0, mt, false);
  bool v = mt >= 1;
  if (v != scrollbar->visible) {
    scrollbar->setvisible(v);
    relayout();
  }
}

// ---- control slots ------------------------------------------------------------------------------------

bool tbasicmenu::setbounds(const tarea& r) {
  bool changed = tbasiccontrol::setbounds(r);
  topindex = std::clamp(topindex, 0, maxtop());
  updatescrollbar();
  return changed;
}

void tbasicmenu::layout() {
  if (scrollbar) {
    tarea c;
    clientrect(c);
    int32_t w = scrollbar->wantedwidth();
    // Both edges belong to the area, hence the + 1: a right edge of 199 and a width of 16 give 184
    // to 199.
    scrollbar->setbounds(tarea{c.right - w + 1, c.top, c.right, c.bottom});
  }
  tbasiccontrol::layout();
}

int32_t tbasicmenu::wantedheight(int32_t) {
  int32_t rows = rowcount();
  if (maxrows >= 1) rows = std::min(rows, maxrows);
  return rows * rowheight() + 2 * borderwidth();
}

int32_t tbasicmenu::wantedwidth() {
  const int32_t s = gui__intscale();
  if (!autowidth) return std::max({width(), minwidth * s, 0});
  // The bar's width is counted even while it is hidden, so the wanted width does not change when
  // it appears.
  int32_t bar = scrollbar ? scrollbar->wantedwidth() : 0;
  // The image column is as wide as painting draws it: the widest image times the integer scale.
  int32_t items = (widestimage >= 1 ? 5 * s : 0) + 5 * s + widestlevel * s + widestimage * s + widestcaption +
                  (widestshortcut >= 1 ? 10 * s : 0) + widestshortcut + 5 * s + bar;
  int32_t heads = (widestheadingimage >= 1 ? 5 * s : 0) + 5 * s + widestlevel * s + widestheadingimage * s +
                  widestheadingcaption + 5 * s + bar;
  return std::max(items, heads);
}

// ---- input --------------------------------------------------------------------------------------------

bool tbasicmenu::mouse() {
  handleinput(this, -1);
  return true;
}

bool tbasicmenu::selectstep(bool force) {
  if (!validindex(hotindex) && !force) return false;
  if (setselection(hotindex, 1)) {
    repaint();
    return true;
  }
  return false;
}

void tbasicmenu::clickstep(bool force, bool space, bool& fired) {
  tlistitem it;
  // An index out of range, a disabled row or a heading takes no click.
  if (!itemdataex(hotindex, it) || !it.enabled || it.heading) return;
  // Where none of these holds, the selection stays as it is, so a range just made by rangestep
  // survives the click.
  if (style == 0 || selcount <= 0 || space || force) selectstep(true);
  // Set before the handlers run, so that these can read what was clicked.
  clicktag = it.number;
  clickcode = it.code;
  clickcolor = it.colour;
  clickcolor2 = it.colour2;
  // The flag belongs to one handleinput call, so several steps that click within it notify the
  // owner once.
  if (fired) return;
  fired = true;
  tcontrolhold hold(this);  // the owner's handler may free the list or its window
  if (system) ++system->busycount;
  try {
    if (onlistclick) onlistclick(this);
    if (system && system->doubleclick && onlistdblclick && !hold.gone()) onlistdblclick(this);
  } catch (...) {
  }
  if (system) --system->busycount;
  if (hold.gone()) return;
  if (closeonclick) {
    tbasiccontrol* w = nullptr;
    if (getwindow(w) && w) {
      w->modalresult = 1;
      w->resultvalue = 1;
      w->setvisible(false);
    }
  }
}

void tbasicmenu::rangestep(bool keyboard) {
  if (style != 3) return;
  bool dbl = system && system->doubleclick && hasfocus();
  // A click on a new row, or a double click, makes the last end the start and this row the end; a
  // second click on the same row selects all between. Clicks on 2, 6 and 6 again select rows 2 to
  // 6, five rows. After that rangeindex matches no row, so the next click begins afresh.
  if (itemindex != rangeindex || dbl) {
    rangestart = rangeend;
    rangeend = itemindex;
    if (keyboard) setselection(itemindex, 1);
    rangeindex = itemindex;
  } else {
    selectrange(rangestart, rangeend);
    rangeindex = -99;
  }
  repaint();
}

bool tbasicmenu::handleinput(tobjectex*, int32_t index) {
  tcontrolhold hold(this);
  try {
    bool fired = false;
    // An index of zero or more stands for a click on that row without any pointer or key input;
    // setautoval uses it. A value below zero reads the input state of the system.
    if (index >= 0) {
      if (validindex(index)) {
        setitemindex(index);
        hotindex = index;
        clickstep(true, false, fired);
      }
      return true;
    }
    if (!system) return true;
    tbasicsystem* s = system;
    const bool isdown = s->isdown();
    const bool clicked = s->clicked();
    // Marks that the press began in this list; a drag or a release without it is not acted on
    // below.
    if (isdown) pressflag = true;
    if (s->wheeldelta != 0) {
      settopindex(topindex - s->wheeldelta);
      markactive();
      ctl__addmomentum(this, s->wheeldelta * 70);
    }
    const int32_t k = s->keycode;
    bool keynav = false, hastarget = false, space = false;
    int32_t target = -1;
    if (k == 32 || k == 100001) {
      space = true;
      repaint();
      clickstep(false, k == 32, fired);
      if (hold.gone()) return true;
      rangestep(true);
    } else if (k == 100002 || k == 100021 || k == 100023) {
      keynav = true;
      int32_t lv = lastvisible(), fv = firstvisible();
      target = hotindex + 1;
      if (hotindex > lv) {
        target = lv;
      } else if (hotindex == lv) {
        // On the last whole row the list scrolls by one and the hot row follows: with 10 rows to a
        // page, top 0 and hot row 9 give top 1 and hot row 10. If it cannot scroll, the hot row
        // alone moves on, up to the last.
        settopindex(topindex + 1);
        target = std::min(lastvisible(), count - 1);
        if (target == hotindex) target = std::min(hotindex + 1, count - 1);
      } else if (hotindex < fv) {
        target = fv;
      }
    } else if (k == 100020 || k == 100022) {
      keynav = true;
      // The mirror of the step down: a hot row off the page is first brought to its nearer edge,
      // and one on the top row scrolls the list.
      int32_t lv = lastvisible(), fv = firstvisible();
      target = hotindex - 1;
      if (hotindex < fv) {
        target = fv;
      } else if (hotindex == fv) {
        settopindex(topindex - 1);
        target = std::max(firstvisible(), 0);
        if (target == hotindex) target = std::max(hotindex - 1, 0);
      } else if (hotindex > lv) {
        target = lv;
      }
    } else if (k == 100030) {
      keynav = true;
      settopindex(0);
      target = 0;
    } else if (k == 100031) {
      keynav = true;
      settopindex(maxtop());
      target = count - 1;
    } else if (k == 100032) {
      keynav = true;
      // The first press goes to the top row of the page; only when the hot row is already there
      // does the list turn a page.
      if (hotindex == topindex) settopindex(topindex - pagerows());
      target = topindex;
    } else if (k == 100033) {
      keynav = true;
      if (hotindex == lastvisible()) settopindex(topindex + pagerows());
      target = lastvisible();
    } else if (k >= 32 && k <= 255 && style >= 1) {
      int32_t found = 0;
      if (findcaptionprefix(std::string(1, (char)k), found)) {
        markactive();
        setselection(found, 1);
        if (found < firstvisible() || found > lastvisible()) settopindex(found);
        // Must come before clickstep, which takes its row from hotindex.
        hotindex = found;
        clickstep(false, false, fired);
        if (hold.gone()) return true;
        rangestep(true);
        repaint();
      }
    }
    if (keynav) {
      markactive();
      if (count < 1) keynav = false;
      target = std::clamp(target, 0, std::max(count - 1, 0));
      hastarget = count > 0;
    } else if (k == 100000 && s->wheeldelta == 0 && !(s->buttondown && s->dragging) &&
               !(s->buttondown && s->pressdone)) {
      // Without a key, the wheel or a drag the hot row follows the pointer, which is turned into
      // control-relative coordinates because the row table holds those.
      target = itemat(s->pointerx - area.left, s->pointery - area.top);
      hastarget = true;
    }
    if (hastarget) {
      tlistitem it;
      if (itemdataex(target, it))
        hintoverride = it.hint;
      else
        hintoverride.clear();
      if (target != hotindex) {
        hotindex = target;
        if (style == 0 || hoverlight) repaint();
      }
    }
    if (isdown || k == 100006) {
      // The top row at the press is kept so that dragging and releasing can count from it.
      presstop = topindex;
      pressanchor = std::clamp(hotindex, 0, std::max(count - 1, 0));
    }
    if (hastarget) {
      // In a menu the selection follows the hot row; elsewhere it takes a left press or a
      // navigation key, and with Shift held such a key moves the hot row alone.
      bool doselect = style == 0 || (isdown && s->isleftbutton()) || (keynav && !s->shiftdown);
      if (doselect) selectstep(false);
      if (keynav && style >= 1 && !s->shiftdown) {
        markactive();
        clickstep(false, false, fired);
        if (hold.gone()) return true;
      }
    }
    const bool fardrag = pressflag && s->dragging;
    if (s->buttondown && fardrag) {
      markactive();
      // Counted from the press and not from the current top, so steps do not add up: top 5 at the
      // press, 90 pixels upward and rows of 30 give 5 + 3 = 8.
      settopindex(presstop + (s->pressy - s->pointery) / std::max(rowheight(), 1));
    }
    // A release after a drag lets the list glide on and makes no click; a plain release goes back
    // to the top row of the press and clicks.
    if (clicked && s->isleftbutton() && pressflag) {
      if (fardrag) {
        ctl__startmomentumaxis(this, 3000, true, false, true);
      } else {
        // Runs first, so the handlers called by clickstep see the finished range.
        rangestep(false);
        settopindex(presstop);
        markactive();
        clickstep(false, false, fired);
        if (hold.gone()) return true;
      }
    }
    if (isdown || clicked) repaint();
    if (clicked) pressflag = false;
    (void)space;
    checkpopup();  // a finished right click opens the list's popup menu
    if (!hold.gone()) callonmouse();
  } catch (...) {
  }
  return true;
}

std::string tbasicmenu::rowtext(int32_t i, const tlistitem& it) const {
  if (it.heading) return it.caption;
  // The latest start is tried first, so a later section restarts the numbering: with numberfrom 0
  // and numberfrom2 5, row 4 reads "5. " and row 6 reads "2. ". A start of -1 is off, and headings
  // show no number but do use one up.
  for (int32_t f : {numberfrom3, numberfrom2, numberfrom})
    if (f >= 0 && f <= i) return num__int64tothousands((int64_t)i - f + 1) + ". " + it.caption;
  return it.caption;
}

int32_t tbasicmenu::itemat(int32_t x, int32_t y) {
  // Hit testing goes by the row table of the last paint, so it matches what is on the screen. A
  // point level with a row but over the scroll bar gives -1.
  int32_t barleft = scrollbar && scrollbar->visible ? scrollbar->area.left - area.left : width();
  for (int32_t r = rowtablecount - 1; r >= 0; --r) {
    int32_t top = rowtable[(size_t)r * 3 + 1], bottom = rowtable[(size_t)r * 3 + 2];
    if (y >= top && y < bottom) return x < barleft ? rowtable[(size_t)r * 3] : -1;
  }
  // The range style answers with the nearest row for a point above or below the rows, so it has a
  // hot row there too.
  if (style == 3 && rowtablecount > 0) {
    for (int32_t r = 0; r < rowtablecount; ++r)
      if (rowtable[(size_t)r * 3 + 2] > y) return rowtable[(size_t)r * 3];
    return rowtable[(size_t)(rowtablecount - 1) * 3];
  }
  return -1;
}

// ---- timer --------------------------------------------------------------------------------------------

int64_t tbasicmenu::timerdue(int64_t now) {
  if (linkon && applycount != settingscopy) return now;
  int64_t due = std::min(tbasiccontrol::timerdue(now), momentumdue());
  if (markedseen[0] || markedseen[1]) {
    if (ctl__blinkphase() != blinkcopy) return now;  // a turn of the phase not yet shown
    due = std::min(due, ctl__nextblink(now));
  }
  return due;
}

void tbasicmenu::timer() {
  try {
    // A linked setting changed elsewhere (the Options window, a reload): follow it, but never
    // while the settings are being applied or a button is held over the list.
    if (linkon && applycount != settingscopy && !applyrunning && !(system && system->buttondown)) {
      settingscopy = applycount;
      syncsetting();
    }
    bool phase = ctl__blinkphase();
    if (phase != blinkcopy) {
      blinkcopy = phase;
      if (markedseen[0] || markedseen[1]) repaint();
    }
    int32_t np = 0, dir = 0;
    if (ctl__momentumstep(this, topindex, (int32_t)std::nearbyint(0.3 * rowheight()), np, dir)) {
      settopindex(np);
      ctl__stopmomentumatlimit(this, topindex, dir, 0, count - 1);
    }
  } catch (...) {
  }
}

// ---- painting -----------------------------------------------------------------------------------------

int32_t tbasicmenu::columnleft(const tlistitem& it, int32_t column) {
  // The row's text place and area as paint finds them, without the pressed offset.
  const int32_t b = borderwidth();
  const int32_t barw = scrollbar && scrollbar->visible ? scrollbar->width() : 0;
  const int32_t roww = std::max(width() - barw, 1);
  const int32_t imagecol = widestimage * gui__intscale();
  int32_t x = b + 5;
  if (it.level >= 1) x += gui__scale() >= 1.0 ? gui__scaled(it.level) : it.level;
  if (!(it.heading && it.image == 0)) x += imagecol + (imagecol >= 1 ? 5 : 0);
  const int32_t font = it.heading || it.bold ? ctl__font(1) : ctl__font(0);
  char align = 'L';
  int32_t count = 0, colwidth = 0, total = 0, left = 0, right = 0;
  if (!fd__columnlayout(it.columns, column, fd__fontheight(font), roww - 2 * b, align, count, colwidth, total, left,
                        right))
    return b;
  return x + left;
}

void tbasicmenu::paint() {
  const int32_t s = gui__intscale();
  const bool access = ctl__hooks().accessactive && ctl__hooks().accessactive();
  const bool blinkoff = !ctl__blinkphase();
  // With the accessibility mode on, the hot row is not shown as such; the focused current row gets
  // the fill and frame instead.
  const int32_t hotshown = access ? -1 : hotindex;
  tpaintinfo pi;
  getpaintinfo(pi);
  // Tinted before ctl__colorsof, which checks the text colour against the background in this
  // record.
  pi.back = ctl__tintcolor(tint, 0, pi.back);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const int32_t b = pi.border;
  const int32_t barw = scrollbar && scrollbar->visible ? scrollbar->width() : 0;
  const int32_t roww = std::max(pi.width - barw, 1);
  const int32_t imagecol = widestimage * s;
  const int32_t rh = rowheight();
  const int32_t inset = rowinset();
  const bool foc = hasfocus();
  drawfill(pi.local, pi.back, false);
  rowtable.clear();
  bool markeddrawn = false;
  // The rows the paint's clip meets, control-relative: a row wholly above or below them draws
  // nothing (its text, fills and frame stay inside the row, its images where they are placed).
  const int32_t cliptop = cliparea.top - area.top, clipbottom = cliparea.bottom - area.top;
  auto away = [&](int32_t top, int32_t height) { return top + height - 1 < cliptop || top > clipbottom; };
  tlistitem it;
  for (int32_t i = std::clamp(topindex, 0, maxtop()), y = b; i < count && y <= pi.height - 1 - b; ++i, y += rh) {
    if (!itemdataex(i, it)) break;
    if (away(y, rh)) {
      // A row outside the clip is still entered in the row table, or itemat would lose it after a
      // partial paint. Its image may be taller than the row and reach into the clip, so it is
      // tested by its own height, as is the range style's marker image.
      bool skip = true;
      int32_t p = it.enabled && i == hotshown && system && system->buttondown && foc ? gui__scaledmin(0, 2) : 0;
      if (it.image != 0) {
        int32_t iw = 0, ih = 0, kind = 0;
        teps__info(it.image, iw, ih, kind);
        skip = away(y + p + (rh - ih) / 2, ih);
        // Noted even when the row is skipped, so a partial paint does not end the blinking.
        if (it.marked) markeddrawn = true;
      }
      if (skip && style == 3) {
        int32_t iw = 0, ih = 0;
        teps__size(413, iw, ih);
        skip = away(y + (rh - ih) / 2, ih);
      }
      if (skip) {
        rowtable.push_back(i);
        rowtable.push_back(y);
        rowtable.push_back(y + rh);
        continue;
      }
    }
    int32_t p = it.enabled && i == hotshown && system && system->buttondown && foc ? gui__scaledmin(0, 2) : 0;
    bool focusmark = i == itemindex && foc && access;
    int32_t font = it.bold ? ctl__font(1) : ctl__font(0);
    int32_t textcolour = lk.textcolor;
    tarea row{b, y, roww - 1 - b, y + rh - 1};
    int32_t fill = pi.back;
    if (it.heading) {
      fill = lk.hover;
      font = ctl__font(1);
    } else if (it.enabled && style == 0) {
      if (i == hotshown || focusmark) fill = lk.hover;
    } else if (it.enabled) {
      bool selected = i >= itemindex && i < itemindex + selcount;
      if (selected || focusmark) {
        if (style == 2) {
          fill = lk.panel;
        } else {
          fill = lk.selection;
          textcolour = lk.selectiontext;
        }
      } else if (i == hotshown && (hoverlight || style == 2)) {
        fill = style == 2 ? lk.panel : lk.hover;
      }
    }
    if (fill != pi.back)
      drawfill(area__offset(tarea{row.left, row.top + inset, row.right, row.bottom - inset}, p, p), fill,
               pi.rounded != 0);
    int32_t x = b + 5 + p;
    if (it.level >= 1) x += gui__scale() >= 1.0 ? gui__scaled(it.level) : it.level;
    if (it.image != 0) {
      int32_t iw = 0, ih = 0, kind = 0;
      teps__info(it.image, iw, ih, kind);
      // In a column of 32 an image of 20 is moved by 6 when centred and by 12 when set to the
      // right.
      int32_t off = imagealign == 1 ? (imagecol - iw) / 2 : imagealign == 2 ? imagecol - iw : 0;
      off = std::max(off, 0);
      if (it.marked) markeddrawn = true;
      // In the off phase the image alone is left out; the text and the column's width stay.
      if (!(it.marked && blinkoff)) {
        int32_t c1 = it.colour != gui__nocolor ? it.colour : textcolour;
        if (kind == 2)
          drawiconcolors(it.image, x + off, y + p + (rh - ih) / 2, c1,
                         it.colour2 != gui__nocolor ? it.colour2 : lk.selection,
                         it.colour != gui__nocolor ? it.colour : 0xFFFFFF,
                         it.colour2 != gui__nocolor ? it.colour2 : 0, 255, it.enabled ? 1 : 0);
        else
          drawiconcolors(it.image, x + off, y + p + (rh - ih) / 2, textcolour, lk.selection,
                         it.colour != gui__nocolor ? it.colour : 0xFFFFFF,
                         it.colour2 != gui__nocolor ? it.colour2 : 0, 255, it.enabled ? 1 : 0);
      }
    }
    if (!(it.heading && it.image == 0)) x += imagecol + (imagecol >= 1 ? 5 : 0);
    std::string text = rowtext(i, it);
    int32_t th = fd__fontheight(font);
    drawtext(gui__nocolor, row, x, y + (rh - th) / 2 + p, textcolour, it.columns, text, font, it.enabled ? 1 : 0);
    // Marks both ends of the pending range, except on the current row and on headings.
    if (style == 3 && (i == rangestart || i == rangeend) && rangestart != rangeend && i != itemindex &&
        !it.heading) {
      int32_t iw = 0, ih = 0;
      teps__size(413, iw, ih);
      drawiconcolors(413, 0, y + (rh - ih) / 2, textcolour, textcolour, textcolour, textcolour, 255, 1);
    }
    rowtable.push_back(i);
    rowtable.push_back(y);
    rowtable.push_back(y + rh);
    if (!it.heading) {
      x += widestcaption;
      std::string k;
      if (it.shortcut != 100000 && gui__keyname(it.shortcut, k) && !k.empty()) {
        int32_t kw = fd__textwidth(ctl__font(0), k);
        // Shortcuts start at the same place, set by the widest; the row's own width counts where
        // it is larger, as in a provider list, whose widths are not measured.
        int32_t kx = roww - 1 - b - 5 - std::max(widestshortcut, kw);
        drawtext(gui__nocolor, tarea{x, row.top, row.right, row.bottom}, std::max(kx, x), y + (rh - th) / 2 + p,
                 textcolour, "", k, ctl__font(0), it.enabled ? 1 : 0);
      }
    }
    if (it.separator) drawfill(tarea{row.left, row.bottom, row.right, row.bottom}, lk.line, false);
    if (focusmark) drawframe(row, 1, lk.outline, lk.outline, false);
  }
  if (b >= 1) drawframe(pi.local, b, pi.bordercolor, pi.back, false);
  rowtablecount = (int32_t)(rowtable.size() / 3);
  // Two paints are remembered, so a single one without a marked row does not stop the blinking.
  markedseen[0] = markedseen[1];
  markedseen[1] = markeddrawn;
}

// ---- accessibility ------------------------------------------------------------------------------------

void tbasicmenu::getautoval(tautoval& v) {
  bool fired = false;
  switch (v.code) {
    case 1: v.answerbool(focusable && count > 0); break;
    case 2: case 11: case 16: case 17: v.answerbool(true); break;
    case 14: case 15:
      v.answerbool(true);
      // The focus arrived by Tab: a menu starts at its first item going forward, at its last going back.
      if (v.action && style == 0) setitemindex(v.code == 14 ? 0 : count - 1);
      break;
    case 3: v.answertext(stylename()); break;
    case 4: v.answertext(accessname.empty() || accessname == "*" ? stylename() : accessname); break;
    case 5: {
      tlistitem it;
      v.answertext(itemdataex(itemindex, it) ? it.caption : std::string());
      break;
    }
    case 6: v.answertext(gui__flathint(this)); break;
    case 7: v.answerrect(tarea{0, 0, width() - 1, height() - 1}); break;
    case 8:
      if (v.action) {
        // A negative index is taken as 0, and setitemindex caps a large one. The plain list also
        // clicks the row, while the other styles only move to it.
        setitemindex(std::max(v.intvalue, 0));
        if (style == 1) {
          hotindex = itemindex;
          clickstep(true, false, fired);
        }
      }
      v.answerint(itemindex);
      break;
    case 9: v.answerint(count); break;
    case 10:
      // Answered before the action, whose click may run the owner's handler and hide the window.
      v.answerbool(isshown() && isusable());
      if (v.action) {
        if (system) system->setfocus(this);
        if (style == 1) {
          hotindex = itemindex;
          clickstep(true, false, fired);
        }
      }
      break;
    case 12: case 13:
      v.answerbool(style == 0 && (v.code == 12 ? itemindex < count - 1 : itemindex > 0));
      if (v.action) setitemindex(itemindex + (v.code == 12 ? 1 : -1));
      break;
    case 18: case 21: case 22:
      v.answerbool(itemindex > 0);
      if (v.action) setitemindex(v.code == 18 ? 0 : itemindex - 1);
      break;
    case 19: case 20: case 23:
      v.answerbool(itemindex < count - 1);
      // Passing count asks for one past the end, which setitemindex brings back to the last row.
      if (v.action) setitemindex(v.code == 19 ? count : itemindex + 1);
      break;
    default: v.noanswer();
  }
}

void tbasicmenu::setautoval(tautoval& v) {
  switch (v.code) {
    case 3: v.answertext(stylename()); break;
    case 10: {
      tlistitem it;
      // Worked out before the click, as the owner's handler may change the rows.
      v.answerbool(itemdataex(v.index, it) && it.enabled && !it.heading && !it.separator);
      if (v.action && v.boolvalue) handleinput(this, v.index);
      repaint();
      break;
    }
    default: v.noanswer();
  }
}

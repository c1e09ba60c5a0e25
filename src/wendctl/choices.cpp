// Option sets and choice lists: values, ties to system settings, cells, pointer and keys.
#include "wendctl/choices.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "wendctl/look.h"
#include "wendfast/wendfast.h"
#include "wendgui/access.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/vars8.h"
#include "wendshell/rootservices.h"
#include "wendsnd/devices.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendteps/teps.h"

namespace {

// An index of -1, which cellat gives for a miss and the mouse methods use for no press, fails
// here, so callers can pass a cell number unchecked.
bool validcell(int32_t n) { return n >= 0 && n < ctl__cellcount; }

// The cell under a control-relative point among the areas last drawn; -1 for none.
int32_t cellat(const tarea* hits, int32_t x, int32_t y) {
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (area__haspoint(hits[i], x, y)) return i;
  return -1;
}

// The cells in slot order: each drawn slot's caption centred between two blanks, the marked ones
// inverted (font colour fill, caption in the background colour), the hovered one in the hover shade
// (inset while the button is held on the control). Each slot's area is kept for hit tests; slots not
// drawn keep the empty area.
void drawcells(tbasiccontrol* c, const tpaintinfo& pi, const ctl__cellgrid& g, const std::vector<int32_t>& slots,
               const std::string* captions, uint32_t marked, int32_t hovered, bool held, tarea* hits) {
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  for (int32_t i = 0; i < ctl__cellcount; ++i) hits[i] = tarea{0, 0, -1, -1};
  const int32_t font = ctl__font(0), fh = fd__fontheight(font);
  for (int32_t n = 0; n < (int32_t)slots.size(); ++n) {
    // n is the place in the grid and slot the option's own number. With slot 1 hidden, slots is
    // {0, 2}: slot 2 is drawn in place 1, but its area, caption and mark bit are still found under
    // 2.
    const int32_t slot = slots[n];
    const tarea r = g.cell(n);
    hits[slot] = r;
    const bool on = (marked >> slot) & 1u;
    int32_t textcolour = lk.textcolor;
    // Fills keep half a gap free above and below, so that rows stay apart as cells do.
    const int32_t half = g.gap / 2;
    // An odd gap is split without losing a pixel: a gap of 3 leaves 1 above and 2 below. The hit
    // area stays the full cell, so a press in the gap between two rows still finds a cell.
    const tarea fill{r.left, r.top + half, r.right, r.bottom - (g.gap - half)};
    if (on) {
      c->drawfill(fill, lk.textcolor, false);
      textcolour = pi.back;
    } else if (slot == hovered && pi.enabled) {
      const int32_t in = held ? gui__scaledmin(1, 2) : 0;
      c->drawfill(tarea{fill.left + in, fill.top + in, fill.right - in, fill.bottom - in}, lk.hover, false);
    }
    const std::string text = " " + captions[slot] + " ";
    const int32_t tw = fd__textwidth(font, text);
    // Edges are inclusive, hence the + 1: in a cell from 10 to 49 (40 wide) a text 30 wide starts
    // at 10 + 5 = 15.
    c->drawtext(gui__nocolor, r, r.left + (r.right - r.left + 1 - tw) / 2, r.top + (r.bottom - r.top + 1 - fh) / 2,
                textcolour, "", text, font, pi.enabled ? 1 : 0);
  }
}

}  // namespace

// Before the first paint there is nothing to hit, so the areas start empty. Settings applied
// before now are not news, and the first periodic look is due at once.
ctl__cells::ctl__cells() {
  for (tarea& a : hitareas) a = tarea{0, 0, -1, -1};
  settingsseen = applycount;
  due = time__ms64cached();
}

// Each counter or size has a "seen" twin that timertail brings level. A difference means work for
// the next timer pass, so setters need only change the value and leave repainting and clicks to
// the timer.
bool ctl__cells::changepending() const {
  return valuecounter != valueseen || layoutcounter != layoutseen || columns != columnsseen || inuse != inuseseen;
}

// While this is true, settingsmoved and lookat put off outside changes, so a value does not shift
// under a press in progress.
bool ctl__cells::held(tbasiccontrol* c) { return c->hasfocus() && c->system && c->system->buttondown; }

// The border counts as at least 1, even when none is drawn. With the caption, 2 rows of cells, a
// row height of 20, a border of 1 and borderrows 0 the height is 3 * 20 + 1 * 2 = 62, unless the
// scaled minimum is larger.
int32_t ctl__cells::cellsheight(tbasiccontrol* c, int32_t borderrows) const {
  const int32_t b = std::max(c->borderwidth(), 1);
  const int32_t h = ((showcaption ? 1 : 0) + rowcount()) * ctl__rowheight() + b * (borderrows + 2);
  return std::max(h, gui__scaled(c->minheight));
}

int64_t ctl__cells::cellsdue(tbasiccontrol* c, int64_t now, bool tied, bool timed) const {
  if (changepending()) return now;
  if (tied && applycount != settingsseen) return now;
  // The qualified call picks the base class's own timing; the timerdue methods of the set and the
  // list themselves call this function.
  const int64_t base = c->tbasiccontrol::timerdue(now);
  return timed ? std::min(base, due) : base;
}

// Answers true once for each move of applycount that it accepts. A refusal leaves settingsseen
// behind, so the change is picked up by a later pass. The last test lets a value change not yet
// reported by timertail go out before settings replace it.
bool ctl__cells::settingsmoved(tbasiccontrol* c, bool tied) {
  if (!tied || applycount == settingsseen || applyrunning || held(c) || valuecounter != valueseen) return false;
  settingsseen = applycount;
  return true;
}

bool ctl__cells::lookdue(int32_t period) {
  const int64_t now = time__ms64cached();
  if (now < due) return false;
  // The next look counts from now rather than from the missed time, so a late timer does not run
  // several looks in a row to catch up.
  due = now + period;
  return true;
}

// Notices a value that the owner changed behind the control's back. The value is recorded after
// the tests, so a change made during a press is still seen, and painted, once the button is up.
void ctl__cells::lookat(tbasiccontrol* c, bool hasowner, int64_t value) {
  if (!hasowner || applyrunning || held(c) || value == callbackseen) return;
  callbackseen = value;
  c->repaint();
}

// Splits the control into a caption row at the top and rows of cells that stand on the foot; spare
// height falls between them. At height 100, border 1 and two rows of 20, ca.bottom is 98 and the
// cells start at 98 + 1 - 40 = 59.
void ctl__cells::arrangecells(tbasiccontrol* c, int32_t cells, int32_t rows, ctl__cellgrid& g) const {
  const int32_t b = c->borderwidth();
  const tarea ca{b, b, c->width() - 1 - b, c->height() - 1 - b};
  g.rowheight = tbasicset::rowheight();
  g.captionrow = showcaption ? tarea{ca.left, ca.top, ca.right, ca.top + g.rowheight - 1} : tarea{0, 0, -1, -1};
  // Zero columns puts the whole lot on one row.
  g.columns = columns > 0 ? columns : std::max(cells, 1);
  g.gap = gui__scaledmin(1, 2);
  const int32_t inner = ca.right - ca.left + 1;
  // The gaps come off first: 200 pixels, 3 columns and a gap of 4 give (200 - 8) / 3 = 64 per
  // cell. The floor of 1 keeps a very narrow control from getting empty or reversed cells.
  g.cellwidth = std::max((inner - (g.columns - 1) * g.gap) / g.columns, 1);
  g.left = ca.left;
  g.top = ca.bottom + 1 - rows * g.rowheight;
}

// Records presses and hovering for both controls' mouse methods, which have checked that system is
// set. It changes no value: the press is kept in pressed, and the caller acts on it when the click
// is reported.
bool ctl__cells::pointer(tbasiccontrol* c) {
  tbasicsystem* s = c->system;
  const int32_t x = s->pointerx - c->area.left, y = s->pointery - c->area.top;
  if (s->isdown()) {
    pressed = hovered = cellat(hitareas, x, y);
    c->repaint();
    return true;
  }
  // Hovering is not followed while the button is down, so the pressed cell keeps its inset shade
  // even if the pointer slides off it.
  if (!s->buttondown && s->inmove) {
    const int32_t h = cellat(hitareas, x, y);
    c->hintoverride = validcell(h) ? hints[h] : std::string();
    if (h != hovered) {
      hovered = h;
      c->repaint();
    }
  }
  return false;
}

// Brings the seen counters level and does the work each difference asks for: size first, then
// repaint, then the click. Several value changes between two passes end in a single click.
void ctl__cells::timertail(tbasiccontrol* c) {
  if (columns != columnsseen || inuse != inuseseen) {
    columnsseen = columns;
    inuseseen = inuse;
    // A changed wanted height moves the controls after it: the parent arranges again.
    if (c->wantedheight(c->width()) != c->height()) c->relayoutparent();
    c->requestupdate(true, true, c->width());
  }
  if (layoutcounter != layoutseen) {
    layoutseen = layoutcounter;
    c->repaint();
  }
  if (valuecounter != valueseen) {
    // Marked as seen before the call, because the handler may free the control, and because a
    // value it changes itself must count as a new change for the next pass.
    valueseen = valuecounter;
    c->click();
  }
}

// Paints the whole control and, through drawcells, renews hitareas, so hit tests match what was
// last drawn. An icon number of 0 or less draws no icon, and the caption then starts at the left
// margin.
void ctl__cells::paintcells(tbasiccontrol* c, const std::vector<int32_t>& slots, int32_t rows, uint32_t marked,
                            int32_t icon, bool accent) {
  tpaintinfo pi;
  c->getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  c->drawfill(pi.local, pi.back, false);
  ctl__cellgrid g;
  arrangecells(c, (int32_t)slots.size(), rows, g);
  if (showcaption) {
    int32_t x = g.captionrow.left + gui__scaledmin(1, 4), iw = 0, ih = 0;
    if (icon > 0 && teps__size(icon, iw, ih)) {
      c->drawicon(icon, x, g.captionrow.top + (g.rowheight - ih) / 2, lk.textcolor, pi.enabled ? 1 : 0);
      x += iw + gui__scaledmin(1, 4);
    }
    const int32_t font = ctl__font(1);
    if (!c->caption.empty())
      c->drawtext(gui__nocolor, g.captionrow, x, g.captionrow.top + (g.rowheight - fd__fontheight(font)) / 2,
                  accent ? lk.selection : lk.textcolor, "", c->caption, font, pi.enabled ? 1 : 0);
  }
  drawcells(c, pi, g, slots, captions, marked, hovered, held(c), hitareas);
  // A border in the background's colour shows nothing but its rounded corners over the corner cells.
  if (pi.bordercolor != pi.back) c->paintborder(pi);
}

// Places count along the rows: with 3 columns, a cell width of 64 and a gap of 4, place 4 is row
// 1, column 1, at left + 68 and top + rowheight. Rows touch here; drawcells leaves the space
// between their fills.
tarea ctl__cellgrid::cell(int32_t n) const {
  const int32_t row = n / std::max(columns, 1), col = n % std::max(columns, 1);
  const int32_t x = left + col * (cellwidth + gap), y = top + row * rowheight;
  return tarea{x, y, x + cellwidth - 1, y + rowheight - 1};
}

// ---- tbasicset ----------------------------------------------------------------------------------------

tbasiccontrol* tbasicset::createex(tobjectex* p, bool finish) { return createwithex(p, finish); }
tbasicset* tbasicset::createwith(tobjectex* p) { return createwithex(p, true); }

// The base is created unfinished so that the set's own fields are ready before finishcreate runs;
// a derived class passes finish as false for the same reason. The tracking count covers exact
// tbasicset objects, and destroy makes the same test so that the two balance.
tbasicset* tbasicset::createwithex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicset)) track__add(123, 1);
  for (bool& b : shown) b = true;
  if (finish) finishcreate();
  return this;
}

void tbasicset::destroy() {
  // The type is read before the base's destroy runs; afterwards the local alone is used.
  const bool exact = typeid(*this) == typeid(tbasicset);
  tbasiccontrol::destroy();
  if (exact) track__add(123, -1);
}

void tbasicset::setoptionex(int32_t n, const std::string& cap, const std::string& nam, const std::string& hnt,
                            bool ticked, const std::string& settingname) {
  if (!validcell(n)) return;
  // A named setting overrides the ticked argument.
  if (!settingname.empty()) ticked = gui__syssettingbool(settingname);
  captions[n] = cap;
  names[n] = nam;
  hints[n] = hnt;
  settingnames[n] = settingname;
  setchecked(n, ticked);
  recount();
}

// Hidden options count here, whereas count() leaves them out.
void tbasicset::recount() {
  inuse = 0;
  for (int32_t i = 0; i < ctl__cellcount; ++i) inuse += !captions[i].empty();
}

// With a handler assigned, the owner holds the ticks and value_ is not read. Ticks start false, so
// options the handler leaves alone, or does not reach before throwing, read as off. Ticks 0 and 3
// give 1 + 8 = 9.
uint32_t tbasicset::value() {
  if (!onaccess) return value_;
  bool ticks[ctl__cellcount] = {};
  try {
    onaccess(this, ticks, false);
  } catch (...) {
  }
  uint32_t v = 0;
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (ticks[i]) v |= 1u << i;
  return v;
}

void tbasicset::storevalue(uint32_t set) {
  if (!onaccess) {
    value_ = set;
    return;
  }
  bool ticks[ctl__cellcount];
  for (int32_t i = 0; i < ctl__cellcount; ++i) ticks[i] = (set >> i) & 1u;
  try {
    onaccess(this, ticks, true);
  } catch (...) {
  }
}

// Does nothing when mode, ticks and columns already match. Otherwise it moves the counters, and
// the timer later clicks for a changed value and repaints, so the click handler does not run
// inside this call.
void tbasicset::setall(int32_t mode, uint32_t set, int32_t cols) {
  cols = std::clamp(cols, 0, 100);
  const uint32_t current = value();
  if (mode == modevalue && set == current && cols == columns) return;
  if (set != current) {
    storevalue(set);
    ++valuecounter;
  }
  modevalue = mode;
  columns = cols;
  ++layoutcounter;
}

bool tbasicset::checked(int32_t n) { return validcell(n) && ((value() >> n) & 1u); }

// Other options keep their bits: from 5 (options 0 and 2), switching 1 on gives 7 and switching 0
// off gives 4.
void tbasicset::setchecked(int32_t n, bool on) {
  if (!validcell(n) || checked(n) == on) return;
  setvalue(on ? value() | (1u << n) : value() & ~(1u << n));
}

std::string tbasicset::captionof(int32_t n) const { return validcell(n) ? captions[n] : std::string(); }
std::string tbasicset::name(int32_t n) const { return validcell(n) ? names[n] : std::string(); }

int32_t tbasicset::count() const {
  int32_t n = 0;
  for (int32_t i = 0; i < ctl__cellcount; ++i) n += !captions[i].empty() && shown[i];
  return n;
}

int32_t tbasicset::rowheight() { return ctl__rowheight(); }

void tbasicset::syncsettings() {
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (!settingnames[i].empty()) setchecked(i, gui__syssettingbool(settingnames[i]));
}

int32_t tbasicset::wantedheight(int32_t) { return cellsheight(this, extrarows); }

int64_t tbasicset::timerdue(int64_t now) { return cellsdue(this, now, tiesactive, onaccess.assigned()); }

// Settings come in first so that the look and the tail already work with the new ticks.
void tbasicset::timer() {
  try {
    if (settingsmoved(this, tiesactive)) syncsettings();
    if (lookdue(250)) lookat(this, onaccess.assigned(), value());
    timertail(this);  // last: its click handler may free the set
  } catch (...) {
  }
}

void tbasicset::paint() {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (!captions[i].empty() && shown[i]) slots.push_back(i);
  paintcells(this, slots, rowcount(), value(), 0, false);
}

bool tbasicset::mouse() {
  bool handled = false;
  try {
    tbasicsystem* s = system;
    if (!s) return false;
    handled = pointer(this);
    if (s->clicked()) {
      handled = true;
      // The toggle goes to the cell recorded at the press. A disabled set or an empty slot still
      // takes the click but changes nothing.
      if (enabled && validcell(pressed) && !captions[pressed].empty()) setchecked(pressed, !checked(pressed));
      pressed = -1;
      repaint();
    }
    if (callonmouse()) handled = true;
  } catch (...) {
  }
  return handled;
}

// ---- tbasicsel ----------------------------------------------------------------------------------------

tbasiccontrol* tbasicsel::createex(tobjectex* p, bool finish) { return createwithex(p, finish); }
tbasicsel* tbasicsel::createwith(tobjectex* p) { return createwithex(p, true); }

tbasicsel* tbasicsel::createwithex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicsel)) track__add(124, 1);
  if (finish) finishcreate();
  return this;
}

void tbasicsel::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicsel);
  tbasiccontrol::destroy();
  if (exact) track__add(124, -1);
}

// After this no cell can be hit until the next paint fills the areas again.
void tbasicsel::clearrects() {
  for (tarea& a : hitareas) a = tarea{0, 0, -1, -1};
}

// lastused is the highest captioned slot, not the count less one: captions in slots 0, 1 and 3
// give inuse 3 and lastused 3. It is the upper bound for the selection, and 0 for an empty list.
void tbasicsel::recount() {
  inuse = lastused = 0;
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (!captions[i].empty()) {
      ++inuse;
      lastused = i;
    }
}

// The first slot with an empty caption is taken as free, so an item added without a caption is
// overwritten by the next one. When the slots are full the item is dropped silently.
void tbasicsel::additemex(const std::string& cap, const std::string& nam, const std::string& hnt,
                          const std::string& valuetext) {
  for (int32_t i = 0; i < ctl__cellcount; ++i) {
    if (!captions[i].empty()) continue;
    captions[i] = cap;
    names[i] = nam;
    hints[i] = hnt;
    valuetexts[i] = valuetext;
    values[i] = num__texttoint(valuetext);
    recount();
    return;
  }
}

void tbasicsel::clear() {
  for (int32_t i = 0; i < ctl__cellcount; ++i) {
    captions[i].clear();
    names[i].clear();
    hints[i].clear();
    valuetexts[i].clear();
    values[i] = 0;
  }
  recount();
  // A list cleared and refilled with as many items before the next timer pass has the same inuse
  // as before; this counter is then what brings the repaint.
  ++layoutcounter;
  setitemindex(0);
}

// The handler is offered the stored selection and may replace it. Clamping afterwards keeps a
// stray answer within the slots, and an empty list reads as 0.
int32_t tbasicsel::itemindex() {
  int32_t v = selection;
  if (onaccess) {
    try {
      onaccess(this, v, false);
    } catch (...) {
    }
  }
  return std::clamp(v, 0, lastused);
}

void tbasicsel::storeindex(int32_t n) {
  n = std::clamp(n, 0, lastused);
  if (onaccess) {
    // The handler gets a copy, so whatever it writes there is ignored. Unlike the set, the list
    // also keeps the value itself, as the starting point for itemindex.
    int32_t v = n;
    try {
      onaccess(this, v, true);
    } catch (...) {
    }
  }
  selection = n;
}

// Naming a setting ties the list to it, and its text then decides the index: names "on" and "off"
// with the setting "OFF" give 1, as case is ignored. The search ends at the first empty slot, and
// without a match the index passed in stands.
void tbasicsel::setallex(int32_t mode, int32_t index, int32_t cols, const std::string& settingname) {
  index = std::clamp(index, 0, lastused);
  cols = std::clamp(cols, 0, 100);
  if (!settingname.empty()) {
    linkedsetting = settingname;
    linked = true;
    const std::string v = gui__syssetting(settingname);
    for (int32_t i = 0; i < ctl__cellcount && !captions[i].empty(); ++i)
      if (txt__equalnocase(names[i], v)) {
        index = i;
        break;
      }
  }
  const int32_t current = itemindex();
  if (mode == modevalue && index == current && cols == columns) return;
  if (index != current) {
    storeindex(index);
    ++valuecounter;
  }
  modevalue = mode;
  columns = cols;
  ++layoutcounter;
}

void tbasicsel::syncsetting() {
  // The present index goes in as the fallback, so a setting that matches no name leaves the
  // selection where it is.
  if (!linkedsetting.empty()) setallex(modevalue, itemindex(), columns, linkedsetting);
}

std::string tbasicsel::itemcaption(int32_t n) const { return validcell(n) ? captions[n] : std::string(); }
std::string tbasicsel::itemname(int32_t n) const { return validcell(n) ? names[n] : std::string(); }
std::string tbasicsel::itemvalue(int32_t n) const { return validcell(n) ? valuetexts[n] : std::string(); }

void tbasicsel::setitemcaption(int32_t n, const std::string& text) {
  if (!validcell(n) || captions[n] == text) return;
  captions[n] = text;
  recount();
  ++layoutcounter;
}

void tbasicsel::setitemvalue(int32_t n, const std::string& text) {
  if (validcell(n)) valuetexts[n] = text;
}

void tbasicsel::seticon(int32_t n) {
  if (n == icon) return;
  icon = n;
  repaint();
}

int32_t tbasicsel::wantedheight(int32_t) { return cellsheight(this, 0); }

int64_t tbasicsel::timerdue(int64_t now) {
  // Pickers and status captions follow things outside the list, so they need the periodic look
  // even without a handler.
  const bool modes = midipicker || wavepicker || winestatus || accessstatus;
  return cellsdue(this, now, linked, modes || onaccess.assigned());
}

void tbasicsel::timer() {
  try {
    if (settingsmoved(this, linked)) syncsetting();
    if (lookdue(500)) {
      // One mode runs per look, the first one set in this order. Passing false lets a picker put
      // off its survey of the outputs while the user is active.
      if (midipicker)
        syncmididevices(false);
      else if (wavepicker)
        syncwavedevices(false);
      else if (winestatus)
        showwinestatus();
      else if (accessstatus)
        showaccessstatus();
      lookat(this, onaccess.assigned(), itemindex());
    }
    timertail(this);  // last: its click handler may free the list
  } catch (...) {
  }
}

void tbasicsel::paint() {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < ctl__cellcount; ++i)
    if (!captions[i].empty()) slots.push_back(i);
  // The selection becomes a single mark bit: index 2 gives 4. If it rests on a slot without a
  // caption, no cell is marked.
  paintcells(this, slots, rowcount(), 1u << itemindex(), icon, captioncolor);
}

bool tbasicsel::mouse() {
  bool handled = false;
  try {
    tbasicsystem* s = system;
    if (!s) return false;
    handled = pointer(this);
    bool fireclick = false, fireselected = false;
    if (s->clicked()) {
      handled = true;
      const int32_t p = pressed;
      pressed = -1;
      if (enabled && validcell(p) && !captions[p].empty()) {
        // Compared before the selection moves; afterwards the two would match for every successful
        // choice.
        clickedsame = p == itemindex();
        setitemindex(p);
        // The calls are merely noted here, since a handler may free the list and the repaint,
        // wheel, keys and callonmouse still follow.
        fireclick = clickfires;
        fireselected = onselected.assigned();
      } else {
        clickedsame = true;
      }
      repaint();
    }
    if (s->wheeldelta != 0) {
      handled = true;
      if (enabled) setitemindex(itemindex() - s->wheeldelta);
    }
    if (s->keycode != 100000) {
      const int32_t at = itemindex();
      int32_t to = at;
      bool known = true;
      switch (s->keycode) {
        case 100020: case 100022: case 100032: to = at - 1; break;
        case 100021: case 100023: case 100033: to = at + 1; break;
        case 100030: to = 0; break;
        case 100031: to = lastused; break;
        // An unlisted key is left unhandled here. A listed one counts as handled even in a
        // disabled list, where it moves nothing.
        default: known = false;
      }
      if (known) {
        handled = true;
        if (enabled) setitemindex(to);
      }
    }
    if (callonmouse()) handled = true;
    // Last: either handler may free the list.
    const tnotifyevent selected = onselected;
    if (fireclick) click();
    if (fireselected) selected(this);
  } catch (...) {
  }
  return handled;
}

// ---- status captions and device pickers --------------------------------------------------------------

void tbasicsel::showwinestatus() {
  // Settings 1 and 2 force the state; for other values the caption tells what detection finds.
  std::string state;
  switch (gui__syssettingint("winemode")) {
    case 1: state = "Manually Enabled"; break;
    case 2: state = "Manually Disabled"; break;
    default: state = gui__zdriveready() ? "Detected" : "Not Detected"; break;
  }
  setcaption("Wine Compatibility ( " + state + " )");
}

void tbasicsel::showaccessstatus() {
  std::string status;
  gui__accessstatus(false, status);
  setcaption("Accessibility ( " + status + " )");
}

namespace {

// One device picker's view of the sound unit: its outputs (index first..last), each usable or not,
// with a cell caption and a name; the setting that keeps the choice; the output in use and the
// switch to another.
struct devicepicker {
  // Both ends are included, and cell i stands for device first + i: from -2, cell 0 is device -2
  // and cell 2 is device 0.
  int32_t first = 0, last = 0;
  const char* setting = "";
  bool (*usable)(int32_t) = nullptr;
  std::string (*cell)(int32_t device, bool usable) = nullptr;
  std::string (*name)(int32_t) = nullptr;
  int32_t (*inuse)() = nullptr;
  void (*use)(int32_t) = nullptr;
  std::string (*suffix)(int32_t) = nullptr;
};

int32_t storedsetting(const char* key, int32_t def) {
  tvars8* store = gui__sysstore();
  return store ? store->getintdef(key, def) : def;
}

// Takes over the stored choice once, surveys the outputs, moves off an unusable one, saves a
// changed choice and switches the output. The order matters: the survey's recount sets the limit
// that itemindex clamps to.
void syncdevices(tbasicsel* sel, const devicepicker& p, bool asked) {
  // The lowest 32-bit value lies outside both pickers' ranges, so it can mean "no device" where -1
  // and -2 are real ones.
  const int32_t none = (int32_t)0x80000000;
  const int32_t cells = std::min(p.last - p.first + 1, ctl__cellcount);
  // The stored choice is taken over first.
  if (sel->storeddevice == none) {
    sel->storeddevice = std::clamp(storedsetting(p.setting, p.first), p.first, p.last);
    // Written directly, without moving valuecounter, so restoring the choice causes no click. From
    // first -2, a stored device 1 becomes cell 3.
    sel->selection = std::clamp(sel->storeddevice - p.first, 0, cells - 1);
  }
  // Without a request the survey waits for a second without user action. A cell count that
  // differs, as on the first run, forces it.
  if (asked || idle__sinceaction() >= 1000 || sel->inuse != cells) {
    bool changed = false;
    for (int32_t i = 0; i < ctl__cellcount; ++i) {
      const int32_t d = p.first + i;
      const bool ok = i < cells && p.usable(d);
      const std::string caption = i < cells ? p.cell(d, ok) : std::string();
      const std::string value = ok ? p.name(d) : std::string();
      changed = changed || caption != sel->captions[i];
      sel->captions[i] = caption;
      sel->names[i] = std::to_string(d);
      sel->valuetexts[i] = value;
    }
    sel->recount();
    if (changed) ++sel->layoutcounter;
  }
  // An output that cannot be used gives way to the nearest usable one below, else above.
  int32_t device = p.first + sel->itemindex();
  if (!p.usable(device)) {
    // With device 3 unusable and 1 and 5 usable, 1 is taken; 5 would be taken if nothing below
    // worked. If none is usable, the choice stays.
    int32_t found = none;
    for (int32_t d = device - 1; d >= p.first && found == none; --d)
      if (p.usable(d)) found = d;
    for (int32_t d = device + 1; d <= p.last && found == none; ++d)
      if (p.usable(d)) found = d;
    if (found != none) {
      sel->setitemindex(found - p.first);
      device = found;
    }
  }
  // The second test avoids writing a value the store already holds; a missing entry reads as none
  // and so differs from every device.
  if (device != sel->storeddevice && device != storedsetting(p.setting, none)) {
    if (tvars8* store = gui__sysstore()) store->setint(p.setting, device);
    gui__commitsettingsifloaded();
  }
  sel->storeddevice = device;
  // While the button is down the switch waits. The choice is already kept, and a later pass finds
  // the output in use still different and switches then.
  if (!(sel->system && sel->system->buttondown) && p.inuse() != device) p.use(device);
  sel->setcaption("Playback Device: " + p.name(device) + p.suffix(device));
}

}  // namespace

// Captions count from 1, so device 0 shows as 1 and device 9 as 10, while the setting keeps the
// device number itself. Devices -2 and -1 keep their letters even when unusable.
void tbasicsel::syncmididevices(bool asked) {
  devicepicker p;
  p.first = snd__clampmididevice(-2);
  p.last = 9;
  p.setting = "mididevice";
  p.usable = [](int32_t d) { return snd__mididevicesok(d); };
  p.cell = [](int32_t d, bool ok) -> std::string {
    if (d == -2) return "A";
    if (d == -1) return "M";
    return ok ? std::to_string(d + 1) : "-";
  };
  p.name = [](int32_t d) { return snd__mididevicename(d, ""); };
  p.inuse = [] { return snd__mididevice(); };
  p.use = [](int32_t d) { snd__setmididevice(d); };
  p.suffix = [](int32_t d) { return d == -2 ? " ( " + std::to_string(snd__midicount()) + "x )" : std::string(); };
  syncdevices(this, p, asked);
}

// Unlike the MIDI picker, captions show the device number unchanged, and device 0 reads "Map"
// whether usable or not.
void tbasicsel::syncwavedevices(bool asked) {
  devicepicker p;
  p.first = 0;
  p.last = snd__wavelistsize - 1;
  p.setting = "wavedevice";
  p.usable = [](int32_t d) { return snd__wavedeviceok(d); };
  p.cell = [](int32_t d, bool ok) -> std::string { return d == 0 ? "Map" : ok ? std::to_string(d) : "-"; };
  p.name = [](int32_t d) { return snd__wavedevicename(d, ""); };
  p.inuse = [] { return snd__wavedevice(); };
  p.use = [](int32_t d) { snd__setwavedevice(d); };
  p.suffix = [](int32_t) { return std::string(); };
  syncdevices(this, p, asked);
}

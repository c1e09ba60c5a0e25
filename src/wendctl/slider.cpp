// The integer slider: range and value, its sources, pointer, keys, auto-repeat and painting.
#include "wendctl/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "wendctl/look.h"
#include "wendfast/wendfast.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/looks.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/numtext.h"
#include "wendroot/track.h"
#include "wendsnd/devices.h"

namespace {
// Steps of the track click stop this far (scaled pixels) from the knob's edges.
int32_t knobmargin() { return gui__scaledmin(1, 3); }
}  // namespace

// Goes through the virtual createwithex, so a derived slider that overrides that one method is
// reached from here and from createwith alike.
tbasiccontrol* tsimpleint::createex(tobjectex* p, bool finish) { return createwithex(p, finish); }
tsimpleint* tsimpleint::createwith(tobjectex* p) { return createwithex(p, true); }

// The base is created with finish false, so the slider's fields are set before finishcreate()
// runs. The base call is qualified on purpose: a plain createex() would come straight back here
// through the override.
tsimpleint* tsimpleint::createwithex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  // Counted for the exact type, so a derived slider does not add to this number. destroy() makes
  // the same test to keep the count balanced.
  if (typeid(*this) == typeid(tsimpleint)) track__add(122, 1);
  mode = 0;
  minimum = maximum = default_ = value_ = 0;
  alignment = 1;
  separator = "  ";
  // nonevalue is the lowest int32, so the first look at a source in timer() normally differs from
  // it and is taken as news.
  sourceseen = nonevalue;
  // Settings applied before the slider existed do not count as new; timer() follows the link when
  // applycount moves on from here.
  settingsseen = applycount;
  const int64_t now = time__ms64cached();
  nextcheck = nextrepeat = now;
  if (finish) finishcreate();
  return this;
}

void tsimpleint::destroy() {
  // The type is read before the base teardown, while the object is surely whole.
  const bool exact = typeid(*this) == typeid(tsimpleint);
  tbasiccontrol::destroy();
  if (exact) track__add(122, -1);
}

// ---- value and range --------------------------------------------------------------------------------

void tsimpleint::setmode(int32_t m) {
  // 0 keeps a plain slider; any other mode but wave volume is the MIDI volume.
  if (m == 0) {
    // A slider that was on a sound value keeps its value from here on, and the sound stays put.
    if (mode != 0 && onvalue == tintaccessevent::bind<&tsimpleint::modeaccess>(this)) {
      // Read while the source is still bound, because value_ is not kept up to date behind a
      // source. With the volume at 70 and value_ at 0, clearing onvalue first would make the
      // slider jump to 0.
      const int32_t v = value();
      onvalue.clear();
      value_ = v;
      ++repaintcounter;
    }
    // A source bound by an owner stays in place, and so do the range, caption, unit and hints.
    mode = 0;
    return;
  }
  mode = m == 1 ? 1 : 2;
  // Bound after mode is set and before setrange(), which reads the present value through this
  // source, and modeaccess() picks the sound value by mode.
  onvalue = tintaccessevent::bind<&tsimpleint::modeaccess>(this);
  caption = "Volume";
  unit = " %";
  sourceseen = nonevalue;
  if (mode == 1) {
    defaulthint = "Wave Volume | Restore default volume level";
    sliderhint = "Wave Volume | Set volume level";
    // The present volume is passed as the new value, so setrangeex() finds it equal to what the
    // source reports: range and default are set, but nothing is written back and onchange stays
    // quiet.
    setrange(0, 100, 100, snd__wavevolume());
  } else {
    defaulthint = "Midi Volume | Restore default volume level";
    sliderhint =
        "Midi Volume | Set midi volume level from 0% to 200%.  A volume level above|100% boosts the volume of "
        "individual midi notes.";
    setrange(0, 200, 100, snd__midivolume());
  }
  // setrangeex() counts a repaint only if the range, default or value differs; the new caption and
  // unit need one in any case.
  ++repaintcounter;
}

// The value source of the sound modes, called by value() with set false and by storevalue() with
// set true. In a mode without a case, v keeps what the caller put in, which for a read is the
// default.
void tsimpleint::modeaccess(tobjectex*, int32_t& v, bool set) {
  switch (mode) {
    case 1:
      if (set)
        snd__setwavevolume(v);
      else
        v = snd__wavevolume();
      break;
    case 2:
      if (set)
        snd__setmidivolume(v);
      else
        v = snd__midivolume();
      break;
    case 3:
      if (set)
        snd__setmiditranspose(v);
      else
        v = snd__miditranspose();
      break;
    default:
      break;
  }
  // sourceseen is updated in timer(), so a value that differs from its last look there asks for a
  // repaint.
  if (v != sourceseen) ++repaintcounter;
}

// The handler gets default_ to change or leave. If it throws, a half-made answer is dropped for
// default_. The clamp needs minimum <= maximum, which setrangeex() keeps by swapping reversed
// bounds.
int32_t tsimpleint::defaultvalue() {
  int32_t d = default_;
  if (ondefault) {
    try {
      ondefault(this, d);
    } catch (...) {
      d = default_;
    }
  }
  return std::clamp(d, minimum, maximum);
}

// The value as the rest of the slider sees it, within the range whatever the source says: a source
// at 250 under a range of 0 to 100 reads as 100, and the source itself is not corrected.
int32_t tsimpleint::value() {
  int32_t v = value_;
  if (onvalue) {
    // A source that does not write v, or throws before it does, leaves the default as the answer.
    v = defaultvalue();
    try {
      onvalue(this, v, false);
    } catch (...) {
    }
  }
  return std::clamp(v, minimum, maximum);
}

// Stores without reporting: the counters and onchange belong to setrangeex(). With a source bound,
// value_ is left alone and goes stale.
void tsimpleint::storevalue(int32_t v) {
  v = std::clamp(v, minimum, maximum);
  if (onvalue) {
    try {
      onvalue(this, v, true);
    } catch (...) {
    }
  } else {
    value_ = v;
  }
}

// Where setvalue(), setrange(), step() and syncsetting() all end. Reversed bounds are swapped and
// the rest is clamped: (100, 0, 120, 50) becomes the range 0 to 100 with default 100 and value 50.
void tsimpleint::setrangeex(int32_t lo, int32_t hi, int32_t def, int32_t v, const std::string& settingname) {
  try {
    if (hi < lo) std::swap(lo, hi);
    def = std::clamp(def, lo, hi);
    v = std::clamp(v, lo, hi);
    if (!settingname.empty()) {
      // The setting's value replaces the v passed in. An empty name does not undo an earlier link,
      // so setvalue() on a linked slider keeps it linked.
      linkedsetting = settingname;
      v = std::clamp(gui__syssettingint(settingname), lo, hi);
    }
    const bool rangechanged = lo != minimum || hi != maximum;
    minimum = lo;
    maximum = hi;
    // Read after the new bounds are in place, so both sides are compared within the same range.
    // With value_ 80, new bounds 0 to 50 and v 30, current is 50 and 30 is stored.
    const int32_t current = value();
    // Setting what is already there costs no repaint and raises no event.
    if (!rangechanged && def == defaultvalue() && v == current) return;
    default_ = def;
    ++repaintcounter;
    if (v != current) {
      storevalue(v);
      fromsetting = !settingname.empty();
      // timer() turns however many changes were counted since its last pass into one click().
      ++changecounter;
      // Each change pushes the delayed report back: changes at 0, 300 and 600 ms are reported
      // together, no sooner than 1600 ms.
      delayedchange = time__ms64cached() + 1000;
      onchange(this, v);  // last: the handler may free the slider
    }
  } catch (...) {
  }
}

// The value() passed here is only a filler, since setrangeex() reads the linked setting instead.
void tsimpleint::syncsetting() {
  if (!linkedsetting.empty()) setrangeex(minimum, maximum, default_, value(), linkedsetting);
}

// Caption "Volume", value 70 and unit " %" give "Volume  70 %". onformat then gets the finished
// line to edit or replace.
std::string tsimpleint::displaytext() {
  std::string text = caption + separator + num__int64tothousands(value()) + unit;
  if (onformat) {
    try {
      onformat(this, text);
    } catch (...) {
    }
  }
  return text;
}

// A handler that returns false or throws leaves the restoring to the slider. default_ is passed on
// unchanged, while the value comes from defaultvalue(), which ondefault may have supplied.
void tsimpleint::restoredefault() {
  bool handled = false;
  if (ondefaultrequest) {
    try {
      handled = ondefaultrequest(this);
    } catch (...) {
    }
  }
  if (!handled) setrange(minimum, maximum, default_, defaultvalue());
}

// The sum is made in 64 bits, so a step at either end of int32 cannot wrap; setvalue() then clamps
// to the range, and a step up from the maximum changes nothing.
void tsimpleint::step(int32_t by) { setvalue((int32_t)std::clamp<int64_t>((int64_t)value() + by, INT32_MIN, INT32_MAX)); }

void tsimpleint::stepclick() {
  if (!system) return;
  // The value may have changed since the last paint, so the knob is placed afresh before the sides
  // are compared.
  measure();
  const int32_t x = system->pressx - area.left, f = knobmargin();
  // Gives -1 left of the knob, 1 right of it and 0 on it or within the margin. For a knob from 40
  // to 49 and a margin of 3, x from 37 to 52 gives 0.
  auto side = [&](const tarea& knob) { return x < knob.left - f ? -1 : x > knob.right + f ? 1 : 0; };
  const int32_t now = side(knobarea);
  // On the knob, or the knob went past the pointer since the press: no step.
  if (now == 0 || now != side(knobatpress)) return;
  step(now);
}

// ---- geometry and painting ----------------------------------------------------------------------------

int32_t tsimpleint::wantedheight(int32_t) {
  // Room for the caption row and the track row between the borders: rows of 20 and a border of 1
  // need 42, unless the scaled minheight is larger.
  return std::max(2 * std::max(borderwidth(), 1) + 2 * ctl__rowheight(), gui__scaled(minheight));
}

// Works out captionline and the areas in the control's own coordinates, with right and bottom
// inclusive. zoneat() and stepclick() rely on these areas, so it must run again after a change of
// size, value or caption.
void tsimpleint::measure() {
  const int32_t b = std::max(borderwidth(), 1);
  const int32_t rh = ctl__rowheight();
  const int32_t w = width(), h = height();
  const int32_t top = b;
  captionline = displaytext();
  const int32_t font = ctl__font(0);
  const int32_t tw = fd__textwidth(font, captionline);
  int32_t x = (w - tw) / 2;
  if (alignment == 0) x = 2 * b;
  if (alignment == 2) x = w - 2 * b - tw;
  defaultarea = tarea{x, top, x + tw - 1, top + rh - 1};
  // The track sits at the bottom but does not climb into the caption row: with b 1 and rh 20, a
  // height of 60 puts its top at 39, and a height of 30 at 21.
  trackarea = tarea{2 * b, std::max(top + rh, h - b - rh), w - 1 - 2 * b, h - 1 - b};
  const int32_t trackw = std::max(trackarea.right - trackarea.left + 1, 1);
  const int32_t knobw = gui__scaledmin(2, 10);
  const int32_t usable = std::max(trackw - knobw + 1, 1);
  // The 64-bit differences hold even the full int32 range, and the floor of 1 avoids dividing by
  // zero when minimum equals maximum; the knob then stands at the left.
  const double f = (double)((int64_t)value() - minimum) / std::max<int64_t>((int64_t)maximum - minimum, 1);
  // A track of 110 and a knob of 10 give 101 places. Value 25 of 0 to 100 lands on 25; value 100
  // would land on 101 and is held at 100, so the knob ends flush with the track.
  const int32_t k = std::min(num__roundtoint(f * usable), std::max(trackw - knobw, 0));
  knobarea = tarea{trackarea.left + k, trackarea.top, trackarea.left + k + knobw - 1, trackarea.bottom};
}

int32_t tsimpleint::zoneat(int32_t x, int32_t y) const {
  if (area__haspoint(defaultarea, x, y)) return zonedefault;
  if (area__haspoint(trackarea, x, y)) return zoneslider;
  return zonenone;
}

void tsimpleint::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  measure();
  const int64_t now = time__ms64cached();
  const int32_t b = std::max(pi.border, 1);
  const bool on = enabled && pi.enabled;
  const bool helddown = pressedzone == zoneslider && system && system->buttondown;
  const bool lively = on && (hoverzone == zoneslider || helddown);
  // After a short click the highlight outlasts the button until knobhighlight passes; timer() then
  // clears it and repaints.
  const bool highlighted = helddown || now < knobhighlight;
  drawfill(pi.local, pi.back, false);
  if (on && hoverzone == zonedefault) drawfill(defaultarea, lk.hover, false);
  const int32_t font = ctl__font(0);
  const int32_t down = pressedzone == zonedefault && system && system->buttondown ? 1 : 0;
  drawtext(gui__nocolor, pi.local, defaultarea.left,
           defaultarea.top + (defaultarea.bottom - defaultarea.top + 1 - fd__fontheight(font)) / 2 + down,
           lk.textcolor, "", captionline, font, on ? 1 : 0);
  const tarea& t = trackarea;
  const int32_t thick = lively ? 3 * b : b;
  const int32_t mid = (t.top + t.bottom) / 2;
  const int32_t ltop = mid - thick / 2, lbottom = ltop + thick - 1;
  // The track a quarter of the way from the background to the text, clear in every scheme; the
  // knob in the colour the window frames and headers take.
  drawfill(tarea{t.left, ltop, t.right, lbottom}, rgb__mix(pi.back, lk.textcolor, 0.25), false);
  if (highlighted && knobarea.left > t.left)
    drawfill(tarea{t.left, ltop, knobarea.left - 1, lbottom}, lk.selection, false);
  // A copy, so the idle knob is drawn shorter while knobarea keeps its full height.
  tarea knob = knobarea;
  if (!lively) {
    knob.top += 2 * b;
    knob.bottom -= 2 * b;
  }
  drawfill(knob, titleset.back, false);
  if (highlighted) {
    const tarea inside{knob.left + 3 * b, knob.top + 3 * b, knob.right - 3 * b, knob.bottom - 3 * b};
    // A thick border can leave no inside: a knob 10 wide keeps 4 columns with b 1 and none with b
    // 2.
    if (area__valid(inside)) drawfill(inside, lk.selection, false);
  }
  paintborder(pi);
}

// ---- pointer, keys and timer --------------------------------------------------------------------------

bool tsimpleint::heldhere() { return hasfocus() && system && system->buttondown; }

// One call may carry wheel, key, press, move and release, taken in that order. The result tells
// whether the slider used any of it.
bool tsimpleint::mouse() {
  bool handled = false, paintit = false;
  try {
    tbasicsystem* s = system;
    if (!s) return false;
    if (s->wheeldelta != 0) {
      handled = true;
      if (enabled) step(-s->wheeldelta);
    }
    if (s->keycode != 100000) {
      // A listed key counts as handled even when the slider is disabled; other keys leave handled
      // as it was.
      bool known = true;
      const int32_t v = value();
      switch (s->keycode) {
        case 100020: case 100022: case 100032: if (enabled) step(-1); break;
        case 100021: case 100023: case 100033: if (enabled) step(1); break;
        case 100030: if (enabled) setvalue(minimum); break;
        case 100031: if (enabled) setvalue(maximum); break;
        default: known = false;
      }
      (void)v;
      handled = handled || known;
    }
    // After the wheel and keys, so the zones below match the value they may just have set.
    measure();
    const int32_t x = s->pointerx - area.left, y = s->pointery - area.top;
    if (s->isdown()) {
      handled = true;
      // A drag is reckoned from this value and the press point, not from the last move, so
      // rounding does not add up.
      valueatpress = value();
      pressedzone = zoneat(s->pressx - area.left, s->pressy - area.top);
      knobatpress = knobarea;
      // Stays true until a drag or an auto-repeat step uses the press; if still true at release,
      // the press counts as a single step click.
      slidepending = true;
      if (pressedzone == zoneslider) knobhighlight = time__ms64cached() + 250;
      nextrepeat = 0;
      paintit = true;
    }
    if (s->inmove) {
      const int32_t z = zoneat(x, y);
      if (z == zonedefault)
        hintoverride = defaulthint.empty() ? "Default|Click for default value" : defaulthint;
      else if (z == zoneslider)
        hintoverride = sliderhint.empty() ? "Value|Slide to change value" : sliderhint;
      else
        hintoverride = " ";
      if (z != hoverzone) {
        hoverzone = z;
        paintit = true;
      }
      if (s->buttondown && s->moved && pressedzone == zoneslider) {
        handled = true;
        slidepending = false;
        if (enabled) {
          const double moved = (double)(s->pointerx - s->pressx) / std::max(width(), 1);
          // The pointer's way as a share of the control's width, times the number of values. In a
          // control 200 wide with range 0 to 100, dragging 50 right from 40 adds 25 (25.25
          // rounded) and gives 65.
          const int64_t to = (int64_t)valueatpress + num__roundtoint(moved * ((double)maximum - minimum + 1));
          setvalue((int32_t)std::clamp<int64_t>(to, INT32_MIN, INT32_MAX));
        }
      }
    }
    if (s->clicked()) {
      handled = true;
      const int32_t z = pressedzone;
      if (z != zonenone) paintit = true;
      pressedzone = zonenone;
      if (enabled && z == zonedefault) restoredefault();
      if (enabled && z == zoneslider && slidepending) stepclick();
    }
    if (callonmouse()) handled = true;
    if (paintit) repaint();
  } catch (...) {
  }
  return handled;
}

// The next moment timer() has work; pending counters or newly applied settings make that now.
int64_t tsimpleint::timerdue(int64_t now) {
  int64_t due = tbasiccontrol::timerdue(now);
  if (changecounter != changeseen || repaintcounter != repaintseen) return now;
  if (!linkedsetting.empty() && applycount != settingsseen) return now;
  // A value kept elsewhere is looked at every quarter second; the wave volume only after the
  // sound unit heard of a change (which wakes the window): an idle window has no look to wake for.
  if (onvalue && !(heardsource() && snd__wavevolumechanges() == sourcechangesseen)) due = std::min(due, nextcheck);
  // timer() looks at the delayed report only inside its quarter-second check, so waking before
  // nextcheck would achieve nothing.
  if (delayedchange != 0) due = std::min(due, std::max(delayedchange, nextcheck));
  if (knobhighlight != 0) due = std::min(due, knobhighlight);
  return due;
}

// An owner may have replaced onvalue while mode is still 1, so the binding is checked too. With
// onformat the text can change while the volume does not, so such a slider keeps its regular look.
bool tsimpleint::countedsource() {
  return mode == 1 && !onformat && onvalue == tintaccessevent::bind<&tsimpleint::modeaccess>(this);
}
bool tsimpleint::heardsource() { return sourceheard && countedsource(); }

void tsimpleint::timer() {
  try {
    tbasicsystem* s = system;
    const int64_t now = time__ms64cached();
    const bool held = heldhere();
    bool paintit = false, fireclick = false, firedelayed = false;
    // Settings applied while a new value (a key, a click) is yet to be reported are older than
    // it: it stays, and once reported and stored the slider follows the settings again.
    if (!linkedsetting.empty() && applycount != settingsseen && !applyrunning && !held && changecounter == changeseen) {
      // Marked as seen first, so one round of applied settings is followed once.
      settingsseen = applycount;
      syncsetting();
    }
    if (changecounter != changeseen) {
      changeseen = changecounter;
      fireclick = true;
    }
    if (repaintcounter != repaintseen) {
      repaintseen = repaintcounter;
      paintit = true;
    }
    if (now >= nextcheck) {
      nextcheck = s ? s->ongrid(now + 250) : now + 250;
      // Skipped while the button is held here or settings are being applied, so the look does not
      // interfere with a drag.
      if (onvalue && !applyrunning && !held) {
        sourceheard = countedsource() && snd__watchwavevolume(s ? s->handle : nullptr);
        // The count is taken before the value: a change that slips in between raises the count
        // again and brings another look, where the reverse order could miss it.
        sourcechangesseen = snd__wavevolumechanges();
        const int32_t v = value();
        if (v != sourceseen) {
          sourceseen = v;
          setvalue(v);
          paintit = true;
        }
      }
      if (onformat) {
        const std::string line = displaytext();
        if (line != captionline) paintit = true;
      }
      // A report that falls due while the button is down waits for the first check after its
      // release.
      if (delayedchange != 0 && !(s && s->buttondown) && now >= delayedchange) {
        delayedchange = 0;
        firedelayed = true;
      }
    }
    // Auto-repeat: the button held still on the track for a second steps toward the pointer,
    // every 200 ms at first and on every beat from three seconds on.
    if (held && pressedzone == zoneslider && !s->moved && now >= nextrepeat) {
      const int64_t hold = s->holdtime();
      if (hold >= 1000) {
        if (enabled) {
          // The hold has now stepped, so the release must not add one more step.
          slidepending = false;
          stepclick();
        }
        // The pause shrinks as the hold goes on: 200 ms after 1000 ms, 100 ms after 2000 ms, none
        // from 3000 ms.
        nextrepeat = now + std::max<int64_t>(0, 3000 - hold) / 10;
      }
    }
    if (knobhighlight != 0 && now >= knobhighlight) {
      knobhighlight = 0;
      paintit = true;
    }
    if (paintit) repaint();
    // Last: the handlers may free the slider.
    const tnotifyevent delayed = ondelayedchange;
    if (fireclick) click();
    if (firedelayed) delayed(this);
  } catch (...) {
  }
}

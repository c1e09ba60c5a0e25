// The seek bar: position and length, picking by pointer and keys, the markers and the read-out.
#include "wendctl/jump.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/look.h"
#include "wendfast/wendfast.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/num.h"
#include "wendroot/track.h"

tbasiccontrol* tbasicjump::createex(tobjectex* p, bool finish) { return createwithex(p, "", finish); }

tbasicjump* tbasicjump::createwith(tobjectex* p, const std::string& cap) { return createwithex(p, cap, true); }

tbasicjump* tbasicjump::createwithex(tobjectex* p, const std::string& cap, bool finish) {
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasicjump)) track__add(118, 1);
  caption = cap;
  const int64_t now = time__ms64cached();
  repaintdue = readoutdue = now;
  jumpdue = activeuntil = 0;
  speed = 100;
  pointerx = nopointer;
  jumpseen = jumpposition = position = total = 0;
  statusmode = 0;
  large = largeseen = false;
  showms = true;
  zoom = 1.0f;
  font = fd__newfont();
  bordersize = 0;
  if (finish) finishcreate();
  return this;
}

void tbasicjump::destroy() {
  const bool exact = typeid(*this) == typeid(tbasicjump);
  if (font) font = fd__free(font);
  fd__freeglyphkeep(readoutkeep);
  tbasiccontrol::destroy();
  if (exact) track__add(118, -1);
}

int32_t tbasicjump::wantedheight(int32_t) {
  const double f = large ? 1.3 : 0.8;
  return std::max((int32_t)std::nearbyint(f * zoom * 65.0 * gui__scale()), 1);
}

void tbasicjump::setposition(int32_t pos, int32_t tot, int32_t spd) {
  try {
    tot = std::max(tot, 0);
    pos = std::clamp(pos, 0, std::max(tot - 1, 0));
    spd = std::clamp(spd, 10, 1000);
    if (pos == position && tot == total && spd == speed) return;
    position = pos;
    total = tot;
    speed = spd;
    positionpercent = gui__percentof(position, total);
    if (hasfocus()) pointerjump();
    // A change made by the program never counts as the user's pick.
    jumpseen = jumpposition;
    repaintflag = true;
    // A repaint already asked is painted with the new place: its strips join the ones asked.
    if (repaintpending && repaintpartcount > 0) repaintchanged();
    // The 50 ms repaint check already due runs now, as the timer would on the next beat: the
    // place set on a beat (the playback step's) is painted at the end of that beat, without a
    // beat of its own.
    const int64_t now = time__ms64cached();
    if (now >= time__keepnear(repaintdue, now, 50) && system && !repaintpending) {
      repaintdue = now + 50;
      repaintflag = false;
      repaintchanged();
    }
  } catch (...) {
  }
}

void tbasicjump::setstatusmode(int32_t mode) {
  mode = std::clamp(mode, 0, 2);
  if (mode == statusmode) return;
  statusmode = mode;
  repaint();
}

void tbasicjump::pointerjump() {
  if (pointerx == nopointer) return;
  const int32_t w = std::max(width(), 1);
  jumpposition = std::clamp(num__roundtoint((long double)pointerx / w * total), 0, std::max(total - 1, 0));
  // Clamped to 0..100: a drag left or right of the bar picks the start or the end.
  jumppercent = std::clamp(gui__percentof(pointerx, w), 0.0, 100.0);
}

void tbasicjump::fire() {
  // Inside the window system's busy bracket; a failure in the handler stays there.
  if (system) system->runevent(this, onjump);
}

bool tbasicjump::mouse() {
  bool handled = false;
  try {
    tbasicsystem* s = system;
    if (!s) return false;
    const int64_t now = time__ms64cached();
    if (s->keycode != 100000 && enabled) {
      const int64_t base = jumpdue != 0 ? jumpposition : position;
      const int64_t step = s->shiftdown ? 2000 : 500;
      int64_t to = base;
      bool known = true;
      switch (s->keycode) {
        case 100020: case 100022: to = base - step; break;
        case 100021: case 100023: to = base + step; break;
        case 100030: to = 0; break;
        case 100031: to = total; break;
        case 100032: to = base - 10000; break;
        case 100033: to = base + 10000; break;
        default: known = false;
      }
      if (known) {
        handled = true;
        pointerx = nopointer;
        jumpposition = (int32_t)std::clamp<int64_t>(to, 0, std::max(total - 1, 0));
        jumppercent = gui__percentof(jumpposition, total);
        jumpdue = now + 500;
        activeuntil = now + 2000;
        repaint();
      }
    }
    if (s->buttondown && s->moved) {
      pointerx = s->pointerx - area.left;
      pointerjump();
    }
    if (s->isdown() || s->clicked() || (s->buttondown && s->inmove)) {
      handled = true;
      jumpdue = 0;
      pointerx = s->pointerx - area.left;
      pointerjump();
      fire();
    }
  } catch (...) {
  }
  return handled;
}

int64_t tbasicjump::timerdue(int64_t now) {
  int64_t due = tbasiccontrol::timerdue(now);
  if (jumpseen != jumpposition) return now;
  if (repaintflag) due = std::min(due, repaintdue);
  if (jumpdue != 0) due = std::min(due, jumpdue);
  // The 250 ms look: a changed large flag, and the read-out coming back once the markers' time is over.
  const bool isactive = active(now);
  if (large != largeseen || (isactive ? "1" : "0") != statustext) due = std::min(due, readoutdue);
  if (isactive) due = std::min(due, std::max(activeuntil + 1, readoutdue));
  return due;
}

void tbasicjump::timer() {
  try {
    const int64_t now = time__ms64cached();
    const bool keyjump = jumpdue != 0 && now >= jumpdue;
    if (keyjump) jumpdue = 0;
    if (jumpseen != jumpposition || (hasfocus() && system && system->buttondown)) {
      jumpseen = jumpposition;
      activeuntil = std::max(activeuntil, now + 1000);
      repaintflag = true;
    }
    if (now >= readoutdue) {
      readoutdue = now + 250;
      const std::string st = active(now) ? "1" : "0";
      if (st != statustext) {
        statustext = st;
        repaintflag = true;
      }
      if (large != largeseen) {
        largeseen = large;
        repaintflag = false;
        relayoutparent();
        relayoutall();
        repaintall();
      }
    }
    if (now >= repaintdue) {
      repaintdue = now + 50;
      if (repaintflag) {
        repaintflag = false;
        repaintchanged();
      }
    }
    if (keyjump) fire();  // last: the owner's handler may free the bar
  } catch (...) {
  }
}

int64_t tbasicjump::realtotal() const {
  const int64_t t = std::max(total, 1);
  return std::max<int64_t>((int64_t)(100.0 / speed * (double)t), 1);
}

int64_t tbasicjump::realtime(int32_t at) const {
  const double t = std::max(total, 1);
  return (int64_t)((double)at / t * (double)realtotal());
}

std::string tbasicjump::timetext(int64_t ms) const {
  const int64_t m = realtotal();
  return time__durationtext(m > 3599999, m > 59999, m > 999, ms, true, showms, " ");
}

namespace {

int32_t fontheightof(const tpaintinfo& pi) { return std::max((int32_t)(pi.height * 0.7), 5); }
std::string fontkeyof(const tpaintinfo& pi) { return pi.fontname + "|" + std::to_string(fontheightof(pi)); }

}  // namespace

int32_t tbasicjump::changingstrips(const tpaintinfo& pi, int64_t now, tarea* out) {
  int32_t n = 0;
  auto strip = [&](int32_t left, int32_t right) {
    const tarea a{std::max(left, pi.local.left), pi.local.top, std::min(right, pi.local.right), pi.local.bottom};
    if (a.right < a.left) return;
    if (n < stripmax) {
      out[n++] = a;
    } else {
      tarea& l = out[stripmax - 1];
      l.left = std::min(l.left, a.left);
      l.right = std::max(l.right, a.right);
    }
  };
  const int32_t t = std::max(total, 1);
  const int32_t w = std::max(pi.width - 2 * pi.border, 1);
  const int32_t fh = fontheightof(pi);
  const tarea& ca = pi.clientarea;
  const int64_t m = realtotal();
  const bool isactive = active(now);
  // The jump time's strip reaches a font height past its advance on each side: room for its
  // shadow and any glyph that overhangs.
  const int32_t mw = (large ? 5 : 3) * pi.intscale;
  auto marker = [&](int32_t at) {
    const int32_t x = num__roundtoint((long double)at / t * w) + ca.left;
    strip(x - 1, x + mw);
    return x;
  };
  marker(position);
  if (isactive) {
    const int32_t x = marker(jumpposition);
    const int64_t j = realtime(jumpposition);
    const std::string text = "  " + timetext(statusmode == 2 ? m - j - 1 : j + 1);
    const int32_t tw = fd__textwidth(font, text);
    const int32_t tx = x > pi.width / 2 ? x - 10 - tw : x + mw + 10;
    strip(tx - fh, tx + tw + fh);
  }
  return n;
}

namespace {

// The columns a text drawn at x may touch: every glyph stays inside its advance, and the shadow
// copy lies up and to the left by the shadow offset.
void textspan(tresfont* f, int32_t shadow, const std::string& text, size_t from, size_t to, int32_t x,
              int32_t& left, int32_t& right) {
  int64_t pen = x;
  for (size_t i = 0; i < from && i < text.size(); ++i) pen += f->advances[(unsigned char)text[i]];
  left = (int32_t)(pen - shadow);
  for (size_t i = from; i <= to && i < text.size(); ++i) pen += f->advances[(unsigned char)text[i]];
  right = (int32_t)(pen - 1);
}

void join(int32_t& left, int32_t& right, int32_t l, int32_t r) {
  if (r < l) return;
  if (right < left) {
    left = l;
    right = r;
  } else {
    left = std::min(left, l);
    right = std::max(right, r);
  }
}

}  // namespace

std::string tbasicjump::readouttext(const tpaintinfo& pi, int32_t& x) {
  x = 0;
  if (statusmode <= 0 || std::max(total, 1) <= 1 || !font) return std::string();
  const int64_t m = realtotal(), p = realtime(position);
  std::string text = timetext(statusmode == 2 ? m - p - 1 : p + 1);
  const tarea& ca = pi.clientarea;
  x = ca.left + (ca.right - ca.left + 1 - fd__textwidth(font, text)) / 2;
  return text;
}

void tbasicjump::readoutchange(const std::string& text, int32_t x, bool whole, int32_t& left, int32_t& right) {
  left = 0;
  right = -1;
  tresfont* f = fd__font(font);
  if (!f) return;
  const int32_t shadow = fd__textshadow(fd__fontheight(font));
  if (!whole && readoutknown && x == shownreadoutx && text.size() == shownreadout.size()) {
    size_t first = text.size(), last = 0;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) {
      const unsigned char a = (unsigned char)text[i], b = (unsigned char)shownreadout[i];
      if (a == b) continue;
      same = f->advances[a] == f->advances[b];
      first = std::min(first, i);
      last = i;
    }
    // A glyph that a paint's clip cuts is drawn a shade lighter than a whole one: the strip
    // takes the whole words (runs between blanks) that changed, and ends inside the blanks, which
    // have no ink; the shadow's offset must not reach past a blank for that.
    if (same && f->advances[(unsigned char)' '] >= shadow) {
      if (first >= text.size()) return;
      auto blank = [&](size_t i) { return text[i] == ' ' && shownreadout[i] == ' '; };
      while (first > 0 && !blank(first - 1)) --first;
      while (last + 1 < text.size() && !blank(last + 1)) ++last;
      textspan(f, shadow, text, first, last, x, left, right);
      return;
    }
  }
  int32_t l = 0, r = -1;
  if (!readoutknown) {
    join(left, right, readoutspanleft, readoutspanright);
  } else if (!shownreadout.empty()) {
    textspan(f, shadow, shownreadout, 0, shownreadout.size() - 1, shownreadoutx, l, r);
    join(left, right, l, r);
  }
  if (!text.empty()) {
    textspan(f, shadow, text, 0, text.size() - 1, x, l, r);
    join(left, right, l, r);
  }
}

void tbasicjump::noteshownreadout(const tpaintinfo& pi, const std::string& text, int32_t x) {
  const tarea& c = cliparea;
  const bool tall = c.top <= area.top + pi.local.top && c.bottom >= area.top + pi.local.bottom;
  int32_t left = 0, right = -1;
  // A glyph (or its shadow) that the clip cuts is drawn a shade lighter than a whole one: what
  // the clip shows of the text is then no whole paint's picture.
  if (tresfont* f = fd__font(font); f && !text.empty()) {
    const int32_t shadow = fd__textshadow(fd__fontheight(font));
    const int32_t cl = c.left - area.left, cr = c.right - area.left;
    bool cut = false;
    int64_t pen = x;
    for (size_t i = 0; i < text.size() && !cut; ++i) {
      const int32_t advance = f->advances[(unsigned char)text[i]];
      for (int32_t start : {(int32_t)pen, (int32_t)pen - shadow}) {
        const int32_t end = start + advance - 1;
        if (text[i] != ' ' && start <= cr && end >= cl && (!tall || start < cl || end > cr)) cut = true;
      }
      pen += advance;
    }
    if (cut) {
      readoutchange(text, x, true, left, right);
      readoutspanleft = left;
      readoutspanright = right;
      readoutknown = false;
      return;
    }
  }
  // The columns that change from what was painted; this paint's clip (in the window's
  // coordinates) shows all of them, some of them, or none.
  readoutchange(text, x, false, left, right);
  if (right < left) {
    shownreadout = text;
    shownreadoutx = x;
    return;
  }
  const int32_t l = left + area.left, r = right + area.left;
  if (tall && c.left <= l && c.right >= r) {
    shownreadout = text;
    shownreadoutx = x;
    readoutknown = true;
  } else if (c.left <= r && c.right >= l && c.top <= area.top + pi.local.bottom && c.bottom >= area.top + pi.local.top) {
    // Part of the change is painted: the columns of both texts may show either.
    readoutchange(text, x, true, left, right);
    readoutspanleft = left;
    readoutspanright = right;
    readoutknown = false;
  }
}

void tbasicjump::repaintchanged() {
  tpaintinfo pi;
  getpaintinfo(pi);
  if (shownstripcount < 0 || !(area == shownarea) || fontkeyof(pi) != fontkey || !font) {
    repaint();
    return;
  }
  const int64_t now = time__ms64cached();
  tarea strips[stripmax];
  const int32_t n = changingstrips(pi, now, strips);
  for (int32_t i = 0; i < shownstripcount; ++i) repaintpart(shownstrips[i]);
  for (int32_t i = 0; i < n; ++i) repaintpart(strips[i]);
  // The read-out's changed characters. While the jump marker hides it, the marker may be gone by
  // the time the bar is painted: then the columns of the painted and the present text whole.
  int32_t x = 0, left = 0, right = -1;
  const std::string text = readouttext(pi, x);
  readoutchange(text, x, active(now), left, right);
  left = std::max(left, pi.local.left);
  right = std::min(right, pi.local.right);
  if (left <= right) repaintpart(tarea{left, pi.local.top, right, pi.local.bottom});
}

void tbasicjump::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  const int64_t now = time__ms64cached();
  const int32_t t = std::max(total, 1);
  const int32_t w = std::max(pi.width - 2 * pi.border, 1);
  const int32_t fh = fontheightof(pi);
  const std::string key = fontkeyof(pi);
  if ((key != fontkey && font) || !(area == shownarea)) {
    // Whatever read-out was painted before is in other columns or glyphs: all of them may show it.
    readoutknown = false;
    readoutspanleft = pi.local.left;
    readoutspanright = pi.local.right;
  }
  if (key != fontkey && font) {
    fontkey = key;
    if (tresfont* f = fd__font(font)) f->setfont(pi.fontname, -fh, true, false, false);
  }
  shownstripcount = changingstrips(pi, now, shownstrips);
  shownarea = area;
  const int64_t m = realtotal();
  const int64_t j = realtime(jumpposition);
  const bool isactive = active(now);
  const int32_t dark = rgb__mix(pi.back, 0, 0.12), light = rgb__mix(pi.back, 0xFFFFFF, 0.12);
  const int32_t marker = rgb__mix(light, lk.textcolor, 0.9);
  const tarea& ca = pi.clientarea;
  auto ramp = [&](const tarea& r, int32_t from, int32_t to) {
    drawgradientex(r, from, rgb__mix(from, to, 0.5), rgb__mix(from, to, 0.5), to, 50, 255, 0);
  };
  ramp(pi.local, dark, light);
  int32_t rx = 0;
  std::string readout = readouttext(pi, rx);
  if (isactive) readout.clear();
  if (!readout.empty()) {
    const int32_t th = fd__fontheight(font);
    if (!readoutkeep) readoutkeep = fd__newglyphkeep();
    tglyphkeep* was = fd__useglyphkeep(readoutkeep);
    drawtext(light, ca, rx, ca.top + (ca.bottom - ca.top + 1 - th) / 2, lk.textcolor, "", readout, font, 1);
    fd__useglyphkeep(was);
  }
  noteshownreadout(pi, readout, rx);
  const int32_t mw = (large ? 5 : 3) * pi.intscale;
  auto drawmarker = [&](int32_t at) {
    const int32_t x = num__roundtoint((long double)at / t * w) + ca.left;
    ramp(tarea{x, ca.top, x + mw - 1, ca.bottom}, dark, marker);
    return x;
  };
  drawmarker(position);
  if (isactive) {
    const int32_t x = drawmarker(jumpposition);
    const std::string text = "  " + timetext(statusmode == 2 ? m - j - 1 : j + 1);
    const int32_t tw = fd__textwidth(font, text), th = fd__fontheight(font);
    const int32_t tx = x > pi.width / 2 ? x - 10 - tw : x + mw + 10;
    drawtext(gui__nocolor, ca, tx, ca.top + (ca.bottom - ca.top + 1 - th) / 2, lk.textcolor, "", text, font, 1);
  }
  paintborder(pi);
}

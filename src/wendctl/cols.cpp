// The column set: column lengths, the arrangement, wanted height and the width signature.
#include "wendctl/cols.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/scroll.h"
#include "wendgui/gui.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"

namespace {
// Column numbers outside the range are held to the nearest end, not refused: -1 addresses column 0
// and 12 addresses column 9, so the result can index the arrays directly.
int32_t clampn(int32_t n) { return std::clamp(n, 0, ctl__maxcols - 1); }
// Halves go to the even neighbour in the default rounding mode: 102.5 gives 102 and 307.5 gives
// 308.
int32_t rnd(double v) { return (int32_t)std::nearbyint(v); }
// Sums and products of sizes, weights and the scale are taken in 64 bits: the stored values may
// reach either end of 32 bits.
int32_t clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
}  // namespace

tbasiccols* tbasiccols::createwithex(tobjectex* p, bool finish) {
  // The base is created unfinished so that the defaults below are in place before finishcreate
  // runs; a derived class passes finish as false and finishes itself later.
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasiccols)) track__add(112, 1);
  for (int32_t i = 0; i < ctl__maxcols; ++i) {
    columns[i] = nullptr;
    sizes[i] = 20;
    weights[i] = maxwidths[i] = 0;
  }
  gapx = gapy = 5;
  style = 0;
  nextcolcheck = time__ms64cached();
  autoheightmode = false;
  standardcolors = true;
  setheight(5);
  if (finish) finishcreate();
  return this;
}

void tbasiccols::destroy() {
  // Settled before the base destroy, so nothing of this object is read afterwards. Derived classes
  // are left out of count 112, matching createwithex.
  bool exact = typeid(*this) == typeid(tbasiccols);
  tbasiccontrol::destroy();
  if (exact) track__add(112, -1);
}

void tbasiccols::cleanup() {
  // The pointers are dropped before the base cleanup, so layout, timer and the height code find no
  // column from then on.
  for (auto& c : columns) c = nullptr;
  tbasiccontrol::cleanup();
}

tbasicscroll* tbasiccols::col(int32_t n, int32_t weight, bool scrolls) {
  // The weight is stored even when the column already exists. Size 1 only keeps a new column from
  // counting as size 0, which layout skips; colwidth and layout look at the weight first.
  setcolweight(n, weight);
  return colbysize(n, 1, scrolls);
}

tbasicscroll* tbasiccols::colex(int32_t n, int32_t size, int32_t maxwidth, bool scrolls) {
  try {
    n = clampn(n);
    // Size, maximum width and scrolling apply only when the column is first made. A later call
    // returns the existing column and leaves those settings as they are.
    if (!columns[n]) {
      auto* c = dynamic_cast<tbasicscroll*>(newscroll(""));
      if (!c) return nullptr;
      c->setfit(!scrolls);
      c->setscrollbar(scrolls);
      c->bordersize = 0;
      columns[n] = c;
      setcolsize(n, size);
      setcolmaxwidth(n, maxwidth);
    }
    if (autoheightmode) markautoheight();
    return columns[n];
  } catch (...) {
    return nullptr;
  }
}

void tbasiccols::setcolvisible(int32_t n, bool on) {
  n = clampn(n);
  if (!columns[n] || columns[n]->visible == on) return;
  columns[n]->setvisible(on);
  relayout();
  repaint();
}

bool tbasiccols::colvisible(int32_t n) const {
  n = clampn(n);
  return columns[n] && columns[n]->visible;
}

// Above 0 is a percentage, below 0 a fixed length and 0 leaves the column out of the arrangement.
// These setters only store; timer notices the changed signature and lays out again.
void tbasiccols::setcolsize(int32_t n, int32_t size) { sizes[clampn(n)] = std::min(size, 100); }
void tbasiccols::setcolweight(int32_t n, int32_t weight) { weights[clampn(n)] = std::max(weight, 0); }
int32_t tbasiccols::colweight(int32_t n) const { return weights[clampn(n)]; }
void tbasiccols::setcolmaxwidth(int32_t n, int32_t w) { maxwidths[clampn(n)] = std::max(w, 0); }
void tbasiccols::setstyle(int32_t s) { style = std::clamp(s, 0, 3); }

int32_t tbasiccols::colwidth(int32_t n, int32_t total) const {
  n = clampn(n);
  total = std::max(total, 0);
  // Also keeps the clamps below valid, since their lower bound of 1 must not exceed total.
  if (total == 0) return 0;
  const int32_t zoom = gui__intscale();
  if (weights[n] > 0) {
    int64_t w = 0;
    for (int32_t i = 0; i < ctl__maxcols; ++i) w += std::max(weights[i], 0);
    return rnd((double)total * weights[n] / (double)std::max<int64_t>(w, 1));
  }
  int32_t s = sizes[n], a = 0;
  if (s > 0) {
    // With a total of 400, size 25 gives 100. A share that rounds to 0 is raised to one pixel.
    a = std::clamp(rnd(std::clamp(s, 1, 100) * 0.01 * total), 1, total);
  } else if (s < 0) {
    // At most the room: a length beyond it is held there before it is rounded and scaled.
    const double m = std::nearbyint(std::min(-(double)s * gui__fontfactor(), (double)total));
    // Size -150 at font factor 1 and zoom 2 gives 300, if the total allows it.
    a = (int32_t)std::clamp<int64_t>((int64_t)m * zoom, 1, total);
  }
  // The maximum follows the zoom but not the font factor: 120 at zoom 2 limits the length to 240.
  // A weighted column has returned above and is not limited here.
  if (maxwidths[n] > 0) a = (int32_t)std::min<int64_t>(a, (int64_t)maxwidths[n] * zoom);
  return a;
}

void tbasiccols::markautoheight() {
  // Called again from colex and wantedheight while autoheightmode is on, so columns made or set to
  // fit after setautoheight are marked too.
  for (tbasicscroll* c : columns)
    if (c && c->fit) c->autoheight_ = true;
}

void tbasiccols::setautoheight() {
  autoheightmode = true;
  autoheight_ = true;
  markautoheight();
}

bool tbasiccols::autoheight() {
  if (!autoheight_) return false;
  for (tbasicscroll* c : columns)
    if (c && c->visible && c->fit && c->autoheight_) return true;
  return false;
}

int32_t tbasiccols::wantedheight(int32_t w) {
  int32_t h = 0;
  try {
    if (autoheightmode) markautoheight();
    if (autoheight()) {
      // The tallest marked column decides the height, each measured at the width colwidth gives
      // it.
      for (int32_t i = 0; i < ctl__maxcols; ++i) {
        tbasicscroll* c = columns[i];
        if (c && c->visible && c->fit && c->autoheight_) h = std::max(h, c->wantedheight(colwidth(i, w)));
      }
    } else {
      h = tbasiccontrol::wantedheight(w);
    }
    h = std::max(h, minheight);
    if (onheight) h = std::max(h, onheight(this, w));
  } catch (...) {
  }
  return h;
}

void tbasiccols::layout() {
  try {
    tarea c;
    clientrect(c);
    const bool across = style == 0 || style == 1;
    const int32_t L = std::max(across ? c.right - c.left + 1 : c.bottom - c.top + 1, 0);
    const int32_t g = across ? gapx : gapy;
    // order lists the columns to place, in drawing sequence; styles 1 and 3 walk the numbers
    // backwards, so column 9 comes first.
    int32_t order[ctl__maxcols], n = 0, N = 0;
    for (int32_t k = 0; k < ctl__maxcols; ++k) {
      int32_t i = (style == 1 || style == 3) ? ctl__maxcols - 1 - k : k;
      if (!columns[i] || !columns[i]->visible) continue;
      ++N;
      if (sizes[i] != 0) order[n++] = i;
    }
    int64_t used = N >= 2 ? (int64_t)g * (N - 1) : 0, wtotal = 0;
    int32_t share[ctl__maxcols], weight[ctl__maxcols];
    bool weightedbefore = false;
    for (int32_t k = 0; k < n; ++k) {
      int32_t i = order[k];
      if (weights[i] > 0) {
        share[k] = 0;
        weight[k] = weights[i];
        weightedbefore = true;
      } else {
        weight[k] = 0;
        // A share holds the column's length plus one gap. The last column takes the whole length
        // if no weighted column precedes it, and the intersection below cuts it to what is left;
        // after a weighted column it keeps its own size, because the weighted ones absorb the
        // spare room.
        share[k] = clamp32((int64_t)((k == n - 1 && !weightedbefore) ? L : colwidth(i, L)) + g);
      }
      // A weighted column has share 0 here and so lowers used by one gap, which its final share
      // must contain. With length 395, gap 5 and weights 1 and 3, used is 5 - 5 - 5 = -5, the free
      // room 400 and the shares 100 and 300; less the gap that gives 95 and 295, and 95 + 5 + 295
      // = 395.
      used += (int64_t)share[k] - g;
      wtotal += weight[k];
    }
    const int32_t freeroom = clamp32(std::max<int64_t>(L - used, 0));
    if (wtotal > 0)
      for (int32_t k = 0; k < n; ++k)
        if (weight[k] > 0) share[k] = std::max(rnd((double)weight[k] / (double)wtotal * freeroom), 0);
    int64_t pos = across ? c.left : c.top;
    for (int32_t k = 0; k < n; ++k) {
      const int64_t len = std::max<int64_t>((int64_t)share[k] - g, 0);
      const int32_t from = clamp32(pos), to = clamp32(pos + len - 1);
      tarea r = across ? tarea{from, c.top, to, c.bottom} : tarea{c.left, from, c.right, to};
      r = area__intersect(r, c);
      columns[order[k]]->setbounds(r);
      pos += len + g;
    }
  } catch (...) {
  }
  // Runs after the columns have their bounds, and also when the arrangement above threw.
  tbasiccontrol::layout();
}

std::string tbasiccols::signature() {
  tarea c;
  clientrect(c);
  // Columns are measured along both directions, so the text changes with the style, the client
  // size, visibility, sizes, weights or maximum widths. Style 0 with only column 0 at 50 percent
  // in a 400 by 200 area gives "0|0_200_100|".
  std::string s = std::to_string(style) + "|";
  for (int32_t i = 0; i < ctl__maxcols; ++i) {
    if (!columns[i] || !columns[i]->visible || sizes[i] == 0) continue;
    s += std::to_string(i) + "_" + std::to_string(colwidth(i, c.right - c.left + 1)) + "_" +
         std::to_string(colwidth(i, c.bottom - c.top + 1)) + "|";
  }
  return s;
}

void tbasiccols::timer() {
  try {
    int64_t now = time__ms64cached();
    if (now < nextcolcheck) return;
    nextcolcheck = now + 250;
    std::string s = signature();
    // Relayout happens only on a difference, at most once per 250 ms, which lets the setters stay
    // plain stores.
    if (s != colsignature) {
      colsignature = s;
      relayout();
      repaint();
    }
  } catch (...) {
  }
}

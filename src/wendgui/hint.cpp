// The hint bubble: the help text of the control under the resting pointer, cut into lines, placed
// near the pointer and drawn on top of the presentation surface at the end of a paint.
#include <algorithm>

#include "wendfast/wendfast.h"
#include "wendgui/gui.h"
#include "wendgui/looks.h"
#include "wendgui/seams.h"
#include "wendgui/system.h"
#include "wendimg/colours.h"
#include "wendroot/num.h"

namespace {

// Wraps a window system's hint text into lines and paints them as a bubble. hintprepare fills
// hintlines, the title line count and the pointer position; drawhint later measures those lines,
// lets hintplace choose the rectangle and paints it. hintrect remembers the painted bubble, so the
// next drawhint can take it away first. The state and the drawing are reached through the function
// pointers that gui__installhint hands over.
constexpr int32_t nocolour = 0x1FFFFFFF;

bool hinton() { return gui__syssettingint("hint") != 0; }

bool validrect(const tarea& a) { return a.right >= a.left && a.bottom >= a.top; }

// Strips spaces and control bytes; the unsigned casts keep bytes above 127 from looking negative
// and being cut.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (unsigned char)s[b] <= ' ') b++;
  while (e > b && (unsigned char)s[e - 1] <= ' ') e--;
  return s.substr(b, e - b);
}

int32_t hintstate(tbasicsystem* s) { return s->hintdue; }
void hintdraw(tbasicsystem* s) { s->drawhint(); }

}  // namespace

void gui__installhint() {
  gui__hintseam h;
  h.state = &hintstate;
  h.draw = &hintdraw;
  gui__sethintseam(h);
}

// The standard set's small fonts once the looks are applied, the engine's defaults before.
int32_t tbasicsystem::hintfont(int32_t line) {
  const bool looks = gui__looksapplied() && standardset.smallhandle > 0 && standardset.smallboldhandle > 0;
  if (line < hinttitlelines) return looks ? standardset.smallboldhandle : fd__defaultfonts.smallbold;
  return looks ? standardset.smallhandle : fd__defaultfonts.small;
}

int32_t tbasicsystem::hintlineheight(int32_t line) { return fd__fontheight(hintfont(line)); }

// An estimate in characters: with scale 1, font factor 1, a client width of 400 and an average
// glyph of 8, 450 is capped at 320 and gives 40. The lower limit comes after the cap, so it wins
// in a very narrow window.
int32_t tbasicsystem::hintwidthchars() {
  const int32_t scale = gui__intscale();
  int32_t w = num__roundtoint((long double)scale * 450 * gui__fontfactor());
  w = std::min(num__roundtoint((long double)clientwidth * 0.8L), w);
  w = std::max(w, scale * 32);
  return std::max(w / std::max(fd__fontavgwidth(fd__defaultfonts.normal), 5), 5);
}

bool tbasicsystem::hintistitle(const std::string& part) { return part.find_first_of(":.-\"") == std::string::npos; }

// Fills lines greedily, counting bytes, and each word keeps its trailing space: at width 10, "open
// the file" becomes "open the " and "file". A word longer than the width is not cut but gets a
// line of its own.
void tbasicsystem::hintwrap(const std::string& part, int32_t width) {
  std::string line;
  size_t pos = 0;
  while (pos < part.size()) {
    size_t sp = part.find(' ', pos);
    std::string word = sp == std::string::npos ? part.substr(pos) : part.substr(pos, sp - pos + 1);
    pos = sp == std::string::npos ? part.size() : sp + 1;
    if ((int64_t)line.size() + (int64_t)word.size() <= width) {
      line += word;
    } else {
      if (!line.empty()) hintlines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) hintlines.push_back(line);
}

void tbasicsystem::hintsplit(const std::string& text, int32_t width) {
  int32_t separators = 0;
  // hintprepare adds a bar at the end, so "Save|Writes the file" counts two and may have a title,
  // while plain "Save" counts one and has none.
  for (char c : text) {
    if (c == '|' && ++separators >= 2) break;
  }
  bool first = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t bar = text.find('|', pos);
    if (bar == std::string::npos) bar = text.size();
    std::string part = trimmed(text.substr(pos, bar - pos));
    pos = bar + 1;
    if (part.empty()) continue;
    hintwrap(part, width);
    if (first) {
      first = false;
      // Counted after wrapping into a list that started empty, so a title that needs two lines is
      // bold on both.
      if (separators >= 2 && hintistitle(part)) hinttitlelines = (int32_t)hintlines.size();
    }
  }
}

void tbasicsystem::hintprepare() {
  if (!hinton()) return;
  hinttitlelines = 0;
  // Leaves 0 or -1, and drawhint paints neither: hintdue must be raised above 0 before the bubble
  // shows.
  hintdue = hintdue == -2 ? -1 : 0;
  hintlines.clear();
  if (lastmouse.x != (int32_t)0x80000000) hintpos = lastmouse;
  if (hinttext.size() > 4) hintsplit(hinttext.substr(4) + "|", hintwidthchars());
  hintseconds = std::max((int32_t)hintlines.size() * 5, 5);
}

tarea tbasicsystem::hintplace(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorsize,
                              int32_t cw, int32_t ch) {
  tarea r{x, y + cursorsize, x + width - 1, y + cursorsize + height - 1};
  auto shiftx = [&](int32_t d) { r.left += d, r.right += d; };
  auto shifty = [&](int32_t d) { r.top += d, r.bottom += d; };
  // Right edge first, then left: a bubble wider than the client starts at 0 and runs out at the
  // right.
  if (r.right >= cw) shiftx(cw - 1 - r.right);
  if (r.left < 0) shiftx(-r.left);
  if (r.bottom >= ch) shifty(ch - 1 - r.bottom);
  // In the lower half the bubble goes above the pointer: with ch 600, y 500, a cursor of 20 and a
  // height of 40, the top becomes 440.
  if (ch / 2 < y) {
    const int32_t h = r.bottom - r.top + 1;
    r.top = y - cursorsize - h;
    r.bottom = r.top + h;
  }
  if (r.top < 0) shifty(-r.top);
  return r;
}

void tbasicsystem::drawhint() {
  // The previous bubble is taken away first: its area is composed again and presented.
  if (validrect(hintrect)) {
    if (composing && backbuffer2) compose(hintrect);
    adddirty(hintrect);
    // Reset before the early return below, so an old bubble is taken away once even when no new
    // one follows.
    hintrect = tarea{0, 0, -1, -1};
  }
  if (hintlines.empty() || !hinton() || hinttext.size() <= 4 || hintdue <= 0) return;
  // Padding from the small font (a line past the title lines).
  const int32_t p = num__roundtoint((long double)hintlineheight((int32_t)hintlines.size()) * 0.75L);
  int32_t width = 0, height = 0;
  for (int32_t i = 0; i < (int32_t)hintlines.size(); i++) {
    width = std::max(width, fd__measuretext("", hintlines[i], hintfont(i)));
    height += hintlineheight(i);
  }
  const int32_t cursor = gui__cursorsize();
  tarea r = hintplace(hintpos.x, hintpos.y, width + 2 * p, height + 2 * p, cursor, clientwidth, clientheight);
  if (!validrect(r)) return;
  int32_t b = gui__appearance().plainlevel() > 0 ? 100 : gui__syssettingint("brightness");
  b = std::min(std::max(b, 60), 130);
  int32_t outline = standardset.outline, shade = standardset.shade3;
  if (!gui__looksapplied()) {
    const gui__colorset set = gui__appearance().colors(true);
    outline = set.outline;
    shade = set.shade3;
  }
  // Turns percent into a factor based on 255: 60 gives 153, 100 gives 255 and 130 gives 331.
  const int32_t text = rgb__scale(outline, b * 255 / 100);
  const int32_t back = rgb__scale(shade, b * 255 / 100);
  const bool round = gui__syssettingint("round") != 0;
  const tarea client{0, 0, clientwidth - 1, clientheight - 1};
  trovovizacontext* saved = nullptr;
  // The caller's selection is kept here and put back after the last text line, because the drawing
  // below selects the window's context.
  fd__getselect(saved);
  fd__select(ctxwindow);
  fd__setrect(41, client);
  fd__setrect(40, r);
  if (round) {
    fd__corner(61);
    fd__corner(63);
    fd__op(100);
  }
  fd__setint(25, back);
  fd__op(105);
  if (round) fd__op(103);
  const tarea inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const int32_t feather = gui__syssettingint("fontfeather");
  const int32_t shadow = gui__syssettingint("emboss") != 0 ? back : nocolour;
  int32_t y = r.top + p;
  for (int32_t i = 0; i < (int32_t)hintlines.size(); i++) {
    // A line holding only "*" paints nothing but still takes its height, which makes a blank line.
    if (hintlines[i] != "*")
      fd__textout(shadow, inner, inner, r.left + p, y, text, "", hintlines[i], hintfont(i), 0, feather);
    y += hintlineheight(i);
  }
  fd__setselect(saved);
  adddirty(r);
  hintrect = r;
}

// ---- busy bracket of a window system

void tbasicsystem::beginbusy() {
  // Stops at the largest value instead of wrapping to a negative count.
  if (busycount < 0x7FFFFFFF) busycount++;
}

void tbasicsystem::endbusy() {
  if (busycount > 0) busycount--;
}

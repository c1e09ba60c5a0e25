// The read-only text view of the message windows.
#include "wendctl/textview.h"

#include <algorithm>

#include "wendfast/text.h"
#include "wendctl/look.h"
#include "wendgui/system/gui.h"
#include "wendgui/system/system.h"

// The base is told not to finish, so that the settings here are in place before finishcreate runs.
// With finish false that last step is left to the caller.
tbasiccontrol* tbasictextview::createex(tobjectex* p, bool finish) {
  tbasiccontrol::createex(p, false);
  standardcolors = true;
  fullwidth = true;
  setheight(20);
  if (finish) finishcreate();
  return this;
}

void tbasictextview::settext(const std::string& t) {
  text = t;
  topline = 0;
  // No width equals -1, so the next wrap() breaks the new text even when the width has stayed the
  // same.
  wrappedfor = -1;
  relayout();
  repaint();
}

int32_t tbasictextview::padding() { return gui__scaledmin(1, 8); }

// At least 1, so that wraplines gets a positive width even when border and padding take up the
// whole view.
int32_t tbasictextview::contentwidth(int32_t width) { return std::max(width - 2 * (borderwidth() + padding()), 1); }

void tbasictextview::wraplines(const std::string& text, int32_t font, int32_t width, std::vector<std::string>& out) {
  out.clear();
  auto fits = [&](const std::string& s) { return fd__textwidth(font, s) <= width; };
  auto wrap = [&](const std::string& para) {
    std::string line;
    size_t i = 0;
    // An empty paragraph leaves the loop at once and is pushed below as one empty line. Blanks at
    // a paragraph's end are dropped, because no word follows them.
    while (i <= para.size()) {
      // the next word with the blanks before it
      size_t j = i;
      while (j < para.size() && para[j] == ' ') ++j;
      size_t k = j;
      while (k < para.size() && para[k] != ' ') ++k;
      if (j >= para.size()) break;
      std::string word = para.substr(j, k - j);
      std::string withgap = line + para.substr(i, j - i) + word;
      if (i == 0) {
        line = para.substr(0, k);  // the paragraph's indent stays
      } else if (line.empty() || fits(withgap)) {
        line = line.empty() ? word : withgap;
      } else {
        out.push_back(line);
        line = word;
      }
      // a word wider than the whole line is cut where it no longer fits
      while (!fits(line) && line.size() > 1) {
        // Starting at 1 takes a character off in each pass even when not one fits, so the loop
        // ends. With room for three characters "abcdefgh" becomes "abc", "def" and "gh", and the
        // next word may still join "gh".
        size_t n = 1;
        while (n < line.size() && fits(line.substr(0, n + 1))) ++n;
        out.push_back(line.substr(0, n));
        line = line.substr(n);
      }
      i = k;
    }
    out.push_back(line);
  };
  std::string para;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break, so "a\r\n\r\nb" gives "a", an empty line and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      wrap(para);
      para.clear();
    } else {
      para += c == '\t' ? ' ' : c;
    }
  }
  // The text after the last break is a paragraph too, so an empty text still gives one line.
  wrap(para);
}

int32_t tbasictextview::wantedheight(int32_t) {
  return 2 * (borderwidth() + padding()) + fd__fontheight(ctl__font(0));
}

void tbasictextview::wrap() {
  if (wrappedfor == width()) return;
  wraplines(text, ctl__font(0), contentwidth(width()), lines);
  wrappedfor = width();
}

// Lines that fit whole: 80 units of room and a line height of 18 give 4. The lower limit of 1
// keeps paging and maxtopline usable in a very low view.
int32_t tbasictextview::visiblelines() {
  const int32_t lh = std::max(fd__fontheight(ctl__font(0)), 1);
  return std::max((height() - 2 * (borderwidth() + padding())) / lh, 1);
}

int32_t tbasictextview::maxtopline() {
  wrap();
  return std::max((int32_t)lines.size() - visiblelines(), 0);
}

void tbasictextview::settopline(int32_t n) {
  n = std::clamp(n, 0, maxtopline());
  if (n == topline) return;
  topline = n;
  repaint();
}

bool tbasictextview::mouse() {
  try {
    if (!system) return true;
    if (system->wheeldelta != 0) settopline(topline - 3 * system->wheeldelta);
    // A page step keeps one line of the old page in sight.
    const int32_t page = std::max(visiblelines() - 1, 1);
    switch (system->keycode) {
      case 100020: settopline(topline - 1); break;
      case 100021: settopline(topline + 1); break;
      case 100030: settopline(0); break;
      case 100031: settopline(maxtopline()); break;
      case 100032: settopline(topline - page); break;
      case 100033: settopline(topline + page); break;
      default: break;
    }
  } catch (...) {
  }
  return true;
}

void tbasictextview::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  drawfill(pi.local, pi.back, false);
  const int32_t font = ctl__font(0);
  wrap();
  // The height or the wrapping may have changed since topline was set, so it is brought back into
  // range before it is used as an index.
  topline = std::clamp(topline, 0, maxtopline());
  const int32_t x = pi.border + padding(), lh = fd__fontheight(font);
  int32_t y = pi.border + padding();
  for (size_t i = (size_t)topline; i < lines.size(); ++i) {
    // A line that would run into the bottom border is left out whole.
    if (y + lh > pi.height - pi.border) break;
    if (!lines[i].empty()) drawtext(gui__nocolor, pi.local, x, y, lk.textcolor, "", lines[i], font, 1);
    y += lh;
  }
  if (pi.border >= 1) drawframe(pi.local, pi.border, pi.bordercolor, pi.back, false);
}

// Layout: the character plane broken into lines of pixels, incrementally. Edits queue (from, to)
// requests; a pass restarts one line before the first changed line (the last laid-out line may have
// been cut at the end of an earlier pass, so it is always laid out again) and runs to the end of its
// range, plus enough lines to cover the view.
#include <algorithm>
#include <climits>

#include "wendroot/num.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"

namespace {

// Turns the text into numbered lines and answers where a position or a pixel lies among them.
// Edits and mode changes put ranges into layoutqueue; layoutqueued merges the waiting ranges into
// one call of layout, and layoutbackground carries on from laidpos in small steps. Layout writes
// five parallel arrays indexed by line number, and laidpos, linecount and laidheight tell how far
// they hold. Width marks store running sums inside long lines, letting layout, posat and charx
// start part-way along; those past an edit must be dropped before the next pass.
inline int32_t* ints(tstr8* s) { return s->pints(); }

// Measures one character for layout: a text character of the style the cache holds is read from the
// cache here; anything else goes through the engine's measuring.
inline void measure(ttextcore& t, tcharcache& cache, int32_t p, tcharinfo& ci) {
  const uint8_t b = t.chars->pbytes()[p - 1];
  if (b >= 32 || b == 9 || b == 10) {
    int32_t slot = t.stylehi->pbytes()[p - 1] * 256 + t.stylelo->pbytes()[p - 1];
    if (slot > text__slots - 1) slot = text__slots - 1;
    if (slot == cache.slot) {
      ci.c = b;
      ci.kind = 1;
      ci.slot = slot;
      ci.fontentry = cache.entry;
      ci.width = cache.widths[b];
      ci.height = t.linespacing * cache.height;
      ci.capheight = t.linespacing * cache.capheight;
      return;
    }
  }
  t.charinfo(cache, p, t.linespacing, ci);
}

}  // namespace

// ---- Requests ------------------------------------------------------------------------------------

void ttextcore::queuelayout(int32_t from, int32_t to) {
  layoutqueue->addint(num__max(from, 0));
  layoutqueue->addint(num__max(to, 0));
}

bool ttextcore::poplayout(int32_t& from, int32_t& to) {
  from = to = -1;
  // A request is two 4-byte integers, so fewer than 8 bytes means none is waiting; the delete
  // below is inclusive and removes bytes 0 to 7.
  if (layoutqueue->len64() < 8) return false;
  from = layoutqueue->getint(0);
  to = layoutqueue->getint(4);
  layoutqueue->delrange(0, 7);
  return true;
}

bool ttextcore::layoutpending() const { return layoutqueue->len64() >= 1; }
bool ttextcore::layoutdone() const { return laidpos >= len(); }
void ttextcore::layoutall() {
  widthmarks.clear();
  queuelayout(0, len());
}
void ttextcore::layoutall2() { layoutall(); }

void ttextcore::layoutto(int32_t pos) {
  if (laidpos < pos) queuelayout(laidpos, pos);
}

int32_t ttextcore::relayoutstart(int32_t pos) {
  // An edit's relayout starts here: the widths summed past the edit no longer hold.
  dropwidthmarks(pos);
  // One line further back, because an edit can shorten a word so far that it now fits on the line
  // before.
  const int32_t line = num__max(lineof(pos) - 1, 0);
  return num__clamp(linefirstof(line), 1, num__max(len(), 1));
}

void ttextcore::relayoutfrom(int32_t pos) { relayoutrange(pos, 0); }

void ttextcore::relayoutrange(int32_t pos, int32_t count) {
  queuelayout(relayoutstart(pos), num__add64toint(int64_t(pos) + count, 300000));
  caretcolumnflag = true;
  contentchanged();
  changed();
}

void ttextcore::relayoutall() {
  layoutall2();
  caretcolumnflag = true;
  contentchanged();
  changed();
}

// For a change of layout with the text left as it is: only the part up to some way past the caret
// is queued, and layoutbackground does the rest later.
void ttextcore::relayoutcaret() {
  widthmarks.clear();
  queuelayout(0, num__add64toint(caret, 100000));
  sizechanged = true;
  layoutchanged = true;
  changed();
}

// ---- Line arrays -----------------------------------------------------------------------------------

void ttextcore::setlinecapacity(int32_t records) {
  records = num__max(records, 1);
  tstr8** arrays[5] = {&linex, &linetop, &lineheight, &linebase, &linefirst};
  // When shrinking, the capacity drops before the arrays do; when growing, it rises after all five
  // have grown. A failed allocation in between thus never leaves linecapacity above what an array
  // holds.
  if (records < linecapacity) linecapacity = records;
  for (tstr8** a : arrays) {
    if (!*a) *a = str__new();
    if (!*a || !(*a)->setlen(int64_t(records) * 4)) throw std::bad_alloc();
  }
  linecapacity = records;
}

int32_t ttextcore::linexof(int32_t line) const { return line >= 0 && line < linecount ? ints(linex)[line] : 0; }
int32_t ttextcore::linetopof(int32_t line) const { return line >= 0 && line < linecount ? ints(linetop)[line] : 0; }
int32_t ttextcore::lineheightof(int32_t line) const {
  return line >= 0 && line < linecount ? ints(lineheight)[line] : 0;
}
int32_t ttextcore::linebaseof(int32_t line) const { return line >= 0 && line < linecount ? ints(linebase)[line] : 0; }
int32_t ttextcore::linefirstof(int32_t line) const {
  return line >= 0 && line < linecount ? ints(linefirst)[line] : 0;
}

void ttextcore::writeline(int32_t line, int32_t xoffset, int32_t top, int32_t height, int32_t base, int32_t first) {
  ints(linex)[line] = xoffset;
  ints(linetop)[line] = top;
  ints(lineheight)[line] = height;
  ints(linebase)[line] = base;
  ints(linefirst)[line] = first;
}

// ---- Width marks -----------------------------------------------------------------------------------

bool ttextcore::widthmark(int32_t first, int32_t pos, int64_t maxx, twidthmark& mark) const {
  // The marks of one line lie together, their positions and x rising.
  const auto b = widthmarks.begin(), e = widthmarks.end();
  const auto lo = std::lower_bound(b, e, first, [](const twidthmark& m, int32_t v) { return m.linestart < v; });
  const auto hi = std::upper_bound(lo, e, first, [](int32_t v, const twidthmark& m) { return v < m.linestart; });
  // Of the line's marks, those up to pos are kept, then those up to maxx, and the last one left is
  // taken. With marks at 101 (x 700) and 201 (x 1400), pos 250 and maxx 1000 give the mark at 101.
  const auto bypos = std::upper_bound(lo, hi, pos, [](int32_t v, const twidthmark& m) { return v < m.pos; });
  const auto byx = std::upper_bound(lo, bypos, maxx, [](int64_t v, const twidthmark& m) { return v < m.x; });
  if (byx == lo) return false;
  mark = *(byx - 1);
  return true;
}

// A mark at pos itself survives: it holds sums over the characters before pos, which a change at
// pos does not touch.
void ttextcore::dropwidthmarks(int32_t pos) {
  const auto it = std::upper_bound(widthmarks.begin(), widthmarks.end(), pos,
                                   [](int32_t v, const twidthmark& m) { return v < m.pos; });
  widthmarks.erase(it, widthmarks.end());
}

// ---- Sizes -------------------------------------------------------------------------------------------

bool ttextcore::lineoffsetwrap(int32_t& w, int32_t& margin, bool& aligned) {
  margin = 0;
  aligned = wrapmode != 0;
  switch (wrapmode) {
    case 0: w = 2147482647; break;
    case 1: w = viewwidth - 3; break;
    case 2: w = mmtopx(landscape ? pageheightmm : pagewidthmm) - 3; break;
    default: {
      const int32_t p = mmtopx(landscape ? pageheightmm : pagewidthmm);
      // A fifth of the page becomes the left margin: a page 800 pixels wide gives margin 160 and w
      // 800 - 160 - 3 = 637.
      margin = num__roundtoint(static_cast<long double>(p) * 0.2L);
      w = p - margin - 3;
      break;
    }
  }
  w = num__max(w, 1);
  return true;
}

int32_t ttextcore::wrapwidth() {
  int32_t w = 0, m = 0;
  bool a = false;
  lineoffsetwrap(w, m, a);
  return w;
}

// Stores its result in docwidthpx, which posat and the horizontal scroll methods read without
// calling this again.
int32_t ttextcore::docwidth() {
  int32_t v;
  switch (wrapmode) {
    case 0: v = num__max(num__add64toint(widestline, 3), viewwidth); break;
    case 1: v = viewwidth; break;
    default: v = mmtopx(landscape ? pageheightmm : pagewidthmm); break;
  }
  docwidthpx = num__max(v, 0);
  return docwidthpx;
}

// This is the height of the view or the page, not of the text; the height of the laid-out text is
// laidheight.
int32_t ttextcore::docheight() {
  int32_t v;
  switch (wrapmode) {
    case 0:
    case 1: v = num__max(viewheight, 1); break;
    default: v = mmtopx(landscape ? pagewidthmm : pageheightmm); break;
  }
  docheightpx = num__max(v, 0);
  return docheightpx;
}

void ttextcore::setwrap(int32_t mode) {
  mode = num__clamp(mode, 0, 3);
  if (mode == wrapmode) return;
  wrapmode = mode;
  docwidth();
  docheight();
  relayoutcaret();
}

// ---- One pass ------------------------------------------------------------------------------------------

int32_t ttextcore::lineoffset(int32_t p, int32_t contentwidth, int32_t pwidth, int32_t w, int32_t margin,
                              bool aligned) {
  int32_t off = 0;
  if (aligned) {
    // The paragraph's alignment, asked again only once p passes the line feed it came from.
    if (aligncachepos < 0 || p > aligncachepos) aligncachevalue = alignat(p);
    const int32_t cachedalign = aligncachevalue;
    const int64_t rest = int64_t(w) - contentwidth - pwidth;
    if (cachedalign == 1)
      off = static_cast<int32_t>(rest / 2);
    else if (cachedalign == 2)
      off = static_cast<int32_t>(rest);
  }
  return num__max(num__add64toint(off, margin), 0);
}

// Tests whether the word starting at p reaches w before a space, tab, line feed or the end of the
// pass. With x 90, w 100 and characters 6 wide, the first ends at 96 and fits, the second at 102
// does not, so the result is true and lookahead is 6.
bool ttextcore::wordoverflows(tcharcache& cache, int32_t p, int32_t to, int32_t x, int32_t w, int32_t& lookahead) {
  lookahead = 0;
  int64_t sum = 0;
  tcharinfo ci;
  const int32_t n = len();
  for (int32_t q = p; q <= to && q <= n; ++q) {
    measure(*this, cache, q, ci);
    if (ci.c == 9 || ci.c == 10 || ci.c == 32) break;
    if (int64_t(x) + sum + ci.width >= w) {
      lookahead = static_cast<int32_t>(sum);
      return true;
    }
    sum += ci.width;
  }
  lookahead = static_cast<int32_t>(num__min64(sum, 2147483647));
  return false;
}

void ttextcore::layout(int32_t from, int32_t to, int32_t minlines) {
  closedoc();
  const int32_t n = len();
  if (n < 1) return;
  from = num__clamp(from, 1, n);
  to = num__clamp(to, from, n);
  int32_t w = 0, margin = 0;
  bool aligned = false;
  lineoffsetwrap(w, margin, aligned);
  leftmargin = margin;
  tcharcache cache;
  resetcharcache(cache);
  aligncachepos = -1;

  int32_t l = 0, s = 1, y = 0;
  if (from >= 2 && linecount >= 2 && linecapacity >= 1) {
    // The last line is left out of the search so that it is laid out again. With lines starting at
    // 1, 40, 80, 120 and 160 and from 200, last is 3 and the pass restarts at 120.
    const int32_t last = num__min(linecount - 2, linecapacity - 1);
    for (int32_t i = 0; i <= last; ++i) {
      const int32_t first = ints(linefirst)[i];
      if (first > from) break;
      l = i;
      s = first;
      y = ints(linetop)[i];
    }
  }
  if (l >= linecapacity) setlinecapacity(l + 5000);

  const int32_t widestbefore = widestline;
  int64_t x = 0;
  int32_t a = 0, d = 0, lookahead = 0;
  uint8_t previous = 0;
  // Without wrapping a line breaks only at its line feed, so the pass may go on from the line's
  // last width mark up to its end instead of from the line's start: what lies before the mark is
  // unchanged (an edit drops the marks past it). Marks after the restart are made again.
  if (linespacing != widthmarkspacing) {
    // A mark's a and d were scaled by the line spacing of their pass, so marks made at another
    // spacing cannot be used.
    widthmarks.clear();
    widthmarkspacing = linespacing;
  }
  int32_t restart = s;
  twidthmark mark;
  if (wrapmode == 0 && widthmark(s, to, INT64_MAX, mark) && mark.pos > s && mark.pos <= n) {
    restart = mark.pos;
    x = mark.x;
    a = mark.a;
    d = mark.d;
    previous = mark.previous;
  }
  dropwidthmarks(restart);
  const uint8_t* cp = chars->pbytes();
  tcharinfo ci;
  // Closes line l with the values gathered so far, makes next the start of the following line and
  // clears the running sums. Room is made before writing, since writeline does not check its
  // index.
  auto endline = [&](int32_t contentwidth, int32_t p, int32_t pwidth, int32_t next) {
    if (l >= linecapacity) setlinecapacity(l + 5000);
    writeline(l, lineoffset(p, contentwidth, pwidth, w, margin, aligned), y, a + d, a, s);
    s = next;
    ++l;
    if (l >= linecapacity) setlinecapacity(l + 5000);
    y = num__add64toint(y, int64_t(a) + d);
    x = 0;
    a = d = 0;
    lookahead = 0;
  };
  for (int32_t p = restart; p <= n; ++p) {
    measure(*this, cache, p, ci);
    const int32_t wd = ci.width, h = ci.height, c = ci.capheight;
    const int32_t desc = num__max(h - c, 0);
    const uint8_t byte = cp[p - 1];
    lookahead = 0;
    bool brk = false;
    // The line's first character never breaks, so one wider than w still gets a place instead of
    // causing empty lines. A space or line feed may stand past the edge.
    if (x + wd >= w && p != s && byte != 10 && byte != 32) brk = true;
    // Only the first character after a space or tab looks ahead, so a word that does not fit moves
    // down whole. A word longer than a line then starts its own line and is split by the test
    // above.
    if (!brk && p != s && (previous == 9 || previous == 32))
      brk = wordoverflows(cache, p, to, static_cast<int32_t>(num__min64(x, 2147483647)), w, lookahead);
    if (brk) {
      // The line ends before p.
      endline(static_cast<int32_t>(num__min64(num__max64(x - wd, 0), 2147483647)), p, wd, p);
    }
    // Taken before p's width is added, so x covers only what lies before p. The last test keeps
    // the positions rising and avoids a second copy of the mark the pass restarted from.
    if (p > s && (p - s) % text__markstep == 0 && (widthmarks.empty() || widthmarks.back().pos < p))
      widthmarks.push_back({p, s, x, a, d, previous});
    x += wd;
    if (wrapmode == 0 && x > widestline) widestline = static_cast<int32_t>(num__min64(x, 2147483647));
    a = num__max(a, c);
    d = num__max(d, desc);
    // A line cut at the end of the pass is provisional: the next pass lays it out again from the
    // line before. A pass that goes on past its end for the view's lines must not leave such a cut
    // behind it, so it cuts at a line feed only.
    const bool passends = p == to && !(p + 1 <= n && minlines >= 1 && l + 1 < minlines);
    if (!brk && (byte == 10 || passends)) {
      endline(static_cast<int32_t>(num__min64(num__max64(x - lookahead, 0), 2147483647)), p, wd, p + 1);
    }
    previous = byte;
    laidpos = p;
    linecount = l;
    laidheight = y;
    if (!(p + 1 <= n && (p + 1 <= to || (minlines >= 1 && linecount < minlines)))) break;
  }
  layoutchanged = true;
  if (wrapmode == 0 && widestline > widestbefore) {
    docwidth();
    docheight();
    sizechanged = true;
  }
}

int32_t ttextcore::ensurelayout(int32_t value, bool byheight) {
  // A value beyond the laid-out part forces the entire document to be laid out at once, which can
  // be slow. The value comes back unchanged, so the caller still has to clamp it.
  if (!layoutdone() && (byheight ? value >= laidheight : value >= linecount)) layout(1, len(), 0);
  return value;
}

// ---- Update-tick scheduling ------------------------------------------------------------------------

bool ttextcore::layoutqueued() {
  if (layoutqueueoff) return false;
  int32_t f = 0, t = 0, lo = 2147483647, hi = -1;
  bool any = false;
  while (poplayout(f, t)) {
    if (f < 0 || t < 0) continue;
    any = true;
    // The waiting ranges become one that covers them: (500, 900) and (40, 300) give 40 to 900.
    lo = num__min(lo, f);
    hi = num__max(hi, t);
  }
  if (!any) return false;
  // One tick lays out a bounded stretch: what an edit needs and what the caret needs; the
  // background continues the rest.
  const int32_t reach = num__max(num__add64toint(lo, 300000), num__add64toint(caret, caretahead));
  // A range with equal ends lays out nothing here: it only moves laidpos, and layoutbackground
  // goes on from there.
  if (lo == hi)
    laidpos = num__clamp(lo, 0, len());
  else
    layout(lo, num__min(hi, reach), num__add64toint(topline(), 1));
  return true;
}

bool ttextcore::layoutbackground(int64_t now, int64_t sincekey) {
  if (layoutqueueoff || now < nextbglayout) return false;
  nextbglayout = now + 100;
  if (laidpos >= len()) return false;
  const int32_t k = sincekey > 5000 ? bgchunk5s : sincekey > 2000 ? bgchunk2s : 1000;
  layout(laidpos, num__add64toint(laidpos, k), num__add64toint(topline(), 1));
  return true;
}

// ---- Look-ups ------------------------------------------------------------------------------------------

int32_t ttextcore::lineof(int32_t pos) { return linefind(pos); }

int32_t ttextcore::linefind(int32_t pos) {
  pos = num__clamp(pos, 1, num__max(len(), 1));
  // The arrays hold nothing past laidpos, so a later position is answered with the last laid-out
  // line.
  pos = num__clamp(pos, 1, num__max(laidpos, 1));
  if (linecount <= 0) return 0;
  // First positions rise with the line number: the last line starting at or before pos.
  const int32_t* first = ints(linefirst);
  const int32_t* it = std::upper_bound(first, first + linecount, pos);
  return num__max(static_cast<int32_t>(it - first) - 1, 0);
}

int32_t ttextcore::linestart(int32_t line) {
  if (line < 0) return 0;
  if (line < linecount) return ints(linefirst)[line];
  if (layoutdone()) return len();
  if (linecount > 0) return ints(linefirst)[linecount - 1];
  return 0;
}

int32_t ttextcore::linelen(int32_t line) {
  if (line < 0 || line >= linecount) return 0;
  const int32_t first = ints(linefirst)[line];
  const int32_t v = line + 1 < linecount ? ints(linefirst)[line + 1] - first : len() - first + 1;
  return num__max(v, 0);
}

int32_t ttextcore::lineat(int32_t y) {
  // Tops rise with the line number: the first line whose bottom reaches y.
  const int32_t* top = ints(linetop);
  const int32_t* height = ints(lineheight);
  int32_t lo = 0, hi = linecount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (int64_t(top[mid]) + height[mid] >= y)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < linecount ? lo : -1;
}

int32_t ttextcore::lastline() const { return num__max(linecount - 1, 0); }
int32_t ttextcore::clampline(int32_t line) const { return num__clamp(line, 0, lastline()); }

bool ttextcore::validline(int32_t& line) const {
  const int32_t c = clampline(line);
  const bool ok = c == line;
  line = c;
  return ok;
}

int32_t ttextcore::alignat(int32_t pos) {
  const int32_t n = len();
  if (n < 1) return 0;
  pos = num__clamp(pos, 1, n);
  const uint8_t* cp = chars->pbytes();
  int32_t p = pos;
  while (p < n && cp[p - 1] != 10) ++p;
  // The position found is left for lineoffset, which need not search again until it passes it. The
  // alignment is the one in the style of the paragraph's line feed, or of the last character where
  // none follows.
  aligncachepos = p;
  return num__clamp(styles[slotat(p)].align, 0, 2);
}

int32_t ttextcore::posat(int32_t x, int32_t y) {
  if (linecount <= 0) return 0;
  int32_t top = toplineindex;
  if (top < 0 || top >= linecount) return 0;
  const int64_t docy = int64_t(y) + topoffset + ints(linetop)[top];
  int32_t line = top;
  // Starting 100 lines up lets a point above the view find its line as well; if even the first one
  // tried lies below the point, the top line is kept.
  for (int32_t i = num__max(top - 100, 0); i < linecount; ++i) {
    if (ints(linetop)[i] > docy) break;
    line = i;
  }
  const int32_t dw = docwidthpx;
  if (dw < viewwidth)
    x -= (viewwidth - dw) / 2;
  else
    x = num__add64toint(x, hscroll());
  const int32_t first = ints(linefirst)[line];
  const int32_t last = first + num__max(linelen(line), 1) - 1;
  tcharcache cache;
  tcharinfo ci;
  int64_t left = ints(linex)[line];
  int32_t result = first, from = first;
  twidthmark mark;
  if (widthmark(first, last, int64_t(x) + 2 - left, mark)) {
    from = result = mark.pos;
    left += mark.x;
  }
  for (int32_t p = from; p <= last; ++p) {
    // The left edge may lie up to 2 pixels right of x: with characters 10 wide from 0, x 18
    // already gives the third, whose edge is at 20.
    if (left > int64_t(x) + 2) break;
    result = p;
    if (!charinfo(cache, p, linespacing, ci)) break;
    left += ci.width;
  }
  return result;
}

bool ttextcore::charx(int32_t pos, int32_t& left, int32_t& right) {
  left = right = 0;
  pos = num__clamp(pos, 1, num__max(len(), 1));
  int32_t line = linefind(pos);
  if (linecount <= 0 || !validline(line) || pos < ints(linefirst)[line]) return false;
  tcharcache cache;
  tcharinfo ci;
  int64_t x = ints(linex)[line];
  const int32_t first = ints(linefirst)[line];
  int32_t from = first;
  twidthmark mark;
  if (widthmark(first, pos, INT64_MAX, mark)) {
    from = mark.pos;
    x += mark.x;
  }
  for (int32_t p = from; p < pos; ++p) {
    if (!charinfo(cache, p, linespacing, ci)) break;
    x += ci.width;
  }
  charinfo(cache, pos, linespacing, ci);
  left = static_cast<int32_t>(num__min64(x, 2147483647));
  right = num__add64toint(left, ci.width);
  return true;
}

// ---- Scrolling --------------------------------------------------------------------------------------------

int32_t ttextcore::hscrollmax() { return num__max(docwidthpx - viewwidth, 0); }
// hscrollpx may be larger than the present maximum after the document became narrower, so it is
// clamped on reading.
int32_t ttextcore::hscroll() { return num__clamp(hscrollpx, 0, hscrollmax()); }

void ttextcore::sethscroll(int32_t x) {
  x = num__clamp(x, 0, hscrollmax());
  if (x != hscrollpx) {
    hscrollpx = x;
    repaint = true;
  }
}

bool ttextcore::hscrollbar() {
  if (wrapmode == 0) return true;
  if (wrapmode == 1) return false;
  return docwidthpx > viewwidth;
}

int32_t ttextcore::topline() const { return clampline(toplineindex); }

void ttextcore::settopline(int32_t line) {
  // Layout comes first, since clampline would otherwise pull a line not laid out yet back to the
  // last known one.
  ensurelayout(line, false);
  line = clampline(line);
  if (line != toplineindex) {
    toplineindex = line;
    topoffset = 0;
    repaint = true;
    layoutchanged = true;
  }
}

int32_t ttextcore::vscroll() const {
  if (linecount <= 0) return topoffset;
  return num__add64toint(topoffset, ints(linetop)[topline()]);
}

int32_t ttextcore::vscrollmax() const { return num__max(laidheight - 1, 0); }

int32_t ttextcore::setvscroll(int32_t y) {
  const int32_t yc = num__clamp(ensurelayout(y, true), 0, num__max(laidheight - 1, 0));
  // The line at the clamped value: past the end the view keeps the last line, not the first.
  const int32_t line = num__max(lineat(yc), 0);
  const int32_t off = yc - linetopof(line);
  if (line != toplineindex || off != topoffset) {
    toplineindex = line;
    topoffset = off;
    repaint = true;
    layoutchanged = true;
  }
  return line;
}

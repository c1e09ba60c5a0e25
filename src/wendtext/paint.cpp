// Painting the visible part of a document into the current drawing surface: line bands, highlight
// and selection cells, glyphs with their effects, pictures, links and the caret bar. Only the lines
// that meet the drawn area are touched; a line beyond the laid-out end asks for more layout.
#include "wendfast/context.h"
#include "wendfast/drawcalls.h"
#include "wendfast/frame.h"
#include "wendfast/text.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendroot/num.h"
#include "wendteps/teps.h"
#include "wendtext/textcore.h"

// A lock against painting from within painting. Entering returns false when it is already held,
// and the caller must then neither paint nor leave; leaving releases it whatever the state and
// returns whether it was held. paint() does not take it itself.
bool ttextcore::paintguard(bool enter) {
  if (enter) {
    if (painting) return false;
    painting = true;
    return true;
  }
  const bool was = painting;
  painting = false;
  return was;
}

bool ttextcore::paint(const tarea& docarea, const tarea& cliparea, int32_t opacity, int32_t bandcolour,
                      int32_t background) {
  if (opacity < 1 || opacity > 255 || !area__valid(docarea) || !area__valid(cliparea)) return false;
  trovovizacontext& ctx = fd__current();
  tarea drawn = area__intersect(docarea, cliparea);
  if (ctx.dest.bound) drawn = area__intersect(drawn, area__make(0, 0, ctx.dest.width - 1, ctx.dest.height - 1));
  bool caretpainted = false;
  // Nothing to draw still counts as success, unlike the bad arguments above. caretdrawn must be
  // cleared here, or it would keep the answer of an earlier paint.
  if (!area__valid(drawn) || !ctx.dest.bound) {
    caretdrawn = false;
    return true;
  }
  // Puts back the mode, opacity and clip that glyphs are drawn with. Fills and pictures go through
  // the same context, so this runs again before the next glyph after one of them.
  const auto resetcontext = [&]() {
    fd__mode(78);
    fd__setint(7, opacity);
    fd__setrect(41, drawn);
    fd__setrect(40, drawn);
  };
  resetcontext();
  fd__setint(25, 0);

  const int32_t sel = selectioncolor;
  const int32_t selhigh = rgb__shade(sel, -35);
  const int32_t c2 = themecolor2;
  const int32_t deftext = defaulttextcolor;
  const bool scheme = systemscheme;
  const int32_t selfrom = hassel() ? selfirst() : 0;
  // Both ends are inclusive: a selection at 5 of length 3 gives 5 to 7. Without a selection the
  // range is 0 to -1, which no position meets.
  const int32_t selto = hassel() ? selfirst() + sellen() - 1 : -1;
  const bool showcaret = caretshown && focused && caretmode;
  const int32_t n = len();
  const uint8_t* cp = chars->pbytes();

  if (n >= 1 && linecount > 0) {
    const int32_t top = topline();
    // The document height shown at docarea.top, in 64 bits so that long documents don't overflow.
    // A negative topoffset puts it above the top line, so the walk has to start at an earlier
    // line, but never at one after top.
    const int64_t v = int64_t(linetopof(top)) + topoffset;
    int32_t line = top;
    if (topoffset < 0) {
      const int32_t l = lineat(static_cast<int32_t>(num__max64(v, 0)));
      line = l >= 0 ? num__min(l, top) : top;
    }
    const int32_t hs = hscroll();
    int32_t lastlink = 0, linkfirst = 0, linklast = -1;
    int32_t fontnow = -1;
    tcharcache cache;
    tcharinfo ci;
    for (; line < linecount; ++line) {
      const int32_t count = linelen(line);
      if (count <= 0) break;
      const int64_t ly = int64_t(docarea.top) + linetopof(line) - v;
      // Lines run downwards, so the first one below the drawn area or the surface ends the walk,
      // while one above it is merely skipped.
      if (ly > ctx.dest.height - 1 || ly > drawn.bottom) break;
      const int32_t lh = lineheightof(line), base = linebaseof(line);
      if (ly + lh < drawn.top) continue;
      const int32_t y = static_cast<int32_t>(ly);
      // Goes by the line's index in the document, not its place on the screen, so bands stay with
      // their lines while scrolling.
      if (bandcolour != text__nocolor && line % 2 == 0) {
        fd__drawfill(drawn, area__make(drawn.left, y, drawn.right, y + lh - 1), bandcolour);
        resetcontext();
      }
      int64_t x = int64_t(docarea.left) + linexof(line) - hs;
      const int32_t first = linefirstof(line);
      // A long line scrolled to the left starts at its last width mark left of the drawn area:
      // nothing before it is drawn.
      int32_t from = first;
      twidthmark mark;
      // The limit is measured from the start of the line: with x at -5000 and drawn.left at 0 it
      // is 4999. A mark at 4800 then moves x to -200, and from must move with it to keep the two
      // in step.
      if (widthmark(first, num__min(first + count - 1, laidpos), int64_t(drawn.left) - 1 - x, mark)) {
        from = mark.pos;
        x += mark.x;
      }
      for (int32_t p = from; p < first + count && p <= n; ++p) {
        if (x > drawn.right) break;
        // Positions past laidpos have no layout to draw from yet. Layout is queued to caretahead
        // beyond p and a repaint asked for; the break leaves this line only.
        if (p > laidpos) {
          queuelayout(laidpos, num__add64toint(p, caretahead));
          repaint = true;
          break;
        }
        if (!charinfo(cache, p, linespacing, ci)) break;
        const int32_t cx = static_cast<int32_t>(x);
        const bool selected = p >= selfrom && p <= selto;
        // Characters left of the drawn area are not drawn, but their width is still added to x
        // below. The caret test sits inside this check too, so a caret out of view is not reported
        // as painted.
        if (x + ci.width >= drawn.left) {
          const ttextinfo& s = styles[ci.slot];
          if (ci.kind == 1 && ci.c != 10) {
            // linkspan runs only where a link could begin: "ht", "ft" or "ma" in either case, and
            // not inside the span found last. Positions count from 1 and cp from 0, so cp[p] is
            // the character after p.
            if (links && p > lastlink && p > linklast) {
              const uint8_t c0 = ci.c | 32, c1 = p < n ? cp[p] | 32 : 0;
              if (((c0 == 'h' || c0 == 'f') && c1 == 't') || (c0 == 'm' && c1 == 'a')) {
                int32_t f = 0, l = 0;
                if (linkspan(p, f, l)) {
                  linkfirst = f;
                  linklast = l;
                }
                lastlink = p;
              }
            }
            const tarea cell = area__make(cx, y, cx + ci.width - 1, y + lh - 1);
            const bool highlighted = s.highlight != text__nocolor;
            if (highlighted) {
              fd__drawfill(drawn, cell, scheme ? sel : s.highlight);
              // Forces the context and font to be set again before the next glyph, since the fill
              // has used the context. Each draw other than a glyph needs this.
              fontnow = -1;
            }
            if (selected) {
              fd__drawfillalpha(drawn, cell, highlighted ? selhigh : sel, opacity, 60, 60, false);
              fontnow = -1;
            }
            // A tab gets its highlight and selection cell but no glyph.
            if (ci.c != 9) {
              int32_t colour = s.color;
              if (selected)
                colour = c2;
              else if (scheme)
                colour = highlighted ? c2 : deftext;
              if (fontnow != ci.fontentry) {
                resetcontext();
                fd__setint(30, fonthandles[ci.fontentry]);
                fontnow = ci.fontentry;
              }
              // The effects add up as bits: an underlined character in a link gives 1 + 32 = 33.
              // They and the colour are set for each glyph, as both can change while the font
              // stays the same.
              int32_t fx = (s.underline ? 1 : 0) | (s.strikeout ? 2 : 0);
              if (spellon && misspelt && p >= misspeltfirst && p <= misspeltlast) fx |= 8;
              if (p >= linkfirst && p <= linklast) fx |= 32;
              fd__setint(31, fx);
              fd__setint(25, colour);
              fd__drawglyph(ci.c, cx, y + base - ci.capheight, y, lh, 0, background);
            }
          } else if (ci.kind == 2) {
            const ttextimage& im = images[ci.slot];
            // Pictures stand on the baseline: with y 100, base 30 and height 20, the top is 110
            // and the last row 129.
            const int32_t py = y + base - ci.height;
            if (im.picture >= 0) {
              teps__draw(drawn, im.picture, cx, py, text__white, themecolor("mline", 0x787878), themecolor("mfont", 0),
                         themecolor("mfont", 0), opacity);
            } else if (im.image) {
              fd__drawimagearea(drawn, im.image, area__make(0, 0, im.image->width - 1, im.image->height - 1), cx, py,
                                ci.width, ci.height, 0, 0, 0, 0, opacity, 0, false, false);
            }
            if (selected) fd__drawfillalpha(drawn, area__make(cx, py, cx + ci.width - 1, py + ci.height - 1), sel,
                                            opacity / 2, 60, 60, false);
            fontnow = -1;
          }
          if (p == caret) {
            // Set even when the bar is hidden, so caretdrawn tells that the caret's position was
            // in view, not that a bar was drawn.
            caretpainted = true;
            if (showcaret) {
              tcharinfo before;
              // The bar takes its height from the character before the caret. At position 1 that
              // is the first character itself; if the lookup fails, the one at the caret serves.
              if (!charinfo2(num__max(caret - 1, 1), linespacing, before)) before = ci;
              const int32_t h = num__max(before.height, 1);
              const int32_t ty = y + base - before.capheight;
              fd__drawhighlight(drawn, area__make(cx, ty, cx + caretwidth() - 1, ty + h - 1));
              fontnow = -1;
            }
          }
        }
        x += ci.width;
      }
    }
  }
  caretdrawn = caretpainted;
  return true;
}

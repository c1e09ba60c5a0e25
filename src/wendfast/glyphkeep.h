// A keeper of finished glyph draws. A text painted again and again at the same place over the same
// pixels (a running time read-out) draws the same glyphs each time; the keeper remembers, for each
// glyph it saw drawn whole inside the clip, the pixels under it before and after the draw, and the
// next draw of that glyph at that place, in that colour, feather and opacity, over the same pixels
// copies the after-pixels instead of walking the glyph's runs again.
//
// A glyph's draw changes each pixel from that pixel's value alone, so an equal before-picture gives
// an equal after-picture: the keeper compares the pixels every time and never needs to be told that
// a scheme, a scale or a layout changed. Glyphs are known by their font's serial (which changes with
// every new setting of the font) and code. A draw the clip cuts, or one through a mask, is drawn as
// always and not kept.
//
// The keeper is used by the glyph draws of the context it is set on; a control that repaints the
// same text often owns one and sets it around that text's draw.
#pragma once
#include <cstdint>

struct trledest;
struct trleplace;
struct trleresult;
class trleimage;

class tglyphkeep;

// Which glyph an RLE8 image is: its font (only its address is used), the font's serial and the code.
struct tglyphid {
  const void* font = nullptr;
  uint64_t serial = 0;
  int32_t code = 0;
};

tglyphkeep* fd__newglyphkeep();
void fd__freeglyphkeep(tglyphkeep*& keep);
// Forgets every kept draw.
void fd__clearglyphkeep(tglyphkeep* keep);
// Bytes of pixels kept, and draws served from the keeper since it was made.
int64_t fd__glyphkeepbytes(const tglyphkeep* keep);
int64_t fd__glyphkeephits(const tglyphkeep* keep);
// Sets the keeper the current context's glyph draws use (nullptr: none) and answers the one it
// replaces.
tglyphkeep* fd__useglyphkeep(tglyphkeep* keep);

// The draw of a glyph through a keeper: as fd__rledraw (rledraw.h), with the kept after-pixels
// copied when the keeper saw this draw over the same pixels.
trleresult fd__glyphkeepdraw(tglyphkeep* keep, const tglyphid& id, const trleimage* image, const trledest& dest,
                             const trleplace& place);

// Text measure and output in a device context, and picture sizing; see imgtext.h.
#include "wendimg/imgtext.h"

#include <algorithm>
#include <limits>

#include "wendroot/num.h"
#include "wendwin/wrappers_gdi32.h"

namespace {

// The count a GDI text call takes: the text's length, capped at the largest int.
int32_t textcount(const std::string& text) {
  return static_cast<int32_t>(std::min<size_t>(text.size(), size_t(std::numeric_limits<int32_t>::max())));
}

// The sizing routines below pass each picture side through here first, so no division by a side
// can meet a zero.
int32_t atleast1(int32_t v) { return v < 1 ? 1 : v; }

// max(round(scale x side), 1), rounded half to even and saturated at the 32-bit range.
int32_t scaled(long double scale, int32_t side) { return atleast1(num__roundtoint(scale * side)); }

}  // namespace

void img__textextent(HDC dc, const std::string& text, SIZE& size) {
  // The zeros go in first and the measured size is copied only after a successful call, so an
  // early exit, a failed measurement or an exception leaves (0, 0).
  size.cx = 0;
  size.cy = 0;
  if (!dc) return;
  try {
    SIZE got{};
    if (win____GetTextExtentPointA(dc, text.data(), textcount(text), &got)) size = got;
  } catch (...) {
  }
}

bool img__textout(HDC dc, bool transparent, const RECT& cliprect, int32_t x, int32_t y, const std::string& text) {
  if (!dc) return false;
  try {
    const UINT options = transparent ? ETO_CLIPPED : (ETO_CLIPPED | ETO_OPAQUE);
    RECT clip = cliprect;
    win____ExtTextOutA(dc, x, y, options, &clip, text.data(), static_cast<UINT>(textcount(text)), nullptr);
  } catch (...) {
  }
  return true;
}

// Fits the width first, then tests the height that this step may already have reduced. A 400x200
// picture in a 100x40 box becomes 100x50, then 80x40.
void img__fitsize(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                  int32_t& outheight) {
  int32_t w = atleast1(width);
  int32_t h = atleast1(height);
  if (boxwidth < w) {
    h = scaled(static_cast<long double>(boxwidth) / w, h);
    w = boxwidth;
  }
  if (boxheight < h) {
    w = scaled(static_cast<long double>(boxheight) / h, w);
    h = boxheight;
  }
  // A box side of 0 or less may have been copied into w or h by now, so both are raised to 1 here.
  outwidth = atleast1(w);
  outheight = atleast1(h);
}

void img__scaletofit(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                     int32_t& outheight) {
  const int32_t w = atleast1(width);
  const int32_t h = atleast1(height);
  long double sx = static_cast<long double>(boxwidth) / w;
  long double sy = static_cast<long double>(boxheight) / h;
  // A scale from an empty box side would drag the minimum to zero or below, so it is replaced
  // before the two are compared. A 100x100 picture in a 200x50 box has scales 2 and 0.5 and
  // becomes 50x50.
  if (sx <= 0) sx = 1;
  if (sy <= 0) sy = 1;
  const long double s = std::min(sx, sy);
  outwidth = scaled(s, w);
  outheight = scaled(s, h);
}

void img__scaletofill(int32_t boxwidth, int32_t boxheight, int32_t width, int32_t height, int32_t& outwidth,
                      int32_t& outheight) {
  const int32_t w = atleast1(width);
  const int32_t h = atleast1(height);
  // The larger scale wins, so one side may overhang the box: 100x100 into 200x50 gives 200x200.
  const long double s =
      std::max(static_cast<long double>(atleast1(boxwidth)) / w, static_cast<long double>(atleast1(boxheight)) / h);
  outwidth = scaled(s, w);
  outheight = scaled(s, h);
}

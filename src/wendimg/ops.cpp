// Image operations: fills, checkerboard, mirroring, rotation, depth choice, colour keys, palette
// extraction, the feather ramp and colour counting.
#include "wendimg/ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "wendimg/access.h"
#include "wendroot/num.h"

namespace {

uint8_t clampbyte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// A colour number carries red in its lowest byte, then green, then blue, so 255 is pure red. Pixel
// memory runs the other way, blue first.
uint8_t redof(int32_t c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t greenof(int32_t c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t blueof(int32_t c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
uint8_t max3(uint8_t a, uint8_t b, uint8_t c) { return std::max(a, std::max(b, c)); }
// Keeps the top 5 bits of each channel, red lowest, and leaves bit 15 at zero. Blue 255 alone
// gives 31 x 1024 = 31744.
uint16_t pack16(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
}

// The area's edges clamped into the image; false when the area is invalid or wholly outside.
bool cliparea(int32_t w, int32_t h, const tarea& a, tarea& out) {
  // Edges are inclusive, so left equal to right is one column. The outside test must come before
  // clamping, which would otherwise pull a distant area onto the image's border. In a width of 10,
  // columns -5 to 3 become 0 to 3.
  if (a.right < a.left || a.bottom < a.top) return false;
  if (a.right < 0 || a.bottom < 0 || a.left >= w || a.top >= h) return false;
  out = area__make(std::clamp(a.left, 0, w - 1), std::clamp(a.top, 0, h - 1), std::clamp(a.right, 0, w - 1),
                   std::clamp(a.bottom, 0, h - 1));
  return true;
}

// Blue, green, red of a pixel of an 8-, 24- or 32-bit row.
void bgrat(const uint8_t* row, int32_t bits, int32_t x, uint8_t& b, uint8_t& g, uint8_t& r) {
  if (bits == 8) {
    b = g = r = row[x];
  } else {
    const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    b = p[0];
    g = p[1];
    r = p[2];
  }
}

// Leaves the fourth byte of a 32-bit pixel alone; callers that want a certain alpha write it
// themselves. An 8-bit pixel takes the brightest channel.
void setbgr(uint8_t* row, int32_t bits, int32_t x, uint8_t b, uint8_t g, uint8_t r) {
  if (bits == 8) {
    row[x] = max3(r, g, b);
  } else {
    uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
}

}  // namespace

// ---- Fills --------------------------------------------------------------------------------------------

bool img__fillcolor(tobjectex* image, int32_t colour) {
  // Equal top and bottom colours take the shortcut in mix, so the fill is exact and not subject to
  // rounding.
  return img__fillgradientrect(image, area__max(), colour, colour);
}

bool img__fillgradientrect(tobjectex* image, const tarea& area, int32_t top, int32_t bottom) {
  // With no alpha given, a coloured 32-bit pixel is still made opaque by the fill below.
  return img__fillgradient(image, area, top, bottom, rgb__none, rgb__none);
}

bool img__fillgradient(tobjectex* image, const tarea& area, int32_t top, int32_t bottom, int32_t topalpha,
                       int32_t bottomalpha) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfowide(image, bits, w, h)) return false;
    tarea a;
    if (!cliparea(w, h, area, a)) return true;
    // When just one end is given, it serves for both and the fill is flat. After this, testing top
    // alone is enough to know whether there is a colour.
    if ((top == rgb__none) != (bottom == rgb__none)) {
      if (top == rgb__none) top = bottom;
      else bottom = top;
    }
    if ((topalpha == rgb__none) != (bottomalpha == rgb__none)) {
      if (topalpha == rgb__none) topalpha = bottomalpha;
      else bottomalpha = topalpha;
    }
    const bool docolour = top != rgb__none;
    const bool doalpha = topalpha != rgb__none;
    if (!docolour && !doalpha) return true;
    // The check for rgb__none has to precede this clamp, which would turn the marker into an
    // ordinary alpha value.
    if (doalpha) {
      topalpha = std::clamp(topalpha, 0, 255);
      bottomalpha = std::clamp(bottomalpha, 0, 255);
    }
    // Only 32-bit pixels store alpha, so an alpha-only fill of another depth succeeds without
    // changing anything.
    if (!docolour && bits != 32) return true;
    const int32_t m = a.bottom - a.top + 1;
    auto mix = [](int32_t t, int32_t b, long double o) -> int32_t {
      if (t == b) return t;
      return num__roundtoint((1.0L - o) * t + o * b);
    };
    for (int32_t y = a.top; y <= a.bottom; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      // Runs from 1/m to 1: the last row has exactly the bottom colour, while the first is already
      // one step away from the top colour. Four rows from 0 to 200 get 50, 100, 150 and 200. A
      // single row takes the bottom colour.
      const long double o = static_cast<long double>(y - a.top + 1) / m;
      uint8_t r = 0, g = 0, b = 0, al = 255;
      if (docolour) {
        r = clampbyte(mix(redof(top), redof(bottom), o));
        g = clampbyte(mix(greenof(top), greenof(bottom), o));
        b = clampbyte(mix(blueof(top), blueof(bottom), o));
      }
      if (doalpha) al = clampbyte(mix(topalpha, bottomalpha, o));
      for (int32_t x = a.left; x <= a.right; ++x) {
        switch (bits) {
          case 8:
            row[x] = max3(r, g, b);
            break;
          case 16: {
            const uint16_t v = pack16(r, g, b);
            std::memcpy(row + 2 * static_cast<size_t>(x), &v, 2);
            break;
          }
          case 24:
            setbgr(row, 24, x, b, g, r);
            break;
          default: {
            uint8_t* p = row + 4 * static_cast<size_t>(x);
            if (docolour) {
              p[0] = b;
              p[1] = g;
              p[2] = r;
              p[3] = doalpha ? al : 255;
            } else {
              // Without a colour the pixel's own blue, green and red survive.
              p[3] = al;
            }
          }
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__fillrgba(tobjectex* image, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return img__fillarea(image, area__max(), r, g, b, a);
}

bool img__fillarea(tobjectex* image, const tarea& area, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfowide(image, bits, w, h)) return false;
    tarea c;
    // An area that leaves nothing to fill counts as success, the same answer img__fillgradient
    // gives.
    if (!img__cliprect(image, area, c)) return true;
    for (int32_t y = c.top; y <= c.bottom; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = c.left; x <= c.right; ++x) {
        switch (bits) {
          case 8:
            row[x] = max3(r, g, b);
            break;
          case 16:
            row[2 * x] = 0;
            row[2 * x + 1] = 0;
            break;
          case 24:
            setbgr(row, 24, x, b, g, r);
            break;
          default: {
            uint8_t* p = row + 4 * static_cast<size_t>(x);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
          }
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__alphafill(tobjectex* image, uint8_t alpha) { return img__alphafillarea(image, area__max(), alpha); }

bool img__alphafillarea(tobjectex* image, const tarea& area, uint8_t alpha) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfoany(image, bits, w, h)) return false;
    // An 8-bit image is treated as a mask whose single byte is the alpha. Other depths have
    // nothing to set and report success.
    if (bits != 8 && bits != 32) return true;
    tarea c;
    if (!img__cliprect(image, area, c)) return true;
    for (int32_t y = c.top; y <= c.bottom; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = c.left; x <= c.right; ++x) {
        if (bits == 8) row[x] = alpha;
        else row[4 * static_cast<size_t>(x) + 3] = alpha;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__checkerboard(tobjectex* image, uint8_t r, uint8_t g, uint8_t b, int32_t amount) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfoany(image, bits, w, h)) return false;
    if (bits != 8 && bits != 24 && bits != 32) return true;
    amount = std::clamp(amount, 0, 255);
    // Blends colour and grey by amount. The shift divides by 256, not 255, so results come out
    // slightly dark: amount 0 on grey 190 gives 48450 >> 8 = 189, and amount 255 on colour 255
    // gives 254.
    auto tint = [amount](int32_t c, int32_t grey) { return static_cast<uint8_t>((amount * c + (255 - amount) * grey) >> 8); };
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = 0; x < w; ++x) {
        // Squares are 7 pixels wide and high; the parity of the square's column plus row picks the
        // lighter or the darker grey.
        const int32_t grey = (((x / 7) + (y / 7)) & 1) ? 190 : 140;
        if (bits == 8) {
          row[x] = tint(r, grey);
        } else {
          setbgr(row, bits, x, tint(b, grey), tint(g, grey), tint(r, grey));
          if (bits == 32) row[4 * static_cast<size_t>(x) + 3] = 255;
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Mirroring and rotation -------------------------------------------------------------------------

namespace {

// Unlike cliparea, this never rejects an area: the right and bottom edges are clamped from the
// already clamped left and top, so at least one pixel remains. Columns 20 to 30 of a 10-wide image
// become column 9 alone, where a flip changes nothing.
bool clampflip(tobjectex* image, const tarea& area, int32_t& bytes, tarea& a) {
  int32_t bits = 0, w = 0, h = 0;
  if (!img__getinfowide(image, bits, w, h)) return false;
  bytes = bits / 8;
  a.left = std::clamp(area.left, 0, w - 1);
  a.right = std::clamp(area.right, a.left, w - 1);
  a.top = std::clamp(area.top, 0, h - 1);
  a.bottom = std::clamp(area.bottom, a.top, h - 1);
  return true;
}

}  // namespace

bool img__fliphorzarea(tobjectex* image, const tarea& area) {
  try {
    int32_t bytes = 0;
    tarea a;
    if (!clampflip(image, area, bytes, a)) return false;
    const int32_t n = a.right - a.left + 1;
    // One row's span is enough, since each row is mirrored on its own. The copy is needed because
    // the pixels are overwritten in place.
    std::vector<uint8_t> scratch(static_cast<size_t>(n) * bytes);
    for (int32_t y = a.top; y <= a.bottom; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      uint8_t* first = row + static_cast<size_t>(a.left) * bytes;
      std::memcpy(scratch.data(), first, scratch.size());
      for (int32_t i = 0; i < n; ++i)
        std::memcpy(first + static_cast<size_t>(i) * bytes, scratch.data() + static_cast<size_t>(n - 1 - i) * bytes,
                    bytes);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__flipvertarea(tobjectex* image, const tarea& area) {
  try {
    int32_t bytes = 0;
    tarea a;
    if (!clampflip(image, area, bytes, a)) return false;
    const int32_t n = a.bottom - a.top + 1;
    const size_t span = static_cast<size_t>(a.right - a.left + 1) * bytes;
    // Holds the whole area. All rows are copied before the first is written, so a missing row ends
    // the call with the image still unchanged.
    std::vector<uint8_t> scratch(span * n);
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* row = img__rowbytes(image, a.top + i);
      if (!row) return false;
      std::memcpy(scratch.data() + span * i, row + static_cast<size_t>(a.left) * bytes, span);
    }
    // Each row pointer was already checked in the loop above, so it is used directly here.
    for (int32_t i = 0; i < n; ++i)
      std::memcpy(img__rowbytes(image, a.top + i) + static_cast<size_t>(a.left) * bytes, scratch.data() + span * (n - 1 - i),
                  span);
    return true;
  } catch (...) {
    return false;
  }
}

bool img__fliphorz(tobjectex* image) { return img__fliphorzarea(image, area__max()); }
bool img__flipvert(tobjectex* image) { return img__flipvertarea(image, area__max()); }

// Snaps the angle to a quarter, half or three-quarter turn, so 45 turns as far as 90. Negative
// angles are first replaced by the clockwise turn with the same outcome, -90 by 270. Angles beyond
// 270 either way leave the image as it is and still return true.
bool img__rotate(tobjectex* image, int32_t angle) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return false;
    if (angle >= -270 && angle <= -181) angle = 90;
    else if (angle >= -180 && angle <= -91) angle = 180;
    else if (angle >= -90 && angle <= -1) angle = 270;
    int32_t turn = 0;  // 1 clockwise, 2 half, 3 counter-clockwise
    if (angle >= 0 && angle <= 90) turn = 1;
    else if (angle >= 91 && angle <= 180) turn = 2;
    else if (angle >= 181 && angle <= 270) turn = 3;
    else return true;
    const int32_t bytes = bits / 8;
    const size_t rowbytes = static_cast<size_t>(w) * bytes;
    // The pixels must be saved before the resize, as the image's rows can no longer be relied on
    // afterwards; from there on this copy is the source.
    std::vector<uint8_t> src(rowbytes * h);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      std::memcpy(src.data() + rowbytes * y, row, rowbytes);
    }
    const int32_t nw = turn == 2 ? w : h, nh = turn == 2 ? h : w;
    // Quarter turns swap the sides. Size and depth are read back because the writes below compute
    // their offsets from them, and a resize that fell short would send them outside the rows.
    if (!img__setsize(image, nw, nh) || img__width(image) != nw || img__height(image) != nh ||
        img__bits(image) != bits)
      return false;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        int32_t dx = 0, dy = 0;
        // Source pixel (0, 0) of a 3x2 image goes to column 1, row 0 for a clockwise turn, to
        // column 2, row 1 for a half turn and to column 0, row 2 for a counter-clockwise one.
        if (turn == 1) {
          dx = h - 1 - y;
          dy = x;
        } else if (turn == 2) {
          dx = w - 1 - x;
          dy = h - 1 - y;
        } else {
          dx = y;
          dy = w - 1 - x;
        }
        uint8_t* drow = img__rowbytes(image, dy);
        if (!drow) return false;
        std::memcpy(drow + static_cast<size_t>(dx) * bytes, src.data() + rowbytes * y + static_cast<size_t>(x) * bytes,
                    bytes);
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Depth choice -------------------------------------------------------------------------------------

int32_t img__tgaautobits(tobjectex* image) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return 32;
    if (bits == 8) return 8;
    bool colour = false, alpha = false;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return 32;
      for (int32_t x = 0; x < w; ++x) {
        uint8_t b = 0, g = 0, r = 0;
        bgrat(row, bits, x, b, g, r);
        if (b != g || g != r) colour = true;
        if (bits == 32 && row[4 * static_cast<size_t>(x) + 3] < 255) alpha = true;
      }
      // Transparency settles the answer at once. Colour settles it only for 24-bit images, because
      // in a 32-bit image a later row may still hold a transparent pixel.
      if (alpha) break;
      if (bits == 24 && colour) break;
    }
    return alpha ? 32 : (colour ? 24 : 8);
  } catch (...) {
    return 32;
  }
}

// ---- Colour keys --------------------------------------------------------------------------------------

bool img__keycolorbytes(tobjectex* image, int32_t key, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = g = b = 255;
  try {
    if (key == -1 || key == -2) {
      int32_t bits = 0, w = 0, h = 0;
      if (!img__getinfo(image, bits, w, h)) return false;
      const uint8_t* row = img__rowbytes(image, key == -1 ? 0 : h - 1);
      if (!row) return false;
      bgrat(row, bits, 0, b, g, r);
      return true;
    }
    r = redof(key);
    g = greenof(key);
    b = blueof(key);
    return true;
  } catch (...) {
    return false;
  }
}

int32_t img__keycolor(tobjectex* image, int32_t key) {
  uint8_t r = 255, g = 255, b = 255;
  // The result is ignored on purpose of the fallback: an unreadable image yields white.
  img__keycolorbytes(image, key, r, g, b);
  return rgb__make(r, g, b);
}

int32_t img__keycolorif(tobjectex* image, int32_t key, bool flag) {
  return flag ? img__keycolor(image, key) : rgb__none;
}

// ---- Palette extraction -------------------------------------------------------------------------------

bool img__makepalette(tobjectex* image, int32_t keycolour, int32_t wanted, int32_t unused, tcolor24* palette,
                      int32_t lastindex, int32_t& count, std::string& error) {
  return img__makepaletteex(image, 0, img__width(image), keycolour, wanted, unused, true, palette, lastindex, count,
                            error);
}

// Collects the distinct colours of a column range with the key at index 0. If they exceed wanted
// and reduce is set, it coarsens the channels in growing steps, starting over each time, until
// they fit, and then rewrites the pixels to match. Without reduce the image is not modified.
bool img__makepaletteex(tobjectex* image, int32_t firstcol, int32_t colcount, int32_t keycolour, int32_t wanted,
                        int32_t /*unused*/, bool reduce, tcolor24* palette, int32_t lastindex, int32_t& count,
                        std::string& error) {
  error = "Unexpected error";
  count = 0;
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return false;
    error = "Out of memory";
    // The palette must have lastindex + 1 entries, at least two: one for the key and one for
    // another colour.
    if (!palette || lastindex < 1) return false;
    colcount = std::clamp(colcount, 1, w);
    firstcol = std::clamp(firstcol, 0, w - 1);
    // The range is cut at the right edge: 5 columns from column 8 of a 10-wide image end at column
    // 9.
    const int32_t lastcol = std::min(firstcol + colcount - 1, w - 1);
    for (int32_t i = 0; i <= lastindex; ++i) palette[i] = tcolor24{};
    int32_t step = 1;
    // The key: the first pixel of the range on the top row when none is given.
    tcolor24 key{};
    if (keycolour == -1 || keycolour == rgb__none) {
      const uint8_t* row = img__rowbytes(image, 0);
      if (!row) return false;
      bgrat(row, bits, firstcol, key.b, key.g, key.r);
    } else {
      key.r = redof(keycolour);
      key.g = greenof(keycolour);
      key.b = blueof(keycolour);
    }
    // A near neighbour of the key, guaranteed to differ from it. Black gives (1, 1, 1). A key with
    // no channel at 0 or 255 is unchanged by the clamp, so its red is raised by one, which cannot
    // overflow from at most 254.
    tcolor24 subst{std::clamp<uint8_t>(key.b, 1, 254), std::clamp<uint8_t>(key.g, 1, 254),
                   std::clamp<uint8_t>(key.r, 1, 254)};
    auto same = [](const tcolor24& a, const tcolor24& b) { return a.b == b.b && a.g == b.g && a.r == b.r; };
    if (same(subst, key)) subst.r = static_cast<uint8_t>(subst.r + 1);
    // The lower bound of 2 guarantees that palette[1] is filled before the palette can count as
    // full.
    wanted = std::clamp(wanted, 2, lastindex + 1);
    palette[0] = key;
    // Rounds each channel down to a multiple of step, so with step 10 a value of 57 becomes 50.
    // The key passes untouched, and another colour that lands on it is moved to subst, so that
    // pixels do not turn into key pixels by rounding. The step is captured by reference and
    // follows each increase.
    auto quantise = [&](tcolor24 c) {
      if (step <= 1 || same(c, key)) return c;
      c.b = static_cast<uint8_t>((c.b / step) * step);
      c.g = static_cast<uint8_t>((c.g / step) * step);
      c.r = static_cast<uint8_t>((c.r / step) * step);
      return same(c, key) ? subst : c;
    };
    auto writepixel = [&](uint8_t* row, int32_t x, const tcolor24& c) { setbgr(row, bits, x, c.b, c.g, c.r); };
    bool restart = true;
    while (restart) {
      restart = false;
      // Each attempt begins with just the key. Entries at count and above may be left from a
      // previous attempt and carry no meaning.
      count = 1;
      bool done = false;
      for (int32_t y = 0; y < h && !done && !restart; ++y) {
        uint8_t* row = img__rowbytes(image, y);
        if (!row) return false;
        for (int32_t x = firstcol; x <= lastcol; ++x) {
          tcolor24 c;
          bgrat(row, bits, x, c.b, c.g, c.r);
          c = quantise(c);
          bool found = false;
          for (int32_t i = 0; i < count && !found; ++i) found = same(palette[i], c);
          if (found) continue;
          if (count < wanted) {
            palette[count++] = c;
            continue;
          }
          // Stops at the first colour that does not fit. The call still succeeds, with count equal
          // to wanted, so success does not mean that the palette covers the range.
          if (!reduce) {
            done = true;
            break;
          }
          // The step grows by 1 up to 31 and by 10 after that, ending at 240. Small steps first
          // keep as much colour detail as the palette size permits, at the price of rescanning
          // from the top row.
          if (step < 240) {
            step = std::min(step + (step > 30 ? 10 : 1), 240);
            restart = true;
            break;
          }
          // At step 240 a rounded channel is only 0 or 240, yet a very small palette may still
          // overflow. The surplus pixel is then overwritten instead of restarting, so the search
          // ends.
          writepixel(row, x, palette[1]);
        }
      }
    }
    // The scans judged rounded values while the pixels kept their own, so the settled step is now
    // applied to them. With step 1 nothing was rounded and the pixels already match.
    if (reduce && step >= 2) {
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img__rowbytes(image, y);
        if (!row) return false;
        for (int32_t x = firstcol; x <= lastcol; ++x) {
          tcolor24 c;
          bgrat(row, bits, x, c.b, c.g, c.r);
          writepixel(row, x, quantise(c));
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Ramp table ---------------------------------------------------------------------------------------

bool img__featherramp(int32_t* table, int32_t lastindex, int32_t count, int32_t bound1, int32_t bound2,
                      bool ascending, bool invert) {
  try {
    if (!table) return false;
    count = std::clamp(count, 0, std::max(lastindex + 1, 0));
    if (count < 2) return false;
    const int32_t low = std::min(bound1, bound2), high = std::max(bound1, bound2);
    // Held in 64 bits because bounds of opposite sign can lie further apart than 32 bits can
    // express.
    const int64_t range = static_cast<int64_t>(high) - low;
    const int32_t n = count;
    for (int32_t k = 0; k < n; ++k) {
      const long double a = img__degtorad(static_cast<long double>(k) / n * 90.0L);
      // The sine bends the index before the cosine is taken. With n = 4 and bounds 0 and 100, k =
      // 0 to 3 gives u = 100, 85, 50 and 15, so one bound is met exactly and the other only
      // approached.
      const int32_t m = num__roundtoint(std::sin(a) * (n - 1));
      const long double b = img__degtorad(static_cast<long double>(m) / n * 90.0L);
      const long double c = std::cos(b);
      const int64_t u = std::clamp<int64_t>(num__round64(c * c * range), 0, range);
      // The walk starts at the full range: without invert the high bound lands at index 0 when
      // ascending is set and at n - 1 when it is not. Setting invert measures from the high bound
      // instead, which puts the low one there.
      const int32_t idx = ascending ? k : n - 1 - k;
      const int64_t v = invert ? high - u : low + u;
      table[idx] = static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
    }
    return true;
  } catch (...) {
    return false;
  }
}

long double img__degtorad(long double degrees) { return degrees * 3.14159265358979323846264338327950288L / 180.0L; }

// ---- Colour counting ----------------------------------------------------------------------------------

int32_t img__countcolors(tobjectex* image) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return 0;
    std::vector<uint32_t> seen;
    seen.reserve(257);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return 0;
      for (int32_t x = 0; x < w; ++x) {
        uint8_t b = 0, g = 0, r = 0;
        bgrat(row, bits, x, b, g, r);
        const uint32_t c = b | (g << 8) | (r << 16);
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        if (seen.size() >= 257) return 257;
        seen.push_back(c);
      }
    }
    return static_cast<int32_t>(seen.size());
  } catch (...) {
    return 0;
  }
}

// Passes the largest area and no mask, so the whole image is counted.
int32_t img__uniquecolors(tobjectex* image) { return img__uniquecolorsarea(area__max(), image, nullptr); }

int32_t img__uniquecolorsarea(const tarea& area, tobjectex* image, tobjectex* mask) {
  return img__colorcensus(area, image, mask);
}

int32_t img__colorcensus(const tarea& area, tobjectex* image, tobjectex* mask) {
  return img__uniquecolorscore(area, image, mask);
}

// Exact count for an area, without the cap of img__countcolors: each possible 24-bit colour has
// one bit in a 2 MiB map, and the set bits are added up at the end.
int32_t img__uniquecolorscore(const tarea& area, tobjectex* image, tobjectex* mask) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return 0;
    int32_t mbits = 0, mw = 0, mh = 0;
    // A mask counts only if it covers the image in both directions, as its rows are indexed with
    // image coordinates. One that is too small or of another depth is ignored, and all pixels of
    // the area are counted.
    const bool usemask = img__getinfoany(mask, mbits, mw, mh) && (mbits == 8 || mbits == 24) && mw >= w && mh >= h;
    int32_t l = std::clamp(area.left, 0, w - 1), r = std::clamp(area.right, 0, w - 1);
    int32_t t = std::clamp(area.top, 0, h - 1), b = std::clamp(area.bottom, 0, h - 1);
    // Reversed edges are put in order. An area wholly outside is not rejected but clamped onto the
    // nearest border pixels, which are then counted.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    std::vector<uint64_t> map((1u << 24) / 64, 0);
    for (int32_t y = t; y <= b; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return 0;
      const uint8_t* mrow = usemask ? img__rowbytes(mask, y) : nullptr;
      if (usemask && !mrow) return 0;
      for (int32_t x = l; x <= r; ++x) {
        // A mask value of 0 leaves the pixel out. A 24-bit mask is judged by its third byte, the
        // red channel, alone.
        if (mrow && (mbits == 8 ? mrow[x] : mrow[3 * static_cast<size_t>(x) + 2]) == 0) continue;
        uint8_t cb = 0, cg = 0, cr = 0;
        bgrat(row, bits, x, cb, cg, cr);
        // Red 1, green 2, blue 0 gives 513, which is bit 1 of word 8.
        const uint32_t bit = cr + cg * 256u + cb * 65536u;
        map[bit >> 6] |= uint64_t(1) << (bit & 63);
      }
    }
    int64_t n = 0;
    for (uint64_t v : map) n += std::popcount(v);
    return static_cast<int32_t>(n);
  } catch (...) {
    return 0;
  }
}

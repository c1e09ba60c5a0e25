// Alpha and mask tools.
#include "wendimg/alpha.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/ops.h"
#include "wendroot/num.h"
#include "wendroot/str.h"

namespace {

// The alpha-like byte of a pixel: alpha (32), value (8), 255 (24).
uint8_t alphaat(const uint8_t* row, int32_t bits, int32_t x) {
  // Pixels are stored blue, green, red, alpha, so the alpha of pixel x is byte 4 * x + 3. The cast
  // widens x before the multiplication.
  if (bits == 32) return row[4 * static_cast<size_t>(x) + 3];
  if (bits == 8) return row[x];
  return 255;
}

// A key colour in bytes. While on is false nothing matches, so callers can test pixels without
// first asking whether a key was given.
struct tkey {
  bool on = false;
  uint8_t r = 0, g = 0, b = 0;
  bool matches(const uint8_t* row, int32_t bits, int32_t x) const {
    if (!on) return false;
    // An 8-bit pixel counts as grey, so only a key with equal channels can match: key 200,200,200
    // matches byte 200, key 200,0,0 matches nothing.
    if (bits == 8) return row[x] == r && row[x] == g && row[x] == b;
    const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
    return p[0] == b && p[1] == g && p[2] == r;
  }
};

// Resolves a key against an image; rgb__none gives no key. False when a key cannot be resolved.
bool resolvekey(tobjectex* image, int32_t key, tkey& k) {
  // Clears the previous key first, so a failed lookup leaves on false even if some colour bytes
  // were written.
  k = tkey{};
  if (key == rgb__none) return true;
  if (!img__keycolorbytes(image, key, k.r, k.g, k.b)) return false;
  k.on = true;
  return true;
}

}  // namespace

// ---- Inspection ---------------------------------------------------------------------------------------

bool img__alphacensus(tobjectex* image, bool& any0, bool& any255, bool& anypartial, int32_t& lowest,
                      int32_t& highest) {
  // The outs get their starting values before anything can fail. With no pixel read, lowest stays
  // 255 and highest 0, an inverted range.
  any0 = any255 = anypartial = false;
  lowest = 255;
  highest = 0;
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return false;
    // A 24-bit image has no alpha and counts as opaque throughout, so no row is read.
    if (bits == 24) {
      lowest = highest = 255;
      any255 = true;
      return true;
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t a = alphaat(row, bits, x);
        lowest = std::min<int32_t>(lowest, a);
        highest = std::max<int32_t>(highest, a);
        if (a == 0) any0 = true;
        else if (a == 255) any255 = true;
        else anypartial = true;
      }
      // Once 0, 255 and a value between have been seen, lowest is already 0 and highest 255, so
      // further rows cannot change any out.
      if (any0 && any255 && anypartial) break;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__alpharange(tobjectex* image, int32_t& lowest, int32_t& highest) {
  bool a = false, b = false, c = false;
  return img__alphacensus(image, a, b, c, lowest, highest);
}

// An image that cannot be read also answers true. A 24-bit image answers false, since its highest
// value is reported as 255.
bool img__fullytransparent(tobjectex* image) {
  int32_t lo = 0, hi = 0;
  return !img__alpharange(image, lo, hi) || hi < 1;
}

// True when a 32-bit image has at least one alpha below 255; other depths give false. only0or255
// turns false only at a partial alpha, so it is also true for an opaque image and after a failure.
// Read it together with the result.
bool img__transparencyinfo(tobjectex* image, bool& only0or255) {
  only0or255 = true;
  try {
    int32_t w = 0, h = 0;
    if (!img__getinfo32(image, w, h)) return false;
    bool any = false;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return any;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t a = row[4 * static_cast<size_t>(x) + 3];
        if (a < 255) any = true;
        // A partial alpha settles both answers at once, so the scan ends here. A 0 settles only
        // the result, and the scan must go on.
        if (a >= 1 && a <= 254) {
          only0or255 = false;
          return true;
        }
      }
    }
    return any;
  } catch (...) {
    return false;
  }
}

bool img__hastransparency(tobjectex* image) {
  bool flag = false;
  return img__transparencyinfo(image, flag);
}

// Counts the distinct alpha values of a 32-bit image or byte values of an 8-bit one, at most 256.
// A 0 means a 24-bit image or a failure.
int32_t img__alphalevels(tobjectex* image) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h) || bits == 24) return 0;
    bool seen[256] = {};
    int32_t n = 0;
    // With all 256 values seen the count cannot grow, so the remaining rows are skipped.
    for (int32_t y = 0; y < h && n < 256; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return 0;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t a = alphaat(row, bits, x);
        if (!seen[a]) {
          seen[a] = true;
          ++n;
        }
      }
    }
    return n;
  } catch (...) {
    return 0;
  }
}

// ---- Setting ------------------------------------------------------------------------------------------

namespace {

// Applies f to every alpha-like byte of an 8- or 32-bit image; 24-bit images are left alone.
template <class F>
bool eachalpha(tobjectex* image, F f) {
  int32_t bits = 0, w = 0, h = 0;
  if (!img__getinfo(image, bits, w, h)) return false;
  if (bits == 24) return true;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = img__rowbytes(image, y);
    if (!row) return false;
    for (int32_t x = 0; x < w; ++x) {
      // A reference into the row, so the assignment below writes the image itself. At 8 bits that
      // byte is the whole pixel, so the visible value changes too.
      uint8_t& a = bits == 32 ? row[4 * static_cast<size_t>(x) + 3] : row[x];
      a = f(a);
    }
  }
  return true;
}

}  // namespace

bool img__setalpha(tobjectex* image, int32_t value) {
  try {
    const uint8_t v = static_cast<uint8_t>(std::clamp(value, 0, 255));
    return eachalpha(image, [v](uint8_t) { return v; });
  } catch (...) {
    return false;
  }
}

// Values below the threshold become 0, the others 255: with 128, 127 gives 0 and 128 gives 255. A
// threshold of 0 or less makes everything 255, one above 255 makes everything 0.
bool img__alphathreshold(tobjectex* image, int32_t threshold) {
  try {
    return eachalpha(image, [threshold](uint8_t a) { return static_cast<uint8_t>(a < threshold ? 0 : 255); });
  } catch (...) {
    return false;
  }
}

// Sets the alpha of key-coloured pixels in a 32-bit image. count covers only pixels whose alpha
// really changed, so a second identical call returns false with count 0, just as a failure does.
bool img__setkeyalpha(tobjectex* image, int32_t key, int32_t alpha, int32_t& count) {
  count = 0;
  try {
    int32_t w = 0, h = 0;
    tkey k;
    // Unlike the routines that accept rgb__none as "no key", this one needs a real key and refuses
    // without it.
    if (!img__getinfo32(image, w, h) || !resolvekey(image, key, k) || !k.on) return false;
    const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return count > 0;
      for (int32_t x = 0; x < w; ++x)
        if (k.matches(row, 32, x) && row[4 * static_cast<size_t>(x) + 3] != a) {
          row[4 * static_cast<size_t>(x) + 3] = a;
          ++count;
        }
    }
    return count > 0;
  } catch (...) {
    return false;
  }
}

bool img__clearkeyalpha(tobjectex* image, int32_t key) {
  int32_t count = 0;
  return img__setkeyalpha(image, key, 0, count);
}

bool img__clearkeyalphacount(tobjectex* image, int32_t key, int32_t& count) {
  return img__setkeyalpha(image, key, 0, count);
}

bool img__alphafromkey(tobjectex* image, int32_t key) { return img__alphafromkeyarea(image, area__max(), key); }

// Inside the area, key pixels get 0 and the others 255, replacing earlier alpha. With rgb__none
// everything there becomes 255. An area that misses the image succeeds and changes nothing.
bool img__alphafromkeyarea(tobjectex* image, const tarea& area, int32_t key) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    tkey k;
    if (!img__getinfo(image, bits, w, h) || !resolvekey(image, key, k)) return false;
    if (bits == 24) return true;
    tarea c;
    if (!img__cliprect(image, area, c)) return true;
    // An 8-bit image is compared with the key's brightest channel, the same reduction
    // img__putpixel uses when it stores a colour in 8 bits. Key 200,40,0 therefore matches byte
    // 200.
    const uint8_t bright = std::max(k.r, std::max(k.g, k.b));
    for (int32_t y = c.top; y <= c.bottom; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = c.left; x <= c.right; ++x) {
        if (bits == 32) row[4 * static_cast<size_t>(x) + 3] = k.matches(row, 32, x) ? 0 : 255;
        else row[x] = (k.on && row[x] == bright) ? 0 : 255;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Copying and packing ------------------------------------------------------------------------------

bool img__copyalpha(tobjectex* source, tobjectex* dest) { return img__copyalphaex(source, dest, rgb__none, rgb__none); }

// Writes the source's alpha into the destination, which may be larger; pixels beyond the source's
// size keep theirs. fixedalpha, unless rgb__none, replaces the alpha taken from 32- and 8-bit
// sources, while key pixels still get 0.
bool img__copyalphaex(tobjectex* source, tobjectex* dest, int32_t key, int32_t fixedalpha) {
  try {
    int32_t sb = 0, sw = 0, sh = 0, db = 0, dw = 0, dh = 0;
    if (!img__getinfo(source, sb, sw, sh) || !img__getinfo(dest, db, dw, dh)) return false;
    if (dw < sw || dh < sh) return false;
    tkey k;
    if (!resolvekey(source, key, k)) return false;
    // -1 stands for "no fixed alpha", so any negative argument also means that the source's own
    // values are used.
    int32_t fixed = fixedalpha == rgb__none ? -1 : std::clamp(fixedalpha, -1, 255);
    // A 24-bit destination has nowhere to store alpha. This counts as success, but only after the
    // size and key checks have passed.
    if (db == 24) return true;
    for (int32_t y = 0; y < sh; ++y) {
      const uint8_t* s = img__rowbytes(source, y);
      uint8_t* d = img__rowbytes(dest, y);
      if (!s || !d) return false;
      for (int32_t x = 0; x < sw; ++x) {
        uint8_t v = 0;
        if (sb == 32) {
          v = k.matches(s, 32, x) ? 0 : (fixed >= 0 ? static_cast<uint8_t>(fixed) : s[4 * static_cast<size_t>(x) + 3]);
        } else if (sb == 24) {
          v = k.matches(s, 24, x) ? 0 : 255;
        } else if (db == 32) {
          // An 8-bit source acts as a plain mask without colours, so the key is compared with the
          // destination's pixels. Their colour bytes are not altered here, only the alpha.
          v = k.matches(d, 32, x) ? 0 : (fixed >= 0 ? static_cast<uint8_t>(fixed) : s[x]);
        } else {
          v = fixed >= 0 ? static_cast<uint8_t>(fixed) : s[x];
        }
        if (db == 32) d[4 * static_cast<size_t>(x) + 3] = v;
        else d[x] = v;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__alphapack(tobjectex* image, tstrvar buffer) { return img__alphapackex(image, buffer, rgb__none); }

// Replaces the buffer's contents with one byte per pixel, row after row without padding, the
// layout img__alphaunpackex reads back. Key pixels of 24- and 32-bit images are packed as 0.
bool img__alphapackex(tobjectex* image, tstrvar buffer, int32_t key) {
  bool result = false;
  str__hold(buffer);
  try {
    int32_t bits = 0, w = 0, h = 0;
    tkey k;
    if (buffer.valid() && img__getinfo(image, bits, w, h) && resolvekey(image, key, k)) {
      // Everything is gathered here first, so a missing row leaves the buffer's old contents in
      // place. Widening w before multiplying keeps the size out of 32-bit arithmetic.
      std::vector<uint8_t> out(static_cast<size_t>(w) * h);
      result = true;
      for (int32_t y = 0; y < h && result; ++y) {
        const uint8_t* row = img__rowbytes(image, y);
        if (!row) {
          result = false;
          break;
        }
        for (int32_t x = 0; x < w; ++x) {
          uint8_t v = 255;
          if (bits != 8 && k.matches(row, bits, x)) v = 0;
          else if (bits == 32) v = row[4 * static_cast<size_t>(x) + 3];
          out[static_cast<size_t>(y) * w + x] = v;
        }
      }
      result = result && str__clear(buffer) && str__addbuf(buffer, out.data(), static_cast<int64_t>(out.size()));
    }
  } catch (...) {
    result = false;
  }
  // Stands after the catch so that the hold taken at the top is released on the failure paths as
  // well.
  str__release(buffer);
  return result;
}

bool img__alphaunpack(tobjectex* image, tstrvar buffer) { return img__alphaunpackex(image, buffer, 0, false); }

// Without all, only 32-bit images are written and other depths succeed unchanged. With all, a
// 24-bit pixel takes the byte in its three channels and an 8-bit pixel takes it as its value.
bool img__alphaunpackex(tobjectex* image, tstrvar buffer, uint8_t def, bool all) {
  bool result = false;
  str__hold(buffer);
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (buffer.valid() && img__getinfo(image, bits, w, h)) {
      const std::string bytes = str__text(buffer);
      result = true;
      if (bits == 32 || all) {
        for (int32_t y = 0; y < h; ++y) {
          uint8_t* row = img__rowbytes(image, y);
          if (!row) {
            result = false;
            break;
          }
          for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            // In an image 4 wide, pixel x = 1, y = 2 reads byte 9. Pixels past the end of a short
            // buffer take def; surplus bytes are ignored.
            const uint8_t v = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : def;
            if (bits == 32) {
              row[4 * x + 3] = v;
            } else if (bits == 24) {
              row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            } else {
              row[x] = v;
            }
          }
        }
      }
    }
  } catch (...) {
    result = false;
  }
  str__release(buffer);
  return result;
}

// ---- Masks --------------------------------------------------------------------------------------------

bool img__maskring(int32_t* mask, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, int32_t value) {
  // Edges are inclusive. An inverted rectangle draws nothing, which img__makemaskex relies on when
  // its insets pass the middle: width 5 inset by 3 gives left 3, right 1.
  if (!mask || width < 1 || height < 1 || left > right || top > bottom) return false;
  // Kept within 1..254 so that a ring is never mistaken for fully clear or fully solid.
  value = std::clamp(value, 1, 254);
  auto put = [&](int32_t x, int32_t y) {
    // Points off the mask are skipped one by one, so a rectangle may hang over the edges.
    if (x >= 0 && y >= 0 && x < width && y < height) mask[static_cast<size_t>(y) * width + x] = value;
  };
  for (int32_t x = left; x <= right; ++x) {
    put(x, top);
    put(x, bottom);
  }
  for (int32_t y = top; y <= bottom; ++y) {
    put(left, y);
    put(right, y);
  }
  return true;
}

bool img__makemask(tobjectex* image, tobjectex* mask, int32_t level, int32_t key, int32_t& keycolour) {
  return img__makemaskex(image, mask, level, key, false, keycolour);
}

// Level -1 copies the image's alpha-like bytes, 0 gives a hard mask, 1 and 2 use fixed edge
// values, and 3 to 100 feather by distance. Edges are measured from key pixels when a key is
// given, otherwise from the image's outline. Levels above 0 are smoothed afterwards.
bool img__makemaskex(tobjectex* image, tobjectex* mask, int32_t level, int32_t key, bool border,
                     int32_t& keycolour) {
  keycolour = rgb__none;
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h)) return false;
    int32_t mb = 0, mw = 0, mh = 0;
    if (!img__getinfo(mask, mb, mw, mh)) {
      // With a nil mask, a 32-bit image receives the mask in its own alpha channel.
      if (mask == nullptr && bits == 32) {
        mask = image;
        mb = 32;
        mw = w;
        mh = h;
      } else {
        return false;
      }
    }
    if (mw < w || mh < h) return false;
    if (mb == 24) return true;
    const bool haskey = key != rgb__none;
    level = std::clamp(level, -1, 100);
    // A key asks for a mask built from colour, so "copy the alpha" turns into a hard key mask.
    if (haskey && level == -1) level = 0;
    tkey k;
    if (haskey) {
      if (!resolvekey(image, key, k)) return false;
      keycolour = rgb__make(k.r, k.g, k.b);
    }
    std::vector<int32_t> ramp(256, 0);
    if (level > 0) img__featherramp(ramp.data(), 255, 256, 0, 255, false, false);

    // The mask values, computed in full before the mask is written (the mask may be the image).
    std::vector<int32_t> m(static_cast<size_t>(w) * h, 255);
    auto at = [&](int32_t x, int32_t y) -> int32_t& { return m[static_cast<size_t>(y) * w + x]; };

    if (level == -1) {
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = img__rowbytes(image, y);
        if (!row) return false;
        for (int32_t x = 0; x < w; ++x) at(x, y) = alphaat(row, bits, x);
      }
    } else if (haskey) {
      // Key matches are worked out once, because the feathering below looks up many neighbours for
      // each pixel.
      std::vector<uint8_t> iskey(static_cast<size_t>(w) * h, 0);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = img__rowbytes(image, y);
        if (!row) return false;
        for (int32_t x = 0; x < w; ++x) {
          // An 8-bit image is compared with the key's red byte.
          iskey[static_cast<size_t>(y) * w + x] = bits == 8 ? row[x] == k.r : k.matches(row, bits, x);
        }
      }
      auto keyat = [&](int32_t x, int32_t y) {
        // Positions outside the image are never key. With border set, the outermost pixels count
        // as key for their neighbours but are not set to 0 themselves.
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        if (iskey[static_cast<size_t>(y) * w + x]) return true;
        return border && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
      };
      auto edgedist = [&](int32_t x, int32_t y) { return std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)); };
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          int32_t v = 255;
          if (iskey[static_cast<size_t>(y) * w + x]) {
            v = 0;
          } else if (level == 1 || level == 2) {
            const bool near = keyat(x - 1, y) || keyat(x + 1, y) || keyat(x, y - 1) || keyat(x, y + 1) ||
                              (border && edgedist(x, y) == 0);
            if (near) {
              v = level == 1 ? 110 : 30;
            } else if (level == 2 && (keyat(x - 2, y) || keyat(x + 2, y) || keyat(x, y - 2) || keyat(x, y + 2) ||
                                      keyat(x - 1, y - 1) || keyat(x + 1, y - 1) || keyat(x - 1, y + 1) ||
                                      keyat(x + 1, y + 1) || (border && edgedist(x, y) <= 2))) {
              v = 110;
            }
          } else if (level >= 3) {
            // level + 1 means no key pixel within reach. The search covers a square of level
            // pixels each way and stops at distance 1, since nothing can be nearer.
            int32_t d = level + 1;
            for (int32_t dy = -level; dy <= level && d > 1; ++dy)
              for (int32_t dx = -level; dx <= level && d > 1; ++dx) {
                if ((dx == 0 && dy == 0) || !keyat(x + dx, y + dy)) continue;
                // The distance is cut to a whole number: an offset of 1,2 gives 2. At level 3 the
                // corner offset 3,3 gives 4, which equals the starting value and so counts as out
                // of reach.
                const int32_t e = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
                d = std::min(d, e);
              }
            // The distance is scaled to a ramp index: at level 4, distance 2 gives 2 / 5 * 255 =
            // 102. The clamp to 1..254 matters because smoothing skips pixels of value 0. Pixels
            // out of reach stay 255.
            if (d < level + 1)
              v = std::clamp(ramp[std::clamp(num__roundtoint(static_cast<long double>(d) / (level + 1) * 255), 0, 255)],
                             1, 254);
          }
          at(x, y) = v;
        }
    } else {
      // Edge rings: ring i is the outline of the image inset by i pixels.
      auto ring = [&](int32_t i, int32_t value) { img__maskring(m.data(), w, h, i, i, w - 1 - i, h - 1 - i, value); };
      if (level == 1) {
        ring(0, 110);
      } else if (level == 2) {
        ring(0, 30);
        ring(1, 110);
      } else if (level >= 3) {
        // Works from the outline inwards; at level 4, ring 1 reads ramp index 64 (63.75 rounded).
        // Rings that no longer fit in a small image draw nothing.
        for (int32_t i = 0; i < level; ++i)
          ring(i, ramp[std::clamp(num__roundtoint(static_cast<long double>(i) / level * 255), 0, 255)]);
      }
    }

    if (level > 0) {
      // Levels 1 to 9 take 2 passes, level 10 takes 3 and level 100 takes 21.
      const int32_t passes = std::max(level / 5, 1) + 1;
      const bool wide = level > 2;
      static const int32_t nearoffs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      static const int32_t wideoffs[8][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
      for (int32_t p = 0; p < passes; ++p) {
        // Values are replaced in place, so each pixel already sees smoothed neighbours.
        // Alternating the horizontal direction keeps the blur from leaning to one side.
        const bool forward = (p % 2) == 0;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t i = 0; i < w; ++i) {
            const int32_t x = forward ? i : w - 1 - i;
            // Clear pixels stay 0, so smoothing cannot bleed into the key area. They still count
            // in their neighbours' averages and pull those down.
            if (at(x, y) == 0) continue;
            int64_t sum = at(x, y);
            int32_t n = 1;
            auto add = [&](int32_t dx, int32_t dy) {
              const int32_t nx = x + dx, ny = y + dy;
              // Neighbours outside the image are left out of both sum and count, so borders do not
              // darken: a corner averages 3 values in the narrow pattern.
              if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
              sum += at(nx, ny);
              ++n;
            };
            for (const auto& o : nearoffs) add(o[0], o[1]);
            if (wide)
              for (const auto& o : wideoffs) add(o[0], o[1]);
            // In the narrow pattern, 255 with neighbours 110, 255, 255 and 255 becomes 1130 / 5 =
            // 226.
            at(x, y) = num__roundtoint(static_cast<long double>(sum) / n);
          }
      }
    }

    if (level == -1 && mask == image) return true;  // a 32-bit image's alpha is already its mask
    // Only the image's width and height are written, so a larger mask keeps its remaining pixels.
    // A 32-bit mask changes in its alpha only.
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = img__rowbytes(mask, y);
      if (!row) return false;
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t v = static_cast<uint8_t>(std::clamp(at(x, y), 0, 255));
        if (mb == 32) row[4 * static_cast<size_t>(x) + 3] = v;
        else row[x] = v;
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

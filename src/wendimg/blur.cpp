// Blur and soften; see blur.h.
#include "wendimg/blur.h"

#include <algorithm>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/ops.h"

namespace {

// Softens an area of an image in place by averaging each pixel with nearby ones. The shorter entry
// points fill in defaults and hand on until img__blurarea does the work: it gathers the row
// pointers, clamps the area, resolves the key colour and then walks the pixels. neighboursof turns
// the neighbourhood code into offsets, which the inner loop adds to each pixel's position. One
// test, counts, decides both which pixels are rewritten and which are sampled.
struct toffset {
  int32_t dx, dy;
};

// Neighbours sampled besides the pixel itself.
std::vector<toffset> neighboursof(int32_t neighbourhood) {
  // Code 0 gives 4 offsets, 1 and -1 give 8, and 2 gives 12, so a channel sum reaches at most 13 x
  // 255 = 3315.
  std::vector<toffset> list = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  if (neighbourhood == -1 || neighbourhood == 2) list.insert(list.end(), {{-2, 0}, {2, 0}, {0, -2}, {0, 2}});
  if (neighbourhood > 0) list.insert(list.end(), {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}});
  return list;
}

}  // namespace

bool img__blurarea(tobjectex* image, const tarea& area, bool wrap, int32_t strength, int32_t key,
                   int32_t neighbourhood) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h) || w < 1 || h < 1) return false;
    std::vector<uint8_t*> rows(size_t(h), nullptr);
    for (int32_t y = 0; y < h; ++y) {
      tcolor24* r24 = nullptr;
      tcolor32* r32 = nullptr;
      if (!img__rowptrs(image, y, rows[size_t(y)], r24, r32)) return false;
    }
    const int32_t left = std::clamp(area.left, 0, w - 1);
    const int32_t right = std::clamp(area.right, left, w - 1);
    const int32_t top = std::clamp(area.top, 0, h - 1);
    const int32_t bottom = std::clamp(area.bottom, top, h - 1);
    const int32_t areaw = right - left + 1;
    const int32_t areah = bottom - top + 1;
    const int32_t s = std::clamp(strength, 0, 255);

    const bool haskey = key != rgb__none;
    uint8_t kr = 0, kg = 0, kb = 0;
    if (key == -1) {
      if (!img__keycolorbytes(image, -1, kr, kg, kb)) return false;
    } else if (haskey) {
      kr = uint8_t(key & 255);
      kg = uint8_t((key >> 8) & 255);
      kb = uint8_t((key >> 16) & 255);
    }
    // Red 0 goes up to 1 because 0 - 1 would wrap to 255 in a byte.
    const uint8_t subred = kr == 0 ? 1 : uint8_t(kr - 1);

    const int32_t bpp = bits / 8;
    const int32_t channels = bpp;  // 8 bits: one byte; 24: b, g, r; 32: b, g, r, a
    auto iskey = [&](const uint8_t* p) {
      if (!haskey) return false;
      if (bits == 8) return p[0] == kr;
      return p[0] == kb && p[1] == kg && p[2] == kr;
    };
    auto counts = [&](const uint8_t* p) { return !(bits == 32 && p[3] == 0) && !iskey(p); };
    const std::vector<toffset> around = neighboursof(neighbourhood);

    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) {
        uint8_t* px = rows[size_t(y)] + size_t(x) * size_t(bpp);
        if (!counts(px)) continue;
        int32_t sum[4] = {0, 0, 0, 0};
        for (int32_t c = 0; c < channels; ++c) sum[c] = px[c];
        // The pixel itself is already in the sum, so n is at least 1 and the division below cannot
        // be by zero.
        int32_t n = 1;
        for (const toffset& o : around) {
          int32_t nx = x + o.dx, ny = y + o.dy;
          // One shift by the area's size is made, not a full modulo: in an area one pixel wide, an
          // offset of -2 is still outside afterwards and the range test below drops it.
          if (wrap) {
            if (nx < left) nx += areaw;
            else if (nx > right) nx -= areaw;
            if (ny < top) ny += areah;
            else if (ny > bottom) ny -= areah;
          }
          if (nx < left || nx > right || ny < top || ny > bottom) continue;
          const uint8_t* q = rows[size_t(ny)] + size_t(nx) * size_t(bpp);
          if (!counts(q)) continue;
          for (int32_t c = 0; c < channels; ++c) sum[c] += q[c];
          ++n;
        }
        uint8_t out[4] = {0, 0, 0, 0};
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t average = sum[c] / n;
          // With old value 100, average 60 and s = 128 the index is 100 x 127 + 60 x 128 = 20380,
          // which div 255 makes 79. The index stays within 0..65025.
          out[c] = s == 255 ? uint8_t(average) : img__div255[px[c] * (255 - s) + average * s];
        }
        if (iskey(out)) {
          if (bits == 8) out[0] = subred;
          else out[2] = subred;
        }
        for (int32_t c = 0; c < channels; ++c) px[c] = out[c];
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool img__blurex(tobjectex* image, const tarea& area, bool wrap, int32_t strength, int32_t key) {
  return img__blurarea(image, area, wrap, strength, key, -1);
}

bool img__blurwith(tobjectex* image, bool wrap, int32_t strength, int32_t key) {
  return img__blurex(image, area__max(), wrap, strength, key);
}

bool img__blur(tobjectex* image) { return img__blurwith(image, false, 255, rgb__none); }

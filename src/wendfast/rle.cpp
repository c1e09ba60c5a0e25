// Run-length images: the shared stream frame, the encoders and the renderers; see rle.h.
#include "wendfast/rle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendfast/context.h"
#include "wendimg/access.h"
#include "wendimg/colours.h"
#include "wendimg/image.h"
#include "wendimg/ops.h"
#include "wendroot/fdbuffers.h"
#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {

// ---- Encoding frame -------------------------------------------------------------------------------

// The clamped area of a source image and its rows.
struct tsource {
  int32_t bits = 0;
  int32_t width = 0, height = 0;
  tarea a{};
  std::vector<uint8_t*> rows;  // rows[y - a.top]

  const uint8_t* px(int32_t x, int32_t y) const { return rows[size_t(y - a.top)] + int64_t(x) * (bits / 8); }
  bool inside(int32_t x, int32_t y) const { return x >= a.left && x <= a.right && y >= a.top && y <= a.bottom; }
};

bool opensource(tobjectex* image, tarea area, tsource& s) {
  int32_t b = 0, w = 0, h = 0;
  if (!img__getinfo(image, b, w, h)) return false;
  timagebase* im = img__asimage(image);
  if (!im) return false;
  s.bits = b;
  s.width = w;
  s.height = h;
  area.left = std::clamp(area.left, 0, w - 1);
  area.right = std::clamp(area.right, area.left, w - 1);
  area.top = std::clamp(area.top, 0, h - 1);
  area.bottom = std::clamp(area.bottom, area.top, h - 1);
  s.a = area;
  s.rows.resize(size_t(area.bottom - area.top + 1));
  for (int32_t y = area.top; y <= area.bottom; ++y) {
    uint8_t* r = im->rowat(y);
    if (!r) return false;
    s.rows[size_t(y - area.top)] = r;
  }
  return true;
}

// Writes runs of equal values: (value bytes, count - 1), at most 256 pixels a run.
class trunwriter {
 public:
  explicit trunwriter(int32_t valuebytes) : n_(valuebytes) {}
  void put(const uint8_t* v) {
    if (count_ > 0 && std::memcmp(v, cur_, size_t(n_)) == 0) {
      if (++count_ == 256) {
        emit();
        count_ = 0;
      }
      return;
    }
    if (count_ > 0) emit();
    std::memcpy(cur_, v, size_t(n_));
    count_ = 1;
  }
  void finish() {
    if (count_ > 0) emit();
    count_ = 0;
  }
  const std::string& bytes() const { return out_; }

 private:
  void emit() {
    out_.append(reinterpret_cast<const char*>(cur_), size_t(n_));
    out_.push_back(static_cast<char>(count_ - 1));
  }
  int32_t n_;
  uint8_t cur_[4] = {0, 0, 0, 0};
  int32_t count_ = 0;
  std::string out_;
};

// Ends an encoding: the size and ink depth (deepest inked row, absolute) into the header, then the
// runs. A stream that could not take its header or its runs (memory ran out) is no image: it is left
// empty and invalid, never a header that claims pixels it does not hold.
void endframe(trleimage& o, const tsource& s, int32_t deepest, const void* runs, int64_t length) {
  const int32_t ml = int32_t(std::strlen(o.magic()));
  o.width = s.a.right - s.a.left + 1;
  o.height = s.a.bottom - s.a.top + 1;
  o.extra = deepest - s.a.top + 1;
  if (o.stream->len64() != o.headersize() || !o.stream->writeint(o.width, ml + 4) ||
      !o.stream->writeint(o.height, ml + 8) || !o.stream->writeint(o.extra, ml + 12) ||
      !o.stream->addbuf(runs, length))
    o.clear();
}

// The frame every encoder shares. value(source, x, y, out) writes the pixel's value bytes and tells
// whether the pixel is ink (for the ink depth).
template <class F>
void encodeframe(trleimage& o, tobjectex* image, tarea area, bool trackink, int64_t smallslack, int64_t bigslack,
                 F value) {
  o.clear();
  tsource s;
  if (!o.stream || !opensource(image, area, s)) return;
  o.stream->setslack(s.width >= 40 || s.height >= 40 ? bigslack : smallslack);
  const int32_t unit = o.unitsize();
  trunwriter w(unit - 1);
  int32_t deepest = 0;
  uint8_t v[4];
  for (int32_t y = s.a.top; y <= s.a.bottom; ++y) {
    bool rowink = false;
    for (int32_t x = s.a.left; x <= s.a.right; ++x) {
      v[0] = v[1] = v[2] = v[3] = 0;
      rowink |= value(s, x, y, v);
      w.put(v);
    }
    if (trackink && rowink) deepest = y;
  }
  w.finish();
  endframe(o, s, deepest, w.bytes().data(), int64_t(w.bytes().size()));
}

// Red, green and blue of a pixel as the RLE6 and RLE8 encoders see them: premultiplied by alpha on
// 32-bit pixels and inverted in dark-ink mode.
inline void channels(const tsource& s, int32_t x, int32_t y, bool dark, int32_t c[3]) {
  const uint8_t* p = s.px(x, y);
  if (s.bits == 32) {
    const int32_t a = p[3];
    for (int i = 0; i < 3; ++i) c[i] = ((dark ? 255 - p[2 - i] : p[2 - i]) * a) >> 8;
  } else if (s.bits == 24) {
    for (int i = 0; i < 3; ++i) c[i] = dark ? 255 - p[2 - i] : p[2 - i];
  } else {
    c[0] = c[1] = c[2] = dark ? 255 - p[0] : p[0];
  }
}

// Channel sums over the four direct neighbours inside the area.
inline void neighboursums(const tsource& s, int32_t x, int32_t y, bool dark, int32_t sum[3]) {
  sum[0] = sum[1] = sum[2] = 0;
  static const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
  for (int k = 0; k < 4; ++k) {
    const int32_t nx = x + dx[k], ny = y + dy[k];
    if (!s.inside(nx, ny)) continue;
    int32_t c[3];
    channels(s, nx, ny, dark, c);
    for (int i = 0; i < 3; ++i) sum[i] += c[i];
  }
}

// RLE8 halo value from the largest neighbour sum.
inline uint8_t halo8(int32_t sum) {
  if (sum <= 0) return 0;
  return static_cast<uint8_t>(sum < 1020 ? sum / 102 : 10);
}

// Only 8-, 24- and 32-bit images can be encoded.
inline bool encodable(tobjectex* image) {
  const int32_t b = img__bits(image);
  return b == 8 || b == 24 || b == 32;
}

// The RLE6 and RLE8 encoders: ink(channels, value) writes the value of a pixel with any channel
// above 0; halo(sums, value) the value of an empty one from its neighbours' channel sums.
template <class I, class H>
void encodechannels(trleimage& o, tobjectex* image, tarea area, int32_t mode, bool trackink, I ink, H halo) {
  if (!encodable(image)) return;
  const bool dark = mode == 1;
  encodeframe(o, image, area, trackink, 100, 1000, [=](const tsource& s, int32_t x, int32_t y, uint8_t* v) {
    int32_t c[3];
    channels(s, x, y, dark, c);
    if (c[0] > 0 || c[1] > 0 || c[2] > 0) {
      ink(c, v);
      return true;
    }
    int32_t sum[3];
    neighboursums(s, x, y, dark, sum);
    halo(sum, v);
    return false;
  });
}

// ---- Rendering ------------------------------------------------------------------------------------

// Sizes the target to the image and fills it with 0; false when the target is not an 8-, 24- or
// 32-bit image or cannot be sized or filled.
bool preparetarget(tobjectex* image, int32_t w, int32_t h, timagebase*& im) {
  int32_t b = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, b, iw, ih)) return false;
  if ((iw != w || ih != h) && !img__setsize(image, w, h)) return false;
  if (img__width(image) != w || img__height(image) != h) return false;
  if (!img__fillrgba(image, 0, 0, 0, 0)) return false;
  im = img__asimage(image);
  return im != nullptr;
}

// Writes one rendered pixel: 8-bit the intensity, 24-bit the colour scaled by it, 32-bit the colour
// with the intensity as alpha. Intensities above 255 keep their low byte.
inline void putrendered(uint8_t* p, int32_t bits, uint32_t pixel, int32_t intensity) {
  const uint8_t b = uint8_t(pixel), g = uint8_t(pixel >> 8), r = uint8_t(pixel >> 16);
  if (bits == 8) {
    p[0] = uint8_t(intensity);
  } else if (bits == 24) {
    p[0] = uint8_t((b * intensity) >> 8);
    p[1] = uint8_t((g * intensity) >> 8);
    p[2] = uint8_t((r * intensity) >> 8);
  } else {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = uint8_t(intensity);
  }
}

// Walks the runs over every pixel of the image. decode(unit bytes) prepares the run; paint(pixel
// pointer, target bits) writes one pixel of it. False when the stream ends before the last pixel.
template <class D, class P>
bool walkrender(const trleimage& o, timagebase* im, D decode, P paint) {
  const uint8_t* data = o.bytes();
  const int64_t len = o.length();
  const int32_t unit = o.unitsize();
  int64_t pos = o.dataoffset;
  int32_t left = 0;
  const int32_t bits = im->bits;
  const int32_t step = bits / 8;
  for (int32_t y = 0; y < o.height; ++y) {
    uint8_t* row = im->rowat(y);
    if (!row) return false;
    for (int32_t x = 0; x < o.width; ++x) {
      if (left == 0) {
        if (len - pos < unit) return false;
        decode(data + pos);
        left = data[pos + unit - 1] + 1;
        pos += unit;
      }
      --left;
      paint(row + int64_t(x) * step, bits);
    }
  }
  return true;
}

// Renders the image into a target sized to it and cleared first. False for an empty image, a
// target that cannot be prepared, a stream that ends early or any failure on the way.
template <class D, class P>
bool renderframe(const trleimage& o, tobjectex* image, D decode, P paint) {
  try {
    timagebase* im = nullptr;
    if (!o.valid() || !preparetarget(image, o.width, o.height, im)) return false;
    return walkrender(o, im, decode, paint);
  } catch (...) {
    return false;
  }
}

int64_t le32at(tstrbase* s, int64_t pos) { return s->getint(pos); }

}  // namespace

int32_t fd__featherstep(int32_t feather) {
  if (feather <= 0) return 0;
  if (feather == 1) return 4;
  if (feather == 2) return 8;
  if (feather == 3) return 11;
  return 15;
}

// ---- trleimage ------------------------------------------------------------------------------------

void trleimage::createstream(int64_t slack) {
  bits = 8;
  width = height = extra = 0;
  stream = fd__newbuffer();
  if (!stream) throw std::bad_alloc();
  stream->setslack(slack);
  clear();
}

// A run-length image bound in a context is read through what the context noted at the binding
// (size, stream): freeing, clearing or reloading it unbinds it everywhere.
void trleimage::destroy() {
  fd__forget(this);
  fd__freebuffer(stream);
  trlebase::destroy();
}

void trleimage::clear() {
  fd__forget(this);
  dataoffset = headersize();
  width = height = extra = 0;
  if (!stream) return;
  // The bare header in place: magic, header size, then width, height and extra 0. A stream that
  // cannot take it is left empty.
  const char* m = magic();
  const size_t ml = std::strlen(m);
  const int32_t hs = headersize();
  if (!stream->setlen(int64_t(ml) + 16) || stream->len64() != int64_t(ml) + 16 || !stream->pbytes()) {
    stream->clear();
    return;
  }
  uint8_t* h = stream->pbytes();
  std::memcpy(h, m, ml);
  for (size_t i = 0; i < 4; ++i) h[ml + i] = uint8_t((hs >> (8 * i)) & 255);
  std::memset(h + ml + 4, 0, 12);
}

bool trleimage::load(tstrvar data) {
  tstrhold hold(data);
  try {
    tstrbase* s = data.str();
    if (!s || !stream) return false;
    const int64_t n = s->len64();
    const int32_t hs = headersize();
    const int32_t ml = int32_t(std::strlen(magic()));
    if (n < hs || s->gettext(0, ml) != magic() || s->getint(ml) != hs) return false;
    const int64_t w = le32at(s, ml + 4), h = le32at(s, ml + 8);
    if (w < 0 || h < 0 || w > img__maxside || h > img__maxside || w * h * 4 > img__maxbytes) return false;
    // Each run covers at most 256 pixels: a header that asks for more cannot be drawn in full.
    if (w * h > (n - hs) / unitsize() * 256) return false;
    const int32_t e = s->getint(ml + 12);
    fd__forget(this);
    stream->clear();
    if (!stream->addstr(data) || stream->len64() != n) {
      clear();
      return false;
    }
    dataoffset = hs;
    width = int32_t(w);
    height = int32_t(h);
    extra = e;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- tbasicrle6 -----------------------------------------------------------------------------------

void tbasicrle6::create() {
  if (classis("tbasicrle6")) track__add(track__rle6, 1);
  tobjectex::create();
  createstream(100);
}

void tbasicrle6::destroy() {
  const bool mine = classis("tbasicrle6");
  trleimage::destroy();
  if (mine) track__add(track__rle6, -1);
}

void tbasicrle6::classify(int32_t r, int32_t g, int32_t b, int32_t& base, int32_t& level) {
  if (std::abs(r - g) <= 2 && std::abs(b - g) <= 2) {
    base = 1;
    level = std::max({r, g, b});
  } else if (r > g && r > b) {
    base = 63;
    level = r;
  } else if (g > r && g > b) {
    base = 125;
    level = g;
  } else if (b > r && b > g) {
    base = 187;
    level = b;
  } else {
    base = 1;
    level = std::max({r, g, b});
  }
}

bool tbasicrle6::render(tobjectex* image, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  return renderex(image, c1, c2, c3, c4, 0);
}

bool tbasicrle6::renderex(tobjectex* image, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t feather) {
  const int32_t f = fd__featherstep(feather);
  const uint32_t px[4] = {uint32_t(rgb__swaprb(int32_t(c1))), uint32_t(rgb__swaprb(int32_t(c2))),
                          uint32_t(rgb__swaprb(int32_t(c3))), uint32_t(rgb__swaprb(int32_t(c4)))};
  int32_t tone = 0, intensity = 0;
  return renderframe(
      *this, image,
      [&](const uint8_t* u) {
        const int32_t v = u[0];
        if (v == 0) {
          intensity = 0;
          return;
        }
        tone = v <= 62 ? 0 : v <= 124 ? 1 : v <= 186 ? 2 : 3;
        const int32_t o = v - (1 + 62 * tone) + 1;
        intensity = o <= 11 ? o * f : (o - 11) * 5;
      },
      [&](uint8_t* p, int32_t bits) { putrendered(p, bits, px[tone], intensity); });
}

void tbasicrle6::encode(tobjectex* image) {
  tarea a{};
  img__fullarea(image, a);
  encodearea(image, a, 0, false);
}

void tbasicrle6::encodearea(tobjectex* image, tarea area, int32_t mode, bool trackink) {
  encodechannels(
      *this, image, area, mode, trackink,
      [](const int32_t* c, uint8_t* v) {
        int32_t base = 0, level = 0;
        classify(c[0], c[1], c[2], base, level);
        v[0] = uint8_t(level == 255 ? base + 61 : level >= 5 ? base + 10 + level / 5 : base + 11);
      },
      [](const int32_t* sum, uint8_t* v) {
        int32_t base = 0, level = 0;
        classify(sum[0] & 255, sum[1] & 255, sum[2] & 255, base, level);
        v[0] = uint8_t(level > 75 ? base + level / 76 : 0);
      });
}

// ---- tbasicrle8 -----------------------------------------------------------------------------------

void tbasicrle8::create() {
  if (classis("tbasicrle8")) track__add(track__rle8, 1);
  tobjectex::create();
  createstream(100);
}

void tbasicrle8::destroy() {
  const bool mine = classis("tbasicrle8");
  trleimage::destroy();
  if (mine) track__add(track__rle8, -1);
}

bool tbasicrle8::render(tobjectex* image, uint32_t colour) { return renderex(image, colour, 0); }

bool tbasicrle8::renderex(tobjectex* image, uint32_t colour, int32_t feather) {
  const int32_t f = fd__featherstep(feather);
  const uint32_t px = uint32_t(rgb__swaprb(int32_t(colour)));
  int32_t intensity = 0;
  return renderframe(
      *this, image, [&](const uint8_t* u) { intensity = u[0] >= 1 && u[0] <= 10 ? u[0] * f : u[0]; },
      [&](uint8_t* p, int32_t bits) { putrendered(p, bits, px, intensity); });
}

void tbasicrle8::encode(tobjectex* image) {
  tarea a{};
  img__fullarea(image, a);
  encodearea(image, a, 0, false);
}

void tbasicrle8::encodearea(tobjectex* image, tarea area, int32_t mode, bool trackink) {
  encodechannels(
      *this, image, area, mode, trackink,
      [](const int32_t* c, uint8_t* v) {
        const int32_t i = std::max({c[0], c[1], c[2]});
        v[0] = uint8_t(i > 10 ? i : 11);
      },
      [](const int32_t* sum, uint8_t* v) { v[0] = halo8(std::max({sum[0], sum[1], sum[2]})); });
}

void tbasicrle8::encodeglyph(tobjectex* bitmap, tarea area, int32_t mode, bool trackink) {
  if (!encodable(bitmap)) return;
  clear();
  tsource s;
  if (!stream || !opensource(bitmap, area, s)) return;
  stream->setslack(s.width >= 40 || s.height >= 40 ? 1000 : 100);
  // Every pixel's ink level t (the red value, inverted for dark ink) once, in a grid with a border
  // of zeros: a neighbour outside the area adds nothing to a halo sum. Ink is t > 0, written as
  // max(t, 11); an empty pixel gets the halo level of its four neighbours' summed levels.
  const bool dark = mode == 1;
  const int32_t w = s.a.right - s.a.left + 1, h = s.a.bottom - s.a.top + 1, gw = w + 2;
  // Room kept per thread: the level grid, then the runs (at most one pair a pixel).
  thread_local std::vector<uint8_t> room;
  const size_t gridsize = size_t(gw) * size_t(h + 2);
  if (room.size() < gridsize + 2 * size_t(w) * size_t(h)) room.resize(gridsize + 2 * size_t(w) * size_t(h));
  uint8_t* const grid = room.data();
  std::memset(grid, 0, gridsize);
  uint8_t* const runs = grid + gridsize;
  uint8_t* out = runs;
  const int32_t step = s.bits / 8, red = s.bits == 8 ? 0 : 2;
  const uint8_t flip = dark ? 255 : 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = s.rows[size_t(y)] + int64_t(s.a.left) * step + red;
    uint8_t* t = grid + size_t(y + 1) * gw + 1;
    for (int32_t x = 0; x < w; ++x, p += step) t[x] = *p ^ flip;
  }
  int32_t deepest = 0, count = 0;
  uint8_t cur = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* t = grid + size_t(y + 1) * gw + 1;
    bool rowink = false;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v;
      if (t[x]) {
        v = t[x] < 11 ? 11 : t[x];
        rowink = true;
      } else {
        v = halo8(int32_t(t[x - 1]) + t[x + 1] + t[x - gw] + t[x + gw]);
      }
      if (count > 0 && v == cur && count < 256) {
        ++count;
        continue;
      }
      if (count > 0) {
        *out++ = cur;
        *out++ = uint8_t(count - 1);
      }
      cur = v;
      count = 1;
    }
    if (trackink && rowink) deepest = y + s.a.top;
  }
  if (count > 0) {
    *out++ = cur;
    *out++ = uint8_t(count - 1);
  }
  endframe(*this, s, deepest, runs, out - runs);
  // The room of a huge glyph is not kept.
  if (room.capacity() > (size_t(1) << 20)) std::vector<uint8_t>().swap(room);
}

// ---- tbasicrle32 ----------------------------------------------------------------------------------

void tbasicrle32::create() {
  if (classis("tbasicrle32")) track__add(track__rle32, 1);
  tobjectex::create();
  createstream(200);
}

void tbasicrle32::destroy() {
  const bool mine = classis("tbasicrle32");
  trleimage::destroy();
  if (mine) track__add(track__rle32, -1);
}

bool tbasicrle32::render(tobjectex* image) { return renderex(image, 0); }

bool tbasicrle32::renderex(tobjectex* image, int32_t feather) {
  const int32_t f = fd__featherstep(feather);
  uint8_t b = 0, g = 0, r = 0, a = 0;
  return renderframe(
      *this, image,
      [&](const uint8_t* u) {
        b = u[0];
        g = u[1];
        r = u[2];
        a = uint8_t(u[3] >= 1 && u[3] <= 10 ? u[3] * f : u[3]);
      },
      [&](uint8_t* p, int32_t bits) { img__putpixel(p, bits, b, g, r, a); });
}

void tbasicrle32::encode(tobjectex* image) {
  tarea a{};
  img__fullarea(image, a);
  encodearea(image, a, false);
}

void tbasicrle32::encodearea(tobjectex* image, tarea area, bool trackink) {
  if (!encodable(image)) return;
  encodeframe(*this, image, area, trackink, 200, 2000, [](const tsource& s, int32_t x, int32_t y, uint8_t* v) {
    static const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    const uint8_t* p = s.px(x, y);
    if (s.bits == 24) {
      v[0] = p[0];
      v[1] = p[1];
      v[2] = p[2];
      v[3] = 255;
      return false;
    }
    if (s.bits == 8) {
      if (p[0] > 0) {
        v[0] = v[1] = v[2] = v[3] = std::max<uint8_t>(p[0], 11);
        return true;
      }
      int32_t sum = 0;
      for (int k = 0; k < 4; ++k)
        if (s.inside(x + dx[k], y + dy[k])) sum += s.px(x + dx[k], y + dy[k])[0];
      v[0] = v[1] = v[2] = v[3] = halo8(sum);
      return false;
    }
    if (p[3] > 0) {
      v[0] = p[0];
      v[1] = p[1];
      v[2] = p[2];
      v[3] = std::max<uint8_t>(p[3], 11);
      return true;
    }
    int32_t suma = 0, sumc[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      if (!s.inside(x + dx[k], y + dy[k])) continue;
      const uint8_t* n = s.px(x + dx[k], y + dy[k]);
      if (n[3] == 0) continue;
      suma += n[3];
      for (int i = 0; i < 3; ++i) sumc[i] += n[i] * n[3];
    }
    if (suma > 0) {
      for (int i = 0; i < 3; ++i) v[i] = uint8_t(sumc[i] / suma);
      v[3] = uint8_t(suma < 1020 ? suma / 102 : 10);
    }
    return false;
  });
}

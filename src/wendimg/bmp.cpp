// Windows bitmap reading and writing; see bmp.h.
#include "wendimg/bmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/bytes.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/png.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"

namespace {

// Checked little-endian reads over a copy of the data: bytes past the end read as 0.
struct tbytes {
  // Filled by runreader from the caller's data; the raw pointer that readrgb takes into it holds
  // only while this object lives.
  std::string b;
  // Every other read goes through this check, so header and palette code may use offsets taken
  // from the data without testing them first.
  uint8_t u8(int64_t p) const { return p >= 0 && p < int64_t(b.size()) ? uint8_t(b[size_t(p)]) : 0; }
  // A value that straddles the end keeps its low byte: a last byte of 0x12 reads as 0x0012.
  uint32_t u16(int64_t p) const { return uint32_t(u8(p)) | (uint32_t(u8(p + 1)) << 8); }
  uint32_t u32(int64_t p) const { return u16(p) | (u16(p + 2) << 16); }
  int32_t s32(int64_t p) const { return int32_t(u32(p)); }
  int64_t size() const { return int64_t(b.size()); }
};

// The headers as the readers see them.
struct theader {
  int64_t hoff = 0;       // start of the info header
  int64_t offbits = 0;    // pixel-data offset from the file header, 0 without it
  // Also the distance from hoff to the palette or pixels; parseheader accepts 12, 40, 56, 108 and
  // 124.
  int32_t hsize = 0;
  int32_t width = 0, height = 0;
  // Taken from the sign of the stored height, which is then made positive, so the row loops need
  // this flag to pick the image row.
  bool topdown = false;
  int32_t planes = 0, bits = 0, compression = 0;
  // Neither is checked by parseheader: imagesize bounds the run-length commands and the embedded
  // stream, and colorsused is limited in readindexed.
  uint32_t imagesize = 0, colorsused = 0;
};

// Fills h from either a whole file or a bare info header, and accepts only combinations the
// readers can walk. On false h may be partly filled and must not be used.
bool parseheader(const tbytes& d, theader& h) {
  if (d.size() < 12) return false;
  // A bare header cannot be mistaken for a file: the low bytes of the accepted sizes are 12, 40,
  // 56, 108 and 124, while 'B' is 66.
  const bool fh = d.u8(0) == 'B' && d.u8(1) == 'M';
  h.hoff = fh ? 14 : 0;
  h.offbits = fh ? int64_t(d.u32(10)) : 0;
  h.hsize = d.s32(h.hoff);
  // The 12-byte header has 16-bit unsigned sizes, so it can be neither top-down nor compressed.
  if (h.hsize == 12) {
    h.width = int32_t(d.u16(h.hoff + 4));
    h.height = int32_t(d.u16(h.hoff + 6));
    h.planes = int32_t(d.u16(h.hoff + 8));
    h.bits = int32_t(d.u16(h.hoff + 10));
    h.compression = 0;
  } else if (h.hsize == 40 || h.hsize == 56 || h.hsize == 108 || h.hsize == 124) {
    h.width = d.s32(h.hoff + 4);
    const int32_t ht = d.s32(h.hoff + 8);
    // Negating INT32_MIN would overflow, so this height is refused before the sign is removed.
    if (ht == INT32_MIN) return false;
    h.topdown = ht < 0;
    h.height = ht < 0 ? -ht : ht;
    h.planes = int32_t(d.u16(h.hoff + 12));
    h.bits = int32_t(d.u16(h.hoff + 14));
    h.compression = d.s32(h.hoff + 16);
    h.imagesize = d.u32(h.hoff + 20);
    h.colorsused = d.u32(h.hoff + 32);
  } else {
    return false;
  }
  if (h.width <= 0 || h.height <= 0 || h.planes != 1) return false;
  const int32_t b = h.bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return false;
  // Ties each compression to its depths: 1 is run-length at 8 bits, 2 run-length at 4, 3 channel
  // masks at 16 or 32, and 4 and 5 an embedded JPEG or PNG.
  switch (h.compression) {
    case 0: break;
    case 1: if (b != 8) return false; break;
    case 2: if (b != 4) return false; break;
    case 3: if (b != 16 && b != 32) return false; break;
    case 4:
    case 5: if (b < 16) return false; break;
    default: return false;
  }
  return true;
}

// The most pixels one byte can stand for: a run-length pair of two bytes paints up to 255.
constexpr int64_t kpixelsperbyte = 128;

// Sizes the image to the header and clears every pixel (alpha included) so that nothing the runs
// leave out shows what the image held before.
bool sizeimage(tobjectex* image, const tbytes& d, int32_t width, int32_t height, int32_t& ibits) {
  // Both tests come before the resize, so a tiny input that claims huge sides is turned away
  // before memory is taken for it.
  if (width > img__maxside || height > img__maxside || !img__sizeallowed(width, height, 32)) return false;
  if (!img__inputcanfill(width, height, int64_t(d.size()), kpixelsperbyte)) return false;
  int32_t w = 0, h = 0;
  // The size is read back and compared, since the pixel loops index by the header's width and
  // height. ibits receives the image's own depth, which need not be the file's.
  if (!img__setsizeex(image, width, height, 0) || !img__getinfo(image, ibits, w, h) || w != width || h != height)
    return false;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* r8;
    tcolor24* r24;
    tcolor32* r32;
    // r8 serves as the plain byte address of the row at each depth, so the length is counted in
    // bytes from ibits.
    if (img__rowptrs(image, y, r8, r24, r32)) std::memset(r8, 0, size_t(w) * size_t(ibits / 8));
  }
  return true;
}

inline void putpixel(uint8_t* row, int32_t ibits, int32_t x, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  if (ibits == 32) {
    uint8_t* p = row + size_t(x) * 4;
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  } else if (ibits == 24) {
    uint8_t* p = row + size_t(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  } else if (ibits == 8) {
    // An 8-bit image keeps the brightest channel: red 200, green 120, blue 40 is stored as 200.
    row[x] = std::max(r, std::max(g, b));
  }
}

// Leaves a 1 x 1 image after a failed read, so that no half-decoded picture stays behind.
void setfailed(tobjectex* image) {
  img__setsizeex(image, 1, 1, 0);
}

// Decodes 1-, 4- and 8-bit data: palette first, then either packed rows or a run-length walk, both
// painting through put. Data that ends early is not an error here; only a bad header or a refused
// size gives false.
bool readindexed(tobjectex* image, const tbytes& d) {
  theader h;
  if (!parseheader(d, h) || h.bits > 8 || h.hsize == 56) return false;
  const int32_t full = 1 << h.bits;
  int32_t count = full;
  // Palette entries are 3 bytes after a 12-byte header and 4 after the larger ones; the fourth
  // byte is skipped.
  int32_t entry = 3;
  if (h.hsize != 12) {
    if (h.compression != 0 && !(h.compression == 1 && h.bits == 8) && !(h.compression == 2 && h.bits == 4))
      return false;
    entry = 4;
    // At 4 bits, a stored count of 0 or 20 becomes 16, while 5 stays 5. The limit also keeps the
    // fill loop inside pal.
    count = h.colorsused == 0 || h.colorsused > uint32_t(full) ? full : int32_t(h.colorsused);
  }
  // Not initialised: only the first count entries are filled, so every look-up has to go through
  // the index limit in put.
  struct tent {
    uint8_t b, g, r;
  } pal[256];
  const int64_t palstart = h.hoff + h.hsize;
  for (int32_t i = 0; i < count; ++i) {
    pal[i].b = d.u8(palstart + int64_t(i) * entry);
    pal[i].g = d.u8(palstart + int64_t(i) * entry + 1);
    pal[i].r = d.u8(palstart + int64_t(i) * entry + 2);
  }
  int32_t ibits = 0;
  if (!sizeimage(image, d, h.width, h.height, ibits)) return false;
  // A bare header has offbits 0, so the pixels start right after the palette; a file offset that
  // points into the palette is moved past it as well.
  const int64_t start = std::max(h.offbits, palstart + int64_t(count) * entry);
  auto put = [&](int32_t imgrow, int32_t x, uint32_t index) {
    uint8_t* r8;
    tcolor24* r24;
    tcolor32* r32;
    if (!img__rowptrs(image, imgrow, r8, r24, r32)) return;
    // An index beyond the palette takes the last entry: with 5 entries, index 9 reads entry 4.
    const tent& e = pal[std::min<uint32_t>(index, uint32_t(count - 1))];
    putpixel(r8, ibits, x, e.b, e.g, e.r, 255);
  };
  if (h.compression == 0) {
    const int64_t stride = img__rowstride64(h.width, h.bits);
    for (int32_t j = 0; j < h.height; ++j) {
      // Rows are stored bottom first unless topdown is set: with height 10, stored row 0 is image
      // row 9.
      const int32_t imgrow = h.topdown ? j : h.height - 1 - j;
      const int64_t rowat = start + int64_t(j) * stride;
      if (rowat >= d.size()) break;  // the rest reads as index 0
      for (int32_t x = 0; x < h.width; ++x) {
        uint32_t v;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is the low half of byte 1;
        // at 1 bit, x = 10 is byte 1 shifted right by 5.
        if (h.bits == 8) v = d.u8(rowat + x);
        else if (h.bits == 4) v = (d.u8(rowat + x / 2) >> (4 - 4 * (x & 1))) & 15;
        else v = (d.u8(rowat + x / 8) >> (7 - (x & 7))) & 1;
        put(imgrow, x, v);
      }
    }
    // Rows past the end of the data hold index 0, as a file padded with zeros would.
    for (int32_t j = 0; j < h.height; ++j) {
      // Picks out exactly the rows the loop above did not reach. They must be painted, because
      // palette entry 0 need not be black as the cleared image is.
      if (start + int64_t(j) * stride < d.size()) continue;
      const int32_t imgrow = h.topdown ? j : h.height - 1 - j;
      for (int32_t x = 0; x < h.width; ++x) put(imgrow, x, 0);
    }
    return true;
  }
  // RLE8 and RLE4: every command takes at least two bytes, so the walk ends with the data.
  const bool rle4 = h.compression == 2;
  int64_t p = start;
  int32_t x = 0, y = 0;
  int64_t commands = 0;
  // Counts commands against a size in bytes. A command takes at least two bytes, so an honest size
  // never cuts the picture short, and 0 means no limit.
  const int64_t maxcommands = h.imagesize > 0 ? int64_t(h.imagesize) : INT64_MAX;
  // Pixels past the end of a row are dropped: encoders code the row padding too, and only the
  // end-of-line and delta commands move to another row.
  auto emit = [&](uint32_t index) {
    if (x < h.width && y < h.height) put(h.topdown ? y : h.height - 1 - y, x, index);
    // x stops at the width rather than running on, so surplus pixels cannot spill into the next
    // row.
    if (x < h.width) ++x;
  };
  while (p + 2 <= d.size() && y < h.height && commands < maxcommands) {
    ++commands;
    const int32_t n = d.u8(p), v = d.u8(p + 1);
    p += 2;
    // A zero count is an escape: 0 ends the row, 1 ends the picture, 2 moves the position, and 3
    // or more copies that many literal pixels.
    if (n == 0) {
      if (v == 0) {
        ++y;
        x = 0;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        // The move is relative and goes right and down only; it is held at the last column and
        // row, so the position stays inside the image.
        x = std::min(x + int32_t(d.u8(p)), h.width - 1);
        y = std::min(y + int32_t(d.u8(p + 1)), h.height - 1);
        p += 2;
      } else {
        int64_t used = 0;
        if (rle4) {
          // Each byte holds two pixels, high half first. Bytes past the end read as 0, so a cut
          // literal run paints index 0.
          for (int32_t i = 0; i < v; ++i) {
            const uint8_t byte = d.u8(p + i / 2);
            emit(i & 1 ? byte & 15 : byte >> 4);
          }
          used = (v + 1) / 2;
        } else {
          for (int32_t i = 0; i < v; ++i) emit(d.u8(p + i));
          used = v;
        }
        // Literal data is padded to an even length: 5 pixels at 4 bits use 3 bytes and the walk
        // skips 4. Without this the next command would be read one byte early.
        p += used + (used & 1);
      }
    } else {
      // In the 4-bit form the two halves of v alternate: count 3 with 0x5A paints 5, 10, 5.
      for (int32_t i = 0; i < n; ++i) emit(rle4 ? (i & 1 ? v & 15 : v >> 4) : uint32_t(v));
    }
  }
  // Pixels the commands never reached keep the zero bytes sizeimage gave them, alpha included.
  return true;
}

// A channel's place in the pixel: the bits are masked, moved down by shift, then multiplied by
// scale to spread them towards 0..255.
struct tmask {
  uint32_t mask = 0;
  int32_t shift = 0;
  int32_t scale = 1;
};

tmask makemask(uint32_t m) {
  tmask t;
  t.mask = m;
  // An empty mask has to leave here, as the search for its lowest set bit would never end.
  if (m == 0) return t;
  while (!((m >> t.shift) & 1)) ++t.shift;
  int32_t n = 0;
  for (uint32_t v = m; v; v &= v - 1) ++n;
  // Indexed by the number of mask bits: 5 bits use 8, so 31 becomes 248; 2 bits use 85, so 3
  // becomes 255.
  static const int32_t scales[8] = {1, 255, 85, 36, 17, 8, 4, 2};
  t.scale = n < 8 ? scales[n] : 1;
  return t;
}

// An empty red, green or blue mask gives 0 for that channel; an empty alpha mask gives 255.
inline uint8_t channel(uint32_t pixel, const tmask& m, uint8_t empty) {
  if (m.mask == 0) return empty;
  // The product is taken in 64 bits because a mask with scattered bits can leave a large value
  // after the shift, which a scale above 1 would push past 32 bits.
  const uint64_t v = uint64_t((pixel & m.mask) >> m.shift) * uint64_t(m.scale);
  return uint8_t(std::min<uint64_t>(v, 255));
}

// Decodes 16-, 24- and 32-bit data. Masks are settled first, embedded streams go to another reader
// and return early, and only plain pixels reach the row loop.
bool readrgb(tobjectex* image, const tbytes& d, const std::string& options) {
  const bool legacy = img__opthas(options, "bmp.legacyalpha");
  theader h;
  if (!parseheader(d, h)) return false;
  if (h.bits == 0) h.bits = 32;
  if (h.bits != 16 && h.bits != 24 && h.bits != 32) return false;
  int64_t start = std::max(h.offbits, h.hoff + h.hsize);
  tmask mr, mg, mb, ma;
  if (h.compression == 3) {
    uint32_t r = 0, g = 0, b = 0, a = 0;
    // Headers of 56 bytes or more hold all four masks themselves, so start needs no change for
    // them.
    if (h.hsize >= 56) {
      r = d.u32(h.hoff + 40);
      g = d.u32(h.hoff + 44);
      b = d.u32(h.hoff + 48);
      a = d.u32(h.hoff + 52);
    } else if (h.hsize == 40) {
      // The three masks follow a 40-byte header, with or without the file header.
      r = d.u32(h.hoff + 40);
      g = d.u32(h.hoff + 44);
      b = d.u32(h.hoff + 48);
      // 52 is the 40-byte header plus three masks of 4 bytes. Without the change a bare header's
      // masks would be decoded as pixels.
      start = std::max(h.offbits, h.hoff + 52);
    }
    // With no mask given, the 5-6-5 layout is used: red scales by 8, green by 4 and blue by 8.
    // Alpha stays empty and so reads as 255.
    if (r == 0 && g == 0 && b == 0 && a == 0) {
      r = 0xF800;
      g = 0x07E0;
      b = 0x001F;
    }
    mr = makemask(r);
    mg = makemask(g);
    mb = makemask(b);
    ma = makemask(a);
  }
  if (h.compression == 4 || h.compression == 5) {
    if (start >= d.size()) return false;
    // The stored length is cut to the bytes present, so the copy never runs past the data.
    const int64_t n = std::min<int64_t>(h.imagesize, d.size() - start);
    tstr8* inner = str__newtext(d.b.substr(size_t(start), size_t(n)));
    if (!inner) return false;
    std::string err;
    bool ok = false;
    if (h.compression == 5) {
      ok = png__read(image, inner, err);
    } else {
      // JPEG data goes to the reader registered under this name; a null entry makes the read fail
      // instead of being called.
      img__readproc jpg = img__getreader("JPG");
      ok = jpg && jpg(image, inner, std::string(), err);
    }
    obj__freeandnil(inner);
    return ok;
  }
  int32_t ibits = 0;
  if (!sizeimage(image, d, h.width, h.height, ibits)) return false;
  const int64_t stride = img__rowstride64(h.width, h.bits);
  const int32_t bpp = h.bits / 8;
  const bool fields = h.compression == 3;
  for (int32_t j = 0; j < h.height; ++j) {
    const int64_t rowat = start + int64_t(j) * stride;
    const int32_t imgrow = h.topdown ? j : h.height - 1 - j;
    uint8_t* r8;
    tcolor24* r24;
    tcolor32* r32;
    if (!img__rowptrs(image, imgrow, r8, r24, r32)) return false;
    // Rows wholly past the end of the data read as zero bytes.
    const bool inside = rowat + stride <= d.size();
    // Rows that lie fully inside the data are read through a direct pointer; the others leave src
    // null and take the checked reads.
    const uint8_t* src = inside ? reinterpret_cast<const uint8_t*>(d.b.data()) + rowat : nullptr;
    for (int32_t x = 0; x < h.width; ++x) {
      const int64_t at = rowat + int64_t(x) * bpp;
      uint32_t v;
      if (src) {
        const uint8_t* q = src + size_t(x) * size_t(bpp);
        v = bpp == 2 ? uint32_t(q[0] | (q[1] << 8))
                     : bpp == 3 ? uint32_t(q[0] | (q[1] << 8) | (q[2] << 16))
                                : uint32_t(q[0] | (q[1] << 8) | (q[2] << 16) | (uint32_t(q[3]) << 24));
      } else {
        // Also serves a last row whose padding was cut off: its pixels are still decoded, and only
        // the missing bytes come back as 0.
        v = bpp == 2 ? d.u16(at) : bpp == 3 ? (d.u16(at) | (uint32_t(d.u8(at + 2)) << 16)) : d.u32(at);
      }
      uint8_t r, g, b, a = 255;
      if (fields) {
        r = channel(v, mr, 0);
        g = channel(v, mg, 0);
        b = channel(v, mb, 0);
        a = channel(v, ma, 255);
      } else if (bpp == 2) {
        // 5-5-5; a set top bit saturates red.
        r = uint8_t(std::min<uint32_t>((v / 1024) * 8, 255));
        // The fields are peeled off from the top: 0x4210 is 16912, giving red 16 x 8 = 128, then
        // 528 left gives green 128, then 16 left gives blue 128.
        v %= 1024;
        g = uint8_t((v / 32) * 8);
        v %= 32;
        b = uint8_t(v * 8);
      } else {
        b = uint8_t(v);
        g = uint8_t(v >> 8);
        r = uint8_t(v >> 16);
        // Without the option the fourth byte is ignored and the pixel stays opaque; with it the
        // byte is taken as alpha.
        if (bpp == 4 && legacy) a = uint8_t(v >> 24);
      }
      putpixel(r8, ibits, x, b, g, r, a);
    }
  }
  return true;
}

// ---- Writing ------------------------------------------------------------------------------------------

void put16(std::string& s, size_t p, uint32_t v) {
  s[p] = char(v & 255);
  s[p + 1] = char((v >> 8) & 255);
}
// Writes the low half first and checks no bounds, so the buffer must already have its full size.
void put32(std::string& s, size_t p, uint32_t v) {
  put16(s, p, v & 0xFFFF);
  put16(s, p + 2, v >> 16);
}

// A read-only view of the image being saved that hides its depth from the writers. It borrows the
// image, and open must succeed before pixel or row is used.
struct tsrc {
  tobjectex* image = nullptr;
  int32_t bits = 0, width = 0, height = 0;
  bool open(tobjectex* img) {
    image = img;
    return img__getinfo(img, bits, width, height) && (bits == 8 || bits == 24 || bits == 32);
  }
  // Blue, green, red, alpha of one pixel.
  void pixel(const uint8_t* row, int32_t x, uint8_t& b, uint8_t& g, uint8_t& r, uint8_t& a) const {
    if (bits == 8) {
      // An 8-bit pixel comes out as an opaque grey, with the byte repeated in all three channels.
      b = g = r = row[x];
      a = 255;
    } else if (bits == 24) {
      const uint8_t* p = row + size_t(x) * 3;
      b = p[0];
      g = p[1];
      r = p[2];
      a = 255;
    } else {
      const uint8_t* p = row + size_t(x) * 4;
      b = p[0];
      g = p[1];
      r = p[2];
      a = p[3];
    }
  }
  // Gives null when the row cannot be reached; the writers test for it and give up.
  const uint8_t* row(int32_t y) const {
    uint8_t* r8;
    tcolor24* r24;
    tcolor32* r32;
    return img__rowptrs(image, y, r8, r24, r32) ? r8 : nullptr;
  }
};

// Bytes 6 to 9 are not written, so the buffer has to be zero-filled beforehand.
void fileheader(std::string& out, uint32_t total, uint32_t offset) {
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, total);
  put32(out, 10, offset);
}

// The fields of an info header of the given size (40 or more) at an offset: size, width, height,
// one plane, bits, compression and the pixel bytes.
void infoheader(std::string& out, size_t at, int32_t hsize, int32_t w, int32_t h, int32_t bits, int32_t compression,
                int64_t stride) {
  put32(out, at, uint32_t(hsize));
  put32(out, at + 4, uint32_t(w));
  // The height goes out positive, which marks the rows as bottom-up; the writers' row loops keep
  // to that order.
  put32(out, at + 8, uint32_t(h));
  put16(out, at + 12, 1);
  put16(out, at + 14, uint32_t(bits));
  put32(out, at + 16, uint32_t(compression));
  put32(out, at + 20, uint32_t(int64_t(h) * stride));
}

// Builds the whole file in out at 16, 24 or 32 bits. The steps depend on each other: the header
// size fixes the pixel offset, that fixes the total, and the buffer must have that length before
// any field is put into it.
bool writergb(tobjectex* image, std::string& out, const std::string& options, bool withfh, int32_t hsize,
              int32_t bits) {
  tsrc s;
  if (!s.open(image)) return false;
  if (bits != 16 && bits != 24) bits = 32;
  const bool legacy = img__opthas(options, "bmp.legacyalpha");
  // Size 0 lets the code choose: 124 bytes when 32-bit output has transparency to carry, otherwise
  // 40. The legacy option keeps 40 even then, leaving alpha in the fourth byte without masks.
  if (hsize == 0) {
    hsize = (s.bits == 32 && bits == 32 && img__hastransparency(image)) ? 124 : 40;
    if (bits == 32 && legacy) hsize = 40;
  } else if (hsize != 12 && hsize != 40 && hsize != 56 && hsize != 108 && hsize != 124) {
    hsize = 40;
  }
  const int32_t compression = hsize >= 56 ? 3 : 0;
  int32_t w = s.width, h = s.height;
  if (hsize == 12) {
    // The 12-byte header stores its sides in 16 bits, so larger images are cut to 65535 instead of
    // wrapping to a small number.
    w = std::min(w, 65535);
    h = std::min(h, 65535);
  }
  const int64_t stride = img__rowstride64(w, bits);
  const int64_t offset = hsize + (withfh ? 14 : 0);
  const int64_t total = offset + int64_t(h) * stride;
  // Tested in 64 bits before the buffer is allocated and before the total is narrowed for the
  // header.
  if (total > str__maxlen) return false;
  // The zero fill is relied on later: row padding and header fields that are not set stay 0.
  out.assign(size_t(total), '\0');
  const size_t ho = withfh ? 14 : 0;
  if (withfh) fileheader(out, uint32_t(total), uint32_t(offset));
  if (hsize == 12) {
    put32(out, ho, uint32_t(hsize));
    put16(out, ho + 4, uint32_t(w));
    put16(out, ho + 6, uint32_t(h));
    put16(out, ho + 8, 1);
    put16(out, ho + 10, uint32_t(bits));
  } else {
    infoheader(out, ho, hsize, w, h, bits, compression, stride);
    if (hsize >= 56) {
      // These masks match the order in which the 32-bit loop stores its bytes: blue lowest, then
      // green, red and alpha. Changing one means changing the other.
      put32(out, ho + 40, 0x00FF0000);
      put32(out, ho + 44, 0x0000FF00);
      put32(out, ho + 48, 0x000000FF);
      put32(out, ho + 52, 0xFF000000);
    }
    if (hsize >= 108) {
      out[ho + 56] = 0x42;
      out[ho + 57] = 0x47;
      out[ho + 58] = 0x52;
      out[ho + 59] = 0x73;
    }
    if (hsize == 124) put32(out, ho + 108, 4);
  }
  // Rows from the bottom image row up; the image's top rows are dropped when cut.
  for (int32_t j = 0; j < h; ++j) {
    const uint8_t* src = s.row(s.height - 1 - j);
    if (!src) return false;
    uint8_t* dst = reinterpret_cast<uint8_t*>(&out[size_t(offset + int64_t(j) * stride)]);
    for (int32_t x = 0; x < w; ++x) {
      uint8_t b, g, r, a;
      s.pixel(src, x, b, g, r, a);
      if (bits == 32) {
        dst[4 * x] = b;
        dst[4 * x + 1] = g;
        dst[4 * x + 2] = r;
        dst[4 * x + 3] = a;
      } else if (bits == 24) {
        dst[3 * x] = b;
        dst[3 * x + 1] = g;
        dst[3 * x + 2] = r;
      } else {
        // Keeps the top five bits of each channel: 200 becomes 25 and reads back as 200, while 255
        // becomes 31 and reads back as 248.
        const uint32_t v = (uint32_t(r >> 3) << 10) | (uint32_t(g >> 3) << 5) | uint32_t(b >> 3);
        dst[2 * x] = uint8_t(v);
        dst[2 * x + 1] = uint8_t(v >> 8);
      }
    }
  }
  return true;
}

// Writes 4- or 8-bit data in two passes: the first collects colours, coarsening them until they
// fit the palette, and the second stores each pixel's index. Alpha is dropped.
bool writepalette(tobjectex* image, std::string& out, bool withfh, int32_t bits) {
  tsrc s;
  if (!s.open(image)) return false;
  const int32_t limit = bits == 8 ? 256 : 16;
  std::vector<uint32_t> pal;
  int32_t step = 1;
  // Rounds each channel down to a multiple of step, so at step 30 a value of 100 becomes 90. Step
  // 1 changes nothing, so an image with few enough colours is kept exactly.
  auto quant = [&](uint8_t b, uint8_t g, uint8_t r) {
    return uint32_t(step * (b / step)) | (uint32_t(step * (g / step)) << 8) | (uint32_t(step * (r / step)) << 16);
  };
  auto find = [&](uint32_t v) {
    for (size_t i = 0; i < pal.size(); ++i)
      if (pal[i] == v) return int32_t(i);
    return -1;
  };
  // Each round starts again with an empty palette and a larger step. It must end: at step 240 a
  // channel can only be 0 or 240, which leaves at most 8 colours.
  for (;;) {
    pal.clear();
    bool fits = true;
    for (int32_t y = s.height - 1; y >= 0 && fits; --y) {
      const uint8_t* src = s.row(y);
      if (!src) return false;
      for (int32_t x = 0; x < s.width; ++x) {
        uint8_t b, g, r, a;
        s.pixel(src, x, b, g, r, a);
        const uint32_t v = quant(b, g, r);
        if (find(v) >= 0) continue;
        if (int32_t(pal.size()) >= limit) {
          fits = false;
          break;
        }
        pal.push_back(v);
      }
    }
    if (fits) break;
    if (step >= 240) return false;
    // The step grows by 1 up to 31, then by 30 (61, 91 and so on) and is held at 240, so slight
    // excess costs little accuracy and heavy excess does not take hundreds of passes.
    step = std::clamp(step > 30 ? step + 30 : step + 1, 1, 240);
  }
  const int32_t count = int32_t(pal.size());
  const int64_t stride = img__rowstride64(s.width, bits);
  // The pixels follow the palette that is actually written.
  const int64_t offset = (withfh ? 14 : 0) + 40 + 4 * int64_t(count);
  const int64_t total = offset + int64_t(s.height) * stride;
  if (total > str__maxlen) return false;
  out.assign(size_t(total), '\0');
  const size_t ho = withfh ? 14 : 0;
  if (withfh) fileheader(out, uint32_t(total), uint32_t(offset));
  infoheader(out, ho, 40, s.width, s.height, bits, 0, stride);
  // A full palette is stored as count 0, which readindexed takes as all entries; a shorter one
  // needs its true count or the pixel start would be misplaced.
  put32(out, ho + 32, count < limit ? uint32_t(count) : 0);
  // quant packs blue in the low byte, so put32 lays the entry out as blue, green, red and a zero.
  for (int32_t i = 0; i < count; ++i) put32(out, ho + 40 + 4 * size_t(i), pal[size_t(i)]);
  for (int32_t j = 0; j < s.height; ++j) {
    const uint8_t* src = s.row(s.height - 1 - j);
    if (!src) return false;
    uint8_t* dst = reinterpret_cast<uint8_t*>(&out[size_t(offset + int64_t(j) * stride)]);
    for (int32_t x = 0; x < s.width; ++x) {
      uint8_t b, g, r, a;
      s.pixel(src, x, b, g, r, a);
      // The final step is still in force, so the same rounding finds the entry made in the first
      // pass.
      const uint8_t idx = uint8_t(std::max(0, find(quant(b, g, r))));
      // At 4 bits two pixels share a byte, the even column in the high half; they are combined by
      // OR, which works because the buffer began as zeros.
      if (bits == 8) dst[x] = idx;
      else dst[x / 2] = uint8_t(dst[x / 2] | (x & 1 ? idx : idx << 4));
    }
  }
  return true;
}

// Writes black and white data. Mode 0 gives only the palette and pixels, 1 adds the info header,
// and 2 or more adds the file header as well.
bool write1(tobjectex* image, std::string& out, int32_t mode) {
  tsrc s;
  if (!s.open(image)) return false;
  const int64_t stride = img__rowstride64(s.width, 1);
  // The final 8 bytes are the two palette entries, which are present in every mode.
  const int64_t offset = (mode >= 2 ? 14 : 0) + (mode >= 1 ? 40 : 0) + 8;
  const int64_t total = offset + int64_t(s.height) * stride;
  if (total > str__maxlen) return false;
  out.assign(size_t(total), '\0');
  size_t at = 0;
  if (mode >= 2) {
    fileheader(out, uint32_t(total), uint32_t(offset));
    at = 14;
  }
  if (mode >= 1) {
    infoheader(out, at, 40, s.width, s.height, 1, 0, stride);
    at += 40;
  }
  // Entry 0 is black through the zero fill, so only the white entry 1 is written.
  put32(out, at + 4, 0x00FFFFFF);
  for (int32_t j = 0; j < s.height; ++j) {
    const uint8_t* src = s.row(s.height - 1 - j);
    if (!src) return false;
    uint8_t* dst = reinterpret_cast<uint8_t*>(&out[size_t(offset + int64_t(j) * stride)]);
    for (int32_t x = 0; x < s.width; ++x) {
      uint8_t b, g, r, a;
      s.pixel(src, x, b, g, r, a);
      // A pixel turns white when its brightest channel reaches 128. The leftmost pixel is the top
      // bit: x = 10 sets 0x20 in byte 1.
      if (std::max(r, std::max(g, b)) >= 128) dst[x / 8] = uint8_t(dst[x / 8] | (0x80 >> (x & 7)));
    }
  }
  return true;
}

// Runs one writer under the hold/release protocol; a failure empties the buffer.
template <class F>
bool runwriter(tstrvar data, F&& body) {
  bool ok = false;
  str__hold(data);
  try {
    if (data.valid()) {
      std::string out;
      // The result is built in a separate string and handed over only once complete, so data never
      // receives a partly written file.
      ok = body(out) && img__setbytes(data, out);
      if (!ok) img__setbytes(data, std::string());
    }
  } catch (...) {
    ok = false;
    try {
      img__setbytes(data, std::string());
    } catch (...) {
    }
  }
  // Reached on every path, since both handlers swallow what they catch; an early return above
  // would leave the hold unmatched.
  str__release(data);
  return ok;
}

// Runs one reader on a private copy of the data between hold and release. A false result or an
// exception both shrink the image to 1 x 1, so the readers need no clean-up of their own.
template <class F>
bool runreader(tobjectex* image, tstrvar data, F&& body) {
  bool ok = false;
  str__hold(data);
  try {
    tbytes d;
    d.b = img__bytesof(data);
    ok = body(d);
    if (!ok) setfailed(image);
  } catch (...) {
    ok = false;
    try {
      setfailed(image);
    } catch (...) {
    }
  }
  str__release(data);
  return ok;
}

// Passes the hint on as the options text, so bmp.legacyalpha can be given through it; readdibproc
// ignores its hint.
bool readproc(tobjectex* image, tstrvar data, const std::string& hint, std::string& error) {
  return bmp__read(image, data, hint, error);
}

bool readdibproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return bmp__readdib(image, data, error);
}

}  // namespace

bool bmp__readindexed(tobjectex* image, tstrvar data) {
  return runreader(image, data, [&](const tbytes& d) { return readindexed(image, d); });
}

bool bmp__readrgbex(tobjectex* image, tstrvar data, const std::string& options) {
  return runreader(image, data, [&](const tbytes& d) { return readrgb(image, d, options); });
}

bool bmp__readrgb(tobjectex* image, tstrvar data, const std::string& options) {
  return bmp__readrgbex(image, data, options);
}

// The full read: checks the header, picks the indexed or direct decoder by depth, and sets the
// error text and animation record. The narrower bmp__readindexed and bmp__readrgbex do neither of
// the last two.
bool bmp__readex(tobjectex* image, tstrvar data, const std::string& options, int32_t& bits, std::string& error) {
  error = "Task failed";
  bits = 32;
  // Stays 0 until the size checks have passed, so an earlier failure reports the default of 32
  // bits.
  int32_t filebits = 0;
  bool toobig = false, damaged = false;
  const bool ok = runreader(image, data, [&](const tbytes& d) {
    int32_t ib = 0, iw = 0, ih = 0;
    if (d.size() < 12 || !img__getinfo(image, ib, iw, ih)) return false;
    theader h;
    if (!parseheader(d, h)) return false;
    // sizeimage would refuse these sizes too, but with a plain false; testing here lets the caller
    // be told why.
    if (h.width > img__maxside || h.height > img__maxside || !img__sizeallowed(h.width, h.height, 32)) {
      toobig = true;
      return false;
    }
    // Embedded JPEG and PNG data are bounded by their own readers.
    if (h.compression != 4 && h.compression != 5 &&
        !img__inputcanfill(h.width, h.height, int64_t(d.size()), kpixelsperbyte)) {
      damaged = true;
      return false;
    }
    filebits = h.bits;
    // Each decoder parses the header again for itself, so it can also be called without this
    // function.
    return h.bits <= 8 ? readindexed(image, d) : readrgb(image, d, options);
  });
  if (filebits) bits = filebits;
  if (!ok) {
    if (toobig) error = "Out of memory";
    if (damaged) error = "Data corrupt";
    // By now runreader has replaced the picture, so the old animation details no longer describe
    // it.
    img__resetaniminfo(image);
    return false;
  }
  tanimationinformation& ai = img__animinfo(image);
  ai.count = 1;
  ai.cell = 0;
  // Taken from the finished image rather than the header, because an embedded JPEG or PNG is sized
  // by its own reader.
  ai.cellwidth = uint32_t(img__width(image));
  ai.cellheight = uint32_t(img__height(image));
  ai.delay = 0;
  ai.transparent = 0;
  ai.bpp = uint8_t(filebits);
  error.clear();
  return true;
}

bool bmp__read(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  int32_t bits = 0;
  return bmp__readex(image, data, options, bits, error);
}

// Differs from bmp__readex only in passing no options. The header test is the same, so data with a
// file header is accepted as well.
bool bmp__readdibex(tobjectex* image, tstrvar data, int32_t& bits, std::string& error) {
  return bmp__readex(image, data, std::string(), bits, error);
}

bool bmp__readdib(tobjectex* image, tstrvar data, std::string& error) {
  int32_t bits = 0;
  return bmp__readdibex(image, data, bits, error);
}

// A headersize of 0 leaves the choice to writergb, and a size it does not know becomes 40.
bool bmp__writergb(tobjectex* image, tstrvar data, const std::string& options, bool fileheader, int32_t headersize,
                   int32_t bits) {
  return runwriter(data, [&](std::string& out) { return writergb(image, out, options, fileheader, headersize, bits); });
}

bool bmp__write32ex(tobjectex* image, tstrvar data, const std::string& options, bool fileheader) {
  return bmp__writergb(image, data, options, fileheader, 0, 32);
}

bool bmp__write32(tobjectex* image, tstrvar data, const std::string& options) {
  return bmp__write32ex(image, data, options, true);
}

bool bmp__write24(tobjectex* image, tstrvar data, bool fileheader) {
  return bmp__writergb(image, data, std::string(), fileheader, 0, 24);
}

bool bmp__write16(tobjectex* image, tstrvar data, bool fileheader) {
  return bmp__writergb(image, data, std::string(), fileheader, 0, 16);
}

// More than 256 colours do not make this fail: writepalette coarsens them until they fit.
bool bmp__write8(tobjectex* image, tstrvar data, bool fileheader) {
  return runwriter(data, [&](std::string& out) { return writepalette(image, out, fileheader, 8); });
}

bool bmp__write4(tobjectex* image, tstrvar data, bool fileheader) {
  return runwriter(data, [&](std::string& out) { return writepalette(image, out, fileheader, 4); });
}

bool bmp__write1ex(tobjectex* image, tstrvar data, int32_t headermode) {
  return runwriter(data, [&](std::string& out) { return write1(image, out, headermode); });
}

bool bmp__write1(tobjectex* image, tstrvar data, bool fileheader) {
  return bmp__write1ex(image, data, fileheader ? 2 : 1);
}

// Always includes the file header. Options reach only the 32-bit writer, which is also the choice
// for any depth not listed.
bool bmp__writedepth(tobjectex* image, tstrvar data, const std::string& options, int32_t bits) {
  switch (bits) {
    case 1: return bmp__write1(image, data, true);
    case 4: return bmp__write4(image, data, true);
    case 8: return bmp__write8(image, data, true);
    case 16: return bmp__write16(image, data, true);
    case 24: return bmp__write24(image, data, true);
    default: return bmp__write32ex(image, data, options, true);
  }
}

// Saves at the smallest depth that keeps the picture's colours and alpha, then raises it if the
// options ask for more. 1 and 16 bits are never chosen here.
bool bmp__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  error = "Task failed";
  try {
    int32_t ib = 0, w = 0, h = 0;
    int32_t depth = 32;
    if (img__getinfo(image, ib, w, h)) {
      depth = ib == 8 ? 8 : ib == 24 ? 24 : 32;
      if (depth == 32) {
        bool any0 = false, any255 = false, partial = false;
        int32_t lo = 0, hi = 0;
        // Only an image whose lowest and highest alpha are both 255 drops to 24 bits; other 32-bit
        // images skip the colour count, since a palette would lose their alpha.
        if (img__alphacensus(image, any0, any255, partial, lo, hi) && lo > 254 && hi > 254) depth = 24;
      }
      if (depth <= 24) {
        const int32_t n = img__countcolors(image);
        // Counts of 16 or 256 match the limits in writepalette, so the colours are stored exactly
        // at step 1.
        if (n <= 16) depth = 4;
        else if (n <= 256) depth = 8;
      }
      // The options set a floor, applied after the colour count: a 10-colour image at depth 4 goes
      // out at 24 bits with 24bitplus. If both are given, 32bitplus wins.
      if (img__opthas(options, "32bitplus")) depth = std::max(depth, 32);
      else if (img__opthas(options, "24bitplus")) depth = std::max(depth, 24);
    }
    const bool ok = bmp__writedepth(image, data, options, depth);
    if (ok) error.clear();
    return ok;
  } catch (...) {
    return false;
  }
}

// Both reader names end in bmp__readex, and the writer entry is the one that picks the depth by
// itself.
void img__registerbmp() {
  img__setreader("BMP", &readproc);
  img__setreader("DIB", &readdibproc);
  img__setwriter("bmp", &bmp__write);
}

// Animated cursors and cursor export: the RIFF reader that builds an animation strip, the
// single-file maker with its automatic size, hotspot and depth, and the animated-cursor writer.
#include "wendimg/ani.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/areacopy.h"
#include "wendimg/colours.h"
#include "wendimg/dispatch.h"
#include "wendimg/ico.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"

namespace {

// Frames and steps an animated cursor may hold.
constexpr int64_t maxframes = 4096;

// Reads past either end of the data give 0, so rd32 near the end returns a value with zero high
// bytes instead of failing; callers have to check chunk sizes themselves.
uint32_t rd8(const std::string& s, int64_t p) {
  return p >= 0 && p < static_cast<int64_t>(s.size()) ? static_cast<uint8_t>(s[static_cast<size_t>(p)]) : 0u;
}
// Little-endian and unsigned: bytes 10 02 00 00 (hex) give 0x210. Held in an int64_t, a chunk size
// read this way cannot be negative.
uint32_t rd32(const std::string& s, int64_t p) {
  return rd8(s, p) | (rd8(s, p + 1) << 8) | (rd8(s, p + 2) << 16) | (rd8(s, p + 3) << 24);
}

// Lets timageptr release its image on each early return and when an exception unwinds, so the
// readers and writers below need no cleanup of their own for images.
struct tfree {
  void operator()(tobjectex* o) const {
    if (o) obj__freeobject(o);
  }
};
using timageptr = std::unique_ptr<tbasicimage, tfree>;

// An 8-bit value is spread to all three channels as grey. Deeper pixels are read as blue, green,
// red from byte x * n, so pixel 5 of a 32-bit row starts at byte 20; alpha is not returned.
void bgrat(const uint8_t* row, int32_t bits, int32_t x, uint8_t& b, uint8_t& g, uint8_t& r) {
  if (bits == 8) {
    b = g = r = row[x];
  } else {
    const int32_t n = bits / 8;
    b = row[x * n];
    g = row[x * n + 1];
    r = row[x * n + 2];
  }
}

// Turns an ANI rate, counted in sixtieths of a second, into milliseconds: 6 gives 99.996, rounded
// to 100. Zero, negative and very small rates become 16, and the upper bound keeps the cast within
// int32_t.
int32_t msdelay(int64_t rate) {
  const long double ms = std::nearbyint(static_cast<long double>(rate) * 16.666L);
  return static_cast<int32_t>(std::clamp<long double>(ms, 16, 1e9L));
}

// Draws the whole of a source, scaled, into a destination rectangle.
bool drawscaled(tobjectex* source, const tarea& sarea, tobjectex* dest, int32_t x, int32_t y, int32_t w, int32_t h) {
  return img__draw(area__max(), sarea, x, y, w, h, source, dest);
}

tarea wholeof(tobjectex* image) {
  tarea a{};
  img__fullarea(image, a);
  return a;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------------------------

bool ico__readani(tobjectex* image, tstrvar data, int32_t /*wanted*/, bool /*alpha*/, std::string& error) {
  // The error text is set before the steps it describes, so an early return, or an exception
  // caught at the end, leaves a fitting message without setting one there.
  error = "Out of memory";
  try {
    tstrhold hold(data);
    if (!img__isimage(image)) return false;
    tanimationinformation& ai = img__animinfo(image);
    img__animinfoclear(ai);
    int32_t cw = 32, ch = 32;
    error = "Unknown format";
    const std::string s = ico__bytesof(data);
    const int64_t n = static_cast<int64_t>(s.size());
    if (n < 8 || s.compare(0, 4, "RIFF") != 0) return false;
    // The scan never runs past the data, whatever the header claims.
    const int64_t limit = std::min<int64_t>(int64_t(rd32(s, 4)) + 8, n);
    std::vector<int64_t> seq, rates;
    bool haveseq = false, haverate = false;
    int64_t steps = 0, displayrate = 0;
    // The strip has one cell per step, as the header counts them when the first icon comes; icons
    // past the last cell fall outside it and are only checked.
    int64_t cells = 0;
    int32_t delay = 16;
    int64_t icons = 0;
    std::vector<timageptr> frames;
    // The scan starts after the RIFF tag and its size, on the form type, which the loop handles
    // like a chunk name.
    int64_t p = 8;
    while (p < limit) {
      // Steps one byte at a time over the zero pad that follows an odd-sized chunk, since the size
      // skips below do not count it. Chunk names start with a letter, so none is lost.
      if (rd8(s, p) <= 32) {
        ++p;
        continue;
      }
      if (p + 8 > n) break;
      const std::string id = txt__lower(s.substr(static_cast<size_t>(p), 4));
      const int64_t size = rd32(s, p + 4);
      const int64_t body = p + 8;
      // These are bare four-letter types with no size after them. Stepping over just the type, and
      // below over just a list's tag and size, flattens the nesting: chunks inside a list are met
      // by this same loop.
      if (id == "acon" || id == "info" || id == "fram") {
        p += 4;
      } else if (id == "list") {
        p += 8;
      } else if (id == "seq " || id == "rate") {
        // A chunk cut off by the end of the data ends the scan without an error; whatever was read
        // before it is still used if at least one icon came.
        if (body + size > n) break;
        std::vector<int64_t>& list = id == "seq " ? seq : rates;
        list.clear();
        // Entries are four bytes and a partial one at the end is dropped, so a size of 10 gives
        // two. A later chunk of the same kind replaces the earlier list.
        for (int64_t i = 0; i + 4 <= size && int64_t(list.size()) < maxframes; i += 4) list.push_back(rd32(s, body + i));
        (id == "seq " ? haveseq : haverate) = true;
        p = body + size;
      } else if (id == "anih") {
        // The animation header is 36 bytes long; the step count sits at offset 8 and the display
        // rate at offset 28.
        if (body + 36 > n) {
          error = "Data corrupt";
          return false;
        }
        // The cast to int32_t makes counts with the top bit set negative, so the check below
        // refuses them together with zero: 0xFFFFFFFF becomes -1.
        steps = static_cast<int32_t>(rd32(s, body + 8));
        displayrate = static_cast<int32_t>(rd32(s, body + 28));
        if (steps <= 0) {
          error = "Data corrupt";
          return false;
        }
        p = body + size;
      } else if (id == "icon") {
        if (body + size > n) break;
        if (icons >= maxframes) {
          error = "Data corrupt";
          return false;
        }
        timageptr cell(img__new32(1, 1));
        if (!cell) return false;
        tstr8* t = str__newtext(s.substr(static_cast<size_t>(body), static_cast<size_t>(size)));
        if (!t) return false;
        // The frame's error goes into its own string, so when ico__read fails but ico__readbest
        // then succeeds, the caller's error is not touched.
        std::string ferr;
        // Monochrome frames are read by the best-entry reader, as for single icons.
        bool ok = ico__read(cell.get(), tstrvar(t), ferr) || ico__readbest(cell.get(), tstrvar(t), 0, true, ferr);
        str__free(t);
        if (!ok) {
          error = ferr;
          return false;
        }
        // The first icon fixes the cell size, the cell count and the image details for the whole
        // strip. The animation header has to come before it to have effect: without one, steps is
        // still 0, which gives one cell and a 16 ms delay.
        if (icons == 0) {
          const tanimationinformation& ci = img__animinfo(cell.get());
          cw = img__width(cell.get());
          ch = img__height(cell.get());
          cells = std::max<int64_t>(steps, 1);
          delay = msdelay(displayrate);
          ai.transparent = ci.transparent;
          ai.bpp = ci.bpp;
          ai.hotspotx = ci.hotspotx;
          ai.hotspoty = ci.hotspoty;
          ai.hasalpha = ci.bpp == 32 ? 1 : 0;
          // The whole strip must be one the library can hold.
          error = "Out of memory";
          // Worked out in 64 bits because the step count comes from the file: 32 pixels times
          // 2147483647 steps would overflow int32_t. Checking here refuses an oversized strip
          // before the remaining icons are decoded.
          const int64_t total = int64_t(cw) * cells;
          if (total > img__maxside || !img__sizeallowed(static_cast<int32_t>(total), ch, 32)) return false;
          error = "Unknown format";
        }
        if (icons < cells) frames.push_back(std::move(cell));
        ++icons;
        p = body + size;
      } else {
        p = body + size;
      }
      // Every chunk moves the scan forward (sizes are unsigned and below 2^32).
    }
    if (icons == 0) return false;
    // Step i shows the cell the sequence names, or the i-th icon without a sequence; a step past
    // the last cell is not shown, and a cell no icon filled stays clear.
    std::vector<int64_t> order;
    // With icons A, B, C and the sequence 0, 1, 0, 2 the strip shows A, B, A, C. A sequence chunk
    // that holds no entries still counts as one, and then no step is drawn.
    if (haveseq) {
      order = seq;
    } else {
      for (int64_t k = 0; k < icons && k < cells; ++k) order.push_back(k);
    }
    // The strip has a single delay, so per-step rates are averaged and replace the header's rate:
    // 4 and 8 average to 6, or 100 ms. The sum of at most 4096 unsigned 32-bit values fits easily
    // in 64 bits.
    if (haverate && !rates.empty()) {
      int64_t sum = 0;
      for (int64_t r : rates) sum += r;
      delay = msdelay(sum / static_cast<int64_t>(rates.size()));
    }
    error = "Out of memory";
    const int64_t total = int64_t(cw) * cells;
    if (!img__setsize(image, static_cast<int32_t>(total), ch) || img__width(image) != total) return false;
    if (!img__fillrgba(image, 0, 0, 0, 0)) return false;
    for (int64_t i = 0; i < static_cast<int64_t>(order.size()) && i < cells; ++i) {
      const int64_t f = order[static_cast<size_t>(i)];
      // Sequence values come straight from the file, so one that names no stored frame leaves its
      // cell transparent, as filled above, instead of indexing outside the list.
      if (f < 0 || f >= static_cast<int64_t>(frames.size())) continue;
      tbasicimage* cell = frames[static_cast<size_t>(f)].get();
      if (!drawscaled(cell, wholeof(cell), image, static_cast<int32_t>(i) * cw, 0, cw, ch)) return false;
    }
    // Cell size, delay and count are written only after all steps are drawn, so a read that fails
    // on the way does not describe a finished strip.
    ai.cellwidth = static_cast<uint32_t>(cw);
    ai.cellheight = static_cast<uint32_t>(ch);
    ai.delay = delay;
    ai.count = static_cast<int32_t>(cells);
    ai.format = "ANI";
    error.clear();
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Cursor export --------------------------------------------------------------------------------

int32_t ico__depthfor(tobjectex* image, const tarea& area) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    // Failures answer 24, a depth that needs no palette, so the caller never builds one on a count
    // that was not made. An area wholly outside the image has no colours and answers 1.
    if (!img__getinfo(image, bits, w, h) || (bits != 8 && bits != 24 && bits != 32)) return 24;
    tarea a{};
    if (!img__cliprect(image, area, a)) return 1;
    std::unordered_set<uint32_t> seen;
    // Counting stops soon after 256 is passed, since the answer is then 24 whatever follows; this
    // also keeps the set small on photographs.
    for (int32_t y = a.top; y <= a.bottom && seen.size() <= 258; ++y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) break;
      for (int32_t x = a.left; x <= a.right; ++x) {
        uint8_t b, g, r;
        bgrat(row, bits, x, b, g, r);
        // Alpha is left out of the key, so pixels that differ only in alpha count as one colour.
        seen.insert(uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16));
        if (seen.size() > 258) break;
      }
    }
    const size_t n = seen.size();
    // For example, 2 colours give 1 bit, 3 give 4, 17 give 8 and 257 give 24. The answer is never
    // 32; callers that need alpha must choose that themselves.
    return n <= 2 ? 1 : n <= 16 ? 4 : n <= 256 ? 8 : 24;
  } catch (...) {
    return 24;
  }
}

namespace {

// One icon or cursor file of a square work image already drawn (size x size, 32 bits).
bool filefromwork(tbasicimage* work, bool cursor, bool png, int32_t size, int32_t bits, int32_t& hx, int32_t& hy,
                  std::string& out, std::string& error) {
  const bool transparent = img__hastransparency(work);
  // Coordinates past the edge are pulled in, so 40 becomes 31 in a 32-pixel image. If either one
  // is negative, both are replaced by the search below, and the result goes back through hx and
  // hy.
  hx = std::clamp(hx, -1, size - 1);
  hy = std::clamp(hy, -1, size - 1);
  if (hx < 0 || hy < 0) {
    hx = hy = 0;
    int32_t best = 0;
    bool done = false;
    // Takes the first pixel with alpha above 1, row by row from the top left. If there is none,
    // the first pixel with alpha 1 serves, and a wholly clear image keeps 0, 0.
    for (int32_t y = 0; y < size && !done; ++y) {
      const uint8_t* row = img__rowbytes(work, y);
      for (int32_t x = 0; x < size; ++x) {
        const int32_t a = row[x * 4 + 3];
        if (a > best) {
          best = a;
          hx = x;
          hy = y;
        }
        if (a > 1) {
          done = true;
          break;
        }
      }
    }
  }
  if (png) bits = 32;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  std::vector<tcolor24> pal(256);
  int32_t palentries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  if (palentries) {
    int32_t count = 0;
    if (!img__makepalette(work, transparent ? 0 : rgb__none, palentries, 0, pal.data(), 255, count, error))
      return false;
    // Entry 0 is kept black for transparent pixels, which are written with index 0 below. Where
    // the mask bit is set, black leaves the screen behind unchanged.
    if (transparent) pal[0] = tcolor24{};
  }
  // Matches exactly and takes the first equal entry; a colour that is not in the palette gives
  // index 0. It is therefore only as faithful as the match between work's pixels and the palette
  // from img__makepalette.
  auto palindex = [&](uint8_t b, uint8_t g, uint8_t r) -> uint32_t {
    for (int32_t i = 0; i < palentries; ++i)
      if (pal[size_t(i)].b == b && pal[size_t(i)].g == g && pal[size_t(i)].r == r) return static_cast<uint32_t>(i);
    return 0;
  };
  std::string body;
  if (png) {
    if (!ico__pngof(work, body, error)) return false;
  } else {
    // Colour and mask are gathered separately because the file holds all colour rows before the
    // first mask row. Both run from the bottom row up, as bitmaps in icon files do.
    std::string colour, mask;
    for (int32_t y = size - 1; y >= 0; --y) {
      const uint8_t* row = img__rowbytes(work, y);
      const size_t cstart = colour.size(), mstart = mask.size();
      uint32_t acc = 0;
      int32_t nbits = 0;
      uint8_t mbyte = 0;
      for (int32_t x = 0; x < size; ++x) {
        const uint8_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
        // At 32 bits alpha 1 counts as transparent too, and transparent pixels are written as
        // black with alpha 1; at lower depths only alpha 0 does, and any other alpha becomes
        // opaque.
        const bool t = bits == 32 ? a <= 1 : a == 0;
        // The leftmost pixel takes the highest bit: pixel 10 sets 0x20 in the row's second byte. A
        // row 24 pixels wide gives 3 mask bytes, padded to 4 below.
        if (t) mbyte = static_cast<uint8_t>(mbyte | (0x80 >> (x % 8)));
        if (x % 8 == 7 || x == size - 1) {
          mask += static_cast<char>(mbyte);
          mbyte = 0;
        }
        if (bits == 32) {
          colour += static_cast<char>(t ? 0 : b);
          colour += static_cast<char>(t ? 0 : g);
          colour += static_cast<char>(t ? 0 : r);
          colour += static_cast<char>(t ? 1 : a);
        } else if (bits == 24) {
          colour += static_cast<char>(t ? 0 : b);
          colour += static_cast<char>(t ? 0 : g);
          colour += static_cast<char>(t ? 0 : r);
        } else {
          uint32_t idx = t ? 0 : palindex(b, g, r);
          if (bits == 4) idx = std::min<uint32_t>(idx, 15);
          if (bits == 1) idx = std::min<uint32_t>(idx, 1);
          // Earlier pixels end up in the higher bits, so 4-bit indexes 3 and 10 make the byte
          // 0x3A. Depths 1, 4 and 8 all divide 8, so the count lands exactly on 8.
          acc = (acc << bits) | idx;
          nbits += bits;
          if (nbits == 8) {
            colour += static_cast<char>(acc);
            acc = 0;
            nbits = 0;
          }
        }
      }
      if (nbits > 0) colour += static_cast<char>(acc << (8 - nbits));
      while ((colour.size() - cstart) % 4) colour += '\0';
      while ((mask.size() - mstart) % 4) mask += '\0';
    }
    ico__put32(body, 40);
    ico__put32(body, static_cast<uint32_t>(size));
    // The header's height covers the colour rows and the mask rows together, so a 32-pixel icon
    // states 64.
    ico__put32(body, static_cast<uint32_t>(size) * 2);
    ico__put16(body, 1);
    ico__put16(body, static_cast<uint32_t>(bits));
    ico__put32(body, 0);
    // For 32 x 32 at 4 bits this is 64 palette bytes, 512 colour bytes and 128 mask bytes: 704.
    ico__put32(body, static_cast<uint32_t>(4 * palentries + colour.size() + mask.size()));
    for (int i = 0; i < 4; ++i) ico__put32(body, 0);
    for (int32_t i = 0; i < palentries; ++i) {
      body += static_cast<char>(pal[size_t(i)].b);
      body += static_cast<char>(pal[size_t(i)].g);
      body += static_cast<char>(pal[size_t(i)].r);
      body += '\0';
    }
    body += colour;
    body += mask;
  }
  out.clear();
  ico__put16(out, 0);
  ico__put16(out, cursor ? 2 : 1);
  ico__put16(out, 1);
  // A side of 256 does not fit in a byte and is written as 0, which readers take as 256.
  out += static_cast<char>(size < 256 ? size : 0);
  out += static_cast<char>(size < 256 ? size : 0);
  out += static_cast<char>(bits == 1 ? 2 : bits == 4 ? 16 : 0);
  out += '\0';
  // The same two fields hold the hotspot in a cursor and the planes and bit depth in an icon, so
  // the file type written above decides how they are read.
  if (cursor) {
    ico__put16(out, static_cast<uint32_t>(std::clamp(hx, 0, 65535)));
    ico__put16(out, static_cast<uint32_t>(std::clamp(hy, 0, 65535)));
  } else {
    ico__put16(out, 0);
    ico__put16(out, static_cast<uint32_t>(bits));
  }
  ico__put32(out, static_cast<uint32_t>(body.size()));
  // The image data starts right after the 6-byte file header and the single 16-byte directory
  // entry.
  ico__put32(out, 22);
  out += body;
  return true;
}

// The cell source: the provider when given, else the image's own strip.
struct tcells {
  tobjectex* image;
  const ico__cellprovider* provider;
  // Refreshed by get, so it means nothing until a first successful call; makefilecore fetches cell
  // 0 before reading it.
  int32_t count = 1;
  bool get(int32_t i, tobjectex*& src, tarea& area) {
    if (provider && provider->proc) return provider->proc(provider->context, i, src, area, count) && src;
    int32_t bits = 0, w = 0, h = 0, cw = 0, chh = 0, delay = 0;
    bool hasai = false, tr = false;
    if (!img__cellinfo(image, bits, w, h, count, cw, chh, delay, hasai, tr)) return false;
    src = image;
    // An image with no cell count still has cell 0, so a plain picture works as a strip of one.
    return i >= 0 && i < std::max(count, 1) && img__cellarea(image, i, area);
  }
  bool draw(int32_t i, tbasicimage* work) {
    tobjectex* src = nullptr;
    tarea area{};
    if (!get(i, src, area)) return false;
    // The work image is reused for each cell, so it is reset to opaque black first; otherwise the
    // previous cell could remain where the new one does not cover it.
    img__fillrgba(work, 0, 0, 0, 255);
    return img__draw(area__max(), area, 0, 0, img__width(work), img__height(work), src, work);
  }
};

// Settles size, delay and depth from the cells, then draws each needed cell into one square work
// image and turns that into a file. For "ico" and "cur" the file is the result; for "ani" the
// cursor files become chunks of one RIFF file.
bool makefilecore(tobjectex* image, const std::string& extension, const ico__cellprovider* provider, int32_t size,
                  int32_t bits, int32_t delay, int32_t hx, int32_t hy, bool keephotspot, bool fast,
                  int32_t& outbits, bool& outtransparent, std::string& out, std::string& error) {
  error = "Task failed";
  outbits = 1;
  outtransparent = false;
  out.clear();
  tcells cells{image, provider};
  tobjectex* src = nullptr;
  tarea area{};
  if (!cells.get(0, src, area)) return false;
  // Keeps to the limit that ico__readani accepts, so an animation written here does not hold too
  // many frames to be read back.
  const int32_t count = std::clamp<int32_t>(cells.count, 1, static_cast<int32_t>(maxframes));
  if (delay <= 0 && !provider) {
    int32_t b = 0, w = 0, h = 0, c = 0, cw = 0, chh = 0, d = 0;
    bool hasai = false, tr = false;
    img__cellinfo(image, b, w, h, c, cw, chh, d, hasai, tr);
    delay = d;
  }
  // The automatic size is the mean of the first cell's width and height, with inclusive edges: a
  // 48 x 32 cell gives 40, before snapping.
  if (size <= 0) size = (area.right - area.left + 1 + area.bottom - area.top + 1) / 2;
  bits = std::clamp(bits, 0, 32);
  delay = std::max(delay, 1);
  size = ico__snapsize(size);
  timageptr work(img__new32(size, size));
  if (!work || img__width(work.get()) != size) return false;
  const std::string ext = txt__lower(extension);
  const bool single = ext == "ico" || ext == "cur";
  if (!single && ext != "ani") return false;
  // An automatic depth is the deepest that any examined cell needs, so all frames share it: cells
  // needing 4 and 8 bits are written at 8. Partial alpha forces 32, and nothing goes higher, so
  // the loop can stop there.
  int32_t depth = bits;
  if (depth <= 0) {
    depth = 1;
    for (int32_t i = 0; i < count; ++i) {
      if (!cells.draw(i, work.get())) return false;
      depth = std::max(depth, ico__depthfor(work.get(), wholeof(work.get())));
      bool any0 = false, any255 = false, partial = false;
      int32_t lo = 0, hi = 0;
      img__alphacensus(work.get(), any0, any255, partial, lo, hi);
      if (partial) depth = 32;
      if (any0 || partial) outtransparent = true;
      if (depth > 31 || single) break;
    }
  }
  // Encodes whatever work holds now, so cells.draw must come first. The hotspot is updated to the
  // one used, and outbits keeps the highest depth written over all frames.
  auto makeone = [&](bool cursor, int32_t& chx, int32_t& chy, std::string& file) -> bool {
    if (fast) {
      tstr8* t = str__new();
      if (!t) return false;
      const int32_t fb = depth == 1 ? 4 : depth;  // the builder's smallest palette is 16 entries
      const bool ok = ico__buildimage(work.get(), tstrvar(t), false, cursor, chx, chy, fb);
      if (ok) file = str__text(tstrvar(t));
      str__free(t);
      outbits = std::max(outbits, fb);
      return ok;
    }
    if (!filefromwork(work.get(), cursor, false, size, depth, chx, chy, file, error)) return false;
    outbits = std::max(outbits, depth);
    return true;
  };
  if (single) {
    if (!cells.draw(0, work.get())) return false;
    int32_t chx = hx, chy = hy;
    return makeone(ext == "cur", chx, chy, out);
  }
  std::string frames;
  // Decided before the loop because hx and hy may change inside it. With keephotspot, the hotspot
  // found in the first frame is handed to the later ones as a fixed value, so the pointer does not
  // jump between frames.
  const bool autohot = hx < 0 || hy < 0;
  for (int32_t j = 0; j < count; ++j) {
    if (!cells.draw(j, work.get())) return false;
    int32_t chx = hx, chy = hy;
    std::string file;
    if (!makeone(true, chx, chy, file)) return false;
    if (keephotspot && autohot) {
      hx = chx;
      hy = chy;
    }
    frames += "icon";
    ico__put32(frames, static_cast<uint32_t>(file.size()));
    frames += file;
    // RIFF chunks start on even offsets; the pad byte is not counted in the size written above.
    if (file.size() % 2) frames += '\0';
  }
  // The reverse of msdelay: 100 ms gives 6 sixtieths of a second. At least 1 is written, so a very
  // short delay does not become zero.
  const long double r = std::nearbyint(static_cast<long double>(delay) * 0.0600024000960038L);
  const uint32_t rate = static_cast<uint32_t>(std::clamp<long double>(r, 1, 4e9L));
  std::string body = "ACON";
  body += "anih";
  ico__put32(body, 36);
  // Frames and steps are equal because no sequence chunk is written: each frame is shown once, in
  // order. The final 1 says that the frames are stored as icon data.
  for (uint32_t v : {36u, uint32_t(count), uint32_t(count), 0u, 0u, uint32_t(outbits), 0u, rate, 1u})
    ico__put32(body, v);
  body += "LIST";
  // The list's size includes its four-letter type, hence the 4. The RIFF size below leaves out its
  // own tag and size field, the 8 bytes that ico__readani adds back.
  ico__put32(body, static_cast<uint32_t>(frames.size() + 4));
  body += "fram";
  body += frames;
  out = "RIFF";
  ico__put32(out, static_cast<uint32_t>(body.size()));
  out += body;
  return true;
}

}  // namespace

bool ico__makecursor(tobjectex* image, bool cursor, bool png, int32_t size, int32_t bits, int32_t hotspotx,
                     int32_t hotspoty, int32_t& outhotspotx, int32_t& outhotspoty, int32_t& outbits, tstrvar data,
                     std::string& error) {
  error = "Task failed";
  outhotspotx = outhotspoty = 0;
  outbits = 1;
  try {
    tstrhold hold(data);
    int32_t ib = 0, w = 0, h = 0;
    if (!img__getinfo(image, ib, w, h) || (ib != 8 && ib != 24 && ib != 32) || !str__valid(data)) return false;
    // PNG data is written only for 32-bit images; others fall back to a plain bitmap body at the
    // chosen or automatic depth.
    if (ib != 32) png = false;
    str__clear(data);
    if (size <= 0) size = (w + h) / 2;
    size = ico__snapsize(size);
    timageptr work(img__new32(size, size));
    if (!work || img__width(work.get()) != size) return false;
    img__fillrgba(work.get(), 0, 0, 0, 255);
    if (!img__draw(area__max(), wholeof(image), 0, 0, size, size, image, work.get())) return false;
    // Colours are counted in the image itself, before scaling, whereas makefilecore counts them in
    // the scaled work image.
    if (bits <= 0) bits = ico__depthfor(image, wholeof(image));
    if (png) bits = 32;
    outbits = bits;
    std::string out;
    int32_t hx = hotspotx, hy = hotspoty;
    if (!filefromwork(work.get(), cursor, png, size, bits, hx, hy, out, error)) return false;
    // Copied out only on success; after a failure the returned hotspot stays 0, 0.
    outhotspotx = hx;
    outhotspoty = hy;
    return ico__setbytes(data, out);
  } catch (...) {
    str__clear(data);
    return false;
  }
}

// Passes depth 0, which means automatic, and drops the depth that was chosen.
bool ico__makefile(tobjectex* image, const std::string& extension, bool png, const ico__cellprovider* provider,
                   int32_t size, int32_t delay, int32_t hotspotx, int32_t hotspoty, bool keephotspot, tstrvar data,
                   std::string& error) {
  int32_t bits = 0;
  return ico__makefileex(image, extension, png, provider, size, 0, delay, hotspotx, hotspoty, keephotspot, bits, data,
                         error);
}

// Never takes the fast path, so frames go through filefromwork and negative hotspots are searched
// for. The buffer is emptied before the work starts, so a failure does not leave old contents
// behind.
bool ico__makefileex(tobjectex* image, const std::string& extension, bool /*png*/, const ico__cellprovider* provider,
                     int32_t size, int32_t bits, int32_t delay, int32_t hotspotx, int32_t hotspoty, bool keephotspot,
                     int32_t& outbits, tstrvar data, std::string& error) {
  try {
    tstrhold hold(data);
    if (!str__valid(data)) return false;
    str__clear(data);
    std::string out;
    bool tr = false;
    if (!makefilecore(image, extension, provider, size, bits, delay, hotspotx, hotspoty, keephotspot, false, outbits,
                      tr, out, error))
      return false;
    return ico__setbytes(data, out);
  } catch (...) {
    str__clear(data);
    return false;
  }
}

bool ico__writefileex(tobjectex* image, tstrvar data, const std::string& extension, const std::string& options,
                      const ico__cellprovider* provider, int32_t bits, int32_t size, int32_t delay, int32_t hotspotx,
                      int32_t hotspoty, bool keephotspot, int32_t& outbits, bool& outtransparent, std::string& error) {
  try {
    tstrhold hold(data);
    if (!str__valid(data)) return false;
    str__clear(data);
    // Options win over the arguments, which serve as defaults: "hotspot:5:9" gives 5 and 9.
    hotspotx = img__optintvalue(options, "hotspot", 0, hotspotx);
    hotspoty = img__optintvalue(options, "hotspot", 1, hotspoty);
    // The fast path is taken only when both coordinates are already known, because the automatic
    // search lives in filefromwork.
    const bool fast = hotspotx >= 0 && hotspoty >= 0 && img__opthas(options, "fast");
    std::string out;
    if (!makefilecore(image, extension, provider, size, bits, delay, hotspotx, hotspoty, keephotspot, fast, outbits,
                      outtransparent, out, error))
      return false;
    return ico__setbytes(data, out);
  } catch (...) {
    str__clear(data);
    return false;
  }
}

// Writes at 32 bits with automatic size and the strip's own delay. The hotspot is 0, 0 unless the
// options name one.
bool ico__writeani(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  int32_t bits = 0;
  bool transparent = false;
  return ico__writefileex(image, data, "ani", options, nullptr, 32, 0, 0, 0, 0, true, bits, transparent, error);
}

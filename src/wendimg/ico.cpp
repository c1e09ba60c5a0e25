// Icon and cursor files: the two readers (largest entry, best square entry) and the single-entry
// writer with its automatic depth, palette and AND mask.
#include "wendimg/ico.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/ani.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"

namespace {

// Input larger than this is not an icon the library will read.
constexpr int64_t maxinput = int64_t(512) * 1024 * 1024;

// A position outside the data reads as 0 instead of failing. The header checks and pixel loops
// below lean on this: a truncated file gives zeros, which the tests on sizes and offsets then turn
// away or which simply show as empty pixels.
uint32_t rd8(const std::string& s, int64_t p) {
  return p >= 0 && p < static_cast<int64_t>(s.size()) ? static_cast<uint8_t>(s[static_cast<size_t>(p)]) : 0u;
}
uint32_t rd16(const std::string& s, int64_t p) { return rd8(s, p) | (rd8(s, p + 1) << 8); }
// Low byte first, as the icon format stores its numbers. The bytes 0x16 0 0 0 give 22.
uint32_t rd32(const std::string& s, int64_t p) { return rd16(s, p) | (rd16(s, p + 2) << 16); }

// Rows are stored blue, green, red and, at 32 bits, alpha. An 8-bit image keeps only the brightest
// channel, and alpha is dropped for 8 and 24 bits.
void putpix(uint8_t* row, int32_t bits, int32_t x, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  switch (bits) {
    case 8: row[x] = std::max({r, g, b}); break;
    case 24: row[x * 3] = b; row[x * 3 + 1] = g; row[x * 3 + 2] = r; break;
    case 32: row[x * 4] = b; row[x * 4 + 1] = g; row[x * 4 + 2] = r; row[x * 4 + 3] = a; break;
    default: break;
  }
}

// The counterpart of putpix: a grey value is spread over the three channels, and images without
// alpha report 255, so callers can treat the three depths alike.
void getpix(const uint8_t* row, int32_t bits, int32_t x, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) {
  switch (bits) {
    case 8: r = g = b = row[x]; a = 255; break;
    case 24: b = row[x * 3]; g = row[x * 3 + 1]; r = row[x * 3 + 2]; a = 255; break;
    case 32: b = row[x * 4]; g = row[x * 4 + 1]; r = row[x * 4 + 2]; a = row[x * 4 + 3]; break;
    default: r = g = b = 0; a = 255; break;
  }
}

bool imagedepth(tobjectex* image, int32_t& bits) {
  bits = img__bits(image);
  return img__isimage(image) && (bits == 8 || bits == 24 || bits == 32);
}

// Resizes and fills white, alpha 255; false when the size is outside the library's limits.
bool prepare(tobjectex* image, int32_t bits, int32_t w, int32_t h) {
  // The limit is tested as if the image had 32 bits, whatever its real depth.
  if (w < 1 || h < 1 || w > img__maxside || h > img__maxside || !img__sizeallowed(w, h, 32)) return false;
  if (!img__setsize(image, w, h)) return false;
  // Pixel loops write by the requested size, so the image must really have taken it, with its
  // depth unchanged, before any row is touched.
  if (img__width(image) != w || img__height(image) != h || img__bits(image) != bits) return false;
  return img__fillrgba(image, 255, 255, 255, 255);
}

// A registered reader over a part of the data (PNG and JPEG entries).
bool readembedded(const char* code, tobjectex* image, const std::string& bytes, std::string& error) {
  img__readproc proc = img__getreader(code);
  if (!proc) {
    error = "Unsupported format";
    return false;
  }
  tstr8* t = str__newtext(bytes);
  if (!t) {
    error = "Out of memory";
    return false;
  }
  bool ok = false;
  try {
    // An exception is turned into a plain failure so that the temporary string is still freed
    // below.
    ok = proc(image, tstrvar(t), "", error);
  } catch (...) {
    ok = false;
  }
  str__free(t);
  return ok;
}

bool ispng(const std::string& s, int64_t off) {
  return rd8(s, off) == 0x89 && rd8(s, off + 1) == 'P' && rd8(s, off + 2) == 'N' && rd8(s, off + 3) == 'G';
}
bool isjpg(const std::string& s, int64_t off) {
  return rd8(s, off) == 0xFF && rd8(s, off + 1) == 0xD8 && rd8(s, off + 2) == 0xFF;
}

std::string entrybytes(const std::string& s, int64_t off, int64_t size) {
  const int64_t n = static_cast<int64_t>(s.size());
  if (off < 0 || off >= n) return std::string();
  // An entry that claims more bytes than the data holds is cut at the end. The caller then lets
  // the embedded reader decide whether the rest is enough.
  return s.substr(static_cast<size_t>(off), static_cast<size_t>(std::min(size, n - off)));
}

// The entry of largest area, with the error text of the reader that decoded it.
bool readentryex(tobjectex* image, const std::string& s, int32_t& hx, int32_t& hy, std::string& error) {
  // Picks the entry by the directory alone, then decodes either an embedded PNG or JPEG or a plain
  // bitmap with its mask. For a cursor the hot spot comes back as stored in the file, while the
  // image's own record gets it clamped to the picture.
  hx = 0;
  hy = 0;
  int32_t ibits = 0;
  if (!imagedepth(image, ibits) || s.size() < 6) return false;
  const bool cursor = rd16(s, 2) == 2;
  const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(rd16(s, 4)));
  int64_t best = -1, bestarea = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t e = 6 + int64_t(16) * i;
    // No picture can start before byte 22, the end of a 6-byte header and one 16-byte entry. Past
    // the end of the data the offset reads as 0, so this also stops the loop when the count is
    // larger than the directory.
    if (rd32(s, e + 12) < 22) break;
    // The directory has one byte for each side, so 0 stands for 256.
    const int64_t w = rd8(s, e) ? rd8(s, e) : 256, h = rd8(s, e + 1) ? rd8(s, e + 1) : 256;
    // Only a strictly larger area replaces the choice, so of two entries with equal area the first
    // is used, whatever their depths.
    if (w * h > bestarea) {
      bestarea = w * h;
      best = e;
    }
  }
  if (best < 0) return false;
  if (cursor) {
    // In cursor files these two directory fields hold the hot spot.
    hx = static_cast<int32_t>(rd16(s, best + 4));
    hy = static_cast<int32_t>(rd16(s, best + 6));
  }
  const int64_t size = rd32(s, best + 8), off = rd32(s, best + 12);
  if (off < 22 || off >= static_cast<int64_t>(s.size())) {
    error = "Data corrupt";
    return false;
  }
  tanimationinformation& ai = img__animinfo(image);
  auto finish = [&](int32_t w, int32_t h, int32_t bpp) {
    ai.count = 1;
    ai.cellwidth = static_cast<uint32_t>(w);
    ai.cellheight = static_cast<uint32_t>(h);
    ai.delay = 0;
    ai.transparent = 0;
    ai.bpp = static_cast<uint8_t>(bpp);
    ai.hotspotx = static_cast<uint32_t>(std::clamp(hx, 0, std::max(0, w - 1)));
    ai.hotspoty = static_cast<uint32_t>(std::clamp(hy, 0, std::max(0, h - 1)));
    ai.format = cursor ? "CUR" : "ICO";
  };
  if (ispng(s, off) || isjpg(s, off)) {
    if (!readembedded(ispng(s, off) ? "PNG" : "JPG", image, entrybytes(s, off, size), error)) return false;
    finish(img__width(image), img__height(image), 32);
    return true;
  }
  // A bitmap entry.
  if (rd32(s, off) != 40) return false;
  const int32_t w = static_cast<int32_t>(rd32(s, off + 4));
  // The stored height covers the colour rows and the mask rows together, so a 32-pixel icon says
  // 64. A negative height stays negative after halving and is refused.
  const int32_t h = static_cast<int32_t>(rd32(s, off + 8)) / 2;
  const int32_t bits = static_cast<int32_t>(rd16(s, off + 14));
  if (w <= 0 || h <= 0 || rd16(s, off + 12) != 1 || rd32(s, off + 16) != 0) return false;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const int64_t used = std::min<int64_t>(rd32(s, off + 32), 256);
  int64_t palcount = 0;
  // A colour count of 0 means the full palette: 16 entries at 4 bits and 256 at 8 bits. The number
  // must match what the file holds, because the pixels start right after the palette.
  if (bits == 4) palcount = used == 0 || used > 16 ? 16 : used;
  if (bits == 8) palcount = used == 0 ? 256 : used;
  // A header must not size a picture the entry's bytes could never fill (4 bits a pixel at least).
  if (!img__inputcanfill(w, h, static_cast<int64_t>(s.size()) - off, 8)) {
    error = "Data corrupt";
    return false;
  }
  if (!prepare(image, ibits, w, h)) {
    error = "Out of memory";
    return false;
  }
  // At least one entry is allocated, even for depths that have no palette.
  std::vector<tcolor32> pal(static_cast<size_t>(std::max<int64_t>(palcount, 1)));
  for (int64_t i = 0; i < palcount; ++i) {
    const int64_t p = off + 40 + 4 * i;
    pal[static_cast<size_t>(i)] = tcolor32{uint8_t(rd8(s, p)), uint8_t(rd8(s, p + 1)), uint8_t(rd8(s, p + 2)), 255};
  }
  const int64_t start = off + 40 + 4 * palcount;
  const int64_t stride = img__rowstride64(w, bits);
  bool anyalpha = false;
  for (int32_t y = 0; y < h; ++y) {
    // Bitmap rows run from the bottom up, so file row 0 is the last row of the image.
    uint8_t* row = img__rowbytes(image, h - 1 - y);
    if (!row) return false;
    const int64_t rp = start + stride * y;
    for (int32_t x = 0; x < w; ++x) {
      tcolor32 c{};
      c.a = 255;
      switch (bits) {
        case 32:
          c = tcolor32{uint8_t(rd8(s, rp + 4 * x)), uint8_t(rd8(s, rp + 4 * x + 1)), uint8_t(rd8(s, rp + 4 * x + 2)),
                       uint8_t(rd8(s, rp + 4 * x + 3))};
          // Remembers whether any pixel has a non-zero alpha. If none has, the alpha channel was
          // left unused and the mask decides below.
          anyalpha = anyalpha || c.a != 0;
          break;
        case 24:
          c = tcolor32{uint8_t(rd8(s, rp + 3 * x)), uint8_t(rd8(s, rp + 3 * x + 1)), uint8_t(rd8(s, rp + 3 * x + 2)),
                       255};
          break;
        case 16: {
          const uint32_t v = rd16(s, rp + 2 * x);
          // Five bits a channel, scaled by 8, so 31 becomes 248. The top bit of the word is not
          // masked off and can push the red part to 63 * 8 = 504, hence the cap at 255.
          c.r = static_cast<uint8_t>(std::min<uint32_t>((v / 1024) * 8, 255));
          c.g = static_cast<uint8_t>(((v / 32) % 32) * 8);
          c.b = static_cast<uint8_t>((v % 32) * 8);
          break;
        }
        default: {
          // Two pixels share a byte at 4 bits, the left one in the high half: x = 5 reads the low
          // half of byte 2.
          uint32_t idx = bits == 8 ? rd8(s, rp + x) : (rd8(s, rp + x / 2) >> ((x % 2) ? 0 : 4)) & 15;
          // An index beyond the declared palette takes the last entry, which keeps the lookup
          // inside the vector.
          if (idx >= palcount) idx = static_cast<uint32_t>(palcount - 1);
          c = pal[idx];
          break;
        }
      }
      putpix(row, ibits, x, c.r, c.g, c.b, c.a);
    }
  }
  // The AND mask: for entries without alpha, and for old 32-bit entries whose alpha is all 0.
  const bool maskonly = bits == 32 && !anyalpha;
  if (ibits == 32 && (bits != 32 || maskonly)) {
    const int64_t mstart = start + stride * h, mstride = img__rowstride64(w, 1);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = img__rowbytes(image, h - 1 - y);
      for (int32_t x = 0; x < w; ++x) {
        // One bit a pixel, leftmost in the highest bit: x = 10 is in byte 1, shifted right by 5. A
        // set bit means transparent. A mask cut off by the end of the data reads as 0 and leaves
        // its pixels opaque.
        const bool set = (rd8(s, mstart + mstride * y + x / 8) >> (7 - x % 8)) & 1;
        if (set) row[x * 4 + 3] = 0;
        else if (maskonly) row[x * 4 + 3] = 255;
      }
    }
  }
  finish(w, h, bits);
  return true;
}

// A PNG entry's size and source bits from its header chunk, without decoding it.
bool pnghead(const std::string& s, int64_t off, int32_t& w, int32_t& h, int32_t& bits) {
  // PNG numbers are stored high byte first, unlike the icon directory around them.
  auto be32 = [&](int64_t p) { return (rd8(s, p) << 24) | (rd8(s, p + 1) << 16) | (rd8(s, p + 2) << 8) | rd8(s, p + 3); };
  // The width follows the 8-byte signature and the 8 bytes of chunk length and type, hence offset
  // 16. On truncated data the sides read as 0 and the result is false.
  w = static_cast<int32_t>(be32(off + 16));
  h = static_cast<int32_t>(be32(off + 20));
  const uint32_t depth = rd8(s, off + 24), type = rd8(s, off + 25);
  // Colour type 2 has three channels, 4 has two, 6 has four, and grey or palette images have one.
  // A depth of 8 with type 6 gives 32 bits.
  const uint32_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  bits = static_cast<int32_t>(std::min<uint32_t>(depth * channels, 64));
  return w > 0 && h > 0;
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------

std::string ico__bytesof(tstrvar data) {
  const int64_t n = str__len64(data);
  // Empty and oversized input both become an empty string, which the readers then refuse because
  // it is shorter than the 6-byte header.
  if (n <= 0 || n > maxinput) return std::string();
  return str__gettext(data, 0, n);
}

bool ico__setbytes(tstrvar data, const std::string& bytes) {
  if (!str__valid(data)) return false;
  // The length is compared afterwards, so a buffer that took only part of the bytes counts as a
  // failure.
  return str__settext(data, bytes) && str__len64(data) == static_cast<int64_t>(bytes.size());
}

bool ico__pngof(tobjectex* image, std::string& body, std::string& error) {
  body.clear();
  img__writeproc proc = img__getwriter("png");
  if (!proc) return false;
  tstr8* t = str__new();
  if (!t) return false;
  std::string opts;
  bool ok = false;
  try {
    // Encodes into a temporary string with empty options, so nothing the PNG writer reports
    // reaches the caller's options. An empty result is a failure even when the writer returns
    // true.
    ok = proc(image, tstrvar(t), opts, error);
  } catch (...) {
    ok = false;
  }
  if (ok) body = str__text(tstrvar(t));
  str__free(t);
  return ok && !body.empty();
}

void ico__put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 255);
  s += static_cast<char>((v >> 8) & 255);
}
void ico__put32(std::string& s, uint32_t v) {
  ico__put16(s, v & 0xFFFF);
  ico__put16(s, v >> 16);
}

int32_t ico__snapsize(int32_t size) {
  size = std::clamp(size, 16, 256);
  // Rounds down to a multiple of 8 within 16 to 256: 50 becomes 48, 10 becomes 16 and 300 becomes
  // 256. ico__readbest also uses this to test a size, which is acceptable when it comes back
  // unchanged.
  size -= size % 8;
  return std::clamp(size, 16, 256);
}

// ---- Reading --------------------------------------------------------------------------------------

bool ico__readentry(tobjectex* image, tstrvar data, int32_t& hotspotx, int32_t& hotspoty) {
  hotspotx = 0;
  hotspoty = 0;
  try {
    tstrhold hold(data);
    std::string error;
    // The error text is dropped here; ico__read is the form that passes it on.
    return readentryex(image, ico__bytesof(data), hotspotx, hotspoty, error);
  } catch (...) {
    return false;
  }
}

bool ico__readlargest(tobjectex* image, tstrvar data) {
  int32_t x = 0, y = 0;
  return ico__readentry(image, data, x, y);
}

bool ico__read(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  try {
    tstrhold hold(data);
    int32_t x = 0, y = 0;
    return readentryex(image, ico__bytesof(data), x, y, error);
  } catch (...) {
    return false;
  }
}

bool ico__readcur(tobjectex* image, tstrvar data, std::string& error) { return ico__read(image, data, error); }

// Lists all entries, chooses one square entry, decodes its colours into the image and its opacity
// into a separate plane, and joins the two at the end. Unlike the largest-entry reader, it fails
// the whole file when any entry's header lies outside the data.
bool ico__readbest(tobjectex* image, tstrvar data, int32_t wanted, bool alpha, std::string& error) {
  error = "Task failed";
  try {
    tstrhold hold(data);
    int32_t ibits = 0;
    if (!imagedepth(image, ibits)) return false;
    // Only a 32-bit image can hold alpha. Without it, transparent pixels are painted white in the
    // last step.
    if (ibits != 32) alpha = false;
    if (wanted > 0) wanted = ico__snapsize(wanted);
    error = "Unknown format";
    const std::string s = ico__bytesof(data);
    const int64_t n = static_cast<int64_t>(s.size());
    if (n < 6) return false;
    const uint32_t type = rd16(s, 2), count = rd16(s, 4);
    // The entire directory must be present before any entry is read: 3 entries need 6 + 48 = 54
    // bytes.
    if (type >= 3 || count < 1 || count > 1000 || 6 + 16 * int64_t(count) > n) return false;
    struct tentry {
      int64_t e, size, off;
      int32_t w, h, bits;
      bool png;
    };
    std::vector<tentry> entries;
    for (uint32_t i = 0; i < count; ++i) {
      tentry t{};
      t.e = 6 + 16 * int64_t(i);
      t.size = rd32(s, t.e + 8);
      t.off = rd32(s, t.e + 12);
      // The size is cut to what the data holds, so later bounds built from offset plus size do not
      // pass the end.
      t.size = std::min(t.size, std::max<int64_t>(0, n - t.off));
      if (t.off + 4 > n) return false;
      t.png = ispng(s, t.off);
      if (t.png) {
        if (!pnghead(s, t.off, t.w, t.h, t.bits)) return false;
      } else {
        if (t.off + 40 > n) return false;
        t.w = static_cast<int32_t>(rd32(s, t.off + 4));
        t.h = static_cast<int32_t>(rd32(s, t.off + 8)) / 2;
        t.bits = static_cast<int32_t>(rd16(s, t.off + 14));
      }
      entries.push_back(t);
    }
    int32_t best = -1, bestside = 0;
    int64_t bestsize = 0;
    int32_t exact = -1;
    int64_t exactsize = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const tentry& t = entries[i];
      // Only square entries with a side that is a multiple of 8 from 16 to 256 take part, so a 20
      // by 20 entry is passed over.
      if (t.w != t.h || t.w != ico__snapsize(t.w)) continue;
      // An entry replaces the choice only when neither its side nor its byte size is smaller. Of
      // two 32-pixel entries the one with more data wins, and on a tie the later one.
      if (t.w >= bestside && t.size >= bestsize) {
        best = static_cast<int32_t>(i);
        bestside = t.w;
        bestsize = t.size;
      }
      // An entry of exactly the wanted side overrides the general choice. If there is none, the
      // best entry found is used, so the result can have another size than asked for.
      if (wanted > 0 && t.w == wanted && t.size >= exactsize) {
        exact = static_cast<int32_t>(i);
        exactsize = t.size;
      }
    }
    if (exact >= 0) best = exact;
    if (best < 0) return false;
    const tentry& t = entries[static_cast<size_t>(best)];
    const int32_t w = t.w, h = t.h, bits = t.bits;
    tanimationinformation& ai = img__animinfo(image);
    const uint32_t hsx = rd16(s, t.e + 4), hsy = rd16(s, t.e + 6);
    if (w != ico__snapsize(w) || h != ico__snapsize(h)) return false;
    // This applies to PNG entries too, whose bits are depth times channels: 16 bits a channel with
    // alpha gives 64 and is refused.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    if (t.size <= 0) return false;
    error = "Out of memory";
    if (!prepare(image, ibits, w, h)) return false;
    // Opacity is kept apart from the image because an 8- or 24-bit image has no place for it and
    // because the mask may replace it before it is used.
    std::vector<uint8_t> plane(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    if (t.png) {
      tbasicimage* work = img__new32(1, 1);
      if (!work) return false;
      std::string perr;
      const bool ok = readembedded("PNG", work, entrybytes(s, t.off, t.size), perr);
      const int32_t ww = img__width(work), wh = img__height(work);
      if (ok) {
        for (int32_t y = 0; y < h; ++y) {
          // Samples the nearest pixel by proportion, so the picture fills the size prepared from
          // the header even if the decoded image differs. With equal sizes the mapping is one to
          // one.
          const uint8_t* src = img__rowbytes(work, static_cast<int32_t>(int64_t(y) * wh / h));
          uint8_t* dst = img__rowbytes(image, y);
          for (int32_t x = 0; x < w; ++x) {
            uint8_t r, g, b, a;
            getpix(src, 32, static_cast<int32_t>(int64_t(x) * ww / w), r, g, b, a);
            putpix(dst, ibits, x, r, g, b, 255);
            plane[size_t(y) * w + x] = a;
          }
        }
      }
      // The work image is freed before the outcome is looked at, so both ways out are covered.
      obj__freeobject(work);
      if (!ok) {
        error = perr;
        return false;
      }
    } else {
      error = "Data corrupt";
      const int64_t end = std::min(n, t.off + t.size);
      const int64_t used = rd32(s, t.off + 32);
      int64_t palcount = bits == 32 || bits == 24 ? 0 : int64_t(1) << bits;
      // The declared count can only shrink the palette. At 4 bits a count of 5 means 20 bytes of
      // palette, and the pixels start 60 bytes into the entry.
      if (used > 0 && used < palcount) palcount = used;  // the palette the header declares
      std::vector<tcolor24> pal(256);
      for (int64_t i = 0; i < palcount; ++i) {
        const int64_t p = t.off + 40 + 4 * i;
        if (p + 4 > end) return false;
        pal[size_t(i)] = tcolor24{uint8_t(rd8(s, p)), uint8_t(rd8(s, p + 1)), uint8_t(rd8(s, p + 2))};
      }
      const int64_t start = t.off + 40 + 4 * palcount, stride = img__rowstride64(w, bits);
      // All colour rows must lie inside the entry, so the loop below reads no invented zeros. The
      // mask is not part of this test and may be short.
      if (start + stride * h > end) return false;
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img__rowbytes(image, h - 1 - y);
        const int64_t rp = start + stride * y;
        for (int32_t x = 0; x < w; ++x) {
          tcolor24 c{};
          uint8_t a = 255;
          if (bits == 32 || bits == 24) {
            const int64_t p = rp + int64_t(x) * (bits / 8);
            c = tcolor24{uint8_t(rd8(s, p)), uint8_t(rd8(s, p + 1)), uint8_t(rd8(s, p + 2))};
            if (bits == 32) a = static_cast<uint8_t>(rd8(s, p + 3));
          } else {
            uint32_t idx = 0;
            if (bits == 8) idx = rd8(s, rp + x);
            else if (bits == 4) idx = (rd8(s, rp + x / 2) >> ((x % 2) ? 0 : 4)) & 15;
            else idx = (rd8(s, rp + x / 8) >> (7 - x % 8)) & 1;
            // The vector has 256 entries whatever the file declares, so an index beyond the
            // declared palette still stays inside it.
            c = pal[std::min<size_t>(idx, 255)];
          }
          // Without alpha, transparent pixels become pure white further down. Changing a real
          // white pixel to 254, 255, 255 keeps the two apart in a 24- or 32-bit image.
          if (!alpha && c.r == 255 && c.g == 255 && c.b == 255) c.r = 254;
          putpix(row, ibits, x, c.r, c.g, c.b, 255);
          plane[size_t(h - 1 - y) * w + x] = a;
        }
      }
      // Old 32-bit entries with no alpha at all rely on their AND mask.
      const bool maskonly = bits == 32 && std::all_of(plane.begin(), plane.end(), [](uint8_t v) { return v == 0; });
      if (bits != 32 || maskonly) {
        const int64_t mstart = start + stride * h, mstride = img__rowstride64(w, 1);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const int64_t p = mstart + mstride * y + x / 8;
            // Mask bits beyond the end of the entry count as not set, which leaves those pixels
            // opaque.
            const bool set = p < end && ((rd8(s, p) >> (7 - x % 8)) & 1);
            plane[size_t(h - 1 - y) * w + x] = set ? 0 : 255;
          }
      }
    }
    bool transparent = false;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = img__rowbytes(image, y);
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t v = plane[size_t(y) * w + x];
        if (ibits == 32 && alpha) {
          // An alpha of 1 is treated as 0, the same limit the branch without alpha uses. Any value
          // other than 255 marks the picture as transparent.
          row[x * 4 + 3] = v < 2 ? 0 : v;
          transparent = transparent || v != 255;
        } else if (v < 2) {
          putpix(row, ibits, x, 255, 255, 255, 255);
          transparent = true;
        }
      }
    }
    // When something is transparent, the top left pixel is made white as well, so the corner
    // carries the same colour as the transparent pixels.
    if (transparent && !alpha) putpix(img__rowbytes(image, 0), ibits, 0, 255, 255, 255, 255);
    // The record is cleared first so that nothing from a picture held earlier, such as its cell
    // count or text, survives beside the new values.
    img__animinfoclear(ai);
    ai.transparent = transparent ? 1 : 0;
    ai.cellwidth = static_cast<uint32_t>(w);
    ai.cellheight = static_cast<uint32_t>(h);
    ai.delay = 0;
    ai.count = 1;
    ai.format = type == 2 ? "CUR" : "ICO";
    ai.text2.clear();
    ai.bpp = static_cast<uint8_t>(bits);
    ai.hasalpha = bits == 32 ? 1 : 0;
    ai.hotspotx = hsx;
    ai.hotspoty = hsy;
    error.clear();
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Writing --------------------------------------------------------------------------------------

namespace {

// Bitmap rows fill whole groups of 4 bytes. The length is measured from the start of the row,
// since the string may already hold other data: a row of 5 bytes gets 3 zeros.
void padrow(std::string& d, size_t rowstart) {
  while ((d.size() - rowstart) % 4) d += '\0';
}

// Palette colour parts with a growing quantising step until the colours fit the limit.
bool buildpal(tobjectex* image, std::string& data, int32_t limit, int32_t outbits, int32_t& palcount) {
  palcount = 0;
  int32_t bits = 0, w = 0, h = 0;
  if (!img__getinfo(image, bits, w, h) || (bits != 8 && bits != 24 && bits != 32)) return false;
  auto colourat = [&](const uint8_t* row, int32_t x, int32_t step) -> uint32_t {
    uint8_t r, g, b, a;
    getpix(row, bits, x, r, g, b, a);
    // Fully transparent pixels become black whatever colour they hide. They take no palette entry
    // of their own, and black is what the mask needs beneath it to let the background through.
    if (bits == 32 && a == 0) return 0;
    r = static_cast<uint8_t>(step * (r / step));
    g = static_cast<uint8_t>(step * (g / step));
    b = static_cast<uint8_t>(step * (b / step));
    // Blue is in the lowest byte, so ico__put32 writes the entry as blue, green, red and a zero.
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
  };
  int32_t step = 1;
  std::vector<uint32_t> pal;
  std::unordered_map<uint32_t, int32_t> index;
  for (;;) {
    // Entry 0 is black from the start, even if the picture has none, so one place fewer is left
    // for the other colours.
    pal.assign(1, 0);
    index.clear();
    index[0] = 0;
    bool full = false;
    for (int32_t y = h - 1; y >= 0 && !full; --y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = colourat(row, x, step);
        if (index.count(c)) continue;
        if (static_cast<int32_t>(pal.size()) >= limit) {
          full = true;
          break;
        }
        index[c] = static_cast<int32_t>(pal.size());
        pal.push_back(c);
      }
    }
    if (!full) break;
    // The step runs 1 to 31, then 61, 91 and so on up to 240. At 240 each channel is 0 or 240,
    // which gives 8 colours at most, black included, so both limits in use (16 and 256) are met
    // and the loop ends.
    step = std::clamp(step > 30 ? step + 30 : step + 1, 1, 240);
  }
  for (uint32_t c : pal) ico__put32(data, c);
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* row = img__rowbytes(image, y);
    const size_t start = data.size();
    uint8_t pending = 0;
    for (int32_t x = 0; x < w; ++x) {
      // The colours must be computed with the same step as in the pass that fitted. Each of them
      // is then already in the map, and the lookup adds nothing.
      const uint8_t i = static_cast<uint8_t>(index[colourat(row, x, step)]);
      if (outbits == 8) data += static_cast<char>(i);
      else if (x % 2 == 0) pending = static_cast<uint8_t>(i << 4);
      else data += static_cast<char>(pending | i);
    }
    // An odd width leaves half a byte waiting. Three pixels with indices 1, 2 and 3 are written as
    // 0x12 and 0x30.
    if (outbits == 4 && w % 2) data += static_cast<char>(pending);
    padrow(data, start);
  }
  palcount = static_cast<int32_t>(pal.size());
  return true;
}

}  // namespace

bool ico__build8(tobjectex* image, std::string& data, int32_t& palcount) {
  try {
    return buildpal(image, data, 256, 8, palcount);
  } catch (...) {
    return false;
  }
}

bool ico__build4(tobjectex* image, std::string& data, int32_t& palcount) {
  try {
    return buildpal(image, data, 16, 4, palcount);
  } catch (...) {
    return false;
  }
}

bool ico__buildrgb(tobjectex* image, std::string& data, int32_t outbits) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h) || (bits != 8 && bits != 24 && bits != 32)) return false;
    if (outbits != 16 && outbits != 24 && outbits != 32) return false;
    for (int32_t y = h - 1; y >= 0; --y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      const size_t start = data.size();
      for (int32_t x = 0; x < w; ++x) {
        uint8_t r, g, b, a;
        getpix(row, bits, x, r, g, b, a);
        if (outbits == 16) {
          // Keeps the top five bits of each channel: 200, 100, 50 become 25, 12 and 6, stored as
          // 25990. The reader above turns them back into 200, 96 and 48.
          ico__put16(data, (uint32_t(r >> 3) << 10) | (uint32_t(g >> 3) << 5) | uint32_t(b >> 3));
        } else {
          data += static_cast<char>(b);
          data += static_cast<char>(g);
          data += static_cast<char>(r);
          if (outbits == 32) data += static_cast<char>(a);
        }
      }
      padrow(data, start);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool ico__buildmask(tobjectex* image, std::string& data) {
  try {
    int32_t bits = 0, w = 0, h = 0;
    if (!img__getinfo(image, bits, w, h) || (bits != 8 && bits != 24 && bits != 32)) return false;
    for (int32_t y = h - 1; y >= 0; --y) {
      const uint8_t* row = img__rowbytes(image, y);
      if (!row) return false;
      const size_t start = data.size();
      uint8_t v = 0;
      for (int32_t x = 0; x < w; ++x) {
        // A pixel is transparent when its alpha is 0 or, in an 8-bit image, when its value is 0.
        // Partly transparent pixels count as visible, and a 24-bit image gives an empty mask.
        const bool t = (bits == 32 && row[x * 4 + 3] == 0) || (bits == 8 && row[x] == 0);
        if (t) v = static_cast<uint8_t>(v | (0x80 >> (x % 8)));
        // A byte is written after 8 pixels and at the end of the row. A width of 17 gives 3 bytes,
        // and the padding makes it 4.
        if (x % 8 == 7 || x == w - 1) {
          data += static_cast<char>(v);
          v = 0;
        }
      }
      padrow(data, start);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Takes the first pixel that is not fully transparent, searching row by row from the top left,
// which for an arrow is its tip. An image without alpha, or one with nothing visible, gets 0, 0.
void ico__autohotspot(tobjectex* image, int32_t width, int32_t height, int32_t& col, int32_t& row) {
  col = 0;
  row = 0;
  if (img__bits(image) != 32) return;
  width = std::min(width, img__width(image));
  height = std::min(height, img__height(image));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* r = img__rowbytes(image, y);
    if (!r) return;
    for (int32_t x = 0; x < width; ++x)
      if (r[x * 4 + 3] != 0) {
        col = x;
        row = y;
        return;
      }
  }
}

bool ico__buildimage(tobjectex* image, tstrvar data, bool png, bool cursor, int32_t hotspotx, int32_t hotspoty,
                     int32_t bits) {
  try {
    tstrhold hold(data);
    if (!str__valid(data)) return false;
    str__clear(data);
    int32_t ib = 0, w = 0, h = 0;
    if (!img__getinfo(image, ib, w, h) || (ib != 8 && ib != 24 && ib != 32)) return false;
    if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // A negative value survives the clamp as -1, which asks for an automatic hot spot. One
    // negative coordinate is enough to have both of them replaced.
    hotspotx = std::clamp(hotspotx, -1, w - 1);
    hotspoty = std::clamp(hotspoty, -1, h - 1);
    if (!cursor) hotspotx = hotspoty = 0;
    if (cursor && (hotspotx < 0 || hotspoty < 0)) ico__autohotspot(image, w, h, hotspotx, hotspoty);
    // The directory cannot express sides above 256, so larger pictures are stored as PNG, whose
    // own header has the true size.
    png = png || w > 256 || h > 256;
    std::string body;
    int32_t palcount = 0;
    if (png) {
      std::string err;
      if (!ico__pngof(image, body, err)) return false;
    } else {
      std::string colour;
      bool ok = bits == 8 ? ico__build8(image, colour, palcount)
                          : bits == 4 ? ico__build4(image, colour, palcount) : ico__buildrgb(image, colour, bits);
      std::string mask;
      if (!ok || !ico__buildmask(image, mask)) return false;
      const int32_t full = bits == 4 ? 16 : bits == 8 ? 256 : 0;
      // A full palette is declared as 0, the format's way of saying all entries. A 4-bit picture
      // with 5 colours declares 5, and a reader needs that number to find where the pixels start.
      // Depths without a palette give 0 too.
      const uint32_t used = palcount == full ? 0u : static_cast<uint32_t>(palcount);
      ico__put32(body, 40);
      ico__put32(body, static_cast<uint32_t>(w));
      // Twice the height, because the mask rows follow the colour rows in the same bitmap.
      ico__put32(body, static_cast<uint32_t>(h) * 2);
      ico__put16(body, 1);
      ico__put16(body, static_cast<uint32_t>(bits));
      ico__put32(body, 0);
      ico__put32(body, static_cast<uint32_t>(colour.size() + mask.size()));
      ico__put32(body, 0);
      ico__put32(body, 0);
      ico__put32(body, used);
      ico__put32(body, used);
      body += colour;
      body += mask;
    }
    std::string out;
    ico__put16(out, 0);
    ico__put16(out, cursor ? 2 : 1);
    ico__put16(out, 1);
    // 256 does not fit in one byte and is written as 0, which the reader turns back into 256.
    out += static_cast<char>(w > 255 ? 0 : w);
    out += static_cast<char>(h > 255 ? 0 : h);
    out += '\0';
    out += '\0';
    if (cursor) {
      // The same two fields hold the hot spot in a cursor and the plane count and bit depth in an
      // icon.
      ico__put16(out, static_cast<uint32_t>(std::clamp(hotspotx, 0, 65535)));
      ico__put16(out, static_cast<uint32_t>(std::clamp(hotspoty, 0, 65535)));
    } else {
      ico__put16(out, 1);
      ico__put16(out, static_cast<uint32_t>(png ? 32 : bits));
    }
    ico__put32(out, static_cast<uint32_t>(body.size()));
    // The picture follows directly after the 6-byte header and the single 16-byte entry.
    ico__put32(out, 22);
    out += body;
    return ico__setbytes(data, out);
  } catch (...) {
    str__clear(data);
    return false;
  }
}

namespace {

int32_t choosedepth(tobjectex* image, bool& transparent) {
  const int32_t b = img__bits(image);
  int32_t depth = b == 8 ? 8 : b == 24 ? 24 : 32;
  bool only0or255 = false;
  transparent = img__transparencyinfo(image, only0or255);
  // Without partly transparent pixels the one-bit mask can carry the transparency, so the depth
  // follows the number of colours. Fewer than 16 leaves room for the black entry buildpal always
  // adds, so 15 colours still fit a 4-bit palette unchanged. An image with soft alpha keeps its
  // own depth.
  if (!transparent || only0or255) {
    const int32_t n = img__countcolors(image);
    depth = n < 16 ? 4 : (n >= 17 && n <= 255) ? 8 : 24;
  }
  return depth;
}

bool writeone(tobjectex* image, tstrvar data, bool cursor, const std::string& options, std::string* report,
              std::string& error) {
  error = "Task failed";
  try {
    tstrhold hold(data);
    if (!img__isimage(image)) {
      str__clear(data);
      return false;
    }
    bool transparent = false;
    int32_t depth = choosedepth(image, transparent);
    int32_t hx = 0, hy = 0;
    if (cursor) {
      // The defaults are both negative, so a cursor without a "hotspot" item gets an automatic
      // one.
      hx = img__optintvalue(options, "hotspot", 0, -1);
      hy = img__optintvalue(options, "hotspot", 1, -2);
    } else if (img__opthas(options, "32bitplus")) {
      // These items only raise the depth and never lower it. They are looked at for icons only,
      // and "32bitplus" takes precedence when both are given.
      depth = std::max(depth, 32);
    } else if (img__opthas(options, "24bitplus")) {
      depth = std::max(depth, 24);
    }
    if (!ico__buildimage(image, data, false, cursor, hx, hy, depth)) {
      str__clear(data);
      return false;
    }
    if (report) {
      std::string r;
      // The items go through a second string, so the text being read is not the one being written
      // in the same call.
      img__optsetint(*report, "bpp", {depth}, r);
      img__optsetint(r, "transparent", {transparent ? 1 : 0}, *report);
    }
    error.clear();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ico__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  // The same string serves as input and as report. That works because the options are read before
  // the report is written, and the report is written only on success.
  return writeone(image, data, false, options, &options, error);
}

bool ico__writecur(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return ico__writecurex(image, data, options, error);
}

bool ico__writecurex(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  // No report is asked for, so the caller's options stay unchanged for cursors.
  return writeone(image, data, true, options, nullptr, error);
}

bool ico__fromimage(tobjectex* image, tstrvar data) { return ico__fromimageex(image, data, -1, -1); }

bool ico__fromimageex(tobjectex* image, tstrvar data, int32_t hotspotx, int32_t hotspoty) {
  // The result is a cursor file at 32 bits, so soft alpha is kept. Negative coordinates, as
  // ico__fromimage passes, ask for an automatic hot spot.
  return ico__buildimage(image, data, false, true, hotspotx, hotspoty, 32);
}

// ---- Registration ---------------------------------------------------------------------------------

namespace {
bool readico(tobjectex* i, tstrvar d, const std::string&, std::string& e) { return ico__read(i, d, e); }
bool readcur(tobjectex* i, tstrvar d, const std::string&, std::string& e) { return ico__readcur(i, d, e); }
// A wanted size of 0 sets no preferred side, so the general choice stands, and alpha is kept when
// the image has 32 bits.
bool readbest(tobjectex* i, tstrvar d, const std::string&, std::string& e) { return ico__readbest(i, d, 0, true, e); }
bool readani(tobjectex* i, tstrvar d, const std::string&, std::string& e) { return ico__readani(i, d, 0, true, e); }
}  // namespace

void img__registerico() {
  img__setreader("ICO", readico);
  img__setreader("CUR", readcur);
  img__setreader("ICOBEST", readbest);
  img__setreader("ANI", readani);
  img__setwriter("ico", ico__write);
  img__setwriter("cur", ico__writecur);
  img__setwriter("ani", ico__writeani);
}

// XBM reading and writing; see xbm.h.
#include "wendimg/xbm.h"

#include <algorithm>
#include <cstring>

#include "wendimg/access.h"
#include "wendimg/bytes.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendio/paths.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"

namespace {

// The size defines are looked for in this many bytes at the start of the text.
constexpr size_t kheaderscan = 1000;
// Pixels a text may claim beyond what its bytes could hold.
constexpr int64_t kslack = 65536;

char lowerc(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool islineend(char c) { return c == '\r' || c == '\n'; }

// Compares without regard to ASCII case. The position is tested before the subtraction, so the
// unsigned remainder cannot wrap, and a word that would run past the end of the text is no match.
bool sametextat(const std::string& t, size_t pos, const char* word) {
  const size_t n = std::strlen(word);
  if (pos > t.size() || t.size() - pos < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lowerc(t[pos + i]) != lowerc(word[i])) return false;
  return true;
}

// The positive value of the first define whose name ends in the word ("width", "height"), looked for
// in the first bytes of the text only.
bool findsize(const std::string& t, const char* word, int32_t& value) {
  const size_t limit = std::min(t.size(), kheaderscan);
  const size_t wordlength = std::strlen(word);
  size_t i = 0;
  while (i < limit) {
    if (t[i] != '#' || !sametextat(t, i, "#define ")) {
      ++i;
      continue;
    }
    i += 8;
    const size_t name = i;
    while (i < limit && !isblank(t[i]) && !islineend(t[i])) ++i;
    // The name ran into the end of the scanned bytes, so no value can follow inside them.
    if (i >= limit) return false;
    if (islineend(t[i])) continue;  // a define that ends without a value
    const size_t namelength = i - name;
    // Only the tail of the name counts, so both "width" and "icon_width" match "width".
    if (namelength >= wordlength && sametextat(t, name + namelength - wordlength, word)) {
      while (i < limit && isblank(t[i])) ++i;
      const size_t number = i;
      while (i < limit && !isblank(t[i]) && !islineend(t[i])) ++i;
      const int32_t v = num__texttoint(t.substr(number, i - number));
      // A zero or negative value does not end the search; a later define with the same ending may
      // still supply the size.
      if (v > 0) {
        value = v;
        return true;
      }
    } else {
      while (i < limit && !islineend(t[i])) ++i;
    }
  }
  return false;
}

int32_t hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Paints decoded bits left to right, row after row; rows past the last one land on it again.
struct tpainter {
  tobjectex* image = nullptr;
  int32_t bits = 0, width = 0, height = 0;
  int64_t rowbits = 0;  // bits per stored row, fixed by the first item
  // Counts stored bits, padding included, so it can run past the picture's width.
  int64_t col = 0;
  int32_t row = 0;
  uint8_t* r8 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  bool ok = true;

  // A failure is remembered in ok, which is never set back to true, so later bits paint nothing
  // and the decoding loop can stop.
  bool fetchrow() {
    if (!img__rowptrs(image, row, r8, r24, r32) || !r8) ok = false;
    return ok;
  }

  void put(bool set) {
    // The row advances when the next bit arrives, not when the current row fills, so a picture
    // that ends exactly on a row end asks for no further row.
    if (col >= rowbits) {
      col = 0;
      if (row < height - 1) {
        ++row;
        fetchrow();
      }
    }
    // Padding bits between the width and the stored row length are counted but not painted;
    // writing them would run past the row's pixels.
    if (ok && col < width) {
      const int64_t x = col;
      if (bits == 32) {
        const uint8_t v = set ? 0 : 255;
        r32[x].b = v;
        r32[x].g = v;
        r32[x].r = v;
        r32[x].a = set ? 255 : 0;
      } else if (bits == 24) {
        const uint8_t v = set ? 0 : 255;
        r24[x].b = v;
        r24[x].g = v;
        r24[x].r = v;
      } else {
        r8[x] = set ? 0 : 255;
      }
    }
    ++col;
  }

  void item(uint32_t value, int32_t digits) {
    // An item without digits, such as "0x,", would make the step below 0 and divide by it.
    if (digits <= 0) return;
    if (rowbits == 0) {
      // Stored rows end on a whole item. A width of 20 gives 24 bits per row with two-digit items
      // (step 8) and 32 with four-digit ones (step 16).
      const int64_t step = 4 * int64_t(digits);
      rowbits = (int64_t(width) + step - 1) / step * step;
    }
    if (digits != 2 && digits != 4) return;
    // The lowest bit is the leftmost pixel: 0x05 paints dark, light, dark, then five light pixels.
    for (int32_t b = 0; b < digits * 4; ++b) put(((value >> b) & 1) != 0);
  }
};

bool readxbm(tobjectex* image, tstrvar data, std::string& error) {
  int32_t ibits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, ibits, iw, ih)) return false;
  if (ibits != 8 && ibits != 24 && ibits != 32) return false;
  const std::string t = img__bytesof(data);
  int32_t width = 0, height = 0;
  // The two searches both start at the top of the text, so the defines may come in either order.
  if (!findsize(t, "width", width) || !findsize(t, "height", height)) return false;
  if (!img__sizeallowed(width, height, 32)) {
    error = "Out of memory";
    return false;
  }
  // A text holds at most a few pixels per byte; a size far beyond that is damage, refused before the
  // image is sized for it.
  if (int64_t(width) * height > int64_t(t.size()) * 64 + kslack) {
    error = "Data corrupt";
    return false;
  }
  // The size is read back because the painter relies on it for its row and column bounds.
  if (!img__setsize(image, width, height) || !img__getinfo(image, ibits, iw, ih) || iw != width || ih != height)
    return false;
  // Pixels that no item reaches keep this opaque white, whereas a clear bit painted into a 32-bit
  // image has alpha 0.
  if (!img__fillrgba(image, 255, 255, 255, 255)) return false;

  tpainter p;
  p.image = image;
  p.bits = ibits;
  p.width = width;
  p.height = height;
  // The painter fetches rows only when it moves down, so the first one must be ready before any
  // bit is put.
  if (!p.fetchrow()) return false;
  bool inarray = false, initem = false;
  uint32_t value = 0;
  int32_t digits = 0;
  for (const char c : t) {
    if (c == '{') {
      // A second opening brace ends the decoding, with the item in progress dropped.
      if (inarray) break;
      inarray = true;
    } else if (!inarray) {
      continue;
    } else if (c == 'x' || c == 'X') {
      // Digits count only after an x, which is why the leading 0 of "0x1f" and plain decimal
      // numbers are ignored.
      initem = true;
      value = 0;
      digits = 0;
    } else if (c == ',' || c == '}') {
      if (initem) p.item(value, digits);
      initem = false;
      if (c == '}') break;
    } else if (initem && digits < 4 && hexvalue(c) >= 0) {
      value = (value << 4) | uint32_t(hexvalue(c));
      ++digits;
    }
    if (!p.ok) return false;
  }
  // The closing brace leaves the loop before the check inside it, so a row failure in the last
  // item is caught here.
  if (!p.ok) return false;

  tanimationinformation& ai = img__animinfo(image);
  ai.format = "XBM";
  ai.count = 1;
  ai.cellwidth = uint32_t(width);
  ai.cellheight = uint32_t(height);
  ai.delay = 0;
  ai.transparent = 0;
  // Describes the one-bit source, not the depth of the image that received it.
  ai.bpp = 1;
  ai.hasalpha = 0;
  error.clear();
  return true;
}

// ---- Writing ------------------------------------------------------------------------------------------

std::string arrayname(const std::string& options) {
  std::string file;
  img__opttext(options, "info.filename", 0, "", file);
  std::string name = file.empty() ? std::string() : io__removeext(io__filename(file));
  if (name.empty()) name = "image";
  // Turns the name into characters a C identifier may hold: "my icon-2" becomes "my_icon_2".
  for (char& c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) c = '_';
  return name;
}

bool writexbm(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  int32_t ibits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, ibits, iw, ih) || (ibits != 8 && ibits != 24 && ibits != 32)) return false;
  // Sides above 65535 are cut, so just the first 65535 columns or rows are written.
  const int32_t width = std::clamp(iw, 1, 65535), height = std::clamp(ih, 1, 65535);
  bool shortitems = false, padded = true;
  // The first option found in this order wins, whatever order the caller gave them in.
  if (img__opthas(options, "xbm.char")) padded = false;
  else if (img__opthas(options, "xbm.short")) shortitems = true, padded = false;
  else if (img__opthas(options, "xbm.char2")) padded = true;
  else if (img__opthas(options, "xbm.short2")) shortitems = true;
  const int32_t itembits = shortitems ? 16 : 8;
  const int32_t perline = shortitems ? 9 : 12;
  const std::string indent = padded ? "   " : "";
  const std::string name = arrayname(options);

  std::string out = "#define " + name + "_width " + std::to_string(width) + "\n#define " + name + "_height " +
                    std::to_string(height) + "\nstatic " + (shortitems ? "unsigned short " : "unsigned char ") +
                    name + "_bits[] = {\n" + indent;
  // Rows start on a fresh item: a width of 20 takes 3 char items or 2 short ones.
  const int64_t itemsperrow = (int64_t(width) + itembits - 1) / itembits;
  const int64_t items = itemsperrow * height;
  // An estimate: a full padded line of chars takes 75 bytes against the 72 counted here, so the
  // string may still grow.
  out.reserve(out.size() + size_t(items) * size_t(itembits / 4 + 4) + 8);
  static const char hex[] = "0123456789abcdef";
  int64_t written = 0;
  int32_t online = 0;
  auto emit = [&](uint32_t v) {
    out += "0x";
    // Leading zeros are kept because the reader tells 8-bit from 16-bit items by their digit
    // count.
    for (int32_t d = itembits / 4 - 1; d >= 0; --d) out += hex[(v >> (4 * d)) & 15];
    out += ',';
    ++written;
    ++online;
    if (padded && online < perline && written < items) out += ' ';
    // Line breaks follow the item count alone and need not fall at the end of a pixel row.
    if (online == perline) {
      out += '\n';
      out += indent;
      online = 0;
    }
  };
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, y, r8, r24, r32) || !r8) return false;
    uint32_t value = 0;
    int32_t n = 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t bright = ibits == 32   ? std::max(r32[x].r, std::max(r32[x].g, r32[x].b))
                             : ibits == 24 ? std::max(r24[x].r, std::max(r24[x].g, r24[x].b))
                                           : r8[x];
      // Alpha plays no part: a fully transparent black pixel is written dark. A brightest channel
      // of 127 is dark, 128 is light.
      if (bright < 128) value |= 1u << n;
      if (++n == itembits) {
        emit(value);
        value = 0;
        n = 0;
      }
    }
    // Flushes a partly filled item, its unused high bits left clear. This keeps rows whole items
    // long, as the reader's row length expects.
    if (n > 0) emit(value);
  }
  // The comma after the last item gives way to a space.
  const size_t from = out.size() > 5 ? out.size() - 5 : 0;
  const size_t comma = out.rfind(',');
  // After the last item at most a comma, a newline and three spaces follow, which is the five
  // bytes searched.
  if (comma != std::string::npos && comma >= from) out[comma] = ' ';
  out += "};\n";
  // The text is complete before the data is touched here, so a row that cannot be fetched returns
  // without storing a partial picture.
  if (!img__setbytes(data, out)) return false;
  error.clear();
  return true;
}

// Drops the options argument the dispatcher's reader type carries; the writer already has the
// registered form and needs no such adapter.
bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return xbm__read(image, data, error);
}

}  // namespace

bool xbm__read(tobjectex* image, tstrvar data, std::string& error) {
  // The texts listed are the two that readxbm sets itself.
  return img__heldrun(data, error, false, {"Out of memory", "Data corrupt"},
                      [&] { return readxbm(image, data, error); });
}

bool xbm__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return img__heldrun(data, error, true, {}, [&] { return writexbm(image, data, options, error); });
}

void img__registerxbm() {
  img__setreader("XBM", &readproc);
  img__setwriter("xbm", &xbm__write);
}

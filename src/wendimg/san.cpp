// SAN animation strips; see san.h.
#include "wendimg/san.h"

#include <algorithm>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/bmp.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendio/sniff.h"
#include "wendroot/formstream.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendzip/zip.h"

namespace {

// Value kinds of the property stream.
constexpr char kindint32 = 4;
// A boolean is carried by its kind byte alone; no value bytes follow it.
constexpr char kindfalse = 8;
constexpr char kindtrue = 9;
constexpr char kindbytes = 12;

// Lowest byte first: 300 is written as 2C 01 00 00 in hexadecimal. The unsigned copy keeps the
// shifts well defined for negative values.
void putint32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 255);
}

// One length byte, then the characters: "pW" becomes 02 70 57 in hexadecimal and an empty name a
// single zero. The length must therefore stay below 256.
void putname(std::string& out, const std::string& name) {
  out += static_cast<char>(name.size());
  out += name;
}

void putint(std::string& out, const std::string& name, int32_t v) {
  putname(out, name);
  out += kindint32;
  putint32(out, v);
}

void putbool(std::string& out, const std::string& name, bool v) {
  putname(out, name);
  out += v ? kindtrue : kindfalse;
}

// Transparent pixels take the key grey, opaque pixels of that grey step one level down, and the
// top-left pixel of every cell carries the key.
void keypicture(tbasicimage* pic, int32_t count, int32_t cellwidth) {
  constexpr uint8_t g = san__keygrey;
  for (int32_t y = 0; y < pic->height; ++y) {
    tcolor32* row = pic->rows32[y];
    for (int32_t x = 0; x < pic->width; ++x) {
      tcolor32& p = row[x];
      // Only alpha 0 counts as transparent. Partly transparent pixels are handled like opaque ones
      // and keep their alpha.
      if (p.a == 0) {
        p.b = p.g = p.r = g;
      } else if (p.b == g && p.g == g && p.r == g) {
        p.b = p.g = p.r = g - 1;
      }
    }
  }
  tcolor32* top = pic->rows32[0];
  // The reader takes each cell's key from this pixel, so it is overwritten even where the picture
  // is opaque. With more cells than columns, say 5 cells on a width of 3, the cell width is 1 and
  // the loop stops at x = 3.
  for (int64_t c = 0; c < count; ++c) {
    const int64_t x = c * cellwidth;
    if (x >= pic->width) break;
    top[x] = tcolor32{g, g, g, 0};
  }
}

// The two working objects are handed out by reference so that san__write can free them after any
// return or exception.
bool writesan(tobjectex* image, tstrvar data, tbasicimage*& copy, tstr8*& picture) {
  tstrbase* out = data.str();
  int32_t bits = 0, width = 0, height = 0;
  if (!out || !img__getinfo(image, bits, width, height)) return false;
  out->clear();
  const tanimationinformation& ai = img__animinfo(image);
  const int32_t count = std::max(ai.count, 1);
  // Whole division: a strip 100 wide with 3 cells gets cells of 33, and the last column belongs to
  // none. The reader finds 100 / 33 = 3 cells again.
  const int32_t cellwidth = std::max(width / count, 1);
  const int32_t delay = std::max(ai.delay, 0);
  const bool transparent = img__hastransparency(image);

  tobjectex* source = image;
  // Keying changes pixels, so it works on a copy and the caller's image stays as it was. An image
  // without transparency is written directly.
  if (transparent) {
    copy = img__new32(1, 1);
    if (!copy || !img__copyinto(image, copy) || copy->width != width || copy->height != height) return false;
    keypicture(copy, count, cellwidth);
    source = copy;
  }
  picture = str__new();
  // The picture is compressed in place, so its length is tested both before and after. The upper
  // limit is there because the length goes into a signed 32-bit field.
  if (!picture || !bmp__write32(source, picture, std::string()) || picture->len64() <= 0 ||
      !zip__compress(picture) || picture->len64() <= 0 || picture->len64() > INT32_MAX)
    return false;

  // The signature is followed by the class name and an empty object name. The picture's length
  // closes the head, so the compressed bytes must come directly after it and the tail after those.
  std::string head = "TPF0";
  putname(head, "TSAN");
  putname(head, std::string());
  putint(head, "pW", cellwidth);
  putint(head, "pD", delay);
  putname(head, "pI");
  head += kindbytes;
  putint32(head, static_cast<int32_t>(picture->len64()));
  std::string tail;
  putbool(tail, "pT", transparent);
  putbool(tail, "pFV", false);
  putbool(tail, "pFH", false);
  putint(tail, "pF", 0);
  putint(tail, "pSH", 0);
  putint(tail, "pSV", 0);
  tail += '\0';  // end of properties
  tail += '\0';  // end of children
  return out->addtext(head) && out->addbuf(picture->pbytes(), picture->len64()) && out->addtext(tail);
}

// Inflates the picture, accepts it only as a BMP or PNG file and loads it into the image.
bool loadpicture(tobjectex* image, tstr8*& bytes, std::string& error) {
  std::string code;
  // The order matters: the sniffer must see the inflated bytes, not the compressed ones.
  if (!zip__decompress(bytes, img__maxinflate) || !io__sniff2(bytes, code) || (code != "BMP" && code != "PNG")) {
    error = "Data corrupt";
    return false;
  }
  std::string inner;
  if (!img__fromdata(image, bytes, inner)) {
    error = "Data corrupt";
    return false;
  }
  return true;
}

bool readsan(tobjectex* image, tstrvar data, tstr8*& bytes, std::string& error) {
  int32_t bits = 0, width = 0, height = 0;
  if (!data.valid() || !img__getinfo(image, bits, width, height)) return false;
  // If the picture's reader leaves this field alone, 24 remains and the key colour may be applied
  // below.
  img__animinfo(image).bpp = 24;
  if (!img__setsize(image, 1, 1)) return false;

  bytes = str__new();
  if (!bytes) return false;
  int32_t pos = 0, value = 0;
  bool isnumber = true;
  std::string name;
  // The first entry has to be the signature, with the class name as its bytes. The same byte
  // string then receives the content of each later entry.
  if (!str__readformentry(data, pos, name, bytes, value, isnumber) || name != "TPF0" ||
      txt__lower(bytes->text()) != "tsan") {
    error = "Unknown format";
    return false;
  }

  bool loaded = false, haswidth = false, keyed = false, mirrorh = false, mirrorv = false;
  int32_t cellwidth = 1, delay = 0;
  for (;;) {
    const int32_t before = pos;
    // An entry that does not move the position ends the loop, which could otherwise run forever.
    // Running out of entries is no error in itself; the result depends on whether a picture was
    // loaded.
    if (!str__readformentry(data, pos, name, bytes, value, isnumber) || pos <= before) break;
    const std::string n = txt__lower(name);
    if (n == "pi") {
      // The picture is loaded at once because the next entry reuses the byte string. The other
      // properties are only noted and applied after the loop, so they may stand before or after
      // the picture.
      if (!loadpicture(image, bytes, error)) return false;
      loaded = true;
    } else if (n == "pw") {
      cellwidth = std::max(value, 1);
      haswidth = true;
    } else if (n == "pd") {
      delay = std::max(value, 0);
    } else if (n == "pt") {
      keyed = value != 0;
    } else if (n == "pfh") {
      mirrorh = value != 0;
    } else if (n == "pfv") {
      mirrorv = value != 0;
    }
  }

  // Loading the picture changed the image's size, so the values read at the start no longer hold.
  if (!img__getinfo(image, bits, width, height)) return false;
  // Without a cell width the whole picture is one cell; a cell never runs past the picture.
  if (!haswidth) cellwidth = width;
  // With a picture 100 wide, a stored cell width of 500 becomes 100 and gives one cell.
  cellwidth = std::clamp(cellwidth, 1, std::max(width, 1));
  const int32_t cells = std::max(width / cellwidth, 1);
  tanimationinformation& ai = img__animinfo(image);
  // An 8-bit picture holds grey values, not alpha: keying it would destroy the picture.
  const bool usekey = keyed && ai.bpp < 32 && bits == 32;
  if (usekey || mirrorh) {
    for (int32_t c = 0; c < cells; ++c) {
      const int32_t left = c * cellwidth;
      // The right and bottom edges are inclusive: with cells of 33, the third covers columns 66 to
      // 98.
      const tarea area = area__make(left, 0, left + cellwidth - 1, height - 1);
      // Keying must come before mirroring, as the key is read from the cell's left edge and a flip
      // would move that pixel to the right.
      if (usekey) img__alphafromkeyarea(image, area, img__pixel(image, 0, left));
      if (mirrorh) img__fliphorzarea(image, area);
    }
  }
  // Cells lie side by side, so one vertical flip of the whole strip turns each of them. It also
  // has to follow the keying, which reads row 0.
  if (mirrorv) img__flipvert(image);
  ai.count = cells;
  ai.cell = 0;
  ai.cellwidth = static_cast<uint32_t>(cellwidth);
  ai.cellheight = static_cast<uint32_t>(height);
  ai.delay = delay;
  ai.transparent = 0;
  return loaded;
}

bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return san__read(image, data, error);
}

bool writeproc(tobjectex* image, tstrvar data, std::string&, std::string& error) {
  return san__write(image, data, error);
}

}  // namespace

bool san__write(tobjectex* image, tstrvar data, std::string& error) {
  // The text is set before the work and is not cleared on success, so callers must go by the
  // result.
  error = "Task failed";
  bool ok = false;
  tbasicimage* copy = nullptr;
  tstr8* picture = nullptr;
  str__hold(data);
  try {
    ok = writesan(image, data, copy, picture);
  } catch (...) {
    ok = false;
  }
  try {
    // Clearing has its own try so that a fault here cannot skip the releases below.
    if (!ok) str__clear(data);
  } catch (...) {
  }
  obj__freeandnil(copy);
  str__free(picture);
  str__release(data);
  return ok;
}

bool san__read(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  bool ok = false;
  tstr8* bytes = nullptr;
  str__hold(data);
  try {
    ok = readsan(image, data, bytes, error);
  } catch (...) {
    ok = false;
  }
  // Reached on success, failure and exception alike; the string is still null if reading stopped
  // before creating it.
  str__free(bytes);
  str__release(data);
  return ok;
}

void img__registersan() {
  img__setreader("SAN", &readproc);
  img__setwriter("san", &writeproc);
}

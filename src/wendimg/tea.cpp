// TEA pictures; see tea.h.
#include "wendimg/tea.h"

#include <algorithm>
#include <cstring>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/dispatch.h"
#include "wendroot/str.h"

namespace {

// Converts between TEA byte strings and the pixels of an 8-, 24- or 32-bit image. Reading passes
// from tea__read or the registered readproc through tea__readex into readtea, which gets the sizes
// from parseheader and spreads the runs over the rows. Writing passes from tea__write or writeproc
// through tea__writeex into writetea. The outer functions hold the buffer during the work and turn
// exceptions into a false result, so the inner ones may throw or return early. The dispatcher gets
// the two adapters from img__registertea.
constexpr int32_t kmaxrun = 250;
constexpr int32_t kheader1 = 13;
// 5 marker bytes, 2 flags, 4 zero bytes, 8 reserved and 8 for the sizes; the offsets in
// parseheader and the order of appends in writetea both depend on this sum.
constexpr int32_t kheader23 = 27;
// Pixels a file may claim beyond what its runs could reach, so that a short file still reads.
constexpr int64_t kslack = 65536;

// Lowest byte first: 44, 1, 0, 0 gives 300. Each char goes through uint8_t so that bytes above 127
// are not sign-extended. The caller must have checked that pos + 3 lies inside the string.
int32_t le32(const std::string& b, size_t pos) {
  return static_cast<int32_t>(uint32_t(uint8_t(b[pos])) | (uint32_t(uint8_t(b[pos + 1])) << 8) |
                              (uint32_t(uint8_t(b[pos + 2])) << 16) | (uint32_t(uint8_t(b[pos + 3])) << 24));
}

// Shifts an unsigned copy, so a negative reserved value keeps its bit pattern and le32 returns it
// unchanged.
void addle32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 255));
}

struct theader {
  int32_t width = 0, height = 0, offset = 0, version = 0, reserveda = 0, reservedb = 0;
  bool transparent = false, flag2 = false;
};

// Parses the first bytes of the data; false when they hold no valid header.
bool parseheader(const std::string& b, theader& h) {
  h = theader();
  if (b.size() < size_t(kheader1) || b.compare(0, 3, "TEA") != 0) return false;
  if ((b[3] == '2' || b[3] == '3') && b[4] == '#') {
    // Demands one byte beyond the header, so a 27-byte TEA2 or TEA3 is refused while a TEA1 of
    // just 13 bytes passes.
    if (b.size() < size_t(kheader23) + 1) return false;
    h.version = b[3] - '0';
    h.offset = kheader23;
    h.transparent = b[5] != 0;
    h.flag2 = b[6] != 0;
    h.reserveda = le32(b, 11);
    h.reservedb = le32(b, 15);
    h.width = le32(b, 19);
    h.height = le32(b, 23);
  } else {
    h.version = 1;
    h.offset = kheader1;
    h.transparent = true;
    h.flag2 = true;
    h.width = le32(b, 5);
    h.height = le32(b, 9);
  }
  return h.width >= 1 && h.height >= 1;
}

// Equality covers alpha too, so in TEA3 two pixels of one colour but different alpha end up in
// separate runs.
struct tcolour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const tcolour&) const = default;
};

bool writetea(tobjectex* image, bool transparent, bool flag2, int32_t reserveda, int32_t reservedb, tstrvar buffer,
              std::string& error) {
  error = "Task failed";
  int32_t bits = 0, w = 0, h = 0;
  if (!str__valid(buffer) || !img__getinfo(image, bits, w, h)) return false;
  std::string out;
  if (bits == 32) {
    out = "TEA3#";
    // The caller's flag is overridden here, as a 32-bit image can answer the question from its own
    // pixels.
    transparent = img__hastransparency(image);
  } else if (transparent && !flag2) {
    out = "TEA1#";
  } else {
    out = "TEA2#";
  }
  const bool withflags = out[3] != '1';
  const bool withalpha = bits == 32;
  if (withflags) {
    out.push_back(transparent ? 1 : 0);
    out.push_back(flag2 ? 1 : 0);
    addle32(out, 0);
    addle32(out, reserveda);
    addle32(out, reservedb);
  }
  addle32(out, w);
  addle32(out, h);

  error = "Out of memory";
  // Starts as all zeros with a count of 0. A first pixel equal to that simply counts up to 1, and
  // any other replaces it without a flush, so the first pixel needs no special case.
  tcolour pending;
  int32_t count = 0;
  const auto flush = [&] {
    out.push_back(static_cast<char>(pending.r));
    out.push_back(static_cast<char>(pending.g));
    out.push_back(static_cast<char>(pending.b));
    out.push_back(static_cast<char>(count));
    if (withalpha) out.push_back(static_cast<char>(pending.a));
  };
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, y, r8, r24, r32) || !r8) return false;
    for (int32_t x = 0; x < w; ++x) {
      tcolour c;
      if (bits == 8) {
        c.r = c.g = c.b = r8[x];
      } else if (bits == 24) {
        c.r = r24[x].r;
        c.g = r24[x].g;
        c.b = r24[x].b;
      } else {
        c.r = r32[x].r;
        c.g = r32[x].g;
        c.b = r32[x].b;
        c.a = r32[x].a;
      }
      if (c == pending) {
        // A full run is written at once but its colour stays pending: 600 equal pixels give runs
        // of 250, 250 and 100. If the colour changes right after a full run, the count of 0
        // prevents an empty run.
        if (++count >= kmaxrun) {
          flush();
          count = 0;
        }
      } else {
        if (count > 0) flush();
        pending = c;
        count = 1;
      }
    }
  }
  if (count > 0) flush();
  if (!str__settext(buffer, out)) return false;
  error.clear();
  return true;
}

// Width and height are set as soon as the header is valid, so a later refusal still reports the
// size the data claimed. The image is untouched until img__setsize.
bool readtea(tobjectex* image, tstrvar buffer, bool keyed, int32_t& width, int32_t& height, std::string& error) {
  error = "Task failed";
  width = 0;
  height = 0;
  int32_t bits = 0, w = 0, h = 0;
  if (!str__valid(buffer) || !img__getinfo(image, bits, w, h)) return false;
  const std::string b = str__text(buffer);
  theader hd;
  if (!parseheader(b, hd)) {
    error = "Data corrupt";
    return false;
  }
  width = hd.width;
  height = hd.height;
  // A header of a few bytes may name any size: refuse what the library would not hold before sizing.
  error = "Out of memory";
  if (!img__sizeallowed(hd.width, hd.height, bits)) return false;
  // Runs reach at most 250 pixels each: far more pixels than the file's runs could cover are damage.
  const size_t runsize = hd.version == 3 ? 5 : 4;
  // Computed in 64 bits because the product of two 32-bit sizes can overflow. A 28-byte TEA2 has
  // no whole run, so 256 x 256 (65,536 pixels) passes and 257 x 256 is refused.
  if (int64_t(hd.width) * hd.height > int64_t((b.size() - size_t(hd.offset)) / runsize) * kmaxrun + kslack) {
    error = "Data corrupt";
    return false;
  }
  if (!img__setsize(image, hd.width, hd.height) || !img__getinfo(image, bits, w, h) || w != hd.width ||
      h != hd.height)
    return false;

  // Only a picture marked transparent has a key colour: an opaque TEA2 stays opaque.
  const bool usekey = keyed && hd.version != 3 && hd.transparent && bits == 32;
  bool havekey = false;
  tcolour key;
  int32_t x = 0, y = 0;
  uint8_t* r8 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  if (!img__rowptrs(image, 0, r8, r24, r32) || !r8) return false;
  // The offset never exceeds the size, as parseheader checked the length and each step needs a
  // whole run left; otherwise the unsigned subtraction would wrap. A partial run at the end is
  // ignored.
  for (size_t pos = size_t(hd.offset); y < h && b.size() - pos >= runsize; pos += runsize) {
    tcolour c;
    c.r = uint8_t(b[pos]);
    c.g = uint8_t(b[pos + 1]);
    c.b = uint8_t(b[pos + 2]);
    int32_t count = uint8_t(b[pos + 3]);
    c.a = hd.version == 3 ? uint8_t(b[pos + 4]) : 255;
    if (count == 0) continue;
    if (usekey) {
      if (!havekey) {
        // The key is copied while alpha is still 255. Later runs also arrive with 255, so they
        // compare equal before their own alpha is set to 0. Empty runs were skipped above and
        // cannot supply the key.
        key = c;
        havekey = true;
      }
      if (c == key) c.a = 0;
    }
    const uint8_t grey = std::max(c.r, std::max(c.g, c.b));
    while (count > 0 && y < h) {
      // x stays below w here, so n is at least 1 and the loop ends. With w = 100, x = 80 and a
      // count of 50, 20 pixels finish this row and 30 start the next.
      const int32_t n = std::min(count, w - x);
      for (int32_t i = x; i < x + n; ++i) {
        if (bits == 8) {
          r8[i] = grey;
        } else if (bits == 24) {
          r24[i].r = c.r;
          r24[i].g = c.g;
          r24[i].b = c.b;
        } else {
          r32[i].r = c.r;
          r32[i].g = c.g;
          r32[i].b = c.b;
          r32[i].a = c.a;
        }
      }
      count -= n;
      x += n;
      if (x >= w) {
        x = 0;
        if (++y < h && (!img__rowptrs(image, y, r8, r24, r32) || !r8)) return false;
      }
    }
  }
  // What the runs did not reach is cleared, never left showing the image's earlier contents.
  const size_t pixelbytes = size_t(bits / 8);
  for (; y < h; ++y) {
    if (!img__rowptrs(image, y, r8, r24, r32) || !r8) return false;
    // r8 serves as the byte address of the row at every depth, hence the scaling by pixelbytes.
    // Only the first row can start part-way; x is then 0 for the rest.
    std::memset(r8 + size_t(x) * pixelbytes, 0, size_t(w - x) * pixelbytes);
    x = 0;
  }

  tanimationinformation& ai = img__animinfo(image);
  ai.transparent = hd.transparent ? 1 : 0;
  ai.flag2 = hd.flag2 ? 1 : 0;
  error.clear();
  return true;
}

bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  int32_t w = 0, h = 0;
  return tea__readex(image, data, true, w, h, error);
}

bool writeproc(tobjectex* image, tstrvar data, std::string&, std::string& error) {
  // The image is tested first so that its record is not asked for when there is none.
  const bool transparent = img__isimage(image) && img__animinfo(image).transparent != 0;
  return tea__write(image, transparent, false, 0, 0, data, error);
}

}  // namespace

bool tea__writeex(tobjectex* image, bool transparent, bool flag2, int32_t reserveda, int32_t reservedb,
                  tstrvar buffer, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(buffer);
  try {
    ok = writetea(image, transparent, flag2, reserveda, reservedb, buffer, error);
  } catch (...) {
    ok = false;
    if (error.empty()) error = "Out of memory";
  }
  if (!ok) {
    if (error.empty()) error = "Task failed";
    // Clearing may throw as well; catching that here ensures that the hold is still released.
    try {
      str__clear(buffer);
    } catch (...) {
    }
  }
  str__release(buffer);
  return ok;
}

bool tea__write(tobjectex* image, bool transparent, bool flag2, int32_t reserveda, int32_t reservedb, tstrvar buffer,
                std::string& error) {
  return tea__writeex(image, transparent, flag2, reserveda, reservedb, buffer, error);
}

bool tea__readheader(tstrvar buffer, int32_t& width, int32_t& height, int32_t& dataoffset, int32_t& version,
                     int32_t& reserveda, int32_t& reservedb, bool& transparent, bool& flag2) {
  theader h;
  bool ok = false;
  str__hold(buffer);
  try {
    // Asks for 28 bytes, the least parseheader accepts for TEA2 and TEA3, so the runs need not be
    // copied.
    ok = str__valid(buffer) && parseheader(str__gettext(buffer, 0, kheader23 + 1), h);
  } catch (...) {
    ok = false;
  }
  str__release(buffer);
  // Copied out on failure too: zeros if no header was recognised, but the stored values if only
  // the width or height was below 1.
  width = h.width;
  height = h.height;
  dataoffset = h.offset;
  version = h.version;
  reserveda = h.reserveda;
  reservedb = h.reservedb;
  transparent = h.transparent;
  flag2 = h.flag2;
  return ok;
}

bool tea__readex(tobjectex* image, tstrvar buffer, bool keyed, int32_t& width, int32_t& height, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(buffer);
  try {
    ok = readtea(image, buffer, keyed, width, height, error);
  } catch (...) {
    ok = false;
    error = "Out of memory";
  }
  if (!ok && error.empty()) error = "Task failed";
  str__release(buffer);
  return ok;
}

bool tea__read(tobjectex* image, tstrvar buffer, bool keyed, int32_t& width, int32_t& height) {
  std::string error;
  return tea__readex(image, buffer, keyed, width, height, error);
}

void img__registertea() {
  img__setreader("TEA", &readproc);
  img__setwriter("tea", &writeproc);
}

// Netpbm reading and writing; see pnm.h.
#include "wendimg/pnm.h"

#include <algorithm>
#include <string_view>

#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"

namespace {

// Converts between Netpbm streams held in a byte string and the pixels of an image object, in
// plain (digits) and raw (bytes) form. Reading goes through a guard that holds the string, then
// parses the header, sizes the image, fills it white and feeds samples one at a time to a placer
// that walks the rows. Writing goes through a similar guard, then walks the rows and gathers
// output in a buffer that is passed on in pieces. The guards turn exceptions into a false result.
// The kind indexes the magic and extension tables, so its order must match theirs.
enum tkind { kindppm, kindpgm, kindpbm, kindpnm };

// Header magics per kind: the plain form's digit, then the raw form's.
const char g_magic[4][2] = {{'3', '6'}, {'2', '5'}, {'1', '4'}, {'3', '6'}};
// Prefixes of the option names: kindpgm looks up "pgm.ascii" and "pgm.binary".
const char* const g_ext[4] = {"ppm", "pgm", "pbm", "pnm"};

// Netpbm headers carry sizes up to this on a side.
constexpr int32_t maxheaderside = 65535;

// Gray is the brightest channel, not a weighted mix: pure red (255, 0, 0) counts as 255.
uint8_t max3(uint8_t r, uint8_t g, uint8_t b) { return std::max(r, std::max(g, b)); }

// ---- Reading -----------------------------------------------------------------------------------------

// Places samples into the image from the top-left, row by row, until the last row is full.
struct tplacer {
  // The caller sets image, bits, width, height and threesamples before start(); the rest is the
  // placer's own running state.
  tobjectex* image = nullptr;
  int32_t bits = 0, width = 0, height = 0;
  bool threesamples = false;  // PPM: red, green, blue per pixel
  int32_t x = 0, y = 0, channel = 0;
  uint8_t rgb[3] = {0, 0, 0};
  uint8_t* row = nullptr;
  // Set after the last row is full and also when a row cannot be fetched, so the feeding loops
  // need to test just this flag.
  bool done = false;
  bool failed = false;

  bool start() {
    y = 0;
    return fetchrow();
  }

  // Keeps just the byte pointer; put() works out pixel offsets from it for each depth.
  bool fetchrow() {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, y, r8, r24, r32)) {
      failed = true;
      done = true;
      return false;
    }
    row = r8;
    return true;
  }

  // Writes one pixel; true when it completed its row.
  bool put(uint8_t r, uint8_t g, uint8_t b) {
    // At 8 bits the brightest channel is stored as the pixel byte itself. The other depths store
    // blue, green, red, and the default case adds an opaque alpha.
    switch (bits) {
      case 8: row[x] = max3(r, g, b); break;
      case 24: {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        break;
      }
      default: {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
        break;
      }
    }
    // The next row is fetched as soon as one fills, but not after the last, so no row past the
    // height is asked for. A failed fetch still returns true here and shows up in failed.
    if (++x < width) return false;
    x = 0;
    if (++y >= height) done = true;
    else fetchrow();
    return true;
  }

  // One sample; true when it completed a row.
  bool sample(uint8_t v) {
    // Surplus samples are dropped; row and y no longer name a place to write once done is set.
    if (done) return false;
    if (!threesamples) return put(v, v, v);
    // The channel count lasts between calls, so a pixel is written on its third sample. Data
    // ending after one or two leaves that pixel as it was.
    rgb[channel++] = v;
    if (channel < 3) return false;
    channel = 0;
    return put(rgb[0], rgb[1], rgb[2]);
  }
};

// The header of the given kind: whether the plain form is used, the size and where the data starts.
// False when the data is not of the kind or the header is incomplete or unsupported.
bool readheader(const std::string& b, tkind kind, bool& plain, int32_t& width, int32_t& height, size_t& datastart) {
  // A bitmap has a magic line and a size line; the other kinds add a line with the maximum value.
  const int32_t fields = kind == kindpbm ? 2 : 3;
  int32_t field = 0;
  size_t pos = 0;
  width = height = 0;
  while (field < fields) {
    if (pos >= b.size()) return false;
    // Either CR or LF ends a line. A CR LF pair between two fields therefore gives an empty line,
    // which is skipped below without counting as a field.
    size_t end = pos;
    while (end < b.size() && b[end] != '\r' && b[end] != '\n') ++end;
    // A line the data cuts short may have lost its end; the header is incomplete.
    if (end >= b.size()) return false;
    const std::string_view line(b.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    switch (field) {
      case 0:
        if (line.size() != 2 || (line[0] != 'P' && line[0] != 'p')) return false;
        // Each kind takes its own two digits alone; kindpnm has those of kindppm, so a P5 stream
        // is refused under it.
        if (line[1] != g_magic[kind][0] && line[1] != g_magic[kind][1]) return false;
        plain = line[1] == g_magic[kind][0];
        break;
      case 1: {
        // Both sizes must stand on one line, as in "640 480". Without a blank they stay 0, and
        // readpnm refuses sizes below 1.
        const size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
          width = num__texttoint(std::string(line.substr(0, blank)));
          height = num__texttoint(std::string(line.substr(blank + 1)));
        }
        break;
      }
      default:
        // Samples are stored as bytes without scaling, so 255 is the one maximum accepted.
        if (num__texttoint(std::string(line)) != 255) return false;
        break;
    }
    ++field;
  }
  // The byte right after the line end of the last field; raw data is read from exactly here.
  datastart = pos;
  return true;
}

bool readpnm(tobjectex* image, tstrvar data, tkind kind, std::string& error) {
  // The error text is set ahead of each stage, so a plain return reports the stage that failed. It
  // is not cleared on success; the return value decides.
  error = "Task failed";
  int32_t bits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, bits, iw, ih)) return false;
  tstrbase* s = data.str();
  if (!s) return false;
  error = "Unknown format";
  if (s->len64() <= 2) return false;
  const std::string b = s->gettext(0, s->len64());
  bool plain = false;
  int32_t width = 0, height = 0;
  size_t pos = 0;
  if (!readheader(b, kind, plain, width, height, pos)) return false;
  if (width < 1 || height < 1) return false;
  // A header alone must not size a picture past what the library holds.
  if (!img__sizeallowed(width, height, bits)) {
    error = "Out of memory";
    return false;
  }
  // Nor a size the data could never fill (a raw bitmap packs 8 pixels a byte).
  if (!img__inputcanfill(width, height, static_cast<int64_t>(b.size()), 8)) {
    error = "Data corrupt";
    return false;
  }
  error = "Task failed";
  // The information is read again to confirm that the new size took hold and to have the current
  // depth, on which the placer's offsets rest.
  if (!img__setsize(image, width, height) || !img__getinfo(image, bits, iw, ih) || iw != width || ih != height)
    return false;
  // Pixels the data does not reach stay white, as short data is not treated as a failure at the
  // end.
  if (!img__fillcolor(image, 0xFFFFFF)) return false;
  tanimationinformation& ai = img__animinfo(image);
  ai.count = 1;
  ai.cell = 0;
  ai.cellwidth = uint32_t(width);
  ai.cellheight = uint32_t(height);
  ai.delay = 0;
  ai.transparent = 0;
  // Records the depth of the file's kind, which may differ from the depth of the image in bits.
  ai.bpp = kind == kindpbm ? 1 : kind == kindpgm ? 8 : 24;

  tplacer p;
  p.image = image;
  p.bits = bits;
  p.width = width;
  p.height = height;
  p.threesamples = kind == kindppm || kind == kindpnm;
  if (!p.start()) return false;
  const size_t n = b.size();
  if (kind == kindpbm) {
    if (plain) {
      // Digits need no separators here, and other characters are passed over. In a bitmap 1 is
      // black, hence sample 0.
      for (; pos < n && !p.done; ++pos) {
        if (b[pos] == '1') p.sample(0);
        else if (b[pos] == '0') p.sample(255);
      }
    } else {
      // Bits go from the highest down, and each row starts on a new byte. With a width of 10, a
      // row takes two bytes and the second gives only its top two bits.
      for (; pos < n && !p.done; ++pos) {
        const uint8_t v = uint8_t(b[pos]);
        // A row that ends inside a byte drops the byte's remaining bits.
        for (int32_t bit = 7; bit >= 0 && !p.done; --bit)
          if (p.sample(((v >> bit) & 1) ? 0 : 255)) break;
      }
    }
  } else if (plain) {
    int32_t pending = -1;  // the number being read; saturates at 256, which is never a sample
    for (; pos < n && !p.done; ++pos) {
      const char c = b[pos];
      if (c >= '0' && c <= '9') {
        // Capping at each digit keeps long numbers from overflowing: "70000" goes 7, 70, 256, 256,
        // 256.
        pending = pending < 0 ? c - '0' : std::min(pending * 10 + (c - '0'), 256);
      } else if (pending >= 0) {
        if (pending <= 255) p.sample(uint8_t(pending));
        pending = -1;
      }
    }
    // A number that ends with the data has no separator after it to trigger its placing in the
    // loop.
    if (pending >= 0 && pending <= 255) p.sample(uint8_t(pending));
  } else {
    for (; pos < n && !p.done; ++pos) p.sample(uint8_t(b[pos]));
  }
  return !p.failed;
}

// The hold and release pair up on every path because the catch swallows the exception. After one,
// error keeps the text of the last stage readpnm reached.
bool readguarded(tobjectex* image, tstrvar data, tkind kind, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(data);
  try {
    ok = readpnm(image, data, kind, error);
  } catch (...) {
    ok = false;
  }
  str__release(data);
  return ok;
}

// ---- Writing -----------------------------------------------------------------------------------------

// Collects text and hands it to the byte string in large pieces.
struct tsink {
  // Borrowed from the caller, which must have it set before the first flush.
  tstrbase* s = nullptr;
  std::string chunk;
  bool ok = true;

  // After a failed append ok stays false and later text is discarded, so the buffer does not grow
  // while the writer winds down.
  void flush() {
    if (ok && !chunk.empty()) ok = s->addbuf(chunk.data(), int64_t(chunk.size()));
    chunk.clear();
  }
  void more() {
    if (chunk.size() >= 65536) flush();
  }
  // Writes decimal digits without leading zeros but keeps inner ones: 105 gives 1, then 105 / 10 %
  // 10 = 0, then 5.
  void number(uint8_t v) {
    if (v >= 100) chunk.push_back(char('0' + v / 100));
    if (v >= 10) chunk.push_back(char('0' + v / 10 % 10));
    chunk.push_back(char('0' + v % 10));
  }
};

bool writepnm(tobjectex* image, tstrvar data, const std::string& options, tkind kind) {
  int32_t bits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, bits, iw, ih)) return false;
  tstrbase* s = data.str();
  // Earlier content of the string is dropped before anything is written.
  if (!s || !s->clear()) return false;
  const std::string ext = g_ext[kind];
  // Raw is the default and wins when both options are present.
  const bool plain = img__opthas(options, ext + ".ascii") && !img__opthas(options, ext + ".binary");
  // The header and the loops share these clamped sizes, so the pixel count agrees with the header.
  // A side over 65535 is cut to its first 65535 columns or rows.
  const int32_t width = std::clamp(iw, 1, maxheaderside);
  const int32_t height = std::clamp(ih, 1, maxheaderside);

  tsink out;
  out.s = s;
  out.chunk.push_back('P');
  out.chunk.push_back(g_magic[kind][plain ? 0 : 1]);
  out.chunk += "\n" + num__inttotext(width) + " " + num__inttotext(height) + "\n";
  // Leaves out the maximum for bitmaps, matching the two fields readheader expects of them.
  if (kind != kindpbm) out.chunk += "255\n";

  for (int32_t y = 0; y < height && out.ok; ++y) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, y, r8, r24, r32)) return false;
    int32_t online = 0;  // pixels or samples since the last line feed
    uint8_t packed = 0;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (bits == 8) {
        r = g = b = r8[x];
      } else {
        // The step is 3 or 4 bytes for 24 or 32 bits; a fourth byte is not read, so alpha has no
        // effect on the output.
        const uint8_t* px = r8 + size_t(x) * size_t(bits / 8);
        b = px[0];
        g = px[1];
        r = px[2];
      }
      const bool last = x == width - 1;
      switch (kind) {
        case kindppm:
        case kindpnm:
          if (!plain) {
            out.chunk.push_back(char(r));
            out.chunk.push_back(char(g));
            out.chunk.push_back(char(b));
          } else if (kind == kindpnm) {
            // One sample a line; the reader ends a number at any non-digit, so it takes this as
            // well as blanks.
            for (uint8_t v : {r, g, b}) {
              out.number(v);
              out.chunk.push_back('\n');
            }
          } else {
            for (uint8_t v : {r, g, b}) {
              out.number(v);
              out.chunk.push_back(' ');
            }
            // Counts pixels: 165 of them at 3 samples of up to 4 characters give at most 1980
            // characters before the line feed. The end of a row breaks the line too.
            if (++online == 165 || last) {
              out.chunk.push_back('\n');
              online = 0;
            }
          }
          break;
        case kindpgm: {
          const uint8_t v = max3(r, g, b);
          if (!plain) {
            out.chunk.push_back(char(v));
          } else {
            out.number(v);
            out.chunk.push_back(' ');
            // Counts samples here, so a line holds at most 990 * 4 = 3960 characters before its
            // line feed.
            if (++online == 990 || last) {
              out.chunk.push_back('\n');
              online = 0;
            }
          }
          break;
        }
        case kindpbm: {
          // The brightest channel decides: (0, 0, 200) comes out white, (127, 127, 127) black.
          const bool black = max3(r, g, b) < 128;
          if (!plain) {
            // The leftmost pixel takes the highest bit: x = 10 sets 0x80 >> 2 = 0x20. A row ending
            // inside a byte is flushed with zero bits as padding, which the reader skips.
            if (black) packed = uint8_t(packed | (0x80 >> (x & 7)));
            if ((x & 7) == 7 || last) {
              out.chunk.push_back(char(packed));
              packed = 0;
            }
          } else {
            out.chunk.push_back(black ? '1' : '0');
            if (++online == 990 || last) {
              out.chunk.push_back('\n');
              online = 0;
            }
          }
          break;
        }
      }
      out.more();
    }
  }
  // Up to a chunk's worth of text is still waiting here; without this the tail of the picture
  // would be lost.
  out.flush();
  return out.ok;
}

bool writeguarded(tobjectex* image, tstrvar data, const std::string& options, tkind kind, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(data);
  try {
    ok = writepnm(image, data, options, kind);
  } catch (...) {
    ok = false;
  }
  // A failed write leaves no partial picture behind. Clearing may throw as well, so it has its own
  // try, and it comes before the release while the string is still held.
  if (!ok) {
    try {
      if (tstrbase* s = data.str()) s->clear();
    } catch (...) {
    }
  }
  str__release(data);
  return ok;
}

// The adapters from here on fit the public functions to the signatures the registry takes; the
// readers ignore the options.
bool readppmproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return pnm__readppm(image, data, error);
}
bool readpgmproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return pnm__readpgm(image, data, error);
}
bool readpbmproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return pnm__readpbm(image, data, error);
}
bool readpnmproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return pnm__readpnm(image, data, error);
}
bool writeppmproc(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return pnm__writeppm(image, data, options, error);
}
bool writepgmproc(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return pnm__writepgm(image, data, options, error);
}
bool writepbmproc(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return pnm__writepbm(image, data, options, error);
}
bool writepnmproc(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return pnm__writepnm(image, data, options, error);
}

}  // namespace

bool pnm__writeppm(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  return writeguarded(image, data, options, kindppm, error);
}
bool pnm__writepgm(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  return writeguarded(image, data, options, kindpgm, error);
}
bool pnm__writepbm(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  return writeguarded(image, data, options, kindpbm, error);
}
bool pnm__writepnm(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  return writeguarded(image, data, options, kindpnm, error);
}

bool pnm__readppm(tobjectex* image, tstrvar data, std::string& error) {
  return readguarded(image, data, kindppm, error);
}
bool pnm__readpgm(tobjectex* image, tstrvar data, std::string& error) {
  return readguarded(image, data, kindpgm, error);
}
bool pnm__readpbm(tobjectex* image, tstrvar data, std::string& error) {
  return readguarded(image, data, kindpbm, error);
}
// Goes through the PPM reader, as both kinds have the same magics and three samples a pixel.
bool pnm__readpnm(tobjectex* image, tstrvar data, std::string& error) { return pnm__readppm(image, data, error); }

// The adapters are local to this file, so this call is what makes them reachable by format name.
void img__registerpnm() {
  img__setreader("PPM", &readppmproc);
  img__setreader("PGM", &readpgmproc);
  img__setreader("PBM", &readpbmproc);
  img__setreader("PNM", &readpnmproc);
  img__setwriter("ppm", &writeppmproc);
  img__setwriter("pgm", &writepgmproc);
  img__setwriter("pbm", &writepbmproc);
  img__setwriter("pnm", &writepnmproc);
}

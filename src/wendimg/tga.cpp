// TGA reading and writing; see tga.h.
#include "wendimg/tga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/bytes.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"

namespace {

// Image types of the header.
constexpr int32_t ktruecolour = 2, kgrey = 3, krletruecolour = 10, krlegrey = 11;
constexpr int32_t kheader = 18;
// A packet header keeps its count less one in seven bits, so 128 pixels is the most it can
// express.
constexpr int32_t kmaxpacket = 128;
// Pixels a file may claim beyond what its bytes could hold at the best packing.
constexpr int64_t kslack = 65536;

// The data with every read past its end answering 0.
struct tsource {
  // Borrowed, not owned: readtga points it at its local copy of the data, which must outlive the
  // source.
  const uint8_t* p = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
  uint8_t byte() {
    const uint8_t v = pos >= 0 && pos < size ? p[pos] : 0;
    // Advances even past the end, so a truncated file decodes to the full picture size with zeros
    // for the missing bytes.
    ++pos;
    return v;
  }
  // One file pixel as blue, green, red, alpha.
  void pixel(int32_t bits, uint8_t px[4]) {
    if (bits == 8) {
      const uint8_t v = byte();
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    } else if (bits == 24) {
      px[0] = byte();
      px[1] = byte();
      px[2] = byte();
      px[3] = 255;
    } else if (pos >= 0 && size - pos >= 4) {
      px[0] = byte();
      px[1] = byte();
      px[2] = byte();
      px[3] = byte();
    } else {
      // A 32-bit pixel the data does not hold whole: opaque black.
      pos += 4;
      px[0] = px[1] = px[2] = 0;
      px[3] = 255;
    }
  }
};

// Low byte first: 128, 2 gives 640. The caller guarantees two readable bytes.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Checks the header completely before resizing the image, then decodes row by row. The image keeps
// its own depth, whatever the depth of the file, and its record is updated only after the last
// row.
bool readtga(tobjectex* image, tstrvar data, std::string& error) {
  int32_t ibits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, ibits, iw, ih)) {
    // An image that gives no information is first sized to at least 1 x 1, then asked again, since
    // the target depth must be known before decoding.
    img__setsizeex(image, std::max(iw, 1), std::max(ih, 1), 0);
    if (!img__getinfo(image, ibits, iw, ih)) return false;
  }
  if (ibits != 8 && ibits != 24 && ibits != 32) return false;
  const std::string bytes = img__bytesof(data);
  if (bytes.size() < size_t(kheader)) {
    error = "Unknown format";
    return false;
  }
  const uint8_t* h = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t idlength = h[0];
  // Any nonzero value counts as one map, so it can serve as a factor when the pixel start is
  // computed.
  const int32_t maptype = std::min<int32_t>(h[1], 1);
  const int32_t type = h[2];
  const int64_t maplength = le16(h + 5);
  const int32_t mapentry = h[7] / 8;
  const int32_t width = le16(h + 12);
  const int32_t height = le16(h + 14);
  const int32_t bits = h[16];
  const bool topdown = (h[17] & 0x20) != 0;
  const bool greyok = (type == kgrey || type == krlegrey) && bits == 8;
  const bool colourok = (type == ktruecolour || type == krletruecolour) && (bits == 24 || bits == 32);
  if (width <= 0 || height <= 0 || (!greyok && !colourok)) {
    error = "Unsupported format";
    return false;
  }
  if (!img__sizeallowed(width, height, 32)) {
    error = "Out of memory";
    return false;
  }
  // The best packing is 128 pixels in 2 bytes; far more pixels than that from a short file are
  // damage, refused before the image is sized for them.
  if (int64_t(width) * height > int64_t(bytes.size()) * 128 + kslack) {
    error = "Data corrupt";
    return false;
  }
  if (!img__setsizeex(image, width, height, 0) || !img__getinfo(image, ibits, iw, ih) || iw != width ||
      ih != height)
    return false;

  tsource src;
  src.p = h;
  src.size = int64_t(bytes.size());
  // The image id and colour map are skipped unread: an id of 10 bytes and a map of 256 entries at
  // 24 bits put the pixels at 18 + 10 + 768 = 796.
  src.pos = kheader + idlength + int64_t(maptype) * maplength * mapentry;
  const bool rle = type == krletruecolour || type == krlegrey;
  uint8_t px[4] = {0, 0, 0, 255};
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    // Without the top-down bit the first stored row is the bottom one, so it goes to row height -
    // 1.
    if (!img__rowptrs(image, topdown ? r : height - 1 - r, r8, r24, r32) || !r8) return false;
    // Packets start afresh on every row.
    int32_t left = 0;
    bool run = false;
    for (int32_t x = 0; x < width; ++x) {
      if (rle) {
        if (left == 0) {
          const uint8_t packet = src.byte();
          // The top bit marks a run and the low seven bits hold the count less one: 0x83 is a run
          // of 4, 0x03 is 4 separate pixels. A run reads its pixel once, and px keeps it until
          // left reaches 0.
          run = (packet & 0x80) != 0;
          left = (packet & 0x7F) + 1;
          if (run) src.pixel(bits, px);
        }
        if (!run) src.pixel(bits, px);
        --left;
      } else {
        src.pixel(bits, px);
      }
      if (ibits == 32) {
        r32[x].b = px[0];
        r32[x].g = px[1];
        r32[x].r = px[2];
        r32[x].a = px[3];
      } else if (ibits == 24) {
        r24[x].b = px[0];
        r24[x].g = px[1];
        r24[x].r = px[2];
      } else {
        // The brightest channel becomes the grey value, and alpha is dropped.
        r8[x] = std::max(px[0], std::max(px[1], px[2]));
      }
    }
  }

  tanimationinformation& ai = img__animinfo(image);
  ai.format = "TGA";
  ai.count = 1;
  ai.cellwidth = uint32_t(width);
  ai.cellheight = uint32_t(height);
  ai.delay = 0;
  ai.transparent = 0;
  ai.bpp = uint8_t(bits);
  // Tells only that the file had 32 bits per pixel; the alpha values themselves are not examined.
  ai.hasalpha = bits == 32 ? 1 : 0;
  error.clear();
  return true;
}

// ---- Writing ------------------------------------------------------------------------------------------

void addle16(std::string& out, int32_t v) {
  out.push_back(char(v & 255));
  out.push_back(char((v >> 8) & 255));
}

// Takes four bytes in blue, green, red, alpha order. At 8 bits only px[2] is written, which
// suffices because writetga has made the three channels equal.
void addpixel(std::string& out, const uint8_t* px, int32_t bits) {
  if (bits == 8) out.push_back(char(px[2]));
  else out.append(reinterpret_cast<const char*>(px), bits == 24 ? 3 : 4);
}

void addpacket(std::string& out, const uint8_t* buffer, int32_t count, bool run, int32_t bits) {
  if (count <= 0) return;
  // A run of 5 gets the header 132 and a raw packet of 5 gets 4. The run is followed by one pixel,
  // the raw packet by all five.
  out.push_back(char((count - 1) + (run ? 128 : 0)));
  for (int32_t i = 0; i < (run ? 1 : count); ++i) addpixel(out, buffer + 4 * i, bits);
}

bool writetga(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  int32_t ibits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, ibits, iw, ih) || (ibits != 8 && ibits != 24 && ibits != 32)) return false;
  // The header stores sizes in 16 bits, so an image beyond 65,535 either way is written only up to
  // that limit.
  const int32_t width = std::clamp(iw, 1, 65535), height = std::clamp(ih, 1, 65535);
  const bool given = img__optgiven(options);
  int32_t bits;
  // Order decides when several depth words are given: automatic choice first, then 32, 24 and 8.
  // Options without a depth word write an 8-bit image at 24 bits.
  if (!given || img__opthas(options, "tga.autobpp") || img__opthas(options, "tga.best"))
    bits = img__tgaautobits(image);
  else if (img__opthas(options, "tga.32bpp")) bits = 32;
  else if (img__opthas(options, "tga.24bpp")) bits = 24;
  else if (img__opthas(options, "tga.8bpp")) bits = 8;
  else bits = ibits == 32 ? 32 : 24;
  if (bits != 8 && bits != 24) bits = 32;
  // No options at all means packing, but options that name neither tga.rle nor tga.best turn it
  // off, and tga.norle overrides both.
  const bool rle = (!given || img__opthas(options, "tga.rle") || img__opthas(options, "tga.best")) &&
                   !img__opthas(options, "tga.norle");
  const bool topleft = img__opthas(options, "tga.topleft");

  std::string out;
  // Only an estimate, taking a quarter of the raw size for packed output; the string grows if that
  // is too little.
  out.reserve(size_t(kheader) + size_t(width) * size_t(height) * size_t(bits / 8) / (rle ? 4 : 1));
  out.push_back(0);  // no image id
  out.push_back(0);  // no colour map
  out.push_back(char(bits == 8 ? (rle ? krlegrey : kgrey) : (rle ? krletruecolour : ktruecolour)));
  out.append(5, '\0');  // colour map fields
  addle16(out, 0);
  addle16(out, topleft ? height : 0);
  addle16(out, width);
  addle16(out, height);
  out.push_back(char(bits));
  // Bit 5: the first row is the top row; bits 0-3: alpha bits per pixel.
  out.push_back(char((topleft ? 0x20 : 0) | (bits == 32 ? 8 : 0)));

  // Four bytes per pixel whatever the output depth, which is the layout tga__packrow and addpixel
  // expect.
  std::vector<uint8_t> row(size_t(width) * 4);
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* r8 = nullptr;
    tcolor24* r24 = nullptr;
    tcolor32* r32 = nullptr;
    if (!img__rowptrs(image, topleft ? r : height - 1 - r, r8, r24, r32) || !r8) return false;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = &row[size_t(x) * 4];
      if (ibits == 32) {
        px[0] = r32[x].b;
        px[1] = r32[x].g;
        px[2] = r32[x].r;
        px[3] = r32[x].a;
      } else if (ibits == 24) {
        px[0] = r24[x].b;
        px[1] = r24[x].g;
        px[2] = r24[x].r;
        px[3] = 255;
      } else {
        px[0] = px[1] = px[2] = r8[x];
        px[3] = 255;
      }
      // Brought to the output depth before packing, since tga__packrow compares all four bytes.
      // Differences in channels or alpha that are not written would otherwise break up runs.
      if (bits == 8) px[0] = px[1] = px[2] = std::max(px[0], std::max(px[1], px[2]));
      if (bits != 32) px[3] = 255;
    }
    if (rle) {
      // Each row is packed separately, matching the reader, which starts a new packet on every
      // row.
      tga__packrow(row.data(), width, bits, out);
    } else {
      for (int32_t x = 0; x < width; ++x) addpixel(out, &row[size_t(x) * 4], bits);
    }
  }
  if (!img__setbytes(data, out)) return false;
  error.clear();
  return true;
}

bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return tga__read(image, data, error);
}

}  // namespace

// Appends packets to out while buffer holds n pending pixels, all equal if run is set. A A A B C C
// gives a run of 3 A, a raw packet with B and a run of 2 C. Bytes not written at this depth must
// be uniform, as they take part in the comparison.
void tga__packrow(const uint8_t* pixels, int32_t count, int32_t bits, std::string& out) {
  if (!pixels || count <= 0) return;
  uint8_t buffer[kmaxpacket * 4];
  int32_t n = 1;
  bool run = true;
  std::memcpy(buffer, pixels, 4);
  for (int32_t i = 1; i < count; ++i) {
    const uint8_t* px = pixels + 4 * size_t(i);
    if (std::memcmp(px, buffer + 4 * (n - 1), 4) == 0) {
      // A single pending pixel can still become either kind, so it joins a run even after run was
      // cleared.
      if (run || n < 2) {
        run = true;
        if (n + 1 > kmaxpacket) {
          addpacket(out, buffer, kmaxpacket, true, bits);
          // buffer still begins with the same pixel, so n = 1 already stands for the current one:
          // 300 equal pixels give 128, 128 and 44.
          n = 1;
        } else {
          std::memcpy(buffer + 4 * n, px, 4);
          ++n;
        }
      } else {
        // The raw packet gives up its last pixel, which begins a run with this one.
        addpacket(out, buffer, n - 1, false, bits);
        std::memcpy(buffer, px, 4);
        std::memcpy(buffer + 4, px, 4);
        n = 2;
        run = true;
      }
    } else if (run && n > 1) {
      addpacket(out, buffer, n, true, bits);
      std::memcpy(buffer, px, 4);
      n = 1;
      run = false;
    } else {
      // Reached with a raw packet or a lone pixel; clearing run turns that lone pixel into the
      // start of a raw packet.
      run = false;
      if (n + 1 > kmaxpacket) {
        addpacket(out, buffer, kmaxpacket, false, bits);
        std::memcpy(buffer, px, 4);
        n = 1;
      } else {
        std::memcpy(buffer + 4 * n, px, 4);
        ++n;
      }
    }
  }
  // At least one pixel is always pending here. A lone last pixel may go out as a run of 1, which
  // takes as many bytes as a raw packet of 1.
  addpacket(out, buffer, n, run, bits);
}

bool tga__read(tobjectex* image, tstrvar data, std::string& error) {
  // The listed texts are the ones readtga itself assigns.
  return img__heldrun(data, error, false, {"Unknown format", "Unsupported format", "Out of memory", "Data corrupt"},
                      [&] { return readtga(image, data, error); });
}

bool tga__write(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  return img__heldrun(data, error, true, {}, [&] { return writetga(image, data, options, error); });
}

void img__registertga() {
  // The reader needs an adapter because the dispatcher passes an extra string that tga__read does
  // not take; tga__write already has the writer's signature.
  img__setreader("TGA", &readproc);
  img__setwriter("tga", &tga__write);
}

// PNG reading and writing; see png.h.
#include "wendimg/png.h"

#include <algorithm>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/bytes.h"
#include "wendimg/dispatch.h"
#include "wendimg/ops.h"
#include "wendimg/pngrows.h"
#include "wendimg/saveoptions.h"
#include "wendroot/b64.h"
#include "wendroot/clock.h"
#include "wendroot/crc.h"
#include "wendroot/str.h"
#include "wendzip/zip.h"

namespace {

const uint8_t g_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The helpers that read a file's layout take its bytes whole (a string view) or in blocks (a block
// view, below): anything with size() and operator[].
template <class B>
uint32_t be32(const B& b, size_t pos) {
  return (uint32_t(uint8_t(b[pos])) << 24) | (uint32_t(uint8_t(b[pos + 1])) << 16) |
         (uint32_t(uint8_t(b[pos + 2])) << 8) | uint32_t(uint8_t(b[pos + 3]));
}

bool issignature(std::string_view b) {
  return b.size() >= 8 && std::memcmp(b.data(), g_signature, 8) == 0;
}

template <class B>
bool typeis(const B& b, size_t pos, const char* name) {
  for (int i = 0; i < 4; ++i) {
    char c = b[pos + i];
    char n = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (n >= 'a' && n <= 'z') n = static_cast<char>(n - 32);
    if (c != n) return false;
  }
  return true;
}

// One chunk: where its data starts and how long it is. False when the chunk does not fit the data.
struct tchunk {
  size_t type = 0;
  size_t data = 0;
  size_t length = 0;
  size_t next = 0;
};

template <class B>
bool readchunk(const B& b, size_t pos, tchunk& c) {
  if (pos > b.size() || b.size() - pos < 8) return false;
  const uint32_t length = be32(b, pos);
  if (length > 0x7FFFFFFFu) return false;
  if (b.size() - pos - 8 < length) return false;
  c.type = pos + 4;
  c.data = pos + 8;
  c.length = length;
  // The CRC is not checked and may be missing at the very end.
  c.next = std::min(b.size(), pos + 12 + size_t(length));
  if (c.next <= pos) return false;
  return true;
}

void addbe32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

bool addchunk(std::string& out, const char* type, const std::string& data) {
  if (std::strlen(type) != 4) return false;
  addbe32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  uint32_t crc = 0;
  crc__addbuf(crc, out.data() + start, static_cast<int64_t>(out.size() - start));
  addbe32(out, crc);
  return true;
}

// Samples per pixel for a colour type, 0 for a type the format does not define.
int32_t channelsof(int32_t colourtype) {
  switch (colourtype) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

bool depthallowed(int32_t colourtype, int32_t depth) {
  switch (colourtype) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// Adam7 passes: start column, start row, column step, row step.
const int32_t g_adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

struct tpass {
  int32_t x0, y0, dx, dy;
  int64_t cols, rows, rowbytes;
};

struct trgba {
  uint8_t r, g, b, a;
};

// Sample n of a defiltered row at the given depth (16-bit samples as their full value).
inline uint32_t sampleat(const uint8_t* row, int64_t n, int32_t depth) {
  switch (depth) {
    case 8: return row[n];
    case 16: return (uint32_t(row[2 * n]) << 8) | row[2 * n + 1];
    case 4: return (row[n >> 1] >> (4 - 4 * (n & 1))) & 15;
    case 2: return (row[n >> 2] >> (6 - 2 * (n & 3))) & 3;
    default: return (row[n >> 3] >> (7 - (n & 7))) & 1;
  }
}

// A sample scaled to 8 bits.
inline uint8_t to8(uint32_t v, int32_t depth) {
  switch (depth) {
    case 16: return uint8_t((v + 128) / 257);
    case 8: return uint8_t(v);
    case 4: return uint8_t(v * 17);
    case 2: return uint8_t(v * 85);
    default: return uint8_t(v * 255);
  }
}

struct treader {
  std::string bytes;  // the file when it is not read in place (base64 text, paged strings)
  std::string error;
  int32_t width = 0, height = 0, depth = 0, colourtype = 0, interlace = 0;
  trgba table[256];
  // tRNS keys for grey and RGB images (raw sample values), -1 when none.
  int32_t keygrey = -1, keyr = -1, keyg = -1, keyb = -1;
  bool transparent = false;
};

// The common case of 8-bit RGB or RGBA samples into a 24- or 32-bit image row; true when a pixel
// came out fully transparent (an RGB pixel matching the colour key).
template <int N, int BITS>
bool convertrow(const uint8_t* src, const tpass& ps, const treader& rd, uint8_t* dst) {
  bool transparent = false;
  const bool keyed = N == 3 && rd.keyr >= 0;
  // Whole rows without a colour key go through the row routines (on vectors where they can).
  if (ps.dx == 1 && !keyed) {
    uint8_t* d = dst + ps.x0 * (BITS / 8);
    if constexpr (N == 4 && BITS == 32) return png__rgbatobgra(src, d, ps.cols);
    if constexpr (N == 3 && BITS == 32) {
      png__rgbtobgra(src, d, ps.cols);
      return false;
    }
    if constexpr (N == 3 && BITS == 24) {
      png__rgbtobgr(src, d, ps.cols);
      return false;
    }
  }
  uint8_t* d = dst + ps.x0 * (BITS / 8);
  const int64_t step = ps.dx * (BITS / 8);
  for (int64_t i = 0; i < ps.cols; ++i, src += N, d += step) {
    uint8_t a = N == 4 ? src[3] : 255;
    if (keyed && src[0] == rd.keyr && src[1] == rd.keyg && src[2] == rd.keyb) a = 0;
    transparent |= a == 0;
    d[0] = src[2];
    d[1] = src[1];
    d[2] = src[0];
    if (BITS == 32) d[3] = a;
  }
  return transparent;
}

// The image data of a file as the inflater reads it: the IDAT chunks in place, one after another,
// as one zlib stream that must end exactly with the image's rows. The stream's Adler-32 check is
// taken here over the rows as they come (faster than the library's own), against the stream's last
// four bytes, which are kept when the reading starts (a stepped reading frees what it has passed).
struct tidat {
  std::vector<std::pair<const uint8_t*, size_t>> pieces;
  size_t total = 0;
  size_t next = 0;  // the piece handed to the inflater next
  z_stream z{};
  bool ready = false;
  bool ended = false;  // the stream's end was met
  uint32_t check = 1;  // Adler-32 of the bytes inflated so far
  uint32_t stated = 0;  // the check value the stream ends with
  bool hasstated = false;

  ~tidat() {
    if (ready) inflateEnd(&z);
  }
  bool start() {
    std::memset(&z, 0, sizeof z);
    z.zalloc = zip__alloc;
    z.zfree = zip__free;
    ready = inflateInit(&z) == Z_OK;
    if (ready && inflateValidate(&z, 0) != Z_OK) return false;
    // The last four bytes of the image data, big-endian.
    uint32_t shift = 0;
    for (size_t i = pieces.size(); i-- > 0 && shift < 32;)
      for (size_t j = pieces[i].second; j-- > 0 && shift < 32; shift += 8)
        stated |= uint32_t(pieces[i].first[j]) << shift;
    hasstated = shift == 32;
    return ready;
  }
  void feed() {
    while (z.avail_in == 0 && next < pieces.size()) {
      z.next_in = const_cast<Bytef*>(pieces[next].first);
      z.avail_in = static_cast<uInt>(pieces[next].second);
      ++next;
    }
  }
  // Exactly n bytes of the stream into dst; false when the stream is damaged, ends or is cut short.
  bool read(uint8_t* dst, size_t n) {
    z.next_out = dst;
    while (n > 0) {
      if (ended) return false;
      feed();
      const size_t take = std::min<size_t>(n, 1u << 30);
      z.avail_out = static_cast<uInt>(take);
      const uInt inbefore = z.avail_in;
      const int r = inflate(&z, Z_NO_FLUSH);
      const size_t got = take - z.avail_out;
      check = zip__adler32(check, z.next_out - got, got);
      n -= got;
      if (r == Z_STREAM_END) {
        ended = true;
        continue;
      }
      if (r != Z_OK && r != Z_BUF_ERROR) return false;
      if (got == 0 && z.avail_in == inbefore) return false;  // no progress: cut short
    }
    return true;
  }
  // After the last row: the stream ends here, with nothing after its end.
  bool finish() {
    uint8_t extra;
    while (!ended) {
      feed();
      z.next_out = &extra;
      z.avail_out = 1;
      const uInt inbefore = z.avail_in;
      const int r = inflate(&z, Z_NO_FLUSH);
      if (z.avail_out == 0) return false;  // more output than the image holds
      if (r == Z_STREAM_END) {
        ended = true;
        break;
      }
      if (r != Z_OK && r != Z_BUF_ERROR) return false;
      if (z.avail_in == inbefore) return false;
    }
    if (z.avail_in > 0) return false;
    for (size_t i = next; i < pieces.size(); ++i)
      if (pieces[i].second > 0) return false;
    // The stream ends exactly where the image data does: its check value is the data's last bytes.
    return hasstated && stated == check;
  }
};

// A file's bytes held in blocks one after another (a file read a slice at a time): read by position
// like one string, with the image data handed to the inflater block by block, each piece noting its
// block, so that blocks the inflater has passed can be freed while it reads on.
class tblockview {
 public:
  tblockview(const std::vector<std::string>& blocks, std::vector<size_t>* pieceblocks)
      : blocks_(blocks), pieceblocks_(pieceblocks) {
    for (const std::string& k : blocks) {
      starts_.push_back(total_);
      total_ += k.size();
    }
  }
  size_t size() const { return total_; }
  char operator[](size_t pos) const {
    const size_t k = blockof(pos);
    return blocks_[k][pos - starts_[k]];
  }
  // The bytes from..from+length as pieces of the image data, one per block they lie in.
  void addpieces(tidat& idat, size_t from, size_t length) const {
    while (length > 0) {
      const size_t k = blockof(from), at = from - starts_[k];
      const size_t n = std::min(length, blocks_[k].size() - at);
      idat.pieces.emplace_back(reinterpret_cast<const uint8_t*>(blocks_[k].data()) + at, n);
      if (pieceblocks_) pieceblocks_->push_back(k);
      from += n;
      length -= n;
    }
  }

 private:
  // The block holding pos (pos below the total); the last one found first, as reads go forward.
  size_t blockof(size_t pos) const {
    if (last_ < starts_.size() && pos >= starts_[last_] && pos - starts_[last_] < blocks_[last_].size()) return last_;
    // The last block starting at or before pos: an empty block shares its start with the next.
    last_ = size_t(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    return last_;
  }
  const std::vector<std::string>& blocks_;
  std::vector<size_t>* pieceblocks_;
  std::vector<size_t> starts_;
  size_t total_ = 0;
  mutable size_t last_ = 0;
};

void addpieces(std::string_view b, tidat& idat, size_t from, size_t length) {
  idat.pieces.emplace_back(reinterpret_cast<const uint8_t*>(b.data()) + from, length);
}
void addpieces(const tblockview& b, tidat& idat, size_t from, size_t length) { b.addpieces(idat, from, length); }

// One defiltered row of a pass into its image row; false when the image has no such row.
bool convertany(treader& rd, const tpass& ps, const uint8_t* row, int32_t y, tobjectex* image, int32_t ibits) {
  uint8_t* r8 = nullptr;
  tcolor24* r24 = nullptr;
  tcolor32* r32 = nullptr;
  if (!img__rowptrs(image, y, r8, r24, r32)) return false;
  if (rd.depth == 8 && (rd.colourtype == 2 || rd.colourtype == 6) && (ibits == 24 || ibits == 32)) {
    const int32_t n = rd.colourtype == 2 ? 3 : 4;
    if (n == 4 && ibits == 32) rd.transparent |= convertrow<4, 32>(row, ps, rd, r8);
    else if (n == 4) rd.transparent |= convertrow<4, 24>(row, ps, rd, r8);
    else if (ibits == 32) rd.transparent |= convertrow<3, 32>(row, ps, rd, r8);
    else rd.transparent |= convertrow<3, 24>(row, ps, rd, r8);
    return true;
  }
  for (int64_t i = 0; i < ps.cols; ++i) {
    trgba px{0, 0, 0, 255};
    switch (rd.colourtype) {
      case 0: {
        const uint32_t v = sampleat(row, i, rd.depth);
        const uint8_t g = to8(v, rd.depth);
        px = {g, g, g, uint8_t(int32_t(v) == rd.keygrey ? 0 : 255)};
        break;
      }
      case 3: {
        const uint32_t v = sampleat(row, i, rd.depth);
        px = rd.table[v & 255];
        break;
      }
      case 2: {
        const uint32_t r = sampleat(row, 3 * i, rd.depth), g = sampleat(row, 3 * i + 1, rd.depth),
                       bl = sampleat(row, 3 * i + 2, rd.depth);
        const bool key = int32_t(r) == rd.keyr && int32_t(g) == rd.keyg && int32_t(bl) == rd.keyb;
        px = {to8(r, rd.depth), to8(g, rd.depth), to8(bl, rd.depth), uint8_t(key ? 0 : 255)};
        break;
      }
      case 4: {
        const uint8_t g = to8(sampleat(row, 2 * i, rd.depth), rd.depth);
        px = {g, g, g, to8(sampleat(row, 2 * i + 1, rd.depth), rd.depth)};
        break;
      }
      default:
        px = {to8(sampleat(row, 4 * i, rd.depth), rd.depth), to8(sampleat(row, 4 * i + 1, rd.depth), rd.depth),
              to8(sampleat(row, 4 * i + 2, rd.depth), rd.depth), to8(sampleat(row, 4 * i + 3, rd.depth), rd.depth)};
        break;
    }
    if (px.a == 0) rd.transparent = true;
    const int64_t x = ps.x0 + i * ps.dx;
    if (ibits == 32) {
      r32[x].b = px.b;
      r32[x].g = px.g;
      r32[x].r = px.r;
      r32[x].a = px.a;
    } else if (ibits == 24) {
      r24[x].b = px.b;
      r24[x].g = px.g;
      r24[x].r = px.r;
    } else if (ibits == 8) {
      r8[x] = std::max(px.r, std::max(px.g, px.b));
    }
  }
  return true;
}

// The layout of a PNG's bytes: the header and chunks into the reader's fields, the image data
// pieces, the passes and the exact size of the inflated stream; false with the error text for bytes
// that cannot hold a picture within the library's limits.
template <class B>
bool readlayout(const B& b, treader& rd, tidat& idat, std::vector<tpass>& passes, int64_t& need,
                int32_t& bitspp, std::string& error) {
  for (int32_t i = 0; i < 256; ++i) rd.table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};

  tchunk c;
  if (!readchunk(b, 8, c) || !typeis(b, c.type, "IHDR") || c.length < 13) {
    error = "Data corrupt";
    return false;
  }
  const uint32_t w = be32(b, c.data), h = be32(b, c.data + 4);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) {
    error = "Data corrupt";
    return false;
  }
  rd.depth = uint8_t(b[c.data + 8]);
  rd.colourtype = uint8_t(b[c.data + 9]);
  rd.interlace = uint8_t(b[c.data + 12]);
  if (!depthallowed(rd.colourtype, rd.depth) || b[c.data + 10] != 0 || b[c.data + 11] != 0 || rd.interlace > 1) {
    error = "Unsupported format";
    return false;
  }
  if (!img__sizeallowed(static_cast<int32_t>(std::min<uint32_t>(w, 0x7FFFFFFF)),
                        static_cast<int32_t>(std::min<uint32_t>(h, 0x7FFFFFFF)), 32) ||
      w > uint32_t(img__maxside) || h > uint32_t(img__maxside)) {
    error = "Out of memory";
    return false;
  }
  rd.width = static_cast<int32_t>(w);
  rd.height = static_cast<int32_t>(h);

  // Chunks up to IEND. The image data stays in its chunks: the inflater reads them one by one.
  size_t pos = c.next;
  bool ended = false;
  while (!ended) {
    if (!readchunk(b, pos, c)) {
      error = "Data corrupt";
      return false;
    }
    if (typeis(b, c.type, "IEND")) {
      ended = true;
    } else if (typeis(b, c.type, "IDAT")) {
      if (c.length > 0) addpieces(b, idat, c.data, c.length);
      idat.total += c.length;
    } else if (typeis(b, c.type, "PLTE")) {
      const size_t n = std::min<size_t>(c.length / 3, 256);
      for (size_t i = 0; i < n; ++i) {
        rd.table[i].r = uint8_t(b[c.data + 3 * i]);
        rd.table[i].g = uint8_t(b[c.data + 3 * i + 1]);
        rd.table[i].b = uint8_t(b[c.data + 3 * i + 2]);
      }
    } else if (typeis(b, c.type, "tRNS")) {
      // Palette images carry one alpha per entry; grey and RGB images one key colour.
      if (rd.colourtype == 3) {
        const size_t n = std::min<size_t>(c.length, 256);
        for (size_t i = 0; i < n; ++i) rd.table[i].a = uint8_t(b[c.data + i]);
      } else if (rd.colourtype == 0 && c.length >= 2) {
        rd.keygrey = int32_t((uint32_t(uint8_t(b[c.data])) << 8) | uint8_t(b[c.data + 1]));
      } else if (rd.colourtype == 2 && c.length >= 6) {
        rd.keyr = int32_t((uint32_t(uint8_t(b[c.data])) << 8) | uint8_t(b[c.data + 1]));
        rd.keyg = int32_t((uint32_t(uint8_t(b[c.data + 2])) << 8) | uint8_t(b[c.data + 3]));
        rd.keyb = int32_t((uint32_t(uint8_t(b[c.data + 4])) << 8) | uint8_t(b[c.data + 5]));
      }
    }
    pos = c.next;
  }

  // Pass geometry and the exact size of the inflated stream.
  bitspp = channelsof(rd.colourtype) * rd.depth;
  passes.clear();
  need = 0;
  for (int32_t p = 0; p < (rd.interlace ? 7 : 1); ++p) {
    tpass ps{};
    if (rd.interlace) {
      ps.x0 = g_adam7[p][0];
      ps.y0 = g_adam7[p][1];
      ps.dx = g_adam7[p][2];
      ps.dy = g_adam7[p][3];
    } else {
      ps.x0 = ps.y0 = 0;
      ps.dx = ps.dy = 1;
    }
    ps.cols = rd.width > ps.x0 ? (int64_t(rd.width) - ps.x0 + ps.dx - 1) / ps.dx : 0;
    ps.rows = rd.height > ps.y0 ? (int64_t(rd.height) - ps.y0 + ps.dy - 1) / ps.dy : 0;
    ps.rowbytes = (ps.cols * bitspp + 7) / 8;
    if (ps.cols > 0 && ps.rows > 0) need += (ps.rowbytes + 1) * ps.rows;
    passes.push_back(ps);
  }
  if (idat.total == 0) {
    error = "Data corrupt";
    return false;
  }
  // Deflate cannot expand beyond about 1,032 to 1: a stream too short for the image is damaged, and
  // is refused before the image is sized for it.
  if (need > int64_t(idat.total) * 1040 + 1024) {
    error = "Data corrupt";
    return false;
  }
  return true;
}

// What a reader tells of the picture it read.
void setinfo(tobjectex* image, const treader& rd, int32_t bitspp) {
  tanimationinformation& ai = img__animinfo(image);
  int32_t bits = 0, w = 0, h = 0;
  img__getinfo(image, bits, w, h);
  ai.format = "PNG";
  ai.text2.clear();
  ai.transparent = rd.transparent ? 1 : 0;
  ai.count = 1;
  ai.delay = 0;
  ai.cellwidth = uint32_t(w);
  ai.cellheight = uint32_t(h);
  ai.bpp = uint8_t(rd.colourtype == 3 ? 8 : std::min(255, bitspp));
  ai.hasalpha = (rd.colourtype == 4 || rd.colourtype == 6) ? 1 : 0;
}

// Every k-th pixel of a defiltered row, packed as a row of `count` pixels of the same form.
void pickcolumns(const uint8_t* row, uint8_t* out, int32_t count, int32_t k, int32_t bitspp) {
  if (bitspp >= 8) {
    const size_t n = size_t(bitspp / 8);
    for (int32_t i = 0; i < count; ++i) std::memcpy(out + size_t(i) * n, row + size_t(i) * size_t(k) * n, n);
    return;
  }
  // Below 8 bits a pixel is one sample (grey or palette).
  std::memset(out, 0, size_t((int64_t(count) * bitspp + 7) / 8));
  for (int32_t i = 0; i < count; ++i) {
    const int64_t bit = int64_t(i) * bitspp;
    out[bit >> 3] |= uint8_t(sampleat(row, int64_t(i) * k, bitspp) << (8 - bitspp - int32_t(bit & 7)));
  }
}

// The bytes of image data inflated at once by the whole-file reader: many rows of a picture, a few
// times the inflater's window, well inside the processor's second-level cache.
constexpr int64_t krunbytes = 128 << 10;

bool readpng(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  int32_t ibits = 0, iw = 0, ih = 0;
  if (!img__getinfo(image, ibits, iw, ih)) {
    img__setsizeex(image, std::max(iw, 1), std::max(ih, 1), 0);
    if (!img__getinfo(image, ibits, iw, ih)) return false;
  }
  treader rd;
  // The file is read where it lies when it is a plain byte string; other forms are copied once.
  std::string_view b;
  tstr8* s8 = data.s8();
  if (s8 && s8->pbytes() && s8->len64() > 0) {
    b = std::string_view(reinterpret_cast<const char*>(s8->pbytes()), size_t(s8->len64()));
  } else {
    rd.bytes = img__bytesof(data);
    b = rd.bytes;
  }
  if (!issignature(b)) {
    // Base64 text of the same bytes, with or without the marker.
    if (rd.bytes.empty()) rd.bytes.assign(b);
    size_t start = 0;
    if (b.size() >= 4 && (b[0] == 'b' || b[0] == 'B') && b[1] == '6' && b[2] == '4' && b[3] == ':') start = 4;
    std::string decoded = b64__decodetext(rd.bytes, static_cast<int64_t>(start) + 1);
    if (!issignature(decoded)) {
      error = "Unknown format";
      return false;
    }
    rd.bytes.swap(decoded);
    b = rd.bytes;
  }
  tidat idat;
  std::vector<tpass> passes;
  int64_t need = 0;
  int32_t bitspp = 0;
  if (!readlayout(b, rd, idat, passes, need, bitspp, error)) return false;
  const int32_t fbpp = std::max(1, bitspp / 8);
  if (!img__setsizeex(image, rd.width, rd.height, 0) || !img__getinfo(image, ibits, iw, ih) || iw != rd.width ||
      ih != rd.height)
    return false;
  // Pixels no row reaches stay black and clear rather than showing what the image held before.
  auto clearrows = [&](int32_t from) {
    for (int32_t y = std::max(from, 0); y < ih; ++y) {
      uint8_t* r8 = nullptr;
      tcolor24* r24 = nullptr;
      tcolor32* r32 = nullptr;
      if (img__rowptrs(image, y, r8, r24, r32) && r8) std::memset(r8, 0, size_t(iw) * size_t(ibits / 8));
    }
  };
  if (!idat.start()) {
    clearrows(0);
    error = "Out of memory";
    return false;
  }

  if (!rd.interlace) {
    // One pass: the rows are inflated a run at a time into a buffer of runs (fewer calls into the
    // inflater, which also copies the output of each call into its window), then each is defiltered
    // in place against the row before it and converted into its image row. The stream must hold
    // exactly the rows and end with them.
    const tpass& ps = passes[0];
    const size_t stride = size_t(ps.rowbytes) + 1;  // a row and its filter byte
    const int64_t run = std::clamp<int64_t>(int64_t(krunbytes / stride), 1, ps.rows);
    // Slot 0 holds the row above the run (all zero at the top), slots 1..run the run's rows.
    std::vector<uint8_t> rows(size_t(run + 1) * stride, 0);
    int32_t badrow = -1;  // first row with an unknown filter
    for (int64_t j = 0; j < ps.rows;) {
      const int64_t n = std::min(run, ps.rows - j);
      if (j > 0) std::memcpy(rows.data(), rows.data() + size_t(run) * stride, stride);
      if (!idat.read(rows.data() + stride, size_t(n) * stride)) {
        clearrows(0);
        error = "Data corrupt";
        return false;
      }
      for (int64_t k = 1; k <= n && badrow < 0; ++k) {  // past a bad row the rest of the stream is still checked
        uint8_t* cur = rows.data() + size_t(k) * stride;
        const int32_t y = int32_t(j + k - 1);
        if (!png__unfilter(cur[0], cur + 1, cur + 1 - stride, ps.rowbytes, fbpp)) {
          badrow = y;
          break;
        }
        if (!convertany(rd, ps, cur + 1, y, image, ibits)) {
          clearrows(y);
          return false;
        }
      }
      j += n;
    }
    if (!idat.finish()) {
      clearrows(0);
      error = "Data corrupt";
      return false;
    }
    if (badrow >= 0) {
      clearrows(badrow);
      error = "Data corrupt";
      return false;
    }
  } else {
    // Seven passes: the whole stream is inflated into one buffer first, then each pass is
    // defiltered in place.
    clearrows(0);
    std::vector<uint8_t> stream;
    try {
      stream.resize(size_t(need));
    } catch (...) {
      error = "Out of memory";
      return false;
    }
    if (!idat.read(stream.data(), stream.size()) || !idat.finish()) {
      clearrows(0);
      error = "Data corrupt";
      return false;
    }
    uint8_t* const raw = stream.data();
    int64_t at = 0;
    std::vector<uint8_t> prev;
    for (const tpass& ps : passes) {
      if (ps.cols <= 0 || ps.rows <= 0) continue;
      prev.assign(size_t(ps.rowbytes), 0);
      for (int64_t j = 0; j < ps.rows; ++j) {
        const int32_t filter = raw[at];
        uint8_t* row = raw + at + 1;
        if (!png__unfilter(filter, row, prev.data(), ps.rowbytes, fbpp)) {
          error = "Data corrupt";
          return false;
        }
        std::memcpy(prev.data(), row, size_t(ps.rowbytes));
        at += ps.rowbytes + 1;
        const int32_t y = int32_t(ps.y0 + j * ps.dy);
        if (!convertany(rd, ps, row, y, image, ibits)) return false;
      }
    }
  }

  setinfo(image, rd, bitspp);
  error.clear();
  return true;
}

// ---- Writing ------------------------------------------------------------------------------------------

struct tsource {
  tobjectex* image = nullptr;
  int32_t bits = 0, width = 0, height = 0;
  int32_t depth = 32;
  int32_t step = 1;
};

// The pixel fetch shared by the palette scan and the rows: R, G, B, A after the depth's rules and
// the quantising step.
inline trgba fetch(const tsource& s, const uint8_t* r8, const tcolor24* r24, const tcolor32* r32, int32_t x) {
  trgba p{0, 0, 0, 255};
  if (s.bits == 8) {
    p = {r8[x], r8[x], r8[x], 255};
  } else if (s.bits == 24) {
    p = {r24[x].r, r24[x].g, r24[x].b, 255};
  } else {
    p = {r32[x].r, r32[x].g, r32[x].b, r32[x].a};
    if (s.depth == 8 && p.a == 0) p.r = p.g = p.b = 0;
    if (s.depth == 24) p.a = 255;
  }
  const int32_t q = s.step;
  if (q >= 2) {
    p.r = uint8_t(q * (p.r / q));
    p.g = uint8_t(q * (p.g / q));
    p.b = uint8_t(q * (p.b / q));
    if (p.a >= 1) {
      p.a = uint8_t(q * (p.a / q));
      if (p.a == 0) p.a = 1;
    }
  }
  return p;
}

inline uint32_t packrgba(trgba p) {
  return uint32_t(p.r) | (uint32_t(p.g) << 8) | (uint32_t(p.b) << 16) | (uint32_t(p.a) << 24);
}

int32_t findentry(const std::vector<uint32_t>& palette, uint32_t v) {
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i] == v) return int32_t(i);
  return -1;
}

bool rowsof(const tsource& s, int32_t y, uint8_t*& r8, tcolor24*& r24, tcolor32*& r32) {
  r8 = nullptr;
  r24 = nullptr;
  r32 = nullptr;
  return img__rowptrs(s.image, y, r8, r24, r32) && r8;
}

// The five filtered forms of one row (none, sub, up, average, Paeth) into cand[0..4].
void filterrow(const uint8_t* raw, const uint8_t* prev, int64_t rowbytes, int32_t bpp, std::vector<uint8_t>* cand) {
  uint8_t* c0 = cand[0].data();
  uint8_t* c1 = cand[1].data();
  uint8_t* c2 = cand[2].data();
  uint8_t* c3 = cand[3].data();
  uint8_t* c4 = cand[4].data();
  const int64_t lead = std::min<int64_t>(bpp, rowbytes);
  for (int64_t i = 0; i < lead; ++i) {
    const int32_t v = raw[i], up = prev[i];
    c0[i] = uint8_t(v);
    c1[i] = uint8_t(v);
    c2[i] = uint8_t(v - up);
    c3[i] = uint8_t(v - (up >> 1));
    c4[i] = uint8_t(v - up);  // Paeth with no left neighbours picks the byte above
  }
  for (int64_t i = lead; i < rowbytes; ++i) {
    const int32_t v = raw[i], left = raw[i - bpp], up = prev[i], upleft = prev[i - bpp];
    c0[i] = uint8_t(v);
    c1[i] = uint8_t(v - left);
    c2[i] = uint8_t(v - up);
    c3[i] = uint8_t(v - ((left + up) >> 1));
    c4[i] = uint8_t(v - png__paeth(left, up, upleft));
  }
}

// Builds the palette, raising the step until the colours fit in 256 entries.
bool buildpalette(tsource& s, std::vector<uint32_t>& palette) {
  for (;;) {
    palette.clear();
    bool fits = true;
    for (int32_t y = 0; y < s.height && fits; ++y) {
      uint8_t* r8;
      tcolor24* r24;
      tcolor32* r32;
      if (!rowsof(s, y, r8, r24, r32)) return false;
      for (int32_t x = 0; x < s.width; ++x) {
        const uint32_t v = packrgba(fetch(s, r8, r24, r32, x));
        if (findentry(palette, v) >= 0) continue;
        if (palette.size() >= 256) {
          fits = false;
          break;
        }
        palette.push_back(v);
      }
    }
    if (fits) return true;
    if (s.step >= 240) return false;  // cannot happen: 240 leaves at most 24 colours
    s.step = std::clamp(s.step > 30 ? s.step + 30 : s.step + 1, 1, 240);
  }
}

bool writepng(tobjectex* image, tstrvar data, int32_t depth, const std::string& options, std::string& error) {
  error = "Task failed";
  if (!data.valid()) return false;
  tsource s;
  s.image = image;
  if (!img__getinfo(image, s.bits, s.width, s.height) || (s.bits != 8 && s.bits != 24 && s.bits != 32)) {
    img__setbytes(data, std::string());
    return false;
  }
  img__setbytes(data, std::string());
  s.depth = (depth == 8 || depth == 24) ? depth : 32;
  if (img__opthas(options, "quality:best")) s.step = 1;
  else if (img__opthas(options, "quality:high")) s.step = 2;
  else if (img__opthas(options, "quality:good")) s.step = 3;
  else if (img__opthas(options, "quality:fair")) s.step = 4;
  else if (img__opthas(options, "quality:low")) s.step = 5;

  std::vector<uint32_t> palette;
  if (s.depth == 8 && !buildpalette(s, palette)) return false;

  std::string out(reinterpret_cast<const char*>(g_signature), 8);
  std::string ihdr;
  addbe32(ihdr, uint32_t(s.width));
  addbe32(ihdr, uint32_t(s.height));
  ihdr.push_back(8);
  ihdr.push_back(static_cast<char>(s.depth == 8 ? 3 : s.depth == 24 ? 2 : 6));
  ihdr.append(3, '\0');
  addchunk(out, "IHDR", ihdr);
  if (s.depth == 8) {
    std::string plte, trns;
    for (uint32_t v : palette) {
      plte.push_back(static_cast<char>(v & 255));
      plte.push_back(static_cast<char>((v >> 8) & 255));
      plte.push_back(static_cast<char>((v >> 16) & 255));
      trns.push_back(static_cast<char>(v >> 24));
    }
    addchunk(out, "PLTE", plte);
    if (s.bits == 32) addchunk(out, "tRNS", trns);
  }

  const int32_t bpp = s.depth == 8 ? 1 : s.depth == 24 ? 3 : 4;
  const int64_t rowbytes = int64_t(s.width) * bpp;
  // The filtered rows go straight into a string of their final size, which is then deflated in place.
  tstr8* stream = str__newsize(0);
  if (!stream) return false;
  if (!stream->setlen((rowbytes + 1) * int64_t(s.height))) {
    obj__freeandnil(stream);
    return false;
  }
  std::vector<uint8_t> rawrow(static_cast<size_t>(rowbytes)), prev(static_cast<size_t>(rowbytes), 0);
  std::vector<uint8_t> cand[5];
  for (auto& v : cand) v.resize(size_t(rowbytes));
  uint8_t* at = stream->pbytes();
  bool ok = true;
  for (int32_t y = 0; y < s.height && ok; ++y) {
    uint8_t* r8;
    tcolor24* r24;
    tcolor32* r32;
    if (!rowsof(s, y, r8, r24, r32)) {
      ok = false;
      break;
    }
    uint8_t* d = rawrow.data();
    if (s.depth == 8) {
      for (int32_t x = 0; x < s.width; ++x)
        d[x] = uint8_t(std::max(0, findentry(palette, packrgba(fetch(s, r8, r24, r32, x)))));
    } else if (s.bits == 24 && s.step < 2) {
      for (int32_t x = 0; x < s.width; ++x, d += bpp) {
        d[0] = r24[x].r;
        d[1] = r24[x].g;
        d[2] = r24[x].b;
        if (bpp == 4) d[3] = 255;
      }
    } else {
      for (int32_t x = 0; x < s.width; ++x, d += bpp) {
        const trgba p = fetch(s, r8, r24, r32, x);
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
        if (bpp == 4) d[3] = p.a;
      }
    }
    filterrow(rawrow.data(), prev.data(), rowbytes, bpp, cand);
    int32_t best = 0;
    int64_t bestscore = png__rowscore(cand[0].data(), rowbytes);
    for (int32_t f = 1; f < 5; ++f) {
      const int64_t sc = png__rowscore(cand[f].data(), rowbytes);
      if (sc < bestscore) {
        bestscore = sc;
        best = f;
      }
    }
    *at++ = uint8_t(best);
    if (rowbytes > 0) std::memcpy(at, cand[best].data(), size_t(rowbytes));
    at += rowbytes;
    prev.swap(rawrow);
  }
  if (!ok || !zip__compress(stream)) {
    obj__freeandnil(stream);
    return false;
  }

  // The compressed stream is written into the caller's string from where it lies, without copies.
  std::string idathead;
  const int64_t idatlen = stream->len64();
  addbe32(idathead, uint32_t(idatlen));
  idathead.append("IDAT", 4);
  uint32_t crc = 0;
  crc__addbuf(crc, idathead.data() + 4, 4);
  crc__addbuf(crc, stream->pbytes(), idatlen);
  std::string tail;
  addbe32(tail, crc);
  addchunk(tail, "IEND", std::string());
  out += idathead;
  tstrbase* dest = data.str();
  ok = dest && img__setbytes(data, out) && dest->addbuf(stream->pbytes(), idatlen) &&
       dest->addbuf(tail.data(), int64_t(tail.size()));
  obj__freeandnil(stream);
  if (!ok) return false;
  error.clear();
  return true;
}

bool readproc(tobjectex* image, tstrvar data, const std::string&, std::string& error) {
  return png__read(image, data, error);
}

}  // namespace

int64_t png__rowscore(const uint8_t* row, int64_t count) {
  int64_t score = 0;
  uint8_t before = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (row[i] != before) score += row[i];
    before = row[i];
  }
  return score;
}

bool png__read(tobjectex* image, tstrvar data, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(data);
  try {
    ok = readpng(image, data, error);
  } catch (...) {
    ok = false;
    if (error.empty()) error = "Task failed";
  }
  if (!ok && error.empty()) error = "Task failed";
  str__release(data);
  return ok;
}

bool png__writedepth(tobjectex* image, tstrvar data, int32_t depth, std::string& options, std::string& error) {
  error = "Task failed";
  bool ok = false;
  str__hold(data);
  try {
    ok = writepng(image, data, depth, options, error);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    error = "Task failed";
    try {
      img__setbytes(data, std::string());
    } catch (...) {
    }
  }
  str__release(data);
  return ok;
}

bool png__writeauto(tobjectex* image, tstrvar data, std::string& options, std::string& error) {
  error = "Task failed";
  try {
    int32_t bits = 0, w = 0, h = 0;
    int32_t depth = 32;
    if (img__getinfo(image, bits, w, h)) {
      depth = bits == 8 ? 8 : bits == 24 ? 24 : 32;
      if (depth == 32) {
        bool any0 = false, any255 = false, partial = false;
        int32_t lo = 0, hi = 0;
        if (img__alphacensus(image, any0, any255, partial, lo, hi) && lo == 255 && hi == 255) depth = 24;
      }
      if (depth <= 24 && img__countcolors(image) < 257) depth = 8;
      if (img__opthas(options, "32bitplus")) depth = std::max(depth, 32);
      else if (img__opthas(options, "24bitplus")) depth = std::max(depth, 24);
    }
    return png__writedepth(image, data, depth, options, error);
  } catch (...) {
    error = "Task failed";
    return false;
  }
}

bool png__writeopt(tobjectex* image, tstrvar data, const std::string& options, std::string& error) {
  std::string o = options;
  return png__writeauto(image, data, o, error);
}

bool png__write(tobjectex* image, tstrvar data, std::string& error) {
  return png__writeopt(image, data, std::string(), error);
}

// ---- Reading in steps ---------------------------------------------------------------------------------

namespace {

// What a reading in steps keeps between its steps.
struct tstepstate {
  std::vector<std::string> blocks;  // the file's bytes; each freed once the inflater has passed it
  std::vector<size_t> pieceblocks;   // the block of each piece of image data
  size_t freed = 0;                  // blocks before this one are freed
  int64_t held = 0;                  // bytes of the blocks not yet freed
  treader rd;
  tidat idat;  // stays where it is made: the inflater keeps its address
  std::vector<tpass> passes;
  int64_t need = 0;
  int32_t bitspp = 0, fbpp = 1, k = 1;
  std::vector<uint8_t> rows, packed;
  uint8_t* cur = nullptr;
  uint8_t* prev = nullptr;
  int64_t row = 0;  // the next row of the file
  bool sized = false;
};

// Frees the blocks of the file the inflater has passed: those before the block of the piece it reads.
void freepassed(tstepstate& s) {
  if (s.idat.next == 0) return;
  const size_t reading = s.pieceblocks[s.idat.next - 1];
  for (; s.freed < reading; ++s.freed) {
    s.held -= int64_t(s.blocks[s.freed].size());
    std::string().swap(s.blocks[s.freed]);
  }
}

}  // namespace

bool tpngsteps::open(const std::string& bytes, int32_t maxside, std::string& error) {
  try {
    return open(std::string(bytes), maxside, error);
  } catch (...) {
    state.reset();
    error = "Out of memory";
    return false;
  }
}

bool tpngsteps::open(std::string&& bytes, int32_t maxside, std::string& error) {
  try {
    std::vector<std::string> blocks(1);
    blocks[0].swap(bytes);
    return open(std::move(blocks), maxside, error);
  } catch (...) {
    state.reset();
    error = "Out of memory";
    return false;
  }
}

bool tpngsteps::open(std::vector<std::string>&& blocks, int32_t maxside, std::string& error) {
  state.reset();
  width = height = outwidth = outheight = 0;
  error = "Task failed";
  try {
    auto s = std::make_shared<tstepstate>();
    s->blocks = std::move(blocks);
    const tblockview b(s->blocks, &s->pieceblocks);
    s->held = int64_t(b.size());
    bool signature = b.size() >= 8;
    for (size_t i = 0; signature && i < 8; ++i) signature = uint8_t(b[i]) == g_signature[i];
    if (!signature) {
      error = "Unknown format";
      return false;
    }
    if (!readlayout(b, s->rd, s->idat, s->passes, s->need, s->bitspp, error)) return false;
    if (s->rd.interlace) {
      error = "Unsupported format";  // seven passes need the whole stream: read whole
      return false;
    }
    if (!s->idat.start()) {
      error = "Out of memory";
      return false;
    }
    s->fbpp = std::max(1, s->bitspp / 8);
    const int32_t limit = std::max(maxside, 1);
    s->k = (std::max(s->rd.width, s->rd.height) + limit - 1) / limit;
    width = s->rd.width;
    height = s->rd.height;
    outwidth = (width + s->k - 1) / s->k;
    outheight = (height + s->k - 1) / s->k;
    const size_t rb = size_t(s->passes[0].rowbytes);
    s->rows.assign(2 * (rb + 1), 0);
    s->cur = s->rows.data();
    s->prev = s->rows.data() + rb + 1;  // the row above, all zero at the top
    s->packed.assign(size_t((int64_t(outwidth) * s->bitspp + 7) / 8) + 8, 0);
    state = std::move(s);
    error.clear();
    return true;
  } catch (...) {
    error = "Out of memory";
    return false;
  }
}

int64_t tpngsteps::held() const { return state ? static_cast<const tstepstate*>(state.get())->held : 0; }

std::vector<std::string> tpngsteps::close() {
  std::vector<std::string> out;
  try {
    if (state) {
      tstepstate& s = *static_cast<tstepstate*>(state.get());
      for (size_t i = s.freed; i < s.blocks.size(); ++i)
        if (!s.blocks[i].empty()) out.push_back(std::move(s.blocks[i]));
    }
  } catch (...) {
  }
  state.reset();
  return out;
}

int32_t tpngsteps::step(tobjectex* image, int64_t untilms, std::string& error) {
  if (!state) {
    error = "Task failed";
    return -1;
  }
  tstepstate& s = *static_cast<tstepstate*>(state.get());
  const auto fail = [&](const char* why) {
    error = why;
    state.reset();
    return -1;
  };
  try {
    int32_t ibits = 0, iw = 0, ih = 0;
    if (!s.sized && !img__setsizeex(image, outwidth, outheight, 0)) return fail("Out of memory");
    s.sized = true;
    if (!img__getinfo(image, ibits, iw, ih) || iw != outwidth || ih != outheight) return fail("Task failed");
    const tpass& ps = s.passes[0];
    tpass out = ps;
    out.cols = outwidth;
    out.rows = outheight;
    out.rowbytes = (int64_t(outwidth) * s.bitspp + 7) / 8;
    int64_t read = 0;
    while (s.row < ps.rows) {
      if (!s.idat.read(s.cur, size_t(ps.rowbytes) + 1) ||
          !png__unfilter(s.cur[0], s.cur + 1, s.prev + 1, ps.rowbytes, s.fbpp))
        return fail("Data corrupt");
      if (s.row % s.k == 0) {
        const uint8_t* src = s.cur + 1;
        if (s.k > 1) {
          pickcolumns(src, s.packed.data(), outwidth, s.k, s.bitspp);
          src = s.packed.data();
        }
        if (!convertany(s.rd, out, src, int32_t(s.row / s.k), image, ibits)) return fail("Task failed");
      }
      std::swap(s.cur, s.prev);
      ++s.row;
      read += ps.rowbytes + 1;
      if (s.row < ps.rows && (read >= slicebytes || (s.row % 8 == 0 && time__ms64() >= untilms))) {
        freepassed(s);
        return 0;
      }
    }
    if (!s.idat.finish()) return fail("Data corrupt");
    setinfo(image, s.rd, s.bitspp);
    state.reset();
    error.clear();
    return 1;
  } catch (...) {
    return fail("Out of memory");
  }
}

bool png__size(const std::string& head, int32_t& width, int32_t& height, bool& interlaced) {
  width = height = 0;
  interlaced = false;
  const std::string_view b(head);
  tchunk c;
  if (!issignature(b) || !readchunk(b, 8, c) || !typeis(b, c.type, "IHDR") || c.length < 13) return false;
  const uint32_t w = be32(b, c.data), h = be32(b, c.data + 4);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  width = int32_t(w);
  height = int32_t(h);
  interlaced = b[c.data + 12] != 0;
  return true;
}

void img__registerpng() {
  img__setreader("PNG", &readproc);
  img__setwriter("png", &png__writeauto);
}

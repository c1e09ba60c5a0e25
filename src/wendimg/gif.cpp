// GIF images: the strip reader and the animated writer.
#include "wendimg/gif.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/areacopy.h"
#include "wendimg/dispatch.h"
#include "wendimg/lzw.h"
#include "wendimg/ops.h"
#include "wendimg/saveoptions.h"
#include "wendroot/str.h"

// ---- Writer state -----------------------------------------------------------------------------------
tgifsupport::tgifsupport() {
  // One-pixel placeholders. setsize gives all three images the real screen size when the header is
  // written, and it refuses to go on if one of them could not be created.
  canvas = img__newraw32(1, 1);
  difference = img__newraw32(1, 1);
  indeximage = img__newraw8(1, 1);
  frames = 1;
  packedpos = -1;
}

// The three images belong to this object alone, which is why the class cannot be copied: two
// owners would free the same images twice.
tgifsupport::~tgifsupport() {
  obj__freeandnil(canvas);
  obj__freeandnil(difference);
  obj__freeandnil(indeximage);
}

// The images are resized in lockstep because gif__writeframe walks the canvas, the difference and
// the index image with the same row and column numbers. If one resize fails, the result is false
// and the sizes may differ, so no frame should follow.
bool tgifsupport::setsize(int32_t w, int32_t h) {
  if (!canvas || !difference || !indeximage) return false;
  return canvas->setformat(32, w, h) && difference->setformat(32, w, h) && indeximage->setformat(8, w, h);
}

// Zeroing the whole table matters as well as the count: the frame writer emits 2, 16 or 256
// entries, and those past palcount must not carry colours of an earlier frame or an earlier, finer
// attempt.
void tgifsupport::clearpalette() {
  palcount = 0;
  std::memset(palette, 0, sizeof(palette));
}

// Each pass of the loop rebuilds the palette and the indices from nothing with a coarser step q,
// and the first pass that needs no more than 256 entries wins. With q = 1 colours are kept
// exactly. The image must be 32 bits and no larger than the index image, which setsize has sized
// before.
bool tgifsupport::palettize(tobjectex* image, bool transparent) {
  try {
    int32_t bits, w, h;
    if (!img__getinfo(image, bits, w, h) || bits != 32 || !indeximage) return false;
    if (w > indeximage->width || h > indeximage->height) return false;
    trows32 rows;
    if (!img__rows32(image, rows)) return false;
    std::unordered_map<uint32_t, uint8_t> lookup;
    int32_t q = 1;
    while (true) {
      clearpalette();
      lookup.clear();
      // With transparency, index 0 is set aside for see-through pixels and real colours start at
      // 1, so 255 of them fit. The control block written by gif__writeframe names index 0 as the
      // transparent one and depends on this.
      const int32_t firstentry = transparent ? 1 : 0;
      palcount = firstentry;
      bool fits = true;
      for (int32_t y = 0; y < h && fits; ++y) {
        const tcolor32* row = rows[y];
        uint8_t* out = indeximage->rows8[y];
        for (int32_t x = 0; x < w; ++x) {
          const tcolor32 p = row[x];
          if (transparent && p.a < 255) {
            out[x] = 0;
            continue;
          }
          // Integer division rounds each channel down to a multiple of q. With q = 7 a value of
          // 100 becomes 7 * 14 = 98, and so do 98 to 104, which is how neighbouring colours merge
          // into one entry.
          const uint8_t r = static_cast<uint8_t>(q * (p.r / q));
          const uint8_t g = static_cast<uint8_t>(q * (p.g / q));
          const uint8_t b = static_cast<uint8_t>(q * (p.b / q));
          const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
          auto it = lookup.find(key);
          if (it != lookup.end()) {
            out[x] = it->second;
            continue;
          }
          // A new colour with the table full ends this pass. The half-filled indices do no harm,
          // since the next pass overwrites them from the first row.
          if (palcount >= 256) {
            fits = false;
            break;
          }
          palette[palcount][0] = b;
          palette[palcount][1] = g;
          palette[palcount][2] = r;
          lookup.emplace(key, static_cast<uint8_t>(palcount));
          out[x] = static_cast<uint8_t>(palcount);
          ++palcount;
        }
      }
      if (fits) return true;
      if (q >= 240) return false;
      // The step grows by 1 up to 31, then by 10 (41, 51 and so on) and stops at 240. At 240 a
      // channel can only be 0 or 240, which leaves at most 8 colours, so the search ends with a
      // palette that fits.
      q = std::min(q > 30 ? q + 10 : q + 1, 240);
    }
  } catch (...) {
    return false;
  }
}

// ---- Reader -----------------------------------------------------------------------------------------
namespace {

// GIF stores its 16-bit numbers low byte first: the bytes 0x40 0x01 give 320.
inline uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// The most pixels one byte of a stream can stand for.
constexpr int64_t kpixelsperbyte = 4096;

// Decoded indices of one frame beyond this many are treated as damage.
constexpr int64_t maxframepixels = img__maxbytes;

// Image descriptors from position p on, walking the blocks as the reader does (at most limit). The
// strip is sized for them at once rather than grown while the frames are read.
int32_t countframes(const uint8_t* d, int64_t len, int64_t p, int32_t limit) {
  int32_t count = 0;
  // Sub-blocks are a length byte followed by that many bytes, and a zero length ends the chain. A
  // length that reaches past the end moves p beyond len, which ends this loop and the outer one.
  auto skipblocks = [&]() {
    while (p < len) {
      const uint8_t sz = d[p++];
      if (sz == 0) break;
      p += sz;
    }
  };
  while (p < len && count < limit) {
    const uint8_t block = d[p];
    if (block == 0x3B) break;
    if (block == 0) {
      ++p;
    } else if (block == 0x21) {
      if (p + 1 >= len) break;
      p += 2;
      skipblocks();
    } else if (block == 0x2C) {
      if (p + 10 > len) break;
      const uint8_t iflags = d[p + 9];
      p += 10;
      // Bit 0x80 announces a local colour table of 2 << n entries with 3 bytes each: n = 7 gives
      // 256 entries or 768 bytes. A table cut off by the end of the data moves p to len at most.
      if (iflags & 0x80) p += std::min<int64_t>(int64_t(2 << (iflags & 7)) * 3, len - p);
      // The frame is counted before its pixel data is looked at, so a stream that ends right here
      // can give one more than the reader lays down. The reader trims the strip to its own count
      // at the end.
      ++count;
      if (p >= len) break;
      ++p;  // the code size
      skipblocks();
    } else {
      break;
    }
  }
  return count;
}

// Walks the blocks once and composes each frame into its own cell of a horizontal strip. A cell
// starts as a copy of the one before, altered by the previous frame's disposal, and then takes the
// new frame. Damage after the screen header mostly just ends the walk, and the cells finished so
// far are kept as the result.
bool readgif(trawimage* img, int32_t bits, const uint8_t* d, int64_t len, std::string& error) {
  error = "Task failed";
  if (len < 6) return false;
  if (upper(d[0]) != 'G' || upper(d[1]) != 'I' || upper(d[2]) != 'F') {
    error = "Unknown format";
    return false;
  }
  error = "Data corrupt";
  const bool v87 = d[3] == '8' && d[4] == '7' && upper(d[5]) == 'A';
  const bool v89 = d[3] == '8' && d[4] == '9' && upper(d[5]) == 'A';
  // 13 bytes are the 6-byte signature and the 7-byte screen descriptor, so the reads at offsets 6
  // to 10 below stay inside the data.
  if (!(v87 || v89) || len < 13) return false;
  // A screen side of 0 is taken as 1, which keeps the later divisions by the cell size away from
  // zero.
  const int32_t W = std::max<int32_t>(1, word(d + 6));
  const int32_t H = std::max<int32_t>(1, word(d + 8));
  const uint8_t sflags = d[10];
  if (!img__sizeallowed(W, H, bits)) {
    error = "Out of memory";
    return false;
  }
  // A screen the stream could never paint is damage (a 12-bit code stands for at most 4,096 pixels).
  if (!img__inputcanfill(W, H, len, kpixelsperbyte)) return false;
  uint8_t global[256][3] = {};
  uint8_t local[256][3];
  int64_t p = 13;
  int32_t globalcount = 0;
  if (sflags & 0x80) {
    globalcount = 2 << (sflags & 7);
    // A global table that is cut off fails the whole file, unlike a local table further down,
    // which is filled up with black.
    if (p + int64_t(globalcount) * 3 > len) return false;
    std::memcpy(global, d + p, size_t(globalcount) * 3);
    p += int64_t(globalcount) * 3;
  }
  const int32_t bpx = bits / 8;
  // Cells that fit within the byte cap (the side cap is for one picture, not the strip); a stream
  // with more frames than that cannot be held and fails.
  const int32_t maxcells = static_cast<int32_t>(std::max<int64_t>(1, img__maxbytes / (int64_t(W) * H * bpx)));
  int32_t capacity = 0;  // cells the strip holds now
  int32_t n = 0;
  int32_t disposal = 0, prevdisposal = 0, transindex = -1;
  bool transparent = false;
  int64_t totaldelay = 0;
  int32_t pl = 0, pt = 0, pr = -1, pb = -1;  // previous frame's rectangle on the screen
  std::vector<uint8_t> indices;
  // One allocation for every frame the stream holds; should that fail, the strip grows as it goes.
  const int32_t expected = countframes(d, len, p, maxcells + 1);
  if (expected > maxcells) {
    error = "Out of memory";
    return false;
  }
  // Failure here is not final: capacity stays 0 and the strip is widened while the frames are
  // read.
  if (expected >= 1 && img->setformat(bits, W * expected, H)) capacity = expected;
  // "Restore previous": the part of the canvas a frame covers, as it was before the frame was laid.
  std::vector<uint8_t> saved;

  while (p < len) {
    const uint8_t block = d[p];
    if (block == 0x3B) break;
    if (block == 0) {
      ++p;
      continue;
    }
    if (block == 0x21) {
      if (p + 1 >= len) break;
      const uint8_t label = d[p + 1];
      p += 2;
      std::string data;
      while (p < len) {
        const uint8_t sz = d[p++];
        if (sz == 0) break;
        const int64_t take = std::min<int64_t>(sz, len - p);
        // Only the graphic control block (0xF9) is collected, and only its beginning. Comments,
        // application blocks and other extensions are stepped over by the same loop.
        if (label == 0xF9 && data.size() < 16) data.append(reinterpret_cast<const char*>(d + p), size_t(take));
        p += take;
      }
      if (label == 0xF9 && data.size() >= 4) {
        const uint8_t packed = static_cast<uint8_t>(data[0]);
        // The packed byte holds the disposal in bits 2 to 4 and the transparency flag in bit 0.
        // For example 9 is binary 1001: disposal 2 with a transparent index, which is the fourth
        // data byte.
        disposal = (packed >> 2) & 7;
        if (packed & 1) {
          transindex = static_cast<uint8_t>(data[3]);
          transparent = true;
        } else {
          transindex = -1;
        }
        // The delay counts hundredths of a second and is read as a signed number, so values above
        // 32767 turn negative and add nothing to the total.
        const int16_t delay = static_cast<int16_t>(static_cast<uint8_t>(data[1]) | (static_cast<uint8_t>(data[2]) << 8));
        if (delay > 0) totaldelay += delay;
      }
      continue;
    }
    if (block != 0x2C) break;
    if (p + 10 > len) break;
    const int32_t left = word(d + p + 1), top = word(d + p + 3);
    const int32_t fw = word(d + p + 5), fh = word(d + p + 7);
    const uint8_t iflags = d[p + 9];
    p += 10;
    const uint8_t(*table)[3] = global;
    if (iflags & 0x80) {
      const int32_t count = 2 << (iflags & 7);
      std::memset(local, 0, sizeof(local));
      // A short local table is tolerated. The bytes present are copied and the remaining entries
      // stay black from the memset, so an index can still look up any of the 256 entries.
      const int64_t take = std::min<int64_t>(int64_t(count) * 3, len - p);
      std::memcpy(local, d + p, size_t(take));
      p += take;
      table = local;
    }
    // Only rows that can reach the screen are decoded (all of them when interlaced, where the passes
    // mix the rows); the rest of the stream is skipped.
    const bool interlaced = (iflags & 0x40) != 0;
    // For a screen 100 high, a frame of 50 rows placed at row 90 needs only 10 rows decoded. A
    // frame that starts below the screen gives 0 and its data is skipped.
    const int64_t rows = interlaced ? fh : std::clamp<int64_t>(int64_t(H) - top, 0, fh);
    const int64_t framepixels = std::min<int64_t>(int64_t(fw) * rows, maxframepixels);
    indices.clear();
    if (p >= len) break;
    if (framepixels > 0) {
      gif__lzwdecodeto(d, len, p, framepixels, indices);
    } else {
      int64_t q = p + 1;  // past the code-size byte, then every sub-block
      while (q < len) {
        const uint8_t sz = d[q++];
        if (sz == 0) break;
        q += sz;
      }
      p = std::min(q, len);
    }

    // Room for cell n + 1: the strip grows several cells at a time; its final width is set at the end.
    // A frame that does not fit is a failure, never a shorter animation reported as whole.
    if (n + 1 > capacity) {
      // Growing by at least 5 cells, or by half when that is more, keeps the number of
      // reallocations low: 20 full cells grow to 30. Earlier cells must survive the widening,
      // because the next cell is copied from the one before it.
      const int32_t want = std::min(maxcells, std::max(n + 5, capacity + capacity / 2));
      if (n + 1 > want || !img->setformat(bits, W * want, H)) {
        error = "Out of memory";
        return false;
      }
      capacity = want;
    }
    ++n;
    // Prepare the cell from the previous one according to the previous frame's disposal.
    const int64_t cellbytes = int64_t(W) * bpx;
    // n already counts this frame, so its cell has index n - 1. The offset is in bytes from the
    // start of a strip row.
    const int64_t cellstart = int64_t(n - 1) * cellbytes;
    for (int32_t y = 0; y < H; ++y) {
      uint8_t* row = img->rows8[y];
      uint8_t* cell = row + cellstart;
      // The first cell starts as zeros: black, and fully transparent at 32 bits. Disposal values
      // of 4 and above start over in the same way. Values 0 and 1 keep the previous picture, 2
      // blanks the rectangle of the previous frame and 3 puts back what lay under it.
      if (n == 1 || prevdisposal >= 4) {
        std::memset(cell, 0, size_t(cellbytes));
      } else {
        std::memcpy(cell, cell - cellbytes, size_t(cellbytes));
        // The test pl <= pr leaves out a frame that lay wholly to the right of the screen. Its
        // width would come out as zero or less and turn into a huge size in the memset.
        if (prevdisposal == 2 && y >= pt && y <= pb && pl <= pr)
          std::memset(cell + int64_t(pl) * bpx, 0, size_t(int64_t(pr - pl + 1) * bpx));
        if (prevdisposal == 3 && y >= pt && y <= pb && pl <= pr)
          std::memcpy(cell + int64_t(pl) * bpx, saved.data() + int64_t(y - pt) * (pr - pl + 1) * bpx,
                      size_t(int64_t(pr - pl + 1) * bpx));
      }
    }
    // This frame's rectangle on the screen.
    const int32_t cl = left, ct = top;
    // The rectangle is inclusive and clipped to the screen: left 90 and width 20 on a screen of
    // 100 give columns 90 to 99. For a frame starting beyond the edge, cr ends up below cl, which
    // marks it as empty.
    const int32_t cr = std::min(left + std::max(fw, 1) - 1, W - 1);
    const int32_t cb = std::min(top + std::max(fh, 1) - 1, H - 1);
    // The copy has to be taken now, after the cell was prepared and before the frame is drawn on
    // it. The rows are packed without gaps, with the same width the restoring code computes from
    // pl and pr for the next cell.
    if (disposal == 3) {
      saved.clear();
      if (cl <= cr && ct <= cb) {
        const int64_t span = int64_t(cr - cl + 1) * bpx;
        saved.resize(size_t(span * (cb - ct + 1)));
        for (int32_t y = ct; y <= cb; ++y)
          std::memcpy(saved.data() + int64_t(y - ct) * span, img->rows8[y] + cellstart + int64_t(cl) * bpx, size_t(span));
      }
    }
    // Lay the frame over the cell, clipped to the screen.
    const int64_t got = static_cast<int64_t>(indices.size());
    if (fw > 0) {
      // k counts rows in stream order, and interlaced frames map it to the real row. The loop ends
      // with the decoded data, so a truncated frame paints what it has, its last row possibly in
      // part.
      for (int64_t k = 0; k * fw < got; ++k) {
        const int32_t j = interlaced ? gif__interlacerow(static_cast<int32_t>(k), fh) : static_cast<int32_t>(k);
        if (j < 0) break;
        const int64_t y = int64_t(top) + j;
        if (y >= H) continue;
        uint8_t* row = img->rows8[y] + cellstart;
        const uint8_t* src = indices.data() + k * fw;
        const int64_t cnt = std::min<int64_t>(fw, got - k * fw);
        // Becomes zero or negative for a frame that starts right of the screen, and then the pixel
        // loop does not run.
        const int64_t visible = std::min<int64_t>(cnt, int64_t(W) - left);
        for (int64_t i = 0; i < visible; ++i) {
          const uint8_t idx = src[i];
          // transindex is -1 when there is no transparent colour and never equals an index of 0 to
          // 255. Skipped pixels keep what the cell inherited from the previous one.
          if (idx == transindex) continue;
          const uint8_t* c = table[idx];
          uint8_t* px = row + (left + i) * bpx;
          if (bits == 32) {
            // Tables hold red, green, blue while image rows hold blue, green, red. A painted pixel
            // is fully opaque, and an 8-bit image takes the brightest of the three channels.
            px[0] = c[2], px[1] = c[1], px[2] = c[0], px[3] = 255;
          } else if (bits == 24) {
            px[0] = c[2], px[1] = c[1], px[2] = c[0];
          } else {
            px[0] = std::max({c[0], c[1], c[2]});
          }
        }
      }
    }
    // These describe the frame just laid and are used when the next cell is prepared, so they must
    // change only after the current cell is finished.
    pl = cl;
    pt = ct;
    pr = cr;
    pb = cb;
    prevdisposal = disposal;
  }

  if (n >= 1) {
    // Cuts the strip to the cells really used, since it may have been sized for more.
    if (!img->setformat(bits, W * n, H)) return false;
  } else {
    if (!img->setformat(bits, W, H)) return false;
    for (int32_t y = 0; y < H; ++y) std::memset(img->rows8[y], 0, size_t(int64_t(W) * bpx));
  }
  int64_t delay;
  if (n >= 1) {
    // One delay serves the whole strip: the average in hundredths, turned into milliseconds.
    // Delays of 10 and 15 give 25 / 2 = 12 and so 120 ms. An average below one hundredth gives 0
    // and is replaced by 100 ms.
    delay = totaldelay / n * 10;
    if (delay <= 0) delay = 100;
  } else {
    delay = std::max<int64_t>(totaldelay, 1);
  }
  tanimationinformation& ai = img->ai;
  ai.format = "GIF";
  ai.delay = static_cast<int32_t>(std::min<int64_t>(delay, 0x7FFFFFFF));
  ai.count = std::max(n, 1);
  ai.cellwidth = static_cast<uint32_t>(W);
  ai.cellheight = static_cast<uint32_t>(H);
  ai.transparent = transparent ? 1 : 0;
  // Judged from the global table alone. A file without one, or with more than 16 entries, reports
  // 8.
  ai.bpp = globalcount == 2 ? 2 : (globalcount >= 4 && globalcount <= 16) ? 4 : 8;
  error.clear();
  return true;
}

}  // namespace

bool gif__read(tobjectex* image, tstrvar buffer, std::string& error) {
  error = "Task failed";
  bool ok = false;
  trawimage* work = nullptr;
  const bool held = str__hold(buffer);
  try {
    int32_t bits, w, h;
    tstrbase* s = buffer.str();
    if (held && s && img__getinfo(image, bits, w, h) && (bits == 8 || bits == 24 || bits == 32)) {
      trawimage* target = dynamic_cast<trawimage*>(image);
      if (!target) {
        // The decoder writes through rows8 and setformat, which it has only on a trawimage. Other
        // image classes get a raw work image of the same depth, and the result is copied into them
        // together with its animation record.
        work = img__newraw(bits, w, h);
        target = work;
      }
      if (target) {
        std::string copy;
        const uint8_t* data;
        int64_t len = s->len64();
        if (s->strkind() == 8) {
          data = static_cast<tstr8*>(s)->pbytes();
        } else {
          // Only string kind 8 offers its bytes as one block. Other kinds are copied into a local
          // string that must live until the decoder returns.
          copy = s->text();
          data = reinterpret_cast<const uint8_t*>(copy.data());
          len = static_cast<int64_t>(copy.size());
        }
        static const uint8_t none = 0;
        if (!data) data = &none;
        ok = readgif(target, bits, data, len, error);
        if (ok && work) {
          ok = img__copyinto(work, image);
          if (ok) img__animinfocopy(work->ai, img__animinfo(image));
          else error = "Out of memory";
        }
      }
    }
  } catch (...) {
    ok = false;
    // The decoder clears the error on success, so an exception thrown while copying the result
    // would otherwise fail without a text.
    if (error.empty()) error = "Task failed";
  }
  obj__freeandnil(work);
  str__release(buffer);
  if (ok) error.clear();
  return ok;
}

bool gif__readproc(tobjectex* image, tstrvar buffer, const std::string&, std::string& error) {
  return gif__read(image, buffer, error);
}

// ---- Writer -----------------------------------------------------------------------------------------
namespace {
void addword(std::string& s, int32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
}  // namespace

bool gif__writeheader(tgifsupport& support, tstrvar buffer, int32_t width, int32_t height, bool loop) {
  bool ok = false;
  const bool held = str__hold(buffer);
  try {
    tstrbase* s = buffer.str();
    if (held && s) {
      s->clear();
      // The file stores both sides as 16-bit numbers, which sets the upper limit. The support
      // object gets the clamped values, so the frames agree with the header.
      width = std::clamp(width, 1, 65535);
      height = std::clamp(height, 1, 65535);
      support.width = width;
      support.height = height;
      // Starts a new file: the first frame then clears the canvas, and no earlier control block is
      // left to patch.
      support.frames = 0;
      support.packedpos = -1;
      std::string out = "GIF89a";
      addword(out, width);
      addword(out, height);
      out.append(3, '\0');
      if (loop) {
        // An application block with 3 bytes of data: the 1 and a 16-bit repeat count. The three
        // zeros that follow are that count, where 0 means endless, and the block terminator.
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        out.append(3, '\0');
      }
      ok = s->addbuf(out.data(), static_cast<int64_t>(out.size())) && support.setsize(width, height);
    }
  } catch (...) {
    ok = false;
  }
  str__release(buffer);
  return ok;
}

// Compares the frame with the canvas, which holds the picture shown so far, and writes just the
// changed pixels over a transparent ground. When a pixel has to become transparent again, the full
// canvas is written instead. gif__writeheader must have run on the same support object and buffer.
bool gif__writeframe(tgifsupport& support, tstrvar buffer, tobjectex* frame, int32_t delayms) {
  bool ok = false;
  const bool held = str__hold(buffer);
  try {
    tstrbase* s = buffer.str();
    int32_t fb, fw, fh;
    if (held && s && s->len64() > 11 && img__getinfo(frame, fb, fw, fh) && support.canvas && support.difference) {
      ++support.frames;
      // Milliseconds become hundredths of a second, so 125 gives 12. The upper limit keeps the
      // value positive for a reader that takes it as a signed 16-bit number, as the one above
      // does.
      const int32_t delay = std::clamp(delayms / 10, 0, 32767);
      const int32_t w = support.width, h = support.height;
      if (support.frames == 1) img__fillrgba(support.canvas, 0, 0, 0, 0);
      img__fillrgba(support.difference, 0, 0, 0, 0);
      bool cleared = false;
      const int32_t cw = std::min(w, fw), ch = std::min(h, fh);
      for (int32_t y = 0; y < ch; ++y) {
        uint8_t* r8;
        tcolor24* r24;
        tcolor32* r32;
        if (!img__rowptrs(frame, y, r8, r24, r32)) continue;
        tcolor32* canvas = support.canvas->rows32[y];
        tcolor32* diff = support.difference->rows32[y];
        for (int32_t x = 0; x < cw; ++x) {
          tcolor32 pxl;
          if (fb == 8) {
            pxl.b = pxl.g = pxl.r = r8[x];
            pxl.a = 255;
          } else if (fb == 24) {
            pxl.b = r24[x].b, pxl.g = r24[x].g, pxl.r = r24[x].r, pxl.a = 255;
          } else {
            pxl = r32[x];
            // GIF pixels are either visible or not, so anything short of full opacity counts as
            // transparent.
            if (pxl.a < 255) pxl.a = 0;
          }
          const tcolor32 c = canvas[x];
          bool changed;
          // An opaque canvas pixel turns transparent. Painting cannot undo a pixel in GIF, so the
          // flag selects the other way of writing the frame.
          if (pxl.a < c.a) {
            cleared = true;
            changed = true;
          } else {
            changed = !(c.a >= pxl.a && c.r == pxl.r && c.g == pxl.g && c.b == pxl.b);
          }
          if (changed) {
            canvas[x] = pxl;
            diff[x] = pxl;
          }
        }
      }
      tobjectex* picture = cleared ? static_cast<tobjectex*>(support.canvas) : support.difference;
      // Pixels turn transparent: the earlier frame must be removed before this one is shown.
      if (cleared && support.packedpos >= 0 && support.packedpos < s->len64()) {
        // Disposal sits in bits 2 to 4, so 4 and 5 mean keep the picture while 8 and 9 mean clear
        // it, with the transparency bit unchanged. Every frame spans the whole screen, so clearing
        // the previous one wipes everything and the full canvas can be drawn afresh.
        const uint8_t old = s->getbyte(support.packedpos);
        if (old == 4) s->setbyte(8, support.packedpos);
        else if (old == 5) s->setbyte(9, support.packedpos);
      }
      int32_t lo = 255, hi = 255;
      img__alpharange(picture, lo, hi);
      const bool transparent = lo < 255;
      std::string out;
      const uint8_t packed = static_cast<uint8_t>(4 + (transparent ? 1 : 0));
      out.append("\x21\xF9\x04", 3);
      // The control block starts at the present end of the buffer and its packed byte follows
      // three bytes later. This holds because the whole frame is appended in one piece below.
      support.packedpos = s->len64() + 3;
      support.packed = packed;
      out.push_back(static_cast<char>(packed));
      addword(out, delay);
      // The first zero is the transparent index, matching the entry palettize reserves, and the
      // second ends the block.
      out.append(2, '\0');
      out.push_back('\x2C');
      addword(out, 0);
      addword(out, 0);
      addword(out, w);
      addword(out, h);
      if (support.palettize(picture, transparent)) {
        int32_t count;
        uint8_t flags;
        // The low three bits n of the flags declare 2 << n table entries: 0 gives 2, 3 gives 16
        // and 7 gives 256. A palette of 5 colours is therefore written as 16 entries, the unused
        // ones black.
        if (support.palcount < 3) count = 2, flags = 0xB0;
        else if (support.palcount <= 16) count = 16, flags = 0xB3;
        else count = 256, flags = 0xB7;
        out.push_back(static_cast<char>(flags));
        for (int32_t i = 0; i < count; ++i) {
          out.push_back(static_cast<char>(support.palette[i][2]));
          out.push_back(static_cast<char>(support.palette[i][1]));
          out.push_back(static_cast<char>(support.palette[i][0]));
        }
        std::vector<uint8_t> idx(size_t(int64_t(w) * h));
        // The encoder takes one unbroken run of w * h indices, so the rows are packed together
        // first.
        for (int32_t y = 0; y < h; ++y) std::memcpy(idx.data() + int64_t(y) * w, support.indeximage->rows8[y], size_t(w));
        if (gif__lzwencodebytes(idx.data(), static_cast<int64_t>(idx.size()), out))
          ok = s->addbuf(out.data(), static_cast<int64_t>(out.size()));
      }
    }
  } catch (...) {
    ok = false;
  }
  str__release(buffer);
  return ok;
}

bool gif__writetrailer(tstrvar buffer) {
  bool ok = false;
  const bool held = str__hold(buffer);
  try {
    tstrbase* s = buffer.str();
    if (held && s && s->len64() > 11) ok = s->addbyte(0x3B);
  } catch (...) {
    ok = false;
  }
  str__release(buffer);
  return ok;
}

bool gif__write(tobjectex* image, tstrvar buffer, std::string& options, std::string& error) {
  error = "Task failed";
  bool ok = false;
  trawimage* work = nullptr;
  const bool held = str__hold(buffer);
  try {
    int32_t bits, iw, ih;
    if (held && buffer.str() && img__getinfo(image, bits, iw, ih)) {
      int32_t delay, count, cw, h;
      img__animsummary(image, delay, count, cw, h);
      count = std::max(count, 1);
      // The cell width is worked out anew from the image: a strip 100 wide with 3 cells gives 33,
      // and the last column is left out.
      cw = std::max(iw / count, 1);
      h = ih;
      delay = std::max(delay, 0);
      if (img__opthas(options, "delay")) delay = std::max(img__optintvalue(options, "delay", 0, 500), 0);
      bool loop = true;
      img__optbool(options, "loop", 0, true, loop);
      const bool haskey = img__opthas(options, "transparentcolor");
      const int32_t key = haskey ? img__optintvalue(options, "transparentcolor", 0, 0) : 0;
      tgifsupport support;
      work = img__newraw32(cw, h);
      if (!work || work->width != cw || work->height != h) error = "Out of memory";
      else if (gif__writeheader(support, buffer, cw, h, loop)) {
        ok = true;
        tarea full;
        img__fullarea(work, full);
        for (int32_t c = 0; c < count && ok; ++c) {
          // The work image is reused for each cell and must start empty, or pixels of the previous
          // cell could show through transparent parts of this one.
          img__fillrgba(work, 0, 0, 0, 0);
          const tarea src = area__make(c * cw, 0, c * cw + cw - 1, h - 1);
          img__draw(full, src, 0, 0, cw, h, image, work);
          if (haskey) {
            // With a colour key the source's own alpha is dropped: everything becomes opaque, then
            // the pixels of the key colour are cleared.
            img__alphafill(work, 255);
            img__clearkeyalpha(work, key);
          } else if (bits == 32) {
            // Soft edges have to be settled as visible or transparent here, because
            // gif__writeframe would drop every pixel with an alpha below 255.
            img__alphathreshold(work, 127);
          }
          ok = gif__writeframe(support, buffer, work, delay);
        }
        if (ok) ok = gif__writetrailer(buffer);
      }
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(work);
  // A failed write leaves no partial file behind.
  if (!ok && held && buffer.str()) {
    try {
      buffer.str()->clear();
    } catch (...) {
    }
  }
  str__release(buffer);
  if (ok) error.clear();
  return ok;
}

void img__registergif() {
  img__setreader("GIF", gif__readproc);
  img__setwriter("gif", gif__write);
}

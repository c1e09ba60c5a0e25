// GIF LZW coder: a decoder working over the sub-blocks in place and an encoder with its own open
// hash table.
#include "wendimg/lzw.h"

#include <cstring>

#include "wendroot/str.h"

// ---- Hash table -------------------------------------------------------------------------------------
void thashtable::create() {
  tobjectex::create();
  clear();
}

// Filling with 0xFF sets the upper 20 bits of each cell, which is exactly what isempty tests for.
void thashtable::clear() { std::memset(table, 0xFF, sizeof(table)); }

namespace {
// A real key must never be all ones in its 20 bits. The encoder keeps to this because its highest
// stored code is 4094, so no prefix reaches 4095.
constexpr uint32_t emptymask = 0xFFFFF000u;
inline bool isempty(uint32_t cell) { return (cell & emptymask) == emptymask; }
inline int32_t homecell(uint32_t key) { return static_cast<int32_t>((key ^ (key >> 4)) % thashtable::cells); }
// Step for colliding keys. Subtracting cells - home and wrapping equals adding home, so home 3
// probes cells 3, 6, 9 and so on. Home 0 would never move, hence the 1. As 8009 is prime, each
// step length reaches the whole table.
inline int32_t displacement(int32_t home) { return home == 0 ? 1 : thashtable::cells - home; }
}  // namespace

// Does not look for an existing entry: a key added twice takes a second cell further along the
// same probe path, and find keeps answering with the first. Callers look the key up beforehand.
void thashtable::add(uint32_t key, int32_t code) {
  int32_t i = homecell(key);
  const int32_t disp = displacement(i);
  // The encoder never stores more than 3,837 keys, so an empty cell is always found; the bound only
  // guards against a misuse filling the table.
  for (int32_t probes = 0; probes <= cells; ++probes) {
    if (isempty(table[i])) {
      table[i] = (key << 12) | (static_cast<uint32_t>(code) & 4095u);
      return;
    }
    i -= disp;
    if (i < 0) i += cells;
  }
}

// Walks the same path as add, so the first empty cell proves the key absent. This holds because
// entries are never removed singly, only all together by clear.
int32_t thashtable::find(uint32_t key) const {
  int32_t i = homecell(key);
  const int32_t disp = displacement(i);
  const uint32_t want = key << 12;
  for (int32_t probes = 0; probes <= cells + 10; ++probes) {
    const uint32_t cell = table[i];
    if (isempty(cell)) return -1;
    if ((cell & emptymask) == want) return static_cast<int32_t>(cell & 4095u);
    i -= disp;
    if (i < 0) i += cells;
  }
  return -1;
}

// ---- Decoder ----------------------------------------------------------------------------------------
namespace {

// Reads codes LSB first from the sub-blocks starting at a length byte.
struct tcodereader {
  const uint8_t* data;
  int64_t length;
  int64_t pos;         // next byte to read (a length byte when left == 0)
  int32_t left = 0;    // bytes left in the current sub-block
  bool ended = false;  // the terminator (or the end of data) was met
  // Bits read but not yet consumed, lowest first; bits counts them. With codes of at most 12 bits
  // it holds no more than 19 bits, well inside 32.
  uint32_t acc = 0;
  int32_t bits = 0;

  // Delivers the next payload byte, stepping over length bytes as sub-blocks run out. Once ended
  // is set, it keeps failing without moving pos.
  bool nextbyte(uint8_t& b) {
    while (left == 0) {
      if (ended) return false;
      if (pos >= length) {
        ended = true;
        return false;
      }
      left = data[pos++];
      if (left == 0) {
        ended = true;
        return false;
      }
    }
    // A sub-block may announce more bytes than the data holds; left is dropped so that the
    // remainder is not counted again.
    if (pos >= length) {
      ended = true;
      left = 0;
      return false;
    }
    b = data[pos++];
    --left;
    return true;
  }
  // A code may straddle two bytes or two sub-blocks, since nextbyte hides the block borders. On
  // failure the code is left unset.
  bool read(int32_t width, int32_t& code) {
    while (bits < width) {
      uint8_t b;
      if (!nextbyte(b)) return false;
      acc |= static_cast<uint32_t>(b) << bits;
      bits += 8;
    }
    code = static_cast<int32_t>(acc & ((1u << width) - 1));
    acc >>= width;
    bits -= width;
    return true;
  }
  // Moves past the rest of the sub-blocks and their terminator.
  void skiprest() {
    // When ended is set, pos already stands past the terminator or at the end of the data, and
    // walking on would swallow bytes that follow the image.
    if (!ended) {
      pos += left;
      left = 0;
      while (pos < length) {
        const uint8_t n = data[pos++];
        if (n == 0) break;
        pos += n;
      }
    }
    // A skipped length can carry pos beyond the data, so it is pulled back to the end.
    if (pos > length) pos = length;
  }
};

}  // namespace

bool gif__lzwdecodeto(const uint8_t* data, int64_t length, int64_t& pos, int64_t maxout, std::vector<uint8_t>& out) {
  try {
    if (!data || pos < 0 || pos >= length) return false;
    const int32_t m = data[pos++];
    tcodereader rd{data, length, pos};
    bool whole = false;
    // Code sizes outside 1..11 cannot describe a table of 4,096 entries: damage.
    if (m >= 1 && m <= 11 && maxout > 0) {
      // Entry c stands for the string of prefix[c] followed by the byte suffix[c]. Following
      // prefixes yields a string last byte first, so stack reverses it; its extra place is for the
      // byte pushed when a code is not yet in the table.
      uint16_t prefix[4096];
      uint8_t suffix[4096];
      uint8_t stack[4097];
      const int32_t clear = 1 << m;
      const int32_t endcode = clear + 1;
      int32_t next = clear + 2;
      int32_t width = m + 1;
      int32_t limit = 1 << width;
      int32_t prev = -1;
      uint8_t first = 0;
      for (int32_t i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<uint8_t>(i);
      }
      int64_t produced = 0;
      while (true) {
        int32_t code;
        if (!rd.read(width, code)) break;  // cut short
        if (code == clear) {
          // Old table entries need no wiping: codes above next are rejected, so stale ones cannot
          // be reached until they are overwritten.
          next = clear + 2;
          width = m + 1;
          limit = 1 << width;
          prev = -1;
          continue;
        }
        if (code == endcode) {
          whole = true;
          break;
        }
        if (prev < 0) {
          if (code >= clear) break;  // a first code must be a byte
          first = static_cast<uint8_t>(code);
          out.push_back(first);
          prev = code;
          if (++produced >= maxout) {
            whole = true;
            break;
          }
          continue;
        }
        if (code > next || (code == next && next >= 4096)) break;  // undefined code
        int32_t sp = 0;
        int32_t c = code;
        // The code names the entry about to be defined, which must be the previous string plus its
        // own first byte. With code size 8, code 65 followed by 258 pushes 65 twice and outputs
        // 65, 65.
        if (code == next) {
          stack[sp++] = first;
          c = prev;
        }
        while (c > endcode) {  // table entries lie above the end code; each prefix is smaller
          stack[sp++] = suffix[c];
          c = prefix[c];
        }
        stack[sp++] = static_cast<uint8_t>(c);
        const uint8_t newfirst = static_cast<uint8_t>(c);
        // A string may run past the requested size; only the part that still fits is output.
        const int64_t room = maxout - produced;
        const int64_t take = sp < room ? sp : room;
        for (int64_t k = 0; k < take; ++k) out.push_back(stack[sp - 1 - k]);
        produced += take;
        // A full table is not an error: decoding goes on with 12-bit codes and no new entries
        // until a clear code arrives.
        if (next < 4096) {
          prefix[next] = static_cast<uint16_t>(prev);
          suffix[next] = newfirst;
          ++next;
          // The width grows as soon as the next free code no longer fits. With 9-bit codes,
          // storing entry 511 makes next 512 and the following code is read with 10 bits.
          if (next >= limit && limit < 4096) {
            limit <<= 1;
            ++width;
          }
        }
        prev = code;
        first = newfirst;
        if (produced >= maxout) {
          whole = true;
          break;
        }
      }
    }
    // Runs after damage and after an early stop too, so the caller's position lands behind this
    // image's blocks either way.
    rd.skiprest();
    pos = rd.pos;
    return whole;
  } catch (...) {
    return false;
  }
}

// Walks the passes, taking each pass's row count off k until k falls inside one. For height 10 the
// passes hold 2, 1, 2 and 5 rows, so k = 4 becomes 1 in the third pass, row 2 + 1 x 4 = 6. Answers
// -1 once k is past the last row.
int32_t gif__interlacerow(int32_t k, int32_t height) {
  static const int32_t starts[4] = {0, 4, 2, 1};
  static const int32_t steps[4] = {8, 8, 4, 2};
  for (int32_t p = 0; p < 4; ++p) {
    // A short image has no rows in the later passes; the count formula is meant for passes that
    // start inside it.
    if (starts[p] >= height) continue;
    const int32_t rows = (height - starts[p] + steps[p] - 1) / steps[p];
    if (k < rows) return starts[p] + k * steps[p];
    k -= rows;
  }
  return -1;
}

bool gif__lzwdecode(int64_t& pos1, tstrvar source, tstrvar dest, int32_t width, int32_t height, bool interlaced) {
  bool ok = false;
  const bool held = str__hold2(source, dest);
  try {
    tstrbase* s = source.str();
    tstr8* d = dest.s8();
    if (held && s && d && s->strkind() == 8 && width >= 1 && height >= 1) {
      tstr8* s8 = static_cast<tstr8*>(s);
      // Multiplied in 64 bits, as two large sides would overflow 32.
      const int64_t total = int64_t(width) * height;
      d->clear();
      if (total <= str__maxlen && d->setlen(total)) {
        // The zeros stay wherever a damaged or short stream delivers no index.
        std::memset(d->pbytes(), 0, static_cast<size_t>(total));
        int64_t pos = pos1 - 1;
        if (pos >= 0 && pos < s8->len64()) {
          std::vector<uint8_t> out;
          gif__lzwdecodeto(s8->pbytes(), s8->len64(), pos, total, out);
          pos1 = pos + 1;
          uint8_t* dst = d->pbytes();
          const int64_t n = static_cast<int64_t>(out.size());
          if (!interlaced) {
            if (n > 0) std::memcpy(dst, out.data(), static_cast<size_t>(n));
          } else {
            // Stored rows are moved to their places one at a time; cnt shortens the last one when
            // the stream stopped in mid-row.
            for (int32_t k = 0; int64_t(k) * width < n; ++k) {
              const int32_t row = gif__interlacerow(k, height);
              const int64_t from = int64_t(k) * width;
              const int64_t cnt = n - from < width ? n - from : width;
              if (row >= 0) std::memcpy(dst + int64_t(row) * width, out.data() + from, static_cast<size_t>(cnt));
            }
          }
          // An early end code counts as whole for gif__lzwdecodeto, so completeness is judged by
          // the index count instead.
          ok = n == total;
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  str__release2(source, dest);
  return ok;
}

// ---- Encoder ----------------------------------------------------------------------------------------
namespace {

struct tcodewriter {
  std::string& out;
  uint32_t acc = 0;
  int32_t bits = 0;
  uint8_t block[255] = {};
  int32_t fill = 0;

  void putbyte(uint8_t b) {
    block[fill++] = b;
    if (fill == 255) flushblock();
  }
  void flushblock() {
    // An empty block must not be written, because its length byte of 0 would read as the
    // terminator.
    if (fill == 0) return;
    out.push_back(static_cast<char>(fill));
    out.append(reinterpret_cast<const char*>(block), static_cast<size_t>(fill));
    fill = 0;
  }
  void put(int32_t code, int32_t width) {
    // Fewer than 8 bits wait here between calls, so a 12-bit code always fits.
    acc |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      putbyte(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  void finish() {
    // The last partial byte is padded with zero bits at its high end.
    if (bits > 0) putbyte(static_cast<uint8_t>(acc & 0xFF));
    acc = 0;
    bits = 0;
    flushblock();
    out.push_back('\0');
  }
};

}  // namespace

bool gif__lzwencodebytes(const uint8_t* data, int64_t count, std::string& out) {
  thashtable* hash = nullptr;
  bool ok = false;
  try {
    if (data && count >= 1) {
      hash = obj__make<thashtable>();
      if (hash) {
        constexpr int32_t clear = 256, endcode = 257;
        tcodewriter w{out};
        out.push_back('\x08');
        int32_t width = 9, limit = 511, next = 258;
        // Writes a code at the current width, then widens for the following one. The decoder
        // stores its entry after reading the same code, so both sides change width at the same
        // point; moving this test before the write would break the stream.
        auto emit = [&](int32_t code) {
          w.put(code, width);
          if (code == clear) {
            width = 9;
            limit = 511;
          } else if (next > limit) {
            ++width;
            limit = width >= 12 ? 4096 : (1 << width) - 1;
          }
        };
        emit(clear);
        int32_t prefix = data[0];
        // Extends prefix while the table knows the longer string. For 7, 7, 7 the codes are clear,
        // 7, 258, end: the pair 7, 7 is stored as 258 at the second byte and found at the third.
        for (int64_t i = 1; i < count; ++i) {
          const uint8_t b = data[i];
          const uint32_t key = static_cast<uint32_t>(prefix) * 256u + b;
          const int32_t found = hash->find(key);
          if (found >= 0) {
            prefix = found;
            continue;
          }
          emit(prefix);
          prefix = b;
          // Code 4095 is never assigned. On reaching it, the clear code goes out at the old width,
          // and only then are the table and next reset to match what the decoder does.
          if (next < 4095) {
            hash->add(key, next);
            ++next;
          } else {
            emit(clear);
            hash->clear();
            next = 258;
          }
        }
        emit(prefix);
        emit(endcode);
        w.finish();
        ok = true;
      }
    }
  } catch (...) {
    ok = false;
  }
  obj__freeandnil(hash);
  return ok;
}

bool gif__lzwencode(tstrvar source, tstrvar dest, std::string& error) {
  // Set up front and cleared only on success, so each failing path reports it.
  error = "Unexpected error";
  bool ok = false;
  const bool held = str__hold2(source, dest);
  try {
    tstrbase* s = source.str();
    tstrbase* d = dest.str();
    if (held && s && d && s->len64() >= 1) {
      // The source is copied out before dest is emptied, so both may be the same string;
      // gif__lzwencodeinplace depends on this.
      std::string bytes = s->text();
      std::string out;
      if (gif__lzwencodebytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()), out)) {
        d->clear();
        ok = d->addbuf(out.data(), static_cast<int64_t>(out.size()));
      }
    }
  } catch (...) {
    ok = false;
  }
  str__release2(source, dest);
  if (ok) error.clear();
  return ok;
}

bool gif__lzwencodeinplace(tstrvar buffer, std::string& error) {
  return gif__lzwencode(buffer, buffer, error);
}

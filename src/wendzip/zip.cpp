#include "wendzip/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "wendroot/mem.h"
#include "wendroot/obj.h"
#include "wendroot/str.h"
#include "wendroot/str9.h"
#include "wendroot/txt.h"

namespace {

constexpr uInt kchunk = 4096;
// Largest input slice handed to the library at once (its counts are 32-bit).
constexpr int64_t kmaxslice = 1 << 30;

// The library's stream with its end call made on every way out.
class zstream {
 public:
  explicit zstream(bool compress) : compress_(compress) {
    std::memset(&s, 0, sizeof s);
    s.zalloc = zip__alloc;
    s.zfree = zip__free;
    s.opaque = nullptr;
  }
  ~zstream() {
    if (!ready_) return;
    if (compress_)
      deflateEnd(&s);
    else
      inflateEnd(&s);
  }
  zstream(const zstream&) = delete;
  zstream& operator=(const zstream&) = delete;

  bool init(int level) {
    const int r = compress_ ? deflateInit(&s, level) : inflateInit(&s);
    ready_ = r == Z_OK;
    return ready_;
  }

  z_stream s;

 private:
  bool compress_;
  bool ready_ = false;
};

// Hands the stream the next input slice (a block of the string, without copying) when it has none.
// False when the string gives no block for the next unread index.
bool feed(tstrbase* src, z_stream& s, int64_t& next, int64_t len) {
  if (s.avail_in > 0 || next >= len) return true;
  void* block = nullptr;
  int64_t first = -1, last = -2;
  if (!mem__blockof(src, block, first, last, next) || !block || next < first || next > last) return false;
  int64_t count = last - next + 1;
  if (count > kmaxslice) count = kmaxslice;
  s.next_in = static_cast<Bytef*>(block) + (next - first);
  s.avail_in = static_cast<uInt>(count);
  next += count;
  return true;
}

bool deflaterun(tstrbase* src, int64_t len, int level, tstr9* out) {
  zstream z(true);
  if (!z.init(level)) return false;
  Bytef chunk[kchunk];
  int64_t next = 0;
  // Each input block is compressed with a sync flush (so the output stays decodable block by block);
  // the last pass finishes the stream.
  for (;;) {
    if (!feed(src, z.s, next, len)) return false;
    const bool last = next >= len;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      z.s.next_out = chunk;
      z.s.avail_out = kchunk;
      const int r = deflate(&z.s, flush);
      if (r == Z_STREAM_ERROR) return false;
      const uInt got = kchunk - z.s.avail_out;
      if (got > 0 && !str__addbytes(out, chunk, got)) return false;
      if (r == Z_STREAM_END) return true;
      // The pass for this flush is complete once the library left room in the chunk and took all input.
      if (z.s.avail_out > 0 && z.s.avail_in == 0) break;
      if (r == Z_BUF_ERROR && got == 0) return false;  // no progress possible
    }
    if (last) return false;  // Z_FINISH always ends in Z_STREAM_END when room is given
  }
}

// Inflates until the stream ends or the input does. Input used up before the end of the stream is
// a stream cut short: what it gave stands.
bool inflaterun(tstrbase* src, int64_t len, tstr9* out, int64_t maxout) {
  zstream z(false);
  if (!z.init(0)) return false;
  Bytef chunk[kchunk];
  int64_t next = 0;
  int64_t total = 0;
  for (;;) {
    if (!feed(src, z.s, next, len)) return false;
    const uInt inbefore = z.s.avail_in;
    z.s.next_out = chunk;
    z.s.avail_out = kchunk;
    const int r = inflate(&z.s, Z_NO_FLUSH);
    const uInt got = kchunk - z.s.avail_out;
    if (got > 0) {
      total += got;
      if (total > maxout) return false;
      if (!str__addbytes(out, chunk, got)) return false;
    }
    if (r == Z_STREAM_END) return true;  // anything after the end is not part of the stream
    if (r != Z_OK && r != Z_BUF_ERROR) return false;  // damaged, a preset dictionary, or out of memory
    const bool progress = got > 0 || z.s.avail_in != inbefore;
    // Without progress all input is used (the library always takes input or gives output while it
    // has room and input): the stream was cut short.
    if (!progress) return z.s.avail_in == 0 && next >= len;
  }
}

}  // namespace

void* zip__alloc(void*, unsigned items, unsigned size) {
  const uint64_t n = static_cast<uint64_t>(items) * size;
  if (n == 0 || n > static_cast<uint64_t>(str__maxlen)) return nullptr;
  return mem__heapnew(static_cast<int64_t>(n));
}

void zip__free(void*, void* block) {
  if (block) mem__heapfree(block);
}

void zip__fill(void* block, uint8_t v, size_t count) {
  if (block && count > 0) std::memset(block, v, count);
}

void zip__move(void* dest, const void* source, size_t count) {
  if (dest && source && count > 0) std::memmove(dest, source, count);
}

uint32_t zip__adler32(uint32_t adler, const void* data, size_t count) {
  constexpr uint32_t kbase = 65521;
  // The most bytes whose sums cannot pass 32 bits before they are reduced.
  constexpr size_t kmost = 5552;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  if (!p) return adler;
#if defined(__x86_64__)
  // Over k blocks of 16 bytes: s2 grows by 16 k s1, by 16 times the byte sums before each block,
  // and by each block's bytes weighted 16 down to 1; s1 by the byte sums.
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightslo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightshi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (count >= 16) {
    const size_t blocks = std::min(count, kmost) / 16;
    __m128i sums = zero, before = zero, weighted = zero;
    for (size_t k = 0; k < blocks; ++k, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightslo),
                                                       _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightshi)));
    }
    count -= blocks * 16;
    alignas(16) uint32_t l1[4], l0[4], lw[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l1), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(l0), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(lw), weighted);
    const uint64_t bytesum = uint64_t(l1[0]) + l1[1] + l1[2] + l1[3];
    const uint64_t beforesum = uint64_t(l0[0]) + l0[1] + l0[2] + l0[3];
    const uint64_t weightsum = uint64_t(lw[0]) + lw[1] + lw[2] + lw[3];
    s2 = uint32_t((s2 + 16 * uint64_t(blocks) * s1 + 16 * beforesum + weightsum) % kbase);
    s1 = uint32_t((s1 + bytesum) % kbase);
  }
#endif
  while (count > 0) {
    const size_t n = std::min(count, kmost);
    for (size_t i = 0; i < n; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    p += n;
    count -= n;
    s1 %= kbase;
    s2 %= kbase;
  }
  return (s2 << 16) | s1;
}

bool zip__inplacerun(tstrvar buffer, bool compress, bool fast, int64_t maxout) {
  if (!str__hold(buffer)) return false;
  tstrbase* b = buffer.str();
  tstr9* out = nullptr;
  bool ok = false;
  try {
    const int64_t len = b->len64();
    if (len <= 0) {
      ok = true;
    } else {
      out = str__new9();
      if (out) {
        const bool done = compress ? deflaterun(b, len, fast ? 1 : 9, out)
                                   : inflaterun(b, len, out, maxout < 0 ? 0 : maxout);
        if (done) {
          tstr9* o = out;
          ok = str__clear(buffer) && str__add(buffer, o);
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  if (out) str__free9(out);
  if (!ok) {
    try {
      b->clear();
    } catch (...) {
    }
  }
  str__release(buffer);
  return ok;
}

bool zip__inplace(tstrvar buffer, bool compress, bool fast, int64_t maxout) {
  if (!str__valid(buffer)) return false;
  return zip__inplacerun(buffer, compress, fast, maxout);
}

bool zip__compress(tstrvar buffer) { return zip__inplace(buffer, true, true); }

bool zip__decompress(tstrvar buffer, int64_t maxout) { return zip__inplace(buffer, false, true, maxout); }

void zip__unitinfo(const std::string& key, std::string& value) {
  value.clear();
  const std::string k = txt__lower(key);
  if (k.compare(0, 8, "wendzip.") != 0 || k.size() < 8) return;
  const std::string rest = k.substr(8);
  if (rest == "ver")
    value = "4.00.185";
  else if (rest == "date")
    value = "18jun2025";
  else if (rest == "name")
    value = "Zip";
}

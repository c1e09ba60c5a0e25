// The paged byte string over fixed 8 KB blocks.
#include "wendroot/str9.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/track.h"

namespace {
// The header's blocksize() repeats this figure, and every position is split by it, so the two must
// change together and mem__newblock must hand out blocks at least this long.
constexpr int64_t kbs = 8192;
constexpr int64_t kmax32 = 2147483647;
// The longest paged string: far beyond any memory the program runs in, and short enough that a
// length asked by mistake (a position near the top of the 64-bit range) is refused at once instead
// of sizing a block table for it.
constexpr int64_t kmaxlen = (int64_t)1 << 40;
int64_t clampi(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// Sizes and table are reset before setlen because setlen compares its request with length_ and
// allocated_. Its answer is not passed on: after a refused or failed initial length the string is
// simply empty, which a caller can see from len64().
void tstr9::create(int64_t initlen) {
  if (classis("tstr9")) track__add(track__str9, 1);
  temporary = false;
  dropcaches();
  length_ = allocated_ = capacity_ = memuse_ = 0;
  lockcount = 0;
  blocks_.assign(1, nullptr);
  tobjectex::create();
  user1 = user2 = user3 = user4 = 0;
  pos = 0;
  setlen(initlen);
}

// setlen(0) frees the blocks while the table still lists them; swapping with an empty vector then
// releases the table's own memory, which clear() alone would keep.
void tstr9::destroy() {
  setlen(0);
  std::vector<uint8_t*>().swap(blocks_);
  tobjectex::destroy();
  if (classis("tstr9")) track__add(track__str9, -1);
}

bool tstr9::memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) {
  uint8_t* b = nullptr;
  const bool ok = blockof(b, first, last, index);
  block = b;
  return ok;
}

// Saturates instead of wrapping: a capacity of 3,000,000,000 reads as 2147483647.
int32_t tstr9::capacity() const { return static_cast<int32_t>(std::min(capacity_, kmax32)); }

int64_t tstr9::blockcount() const {
  int64_t n = 0;
  for (uint8_t* b : blocks_)
    if (b) ++n;
  return n;
}

// The table always reaches block allocated_ / kbs, so an exact multiple has a whole spare block:
// 20000 gives 3 blocks (24576 bytes), 8192 gives 2 (16384). Together with setminlen this keeps
// allocated_ <= length_ <= capacity_. The memory figure adds the slots the vector has reserved,
// not just those in use.
void tstr9::updatesizes() {
  capacity_ = allocated_ > 0 ? (allocated_ / kbs + 1) * kbs : 0;
  memuse_ = static_cast<int64_t>(blocks_.capacity() * sizeof(uint8_t*)) + capacity_;
}

// ---- Size ----------------------------------------------------------------------------------------

bool tstr9::setlen(int64_t n) {
  if (n < 0) n = 0;
  if (n > kmaxlen) return false;
  // False here means "no change", not failure, so callers that need a certain length compare
  // length_ afterwards or go through setminlen.
  if ((n > 0 && n == length_) || (n == 0 && length_ == 0 && allocated_ == 0)) return false;
  // The caches hold raw block pointers. Without this, getbyte or setbyte could go on using a block
  // that is freed below.
  dropcaches();
  try {
    if (n == 0) {
      for (size_t i = blocks_.size(); i-- > 0;) {
        void* b = blocks_[i];
        mem__free(b);
        // The block was freed through a local copy of the pointer, so the slot has to be cleared
        // on its own.
        blocks_[i] = nullptr;
      }
      blocks_.clear();
    } else if (n > allocated_) {
      const size_t oldslots = blocks_.size();
      const size_t need = static_cast<size_t>(n / kbs + 1);
      if (blocks_.size() < need) blocks_.resize(need, nullptr);
      const int64_t firstb = allocated_ / kbs;
      std::vector<size_t> added;
      // Starts at the block allocated_ falls in, not the one after it, because from an empty
      // string block 0 is missing too. Growing from 10000 to 20000 visits blocks 1 and 2, skips 1
      // as present and adds 2.
      for (int64_t i = firstb; i <= n / kbs; ++i) {
        if (blocks_[static_cast<size_t>(i)]) continue;
        uint8_t* b = static_cast<uint8_t*>(mem__newblock());
        if (!b) {
          // Out of memory: give back what this call added and keep the old length.
          for (size_t j : added) {
            void* v = blocks_[j];
            mem__free(v);
            blocks_[j] = nullptr;
          }
          if (blocks_.size() > oldslots) blocks_.resize(oldslots);
          // The table's reserved space may have grown even though the length did not, so the
          // memory figure is worked out again.
          updatesizes();
          return false;
        }
        blocks_[static_cast<size_t>(i)] = b;
        added.push_back(static_cast<size_t>(i));
      }
    } else if (n < allocated_) {
      // Keeps the block that n falls in and frees those above it: from 20000 down to 5000, blocks
      // 2 and 1 go and block 0 stays.
      for (int64_t i = allocated_ / kbs; i >= n / kbs + 1; --i) {
        if (static_cast<size_t>(i) >= blocks_.size()) continue;
        void* b = blocks_[static_cast<size_t>(i)];
        mem__free(b);
        blocks_[static_cast<size_t>(i)] = nullptr;
      }
    }
  } catch (...) {
    updatesizes();
    return false;
  }
  allocated_ = n;
  // Must follow the allocation, since growto skips missing blocks and new ones would then not be
  // zeroed.
  growto(n);
  updatesizes();
  return true;
}

// Never shrinks. Growth that fits the blocks already held only moves length_ and leaves allocated_
// behind, which is why length_ can be the larger of the two; beyond that setlen allocates.
bool tstr9::setminlen(int64_t n) {
  if (length_ >= n) return true;
  dropcaches();
  if (n <= capacity_) {
    growto(n);
    return true;
  }
  return setlen(n);
}

// Sets the length; bytes that become content are zero, never what a block held before.
void tstr9::growto(int64_t n) {
  // Clears one block's share at a time; from 8000 to 8200 that is 192 bytes at the end of block 0
  // and 8 at the start of block 1. When shrinking, the loop does not run and just the length
  // changes.
  for (int64_t p = length_; p < n;) {
    const int64_t off = p % kbs;
    const int64_t chunk = std::min(kbs - off, n - p);
    const size_t b = static_cast<size_t>(p / kbs);
    if (b < blocks_.size() && blocks_[b]) std::memset(static_cast<uint8_t*>(blocks_[b]) + off, 0, static_cast<size_t>(chunk));
    p += chunk;
  }
  length_ = n;
}

// ---- Block access ----------------------------------------------------------------------------------

bool tstr9::blockof(uint8_t*& block, int64_t& first, int64_t& last, int64_t p) {
  if (p >= 0 && p < length_) {
    const int64_t b = p / kbs;
    first = b * kbs;
    last = std::min(first + kbs - 1, length_ - 1);
    block = static_cast<size_t>(b) < blocks_.size() ? blocks_[static_cast<size_t>(b)] : nullptr;
    if (block) return true;
  }
  block = nullptr;
  first = -1;
  last = -2;
  return false;
}

// Here last comes before first, the reverse of blockof.
bool tstr9::blockof32(int32_t p, uint8_t*& block, int32_t& last, int32_t& first) {
  int64_t f = -1, l = -2;
  const bool ok = blockof(block, f, l, p);
  first = static_cast<int32_t>(clampi(f, -kmax32 - 1, kmax32));
  last = static_cast<int32_t>(clampi(l, -kmax32 - 1, kmax32));
  return ok;
}

// A miss refills the cache through blockof; a position outside the content reads as 0. Both caches
// point into the blocks themselves, so a byte written by setbyte is seen here at once.
uint8_t tstr9::getbyte(int64_t p) {
  if (rcache_.block && p >= rcache_.first && p <= rcache_.last) return rcache_.block[p - rcache_.first];
  if (!blockof(rcache_.block, rcache_.first, rcache_.last, p)) {
    rcache_ = cache();
    return 0;
  }
  return rcache_.block[p - rcache_.first];
}

// Does not extend the string: a position outside the content is ignored.
void tstr9::setbyte(uint8_t v, int64_t p) {
  if (wcache_.block && p >= wcache_.first && p <= wcache_.last) {
    wcache_.block[p - wcache_.first] = v;
    return;
  }
  if (!blockof(wcache_.block, wcache_.first, wcache_.last, p)) {
    wcache_ = cache();
    return;
  }
  wcache_.block[p - wcache_.first] = v;
}

// ---- Bulk transfer ---------------------------------------------------------------------------------

bool tstr9::copyin(const void* src, int64_t count, int64_t p) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  int64_t done = 0;
  while (done < count) {
    uint8_t* b = nullptr;
    int64_t first = -1, last = -2;
    if (!blockof(b, first, last, p + done)) return false;
    const int64_t take = std::min(last - (p + done) + 1, count - done);
    std::memcpy(b + (p + done - first), s + done, static_cast<size_t>(take));
    done += take;
  }
  return true;
}

int32_t tstr9::writebuf(const void* buf, int64_t, int64_t count, int64_t p) {
  if (count <= 0 || !buf) return 0;
  if (count > kmax32) count = kmax32;
  if (p < 0) p = 0;
  // The first test keeps p + count from overflowing. Writing past the end extends the string, and
  // growto zeroes the gap: 5 bytes at position 20 of a 10-byte string give length 25 with bytes 10
  // to 19 zero.
  if (p > INT64_MAX - count || !setminlen(p + count) || length_ < p + count) return 0;
  if (!copyin(buf, count, p)) return 0;
  return static_cast<int32_t>(count);
}

// Gives the number of bytes copied, which is short when the content ends first. A negative
// position copies nothing; getmem deals with those itself.
int32_t tstr9::readbuf(void* buf, int64_t, int64_t count, int64_t p) {
  if (!buf || count <= 0 || p < 0 || p >= length_) return 0;
  if (count > kmax32) count = kmax32;
  const int64_t n = std::min(count, length_ - p);
  uint8_t* d = static_cast<uint8_t*>(buf);
  int64_t done = 0;
  while (done < n) {
    uint8_t* b = nullptr;
    int64_t first = -1, last = -2;
    if (!blockof(b, first, last, p + done)) break;
    const int64_t take = std::min(last - (p + done) + 1, n - done);
    std::memcpy(d + done, b + (p + done - first), static_cast<size_t>(take));
    done += take;
  }
  return static_cast<int32_t>(done);
}

// ---- Inserting and deleting ------------------------------------------------------------------------

bool tstr9::shiftup(int64_t count, int64_t p) {
  if (length_ <= 0 || count <= 0) return true;
  if (p < 0 || p >= length_) return false;
  int64_t s = length_ - count - 1;  // last source byte
  while (s >= p) {
    const int64_t d = s + count;
    uint8_t *sb = nullptr, *db = nullptr;
    int64_t sf = -1, sl = -2, df = -1, dl = -2;
    if (!blockof(sb, sf, sl, s) || !blockof(db, df, dl, d)) return false;
    const int64_t chunk = std::min({s - sf + 1, d - df + 1, s - p + 1});
    std::memmove(db + (d - chunk + 1 - df), sb + (s - chunk + 1 - sf), static_cast<size_t>(chunk));
    s -= chunk;
  }
  return true;
}

bool tstr9::insertraw(const uint8_t* src, int64_t count, int64_t p) {
  if (count <= 0) return true;
  const int64_t oldlen = length_;
  // A position past the end becomes an append, unlike writebuf, which pads up to it.
  p = clampi(p, 0, oldlen);
  std::vector<uint8_t> aside;
  // An append needs no such copy: growing the table leaves the blocks where they are, and the old
  // content is not touched.
  if (oldlen > p) {
    // The tail is about to move: a source inside our own blocks is copied aside first.
    for (uint8_t* b : blocks_) {
      if (b && src + count > b && src < b + kbs) {
        aside.assign(src, src + count);
        src = aside.data();
        break;
      }
    }
  }
  if (!setminlen(oldlen + count) || length_ < oldlen + count) return false;
  if (oldlen > p && !shiftup(count, p)) {
    setlen(oldlen);
    return false;
  }
  if (!copyin(src, count, p)) return false;
  return true;
}

bool tstr9::insrange(tstrvar other, int64_t p, int64_t from, int64_t to) {
  return str__insertrange(this, other, from, to, [&](tstrbase* o, int64_t from, int64_t count) {
    if (tstr8* o8 = dynamic_cast<tstr8*>(o)) return insertraw(o8->data + from, count, p);
    // Another paged string: open the gap, then copy block by block.
    const int64_t oldlen = length_;
    // No copy aside is needed on this path, because str__insertrange never hands over the string
    // itself.
    p = clampi(p, 0, oldlen);
    if (!setminlen(oldlen + count) || length_ < oldlen + count) return false;
    if (oldlen > p && !shiftup(count, p)) {
      setlen(oldlen);
      return false;
    }
    const int64_t done = str__eachpage(o, from, count, [&](const uint8_t* b, int64_t n, int64_t at) {
      return copyin(b, n, p + at);
    });
    return done == count;
  });
}

bool tstr9::insmemrange(const void* buf, int64_t last, int64_t p, int64_t from, int64_t to) {
  if (!buf || last < 0) return true;
  if (from > to) return false;
  // Limits a range that runs over to the buffer: 5 to 50 with last 9 inserts the five bytes 5 to
  // 9.
  from = clampi(from, 0, last);
  to = clampi(to, 0, last);
  if (from > to) return false;
  return insertraw(static_cast<const uint8_t*>(buf) + from, to - from + 1, p);
}

bool tstr9::delrange(int64_t from, int64_t to) {
  if (length_ <= 0) return true;
  if (to < from || to < 0 || from >= length_) return true;
  from = clampi(from, 0, length_ - 1);
  to = clampi(to, from, length_ - 1);
  const int64_t cnt = to - from + 1;
  // Closes the gap from the front, the safe direction when moving down. Deleting 2 to 4 of 10
  // bytes moves 5 to 9 onto 2 to 6, then the length is cut to 7.
  int64_t s = to + 1, d = from;
  while (s < length_) {
    uint8_t *sb = nullptr, *db = nullptr;
    int64_t sf = -1, sl = -2, df = -1, dl = -2;
    if (!blockof(sb, sf, sl, s) || !blockof(db, df, dl, d)) return false;
    const int64_t chunk = std::min({sl - s + 1, dl - d + 1, length_ - s});
    std::memmove(db + (d - df), sb + (s - sf), static_cast<size_t>(chunk));
    s += chunk;
    d += chunk;
  }
  return setlen(length_ - cnt);
}

// ---- Reads and writes ------------------------------------------------------------------------------

bool tstr9::getmem(void* buf, int64_t size, int64_t p, int64_t count) {
  if (!buf) return false;
  uint8_t* b = static_cast<uint8_t*>(buf);
  if (size > 0) std::memset(b, 0, static_cast<size_t>(size));
  int64_t n = std::min(count, size);
  if (n <= 0) return true;
  int64_t j = 0;
  if (p < 0) j = std::min(-p, n);  // positions below 0 stay zero
  if (j < n) readbuf(b + j, 0, n - j, p + j);
  return true;
}

std::string tstr9::gettext(int64_t p, int64_t count) {
  if (count < 1 || p < 0 || p >= length_) return std::string();
  const int64_t n = std::min(count, length_ - p);
  std::string r(static_cast<size_t>(n), '\0');
  const int32_t got = readbuf(r.data(), 0, n, p);
  // readbuf hands over at most 2147483647 bytes in one call, so the text is cut to what really
  // arrived.
  r.resize(static_cast<size_t>(got));
  return r;
}

bool tstr9::writebyte(uint8_t v, int64_t p) { return tstrbase::writebyte(v, p); }
bool tstr9::writeint(int32_t v, int64_t p) { return tstrbase::writeint(v, p); }

bool tstr9::settext(const std::string& text) {
  const int64_t n = static_cast<int64_t>(text.size());
  if (length_ != n) setlen(n);
  // Judged by the length because setlen's answer does not tell an unchanged length from a failure.
  if (length_ != n) return false;
  return copyin(text.data(), n, 0);
}

bool tstr9::comparemem(const void* buf, int64_t last, int64_t p, int64_t from, int64_t to, bool exact) {
  return tstrbase::comparemem(buf, last, p, from, to, exact);
}

// The plain byte string: storage, growth, memory kinds and the range operations. Typed access,
// text and tagged blocks are in strtyped.cpp; the shared interface defaults in strbase.cpp.
#include <algorithm>
#include <cstring>
#include <vector>

#include "wendroot/mem.h"
#include "wendroot/str.h"
#include "wendroot/str8.h"
#include "wendroot/str9.h"
#include "wendroot/track.h"
#include "wendwin/wrappers.h"

namespace {

// Keeps a string's bytes in one contiguous block, from the heap or from Windows global memory
// according to memkind, and tracks the content length apart from the block's capacity. Inserts and
// overwrites get their room through setminlen, length changes go through setlen, and both rely on
// resize to replace the block. Pointers into data are therefore good only until the next size
// change. The owns flag decides whether the block may be resized, edited or freed here. Several
// operations also free a source string that is an unlocked temporary.
constexpr int64_t kmax32 = 2147483647;
constexpr int64_t kall = 2147483616;  // "to" of whole-string operations

int64_t clampi(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Frees an unlocked temporary that an operation consumed, through a local variable.
void freetemp(tstrbase* o) {
  // Only this copy of the pointer is cleared, so whoever passed a temporary must not use their own
  // pointer afterwards.
  if (o && o->temporary && o->lockcount <= 0) obj__freeandnil(o);
}

}  // namespace

// ---- Lifetime ------------------------------------------------------------------------------------

void tstr8::create(int64_t initlen) {
  if (classis("tstr8")) track__add(track__str8, 1);
  tobjectex::create();
  owns = true;
  memkind = 0;
  data = nullptr;
  lockcount = 0;
  slack = 0;
  capacity_ = 0;
  length_ = 0;
  temporary = false;
  usertag = 0;
  user1 = user2 = user3 = user4 = 0;
  pos = 0;
  // Comes last because resize reads owns, slack, memkind and the capacity. With slack still 0 the
  // first block is exactly the requested size.
  resize(true, initlen);
}

void tstr8::destroy() {
  // A block that is not owned is left for its owner to free. An owned one must go back to the
  // allocator it came from, which memkind records.
  if (owns && data) {
    void* p = data;
    if (memkind == 1)
      mem__globalfree(p);
    else
      mem__heapfree(p);
    data = nullptr;
    capacity_ = 0;
    length_ = 0;
  }
  tobjectex::destroy();
  if (classis("tstr8")) track__add(track__str8, -1);
}

bool tstr8::memblockof(int64_t index, void*& block, int64_t& first, int64_t& last) {
  if (index >= 0 && index < length_ && data) {
    block = data;
    first = 0;
    last = length_ - 1;
    return true;
  }
  block = nullptr;
  // The failure values form an empty range, so a loop from first to last runs zero times.
  first = -1;
  last = -2;
  return false;
}

int32_t tstr8::capacity() const { return static_cast<int32_t>(clampi(capacity_, -kmax32 - 1, kmax32)); }

uint8_t* tstr8::addressat(int64_t p) const {
  if (length_ <= 0 || !data) return nullptr;
  // Out-of-range positions land on the nearest content byte: with length 10, position 25 gives the
  // address of byte 9.
  return data + clampi(p, 0, length_ - 1);
}

// ---- Size and growth -------------------------------------------------------------------------------

bool tstr8::resize(bool setlength, int64_t size) {
  if (!owns) return false;
  const int64_t cap = clampi(capacity_, 0, str__maxlen);
  const int64_t req = clampi(size, 0, str__maxlen);
  int64_t newcap;
  // Slack gives spare room on growth and avoids reallocating on small shrinks. With capacity 100
  // and slack 10, a request for 100 gives 110, one for 95 keeps 100 because it is not below 80,
  // and one for 70 gives 70.
  if (slack < 1)
    newcap = req;
  else if (req >= cap)
    newcap = req + slack;
  else
    newcap = (req >= cap - 2 * slack) ? cap : req;
  if (newcap > kmax32) newcap = kmax32;  // the block size is a 32-bit quantity
  if (newcap != cap) {
    void* result = nullptr;
    const bool ok = memkind == 1 ? mem__globalresize(data, result, newcap) : mem__heapresize(data, result, newcap);
    if (!ok) {
      // The old block stays. A growth that failed keeps the old length, so bytes that were never
      // written cannot become content; a shrink may still take effect within the old block.
      data = static_cast<uint8_t*>(result);
      if (req <= cap) {
        if (setlength)
          growto(req);
        else
          length_ = clampi(length_, 0, req);
      }
      return false;
    }
    data = static_cast<uint8_t*>(result);
    capacity_ = data ? newcap : 0;
    refreshviews();
  }
  // Without setlength only the capacity is meant to change, so the length is merely cut back if it
  // no longer fits.
  if (setlength)
    growto(req);
  else
    length_ = clampi(length_, 0, req);
  return true;
}

// Sets the length; bytes that become content are zero, never what the block held before.
void tstr8::growto(int64_t n) {
  // The caller must already have ensured a capacity of n; this only writes within the block.
  // Shrinking just lowers the length.
  if (n > length_ && data) std::memset(data + length_, 0, static_cast<size_t>(n - length_));
  length_ = n;
}

bool tstr8::setlen(int64_t n) { return resize(true, n); }

namespace {

// The room a growth by setminlen adds beyond the length asked for.
int64_t growmargin(int64_t req) {
  // The margin rises with the size so that repeated appends do not reallocate each time. With
  // slack 0, an empty string asked for 500 bytes gets a capacity of 1500 and a length of 500.
  if (req <= 100) return 100;
  if (req <= 1000) return 1000;
  if (req <= 10000) return 10000;
  if (req <= 100000) return 100000;
  return 1000000;
}

}  // namespace

// Never shortens the string. Bytes between the old length and n become zero content, so callers
// that overwrite them must restore the length themselves if their copy fails.
bool tstr8::setminlen(int64_t n) {
  const int64_t req = clampi(n, 0, str__maxlen);
  if (capacity_ < req) {
    if (!owns) return false;
    const int64_t margin = growmargin(req);
    // resize clamps the request to the content limit; the capacity must still reach req.
    if (!resize(false, std::min<int64_t>(req + margin, str__maxlen))) return false;
    if (capacity_ < req) return false;
  }
  if (length_ < req) growto(std::min(req, capacity_));
  return true;
}

void tstr8::setslack(int64_t s) {
  s = clampi(s, -kmax32 - 1, kmax32);
  // The new slack takes effect at the next resize; the present block is not touched.
  slack = clampi(s, 0, str__maxslack);
}

// ---- Global memory ---------------------------------------------------------------------------------

bool tstr8::useglobal() {
  // Slack must be zero before setlen(0), or resize could keep the block: with capacity 80 and
  // slack 50, a request for 0 is not below -20. The block also has to go while memkind still names
  // its allocator, so memkind changes last.
  slack = 0;
  setlen(0);
  detach();
  owns = true;
  memkind = 1;
  return true;
}

void* tstr8::globalhandle() const {
  if (memkind == 1 && data) return mem__globalhandle(data);
  return nullptr;
}

bool tstr8::attachglobal(void* hglobal, bool own) {
  setlen(0);
  detach();
  owns = own;
  memkind = 1;
  // The block stays locked while attached, and detach unlocks it. A null handle leaves an empty
  // string and still returns true.
  data = hglobal ? static_cast<uint8_t*>(win____GlobalLock(static_cast<HGLOBAL>(hglobal))) : nullptr;
  capacity_ = data ? static_cast<int64_t>(win____GlobalSize(static_cast<HGLOBAL>(hglobal))) : 0;
  // The whole block becomes content. GlobalSize may report more than was originally asked for, so
  // the length can exceed the data its creator wrote.
  length_ = capacity_;
  refreshviews();
  if (own) mem__addinuse(capacity_);
  return true;
}

// Lets go of the block without freeing it. Whoever takes it over must fetch data or globalhandle()
// first, because both are null afterwards. For an owned block its capacity also leaves the in-use
// count.
bool tstr8::detach() {
  if (owns) mem__addinuse(-capacity_);
  if (memkind == 1 && data) {
    HGLOBAL h = win____GlobalHandle(data);
    if (h) win____GlobalUnlock(h);
  }
  owns = true;
  data = nullptr;
  capacity_ = 0;
  length_ = 0;
  refreshviews();
  return true;
}

// ---- Inserting -----------------------------------------------------------------------------------

// Grows by count and opens a gap at pos, then copies count bytes from src (which may lie inside
// this string's own block: it is copied aside first).
bool tstr8::writeraw(const void* src, int64_t count, int64_t p) {
  // Used by the inserts: p within 0..length.
  if (count <= 0) return true;
  std::vector<uint8_t> aside;
  const uint8_t* s = static_cast<const uint8_t*>(src);
  // Growing may move the block, and opening the gap shifts bytes within it, so a source inside it
  // would change before being copied.
  if (data && s >= data && s < data + capacity_) {
    aside.assign(s, s + count);
    s = aside.data();
  }
  const int64_t oldlen = length_;
  if (!setminlen(oldlen + count)) return false;
  // The tail moves before the new bytes go in, and memmove is needed because the ranges can
  // overlap. With length 5, p 2 and count 3, bytes 2 to 4 move to 5 to 7.
  if (oldlen > p) std::memmove(data + p + count, data + p, static_cast<size_t>(oldlen - p));
  std::memcpy(data + p, s, static_cast<size_t>(count));
  length_ = oldlen + count;
  return true;
}

bool tstr8::insrange(tstrvar other, int64_t p, int64_t from, int64_t to) {
  if (!owns) return false;
  return str__insertrange(this, other, from, to, [&](tstrbase* o, int64_t from, int64_t count) {
    p = clampi(p, 0, length_);
    const int64_t oldlen = length_;
    // On success setminlen has already raised the length to cover the gap, which is why the
    // failure path below has to set it back.
    if (oldlen + count > str__maxlen || !setminlen(oldlen + count)) return false;
    if (oldlen > p) std::memmove(data + p + count, data + p, static_cast<size_t>(oldlen - p));
    if (tstr8* o8 = dynamic_cast<tstr8*>(o)) {
      std::memcpy(data + p, o8->data + from, static_cast<size_t>(count));
    } else if (tstr9* o9 = dynamic_cast<tstr9*>(o)) {
      // A tstr9 source arrives in pieces, with at giving each piece's offset within the copied
      // range. The returned total shows whether the whole range was delivered.
      const int64_t done = str__eachpage(o9, from, count, [&](const uint8_t* b, int64_t n, int64_t at) {
        std::memcpy(data + p + at, b, static_cast<size_t>(n));
        return true;
      });
      if (done < count) {
        // A hole in the source: undo the gap so nothing unspecified becomes content.
        if (oldlen > p) std::memmove(data + p, data + p + count, static_cast<size_t>(oldlen - p));
        length_ = oldlen;
        return false;
      }
    }
    length_ = oldlen + count;
    return true;
  });
}

bool tstr8::insmemrange(const void* buf, int64_t last, int64_t p, int64_t from, int64_t to) {
  // A null buffer or a negative last means there is nothing to insert, which counts as success.
  if (!buf || last < 0) return true;
  if (!owns) return false;
  if (from > to) return false;
  // Both ends are limited to the buffer: last 9 with the range 5 to 100 inserts bytes 5 to 9.
  from = clampi(from, 0, last);
  to = clampi(to, 0, last);
  if (from > to) return false;
  const int64_t count = to - from + 1;
  if (length_ + count > str__maxlen) return false;
  return writeraw(static_cast<const uint8_t*>(buf) + from, count, clampi(p, 0, length_));
}

bool tstr8::addstr(tstrvar other) { return insrange(other, length_, 0, kall); }
bool tstr8::addrange(tstrvar other, int64_t from, int64_t to) { return insrange(other, length_, from, to); }
bool tstr8::addpart(tstrvar other, int64_t p, int64_t count) {
  if (count < 1) return true;
  return insrange(other, length_, p, p + count - 1);
}
bool tstr8::addpart1(tstrvar other, int64_t pos1, int64_t count) { return addpart(other, pos1 - 1, count); }
bool tstr8::insstr(tstrvar other, int64_t p) { return insrange(other, p, 0, kall); }
bool tstr8::setstr(tstrvar other) {
  if (other.str() == this) return true;
  // A plain source that fits the block this string has, within the room a fresh growth would give
  // it anyway, is copied straight in: no free and new block for the same size.
  tstr8* o8 = dynamic_cast<tstr8*>(other.str());
  const int64_t n = o8 ? o8->length_ : 0;
  // For 500 source bytes the margin is 1000, so a block of 500 to 1500 bytes is reused. A larger
  // one takes the ordinary route, so that short content does not keep a large block.
  if (o8 && owns && n > 0 && o8->data && data && capacity_ >= n && capacity_ <= n + growmargin(n)) {
    std::memmove(data, o8->data, static_cast<size_t>(n));
    length_ = n;
    if (o8->temporary && o8->lockcount <= 0) other.freeandnil();
    return true;
  }
  clear();
  return addstr(other);
}

bool tstr8::addstr8(tstr8* other) {
  if (!other) return false;
  if (other == this) return true;
  const int64_t n = other->length_;
  // An empty source gives false, yet it is still freed if it is an unlocked temporary.
  if (n <= 0 || !other->data) {
    freetemp(other);
    return false;
  }
  bool ok = false;
  const int64_t oldlen = length_;
  if (owns && oldlen + n <= str__maxlen && setminlen(oldlen + n)) {
    std::memcpy(data + oldlen, other->data, static_cast<size_t>(n));
    length_ = oldlen + n;
    ok = true;
  }
  freetemp(other);
  return ok;
}

bool tstr8::writerange(tstr8* other, int64_t p, int64_t from, int64_t to) {
  if (!owns) return false;
  if (!other || other == this) return true;
  bool ok = true;
  if (p < 0) p = 0;
  const int64_t n = other->length_;
  if (n > 0 && other->data && !(to < from || to < 0 || from >= n)) {
    from = clampi(from, 0, n - 1);
    to = clampi(to, from, n - 1);
    const int64_t count = to - from + 1;
    const int64_t oldlen = length_;
    // Overwrites from p and extends if needed. With length 4, p 6 and count 3, setminlen
    // zero-fills bytes 4 to 8, the copy then covers 6 to 8, and the length ends at 9 with bytes 4
    // and 5 zero.
    if (p + count > str__maxlen || !setminlen(p + count)) {
      ok = false;
    } else {
      std::memcpy(data + p, other->data + from, static_cast<size_t>(count));
      length_ = std::max(oldlen, p + count);
    }
  }
  freetemp(other);
  return ok;
}

bool tstr8::writestr(tstr8* other, int64_t p) { return writerange(other, p, 0, kall); }

bool tstr8::addmempart1(const void* buf, int64_t last, int64_t pos1, int64_t count) {
  if (count < 1) return true;
  // Converts a 1-based start and a count to inclusive indexes: pos1 3 with count 4 gives 2 to 5.
  return insmemrange(buf, last, length_, pos1 - 1, pos1 - 1 + count - 1);
}

bool tstr8::insmem(const void* buf, int64_t last, int64_t p) { return insmemrange(buf, last, p, 0, last); }

bool tstr8::addtextpart(const std::string& text, int64_t p, int64_t count) {
  if (count < 1) return true;
  return instextrange(text, length_, p, p + count - 1);
}

bool tstr8::instext(const std::string& text, int64_t p) {
  return instextrange(text, p, 0, static_cast<int64_t>(text.size()) - 1);
}

// ---- Editing ---------------------------------------------------------------------------------------

bool tstr8::delrange(int64_t from, int64_t to) {
  if (!owns) return false;
  if (length_ <= 0) return true;
  // A range that misses the content has nothing to delete, which is a success.
  if (to < from || to < 0 || from >= length_) return true;
  from = clampi(from, 0, length_ - 1);
  to = clampi(to, from, length_ - 1);
  // With length 10 and the range 3 to 5, the four bytes from 6 move down to 3 and the length
  // becomes 7. The move must precede setlen, which may cut the block.
  const int64_t tail = length_ - (to + 1);
  if (tail > 0) std::memmove(data + from, data + to + 1, static_cast<size_t>(tail));
  return setlen(length_ - (to - from + 1));
}

bool tstr8::fill(uint8_t v, int64_t from, int64_t to) {
  if (!data || !owns) return false;
  if (to >= from && length_ >= 1) {
    from = clampi(from, 0, length_ - 1);
    to = clampi(to, from, length_ - 1);
    std::memset(data + from, v, static_cast<size_t>(to - from + 1));
  }
  return true;
}

// ---- Comparing -------------------------------------------------------------------------------------

bool tstr8::matchat(tstrvar other, int64_t p) {
  // The hold keeps a temporary alive during the comparison; the release at the end frees it
  // whether or not an exception occurred.
  str__hold(other);
  bool ok = false;
  try {
    tstrbase* o = other.str();
    if (data) {
      if (p < 0) p = 0;
      const int64_t n = o ? o->len64() : 0;
      // An empty or null other matches as long as this string has a block. Otherwise all its bytes
      // must fit inside the content from p on.
      ok = true;
      for (int64_t i = 0; i < n; ++i) {
        if (p + i >= length_ || data[p + i] != o->getbyte(i)) {
          ok = false;
          break;
        }
      }
    }
  } catch (...) {
    ok = false;
  }
  str__release(other);
  return ok;
}

bool tstr8::comparemem(const void* buf, int64_t last, int64_t p, int64_t from, int64_t to, bool exact) {
  if (last < 0 || !data || !buf) return false;
  if (p < 0) p = 0;
  from = clampi(from, 0, last);
  to = clampi(to, 0, last);
  if (to < from) return false;
  const uint8_t* b = static_cast<const uint8_t*>(buf);
  for (int64_t i = from; i <= to; ++i) {
    // from and to index buf only, while p is where that range starts in the string: with from 2
    // and p 10, b[2] is compared with data[10].
    const int64_t sp = i - from + p;
    if (sp < 0 || sp >= length_) return false;
    uint8_t x = data[sp], y = b[i];
    // Case folding covers the ASCII letters only, so A (65) becomes a (97) and bytes above 127
    // must match exactly.
    if (!exact) {
      if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    }
    if (x != y) return false;
  }
  return true;
}
